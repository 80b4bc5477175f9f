#include "base/RtDebugLog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include "base/RtDate.h"
#include "base/RtFile.h"

namespace {

// Function-local so that code running during static initialisation finds
// the settings ready.
// The names carry the user id: in the shared directory another user's log
// at a common name would take none of our lines.
RtStr logName(const RtStr& dir, const char* ending)
{
    RtStr name;
    name.format("/default.%u.", static_cast<unsigned>(geteuid()));
    return dir + name + ending;
}

struct LogSettings {
    RtStr programName;
    RtStr fileName;
    RtStr backupFileName;
    int64_t maxSize;

    LogSettings()
        : fileName(logName(RtTempDir(), "log")),
          backupFileName(logName(RtTempDir(), "last_log")),
          maxSize(100000)
    {
    }
};

LogSettings& settings()
{
    static LogSettings s;
    return s;
}

const char* nameOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

// The log sits in a directory that others can write to: accept only a
// regular file of our own with no second name (a hard link planted by
// someone else would redirect our writes).
bool isOwnRegularFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
}

// O_NOFOLLOW refuses a symbolic link at the name; O_NONBLOCK keeps a FIFO
// planted there from blocking the open.
int openLog(const char* path, int extraFlags)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | extraFlags, 0600);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !isOwnRegularFile(st)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const char* text, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, text, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

void consoleMessage(const char* text)
{
    RtLogWritePrefix(std::cerr);
    std::cerr << text;
    std::cerr.flush();
}

// Moves an oversized log to the backup name and starts a new one. False,
// after the message, when the log could not be rotated.
bool rotate(const char* log, const char* backup)
{
    struct stat st;
    if (lstat(backup, &st) == 0) {
        // Something planted at the backup name is left alone.
        if (!isOwnRegularFile(st) || unlink(backup) != 0) {
            consoleMessage("Unable to rename log file.\n");
            return false;
        }
    }
    // When the rename fails the log keeps its lines rather than being
    // truncated by the new creation.
    if (rename(log, backup) != 0 || !RtLogCreateFile()) {
        consoleMessage("Unable to rename log file.\n");
        return false;
    }
    return true;
}

} // namespace

void RtLogSetProgramName(const RtStr& name) { settings().programName = name; }
void RtLogSetFileName(const RtStr& name) { settings().fileName = name; }
void RtLogSetBackupFileName(const RtStr& name) { settings().backupFileName = name; }
void RtLogSetMaxSize(int64_t bytes) { settings().maxSize = bytes; }

RtStr RtLogProgramName() { return settings().programName; }
RtStr RtLogFileName() { return settings().fileName; }
RtStr RtLogBackupFileName() { return settings().backupFileName; }
int64_t RtLogMaxSize() { return settings().maxSize; }

void RtLogWritePrefix(std::ostream& os)
{
    const RtStr& name = settings().programName;
    if (!name.isNull())
        os << name.c_str() << ": ";
}

void RtLogWrite(const char* message)
{
    struct tm now;
    RtLocalTimeNow(&now);
    char when[80];
    if (strftime(when, sizeof when, "%m/%d/%Y %T", &now) == 0)
        when[0] = '\0';

    int fd = openLog(nameOf(settings().fileName), O_APPEND);
    if (fd < 0) {
        consoleMessage("Unable to open log file.\n");
        return;
    }

    RtStr line("");
    const RtStr& name = settings().programName;
    if (!name.isNull())
        line.append(name).append(": ");
    line.append("(").append(when).append(") ").append(message ? message : "").append("\n");
    writeAll(fd, line.c_str(), static_cast<size_t>(line.length()));
    close(fd);
}

void RtLogPrintf(const char* format, ...)
{
    const char* log = nameOf(settings().fileName);
    const char* backup = nameOf(settings().backupFileName);

    struct stat st;
    if (lstat(log, &st) != 0) {
        if (!RtLogCreateFile()) {
            consoleMessage("Unable to create log file.\n");
            return;
        }
    } else if (isOwnRegularFile(st) && static_cast<int64_t>(st.st_size) > settings().maxSize) {
        if (!rotate(log, backup))
            return;
    }

    char buffer[1024];
    va_list args;
    va_start(args, format);
    buffer[0] = '\0';
    if (format)
        vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    RtLogWrite(buffer);
}

bool RtLogCreateFile()
{
    const char* log = nameOf(settings().fileName);
    // Truncation goes through the checked descriptor, never through the
    // name, so nothing but our own file can be emptied.
    int fd = openLog(log, 0);
    bool ok = fd >= 0 && ftruncate(fd, 0) == 0;
    if (fd >= 0)
        close(fd);
    if (!ok) {
        RtLogWritePrefix(std::cerr);
        std::cerr << "Unable to create \"" << log << "\".\n";
        std::cerr.flush();
    }
    return ok;
}

bool RtLogRemoveFiles()
{
    unlink(nameOf(settings().backupFileName));
    return unlink(nameOf(settings().fileName)) == 0;
}

void RtDebugLogInternal::setDirectory(const RtStr& dir)
{
    settings().fileName = logName(dir, "log");
    settings().backupFileName = logName(dir, "last_log");
}
