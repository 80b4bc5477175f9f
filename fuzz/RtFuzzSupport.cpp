/*
 * Makes a scratch directory on first use, writes input files into it and hands out the input bytes
 * as streams. Creating the directory also registers its removal at exit. Failures end in abort,
 * which skips exit handlers, so the directory then stays on disk.
 */
#include "fuzz/RtFuzzSupport.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/RtSStream.h"

namespace {

std::string tempDir;

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

void removeTempDir()
{
    // FTW_DEPTH visits a directory's contents before the directory itself, which remove needs
    // empty; FTW_PHYS keeps links from being followed.
    if (!tempDir.empty())
        ::nftw(tempDir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

const std::string& RtFuzzTempDir()
{
    if (tempDir.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/rtfuzz.XXXXXX";
        if (!::mkdtemp(&pattern[0])) {
            std::perror("mkdtemp");
            std::abort();
        }
        tempDir = pattern;
        std::atexit(removeTempDir);
    }
    return tempDir;
}

std::string RtFuzzWriteFile(const char* name, const uint8_t* data, size_t size)
{
    std::string path = RtFuzzTempDir() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    out.close();
    // Tested after close, so that a failed final flush is caught too.
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

RtFuzzInput::RtFuzzInput(const uint8_t* data, size_t size)
    : bytes_(reinterpret_cast<const char*>(data), size)
{
}

// Each call destroys the stream returned before, so a caller must not keep the old reference.
std::istream& RtFuzzInput::stream()
{
    stream_.reset();
    if (hasZeroByte())
        stream_.reset(new std::istringstream(bytes_));
    else
        stream_.reset(new RtISStream(bytes_.c_str()));
    return *stream_;
}

void RtFuzzClearStatus(RtStatus* local)
{
    RtGlobalStatus.clear();
    if (local)
        local->clear();
}

void RtFuzzFail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}
