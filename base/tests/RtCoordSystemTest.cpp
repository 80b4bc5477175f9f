/*
 * Checks a 4 x 4 transform held as 16 floats, row by row, with the translation in elements 12 to
 * 14; points are row vectors multiplied from the left. Small builders supply a rigid, an affine
 * and a fully general matrix, so that an operation can be tried on one that is no more special
 * than it requires. Expected values come from points worked by hand or from the full matrix
 * product, against which the shortcuts are compared. Exact comparison serves where two calls must
 * do the same arithmetic, such as separate and in-place results, and a tolerance where rounding
 * may differ.
 */
#include "base/RtCoordSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

const float kPi = 3.14159265358979f;

// A tolerance of 0 demands exact equality, which some callers ask for on purpose.
void expectPointNear(const RtPoint& expected, const RtPoint& actual, float tol = 1e-5f) {
  EXPECT_NEAR(expected.x, actual.x, tol);
  EXPECT_NEAR(expected.y, actual.y, tol);
  EXPECT_NEAR(expected.z, actual.z, tol);
}

void expectNear(const RtCoordSystem& expected, const RtCoordSystem& actual, float tol = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(expected.m[i], actual.m[i], tol) << "element " << i;
}

// Allows no rounding difference at all, so it suits results that must come from the same sequence
// of operations.
void expectSame(const RtCoordSystem& expected, const RtCoordSystem& actual) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(expected.m[i], actual.m[i]) << "element " << i;
}

// Starts from the identity, so only elements 12 to 14 differ from it.
RtCoordSystem translation(float x, float y, float z) {
  RtCoordSystem t(1.0f);
  t.setTranslation(x, y, z);
  return t;
}

// A rigid pose: rotation about all three axes and a translation.
RtCoordSystem rigidPose() {
  RtCoordSystem m(1.0f);
  m.postRotateX(0.4f);
  m.postRotateY(-1.1f);
  m.postRotateZ(2.3f);
  // Set after the rotations, because a post-rotation would turn a translation that was already
  // there.
  m.setTranslation(10, -20, 30);
  return m;
}

// An affine transform with shear and scale.
RtCoordSystem affine() {
  // Elements 3, 7, 11 and 15 are 0, 0, 0 and 1, which is what makes the matrix affine.
  const float e[16] = {2.0f, 0.5f, 0.0f, 0.0f, -0.25f, 1.5f, 0.75f, 0.0f,
                       0.1f, -0.3f, 3.0f, 0.0f, 4.0f, -5.0f, 6.0f, 1.0f};
  return RtCoordSystem(e);
}

// A general 4 x 4 with a non-trivial last column.
RtCoordSystem general() {
  const float e[16] = {2.0f, 0.5f, 0.0f, 0.1f, -0.25f, 1.5f, 0.75f, -0.2f,
                       0.1f, -0.3f, 3.0f, 0.05f, 4.0f, -5.0f, 6.0f, 1.5f};
  return RtCoordSystem(e);
}

TEST(RtCoordSystemTest, TransformPointAddsTheTranslationRow) {
  RtCoordSystem m = translation(10, 20, 30);
  RtPoint out;
  RtTransformPoint(out, RtPoint(1, 2, 3), m);
  expectPointNear(RtPoint(11, 22, 33), out, 0);
  // With 2 in the corner the result is divided by w = 2: (11, 22, 33) becomes (5.5, 11, 16.5).
  // These values are exact in binary, so the tolerance can stay 0.
  m.m[15] = 2.0f;
  RtTransformPoint(out, RtPoint(1, 2, 3), m);
  expectPointNear(RtPoint(5.5f, 11, 16.5f), out, 0);

  // Rotation rows are the images of the axes; the translation is added last.
  const RtCoordSystem pose(RtRotMatrix(1.0f), RtPoint(10, 20, 30));
  RtCoordSystem turned = pose;
  // A pre-rotation acts before the pose and leaves the translation row alone. The quarter turn
  // takes (0, 1, 0) to (0, 0, 1), and adding (10, 20, 30) gives (10, 20, 31).
  turned.preRotateX(kPi / 2);
  RtPoint p(0, 1, 0);
  RtTransformPoint(p, turned);  // in place
  expectPointNear(RtPoint(10, 20, 31), p);
  EXPECT_TRUE(turned.isRigid());

  // The column convention is the row convention of the transpose.
  const RtCoordSystem g = general();
  RtCoordSystem gt;
  gt.setTranspose(g);
  RtPoint row, col;
  RtTransformPoint(row, RtPoint(1, -2, 3), g);
  RtTransformPointTransposed(col, gt, RtPoint(1, -2, 3));
  expectPointNear(row, col, 0);
  RtPoint inPlace(1, -2, 3);
  RtTransformPointTransposed(inPlace, gt);
  expectPointNear(row, inPlace, 0);
}

