/*
 * Checks timecodes packed into one integer, their text form, conversion to and from frame counts,
 * and arithmetic that wraps at midnight. It then covers stripes, which tie timecodes to motion
 * frame numbers running at another rate, and the table of standard frame rates. The helpers tc and
 * unpack convert between packed values and separate fields. Parsing can report into
 * RtGlobalStatus, which outlives a test, so the parse fixture clears it on both sides. Some cases
 * check no result: their extreme inputs just have to stay within defined arithmetic.
 */
#include "base/RtTimecode.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"

namespace {

RtTimecodeParts unpack(RtTimecode tc)
{
    RtTimecodeParts p;
    RtUnpackTimecode(tc, p);
    return p;
}

// A rate of 0 stands for a timecode whose rate is not given.
RtTimecode tc(int h, int m, int s, int f, int rate)
{
    return RtPackTimecode(h, m, s, f, rate);
}

// Records left by one test would fail the checks for an empty status in the next.
class RtTimecodeParse : public testing::Test {
protected:
    void SetUp() override { RtGlobalStatus.clear(); }
    void TearDown() override { RtGlobalStatus.clear(); }
};

} // namespace

TEST(RtTimecode, PackUnpackAndRate)
{
    const RtTimecode v = tc(1, 2, 3, 4, 25);
    // A mixed-radix number: 157 frame values per second, 9420 per minute, 565200 per hour, and 158
    // rates, 0 to 157, in the lowest place. Here the fields give 584515, times 158 plus 25 is
    // 92353395.
    EXPECT_EQ(v, (1 * 565200 + 2 * 9420 + 3 * 157 + 4) * 158 + 25);
    EXPECT_EQ(unpack(v), RtTimecodeParts(1, 2, 3, 4, 25));
    EXPECT_EQ(RtTimecodeParts(1, 2, 3, 4, 25).pack(), v);
    EXPECT_EQ(RtTimecodeRate(v), 25);

    // The top of the range is 24 * 565200 * 158 - 1 = 2143238399, which still fits a signed 32-bit
    // integer. A larger limit for frames or rates could overflow into negative values.
    const RtTimecode largest = tc(23, 59, 59, 156, 157);
    EXPECT_GT(largest, 0);
    EXPECT_EQ(unpack(largest), RtTimecodeParts(23, 59, 59, 156, 157));

    RtTimecode w = v;
    // Replaces the rate without converting the time, so frame 4 stays frame 4.
    RtSetTimecodeRate(w, 30);
    EXPECT_EQ(unpack(w), RtTimecodeParts(1, 2, 3, 4, 30));
    EXPECT_LT(tc(1, 2, 3, 4, 30), tc(1, 2, 3, 5, 30));  // order of equal rates
}

TEST(RtTimecode, PartsTable)
{
    EXPECT_EQ(RtTimecodePartMax(RtTimecodePartHour, 30), 23);
    EXPECT_EQ(RtTimecodePartMax(RtTimecodePartMinute, 30), 59);
    EXPECT_EQ(RtTimecodePartMax(RtTimecodePartSecond, 30), 59);
    EXPECT_EQ(RtTimecodePartMax(RtTimecodePartFrame, 30), 29);
    // With no rate given, the frame limit is the largest that packing allows.
    EXPECT_EQ(RtTimecodePartMax(RtTimecodePartFrame, 0), 156);
    // A part number outside the enumeration gives 0 here, whereas RtTimecodePartInvalid aborts, as
    // the death test shows.
    EXPECT_EQ(RtTimecodePartMax(RtTimecodePart(7), 30), 0);
    EXPECT_STREQ(RtTimecodePartName(RtTimecodePartMinute), "minute");
    EXPECT_STREQ(RtTimecodePartName(RtTimecodePartFrame), "frame");
    // The two functions are inverses for the four indexes 0 to 3.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(RtTimecodePartIndex(RtTimecodePartOfIndex(i)), i);

    RtTimecodeParts p(23, 59, 59, 29, 30);
    EXPECT_TRUE(p.isValid());
    // The frame is checked against the rate held in the parts, so 29 is the last valid one at 30.
    p.frame = 30;
    EXPECT_FALSE(p.partIsValid(RtTimecodePartFrame));
    EXPECT_FALSE(p.isValid());
    p.frame = 0;
    p.minute = -1;
    EXPECT_FALSE(p.isValid());
}

