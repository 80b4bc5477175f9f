#include "base/RtReadTag.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/RtColor.h"
#include "base/RtNumberText.h"
#include "base/RtTimecode.h"

namespace {

const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

RtStr strOf(std::string_view s)
{
    return RtStr(s.data() ? s.data() : "", int(s.size()));
}

bool isBlank(int c)
{
    return c == ' ' || c == '\t';
}

bool isLineEnd(int c)
{
    return c == '\n' || c == '\r';
}

// ---- Sources and sinks of the block scanner ----

// Characters that end a run of plain block text, as a table: the scan over
// every character of a block is the reader's inner loop.
struct RunEnds {
    bool ends[256];
    constexpr RunEnds() : ends()
    {
        ends[static_cast<unsigned char>('{')] = true;
        ends[static_cast<unsigned char>('\\')] = true;
        ends[static_cast<unsigned char>('\n')] = true;
        ends[static_cast<unsigned char>('\r')] = true;
    }
};
constexpr RunEnds kRunEnds;

inline bool endsRun(char c)
{
    return kRunEnds.ends[static_cast<unsigned char>(c)];
}

// The first character from p on that ends a run, or end. Sixteen
// characters are tested at a time where the text allows: block text is
// mostly short lines of plain text.
inline const char* findRunEnd(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i brace = _mm_set1_epi8('{');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, brace), _mm_cmpeq_epi8(v, backslash)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && !endsRun(*p))
        ++p;
    return p;
}

#if defined(__SSE2__)
// Bit i set when character i of v is a blank or a tab; with all, any white
// space of the C locale.
inline unsigned blankMask(__m128i v)
{
    return unsigned(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')))));
}

inline unsigned spaceMask(__m128i v)
{
    // \t \n \v \f \r are 9 to 13.
    const __m128i low = _mm_sub_epi8(v, _mm_set1_epi8('\t'));
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(low, _mm_set1_epi8(4)), _mm_set1_epi8(4));
    return unsigned(_mm_movemask_epi8(_mm_or_si128(control, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))));
}
#endif

// The first character in [p, end) that is not white space (with all, of
// the C locale; else only blanks and tabs), or end. The text is readable up
// to readable (at least end), so sixteen characters are tested at a time.
template <bool all>
inline const char* skipWhite(const char* p, const char* end, const char* readable)
{
#if defined(__SSE2__)
    while (p < end && readable - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned white = all ? spaceMask(v) : blankMask(v);
        if (white != 0xffff) {
            const char* q = p + __builtin_ctz(~white);
            return q < end ? q : end;
        }
        p += 16;
    }
#endif
    while (p < end && (*p == ' ' || *p == '\t' || (all && static_cast<unsigned char>(*p - '\t') < 5u)))
        ++p;
    return p < end ? p : end;
}

// The indent of a line: blanks and tabs.
inline const char* skipIndent(const char* p, const char* end)
{
    return skipWhite<false>(p, end, end);
}

inline const char* skipIndent(const char* p, const char* end, const char* readable)
{
    return skipWhite<false>(p, end, readable);
}

// The first c in [p, end), or null. Lines are short: testing sixteen
// characters at a time here beats a call of memchr.
inline const char* findByte(const char* p, const char* end, char c)
{
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi8(c);
    while (end - p >= 16) {
        const int mask = _mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), v));
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p != c)
        ++p;
    return p < end ? p : nullptr;
}

// The first c in a line, whose text is readable up to readable.
inline size_t findInLine(std::string_view line, char c, const char* readable)
{
    const char* p = line.data();
    const char* end = p + line.size();
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi8(c);
    while (p < end && readable - p >= 16) {
        unsigned mask = unsigned(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), v)));
        if (end - p < 16)
            mask &= (1u << (end - p)) - 1u;
        if (mask != 0)
            return size_t(p + __builtin_ctz(mask) - line.data());
        p += 16;
    }
#endif
    while (p < end && *p != c)
        ++p;
    return p < end ? size_t(p - line.data()) : std::string_view::npos;
}

// The first line feed, '#', backslash or carriage return from p on, or end.
inline const char* findLineEnd(const char* p, const char* end)
{
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('#'))),
                         _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))));
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '\n' && *p != '#' && *p != '\\' && *p != '\r')
        ++p;
    return p;
}

// The get area of any stream buffer, so that runs of plain text are copied
// in one step rather than a character at a time. Naming the protected
// members through a derived class is what makes them reachable.
struct GetArea : std::streambuf {
    static char* next(std::streambuf* b) { return (b->*&GetArea::gptr)(); }
    static char* end(std::streambuf* b) { return (b->*&GetArea::egptr)(); }
    static void advance(std::streambuf* b, int n) { (b->*&GetArea::gbump)(n); }
};

// Characters of a stream; -1 at the end, which also sets eofbit.
class StreamSource {
public:
    explicit StreamSource(std::istream& in) : in_(in), buf_(in.rdbuf()) {}

    int get()
    {
        int c = buf_ ? buf_->sbumpc() : std::char_traits<char>::eof();
        if (c == std::char_traits<char>::eof()) {
            in_.setstate(std::ios::eofbit);
            return -1;
        }
        return c;
    }
    int peek()
    {
        int c = buf_ ? buf_->sgetc() : std::char_traits<char>::eof();
        if (c == std::char_traits<char>::eof()) {
            in_.setstate(std::ios::eofbit);
            return -1;
        }
        return c;
    }
    void markClose() {}

    template <class Sink>
    int plainLine(Sink&, int&)
    {
        return 0;
    }

    // Copies plain text up to the next character that ends a run.
    template <class Sink>
    void copyRun(Sink& out)
    {
        if (!buf_)
            return;
        for (;;) {
            char* p = GetArea::next(buf_);
            char* e = GetArea::end(buf_);
            // The get position moves by an int at a time.
            if (e - p > INT_MAX)
                e = p + INT_MAX;
            const char* q = findRunEnd(p, e);
            if (q > p) {
                out.putRun(p, size_t(q - p));
                GetArea::advance(buf_, int(q - p));
            }
            // Stopped inside the buffered text, or nothing more to refill.
            if (q < e || buf_->sgetc() == std::char_traits<char>::eof())
                return;
            // A buffer without a get area goes on a character at a time.
            if (GetArea::next(buf_) == GetArea::end(buf_))
                return;
        }
    }

private:
    std::istream& in_;
    std::streambuf* buf_;
};

// Characters of a zero-terminated text; -1 at the zero byte, which is never
// passed.
class TextSource {
public:
    explicit TextSource(const char* text) : p_(text), close_(text) {}

    int get() { return *p_ ? static_cast<unsigned char>(*p_++) : -1; }
    int peek() { return *p_ ? static_cast<unsigned char>(*p_) : -1; }
    // Called just after the first "}" of a line was taken.
    void markClose() { close_ = p_ - 1; }

    template <class Sink>
    int plainLine(Sink&, int&)
    {
        return 0;
    }

    template <class Sink>
    void copyRun(Sink& out)
    {
        const char* q = p_;
        while (*q && !endsRun(*q))
            ++q;
        out.putRun(p_, size_t(q - p_));
        p_ = q;
    }

    const char* position() const { return p_; }
    const char* closePosition() const { return close_; }

private:
    const char* p_;
    const char* close_;
};

// Characters of a piece of text; -1 at its end.
class RangeSource {
public:
    RangeSource(const char* p, const char* end) : p_(p), end_(end) {}

