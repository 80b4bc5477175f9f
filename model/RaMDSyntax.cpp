/*
 * Provides the small parsing steps and index writers for the model data text. Many of the readers
 * take a cursor into null-terminated text, work on a copy and move the cursor on success, so that
 * a caller can try one reading after another at the same place. The entry readers return whether
 * the entry was there, not whether its value was good; that is left in status. For a block,
 * RaMDMatchBlock takes the keyword and the opening brace, other calls read the entries, and
 * RaMDCloseBlock expects the cursor on the closing brace.
 */
#include "model/RaMDSyntax.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/RtNumberText.h"
#include "base/RtReadTag.h"
#include "model/RaMDGeometry.h"
#include "model/RaRecordIO.h"

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    // One comparison covers both bounds: a character below '0' wraps to a large value, as '/'
    // gives 255.
    return static_cast<unsigned char>(c - '0') < 10u;
}

// White space as strtof skips it.
bool isCSpace(char c)
{
    // The five codes from tab on run up to the carriage return and include the line feed.
    return c == ' ' || static_cast<unsigned char>(c - '\t') < 5u;
}

// Characters strtof may take as part of a number ("nan(...)" included):
// the run of them bounds the text handed to the conversion.
bool mayBeInNumber(char c)
{
    return RaMDIsIdentifierChar(c) || c == '.' || c == '+' || c == '-' || c == '(' || c == ')';
}

// From the first character of a value: past the line end, where a line end
// after a backslash continues the value (but not a backslash that is the
// value's first character); or the end of the text.
const char* skipValueLines(const char* p, const char* valueStart)
{
    for (;;) {
        while (*p && *p != '\n')
            ++p;
        if (!*p)
            return p;
        if (p > valueStart && p[-1] == '\\' && p - 1 != valueStart) {
            ++p;
            continue;
        }
        return p + 1;
    }
}

}  // namespace

bool RaMDTakeName(const RtStr& value, bool isValue, RtStr& name, const char* spacesMessage,
                  const char* invalidMessage, RtStatus* status)
{
    // A value with blanks reports both messages, the one on spaces first. name changes on success
    // alone.
    const bool blank = isValue && RaMDHasBlank(value);
    if (blank)
        RtError(status, "%s", spacesMessage);
    if (!isValue || blank) {
        RtError(status, "%s", invalidMessage);
        return false;
    }
    name = value;
    return true;
}

void RaMDReportUnrecognized(const RtStr& tag, RtStatus* status)
{
    RtAddError(status, RtStr("Unrecognized key word \"") + tag + "\".");
}

bool RaMDMatchKeyword(const char*& cursor, const char* keyword)
{
    const size_t n = std::strlen(keyword);
    // The comparison comes first, so cursor[n] is read when the n characters before it are known
    // to exist. The second test refuses longer words: NAME does not match NAMES.
    if (std::strncmp(cursor, keyword, n) != 0 || RaMDIsIdentifierChar(cursor[n]))
        return false;
    cursor += n;
    return true;
}

// The cursor ends on the line end, not past it. Blanks after the name are dropped, and an entry
// with nothing before the line end gives a name of length 0. On failure name and cursor are
// unchanged.
bool RaMDReadName(const char*& cursor, RtStr& name, RtStatus* status)
{
    const char* p = cursor;
    for (;; ++p) {
        const char c = *p;
        if (isBlank(c) || c == '\n' || c == '\0')
            break;
        if (c == '\\' && p[1] == '\n') {
            RtError(status, "Names cannot contain spaces.");
            return false;
        }
    }
    const char* end = p;
    while (isBlank(*p))
        ++p;
    if (*p != '\n' && *p != '\0') {
        RtError(status, "Names cannot contain spaces.");
        return false;
    }
    name = RtStr(cursor, int(end - cursor));
    cursor = p;
    return true;
}

bool RaMDReadNameValue(const char*& cursor, RtStr& name, const char* keyword, RtStatus* status)
{
    if (RaMDReadName(cursor, name, status))
        return true;
    RtAddError(status, RtStr("Invalid value for ") + keyword + ".");
    return false;
}

bool RaMDReadNameEntry(const char* keyword, RtStr& name, const char*& cursor, RtStatus* status)
{
    const char* p = cursor;
    if (!RaMDMatchKeyword(p, keyword) || *p != ':')
        return false;
    ++p;
    RaMDSkipSpaces(p);
    // On success the line end is passed as well. On failure p still stands at the start of the
    // value, and the cursor moves there, past the keyword.
    if (RaMDReadNameValue(p, name, keyword, status) && *p == '\n')
        ++p;
    cursor = p;
    return true;
}

