/*
 * Checks the reading of tagged text, where an entry is a "TAG: value" line or a braced block, and
 * of the values inside it. Some tests fix what RtReadTag gives for chosen inputs; it then serves
 * as the reference for RtTagTextReader, which must give the same entries and messages for text in
 * memory, down through nested blocks. The others cover finding a block's end, skipping text and
 * parsing single values. Parsers advance the text they are given, so a check often depends on what
 * earlier calls left. Messages go to a status or to a process-wide chain.
 */
#include "base/RtReadTag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/RtInFile.h"
#include "base/RtSStream.h"
#include "base/RtTimecode.h"
#include "base/tests/RtTestSupport.h"

namespace {

using RtTest::messages;
using RtTest::show;

// An empty string stands for no message at all, so tests can compare one string for success and
// failure alike.
std::string newest(const RtStatus& status)
{
    return status.newest() ? std::string(status.newest()->message().c_str()) : std::string();
}

struct Entry {
    std::string tag;
    std::string value;
    bool isValue;
};

// Every entry of the input until the end; stops at the first error.
std::vector<Entry> readAll(const std::string& input, RtStatus& status, bool* ok = nullptr)
{
    std::istringstream in(input);
    std::vector<Entry> out;
    if (ok)
        *ok = true;
    for (;;) {
        RtStr tag, value;
        bool isValue = true;
        // ok turns false only here, so a caller can tell an error from a clean end; the entries
        // read before it are returned either way.
        if (!RtReadTag(in, tag, value, &isValue, &status)) {
            if (ok)
                *ok = false;
            return out;
        }
        // Only a null tag means the end. A line such as ": untagged" gives an empty tag that is
        // not null, and stays an entry.
        if (tag.isNull())
            return out;
        out.push_back({show(tag), show(value), isValue});
    }
}

class RtReadTagTest : public ::testing::Test {
protected:
    // RtGlobalStatus belongs to the process, so a message left by one test would otherwise reach
    // the next.
    void SetUp() override { RtGlobalStatus.clear(); }
    void TearDown() override { RtGlobalStatus.clear(); }
    RtStatus status;
};

// ---- Value lines ----

TEST_F(RtReadTagTest, ValueLines)
{
    // The first ':' ends the tag, even after a brace, so "BLOCK { x: y" is a value line. Blanks
    // around tag and value go, and a '#' inside a value is text. A backslash at the line end is
    // dropped while the newline and the blanks after it stay, as the TEXT case shows.
    struct Case {
        const char* input;
        const char* tag;
        const char* value;
    } cases[] = {
        {"NAME: a # b\n", "NAME", "a # b"},
        {"  KEY  :  value with blanks  \n", "KEY", "value with blanks"},
        {"TEXT: one \\\n  two\n", "TEXT", "one \n  two"},
        {"A:b:c\n", "A", "b:c"},
        {"BLOCK { x: y\n", "BLOCK { x", "y"},
        {"K: v\r\n", "K", "v"},
        {"LAST: no line end", "LAST", "no line end"},
        {"EMPTY:\n", "EMPTY", ""},
        {": untagged\n", "", "untagged"},
        {"\n  # comment: not an entry\n\n\tT: 1\n", "T", "1"},
        {"CONT: a\\\nb\\\nc\n", "CONT", "a\nb\nc"},
        {"CONT: a\\", "CONT", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        auto entries = readAll(c.input, status);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].tag, c.tag);
        EXPECT_EQ(entries[0].value, c.value);
        EXPECT_TRUE(entries[0].isValue);
        EXPECT_FALSE(status.hasRecords());
    }
}

TEST_F(RtReadTagTest, EndOfInputLeavesTagValueAndFlag)
{
    for (const char* input : {"", "\n  \n# only a comment\n   # another\n"}) {
        std::istringstream in(input);
        RtStr tag, value("kept");
        bool flag = true;
        EXPECT_TRUE(RtReadTag(in, tag, value, &flag, &status));
        EXPECT_TRUE(tag.isNull());
        EXPECT_EQ(show(value), "kept");
        EXPECT_FALSE(status.hasRecords());
    }
    // The flag is only touched by lines that were read.
    std::istringstream none("");
    RtStr tag, value;
    bool flag = true;
    RtReadTag(none, tag, value, &flag, &status);
    EXPECT_TRUE(flag);
    std::istringstream comments("# c\n\n");
    // A line that is read clears the flag even if it holds only a comment, so the tag must be
    // looked at before the flag says anything.
    RtReadTag(comments, tag, value, &flag, &status);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(tag.isNull());
}

// ---- Blocks ----

