#include "base/RtNumberText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <sstream>
#include <system_error>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline bool isSpace(char c)
{
    return c == ' ' || static_cast<unsigned char>(c - '\t') < 5u;
}

inline bool isDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10u;
}

inline bool isHexDigit(char c)
{
    return isDigit(c) || static_cast<unsigned char>((c | 0x20) - 'a') < 6u;
}

inline bool isAlnum(char c)
{
    return isDigit(c) || static_cast<unsigned char>((c | 0x20) - 'a') < 26u;
}

inline bool isSign(char c)
{
    return c == '+' || c == '-';
}

inline __attribute__((always_inline)) const char* skipSpace(const char* p, const char* e)
{
    if (p < e && !isSpace(*p))
        return p;
#if defined(__SSE2__)
    // Indents run to several characters; sixteen are tested at a time.
    while (e - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i low = _mm_sub_epi8(v, _mm_set1_epi8('\t'));
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(low, _mm_set1_epi8(4)), _mm_set1_epi8(4));
        const unsigned space =
            unsigned(_mm_movemask_epi8(_mm_or_si128(control, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))));
        if (space != 0xffff)
            return p + __builtin_ctz(~space);
        p += 16;
    }
#endif
    while (p < e && isSpace(*p))
        ++p;
    return p;
}

// The few conversions left to the C library run in the C locale, whatever
// locale the process has switched to.
locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

template <class T>
T cConvert(const char* s, char** end);

template <>
float cConvert<float>(const char* s, char** end)
{
    locale_t loc = cLocale();
    return loc ? strtof_l(s, end, loc) : std::strtof(s, end);
}

template <>
double cConvert<double>(const char* s, char** end)
{
    locale_t loc = cLocale();
    return loc ? strtod_l(s, end, loc) : std::strtod(s, end);
}

// What one extraction takes and stores.
template <class T>
struct Extraction {
    const char* end;
    bool ok;
    T value;
};

// Formatted extraction of a floating-point number from p, the first
// character after the white space: the characters of the number's shape are
// taken, and the C library must then read all of them (libstdc++ hands them
// to strtof/strtod; a result beyond the range stores the largest value).
template <class T>
Extraction<T> extractFloatSlow(const char* p, const char* e);

template <class T>
inline Extraction<T> extractFloat(const char* p, const char* e)
{
    // Mostly from_chars takes exactly the characters the stream takes: a
    // '-' and a number that starts with a digit or a point. Not when an 'e'
    // follows without digits (the stream takes it and fails), and not for
    // text that is no number or out of range: the slow way then decides.
    const char* body = p + (p < e && *p == '-');
    if (body < e && (isDigit(*body) || *body == '.')) {
        T v;
        std::from_chars_result r = std::from_chars(p, e, v);
        if (r.ec == std::errc() && (r.ptr == e || (*r.ptr != 'e' && *r.ptr != 'E')))
            return {r.ptr, true, v};
    }
    return extractFloatSlow<T>(p, e);
}

template <class T>
__attribute__((noinline)) Extraction<T> extractFloatSlow(const char* p, const char* e)
{
    const char* start = p;
    bool negative = false;
    if (p < e && isSign(*p)) {
        negative = *p == '-';
        ++p;
    }
    const char* body = p;
    T v;
    if (p < e && (isDigit(*p) || *p == '.')) {
        std::from_chars_result r = std::from_chars(p, e, v);
        if (r.ec == std::errc() && (r.ptr == e || (*r.ptr != 'e' && *r.ptr != 'E')))
            return {r.ptr, true, negative ? -v : v};
    }

    bool mantissa = false, point = false, exponent = false, exponentDigits = false;
    while (p < e) {
        const char c = *p;
        if (isDigit(c)) {
            if (exponent)
                exponentDigits = true;
            else
                mantissa = true;
            ++p;
        } else if (c == '.' && !point && !exponent) {
            point = true;
            ++p;
        } else if ((c == 'e' || c == 'E') && mantissa && !exponent) {
            exponent = true;
            ++p;
            if (p < e && isSign(*p))
                ++p;
        } else {
            break;
        }
    }
    if (!mantissa || (exponent && !exponentDigits))
        return {p, false, T(0)};

    std::from_chars_result r = std::from_chars(body, p, v);
    if (r.ec == std::errc() && r.ptr == p)
        return {p, true, negative ? -v : v};

    // Beyond the range (from_chars then stores nothing): the C library
    // tells an overflow from an underflow and gives the underflow's value.
    const std::string copy(start, p);
    char* stop = nullptr;
    v = cConvert<T>(copy.c_str(), &stop);
    if (stop != copy.c_str() + copy.size())
        return {p, false, T(0)};
    if (v == std::numeric_limits<T>::infinity())
        return {p, false, std::numeric_limits<T>::max()};
    if (v == -std::numeric_limits<T>::infinity())
        return {p, false, -std::numeric_limits<T>::max()};
    return {p, true, v};
}

