/*
 * An input stream that owns both its file descriptor and the buffer reading from it. Opening
 * closes the previous file, obtains a descriptor and attaches a new buffer; closing undoes this,
 * and the destructor relies on it.
 */
#include "base/RtInFile.h"

#include <unistd.h>

#include "base/RtFile.h"

RtInFile::RtInFile() : std::istream(nullptr), buf_(nullptr), refusedType_(false)
{
}

RtInFile::RtInFile(const char* path, RtStatus* status, Reasons reasons) : RtInFile()
{
    open(path, status, reasons);
}

RtInFile::~RtInFile()
{
    close();
}

bool RtInFile::open(const char* path, RtStatus* status, Reasons reasons)
{
    close();
    if (!status)
        status = &RtGlobalStatus;
    // In TypeOnly mode the reasons collect here, and only the newest is passed on, if the type was
    // refused.
    RtStatus all;
    int fd = RtOpenRegularFile(path, reasons == AllReasons ? status : &all, &refusedType_);
    if (fd < 0) {
        if (reasons == TypeOnly && refusedType_ && all.newest())
            RtAddError(status, all.newest()->message());
        setstate(std::ios_base::failbit);
        return false;
    }
    buf_ = new RtFdStreamBuf(fd, RtFdStreamBuf::Input);
    rdbuf(buf_);
    clear();
    return true;
}

int RtInFile::fd() const
{
    return buf_ ? buf_->fd() : -1;
}

void RtInFile::close()
{
    if (!buf_)
        return;
    // The descriptor is fetched while the buffer still exists, and the stream lets go of the
    // buffer before it is deleted. Without a buffer the stream is bad, so later reads fail.
    int fd = buf_->fd();
    rdbuf(nullptr);
    delete buf_;
    buf_ = nullptr;
    ::close(fd);
}
