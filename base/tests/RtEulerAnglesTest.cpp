#include "base/RtEulerAngles.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtPoint.h"

namespace {

const float kPi = 3.1415927f;

struct Order {
    int ids[3];
    const char* name;
};

const Order kOrders[12] = {
    {{1, 2, 3}, "XYZ"}, {{1, 3, 2}, "XZY"}, {{2, 1, 3}, "YXZ"}, {{2, 3, 1}, "YZX"},
    {{3, 1, 2}, "ZXY"}, {{3, 2, 1}, "ZYX"}, {{1, 2, 1}, "XYX"}, {{1, 3, 1}, "XZX"},
    {{2, 1, 2}, "YXY"}, {{2, 3, 2}, "YZY"}, {{3, 1, 3}, "ZXZ"}, {{3, 2, 3}, "ZYZ"},
};

bool isEven(const int order[3]) { return order[1] == (order[0] % 3) + 1; }

// Elementary rotation in the row-vector form, written out independently.
RtRotMatrix axisRotation(int id, float a)
{
    const float c = std::cos(a), s = std::sin(a);
    RtRotMatrix r;
    if (id == 1) {
        const float m[9] = {1, 0, 0, 0, c, s, 0, -s, c};
        r = RtRotMatrix(m);
    } else if (id == 2) {
        const float m[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
        r = RtRotMatrix(m);
    } else {
        const float m[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
        r = RtRotMatrix(m);
    }
    return r;
}

RtRotMatrix product(const RtRotMatrix& a, const RtRotMatrix& b)
{
    RtRotMatrix r;
    RtMultiplyRotMatrix(r, a, b);
    return r;
}

void expectMatrixNear(const RtRotMatrix& a, const RtRotMatrix& b, float tol = 1e-5f)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

RtRotMatrix fromEuler(const float angles[3], const int order[3])
{
    RtRotMatrix m(0.0f);
    RtEulerToRotMatrix(m, angles, order);
    return m;
}

// Restores the process-wide method whatever a test sets.
class NearestModeGuard {
public:
    NearestModeGuard() : saved_(RtGetNearestEulerMode()) {}
    ~NearestModeGuard() { RtSetNearestEulerMode(saved_); }

private:
    int saved_;
};

} // namespace

TEST(RtEulerAnglesTest, MatrixComposesTheAxesInOrder)
{
    // M = E(order[2]).E(order[1]).E(order[0]) for every order.
    const float angles[3] = {0.3f, -0.7f, 1.1f};
    for (const Order& o : kOrders) {
        SCOPED_TRACE(o.name);
        const RtRotMatrix e0 = axisRotation(o.ids[0], angles[o.ids[0] - 1]);
        const RtRotMatrix e1 = axisRotation(o.ids[1], angles[o.ids[1] - 1]);
        const RtRotMatrix e2 = axisRotation(o.ids[2], angles[o.ids[2] - 1]);
        expectMatrixNear(fromEuler(angles, o.ids), product(e2, product(e1, e0)));
    }
    // Order X, Y, Z by (pi/2, 0, pi/2): a point turns about Z first, then X.
    const int xyz[3] = {1, 2, 3};
    const float quarter[3] = {kPi / 2, 0.0f, kPi / 2};
    RtPoint p;
    RtRotatePoint(p, RtPoint(1, 0, 0), fromEuler(quarter, xyz));
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 0.0f, 1e-6f);
    EXPECT_NEAR(p.z, 1.0f, 1e-6f);
}

TEST(RtEulerAnglesTest, AllOrdersRoundTripAwayFromGimbalLock)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> outer(-3.1f, 3.1f);
    std::uniform_real_distribution<float> middleTB(-1.5f, 1.5f);
    std::uniform_real_distribution<float> middleRep(0.05f, 3.09f);
    for (const Order& o : kOrders) {
        SCOPED_TRACE(o.name);
        const bool repeated = o.ids[0] == o.ids[2];
        for (int n = 0; n < 300; ++n) {
            float angles[3];
            angles[o.ids[0] - 1] = outer(rng);
            angles[o.ids[2] - 1] = outer(rng);
            // Middle angle inside the range the extraction returns, so that
            // the angles themselves come back, not just the matrix.
            float mid = repeated ? middleRep(rng) : middleTB(rng);
            if (!isEven(o.ids))
                mid = -mid;
            angles[o.ids[1] - 1] = mid;
            if (repeated)
                angles[3 - (o.ids[0] - 1) - (o.ids[1] - 1)] = 0.0f; // unused slot
            const RtRotMatrix m = fromEuler(angles, o.ids);

            float back[3] = {9, 9, 9};
            RtRotMatrixToEuler(back, o.ids, m);
            expectMatrixNear(fromEuler(back, o.ids), m);
            for (int k = 0; k < 3; ++k) {
                if (repeated && k == 3 - (o.ids[0] - 1) - (o.ids[1] - 1))
                    continue;
                // Outer angles from the sum or difference may be a whole turn off.
                EXPECT_NEAR(std::remainder(back[k] - angles[k], 2 * kPi), 0.0f, 2e-3f)
                    << "angle " << k << " of sample " << n;
            }
        }
    }
}

