/*
 * Checks colour conversions between float components, packed integers, pixels, HSV and text. Two
 * integer layouts are in play: a packed colour keeps red in its low byte, a pixel keeps blue
 * there, and RtSwapRedBlue turns one into the other. Tables of cases drive the HSV and text tests,
 * with a trace per row to identify a failure.
 */
#include "base/RtColor.h"

#include <sstream>

#include <gtest/gtest.h>

namespace {

void expectRgb(const RtRgb& c, float r, float g, float b)
{
    EXPECT_NEAR(c.red, r, 1e-6);
    EXPECT_NEAR(c.green, g, 1e-6);
    EXPECT_NEAR(c.blue, b, 1e-6);
}

} // namespace

TEST(RtFColor, BlendClampsAndPrints)
{
    RtFColor a(0.0f, 0.5f, 1.0f), b(1.0f, 1.5f, -1.0f);
    // Green is 0.5 + (1.5 - 0.5) * 0.5 = 1 and blue is 1 + (-1 - 1) * 0.5 = 0. With the factor 2
    // below they would reach 2.5 and -3, hence the clamping.
    RtFColor m(a, b, 0.5f);
    EXPECT_FLOAT_EQ(m.red, 0.5f);
    EXPECT_FLOAT_EQ(m.green, 1.0f);  // 1.0 exactly, clamped from above
    EXPECT_FLOAT_EQ(m.blue, 0.0f);
    RtFColor over(a, b, 2.0f);
    EXPECT_EQ(over.green, 1.0f);
    EXPECT_EQ(over.blue, 0.0f);

    std::ostringstream os;
    os << RtFColor(0.25f, 1.0f, 0.0f);
    EXPECT_EQ(os.str(), "[ 0.25, 1, 0 ]");
    EXPECT_EQ(RtFColor(), RtFColor(0, 0, 0));
}

TEST(RtColor, PackUnpackAndBlend)
{
    // 0.5 * 255 = 127.5 is rounded up to 0x80, and red fills the low byte, giving 0x0080FF.
    EXPECT_EQ(RtPackColor(1.0f, 0.5f, 0.0f), 0x80FF);
    EXPECT_EQ(RtPackColor(0.0f, 0.0f, 1.0f), 0xFF0000);
    float r, g, b;
    RtUnpackColor(&r, &g, &b, 0x0080FF);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(b, 0.0f);

    // Halfway between 0 and 255 is 127.5, which ends as 0x7F here, whereas packing 0.5 gives 0x80.
    EXPECT_EQ(RtBlendPackedColors(0x000000, 0x0000FF, 0.5f), 0x7F);
    RtRgb c;
    RtBlendColors(c, 0x000000, 0xFFFFFF, 0.25f);
    expectRgb(c, 0.25f, 0.25f, 0.25f);
    RtBlendColors(c, 0x000000, 0x0000FF, 2.0f);  // extrapolated, then clamped
    expectRgb(c, 1.0f, 0.0f, 0.0f);

    // A colour blended with itself comes back unchanged, for every byte;
    // the top byte is not part of a packed colour.
    EXPECT_EQ(RtBlendPackedColors(0x7F123456, 0x7F123456, 0.3f), 0x123456);
    for (int k = 0; k < 256; ++k) {
        // The bytes mostly differ from each other, so a channel leaking into its neighbour would
        // show.
        const int packed = k | (255 - k) << 8 | (k / 2) << 16;
        for (float t : {0.0f, 0.3f, 0.5f, 0.7f, 1.0f})
            ASSERT_EQ(RtBlendPackedColors(packed, packed, t), packed) << k << " " << t;
    }
}

TEST(RtColor, PixelsAndSwap)
{
    unsigned char r, g, b;
    RtUnpackPixel(&r, &g, &b, 0xFFA000);
    EXPECT_EQ(r, 0xFF);
    EXPECT_EQ(g, 0xA0);
    EXPECT_EQ(b, 0x00);
    int p = 0;
    RtPackPixel(&p, 0x10A, 0x0B, 0x0C);  // only the low byte of each counts
    EXPECT_EQ(p, 0x0A0B0C);

    // The bytes 0x22 and 0x44 change places, 0x33 stays and the top byte is cleared.
    EXPECT_EQ(RtSwapRedBlue(0x11223344), 0x00443322);
    int out = 0;
    RtSwapRedBlue(&out, 0x00443322);
    EXPECT_EQ(out, 0x00223344);
    EXPECT_EQ(RtSwapRedBlue(RtPackColor(1.0f, 0.5f, 0.0f)), 0xFF8000);
}

