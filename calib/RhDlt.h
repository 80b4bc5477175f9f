// A camera calibration in double precision for geometry work: per camera
// the 11 DLT coefficients, the extra parameters and four derived vectors
// (projection centre, image-axis directions, a point on the line of sight).
//
// The world point position + a xAxis + b yAxis + c (lookPoint - position)
// projects to the DLT image coordinates (a/c, b/c), the pixel
// (a/c + 256, 256 - b/c). Camera indices are 0-based and not range-checked.
#ifndef RH_DLT_H
#define RH_DLT_H

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtPoint.h"
#include "calib/RhCalibrationData.h"

class RhCalFile_t;

class RhDlt_t {
public:
    enum { CoefficientCount = 11 };

    struct Double3 {
        Double3() : x(0.0), y(0.0), z(0.0) {}
        Double3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
        double x, y, z;
    };

    RhDlt_t();
    ~RhDlt_t();

    // Surviving cameras keep their values; new ones get the defaults.
    void setCameraCount(int n);
    // Extras and coefficients only; the geometry is not recomputed.
    void fromCalFile(const RhCalFile_t& f);
    void setFromCalFile(const RhCalFile_t& f);
    // Messages go on RtGlobalStatus; after a failure the set is unchanged.
    void load(const char* path);
    void toCalFile(RhCalFile_t& out) const;
    // Failures go on RtGlobalStatus.
    void save(const char* path) const;

    void computeCameraGeometry();
    // The inverse: coefficients of one camera from its four vectors.
    void setDltFromGeometry(int camera);
    bool hasDlt(int camera) const;
    bool hasGeometry(int camera) const;
    // Zero coefficients and geometry, default distortion; k, region and
    // name stay.
    void clearCamera(int camera);

    RtDArray<RhCalibrationData::ExtraParameters> extras;
    RtDArray<double> dlt[CoefficientCount];  // dlt[j][camera] is L(j+1)
    RtDArray<Double3> position;
    RtDArray<Double3> xAxis;
    RtDArray<Double3> yAxis;
    RtDArray<Double3> lookPoint;
    // Per camera the number of animation frames its calibration file held.
    // The set keeps no frames; whoever writes it back can tell what is lost.
    RtDArray<int32_t> frameCounts;
    int32_t cameraCount;
};

// 4x4 double matrices, row-major (element [r][c] at 4r + c), row vectors.
// out = v.M
void RhDltVectorTimesMatrix(double out[4], const double v[4], const double M[16]);
// Determinant of the n x n sub-matrix picked by the index lists; 0 for n <= 0.
double RhDltDeterminant(const double M[16], const int* rows, const int* cols, int n);
// Determinant without position r of rows and position c of cols.
double RhDltMinor(const double M[16], const int* rows, const int* cols, int r, int c, int n);
// Adjugate over the determinant; a zero determinant is not detected.
void RhDltInvert(double out[16], const double M[16]);

// One camera of computeCameraGeometry: position, xAxis, yAxis and lookPoint
// from L1..L11, all zero when every coefficient is 0.
void RhDltCameraGeometry(const double L[RhDlt_t::CoefficientCount], RhDlt_t::Double3 out[4]);

// Direction (not normalised) of the ray from the camera's projection centre
// through the ideal image point (u, v).
RtPoint RhDltImageRayDirection(const RhDlt_t& set, int camera, float u, float v);
// The same from the four vectors of RhDltCameraGeometry.
RtPoint RhDltImageRayDirection(const RhDlt_t::Double3 geometry[4], float u, float v);

#endif
