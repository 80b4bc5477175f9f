/*
 * Pins down the C string helpers: bounded copying and formatting, heap strings, searching,
 * trimming, comparison and line skipping. A case calls a helper and compares the buffer, the
 * returned value or the final cursor position. Strings from RtStrDup belong to the test, which
 * releases them with free.
 */
#include "base/RtCStr.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

TEST(RtCStrTest, CopyConcatenateAndBoundedCopy)
{
    char buf[16];
    EXPECT_EQ(buf, RtStrCopy(buf, sizeof buf, "abc"));
    EXPECT_STREQ("abc", buf);
    EXPECT_EQ(buf, RtStrCat(buf, sizeof buf, "def"));
    EXPECT_STREQ("abcdef", buf);

    // strncpy: pads with NULs up to n, adds none when the source is as long.
    char pad[8];
    memset(pad, 'x', sizeof pad);
    RtStrNCopy(pad, sizeof pad, "ab", 5);
    EXPECT_EQ(0, memcmp(pad, "ab\0\0\0xxx", 8));
    memset(pad, 'x', sizeof pad);
    RtStrNCopy(pad, sizeof pad, "abcdef", 3);
    EXPECT_EQ(0, memcmp(pad, "abcxxxxx", 8));
}

TEST(RtCStrTest, CopiesNeverWritePastTheCapacity)
{
    char small[4];
    RtStrCopy(small, sizeof small, "abcdef");
    EXPECT_STREQ("abc", small);
    RtStrCopy(small, sizeof small, "a");
    // The capacity is that of the whole buffer, not the space left: a, b, c and the terminator
    // fill all 4 bytes.
    RtStrCat(small, sizeof small, "bcdef");
    EXPECT_STREQ("abc", small);
    char raw[4];
    // The count of 10 is cut to the capacity of 4. No terminator is written, so raw must not be
    // read as a string.
    RtStrNCopy(raw, sizeof raw, "abcdef", 10);
    EXPECT_EQ(0, memcmp(raw, "abcd", 4));
}

TEST(RtCStrTest, FormattingIsBounded)
{
    char buf[6];
    // Like snprintf, returns the length the full text needs, 7 for 12-abcd, though only 5
    // characters and the terminator fit.
    EXPECT_EQ(7, RtSNPrintf(buf, sizeof buf, "%d-%s", 12, "abcd"));
    EXPECT_STREQ("12-ab", buf);
}

TEST(RtCStrTest, AppendReallocGrowsTheBlock)
{
    char* s = RtStrDup("path");
    // The block may move when it grows, so the returned pointer has to replace the old one.
    s = RtStrAppendRealloc(s, "/name");
    s = RtStrAppendRealloc(s, "");
    EXPECT_STREQ("path/name", s);
    free(s);
}

TEST(RtCStrTest, FindLastScansFromTheEnd)
{
    const char* text = "a/b/c";
    EXPECT_EQ(text + 3, RtStrFindLast(text, '/'));
    EXPECT_EQ(text, RtStrFindLast(text, 'a'));
    EXPECT_EQ(nullptr, RtStrFindLast(text, 'x'));
    // Unlike strrchr, a search for the terminator finds nothing.
    EXPECT_EQ(nullptr, RtStrFindLast(text, '\0'));
    EXPECT_EQ(nullptr, RtStrFindLast("", '/'));
}

TEST(RtCStrTest, TrimEnd)
{
    struct Case { const char* in; const char* out; } cases[] = {
        {"abc \t\r\n", "abc"}, {"   ", ""}, {"", ""}, {"a b", "a b"}, {" a ", " a"},
    };
    for (const Case& c : cases) {
        char* s = RtStrDup(c.in);
        EXPECT_EQ(s, RtStrTrimEnd(s));
        EXPECT_STREQ(c.out, s) << "input \"" << c.in << "\"";
        free(s);
    }
}

TEST(RtCStrTest, CaseCompareGivesBMinusA)
{
    EXPECT_EQ(0, RtStrCaseCompare("Camera", "cAMERA"));
    EXPECT_EQ(0, RtStrCaseCompare("", ""));
    EXPECT_EQ('d' - 'c', RtStrCaseCompare("abc", "abd"));
    // D minus c is 68 - 99 = -31, so the sign does not give alphabetical order when the cases
    // differ.
    EXPECT_EQ('D' - 'c', RtStrCaseCompare("abc", "ABD"));
    EXPECT_EQ('c', RtStrCaseCompare("ab", "abc"));
    EXPECT_EQ(-'c', RtStrCaseCompare("abc", "ab"));
    // The difference is taken from the unfolded characters.
    EXPECT_EQ('b' - 'A', RtStrCaseCompare("A", "b"));
}

TEST(RtCStrTest, SkipToLineEnd)
{
    // cursorAt is one past the line end found, or on the terminator if there was none. Of a CR LF
    // pair only the CR is consumed. A 0xff byte also ends the scan with -1 but is itself consumed,
    // giving 2.
    struct Case { const char* text; int result; size_t cursorAt; } cases[] = {
        {"ab\ncd", '\n', 3},
        {"ab\r\ncd", '\r', 3},
        {"ab", -1, 2},
        {"", -1, 0},
        {"a\xff" "b\n", -1, 2},
    };
    for (const Case& c : cases) {
        const char* cursor = c.text;
        EXPECT_EQ(c.result, RtSkipToLineEnd(&cursor)) << c.text;
        EXPECT_EQ(c.cursorAt, static_cast<size_t>(cursor - c.text)) << c.text;
    }
}

TEST(RtCStrTest, SkipToLogicalLineEndJoinsEscapedLines)
{
    struct Case { const char* text; int result; const char* rest; } cases[] = {
        {"a b\nrest", '\n', "rest"},
        {"a\\\nb c\nrest", '\n', "rest"},       // continued line
        {"a\\\r\nb\n", '\n', "b\n"},            // '\r' is the escaped end
        {"a\\\\\nb\nrest", '\n', "rest"},       // any backslash before the end joins
        {"a\\\n", -1, ""},                      // text ends after the join
        {"a\\\nb", -1, ""},
        {"a\xff\n", -1, "\n"},
    };
    for (const Case& c : cases) {
        const char* cursor = c.text + 1; // the first character is already taken
        EXPECT_EQ(c.result, RtSkipToLogicalLineEnd(c.text[0], &cursor)) << c.text;
        EXPECT_STREQ(c.rest, cursor) << c.text;
    }
}

TEST(RtCStrTest, SkipToLogicalLineEndWithALineEndAlreadyTaken)
{
    const char* text = "xyz";
    const char* cursor = text;
    // A first character that is already a line end or -1 is returned at once, and the cursor stays
    // where it was.
    EXPECT_EQ('\r', RtSkipToLogicalLineEnd('\r', &cursor));
    EXPECT_EQ(-1, RtSkipToLogicalLineEnd(-1, &cursor));
    EXPECT_EQ(text, cursor);
}
