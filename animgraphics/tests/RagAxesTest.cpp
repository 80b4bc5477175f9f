/*
 * Draws the axis markers and vector arrows in GL feedback mode and compares the captured vertices
 * with the expected directions, lengths and colours. The fixture sets a projection in which one
 * world unit is 16 pixels, so that world() can turn feedback positions back into world points.
 * From these, extent() measures an arrow by its reach along a direction and its distance from that
 * line. Labels are checked through the recorded text calls, and one test also reads pixels to see
 * the line width.
 */
#include "animgraphics/RagAxes.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/RagMaterial.h"
#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"
#include "model/RaMaterial.h"

namespace {

// x in [-20, 20], y in [-15, 15], z in [-100, 100] on the 640 x 480 window,
// so that feedback maps back to world points.
class RagAxesDraw : public RgGlAreaTest
{
protected:
    // The base class sets up before the first GL call here. Recorded strings are cleared so that
    // those of an earlier test do not count, and the identity model-view matrix is what lets
    // world() undo the projection alone.
    void SetUp() override
    {
        RgGlAreaTest::SetUp();
        RgTest::installTextFunctions();
        RgTest::drawnTexts().clear();
        RgGlSetMatrixMode(1);
        RgGlLoadIdentity();
        RgGlOrtho(-20, 20, -15, 15, -100, 100);
        RgGlSetMatrixMode(0);
        RgGlLoadIdentity();
    }

    static RtPoint world(const RgTest::FeedbackVertex& v)
    {
        // 640 pixels over 40 units make 16 per unit, so x 512 is 12. Depth runs from 0 at z 100 to
        // 1 at z -100, hence the sign change: depth 0.44 gives z 12.
        return RtPoint(v.x / 16 - 20, v.y / 16 - 15, -(2 * v.z - 1) * 100);
    }

    // How far along the unit direction d from o the polygons reach, and
    // how far any vertex lies off that line.
    struct Extent {
        // The low start makes a range without vertices fail the length check instead of passing
        // for a reach of 0.
        float along = -1e9f, away = 0;
    };
    static Extent extent(const std::vector<RgTest::FeedbackItem>& items, size_t from, size_t to,
                         const RtPoint& o, const RtPoint& d)
    {
        Extent e;
        for (size_t i = from; i < to && i < items.size(); ++i)
            for (const RgTest::FeedbackVertex& v : items[i].vertices) {
                RtPoint p = world(v) - o;
                float t = RtDotProduct(p, d);
                e.along = std::max(e.along, t);
                e.away = std::max(e.away, RtVectorLength(p - d * t));
            }
        return e;
    }
};

void expectChannels(const float* rgba, float r, float g, float b)
{
    EXPECT_NEAR(rgba[0], r, 1e-3);
    EXPECT_NEAR(rgba[1], g, 1e-3);
    EXPECT_NEAR(rgba[2], b, 1e-3);
    EXPECT_NEAR(rgba[3], 1, 1e-3);
}

} // namespace

TEST(RagAxes, MaterialsHaveOneColourEach)
{
    RagAxes axes;
    EXPECT_EQ(axes.showLabels, 1);
    EXPECT_TRUE(axes.name.isNull());
    const RagMaterial* materials[3] = {axes.xMaterial, axes.yMaterial, axes.zMaterial};
    const int kinds[3] = {Ra_MatAttr::Diffuse, Ra_MatAttr::Specular, Ra_MatAttr::Ambient};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(materials[i], nullptr);
        // The list number is still 0 here; it is filled in by the first draw.
        EXPECT_EQ(materials[i]->displayList, 0);
        EXPECT_EQ(materials[i]->attributes.count, 3);
        for (int kind : kinds) {
            const Ra_MatRGBAttr* a = static_cast<const Ra_MatRGBAttr*>(materials[i]->findAttr(kind));
            ASSERT_NE(a, nullptr) << kind;
            EXPECT_FLOAT_EQ(a->red, i == 0 ? 0.5f : 0.0f);
            EXPECT_FLOAT_EQ(a->green, i == 1 ? 0.5f : 0.0f);
            EXPECT_FLOAT_EQ(a->blue, i == 2 ? 0.5f : 0.0f);
        }
    }
}

