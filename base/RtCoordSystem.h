#ifndef BASE_RTCOORDSYSTEM_H
#define BASE_RTCOORDSYSTEM_H

// 4 x 4 float transform with row vectors: a point p maps to [p 1].M divided
// by the resulting w. Rows 0-2 hold the rotation part (the images of the
// local axes), row 3 the translation, column 3 is (0, 0, 0, 1) for an affine
// transform. The memory order is that of an OpenGL matrix. Outputs may alias
// inputs.

#include <iosfwd>

#include "base/RtPoint.h"

class RtCoordSystem {
 public:
  // Row-major: element (r, c) is m[4r + c].
  float m[16];

  // The identity.
  constexpr RtCoordSystem() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
  // d on the diagonal, 0 elsewhere.
  explicit constexpr RtCoordSystem(float d) : m{d, 0, 0, 0, 0, d, 0, 0, 0, 0, d, 0, 0, 0, 0, d} {}
  // Rotation part R, translation t, column 3 = (0, 0, 0, 1).
  RtCoordSystem(const RtRotMatrix& R, const RtPoint& t);
  // From sixteen floats in row-major (GL) order.
  explicit RtCoordSystem(const float elements[16]);

  float& operator()(int r, int c) { return m[4 * r + c]; }
  float operator()(int r, int c) const { return m[4 * r + c]; }

  // m[0], m[5], m[10], m[15] = d; the others untouched.
  void setDiagonal(float d);

  void getRotation(RtRotMatrix& out) const;
  void getRotation(float out[9]) const;
  RtRotMatrix getRotation() const;
  // Leaves row 3 and column 3 untouched.
  void setRotation(const RtRotMatrix& R);

  void getTranslation(RtPoint& out) const;
  RtPoint translation() const;
  void setTranslation(const RtPoint& t);
  void setTranslation(float tx, float ty, float tz);

  // Exact comparison (a NaN makes it false).
  bool operator==(const RtCoordSystem& o) const;
  bool operator!=(const RtCoordSystem& o) const { return !(*this == o); }
  // Every element within 1e-4 (a NaN difference does not count).
  bool equals(const RtCoordSystem& o) const;
  bool isValid() const;
  // Valid, and column 3 exactly (0, 0, 0, 1).
  bool isAffine() const;
  // Normalised rows of the rotation part pairwise perpendicular within 1e-4.
  bool isOrthogonal() const;
  // Column 3 exactly (0, 0, 0, 1) and rotation rows of unit length within 1e-4.
  bool isRigid() const;

  // Euler angles of the rotation part; defined with the Euler-angle code.
  void getEulerAngles(float angles[3], const int order[3]) const;
  // Interpolated rigid transform; defined with the interpolation code.
  RtCoordSystem& setInterpolated(const RtCoordSystem& a, const RtCoordSystem& b, float t);
  RtCoordSystem& setInterpolated(const RtCoordSystem& k0, const RtCoordSystem& k1,
                                 const RtCoordSystem& k2, float t0, float t1, float t2,
                                 float t);

  RtCoordSystem& operator*=(float s);

  // Composition: pre acts before the existing transform (M := X.M), post
  // after it (M := M.X).
  void preTranslate(float tx, float ty, float tz);
  void preTranslate(const RtPoint& t);
  void preTranslateX(float s);
  void preTranslateY(float s);
  void preTranslateZ(float s);
  void postTranslate(float tx, float ty, float tz);
  void postTranslate(const RtPoint& t);
  void postTranslateX(float s);
  void postTranslateY(float s);
  void postTranslateZ(float s);
  void preScale(float sx, float sy, float sz);
  void preScale(const RtPoint& s);
  void postScale(float sx, float sy, float sz);
  void postScale(const RtPoint& s);
  // Column 3 is left alone.
  void preRotateX(float a);
  void preRotateY(float a);
  void preRotateZ(float a);
  // All four rows, so the translation rotates too.
  void postRotateX(float a);
  void postRotateY(float a);
  void postRotateZ(float a);
  // Rotation about an axis that is used as given (not normalised).
  void preRotate(const RtPoint& axis, float a);
  void postRotate(const RtPoint& axis, float a);
  // Rotation part := R.(rotation part); row 3 and column 3 untouched.
  void preRotate(const RtRotMatrix& R);
  // Columns 0-2 of all four rows := M.R.
  void postRotate(const RtRotMatrix& R);
  // Affine product M := M.N; column 3 untouched.
  void postMultiply(const RtCoordSystem& N);
  // M := T(-p).M.T(p): M acts about the pivot p.
  void applyAboutPoint(const RtPoint& p);
  void polarOrthogonalizeRotation();

  void transpose();
  void setTranspose(const RtCoordSystem& a);
  // General inverse in closed form; no singularity test.
  void setInverse(const RtCoordSystem& a);
  // General inverse by cofactors, in place.
  void invert();
  // Transposed cofactor matrix, not divided by the determinant.
  void adjugate();
  // Inverse of rotation plus translation (orthonormal rotation part).
  void setRigidInverse(const RtCoordSystem& a);
  void rigidInvert();
  // Inverse of a rotation with scaled rows plus translation.
  void setScaledRigidInverse(const RtCoordSystem& a);
  void scaledRigidInvert();
  // Inverse of any affine transform.
  void setAffineInverse(const RtCoordSystem& a);

  // Fixed-width dump, flushed.
  void print(std::ostream& os) const;
};

// The identity, constant-initialised.
extern const RtCoordSystem RtIdentityCoordSystem;

std::ostream& operator<<(std::ostream& os, const RtCoordSystem& a);

// out = a.b (a applies first).
void RtMultiplyCoordSystem(RtCoordSystem& out, const RtCoordSystem& a, const RtCoordSystem& b);
// out = [p 1].M divided by w.
void RtTransformPoint(RtPoint& out, const RtPoint& p, const RtCoordSystem& M);
void RtTransformPoint(RtPoint& p, const RtCoordSystem& M);
// Column convention: out = M.[p 1]^T divided by w.
void RtTransformPointTransposed(RtPoint& out, const RtCoordSystem& M, const RtPoint& p);
void RtTransformPointTransposed(RtPoint& p, const RtCoordSystem& M);
// out = v.M
void RtTransformVec4(float out[4], const float v[4], const RtCoordSystem& M);
// out = M.v
void RtTransformVec4Transposed(float out[4], const RtCoordSystem& M, const float v[4]);
void RtCopyVec4(float dst[4], const float src[4]);
void RtAddCoordSystem(RtCoordSystem& out, const RtCoordSystem& a, const RtCoordSystem& b);
void RtSubtractCoordSystem(RtCoordSystem& out, const RtCoordSystem& a, const RtCoordSystem& b);
void RtAddScalarCoordSystem(RtCoordSystem& out, const RtCoordSystem& a, float s);
float RtDeterminantCoordSystem(const RtCoordSystem& a);
// (-1)^(row+col) times the minor without that row and column.
float RtCofactorCoordSystem(const RtCoordSystem& a, int row, int col);

#endif
