/*
 * Checks RtCatmullRomSpline on rigid transforms by rebuilding the expected results with the
 * functions of RtInterpolate.h. The number of keys decides the path: one key is constant, two are
 * interpolated directly and three give one quadratic. From four keys on, the end segments follow a
 * single quadratic while the segments between blend two neighbouring ones. A derived spline
 * finally checks when the adjust hook runs.
 */
#include "base/RtCatmullRomSpline.h"

#include <initializer_list>

#include <gtest/gtest.h>

#include "base/RtInterpolate.h"

namespace {

// A rigid key: turned about X, Y and Z, then moved.
RtCoordSystem key(float rx, float ry, float rz, float tx, float ty, float tz)
{
    RtCoordSystem m;
    m.setTranslation(tx, ty, tz);
    // Each turn is put in front of the ones before it, so the calls run in reverse: Z first, X
    // last.
    m.preRotateZ(rz);
    m.preRotateY(ry);
    m.preRotateX(rx);
    return m;
}

void expectNear(const RtCoordSystem& a, const RtCoordSystem& b, float tol = 2e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

// Holds knots and values in step: entry i of one belongs to entry i of the other, and the lengths
// are not checked. The tests declare it before the spline, so the arrays outlive it.
struct Keys {
    Keys(std::initializer_list<float> at, std::initializer_list<RtCoordSystem> values)
    {
        for (float t : at)
            knots.append(t);
        for (const RtCoordSystem& k : values)
            keys.append(k);
    }
    RtDArray<float> knots;
    RtDArray<RtCoordSystem> keys;
};

const RtCoordSystem K0 = key(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
const RtCoordSystem K1 = key(0.3f, 0.1f, -0.2f, 1.0f, 2.0f, 0.0f);
const RtCoordSystem K2 = key(0.5f, -0.4f, 0.6f, 3.0f, 1.0f, -1.0f);
const RtCoordSystem K3 = key(1.0f, 0.2f, 1.1f, 2.0f, -2.0f, 4.0f);
const RtCoordSystem K4 = key(-0.2f, 0.9f, 0.3f, 5.0f, 0.0f, 1.0f);

TEST(RtCatmullRomSplineTest, FewKeys)
{
    // A start value unlike the keys shows whether evaluate wrote to out at all.
    RtCoordSystem out = key(0.1f, 0.0f, 0.0f, 9.0f, 9.0f, 9.0f);
    const RtCoordSystem untouched = out;
    Keys none({}, {});
    RtCatmullRomSpline<RtCoordSystem>(none.knots, &none.keys).evaluate(out, 3.0f);
    EXPECT_EQ(out, untouched);

    Keys one({4.0f}, {K1});
    const RtCatmullRomSpline<RtCoordSystem> constant(one.knots, &one.keys);
    // Before, on and after the only knot the key comes back exactly, so no tolerance is needed.
    for (float x : {-10.0f, 4.0f, 50.0f}) {
        constant.evaluate(out, x);
        EXPECT_EQ(out, K1);
    }

    Keys two({10.0f, 20.0f}, {K1, K2});
    const RtCatmullRomSpline<RtCoordSystem> rigid(two.knots, &two.keys);
    RtCoordSystem expected;
    // 12.5 lies at (12.5 - 10) / (20 - 10) = 0.25 of the way from K1 to K2.
    rigid.evaluate(out, 12.5f);
    RtInterpolateCoordSystem(expected, K1, K2, 0.25f);
    expectNear(out, expected);

    Keys three({0.0f, 10.0f, 30.0f}, {K0, K1, K2});
    const RtCatmullRomSpline<RtCoordSystem> quadratic(three.knots, &three.keys);
    quadratic.evaluate(out, 17.0f);
    RtInterpolateCoordSystem3(expected, K0, K1, K2, 0.0f, 10.0f, 30.0f, 17.0f);
    expectNear(out, expected);
}

TEST(RtCatmullRomSplineTest, FourKeysPassThroughEachAndFollowTheEndQuadratics)
{
    Keys four({0.0f, 10.0f, 20.0f, 30.0f}, {K0, K1, K2, K3});
    const RtCatmullRomSpline<RtCoordSystem> spline(four.knots, &four.keys);
    RtCoordSystem out, expected;
    const RtCoordSystem* keys[] = {&K0, &K1, &K2, &K3};
    for (int i = 0; i < 4; ++i) {
        spline.evaluate(out, 10.0f * i);
        expectNear(out, *keys[i]);
    }

    // Before the second knot (and past the first) the first three keys'
    // quadratic; after the third, the last three's.
    for (float x : {-5.0f, 5.0f}) {
        // At -5, ahead of the first knot, the quadratic is extrapolated; the loop below does the
        // same at 40, past the last knot.
        spline.evaluate(out, x);
        RtInterpolateCoordSystem3(expected, K0, K1, K2, 0.0f, 10.0f, 20.0f, x);
        expectNear(out, expected);
    }
    for (float x : {25.0f, 40.0f}) {
        spline.evaluate(out, x);
        RtInterpolateCoordSystem3(expected, K1, K2, K3, 10.0f, 20.0f, 30.0f, x);
        expectNear(out, expected);
    }

    // Between the middle keys the two quadratics are blended.
    RtCoordSystem q, r;
    RtInterpolateCoordSystem3(q, K0, K1, K2, 0.0f, 10.0f, 20.0f, 14.0f);
    RtInterpolateCoordSystem3(r, K1, K2, K3, 10.0f, 20.0f, 30.0f, 14.0f);
    // The weight is (14 - 10) / (20 - 10) = 0.4, so the result is q at the left knot and r at the
    // right one.
    RtInterpolateCoordSystem(expected, q, r, 0.4f);
    spline.evaluate(out, 14.0f);
    expectNear(out, expected);
}

TEST(RtCatmullRomSplineTest, LongerSplinesUseTheSegmentOfTheirKnots)
{
    Keys five({0.0f, 10.0f, 20.0f, 30.0f, 40.0f}, {K0, K1, K2, K3, K4});
    const RtCatmullRomSpline<RtCoordSystem> spline(five.knots, &five.keys);
    RtCoordSystem out, expected, q, r;
    for (int i = 0; i < 5; ++i) {
        spline.evaluate(out, 10.0f * i);
        expectNear(out, five.keys[i]);
    }
    // Between knots 20 and 30 the segment of keys 1 to 4.
    RtInterpolateCoordSystem3(q, K1, K2, K3, 10.0f, 20.0f, 30.0f, 27.0f);
    RtInterpolateCoordSystem3(r, K2, K3, K4, 20.0f, 30.0f, 40.0f, 27.0f);
    // The weight is (27 - 20) / (30 - 20) = 0.7, measured inside the segment and not along the
    // whole spline.
    RtInterpolateCoordSystem(expected, q, r, 0.7f);
    spline.evaluate(out, 27.0f);
    expectNear(out, expected);
}

// Counts the quadratics it is given and moves each, so the blend shows it.
class ShiftedSpline : public RtCatmullRomSpline<RtCoordSystem> {
public:
    using RtCatmullRomSpline<RtCoordSystem>::RtCatmullRomSpline;
    void adjust(RtCoordSystem& quadratic, float) const override
    {
        ++calls;
        quadratic.m[12] += 1.0f;
    }
    // Mutable because adjust is const and has to count.
    mutable int calls = 0;
};

TEST(RtCatmullRomSplineTest, AdjustSeesOnlyTheQuadraticsThatAreBlended)
{
    Keys four({0.0f, 10.0f, 20.0f, 30.0f}, {K0, K1, K2, K3});
    const ShiftedSpline spline(four.knots, &four.keys);
    RtCoordSystem out;
    // 5 lies in the first segment, where a single quadratic is used unblended, so adjust is not
    // called.
    spline.evaluate(out, 5.0f);
    EXPECT_EQ(spline.calls, 0);
    spline.evaluate(out, 15.0f);
    EXPECT_EQ(spline.calls, 2);
    RtCoordSystem plain;
    RtCatmullRomSpline<RtCoordSystem>(four.knots, &four.keys).evaluate(plain, 15.0f);
    // Both quadratics are moved by 1, so halfway their blend is moved by 0.5 * 1 + 0.5 * 1 = 1.
    EXPECT_NEAR(out.m[12], plain.m[12] + 1.0f, 1e-5f);
}

} // namespace
