// Timecode: hours, minutes, seconds and frames at an integer frame rate,
// packed into one signed 32-bit value; conversions to frame counts and
// seconds (with 30-frame drop-frame counting), text form and parser,
// arithmetic, the stripe that maps motion frames to timecodes, and the table
// of standard frame rates.
#ifndef RT_TIMECODE_H
#define RT_TIMECODE_H

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtStr.h"

// ((hour × 565200 + minute × 9420 + second × 157 + frame) × 158 + rate);
// rate 0 means no rate. Drop-frame is not stored here.
typedef int32_t RtTimecode;

enum RtTimecodePart {
    RtTimecodePartInvalid = 0,
    RtTimecodePartHour = 1,
    RtTimecodePartMinute = 2,
    RtTimecodePartSecond = 3,
    RtTimecodePartFrame = 4
};

// Part 1..4 <-> field position 0..3; both abort for anything else.
int RtTimecodePartIndex(RtTimecodePart part);
RtTimecodePart RtTimecodePartOfIndex(int index);

struct RtTimecodeParts {
    RtTimecodeParts() : hour(0), minute(0), second(0), frame(0), rate(0) {}
    RtTimecodeParts(int h, int m, int s, int f, int r)
        : hour(h), minute(m), second(s), frame(f), rate(r) {}

    double toSeconds(int rate) const;
    int toFrameCount(int rate, bool dropFrame) const;
    void setFromFrameCount(int count, int rate, bool dropFrame);
    void setFromSeconds(int rate, double seconds);
    void increment(int rate);
    void decrement(int rate);
    void normalize(int rate);

    int& field(RtTimecodePart part);
    int field(RtTimecodePart part) const;
    bool partIsValid(RtTimecodePart part) const;
    bool isValid() const;

    RtTimecode pack() const;
    // "hh:mm:ss:ff" (';' before the frame with dropFrame), ".dddd" when
    // fraction is not -1, "/rate" when withRate and a rate is set.
    RtStr format(bool dropFrame, bool withRate, float fraction) const;
    RtStr format(bool withRate) const;

    bool operator==(const RtTimecodeParts& o) const
    {
        return hour == o.hour && minute == o.minute && second == o.second &&
               frame == o.frame && rate == o.rate;
    }
    bool operator!=(const RtTimecodeParts& o) const { return !(*this == o); }

    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t frame;
    int32_t rate;
};

struct RtFractionalTimecode {
    RtFractionalTimecode() : timecode(0), fraction(0.0f) {}
    RtFractionalTimecode(RtTimecode tc, float f) : timecode(tc), fraction(f) {}

    RtTimecode timecode;
    float fraction;  // elapsed part of the timecode frame, 0 <= f < 1
};

struct RtTimecodeFrame {
    RtTimecodeFrame() : timecode(0), frame(0) {}
    RtTimecodeFrame(RtTimecode tc, int f) : timecode(tc), frame(f) {}

    RtTimecode timecode;
    int32_t frame;  // motion frame known to carry the timecode
};

RtTimecode RtPackTimecode(int hour, int minute, int second, int frame, int rate);
void RtUnpackTimecode(const RtTimecode& tc, RtTimecodeParts& parts);
int RtTimecodeRate(const RtTimecode& tc);
void RtSetTimecodeRate(RtTimecode& tc, int rate);

int RtTimecodePartMax(RtTimecodePart part, int rate);
// The text lives in one static buffer that every call overwrites.
const char* RtTimecodePartName(RtTimecodePart part);

RtStr RtFormatTimecode(const RtTimecode& tc, bool dropFrame, bool withRate, float fraction);
RtStr RtFormatTimecode(const RtTimecode& tc, bool withRate);

// "hh:mm:ss:ff[.fff][/rate]", ';' before the frame for drop-frame. With
// report, the failure goes on RtGlobalStatus. fraction and dropFrame may
// be null.
bool RtParseTimecode(const RtStr& text, RtTimecodeParts& parts, float* fraction,
                     bool* dropFrame, bool report);
bool RtParseTimecode(const RtStr& text, RtTimecodeParts& parts, bool report);
bool RtParseTimecode(const RtStr& text, RtTimecode& tc, float* fraction, bool* dropFrame,
                     bool report);
bool RtParseTimecode(const RtStr& text, RtTimecode& tc, bool report);

RtTimecode RtAddFrames(const RtTimecode& tc, int n);
double RtTimecodeDifference(const RtTimecode& a, const RtTimecode& b, int rate);
double RtTimecodeDifference(const RtTimecode& a, const RtTimecode& b);
int RtCompareTimecodes(const RtTimecode& a, const RtTimecode& b);
void RtInterpolateTimecode(RtTimecode& out, float& outFraction, const RtTimecode& a,
                           const RtTimecode& b, float fa, float fb, float t);
RtTimecode RtTimecodeForFrame(const RtStr& text, bool dropFrame, int knownFrame, int frame,
                              float* fraction, float timecodeRate, float frameRate);

// Maps motion frame numbers to timecodes: baseFrame carries base.
class RtTimecodeStripe {
public:
    RtTimecodeStripe() : timecodeRate(0.0f), frameRate(0.0f), baseFrame(0) {}
    RtTimecodeStripe(const RtFractionalTimecode& base, int baseFrame, float timecodeRate,
                     float frameRate);

    RtFractionalTimecode timecodeOfFrame(int frame) const;
    int countMismatches(const RtArray<RtTimecodeFrame>& pairs) const;

    float timecodeRate;
    float frameRate;
    RtFractionalTimecode base;
    int32_t baseFrame;
};

RtDArray<RtFractionalTimecode> RtTimecodeStripeCandidates(const RtArray<RtTimecodeFrame>& pairs,
                                                          float timecodeRate, float frameRate);
RtFractionalTimecode RtBestTimecodeStripe(const RtArray<RtTimecodeFrame>& pairs,
                                          float timecodeRate, float frameRate);

enum RtFrameRateCode {
    RtFrameRate23_976 = 0,
    RtFrameRate24 = 1,
    RtFrameRate25 = 2,
    RtFrameRate29_97 = 3,
    RtFrameRate29_97DF = 4,
    RtFrameRate30 = 5,
    RtFrameRate47_952 = 6,
    RtFrameRate48 = 7,
    RtFrameRate59_94 = 8,
    RtFrameRate60 = 9,
    RtFrameRateCount = 10,
    RtFrameRateNone = 11
};

RtStr RtFrameRateName(RtFrameRateCode code);
float RtFrameRateValue(RtFrameRateCode code);
void RtFrameRateOfCode(float* rate, bool* dropFrame, RtFrameRateCode code);
RtFrameRateCode RtFrameRateCodeFromName(const RtStr& name);
RtFrameRateCode RtFindFrameRateCode(bool dropFrame, bool exactOnly, float rate);
float RtSnapFrameRate(bool dropFrame, float rate);

#endif