TEST(RtEulerAnglesTest, IdentityGivesZeroInEveryOrder)
{
    for (const Order& o : kOrders) {
        SCOPED_TRACE(o.name);
        float a[3] = {9, 9, 9};
        RtRotMatrixToEuler(a, o.ids, RtRotMatrix(1.0f));
        for (int k = 0; k < 3; ++k) {
            if (o.ids[0] == o.ids[2] && k == 3 - (o.ids[0] - 1) - (o.ids[1] - 1))
                continue; // that axis is not part of the order
            EXPECT_FLOAT_EQ(a[k], 0.0f) << k;
        }
    }
}

TEST(RtEulerAnglesTest, ExactGimbalLockSplitsTheCombinedAngle)
{
    const float m[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    const RtRotMatrix lock(m);
    const int xyz[3] = {1, 2, 3};
    float a[3];
    RtRotMatrixToEuler(a, xyz, lock);
    EXPECT_NEAR(a[0], kPi / 4, 1e-6f);
    EXPECT_NEAR(a[1], kPi / 2, 1e-6f);
    EXPECT_NEAR(a[2], kPi / 4, 1e-6f);
    expectMatrixNear(fromEuler(a, xyz), lock);

    // Near the lock, in every order: the matrix is still reproduced.
    for (const Order& o : kOrders) {
        SCOPED_TRACE(o.name);
        float angles[3] = {0.4f, 0.4f, 0.4f};
        const bool repeated = o.ids[0] == o.ids[2];
        float mid = repeated ? 1e-4f : kPi / 2 - 1e-4f;
        angles[o.ids[1] - 1] = isEven(o.ids) ? mid : -mid;
        const RtRotMatrix r = fromEuler(angles, o.ids);
        float back[3];
        RtRotMatrixToEuler(back, o.ids, r);
        expectMatrixNear(fromEuler(back, o.ids), r, 1e-4f);
    }
}

TEST(RtEulerAnglesTest, ArrayAndPointFormsMatchTheArrayOfFloats)
{
    const float angles[3] = {0.2f, -0.4f, 0.9f};
    const int zyx[3] = {3, 2, 1};
    const RtRotMatrix expected = fromEuler(angles, zyx);

    RtDArray<float> a;
    a.resize(3);
    RtDArray<int> o;
    o.resize(3);
    for (int k = 0; k < 3; ++k) {
        a.data[k] = angles[k];
        o.data[k] = zyx[k];
    }
    RtRotMatrix m1(0.0f), m2(0.0f);
    RtEulerToRotMatrixArrays(m1, a, o);
    EXPECT_EQ(m1, expected);
    EXPECT_EQ(&RtEulerToRotMatrix(m2, RtPoint(0.2f, -0.4f, 0.9f), o), &m2);
    EXPECT_EQ(m2, expected);

    // Too short an order is refused rather than read past its end.
    RtDArray<int> shortOrder;
    shortOrder.resize(2);
    RtEulerToRotMatrixArrays(m1, a, shortOrder);
    EXPECT_EQ(m1, RtRotMatrix(1.0f));
}

TEST(RtEulerAnglesTest, MemberFormsUseTheRotationPart)
{
    const float angles[3] = {0.5f, 0.25f, -1.0f};
    const int yzx[3] = {2, 3, 1};
    const RtRotMatrix r = fromEuler(angles, yzx);
    float a[3];
    r.getEulerAngles(a, yzx);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a[k], angles[k], 1e-5f);

    const RtCoordSystem cs(r, RtPoint(5, 6, 7));
    float b[3];
    cs.getEulerAngles(b, yzx);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(a[k], b[k]);
}

