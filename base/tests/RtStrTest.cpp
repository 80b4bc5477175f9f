/*
 * Checks RtStr, a string handle that points, with a start offset, into a reference-counted Rep
 * buffer. Copies share one Rep until a handle is written; the writer then gets a buffer of its
 * own, and the tests follow this through rep(), refs() and offset(). A null string and an empty
 * one are kept apart, which also lets readLine() report the end of input as null. Further cases
 * cover buffer growth, comparison, insertion, printf-style formatting cut at a fixed length,
 * piecewise stream reading and the one-time locale switch behind collate().
 */
#include "base/RtStr.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Returns what the stream has left, so a test can see exactly where a read stopped. The inputs
// used here contain no NUL, so getline() with '\0' as its delimiter runs to the end.
std::string rest(std::istream& in)
{
    std::string s;
    std::getline(in, s, '\0');
    return s;
}

} // namespace

// Null and "" are distinct values: null equals another null or a null const char*, but not "". A
// null string has no text to point at, so c_str() gives nullptr; an empty one holds a terminator,
// hence length 0 but size 1.
TEST(RtStrTest, NullAndEmptyDiffer)
{
    RtStr null;
    RtStr empty("");
    // Typed as const char* so that the comparisons, constructors and assignment below go through
    // their C-string forms.
    const char* nothing = nullptr;

    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(nullptr, null.c_str());
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(0, empty.length());
    EXPECT_EQ(1, empty.size());

    EXPECT_FALSE(null == "");
    EXPECT_TRUE(null != "");
    EXPECT_FALSE("" == null);
    EXPECT_FALSE(null == empty);
    EXPECT_TRUE(null == RtStr());
    EXPECT_TRUE(null == nothing);
    EXPECT_FALSE(empty == nothing);
    EXPECT_TRUE(empty == "");

    EXPECT_TRUE(RtStr(nothing).isNull());
    // The count of 3 must not cause a read through the null pointer.
    EXPECT_TRUE(RtStr(nothing, 3).isNull());
    RtStr s("abc");
    s = nothing;
    EXPECT_TRUE(s.isNull());
    RtStr t("abc");
    t = null;
    EXPECT_TRUE(t.isNull());
    RtStr copy(null);
    EXPECT_TRUE(copy.isNull());

    // The counted constructor takes the first n characters, so a count of 0 gives an empty string
    // and not a null one.
    EXPECT_EQ(RtStr("ab"), RtStr("abc", 2));
    EXPECT_EQ(RtStr(""), RtStr("abc", 0));
}

TEST(RtStrTest, CopiesShareUntilWritten)
{
    RtStr a("hello");
    RtStr b;
    b = a;
    // Fatal on failure, because the counts below mean nothing unless both handles hold the same
    // Rep.
    ASSERT_EQ(a.rep(), b.rep());
    EXPECT_EQ(2, a.rep()->refs());

    // Writing through b detaches it: the shared count of 2 becomes 1 on each side and the text of
    // a stays as it was.
    b.append("!");
    EXPECT_EQ(RtStr("hello"), a);
    EXPECT_EQ(RtStr("hello!"), b);
    EXPECT_NE(a.rep(), b.rep());
    EXPECT_EQ(1, a.rep()->refs());
    EXPECT_EQ(1, b.rep()->refs());

    // The reference keeps compilers from warning about a plain a = a. The count is 1 here, so an
    // assignment that dropped the old buffer before taking the new one would lose the text.
    const RtStr& sameA = a;
    a = sameA;  // self-assignment keeps the buffer
    EXPECT_EQ(1, a.rep()->refs());
    EXPECT_EQ(RtStr("hello"), a);

    {
        RtStr c(a);
        EXPECT_EQ(2, a.rep()->refs());
        // Drops this handle's reference alone: c becomes null and the count goes from 2 back to 1,
        // while a keeps its text.
        c.release();
        EXPECT_TRUE(c.isNull());
        EXPECT_EQ(1, a.rep()->refs());
    }
    RtStr d;
    d.shareFrom(a);
    EXPECT_EQ(a.rep(), d.rep());
}

