/*
 * Checks the quaternion functions against rotation matrices and against angles worked out by hand.
 * Quaternions are written as w, x, y, z, and the matrices act on row vectors, which decides the
 * signs and the order of products expected here. Helpers build quaternions and matrices from known
 * angles, and random rotations cover the general case with fixed seeds, so a failure repeats.
 * Results are mostly compared as matrices, because a quaternion and its negation stand for the
 * same rotation.
 */
#include "base/RtQuaternion.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "base/RtEulerAngles.h"
#include "base/RtPoint.h"

namespace {

const float kPi = 3.1415927f;

void expectMatrixNear(const RtRotMatrix& a, const RtRotMatrix& b, float tol = 1e-5f)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

void expectPointNear(const RtPoint& a, const RtPoint& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The axis must have unit length, or the result is not a unit quaternion. Half the angle goes in:
// a quarter turn about X gives w = x = 0.7071.
RtQuaternion axisQuat(float ax, float ay, float az, float angle)
{
    const float s = std::sin(angle / 2);
    return RtQuaternion{std::cos(angle / 2), ax * s, ay * s, az * s};
}

RtRotMatrix toMatrix(const RtQuaternion& q)
{
    RtRotMatrix m(0.0f);
    RtQuaternionToRotMatrix(m, q);
    return m;
}

RtRotMatrix zRotation(float a)
{
    const float c = std::cos(a), s = std::sin(a);
    // The first row is the image of the X axis, (c, s, 0), so a positive angle turns X towards Y.
    const float m[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    return RtRotMatrix(m);
}

// Random rotations from random Euler triples.
RtRotMatrix randomRotation(std::mt19937& rng)
{
    // The generator is passed by reference so that successive calls give different rotations. The
    // angles are uniform, which does not make the rotations themselves evenly spread.
    std::uniform_real_distribution<float> d(-kPi, kPi);
    const float angles[3] = {d(rng), d(rng), d(rng)};
    const int order[3] = {2, 3, 1};
    RtRotMatrix m;
    RtEulerToRotMatrix(m, angles, order);
    return m;
}

} // namespace

TEST(RtQuaternionTest, MatrixOfAQuaternion)
{
    EXPECT_EQ(toMatrix(RtQuaternion{1, 0, 0, 0}), RtRotMatrix(1.0f));

    // A quarter turn about X: the second row sends Y to Z and the third sends Z to -Y.
    const float rx[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    expectMatrixNear(toMatrix(axisQuat(1, 0, 0, kPi / 2)), RtRotMatrix(rx), 1e-6f);

    // Row-vector form: v.M turns v as the quaternion does.
    const RtQuaternion q = axisQuat(0.48f, 0.6f, 0.64f, 1.3f);
    const RtPoint v(0.3f, -1.2f, 2.0f);
    RtPoint viaMatrix;
    RtRotatePoint(viaMatrix, v, toMatrix(q));
    expectPointNear(RtQuaternionRotate(v, q), viaMatrix);
    // About Z by pi/2, X turns into Y.
    expectPointNear(RtQuaternionRotate(RtPoint(1, 0, 0), axisQuat(0, 0, 1, kPi / 2)),
                    RtPoint(0, 1, 0), 1e-6f);
}

TEST(RtQuaternionTest, RotationMatrixRoundTrip)
{
    std::mt19937 rng(4242);
    for (int n = 0; n < 500; ++n) {
        const RtRotMatrix m = randomRotation(rng);
        RtQuaternion q;
        RtRotMatrixToQuaternion(m, q);
        // The conversion has to give a unit quaternion by itself, as nothing normalises it
        // afterwards.
        EXPECT_NEAR(RtQuaternionDot(q, q), 1.0f, 1e-5f);
        expectMatrixNear(toMatrix(q), m, 2e-5f);
    }
}

TEST(RtQuaternionTest, ProductComposesLikeColumnMatrices)
{
    std::mt19937 rng(99);
    for (int n = 0; n < 50; ++n) {
        RtQuaternion a, b;
        RtRotMatrixToQuaternion(randomRotation(rng), a);
        RtRotMatrixToQuaternion(randomRotation(rng), b);
        RtQuaternion ab;
        RtMultiplyQuaternion(ab, a, b);
        RtRotMatrix expected;
        // The matrix operands are in reverse order because the matrices act on row vectors: the
        // matrix of ab is that of b times that of a.
        RtMultiplyRotMatrix(expected, toMatrix(b), toMatrix(a));
        expectMatrixNear(toMatrix(ab), expected, 2e-5f);

        // The output may be either operand.
        RtQuaternion inA = a, inB = b;
        // If the product were stored field by field while the operand is still being read, later
        // components would use new values. The four exact checks below cover each component once.
        RtMultiplyQuaternion(inA, inA, b);
        RtMultiplyQuaternion(inB, a, inB);
        EXPECT_EQ(inA.w, ab.w);
        EXPECT_EQ(inA.z, ab.z);
        EXPECT_EQ(inB.x, ab.x);
        EXPECT_EQ(inB.y, ab.y);
    }
}

TEST(RtQuaternionTest, ComponentArithmetic)
{
    const RtQuaternion a{1, 2, 3, 4}, b{0.5f, -1, 2, -3};
    // The four products add up to -7.5.
    EXPECT_FLOAT_EQ(RtQuaternionDot(a, b), 0.5f - 2 + 6 - 12);
    RtQuaternion r;
    RtNegateQuaternion(r, a);
    EXPECT_EQ(r.w, -1);
    EXPECT_EQ(r.z, -4);
    RtConjugateQuaternion(r, a);
    EXPECT_EQ(r.w, 1);
    EXPECT_EQ(r.x, -2);
    EXPECT_EQ(r.y, -3);
    EXPECT_EQ(r.z, -4);
    RtScaleQuaternion(r, a, 2);
    EXPECT_EQ(r.w, 2);
    EXPECT_EQ(r.z, 8);
    RtAddQuaternion(r, a, b);
    EXPECT_EQ(r.w, 1.5f);
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.y, 5);
    EXPECT_EQ(r.z, 1);

    // q times its conjugate is the identity; the negation is the same rotation.
    const RtQuaternion q = axisQuat(0, 0.6f, 0.8f, 2.0f);
    RtQuaternion conj, id;
    RtConjugateQuaternion(conj, q);
    RtMultiplyQuaternion(id, q, conj);
    EXPECT_NEAR(id.w, 1, 1e-6f);
    EXPECT_NEAR(id.x, 0, 1e-6f);
    RtQuaternion neg;
    RtNegateQuaternion(neg, q);
    expectMatrixNear(toMatrix(neg), toMatrix(q), 1e-6f);
}

TEST(RtQuaternionTest, Slerp)
{
    const RtQuaternion id{1, 0, 0, 0};
    const RtQuaternion x90 = axisQuat(1, 0, 0, kPi / 2);
    RtQuaternion out;
    RtQuaternionSlerp(out, id, x90, 0.5f);
    // Halfway through a quarter turn is pi / 4, so w is cos(pi / 8) = 0.9239 and x is sin(pi / 8)
    // = 0.3827.
    const RtQuaternion x45 = axisQuat(1, 0, 0, kPi / 4);
    EXPECT_NEAR(out.w, x45.w, 1e-6f);
    EXPECT_NEAR(out.x, x45.x, 1e-6f);
    EXPECT_NEAR(out.y, 0, 1e-6f);

    RtQuaternionSlerp(out, id, x90, 0.0f);
    EXPECT_NEAR(out.w, 1, 1e-6f);
    RtQuaternionSlerp(out, id, x90, 1.0f);
    EXPECT_NEAR(out.w, x90.w, 1e-6f);
    EXPECT_NEAR(out.x, x90.x, 1e-6f);

    // Equal keys: returned as they are.
    RtQuaternionSlerp(out, x90, x90, 0.3f);
    // The arc between equal keys is zero, where dividing by its sine would give 0 / 0, so the key
    // must come back exactly.
    EXPECT_EQ(out.w, x90.w);
    EXPECT_EQ(out.x, x90.x);

    // No shortest-path flip: against the negated key the long arc is taken,
    // the midpoint then lies a quarter turn the other way.
    RtQuaternion negX90;
    RtNegateQuaternion(negX90, x90);
    RtQuaternionSlerp(out, id, negX90, 0.5f);
    // From the identity to the negated key the arc is 135 degrees, so the midpoint lies at 67.5.
    // Quaternions hold half angles, which makes this a turn of -135 degrees about X.
    expectMatrixNear(toMatrix(out), toMatrix(axisQuat(1, 0, 0, -3 * kPi / 4)), 1e-5f);

    // Output aliasing an input.
    RtQuaternion a = id;
    RtQuaternionSlerp(a, a, x90, 0.5f);
    EXPECT_NEAR(a.x, x45.x, 1e-6f);
}

TEST(RtQuaternionTest, RotationVectorFromMatrix)
{
    struct {
        float angle;
        float expectedZ;
    } const cases[] = {
        {0.0f, 0.0f},
        {kPi / 2, kPi / 2},
        {-3 * kPi / 4, -3 * kPi / 4},
        {3 * kPi / 4, 3 * kPi / 4},
        {1e-4f, 1e-4f}, // small-angle form
    };
    for (const auto& c : cases) {
        // Starts from values that no case expects, so a component left unwritten would show.
        RtPoint v(9, 9, 9);
        RtRotMatrixToRotationVector(zRotation(c.angle), v);
        expectPointNear(v, RtPoint(0, 0, c.expectedZ), 1e-5f);
    }
    // A turn by more than pi comes out as the negative angle.
    RtPoint v;
    RtRotMatrixToRotationVector(zRotation(3 * kPi / 2), v);
    // 3 * pi / 2 less a full turn is -pi / 2, the shorter way round.
    expectPointNear(v, RtPoint(0, 0, -kPi / 2), 1e-5f);
}

TEST(RtQuaternionTest, RotationVectorToMatrix)
{
    RtRotMatrix m(0.0f);
    // A zero vector has no axis to normalise and must give exactly the identity.
    RtRotationVectorToRotMatrix(m, RtPoint(0, 0, 0));
    EXPECT_EQ(m, RtRotMatrix(1.0f));
    // The square of 1e-30 underflows to zero in a float, so a length computed from squares is zero
    // although the vector is not. The result must still be close to the identity, without NaN.
    RtRotationVectorToRotMatrix(m, RtPoint(0, 0, 1e-30f));
    expectMatrixNear(m, RtRotMatrix(1.0f), 1e-6f);
    RtRotationVectorToRotMatrix(m, RtPoint(0, 0, 0.8f));
    expectMatrixNear(m, zRotation(0.8f), 1e-6f);

    // The two conversions undo each other for angles in (-pi, pi).
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dir(-1, 1);
    std::uniform_real_distribution<float> ang(-3.1f, 3.1f);
    for (int n = 0; n < 300; ++n) {
        RtPoint axis(dir(rng), dir(rng), dir(rng));
        const float len = RtVectorLength(axis);
        // Very short axes are skipped, since dividing by a tiny length would magnify rounding
        // errors.
        if (len < 0.1f)
            continue;
        // The length of the vector is the size of the angle, at most 3.1. Staying below pi is what
        // makes the way back unique.
        const RtPoint v = axis * (ang(rng) / len);
        RtRotationVectorToRotMatrix(m, v);
        RtPoint back;
        RtRotMatrixToRotationVector(m, back);
        expectPointNear(back, v, 5e-4f);

        const RtRotMatrix r = randomRotation(rng);
        RtRotMatrixToRotationVector(r, back);
        // Whatever the rotation, the vector returned is no longer than pi, apart from rounding.
        EXPECT_LE(RtVectorLength(back), kPi + 1e-4f);
        RtRotationVectorToRotMatrix(m, back);
        // Matrices are compared here because, close to a half turn, opposite vectors describe
        // almost the same rotation.
        expectMatrixNear(m, r, 5e-5f);
    }
}