TEST(RtCoordSystemTest, Vec4Products) {
  const RtCoordSystem g = general();
  float v[4] = {1, -2, 3, 0.5f};
  float out[4];
  RtTransformVec4(out, v, g);
  for (int j = 0; j < 4; ++j) {
    // The parentheses fix the order of the additions. Floating-point sums depend on grouping, and
    // the results are compared exactly. Unlike for points, there is no division by w.
    const float expect = ((v[0] * g.m[j] + v[1] * g.m[4 + j]) + v[2] * g.m[8 + j]) + v[3] * g.m[12 + j];
    EXPECT_EQ(expect, out[j]);
  }
  // The output overwrites the input here, so the function has to read all four components before
  // it stores the first.
  RtTransformVec4(v, v, g);  // aliased
  for (int j = 0; j < 4; ++j) EXPECT_EQ(out[j], v[j]);

  float w[4] = {1, -2, 3, 0.5f}, colOut[4];
  RtCoordSystem gt;
  gt.setTranspose(g);
  RtTransformVec4Transposed(colOut, gt, w);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(out[j], colOut[j]);
  RtCopyVec4(w, colOut);
  EXPECT_EQ(colOut[3], w[3]);
}

TEST(RtCoordSystemTest, MultiplyComposesLeftToRightAndMayAlias) {
  const RtCoordSystem a = rigidPose(), b = general();
  RtCoordSystem separate;
  RtMultiplyCoordSystem(separate, a, b);
  RtCoordSystem left = a;
  // Destination and left factor are the same object; writing an element too early would spoil the
  // rest of its row. The right factor gets the same check below.
  RtMultiplyCoordSystem(left, left, b);
  expectSame(separate, left);
  RtCoordSystem right = b;
  RtCoordSystem aa = a;
  RtMultiplyCoordSystem(right, aa, right);
  expectSame(separate, right);

  // Translate then rotate differs from rotate then translate; a.b applies a first.
  RtCoordSystem rot(1.0f);
  rot.postRotateZ(kPi / 2);
  RtCoordSystem tr = translation(1, 0, 0);
  RtCoordSystem tThenR, rThenT;
  // The origin moves to (1, 0, 0) first and is then turned to (0, 1, 0). In the other order the
  // rotation leaves the origin in place and the shift gives (1, 0, 0).
  RtMultiplyCoordSystem(tThenR, tr, rot);
  RtMultiplyCoordSystem(rThenT, rot, tr);
  RtPoint p1, p2;
  RtTransformPoint(p1, RtPoint(0, 0, 0), tThenR);
  RtTransformPoint(p2, RtPoint(0, 0, 0), rThenT);
  expectPointNear(RtPoint(0, 1, 0), p1);
  expectPointNear(RtPoint(1, 0, 0), p2);
}

