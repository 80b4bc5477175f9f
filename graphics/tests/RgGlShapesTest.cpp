#include "graphics/RgGlShapes.h"

#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"

namespace {

// An orthographic view of x in [-10, 10], y in [-7.5, 7.5], z in [-100, 100]
// on the 640 x 480 window, so that feedback maps back to world points.
class RgGlShapes : public RgGlAreaTest
{
protected:
    void SetUp() override
    {
        RgGlAreaTest::SetUp();
        RgGlSetMatrixMode(1);
        RgGlLoadIdentity();
        RgGlOrtho(-10, 10, -7.5f, 7.5f, -100, 100);
        RgGlSetMatrixMode(0);
        RgGlLoadIdentity();
    }

    static RtPoint world(const RgTest::FeedbackVertex& v)
    {
        return RtPoint(v.x / 32 - 10, v.y / 32 - 7.5f, -(2 * v.z - 1) * 100);
    }
};

void expectPointNear(const RtPoint& a, const RtPoint& b, float tolerance = 2e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

float dot(const RtPoint& a, const RtPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace

TEST(RgGlShapeMath, UnitVectors)
{
    float v[3] = {3, 0, 4};
    RgUnitNormal(v, v); // in place
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
    float w[3] = {0, -2, 0};
    RgNormalizeVector(w);
    EXPECT_FLOAT_EQ(w[1], -1.0f);
}

TEST_F(RgGlShapes, FacetHasTheRightHandNormal)
{
    RgDrawFacet(RtPoint(0, 0, 0), RtPoint(2, 0, 0), RtPoint(0, 2, 0));
    GLfloat n[3];
    glGetFloatv(GL_CURRENT_NORMAL, n);
    EXPECT_FLOAT_EQ(n[0], 0);
    EXPECT_FLOAT_EQ(n[2], 1);
    RgDrawFacet(RtPoint(0, 0, 0), RtPoint(0, 0, 3), RtPoint(3, 0, 0));
    glGetFloatv(GL_CURRENT_NORMAL, n);
    EXPECT_FLOAT_EQ(n[1], 1);
}

TEST_F(RgGlShapes, CubeFacesComeInOrderWithOutwardNormals)
{
    // One directional light: a face's lit colour is n . L, so the feedback
    // colours give each face's normal in drawing order.
    const float length = std::sqrt(14.0f);
    const GLfloat light[4] = {1 / length, 2 / length, 3 / length, 0};
    const GLfloat zero[4] = {0, 0, 0, 1}, one[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, zero);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, zero);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, one);
    glEnable(GL_LIGHTING);
    RgGlEnableLight(0);

    auto items = RgTest::itemsOf(RgTest::feedback([] { RgDrawCube(RtPoint(1, 2, 3), 2); }),
                                 GL_POLYGON_TOKEN);
    // Mesa's feedback gives each quad as two triangles.
    ASSERT_EQ(items.size(), 12u);
    const RtPoint normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0},
                                {1, 0, 0},  {0, 1, 0}, {0, -1, 0}};
    const RtPoint l(light[0], light[1], light[2]);
    for (size_t i = 0; i < 12; ++i) {
        int f = int(i / 2);
        float lit = std::max(0.0f, dot(normals[f], l));
        EXPECT_NEAR(items[i].vertices[0].colour[0], lit, 1e-3f) << "face " << f;
        for (const auto& v : items[i].vertices) {
            RtPoint p = world(v);
            // On the face's plane, a corner of centre +- 2.
            EXPECT_NEAR(dot(p - RtPoint(1, 2, 3), normals[f]), 2, 2e-3f);
            EXPECT_NEAR(std::fabs(p.x - 1), 2, 2e-3f);
            EXPECT_NEAR(std::fabs(p.y - 2), 2, 2e-3f);
        }
    }
    glDisable(GL_LIGHTING);

    // Counter-clockwise from outside: seen obliquely, back-face culling
    // leaves the three faces that look at the viewer.
    RgGlRotateX(0.4f);
    RgGlRotateY(-0.6f);
    RgGlSetBackFaceCulling(true);
    items = RgTest::itemsOf(RgTest::feedback([] { RgDrawCube(RtPoint(), 1); }), GL_POLYGON_TOKEN);
    EXPECT_EQ(items.size(), 6u);
    RgGlSetBackFaceCulling(false);
}

