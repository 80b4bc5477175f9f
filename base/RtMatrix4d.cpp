/*
 * Provides double-precision 3 x 3 and 4 x 4 matrices, their products with points and vectors, and
 * a few helpers on plain float[16] matrices. Elements are stored row by row, so element (r, c) of
 * a 4 x 4 is m[4 * r + c]. Determinant, inverse and adjugate share one recursive expansion over
 * row and column lists. Products and transposes work from temporaries or copies, which lets the
 * member forms pass the same matrix as input and output. Float rotations, transforms and points
 * are widened on the way in and narrowed on the way out.
 */
#include "base/RtMatrix4d.h"

#include <cmath>
#include <ostream>

const RtMatrix3d RtIdentityMatrix3d(1.0);
const RtMatrix4d RtIdentityMatrix4d(1.0);

namespace {

// Determinant over n listed rows and columns of a 4 x 4, by Laplace
// expansion along the first listed row.
double subDeterminant(const double* m, const int* rows, const int* cols, int n) {
  if (n == 1) return m[4 * rows[0] + cols[0]];
  double sum = 0.0;
  int subCols[4];
  for (int i = 0; i < n; ++i) {
    for (int j = 0, k = 0; j < n; ++j)
      if (j != i) subCols[k++] = cols[j];
    const double term = m[4 * rows[0] + cols[i]] * subDeterminant(m, rows + 1, subCols, n - 1);
    if (i % 2 == 0)
      sum += term;
    else
      sum -= term;
  }
  return sum;
}

// row and col must be 0 to 3: any other value would skip nothing, and four indices would be
// written into arrays of three. For row 1, rows becomes 0, 2, 3, and the sign is negative when row
// + col is odd.
double cofactor(const double* m, int row, int col) {
  int rows[3], cols[3];
  for (int j = 0, k = 0; j < 4; ++j)
    if (j != row) rows[k++] = j;
  for (int j = 0, k = 0; j < 4; ++j)
    if (j != col) cols[k++] = j;
  const double minor = subDeterminant(m, rows, cols, 3);
  return ((row + col) % 2 == 0) ? minor : -minor;
}

double determinant4(const double* m) {
  static const int all[4] = {0, 1, 2, 3};
  return subDeterminant(m, all, all, 4);
}

// Element (i, j) := cofactor (j, i), divided by det when divide is set; all
// cofactors are taken before anything is written.
void transposedCofactors(double* out, const double* a, bool divide) {
  // A singular matrix has det 0, so the divisions below give infinities or NaNs; nothing reports
  // it to the caller.
  const double det = divide ? determinant4(a) : 1.0;
  double t[16];
  // Taking cofactor (i, j) of the transpose equals taking cofactor (j, i) of a. For diag(2, 1, 1,
  // 1), the inverse starts with 1 / 2, while the undivided form has 1 there and 2 in the other
  // diagonal places.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) t[4 * i + j] = a[4 * j + i];
  double r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double cf = cofactor(t, i, j);
      r[4 * i + j] = divide ? cf / det : cf;
    }
  for (int i = 0; i < 16; ++i) out[i] = r[i];
}

void printRows(std::ostream& os, const double* m, int n) {
  // The precision stays set on the caller's stream after printing.
  os.precision(14);
  os << "[\n";
  for (int r = 0; r < n; ++r) {
    if (r > 0) os << "\n ";
    os << "[";
    for (int c = 0; c < n; ++c) os << m[n * r + c] << "  ";
    os << "]";
    os.flush();
  }
  os << "\n]";
  os.flush();
}

}  // namespace

// ---------------------------------------------------------------- RtMatrix3d

RtMatrix3d::RtMatrix3d(const RtRotMatrix& a) {
  for (int i = 0; i < 9; ++i) m[i] = a.m[i];
}

RtMatrix3d& RtMatrix3d::setScaledIdentity(double d) {
  for (int i = 0; i < 9; ++i) m[i] = 0.0;
  m[0] = m[4] = m[8] = d;
  return *this;
}