    int get() { return p_ < end_ ? static_cast<unsigned char>(*p_++) : -1; }
    int peek() { return p_ < end_ ? static_cast<unsigned char>(*p_) : -1; }
    void markClose() {}

    template <class Sink>
    void copyRun(Sink& out)
    {
        const char* q = findRunEnd(p_, end_);
        out.putRun(p_, size_t(q - p_));
        p_ = q;
    }

    // At the start of a line: takes the line in one step when it has one of
    // the shapes of nearly every line, which the scanner would otherwise
    // take character by character with the same result. After its indent,
    // up to a line feed: plain content (no '{', '\\' or carriage return, not
    // starting with '}' or '#'); content whose first '{' is followed only by
    // blanks (a nested block opens); or "}" and blanks (a block closes).
    // Answers 0 when the line is left to the scanner, 1 when it was taken,
    // 2 when it closed the block being scanned.
    template <class Sink>
    int plainLine(Sink& out, int& depth)
    {
        const char* q;
        const char* stop;
#if defined(__SSE2__)
        // Most lines, indent and all, are seen whole in sixteen characters.
        if (end_ - p_ >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
            const unsigned indent = unsigned(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')))));
            if (indent == 0xffff)
                return plainLineFrom(skipIndent(p_, end_), out, depth);
            const unsigned first = unsigned(__builtin_ctz(~indent));
            q = p_ + first;
            if (*q == '}' || *q == '#')
                return plainLineFrom(q, out, depth);
            const unsigned ends = unsigned(_mm_movemask_epi8(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('{')),
                                          _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                             _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                          _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))))) >> first;
            stop = ends ? q + __builtin_ctz(ends) : findRunEnd(p_ + 16, end_);
            if (stop < end_ && *stop == '\n') {
                out.putLine(q, size_t(stop + 1 - q), end_);
                p_ = stop + 1;
                return 1;
            }
            return openingLine(q, stop, out, depth);
        }
#endif
        return plainLineFrom(skipIndent(p_, end_), out, depth);
    }

private:
    // plainLine from q, the first character after the indent.
    template <class Sink>
    int plainLineFrom(const char* q, Sink& out, int& depth)
    {
        if (q == end_ || *q == '#')
            return 0;
        if (*q == '}') {
            const char* lf = skipIndent(q + 1, end_);
            if (lf == end_ || *lf != '\n')
                return 0;
            if (--depth == 0) {
                p_ = lf + 1;
                return 2;
            }
            out.nestedClose();
            out.putLine("}\n", 2, nullptr);
            p_ = lf + 1;
            return 1;
        }
        const char* stop = *q == '\n' ? q : findRunEnd(q, end_);
        if (stop < end_ && *stop == '\n') {
            out.putLine(q, size_t(stop + 1 - q), end_);
            p_ = stop + 1;
            return 1;
        }
        return openingLine(q, stop, out, depth);
    }

    // A content line from q whose first special character, at stop, is not
    // its line feed: taken when it is a '{' that only blanks follow.
    template <class Sink>
    int openingLine(const char* q, const char* stop, Sink& out, int& depth)
    {
        if (stop == end_ || *stop != '{')
            return 0;
        const char* lf = skipIndent(stop + 1, end_);
        if (lf == end_ || *lf != '\n')
            return 0;
        ++depth;
        out.nestedOpen();
        out.putLine(q, size_t(lf + 1 - q), end_);
        p_ = lf + 1;
        return 1;
    }

public:
    const char* position() const { return p_; }

private:
    const char* p_;
    const char* end_;
};

// Every sink also hears of the nested blocks the scanner finds and of the
// lines it cannot give back as they were (continued lines, a carriage
// return alone); only the text reader's sink listens.
class NullSink {
public:
    void put(int) {}
    void putRun(const char*, size_t) {}
    void nestedOpen() {}
    void nestedClose() {}
    void irregular() {}
};

// The index of the blocks nested in a block's text, as the scan of the text
// finds them; offsets count from the start of the block's text.
void startIndex(RtTagBlockIndex& index, size_t size)
{
    index.blocks.clear();
    index.open.clear();
    index.valid = size < UINT32_MAX;
}

void dropIndex(RtTagBlockIndex& index)
{
    index.valid = false;
    std::vector<RtTagBlockIndex::Block>().swap(index.blocks);
    std::vector<uint32_t>().swap(index.open);
}

// A block opening at line, in a text whose memory goes on for size bytes
// at most. Blocks packed closer than one in 64 bytes are not worth an index:
// it is given up. Room for all the blocks it may then hold is set aside at
// the first: it takes memory only once written, and the index is never
// copied while it grows.
void indexOpen(RtTagBlockIndex& index, size_t line, size_t size)
{
    if (!index.valid)
        return;
    const size_t n = index.blocks.size();
    if (n >= 64 && n * 64 > line) {
        dropIndex(index);
        return;
    }
    if (n == index.blocks.capacity()) {
        index.blocks.reserve(size / 64 + 64);
        index.open.reserve(size / 64 + 64);
    }
    index.open.push_back(uint32_t(index.blocks.size()));
    index.blocks.push_back({uint32_t(line), 0, 0});
}

void indexClose(RtTagBlockIndex& index, size_t close, size_t next)
{
    if (!index.valid)
        return;
    if (index.open.empty()) {
        dropIndex(index);
        return;
    }
    RtTagBlockIndex::Block& b = index.blocks[index.open.back()];
    b.close = uint32_t(close);
    b.next = uint32_t(next);
    index.open.pop_back();
}

// Block text that is a piece of the source for as long as every character
// put is the next one of the source from the start of the content on; at
// the first that is not (an indent or a comment dropped, a line end
// rewritten), what was collected so far is copied and collecting goes on in
// the copy. On the way it notes where the nested blocks of the text open and
// close, so that readers of the text need not scan them again.
//
// Where the source may be changed, the copy is made over the source itself:
// the text collected never runs ahead of the source read, so only what was
// read is overwritten. Elsewhere a copy may be tentative: past a size it is
// no longer kept, since the block may yet turn out unclosed and then nobody
// wants it; the caller collects a block that does close once more.
class ViewSink {
public:
    enum Copy { InBuffer, Tentative, InSource };
    enum { TentativeSize = 1 << 20 };

    ViewSink(const char* start, size_t sourceSize, RtTagTextBuffer& copy, RtTagBlockIndex& index,
             Copy mode = InBuffer)
        : start_(start), next_(start), copying_(false), dropped_(false), mode_(mode), copy_(copy),
          base_(nullptr), out_(nullptr), outEnd_(nullptr), lineStart_(0), sourceSize_(sourceSize),
          index_(index)
    {
        startIndex(index_, sourceSize);
    }

    void put(int c)
    {
        if (!copying_) {
            // The output never runs ahead of the source, so next_ stays
            // inside it.
            if (*next_ == char(c)) {
                ++next_;
                if (c == '\n')
                    lineStart_ = size_t(next_ - start_);
                return;
            }
            startCopy();
        }
        if (out_ == outEnd_ && !growCopy(1))
            return;
        *out_++ = char(c);
        if (c == '\n')
            lineStart_ = size();
    }

    void putRun(const char* s, size_t n)
    {
        if (!copying_) {
            if (s == next_ || std::memcmp(s, next_, n) == 0) {
                next_ += n;
                return;
            }
            startCopy();
        }
        if (mode_ == InSource) {
            std::memmove(out_, s, n);
            out_ += n;
            return;
        }
        if (dropped_ || (size_t(outEnd_ - out_) < n && !growCopy(n)))
            return;
        std::memcpy(out_, s, n);
        out_ += n;
    }

