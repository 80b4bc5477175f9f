// Saving a file so that a failed save never costs the file that was there.
//
// The text goes to a new file in the target's directory; only when it has
// been written, flushed, synced and closed without error does it replace the
// target, by rename. On any failure the new file is removed and the target
// is left as it was. The new file gets the permission bits of the file it
// replaces (a new target gets 0666 less the umask). The rename replaces a
// symbolic link at the target's name, never the file the link points to.
// A target that exists and is no regular file or link (a device, a FIFO) is
// written in place, since there is nothing to replace.
//
//     RtSaveFile out;
//     if (!out.open(path, status))
//         ...                       // the reason is on status
//     out.stream() << ...;
//     if (!out.commit())
//         ...                       // the reason is on status; old file kept
//
// Nothing is kept when the object goes without commit().
#ifndef RT_SAVE_FILE_H
#define RT_SAVE_FILE_H

#include <ostream>

#include "base/RtFdStreamBuf.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"

class RtSaveFile {
public:
    RtSaveFile();
    ~RtSaveFile();

    RtSaveFile(const RtSaveFile&) = delete;
    RtSaveFile& operator=(const RtSaveFile&) = delete;

    // Creates the new file for path. False, after the system's reason was
    // pushed on status (null: RtGlobalStatus), when it cannot. Failures of
    // commit() go to the same chain.
    bool open(const char* path, RtStatus* status);
    bool isOpen() const { return fd_ >= 0; }

    // Where the text goes.
    std::ostream& stream() { return stream_; }
    std::streambuf* streamBuf() { return buf_; }
    // The new file's descriptor, for a child process that writes the file
    // (a compressor); stream() must then stay unused.
    int fd() const { return fd_; }
    const RtStr& path() const { return target_; }

    // Writes out what is buffered, syncs, closes and renames the new file over
    // the target. False, after the system's reason was pushed, when anything
    // failed; the target is then untouched. A stream that the writer left
    // failed (its state not good) is refused too, with no reason of its own:
    // the writer reports that.
    bool commit();
    // Removes the new file; the target stays as it was.
    void discard();

private:
    bool fail(int errorNumber);
    void closeFd();

    RtFdStreamBuf* buf_;
    std::ostream stream_;
    RtStr target_;
    RtStr temp_;  // null when writing in place
    int fd_;
    RtStatus* status_;
};

#endif
