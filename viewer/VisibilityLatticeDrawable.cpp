#include "viewer/VisibilityLatticeDrawable.h"

#include "graphics/RgGl.h"
#include "graphics/RgGlShapes.h"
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
    const VisibilityLatticeCounter counter(calibration);
    const float size = settings.pointSize;
    VisibilityLatticeForEachPoint(settings, counter, [size](const RtPoint& p, int n) {
        RgGlSetColor(VisibilityLatticeColor(n));
        RgDrawCube(p, size);
    });
}
