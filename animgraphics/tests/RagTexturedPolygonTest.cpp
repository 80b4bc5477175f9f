/*
 * Checks that textured polygons and strips keep each vertex paired with its texture coordinates
 * through building, reversal, splitting and drawing. The first two tests need only model data and
 * a vertex pool; the RagTexturedGl tests draw into a GL area and judge the result from feedback
 * items or from the current GL state. The pool is always created before the elements that use its
 * vertices, and so outlives them.
 */
#include "animgraphics/RagTexturedPolygon.h"

#include <GL/gl.h>

#include <array>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "animgraphics/RagVertex.h"
#include "animgraphics/tests/RagElementTestSupport.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"

namespace {

using RagTest::expectPoint;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

typedef std::pair<float, float> ST;

// Reads n entries without a check, so c must hold at least that many. Pairs have the equality and
// printing that the matchers need.
std::vector<ST> coordsOf(const RaTextureCoords* c, int n)
{
    std::vector<ST> out;
    for (int i = 0; i < n; ++i)
        out.push_back(ST(c[i].s, c[i].t));
    return out;
}

RtDArray<RaTextureCoords> coords(std::initializer_list<ST> pairs)
{
    RtDArray<RaTextureCoords> out;
    for (const ST& p : pairs)
        out.append(RaTextureCoords(p.first, p.second));
    return out;
}

class RagTexturedGl : public RagTest::OrthoArea {
protected:
    // A fixture member, so it lives until after the elements local to a test body are gone.
    RagTest::VertexPool pool;
};

std::array<float, 16> modelView()
{
    // Sixteen floats in GL's column order, with the translation in 12 to 14. Returned by value, so
    // a snapshot stays as it was while the matrix changes.
    std::array<float, 16> m;
    RgGlGetModelViewMatrix(m.data());
    return m;
}

}  // namespace

TEST(RagTexturedPolygon, BuildsFromTheModelWithSpriteFlagAndCoordinates)
{
    RagTest::VertexPool pool;
    RaTexturedPolygon model;
    RtDArray<RaVertex> vertices;
    for (const RtPoint& p : {RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(1, 1, 0)})
        vertices.append(RaVertex(p));
    model.setVertices(vertices);
    model.sFlag = 1;
    model.setTextureCoords(coords({{0, 0}, {0.5f, 0}}));  // one short
    RagTexturedPolygon polygon;
    polygon.build(model, pool.tree, pool.groups);
    EXPECT_EQ(polygon.kind, 4);
    EXPECT_EQ(polygon.sprite, 1);
    EXPECT_EQ(polygon.vertexCount, 3);
    expectPoint(polygon.normal, RtPoint(0, 0, 1));
    // Two pairs were given for three vertices: the third is filled with (0, 0) and has a proper
    // signature.
    EXPECT_THAT(coordsOf(polygon.texCoords, 3), ElementsAre(ST(0, 0), ST(0.5f, 0), ST(0, 0)));
    EXPECT_EQ(polygon.texCoords[2].signature, RaTextureCoords::Signature);

    // One pair too many this time; the first three are taken in order and (7, 8) has no vertex to
    // go to.
    polygon.setTexCoords(coords({{1, 2}, {3, 4}, {5, 6}, {7, 8}}));
    EXPECT_THAT(coordsOf(polygon.texCoords, 3), ElementsAre(ST(1, 2), ST(3, 4), ST(5, 6)));

    // Reversal keeps each vertex with its pair.
    RagVertex* first = polygon.vertices[0];
    polygon.reverse();
    EXPECT_EQ(polygon.vertices[2], first);
    EXPECT_THAT(coordsOf(polygon.texCoords, 3), ElementsAre(ST(5, 6), ST(3, 4), ST(1, 2)));
    expectPoint(polygon.normal, RtPoint(0, 0, -1));

    // A copy of the polygon part has no coordinates yet.
    RagTexturedPolygon copy(static_cast<const RagPolygon&>(polygon));
    // The cast selects the constructor from a plain RagPolygon, not the copy constructor, yet the
    // kind is that of a textured polygon.
    EXPECT_EQ(copy.kind, 4);
    EXPECT_EQ(copy.texCoords, nullptr);
    EXPECT_EQ(copy.hasAlpha, 0);
}

