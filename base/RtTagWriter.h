// Keyword-file writer: "TAG: value" lines and "TAG {" ... "}" blocks in the
// layout that RtReadTag reads back, indented two blanks per block level.
//
// The writer wraps a stream positioned after the data-file header; it does
// not own the stream, so the caller checks the stream after flushing or
// closing it.
#ifndef RT_TAG_WRITER_H
#define RT_TAG_WRITER_H

#include <cstdint>
#include <ostream>

#include "base/RtPoint.h"
#include "base/RtStr.h"
#include "base/RtTimecode.h"

class RtTagWriter
{
public:
    explicit RtTagWriter(std::ostream& stream) : out(&stream), indent("") {}

    std::ostream& stream() const { return *out; }

    // indent, tag, ": ", value. A value holding line feeds is written as its
    // non-empty lines joined by a backslash and a line feed; the continued
    // lines carry no indent, since the reader appends them unchanged.
    void writeValue(const RtStr& tag, const char* value);
    // indent, tag, " {", the text's lines two blanks deeper, indent, "}".
    void writeBlock(const RtStr& tag, const RtStr& text);
    // Each non-empty line of the text at the current indent.
    void writeLines(const RtStr& text);
    // A path below the data directory is written as "$" + its variable name
    // + the rest.
    void writePath(const RtStr& tag, const RtStr& path);
    void writeTimecode(const RtStr& tag, const RtTimecode& timecode, bool withRate);
    // x, y and z in the stream's current number format.
    void writePoint(const RtStr& tag, const RtPoint& point);
    // Hexadecimal digits, "0x" first with withPrefix; the stream is left
    // in decimal.
    void writeHex(const RtStr& tag, uint64_t value, bool withPrefix);
    // The text in double quotes, backslashes and quotes escaped.
    void writeQuoted(const RtStr& tag, const char* text);

    std::ostream* out;   // not owned
    RtStr indent;        // written before every line
};

// Only the quoted and escaped text: no indent, tag or line end.
void RtWriteQuoted(RtTagWriter& writer, const char* text);

// The text in double quotes with exactly the two escapes that
// RtParseQuotedString undoes (backslash, double quote).
RtStr RtQuotedText(const RtStr& text);

// Whether a line written inside a block reads back as the same one line:
// the block scanner takes a leading "#" as a comment, a leading "}" as the
// end of the block, a "{" that ends the line (blanks and a comment aside) as
// a nested block, and a final backslash as a continuation.
bool RtLineReadsBackInBlock(const RtStr& line);

#endif
