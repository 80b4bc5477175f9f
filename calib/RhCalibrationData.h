// The working form of a camera calibration: per camera the current 11 DLT
// coefficients in single precision, a valid flag, the extra parameters, the
// animation frames and five points derived from the coefficients.
//
// DLT: (X, Y, Z) maps to x' = L1 X + L2 Y + L3 Z + 10 L4,
// y' = L5 X + L6 Y + L7 Z + 10 L8, w = L9 X + L10 Y + L11 Z + 1 and lands at
// u = x'/w + 256, v = 256 - y'/w. Camera indices are 0-based and not
// range-checked; frame numbers count from 1.
#ifndef RH_CALIBRATION_DATA_H
#define RH_CALIBRATION_DATA_H

#include <cstdint>
#include <istream>
#include <ostream>

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtImageRegion.h"
#include "base/RtPoint.h"
#include "calib/RhExtraParameters.h"

class RhCalFile_t;

class RhCalibrationData {
public:
    typedef RhExtraParameters ExtraParameters;
    enum { CoefficientCount = 11 };

    RhCalibrationData();
    explicit RhCalibrationData(const RhCalFile_t& f);
    RhCalibrationData(const RhCalibrationData& other) = default;
    RhCalibrationData& operator=(const RhCalibrationData& other) = default;
    ~RhCalibrationData();

    // Counts, valid flags, frames, k, distortion and current coefficients,
    // compared exactly; names, regions and derived points are not compared.
    bool operator==(const RhCalibrationData& other) const;
    bool operator!=(const RhCalibrationData& other) const { return !(*this == other); }

    // No camera valid and none with frames.
    bool isEmpty() const;
    bool isValid(int camera) const { return valid[camera] != 0; }

    // New cameras are cleared; shrinking drops the last ones.
    void setCameraCount(int n);
    // Not valid, zero coefficients and points, default distortion, no
    // frames; region and name stay.
    void clearCamera(int camera);
    // Every flag 0 and every frame gone; coefficients and extras stay.
    void invalidateAll();

    void setDlt(int camera, const RtDArray<float>& c);
    void setK(int camera, float k);
    // Makes a non-zero k the distortion in use.
    void applyK(int camera);
    void updateAllDerivedPoints();
    // Coefficients, extras and valid flag; not the frames.
    void copyCamera(int camera, const RhCalibrationData& from, int fromCamera);

    int frameCount(int camera) const { return frames[camera].count; }
    RtDArray<int> frameIds(int camera) const;
    // Frame number clamped to [1, frame count]; null without frames.
    const RtDArray<float>* frameCoefficients(int camera, int frame) const;
    // Every camera with frames takes the (clamped) frame's coefficients.
    void setFrame(int frame);
    // frame may be frame count + 1, which appends a frame; other numbers
    // outside 1 .. frame count are ignored.
    void storeFrame(int camera, int frame);

    void fromCalFile(const RhCalFile_t& f);
    void toCalFile(RhCalFile_t& out) const;
    // A still calibration at that frame: no frames in out.
    void toCalFileAtFrame(RhCalFile_t* out, int frame) const;
    void writeTo(std::ostream& os) const;
    // Failures go on RtGlobalStatus.
    void save(const char* path) const;
    // A calibration that already has cameras accepts only a file with as
    // many; after a failure this object is unchanged. Messages go on
    // RtGlobalStatus.
    void read(std::istream& in);
    void read(const char* path);

    // ---- Camera geometry ----
    // The DLT matrix, (X, Y, Z, 1).D = (x', y', w, 1), negated (all but
    // [3][3]) when the 3x3 block has a positive determinant.
    void dltMatrix(RtCoordSystem& out, int camera) const;
    // Affine inverse of dltMatrix.
    void cameraPose(RtCoordSystem& out, int camera) const;
    void updateDerivedPoints(int camera);
    // Coefficients from a matrix of dltMatrix's layout; makes the camera valid.
    void setDltFromMatrix(const RtCoordSystem& m, int camera);
    void setCameraPose(const RtCoordSystem& pose, int camera);
    // Moves the camera by t (rigid t: new pose = pose.t). The coefficients
    // keep w = 1 at the world origin, so a move that changes the origin's
    // depth rescales the three axes by one common factor.
    void transformCamera(const RtCoordSystem& t, int camera);
    // Afterwards the camera projects p where it projected p.t before.
    void transformWorld(const RtCoordSystem& t, int camera);
    // Moves every image point by (dx, dy); the distortion centre follows and
    // k becomes 0.
    void shiftImage(int camera, float dx, float dy);
    // out = (x', y', w).
    void projectHomogeneous(const RtPoint& p, int camera, RtPoint& out) const;
    // True when p is in front of the camera.
    bool projectToImage(const RtPoint& p, int camera, float& u, float& v) const;
    // The observed (distorted) image point.
    void projectDistorted(const RtPoint& p, int camera, float& u, float& v) const;
    bool isPointVisible(const RtPoint& p, int camera) const;
    // Ray through an observed image point; direction not normalised.
    void imageRay(RtPoint& origin, RtPoint& direction, int camera, float u, float v) const;

    // Rigid pose at the projection centre looking along its -z axis, and the
    // full horizontal and vertical fields of view of region, in radians.
    void computeCameraPose(int camera, const RtImageRegion& region, RtCoordSystem& pose,
                           float& fovX, float& fovY) const;

    RtDArray<RtDArray<RtDArray<float>>> frames;  // frame f holds frame number f + 1
    int32_t cameraCount;
    RtDArray<RtPoint> position;   // projection centre
    RtDArray<RtPoint> xAxis;      // world direction of growing u
    RtDArray<RtPoint> yAxis;      // world direction of falling v (image up)
    RtDArray<RtPoint> zAxis;      // viewing direction at depth 1
    RtDArray<RtPoint> lookPoint;  // position + zAxis
    RtDArray<float> dlt[CoefficientCount];  // dlt[j][camera] is L(j+1)
    RtDArray<ExtraParameters> extras;
    RtDArray<int> valid;
};

// computeCameraPose of a camera with coefficients L1..L11, without a
// calibration around it.
void RhComputeCameraPose(const float coefficients[RhCalibrationData::CoefficientCount],
                         const RtImageRegion& region, RtCoordSystem& pose, float& fovX,
                         float& fovY);

// atan2(|a x b|, a.b): the unsigned angle between a and b, in [0, pi].
float RtAngleBetweenVectors(const float a[3], const float b[3]);

#endif
