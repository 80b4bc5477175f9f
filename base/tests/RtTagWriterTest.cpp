/*
 * Checks both the exact text that the tag writer produces and that the reader gets the same values
 * back from it. Tests write into a string stream, then compare the text or pass it to readAll,
 * which calls RtReadTag until the input ends or fails. Quoted values need a further step through
 * RtParseQuotedString, and the content of a block needs a second readAll. The path tests depend on
 * environment variables, which their fixture sets and afterwards restores.
 */
#include "base/RtTagWriter.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtAppDirs.h"
#include "base/RtReadTag.h"
#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"

namespace {

using RtTest::show;

// One item read back: isValue is true for a "TAG: value" line and false for a block, whose value
// is then its raw content.
struct Entry {
    std::string tag;
    std::string value;
    bool isValue;
};

// Every entry of a keyword text, read the way the readers do.
std::vector<Entry> readAll(const std::string& text, RtStatus& status)
{
    std::istringstream in(text);
    std::vector<Entry> out;
    for (;;) {
        RtStr tag, value;
        bool isValue = false;
        // A failed read leaves a marker entry, so a broken text changes the result instead of
        // looking like a normal end.
        if (!RtReadTag(in, tag, value, &isValue, &status)) {
            out.push_back(Entry{"<error>", "", false});
            break;
        }
        // A successful read with a null tag means the input has ended.
        if (tag.isNull())
            break;
        out.push_back(Entry{tag.c_str(), value.c_str(), isValue});
    }
    return out;
}

// Newlines at either end of a value are dropped and runs inside collapse to one, so "a\n\nb\n" is
// written as two lines joined by a backslash. A null value is written like an empty one, with the
// blank after the colon kept.
TEST(RtTagWriterTest, ValueLines)
{
    struct Case {
        const char* indent;
        const char* value;
        const char* written;
    } cases[] = {
        {"  ", "abc", "  NAME: abc\n"},
        {"", "", "NAME: \n"},
        {"", nullptr, "NAME: \n"},
        {"", "\n\n", "NAME: \n"},
        {"", "a\nb", "NAME: a\\\nb\n"},
        {"", "a\n\nb\n", "NAME: a\\\nb\n"},
        {"", "\na\n", "NAME: a\n"},
        {"    ", "a\nb\nc", "    NAME: a\\\nb\\\nc\n"},  // continued lines unindented
        {"", "a # b", "NAME: a # b\n"},
        // A value that ends in a backslash gets a blank so it is not continued.
        {"", "dir\\", "NAME: dir\\ \n"},
        {"", "x\\\ny\\", "NAME: x\\\\\ny\\ \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        std::ostringstream out;
        RtTagWriter w(out);
        // Set directly on the writer; it goes before the tag and not before continued lines.
        w.indent = c.indent;
        w.writeValue("NAME", c.value);
        EXPECT_EQ(c.written, out.str());
        EXPECT_TRUE(out.good());
    }
}

// The values go into one text, so a value that swallowed its neighbour would also upset the
// entries after it.
TEST(RtTagWriterTest, ValuesReadBack)
{
    const char* values[] = {
        "abc", "a\nb", "one \n  two", "x\\", "x\\\ny", "a\\\\\nb\\", "tail\\\\", "{", "}", "# not a comment",
        "a: b", "   ",
    };
    // Matches the input except for the last value: blanks alone come back empty. The blank written
    // after a final backslash is likewise gone after reading, so "x\\" returns unchanged.
    const char* expected[] = {
        "abc", "a\nb", "one \n  two", "x\\", "x\\\ny", "a\\\\\nb\\", "tail\\\\", "{", "}", "# not a comment",
        "a: b", "",
    };
    std::ostringstream out;
    RtTagWriter w(out);
    for (const char* v : values)
        w.writeValue("T", v);
    RtStatus status;
    std::vector<Entry> entries = readAll(out.str(), status);
    EXPECT_FALSE(status.hasRecords());
    // Stops the test on a wrong count, since the loop indexes expected by entry.
    ASSERT_EQ(sizeof values / sizeof values[0], entries.size()) << out.str();
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ("T", entries[i].tag);
        EXPECT_EQ(expected[i], entries[i].value) << "value " << i;
        EXPECT_TRUE(entries[i].isValue);
    }
}

TEST(RtTagWriterTest, QuotedTextsReadBack)
{
    {
        std::ostringstream out;
        RtTagWriter w(out);
        // The quote and the backslash each get a backslash in front, so three characters of input
        // become five between the quotes.
        w.writeQuoted("Q", "a\"\\");
        EXPECT_EQ("Q: \"a\\\"\\\\\"\n", out.str());
    }
    {
        std::ostringstream out;
        RtTagWriter w(out);
        w.indent = "  ";
        // Writes the quoted text alone: no tag, no indent and no newline, even though an indent is
        // set.
        RtWriteQuoted(w, "x\"y");
        EXPECT_EQ("\"x\\\"y\"", out.str());
    }
    const char* texts[] = {"", "plain", "a\"b", "back\\slash", "\\\"", "\"\\\\\"", "two\nlines",
                           "end\\\nnext", "trailing\\", "\n\n", "100% %s"};
    std::ostringstream out;
    RtTagWriter w(out);
    for (const char* t : texts)
        w.writeQuoted("Q", t);
    // An ordinary entry at the end shows that the last quoted text stopped where it should.
    w.writeValue("AFTER", "1");
    RtStatus status;
    std::vector<Entry> entries = readAll(out.str(), status);
    ASSERT_EQ(sizeof texts / sizeof texts[0] + 1, entries.size()) << out.str();
    for (size_t i = 0; i + 1 < entries.size(); ++i) {
        // RtReadTag returns the value still quoted. Parsing consumes it from the front, so an
        // empty rest proves that the closing quote was the last character.
        RtStr value(entries[i].value.c_str()), text;
        EXPECT_TRUE(RtParseQuotedString(value, text, &status)) << i;
        EXPECT_EQ(texts[i], show(text)) << i;
        EXPECT_EQ("", show(value)) << i;
    }
    EXPECT_EQ("AFTER", entries.back().tag);
    EXPECT_FALSE(status.hasRecords());
}

// The check agrees with the reader: a line it accepts comes back whole from
// a block, one it refuses does not (or breaks the block).
TEST(RtTagWriterTest, LineReadsBackInBlockAgreesWithTheReader)
{
    // No expected answers are listed; each is worked out below by sending the line through the
    // reader inside a block.
    const char* lines[] = {"plain", "a { b", "a{b", "  lead", "x #y", "back\\ x",
                           "#c", "  }x", "a {", "a {  # c", "a {\t", "ends\\",
                           "cr\r", ""};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        RtStatus status;
        std::vector<Entry> got = readAll(std::string("B {\n") + line + "\n}\nN: 1\n", status);
        // The line must return with its newline, and "N" must follow as an entry of its own, which
        // shows that the block closed at its brace.
        bool same = got.size() == 2 && got[0].tag == "B" && got[0].value == std::string(line) + "\n"
                    && got[1].tag == "N";
        // Leading blanks are dropped by the reader and are no loss here.
        if (std::string(line) == "  lead")
            same = got.size() == 2 && got[0].value == "lead\n";
        EXPECT_EQ(RtLineReadsBackInBlock(line), same);
    }
    // Two lines are not one line, even though the block keeps them.
    EXPECT_FALSE(RtLineReadsBackInBlock("two\nlines"));
}

