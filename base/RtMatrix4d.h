#ifndef BASE_RTMATRIX4D_H
#define BASE_RTMATRIX4D_H

// Double-precision 3 x 3 and 4 x 4 matrices for calibration arithmetic, and
// helpers on plain float[16] arrays (the layout of RtCoordSystem and of a GL
// matrix). Row-major like their float counterparts. Products exist in both
// orders (row vector times matrix, matrix times column vector). Outputs of the
// double functions may alias their inputs.

#include <iosfwd>

#include "base/RtCoordSystem.h"
#include "base/RtPoint.h"

struct RtVector4d {
  double x, y, z, w;

  constexpr RtVector4d() : x(0.0), y(0.0), z(0.0), w(0.0) {}
  constexpr RtVector4d(double ax, double ay, double az, double aw) : x(ax), y(ay), z(az), w(aw) {}
};

class RtMatrix3d {
 public:
  // Row-major: element (r, c) is m[3r + c].
  double m[9];

  // The identity.
  constexpr RtMatrix3d() : m{1, 0, 0, 0, 1, 0, 0, 0, 1} {}
  // d on the diagonal, 0 elsewhere.
  explicit constexpr RtMatrix3d(double d) : m{d, 0, 0, 0, d, 0, 0, 0, d} {}
  // Widened element by element.
  explicit RtMatrix3d(const RtRotMatrix& a);

  double& operator()(int r, int c) { return m[3 * r + c]; }
  double operator()(int r, int c) const { return m[3 * r + c]; }

  RtMatrix3d& setScaledIdentity(double d);
  // Diagonal = d; the others untouched.
  void setDiagonal(double d);
  RtMatrix3d& operator*=(double s);
  RtMatrix3d& operator+=(const RtMatrix3d& o);
  void transpose();
  // Exact comparison (a NaN makes it false).
  bool operator==(const RtMatrix3d& o) const;
  bool operator!=(const RtMatrix3d& o) const { return !(*this == o); }
  // No element is NaN (infinities are valid).
  bool isValid() const;
  // Narrowed element by element.
  void toRotMatrix(RtRotMatrix& out) const;
  void print(std::ostream& os) const;
};

class RtMatrix4d {
 public:
  // Row-major: element (r, c) is m[4r + c]; the upper-left 3 x 3 block is
  // the rotation part.
  double m[16];

  // The identity.
  constexpr RtMatrix4d() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
  // d on the diagonal, 0 elsewhere.
  explicit constexpr RtMatrix4d(double d) : m{d, 0, 0, 0, 0, d, 0, 0, 0, 0, d, 0, 0, 0, 0, d} {}
  // Widened element by element.
  explicit RtMatrix4d(const RtCoordSystem& a);

  double& operator()(int r, int c) { return m[4 * r + c]; }
  double operator()(int r, int c) const { return m[4 * r + c]; }

  RtMatrix4d& setScaledIdentity(double d);
  // Diagonal = d; the others untouched.
  void setDiagonal(double d);
  RtMatrix4d& operator*=(double s);
  void transpose();
  bool operator==(const RtMatrix4d& o) const;
  bool operator!=(const RtMatrix4d& o) const { return !(*this == o); }
  bool isValid() const;
  void getRotation(RtMatrix3d& out) const;
  // Row 3 and column 3 untouched.
  void setRotation(const RtMatrix3d& R);
  // Inverse by cofactors; a zero determinant is not detected.
  void invert();
  // Transposed cofactor matrix, not divided by the determinant.
  RtMatrix4d& adjugate();
  // Narrowed element by element.
  void toCoordSystem(RtCoordSystem& out) const;
  void print(std::ostream& os) const;
};

// Constant-initialised identities.
extern const RtMatrix3d RtIdentityMatrix3d;
extern const RtMatrix4d RtIdentityMatrix4d;

void RtMultiplyMatrix3d(RtMatrix3d& out, const RtMatrix3d& a, const RtMatrix3d& b);
void RtMultiplyMatrix4d(RtMatrix4d& out, const RtMatrix4d& a, const RtMatrix4d& b);
void RtScaleMatrix3d(RtMatrix3d& out, const RtMatrix3d& a, double s);
void RtAddScalarMatrix3d(RtMatrix3d& out, const RtMatrix3d& a, double s);
void RtAddScalarMatrix4d(RtMatrix4d& out, const RtMatrix4d& a, double s);
void RtSubtractScalarMatrix3d(RtMatrix3d& out, const RtMatrix3d& a, double s);
void RtAddMatrix3d(RtMatrix3d& out, const RtMatrix3d& a, const RtMatrix3d& b);
void RtAddMatrix4d(RtMatrix4d& out, const RtMatrix4d& a, const RtMatrix4d& b);
void RtSubtractMatrix3d(RtMatrix3d& out, const RtMatrix3d& a, const RtMatrix3d& b);
void RtSubtractMatrix4d(RtMatrix4d& out, const RtMatrix4d& a, const RtMatrix4d& b);
void RtTransposeMatrix3d(RtMatrix3d& out, const RtMatrix3d& a);
void RtTransposeMatrix4d(RtMatrix4d& out, const RtMatrix4d& a);

// out = v.a (row vector), computed in double.
void RtPointTimesMatrix3d(RtPoint& out, const RtPoint& v, const RtMatrix3d& a);
// out = a.v (column vector), computed in double.
void RtMatrix3dTimesPoint(RtPoint& out, const RtMatrix3d& a, const RtPoint& v);
void RtVectorTimesMatrix4d(RtVector4d& out, const RtVector4d& v, const RtMatrix4d& a);
void RtMatrix4dTimesVector(RtVector4d& out, const RtMatrix4d& a, const RtVector4d& v);
// [p 1].a divided by w.
void RtPointTimesMatrix4d(RtPoint& out, const RtPoint& p, const RtMatrix4d& a);
// a.[p 1]^T divided by w.
void RtMatrix4dTimesPoint(RtPoint& out, const RtMatrix4d& a, const RtPoint& p);

double RtDeterminantMatrix4d(const RtMatrix4d& a);
// (-1)^(row+col) times the determinant without that row and column.
double RtCofactorMatrix4d(const RtMatrix4d& a, int row, int col);
// Inverse by cofactors; a zero determinant gives infinities or NaNs.
void RtInvertMatrix4d(RtMatrix4d& out, const RtMatrix4d& a);

// Plain float[16] arrays, row-major.
// Row-vector rotation about Z by angle radians.
void RtMakeRotationZMatrix4f(float m[16], float angle);
void RtCopyMatrix4f(float out[16], const float in[16]);
// out = a.b; out may be a or b.
void RtMultiplyMatrix4f(float out[16], const float a[16], const float b[16]);
// m = m.b; b may be m.
void RtPostMultiplyMatrix4f(float m[16], const float b[16]);

// asin of s clamped to [-1, 1], mirrored to pi - a when c < 0: an angle in
// [-pi/2, 3pi/2] from a sine and the sign of the cosine.
double RtAngleFromSine(double s, double c);

#endif
