// trajbake: bakes one calibrated camera into a one-frame motion of a model's
// camera bodies. "CameraPose" takes the camera's pose; "CameraFocalLength",
// "CameraFilmBack" and "CameraImageScale", when the model and mapping have
// them, carry the field of view in units of the image height.
#ifndef TRAJBAKE_H
#define TRAJBAKE_H

#include <cstdint>
#include <ostream>

#include "base/RtStr.h"
#include "calib/RhCalibrationData.h"
#include "model/RaFrame.h"
#include "model/RaMapping.h"
#include "model/RaModel.h"

// What one run works on; it lives for the whole run.
struct TrajBakeJob {
    TrajBakeJob(int32_t camera, bool lookDown) : cameraId(camera), lookDownX(lookDown) {}

    int32_t cameraId;   // 1-based
    bool lookDownX;     // the body's +X axis along the viewing direction
    RaModel model;
    RaMapping mapping;
    RhCalibrationData calibration;
};

// Model, mapping and calibration in that order, stopping after the first
// that leaves an error on RtGlobalStatus.
void TrajBakeLoad(TrajBakeJob& job, const RtStr& modelPath, const RtStr& mappingPath,
                  const RtStr& calibrationPath);

// Frame 1 with one value per system variable of the mapping. After an error
// (on RtGlobalStatus) an empty frame. The fields of view are in radians and
// are left alone when no pose was computed.
RaFrame TrajBakeComputeFrame(const TrajBakeJob& job, float& fovX, float& fovY);

// The whole command line; returns the exit status. The banner, the usage
// and every error go to err, the field-of-view report to out.
int TrajBakeMain(int argc, const char* const argv[], std::ostream& out, std::ostream& err);

#endif
