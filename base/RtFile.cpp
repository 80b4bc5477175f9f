/*
 * Wraps POSIX file calls and path text handling for RtStr paths, reporting failure by return
 * value, null string or messages added to an RtStatus. The path functions work on the text alone:
 * RtAbsolutePath rests on RtDirName and RtBaseName and follows no symbolic links. Opening for
 * reading and the readability check share openForReading, which judges the opened descriptor
 * rather than the name. Forms with a compressed flag first pass the path through
 * RtFindCompressedVariant.
 */
#include "base/RtFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Process-wide value behind RtSetFileCreationMode and RtFileCreationMode. RtCopyFile does not
// consult it and creates its target with 0644.
int gFileCreationMode = 0666;

// Lets a null string pass as an empty one. The pointer belongs to s, so with a temporary it may be
// used only within the same full expression.
const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

bool endsWith(const char* text, size_t len, const char* suffix)
{
    size_t n = strlen(suffix);
    return len >= n && memcmp(text + len - n, suffix, n) == 0;
}

// Length of the text without one trailing '/', or else one trailing '\'.
size_t withoutTrailingSeparator(const char* text, size_t len)
{
    // One separator goes at most: "a//" leaves "a/", and resolveAbsolute removes the rest by
    // recursion.
    if (len > 0 && (text[len - 1] == '/' || text[len - 1] == '\\'))
        return len - 1;
    return len;
}

// Position of the last '/' within the first len characters, else of the last
// '\'; -1 when there is neither.
long lastSeparator(const char* text, size_t len)
{
    for (size_t i = len; i > 0; --i)
        if (text[i - 1] == '/')
            return static_cast<long>(i - 1);
    for (size_t i = len; i > 0; --i)
        if (text[i - 1] == '\\')
            return static_cast<long>(i - 1);
    return -1;
}

RtStr currentDir(RtStatus* status, bool mayExit)
{
    char buffer[4096];
    // On Linux a directory outside the current root can come back as a text without a leading '/',
    // which would be useless as a base.
    if (getcwd(buffer, sizeof buffer) && buffer[0] == '/')
        return RtStr(buffer);
    if (mayExit) {
        fputs("Could not get absolute path of current working directory.\n", stderr);
        exit(1);
    }
    RtAddError(status, "Could not get absolute path of current working directory.");
    return RtStr();
}

// Normalises an absolute candidate; null when ".." climbs above the root or
// the candidate is not absolute.
RtStr resolveAbsolute(const RtStr& candidate)
{
    if (candidate == "/")
        return candidate;
    RtStr dir = RtDirName(candidate);
    if (dir.isNull())
        return RtStr();
    RtStr last = RtBaseName(candidate);
    RtStr resolved = resolveAbsolute(dir);
    if (resolved.isNull())
        return resolved;
    // Empty components ("a//b", a trailing '/') vanish like ".".
    if (last.isNull() || last == "" || last == ".")
        return resolved;
    // RtDirName("/") is null, which is how "/.." is reported as climbing above the root.
    if (last == "..")
        return RtDirName(resolved);
    // The root already ends in '/', so joining it the usual way would give "//b".
    if (resolved == "/")
        return RtStr("/") + last;
    return resolved + "/" + last;
}

// An absolute path ignores the base; a null base means the current directory. An empty path yields
// the base itself. A relative base is not completed, so the result is then null, and like a ".."
// above the root this adds no message to status.
RtStr absolutePath(const RtStr& path, const RtStr* base, RtStatus* status, bool mayExit)
{
    const char* p = textOf(path);
    RtStr candidate;
    if (p[0] == '/') {
        candidate = p;
    } else {
        RtStr baseDir;
        if (base && !base->isNull()) {
            baseDir = *base;
        } else {
            // Judge by the result, not by the chain: an error left there by
            // earlier work must not make this call fail.
            baseDir = currentDir(status, mayExit);
            if (baseDir.isNull()) {
                RtError(status, "Unable to determine absolute path for \"%s\".", p);
                return RtStr();
            }
        }
        candidate = baseDir + "/" + p;
    }
    return resolveAbsolute(candidate);
}