// Unlike setScaledIdentity, this keeps the off-diagonal elements.
void RtMatrix3d::setDiagonal(double d) { m[0] = m[4] = m[8] = d; }

RtMatrix3d& RtMatrix3d::operator*=(double s) {
  for (int i = 0; i < 9; ++i) m[i] *= s;
  return *this;
}

RtMatrix3d& RtMatrix3d::operator+=(const RtMatrix3d& o) {
  for (int i = 0; i < 9; ++i) m[i] += o.m[i];
  return *this;
}

void RtMatrix3d::transpose() { RtTransposeMatrix3d(*this, *this); }

bool RtMatrix3d::operator==(const RtMatrix3d& o) const {
  for (int i = 0; i < 9; ++i)
    if (!(m[i] == o.m[i])) return false;
  return true;
}

// Rejects NaN but lets infinities through.
bool RtMatrix3d::isValid() const {
  for (int i = 0; i < 9; ++i)
    if (std::isnan(m[i])) return false;
  return true;
}

// Narrows each element and does not re-orthonormalise, so rounding or scale in the matrix carries
// over to the rotation.
void RtMatrix3d::toRotMatrix(RtRotMatrix& out) const {
  for (int i = 0; i < 9; ++i) out.m[i] = static_cast<float>(m[i]);
}

void RtMatrix3d::print(std::ostream& os) const { printRows(os, m, 3); }

// ---------------------------------------------------------------- RtMatrix4d

RtMatrix4d::RtMatrix4d(const RtCoordSystem& a) {
  for (int i = 0; i < 16; ++i) m[i] = a.m[i];
}

RtMatrix4d& RtMatrix4d::setScaledIdentity(double d) {
  for (int i = 0; i < 16; ++i) m[i] = 0.0;
  m[0] = m[5] = m[10] = m[15] = d;
  return *this;
}

void RtMatrix4d::setDiagonal(double d) { m[0] = m[5] = m[10] = m[15] = d; }

RtMatrix4d& RtMatrix4d::operator*=(double s) {
  for (int i = 0; i < 16; ++i) m[i] *= s;
  return *this;
}

void RtMatrix4d::transpose() { RtTransposeMatrix4d(*this, *this); }

bool RtMatrix4d::operator==(const RtMatrix4d& o) const {
  for (int i = 0; i < 16; ++i)
    if (!(m[i] == o.m[i])) return false;
  return true;
}

bool RtMatrix4d::isValid() const {
  for (int i = 0; i < 16; ++i)
    if (std::isnan(m[i])) return false;
  return true;
}

// Copies the upper left 3 x 3 block, going from a stride of 4 to one of 3: element (1, 2) moves
// from m[6] to out.m[5]. Any scale in the block is kept.
void RtMatrix4d::getRotation(RtMatrix3d& out) const {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.m[3 * r + c] = m[4 * r + c];
}

// Row 3 and column 3 keep their values, so a translation already stored there survives.
void RtMatrix4d::setRotation(const RtMatrix3d& R) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[4 * r + c] = R.m[3 * r + c];
}

void RtMatrix4d::invert() { transposedCofactors(m, m, true); }

// Needs no division, so it also works on a singular matrix. The matrix times its adjugate is the
// determinant times the identity.
RtMatrix4d& RtMatrix4d::adjugate() {
  transposedCofactors(m, m, false);
  return *this;
}

void RtMatrix4d::toCoordSystem(RtCoordSystem& out) const {
  for (int i = 0; i < 16; ++i) out.m[i] = static_cast<float>(m[i]);
}

void RtMatrix4d::print(std::ostream& os) const { printRows(os, m, 4); }

// ---------------------------------------------------------------- free functions

