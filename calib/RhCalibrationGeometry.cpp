// Camera geometry of RhCalibrationData: the DLT matrix, the pose, the derived
// points, projection, visibility and the operations that set or move a
// camera through a matrix.
#include "calib/RhCalibrationData.h"

#include "base/RtMatrix4d.h"

namespace {

RtPoint row(const RtCoordSystem& m, int r)
{
    return RtPoint(m(r, 0), m(r, 1), m(r, 2));
}

} // namespace

// Points are row vectors, so the columns yield x', y' and w. The last column stays (0, 0, 0, 1),
// which keeps the matrix affine and lets cameraPose invert it as such.
void RhCalibrationData::dltMatrix(RtCoordSystem& out, int camera) const
{
    const float L1 = dlt[0][camera], L2 = dlt[1][camera], L3 = dlt[2][camera];
    const float L4 = dlt[3][camera], L5 = dlt[4][camera], L6 = dlt[5][camera];
    const float L7 = dlt[6][camera], L8 = dlt[7][camera], L9 = dlt[8][camera];
    const float L10 = dlt[9][camera], L11 = dlt[10][camera];

    out = RtCoordSystem();
    out(0, 0) = L1;  out(0, 1) = L5;  out(0, 2) = L9;  out(0, 3) = 0.0f;
    out(1, 0) = L2;  out(1, 1) = L6;  out(1, 2) = L10; out(1, 3) = 0.0f;
    out(2, 0) = L3;  out(2, 1) = L7;  out(2, 2) = L11; out(2, 3) = 0.0f;
    out(3, 0) = 10.0f * L4;
    out(3, 1) = 10.0f * L8;
    out(3, 2) = 1.0f;
    out(3, 3) = 1.0f;

    // Negating makes the camera axes left-handed in the world, so that the
    // viewing direction points into the scene.
    const float d = (L1 * L6 - L5 * L2) * L11 + (L5 * L10 - L9 * L6) * L3 +
                    (L9 * L2 - L1 * L10) * L7;
    // Flipping x', y' and w together leaves the image point alone: 10/2 and -10/-2 both give u =
    // 261. It does turn the sign of depth, and m(3,2) becomes -1, which setDltFromMatrix divides
    // out again.
    if (d > 0.0f) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                out(r, c) = -out(r, c);
    }
}

void RhCalibrationData::cameraPose(RtCoordSystem& out, int camera) const
{
    RtCoordSystem d;
    dltMatrix(d, camera);
    out.setAffineInverse(d);
}

// The inverse maps (x', y', w, 1) back to the world. Its first three rows are thus the world steps
// for one unit of x', y' and w, and its last row is the point where all three are 0, the
// projection centre. The look point projects to (256, 256).
void RhCalibrationData::updateDerivedPoints(int camera)
{
    RtCoordSystem p;
    cameraPose(p, camera);
    xAxis[camera] = row(p, 0);
    yAxis[camera] = row(p, 1);
    zAxis[camera] = row(p, 2);
    position[camera] = row(p, 3);
    lookPoint[camera] = position[camera] + zAxis[camera];
}

void RhCalibrationData::setDltFromMatrix(const RtCoordSystem& m, int camera)
{
    // The DLT form fixes the constant of w at 1, so everything is divided by m(3,2), which must
    // not be 0: the world origin may not lie at depth 0. With m(3,2) = 2 and m(3,0) = 50, L4
    // becomes 50 / 2 / 10 = 2.5.
    const float s = 1.0f / m(3, 2);
    dlt[0][camera] = m(0, 0) * s;
    dlt[4][camera] = m(0, 1) * s;
    dlt[8][camera] = m(0, 2) * s;
    dlt[1][camera] = m(1, 0) * s;
    dlt[5][camera] = m(1, 1) * s;
    dlt[9][camera] = m(1, 2) * s;
    dlt[2][camera] = m(2, 0) * s;
    dlt[6][camera] = m(2, 1) * s;
    dlt[10][camera] = m(2, 2) * s;
    dlt[3][camera] = m(3, 0) * s / 10.0f;
    dlt[7][camera] = m(3, 1) * s / 10.0f;
    valid[camera] = 1;
    updateDerivedPoints(camera);
}

// The pose has cameraPose's layout, with axes scaled per image unit. Reading it back gives the
// same position, but the axes may differ by the common factor that setDltFromMatrix divides out.
void RhCalibrationData::setCameraPose(const RtCoordSystem& pose, int camera)
{
    RtCoordSystem m;
    m.setInverse(pose);
    setDltFromMatrix(m, camera);
}

