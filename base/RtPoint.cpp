/*
 * Arithmetic on float points and 3x3 matrices: products, inverses, repair of drifted rotations,
 * turns about the axes, comparison and printing. Elements are stored row by row, m[3 * r + c], and
 * RtRotatePoint treats a point as a row vector multiplied from the left, so in a product a * b the
 * effect of a comes first. Functions with an out argument finish reading an element's inputs
 * before overwriting them, so out may be one of the inputs; the in-place forms and methods such as
 * transpose() and scaledInvert() depend on that.
 */
#include "base/RtPoint.h"

#include <cmath>
#include <ostream>

const RtRotMatrix RtIdentityRotMatrix(1.0f);

namespace {

// Tolerance of the approximate comparisons; a NaN difference fails the
// "greater than" test and so counts as equal.
const double kEqualTolerance = 1e-4;

// The tolerance is absolute, whatever the size of the numbers: 0.00001 and 0.00002 count as equal,
// 1000 and 1000.001 do not.
inline bool differs(float a, float b) { return std::fabs(a - b) > kEqualTolerance; }

inline float rowLength(const float* r) { return std::sqrt((r[0] * r[0] + r[1] * r[1]) + r[2] * r[2]); }

}  // namespace

std::ostream& operator<<(std::ostream& os, RtAxis axis) {
  // Any value other than 0 and 1 prints as ZAxis, not only 2.
  switch (static_cast<int>(axis)) {
    case 0:
      return os << "XAxis";
    case 1:
      return os << "YAxis";
    default:
      return os << "ZAxis";
  }
}

// ---------------------------------------------------------------- points

void RtRotatePoint(RtPoint& out, const RtPoint& v, const float M[9]) {
  // The coordinates are copied first because the in-place overload passes the same point as out
  // and v.
  const float x = v.x, y = v.y, z = v.z;
  const float rx = (x * M[0] + y * M[3]) + z * M[6];
  const float ry = (x * M[1] + y * M[4]) + z * M[7];
  const float rz = (x * M[2] + y * M[5]) + z * M[8];
  out.x = rx;
  out.y = ry;
  out.z = rz;
}

void RtRotatePoint(RtPoint& out, const RtPoint& v, const RtRotMatrix& M) { RtRotatePoint(out, v, M.m); }

void RtRotatePoint(RtPoint& v, const RtRotMatrix& M) { RtRotatePoint(v, v, M.m); }

// Multiplies M by v as a column, which equals RtRotatePoint with the transpose of M. For a pure
// rotation this undoes RtRotatePoint; with scaling in M it does not.
void RtRotatePointTransposed(RtPoint& out, const RtRotMatrix& M, const RtPoint& v) {
  const float* m = M.m;
  const float x = v.x, y = v.y, z = v.z;
  const float rx = (m[0] * x + m[1] * y) + m[2] * z;
  const float ry = (m[3] * x + m[4] * y) + m[5] * z;
  const float rz = (m[6] * x + m[7] * y) + m[8] * z;
  out.x = rx;
  out.y = ry;
  out.z = rz;
}

void RtRotatePointTransposed(RtPoint& v, const RtRotMatrix& M) { RtRotatePointTransposed(v, M, v); }

void RtCrossProduct(RtPoint& out, const RtPoint& a, const RtPoint& b) {
  const float x = a.y * b.z - a.z * b.y;
  const float y = a.z * b.x - a.x * b.z;
  const float z = a.x * b.y - a.y * b.x;
  out.x = x;
  out.y = y;
  out.z = z;
}

// The normal is (c - b) x (a - b), so it points towards the side from which a, b, c run
// counterclockwise. With a = (1,0,0), b = (0,0,0), c = (0,1,0) it is (0,0,-1).
RtPoint RtTriangleNormal(const RtPoint& a, const RtPoint& b, const RtPoint& c) {
  const RtPoint d1(a.x - b.x, a.y - b.y, a.z - b.z);
  const RtPoint d2(c.x - b.x, c.y - b.y, c.z - b.z);
  RtPoint n(d1.z * d2.y - d1.y * d2.z, d1.x * d2.z - d2.x * d1.z, d1.y * d2.x - d1.x * d2.y);
  const float len = std::sqrt((n.y * n.y + n.x * n.x) + n.z * n.z);
  // Corners on one line give a zero vector, which is returned as it is instead of being divided by
  // zero.
  if (len > 0.0f) {
    n.x /= len;
    n.y /= len;
    n.z /= len;
  }
  return n;
}

