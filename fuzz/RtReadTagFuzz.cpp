// Keyword-file reader: every entry of an arbitrary text until the end or the
// first error, typed values taken off each value with the value parsers, and
// the text taken as the content of a block, both in memory and from a stream;
// where plain lines stop, and the quiet float parser against the general one.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/RtList.h"
#include "base/RtNumberText.h"
#include "base/RtPoint.h"
#include "base/RtReadTag.h"
#include "base/RtSStream.h"
#include "fuzz/RtFuzzSupport.h"

namespace {

// Takes values off the text with the parsers in turn until it is used up;
// a step that takes nothing drops one character, so every text ends.
void parseValues(const RtStr& value, RtStatus* status)
{
    RtStr text = value;
    // Enough steps for every parser to meet every kind of value; the rest of
    // a long value would only repeat them.
    for (int step = 0; step < 512 && !text.isNull() && text.length() > 0; ++step) {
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

// The text reader against RtReadTag on an RtISStream over the same text:
// the same results, entries and messages, also a block level down, read
// from the value and from the entry; kept values stay as they were and a
// block read in place gives the value exactly on request. A reader that may
// change its text (a copy) reads the same.
void compareTextReader(const std::string& text, int depth, RtTagTextReader::Values values,
                       bool writable, const RtTagEntry* block = nullptr)
{
    RtISStream in(text.c_str());
    std::string own = text;
    std::unique_ptr<RtTagTextReader> made(block      ? new RtTagTextReader(*block)
                                          : writable ? new RtTagTextReader(&own[0], own.size(), values)
                                                     : new RtTagTextReader(text, values));
    RtTagTextReader& reader = *made;
    RtStatus byStream, byText;
    std::vector<std::pair<std::string_view, std::string>> kept;
    for (int n = 0; n < 4096; ++n) {
        RtStr tag, value;
        bool isValue = true;
        const bool streamOk = RtReadTag(in, tag, value, &isValue, &byStream);
        RtTagEntry entry;
        const bool textOk = reader.read(entry, &byText);
        RT_FUZZ_CHECK(textOk == streamOk);
        const RtStatusRecord* a = byStream.newest();
        const RtStatusRecord* b = byText.newest();
        RT_FUZZ_CHECK((a == nullptr) == (b == nullptr));
        if (a)
            RT_FUZZ_CHECK(a->message() == b->message());
        if (!streamOk)
            break;
        RT_FUZZ_CHECK(entry.found == !tag.isNull());
        if (!entry.found)
            break;
        RT_FUZZ_CHECK(entry.tag == std::string_view(tag.c_str(), size_t(tag.length())));
        const std::string v(value.c_str(), size_t(value.length()));
        RT_FUZZ_CHECK(entry.inPlace || entry.value == v);
        RT_FUZZ_CHECK(entry.isValue == isValue);
        if (values == RtTagTextReader::Kept && !block)
            kept.emplace_back(entry.value, v);
        if (depth < 3 && !isValue) {
            compareTextReader(v, depth + 1, values, writable);
            compareTextReader(v, depth + 1, values, false, &entry);
        }
        RT_FUZZ_CHECK(reader.exactValue(entry) == v);
    }
    for (const auto& k : kept)
        RT_FUZZ_CHECK(k.first == k.second);
    RtFuzzClearStatus(&byStream);
    RtFuzzClearStatus(&byText);
}

// Where the next entry starts; a line end left over counts for nothing.
std::string skipLineEnds(const std::string& s)
{
    size_t i = s.find_first_not_of("\r\n");
    return i == std::string::npos ? std::string() : s.substr(i);
}

// Where plain lines stop, one character at a time, against the readers of
// the text that test sixteen at once, from every place of the text.
void comparePlainStops(const char* text)
{
    // A piece long enough for every case keeps a long text quick.
    const char* end = text + std::min<size_t>(std::strlen(text), 8192);
    auto plain = [](char ch, bool lines) {
        const unsigned char c = static_cast<unsigned char>(ch);
        return !((c < 0x20 && c != '\t' && !(lines && c == '\n')) || c == '#' || c == '\\' || c == '{' ||
                 c == '}');
    };
    const size_t size = size_t(end - text);
    for (size_t i = 0; i <= size; i += (i < 1024 ? 1 : 61)) {
        const char* p = text + i;
        const char* line = p;
        while (line < end && plain(*line, false))
            ++line;
        const char* lines = p;
        while (lines < end && plain(*lines, true))
            ++lines;
        RT_FUZZ_CHECK(RtPlainLineStop(p, end) == line);
        RT_FUZZ_CHECK(RtPlainLinesStop(p, end) == lines);
    }
}

// RtTakeFloat against what RtParseFloat's general way takes (strtod's
// reading, finite and within the float range), from every place of the
// text: the same answer, value and rest.
void compareTakeFloat(const char* text)
{
    const std::string_view all(text, std::min<size_t>(std::strlen(text), 2048));
    for (size_t i = 0; i < all.size(); ++i) {
        std::string_view fast = all.substr(i);
        std::string_view general = fast;
        float f = 0.0f;
        const bool took = RtTakeFloat(fast, &f);
        double d = 0.0;
        const bool ok = !general.empty() && RtConvertNumber(general, d) && std::isfinite(d) &&
                        std::fabs(d) <= double(FLT_MAX);
        RT_FUZZ_CHECK(took == ok);
        if (took && ok) {
            const float g = float(d);
            RT_FUZZ_CHECK(std::memcmp(&f, &g, sizeof f) == 0);
            RT_FUZZ_CHECK(fast.data() == general.data() && fast.size() == general.size());
        }
    }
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

    // The whole text as the content of a block whose opening line was taken:
    // in memory and from a stream the same rules find the same end.
    const char* text = input.text();
    RtTagBlockBounds b = RtFindTagBlockEnd(text, "B", &status);
    const char* end = text + std::strlen(text);
    RT_FUZZ_CHECK(b.contentEnd >= text && b.contentEnd <= end);
    RT_FUZZ_CHECK(b.next >= b.contentEnd && b.next <= end);
    bool inMemory = !status.newestIsError();
    if (inMemory)
        RT_FUZZ_CHECK(*b.contentEnd == '}');
    RtFuzzClearStatus(&status);

    std::string block = std::string("B {\n") + text;
    RtISStream blockIn(block.c_str());
    RtStr tag, value;
    bool fromStream = RtReadTag(blockIn, tag, value, nullptr, &status);
    RT_FUZZ_CHECK(fromStream == inMemory);
    if (fromStream) {
        std::string rest((std::istreambuf_iterator<char>(blockIn)),
                         std::istreambuf_iterator<char>());
        RT_FUZZ_CHECK(skipLineEnds(rest) == skipLineEnds(b.next));
    }

    RtFuzzClearStatus(&status);

    for (auto values : {RtTagTextReader::Transient, RtTagTextReader::Kept, RtTagTextReader::InPlace})
        for (bool writable : {false, true})
            compareTextReader(input.text(), 0, values, writable);
    comparePlainStops(input.text());
    compareTakeFloat(input.text());
    return 0;
}
