// In-memory text streams over one growable buffer, and the plain output file
// stream that every text writer uses.
#ifndef RT_SSTREAM_H
#define RT_SSTREAM_H

#include <cstdint>
#include <fstream>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

// Growable character buffer behind RtOSStream and RtISStream.
//
// As an output buffer, the written text always runs from buffer() up to the
// put position; after growth the put area starts somewhere inside the buffer,
// so pbase() is not the start of the text. As an input buffer (RtISStream) it
// owns nothing: the get area lies over the caller's characters.
class RtSStreamBuf : public std::streambuf {
public:
    enum { GrowStep = 1024 };

    // initialSize > 0 allocates that many bytes and makes them the put area;
    // 0 leaves the buffer null (input use).
    explicit RtSStreamBuf(int initialSize = 0);
    ~RtSStreamBuf() override;

    RtSStreamBuf(const RtSStreamBuf&) = delete;
    RtSStreamBuf& operator=(const RtSStreamBuf&) = delete;

    char* buffer() const { return buffer_; }
    int size() const { return size_; }
    // Number of characters written so far (put position - buffer).
    int length() const;

    bool abortOnFailure() const { return abortOnFailure_; }
    void setAbortOnFailure(bool on) { abortOnFailure_ = on; }

    // Adds GrowStep bytes; the new put area begins at the old end. With a
    // character, it is stored there first. False only when memory ran out
    // and abortOnFailure is off.
    bool grow();
    bool grow(char c);

    // Stores a zero byte at the put position (growing first when the area is
    // full) and returns the whole text. Returns "" when there is no buffer.
    const char* text();

    // Replaces the written text by a copy of s; nothing without a buffer.
    void setText(const char* s);

    // Makes the get area the caller's characters up to their zero byte.
    // Nothing is copied; the text must outlive the reading.
    void setInput(const char* s);

    // Writes the current put area's text to standard error (debugging).
    void dump() const;

protected:
    int sync() override;
    int_type underflow() override;
    int_type overflow(int_type c) override;

private:
    bool reallocBuffer();
    bool growTo(int64_t newSize, int putOffset);

    char* buffer_;
    int32_t size_;
    bool abortOnFailure_;
};

// Holds the buffer so that it exists before the stream that uses it.
class RtSStreamBase : virtual public std::basic_ios<char> {
public:
    explicit RtSStreamBase(int initialSize) : buf_(initialSize) {}

    RtSStreamBuf& streamBuf() { return buf_; }
    const RtSStreamBuf& streamBuf() const { return buf_; }

protected:
    RtSStreamBuf buf_;
};

// Composes text in memory; 1024 bytes at first, growing by 1024.
class RtOSStream : public RtSStreamBase, public std::ostream {
public:
    RtOSStream();
    ~RtOSStream() override;

    // The text written so far, zero-terminated; valid until the next write.
    const char* c_str() { return buf_.text(); }
    int length() const { return buf_.length(); }
    // Forgets the written text and clears the stream state.
    void reset();
};

// Reads a zero-terminated text in place; the text must stay alive and
// unchanged while the stream is used.
class RtISStream : public RtSStreamBase, public std::istream {
public:
    explicit RtISStream(const char* text);
    ~RtISStream() override;
};

// Reads a text in place, zero bytes included, up to its end; the text must
// stay alive and unchanged while the stream is used.
class RtTextViewStream : public std::istream {
public:
    explicit RtTextViewStream(std::string_view text);
    ~RtTextViewStream() override;

private:
    class Buf : public std::streambuf {
    public:
        explicit Buf(std::string_view text);
    };
    Buf buf_;
};

// Everything the stream has left, appended to storage in large pieces (the
// buffered characters taken in one step); the answer is the part appended.
// The stream is then at its end (eofbit). Nothing is read from a stream that
// is not good.
std::string_view RtReadRest(std::istream& in, std::string& storage);

// Plain output file stream of the text writers.
class RtOFStream : public std::ofstream {
public:
    using std::ofstream::ofstream;
    ~RtOFStream() override;
};

#endif