bool statOf(const char* path, struct stat* st, bool followLinks = true)
{
    if (!path)
        return false;
    return (followLinks ? stat(path, st) : lstat(path, st)) == 0;
}

bool accessOk(const char* path, int mode)
{
    return path && access(path, mode) == 0;
}

// Device and inode together identify a file, so hard links and different spellings of one path
// match. If either stat fails, as for a target not yet created, the answer is false.
bool sameFile(const char* a, const char* b)
{
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev
           && sa.st_ino == sb.st_ino;
}

} // namespace

// ---- File tests ----

FILE* RtOpenFile(const char* path, const char* mode)
{
    if (!path || !mode)
        return nullptr;
    return fopen(path, mode);
}

// These four ask access(), which follows links, so a dangling symbolic link counts as not
// existing. The answer is for the real user id and holds only for the moment of the call.
bool RtFileExists(const char* path) { return accessOk(path, F_OK); }
bool RtFileIsReadable(const char* path) { return accessOk(path, R_OK); }
bool RtFileIsWritable(const char* path) { return accessOk(path, W_OK); }
bool RtFileIsExecutable(const char* path) { return accessOk(path, X_OK); }

bool RtIsDirectory(const char* path, bool followLinks)
{
    struct stat st;
    return statOf(path, &st, followLinks) && S_ISDIR(st.st_mode);
}

bool RtIsSymlink(const char* path)
{
    struct stat st;
    return statOf(path, &st, false) && S_ISLNK(st.st_mode);
}

bool RtIsFifo(const char* path)
{
    struct stat st;
    return statOf(path, &st) && S_ISFIFO(st.st_mode);
}

bool RtIsSocket(const char* path)
{
    struct stat st;
    return statOf(path, &st) && S_ISSOCK(st.st_mode);
}

