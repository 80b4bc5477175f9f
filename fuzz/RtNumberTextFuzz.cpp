// Number text against the standard forms it stands in for, on the same
// bytes: extraction from a view and from a stream against `in >> value`,
// conversion against strtod and strtof, and the writers against snprintf and a
// stream's own `<<`. Any difference in value, success or characters taken
// is a failure.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "base/RtNumberText.h"
#include "fuzz/RtFuzzSupport.h"

namespace {

// Compares bytes, so 0 and -0 differ while two NaNs of the same bits agree; == would answer both
// the other way.
template <class T>
bool sameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Shows a stream its text through a window of at most piece characters, so that refills cut
// numbers at many places. A text of 10 with piece 4 is shown as 0 to 4, 4 to 8 and 8 to 10. piece
// must be at least 1, since underflow() reads a character from the window it has just set.
class PieceBuf : public std::streambuf {
public:
    PieceBuf(const std::string& text, size_t piece) : text_(text), piece_(piece) {}
    // Before the first read there is no get area, which counts as position 0.
    size_t position() const { return gptr() ? size_t(gptr() - text_.data()) : 0; }

protected:
    int_type underflow() override
    {
        char* b = &text_[0];
        size_t at = gptr() ? size_t(gptr() - b) : 0;
        if (at >= text_.size())
            return traits_type::eof();
        size_t n = std::min(piece_, text_.size() - at);
        // The get area keeps its start at the start of the text, so characters read before a
        // refill can still be put back after it.
        setg(b, b + at, b + at + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string text_;
    size_t piece_;
};

template <class T>
void extractAll(const std::string& text, size_t piece)
{
    std::istringstream in(text);
    std::string_view view(text);
    PieceBuf a(text, piece), b(text, piece);
    std::istream byStream(&a), byFast(&b);
    for (int step = 0; step < 64; ++step) {
        // A failed conversion writes zero, while a stream already at its end leaves the value
        // alone. Starting all four from 7 lets the comparison tell these cases apart.
        T x = T(7), y = T(7), u = T(7), w = T(7);
        in >> x;
        // Asks the buffer itself, as tellg() answers -1 once the stream has failed.
        const size_t taken = size_t(in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in));
        const bool viewOk = RtExtractNumber(view, y);
        RT_FUZZ_CHECK(viewOk == !in.fail());
        RT_FUZZ_CHECK(sameBits(x, y));
        RT_FUZZ_CHECK(text.size() - view.size() == taken);

        byStream >> u;
        const bool fastOk = RtExtractNumber(byFast, w);
        RT_FUZZ_CHECK(fastOk == !byStream.fail());
        RT_FUZZ_CHECK(byFast.rdstate() == byStream.rdstate());
        RT_FUZZ_CHECK(sameBits(u, w));
        RT_FUZZ_CHECK(a.position() == b.position());
        if (in.fail())
            break;
    }
}

// Extractions in a row against one at a time.
template <class T>
void extractMany(const std::string& text, size_t count)
{
    std::string_view one(text), many(text);
    // count is at most 15 here, so the last element of both arrays is one that no extraction may
    // touch.
    T a[16], b[16];
    for (size_t i = 0; i < 16; ++i)
        a[i] = b[i] = T(7);
    size_t ok = 0;
    while (ok < count && RtExtractNumber(one, a[ok]))
        ++ok;
    RT_FUZZ_CHECK(RtExtractNumbers(many, b, count) == ok);
    RT_FUZZ_CHECK(many.size() == one.size());
    // Going through all 16 also compares what a failed extraction left behind, and shows that the
    // 7s beyond count are still there.
    for (size_t i = 0; i < 16; ++i)
        RT_FUZZ_CHECK(sameBits(a[i], b[i]));
}

// The unnamed last parameter carries no information but its type, which picks strtod or strtof for
// the T of convertAll.
double cStrto(const char* s, char** end, double)
{
    return std::strtod(s, end);
}

float cStrto(const char* s, char** end, float)
{
    return std::strtof(s, end);
}

template <class T>
void convertAll(const std::string& text)
{
    const char* s = text.c_str();
    std::string_view view(text);
    for (int step = 0; step < 64 && *s; ++step) {
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so a value left by
        // an earlier step would be taken for this one's.
        errno = 0;
        const T expected = cStrto(s, &end, T());
        const bool expectedRange = errno == ERANGE;
        T v = 7.0;
        // Starts as the opposite of what is expected, so a conversion that leaves it unwritten
        // fails the check. v has to be written too: where nothing converts, the C function returns
        // 0, not 7.
        bool range = !expectedRange;
        const size_t before = view.size();
        const bool ok = RtConvertNumber(view, v, &range);
        RT_FUZZ_CHECK(ok == (end != s));
        RT_FUZZ_CHECK(sameBits(v, expected));
        RT_FUZZ_CHECK(range == expectedRange);
        RT_FUZZ_CHECK(before - view.size() == size_t(end - s));
        // Past what was read, or one character on, to look at the rest.
        size_t skip = ok ? size_t(end - s) : 1;
        s += skip;
        // A successful conversion has already shortened the view, so it is cut by hand only after
        // a failure, which keeps it level with s. It cannot be empty then, because *s was not the
        // terminator.
        if (!ok)
            view.remove_prefix(1);
    }
}

// The few-digit texts, which do not come from the C library, against
// snprintf: into a buffer of plenty room, one exactly as long and one a
// character short.
void fewDigits(double v, int precision)
{
    char expected[512], buf[512];
    for (int fixed = 0; fixed < 2; ++fixed) {
        // Written with ! so that a NaN, for which < is false, is skipped along with the
        // infinities. The bound leaves at most 31 digits before the point.
        if (fixed && !(std::fabs(v) < 1e30))
            continue;
        const int n = std::snprintf(expected, sizeof expected, fixed ? "%.*f" : "%.*g", precision, v);
        char* (*format)(char*, char*, double, int) = fixed ? RtFormatFixed : RtFormatGeneral;
        char* end = format(buf, buf + sizeof buf, v, precision);
        RT_FUZZ_CHECK(end && std::string(buf, end) == expected);
        // Room for exactly n characters has to be enough, so the formatters may not count on space
        // for a terminator. For "1.25" n is 4: four characters succeed, three give null.
        RT_FUZZ_CHECK(format(buf, buf + n, v, precision) == buf + n);
        RT_FUZZ_CHECK(std::string(buf, size_t(n)) == expected);
        RT_FUZZ_CHECK(format(buf, buf + n - 1, v, precision) == nullptr);
        std::string out = "x";
        (fixed ? RtAppendFixed : RtAppendGeneral)(out, v, precision);
        RT_FUZZ_CHECK(out == std::string("x") + expected);
    }
}

// A decimal written from its digits against snprintf of the double that
// strtod reads from it.
void decimal(long long mantissa, int exponent, int precision)
{
    char text[64], expected[64], buf[64];
    // Mantissa 15 with exponent -1 becomes "15e-1", which strtod reads as 1.5.
    std::snprintf(text, sizeof text, "%llde%d", mantissa, exponent);
    std::snprintf(expected, sizeof expected, "%.*g", precision, std::strtod(text, nullptr));
    char* end = RtFormatDecimalGeneral(buf, buf + sizeof buf, mantissa, exponent, precision);
    // Null is accepted here despite the ample room, so the function may decline a decimal; a text
    // that it does return has to match.
    RT_FUZZ_CHECK(!end || std::string(buf, end) == expected);
    const size_t n = std::strlen(expected);
    RT_FUZZ_CHECK(RtFormatDecimalGeneral(buf, buf + n - 1, mantissa, exponent, precision) == nullptr);
}

void writeBits(const uint8_t* data, size_t size)
{
    // Eight bytes for the double, one for the precision and one for the flags.
    if (size < 10)
        return;
    double d;
    float f;
    std::memcpy(&d, data, sizeof d);
    std::memcpy(&f, data, sizeof f);
    // The remainder keeps its sign, so the precision runs from -59 to 59. printf treats a negative
    // one as not given, which means 6.
    const int precision = int(int8_t(data[8])) % 60;
    const uint8_t flagBits = data[9];

    char expected[2048];
    std::string out;
    std::snprintf(expected, sizeof expected, "%.*g", precision, d);
    RtAppendGeneral(out, d, precision);
    RT_FUZZ_CHECK(out == expected);
    if (std::fabs(d) < 1e30) {
        out.clear();
        std::snprintf(expected, sizeof expected, "%.*f", precision, d);
        RtAppendFixed(out, d, precision);
        RT_FUZZ_CHECK(out == expected);
    }
    if (std::isfinite(d)) {
        out.clear();
        RtAppendShortest(out, d);
        RT_FUZZ_CHECK(std::strtod(out.c_str(), nullptr) == d);
    }
    if (std::isfinite(f)) {
        out.clear();
        RtAppendShortest(out, f);
        RT_FUZZ_CHECK(std::strtof(out.c_str(), nullptr) == f);
    }

    // The value, its float, their neighbours, and a decimal of few digits
    // with a half after its last digit (a tie or the double next to one),
    // with the precisions that those texts cover.
    const int few = int(data[9] % 11);
    for (double v : {d, double(f), std::nextafter(d, 0.0), std::nextafter(d, HUGE_VAL),
                     std::nextafter(double(f), 0.0)})
        fewDigits(v, few);
    uint32_t digits;
    std::memcpy(&digits, data, sizeof digits);
    const int power = int(data[4] % 40) - 20;
    // Digits 12 with power -1 give 12.5 * 0.1 = 1.25, a tie at two significant digits.
    fewDigits((double(digits % 1000000000u) + 0.5) * std::pow(10.0, power), few);
    fewDigits(-(double(digits % 100000u) + 0.5) / std::pow(10.0, data[5] % 12), 9 - few % 10);
    long long mantissa;
    std::memcpy(&mantissa, data, sizeof mantissa);
    mantissa %= 10000000000ll;
    // The exponent goes in threes from -384 to 381, past both ends of the double range, so
    // strtod's infinity and zero are met as well.
    decimal(mantissa, int(int8_t(data[8])) * 3, int(data[9] % 11));
    decimal(mantissa % 100000000, int(int8_t(data[9])) % 24, 8);

    // Bit i of the flag byte adds choices[i], so 0x05 gives fixed with showpoint. Bits 0 and 1
    // together give fixed and scientific, which a stream writes as hexadecimal floating point.
    static const std::ios_base::fmtflags choices[] = {
        std::ios_base::fixed, std::ios_base::scientific, std::ios_base::showpoint,
        std::ios_base::showpos, std::ios_base::uppercase, std::ios_base::hex,
        std::ios_base::oct, std::ios_base::showbase,
    };
    std::ios_base::fmtflags flags = std::ios_base::dec;
    for (int i = 0; i < 8; ++i)
        if (flagBits & (1u << i))
            flags |= choices[i];
    if ((flags & std::ios_base::hex) && (flags & std::ios_base::oct))
        flags &= ~std::ios_base::oct;
    std::ostringstream ref;
    ref.flags(flags);
    ref.precision(precision);
    // Made after the flags and precision are set, since ref is all it has to learn them from.
    const RtNumberFormat format(ref);
    long long i;
    std::memcpy(&i, data, sizeof i);
    out.clear();
    ref << d << ' ' << f << ' ' << int(i) << ' ' << long(i) << ' ' << i;
    format.append(out, d);
    out += ' ';
    // A stream widens a float to double before writing it, so the same is done here.
    format.append(out, double(f));
    out += ' ';
    format.append(out, int(i));
    out += ' ';
    format.append(out, long(i));
    out += ' ';
    format.append(out, i);
    RT_FUZZ_CHECK(out == ref.str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The copy gives strtod the terminator that data lacks. A zero byte inside it ends convertAll
    // early, but not the extractions, which go by the length.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t piece = size > 0 ? size_t(data[0] % 16) + 1 : 1;
    extractAll<float>(text, piece);
    extractAll<double>(text, piece);
    extractAll<int>(text, piece);
    extractAll<long>(text, piece);
    // piece is 1 to 16, so the count is 0 to 15 and fits the arrays of extractMany; 0 checks that
    // nothing is taken.
    extractMany<float>(text, piece - 1);
    extractMany<double>(text, piece - 1);
    convertAll<double>(text);
    convertAll<float>(text);
    writeBits(data, size);
    return 0;
}
