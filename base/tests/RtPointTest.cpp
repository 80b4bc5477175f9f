/*
 * Checks the point and 3x3 matrix arithmetic of RtPoint.h against hand-worked values and algebraic
 * identities. Helpers build pure rotations and one fixed general matrix, which the tests pass
 * through the free functions and the matrix's own methods, comparing the two routes. The expected
 * values fix the conventions: nine floats stored row by row, with points as row vectors multiplied
 * from the left. Rounded results are compared within a tolerance, while exact comparison is kept
 * for cases where both sides should do the same arithmetic or the values are exactly
 * representable.
 */
#include "base/RtPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

const float kPi = 3.14159265358979f;

void expectPointNear(const RtPoint& expected, const RtPoint& actual, float tol = 1e-6f) {
  EXPECT_NEAR(expected.x, actual.x, tol);
  EXPECT_NEAR(expected.y, actual.y, tol);
  EXPECT_NEAR(expected.z, actual.z, tol);
}

void expectMatrixNear(const RtRotMatrix& expected, const RtRotMatrix& actual, float tol = 1e-6f) {
  // Streaming the index shows which element differs; element i sits in row i / 3, column i % 3.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(expected.m[i], actual.m[i], tol) << "element " << i;
}

// Rotating the identity leaves just the rotation itself, so this and its Y and Z siblings serve as
// reference matrices for the tests below.
RtRotMatrix rotationX(float a) {
  RtRotMatrix r(1.0f);
  r.preRotateX(a);
  return r;
}
RtRotMatrix rotationY(float a) {
  RtRotMatrix r(1.0f);
  r.preRotateY(a);
  return r;
}
RtRotMatrix rotationZ(float a) {
  RtRotMatrix r(1.0f);
  r.preRotateZ(a);
  return r;
}

// A general, non-orthogonal matrix.
RtRotMatrix generalMatrix() {
  // The determinant is 27.34375, so the matrix can be inverted, and it is not symmetric, so a
  // swapped row and column shows up. Its entries are all exact binary fractions, which the exact
  // comparisons in the arithmetic test rely on.
  const float e[9] = {2.0f, -1.0f, 0.5f, 0.25f, 3.0f, 1.0f, -1.5f, 0.75f, 4.0f};
  return RtRotMatrix(e);
}

TEST(RtPointTest, ElementaryRotationsAreRightHandedRowVectorRotations) {
  struct Case {
    RtRotMatrix R;
    RtPoint in, out;
  } cases[] = {
      {rotationX(kPi / 2), RtPoint(0, 1, 0), RtPoint(0, 0, 1)},
      {rotationX(kPi / 2), RtPoint(1, 0, 0), RtPoint(1, 0, 0)},
      {rotationX(kPi / 2), RtPoint(0, 0, 1), RtPoint(0, -1, 0)},
      {rotationY(kPi / 2), RtPoint(0, 0, 1), RtPoint(1, 0, 0)},
      {rotationY(kPi / 2), RtPoint(0, 1, 0), RtPoint(0, 1, 0)},
      {rotationZ(kPi / 2), RtPoint(1, 0, 0), RtPoint(0, 1, 0)},
      {rotationZ(kPi / 2), RtPoint(0, 1, 0), RtPoint(-1, 0, 0)},
  };
  for (const Case& c : cases) {
    RtPoint out;
    RtRotatePoint(out, c.in, c.R);
    expectPointNear(c.out, out);
    // The transposed product undoes the rotation.
    RtPoint back;
    // A rotation's transpose is its inverse: the X quarter turn takes (0,1,0) to (0,0,1), and the
    // transposed product must bring it back to (0,1,0).
    RtRotatePointTransposed(back, c.R, out);
    expectPointNear(c.in, back);
  }
  // Pre and post rotation of the identity give the same matrix.
  RtRotMatrix post(1.0f);
  post.postRotateX(kPi / 2);
  EXPECT_TRUE(post == rotationX(kPi / 2));
  // Element 5 is row 1, column 2. A positive sine there is what sends +Y towards +Z for a row
  // vector, so this pins both the layout and the sign.
  EXPECT_FLOAT_EQ(rotationX(0.3f).m[5], std::sin(0.3f));
}

