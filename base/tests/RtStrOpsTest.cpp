/*
 * Checks the text operations of RtStr: searching, editing, views, tokens, number conversion,
 * wrapping and splitting. Copies and tails can share one buffer while each handle keeps its own
 * start offset, so many tests hold a second handle and check that an edit through the first leaves
 * it alone. show() gives a std::string for comparing and "<null>" for a null string, which keeps
 * null and empty apart. Tables cover the small cases, and the last test runs random edits beside
 * std::string to reach mixtures of sharing and offsets.
 */
#include "base/RtStr.h"
#include "base/tests/RtTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

using RtTest::show;

TEST(RtStrOpsTest, Searching)
{
    // The slashes stand at 1, 3, 6, 10 and 11, and the digit at 8; the positions below follow from
    // that.
    RtStr s("a/b/cc/d1x//");
    int pos = -1;
    EXPECT_TRUE(s.find("cc", &pos));
    EXPECT_EQ(4, pos);
    EXPECT_TRUE(s.find("a"));
    EXPECT_FALSE(s.find("zz", &pos));
    EXPECT_EQ(4, pos);  // untouched on failure

    EXPECT_TRUE(s.findChar('/', &pos));
    EXPECT_EQ(1, pos);
    EXPECT_FALSE(s.findChar('q'));
    // Occurrences count from 1: the third slash is at 6. A sixth does not exist, and 0 is refused
    // instead of being taken as the first.
    EXPECT_TRUE(s.findNthChar('/', 3, &pos));
    EXPECT_EQ(6, pos);
    EXPECT_FALSE(s.findNthChar('/', 6, &pos));
    EXPECT_FALSE(s.findNthChar('/', 0, &pos));
    EXPECT_TRUE(s.findLastChar('c', &pos));
    EXPECT_EQ(5, pos);
    EXPECT_EQ(11, s.lastIndexOf('/'));
    // Not found is INT_MAX here, not -1, so a test for a negative result would miss it.
    EXPECT_EQ(INT_MAX, s.lastIndexOf('q'));
    EXPECT_EQ(5, s.count('/'));
    EXPECT_EQ(0, s.count('q'));
    EXPECT_TRUE(s.findFirstDigit(&pos));
    EXPECT_EQ(8, pos);
    EXPECT_FALSE(RtStr("abc").findFirstDigit(&pos));
    EXPECT_EQ(2, s.trailingSlashCount());
    EXPECT_EQ(0, RtStr("a").trailingSlashCount());
    EXPECT_EQ(3, RtStr("///").trailingSlashCount());

    EXPECT_TRUE(RtStr("file.cal").endsWith(".cal"));
    // An empty suffix fits; one longer than the text does not, as the last check shows.
    EXPECT_TRUE(RtStr("file.cal").endsWith(""));
    EXPECT_FALSE(RtStr("file.cal").endsWith(".cax"));
    EXPECT_FALSE(RtStr("al").endsWith(".cal"));
}

TEST(RtStrOpsTest, RemovingFromTheFrontMovesTheStart)
{
    // Shared: only this handle's start moves.
    RtStr a("abcdefgh");
    RtStr b(a);
    b.remove(0, 3);
    EXPECT_EQ(RtStr("defgh"), b);
    EXPECT_EQ(RtStr("abcdefgh"), a);
    EXPECT_EQ(a.rep(), b.rep());
    EXPECT_EQ(3, b.offset());

    // Unshared: the start moves while it stays below half the buffer.
    RtStr c("0123456789");  // text length 10, half 5
    c.remove(0, 4);
    EXPECT_EQ(4, c.offset());
    EXPECT_EQ(RtStr("456789"), c);
    c.remove(0, 1);  // offset would be 5: not below half, characters move
    // The five characters left move down to the old start, so the offset stays at 4.
    EXPECT_EQ(4, c.offset());
    EXPECT_EQ(RtStr("56789"), c);

    RtStr d("abcdef");
    d.remove(2, 2);
    EXPECT_EQ(RtStr("abef"), d);
    d.removeAt(0);
    EXPECT_EQ(RtStr("bef"), d);
    // removeRange() takes a start and an end that is not included, so 1 and 3 drop "ef"; remove()
    // above takes a start and a count.
    d.removeRange(1, 3);
    EXPECT_EQ(RtStr("b"), d);

    RtStr e("one two one");
    e.removeFirst("one ");
    EXPECT_EQ(RtStr("two one"), e);
    e.removeFirst("zz");
    EXPECT_EQ(RtStr("two one"), e);

    RtStr f("abcdef");
    RtStr g = f.removed(1, 2);
    EXPECT_EQ(RtStr("adef"), g);
    EXPECT_EQ(RtStr("abcdef"), f);
}

