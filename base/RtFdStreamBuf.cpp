/*
 * Moves bytes between a std::streambuf buffer and a file descriptor, in one direction per object.
 * Input is refilled by underflow, which keeps a few old characters in front of the fresh ones;
 * output gathers until overflow, sync or a seek sends it through flushOut to RtWriteFully. The
 * first failed read or write is kept in error_, and from then on refills, flushes and seeks fail
 * without touching the descriptor.
 */
#include "base/RtFdStreamBuf.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

bool RtWriteFully(int fd, const char* bytes, size_t n, int* errorNumber)
{
    sigset_t held, old, pending;
    sigemptyset(&held);
    sigaddset(&held, SIGPIPE);
    sigaddset(&held, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &held, &old);
    // Must come after the block and before the first write: later, an older pending signal could
    // not be told from one raised here.
    sigpending(&pending);
    const bool pipeWasPending = sigismember(&pending, SIGPIPE) == 1;
    const bool sizeWasPending = sigismember(&pending, SIGXFSZ) == 1;
    int error = 0;
    while (n > 0) {
        ssize_t w = write(fd, bytes, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            // A write that returns 0 sets no errno and might repeat forever, so it ends the loop
            // as EIO.
            error = w < 0 ? errno : EIO;
            break;
        }
        bytes += w;
        n -= static_cast<size_t>(w);
    }
    // Take back the signal this write raised, never one raised before.
    sigset_t ours;
    sigemptyset(&ours);
    if (error == EPIPE && !pipeWasPending)
        sigaddset(&ours, SIGPIPE);
    if (error == EFBIG && !sizeWasPending)
        sigaddset(&ours, SIGXFSZ);
    // The zero timeout only polls, so a signal that never came cannot hang the loop. It has to run
    // before the old mask returns, which would deliver the signal.
    struct timespec zero = {0, 0};
    while (!sigisemptyset(&ours)) {
        int sig = sigtimedwait(&ours, nullptr, &zero);
        if (sig < 0)
            break;
        sigdelset(&ours, sig);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (error && errorNumber)
        *errorNumber = error;
    return error == 0;
}

RtFdStreamBuf::RtFdStreamBuf(int fd, Direction direction)
    : fd_(fd), direction_(direction), error_(0), buffer_(new char[BufferSize]), written_(0),
      writebackFrom_(0), writebackStep_(0)
{
    if (direction_ == Input)
        setg(buffer_, buffer_ + PutBack, buffer_ + PutBack);
    else
        setp(buffer_, buffer_ + BufferSize);
}

RtFdStreamBuf::~RtFdStreamBuf()
{
    delete[] buffer_;
}

RtFdStreamBuf::int_type RtFdStreamBuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (direction_ != Input || fd_ < 0 || error_)
        return traits_type::eof();
    // The last characters stay before the new ones, so that a character
    // can be put back across a refill.
    size_t keep = static_cast<size_t>(egptr() - eback());
    if (keep > PutBack)
        keep = PutBack;
    // After a seek nothing is kept; if 5 bytes are then read, the next refill moves those 5 to
    // offsets 11 to 15. After a short read the two ranges can overlap, hence memmove.
    std::memmove(buffer_ + PutBack - keep, egptr() - keep, keep);
    ssize_t n;
    do
        n = read(fd_, buffer_ + PutBack, BufferSize - PutBack);
    while (n < 0 && errno == EINTR);
    // End of file is not stored as an error, so a later call reads again and can pick up data
    // appended meanwhile.
    if (n <= 0) {
        if (n < 0)
            error_ = errno;
        setg(buffer_ + PutBack - keep, buffer_ + PutBack, buffer_ + PutBack);
        return traits_type::eof();
    }
    setg(buffer_ + PutBack - keep, buffer_ + PutBack, buffer_ + PutBack + n);
    return traits_type::to_int_type(*gptr());
}

std::streamsize RtFdStreamBuf::showmanyc()
{
    // A reader taking the whole rest so gets its memory in one piece.
    if (direction_ != Input || fd_ < 0 || error_)
        return 0;
    struct stat st;
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    const off_t at = lseek(fd_, 0, SEEK_CUR);
    if (at < 0 || st.st_size <= at)
        return 0;
    // Counted from the descriptor, which is right because the base class asks only when the get
    // area is used up.
    return static_cast<std::streamsize>(st.st_size - at);
}

RtFdStreamBuf::int_type RtFdStreamBuf::overflow(int_type c)
{
    if (direction_ != Output || !flushOut())
        return traits_type::eof();
    // The flush has emptied the buffer, so there is room for c. An eof argument means flush only,
    // and not_eof turns it into a success value.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

void RtFdStreamBuf::startWritebackEvery(size_t bytes)
{
    writebackFrom_ = written_;
    writebackStep_ = static_cast<off_t>(bytes);
}

int RtFdStreamBuf::sync()
{
    if (direction_ != Output)
        return 0;
    return flushOut() ? 0 : -1;
}

bool RtFdStreamBuf::flushOut()
{
    if (error_ || fd_ < 0)
        return false;
    size_t n = static_cast<size_t>(pptr() - pbase());
    // Only the pointers are reset; the n bytes stay in buffer_ for the write. If it fails they are
    // not retried.
    setp(buffer_, buffer_ + BufferSize);
    if (n == 0)
        return true;
    if (!RtWriteFully(fd_, buffer_, n, &error_))
        return false;
    written_ += static_cast<off_t>(n);
#ifdef __linux__
    // Only a start: errors are the sync's to report.
    if (writebackStep_ > 0 && written_ - writebackFrom_ >= writebackStep_) {
        sync_file_range(fd_, writebackFrom_, written_ - writebackFrom_, SYNC_FILE_RANGE_WRITE);
        writebackFrom_ = written_;
    }
#endif
    return true;
}

RtFdStreamBuf::pos_type RtFdStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                               std::ios_base::openmode)
{
    const pos_type failed = pos_type(off_type(-1));
    if (fd_ < 0 || error_)
        return failed;
    if (direction_ == Output && !flushOut())
        return failed;
    // Telling the position moves nothing and keeps what was read ahead.
    if (direction_ == Input && dir == std::ios_base::cur && off == 0) {
        off_t at = lseek(fd_, 0, SEEK_CUR);
        if (at < 0)
            return failed;
        return pos_type(static_cast<off_type>(at) - static_cast<off_type>(egptr() - gptr()));
    }
    int whence = dir == std::ios_base::beg ? SEEK_SET : dir == std::ios_base::end ? SEEK_END : SEEK_CUR;
    // The descriptor stands past the characters read ahead.
    if (direction_ == Input && dir == std::ios_base::cur)
        off -= static_cast<off_type>(egptr() - gptr());
    off_t at = lseek(fd_, static_cast<off_t>(off), whence);
    if (at < 0)
        return failed;
    if (direction_ == Input)
        setg(buffer_ + PutBack, buffer_ + PutBack, buffer_ + PutBack);
    return pos_type(static_cast<off_type>(at));
}

RtFdStreamBuf::pos_type RtFdStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}