TEST(RtPointTest, PreAndPostRotationsComposeOnTheRightSides) {
  const RtRotMatrix M = generalMatrix();
  const float a = 0.7f;
  const RtRotMatrix rs[3] = {rotationX(a), rotationY(a), rotationZ(a)};
  for (int axis = 0; axis < 3; ++axis) {
    // Both copies start from the same M, since each rotation call changes its matrix in place. A
    // pre rotation must equal R.M and a post rotation M.R.
    RtRotMatrix pre = M, post = M;
    if (axis == 0) {
      pre.preRotateX(a);
      post.postRotateX(a);
    } else if (axis == 1) {
      pre.preRotateY(a);
      post.postRotateY(a);
    } else {
      pre.preRotateZ(a);
      post.postRotateZ(a);
    }
    RtRotMatrix expectPre, expectPost;
    RtMultiplyRotMatrix(expectPre, rs[axis], M);
    RtMultiplyRotMatrix(expectPost, M, rs[axis]);
    // The tolerance is wider than the default because entries as large as 4 are multiplied and
    // summed, which magnifies float rounding.
    expectMatrixNear(expectPre, pre, 1e-5f);
    expectMatrixNear(expectPost, post, 1e-5f);
  }
  // v.(A.B) applies A first.
  RtRotMatrix ab;
  // The vector is chosen so that the order matters: with Z applied first, (0,1,0) would go to
  // (-1,0,0) and X would leave it there.
  RtMultiplyRotMatrix(ab, rotationX(kPi / 2), rotationZ(kPi / 2));
  RtPoint v(0, 1, 0);
  RtRotatePoint(v, ab);  // (0,1,0) -X-> (0,0,1) -Z-> (0,0,1)
  expectPointNear(RtPoint(0, 0, 1), v);
}

TEST(RtPointTest, OutputsMayAliasInputs) {
  const RtRotMatrix a = generalMatrix();
  const RtRotMatrix b = rotationY(0.4f);
  RtRotMatrix separate;
  RtMultiplyRotMatrix(separate, a, b);
  RtRotMatrix left = a;
  // The output is also the left operand here and the right operand below. Elements overwritten too
  // early would be read back as input, so the result must match the separate-output product
  // exactly.
  RtMultiplyRotMatrix(left, left, b);
  EXPECT_TRUE(left == separate);
  RtRotMatrix right = b;
  RtMultiplyRotMatrix(right, a, right);
  EXPECT_TRUE(right == separate);

  const RtPoint v(1.5f, -2.0f, 0.25f);
  RtPoint out, inPlace = v, aliased = v;
  RtRotatePoint(out, v, a);
  RtRotatePoint(inPlace, a);
  // This overload takes the nine floats as a plain array, again with the output point aliasing the
  // input.
  RtRotatePoint(aliased, aliased, a.m);
  EXPECT_EQ(out.x, inPlace.x);
  EXPECT_EQ(out.y, inPlace.y);
  EXPECT_EQ(out.z, inPlace.z);
  EXPECT_EQ(out.x, aliased.x);
  EXPECT_EQ(out.z, aliased.z);

  RtPoint t1, t2 = v;
  RtRotatePointTransposed(t1, a, v);
  RtRotatePointTransposed(t2, a);
  EXPECT_EQ(t1.x, t2.x);
  EXPECT_EQ(t1.y, t2.y);
  EXPECT_EQ(t1.z, t2.z);

  RtRotMatrix inv = a, expectInv;
  expectInv.setInverse(a);
  inv.setInverse(inv);
  EXPECT_TRUE(inv == expectInv);
  RtRotMatrix tr = a, expectTr;
  expectTr.setTranspose(a);
  tr.setTranspose(tr);
  EXPECT_TRUE(tr == expectTr);
  // Checks that a transpose really took place: a.m[1] is -1 while a.m[3] is 0.25, so an untouched
  // copy would fail.
  EXPECT_EQ(a.m[1], tr.m[3]);
}

