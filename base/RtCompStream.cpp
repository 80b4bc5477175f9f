/*
 * Lets a C++ stream read or write a compressed file by running an external command and passing the
 * bytes through a named pipe. open() chooses the route by extension: RtCompPipeBuf exchanges data
 * with the command for a compressed file, while other names use a plain file buffer. close() ends
 * the exchange, waits for the command and removes the pipe; on output it also puts the new file in
 * place if all went well. Failures are reported on the RtStatus given to open(), which must stay
 * valid until the stream is closed.
 */
#include "base/RtCompStream.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>

#include "base/RtFile.h"
#include "base/RtProcess.h"
#include "base/RtSaveFile.h"

namespace {

// Debian's cjpeg and djpeg reject the historical "-gsi" switch (usage and
// exit 1); "-grayscale" is the switch both accept for the same grey images.
const RtCompressionCommand kCommands[] = {
    {"Z", "uncompress", "-c", "compress", nullptr, 2},
    {"gz", "gunzip", "-c", "gzip", "-9", 0},
    {"jpeg", "djpeg", "-grayscale", "cjpeg", "-grayscale", 0},
};

// Shared by all streams: the lock guards the two counters below, and while it is null they are
// changed without locking.
RtCompStreamLock* gLock = nullptr;
int32_t gInputPipes = 0;
int32_t gOutputPipes = 0;

int32_t nextNumber(int32_t& counter)
{
    if (gLock)
        gLock->lock();
    int32_t n = counter++;
    if (gLock)
        gLock->unlock();
    return n;
}

// Gives printf-style calls a valid string for %s when the extension is null.
const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

// A private directory (mode 0700) in the temporary directory holds the named
// pipe, so nobody else can put a file or link in its place.
RtStr& pipeParentSetting()
{
    // Built on first use, so it is ready even for a stream opened while other static objects are
    // still being constructed.
    static RtStr dir;
    return dir;
}

// Creates the directory first and the pipe inside it, for example "compifstream0.1234" for stream
// 0 of process 1234. dir and path are filled in before mkfifo is tried, so after a failure there
// the owner's removePipe() still finds the directory to remove.
bool makePipe(const char* nameFormat, int32_t number, RtStr& dir, RtStr& path, RtStatus* status)
{
    RtStr parent = pipeParentSetting().isNull() ? RtTempDir() : pipeParentSetting();
    RtStr tmpl = parent + "/rtpipe.XXXXXX";
    char* buffer = tmpl.dup(); // new[] copy for mkdtemp to fill in
    if (!mkdtemp(buffer)) {
        // errno is saved first because later calls may overwrite it.
        int e = errno;
        delete[] buffer;
        RtAddSystemError(status, e);
        RtError(status, "Unable to create a private directory for a named pipe in \"%s\".",
                parent.c_str());
        return false;
    }
    dir = buffer;
    delete[] buffer;
    // Joined, not formatted: a long directory must not be cut at the
    // formatting buffer's size.
    RtStr name;
    name.format(nameFormat, number, static_cast<int>(getpid()));
    path = dir + "/" + name;
    if (mkfifo(path.c_str(), 0600) != 0) {
        RtAddSystemError(status, errno);
        RtError(status, "Unable to create named pipe \"%s\".", path.c_str());
        return false;
    }
    return true;
}

// The pipe goes before the directory because rmdir only removes an empty one. Both names become
// null, so a second call does nothing.
void removePipeFiles(RtStr& dir, RtStr& path)
{
    if (!path.isNull()) {
        unlink(path.c_str());
        path = RtStr();
    }
    if (!dir.isNull()) {
        rmdir(dir.c_str());
        dir = RtStr();
    }
}

// Both ends of the named pipe: the read end is opened first without
// blocking, so the write end opens at once; the child gets one end and
// the stream keeps the other. No open can then wait for a child that has
// already failed.
bool openPipeEnds(const RtStr& path, int& readFd, int& writeFd)
{
    // O_CLOEXEC keeps these descriptors out of programs started meanwhile; a stray copy of the
    // write end would hold back the end of file for the reader.
    readFd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (readFd < 0)
        return false;
    writeFd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (writeFd < 0) {
        int e = errno;
        close(readFd);
        errno = e;
        return false;
    }
    // Back to blocking reads, since otherwise an empty pipe would give EAGAIN instead of waiting
    // for the writer. The flag belongs to the open pipe end, so a child that receives this end
    // sees it too.
    int flags = fcntl(readFd, F_GETFL);
    if (flags < 0 || fcntl(readFd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        int e = errno;
        close(readFd);
        close(writeFd);
        errno = e;
        return false;
    }
    return true;
}

} // namespace

// Returns a pointer into the static table, so the caller must not free it; null for a null or
// unknown extension.
const RtCompressionCommand* RtFindCompressionCommand(const RtStr& extension)
{
    if (extension.isNull())
        return nullptr;
    for (const RtCompressionCommand& c : kCommands)
        if (extension == c.extension)
            return &c;
    return nullptr;
}

void RtSetCompStreamLock(RtCompStreamLock* lock)
{
    gLock = lock;
}

void RtSetCompStreamPipeParent(const RtStr& dir)
{
    pipeParentSetting() = dir;
}

// The stream buffer over our end of the pipe. It owns the descriptor and
// the child, and reports the child's failures on the stream's status.
class RtCompPipeBuf : public std::streambuf {
public:
    enum Direction { Input, Output };

