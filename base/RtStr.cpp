/*
 * Implements a string handle made of a reference-counted character buffer (Rep) and a start offset
 * into it, so that copies and suffixes can share one buffer. A handle without a Rep is null, which
 * equality keeps apart from the empty string. Edits that change bytes first call unshare(), mostly
 * by way of splice(), so other handles keep their text; moving the offset needs no copy. Rep sizes
 * include the terminating zero, so a handle's length is size minus offset minus one. Searching,
 * number parsing, wrapping and splitting are built on these pieces.
 */
#include "base/RtStr.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <istream>
#include <ostream>

#include "base/RtNumberText.h"

namespace {

// True when p points into [begin, end); pointers of unrelated blocks compare
// through std::less so the test is well defined.
bool pointsInto(const char* p, const char* begin, const char* end)
{
    std::less<const char*> lt;
    return p && begin && !lt(p, begin) && lt(p, end);
}

// strcmp promises only the sign of its answer; this reduces it to -1, 0 or 1.
int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

// ---------------------------------------------------------------------------
// RtStr::Rep

RtStr::Rep::Rep(const char* text) : Rep(text, std::strlen(text))
{
}

// Copies exactly n bytes and adds the terminator, so m_size is n + 1. The reference count starts
// at 0, and whoever makes a Rep must call addRef().
RtStr::Rep::Rep(const char* text, uint64_t n)
    : m_data(nullptr), m_size(n + 1), m_refs(0), m_capacity(capacityFor(n + 1))
{
    m_data = new char[m_capacity];
    if (n > 0)
        std::memcpy(m_data, text, n);
    m_data[n] = '\0';
}

RtStr::Rep::~Rep()
{
    delete[] m_data;
}

// Moves the text to a block of the given capacity, keeping what fits in newSize, which counts the
// terminator. Going from "hello" (size 6) to size 4 keeps "hel". It leaves m_size alone, as
// resize() sets that afterwards.
void RtStr::Rep::reallocate(uint64_t capacity, uint64_t newSize)
{
    char* fresh = new char[capacity];
    uint64_t oldLen = m_size > 0 ? m_size - 1 : 0;
    uint64_t keep = newSize > 0 ? newSize - 1 : 0;
    if (oldLen < keep)
        keep = oldLen;
    if (keep > 0)
        std::memcpy(fresh, m_data, keep);
    if (newSize > 0)
        fresh[keep] = '\0';
    delete[] m_data;
    m_data = fresh;
    m_capacity = capacity;
}

// Growth at least doubles the block, so repeated appends do not copy the text each time, and the
// block shrinks only when a quarter is enough. With a capacity of 64, a need of 80 gives 128, a
// need of 17 to 64 changes nothing, and a need of 16 reallocates down to 16.
void RtStr::Rep::resize(uint64_t newSize)
{
    const uint64_t needed = capacityFor(newSize);
    if (!m_data || needed > m_capacity) {
        uint64_t doubled = m_data ? 2 * m_capacity : 0;
        reallocate(needed > doubled ? needed : doubled, newSize);
    } else if (needed <= m_capacity / 4) {
        reallocate(needed, newSize);
    }
    m_size = newSize;
}

void RtStr::Rep::extend(uint64_t n)
{
    // The n new places hold no defined text yet; the caller has to fill them, including the one
    // where the old terminator stood.
    resize(m_size + n);
    m_data[m_size - 1] = '\0';
}

// pos counts from the start of the buffer, not from a handle's offset, and must not lie beyond the
// present text.
void RtStr::Rep::truncate(uint64_t pos)
{
    resize(pos + 1);
    m_data[pos] = '\0';
}

void RtStr::Rep::assign(const char* text)
{
    // The new block is filled before the old one is freed, so text may point into the present
    // buffer.
    uint64_t n = std::strlen(text);
    char* fresh = new char[capacityFor(n + 1)];
    std::memcpy(fresh, text, n + 1);
    delete[] m_data;
    m_data = fresh;
    m_size = n + 1;
    m_capacity = capacityFor(n + 1);
}

// Leaves m_size at 0, with not even a terminator, whereas empty text has size 1.
void RtStr::Rep::freeData()
{
    delete[] m_data;
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

// ---------------------------------------------------------------------------
// Construction and assignment

RtStr::RtStr(const char* text) : m_rep(nullptr), m_offset(0)
{
    // A null pointer makes a null handle, not an empty string.
    if (text) {
        m_rep = new Rep(text);
        m_rep->addRef();
    }
}

RtStr::RtStr(const char* text, int n) : m_rep(nullptr), m_offset(0)
{
    // Reads n bytes without looking for a terminator, so that many must be readable. A negative n
    // counts as 0 and gives an empty string.
    if (text) {
        m_rep = new Rep(text, n > 0 ? uint64_t(n) : 0);
        m_rep->addRef();
    }
}

RtStr::RtStr(const RtStr& other) : m_rep(other.m_rep), m_offset(other.m_offset)
{
    if (m_rep)
        m_rep->addRef();
}

RtStr& RtStr::operator=(const RtStr& other)
{
    if (this != &other)
        shareFrom(other);
    return *this;
}

void RtStr::shareFrom(const RtStr& other)
{
    // The new reference is taken before the old one is dropped, so the count cannot reach zero in
    // between, even if other were this very handle.
    Rep* rep = other.m_rep;
    int64_t offset = other.m_offset;
    if (rep)
        rep->addRef();
    release();
    m_rep = rep;
    m_offset = offset;
}

RtStr& RtStr::operator=(const char* text)
{
    if (!text) {
        release();
        return *this;
    }
    if (m_rep) {
        const char* data = m_rep->data();
        // With "hello" in the buffer (size 6) and text pointing at its "llo", the distance to the
        // end is 4, which equals strlen + 1, so only the offset changes, to 2. A zero byte inside
        // the buffer makes the two differ and leads to a copy.
        uint64_t size = m_rep->size();
        // A suffix of the own buffer: just move the start.
        if (pointsInto(text, data, data + size)
            && uint64_t(data + size - text) == std::strlen(text) + 1) {
            m_offset = text - data;
            return *this;
        }
    }
    // Copied before release(), because text may still lie in the old buffer.
    Rep* fresh = new Rep(text);
    fresh->addRef();
    release();
    m_rep = fresh;
    m_offset = 0;
    return *this;
}

void RtStr::release()
{
    // The last handle to let go deletes the buffer. The handle is null afterwards.
    if (m_rep && m_rep->dropRef() <= 0)
        delete m_rep;
    m_rep = nullptr;
    m_offset = 0;
}

// Gives this handle a buffer of its own before bytes are changed. Only the part from m_offset on
// is copied, so the offset may drop to 0: callers must fetch data() and m_offset again after this
// call.
void RtStr::unshare()
{
    if (!m_rep || m_rep->refs() <= 1)
        return;
    Rep* fresh = new Rep(m_rep->data() + m_offset, m_rep->size() - m_offset - 1);
    fresh->addRef();
    // The count was above 1, so another handle still holds the old buffer and it must not be
    // deleted here.
    m_rep->dropRef();
    m_rep = fresh;
    m_offset = 0;
}

// Turns a null handle into an empty string, so that the edits can rely on a Rep.
void RtStr::ensureBuffer()
{
    if (!m_rep) {
        m_rep = new Rep("", 0);
        m_rep->addRef();
        m_offset = 0;
    }
}

// ---------------------------------------------------------------------------
// Accessors

int RtStr::length() const
{
    // For "hello" (size 6) with an offset of 2 this is 3. A null handle has length 0.
    return m_rep ? int(m_rep->size() - m_offset - 1) : 0;
}

char* RtStr::dup() const
{
    // The copy belongs to the caller, who frees it with delete[]. Null stays null.
    if (!m_rep)
        return nullptr;
    int n = length();
    char* copy = new char[n + 1];
    std::memcpy(copy, c_str(), n + 1);
    return copy;
}

void RtStr::verify() const
{
    if (!m_rep)
        return;
    // Differs when a zero byte sits inside the text, where C functions would stop early.
    if (std::strlen(c_str()) != uint64_t(length()))
        std::abort();
}

// ---------------------------------------------------------------------------
// Comparison

bool RtStr::operator==(const char* text) const
{
    // Null equals only null, so a null handle is not equal to "".
    if (!m_rep || !text)
        return !m_rep && !text;
    return std::strcmp(c_str(), text) == 0;
}

bool RtStr::operator==(const RtStr& other) const
{
    if (!m_rep || !other.m_rep)
        return !m_rep && !other.m_rep;
    // Same buffer and same start mean the same text, without comparing characters.
    if (m_rep == other.m_rep && m_offset == other.m_offset)
        return true;
    return std::strcmp(c_str(), other.c_str()) == 0;
}

// Unlike equality, the orderings read null as empty text, so null is neither below nor above "".
bool RtStr::operator<(const char* t) const { return std::strcmp(text(), t ? t : "") < 0; }
bool RtStr::operator<(const RtStr& o) const { return std::strcmp(text(), o.text()) < 0; }
bool RtStr::operator<=(const char* t) const { return std::strcmp(text(), t ? t : "") <= 0; }
bool RtStr::operator<=(const RtStr& o) const { return std::strcmp(text(), o.text()) <= 0; }
bool RtStr::operator>(const char* t) const { return std::strcmp(text(), t ? t : "") > 0; }
bool RtStr::operator>(const RtStr& o) const { return std::strcmp(text(), o.text()) > 0; }
bool RtStr::operator>=(const char* t) const { return std::strcmp(text(), t ? t : "") >= 0; }
bool RtStr::operator>=(const RtStr& o) const { return std::strcmp(text(), o.text()) >= 0; }

// With the text on the left, the operands are swapped, so each ordering is turned round: text < s
// is asked as s > text.
bool operator==(const char* text, const RtStr& s) { return s == text; }
bool operator!=(const char* text, const RtStr& s) { return s != text; }
bool operator<(const char* text, const RtStr& s) { return s > text; }
bool operator<=(const char* text, const RtStr& s) { return s >= text; }
bool operator>(const char* text, const RtStr& s) { return s < text; }
bool operator>=(const char* text, const RtStr& s) { return s <= text; }

int RtStr::compare(const char* t) const
{
    return std::strcmp(text(), t ? t : "");
}

int RtStr::compare(const char* t, int n) const
{
    // Comparing no characters counts as equal.
    return n > 0 ? std::strncmp(text(), t ? t : "", n) : 0;
}

int RtStr::comparePrefix(const char* t) const
{
    // The answer is 0 when this string starts with t; a null prefix matches too.
    if (!t)
        return 0;
    return std::strncmp(text(), t, std::strlen(t));
}

int RtStr::compareNoCase(const char* t, int n) const
{
    // Read as unsigned because toupper() accepts only unsigned char values and EOF. The loop
    // cannot run past a terminator: a single one differs from the other side, and two together
    // stop it.
    const unsigned char* a = reinterpret_cast<const unsigned char*>(text());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(t ? t : "");
    for (int i = 0; i < n; ++i) {
        int ca = std::toupper(a[i]);
        int cb = std::toupper(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            break;
    }
    return 0;
}

int RtStr::compareNoCase(const char* t) const
{
    int n = length();
    int m = t ? int(std::strlen(t)) : 0;
    // The longer length is used so that the shorter text's terminator takes part: "ab" against
    // "abc" compares 0 with 'C' in third place and gives -1.
    return compareNoCase(t, n > m ? n : m);
}

int RtStr::compareNoCasePrefix(const char* t) const
{
    return compareNoCase(t, t ? int(std::strlen(t)) : 0);
}

int RtStr::collate(const char* t) const
{
    RtFixLocale();
    return std::strcoll(text(), t ? t : "");
}

// ---------------------------------------------------------------------------
// Concatenation and insertion

RtStr& RtStr::append(const char* t)
{
    // Appending null changes nothing and leaves a null handle null, while appending "" turns a
    // null handle into an empty string.
    if (!t)
        return *this;
    ensureBuffer();
    return insertRaw(length(), t, int(std::strlen(t)));
}

namespace {

// Null operands count as empty, so the sum is never null.
RtStr concat(const char* a, const char* b)
{
    RtStr r(a ? a : "");
    r.append(b);
    return r;
}

} // namespace

RtStr operator+(const RtStr& a, const char* b) { return concat(a.c_str(), b); }
RtStr operator+(const RtStr& a, const RtStr& b) { return concat(a.c_str(), b.c_str()); }
RtStr operator+(const char* a, const RtStr& b) { return concat(a, b.c_str()); }

// Replaces cnt characters at pos by n bytes, after bringing the arguments into range. On "hello",
// pos 1, cnt 3 and the bytes "XY" give at 1, tail 4, tailLen 2 ("o" and the terminator) and
// newSize 5; the tail moves to index 3 and the result is "hXYo".
void RtStr::splice(int pos, int cnt, const char* bytes, int n)
{
    ensureBuffer();
    int len = length();
    if (pos < 0)
        pos = 0;
    if (pos > len)
        pos = len;
    if (cnt < 0)
        cnt = 0;
    if (cnt > len - pos)
        cnt = len - pos;
    if (n < 0 || !bytes)
        n = 0;
    // Nothing to change, so a shared buffer stays shared.
    if (cnt == 0 && n == 0)
        return;

    // Bytes from the own buffer would move under us: work from a copy, built
    // in place (no temporary handle to release).
    const bool own = n > 0 && pointsInto(bytes, m_rep->data(), m_rep->data() + m_rep->size());
    const RtStr keep = own ? RtStr(bytes, n) : RtStr();
    if (own)
        bytes = keep.c_str();

    unshare();
    uint64_t size = m_rep->size();
    // Computed after unshare(), which may have set m_offset to 0.
    uint64_t at = uint64_t(m_offset + pos);
    uint64_t tail = at + cnt;
    uint64_t tailLen = size - tail;  // includes the NUL
    uint64_t newSize = size - cnt + n;
    if (n > cnt) {
        // When the text grows, room must exist before the tail moves up.
        m_rep->resize(newSize);
        std::memmove(m_rep->data() + at + n, m_rep->data() + tail, tailLen);
    } else if (n < cnt) {
        // When it shrinks, the tail must move down first, since resize() may go to a smaller block
        // and keep only the front.
        std::memmove(m_rep->data() + at + n, m_rep->data() + tail, tailLen);
        m_rep->resize(newSize);
    }
    if (n > 0)
        std::memcpy(m_rep->data() + at, bytes, n);
    m_rep->data()[newSize - 1] = '\0';
}

RtStr& RtStr::insertRaw(int pos, const char* bytes, int n)
{
    splice(pos, 0, bytes, n);
    return *this;
}

RtStr& RtStr::insert(int pos, const char* t)
{
    if (t)
        splice(pos, 0, t, int(std::strlen(t)));
    return *this;
}

RtStr& RtStr::insert(int pos, const char* t, int n)
{
    splice(pos, 0, t, n);
    return *this;
}

// ---------------------------------------------------------------------------
// Formatting

void RtStr::assignFormatted(const char* fmt, va_list args)
{
    // The text is complete in buf before the handle changes, so the arguments may point into this
    // string. Anything beyond 1023 characters is cut.
    char buf[1024];
    if (!fmt) {
        release();
        return;
    }
    std::vsnprintf(buf, sizeof buf, fmt, args);
    *this = buf;
}

RtStr& RtStr::format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    assignFormatted(fmt, args);
    va_end(args);
    return *this;
}

RtStr& RtStr::appendFormat(const char* fmt, ...)
{
    // A null format leaves the string as it is, whereas format() makes the handle null.
    if (!fmt)
        return *this;
    char buf[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return append(buf);
}

RtStr RtVFormat(const char* fmt, va_list args)
{
    RtStr r;
    if (fmt) {
        char buf[1024];
        std::vsnprintf(buf, sizeof buf, fmt, args);
        r = buf;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Streams

std::ostream& operator<<(std::ostream& out, const RtStr& s)
{
    // Nothing is written for a null string, and the stream refuses further output until its state
    // is cleared.
    if (s.isNull())
        out.setstate(std::ios::badbit);
    else
        out << s.c_str();
    return out;
}

std::istream& operator>>(std::istream& in, RtStr& s)
{
    // Skip white space without failing at the end of input.
    for (;;) {
        int c = in.peek();
        if (c == std::char_traits<char>::eof() || !std::isspace(c))
            break;
        in.get();
    }
    // A stream that had already failed leaves s untouched.
    if (in.fail() || in.bad())
        return in;

    // Emptied before the first character is read, so input of nothing but white space ends with s
    // empty and the stream failed.
    s = "";
    char piece[256];
    int n = 0;
    bool any = false;
    for (;;) {
        int c = in.get();
        if (c == std::char_traits<char>::eof() || in.fail()) {
            // End of input before any character leaves the failure on the stream. After at least
            // one character the state is cleared, so the last word counts as read and the next
            // call meets the end.
            if (!any && n == 0 && s.length() == 0)
                return in;
            in.clear();
            break;
        }
        if (std::isspace(c)) {
            in.putback(char(c));
            break;
        }
        piece[n++] = char(c);
        // Long words are moved over in pieces: 300 characters arrive as 255 here and 45 after the
        // loop.
        if (n == 255) {
            s.insertRaw(s.length(), piece, n);
            n = 0;
            any = true;
        }
    }
    s.insertRaw(s.length(), piece, n);
    return in;
}

std::istream& RtStr::readLine(std::istream& in)
{
    const int eof = std::char_traits<char>::eof();
    bool first = true;
    for (;;) {
        char piece[256];
        piece[0] = '\0';
        // Takes up to 255 characters and leaves the '\n' unread, so longer lines need several
        // rounds.
        in.get(piece, sizeof piece, '\n');
        // Nothing was left. On the first round the handle becomes null and the stream keeps its
        // end and fail bits, which tells the caller that there are no more lines.
        if (in.eof() && piece[0] == '\0') {
            if (first)
                release();
            else
                in.clear();
            return in;
        }
        // get() sets the fail bit when it stores no character, as on an empty line; clearing it
        // makes that a valid line of length 0.
        if (in.fail() || in.bad()) {
            in.clear();
            piece[0] = '\0';
        }
        int n = int(std::strlen(piece));
        int next = in.peek();
        // A last line without a line break is still a good read; the next call reports the end.
        if (next == eof)
            in.clear();
        // Only a '\r' that really ends the line is a line end: a piece cut
        // by its length may have a '\r' that the line goes on after.
        if (n > 0 && piece[n - 1] == '\r' && (n < 255 || next == '\n' || next == eof))
            piece[--n] = '\0';
        if (first)
            *this = piece;
        else
            insertRaw(length(), piece, n);
        first = false;

        if (next == '\n') {
            in.get();
            return in;
        }
        // Only a full piece of 255 characters can be followed by an unread '\r', since get() stops
        // early at nothing but '\n' or the end. It may be the first half of a "\r\n" split between
        // two pieces.
        if (next == '\r') {
            in.get();
            if (in.peek() == '\n') {
                in.get();
                return in;
            }
            if (in.peek() == eof) {
                in.clear();
                return in;
            }
            // A carriage return that the line goes on after is text.
            insertRaw(length(), "\r", 1);
        }
        if (next == eof)
            return in;
    }
}

std::istream& RtStr::readUntil(std::istream& in, int maxLen, char delimiter)
{
    // maxLen includes the terminator, so at most maxLen - 1 characters are read. Below 1, the
    // stream is not touched.
    if (maxLen < 1) {
        *this = "";
        return in;
    }
    char* buf = new char[maxLen];
    buf[0] = '\0';
    // The delimiter stays unread in the stream, and the caller has to step over it before reading
    // the next part.
    in.get(buf, maxLen, delimiter);
    *this = buf;
    delete[] buf;
    return in;
}

// ---------------------------------------------------------------------------
// Locale

void RtFixLocale()
{
    // Set before the work is done, so the message about a missing LANG is not repeated on later
    // calls.
    static bool done = false;
    if (done)
        return;
    done = true;
    const char* lang = std::getenv("LANG");
    if (!lang) {
        std::fputs("LANG environment variable is not defined!\n", stderr);
        return;
    }
    char name[32];
    std::strncpy(name, lang, 31);
    name[31] = '\0';
    if (char* dot = std::strchr(name, '.'))
        *dot = '\0';
    if (name[0] == '\0')
        return;
    // Changes the locale of the whole process. In the POSIX locale strcoll() orders by byte value,
    // as strcmp() does.
    if (const char* now = std::setlocale(LC_ALL, "POSIX")) {
        // setlocale's answer is overwritten by the next call: copy it first.
        RtStr keep(now);
        setenv("LANG", keep.c_str(), 1);
    }
}

// ---------------------------------------------------------------------------
// Searching

bool RtStr::find(const char* t, int* pos) const
{
    // On failure pos is left alone. Positions count from this handle's start, not from the start
    // of the buffer.
    if (!m_rep || !t)
        return false;
    const char* p = std::strstr(c_str(), t);
    if (!p)
        return false;
    if (pos)
        *pos = int(p - c_str());
    return true;
}

bool RtStr::findChar(char c, int* pos) const
{
    // strchr() would find the terminator for '\0', which is not part of the text.
    if (!m_rep || c == '\0')
        return false;
    const char* p = std::strchr(c_str(), c);
    if (!p)
        return false;
    if (pos)
        *pos = int(p - c_str());
    return true;
}

bool RtStr::findNthChar(char c, int n, int* pos) const
{
    // n counts from 1: the second '.' in "a.b.c" is at position 3.
    if (!m_rep || c == '\0' || n < 1)
        return false;
    const char* s = c_str();
    for (int i = 0; s[i]; ++i) {
        if (s[i] == c && --n == 0) {
            if (pos)
                *pos = i;
            return true;
        }
    }
    return false;
}

bool RtStr::findLastChar(char c, int* pos) const
{
    if (!m_rep || c == '\0')
        return false;
    const char* p = std::strrchr(c_str(), c);
    if (!p)
        return false;
    if (pos)
        *pos = int(p - c_str());
    return true;
}

// INT_MAX stands for "not there", so the answer must be tested before it serves as an index.
int RtStr::lastIndexOf(char c) const
{
    int pos;
    return findLastChar(c, &pos) ? pos : INT_MAX;
}

int RtStr::count(char c) const
{
    int n = 0;
    if (c != '\0')
        for (const char* s = text(); *s; ++s)
            n += *s == c;
    return n;
}

bool RtStr::findFirstDigit(int* pos) const
{
    const char* s = text();
    for (int i = 0; s[i]; ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i]))) {
            if (pos)
                *pos = i;
            return true;
        }
    }
    return false;
}

int RtStr::trailingSlashCount() const
{
    const char* s = text();
    int n = length();
    int k = 0;
    while (k < n && s[n - 1 - k] == '/')
        ++k;
    return k;
}

bool RtStr::endsWith(const RtStr& tail) const
{
    int n = length();
    int m = tail.length();
    if (m > n)
        return false;
    // Equal lengths remain to be compared here, so strcmp() tests the whole tail. An empty or null
    // tail matches any string.
    return std::strcmp(text() + n - m, tail.text()) == 0;
}

// ---------------------------------------------------------------------------
// Editing in place

RtStr& RtStr::remove(int pos, int cnt)
{
    if (!m_rep)
        return *this;
    int len = length();
    // A start outside the text is ignored here, not moved into range as splice() does.
    if (pos < 0 || pos > len || cnt <= 0)
        return *this;
    if (cnt > len - pos)
        cnt = len - pos;
    // Dropping the front of a string only moves its start while that start
    // stays in the first half of the buffer (or the buffer is shared).
    if (pos == 0
        && (m_rep->refs() > 1 || uint64_t(m_offset + cnt) < (m_rep->size() - 1) / 2)) {
        // With "abcdefgh" (size 9) the limit is 4: dropping 3 characters only moves the offset,
        // dropping 4 really moves the bytes. This keeps repeated cutting at the front cheap, while
        // an unshared buffer does not fill up with dead text.
        m_offset += cnt;
        return *this;
    }
    splice(pos, cnt, nullptr, 0);
    return *this;
}

RtStr& RtStr::removeFirst(const char* t)
{
    int pos;
    if (t && *t && find(t, &pos))
        remove(pos, int(std::strlen(t)));
    return *this;
}

RtStr& RtStr::replace(int pos, int cnt, const char* t)
{
    // A null t simply removes the characters.
    splice(pos, cnt, t ? t : "", t ? int(std::strlen(t)) : 0);
    return *this;
}

RtStr& RtStr::replaceFirst(const char* pattern, const char* t)
{
    int pos;
    if (!pattern || !*pattern || !find(pattern, &pos))
        return *this;
    replace(pos, int(std::strlen(pattern)), t);
    return *this;
}

RtStr& RtStr::replaceAll(const char* pattern, const char* t)
{
    if (!m_rep || !pattern || !*pattern)
        return *this;
    if (!t)
        t = "";
    // Pattern or replacement may be a piece of this string: keep copies.
    RtStr pat(pattern);
    RtStr with(t);
    pattern = pat.c_str();
    int lp = pat.length();
    int lt = with.length();
    int from = 0;
    for (;;) {
        // Fetched anew each round, because splice() may have moved the buffer. Replacing "a" by
        // "aa" in "aaa" takes from through 2, 4 and 6 and ends with six letters.
        const char* s = c_str();
        const char* hit = std::strstr(s + from, pattern);
        if (!hit)
            break;
        int pos = int(hit - s);
        splice(pos, lp, with.c_str(), lt);
        from = pos + lt;  // never search the inserted text again
    }
    return *this;
}

RtStr& RtStr::insertChar(int pos, char c)
{
    // A zero byte inside the text would make length() and the C functions disagree, so it is
    // refused.
    if (c != '\0')
        splice(pos, 0, &c, 1);
    return *this;
}

RtStr& RtStr::prependChars(int n, char c)
{
    if (n > 0 && c != '\0') {
        char* block = new char[n];
        std::memset(block, c, n);
        splice(0, 0, block, n);
        delete[] block;
    }
    return *this;
}

RtStr& RtStr::appendChars(int n, char c)
{
    if (n > 0 && c != '\0') {
        char* block = new char[n];
        std::memset(block, c, n);
        ensureBuffer();
        splice(length(), 0, block, n);
        delete[] block;
    }
    return *this;
}

RtStr& RtStr::appendField(const char* t, int width)
{
    if (!t || width <= 0)
        return *this;
    // Writes a column of exactly width characters: for a width of 5, "abc" gets two blanks, and
    // for a width of 2 it is cut to "ab".
    int n = int(std::strlen(t));
    ensureBuffer();
    if (n >= width) {
        splice(length(), 0, t, width);
    } else {
        splice(length(), 0, t, n);
        appendChars(width - n, ' ');
    }
    return *this;
}

RtStr& RtStr::setLength(int n)
{
    if (n < 0)
        n = 0;
    // A null handle becomes a string of n blanks, or an empty one for n = 0.
    ensureBuffer();
    int len = length();
    if (n < len)
        splice(n, len - n, nullptr, 0);
    else if (n > len)
        appendChars(n - len, ' ');
    return *this;
}

RtStr& RtStr::truncateInPlace(int n)
{
    // Only shortens; an n at or beyond the end changes nothing.
    if (!m_rep || n < 0 || n >= length())
        return *this;
    // Cutting a shared buffer would cut the other handles' text too.
    unshare();
    // The offset is added because Rep counts from the start of the buffer, and it is read after
    // unshare(), which may change it.
    m_rep->truncate(uint64_t(m_offset + n));
    return *this;
}

RtStr& RtStr::setAt(int index, char c)
{
    if (!isValidIndex(index))
        return *this;
    if (c == '\0')
        return truncateInPlace(index);  // keeps length() and the text agreed
    unshare();
    m_rep->data()[m_offset + index] = c;
    return *this;
}

RtStr& RtStr::trimLeft(bool stopAtNewline)
{
    const char* s = text();
    int k = 0;
    while (s[k] && std::isspace(static_cast<unsigned char>(s[k]))) {
        // With stopAtNewline, blanks are dropped only up to the first line break, which stays.
        if (stopAtNewline && (s[k] == '\n' || s[k] == '\r'))
            break;
        ++k;
    }
    return remove(0, k);
}

RtStr& RtStr::trimRight()
{
    const char* s = text();
    int n = length();
    while (n > 0 && std::isspace(static_cast<unsigned char>(s[n - 1])))
        --n;
    return truncateInPlace(n);
}

RtStr& RtStr::removeWhitespace()
{
    if (!m_rep)
        return *this;
    const char* s = c_str();
    int len = length();
    // Counted first, so a string without white space is neither copied nor changed.
    int keep = 0;
    for (int i = 0; i < len; ++i)
        keep += !std::isspace(static_cast<unsigned char>(s[i]));
    if (keep == len)
        return *this;
    unshare();
    // Fetched after unshare(). The kept characters slide down within the buffer; j never passes i,
    // so no unread character is overwritten.
    char* d = m_rep->data() + m_offset;
    int j = 0;
    for (int i = 0; i < len; ++i)
        if (!std::isspace(static_cast<unsigned char>(d[i])))
            d[j++] = d[i];
    m_rep->truncate(uint64_t(m_offset + j));
    return *this;
}

RtStr& RtStr::toUpper()
{
    if (!m_rep)
        return *this;
    unshare();
    for (char* d = m_rep->data() + m_offset; *d; ++d)
        if (std::islower(static_cast<unsigned char>(*d)))
            *d = char(*d - 32);
    return *this;
}

RtStr& RtStr::toLower()
{
    if (!m_rep)
        return *this;
    unshare();
    for (char* d = m_rep->data() + m_offset; *d; ++d)
        if (std::isupper(static_cast<unsigned char>(*d)))
            *d = char(*d + 32);
    return *this;
}

RtStr& RtStr::escapeRegex()
{
    static const char* const specials[][2] = {
        {".", "\\."}, {"+", "\\+"}, {"$", "\\$"}, {"^", "\\^"}, {"*", "\\*"},
        {"?", "\\?"}, {"(", "\\("}, {")", "\\)"}, {"{", "\\{"},
    };
    // No replacement contains a character from a later table row, so each special character is
    // escaped once.
    for (const auto& sp : specials)
        replaceAll(sp[0], sp[1]);
    return *this;
}

// ---------------------------------------------------------------------------
// Copies

RtStr RtStr::left(int n) const
{
    // The result has exactly n characters, padded with blanks: left(5) of "abc" is "abc" and two
    // blanks.
    if (n <= 0)
        return RtStr("");
    int len = length();
    if (n <= len)
        return RtStr(text(), n);
    RtStr r(text(), len);
    r.appendChars(n - len, ' ');
    return r;
}

RtStr RtStr::right(int n) const
{
    if (n < 1)
        return RtStr("");
    int len = length();
    if (!m_rep || n >= len)
        return *this;
    // Shares the buffer and only moves the start: right(3) of "hello" adds 2 to the offset. Unlike
    // left(), it never pads.
    RtStr r(*this);
    r.m_offset += len - n;
    return r;
}

RtStr RtStr::mid(int pos) const
{
    int len = length();
    if (pos >= len)
        return RtStr("");
    if (pos <= 0)
        return *this;
    return right(len - pos);
}

RtStr RtStr::mid(int pos, int cnt) const
{
    // A count of 0 or less gives the whole string. Otherwise the result is padded to cnt
    // characters: mid(3, 4) of "hello" is "lo" and two blanks, where substring(3, 4) is just "lo".
    if (cnt <= 0)
        return *this;
    int len = length();
    if (pos < 0)
        pos = 0;
    RtStr r("");
    if (pos < len)
        r.insertRaw(0, text() + pos, cnt < len - pos ? cnt : len - pos);
    r.appendChars(cnt - r.length(), ' ');
    return r;
}

RtStr RtStr::dropRight(int n) const
{
    if (!m_rep)
        return RtStr();
    if (n <= 0)
        return *this;
    int len = length();
    // Dropping more characters than there are gives an empty string; only a null handle gives
    // null.
    return RtStr(text(), n < len ? len - n : 0);
}

RtStr RtStr::removed(int pos, int cnt) const
{
    // The copy shares the buffer until remove() has to change bytes, so this string is not
    // affected.
    RtStr r(*this);
    r.remove(pos, cnt);
    return r;
}

RtStr RtStr::substring(int pos, int cnt) const
{
    int len = length();
    if (pos < 0)
        pos = 0;
    if (pos >= len || cnt <= 0)
        return RtStr("");
    if (cnt > len - pos)
        cnt = len - pos;
    return RtStr(text() + pos, cnt);
}

// ---------------------------------------------------------------------------
// Tokens and lines

bool RtStr::findToken(const char* delimiters, const char*& start, const char*& end) const
{
    const char* d = delimiters ? delimiters : "";
    const char* s = text();
    // Leading delimiters are skipped, so no token is empty. The pointers handed back lie in this
    // buffer and hold only until the next edit.
    s += std::strspn(s, d);
    if (!*s) {
        start = nullptr;
        end = nullptr;
        return false;
    }
    start = s;
    end = s + std::strcspn(s, d);
    return true;
}

RtStr RtStr::firstToken(const char* delimiters) const
{
    const char* start;
    const char* end;
    if (!m_rep || !findToken(delimiters, start, end))
        return RtStr();
    return RtStr(start, int(end - start));
}

RtStr RtStr::takeToken(const char* delimiters)
{
    if (!m_rep)
        return RtStr();
    const char* start;
    const char* end;
    // Only delimiters were left: the handle becomes null, so a loop over the tokens can end on a
    // null result.
    if (!findToken(delimiters, start, end)) {
        release();
        return RtStr();
    }
    // Copied out before the front is removed. From " a b" split at blanks this takes "a" and drops
    // the leading blank, the token and one delimiter, which leaves "b".
    RtStr token(start, int(end - start));
    if (!*end)
        release();
    else
        remove(0, int(end - c_str()) + 1);
    return token;
}

RtStr RtStr::takeLine()
{
    if (!m_rep)
        return RtStr();
    int pos;
    // A text without a line break is the last line, and the handle is null after it. So "a\n"
    // yields "a", then an empty line, then null.
    const bool whole = !findChar('\n', &pos);
    RtStr line = whole ? RtStr() : RtStr(c_str(), pos);
    if (whole) {
        // The whole text: hand the buffer reference over to the result.
        line.m_rep = m_rep;
        line.m_offset = m_offset;
        m_rep = nullptr;
        m_offset = 0;
    } else {
        remove(0, pos + 1);
    }
    return line;
}

// ---------------------------------------------------------------------------
// Conversions

bool RtTextToDouble(std::string_view text, double& value, bool allowNonFinite)
{
    std::string_view rest = text;
    // strtod's result and end, from_chars' speed.
    if (!RtConvertNumber(rest, value) || (!rest.empty() && rest[0] != '\0'))
        return false;
    return allowNonFinite || std::isfinite(value);
}

bool RtTextToFloat(std::string_view text, float& value, bool allowNonFinite)
{
    double d;
    bool ok = RtTextToDouble(text, d, allowNonFinite);
    // A double beyond the float range becomes an infinite float, not UB.
    if (std::isfinite(d) && std::fabs(d) > double(FLT_MAX))
        value = d > 0 ? HUGE_VALF : -HUGE_VALF;
    else
        value = float(d);
    // A finite double such as 1e39 lies beyond the float range and becomes infinite above, so it
    // is refused unless allowNonFinite is set.
    return ok && (allowNonFinite || std::isfinite(value));
}

bool RtStr::toDouble(double& value, bool allowNonFinite) const
{
    return RtTextToDouble(std::string_view(text(), size_t(length())), value, allowNonFinite);
}

bool RtStr::toFloat(float& value, bool allowNonFinite) const
{
    return RtTextToFloat(std::string_view(text(), size_t(length())), value, allowNonFinite);
}

bool RtStr::toLong(long& value) const
{
    const char* s = text();
    char* end = nullptr;
    // strtol() sets errno only on a range error and never resets it, so an older value has to be
    // cleared first.
    errno = 0;
    value = std::strtol(s, &end, 10);
    // Fails when there were no digits or when anything follows them. value has been written even
    // then.
    if (end == s || *end)
        return false;
    return errno != ERANGE;  // a clamped LONG_MAX is not the text's value
}

namespace {

int clampToInt(long v)
{
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int(v));
}

} // namespace

