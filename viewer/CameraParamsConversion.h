// Between the physical description of a camera (a camera parameters record:
// position, rotation, fields of view or focal length with film aperture,
// image size) and the DLT coefficients and image region of one camera of a
// calibration. The camera parameters file and every block of a camera set
// file go through here.
//
// A projection is a 3 x 4 matrix P = K [R|t] in column-vector form with
// K = ((fx, 0, cx), (0, fy, cy), (0, 0, -1)). Errors go to RtGlobalStatus.
#ifndef VIEWER_CAMERA_PARAMS_CONVERSION_H
#define VIEWER_CAMERA_PARAMS_CONVERSION_H

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtImageRegion.h"
#include "base/RtNullable.h"
#include "calib/RhCalibrationData.h"
#include "calib/RhCameraParams.h"

// The pose of one camera over a region, its angles in the order x, y, z.
struct CameraPose {
    float fovX = 0.0f;  // radians
    float fovY = 0.0f;
    float aspectRatio = 0.0f;
    RtCoordSystem pose;                      // camera to world
    float rotation[3] = {0.0f, 0.0f, 0.0f};  // radians about x, y, z
};

// One calibrated camera prepared for writing.
struct CameraPoseParameters {
    float fovX = 0.0f;  // radians
    float fovY = 0.0f;
    float aspectRatio = 0.0f;
    RtCoordSystem pose;  // camera to world
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    RtDArray<int> rotationOrder;
    float rotation[3] = {0.0f, 0.0f, 0.0f};  // radians about x, y, z
};

// Focal length and film aperture: the first known of focal length, width
// and height fixes the other two for a pair of fields of view.
struct FilmGeometry {
    void solve(float fovX, float fovY);

    RtNullable<float> focalLength;
    RtNullable<float> apertureWidth;
    RtNullable<float> apertureHeight;
};

// Whether a field of view (radians) gives a finite projection: more than 0
// and less than 180 degrees.
bool FieldOfViewInRange(float radians);

// The projection and image region of the record at frameId (0 for the base
// values; else an id of one of its frames). False after an error, with the
// outputs undefined.
bool ProjectionFromCameraParams(const RhCameraParams& params, int32_t frameId, float P[3][4],
                                RtImageRegion& region);

// The camera's coefficients from P (valid afterwards), stored as animation
// frame number frame when frame > 0; k and the distortion go back to none.
void setProjection(RhCalibrationData& calibration, int32_t camera, const float P[3][4],
                   int32_t frame);

// Clears the camera and fills it from the record: frames are numbered from 1
// without gaps, a gap before frame k taking frame k's values. Stops at the
// first error, which leaves the camera cleared or partly filled. The frames
// of the whole calibration are bounded (RhMaxCalibrationFrames);
// framesElsewhere is what its other cameras hold (the short form counts
// them). False after an error.
bool setCameraFromParams(RhCalibrationData& calibration, int32_t camera,
                         const RhCameraParams& params);
bool setCameraFromParams(RhCalibrationData& calibration, int32_t camera,
                         const RhCameraParams& params, int64_t framesElsewhere);

// Pose and fields of view over the camera's image region, or over the region
// of a width x height image when it has none; rotation angles in the order
// x, y, z nearest to (0, 0, 0).
void cameraPoseParameters(const RhCalibrationData& calibration, int32_t camera, int32_t width,
                          int32_t height, CameraPoseParameters& out);
// The same of a camera with coefficients L1..L11 over region, which must be
// set: what cameraPoseParameters gives for a calibration holding the camera.
void cameraPoseOverRegion(const float coefficients[RhCalibrationData::CoefficientCount],
                          const RtImageRegion& region, CameraPose& out);

// Fills out from one camera; the frames of an animated camera within
// firstFrame..lastFrame are added as frames of the record.
void CameraParamsFromCalibration(RhCameraParams& out, const RhCalibrationData& calibration,
                                 RtNullable<float> apertureHeight, int32_t imageWidth,
                                 int32_t imageHeight, int32_t camera, int32_t firstFrame,
                                 int32_t lastFrame);

// A region 512 units across the wider axis, centred on (256, 256).
RtImageRegion ImageRegionForAspect(float ratio);
RtImageRegion ImageRegionForFieldsOfView(float fovX, float fovY);

#endif