// Formatted extraction of a decimal integer: a sign and every digit after
// it are taken; a value beyond the type stores its limit of that sign.
template <class T>
Extraction<T> extractInteger(const char* p, const char* e)
{
    bool negative = false;
    if (p < e && isSign(*p)) {
        negative = *p == '-';
        ++p;
    }
    const char* digits = p;
    while (p < e && isDigit(*p))
        ++p;
    if (p == digits)
        return {p, false, T(0)};
    unsigned long long u = 0;
    std::from_chars_result r = std::from_chars(digits, p, u);
    const unsigned long long limit =
        static_cast<unsigned long long>(std::numeric_limits<T>::max()) + (negative ? 1u : 0u);
    if (r.ec != std::errc() || u > limit)
        return {p, false, negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max()};
    if (!negative)
        return {p, true, static_cast<T>(u)};
    if (u == 0)
        return {p, true, T(0)};
    return {p, true, static_cast<T>(-static_cast<long long>(u - 1) - 1)};
}

template <class T>
Extraction<T> extract(const char* p, const char* e)
{
    if constexpr (std::is_floating_point<T>::value)
        return extractFloat<T>(p, e);
    else
        return extractInteger<T>(p, e);
}

template <class T>
bool extractFromView(std::string_view& text, T& value)
{
    const char* b = text.data();
    const char* e = b + text.size();
    const char* p = skipSpace(b, e);
    if (p == e) {
        text.remove_prefix(text.size());
        return false;
    }
    Extraction<T> x = extract<T>(p, e);
    value = x.value;
    text.remove_prefix(size_t(x.end - b));
    return x.ok;
}

template <class T>
size_t extractManyFromView(std::string_view& text, T* values, size_t count)
{
    const char* b = text.data();
    const char* e = b + text.size();
    const char* p = b;
    size_t n = 0;
    for (; n < count; ++n) {
        p = skipSpace(p, e);
        if (p == e)
            break;
        Extraction<T> x = extract<T>(p, e);
        values[n] = x.value;
        p = x.end;
        if (!x.ok)
            break;
    }
    text.remove_prefix(size_t(p - b));
    return n;
}

// The get area of any stream buffer; naming the protected members through a
// derived class is what makes them reachable.
struct GetArea : std::streambuf {
    static char* next(std::streambuf* b) { return (b->*&GetArea::gptr)(); }
    static char* end(std::streambuf* b) { return (b->*&GetArea::egptr)(); }
    static void advance(std::streambuf* b, std::ptrdiff_t n)
    {
        while (n > std::numeric_limits<int>::max()) {
            (b->*&GetArea::gbump)(std::numeric_limits<int>::max());
            n -= std::numeric_limits<int>::max();
        }
        (b->*&GetArea::gbump)(int(n));
    }
};

// Whether the stream reads in the classic locale. libstdc++ lends its
// locale without the copy (and the two reference counts) that getloc()
// costs, which a reader of many small numbers would pay for every one.
bool readsClassic(const std::istream& in)
{
#if defined(__GLIBCXX__)
    return in._M_getloc() == std::locale::classic();
#else
    return in.getloc() == std::locale::classic();
#endif
}