    // Takes over fd and pid. alsoFine is one further exit status that counts as success besides 0;
    // 0 means there is none.
    RtCompPipeBuf(int fd, pid_t pid, Direction direction, const RtStr& command, const RtStr& file,
                  RtStatus* status, int alsoFine = 0)
        : fd_(fd), pid_(pid), direction_(direction), command_(command), file_(file),
          status_(status), alsoFine_(alsoFine), failed_(false)
    {
        // The empty get area makes the first read call underflow(). For output the whole buffer is
        // free at once.
        if (direction_ == Input)
            setg(buffer_, buffer_, buffer_);
        else
            setp(buffer_, buffer_ + sizeof buffer_);
    }

    // After an earlier finish() this has nothing left to do, as descriptor and process are both
    // marked -1 by then.
    ~RtCompPipeBuf() override { finish(); }

    RtCompPipeBuf(const RtCompPipeBuf&) = delete;
    RtCompPipeBuf& operator=(const RtCompPipeBuf&) = delete;

    void setStatus(RtStatus* status) { status_ = status; }

    // Ends the exchange and waits for the command; false when anything
    // failed (already reported).
    bool finish()
    {
        // setg discards each block so that the next underflow() reads on. At the end of data
        // underflow() itself closes the pipe and waits for the command.
        if (direction_ == Input) {
            // Reading to the end lets the command finish normally, so its
            // exit status tells whether the whole file was sound.
            while (pid_ > 0 && fd_ >= 0 && underflow() != traits_type::eof())
                setg(buffer_, buffer_, buffer_);
        } else {
            // The result can be ignored: a failed write has set failed_, which is returned at the
            // end.
            flushOut();
        }
        // The pipe must be closed before waiting. For output this is how the compressor learns
        // that its input has ended; waiting first would leave both processes waiting for each
        // other.
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
        reap();
        return !failed_;
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (direction_ != Input || fd_ < 0)
            return traits_type::eof();
        ssize_t n;
        // A signal that interrupts the read before data arrives is no error, so the read is
        // repeated.
        do
            n = read(fd_, buffer_, sizeof buffer_);
        while (n < 0 && errno == EINTR);
        if (n > 0) {
            setg(buffer_, buffer_, buffer_ + n);
            return traits_type::to_int_type(*gptr());
        }
        // A read error is remembered in failed_ and then treated like the end of data, so the
        // reader sees an end of file and finish() returns false.
        if (n < 0) {
            int e = errno;
            RtAddSystemError(status_, e);
            RtError(status_, "Unable to read from command '%s' for\n'%s'.", command_.c_str(),
                    file_.c_str());
            failed_ = true;
        }
        // End of data: the command has finished; report how, before the
        // reader decides whether it read a whole file.
        close(fd_);
        fd_ = -1;
        reap();
        return traits_type::eof();
    }

