/*
 * Keeps a viewer camera's DLT coefficients, pose, angles and drawing geometry in step while it is
 * edited. The free functions convert between the forms: DecomposeDlt splits the coefficients into
 * an intrinsic matrix K and an extrinsic part, and DltFromPose and DltFromProjection put them
 * together again. The setters of Camera take K or the extrinsic part from the current
 * coefficients, replace the other one and pass the product to setCoefficients. A camera whose
 * coefficients are all zero counts as not calibrated, and its coefficients are left alone by the
 * pose, rotation and intrinsics setters.
 */
#include "viewer/Camera.h"

#include "base/RtEulerAngles.h"
#include "base/RtSvd.h"
#include "calib/RhCalFile.h"
#include "calib/RhDlt.h"

namespace {

// Shared by RotationToAngles and AnglesToRotation; with different orders a rotation would not
// survive the way there and back.
const int kAngleOrder[3] = {3, 2, 1};
const double kPi = 3.141592653589793;
const int kCoefficientCount = RhCalibrationData::CoefficientCount;

// Reads a coefficient beyond the end of a short array as 0.
float coefficient(const RtDArray<float>& c, int j)
{
    return j < c.count ? c[j] : 0.0f;
}

// The mark of an uncalibrated camera. An array of another length does not count as zero, nor does
// one holding a NaN, because the test is written as a negated equality.
bool allZero(const RtDArray<float>& c)
{
    if (c.count != kCoefficientCount)
        return false;
    for (int j = 0; j < kCoefficientCount; ++j)
        if (!(c[j] == 0.0f))
            return false;
    return true;
}

RtPoint narrow(const RhDlt_t::Double3& v)
{
    return RtPoint(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

void intrinsicMatrixOf(float K[3][3], const CameraIntrinsics& i)
{
    RtRotMatrix m;
    RhIntrinsicMatrix(m, i);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            K[r][c] = m(r, c);
}

// out = K A for a 3 x 4 A.
void multiply(float out[3][4], const float K[3][3], const float A[3][4])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = K[r][0] * A[0][c] + K[r][1] * A[1][c] + K[r][2] * A[2][c];
}

// An empty region stands for a camera without one of its own, which is then taken to see the full
// image.
RtImageRegion regionOrFull(const RtImageRegion& region)
{
    return region.isEmpty() ? RtFullImageRegion() : region;
}

}  // namespace

CameraGeometry::CameraGeometry()
    : position(0.0f, 0.0f, 0.0f), xAxis(1.0f, 0.0f, 0.0f), yAxis(0.0f, 1.0f, 0.0f),
      lookPoint(0.0f, 0.0f, 1.0f)
{
    dlt.resizeFill(kCoefficientCount, 0.0f);
}

DltDecomposition::DltDecomposition()
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            intrinsicMatrix[r][c] = r == c ? 1.0f : 0.0f;
        for (int c = 0; c < 4; ++c)
            extrinsic[r][c] = r == c ? 1.0f : 0.0f;
    }
}

// ---------------------------------------------------------------------------
// Conversions

CameraGeometry CameraGeometryFromDlt(const RhDlt_t& set, int32_t camera)
{
    // The set is indexed by coefficient first and by camera second, with cameras counted from 0.
    // The constructor of g has already sized its coefficient array.
    CameraGeometry g;
    for (int j = 0; j < kCoefficientCount; ++j)
        g.dlt[j] = static_cast<float>(set.dlt[j][camera]);
    g.position = narrow(set.position[camera]);
    g.xAxis = narrow(set.xAxis[camera]);
    g.yAxis = narrow(set.yAxis[camera]);
    g.lookPoint = narrow(set.lookPoint[camera]);
    return g;
}

CameraGeometry CameraGeometryFromCalibration(const RhCalibrationData& calibration, int32_t camera)
{
    // What the calibration's file would give through a camera set, without
    // building either: the same single-precision coefficients in double.
    CameraGeometry g;
    double L[kCoefficientCount];
    for (int j = 0; j < kCoefficientCount; ++j) {
        const float c = calibration.dlt[j][camera];
        g.dlt[j] = c;
        L[j] = c;
    }
    // Filled in the order position, X axis, Y axis, look point.
    RhDlt_t::Double3 v[4];
    RhDltCameraGeometry(L, v);
    g.position = narrow(v[0]);
    g.xAxis = narrow(v[1]);
    g.yAxis = narrow(v[2]);
    g.lookPoint = narrow(v[3]);
    return g;
}

