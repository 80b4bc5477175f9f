/*
 * Checks number reading and writing by running each function beside a standard one and demanding
 * the same result: extraction against operator>>, conversion against strtod and strtof, formatting
 * against printf, std::to_chars and operator<<. Template helpers do the reading comparisons for
 * one text and one type, and the tests feed them shared tables of edge cases. Agreement covers
 * more than the value: characters taken, stream state, what a failed read stores, and whether a
 * text fits its buffer are compared too. The random tests use fixed seeds, so a failure repeats on
 * the next run.
 */
#include "base/RtNumberText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "base/RtSStream.h"
#include "base/tests/RtTestSupport.h"

namespace {

// Stricter than ==: it tells -0.0 from 0.0, and it accepts a NaN as equal to another of the same
// bits, which == would refuse.
template <class T>
bool sameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Hands its text out a few characters at a time, so that numbers run over
// the end of the buffered text.
class PieceBuf : public std::streambuf {
public:
    // piece must be at least 1. With 0 the get area would be empty and underflow would still read
    // a character from it.
    PieceBuf(const std::string& text, size_t piece) : text_(text), piece_(piece) {}
    // The get area always points into text_ itself, so the distance from its start is the absolute
    // number of characters taken, whatever the piece size. Before the first read there is no get
    // area and the answer is 0.
    size_t position() const { return gptr() ? size_t(gptr() - text_.data()) : 0; }

protected:
    int_type underflow() override
    {
        char* b = &text_[0];
        size_t at = gptr() ? size_t(gptr() - b) : 0;
        if (at >= text_.size())
            return traits_type::eof();
        size_t n = std::min(piece_, text_.size() - at);
        // The area begins at the start of the text rather than at the current piece, so characters
        // of earlier pieces can still be put back. Only the end moves on, by at most piece_
        // characters.
        setg(b, b + at, b + at + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string text_;
    size_t piece_;
};

// Reads numbers from text as the readers did, `in >> value` until it fails,
// and through the view at once; every step must agree in value, success and
// the characters taken.
template <class T>
void expectSameAsStream(const std::string& text)
{
    SCOPED_TRACE("text \"" + text + "\"");
    std::istringstream in(text);
    std::string_view view(text);
    for (int step = 0; step < 100; ++step) {
        // 7 marks a value nobody wrote. A read that finds nothing but the end leaves it, while a
        // failed conversion stores 0 or a limit, and the two forms must agree on which happened.
        T byStream = T(7), byView = T(7);
        in >> byStream;
        const bool streamOk = !in.fail();
        // The buffer is asked directly because tellg() reports -1 once the stream has failed, and
        // the failing step is compared as well.
        const size_t taken = size_t(in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in));
        const bool viewOk = RtExtractNumber(view, byView);
        ASSERT_EQ(viewOk, streamOk) << "step " << step;
        ASSERT_TRUE(sameBits(byView, byStream)) << "step " << step << ": " << byView << " vs "
                                               << byStream;
        ASSERT_EQ(text.size() - view.size(), taken) << "step " << step;
        // A failed stream refuses all further reads, whereas a view keeps no such state, so the
        // two can be compared only up to and including the first failure.
        if (!streamOk)
            return;
    }
}

// The same through RtExtractNumber on a stream: buffered in one piece (an
// RtISStream) and in pieces of every small size.
template <class T>
void expectStreamFormSameAsStream(const std::string& text)
{
    SCOPED_TRACE("text \"" + text + "\"");
    // Piece 1 puts a buffer end after every character; the largest piece holds the whole text at
    // once. The + 1 lets the loop run once for an empty text too.
    for (size_t piece = 1; piece <= text.size() + 1; ++piece) {
        // Two buffers cut alike, one for each reader, so that neither moves the other's position.
        PieceBuf a(text, piece), b(text, piece);
        std::istream byStream(&a), byFast(&b);
        for (int step = 0; step < 100; ++step) {
            T x = T(7), y = T(7);
            byStream >> x;
            const bool fastOk = RtExtractNumber(byFast, y);
            ASSERT_EQ(fastOk, !byStream.fail()) << "piece " << piece << " step " << step;
            // The whole state is compared, not just failure: a number that runs up to the end of
            // the text also sets eofbit, and callers may test for that.
            ASSERT_EQ(byFast.rdstate(), byStream.rdstate()) << "piece " << piece;
            ASSERT_TRUE(sameBits(x, y)) << "piece " << piece << " step " << step;
            ASSERT_EQ(b.position(), a.position()) << "piece " << piece << " step " << step;
            if (byStream.fail())
                break;
        }
    }
    // RtISStream is built here from a zero-terminated pointer, so a text with a zero inside would
    // be cut short and differ from the reference.
    if (text.find('\0') == std::string::npos) {
        RtISStream whole(text.c_str());
        std::istringstream ref(text);
        for (int step = 0; step < 100; ++step) {
            T x = T(7), y = T(7);
            ref >> x;
            RtExtractNumber(whole, y);
            ASSERT_EQ(whole.rdstate(), ref.rdstate()) << "step " << step;
            ASSERT_TRUE(sameBits(x, y)) << "step " << step;
            if (ref.fail())
                break;
        }
    }
}

// Texts at the edges of what formatted extraction takes.
const char* const kTexts[] = {
    "", "   ", "0", "-0", "+0", "12", "  -12abc", "+3", "+-3", "-+3", "- 3", "+", "-", ".", "+.",
    ".5", "-.5", "7.", "7.e2", "1E2", "1e+2", "1e-2", "1e", "1e+", "1E-", "1ee2", "1e2e3",
    "1.5.3", "..5", "0x10", "0X1p3", "inf", "-inf", "nan", "infinity", "1,5", "1 2 3\n4\t5",
    "\v\f\r 6", "000123", "0000.000", "00e5", ".e5", "e5", "5e", "1e400", "-1e400", "1e-400",
    "3.4028234e38", "3.4028236e38", "-3.4028236e38", "1e-40", "1e-46", "2e-324", "1e-320",
    "4.9406564584124654e-324", "1.7976931348623157e308", "1.7976931348623159e308",
    "123456789012345678901234567890", "-123456789012345678901234567890", "2147483647",
    "2147483648", "-2147483648", "-2147483649", "9223372036854775807", "9223372036854775808",
    "-9223372036854775808", "-9223372036854775809", "0.1000000000000000055511151231257827",
    "1.00000005960464477539062500000000000000000000000000001", "12 x 13", "1.5e3abc 2",
    ("\xe2\x80\x83" "5"), "5\xc3\xa9",  // an em space, then a digit
};

TEST(RtNumberTextTest, ExtractionTakesAndStoresWhatTheStreamDoes)
{
    for (const char* t : kTexts) {
        expectSameAsStream<float>(t);
        expectSameAsStream<double>(t);
        expectSameAsStream<int>(t);
        expectSameAsStream<long>(t);
    }
    // The length is given because construction from the bare literal would stop at the zero. After
    // 1 and 2 the next read meets that zero, which is neither a blank nor a digit, and must fail
    // the same way in both forms.
    const std::string withZero("1 2\0 3", 6);
    expectSameAsStream<float>(withZero);
    expectSameAsStream<int>(withZero);
}

// Extractions in a row against one at a time: the same count, values and
// rest, and the value after the failed one untouched.
template <class T>
void expectManySameAsOneByOne(const std::string& text)
{
    SCOPED_TRACE("text \"" + text + "\"");
    for (size_t count : {1u, 3u, 11u}) {
        std::string_view one(text), many(text);
        // One element more than asked for, to show that nothing is written past count. The
        // elements begin as 7, so those after a failure can be seen to be untouched.
        std::vector<T> a(count + 1, T(7)), b(count + 1, T(7));
        size_t ok = 0;
        for (size_t i = 0; i < count; ++i) {
            if (!RtExtractNumber(one, a[i]))
                break;
            ++ok;
        }
        // On a failure the count covers only the successes, but the element at that index still
        // holds what the failed read stored, and the loop below compares it as well.
        EXPECT_EQ(RtExtractNumbers(many, b.data(), count), ok);
        EXPECT_EQ(many.size(), one.size());
        for (size_t i = 0; i <= count; ++i)
            EXPECT_TRUE(sameBits(a[i], b[i])) << i;
    }
}

TEST(RtNumberTextTest, ExtractionsInARowAreThoseOneByOne)
{
    for (const char* t : kTexts) {
        expectManySameAsOneByOne<float>(t);
        expectManySameAsOneByOne<double>(t);
    }
    // With a count of 11 the twelfth number must stay in the view.
    expectManySameAsOneByOne<float>("1 2 3 4 5 6 7 8 9 10 11 12");
    expectManySameAsOneByOne<float>("1 2 3 x");
    // The fourth number overflows: the limit is stored, three are counted and the 5 is never
    // reached. A count of 3 stops before the overflow and succeeds.
    expectManySameAsOneByOne<double>("1 2 3 1e999 5");
}

TEST(RtNumberTextTest, StreamFormLeavesTheStreamAsExtractionDoes)
{
    for (const char* t : kTexts) {
        expectStreamFormSameAsStream<float>(t);
        expectStreamFormSameAsStream<double>(t);
        expectStreamFormSameAsStream<int>(t);
        expectStreamFormSameAsStream<long>(t);
    }
}

TEST(RtNumberTextTest, StreamFormLeavesOtherFormatsToTheStream)
{
    std::istringstream hex("ff 10");
    // The base flag belongs to the stream, so the fast form has to respect it: ff read as
    // hexadecimal is 255.
    hex >> std::hex;
    int v = 0;
    EXPECT_TRUE(RtExtractNumber(hex, v));
    EXPECT_EQ(v, 255);
    std::istringstream noSkip(" 5");
    noSkip >> std::noskipws;
    // Without skipws the leading blank is not passed over, and it cannot begin a number.
    EXPECT_FALSE(RtExtractNumber(noSkip, v));
    // Another locale: its decimal point, as the stream reads it.
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    std::istringstream comma("1,5 2");
    // The locale takes ownership of the facet, so it is not deleted here. With a comma as decimal
    // point 1,5 is one number, while the classic locale would stop after the 1.
    comma.imbue(std::locale(std::locale::classic(), new Comma));
    double d = 0;
    EXPECT_TRUE(RtExtractNumber(comma, d));
    EXPECT_EQ(d, 1.5);
}

struct Expected {
    const char* text;
    bool ok;
    double value;
    size_t left;  // characters left in the view
};

TEST(RtNumberTextTest, ExtractionOfFloatsFollowsTheDocumentedRules)
{
    // The count left shows how far a failure reads. "1e" is consumed whole before it fails, "inf"
    // is refused at its first letter with all 3 characters left, and "0x10" yields 0 and leaves
    // "x10". Overflow fails with the float limit stored, while underflow to 0 succeeds.
    const Expected cases[] = {
        {"  .5 rest", true, 0.5, 5},   {"7.", true, 7.0, 0},          {"1E2", true, 100.0, 0},
        {"+3", true, 3.0, 0},          {"inf", false, 0.0, 3},        {"nan", false, 0.0, 3},
        {"-", false, 0.0, 0},          {"1e", false, 0.0, 0},         {"0x10", true, 0.0, 3},
        {"1e39", false, FLT_MAX, 0},   {"-1e39", false, -FLT_MAX, 0}, {"1e-50", true, 0.0, 0},
    };
    for (const Expected& c : cases) {
        std::string_view view(c.text);
        float v = 99.0f;
        EXPECT_EQ(RtExtractNumber(view, v), c.ok) << c.text;
        EXPECT_EQ(v, float(c.value)) << c.text;
        EXPECT_EQ(view.size(), c.left) << c.text;
    }
    // Blanks alone are consumed, yet the value stays as it was, unlike a failed conversion, which
    // stores 0.
    std::string_view end("   ");
    float untouched = 99.0f;
    EXPECT_FALSE(RtExtractNumber(end, untouched));
    EXPECT_EQ(untouched, 99.0f);
    EXPECT_TRUE(end.empty());
}

TEST(RtNumberTextTest, ExtractionOfIntegersStoresTheLimitOnOverflow)
{
    // The digits of an overflowing number are still taken, so the next call begins at the number
    // after it. An integer stops at the decimal point: 12.5 gives 12 and leaves ".5".
    std::string_view view("3000000000 -3000000000 12.5");
    int v = 0;
    EXPECT_FALSE(RtExtractNumber(view, v));
    EXPECT_EQ(v, INT_MAX);
    EXPECT_FALSE(RtExtractNumber(view, v));
    EXPECT_EQ(v, INT_MIN);
    EXPECT_TRUE(RtExtractNumber(view, v));
    EXPECT_EQ(v, 12);
    EXPECT_EQ(view, ".5");
    long l = 0;
    std::string_view huge("-99999999999999999999");
    EXPECT_FALSE(RtExtractNumber(huge, l));
    EXPECT_EQ(l, LONG_MIN);
}

// The unused last parameter only picks the overload, so a template can call strtod or strtof by
// passing T().
double cStrto(const char* s, char** end, double)
{
    return std::strtod(s, end);
}

float cStrto(const char* s, char** end, float)
{
    return std::strtof(s, end);
}

// strtod (strtof) of a zero-terminated copy is the reference.
template <class T>
void expectSameAsStrtod(const std::string& text)
{
    SCOPED_TRACE("text \"" + text + "\"" + (sizeof(T) == sizeof(float) ? " as float" : ""));
    const char* s = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // look like a new error.
    errno = 0;
    const T expected = cStrto(s, &end, T());
    const bool expectedRange = errno == ERANGE;
    std::string_view view(text);
    T v = 7.0;
    // Starts as the opposite of the expected answer, so a conversion that never writes the flag
    // fails the test.
    bool range = !expectedRange;
    const bool ok = RtConvertNumber(view, v, &range);
    EXPECT_EQ(ok, end != s);
    EXPECT_TRUE(sameBits(v, expected)) << v << " vs " << expected;
    EXPECT_EQ(range, expectedRange);
    // When nothing converts, end equals s, so even leading blanks must stay in the view.
    // Extraction differs here: it takes them.
    EXPECT_EQ(text.size() - view.size(), size_t(end - s));
}

TEST(RtNumberTextTest, ConversionTakesAndGivesWhatStrtodDoes)
{
    // Forms that extraction refuses but strtod accepts: hexadecimal, infinities and NaN with an
    // optional tail in brackets. Broken tails fall back to the longest valid start, so "0xg"
    // converts its 0 and "nan(12" only its first three letters.
    const char* const more[] = {
        "0x1p3", "-0x1.8p1x", "0x", "0xg", "0x.p1", "0x1p", "0x1p+", "INF", "-Infinity", "infinit",
        "NaN", "nan(123)", "nan(12", "nan()", "+nan(a_b)c", "na", "i", "1e-310", "-1e-310",
        "2.2250738585072011e-308", "2.2250738585072014e-308", "   \n-1.25e+02xyz", "+.5", "-.e1",
        // float limits: overflow, subnormals, the rounding between them
        "3.4028235e38", "3.4028236e38", "1e39", "1e-39", "1.1754943e-38", "1.4e-45", "7e-46",
        "1.00000005960464477539062", "0.1", "16777217", "1.17549435e-38", "2.2250738585072012e-308",
        "2.2250738585072014e-308",
    };
    for (const char* t : kTexts) {
        expectSameAsStrtod<double>(t);
        // The float must be rounded from the text, not from a double. The long entry just above 1
        // + 2^-24 has to go up to 1 + 2^-23; as a double it would lose its last 1, become a tie
        // and round down to 1.
        expectSameAsStrtod<float>(t);
    }
    for (const char* t : more) {
        expectSameAsStrtod<double>(t);
        expectSameAsStrtod<float>(t);
    }
}

// Shared by the writing tests: both zeros, values at the switch between plain and exponent form,
// values near a half such as 2.675, the ends of the range, infinities, and NaN with either sign.
const double kValues[] = {
    0.0, -0.0, 1.0, -1.5, 0.1, 1.0 / 3, 2.0 / 3, 100.0, 1e-7, 1e21, 1e-5, 1e-4, 123456789.0,
    0.000123456, 1e15, 1e16, 1e17, 9.9999995, 0.99999999, 5e-324, DBL_MAX, FLT_MAX,
    double(1.0f / 3), double(0.1f), 3.4028235e38, 1e300, -2.5e-300, 255.5, 0.5, 1.25, 2.675,
    HUGE_VAL, -HUGE_VAL, std::nan(""), -std::nan(""),
};

TEST(RtNumberTextTest, GeneralAndFixedWriteWhatPrintfWrites)
{
    for (double v : kValues) {
        // printf takes a negative precision as if none were given, which means 6, and for %g it
        // treats 0 as 1. The functions must follow both rules.
        for (int p : {-3, 0, 1, 2, 5, 6, 8, 9, 15, 16, 17, 25, 120, 400}) {
            char expected[1024];
            // The leading x shows that the functions append and do not clear the string.
            std::string out = "x";
            std::snprintf(expected, sizeof expected, "x%.*g", p, v);
            RtAppendGeneral(out, v, p);
            EXPECT_EQ(out, expected) << p;
            out = "x";
            std::snprintf(expected, sizeof expected, "x%.*f", p, v);
            RtAppendFixed(out, v, p);
            EXPECT_EQ(out, expected) << p;
        }
    }
}

TEST(RtNumberTextTest, FormatIntoABufferWritesWhatAppendWrites)
{
    char buf[512];
    for (double v : kValues) {
        for (int p : {-3, 0, 1, 6, 17, 120, 400}) {
            std::string general, fixed;
            RtAppendGeneral(general, v, p);
            RtAppendFixed(fixed, v, p);
            // Each pair joins the expected text with the function that writes the same form into a
            // buffer.
            for (const auto& c : {std::make_pair(&general, RtFormatGeneral), std::make_pair(&fixed, RtFormatFixed)}) {
                const std::string& text = *c.first;
                char* end = c.second(buf, buf + sizeof buf, v, p);
                // The limit belongs to the formatter, not to this buffer: a text of more than 128
                // characters yields null even though buf has room for 512.
                if (text.size() <= 128) {
                    ASSERT_NE(end, nullptr) << text;
                    // The result is delimited by the returned end; no terminating zero is relied
                    // on.
                    EXPECT_EQ(std::string(buf, end), text);
                    // One character short of the text: it does not fit.
                    EXPECT_EQ(c.second(buf, buf + text.size() - 1, v, p), nullptr) << text;
                } else {
                    EXPECT_EQ(end, nullptr) << text;
                }
            }
        }
    }
    // LLONG_MIN has no positive counterpart in its type, so code that negates first and then
    // writes digits would fail on it.
    char* end = RtFormatInteger(buf, buf + sizeof buf, LLONG_MIN);
    EXPECT_EQ(std::string(buf, end), "-9223372036854775808");
    EXPECT_EQ(RtFormatInteger(buf, buf + 2, 123), nullptr);
}

// The texts of few digits, which are not left to to_chars, at the edges of
// their rules: rounding near and at a half, carries into a new first digit,
// the switch between plain and exponent form at 1e-5 and 10^precision,
// trailing zeros, and the values handed back to to_chars.
TEST(RtNumberTextTest, FewDigitsAtTheirEdges)
{
    const double values[] = {
        0.5, 1.5, 2.5, 0.125, 0.375, 2.5e-5, 1.5e-5, 999999.5, 9999995.0, 9.9999995, 9.5, 99.5,
        0.95, 0.0095, 1e-5, 9.99999e-6, 9.999995e-6, 0.0001, 0.00001234, 1e6, 999999.0, 999999.4,
        1e9, 999999999.0, 999999999.5, 1e10, 123456789.0, 1234567890.0, 1e-14, 1e-15, 1e-17,
        1e-22, 1e-23, 1e22, 1e23, 1e30, 1e31, 4.35, 0.3, 2.675, 1.005, 100.0, 120.0, 1.0 / 3,
        double(0.1f), double(16777217.0f), double(3.4028235e38f), double(1e-38f), double(1e-45f),
        DBL_MIN, 5e-324, 2.2250738585072009e-308, 0.0, -0.0, -1e-9, -0.49999999, -999.9996,
        HUGE_VAL, -HUGE_VAL, std::nan(""),
    };
    char buf[64], ref[64];
    for (double v : values) {
        // The two neighbouring doubles lie just off each listed edge, so a tie and the values on
        // either side of it are all rounded, with both signs.
        for (double x : {v, -v, std::nextafter(v, 0.0), std::nextafter(v, HUGE_VAL)}) {
            for (int p = 0; p <= 10; ++p) {
                std::snprintf(ref, sizeof ref, "%.*g", p, x);
                char* end = RtFormatGeneral(buf, buf + sizeof buf, x, p);
                ASSERT_NE(end, nullptr);
                EXPECT_EQ(std::string(buf, end), ref) << "%." << p << "g";
                std::snprintf(ref, sizeof ref, "%.*f", p, x);
                // Large values in fixed form are passed over to stay well within the buffers.
                // snprintf cuts a longer text at 63 characters, which is still above 40, so a
                // truncated reference is never compared.
                if (std::strlen(ref) > 40)
                    continue;
                end = RtFormatFixed(buf, buf + sizeof buf, x, p);
                ASSERT_NE(end, nullptr);
                EXPECT_EQ(std::string(buf, end), ref) << "%." << p << "f";
            }
        }
    }
    struct Case {
        double value;
        int precision;
        const char* text;
    };
    // Exact ties go to the even digit: 2.5 gives 2 and 3.5 gives 4. 0.95 gives 0.9 because its
    // double lies slightly below the tie. 999999.5 rounds up to seven digits, so its exponent
    // reaches the precision of 6 and the form changes to 1e+06. 100 stays plain at precision 3 but
    // becomes 1e+02 at 2.
    const Case cases[] = {
        {0.5, 1, "0.5"},         {2.5, 1, "2"},          {3.5, 1, "4"},
        {0.125, 2, "0.12"},      {0.95, 1, "0.9"},       {2.5e-5, 1, "3e-05"}, {999999.5, 6, "1e+06"}, {999999.4, 6, "999999"},
        {9.9999995, 7, "9.999999"}, {9.9999996, 7, "10"}, {0.0001, 6, "0.0001"},  {0.00001, 6, "1e-05"},
        {123456.0, 5, "1.2346e+05"}, {100.0, 3, "100"},  {100.0, 2, "1e+02"},
        {-0.0, 6, "-0"},         {1e-100, 6, "1e-100"},  {1.5e300, 9, "1.5e+300"},
    };
    for (const Case& c : cases) {
        char* end = RtFormatGeneral(buf, buf + sizeof buf, c.value, c.precision);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(std::string(buf, end), c.text);
        std::string s;
        RtAppendGeneral(s, c.value, c.precision);
        EXPECT_EQ(s, c.text);
    }
}

// Random doubles of many kinds, each precision of up to 9 digits (and
// decimals) against std::to_chars, into a buffer of plenty room and into one
// exactly as long as the text.
TEST(RtNumberTextTest, FewDigitsAreThoseOfToChars)
{
    uint64_t state = 0x9e3779b97f4a7c15ull;
    // Adds a constant to the state and mixes the bits of the sum, giving 64 well-spread bits for
    // each call.
    auto next = [&state]() {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    };
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them into the range
    // from 0 up to but not including 1.
    auto unit = [&next]() { return double(next() >> 11) * (1.0 / 9007199254740992.0); };
    const double pow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    auto make = [&](int kind) {
        const double sign = next() & 1 ? -1.0 : 1.0;
        switch (kind) {
        case 0:  // any size a file may hold
            return sign * std::pow(10.0, unit() * 70.0 - 35.0);
        case 1: {  // a float, as the writers hand them over
            // Random bits cover subnormals, infinities and NaN as well as ordinary floats.
            float f;
            const uint32_t u = uint32_t(next());
            std::memcpy(&f, &u, sizeof f);
            return double(f);
        }
        case 2: {  // any bits
            double d;
            const uint64_t u = next();
            std::memcpy(&d, &u, sizeof d);
            return d;
        }
        case 3: {  // near a half of some digit: the tie and its neighbours
            // A whole number plus a half, moved by powers of ten, lands on or next to a rounding
            // tie. The step then keeps it or moves it to the adjacent double below or above in
            // size.
            const double t = (double(next() % 2000000000) + 0.5) / pow10[next() % 10] *
                             pow10[next() % 10];
            const int step = int(next() % 3);
            return sign * (step == 0 ? t : step == 1 ? std::nextafter(t, 0.0) : std::nextafter(t, HUGE_VAL));
        }
        default:  // few digits, as a converted value is
            return sign * double(next() % 100000000) / pow10[next() % 10];
        }
    };
    char ref[512], buf[512];
    for (int i = 0; i < 1500000; ++i) {
        // The five kinds take turns, so each gets 300000 values.
        const double v = make(i % 5);
        const int p = int(next() % 10);
        std::to_chars_result r = std::to_chars(ref, ref + sizeof ref, v, std::chars_format::general, p);
        char* end = RtFormatGeneral(buf, buf + sizeof buf, v, p);
        ASSERT_NE(end, nullptr);
        ASSERT_EQ(std::string(buf, end), std::string(ref, r.ptr)) << "%." << p << "g of " << v;
        const size_t n = size_t(r.ptr - ref);
        // A buffer exactly as long as the text must do, and one character less must give null.
        // Room for a terminator or a spare digit may therefore not be demanded.
        ASSERT_EQ(RtFormatGeneral(buf, buf + n, v, p), buf + n);
        ASSERT_EQ(RtFormatGeneral(buf, buf + n - 1, v, p), nullptr);
        // Keeps the fixed texts short. NaN and the infinities fail this comparison and are left to
        // the general form above.
        if (std::fabs(v) < 1e30) {
            r = std::to_chars(ref, ref + sizeof ref, v, std::chars_format::fixed, p);
            end = RtFormatFixed(buf, buf + sizeof buf, v, p);
            ASSERT_NE(end, nullptr);
            ASSERT_EQ(std::string(buf, end), std::string(ref, r.ptr)) << "%." << p << "f of " << v;
        }
    }
}

// A decimal handed over with its double writes the double's text, from the
// decimal's digits where the format allows, else from the double.
TEST(RtNumberTextTest, DecimalsWriteTheTextOfTheirDouble)
{
    uint64_t state = 77;
    auto next = [&state]() {
        // The low bits of such a generator repeat after short periods, so they are shifted away
        // before use.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 17;
    };
    char buf[64], ref[64];
    for (int i = 0; i < 300000; ++i) {
        const int precision = int(next() % 9) + 1;
        // One value in three has up to nine digits, the others up to five, so mantissas fall on
        // both sides of the precision.
        const long long limit = i % 3 == 0 ? 1000000000ll : 100000ll;
        long long mantissa = (long long)(next() % uint64_t(limit));
        if (next() & 1)
            mantissa = -mantissa;
        // From -350 to 349, which runs past both ends of the double range, into zeros and
        // infinities.
        const int exponent = int(next() % 700) - 350;
        std::snprintf(buf, sizeof buf, "%llde%d", mantissa, exponent);
        const double value = std::strtod(buf, nullptr);
        std::snprintf(ref, sizeof ref, "%.*g", precision, value);
        char* end = RtFormatDecimalGeneral(buf, buf + sizeof buf, mantissa, exponent, precision);
        // Null is a permitted answer here: the digits alone could not settle the text and the
        // caller has to format the double. A text that is returned must be right.
        if (end) {
            ASSERT_EQ(std::string(buf, end), ref) << mantissa << "e" << exponent << " %." << precision << "g";
        }
        // Taken from the digits whenever they are few enough, well inside
        // the doubles.
        const long long size = mantissa < 0 ? -mantissa : mantissa;
        // Counts decimal digits, with 0 counted as one: 123 passes 10 and 100 but not 1000, giving
        // 3.
        int digits = 1;
        while (digits < 10 && size >= (long long)std::pow(10.0, digits))
            ++digits;
        // exponent + digits - 1 is the power of ten of the first digit: 123e5 is 1.23e7, and 5 + 3
        // - 1 = 7. With no digit to round away and a size within 300, null is no longer allowed.
        if (digits <= precision && std::abs(exponent + digits - 1) <= 300) {
            ASSERT_NE(end, nullptr) << mantissa << "e" << exponent;
        }
        const size_t n = std::strlen(ref);
        if (end) {
            EXPECT_EQ(RtFormatDecimalGeneral(buf, buf + n, mantissa, exponent, precision), buf + n);
            EXPECT_EQ(RtFormatDecimalGeneral(buf, buf + n - 1, mantissa, exponent, precision), nullptr);
        }
    }
    // Precisions outside 1 to 9 are turned down, whatever the decimal.
    EXPECT_EQ(RtFormatDecimalGeneral(buf, buf + sizeof buf, 5, 0, 0), nullptr);
    EXPECT_EQ(RtFormatDecimalGeneral(buf, buf + sizeof buf, 5, 0, 10), nullptr);

    // Through a format and a text buffer: the stream's text in any format.
    struct Setup {
        std::ios_base::fmtflags flags;
        int precision;
    };
    // Only some of these formats can be served from the digits. Precisions 12 and 0, a forced plus
    // sign and fixed form must give the stream's text all the same.
    const Setup setups[] = {{std::ios_base::dec, 8}, {std::ios_base::dec, 3}, {std::ios_base::dec, 12},
                            {std::ios_base::showpos, 8}, {std::ios_base::fixed, 8}, {std::ios_base::dec, 0}};
    const struct {
        long long mantissa;
        int exponent;
    } decimals[] = {{12345678, -5}, {-5, -1}, {100, 0}, {99999999, -3}, {1, -320}, {123, 306}, {7, 22}, {0, 0}};
    for (const Setup& setup : setups) {
        std::ostringstream ref, os;
        ref.flags(setup.flags);
        ref.precision(setup.precision);
        os.copyfmt(ref);
        const RtNumberFormat format(ref);
        {
            // out lives in a block of its own and is gone before os.str() is read, since the
            // comparison needs all its text in os by then.
            RtTextOut out(os);
            for (const auto& d : decimals) {
                std::snprintf(buf, sizeof buf, "%llde%d", d.mantissa, d.exponent);
                const double value = std::strtod(buf, nullptr);
                ref << value << ' ';
                // The decimal and its double are passed together, so the text can come from either
                // one.
                out.putDecimal(format, d.mantissa, d.exponent, value);
                out << ' ';
            }
        }
        EXPECT_EQ(os.str(), ref.str()) << setup.flags << " " << setup.precision;
    }
}

TEST(RtNumberTextTest, ShortestReadsBackExactly)
{
    for (double v : kValues) {
        // The text of a NaN does not promise the same bits when read back.
        if (std::isnan(v))
            continue;
        std::string s;
        RtAppendShortest(s, v);
        std::string_view view(s);
        double back = 0;
        // Reads with the conversion and not the extraction, because the table holds infinities,
        // which extraction refuses.
        ASSERT_TRUE(RtConvertNumber(view, back)) << s;
        EXPECT_TRUE(sameBits(back, v)) << s;
        std::string f;
        // The float overload needs only enough digits to tell floats apart: 0.1f gives 0.1, where
        // the same value widened to double would need 0.10000000149011612.
        RtAppendShortest(f, float(v));
        EXPECT_EQ(std::strtof(f.c_str(), nullptr), float(v)) << f;
    }
    std::string s;
    RtAppendShortest(s, 0.1f);
    RtAppendInteger(s, LLONG_MIN);
    EXPECT_EQ(s, "0.1-9223372036854775808");
}

using RtTest::CommaPunct;

TEST(RtNumberTextTest, FormatWritesWhatTheStreamWrites)
{
    const std::locale comma(std::locale::classic(), new CommaPunct);
    struct Setup {
        std::ios_base::fmtflags flags;
        int precision;
        bool commaLocale;
    };
    // fixed together with scientific selects hexadecimal floating form. Negative precisions are
    // included because a stream accepts and keeps them.
    const Setup setups[] = {
        {std::ios_base::dec | std::ios_base::skipws, 6, false},
        {std::ios_base::dec, 9, false},
        {std::ios_base::dec, -1, false},
        {std::ios_base::dec, 0, false},
        {std::ios_base::fixed, 3, false},
        {std::ios_base::fixed, -2, false},
        {std::ios_base::scientific, 12, false},
        {std::ios_base::scientific | std::ios_base::uppercase, 4, false},
        {std::ios_base::fixed | std::ios_base::scientific, 6, false},
        {std::ios_base::showpos | std::ios_base::showpoint, 6, false},
        {std::ios_base::hex | std::ios_base::showbase, 6, false},
        {std::ios_base::oct, 6, false},
        {std::ios_base::dec, 6, true},
    };
    const long long integers[] = {0, -1, 42, 1234567, LLONG_MIN, INT_MIN};
    for (const Setup& s : setups) {
        std::ostringstream ref;
        ref.flags(s.flags);
        ref.precision(s.precision);
        if (s.commaLocale)
            ref.imbue(comma);
        // Made only after flags, precision and locale are set, as the format is taken from the
        // stream as it stands.
        const RtNumberFormat format(ref);
        std::string out;
        for (double v : kValues) {
            std::ostringstream one;
            // copyfmt brings over the locale too, so one writes a single number just as ref does,
            // without the text already gathered there.
            one.copyfmt(ref);
            one << v;
            ref << v << ' ';
            format.append(out, v);
            out += ' ';
            // Into a buffer: the same text, or nothing when it does not fit.
            char buf[RtNumberTextRoom];
            char* end = format.put(buf, buf + sizeof buf, v);
            if (one.str().size() <= sizeof buf)
                EXPECT_EQ(std::string(buf, end ? size_t(end - buf) : 0), one.str());
            else
                EXPECT_EQ(end, nullptr);
        }
        for (long long i : integers) {
            std::ostringstream one;
            one.copyfmt(ref);
            one << int(i);
            char buf[RtNumberTextRoom];
            char* end = format.put(buf, buf + sizeof buf, int(i));
            ASSERT_NE(end, nullptr);
            EXPECT_EQ(std::string(buf, end), one.str());
            // The three widths matter in hexadecimal and octal, where a negative number is written
            // as its unsigned bits: -1 as a 32-bit int has eight f digits, as a long long sixteen.
            ref << int(i) << ' ' << long(i) << ' ' << i << ' ';
            format.append(out, int(i));
            out += ' ';
            format.append(out, long(i));
            out += ' ';
            format.append(out, i);
            out += ' ';
        }
        EXPECT_EQ(out, ref.str()) << "flags " << s.flags << " precision " << s.precision;
    }
    std::ostringstream plain;
    // A stream with default settings counts as plain; a change of flags to fixed is enough to end
    // that.
    EXPECT_TRUE(RtNumberFormat(plain).isPlain());
    EXPECT_FALSE(RtNumberFormat(plain).withFlags(std::ios_base::fixed).isPlain());
    EXPECT_EQ(RtNumberFormat(plain).withPrecision(9).precision(), 9);
}

} // namespace
