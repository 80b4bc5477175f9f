// The line syntax of the sectioned (v2.00) model file as its large sections
// read it: a cursor into the zero-terminated block text that the keyword
// reader hands over, moved past what each operation consumes. Nothing is
// copied; keywords are case-sensitive and match only whole words; only the
// space character is skipped between tokens unless an operation says
// otherwise. Operations that fail push their errors on the given status (a
// null status is the process-wide one) and leave the cursor as stated.
#ifndef RA_MD_SYNTAX_H
#define RA_MD_SYNTAX_H

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <type_traits>

#include "base/RtArray.h"
#include "base/RtPoint.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"

class RaRecordWriter;
struct RaMDTVertexIndex;

// Whether the newest record of the status is an error: what every reader
// tests after each step.
inline bool RaMDHoldsError(const RtStatus* status)
{
    return (status ? status : &RtGlobalStatus)->newestIsError();
}

// The sections read through the keyword reader compare tags without regard
// to case.
inline bool RaMDIsKeyword(const RtStr& tag, const char* keyword)
{
    return tag.compareNoCase(keyword) == 0;
}

inline bool RaMDHasBlank(const RtStr& s)
{
    return !s.isNull() && (s.findChar(' ') || s.findChar('\t'));
}

// A name entry of those sections: a one-line value without blanks becomes
// the name. A value with blanks gives spacesMessage, then, as a block does,
// invalidMessage; false then, the name unchanged.
bool RaMDTakeName(const RtStr& value, bool isValue, RtStr& name, const char* spacesMessage,
                  const char* invalidMessage, RtStatus* status);

// "Unrecognized key word \"TAG\"."
void RaMDReportUnrecognized(const RtStr& tag, RtStatus* status);

inline bool RaMDIsIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

inline bool RaMDSkipSpaces(const char*& cursor)
{
    while (*cursor == ' ')
        ++cursor;
    return true;
}

// The keyword, not followed by an identifier character; the cursor moves
// past it only on a match.
bool RaMDMatchKeyword(const char*& cursor, const char* keyword);

// A name that runs to the end of the line: anything but blanks, and no
// backslash before the line end. Trailing blanks are allowed; the cursor
// stays on the line end. Otherwise "Names cannot contain spaces." and
// nothing changes.
bool RaMDReadName(const char*& cursor, RtStr& name, RtStatus* status);
// The same, with "Invalid value for " + keyword + "." after a failure.
bool RaMDReadNameValue(const char*& cursor, RtStr& name, const char* keyword, RtStatus* status);
// keyword, ":" at once, spaces, a name. False, cursor unchanged, when the
// keyword or the colon is not there; otherwise true, with the cursor after
// the line on success and at the value after a failure.
bool RaMDReadNameEntry(const char* keyword, RtStr& name, const char*& cursor, RtStatus* status);
// keyword, ":" at once, spaces, a decimal integer in the int range (white
// space, line ends included, may come before it); the rest of the line is
// passed over. The same results as a name entry.
bool RaMDReadIntEntry(const char* keyword, int& value, const char*& cursor, RtStatus* status);

// 1 to 999999999 written with no sign and no leading zero; 0 and
// "Invalid vertex index value." otherwise, cursor unchanged.
int RaMDReadVertexIndex(const char*& cursor, RtStatus* status);
// 1 <= index <= vertexCount, else an error naming the element kind.
bool RaMDCheckVertexIndex(int index, int vertexCount, const char* kind, RtStatus* status);

// A number as strtof reads it (which skips any white space); 0 and
// "Invalid float value." when nothing converts.
float RaMDReadFloat(const char*& cursor, RtStatus* status);
// Three numbers; (0, 0, 0) once the status holds an error.
RtPoint RaMDReadPoint(const char*& cursor, RtStatus* status);
// Three numbers by stream extraction. False without an error when the data
// ends before the first; "Error reading X coordinate." (Y, Z) on the
// process-wide status when one cannot be read otherwise.
bool RaMDReadStreamPoint(std::istream& in, RtPoint& point);

// The rest of a line after a closing brace: spaces and a "#" comment, then
// the line end (passed) or the end of the text. Otherwise false, and with a
// status "Invalid character ('c') trailing '}'.".
bool RaMDEndOfLine(const char*& cursor, RtStatus* status);
// Spaces, "{" and the end of the line; the cursor at the next line.
bool RaMDOpenBlock(const char*& cursor);
// The opening line of a nested block: keyword, spaces, "{".
bool RaMDMatchBlock(const char*& cursor, const char* keyword);

// Passes over an entry nobody reads: a value entry with its continuation
// lines, or a whole block. Returns the position after it; a tag followed
// by neither ":" nor a block gives "No ':' or '{' following tag '...'.".
const char* RaMDSkipEntry(const char* text, RtStatus* status);
// The text of a nested block from its first line up to its closing brace;
// the cursor moves after the closing line. Null and the cursor unchanged
// when the block does not end.
bool RaMDBlockText(RtStr& text, const char*& cursor, const RtStr& tag, RtStatus* status);
// The same without the copy: [begin, end) is the block's text.
bool RaMDBlockBounds(const char*& cursor, const RtStr& tag, RtStatus* status, const char*& begin,
                     const char*& end);

// An entry list: at each entry, after spaces, readEntry(cursor) is offered
// the position and returns true when one of its readers took it; other
// entries are passed over. Ends at a closing brace, at the end of the text
// (both left for the caller) or once the status holds an error.
template <class ReadEntry>
const char* RaMDReadEntries(const char* cursor, RtStatus* status, ReadEntry readEntry)
{
    for (;;) {
        RaMDSkipSpaces(cursor);
        if (!readEntry(cursor)) {
            if (*cursor == '}' || *cursor == '\0')
                return cursor;
            cursor = RaMDSkipEntry(cursor, status);
        }
        if (RaMDHoldsError(status))
            return cursor;
    }
}

// The end of a nested block whose content was read up to the cursor:
// "Unable to read KEY section." after an error, then the closing line.
bool RaMDCloseBlock(const char*& cursor, const char* key, RtStatus* status);

// Makes a[n] a slot of a, growing in doubling steps (the first step to
// first); the caller trims a to the number used, so that a long list costs
// linear time. Slots past those used are never constructed.
template <class T>
void RaMDGrowFor(RtArray<T>& a, int n, int first)
{
    static_assert(std::is_trivially_destructible<T>::value, "unconstructed slots are dropped unseen");
    if (n < a.count)
        return;
    int64_t size = a.count > 0 ? int64_t(a.count) * 2 : first;
    if (size <= n)
        size = int64_t(n) + 1;
    if (size > INT32_MAX)
        size = INT32_MAX;
    a.resizeStorage(int(size));
}

// Everything the stream still holds, for the readers of block text.
std::string RaMDReadRest(std::istream& in);

// Separated by single spaces.
void RaMDWriteIndices(const int* values, int count, std::ostream& out);
void RaMDWriteIndices(const int* values, int count, RaRecordWriter& out);
// vertex "/" texture coordinate, separated by single spaces.
void RaMDWriteIndexPairs(const RaMDTVertexIndex* items, int count, std::ostream& out);
void RaMDWriteIndexPairs(const RaMDTVertexIndex* items, int count, RaRecordWriter& out);

#endif
