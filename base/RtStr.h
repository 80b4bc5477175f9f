// RtStr: reference-counted, copy-on-write string handle.
//
// A handle points at a shared buffer (RtStr::Rep) and carries a start offset
// into it, so a suffix of a string costs no copy. A default-constructed
// string is null (no buffer) and differs from the empty string "".
#ifndef RT_STR_H
#define RT_STR_H

#include <cstdarg>
#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "base/RtArray.h"

#if defined(__GNUC__)
#define RT_PRINTF_FORMAT(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define RT_PRINTF_FORMAT(fmt, first)
#endif

class RtAbstractEnv;

class RtStr
{
public:
    // The shared character buffer. Storage holds size rounded up to a
    // multiple of 4 bytes; nothing else is reserved.
    class Rep
    {
    public:
        explicit Rep(const char* text);            // size = strlen + 1
        Rep(const char* text, uint64_t n);         // n bytes, then a NUL
        ~Rep();
        Rep(const Rep&) = delete;
        Rep& operator=(const Rep&) = delete;

        char* data() { return m_data; }
        const char* data() const { return m_data; }
        uint64_t size() const { return m_size; }   // text length + 1
        uint64_t length() const { return m_size - 1; }
        int32_t refs() const { return m_refs; }
        void addRef() { ++m_refs; }
        int32_t dropRef() { return --m_refs; }     // returns the refs left

        // Sets the size. Growing past the storage at least doubles it, so a
        // text built piece by piece costs time in proportion to its length;
        // shrinking to a quarter of the storage or less gives it back. The caller
        // writes the terminating NUL where it needs it.
        void resize(uint64_t newSize);
        void grow(uint64_t n) { resize(m_size + n); }
        void extend(uint64_t n);                   // grow and NUL at the new end
        void truncate(uint64_t pos);               // NUL at pos, size pos + 1
        void assign(const char* text);
        void freeData();

        uint64_t capacity() const { return m_capacity; }
        static uint64_t capacityFor(uint64_t size) { return (size + 3) & ~uint64_t(3); }

    private:
        void reallocate(uint64_t capacity, uint64_t newSize);

        char* m_data;
        uint64_t m_size;
        int32_t m_refs;
        uint64_t m_capacity;
    };

    RtStr() : m_rep(nullptr), m_offset(0) {}
    RtStr(const char* text);                       // null pointer: null string
    RtStr(const char* text, int n);                // first n bytes
    RtStr(const RtStr& other);
    ~RtStr() { release(); }

    RtStr& operator=(const RtStr& other);
    RtStr& operator=(const char* text);
    void shareFrom(const RtStr& other);

    void release();
    void unshare();                                // copy-on-write step

    // Buffer access for code that writes characters in place: unshare()
    // first when rep()->refs() > 1, then write at rep()->data() + offset().
    Rep* rep() const { return m_rep; }
    int64_t offset() const { return m_offset; }

    bool isNull() const { return m_rep == nullptr; }
    int length() const;
    int size() const { return length() + 1; }
    const char* c_str() const { return m_rep ? m_rep->data() + m_offset : nullptr; }
    char operator[](int i) const { return m_rep->data()[m_offset + i]; }
    bool isValidIndex(int i) const { return i >= 0 && i < length(); }
    char* dup() const;                             // new[] copy, caller deletes
    void verify() const;

    bool operator==(const char* text) const;
    bool operator==(const RtStr& other) const;
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator!=(const RtStr& other) const { return !(*this == other); }
    bool operator<(const char* text) const;
    bool operator<(const RtStr& other) const;
    bool operator<=(const char* text) const;
    bool operator<=(const RtStr& other) const;
    bool operator>(const char* text) const;
    bool operator>(const RtStr& other) const;
    bool operator>=(const char* text) const;
    bool operator>=(const RtStr& other) const;

    int compare(const char* text) const;
    int compare(const char* text, int n) const;
    int comparePrefix(const char* text) const;
    int compareNoCase(const char* text) const;
    int compareNoCase(const char* text, int n) const;
    int compareNoCasePrefix(const char* text) const;
    int collate(const char* text) const;

    RtStr& append(const char* text);
    RtStr& append(const RtStr& text) { return append(text.c_str()); }
    RtStr& operator+=(const char* text) { return append(text); }
    RtStr& operator+=(const RtStr& text) { return append(text.c_str()); }

    RtStr& insertRaw(int pos, const char* bytes, int n);
    RtStr& insert(int pos, const char* text);
    RtStr& insert(int pos, const char* text, int n);

    // printf-style, through a 1024-byte buffer: at most 1023 characters.
    RtStr& format(const char* fmt, ...) RT_PRINTF_FORMAT(2, 3);
    RtStr& appendFormat(const char* fmt, ...) RT_PRINTF_FORMAT(2, 3);

    // One line; "\r\n" loses its "\r"; null after the last line.
    std::istream& readLine(std::istream& in);
    // At most maxLen - 1 characters up to (not including) the delimiter.
    std::istream& readUntil(std::istream& in, int maxLen, char delimiter = '\n');

