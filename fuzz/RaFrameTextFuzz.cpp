// Text form of a frame: the first byte gives the number of system variables,
// the rest is read as a frame, sized and unsized. Every read is done twice,
// once through the buffered fast path and once by the stream itself, and
// both must agree; a frame read whole is written and must read back alike.
#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>

#include "fuzz/RtFuzzSupport.h"
#include "model/RaFrame.h"

namespace {

struct Outcome {
    bool ok;
    RaFrame frame;
    RtStr messages;
};

// A locale that reads numbers as the classic one but is not it, so that
// the frame reader leaves all parsing to the stream.
std::locale streamOnly()
{
    static const std::locale loc(std::locale::classic(), new std::numpunct<char>);
    return loc;
}

Outcome read(const std::string& text, int numVars, bool sized, bool viaStream)
{
    RtFuzzClearStatus();
    std::istringstream in(text);
    if (viaStream)
        in.imbue(streamOnly());
    Outcome out;
    out.ok = sized ? out.frame.readText(in, numVars) : out.frame.readTextUnsized(in);
    out.messages = RtGlobalStatus.newest() ? RtStatusToStr(*RtGlobalStatus.newest()) : RtStr("");
    RtFuzzClearStatus();
    return out;
}

bool sameBits(const RaFrame& a, const RaFrame& b)
{
    return a.id == b.id && a.count == b.count && a.noMaster == b.noMaster &&
           (a.noMaster || a.masterTimecode == b.masterTimecode) && RtTagListsEqual(a.tags, b.tags) &&
           (a.count == 0 || std::memcmp(a.data, b.data, sizeof(RaVar) * size_t(a.count)) == 0);
}

bool close(float a, float b)
{
    return a == b || std::fabs(a - b) <= 2e-7f * std::fmax(std::fabs(a), std::fabs(b)) ||
           std::fabs(a - b) < 1e-44f;
}

void checkRoundTrip(const RaFrame& f)
{
    for (int i = 0; i < f.count; ++i)
        if (!std::isfinite(f[i].value))
            return;  // "inf" is written but not read back
    std::ostringstream os;
    os << std::left;
    RtStatus status;
    RT_FUZZ_CHECK(f.writeText(os, f.tags, &status));
    std::istringstream in(os.str());
    RaFrame back;
    RT_FUZZ_CHECK(back.readText(in, f.count));
    RT_FUZZ_CHECK(!RtGlobalStatus.hasRecords());
    RT_FUZZ_CHECK(back.id == f.id && back.count == f.count && back.noMaster == f.noMaster);
    // The text form keeps no rate.
    RT_FUZZ_CHECK(f.noMaster || RtCompareTimecodes(back.masterTimecode, f.masterTimecode) == 0);
    RT_FUZZ_CHECK(RtTagListsEqual(back.tags, f.tags));
    for (int i = 0; i < f.count; ++i)
        RT_FUZZ_CHECK(close(f[i].value, back[i].value));
    RtFuzzClearStatus();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int numVars = data[0] % 64;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    for (bool sized : {true, false}) {
        const Outcome fast = read(text, numVars, sized, false);
        const Outcome slow = read(text, numVars, sized, true);
        RT_FUZZ_CHECK(fast.ok == slow.ok);
        RT_FUZZ_CHECK(fast.messages == slow.messages);
        RT_FUZZ_CHECK(sameBits(fast.frame, slow.frame));
        if (fast.ok && sized)
            checkRoundTrip(fast.frame);
        if (fast.ok)
            RT_FUZZ_CHECK(fast.frame.id >= RaFrame::MinId && fast.frame.id <= RaFrame::MaxId);
    }
    RtFuzzClearStatus();
    return 0;
}
