/*
 * Checks the double-precision 3x3 and 4x4 matrices against hand-worked results, algebraic
 * identities and the float types. Fixed inputs come from small builders: general ones with no
 * special structure and one rigid transform. The row-vector convention runs through the tests: a
 * point stands left of the matrix and translation sits in elements 12 to 14, so the left factor of
 * a product acts first. Many cases begin with a default-constructed matrix and set a few elements,
 * relying on it being the identity. Exact comparison is used where both sides do the same
 * arithmetic, a tolerance where rounding may differ.
 */
#include "base/RtMatrix4d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

namespace {

const double kPi = 3.14159265358979323846;

void expectNear(const RtMatrix4d& expected, const RtMatrix4d& actual, double tol) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(expected.m[i], actual.m[i], tol) << "element " << i;
}

// The last column (0.1, -0.2, 0.05, 1.5) is deliberately not that of an affine transform, so code
// that skips it or takes element 15 as 1 gives a wrong result. The matrix must stay invertible,
// since several tests invert it.
RtMatrix4d general4() {
  RtMatrix4d a;
  const double e[16] = {2.0, 0.5, 0.0, 0.1, -0.25, 1.5, 0.75, -0.2, 0.1, -0.3, 3.0, 0.05, 4.0, -5.0, 6.0, 1.5};
  for (int i = 0; i < 16; ++i) a.m[i] = e[i];
  return a;
}

// Element 6 of the transpose is -0.3 and becomes 0.95. Without that change the product of
// general4() with this matrix would be symmetric, and a transposed result would go unnoticed.
RtMatrix4d general4b() {
  RtMatrix4d b = general4();
  b.transpose();
  b.m[6] += 1.25;
  return b;
}

RtMatrix3d general3() {
  RtMatrix3d a;
  const double e[9] = {2.0, -1.0, 0.5, 0.25, 3.0, 1.0, -1.5, 0.75, 4.0};
  for (int i = 0; i < 9; ++i) a.m[i] = e[i];
  return a;
}

// Rotation by angles about X then Z (row vectors), translation (1, 2, 3).
RtMatrix4d rigid4() {
  const double cx = std::cos(0.7), sx = std::sin(0.7), cz = std::cos(-1.3), sz = std::sin(-1.3);
  RtMatrix4d rx, rz;
  rx.m[5] = cx;
  rx.m[6] = sx;
  rx.m[9] = -sx;
  rx.m[10] = cx;
  rz.m[0] = cz;
  rz.m[1] = sz;
  rz.m[4] = -sz;
  rz.m[5] = cz;
  RtMatrix4d r;
  // With row vectors the left factor is applied first, so rx before rz turns about X and then Z.
  // The translation is written after the product and is therefore not rotated.
  RtMultiplyMatrix4d(r, rx, rz);
  r.m[12] = 1;
  r.m[13] = 2;
  r.m[14] = 3;
  return r;
}

