// File tests, path texts, directory and file operations, the checks that
// readers and writers run before opening a file, and a few process queries.
#ifndef RT_FILE_H
#define RT_FILE_H

#include <cstdint>
#include <cstdio>
#include <sys/types.h>

#include "base/RtStatus.h"
#include "base/RtStr.h"

// ---- File tests (false when the underlying call fails) ----

FILE* RtOpenFile(const char* path, const char* mode);
bool RtFileExists(const char* path);
bool RtFileIsReadable(const char* path);
bool RtFileIsWritable(const char* path);
bool RtFileIsExecutable(const char* path);
// followLinks false: a symbolic link is looked at itself, not its target.
bool RtIsDirectory(const char* path, bool followLinks = true);
bool RtIsSymlink(const char* path);
bool RtIsFifo(const char* path);
bool RtIsSocket(const char* path);
// A regular file with the owner-execute bit.
bool RtIsExecutableFile(const char* path);
// 0 when the file cannot be examined.
int64_t RtFileSize(const char* path);

// With compressed set the path is first resolved by RtFindCompressedVariant.
bool RtFileExists(const RtStr& path, bool compressed = false);
bool RtFileIsReadable(const RtStr& path, bool compressed = false);
bool RtFileIsWritable(const RtStr& path, bool compressed = false);

// ---- Path texts (a null result means there is none) ----

// Last component: a/b/c gives c, a/b/ gives b, abc/ stays abc/, "/" stays
// "/". Null for a null or empty text.
RtStr RtBaseName(const char* path);
RtStr RtBaseName(const RtStr& path);
// Directory part: /usr gives "/", a/b and a/b/ give a; null for a name
// without a separator and for "/".
RtStr RtDirName(const char* path);
RtStr RtDirName(const RtStr& path);
bool RtIsAbsolutePath(const RtStr& path);
RtStr RtJoinPath(const RtStr& dir, const RtStr& name);
RtStr RtJoinPath(const RtStr& dir, const RtStr& stem, const RtStr& extension);
// dir/name.tar.gz gives dir, name.tar and gz. Each given output is set, null
// where there is no such part.
void RtSplitPath(const RtStr& path, RtStr* dir = nullptr, RtStr* stem = nullptr,
                 RtStr* extension = nullptr);

// The working directory. Without a status a failure ends the process after
// a message on standard error; with one it is pushed and the result is null.
RtStr RtCurrentDir(RtStatus* status = nullptr);

// Absolute form without "." and ".." components, empty components or a
// trailing '/'. Relative paths are taken from base, or from the working
// directory. Null when ".." climbs above the root or the working directory
// cannot be read (the form with a status reports that there).
RtStr RtAbsolutePath(const RtStr& path);
RtStr RtAbsolutePath(const RtStr& path, const RtStr& base);
RtStr RtAbsolutePath(const RtStr& path, RtStatus* status);

RtStr RtExecutablePath();
// First PATH entry + "/" + name that is an executable regular file.
RtStr RtFindInPath(const RtStr& name);

// ---- Compressed file names ----

// Ends in ".Z", ".gz" or ".jpeg" (with something before it); the extension
// without its dot is stored only when true.
bool RtCompressionExtension(const RtStr& name, RtStr* extension = nullptr);
// path, else path.gz, else path.Z when they exist; else path unchanged.
RtStr RtFindCompressedVariant(const RtStr& path);
// Drops ".gz" or ".Z"; the extension receives it with its dot, or null.
RtStr RtStripCompressionExtension(const RtStr& name, RtStr* extension = nullptr);

// ---- Directories and files ----

struct RtMakeDirResult {
    enum { Created = 0, AlreadyExists = 1, NoPermission = 2, OtherError = 3 };
    int32_t code;
    RtStr message; // the system's error text for OtherError, else null
};

bool RtChangeDir(const RtStr& path);
RtMakeDirResult RtMakeDir(const RtStr& path);
bool RtRemoveDir(const RtStr& path);
// Creates the directory and its missing parents. The message, when asked
// for, tells why not; it can be set even when the answer is true.
bool RtMakeDirPath(const RtStr& path, RtStr* message = nullptr);
bool RtMakeSymlink(const RtStr& target, const RtStr& link);
bool RtRemoveFile(const RtStr& path);
// Sets the modification time to now, keeping the access time.
bool RtTouchFile(const RtStr& path);
bool RtRemovePermission(const RtStr& path, mode_t bits);
bool RtRemoveOwnerRead(const RtStr& path);
bool RtRemoveOwnerWrite(const RtStr& path);
bool RtCopyFile(const RtStr& from, const RtStr& to, RtStatus* status);
// Seconds since the epoch; 0 when the file cannot be read.
int64_t RtFileModTime(const RtStr& path, bool compressed = false);

// The process-wide file-creation mode (octal 666 at start).
void RtSetFileCreationMode(int mode);
int RtFileCreationMode();

// A file name with the modification time last seen.
class RtPath {
public:
    RtPath() : modTime(0) {}
    RtPath(const RtStr& p) : path(p), modTime(0) {}

    int64_t updateModTime(bool compressed = false);
    // False for a null path; else whether the time differs from the stored one.
    bool isModified(bool compressed = false) const;

    RtStr path;
    int64_t modTime;
};

// ---- Checks before reading and writing ----
// They push the reason first and a summary last. A null status, and the
// forms without one, use RtGlobalStatus.
//
// Readers take only regular files (symbolic links followed): a FIFO, a
// device or a socket is refused with "<path> is not a regular file." and a
// directory with "<path> is a directory.". Nothing here ever blocks: a file
// is opened without waiting (a FIFO without writer) and judged by the
// descriptor it gave.

bool RtCheckReadableFile(const char* path, RtStatus* status);
bool RtCheckReadableFile(const char* path);
bool RtCheckReadableFile(const RtStr& path, RtStatus* status);
bool RtCheckReadableFile(const RtStr& path);

// Opens a file for reading as RtCheckReadableFile judges it, in one open.
// Answers the descriptor (blocking, close-on-exec; the caller closes it),
// or -1 after the reasons were pushed. *wrongType, when given, tells whether
// the file was refused for its type (a directory, FIFO, device, socket).
int RtOpenRegularFile(const char* path, RtStatus* status, bool* wrongType = nullptr);
bool RtCheckWritableFile(const char* path, RtStatus* status);
bool RtCheckWritableFile(const char* path);
bool RtCheckWritableFile(const RtStr& path, RtStatus* status);
bool RtCheckWritableFile(const RtStr& path);

// ---- Process queries ----

RtStr RtTempDir();
// malloc copy of the system's message for the error number.
char* RtErrorText(int errorNumber);
// Pushes the system's message for the error number as an error.
void RtAddSystemError(RtStatus* status, int errorNumber);
int RtProcessorCount();

#endif
