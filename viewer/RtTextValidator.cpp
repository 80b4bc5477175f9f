/*
 * Checks typed numbers against a range and prints floats for display. Both validate methods parse
 * first and pass the text with the parse result to acceptsText, then compare the number with the
 * bounds. Messages of either stage go through report to the subclass's reportError.
 */
#include "viewer/RtTextValidator.h"

#include <cfloat>
#include <climits>

void RtTextValidator::report(const RtStr& message)
{
    if (fieldName)
        reportError(message);
}

bool RtTextValidator::acceptsText(const RtStr& text, bool converted)
{
    const char* refusal = nullptr;
    // Tested before the parse result, so an empty text is called missing and not invalid.
    if (text == "")
        refusal = "No value entered for ";
    else if (!converted)
        refusal = "Invalid input for ";
    if (refusal && fieldName)
        report(RtStr(refusal) + fieldName + ".");
    return !refusal;
}

bool RtTextValidator::validateFloat(const RtStr& text, float* out, float min, float max)
{
    double v = 0;
    // The conversion is an argument, so v has been parsed before acceptsText runs.
    if (!acceptsText(text, text.toDouble(v)))
        return false;
    // In double, so that a text beyond the float range is refused, not
    // turned into an infinity.
    if (double(min) <= v && v <= double(max)) {
        *out = float(v);
        return true;
    }
    // The formats below print the name with %s, which must not get a null pointer.
    if (!fieldName)
        return false;
    RtStr message;
    // One open side is enough for a one-sided message: -FLT_MAX and 10 give "less than or equal to
    // 10.000".
    if (min == -FLT_MAX || max == FLT_MAX) {
        if (min != -FLT_MAX)
            message.format("The value of %s must be greater than or equal to %.3f.", fieldName,
                           double(min));
        else
            message.format("The value of %s must be less than or equal to %.3f.", fieldName,
                           double(max));
    } else {
        message.format("The valid range for %s is %.3f - %.3f.", fieldName, double(min),
                       double(max));
    }
    report(message);
    return false;
}

bool RtTextValidator::validateInt(const RtStr& text, int* out, int min, int max)
{
    int v = 0;
    if (!acceptsText(text, text.toInt(v)))
        return false;
    if (min <= v && v <= max) {
        *out = v;
        return true;
    }
    if (!fieldName)
        return false;
    RtStr message;
    if (min != INT_MIN && max != INT_MAX)
        message.format("The valid range for %s is %d - %d.", fieldName, min, max);
    else if (min == INT_MIN)
        message.format("The value of %s must be less than or equal to %d.", fieldName, max);
    else
        message.format("The value of %s must be greater than or equal to %d.", fieldName, min);
    report(message);
    return false;
}

RtStr RtFloatToText(const char* format, float x)
{
    if (!format)
        format = "%g";
    RtStr text;
    text.format(format, double(x));
    float back = 0;
    // With "%.2f", -0.001 prints as "-0.00" and reads back as negative zero, which compares equal
    // to 0 and is printed again as "0.00".
    text.toFloat(back);
    // Printing the value read back keeps a tiny negative number from
    // showing as "-0.00".
    text.format(format, back == 0 ? 0.0 : double(back));
    return text;
}