TEST(RtMatrix4dTest, OutputsMayAliasInputs) {
  const RtMatrix4d a = general4(), b = general4b();
  using Op4 = std::function<void(RtMatrix4d&, const RtMatrix4d&, const RtMatrix4d&)>;
  const Op4 binary4[] = {RtMultiplyMatrix4d, RtAddMatrix4d, RtSubtractMatrix4d};
  for (const Op4& op : binary4) {
    // Every operation runs three times: into a matrix of its own, over its left operand and over
    // its right one. The comparison is exact, because writing over an operand may not change even
    // the last bit. An implementation that stores elements before it has read all it needs fails
    // here.
    RtMatrix4d separate, left = a, right = b;
    op(separate, a, b);
    op(left, left, b);
    op(right, a, right);
    EXPECT_TRUE(separate == left);
    EXPECT_TRUE(separate == right);
  }
  using Unary4 = std::function<void(RtMatrix4d&, const RtMatrix4d&)>;
  const Unary4 unary4[] = {RtTransposeMatrix4d, RtInvertMatrix4d,
                           [](RtMatrix4d& o, const RtMatrix4d& x) { RtAddScalarMatrix4d(o, x, 0.5); }};
  for (const Unary4& op : unary4) {
    RtMatrix4d separate, self = a;
    op(separate, a);
    op(self, self);
    EXPECT_TRUE(separate == self);
  }

  const RtMatrix3d c = general3();
  RtMatrix3d d = c;
  d.transpose();
  using Op3 = std::function<void(RtMatrix3d&, const RtMatrix3d&, const RtMatrix3d&)>;
  const Op3 binary3[] = {RtMultiplyMatrix3d, RtAddMatrix3d, RtSubtractMatrix3d};
  for (const Op3& op : binary3) {
    RtMatrix3d separate, left = c, right = d;
    op(separate, c, d);
    op(left, left, d);
    op(right, c, right);
    EXPECT_TRUE(separate == left);
    EXPECT_TRUE(separate == right);
  }
  using Unary3 = std::function<void(RtMatrix3d&, const RtMatrix3d&)>;
  const Unary3 unary3[] = {RtTransposeMatrix3d,
                           [](RtMatrix3d& o, const RtMatrix3d& x) { RtScaleMatrix3d(o, x, 3.0); },
                           [](RtMatrix3d& o, const RtMatrix3d& x) { RtAddScalarMatrix3d(o, x, 3.0); },
                           [](RtMatrix3d& o, const RtMatrix3d& x) { RtSubtractScalarMatrix3d(o, x, 3.0); }};
  for (const Unary3& op : unary3) {
    RtMatrix3d separate, self = c;
    op(separate, c);
    op(self, self);
    EXPECT_TRUE(separate == self);
  }

  // The separate result has to be computed first, as the second call overwrites its own input. A
  // function that stored x before working out z would read the new x, which is why a late
  // component is among those compared.
  RtPoint v(1, -2, 3), out;
  RtPointTimesMatrix3d(out, v, c);
  RtPointTimesMatrix3d(v, v, c);
  EXPECT_EQ(out.x, v.x);
  EXPECT_EQ(out.z, v.z);
  RtVector4d w(1, -2, 3, 0.5), wout;
  RtMatrix4dTimesVector(wout, a, w);
  RtMatrix4dTimesVector(w, a, w);
  EXPECT_EQ(wout.y, w.y);
  EXPECT_EQ(wout.w, w.w);

  RtPoint v2(1, -2, 3), out2;
  RtMatrix3dTimesPoint(out2, c, v2);
  RtMatrix3dTimesPoint(v2, c, v2);
  EXPECT_EQ(out2.x, v2.x);
  EXPECT_EQ(out2.z, v2.z);
  RtVector4d w2(1, -2, 3, 0.5), wout2;
  RtVectorTimesMatrix4d(wout2, w2, a);
  RtVectorTimesMatrix4d(w2, w2, a);
  EXPECT_EQ(wout2.x, w2.x);
  EXPECT_EQ(wout2.w, w2.w);
  RtPoint p3(1, -2, 3), q3;
  // The last column of a gives w = 0.1 + 0.4 + 0.15 + 1.5 = 2.15 for this point, so the aliased
  // call must also keep the old coordinates until w is known.
  RtPointTimesMatrix4d(q3, p3, a);
  RtPointTimesMatrix4d(p3, p3, a);
  EXPECT_EQ(q3.x, p3.x);
  EXPECT_EQ(q3.z, p3.z);
  RtPoint p4(1, -2, 3), q4;
  RtMatrix4dTimesPoint(q4, a, p4);
  RtMatrix4dTimesPoint(p4, a, p4);
  EXPECT_EQ(q4.y, p4.y);
  EXPECT_EQ(q4.z, p4.z);
}

