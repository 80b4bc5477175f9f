// Checking a number typed into a field, and formatting a float for one.
#ifndef RT_TEXT_VALIDATOR_H
#define RT_TEXT_VALIDATOR_H

#include "base/RtStr.h"

// Parses the whole text against a range; a refused text gives a message
// that names the field, which the subclass shows where it belongs. Made on
// the stack for one check, never deleted through this type.
class RtTextValidator
{
public:
    // A null name refuses the same texts without any message.
    explicit RtTextValidator(const char* name = nullptr) : fieldName(name) {}

    virtual void reportError(const RtStr& message) = 0;

    // out is written only when the answer is true. A bound of -FLT_MAX or
    // FLT_MAX (INT_MIN or INT_MAX) leaves that side open.
    bool validateFloat(const RtStr& text, float* out, float min, float max);
    bool validateInt(const RtStr& text, int* out, int min, int max);

    const char* fieldName; // not owned

protected:
    ~RtTextValidator() = default;

private:
    void report(const RtStr& message);
    // The checks both forms share before the number itself; false when the
    // text is refused.
    bool acceptsText(const RtStr& text, bool converted);
};

// x printed with the format ("%g" for null); a value that prints as zero
// prints without a minus sign.
RtStr RtFloatToText(const char* format, float x);

#endif