// Assigning a pointer to the tail of the string's own text needs no copy: the handle keeps its Rep
// and moves its offset. With "abcdef" and c_str() + 2 the offset becomes 2 and the length 6 - 2 =
// 4, while b, on the same Rep with an offset of its own, still reads all six characters.
TEST(RtStrTest, AssigningOwnSuffixMovesTheStartOnly)
{
    RtStr a("abcdef");
    RtStr b(a);
    RtStr::Rep* rep = a.rep();

    a = a.c_str() + 2;
    EXPECT_EQ(RtStr("cdef"), a);
    EXPECT_EQ(rep, a.rep());
    EXPECT_EQ(2, a.offset());
    EXPECT_EQ(RtStr("abcdef"), b);
    EXPECT_EQ(4, a.length());

    // Writing the view copies just its own text.
    a.append("g");
    EXPECT_EQ(RtStr("cdefg"), a);
    // The detached text starts at the front of its new buffer, and the count of b falls to 1
    // because a has let go of the old Rep.
    EXPECT_EQ(0, a.offset());
    EXPECT_EQ(RtStr("abcdef"), b);
    EXPECT_EQ(1, b.rep()->refs());

    // A pointer into the own buffer that is not a suffix is copied.
    RtStr c("xyz");
    RtStr::Rep* crep = c.rep();
    char part[3] = {c.c_str()[0], c.c_str()[1], '\0'};
    c = part;
    EXPECT_EQ(RtStr("xy"), c);
    EXPECT_NE(crep, c.rep());
}

// Appending used to reallocate to the exact size (rounded to four bytes),
// so a text built piece by piece cost the square of its length; the storage
// now at least doubles when it is outgrown.
TEST(RtStrTest, CapacityGrowsGeometrically)
{
    RtStr s("");
    std::string expected;
    const char* before = s.c_str();
    std::vector<int> movedAt;
    for (int len = 1; len <= 100000; ++len) {
        s.append("x");
        expected += 'x';
        if (s.c_str() != before)
            movedAt.push_back(len);
        before = s.c_str();
    }
    EXPECT_EQ(expected, s.c_str());
    // A move happens when the text plus its terminator no longer fits: 4 characters need 5 bytes,
    // so 4 bytes become 8; 8 characters need 9, so 8 become 16. The move at 65536 gives 131072
    // bytes, enough for the 100001 needed at the end.
    EXPECT_EQ((std::vector<int>{4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384,
                                32768, 65536}),
              movedAt);
    EXPECT_EQ(131072u, s.rep()->capacity());

    // A long line read in pieces grows the same way.
    std::istringstream in(std::string(1 << 20, 'a') + "\n");
    RtStr line;
    line.readLine(in);
    EXPECT_EQ(1 << 20, line.length());
    // With its terminator the line needs 2^20 + 1 bytes, one more than a power of two, so a
    // doubling buffer may reach 2^21 but not pass it.
    EXPECT_LE(line.rep()->capacity(), uint64_t(1) << 21);

    // Shrinking gives storage back.
    const char* wide = s.c_str();
    s.setLength(2);
    EXPECT_NE(wide, s.c_str());
    EXPECT_EQ(RtStr("xx"), s);

    // A Rep used directly counts the terminator in size() but not in length(): 8 characters give 9
    // and 8.
    RtStr::Rep rep("abcdefgh");
    EXPECT_EQ(9u, rep.size());
    EXPECT_EQ(8u, rep.length());
    rep.truncate(3);
    EXPECT_STREQ("abc", rep.data());
    EXPECT_EQ(4u, rep.size());
    // Size goes from 4 to 6, and index 5, the new last byte, must be NUL so that the buffer still
    // ends in a terminator.
    rep.extend(2);
    EXPECT_EQ(6u, rep.size());
    EXPECT_EQ('\0', rep.data()[5]);
    rep.assign("hello world");
    EXPECT_STREQ("hello world", rep.data());
    EXPECT_EQ(12u, rep.size());
    rep.freeData();
    EXPECT_EQ(0u, rep.size());
    EXPECT_EQ(nullptr, rep.data());
    // Capacities are rounded up to a multiple of four: 9 becomes 12, and 12 stays.
    EXPECT_EQ(12u, RtStr::Rep::capacityFor(9));
    EXPECT_EQ(12u, RtStr::Rep::capacityFor(12));
}

TEST(RtStrTest, AccessorsAndVerify)
{
    RtStr s("abc");
    EXPECT_EQ(3, s.length());
    EXPECT_EQ(4, s.size());
    EXPECT_TRUE(s.isValidIndex(0));
    EXPECT_TRUE(s.isValidIndex(2));
    EXPECT_FALSE(s.isValidIndex(3));
    EXPECT_FALSE(s.isValidIndex(-1));
    EXPECT_EQ('b', s[1]);

    // The caller owns the copy and must free it with delete[]. A null string has nothing to copy
    // and yields nullptr.
    char* d = s.dup();
    EXPECT_STREQ("abc", d);
    EXPECT_NE(s.c_str(), d);
    delete[] d;
    EXPECT_EQ(nullptr, RtStr().dup());

    s.verify();
    RtStr().verify();
}

