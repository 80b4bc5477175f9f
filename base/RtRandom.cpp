#include "base/RtRandom.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/RtNumberText.h"

namespace {

// rand() yields at most 2^31 - 1 here, so r * 2^-31 lies in [0, 1).
const double kRandScale = 1.0 / 2147483648.0;

// Restores precision and flags however the writer leaves the stream.
class StreamFormatSaver {
public:
    explicit StreamFormatSaver(std::ostream& s)
        : stream_(s), flags_(s.flags()), precision_(s.precision()) {}
    ~StreamFormatSaver() {
        stream_.flags(flags_);
        stream_.precision(precision_);
    }
    StreamFormatSaver(const StreamFormatSaver&) = delete;
    StreamFormatSaver& operator=(const StreamFormatSaver&) = delete;

private:
    std::ostream& stream_;
    std::ios_base::fmtflags flags_;
    std::streamsize precision_;
};

}  // namespace

void RtSeedRandom(int seed)
{
    srand(static_cast<unsigned int>(seed));
}

float RtUniformFromRandom(int r, float low, float high)
{
    double u = r * kRandScale;
    return static_cast<float>(low * (1.0 - u) + high * u);
}

float RtRandomUniform(float low, float high)
{
    float value;
    do {
        value = RtUniformFromRandom(rand(), low, high);
    } while (value == high && low != high);
    // Equal bounds can only ever give high; redrawing would never end.
    return value;
}

int RtRandomInt(int low, int high)
{
    float value = RtRandomUniform(static_cast<float>(low), static_cast<float>(high));
    return static_cast<int>(std::floor(value));
}

float RtRandomGaussian()
{
    float u1;
    float u2;
    do {
        u1 = RtRandomUniform(0.0f, 1.0f);
        u2 = RtRandomUniform(0.0f, 1.0f);
    } while (u1 <= 0.0f || u2 <= 0.0f);
    float angle = static_cast<float>(2.0 * M_PI * u2);
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(angle);
}

void RtWriteFixed(std::ostream& s, int precision, float value)
{
    RtWriteFixed(s, precision, static_cast<double>(value));
}

namespace {

// s << value in the stream's format as it stands, the text made by to_chars
// where the format allows. A width pads one insertion: that is left to the
// stream.
void insert(std::ostream& s, double value)
{
    if (s.width() == 0) {
        char buffer[RtNumberTextRoom];
        if (char* end = RtNumberFormat(s).put(buffer, buffer + sizeof buffer, value)) {
            s.write(buffer, end - buffer);
            return;
        }
    }
    s << value;
}

}  // namespace

void RtWriteFixed(std::ostream& s, int precision, double value)
{
    StreamFormatSaver saver(s);
    s.precision(precision);
    // fixed together with scientific would mean hexfloat: fixed alone wins.
    s.setf(std::ios_base::fixed, std::ios_base::floatfield);
    insert(s, value);
}

void RtWriteFloat9(std::ostream& s, float value)
{
    StreamFormatSaver saver(s);
    s.precision(9);
    s.flags(s.flags() & ~std::ios_base::fixed);
    insert(s, static_cast<double>(value));
}

void RtWriteDouble16(std::ostream& s, double value)
{
    // "%.*g" with 16 digits never needs more room than this.
    char buffer[RtNumberTextRoom];
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 16);
    s.write(buffer, r.ptr - buffer);
}