template <class T>
bool extractFromStream(std::istream& in, T& value)
{
    std::streambuf* buf = in.rdbuf();
    const std::ios_base::fmtflags f = in.flags();
    const bool flagsAsDefault =
        (f & std::ios_base::skipws) &&
        (std::is_floating_point<T>::value || (f & std::ios_base::basefield) == std::ios_base::dec);
    if (buf && in.good() && !in.tie() && flagsAsDefault && readsClassic(in)) {
        char* p = GetArea::next(buf);
        char* e = GetArea::end(buf);
        const char* s = skipSpace(p, e);
        if (s < e) {
            Extraction<T> x = extract<T>(s, e);
            // A number that reaches the end of the buffered text may go on
            // after it: only the stream can tell.
            if (x.end < e) {
                GetArea::advance(buf, x.end - p);
                value = x.value;
                if (!x.ok)
                    in.setstate(std::ios_base::failbit);
                return x.ok;
            }
        }
        // The stream would skip the same white space.
        GetArea::advance(buf, s - p);
    }
    in >> value;
    return !in.fail();
}

// ---- strtod ----

// The longest text strtod could take from p (after the sign), so that the
// C library is handed a bounded copy.
const char* convertibleEnd(const char* p, const char* e)
{
    if (p == e)
        return p;
    if (*p == '0' && p + 1 < e && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        while (p < e && isHexDigit(*p))
            ++p;
        if (p < e && *p == '.')
            ++p;
        while (p < e && isHexDigit(*p))
            ++p;
        if (p < e && (*p == 'p' || *p == 'P')) {
            ++p;
            if (p < e && isSign(*p))
                ++p;
            while (p < e && isDigit(*p))
                ++p;
        }
        return p;
    }
    if (isDigit(*p) || *p == '.') {
        while (p < e && isDigit(*p))
            ++p;
        if (p < e && *p == '.')
            ++p;
        while (p < e && isDigit(*p))
            ++p;
        if (p < e && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < e && isSign(*p))
                ++p;
            while (p < e && isDigit(*p))
                ++p;
        }
        return p;
    }
    const char c = char(*p | 0x20);
    if (c == 'i') {
        const char* q = p;
        while (q < e && q - p < 8 && isAlnum(*q))
            ++q;
        return q;
    }
    if (c == 'n') {
        const char* q = p;
        while (q < e && q - p < 3 && isAlnum(*q))
            ++q;
        if (q - p == 3 && q < e && *q == '(') {
            const char* r = q + 1;
            while (r < e && (isAlnum(*r) || *r == '_'))
                ++r;
            if (r < e && *r == ')')
                q = r + 1;
        }
        return q;
    }
    return p;
}

void appendLong(std::string& out, const char* b, std::to_chars_result r, const char* format,
                double value, int precision)
{
    if (r.ec == std::errc()) {
        out.append(b, size_t(r.ptr - b));
        return;
    }
    // Only texts longer than the local buffer (huge precisions, fixed
    // notation of huge values) get here.
    int n = std::snprintf(nullptr, 0, format, precision, value);
    if (n <= 0)
        return;
    size_t at = out.size();
    out.resize(at + size_t(n) + 1);
    std::snprintf(&out[at], size_t(n) + 1, format, precision, value);
    out.resize(at + size_t(n));
}

} // namespace

bool RtExtractNumber(std::string_view& text, float& value)
{
    return extractFromView(text, value);
}

bool RtExtractNumber(std::string_view& text, double& value)
{
    return extractFromView(text, value);
}

bool RtExtractNumber(std::string_view& text, int& value)
{
    return extractFromView(text, value);
}

bool RtExtractNumber(std::string_view& text, long& value)
{
    return extractFromView(text, value);
}

size_t RtExtractNumbers(std::string_view& text, float* values, size_t count)
{
    return extractManyFromView(text, values, count);
}

size_t RtExtractNumbers(std::string_view& text, double* values, size_t count)
{
    return extractManyFromView(text, values, count);
}

bool RtExtractNumber(std::istream& in, float& value)
{
    return extractFromStream(in, value);
}

bool RtExtractNumber(std::istream& in, double& value)
{
    return extractFromStream(in, value);
}

bool RtExtractNumber(std::istream& in, int& value)
{
    return extractFromStream(in, value);
}

bool RtExtractNumber(std::istream& in, long& value)
{
    return extractFromStream(in, value);
}