TEST(RtStrDeathTest, VerifyAbortsOnEmbeddedNul)
{
    RtStr s("abcdef");
    // Writing through data() bypasses the bookkeeping: the recorded length stays 6 while the text
    // now ends after 2 characters, and verify() must abort on that mismatch.
    s.rep()->data()[2] = '\0';
    EXPECT_DEATH(s.verify(), "");
}

TEST(RtStrTest, OrderingAndThreeWayComparison)
{
    RtStr abc("abc");
    RtStr abd("abd");
    EXPECT_TRUE(abc < abd);
    EXPECT_TRUE(abc <= abd);
    EXPECT_TRUE(abd > abc);
    EXPECT_TRUE(abd >= abc);
    EXPECT_TRUE(abc <= "abc");
    EXPECT_TRUE(abc >= "abc");
    EXPECT_FALSE(abc < "abc");
    EXPECT_TRUE(abc < "b");
    EXPECT_TRUE("b" > abc);
    EXPECT_TRUE("abb" < abc);
    EXPECT_TRUE("abc" <= abc);
    EXPECT_TRUE("abc" >= abc);
    EXPECT_TRUE("abc" == abc);
    EXPECT_TRUE("abd" != abc);
    // Byte order: upper case before lower case.
    EXPECT_TRUE(RtStr("Z") < RtStr("a"));

    EXPECT_EQ(0, abc.compare("abc"));
    // A negative result is wanted: EXPECT_GT(0, x) holds when x is below zero.
    EXPECT_GT(0, abc.compare("abd"));
    EXPECT_EQ(0, abc.compare("abx", 2));
    // Zero means that the string begins with the argument; "ab" is shorter than the prefix "abc"
    // and so cannot match.
    EXPECT_EQ(0, RtStr("abcdef").comparePrefix("abc"));
    EXPECT_NE(0, RtStr("ab").comparePrefix("abc"));

    struct Case {
        const char* a;
        const char* b;
        int n;  // -1: no count
        int expected;
    } cases[] = {
        {"Hello", "hELLO", -1, 0},
        {"abc", "ABD", -1, -1},
        {"abd", "ABC", -1, 1},
        {"abc", "ABCD", -1, -1},
        {"abcd", "ABC", -1, 1},
        {"abcd", "ABCx", 3, 0},
        {"", "", -1, 0},
    };
    // These results must be exactly -1, 0 or 1, whereas for compare() above the sign is enough. If
    // one text ends first it is the smaller: "abc" against "ABCD" gives -1.
    for (const Case& c : cases) {
        RtStr a(c.a);
        int got = c.n < 0 ? a.compareNoCase(c.b) : a.compareNoCase(c.b, c.n);
        EXPECT_EQ(c.expected, got) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(0, RtStr("Camera12").compareNoCasePrefix("CAM"));
    EXPECT_NE(0, RtStr("Ca").compareNoCasePrefix("CAM"));
}

TEST(RtStrTest, ConcatenationAndInsertion)
{
    RtStr a("ab");
    RtStr b("cd");
    EXPECT_EQ(RtStr("abcd"), a + b);
    EXPECT_EQ(RtStr("abx"), a + "x");
    EXPECT_EQ(RtStr("xcd"), "x" + b);
    EXPECT_EQ(RtStr("ab"), a);
    EXPECT_EQ(RtStr("cd"), b);

    RtStr s("ab");
    s += "cd";
    s += RtStr("ef");
    EXPECT_EQ(RtStr("abcdef"), s);

    // Text from the own buffer survives the reallocation.
    RtStr own("abcd");
    own.append(own.c_str());
    EXPECT_EQ(RtStr("abcdabcd"), own);
    RtStr own2("abcdefghij");
    // The source is the tail "fghij" of the very string being grown, so it must be read before the
    // old buffer goes: "ab" + "fghij" + "cdefghij".
    own2.insert(2, own2.c_str() + 5);
    EXPECT_EQ(RtStr("abfghijcdefghij"), own2);
    RtStr own3("abcdef");
    own3.insert(0, own3.c_str() + 4, 2);
    EXPECT_EQ(RtStr("efabcdef"), own3);

    RtStr r("held");
    // Each position refers to the string as the previous call left it: "<held", then "<held>" with
    // 5 as the end, then "--" after "<he".
    r.insertRaw(0, "<", 1).insertRaw(5, ">", 1).insertRaw(3, "--", 2);
    EXPECT_EQ(RtStr("<he--ld>"), r);

    // Inserting into a shared string leaves the other handle alone.
    RtStr x("12345");
    RtStr y(x);
    y.insert(2, "ab");
    EXPECT_EQ(RtStr("12ab345"), y);
    EXPECT_EQ(RtStr("12345"), x);
}

namespace {

// Wraps RtVFormat() in a variadic function, since a va_list can only be made inside one. The
// result is held in r so that va_end() runs before the return.
RtStr viaVFormat(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    RtStr r = RtVFormat(fmt, args);
    va_end(args);
    return r;
}

} // namespace

TEST(RtStrTest, FormattingIsCutAt1023Characters)
{
    RtStr s;
    s.format("%d-%s-%.2f", 7, "x", 1.5);
    EXPECT_EQ(RtStr("7-x-1.50"), s);
    s.appendFormat("/%03d", 4);
    EXPECT_EQ(RtStr("7-x-1.50/004"), s);

    std::string big(2000, 'q');
    s.format("%s", big.c_str());
    EXPECT_EQ(1023, s.length());
    EXPECT_EQ(big.substr(0, 1023), s.c_str());

    RtStr t("abc");
    // The limit applies to the newly formatted piece, not to the whole string, so 3 characters can
    // grow to 1026.
    t.appendFormat("%s", big.c_str());
    EXPECT_EQ(3 + 1023, t.length());

    EXPECT_EQ(RtStr("n=12 ok"), viaVFormat("n=%d %s", 12, "ok"));
    EXPECT_EQ(1023, viaVFormat("%s", big.c_str()).length());

    // The arguments may come from the string itself.
    RtStr self("me");
    self.format("<%s>", self.c_str());
    EXPECT_EQ(RtStr("<me>"), self);
}

TEST(RtStrTest, StreamOutput)
{
    std::ostringstream out;
    out << RtStr("abc") << RtStr("") << "|";
    EXPECT_EQ("abc|", out.str());
    EXPECT_TRUE(out.good());

    std::ostringstream bad;
    // A null string writes nothing and sets badbit, while the empty string above leaves the stream
    // good.
    bad << RtStr();
    EXPECT_TRUE(bad.bad());
    EXPECT_EQ("", bad.str());
}

TEST(RtStrTest, ReadsWordsAndLeavesTheBlanks)
{
    // Leading blanks are skipped and the read stops before the blank that ends the word, so both
    // spaces in front of "second" remain for the next reader.
    std::istringstream in("  word  second");
    RtStr w;
    in >> w;
    EXPECT_EQ(RtStr("word"), w);
    EXPECT_TRUE(in.good());
    EXPECT_EQ("  second", rest(in));

    std::istringstream in2("  word  second");
    in2 >> w;
    in2 >> w;
    EXPECT_EQ(RtStr("second"), w);
    EXPECT_TRUE(in2.good());  // a word ending at the end leaves a good stream
    // Nothing but the end is left: the string becomes empty, not null, and the stream fails, which
    // ends a read loop.
    in2 >> w;
    EXPECT_EQ(RtStr(""), w);
    EXPECT_FALSE(w.isNull());
    EXPECT_TRUE(in2.fail());

    // A failed stream leaves the string alone.
    RtStr keep("keep");
    in2 >> keep;
    EXPECT_EQ(RtStr("keep"), keep);

    // Words longer than the piece buffer are read whole.
    std::string longWord(600, 'w');
    std::istringstream in3("\t" + longWord + "\nnext");
    in3 >> w;
    EXPECT_EQ(longWord, w.c_str());
    in3 >> w;
    EXPECT_EQ(RtStr("next"), w);
}

TEST(RtStrTest, ReadLine)
{
    std::string line600(600, 'L');
    // Both "\n" and "\r\n" end a line and are removed, and a last line without a line end still
    // counts.
    std::istringstream in("abc\r\n" + line600 + "\n\nlast");
    RtStr s;
    struct {
        std::string expected;
    } lines[] = {{"abc"}, {line600}, {""}, {"last"}};
    for (const auto& l : lines) {
        s.readLine(in);
        ASSERT_FALSE(s.isNull()) << l.expected;
        EXPECT_EQ(l.expected, s.c_str());
    }
    // The end of input gives null, on repeated calls too, so it cannot be confused with the empty
    // third line.
    s.readLine(in);
    EXPECT_TRUE(s.isNull());
    s.readLine(in);
    EXPECT_TRUE(s.isNull());

    // A text ending in a line end has no further empty line.
    std::istringstream in2("one\n");
    s.readLine(in2);
    EXPECT_EQ(RtStr("one"), s);
    s.readLine(in2);
    EXPECT_TRUE(s.isNull());

    std::istringstream empty("");
    // The old value must not survive: unlike operator>> on a failed stream, readLine() turns the
    // string null.
    s = "x";
    s.readLine(empty);
    EXPECT_TRUE(s.isNull());
}

TEST(RtStrTest, ReadLineAtPieceBoundaries)
{
    // The line end falls right after a full 255-character piece.
    std::string l255(255, 'a');
    // The text fills one piece, so "\r\n" comes with the next read and must still be removed
    // without producing an extra empty line.
    std::istringstream in(l255 + "\r\nnext\n");
    RtStr s;
    s.readLine(in);
    EXPECT_EQ(l255, s.c_str());
    s.readLine(in);
    EXPECT_EQ(RtStr("next"), s);
    s.readLine(in);
    EXPECT_TRUE(s.isNull());

    // A carriage return right after a full piece is text too.
    std::string crAfterPiece = std::string(255, 'c') + "\r" + "tail";
    std::istringstream inCr(crAfterPiece + "\nz");
    s.readLine(inCr);
    EXPECT_EQ(crAfterPiece, s.c_str());
    s.readLine(inCr);
    EXPECT_EQ(RtStr("z"), s);

    // A carriage return inside a long line is text, even at a piece end.
    std::string withCr = std::string(254, 'b') + "\r" + "tail";
    // 254 letters and the '\r' fill a piece exactly. Since '\r' is dropped only in front of '\n',
    // the reader cannot strip it before it knows what follows.
    std::istringstream in2(withCr + "\nz");
    s.readLine(in2);
    EXPECT_EQ(withCr, s.c_str());
    s.readLine(in2);
    EXPECT_EQ(RtStr("z"), s);

    // Exactly 510 characters and a CRLF.
    std::string l510(510, 'c');
    std::istringstream in3(l510 + "\r\n");
    s.readLine(in3);
    EXPECT_EQ(l510, s.c_str());
    s.readLine(in3);
    EXPECT_TRUE(s.isNull());
}

TEST(RtStrTest, ReadUntil)
{
    std::istringstream in("abc,defghij,");
    RtStr s;
    // The delimiter ends the text but stays in the stream, which the get() below confirms.
    s.readUntil(in, 10, ',');
    EXPECT_EQ(RtStr("abc"), s);
    EXPECT_EQ(',', in.get());
    // The count includes room for the terminator, so 4 allows three characters: "def" is taken and
    // "ghij," remains.
    s.readUntil(in, 4, ',');
    EXPECT_EQ(RtStr("def"), s);
    EXPECT_EQ("ghij,", rest(in));
}

// The locale switch is process-wide and happens once, so each case runs in a
// child process of its own.
TEST(RtStrDeathTest, FixLocaleWithoutLang)
{
    // The pattern is anchored at both ends, so two calls must print the message once. LANG must
    // also stay unset.
    EXPECT_EXIT(
        {
            unsetenv("LANG");
            RtFixLocale();
            RtFixLocale();
            std::exit(getenv("LANG") == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^LANG environment variable is not defined!\n$");
}

TEST(RtStrDeathTest, FirstCollationSwitchesToPosix)
{
    // In byte order 'B' (66) sorts before 'a' (97), while an English locale would put "a" first,
    // so the negative result shows that the switch came before the comparison. LANG is rewritten
    // to match the new locale, "C".
    EXPECT_EXIT(
        {
            setenv("LANG", "en_US.UTF-8", 1);
            int c = RtStr("B").collate("a");
            const char* now = setlocale(LC_ALL, nullptr);
            const char* lang = getenv("LANG");
            bool ok = c < 0 && lang && now && std::strcmp(lang, now) == 0
                && std::strcmp(now, "C") == 0;
            // Only the first call acts.
            setenv("LANG", "de_DE.UTF-8", 1);
            RtFixLocale();
            ok = ok && std::strcmp(getenv("LANG"), "de_DE.UTF-8") == 0;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(RtStrDeathTest, FixLocaleLeavesEmptyLangAlone)
{
    // With nothing in front of the dot there is no locale name to work on, so LANG must come back
    // unchanged.
    EXPECT_EXIT(
        {
            setenv("LANG", ".UTF-8", 1);
            RtFixLocale();
            std::exit(std::strcmp(getenv("LANG"), ".UTF-8") == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