TEST_F(RgGlShapes, ColouredCubeTakesItsColoursFaceByFace)
{
    // Arguments: +x, +y, +z, -x, -y, size, -z; faces drawn -z, +z, -x, +x, +y, -y.
    auto items = RgTest::itemsOf(RgTest::feedback([] {
                                     RgDrawColoredCube(RtPoint(), 0x000001, 0x000002, 0x000003,
                                                       0x000004, 0x000005, 1, 0x000006);
                                 }),
                                 GL_POLYGON_TOKEN);
    ASSERT_EQ(items.size(), 12u); // two triangles a face
    const int reds[6] = {6, 3, 4, 1, 2, 5};
    for (size_t i = 0; i < 12; ++i)
        EXPECT_NEAR(items[i].vertices[0].colour[0] * 255, reds[i / 2], 1e-2f) << "face " << i / 2;
}

TEST_F(RgGlShapes, WireCubeDrawsTheTwelveEdges)
{
    auto lines = RgTest::itemsOf(RgTest::feedback([] { RgDrawWireCube(RtPoint(1, 1, 1), 2); }),
                                 GL_LINE_TOKEN);
    ASSERT_EQ(lines.size(), 12u);
    std::set<std::pair<int, int>> edges;
    auto cornerIndex = [&](const RgTest::FeedbackVertex& v) {
        RtPoint p = world(v) - RtPoint(1, 1, 1);
        EXPECT_NEAR(std::fabs(p.x), 2, 2e-3f);
        EXPECT_NEAR(std::fabs(p.y), 2, 2e-3f);
        EXPECT_NEAR(std::fabs(p.z), 2, 2e-3f);
        return (p.x > 0) | (p.y > 0) << 1 | (p.z > 0) << 2;
    };
    for (const auto& line : lines) {
        int a = cornerIndex(line.vertices[0]), b = cornerIndex(line.vertices[1]);
        int differing = a ^ b;
        EXPECT_TRUE(differing == 1 || differing == 2 || differing == 4) << a << "-" << b;
        edges.insert({std::min(a, b), std::max(a, b)});
    }
    EXPECT_EQ(edges.size(), 12u);
}

TEST_F(RgGlShapes, CrossMarkerAndCircle)
{
    auto lines = RgTest::itemsOf(RgTest::feedback([] { RgDrawCross(RtPoint(1, 2, 3), 0.5f); }),
                                 GL_LINE_TOKEN);
    ASSERT_EQ(lines.size(), 3u);
    expectPointNear(world(lines[0].vertices[0]), RtPoint(0.5f, 2, 3));
    expectPointNear(world(lines[0].vertices[1]), RtPoint(1.5f, 2, 3));
    expectPointNear(world(lines[1].vertices[0]), RtPoint(1, 1.5f, 3));
    expectPointNear(world(lines[2].vertices[1]), RtPoint(1, 2, 3.5f));

    int depth = RgGlGetMatrixStackDepth(0);
    auto faces = RgTest::itemsOf(RgTest::feedback([] { RgDrawMarkerCube(RtPoint(4, -3, 2)); }),
                                 GL_POLYGON_TOKEN);
    ASSERT_EQ(faces.size(), 12u);
    for (const auto& face : faces)
        for (const auto& v : face.vertices) {
            RtPoint p = world(v) - RtPoint(4, -3, 2);
            EXPECT_NEAR(std::fabs(p.x), 0.08f, 2e-3f);
            EXPECT_NEAR(std::fabs(p.z), 0.08f, 2e-3f);
        }
    EXPECT_EQ(RgGlGetMatrixStackDepth(0), depth);

    lines = RgTest::itemsOf(RgTest::feedback([] { RgGlDrawCircle(1, -1, 3); }), GL_LINE_TOKEN);
    ASSERT_EQ(lines.size(), 32u); // a closed loop of 32 vertices
    expectPointNear(world(lines[0].vertices[0]), RtPoint(4, -1, 0));
    expectPointNear(world(lines[8].vertices[0]), RtPoint(1, 2, 0));
    for (const auto& line : lines) {
        RtPoint p = world(line.vertices[0]) - RtPoint(1, -1, 0);
        EXPECT_NEAR(std::sqrt(dot(p, p)), 3, 2e-3f);
    }
    EXPECT_FALSE(RgGlInPrimitive());
}

