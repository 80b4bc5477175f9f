/*
 * Checks the pieces a body is made of (polygons, lines, triangle strips and bones): how they take
 * vertices, turn round, report their extent and draw. Elements hold pointers into a vertex pool,
 * so elements built with the same pool share corners, and moving a vertex or giving it an effect
 * shows in all of them. Building from model data is tested apart from setting ready-made vertices,
 * because only building looks vertices up by position. The drawing tests read GL feedback and the
 * current GL state instead of pixels.
 */
#include "animgraphics/RagBodyElement.h"

#include <GL/gl.h>

#include <cfloat>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "animgraphics/RagBone.h"
#include "animgraphics/RagFlexiblePolygon.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagTexturedPolygon.h"
#include "animgraphics/RagVertex.h"
#include "animgraphics/tests/RagElementTestSupport.h"
#include "model/RaFlexiblePolygon.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"

namespace {

using RagTest::expectPoint;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The flexible kind leaves two operations to a subclass.
class TestFlexiblePolygon : public RagFlexiblePolygon {
public:
    bool hasVertexEffects() const override { return false; }
    void reverse() override {}
};

// Holds the pointers themselves, so comparing two results tests for the same vertices, not for
// equal positions.
std::vector<const RagVertex*> verticesOf(RagVertex* const* v, int n) { return std::vector<const RagVertex*>(v, v + n); }

std::vector<int> flagsOf(const RagTMesh& m) { return std::vector<int>(m.swapFlags, m.swapFlags + m.vertexCount); }

RaPolygon modelPolygon(std::initializer_list<RtPoint> points)
{
    RaPolygon p;
    RtDArray<RaVertex> vertices;
    for (const RtPoint& q : points)
        vertices.append(RaVertex(q));
    p.setVertices(vertices);
    return p;
}

// Minimum then maximum for x, y and z, the order of the expected lists in the tests.
std::vector<float> extentOf(const Rag_BodyElement& e)
{
    return {e.minX(), e.maxX(), e.minY(), e.maxY(), e.minZ(), e.maxZ()};
}

class RagElementGl : public RagTest::OrthoArea {
protected:
    // Lives as long as the fixture, so the vertices outlast the elements that a test declares as
    // locals.
    RagTest::VertexPool pool;
};

}  // namespace

TEST(RagBodyElement, ElementsWithoutVerticesHaveTheEmptyExtent)
{
    RagPolygon polygon;
    RagLine line;
    RagTMesh mesh;
    RagTexturedPolygon texturedPolygon;
    RagTexturedTMesh texturedMesh;
    RagBone bone;  // never built
    TestFlexiblePolygon flexible;
    // Each minimum starts at the largest float and each maximum at its negative, so the first real
    // coordinate replaces both, and joining an empty element to a box leaves the box unchanged.
    const std::vector<float> empty = {FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX};
    struct Case {
        const Rag_BodyElement& element;
        int kind;
    } cases[] = {{polygon, 0}, {line, 8}, {mesh, 5}, {texturedPolygon, 4}, {texturedMesh, 6}, {bone, 7}, {flexible, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.element.kind, c.kind);
        EXPECT_EQ(extentOf(c.element), empty) << "kind " << c.kind;
        EXPECT_FALSE(c.element.hasVertexEffects()) << "kind " << c.kind;
        // No vertices and no material is still a valid state.
        EXPECT_TRUE(c.element.isValid()) << "kind " << c.kind;
    }
}

