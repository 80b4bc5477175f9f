/*
 * Pins down the polygon, bounds, segment and line helpers of the library with small shapes whose
 * answers can be worked out by hand. The tests are independent of one another and share just a
 * read-only unit square and two small helpers, one to build 2D points and one to compare 3D points
 * within a tolerance. Much of the weight lies on edge behaviour that callers depend on: empty
 * lists, repeated or collinear points, touching borders and parallel lines. Where a result is
 * compared exactly instead of within a tolerance, the value must come back unchanged.
 */
#include "base/RtPolygon.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

RtPoint2D pt2(float x, float y)
{
    RtPoint2D p;
    p.x = x;
    p.y = y;
    return p;
}

// The tolerance is absolute and applies to each coordinate on its own. A tolerance of 0 demands
// equal values, and a NaN coordinate fails at any tolerance.
void expectPoint(const RtPoint& p, float x, float y, float z, float tol = 1e-6f)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

// The corners run counter-clockwise seen from +z, so the right-hand normal is (0, 0, 1). The
// normal test depends on this order and reverses it to get the opposite sign.
const RtDArray<RtPoint> kSquare = {RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(1, 1, 0), RtPoint(0, 1, 0)};

TEST(RtPolygonTest, PolygonNormal)
{
    expectPoint(RtPolygonNormal(kSquare), 0, 0, 1);
    RtDArray<RtPoint> reversed = {kSquare[3], kSquare[2], kSquare[1], kSquare[0]};
    expectPoint(RtPolygonNormal(reversed), 0, 0, -1);

    // A tilted triangle: unit length along the right-hand normal.
    RtDArray<RtPoint> tilted = {RtPoint(0, 0, 0), RtPoint(2, 0, 0), RtPoint(0, 2, 2)};
    // The edges (2, 0, 0) and (0, 2, 2) have the cross product (0, -4, 4), which scaled to unit
    // length gives (0, -0.7071, 0.7071).
    expectPoint(RtPolygonNormal(tilted), 0, -std::sqrt(0.5f), std::sqrt(0.5f));

    // Points on one line give a zero cross product, which has no direction to normalise. The
    // answer must then be the zero vector and not NaN, and the same holds for a single point and
    // for an empty list.
    RtDArray<RtPoint> collinear = {RtPoint(0, 0, 0), RtPoint(1, 1, 1), RtPoint(2, 2, 2)};
    expectPoint(RtPolygonNormal(collinear), 0, 0, 0);
    expectPoint(RtPolygonNormal(RtDArray<RtPoint>{RtPoint(3, 4, 5)}), 0, 0, 0);
    expectPoint(RtPolygonNormal(RtDArray<RtPoint>()), 0, 0, 0);
}

TEST(RtPolygonTest, PointsSpanPlane)
{
    EXPECT_TRUE(RtPointsSpanPlane(kSquare));
    EXPECT_FALSE(RtPointsSpanPlane(RtDArray<RtPoint>{RtPoint(0, 0, 0), RtPoint(1, 1, 1), RtPoint(2, 2, 2)}));
    // A repeated first point makes one edge zero, so no plane is fixed although three points are
    // given.
    EXPECT_FALSE(RtPointsSpanPlane(RtDArray<RtPoint>{RtPoint(0, 0, 0), RtPoint(0, 0, 0), RtPoint(2, 2, 2)}));
    // Only the first three points count.
    EXPECT_FALSE(RtPointsSpanPlane(
        RtDArray<RtPoint>{RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(2, 0, 0), RtPoint(0, 1, 0)}));
    EXPECT_FALSE(RtPointsSpanPlane(RtDArray<RtPoint>{RtPoint(0, 0, 0), RtPoint(1, 0, 0)}));
}