// Tests the owner's execute bit of a regular file, whoever the caller is. RtFileIsExecutable
// instead asks about the calling user and also accepts directories that may be searched.
bool RtIsExecutableFile(const char* path)
{
    struct stat st;
    return statOf(path, &st) && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

// A missing file gives 0 just as an empty one does; callers that must tell them apart need
// RtFileExists.
int64_t RtFileSize(const char* path)
{
    struct stat st;
    return statOf(path, &st) ? static_cast<int64_t>(st.st_size) : 0;
}

bool RtFileExists(const RtStr& path, bool compressed)
{
    // A string returned by RtFindCompressedVariant is a temporary that lives to the end of this
    // statement, long enough for the test.
    return RtFileExists(textOf(compressed ? RtFindCompressedVariant(path) : path));
}

bool RtFileIsReadable(const RtStr& path, bool compressed)
{
    return RtFileIsReadable(textOf(compressed ? RtFindCompressedVariant(path) : path));
}

bool RtFileIsWritable(const RtStr& path, bool compressed)
{
    return RtFileIsWritable(textOf(compressed ? RtFindCompressedVariant(path) : path));
}

// ---- Path texts ----

RtStr RtBaseName(const char* path)
{
    if (!path || !*path)
        return RtStr();
    size_t len = withoutTrailingSeparator(path, strlen(path));
    long sep = lastSeparator(path, len);
    if (sep < 0)
        return RtStr(path);
    return RtStr(path + sep + 1, static_cast<int>(len - sep - 1));
}

RtStr RtBaseName(const RtStr& path)
{
    return RtBaseName(path.isNull() ? nullptr : path.c_str());
}

// Null means there is no directory part, as for "b" or "/". "/b" gives "/", and "a/b/" gives "a"
// because the trailing separator is dropped before the search.
RtStr RtDirName(const char* path)
{
    if (!path || !*path || strcmp(path, "/") == 0)
        return RtStr();
    size_t len = withoutTrailingSeparator(path, strlen(path));
    long sep = lastSeparator(path, len);
    if (sep < 0)
        return RtStr();
    if (sep == 0)
        return RtStr("/");
    return RtStr(path, static_cast<int>(sep));
}

RtStr RtDirName(const RtStr& path)
{
    return RtDirName(path.isNull() ? nullptr : path.c_str());
}

bool RtIsAbsolutePath(const RtStr& path)
{
    return !path.isNull() && path.c_str()[0] == '/';
}

// A '/' is added unless dir ends in one, so an empty or null dir gives "/name", a path at the
// root.
RtStr RtJoinPath(const RtStr& dir, const RtStr& name)
{
    const char* d = textOf(dir);
    size_t len = strlen(d);
    if (len > 0 && d[len - 1] == '/')
        return RtStr(d) + textOf(name);
    return RtStr(d) + "/" + textOf(name);
}

RtStr RtJoinPath(const RtStr& dir, const RtStr& stem, const RtStr& extension)
{
    return RtJoinPath(dir, RtStr(textOf(stem)) + "." + textOf(extension));
}

void RtSplitPath(const RtStr& path, RtStr* dir, RtStr* stem, RtStr* extension)
{
    if (dir)
        *dir = RtStr();
    if (stem)
        *stem = RtStr();
    if (extension)
        *extension = RtStr();

    const char* p = textOf(path);
    RtStr directory = RtDirName(path);
    if (dir)
        *dir = directory;

    // The rest after the first occurrence of the directory and one '/'.
    const char* rest = p;
    RtStr restHolder;
    if (!directory.isNull()) {
        const char* at = strstr(p, directory.c_str());
        if (at) {
            restHolder = RtStr(p, static_cast<int>(at - p)) + (at + directory.length());
            rest = restHolder.c_str();
        }
        // Under the root the directory "/" has already taken the separator, so "/x" arrives here
        // as "x" with nothing to skip.
        if (*rest == '/')
            ++rest;
    }

    // The last dot decides: "b.tar.gz" splits into stem "b.tar" and extension "gz". Without a dot
    // the extension stays null, while a final dot gives an empty one.
    const char* dot = strrchr(rest, '.');
    if (dot) {
        if (stem)
            *stem = RtStr(rest, static_cast<int>(dot - rest));
        if (extension)
            *extension = RtStr(dot + 1);
    } else if (*rest && stem) {
        *stem = RtStr(rest);
    }
}

// Without a status there is nowhere to report, so failure prints to stderr and ends the process;
// with one it returns null.
RtStr RtCurrentDir(RtStatus* status)
{
    return currentDir(status, status == nullptr);
}

RtStr RtAbsolutePath(const RtStr& path)
{
    return absolutePath(path, nullptr, nullptr, true);
}

// The process can exit here only if base is null and the current directory cannot be found.
RtStr RtAbsolutePath(const RtStr& path, const RtStr& base)
{
    return absolutePath(path, &base, nullptr, true);
}

RtStr RtAbsolutePath(const RtStr& path, RtStatus* status)
{
    // A null status keeps the form without a status: failure ends the process.
    return absolutePath(path, nullptr, status, status == nullptr);
}

RtStr RtExecutablePath()
{
    static const char kLink[] = "/proc/self/exe";
    size_t size = 10;
    for (;;) {
        char* buffer = static_cast<char*>(calloc(size, 1));
        if (!buffer) {
            fputs("\nUnable to allocate memory!\n", stderr);
            abort();
        }
        // readlink adds no terminator and cuts a long target without saying so.
        ssize_t n = readlink(kLink, buffer, size);
        if (n < 0) {
            free(buffer);
            fprintf(stderr, "Unable to read link %s\n", kLink);
            return RtStr();
        }
        // A completely filled buffer may hold a cut text, so only a shorter result is accepted. A
        // target of 25 bytes fills 10 and 20, then fits in 40.
        if (static_cast<size_t>(n) < size) {
            RtStr result(buffer, static_cast<int>(n));
            free(buffer);
            return result;
        }
        free(buffer);
        size *= 2;
    }
}

// Returns the first match in PATH order, or null when PATH is unset or nothing matches.
RtStr RtFindInPath(const RtStr& name)
{
    const char* path = getenv("PATH");
    if (!path)
        return RtStr();
    const char* n = textOf(name);
    const char* entry = path;
    for (;;) {
        const char* end = strchr(entry, ':');
        size_t len = end ? static_cast<size_t>(end - entry) : strlen(entry);
        // Empty entries are skipped, although a shell would read them as the current directory.
        if (len > 0) {
            RtStr candidate = RtStr(entry, static_cast<int>(len)) + "/" + n;
            if (RtFileExists(candidate.c_str()) && RtIsExecutableFile(candidate.c_str()))
                return candidate;
        }
        if (!end)
            return RtStr();
        entry = end + 1;
    }
}

// ---- Compressed file names ----

bool RtCompressionExtension(const RtStr& name, RtStr* extension)
{
    const char* n = textOf(name);
    size_t len = strlen(n);
    const char* ext = nullptr;
    if (len > 2 && endsWith(n, len, ".Z"))
        ext = "Z";
    else if (len > 3 && endsWith(n, len, ".gz"))
        ext = "gz";
    else if (len > 5 && endsWith(n, len, ".jpeg"))
        ext = "jpeg";
    if (!ext)
        return false;
    if (extension)
        *extension = ext;
    return true;
}

// An existing plain file wins over ".gz", and ".gz" over ".Z". When none exists the path comes
// back unchanged, so later messages name what the caller asked for.
RtStr RtFindCompressedVariant(const RtStr& path)
{
    const char* p = textOf(path);
    if (RtFileExists(p))
        return path;
    RtStr gz = RtStr(p) + ".gz";
    if (RtFileExists(gz.c_str()))
        return gz;
    RtStr z = RtStr(p) + ".Z";
    if (RtFileExists(z.c_str()))
        return z;
    return path;
}

// The extension is reported with its dot, so stripped name and extension joined give the name
// back. ".jpeg" is not stripped.
RtStr RtStripCompressionExtension(const RtStr& name, RtStr* extension)
{
    const char* n = textOf(name);
    size_t len = strlen(n);
    if (len < 3)
        return name;
    if (endsWith(n, len, ".gz")) {
        if (extension)
            *extension = ".gz";
        return RtStr(n, static_cast<int>(len - 3));
    }
    if (endsWith(n, len, ".Z")) {
        if (extension)
            *extension = ".Z";
        return RtStr(n, static_cast<int>(len - 2));
    }
    if (extension)
        *extension = RtStr();
    return name;
}

// ---- Directories and files ----

bool RtChangeDir(const RtStr& path)
{
    return chdir(textOf(path)) == 0;
}

RtMakeDirResult RtMakeDir(const RtStr& path)
{
    RtMakeDirResult result;
    result.code = RtMakeDirResult::Created;
    if (mkdir(textOf(path), 0777) != 0) {
        // Saved at once, since later calls may change errno. AlreadyExists does not say that the
        // existing entry is a directory.
        int err = errno;
        if (err == EEXIST) {
            result.code = RtMakeDirResult::AlreadyExists;
        } else if (err == EACCES) {
            result.code = RtMakeDirResult::NoPermission;
        } else {
            result.code = RtMakeDirResult::OtherError;
            result.message = strerror(err);
        }
    }
    return result;
}

bool RtRemoveDir(const RtStr& path)
{
    return rmdir(textOf(path)) == 0;
}

// Creates missing parents first, by recursion, until an existing directory or a path without a
// directory part is reached. Parents already made stay in place when a later step fails.
bool RtMakeDirPath(const RtStr& path, RtStr* message)
{
    const char* p = textOf(path);
    if (RtFileExists(p)) {
        if (RtIsDirectory(p, true))
            return true;
        if (message)
            *message = RtStr(p) + " already exists, but is not a directory.";
        return false;
    }
    RtStr parent = RtDirName(p);
    if (!parent.isNull() && !RtMakeDirPath(parent, message))
        return false;
    if (mkdir(p, 0777) != 0 && message) {
        int err = errno;
        if (err == EACCES)
            *message = RtStr(textOf(parent)) + " is not writable.";
        else if (err == EEXIST)
            *message = RtStr(p) + " already exists.";
        else
            *message = RtStr(p) + " " + strerror(err);
    }
    // The final state decides, not mkdir's result: if another process made the directory in
    // between, this returns true although message may have been filled. Callers should go by the
    // return value.
    return RtFileExists(p) && RtIsDirectory(p, true);
}

bool RtMakeSymlink(const RtStr& target, const RtStr& link)
{
    return symlink(textOf(target), textOf(link)) == 0;
}

bool RtRemoveFile(const RtStr& path)
{
    return unlink(textOf(path)) == 0;
}

// Sets the modification time to now and leaves the access time alone. A missing file is not
// created; the call fails.
bool RtTouchFile(const RtStr& path)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = 0;
    times[1].tv_nsec = UTIME_NOW;
    return utimensat(AT_FDCWD, textOf(path), times, 0) == 0;
}

