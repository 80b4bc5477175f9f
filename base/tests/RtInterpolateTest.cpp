/*
 * Checks interpolation of single values, sampled curves, rotations and whole transforms, between
 * two keys or through three. The transform tests build on the rotation ones: they take the
 * rotation function's result as the expected value and check only the translation and the fixed
 * column by themselves. Results are compared exactly where a key must be returned unchanged or
 * where two ways of calling must agree bit for bit, and with a tolerance elsewhere. Writing the
 * result over one of the keys is allowed and is tested for both kinds of matrix.
 */
#include "base/RtInterpolate.h"

#include <cmath>
#include <initializer_list>

#include <gtest/gtest.h>

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtEulerAngles.h"
#include "base/RtPoint.h"

namespace {

const float kPi = 3.1415927f;

void expectMatrixNear(const RtRotMatrix& a, const RtRotMatrix& b, float tol = 1e-5f)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

// Rotation about Z for row vectors: the first row, (cos a, sin a, 0), is where the x axis goes.
// Turns about one axis add up, so expected results can be given as plain angles.
RtRotMatrix zRotation(float a)
{
    const float c = std::cos(a), s = std::sin(a);
    const float m[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    return RtRotMatrix(m);
}

// Gives general rotations that do not share an axis. The order is fixed, so equal angles give
// equal matrices, which the exact comparisons of the transform tests rely on.
RtRotMatrix euler(float x, float y, float z)
{
    const float angles[3] = {x, y, z};
    const int order[3] = {3, 2, 1};
    RtRotMatrix m;
    RtEulerToRotMatrix(m, angles, order);
    return m;
}

RtDArray<float> table(std::initializer_list<float> v)
{
    RtDArray<float> a;
    for (float f : v)
        a.append(f);
    return a;
}

} // namespace

TEST(RtInterpolateTest, ParabolaThroughThreeKeys)
{
    struct {
        // The keys (0, 1), (1, 2) and (2, 5) lie on y = t^2 + 1. The cases cover the keys and
        // points between and outside them, for example 1.5^2 + 1 = 3.25 at t = -1.5.
        float t, y;
    } const cases[] = {{0, 1}, {1, 2}, {2, 5}, {3, 10}, {-1.5f, 3.25f}, {0.5f, 1.25f}};
    for (const auto& c : cases)
        EXPECT_NEAR(RtParabolaValue(0, 1, 1, 2, 2, 5, c.t), c.y, 1e-5f) << c.t;

    // Keys in any order and at uneven times: y = 2t^2 - 3t + 4.
    auto f = [](float t) { return 2 * t * t - 3 * t + 4; };
    for (float t : {-2.0f, 0.3f, 1.7f, 4.0f})
        EXPECT_NEAR(RtParabolaValue(3.0f, f(3.0f), -1.0f, f(-1.0f), 0.5f, f(0.5f), t), f(t), 1e-4f);

    // Equal key times: not finite.
    EXPECT_FALSE(std::isfinite(RtParabolaValue(1, 1, 1, 2, 2, 5, 0.5f)));
}

// The samples are spread evenly over [0, 1], read with linear interpolation, and the result is 1
// minus the value read. For {0.2, 0.8, 0.4, 0.0} at 0.5 the position is 0.5 * 3 = 1.5, halfway
// between 0.8 and 0.4, so the result is 1 - 0.6 = 0.4. A single sample holds everywhere.
TEST(RtInterpolateTest, InvertedTableCurve)
{
    struct {
        std::initializer_list<float> samples;
        float x, expected;
    } const cases[] = {
        {{0, 1}, 0.25f, 0.75f},
        {{0, 1}, 0.0f, 1.0f},
        {{0.4f}, 0.0f, 0.6f},
        {{0.4f}, 0.7f, 0.6f},
        {{0.4f}, 1.0f, 0.6f},
        {{0, 0.5f, 1}, 1.0f, 0.0f},
        {{0, 0.5f, 1}, 0.75f, 0.25f},
        {{0.2f, 0.8f, 0.4f, 0.0f}, 0.5f, 0.4f},
        // Outside [0, 1] the end samples hold.
        {{0, 0.5f, 1}, 1.5f, 0.0f},
        {{0, 0.5f, 1}, -3.0f, 1.0f},
    };
    for (const auto& c : cases) {
        const RtDArray<float> t = table(c.samples);
        EXPECT_NEAR(RtEvalInvertedTableCurve(t, c.x), c.expected, 1e-6f) << c.x;
    }
    // An empty table has no value to give and yields NaN, as does a NaN position, so callers must
    // be ready for it.
    EXPECT_TRUE(std::isnan(RtEvalInvertedTableCurve(RtDArray<float>(), 0.5f)));
    EXPECT_TRUE(std::isnan(RtEvalInvertedTableCurve(table({0, 1}), NAN)));
}

TEST(RtInterpolateTest, RotationBetweenTwoKeys)
{
    RtRotMatrix out;
    RtInterpolateRotMatrix(out, RtRotMatrix(1.0f), zRotation(kPi / 2), 0.5f);
    expectMatrixNear(out, zRotation(kPi / 4));

    // The shorter way round: three quarters of a turn is a quarter back.
    RtInterpolateRotMatrix(out, RtRotMatrix(1.0f), zRotation(3 * kPi / 2), 0.5f);
    expectMatrixNear(out, zRotation(-kPi / 4));

    // Extrapolation beyond the second key.
    RtInterpolateRotMatrix(out, RtRotMatrix(1.0f), zRotation(0.3f), 2.0f);
    expectMatrixNear(out, zRotation(0.6f));

    // General keys: the ends are the keys, t = 0 exactly.
    const RtRotMatrix a = euler(0.3f, -1.1f, 2.0f), b = euler(-0.4f, 0.2f, 1.5f);
    RtInterpolateRotMatrix(out, a, b, 0.0f);
    // At t = 0 the first key must come back bit for bit. At t = 1 the second key is reached by
    // calculation, hence the tolerance.
    EXPECT_EQ(out, a);
    RtInterpolateRotMatrix(out, a, b, 1.0f);
    expectMatrixNear(out, b, 2e-5f);

    // The halfway rotation is a rotation, and doubling the step from a to it
    // lands on b.
    RtRotMatrix mid, again;
    RtInterpolateRotMatrix(mid, a, b, 0.5f);
    RtInterpolateRotMatrix(again, a, mid, 2.0f);
    expectMatrixNear(again, b, 2e-5f);
    EXPECT_TRUE(mid.hasUnitRows());
    EXPECT_TRUE(mid.isOrthogonal());

    // The output may be either key.
    RtRotMatrix inA = a, inB = b;
    // A function that wrote into its output before it had finished reading both keys would give a
    // different matrix here.
    RtInterpolateRotMatrix(inA, inA, b, 0.5f);
    RtInterpolateRotMatrix(inB, a, inB, 0.5f);
    EXPECT_EQ(inA, mid);
    EXPECT_EQ(inB, mid);
}

TEST(RtInterpolateTest, RotationThroughThreeKeys)
{
    RtRotMatrix out;
    // Angles 0, 0.5 and 1 at times 0, 1 and 2 change evenly, so time 0.5 gives 0.25.
    RtInterpolateRotMatrix3(out, zRotation(0), zRotation(0.5f), zRotation(1.0f), 0, 1, 2, 0.5f);
    expectMatrixNear(out, zRotation(0.25f));

    // Angles quadratic in time on one axis are followed exactly.
    auto angle = [](float t) { return 0.3f * t * t - 0.2f * t + 0.1f; };
    const float t0 = -1.0f, t1 = 0.5f, t2 = 2.0f;
    for (float t : {-0.5f, 0.0f, 1.2f, 1.9f}) {
        RtInterpolateRotMatrix3(out, zRotation(angle(t0)), zRotation(angle(t1)),
                                zRotation(angle(t2)), t0, t1, t2, t);
        expectMatrixNear(out, zRotation(angle(t)), 2e-5f);
    }

    // General keys are met at their times; the middle one exactly.
    const RtRotMatrix r0 = euler(0.1f, 0.2f, 0.3f), r1 = euler(0.5f, -0.3f, 0.9f),
                      r2 = euler(1.2f, -0.8f, 1.4f);
    // The times 0, 1 and 3 are unevenly spaced, so a method that assumed equal steps would miss a
    // key.
    RtInterpolateRotMatrix3(out, r0, r1, r2, 0, 1, 3, 0);
    expectMatrixNear(out, r0, 3e-5f);
    RtInterpolateRotMatrix3(out, r0, r1, r2, 0, 1, 3, 1);
    EXPECT_EQ(out, r1);
    RtInterpolateRotMatrix3(out, r0, r1, r2, 0, 1, 3, 3);
    expectMatrixNear(out, r2, 3e-5f);

}

TEST(RtInterpolateTest, TransformBetweenTwoKeys)
{
    RtCoordSystem a(RtRotMatrix(1.0f), RtPoint(1, 0, 0));
    RtCoordSystem b(RtRotMatrix(1.0f), RtPoint(3, 0, 0));
    RtCoordSystem out(0.0f);
    RtInterpolateCoordSystem(out, a, b, 0.25f);
    // x = 1 + 0.25 * (3 - 1) = 1.5.
    EXPECT_TRUE(out.equals(RtCoordSystem(RtRotMatrix(1.0f), RtPoint(1.5f, 0, 0))));

    // Rotation interpolated, translation linear, column 3 reset whatever the
    // keys hold there.
    RtCoordSystem ra(euler(0.2f, 0.4f, -0.6f), RtPoint(-1, 2, 5));
    RtCoordSystem rb(euler(-0.5f, 1.0f, 0.6f), RtPoint(3, -2, 1));
    // Spoils column 3 in both keys: blending it would leave traces in the result, which must have
    // 0, 0, 0, 1 there.
    ra.m[3] = 0.5f;
    rb.m[15] = 2.0f;
    RtInterpolateCoordSystem(out, ra, rb, 0.75f);
    RtRotMatrix expectRot;
    RtInterpolateRotMatrix(expectRot, euler(0.2f, 0.4f, -0.6f), euler(-0.5f, 1.0f, 0.6f), 0.75f);
    EXPECT_EQ(out.getRotation(), expectRot);
    // Row 3 holds the translation: -1 + 0.75 * 4 = 2, then 2 - 0.75 * 4 = -1, then 5 - 0.75 * 4 =
    // 2.
    EXPECT_FLOAT_EQ(out.m[12], 2.0f);
    EXPECT_FLOAT_EQ(out.m[13], -1.0f);
    EXPECT_FLOAT_EQ(out.m[14], 2.0f);
    EXPECT_EQ(out.m[3], 0.0f);
    EXPECT_EQ(out.m[7], 0.0f);
    EXPECT_EQ(out.m[11], 0.0f);
    EXPECT_EQ(out.m[15], 1.0f);

    // The output may be one of the keys.
    RtCoordSystem inA = ra, inB = rb;
    RtInterpolateCoordSystem(inA, inA, rb, 0.75f);
    RtInterpolateCoordSystem(inB, ra, inB, 0.75f);
    EXPECT_EQ(inA, out);
    EXPECT_EQ(inB, out);

    // Member forms compute into the object and return it.
    RtCoordSystem member(0.0f);
    EXPECT_EQ(&member.setInterpolated(ra, rb, 0.75f), &member);
    EXPECT_EQ(member, out);
    RtRotMatrix rot;
    EXPECT_EQ(rot.setInterpolated(euler(0.2f, 0.4f, -0.6f), euler(-0.5f, 1.0f, 0.6f), 0.75f),
              expectRot);
}

TEST(RtInterpolateTest, TransformThroughThreeKeys)
{
    const RtRotMatrix r0 = euler(0.1f, 0.2f, 0.3f), r1 = euler(0.5f, -0.3f, 0.9f),
                      r2 = euler(1.2f, -0.8f, 1.4f);
    // Translations on parabolas in time.
    auto pos = [](float t) { return RtPoint(t * t, 2 - t, 0.5f * t * t + t); };
    const float t0 = 0, t1 = 1, t2 = 3;
    const RtCoordSystem k0(r0, pos(t0)), k1(r1, pos(t1)), k2(r2, pos(t2));

    for (float t : {0.0f, 0.4f, 1.0f, 2.5f}) {
        SCOPED_TRACE(t);
        RtCoordSystem out(0.0f);
        RtInterpolateCoordSystem3(out, k0, k1, k2, t0, t1, t2, t);
        RtRotMatrix expectRot;
        RtInterpolateRotMatrix3(expectRot, r0, r1, r2, t0, t1, t2, t);
        EXPECT_EQ(out.getRotation(), expectRot);
        const RtPoint p = pos(t);
        EXPECT_NEAR(out.m[12], p.x, 1e-5f);
        EXPECT_NEAR(out.m[13], p.y, 1e-5f);
        EXPECT_NEAR(out.m[14], p.z, 1e-5f);
        EXPECT_EQ(out.m[3], 0.0f);
        EXPECT_EQ(out.m[15], 1.0f);

        // Here the output is the middle key, which must still be readable until the whole result
        // is known.
        RtCoordSystem alias = k1;
        RtInterpolateCoordSystem3(alias, k0, alias, k2, t0, t1, t2, t);
        EXPECT_EQ(alias, out);
    }
}