namespace {

template <class T>
bool convertNumber(std::string_view& text, T& value, bool* rangeError)
{
    const char* b = text.data();
    const char* e = b + text.size();
    const char* start = skipSpace(b, e);
    const char* p = start;
    bool negative = false;
    if (p < e && isSign(*p)) {
        negative = *p == '-';
        ++p;
    }
    const bool decimal = p < e && (isDigit(*p) || (*p == '.' && p + 1 < e && isDigit(p[1]))) &&
                         !(*p == '0' && p + 1 < e && (p[1] == 'x' || p[1] == 'X'));
    if (decimal) {
        T v;
        std::from_chars_result r = std::from_chars(p, e, v);
        // A subnormal result, or the smallest normal one rounded up from
        // below it, may or may not be an underflow to the C library.
        if (r.ec == std::errc() && std::fpclassify(v) != FP_SUBNORMAL &&
            v != std::numeric_limits<T>::min()) {
            value = negative ? -v : v;
            if (rangeError)
                *rangeError = false;
            text.remove_prefix(size_t(r.ptr - b));
            return true;
        }
    }
    const std::string copy(start, convertibleEnd(p, e));
    char* stop = nullptr;
    const int savedErrno = errno;
    errno = 0;
    const T v = cConvert<T>(copy.c_str(), &stop);
    const bool range = errno == ERANGE;
    errno = savedErrno;
    value = v;
    if (rangeError)
        *rangeError = range;
    if (stop == copy.c_str())
        return false;
    text.remove_prefix(size_t(start - b) + size_t(stop - copy.c_str()));
    return true;
}

} // namespace

bool RtConvertNumber(std::string_view& text, double& value, bool* rangeError)
{
    return convertNumber(text, value, rangeError);
}

bool RtConvertNumber(std::string_view& text, float& value, bool* rangeError)
{
    return convertNumber(text, value, rangeError);
}

// ---- Few digits, fast ----
//
// Up to 9 significant digits (or decimals) come from one multiplication or
// division by a power of ten that a double holds exactly: the result is
// within half an ulp of the exact scaled value, and unless that lies near a
// half, rounding it to an integer gives what rounding the exact value
// gives. Near a half, and beyond the exact powers, std::to_chars decides.

