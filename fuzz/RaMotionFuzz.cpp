// System-variable files: the input is read as a motion (text or binary by
// its header) and as a prediction file, and scanned as a file for its
// counts and frame ids. A motion that reads back is written in its own
// form, and that file must read back and write the same bytes.
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "fuzz/RtFuzzSupport.h"
#include "model/RaMotion.h"

namespace {

// Attribute values that a one-line entry keeps as they are.
bool plainAttributes(const RaMotion& m)
{
    for (const auto& a : m.attributes) {
        const RtStr& v = a.second;
        if (v.findChar('\n') || (v.length() > 0 && v[v.length() - 1] == '\\'))
            return false;
    }
    return true;
}

bool finiteValues(const RaMotion& m)
{
    for (int i = 0; i < m.frames.count; ++i)
        for (int v = 0; v < m.frames[i]->count; ++v)
            if (!std::isfinite((*m.frames[i])[v].value))
                return false;
    return true;
}

// Packed timecodes of the binary form come back as they went only when
// their parts lie in range.
bool validTimecodes(const RaMotion& m)
{
    for (int i = 0; i < m.frames.count; ++i) {
        if (m.frames[i]->noMaster)
            continue;
        RtTimecodeParts parts;
        RtUnpackTimecode(m.frames[i]->masterTimecode, parts);
        if (!parts.isValid() || parts.rate < 0 || parts.rate > 157)
            return false;
    }
    return true;
}

std::string written(const RaMotion& m)
{
    std::ostringstream os;
    RtStatus status;
    RT_FUZZ_CHECK(m.write(os, &status));
    RT_FUZZ_CHECK(!status.hasRecords());
    return os.str();
}

void checkOrdered(const RaMotion& m)
{
    for (int i = 0; i < m.frames.count; ++i) {
        RT_FUZZ_CHECK(m.frames[i]->count == m.numVars);
        RT_FUZZ_CHECK(m.frames[i]->id >= RaFrame::MinId && m.frames[i]->id <= RaFrame::MaxId);
        RT_FUZZ_CHECK(i == 0 || m.frames[i]->id > m.frames[i - 1]->id);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    RtFuzzClearStatus();
    RaMotion m;
    std::istringstream in(bytes);
    const bool ok = m.read(in);
    RT_FUZZ_CHECK(ok == !RtGlobalStatus.newestIsError());
    RtFuzzClearStatus();
    // A malformed attribute section fails the read but keeps the frames.
    checkOrdered(m);
    if (ok) {
        if (plainAttributes(m) && finiteValues(m) && validTimecodes(m)) {
            const std::string first = written(m);
            RaMotion back;
            std::istringstream again(first);
            RT_FUZZ_CHECK(back.read(again));
            RT_FUZZ_CHECK(back.format == m.format && back.frames.count == m.frames.count);
            RT_FUZZ_CHECK(written(back) == first);
        }
    }

    RtFuzzClearStatus();
    RaMotion p;
    std::istringstream prediction(bytes);
    if (p.readPrediction(prediction)) {
        RT_FUZZ_CHECK(p.frames.count == 1 && p.frames[0]->count == p.numVars);
    }

    // The scans read the input as a file.
    RtFuzzClearStatus();
    const std::string path = RtFuzzWriteFile("motion", data, size);
    int frames = 0, vars = 0;
    RaReadMotionFileCounts(path.c_str(), frames, vars);
    RtFuzzClearStatus();
    RtDArray<int> ids;
    if (RaMotionFileFrameIds(path.c_str(), ids))
        RT_FUZZ_CHECK(ids.count == frames);
    RtFuzzClearStatus();
    RaMotionFileHasFrame(path.c_str(), ok && m.frames.count ? m.frames[m.frames.count - 1]->id : 1);
    RtFuzzClearStatus();
    return 0;
}
