/*
 * Checks how wildcard patterns are turned into regular expressions and which texts the matcher
 * then accepts. setPattern() comes first and replaces the earlier expression even if the new one
 * does not compile; matches() answers from what is then in place, and with no valid expression
 * nothing matches.
 */
#include "base/RtStrMatcher.h"

#include <string>

#include <gtest/gtest.h>

TEST(RtStrMatcherTest, WildcardConversion)
{
    // Each alternative gets its own anchors, because "^" and "$" bind tighter than "|". With one
    // outer pair, "x.cal.txt" would match the first half of "*.cal|*.dat".
    EXPECT_STREQ("^.*\\.cal$|^.*\\.dat$", RtStrMatcher::wildcardToRegex("*.cal|*.dat").c_str());
    EXPECT_STREQ("^a\\+b\\$\\^.\\(x\\)$", RtStrMatcher::wildcardToRegex("a+b$^?(x)").c_str());

    RtStrMatcher m;
    m.setPattern("*.cal", true, false);
    EXPECT_STREQ("^.*\\.cal$", m.pattern().c_str());
    m.setPattern("*.cal", false, false);
    EXPECT_STREQ("*.cal", m.pattern().c_str());
}

TEST(RtStrMatcherTest, Matching)
{
    struct Case {
        const char* pattern;
        bool wildcard, ignoreCase;
        const char* text;
        bool expected;
    } cases[] = {
        {"*.cal", true, false, "a.cal", true},
        {"*.cal", true, false, "a.cal.bak", false},
        {"*.cal", true, false, "acal", false},
        {"a?c", true, false, "abc", true},
        {"a?c", true, false, "ac", false},
        {"a+b", true, false, "a+b", true},
        {"a+b", true, false, "aab", false},
        {"*.CAL", true, true, "x.cal", true},
        {"*.CAL", true, false, "x.cal", false},
        {"*.cal|*.dat", true, false, "x.dat", true},
        {"*.cal|*.dat", true, false, "x.cal", true},
        {"*.cal|*.dat", true, false, "x.txt", false},
        {"*.cal|*.dat", true, false, "x.cal.txt", false},
        {"(a)$^", true, false, "(a)$^", true},
        {"cam[0-9]", true, false, "cam7", true},
        {"cam[0-9]", true, false, "camx", false},
        {"^ab+$", false, false, "abbb", true},
        {"ab", false, false, "xaby", true},
    };
    // Brackets pass through the conversion, so "cam[0-9]" works as a set. Plain expressions get no
    // anchors, and "ab" is found inside "xaby".
    for (const Case& c : cases) {
        RtStrMatcher m;
        m.setPattern(c.pattern, c.wildcard, c.ignoreCase);
        EXPECT_EQ(c.expected, m.matches(c.text))
            << c.pattern << (c.wildcard ? " (wildcard)" : "") << " on " << c.text;
    }
}

// A filter typed by the user may not compile; matching must not use the
// missing expression, and nothing matches.
TEST(RtStrMatcherTest, PatternThatFailsToCompileMatchesNothing)
{
    RtStrMatcher never;
    EXPECT_FALSE(never.isValid());
    EXPECT_FALSE(never.matches("anything"));

    // An unclosed bracket is not escaped in wildcard mode either, so it fails to compile both
    // ways.
    for (bool wildcard : {false, true}) {
        RtStrMatcher m;
        m.setPattern("*.cal", true, false);
        ASSERT_TRUE(m.matches("a.cal"));
        m.setPattern("[", wildcard, false);
        EXPECT_FALSE(m.isValid());
        EXPECT_FALSE(m.matches("a.cal")) << "the old expression must be gone";
        EXPECT_FALSE(m.matches("["));
        EXPECT_FALSE(m.matches(""));
        m.setPattern("*.cal", true, false);
        EXPECT_TRUE(m.matches("a.cal"));
    }
}

TEST(RtStrMatcherTest, CopiesAreIndependent)
{
    RtStrMatcher a;
    a.setPattern("*.cal", true, true);
    RtStrMatcher b(a);
    a.setPattern("*.dat", true, false);
    // The copy keeps the old pattern together with its ignore-case flag.
    EXPECT_TRUE(b.matches("X.CAL"));
    EXPECT_FALSE(b.matches("x.dat"));
    b = a;
    EXPECT_TRUE(b.matches("x.dat"));
    RtStrMatcher broken;
    broken.setPattern("[", false, false);
    // Assigning from a matcher that failed to compile must also drop the working expression.
    b = broken;
    EXPECT_FALSE(b.matches("x.dat"));
}
