#include "base/RtByteBuffer.h"

#include <cstdio>
#include <cstring>

#include "base/RtFile.h"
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
    unsigned char* at = end;
    reserveAt(at, n);
    std::memcpy(at, bytes, n);
}

bool RtByteBuffer::readFile(const char* path)
{
    if (!RtCheckReadableFile(path, &RtGlobalStatus))
        return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        RtGlobalError("Unable to open file.");
        return false;
    }
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        RtGlobalError("Unable to read file.");
        return false;
    }
    unsigned char* block = size > 0 ? new unsigned char[size] : nullptr;
    size_t got = size > 0 ? std::fread(block, 1, static_cast<size_t>(size), f) : 0;
    std::fclose(f);
    if (got != static_cast<size_t>(size)) {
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
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        RtGlobalError("Unable to create file.");
        return false;
    }
    size_t n = size();
    bool ok = n == 0 || std::fwrite(begin, 1, n, f) == n;
    if (std::fclose(f) != 0)
        ok = false;
    if (!ok)
        RtGlobalError("Unable to write file.");
    return ok;
}
