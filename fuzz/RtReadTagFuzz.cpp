// Keyword-file reader: every entry of an arbitrary text until the end or the
// first error, typed values taken off each value with the value parsers, and
// the text scanned once more as a block held in memory.
#include <cstring>

#include "base/RtList.h"
#include "base/RtPoint.h"
#include "base/RtReadTag.h"
#include "fuzz/RtFuzzSupport.h"

namespace {

// Takes values off the text with the parsers in turn until it is used up;
// a step that takes nothing drops one character, so every text ends.
void parseValues(const RtStr& value, RtStatus* status)
{
    RtStr text = value;
    for (int step = 0; !text.isNull() && text.length() > 0; ++step) {
        int before = text.length();
        bool ok = false;
        long l;
        int i = 0;
        unsigned long ul;
        uint32_t u32;
        unsigned long long u64;
        double d;
        float f = 0.0f;
        RtPoint p;
        RtStr s;
        switch (step % 14) {
        case 0: ok = RtParseLong(text, &l, status); break;
        case 1: ok = RtParseDouble(text, &d, true, status); break;
        case 2: ok = RtParseFloat(text, &f); break;
        case 3: ok = RtParseVector(text, p, status); break;
        case 4: ok = RtParseQuotedString(text, s, status); break;
        case 5: ok = !RtParseIdentifier(text, status).isNull(); break;
        case 6: ok = RtParseInt(text, &i); break;
        case 7: ok = RtParseUnsignedLong(text, &ul) || RtParseUnsignedLong(text, &u32) ||
                     RtParseUnsignedLong(text, &u64);
            break;
        case 8: ok = RtParseColor(text, &i); break;
        case 9: ok = RtParseBool(text, &i, status); break;
        case 10: ok = RtParseTimecodeRate(text, &i, status); break;
        case 11: ok = RtParseToken(text, " \t:=", s, status); break;
        case 12: ok = RtParseSingleQuotedString(text, s) || RtParseUpTo(text, '=', s); break;
        case 13:
            RtSkipWhitespaceAndComments(text, true, step & 1);
            ok = RtIsOptionWord(text) || RtIdentifierLength(text) > 0;
            break;
        }
        (void)ok;
        if (!text.isNull() && text.length() >= before && text.length() > 0)
            text = text.mid(1);
    }

    RtStr list = value;
    RtList<RtPoint> points;
    RtParseVectorList(list, points);
    points.deleteAll();

    RtStr lines = value;
    while (!lines.isNull() && lines.length() > 0)
        RtSkipLine(lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RtFuzzInput input(data, size);
    RtStatus status;

    std::istream& in = input.stream();
    for (;;) {
        RtStr tag, value;
        bool isValue = false;
        if (!RtReadTag(in, tag, value, &isValue, &status) || tag.isNull())
            break;
        RT_FUZZ_CHECK(!value.isNull());
        parseValues(value, &status);
    }
    RtFuzzClearStatus(&status);

    // The whole text as the content of a block whose opening line was taken.
    const char* text = input.text();
    RtTagBlockBounds b = RtFindTagBlockEnd(text, "FUZZ", &status);
    const char* end = text + std::strlen(text);
    RT_FUZZ_CHECK(b.contentEnd >= text && b.contentEnd <= end);
    RT_FUZZ_CHECK(b.next >= b.contentEnd && b.next <= end);
    if (!status.newestIsError())
        RT_FUZZ_CHECK(*b.contentEnd == '}');

    RtFuzzClearStatus(&status);
    return 0;
}
