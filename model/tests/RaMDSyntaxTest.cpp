/*
 * Checks the low-level readers that walk a text with a cursor, and the helpers that write index
 * lists. A reader moves the caller's cursor past what it used, so the tests compare both the
 * result and the distance moved. After an error the cursor position differs between readers, and
 * callers have to know which rule applies. Given a null status, the value and entry readers still
 * report to the global status seen by chain(), which is why the loops clear it before each case.
 */
#include "model/RaMDSyntax.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/RtSStream.h"
#include "model/RaMDGeometry.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using Strings = std::vector<std::string>;

class RaMDSyntaxTest : public RaTest::StatusTest {};

struct NameCase {
    const char* text;
    const char* name;  // null: the read fails
    size_t stop;       // where the cursor is left
};

TEST_F(RaMDSyntaxTest, NamesRunToTheLineEndWithoutInnerBlanks)
{
    // Trailing blanks are consumed but the line break is not: "abc", three spaces and a tab leave
    // the cursor at 7. A backslash or # inside a name is ordinary, but a backslash just before the
    // line break makes the read fail. An empty name is accepted.
    const NameCase cases[] = {
        {"abc\nrest", "abc", 3},      {"abc   \t\nrest", "abc", 7},     {"a\\b#x\n", "a\\b#x", 5},
        {"\nrest", "", 0},            {"", "", 0},                      {"tail", "tail", 4},
        {"a b\n", nullptr, 0},        {"a\tb\n", nullptr, 0},           {"ab\\\nc", nullptr, 0},
        {"ab \\\n", nullptr, 0},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.text);
        RtGlobalStatus.clear();
        const char* p = c.text;
        // The old content shows that a failed read leaves the caller's string alone.
        RtStr name("old");
        const bool ok = RaMDReadName(p, name, nullptr);
        EXPECT_EQ(ok, c.name != nullptr);
        EXPECT_EQ(size_t(p - c.text), c.stop);
        if (c.name) {
            // An empty name must still be a non-null string, so callers can tell it from one that
            // was never set.
            EXPECT_FALSE(name.isNull());
            EXPECT_EQ(RtTest::show(name), c.name);
            EXPECT_TRUE(chain().empty());
        } else {
            EXPECT_EQ(RtTest::show(name), "old");
            EXPECT_EQ(chain(), Strings{"Names cannot contain spaces."});
        }
    }
}