namespace {

enum { FastDigits = 9, FastRoom = 32 };

const double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

const uint32_t kPow10u[] = {1u,      10u,      100u,      1000u,      10000u,
                            100000u, 1000000u, 10000000u, 100000000u, 1000000000u};

// Powers of ten from 10^kNearPow10First, each the double nearest to it.
enum { kNearPow10First = -26, kNearPow10Last = 31 };
const double kNearPow10[] = {1e-26, 1e-25, 1e-24, 1e-23, 1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17,
                             1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,
                             1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,
                             1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,
                             1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22,  1e23,
                             1e24,  1e25,  1e26,  1e27,  1e28,  1e29,  1e30,  1e31};
static_assert(sizeof kNearPow10 / sizeof kNearPow10[0] == kNearPow10Last - kNearPow10First + 1, "");

// Scaled values that are rounded stay below 2^35, whose half ulp is 2^-18:
// the distance from a half within which rounding is not trusted is far
// above it.
const double kTieMargin = 1.0 / 4096;

const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The n lowest decimal digits of v at p.
inline void putDigits(char* p, uint64_t v, int n)
{
    char* q = p + n;
    while (n >= 2) {
        q -= 2;
        std::memcpy(q, kDigitPairs + 2 * (v % 100), 2);
        v /= 100;
        n -= 2;
    }
    if (n)
        *--q = char('0' + v % 10);
}

inline int digitCount(uint64_t v)
{
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// |x| * 10^k within half an ulp; |k| <= 22.
inline double scaled(double ax, int k)
{
    return k >= 0 ? ax * kExactPow10[k] : ax / kExactPow10[-k];
}

// The integer nearest to the exact value that q (below 2^35) stands for,
// when q is far enough from a half to tell.
inline bool roundedSurely(double q, uint64_t& m)
{
    const uint64_t t = uint64_t(q);
    const double part = q - double(t);
    m = t + (part > 0.5);
    return std::fabs(part - 0.5) > kTieMargin;
}

// The texts are put together in 64-bit words, first character in the
// lowest byte, and stored whole: no character is read back from memory.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const bool kWordTexts = true;
#else
const bool kWordTexts = false;
#endif

const uint64_t kZeroChars = 0x3030303030303030ull;

inline uint64_t pairOf(uint32_t v)
{
    uint16_t pair;
    std::memcpy(&pair, kDigitPairs + 2 * v, 2);
    return pair;
}

// The eight decimal digits of v < 10^8, leading zeros included.
inline uint64_t eightDigits(uint32_t v)
{
    const uint32_t a = v / 10000u, b = v % 10000u;
    return pairOf(a / 100u) | pairOf(a % 100u) << 16 | pairOf(b / 100u) << 32 | pairOf(b % 100u) << 48;
}

inline void store(char* p, uint64_t word)
{
    std::memcpy(p, &word, sizeof word);
}

inline bool signOf(double x)
{
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u >> 63;
}

char* generalText(char* p, uint64_t m, int x, int precision);

// "%.*g" of value with 1 to 9 significant digits at out, which has room for
// FastRoom characters: the end, or null when std::to_chars must decide.
char* fastGeneral(char* out, double value, int precision)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = int((bits >> 52) & 0x7ff);
    char* p = out;
    *p = '-';
    p += bits >> 63;
    if (biased == 0) {
        if (bits << 1)
            return nullptr;  // subnormal
        *p++ = '0';
        return p;
    }
    if (biased == 0x7ff || !kWordTexts)
        return nullptr;
    const double ax = std::fabs(value);
    // The power of ten of the first digit: from the binary exponent, which
    // gives it or one less, and a comparison. Where the nearest double to a
    // power of ten lies below it the comparison may say one more, and the
    // check of the scaled value below then hands the value on.
    const int b = biased - 1023;
    // (b * 78913) >> 18 is floor(b * log10(2)) for these exponents; the shift
    // of a negative number rounds down in the compilers this builds with.
    int e = (b * 78913) >> 18;
    if (e < kNearPow10First || e >= kNearPow10Last)
        return nullptr;
    e += ax >= kNearPow10[e + 1 - kNearPow10First];
    int k = precision - 1 - e;
    if (k < -22 || k > 22)
        return nullptr;
    const double q = scaled(ax, k);
    // Below the lowest value of precision digits the first digit would be a
    // place lower; just below the highest one the digits round up to it and
    // carry.
    uint64_t m;
    if (q < kExactPow10[precision - 1] || !roundedSurely(q, m))
        return nullptr;
    if (m >= kPow10u[precision]) {
        if (m != kPow10u[precision])
            return nullptr;
        m = kPow10u[precision - 1];
        --k;
    }
    return generalText(p, m, precision - 1 - k, precision);
}

// "%.*g" of the decimal m * 10^(x - precision + 1) (m of exactly precision
// digits, 1 to 9, so x is the exponent of its first digit; |x| < 1000) at p.
char* generalText(char* p, uint64_t m, int x, int precision)
{
    // The first digit, and the others in a word; the last digits' zeros.
    const uint64_t low = eightDigits(uint32_t(m % 100000000u));
    uint64_t rest;
    char first;
    if (precision == 9) {
        first = char('0' + m / 100000000u);
        rest = low;
    } else {
        const uint64_t all = low >> (8 * (8 - precision));
        first = char(all);
        rest = all >> 8;
    }
    const uint64_t zeroTail = low ^ kZeroChars;
    const int zeros = std::min(zeroTail ? __builtin_clzll(zeroTail) >> 3 : 8, precision - 1);
    // Stores of whole words may run past the text: out has the room.
    if (x < -4 || x >= precision) {
        // d.ddde+XX, the point only before digits.
        p[0] = first;
        p[1] = '.';
        store(p + 2, rest);
        const int kept = precision - 1 - zeros;
        p += kept ? kept + 2 : 1;
        *p++ = 'e';
        *p++ = x < 0 ? '-' : '+';
        const int ux = x < 0 ? -x : x;
        if (ux >= 100)
            *p++ = char('0' + ux / 100);
        std::memcpy(p, kDigitPairs + 2 * (ux % 100), 2);
        return p + 2;
    }
    if (x < 0) {
        // 0.000ddd
        store(p, 0x3030303030302e30ull);  // "0.000000"
        char* d = p + 1 - x;
        d[0] = first;
        store(d + 1, rest);
        return d + precision - zeros;
    }
    // ddd.ddd, the point only before digits.
    const int whole = x + 1;
    p[0] = first;
    store(p + 1, rest);
    // (In two shifts: all nine digits may be before the point.)
    store(p + whole + 1, rest >> (4 * (whole - 1)) >> (4 * (whole - 1)));
    p[whole] = '.';
    const int fraction = precision - whole;
    const int kept = fraction - std::min(zeros, fraction);
    return p + whole + (kept ? kept + 1 : 0);
}

// "%.*g" of the decimal mantissa * 10^exponent at out (FastRoom
// characters), or null when it has more than precision (1 to 9) digits or
// lies far out.
char* fastDecimal(char* out, long long mantissa, int exponent, int precision)
{
    char* p = out;
    *p = '-';
    p += mantissa < 0;
    const uint64_t size = mantissa < 0 ? 0 - uint64_t(mantissa) : uint64_t(mantissa);
    if (size == 0) {
        *p++ = '0';
        return p;
    }
    if (!kWordTexts || size >= kPow10u[precision] || exponent < -400 || exponent > 400)
        return nullptr;
    int digits = 1;
    while (digits < precision && size >= kPow10u[digits])
        ++digits;
    // Well inside the normal doubles, whose nearest then has these digits.
    const int x = exponent + digits - 1;
    if (x < -307 || x > 307)
        return nullptr;
    return generalText(p, size * kPow10u[precision - digits], x, precision);
}

// "%.*f" of value with 0 to 9 decimals at out (FastRoom characters), or
// null when std::to_chars must decide.
char* fastFixed(char* out, double value, int precision)
{
    const double ax = std::fabs(value);
    const double q = ax * kExactPow10[precision];
    // Also false for infinities and NaN.
    if (!(q < 4294967296.0))
        return nullptr;
    uint64_t m;
    if (!roundedSurely(q, m))
        return nullptr;
    char* p = out;
    if (signOf(value))
        *p++ = '-';
    const uint64_t whole = m / kPow10u[precision];
    const int n = digitCount(whole);
    putDigits(p, whole, n);
    p += n;
    if (precision > 0) {
        *p++ = '.';
        putDigits(p, m - whole * kPow10u[precision], precision);
        p += precision;
    }
    return p;
}

// A fast form's text at out when it fits before end, through a buffer of
// its own when room is short: the end, or null. declined tells that the
// fast form left the value to to_chars, which then writes over whatever it
// left at out.
template <class Fast>
char* fastInto(char* out, char* end, double value, int precision, Fast fast, bool& declined)
{
    if (end - out >= FastRoom) {
        char* e = fast(out, value, precision);
        declined = !e;
        return e;
    }
    char buf[FastRoom];
    char* e = fast(buf, value, precision);
    declined = !e;
    if (!e || e - buf > end - out)
        return nullptr;
    std::memcpy(out, buf, size_t(e - buf));
    return out + (e - buf);
}

} // namespace

