/*
 * Bounded copying, heap-string growth and duplication, trimming, searching and line skipping for C
 * strings. The copy and append helpers take the full capacity of the destination, and the two
 * allocating ones abort when memory runs out, so they never return null for that reason. The line
 * skippers share cursorChar and advance the caller's cursor as they consume text.
 */
#include "base/RtCStr.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char* RtStrCopy(char* dst, size_t dstSize, const char* src)
{
    if (dstSize == 0)
        return dst;
    // Truncates to fit: with dstSize 4, "abcdef" becomes "abc" plus the terminator.
    size_t len = strlen(src);
    if (len >= dstSize)
        len = dstSize - 1;
    memcpy(dst, src, len);
    dst[len] = '\0';
    return dst;
}

char* RtStrNCopy(char* dst, size_t dstSize, const char* src, size_t n)
{
    // Follows strncpy: a short src is padded with zeros up to n, but one of n or more characters
    // leaves no terminator.
    if (n > dstSize)
        n = dstSize;
    strncpy(dst, src, n);
    return dst;
}

char* RtStrCat(char* dst, size_t dstSize, const char* src)
{
    // With dstSize 8, "abc" in dst and "defghi" as src, 5 bytes remain, so the result is
    // "abcdefg".
    size_t used = strnlen(dst, dstSize);
    if (used >= dstSize)
        return dst; // no terminator within the capacity: leave it alone
    RtStrCopy(dst + used, dstSize - used, src);
    return dst;
}

int RtVSNPrintf(char* buffer, size_t size, const char* format, va_list args)
{
    // A result of size or more means the text was cut; a negative one is a format error.
    return vsnprintf(buffer, size, format, args);
}

int RtSNPrintf(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

char* RtStrAppendRealloc(char* str, const char* text)
{
    // A null str starts a new string. Otherwise str must come from malloc, and the caller must go
    // on with the returned pointer, as realloc may have moved the block.
    size_t oldLen = str ? strlen(str) : 0;
    size_t addLen = text ? strlen(text) : 0;
    char* grown = static_cast<char*>(realloc(str, oldLen + addLen + 1));
    if (!grown) {
        fputs("\nUnable to allocate memory!\n", stderr);
        abort();
    }
    if (addLen)
        memcpy(grown + oldLen, text, addLen);
    grown[oldLen + addLen] = '\0';
    return grown;
}

const char* RtStrFindLast(const char* str, int character)
{
    if (!str)
        return nullptr;
    const char c = static_cast<char>(character);
    if (c == '\0')
        return nullptr;
    for (const char* p = str + strlen(str); p != str;) {
        --p;
        if (*p == c)
            return p;
    }
    return nullptr;
}

char* RtStrFindLast(char* str, int character)
{
    return const_cast<char*>(RtStrFindLast(static_cast<const char*>(str), character));
}

char* RtStrDup(const char* str)
{
    if (!str)
        return nullptr;
    size_t n = strlen(str) + 1;
    char* copy = static_cast<char*>(malloc(n));
    if (!copy) {
        fputs("\nUnable to allocate memory!\n", stderr);
        abort();
    }
    memcpy(copy, str, n);
    return copy;
}

char* RtStrTrimEnd(char* str)
{
    if (!str)
        return str;
    size_t len = strlen(str);
    // The cast matters: isspace is undefined for negative char values.
    while (len > 0 && isspace(static_cast<unsigned char>(str[len - 1])))
        --len;
    str[len] = '\0';
    return str;
}

int RtStrCaseCompare(const char* a, const char* b)
{
    while (*a && *b
           && toupper(static_cast<unsigned char>(*a)) == toupper(static_cast<unsigned char>(*b))) {
        ++a;
        ++b;
    }
    return static_cast<signed char>(*b) - static_cast<signed char>(*a);
}

namespace {

// A byte of the text as the cursors see it: 0xFF reads as -1, like EOF.
inline int cursorChar(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u == 0xFF ? -1 : u;
}

} // namespace

int RtSkipToLineEnd(const char** cursor)
{
    for (;;) {
        char c = **cursor;
        // The terminator is not consumed, so a repeated call again answers -1. A 0xFF byte also
        // gives -1, but the cursor has moved past it.
        if (c == '\0')
            return -1;
        ++*cursor;
        int ch = cursorChar(c);
        if (ch == '\n' || ch == '\r' || ch == -1)
            return ch;
    }
}

int RtSkipToLineEnd(char** cursor)
{
    return RtSkipToLineEnd(const_cast<const char**>(cursor));
}

int RtSkipToLogicalLineEnd(int current, const char** cursor)
{
    // current is the character already taken, and the cursor stands on the one after it. With
    // current 'a' and a backslash, newline, "b", newline ahead, the first newline is skipped as
    // escaped and the second is returned.
    for (;;) {
        if (current == '\n' || current == '\r')
            return current;
        if (current == -1)
            return -1;
        if (**cursor == '\0')
            return -1;
        int taken = cursorChar(*(*cursor)++);
        if (current == '\\' && (taken == '\n' || taken == '\r')) {
            // Escaped line end: the line goes on with the next character.
            if (**cursor == '\0')
                return -1;
            current = cursorChar(*(*cursor)++);
        } else {
            current = taken;
        }
    }
}

int RtSkipToLogicalLineEnd(int current, char** cursor)
{
    return RtSkipToLogicalLineEnd(current, const_cast<const char**>(cursor));
}
