#include "base/RtInFile.h"

#include <unistd.h>

#include "base/RtFile.h"

RtInFile::RtInFile() : std::istream(nullptr), buf_(nullptr), refusedType_(false)
{
}

RtInFile::RtInFile(const char* path, RtStatus* status) : RtInFile()
{
    open(path, status);
}

RtInFile::~RtInFile()
{
    close();
}

bool RtInFile::open(const char* path, RtStatus* status)
{
    close();
    int fd = RtOpenRegularFile(path, status ? status : &RtGlobalStatus, &refusedType_);
    if (fd < 0) {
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
    int fd = buf_->fd();
    rdbuf(nullptr);
    delete buf_;
    buf_ = nullptr;
    ::close(fd);
}