TEST_F(RtReadTagTest, BlockValues)
{
    // In a block value lines lose their leading blanks and a comment line leaves an empty line,
    // while nested blocks stay with their braces. A brace opens a block only at the end of its
    // line, before a possible comment: "a{b" is text, but a brace after a backslash still opens
    // one and needs its own '}'. What follows a backslash line end is copied as it stands, and its
    // braces do not count.
    struct Case {
        const char* name;
        const char* input;
        const char* value;
    } cases[] = {
        {"comment after brace", "SECTION {   # note\n  A: 1\n}\n", "A: 1\n"},
        {"nested and comments",
         "B {\n  A: 1\n  # gone\n  SUB {\n    B: 2\n  }\n}\n", "A: 1\n\nSUB {\nB: 2\n}\n"},
        {"closing comment", "B {\n  x\n} # done\n", "x\n"},
        {"nested closing comment", "B {\n S {  # c\n } # c\n}\n", "S {  # c\n}\n"},
        {"brace inside text", "B {\n  a{b\n}\n", "a{b\n"},
        {"escaped brace opens", "B {\n  a\\{\n  }\n}\n", "a\\{\n}\n"},
        {"closing brace inside text", "B {\n  a}b\n}\n", "a}b\n"},
        {"continued line verbatim", "B {\n  a \\\n    } {\n}\n", "a \\\n    } {\n"},
        {"continued comment after brace", "B {\n  S { # a \\\n  b\n  }\n}\n",
         "S { # a \\\n  b\n}\n"},
        {"closing without line end", "B {\n  a\n}", "a\n"},
        {"crlf", "B {\r\n  a: 1\r\n  S {\r\n  }\r\n}\r\n", "a: 1\nS {\n}\n"},
        {"crlf continuation", "B {\r\n  a \\\r\n  } x\r\n}\r\n", "a \\\n  } x\n"},
        {"empty", "B {\n}\n", ""},
        {"blank lines kept", "B {\n\n  a\n\t\n}\n", "\na\n\n"},
        {"tabs", "B {\n\t\ta\t b\n\t}\t\n", "a\t b\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok;
        auto entries = readAll(c.input, status, &ok);
        EXPECT_TRUE(ok) << newest(status);
        ASSERT_EQ(entries.size(), 1u);
        std::string input(c.input);
        EXPECT_EQ(entries[0].tag, input.substr(0, input.find(' ')));
        EXPECT_EQ(entries[0].value, c.value);
        EXPECT_FALSE(entries[0].isValue);
    }
}

TEST_F(RtReadTagTest, EntriesFollowOneAnother)
{
    // The two CAMERA blocks stay separate entries, and the carriage return after the first closing
    // brace and the empty line after it belong to neither.
    auto entries = readAll("Ryn: x\nCAMERA {\n  N: 1\n}\r\n\nCAMERA {\n}\nEND: 1\n", status);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].tag, "Ryn");
    EXPECT_EQ(entries[1].value, "N: 1\n");
    EXPECT_EQ(entries[2].tag, "CAMERA");
    EXPECT_EQ(entries[2].value, "");
    EXPECT_EQ(entries[3].tag, "END");
}

TEST_F(RtReadTagTest, LongBlocksAndLinesAreWhole)
{
    // Lines longer than the reading piece and blocks over many chunks.
    std::string longLine(5000, 'x');
    std::string input = "B {\n  " + longLine + "\n";
    std::string expected = longLine + "\n";
    for (int i = 0; i < 3000; ++i) {
        std::string line = "L" + std::to_string(i) + ": " + std::to_string(i * 7);
        input += "    " + line + "\n";
        expected += line + "\n";
    }
    input += "}\nNEXT: 1\n";
    auto entries = readAll(input, status);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].value, expected);
    EXPECT_EQ(entries[1].tag, "NEXT");

    // Exactly one chunk of text, and one character more.
    for (int n : {1023, 1024, 1025, 2048}) {
        // n - 1 letters and the newline make a value of n characters: 1023 letters for n = 1024.
        std::string body(n - 1, 'a');
        auto e = readAll("B {\n" + body + "\n}\n", status);
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].value, body + "\n");
    }
}

// A stream buffer that hands out one character at a time and never sets up
// a get area.
class UnbufferedText : public std::streambuf {
public:
    explicit UnbufferedText(const std::string& text) : text_(text) {}

protected:
    // Peeks without moving on; uflow does the moving. With no get area the inherited uflow has no
    // pointer to step, so both are overridden.
    int_type underflow() override
    {
        return pos_ < text_.size() ? traits_type::to_int_type(text_[pos_]) : traits_type::eof();
    }
    int_type uflow() override
    {
        return pos_ < text_.size() ? traits_type::to_int_type(text_[pos_++]) : traits_type::eof();
    }

private:
    std::string text_;
    size_t pos_ = 0;
};

TEST_F(RtReadTagTest, AnyStreamBuffer)
{
    UnbufferedText buf("B {\n  long plain text line\n  S {\n  }\n}\nV: 1\n");
    std::istream in(&buf);
    RtStr tag, value;
    ASSERT_TRUE(RtReadTag(in, tag, value, nullptr, &status));
    EXPECT_EQ(show(value), "long plain text line\nS {\n}\n");
    RtStr next;
    // The second entry starts where the first ended, so the first read may take no character from
    // the buffer beyond the closing line.
    ASSERT_TRUE(RtReadTag(in, next, value, nullptr, &status));
    EXPECT_EQ(show(next), "V");
}

// The text reader against RtReadTag on an RtISStream over the same text:
// the same entries, results and messages, and the same again one block
// level down, read from the value and from the entry. Kept values stay as
// they were; a block read in place gives the value exactly on request. A
// reader that may change its text (a copy of it) reads the same.
void expectTextReaderAsStream(const std::string& text, int depth,
                              RtTagTextReader::Values values = RtTagTextReader::Transient,
                              const RtTagEntry* block = nullptr, bool writable = false)
{
    SCOPED_TRACE("text \"" + text.substr(0, 200) + "\"" + (writable ? " (writable)" : ""));
    // The stream is given no length and ends at the first null character, while the text reader
    // gets the whole string and must still arrive at the same entries.
    RtISStream in(text.c_str());
    // The writable reader may change its text, so it gets this copy and the caller's text stays as
    // it is. Declared before the reader, the copy also outlives it.
    std::string own = text;
    // A given block takes precedence: then the reader works from the entry, and values and
    // writable do not affect how it is made.
    std::unique_ptr<RtTagTextReader> made(block      ? new RtTagTextReader(*block)
                                          : writable ? new RtTagTextReader(&own[0], own.size(), values)
                                                     : new RtTagTextReader(text, values));
    RtTagTextReader& reader = *made;
    RtStatus byStream, byText;
    std::vector<std::pair<std::string_view, std::string>> kept;
    // The cap ends the loop even if a reader never reports the end; a text with more entries is
    // compared over its first 1000.
    for (int n = 0; n < 1000; ++n) {
        RtStr tag, value;
        bool isValue = true;
        const bool streamOk = RtReadTag(in, tag, value, &isValue, &byStream);
        RtTagEntry entry;
        const bool textOk = reader.read(entry, &byText);
        ASSERT_EQ(textOk, streamOk);
        ASSERT_EQ(messages(byText), messages(byStream));
        if (!streamOk)
            break;
        ASSERT_EQ(entry.found, !tag.isNull());
        if (!entry.found)
            break;
        EXPECT_EQ(std::string(entry.tag), show(tag));
        EXPECT_EQ(entry.isValue, isValue);
        // An in-place value need not equal the stream's; it is compared below through exactValue
        // and valueText.
        if (!entry.inPlace) {
            EXPECT_EQ(std::string(entry.value), show(value));
        }
        // entry.value is a view, show gives a copy. The two are compared only after the last read,
        // when a view into reused storage would have changed.
        if (values == RtTagTextReader::Kept && !block)
            kept.emplace_back(entry.value, show(value));
        // A block gives four runs one level down: its value text in the three modes, and the entry
        // itself. They run before exactValue is asked for, which must therefore still be right
        // after a nested reader has gone over the same block.
        if (depth > 0 && !isValue) {
            for (auto v : {RtTagTextReader::Transient, RtTagTextReader::Kept, RtTagTextReader::InPlace})
                expectTextReaderAsStream(show(value), depth - 1, v);
            expectTextReaderAsStream(show(value), depth - 1, RtTagTextReader::Transient, &entry);
        }
        EXPECT_EQ(std::string(reader.exactValue(entry)), show(value));
        EXPECT_EQ(show(reader.valueText(entry)), show(value));
    }
    for (const auto& k : kept)
        EXPECT_EQ(std::string(k.first), k.second);
}

