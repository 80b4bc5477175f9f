/*
 * Converts points between image units, pixels and lens-corrected positions, and builds the
 * viewer's camera pyramid from an image region. Regions supply the edges for the pixel mapping and
 * for the four frustum corners. The lens correction is a direct formula in one direction; the
 * other direction has no closed form here and is found by iterating that same formula. Both work
 * in double precision, with float overloads wrapped around them.
 */
#include "base/RtImageRegion.h"

#include <cmath>

#include "base/RtRandom.h"

void RtImageRegion::clear()
{
    leftEdgeX = rightEdgeX = topEdgeY = bottomEdgeY = 0.0f;
}

// The test is exact: a region with a single nonzero edge counts as set, even if its width or
// height is zero.
bool RtImageRegion::isEmpty() const
{
    return leftEdgeX == 0.0f && rightEdgeX == 0.0f && topEdgeY == 0.0f && bottomEdgeY == 0.0f;
}

bool RtImageRegion::operator==(const RtImageRegion& o) const
{
    return leftEdgeX == o.leftEdgeX && rightEdgeX == o.rightEdgeX && topEdgeY == o.topEdgeY &&
           bottomEdgeY == o.bottomEdgeY;
}

bool RtImageRegion::operator<(const RtImageRegion& o) const
{
    const float mine[4] = {leftEdgeX, rightEdgeX, topEdgeY, bottomEdgeY};
    const float theirs[4] = {o.leftEdgeX, o.rightEdgeX, o.topEdgeY, o.bottomEdgeY};
    for (int i = 0; i < 4; ++i) {
        // The first differing edge decides: (0, 512, 0, 440) sorts before (0, 512, 1, 0). A NaN
        // edge also stops the loop here, and the comparison then answers false.
        if (!(mine[i] == theirs[i]))
            return mine[i] < theirs[i];
    }
    return false;
}

// The edges map to -0.5 and size - 0.5, the outer borders of the outermost pixels. Opposite edges
// must differ, because their distance is the divisor. For edges 0 and 512 and a size of 256, x = 1
// gives 1 / 512 * 256 - 0.5 = 0.
void RtImageRegion::toPixel(const float in[2], const int size[2], float out[2]) const
{
    float x = in[0];
    float y = in[1];
    out[0] = ((x - leftEdgeX) / (rightEdgeX - leftEdgeX)) * static_cast<float>(size[0]) - 0.5f;
    out[1] = ((y - topEdgeY) / (bottomEdgeY - topEdgeY)) * static_cast<float>(size[1]) - 0.5f;
}

void RtImageRegion::fromPixel(const float pixel[2], const int size[2], float out[2]) const
{
    float qx = static_cast<float>((pixel[0] + 0.5) / size[0]);
    float qy = static_cast<float>((pixel[1] + 0.5) / size[1]);
    out[0] = (rightEdgeX - leftEdgeX) * qx + leftEdgeX;
    out[1] = (bottomEdgeY - topEdgeY) * qy + topEdgeY;
}

// One pixel is 512 / width units wide, so the left edge at -256 / width lies half a pixel before
// column 0. For width 1024 the edges are -0.25 and 1023.5 * 512 / 1024 = 511.75, and column 1 maps
// to 0.5. Width and height must not be zero.
RtImageRegion RtImageRegionForImageSize(int width, int height)
{
    float w = static_cast<float>(width - 0.5);
    float h = static_cast<float>(height - 0.5);
    return RtImageRegion(static_cast<float>(-256.0 / width),
                         static_cast<float>(static_cast<double>(w) * 512.0 / width),
                         static_cast<float>(-220.0 / height),
                         static_cast<float>(static_cast<double>(h) * 440.0 / height));
}

RtImageRegion RtFullImageRegion()
{
    return RtImageRegion(0.0f, 512.0f, 0.0f, 512.0f);
}

// The bounds themselves are inside; a NaN coordinate fails the comparisons and counts as outside.
bool RtInExtendedImageSpace(float u, float v)
{
    return u >= -256.0f && u <= 768.0f && v >= -256.0f && v <= 768.0f;
}

bool RtLensDistortion::operator==(const RtLensDistortion& o) const
{
    return radial1 == o.radial1 && radial2 == o.radial2 && radial3 == o.radial3 &&
           tangential1 == o.tangential1 && tangential2 == o.tangential2 &&
           centerX == o.centerX && centerY == o.centerY && scaleX == o.scaleX &&
           scaleY == o.scaleY;
}

namespace {

// The correction in normalised coordinates.
void correction(double a, double b, const RtLensDistortion& d, double& fx, double& fy)
{
    double k1 = d.radial1, k2 = d.radial2, k3 = d.radial3;
    double p1 = d.tangential1, p2 = d.tangential2;
    double r2 = a * a + b * b;
    // L scales the point along its radius, and the p1 and p2 terms shift it off that line. For (1,
    // 0) with k1 = 0.1 alone, r2 = 1 and L = 1.1, giving (1.1, 0). With p1 = 0.01 alone, the
    // result is (1, 0.01).
    double L = 1.0 + k1 * r2 + k2 * r2 * r2 + k3 * r2 * r2 * r2;
    fx = a * L + 2.0 * p1 * a * b + p2 * (r2 + 2.0 * a * a);
    fy = b * L + p1 * (r2 + 2.0 * b * b) + 2.0 * p2 * a * b;
}

// Aitken's delta-squared extrapolation of three successive iterates.
double aitken(const double x[3])
{
    // For iterates 1, 1.5, 1.75, d is 0.5 and den is -0.25, so the result is 1 + 0.25 / 0.25 = 2,
    // the limit of that halving series. A zero den, as when the iterates have stopped moving,
    // would divide by zero, so the last iterate is taken.
    double d = x[1] - x[0];
    double den = (x[2] - x[1]) - d;
    if (den != 0.0)
        return x[0] - d * d / den;
    return x[2];
}

}  // namespace