bool RtStr::toInt(int& value) const
{
    long v;
    bool ok = toLong(v);
    // Beyond 32 bits: refused, not wrapped into some unrelated int.
    value = clampToInt(v);
    // For "3000000000" value is INT_MAX and the answer is false.
    return ok && v >= INT_MIN && v <= INT_MAX;
}

bool RtStr::toHexInt(int& value) const
{
    const char* s = text();
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 16);
    // Hex texts up to FFFFFFFF are 32-bit patterns, so take them modulo 2^32.
    bool inRange = errno != ERANGE && v >= long(INT_MIN) && v <= long(UINT32_MAX);
    // "FFFFFFFF" becomes -1 and is accepted; "1FFFFFFFF" does not fit in 32 bits, so value is
    // INT_MAX and the answer is false.
    value = inRange ? int(int64_t(uint32_t(v))) : clampToInt(v);
    if (end == s || *end)
        return false;
    return inRange;
}

bool RtStr::toIntPrefix(int& value, int& used) const
{
    // Reads a leading number and tells how many characters it took: "12ab" gives 12 and 2. A text
    // without digits succeeds with 0 and 0, so callers must look at used; it is not set on a range
    // error.
    const char* s = text();
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    value = clampToInt(v);
    // Digits beyond the int range count as a range error too.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    used = int(end - s);
    return true;
}

