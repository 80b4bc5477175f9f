// Helpers on plain NUL-terminated character arrays, and the line-end
// cursors used by the keyword-block scanner.
#ifndef RT_CSTR_H
#define RT_CSTR_H

#include <cstdarg>
#include <cstddef>

// Copy, bounded copy and concatenation. dstSize is the capacity of dst;
// callers pass a destination large enough for the whole result, but the
// capacity is honoured anyway (the result is cut and stays NUL-terminated).
char* RtStrCopy(char* dst, size_t dstSize, const char* src);
// strncpy: at most n bytes, NUL padded up to n, no NUL added when src has
// n or more characters.
char* RtStrNCopy(char* dst, size_t dstSize, const char* src, size_t n);
char* RtStrCat(char* dst, size_t dstSize, const char* src);

int RtVSNPrintf(char* buffer, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
int RtSNPrintf(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Enlarges the malloc block str to hold str followed by text and appends
// text. The old pointer is no longer valid; use the one returned.
char* RtStrAppendRealloc(char* str, const char* text);

// Last occurrence of the character, or null (the terminating NUL is never
// found).
const char* RtStrFindLast(const char* str, int character);
char* RtStrFindLast(char* str, int character);

// malloc copy of the text; null for a null text.
char* RtStrDup(const char* str);

// Cuts trailing white space in place; returns str.
char* RtStrTrimEnd(char* str);

// Case-insensitive comparison; 0 when equal, otherwise the character of b
// minus the character of a at the first difference.
int RtStrCaseCompare(const char* a, const char* b);

// Moves the cursor past the next '\n' or '\r' and returns it; -1 at a byte
// 0xFF (cursor after it) or at the end of the text (cursor on the NUL).
int RtSkipToLineEnd(const char** cursor);
int RtSkipToLineEnd(char** cursor);

// As RtSkipToLineEnd, but a backslash directly before a line end joins the
// next line: returns the first line end that is not escaped. current is the
// character already taken from the text.
int RtSkipToLogicalLineEnd(int current, const char** cursor);
int RtSkipToLogicalLineEnd(int current, char** cursor);

#endif
