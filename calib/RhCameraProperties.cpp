/*
 * Converts between the physical properties of a camera and its 11 DLT coefficients, in both
 * directions. Setting builds an intrinsic matrix K and a world-to-camera view, multiplies them
 * into a 3x4 projection, scales its constant w term to 1 and stores the coefficients with the
 * image region. Reading rebuilds that projection, decomposes it, fixes sign and scale and converts
 * the parts back. Both directions must share one Euler order, one factor of 10 on the translation
 * terms and one image region, or values do not read back. The name matching at the end is
 * independent of this.
 */
#include "calib/RhCameraProperties.h"

#include <cmath>

#include "base/RtCoordSystem.h"
#include "base/RtEulerAngles.h"
#include "base/RtSvd.h"
#include "calib/RhCalibrationData.h"

namespace {

const double kPi = 3.14159265358979323846;
const int kCameraOrder[3] = {3, 2, 1};

struct RegionGeometry {
    float halfW;
    float halfH;
    float centreX;
    float centreY;
};

RegionGeometry geometryOf(const RtImageRegion& r)
{
    RegionGeometry g;
    g.halfW = (r.rightEdgeX - r.leftEdgeX) * 0.5f;
    g.halfH = (r.bottomEdgeY - r.topEdgeY) * 0.5f;
    g.centreX = (r.leftEdgeX + r.rightEdgeX) * 0.5f;
    g.centreY = (r.topEdgeY + r.bottomEdgeY) * 0.5f;
    return g;
}

// Near gimbal lock the outer Euler angles come from a sum or difference and
// may leave [-180, 180]; the property fields show the equivalent angle in
// range, so what was set reads back as typed.
float toDegrees(float radians)
{
    // One turn is enough for the sum or difference of two angles within 180 degrees either way:
    // 270 becomes -90, and exactly 180 stays as it is.
    double d = radians * 180.0 / kPi;
    if (d > 180.0)
        d -= 360.0;
    else if (d < -180.0)
        d += 360.0;
    return static_cast<float>(d);
}

} // namespace

void RhIntrinsicsFromProperties(RhCameraIntrinsics& out, float fovX, float fovY,
                                float principalPointX, float principalPointY, float skew,
                                const RtImageRegion& region)
{
    const RegionGeometry g = geometryOf(region);
    const float halfFovX = 0.5f * fovX;
    const float halfFovY = 0.5f * fovY;
    const double tX = std::tan(halfFovX * kPi / 180.0);
    const double tY = std::tan(halfFovY * kPi / 180.0);
    // Half the region spans half the field of view, so a half width of 256 and fovX = 90 give tan
    // 45 = 1 and fx = 256. The angle has to lie strictly between 0 and 180 degrees for fx to be
    // finite and positive.
    out.fx = static_cast<float>(g.halfW / tX);
    out.fy = static_cast<float>(g.halfH / tY);
    // The DLT origin is pixel (256, 256), not the region centre.
    out.cx = -(principalPointX / 100.0f) * g.halfW - (g.centreX - 256.0f);
    // The vertical terms are mirrored because pixel rows grow downwards and DLT y grows upwards.
    // With halfH = 240, centreY = 240 and principalPointY = 10, cy = -24 - 16 = -40. The principal
    // point is then at DLT y = 40, pixel row 216, which is 24 rows above the centre.
    out.cy = -(principalPointY / 100.0f) * g.halfH - (256.0f - g.centreY);
    // Skew is stored relative to fx, so fx must be set first; the inverse recovers the angle from
    // the ratio s / fx.
    out.s = static_cast<float>(std::tan(skew * kPi / 180.0) * out.fx);
}

void RhPropertiesFromIntrinsics(float& fovX, float& fovY, float& principalPointX,
                                float& principalPointY, float& skew,
                                const RhCameraIntrinsics& in, const RtImageRegion& region)
{
    const RegionGeometry g = geometryOf(region);
    fovX = static_cast<float>(2.0 * std::atan2(g.halfW / in.fx, 1.0) * 57.29577951308232);
    fovY = static_cast<float>(2.0 * std::atan2(g.halfH / in.fy, 1.0) * 57.29577951308232);
    principalPointX = (g.centreX - 256.0f + in.cx) / g.halfW * -100.0f;
    // Solves the cy formula for the percentage: cy = -40 with halfH = 240 and centreY = 240 gives
    // (-40 + 256 - 240) / 240 * -100 = 10.
    principalPointY = (in.cy + 256.0f - g.centreY) / g.halfH * -100.0f;
    skew = std::atan2(in.s, in.fx) * static_cast<float>(180.0 / kPi);
}