TEST_F(RtReadTagTest, TextReaderReadsAsTheStreamReader)
{
    // After "V: ", a carriage return at offset 254 or 255 of the line: the
    // last character of a full piece or the first after it.
    const std::string line300(300, 'v');
    // "V: " takes three characters, so 251 letters put the carriage return at offset 254 and 252
    // letters at 255.
    const std::string at254(251, 'a'), at255(252, 'b');
    // The inputs go from empty text through value lines and nested blocks to ones that fail, since
    // messages have to agree as well. The last ones pass a length because a null character inside
    // would otherwise cut them short.
    const std::string inputs[] = {
        "",
        "\n  \n# c\n",
        "NAME: a # b\n  KEY  :  value with blanks  \nA:b:c\nBLOCK { x: y\n",
        "TEXT: one \\\n  two\nCONT: a\\\nb\\\nc\nLAST: a\\",
        "K: v\r\nL: w\rM: x\r",
        "V: " + line300 + "\n",
        "V: " + at254 + "\r\nW: 1\n",
        "V: " + at255 + "\r\nW: 1\n",
        "V: " + at255 + "\rW: 1\n",
        "V: " + at254 + "\rW: 1\n",
        "V: " + at255 + std::string(255, 'c') + "\rW: 1\r\rX: 2",
        "V: " + at255 + "\r\r\nW: 1\n",
        "CAMERA {\n  NAME: n\n  DLT {\n    1\n    2\n  }\n  FRAME {\n    FRAME_ID: 1\n"
        "    DLT {\n      3 4\n    }\n  }\n}\nCAMERA {\n}\n",
        "B {\n  A: 1\n  # gone\n  SUB {  # c\n    B: 2\n  } # c\n}\n",
        "B {\nA: 1\nSUB {\nB: 2\n}\n}\nC {\n\n}\n",
        "B {\r\n  a: 1\r\n  S {\r\n  }\r\n}\r\nT: 2\r\n",
        "B {\n  a \\\n    } {\n  S { # a \\\n  b\n  }\n}\n",
        "B {\nx\ry\n}\n",
        "B {\n  V: 1 \\\n  2\n}\n",
        "B {\n  a{b\n  a\\{\n  }\n  a}b\n}",
        "C {\n  F {\n    I: 1\n    D {\n      1 2\n    }\n    E {  # c\n    } # c\n  }\n"
        "  X: a {\n  G {\n  }\n  }\n  H { {\n  }\n  J {\n  K {\n  }\n}\n}\n",
        "C {\n  F {\n  a\r  }\n  G {\n  }\n}\n",
        "C {\n  F {\n    D {\n  1 2\n    }   \n\t}\n\n  X: {\n  Y {\n  }\n}\nN: 1\n",
        "C {\n  F {\n  }\n} x\n",
        "C {\n  F {\n  } x\n}\n",
        "C {\n  F {\n  }\n",
        "C {\n  a{b {\n  }\n  }\n}\n",
        "C {\n{\n}\n  \v}\n}\n",
        "C {\n  F {\n    a \\\n  }\n  }\n  G {\n  }\n}\n",
        "SECTION { x\n",
        "B {\n  a\n} x\n",
        "B {\n  S {\n  }x\n}\n",
        "B {\n  a\n",
        "B {\n  a \\\n}\n",
        // Refused lines of a block read in place, named as its copy has
        // them: a closing line as "}", any other with its trailing blanks.
        "B {\n  a: {\n\t}\t\n}\n",
        "B {\n  a \t\n}\n",
        // Other white space before a brace makes the line text.
        "B {\n  a: {\n\v\t}\t\n  }\n}\n",
        "  just words\n",
        std::string("A: 1\nB: 2\0C: 3\n", 16),
        std::string("B {\n  x\0\n}\n", 12),
    };
    for (const std::string& text : inputs) {
        for (auto v : {RtTagTextReader::Transient, RtTagTextReader::Kept, RtTagTextReader::InPlace}) {
            expectTextReaderAsStream(text, 2, v);
            expectTextReaderAsStream(text, 2, v, nullptr, true);
        }
    }
    // Lines with enough text after them that they are taken in one piece.
    std::string longer = "  A  :  b  \r\n\t\v \r\n# c: d\n :x\nK:\r\n  V : 1 \\\n 2\n"
                         "B {\n  X : 1\r\n  \r\n  S {\n  }\n}\nW: " +
                         std::string(40, 'w') + "\nZ {  \n  T: 1\n  U {\n    1 2\n  }\n}\n";
    // Doubling three times gives eight copies in a row, so the early ones have plenty of text
    // behind them.
    for (int i = 0; i < 3; ++i)
        longer += longer;
    longer += "C: 1 \\\r\n 2\r\nwords\r\n" + std::string(40, ' ');
    for (auto v : {RtTagTextReader::Transient, RtTagTextReader::Kept, RtTagTextReader::InPlace})
        expectTextReaderAsStream(longer, 2, v);
    std::string plain;
    for (int i = 0; i < 20; ++i)
        plain += "CAMERA {\n  NAME: Cam " + std::to_string(i) + "\n  DLT {\n    1\n    2\n  }\n"
                 "  FRAME {\n    FRAME_ID: 1\n    DLT {\n      3 4\n    }\n  }\n}\n";
    // Depth 3 reaches the bottom of this text: CAMERA, then FRAME, then the DLT inside it, whose
    // numbers fail as an entry in both readers.
    for (auto v : {RtTagTextReader::Transient, RtTagTextReader::Kept, RtTagTextReader::InPlace}) {
        expectTextReaderAsStream(plain, 3, v);
        expectTextReaderAsStream(plain, 3, v, nullptr, true);
    }
}

