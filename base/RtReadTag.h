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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// Where the blocks nested in a block's text open and close (offsets into the
// text), as the scan that found the block saw them, so that readers of the
// block need not scan its blocks again. A text of 4 GB or more, and one with
// more nested blocks than one in 64 bytes, gets none (valid false): the
// index would then take more memory than it is worth.
struct RtTagBlockIndex {
    struct Block {
        uint32_t line;   // the opening line
        uint32_t close;  // the closing "}" line
        uint32_t next;   // the line after it
    };
    const char* base = nullptr;
    const char* readable = nullptr;  // the memory of the text goes on up to here
    std::vector<Block> blocks;    // in the order they open
    std::vector<uint32_t> open;   // blocks not closed yet, while scanning
    bool valid = true;
};

// Memory for text put together piece by piece: grown by realloc, never
// cleared, so that only what is written takes memory (a large buffer grows
// without being copied).
class RtTagTextBuffer {
public:
    RtTagTextBuffer() = default;
    ~RtTagTextBuffer();
    RtTagTextBuffer(const RtTagTextBuffer&) = delete;
    RtTagTextBuffer& operator=(const RtTagTextBuffer&) = delete;

    char* data() const { return data_; }
    size_t size() const { return size_; }
    // At least n bytes, the first ones kept; at least doubles.
    void grow(size_t n);
    // Gives all but the first n bytes back.
    void shrink(size_t n);
    void release();

private:
    char* data_ = nullptr;
    size_t size_ = 0;
};

// One entry of a keyword text read in memory by RtTagTextReader.
struct RtTagEntry {
    bool found = false;    // false at the end of the text
    bool isValue = false;  // a value line rather than a block
    std::string_view tag;
    std::string_view value;
    // A block read in place: value holds the block's lines as they stand in
    // the text, indents and the blanks after nested closing braces included.
    // A text reader of it and number extraction from it take what they would
    // take from the block's value; RtTagTextReader::exactValue gives the
    // value itself.
    bool inPlace = false;
    // For a block, where its nested blocks are; null when not known. Valid
    // as long as the value.
    const RtTagBlockIndex* blocks = nullptr;
};

// Reads the entries of a keyword text held in memory exactly as RtReadTag
// reads them from an RtISStream over the same text, which ends at its first
// zero byte, but walks the text once without copying it: tags are views into
// the text, and so are values wherever the value is a piece of the text. A
// value that had to be put together (continued lines, a block whose content
// lines were indented or commented) lives in the reader, until the next read
// or, when values are kept, as long as the reader. The text must outlive the
// views. A reader of a block's value finds the value's own blocks through the
// entry's index instead of scanning them once more.
class RtTagTextReader {
public:
    enum Values {
        Transient,  // valid until the next read
        Kept,       // valid as long as the reader
        // Blocks without comments, backslashes and carriage returns are
        // read in place (RtTagEntry::inPlace), the others kept as with
        // Kept.
        InPlace,
    };

    explicit RtTagTextReader(std::string_view text, Values values = Transient);
    // The same over a text the reader may change: a block whose value is
    // not a piece of the text as it stands is put together over the block's
    // own lines, so that it is held once, and is valid as long as the text.
    // A failed read may have changed the rest of the text.
    RtTagTextReader(char* text, size_t size, Values values);
    // The value of a block entry that a text reader read, which holds no
    // zero byte; a block read in place is read in place again. Its values
    // are valid until the next read.
    explicit RtTagTextReader(const RtTagEntry& block);
    RtTagTextReader(const RtTagTextReader&) = delete;
    RtTagTextReader& operator=(const RtTagTextReader&) = delete;

    // False after a syntax error was pushed on status; otherwise true, with
    // entry.found false at the end of the text.
    bool read(RtTagEntry& entry, RtStatus* status);

    // The value of an entry just read as RtReadTag gives it, valid until
    // the next read or call.
    std::string_view exactValue(const RtTagEntry& entry);
    // The same as a string of its own.
    RtStr valueText(const RtTagEntry& entry);

    // The text the reader reads: the text given, up to its first zero byte.
    std::string_view text() const { return std::string_view(begin_, size_t(end_ - begin_)); }
    // The part of it that the next read starts on.
    std::string_view rest() const { return std::string_view(p_, size_t(end_ - p_)); }
    // Moves the next read on to next, in rest(): the start of a line after
    // entries that the caller took itself, exactly as reads would have
    // taken them, so that later reads go on as they would have.
    void skipTo(const char* next) { p_ = next; }

private:
    std::string_view keep(std::string_view value);
    const RtTagBlockIndex::Block* indexedBlock(const char* line) const;
    bool readBlockInPlace(RtTagEntry& entry);
    int readCleanValueLine(RtTagEntry& entry);

    const char* begin_;
    const char* p_;
    const char* end_;
    const char* readable_;  // at least end_: where the memory of the text ends
    Values values_;
    bool inPlace_;
    bool clean_;  // no comment, backslash or carriage return in the text
    bool plainClosings_;  // a block read in place, whose copy writes closing lines as "}"
    bool writable_;  // blocks are put together in the text itself
    const RtTagBlockIndex* blocks_;
    RtTagBlockIndex index_;
    std::string lineScratch_;
    RtTagTextBuffer blockScratch_;
    std::vector<std::unique_ptr<char[]>> kept_;
    char* keptNext_;
    size_t keptLeft_;
};

// The first character from p on that a plain line cannot hold: a control
// character but the tab (the line feed among them), '#', '\\' or a brace;
// end when there is none. Blocks whose lines are plain up to their line
// feeds, but for the lines that open and close them, read the same in
// place, line by line, as every reader reads them.
const char* RtPlainLineStop(const char* p, const char* end);
// The same past line feeds: where the plain lines from p end.
const char* RtPlainLinesStop(const char* p, const char* end);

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
// The next line of the text from p as RtStr::readLine takes it from a
// stream of that text (a carriage return before the line feed dropped); p
// moves past it. False at the end of the text.
bool RtTakeLine(const char*& p, const char* end, std::string_view& line);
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
// The same on a view, which loses the white space and, on success, the
// number.
bool RtParseInt(std::string_view& text, int* value);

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
// The same on a view, which loses the white space and, on success, the
// number.
bool RtParseFloat(std::string_view& text, float* value);
// RtParseFloat on a view whose white space is removed already, without
// messages: whether the parser would take a number there, which the view
// then loses.
bool RtTakeFloat(std::string_view& text, float* value);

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
