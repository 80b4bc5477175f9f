#include "viewer/VisibilityLatticeCounter.h"

#include <cmath>

namespace {

// Without distortion terms, and with a finite centre and a finite scale that
// is not 0, distorting and undistorting a point come back to it after the
// first step of their iterations.
bool isPlain(const RtLensDistortion& d)
{
    return d.radial1 == 0.0f && d.radial2 == 0.0f && d.radial3 == 0.0f && d.tangential1 == 0.0f &&
           d.tangential2 == 0.0f && std::isfinite(d.centerX) && std::isfinite(d.centerY) &&
           std::isfinite(d.scaleX) && std::isfinite(d.scaleY) && d.scaleX != 0.0f &&
           d.scaleY != 0.0f;
}

// A centre this small keeps the round trip through the distortion within
// 1e-2 of the point, so that it never fails the squared-distance check.
const float kTameCentre = 1e12f;

// How far the round trip can move a coordinate of at most 1024 in
// magnitude: four double roundings of |u| + |centre| and one float rounding,
// twice over, then room for the float subtraction that compares against it.
float margin(float centre)
{
    return float(4.0 * 2e-15 * (1024.0 + std::fabs(double(centre))));
}

}  // namespace

VisibilityLatticeCounter::VisibilityLatticeCounter(const RhCalibrationData& calibration)
    : calibration_(calibration)
{
    for (int c = 0; c < calibration.cameraCount; ++c) {
        // A camera that is not valid sees nothing.
        if (!calibration.isValid(c))
            continue;
        const RtPoint& position = calibration.position[c];
        const RtPoint& z = calibration.zAxis[c];
        const RhExtraParameters& e = calibration.extras[c];
        int32_t plainIndex = -1;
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
            plainIndex = int32_t(plains_.size());
            plains_.push_back(plain);
        }
        const bool tame = plainIndex >= 0 && std::fabs(e.distortion.centerX) <= kTameCentre &&
                          std::fabs(e.distortion.centerY) <= kTameCentre;
        if (!tame) {
            others_.push_back({position, z, RtVectorLength(z), c, plainIndex});
            continue;
        }
        const Plain& plain = plains_[size_t(plainIndex)];
        tame_.px.push_back(position.x);
        tame_.py.push_back(position.y);
        tame_.pz.push_back(position.z);
        tame_.zx.push_back(z.x);
        tame_.zy.push_back(z.y);
        tame_.zz.push_back(z.z);
        tame_.zLength.push_back(RtVectorLength(z));
        for (int j = 0; j < RhCalibrationData::CoefficientCount; ++j)
            tame_.l[j].push_back(plain.l[j]);
        tame_.left.push_back(plain.left);
        tame_.right.push_back(plain.right);
        tame_.top.push_back(plain.top);
        tame_.bottom.push_back(plain.bottom);
        tame_.marginU.push_back(margin(e.distortion.centerX));
        tame_.marginV.push_back(margin(e.distortion.centerY));
        tame_.plain.push_back(plainIndex);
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

int VisibilityLatticeCounter::countTame(const RtPoint& p, float minDistance, float maxDistance) const
{
    const Tame& t = tame_;
    const int32_t n = int32_t(t.px.size());
    const float X = p.x, Y = p.y, Z = p.z;
    int seen = 0, unsure = 0;
    for (int32_t c = 0; c < n; ++c) {
        const float dx = X - t.px[c], dy = Y - t.py[c], dz = Z - t.pz[c];
        const float dot = (dx * t.zx[c] + dy * t.zy[c]) + dz * t.zz[c];
        const float depth = dot / t.zLength[c];
        const float x = t.l[0][c] * X + t.l[1][c] * Y + t.l[2][c] * Z + 10.0f * t.l[3][c];
        const float y = t.l[4][c] * X + t.l[5][c] * Y + t.l[6][c] * Z + 10.0f * t.l[7][c];
        const float w = t.l[8][c] * X + t.l[9][c] * Y + t.l[10][c] * Z + 1.0f;
        const float u = x / w + 256.0f;
        const float v = 256.0f - y / w;
        // A NaN fails every comparison.
        const bool candidate = (minDistance <= depth) & (depth <= maxDistance) & (dot > 0.0f) &
                               (u >= -256.0f) & (u <= 768.0f) & (v >= -256.0f) & (v <= 768.0f);
        const float mu = t.marginU[c], mv = t.marginV[c];
        const float toLeft = u - t.left[c], toRight = t.right[c] - u;
        const float toTop = v - t.top[c], toBottom = t.bottom[c] - v;
        const bool inside = (toLeft > mu) & (toRight > mu) & (toTop > mv) & (toBottom > mv);
        const bool outside = (toLeft < -mu) | (toRight < -mu) | (toTop < -mv) | (toBottom < -mv);
        seen += candidate & inside;
        unsure += candidate & !inside & !outside;
    }
    return unsure ? -1 : seen;
}

int VisibilityLatticeCounter::countExactly(const RtPoint& p, float minDistance, float maxDistance) const
{
    int n = 0;
    const Tame& t = tame_;
    for (size_t c = 0; c < t.px.size(); ++c) {
        const float dx = p.x - t.px[c], dy = p.y - t.py[c], dz = p.z - t.pz[c];
        const float dot = (dx * t.zx[c] + dy * t.zy[c]) + dz * t.zz[c];
        const float depth = dot / t.zLength[c];
        if (minDistance <= depth && depth <= maxDistance && plainVisible(plains_[size_t(t.plain[c])], p, dot))
            ++n;
    }
    return n;
}

int VisibilityLatticeCounter::count(const RtPoint& p, float minDistance, float maxDistance) const
{
    int n = countTame(p, minDistance, maxDistance);
    if (n < 0)
        n = countExactly(p, minDistance, maxDistance);
    for (const Other& o : others_) {
        const RtPoint d = p - o.position;
        const float dot = RtDotProduct(d, o.zAxis);
        const float depth = dot / o.zLength;
        if (!(minDistance <= depth && depth <= maxDistance))
            continue;
        const bool seen = o.plain >= 0 ? plainVisible(plains_[size_t(o.plain)], p, dot)
                                       : calibration_.isPointVisible(p, o.camera);
        n += seen ? 1 : 0;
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
