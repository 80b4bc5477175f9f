#include "base/RtSStream.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kEmptyText[] = "";

[[noreturn]] void abortWith(const char* message)
{
    fputs(message, stderr);
    fflush(stderr);
    abort();
}

} // namespace

RtSStreamBuf::RtSStreamBuf(int initialSize)
    : buffer_(nullptr), size_(0), abortOnFailure_(true)
{
    if (initialSize > 0) {
        buffer_ = static_cast<char*>(malloc(initialSize));
        // A failed allocation stays null; the first write then aborts.
        if (buffer_)
            size_ = initialSize;
    }
    setp(buffer_, buffer_ + size_);
}

RtSStreamBuf::~RtSStreamBuf()
{
    free(buffer_);
}

int RtSStreamBuf::length() const
{
    if (!buffer_ || !pptr())
        return 0;
    return static_cast<int>(pptr() - buffer_);
}

bool RtSStreamBuf::reallocBuffer()
{
    char* p = static_cast<char*>(realloc(buffer_, size_));
    if (!p) {
        if (abortOnFailure_)
            abortWith("\nUnable to increase stream buffer size, aborting.\n");
        return false;
    }
    buffer_ = p;
    return true;
}

// Resizes the buffer to newSize and starts the put area at putOffset.
bool RtSStreamBuf::growTo(int64_t newSize, int putOffset)
{
    const int32_t oldSize = size_;
    if (newSize > INT32_MAX) {
        if (abortOnFailure_)
            abortWith("\nUnable to increase stream buffer size, aborting.\n");
        return false;
    }
    size_ = static_cast<int32_t>(newSize);
    if (!reallocBuffer()) {
        size_ = oldSize;
        return false;
    }
    setp(buffer_ + putOffset, buffer_ + size_);
    return true;
}

bool RtSStreamBuf::grow()
{
    // Normally called on a full area, so the put position is the old end;
    // keeping the real put position guards a caller that grows early.
    const int put = length();
    return growTo(int64_t(size_) + GrowStep, put);
}

bool RtSStreamBuf::grow(char c)
{
    if (!grow())
        return false;
    *pptr() = c;
    setp(pptr() + 1, epptr());
    return true;
}

const char* RtSStreamBuf::text()
{
    if (!buffer_ || pptr() == epptr()) {
        if (!grow())
            return kEmptyText;
    }
    *pptr() = '\0';
    return buffer_;
}

void RtSStreamBuf::setText(const char* s)
{
    if (!buffer_)
        return;
    if (!s)
        s = kEmptyText;
    const size_t len = strlen(s);
    if (len > size_t(size_)) {
        if (!growTo(int64_t(len), 0))
            return;
    }
    memcpy(buffer_, s, len);
    setp(buffer_, buffer_ + size_);
    pbump(static_cast<int>(len));
}

void RtSStreamBuf::setInput(const char* s)
{
    if (!s)
        s = kEmptyText;
    char* p = const_cast<char*>(s);
    setg(p, p, p + strlen(s));
}

void RtSStreamBuf::dump() const
{
    fputs("Buffer is '", stderr);
    if (pbase() && pptr() > pbase())
        fwrite(pbase(), 1, size_t(pptr() - pbase()), stderr);
    fputs("'\n", stderr);
}

int RtSStreamBuf::sync()
{
    return 0;
}

RtSStreamBuf::int_type RtSStreamBuf::underflow()
{
    // Input only ever comes from a get area set up front.
    return traits_type::eof();
}

RtSStreamBuf::int_type RtSStreamBuf::overflow(int_type c)
{
    if (!buffer_) {
        if (abortOnFailure_)
            abortWith("\nUnable to allocate stream buffer, aborting.\n");
        return traits_type::eof();
    }
    const bool isEof = traits_type::eq_int_type(c, traits_type::eof());
    if (pptr() < epptr()) {
        // Not full: store it rather than drop it.
        if (isEof)
            return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    if (isEof)
        return grow() ? traits_type::not_eof(c) : traits_type::eof();
    return grow(traits_type::to_char_type(c)) ? c : traits_type::eof();
}

RtOSStream::RtOSStream()
    : RtSStreamBase(RtSStreamBuf::GrowStep), std::ostream(&buf_)
{
}

RtOSStream::~RtOSStream() = default;

void RtOSStream::reset()
{
    buf_.setText("");
    clear();
}

RtISStream::RtISStream(const char* text)
    : RtSStreamBase(0), std::istream(&buf_)
{
    buf_.setInput(text);
}

RtISStream::~RtISStream() = default;

RtTextViewStream::Buf::Buf(std::string_view text)
{
    // Only read: a put-back of another character fails instead of writing.
    char* p = const_cast<char*>(text.data());
    setg(p, p, p + text.size());
}

RtTextViewStream::RtTextViewStream(std::string_view text) : std::istream(nullptr), buf_(text)
{
    rdbuf(&buf_);
}

RtTextViewStream::~RtTextViewStream() = default;

RtOFStream::~RtOFStream() = default;

namespace {

// The get area of any stream buffer; naming the protected members through a
// derived class is what makes them reachable.
struct GetArea : std::streambuf {
    static char* next(std::streambuf* b) { return (b->*&GetArea::gptr)(); }
    static char* end(std::streambuf* b) { return (b->*&GetArea::egptr)(); }
    static void skip(std::streambuf* b)
    {
        (b->*&GetArea::setg)((b->*&GetArea::eback)(), end(b), end(b));
    }
};

} // namespace

std::string_view RtReadRest(std::istream& in, std::string& storage)
{
    std::streambuf* buf = in.rdbuf();
    if (!buf || !in.good())
        return std::string_view();
    std::string& text = storage;
    const size_t before = text.size();
    // What the buffer holds is taken in place; a file buffer tells how much
    // of the file is left, which is then read in one piece.
    for (;;) {
        const char* p = GetArea::next(buf);
        const char* e = GetArea::end(buf);
        if (p < e) {
            text.append(p, size_t(e - p));
            GetArea::skip(buf);
        }
        const std::streamsize left = buf->in_avail();
        std::streamsize n;
        if (left > 0) {
            const size_t at = text.size();
            text.resize(at + size_t(left));
            n = buf->sgetn(&text[at], left);
            text.resize(at + size_t(n > 0 ? n : 0));
        } else {
            char piece[4096];
            n = buf->sgetn(piece, sizeof piece);
            if (n > 0)
                text.append(piece, size_t(n));
        }
        if (n <= 0)
            break;
    }
    in.setstate(std::ios::eofbit);
    return std::string_view(text).substr(before);
}