bool RtRemovePermission(const RtStr& path, mode_t bits)
{
    const char* p = textOf(path);
    struct stat st;
    if (stat(p, &st) != 0) {
        fprintf(stderr, "Unable to stat file %s\n", p);
        return false;
    }
    // The mask drops the file type bits that st_mode also carries. Removing 0200 from 0644 leaves
    // 0444.
    if (chmod(p, (st.st_mode & 07777) & ~bits) != 0) {
        fputs("Unable to remove permission\n", stderr);
        return false;
    }
    return true;
}

bool RtRemoveOwnerRead(const RtStr& path) { return RtRemovePermission(path, 0400); }
bool RtRemoveOwnerWrite(const RtStr& path) { return RtRemovePermission(path, 0200); }

bool RtCopyFile(const RtStr& from, const RtStr& to, RtStatus* status)
{
    const char* src = textOf(from);
    const char* dst = textOf(to);
    // The source is opened before the target is touched, so an unreadable source never costs an
    // existing target its contents.
    int in = open(src, O_RDONLY);
    if (in < 0) {
        RtAddError(status, RtStr("Couldn't open ") + src);
        return false;
    }
    // Creating the target truncates it; when it is the source itself that
    // would destroy the data instead of copying it.
    if (sameFile(src, dst)) {
        RtAddError(status, RtStr("Couldn't create ") + dst);
        close(in);
        return false;
    }
    int out = open(dst, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
        RtAddError(status, RtStr("Couldn't create ") + dst);
        close(in);
        return false;
    }

    bool ok = true;
    bool readFailed = false;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            readFailed = true;
            break;
        }
        if (n == 0)
            break;
        ssize_t done = 0;
        // write may take fewer bytes than offered; done marks where the next attempt resumes.
        while (done < n) {
            ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                RtAddError(status, RtStr("Error writing to ") + dst + ".");
                ok = false;
                break;
            }
            done += w;
        }
    }
    if (readFailed) {
        RtAddError(status, RtStr("Error reading from ") + src + ".");
        ok = false;
    }
    close(in);
    // Some file systems report a failed write only at close. The close comes first in the
    // condition so that it happens even after an earlier error, while ok keeps that error from
    // being followed by a second one.
    if (close(out) != 0 && ok) {
        RtAddError(status, RtStr("Error writing to ") + dst + ".");
        ok = false;
    }
    return ok;
}