    // A whole line with its line feed; the source is readable up to
    // sourceEnd.
    void putLine(const char* s, size_t n, const char* sourceEnd)
    {
        if (!copying_) {
            if (s == next_ || std::memcmp(s, next_, n) == 0) {
                next_ += n;
                lineStart_ = size_t(next_ - start_);
                return;
            }
            startCopy();
        }
        if (mode_ == InSource) {
            std::memmove(out_, s, n);
            out_ += n;
            lineStart_ = size();
            return;
        }
        if (dropped_ || (size_t(outEnd_ - out_) < n + 16 && !growCopy(n + 16)))
            return;
#if defined(__SSE2__)
        // A short line goes over in one piece of sixteen characters; what
        // lands after it is overwritten next.
        if (n <= 16 && sourceEnd && sourceEnd - s >= 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out_),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
        else
#endif
            std::memcpy(out_, s, n);
        (void)sourceEnd;
        out_ += n;
        lineStart_ = size();
    }

    void nestedOpen() { indexOpen(index_, lineStart_, sourceSize_); }

    // The closing line comes out as "}" and a line feed.
    void nestedClose() { indexClose(index_, size(), size() + 2); }

    void irregular() { index_.valid = false; }

    bool isCopy() const { return copying_; }
    // A tentative copy that grew too large: the text was not kept.
    bool dropped() const { return dropped_; }

    // The text collected; the index then refers to it. The copy keeps its
    // memory, so that the next block copied into it need not get it again.
    std::string_view finish()
    {
        std::string_view text;
        if (copying_) {
            text = std::string_view(base_, size());
        } else {
            text = std::string_view(start_, size_t(next_ - start_));
        }
        index_.base = text.data();
        index_.readable = text.data() + text.size();
        return text;
    }

private:
    size_t size() const
    {
        return copying_ ? size_t(out_ - base_) : size_t(next_ - start_);
    }

    void startCopy()
    {
        const size_t n = size_t(next_ - start_);
        copying_ = true;
        if (mode_ == InSource) {
            // Only this reader's text is ever written over.
            base_ = const_cast<char*>(start_);
            out_ = base_ + n;
            return;
        }
        if (mode_ == Tentative && n > TentativeSize) {
            drop();
            return;
        }
        if (copy_.size() < n + 1024)
            copy_.grow(n + 1024);
        std::memcpy(copy_.data(), start_, n);
        base_ = copy_.data();
        out_ = base_ + n;
        outEnd_ = base_ + copy_.size();
    }

    // Room for n characters more; false when they are not to be written.
    bool growCopy(size_t n)
    {
        if (dropped_)
            return false;
        const size_t used = size();
        if (mode_ == Tentative && used + n > TentativeSize) {
            drop();
            return false;
        }
        copy_.grow(used + n);
        base_ = copy_.data();
        out_ = base_ + used;
        outEnd_ = base_ + copy_.size();
        return true;
    }

    // Nothing more is written.
    void drop()
    {
        dropped_ = true;
        dropIndex(index_);
        base_ = out_ = outEnd_ = copy_.data();
    }

    const char* start_;
    const char* next_;
    bool copying_;
    bool dropped_;
    Copy mode_;
    RtTagTextBuffer& copy_;
    char* base_;
    char* out_;
    char* outEnd_;
    size_t lineStart_;
    size_t sourceSize_;
    RtTagBlockIndex& index_;
};

// Block text read from a stream, collected in one buffer. It is handed to
// the value string from its end in pieces, each given back as soon as it is
// copied: a long block is so held about once, never twice.
class StreamText {
public:
    StreamText() : used_(0) {}

    void put(int c)
    {
        if (used_ == buf_.size())
            buf_.grow(used_ + 1);
        buf_.data()[used_++] = static_cast<char>(c);
    }

    void putRun(const char* s, size_t n)
    {
        if (buf_.size() - used_ < n)
            buf_.grow(used_ + n);
        if (n > 0)
            std::memcpy(buf_.data() + used_, s, n);
        used_ += n;
    }

    void nestedOpen() {}
    void nestedClose() {}
    void irregular() {}

    // A string's length is an int.
    bool fitsString() const { return used_ < size_t(INT_MAX); }

    RtStr take()
    {
        if (used_ == 0)
            return RtStr("", 0);
        // The string's memory, untouched but for its ends until written.
        RtStr s("");
        s.rep()->resize(uint64_t(used_) + 1);
        char* d = s.rep()->data();
        d[used_] = '\0';
        size_t end = used_;
        while (end > 0) {
            const size_t piece = end / 4 > MinPiece ? end / 4 : std::min<size_t>(end, MinPiece);
            const size_t start = end - piece;
            std::memcpy(d + start, buf_.data() + start, piece);
            buf_.shrink(start);
            end = start;
        }
        used_ = 0;
        return s;
    }

private:
    enum { MinPiece = 1 << 20 };

    RtTagTextBuffer buf_;
    size_t used_;
};

// ---- The block scanner, shared by the stream reader and the text finder ----

// A carriage return directly before a line feed is one line end with it.
template <class Src>
int joinLineEnd(Src& src, int c)
{
    if (c == '\r' && src.peek() == '\n') {
        src.get();
        return '\n';
    }
    return c;
}

// Stores line end c (a line feed is kept, a carriage return dropped) and
// copies the following lines verbatim while each ends in a backslash.
// Returns the line end (or -1) that finally ends the copied text.
template <class Src, class Sink>
int copyContinuation(Src& src, Sink& out, int c)
{
    out.irregular();
    for (;;) {
        c = joinLineEnd(src, c);
        if (c == '\n')
            out.put('\n');
        int prev = 0;
        c = src.get();
        while (c >= 0 && !isLineEnd(c)) {
            out.put(c);
            prev = c;
            c = src.get();
        }
        if (c < 0 || prev != '\\')
            return c;
    }
}

// Copies the rest of a line from c on; a backslash before the line end
// continues it. Returns the final line end or -1.
template <class Src, class Sink>
int copyRestOfLine(Src& src, Sink& out, int c)
{
    int prev = 0;
    while (c >= 0 && !isLineEnd(c)) {
        out.put(c);
        prev = c;
        c = src.get();
    }
    if (c >= 0 && prev == '\\')
        return copyContinuation(src, out, c);
    return c;
}

template <class Src>
int skipToLineEnd(Src& src)
{
    int c = src.get();
    while (c >= 0 && !isLineEnd(c))
        c = src.get();
    return c;
}

// Processes an ordinary content line from its first character c; returns the
// line end or -1. An opening "{" (followed only by blanks and a comment)
// raises depth.
template <class Src, class Sink>
int copyContentLine(Src& src, Sink& out, int c, int& depth)
{
    for (;;) {
        if (c < 0 || isLineEnd(c))
            return c;
        if (c == '{') {
            out.put(c);
            c = src.get();
            while (isBlank(c)) {
                out.put(c);
                c = src.get();
            }
            if (c == '#')
                c = copyRestOfLine(src, out, c);
            if (isLineEnd(c)) {
                ++depth;
                out.nestedOpen();
            }
            continue;
        }
        if (c == '\\') {
            out.put(c);
            c = src.get();
            if (isLineEnd(c))
                c = copyContinuation(src, out, c);
            continue;
        }
        out.put(c);
        src.copyRun(out);
        c = src.get();
    }
}