TEST(RtEulerAnglesTest, UnsupportedOrderGivesZeroAngles)
{
    const int bad[][3] = {{0, 2, 3}, {1, 1, 2}, {1, 2, 4}};
    for (const auto& order : bad) {
        float a[3] = {9, 9, 9};
        RtRotMatrixToEuler(a, order, fromEuler(a, kOrders[0].ids));
        EXPECT_EQ(a[0], 0.0f);
        EXPECT_EQ(a[1], 0.0f);
        EXPECT_EQ(a[2], 0.0f);
    }
}

TEST(RtEulerAnglesTest, ScalarHelpers)
{
    EXPECT_NEAR(RtNearestAngle(0.0f, 7.0f), 7.0f - 2 * kPi, 1e-5f);
    EXPECT_NEAR(RtNearestAngle(0.0f, -7.0f), -7.0f + 2 * kPi, 1e-5f);
    EXPECT_EQ(RtNearestAngle(1.0f, 0.5f), 0.5f);
    EXPECT_NEAR(RtNearestAngle(100.0f, 0.0f), 0.0f + 16 * 2 * kPi, 1e-3f);
    // Must come back even where whole-turn steps no longer change the value.
    EXPECT_TRUE(std::isinf(RtNearestAngle(0.0f, INFINITY)));
    EXPECT_NEAR(RtNearestAngle(0.0f, 1e9f), 0.0f, kPi + 64.0f);
    EXPECT_TRUE(std::isnan(RtNearestAngle(0.0f, NAN)));

    struct {
        float a;
        int sign;
    } const cosCases[] = {
        {kPi / 2, 0}, {-kPi / 2, 0}, {3 * kPi / 4, -1}, {7.0f, 1}, {0.0f, 1},
        {kPi, -1},    {-2.0f, -1},   {13.0f, 1},        {-7.0f, 1},
    };
    for (const auto& c : cosCases)
        EXPECT_EQ(RtAngleCosineSign(c.a), c.sign) << c.a;

    EXPECT_NEAR(RtAngleFromSine(0.5f, 1.0f), kPi / 6, 1e-6f);
    EXPECT_NEAR(RtAngleFromSine(0.5f, -1.0f), kPi - kPi / 6, 1e-6f);
    EXPECT_NEAR(RtAngleFromSine(1.5f, 1.0f), kPi / 2, 1e-6f);
    EXPECT_NEAR(RtAngleFromSine(-1.5f, -1.0f), kPi + kPi / 2, 1e-6f);

    float stored = 0.0f;
    EXPECT_EQ(RtAtan2(&stored, 1.0f, -1.0f), std::atan2(1.0f, -1.0f));
    EXPECT_EQ(stored, std::atan2(1.0f, -1.0f));
}