void RtMultiplyMatrix3d(RtMatrix3d& out, const RtMatrix3d& a, const RtMatrix3d& b) {
  double t[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      t[3 * i + j] = (a.m[3 * i] * b.m[j] + a.m[3 * i + 1] * b.m[3 + j]) + a.m[3 * i + 2] * b.m[6 + j];
  for (int i = 0; i < 9; ++i) out.m[i] = t[i];
}

void RtMultiplyMatrix4d(RtMatrix4d& out, const RtMatrix4d& a, const RtMatrix4d& b) {
  double t[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double* ar = a.m + 4 * i;
      t[4 * i + j] = ((ar[0] * b.m[j] + ar[1] * b.m[4 + j]) + ar[2] * b.m[8 + j]) + ar[3] * b.m[12 + j];
    }
  for (int i = 0; i < 16; ++i) out.m[i] = t[i];
}

void RtScaleMatrix3d(RtMatrix3d& out, const RtMatrix3d& a, double s) {
  for (int i = 0; i < 9; ++i) out.m[i] = s * a.m[i];
}

// The scalar goes to all nine elements, not just the diagonal: the identity plus 1 has 2 on the
// diagonal and 1 elsewhere.
void RtAddScalarMatrix3d(RtMatrix3d& out, const RtMatrix3d& a, double s) {
  for (int i = 0; i < 9; ++i) out.m[i] = a.m[i] + s;
}

void RtAddScalarMatrix4d(RtMatrix4d& out, const RtMatrix4d& a, double s) {
  for (int i = 0; i < 16; ++i) out.m[i] = a.m[i] + s;
}

void RtSubtractScalarMatrix3d(RtMatrix3d& out, const RtMatrix3d& a, double s) {
  for (int i = 0; i < 9; ++i) out.m[i] = a.m[i] - s;
}

void RtAddMatrix3d(RtMatrix3d& out, const RtMatrix3d& a, const RtMatrix3d& b) {
  for (int i = 0; i < 9; ++i) out.m[i] = a.m[i] + b.m[i];
}

void RtAddMatrix4d(RtMatrix4d& out, const RtMatrix4d& a, const RtMatrix4d& b) {
  for (int i = 0; i < 16; ++i) out.m[i] = a.m[i] + b.m[i];
}

void RtSubtractMatrix3d(RtMatrix3d& out, const RtMatrix3d& a, const RtMatrix3d& b) {
  for (int i = 0; i < 9; ++i) out.m[i] = a.m[i] - b.m[i];
}

void RtSubtractMatrix4d(RtMatrix4d& out, const RtMatrix4d& a, const RtMatrix4d& b) {
  for (int i = 0; i < 16; ++i) out.m[i] = a.m[i] - b.m[i];
}

void RtTransposeMatrix3d(RtMatrix3d& out, const RtMatrix3d& a) {
  // Without the copy, an in-place call would overwrite m[1] with m[3] before m[1] had been read
  // for its new place.
  const RtMatrix3d t = a;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.m[3 * r + c] = t.m[3 * c + r];
}

void RtTransposeMatrix4d(RtMatrix4d& out, const RtMatrix4d& a) {
  const RtMatrix4d t = a;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[4 * r + c] = t.m[4 * c + r];
}

void RtPointTimesMatrix3d(RtPoint& out, const RtPoint& v, const RtMatrix3d& a) {
  // The sums are formed in double and rounded to float once at the end, and out is written last,
  // so it may be v.
  const double x = v.x, y = v.y, z = v.z;
  double r[3];
  for (int j = 0; j < 3; ++j) r[j] = (x * a.m[j] + y * a.m[3 + j]) + z * a.m[6 + j];
  out = RtPoint(static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]));
}

void RtMatrix3dTimesPoint(RtPoint& out, const RtMatrix3d& a, const RtPoint& v) {
  const double x = v.x, y = v.y, z = v.z;
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = (a.m[3 * i] * x + a.m[3 * i + 1] * y) + a.m[3 * i + 2] * z;
  out = RtPoint(static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]));
}

void RtVectorTimesMatrix4d(RtVector4d& out, const RtVector4d& v, const RtMatrix4d& a) {
  double r[4];
  for (int j = 0; j < 4; ++j)
    r[j] = ((v.x * a.m[j] + v.y * a.m[4 + j]) + v.z * a.m[8 + j]) + v.w * a.m[12 + j];
  out = RtVector4d(r[0], r[1], r[2], r[3]);
}

