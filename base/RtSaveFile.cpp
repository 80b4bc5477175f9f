#include "base/RtSaveFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/RtFile.h"

namespace {

// A new file is synced before it replaces the target: its text starts going
// to the disk each megabyte, while the rest is being written.
const size_t kWritebackStep = size_t(1) << 20;

// Six characters that make the new file's name hard to guess.
RtStr randomSuffix()
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter = 0;
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        unsigned seed = static_cast<unsigned>(time(nullptr)) ^ (static_cast<unsigned>(getpid()) << 16) ^
                        (++counter * 2654435761u);
        for (unsigned char& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<unsigned char>(seed >> 16);
        }
    }
    char text[7];
    for (int i = 0; i < 6; ++i)
        text[i] = kChars[bytes[i] % (sizeof kChars - 1)];
    text[6] = '\0';
    return RtStr(text);
}

// "dir/.name." beside "dir/name"; the name is cut so that the new one stays
// within the length a directory entry may have.
RtStr tempPrefix(const char* target)
{
    const char* slash = strrchr(target, '/');
    size_t dirLen = slash ? static_cast<size_t>(slash - target) + 1 : 0;
    const char* base = target + dirLen;
    size_t baseLen = strlen(base);
    if (baseLen > 200)
        baseLen = 200;
    return RtStr(target, static_cast<int>(dirLen)) + "." + RtStr(base, static_cast<int>(baseLen)) + ".";
}

} // namespace

RtSaveFile::RtSaveFile() : buf_(nullptr), stream_(nullptr), fd_(-1), status_(&RtGlobalStatus)
{
}

RtSaveFile::~RtSaveFile()
{
    discard();
}

bool RtSaveFile::open(const char* path, RtStatus* status)
{
    discard();
    status_ = status ? status : &RtGlobalStatus;
    target_ = path ? path : "";
    const char* p = target_.c_str();

    struct stat st;
    bool exists = lstat(p, &st) == 0;
    int fd;
    if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        // A device or FIFO: written as it is. Not waiting for a FIFO's
        // reader; without one the open fails.
        fd = ::open(p, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            int flags = fcntl(fd, F_GETFL);
            if (flags >= 0)
                fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        }
    } else {
        const bool keepMode = exists && S_ISREG(st.st_mode);
        RtStr prefix = tempPrefix(p);
        fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temp_ = prefix + randomSuffix();
            fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0) {
            temp_ = RtStr();
        } else if (keepMode) {
            // Owner and group first: changing them clears the set-id bits.
            if (st.st_uid != geteuid() || st.st_gid != getegid()) {
                int ignored = fchown(fd, st.st_uid, st.st_gid);
                (void)ignored;
            }
            fchmod(fd, st.st_mode & 07777);
        }
    }
    if (fd < 0) {
        RtAddSystemError(status_, errno);
        return false;
    }
    fd_ = fd;
    buf_ = new RtFdStreamBuf(fd_, RtFdStreamBuf::Output);
    if (!temp_.isNull())
        buf_->startWritebackEvery(kWritebackStep);
    stream_.rdbuf(buf_);
    stream_.clear();
    return true;
}

bool RtSaveFile::commit()
{
    if (fd_ < 0)
        return false;
    stream_.flush();
    if (buf_->error())
        return fail(buf_->error());
    if (!stream_.good())
        return fail(0);
    if (!temp_.isNull() && fsync(fd_) != 0)
        return fail(errno);
    int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0)
        return fail(errno);
    if (!temp_.isNull() && rename(temp_.c_str(), target_.c_str()) != 0)
        return fail(errno);
    temp_ = RtStr();
    discard();
    return true;
}

bool RtSaveFile::fail(int errorNumber)
{
    if (errorNumber)
        RtAddSystemError(status_, errorNumber);
    discard();
    return false;
}

void RtSaveFile::closeFd()
{
    stream_.rdbuf(nullptr);
    delete buf_;
    buf_ = nullptr;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void RtSaveFile::discard()
{
    closeFd();
    if (!temp_.isNull()) {
        unlink(temp_.c_str());
        temp_ = RtStr();
    }
}