TEST(RtEulerAnglesTest, NearestMovesByWholeTurns)
{
    NearestModeGuard guard;
    const int xyz[3] = {1, 2, 3};
    const float ref[3] = {6.2f, 0.0f, 0.0f};
    const float ang[3] = {-0.05f, 0.0f, 0.0f};
    for (int mode : {0, 1}) {
        float out[3];
        RtNearestEulerAnglesWithMode(mode, out, ref, ang, xyz);
        EXPECT_NEAR(out[0], 6.2332f, 1e-4f) << mode;
        EXPECT_EQ(out[1], 0.0f);
        EXPECT_EQ(out[2], 0.0f);
    }
}

TEST(RtEulerAnglesTest, NearestMethodsDifferOnTheAlternativeTriple)
{
    NearestModeGuard guard;
    const int xyz[3] = {1, 2, 3};
    const float ref[3] = {0.0f, 0.1f, 0.0f};
    const float ang[3] = {0.2f, 3.0f, -0.3f};

    // Method 1: the middle cosines differ in sign, so (a0 + pi, pi - a1, a2 + pi).
    float m1[3];
    RtNearestEulerAnglesWithMode(1, m1, ref, ang, xyz);
    EXPECT_NEAR(m1[0], 0.2f + kPi - 2 * kPi, 1e-5f);
    EXPECT_NEAR(m1[1], kPi - 3.0f, 1e-5f);
    EXPECT_NEAR(m1[2], -0.3f + kPi, 1e-5f);
    expectMatrixNear(fromEuler(m1, xyz), fromEuler(ang, xyz));

    // Method 0: the plain triple is nearer by squared distance.
    float m0[3];
    RtNearestEulerAnglesWithMode(0, m0, ref, ang, xyz);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(m0[k], ang[k]);

    // The process-wide method decides for RtNearestEulerAngles.
    EXPECT_EQ(RtGetNearestEulerMode(), 1);
    float viaGlobal[3];
    RtNearestEulerAngles(viaGlobal, ref, ang, xyz);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(viaGlobal[k], m1[k]);
    RtSetNearestEulerMode(0);
    EXPECT_EQ(RtGetNearestEulerMode(), 0);
    RtNearestEulerAngles(viaGlobal, ref, ang, xyz);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(viaGlobal[k], m0[k]);

    // An unknown method leaves the angles as they are.
    float unknown[3];
    RtNearestEulerAnglesWithMode(5, unknown, ref, ang, xyz);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(unknown[k], ang[k]);
}

TEST(RtEulerAnglesTest, NearestKeepsTheRotationInEveryOrder)
{
    // Whatever it picks, the triple must describe the same rotation and lie
    // within half a turn of the reference, component by component.
    NearestModeGuard guard;
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> any(-9.0f, 9.0f);
    for (const Order& o : kOrders) {
        SCOPED_TRACE(o.name);
        const bool repeated = o.ids[0] == o.ids[2];
        const int unused = repeated ? 3 - (o.ids[0] - 1) - (o.ids[1] - 1) : -1;
        for (int mode : {0, 1}) {
            for (int n = 0; n < 200; ++n) {
                float ang[3] = {any(rng), any(rng), any(rng)};
                float ref[3] = {any(rng), any(rng), any(rng)};
                float out[3];
                RtNearestEulerAnglesWithMode(mode, out, ref, ang, o.ids);
                expectMatrixNear(fromEuler(out, o.ids), fromEuler(ang, o.ids), 2e-5f);
                for (int k = 0; k < 3; ++k) {
                    if (k == unused)
                        continue;
                    EXPECT_LE(std::fabs(out[k] - ref[k]), kPi + 1e-4f)
                        << "mode " << mode << " angle " << k;
                }
            }
        }
    }
}