TEST(RtPointTest, Inverses) {
  const RtRotMatrix a = generalMatrix();
  RtRotMatrix inv, prod;
  inv.setInverse(a);
  // The product is taken in both orders, since a true inverse has to cancel on either side.
  RtMultiplyRotMatrix(prod, a, inv);
  expectMatrixNear(RtIdentityRotMatrix, prod, 1e-5f);
  RtMultiplyRotMatrix(prod, inv, a);
  expectMatrixNear(RtIdentityRotMatrix, prod, 1e-5f);

  RtRotMatrix d(1.0f);
  d.m[0] = 2;
  d.m[4] = 3;
  d.m[8] = 4;
  RtRotMatrix sinv;
  // For perpendicular rows the inverse is the transpose with each column divided by that row's
  // squared length. Row 0 here has length 2, so its entry becomes 2 / 4 = 0.5.
  sinv.setScaledInverse(d);
  RtRotMatrix expect(1.0f);
  expect.m[0] = 0.5f;
  expect.m[4] = 1.0f / 3.0f;
  expect.m[8] = 0.25f;
  expectMatrixNear(expect, sinv);

  // A rotation with scaled rows: the scaled inverse equals the general one.
  RtRotMatrix sr = rotationX(0.3f);
  sr.postRotateZ(1.1f);
  // Each row gets one factor of its own, so the rows stay perpendicular and only their lengths
  // change to 2, 0.5 and 3. Scaling columns instead would generally break that precondition of the
  // scaled inverse.
  for (int c = 0; c < 3; ++c) {
    sr.m[c] *= 2.0f;
    sr.m[3 + c] *= 0.5f;
    sr.m[6 + c] *= 3.0f;
  }
  RtRotMatrix general;
  general.setInverse(sr);
  RtRotMatrix scaled = sr;
  scaled.scaledInvert();
  expectMatrixNear(general, scaled, 1e-5f);
}

TEST(RtPointTest, DeterminantAndHandedness) {
  EXPECT_FLOAT_EQ(1.0f, RtIdentityRotMatrix.determinant());
  EXPECT_TRUE(RtIdentityRotMatrix.isRightHanded());
  RtRotMatrix r = rotationY(0.8f);
  r.postRotateX(-0.3f);
  EXPECT_NEAR(1.0f, r.determinant(), 1e-6f);
  EXPECT_TRUE(r.isRightHanded());
  // Negating a single row turns the rotation into a reflection: the determinant changes sign but
  // keeps its size.
  for (int c = 0; c < 3; ++c) r.m[3 + c] = -r.m[3 + c];
  EXPECT_NEAR(-1.0f, r.determinant(), 1e-6f);
  EXPECT_FALSE(r.isRightHanded());

  // The scale enters once per row, so the determinant is 2 * 2 * 2 = 8.
  RtRotMatrix d(2.0f);
  EXPECT_FLOAT_EQ(8.0f, d.determinant());
}

TEST(RtPointTest, Orthogonalization) {
  RtRotMatrix id(1.0f);
  id.orthonormalize();
  EXPECT_TRUE(id == RtIdentityRotMatrix);

  const RtRotMatrix r = [] {
    RtRotMatrix m = rotationX(0.5f);
    m.postRotateY(-1.2f);
    m.postRotateZ(2.0f);
    return m;
  }();
  RtRotMatrix scaled = r;
  // Stretching row 1 changes its length but not its direction, so orthonormalizing must give back
  // the original rotation and not just some orthonormal matrix.
  for (int c = 0; c < 3; ++c) scaled.m[3 + c] *= 2.0f;
  EXPECT_FALSE(scaled.hasUnitRows());
  scaled.orthonormalize();
  expectMatrixNear(r, scaled, 1e-5f);

  RtRotMatrix polar = r;
  // A matrix that is already a rotation must come through unchanged apart from rounding.
  polar.polarOrthogonalize();
  expectMatrixNear(r, polar, 1e-5f);

  // A slightly drifted rotation is pulled back to an orthonormal one.
  RtRotMatrix drift = r;
  // The nudges hit rows 0 and 1 separately, enough to fail the orthogonality tolerance but far too
  // small to flip the handedness, which is why the result must still be right-handed.
  drift.m[1] += 0.01f;
  drift.m[5] -= 0.005f;
  EXPECT_FALSE(drift.isOrthogonal());
  drift.polarOrthogonalize();
  EXPECT_TRUE(drift.isOrthogonal());
  EXPECT_TRUE(drift.hasUnitRows());
  EXPECT_TRUE(drift.isRightHanded());
}

TEST(RtPointTest, OrthogonalityAndUnitRowTolerances) {
  RtRotMatrix m(1.0f);
  // The two values bracket the tolerance: a row length off by 0.00005 still counts as unit, one
  // off by 0.0002 does not.
  m.m[0] = 1.00005f;
  EXPECT_TRUE(m.hasUnitRows());
  m.m[0] = 1.0002f;
  EXPECT_FALSE(m.hasUnitRows());
  // Lengths do not matter to orthogonality.
  EXPECT_TRUE(m.isOrthogonal());
  // Row 0 now leans towards row 1, giving them a dot product of 0.01.
  m.m[1] = 0.01f;
  EXPECT_FALSE(m.isOrthogonal());
}