TEST(RtMatrix4dTest, ProductsInBothConventions) {
  const RtMatrix4d a = general4();
  RtMatrix4d at;
  RtTransposeMatrix4d(at, a);
  const RtVector4d v(1, -2, 3, 0.5);
  RtVector4d row, col;
  // A row vector times a equals the transpose of a times the same vector as a column, so the two
  // functions check each other. The sum by hand below fixes which is which: 2 + 0.5 + 0.3 + 2 =
  // 4.8 for x.
  RtVectorTimesMatrix4d(row, v, a);
  RtMatrix4dTimesVector(col, at, v);
  EXPECT_DOUBLE_EQ(row.x, col.x);
  EXPECT_DOUBLE_EQ(row.w, col.w);
  EXPECT_DOUBLE_EQ(((1 * a.m[0] - 2 * a.m[4]) + 3 * a.m[8]) + 0.5 * a.m[12], row.x);

  // Perspective divide by w.
  RtMatrix4d half;
  // With only element 15 changed, w becomes 2 and (2, 4, 6) comes out as (1, 2, 3).
  half.m[15] = 2.0;
  RtPoint p;
  RtPointTimesMatrix4d(p, RtPoint(2, 4, 6), half);
  EXPECT_FLOAT_EQ(1.0f, p.x);
  EXPECT_FLOAT_EQ(2.0f, p.y);
  EXPECT_FLOAT_EQ(3.0f, p.z);

  // Translation in row 3 for rows, in column 3 for columns.
  RtMatrix4d tr;
  tr.m[12] = 10;
  tr.m[13] = 20;
  tr.m[14] = 30;
  RtPointTimesMatrix4d(p, RtPoint(1, 2, 3), tr);
  EXPECT_FLOAT_EQ(22.0f, p.y);
  tr.transpose();
  RtMatrix4dTimesPoint(p, tr, RtPoint(1, 2, 3));
  EXPECT_FLOAT_EQ(33.0f, p.z);

  const RtMatrix3d c = general3();
  RtMatrix3d ct = c;
  ct.transpose();
  RtPoint r1, r2;
  RtPointTimesMatrix3d(r1, RtPoint(1, -2, 3), c);
  RtMatrix3dTimesPoint(r2, ct, RtPoint(1, -2, 3));
  EXPECT_FLOAT_EQ(r1.x, r2.x);
  EXPECT_FLOAT_EQ(r1.y, r2.y);
  EXPECT_FLOAT_EQ(static_cast<float>((1 * c.m[2] - 2 * c.m[5]) + 3 * c.m[8]), r1.z);
}

TEST(RtMatrix4dTest, InverseOfRigidTransformIsRigidInverse) {
  const RtMatrix4d m = rigid4();
  RtMatrix4d expect;
  RtMatrix3d r, rt;
  m.getRotation(r);
  RtTransposeMatrix3d(rt, r);
  expect.setRotation(rt);
  // For row vectors p' = p R + t, so p = p' Rt - t Rt. Component i of -t Rt is minus the dot
  // product of row i of R with t, which is what the loop writes.
  for (int i = 0; i < 3; ++i)
    expect.m[12 + i] = -((r.m[3 * i] * m.m[12] + r.m[3 * i + 1] * m.m[13]) + r.m[3 * i + 2] * m.m[14]);
  RtMatrix4d inv;
  RtInvertMatrix4d(inv, m);
  expectNear(expect, inv, 1e-12);
  RtMatrix4d inPlace = m;
  inPlace.invert();
  expectNear(expect, inPlace, 1e-12);

  RtMatrix4d id;
  RtInvertMatrix4d(id, RtIdentityMatrix4d);
  EXPECT_TRUE(id == RtIdentityMatrix4d);

  const RtMatrix4d g = general4();
  RtMatrix4d gi, prod;
  RtInvertMatrix4d(gi, g);
  RtMultiplyMatrix4d(prod, g, gi);
  expectNear(RtIdentityMatrix4d, prod, 1e-12);
}

