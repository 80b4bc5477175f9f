// A stream buffer over an open file descriptor, for the readers and writers
// that open their files themselves (to refuse what is not a regular file,
// or to write a new file beside the one they replace).
#ifndef RT_FD_STREAM_BUF_H
#define RT_FD_STREAM_BUF_H

#include <cstddef>
#include <sys/types.h>
#include <streambuf>

// Writes all n bytes, going on after short writes and interruptions.
// SIGPIPE and SIGXFSZ are held off meanwhile, so a reader that went away or
// a file-size limit gives an error number instead of ending the process.
// False with *errorNumber set on failure.
bool RtWriteFully(int fd, const char* bytes, size_t n, int* errorNumber);

class RtFdStreamBuf : public std::streambuf {
public:
    enum Direction { Input, Output };

    // Does not own the descriptor: the caller closes it after the last use.
    // Output is written when the buffer fills and on sync(), never by the
    // destructor, so that text meant to be thrown away goes nowhere.
    RtFdStreamBuf(int fd, Direction direction);
    ~RtFdStreamBuf() override;

    RtFdStreamBuf(const RtFdStreamBuf&) = delete;
    RtFdStreamBuf& operator=(const RtFdStreamBuf&) = delete;

    int fd() const { return fd_; }
    // For a file that is synced when complete: each time that many bytes
    // more were written, the system is asked to start writing them to the
    // disk, so that the sync waits for little. 0 turns it off.
    void startWritebackEvery(size_t bytes);
    // The error number of the first failed read or write; 0 when none.
    int error() const { return error_; }

protected:
    int_type underflow() override;
    // What is left of a regular file read from.
    std::streamsize showmanyc() override;
    int_type overflow(int_type c) override;
    int sync() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    enum { BufferSize = 65536, PutBack = 16 };

    bool flushOut();

    int fd_;
    Direction direction_;
    int error_;
    char* buffer_;
    off_t written_;  // bytes written out since construction
    off_t writebackFrom_;
    off_t writebackStep_;
};

#endif