bool RaMDReadIntEntry(const char* keyword, int& value, const char*& cursor, RtStatus* status)
{
    const char* p = cursor;
    if (!RaMDMatchKeyword(p, keyword) || *p != ':')
        return false;
    ++p;
    RaMDSkipSpaces(p);
    char* end = nullptr;
    // strtol reports overflow through errno but does not clear it, so it is zeroed first and the
    // caller's value is put back afterwards.
    const int saved = errno;
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    const bool range = errno == ERANGE;
    errno = saved;
    // end == p means that there were no digits. Where long is wider than int, the limits catch
    // numbers such as 3000000000 that raise no ERANGE.
    if (end == p || range || v < INT_MIN || v > INT_MAX) {
        RtError(status, "Invalid int value.");
        RtAddError(status, RtStr("Unable to read ") + keyword + ".");
        cursor = p;
        return true;
    }
    value = int(v);
    // The rest of the line after the number is passed over, continuation lines included.
    cursor = skipValueLines(end, p);
    return true;
}

// Returns 0 on failure, which is no index since they start at 1. From 12/7 it returns 12 and
// leaves the cursor on the slash.
int RaMDReadVertexIndex(const char*& cursor, RtStatus* status)
{
    const char* p = cursor;
    RaMDSkipSpaces(p);
    if (*p >= '1' && *p <= '9') {
        int value = 0;
        int digits = 0;
        // Nine digits give at most 999999999, which fits an int; a tenth digit fails the test
        // after the loop.
        while (isDigit(*p) && digits < 9) {
            value = value * 10 + (*p - '0');
            ++p;
            ++digits;
        }
        if (!isDigit(*p)) {
            cursor = p;
            return value;
        }
    }
    RtError(status, "Invalid vertex index value.");
    return 0;
}

bool RaMDCheckVertexIndex(int index, int vertexCount, const char* kind, RtStatus* status)
{
    if (index < 1) {
        RtError(status, "A %s references a vertex using an invalid index (%d).", kind, index);
        return false;
    }
    // An index equal to vertexCount is the last valid one; with no vertices every index fails.
    if (index > vertexCount) {
        RtError(status, "A %s references a vertex (%d) that does not exist.", kind, index);
        return false;
    }
    return true;
}

float RaMDReadFloat(const char*& cursor, RtStatus* status)
{
    RaMDSkipSpaces(cursor);
    const char c = *cursor;
    // A shortcut for plain 0 and 1. The character after it must be a space or line end, so 10 and
    // 0.5 take the full conversion.
    if ((c == '0' || c == '1') && (cursor[1] == ' ' || cursor[1] == '\n')) {
        ++cursor;
        return c == '1' ? 1.0f : 0.0f;
    }
    const char* start = cursor;
    while (isCSpace(*start))
        ++start;
    const char* end = start;
    while (mayBeInNumber(*end))
        ++end;
    std::string_view text(start, size_t(end - start));
    float value = 0.0f;
    if (!RtConvertNumber(text, value)) {
        RtError(status, "Invalid float value.");
        return 0.0f;
    }
    // text now holds what the conversion left over. If it used 3 of 5 characters, 2 remain and the
    // cursor moves to start + 3.
    cursor = end - text.size();
    return value;
}

RtPoint RaMDReadPoint(const char*& cursor, RtStatus* status)
{
    float v[3];
    for (int i = 0; i < 3; ++i) {
        v[i] = RaMDReadFloat(cursor, status);
        // Status is tested because 0.0f is also a proper value. An error it held before the call
        // ends the reading after the first number too.
        if (RaMDHoldsError(status))
            return RtPoint(0.0f, 0.0f, 0.0f);
    }
    return RtPoint(v[0], v[1], v[2]);
}

bool RaMDReadStreamPoint(std::istream& in, RtPoint& point)
{
    static const char* const messages[3] = {"Error reading X coordinate.", "Error reading Y coordinate.",
                                            "Error reading Z coordinate."};
    float v[3];
    for (int i = 0; i < 3; ++i) {
        if (!RtExtractNumber(in, v[i])) {
            // Data that ends before X is the normal end and gives no error. From 1 2 3 4 the first
            // call returns a point; the second takes 4 as X and reports the Y coordinate.
            if (i > 0 || !in.eof())
                RtGlobalError("%s", messages[i]);
            return false;
        }
    }
    point = RtPoint(v[0], v[1], v[2]);
    return true;
}

bool RaMDEndOfLine(const char*& cursor, RtStatus* status)
{
    const char* p = cursor;
    RaMDSkipSpaces(p);
    if (*p == '#')
        while (*p && *p != '\n')
            ++p;
    if (*p == '\n' || *p == '\0') {
        // At the end of the text the cursor stays on the terminating null, so later steps do not
        // run past it.
        cursor = *p ? p + 1 : p;
        return true;
    }
    if (status) {
        const char bad[2] = {*p, '\0'};
        RtAddError(status, RtStr("Invalid character ('") + bad + "') trailing '}'.");
    }
    return false;
}