// Each statement runs in a child process that must die. The anchored pattern requires the message
// to be the whole error output; an empty pattern accepts whatever is printed.
TEST(RtTimecodeDeathTest, ProgrammingErrorsAbort)
{
    EXPECT_DEATH(RtTimecodePartMax(RtTimecodePartInvalid, 30), "^Invalid timecode part\\.\n$");
    EXPECT_DEATH(RtTimecodePartName(RtTimecodePartInvalid), "^Invalid timecode part\\.\n$");
    EXPECT_DEATH(RtTimecodePartIndex(RtTimecodePart(5)), "");
    EXPECT_DEATH(RtTimecodePartOfIndex(4), "");
    EXPECT_DEATH(RtFrameRateName(RtFrameRateCount), "");
    EXPECT_DEATH(RtFrameRateValue(RtFrameRateCount), "");
}

TEST(RtTimecode, DropFrameCountsAndText)
{
    RtTimecodeParts p;
    // Minute 0 holds counts 0 to 1799. Count 1800 opens minute 1, where the numbers 0 and 1 are
    // skipped, so it is called frame 2.
    p.setFromFrameCount(1800, 30, true);
    EXPECT_EQ(p, RtTimecodeParts(0, 1, 0, 2, 30));
    EXPECT_EQ(p.toFrameCount(30, true), 1800);
    // The first flag puts a semicolon before the frame, and a negative fraction leaves the
    // fraction out.
    const RtStr text = p.format(true, false, -1.0f);
    EXPECT_EQ(text, "00:01:00;02");

    RtTimecodeParts back;
    bool dropFrame = false;
    ASSERT_TRUE(RtParseTimecode(text, back, nullptr, &dropFrame, false));
    EXPECT_TRUE(dropFrame);
    // The text carries no rate, so the count is taken with 30 passed in.
    EXPECT_EQ(back.toFrameCount(30, dropFrame), 1800);

    // Ten minutes hold 1800 + 9 * 1798 = 17982 frames. A minute divisible by ten skips nothing, so
    // this count lands exactly on frame 0.
    p.setFromFrameCount(17982, 30, true);
    EXPECT_EQ(p, RtTimecodeParts(0, 10, 0, 0, 30));
    p.setFromFrameCount(17981, 30, true);
    EXPECT_EQ(p, RtTimecodeParts(0, 9, 59, 29, 30));
}

// The day length is 144 blocks of ten minutes with 17982 frames each. Every sampled count must
// become valid parts and convert back to itself.
TEST(RtTimecode, DropFrameRoundTripsOverADay)
{
    // 24 hours of 29.97 drop-frame hold 2589408 frames.
    const int dayFrames = 2589408;
    RtTimecodeParts p;
    // Steps of seven keep the loop short and still move through the frame numbers, as 7 and 30
    // share no factor.
    for (int count = 0; count < dayFrames; count += 7) {
        p.setFromFrameCount(count, 30, true);
        // Asserts rather than expects, so that a defect stops at the first bad count instead of
        // printing hundreds of thousands of failures.
        ASSERT_TRUE(p.isValid()) << count;
        // Frame numbers 0 and 1 do not exist in a minute not divisible by ten.
        if (p.second == 0 && p.minute % 10 != 0) {
            ASSERT_GE(p.frame, 2) << count;
        }
        ASSERT_EQ(p.toFrameCount(30, true), count);
    }
    p.setFromFrameCount(dayFrames - 1, 30, true);
    EXPECT_EQ(p, RtTimecodeParts(23, 59, 59, 29, 30));
    // The end of the drop-frame day is midnight again, not hour 24.
    p.setFromFrameCount(dayFrames, 30, true);
    EXPECT_EQ(p, RtTimecodeParts(0, 0, 0, 0, 30));
    // A count from the longer non-drop day, 2591999, lies past the end of the drop-frame day and
    // must still give valid parts.
    p.setFromFrameCount(30 * 86400 - 1, 30, true);
    EXPECT_TRUE(p.isValid());
}

