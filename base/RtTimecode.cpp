/*
 * Packs a time of day and its frame rate into one integer, and parses, prints, compares and shifts
 * such values. Most operations unpack into RtTimecodeParts, work on the separate fields or on a
 * frame count since midnight, and pack the result again. A stripe ties one timecode to one frame
 * number and derives the timecode of other frames from it; the search at the end of that section
 * picks the stripe that contradicts the fewest given pairs. The last section maps frame rate codes
 * to names and values and snaps arbitrary rates to the table.
 */
#include "base/RtTimecode.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "base/RtStatus.h"

namespace {

// A packed value is ((hour * 60 + minute) * 60 + second) * 157 + frame, times 158, plus rate.
// Frames run from 0 to 156 and rates from 0 to 157, 0 meaning no rate. A full day takes 86400 *
// 157 * 158 = 2143238400 values, just below 2^31; raising the maximum rate by one, and both
// radices with it, would overflow a signed 32-bit integer.
const int kRateRadix = 158;
const int kFrameRadix = 157;
const int kMinuteUnits = 9420;   // 60 × 157
const int kHourUnits = 565200;   // 60 × 9420
const int kMaxRate = 157;

[[noreturn]] void invalidPart()
{
    fputs("Invalid timecode part.\n", stderr);
    abort();
}

} // namespace

// --- parts and packing -----------------------------------------------------

int RtTimecodePartIndex(RtTimecodePart part)
{
    switch (part) {
    case RtTimecodePartHour: return 0;
    case RtTimecodePartMinute: return 1;
    case RtTimecodePartSecond: return 2;
    case RtTimecodePartFrame: return 3;
    default: abort();
    }
}

RtTimecodePart RtTimecodePartOfIndex(int index)
{
    switch (index) {
    case 0: return RtTimecodePartHour;
    case 1: return RtTimecodePartMinute;
    case 2: return RtTimecodePartSecond;
    case 3: return RtTimecodePartFrame;
    default: abort();
    }
}

// The highest allowed value, not the number of values: rate 25 gives frame 24. Rate 0 means
// unknown and allows whatever the packing can hold, up to 156.
int RtTimecodePartMax(RtTimecodePart part, int rate)
{
    switch (part) {
    case RtTimecodePartInvalid: invalidPart();
    case RtTimecodePartHour: return 23;
    case RtTimecodePartMinute: return 59;
    case RtTimecodePartSecond: return 59;
    case RtTimecodePartFrame: return rate == 0 ? kFrameRadix - 1 : rate - 1;
    }
    return 0;
}

// The result points to one static buffer that the next call overwrites, so use or copy it before
// asking for another name.
const char* RtTimecodePartName(RtTimecodePart part)
{
    static char name[8];
    const char* text;
    switch (part) {
    case RtTimecodePartInvalid: invalidPart();
    case RtTimecodePartHour: text = "hour"; break;
    case RtTimecodePartMinute: text = "minute"; break;
    case RtTimecodePartSecond: text = "second"; break;
    case RtTimecodePartFrame: text = "frame"; break;
    default: text = ""; break;
    }
    snprintf(name, sizeof name, "%s", text);
    return name;
}

// 01:00:00:00 at rate 25 packs to 565200 * 158 + 25 = 89301625. The rate is the lowest digit, so
// valid values of equal rate sort by time as plain integers.
RtTimecode RtPackTimecode(int hour, int minute, int second, int frame, int rate)
{
    // Unsigned arithmetic: no range checks here, and out-of-range input must
    // not be undefined behaviour.
    unsigned v = unsigned(hour) * kHourUnits + unsigned(minute) * kMinuteUnits +
                 unsigned(second) * kFrameRadix + unsigned(frame);
    return RtTimecode(v * kRateRadix + unsigned(rate));
}

