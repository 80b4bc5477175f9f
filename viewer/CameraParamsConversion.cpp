/*
 * Converts camera parameter records (rotation, translation, fields of view, focal length,
 * aperture) to the DLT coefficients of a calibration and back. On the way in, setCameraFromParams
 * clears the camera, has ProjectionFromCameraParams build a 3 x 4 matrix for the record or for its
 * frames, and stores it through setProjection; failures add a global error and return false. On
 * the way out, CameraParamsFromCalibration recovers pose and fields of view from the coefficients
 * and lets FilmGeometry derive the film size. Both directions depend on the image region, the part
 * of the 512-unit image space that the picture covers.
 */
#include "viewer/CameraParamsConversion.h"

#include <cmath>

#include "base/RtEulerAngles.h"
#include "base/RtStatus.h"
#include "calib/RhCalFile.h"
#include "viewer/Camera.h"

namespace {

// Has to agree with the rotationOrder that cameraPoseParameters reports, because the angles are
// extracted in this order.
const int kPoseOrder[3] = {1, 2, 3};

// An unset angle passes here; whether it may be missing is decided later, where the film size and
// focal length are chosen.
bool validFieldOfView(const RtNullable<float>& fov)
{
    return !fov.isSet() || FieldOfViewInRange(fov.get());
}

RtStr frameText(int32_t frameId)
{
    RtStr s;
    s.format(" for frame %d", frameId);
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Record to projection

bool FieldOfViewInRange(float radians)
{
    // Both bounds are exclusive, and a NaN fails the comparisons. Working in double matters at the
    // edge: pi as a float is 3.14159274, which comes out slightly above 180 and is rejected.
    const double degrees = radians * 180.0 / 3.141592653589793;
    return degrees > 0.0 && degrees < 180.0;
}

// Validates the record, then composes P = K [R|t]. Frame 0 uses the record's own values; for
// another id, each value set in that frame replaces the record's, and the rest are inherited. P
// and regionOut are written only after the last check, so a false return leaves both untouched.
bool ProjectionFromCameraParams(const RhCameraParams& params, int32_t frameId, float P[3][4],
                                RtImageRegion& regionOut)
{
    const bool hasAperture = params.cameraAperture.isSet();

    bool hasSize = false;
    int32_t width = 0, height = 0;
    if (params.imageSize.isSet()) {
        width = params.imageSize->width;
        height = params.imageSize->height;
        // 0 x 0 is accepted and means that no size is given, while 640 x 0 or a negative side is
        // an error. After this check the width alone tells the two cases apart.
        if ((width != 0 || height != 0) && (width < 1 || height < 1)) {
            RtAddGlobalError("Invalid image size.");
            return false;
        }
        hasSize = width != 0;
    } else if (!hasAperture) {
        // The projection is built for this size; the region is not handed out.
        hasSize = true;
        width = 640;
        height = 480;
    }

    RtNullable<RtPoint> rotation = params.rotation;
    RtNullable<RtPoint> translation = params.translation;
    RtNullable<float> focalLength = params.focalLength;
    RtNullable<float> fovX = params.fovX;
    RtNullable<float> fovY = params.fovY;
    if (frameId != 0) {
        if (const RhCameraParams::Frame* f = params.findFrame(frameId)) {
            if (f->translation.isSet())
                translation = f->translation;
            if (f->rotation.isSet())
                rotation = f->rotation;
            if (f->focalLength.isSet())
                focalLength = f->focalLength;
            if (f->fovX.isSet())
                fovX = f->fovX;
            if (f->fovY.isSet())
                fovY = f->fovY;
        }
    }

    if (!validFieldOfView(fovX)) {
        RhReportInvalidValue("FOV_X");
        return false;
    }
    if (!validFieldOfView(fovY)) {
        RhReportInvalidValue("FOV_Y");
        return false;
    }
    // Written as a negated "greater than" so that a NaN aperture is rejected too.
    if (hasAperture && !(params.cameraAperture->width > 0.0f && params.cameraAperture->height > 0.0f)) {
        RhReportInvalidValue("CAMERA_APERTURE");
        return false;
    }

    float sx, sy;
    if (hasAperture) {
        sx = params.cameraAperture->width;
        sy = params.cameraAperture->height;
    } else {
        if (!fovX.isSet() || !fovY.isSet()) {
            RtAddGlobalError("If CAMERA_APERTURE is not specified, then FOV_X and FOV_Y must be specified.");
            return false;
        }
        // Film size as seen at focal length 1: a field of view of 90 degrees gives 2 tan(45) = 2.
        sx = 2.0f * std::tan(fovX.get() / 2.0f);
        sy = 2.0f * std::tan(fovY.get() / 2.0f);
    }

    // Without a pixel size the region takes its shape from the film, so sx and sy must be known by
    // now.
    const RtImageRegion region =
        hasSize ? RtImageRegionForImageSize(width, height) : ImageRegionForAspect(sx / sy);

    if (!rotation.isSet() && !params.rotationMatrix.isSet()) {
        RtAddGlobalError("No ROTATION or ROTATION_MATRIX specified.");
        return false;
    }
    if (!translation.isSet()) {
        RtAddGlobalError(RtStr("No ") + "translation" + (frameId > 0 ? frameText(frameId) : RtStr("")) +
                         ".\n");
        return false;
    }

    float f;
    if (focalLength.isSet()) {
        f = focalLength.get();
    } else if (fovX.isSet() && fovY.isSet()) {
        f = 1.0f;
    } else {
        RtAddGlobalError("If FOCAL_LENGTH is not specified, then FOV_X and FOV_Y must be specified.");
        return false;
    }

    const float left = region.leftEdgeX, right = region.rightEdgeX;
    const float top = region.topEdgeY, bottom = region.bottomEdgeY;
    // K[2][2] is -1, so the projection divides by -Z and the image centre lands at -cx, -cy; hence
    // the minus signs. Vertical offsets are 256 - y because the region's y grows downwards and the
    // camera's upwards. A region centred on 256 gives 0 for both.
    const float cx = -((left - 256.0f) + (right - 256.0f)) / 2.0f;
    const float cy = -((256.0f - top) + (256.0f - bottom)) / 2.0f;
    // Averages the scale found at the left and right edges, which amounts to f * (right - left) /
    // sx. For the region 0..512 with f = 1 and sx = 2 each edge gives 256, so fx = 256.
    const float fx =
        ((f * (left - 256.0f) + f * cx) / (-sx / 2.0f) + (f * (right - 256.0f) + f * cx) / (sx / 2.0f)) /
        2.0f;
    const float fy =
        ((f * (256.0f - bottom) + f * cy) / (-sy / 2.0f) + (f * (256.0f - top) + f * cy) / (sy / 2.0f)) /
        2.0f;

    RtRotMatrix R;
    // A rotation matrix takes precedence over angles.
    if (params.rotationMatrix.isSet()) {
        R = params.rotationMatrix.get();
    } else {
        RtEulerToRotMatrix(R, rotation.get(), params.rotationOrder);
    }

    const RtPoint& T = translation.get();
    float Rt[3][4];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            Rt[r][c] = R(r, c);
        // T is the camera's position in the world, so the last column is -R T. With an identity R
        // and T = (0, 0, 5) it is (0, 0, -5), which takes the camera's own position to the origin.
        Rt[r][3] = -(R(r, 0) * T.x + R(r, 1) * T.y + R(r, 2) * T.z);
    }
    const float K[3][3] = {{fx, 0.0f, cx}, {0.0f, fy, cy}, {0.0f, 0.0f, -1.0f}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            P[r][c] = K[r][0] * Rt[0][c] + K[r][1] * Rt[1][c] + K[r][2] * Rt[2][c];

    regionOut = (!params.imageSize.isSet() && !hasAperture) ? RtImageRegion() : region;
    return true;
}

// Frame 0 sets the camera's coefficients without storing an animation frame. storeFrame is passed
// no coefficients, so setDlt has to come before it.
void setProjection(RhCalibrationData& calibration, int32_t camera, const float P[3][4],
                   int32_t frame)
{
    calibration.setDlt(camera, DltFromProjection(P));
    if (frame > 0)
        calibration.storeFrame(camera, frame);
    calibration.setK(camera, 0.0f);
}

bool setCameraFromParams(RhCalibrationData& calibration, int32_t camera,
                         const RhCameraParams& params)
{
    // The camera's own frames are left out of the sum because they are cleared before the new ones
    // arrive. A record without frames is not checked against the limit, so nothing is counted for
    // it.
    int64_t elsewhere = 0;
    if (params.frames.count > 0)
        for (int i = 0; i < calibration.cameraCount; ++i)
            if (i != camera)
                elsewhere += calibration.frames[i].count;
    return setCameraFromParams(calibration, camera, params, elsewhere);
}

bool setCameraFromParams(RhCalibrationData& calibration, int32_t camera,
                         const RhCameraParams& params, int64_t framesElsewhere)
{
    // Clearing comes before any check, so a failed conversion leaves the camera without its former
    // data.
    calibration.clearCamera(camera);
    float P[3][4];
    RtImageRegion region;
    if (params.frames.count == 0) {
        if (!ProjectionFromCameraParams(params, 0, P, region))
            return false;
        setProjection(calibration, camera, P, 0);
    } else {
        // Gaps are filled, so the largest id is the number of frames.
        if (framesElsewhere + params.lastFrameId() > RhMaxCalibrationFrames) {
            RtAddGlobalError("Invalid frame id.");
            return false;
        }
        // Room for every frame at once: appending them one by one would
        // move the whole list each time.
        RtDArray<RtDArray<float>>& list = calibration.frames[camera];
        list.resize(params.lastFrameId());
        int32_t n = 0;
        for (int i = 0; i < params.frames.count; ++i) {
            const int32_t k = params.frames[i]->frameId;
            if (!ProjectionFromCameraParams(params, k, P, region)) {
                // Cuts the list back to the n frames already filled, dropping the empty ones
                // reserved above.
                list.resize(n);
                return false;
            }
            // A gap takes the projection of the frame that ends it, not of the one before. With
            // ids 1 and 4, frame 1 gets its own and frames 2, 3 and 4 all get that of 4. This
            // relies on ascending ids: one that is not above n stores nothing.
            while (n < k)
                setProjection(calibration, camera, P, ++n);
        }
    }
    calibration.extras[camera].imageRegion = region;
    return true;
}

// ---------------------------------------------------------------------------
// Camera to record

void cameraPoseParameters(const RhCalibrationData& calibration, int32_t camera, int32_t width,
                          int32_t height, CameraPoseParameters& out)
{
    out.imageWidth = width;
    out.imageHeight = height;
    // The camera's own region wins; the image size shapes the region only when that one is empty.
    const RtImageRegion& own = calibration.extras[camera].imageRegion;
    const RtImageRegion region = own.isEmpty() ? RtImageRegionForImageSize(width, height) : own;

    // The table is indexed by coefficient first and camera second, so one camera's values have to
    // be gathered.
    float coefficients[RhCalibrationData::CoefficientCount];
    for (int j = 0; j < RhCalibrationData::CoefficientCount; ++j)
        coefficients[j] = calibration.dlt[j][camera];
    CameraPose pose;
    cameraPoseOverRegion(coefficients, region, pose);
    out.fovX = pose.fovX;
    out.fovY = pose.fovY;
    out.aspectRatio = pose.aspectRatio;
    out.pose = pose.pose;
    for (int k = 0; k < 3; ++k)
        out.rotation[k] = pose.rotation[k];
    out.rotationOrder = RtDArray<int>{1, 2, 3};
}

void cameraPoseOverRegion(const float coefficients[RhCalibrationData::CoefficientCount],
                          const RtImageRegion& region, CameraPose& out)
{
    RhComputeCameraPose(coefficients, region, out.pose, out.fovX, out.fovY);
    // The ratio of the film's sides, not of the angles: about 90 and 53.13 degrees give 1 / 0.5 =
    // 2.
    out.aspectRatio = std::tan(out.fovX / 2.0f) / std::tan(out.fovY / 2.0f);

    float angles[3];
    RtRotMatrixToEuler(angles, kPoseOrder, out.pose.getRotation());
    // Several angle triples describe one rotation, for example (180, 180, 180) and (0, 0, 0); the
    // one nearest to zero is reported.
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    RtNearestEulerAngles(out.rotation, zero, angles, kPoseOrder);
}

namespace {

struct FrameValues {
    RtPoint translation;
    RtPoint rotation;
    float fovX;
    float fovY;
    RtNullable<float> focalLength;
    RtNullable<float> apertureWidth;
    RtNullable<float> apertureHeight;
    RtDArray<int> rotationOrder;
};

FrameValues valuesOf(const RhCalibrationData& calibration, int32_t camera,
                     const RtNullable<float>& apertureHeight, int32_t width, int32_t height)
{
    CameraPoseParameters pose;
    cameraPoseParameters(calibration, camera, width, height, pose);
    FilmGeometry g;
    // Only the height is given to solve. When it is unset, focal length and aperture stay unset in
    // the result as well.
    g.apertureHeight = apertureHeight;
    g.solve(pose.fovX, pose.fovY);

    FrameValues v;
    v.translation = pose.pose.translation();
    v.rotation = RtPoint(pose.rotation[0], pose.rotation[1], pose.rotation[2]);
    v.fovX = pose.fovX;
    v.fovY = pose.fovY;
    v.focalLength = g.focalLength;
    v.apertureWidth = g.apertureWidth;
    v.apertureHeight = g.apertureHeight;
    v.rotationOrder = pose.rotationOrder;
    return v;
}

}  // namespace

void CameraParamsFromCalibration(RhCameraParams& out, const RhCalibrationData& calibration,
                                 RtNullable<float> apertureHeight, int32_t imageWidth,
                                 int32_t imageHeight, int32_t camera, int32_t firstFrame,
                                 int32_t lastFrame)
{
    const FrameValues v = valuesOf(calibration, camera, apertureHeight, imageWidth, imageHeight);
    out.fovX = v.fovX;
    out.fovY = v.fovY;
    out.rotationOrder = v.rotationOrder;
    out.rotation = v.rotation;
    out.translation = v.translation;
    if (v.focalLength.isSet())
        out.focalLength = v.focalLength;
    else
        out.focalLength.clear();
    // solve sets width and height together, so a set width guarantees that the height can be read.
    if (v.apertureWidth.isSet())
        out.cameraAperture = RhCameraParams::Aperture{v.apertureWidth.get(), v.apertureHeight.get()};
    else
        out.cameraAperture.clear();
    out.imageSize = RhCameraParams::ImageSize{imageWidth, imageHeight};

    const int frames = calibration.frameCount(camera);
    if (frames == 0)
        return;
    // A scratch calibration with one camera lets valuesOf work on each frame's coefficients as if
    // they were the camera's own, while the caller's calibration stays unchanged.
    RhCalibrationData single;
    single.setCameraCount(1);
    single.copyCamera(0, calibration, camera);
    // Frames count from 1, and the range is clipped to those that exist: -5 to 100 on a camera
    // with 10 frames yields 1 to 10.
    for (int k = firstFrame < 1 ? 1 : firstFrame; k <= lastFrame && k <= frames; ++k) {
        single.setDlt(0, *calibration.frameCoefficients(camera, k));
        const FrameValues fv = valuesOf(single, 0, apertureHeight, imageWidth, imageHeight);
        RhCameraParams::Frame* f = new RhCameraParams::Frame;
        f->frameId = k;
        f->translation = fv.translation;
        f->rotation = fv.rotation;
        f->fovX = fv.fovX;
        f->fovY = fv.fovY;
        f->focalLength = fv.focalLength;
        out.frames.append(f);
    }
}

// ---------------------------------------------------------------------------
// Film and regions

void FilmGeometry::solve(float fovX, float fovY)
{
    // Here a is film width over height and e is focal length over height. The first value set, in
    // the order focal length, width, height, determines the other two and overwrites them. With a
    // = 2 and e = 1, a focal length of 35 gives a height of 35 and a width of 70. If none is set,
    // nothing changes.
    const float a = std::tan(fovX / 2.0f) / std::tan(fovY / 2.0f);
    const float e = 0.5f / std::tan(fovY / 2.0f);
    if (focalLength.isSet()) {
        apertureHeight = focalLength.get() / e;
        apertureWidth = a * apertureHeight.get();
    } else if (apertureWidth.isSet()) {
        apertureHeight = apertureWidth.get() / a;
        focalLength = e * apertureHeight.get();
    } else if (apertureHeight.isSet()) {
        focalLength = e * apertureHeight.get();
        apertureWidth = a * apertureHeight.get();
    }
}

RtImageRegion ImageRegionForAspect(float ratio)
{
    // The longer side fills the 512 units and the shorter is centred on 256. A ratio of 2 gives y
    // from 128 to 384, 0.5 gives x from 128 to 384, and 1 covers the full square.
    if (ratio > 1.0f)
        return RtImageRegion(0.0f, 512.0f, 256.0f - 256.0f / ratio, 256.0f + 256.0f / ratio);
    return RtImageRegion(256.0f - 256.0f * ratio, 256.0f + 256.0f * ratio, 0.0f, 512.0f);
}

RtImageRegion ImageRegionForFieldsOfView(float fovX, float fovY)
{
    return ImageRegionForAspect(std::tan(fovX / 2.0f) / std::tan(fovY / 2.0f));
}