// Blocks whose value is not a piece of the text, longer than a copy made
// before the block is known to close, and blocks nested closer than their
// index of nested blocks is kept for: read as the stream reader reads them.
TEST_F(RtReadTagTest, TextReaderReadsLongCopiedAndDenseBlocks)
{
    std::string commented = "B {\n";
    // Grows to one and a half megabytes. The comment lines are not part of the value, so it cannot
    // be one unbroken piece of this text.
    while (commented.size() < (3 << 20) / 2)
        commented += "  # note\n  A: 1\n  S {\n    x\n  }\n";
    std::string dense = "D {\n";
    for (int i = 0; i < 2000; ++i)
        dense += i % 3 ? "  X {\n  }\n" : "  Y {\n    Z {\n    }\n  }\n";
    std::string deep = "D {\n";
    for (int i = 0; i < 2000; ++i)
        deep += "  E {\n";
    std::string deepClosed = deep;
    // 2001, as D itself needs closing besides the 2000 E blocks.
    for (int i = 0; i < 2001; ++i)
        deepClosed += "}\n";
    // The piece of 100 characters is the opening line of 4 and three whole repeats of 32, so the
    // brace added after it closes B.
    const std::string inputs[] = {
        commented + "}\nN: 1\n",
        commented + "  P: " + std::string(100, 'p') + "\n",  // unclosed
        std::string(1 << 21, ' ') + "\n" + commented.substr(0, 100) + "}\n",
        "B {\n" + std::string(3 << 19, 'v') + "\n  w\n}\n",
        "B {\n" + std::string(3 << 19, 'v') + "\n  w\n",  // unclosed
        dense + "}\n" + dense + "}\n",
        deepClosed + "N: 1\n",
        deep,
    };
    for (const std::string& text : inputs) {
        for (auto v : {RtTagTextReader::Transient, RtTagTextReader::Kept, RtTagTextReader::InPlace}) {
            expectTextReaderAsStream(text, 1, v);
            expectTextReaderAsStream(text, 1, v, nullptr, true);
        }
    }
}