// Takes the digits off again from the lowest up: 89301625 leaves rate 25 and 565200, which is hour
// 1 with nothing over.
void RtUnpackTimecode(const RtTimecode& tc, RtTimecodeParts& parts)
{
    parts.rate = tc % kRateRadix;
    int q = tc / kRateRadix;
    parts.hour = q / kHourUnits;
    int r = q % kHourUnits;
    parts.minute = r / kMinuteUnits;
    r %= kMinuteUnits;
    parts.second = r / kFrameRadix;
    parts.frame = r % kFrameRadix;
}

int RtTimecodeRate(const RtTimecode& tc)
{
    return tc % kRateRadix;
}

// Only the label changes. The frame number is not rescaled, so frame 29 stays 29 at rate 25 and is
// then out of range.
void RtSetTimecodeRate(RtTimecode& tc, int rate)
{
    RtTimecodeParts p;
    RtUnpackTimecode(tc, p);
    p.rate = rate;
    tc = p.pack();
}

// --- RtTimecodeParts ---------------------------------------------------------

int& RtTimecodeParts::field(RtTimecodePart part)
{
    int32_t* f[4] = {&hour, &minute, &second, &frame};
    return *f[RtTimecodePartIndex(part)];
}

int RtTimecodeParts::field(RtTimecodePart part) const
{
    const int32_t f[4] = {hour, minute, second, frame};
    return f[RtTimecodePartIndex(part)];
}

// The rate comes from the argument, not from the rate field. Zero gives infinity or NaN.
double RtTimecodeParts::toSeconds(int r) const
{
    return hour * 3600.0 + minute * 60.0 + second + double(frame) / r;
}

int RtTimecodeParts::toFrameCount(int r, bool dropFrame) const
{
    // 32-bit arithmetic that wraps: the parts of a text that failed to parse
    // may be far out of range (RtTimecodeForFrame), and overflowing signed
    // arithmetic would be undefined.
    unsigned s = unsigned(hour) * 3600u + unsigned(minute) * 60u + unsigned(second);
    // Drop-frame numbering skips two numbers each minute except every tenth. At 30 frames a second
    // 00:01:00;02 is 1802 nominally, minus 2 * (1 - 0) gives 1800, the direct successor of 1799
    // for 00:00:59;29. The constants 1800 and 18000 are one and ten minutes at that rate, so
    // dropFrame needs r = 30.
    int n = int(unsigned(r) * s + unsigned(frame));
    if (dropFrame)
        n = int(unsigned(n) - unsigned(2 * (n / 1800 - n / 18000)));
    return n;
}

void RtTimecodeParts::setFromFrameCount(int count, int r, bool dropFrame)
{
    rate = r;
    if (r <= 0) {
        // No rate to count frames at.
        hour = minute = second = frame = 0;
        return;
    }
    // Only one day is folded in either direction, so counts should lie between -day and 2 * day -
    // 1. Without dropFrame, -1 at rate 25 becomes 2159999, which is 23:59:59:24.
    const int day = r * 86400;
    if (count < 0)
        count += day;
    if (count >= day)
        count -= day;
    // Puts the skipped numbers back in. Ten minutes hold 17982 real frames and lose 18 numbers;
    // the first minute in them has 1800 frames, the others 1798, hence the 2 taken off before
    // dividing. Count 1800 gives 2 * (1798 / 1798) = 2, so 1802, which is 00:01:00;02.
    if (dropFrame)
        count = int(unsigned(count) + unsigned(18 * (count / 17982)) +
                    unsigned(2 * ((count % 17982 - 2) / 1798)));
    frame = count % r;
    int s = count / r;
    hour = s / 3600;
    minute = (s % 3600) / 60;
    second = s % 60;
    // The drop-frame day is 2592 frames short of the nominal one; its last
    // counts would otherwise come out as hour 24.
    if (dropFrame && hour >= 24)
        hour -= 24;
}

