// File streams that read and write compressed files through an external
// command, chosen by the file's ending (.gz, .Z, .jpeg), connected by a
// named pipe. Plain names are opened directly.
#ifndef RT_COMP_STREAM_H
#define RT_COMP_STREAM_H

#include <cstdint>
#include <fstream>
#include <sys/types.h>

#include "base/RtFdStreamBuf.h"
#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"

class RtCompPipeBuf;
class RtSaveFile;

// Optional guard of the process-wide pipe-number counters, for programs
// that use the streams from several threads.
class RtCompStreamLock {
public:
    virtual void lock() = 0;
    virtual void unlock() = 0;

protected:
    ~RtCompStreamLock() = default;
};
void RtSetCompStreamLock(RtCompStreamLock* lock);

// Where the private pipe directories are made; null (the default) means
// RtTempDir().
void RtSetCompStreamPipeParent(const RtStr& dir);

// The commands run for each ending: input command, input option, output
// command, output option (null when none). Null for an unknown ending.
struct RtCompressionCommand {
    const char* extension;
    const char* inputCommand;
    const char* inputOption;
    const char* outputCommand;
    const char* outputOption;
    // An exit status of the output command that is a success, besides 0
    // (compress answers 2 when its output is not smaller); 0 when none.
    int outputAlsoFine;
};
const RtCompressionCommand* RtFindCompressionCommand(const RtStr& extension);

// Reads a file; a name without a compression ending that does not exist is
// also tried with ".gz" and ".Z". The file is opened once, as a regular file
// (RtOpenRegularFile), and read, or handed to its decompressing command,
// through that descriptor. A compressed file's command has its exit status
// checked when the end of the data is reached. Every failure is pushed on
// the status chain given to open (which must outlive the stream).
class RtCompIFStream : public std::ifstream {
public:
    RtCompIFStream();
    // Opens on RtGlobalStatus; test the stream state afterwards.
    explicit RtCompIFStream(const char* path);
    explicit RtCompIFStream(const RtStr& path);
    ~RtCompIFStream() override;

    RtCompIFStream(const RtCompIFStream&) = delete;
    RtCompIFStream& operator=(const RtCompIFStream&) = delete;

    // A null status means RtGlobalStatus. An open stream is closed first.
    void open(const char* path, RtStatus* status, std::ios_base::openmode mode = std::ios_base::in);
    void open(const RtStr& path, RtStatus* status, std::ios_base::openmode mode = std::ios_base::in);
    void open(const char* path, std::ios_base::openmode mode = std::ios_base::in);

    // Reads what the command has left, waits for it and removes the pipe. A
    // failed command sets the fail state.
    void close();
    bool is_open() const;
    // The buffer actually read from (the pipe's when decompressing).
    std::streambuf* rdbuf() const { return std::ios::rdbuf(); }
    bool isCompressed() const { return compressed; }

    int32_t pipeNumber;
    RtStr pipePath; // null until a pipe has been made
    bool compressed;

private:
    // Both take over the descriptor of the opened file.
    bool openCompressed(const RtStr& path, const RtStr& extension, int fd, RtStatus* status);
    bool createPipe(RtStatus* status);
    bool startDecompressor(const RtStr& path, const RtStr& extension, int fd, RtStatus* status);
    void removePipe();

    RtCompPipeBuf* pipe_;
    RtFdStreamBuf* file_; // a plain file read directly
    RtStr pipeDir_;
};

// Writes a file; a compression ending writes through its command. The text
// goes to a new file beside the target (RtSaveFile) that replaces it only
// when closing (or destroying) the stream finds everything written: the
// command exited successfully, the file was flushed and closed. Otherwise
// the new file is removed and the old one stays; the reasons are pushed on
// the status chain given to open (which must outlive the stream) and the
// fail state is set. Appending (std::ios::app) writes into the file itself.
class RtCompOFStream : public RtOFStream {
public:
    RtCompOFStream();
    explicit RtCompOFStream(const char* path);
    explicit RtCompOFStream(const RtStr& path);
    ~RtCompOFStream() override;

    RtCompOFStream(const RtCompOFStream&) = delete;
    RtCompOFStream& operator=(const RtCompOFStream&) = delete;

    void open(const char* path, RtStatus* status, std::ios_base::openmode mode = std::ios_base::out);
    void open(const RtStr& path, RtStatus* status, std::ios_base::openmode mode = std::ios_base::out);
    void open(const char* path, std::ios_base::openmode mode = std::ios_base::out);

    void close();
    // Gives up what was written: the old file stays and nothing is pushed
    // (the caller reports why it gave up).
    void abandon();
    bool is_open() const;
    std::streambuf* rdbuf() const { return std::ios::rdbuf(); }

    int32_t pipeNumber;
    RtStr pipePath;

private:
    bool openCompressed(const RtStr& path, const RtStr& extension, std::ios_base::openmode mode,
                        RtStatus* status);
    bool createPipe(RtStatus* status);
    bool startCompressor(const RtStr& path, const RtStr& extension, std::ios_base::openmode mode,
                         RtStatus* status);
    void removePipe();

    RtCompPipeBuf* pipe_;
    RtSaveFile* save_; // the new file, until it replaces the target
    RtStatus* status_;
    RtStr pipeDir_;
};

// RtCheckReadableFile of the path as RtFindCompressedVariant resolves it.
bool RtCompressedFileIsReadable(const RtStr& path, RtStatus* status);

#endif
