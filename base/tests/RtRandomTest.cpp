/*
 * Checks the random draws and the number writers against results worked out by other means: plain
 * arithmetic, a second run from the same seed, or the standard stream and snprintf. The draws
 * share the process-wide state of rand(), so a test that depends on particular values seeds first,
 * and nothing may draw between the seeding and the draws it compares. The writer tests run one
 * table of cases through streams that the caller has set up in different ways, and compare both
 * the text and the settings left behind.
 */
#include "base/RtRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(RtRandomTest, UniformFromRandomMapsOntoBounds)
{
    EXPECT_FLOAT_EQ(RtUniformFromRandom(0, 2.0f, 4.0f), 2.0f);
    // 1 << 30 is half of 2^31, so the result is 2 + 0.5 * (4 - 2) = 3; this takes RAND_MAX to be
    // 2^31 - 1.
    EXPECT_FLOAT_EQ(RtUniformFromRandom(1 << 30, 2.0f, 4.0f), 3.0f);
    // The limit lies two float steps above 4, so a result that rounds up to exactly 4.0 still
    // passes.
    EXPECT_LT(RtUniformFromRandom(RAND_MAX, 2.0f, 4.0f), 4.0f + 1e-6f);
}

TEST(RtRandomTest, UniformStaysInHalfOpenRange)
{
    RtSeedRandom(7);
    for (int i = 0; i < 100000; ++i) {
        float v = RtRandomUniform(-0.25f, 0.25f);
        ASSERT_GE(v, -0.25f);
        ASSERT_LT(v, 0.25f);
    }
}

TEST(RtRandomTest, UniformWithEqualBoundsReturnsThem)
{
    EXPECT_EQ(RtRandomUniform(3.0f, 3.0f), 3.0f);
}

TEST(RtRandomTest, IntCoversRangeWithoutUpperBound)
{
    RtSeedRandom(11);
    std::vector<int> seen(11, 0);
    for (int i = 0; i < 20000; ++i) {
        int v = RtRandomInt(0, 10);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 10);
        ++seen[v];
    }
    for (int i = 0; i < 10; ++i)
        EXPECT_GT(seen[i], 0) << i;
    // The range holds only -5. Truncation towards zero would turn a draw of -4.5 into -4, the
    // excluded bound.
    EXPECT_EQ(RtRandomInt(-5, -4), -5);
}

TEST(RtRandomTest, SeedMakesSequencesReproducible)
{
    RtSeedRandom(42);
    std::vector<float> first;
    for (int i = 0; i < 10; ++i)
        first.push_back(RtRandomGaussian());
    RtSeedRandom(42);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(RtRandomGaussian(), first[i]);
}

TEST(RtRandomTest, GaussianUsesTwoDrawsAndTheCosineBranch)
{
    RtSeedRandom(5);
    int r1 = rand();
    int r2 = rand();
    int after = rand();
    // A zero draw would put log(0) into the expected value and make it infinite.
    ASSERT_GT(r1, 0);
    ASSERT_GT(r2, 0);
    float u1 = RtUniformFromRandom(r1, 0.0f, 1.0f);
    float u2 = RtUniformFromRandom(r2, 0.0f, 1.0f);
    // The Box-Muller formula, with the angle taken in double and narrowed before the cosine. The
    // comparison below is exact, so the same steps in another precision could differ in the last
    // bit.
    float expected = std::sqrt(-2.0f * std::log(u1)) *
                     std::cos(static_cast<float>(2.0 * M_PI * u2));
    RtSeedRandom(5);
    EXPECT_EQ(RtRandomGaussian(), expected);
    // Matching the third draw of the first run shows that the Gaussian took two; one more or one
    // fewer would shift the sequence.
    EXPECT_EQ(rand(), after);
}

TEST(RtRandomTest, GaussianHasUnitMoments)
{
    RtSeedRandom(3);
    const int n = 200000;
    double sum = 0, sum2 = 0;
    for (int i = 0; i < n; ++i) {
        double g = RtRandomGaussian();
        ASSERT_TRUE(std::isfinite(g));
        sum += g;
        sum2 += g * g;
    }
    // The mean of 200000 draws has a standard error of about 0.0022 and the mean square one of
    // about 0.0032, so the tolerances leave room for some four and six of these.
    EXPECT_NEAR(sum / n, 0.0, 0.01);
    EXPECT_NEAR(sum2 / n, 1.0, 0.02);
}

struct WriterCase {
    const char* name;
    void (*write)(std::ostream&);
    const char* expected;
};

const WriterCase kWriterCases[] = {
    {"fixed3", [](std::ostream& s) { RtWriteFixed(s, 3, 1.5); }, "1.500"},
    {"fixed2f", [](std::ostream& s) { RtWriteFixed(s, 2, 1.0f); }, "1.00"},
    {"fixed0", [](std::ostream& s) { RtWriteFixed(s, 0, 2.25); }, "2"},
    {"float9third", [](std::ostream& s) { RtWriteFloat9(s, 1.0f / 3.0f); }, "0.333333343"},
    {"float9hundred", [](std::ostream& s) { RtWriteFloat9(s, 100.0f); }, "100"},
    {"float9small", [](std::ostream& s) { RtWriteFloat9(s, 1e-7f); }, "1.00000001e-07"},
    {"double16tenth", [](std::ostream& s) { RtWriteDouble16(s, 0.1); }, "0.1"},
    {"double16third", [](std::ostream& s) { RtWriteDouble16(s, 1.0 / 3.0); }, "0.3333333333333333"},
    {"double16big", [](std::ostream& s) { RtWriteDouble16(s, 1e21); }, "1e+21"},
};