TEST(RagTexturedTMesh, StripOfFiveSplitsIntoThreeTexturedTriangles)
{
    RagTest::VertexPool pool;
    RaTexturedTMesh model;
    const RtPoint points[5] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}};
    RtDArray<RaTextureCoords> pairs;
    for (int i = 0; i < 5; ++i) {
        model.vertices.append(RaVertex(points[i]));
        model.swapFlags.append(0);
        // Each vertex gets a pair of its own, vertex 4 for example (0.4, 0.6), so a pair that
        // strays to another vertex shows up.
        pairs.append(RaTextureCoords(0.1f * i, 1 - 0.1f * i));
    }
    model.setTextureCoords(pairs);
    RagTexturedTMesh mesh;
    RagMaterial material;
    mesh.build(model, pool.tree, pool.groups);
    mesh.material = &material;
    EXPECT_EQ(mesh.kind, 6);

    RtDArray<RagTexturedPolygon*> triangles;
    mesh.splitIntoTriangles(triangles);
    ASSERT_EQ(triangles.count, 3);
    // The middle triangle is {2, 1, 3}, not {1, 2, 3}: the strip's winding alternates, and
    // swapping the first two corners keeps the normal at +z. Unswapped, (1, 0), (0, 1), (1, 1)
    // would run clockwise and give -z.
    const int order[3][3] = {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}};
    for (int k = 0; k < 3; ++k) {
        const RagTexturedPolygon& t = *triangles[k];
        EXPECT_EQ(t.kind, 4);
        EXPECT_EQ(t.material, &material);
        EXPECT_THAT(std::vector<RagVertex*>(t.vertices, t.vertices + 3),
                    ElementsAre(mesh.vertices[order[k][0]], mesh.vertices[order[k][1]], mesh.vertices[order[k][2]]));
        // Computed with the same float expression as the model's pairs, since the comparison is
        // exact.
        std::vector<ST> expected;
        for (int j : order[k])
            expected.push_back(ST(0.1f * j, 1 - 0.1f * j));
        EXPECT_THAT(coordsOf(t.texCoords, 3), ElementsAreArray(expected)) << "triangle " << k;
        expectPoint(t.normal, RtPoint(0, 0, 1));
        // The split hands out heap objects that the caller must delete.
        delete triangles[k];
    }

    // Reversal keeps each vertex with its pair; short strips split into nothing.
    RagVertex* last = mesh.vertices[4];
    mesh.reverse();
    EXPECT_EQ(mesh.vertices[0], last);
    EXPECT_FLOAT_EQ(mesh.texCoords[0].s, 0.4f);
    RagTexturedTMesh empty;
    RtDArray<RagTexturedPolygon*> none;
    empty.splitIntoTriangles(none);
    EXPECT_EQ(none.count, 0);
    // The material is declared after the mesh and so destroyed before it; clearing the pointer
    // keeps the mesh from outliving what it refers to.
    mesh.material = nullptr;
}

