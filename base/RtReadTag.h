// Keyword-file reader: entries of "TAG: value" lines and "TAG {" ... "}"
// blocks below the data-file header, and the value parsers that take typed
// values off the front of a text.
//
// Every parser first removes leading white space (line feeds included),
// unless noted otherwise, and on success removes what it consumed, leaving
// the rest for the next parser. Failures are pushed on a status chain; a null
// chain pointer means RtGlobalStatus.
#ifndef RT_READ_TAG_H
#define RT_READ_TAG_H

#include <cstdint>
#include <istream>

#include "base/RtList.h"
#include "base/RtPoint.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"

// ---- Entries ----

// Reads the next entry. True with tag and value set when an entry was read
// (isValue, when given, tells a value line from a block); true with the tag
// untouched at the end of input, so callers pass a null tag and stop when it
// is still null; false after a syntax error was pushed on status. A block's
// value is its content text without indentation, nested blocks included.
bool RtReadTag(std::istream& in, RtStr& tag, RtStr& value, bool* isValue, RtStatus* status);

// Where a block held in memory ends: contentEnd is the closing "}", next the
// character after the closing line. After an error both are where scanning
// stopped.
struct RtTagBlockBounds {
    const char* contentEnd;
    const char* next;
};

// text points just after the opening line of the block; nothing is copied.
RtTagBlockBounds RtFindTagBlockEnd(const char* text, const RtStr& tag, RtStatus* status);

void RtReportMissingTagSeparator(const RtStr& line, RtStatus* status);
void RtReportUnclosedTagBlock(const RtStr& tag, RtStatus* status);

// ---- Text operations (in place) ----

// Drops everything up to and including the first line feed; "" without one.
void RtSkipLine(RtStr& text);
// Leading white space (with stopAtNewline only up to the first line end),
// then, with skipComments, "#" lines and the white space after each.
void RtSkipWhitespaceAndComments(RtStr& text, bool skipComments, bool stopAtNewline);
void RtSkipWhitespaceAndComments(RtStr& text, bool skipComments);

// Length of the leading identifier (a letter or "_", then letters, digits
// and "_"); 0 when there is none.
int RtIdentifierLength(const RtStr& text);

// "-v" and "-" are option words; "-5", "-1.5e3" and "v" are not.
bool RtIsOptionWord(const RtStr& word);

// ---- Value parsers ----

// Null string on failure.
RtStr RtParseIdentifier(RtStr& text, RtStatus* status);

// Decimal with optional sign; *value is 0 after a failure.
bool RtParseLong(RtStr& text, long* value, RtStatus* status);
bool RtParseLong(RtStr& text, long* value);

// As RtParseLong for the int range; *value is left alone after a failure.
bool RtParseInt(RtStr& text, int* value);
void RtParseInt(RtStr& text, int* value, RtStatus* status);

// C notation (decimal, 0x hexadecimal, leading 0 octal), no sign. The
// unsigned long form sets *value to 0 after a failure; the 32-bit and 64-bit
// forms store only on success.
bool RtParseUnsignedLong(RtStr& text, unsigned long* value);
bool RtParseUnsignedLong(RtStr& text, uint32_t* value);
bool RtParseUnsignedLong(RtStr& text, unsigned long long* value);

// "#rrggbb" or "0x<hex>"; stores the pixel value 0xRRGGBB.
bool RtParseColor(RtStr& text, int* pixel);

// The leading run of letters and digits as 1/TRUE/ON/YES or 0/FALSE/OFF/NO.
bool RtParseBool(RtStr& text, int* value, RtStatus* status);

// A finite number. Messages only with reportErrors; *value holds whatever
// was converted.
bool RtParseDouble(RtStr& text, double* value, bool reportErrors, RtStatus* status);
bool RtParseDouble(RtStr& text, double* value, bool reportErrors);

// A finite number within the float range; *value is left alone on failure.
bool RtParseFloat(RtStr& text, float* value);
void RtParseFloat(RtStr& text, float* value, RtStatus* status);

// Three numbers; the point is left alone on failure.
bool RtParseVector(RtStr& text, RtPoint& point, RtStatus* status);
// Points until the text is used up; each is appended as a new element.
bool RtParseVectorList(RtStr& text, RtList<RtPoint>& points);

// A frame-rate name; an unknown one stores RtFrameRateNone (11).
bool RtParseTimecodeRate(RtStr& text, int* code, RtStatus* status);
bool RtParseTimecodeRate(RtStr& text, int* code);

// RtStr::takeToken, no white space removed first; the token is "" on failure.
bool RtParseToken(RtStr& text, const char* delimiters, RtStr& token, RtStatus* status);

// Everything before the first c, which stays at the front; no white space
// removed first.
bool RtParseUpTo(RtStr& text, char c, RtStr& out);

bool RtParseLiteral(RtStr& text, const char* literal, RtStatus* status);

// A quoted string in which a backslash escapes the quote and itself.
bool RtParseQuoted(RtStr& text, char quote, RtStr& out, RtStatus* status);
bool RtParseQuotedString(RtStr& text, RtStr& out, RtStatus* status);
bool RtParseSingleQuotedString(RtStr& text, RtStr& out);

#endif