TEST_F(RagAxesDraw, ThreeLabelledArrowsInAxisOrder)
{
    RagAxes axes;
    glEnable(GL_LIGHT0);
    float before[16], after[16];
    RgGlGetModelViewMatrix(before);
    std::vector<RgTest::FeedbackItem> polygons =
        RgTest::itemsOf(RgTest::feedback([&] { axes.draw(true); }), GL_POLYGON_TOKEN);
    glDisable(GL_LIGHT0);
    RgGlGetModelViewMatrix(after);
    // With tolerance 0 the matrix must come back exactly, as a leftover would shift whatever is
    // drawn next.
    RgTest::expectMatrixNear(after, before, 0);

    // Each arrow is a box shaft of five faces and a head of four facets and
    // a base; GL may split the quads into triangles.
    ASSERT_GE(polygons.size(), 30u);
    // The polygon count depends on how quads are split, but the three arrows split alike, so equal
    // thirds of the list belong to x, y and z in that order.
    const size_t each = polygons.size() / 3;
    ASSERT_EQ(polygons.size(), 3 * each);
    const RtPoint axesDir[3] = {RtPoint(1, 0, 0), RtPoint(0, 1, 0), RtPoint(0, 0, 1)};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Extent e = extent(polygons, i * each, (i + 1) * each, RtPoint(), axesDir[i]);
        EXPECT_NEAR(e.along, 12, 1e-2);
        EXPECT_NEAR(e.away, 0.6f, 1e-2);  // the head's base, four shaft half-widths
        // Lit in the axis colour only.
        for (size_t k = i * each; k < (i + 1) * each; ++k)
            for (const RgTest::FeedbackVertex& v : polygons[k].vertices)
                for (int c = 0; c < 3; ++c) {
                    // The axis's own channel depends on the light and is left unchecked; the other
                    // two must be 0.
                    if (c != i) {
                        EXPECT_NEAR(v.colour[c], 0, 1e-3);
                    }
                }
    }
    const std::vector<RgTest::DrawnText>& texts = RgTest::drawnTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "X");
    EXPECT_FLOAT_EQ(texts[0].x, 12);
    EXPECT_EQ(texts[1].text, "Y");
    EXPECT_FLOAT_EQ(texts[1].y, 12);
    EXPECT_EQ(texts[2].text, "Z");
    EXPECT_FLOAT_EQ(texts[2].z, 12);

    // Drawing has made the lists by now, and it leaves neither a current material nor lighting
    // behind.
    EXPECT_NE(axes.xMaterial->displayList, 0);
    EXPECT_NE(axes.yMaterial->displayList, 0);
    EXPECT_NE(axes.zMaterial->displayList, 0);
    EXPECT_EQ(RagMaterial::current, nullptr);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(RagAxesDraw, WithoutLabelsTheArrowsStay)
{
    RagAxes axes;
    axes.showLabels = 0;
    // This first draw creates the lists, so that the second can show that it reuses them. A string
    // from either draw would be in the record.
    axes.draw(false);
    const int lists[3] = {axes.xMaterial->displayList, axes.yMaterial->displayList,
                          axes.zMaterial->displayList};
    std::vector<RgTest::FeedbackItem> polygons =
        RgTest::itemsOf(RgTest::feedback([&] { axes.draw(false); }), GL_POLYGON_TOKEN);
    EXPECT_GE(polygons.size(), 30u);
    EXPECT_TRUE(RgTest::drawnTexts().empty());
    // The materials' lists are made once.
    EXPECT_EQ(axes.xMaterial->displayList, lists[0]);
    EXPECT_EQ(axes.yMaterial->displayList, lists[1]);
    EXPECT_EQ(axes.zMaterial->displayList, lists[2]);
}