TEST(RtMatrix4dTest, DeterminantCofactorAndAdjugate) {
  RtMatrix4d d;
  d.m[5] = 2;
  d.m[10] = 3;
  d.m[15] = 4;
  EXPECT_DOUBLE_EQ(24.0, RtDeterminantMatrix4d(d));
  RtMatrix4d swapped = d;
  // Swapping rows 1 and 3 flips the sign of the determinant and leaves its size, so 24 becomes
  // -24.
  for (int c = 0; c < 4; ++c) std::swap(swapped.m[4 + c], swapped.m[12 + c]);
  EXPECT_DOUBLE_EQ(-24.0, RtDeterminantMatrix4d(swapped));
  // Striking row 2 and column 2 removes the 3 and leaves 1 * 2 * 4.
  EXPECT_DOUBLE_EQ(8.0, RtCofactorMatrix4d(d, 2, 2));

  RtMatrix4d e;
  e.m[2] = 5.0;  // element (0, 2)
  // The first index is the row struck out. Without row 2 and column 0 the 5 survives off the
  // diagonal of the minor, giving -5 with a positive sign; with the indices exchanged the result
  // would be 0.
  EXPECT_DOUBLE_EQ(-5.0, RtCofactorMatrix4d(e, 2, 0));
  e.m[2] = 0.0;
  e.m[1] = 5.0;  // element (0, 1)
  // Here the minor itself is 5, and the sign for the odd index sum 1 + 0 makes it -5.
  EXPECT_DOUBLE_EQ(-5.0, RtCofactorMatrix4d(e, 1, 0));

  RtMatrix4d adj = d;
  EXPECT_EQ(&adj, &adj.adjugate());
  RtMatrix4d expect;
  // On a diagonal matrix each entry of the adjugate is the product of the other three: 24/1, 24/2,
  // 24/3 and 24/4.
  expect.m[0] = 24;
  expect.m[5] = 12;
  expect.m[10] = 8;
  expect.m[15] = 6;
  EXPECT_TRUE(expect == adj);

  // adjugate = det * inverse for a general matrix.
  const RtMatrix4d g = general4();
  RtMatrix4d ga = g, gi = g;
  ga.adjugate();
  gi.invert();
  gi *= RtDeterminantMatrix4d(g);
  expectNear(gi, ga, 1e-12);

  // The expansion agrees with a product of determinants.
  RtMatrix4d gb;
  RtMultiplyMatrix4d(gb, g, general4b());
  EXPECT_NEAR(RtDeterminantMatrix4d(g) * RtDeterminantMatrix4d(general4b()), RtDeterminantMatrix4d(gb), 1e-9);
}

TEST(RtMatrix4dTest, AccessEqualityAndValidity) {
  RtMatrix3d s(2.5);
  EXPECT_EQ(2.5, s.m[4]);
  EXPECT_EQ(0.0, s.m[1]);
  s.m[1] = 7;
  // setDiagonal leaves the 7 off the diagonal alone, whereas setScaledIdentity clears it.
  s.setDiagonal(1.0);
  EXPECT_EQ(7.0, s.m[1]);
  EXPECT_EQ(1.0, s.m[8]);
  EXPECT_TRUE(s.setScaledIdentity(1.0) == RtIdentityMatrix3d);
  (s *= 2.0) += RtIdentityMatrix3d;
  EXPECT_EQ(3.0, s.m[0]);

  RtMatrix4d m = general4();
  RtMatrix3d r(4.0);
  // Only the upper left 3x3 block may change; an element of the last column and one of the
  // translation row are checked for that.
  m.setRotation(r);
  EXPECT_EQ(general4().m[3], m.m[3]);
  EXPECT_EQ(general4().m[13], m.m[13]);
  RtMatrix3d back;
  m.getRotation(back);
  EXPECT_TRUE(back == r);
  m.setDiagonal(9.0);
  EXPECT_EQ(9.0, m.m[15]);
  EXPECT_EQ(general4().m[14], m.m[14]);
  EXPECT_TRUE(m.setScaledIdentity(1.0) == RtIdentityMatrix4d);
  EXPECT_EQ(2.0, (m *= 2.0).m[10]);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  RtMatrix4d n;
  EXPECT_TRUE(n.isValid());
  // Infinity counts as valid; NaN alone makes a matrix invalid. Equality compares as numbers, so a
  // matrix holding NaN differs even from itself.
  n.m[6] = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(n.isValid());
  n.m[6] = nan;
  EXPECT_FALSE(n.isValid());
  EXPECT_FALSE(n == n);
  RtMatrix3d n3;
  n3.m[2] = nan;
  EXPECT_FALSE(n3.isValid());

  // Conversion from and to the float types.
  RtCoordSystem cs(1.0f);
  cs.setTranslation(1, 2, 3);
  RtMatrix4d wide(cs);
  EXPECT_EQ(3.0, wide.m[14]);
  RtCoordSystem narrow;
  wide.toCoordSystem(narrow);
  EXPECT_TRUE(narrow == cs);
  RtRotMatrix rot(1.0f);
  rot.preRotateZ(0.5f);
  RtRotMatrix rotBack;
  // Widening a float to double is exact, so the way back must return the same floats, even for the
  // rounded sine and cosine of 0.5.
  RtMatrix3d(rot).toRotMatrix(rotBack);
  EXPECT_TRUE(rotBack == rot);
}

