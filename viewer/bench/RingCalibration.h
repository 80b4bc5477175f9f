// Calibrations of n cameras on a ring, each turned towards its centre and
// every other one with an image region of its own, for the benchmarks and
// the picture tests. The same shape and n always give the same cameras.
#ifndef VIEWER_BENCH_RING_CALIBRATION_H
#define VIEWER_BENCH_RING_CALIBRATION_H

#include <cmath>
#include <sstream>
#include <string>

#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "calib/RhCalibrationData.h"
#include "calib/RhCameraParams.h"
#include "viewer/CameraParamsConversion.h"
#include "viewer/Cameras.h"

struct RingShape {
    float radius;
    float height;      // of the first camera; 17 heights in steps of
    float heightStep;  // heightStep follow one another
    bool zUp;
};

// Around the origin, z up, as in the drawing benchmarks and picture tests.
const RingShape SmallRing = {40.0f, 20.0f, 0.5f, true};
// Wide, z up, as in the camera set benchmark.
const RingShape WideRing = {400.0f, 150.0f, 1.0f, true};
// Around the default visibility lattice box at about its height, y up.
const RingShape LatticeBoxRing = {400.0f, 50.0f, 1.0f, false};

// False, with the status reported, when a camera cannot be made.
inline bool FillRingCameras(RhCalibrationData& calibration, int n, const RingShape& ring)
{
    calibration.setCameraCount(n);
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * float(i) / float(n);
        const float height = ring.height + ring.heightStep * float(i % 17);
        std::ostringstream text;
        if (ring.zUp)
            text << "POSITION: " << ring.radius * std::cos(a) << " " << ring.radius * std::sin(a)
                 << " " << height << "\n"
                 << "ROTATION: " << 80.0f + float(i % 7) << " " << float(i % 5) - 2.0f << " "
                 << a * 57.29578f + 90.0f << " DEG\n";
        else
            text << "POSITION: " << ring.radius * std::cos(a) << " " << height << " "
                 << ring.radius * std::sin(a) << "\n"
                 << "ROTATION: " << float(i % 5) - 2.0f << " " << 90.0f - a * 57.29578f << " 0 DEG\n";
        text << "FOV_X: " << 40.0f + float(i % 11) << "\nFOV_Y: " << 30.0f + float(i % 13) << "\n";
        if (i % 2 == 0)
            text << "IMAGE_SIZE: 1920 1080\n";
        RhCameraParams params;
        const std::string block = text.str();
        RtISStream in(block.c_str());
        params.parse(in);
        setCameraFromParams(calibration, i, params, 0);
    }
    return !RtReportStatus(&RtGlobalStatus);
}

// The small ring saved as the viewers save it; false, with the status
// reported, when the file cannot be written.
inline bool WriteRingCalibration(const std::string& path, int n)
{
    RhCalibrationData calibration;
    if (!FillRingCameras(calibration, n, SmallRing))
        return false;
    Cameras cameras;
    cameras.setFromCalibration(calibration);
    cameras.saveCalibration(path.c_str());
    for (int i = 0; i < cameras.count; ++i)
        delete cameras[i];
    return !RtReportStatus(&RtGlobalStatus);
}

#endif