// Goes through RtOpenRegularFile, so a missing or unreadable file, a directory or a device all
// give 0. The messages end in a local status and are dropped.
int64_t RtFileModTime(const RtStr& path, bool compressed)
{
    RtStr resolved = compressed ? RtFindCompressedVariant(path) : path;
    RtStatus ignored;
    int fd = RtOpenRegularFile(textOf(resolved), &ignored);
    if (fd < 0)
        return 0;
    struct stat st;
    int rc = fstat(fd, &st);
    close(fd);
    return rc == 0 ? static_cast<int64_t>(st.st_mtime) : 0;
}

void RtSetFileCreationMode(int mode) { gFileCreationMode = mode; }
int RtFileCreationMode() { return gFileCreationMode; }

int64_t RtPath::updateModTime(bool compressed)
{
    modTime = RtFileModTime(path, compressed);
    return modTime;
}

// Compares for difference, not for newer, so a file replaced by an older one counts as modified.
// So does one that has vanished since a nonzero time was recorded.
bool RtPath::isModified(bool compressed) const
{
    if (path.isNull())
        return false;
    return RtFileModTime(path, compressed) != modTime;
}

// ---- Checks before reading and writing ----

namespace {

enum ReadOpen { Opened, Refused, OpenFailed };

// The reader's open: links followed, never waiting (O_NONBLOCK keeps a FIFO
// without writer from blocking), judged by the descriptor. A path that is
// plainly no regular file is refused without being opened, so a device
// never sees an open. OpenFailed: the open failed for a reason the checks
// do not name (errno tells it); nothing is pushed then.
ReadOpen openForReading(const char* p, RtStatus* status, int* fdOut, bool* wrongType)
{
    *fdOut = -1;
    struct stat st;
    bool known = stat(p, &st) == 0;
    int fd = -1;
    // After a failed stat the open is still tried, so that errno describes the open.
    if (!known || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
        fd = open(p, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        // Asked again on the descriptor, because the path may have come to name something else
        // since the stat.
        known = fstat(fd, &st) == 0;
        if (known && S_ISREG(st.st_mode)) {
            // O_NONBLOCK served only the open; readers get a descriptor that blocks as usual.
            int flags = fcntl(fd, F_GETFL);
            if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
                *fdOut = fd;
                return Opened;
            }
        }
        // close may overwrite errno, which the caller reads after OpenFailed.
        int failure = errno;
        close(fd);
        if (known && !S_ISREG(st.st_mode)) {
            *wrongType = true;
            const char* why = S_ISDIR(st.st_mode) ? " is a directory." : " is not a regular file.";
            RtAddError(status, RtStr(p) + why);
            return Refused;
        }
        errno = failure;
        return OpenFailed;
    }
    if (known && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        *wrongType = true;
        RtAddError(status, RtStr(p) + " is not a regular file.");
        return Refused;
    }
    // Kept because the access and stat tests below overwrite errno; it is put back before
    // OpenFailed is returned.
    int openErrno = errno;
    if (!RtFileExists(p)) {
        RtAddError(status, "File does not exist.");
        RtError(status, "Unable to open \"%s\".", p);
        return Refused;
    }
    if (!RtFileIsReadable(p)) {
        RtAddError(status, "Insufficient access to read file.  Check permissions.");
    } else if (RtIsDirectory(p, true)) {
        *wrongType = true;
        RtAddError(status, "File is a directory.");
    } else {
        errno = openErrno;
        return OpenFailed;
    }
    RtError(status, "Unable to read \"%s\".", p);
    return Refused;
}

} // namespace

