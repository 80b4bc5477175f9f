// A calibration of n cameras on a ring around the origin, each turned
// towards the centre, for the drawing benchmarks and picture tests of both
// viewers. The same n always gives the same file.
#ifndef VIEWER_BENCH_RING_CALIBRATION_H
#define VIEWER_BENCH_RING_CALIBRATION_H

#include <cmath>
#include <sstream>
#include <string>

#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "calib/RhCameraParams.h"
#include "viewer/CameraParamsConversion.h"
#include "viewer/Cameras.h"

// False, with the status reported, when the file cannot be written.
inline bool WriteRingCalibration(const std::string& path, int n)
{
    RhCalibrationData calibration;
    calibration.setCameraCount(n);
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * float(i) / float(n);
        std::ostringstream text;
        text << "POSITION: " << 40.0f * std::cos(a) << " " << 40.0f * std::sin(a) << " "
             << 20.0f + 0.5f * float(i % 17) << "\n"
             << "ROTATION: " << 80.0f + float(i % 7) << " " << float(i % 5) - 2.0f << " "
             << a * 57.29578f + 90.0f << " DEG\n"
             << "FOV_X: " << 40.0f + float(i % 11) << "\nFOV_Y: " << 30.0f + float(i % 13) << "\n";
        if (i % 2 == 0)
            text << "IMAGE_SIZE: 1920 1080\n";
        RhCameraParams params;
        const std::string block = text.str();
        RtISStream in(block.c_str());
        params.parse(in);
        setCameraFromParams(calibration, i, params, 0);
    }
    if (RtReportStatus(&RtGlobalStatus))
        return false;
    Cameras cameras;
    cameras.setFromCalibration(calibration);
    cameras.saveCalibration(path.c_str());
    for (int i = 0; i < cameras.count; ++i)
        delete cameras[i];
    return !RtReportStatus(&RtGlobalStatus);
}

#endif