TEST(RtMatrix4dTest, TextDump) {
  std::ostringstream os;
  RtIdentityMatrix3d.print(os);
  EXPECT_EQ("[\n[1  0  0  ]\n [0  1  0  ]\n [0  0  1  ]\n]", os.str());
  // print leaves the stream at 14 digits, which later output on the same stream inherits.
  EXPECT_EQ(14, os.precision());

  std::ostringstream os4;
  RtMatrix4d m;
  m.m[1] = 1.0 / 3.0;
  m.print(os4);
  EXPECT_EQ("[\n[1  0.33333333333333  0  0  ]\n [0  1  0  0  ]\n [0  0  1  0  ]\n [0  0  0  1  ]\n]", os4.str());
}

TEST(RtMatrix4dTest, FloatArrays) {
  float rz[16];
  RtMakeRotationZMatrix4f(rz, static_cast<float>(kPi / 2));
  RtCoordSystem expect(1.0f);
  expect.postRotateZ(static_cast<float>(kPi / 2));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(expect.m[i], rz[i]);

  const float a[16] = {1, 2, 0, 0, -1, 0.5f, 3, 0, 0, 0, 1, 0, 4, 5, 6, 1};
  float prod[16];
  RtMultiplyMatrix4f(prod, a, rz);
  RtCoordSystem ca(a), cp;
  RtMultiplyCoordSystem(cp, ca, RtCoordSystem(rz));
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(cp.m[i], prod[i]);

  float m[16];
  RtCopyMatrix4f(m, a);
  // The matrix given second is the right factor, and the result replaces the first: m = m * rz,
  // bit for bit what the three-argument product gives.
  RtPostMultiplyMatrix4f(m, rz);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(prod[i], m[i]);
  // b may be m: squaring.
  float sq[16], expectSq[16];
  RtCopyMatrix4f(sq, a);
  RtMultiplyMatrix4f(expectSq, a, a);
  RtPostMultiplyMatrix4f(sq, sq);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(expectSq[i], sq[i]);
}

TEST(RtMatrix4dTest, AngleFromSine) {
  // A sine beyond 1 in size counts as 1 or -1. A negative second value picks the angle on the
  // other side, pi minus the arc sine: 0.5 gives 5 pi / 6 and -0.5 gives 7 pi / 6, which is not
  // wrapped back below pi.
  struct Case {
    double s, c, expected;
  } cases[] = {
      {1.5, 1, kPi / 2}, {0.5, -1, 5 * kPi / 6}, {0.5, 1, kPi / 6},
      {-2.0, 1, -kPi / 2}, {-0.5, -1, 7 * kPi / 6}, {0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.expected, RtAngleFromSine(c.s, c.c), 1e-12) << c.s << " " << c.c;
}

}  // namespace