void RhIntrinsicMatrix(RtRotMatrix& out, const RhCameraIntrinsics& in)
{
    out(0, 0) = in.fx;
    out(0, 1) = in.s;
    out(0, 2) = in.cx;
    out(1, 0) = 0.0f;
    out(1, 1) = in.fy;
    out(1, 2) = in.cy;
    out(2, 0) = 0.0f;
    out(2, 1) = 0.0f;
    out(2, 2) = -1.0f;
}

// Reads only the five free elements, so the matrix must already be scaled to have -1 in its last
// place, as RhCameraPropertiesOf does before calling.
void RhIntrinsicsFromMatrix(RhCameraIntrinsics& out, const RtRotMatrix& m)
{
    out.fx = m(0, 0);
    out.fy = m(1, 1);
    out.cx = m(0, 2);
    out.cy = m(1, 2);
    out.s = m(0, 1);
}

void RhSetCameraProperties(RhCalibrationData& data, int camera, const RhCameraProperties& props,
                           const RtImageRegion& region)
{
    float angles[3] = {static_cast<float>(props.rotation.x * kPi / 180.0),
                       static_cast<float>(props.rotation.y * kPi / 180.0),
                       static_cast<float>(props.rotation.z * kPi / 180.0)};
    RtRotMatrix R;
    RtEulerToRotMatrix(R, angles, kCameraOrder);

    const RtCoordSystem pose(R, props.position);
    RtCoordSystem view;
    view.setRigidInverse(pose);  // world to camera, row-vector form

    RhCameraIntrinsics intr;
    RhIntrinsicsFromProperties(intr, props.fovX, props.fovY, props.principalPointX,
                               props.principalPointY, props.skew, region);
    RtRotMatrix K;
    RhIntrinsicMatrix(K, intr);

    // Column form of the view: P.(X, Y, Z, 1) = (x', y', w).
    float M[3][4];
    // The view works on row vectors and keeps its translation in row 3. Swapping the indices moves
    // that translation into column 3, where the product with K expects it.
    for (int j = 0; j < 3; ++j)
        for (int c = 0; c < 4; ++c)
            M[j][c] = view(c, j);
    float P[3][4];
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 4; ++c)
            P[i][c] = (K(i, 0) * M[0][c] + K(i, 1) * M[1][c]) + K(i, 2) * M[2][c];

    // The DLT fixes the constant term of w at 1.
    const float f = P[2][3] != 0.0f ? 1.0f / P[2][3] : 10000.0f;
    // A common factor cancels in x'/w and y'/w, so the image stays the same. The factor is
    // negative when the world origin lies behind the camera, and that flips the sign of the whole
    // matrix; RhCameraPropertiesOf has to allow for this when it reads the coefficients.
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 4; ++c)
            P[i][c] *= f;

    RtDArray<float> L;
    L.resize(RhCalibrationData::CoefficientCount);
    L[0] = P[0][0];
    L[1] = P[0][1];
    L[2] = P[0][2];
    // The translation terms are stored at a tenth of their value; readers multiply L[3] and L[7]
    // by 10 again.
    L[3] = P[0][3] / 10.0f;
    L[4] = P[1][0];
    L[5] = P[1][1];
    L[6] = P[1][2];
    L[7] = P[1][3] / 10.0f;
    L[8] = P[2][0];
    L[9] = P[2][1];
    L[10] = P[2][2];
    data.setDlt(camera, L);
    data.extras[camera].imageRegion = region;
}