// Reads block content up to and including the line that closes it.
template <class Src, class Sink>
bool scanBlock(Src& src, Sink& out, std::string_view tag, RtStatus* status)
{
    int depth = 1;
    for (;;) {
        const int taken = src.plainLine(out, depth);
        if (taken == 2)
            return true;
        if (taken == 1)
            continue;
        int c = src.get();
        while (isBlank(c))
            c = src.get();
        if (c < 0) {
            RtReportUnclosedTagBlock(strOf(tag), status);
            return false;
        }
        if (c == '}') {
            src.markClose();
            --depth;
            c = src.get();
            while (isBlank(c))
                c = src.get();
            if (c == '#')
                c = skipToLineEnd(src);
            if (c >= 0 && !isLineEnd(c)) {
                char bad[2] = {char(c), '\0'};
                RtAddError(status, RtStr("Invalid character ('") + bad + "') trailing '}' for '" +
                                       strOf(tag) + "'.");
                return false;
            }
            if (depth == 0) {
                joinLineEnd(src, c);
                return true;
            }
            out.nestedClose();
            out.put('}');
        } else if (c == '#') {
            c = skipToLineEnd(src);
        } else {
            c = copyContentLine(src, out, c, depth);
        }
        if (c < 0) {
            RtReportUnclosedTagBlock(strOf(tag), status);
            return false;
        }
        if (joinLineEnd(src, c) == '\n')
            out.put('\n');
        else
            out.irregular();
    }
}

RtStr trimmed(const char* s, int n)
{
    RtStr t(s, n);
    t.trimLeft();
    t.trimRight();
    return t;
}

// ---- Text held in memory ----

// White space as RtStr's trimming takes it (the C locale).
inline bool isSpace(char c)
{
    return c == ' ' || static_cast<unsigned char>(c - '\t') < 5u;
}

// trimLeft of a piece of a text that is readable up to readable.
std::string_view trimLeft(std::string_view s, const char* readable)
{
    const char* p = skipWhite<true>(s.data(), s.data() + s.size(), readable);
    return s.substr(size_t(p - s.data()));
}

std::string_view trimLeft(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && isSpace(s[i]))
        ++i;
    return s.substr(i);
}

std::string_view trimRight(std::string_view s)
{
    size_t n = s.size();
    while (n > 0 && isSpace(s[n - 1]))
        --n;
    return s.substr(0, n);
}

std::string_view trimBoth(std::string_view s)
{
    s = trimLeft(s);
    size_t n = s.size();
    while (n > 0 && isSpace(s[n - 1]))
        --n;
    return s.substr(0, n);
}

// The next line as RtStr::readLine takes it from a stream, which reads a
// line in pieces of 255 characters: a line feed ends the line and a carriage
// return before it (or before the end) is dropped; a carriage return that
// follows a full piece is dropped when a line feed or the end follows it,
// and is text otherwise, the next piece starting after it. False at the end
// of the text.
bool takeLine(const char*& p, const char* end, std::string_view& line)
{
    if (p == end)
        return false;
    const char* start = p;
    const char* q = p;
    for (;;) {
        const char* limit = end - q > 255 ? q + 255 : end;
        const char* lf = findByte(q, limit, '\n');
        const char* stop;
        bool dropReturn = true;
        if (lf) {
            stop = lf;
            p = lf + 1;
            dropReturn = lf > q;
        } else if (limit == end) {
            stop = end;
            p = end;
        } else if (*limit == '\n') {
            stop = limit;
            p = limit + 1;
        } else if (*limit == '\r') {
            if (limit + 1 < end && limit[1] != '\n') {
                q = limit + 1;
                continue;
            }
            stop = limit;
            p = limit + 1 < end ? limit + 2 : end;
            dropReturn = false;
        } else {
            q = limit;
            continue;
        }
        if (dropReturn && stop > start && stop[-1] == '\r')
            --stop;
        line = std::string_view(start, size_t(stop - start));
        return true;
    }
}

} // namespace

RtTagTextBuffer::~RtTagTextBuffer()
{
    std::free(data_);
}

void RtTagTextBuffer::grow(size_t n)
{
    if (n <= size_)
        return;
    size_t want = size_ > n / 2 ? 2 * size_ : n;
    if (want < 1024)
        want = 1024;
    void* p = std::realloc(data_, want);
    if (!p)
        throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    size_ = want;
}

void RtTagTextBuffer::shrink(size_t n)
{
    if (n >= size_)
        return;
    if (n == 0) {
        release();
        return;
    }
    // A large buffer gives its pages back; a failure keeps it as it was.
    if (void* p = std::realloc(data_, n)) {
        data_ = static_cast<char*>(p);
        size_ = n;
    }
}

void RtTagTextBuffer::release()
{
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
}

bool RtTakeLine(const char*& p, const char* end, std::string_view& line)
{
    return takeLine(p, end, line);
}

// ---------------------------------------------------------------------------
// Entries

bool RtReadTag(std::istream& in, RtStr& tag, RtStr& value, bool* isValue, RtStatus* status)
{
    RtStr line;
    for (;;) {
        line.readLine(in);
        if (line.isNull())
            return true;
        if (isValue)
            *isValue = false;
        line.trimLeft();
        if (line.length() > 0 && line[0] != '#')
            break;
    }

    int pos;
    if (line.findChar(':', &pos)) {
        RtStr v = line.mid(pos + 1);
        while (v.length() > 0 && v[v.length() - 1] == '\\') {
            v.setAt(v.length() - 1, '\n');
            RtStr next;
            next.readLine(in);
            if (!next.isNull())
                v.append(next);
        }
        v.trimLeft();
        v.trimRight();
        tag = trimmed(line.c_str(), pos);
        value = v;
        if (isValue)
            *isValue = true;
        return true;
    }

    if (line.findChar('{', &pos)) {
        RtStr blockTag = trimmed(line.c_str(), pos);
        RtStr rest = line.mid(pos + 1);
        rest.trimLeft();
        rest.trimRight();
        RtSkipWhitespaceAndComments(rest, true, true);
        if (rest.length() > 0) {
            RtAddError(status, RtStr("Invalid characters trailing '{' for '") + blockTag + "'.");
            return false;
        }
        StreamSource src(in);
        StreamText text;
        if (!scanBlock(src, text, std::string_view(blockTag.c_str(), size_t(blockTag.length())), status))
            return false;
        if (!text.fitsString()) {
            RtAddError(status, RtStr("Block of tag ") + blockTag + " is too long.");
            return false;
        }
        tag = blockTag;
        value = text.take();
        return true;
    }

    RtReportMissingTagSeparator(line, status);
    return false;
}

RtTagTextReader::RtTagTextReader(std::string_view text, Values values)
    : begin_(text.data()),
      p_(text.data()),
      end_(text.data() + text.size()),
      readable_(text.data() + text.size()),
      values_(values),
      inPlace_(false),
      clean_(false),
      plainClosings_(false),
      writable_(false),
      blocks_(nullptr),
      keptNext_(nullptr),
      keptLeft_(0)
{
    // An RtISStream over the text would stop at a zero byte.
    const void* zero = text.empty() ? nullptr : std::memchr(text.data(), '\0', text.size());
    if (zero)
        end_ = static_cast<const char*>(zero);
    inPlace_ = values == InPlace;
}

RtTagTextReader::RtTagTextReader(char* text, size_t size, Values values)
    : RtTagTextReader(std::string_view(text, size), values)
{
    writable_ = true;
}