TEST(RtEulerAnglesTest, NearestOnARepeatedAxisOrderStaysContinuous)
{
    // Middle angle moving from 1.4 to 1.8 across pi/2 in order Z, X, Z: the
    // triple must stay the one given, not jump to another rotation.
    NearestModeGuard guard;
    const int zxz[3] = {3, 1, 3};
    const float ref[3] = {1.4f, 0.0f, 0.3f};
    const float ang[3] = {1.8f, 0.0f, 0.3f};
    float out[3];
    RtNearestEulerAngles(out, ref, ang, zxz);
    EXPECT_FLOAT_EQ(out[0], 1.8f);
    EXPECT_FLOAT_EQ(out[2], 0.3f);
    // With the middle sine of opposite sign the other triple is taken.
    const float neg[3] = {-1.8f, 0.0f, 0.3f};
    RtNearestEulerAngles(out, ref, neg, zxz);
    EXPECT_NEAR(out[0], 1.8f, 1e-5f);
    EXPECT_NEAR(out[2], 0.3f + kPi, 1e-5f);
    expectMatrixNear(fromEuler(out, zxz), fromEuler(neg, zxz));
}

TEST(RtEulerAnglesTest, NearestArrayForms)
{
    NearestModeGuard guard;
    auto make = [](std::initializer_list<float> v) {
        RtDArray<float> a;
        for (float f : v)
            a.append(f);
        return a;
    };
    RtDArray<int> order;
    order.append(2);
    order.append(1);
    order.append(3);
    // Order Y, X, Z: positions are (Y, X, Z) and the middle axis is X.
    const RtDArray<float> ref = make({0.1f, 0.0f, 6.2f});
    const RtDArray<float> ang = make({0.2f, 0.3f, -0.05f});
    RtDArray<float> out;
    RtNearestEulerAnglesArrays(out, ref, ang, order);
    ASSERT_EQ(out.count, 3);
    float expect[3];
    RtNearestEulerAngles(expect, ref.data, ang.data, order.data);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(out.data[k], expect[k]);
    EXPECT_NEAR(out.data[2], 6.2332f, 1e-4f);

    // Pre-ordered form: the method applies to the positions as given.
    const RtDArray<float> pref = make({0.0f, 0.1f, 0.0f});
    const RtDArray<float> pang = make({0.2f, 3.0f, -0.3f});
    RtDArray<float> pout = make({0, 0, 0});
    RtNearestEulerAnglesArrays(pout, pref, pang);
    EXPECT_NEAR(pout.data[1], kPi - 3.0f, 1e-5f);

    // An unknown method leaves the output untouched.
    RtSetNearestEulerMode(9);
    RtDArray<float> untouched = make({4, 5, 6});
    RtNearestEulerAnglesArrays(untouched, pref, pang);
    EXPECT_EQ(untouched.data[0], 4.0f);
    EXPECT_EQ(untouched.data[2], 6.0f);
}

TEST(RtEulerAnglesTest, IsolateAxisRotation)
{
    struct {
        RtAxis axis;
        int id;
    } const axes[] = {{RtXAxis, 1}, {RtYAxis, 2}, {RtZAxis, 3}};
    for (const auto& ax : axes) {
        SCOPED_TRACE(ax.id);
        for (float angle : {0.7f, -2.5f, 3.0f}) {
            // A rotation about the axis alone is kept.
            RtRotMatrix r = axisRotation(ax.id, angle);
            const RtRotMatrix before = r;
            r.isolateAxisRotation(ax.axis);
            expectMatrixNear(r, before);
        }
        // A small rotation about another axis is removed.
        RtRotMatrix other = axisRotation(ax.id % 3 + 1, 1.2f);
        other.isolateAxisRotation(ax.axis);
        expectMatrixNear(other, RtRotMatrix(1.0f));
        // A mix keeps the part about the axis.
        // (the other rotation acts after it, as in the isolating order).
        RtRotMatrix mixed = product(axisRotation(ax.id % 3 + 1, 0.2f), axisRotation(ax.id, 0.9f));
        mixed.isolateAxisRotation(ax.axis);
        expectMatrixNear(mixed, axisRotation(ax.id, 0.9f), 1e-5f);
    }
}

TEST(RtEulerAnglesDeathTest, IsolateAxisRotationAbortsOnAnUnknownAxis)
{
    RtRotMatrix r(1.0f);
    EXPECT_DEATH(r.isolateAxisRotation(RtAxis(3)), "");
}