// Crosses v with the z, x or y axis when its largest component is x, y or z, so the two are never
// parallel unless v is zero. For v = (3,1,2) the axis is z and the result (1,-3,0). The result is
// not normalized, and a zero v gives zero.
void RtPerpendicular(RtPoint& out, const RtPoint& v) {
  const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
  RtPoint e;
  if (ax >= ay && ax >= az)
    e.z = 1.0f;
  else if (ay >= ax && ay >= az)
    e.x = 1.0f;
  else
    e.y = 1.0f;
  RtCrossProduct(out, v, e);
}

float RtVectorLength(const RtPoint& v) { return std::sqrt(v.z * v.z + (v.x * v.x + v.y * v.y)); }

bool RtPointsEqual(const RtPoint& a, const RtPoint& b) {
  if (differs(a.x, b.x)) return false;
  if (differs(a.y, b.y)) return false;
  if (differs(a.z, b.z)) return false;
  return true;
}

std::ostream& operator<<(std::ostream& os, const RtPoint& p) {
  return os << "[ " << p.x << "  " << p.y << "  " << p.z << " ]";
}

// ---------------------------------------------------------------- RtRotMatrix

RtRotMatrix::RtRotMatrix(const float elements[9]) {
  for (int i = 0; i < 9; ++i) m[i] = elements[i];
}

RtRotMatrix& RtRotMatrix::setScaledIdentity(float d) {
  for (int i = 0; i < 9; ++i) m[i] = 0.0f;
  m[0] = m[4] = m[8] = d;
  return *this;
}

// Leaves the other six elements alone, unlike setScaledIdentity, which clears them.
void RtRotMatrix::setDiagonal(float d) { m[0] = m[4] = m[8] = d; }

// Exact comparison: a matrix holding a NaN is not even equal to itself, whereas equals() lets a
// NaN match anything.
bool RtRotMatrix::operator==(const RtRotMatrix& o) const {
  for (int i = 0; i < 9; ++i)
    if (!(m[i] == o.m[i])) return false;
  return true;
}

bool RtRotMatrix::equals(const RtRotMatrix& o) const {
  for (int i = 0; i < 9; ++i)
    if (differs(m[i], o.m[i])) return false;
  return true;
}

// Looks for NaN only; infinite elements pass.
bool RtRotMatrix::isValid() const {
  for (int i = 0; i < 9; ++i)
    if (std::isnan(m[i])) return false;
  return true;
}

void RtRotMatrix::transpose() { setTranspose(*this); }

void RtRotMatrix::setTranspose(const RtRotMatrix& a) {
  // The copy is needed because transpose() passes the matrix itself as a.
  const RtRotMatrix t = a;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[3 * r + c] = t.m[3 * c + r];
}

RtRotMatrix& RtRotMatrix::operator*=(float s) {
  for (int i = 0; i < 9; ++i) m[i] *= s;
  return *this;
}

RtRotMatrix& RtRotMatrix::operator+=(const RtRotMatrix& o) {
  for (int i = 0; i < 9; ++i) m[i] += o.m[i];
  return *this;
}

float RtRotMatrix::determinant() const {
  return ((m[4] * m[8] - m[5] * m[7]) * m[0] + (m[5] * m[6] - m[8] * m[3]) * m[1]) +
         (m[7] * m[3] - m[4] * m[6]) * m[2];
}

// The sign of the determinant, expanded along the last row: (row 0 x row 1) . row 2 > 0. A flat
// matrix (determinant 0) and one with NaN both answer false.
bool RtRotMatrix::isRightHanded() const {
  return ((m[5] * m[1] - m[4] * m[2]) * m[6] + (m[2] * m[3] - m[5] * m[0]) * m[7]) +
             (m[4] * m[0] - m[3] * m[1]) * m[8] >
         0.0f;
}

