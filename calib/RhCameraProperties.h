// Physical camera properties (position, orientation, fields of view,
// principal point offset, skew) and their conversion to and from the 11 DLT
// coefficients of a calibrated camera, plus the name matching the viewer
// uses when it reloads a calibration.
//
// Image conventions: DLT image coordinates are x'/w and y'/w (y upwards);
// pixel coordinates are u = x'/w + 256, v = 256 - y'/w. A region's half
// sizes are halfW = (right - left) / 2, halfH = (bottom - top) / 2.
#ifndef RH_CAMERA_PROPERTIES_H
#define RH_CAMERA_PROPERTIES_H

#include "base/RtArray.h"
#include "base/RtImageRegion.h"
#include "base/RtIntArray.h"
#include "base/RtNullable.h"
#include "base/RtPoint.h"
#include "base/RtStr.h"

class RhCalibrationData;

struct RhCameraProperties {
    // Projection centre in world units.
    RtPoint position;
    // Degrees about X, Y, Z, combined in the Euler order {3, 2, 1}; the
    // camera-to-world rotation.
    RtPoint rotation;
    // Full fields of view across the image region, degrees.
    float fovX = 0.0f;
    float fovY = 0.0f;
    // Offset of the principal point from the region centre in percent of
    // halfW and halfH; x to the right, y upwards.
    float principalPointX = 0.0f;
    float principalPointY = 0.0f;
    // Degrees.
    float skew = 0.0f;
};

// In DLT image units; the principal point is at DLT coordinates (-cx, -cy).
struct RhCameraIntrinsics {
    float fx = 0.0f;
    float fy = 0.0f;
    float cx = 0.0f;
    float cy = 0.0f;
    float s = 0.0f;
};

void RhIntrinsicsFromProperties(RhCameraIntrinsics& out, float fovX, float fovY,
                                float principalPointX, float principalPointY, float skew,
                                const RtImageRegion& region);
// The inverse of RhIntrinsicsFromProperties for fx > 0 and a region of
// non-zero size; a degenerate region gives non-finite values.
void RhPropertiesFromIntrinsics(float& fovX, float& fovY, float& principalPointX,
                                float& principalPointY, float& skew,
                                const RhCameraIntrinsics& in, const RtImageRegion& region);

// [[fx, s, cx], [0, fy, cy], [0, 0, -1]]: w = -z, so the camera looks along
// its -z axis and w is positive in front of it.
void RhIntrinsicMatrix(RtRotMatrix& out, const RhCameraIntrinsics& in);
void RhIntrinsicsFromMatrix(RhCameraIntrinsics& out, const RtRotMatrix& m);

// Sets the camera's 11 coefficients (the camera becomes valid) and its image
// region. A camera whose image plane passes through the world origin cannot
// be written with a constant w term of 1; it is scaled by 10000 instead and
// does not read back exactly.
void RhSetCameraProperties(RhCalibrationData& data, int camera, const RhCameraProperties& props,
                           const RtImageRegion& region);
// Unset when all 11 coefficients are 0. The fields of view and principal
// point refer to the camera's stored image region; a region that is not set
// gives fields of view 0 and a non-finite principal point.
RtNullable<RhCameraProperties> RhCameraPropertiesOf(const RhCalibrationData& data, int camera);

// For each current camera the index of the previous camera it continues, or
// -1. Equal names pair first; then an unnamed camera on either side takes
// the first previous camera still free. Each previous camera is used once.
RtIntArray RhMatchCameraNames(const RtDArray<RtStr>& previous, const RtDArray<RtStr>& current);

#endif