void RhCalibrationData::transformCamera(const RtCoordSystem& t, int camera)
{
    // Image-space reference points as (x', y', w, 1): right-edge middle and
    // top-edge middle at depth 1, the look point and the projection centre.
    RtMatrix4d s(0.0);
    s(0, 0) = 256.0; s(0, 2) = 1.0; s(0, 3) = 1.0;
    s(1, 1) = 256.0; s(1, 2) = 1.0; s(1, 3) = 1.0;
    s(2, 2) = 1.0;   s(2, 3) = 1.0;
    s(3, 3) = 1.0;

    RtCoordSystem pose;
    cameraPose(pose, camera);
    const RtMatrix4d p(pose);
    const RtMatrix4d td(t);

    // The reference points go to the world through the pose and are then moved by t.
    RtMatrix4d m;
    RtMultiplyMatrix4d(m, s, p);
    RtMultiplyMatrix4d(m, m, td);
    // A projective t can leave w other than 1, so the points are divided through before solving.
    // For a rigid t this changes nothing.
    for (int r = 0; r < 4; ++r) {
        const double w = m(r, 3);
        for (int c = 0; c < 3; ++c)
            m(r, c) /= w;
        m(r, 3) = 1.0;
    }

    RtMatrix4d inv;
    RtInvertMatrix4d(inv, m);
    RtMatrix4d d;
    // The new matrix d must send the moved points to their old image-space positions, m.d = s,
    // hence d = inverse(m).s. Four points not in one plane settle it.
    RtMultiplyMatrix4d(d, inv, s);
    RtCoordSystem df;
    d.toCoordSystem(df);
    setDltFromMatrix(df, camera);
}

void RhCalibrationData::transformWorld(const RtCoordSystem& t, int camera)
{
    RtCoordSystem d;
    dltMatrix(d, camera);
    RtCoordSystem m;
    // With row vectors, p.(t.d) equals (p.t).d, so t has to stand on the left.
    RtMultiplyCoordSystem(m, t, d);
    setDltFromMatrix(m, camera);
}

void RhCalibrationData::shiftImage(int camera, float dx, float dy)
{
    RtCoordSystem d;
    dltMatrix(d, camera);

    RtRotMatrix r;
    // Adds dx times w to x' and takes dy times w from y', which the division by w turns into plain
    // shifts. With x' = 10, y' = 20, w = 2 and a shift of (3, 2), (261, 246) becomes (264, 248).
    r(2, 0) = dx;
    r(2, 1) = -dy;
    RtCoordSystem shift;
    shift.setRotation(r);

    RtCoordSystem m;
    RtMultiplyCoordSystem(m, d, shift);
    setDltFromMatrix(m, camera);

    ExtraParameters& e = extras[camera];
    // With k left non-zero, a later applyK would rebuild the distortion from k alone and lose the
    // moved centre.
    e.k = 0.0f;
    e.distortion.centerX += dx;
    e.distortion.centerY += dy;
}

void RhCalibrationData::projectHomogeneous(const RtPoint& p, int camera, RtPoint& out) const
{
    const float X = p.x, Y = p.y, Z = p.z;
    const float x = dlt[0][camera] * X + dlt[1][camera] * Y + dlt[2][camera] * Z +
                    10.0f * dlt[3][camera];
    const float y = dlt[4][camera] * X + dlt[5][camera] * Y + dlt[6][camera] * Z +
                    10.0f * dlt[7][camera];
    const float w = dlt[8][camera] * X + dlt[9][camera] * Y + dlt[10][camera] * Z + 1.0f;
    out = RtPoint(x, y, w);
}

bool RhCalibrationData::projectToImage(const RtPoint& p, int camera, float& u, float& v) const
{
    RtPoint h;
    projectHomogeneous(p, camera, h);
    u = h.x / h.z + 256.0f;
    v = 256.0f - h.y / h.z;
    // The sign of w can't decide this, because projectHomogeneous uses the coefficients without
    // dltMatrix's sign change. The test relies on up-to-date derived points; u and v are set even
    // when it fails.
    return RtDotProduct(p - position[camera], zAxis[camera]) > 0.0f;
}

void RhCalibrationData::projectDistorted(const RtPoint& p, int camera, float& u, float& v) const
{
    projectToImage(p, camera, u, v);
    RtDistortPoint(u, v, extras[camera].distortion);
}

bool RhCalibrationData::isPointVisible(const RtPoint& p, int camera) const
{
    if (!valid[camera])
        return false;
    float u, v;
    if (!projectToImage(p, camera, u, v))
        return false;
    if (!RtInExtendedImageSpace(u, v))
        return false;

    const RtLensDistortion& dist = extras[camera].distortion;
    float ud = u, vd = v;
    RtDistortPoint(ud, vd, dist);
    float uc = ud, vc = vd;
    RtUndistortPoint(uc, vc, dist);
    // Where the correction cannot be inverted the observed point is meaningless.
    const float eu = uc - u, ev = vc - v;
    // Distorting and undistorting must return within one image unit. Errors of 0.6 and 0.9 give
    // 0.36 + 0.81 = 1.17, so that point is rejected.
    if (eu * eu + ev * ev > 1.0f)
        return false;

    RtImageRegion r = extras[camera].imageRegion;
    // A region still at its default counts as not set. The limits, edges included, apply to the
    // distorted point, since that is where the point is observed.
    if (r == RtImageRegion())
        r = RtImageRegion(0.0f, 512.0f, 0.0f, 440.0f);
    return r.leftEdgeX <= ud && ud <= r.rightEdgeX && r.topEdgeY <= vd && vd <= r.bottomEdgeY;
}

void RhCalibrationData::imageRay(RtPoint& origin, RtPoint& direction, int camera, float u,
                                 float v) const
{
    float uu = u, vu = v;
    RtUndistortPoint(uu, vu, extras[camera].distortion);
    const RtPoint o = position[camera];
    // This is the step from the centre to depth 1, so origin + t * direction lies at depth t. An
    // undistorted (256, 256) gives zAxis itself.
    direction = (uu - 256.0f) * xAxis[camera] + (256.0f - vu) * yAxis[camera] + zAxis[camera];
    origin = o;
}