TEST(RtStrOpsTest, Replacing)
{
    RtStr a("aaa");
    // The search goes on behind the inserted text. If it looked at the new characters again,
    // replacing "a" by "aa" would not end.
    a.replaceAll("a", "aa");
    EXPECT_EQ(RtStr("aaaaaa"), a);

    struct Case {
        const char* text;
        const char* pattern;
        const char* with;
        const char* all;
        const char* first;
    } cases[] = {
        {"a.b.c", ".", "::", "a::b::c", "a::b.c"},
        {"a.b.c", ".", "-", "a-b-c", "a-b.c"},
        {"abcabc", "bc", "", "aa", "aabc"},
        {"xyz", "q", "r", "xyz", "xyz"},
        {"$HOME/$HOME", "$HOME", "/h", "/h//h", "/h/$HOME"},
    };
    for (const Case& c : cases) {
        RtStr s(c.text);
        RtStr t(c.text);
        // Holds the same buffer as s, so replaceAll() must not write into it, while t has a buffer
        // of its own for replaceFirst().
        RtStr shared(s);
        s.replaceAll(c.pattern, c.with);
        t.replaceFirst(c.pattern, c.with);
        EXPECT_EQ(c.all, show(s)) << c.text;
        EXPECT_EQ(c.first, show(t)) << c.text;
        EXPECT_EQ(c.text, show(shared));
    }

    RtStr r("0123456");
    // Takes position, count and new text. The three calls cover a shorter text, a longer one, and
    // an insertion at the very end, where position 8 equals the length and nothing is removed.
    r.replace(2, 3, "ab");
    EXPECT_EQ(RtStr("01ab56"), r);
    r.replace(0, 1, "xyz");
    EXPECT_EQ(RtStr("xyz1ab56"), r);
    r.replace(8, 0, "!");
    EXPECT_EQ(RtStr("xyz1ab56!"), r);

    // Pattern taken from the string itself.
    RtStr self("abab");
    // The pattern "ab" lies inside the buffer being edited, so it has to stay readable until the
    // last match is found.
    self.replaceAll(self.c_str() + 2, "c");
    EXPECT_EQ(RtStr("cc"), self);

    struct Esc {
        const char* in;
        const char* out;
    } esc[] = {
        {"a.b+c$d^e*f?g(h)i{j}", "a\\.b\\+c\\$d\\^e\\*f\\?g\\(h\\)i\\{j}"},
        {"[x]\\y|", "[x]\\y|"},
        {"..", "\\.\\."},
    };
    for (const Esc& e : esc) {
        RtStr s(e.in);
        // Escapes dot, plus, dollar, caret, star, question mark, both parentheses and the opening
        // brace. Brackets, backslash, bar and the closing brace stay, which leaves character sets
        // and alternatives working.
        s.escapeRegex();
        EXPECT_EQ(e.out, show(s));
    }
}