bool RtCheckReadableFile(const char* path, RtStatus* status)
{
    // The descriptor serves only the test and is closed again. A null path is handled as an empty
    // name, which does not exist.
    int fd;
    bool wrongType = false;
    ReadOpen r = openForReading(path ? path : "", status, &fd, &wrongType);
    if (fd >= 0)
        close(fd);
    // A file that exists, may be read and is no directory passes even when
    // this one open failed (no descriptor left, say).
    return r != Refused;
}

int RtOpenRegularFile(const char* path, RtStatus* status, bool* wrongType)
{
    const char* p = path ? path : "";
    int fd;
    bool refusedType = false;
    ReadOpen r = openForReading(p, status, &fd, &refusedType);
    if (wrongType)
        *wrongType = refusedType;
    // Refused has already added its own messages; only OpenFailed leaves the reason in errno. On
    // success the caller owns the descriptor and must close it; otherwise it is -1.
    if (r == OpenFailed) {
        RtAddSystemError(status, errno);
        RtError(status, "Unable to read \"%s\".", p);
    }
    return fd;
}

bool RtCheckReadableFile(const char* path)
{
    return RtCheckReadableFile(path, &RtGlobalStatus);
}

bool RtCheckReadableFile(const RtStr& path, RtStatus* status)
{
    return RtCheckReadableFile(path.isNull() ? nullptr : path.c_str(), status);
}