void RtTimecodeParts::setFromSeconds(int r, double seconds)
{
    // 1.5 seconds at rate 25 are 37.5 frames, floored to 37, or 00:00:01:12. Flooring sends
    // slightly negative times to the last frame of the previous day, where truncation would give
    // midnight.
    setFromFrameCount(int(std::floor(seconds * r)), r, false);
}

// Steps one frame without drop-frame skips; the last frame of the day goes to 00:00:00:00. The
// rate field is neither read nor changed.
void RtTimecodeParts::increment(int r)
{
    if (frame + 1 < r) {
        ++frame;
        return;
    }
    frame = 0;
    if (++second <= 59)
        return;
    second = 0;
    if (++minute <= 59)
        return;
    minute = 0;
    if (++hour > 23)
        hour = 0;
}

// The mirror of increment(): 00:00:00:00 at rate 25 becomes 23:59:59:24.
void RtTimecodeParts::decrement(int r)
{
    if (frame - 1 >= 0) {
        --frame;
        return;
    }
    frame = r - 1;
    if (--second >= 0)
        return;
    second = 59;
    if (--minute >= 0)
        return;
    minute = 59;
    if (--hour < 0)
        hour = 23;
}

// One pass from frames up to hours with a carry of at most 1, so a field may exceed its range only
// once, and negative fields are left alone. At rate 25, 00:59:59:30 becomes 01:00:00:05. A carry
// out of the hours is dropped, which wraps at midnight.
void RtTimecodeParts::normalize(int r)
{
    // Without a rate the frame field has its parser maximum.
    const int maxima[4] = {r > 0 ? r - 1 : kFrameRadix - 1, 59, 59, 23};
    int32_t* fields[4] = {&frame, &second, &minute, &hour};
    int carry = 0;
    for (int i = 0; i < 4; ++i) {
        int v = *fields[i] + carry;
        carry = 0;
        if (v > maxima[i]) {
            v -= maxima[i] + 1;
            carry = 1;
        }
        *fields[i] = v;
    }
}

// Uses the stored rate for the frame limit, so set it before checking.
bool RtTimecodeParts::partIsValid(RtTimecodePart part) const
{
    const int max = RtTimecodePartMax(part, rate);
    const int v = field(part);
    return v >= 0 && v <= max;
}

bool RtTimecodeParts::isValid() const
{
    return partIsValid(RtTimecodePartHour) && partIsValid(RtTimecodePartMinute) &&
           partIsValid(RtTimecodePartSecond) && partIsValid(RtTimecodePartFrame);
}

RtTimecode RtTimecodeParts::pack() const
{
    return RtPackTimecode(hour, minute, second, frame, rate);
}

// Hour 1, minute 2, second 3, frame 4 with drop-frame, fraction 0.5 and rate 30 gives
// "01:02:03;04.5000/30". A fraction of exactly -1 means there is none.
RtStr RtTimecodeParts::format(bool dropFrame, bool withRate, float fraction) const
{
    char buf[128];
    int n = snprintf(buf, sizeof buf, "%02d:%02d:%02d%c%02d", hour, minute, second,
                     dropFrame ? ';' : ':', frame);
    std::string text(buf, n > 0 ? size_t(n) : 0);
    if (fraction != -1.0f) {
        char f[64];
        snprintf(f, sizeof f, "%.4f", double(fraction));
        // The digit before the point is left out so that the fraction directly follows the frame
        // number; the parser puts the 0 back.
        const char* dot = strchr(f, '.');
        if (dot)
            text += dot;
    }
    if (withRate && rate > 0) {
        snprintf(buf, sizeof buf, "/%d", rate);
        text += buf;
    }
    return RtStr(text.c_str());
}

RtStr RtTimecodeParts::format(bool withRate) const
{
    return format(false, withRate, -1.0f);
}

RtStr RtFormatTimecode(const RtTimecode& tc, bool dropFrame, bool withRate, float fraction)
{
    RtTimecodeParts p;
    RtUnpackTimecode(tc, p);
    return p.format(dropFrame, withRate, fraction);
}