TEST(RtStrOpsTest, EditingInPlace)
{
    RtStr s("ac");
    s.insertChar(1, 'b');
    EXPECT_EQ(RtStr("abc"), s);
    // A count of 0 or below adds nothing.
    s.prependChars(2, '-').appendChars(3, '+').appendChars(0, '?').prependChars(-1, '?');
    EXPECT_EQ(RtStr("--abc+++"), s);

    RtStr f("");
    // A field has an exact width: longer text is cut, shorter text gets blanks on its right. The
    // parts are "abc", "x  " and "yz".
    f.appendField("abcdef", 3).appendField("x", 3).appendField("yz", 2);
    EXPECT_EQ(RtStr("abcx  yz"), f);

    RtStr l("abcdef");
    l.setLength(3);
    EXPECT_EQ(RtStr("abc"), l);
    // Growing fills with blanks; the "def" cut off before must not come back from the buffer.
    l.setLength(5);
    EXPECT_EQ(RtStr("abc  "), l);

    RtStr t("abcdef");
    t.truncateInPlace(2);
    EXPECT_EQ(RtStr("ab"), t);
    RtStr shared("abcdef");
    RtStr other(shared);
    // Ending the text early inside the shared buffer would shorten other as well, so this handle
    // has to part from it first.
    shared.truncateInPlace(2);
    EXPECT_EQ(RtStr("ab"), shared);
    EXPECT_EQ(RtStr("abcdef"), other);

    RtStr a("abc");
    RtStr b(a);
    a.setAt(1, 'X');
    EXPECT_EQ(RtStr("aXc"), a);
    EXPECT_EQ(RtStr("abc"), b);

    struct Trim {
        const char* in;
        const char* left;
        const char* leftStop;
        const char* right;
        const char* noWs;
    } trims[] = {
        {"  a b  ", "a b  ", "a b  ", "  a b", "ab"},
        {" \t\n x\n", "x\n", "\n x\n", " \t\n x", "x"},
        {"\r\nab", "ab", "\r\nab", "\r\nab", "ab"},
        {"   ", "", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const Trim& c : trims) {
        EXPECT_EQ(c.left, show(RtStr(c.in).trimLeft())) << '"' << c.in << '"';
        // With true the trim stops at a line end: " \t\n x\n" loses its blank and tab but keeps
        // the newline, and "\r\nab" is not changed at all.
        EXPECT_EQ(c.leftStop, show(RtStr(c.in).trimLeft(true))) << '"' << c.in << '"';
        EXPECT_EQ(c.right, show(RtStr(c.in).trimRight())) << '"' << c.in << '"';
        EXPECT_EQ(c.noWs, show(RtStr(c.in).removeWhitespace())) << '"' << c.in << '"';
    }

    RtStr u("Mixed Case 9_z");
    // Shares the buffer with u, so changing the case has to work on a copy.
    RtStr keep(u);
    u.toUpper();
    EXPECT_EQ(RtStr("MIXED CASE 9_Z"), u);
    u.toLower();
    EXPECT_EQ(RtStr("mixed case 9_z"), u);
    EXPECT_EQ(RtStr("Mixed Case 9_z"), keep);
}

TEST(RtStrOpsTest, Copies)
{
    RtStr s("abcdef");
    EXPECT_EQ("abc", show(s.left(3)));
    // left() gives exactly the length asked for and fills up with blanks, here two.
    EXPECT_EQ("abcdef  ", show(s.left(8)));
    EXPECT_EQ("", show(s.left(0)));

    RtStr r = s.right(2);
    EXPECT_EQ("ef", show(r));
    EXPECT_EQ(s.rep(), r.rep());  // a view
    EXPECT_EQ("", show(s.right(0)));
    EXPECT_EQ("", show(RtStr().right(0)));
    EXPECT_EQ("abcdef", show(s.right(6)));

    RtStr m = s.mid(2);
    EXPECT_EQ("cdef", show(m));
    EXPECT_EQ(s.rep(), m.rep());
    // A start at or behind the end gives an empty string, not an error.
    EXPECT_EQ("", show(s.mid(6)));
    EXPECT_EQ("", show(s.mid(9)));
    EXPECT_EQ("cd", show(s.mid(2, 2)));
    // With a count, mid() pads like left(): two characters are left from position 4, and two
    // blanks follow.
    EXPECT_EQ("ef  ", show(s.mid(4, 4)));
    // A count of 0 gives back the whole string from its beginning, not an empty one, so a computed
    // count needs a check before the call.
    EXPECT_EQ("abcdef", show(s.mid(3, 0)));

    EXPECT_EQ("abcd", show(s.dropRight(2)));
    EXPECT_EQ("", show(s.dropRight(10)));
    EXPECT_EQ("abcdef", show(s.dropRight(0)));

    EXPECT_EQ("bcd", show(s.substring(1, 3)));
    // substring() stops at the end of the text instead of padding, and a start behind the end
    // gives an empty string that is not null.
    EXPECT_EQ("ef", show(s.substring(4, 10)));
    EXPECT_EQ("", show(s.substring(6, 1)));
    EXPECT_EQ("", show(s.substring(9, 1)));
    EXPECT_FALSE(s.substring(6, 1).isNull());

    // Writing a view does not reach the source.
    RtStr v = s.right(3);
    v.setAt(0, 'X');
    EXPECT_EQ("Xef", show(v));
    EXPECT_EQ("abcdef", show(s));
}

TEST(RtStrOpsTest, Tokens)
{
    RtStr s("  word second");
    const char* start;
    const char* end;
    // Delimiters before the token are skipped. The result is a half-open range into the string's
    // own buffer; on failure start is null.
    ASSERT_TRUE(s.findToken(" ", start, end));
    EXPECT_EQ(std::string("word"), std::string(start, end));
    EXPECT_FALSE(RtStr("   ").findToken(" ", start, end));
    EXPECT_EQ(nullptr, start);

    EXPECT_EQ("word", show(s.firstToken(" ")));
    // Null means that there was no token, which an empty string could not tell as clearly.
    EXPECT_EQ("<null>", show(RtStr(" ,").firstToken(" ,")));
    EXPECT_EQ("<null>", show(RtStr().firstToken(" ")));

    // Removes the leading delimiters, the token and one delimiter behind it, so "second" is left
    // without a blank in front.
    RtStr t = s.takeToken(" ");
    EXPECT_EQ("word", show(t));
    EXPECT_EQ("second", show(s));
    t = s.takeToken(" ");
    EXPECT_EQ("second", show(t));
    // Taking the last token leaves null, and a further call gives null too, so a loop can stop on
    // either.
    EXPECT_TRUE(s.isNull());
    t = s.takeToken(" ");
    EXPECT_TRUE(t.isNull());

    RtStr blanks("   ");
    // Delimiters alone hold no token, yet they are used up: the string ends as null.
    EXPECT_TRUE(blanks.takeToken(" ").isNull());
    EXPECT_TRUE(blanks.isNull());

    RtStr csv("a,,b");
    EXPECT_EQ("a", show(csv.takeToken(",")));
    EXPECT_EQ(",b", show(csv));  // only one delimiter after the token goes
}

TEST(RtStrOpsTest, Lines)
{
    RtStr s("a\nb");
    EXPECT_EQ("a", show(s.takeLine()));
    EXPECT_EQ("b", show(s));
    EXPECT_EQ("b", show(s.takeLine()));
    EXPECT_TRUE(s.isNull());
    EXPECT_TRUE(s.takeLine().isNull());

    // The last line is the string's own buffer, handed over without a copy.
    RtStr whole("xyz");
    RtStr other(whole);
    RtStr last = whole.takeLine();
    EXPECT_TRUE(whole.isNull());
    EXPECT_EQ(other.rep(), last.rep());
    // The two references are other and last; whole has given its own away.
    EXPECT_EQ(2, other.rep()->refs());
    EXPECT_EQ("xyz", show(last));

    RtStr e("\nx\n");
    EXPECT_EQ("", show(e.takeLine()));
    EXPECT_EQ("x", show(e.takeLine()));
    // Empty, not null: the newline that ended "x" opens one more line. A text ending in a newline
    // therefore yields a last empty line before the string becomes null.
    EXPECT_EQ("", show(e));
    EXPECT_EQ("", show(e.takeLine()));
    EXPECT_TRUE(e.isNull());
}

TEST(RtStrOpsTest, NumberConversions)
{
    double d = 0;
    EXPECT_TRUE(RtStr("1.5e3").toDouble(d));
    EXPECT_EQ(1500.0, d);
    EXPECT_TRUE(RtStr(" -2").toDouble(d));
    EXPECT_EQ(-2.0, d);
    // Overflow stores infinity but counts as a failure unless the second argument allows it. The
    // same goes for "nan".
    EXPECT_FALSE(RtStr("1e999").toDouble(d));
    EXPECT_TRUE(std::isinf(d));
    EXPECT_TRUE(RtStr("1e999").toDouble(d, true));
    EXPECT_FALSE(RtStr("nan").toDouble(d));
    EXPECT_TRUE(std::isnan(d));
    EXPECT_TRUE(RtStr("nan").toDouble(d, true));
    // Blanks in front are accepted, blanks behind are not. The value read so far is stored all the
    // same, so a caller has to look at the return value.
    EXPECT_FALSE(RtStr("1.5 ").toDouble(d));
    EXPECT_EQ(1.5, d);
    EXPECT_FALSE(RtStr("abc").toDouble(d));
    EXPECT_FALSE(RtStr("").toDouble(d));

    float f = 0;
    EXPECT_TRUE(RtStr("0.25").toFloat(f));
    EXPECT_EQ(0.25f, f);
    EXPECT_FALSE(RtStr("1e300").toFloat(f));  // finite double, infinite float
    EXPECT_TRUE(std::isinf(f));
    EXPECT_TRUE(RtStr("1e300").toFloat(f, true));
    EXPECT_FALSE(RtStr("x").toFloat(f));

    long l = 0;
    EXPECT_TRUE(RtStr("-123").toLong(l));
    EXPECT_EQ(-123, l);
    EXPECT_FALSE(RtStr("12x").toLong(l));
    // The number before the bad character is stored despite the failure.
    EXPECT_EQ(12, l);
    EXPECT_FALSE(RtStr("99999999999999999999").toLong(l));

    struct IntCase {
        const char* text;
        bool ok;
        int value;
    } ints[] = {
        {"42", true, 42},
        {"-7", true, -7},
        {"2147483647", true, INT_MAX},
        {"2147483648", false, INT_MAX},
        {"4294967297", false, INT_MAX},
        {"0x10", false, 0},
        {"", false, 0},
    };
    for (const IntCase& c : ints) {
        // No case expects -99, so each conversion must write the value, failed ones too. Too large
        // numbers stop at INT_MAX: 4294967297 is 2^32 + 1 and would become 1 if it were just cut
        // to 32 bits. "0x10" is read as decimal and ends at the x with 0.
        int v = -99;
        EXPECT_EQ(c.ok, RtStr(c.text).toInt(v)) << c.text;
        EXPECT_EQ(c.value, v) << c.text;
    }

    IntCase hex[] = {
        {"ff", true, 255},
        {"0x10", true, 16},
        {"FFFFFFFF", true, -1},
        {"7fffffff", true, INT_MAX},
        {"100000000", false, INT_MAX},
        {"fg", false, 15},
    };
    for (const IntCase& c : hex) {
        // Hexadecimal text may fill all 32 bits, so "FFFFFFFF" is the bit pattern of -1.
        // "100000000" needs a 33rd bit and fails with INT_MAX, and "fg" stores the 15 of its first
        // digit.
        int v = -99;
        EXPECT_EQ(c.ok, RtStr(c.text).toHexInt(v)) << c.text;
        EXPECT_EQ(c.value, v) << c.text;
    }

    int value = -1;
    int used = -1;
    EXPECT_TRUE(RtStr("12abc").toIntPrefix(value, used));
    EXPECT_EQ(12, value);
    EXPECT_EQ(2, used);
    // No digits at all still counts as success, with value 0 and 0 characters used, so callers
    // tell this case by the count.
    EXPECT_TRUE(RtStr("abc").toIntPrefix(value, used));
    EXPECT_EQ(0, value);
    EXPECT_EQ(0, used);
    used = -1;
    EXPECT_FALSE(RtStr("99999999999x").toIntPrefix(value, used));
    // On overflow the count is left as it was.
    EXPECT_EQ(-1, used);
}

TEST(RtStrOpsTest, BooleanConversion)
{
    struct Case {
        const char* text;
        bool ok;
        bool value;
    } cases[] = {
        {"1", true, true}, {"TRUE", true, true}, {"on", true, true}, {"YeS", true, true},
        {"0", true, false}, {"false", true, false}, {"Off", true, false}, {"no", true, false},
        {"2", false, true}, {"yess", false, true}, {"", false, true}, {"y", false, true},
    };
    for (const Case& c : cases) {
        bool v = true;
        EXPECT_EQ(c.ok, RtStr(c.text).toBool(v)) << c.text;
        EXPECT_EQ(c.value, v) << c.text;
    }
    // The table starts from true and this check from false; together they show that a failed
    // conversion leaves the variable alone instead of setting it.
    bool v = false;
    EXPECT_FALSE(RtStr("2").toBool(v));
    EXPECT_FALSE(v);
}

TEST(RtStrOpsTest, WordWrap)
{
    // 100 characters of words separated by single blanks.
    std::string text;
    for (int i = 1; text.size() < 100; ++i) {
        char w[16];
        std::snprintf(w, sizeof w, "%s%d", text.empty() ? "" : " ", i * 37);
        text += w;
    }
    text.resize(100);
    // The last blank at or before index 70 becomes the newline. The words are at most three digits
    // long, so the rest is far shorter than 70 and needs no second break.
    size_t cut = text.rfind(' ', 70);
    std::string expected = text.substr(0, cut) + "\n" + text.substr(cut + 1);
    EXPECT_EQ(expected, show(RtStr(text.c_str()).wordWrap(70, 8)));

    // A blank right after column 70 still breaks there.
    std::string edge = std::string(10, 'a') + " " + std::string(59, 'b') + " cc";
    EXPECT_EQ(edge.substr(0, 70) + "\ncc", show(RtStr(edge.c_str()).wordWrap(70, 8)));

    struct Case {
        const char* in;
        int width;
        const char* out;
    } cases[] = {
        {"aaa bbb ccc", 7, "aaa bbb\nccc"},
        {"aaa bbb ccc", 6, "aaa\nbbb\nccc"},
        {"aaa   bbb", 4, "aaa \nbbb"},  // ends at the last break seen
        {"aaaaaaaaaa bb", 4, "aaaaaaaaaa\nbb"},  // a long word is not split
        {"ab\ncd ef", 10, "ab\ncd ef"},
        {"ab\n\ncd", 10, "ab\n\ncd"},
        {"\nab", 10, "\nab"},
        {"", 10, ""},
        {"a\tb c", 9, "a\tb\nc"},  // the tab counts up to column 8
    };
    // The 8 is the tab width. In "a\tb c" the tab fills up to column 8 and b is the ninth, so a
    // width of 9 is used up and the break comes before c.
    for (const Case& c : cases)
        EXPECT_EQ(c.out, show(RtStr(c.in).wordWrap(c.width, 8))) << c.in;

    std::string word80(80, 'x');
    EXPECT_EQ(word80, show(RtStr(word80.c_str()).wordWrap(70, 8)));
}

TEST(RtStrOpsTest, RemoveCommonIndent)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"\n    a\n    b", "a\nb"},
        {"  a\n    b\n  c", "a\n  b\nc"},
        {"\t a\n\t b", "a\nb"},              // tab layer, then blank layer
        {"\t a\n  b", "\t a\n  b"},          // different indent characters
        {"  a\n\n  b\n", "a\n\nb\n"},
        {"x\n  y", "x\n  y"},
        {"", ""},
    };
    for (const Case& c : cases) {
        RtStr s(c.in);
        // One leading character is taken off all lines at a time, as long as the lines with text
        // agree on it. "  a\n    b\n  c" loses two blanks and then stops at a, so b keeps two.
        // Empty lines do not stop this, and an empty first line is dropped.
        s.removeCommonIndent();
        EXPECT_EQ(c.out, show(s)) << c.in;
    }
}