bool RtStr::toBool(bool& value) const
{
    // An unknown word or a null handle leaves value as it was.
    if (!m_rep)
        return false;
    static const char* const yes[] = {"1", "TRUE", "ON", "YES"};
    static const char* const no[] = {"0", "FALSE", "OFF", "NO"};
    for (const char* t : yes)
        if (compareNoCase(t) == 0) {
            value = true;
            return true;
        }
    for (const char* t : no)
        if (compareNoCase(t) == 0) {
            value = false;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------------------
// Layout and ordering

RtStr RtStr::wordWrap(int width, int tabWidth) const
{
    RtStr r("");
    const char* s = text();
    int len = length();
    if (tabWidth < 1)
        tabWidth = 1;
    int i = 0;
    for (;;) {
        // i is the start of the output line, k the character looked at, j the column reached and b
        // the last possible break. At width 5, "aaa bbb ccc" passes the limit at the second 'b'
        // with b at 3, so "aaa" is written and the next line starts at index 4.
        int k = i;
        int j = 0;
        int b = i;
        bool atEnd = false;
        for (;;) {
            if (k >= len) {
                atEnd = true;
                break;
            }
            char c = s[k];
            if (c == ' ' || c == '\t' || c == '\n')
                b = k;
            // A tab goes to the next tab stop: with stops every 8 columns, column 3 becomes 8.
            if (c == '\t')
                j = tabWidth * (j / tabWidth + 1);
            else
                ++j;
            // While b is still i no break has been found, so a word wider than the line is kept
            // whole up to the next white space.
            if ((c != '\n' && j <= width) || b == i) {
                ++k;
                continue;
            }
            break;
        }
        if (atEnd) {
            r.insertRaw(r.length(), s + i, len - i);
            return r;
        }
        r.insertRaw(r.length(), s + i, b - i);
        r.append("\n");
        // The blanks at the break are dropped, and so is one line break after them, because "\n"
        // has just been written and would otherwise be doubled. As b lies beyond i here, each
        // round moves forward.
        int q = b;
        while (q < len && (s[q] == ' ' || s[q] == '\t'))
            ++q;
        if (q < len && s[q] == '\n')
            ++q;
        i = q;
    }
}

RtStr& RtStr::removeCommonIndent()
{
    if (!m_rep)
        return *this;
    RtDArray<RtStr> lines;
    RtStr rest(*this);
    for (;;) {
        RtStr line = rest.takeLine();
        // takeLine() answers null only after the last line; empty lines are not null.
        if (line.isNull())
            break;
        lines.append(line);
    }

    // Each round strips one kind of white space. Two lines that start with two blanks and a tab
    // lose the blanks in the first round and the tab in the second; the third finds a least indent
    // of 0 and stops.
    for (;;) {
        char indent = '\0';
        int least = INT_MAX;
        bool counted = false;
        for (int i = 0; i < lines.count; ++i) {
            const RtStr& l = lines.data[i];
            // Empty lines have no indent and must not bring the common one down to 0.
            if (l.length() == 0)
                continue;
            const char* s = l.c_str();
            if (indent == '\0' && std::isspace(static_cast<unsigned char>(s[0])))
                indent = s[0];
            int n = 0;
            while (indent != '\0' && s[n] == indent)
                ++n;
            counted = true;
            if (n < least)
                least = n;
        }
        if (!counted || least == 0)
            break;
        for (int i = 0; i < lines.count; ++i)
            if (lines.data[i].length() > 0)
                lines.data[i] = lines.data[i].right(lines.data[i].length() - least);
    }

    RtStr joined("");
    for (int i = 0; i < lines.count; ++i) {
        // A line break goes in only once there is text, so empty lines before the first text
        // disappear and later ones stay.
        if (joined.length() > 0)
            joined.append("\n");
        joined.append(lines.data[i]);
    }
    *this = joined;
    return *this;
}

int RtStr::compareNatural(const RtStr& other) const
{
    if (*this == other)
        return 0;
    // The copies share the buffers, and cutting at their front mostly moves offsets.
    RtStr a(*this);
    RtStr b(other);
    for (;;) {
        int pa, pb;
        // Numbers are compared only where both texts have their first digit at the same place;
        // otherwise the plain comparison below decides.
        if (!a.findFirstDigit(&pa) || !b.findFirstDigit(&pb) || pa != pb)
            break;
        int r = std::strncmp(a.text(), b.text(), pa);
        if (r != 0)
            return sign(r);
        a.remove(0, pa);
        b.remove(0, pb);
        int va, ca, vb, cb;
        if (!a.toIntPrefix(va, ca) || !b.toIntPrefix(vb, cb))
            break;
        // "file9" and "file10" have the same four letters before the digits, then 9 against 10
        // gives -1, where a plain comparison would put "file10" first.
        if (va != vb)
            return va > vb ? 1 : -1;
        a.remove(0, ca);
        b.remove(0, cb);
        bool ea = a.length() == 0;
        bool eb = b.length() == 0;
        // With equal numbers, the text that ends here comes first. Leading zeros do not count, so
        // "a01" and "a1" compare as 0.
        if (ea || eb)
            return ea == eb ? 0 : (ea ? -1 : 1);
    }
    return sign(std::strcmp(a.text(), b.text()));
}

// ---------------------------------------------------------------------------
// Splitting and numbered names

RtDArray<RtStr> RtSplit(const RtStr& text, char separator)
{
    RtDArray<RtStr> pieces;
    // Null gives no pieces, but an empty text gives one empty piece. Neighbouring separators give
    // empty pieces too: "a,,b" split at ',' is "a", "" and "b".
    if (text.isNull())
        return pieces;
    const char* s = text.c_str();
    for (;;) {
        const char* p = separator ? std::strchr(s, separator) : nullptr;
        if (!p) {
            pieces.append(RtStr(s));
            break;
        }
        pieces.append(RtStr(s, int(p - s)));
        s = p + 1;
    }
    return pieces;
}

RtDArray<RtStr> RtSplitLines(const RtStr& text)
{
    return RtSplit(text, '\n');
}

void RtSplitTrailingNumber(RtStr& stem, int& number, const RtStr& text)
{
    const char* s = text.c_str();
    int len = text.length();
    int k = len;
    while (k > 0 && std::isdigit(static_cast<unsigned char>(s[k - 1])))
        --k;
    int value, used;
    // Digits too many for an int are kept as part of the stem.
    if (k == len || !RtStr(s + k).toIntPrefix(value, used)) {
        stem = text;
        number = 1;
        return;
    }
    stem = text.left(k);
    number = value;
}

RtStr RtNextNumberedName(const RtStr& text)
{
    RtStr stem;
    int number;
    // "img7" becomes "img8", and "img" becomes "img2" because a missing number counts as 1.
    RtSplitTrailingNumber(stem, number, text);
    RtStr r(stem);
    // Wider than %d so that a stem ending in 2147483647 does not overflow.
    r.appendFormat("%lld", static_cast<long long>(number) + 1);
    return r;
}