TEST_F(RgGlShapes, ArrowWithHeadAndLabel)
{
    RgTest::installTextFunctions();
    RgTest::drawnTexts().clear();
    RgArrow arrow = {};
    arrow.start = RtPoint(1, 1, 0);
    arrow.vector = RtPoint(0, 0, 5);
    arrow.length = 5;
    arrow.radius = 0.1f;
    arrow.withHead = 1;
    arrow.label = "Z";
    arrow.labelPosition = RtPoint(1, 1, 5);

    RgGlSetBackFaceCulling(true); // the faces the viewer (on +z) cannot see go
    auto seen = RgTest::itemsOf(RgTest::feedback([&] { RgDrawArrow(arrow); }), GL_POLYGON_TOKEN);
    RgGlSetBackFaceCulling(false);
    auto polygons = RgTest::itemsOf(RgTest::feedback([&] { RgDrawArrow(arrow); }), GL_POLYGON_TOKEN);
    // Four sides and a cap on the shaft, two triangles each; four facets and
    // a two-triangle base on the head.
    ASSERT_EQ(polygons.size(), 16u);
    // Looking down the arrow: the side faces are edge-on and both caps face
    // away, only the head's four facets look at the viewer.
    EXPECT_EQ(seen.size(), 4u);

    float shaftEnd = -1e9f, tip = -1e9f;
    for (size_t i = 0; i < 10; ++i)
        for (const auto& v : polygons[i].vertices)
            shaftEnd = std::max(shaftEnd, world(v).z);
    for (size_t i = 10; i < 14; ++i) {
        // The tip and two base corners at 4 x radius (S1 has unit length here).
        ASSERT_EQ(polygons[i].vertices.size(), 3u);
        int tips = 0;
        for (const auto& v : polygons[i].vertices) {
            RtPoint p = world(v);
            tip = std::max(tip, p.z);
            if (std::fabs(p.z - 5) < 2e-3f) {
                expectPointNear(p, RtPoint(1, 1, 5));
                ++tips;
            } else {
                RtPoint base = p - RtPoint(1, 1, 4);
                EXPECT_NEAR(std::sqrt(dot(base, base)), 0.4f, 2e-3f);
            }
        }
        EXPECT_EQ(tips, 1);
    }
    EXPECT_NEAR(shaftEnd, 4, 2e-3f); // 0.8 of the vector
    EXPECT_NEAR(tip, 5, 2e-3f);

    ASSERT_EQ(RgTest::drawnTexts().size(), 2u);
    EXPECT_EQ(RgTest::drawnTexts()[0].text, "Z");
    EXPECT_EQ(RgTest::drawnTexts()[0].z, 5);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[1], 1.0f); // the label is white
}

TEST_F(RgGlShapes, ArrowShafts)
{
    RgArrow arrow = {};
    arrow.start = RtPoint(0, 0, 0);
    arrow.vector = RtPoint(4, 0, 0);
    arrow.radius = 0.2f;
    auto polygons = RgTest::itemsOf(RgTest::feedback([&] { RgDrawArrow(arrow); }), GL_POLYGON_TOKEN);
    ASSERT_EQ(polygons.size(), 10u); // no head: the box shaft covers the whole vector
    float far = 0;
    for (const auto& p : polygons)
        for (const auto& v : p.vertices)
            far = std::max(far, world(v).x);
    EXPECT_NEAR(far, 4, 2e-3f);

    arrow.lineWidth = 3;
    auto items = RgTest::feedback([&] { RgDrawArrow(arrow); });
    auto lines = RgTest::itemsOf(items, GL_LINE_TOKEN);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(RgTest::itemsOf(items, GL_POLYGON_TOKEN).empty());
    expectPointNear(world(lines[0].vertices[1]), RtPoint(4, 0, 0));
    EXPECT_EQ(RgGlGetLineWidth(), 3);
}