TEST(RtStrOpsTest, NaturalComparison)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"file2", "file10", -1},
        {"file10", "file2", 1},
        {"cam9", "cam10", -1},
        {"x01", "x1", 0},
        {"a1b2", "a1b10", -1},
        {"a1", "a1b", -1},
        {"a1b", "a1", 1},
        {"abc", "abd", -1},
        {"a10", "b2", -1},
        {"ab1", "a12", 1},  // first digits at different positions
        {"same", "same", 0},
    };
    // Digit runs compare as numbers, so 2 comes before 10. "x01" and "x1" give 0, so a result of 0
    // does not mean equal text. For "ab1" and "a12" the digits do not line up, and the plain order
    // of 'b' and '1' decides.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, RtStr(c.a).compareNatural(RtStr(c.b))) << c.a << " " << c.b;
}

TEST(RtStrOpsTest, SplitAndNumberedNames)
{
    // Three separators make four parts, and empty ones are kept, also behind the last comma. An
    // empty text therefore gives one empty part, not none.
    RtDArray<RtStr> p = RtSplit("a,,b,", ',');
    ASSERT_EQ(4, p.count);
    EXPECT_EQ("a", show(p.data[0]));
    EXPECT_EQ("", show(p.data[1]));
    EXPECT_EQ("b", show(p.data[2]));
    EXPECT_EQ("", show(p.data[3]));

    RtDArray<RtStr> one = RtSplit("", ',');
    ASSERT_EQ(1, one.count);
    EXPECT_EQ("", show(one.data[0]));

    RtDArray<RtStr> lines = RtSplitLines("l1\nl2");
    ASSERT_EQ(2, lines.count);
    EXPECT_EQ("l2", show(lines.data[1]));

    struct Case {
        const char* text;
        const char* stem;
        int number;
        const char* next;
    } cases[] = {
        {"Camera", "Camera", 1, "Camera2"},
        {"Camera9", "Camera", 9, "Camera10"},
        {"cam09", "cam", 9, "cam10"},
        {"12", "", 12, "13"},
        {"a1b", "a1b", 1, "a1b2"},
        {"x99999999999", "x99999999999", 1, "x999999999992"},
        {"x2147483647", "x", INT_MAX, "x2147483648"},
    };
    for (const Case& c : cases) {
        RtStr stem;
        int n = 0;
        // Without digits at the end, or with a number too large for int, the whole text is the
        // stem and the number is 1.
        RtSplitTrailingNumber(stem, n, c.text);
        EXPECT_EQ(c.stem, show(stem)) << c.text;
        EXPECT_EQ(c.number, n) << c.text;
        // The next number is put behind the stem: "cam09" loses its leading zero, and
        // "x99999999999" just gets a 2 added. INT_MAX must count on to 2147483648, so the sum
        // cannot be formed in an int.
        EXPECT_EQ(c.next, show(RtNextNumberedName(c.text))) << c.text;
    }
}