TEST(RtCoordSystemTest, TranslationsBeforeAndAfter) {
  const RtCoordSystem base = rigidPose();
  RtCoordSystem pre = base;
  // The shift happens in local coordinates: the origin becomes (1, 0, 0) and then passes through
  // the pose, which yields row 0 plus the translation row.
  pre.preTranslate(1, 0, 0);
  RtPoint origin;
  RtTransformPoint(origin, RtPoint(0, 0, 0), pre);
  expectPointNear(RtPoint(base.m[0] + base.m[12], base.m[1] + base.m[13], base.m[2] + base.m[14]), origin);

  RtCoordSystem post = base;
  // Here the shift comes after the pose, so x grows by exactly 1 in outer coordinates, up to
  // rounding, whatever the rotation.
  post.postTranslate(1, 0, 0);
  const RtPoint pts[] = {RtPoint(0, 0, 0), RtPoint(1, 2, 3), RtPoint(-4, 0.5f, 7)};
  for (const RtPoint& p : pts) {
    RtPoint a, b;
    RtTransformPoint(a, p, base);
    RtTransformPoint(b, p, post);
    expectPointNear(RtPoint(a.x + 1, a.y, a.z), b, 1e-4f);
  }

  // Every pre/post translate form equals the product with a translation matrix.
  const RtCoordSystem g = general();
  const RtPoint t(0.5f, -1.5f, 2.0f);
  RtCoordSystem expectPre, expectPost;
  RtMultiplyCoordSystem(expectPre, translation(t.x, t.y, t.z), g);
  // With a last column other than 0, 0, 0, 1 a post-translation changes more than row 3. Element 0
  // becomes 2 + 0.1 * 0.5 = 2.05, so code that assumes an affine matrix would fail here.
  RtMultiplyCoordSystem(expectPost, g, translation(t.x, t.y, t.z));
  RtCoordSystem a = g, b = g, c = g, d = g;
  a.preTranslate(t);
  b.preTranslateX(t.x);
  b.preTranslateY(t.y);
  b.preTranslateZ(t.z);
  c.postTranslate(t);
  d.postTranslateX(t.x);
  d.postTranslateY(t.y);
  d.postTranslateZ(t.z);
  expectNear(expectPre, a);
  expectNear(expectPre, b);
  expectNear(expectPost, c);
  expectNear(expectPost, d);
}

TEST(RtCoordSystemTest, ScalesAndRotationsBeforeAndAfter) {
  const RtCoordSystem g = general();
  const RtCoordSystem m = affine();  // pre-rotations leave column 3 alone: use an affine one
  const float a = 0.6f;

  RtCoordSystem s(1.0f);
  s.setDiagonal(2.0f);
  // setDiagonal also wrote 2 into the corner, which would act as a divisor; putting 1 back and 3
  // into element 5 gives diag(2, 3, 2, 1).
  s.m[15] = 1.0f;
  s.m[5] = 3.0f;
  RtCoordSystem expect, got = g;
  RtMultiplyCoordSystem(expect, s, g);
  // Scaling before the matrix multiplies its rows, scaling after it multiplies its columns.
  got.preScale(2, 3, 2);
  expectNear(expect, got);
  RtMultiplyCoordSystem(expect, g, s);
  got = g;
  got.postScale(RtPoint(2, 3, 2));
  expectNear(expect, got);

  for (int axis = 0; axis < 3; ++axis) {
    RtCoordSystem r(1.0f);
    // The comparisons give 0 or 1, so this is the unit vector of the current axis.
    RtPoint u(axis == 0, axis == 1, axis == 2);
    RtCoordSystem pre = m, post = g, preAxis = m, postAxis = g;
    if (axis == 0) {
      r.preRotateX(a);
      pre.preRotateX(a);
      post.postRotateX(a);
    } else if (axis == 1) {
      r.preRotateY(a);
      pre.preRotateY(a);
      post.postRotateY(a);
    } else {
      r.preRotateZ(a);
      pre.preRotateZ(a);
      post.postRotateZ(a);
    }
    // Rotation about an explicit axis must agree with the dedicated X, Y and Z forms, including
    // the sense of rotation.
    preAxis.preRotate(u, a);
    postAxis.postRotate(u, a);
    RtCoordSystem expectPre, expectPost;
    RtMultiplyCoordSystem(expectPre, r, m);
    RtMultiplyCoordSystem(expectPost, g, r);
    expectNear(expectPre, pre);
    expectNear(expectPre, preAxis);
    expectNear(expectPost, post);
    expectNear(expectPost, postAxis);

    RtCoordSystem preR = m, postR = g;
    // The third route passes the bare 3 x 3 rotation; it has to leave the matrix in the same state
    // as the angle forms.
    preR.preRotate(r.getRotation());
    postR.postRotate(r.getRotation());
    expectNear(expectPre, preR);
    expectNear(expectPost, postR);
  }

  // An oblique axis: the rotation about (1,1,1)/sqrt3 by 2pi/3 cycles the axes.
  const float k = 1.0f / std::sqrt(3.0f);
  RtCoordSystem cyc(1.0f);
  cyc.postRotate(RtPoint(k, k, k), 2 * kPi / 3);
  RtPoint x(1, 0, 0);
  RtTransformPoint(x, cyc);
  expectPointNear(RtPoint(0, 1, 0), x);
}