TEST(RtTagWriterTest, QuotedTextEscapesWhatTheParserUndoes)
{
    RtStr text = RtQuotedText("a\\b\"c");
    EXPECT_EQ(show(text), "\"a\\\\b\\\"c\"");
    RtStr out;
    RtStatus status;
    ASSERT_TRUE(RtParseQuotedString(text, out, &status));
    EXPECT_EQ(show(out), "a\\b\"c");
    // A null string is quoted as an empty text, so the result is a pair of quotes and not null.
    EXPECT_EQ(show(RtQuotedText(RtStr())), "\"\"");
}

TEST(RtTagWriterTest, Blocks)
{
    std::ostringstream out;
    RtTagWriter w(out);
    // Content is indented two blanks deeper than the writer, and a missing final newline is
    // supplied. The writer's own indent is back to its former value afterwards.
    w.writeBlock("BLOCK", "A: 1\nB: 2");
    EXPECT_EQ("BLOCK {\n  A: 1\n  B: 2\n}\n", out.str());
    EXPECT_EQ("", show(w.indent));

    out.str("");
    w.indent = "  ";
    // Empty lines are dropped. The content is not laid out by nesting: "B: 2" gets the same four
    // blanks as "SUB {" around it.
    w.writeBlock("OUTER", "\n\nA: 1\n\n\nSUB {\nB: 2\n}\n");
    EXPECT_EQ("  OUTER {\n    A: 1\n    SUB {\n    B: 2\n    }\n  }\n", out.str());
    EXPECT_EQ("  ", show(w.indent));

    out.str("");
    w.indent = "";
    // Null and empty content both give a block with nothing between its braces.
    w.writeBlock("EMPTY", RtStr());
    w.writeBlock("EMPTY", "");
    w.writeLines("\n\n");
    EXPECT_EQ("EMPTY {\n}\nEMPTY {\n}\n", out.str());
}