TEST(RtRandomTest, WritersProduceExpectedDigits)
{
    for (const WriterCase& c : kWriterCases) {
        std::ostringstream s;
        c.write(s);
        EXPECT_EQ(s.str(), c.expected) << c.name;
        // A caller's fixed notation and precision must not change the digits.
        std::ostringstream fixedCaller;
        fixedCaller << std::fixed << std::setprecision(2);
        c.write(fixedCaller);
        EXPECT_EQ(fixedCaller.str(), c.expected) << c.name << " after fixed";
    }
}

// Every writer must hand the stream back with the caller's notation and
// precision, and ignore the caller's settings where the format is fixed.
TEST(RtRandomTest, WritersLeaveStreamFormattingAlone)
{
    const std::ios_base::fmtflags callerFlags[] = {
        std::ios_base::fmtflags(),
        std::ios_base::scientific,
        std::ios_base::fixed | std::ios_base::showpos,
    };
    for (const WriterCase& c : kWriterCases) {
        for (std::ios_base::fmtflags f : callerFlags) {
            std::ostringstream s;
            s.flags(f);
            s.precision(4);
            c.write(s);
            EXPECT_EQ(s.flags(), f) << c.name;
            EXPECT_EQ(s.precision(), 4) << c.name;

            std::ostringstream reference;
            reference.flags(f);
            reference.precision(4);
            reference << 2.0 / 3.0;
            // Only the text after the writer's own output is compared, since showpos changes that
            // output too. For 2/3 at precision 4 the tails are 0.6667, 6.667e-01 and +0.6667.
            std::string written = s.str();
            s << 2.0 / 3.0;
            EXPECT_EQ(s.str().substr(written.size()), reference.str()) << c.name;
        }
    }
}

// A locale that writes numbers unlike the classic one.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

// The writers give what the stream's own insertion gives in the same
// format, whatever the caller set: a width pads, flags and the locale show.
TEST(RtRandomTest, WritersWriteWhatTheStreamWould)
{
    const double values[] = {0.0, -0.0, 1.5, -2.25, 1.0 / 3, 1e-7, 1e21, 123456789.0, 1e300,
                             3.4e38, std::nan(""), -HUGE_VAL};
    struct Setup {
        std::ios_base::fmtflags flags;
        int width;
        bool comma;
    } setups[] = {
        {std::ios_base::fmtflags(), 0, false},
        {std::ios_base::scientific, 0, false},
        {std::ios_base::scientific | std::ios_base::uppercase, 0, false},
        {std::ios_base::showpos | std::ios_base::showpoint, 0, false},
        {std::ios_base::fmtflags(), 12, false},
        {std::ios_base::left, 9, false},
        {std::ios_base::fmtflags(), 0, true},
    };
    for (const Setup& u : setups) {
        for (double v : values) {
            auto prepare = [&](std::ostringstream& s) {
                s.flags(u.flags);
                s.width(u.width);
                // The locale takes over the facet and deletes it with its last user, so the new
                // needs no delete here.
                if (u.comma)
                    s.imbue(std::locale(std::locale::classic(), new CommaPunct));
            };
            std::ostringstream a, b;
            prepare(a);
            prepare(b);
            RtWriteFixed(a, 4, v);
            b << std::setprecision(4);
            b.setf(std::ios_base::fixed, std::ios_base::floatfield);
            b << v;
            EXPECT_EQ(a.str(), b.str()) << v;

            std::ostringstream c, d;
            prepare(c);
            prepare(d);
            RtWriteFloat9(c, float(v));
            d.precision(9);
            // Only the fixed bit goes: a caller's scientific stays, so 1.5 is expected as
            // 1.500000000e+00 in that setup.
            d.flags(d.flags() & ~std::ios_base::fixed);
            d << double(float(v));
            EXPECT_EQ(c.str(), d.str()) << v;

            std::ostringstream e;
            prepare(e);
            RtWriteDouble16(e, v);
            char expected[64];
            std::snprintf(expected, sizeof expected, "%.*g", 16, v);
            EXPECT_EQ(e.str(), expected);
        }
    }
}

// Adding fixed without clearing scientific would select hexadecimal notation, and 1.0 would come
// out as 0x1p+0.
TEST(RtRandomTest, FixedWriterUnderScientificStaysFixed)
{
    std::ostringstream s;
    s << std::scientific;
    RtWriteFixed(s, 2, 1.0);
    EXPECT_EQ(s.str(), "1.00");
}

TEST(RtRandomTest, Double16IgnoresWidthAndFlags)
{
    std::ostringstream s;
    s << std::fixed << std::setprecision(2) << std::setw(10);
    RtWriteDouble16(s, 1.0 / 3.0);
    EXPECT_EQ(s.str(), "0.3333333333333333");
}

TEST(RtRandomTest, Float9ReadsBackExactly)
{
    // Nine significant digits tell any two floats apart; the values reach close to the largest
    // float and down to the smallest normal one.
    const float values[] = {1.0f / 3.0f, 123456.789f, -7.1e-12f, 3.4e38f, 1.17549435e-38f};
    for (float v : values) {
        std::ostringstream s;
        RtWriteFloat9(s, v);
        EXPECT_EQ(std::strtof(s.str().c_str(), nullptr), v) << s.str();
    }
}

}  // namespace
