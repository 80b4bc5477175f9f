// Timecode text: the parser in all its forms, an accepted timecode formatted
// and parsed again, packed and unpacked, and the timecode of another frame
// derived from the text as the motion code does it.
#include <cmath>

#include "base/RtReadTag.h"
#include "base/RtTimecode.h"
#include "fuzz/RtFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RtFuzzInput input(data, size);
    RtStr text(input.text());

    RtTimecodeParts parts;
    float fraction = 0.0f;
    bool dropFrame = false;
    if (RtParseTimecode(text, parts, &fraction, &dropFrame, true)) {
        RT_FUZZ_CHECK(parts.isValid());
        RT_FUZZ_CHECK(parts.rate >= 0 && parts.rate <= 157);

        RtTimecodeParts again;
        bool dropAgain = false;
        RT_FUZZ_CHECK(RtParseTimecode(parts.format(dropFrame, true, -1.0f), again, nullptr,
                                      &dropAgain, false));
        RT_FUZZ_CHECK(again == parts && dropAgain == dropFrame);
        if (fraction != -1.0f)
            parts.format(dropFrame, true, fraction);

        RtTimecodeParts unpacked;
        RtTimecode tc = parts.pack();
        RtUnpackTimecode(tc, unpacked);
        RT_FUZZ_CHECK(unpacked == parts);
        if (parts.rate > 0) {
            RtTimecode next = RtAddFrames(tc, 1);
            RtTimecodeDifference(next, tc);
            RtCompareTimecodes(next, tc);
            int count = parts.toFrameCount(parts.rate, false);
            RtTimecodeParts back;
            back.setFromFrameCount(count, parts.rate, false);
            RT_FUZZ_CHECK(back == parts);
        }
    }
    RtFuzzClearStatus();

    RtTimecode tc = 0;
    RtParseTimecode(text, tc, false);
    RtParseTimecode(text, tc, nullptr, nullptr, true);
    RtFuzzClearStatus();

    // The text as the timecode of a known frame, as a restriped motion uses it.
    float f = 0.0f;
    RtTimecodeForFrame(text, true, 1, 100, &f, 29.97f, 59.94f);
    RtTimecodeForFrame(text, false, 10, 1, &f, 25.0f, 100.0f);

    RtFrameRateCodeFromName(text);
    RtStr rate = text;
    int code = 0;
    RtParseTimecodeRate(rate, &code, nullptr);
    RtFuzzClearStatus();
    return 0;
}