// Content composed by a writer of its own and nested into a block reads
// back to the same entries, multi-line values and quotes included.
TEST(RtTagWriterTest, NestedContentReadsBack)
{
    std::ostringstream inner;
    RtTagWriter wi(inner);
    wi.writeValue("NAME", "cam one");
    wi.writeValue("NOTE", "line 1\n  line 2\nends in\\");
    wi.writeQuoted("LABEL", "say \"hi\"\nbye");
    wi.writeBlock("SUB", "X: 1\n");
    // The empty line ends the continued value of Y. If it were dropped like other empty lines, the
    // backslash would join "Z: 3" to Y.
    wi.writeLines("Y: open\\\n\nZ: 3\nW: \\");  // an empty continuation line stays

    std::ostringstream out;
    RtTagWriter w(out);
    w.writeValue("BEFORE", "0");
    // Nesting indents the inner text once more, but lines that continue a value must stay as they
    // are, or NOTE would come back with extra blanks.
    w.writeBlock("CAMERA", inner.str().c_str());
    w.writeValue("AFTER", "9");

    RtStatus status;
    std::vector<Entry> top = readAll(out.str(), status);
    ASSERT_EQ(3u, top.size()) << out.str();
    EXPECT_EQ("CAMERA", top[1].tag);
    EXPECT_FALSE(top[1].isValue);
    EXPECT_EQ("AFTER", top[2].tag);

    // The block content is itself keyword text, so it is read a second time to reach the seven
    // entries.
    std::vector<Entry> in = readAll(top[1].value, status);
    EXPECT_FALSE(status.hasRecords());
    ASSERT_EQ(7u, in.size()) << top[1].value;
    EXPECT_EQ("cam one", in[0].value);
    EXPECT_EQ("line 1\n  line 2\nends in\\", in[1].value);
    RtStr quoted(in[2].value.c_str()), label;
    EXPECT_TRUE(RtParseQuotedString(quoted, label, &status));
    EXPECT_EQ("say \"hi\"\nbye", show(label));
    EXPECT_EQ("SUB", in[3].tag);
    EXPECT_EQ("X: 1\n", in[3].value);
    EXPECT_EQ("Y", in[4].tag);
    EXPECT_EQ("open", in[4].value);
    EXPECT_EQ("Z", in[5].tag);
    EXPECT_EQ("W", in[6].tag);
}