RtTagTextReader::RtTagTextReader(const RtTagEntry& block)
    : begin_(block.value.data()),
      p_(block.value.data()),
      end_(block.value.data() + block.value.size()),
      readable_(block.blocks && block.blocks->readable > end_ ? block.blocks->readable : end_),
      values_(Transient),
      inPlace_(block.inPlace),
      clean_(block.inPlace),
      plainClosings_(block.inPlace),
      writable_(false),
      blocks_(block.blocks && block.blocks->valid ? block.blocks : nullptr),
      keptNext_(nullptr),
      keptLeft_(0)
{
}

std::string_view RtTagTextReader::keep(std::string_view value)
{
    if (values_ == Transient)
        return value;
    if (value.size() > keptLeft_) {
        const size_t size = value.size() > 65536 ? value.size() : 65536;
        kept_.emplace_back(new char[size]);
        keptNext_ = kept_.back().get();
        keptLeft_ = size;
    }
    if (!value.empty())
        std::memcpy(keptNext_, value.data(), value.size());
    std::string_view kept(keptNext_, value.size());
    keptNext_ += value.size();
    keptLeft_ -= value.size();
    return kept;
}

const RtTagBlockIndex::Block* RtTagTextReader::indexedBlock(const char* line) const
{
    if (!blocks_)
        return nullptr;
    const size_t at = size_t(line - blocks_->base);
    const std::vector<RtTagBlockIndex::Block>& v = blocks_->blocks;
    auto it = std::lower_bound(v.begin(), v.end(), at,
                               [](const RtTagBlockIndex::Block& b, size_t x) { return b.line < x; });
    return it != v.end() && it->line == at ? &*it : nullptr;
}

// In a block without comments, backslashes and carriage returns the block
// rules come down to two tests on each line: a first character (after the
// indent) of "}" closes a block, and a last one (before the blanks at the
// end) of "{" opens one; and every line reads the same with its indent as
// without. False for a block with any of those characters, a closing line
// with more after its brace or a block that does not close: the scanner then
// takes it, or reports it.
bool RtTagTextReader::readBlockInPlace(RtTagEntry& entry)
{
    startIndex(index_, size_t(end_ - p_));
    index_.base = p_;
    index_.readable = readable_;
    int depth = 1;
    // One line, from its start to its line feed (or the end) at lineEnd,
    // with its first and last character of text: 0 when the block cannot be
    // read in place, 2 when the line closed it.
    auto line = [&](const char* start, const char* lineEnd, const char* first, const char* last) {
        const char* next = lineEnd < end_ ? lineEnd + 1 : end_;
        if (first < lineEnd && *first == '}') {
            if (last != first)
                return 0;
            if (--depth == 0) {
                entry.value = std::string_view(p_, size_t(start - p_));
                entry.inPlace = true;
                entry.blocks = &index_;
                p_ = next;
                return 2;
            }
            indexClose(index_, size_t(start - p_), size_t(next - p_));
        } else if (first < lineEnd && *last == '{') {
            ++depth;
            indexOpen(index_, size_t(start - p_), size_t(end_ - p_));
        }
        return 1;
    };
    const char* p = p_;
    while (p < end_) {
#if defined(__SSE2__)
        // 64 characters at a time, as bit masks: line feeds, characters that
        // keep the block from being read in place, and text (no blank, tab
        // or line feed). Each line that ends in them is then a few bit
        // operations.
        if (end_ - p >= 64) {
            uint64_t lf = 0, special = 0, text = 0, braces = 0;
            for (int i = 0; i < 4; ++i) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
                const __m128i feed = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
                braces |= uint64_t(unsigned(_mm_movemask_epi8(_mm_or_si128(
                              _mm_cmpeq_epi8(v, _mm_set1_epi8('{')), _mm_cmpeq_epi8(v, _mm_set1_epi8('}'))))))
                          << (16 * i);
                const __m128i bad = _mm_or_si128(
                    _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('#')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                    _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
                const __m128i blank =
                    _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
                lf |= uint64_t(unsigned(_mm_movemask_epi8(feed))) << (16 * i);
                special |= uint64_t(unsigned(_mm_movemask_epi8(bad))) << (16 * i);
                text |= uint64_t(unsigned(_mm_movemask_epi8(_mm_or_si128(blank, feed)))) << (16 * i);
            }
            text = ~text;
            unsigned start = 0;
            while (lf) {
                const unsigned n = unsigned(__builtin_ctzll(lf));
                const uint64_t inLine = ((uint64_t(1) << n) - 1) & ~((uint64_t(1) << start) - 1);
                if (special & inLine)
                    return false;
                const uint64_t t = text & inLine;
                if (t) {
                    const unsigned first = unsigned(__builtin_ctzll(t));
                    const unsigned last = 63 - unsigned(__builtin_clzll(t));
                    // Most lines neither open nor close a block: a brace at
                    // neither end of their text.
                    if (((braces >> first) | (braces >> last)) & 1) {
                        const int r = line(p + start, p + n, p + first, p + last);
                        if (r != 1)
                            return r == 2;
                    }
                }
                start = n + 1;
                lf &= lf - 1;
            }
            if (start > 0) {
                p += start;
                continue;
            }
        }
#endif
        // A line too long for that, or the last few.
        const char* lineEnd = findLineEnd(p, end_);
        if (lineEnd < end_ && *lineEnd != '\n')
            return false;
        const char* first = skipIndent(p, lineEnd, end_);
        const char* last = lineEnd;
        while (last > first && isBlank(last[-1]))
            --last;
        const int r = line(p, lineEnd, first, last > first ? last - 1 : lineEnd);
        if (r != 1)
            return r == 2;
        p = lineEnd < end_ ? lineEnd + 1 : end_;
    }
    return false;
}

namespace {

#if defined(__SSE2__)
// 64 characters of a text, and bit masks of some of them: lines are seen
// whole in them and their parts found without a loop.
struct Window {
    __m128i v[4];

    explicit Window(const char* p)
    {
        for (int i = 0; i < 4; ++i)
            v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    }

    uint64_t mask(char c) const
    {
        const __m128i x = _mm_set1_epi8(c);
        uint64_t m = 0;
        for (int i = 0; i < 4; ++i)
            m |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v[i], x)))) << (16 * i);
        return m;
    }

    uint64_t spaces() const
    {
        uint64_t m = 0;
        for (int i = 0; i < 4; ++i)
            m |= uint64_t(spaceMask(v[i])) << (16 * i);
        return m;
    }
};

// The bits below bit n.
inline uint64_t below(unsigned n)
{
    return n >= 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1;
}
#endif

// A line of the reader's text as takeLine and trimLeft make of it, with the
// place of its first ':' (npos when there is none). Most lines are seen
// whole in the 64 characters from p, which are then tested at once.
struct Line {
    std::string_view text;
    size_t colon;
};

bool nextLine(const char*& p, const char* end, Line& line)
{
#if defined(__SSE2__)
    if (end - p >= 64) {
        const Window w(p);
        const uint64_t lfs = w.mask('\n');
        if (lfs != 0) {
            const unsigned n = unsigned(__builtin_ctzll(lfs));
            const uint64_t inLine = below(n);
            const uint64_t notSpace = ~w.spaces() & inLine;
            const unsigned first = notSpace ? unsigned(__builtin_ctzll(notSpace)) : n;
            // A carriage return before the line feed is not part of the line
            // (once white space is trimmed from the front it is also gone).
            unsigned stop = n;
            if (n > first && p[n - 1] == '\r')
                stop = n - 1;
            const uint64_t colons = w.mask(':') & inLine & ~below(first);
            line.text = std::string_view(p + first, stop - first);
            line.colon = colons ? size_t(__builtin_ctzll(colons)) - first : std::string_view::npos;
            p += n + 1;
            return true;
        }
    }
#endif
    if (!takeLine(p, end, line.text))
        return false;
    line.text = trimLeft(line.text, end);
    line.colon = findInLine(line.text, ':', end);
    return true;
}

} // namespace