TEST(RtPointTest, ComparisonsAndValidity) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  RtRotMatrix a(1.0f), b(1.0f);
  // equals() allows a small difference per element, between 0.00005 and 0.0002, whereas == allows
  // none.
  b.m[7] += 5e-5f;
  EXPECT_TRUE(a.equals(b));
  EXPECT_FALSE(a == b);
  b.m[7] = 2e-4f;
  EXPECT_FALSE(a.equals(b));

  RtRotMatrix n(1.0f);
  n.m[2] = nan;
  EXPECT_FALSE(n.isValid());
  // A NaN never compares equal, not even to itself, so == fails on the very same object. Code that
  // looks for NaN should use isValid(), which does accept infinity.
  EXPECT_FALSE(n == n);
  EXPECT_TRUE(n.equals(a));  // a NaN difference is not a difference
  n.m[2] = inf;
  EXPECT_TRUE(n.isValid());

  EXPECT_TRUE(RtPointsEqual(RtPoint(1, 2, 3), RtPoint(1.00009f, 2, 3)));
  EXPECT_FALSE(RtPointsEqual(RtPoint(1, 2, 3), RtPoint(1, 2, 3.0002f)));
  // As with the matrix equals(), a NaN coordinate does not make two points differ.
  EXPECT_TRUE(RtPointsEqual(RtPoint(nan, 2, 3), RtPoint(1, 2, 3)));
}

TEST(RtPointTest, VectorHelpers) {
  RtPoint c;
  RtCrossProduct(c, RtPoint(1, 0, 0), RtPoint(0, 1, 0));
  expectPointNear(RtPoint(0, 0, 1), c);
  RtPoint a(1, 2, 3);
  // Writing x before y is computed would corrupt the result: y should be 3*4 - 1*6 = 6, but with
  // the new x of -3 it would be 3*4 + 3*6 = 30.
  RtCrossProduct(a, a, RtPoint(4, 5, 6));  // aliased
  expectPointNear(RtPoint(-3, 6, -3), a);

  // The normal follows the winding of the corners, so swapping two of them flips it. Collinear
  // corners span no area and give a zero vector instead of a division by zero length.
  expectPointNear(RtPoint(0, 0, 1), RtTriangleNormal(RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(0, 1, 0)));
  expectPointNear(RtPoint(0, 0, -1), RtTriangleNormal(RtPoint(0, 0, 0), RtPoint(0, 1, 0), RtPoint(1, 0, 0)));
  expectPointNear(RtPoint(0, 0, 0), RtTriangleNormal(RtPoint(0, 0, 0), RtPoint(1, 1, 1), RtPoint(2, 2, 2)));

  // Crossing with an axis other than the one of the largest component keeps the result away from
  // zero for a nonzero input. The result is not normalized: (0,2,1) gives (0,1,-2).
  struct PerpCase {
    RtPoint v, expected;
  } perps[] = {
      {RtPoint(0, 0, 0), RtPoint(0, 0, 0)},
      {RtPoint(1, 0, 0), RtPoint(0, -1, 0)},  // x largest: v x Z
      {RtPoint(0, 2, 1), RtPoint(0, 1, -2)},  // y largest: v x X
      {RtPoint(1, 1, 3), RtPoint(-3, 0, 1)},  // z largest: v x Y
  };
  for (const PerpCase& p : perps) {
    RtPoint out;
    RtPerpendicular(out, p.v);
    expectPointNear(p.expected, out);
    EXPECT_FLOAT_EQ(0.0f, RtDotProduct(out, p.v));
  }

  EXPECT_FLOAT_EQ(13.0f, RtVectorLength(RtPoint(3, 4, 12)));
  expectPointNear(RtPoint(5, 7, 9), RtPoint(1, 2, 3) + RtPoint(4, 5, 6));
  expectPointNear(RtPoint(2, 4, 6), 2.0f * RtPoint(1, 2, 3));
  expectPointNear(RtPoint(-1, -2, -3), RtPoint(0, 0, 0) - RtPoint(1, 2, 3));
}