bool RtCheckReadableFile(const RtStr& path)
{
    return RtCheckReadableFile(path, &RtGlobalStatus);
}

// Asks about permissions without opening or creating anything. An existing path is judged by
// itself, a new one by its parent directory, and each refusal ends with the "unwritable" message
// after its specific reason.
bool RtCheckWritableFile(const char* path, RtStatus* status)
{
    const char* p = path ? path : "";
    if (RtFileExists(p)) {
        if (RtIsDirectory(p, true))
            RtAddError(status, "File is a directory.");
        else if (RtFileIsWritable(p))
            return true;
        else
            RtAddError(status, "Insufficient access to write to existing file.  Check permissions.");
    } else {
        RtStr full(p);
        // An empty name has no directory; do not let the prefix invent one.
        if (*p && !strchr(p, '/')) {
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd)) {
                size_t n = strlen(cwd);
                full = RtStr(cwd) + ((n > 0 && cwd[n - 1] == '/') ? "" : "/") + p;
            }
        }
        RtStr parent = RtDirName(full);
        if (parent.isNull()) {
            RtError(status, "Unable to determine the directory for \"%s\".", full.c_str());
        } else if (RtFileExists(parent.c_str())) {
            if (RtFileIsWritable(parent.c_str()))
                return true;
            RtError(status, "Insufficient access to create file in \"%s\".  Check permissions.",
                    parent.c_str());
        } else {
            RtError(status, "Parent directory \"%s\" does not exist.", parent.c_str());
        }
    }
    RtError(status, "File \"%s\" is unwritable.", p);
    return false;
}

bool RtCheckWritableFile(const char* path)
{
    return RtCheckWritableFile(path, &RtGlobalStatus);
}

bool RtCheckWritableFile(const RtStr& path, RtStatus* status)
{
    return RtCheckWritableFile(path.isNull() ? nullptr : path.c_str(), status);
}

bool RtCheckWritableFile(const RtStr& path)
{
    return RtCheckWritableFile(path, &RtGlobalStatus);
}

// ---- Process queries ----

RtStr RtTempDir()
{
    return RtStr("/var/tmp");
}

// Returns a malloc'd copy that the caller must release with free(), as RtAddSystemError does.
// Texts longer than 1023 bytes are cut.
char* RtErrorText(int errorNumber)
{
    char buffer[1024];
    snprintf(buffer, sizeof buffer, "%s", strerror(errorNumber));
    char* copy = strdup(buffer);
    if (!copy) {
        fputs("\nUnable to allocate memory!\n", stderr);
        abort();
    }
    return copy;
}

void RtAddSystemError(RtStatus* status, int errorNumber)
{
    char* text = RtErrorText(errorNumber);
    RtAddError(status, text);
    free(text);
}

int RtProcessorCount()
{
    // Counts configured processors, which may include some that are offline. A failed query
    // returns -1 and is reported as 1, so the result can be used as a divisor or thread count.
    long n = sysconf(_SC_NPROCESSORS_CONF);
    return n > 0 ? static_cast<int>(n) : 1;
}