// In a text without comments, backslashes and carriage returns a line seen
// whole in the 32 characters from p_ that holds a colon is a value line
// whose tag and value follow from bit masks of the line's white space: 1
// when such a line was read, 2 for a blank line passed over, 0 when the line
// is left to the general way.
int RtTagTextReader::readCleanValueLine(RtTagEntry& entry)
{
    if (p_ == end_) {
        entry.found = false;
        return 1;
    }
#if defined(__SSE2__)
    if (readable_ - p_ < 64)
        return 0;
    const Window w(p_);
    const uint64_t lfs = w.mask('\n');
    if (lfs == 0)
        return 0;
    const unsigned n = unsigned(__builtin_ctzll(lfs));
    // The text reads on past its end (to the line that closes its block):
    // a line feed there is not this text's.
    if (ptrdiff_t(n) >= end_ - p_)
        return 0;
    const uint64_t inLine = below(n);
    const uint64_t text = ~w.spaces() & inLine;
    if (text == 0) {
        entry.isValue = false;
        p_ += n + 1;
        return 2;
    }
    const unsigned first = unsigned(__builtin_ctzll(text));
    const uint64_t colons = w.mask(':') & inLine;
    // Text before the colon or brace ends at its last character; after the
    // colon it runs from the first to the last.
    auto endBefore = [&](unsigned pos) {
        const uint64_t before = text & below(pos);
        return before ? 64 - unsigned(__builtin_clzll(before)) : first;
    };
    if (colons != 0) {
        const unsigned pos = unsigned(__builtin_ctzll(colons));
        const uint64_t after = text & ~below(pos + 1);
        entry.found = true;
        entry.isValue = true;
        entry.inPlace = false;
        entry.blocks = nullptr;
        entry.tag = std::string_view(p_ + first, endBefore(pos) - first);
        if (after) {
            const unsigned v = unsigned(__builtin_ctzll(after));
            entry.value = std::string_view(p_ + v, 64 - unsigned(__builtin_clzll(after)) - v);
        } else {
            entry.value = std::string_view(p_ + pos + 1, 0);
        }
        p_ += n + 1;
        return 1;
    }
    // A block whose brace ends the line's text, found already.
    const uint64_t braces = w.mask('{') & inLine;
    if (braces == 0)
        return 0;
    const unsigned pos = unsigned(__builtin_ctzll(braces));
    if (text & ~below(pos + 1))
        return 0;
    const RtTagBlockIndex::Block* found = indexedBlock(p_);
    if (!found)
        return 0;
    entry.found = true;
    entry.isValue = false;
    entry.tag = std::string_view(p_ + first, endBefore(pos) - first);
    p_ += n + 1;
    entry.value = std::string_view(p_, size_t(blocks_->base + found->close - p_));
    entry.inPlace = inPlace_;
    entry.blocks = blocks_;
    p_ = blocks_->base + found->next;
    return 1;
#else
    (void)entry;
    return 0;
#endif
}

bool RtTagTextReader::read(RtTagEntry& entry, RtStatus* status)
{
    if (clean_) {
        for (;;) {
            const int taken = readCleanValueLine(entry);
            if (taken == 1)
                return true;
            if (taken == 0)
                break;
        }
    }
    std::string_view line;
    const char* lineStart;
    Line next;
    for (;;) {
        lineStart = p_;
        if (!nextLine(p_, end_, next)) {
            entry.found = false;
            return true;
        }
        entry.isValue = false;
        line = next.text;
        if (!line.empty() && line[0] != '#')
            break;
    }
    entry.inPlace = false;
    entry.blocks = nullptr;

    size_t pos = next.colon;
    if (pos != std::string_view::npos) {
        std::string_view v = line.substr(pos + 1);
        if (!v.empty() && v.back() == '\\') {
            lineScratch_.assign(v.data(), v.size());
            while (!lineScratch_.empty() && lineScratch_.back() == '\\') {
                lineScratch_.back() = '\n';
                std::string_view next;
                if (takeLine(p_, end_, next))
                    lineScratch_.append(next.data(), next.size());
            }
            v = keep(trimBoth(lineScratch_));
        } else {
            v = trimBoth(v);
        }
        entry.found = true;
        entry.isValue = true;
        entry.tag = trimRight(line.substr(0, pos));
        entry.value = v;
        return true;
    }

    pos = findInLine(line, '{', end_);
    if (pos != std::string_view::npos) {
        std::string_view blockTag = trimRight(line.substr(0, pos));
        std::string_view rest = trimBoth(line.substr(pos + 1));
        if (!rest.empty() && rest[0] != '#') {
            RtAddError(status, RtStr("Invalid characters trailing '{' for '") + strOf(blockTag) + "'.");
            return false;
        }
        entry.found = true;
        entry.tag = blockTag;
        if (const RtTagBlockIndex::Block* b = indexedBlock(lineStart)) {
            // A scan of this text found the block already.
            entry.value = std::string_view(p_, size_t(blocks_->base + b->close - p_));
            entry.inPlace = inPlace_;
            entry.blocks = blocks_;
            p_ = blocks_->base + b->next;
            return true;
        }
        if (inPlace_ && readBlockInPlace(entry))
            return true;
        const size_t size = size_t(end_ - p_);
        RangeSource src(p_, end_);
        ViewSink text(p_, size, blockScratch_, index_, writable_ ? ViewSink::InSource : ViewSink::Tentative);
        if (!scanBlock(src, text, blockTag, status))
            return false;
        const bool copied = text.isCopy();
        if (text.dropped()) {
            // A long copy is made only once the block is known to close.
            RangeSource again(p_, end_);
            ViewSink full(p_, size, blockScratch_, index_);
            RtStatus none;
            scanBlock(again, full, blockTag, &none);
            entry.value = full.finish();
        } else {
            entry.value = text.finish();
        }
        p_ = src.position();
        // A block put together in the text lives there.
        if (copied && values_ != Transient && !writable_)
            entry.value = keep(entry.value);
        else if (index_.valid)
            entry.blocks = &index_;
        return true;
    }

    // The stream reader sees the line as the block's copy has it: a line
    // that closed a nested block is "}" there. Only a brace after blanks
    // and tabs closes one; other white space before it makes the line text.
    const bool closing = plainClosings_ && line[0] == '}' && *skipIndent(lineStart, end_) == '}';
    RtReportMissingTagSeparator(strOf(closing ? trimRight(line) : line), status);
    return false;
}

std::string_view RtTagTextReader::exactValue(const RtTagEntry& entry)
{
    if (!entry.inPlace)
        return entry.value;
    // The block's lines were read and found well formed already: collect its
    // value from them, up to and through the closing line.
    const char* start = entry.value.data();
    RangeSource src(start, end_);
    RtTagBlockIndex index;
    ViewSink text(start, size_t(end_ - start), blockScratch_, index);
    RtStatus none;
    scanBlock(src, text, entry.tag, &none);
    return text.finish();
}

RtStr RtTagTextReader::valueText(const RtTagEntry& entry)
{
    return strOf(exactValue(entry));
}

