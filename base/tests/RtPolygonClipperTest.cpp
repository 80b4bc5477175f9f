/*
 * Exercises cutting polygons by a plane, with a cap closing the opening, along with clipping a
 * segment to a plane and a polygon to a rectangle. A plane clipper is fed one tagged polygon at a
 * time through clip(), collecting shared vertices, kept pieces and cut segments. getResult() then
 * copies out the pieces and, if the segments form a loop, a cap polygon as the last entry. Cubes
 * serve as closed input, so that the counts are known and the output can be checked for gaps edge
 * by edge.
 */
#include "base/RtPolygonClipper.h"

#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtPolygon.h"

namespace {

// Bits 0, 1 and 2 of the index choose the sign of x, y and z. For example, corner(5, 3) has bits 0
// and 2 set and gives (3.5, -0.5, 0.5).
RtPoint corner(int i, float x0 = 0)
{
    return RtPoint(x0 + (i & 1 ? 0.5f : -0.5f), i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
}

// The six outward-facing faces of a unit cube centred at (x0, 0, 0).
std::vector<RtDArray<RtPoint>> cubeFaces(float x0 = 0)
{
    // The order is -Z, +Z, -X, +X, -Y, +Y, each counter-clockwise seen from outside. Tests use the
    // position in this list as the tag, so face 0 is the bottom and face 1 the top.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}};
    std::vector<RtDArray<RtPoint>> r;
    for (const auto& f : faces) {
        RtDArray<RtPoint> poly;
        for (int i : f)
            poly.append(corner(i, x0));
        r.push_back(poly);
    }
    return r;
}

using Key = std::tuple<float, float, float>;
// Points are matched by exact coordinates, so corners that differ even in the last bit count as
// different. This works because neighbouring polygons take their common corners from the same
// vertex.
Key key(const RtPoint& p) { return Key(p.x, p.y, p.z); }

// Every directed edge of a closed surface is matched by its reverse.
void expectClosedSurface(const RtDArray<RtDArray<RtPoint>>& polys)
{
    std::map<std::pair<Key, Key>, int> edges;
    // Counts each edge from a corner to the next, with the modulo joining the last corner to the
    // first.
    for (int i = 0; i < polys.count; ++i) {
        const RtDArray<RtPoint>& p = polys[i];
        for (int k = 0; k < p.count; ++k)
            ++edges[{key(p[k]), key(p[(k + 1) % p.count])}];
    }
    for (const auto& e : edges) {
        // A count above one means two polygons run along the edge in the same direction, so one is
        // duplicated or wound the wrong way. A missing reverse means a hole.
        EXPECT_EQ(e.second, 1);
        auto rev = edges.find({e.first.second, e.first.first});
        EXPECT_TRUE(rev != edges.end() && rev->second == 1);
    }
}

TEST(RtPolygonClipperTest, CubeCutThroughTheMiddleGetsASquareCap)
{
    std::vector<RtDArray<RtPoint>> faces = cubeFaces();
    // The sum of two opposite corners is twice the face centre, which points outward because the
    // cube is centred on the origin.
    for (const RtDArray<RtPoint>& f : faces)
        ASSERT_GT(RtDotProduct(RtPolygonNormal(f), f[0] + f[2]), 0.0f);  // outward

    RtPolygonPlaneClipper clipper(RtPoint(0, 0, 0), RtPoint(0, 0, 1));
    for (size_t i = 0; i < faces.size(); ++i)
        clipper.clip(faces[i], static_cast<int64_t>(i));

    // The bottom face is dropped, the top is kept whole and the four sides are cut, which leaves 5
    // pieces.
    EXPECT_EQ(clipper.pieces.size(), 5u);
    // Corners of removed parts stay in the list too, so indices already handed out remain valid.
    EXPECT_EQ(clipper.vertices.size(), 12u);  // 8 corners, 4 cut points once each
    // Each of the four vertical edges is cut once although two side faces share it; each side face
    // adds one segment of its own.
    EXPECT_EQ(clipper.cutCache.size(), 4u);
    EXPECT_EQ(clipper.cutSegments.size(), 4u);
    // The flag needs a strictly positive distance: the cut points at z = 0 get 0, just like the
    // corners below the plane.
    for (const auto& v : clipper.vertices)
        EXPECT_EQ(v.positive, v.point.z > 0 ? 1 : 0);

    RtDArray<RtDArray<RtPoint>> polys;
    RtDArray<int64_t> tags;
    clipper.getResult(polys, 99, tags);
    ASSERT_EQ(polys.count, 6);
    ASSERT_EQ(tags.count, 6);
    // Pieces keep the order in which they were clipped. Tag 0 belonged to the dropped bottom, and
    // the cap comes last with the tag given to getResult().
    const int64_t expectTags[6] = {1, 2, 3, 4, 5, 99};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tags[i], expectTags[i]);

    // The top face whole and in order.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(key(polys[0][k]), key(faces[1][k]));

    const RtDArray<RtPoint>& cap = polys[5];
    ASSERT_EQ(cap.count, 4);
    std::set<Key> capPoints;
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(cap[k].z, 0.0f);
        EXPECT_EQ(std::fabs(cap[k].x), 0.5f);
        EXPECT_EQ(std::fabs(cap[k].y), 0.5f);
        capPoints.insert(key(cap[k]));
    }
    // The set ignores repeats, so four entries prove that the cap visits four different corners.
    EXPECT_EQ(capPoints.size(), 4u);
    RtPoint n = RtPolygonNormal(cap);
    EXPECT_FLOAT_EQ(n.z, -1.0f);  // facing the removed side
    // Passes only if the cap runs along every cut edge in the opposite direction to the side piece
    // there.
    expectClosedSurface(polys);

