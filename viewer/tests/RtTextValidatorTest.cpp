/*
 * Checks how a validator turns text into a float or an int, which message it gives when it
 * refuses, and how a float is written back as text. The table tests feed one text and range at a
 * time to a fresh Recorder, which collects the messages handed to reportError. Each case compares
 * the returned flag, the output variable, which must keep its starting value on refusal, and the
 * collected messages.
 */
#include <cfloat>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/RtTextValidator.h"

namespace {

class Recorder : public RtTextValidator
{
public:
    explicit Recorder(const char* name) : RtTextValidator(name) {}
    void reportError(const RtStr& message) override { messages.push_back(message.c_str()); }

    std::vector<std::string> messages;
};

// A bound at the end of the type's range counts as no bound when the message is chosen: 5 against
// kLowest to 2 names only the upper limit, while -1 against 0 to 10 names both. FLT_MIN would not
// do for kLowest, since it is the smallest positive normal value.
const float kLowest = -FLT_MAX;
const float kLargest = FLT_MAX;

TEST(RtTextValidatorTest, FloatTextsAndRanges)
{
    // Leading blanks are accepted and trailing ones refused, and a lone blank is invalid rather
    // than missing. Bounds are inclusive, so 0.01 passes a minimum of 0.01f. 1e400 overflows even
    // a double and so never reaches the range check.
    const struct {
        const char* text;
        float min, max;
        bool ok;
        float value;
        const char* message;
    } cases[] = {
        {"2.5", kLowest, kLargest, true, 2.5f, nullptr},
        {"  -7", kLowest, kLargest, true, -7.0f, nullptr},
        {"0.01", 0.01f, kLargest, true, 0.01f, nullptr},
        {"", kLowest, kLargest, false, 0, "No value entered for X."},
        {" ", kLowest, kLargest, false, 0, "Invalid input for X."},
        {"1.5 ", kLowest, kLargest, false, 0, "Invalid input for X."},
        {"3abc", kLowest, kLargest, false, 0, "Invalid input for X."},
        {"1e400", kLowest, kLargest, false, 0, "Invalid input for X."},
        {"nan", kLowest, kLargest, false, 0, "Invalid input for X."},
        // Beyond the float range, but a double: refused against the bound.
        {"1e39", kLowest, kLargest, false, 0,
         "The value of X must be less than or equal to "
         "340282346638528859811704183484516925440.000."},
        {"0.005", 0.01f, kLargest, false, 0,
         "The value of X must be greater than or equal to 0.010."},
        {"5", kLowest, 2.0f, false, 0, "The value of X must be less than or equal to 2.000."},
        {"-1", 0.0f, 10.0f, false, 0, "The valid range for X is 0.000 - 10.000."},
    };
    for (const auto& c : cases) {
        Recorder v("X");
        // No case expects 99, so finding it afterwards proves that a refusal did not write to the
        // output.
        float out = 99.0f;
        EXPECT_EQ(c.ok, v.validateFloat(c.text, &out, c.min, c.max)) << c.text;
        EXPECT_EQ(c.ok ? c.value : 99.0f, out) << c.text;
        EXPECT_EQ(c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{},
                  v.messages)
            << c.text;
    }
}

TEST(RtTextValidatorTest, IntTextsAndRanges)
{
    // A fraction is refused, not cut to 2, and a number too big for an int is invalid input even
    // with the widest range, unlike 1e39 for floats.
    const struct {
        const char* text;
        int min, max;
        bool ok;
        int value;
        const char* message;
    } cases[] = {
        {"42", INT_MIN, INT_MAX, true, 42, nullptr},
        {" 2", 2, 100, true, 2, nullptr},
        {"100", 2, 100, true, 100, nullptr},
        {"", 2, 100, false, 0, "No value entered for Divs X."},
        {"2.5", 2, 100, false, 0, "Invalid input for Divs X."},
        {"7 ", 2, 100, false, 0, "Invalid input for Divs X."},
        {"99999999999", INT_MIN, INT_MAX, false, 0, "Invalid input for Divs X."},
        {"150", 2, 100, false, 0, "The valid range for Divs X is 2 - 100."},
        {"1", 2, INT_MAX, false, 0, "The value of Divs X must be greater than or equal to 2."},
        {"101", INT_MIN, 100, false, 0, "The value of Divs X must be less than or equal to 100."},
    };
    for (const auto& c : cases) {
        Recorder v("Divs X");
        int out = -5;
        EXPECT_EQ(c.ok, v.validateInt(c.text, &out, c.min, c.max)) << c.text;
        EXPECT_EQ(c.ok ? c.value : -5, out) << c.text;
        EXPECT_EQ(c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{},
                  v.messages)
            << c.text;
    }
}

TEST(RtTextValidatorTest, WithoutFieldNameRefusesSilently)
{
    // A null name silences the messages but not the checks: refusals still return false and leave
    // f and i at 1.
    Recorder v(nullptr);
    float f = 1.0f;
    int i = 1;
    EXPECT_FALSE(v.validateFloat("", &f, kLowest, kLargest));
    EXPECT_FALSE(v.validateFloat("x", &f, kLowest, kLargest));
    EXPECT_FALSE(v.validateFloat("0.005", &f, 0.01f, kLargest));
    EXPECT_FALSE(v.validateInt("", &i, 2, 100));
    EXPECT_FALSE(v.validateInt("150", &i, 2, 100));
    EXPECT_TRUE(v.messages.empty());
    EXPECT_EQ(1.0f, f);
    EXPECT_EQ(1, i);
    EXPECT_TRUE(v.validateInt("50", &i, 2, 100));
    EXPECT_EQ(50, i);
}

TEST(RtTextValidatorTest, FloatToTextNeverShowsMinusZero)
{
    // Plain printf formatting gives -0.00 for -0.001 with two decimals; the sign must go once the
    // digits shown are all zero, while -1.25 keeps its own.
    const struct {
        const char* format;
        float x;
        const char* text;
    } cases[] = {
        {"%.2f", -0.001f, "0.00"},
        {"%.2f", -0.0001f, "0.00"},
        {nullptr, -0.0f, "0"},
        {"%g", -0.0f, "0"},
        {"%.3f", 2.5f, "2.500"},
        {"%.2f", -1.25f, "-1.25"},
        {nullptr, 1e-7f, "1e-07"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.text, RtFloatToText(c.format, c.x).c_str())
            << (c.format ? c.format : "null") << " " << c.x;
}

} // namespace