TEST(RtPolygonTest, PointInPolygon2D)
{
    RtDArray<RtPoint2D> square = {pt2(0, 0), pt2(1, 0), pt2(1, 1), pt2(0, 1)};
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {
        {0.5f, 0.5f, true},  {1.5f, 0.5f, false}, {-0.5f, 0.5f, false}, {0.5f, 1.5f, false},
        {0.5f, 0.0f, true},  // bottom edge: only vertices strictly above count
        {0.5f, 1.0f, false}, // top edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(RtPointInPolygon2D(square, pt2(c.x, c.y)), c.inside) << c.x << ", " << c.y;

    // Even-odd rule: the notch of a U shape is outside.
    RtDArray<RtPoint2D> u = {pt2(0, 0), pt2(3, 0), pt2(3, 3), pt2(2, 3), pt2(2, 1), pt2(1, 1), pt2(1, 3), pt2(0, 3)};
    // At y = 2 a ray going right from x = 1.5 crosses the edges at x = 2 and x = 3, an even count,
    // so the point is outside. From x = 0.5 it crosses those at 1, 2 and 3, and at y = 0.5 just
    // the one at x = 3, both odd and so inside.
    EXPECT_FALSE(RtPointInPolygon2D(u, pt2(1.5f, 2)));
    EXPECT_TRUE(RtPointInPolygon2D(u, pt2(0.5f, 2)));
    EXPECT_TRUE(RtPointInPolygon2D(u, pt2(1.5f, 0.5f)));

    EXPECT_FALSE(RtPointInPolygon2D(RtDArray<RtPoint2D>(), pt2(0, 0)));
}

TEST(RtPolygonTest, BoxCornersAndBounds)
{
    RtDArray<RtPoint> corners;
    RtSetBoxCorners(corners, 0, 0, 0, 1, 2, 3);
    ASSERT_EQ(corners.count, 8);
    // The corners checked fit a numbering by bits: bit 0 picks the far x, bit 1 the far y and bit
    // 2 the far z. Corner 5 is binary 101, hence (1, 0, 3).
    expectPoint(corners[0], 0, 0, 0);
    expectPoint(corners[5], 1, 0, 3);
    expectPoint(corners[6], 0, 2, 3);
    expectPoint(corners[7], 1, 2, 3);

    float b[6];
    // The six outputs interleave minimum and maximum for each axis, so even indexes hold minimums
    // and odd ones maximums.
    RtPointBounds(b[0], b[1], b[2], b[3], b[4], b[5], corners);
    const float expect[6] = {0, 1, 0, 2, 0, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b[i], expect[i]);

    RtDArray<RtPoint> pts = {RtPoint(1, -2, 5), RtPoint(-1, 4, 5), RtPoint(0, 0, -7)};
    float xmin, xmax, ymin, ymax;
    // The pointer form accepts null for bounds the caller does not want, here the z pair.
    RtPointBounds(&xmin, &xmax, &ymin, &ymax, nullptr, nullptr, pts);
    EXPECT_EQ(xmin, -1);
    EXPECT_EQ(xmax, 1);
    EXPECT_EQ(ymin, -2);
    EXPECT_EQ(ymax, 4);
    RtPointBoundsAllowEmpty(b[0], b[1], b[2], b[3], b[4], b[5], pts);
    const float expectPts[6] = {-1, 1, -2, 4, -7, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b[i], expectPts[i]);

    // Without points the bounds come out inverted, the largest float as minimum and its negative
    // as maximum. Callers can recognise an empty result by minimum exceeding maximum.
    RtPointBoundsAllowEmpty(b[0], b[1], b[2], b[3], b[4], b[5], RtDArray<RtPoint>());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b[i], i % 2 == 0 ? 3.4028235e38f : -3.4028235e38f);
}

TEST(RtPolygonTest, ClosestPointOnSegment)
{
    RtPoint a(1, 1, 1), b(3, 1, 1);
    // A segment of zero length has no direction to project on; its single point is the answer.
    expectPoint(RtClosestPointOnSegment(a, a, RtPoint(5, 5, 5)), 1, 1, 1);
    // Beyond the end the result is clamped, and the exact comparison requires the end point
    // itself, not a value rounded near it.
    RtPoint beyond = RtClosestPointOnSegment(a, b, RtPoint(10, 4, 0));
    EXPECT_EQ(beyond.x, b.x);
    EXPECT_EQ(beyond.y, b.y);
    EXPECT_EQ(beyond.z, b.z);
    expectPoint(RtClosestPointOnSegment(a, b, RtPoint(-4, 0, 0)), 1, 1, 1);
    // The foot lies inside the segment: (2.5 - 1) / 2 = 0.75 of the way from x = 1 to x = 3.
    expectPoint(RtClosestPointOnSegment(a, b, RtPoint(2.5f, 7, -3)), 2.5f, 1, 1);

    // The projection parameter is (2 * 2 + 0 * 2) / 8 = 0.5, which gives the middle of the
    // diagonal.
    RtPoint2D c = RtClosestPointOnSegment(pt2(0, 0), pt2(2, 2), pt2(2, 0));
    EXPECT_FLOAT_EQ(c.x, 1);
    EXPECT_FLOAT_EQ(c.y, 1);
    RtPoint2D d = RtClosestPointOnSegment(pt2(0, 0), pt2(2, 2), pt2(5, 5));
    EXPECT_EQ(d.x, 2);
    EXPECT_EQ(d.y, 2);
}

