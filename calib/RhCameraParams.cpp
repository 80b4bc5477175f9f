#include "calib/RhCameraParams.h"

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/RtDataFileHeader.h"
#include "base/RtEulerAngles.h"
#include "base/RtFile.h"
#include "base/RtInFile.h"
#include "base/RtNumberText.h"
#include "base/RtReadTag.h"
#include "base/RtSaveFile.h"
#include "base/RtSStream.h"

const RtStr RhCameraParamsFileId("Korvo Studios Camera Parameters File");

const RhUnit RhUnits[] = {
    {"IN", RhUnitIn, RhUnitKindLength},
    {"MM", RhUnitMm, RhUnitKindLength},
    {"CM", RhUnitCm, RhUnitKindLength},
    {"RAD", RhUnitRad, RhUnitKindAngle},
    {"DEG", RhUnitDeg, RhUnitKindAngle},
    {"NONE", RhUnitNone, RhUnitKindNone},
    {nullptr, 0, RhUnitKindNone},
};

namespace {

const float kVersion = 1.0f;
const float kRadiansPerDegree = 0.017453292f;

// Metres per unit; 0 for units that are no length.
float lengthSize(int code)
{
    switch (code) {
    case RhUnitIn: return 0.0254f;
    case RhUnitMm: return 0.001f;
    case RhUnitCm: return 0.01f;
    default: return 0.0f;
    }
}

const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

RtStr number(long long n)
{
    RtStr s;
    s.format("%lld", n);
    return s;
}


// What the reader makes of the text of candidate: the float parser (a
// double rounded to float), then the unit factor in single precision.
bool readsBackTo(double candidate, float backFactor, float stored)
{
    float v = static_cast<float>(candidate);
    return v * backFactor == stored;
}

// Powers of ten a double holds exactly.
const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The double that strtod reads from the text mantissa "e" exponent. Where
// both parts are exact doubles one multiplication or division rounds the
// way strtod rounds.
double decimalValue(long long mantissa, int exponent)
{
    if (mantissa == 0)
        return 0.0;
    const unsigned long long size =
        mantissa < 0 ? 0ull - static_cast<unsigned long long>(mantissa) : static_cast<unsigned long long>(mantissa);
    if (size < (1ull << 53)) {
        if (exponent >= 0 && exponent <= 22)
            return double(mantissa) * kPow10[exponent];
        if (exponent < 0 && exponent >= -22)
            return double(mantissa) / kPow10[-exponent];
    }
    // A long long takes at most 20 characters, an int 11.
    char buf[64];
    char* p = std::to_chars(buf, buf + 32, mantissa).ptr;
    p[0] = 'e';
    p = std::to_chars(p + 1, buf + sizeof buf, exponent).ptr;
    std::string_view text(buf, size_t(p - buf));
    double v = 0.0;
    RtConvertNumber(text, v);
    return v;
}

// The decimal digits of a double, as printf rounds them ("%.*e").
class DecimalDigits {
public:
    explicit DecimalDigits(double x) : x_(x)
    {
        // The shortest digits that read back: from them the rounding to
        // fewer digits is read off, unless they sit too near a half.
        char buf[40];
        const char* end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific).ptr;
        parse(buf, end, digits_, count_, exponent_, negative_);
    }

    // x rounded to n significant digits (1 to 17): the integer mantissa
    // and the power of ten of its last digit.
    void round(int n, long long& mantissa, int& exponent) const
    {
        long long head = 0;
        int e = exponent_;
        for (int i = 0; i < n; ++i)
            head = head * 10 + (i < count_ ? digits_[i] : 0);
        if (count_ > n) {
            double tail = 0.0, unit = 0.1;
            for (int i = n; i < count_ && i < n + 9; ++i, unit /= 10)
                tail += digits_[i] * unit;
            if (std::fabs(tail - 0.5) < 1e-6) {
                exact(n, mantissa, exponent);
                return;
            }
            if (tail > 0.5 && ++head == pow10(n)) {
                head = pow10(n - 1);
                ++e;
            }
        }
        mantissa = negative_ ? -head : head;
        exponent = e - (n - 1);
    }

    // The power of ten of the first digit.
    int exponent() const { return exponent_; }

private:
    static long long pow10(int n)
    {
        long long p = 1;
        while (n-- > 0)
            p *= 10;
        return p;
    }

