// The viewer's record of one calibrated camera: the 11 DLT coefficients of
// the calibration with the pose, rotation angles and viewing pyramid that
// the viewer derives from them and edits. Every edit ends in new
// coefficients, so a saved calibration holds exactly what the user sees.
//
// Single precision throughout, except where the calibration classes work in
// double. The DLT image space is 512 units wide with its centre at 256.
#ifndef VIEWER_CAMERA_H
#define VIEWER_CAMERA_H

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtImageRegion.h"
#include "base/RtNullable.h"
#include "base/RtPoint.h"
#include "base/RtStr.h"
#include "calib/RhCalibrationData.h"
#include "calib/RhCameraProperties.h"

class RhDlt_t;

// What a camera is built from: its coefficients and the points the
// calibration classes derive from them.
struct CameraGeometry {
    CameraGeometry();

    RtDArray<float> dlt;  // L1..L11
    RtPoint position;
    RtPoint xAxis;
    RtPoint yAxis;
    RtPoint lookPoint;
};

// fx, fy, cx, cy and the skew s, in image units; the intrinsic matrix is
// ((fx, s, cx), (0, fy, cy), (0, 0, -1)).
typedef RhCameraIntrinsics CameraIntrinsics;

// P = K [R|t] with K upper triangular and K[2][2] = -1; [R|t] maps world to
// camera in column-vector form.
struct DltDecomposition {
    DltDecomposition();

    float intrinsicMatrix[3][3];
    float extrinsic[3][4];
};

class Camera {
public:
    // Everything of a camera but its id: the undo of property edits swaps
    // these snapshots whole.
    struct State {
        State() : framesRead(0) {}
        explicit State(const Camera& camera);
        // Plain assignment, nothing recomputed.
        void applyTo(Camera& camera) const;

        RtCoordSystem pose;
        RtPoint rotationAngles;
        RtDArray<float> dlt;
        RtPoint position;
        RtPoint xAxis;
        RtPoint yAxis;
        RtPoint lookPoint;
        RhCalibrationData::ExtraParameters extras;
        int32_t framesRead;
    };

    Camera(int32_t id, const CameraGeometry& geometry);

    // False exactly for 11 coefficients that all equal 0 (a NaN counts as
    // set). The edits below leave the coefficients of such a camera alone.
    bool isValid() const;
    RtNullable<RtPoint> translation() const;
    RtNullable<CameraIntrinsics> intrinsics() const;
    // The pyramid over the image region (0..512 both ways when not set),
    // with its eye at the origin of the camera's own frame.
    RtNullable<RtCameraFrustum> localFrustum() const;
    RtNullable<RtCameraFrustum> worldFrustum() const;

    // New coefficients from pose and the current intrinsic matrix.
    void updateDltFromPose();
    void setTranslation(const RtPoint& t);
    void setPose(const RtCoordSystem& p);
    void setRotation(const RtRotMatrix& m);
    // Keeps the angles as given, not as recomputed from the matrix.
    void setRotationAngles(const RtPoint& degrees);
    // Keeps the extrinsic part of the coefficients.
    void setIntrinsics(const CameraIntrinsics& i);

    // Identity rotation and the position as translation for zero
    // coefficients; else the rotation of the decomposition.
    static RtCoordSystem poseFromGeometry(const CameraGeometry& geometry);

    RhCalibrationData::ExtraParameters extras;
    // The animation frames the camera had in the file it was read from: the
    // viewer keeps none of them, and a save says so.
    int32_t framesRead;
    int32_t id;
    RtPoint rotationAngles;  // degrees about x, y, z
    RtDArray<float> dlt;     // L1..L11
    RtPoint position;
    RtPoint xAxis;
    RtPoint yAxis;
    RtPoint lookPoint;
    RtCoordSystem pose;  // camera to world

private:
    void setCoefficients(const RtDArray<float>& coefficients);
};

CameraGeometry CameraGeometryFromDlt(const RhDlt_t& set, int32_t camera);
// The same of camera of a calibration, as a set converted from its file has it.
CameraGeometry CameraGeometryFromCalibration(const RhCalibrationData& calibration, int32_t camera);
// The geometry that a calibration file holding these coefficients yields.
CameraGeometry CameraGeometryFromCoefficients(const RtDArray<float>& coefficients);
DltDecomposition DecomposeDlt(const RtDArray<float>& coefficients);
// C := K [R|t] of the inverted pose, then scaled so that C[2][3] becomes 1.
RtDArray<float> DltFromPose(const RtCoordSystem& pose, const float K[3][3]);
// Coefficients of a 3 x 4 projection, divided by C[2][3]; by 1/10000 when
// C[2][3] is exactly 0, so that such a camera keeps finite coefficients.
RtDArray<float> DltFromProjection(const float C[3][4]);
// Euler order z, y, x; angles in degrees about x, y, z.
RtPoint RotationToAngles(const RtRotMatrix& m);
RtRotMatrix AnglesToRotation(const RtPoint& degrees);
// Null unless the camera is valid.
RtNullable<RhCameraProperties> ComputeCameraProperties(const Camera& camera);
// "Camera " and the id, then " (" name ")" when the camera has a name: the
// camera as its list shows it.
RtStr CameraItemText(const Camera& camera);

#endif
