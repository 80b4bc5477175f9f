// Byte buffer: an exactly-sized block of bytes for binary writers and the
// embedded-file decoder. The block is always the content, nothing more, so
// every append reallocates and copies.
#ifndef RT_BYTE_BUFFER_H
#define RT_BYTE_BUFFER_H

#include <cstddef>

class RtByteBuffer
{
public:
    // The content runs from begin to end; both are null when it is empty.
    unsigned char* begin;
    unsigned char* end;

    RtByteBuffer() : begin(nullptr), end(nullptr) {}
    RtByteBuffer(const RtByteBuffer& other);
    RtByteBuffer& operator=(const RtByteBuffer& other);
    ~RtByteBuffer() { clear(); }

    size_t size() const { return static_cast<size_t>(end - begin); }
    bool empty() const { return begin == end; }
    void clear();

    // Makes room for n bytes at position: the bytes before position are kept,
    // those after it are dropped, and the n new bytes are left for the caller
    // to fill. position is moved into the new block. A position outside the
    // content is taken as end.
    void reserveAt(unsigned char*& position, size_t n);

    // reserveAt(end, n) followed by a copy of the n bytes.
    void append(const void* bytes, size_t n);

    // Failures go on RtGlobalStatus; the buffer (or the file) is left as it
    // was when the file cannot be opened. True on success.
    bool readFile(const char* path);
    bool writeFile(const char* path) const;
};

#endif