RtStr RtFormatTimecode(const RtTimecode& tc, bool withRate)
{
    return RtFormatTimecode(tc, false, withRate, -1.0f);
}

// --- parser ------------------------------------------------------------------

bool RtParseTimecode(const RtStr& textIn, RtTimecodeParts& parts, float* fraction,
                     bool* dropFrame, bool report)
{
    // Set before anything can fail, so the caller has defined values even when the parse returns
    // false.
    if (fraction)
        *fraction = -1.0f;
    if (dropFrame)
        *dropFrame = false;

    // Text taken from the caller goes into messages as "%s" arguments only.
#define RT_TC_FAIL(...)                    \
    do {                                   \
        if (report)                        \
            RtGlobalError(__VA_ARGS__);    \
        return false;                      \
    } while (0)

    std::string text = textIn.isNull() ? std::string() : std::string(textIn.c_str());
    int rate = 0;
    // The rate is cut off first because the frame limit depends on it: "00:00:00:24/24" must fail,
    // as frames end at 23 there.
    const size_t slash = text.find('/');
    if (slash != std::string::npos) {
        const std::string rateText = text.substr(slash + 1);
        text.erase(slash);
        if (rateText.empty())
            RT_TC_FAIL("No value given for timecode frame rate.");
        errno = 0;
        char* endp = nullptr;
        const long v = strtol(rateText.c_str(), &endp, 10);
        // Refuses text without digits, text with something after the number, and zero or negative
        // rates.
        if (endp == rateText.c_str() || *endp != '\0' || v <= 0)
            RT_TC_FAIL("Invalid value \"%s\" given for timecode frame rate.", rateText.c_str());
        if (v > kMaxRate || errno == ERANGE)
            RT_TC_FAIL("The timecode frame rate cannot be greater than %d.", kMaxRate);
        rate = int(v);
    }

    const char* p = text.c_str();
    for (int i = 0; i < 4; ++i) {
        const RtTimecodePart part = RtTimecodePartOfIndex(i);
        const char* name = RtTimecodePartName(part);
        if (!*p)
            RT_TC_FAIL("No value given for %s.", name);
        // strtol() would skip leading white space by itself and accept "01: 02:03:04".
        if (isspace((unsigned char)*p))
            RT_TC_FAIL("Invalid character ' ' in timecode.");
        char* endp = nullptr;
        errno = 0;
        long v = strtol(p, &endp, 10);
        // No digits were read. The message quotes the text up to the next colon, or all of the
        // rest.
        if (endp == p) {
            const char* colon = strchr(p, ':');
            const std::string bad = colon ? std::string(p, colon) : std::string(p);
            if (bad.empty())
                RT_TC_FAIL("No value given for %s.", name);
            RT_TC_FAIL("Invalid value (%s) for %s.", bad.c_str(), name);
        }
        // Checked on the long value: narrowing first could wrap a huge
        // number into the valid range.
        parts.field(part) = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
        const int max = RtTimecodePartMax(part, rate);
        // strtol() accepts a sign, so "-1" gets this far and is refused by the range test. The
        // field has already been stored by then.
        if (v < 0 || v > max)
            RT_TC_FAIL("Invalid value (%ld) for %s.  Valid range of value is 0-%d.", v, name,
                       max);
        p = endp;
        // Nothing separates the frame from what follows; a fraction or the end of the text is
        // handled after the loop.
        if (part == RtTimecodePartFrame)
            break;
        if (!*p)
            continue;  // the next part reports the missing value
        // A semicolon counts only between seconds and frames, where it marks drop-frame timecode.
        if (*p == ':' || (part == RtTimecodePartSecond && *p == ';')) {
            if (*p == ';' && dropFrame)
                *dropFrame = true;
            ++p;
        } else {
            RT_TC_FAIL("Expecting separator character '%c' after %s.", *p, name);
        }
    }

    if (*p == '.') {
        // p still points at the point, so ".5" is read as "0.5".
        const std::string number = std::string("0") + p;
        char* endp = nullptr;
        const float f = strtof(number.c_str(), &endp);
        // A fraction is part of one frame; "0.5e3" is not.
        if (endp == number.c_str() || *endp != '\0' || !(f >= 0.0f && f < 1.0f))
            RT_TC_FAIL("Invalid value \"%s\" for timecode fraction.", p);
        if (fraction)
            *fraction = f;
        p += strlen(p);
    }
    if (*p)
        RT_TC_FAIL("Unexpected extra characters \"%s\" in timecode.", p);
#undef RT_TC_FAIL

    // The rate is stored only on success, while after a failure the other fields may already hold
    // what was read.
    parts.rate = rate;
    return true;
}