namespace {

// RtPlainLineStop, or with lines the same past line feeds.
template <bool lines>
inline const char* plainStop(const char* p, const char* end)
{
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i allowed = _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'));
        if (lines)
            allowed = _mm_or_si128(allowed, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
        const __m128i control =
            _mm_andnot_si128(allowed, _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v));
        const __m128i marks = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('#')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('{')), _mm_cmpeq_epi8(v, _mm_set1_epi8('}'))));
        const int mask = _mm_movemask_epi8(_mm_or_si128(control, marks));
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((c < 0x20 && c != '\t' && !(lines && c == '\n')) || c == '#' || c == '\\' || c == '{' || c == '}')
            return p;
    }
    return end;
}

} // namespace

const char* RtPlainLineStop(const char* p, const char* end)
{
    return plainStop<false>(p, end);
}

const char* RtPlainLinesStop(const char* p, const char* end)
{
    return plainStop<true>(p, end);
}

RtTagBlockBounds RtFindTagBlockEnd(const char* text, const RtStr& tag, RtStatus* status)
{
    TextSource src(text ? text : "");
    NullSink sink;
    if (!scanBlock(src, sink, std::string_view(textOf(tag)), status))
        return RtTagBlockBounds{src.position(), src.position()};
    return RtTagBlockBounds{src.closePosition(), src.position()};
}

void RtReportMissingTagSeparator(const RtStr& line, RtStatus* status)
{
    RtAddError(status, RtStr("No ':' or '{' following tag '") + textOf(line) + "'.");
}

void RtReportUnclosedTagBlock(const RtStr& tag, RtStatus* status)
{
    RtAddError(status, RtStr("Hit end of file without reading '}' for tag ") + textOf(tag));
}

// ---------------------------------------------------------------------------
// Text operations

void RtSkipLine(RtStr& text)
{
    int pos;
    if (text.findChar('\n', &pos))
        text.remove(0, pos + 1);
    else
        text = "";
}

void RtSkipWhitespaceAndComments(RtStr& text, bool skipComments, bool stopAtNewline)
{
    text.trimLeft(stopAtNewline);
    if (!skipComments)
        return;
    while (text.length() > 0 && text[0] == '#') {
        RtSkipLine(text);
        text.trimLeft(stopAtNewline);
    }
}

void RtSkipWhitespaceAndComments(RtStr& text, bool skipComments)
{
    RtSkipWhitespaceAndComments(text, skipComments, false);
}

int RtIdentifierLength(const RtStr& text)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(textOf(text));
    if (!(std::isalpha(s[0]) || s[0] == '_'))
        return 0;
    int n = 1;
    while (std::isalnum(s[n]) || s[n] == '_')
        ++n;
    return n;
}

int RtStr::identifierLength() const
{
    return RtIdentifierLength(*this);
}

bool RtIsOptionWord(const RtStr& word)
{
    if (word.isNull() || word.length() == 0 || word[0] != '-')
        return false;
    double d;
    return !word.toDouble(d);
}

// ---------------------------------------------------------------------------
// Value parsers

namespace {

// strtol of the front of text; false when nothing converts or the value
// overflows a long.
bool scanLong(const RtStr& text, long& value, int& used)
{
    const char* s = textOf(text);
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (end == s || errno == ERANGE)
        return false;
    value = v;
    used = int(end - s);
    return true;
}

bool scanUnsigned(const RtStr& text, unsigned long long& value, int& used)
{
    const char* s = textOf(text);
    // strtoull would take a minus sign and wrap the value round.
    if (*s == '-')
        return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(s, &end, 0);
    if (end == s || errno == ERANGE)
        return false;
    value = v;
    used = int(end - s);
    return true;
}

std::string_view viewOf(const RtStr& text)
{
    return std::string_view(textOf(text), size_t(text.length()));
}

// The parsers on a view whose white space is already removed; on success
// the view loses the number.
bool parseIntView(std::string_view& text, int* value, RtStatus* status)
{
    // Extraction takes and refuses what strtol in base 10 does.
    std::string_view rest = text;
    long v;
    // A number outside the int range would come out as some other number.
    if (!RtExtractNumber(rest, v) || v < INT_MIN || v > INT_MAX) {
        RtError(status, "Invalid integer value.");
        return false;
    }
    *value = int(v);
    text = rest;
    return true;
}

bool parseDoubleView(std::string_view& text, double* value, bool reportErrors, RtStatus* status)
{
    if (text.empty()) {
        if (reportErrors)
            RtError(status, "No value given.");
        return false;
    }
    std::string_view rest = text;
    double v;
    const bool converted = RtConvertNumber(rest, v);
    *value = v;
    if (!converted || !std::isfinite(v)) {
        if (reportErrors)
            RtError(status, "Invalid floating point value.");
        return false;
    }
    text = rest;
    return true;
}

// RtParseDouble with messages, restricted to values a float holds. A failed
// parser leaves the number for the caller to report or skip.
bool parseFloatView(std::string_view& text, double* value, RtStatus* status)
{
    std::string_view rest = text;
    if (!parseDoubleView(rest, value, true, status))
        return false;
    if (std::fabs(*value) > double(FLT_MAX)) {
        RtError(status, "Invalid floating point value.");
        return false;
    }
    text = rest;
    return true;
}

// Runs a view parser on the text after its white space and removes what it
// took.
template <class Parse>
bool parseFront(RtStr& text, Parse parse)
{
    text.trimLeft();
    std::string_view view = viewOf(text);
    const size_t before = view.size();
    if (!parse(view))
        return false;
    text.remove(0, int(before - view.size()));
    return true;
}

bool parseIntValue(RtStr& text, int* value, RtStatus* status)
{
    return parseFront(text, [&](std::string_view& v) { return parseIntView(v, value, status); });
}

bool parseFloatValue(RtStr& text, double* value, RtStatus* status)
{
    return parseFront(text, [&](std::string_view& v) { return parseFloatView(v, value, status); });
}

} // namespace

RtStr RtParseIdentifier(RtStr& text, RtStatus* status)
{
    text.trimLeft();
    if (text.length() == 0) {
        RtError(status, "Expecting identifier.");
        return RtStr();
    }
    int n = RtIdentifierLength(text);
    if (n == 0) {
        RtError(status, "Invalid identifier.");
        return RtStr();
    }
    RtStr id(text.c_str(), n);
    text.remove(0, n);
    return id;
}

bool RtParseLong(RtStr& text, long* value, RtStatus* status)
{
    text.trimLeft();
    long v;
    int used;
    if (!scanLong(text, v, used)) {
        RtError(status, "Invalid integer value.");
        *value = 0;
        return false;
    }
    *value = v;
    text.remove(0, used);
    return true;
}

bool RtParseLong(RtStr& text, long* value)
{
    return RtParseLong(text, value, &RtGlobalStatus);
}

bool RtParseInt(RtStr& text, int* value)
{
    return parseIntValue(text, value, &RtGlobalStatus);
}

void RtParseInt(RtStr& text, int* value, RtStatus* status)
{
    parseIntValue(text, value, status);
}

bool RtParseUnsignedLong(RtStr& text, unsigned long* value)
{
    text.trimLeft();
    unsigned long long v;
    int used;
    if (!scanUnsigned(text, v, used) || v > ULONG_MAX) {
        RtGlobalError("Invalid integer value.");
        *value = 0;
        return false;
    }
    *value = static_cast<unsigned long>(v);
    text.remove(0, used);
    return true;
}

bool RtParseUnsignedLong(RtStr& text, uint32_t* value)
{
    text.trimLeft();
    unsigned long long v;
    int used;
    if (!scanUnsigned(text, v, used) || v > UINT32_MAX) {
        RtGlobalError("Invalid integer value.");
        return false;
    }
    *value = static_cast<uint32_t>(v);
    text.remove(0, used);
    return true;
}