TEST(RtCoordSystemTest, PostMultiplyAndPivot) {
  const RtCoordSystem a = affine(), b = rigidPose();
  RtCoordSystem expect;
  RtMultiplyCoordSystem(expect, a, b);
  RtCoordSystem got = a;
  got.postMultiply(b);
  expectNear(expect, got, 1e-4f);

  RtCoordSystem spin(1.0f);
  spin.postRotateZ(kPi / 2);
  // Moves the fixed point of the rotation from the origin to (1, 0, 0). The point (2, 0, 0) lies
  // one unit to its right, so a quarter turn puts it one unit above, at (1, 1, 0).
  spin.applyAboutPoint(RtPoint(1, 0, 0));
  RtPoint pivot(1, 0, 0), other(2, 0, 0);
  RtTransformPoint(pivot, spin);
  RtTransformPoint(other, spin);
  expectPointNear(RtPoint(1, 0, 0), pivot);
  expectPointNear(RtPoint(1, 1, 0), other);

  RtCoordSystem drift = rigidPose();
  // A small error in one element is enough to break the right angles between rows. The repair must
  // touch the rotation part only, hence the exact check on the translation.
  drift.m[1] += 0.01f;
  EXPECT_FALSE(drift.isOrthogonal());
  drift.polarOrthogonalizeRotation();
  EXPECT_TRUE(drift.isOrthogonal());
  EXPECT_TRUE(drift.isRigid());
  EXPECT_EQ(30.0f, drift.m[14]);
}

TEST(RtCoordSystemTest, InversesUndoTheTransform) {
  const RtCoordSystem rigid = rigidPose();
  RtCoordSystem inv, prod;
  inv.setRigidInverse(rigid);
  RtMultiplyCoordSystem(prod, rigid, inv);
  expectNear(RtIdentityCoordSystem, prod, 1e-5f);
  // Both orders are tried, since the inverse has to undo the transform from either side.
  RtMultiplyCoordSystem(prod, inv, rigid);
  expectNear(RtIdentityCoordSystem, prod, 1e-5f);
  RtCoordSystem self = rigid;
  // Source and destination are one object, so elements must not be overwritten while they are
  // still needed.
  self.setRigidInverse(self);
  expectSame(inv, self);
  RtCoordSystem inPlace = rigid;
  inPlace.rigidInvert();
  expectSame(inv, inPlace);

  // Every inverse agrees on a rigid pose.
  RtCoordSystem general4, cof, aff, scaled;
  general4.setInverse(rigid);
  cof = rigid;
  cof.invert();
  aff.setAffineInverse(rigid);
  scaled.setScaledRigidInverse(rigid);
  expectNear(inv, general4, 1e-4f);
  expectNear(inv, cof, 1e-4f);
  expectNear(inv, aff, 1e-4f);
  expectNear(inv, scaled, 1e-4f);

  // Scaled rigid: diag(2,2,2,1) with translation (1,0,0) maps (3,0,0) back to (1,0,0).
  RtCoordSystem sr(2.0f);
  // The scalar constructor fills the whole diagonal, so the corner has to go back to 1. The
  // transform then takes (1, 0, 0) to 2 * 1 + 1 = 3 on the x axis.
  sr.m[15] = 1.0f;
  sr.setTranslation(1, 0, 0);
  RtCoordSystem srInv = sr;
  srInv.scaledRigidInvert();
  RtPoint p(3, 0, 0);
  RtTransformPoint(p, srInv);
  expectPointNear(RtPoint(1, 0, 0), p);

  // Affine and general inverses of non-rigid transforms.
  const RtCoordSystem af = affine();
  RtCoordSystem afInv;
  afInv.setAffineInverse(af);
  RtMultiplyCoordSystem(prod, af, afInv);
  expectNear(RtIdentityCoordSystem, prod, 1e-5f);
  // isAffine accepts no rounding in the last column, so the inverse must store 0, 0, 0 and 1 there
  // exactly.
  EXPECT_TRUE(afInv.isAffine());

  const RtCoordSystem g = general();
  RtCoordSystem gInv, gCof = g;
  gInv.setInverse(g);
  gCof.invert();
  RtMultiplyCoordSystem(prod, g, gInv);
  expectNear(RtIdentityCoordSystem, prod, 1e-5f);
  RtMultiplyCoordSystem(prod, g, gCof);
  expectNear(RtIdentityCoordSystem, prod, 1e-5f);
  RtCoordSystem gSelf = g;
  gSelf.setInverse(gSelf);
  expectSame(gInv, gSelf);
}

