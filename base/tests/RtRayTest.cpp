/*
 * Checks where rays meet planes and cylinders, how polygons fall into triangles, and which point
 * of a polygon lies nearest to a given one, all on shapes small enough to work out by hand. Many
 * outputs start from marker values such as -99 or 42, so a test can tell an untouched output from
 * a written one. Most triangulation checks go through one helper that turns the result into plain
 * vectors; exact index lists are compared for simple outlines, areas or vertex coverage for the
 * others.
 */
#include "base/RtRay.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtPolygon.h"

namespace {

using Tri = std::vector<int>;

std::vector<Tri> triangulate(const RtDArray<RtPoint>& poly)
{
    RtDArray<RtDArray<int>> out;
    RtTriangulatePolygon(poly, out);
    std::vector<Tri> r;
    for (int i = 0; i < out.count; ++i) {
        // An EXPECT, as an ASSERT needs a function returning void; a wrong count is still copied
        // whole and shows in the caller's comparison.
        EXPECT_EQ(out[i].count, 3);
        r.push_back(Tri(out[i].data, out[i].data + out[i].count));
    }
    return r;
}

// Area of a planar polygon along its normal, from a fan.
float area(const RtPoint& a, const RtPoint& b, const RtPoint& c, const RtPoint& n)
{
    RtPoint x;
    RtCrossProduct(x, b - a, c - a);
    // Positive where a, b, c wind counter-clockwise about n, negative where they wind the other
    // way; a true area only if n has unit length.
    return 0.5f * RtDotProduct(x, n);
}

TEST(RtRayTest, RayPlaneIntersect)
{
    const RtPoint planePoint(0, 0, 5);
    const RtPoint normal(0, 0, 2);
    float t = 42.0f;
    EXPECT_FALSE(RtRayPlaneIntersect(t, RtPoint(0, 0, 0), RtPoint(1, 1, 0), planePoint, normal));
    EXPECT_EQ(t, 42.0f);

    // From z = 1 to the plane at z = 5 with a step of 2: t = (5 - 1) / 2 = 2. The ray below starts
    // past the plane and gets -2, so the sign is left for the caller to check.
    ASSERT_TRUE(RtRayPlaneIntersect(t, RtPoint(1, 1, 1), RtPoint(0, 0, 2), planePoint, normal));
    EXPECT_FLOAT_EQ(t, 2.0f);
    ASSERT_TRUE(RtRayPlaneIntersect(t, RtPoint(1, 1, 7), RtPoint(0, 0, 1), planePoint, normal));
    EXPECT_FLOAT_EQ(t, -2.0f);
}

TEST(RtRayTest, RayCylinderIntersect)
{
    const RtPoint end0(0, 0, 0), end1(10, 0, 0);
    struct Case {
        RtPoint origin;
        RtPoint direction;
        bool hit;
        float t;
    } cases[] = {
        {RtPoint(5, -4, 0), RtPoint(0, 1, 0), true, 3.0f},    // near side
        {RtPoint(5, 0, 0), RtPoint(0, 1, 0), true, 1.0f},     // from inside: far side
        {RtPoint(12, -4, 0), RtPoint(0, 1, 0), false, 0},     // beyond end1
        {RtPoint(-1, -4, 0), RtPoint(0, 1, 0), false, 0},     // before end0
        {RtPoint(5, 4, 0), RtPoint(0, 1, 0), false, 0},       // cylinder behind
        {RtPoint(5, -4, 0), RtPoint(1, 0, 0), false, 0},      // parallel to the axis
        {RtPoint(-5, 0, 0), RtPoint(1, 0, 0), false, 0},      // along the axis: caps are open
        {RtPoint(5, -4, 1), RtPoint(0, 1, 0), false, 0},      // tangent
        {RtPoint(5, -4, 0), RtPoint(0, 2, 0), true, 1.5f},    // t scales with the direction
        {RtPoint(5, -3.5f, 0), RtPoint(0, 1, 0), true, 2.5f},
        {RtPoint(5, -3, 0), RtPoint(0, 1, 0), false, 0},      // exactly t = 2 is not a hit
    };
    for (const Case& c : cases) {
        float t = -99.0f;
        bool hit = RtRayCylinderIntersect(t, c.origin, c.direction, end0, end1, 1.0f);
        EXPECT_EQ(hit, c.hit) << c.origin << c.direction;
        if (c.hit)
            EXPECT_FLOAT_EQ(t, c.t) << c.origin << c.direction;
        else
            EXPECT_EQ(t, -99.0f);
    }

    // An oblique axis: from (1, 1, 1) towards (3, 3, 1), radius 0.5.
    float t = 0;
    const float s = std::sqrt(0.5f);
    RtPoint mid(2, 2, 1);
    RtPoint side(s, -s, 0);  // perpendicular to the axis
    // side has unit length, 0.5 + 0.5 = 1, so the ray starts 3 from the axis and meets the radius
    // of 0.5 at t = 2.5.
    ASSERT_TRUE(RtRayCylinderIntersect(t, mid + side * 3.0f, -side, RtPoint(1, 1, 1), RtPoint(3, 3, 1), 0.5f));
    EXPECT_NEAR(t, 2.5f, 1e-5f);
}

TEST(RtRayTest, TriangulateSquareAndLShape)
{
    RtDArray<RtPoint> square = {RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(1, 1, 0), RtPoint(0, 1, 0)};
    EXPECT_EQ(triangulate(square), (std::vector<Tri>{{0, 1, 2}, {0, 2, 3}}));

    RtDArray<RtPoint> ell = {RtPoint(0, 0, 0), RtPoint(2, 0, 0), RtPoint(2, 1, 0),
                             RtPoint(1, 1, 0), RtPoint(1, 2, 0), RtPoint(0, 2, 0)};
    // The areas are 0.5 + 1 + 0.5 + 1 = 3, the 2 x 2 square less its 1 x 1 notch. The order of the
    // triangles and of their vertices is part of the expectation.
    EXPECT_EQ(triangulate(ell), (std::vector<Tri>{{1, 2, 3}, {0, 1, 3}, {3, 4, 5}, {3, 5, 0}}));
}

TEST(RtRayTest, TriangulationCoversAConcavePolygon)
{
    // A comb with three teeth in a tilted plane, clockwise and
    // counter-clockwise; the triangles must cover exactly its area.
    const float xy[][2] = {{0, 0}, {7, 0}, {7, 3}, {6, 3}, {6, 1}, {4, 1}, {4, 3},
                           {3, 3}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
    const int n = sizeof(xy) / sizeof(xy[0]);
    for (bool reversed : {false, true}) {
        RtDArray<RtPoint> poly;
        for (int i = 0; i < n; ++i) {
            const float* q = xy[reversed ? n - 1 - i : i];
            // (0.6, 0.8) has length 1, so tilting the plane keeps the lengths and areas of the
            // flat comb.
            poly.append(RtPoint(q[0], q[1] * 0.6f, q[1] * 0.8f));
        }
        // The normal must turn over with the order of the vertices, or one of the two runs would
        // get negative areas.
        RtPoint N = RtPolygonNormal(poly);
        float total = 0;
        // Fan triangles outside the concave outline count negatively and cancel, which leaves the
        // polygon's own area.
        for (int k = 2; k < n; ++k)
            total += area(poly[0], poly[k - 1], poly[k], N);
        std::vector<Tri> tris = triangulate(poly);
        ASSERT_EQ(tris.size(), static_cast<size_t>(n - 2));
        float sum = 0;
        for (const Tri& t : tris) {
            float a = area(poly[t[0]], poly[t[1]], poly[t[2]], N);
            // With every area positive and the sum equal to the outline's, no flipped triangle can
            // hide an overlap.
            EXPECT_GT(a, 0.0f);
            sum += a;
        }
        EXPECT_NEAR(sum, total, 1e-4f);
        EXPECT_NEAR(total, 13.0f, 1e-4f);  // 7 x 3 less two 2 x 2 notches
    }
}

TEST(RtRayTest, TriangulateDegenerateOutlinesFinish)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const RtDArray<RtPoint> cases[] = {
        {RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(2, 0, 0), RtPoint(3, 0, 0)},       // collinear
        {RtPoint(0, 0, 0), RtPoint(1, 1, 1), RtPoint(0, 0, 0)},                         // spike
        {RtPoint(1, 1, 1), RtPoint(1, 1, 1), RtPoint(1, 1, 1), RtPoint(1, 1, 1), RtPoint(1, 1, 1)},  // repeated
        {RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(1, 0, 0), RtPoint(1, 1, 0), RtPoint(0, 1, 0),
         RtPoint(0, 1, 0)},                                                              // doubled corners
        {RtPoint(0, 0, 0), RtPoint(nan, 0, 0), RtPoint(1, 1, 0), RtPoint(0, 1, 0)},     // not a number
    };
    for (const RtDArray<RtPoint>& poly : cases) {
        std::vector<Tri> tris = triangulate(poly);
        // Even without area an outline of n vertices has to give n - 2 triangles, so the count
        // does not depend on its shape.
        ASSERT_EQ(tris.size(), static_cast<size_t>(poly.count - 2));
        std::vector<int> used(poly.count, 0);
        for (const Tri& t : tris)
            for (int i : t) {
                ASSERT_GE(i, 0);
                ASSERT_LT(i, poly.count);
                used[i] = 1;
            }
        for (int i = 0; i < poly.count; ++i)
            EXPECT_TRUE(used[i]) << "vertex " << i;
    }

    // The fan starts where the pass started.
    RtDArray<RtPoint> collinear = cases[0];
    EXPECT_EQ(triangulate(collinear), (std::vector<Tri>{{0, 1, 2}, {0, 2, 3}}));
}

TEST(RtRayTest, TriangulateTooFewVertices)
{
    RtDArray<RtDArray<int>> out;
    RtDArray<RtPoint> square = {RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(1, 1, 0), RtPoint(0, 1, 0)};
    // out is used again below: the two triangles left here must be gone after the calls with too
    // few vertices.
    RtTriangulatePolygon(square, out);
    EXPECT_EQ(out.count, 2);
    RtTriangulatePolygon(RtDArray<RtPoint>{RtPoint(0, 0, 0), RtPoint(1, 0, 0)}, out);
    EXPECT_EQ(out.count, 0);
    RtTriangulatePolygon(RtDArray<RtPoint>(), out);
    EXPECT_EQ(out.count, 0);
}

TEST(RtRayTest, ClosestPointOnPolygon)
{
    RtDArray<RtPoint> square = {RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(1, 1, 0), RtPoint(0, 1, 0)};
    struct Case {
        RtPoint p;
        RtPoint expect;
        // Measured to the plane, not to the nearest point: (2, 0.5, 0) is 1 away from the square
        // but lies in its plane, so 0 is expected.
        float signedDistance;
        // The fan triangle that holds the result. (0.7, 0.2) has x > y and falls below the
        // diagonal, in 0, 1, 2; (0.2, 0.7) falls in 0, 2, 3.
        int tri[3];
    } cases[] = {
        {RtPoint(0.7f, 0.2f, 2), RtPoint(0.7f, 0.2f, 0), 2, {0, 1, 2}},
        {RtPoint(2, 0.5f, 0), RtPoint(1, 0.5f, 0), 0, {0, 1, 2}},
        {RtPoint(0.2f, 0.7f, -3), RtPoint(0.2f, 0.7f, 0), -3, {0, 2, 3}},
        {RtPoint(-1, 2, 1), RtPoint(0, 1, 0), 1, {0, 2, 3}},  // nearest to a corner
    };
    for (const Case& c : cases) {
        float d = 99;
        int tri[3] = {9, 9, 9};
        RtPoint r = RtClosestPointOnPolygon(square, c.p, &d, tri);
        EXPECT_NEAR(r.x, c.expect.x, 1e-6f);
        EXPECT_NEAR(r.y, c.expect.y, 1e-6f);
        EXPECT_NEAR(r.z, c.expect.z, 1e-6f);
        EXPECT_NEAR(d, c.signedDistance, 1e-6f);
        EXPECT_EQ(tri[0], c.tri[0]);
        EXPECT_EQ(tri[1], c.tri[1]);
        EXPECT_EQ(tri[2], c.tri[2]);
    }

    // Null outputs are allowed.
    RtPoint r = RtClosestPointOnPolygon(square, RtPoint(0.5f, 0.5f, 1), nullptr, nullptr);
    EXPECT_NEAR(r.z, 0.0f, 1e-6f);

    // A vertical polygon: the test runs in (y, z); the degenerate first fan
    // triangle of the repeated vertex is skipped.
    RtDArray<RtPoint> wall = {RtPoint(2, 0, 0), RtPoint(2, 0, 0), RtPoint(2, 1, 0), RtPoint(2, 1, 1)};
    float d = 0;
    int tri[3];
    r = RtClosestPointOnPolygon(wall, RtPoint(5, 0.8f, 0.5f), &d, tri);
    EXPECT_NEAR(r.x, 2, 1e-6f);
    EXPECT_NEAR(r.y, 0.8f, 1e-6f);
    EXPECT_NEAR(r.z, 0.5f, 1e-6f);
    // Only the magnitude, 5 - 2 = 3, is fixed here; the sign depends on which way the normal
    // points.
    EXPECT_NEAR(std::fabs(d), 3, 1e-6f);
    EXPECT_EQ(tri[1], 2);
    EXPECT_EQ(tri[2], 3);
}

TEST(RtRayTest, ClosestPointWithoutTriangles)
{
    float d = 5;
    int tri[3] = {7, 7, 7};
    RtPoint r = RtClosestPointOnPolygon(RtDArray<RtPoint>{RtPoint(1, 1, 1), RtPoint(2, 2, 2)}, RtPoint(3, 3, 3), &d,
                                        tri);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.z, 0);
    EXPECT_EQ(d, 0);
    // Without a triangle the indices are written too, two of them negative, so a caller must not
    // use them as subscripts.
    EXPECT_EQ(tri[0], 0);
    EXPECT_EQ(tri[1], -2);
    EXPECT_EQ(tri[2], -1);
}

} // namespace