CameraGeometry CameraGeometryFromCoefficients(const RtDArray<float>& coefficients)
{
    RhCalibrationData calibration;
    calibration.setCameraCount(1);
    calibration.setDlt(0, coefficients);
    RhDlt_t set;
    {
        RhCalFile_t file;
        calibration.toCalFile(file);
        set.setFromCalFile(file);
    }
    return CameraGeometryFromDlt(set, 0);
}

DltDecomposition DecomposeDlt(const RtDArray<float>& c)
{
    // Eleven coefficients fill the matrix and the twelfth entry is fixed at 1. The factor 10 on
    // coefficients 3 and 7 is undone by the division in DltFromProjection, so the two must change
    // together.
    float P[3][4] = {
        {coefficient(c, 0), coefficient(c, 1), coefficient(c, 2), 10.0f * coefficient(c, 3)},
        {coefficient(c, 4), coefficient(c, 5), coefficient(c, 6), 10.0f * coefficient(c, 7)},
        {coefficient(c, 8), coefficient(c, 9), coefficient(c, 10), 1.0f},
    };
    DltDecomposition d;
    RtDecomposeProjection(P, d.intrinsicMatrix, d.extrinsic);
    if (d.intrinsicMatrix[2][2] > 0.0f) {
        // The camera looks along its -z axis: K[2][2] must come out negative,
        // as it does for -P. Every step of that decomposition negates exactly
        // what it did for P, except the handedness test of the rotation's
        // columns, which then turns the other way: so, when that test was
        // clear, the result of -P is this one with K's last column and the
        // first two rows of [R|t] negated.
        const RtPoint c0(d.extrinsic[0][0], d.extrinsic[1][0], d.extrinsic[2][0]);
        const RtPoint c1(d.extrinsic[0][1], d.extrinsic[1][1], d.extrinsic[2][1]);
        const RtPoint c2(d.extrinsic[0][2], d.extrinsic[1][2], d.extrinsic[2][2]);
        RtPoint x;
        RtCrossProduct(x, c0, c1);
        // The columns are clearly right-handed, so changing signs is enough. Otherwise the
        // decomposition is run again on -P, which describes the same projection because its
        // overall scale is free.
        if (RtDotProduct(x, c2) > 0.0f) {
            for (int r = 0; r < 3; ++r)
                d.intrinsicMatrix[r][2] = -d.intrinsicMatrix[r][2];
            for (int r = 0; r < 2; ++r)
                for (int k = 0; k < 4; ++k)
                    d.extrinsic[r][k] = -d.extrinsic[r][k];
        } else {
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 4; ++k)
                    P[r][k] = -P[r][k];
            RtDecomposeProjection(P, d.intrinsicMatrix, d.extrinsic);
        }
    }
    // Brings K[2][2] to -1. With K[2][2] at -2 the factor is 0.5, which is positive, so the other
    // entries keep their signs.
    const float s = -1.0f / d.intrinsicMatrix[2][2];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            d.intrinsicMatrix[r][k] *= s;
    // Set outright, since the product above may miss -1 by a rounding error.
    d.intrinsicMatrix[2][2] = -1.0f;
    return d;
}

RtDArray<float> DltFromProjection(const float C[3][4])
{
    // Scales the matrix until its last entry is 1, the value DecomposeDlt assumes. With C[2][3] at
    // -2 the factor is -0.5, so 40 in C[0][3] becomes -20 and L[3] is -2. A last entry of zero
    // cannot be divided by and gets a large fixed factor instead.
    const float s = C[2][3] == 0.0f ? 10000.0f : 1.0f / C[2][3];
    float S[3][4];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            S[r][c] = C[r][c] * s;
    RtDArray<float> L;
    L.resize(kCoefficientCount);
    L[0] = S[0][0];
    L[1] = S[0][1];
    L[2] = S[0][2];
    L[3] = S[0][3] / 10.0f;
    L[4] = S[1][0];
    L[5] = S[1][1];
    L[6] = S[1][2];
    L[7] = S[1][3] / 10.0f;
    L[8] = S[2][0];
    L[9] = S[2][1];
    L[10] = S[2][2];
    return L;
}

