// The camera sets of the visibility lattice benchmarks: n cameras on the
// ring around the default lattice box, with their derived points.
#ifndef VIEWER_VISIBILITY_LATTICE_BENCH_CAMERAS_H
#define VIEWER_VISIBILITY_LATTICE_BENCH_CAMERAS_H

#include <cstdlib>
#include <map>

#include "calib/RhCalibrationData.h"
#include "viewer/bench/RingCalibration.h"

inline const RhCalibrationData& VisibilityLatticeBenchRing(int n)
{
    static std::map<int, RhCalibrationData> made;
    auto it = made.find(n);
    if (it != made.end())
        return it->second;
    RhCalibrationData& c = made[n];
    if (!FillRingCameras(c, n, LatticeBoxRing))
        std::abort();
    c.updateAllDerivedPoints();
    return c;
}

#endif