TEST(RtTimecode, NonDropCountsSecondsAndDayWrap)
{
    RtTimecodeParts p;
    // Counts outside the day wrap both ways: -1 is the last frame of the day before, and a full
    // day of frames is midnight.
    p.setFromFrameCount(-1, 30, false);
    EXPECT_EQ(p, RtTimecodeParts(23, 59, 59, 29, 30));
    p.setFromFrameCount(30 * 86400, 30, false);
    EXPECT_EQ(p, RtTimecodeParts(0, 0, 0, 0, 30));
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds; the other 7 frames at 25 add 0.28 seconds
    // in the check below.
    p.setFromFrameCount(25 * 3723 + 7, 25, false);
    EXPECT_EQ(p, RtTimecodeParts(1, 2, 3, 7, 25));
    EXPECT_EQ(p.toFrameCount(25, false), 25 * 3723 + 7);
    EXPECT_DOUBLE_EQ(p.toSeconds(25), 3723.28);
    // 3661 whole seconds give 1:01:01, and the remaining half second is 15 frames at 30.
    p.setFromSeconds(30, 3661.5);
    EXPECT_EQ(p, RtTimecodeParts(1, 1, 1, 15, 30));
}

TEST(RtTimecode, IncrementDecrementNormalize)
{
    struct Case {
        RtTimecodeParts from;
        bool up;
        RtTimecodeParts to;
    };
    // Covers carries and borrows through second, minute and hour, and the wrap at midnight in both
    // directions.
    const Case cases[] = {
        {{23, 59, 59, 29, 30}, true, {0, 0, 0, 0, 30}},
        {{1, 2, 3, 4, 30}, true, {1, 2, 3, 5, 30}},
        {{1, 2, 59, 29, 30}, true, {1, 3, 0, 0, 30}},
        {{0, 0, 0, 0, 30}, false, {23, 59, 59, 29, 30}},
        {{1, 1, 0, 0, 30}, false, {1, 0, 59, 29, 30}},
        {{1, 1, 5, 0, 30}, false, {1, 1, 4, 29, 30}},
    };
    for (const Case& c : cases) {
        RtTimecodeParts p = c.from;
        if (c.up)
            p.increment(30);
        else
            p.decrement(30);
        EXPECT_EQ(p, c.to) << RtTimecodeParts(c.from).format(true).c_str();
    }

    // One surplus frame carries all the way up: frame 30 becomes 0, then second and minute roll
    // over from 59 into the next hour.
    RtTimecodeParts n(0, 59, 59, 30, 30);
    n.normalize(30);
    EXPECT_EQ(n, RtTimecodeParts(1, 0, 0, 0, 30));
    n = RtTimecodeParts(23, 59, 59, 30, 30);
    n.normalize(30);
    EXPECT_EQ(n, RtTimecodeParts(0, 0, 0, 0, 30));  // carry out of the hour dropped
    // 65 - 30 leaves 35 with one second carried, so the result is still out of range. Callers
    // cannot rely on normalize for more than one step of excess.
    n = RtTimecodeParts(1, 2, 3, 65, 30);
    n.normalize(30);
    EXPECT_EQ(n, RtTimecodeParts(1, 2, 4, 35, 30));  // reduced once only
    // Negative fields are left as they are; nothing is borrowed.
    n = RtTimecodeParts(1, -2, 3, 4, 30);
    n.normalize(30);
    EXPECT_EQ(n, RtTimecodeParts(1, -2, 3, 4, 30));
}

TEST(RtTimecode, Format)
{
    const RtTimecode v = tc(1, 2, 3, 4, 25);
    // In the four-argument form the first flag selects the semicolon and the second shows the
    // rate. The fraction is written with four decimals.
    EXPECT_EQ(RtFormatTimecode(v, false, true, 0.5f), "01:02:03:04.5000/25");
    EXPECT_EQ(RtFormatTimecode(v, true, true, 0.25f), "01:02:03;04.2500/25");
    // In the two-argument form the flag shows the rate; the separator stays a colon.
    EXPECT_EQ(RtFormatTimecode(v, false), "01:02:03:04");
    EXPECT_EQ(RtFormatTimecode(v, true), "01:02:03:04/25");
    // A rate of 0 is not written even when asked for.
    EXPECT_EQ(RtFormatTimecode(tc(1, 2, 3, 4, 0), true), "01:02:03:04");
    // A fraction of zero is still printed, in contrast to a negative one. Two digits are a minimum
    // width, so frame 120 takes three.
    EXPECT_EQ(RtTimecodeParts(10, 0, 0, 120, 0).format(false, false, 0.0f), "10:00:00:120.0000");
}