TEST(RtCoordSystemTest, DeterminantCofactorsAndAdjugate) {
  RtCoordSystem d(1.0f);
  d.m[5] = 2;
  d.m[10] = 3;
  d.m[15] = 4;
  EXPECT_FLOAT_EQ(24.0f, RtDeterminantCoordSystem(d));
  // For diag(1, 2, 3, 4), removing row and column 0 leaves 2 * 3 * 4 = 24, and removing row and
  // column 3 leaves 1 * 2 * 3 = 6.
  EXPECT_FLOAT_EQ(24.0f, RtCofactorCoordSystem(d, 0, 0));
  EXPECT_FLOAT_EQ(6.0f, RtCofactorCoordSystem(d, 3, 3));
  RtCoordSystem swapped = d;
  // Swapping two rows changes the sign of the determinant and keeps its size.
  for (int c = 0; c < 4; ++c) std::swap(swapped.m[c], swapped.m[4 + c]);
  EXPECT_FLOAT_EQ(-24.0f, RtDeterminantCoordSystem(swapped));
  // Sign of an off-diagonal cofactor.
  RtCoordSystem e(1.0f);
  e.m[1] = 5.0f;  // element (0, 1)
  // Without row 1 and column 0 the remaining 3 x 3 has 5, 1, 1 on its diagonal; the odd index sum
  // 1 + 0 turns the minor 5 into -5.
  EXPECT_FLOAT_EQ(-5.0f, RtCofactorCoordSystem(e, 1, 0));

  const RtCoordSystem g = general();
  const float det = RtDeterminantCoordSystem(g);
  RtCoordSystem adj = g, inv = g;
  adj.adjugate();
  inv.invert();
  // The adjugate equals the inverse times the determinant, which ties the two functions together.
  inv *= det;
  expectNear(inv, adj, 1e-4f);
}