TEST(RagBodyElement, ValidityAndVertexLists)
{
    RagTest::VertexPool pool;
    RagPolygon polygon;
    polygon.setVertices(pool.list({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    RagLine line;
    line.setVertices(pool.list({{0, 0, 0}, {1, 0, 0}}));
    RagTMesh mesh;
    RtDArray<int> noSwaps = {0, 0, 0, 0};
    mesh.setVertices(pool.list({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}), noSwaps);

    // A value no count can have, so that the checks show whether vertexList wrote to it.
    int count = -5;
    EXPECT_EQ(polygon.vertexList(count), polygon.vertices);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(mesh.vertexList(count), mesh.vertices);
    EXPECT_EQ(count, 4);
    count = -5;
    // A line hands out no list and leaves the count as it was. Callers have to test the pointer
    // before they use the count.
    EXPECT_EQ(line.vertexList(count), nullptr);
    EXPECT_EQ(count, -5);

    RagMaterial material;
    // Validity covers the element's own signature and, when a material is set, the tag of that
    // material. Each is spoiled in turn.
    polygon.material = &material;
    EXPECT_TRUE(polygon.isValid());
    material.tag = 0;
    EXPECT_FALSE(polygon.isValid());
    // Put back first, so that the next failure can come from the signature alone.
    material.tag = RagMaterial::Tag;
    polygon.signature = 0;
    EXPECT_FALSE(polygon.isValid());

    // A copy shares the vertices and the material.
    polygon.signature = Rag_BodyElement::Signature;
    RagPolygon copy(polygon);
    EXPECT_EQ(copy.kind, 0);
    EXPECT_EQ(copy.material, &material);
    // The copy has its own array with the same vertex pointers in it, so reversing one does not
    // reorder the other.
    EXPECT_NE(copy.vertices, polygon.vertices);
    EXPECT_EQ(verticesOf(copy.vertices, 3), verticesOf(polygon.vertices, 3));
    // The material is declared after the polygon and destroyed before it, so the pointer is
    // dropped while it is still good. The copy goes before the material and can keep it.
    polygon.material = nullptr;
}

TEST(RagBodyElement, PolygonNormalAndReversal)
{
    RagTest::VertexPool pool;
    RagPolygon square;
    RtDArray<RagVertex*> corners = pool.list({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    square.setVertices(corners);
    // setVertices works out the normal by itself; the test makes no separate call for it.
    expectPoint(square.normal, RtPoint(0, 0, 1));
    EXPECT_EQ(extentOf(square), (std::vector<float>{0, 1, 0, 1, 0, 0}));

    // Reversing changes the order of the pointers and turns the normal with it. The vertices stay
    // where they are.
    square.reverse();
    EXPECT_THAT(verticesOf(square.vertices, 4), ElementsAre(corners[3], corners[2], corners[1], corners[0]));
    expectPoint(square.normal, RtPoint(0, 0, -1));

    RagLine line;
    RtDArray<RagVertex*> points = pool.list({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}});
    line.setVertices(points);
    line.reverse();
    EXPECT_THAT(verticesOf(line.vertices, 3), ElementsAre(points[2], points[1], points[0]));
}

// Six corners with (1, 1, 0) in common give five pool entries. The first element built creates the
// shared vertex, effects included, and the second takes it as it is, although its own model corner
// has no effect.
TEST(RagBodyElement, PolygonsOfABodyShareTheirCornerVertices)
{
    RagTest::VertexPool pool;
    RaPolygon a = modelPolygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    RaPolygon b = modelPolygon({{1, 1, 0}, {2, 1, 0}, {2, 2, 0}});
    a.vertices[2].addEffect(new RaVertexFlexEffect(0.5f));  // the first at (1, 1, 0) wins
    RagPolygon first, second;
    first.build(a, pool.tree, pool.groups);
    second.build(b, pool.tree, pool.groups);
    EXPECT_EQ(pool.tree.count, 5);
    ASSERT_EQ(first.vertices[2], second.vertices[0]);
    EXPECT_TRUE(first.hasVertexEffects());
    EXPECT_TRUE(second.hasVertexEffects());
    expectPoint(second.normal, RtPoint(0, 0, 1));

    // Moving the shared vertex moves both polygons.
    first.vertices[2]->z = 3;
    // The extent is read from the vertices on each call, so it follows the move with nothing to
    // refresh.
    EXPECT_EQ(first.maxZ(), 3);
    EXPECT_EQ(second.maxZ(), 3);
}

TEST(RagBodyElement, FlexiblePolygonsMarkTheirFlexingVertices)
{
    RagTest::VertexPool pool;
    RaFlexiblePolygon model;
    const RtPoint corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // One value of each sort: zero, negative and positive. On a plain polygon only the negative
    // one leaves an effect; the index 2 is dropped without a trace.
    const int modes[3] = {0, -1, 2};
    for (int i = 0; i < 3; ++i) {
        RaFlexibleVertex v;
        v.setPoint(corners[i]);
        v.mode = modes[i];
        model.vertices.append(v);
    }
    // As a plain polygon: a negative flexible index gives a full flex.
    RagPolygon plain;
    plain.buildFromFlexible(model, pool.tree, pool.groups);
    ASSERT_EQ(plain.vertexCount, 3);
    EXPECT_FALSE(plain.vertices[0]->hasEffects());
    ASSERT_EQ(plain.vertices[1]->effects.count, 1);
    EXPECT_EQ(plain.vertices[1]->effects[0]->kind, Ra_VertexEffect::Flex);
    EXPECT_EQ(static_cast<RagVertexFlexEffect*>(plain.vertices[1]->effects[0])->weight, 1.0f);
    EXPECT_FALSE(plain.vertices[2]->hasEffects());
    expectPoint(plain.normal, RtPoint(0, 0, 1));

    // The flexible kind keeps the indices; in another body's pool its
    // vertices weld with each other only.
    RagTest::VertexPool other;
    TestFlexiblePolygon a, b;
    a.build(model, other.tree, other.groups);
    b.build(model, other.tree, other.groups);
    // Two builds of the same three-corner model leave three vertices, not six.
    EXPECT_EQ(other.tree.count, 3);
    EXPECT_EQ(a.vertices[1], b.vertices[1]);
    EXPECT_EQ(a.vertices[1]->flexibleIndex, -1);
    EXPECT_EQ(a.vertices[2]->flexibleIndex, 2);
    EXPECT_EQ(a.minX(), 0);
    EXPECT_EQ(a.maxY(), 1);

    // Where the pool holds a plain vertex, the flexible polygon keeps its own.
    TestFlexiblePolygon c;
    c.build(model, pool.tree, pool.groups);
    // The count does not grow, so the vertices that c makes for itself stay out of the pool, which
    // still finds the plain ones at these positions.
    EXPECT_EQ(pool.tree.count, 3);
    EXPECT_NE(static_cast<RagVertex*>(c.vertices[0]), plain.vertices[0]);
    EXPECT_EQ(c.vertices[1]->flexibleIndex, -1);
}

// A flag acts on the triangle after its vertex. Without one the strip drops its oldest corner:
// after (0, 1, 2) it keeps 1 and 2 and gives (2, 1, 3). With a flag at 2 it keeps 0 and 2 and
// gives (0, 2, 3). A flag on the last vertex has no triangle left to change.
TEST(RagBodyElement, StripTrianglesFollowTheSwapFlags)
{
    RagTest::VertexPool pool;
    // (0,0,0), (1,0,0), (0,1,0), (1,1,0), (0,2,0): every triangle faces +z
    // without swaps; swaps at 3 and 4 fan the strip round vertex 1.
    RtDArray<RagVertex*> vertices = pool.list({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}});
    struct Case {
        const char* what;
        RtDArray<int> swaps;
        std::vector<int> corners;
    } cases[] = {
        {"no swaps", {0, 0, 0, 0, 0}, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {"swaps at 3 and 4", {0, 0, 0, 1, 1}, {0, 1, 2, 2, 1, 3, 3, 1, 4}},
        {"swap at 2", {0, 0, 1, 0, 0}, {0, 1, 2, 0, 2, 3, 3, 2, 4}},
    };
    for (const Case& c : cases) {
        RagTMesh mesh;
        mesh.setVertices(vertices, c.swaps);
        RtDArray<int> corners;
        // Fills the list with positions in the strip, three for each triangle, not with vertex
        // pointers.
        mesh.stripTriangles(corners);
        EXPECT_THAT(std::vector<int>(corners.data, corners.data + corners.count), ElementsAreArray(c.corners))
            << c.what;

        RtDArray<RagPolygon> triangles;
        mesh.splitIntoPolygons(triangles);
        ASSERT_EQ(triangles.count, 3) << c.what;
        for (int k = 0; k < 3; ++k) {
            const RagPolygon& t = triangles[k];
            EXPECT_THAT(verticesOf(t.vertices, 3),
                        ElementsAre(vertices[c.corners[3 * k]], vertices[c.corners[3 * k + 1]],
                                    vertices[c.corners[3 * k + 2]]))
                << c.what;
            // Triangle k is completed by vertex k + 2, and its normal is stored at that place.
            // Five vertices give three triangles, with normals at 2, 3 and 4.
            expectPoint(t.normal, mesh.faceNormals[k + 2]);
        }
    }
}

TEST(RagBodyElement, StripFaceNormals)
{
    RagTest::VertexPool pool;
    RtDArray<RagVertex*> four = pool.list({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    RagTMesh mesh;
    mesh.setVertices(four, RtDArray<int>{0, 0, 0, 0});
    EXPECT_FALSE(mesh.hasSwaps);
    // Places 0 and 1 complete no triangle but still carry a usable normal.
    for (int i = 0; i < 4; ++i)
        expectPoint(mesh.faceNormals[i], RtPoint(0, 0, 1));

    // A swap flag at 0 or 1 marks the strip but leaves its normals.
    for (int at : {0, 1}) {
        RtDArray<int> flags = {0, 0, 0, 0};
        flags[at] = 1;
        RagTMesh swapped;
        swapped.setVertices(four, flags);
        // A flag anywhere sets hasSwaps, even one that changes no triangle, and that alone decides
        // whether the strip is drawn.
        EXPECT_TRUE(swapped.hasSwaps) << at;
        for (int i = 0; i < 4; ++i)
            expectPoint(swapped.faceNormals[i], RtPoint(0, 0, 1));
    }

    // Fewer than three vertices: zero normals and no triangles.
    RagTMesh shortStrip;
    // The flag list may be shorter than the vertex list, and the normals still get one place for
    // each vertex.
    shortStrip.setVertices(pool.list({{0, 0, 0}, {1, 0, 0}}), RtDArray<int>{0});
    for (int i = 0; i < 2; ++i)
        expectPoint(shortStrip.faceNormals[i], RtPoint());
    RtDArray<RagPolygon> none;
    shortStrip.splitIntoPolygons(none);
    EXPECT_EQ(none.count, 0);

    // Reversal: vertices and flags in step, normals negated where they stand.
    RagTMesh turned;
    // A single flag at one end shows that the flags turn round with the vertices: {1, 0, 0, 0}
    // becomes {0, 0, 0, 1}.
    turned.setVertices(four, RtDArray<int>{1, 0, 0, 0});
    turned.reverse();
    EXPECT_THAT(verticesOf(turned.vertices, 4), ElementsAre(four[3], four[2], four[1], four[0]));
    EXPECT_THAT(flagsOf(turned), ElementsAre(0, 0, 0, 1));
    for (int i = 0; i < 4; ++i)
        expectPoint(turned.faceNormals[i], RtPoint(0, 0, -1));
}

TEST(RagBodyElement, BuildingAStripFromTheModel)
{
    RagTest::VertexPool pool;
    // The last corner repeats the first, so the strip has four places but only three pool
    // vertices, and places 0 and 3 hold the same pointer.
    RaTMesh model;
    for (const RtPoint& p : {RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(0, 1, 0), RtPoint(0, 0, 0)})
        model.vertices.append(RaVertex(p));
    model.swapFlags = RtDArray<int>{0, 0, 0};  // one short: the last counts as 0
    RagTMesh mesh;
    mesh.build(model, pool.tree, pool.groups);
    ASSERT_EQ(mesh.vertexCount, 4);
    EXPECT_EQ(mesh.vertices[0], mesh.vertices[3]);
    EXPECT_EQ(pool.tree.count, 3);
    EXPECT_THAT(flagsOf(mesh), ElementsAre(0, 0, 0, 0));
    EXPECT_FALSE(mesh.hasSwaps);
    expectPoint(mesh.faceNormals[0], RtPoint(0, 0, 1));
}

// The effects start on body 3 and must all name body 9 afterwards. The calls go through base
// pointers, so each kind has to reach its own vertices.
TEST(RagBodyElement, RemappingFlex2BodiesReachesEveryVertex)
{
    RagTest::VertexPool pool;
    auto withFlex2 = [&](float x) {
        RagVertex* v = pool.vertex(x, 0, 0);
        v->addEffect(new RagVertexFlex2Effect(0.5f, 3));
        return v;
    };
    // Relies on the Flex2 effect being the first and only one on the vertex; the cast does not
    // check the kind.
    auto bodyOf = [](const RagVertex* v) { return static_cast<const RagVertexFlex2Effect*>(v->effects[0])->bodyId; };
    RagPolygon polygon;
    polygon.setVertices(RtDArray<RagVertex*>{withFlex2(0), withFlex2(1), withFlex2(2)});
    RagLine line;
    line.setVertices(RtDArray<RagVertex*>{withFlex2(3), withFlex2(4)});
    RagTMesh mesh;
    mesh.setVertices(RtDArray<RagVertex*>{withFlex2(5), withFlex2(6), withFlex2(7)}, RtDArray<int>{0, 0, 0});
    Rag_BodyElement* elements[3] = {&polygon, &line, &mesh};
    for (Rag_BodyElement* e : elements)
        e->remapFlex2Body(3, 9);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bodyOf(polygon.vertices[i]), 9);
        EXPECT_EQ(bodyOf(mesh.vertices[i]), 9);
    }
    EXPECT_EQ(bodyOf(line.vertices[1]), 9);
}

TEST_F(RagElementGl, PolygonsDrawWithVertexOrFaceNormalsAndOutlineInWhite)
{
    RagPolygon polygon;
    // Three different vertex normals, none equal to the face normal. GL keeps the last normal
    // sent, so reading it after a draw shows which kind was used: that of the third corner, or (0,
    // 0, 1) for the flat form.
    polygon.setVertices(RtDArray<RagVertex*>{pool.vertex(0, 0, 0, {1, 0, 0}), pool.vertex(2, 0, 0, {0, 1, 0}),
                                             pool.vertex(0, 2, 0, {0.6f, 0.8f, 0})});
    GLfloat n[3];
    polygon.draw();
    glGetFloatv(GL_CURRENT_NORMAL, n);
    expectPoint(RtPoint(n[0], n[1], n[2]), RtPoint(0.6f, 0.8f, 0));
    polygon.drawFlat();
    glGetFloatv(GL_CURRENT_NORMAL, n);
    expectPoint(RtPoint(n[0], n[1], n[2]), RtPoint(0, 0, 1));

    auto filled = RgTest::itemsOf(RgTest::feedback([&] { polygon.draw(); }), GL_POLYGON_TOKEN);
    ASSERT_EQ(filled.size(), 1u);
    ASSERT_EQ(filled[0].vertices.size(), 3u);
    // The centre does not depend on the corner at which feedback starts. Here it is (0 + 2 + 0) /
    // 3 in both x and y.
    RtPoint centre;
    for (const auto& v : filled[0].vertices)
        centre += world(v) * (1.0f / 3);
    expectPoint(centre, RtPoint(2.0f / 3, 2.0f / 3, 0), 1e-3f);

    // Blue is made current first, so a red component of 1 in the outline can only come from the
    // outline setting its own colour.
    glColor3f(0, 0, 1);
    auto outline = RgTest::itemsOf(RgTest::feedback([&] { polygon.drawOutline(); }), GL_LINE_TOKEN);
    ASSERT_EQ(outline.size(), 3u);  // closed
    EXPECT_EQ(outline[0].vertices[0].colour[0], 1.0f);
    EXPECT_EQ(outline[0].vertices[0].colour[2], 1.0f);
}

TEST_F(RagElementGl, LinesDrawOpenAndOutlineClosed)
{
    RagLine line;
    line.setVertices(pool.list({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 2, 0}}));
    line.lineWidth = 3;
    // Reset before each form, so that the width read afterwards shows whether that form changed
    // it.
    RgGlSetLineWidth(1);
    auto open = RgTest::itemsOf(RgTest::feedback([&] { line.draw(); }), GL_LINE_TOKEN);
    EXPECT_EQ(open.size(), 3u);
    EXPECT_EQ(RgGlGetLineWidth(), 3);

    RgGlSetLineWidth(1);
    auto flat = RgTest::itemsOf(RgTest::feedback([&] { line.drawFlat(); }), GL_LINE_TOKEN);
    EXPECT_EQ(flat.size(), 3u);
    EXPECT_EQ(RgGlGetLineWidth(), 1);  // the flat form keeps the width

    auto closed = RgTest::itemsOf(RgTest::feedback([&] { line.drawOutline(); }), GL_LINE_TOKEN);
    // Four points make three segments when open. The closed form adds a fourth, which ends at the
    // first point.
    ASSERT_EQ(closed.size(), 4u);
    expectPoint(world(closed[3].vertices[1]), RtPoint(0, 0, 0), 1e-3f);
}

TEST_F(RagElementGl, StripsWithSwapsAreNotDrawn)
{
    RtDArray<RagVertex*> four = pool.list({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    // Turned away from the face normal (0, 0, 1), so that the two forms can be told apart at the
    // end.
    for (int v = 0; v < 4; ++v)
        four[v]->normal = RtPoint(0, 1, 0);
    RagTMesh plain, swapped;
    plain.setVertices(four, RtDArray<int>{0, 0, 0, 0});
    // The flag at 0 alters no triangle, yet it is enough to stop all three forms from drawing.
    swapped.setVertices(four, RtDArray<int>{1, 0, 0, 0});
    const std::function<void(const RagTMesh&)> draws[3] = {
        [](const RagTMesh& m) { m.draw(); }, [](const RagTMesh& m) { m.drawFlat(); },
        [](const RagTMesh& m) { m.drawOutline(); }};
    for (int k = 0; k < 3; ++k) {
        // Four vertices give two triangles in each form. The outline also feeds back polygons
        // here, not lines as it does for a single polygon.
        EXPECT_EQ(RgTest::itemsOf(RgTest::feedback([&] { draws[k](plain); }), GL_POLYGON_TOKEN).size(), 2u) << k;
        EXPECT_THAT(RgTest::feedback([&] { draws[k](swapped); }), IsEmpty()) << k;
    }
    // The flat form gives each vertex its face normal, the plain one the
    // vertex normal.
    GLfloat n[3];
    plain.drawFlat();
    glGetFloatv(GL_CURRENT_NORMAL, n);
    expectPoint(RtPoint(n[0], n[1], n[2]), RtPoint(0, 0, 1));
    plain.draw();
    glGetFloatv(GL_CURRENT_NORMAL, n);
    expectPoint(RtPoint(n[0], n[1], n[2]), RtPoint(0, 1, 0));
}