RtDArray<float> DltFromPose(const RtCoordSystem& pose, const float K[3][3])
{
    RtCoordSystem view;
    view.setRigidInverse(pose);
    float A[3][4];
    // RtCoordSystem keeps its axes in rows and the translation in row 3. The projection works on
    // columns, so the inverse pose is copied transposed.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            A[r][c] = view(c, r);
        A[r][3] = view(3, r);
    }
    float C[3][4];
    multiply(C, K, A);
    return DltFromProjection(C);
}

RtPoint RotationToAngles(const RtRotMatrix& m)
{
    float a[3];
    RtRotMatrixToEuler(a, kAngleOrder, m);
    float d[3];
    // The multiplication is done in float and the division in double; changing either can alter
    // the last digits of the angles.
    for (int i = 0; i < 3; ++i)
        d[i] = static_cast<float>(static_cast<double>(a[i] * 180.0f) / kPi);
    return RtPoint(d[0], d[1], d[2]);
}

RtRotMatrix AnglesToRotation(const RtPoint& degrees)
{
    const float a[3] = {static_cast<float>(degrees.x * kPi / 180.0),
                        static_cast<float>(degrees.y * kPi / 180.0),
                        static_cast<float>(degrees.z * kPi / 180.0)};
    RtRotMatrix m;
    RtEulerToRotMatrix(m, a, kAngleOrder);
    return m;
}

RtStr CameraItemText(const Camera& camera)
{
    RtStr text;
    text.format("Camera %d", int(camera.id));
    // Appended, not formatted: a name may hold a percent sign.
    if (!camera.extras.name.isNull())
        text = text + " (" + camera.extras.name + ")";
    return text;
}

RtNullable<RhCameraProperties> ComputeCameraProperties(const Camera& camera)
{
    // The two unset results and isValid all go back to the same zero test on the coefficients.
    const RtNullable<RtPoint> t = camera.translation();
    const RtNullable<CameraIntrinsics> i = camera.intrinsics();
    if (!camera.isValid() || !t.isSet() || !i.isSet())
        return RtNullable<RhCameraProperties>();
    RhCameraProperties p;
    p.position = t.get();
    // Takes the stored angles rather than deriving them from the pose, so the properties show what
    // was last entered.
    p.rotation = camera.rotationAngles;
    RhPropertiesFromIntrinsics(p.fovX, p.fovY, p.principalPointX, p.principalPointY, p.skew,
                               i.get(), regionOrFull(camera.extras.imageRegion));
    return RtNullable<RhCameraProperties>(p);
}

// ---------------------------------------------------------------------------
// Camera

Camera::State::State(const Camera& c)
    : pose(c.pose), rotationAngles(c.rotationAngles), dlt(c.dlt), position(c.position),
      xAxis(c.xAxis), yAxis(c.yAxis), lookPoint(c.lookPoint), extras(c.extras),
      framesRead(c.framesRead)
{
}

// Copies the fields back without calling the setters, so nothing is computed again and no rounding
// is added. The camera's id is not part of the state.
void Camera::State::applyTo(Camera& c) const
{
    c.pose = pose;
    c.rotationAngles = rotationAngles;
    c.dlt = dlt;
    c.position = position;
    c.xAxis = xAxis;
    c.yAxis = yAxis;
    c.lookPoint = lookPoint;
    c.extras = extras;
    c.framesRead = framesRead;
}

// The pose is built from the argument g and not from the members, so it does not depend on the
// order in which these are initialised. The angles need the finished pose and follow in the body.
Camera::Camera(int32_t cameraId, const CameraGeometry& g)
    : framesRead(0), id(cameraId), dlt(g.dlt), position(g.position), xAxis(g.xAxis), yAxis(g.yAxis),
      lookPoint(g.lookPoint), pose(poseFromGeometry(g))
{
    rotationAngles = RotationToAngles(pose.getRotation());
}

RtCoordSystem Camera::poseFromGeometry(const CameraGeometry& g)
{
    RtCoordSystem p;
    p.setTranslation(g.position);
    // Zero coefficients have no rotation to extract, so the pose keeps its default one and takes
    // just the position.
    if (!allZero(g.dlt)) {
        const DltDecomposition d = DecomposeDlt(g.dlt);
        RtRotMatrix R;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                R(r, c) = d.extrinsic[r][c];
        p.setRotation(R);
    }
    return p;
}

