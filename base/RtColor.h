// Colour values in their three forms: RtFColor (three floats), the packed
// colour of GL colour arrays and texture pixels (red in the lowest byte) and
// the pixel value of hexadecimal colour text (0xRRGGBB).
#ifndef RT_COLOR_H
#define RT_COLOR_H

#include <ostream>

#include "base/RtStr.h"

class RtFColor {
public:
    RtFColor() : red(0.0f), green(0.0f), blue(0.0f) {}
    RtFColor(float r, float g, float b) : red(r), green(g), blue(b) {}
    // a × (1 − t) + b × t per channel, clamped to [0, 1].
    RtFColor(const RtFColor& a, const RtFColor& b, float t);
    RtFColor(const RtFColor&) = default;
    RtFColor& operator=(const RtFColor&) = default;
    virtual ~RtFColor();

    bool operator==(const RtFColor& o) const
    {
        return red == o.red && green == o.green && blue == o.blue;
    }
    bool operator!=(const RtFColor& o) const { return !(*this == o); }

    // "[ r, g, b ]" in the stream's float format.
    std::ostream& printOn(std::ostream& os) const;

    float red;
    float green;
    float blue;
};

inline std::ostream& operator<<(std::ostream& os, const RtFColor& c)
{
    return c.printOn(os);
}

// Plain three-float records handed to and from the conversions.
struct RtRgb {
    float red;
    float green;
    float blue;
};

struct RtHsv {
    float hue;         // fraction of a turn: 0 red, 1/3 green, 2/3 blue
    float saturation;
    float value;
};

// Packed colour: red bits 0-7, green 8-15, blue 16-23. Channels in [0, 1];
// nothing clamps.
int RtPackColor(float r, float g, float b);
void RtUnpackColor(float* r, float* g, float* b, int packed);
void RtBlendColors(RtRgb& out, int packedA, int packedB, float t);
int RtBlendPackedColors(int packedA, int packedB, float t);

// Pixel value 0xRRGGBB.
void RtUnpackPixel(unsigned char* r, unsigned char* g, unsigned char* b, unsigned pixel);
void RtPackPixel(int* out, int r, int g, int b);

// Exchanges bits 0-7 and 16-23 and clears 24-31: packed colour <-> pixel.
int RtSwapRedBlue(int packed);
void RtSwapRedBlue(int* out, int packed);

RtRgb RtHsvToRgb(const RtHsv& hsv);
RtHsv RtRgbToHsv(const RtRgb& rgb);
int RtHsvToPackedColor(float h, float s, float v);

// "#rrggbb", lower case.
RtStr RtFormatHexColor(const int& pixel);

// Finds the first colour ("#rrggbb" or "0x<hex>") in a text; start and end
// delimit it. On failure the pixel is left unchanged.
bool RtScanColorText(int* pixel, int* start, int* end, const char* text);
// True only when the whole text is one colour.
bool RtIsColorText(int* pixel, const char* text);

#endif
