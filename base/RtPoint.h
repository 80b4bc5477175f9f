#ifndef BASE_RTPOINT_H
#define BASE_RTPOINT_H

// Float points, vectors and 3 x 3 rotation matrices.
//
// Conventions of all float geometry: a vector is a row vector multiplied on
// the left (v' = v.M, so row i of a rotation is the image of unit axis i),
// products compose left to right (v.(A.B) applies A first), angles are in
// radians and rotations are right-handed. Every function with an output
// argument reads all of its inputs first, so the output may alias an input.

#include <iosfwd>

// Axis selector; the underlying type is fixed so that any int is a value.
enum RtAxis : int { RtXAxis = 0, RtYAxis = 1, RtZAxis = 2 };

// "XAxis", "YAxis", and "ZAxis" for every other value.
std::ostream& operator<<(std::ostream& os, RtAxis axis);

struct RtPoint {
  float x, y, z;

  constexpr RtPoint() : x(0.0f), y(0.0f), z(0.0f) {}
  constexpr RtPoint(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

  RtPoint& operator+=(const RtPoint& o) { x += o.x; y += o.y; z += o.z; return *this; }
  RtPoint& operator-=(const RtPoint& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  RtPoint& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
};

inline RtPoint operator+(const RtPoint& a, const RtPoint& b) { return RtPoint(a.x + b.x, a.y + b.y, a.z + b.z); }
inline RtPoint operator-(const RtPoint& a, const RtPoint& b) { return RtPoint(a.x - b.x, a.y - b.y, a.z - b.z); }
inline RtPoint operator-(const RtPoint& a) { return RtPoint(-a.x, -a.y, -a.z); }
inline RtPoint operator*(const RtPoint& a, float s) { return RtPoint(a.x * s, a.y * s, a.z * s); }
inline RtPoint operator*(float s, const RtPoint& a) { return RtPoint(s * a.x, s * a.y, s * a.z); }
inline RtPoint operator/(const RtPoint& a, float s) { return RtPoint(a.x / s, a.y / s, a.z / s); }

// ((a.x*b.x + a.y*b.y) + a.z*b.z)
inline float RtDotProduct(const RtPoint& a, const RtPoint& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

// Plain record: arrays of it leave new elements uninitialised.
struct RtPoint2D {
  float x, y;
};

class RtRotMatrix {
 public:
  // Row-major: element (r, c) is m[3r + c].
  float m[9];

  // The identity.
  constexpr RtRotMatrix() : m{1, 0, 0, 0, 1, 0, 0, 0, 1} {}
  // d on the diagonal, 0 elsewhere.
  explicit constexpr RtRotMatrix(float d) : m{d, 0, 0, 0, d, 0, 0, 0, d} {}
  // From nine floats in row-major order.
  explicit RtRotMatrix(const float elements[9]);

  float& operator()(int r, int c) { return m[3 * r + c]; }
  float operator()(int r, int c) const { return m[3 * r + c]; }

  RtRotMatrix& setScaledIdentity(float d);
  // m[0], m[4], m[8] = d; the others untouched.
  void setDiagonal(float d);

  // Exact comparison (a NaN makes it false).
  bool operator==(const RtRotMatrix& o) const;
  bool operator!=(const RtRotMatrix& o) const { return !(*this == o); }
  // Every element within 1e-4 (a NaN difference does not count).
  bool equals(const RtRotMatrix& o) const;
  // No element is NaN (infinities are valid).
  bool isValid() const;

  void transpose();
  void setTranspose(const RtRotMatrix& a);

  RtRotMatrix& operator*=(float s);
  RtRotMatrix& operator+=(const RtRotMatrix& o);

  float determinant() const;
  // (row0 x row1).row2 > 0: no reflection.
  bool isRightHanded() const;

  // General inverse by cross products of columns; no singularity test.
  void setInverse(const RtRotMatrix& a);
  // Inverse of S.R with R a rotation and S a diagonal row scale.
  void setScaledInverse(const RtRotMatrix& a);
  void scaledInvert();

  // Pulls a slightly skewed rotation back towards the nearest rotation.
  void orthonormalize();
  // M := M.(M^T M)^(-1/2) by a truncated series; for small drift only.
  void polarOrthogonalize();
  // Normalised rows pairwise perpendicular within 1e-4.
  bool isOrthogonal() const;
  // Every row of length 1 within 1e-4.
  bool hasUnitRows() const;

  // M := R.M (the rotation acts before M).
  void preRotateX(float a);
  void preRotateY(float a);
  void preRotateZ(float a);
  // M := M.R (the rotation acts after M).
  void postRotateX(float a);
  void postRotateY(float a);
  void postRotateZ(float a);
  // Columns 0, 1, 2 times sx, sy, sz (M := M.S).
  void postScale(float sx, float sy, float sz);

  // Scales the component of every row (or one row) along n by |n|.
  void stretchAlong(const RtPoint& n);
  void stretchRowAlong(int row, const RtPoint& n);

  // Euler angles of the matrix in the given axis order (1 = X, 2 = Y, 3 = Z);
  // defined with the Euler-angle code.
  void getEulerAngles(float angles[3], const int order[3]) const;
  // Keeps only the rotation's component about one axis; defined with the
  // Euler-angle code.
  void isolateAxisRotation(RtAxis axis);
  // Interpolated rotation between two or through three keys; defined with
  // the interpolation code.
  RtRotMatrix& setInterpolated(const RtRotMatrix& a, const RtRotMatrix& b, float t);
  RtRotMatrix& setInterpolated(const RtRotMatrix& r0, const RtRotMatrix& r1,
                               const RtRotMatrix& r2, float t0, float t1, float t2, float t);

  // Fixed-width dump, flushed.
  void print(std::ostream& os) const;
};

// The identity, constant-initialised.
extern const RtRotMatrix RtIdentityRotMatrix;

std::ostream& operator<<(std::ostream& os, const RtRotMatrix& a);

// out = v.M
void RtRotatePoint(RtPoint& out, const RtPoint& v, const RtRotMatrix& M);
// v = v.M
void RtRotatePoint(RtPoint& v, const RtRotMatrix& M);
// out = v.M with M given as nine row-major floats.
void RtRotatePoint(RtPoint& out, const RtPoint& v, const float M[9]);
// out = M.v as a column vector (the inverse rotation for a rotation).
void RtRotatePointTransposed(RtPoint& out, const RtRotMatrix& M, const RtPoint& v);
// v = M.v
void RtRotatePointTransposed(RtPoint& v, const RtRotMatrix& M);

void RtCrossProduct(RtPoint& out, const RtPoint& a, const RtPoint& b);
// Unit normal of triangle a, b, c (right-hand rule); zero when degenerate.
RtPoint RtTriangleNormal(const RtPoint& a, const RtPoint& b, const RtPoint& c);
// A vector perpendicular to v (not normalised; zero for a zero v).
void RtPerpendicular(RtPoint& out, const RtPoint& v);
float RtVectorLength(const RtPoint& v);
// Coordinates within 1e-4 (a NaN difference does not count).
bool RtPointsEqual(const RtPoint& a, const RtPoint& b);
// "[ x  y  z ]" in the stream's current number format.
std::ostream& operator<<(std::ostream& os, const RtPoint& p);

void RtMultiplyRotMatrix(RtRotMatrix& out, const RtRotMatrix& a, const RtRotMatrix& b);
void RtScaleRotMatrix(RtRotMatrix& out, const RtRotMatrix& a, float s);
void RtAddScalarRotMatrix(RtRotMatrix& out, const RtRotMatrix& a, float s);
void RtSubtractScalarRotMatrix(RtRotMatrix& out, const RtRotMatrix& a, float s);
void RtAddRotMatrix(RtRotMatrix& out, const RtRotMatrix& a, const RtRotMatrix& b);
void RtSubtractRotMatrix(RtRotMatrix& out, const RtRotMatrix& a, const RtRotMatrix& b);

#endif