    // getResult leaves the clipper alone and replaces its outputs.
    clipper.getResult(polys, 7, tags);
    EXPECT_EQ(polys.count, 6);
    EXPECT_EQ(tags[5], 7);
    // The cap goes to the output only and is not stored as a piece, so getResult() can be called
    // again with another cap tag.
    EXPECT_EQ(clipper.pieces.size(), 5u);
}

TEST(RtPolygonClipperTest, DiagonalCutGivesAHexagonalCap)
{
    // The normal is not of unit length. The corner sums x + y + z are -1.5, -0.5, 0.5 or 1.5, so
    // no corner lies on the plane and every face has corners on both sides.
    RtPolygonPlaneClipper clipper(RtPoint(0, 0, 0), RtPoint(1, 1, 1));
    std::vector<RtDArray<RtPoint>> faces = cubeFaces();
    for (size_t i = 0; i < faces.size(); ++i)
        clipper.clip(faces[i], static_cast<int64_t>(i));
    EXPECT_EQ(clipper.pieces.size(), 6u);
    EXPECT_EQ(clipper.cutSegments.size(), 6u);

    RtDArray<RtDArray<RtPoint>> polys;
    RtDArray<int64_t> tags;
    clipper.getResult(polys, -1, tags);
    ASSERT_EQ(polys.count, 7);
    EXPECT_EQ(tags[6], -1);
    const RtDArray<RtPoint>& cap = polys[6];
    // Six cube edges cross the plane, each at its midpoint; the edge from (0.5,-0.5,-0.5) to
    // (0.5,-0.5,0.5), for instance, gives (0.5,-0.5,0).
    ASSERT_EQ(cap.count, 6);
    for (int k = 0; k < cap.count; ++k)
        EXPECT_NEAR(cap[k].x + cap[k].y + cap[k].z, 0.0f, 1e-6f);
    RtPoint n = RtPolygonNormal(cap);
    EXPECT_LT(n.x + n.y + n.z, 0.0f);
    expectClosedSurface(polys);
}

TEST(RtPolygonClipperTest, KeptDroppedAndOnPlanePolygons)
{
    // The plane is z = 1, again with a normal that is not of unit length, since only the side
    // matters here.
    RtPolygonPlaneClipper clipper(RtPoint(0, 0, 1), RtPoint(0, 0, 3));
    RtDArray<RtPoint> above = {RtPoint(0, 0, 2), RtPoint(1, 0, 3), RtPoint(1, 1, 2), RtPoint(0, 1, 4)};
    RtDArray<RtPoint> below = {RtPoint(0, 0, 0), RtPoint(1, 0, -1), RtPoint(1, 1, 0.5f)};
    RtDArray<RtPoint> onPlane = {RtPoint(5, 5, 1), RtPoint(6, 5, 1), RtPoint(6, 6, 1)};

    clipper.clip(above, 10);
    ASSERT_EQ(clipper.pieces.size(), 1u);
    EXPECT_EQ(clipper.pieces[0].tag, 10);
    EXPECT_EQ(clipper.pieces[0].vertexIndices, (std::vector<int>{0, 1, 2, 3}));

    clipper.clip(below, 11);
    clipper.clip(onPlane, 12);
    // A polygon lying in the plane is dropped like one below it, because none of its corners is
    // strictly positive. Neither leaves cut segments behind.
    EXPECT_EQ(clipper.pieces.size(), 1u);
    EXPECT_TRUE(clipper.cutSegments.empty());
    EXPECT_TRUE(clipper.cutCache.empty());
    int on = clipper.addVertex(RtPoint(6, 5, 1));
    EXPECT_EQ(clipper.vertices[on].positive, 0);
    // The three polygons brought 4 + 3 + 3 corners, dropped ones included. The lookup by position
    // returned an existing index instead of adding an eleventh.
    EXPECT_EQ(clipper.vertices.size(), 10u);  // addVertex found it

    RtDArray<RtDArray<RtPoint>> polys;
    RtDArray<int64_t> tags;
    clipper.getResult(polys, 5, tags);
    ASSERT_EQ(polys.count, 1);  // no crossing, no cap
    EXPECT_EQ(tags[0], 10);

    // A single polygon across the plane: a piece, but its cut does not close.
    RtPolygonPlaneClipper open(RtPoint(0, 0, 0), RtPoint(1, 0, 0));
    open.clip(RtDArray<RtPoint>{RtPoint(-1, 0, 0), RtPoint(1, 0, 0), RtPoint(1, 1, 0), RtPoint(-1, 1, 0)}, 3);
    // One segment from (0,1,0) to (0,0,0) or back cannot form a loop, so the result holds the
    // piece without a cap.
    ASSERT_EQ(open.cutSegments.size(), 1u);
    open.getResult(polys, 5, tags);
    ASSERT_EQ(polys.count, 1);
    ASSERT_EQ(polys[0].count, 4);
    EXPECT_EQ(polys[0][0].x, 0.0f);  // entering cut point first
    EXPECT_EQ(polys[0][3].x, 0.0f);

    open.clip(RtDArray<RtPoint>(), 4);  // nothing to clip
    EXPECT_EQ(open.pieces.size(), 1u);
}

