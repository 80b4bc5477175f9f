/*
 * Checks the removal of repeated vertices and degenerate polygons, and the splitting of plain,
 * textured and flexible polygons into triangles. Triangulation makes fans from vertex 0, so a
 * polygon of n corners gives up to n - 2 triangles, and the three kinds differ in which of these
 * they reject. Both passes replace or drop elements in the model's vector and in the bodies'
 * lists, and expectListed compares the two afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "model/RaFlexiblePolygon.h"
#include "model/RaModel.h"
#include "model/RaPolygon.h"
#include "model/tests/RaTestSupport.h"

namespace {

class RaModelTriangulationTest : public RaTest::StatusTest {};

using Points = std::vector<RtPoint>;

// The corners of the unit square in order around it, so {A, B, C, D} is a flat quad whose fan is
// A, B, C and A, C, D.
const RtPoint A(0, 0, 0), B(1, 0, 0), C(1, 1, 0), D(0, 1, 0);

RaModel twoBodies()
{
    RaModel m;
    m.addReferenceBody();
    m.addBody(1, 0, "b1", RtCoordSystem());
    m.addBody(2, 0, "b2", RtCoordSystem());
    return m;
}

RtDArray<RaVertex> verticesOf(const Points& points)
{
    RtDArray<RaVertex> v;
    for (const RtPoint& p : points)
        v.append(RaVertex(p));
    return v;
}

RaPolygon polygonOf(int bodyId, const Points& points, int materialId = 1)
{
    RaPolygon p;
    p.bodyId = bodyId;
    p.materialId = materialId;
    p.setVertices(verticesOf(points));
    return p;
}

// The s coordinate equals the vertex index, so the values left after a pass tell which vertices
// survived: {0, 2, 3} means that vertex 1 was dropped.
RaTexturedPolygon texturedOf(int bodyId, const Points& points)
{
    RtDArray<RaTextureCoords> coords;
    for (size_t i = 0; i < points.size(); ++i)
        coords.append(RaTextureCoords(float(i), float(i) * 10));
    return RaTexturedPolygon(polygonOf(bodyId, points), coords);
}

// Keeps only the position of a vertex; effects and texture coordinates are tested separately.
Points positions(const RtArray<RaVertex>& v)
{
    Points out;
    for (int i = 0; i < v.count; ++i)
        out.push_back(v[i]);
    return out;
}

std::vector<float> coordS(const RaTexturedPolygon& p)
{
    std::vector<float> out;
    for (int i = 0; i < p.textureCoords.count; ++i)
        out.push_back(p.textureCoords[i].s);
    return out;
}

MATCHER_P(IsPoints, expected, "")
{
    // The sizes are compared first so that the loop stays within both sequences. The positions are
    // then compared exactly, which works because the passes copy points and do not compute new
    // ones.
    if (arg.size() != expected.size())
        return false;
    for (size_t i = 0; i < arg.size(); ++i)
        if (!(arg[i].x == expected[i].x && arg[i].y == expected[i].y && arg[i].z == expected[i].z))
            return false;
    return true;
}

// Every element sits in the model's list of its kind and in its body's list.
template <class T>
void expectListed(const std::vector<T*>& all, const RaModel& m, RaBodyElementList<T> RaBody::*list)
{
    size_t inBodies = 0;
    for (int i = 0; i < m.bodies.count; ++i) {
        if (!m.bodies[i])
            continue;
        const RaBodyElementList<T>& l = m.bodies[i]->*list;
        EXPECT_EQ(l.count, l.reserved());
        for (const T* e : l) {
            EXPECT_EQ(e->bodyId, i);
            EXPECT_NE(std::find(all.begin(), all.end(), e), all.end());
        }
        inBodies += size_t(l.count);
    }
    // The loop shows that what the bodies list is in the model. Equal totals add the other
    // direction: an element of the model that no body lists would make the sums differ.
    EXPECT_EQ(inBodies, all.size());
}

TEST_F(RaModelTriangulationTest, CleanUpRemovesRepeatedVerticesAndDegeneratePolygons)
{
    RaModel m = twoBodies();
    // The second A repeats its neighbour and the last A repeats the first across the closing edge,
    // so A, B, C remain.
    m.addPolygon(1, polygonOf(1, {A, A, B, C, A}));
    m.addPolygon(1, polygonOf(1, {C, C, C}));
    m.addPolygon(2, polygonOf(2, {A, B, C, D}));
    m.addPolygon(2, polygonOf(2, {A, B, B}));

    // {C, C, C} shrinks to one vertex and {A, B, B} to two; with fewer than three they are
    // removed. The result is true because polygons were removed.
    EXPECT_TRUE(m.cleanPolygons());
    ASSERT_EQ(m.polygons.size(), 2u);
    EXPECT_THAT(positions(m.polygons[0]->vertices), IsPoints(Points{A, B, C}));
    // The stored count has to follow the vertex array when vertices are dropped.
    EXPECT_EQ(m.polygons[0]->vertexCount, 3);
    EXPECT_THAT(positions(m.polygons[1]->vertices), IsPoints(Points{A, B, C, D}));
    EXPECT_EQ(m.bodies[1]->polygons.count, 1);
    EXPECT_EQ(m.bodies[2]->polygons.count, 1);
    expectListed(m.polygons, m, &RaBody::polygons);
    EXPECT_TRUE(RaTest::chain().empty());

    // Only a repeated vertex lost, nothing removed.
    RaModel n = twoBodies();
    n.addPolygon(1, polygonOf(1, {A, B, B, C}));
    // The polygon lost a vertex, but the result is false: it reports removed polygons, not changed
    // ones.
    EXPECT_FALSE(n.cleanPolygons());
    EXPECT_THAT(positions(n.polygons[0]->vertices), IsPoints(Points{A, B, C}));
}

TEST_F(RaModelTriangulationTest, CleanUpOfTexturedPolygonsKeepsTheSurvivorsCoordinates)
{
    RaModel m = twoBodies();
    m.addTexturedPolygon(1, texturedOf(1, {A, A, B, C}));
    m.addTexturedPolygon(1, texturedOf(1, {A, B, C, D}));
    m.addTexturedPolygon(2, texturedOf(2, {A, A}));
    RaVertex withEffect(B);
    withEffect.addEffect(new RaVertexFlexEffect(0.25f));
    // This polygon has no repeated vertex, and its effect must still be there after the pass.
    m.texturedPolygons[1]->vertices[1] = withEffect;

    EXPECT_TRUE(m.cleanTexturedPolygonList());
    ASSERT_EQ(m.texturedPolygons.size(), 2u);
    EXPECT_THAT(positions(m.texturedPolygons[0]->vertices), IsPoints(Points{A, B, C}));
    // Of the two equal vertices the first is kept, and with it the coordinate 0; the coordinate 1
    // goes with the second.
    EXPECT_EQ(coordS(*m.texturedPolygons[0]), (std::vector<float>{0, 2, 3}));
    EXPECT_EQ(m.texturedPolygons[0]->vertexCount, 3);
    EXPECT_EQ(coordS(*m.texturedPolygons[1]), (std::vector<float>{0, 1, 2, 3}));
    EXPECT_EQ(m.texturedPolygons[1]->vertices[1].effects.count, 1);
    EXPECT_EQ(m.bodies[2]->texturedPolygons.count, 0);
    expectListed(m.texturedPolygons, m, &RaBody::texturedPolygons);
    EXPECT_FALSE(m.cleanPolygons());
}

TEST_F(RaModelTriangulationTest, PolygonsBecomeFansOfTrianglesWithArea)
{
    RaModel m = twoBodies();
    RaPolygon quad = polygonOf(1, {A, B, C, D}, 7);
    // The flag shows how a polygon was handled: triangles cut from the quad have it reset to 0,
    // while a polygon copied whole keeps 1.
    quad.sFlag = 1;
    // C belongs to both triangles of the fan, so each needs its own copy of the effect, at
    // position 2 in A, B, C and at position 1 in A, C, D.
    quad.vertices[2].addEffect(new RaVertexFlex2Effect(0.5f, 2));
    m.addPolygon(1, quad);
    m.addPolygon(1, polygonOf(1, {A, B, RtPoint(2, 0, 0), RtPoint(3, 0, 0)}));  // collinear
    RaPolygon triangle = polygonOf(1, {A, B, C});
    triangle.sFlag = 1;
    m.addPolygon(1, triangle);
    m.addPolygon(1, polygonOf(1, {A, B}));
    m.addPolygon(2, polygonOf(2, {A, B, C}));

    m.triangulateBody(m.bodies[1]);
    const RaBody* b = m.bodies[1];
    // The quad gives 2, the collinear polygon none because its triangles have no area, and the
    // triangle and the two-vertex polygon 1 each: 2 + 0 + 1 + 1 = 4.
    ASSERT_EQ(b->polygons.count, 4);
    EXPECT_THAT(positions(b->polygons[0]->vertices), IsPoints(Points{A, B, C}));
    EXPECT_THAT(positions(b->polygons[1]->vertices), IsPoints(Points{A, C, D}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(b->polygons[i]->materialId, 7);
        EXPECT_EQ(b->polygons[i]->bodyId, 1);
        EXPECT_EQ(b->polygons[i]->sFlag, 0);
        EXPECT_EQ(b->polygons[i]->vertexCount, 3);
    }
    EXPECT_EQ(b->polygons[0]->vertices[2].effects.count, 1);
    EXPECT_EQ(b->polygons[1]->vertices[1].effects.count, 1);
    // Triangles and degenerate polygons are copied whole.
    EXPECT_EQ(b->polygons[2]->sFlag, 1);
    EXPECT_EQ(b->polygons[3]->vertices.count, 2);

    // The body's polygons come after those of the other bodies.
    ASSERT_EQ(m.polygons.size(), 5u);
    EXPECT_EQ(m.polygons[0]->bodyId, 2);
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(m.polygons[i], b->polygons[int(i) - 1]);
    expectListed(m.polygons, m, &RaBody::polygons);
}

TEST_F(RaModelTriangulationTest, TexturedTrianglesNeedThreeDifferentCorners)
{
    RaModel m = twoBodies();
    // Vertices 1 and 2 coincide: the triangle 0, 1, 2 goes, 0, 2, 3 stays.
    m.addTexturedPolygon(1, texturedOf(1, {A, B, B, D}));
    // Collinear corners pass: no area test for textured polygons.
    m.addTexturedPolygon(1, texturedOf(1, {A, B, RtPoint(2, 0, 0), RtPoint(3, 0, 0)}));

    m.triangulate();
    const RaBody* b = m.bodies[1];
    // The first polygon leaves one triangle and the second both of its own, which makes three.
    ASSERT_EQ(b->texturedPolygons.count, 3);
    EXPECT_THAT(positions(b->texturedPolygons[0]->vertices), IsPoints(Points{A, B, D}));
    EXPECT_EQ(coordS(*b->texturedPolygons[0]), (std::vector<float>{0, 2, 3}));
    EXPECT_EQ(coordS(*b->texturedPolygons[1]), (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(coordS(*b->texturedPolygons[2]), (std::vector<float>{0, 2, 3}));
    expectListed(m.texturedPolygons, m, &RaBody::texturedPolygons);
}

TEST_F(RaModelTriangulationTest, FlexiblePolygonsBecomeFansWithoutTests)
{
    RaModel m = twoBodies();
    RaFlexiblePolygon f;
    f.bodyId = 2;
    f.materialId = 4;
    f.otherBodyId = 1;
    // All five points lie on one line, yet no triangle may be dropped here. The mode i + 10 labels
    // each vertex so that the fan can be read back.
    for (int i = 0; i < 5; ++i) {
        RaFlexibleVertex v;
        v.setPoint(RtPoint(float(i), 0, 0));
        v.mode = i + 10;
        f.vertices.append(v);
    }
    m.flexiblePolygons.push_back(new RaFlexiblePolygon(f));
    m.bodies[2]->addFlexiblePolygon(m.flexiblePolygons.back());
    m.bodies[2]->compact();

    m.triangulate();
    const RaBody* b = m.bodies[2];
    ASSERT_EQ(b->flexiblePolygons.count, 3);
    // Triangle k joins the vertices 0, k + 1 and k + 2: for k = 1 the modes start with 10 and 12,
    // and the last x is 3.
    for (int k = 0; k < 3; ++k) {
        const RaFlexiblePolygon* t = b->flexiblePolygons[k];
        EXPECT_EQ(t->bodyId, 2);
        EXPECT_EQ(t->materialId, 4);
        EXPECT_EQ(t->otherBodyId, 1);
        ASSERT_EQ(t->vertices.count, 3);
        EXPECT_EQ(t->vertices[0].mode, 10);
        EXPECT_EQ(t->vertices[1].mode, 11 + k);
        EXPECT_EQ(t->vertices[2].x, float(k + 2));
    }
    expectListed(m.flexiblePolygons, m, &RaBody::flexiblePolygons);
}

// An error already on the chain used to stop the pass after the body's
// polygons were removed, leaving the body without them.
TEST_F(RaModelTriangulationTest, AnEarlierErrorLeavesTheBodyUntouched)
{
    RaModel m = twoBodies();
    m.addPolygon(1, polygonOf(1, {A, B, C, D}));
    m.addTexturedPolygon(1, texturedOf(1, {A, B, C, D}));
    RtGlobalError("earlier");
    // The chain is checked before anything is taken from the body, so both quads are still whole
    // and no second message is added.
    m.triangulate();
    ASSERT_EQ(m.bodies[1]->polygons.count, 1);
    EXPECT_EQ(m.bodies[1]->polygons[0]->vertices.count, 4);
    EXPECT_EQ(m.bodies[1]->texturedPolygons[0]->vertices.count, 4);
    EXPECT_EQ(m.polygons.size(), 1u);
    EXPECT_EQ(RaTest::chain(), (std::vector<std::string>{"earlier"}));

    RtGlobalStatus.clear();
    // A null body is accepted and changes nothing. With the chain empty again, the next call
    // splits each quad into two triangles.
    m.triangulateBody(nullptr);
    m.triangulate();
    EXPECT_EQ(m.bodies[1]->polygons.count, 2);
    EXPECT_EQ(m.bodies[1]->texturedPolygons.count, 2);
}

}  // namespace
