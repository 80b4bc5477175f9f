// The unit point writer's choice of text, found by trying each candidate
// text with snprintf and strtod: slow, plainly right, and the reference that
// the writer is held to. Test and fuzz code only.
#ifndef RH_SHORTEST_REFERENCE_H
#define RH_SHORTEST_REFERENCE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace RhShortestReference {

// The candidate is narrowed to float before the multiplication, so both roundings count. A NaN in
// `stored` matches nothing.
inline bool readsBackTo(double candidate, float backFactor, float stored)
{
    float v = static_cast<float>(candidate);
    return v * backFactor == stored;
}

// Splits g, rounded to `digits` significant digits, into mantissa * 10^exponent. With 1.5 and 3
// digits the text is 1.50e+00, which gives mantissa 150 and exponent 0 - 2 = -2.
inline void decimalOf(float g, int digits, long long& mantissa, int& exponent)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, static_cast<double>(g));
    const char* p = buf;
    bool negative = *p == '-';
    if (negative)
        ++p;
    mantissa = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            mantissa = mantissa * 10 + (*p - '0');
    exponent = (*p == 'e' ? std::atoi(p + 1) : 0) - (digits - 1);
    if (negative)
        mantissa = -mantissa;
}

// Going through text leaves the rounding to strtod: 150 and -2 become "150e-2", which is 1.5.
// Multiplying by a power of ten could round more than once.
inline double decimalValue(long long mantissa, int exponent)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%llde%d", mantissa, exponent);
    return std::strtod(buf, nullptr);
}

// Fewer digits are tried first, and for each length the nearest decimal before its neighbours, so
// the first hit is the shortest. `out` is written only on success.
inline bool decimalReadingBack(float stored, float factor, float backFactor, double& out)
{
    float g = stored * factor;
    if (g == 0.0f || !std::isfinite(g))
        return false;
    static const int near8[] = {0, -1, 1, -2, 2, -3, 3};
    static const int nearShort[] = {0, -1, 1};
    for (int digits = 1; digits <= 8; ++digits) {
        long long mantissa;
        int exponent;
        decimalOf(g, digits, mantissa, exponent);
        const int* steps = digits == 8 ? near8 : nearShort;
        // Must match the lengths of the two step tables.
        int n = digits == 8 ? 7 : 3;
        for (int i = 0; i < n; ++i) {
            double c = decimalValue(mantissa + steps[i], exponent);
            if (readsBackTo(c, backFactor, stored)) {
                out = c;
                return true;
            }
        }
    }
    return false;
}

// The text of one coordinate on a stream of the given format.
inline std::string converted8(const std::ostream& format, float stored, float factor, float backFactor)
{
    std::ostringstream os;
    os.copyfmt(format);
    float g = stored * factor;
    double c = 0.0;
    if (g != 0.0f && std::isfinite(g)) {
        bool found = decimalReadingBack(stored, factor, backFactor, c);
        float below = stored, above = stored;
        // If no text gives back `stored` exactly, the search widens one float at a time on both
        // sides, up to 16 steps, trying the lower neighbour first.
        for (int step = 0; !found && step < 16; ++step) {
            below = std::nextafter(below, -HUGE_VALF);
            above = std::nextafter(above, HUGE_VALF);
            found = decimalReadingBack(below, factor, backFactor, c) ||
                    decimalReadingBack(above, factor, backFactor, c);
        }
        if (found) {
            os.precision(8);
            os << c;
            return os.str();
        }
    }
    // Zero, infinities, NaN and values without a match are printed directly from the product.
    os.precision(8);
    os << g;
    return os.str();
}

} // namespace RhShortestReference

#endif