// Random edits on strings that share buffers and views, checked against
// std::string: catches copy-on-write and start-offset slips.
TEST(RtStrOpsTest, RandomEditsMatchAModel)
{
    // A fixed seed repeats the same edits in every run, so the step named in a failure can be
    // reached again.
    unsigned seed = 2024;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are shifted out
        // before the remainder is taken. n has to be above 0.
        return int((seed >> 8) % unsigned(n));
    };
    // With so few slots, the assignments below often leave several of them on one buffer.
    const int slots = 4;
    RtStr s[slots];
    std::string m[slots];
    for (int i = 0; i < slots; ++i) {
        s[i] = "start";
        m[i] = "start";
    }
    const char* pieces[] = {"", "x", "ab", "hello world", "0123456789abcdef"};
    for (int step = 0; step < 4000; ++step) {
        int i = next(slots);
        int j = next(slots);
        RtStr& a = s[i];
        std::string& am = m[i];
        int len = int(am.size());
        // pos can equal the length and cnt stays within the rest, so the edits reach both ends
        // without making std::string throw.
        int pos = next(len + 1);
        int cnt = next(len - pos + 1);
        const char* p = pieces[next(5)];
        switch (next(10)) {
        case 0: a.append(p); am += p; break;
        case 1: a.insert(pos, p); am.insert(pos, p); break;
        case 2: a.remove(pos, cnt); am.erase(pos, cnt); break;
        case 3: a.replace(pos, cnt, p); am.replace(pos, cnt, p); break;
        // i and j can be equal, so self-assignment is covered too.
        case 4: a = s[j]; am = m[j]; break;
        case 5: {
                // Takes the second half, rounded up: 3 of 5 characters. Such a tail has a start
                // offset above 0, which later edits then have to respect.
                size_t n = (m[j].size() + 1) / 2;
                a = s[j].right(int(n));
                am = m[j].substr(m[j].size() - n);
            } break;
        // Cuts the text or pads it with up to three blanks, depending on pos.
        case 6: a.setLength(pos + 3); am.resize(pos + 3, ' '); break;
        case 7: a.remove(0, cnt); am.erase(0, cnt); break;
        // The replacement is in capitals, so a later pass does not double it again.
        case 8: a.replaceAll("a", "AA"); {
                std::string r;
                for (char c : am) r += c == 'a' ? std::string("AA") : std::string(1, c);
                am = r;
            } break;
        case 9:
            // Adding its own tail can double a string, so long ones are cut back to 10 characters.
            // In the other branch the source pointer lies in the buffer of a itself and must still
            // be read correctly when the append needs more room.
            if (am.size() > 200) { a = a.left(10); am.resize(10); }
            else { a.append(a.c_str() + pos); am += am.substr(pos); }
            break;
        }
        // Looks at all slots, not just the edited one, because a write into a shared buffer shows
        // up in another slot.
        for (int k = 0; k < slots; ++k) {
            ASSERT_EQ(m[k], s[k].c_str()) << "step " << step << " slot " << k;
            // The comparison above ends at the terminator, so a wrong stored length needs its own
            // check.
            ASSERT_EQ(int(m[k].size()), s[k].length());
            s[k].verify();
        }
    }
}