bool RtParseTimecode(const RtStr& text, RtTimecodeParts& parts, bool report)
{
    return RtParseTimecode(text, parts, nullptr, nullptr, report);
}

bool RtParseTimecode(const RtStr& text, RtTimecode& tc, float* fraction, bool* dropFrame,
                     bool report)
{
    RtTimecodeParts parts;
    if (!RtParseTimecode(text, parts, fraction, dropFrame, report))
        return false;
    // Unlike the parts, tc keeps its old value when the text is refused.
    tc = parts.pack();
    return true;
}

bool RtParseTimecode(const RtStr& text, RtTimecode& tc, bool report)
{
    return RtParseTimecode(text, tc, nullptr, nullptr, report);
}

// --- arithmetic ----------------------------------------------------------------

RtTimecode RtAddFrames(const RtTimecode& tc, int n)
{
    RtTimecodeParts p;
    RtUnpackTimecode(tc, p);
    if (p.rate <= 0)
        return tc;  // no rate to count frames at
    // Wrapping sum: n may come from an arbitrary motion frame number.
    const int count = int(unsigned(p.toFrameCount(p.rate, false)) + unsigned(n));
    // Wraps at midnight: 23:59:59:24 at rate 25 is count 2159999, and one more frame reaches the
    // day length and gives 00:00:00:00. Counting is always without drop-frame.
    p.setFromFrameCount(count, p.rate, false);
    return p.pack();
}

namespace {

// Takes the shorter way round midnight: 00:00:01 minus 23:59:59 is -86398 seconds, which becomes
// 2.
double foldDifference(double d)
{
    if (d > 43200.0)
        d -= 86400.0;
    else if (d < -43200.0)
        d += 86400.0;
    return d;
}

} // namespace

// Both frame numbers are read at the given rate, whatever rates the timecodes carry.
double RtTimecodeDifference(const RtTimecode& a, const RtTimecode& b, int rate)
{
    RtTimecodeParts pa, pb;
    RtUnpackTimecode(a, pa);
    RtUnpackTimecode(b, pb);
    return foldDifference(pa.toSeconds(rate) - pb.toSeconds(rate));
}

// Each timecode uses its own rate here, so both must have one; a rate of 0 makes the result
// infinite or NaN.
double RtTimecodeDifference(const RtTimecode& a, const RtTimecode& b)
{
    RtTimecodeParts pa, pb;
    RtUnpackTimecode(a, pa);
    RtUnpackTimecode(b, pb);
    return foldDifference(pa.toSeconds(pa.rate) - pb.toSeconds(pb.rate));
}

// Compares field by field because the packed integers include the rate: 00:00:00:10 at 24 and at
// 30 count as equal.
int RtCompareTimecodes(const RtTimecode& a, const RtTimecode& b)
{
    RtTimecodeParts pa, pb;
    RtUnpackTimecode(a, pa);
    RtUnpackTimecode(b, pb);
    const int va[4] = {pa.hour, pa.minute, pa.second, pa.frame};
    const int vb[4] = {pb.hour, pb.minute, pb.second, pb.frame};
    for (int i = 0; i < 4; ++i) {
        if (va[i] < vb[i])
            return -1;
        if (va[i] > vb[i])
            return 1;
    }
    return 0;
}