TEST(RtPolygonClipperTest, CutVertexIsSharedInBothDirections)
{
    RtPolygonPlaneClipper clipper(RtPoint(0, 0, 0), RtPoint(0, 1, 0));
    int a = clipper.addVertex(RtPoint(0.3f, -1, 0.7f));
    int b = clipper.addVertex(RtPoint(0.9f, 2, -0.1f));
    // Interpolating from either end could round differently, so both directions must return the
    // same cached vertex, or neighbouring faces would no longer meet exactly. From a, the plane
    // lies a third of the way along: x = 0.3 + 0.6 / 3 = 0.5.
    int c1 = clipper.cutVertex(b, a);
    int c2 = clipper.cutVertex(a, b);
    EXPECT_EQ(c1, c2);
    EXPECT_EQ(clipper.vertices.size(), 3u);
    EXPECT_NEAR(clipper.vertices[c1].point.y, 0.0f, 1e-6f);
    EXPECT_NEAR(clipper.vertices[c1].point.x, 0.5f, 1e-6f);
}

TEST(RtPolygonClipperTest, SeparateBodiesCapOnlyTheFirstLoop)
{
    RtPolygonPlaneClipper clipper(RtPoint(0, 0, 0), RtPoint(0, 0, 1));
    int tag = 0;
    // Two cubes three units apart give two separate cut loops of four segments each.
    for (float x0 : {0.0f, 3.0f})
        for (const RtDArray<RtPoint>& f : cubeFaces(x0))
            clipper.clip(f, tag++);
    EXPECT_EQ(clipper.cutSegments.size(), 8u);
    RtDArray<RtDArray<RtPoint>> polys;
    RtDArray<int64_t> tags;
    clipper.getResult(polys, 50, tags);
    // Five pieces per cube and a single cap make 11.
    ASSERT_EQ(polys.count, 11);
    const RtDArray<RtPoint>& cap = polys[10];
    ASSERT_EQ(cap.count, 4);
    // The first cube ends at x = 0.5 and the second starts at 2.5, so this shows that the cap
    // belongs to the cube clipped first.
    for (int k = 0; k < 4; ++k)
        EXPECT_LT(cap[k].x, 1.0f);
}

TEST(RtPolygonClipperTest, ClipSegmentToPlane)
{
    const RtPoint pp(0, 0, 0), n(1, 0, 0);
    RtPoint a, b;
    // With both ends behind the plane the result is false, yet the outputs still receive the
    // unchanged end points.
    EXPECT_FALSE(RtClipSegmentToPlane(a, b, RtPoint(-1, 2, 3), RtPoint(-2, 0, 0), pp, n));
    EXPECT_EQ(key(a), key(RtPoint(-1, 2, 3)));
    EXPECT_EQ(key(b), key(RtPoint(-2, 0, 0)));

    EXPECT_TRUE(RtClipSegmentToPlane(a, b, RtPoint(1, 1, 0), RtPoint(2, 3, 0), pp, n));
    EXPECT_EQ(key(a), key(RtPoint(1, 1, 0)));
    EXPECT_EQ(key(b), key(RtPoint(2, 3, 0)));

    // The plane is crossed halfway, at (0,2,0). Only the end behind it moves, and the segment
    // keeps its direction, as the reversed call below shows.
    EXPECT_TRUE(RtClipSegmentToPlane(a, b, RtPoint(2, 4, 0), RtPoint(-2, 0, 0), pp, n));
    EXPECT_EQ(key(a), key(RtPoint(2, 4, 0)));
    EXPECT_EQ(key(b), key(RtPoint(0, 2, 0)));

    EXPECT_TRUE(RtClipSegmentToPlane(a, b, RtPoint(-2, 0, 0), RtPoint(2, 4, 0), pp, n));
    EXPECT_EQ(key(a), key(RtPoint(0, 2, 0)));
    EXPECT_EQ(key(b), key(RtPoint(2, 4, 0)));

    // Outputs may alias the inputs.
    RtPoint p(2, 4, 0), q(-2, 0, 0);
    EXPECT_TRUE(RtClipSegmentToPlane(p, q, p, q, pp, n));
    EXPECT_EQ(key(q), key(RtPoint(0, 2, 0)));
}