TEST_F(RagTexturedGl, TexturedStripsDrawAlsoWithSwaps)
{
    RagTexturedTMesh mesh;
    mesh.setVertices(pool.list({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}), RtDArray<int>{1, 0, 0, 0});
    mesh.setTexCoords(coords({{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    for (auto draw : {&Rag_BodyElement::draw, &Rag_BodyElement::drawFlat, &Rag_BodyElement::drawOutline}) {
        auto items = RgTest::itemsOf(RgTest::feedback([&] { (mesh.*draw)(); }), GL_POLYGON_TOKEN);
        // Four vertices make two triangles. The assertion also guards the access to items[1]
        // below.
        ASSERT_EQ(items.size(), 2u);
        // Of the four pairs only (1, 1) adds up to 2, so the last corner of the second triangle
        // must be the fourth vertex.
        EXPECT_FLOAT_EQ(items[1].vertices[2].tex[0] + items[1].vertices[2].tex[1], 1.0f + (1.0f * 1));
    }
    // The untextured form is the plain strip's, which does not draw swaps.
    EXPECT_THAT(RgTest::feedback([&] { mesh.drawUntextured(); }), IsEmpty());
}

TEST_F(RagTexturedGl, UntexturedDrawingSendsNoCoordinates)
{
    RagTexturedPolygon polygon;
    polygon.setVertices(pool.list({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}));
    // One pair for all corners, so the coordinate left current after drawing does not depend on
    // which corner was sent last.
    polygon.setTexCoords(coords({{0.25f, 0.5f}, {0.25f, 0.5f}, {0.25f, 0.5f}}));
    GLfloat t[4];
    // No vertex has a 9, so finding it afterwards means that no coordinate was sent.
    glTexCoord2f(9, 9);
    polygon.drawUntextured();
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, t);
    EXPECT_EQ(t[0], 9);
    for (auto draw : {&Rag_BodyElement::draw, &Rag_BodyElement::drawFlat}) {
        // Set again for each form, or the second could pass on what the first left behind.
        glTexCoord2f(9, 9);
        (polygon.*draw)();
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, t);
        EXPECT_EQ(t[0], 0.25f);
        EXPECT_EQ(t[1], 0.5f);
    }
}

TEST_F(RagTexturedGl, SpritesTurnTowardTheViewerAboutTheirUpAxis)
{
    // A 2 x 2 quad in the xy plane around (2, 0, 0).
    RagTexturedPolygon sprite;
    sprite.setVertices(pool.list({{1, -1, 0}, {3, -1, 0}, {3, 1, 0}, {1, 1, 0}}));
    sprite.setTexCoords(coords({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    sprite.sprite = 1;
    RagTexturedPolygon plain(static_cast<const RagPolygon&>(sprite));
    // The sprite flag comes over with the polygon part and must be cleared; the coordinates do not
    // and are set anew.
    plain.sprite = 0;
    plain.setTexCoords(coords({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));

    // The view turned 60 degrees about the vertical.
    RgGlTranslate(1, 0.5f, 0);
    RgGlRotateY(1.0471976f);
    const std::array<float, 16> before = modelView();
    const int depth = RgGlGetMatrixStackDepth(0);
    // Where the centre lands in the window: x and y of (2, 0, 0) through
    // the matrix, 32 pixels a unit.
    const float cx = 2 * before[0] + before[12], cy = 2 * before[1] + before[13];

    auto extentOf = [&](const RagTexturedPolygon& p) {
        auto items = RgTest::itemsOf(RgTest::feedback([&] { p.draw(); }), GL_POLYGON_TOKEN);
        // The limits start inside out. If nothing is drawn they stay so, and the width comes out
        // hugely negative instead of passing for a real one.
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f, minZ = 1e9f, maxZ = -1e9f;
        for (const auto& item : items)
            for (const auto& v : item.vertices) {
                const RtPoint w = world(v);
                minX = std::min(minX, w.x), maxX = std::max(maxX, w.x);
                minY = std::min(minY, w.y), maxY = std::max(maxY, w.y);
                minZ = std::min(minZ, w.z), maxZ = std::max(maxZ, w.z);
            }
        return std::array<float, 6>{minX, maxX, minY, maxY, minZ, maxZ};
    };
    // Both use the matrix as it stands, the sprite first, so a sprite that left its turn behind
    // would spoil the plain quad's numbers too.
    const std::array<float, 6> turned = extentOf(sprite), flat = extentOf(plain);
    // Seen square on, centred where it was, all corners at one depth.
    EXPECT_NEAR(turned[1] - turned[0], 2, 2e-3f);
    EXPECT_NEAR(turned[3] - turned[2], 2, 2e-3f);
    EXPECT_NEAR((turned[0] + turned[1]) / 2, cx, 2e-3f);
    EXPECT_NEAR((turned[2] + turned[3]) / 2, cy, 2e-3f);
    EXPECT_NEAR(turned[5] - turned[4], 0, 2e-3f);
    // Unturned it is seen at 60 degrees: half as wide.
    EXPECT_NEAR(flat[1] - flat[0], 1, 2e-3f);
    EXPECT_NEAR((flat[0] + flat[1]) / 2, cx, 2e-3f);

    // Compared exactly, without a tolerance: drawing has to put the old matrix back, not one that
    // is nearly equal.
    EXPECT_EQ(modelView(), before);
    EXPECT_EQ(RgGlGetMatrixStackDepth(0), depth);

    // Up along the eye's x axis: no turn to make, drawn as it is.
    RgGlLoadIdentity();
    RgGlRotateZ(1.5707964f);
    RgGlRotateY(0.5f);  // about the up axis itself, which stays along x
    const std::array<float, 16> sideways = modelView();
    // Elements 4 to 6 tell where the model's y axis points in eye space. A 4 of size 1 confirms
    // that up lies along the eye's x axis, which the comparison below relies on.
    ASSERT_NEAR(std::fabs(sideways[4]), 1, 1e-4f);
    const std::array<float, 6> a = extentOf(sprite), b = extentOf(plain);
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(a[k], b[k], 1e-3f) << k;
    EXPECT_EQ(modelView(), sideways);
}