// Row i of the inverse is the cross product of the two columns after i, in cyclic order, divided
// by the determinant. The columns are copied before the first write, so a may be this matrix. The
// determinant must not be zero.
void RtRotMatrix::setInverse(const RtRotMatrix& a) {
  const float det = a.determinant();
  RtPoint col[3];
  for (int c = 0; c < 3; ++c) col[c] = RtPoint(a.m[c], a.m[3 + c], a.m[6 + c]);
  for (int i = 0; i < 3; ++i) {
    RtPoint row;
    RtCrossProduct(row, col[(i + 1) % 3], col[(i + 2) % 3]);
    m[3 * i + 0] = row.x / det;
    m[3 * i + 1] = row.y / det;
    m[3 * i + 2] = row.z / det;
  }
}

// Inverse without a determinant, for a matrix whose rows are perpendicular but of any nonzero
// length. Each row is divided by its length, becomes a column through the transpose, and is
// divided by that length again. A first row (0,2,0) becomes the first column (0,0.5,0). With
// skewed rows the result is not the inverse.
void RtRotMatrix::setScaledInverse(const RtRotMatrix& a) {
  float len[3];
  for (int i = 0; i < 3; ++i) {
    const float* r = a.m + 3 * i;
    len[i] = std::sqrt(r[2] * r[2] + (r[0] * r[0] + r[1] * r[1]));
  }
  RtRotMatrix t = a;
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) t.m[3 * i + c] /= len[i];
  setTranspose(t);
  postScale(1.0f / len[0], 1.0f / len[1], 1.0f / len[2]);
}

void RtRotMatrix::scaledInvert() { setScaledInverse(*this); }

// Each pass scales the rows, then the columns, to unit length and averages the matrix with its
// cofactors. A rotation equals its own cofactor matrix, so the average pulls towards one. The
// input must be right-handed with no zero row or column: for a mirrored matrix the cofactors have
// the opposite sign and the average cancels out.
void RtRotMatrix::orthonormalize() {
  for (int pass = 0; pass < 2; ++pass) {
    for (int r = 0; r < 3; ++r) {
      float* row = m + 3 * r;
      const float len = rowLength(row);
      for (int c = 0; c < 3; ++c) row[c] /= len;
    }
    for (int c = 0; c < 3; ++c) {
      const float len = std::sqrt((m[c] * m[c] + m[3 + c] * m[3 + c]) + m[6 + c] * m[6 + c]);
      for (int r = 0; r < 3; ++r) m[3 * r + c] /= len;
    }
    const float* n = m;  // N[r][c] = n[3r + c]
    // All nine cofactors are collected before the averaging, since n points at the elements being
    // overwritten.
    float cof[9];
    cof[0] = n[4] * n[8] - n[7] * n[5];
    cof[1] = n[6] * n[5] - n[3] * n[8];
    cof[2] = n[3] * n[7] - n[6] * n[4];
    cof[3] = n[7] * n[2] - n[1] * n[8];
    cof[4] = n[0] * n[8] - n[6] * n[2];
    cof[5] = n[6] * n[1] - n[0] * n[7];
    cof[6] = n[1] * n[5] - n[4] * n[2];
    cof[7] = n[2] * n[3] - n[5] * n[0];
    cof[8] = n[0] * n[4] - n[1] * n[3];
    for (int i = 0; i < 9; ++i) m[i] = (cof[i] + m[i]) * 0.5f;
  }
}