void RtAppendGeneral(std::string& out, double value, int precision)
{
    if (precision < 0)
        precision = 6;
    if (precision <= FastDigits) {
        char fast[FastRoom];
        if (char* e = fastGeneral(fast, value, precision == 0 ? 1 : precision)) {
            out.append(fast, size_t(e - fast));
            return;
        }
    }
    char buf[128];
    appendLong(out, buf,
               std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision),
               "%.*g", value, precision);
}

void RtAppendFixed(std::string& out, double value, int precision)
{
    if (precision < 0)
        precision = 6;
    if (precision <= FastDigits) {
        char fast[FastRoom];
        if (char* e = fastFixed(fast, value, precision)) {
            out.append(fast, size_t(e - fast));
            return;
        }
    }
    char buf[128];
    appendLong(out, buf,
               std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision),
               "%.*f", value, precision);
}

void RtAppendShortest(std::string& out, double value)
{
    char buf[64];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, size_t(r.ptr - buf));
}

void RtAppendShortest(std::string& out, float value)
{
    char buf[64];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, size_t(r.ptr - buf));
}

void RtAppendInteger(std::string& out, long long value)
{
    char buf[32];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, size_t(r.ptr - buf));
}

namespace {

// At most the 128 characters up to which the RtAppend forms take the text
// of std::to_chars as it is.
char* capped(char* out, char* end)
{
    return end - out > 128 ? out + 128 : end;
}

char* formatted(std::to_chars_result r)
{
    return r.ec == std::errc() ? r.ptr : nullptr;
}

} // namespace