TEST(RtColor, HsvToRgb)
{
    // Hue counts full turns and a sector is 1/6 wide. Hue 0.25 is 1.5 sectors: halfway through the
    // second one, where green is full and red has fallen to 0.5. Zero saturation gives grey
    // whatever the hue, and a hue of 1.2 gives black instead of wrapping round.
    struct Case {
        float h, s, v;
        float r, g, b;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f},
        {0.3f, 0.0f, 0.4f, 0.4f, 0.4f, 0.4f},
        {0.9f, 0.0f, 0.4f, 0.4f, 0.4f, 0.4f},
        {1.2f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
        {0.7f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        {1.0f / 6.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f},
        {0.25f, 1.0f, 1.0f, 0.5f, 1.0f, 0.0f},
        {2.0f / 3.0f, 0.5f, 0.8f, 0.4f, 0.4f, 0.8f},
        {5.0f / 6.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f},
        {11.0f / 12.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.5f},
        {-0.1f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f},  // negative hue: first sector, clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << " " << c.s << " " << c.v);
        expectRgb(RtHsvToRgb({c.h, c.s, c.v}), c.r, c.g, c.b);
    }
    EXPECT_EQ(RtHsvToPackedColor(0.5f, 1.0f, 1.0f), 0xFFFF00);
}

TEST(RtColor, RgbToHsv)
{
    RtHsv h = RtRgbToHsv({1.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(h.hue, 5.0f / 6.0f);
    EXPECT_FLOAT_EQ(h.saturation, 1.0f);
    EXPECT_FLOAT_EQ(h.value, 1.0f);
    // Black and grey have no defined hue, and black has no defined saturation either; these come
    // back as 0.
    h = RtRgbToHsv({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(h.hue, 0.0f);
    EXPECT_EQ(h.saturation, 0.0f);
    EXPECT_EQ(h.value, 0.0f);
    h = RtRgbToHsv({0.4f, 0.4f, 0.4f});
    EXPECT_EQ(h.hue, 0.0f);
    EXPECT_EQ(h.saturation, 0.0f);
    EXPECT_FLOAT_EQ(h.value, 0.4f);

    // Round trips through the other conversion.
    const RtRgb colours[] = {{0.2f, 0.6f, 0.4f}, {0.9f, 0.1f, 0.3f}, {0.3f, 0.3f, 0.8f},
                             {1.0f, 1.0f, 0.0f}};
    for (const RtRgb& c : colours) {
        RtRgb back = RtHsvToRgb(RtRgbToHsv(c));
        // Two conversions add up their rounding errors, hence a looser tolerance than in
        // expectRgb.
        EXPECT_NEAR(back.red, c.red, 1e-5);
        EXPECT_NEAR(back.green, c.green, 1e-5);
        EXPECT_NEAR(back.blue, c.blue, 1e-5);
    }
}

TEST(RtColor, FormatHexColor)
{
    EXPECT_EQ(RtFormatHexColor(0x0A0B0C), "#0a0b0c");
    EXPECT_EQ(RtFormatHexColor(0x7FFFFFFF), "#ffffff");  // only 24 bits shown
}

TEST(RtColor, ScanColorText)
{
    // start and end locate the colour in the text, end exclusive: two spaces and seven characters
    // make 2 and 9. The # form takes exactly six digits, the 0x form a small x and at least one
    // digit.
    struct Case {
        const char* text;
        bool ok;
        int pixel, start, end;
    };
    const int unchanged = 0x123456;
    const Case cases[] = {
        {"  #FFa000 word", true, 0xFFA000, 2, 9},
        {"#ffffff", true, 0xFFFFFF, 0, 7},
        {"\t#000001\n", true, 0x000001, 1, 8},
        {"0x1F", true, 31, 0, 4},
        {" 0xFFFFFFFF", true, -1, 1, 11},  // unmasked
        {"#fffff", false, unchanged, 0, 0},
        {"#fffffff", false, unchanged, 0, 0},
        {"#ffffffg", false, unchanged, 0, 0},
        {"#", false, unchanged, 0, 0},
        {"0x", false, unchanged, 0, 0},
        {"0xg", false, unchanged, 0, 0},
        {"0X1F", false, unchanged, 0, 0},
        {"0y12", false, unchanged, 0, 0},
        {"ff0000", false, unchanged, 0, 0},
        {"", false, unchanged, 0, 0},
        {"   ", false, unchanged, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The pixel starts at a known value to show that a failed scan leaves it alone; start and
        // end are compared only on success.
        int pixel = unchanged, start = -1, end = -1;
        EXPECT_EQ(RtScanColorText(&pixel, &start, &end, c.text), c.ok);
        EXPECT_EQ(pixel, c.pixel);
        if (c.ok) {
            EXPECT_EQ(start, c.start);
            EXPECT_EQ(end, c.end);
        }
    }
}

TEST(RtColor, IsColorText)
{
    int pixel = 0;
    EXPECT_TRUE(RtIsColorText(&pixel, "#ffffff"));
    EXPECT_EQ(pixel, 0xFFFFFF);
    EXPECT_TRUE(RtIsColorText(&pixel, "0x10"));
    EXPECT_EQ(pixel, 16);
    // The calls below fail and must leave the 5 in place. Unlike the scan, this check accepts no
    // space around the colour.
    pixel = 5;
    EXPECT_FALSE(RtIsColorText(&pixel, " #ffffff"));
    EXPECT_FALSE(RtIsColorText(&pixel, "#ffffff "));
    EXPECT_FALSE(RtIsColorText(&pixel, "#fff"));
    EXPECT_EQ(pixel, 5);
}