// Multiplies M by (MtM)^(-1/2), which gives the orthogonal matrix nearest to M and keeps its
// handedness. The root comes from the binomial series of (1 + d)^(-1/2) with d = MtM - 1, up to
// the ninth power. It converges only while M stretches by less than about 1.41 in every direction,
// so it suits small drift. A uniform scale of 1.1 gives d = 0.21 and a sum near 0.909, which
// brings the scale back to 1.
void RtRotMatrix::polarOrthogonalize() {
  static const float kCoefficients[] = {-0.5f,          0.375f,         -0.3125f,
                                        0.2734375f,     -0.24609375f,   0.2255859375f,
                                        -0.20947265625f, 0.196380615234375f, -0.1854705810546875f};
  RtRotMatrix mt;
  mt.setTranspose(*this);
  RtRotMatrix d;
  RtMultiplyRotMatrix(d, mt, *this);
  d.m[0] -= 1.0f;
  d.m[4] -= 1.0f;
  d.m[8] -= 1.0f;
  RtRotMatrix p(1.0f);
  RtRotMatrix s(1.0f);
  for (float k : kCoefficients) {
    // p holds the next power of d on each round, matching the next coefficient.
    RtMultiplyRotMatrix(p, p, d);
    for (int i = 0; i < 9; ++i) s.m[i] = s.m[i] + k * p.m[i];
  }
  RtMultiplyRotMatrix(*this, *this, s);
}

// Tests the angles between rows only, not their lengths: a diagonal of 2, 3, 4 passes. A zero row
// passes too, as its NaN products are not greater than the tolerance. hasUnitRows() covers the
// lengths.
bool RtRotMatrix::isOrthogonal() const {
  RtPoint r[3];
  for (int i = 0; i < 3; ++i) {
    const float* row = m + 3 * i;
    const float len = rowLength(row);
    r[i] = RtPoint(row[0] / len, row[1] / len, row[2] / len);
  }
  if (std::fabs(RtDotProduct(r[0], r[1])) > kEqualTolerance) return false;
  if (std::fabs(RtDotProduct(r[0], r[2])) > kEqualTolerance) return false;
  if (std::fabs(RtDotProduct(r[1], r[2])) > kEqualTolerance) return false;
  return true;
}

bool RtRotMatrix::hasUnitRows() const {
  for (int i = 0; i < 3; ++i) {
    const double len = rowLength(m + 3 * i);
    // Written as a negated "less than" so that a NaN length answers false.
    if (!(std::fabs(len - 1.0) < kEqualTolerance)) return false;
  }
  return true;
}

// Multiplies the rotation from the left, so it mixes rows and acts on a point before the existing
// matrix does. The angle is in radians, and a positive one turns y towards z.
void RtRotMatrix::preRotateX(float a) {
  float s, c;
  sincosf(a, &s, &c);
  for (int j = 0; j < 3; ++j) {
    const float r1 = m[3 + j], r2 = m[6 + j];
    m[3 + j] = c * r1 + s * r2;
    m[6 + j] = c * r2 - s * r1;
  }
}

void RtRotMatrix::preRotateY(float a) {
  float s, c;
  sincosf(a, &s, &c);
  for (int j = 0; j < 3; ++j) {
    const float r0 = m[j], r2 = m[6 + j];
    m[j] = c * r0 - s * r2;
    m[6 + j] = s * r0 + c * r2;
  }
}

// Positive angles turn x towards y: a quarter turn on the identity makes row 0 (0,1,0), which is
// where (1,0,0) then goes.
void RtRotMatrix::preRotateZ(float a) {
  float s, c;
  sincosf(a, &s, &c);
  for (int j = 0; j < 3; ++j) {
    const float r0 = m[j], r1 = m[3 + j];
    m[j] = c * r0 + s * r1;
    m[3 + j] = c * r1 - s * r0;
  }
}

// Multiplies the same rotation from the right, so it mixes columns and acts after the existing
// matrix.
void RtRotMatrix::postRotateX(float a) {
  float s, c;
  sincosf(a, &s, &c);
  for (int r = 0; r < 3; ++r) {
    float* row = m + 3 * r;
    const float c1 = row[1], c2 = row[2];
    row[1] = c * c1 - s * c2;
    row[2] = s * c1 + c * c2;
  }
}

void RtRotMatrix::postRotateY(float a) {
  float s, c;
  sincosf(a, &s, &c);
  for (int r = 0; r < 3; ++r) {
    float* row = m + 3 * r;
    const float c0 = row[0], c2 = row[2];
    row[0] = c * c0 + s * c2;
    row[2] = c * c2 - s * c0;
  }
}