char* RtFormatGeneral(char* out, char* end, double value, int precision)
{
    if (precision < 0)
        precision = 6;
    if (precision <= FastDigits) {
        bool declined;
        char* e = fastInto(out, end, value, precision == 0 ? 1 : precision, fastGeneral, declined);
        if (!declined)
            return e;
    }
    end = capped(out, end);
    return formatted(std::to_chars(out, end, value, std::chars_format::general, precision));
}

char* RtFormatDecimalGeneral(char* out, char* end, long long mantissa, int exponent, int precision)
{
    if (precision < 1 || precision > FastDigits)
        return nullptr;
    if (end - out >= FastRoom)
        return fastDecimal(out, mantissa, exponent, precision);
    char buf[FastRoom];
    char* text = fastDecimal(buf, mantissa, exponent, precision);
    if (!text || text - buf > end - out)
        return nullptr;
    std::memcpy(out, buf, size_t(text - buf));
    return out + (text - buf);
}

char* RtFormatFixed(char* out, char* end, double value, int precision)
{
    if (precision < 0)
        precision = 6;
    if (precision <= FastDigits) {
        bool declined;
        char* e = fastInto(out, end, value, precision, fastFixed, declined);
        if (!declined)
            return e;
    }
    end = capped(out, end);
    return formatted(std::to_chars(out, end, value, std::chars_format::fixed, precision));
}

char* RtFormatInteger(char* out, char* end, long long value)
{
    return formatted(std::to_chars(out, end, value));
}

// ---------------------------------------------------------------------------
// RtNumberFormat

RtNumberFormat::RtNumberFormat(const std::ios& stream)
    : flags_(stream.flags()), precision_(stream.precision()), locale_(stream.getloc())
{
    classify();
}

RtNumberFormat::RtNumberFormat(std::ios_base::fmtflags flags, std::streamsize precision,
                               const std::locale& locale)
    : flags_(flags), precision_(precision), locale_(locale)
{
    classify();
}

RtNumberFormat RtNumberFormat::withFlags(std::ios_base::fmtflags flags) const
{
    return RtNumberFormat(flags, precision_, locale_);
}

RtNumberFormat RtNumberFormat::withPrecision(std::streamsize precision) const
{
    return RtNumberFormat(flags_, precision, locale_);
}

void RtNumberFormat::classify()
{
    const bool classic = locale_ == std::locale::classic();
    const std::ios_base::fmtflags field = flags_ & std::ios_base::floatfield;
    notation_ = ThroughStream;
    if (classic && !(flags_ & (std::ios_base::showpoint | std::ios_base::showpos | std::ios_base::uppercase))) {
        if (field == std::ios_base::fmtflags(0))
            notation_ = General;
        else if (field == std::ios_base::fixed)
            notation_ = Fixed;
        else if (field == std::ios_base::scientific)
            notation_ = Scientific;
    }
    const std::ios_base::fmtflags base = flags_ & std::ios_base::basefield;
    plainIntegers_ = classic && !(flags_ & std::ios_base::showpos) &&
                     base != std::ios_base::oct && base != std::ios_base::hex;
}

namespace {

// The stream's own rule for a precision out of range.
int precisionOf(std::streamsize p)
{
    return p < 0 ? 6 : p > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(p);
}

// The text that write appends, copied into [first, last) when it fits.
template <class Write>
char* copied(char* first, char* last, Write write)
{
    std::string text;
    write(text);
    if (text.size() > size_t(last - first))
        return nullptr;
    std::memcpy(first, text.data(), text.size());
    return first + text.size();
}

} // namespace

