/*
 * Converts colours between float channels, packed integers with red in the low byte, 0xRRGGBB
 * pixel values, HSV and hexadecimal text. The functions keep no state between calls. A packed
 * colour and a pixel are both plain ints that differ in the places of red and blue, so the
 * compiler cannot catch a mix-up; RtSwapRedBlue turns one into the other.
 */
#include "base/RtColor.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A NaN fails both comparisons and is returned unchanged.
float clamp01(float x)
{
    if (x >= 1.0f)
        return 1.0f;
    if (x <= 0.0f)
        return 0.0f;
    return x;
}

} // namespace

RtFColor::RtFColor(const RtFColor& a, const RtFColor& b, float t)
    : red(clamp01(a.red * (1.0f - t) + b.red * t)),
      green(clamp01(a.green * (1.0f - t) + b.green * t)),
      blue(clamp01(a.blue * (1.0f - t) + b.blue * t))
{
}

RtFColor::~RtFColor() {}

std::ostream& RtFColor::printOn(std::ostream& os) const
{
    os << "[ " << red << ", " << green << ", " << blue << " ]";
    return os;
}

// Rounds to the nearest step: 0.5 gives 127.5 + 0.5, so 128. Channels are not masked, so a red of
// 2 becomes 510 and sets bit 8, which belongs to green.
int RtPackColor(float r, float g, float b)
{
    int ri = int(r * 255.0f + 0.5f);
    int gi = int(g * 255.0f + 0.5f);
    int bi = int(b * 255.0f + 0.5f);
    // Shift as unsigned: a channel above 1 must not overflow a signed shift.
    return int(unsigned(ri) | unsigned(gi) << 8 | unsigned(bi) << 16);
}

void RtUnpackColor(float* r, float* g, float* b, int packed)
{
    *r = float(packed & 0xFF) / 255.0f;
    *g = float((packed >> 8) & 0xFF) / 255.0f;
    *b = float((packed >> 16) & 0xFF) / 255.0f;
}

void RtBlendColors(RtRgb& out, int packedA, int packedB, float t)
{
    float a[3], b[3];
    RtUnpackColor(&a[0], &a[1], &a[2], packedA);
    RtUnpackColor(&b[0], &b[1], &b[2], packedB);
    float c[3];
    for (int i = 0; i < 3; ++i) {
        // A t outside 0 to 1 extrapolates beyond the two colours, hence the clamping of each
        // channel below.
        float v = a[i] * (1.0f - t) + b[i] * t;
        if (v > 1.0f)
            v = 1.0f;
        if (v < 0.0f)
            v = 0.0f;
        c[i] = v;
    }
    out.red = c[0];
    out.green = c[1];
    out.blue = c[2];
}

int RtBlendPackedColors(int packedA, int packedB, float t)
{
    // Truncating the blended channels can lose one step of a byte (k / 255
    // × 255 lands just below k for some t); a colour blended with itself
    // must come back as it was.
    if (packedA == packedB)
        return packedA & 0xFFFFFF;
    // Channels are cut here, not rounded as in RtPackColor: 0 and 255 blended at t = 0.5 give
    // 127.5 and so 127.
    RtRgb c;
    RtBlendColors(c, packedA, packedB, t);
    unsigned r = unsigned(int(c.red * 255.0f));
    unsigned g = unsigned(int(c.green * 255.0f));
    unsigned b = unsigned(int(c.blue * 255.0f));
    return int(r | g << 8 | b << 16);
}

void RtUnpackPixel(unsigned char* r, unsigned char* g, unsigned char* b, unsigned pixel)
{
    *r = (unsigned char)((pixel >> 16) & 0xFF);
    *g = (unsigned char)((pixel >> 8) & 0xFF);
    *b = (unsigned char)(pixel & 0xFF);
}