TEST(RtTagWriterTest, NumbersAndTimecodes)
{
    std::ostringstream out;
    RtTagWriter w(out);
    w.writeHex("H", 255, true);
    w.writeHex("H", 255, false);
    // Uses the full 64 bits, so a narrower conversion would lose the upper digits.
    w.writeHex("H", 0xfedcba9876543210ull, true);
    // Writing hex must not leave the stream in hex mode, where 31 would come out as 1f.
    out << 31 << '\n';
    w.writePoint("P", RtPoint(1.0f, 2.5f, -3.0f));
    // Points follow the precision of the stream: with three digits 0.123456 becomes 0.123.
    out.precision(3);
    w.writePoint("P", RtPoint(0.123456f, 100.0f, 1e-7f));
    EXPECT_EQ("H: 0xff\nH: ff\nH: 0xfedcba9876543210\n31\nP: 1 2.5 -3\nP: 0.123 100 1e-07\n",
              out.str());

    out.str("");
    RtTimecode tc = RtPackTimecode(1, 2, 3, 4, 30);
    w.writeTimecode("TC", tc, true);
    w.writeTimecode("TC", tc, false);
    EXPECT_EQ("TC: " + std::string(RtFormatTimecode(tc, true).c_str()) + "\nTC: " +
                  RtFormatTimecode(tc, false).c_str() + "\n",
              out.str());
    // Makes sure the flag matters for this timecode; otherwise the comparison above could not tell
    // the two calls apart.
    EXPECT_NE(RtFormatTimecode(tc, true), RtFormatTimecode(tc, false));
}

// The environment belongs to the whole process, so each test saves both variables and puts them
// back, even after a failed assertion.
class RtTagWriterPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        save("KORVO_DATA_DIR", korvo_);
        save("RYN_DATA_DIR", ryn_);
        unsetenv("RYN_DATA_DIR");
        // The trailing slash is deliberate input: the written reference must still have one slash
        // after the variable name.
        setenv("KORVO_DATA_DIR", "/data/ws/", 1);
    }
    void TearDown() override
    {
        restore("KORVO_DATA_DIR", korvo_);
        restore("RYN_DATA_DIR", ryn_);
    }
    static void save(const char* name, std::pair<bool, std::string>& slot)
    {
        const char* v = getenv(name);
        // The flag tells an unset variable from an empty one. The text is copied because a later
        // setenv may invalidate the pointer from getenv.
        slot = {v != nullptr, v ? v : ""};
    }
    static void restore(const char* name, const std::pair<bool, std::string>& slot)
    {
        if (slot.first)
            setenv(name, slot.second.c_str(), 1);
        else
            unsetenv(name);
    }
    std::pair<bool, std::string> korvo_, ryn_;
};

// The directory has to match as a whole path component: "/data/ws2" shares the leading characters
// of "/data/ws" but is left alone. A doubled slash after the directory is reduced to one.
TEST_F(RtTagWriterPathTest, PathsBelowTheDataDirectoryAreWrittenWithItsVariable)
{
    struct Case {
        const char* path;
        const char* written;
    } cases[] = {
        {"/data/ws/calib/a.cal", "F: $KORVO_DATA_DIR/calib/a.cal\n"},
        {"/data/ws//x", "F: $KORVO_DATA_DIR/x\n"},
        {"/data/ws2/a.cal", "F: /data/ws2/a.cal\n"},
        {"/other/a.cal", "F: /other/a.cal\n"},
        {"relative/a.cal", "F: relative/a.cal\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::ostringstream out;
        RtTagWriter w(out);
        RtStr path(c.path);
        w.writePath("F", path);
        EXPECT_EQ(c.written, out.str());
        EXPECT_EQ(c.path, show(path));  // the caller's string is untouched
    }

    // Reading expands the reference back.
    std::ostringstream out;
    RtTagWriter w(out);
    w.writePath("F", "/data/ws/calib/a.cal");
    RtStatus status;
    std::vector<Entry> e = readAll(out.str(), status);
    ASSERT_EQ(1u, e.size());
    EXPECT_EQ("/data/ws/calib/a.cal", show(RtExpandEnvVars(e[0].value.c_str())));
}

TEST_F(RtTagWriterPathTest, RynVariableWhenOnlyItIsSet)
{
    // Overrides the fixture's setup; TearDown restores both variables from the values saved before
    // it.
    unsetenv("KORVO_DATA_DIR");
    setenv("RYN_DATA_DIR", "/r", 1);
    std::ostringstream out;
    RtTagWriter w(out);
    w.writePath("F", "/r/model/m.mdl");
    EXPECT_EQ("F: $RYN_DATA_DIR/model/m.mdl\n", out.str());
}

}  // namespace