void RtRotMatrix::postRotateZ(float a) {
  float s, c;
  sincosf(a, &s, &c);
  for (int r = 0; r < 3; ++r) {
    float* row = m + 3 * r;
    const float c0 = row[0], c1 = row[1];
    row[0] = c * c0 - s * c1;
    row[1] = s * c0 + c * c1;
  }
}

// Scales columns, that is, the x, y and z of a point already rotated by the matrix.
void RtRotMatrix::postScale(float sx, float sy, float sz) {
  for (int r = 0; r < 3; ++r) {
    m[3 * r + 0] *= sx;
    m[3 * r + 1] *= sy;
    m[3 * r + 2] *= sz;
  }
}

// Multiplies the part of the row that lies along n by the length of n and keeps the part across
// it. For n = (2,0,0) and the row (3,1,0), f is 1.5 and the row becomes (6,1,0). A unit n changes
// nothing; n must not be zero.
void RtRotMatrix::stretchRowAlong(int row, const RtPoint& n) {
  float* r = m + 3 * row;
  const float L = std::sqrt((n.x * n.x + n.y * n.y) + n.z * n.z);
  const float d = (r[0] * n.x + r[1] * n.y) + r[2] * n.z;
  const float f = ((d / L) * (L - 1.0f)) / L;
  r[0] = n.x * f + r[0];
  r[1] = n.y * f + r[1];
  r[2] = n.z * f + r[2];
}

void RtRotMatrix::stretchAlong(const RtPoint& n) {
  for (int row = 0; row < 3; ++row) stretchRowAlong(row, n);
}

void RtRotMatrix::print(std::ostream& os) const {
  os << "[\n";
  for (int r = 0; r < 3; ++r) {
    if (r > 0) os << "\n ";
    os << "[";
    for (int c = 0; c < 3; ++c) {
      // A stream drops its width after one insertion, so it is set again for each element.
      os.width(14);
      os << static_cast<double>(m[3 * r + c]) << "  ";
    }
    os << "]";
    os.flush();
  }
  os << "\n]";
  os.flush();
}

std::ostream& operator<<(std::ostream& os, const RtRotMatrix& a) {
  os << "[\n";
  for (int r = 0; r < 3; ++r) {
    os << "  [ ";
    for (int c = 0; c < 3; ++c) os << a.m[3 * r + c] << " ";
    os << "]\n";
  }
  return os << "\n]";
}

// ---------------------------------------------------------------- free matrix ops

void RtMultiplyRotMatrix(RtRotMatrix& out, const RtRotMatrix& a, const RtRotMatrix& b) {
  // The product is built aside because polarOrthogonalize() passes the same matrix as out and a.
  float t[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      t[3 * i + j] = (a.m[3 * i] * b.m[j] + a.m[3 * i + 1] * b.m[3 + j]) + a.m[3 * i + 2] * b.m[6 + j];
  for (int i = 0; i < 9; ++i) out.m[i] = t[i];
}

void RtScaleRotMatrix(RtRotMatrix& out, const RtRotMatrix& a, float s) {
  for (int i = 0; i < 9; ++i) out.m[i] = s * a.m[i];
}

// Adds s to all nine elements, not just the diagonal, so this is not the addition of s times the
// identity.
void RtAddScalarRotMatrix(RtRotMatrix& out, const RtRotMatrix& a, float s) {
  for (int i = 0; i < 9; ++i) out.m[i] = a.m[i] + s;
}

void RtSubtractScalarRotMatrix(RtRotMatrix& out, const RtRotMatrix& a, float s) {
  for (int i = 0; i < 9; ++i) out.m[i] = a.m[i] - s;
}

void RtAddRotMatrix(RtRotMatrix& out, const RtRotMatrix& a, const RtRotMatrix& b) {
  for (int i = 0; i < 9; ++i) out.m[i] = a.m[i] + b.m[i];
}

void RtSubtractRotMatrix(RtRotMatrix& out, const RtRotMatrix& a, const RtRotMatrix& b) {
  for (int i = 0; i < 9; ++i) out.m[i] = a.m[i] - b.m[i];
}
