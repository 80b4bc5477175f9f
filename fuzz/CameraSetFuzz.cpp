// Camera set file: arbitrary bytes read from a file of the private
// directory as a camera set, and, through the same conversion, imported as
// a camera parameters file. Accepted cameras are queried, written as a set
// (the same text as their calibration gives) and read back. The body is also read both ways the reader has, from the
// text in place and from a stream, which must agree.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/RtStatus.h"
#include "calib/RhDlt.h"
#include "fuzz/RtFuzzSupport.h"
#include "viewer/CameraParamsConversion.h"
#include "viewer/CameraSetFile.h"
#include "viewer/Cameras.h"

namespace {

bool readOk() { return !RtGlobalStatus.newestIsError(); }

// A collection that deletes its cameras when it goes.
class OwnedCameras : public Cameras {
public:
    ~OwnedCameras() override { setFromDlt(RhDlt_t()); }
};

void query(const Cameras& cameras)
{
    for (int i = 0; i < cameras.count; ++i) {
        const Camera& c = *cameras[i];
        RT_FUZZ_CHECK(c.id == i + 1);
        RT_FUZZ_CHECK(c.dlt.count == RhCalibrationData::CoefficientCount);
        ComputeCameraProperties(c);
        c.localFrustum();
        c.worldFrustum();
        Camera copy(c);
        copy.setRotationAngles(RtPoint(10, 20, 30));
        copy.setTranslation(RtPoint(1, 2, 3));
    }
}

bool finite(const RtPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Cameras whose written values all read back: finite, and fields of view
// that stay inside (0, 180) degrees at six digits.
bool writable(const Cameras& cameras)
{
    const RhCalibrationData calibration = cameras.toCalibration();
    for (int i = 0; i < calibration.cameraCount; ++i) {
        if (!calibration.isValid(i))
            return false;
        CameraPoseParameters p;
        cameraPoseParameters(calibration, i, 640, 480, p);
        for (int r = 0; r < 4; ++r)
            if (!finite(RtPoint(p.pose(r, 0), p.pose(r, 1), p.pose(r, 2))))
                return false;
        for (float fov : {p.fovX, p.fovY}) {
            const double degrees = fov / 3.1415926536 * 180.0;
            if (!(degrees > 1e-3 && degrees < 179.999))
                return false;
        }
        for (float a : p.rotation)
            if (!std::isfinite(a))
                return false;
        // Beyond this the writer's six digits may round past the float range.
        if (!(std::fabs(p.pose(3, 0)) < 1e37f && std::fabs(p.pose(3, 1)) < 1e37f &&
              std::fabs(p.pose(3, 2)) < 1e37f))
            return false;
    }
    return true;
}

std::vector<std::string> messages()
{
    std::vector<std::string> out;
    for (const RtStatusRecord* r = RtGlobalStatus.newest(); r; r = r->older())
        out.push_back((r->isWarning() ? "W:" : "") + std::string(r->message().isNull() ? "" : r->message().c_str()));
    return out;
}

// The same calibration with every NaN coefficient as 0, to compare
// calibrations that both hold NaNs.
RhCalibrationData withoutNaNs(RhCalibrationData calibration)
{
    auto clean = [](RtDArray<float>& values) {
        for (int i = 0; i < values.count; ++i)
            if (std::isnan(values[i]))
                values[i] = 0.0f;
    };
    for (RtDArray<float>& column : calibration.dlt)
        clean(column);
    for (int i = 0; i < calibration.frames.count; ++i)
        for (int f = 0; f < calibration.frames[i].count; ++f)
            clean(calibration.frames[i][f]);
    return calibration;
}

void checkBothWays(const uint8_t* data, size_t size)
{
    std::string body(reinterpret_cast<const char*>(data), size);
    // The keywords after the header, where there is one.
    if (body.compare(0, CameraSetFileId.length(), CameraSetFileId.c_str()) == 0) {
        const size_t version = body.find('\n');
        const size_t keywords = version == std::string::npos ? version : body.find('\n', version + 1);
        body.erase(0, keywords == std::string::npos ? body.size() : keywords + 1);
    }
    OwnedCameras cameras;
    RhCalibrationData inPlace;
    const bool inPlaceOk = ReadCameraSetBody(cameras, std::string_view(body), inPlace);
    const std::vector<std::string> inPlaceMessages = messages();
    RtFuzzClearStatus();
    std::istringstream in(body);
    RhCalibrationData streamed;
    const bool streamedOk = ReadCameraSetBody(cameras, in, streamed);
    RT_FUZZ_CHECK(inPlaceOk == streamedOk);
    RT_FUZZ_CHECK(inPlaceMessages == messages());
    // NaN coefficients, which compare unequal, count as equal.
    RT_FUZZ_CHECK(inPlace == streamed || withoutNaNs(inPlace) == withoutNaNs(streamed));
    RtFuzzClearStatus();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = RtFuzzWriteFile("in.csf", data, size);
    OwnedCameras cameras;
    cameras.readCameraSet(path.c_str());
    if (readOk()) {
        query(cameras);
        RtFuzzClearStatus();
        const std::string out = RtFuzzTempDir() + "/out.csf";
        cameras.writeCameraSet(out.c_str());
        RT_FUZZ_CHECK(readOk());
        // Written from the cameras directly, the body is what the writer
        // gives for their calibration.
        std::ostringstream general;
        {
            RtTextOut text(general);
            CameraSetWriter(text).writeCameras(cameras.toCalibration());
        }
        std::ifstream written(out);
        std::stringstream direct;
        direct << written.rdbuf();
        const std::string file = direct.str();
        const size_t body = file.find('\n', file.find('\n') + 1);
        RT_FUZZ_CHECK(body != std::string::npos && file.compare(body + 1, std::string::npos, general.str()) == 0);
        OwnedCameras back;
        back.readCameraSet(out.c_str());
        if (writable(cameras)) {
            RT_FUZZ_CHECK(readOk());
            RT_FUZZ_CHECK(back.count == cameras.count);
        }
        RtFuzzClearStatus();
        cameras.appendCopies(back);
    }
    RtFuzzClearStatus();

    OwnedCameras imported;
    imported.importCameraParams(path.c_str());
    if (readOk()) {
        RT_FUZZ_CHECK(imported.count == 1);
        query(imported);
    }
    RtFuzzClearStatus();
    checkBothWays(data, size);
    return 0;
}