TEST_F(RagAxesDraw, RotationAxesCrossAtTheCentre)
{
    RagRotationAxes marker;
    EXPECT_EQ(marker.name, RtStr("Rotation Axes"));
    EXPECT_EQ(marker.color, 0x0000FF);
    marker.center[0] = 3;
    marker.center[1] = -2;
    marker.center[2] = 5;
    marker.color = 0x00FF00;
    std::vector<RgTest::FeedbackItem> lines =
        RgTest::itemsOf(RgTest::feedback([&] { marker.draw(true); }), GL_LINE_TOKEN);
    ASSERT_EQ(lines.size(), 3u);
    const RtPoint centre(3, -2, 5);
    const RtPoint axesDir[3] = {RtPoint(1, 0, 0), RtPoint(0, 1, 0), RtPoint(0, 0, 1)};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(lines[size_t(i)].vertices.size(), 2u);
        RtPoint a = world(lines[size_t(i)].vertices[0]) - centre;
        RtPoint b = world(lines[size_t(i)].vertices[1]) - centre;
        EXPECT_NEAR(RtDotProduct(a, axesDir[i]), -6, 1e-2);
        EXPECT_NEAR(RtDotProduct(b, axesDir[i]), 6, 1e-2);
        // The ends lie 6 to either side of the centre, so their offsets from it cancel out.
        EXPECT_NEAR(RtVectorLength(a + b), 0, 1e-2);
        expectChannels(lines[size_t(i)].vertices[0].colour, 0, 1, 0);
    }
    EXPECT_EQ(RgGlGetLineWidth(), 1);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

    // Drawn two pixels wide: a row across the line along y, 4 units above
    // the centre, meets two green pixels.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    marker.draw(true);
    int green = 0;
    // Row (2 + 15) * 16 = 272 is world y 2, clear of the x line at y -2, and the z line is seen
    // end on. The mask drops the top byte before comparing.
    for (int x = 0; x < 640; ++x)
        green += (RgTest::readPixel(x, (2 + 15) * 16) & 0xFFFFFF) == 0x00FF00;
    EXPECT_EQ(green, 2);
}

TEST_F(RagAxesDraw, VectorArrowsRedThenGreen)
{
    RagDrawVectorArrows arrows(RtPoint(1, 2, 0), RtPoint(5, 0, 0), RtPoint(0, 3, 4));
    glEnable(GL_LIGHT0);  // the arrows are unlit all the same
    std::vector<RgTest::FeedbackItem> polygons =
        RgTest::itemsOf(RgTest::feedback([&] { arrows.draw(); }), GL_POLYGON_TOKEN);
    glDisable(GL_LIGHT0);
    ASSERT_GE(polygons.size(), 20u);
    const size_t each = polygons.size() / 2;
    ASSERT_EQ(polygons.size(), 2 * each);

    Extent first = extent(polygons, 0, each, arrows.origin, RtPoint(1, 0, 0));
    EXPECT_NEAR(first.along, 5, 1e-2);
    EXPECT_NEAR(first.away, 0.4f, 1e-2);
    // The second vector has length 5 too, and (0, 3, 4) / 5 gives the unit direction (0, 0.6, 0.8)
    // to measure along.
    Extent second = extent(polygons, each, 2 * each, arrows.origin, RtPoint(0, 0.6f, 0.8f));
    EXPECT_NEAR(second.along, 5, 1e-2);
    // Off the axes the arrow's side vectors are shorter than one.
    EXPECT_GT(second.away, 0.3f);
    EXPECT_LT(second.away, 0.41f);
    // Both arrows share one list, so its first half must be red and its second half green.
    for (size_t k = 0; k < 2 * each; ++k)
        for (const RgTest::FeedbackVertex& v : polygons[k].vertices)
            expectChannels(v.colour, k < each ? 1 : 0, k < each ? 0 : 1, 0);
    EXPECT_TRUE(RgTest::drawnTexts().empty());
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}
