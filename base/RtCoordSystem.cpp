/*
 * Builds, tests, composes and inverts 4 x 4 float transforms for row vectors, and applies them to
 * points and 4-vectors. Pre operations mix rows 0-2 into the rows they change, while post
 * operations mix columns, which is why only the latter turn or scale an existing translation.
 * Where an old element is still needed after the first write, the code works from copies or
 * locals, so an output may be one of the inputs. The inverses range from general ones to cheaper
 * ones that assume more about the matrix. Divisions by w, a determinant or a row length are not
 * guarded: a zero there gives infinities or NaNs.
 */
#include "base/RtCoordSystem.h"

#include <cmath>
#include <ostream>

// The constexpr constructor makes this constant initialisation, so constructors of static objects
// in other sources can read it whatever the initialisation order.
const RtCoordSystem RtIdentityCoordSystem(1.0f);

namespace {

// An absolute tolerance, shared by equals and the unit-length test. From 1024 up, neighbouring
// floats are already about 0.00012 apart, so for such large translations equals accepts only
// identical elements.
const double kEqualTolerance = 1e-4;

// Right-handed rotation about an axis used as given, in row-vector form.
void axisRotation(float R[9], const RtPoint& u, float a) {
  // The angle is in radians. With u = (0, 0, 1) row 0 becomes (c, s, 0), so x turns towards y, in
  // agreement with preRotateZ. The result is a rotation only for a unit axis; a zero axis leaves
  // just c on the diagonal.
  float s, c;
  sincosf(a, &s, &c);
  const float k = 1.0f - c;
  const float x = u.x, y = u.y, z = u.z;
  R[0] = x * (x * k) + c;
  R[1] = s * z + (x * k) * y;
  R[2] = (x * k) * z - y * s;
  R[3] = (x * k) * y - s * z;
  R[4] = y * (y * k) + c;
  R[5] = (y * k) * z + x * s;
  R[6] = (x * k) * z + y * s;
  R[7] = (y * k) * z - x * s;
  R[8] = (k * z) * z + c;
}

// Determinant over n listed rows and columns by Laplace expansion along the
// first listed row.
float subDeterminant(const float* m, const int* rows, const int* cols, int n) {
  // The row and column lists hold indices into the full matrix, hence the stride of 4 at every
  // depth. The recursion ends at a single element, so n must be at least 1.
  if (n == 1) return m[4 * rows[0] + cols[0]];
  float sum = 0.0f;
  int subCols[4];
  for (int i = 0; i < n; ++i) {
    // Rebuilds the column list without entry i; rows + 1 drops the first row in the same way. For
    // cols {0, 2, 3} and i = 1 the sub-list is {0, 3}.
    for (int j = 0, k = 0; j < n; ++j)
      if (j != i) subCols[k++] = cols[j];
    const float term = m[4 * rows[0] + cols[i]] * subDeterminant(m, rows + 1, subCols, n - 1);
    if (i % 2 == 0)
      sum += term;
    else
      sum -= term;
  }
  return sum;
}

float cofactor(const float* m, int row, int col) {
  // Row and col must be 0 to 3: exactly one index is then skipped in each loop and three fill the
  // arrays. For (0, 1) the minor uses rows 1, 2, 3 and columns 0, 2, 3, and its sign is flipped
  // because 0 + 1 is odd.
  int rows[3], cols[3];
  for (int j = 0, k = 0; j < 4; ++j)
    if (j != row) rows[k++] = j;
  for (int j = 0, k = 0; j < 4; ++j)
    if (j != col) cols[k++] = j;
  const float minor = subDeterminant(m, rows, cols, 3);
  return ((row + col) % 2 == 0) ? minor : -minor;
}

float determinant4(const float* m) {
  static const int all[4] = {0, 1, 2, 3};
  return subDeterminant(m, all, all, 4);
}

// Cofactors of the transposed matrix; divided by det when divide is set.
void transposedCofactors(float* m, bool divide) {
  // The determinant and the transposed copy are both taken before m is overwritten. For a diagonal
  // of 2, 2, 2, 1 the cofactors are 4, 4, 4, 8 and det is 8, so dividing gives the inverse
  // diagonal 0.5, 0.5, 0.5, 1.
  const float det = determinant4(m);
  RtCoordSystem t;
  t.setTranspose(RtCoordSystem(m));
  float out[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const float cf = cofactor(t.m, i, j);
      out[4 * i + j] = divide ? cf / det : cf;
    }
  for (int i = 0; i < 16; ++i) m[i] = out[i];
}

inline bool rowsOfUnitLength(const float* m) {
  for (int r = 0; r < 3; ++r) {
    const float* row = m + 4 * r;
    const double len = std::sqrt((row[0] * row[0] + row[1] * row[1]) + row[2] * row[2]);
    // Written as a negated "less than" so that a NaN length fails the test; a plain "greater or
    // equal" would let it pass.
    if (!(std::fabs(len - 1.0) < kEqualTolerance)) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- access

RtCoordSystem::RtCoordSystem(const RtRotMatrix& R, const RtPoint& t) : RtCoordSystem(1.0f) {
  // The delegated identity has already set column 3, which neither setter writes.
  setRotation(R);
  setTranslation(t);
}

RtCoordSystem::RtCoordSystem(const float elements[16]) {
  for (int i = 0; i < 16; ++i) m[i] = elements[i];
}

// m[15] is included, so on an identity this does not scale points: RtTransformPoint divides the
// factor d out again as w.
void RtCoordSystem::setDiagonal(float d) { m[0] = m[5] = m[10] = m[15] = d; }

void RtCoordSystem::getRotation(float out[9]) const {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[3 * r + c] = m[4 * r + c];
}

void RtCoordSystem::getRotation(RtRotMatrix& out) const { getRotation(out.m); }

RtRotMatrix RtCoordSystem::getRotation() const {
  RtRotMatrix R;
  getRotation(R.m);
  return R;
}

void RtCoordSystem::setRotation(const RtRotMatrix& R) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[4 * r + c] = R.m[3 * r + c];
}

void RtCoordSystem::getTranslation(RtPoint& out) const { out = RtPoint(m[12], m[13], m[14]); }

RtPoint RtCoordSystem::translation() const { return RtPoint(m[12], m[13], m[14]); }

void RtCoordSystem::setTranslation(const RtPoint& t) { setTranslation(t.x, t.y, t.z); }

void RtCoordSystem::setTranslation(float tx, float ty, float tz) {
  m[12] = tx;
  m[13] = ty;
  m[14] = tz;
}

// ---------------------------------------------------------------- tests

bool RtCoordSystem::operator==(const RtCoordSystem& o) const {
  // Negative and positive zero compare equal here. A matrix holding a NaN differs even from
  // itself.
  for (int i = 0; i < 16; ++i)
    if (!(m[i] == o.m[i])) return false;
  return true;
}

bool RtCoordSystem::equals(const RtCoordSystem& o) const {
  // Equal infinities subtract to NaN and so pass, while opposite ones differ by infinity and fail.
  for (int i = 0; i < 16; ++i)
    if (std::fabs(m[i] - o.m[i]) > kEqualTolerance) return false;
  return true;
}

bool RtCoordSystem::isValid() const {
  // Only NaN is rejected; infinite elements count as valid.
  for (int i = 0; i < 16; ++i)
    if (std::isnan(m[i])) return false;
  return true;
}

bool RtCoordSystem::isAffine() const {
  return isValid() && m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

bool RtCoordSystem::isOrthogonal() const { return getRotation().isOrthogonal(); }

bool RtCoordSystem::isRigid() const {
  // The translation is not examined, nor the angles between rows, which are isOrthogonal's part:
  // rows (1, 0, 0), (0.6, 0.8, 0), (0, 0, 1) pass here although the first two are not
  // perpendicular.
  if (!(m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f)) return false;
  return rowsOfUnitLength(m);
}

// ---------------------------------------------------------------- products

RtCoordSystem& RtCoordSystem::operator*=(float s) {
  // Scales w along with the rest, so points sent through RtTransformPoint come out the same for an
  // ordinary nonzero s; results of RtTransformVec4 do scale.
  for (int i = 0; i < 16; ++i) m[i] *= s;
  return *this;
}

void RtMultiplyCoordSystem(RtCoordSystem& out, const RtCoordSystem& a, const RtCoordSystem& b) {
  // The product is gathered in t because out may be a or b, whose elements are needed until the
  // last sum. The brackets fix the order of the float additions; regrouping them can change the
  // last bits.
  float t[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const float* ar = a.m + 4 * i;
      t[4 * i + j] = ((ar[0] * b.m[j] + ar[1] * b.m[4 + j]) + ar[2] * b.m[8 + j]) + ar[3] * b.m[12 + j];
    }
  for (int i = 0; i < 16; ++i) out.m[i] = t[i];
}

void RtTransformPoint(RtPoint& out, const RtPoint& p, const RtCoordSystem& M) {
  const float* m = M.m;
  const float x = p.x, y = p.y, z = p.z;
  // w is computed from the untouched input and the results are stored last, so out may be p. With
  // m[15] = 2 on an otherwise identity matrix, (2, 4, 6) becomes (1, 2, 3).
  const float w = ((x * m[3] + y * m[7]) + z * m[11]) + m[15];
  const float rx = (((x * m[0] + y * m[4]) + z * m[8]) + m[12]) / w;
  const float ry = (((x * m[1] + y * m[5]) + z * m[9]) + m[13]) / w;
  const float rz = (((x * m[2] + y * m[6]) + z * m[10]) + m[14]) / w;
  out.x = rx;
  out.y = ry;
  out.z = rz;
}

void RtTransformPoint(RtPoint& p, const RtCoordSystem& M) { RtTransformPoint(p, p, M); }

void RtTransformPointTransposed(RtPoint& out, const RtCoordSystem& M, const RtPoint& p) {
  const float* m = M.m;
  const float x = p.x, y = p.y, z = p.z;
  // Equals RtTransformPoint with the transposed matrix: w comes from row 3, and column 3 takes the
  // place of the translation.
  const float w = ((m[12] * x + m[13] * y) + m[14] * z) + m[15];
  const float rx = (((m[0] * x + m[1] * y) + m[2] * z) + m[3]) / w;
  const float ry = (((m[4] * x + m[5] * y) + m[6] * z) + m[7]) / w;
  const float rz = (((m[8] * x + m[9] * y) + m[10] * z) + m[11]) / w;
  out.x = rx;
  out.y = ry;
  out.z = rz;
}

void RtTransformPointTransposed(RtPoint& p, const RtCoordSystem& M) { RtTransformPointTransposed(p, M, p); }

void RtTransformVec4(float out[4], const float v[4], const RtCoordSystem& M) {
  const float* m = M.m;
  // There is no division by w here; the fourth component is returned as computed. The temporary
  // lets out be v.
  float t[4];
  for (int j = 0; j < 4; ++j) t[j] = ((v[0] * m[j] + v[1] * m[4 + j]) + v[2] * m[8 + j]) + v[3] * m[12 + j];
  RtCopyVec4(out, t);
}

void RtTransformVec4Transposed(float out[4], const RtCoordSystem& M, const float v[4]) {
  const float* m = M.m;
  float t[4];
  for (int i = 0; i < 4; ++i) {
    const float* r = m + 4 * i;
    t[i] = ((r[0] * v[0] + r[1] * v[1]) + r[2] * v[2]) + r[3] * v[3];
  }
  RtCopyVec4(out, t);
}

void RtCopyVec4(float dst[4], const float src[4]) {
  for (int i = 0; i < 4; ++i) dst[i] = src[i];
}

void RtAddCoordSystem(RtCoordSystem& out, const RtCoordSystem& a, const RtCoordSystem& b) {
  // Each element depends only on its own position, so aliasing needs no temporary.
  for (int i = 0; i < 16; ++i) out.m[i] = a.m[i] + b.m[i];
}

void RtSubtractCoordSystem(RtCoordSystem& out, const RtCoordSystem& a, const RtCoordSystem& b) {
  for (int i = 0; i < 16; ++i) out.m[i] = a.m[i] - b.m[i];
}

void RtAddScalarCoordSystem(RtCoordSystem& out, const RtCoordSystem& a, float s) {
  // The scalar goes into all sixteen elements, not just the diagonal.
  for (int i = 0; i < 16; ++i) out.m[i] = a.m[i] + s;
}

// ---------------------------------------------------------------- composition

void RtCoordSystem::preTranslate(float tx, float ty, float tz) {
  // Only row 3 changes, and each column reads its old value before writing it, so this works in
  // place. With a scale of 2 and translation (5, 0, 0), moving by (1, 0, 0) gives 1 * 2 + 5 = 7 in
  // x; postTranslate would give 6.
  for (int j = 0; j < 4; ++j) m[12 + j] = ((tx * m[j] + ty * m[4 + j]) + tz * m[8 + j]) + m[12 + j];
}

void RtCoordSystem::preTranslate(const RtPoint& t) { preTranslate(t.x, t.y, t.z); }

void RtCoordSystem::preTranslateX(float s) {
  for (int j = 0; j < 4; ++j) m[12 + j] = m[j] * s + m[12 + j];
}

void RtCoordSystem::preTranslateY(float s) {
  for (int j = 0; j < 4; ++j) m[12 + j] = m[4 + j] * s + m[12 + j];
}

void RtCoordSystem::preTranslateZ(float s) {
  for (int j = 0; j < 4; ++j) m[12 + j] = m[8 + j] * s + m[12 + j];
}

void RtCoordSystem::postTranslate(float tx, float ty, float tz) {
  // Multiplying by row[3] keeps the product exact for projective matrices. With an affine column 3
  // the factor is 0 for rows 0-2 and 1 for row 3, so just the translation moves.
  for (int r = 0; r < 4; ++r) {
    float* row = m + 4 * r;
    row[0] += tx * row[3];
    row[1] += ty * row[3];
    row[2] += tz * row[3];
  }
}

void RtCoordSystem::postTranslate(const RtPoint& t) { postTranslate(t.x, t.y, t.z); }

void RtCoordSystem::postTranslateX(float s) {
  for (int r = 0; r < 4; ++r) m[4 * r] += s * m[4 * r + 3];
}

void RtCoordSystem::postTranslateY(float s) {
  for (int r = 0; r < 4; ++r) m[4 * r + 1] += s * m[4 * r + 3];
}

void RtCoordSystem::postTranslateZ(float s) {
  for (int r = 0; r < 4; ++r) m[4 * r + 2] += s * m[4 * r + 3];
}

void RtCoordSystem::preScale(float sx, float sy, float sz) {
  // Scales rows 0-2 including their column 3 elements; the translation in row 3 stays as it was.
  for (int j = 0; j < 4; ++j) {
    m[j] *= sx;
    m[4 + j] *= sy;
    m[8 + j] *= sz;
  }
}

void RtCoordSystem::preScale(const RtPoint& s) { preScale(s.x, s.y, s.z); }

void RtCoordSystem::postScale(float sx, float sy, float sz) {
  // Row 3 is included, so the translation is scaled as well.
  for (int r = 0; r < 4; ++r) {
    m[4 * r] *= sx;
    m[4 * r + 1] *= sy;
    m[4 * r + 2] *= sz;
  }
}

void RtCoordSystem::postScale(const RtPoint& s) { postScale(s.x, s.y, s.z); }

void RtCoordSystem::preRotateX(float a) {
  float s, c;
  sincosf(a, &s, &c);
  for (int j = 0; j < 3; ++j) {
    // Both new rows need both old values, so these are saved before either is written. From the
    // identity, a quarter turn makes row 1 (0, 0, 1) and row 2 (0, -1, 0): y goes to z.
    const float r1 = m[4 + j], r2 = m[8 + j];
    m[4 + j] = c * r1 + s * r2;
    m[8 + j] = c * r2 - s * r1;
  }
}

void RtCoordSystem::preRotateY(float a) {
  float s, c;
  sincosf(a, &s, &c);
  for (int j = 0; j < 3; ++j) {
    const float r0 = m[j], r2 = m[8 + j];
    // The signs are the reverse of those in the X and Z versions because a positive turn about y
    // carries z towards x.
    m[j] = c * r0 - s * r2;
    m[8 + j] = s * r0 + c * r2;
  }
}

void RtCoordSystem::preRotateZ(float a) {
  float s, c;
  sincosf(a, &s, &c);
  for (int j = 0; j < 3; ++j) {
    const float r0 = m[j], r1 = m[4 + j];
    m[j] = c * r0 + s * r1;
    m[4 + j] = c * r1 - s * r0;
  }
}

void RtCoordSystem::postRotateX(float a) {
  float s, c;
  sincosf(a, &s, &c);
  for (int r = 0; r < 4; ++r) {
    float* row = m + 4 * r;
    // The row-vector product mixes columns 1 and 2 within each row. A translation of (0, 1, 0)
    // becomes (0, 0, 1) after a quarter turn.
    const float c1 = row[1], c2 = row[2];
    row[1] = c * c1 - s * c2;
    row[2] = s * c1 + c * c2;
  }
}

void RtCoordSystem::postRotateY(float a) {
  float s, c;
  sincosf(a, &s, &c);
  for (int r = 0; r < 4; ++r) {
    float* row = m + 4 * r;
    const float c0 = row[0], c2 = row[2];
    row[0] = c * c0 + s * c2;
    row[2] = c * c2 - s * c0;
  }
}

void RtCoordSystem::postRotateZ(float a) {
  float s, c;
  sincosf(a, &s, &c);
  for (int r = 0; r < 4; ++r) {
    float* row = m + 4 * r;
    const float c0 = row[0], c1 = row[1];
    row[0] = c * c0 - s * c1;
    row[1] = s * c0 + c * c1;
  }
}

void RtCoordSystem::preRotate(const RtPoint& axis, float a) {
  float R[9];
  axisRotation(R, axis, a);
  // Every new row draws on all three old ones, so the rows are built aside. Unlike preRotateX,
  // this also combines column 3 of rows 0-2, which makes no difference while those are zero.
  float t[12];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j)
      t[4 * i + j] = (R[3 * i] * m[j] + R[3 * i + 1] * m[4 + j]) + R[3 * i + 2] * m[8 + j];
  for (int i = 0; i < 12; ++i) m[i] = t[i];
}

void RtCoordSystem::postRotate(const RtPoint& axis, float a) {
  RtRotMatrix R;
  axisRotation(R.m, axis, a);
  postRotate(R);
}

void RtCoordSystem::preRotate(const RtRotMatrix& R) {
  RtRotMatrix rot = getRotation();
  // rot is both operand and result, so this depends on RtMultiplyRotMatrix accepting an aliased
  // output.
  RtMultiplyRotMatrix(rot, R, rot);
  setRotation(rot);
}

void RtCoordSystem::postRotate(const RtRotMatrix& R) {
  for (int r = 0; r < 4; ++r) {
    float* row = m + 4 * r;
    const float x = row[0], y = row[1], z = row[2];
    for (int j = 0; j < 3; ++j) row[j] = (x * R.m[j] + y * R.m[3 + j]) + z * R.m[6 + j];
  }
}

void RtCoordSystem::postMultiply(const RtCoordSystem& N) {
  // Both parts of N are copied before anything is written, so N may be this matrix. The old
  // translation is carried through N's rotation part before N's own is added: (1, 0, 0) followed
  // by a scale of 2 and a shift of (5, 0, 0) gives 7 in x.
  const RtRotMatrix rn = N.getRotation();
  const RtPoint tn = N.translation();
  RtRotMatrix rot = getRotation();
  RtMultiplyRotMatrix(rot, rot, rn);
  RtPoint t = translation();
  RtRotatePoint(t, rn);
  setRotation(rot);
  setTranslation(t.x + tn.x, t.y + tn.y, t.z + tn.z);
}

void RtCoordSystem::applyAboutPoint(const RtPoint& p) {
  // Moves the pivot to the origin, lets M act, then moves it back. For a scale of 2 and p = (1, 0,
  // 0) the translation becomes -2, then -1, so x = 1 stays put and x = 3 goes to 5.
  preTranslate(-p.x, -p.y, -p.z);
  postTranslate(p);
}

void RtCoordSystem::polarOrthogonalizeRotation() {
  RtRotMatrix rot = getRotation();
  rot.polarOrthogonalize();
  setRotation(rot);
}

// ---------------------------------------------------------------- inverses

void RtCoordSystem::transpose() { setTranspose(*this); }

void RtCoordSystem::setTranspose(const RtCoordSystem& a) {
  // The copy is needed because transpose() passes this matrix as its own source.
  const RtCoordSystem t = a;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[4 * r + c] = t.m[4 * c + r];
}

void RtCoordSystem::setInverse(const RtCoordSystem& M) {
  // Loading all elements first allows M to be this matrix.
  const float m0 = M.m[0], m1 = M.m[1], m2 = M.m[2], m3 = M.m[3];
  const float m4 = M.m[4], m5 = M.m[5], m6 = M.m[6], m7 = M.m[7];
  const float m8 = M.m[8], m9 = M.m[9], m10 = M.m[10], m11 = M.m[11];
  const float m12 = M.m[12], m13 = M.m[13], m14 = M.m[14], m15 = M.m[15];

  // aij is the 2 x 2 determinant of columns i and j in rows 0 and 1, bij the same in rows 2 and 3.
  // The determinant pairs each a with the b of the other two columns, and the elements below reuse
  // these products.
  const float a01 = m0 * m5 - m1 * m4, a02 = m0 * m6 - m2 * m4, a03 = m0 * m7 - m3 * m4;
  const float a12 = m1 * m6 - m2 * m5, a13 = m1 * m7 - m5 * m3, a23 = m2 * m7 - m6 * m3;
  const float b01 = m8 * m13 - m9 * m12, b02 = m8 * m14 - m10 * m12, b03 = m8 * m15 - m12 * m11;
  const float b12 = m9 * m14 - m10 * m13, b13 = m9 * m15 - m13 * m11, b23 = m10 * m15 - m11 * m14;

  const float det = ((a12 * b03 + ((a01 * b23 - a02 * b13) + a03 * b12)) - b02 * a13) + b01 * a23;

  // Columns 0 and 1 of the result use the b terms, columns 2 and 3 the a terms. For a diagonal of
  // 2, 2, 2, 1, b23 is 2 and det is 8, so this element is 2 * 2 / 8 = 0.5.
  m[0] = ((m5 * b23 - m6 * b13) + m7 * b12) / det;
  m[1] = ((m2 * b13 - m1 * b23) - m3 * b12) / det;
  m[2] = ((m13 * a23 - m14 * a13) + a12 * m15) / det;
  m[3] = ((m10 * a13 - m9 * a23) - a12 * m11) / det;
  m[4] = ((m6 * b03 - m4 * b23) - b02 * m7) / det;
  m[5] = ((b23 * m0 - m2 * b03) + b02 * m3) / det;
  m[6] = ((a03 * m14 - m12 * a23) - a02 * m15) / det;
  m[7] = ((a23 * m8 - a03 * m10) + a02 * m11) / det;
  m[8] = ((m4 * b13 - m5 * b03) + m7 * b01) / det;
  m[9] = ((b03 * m1 - b13 * m0) - m3 * b01) / det;
  m[10] = ((m12 * a13 - m13 * a03) + m15 * a01) / det;
  m[11] = ((a03 * m9 - a13 * m8) - m11 * a01) / det;
  m[12] = ((m5 * b02 - m4 * b12) - m6 * b01) / det;
  m[13] = ((b12 * m0 - m1 * b02) + m2 * b01) / det;
  m[14] = ((m13 * a02 - m12 * a12) - m14 * a01) / det;
  m[15] = ((m8 * a12 - m9 * a02) + m10 * a01) / det;
}

void RtCoordSystem::invert() { transposedCofactors(m, true); }

// Needs no division, so it also gives a finite result for an ordinary singular matrix.
void RtCoordSystem::adjugate() { transposedCofactors(m, false); }

void RtCoordSystem::setRigidInverse(const RtCoordSystem& a) {
  const RtCoordSystem src = a;  // a may be this
  const float* s = src.m;
  const float tx = s[12], ty = s[13], tz = s[14];
  // The transpose is the inverse only when the rows are orthonormal; scaled rows need
  // setScaledRigidInverse.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[4 * r + c] = s[4 * c + r];
  for (int i = 0; i < 3; ++i) {
    const float* row = s + 4 * i;
    // The new translation is the old one negated and turned back, that is, dotted with each old
    // row. For a quarter turn about z and t = (3, 0, 0) it is (0, 3, 0).
    m[12 + i] = -((row[0] * tx + row[1] * ty) + row[2] * tz);
  }
  m[3] = m[7] = m[11] = 0.0f;
  m[15] = 1.0f;
}

void RtCoordSystem::rigidInvert() { setRigidInverse(*this); }

void RtCoordSystem::setScaledRigidInverse(const RtCoordSystem& a) {
  float len[3];
  for (int r = 0; r < 3; ++r) {
    const float* row = a.m + 4 * r;
    len[r] = std::sqrt((row[0] * row[0] + row[1] * row[1]) + row[2] * row[2]);
  }
  *this = a;
  // Dividing by the row lengths leaves a rigid transform, provided the rows are perpendicular. The
  // lengths were taken beforehand, as this loop destroys them.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[4 * r + c] /= len[r];
  rigidInvert();
  // The scale acted first in the original, so its inverse must act last. With scale 2 and
  // translation (4, 0, 0), the rigid inverse has -4 and this step makes it -2: x = 1 maps to 6,
  // and 6 * 0.5 - 2 is 1 again.
  postScale(1.0f / len[0], 1.0f / len[1], 1.0f / len[2]);
}

void RtCoordSystem::scaledRigidInvert() { setScaledRigidInverse(*this); }

void RtCoordSystem::setAffineInverse(const RtCoordSystem& a) {
  RtRotMatrix inv;
  // Both parts of a are read before m is cleared, so a may be this matrix. Its column 3 is ignored
  // and the result's is set to (0, 0, 0, 1).
  inv.setInverse(a.getRotation());
  RtPoint t;
  RtRotatePoint(t, a.translation(), inv);
  for (int i = 0; i < 16; ++i) m[i] = 0.0f;
  m[15] = 1.0f;
  setRotation(inv);
  setTranslation(-t.x, -t.y, -t.z);
}

float RtDeterminantCoordSystem(const RtCoordSystem& a) { return determinant4(a.m); }

float RtCofactorCoordSystem(const RtCoordSystem& a, int row, int col) { return cofactor(a.m, row, col); }

// ---------------------------------------------------------------- text

void RtCoordSystem::print(std::ostream& os) const {
  os << "[\n";
  for (int r = 0; r < 4; ++r) {
    os << "[";
    for (int c = 0; c < 4; ++c) {
      // A stream's width is reset by the next formatted output, so it has to be set again for each
      // element. Precision and number format remain the caller's.
      os.width(14);
      os << static_cast<double>(m[4 * r + c]) << "  ";
    }
    os << "]";
    os.flush();
    if (r < 3) os << "\n ";
  }
  os << "\n]";
  os.flush();
}

std::ostream& operator<<(std::ostream& os, const RtCoordSystem& a) {
  os << "[\n";
  for (int r = 0; r < 4; ++r) {
    os << "  [ ";
    for (int c = 0; c < 4; ++c) os << a.m[4 * r + c] << " ";
    os << "]\n";
  }
  return os << "\n]";
}
