#include "viewer/VisibilityLatticeCounter.h"

#include <cmath>

namespace {

// Without distortion terms, and with a finite centre and a finite scale that
// is not 0, distorting and undistorting a point come back exactly to the
// same point after the first step of their iterations.
bool isPlain(const RtLensDistortion& d)
{
    return d.radial1 == 0.0f && d.radial2 == 0.0f && d.radial3 == 0.0f && d.tangential1 == 0.0f &&
           d.tangential2 == 0.0f && std::isfinite(d.centerX) && std::isfinite(d.centerY) &&
           std::isfinite(d.scaleX) && std::isfinite(d.scaleY) && d.scaleX != 0.0f &&
           d.scaleY != 0.0f;
}

}  // namespace

VisibilityLatticeCounter::VisibilityLatticeCounter(const RhCalibrationData& calibration)
    : calibration_(calibration), cameras_(0)
{
    for (int c = 0; c < calibration.cameraCount; ++c) {
        // A camera that is not valid sees nothing.
        if (!calibration.isValid(c))
            continue;
        const RtPoint& p = calibration.position[c];
        const RtPoint& z = calibration.zAxis[c];
        px_.push_back(p.x);
        py_.push_back(p.y);
        pz_.push_back(p.z);
        zx_.push_back(z.x);
        zy_.push_back(z.y);
        zz_.push_back(z.z);
        zLength_.push_back(RtVectorLength(z));
        const RhExtraParameters& e = calibration.extras[c];
        if (isPlain(e.distortion)) {
            Plain plain;
            for (int j = 0; j < RhCalibrationData::CoefficientCount; ++j)
                plain.l[j] = calibration.dlt[j][c];
            plain.centerX = e.distortion.centerX;
            plain.centerY = e.distortion.centerY;
            plain.scaleX = e.distortion.scaleX;
            plain.scaleY = e.distortion.scaleY;
            RtImageRegion r = e.imageRegion;
            if (r == RtImageRegion())
                r = RtImageRegion(0.0f, 512.0f, 0.0f, 440.0f);
            plain.left = r.leftEdgeX;
            plain.right = r.rightEdgeX;
            plain.top = r.topEdgeY;
            plain.bottom = r.bottomEdgeY;
            plain_.push_back(int32_t(plains_.size()));
            plains_.push_back(plain);
        } else {
            // Asked by its index in the calibration.
            plain_.push_back(-1 - c);
        }
        ++cameras_;
    }
}

bool VisibilityLatticeCounter::plainVisible(const Plain& c, const RtPoint& p, float dot) const
{
    if (!(dot > 0.0f))
        return false;
    const float X = p.x, Y = p.y, Z = p.z;
    const float* l = c.l;
    const float x = l[0] * X + l[1] * Y + l[2] * Z + 10.0f * l[3];
    const float y = l[4] * X + l[5] * Y + l[6] * Z + 10.0f * l[7];
    const float w = l[8] * X + l[9] * Y + l[10] * Z + 1.0f;
    const float u = x / w + 256.0f;
    const float v = 256.0f - y / w;
    if (!RtInExtendedImageSpace(u, v))
        return false;
    // The first step of distorting: a point too far from the centre stays.
    float ud = u, vd = v;
    const double ta = (double(u) - c.centerX) / c.scaleX;
    const double tb = (double(v) - c.centerY) / c.scaleY;
    if (std::fabs(c.scaleX * ta) <= 512.0 && std::fabs(c.scaleY * tb) <= 512.0) {
        ud = float(c.scaleX * ta + c.centerX);
        vd = float(c.scaleY * tb + c.centerY);
    }
    // And undistorting again.
    const float uc = float((double(ud) - c.centerX) / c.scaleX * c.scaleX + c.centerX);
    const float vc = float((double(vd) - c.centerY) / c.scaleY * c.scaleY + c.centerY);
    const float eu = uc - u, ev = vc - v;
    if (eu * eu + ev * ev > 1.0f)
        return false;
    return c.left <= ud && ud <= c.right && c.top <= vd && vd <= c.bottom;
}

int VisibilityLatticeCounter::count(const RtPoint& p, float minDistance, float maxDistance) const
{
    int n = 0;
    for (int32_t c = 0; c < cameras_; ++c) {
        const float dx = p.x - px_[c], dy = p.y - py_[c], dz = p.z - pz_[c];
        const float dot = (dx * zx_[c] + dy * zy_[c]) + dz * zz_[c];
        const float t = dot / zLength_[c];
        // A NaN depth fails both.
        if (!(minDistance <= t && t <= maxDistance))
            continue;
        const int32_t plain = plain_[c];
        if (plain >= 0)
            n += plainVisible(plains_[plain], p, dot) ? 1 : 0;
        else
            n += calibration_.isPointVisible(p, -1 - plain) ? 1 : 0;
    }
    return n;
}

uint32_t VisibilityLatticeColor(int32_t n)
{
    const float q = float(n) / float(n + 4);
    const uint32_t red = uint32_t(int32_t(q * 255.0f));
    const uint32_t blue = uint32_t(int32_t((1.0f - q) * 255.0f));
    return red | (blue << 16);
}
