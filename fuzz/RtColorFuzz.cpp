// Colour text: the scanner, the whole-text test and the keyword value parser
// on arbitrary text; a "#rrggbb" colour found must format back to its text.
#include <cctype>
#include <cstring>

#include "base/RtColor.h"
#include "base/RtReadTag.h"
#include "fuzz/RtFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RtFuzzInput input(data, size);
    const char* text = input.text();
    int length = int(std::strlen(text));

    int pixel = -1, start = -1, end = -1;
    if (RtScanColorText(&pixel, &start, &end, text)) {
        RT_FUZZ_CHECK(start >= 0 && start < end && end <= length);
        if (text[start] == '#') {
            RT_FUZZ_CHECK(end - start == 7);
            RtStr hex = RtFormatHexColor(pixel);
            RtStr found(text + start, 7);
            RT_FUZZ_CHECK(hex == found.toLower());
        } else {
            RT_FUZZ_CHECK(text[start] == '0' && text[start + 1] == 'x');
        }
        int whole = -1;
        RT_FUZZ_CHECK(RtIsColorText(&whole, text) == (start == 0 && end == length));
    } else {
        int whole = 12345;
        RT_FUZZ_CHECK(!RtIsColorText(&whole, text) && whole == 12345);
    }

    RtStr value(text);
    int parsed = 0;
    RtParseColor(value, &parsed);
    RtFuzzClearStatus();
    return 0;
}