void RtUndistortPoint(double& u, double& v, const RtLensDistortion& d)
{
    double a = (u - d.centerX) / d.scaleX;
    double b = (v - d.centerY) / d.scaleY;
    double fx, fy;
    correction(a, b, d, fx, fy);
    u = fx * d.scaleX + d.centerX;
    v = fy * d.scaleY + d.centerY;
}

void RtUndistortPoint(float& u, float& v, const RtLensDistortion& d)
{
    double du = u, dv = v;
    RtUndistortPoint(du, dv, d);
    u = static_cast<float>(du);
    v = static_cast<float>(dv);
}

// Looks for the point whose correction equals the given one, starting from the given point itself.
// Each of the four passes takes three fixed-point steps, then restarts from their extrapolation;
// there is no earlier stop on convergence. u and v are written only after the last pass, so the
// early return leaves them untouched.
void RtDistortPoint(double& u, double& v, const RtLensDistortion& d)
{
    double scaleX = d.scaleX, scaleY = d.scaleY;
    double ta = (u - d.centerX) / scaleX;
    double tb = (v - d.centerY) / scaleY;
    double a = ta, b = tb;
    for (int pass = 0; pass < 4; ++pass) {
        double xa[3], xb[3];
        for (int step = 0; step < 3; ++step) {
            double fx, fy;
            correction(a, b, d, fx, fy);
            // Each step subtracts the error of the current guess. With k1 = 0.1 alone, ta = 1.1
            // and tb = 0, the first guess 1.1 corrects to 1.2331, so a becomes 0.9669; the next
            // step gives about 1.0096, closing in on 1.
            a -= fx - ta;
            b -= fy - tb;
            xa[step] = a;
            xb[step] = b;
        }
        a = aitken(xa);
        b = aitken(xb);
        // Also stops a NaN from an exploding iteration reaching the caller.
        if (!(std::fabs(scaleX * a) <= 512.0) || !(std::fabs(scaleY * b) <= 512.0))
            return;
    }
    u = scaleX * a + d.centerX;
    v = scaleY * b + d.centerY;
}

void RtDistortPoint(float& u, float& v, const RtLensDistortion& d)
{
    double du = u, dv = v;
    RtDistortPoint(du, dv, d);
    u = static_cast<float>(du);
    v = static_cast<float>(dv);
}

void RtRandomLensDistortion(RtLensDistortion& out)
{
    // The order of the draws matters: swapping two lines changes the distortion that a given seed
    // produces.
    out.radial1 = RtRandomUniform(-0.25f, 0.25f);
    out.radial2 = RtRandomUniform(-0.25f, 0.25f);
    out.radial3 = RtRandomUniform(-0.1f, 0.1f);
    out.tangential1 = RtRandomUniform(-0.01f, 0.01f);
    out.tangential2 = RtRandomUniform(-0.01f, 0.01f);
    out.centerX = RtRandomUniform(246.0f, 266.0f);
    out.centerY = RtRandomUniform(246.0f, 266.0f);
    out.scaleX = RtRandomUniform(250.0f, 1000.0f);
    out.scaleY = RtRandomUniform(250.0f, 1000.0f);
}

RtCameraFrustum::RtCameraFrustum(const RtPoint& eye_, const RtPoint& xStep, const RtPoint& yStep,
                                 const RtPoint& target, const RtImageRegion& region)
{
    set(eye_, xStep, yStep, target, region);
}

void RtCameraFrustum::set(const RtPoint& eye_, const RtPoint& xStep, const RtPoint& yStep,
                          const RtPoint& target, const RtImageRegion& region)
{
    // Copies first: the arguments may be this frustum's own points.
    RtPoint e = eye_;
    RtPoint d = target - eye_;
    RtPoint xs = xStep;
    RtPoint ys = yStep;
    float length = RtVectorLength(d);
    // The steps are measured at the target's distance, so they shrink or grow with d. For a target
    // 24 units away s is 0.5, and a step of length 0.1 becomes 0.05. When eye and target coincide
    // there is no direction to scale, and the steps stay as given.
    if (length != 0.0f) {
        float s = 12.0f / length;
        d *= s;
        xs *= s;
        ys *= s;
    }
    eye = e;
    const float xs4[4] = {region.leftEdgeX, region.leftEdgeX, region.rightEdgeX,
                          region.rightEdgeX};
    const float ys4[4] = {region.topEdgeY, region.bottomEdgeY, region.bottomEdgeY,
                          region.topEdgeY};
    // The ys term is subtracted because v grows downwards while ys points up: a top edge of 0 adds
    // 256 ys.
    for (int i = 0; i < 4; ++i)
        corner[i] = e + d + (xs4[i] - 256.0f) * xs - (ys4[i] - 256.0f) * ys;
    // These span 256 image units whatever the region's edges are.
    halfWidth = 256.0f * xs;
    halfHeight = 256.0f * ys;
}

void RtCameraFrustum::moveEyeToOrigin()
{
    // The corners must move before the eye is zeroed, or nothing would be subtracted.
    for (RtPoint& c : corner)
        c -= eye;
    eye = RtPoint(0.0f, 0.0f, 0.0f);
}

void RtCameraFrustum::transform(const RtCoordSystem& m)
{
    RtTransformPoint(eye, m);
    for (RtPoint& c : corner)
        RtTransformPoint(c, m);
    // The half extents are displacements, not positions, so a translation must not reach them.
    RtRotMatrix rotation;
    m.getRotation(rotation);
    RtRotatePoint(halfWidth, rotation);
    RtRotatePoint(halfHeight, rotation);
}