    // --- searching ---
    bool find(const char* text, int* pos = nullptr) const;
    bool findChar(char c, int* pos = nullptr) const;
    bool findNthChar(char c, int n, int* pos = nullptr) const;   // n counts from 1
    bool findLastChar(char c, int* pos = nullptr) const;
    int lastIndexOf(char c) const;                 // 2147483647 when absent
    int count(char c) const;
    bool findFirstDigit(int* pos = nullptr) const;
    int trailingSlashCount() const;
    bool endsWith(const RtStr& tail) const;

    // --- editing in place ---
    RtStr& remove(int pos, int count);
    RtStr& removeAt(int pos) { return remove(pos, 1); }
    RtStr& removeRange(int begin, int end) { return remove(begin, end - begin); }
    RtStr& removeFirst(const char* text);
    RtStr& replace(int pos, int count, const char* text);
    RtStr& replaceFirst(const char* pattern, const char* text);
    RtStr& replaceAll(const char* pattern, const char* text);
    RtStr& insertChar(int pos, char c);
    RtStr& prependChars(int count, char c);
    RtStr& appendChars(int count, char c);
    RtStr& appendField(const char* text, int width);
    RtStr& setLength(int n);
    RtStr& truncateInPlace(int n);
    RtStr& setAt(int index, char c);
    RtStr& trimLeft(bool stopAtNewline = false);
    RtStr& trimRight();
    RtStr& removeWhitespace();
    RtStr& toUpper();
    RtStr& toLower();
    RtStr& escapeRegex();

    // --- copies ---
    RtStr left(int n) const;
    RtStr right(int n) const;                      // shares the buffer
    RtStr mid(int pos) const;                      // shares the buffer
    RtStr mid(int pos, int count) const;
    RtStr dropRight(int n) const;
    RtStr removed(int pos, int count) const;
    RtStr substring(int pos, int count) const;

    // --- tokens and lines ---
    // start is null when only delimiters are left; else [start, end) is the token.
    bool findToken(const char* delimiters, const char*& start, const char*& end) const;
    RtStr firstToken(const char* delimiters) const;
    RtStr takeToken(const char* delimiters);
    RtStr takeLine();

    // --- conversions (true on success) ---
    bool toDouble(double& value, bool allowNonFinite = false) const;
    bool toFloat(float& value, bool allowNonFinite = false) const;
    bool toLong(long& value) const;
    bool toInt(int& value) const;
    bool toHexInt(int& value) const;
    bool toIntPrefix(int& value, int& used) const;
    bool toBool(bool& value) const;

    // --- layout and ordering ---
    RtStr wordWrap(int width, int tabWidth) const;
    RtStr& removeCommonIndent();
    int compareNatural(const RtStr& other) const;

    // Length of the leading identifier (letter or '_', then letters, digits,
    // '_'); defined with the keyword reader.
    int identifierLength() const;

    // $NAME references and directory prefixes, defined with the environment
    // code. A null environment means the process environment.
    void expandEnvVars(bool removeTrailingSlashes = true);
    void expandEnvVars(RtAbstractEnv* env, bool removeTrailingSlashes = true);
    bool collapseEnvPrefix(const char* varName);
    bool collapseEnvPrefix(const char* varName, RtAbstractEnv* env);

private:
    const char* text() const { return m_rep ? m_rep->data() + m_offset : ""; }
    void ensureBuffer();
    void splice(int pos, int count, const char* bytes, int n);
    void assignFormatted(const char* fmt, va_list args);

    Rep* m_rep;
    int64_t m_offset;
};

bool operator==(const char* text, const RtStr& s);
bool operator!=(const char* text, const RtStr& s);
bool operator<(const char* text, const RtStr& s);
bool operator<=(const char* text, const RtStr& s);
bool operator>(const char* text, const RtStr& s);
bool operator>=(const char* text, const RtStr& s);

RtStr operator+(const RtStr& a, const char* b);
RtStr operator+(const RtStr& a, const RtStr& b);
RtStr operator+(const char* a, const RtStr& b);

RtStr RtVFormat(const char* fmt, va_list args);

std::ostream& operator<<(std::ostream& out, const RtStr& s);
std::istream& operator>>(std::istream& in, RtStr& s);

// RtStr::toDouble and RtStr::toFloat of a piece of text: all of it (up to
// a zero byte) must be the number.
bool RtTextToDouble(std::string_view text, double& value, bool allowNonFinite = false);
bool RtTextToFloat(std::string_view text, float& value, bool allowNonFinite = false);

// Switches the process to the POSIX locale once, when LANG names a locale.
void RtFixLocale();

// Pieces between separators; empty pieces are kept.
RtDArray<RtStr> RtSplit(const RtStr& text, char separator);
RtDArray<RtStr> RtSplitLines(const RtStr& text);
// "cam12" gives "cam" and 12; a text without trailing digits gives itself and 1.
void RtSplitTrailingNumber(RtStr& stem, int& number, const RtStr& text);
// "Camera" gives "Camera2", "Camera9" gives "Camera10".
RtStr RtNextNumberedName(const RtStr& text);

#endif