TEST(RtPolygonTest, BarycentricCoords)
{
    // One triangle facing each projection: z, y and x dominant.
    const RtPoint tris[3][3] = {
        {RtPoint(0, 0, 0), RtPoint(4, 0, 1), RtPoint(0, 3, 0)},
        {RtPoint(0, 0, 0), RtPoint(0, 1, 4), RtPoint(3, 0, 0)},
        {RtPoint(1, 0, 0), RtPoint(1, 4, 0), RtPoint(1, 0, 3)},
    };
    for (const auto& t : tris) {
        RtPoint w;
        for (int v = 0; v < 3; ++v) {
            // At a vertex its own weight is 1 and the other two are 0, which also fixes the order
            // of the weights.
            RtBarycentricCoords(w, t[v], t);
            expectPoint(w, v == 0 ? 1 : 0, v == 1 ? 1 : 0, v == 2 ? 1 : 0, 1e-6f);
        }
        RtPoint centroid = (t[0] + t[1] + t[2]) / 3.0f;
        RtBarycentricCoords(w, centroid, t);
        expectPoint(w, 1.0f / 3, 1.0f / 3, 1.0f / 3, 1e-6f);
    }
    // A point off the plane projects along the dropped axis.
    RtPoint w;
    RtBarycentricCoords(w, RtPoint(1, 1, 9), tris[0]);
    // With z dropped the triangle is (0, 0), (4, 0), (0, 3), so the point (1, 1) has weights 1/4
    // and 1/3 for the last two corners and the first gets the rest, 5/12. The height of 9 has no
    // influence.
    expectPoint(w, 1.0f - 0.25f - 1.0f / 3, 0.25f, 1.0f / 3, 1e-6f);
}

TEST(RtPolygonTest, WeightedCentroid)
{
    RtDArray<RtPoint> pts = {RtPoint(0, 0, 0), RtPoint(4, 0, 0), RtPoint(0, 8, 2)};
    RtDArray<float> w = {1, 1, 2};
    RtPoint c;
    RtWeightedCentroid(c, pts, w);
    // The weights need not add up to 1, as the sum is divided by their total of 4: x = 4 / 4, y =
    // 2 * 8 / 4, z = 2 * 2 / 4.
    expectPoint(c, 1, 4, 1);

    RtWeightedCentroid(c, RtDArray<RtPoint>(), RtDArray<float>());
    // With no points the total weight is zero and the result is NaN, so callers must rule out an
    // empty list themselves.
    EXPECT_TRUE(std::isnan(c.x));
}

TEST(RtPolygonTest, SmoothPoints)
{
    RtDArray<RtPoint> shortLine = {RtPoint(0, 0, 0), RtPoint(1, 5, 0), RtPoint(2, -5, 0), RtPoint(3, 0, 1)};
    RtDArray<RtPoint> copy(shortLine);
    // Four points are too few to smooth and must come back bit for bit, hence the tolerance of 0
    // below.
    RtSmoothPoints(shortLine);
    for (int i = 0; i < 4; ++i)
        expectPoint(shortLine[i], copy[i].x, copy[i].y, copy[i].z, 0);

    // Evenly spaced points on a line already equal the average of their neighbours, so smoothing
    // must not move them.
    RtDArray<RtPoint> straight;
    for (int i = 0; i < 7; ++i)
        straight.append(RtPoint(i * 0.5f, 1 - i * 0.25f, 2.0f * i));
    copy = straight;
    RtSmoothPoints(straight);
    for (int i = 0; i < 7; ++i)
        expectPoint(straight[i], copy[i].x, copy[i].y, copy[i].z, 1e-6f);

    // A spike in the middle is pulled in; the end pairs stay.
    RtDArray<RtPoint> spike = {RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(2, 8, 0), RtPoint(3, 0, 0),
                               RtPoint(4, 0, 0)};
    RtSmoothPoints(spike);
    // y: ((0 * 0.5 + 8) * 0.5 + 0 * 0.5) * 0.5 = 2; x is evenly spaced and stays.
    expectPoint(spike[2], 2, 2, 0);
    expectPoint(spike[1], 1, 0, 0, 0);
    expectPoint(spike[3], 3, 0, 0, 0);
}

