#include "base/RtReadTag.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/RtColor.h"
#include "base/RtTimecode.h"

namespace {

const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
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

    // Copies plain text up to the next character that ends a run.
    template <class Sink>
    void copyRun(Sink& out)
    {
        if (!buf_)
            return;
        for (;;) {
            char* p = GetArea::next(buf_);
            char* e = GetArea::end(buf_);
            char* q = p;
            while (q < e && !endsRun(*q))
                ++q;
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

class NullSink {
public:
    void put(int) {}
    void putRun(const char*, size_t) {}
};

// Block text collected in a chain of 1024-byte chunks, so that a value of
// any length costs one final allocation and no re-copying while it grows.
class ChunkText {
public:
    enum { ChunkSize = 1024 };

    ChunkText() : cur_(&first_), pos_(first_.text), end_(first_.text + ChunkSize), full_(0)
    {
        first_.next = nullptr;
    }
    ~ChunkText()
    {
        Chunk* c = first_.next;
        while (c) {
            Chunk* next = c->next;
            delete c;
            c = next;
        }
    }
    ChunkText(const ChunkText&) = delete;
    ChunkText& operator=(const ChunkText&) = delete;

    void put(int c)
    {
        *pos_++ = static_cast<char>(c);
        if (pos_ == end_)
            addChunk();
    }

    void putRun(const char* s, size_t n)
    {
        while (n > 0) {
            size_t room = size_t(end_ - pos_);
            size_t k = n < room ? n : room;
            std::memcpy(pos_, s, k);
            pos_ += k;
            s += k;
            n -= k;
            if (pos_ == end_)
                addChunk();
        }
    }

    RtStr take() const
    {
        int used = int(pos_ - cur_->text);
        if (full_ == 0)
            return RtStr(first_.text, used);
        int total = full_ * ChunkSize + used;
        RtStr s(first_.text, ChunkSize);
        s.appendChars(total - ChunkSize, ' ');
        char* d = s.rep()->data() + s.offset() + ChunkSize;
        for (const Chunk* c = first_.next; c; c = c->next) {
            int n = c == cur_ ? used : int(ChunkSize);
            std::memcpy(d, c->text, size_t(n));
            d += n;
        }
        return s;
    }

private:
    struct Chunk {
        Chunk* next;
        char text[ChunkSize];
    };

    void addChunk()
    {
        Chunk* c = new Chunk;
        c->next = nullptr;
        cur_->next = c;
        cur_ = c;
        pos_ = c->text;
        end_ = c->text + ChunkSize;
        ++full_;
    }

    Chunk first_;
    Chunk* cur_;
    char* pos_;
    char* end_;
    int full_;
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
            if (isLineEnd(c))
                ++depth;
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
bool scanBlock(Src& src, Sink& out, const RtStr& tag, RtStatus* status)
{
    int depth = 1;
    for (;;) {
        int c = src.get();
        while (isBlank(c))
            c = src.get();
        if (c < 0) {
            RtReportUnclosedTagBlock(tag, status);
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
                                       textOf(tag) + "'.");
                return false;
            }
            if (depth == 0) {
                joinLineEnd(src, c);
                return true;
            }
            out.put('}');
        } else if (c == '#') {
            c = skipToLineEnd(src);
        } else {
            c = copyContentLine(src, out, c, depth);
        }
        if (c < 0) {
            RtReportUnclosedTagBlock(tag, status);
            return false;
        }
        if (joinLineEnd(src, c) == '\n')
            out.put('\n');
    }
}

RtStr trimmed(const char* s, int n)
{
    RtStr t(s, n);
    t.trimLeft();
    t.trimRight();
    return t;
}

} // namespace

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
        ChunkText text;
        if (!scanBlock(src, text, blockTag, status))
            return false;
        tag = blockTag;
        value = text.take();
        return true;
    }

    RtReportMissingTagSeparator(line, status);
    return false;
}

RtTagBlockBounds RtFindTagBlockEnd(const char* text, const RtStr& tag, RtStatus* status)
{
    TextSource src(text ? text : "");
    NullSink sink;
    if (!scanBlock(src, sink, tag, status))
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

bool parseIntValue(RtStr& text, int* value, RtStatus* status)
{
    text.trimLeft();
    long v;
    int used;
    // A number outside the int range would come out as some other number.
    if (!scanLong(text, v, used) || v < INT_MIN || v > INT_MAX) {
        RtError(status, "Invalid integer value.");
        return false;
    }
    *value = int(v);
    text.remove(0, used);
    return true;
}

// RtParseDouble with messages, restricted to values a float holds.
bool parseFloatValue(RtStr& text, double* value, RtStatus* status)
{
    text.trimLeft();
    // A failed parser leaves the number for the caller to report or skip.
    RtStr before(text);
    if (!RtParseDouble(text, value, true, status))
        return false;
    if (std::fabs(*value) > double(FLT_MAX)) {
        text = before;
        RtError(status, "Invalid floating point value.");
        return false;
    }
    return true;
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
    text.trimLeft();
    if (text.length() == 0) {
        if (reportErrors)
            RtError(status, "No value given.");
        return false;
    }
    const char* s = text.c_str();
    char* end = nullptr;
    double v = std::strtod(s, &end);
    *value = v;
    if (end == s || !std::isfinite(v)) {
        if (reportErrors)
            RtError(status, "Invalid floating point value.");
        return false;
    }
    text.remove(0, int(end - s));
    return true;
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
