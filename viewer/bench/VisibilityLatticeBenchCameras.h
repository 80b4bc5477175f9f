// The camera sets of the visibility lattice benchmarks: n cameras on a ring
// of radius 400 around the default lattice box at about its height, turned
// towards its centre; every other camera has an image region.
#ifndef VIEWER_VISIBILITY_LATTICE_BENCH_CAMERAS_H
#define VIEWER_VISIBILITY_LATTICE_BENCH_CAMERAS_H

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "calib/RhCalibrationData.h"
#include "calib/RhCameraParams.h"
#include "viewer/CameraParamsConversion.h"

inline const RhCalibrationData& VisibilityLatticeBenchRing(int n)
{
    static std::map<int, RhCalibrationData> made;
    auto it = made.find(n);
    if (it != made.end())
        return it->second;
    RhCalibrationData& c = made[n];
    c.setCameraCount(n);
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * float(i) / float(n);
        std::ostringstream text;
        text << "POSITION: " << 400.0f * std::cos(a) << " " << 50.0f + float(i % 17) << " "
             << 400.0f * std::sin(a) << "\n"
             << "ROTATION: " << float(i % 5) - 2.0f << " " << 90.0f - a * 57.29578f << " 0 DEG\n"
             << "FOV_X: " << 40.0f + float(i % 11) << "\nFOV_Y: " << 30.0f + float(i % 13) << "\n";
        if (i % 2 == 0)
            text << "IMAGE_SIZE: 1920 1080\n";
        RhCameraParams params;
        const std::string block = text.str();
        RtISStream in(block.c_str());
        params.parse(in);
        setCameraFromParams(c, i, params, 0);
    }
    if (RtReportStatus(&RtGlobalStatus))
        std::abort();
    c.updateAllDerivedPoints();
    return c;
}

#endif
