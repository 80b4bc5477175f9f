/*
 * Draws a selection rectangle in GL feedback mode, one test going through the overlay path and the
 * other calling draw directly, then checks the resulting lines, colour and line width, or that a
 * hidden rectangle yields nothing.
 */
#include "graphics/RgRectSelectDrawable.h"

#include <gtest/gtest.h>

#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"

namespace {

class RgRectSelect : public RgGlAreaTest
{
protected:
    std::vector<RgTest::FeedbackItem> drawn(RgRectSelectDrawable& rect)
    {
        RtList<RgDrawable*> overlays;
        overlays.append(&rect);
        auto items = RgTest::itemsOf(
            RgTest::feedback([&] { RgDrawOverlayDrawables(*area, overlays); }), GL_LINE_TOKEN);
        overlays.deleteAll();
        return items;
    }
};

} // namespace

TEST_F(RgRectSelect, CornersAreDrawnInTheOrderTheyWereGiven)
{
    RgRectSelectDrawable rect;
    rect.x0 = 10;
    rect.y0 = 20;
    rect.x1 = 5;
    rect.y1 = 7;
    // A width other than 1 is set first, so that the last check can tell that drawing itself
    // leaves the width at 1.
    glLineWidth(4);
    auto lines = drawn(rect);
    ASSERT_EQ(lines.size(), 4u); // one closed loop
    // The loop changes x first: (x0, y0), (x1, y0), (x1, y1), (x0, y1). Since x1 < x0 and y1 < y0
    // here, sorted corners would fail.
    const float corners[4][2] = {{10, 20}, {5, 20}, {5, 7}, {10, 7}};
    for (int i = 0; i < 4; ++i) {
        // Overlay coordinates fall on pixel centres.
        EXPECT_NEAR(lines[size_t(i)].vertices[0].x, corners[i][0] + 0.5f, 1e-4f) << i;
        EXPECT_NEAR(lines[size_t(i)].vertices[0].y, corners[i][1] + 0.5f, 1e-4f) << i;
        EXPECT_NEAR(lines[size_t(i)].vertices[1].x, corners[(i + 1) % 4][0] + 0.5f, 1e-4f) << i;
    }
    const float* c = lines[0].vertices[0].colour;
    EXPECT_FLOAT_EQ(c[0], 0);
    EXPECT_FLOAT_EQ(c[1], 1);
    EXPECT_FLOAT_EQ(c[2], 1);
    EXPECT_FLOAT_EQ(c[3], 1);
    EXPECT_EQ(RgGlGetLineWidth(), 1);
}

TEST_F(RgRectSelect, HiddenDrawsNothing)
{
    RgRectSelectDrawable rect;
    rect.x1 = rect.y1 = 50;
    rect.hidden = true;
    auto items = RgTest::feedback([&] { rect.draw(false); });
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(rect.typeTag, 622883);
}