// The masks keep a channel outside 0 to 255 from spilling into its neighbours; 256 becomes 0.
void RtPackPixel(int* out, int r, int g, int b)
{
    *out = (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

// 0x0000FF becomes 0xFF0000. Swapping twice gives back the low 24 bits.
int RtSwapRedBlue(int packed)
{
    unsigned p = unsigned(packed);
    return int((p & 0xFFu) << 16 | (p & 0xFF00u) | ((p >> 16) & 0xFFu));
}

void RtSwapRedBlue(int* out, int packed)
{
    *out = RtSwapRedBlue(packed);
}

// In each sixth of the hue circle one channel stays at v, one at the minimum m, and the third
// moves linearly between them by f. For h = 0.25, s = 1, v = 1 the second sixth applies: m = 0 and
// f = 0.5, giving red 0.5, green 1, blue 0.
RtRgb RtHsvToRgb(const RtHsv& hsv)
{
    const float h = hsv.hue;
    const float s = hsv.saturation;
    const float v = hsv.value;
    RtRgb c = {0.0f, 0.0f, 0.0f};
    if (v == 0.0f)
        return c;
    if (s == 0.0f) {
        c.red = c.green = c.blue = clamp01(v);
        return c;
    }
    const float sixth = 1.0f / 6.0f;
    const float third = 1.0f / 3.0f;
    const float half = 1.0f / 2.0f;
    const float twoThirds = 2.0f / 3.0f;
    const float fiveSixths = 5.0f / 6.0f;
    const float m = v - s * v;
    float f;
    if (h <= sixth) {
        f = h * 6.0f;
        c.red = v;
        c.green = m + f * (v - m);
        c.blue = m;
    } else if (h <= third) {
        f = (h - sixth) * 6.0f;
        c.red = v + f * (m - v);
        c.green = v;
        c.blue = m;
    } else if (h <= half) {
        f = (h - third) * 6.0f;
        c.red = m;
        c.green = v;
        c.blue = m + f * (v - m);
    } else if (h <= twoThirds) {
        f = (h - half) * 6.0f;
        c.red = m;
        c.green = v + f * (m - v);
        c.blue = v;
    } else if (h <= fiveSixths) {
        f = (h - twoThirds) * 6.0f;
        c.red = m + f * (v - m);
        c.green = m;
        c.blue = v;
    } else if (h <= 1.0f) {
        f = (h - fiveSixths) * 6.0f;
        c.red = v;
        c.green = m;
        c.blue = v + f * (m - v);
    } else {
        // Hues are not wrapped: one above 1 gives black, while a negative one falls into the first
        // sixth and is clamped.
        return c;
    }
    c.red = clamp01(c.red);
    c.green = clamp01(c.green);
    c.blue = clamp01(c.blue);
    return c;
}

RtHsv RtRgbToHsv(const RtRgb& rgb)
{
    const float r = rgb.red, g = rgb.green, b = rgb.blue;
    RtHsv out = {0.0f, 0.0f, 0.0f};
    float v = r;
    if (g > v)
        v = g;
    if (b > v)
        v = b;
    // Black has neither hue nor saturation, and the division by v below needs v to be non-zero.
    if (v == 0.0f)
        return out;
    float mn = r;
    if (g < mn)
        mn = g;
    if (b < mn)
        mn = b;
    const float d = v - mn;
    out.saturation = d / v;
    out.value = v;
    float h = 0.0f;
    // Greys keep hue 0. Otherwise the largest channel selects the base, 0, 2 or 4 sixths, and the
    // other two shift it. For (1, 0, 0.5), h = -0.5, divided by 6 is about -0.083, and adding a
    // turn gives about 0.917.
    if (d != 0.0f) {
        if (r == v)
            h = (g - b) / d;
        else if (g == v)
            h = (b - r) / d + 2.0f;
        else
            h = (r - g) / d + 4.0f;
        h /= 6.0f;
        if (h < 0.0f)
            h += 1.0f;
    }
    out.hue = h;
    return out;
}

int RtHsvToPackedColor(float h, float s, float v)
{
    RtHsv hsv = {h, s, v};
    RtRgb c = RtHsvToRgb(hsv);
    return RtPackColor(c.red, c.green, c.blue);
}

RtStr RtFormatHexColor(const int& pixel)
{
    char buf[16];
    snprintf(buf, sizeof buf, "#%02x%02x%02x", (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF,
             pixel & 0xFF);
    return RtStr(buf);
}

// Only white space may come before the colour. Once the text is known not to be empty, end tells
// how far the scan came even on failure, but start is set only when a prefix was found.
bool RtScanColorText(int* pixel, int* start, int* end, const char* text)
{
    *end = 0;
    if (!text || !text[0])
        return false;
    int i = 0;
    while (text[i] && isspace((unsigned char)text[i]))
        ++i;
    *end = i;
    int digits;
    bool hashForm;
    if (text[i] == '#') {
        hashForm = true;
        *start = i;
        digits = i + 1;
    } else if (text[i] == '0' && text[i + 1] == 'x') {
        hashForm = false;
        *start = i;
        digits = i + 2;
    } else {
        return false;
    }
    if (!text[digits])
        return false;
    int e = digits;
    while (text[e] && isxdigit((unsigned char)text[e]))
        ++e;
    *end = e;
    const int n = e - digits;
    // The colour must be followed by white space or the end of the text, so "#ff0000;" is refused.
    const bool endsClean = !text[e] || isspace((unsigned char)text[e]);
    if (!endsClean)
        return false;
    if (hashForm) {
        if (n != 6)
            return false;
        unsigned r, g, b;
        if (sscanf(text + digits, "%02x%02x%02x", &r, &g, &b) != 3)
            return false;
        *pixel = int(r << 16 | g << 8 | b);
    } else {
        // The "0x" form takes one or more digits and keeps the low 32 bits of the value.
        if (n < 1)
            return false;
        // strtoul rather than "%lx": same value, but no undefined behaviour
        // when the digits overflow.
        unsigned long v = strtoul(text + *start, nullptr, 16);
        *pixel = int((unsigned)v);
    }
    return true;
}

// The lengths match only without surrounding white space: for " #ff0000" start is 1 and end is 8,
// and 7 differs from the text length 8.
bool RtIsColorText(int* pixel, const char* text)
{
    int value = 0, start = 0, end = 0;
    if (!RtScanColorText(&value, &start, &end, text))
        return false;
    if (end - start != int(strlen(text)))
        return false;
    *pixel = value;
    return true;
}