TEST(RtPointTest, StretchScalesTheComponentAlongTheDirection) {
  RtRotMatrix m(1.0f);
  // The vector carries both direction and factor: its length, 2, is the scale applied along X.
  m.stretchAlong(RtPoint(2, 0, 0));
  RtRotMatrix expect(1.0f);
  expect.m[0] = 2.0f;
  expectMatrixNear(expect, m);

  // Along a diagonal: the row's component along n grows by |n|, the rest stays.
  RtRotMatrix r(1.0f);
  const RtPoint n(0, 3, 4);  // |n| = 5
  // Row (0,1,0) has component 0.6 along the unit direction (0,0.6,0.8), which grows to 3. Its
  // component of 0.8 along the perpendicular stays, so the row becomes (0,2.44,1.92).
  r.stretchRowAlong(1, n);
  const RtPoint row(r.m[3], r.m[4], r.m[5]);
  const RtPoint unit = n / 5.0f;
  EXPECT_NEAR(5.0f * 0.6f, RtDotProduct(row, unit), 1e-5f);
  const RtPoint perp(0, 4.0f / 5.0f, -3.0f / 5.0f);
  EXPECT_NEAR(RtDotProduct(RtPoint(0, 1, 0), perp), RtDotProduct(row, perp), 1e-5f);
  EXPECT_EQ(1.0f, r.m[0]);  // other rows untouched
  EXPECT_EQ(1.0f, r.m[8]);

  RtRotMatrix p(1.0f);
  p.postScale(2, 3, 4);
  expect.setScaledIdentity(1.0f);
  expect.setDiagonal(0.0f);
  expect.m[0] = 2;
  expect.m[4] = 3;
  expect.m[8] = 4;
  EXPECT_TRUE(p == expect);
}

TEST(RtPointTest, ElementWiseArithmetic) {
  const RtRotMatrix a = generalMatrix();
  RtRotMatrix out;
  RtScaleRotMatrix(out, a, 2.0f);
  EXPECT_EQ(2 * a.m[4], out.m[4]);
  RtAddScalarRotMatrix(out, a, 1.0f);
  EXPECT_EQ(a.m[2] + 1.0f, out.m[2]);
  RtSubtractScalarRotMatrix(out, a, 1.0f);
  EXPECT_EQ(a.m[2] - 1.0f, out.m[2]);
  RtAddRotMatrix(out, a, RtIdentityRotMatrix);
  EXPECT_EQ(a.m[0] + 1.0f, out.m[0]);
  EXPECT_EQ(a.m[1], out.m[1]);
  // The output doubles as the first operand. Adding and subtracting 1 is exact for these entries,
  // so the original returns bit for bit.
  RtSubtractRotMatrix(out, out, RtIdentityRotMatrix);
  EXPECT_TRUE(out == a);
  out += RtIdentityRotMatrix;
  (out *= 0.5f) *= 2.0f;
  // The chained scaling only cancels if *= returns the matrix itself. With a returned copy, the
  // doubling would be lost and this element would be 2.5 instead of 5.
  EXPECT_EQ(a.m[8] + 1.0f, out.m[8]);
}

TEST(RtPointTest, TextForms) {
  std::ostringstream p;
  p << RtPoint(1, 2.5f, -3);
  EXPECT_EQ("[ 1  2.5  -3 ]", p.str());

  std::ostringstream printed;
  RtIdentityRotMatrix.print(printed);
  // print() pads each element to a fixed width followed by two spaces, unlike the compact form
  // that << writes below.
  const std::string w1 = std::string(13, ' ') + "1  ";
  const std::string w0 = std::string(13, ' ') + "0  ";
  EXPECT_EQ("[\n[" + w1 + w0 + w0 + "]\n [" + w0 + w1 + w0 + "]\n [" + w0 + w0 + w1 + "]\n]", printed.str());

  std::ostringstream shifted;
  shifted << RtIdentityRotMatrix;
  EXPECT_EQ("[\n  [ 1 0 0 ]\n  [ 0 1 0 ]\n  [ 0 0 1 ]\n\n]", shifted.str());

  // Only 0 and 1 have names of their own; other values, even ones outside the axes such as 7 and
  // -1, print as ZAxis.
  struct AxisCase {
    int value;
    const char* text;
  } axes[] = {{0, "XAxis"}, {1, "YAxis"}, {2, "ZAxis"}, {7, "ZAxis"}, {-1, "ZAxis"}};
  for (const AxisCase& c : axes) {
    std::ostringstream os;
    os << static_cast<RtAxis>(c.value);
    EXPECT_EQ(c.text, os.str());
  }
}

}  // namespace
