// Camera set file: arbitrary bytes read from a file of the private
// directory as a camera set, and, through the same conversion, imported as
// a camera parameters file. Accepted cameras are queried, written as a set
// (the same text as their calibration gives), which always reads back,
// exported and saved as a calibration, which are refused or read back. The
// body is also read both ways the reader has, from the text in place and
// from a stream, which must agree.
#include <algorithm>
#include <cmath>
#include <cstdio>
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

bool exists(const std::string& path)
{
    return std::ifstream(path).good();
}

// The files of the other writers: each is either refused, with an error
// and nothing written, or read back by its own reader.
void checkOtherWriters(const Cameras& cameras)
{
    const std::string params = RtFuzzTempDir() + "/out.cpf";
    for (int i = 0; i < cameras.count && i < 3; ++i) {
        std::remove(params.c_str());
        cameras.exportCameraParams(params.c_str(), i);
        if (readOk()) {
            OwnedCameras back;
            back.importCameraParams(params.c_str());
            RT_FUZZ_CHECK(readOk());
            RT_FUZZ_CHECK(back.count == 1);
        } else {
            RT_FUZZ_CHECK(!exists(params));
        }
        RtFuzzClearStatus();
    }
    const std::string calibration = RtFuzzTempDir() + "/out.cal";
    std::remove(calibration.c_str());
    cameras.saveCalibration(calibration.c_str());
    if (readOk()) {
        OwnedCameras back;
        back.loadCalibration(calibration.c_str());
        RT_FUZZ_CHECK(readOk());
        RT_FUZZ_CHECK(back.count == cameras.count);
    } else {
        RT_FUZZ_CHECK(!exists(calibration));
    }
    RtFuzzClearStatus();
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
        // A warning for each camera left out.
        size_t warnings = 0;
        for (const RtStatusRecord* r = RtGlobalStatus.newest(); r; r = r->older())
            warnings += r->isWarning() ? 1 : 0;
        RtFuzzClearStatus();
        // Written from the cameras directly, the body is what the writer
        // gives for their calibration.
        std::ostringstream general;
        std::vector<int32_t> leftOut;
        {
            RtTextOut text(general);
            leftOut = CameraSetWriter(text).writeCameras(cameras.toCalibration());
        }
        // And one for each camera written whose frames the set does not keep.
        size_t framesLost = 0;
        for (int32_t i = 0; i < cameras.count; ++i)
            if (cameras[i]->framesRead > 0 &&
                std::find(leftOut.begin(), leftOut.end(), i) == leftOut.end())
                ++framesLost;
        RT_FUZZ_CHECK(warnings == leftOut.size() + framesLost);
        std::ifstream written(out);
        std::stringstream direct;
        direct << written.rdbuf();
        const std::string file = direct.str();
        const size_t body = file.find('\n', file.find('\n') + 1);
        RT_FUZZ_CHECK(body != std::string::npos && file.compare(body + 1, std::string::npos, general.str()) == 0);
        // Whatever the set holds reads back.
        OwnedCameras back;
        back.readCameraSet(out.c_str());
        RT_FUZZ_CHECK(readOk());
        RT_FUZZ_CHECK(size_t(back.count) + leftOut.size() == size_t(cameras.count));
        RtFuzzClearStatus();
        checkOtherWriters(cameras);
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