    // Flushing empties the buffer, which leaves room for c. With c equal to eof the call is a
    // plain flush, and not_eof turns the result into a success value.
    int_type overflow(int_type c) override
    {
        if (direction_ != Output || !flushOut())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override
    {
        if (direction_ != Output)
            return 0;
        return flushOut() ? 0 : -1;
    }

private:
    // The put area is reset before the write, so text that could not be written is dropped rather
    // than tried again. The bytes at begin stay intact during the write, because only the pointers
    // move. After a failure all further output is refused.
    bool flushOut()
    {
        if (failed_ || fd_ < 0)
            return false;
        char* begin = pbase();
        size_t n = static_cast<size_t>(pptr() - begin);
        setp(buffer_, buffer_ + sizeof buffer_);
        return n == 0 || writeAll(begin, n);
    }

    // A command that died makes the write fail with EPIPE (SIGPIPE is held
    // off meanwhile), so the program survives to report it.
    bool writeAll(const char* p, size_t n)
    {
        int error = 0;
        if (RtWriteFully(fd_, p, n, &error))
            return true;
        RtAddSystemError(status_, error);
        RtError(status_, "Unable to write to command '%s' for\n'%s'.", command_.c_str(),
                file_.c_str());
        failed_ = true;
        return false;
    }

    // Waits for the command once: pid_ is cleared so that underflow(), finish() and the destructor
    // can all lead here without waiting for, or reporting on, the same process again.
    void reap()
    {
        if (pid_ <= 0)
            return;
        RtProcessStatus st = RtWaitProcess(pid_);
        pid_ = -1;
        // Unknown: the process ignores SIGCHLD, so no exit status exists.
        if (st.kind == RtProcessStatus::Exited && st.code != 0 &&
            (alsoFine_ == 0 || st.code != alsoFine_)) {
            RtError(status_, "Command '%s' failed with exit status %d for\n'%s'.",
                    command_.c_str(), st.code, file_.c_str());
            failed_ = true;
        } else if (st.kind == RtProcessStatus::Signaled) {
            RtError(status_, "Command '%s' was ended by signal %d for\n'%s'.", command_.c_str(),
                    st.code, file_.c_str());
            failed_ = true;
        }
    }

    // -1 once closed.
    int fd_;
    // -1 once waited for.
    pid_t pid_;
    Direction direction_;
    RtStr command_;
    RtStr file_;
    // Not owned; abandon() can redirect it through setStatus().
    RtStatus* status_;
    int alsoFine_;
    // Never reset: one failure makes finish() return false from then on.
    bool failed_;
    // Serves as the get area or the put area, depending on the direction.
    char buffer_[65536];
};

// ---- RtCompIFStream ----

RtCompIFStream::RtCompIFStream()
    : pipeNumber(nextNumber(gInputPipes)), compressed(false), pipe_(nullptr), file_(nullptr)
{
}

// Failures go to the global status and set failbit, so the caller has to test the stream.
RtCompIFStream::RtCompIFStream(const char* path) : RtCompIFStream()
{
    open(path, &RtGlobalStatus, std::ios_base::in);
}

RtCompIFStream::RtCompIFStream(const RtStr& path) : RtCompIFStream(path.c_str())
{
}

RtCompIFStream::~RtCompIFStream()
{
    close();
}

void RtCompIFStream::open(const RtStr& path, RtStatus* status, std::ios_base::openmode mode)
{
    open(path.c_str(), status, mode);
}

void RtCompIFStream::open(const char* path, std::ios_base::openmode mode)
{
    open(path, &RtGlobalStatus, mode);
}

// The mode is ignored and a null path counts as an empty name. A name without a compression
// extension is first passed to RtFindCompressedVariant, so the extension is looked at again on the
// resolved name.
void RtCompIFStream::open(const char* path, RtStatus* status, std::ios_base::openmode)
{
    if (!status)
        status = &RtGlobalStatus;
    // A failed open can leave pipe files behind although is_open() is false, hence the second
    // test.
    if (is_open() || !pipePath.isNull())
        close();
    RtStr given(path ? path : "");
    RtStr resolved = RtCompressionExtension(given) ? given : RtFindCompressedVariant(given);
    RtStr extension;
    compressed = RtCompressionExtension(resolved, &extension);
    // One open decides: whatever the name holds by then is what is read.
    int fd = RtOpenRegularFile(resolved.c_str(), status);
    bool ok = false;
    if (fd >= 0 && compressed) {
        ok = openCompressed(resolved, extension, fd, status);
    } else if (fd >= 0) {
        file_ = new RtFdStreamBuf(fd, RtFdStreamBuf::Input);
        // Replaces only the buffer the stream reads from. The file buffer built into std::ifstream
        // stays unused, and close() puts it back.
        std::ios::rdbuf(file_);
        ok = true;
    }
    if (ok)
        clear();
    else
        setstate(std::ios_base::failbit);
}

// Takes over fd: it is closed here or in startDecompressor(), on success as well as on failure.
bool RtCompIFStream::openCompressed(const RtStr& path, const RtStr& extension, int fd,
                                    RtStatus* status)
{
    if (!createPipe(status)) {
        ::close(fd);
        return false;
    }
    return startDecompressor(path, extension, fd, status);
}

bool RtCompIFStream::createPipe(RtStatus* status)
{
    return makePipe("compifstream%d.%d", pipeNumber, pipeDir_, pipePath, status);
}

// Looks up the command, opens both pipe ends, starts the child with the file as input and the
// write end as output, then reads through the other end. The descriptor file is closed on every
// path.
bool RtCompIFStream::startDecompressor(const RtStr& path, const RtStr& extension, int file,
                                       RtStatus* status)
{
    const RtCompressionCommand* c = RtFindCompressionCommand(extension);
    RtStr program;
    if (!c) {
        RtError(status, "Unknown compression extension '%s'.", textOf(extension));
    } else if (!RtFindExecutableInPath(c->inputCommand, &program)) {
        RtError(status,
                "Cannot find command '%s' to uncompress\n'%s'.\nThis command needs to be in your path.",
                c->inputCommand, path.c_str());
        c = nullptr;
    }
    if (!c) {
        ::close(file);
        return false;
    }
    // The file reaches the command as its standard input, never as a word
    // of a command line.
    int readEnd = -1, writeEnd = -1;
    int err = 0;
    pid_t pid = -1;
    if (!openPipeEnds(pipePath, readEnd, writeEnd)) {
        err = errno;
    } else {
        RtDArray<RtStr> argv{program, RtStr(c->inputOption)};
        pid = RtStartProcess(argv, file, writeEnd, &err);
    }
    ::close(file);
    // The child has its own copy of the write end. If this one stayed open, reading would never
    // reach the end of file.
    if (writeEnd >= 0)
        ::close(writeEnd);
    if (pid < 0) {
        if (readEnd >= 0)
            ::close(readEnd);
        RtAddSystemError(status, err);
        RtAddError(status, "Unable to decompress file.");
        return false;
    }
    // From here on pipe_ owns the read end and the child.
    pipe_ = new RtCompPipeBuf(readEnd, pid, RtCompPipeBuf::Input, RtStr(c->inputCommand), path,
                              status);
    std::ios::rdbuf(pipe_);
    return true;
}

void RtCompIFStream::removePipe()
{
    removePipeFiles(pipeDir_, pipePath);
}

// std::ifstream knows nothing of the buffers installed through std::ios::rdbuf, so they are asked
// about first.
bool RtCompIFStream::is_open() const
{
    return pipe_ != nullptr || file_ != nullptr || std::ifstream::is_open();
}

void RtCompIFStream::close()
{
    if (pipe_) {
        // finish() can still report on the status, and its result is kept until the stream state
        // has been restored.
        bool ok = pipe_->finish();
        // Setting a buffer clears the stream state, so the state is saved and put back. The switch
        // comes before the delete, so the stream never points at a destroyed buffer.
        std::ios_base::iostate state = rdstate();
        std::ios::rdbuf(std::ifstream::rdbuf());
        clear(state);
        delete pipe_;
        pipe_ = nullptr;
        if (!ok)
            setstate(std::ios_base::failbit);
    } else if (file_) {
        std::ios_base::iostate state = rdstate();
        std::ios::rdbuf(std::ifstream::rdbuf());
        clear(state);
        // The descriptor is fetched while the buffer still exists and closed once it is gone.
        int fd = file_->fd();
        delete file_;
        file_ = nullptr;
        ::close(fd);
    } else if (std::ifstream::is_open()) {
        std::ifstream::close();
    }
    removePipe();
}

// ---- RtCompOFStream ----

RtCompOFStream::RtCompOFStream()
    : pipeNumber(nextNumber(gOutputPipes)), pipe_(nullptr), save_(nullptr), status_(&RtGlobalStatus)
{
}

RtCompOFStream::RtCompOFStream(const char* path) : RtCompOFStream()
{
    open(path, &RtGlobalStatus, std::ios_base::out);
}

RtCompOFStream::RtCompOFStream(const RtStr& path) : RtCompOFStream(path.c_str())
{
}

RtCompOFStream::~RtCompOFStream()
{
    close();
}

void RtCompOFStream::open(const RtStr& path, RtStatus* status, std::ios_base::openmode mode)
{
    open(path.c_str(), status, mode);
}

void RtCompOFStream::open(const char* path, std::ios_base::openmode mode)
{
    open(path, &RtGlobalStatus, mode);
}

// Three routes: a compressed name starts a command, appending uses the ordinary std::ofstream, and
// anything else is written through an RtSaveFile that close() commits. On the last route the
// target is therefore not yet complete when open() returns.
void RtCompOFStream::open(const char* path, RtStatus* status, std::ios_base::openmode mode)
{
    if (!status)
        status = &RtGlobalStatus;
    if (is_open() || !pipePath.isNull())
        close();
    // Kept because close() may report much later. It is set after the close() above, so trouble
    // with the previous file still goes to that file's status.
    status_ = status;
    RtStr target(path ? path : "");
    RtStr extension;
    bool ok;
    if (RtCompressionExtension(target, &extension)) {
        ok = openCompressed(target, extension, mode, status);
    } else if (!RtCheckWritableFile(target, status)) {
        ok = false;
    } else if (mode & std::ios_base::app) {
        std::ofstream::open(target.c_str(), mode | std::ios_base::out);
        ok = std::ofstream::is_open();
        if (!ok) {
            RtAddSystemError(status, errno);
            RtError(status, "Unable to write \"%s\".", target.c_str());
        }
    } else {
        save_ = new RtSaveFile;
        ok = save_->open(target.c_str(), status);
        if (ok) {
            std::ios::rdbuf(save_->streamBuf());
        } else {
            RtError(status, "Unable to write \"%s\".", target.c_str());
            delete save_;
            save_ = nullptr;
        }
    }
    if (ok)
        clear();
    else
        setstate(std::ios_base::failbit);
}

// The target is checked before the pipe is made, so an unwritable one leaves nothing to remove.
bool RtCompOFStream::openCompressed(const RtStr& path, const RtStr& extension,
                                    std::ios_base::openmode mode, RtStatus* status)
{
    if (!RtCheckWritableFile(path, status))
        return false;
    if (!createPipe(status))
        return false;
    return startCompressor(path, extension, mode, status);
}

bool RtCompOFStream::createPipe(RtStatus* status)
{
    return makePipe("compofstream%d.%d", pipeNumber, pipeDir_, pipePath, status);
}

// Mirrors startDecompressor(): the child reads from the pipe and writes straight into the file,
// while the stream keeps the write end. After a failure save_ is null again, since is_open() would
// otherwise report an open stream.
bool RtCompOFStream::startCompressor(const RtStr& path, const RtStr& extension,
                                     std::ios_base::openmode mode, RtStatus* status)
{
    const RtCompressionCommand* c = RtFindCompressionCommand(extension);
    if (!c) {
        RtError(status, "Unknown compression extension '%s'.", textOf(extension));
        return false;
    }
    RtStr program;
    if (!RtFindExecutableInPath(c->outputCommand, &program)) {
        RtError(status,
                "Cannot find command '%s' to compress\n'%s'.\nThis command needs to be in your path.",
                c->outputCommand, path.c_str());
        return false;
    }
    // Appending goes into the file itself; otherwise the command writes a new
    // file that replaces the target once it has finished well.
    int file = -1;
    if (mode & std::ios_base::app) {
        // O_APPEND puts the command's output after the existing contents.
        file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (file < 0) {
            RtAddSystemError(status, errno);
            return false;
        }
    } else {
        save_ = new RtSaveFile;
        if (!save_->open(path.c_str(), status)) {
            delete save_;
            save_ = nullptr;
            return false;
        }
    }
    int readEnd = -1, writeEnd = -1;
    int err = 0;
    pid_t pid = -1;
    if (!openPipeEnds(pipePath, readEnd, writeEnd)) {
        err = errno;
    } else {
        // The option is left out when the table has none, as for "compress".
        RtDArray<RtStr> argv{program};
        if (c->outputOption)
            argv.append(c->outputOption);
        pid = RtStartProcess(argv, readEnd, save_ ? save_->fd() : file, &err);
    }
    if (file >= 0)
        ::close(file);
    // With our copy of the read end left open, a write after the command's death would not fail
    // with EPIPE; it would block once the pipe was full.
    if (readEnd >= 0)
        ::close(readEnd);
    if (pid < 0) {
        if (writeEnd >= 0)
            ::close(writeEnd);
        delete save_;
        save_ = nullptr;
        // The system's reason alone: no summary line on the output side.
        RtAddSystemError(status, err);
        return false;
    }
    pipe_ = new RtCompPipeBuf(writeEnd, pid, RtCompPipeBuf::Output, RtStr(c->outputCommand), path,
                              status, c->outputAlsoFine);
    std::ios::rdbuf(pipe_);
    return true;
}

void RtCompOFStream::removePipe()
{
    removePipeFiles(pipeDir_, pipePath);
}

bool RtCompOFStream::is_open() const
{
    return pipe_ != nullptr || save_ != nullptr || std::ofstream::is_open();
}

// The order matters: the command must finish before commit(), because it is the command that
// writes into the file of save_. Without pipe_ or save_ only the ordinary std::ofstream may need
// closing.
void RtCompOFStream::close()
{
    bool ok = true;
    if (pipe_ || save_) {
        // Text the writer gave up on (a failed stream) never replaces the
        // old file.
        const bool written = good();
        if (pipe_) {
            // finish() stands first so that the command is waited for even when written is false.
            ok = pipe_->finish() && written;
            delete pipe_;
            pipe_ = nullptr;
        }
        std::ios_base::iostate state = rdstate();
        std::ios::rdbuf(std::ofstream::rdbuf());
        clear(state);
        if (save_) {
            // On the uncompressed route ok is still true here, so badbit passes the writer's
            // failure on to save_ before commit() runs.
            if (!written)
                save_->stream().setstate(std::ios_base::badbit);
            if (ok) {
                ok = save_->commit();
            } else {
                save_->discard();
            }
            if (!ok)
                RtError(status_, "Unable to write \"%s\".", save_->path().c_str());
            delete save_;
            save_ = nullptr;
        }
    } else if (std::ofstream::is_open()) {
        std::ofstream::close();
    }
    if (!ok)
        setstate(std::ios_base::failbit);
    removePipe();
}

// Closes without keeping the new file and without messages: failbit makes good() false in close().
// pipe_ holds its own status pointer and has to be redirected separately. The old status is
// restored because quiet ends with this function. In append mode there is no save_, so text
// already added to the file stays there.
void RtCompOFStream::abandon()
{
    RtStatus quiet;
    RtStatus* status = status_;
    status_ = &quiet;
    if (pipe_)
        pipe_->setStatus(&quiet);
    setstate(std::ios_base::failbit);
    close();
    status_ = status;
}

// Checks the name RtFindCompressedVariant picks, as RtCompIFStream::open() does for a name without
// a compression extension.
bool RtCompressedFileIsReadable(const RtStr& path, RtStatus* status)
{
    return RtCheckReadableFile(RtFindCompressedVariant(path), status);
}