RtNullable<RhCameraProperties> RhCameraPropertiesOf(const RhCalibrationData& data, int camera)
{
    float L[RhCalibrationData::CoefficientCount];
    bool any = false;
    for (int j = 0; j < RhCalibrationData::CoefficientCount; ++j) {
        L[j] = data.dlt[j][camera];
        if (L[j] != 0.0f)
            any = true;
    }
    // Without this exit a camera with no coefficients would reach the decomposition with a matrix
    // that is zero except for its constant 1.
    if (!any)
        return RtNullable<RhCameraProperties>();

    float P[3][4] = {{L[0], L[1], L[2], 10.0f * L[3]},
                     {L[4], L[5], L[6], 10.0f * L[7]},
                     {L[8], L[9], L[10], 1.0f}};
    float K[3][3];
    float Rt[3][4];
    RtDecomposeProjection(P, K, Rt);
    // The camera looks along -z only when K[2][2] is negative; the DLT's
    // overall sign is arbitrary.
    if (K[2][2] > 0.0f) {
        // Negating all twelve elements describes the same projection, since the signs cancel in
        // the divisions by w. Only the split into K and rotation changes, so the decomposition has
        // to be run again.
        for (int i = 0; i < 3; ++i)
            for (int c = 0; c < 4; ++c)
                P[i][c] = -P[i][c];
        RtDecomposeProjection(P, K, Rt);
    }
    // Brings K to the form RhIntrinsicMatrix builds. If K[2][2] is -0.002, the scale is 500, and
    // an element of 1.2 becomes a focal length of 600.
    const float scale = -1.0f / K[2][2];
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            K[i][c] *= scale;
    // Written outright so that rounding in the multiplication cannot leave a value slightly off
    // -1.
    K[2][2] = -1.0f;

    // R maps world to camera in column form; as a row-vector pose (camera to
    // world) that is the same array.
    RtRotMatrix pose;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            pose(r, c) = Rt[r][c];
    float angles[3];
    // The order must be the one RhSetCameraProperties uses, or the three angles would describe a
    // different rotation when set again.
    RtRotMatrixToEuler(angles, kCameraOrder, pose);

    RhCameraProperties props;
    props.rotation = RtPoint(toDegrees(angles[0]), toDegrees(angles[1]), toDegrees(angles[2]));
    // The derived centre is computed in the DLT's own terms and is more
    // accurate than the decomposition's translation.
    props.position = data.position[camera];

    RtRotMatrix Km;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Km(r, c) = K[r][c];
    RhCameraIntrinsics intr;
    RhIntrinsicsFromMatrix(intr, Km);
    // The same coefficients give other angles and percentages for another region, so the region
    // stored with the camera is the one to use.
    RhPropertiesFromIntrinsics(props.fovX, props.fovY, props.principalPointX,
                               props.principalPointY, props.skew, intr,
                               data.extras[camera].imageRegion);
    return RtNullable<RhCameraProperties>(props);
}

// Works in two greedy passes over the current cameras, both scanning the previous ones in
// ascending order. Previous {A, null, B} and current {B, C, null} give {2, 1, 0}: B pairs by name,
// C takes the unnamed camera 1, and the unnamed one takes camera 0.
RtIntArray RhMatchCameraNames(const RtDArray<RtStr>& previous, const RtDArray<RtStr>& current)
{
    RtIntArray result;
    result.resizeFill(current.count, -1);
    RtDArray<int> used;
    used.resizeFill(previous.count, 0);

    // Cameras that keep their name first, so an unnamed camera cannot take
    // a named one's place.
    for (int i = 0; i < current.count; ++i) {
        if (current[i].isNull())
            continue;
        for (int j = 0; j < previous.count; ++j) {
            // The used flag makes duplicate names pair in order, the first with the first and the
            // second with the second.
            if (!used[j] && !previous[j].isNull() && previous[j] == current[i]) {
                result[i] = j;
                used[j] = 1;
                break;
            }
        }
    }
    for (int i = 0; i < current.count; ++i) {
        if (result[i] != -1)
            continue;
        for (int j = 0; j < previous.count; ++j) {
            if (used[j])
                continue;
            // Two different names never pair, so a renamed camera stays at -1 unless an unnamed
            // previous camera is free.
            if (previous[j].isNull() || current[i].isNull() || previous[j] == current[i]) {
                result[i] = j;
                used[j] = 1;
                break;
            }
        }
    }
    return result;
}