TEST_F(RtReadTagTest, SyntaxErrors)
{
    // An error inside a nested block names the outer tag, here B, because the whole block is read
    // as one value of that entry.
    struct Case {
        const char* input;
        const char* message;
    } cases[] = {
        {"SECTION { x\n", "Invalid characters trailing '{' for 'SECTION'."},
        {"B {\n  a\n} x\n", "Invalid character ('x') trailing '}' for 'B'."},
        {"B {\n  S {\n  }x\n}\n", "Invalid character ('x') trailing '}' for 'B'."},
        {"B {\n  a\n", "Hit end of file without reading '}' for tag B"},
        {"B {\n  a", "Hit end of file without reading '}' for tag B"},
        {"B {\n  S {\n  }\n", "Hit end of file without reading '}' for tag B"},
        {"B {\n  a \\\n}\n", "Hit end of file without reading '}' for tag B"},
        {"  just words\n", "No ':' or '{' following tag 'just words'."},
        // Text from the file is never a format.
        {"%s%n {\n", "Hit end of file without reading '}' for tag %s%n"},
        {"%s%n%d\n", "No ':' or '{' following tag '%s%n%d'."},
        {"%d { %s\n", "Invalid characters trailing '{' for '%d'."},
        {"%d {\n}%s\n", "Invalid character ('%') trailing '}' for '%d'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // Messages pile up in the shared status; without this the exact list compared below would
        // hold those of earlier cases too.
        status.clear();
        bool ok;
        readAll(c.input, status, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(messages(status), std::vector<std::string>{c.message});
        EXPECT_TRUE(status.newestIsError());
    }
    // A null status is the process chain.
    std::istringstream in("words\n");
    RtStr tag, value;
    EXPECT_FALSE(RtReadTag(in, tag, value, nullptr, nullptr));
    EXPECT_EQ(newest(RtGlobalStatus), "No ':' or '{' following tag 'words'.");
}

// ---- Memory ----

// A file of a 200 MB block that closes, of one that never closes, and of
// many small blocks, read from the file with RtReadTag, and the text of one
// read in memory: the text of a block is held about once, the small blocks
// one at a time. Measured only without the address sanitizer, whose
// allocator keeps freed memory.
TEST_F(RtReadTagTest, LongBlocksAreHeldOnce)
{
    if (RtTest::kAddressSanitizer)
        GTEST_SKIP() << "peaks of memory under the address sanitizer are its own";
    RtTest::TempDir dir("RtReadTagTest");
    ASSERT_TRUE(dir.ok());
    const size_t size = size_t(200) << 20;
    // A file of head, then the piece again and again up to size, then tail;
    // the number of pieces.
    auto makeFile = [&](const char* name, const std::string& head, const std::string& piece,
                        const std::string& tail) {
        // The chunk is a megabyte or more of whole pieces, so n chunks hold n * pieces of them,
        // and together they overshoot size by less than one chunk.
        std::string chunk;
        size_t pieces = 0;
        while (chunk.size() < (1 << 20)) {
            chunk += piece;
            ++pieces;
        }
        std::ofstream out(dir.file(name), std::ios::binary);
        out << head;
        size_t n = 0;
        for (; n * chunk.size() < size; ++n)
            out << chunk;
        out << tail;
        return n * pieces;
    };
    // The first entries of a file as tags and value lengths, the number of
    // entries, then the messages.
    auto readFile = [&](const char* name) {
        RtInFile in(dir.file(name).c_str(), &RtGlobalStatus);
        std::string out;
        size_t n = 0;
        for (;; ++n) {
            RtStr tag, value;
            if (!RtReadTag(in, tag, value, nullptr, &RtGlobalStatus) || tag.isNull())
                break;
            if (n < 2)
                out += show(tag) + " " + std::to_string(value.length()) + "\n";
        }
        out += std::to_string(n) + "\n";
        for (const std::string& m : messages(RtGlobalStatus))
            out += m + "\n";
        return out;
    };
    auto readText = [&](const char* name) {
        // The inner scope closes the file before the reader starts, while the text lives on for as
        // long as the reader does.
        std::string text;
        {
            RtInFile in(dir.file(name).c_str(), &RtGlobalStatus);
            RtReadRest(in, text);
        }
        RtTagTextReader reader(text, RtTagTextReader::InPlace);
        RtTagEntry entry;
        RtStatus status;
        size_t n = 0;
        while (reader.read(entry, &status) && entry.found)
            ++n;
        std::string out = std::to_string(n) + "\n";
        for (const std::string& m : messages(status))
            out += m + "\n";
        return out;
    };
    // Twenty characters, of which the two leading blanks are dropped: a block of 16 such lines has
    // 16 * 18 = 288 characters.
    const std::string line = "  0.123456789 0.5 1\n";
    const size_t lines = makeFile("closed", "B {\n", line, "}\n");
    makeFile("unclosed", "B {\n", "  # note\n" + line, "");
    std::string lines16;
    for (int i = 0; i < 16; ++i)
        lines16 += line;
    const size_t blocks = makeFile("small", "", "S {\n" + lines16 + "}\n", "");
    const long long mb = 1 << 20;
    struct Case {
        const char* what;
        std::function<std::string()> read;
        std::string expected;
        // Above one copy but below two: the closed block keeps 18 of every 20 characters, about
        // 180 MB, so even with the extra 16 MB allowed below, 316 MB would not hold it twice.
        long long most;
    } cases[] = {
        {"a closed block from the file", [&] { return readFile("closed"); },
         "B " + std::to_string(lines * (line.size() - 2)) + "\n1\n", 300 * mb},
        {"an unclosed block from the file", [&] { return readFile("unclosed"); },
         "0\nHit end of file without reading '}' for tag B\n", 300 * mb},
        {"many small blocks from the file", [&] { return readFile("small"); },
         "S 288\nS 288\n" + std::to_string(blocks) + "\n", 16 * mb},
        {"an unclosed block in memory", [&] { return readText("unclosed"); },
         "0\nHit end of file without reading '}' for tag B\n", 300 * mb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RtTest::PeakRun run = RtTest::peakMemoryOf(c.read);
        ASSERT_GT(run.peakBytes, 0);
        EXPECT_EQ(run.result, c.expected);
        EXPECT_LE(run.peakBytes, c.most + 16 * mb) << run.peakBytes / mb << " MB";
    }
}

// ---- Blocks in memory ----

TEST_F(RtReadTagTest, FindTagBlockEnd)
{
    // The text begins inside the block, after its opening line. In the first case the lines before
    // the closing brace take 7 + 8 + 4 = 19 characters. In the second the '}' after a backslash
    // line end is text, so the brace at 6 closes the block. A lone carriage return ends a line
    // too.
    struct Case {
        const char* text;
        int contentLength;  // offset of the closing brace
        const char* rest;   // text after the closing line
    } cases[] = {
        {"  A: 1\n  SUB {\n  }\n} # end\nNEXT: 1\n", 19, "NEXT: 1\n"},
        {"a \\\n}\n}\nX", 6, "X"},
        {"# }\n  a}b\n  a\\{\n  }\n}", 20, ""},
        {"}\r\nX", 0, "X"},
        {"x\r}\rY", 2, "Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RtTagBlockBounds b = RtFindTagBlockEnd(c.text, "B", &status);
        EXPECT_FALSE(status.hasRecords()) << newest(status);
        EXPECT_EQ(b.contentEnd - c.text, c.contentLength);
        EXPECT_EQ(*b.contentEnd, '}');
        EXPECT_STREQ(b.next, c.rest);
    }

    const char* open = "  a\n  SUB {\n  }\n";
    RtTagBlockBounds b = RtFindTagBlockEnd(open, "TAG", &status);
    EXPECT_EQ(newest(status), "Hit end of file without reading '}' for tag TAG");
    EXPECT_EQ(b.contentEnd, open + std::strlen(open));
    // Equal pointers mark a failure: a block that closes has next beyond its brace. Here both
    // stand at the end of the text.
    EXPECT_EQ(b.next, b.contentEnd);

    status.clear();
    const char* bad = "a\n} x\n";
    b = RtFindTagBlockEnd(bad, "TAG", &status);
    EXPECT_EQ(newest(status), "Invalid character ('x') trailing '}' for 'TAG'.");
    EXPECT_EQ(b.contentEnd, b.next);
}

// ---- Text operations ----

TEST_F(RtReadTagTest, TextOperations)
{
    RtStr t("ab\ncd");
    RtSkipLine(t);
    EXPECT_EQ(show(t), "cd");
    RtSkipLine(t);
    EXPECT_EQ(show(t), "");

    struct Case {
        const char* text;
        // With false a '#' is ordinary text and stops the skipping.
        bool comments;
        bool stopAtNewline;
        const char* result;
    } cases[] = {
        {"  # c\n  # d\n x", true, false, "x"},
        {"  # c\n x", false, false, "# c\n x"},
        {" \t\n x", true, true, "\n x"},
        {"  # c", true, true, ""},
        {"#a\n#b\n", true, false, ""},
    };
    for (const Case& c : cases) {
        RtStr s(c.text);
        RtSkipWhitespaceAndComments(s, c.comments, c.stopAtNewline);
        EXPECT_EQ(show(s), c.result) << c.text;
    }
    RtStr two("  # c\n  x");
    RtSkipWhitespaceAndComments(two, true);
    EXPECT_EQ(show(two), "x");

    EXPECT_EQ(RtIdentifierLength("_a1 b"), 3);
    EXPECT_EQ(RtIdentifierLength("Abc"), 3);
    EXPECT_EQ(RtIdentifierLength("1a"), 0);
    EXPECT_EQ(RtStr("_a1 b").identifierLength(), 3);
    EXPECT_EQ(RtStr("").identifierLength(), 0);
    EXPECT_EQ(RtIdentifierLength(""), 0);
    EXPECT_EQ(RtIdentifierLength(RtStr()), 0);

    // "-5" and "-1.5e3" are numbers and so no options, while "-inf" and a lone dash are.
    for (const char* w : {"-v", "-", "-inf", "--help"})
        EXPECT_TRUE(RtIsOptionWord(w)) << w;
    for (const char* w : {"-5", "-1.5e3", "v", ""})
        EXPECT_FALSE(RtIsOptionWord(w)) << w;
    EXPECT_FALSE(RtIsOptionWord(RtStr()));
}

// ---- Value parsers ----

TEST_F(RtReadTagTest, IntegerParsers)
{
    RtStr t("  -12abc");
    long l = 5;
    EXPECT_TRUE(RtParseLong(t, &l, &status));
    EXPECT_EQ(l, -12);
    EXPECT_EQ(show(t), "abc");
    // A failure sets l to 0 but leaves the text alone, so the caller can still read "abc" another
    // way. RtParseInt below keeps the old number instead.
    EXPECT_FALSE(RtParseLong(t, &l, &status));
    EXPECT_EQ(l, 0);
    EXPECT_EQ(show(t), "abc");
    EXPECT_EQ(newest(status), "Invalid integer value.");
    RtStr huge("99999999999999999999");
    EXPECT_FALSE(RtParseLong(huge, &l));
    EXPECT_EQ(newest(RtGlobalStatus), "Invalid integer value.");
    RtGlobalStatus.clear();

    int i = 7;
    RtStr n(" 42 x");
    EXPECT_TRUE(RtParseInt(n, &i));
    EXPECT_EQ(i, 42);
    EXPECT_EQ(show(n), " x");
    // 5000000000 is a well-formed number but above the int limit of 2147483647, and is refused
    // rather than cut down.
    for (const char* bad : {"x", "5000000000", ""}) {
        RtStr b(bad);
        i = 7;
        EXPECT_FALSE(RtParseInt(b, &i)) << bad;
        EXPECT_EQ(i, 7);
        EXPECT_EQ(newest(RtGlobalStatus), "Invalid integer value.");
    }
    status.clear();
    RtStr withStatus("q");
    RtParseInt(withStatus, &i, &status);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(newest(status), "Invalid integer value.");
    RtStr good("-3");
    RtParseInt(good, &i, &status);
    EXPECT_EQ(i, -3);

    // The prefix picks the base: 0x1F is 31 and 017 is octal, 8 + 7 = 15. "-1" is refused, where
    // strtoul would wrap it to the largest number, which the last case shows to be valid in
    // itself.
    struct UCase {
        const char* text;
        bool ok;
        unsigned long value;
    } ucases[] = {{"0x1F", true, 31}, {"017", true, 15}, {" 12", true, 12},
                  {"-1", false, 0},   {"zz", false, 0},  {"18446744073709551615", true, ~0ul}};
    for (const UCase& c : ucases) {
        RtStr s(c.text);
        unsigned long v = 99;
        EXPECT_EQ(RtParseUnsignedLong(s, &v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    // The overloads for other types keep their old number on failure, unlike the unsigned long
    // one, which gave 0 above. 4294967296 is 2^32, one more than uint32_t holds.
    uint32_t u32 = 9;
    RtStr big("4294967296");
    EXPECT_FALSE(RtParseUnsignedLong(big, &u32));
    EXPECT_EQ(u32, 9u);
    RtStr ok32("4294967295");
    EXPECT_TRUE(RtParseUnsignedLong(ok32, &u32));
    EXPECT_EQ(u32, 4294967295u);
    unsigned long long u64 = 9;
    RtStr bad64("x");
    EXPECT_FALSE(RtParseUnsignedLong(bad64, &u64));
    EXPECT_EQ(u64, 9u);
}

TEST_F(RtReadTagTest, ColorBoolAndRate)
{
    // Both '#' and "0x" lead in hexadecimal digits; a colour name is refused and the earlier pixel
    // stays.
    int pixel = -1;
    RtStr c(" #ff8000 rest");
    EXPECT_TRUE(RtParseColor(c, &pixel));
    EXPECT_EQ(pixel, 0xff8000);
    EXPECT_EQ(show(c), " rest");
    RtStr hex("0x12");
    EXPECT_TRUE(RtParseColor(hex, &pixel));
    EXPECT_EQ(pixel, 0x12);
    RtStr red("red");
    EXPECT_FALSE(RtParseColor(red, &pixel));
    EXPECT_EQ(pixel, 0x12);
    EXPECT_EQ(newest(RtGlobalStatus), "Invalid color value.");

    // The whole word has to match: "10" is not a 1 with a 0 left over. On failure both the value
    // and the text stay as they were.
    struct BCase {
        const char* text;
        bool ok;
        int value;
        const char* rest;
    } bcases[] = {{"yes please", true, 1, " please"}, {"Off", true, 0, ""},
                  {" 1", true, 1, ""},                 {"10", false, -1, "10"},
                  {"", false, -1, ""},                 {"-yes", false, -1, "-yes"}};
    for (const BCase& b : bcases) {
        RtStr s(b.text);
        int v = -1;
        status.clear();
        EXPECT_EQ(RtParseBool(s, &v, &status), b.ok) << b.text;
        EXPECT_EQ(v, b.value) << b.text;
        EXPECT_EQ(show(s), b.rest) << b.text;
        EXPECT_EQ(newest(status), b.ok ? "" : "Invalid boolean value.") << b.text;
    }

    int code = -1;
    RtStr r("  25 x");
    EXPECT_TRUE(RtParseTimecodeRate(r, &code, &status));
    EXPECT_EQ(code, RtFrameRate25);
    EXPECT_EQ(show(r), " x");
    RtStr ntsc("29.97");
    EXPECT_TRUE(RtParseTimecodeRate(ntsc, &code));
    EXPECT_EQ(code, RtFrameRate29_97);
    RtStr bogus("bogus");
    status.clear();
    EXPECT_FALSE(RtParseTimecodeRate(bogus, &code, &status));
    // Unlike the other parsers of this test, a failed rate still writes its output, so the return
    // value has to be checked before the code is used.
    EXPECT_EQ(code, 11);
    EXPECT_EQ(newest(status), "Unsupported timecode rate.");
}

TEST_F(RtReadTagTest, FloatingPointParsers)
{
    double d = 0;
    RtStr t("  1.5e3x");
    EXPECT_TRUE(RtParseDouble(t, &d, true, &status));
    EXPECT_EQ(d, 1500.0);
    EXPECT_EQ(show(t), "x");

    // strtod would take "inf" and "nan" and turn 1e999 into infinity; all are refused here. Text
    // of nothing but blanks has its own message, so a missing value reads differently from a bad
    // one.
    struct Case {
        const char* text;
        const char* message;
    } bad[] = {{"inf", "Invalid floating point value."},
               {"nan", "Invalid floating point value."},
               {"1e999", "Invalid floating point value."},
               {"abc", "Invalid floating point value."},
               {"", "No value given."},
               {" \n ", "No value given."}};
    for (const Case& c : bad) {
        RtStr s(c.text);
        status.clear();
        EXPECT_FALSE(RtParseDouble(s, &d, true, &status)) << c.text;
        EXPECT_EQ(messages(status), std::vector<std::string>{c.message});
        EXPECT_TRUE(status.newestIsError());
        status.clear();
        // With false the failure is only returned, even though a status is given.
        RtStr quiet(c.text);
        EXPECT_FALSE(RtParseDouble(quiet, &d, false, &status));
        EXPECT_FALSE(status.hasRecords());
    }
    RtStr global("x");
    EXPECT_FALSE(RtParseDouble(global, &d, true));
    EXPECT_EQ(newest(RtGlobalStatus), "Invalid floating point value.");

    float f = 1.0f;
    RtStr fs("2.5 3");
    EXPECT_TRUE(RtParseFloat(fs, &f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(show(fs), " 3");
    // 1e300 is a valid double but beyond a float, so a number can be well formed and still fail; f
    // then keeps its old value.
    for (const char* b : {"x", "1e300"}) {
        RtStr s(b);
        f = 1.0f;
        EXPECT_FALSE(RtParseFloat(s, &f)) << b;
        EXPECT_EQ(f, 1.0f);
        EXPECT_EQ(show(s), b);  // the number is still there
    }
    status.clear();
    RtStr fsStatus("q");
    RtParseFloat(fsStatus, &f, &status);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(newest(status), "Invalid floating point value.");
}

// The view parser takes the common number straight through from_chars: its
// value, what it leaves and its message are those of the string parser.
TEST_F(RtReadTagTest, FloatParserOnAViewAgreesWithTheStringParser)
{
    // Beside common numbers these are forms where from_chars alone differs from strtod: leading
    // blanks, a '+', a 0x prefix. Others sit at the edges of float, such as 3.4028236e38 just
    // above the largest one.
    const char* const texts[] = {"2.5 3", "  -7. x", "+1", ".5", "1e", "1e+", "1E2", "-0", "0",
                                 "00x1", "0x1p3", "1e-39", "-1e-45", "1e-50", "3.4028234e38",
                                 "3.4028236e38", "-1e39", "1e400", "inf", "nan", "-", "- 1",
                                 "123456789012345678901234567890", "0.1f", "\t\v\f\r\n9", "",
                                 "  "};
    for (const char* t : texts) {
        SCOPED_TRACE(std::string("text \"") + t + "\"");
        RtStr s(t);
        std::string_view v(t);
        float a = 1.0f, b = 1.0f;
        const bool strOk = RtParseFloat(s, &a);
        const std::vector<std::string> strMessages = messages(RtGlobalStatus);
        // Both parsers report to the same chain; it is emptied in between so each list holds one
        // parser's messages.
        RtGlobalStatus.clear();
        const bool viewOk = RtParseFloat(v, &b);
        EXPECT_EQ(viewOk, strOk);
        EXPECT_EQ(messages(RtGlobalStatus), strMessages);
        RtGlobalStatus.clear();
        // Bytes, because == takes 0 and -0 as equal.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " " << b;
        if (strOk) {
            EXPECT_EQ(std::string(v), show(s));
        }
    }
}

TEST_F(RtReadTagTest, VectorParsers)
{
    RtPoint p(9, 9, 9);
    RtStr t("1 -2.5\n3e1 rest");
    EXPECT_TRUE(RtParseVector(t, p, &status));
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, -2.5f);
    EXPECT_EQ(p.z, 30.0f);
    EXPECT_EQ(show(t), " rest");

    // A failed vector leaves two messages: the cause in the status passed, and the axis in the
    // process-wide chain even though a status was given.
    const char* axes[] = {"Invalid X component", "Invalid Y component", "Invalid Z component"};
    const char* texts[] = {"x", "1 x", "1 2"};
    for (int i = 0; i < 3; ++i) {
        RtStr s(texts[i]);
        RtPoint q(9, 9, 9);
        status.clear();
        RtGlobalStatus.clear();
        EXPECT_FALSE(RtParseVector(s, q, &status));
        // Still 9 even for "1 2", whose X was read well: x is not written until the vector is
        // complete.
        EXPECT_EQ(q.x, 9.0f);
        EXPECT_EQ(newest(status), i == 2 ? "No value given." : "Invalid floating point value.");
        EXPECT_EQ(newest(RtGlobalStatus), axes[i]);
    }

    RtList<RtPoint> list;
    RtStr two("1 2 3\n 4 5 6 \n");
    EXPECT_TRUE(RtParseVectorList(two, list));
    ASSERT_EQ(list.length(), 2);
    EXPECT_EQ(list.at(1)->z, 6.0f);
    list.deleteAll();
    RtStr broken("1 2 3 4");
    EXPECT_FALSE(RtParseVectorList(broken, list));
    // The vector read before the failure stays in the list, so a caller has to clean up after a
    // failure as well.
    EXPECT_EQ(list.length(), 1);
    list.deleteAll();
}

TEST_F(RtReadTagTest, TokensLiteralsAndQuotes)
{
    RtStr tok;
    RtStr t("  word rest");
    // The delimiter after the word is taken as well, leaving "rest" without its blank.
    EXPECT_TRUE(RtParseToken(t, " ", tok, &status));
    EXPECT_EQ(show(tok), "word");
    EXPECT_EQ(show(t), "rest");
    RtStr blanks("   ");
    EXPECT_FALSE(RtParseToken(blanks, " ", tok, &status));
    EXPECT_EQ(show(tok), "");
    EXPECT_EQ(newest(status), "Expecting token.");

    RtStr out;
    RtStr kv("key=value");
    EXPECT_TRUE(RtParseUpTo(kv, '=', out));
    EXPECT_EQ(show(out), "key");
    EXPECT_EQ(show(kv), "=value");
    // The delimiter stays in the text, so a second call succeeds with an empty result and gets no
    // further. A caller has to step over it.
    EXPECT_TRUE(RtParseUpTo(kv, '=', out));
    EXPECT_EQ(show(out), "");
    RtStr none(" abc");
    EXPECT_FALSE(RtParseUpTo(none, '=', out));
    EXPECT_EQ(show(none), " abc");
    EXPECT_EQ(newest(RtGlobalStatus), "'=' expected.");

    RtStr lit(" = 5");
    EXPECT_TRUE(RtParseLiteral(lit, "=", &status));
    EXPECT_EQ(show(lit), " 5");
    status.clear();
    EXPECT_FALSE(RtParseLiteral(lit, "=", &status));
    EXPECT_EQ(newest(status), "'=' expected.");

    RtStr ident("  _ab1+c");
    EXPECT_EQ(show(RtParseIdentifier(ident, &status)), "_ab1");
    EXPECT_EQ(show(ident), "+c");
    // Two messages tell the cases apart: "Invalid" when the text starts with something else,
    // "Expecting" when nothing is left.
    EXPECT_TRUE(RtParseIdentifier(ident, &status).isNull());
    EXPECT_EQ(newest(status), "Invalid identifier.");
    RtStr empty("  ");
    EXPECT_TRUE(RtParseIdentifier(empty, &status).isNull());
    EXPECT_EQ(newest(status), "Expecting identifier.");

    // A backslash takes the next character with it, from left to right. In the third case the
    // first pair gives a backslash, the second a quote, and the quote after them closes the
    // string.
    struct QCase {
        const char* text;
        const char* value;
        const char* rest;
    } quoted[] = {
        {"\"a\\\"b\" rest", "a\"b", " rest"},
        {" \"a\\\\\"x", "a\\", "x"},
        {"\"\\\\\\\"\"", "\\\"", ""},
        {"\"\"", "", ""},
    };
    for (const QCase& q : quoted) {
        RtStr s(q.text);
        status.clear();
        EXPECT_TRUE(RtParseQuotedString(s, out, &status)) << q.text;
        EXPECT_EQ(show(out), q.value) << q.text;
        EXPECT_EQ(show(s), q.rest) << q.text;
    }
    // The last quote is escaped, so none closes the string. The opening quote has been taken all
    // the same, so a caller cannot simply try again on what is left.
    RtStr open("\"abc\\\"");
    status.clear();
    EXPECT_FALSE(RtParseQuotedString(open, out, &status));
    EXPECT_EQ(newest(status), "No closing '\"' found.");
    EXPECT_EQ(show(open), "abc\\\"");
    RtStr unquoted("abc");
    // A missing opening quote is reported to the process-wide chain even with a status given, so
    // that chain is the one to empty and look at.
    RtGlobalStatus.clear();
    EXPECT_FALSE(RtParseQuotedString(unquoted, out, &status));
    EXPECT_EQ(newest(RtGlobalStatus), "'\"' expected.");

    RtStr single("'it\\'s' x");
    EXPECT_TRUE(RtParseSingleQuotedString(single, out));
    EXPECT_EQ(show(out), "it's");
    EXPECT_EQ(show(single), " x");
}

} // namespace