bool Camera::isValid() const
{
    return !allZero(dlt);
}

RtNullable<RtPoint> Camera::translation() const
{
    if (!isValid())
        return RtNullable<RtPoint>();
    return RtNullable<RtPoint>(pose.translation());
}

RtNullable<CameraIntrinsics> Camera::intrinsics() const
{
    if (!isValid())
        return RtNullable<CameraIntrinsics>();
    // Decomposed afresh on each call, so the result follows the coefficients without a cached copy
    // to maintain.
    const DltDecomposition d = DecomposeDlt(dlt);
    CameraIntrinsics i;
    RhIntrinsicsFromMatrix(i, RtRotMatrix(&d.intrinsicMatrix[0][0]));
    return RtNullable<CameraIntrinsics>(i);
}

RtNullable<RtCameraFrustum> Camera::localFrustum() const
{
    if (!isValid())
        return RtNullable<RtCameraFrustum>();
    // The frustum is first built in world space from the stored geometry, then moved by the
    // inverse pose into the camera's own space.
    RtCameraFrustum f(position, xAxis, yAxis, lookPoint, regionOrFull(extras.imageRegion));
    RtCoordSystem toCamera;
    toCamera.setRigidInverse(pose);
    f.transform(toCamera);
    return RtNullable<RtCameraFrustum>(f);
}

RtNullable<RtCameraFrustum> Camera::worldFrustum() const
{
    RtNullable<RtCameraFrustum> f = localFrustum();
    // Undoes the inverse applied in localFrustum, up to rounding.
    if (f.isSet())
        f->transform(pose);
    return f;
}

// Replaces the coefficients and the geometry derived from them together. Pose and angles are not
// touched, so callers that change the view have to set those themselves.
void Camera::setCoefficients(const RtDArray<float>& coefficients)
{
    const CameraGeometry g = CameraGeometryFromCoefficients(coefficients);
    dlt = g.dlt;
    position = g.position;
    xAxis = g.xAxis;
    yAxis = g.yAxis;
    lookPoint = g.lookPoint;
}

void Camera::updateDltFromPose()
{
    if (!isValid())
        return;
    // K is taken from the old coefficients before they are replaced, so moving or turning the
    // camera keeps its lens.
    const DltDecomposition d = DecomposeDlt(dlt);
    setCoefficients(DltFromPose(pose, d.intrinsicMatrix));
}

void Camera::setTranslation(const RtPoint& t)
{
    // The pose has to change first, because updateDltFromPose reads it. An uncalibrated camera
    // still gets the new position, without coefficients.
    pose.setTranslation(t);
    updateDltFromPose();
}

void Camera::setPose(const RtCoordSystem& p)
{
    pose = p;
    updateDltFromPose();
    // Derived again from the new pose, so the angles also follow for an uncalibrated camera.
    rotationAngles = RotationToAngles(pose.getRotation());
}

// Leaves rotationAngles alone, so a caller that wants them to match sets them itself, as
// setRotationAngles does. For an uncalibrated camera nothing changes, not even the pose.
void Camera::setRotation(const RtRotMatrix& m)
{
    if (!isValid())
        return;
    const DltDecomposition d = DecomposeDlt(dlt);
    pose.setRotation(m);
    setCoefficients(DltFromPose(pose, d.intrinsicMatrix));
}

void Camera::setRotationAngles(const RtPoint& degrees)
{
    // Keeps the angles as given: 370 degrees stays 370, where reading it back from the matrix
    // could give an equivalent angle instead.
    rotationAngles = degrees;
    setRotation(AnglesToRotation(degrees));
}

void Camera::setIntrinsics(const CameraIntrinsics& i)
{
    if (!isValid())
        return;
    const DltDecomposition d = DecomposeDlt(dlt);
    float K[3][3];
    intrinsicMatrixOf(K, i);
    float C[3][4];
    // The extrinsic part comes from the current coefficients and only K is new, so the camera
    // keeps its place and direction. The pose needs no update, and DltFromProjection settles the
    // overall scale.
    multiply(C, K, d.extrinsic);
    setCoefficients(DltFromProjection(C));
}
