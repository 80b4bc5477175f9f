// Calibration-object parameter file: an arbitrary stream parsed as a whole
// file and as bare entries without a bound on point ids; an accepted list is
// searched, copied, written and read back.
#include <cmath>
#include <string>

#include "base/RtSStream.h"
#include "calib/RhCalibParams.h"
#include "fuzz/RtFuzzSupport.h"

namespace {

bool readOk() { return !RtGlobalStatus.newestIsError(); }

// A value beyond the float range is stored as an infinity, which the
// writer's text cannot bring back.
bool finiteValues(const RhCalibParams& p)
{
    for (int i = 0; i < p.params.count; ++i) {
        const RhCalibParam* q = p.params[i];
        float v = 0.0f;
        if (q->isDist())
            v = static_cast<const RhCalibDistParam*>(q)->distance;
        else if (q->isX() || q->isY() || q->isZ())
            v = static_cast<const RhCalibXYZParam*>(q)->value;
        else
            v = static_cast<const RhCalibParams::WandLengthParam*>(q)->length;
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

void checkBack(const RhCalibParams& p)
{
    RtOSStream os;
    p.writeBody(os);
    std::string text(os.c_str());
    RtISStream in(text.c_str());
    RhCalibParams back;
    back.parse(in);
    if (!finiteValues(p))
        return;
    RT_FUZZ_CHECK(readOk());
    RT_FUZZ_CHECK(back.pointCount == p.pointCount);
    RT_FUZZ_CHECK(back.params.count == p.params.count);
    for (int i = 0; i < p.params.count; ++i) {
        RT_FUZZ_CHECK(back.params[i]->isX() == p.params[i]->isX());
        RT_FUZZ_CHECK(back.params[i]->isDist() == p.params[i]->isDist());
    }
    // Six significant digits read back to a float that writes the same.
    RtOSStream again;
    back.writeBody(again);
    RT_FUZZ_CHECK(text == again.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RtFuzzInput input(data, size);
    {
        RhCalibParams params;
        params.parse(input.stream());
        if (readOk()) {
            RT_FUZZ_CHECK(params.pointCount >= 0);
            for (int id = 0; id <= 3; ++id) {
                params.findX(id);
                params.findY(id);
                params.findZ(id);
            }
            RtFuzzClearStatus();
            checkBack(params);
        }
        RtFuzzClearStatus();

        RhCalibParams copy(params);
        RT_FUZZ_CHECK(copy.params.count == params.params.count);
        copy = params;
        copy.clear();
        RT_FUZZ_CHECK(copy.params.count == 0 && copy.pointCount == 0);

        // Entries alone, every point id allowed.
        RtStatus status;
        RhCalibParams entries;
        entries.parseParams(input.stream(), &status, RtNullable<int>());
        RtFuzzClearStatus(&status);
    }
    RtFuzzClearStatus();
    return 0;
}