TEST(RtCoordSystemTest, AccessAndPredicates) {
  const RtCoordSystem pose(RtRotMatrix(2.0f), RtPoint(1, 2, 3));
  RtRotMatrix r;
  pose.getRotation(r);
  EXPECT_TRUE(r == RtRotMatrix(2.0f));
  float r9[9];
  pose.getRotation(r9);
  EXPECT_EQ(2.0f, r9[8]);
  EXPECT_EQ(3.0f, pose.translation().z);
  RtPoint t;
  pose.getTranslation(t);
  EXPECT_EQ(2.0f, t.y);
  // Building from a rotation and a point fills the last column as for an affine matrix.
  EXPECT_EQ(1.0f, pose.m[15]);
  EXPECT_EQ(0.0f, pose.m[3]);

  RtCoordSystem m = general();
  m.setRotation(RtRotMatrix(1.0f));
  EXPECT_EQ(general().m[3], m.m[3]);    // column 3 untouched
  EXPECT_EQ(general().m[12], m.m[12]);  // row 3 untouched
  // Writes all four diagonal elements, the corner included, and leaves the rest alone.
  m.setDiagonal(5.0f);
  EXPECT_EQ(5.0f, m.m[15]);
  EXPECT_EQ(general().m[14], m.m[14]);

  RtCoordSystem aff(1.0f);
  EXPECT_TRUE(aff.isAffine());
  // A deviation of one millionth in the corner is already too much: the test has no tolerance that
  // wide.
  aff.m[15] = 0.999999f;
  EXPECT_FALSE(aff.isAffine());
  aff.m[15] = 1.0f;
  // The bad value lies outside the last column, so isAffine has to look at the other elements as
  // well.
  aff.m[0] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(aff.isValid());
  EXPECT_FALSE(aff.isAffine());

  RtCoordSystem rig = rigidPose();
  EXPECT_TRUE(rig.isRigid());
  // Stretches one row, which keeps it perpendicular to the others. A factor of 1.00005 still
  // passes as rigid, while 1.0002 does not; isOrthogonal accepts even that, as it does not judge
  // length.
  for (int c = 0; c < 3; ++c) rig.m[4 + c] *= 1.00005f;
  EXPECT_TRUE(rig.isRigid());
  rig = rigidPose();
  for (int c = 0; c < 3; ++c) rig.m[4 + c] *= 1.0002f;
  EXPECT_FALSE(rig.isRigid());
  EXPECT_TRUE(rig.isOrthogonal());
  rig = rigidPose();
  // The last column is held to a far tighter bound than the row lengths: 1e-6 is rejected.
  rig.m[7] = 1e-6f;
  EXPECT_FALSE(rig.isRigid());

  RtCoordSystem near = rigidPose();
  // Offsets of 9e-5 in alternating directions stay within the tolerance of equals, though ==
  // rejects them. Element 9 then ends up 2.9e-4 off, which is too far.
  for (int i = 0; i < 16; ++i) near.m[i] += (i % 2 ? 9e-5f : -9e-5f);
  EXPECT_TRUE(near.equals(rigidPose()));
  EXPECT_FALSE(near == rigidPose());
  near.m[9] += 2e-4f;
  EXPECT_FALSE(near.equals(rigidPose()));
}

TEST(RtCoordSystemTest, ElementWiseArithmetic) {
  const RtCoordSystem g = general();
  RtCoordSystem out;
  RtAddCoordSystem(out, g, RtIdentityCoordSystem);
  EXPECT_EQ(g.m[0] + 1.0f, out.m[0]);
  EXPECT_EQ(g.m[1], out.m[1]);
  // Also runs with destination and first operand the same. Adding 1 to these diagonal values and
  // taking it away again loses no bits, so the result can be compared exactly.
  RtSubtractCoordSystem(out, out, RtIdentityCoordSystem);
  expectSame(g, out);
  RtAddScalarCoordSystem(out, g, 1.0f);
  // Element 7 is in the last column, which shows that the scalar is not confined to the rotation
  // part.
  EXPECT_EQ(g.m[7] + 1.0f, out.m[7]);
  out = g;
  out *= 2.0f;
  EXPECT_EQ(2.0f * g.m[13], out.m[13]);
  RtCoordSystem t = g;
  t.transpose();
  EXPECT_EQ(g.m[4 * 1 + 3], t.m[4 * 3 + 1]);
  // A transpose onto itself must swap pairs rather than copy over them; the second transpose
  // brings back g.
  t.setTranspose(t);
  expectSame(g, t);
}

TEST(RtCoordSystemTest, TextForms) {
  RtCoordSystem m(1.0f);
  m.setTranslation(10, 20, 30);
  std::ostringstream printed;
  m.print(printed);
  // A number takes 14 columns, right-aligned, with two spaces after it: 13 blanks go before one
  // digit and 12 before two.
  const std::string pad(13, ' ');
  const std::string z = pad + "0  ", o = pad + "1  ";
  EXPECT_EQ("[\n[" + o + z + z + z + "]\n [" + z + o + z + z + "]\n [" + z + z + o + z + "]\n [" + std::string(12, ' ') +
                "10  " + std::string(12, ' ') + "20  " + std::string(12, ' ') + "30  " + o + "]\n]",
            printed.str());

  std::ostringstream shifted;
  shifted << m;
  // The stream operator uses a different layout from print: single spaces, no padding, and an
  // empty line before the closing bracket.
  EXPECT_EQ("[\n  [ 1 0 0 0 ]\n  [ 0 1 0 0 ]\n  [ 0 0 1 0 ]\n  [ 10 20 30 1 ]\n\n]", shifted.str());
}

}  // namespace
