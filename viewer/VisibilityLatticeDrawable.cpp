/*
 * Draws the lattice by taking a snapshot of the cameras, counting over it and batching one cube
 * for each point that passes the visibility threshold.
 */
#include "viewer/VisibilityLatticeDrawable.h"

#include "graphics/RgSolidCubeBatch.h"
#include "viewer/Cameras.h"
#include "viewer/VisibilityLatticeCounter.h"

VisibilityLatticeDrawable::VisibilityLatticeDrawable(const Cameras* cameras_) : cameras(cameras_) {}

VisibilityLatticeDrawable::~VisibilityLatticeDrawable() {}

void VisibilityLatticeDrawable::draw(bool)
{
    if (!cameras)
        return;
    // Built once per redraw, not per point.
    const RhCalibrationData calibration = cameras->toCalibration();
    // The counter keeps a reference to the calibration, so that local must be declared first and
    // outlive it.
    const VisibilityLatticeCounter counter(calibration);
    const float size = settings.pointSize;
    RgSolidCubeBatch cubes;
    VisibilityLatticeForEachPoint(settings, counter, [size, &cubes](const RtPoint& p, int n) {
        cubes.add(p, size, VisibilityLatticeColor(n));
    });
    cubes.finish();
}