TEST(RtPolygonTest, ClosestLineParametersAndNearestPointToLines)
{
    float t1, t2;
    // x axis and a line parallel to y through (3, 0, 2).
    RtClosestLineParameters(RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(3, 5, 2), RtPoint(0, 2, 0), t1, t2);
    // Parameters count in lengths of the given direction, which need not be a unit vector: the
    // nearest point has y = 5 + 2 * t2 = 0, so t2 is -2.5.
    EXPECT_FLOAT_EQ(t1, 3);
    EXPECT_FLOAT_EQ(t2, -2.5f);

    RtClosestLineParameters(RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(0, 1, 0), RtPoint(2, 0, 0), t1, t2);
    // Parallel lines have no single closest pair. The parameter is then not finite, which callers
    // can test for.
    EXPECT_FALSE(std::isfinite(t1));

    // Three axis-parallel lines through (1, 2, 3).
    const RtPoint dirs[3] = {RtPoint(1, 0, 0), RtPoint(0, 1, 0), RtPoint(0, 0, 1)};
    const RtPoint pts[3] = {RtPoint(-5, 2, 3), RtPoint(1, 7, 3), RtPoint(1, 2, 0)};
    RtPoint x;
    RtNearestPointToLines(x, dirs, pts, 3);
    expectPoint(x, 1, 2, 3, 1e-5f);

    // Two skew lines: the midpoint of their common perpendicular from
    // (0, 0, 0) to (0, -1, 1).
    const float s = std::sqrt(0.5f);
    const RtPoint dirs2[2] = {RtPoint(1, 0, 0), RtPoint(0, s, s)};
    const RtPoint pts2[2] = {RtPoint(0, 0, 0), RtPoint(0, -1, 1)};
    RtNearestPointToLines(x, dirs2, pts2, 2);
    expectPoint(x, 0, -0.5f, 0.5f, 1e-5f);
}

TEST(RtPolygonTest, RectanglesAndSegments2D)
{
    EXPECT_TRUE(RtRectsOverlap(0, 0, 1, 1, 0.5f, 0.5f, 2, 2));
    EXPECT_TRUE(RtRectsOverlap(0, 0, 1, 1, 1, 1, 2, 2));  // touching corners
    // A gap along one axis is enough to separate the rectangles, even though their y ranges
    // coincide here.
    EXPECT_FALSE(RtRectsOverlap(0, 0, 1, 1, 1.1f, 0, 2, 1));
    EXPECT_FALSE(RtRectsOverlap(0, 0, 1, 1, 0, 1.1f, 1, 2));

    EXPECT_TRUE(RtPointInRect2D(1, 1, 0, 0, 1, 1));
    EXPECT_FALSE(RtPointInRect2D(1.01f, 0.5f, 0, 0, 1, 1));

    EXPECT_TRUE(RtSegmentsIntersect2D(false, 0, 0, 1, 1, 0, 1, 1, 0));
    EXPECT_TRUE(RtSegmentsIntersect2D(false, 0, 0, 1, 0, 1, 0, 1, 1));  // shared end
    // The infinite lines meet at (1, 1), the end of the first segment, but that lies before the
    // start of the second at (2, 0).
    EXPECT_FALSE(RtSegmentsIntersect2D(false, 0, 0, 1, 1, 2, 0, 3, -1));
    // Collinear and disjoint, then parallel on different lines.
    EXPECT_FALSE(RtSegmentsIntersect2D(false, 0, 0, 1, 0, 2, 0, 3, 0));
    // The flag is the answer for these collinear segments: with true they count as meeting despite
    // the gap from x = 1 to x = 2. It does not affect parallel segments on different lines, as the
    // next check shows.
    EXPECT_TRUE(RtSegmentsIntersect2D(true, 0, 0, 1, 0, 2, 0, 3, 0));
    EXPECT_FALSE(RtSegmentsIntersect2D(true, 0, 0, 1, 0, 0, 1, 1, 1));

    EXPECT_TRUE(RtSegmentIntersectsRect2D(-1, 0.5f, 2, 0.5f, 0, 0, 1, 1));  // through, both ends out
    EXPECT_TRUE(RtSegmentIntersectsRect2D(0.5f, 0.5f, 5, 5, 0, 0, 1, 1));   // one end in
    EXPECT_TRUE(RtSegmentIntersectsRect2D(-1, 0.5f, 2, 0.5f, 1, 1, 0, 0));  // corners swapped
    EXPECT_FALSE(RtSegmentIntersectsRect2D(-1, 2, 2, 2, 0, 0, 1, 1));
}

} // namespace