bool RtParseUnsignedLong(RtStr& text, unsigned long long* value)
{
    text.trimLeft();
    unsigned long long v;
    int used;
    if (!scanUnsigned(text, v, used)) {
        RtGlobalError("Invalid integer value.");
        return false;
    }
    *value = v;
    text.remove(0, used);
    return true;
}

bool RtParseColor(RtStr& text, int* pixel)
{
    text.trimLeft();
    int start = 0;
    int end = 0;
    int v;
    if (text.length() == 0 || !RtScanColorText(&v, &start, &end, text.c_str()) || start != 0) {
        RtGlobalError("Invalid color value.");
        return false;
    }
    *pixel = v;
    text.remove(0, end);
    return true;
}

bool RtParseBool(RtStr& text, int* value, RtStatus* status)
{
    text.trimLeft();
    const char* s = textOf(text);
    int n = 0;
    while (std::isalnum(static_cast<unsigned char>(s[n])))
        ++n;
    bool b;
    if (n == 0 || !RtStr(s, n).toBool(b)) {
        RtError(status, "Invalid boolean value.");
        return false;
    }
    *value = b ? 1 : 0;
    text.remove(0, n);
    return true;
}

bool RtParseDouble(RtStr& text, double* value, bool reportErrors, RtStatus* status)
{
    return parseFront(text, [&](std::string_view& v) {
        return parseDoubleView(v, value, reportErrors, status);
    });
}

bool RtParseDouble(RtStr& text, double* value, bool reportErrors)
{
    return RtParseDouble(text, value, reportErrors, &RtGlobalStatus);
}

bool RtParseFloat(RtStr& text, float* value)
{
    double d;
    if (!parseFloatValue(text, &d, &RtGlobalStatus))
        return false;
    *value = float(d);
    return true;
}

void RtParseFloat(RtStr& text, float* value, RtStatus* status)
{
    double d;
    if (parseFloatValue(text, &d, status))
        *value = float(d);
}

bool RtTakeFloat(std::string_view& text, float* value)
{
    // The common number (a digit, or a sign and a digit, first) straight
    // through from_chars, which then reads what strtod reads; any other text
    // the general way.
    const char* p = text.data();
    const char* e = p + text.size();
    const char* body = p + (p < e && *p == '-');
    if (body < e && static_cast<unsigned char>(*body - '0') < 10u) {
        double d;
        std::from_chars_result r = std::from_chars(p, e, d);
        // A zero too, unless an 'x' follows, which makes "0x" hexadecimal
        // to strtod.
        if (r.ec == std::errc() && std::fabs(d) <= double(FLT_MAX) &&
            (std::isnormal(d) || (d == 0.0 && (r.ptr == e || (*r.ptr != 'x' && *r.ptr != 'X'))))) {
            *value = float(d);
            text.remove_prefix(size_t(r.ptr - p));
            return true;
        }
    }
    // What parseFloatView takes, without its messages.
    if (text.empty())
        return false;
    std::string_view rest = text;
    double d;
    if (!RtConvertNumber(rest, d) || !std::isfinite(d) || std::fabs(d) > double(FLT_MAX))
        return false;
    *value = float(d);
    text = rest;
    return true;
}

bool RtParseFloat(std::string_view& text, float* value)
{
    text = trimLeft(text);
    if (RtTakeFloat(text, value))
        return true;
    // Refused: the general parser gives the message.
    double d;
    if (!parseFloatView(text, &d, &RtGlobalStatus))
        return false;
    *value = float(d);
    return true;
}

bool RtParseInt(std::string_view& text, int* value)
{
    text = trimLeft(text);
    return parseIntView(text, value, &RtGlobalStatus);
}

bool RtParseVector(RtStr& text, RtPoint& point, RtStatus* status)
{
    static const char* const messages[3] = {
        "Invalid X component", "Invalid Y component", "Invalid Z component"};
    double v[3];
    for (int i = 0; i < 3; ++i) {
        if (!parseFloatValue(text, &v[i], status)) {
            RtAddGlobalError(messages[i]);
            return false;
        }
    }
    point = RtPoint(float(v[0]), float(v[1]), float(v[2]));
    return true;
}

bool RtParseVectorList(RtStr& text, RtList<RtPoint>& points)
{
    text.trimLeft();
    while (text.length() > 0) {
        RtPoint p;
        if (!RtParseVector(text, p, &RtGlobalStatus))
            return false;
        points.append(p);
        text.trimLeft();
    }
    return true;
}

bool RtParseTimecodeRate(RtStr& text, int* code, RtStatus* status)
{
    text.trimLeft();
    const char* s = textOf(text);
    int n = int(std::strcspn(s, " \t\n\r"));
    RtFrameRateCode rate = n > 0 ? RtFrameRateCodeFromName(RtStr(s, n)) : RtFrameRateNone;
    if (int(rate) < 0 || int(rate) >= int(RtFrameRateCount)) {
        *code = RtFrameRateNone;
        RtError(status, "Unsupported timecode rate.");
        return false;
    }
    *code = rate;
    text.remove(0, n);
    return true;
}

bool RtParseTimecodeRate(RtStr& text, int* code)
{
    return RtParseTimecodeRate(text, code, &RtGlobalStatus);
}

bool RtParseToken(RtStr& text, const char* delimiters, RtStr& token, RtStatus* status)
{
    RtStr t = text.takeToken(delimiters);
    if (t.isNull()) {
        token = "";
        RtError(status, "Expecting token.");
        return false;
    }
    token = t;
    return true;
}

bool RtParseUpTo(RtStr& text, char c, RtStr& out)
{
    int pos;
    if (c == '\0' || !text.findChar(c, &pos)) {
        RtGlobalError("'%c' expected.", c);
        return false;
    }
    out = RtStr(text.c_str(), pos);
    text.remove(0, pos);
    return true;
}

bool RtParseLiteral(RtStr& text, const char* literal, RtStatus* status)
{
    const char* lit = literal ? literal : "";
    text.trimLeft();
    size_t n = std::strlen(lit);
    if (std::strncmp(textOf(text), lit, n) != 0) {
        RtError(status, "'%s' expected.", lit);
        return false;
    }
    text.remove(0, int(n));
    return true;
}

bool RtParseQuoted(RtStr& text, char quote, RtStr& out, RtStatus* status)
{
    const char q[2] = {quote, '\0'};
    if (!RtParseLiteral(text, q, &RtGlobalStatus))
        return false;
    const char* s = textOf(text);
    int i = 0;
    while (s[i] && s[i] != quote) {
        if (s[i] == '\\' && s[i + 1])
            ++i;
        ++i;
    }
    if (s[i] != quote || quote == '\0') {
        RtError(status, "No closing '%c' found.", quote);
        return false;
    }
    RtStr result(s, i);
    text.remove(0, i);
    const char escapedQuote[3] = {'\\', quote, '\0'};
    result.replaceAll(escapedQuote, q);
    result.replaceAll("\\\\", "\\");
    out = result;
    return RtParseLiteral(text, q, &RtGlobalStatus);
}

bool RtParseQuotedString(RtStr& text, RtStr& out, RtStatus* status)
{
    return RtParseQuoted(text, '"', out, status);
}

bool RtParseSingleQuotedString(RtStr& text, RtStr& out)
{
    return RtParseQuoted(text, '\'', out, &RtGlobalStatus);
}