// Assumes that b is a or the frame right after it. Adding 1 to fb puts both positions on a scale
// that starts at a. With fa = 0.8, fb = 0.2 and t = 0.75, f is 0.2 + 0.9 = 1.1, so the result is b
// with fraction 0.1.
void RtInterpolateTimecode(RtTimecode& out, float& outFraction, const RtTimecode& a,
                           const RtTimecode& b, float fa, float fb, float t)
{
    if (a != b)
        fb += 1.0f;
    const float f = fa * (1.0f - t) + fb * t;
    if (f >= 1.0f) {
        out = b;
        outFraction = f - 1.0f;
    } else {
        out = a;
        outFraction = f;
    }
}

RtTimecode RtTimecodeForFrame(const RtStr& text, bool dropFrame, int knownFrame, int frame,
                              float* fraction, float timecodeRate, float frameRate)
{
    float offset = (timecodeRate / frameRate) * float(frame - knownFrame);
    // A zero frame rate gives no usable offset; converting it would be undefined.
    if (!std::isfinite(offset) || std::fabs(offset) > 1e9f)
        offset = 0.0f;
    // Flooring keeps the fraction from 0 up to 1 for frames before knownFrame too: offset -0.5
    // becomes -1 whole frame plus 0.5.
    const float whole = std::floor(offset);
    RtTimecodeParts parts;
    // The result is ignored on purpose of the flow below: after a failure the count starts from
    // whatever the parts hold. The rate written in the text is replaced by the rounded
    // timecodeRate, 30 for 29.97.
    RtParseTimecode(text, parts, nullptr, nullptr, false);
    const int rate = int(std::floor(timecodeRate + 0.5));
    parts.rate = rate;
    const int count = int(unsigned(parts.toFrameCount(rate, dropFrame)) + unsigned(int(whole)));
    parts.setFromFrameCount(count, rate, dropFrame);
    if (fraction)
        *fraction = offset - whole;
    return parts.pack();
}

// --- stripes -------------------------------------------------------------------

RtTimecodeStripe::RtTimecodeStripe(const RtFractionalTimecode& b, int bf, float tcRate,
                                   float fRate)
    : timecodeRate(tcRate), frameRate(fRate), base(b), baseFrame(bf)
{
}

RtFractionalTimecode RtTimecodeStripe::timecodeOfFrame(int frame) const
{
    // Rates scaled by 1001 are whole numbers for the n / 1.001 rates too.
    const int64_t T = int64_t(std::floor(double(timecodeRate * 1001.0f) + 0.5));
    const int64_t F = int64_t(std::floor(double(frameRate * 1001.0f) + 0.5));
    // Without a usable frame rate there is nothing to divide by, so each frame gets the base
    // timecode.
    if (F <= 0)
        return RtFractionalTimecode(base.timecode, 0.0f);
    // A base without a fraction (-1) starts at the frame's beginning.
    const float baseFraction = base.fraction < 0.0f ? 0.0f : base.fraction;
    // Counts in units of 1 / F timecode frame, which keeps long distances exact. With rates 30 /
    // 1.001 and 60 / 1.001, T is 30000 and F is 60000; three frames after the base give 90000,
    // which is 1 whole timecode frame and 30000 / 60000 = 0.5.
    const int64_t numerator = (int64_t(frame) - baseFrame) * T +
                              int64_t(std::trunc(baseFraction * float(F)));
    // Integer division rounds towards zero, so negative inexact quotients go down by one: -30000 /
    // 60000 gives 0, corrected to -1, and the rest is 30000 rather than negative.
    int64_t q = numerator / F;
    if (numerator % F != 0 && numerator < 0)
        --q;
    const int64_t r = numerator - q * F;
    return RtFractionalTimecode(RtAddFrames(base.timecode, int(q)), float(r) / float(F));
}