TEST(RtPolygonClipperTest, ClipPolygonToRect)
{
    RtDArray<RtPoint> out = {RtPoint(9, 9, 9)};
    RtClipPolygonToRect(out, RtDArray<RtPoint>(), 0, 1, 0, 1);
    // Empty input returns early and keeps whatever the output held. A polygon wholly outside, as
    // further below, empties it instead, so callers cannot treat the two alike.
    ASSERT_EQ(out.count, 1);  // untouched

    RtDArray<RtPoint> inside = {RtPoint(0.2f, 0.2f, 1), RtPoint(0.8f, 0.3f, 2), RtPoint(0.5f, 0.9f, 3)};
    RtClipPolygonToRect(out, inside, 0, 1, 0, 1);
    ASSERT_EQ(out.count, 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(key(out[k]), key(inside[k]));

    RtDArray<RtPoint> square = {RtPoint(0, 0, 0), RtPoint(2, 0, 2), RtPoint(2, 1, 2), RtPoint(0, 1, 0)};
    // The bounds are given as x from -1 to 1, then y from -1 to 2, so only x = 1 cuts. New corners
    // get an interpolated z: halfway from (0,0,0) to (2,0,2) lies (1,0,1).
    RtClipPolygonToRect(out, square, -1, 1, -1, 2);
    const RtPoint expect[4] = {RtPoint(0, 0, 0), RtPoint(1, 0, 1), RtPoint(1, 1, 1), RtPoint(0, 1, 0)};
    ASSERT_EQ(out.count, 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(key(out[k]), key(expect[k]));

    RtDArray<RtPoint> left = {RtPoint(-3, 0, 0), RtPoint(-2, 5, 0), RtPoint(-2.5f, -5, 0)};
    // The polygon's y range covers the rectangle, so it is x alone that rules it out.
    RtClipPolygonToRect(out, left, 0, 1, 0, 1);
    EXPECT_EQ(out.count, 0);

    // A big triangle cut by all four sides, clipped in place; the bounds
    // count as inside.
    RtDArray<RtPoint> tri = {RtPoint(-1, -1, 0), RtPoint(3, -1, 4), RtPoint(-1, 3, 4)};
    RtClipPolygonToRect(tri, tri, 0, 1, 0, 1);
    // The slanted edge x + y = 2 just touches the rectangle's corner (1,1), so the exact number of
    // corners is left open.
    ASSERT_GE(tri.count, 4);
    for (int k = 0; k < tri.count; ++k) {
        EXPECT_GE(tri[k].x, 0.0f);
        EXPECT_LE(tri[k].x, 1.0f);
        EXPECT_GE(tri[k].y, 0.0f);
        EXPECT_LE(tri[k].y, 1.0f);
        EXPECT_NEAR(tri[k].z, tri[k].x + tri[k].y + 2, 1e-5f);  // plane of the triangle
    }
    // The plane z = x + y + 2 has the unit normal (-1,-1,1) / sqrt(3). A positive z shows that
    // clipping kept the winding.
    RtPoint n = RtPolygonNormal(tri);
    EXPECT_FLOAT_EQ(n.z, 1.0f / std::sqrt(3.0f));

    // Overlapping the rectangle's extent but crossing none of it.
    RtDArray<RtPoint> corner = {RtPoint(1.5f, 0.8f, 0), RtPoint(0.8f, 1.5f, 0), RtPoint(1.5f, 1.5f, 0)};
    // The slanted edge x + y = 2.3 passes beyond the rectangle's corner (1,1), where the sum is 2.
    // Comparing extents alone would not reject this triangle; it has to be clipped away side by
    // side.
    RtClipPolygonToRect(out, corner, 0, 1, 0, 1);
    EXPECT_EQ(out.count, 0);
}

} // namespace
