/*
 * Holds a byte block that is reallocated to the exact content size on each growth, and moves it to
 * and from files. Growth goes through reserveAt, which append calls with the current end. File
 * reads fill a separate block that replaces the content only once complete, while writes go
 * through RtSaveFile and count as done only after its commit succeeds.
 */
#include "base/RtByteBuffer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "base/RtFile.h"
#include "base/RtSaveFile.h"
#include "base/RtStatus.h"

RtByteBuffer::RtByteBuffer(const RtByteBuffer& other) : begin(nullptr), end(nullptr)
{
    append(other.begin, other.size());
}

RtByteBuffer& RtByteBuffer::operator=(const RtByteBuffer& other)
{
    if (&other != this) {
        clear();
        append(other.begin, other.size());
    }
    return *this;
}

void RtByteBuffer::clear()
{
    delete[] begin;
    begin = nullptr;
    end = nullptr;
}

void RtByteBuffer::reserveAt(unsigned char*& position, size_t n)
{
    // With 10 bytes held, a position at offset 3 and n = 4 give a 7-byte block: bytes 0 to 2
    // survive and position again points at offset 3.
    if (position < begin || position > end)
        position = end;
    size_t keep = static_cast<size_t>(position - begin);
    size_t total = keep + n;
    if (total == 0) {
        clear();
        position = nullptr;
        return;
    }
    unsigned char* block = new unsigned char[total];
    if (keep > 0)
        std::memcpy(block, begin, keep);
    delete[] begin;
    begin = block;
    end = block + total;
    position = block + keep;
}

void RtByteBuffer::append(const void* bytes, size_t n)
{
    if (n == 0)
        return;
    // A local copy, because reserveAt rewrites end itself. The source must not lie inside this
    // buffer, since the old block is freed before the copy.
    unsigned char* at = end;
    reserveAt(at, n);
    std::memcpy(at, bytes, n);
}

bool RtByteBuffer::readFile(const char* path)
{
    int fd = RtOpenRegularFile(path, &RtGlobalStatus);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0) {
        close(fd);
        RtGlobalError("Unable to read file.");
        return false;
    }
    size_t size = static_cast<size_t>(st.st_size);
    unsigned char* block = size > 0 ? new unsigned char[size] : nullptr;
    size_t got = 0;
    // One read may deliver less than asked, so the loop goes on until size bytes have arrived; an
    // interrupted call is simply repeated.
    while (got < size) {
        ssize_t n = read(fd, block + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (got != size) {
        // The file shrank or could not be read: keep what the buffer held.
        delete[] block;
        RtGlobalError("Unable to read file.");
        return false;
    }
    clear();
    begin = block;
    end = block ? block + size : nullptr;
    return true;
}

bool RtByteBuffer::writeFile(const char* path) const
{
    if (!RtCheckWritableFile(path, &RtGlobalStatus))
        return false;
    RtSaveFile out;
    if (!out.open(path, &RtGlobalStatus)) {
        RtGlobalError("Unable to create file.");
        return false;
    }
    size_t n = size();
    if (n > 0)
        out.stream().write(reinterpret_cast<const char*>(begin), static_cast<std::streamsize>(n));
    // The stream write is not checked here; the commit result decides success.
    if (!out.commit()) {
        RtGlobalError("Unable to write file.");
        return false;
    }
    return true;
}