TEST_F(RaMDSyntaxTest, NameEntriesNeedTheColonRightAfterTheWholeKeyword)
{
    struct Case {
        const char* text;
        bool matched;
        const char* name;  // null: unchanged
        size_t stop;
        Strings messages;
    };
    // Unlike the name reader alone, a good entry also consumes its line break: "NAME:", four
    // spaces, "x", two spaces and the break make 13. With a bad value the cursor stays at the
    // start of the value, so "NAME:  two words" stops at 7. Keywords are case-sensitive here.
    const Case cases[] = {
        {"NAME:x\nNEXT", true, "x", 7, {}},
        {"NAME:    x  \nNEXT", true, "x", 13, {}},
        {"NAME:\nNEXT", true, "", 6, {}},
        {"NAME:x", true, "x", 6, {}},
        {"NAME :x\n", false, nullptr, 0, {}},
        {"NAMES:x\n", false, nullptr, 0, {}},
        {"name:x\n", false, nullptr, 0, {}},
        {"NAME:  two words\n", true, nullptr, 7, {"Names cannot contain spaces.", "Invalid value for NAME."}},
        // A tab is no space to the tokenizer: it belongs to the value.
        {"NAME:\tx\n", true, nullptr, 5, {"Names cannot contain spaces.", "Invalid value for NAME."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RtGlobalStatus.clear();
        const char* p = c.text;
        RtStr name("old");
        // True means only that the keyword matched. A bad value also returns true, so the caller
        // must look at the status to learn of the error.
        EXPECT_EQ(RaMDReadNameEntry("NAME", name, p, nullptr), c.matched);
        EXPECT_EQ(RtTest::show(name), c.name ? c.name : "old");
        EXPECT_EQ(size_t(p - c.text), c.stop);
        EXPECT_EQ(chain(), c.messages);
    }
}

TEST_F(RaMDSyntaxTest, VertexIndicesAreOneToNineDigitsWithoutLeadingZero)
{
    struct Case {
        const char* text;
        int value;  // 0: invalid
        size_t stop;
    };
    // The limit of nine digits keeps every accepted value within a 32-bit int; 1234567890 would
    // fit but is refused for its length. Reading stops at the first character that is no digit, so
    // "5x" gives 5. On failure the cursor returns to the start, even past skipped blanks as in "
    // x".
    const Case cases[] = {
        {"7", 7, 1},           {"  12 3", 12, 4},     {"999999999", 999999999, 9}, {"5x", 5, 1},
        {"0", 0, 0},           {"-3", 0, 0},          {"007", 0, 0},               {"1234567890", 0, 0},
        {"+4", 0, 0},          {"\t4", 0, 0},         {"", 0, 0},                  {"  x", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RtGlobalStatus.clear();
        const char* p = c.text;
        // Zero can serve as the error result because valid indices start at 1.
        EXPECT_EQ(RaMDReadVertexIndex(p, nullptr), c.value);
        EXPECT_EQ(size_t(p - c.text), c.stop);
        EXPECT_EQ(chain(), c.value ? Strings{} : Strings{"Invalid vertex index value."});
    }

    RtGlobalStatus.clear();
    // Indices count from 1, so with three vertices 3 is the last valid one. The two failing checks
    // run without a clear between them, and their messages add up in call order.
    EXPECT_TRUE(RaMDCheckVertexIndex(3, 3, "LINE", nullptr));
    EXPECT_FALSE(RaMDCheckVertexIndex(0, 3, "LINE", nullptr));
    EXPECT_FALSE(RaMDCheckVertexIndex(4, 3, "POLYGON", nullptr));
    EXPECT_EQ(chain(), (Strings{"A LINE references a vertex using an invalid index (0).",
                                "A POLYGON references a vertex (4) that does not exist."}));
}

TEST_F(RaMDSyntaxTest, FloatsAreReadAsStrtofReadsThem)
{
    struct Case {
        const char* text;
        float value;
        size_t stop;
        bool ok;
    };
    // An incomplete exponent is left unread: "1e" gives 1 and stops before the e. On failure the
    // leading blanks stay consumed, so "  x" stops at 2, where the vertex index reader would go
    // back to 0.
    const Case cases[] = {
        {"1 2", 1.0f, 1, true},
        {"0\n", 0.0f, 1, true},
        {"  1.5e3 x", 1500.0f, 7, true},
        {"-0.25", -0.25f, 5, true},
        {"10 ", 10.0f, 2, true},
        {"0x10", 16.0f, 4, true},
        {"1e", 1.0f, 1, true},
        {"3.4028235e38", 3.4028235e38f, 12, true},
        // strtof itself skips line ends: a number of the next line is taken.
        {"\n  4", 4.0f, 4, true},
        {"  x", 0.0f, 2, false},
        {"}", 0.0f, 0, false},
        {"", 0.0f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RtGlobalStatus.clear();
        const char* p = c.text;
        EXPECT_EQ(RaMDReadFloat(p, nullptr), c.value);
        EXPECT_EQ(size_t(p - c.text), c.stop);
        // A failed read returns 0, the same as a valid "0", so only the status tells them apart.
        EXPECT_EQ(chain(), c.ok ? Strings{} : Strings{"Invalid float value."});
    }

    const char* p = "1 2 x 4";
    const RtPoint failed = RaMDReadPoint(p, nullptr);
    // One bad coordinate discards the whole point: x and y were read as 1 and 2 but come back as
    // 0.
    EXPECT_EQ(failed.x, 0.0f);
    EXPECT_EQ(failed.y, 0.0f);
    p = "-1 2.5 3e1\n";
    RtGlobalStatus.clear();
    const RtPoint point = RaMDReadPoint(p, nullptr);
    EXPECT_EQ(point.x, -1.0f);
    EXPECT_EQ(point.y, 2.5f);
    EXPECT_EQ(point.z, 30.0f);
    EXPECT_EQ(*p, '\n');
}

TEST_F(RaMDSyntaxTest, StreamPointsTellTheEndOfTheDataFromAnError)
{
    struct Case {
        const char* text;
        bool ok;
        Strings messages;
    };
    // Running out of data before the first coordinate returns false without a message, which is
    // how a caller recognises the normal end of a list. Running out after it is an error that
    // names the missing coordinate. Line breaks between coordinates count as blanks.
    const Case cases[] = {
        {" 1 2\n3 ", true, {}},
        {"  \n ", false, {}},
        {"x", false, {"Error reading X coordinate."}},
        {"1 2", false, {"Error reading Z coordinate."}},
        {"1", false, {"Error reading Y coordinate."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RtGlobalStatus.clear();
        RtISStream in(c.text);
        // The nines show whether z was stored. With "1 2" the read fails at z, which therefore
        // keeps its 9.
        RtPoint p(9, 9, 9);
        EXPECT_EQ(RaMDReadStreamPoint(in, p), c.ok);
        EXPECT_EQ(chain(), c.messages);
        EXPECT_EQ(p.z, c.ok ? 3.0f : 9.0f);
    }
}

TEST_F(RaMDSyntaxTest, BlocksOpenAndCloseOnWholeLines)
{
    struct Case {
        const char* text;
        bool matched;
        size_t stop;
    };
    // The brace may touch the keyword, but after it only blanks or a comment may follow up to the
    // line break or the end of the text. A match moves past the break, so "POLYGONS{  # note" ends
    // at 18. Without a match the cursor does not move, and the caller can try another keyword.
    const Case cases[] = {
        {"POLYGONS {\nx", true, 11},    {"POLYGONS{  # note\nx", true, 18}, {"POLYGONS {", true, 10},
        {"POLYGONSX {\n", false, 0},   {"POLYGONS { x\n", false, 0},       {"POLYGONS\n{\n", false, 0},
        {"POLYGONS: {\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* p = c.text;
        EXPECT_EQ(RaMDMatchBlock(p, "POLYGONS"), c.matched);
        EXPECT_EQ(size_t(p - c.text), c.stop);
    }

    const char* p = "   # done\nNEXT";
    EXPECT_TRUE(RaMDEndOfLine(p, nullptr));
    EXPECT_STREQ(p, "NEXT");
    p = "  ";
    EXPECT_TRUE(RaMDEndOfLine(p, nullptr));
    EXPECT_STREQ(p, "");
    p = " x\n";
    // With a null status this function stays silent, so it can be used as a plain test. The same
    // call with a status reports the offending character.
    EXPECT_FALSE(RaMDEndOfLine(p, nullptr));
    EXPECT_TRUE(chain().empty());
    EXPECT_FALSE(RaMDEndOfLine(p, &RtGlobalStatus));
    EXPECT_EQ(chain(), Strings{"Invalid character ('x') trailing '}'."});
}

TEST_F(RaMDSyntaxTest, UnknownEntriesArePassedOverWhole)
{
    struct Case {
        const char* text;
        const char* rest;  // what follows the entry
        Strings messages;
    };
    // Nested blocks are counted, and a continued value hides a brace: after "C: 2 \" the next line
    // "}" belongs to C, and only the brace after it closes FOO. If a block fails, the result
    // points behind its opening line, not at its start. A tag ends at the first character that
    // cannot belong to it, so "A-B" yields the tag A.
    const Case cases[] = {
        {"FOO: a b\nNEXT", "NEXT", {}},
        {"FOO: a \\\nstill\nNEXT", "NEXT", {}},
        // A backslash that is the whole value continues nothing.
        {"FOO: \\\nNEXT", "NEXT", {}},
        {"FOO:", "", {}},
        {"FOO {\nA {\nB: 1\n}\nC: 2 \\\n}\n}  # end\nNEXT", "NEXT", {}},
        {"FOO {\nA: 1\n", "A: 1\n", {"Hit end of file without reading '}' for tag FOO"}},
        {"FOO {\nA\n} x\nNEXT", "A\n} x\nNEXT", {"Invalid character ('x') trailing '}' for 'FOO'."}},
        {"\nNEXT", "\nNEXT", {"No ':' or '{' following tag ''."}},
        {"NAME :x\n", " :x\n", {"No ':' or '{' following tag 'NAME'."}},
        {"A-B: 1\n", "-B: 1\n", {"No ':' or '{' following tag 'A'."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RtGlobalStatus.clear();
        EXPECT_STREQ(RaMDSkipEntry(c.text, nullptr), c.rest);
        EXPECT_EQ(chain(), c.messages);
    }
}

TEST_F(RaMDSyntaxTest, IntEntriesTakeTheNumberAndPassOverTheLine)
{
    struct Case {
        const char* text;
        bool matched;
        int value;
        const char* rest;
        Strings messages;
    };
    const Strings invalid = {"Invalid int value.", "Unable to read LINE_WIDTH."};
    // Text after the number, including continuation lines, is skipped with the line. A number on
    // the following line is accepted, so "LINE_WIDTH:" followed by " 5" gives 5. 2147483648 is one
    // above the largest 32-bit int and is refused instead of wrapping. A bad value leaves the
    // cursor on it and the caller's variable at 9.
    const Case cases[] = {
        {"LINE_WIDTH: 4 junk\nNEXT", true, 4, "NEXT", {}},
        {"LINE_WIDTH:-2\nNEXT", true, -2, "NEXT", {}},
        {"LINE_WIDTH: 3 \\\nmore\nNEXT", true, 3, "NEXT", {}},
        {"LINE_WIDTH:\n 5\nNEXT", true, 5, "NEXT", {}},
        {"LINE_WIDTH: x\n", true, 9, "x\n", invalid},
        {"LINE_WIDTH: 2147483648\n", true, 9, "2147483648\n", invalid},
        {"LINE_WIDTH : 4\n", false, 9, "LINE_WIDTH : 4\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RtGlobalStatus.clear();
        const char* p = c.text;
        int value = 9;
        EXPECT_EQ(RaMDReadIntEntry("LINE_WIDTH", value, p, nullptr), c.matched);
        EXPECT_EQ(value, c.value);
        EXPECT_STREQ(p, c.rest);
        EXPECT_EQ(chain(), c.messages);
    }
}

TEST_F(RaMDSyntaxTest, BlockTextEndsAtItsClosingLine)
{
    const char* p = "a\nB {\n}\n}\nNEXT";
    RtStr text;
    EXPECT_TRUE(RaMDBlockText(text, p, RtStr("T"), nullptr));
    // The closing line of the inner block B is kept in the text, while the line that closes the
    // outer block is consumed and dropped.
    EXPECT_EQ(RtTest::show(text), "a\nB {\n}\n");
    EXPECT_STREQ(p, "NEXT");

    const char* open = "a\n";
    p = open;
    EXPECT_FALSE(RaMDBlockText(text, p, RtStr("T"), nullptr));
    // A failure does not keep the earlier content: the string filled by the first call is now
    // null. The cursor is put back, which the next line checks by address.
    EXPECT_TRUE(text.isNull());
    EXPECT_EQ(p, open);
    EXPECT_EQ(chain(), Strings{"Hit end of file without reading '}' for tag T"});
}

TEST_F(RaMDSyntaxTest, IndexListsAreWrittenWithSingleSpaces)
{
    const int values[] = {1, 22, 333};
    const RaMDTVertexIndex pairs[] = {{1, 2}, {30, 4}};
    std::ostringstream a, b, c;
    // The count comes from the caller. Separators stand only between items, so a count of 0 writes
    // nothing and no list ends in a blank.
    RaMDWriteIndices(values, 3, a);
    RaMDWriteIndices(values, 0, b);
    RaMDWriteIndexPairs(pairs, 2, c);
    EXPECT_EQ(a.str(), "1 22 333");
    EXPECT_EQ(b.str(), "");
    EXPECT_EQ(c.str(), "1/2 30/4");
}

}  // namespace