void RtMatrix4dTimesVector(RtVector4d& out, const RtMatrix4d& a, const RtVector4d& v) {
  double r[4];
  for (int i = 0; i < 4; ++i) {
    const double* row = a.m + 4 * i;
    r[i] = ((row[0] * v.x + row[1] * v.y) + row[2] * v.z) + row[3] * v.w;
  }
  out = RtVector4d(r[0], r[1], r[2], r[3]);
}

void RtPointTimesMatrix4d(RtPoint& out, const RtPoint& p, const RtMatrix4d& a) {
  RtVector4d r;
  // The point enters with w = 1, which adds row 3 as the translation. With row 3 at (5, 0, 0, 1)
  // and identity elsewhere, (1, 2, 3) becomes (6, 2, 3).
  RtVectorTimesMatrix4d(r, RtVector4d(p.x, p.y, p.z, 1.0), a);
  // The division handles projective matrices; when column 3 is (0, 0, 0, 1), w stays 1. A w of 0
  // gives infinities or NaNs.
  out = RtPoint(static_cast<float>(r.x / r.w), static_cast<float>(r.y / r.w), static_cast<float>(r.z / r.w));
}

// Here the translation is read from column 3 and w comes from row 3. A matrix with its translation
// in row 3 must be transposed first: with row 3 at (5, 0, 0, 1), the point (1, 2, 3) would get w =
// 6 and be divided by it.
void RtMatrix4dTimesPoint(RtPoint& out, const RtMatrix4d& a, const RtPoint& p) {
  RtVector4d r;
  RtMatrix4dTimesVector(r, a, RtVector4d(p.x, p.y, p.z, 1.0));
  out = RtPoint(static_cast<float>(r.x / r.w), static_cast<float>(r.y / r.w), static_cast<float>(r.z / r.w));
}

double RtDeterminantMatrix4d(const RtMatrix4d& a) { return determinant4(a.m); }

double RtCofactorMatrix4d(const RtMatrix4d& a, int row, int col) { return cofactor(a.m, row, col); }

void RtInvertMatrix4d(RtMatrix4d& out, const RtMatrix4d& a) { transposedCofactors(out.m, a.m, true); }

// ---------------------------------------------------------------- float[16]

void RtMakeRotationZMatrix4f(float m[16], float angle) {
  float s, c;
  sincosf(angle, &s, &c);
  // Laid out for row vectors: (1, 0, 0) times this matrix is (c, s, 0), so a quarter turn takes
  // the x axis to the y axis. The angle is in radians.
  const float r[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  RtCopyMatrix4f(m, r);
}

void RtCopyMatrix4f(float out[16], const float in[16]) {
  for (int i = 0; i < 16; ++i) out[i] = in[i];
}

// Computed into a temporary so that out may also be a or b.
void RtMultiplyMatrix4f(float out[16], const float a[16], const float b[16]) {
  float t[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[4 * i + k] * b[4 * k + j];
      t[4 * i + j] = sum;
    }
  RtCopyMatrix4f(out, t);
}

// Relies on the temporary in RtMultiplyMatrix4f, as m is both input and output. For row vectors, b
// acts after what m already held.
void RtPostMultiplyMatrix4f(float m[16], const float b[16]) { RtMultiplyMatrix4f(m, m, b); }

double RtAngleFromSine(double s, double c) {
  // Rounding can push a computed sine just past 1, where asin would return NaN. A NaN input passes
  // both tests and comes out as NaN.
  if (s > 1.0) s = 1.0;
  if (s < -1.0) s = -1.0;
  const double a = std::asin(s);
  // asin covers the half circle where the cosine is not negative; the sign of c selects the other
  // half. For s = 0.5 the result is pi / 6, or 5 pi / 6 when c is negative. Results run from -pi /
  // 2 to 3 pi / 2 rather than wrapping at pi.
  return c < 0.0 ? M_PI - a : a;
}