void RtNumberFormat::append(std::string& out, double value) const
{
    const int p = precisionOf(precision_);
    switch (notation_) {
    case General:
        RtAppendGeneral(out, value, p);
        return;
    case Fixed:
        RtAppendFixed(out, value, p);
        return;
    case Scientific: {
        char buf[128];
        appendLong(out, buf, std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, p),
                   "%.*e", value, p);
        return;
    }
    case ThroughStream:
        break;
    }
    appendThroughStream(out, value);
}

char* RtNumberFormat::put(char* first, char* last, double value) const
{
    const int p = precisionOf(precision_);
    char* end = nullptr;
    switch (notation_) {
    case General:
        end = RtFormatGeneral(first, last, value, p);
        break;
    case Fixed:
        end = RtFormatFixed(first, last, value, p);
        break;
    case Scientific:
        end = formatted(std::to_chars(first, capped(first, last), value, std::chars_format::scientific, p));
        break;
    case ThroughStream:
        break;
    }
    return end ? end : copied(first, last, [&](std::string& text) { append(text, value); });
}

char* RtNumberFormat::putDecimal(char* first, char* last, long long mantissa, int exponent,
                                 double value) const
{
    if (notation_ == General && precision_ >= 1 && precision_ <= FastDigits) {
        if (char* end = RtFormatDecimalGeneral(first, last, mantissa, exponent, int(precision_)))
            return end;
    }
    return put(first, last, value);
}

char* RtNumberFormat::put(char* first, char* last, int value) const
{
    if (plainIntegers_)
        return RtFormatInteger(first, last, value);
    return copied(first, last, [&](std::string& text) { append(text, value); });
}

void RtNumberFormat::append(std::string& out, int value) const
{
    if (plainIntegers_)
        RtAppendInteger(out, value);
    else
        appendThroughStream(out, value);
}

void RtNumberFormat::append(std::string& out, long value) const
{
    if (plainIntegers_)
        RtAppendInteger(out, value);
    else
        appendThroughStream(out, value);
}

void RtNumberFormat::append(std::string& out, long long value) const
{
    if (plainIntegers_)
        RtAppendInteger(out, value);
    else
        appendThroughStream(out, value);
}

template <class T>
void RtNumberFormat::appendThroughStream(std::string& out, T value) const
{
    std::ostringstream os;
    os.imbue(locale_);
    os.flags(flags_);
    os.precision(precision_);
    os << value;
    out += os.str();
}

// ---------------------------------------------------------------------------
// RtTextOut

RtTextOut::RtTextOut(std::ostream& os)
    : os_(os), text_(Piece + Slack), pos_(text_.data()), full_(text_.data() + Piece)
{
}

RtTextOut::~RtTextOut()
{
    flush();
}

void RtTextOut::flush()
{
    if (pos_ > text_.data())
        os_.write(text_.data(), std::streamsize(pos_ - text_.data()));
    pos_ = text_.data();
}

void RtTextOut::grow(size_t n)
{
    flush();
    if (text_.size() < n) {
        text_.resize(n);
        pos_ = text_.data();
        full_ = text_.data() + Piece;
    }
}

template <class T>
void RtTextOut::putNumber(const RtNumberFormat& format, T value)
{
    room(RtNumberTextRoom);
    if (char* end = format.put(pos_, text_.data() + text_.size(), value)) {
        pos_ = end;
        return;
    }
    // Longer than the room left: a huge precision.
    std::string s;
    format.append(s, value);
    *this << s;
}

void RtTextOut::put(const RtNumberFormat& format, double value)
{
    putNumber(format, value);
}

void RtTextOut::put(const RtNumberFormat& format, int value)
{
    putNumber(format, value);
}

void RtTextOut::putDecimal(const RtNumberFormat& format, long long mantissa, int exponent, double value)
{
    room(RtNumberTextRoom);
    if (char* end = format.putDecimal(pos_, text_.data() + text_.size(), mantissa, exponent, value)) {
        pos_ = end;
        return;
    }
    std::string s;
    format.append(s, value);
    *this << s;
}