TEST_F(RtTimecodeParse, AcceptedTexts)
{
    struct Case {
        const char* text;
        RtTimecodeParts parts;
        float fraction;
        bool dropFrame;
    };
    // A fraction of -1 means that the text had none, while a bare trailing point gives 0. Without
    // a rate, frames up to 156 are accepted.
    const Case cases[] = {
        {"10:00:00;00/30", {10, 0, 0, 0, 30}, -1.0f, true},
        {"01:02:03:04.5/25", {1, 2, 3, 4, 25}, 0.5f, false},
        {"01:02:03:04", {1, 2, 3, 4, 0}, -1.0f, false},
        {"01:02:03:156", {1, 2, 3, 156, 0}, -1.0f, false},
        {"1:2:3:4.", {1, 2, 3, 4, 0}, 0.0f, false},
        {"23:59:59:156/157", {23, 59, 59, 156, 157}, -1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RtTimecodeParts p;
        // Both outputs start with values the case does not expect, so a parser that left them
        // untouched would fail.
        float fraction = 7.0f;
        bool dropFrame = !c.dropFrame;
        ASSERT_TRUE(RtParseTimecode(RtStr(c.text), p, &fraction, &dropFrame, true));
        EXPECT_EQ(p, c.parts);
        EXPECT_EQ(fraction, c.fraction);
        EXPECT_EQ(dropFrame, c.dropFrame);
        EXPECT_FALSE(RtGlobalStatus.hasRecords());

        RtTimecode packed = 0;
        // The packed form must agree with packing the separate fields.
        ASSERT_TRUE(RtParseTimecode(RtStr(c.text), packed, true));
        EXPECT_EQ(packed, c.parts.pack());
    }
}

TEST_F(RtTimecodeParse, ReportedErrors)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Each text breaks one rule and names the field at fault. 4294967297 is 2^32 + 1, which would
    // pass as hour 1 if cut to 32 bits. The row with percent signs shows that input is quoted as
    // data and not used as a format.
    const Case cases[] = {
        {"24:00:00:00/30", "Invalid value (24) for hour.  Valid range of value is 0-23."},
        {"01:02:03:30/30", "Invalid value (30) for frame.  Valid range of value is 0-29."},
        {"01:02:03:157", "Invalid value (157) for frame.  Valid range of value is 0-156."},
        {"01:60:03:00", "Invalid value (60) for minute.  Valid range of value is 0-59."},
        {"-1:00:03:00", "Invalid value (-1) for hour.  Valid range of value is 0-23."},
        {"4294967297:00:00:00",
         "Invalid value (4294967297) for hour.  Valid range of value is 0-23."},
        {"01:02;03:04", "Expecting separator character ';' after minute."},
        {"01-02", "Expecting separator character '-' after hour."},
        {"01:02:03:04/200", "The timecode frame rate cannot be greater than 157."},
        {"01:02:03:04/158", "The timecode frame rate cannot be greater than 157."},
        {"01:02:03:04/", "No value given for timecode frame rate."},
        {"01:02:03:04/0", "Invalid value \"0\" given for timecode frame rate."},
        {"01:02:03:04/2x", "Invalid value \"2x\" given for timecode frame rate."},
        {"01:02:03:04/30/2", "Invalid value \"30/2\" given for timecode frame rate."},
        {"01:02", "No value given for second."},
        {"01:02:03:", "No value given for frame."},
        {"", "No value given for hour."},
        {"01::03:04", "No value given for minute."},
        {"01:xx:03:04", "Invalid value (xx) for minute."},
        {"01:02:03:zz", "Invalid value (zz) for frame."},
        {"01:02:03:04 ", "Unexpected extra characters \" \" in timecode."},
        {"01:02:03:04:05", "Unexpected extra characters \":05\" in timecode."},
        {" 01:02:03:04", "Invalid character ' ' in timecode."},
        {"01:\t02:03:04", "Invalid character ' ' in timecode."},
        {"01:02:03:04.5x", "Invalid value \".5x\" for timecode fraction."},
        {"01:02:03:04.5e3", "Invalid value \".5e3\" for timecode fraction."},
        {"01:02:03:04%s%n", "Unexpected extra characters \"%s%n\" in timecode."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RtTimecodeParts p;
        EXPECT_FALSE(RtParseTimecode(RtStr(c.text), p, true));
        ASSERT_TRUE(RtGlobalStatus.hasRecords());
        EXPECT_TRUE(RtGlobalStatus.newest()->isError());
        // One record per failure.
        EXPECT_EQ(RtTest::messages(RtGlobalStatus), std::vector<std::string>{c.message});
        // Emptied before the second call, which has reporting turned off and must add nothing.
        RtGlobalStatus.clear();

        EXPECT_FALSE(RtParseTimecode(RtStr(c.text), p, false));
        EXPECT_FALSE(RtGlobalStatus.hasRecords());
    }
}

TEST_F(RtTimecodeParse, FailureKeepsFieldsReadAndPacksNothing)
{
    RtTimecodeParts p;
    EXPECT_FALSE(RtParseTimecode(RtStr("01:02:75:00/30"), p, false));
    // Fields are stored before their range is checked, so 75 is visible here. Reading stopped
    // there, which leaves frame and rate at 0 although the text names a rate.
    EXPECT_EQ(p, RtTimecodeParts(1, 2, 75, 0, 0));

    RtTimecode packed = 12345;
    float fraction = 0.0f;
    bool dropFrame = false;
    // Frame 99 is too large for rate 30. The packed value keeps its old content on failure, but
    // the fraction has already been set to -1 for a text without one.
    EXPECT_FALSE(RtParseTimecode(RtStr("01:02:03;99/30"), packed, &fraction, &dropFrame, false));
    EXPECT_EQ(packed, 12345);
    EXPECT_EQ(fraction, -1.0f);

    EXPECT_FALSE(RtParseTimecode(RtStr(), p, false));  // a null text is empty
}

TEST(RtTimecode, AddFramesDifferenceCompare)
{
    EXPECT_EQ(RtAddFrames(tc(0, 0, 59, 29, 30), 1), tc(0, 1, 0, 0, 30));
    EXPECT_EQ(RtAddFrames(tc(0, 0, 0, 0, 30), -1), tc(23, 59, 59, 29, 30));
    // 25 * 60 frames are one minute at the timecode's own rate of 25.
    EXPECT_EQ(RtAddFrames(tc(1, 0, 0, 0, 25), 25 * 60), tc(1, 1, 0, 0, 25));

    // The result is in seconds, first minus second, taken the short way around midnight: 00:00:01
    // is 2 seconds after 23:59:59, not almost a day before it.
    EXPECT_DOUBLE_EQ(RtTimecodeDifference(tc(0, 0, 1, 0, 30), tc(23, 59, 59, 0, 30), 30), 2.0);
    EXPECT_DOUBLE_EQ(RtTimecodeDifference(tc(23, 59, 59, 0, 30), tc(0, 0, 1, 0, 30), 30), -2.0);
    // Without a rate argument the 15 frames are counted at the timecode's own rate: 15 / 30 = 0.5
    // seconds.
    EXPECT_DOUBLE_EQ(RtTimecodeDifference(tc(1, 0, 0, 15, 30), tc(1, 0, 0, 0, 25)), 0.5);

    // Compares the time fields and ignores the rate, which comparing packed values would not do.
    EXPECT_EQ(RtCompareTimecodes(tc(1, 2, 3, 4, 25), tc(1, 2, 3, 4, 30)), 0);
    EXPECT_EQ(RtCompareTimecodes(tc(1, 2, 3, 4, 30), tc(1, 2, 3, 5, 25)), -1);
    EXPECT_EQ(RtCompareTimecodes(tc(2, 0, 0, 0, 30), tc(1, 59, 59, 29, 30)), 1);
}

TEST(RtTimecode, Interpolate)
{
    const RtTimecode a = tc(1, 0, 0, 10, 30), b = tc(1, 0, 0, 11, 30);
    RtTimecode out = 0;
    float f = 0.0f;
    // Between two fractions of the same frame: 0.2 + 0.5 * (0.6 - 0.2) = 0.4.
    RtInterpolateTimecode(out, f, a, a, 0.2f, 0.6f, 0.5f);
    EXPECT_EQ(out, a);
    EXPECT_FLOAT_EQ(f, 0.4f);
    // From 10.8 to 11.2, halfway is 11.0, so the sum has to carry into the next frame.
    RtInterpolateTimecode(out, f, a, b, 0.8f, 0.2f, 0.5f);
    EXPECT_EQ(out, b);
    EXPECT_NEAR(f, 0.0f, 1e-6);
    // A quarter of the way from 10.2 to 11.2 is 10.45, which stays in the first frame.
    RtInterpolateTimecode(out, f, a, b, 0.2f, 0.2f, 0.25f);
    EXPECT_EQ(out, a);
    EXPECT_FLOAT_EQ(f, 0.45f);
}

TEST(RtTimecode, TimecodeForFrame)
{
    float fraction = -5.0f;
    // Two motion frames per timecode frame.
    EXPECT_EQ(RtTimecodeForFrame(RtStr("01:00:00:00/25"), false, 1, 4, &fraction, 30.0f, 60.0f),
              tc(1, 0, 0, 1, 30));
    EXPECT_FLOAT_EQ(fraction, 0.5f);
    // One motion frame back is -0.5, expressed as the previous timecode frame plus 0.5, so the
    // fraction is not negative.
    EXPECT_EQ(RtTimecodeForFrame(RtStr("01:00:00:00"), false, 1, 0, &fraction, 30.0f, 60.0f),
              tc(0, 59, 59, 29, 30));
    EXPECT_FLOAT_EQ(fraction, 0.5f);
    // Drop-frame counting goes from 59;29 straight to frame 2 of the next minute. The rate 29.97
    // is stored as 30, and the fraction may be left out.
    EXPECT_EQ(RtTimecodeForFrame(RtStr("00:00:59;29"), true, 10, 11, nullptr, 29.97f, 29.97f),
              tc(0, 1, 0, 2, 30));
    // A zero motion frame rate gives the known frame's own timecode.
    EXPECT_EQ(RtTimecodeForFrame(RtStr("01:00:00:00"), false, 1, 9, &fraction, 30.0f, 0.0f),
              tc(1, 0, 0, 0, 30));
}

// A text that fails to parse keeps the fields read before the error, however
// far out of range; counting frames from them must stay defined arithmetic
// (the sanitizer build aborts on signed overflow).
TEST(RtTimecode, TimecodeForFrameOfOutOfRangeText)
{
    // One day over: the frame count wraps back into the day.
    EXPECT_EQ(RtTimecodeForFrame(RtStr("25:00:00:00"), false, 1, 1, nullptr, 30.0f, 30.0f),
              tc(1, 0, 0, 0, 30));
    // Results are not compared. At 30 frames a second, 23016 hours are 2485728000 frames, more
    // than a signed 32-bit integer holds.
    for (const char* text :
         {"23016:02", "2147483647:59:59:99", "-2147483648:00", "00:00:00;2147483647"}) {
        SCOPED_TRACE(text);
        RtTimecodeForFrame(RtStr(text), false, 1, 100, nullptr, 30.0f, 60.0f);
        RtTimecodeForFrame(RtStr(text), true, 1, 100, nullptr, 29.97f, 29.97f);
    }
}

TEST(RtTimecodeStripe, TimecodeOfFrame)
{
    // Motion frame 1 carries 01:00:00:00, and each motion frame advances half a timecode frame.
    const RtTimecodeStripe s(RtFractionalTimecode(tc(1, 0, 0, 0, 30), 0.0f), 1, 29.97f, 59.94f);
    struct Case {
        int frame;
        RtTimecode timecode;
        float fraction;
    };
    // Frames before the reference count backwards with fractions kept from 0 up to 1. The last
    // case is 3600 motion frames on, or 1800 timecode frames: exactly one minute, because stripes
    // do not drop frames.
    const Case cases[] = {
        {1, tc(1, 0, 0, 0, 30), 0.0f},
        {2, tc(1, 0, 0, 0, 30), 0.5f},
        {3, tc(1, 0, 0, 1, 30), 0.0f},
        {0, tc(0, 59, 59, 29, 30), 0.5f},
        {-1, tc(0, 59, 59, 29, 30), 0.0f},
        {1 + 2 * 30 * 60, tc(1, 1, 0, 0, 30), 0.0f},
    };
    for (const Case& c : cases) {
        const RtFractionalTimecode r = s.timecodeOfFrame(c.frame);
        EXPECT_EQ(r.timecode, c.timecode) << c.frame;
        EXPECT_FLOAT_EQ(r.fraction, c.fraction) << c.frame;
    }
    // The reference's own fraction takes part: 0.5 plus half a frame carries into the next one.
    const RtTimecodeStripe half(RtFractionalTimecode(tc(1, 0, 0, 0, 30), 0.5f), 1, 30.0f, 60.0f);
    EXPECT_EQ(half.timecodeOfFrame(2).timecode, tc(1, 0, 0, 1, 30));
    EXPECT_FLOAT_EQ(half.timecodeOfFrame(2).fraction, 0.0f);
}

// Frame numbers come from motion files; extreme ones must stay defined
// arithmetic (the sanitizer build aborts on signed overflow).
TEST(RtTimecodeStripe, ExtremeFramesStayDefined)
{
    // Each motion frame is 157 timecode frames here, so the largest offsets far exceed 32 bits.
    // The ratio is whole, which is why the fraction must be exactly 0.
    const RtTimecodeStripe s(RtFractionalTimecode(tc(1, 0, 0, 0, 30), 0.0f), 1, 157.0f, 1.0f);
    for (int frame : {INT_MIN, INT_MAX, -1000000000, 1000000000}) {
        const RtFractionalTimecode r = s.timecodeOfFrame(frame);
        EXPECT_EQ(r.fraction, 0.0f) << frame;
    }
    // The distance from INT_MAX to INT_MIN + 1 is -4294967294, so the subtraction itself does not
    // fit an int.
    const RtTimecodeStripe back(RtFractionalTimecode(tc(1, 0, 0, 0, 30), 0.0f), INT_MAX, 30.0f,
                                30.0f);
    EXPECT_EQ(back.timecodeOfFrame(INT_MIN + 1).fraction, 0.0f);
    RtAddFrames(tc(23, 59, 59, 29, 30), INT_MAX);  // only has to stay defined
}

TEST(RtTimecodeStripe, CandidatesAndBest)
{
    RtDArray<RtTimecodeFrame> none;
    // Without any pairs there are no candidates, and the best stripe is timecode 0 with fraction
    // 0.
    EXPECT_EQ(RtTimecodeStripeCandidates(none, 30.0f, 60.0f).count, 0);
    const RtFractionalTimecode empty = RtBestTimecodeStripe(none, 30.0f, 60.0f);
    EXPECT_EQ(empty.timecode, 0);
    EXPECT_EQ(empty.fraction, 0.0f);

    // Pairs that all agree with one stripe, rates given without their rate.
    const RtTimecodeStripe truth(RtFractionalTimecode(tc(1, 0, 0, 10, 30), 0.0f), 1, 30.0f, 60.0f);
    RtDArray<RtTimecodeFrame> pairs;
    for (int frame : {1, 3, 5, 10, 3}) {
        // Pairs keep whole timecodes, so the fraction is lost: motion frame 10 lies at 14.5 but is
        // recorded as 14. Clearing the rate shows that the rate argument is used instead.
        RtTimecode t = truth.timecodeOfFrame(frame).timecode;
        RtSetTimecodeRate(t, 0);
        pairs.append(RtTimecodeFrame(t, frame));
    }
    const RtDArray<RtFractionalTimecode> cands = RtTimecodeStripeCandidates(pairs, 30.0f, 60.0f);
    ASSERT_EQ(cands.count, 2);  // duplicates held once, in ascending order
    // Each pair is traced back to motion frame 1. Frame 10 gives 14 - 4.5 = 9.5, which is this
    // candidate; the odd frames all give exactly 10.
    EXPECT_EQ(cands.data[0].timecode, tc(1, 0, 0, 9, 30));
    EXPECT_FLOAT_EQ(cands.data[0].fraction, 0.5f);
    EXPECT_EQ(cands.data[1].timecode, tc(1, 0, 0, 10, 30));
    EXPECT_EQ(cands.data[1].fraction, 0.0f);

    const RtFractionalTimecode best = RtBestTimecodeStripe(pairs, 30.0f, 60.0f);
    EXPECT_EQ(best.timecode, truth.timecodeOfFrame(1).timecode);
    EXPECT_EQ(best.fraction, 0.0f);
    EXPECT_EQ(RtTimecodeStripe(best, 1, 30.0f, 60.0f).countMismatches(pairs), 0);
    // Starting from 9.5, frames 1, 3, 5 and the second 3 fall one timecode frame short; frame 10
    // alone agrees.
    EXPECT_EQ(RtTimecodeStripe(cands.data[0], 1, 30.0f, 60.0f).countMismatches(pairs), 4);
}

TEST(RtTimecodeStripe, CandidateFractionRaisedAndTiesGoToTheLater)
{
    // 29.97 timecode against 30 motion frames: a step back of one frame
    // leaves 30/30030 of a timecode frame, raised to 0.01.
    RtDArray<RtTimecodeFrame> one;
    one.append(RtTimecodeFrame(tc(1, 0, 0, 5, 30), 2));
    const RtDArray<RtFractionalTimecode> c = RtTimecodeStripeCandidates(one, 29.97f, 30.0f);
    ASSERT_EQ(c.count, 1);
    EXPECT_EQ(c.data[0].timecode, tc(1, 0, 0, 4, 30));
    EXPECT_FLOAT_EQ(c.data[0].fraction, 0.01f);

    RtDArray<RtTimecodeFrame> conflict;
    // Two timecodes claim the same motion frame, so each candidate contradicts one pair. The later
    // timecode wins the tie, although it was not appended last.
    conflict.append(RtTimecodeFrame(tc(1, 0, 0, 5, 30), 1));
    conflict.append(RtTimecodeFrame(tc(1, 0, 0, 0, 30), 1));
    EXPECT_EQ(RtBestTimecodeStripe(conflict, 30.0f, 30.0f).timecode, tc(1, 0, 0, 5, 30));
}

TEST(RtFrameRate, Table)
{
    const char* names[] = {"23.976", "24", "25", "29.97", "29.97df",
                           "30", "47.952", "48", "59.94", "60"};
    // Compared for exact equality, so these literals must round to the same floats as the table.
    const float rates[] = {23.976023f, 24, 25, 29.970028f, 29.970028f,
                           30, 47.952045f, 48, 59.940056f, 60};
    for (int i = 0; i < RtFrameRateCount; ++i) {
        const RtFrameRateCode code = RtFrameRateCode(i);
        EXPECT_EQ(RtFrameRateName(code), names[i]);
        EXPECT_EQ(RtFrameRateValue(code), rates[i]) << i;
        EXPECT_EQ(RtFrameRateCodeFromName(RtStr(names[i])), code);
        float r = 0;
        // Starts as true, so the call has to write false for the nine entries that are not
        // drop-frame.
        bool df = true;
        RtFrameRateOfCode(&r, &df, code);
        EXPECT_EQ(r, rates[i]);
        EXPECT_EQ(df, i == 4);
    }
    EXPECT_EQ(RtFrameRateValue(RtFrameRate23_976), 24.0f / 1.001f);
    // The entry lies just below the float nearest to 30 / 1.001, so comparing the two for equality
    // fails.
    EXPECT_LT(RtFrameRateValue(RtFrameRate29_97), float(30.0 / 1.001));
    EXPECT_TRUE(RtFrameRateName(RtFrameRateNone).isNull());
    EXPECT_EQ(RtFrameRateValue(RtFrameRateNone), 0.0f);
    // Names are matched as text, not as numbers: an extra zero or a different case finds nothing.
    EXPECT_EQ(RtFrameRateCodeFromName(RtStr("29.970")), RtFrameRateNone);
    EXPECT_EQ(RtFrameRateCodeFromName(RtStr("29.97DF")), RtFrameRateNone);
    EXPECT_EQ(RtFrameRateCodeFromName(RtStr()), RtFrameRateNone);
}

TEST(RtFrameRate, FindAndSnap)
{
    // The second flag asks for a match with a small tolerance: 29.97 finds the entry of 29.970028,
    // while 26 finds none.
    EXPECT_EQ(RtFindFrameRateCode(false, true, 29.97f), RtFrameRate29_97);
    EXPECT_EQ(RtFindFrameRateCode(true, true, 29.97f), RtFrameRate29_97DF);
    EXPECT_EQ(RtFindFrameRateCode(false, true, 26.0f), RtFrameRateNone);
    // Without that flag the nearest rate is chosen, but 10 is too far from all of them. For
    // drop-frame, 29.97df is the sole choice, even for 40.
    EXPECT_EQ(RtFindFrameRateCode(false, false, 26.0f), RtFrameRate25);
    EXPECT_EQ(RtFindFrameRateCode(false, false, 10.0f), RtFrameRateNone);
    EXPECT_EQ(RtFindFrameRateCode(true, false, 40.0f), RtFrameRate29_97DF);

    struct Case {
        bool dropFrame;
        float rate, snapped;
    };
    // Snapping goes up to the next rate in the table, not to the nearest: 26 becomes 29.97 and 49
    // becomes 59.94. Rates above the table come down to 60, drop-frame gives 29.97, and a value
    // within a small tolerance, such as 25.00005, is returned unchanged.
    const Case cases[] = {
        {false, 26.0f, 29.970028f}, {false, 29.98f, 30.0f}, {false, 10.0f, 23.976023f},
        {false, 75.0f, 60.0f},      {true, 25.0f, 29.970028f}, {false, 25.00005f, 25.00005f},
        {false, 49.0f, 59.940056f}, {false, 59.95f, 60.0f},  {false, 24.5f, 25.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RtSnapFrameRate(c.dropFrame, c.rate), c.snapped) << c.dropFrame << " " << c.rate;
}
