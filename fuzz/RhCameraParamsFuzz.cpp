// Camera parameters file: arbitrary bytes read from a file of the private
// directory; the camera is evaluated at the base values and at every frame,
// and an accepted record is written and read back.
#include <cmath>
#include <string>

#include "base/RtSStream.h"
#include "calib/RhCameraParams.h"
#include "fuzz/RtFuzzSupport.h"

namespace {

bool readOk() { return !RtGlobalStatus.newestIsError(); }

// Values that the writer's units (centimetres, millimetres, degrees) would
// carry beyond the float range; such a record cannot come back.
bool small(float v) { return std::fabs(v) < 1e30f; }
bool small(const RtPoint& p) { return small(p.x) && small(p.y) && small(p.z); }
template <class T>
bool small(const RtNullable<T>& v) { return !v.isSet() || small(v.get()); }

bool writable(const RhCameraParams& p)
{
    bool ok = small(p.translation) && small(p.rotation) && small(p.focalLength) &&
              small(p.fovX) && small(p.fovY);
    if (p.cameraAperture.isSet())
        ok = ok && small(p.cameraAperture->width) && small(p.cameraAperture->height);
    for (int i = 0; i < p.frames.count; ++i) {
        const RhCameraParams::Frame& f = *p.frames[i];
        ok = ok && small(f.translation) && small(f.rotation) && small(f.focalLength) &&
             small(f.fovX) && small(f.fovY);
    }
    return ok;
}

void evaluate(const RhCameraParams& p)
{
    RtStatus status;
    p.cameraAtFrame(0, &status);
    for (int i = 0; i < p.frames.count; ++i) {
        RT_FUZZ_CHECK(p.frames[i]->frameId >= 1);
        RT_FUZZ_CHECK(p.findFrame(p.frames[i]->frameId) != nullptr);
        p.cameraAtFrame(p.frames[i]->frameId, &status);
    }
    int last = p.lastFrameId();
    RtStatus none;
    RT_FUZZ_CHECK(!p.cameraAtFrame(last + 1, &none).isSet() && !none.hasRecords());
    p.cameraAtFrame(-1, &status);
    RtFuzzClearStatus(&status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const RtStr path = RtFuzzWriteFile("in.cpf", data, size).c_str();
    RhCameraParams params;
    params.read(path);
    if (readOk()) {
        evaluate(params);
        RtFuzzClearStatus();

        RtOSStream os;
        params.writeBody(os);
        std::string text(os.c_str());
        RhCameraParams back;
        back.read(RtFuzzWriteFile("out.cpf", reinterpret_cast<const uint8_t*>(text.data()),
                                  text.size()).c_str());
        if (writable(params)) {
            RT_FUZZ_CHECK(readOk());
            RT_FUZZ_CHECK(back.frames.count == params.frames.count);
            RT_FUZZ_CHECK(back.lastFrameId() == params.lastFrameId());
        }
        RhCameraParams copy(params);
        copy = back;
    } else {
        evaluate(params);  // the part read before the error
    }
    RtFuzzClearStatus();
    return 0;
}