    static void parse(const char* p, const char* end, int* digits, int& count, int& exponent, bool& negative)
    {
        negative = *p == '-';
        if (negative)
            ++p;
        count = 0;
        for (; p < end && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9')
                digits[count++] = *p - '0';
        exponent = 0;
        if (p < end) {
            std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
        }
    }

    // The rounding printf itself makes.
    void exact(int n, long long& mantissa, int& exponent) const
    {
        char buf[48];
        const char* end =
            std::to_chars(buf, buf + sizeof buf, x_, std::chars_format::scientific, n - 1).ptr;
        int digits[24], count, e;
        bool negative;
        parse(buf, end, digits, count, e, negative);
        long long head = 0;
        for (int i = 0; i < count; ++i)
            head = head * 10 + digits[i];
        mantissa = negative ? -head : head;
        exponent = e - (n - 1);
    }

    double x_;
    int digits_[24];
    int count_;
    int exponent_;
    bool negative_;
};

inline uint32_t bitsOf(float x)
{
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

inline float floatOf(uint32_t u)
{
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// The neighbours of a finite float, as nextafter gives them.
inline float nextUp(float x)
{
    if (x == 0.0f)
        return floatOf(1);
    const uint32_t u = bitsOf(x);
    return floatOf(u >> 31 ? u - 1 : u + 1);
}

inline float nextDown(float x)
{
    return -nextUp(-x);
}

// The floats v that the reader turns back into stored (v * back == stored)
// lie in one range, by the monotony of rounding; found in a few steps from
// stored / back. None when no float does: then no text can read back.
struct ReadBack {
    bool known;  // false when the steps ran out: nothing is concluded
    bool none;
    float lo, hi;
};

ReadBack readBackRange(float stored, float back)
{
    ReadBack r{false, false, 0.0f, 0.0f};
    float f = stored / back;
    if (!std::isfinite(f) || !(back > 0.0f) || !std::isfinite(back))
        return r;
    int steps = 0;
    if (f * back < stored) {
        while (f * back < stored && steps++ < 64)
            f = nextUp(f);
    } else {
        while (nextDown(f) * back >= stored && steps++ < 64)
            f = nextDown(f);
    }
    if (steps >= 64 || !std::isfinite(f))
        return r;
    r.known = true;
    if (f * back != stored) {
        r.none = true;
        return r;
    }
    r.lo = r.hi = f;
    while (std::isfinite(nextUp(r.hi)) && nextUp(r.hi) * back == stored && steps++ < 128)
        r.hi = nextUp(r.hi);
    if (steps >= 128)
        r.known = false;
    return r;
}

// Negative powers of ten, each the double nearest to it.
const double kInvPow10[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                            1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                            1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};

// floor and ceil of values well inside the range of a long long, without a
// call of the maths library, nor a branch that random values mispredict.
inline double floorOf(double x)
{
    const double t = double(static_cast<long long>(x));
    return t - double(t > x);
}

inline double ceilOf(double x)
{
    const double t = double(static_cast<long long>(x));
    return t + double(t < x);
}

// 10^k for |k| <= 22, exact or the nearest double.
inline double pow10(int k)
{
    return k >= 0 ? kPow10[k] : kInvPow10[-k];
}

// x rounded to n significant digits as printf rounds it, from its scaled
// value q = |x| * 10^(n - 1 - e) (e the power of ten of x's first digit),
// which carries an error far below the distance to a half that this takes
// for certain; nearer to a half the digits come from printf's own rounding.
template <class Digits>
void roundScaled(double q, bool negative, int n, int e, Digits digits, long long& mantissa, int& exponent)
{
    const double whole = floorOf(q);
    const double part = q - whole;
    if (std::fabs(part - 0.5) < 1e-6) {
        digits().round(n, mantissa, exponent);
        return;
    }
    long long m = static_cast<long long>(whole) + (part > 0.5 ? 1 : 0);
    if (m == static_cast<long long>(kPow10[n])) {
        m /= 10;
        ++e;
    }
    mantissa = negative ? -m : m;
    exponent = e - (n - 1);
}

// The fewest significant digits (1 to 8, 9 for none) that a text strictly
// between below and above can have, for values whose first digit is at the
// power of ten e (|e| <= 14); on the safe side: fewer where it cannot tell.
// In units of the eighth digit the integers between them, widened by far
// more than the scaling's error, are [low, high]; a text of n digits is a
// multiple of 10^(8 - n) among them, which exists exactly when low - 1 and
// high differ in their first n digits.
int fewestDigitsBetween(double below, double above, int e)
{
    if (below < 0.0 && above > 0.0)
        return 1;
    const double lo = below < 0.0 ? -above : below;
    const double hi = below < 0.0 ? -below : above;
    const double unit = pow10(7 - e);
    const double l = lo * unit - 1e-6, h = hi * unit + 1e-6;
    if (!(l >= 1.0 && h < 1e8))
        return 1;
    // Both are positive: the conversion rounds down.
    const uint32_t whole = uint32_t(l);
    const uint32_t a = whole - (double(whole) == l), b = uint32_t(h);
    if (a >= b)
        return 9;
    // The digits they share; a quotient that agrees agrees for all larger
    // powers.
    return 1 + (a / 10000000u == b / 10000000u) + (a / 1000000u == b / 1000000u) +
           (a / 100000u == b / 100000u) + (a / 10000u == b / 10000u) + (a / 1000u == b / 1000u) +
           (a / 100u == b / 100u) + (a / 10u == b / 10u);
}

// Texts of at most 8 significant digits near g = stored * factor, in order
// of preference: fewer digits first, then nearer to g; for each count of
// digits d, the mantissas m, m - 1, m + 1 (to m + 3 for 8 digits) of the
// last digit's power of ten, m being g rounded to d digits as printf rounds.
// The first that the reader turns back into exactly stored is the text.
// A count of digits whose texts all lie outside the floats that read back is
// passed over without looking at them one by one.
// The text found, as a decimal and as the double nearest to it.
struct Decimal {
    long long mantissa;
    int exponent;
    double value;
};

bool decimalReadingBack(float stored, float factor, float backFactor, Decimal& out)
{
    const float g = stored * factor;
    if (g == 0.0f || !std::isfinite(g))
        return false;
    const ReadBack range = readBackRange(stored, backFactor);
    if (range.known && range.none)
        return false;
    const double x = g;
    const double ax = std::fabs(x);
    // The power of ten of x's first digit. A float is never so near a power
    // of ten, unless it is one, that the scaling could misplace it.
    const int binary = ((bitsOf(g) >> 23) & 0xff) != 0 ? int((bitsOf(g) >> 23) & 0xff) - 127 : std::ilogb(ax);
    int e = int(floorOf(double(binary) * 0.30102999566398120));
    const bool scaled = e >= -14 && e <= 14;
    if (scaled) {
        if (ax * pow10(-e) >= 10.0)
            ++e;
        else if (ax * pow10(-e) < 1.0)
            --e;
    }
    // The shortest digits, for what the scaling leaves open.
    std::unique_ptr<DecimalDigits> exact;
    auto digits = [&]() -> const DecimalDigits& {
        if (!exact)
            exact.reset(new DecimalDigits(x));
        return *exact;
    };
    if (!scaled)
        e = digits().exponent();
    // Any text that reads back lies strictly between these two; its double
    // even lies between the midpoints of the floats there, which are
    // doubles.
    const double below = range.known ? double(nextDown(range.lo)) : 0.0;
    const double above = range.known ? double(nextUp(range.hi)) : 0.0;
    const bool bounded = range.known && std::isfinite(below) && std::isfinite(above);
    const double low = bounded ? (below + double(range.lo)) * 0.5 : 0.0;
    const double high = bounded ? (double(range.hi) + above) * 0.5 : 0.0;
    static const int near8[] = {0, -1, 1, -2, 2, -3, 3};
    static const int nearShort[] = {0, -1, 1};
    // Fewer digits than any text between the bounds has are not looked at,
    // nor candidates outside them: none of them could read back.
    const int fewest = bounded && scaled ? fewestDigitsBetween(low, high, e) : 1;
    for (int n = fewest; n <= 8; ++n) {
        const int k = n - 1 - e;
        const bool fast = scaled && k >= -22 && k <= 22;
        // The grid of n-digit texts near x, in units of the last digit (a
        // carry leaves a coarser grid, whose points are among these).
        double first = 0.0, last = 0.0;
        if (bounded && fast) {
            const double unit = pow10(k);
            first = ceilOf(low * unit - 1e-6);
            last = floorOf(high * unit + 1e-6);
            if (first > last)
                continue;
        }
        long long mantissa;
        int exponent;
        if (fast)
            roundScaled(ax * pow10(k), x < 0, n, e, digits, mantissa, exponent);
        else
            digits().round(n, mantissa, exponent);
        // The candidates in units of the grid, where that is one of them.
        const int coarser = exponent + k;
        const bool onGrid = bounded && fast && (coarser == 0 || coarser == 1);
        const double scale = coarser == 1 ? 10.0 : 1.0;
        const int* steps = n == 8 ? near8 : nearShort;
        const int count = n == 8 ? 7 : 3;
        for (int i = 0; i < count; ++i) {
            const long long candidate = mantissa + steps[i];
            if (onGrid) {
                const double at = double(candidate) * scale;
                if (at < first || at > last)
                    continue;
            }
            const double c = decimalValue(candidate, exponent);
            if (readsBackTo(c, backFactor, stored)) {
                out = Decimal{candidate, exponent, c};
                return true;
            }
        }
    }
    return false;
}

// stored (in the record's unit) written in the file's unit with at most 8
// significant digits. The plainly rounded value does not always read back
// to stored, and then a second write would differ in the last digit. So the
// shortest nearby text that reads back is written; when none does, one that
// reads back to the nearest float neighbour of stored that has one; that
// neighbour writes the same text again, so the file is stable from the
// first write on. Zero and non-finite values are written as they are.
template <class Out>
void writeConverted8(Out& out, float stored, float factor, float backFactor)
{
    float g = stored * factor;
    Decimal c;
    if (g != 0.0f && std::isfinite(g)) {
        bool found = decimalReadingBack(stored, factor, backFactor, c);
        float below = stored, above = stored;
        for (int step = 0; !found && step < 16; ++step) {
            below = std::nextafter(below, -HUGE_VALF);
            above = std::nextafter(above, HUGE_VALF);
            found = decimalReadingBack(below, factor, backFactor, c) ||
                    decimalReadingBack(above, factor, backFactor, c);
        }
        if (found) {
            out.decimal8(c.mantissa, c.exponent, c.value);
            return;
        }
    }
    out.number8(double(g));
}

bool isAxisOrder(const RtIntArray& order)
{
    if (order.count != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        if (order[i] < 1 || order[i] > 3)
            return false;
    return true;
}

void copyFrames(RtDArray<RhCameraParams::Frame*>& to, const RtDArray<RhCameraParams::Frame*>& from)
{
    for (int i = 0; i < from.count; ++i)
        to.append(new RhCameraParams::Frame(*from[i]));
}

}  // namespace

// ---------------------------------------------------------------------------
// Units

const RhUnit& RhUnitByCode(int code)
{
    const RhUnit* u = RhUnits;
    while (u->name && u->code != code)
        ++u;
    return *u;
}

bool RhUnitFactor(float& factor, int fromUnit, int toUnit)
{
    int fromKind = RhUnitByCode(fromUnit).kind;
    int toKind = RhUnitByCode(toUnit).kind;
    if (fromKind != toKind)
        return false;
    if (fromUnit == toUnit || fromKind == RhUnitKindNone) {
        factor = 1.0f;
    } else if (fromKind == RhUnitKindLength) {
        factor = lengthSize(fromUnit) / lengthSize(toUnit);
    } else if (fromUnit == RhUnitDeg) {
        factor = kRadiansPerDegree;
    } else {
        factor = 1.0f / kRadiansPerDegree;
    }
    return true;
}

RtStr RhRotationOrderText(const RtArray<int>& order)
{
    if (order.count == 0)
        return RtStr();
    char text[4] = {'-', '-', '-', '\0'};
    for (int i = 0; i < 3 && i < order.count; ++i) {
        switch (order[i]) {
        case 1: text[i] = 'X'; break;
        case 2: text[i] = 'Y'; break;
        case 3: text[i] = 'Z'; break;
        default: break;
        }
    }
    return RtStr(text);
}

// ---------------------------------------------------------------------------
// Keyword access

namespace {

RtStr strOf(std::string_view s)
{
    return RtStr(s.data() ? s.data() : "", int(s.size()));
}

// The text up to its first zero byte, as a stream of its c_str() reads it.
std::string_view streamTextOf(const RtStr& s)
{
    return std::string_view(textOf(s));
}

std::string_view streamTextOf(std::string_view s)
{
    return s;
}

// The keyword access below is written once for two kinds of map: the public
// one of strings, and one of views into the text read in place. Each kind
// supplies the same few operations on its values.

// ---- Strings (RhTagMap) ----

void trimFront(RtStr& text)
{
    text.trimLeft();
}

bool isEmptyText(const RtStr& text)
{
    return text.length() == 0;
}

bool isText(const RtStr& text, std::string_view word)
{
    return text == word.data();
}

// The length up to the first zero byte, as a comparison with a word sees it.
size_t textLength(const RtStr& text)
{
    return std::strlen(textOf(text));
}

bool parseFloatFront(RtStr& text, float* v)
{
    return RtParseFloat(text, v);
}

bool parseIntFront(RtStr& text, int* v)
{
    return RtParseInt(text, v);
}

struct StrMap {
    using Text = RtStr;
    const RhTagMap& map;

    // How many values name has, and the first of them.
    size_t find(std::string_view name, RtStr& value, bool = false) const
    {
        const RtStr key(name.data(), int(name.size()));
        auto range = map.equal_range(key);
        if (range.first != range.second)
            value = range.first->second;
        return size_t(std::distance(range.first, range.second));
    }
};

// ---- Views (a text read in place) ----

void trimFront(std::string_view& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || static_cast<unsigned char>(text[i] - '\t') < 5u))
        ++i;
    text.remove_prefix(i);
}

bool isEmptyText(std::string_view text)
{
    return text.empty();
}

// The units' names, measured once.
std::string_view unitNameAt(int i)
{
    static const std::string_view* const names = [] {
        static std::string_view v[16];
        for (int k = 0; RhUnits[k].name && k < 16; ++k)
            v[k] = RhUnits[k].name;
        return v;
    }();
    return names[i];
}

// Compared here rather than by memcmp: the texts are a few characters.
bool isText(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != word[i])
            return false;
    return true;
}

size_t textLength(std::string_view text)
{
    return text.size();
}

bool parseFloatFront(std::string_view& text, float* v)
{
    return RtParseFloat(text, v);
}

bool parseIntFront(std::string_view& text, int* v)
{
    return RtParseInt(text, v);
}

// Tags of one keyword file differ mostly in length or at their ends.
inline bool sameTag(std::string_view a, std::string_view b)
{
    if (a.size() != b.size() || (!a.empty() && (a[0] != b[0] || a.back() != b.back())))
        return false;
    for (size_t i = 1; i + 1 < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The entries of a text by tag; the frames apart, since there are many.
// Blocks read in place are kept as they stand in the text: their exact
// values, which their readers expect, are put together only for the one
// value a look-up gives, and the readers of the frames read them in place
// again.
class ViewMap {
public:
    using Text = std::string_view;

    explicit ViewMap(const RtTagTextReader& reader)
    {
        // The text's memory, for the readers of the frames; no index of
        // nested blocks, which the reader keeps only until its next read.
        const std::string_view text = reader.text();
        noIndex_.valid = false;
        noIndex_.readable = text.data() + text.size();
        heads_.fill(-1);
    }
    ~ViewMap() { clearFrames(); }
    ViewMap(const ViewMap&) = delete;
    ViewMap& operator=(const ViewMap&) = delete;

    // An entry that reader read; every entry until the next clear comes from
    // the same reader, which outlives the look-ups.
    void add(RtTagTextReader& reader, const RtTagEntry& entry)
    {
        if (sameTag(entry.tag, "FRAME")) {
            frames_.push_back(entry);
            frames_.back().blocks = &noIndex_;
            order_.push_back(nullptr);
            return;
        }
        reader_ = &reader;
        const uint32_t key = keyOf(entry.tag);
        // Chained from the newest, so that find sees them newest first.
        int& head = heads_[slotOf(key)];
        Entry& kept = grow();
        kept.key = key;
        kept.next = head;
        kept.tag = entry.tag;
        kept.value = entry.value;
        kept.inPlace = entry.inPlace;
        kept.exact = nullptr;
        head = int(count_ - 1);
    }

    // How many values name has, and the first of them. With lines, a block
    // read in place is given as its lines stand in the text, indents and
    // the blanks after nested closing braces included: for a reader of the
    // value line by line that takes each line after its leading white space
    // and fails on a "}".
    size_t find(std::string_view name, std::string_view& value, bool lines = false) const
    {
        const uint32_t key = keyOf(name);
        size_t n = 0;
        const Entry* first = nullptr;
        // The chain runs from the newest entry: the last one found is the
        // first in the text.
        for (int i = heads_[slotOf(key)]; i >= 0;) {
            const Entry& e = at(size_t(i));
            if (e.key == key && sameTag(e.tag, name)) {
                ++n;
                first = &e;
            }
            i = e.next;
        }
        if (first)
            value = first->inPlace && !lines ? exactOf(*first) : first->value;
        return n;
    }

    // A frame read straight from the text, in its place among the others.
    void addPlainFrame(std::unique_ptr<RhCameraParams::Frame> frame) { order_.push_back(frame.release()); }

    void clear()
    {
        count_ = 0;
        more_.clear();
        exacts_.clear();
        clearFrames();
        heads_.fill(-1);
    }

    // The frames in file order: frame i was read straight from the text
    // when takePlainFrame(i) hands it over (once); the others are the
    // entries frameEntry(0), frameEntry(1), ... in their order.
    size_t frameCount() const { return order_.size(); }
    std::unique_ptr<RhCameraParams::Frame> takePlainFrame(size_t i) const
    {
        std::unique_ptr<RhCameraParams::Frame> f(order_[i]);
        order_[i] = nullptr;
        return f;
    }
    const RtTagEntry& frameEntry(size_t i) const { return frames_[i]; }

private:
    struct Entry {
        uint32_t key;
        int next;  // the next older entry of its slot, or -1
        std::string_view tag;
        std::string_view value;
        bool inPlace;
        mutable const std::string* exact;  // the exact value, once put together
    };

    // A camera has a dozen entries: they fit in the map itself.
    enum { Inline = 16 };

    Entry& grow()
    {
        if (count_ < Inline)
            return inline_[count_++];
        ++count_;
        more_.emplace_back();
        return more_.back();
    }

    const Entry& at(size_t i) const { return i < Inline ? inline_[i] : more_[i - Inline]; }

    // Each in a string of its own, so that values handed out stay where
    // they are.
    std::string_view exactOf(const Entry& e) const
    {
        if (!e.exact) {
            RtTagEntry block;
            block.found = true;
            block.tag = e.tag;
            block.value = e.value;
            block.inPlace = true;
            const std::string_view exact = reader_->exactValue(block);
            exacts_.emplace_back(new std::string(exact.data(), exact.size()));
            e.exact = exacts_.back().get();
        }
        return *e.exact;
    }

    static size_t slotOf(uint32_t key) { return (key * 0x9E3779B1u) >> 27; }

    // Length, first and last character: tags that differ in them differ.
    static uint32_t keyOf(std::string_view tag)
    {
        if (tag.empty())
            return 0;
        return uint32_t(tag.size()) << 16 | uint32_t(static_cast<unsigned char>(tag[0])) << 8 |
               static_cast<unsigned char>(tag.back());
    }

    void clearFrames()
    {
        for (RhCameraParams::Frame* f : order_)
            delete f;
        order_.clear();
        frames_.clear();
    }

    RtTagTextReader* reader_ = nullptr;
    size_t count_ = 0;
    Entry inline_[Inline];
    std::vector<Entry> more_;
    mutable std::vector<std::unique_ptr<std::string>> exacts_;
    std::vector<RtTagEntry> frames_;
    mutable std::vector<RhCameraParams::Frame*> order_;  // owned
    std::array<int, 32> heads_;
    RtTagBlockIndex noIndex_;
};

struct ViewMapRef {
    using Text = std::string_view;
    const ViewMap& map;

    size_t find(std::string_view name, std::string_view& value, bool lines = false) const
    {
        return map.find(name, value, lines);
    }
};

// ---- The keyword access ----

// RhUnitFactor for the codes of the table, worked out once.
bool unitFactor(float& factor, int from, int to)
{
    enum { N = 8 };
    struct Table {
        float factor[N][N];
        bool ok[N][N];
        Table()
        {
            for (int i = 0; i < N; ++i)
                for (int j = 0; j < N; ++j) {
                    factor[i][j] = 1.0f;
                    ok[i][j] = RhUnitFactor(factor[i][j], i, j);
                }
        }
    };
    static const Table table;
    if (from < 0 || from >= N || to < 0 || to >= N)
        return RhUnitFactor(factor, from, to);
    if (!table.ok[from][to])
        return false;
    factor = table.factor[from][to];
    return true;
}

// The single value of name into out (present tells whether it was set);
// lines as for ViewMap::find.
template <class Map>
bool tagValue(typename Map::Text& out, bool& present, const Map& map, std::string_view name, bool optional,
              bool lines = false)
{
    typename Map::Text first{};
    const size_t n = map.find(name, first, lines);
    if (n == 1) {
        out = first;
        present = true;
        return true;
    }
    if (n > 1) {
        RtAddGlobalError(RtStr("Multiple values specified for ") + strOf(name) + ".");
        return false;
    }
    if (optional)
        return true;
    RtAddGlobalError(RtStr("No value specified for ") + strOf(name) + ".");
    return false;
}

// Integers of name, each handed to store; n counts them.
template <class Map, class Store>
bool tagInts(int& n, Store store, int count, const Map& map, std::string_view name, bool optional)
{
    n = 0;
    typename Map::Text text{};
    bool present = false;
    tagValue(text, present, map, name, optional);
    if (!present) {
        if (optional)
            return true;
        text = typename Map::Text("");
    }
    for (;;) {
        trimFront(text);
        if (isEmptyText(text))
            break;
        int v;
        if (!parseIntFront(text, &v)) {
            RhReportInvalidValue(strOf(name));
            return false;
        }
        store(n++, v);
    }
    if (optional && n == 0)
        return true;
    if (n != count) {
        RtAddGlobalError(RtStr("Wrong number of values specified for ") + strOf(name) + "\n");
        return false;
    }
    return true;
}

// The unit a value's text names, or null. Unit names are short: a longer
// text is none of them.
template <class Text>
const RhUnit* unitNamed(const Text& text)
{
    if (textLength(text) > 4)
        return nullptr;
    for (const RhUnit* u = RhUnits; u->name; ++u)
        if (isText(text, unitNameAt(int(u - RhUnits))))
            return u;
    return nullptr;
}

// Floats of name in targetUnit, each handed to store; n counts them. The
// factor of the unit is applied by scale, once all are read.
template <class Map, class Store, class Scale>
bool tagFloats(int& n, Store store, Scale scale, int count, int targetUnit, int defaultUnit,
               const Map& map, std::string_view name, bool optional)
{
    n = 0;
    typename Map::Text text{};
    bool present = false;
    tagValue(text, present, map, name, optional);
    const RhUnit* given = nullptr;
    if (present) {
        for (;;) {
            trimFront(text);
            if (isEmptyText(text))
                break;
            given = unitNamed(text);
            if (given)
                break;
            float v;
            if (!parseFloatFront(text, &v)) {
                RhReportInvalidValue(strOf(name));
                break;
            }
            store(n++, v);
        }
    }
    if (optional && n == 0)
        return true;
    if (n != count) {
        RtAddGlobalError(number(count) + " values should have been specified for " + strOf(name) +
                         ", but only " + number(n) + " were actually specified.");
        return false;
    }
    int unit = (given && given->code != RhUnitNone) ? given->code : defaultUnit;
    float factor = 1.0f;
    if (!unitFactor(factor, unit, targetUnit)) {
        RtAddGlobalError(RtStr("Invalid units (") + textOf(RhUnitByCode(unit).name) + ") " +
                         "specified for " + strOf(name) + ".");
        return false;
    }
    scale(factor);
    return true;
}

// Up to three values, as the record's fields take them.
struct Values {
    float v[3] = {0.0f, 0.0f, 0.0f};
    void operator()(int i, float x)
    {
        if (i < 3)
            v[i] = x;
    }
};

template <class Map>
bool tagFloat(RtNullable<float>& value, int targetUnit, int defaultUnit, const Map& map, std::string_view name)
{
    Values got;
    int n;
    if (!tagFloats(n, std::ref(got), [&](float f) { got.v[0] *= f; }, 1, targetUnit, defaultUnit, map,
                   name, true))
        return false;
    if (n == 1)
        value.set(got.v[0]);
    return true;
}

template <class Map>
bool tagPoint(RtNullable<RtPoint>& point, int targetUnit, const Map& map, std::string_view name, bool optional)
{
    Values got;
    int n;
    auto scale = [&](float f) {
        for (float& x : got.v)
            x *= f;
    };
    if (!tagFloats(n, std::ref(got), scale, 3, targetUnit, RhUnitNone, map, name, optional))
        return false;
    if (n == 3)
        point.set(RtPoint(got.v[0], got.v[1], got.v[2]));
    return true;
}

template <class Map>
bool tagInt(int& value, const Map& map, std::string_view name, bool optional)
{
    int got = 0, n;
    if (!tagInts(n, [&](int i, int v) { if (i == 0) got = v; }, 1, map, name, optional))
        return false;
    if (n == 1)
        value = got;
    return true;
}

// ---- Frames read straight from a text ----

inline bool isBlankChar(char c)
{
    return c == ' ' || c == '\t';
}

inline const char* skipBlanks(const char* p, const char* end)
{
    while (p < end && isBlankChar(*p))
        ++p;
    return p;
}

// count floats of a value as tagFloats reads them, then scaled to
// targetUnit; false for any value it would not take as it stands.
bool plainFloats(std::string_view text, float* out, int count, int targetUnit, int defaultUnit)
{
    int n = 0;
    const RhUnit* given = nullptr;
    for (;;) {
        trimFront(text);
        if (text.empty())
            break;
        given = unitNamed(text);
        if (given)
            break;
        if (n == count || !RtTakeFloat(text, &out[n]))
            return false;
        ++n;
    }
    if (n != count)
        return false;
    const int unit = (given && given->code != RhUnitNone) ? given->code : defaultUnit;
    float factor = 1.0f;
    if (!unitFactor(factor, unit, targetUnit))
        return false;
    for (int i = 0; i < count; ++i)
        out[i] *= factor;
    return true;
}

bool plainPoint(std::string_view text, RtNullable<RtPoint>& point, int targetUnit)
{
    float v[3];
    if (!plainFloats(text, v, 3, targetUnit, RhUnitNone))
        return false;
    point.set(RtPoint(v[0], v[1], v[2]));
    return true;
}

bool plainFloat(std::string_view text, RtNullable<float>& value, int targetUnit, int defaultUnit)
{
    float v;
    if (!plainFloats(text, &v, 1, targetUnit, defaultUnit))
        return false;
    value.set(v);
    return true;
}

// One integer as tagInts reads it.
bool plainInt(std::string_view text, int& value)
{
    trimFront(text);
    long v;
    if (!RtExtractNumber(text, v) || v < INT_MIN || v > INT_MAX)
        return false;
    trimFront(text);
    if (!text.empty())
        return false;
    value = int(v);
    return true;
}

// A frame block at the front of the text from at (after any blank lines)
// in the shape nearly every file has: a "FRAME {" line, then value lines of
// the frame's own tags, each at most once, the three it needs among them,
// and a "}" line; no comment, backslash, other brace or control character
// but tabs and line feeds, so that the keyword reader would read it in
// place, line by line. Its values are read as the keyword access reads them,
// the id as the file gives it; at moves past the frame's closing line. Null,
// with at untouched, for anything else and for any value that would fail:
// the keyword reader then takes the frame, and gives the messages.
std::unique_ptr<RhCameraParams::Frame> readPlainFrame(const char*& at, const char* end)
{
    const char* p = at;
    while (p < end && (isBlankChar(*p) || *p == '\n'))
        ++p;
    if (end - p < 5 || std::memcmp(p, "FRAME", 5) != 0)
        return nullptr;
    p = skipBlanks(p + 5, end);
    if (p == end || *p != '{')
        return nullptr;
    p = skipBlanks(p + 1, end);
    if (p == end || *p != '\n')
        return nullptr;
    ++p;
    enum { Translation = 1, Rotation = 2, Id = 4, Focal = 8, FovX = 16, FovY = 32 };
    std::unique_ptr<RhCameraParams::Frame> frame(new RhCameraParams::Frame);
    unsigned seen = 0;
    for (;;) {
        p = skipBlanks(p, end);
        if (p == end)
            return nullptr;
        if (*p == '\n') {
            ++p;
            continue;
        }
        if (*p == '}') {
            p = skipBlanks(p + 1, end);
            if (p < end) {
                if (*p != '\n')
                    return nullptr;
                ++p;
            }
            break;
        }
        const char* lf = RtPlainLineStop(p, end);
        if (lf == end || *lf != '\n')
            return nullptr;
        const char* colon = static_cast<const char*>(std::memchr(p, ':', size_t(lf - p)));
        if (!colon)
            return nullptr;
        const char* tagEnd = colon;
        while (tagEnd > p && isBlankChar(tagEnd[-1]))
            --tagEnd;
        const std::string_view tag(p, size_t(tagEnd - p));
        const char* valueEnd = lf;
        while (valueEnd > colon + 1 && isBlankChar(valueEnd[-1]))
            --valueEnd;
        const std::string_view value(colon + 1, size_t(valueEnd - colon - 1));
        // Told apart by length and one character, then compared whole.
        auto is = [&](const char* name, size_t n) { return std::memcmp(tag.data(), name, n) == 0; };
        unsigned which = 0;
        bool ok = false;
        switch (tag.size()) {
        case 11:
            if (is("TRANSLATION", 11)) {
                which = Translation;
                ok = plainPoint(value, frame->translation, RhUnitIn);
            }
            break;
        case 8:
            if (tag[0] == 'R' && is("ROTATION", 8)) {
                which = Rotation;
                ok = plainPoint(value, frame->rotation, RhUnitRad);
            } else if (is("FRAME_ID", 8)) {
                which = Id;
                ok = plainInt(value, frame->frameId);
            }
            break;
        case 12:
            if (is("FOCAL_LENGTH", 12)) {
                which = Focal;
                ok = plainFloat(value, frame->focalLength, RhUnitIn, RhUnitNone);
            }
            break;
        case 5:
            if (is("FOV_X", 5)) {
                which = FovX;
                ok = plainFloat(value, frame->fovX, RhUnitRad, RhUnitDeg);
            } else if (is("FOV_Y", 5)) {
                which = FovY;
                ok = plainFloat(value, frame->fovY, RhUnitRad, RhUnitDeg);
            }
            break;
        }
        if (!ok || (seen & which))
            return nullptr;
        seen |= which;
        p = lf + 1;
    }
    if ((seen & (Translation | Rotation | Id)) != (Translation | Rotation | Id))
        return nullptr;
    at = p;
    return frame;
}

const char* nameOf(const RtStr& name)
{
    return textOf(name);
}

} // namespace

bool RhReadTagMap(std::istream& in, RhTagMap& map)
{
    for (;;) {
        RtStr tag, value;
        if (!RtReadTag(in, tag, value, nullptr, &RtGlobalStatus))
            return false;
        if (tag.isNull())
            return true;
        map.insert(std::make_pair(tag, value));
    }
}

bool RhTagValue(RtStr& out, const RhTagMap& map, const RtStr& name, bool optional)
{
    bool present = false;
    return tagValue(out, present, StrMap{map}, nameOf(name), optional);
}

void RhReportInvalidValue(const RtStr& name)
{
    RtOSStream os;
    os << "Invalid value specified for " << name << ".";
    RtAddGlobalError(RtStr(os.c_str()));
}

bool RhTagInts(RtIntArray& out, int count, const RhTagMap& map, const RtStr& name, bool optional)
{
    out.freeAll();
    int n;
    return tagInts(n, [&](int, int v) { out.append(v); }, count, StrMap{map}, nameOf(name), optional);
}

bool RhTagFloats(RtFloatArray& out, int count, int targetUnit, int defaultUnit,
                 const RhTagMap& map, const RtStr& name, bool optional)
{
    out.freeAll();
    int n;
    auto scale = [&](float f) {
        for (int i = 0; i < out.count; ++i)
            out[i] *= f;
    };
    return tagFloats(n, [&](int, float v) { out.append(v); }, scale, count, targetUnit, defaultUnit,
                     StrMap{map}, nameOf(name), optional);
}

bool RhTagFloat(RtNullable<float>& value, int targetUnit, int defaultUnit, const RhTagMap& map,
                const RtStr& name)
{
    return tagFloat(value, targetUnit, defaultUnit, StrMap{map}, nameOf(name));
}

bool RhTagPoint(RtNullable<RtPoint>& point, int targetUnit, const RhTagMap& map,
                const RtStr& name, bool optional)
{
    return tagPoint(point, targetUnit, StrMap{map}, nameOf(name), optional);
}

bool RhTagInt(int& value, const RhTagMap& map, const RtStr& name, bool optional)
{
    return tagInt(value, StrMap{map}, nameOf(name), optional);
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// The writers below are written once for two ways of writing: into a buffer
// handed to the stream in large pieces, and straight to the stream with its
// own insertions, which is kept for a stream with a width set (a width pads
// the first formatted insertion only).
class StreamOut {
public:
    explicit StreamOut(std::ostream& os) : os_(os) {}
    void raw(const RtStr& s)
    {
        if (!s.isNull())
            os_.write(s.c_str(), s.length());
    }
    void raw(std::string_view s) { os_.write(s.data(), std::streamsize(s.size())); }
    void text(const char* s) { os_ << s; }
    void number(float v) { os_ << v; }
    void number8(double v)
    {
        std::streamsize old = os_.precision(8);
        os_ << v;
        os_.precision(old);
    }
    void decimal8(long long, int, double v) { number8(v); }
    void integer(int v) { os_ << v; }
    void bad() { os_.setstate(std::ios::badbit); }
    void flush() {}

private:
    std::ostream& os_;
};

class BufferOut : public RtTextOut {
public:
    explicit BufferOut(std::ostream& os) : RtTextOut(os), number_(os), number8_(number_.withPrecision(8)) {}
    void raw(const RtStr& s)
    {
        if (!s.isNull())
            *this << std::string_view(s.c_str(), size_t(s.length()));
    }
    void raw(std::string_view s) { *this << s; }
    void text(std::string_view s) { *this << s; }
    void number(float v) { put(number_, double(v)); }
    void number8(double v) { put(number8_, v); }
    // v, the double nearest to mantissa * 10^exponent, from those digits.
    void decimal8(long long mantissa, int exponent, double v) { putDecimal(number8_, mantissa, exponent, v); }
    void integer(int v) { put(number_, v); }
    // What was collected goes out first, as it would have before.
    void bad()
    {
        flush();
        stream().setstate(std::ios::badbit);
    }

private:
    const RtNumberFormat number_;
    const RtNumberFormat number8_;
};

// A tag as putStr wrote it: nothing for a null one.
std::string_view viewOf(const RtStr& s)
{
    return s.isNull() ? std::string_view() : std::string_view(s.c_str(), size_t(s.length()));
}

template <class Write>
void withOut(std::ostream& os, Write write)
{
    if (os.width() != 0) {
        StreamOut out(os);
        write(out);
    } else {
        BufferOut out(os);
        write(out);
    }
}

template <class Out>
void writeHead(Out& out, const RtStr& indent, std::string_view tag)
{
    out.raw(indent);
    out.raw(tag);
    out.text(": ");
}

template <class Out>
void writeTagInt(Out& out, const RtStr& indent, int value, std::string_view tag)
{
    writeHead(out, indent, tag);
    out.integer(value);
    out.text("\n");
}

template <class Out>
void writeTagUnitFloat(Out& out, const RtStr& indent, float value, int unit, std::string_view tag)
{
    writeHead(out, indent, tag);
    out.number(value);
    out.text(" ");
    const char* name = RhUnitByCode(unit).name;
    if (!name) {
        out.bad();
        return;
    }
    out.text(name);
    out.text("\n");
}

template <class Out>
void writeTagAngle(Out& out, const RtStr& indent, float radians, std::string_view tag)
{
    float factor = 1.0f;
    RhUnitFactor(factor, RhUnitRad, RhUnitDeg);
    writeTagUnitFloat(out, indent, radians * factor, RhUnitDeg, tag);
}

template <class Out>
void writeTagFocalLength(Out& out, const RtStr& indent, float inches)
{
    float factor = 1.0f;
    RhUnitFactor(factor, RhUnitIn, RhUnitMm);
    writeTagUnitFloat(out, indent, inches * factor, RhUnitMm, "FOCAL_LENGTH");
}

template <class Out>
void writeTagUnitPoint(Out& out, const RtStr& indent, const RtPoint& point, int fromUnit, int toUnit,
                       std::string_view tag)
{
    float factor = 1.0f, back = 1.0f;
    const char* name = RhUnitByCode(toUnit).name;
    if (!name || !RhUnitFactor(factor, fromUnit, toUnit) || !RhUnitFactor(back, toUnit, fromUnit)) {
        out.bad();
        return;
    }
    writeHead(out, indent, tag);
    const float v[3] = {point.x, point.y, point.z};
    for (float x : v) {
        writeConverted8(out, x, factor, back);
        out.text(" ");
    }
    out.text(name);
    out.text("\n");
}

template <class Out>
void writeFrameValues(Out& out, const RtStr& indent, const RhCameraParams::Frame& f)
{
    if (f.translation.isSet())
        writeTagUnitPoint(out, indent, f.translation.value, RhUnitIn, RhUnitCm, "TRANSLATION");
    if (f.rotation.isSet())
        writeTagUnitPoint(out, indent, f.rotation.value, RhUnitRad, RhUnitDeg, "ROTATION");
    if (f.focalLength.isSet())
        writeTagFocalLength(out, indent, f.focalLength.value);
    if (f.fovX.isSet())
        writeTagAngle(out, indent, f.fovX.value, "FOV_X");
    if (f.fovY.isSet())
        writeTagAngle(out, indent, f.fovY.value, "FOV_Y");
}

} // namespace

void RhWriteFloat8(std::ostream& os, float value)
{
    withOut(os, [&](auto& out) { out.number8(double(value)); });
}

void RhWriteTagInt(RtTagWriter& writer, int value, const RtStr& tag)
{
    withOut(*writer.out, [&](auto& out) { writeTagInt(out, writer.indent, value, viewOf(tag)); });
}

void RhWriteTagUnitFloat(RtTagWriter& writer, float value, int unit, const RtStr& tag)
{
    withOut(*writer.out, [&](auto& out) { writeTagUnitFloat(out, writer.indent, value, unit, viewOf(tag)); });
}

void RhWriteTagAngle(RtTagWriter& writer, float radians, const RtStr& tag)
{
    withOut(*writer.out, [&](auto& out) { writeTagAngle(out, writer.indent, radians, viewOf(tag)); });
}

void RhWriteTagFocalLength(RtTagWriter& writer, float inches)
{
    withOut(*writer.out, [&](auto& out) { writeTagFocalLength(out, writer.indent, inches); });
}

void RhWriteTagUnitPoint(RtTagWriter& writer, const RtPoint& point, int fromUnit, int toUnit,
                         const RtStr& tag)
{
    withOut(*writer.out,
            [&](auto& out) { writeTagUnitPoint(out, writer.indent, point, fromUnit, toUnit, viewOf(tag)); });
}

// ---------------------------------------------------------------------------
// The record

RhCameraParams::RhCameraParams() {}

RhCameraParams::RhCameraParams(const RhCameraParams& other)
    : cameraAperture(other.cameraAperture),
      rotationMatrix(other.rotationMatrix),
      translation(other.translation),
      rotation(other.rotation),
      focalLength(other.focalLength),
      fovX(other.fovX),
      fovY(other.fovY),
      rotationOrder(other.rotationOrder),
      imageSize(other.imageSize)
{
    copyFrames(frames, other.frames);
}

RhCameraParams& RhCameraParams::operator=(const RhCameraParams& other)
{
    if (&other == this)
        return *this;
    cameraAperture = other.cameraAperture;
    rotationMatrix = other.rotationMatrix;
    translation = other.translation;
    rotation = other.rotation;
    focalLength = other.focalLength;
    fovX = other.fovX;
    fovY = other.fovY;
    rotationOrder = other.rotationOrder;
    imageSize = other.imageSize;
    clearFrames();
    copyFrames(frames, other.frames);
    return *this;
}

RhCameraParams::~RhCameraParams()
{
    clearFrames();
}

void RhCameraParams::clearFrames()
{
    for (int i = 0; i < frames.count; ++i)
        delete frames[i];
    frames.freeAll();
}

void RhCameraParams::read(const RtStr& path)
{
    // Checked and opened in one step: the reasons are those of the
    // readable check.
    RtInFile in(textOf(path), &RtGlobalStatus);
    if (!in.is_open())
        return;
    RtReadDataFileHeader(in, RhCameraParamsFileId, &RtGlobalStatus, kVersion);
    if (RtGlobalStatus.newestIsError())
        return;
    parse(in);
}

namespace {

// Frames read in one step to the record's list when the parse ends.
class FrameList {
public:
    explicit FrameList(RtDArray<RhCameraParams::Frame*>& frames) : frames_(frames) {}
    ~FrameList()
    {
        const int at = frames_.count;
        if (read_.empty())
            return;
        frames_.resizeStorage(at + int(read_.size()));
        for (size_t i = 0; i < read_.size(); ++i)
            frames_[at + int(i)] = read_[i];
    }
    FrameList(const FrameList&) = delete;
    FrameList& operator=(const FrameList&) = delete;

    void reserve(size_t n) { read_.reserve(n); }
    void append(RhCameraParams::Frame* f) { read_.push_back(f); }
    bool empty() const { return read_.empty() && frames_.count == 0; }
    int lastId() const { return read_.empty() ? frames_[frames_.count - 1]->frameId : read_.back()->frameId; }

private:
    RtDArray<RhCameraParams::Frame*>& frames_;
    std::vector<RhCameraParams::Frame*> read_;
};

// The values of one frame from a map of its entries; frameId is the id as
// the file gives it, also when a later value fails.
template <class Map>
bool readFrameValues(RhCameraParams::Frame& frame, const Map& entries)
{
    int id = 0;
    bool ok = tagPoint(frame.translation, RhUnitIn, entries, "TRANSLATION", false) &&
              tagPoint(frame.rotation, RhUnitRad, entries, "ROTATION", false) &&
              tagInt(id, entries, "FRAME_ID", false);
    frame.frameId = id;
    return ok && tagFloat(frame.focalLength, RhUnitIn, RhUnitNone, entries, "FOCAL_LENGTH") &&
           tagFloat(frame.fovX, RhUnitRad, RhUnitDeg, entries, "FOV_X") &&
           tagFloat(frame.fovY, RhUnitRad, RhUnitDeg, entries, "FOV_Y");
}

// The keywords of a file from its map; frames.count() frames, each read by
// frames.read(i, frame) as readFrameValues reads it.
template <class Map, class Frames>
bool parseEntries(RhCameraParams& p, const Map& map, Frames& frameSource)
{
    Values aperture;
    int n;
    auto scale2 = [&](float f) {
        aperture.v[0] *= f;
        aperture.v[1] *= f;
    };
    if (!tagFloats(n, std::ref(aperture), scale2, 2, RhUnitIn, RhUnitNone, map, "CAMERA_APERTURE", true))
        return false;
    if (n == 2)
        p.cameraAperture.set(RhCameraParams::Aperture{aperture.v[0], aperture.v[1]});

    if (!tagPoint(p.translation, RhUnitIn, map, "TRANSLATION", true))
        return false;
    if (!tagPoint(p.translation, RhUnitNone, map, "POSITION", true))
        return false;
    if (!tagPoint(p.rotation, RhUnitRad, map, "ROTATION", true))
        return false;
    typename Map::Text orderText{};
    bool haveOrder = false;
    if (!tagValue(orderText, haveOrder, map, "ROTATION_ORDER", true))
        return false;

    int size[2] = {0, 0};
    if (!tagInts(n, [&](int i, int v) { if (i < 2) size[i] = v; }, 2, map, "IMAGE_SIZE", true))
        return false;
    if (n == 2)
        p.imageSize.set(RhCameraParams::ImageSize{size[0], size[1]});

    if (!tagFloat(p.focalLength, RhUnitIn, RhUnitNone, map, "FOCAL_LENGTH"))
        return false;

    typename Map::Text matrixValue{};
    bool haveMatrix = false;
    if (!tagValue(matrixValue, haveMatrix, map, "ROTATION_MATRIX", true, true))
        return false;
    if (haveMatrix) {
        // Three lines of three numbers, each line as a stream of the
        // block's text would give it; the numbers are taken after the
        // line's white space, so that lines with their indents read the same.
        const std::string_view matrixText = streamTextOf(matrixValue);
        const char* at = matrixText.data();
        const char* const end = at + matrixText.size();
        RtRotMatrix m;
        for (int row = 0; row < 3; ++row) {
            std::string_view line;
            if (!RtTakeLine(at, end, line)) {
                RtAddGlobalError(RtStr("Could not read row ") + number(row + 1) + "\n");
                return false;
            }
            for (int col = 0; col < 3; ++col) {
                if (!RtParseFloat(line, &m.m[3 * row + col])) {
                    RhReportInvalidValue("ROTATION_MATRIX");
                    return false;
                }
            }
        }
        p.rotationMatrix.set(m);
    }

    if (!tagFloat(p.fovX, RhUnitRad, RhUnitDeg, map, "FOV_X"))
        return false;
    if (!tagFloat(p.fovY, RhUnitRad, RhUnitDeg, map, "FOV_Y"))
        return false;

    int baseFrame = 1;
    if (!tagInt(baseFrame, map, "BASE_FRAME", true))
        return false;

    p.rotationOrder.freeAll();
    p.rotationOrder.resizeFill(3, 0);
    if (!haveOrder) {
        p.rotationOrder[0] = 1;
        p.rotationOrder[1] = 2;
        p.rotationOrder[2] = 3;
    } else if (orderText.length() != 3) {
        RtAddGlobalError("Invalid value specified for ROTATION_ORDER");
        return false;
    } else {
        for (int i = 0; i < 3; ++i) {
            switch (orderText[i]) {
            case 'X': p.rotationOrder[i] = 1; break;
            case 'Y': p.rotationOrder[i] = 2; break;
            case 'Z': p.rotationOrder[i] = 3; break;
            default: p.rotationOrder[i] = 0; break;
            }
        }
    }

    FrameList frames(p.frames);
    frames.reserve(frameSource.count());
    bool first = true;
    for (size_t i = 0; i < frameSource.count(); ++i) {
        std::unique_ptr<RhCameraParams::Frame> frame;
        bool ok = frameSource.read(i, frame);
        if (ok) {
            const int id = frame->frameId;
            // 64 bits: an id near the int limits must not overflow the
            // shift; a shifted id outside the int range is kept as 0.
            long long shifted = static_cast<long long>(id) - baseFrame + 1;
            frame->frameId = (shifted < INT_MIN || shifted > INT_MAX) ? 0 : static_cast<int32_t>(shifted);
            if (shifted < 1 || shifted > INT_MAX) {
                RtAddGlobalError("Invalid frame id.");
                ok = false;
            }
        }
        if (!ok) {
            RtStr what;
            if (frame->frameId != 0)
                what = RtStr("frame ") + number(frame->frameId);
            else if (!first && !frames.empty())
                what = RtStr("frame after frame ") + number(frames.lastId());
            else
                what = "first frame";
            RtAddGlobalError(RtStr("Error reading ") + what + ".");
            return false;
        }
        frames.append(frame.release());
        first = false;
    }
    return true;
}

} // namespace

namespace {

// The frames of a text read in place: those read straight from the text,
// and those (null there) left to the entries of the keyword reader.
class ViewFrames {
public:
    ViewFrames(const ViewMap& map, ViewMap& entries) : map_(map), entries_(entries) {}

    size_t count() const { return map_.frameCount(); }

    bool read(size_t i, std::unique_ptr<RhCameraParams::Frame>& frame)
    {
        frame = map_.takePlainFrame(i);
        if (frame)
            return true;
        frame.reset(new RhCameraParams::Frame);
        const RtTagEntry& value = map_.frameEntry(next_++);
        // A frame read in place is read in place again, its values views
        // into the text; one that was copied, from the copy.
        RtTagTextReader block = value.inPlace ? RtTagTextReader(value)
                                              : RtTagTextReader(value.value, RtTagTextReader::Kept);
        entries_.clear();
        RtTagEntry entry;
        // A syntax error in a frame leaves the entries before it.
        while (block.read(entry, &RtGlobalStatus) && entry.found)
            entries_.add(block, entry);
        return readFrameValues(*frame, ViewMapRef{entries_});
    }

private:
    const ViewMap& map_;
    ViewMap& entries_;
    size_t next_ = 0;
};

// The keywords of a text without zero bytes, read in place.
bool parseText(RhCameraParams& p, RtTagTextReader& reader)
{
    ViewMap map(reader);
    for (;;) {
        // Most frames are read straight from the text.
        const std::string_view rest = reader.rest();
        const char* next = rest.data();
        if (std::unique_ptr<RhCameraParams::Frame> frame = readPlainFrame(next, rest.data() + rest.size())) {
            map.addPlainFrame(std::move(frame));
            reader.skipTo(next);
            continue;
        }
        RtTagEntry entry;
        if (!reader.read(entry, &RtGlobalStatus))
            return false;
        if (!entry.found)
            break;
        map.add(reader, entry);
    }
    ViewMap entries(reader);
    ViewFrames frames(map, entries);
    return parseEntries(p, ViewMapRef{map}, frames);
}

} // namespace

bool RhCameraParams::parse(const RtTagEntry& block)
{
    if (block.inPlace) {
        RtTagTextReader reader(block);
        return parseText(*this, reader);
    }
    // A copied value is the block's value itself.
    RtTagTextReader reader(block.value, RtTagTextReader::InPlace);
    return parseText(*this, reader);
}

bool RhCameraParams::parse(std::istream& in)
{
    // The keywords are read in place from the text; a text holding a zero
    // byte, where the reader of the text would stop, is read as a stream.
    std::string storage;
    const std::string_view text = RtReadRest(in, storage);
    RtTagTextReader reader(text, RtTagTextReader::InPlace);
    if (reader.text().size() == text.size())
        return parseText(*this, reader);

    RtTextViewStream rest(text);
    RhTagMap map;
    if (!RhReadTagMap(rest, map))
        return false;
    struct StrFrames {
        std::vector<RtStr> values;
        size_t count() const { return values.size(); }
        bool read(size_t i, std::unique_ptr<RhCameraParams::Frame>& frame)
        {
            frame.reset(new RhCameraParams::Frame);
            RtISStream block(textOf(values[i]));
            RhTagMap entries;
            RhReadTagMap(block, entries);
            return readFrameValues(*frame, StrMap{entries});
        }
    } frames;
    auto range = map.equal_range(RtStr("FRAME"));
    for (auto it = range.first; it != range.second; ++it)
        frames.values.push_back(it->second);
    return parseEntries(*this, StrMap{map}, frames);
}

void RhCameraParams::write(const RtStr& path) const
{
    if (!RtCheckWritableFile(path))
        return;
    // The old file stays until a complete new one replaces it.
    RtSaveFile out;
    if (!out.open(textOf(path), &RtGlobalStatus)) {
        RtAddGlobalError(RtStr("Could not open ") + textOf(path) + ".");
        return;
    }
    writeBody(out.stream());
    if (!out.commit())
        RtAddGlobalError(RtStr("Could not write ") + textOf(path) + ".");
}

void RhCameraParams::writeBody(std::ostream& os) const
{
    RtWriteDataFileHeader(os, RhCameraParamsFileId.c_str(), kVersion);
    RtTagWriter w(os);
    const RtStr indent = w.indent;
    const RtStr inner = indent + "  ";
    withOut(os, [&](auto& out) {
        if (cameraAperture.isSet()) {
            writeHead(out, indent, "CAMERA_APERTURE");
            out.number(cameraAperture.value.width);
            out.text(" ");
            out.number(cameraAperture.value.height);
            out.text(" ");
            out.text(RhUnitByCode(RhUnitIn).name);
            out.text("\n");
        }
        if (translation.isSet())
            writeTagUnitPoint(out, indent, translation.value, RhUnitIn, RhUnitCm, "TRANSLATION");
        if (rotation.isSet())
            writeTagUnitPoint(out, indent, rotation.value, RhUnitRad, RhUnitDeg, "ROTATION");
        if (rotationOrder.count > 0) {
            // The keyword writer writes to the stream itself.
            out.flush();
            w.writeValue("ROTATION_ORDER", RhRotationOrderText(rotationOrder).c_str());
        }
        if (imageSize.isSet()) {
            writeHead(out, indent, "IMAGE_SIZE");
            out.integer(imageSize.value.width);
            out.text(" ");
            out.integer(imageSize.value.height);
            out.text("\n");
        }
        if (focalLength.isSet())
            writeTagFocalLength(out, indent, focalLength.value);
        if (rotationMatrix.isSet()) {
            out.raw(indent);
            out.text("ROTATION_MATRIX {\n");
            for (int row = 0; row < 3; ++row) {
                out.raw(indent);
                out.text("  ");
                for (int col = 0; col < 3; ++col) {
                    if (col > 0)
                        out.text(" ");
                    out.number8(double(rotationMatrix.value.m[3 * row + col]));
                }
                out.text("\n");
            }
            out.raw(indent);
            out.text("}\n");
        }
        if (fovX.isSet())
            writeTagAngle(out, indent, fovX.value, "FOV_X");
        if (fovY.isSet())
            writeTagAngle(out, indent, fovY.value, "FOV_Y");
        writeTagInt(out, indent, 1, "BASE_FRAME");

        for (int i = 0; i < frames.count; ++i) {
            const Frame* f = frames[i];
            out.raw(indent);
            out.text("FRAME {\n");
            writeTagInt(out, inner, f->frameId, "FRAME_ID");
            writeFrameValues(out, inner, *f);
            out.raw(indent);
            out.text("}\n");
        }
    });
}

RhCameraParams::Frame* RhCameraParams::findFrame(int frameId)
{
    for (int i = 0; i < frames.count; ++i)
        if (frames[i]->frameId == frameId)
            return frames[i];
    return nullptr;
}

const RhCameraParams::Frame* RhCameraParams::findFrame(int frameId) const
{
    return const_cast<RhCameraParams*>(this)->findFrame(frameId);
}

int RhCameraParams::lastFrameId() const
{
    int last = 0;
    for (int i = 0; i < frames.count; ++i)
        if (frames[i]->frameId > last)
            last = frames[i]->frameId;
    return last;
}

RtNullable<RhCameraParams::FrameCamera> RhCameraParams::cameraAtFrame(int frameId,
                                                                       RtStatus* status) const
{
    RtNullable<RtPoint> t = translation;
    RtNullable<RtPoint> r = rotation;
    RtNullable<float> focal = focalLength;
    RtNullable<float> fx = fovX;
    RtNullable<float> fy = fovY;

    if (frameId != 0) {
        const Frame* f = findFrame(frameId);
        if (!f)
            return RtNullable<FrameCamera>();
        if (f->translation.isSet())
            t = f->translation;
        if (f->rotation.isSet())
            r = f->rotation;
        if (f->focalLength.isSet())
            focal = f->focalLength;
        if (f->fovX.isSet())
            fx = f->fovX;
        if (f->fovY.isSet())
            fy = f->fovY;
    }

    if ((!fx.isSet() || !fy.isSet()) && !cameraAperture.isSet()) {
        RtAddError(status, "If CAMERA_APERTURE is not specified, then FOV_X and FOV_Y must be specified.");
        return RtNullable<FrameCamera>();
    }
    if (!r.isSet() && !rotationMatrix.isSet()) {
        RtAddError(status, "No ROTATION or ROTATION_MATRIX specified.");
        return RtNullable<FrameCamera>();
    }
    if (!t.isSet()) {
        if (frameId > 0)
            RtAddError(status, RtStr("No ") + "translation" + " for frame " + number(frameId) + ".");
        else
            RtAddError(status, RtStr("No ") + "translation" + ".");
        return RtNullable<FrameCamera>();
    }

    FrameCamera cam;
    cam.translation = t.value;
    if (rotationMatrix.isSet()) {
        cam.rotation = rotationMatrix.value;
    } else {
        // Ids that name no axis (a misspelt order letter reads as 0) are
        // refused here rather than handed to the Euler code.
        if (!isAxisOrder(rotationOrder)) {
            RtAddError(status, "Invalid rotation order.");
            return RtNullable<FrameCamera>();
        }
        const float angles[3] = {r.value.x, r.value.y, r.value.z};
        const int order[3] = {rotationOrder[0], rotationOrder[1], rotationOrder[2]};
        RtEulerToRotMatrix(cam.rotation, angles, order);
    }

    if (cameraAperture.isSet()) {
        cam.filmBackWidth = cameraAperture.value.width;
        cam.filmBackHeight = cameraAperture.value.height;
    } else {
        cam.filmBackWidth = 2.0f * std::tan(fx.value / 2.0f);
        cam.filmBackHeight = 2.0f * std::tan(fy.value / 2.0f);
    }

    if (focal.isSet()) {
        cam.focalLength = focal.value;
    } else if (fx.isSet() && fy.isSet()) {
        cam.focalLength = 1.0f;
    } else {
        RtAddError(status, "If FOCAL_LENGTH is not specified, then FOV_X and FOV_Y must be specified.");
        return RtNullable<FrameCamera>();
    }
    return RtNullable<FrameCamera>(cam);
}