bool RaMDOpenBlock(const char*& cursor)
{
    const char* p = cursor;
    RaMDSkipSpaces(p);
    if (*p != '{')
        return false;
    ++p;
    // The null status keeps RaMDEndOfLine quiet, as a brace that opens no block is merely no match
    // here.
    if (!RaMDEndOfLine(p, nullptr))
        return false;
    cursor = p;
    return true;
}

bool RaMDMatchBlock(const char*& cursor, const char* keyword)
{
    const char* p = cursor;
    if (!RaMDMatchKeyword(p, keyword) || !RaMDOpenBlock(p))
        return false;
    cursor = p;
    return true;
}

const char* RaMDSkipEntry(const char* text, RtStatus* status)
{
    const char* p = text;
    while (RaMDIsIdentifierChar(*p))
        ++p;
    if (*p == ':') {
        ++p;
        RaMDSkipSpaces(p);
        // p is also given as the value's start, so an empty value ends at its own line.
        return skipValueLines(p, p);
    }
    const RtStr tag(text, int(p - text));
    const char* block = p;
    if (RaMDOpenBlock(block)) {
        const RtTagBlockBounds bounds = RtFindTagBlockEnd(block, tag, status);
        // Equal pointers mean that no closing brace was found; the result is then the start of the
        // block's content.
        return bounds.next == bounds.contentEnd ? block : bounds.next;
    }
    RtReportMissingTagSeparator(tag, status);
    // With no word at text, the result is text itself, so a loop over entries has to go by status
    // to stop.
    return p;
}

bool RaMDBlockBounds(const char*& cursor, const RtStr& tag, RtStatus* status, const char*& begin,
                     const char*& end)
{
    // begin and end point into the caller's text and hold as long as it does. Without a closing
    // brace they and the cursor are left alone.
    const RtTagBlockBounds bounds = RtFindTagBlockEnd(cursor, tag, status);
    if (bounds.next == bounds.contentEnd)
        return false;
    begin = cursor;
    end = bounds.contentEnd;
    cursor = bounds.next;
    return true;
}

bool RaMDBlockText(RtStr& text, const char*& cursor, const RtStr& tag, RtStatus* status)
{
    const char* begin;
    const char* end;
    if (!RaMDBlockBounds(cursor, tag, status, begin, end)) {
        text = RtStr();
        return false;
    }
    text = RtStr(begin, int(end - begin));
    return true;
}

bool RaMDCloseBlock(const char*& cursor, const char* key, RtStatus* status)
{
    // An error from the entries comes first: the cursor may then stand anywhere in the block, and
    // a message about a missing brace would mislead.
    if (RaMDHoldsError(status)) {
        RtAddError(status, RtStr("Unable to read ") + key + " section.");
        return false;
    }
    if (*cursor == '}') {
        const char* p = cursor + 1;
        // A null status would silence RaMDEndOfLine, so the process-wide one takes its place.
        if (RaMDEndOfLine(p, status ? status : &RtGlobalStatus)) {
            cursor = p;
            return true;
        }
    } else {
        RtError(status, "Hit end of file without reading '}'.");
    }
    RtAddError(status, RtStr("Error at end of ") + key + " section.");
    return false;
}

std::string RaMDReadRest(std::istream& in)
{
    std::string text;
    char buffer[65536];
    // The last, short read fails but still delivers bytes, which gcount tells. For 70000 bytes the
    // passes append 65536 and 4464, and a third read gets none.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        text.append(buffer, size_t(in.gcount()));
    return text;
}

void RaMDWriteIndices(const int* values, int count, RaRecordWriter& out)
{
    // Single spaces stand between the numbers and none after the last; a count of 0 writes
    // nothing.
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out << ' ';
        out << values[i];
    }
}

void RaMDWriteIndices(const int* values, int count, std::ostream& out)
{
    RaRecordWriter w(out);
    // Passing w selects the RaRecordWriter overload, so both forms share one loop.
    RaMDWriteIndices(values, count, w);
}

void RaMDWriteIndexPairs(const RaMDTVertexIndex* items, int count, RaRecordWriter& out)
{
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out << ' ';
        // A pair of vertex 3 and texture coordinate 1 is written as 3/1.
        out << items[i].vertexIndex << '/' << items[i].textureCoordIndex;
    }
}

void RaMDWriteIndexPairs(const RaMDTVertexIndex* items, int count, std::ostream& out)
{
    RaRecordWriter w(out);
    RaMDWriteIndexPairs(items, count, w);
}
