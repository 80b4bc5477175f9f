/*
 * Checks the helpers that move numbers, counts and names between records and text, and the
 * RaRecordWriter that stands in for a stream's own insertions. Reads are judged by their result
 * and by what they leave in the output when they fail. The writer is judged against a plain
 * ostringstream: both get the same insertions under the same format state, and the texts must be
 * equal. The last test limits the characters a stream accepts, to pin down which insertion turns
 * good() false.
 */
#include "model/RaRecordIO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <sstream>

namespace {

TEST(RaRecordIOTest, NullNamesWriteNothingAndLeaveTheStreamGood)
{
    std::ostringstream os;
    RaWriteName(os, RtStr()) << "|";
    RaWriteName(os, RtStr("")) << "|";
    RaWriteName(os, RtStr("arm")) << "|";
    EXPECT_TRUE(os.good());
    EXPECT_EQ(os.str(), "||arm|");
}

TEST(RaRecordIOTest, NumbersAndCounts)
{
    // The largest float is about 3.4e38, so 1e39 narrows to infinity and the read still counts as
    // a success; only text that is no number fails.
    std::istringstream in("0.1 1e39 x");
    float v = 7;
    EXPECT_TRUE(RaReadFloat(in, v));
    EXPECT_EQ(v, 0.1f);
    EXPECT_TRUE(RaReadFloat(in, v));
    EXPECT_TRUE(std::isinf(v));  // a double beyond float range
    // Reset so that an untouched output can be told from one set to 0, which a plain stream
    // extraction stores when it fails.
    v = 7;
    EXPECT_FALSE(RaReadFloat(in, v));
    EXPECT_EQ(v, 7.0f);

    float three[3] = {5, 5, 5};
    std::istringstream two("1 2");
    EXPECT_FALSE(RaReadFloats(two, three, 3));
    EXPECT_EQ(three[0], 5.0f);  // all or nothing

    // n starts at 9, so a refused row expects 9 back. 99999999999 is above the int range and is
    // refused, not clamped.
    struct Case {
        const char* text;
        bool ok;
        int count;
    } cases[] = {{"0", true, 0}, {"12", true, 12}, {"-1", false, 9}, {"x", false, 9}, {"99999999999", false, 9}};
    for (const Case& c : cases) {
        std::istringstream s(c.text);
        int n = 9;
        EXPECT_EQ(RaReadCount(s, n), c.ok) << c.text;
        EXPECT_EQ(n, c.count) << c.text;
    }
}

TEST(RaRecordIOTest, GrowForIndexStopsAtTheTotal)
{
    RtDArray<int> a;
    // The array grows in steps and not at once to the stated total, so a huge total costs only 64
    // elements at first. Index 63 still fits in those 64; index 64 is the first to need more.
    RaGrowForIndex(a, 0, 1000000000);
    EXPECT_EQ(a.count, 64);
    RaGrowForIndex(a, 63, 1000000000);
    EXPECT_EQ(a.count, 64);
    RaGrowForIndex(a, 64, 1000000000);
    EXPECT_EQ(a.count, 128);
    // A further full step would pass the total of 130, so growth ends there.
    RaGrowForIndex(a, 128, 130);
    EXPECT_EQ(a.count, 130);
    RtDArray<int> b;
    RaGrowForIndex(b, 0, 3);
    EXPECT_EQ(b.count, 3);
}

}  // namespace

namespace {

// The same record through the writer and through the stream's insertions.
template <class Out>
void composeRecord(Out& out)
{
    out << "F" << ' ' << 7 << "  " << -1 << ' ' << 12345 << ' ' << 0.1f << ' ' << 1e30 << ' ' << -2.5f << '\n';
}

// A numpunct whose decimal point is a comma.
struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(RaRecordIOTest, TheWriterWritesWhatTheStreamWrites)
{
    // Each row puts one format state on both streams. A stream's width falls back to 0 after one
    // insertion, so in the width row only "F" is padded to nine characters.
    struct Setup {
        const char* what;
        void (*apply)(std::ostream&);
    } setups[] = {
        {"default", [](std::ostream&) {}},
        {"fixed", [](std::ostream& o) { o.setf(std::ios::fixed, std::ios::floatfield); }},
        {"fixed 2", [](std::ostream& o) { o.setf(std::ios::fixed, std::ios::floatfield); o.precision(2); }},
        {"precision 0", [](std::ostream& o) { o.precision(0); }},
        {"scientific", [](std::ostream& o) { o.setf(std::ios::scientific, std::ios::floatfield); }},
        {"showpos", [](std::ostream& o) { o.setf(std::ios::showpos); }},
        {"hex", [](std::ostream& o) { o.setf(std::ios::hex, std::ios::basefield); }},
        {"width", [](std::ostream& o) { o.width(9); }},
        {"locale", [](std::ostream& o) { o.imbue(std::locale(std::locale::classic(), new Comma)); }},
    };
    for (const Setup& s : setups) {
        std::ostringstream expected, got;
        s.apply(expected);
        s.apply(got);
        composeRecord(expected);
        {
            // The inner block ends the writer's life before the text of its stream is compared.
            RaRecordWriter w(got);
            composeRecord(w);
            w.setFixed();
            w << 1.5;
            w.setPrecision(1);
            // The new precision applies from 1.25 on; 1.5 went out under the old one. The null
            // name adds nothing, so the expected side has no insertion for it.
            w << 1.25 << RtStr("name") << RtStr();
        }
        expected.setf(std::ios::fixed, std::ios::floatfield);
        expected << 1.5;
        expected.precision(1);
        expected << 1.25 << "name";
        EXPECT_EQ(got.str(), expected.str()) << s.what;
        // The precision set through the writer is still on the stream after the writer is gone.
        EXPECT_EQ(got.precision(), 1) << s.what;
    }

    // Numbers whose fixed text is longer than a buffer's piece.
    std::ostringstream big, bigExpected;
    // In fixed notation 1e300 takes 301 digits, a point and six decimals, 308 characters, so the
    // forty numbers with their spaces come to 12360.
    big.setf(std::ios::fixed, std::ios::floatfield);
    bigExpected.setf(std::ios::fixed, std::ios::floatfield);
    {
        RaRecordWriter w(big);
        for (int i = 0; i < 40; ++i)
            w << 1e300 << ' ';
    }
    for (int i = 0; i < 40; ++i)
        bigExpected << 1e300 << ' ';
    EXPECT_EQ(big.str(), bigExpected.str());
}

TEST(RaRecordIOTest, TheWriterFailsWhereTheStreamWouldFail)
{
    // A stream that takes 10 characters: the text up to there arrives, and
    // the check after the failing piece sees the failure.
    struct Limited : std::streambuf {
        // The buffer has no put area, so each character arrives here, and the eleventh is refused
        // with eof.
        int_type overflow(int_type c) override
        {
            if (text.size() >= 10)
                return traits_type::eof();
            text.push_back(char(c));
            return c;
        }
        std::string text;
    } buf;
    std::ostream out(&buf);
    RaRecordWriter w(out);
    w << "0123456";
    EXPECT_TRUE(w.good());
    // Seven and three characters fill the limit of ten exactly, which is no failure yet; the "a"
    // that follows is the first one refused.
    w << "789";
    EXPECT_TRUE(w.good());
    w << "a" << 5;
    EXPECT_FALSE(w.good());
    EXPECT_TRUE(out.bad());
    w << "more";
    EXPECT_FALSE(w.good());
    EXPECT_EQ(buf.text, "0123456789");
}

}  // namespace