int RtTimecodeStripe::countMismatches(const RtArray<RtTimecodeFrame>& pairs) const
{
    int mismatches = 0;
    for (int i = 0; i < pairs.count; ++i) {
        RtTimecode expected = timecodeOfFrame(pairs.data[i].frame).timecode;
        RtTimecode given = pairs.data[i].timecode;
        // Rates are cleared on both sides so that only the time is compared; fractions play no
        // part either.
        RtSetTimecodeRate(expected, 0);
        RtSetTimecodeRate(given, 0);
        if (expected != given)
            ++mismatches;
    }
    return mismatches;
}

namespace {

// Orders by packed timecode, then fraction. The set treats candidates equal in both as one.
struct CandidateLess {
    bool operator()(const RtFractionalTimecode& a, const RtFractionalTimecode& b) const
    {
        if (a.timecode != b.timecode)
            return a.timecode < b.timecode;
        return a.fraction < b.fraction;
    }
};

} // namespace

// Each pair proposes the timecode that frame 1 would have if that pair were exact. Pairs on the
// same stripe tend to propose the same one, and the result is sorted ascending.
RtDArray<RtFractionalTimecode> RtTimecodeStripeCandidates(const RtArray<RtTimecodeFrame>& pairs,
                                                          float timecodeRate, float frameRate)
{
    const int rate = int(std::floor(timecodeRate + 0.5));
    std::set<RtFractionalTimecode, CandidateLess> candidates;
    for (int i = 0; i < pairs.count; ++i) {
        RtTimecode tc = pairs.data[i].timecode;
        // RtAddFrames() returns its input unchanged without a rate, so the stripe's base must have
        // one.
        RtSetTimecodeRate(tc, rate);
        RtTimecodeStripe stripe(RtFractionalTimecode(tc, 0.0f), pairs.data[i].frame,
                                timecodeRate, frameRate);
        RtFractionalTimecode c = stripe.timecodeOfFrame(1);
        // Rounding up to hundredths lets nearly equal fractions fall together: one third becomes
        // 0.34.
        c.fraction = std::ceil(100.0f * c.fraction) / 100.0f;
        candidates.insert(c);
    }
    RtDArray<RtFractionalTimecode> result;
    for (const RtFractionalTimecode& c : candidates)
        result.append(c);
    return result;
}

RtFractionalTimecode RtBestTimecodeStripe(const RtArray<RtTimecodeFrame>& pairs,
                                          float timecodeRate, float frameRate)
{
    RtDArray<RtFractionalTimecode> candidates =
        RtTimecodeStripeCandidates(pairs, timecodeRate, frameRate);
    // Returned as it is when there are no pairs.
    RtFractionalTimecode best(0, 0.0f);
    int bestMismatches = 0;
    for (int i = 0; i < candidates.count; ++i) {
        // Candidates are timecodes of frame 1, so that is the base frame here.
        RtTimecodeStripe stripe(candidates.data[i], 1, timecodeRate, frameRate);
        const int m = stripe.countMismatches(pairs);
        // The first candidate is taken whatever its count. On a tie the later one wins, which is
        // the larger because candidates are sorted.
        if (i == 0 || m <= bestMismatches) {
            best = candidates.data[i];
            bestMismatches = m;
        }
    }
    return best;
}

// --- frame rates -----------------------------------------------------------------

