/*
 * Turns a command line into a one-frame motion file that puts a model's camera bodies where a
 * calibrated camera stands. TrajBakeMain parses the arguments, fills a TrajBakeJob through
 * TrajBakeLoad, has TrajBakeComputeFrame work out the pose and the lens values, then saves the
 * frame. Errors travel on the process-wide RtGlobalStatus rather than in return values, so the
 * chain has to be looked at after a stage and before its results are used.
 */
#include "tools/trajbake/TrajBake.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/RtCompStream.h"
#include "base/RtCoordSystem.h"
#include "base/RtImageRegion.h"
#include "base/RtStatus.h"
#include "model/RaBodyPose.h"
#include "model/RaMotion.h"

namespace {

const char kBanner[] = "Korvo Studios TrajBake\nRelease 0.0.2\n\n";
const char kUsage[] =
    "\nUsage: trajbake [<options>] <mdl> <dof> <cal> <cam id> <new bmo>\nUsage: trajbake -v\n\n"
    "Options:\n  [-look_down_x]\n  [-print_fov]\n\n";
const char kPoseBody[] = "CameraPose";
// One unit in the last place below the float nearest to 180 / pi.
const float kDegreesPerRadian = 57.2957763671875f;
const float kHalfPi = 1.5707964f;

// Looks at the newest entry alone, so a run whose latest message is a warning goes on.
bool failed()
{
    return RtGlobalStatus.newestIsError();
}

// Decimal with leading blanks and a sign, up to the first non-digit; no
// digits give 0. Values beyond 32 bits are held at the nearest end rather
// than wrapped into another camera's id.
int32_t cameraIdOf(const char* text)
{
    // "3x" gives 3 and "x3" gives 0, which TrajBakeMain turns down. With a 64-bit long,
    // 99999999999 arrives here whole and is held at 2147483647.
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Gives 0 for a body the model lacks. bodyMapOf answers that id with null, so the two can be
// nested without a check in between.
int bodyIdOf(const RaModel& model, const char* name)
{
    const RaBody* body = model.findBody(name);
    return body ? body->id() : 0;
}

const RaUnlockedBodyMap* bodyMapOf(const RaMapping& mapping, int id)
{
    // The range test has to come before the index. Callers must still test the pointer, since null
    // is the answer for an id without a map.
    return id > 0 && id < mapping.bodyMapsById.count ? mapping.bodyMapsById[id] : nullptr;
}

// The variables of the first plain X and Y translations. A driven axis whose
// only translation is a combination has no such variable and stays unset.
void setTranslationX(RaFrame& frame, const RaUnlockedBodyMap& map, float value)
{
    if (map.hasTranslationX() && map.translationXVar() > 0)
        frame.setSysVar(map.translationXVar(), value);
}

void setTranslationY(RaFrame& frame, const RaUnlockedBodyMap& map, float value)
{
    if (map.hasTranslationY() && map.translationYVar() > 0)
        frame.setSysVar(map.translationYVar(), value);
}

} // namespace

void TrajBakeLoad(TrajBakeJob& job, const RtStr& modelPath, const RtStr& mappingPath,
                  const RtStr& calibrationPath)
{
    job.model.read(modelPath.c_str());
    if (failed())
        return;
    job.mapping.read(mappingPath, true);
    // The filter is set up after the read; TrajBakeComputeFrame hands it to the pose fit together
    // with the body map.
    job.mapping.filter.enabled = true;
    job.mapping.filter.ids.clear();
    if (failed())
        return;
    // No check follows the last read, as there is nothing left to skip; the caller looks at the
    // chain.
    job.calibration.read(calibrationPath.c_str());
}

RaFrame TrajBakeComputeFrame(const TrajBakeJob& job, float& fovX, float& fovY)
{
    const RaMapping& mapping = job.mapping;
    RaFrame frame(1, mapping.numSysVars);

    const int poseId = bodyIdOf(job.model, kPoseBody);
    if (poseId == 0) {
        RtGlobalError("No %s body exists in model.", kPoseBody);
        return RaFrame();
    }
    const RaUnlockedBodyMap* poseMap = bodyMapOf(mapping, poseId);
    if (!poseMap) {
        RtGlobalError("No mapping for CameraPose body.");
        return RaFrame();
    }

    const int c = job.cameraId;
    const RhCalibrationData& calibration = job.calibration;
    // Camera ids start at 1, the calibration's arrays at 0. The range tests come first, so isValid
    // and extras are not reached with an index outside the cameras.
    if (c < 1 || c > calibration.cameraCount || !calibration.isValid(c - 1)) {
        RtGlobalError("No calibration for camera %d.", c);
        return RaFrame();
    }
    // A camera without a region of its own sees the calibration's whole
    // image; an unset region would give no field of view at all.
    RtImageRegion region = calibration.extras[c - 1].imageRegion;
    if (region.isEmpty())
        region = RtImageRegion(0.0f, 512.0f, 0.0f, 440.0f);
    RtCoordSystem pose;
    calibration.computeCameraPose(c - 1, region, pose, fovX, fovY);
    // A quarter turn about Y, made before the fit. An unturned camera looks along -Z, and after
    // the turn the body's X axis points there. The fields of view stay as they are.
    if (job.lookDownX)
        pose.preRotateY(kHalfPi);

    RaPoseFitOptions options;
    options.report = false;
    options.failIsError = true;
    options.rotationTolerance = 0.1f;
    options.translationTolerance = 0.1f;
    RaSetBodyPose(pose, frame, RaBodyMapRef(poseMap, &mapping.filter), nullptr, options);

    const RaUnlockedBodyMap* focalLength = bodyMapOf(mapping, bodyIdOf(job.model, "CameraFocalLength"));
    const RaUnlockedBodyMap* filmBack = bodyMapOf(mapping, bodyIdOf(job.model, "CameraFilmBack"));
    if (focalLength && filmBack) {
        // Half the image height, 0.5, is seen under half the vertical angle, hence 0.5 / ty. For
        // 60 by 45 degrees tx is 0.577 and ty 0.414, which gives a focal length of 1.207 and a
        // film back 1.394 wide and 1 high.
        const float tx = std::tan(0.5f * fovX);
        const float ty = std::tan(0.5f * fovY);
        setTranslationX(frame, *focalLength, 0.5f / ty);
        setTranslationX(frame, *filmBack, tx / ty);
        setTranslationY(frame, *filmBack, 1.0f);
    }
    if (const RaUnlockedBodyMap* imageScale = bodyMapOf(mapping, bodyIdOf(job.model, "CameraImageScale"))) {
        setTranslationX(frame, *imageScale, 1.0f);
        setTranslationY(frame, *imageScale, 1.0f);
    }
    return frame;
}

int TrajBakeMain(int argc, const char* const argv[], std::ostream& out, std::ostream& err)
{
    // Counts only as the single argument, and ends with status 1 just as the usage does.
    if (argc == 2 && std::strcmp(argv[1], "-v") == 0) {
        err << "\n" << kBanner << "\n";
        err.flush();
        return 1;
    }
    bool lookDownX = false, printFov = false;
    int first = 1;
    // Stops at the first word that is not an option. Options therefore stand before the files, and
    // an unknown one is counted among the five positionals.
    for (; first < argc; ++first) {
        if (std::strcmp(argv[first], "-look_down_x") == 0)
            lookDownX = true;
        else if (std::strcmp(argv[first], "-print_fov") == 0)
            printFov = true;
        else
            break;
    }
    if (argc - first != 5) {
        err << kUsage;
        err.flush();
        return 1;
    }
    const RtStr modelPath(argv[first]), mappingPath(argv[first + 1]);
    const RtStr calibrationPath(argv[first + 2]), motionPath(argv[first + 4]);
    const int32_t cameraId = cameraIdOf(argv[first + 3]);
    // Tested before the job is built, so a bad id costs no file reads. It also catches text
    // without leading digits, which converts to 0.
    if (cameraId <= 0) {
        err << "Invalid camera id: " << argv[first + 3] << "\n";
        err.flush();
        return 1;
    }

    TrajBakeJob job(cameraId, lookDownX);
    float fovX = 0.0f, fovY = 0.0f;
    RaMotion motion;
    TrajBakeLoad(job, modelPath, mappingPath, calibrationPath);
    if (RtReportStatus(&RtGlobalStatus, err))
        return 1;
    const RaFrame frame = TrajBakeComputeFrame(job, fovX, fovY);
    // A failed computation returns an empty frame, which must not get into the motion.
    if (!failed())
        motion.insertFrame(frame);
    if (RtReportStatus(&RtGlobalStatus, err))
        return 1;
    // On the process-wide chain, so that a failed save is reported below.
    motion.save(motionPath.c_str(), &RtGlobalStatus);
    if (RtReportStatus(&RtGlobalStatus, err))
        return 1;
    // Printed after the save has succeeded, so out stays empty when a run fails.
    if (printFov) {
        const float x = fovX * kDegreesPerRadian;
        const float y = fovY * kDegreesPerRadian;
        out << "FOV_X: " << x << " DEG\n" << "FOV_Y: " << y << " DEG\n";
        out.flush();
    }
    return 0;
}