namespace {

struct FrameRateEntry {
    const char* name;
    float rate;
    bool dropFrame;
};

const float kNtsc = 1.001f;

// Indexed by RtFrameRateCode, so the entries must keep the order of its values. The rates must not
// decrease either, since RtFindFrameRateCode() takes the last lower entry as the nearest.
const FrameRateEntry kFrameRates[RtFrameRateCount] = {
    {"23.976", 24.0f / kNtsc, false},
    {"24", 24.0f, false},
    {"25", 25.0f, false},
    {"29.97", 30.0f / kNtsc, false},
    {"29.97df", 30.0f / kNtsc, true},
    {"30", 30.0f, false},
    {"47.952", 48.0f / kNtsc, false},
    {"48", 48.0f, false},
    {"59.94", 60.0f / kNtsc, false},
    {"60", 60.0f, false},
};

bool isTableCode(RtFrameRateCode code)
{
    return int(code) >= 0 && int(code) < RtFrameRateCount;
}

} // namespace

// RtFrameRateCount itself aborts, while other codes outside the table give a null string.
RtStr RtFrameRateName(RtFrameRateCode code)
{
    if (code == RtFrameRateCount)
        abort();
    if (!isTableCode(code))
        return RtStr();
    return RtStr(kFrameRates[code].name);
}

float RtFrameRateValue(RtFrameRateCode code)
{
    if (code == RtFrameRateCount)
        abort();
    if (!isTableCode(code))
        return 0.0f;
    return kFrameRates[code].rate;
}

// Both pointers must be valid. RtFrameRateCount aborts through RtFrameRateValue().
void RtFrameRateOfCode(float* rate, bool* dropFrame, RtFrameRateCode code)
{
    *rate = RtFrameRateValue(code);
    *dropFrame = code == RtFrameRate29_97DF;
}

// The spelling must match exactly: "29.97" is found, "29.970" is not.
RtFrameRateCode RtFrameRateCodeFromName(const RtStr& name)
{
    if (name.isNull())
        return RtFrameRateNone;
    for (int i = 0; i < RtFrameRateCount; ++i) {
        if (strcmp(name.c_str(), kFrameRates[i].name) == 0)
            return RtFrameRateCode(i);
    }
    return RtFrameRateNone;
}

// A rate within 0.0001 of an entry matches it. Otherwise the nearest lower entry is returned
// unless exactOnly is set: 26 gives the code of 25. With dropFrame only the 29.97 drop-frame entry
// takes part.
RtFrameRateCode RtFindFrameRateCode(bool dropFrame, bool exactOnly, float rate)
{
    RtFrameRateCode below = RtFrameRateNone;
    for (int i = 0; i < RtFrameRateCount; ++i) {
        const bool isDrop = i == RtFrameRate29_97DF;
        if (dropFrame != isDrop)
            continue;
        const float value = kFrameRates[i].rate;
        if (std::fabs(value - rate) <= 1e-4)
            return RtFrameRateCode(i);
        if (rate > value)
            below = RtFrameRateCode(i);
    }
    return exactOnly ? RtFrameRateNone : below;
}

// A rate that matches the table is returned unchanged; others go up to the next entry, so 26
// becomes 29.97. Rates below the table give 23.976, rates above it 60, and an unmatched drop-frame
// rate gives 29.97.
float RtSnapFrameRate(bool dropFrame, float rate)
{
    if (RtFindFrameRateCode(dropFrame, true, rate) != RtFrameRateNone)
        return rate;
    if (dropFrame)
        return kFrameRates[RtFrameRate29_97].rate;
    if (rate > 60.0 + 1e-4)
        return 60.0f;
    const RtFrameRateCode c = RtFindFrameRateCode(false, false, rate);
    if (c == RtFrameRateNone)
        return kFrameRates[RtFrameRate23_976].rate;
    int up;
    // The entry after 29.97 is its drop-frame twin with the same rate, so the step up has to pass
    // over it to 30.
    if (c == RtFrameRate29_97)
        up = RtFrameRate30;
    else if (c == RtFrameRate29_97DF || c > RtFrameRate59_94)
        return 0.0f;
    else
        up = c + 1;
    return kFrameRates[up].rate;
}
