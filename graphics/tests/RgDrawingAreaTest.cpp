/*
 * Checks how drawing areas hand the GL context to one another, set up a view, clear, and draw
 * background images in two passes, plus the depth offset derived from the current area's depth
 * bits. The context tests compare two records of the same fact: the area the class reports as
 * current and the context GLX really has bound. Image tests fill the area's image list, run a
 * drawing call in GL feedback mode and inspect the pixel-draw tokens, so positions and order can
 * be compared exactly. The nesting flag and the current area are shared by the whole process, so
 * each test that changes them has to leave them as the next one expects.
 */
#include "graphics/RgDrawingArea.h"

#include <GL/glu.h>

#include <cfloat>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtCoordSystem.h"
#include "base/RtProcess.h"
#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"

namespace {

GLXContext contextOf(RgTestGlxArea& area) { return *area.glxContextPtr(); }

// Fixture for tests that issue GL calls; the area itself comes from the base class. The helpers
// below build image records and report what a drawing pass emits for them.
class RgDrawingAreaGl : public RgGlAreaTest
{
protected:
    // Raster positions of the images drawn by a pass, in drawing order.
    std::vector<std::pair<float, float>> drawnBy(int pass)
    {
        // In feedback mode GL writes one token with one window-space vertex per pixel draw and
        // leaves the frame buffer untouched, so the vertex is the image's lower left corner in
        // window pixels.
        std::vector<std::pair<float, float>> at;
        for (const auto& item : RgTest::itemsOf(
                 RgTest::feedback([&] { area->drawBackgroundImages(pass); }), GL_DRAW_PIXEL_TOKEN))
            at.emplace_back(item.vertices[0].x, item.vertices[0].y);
        return at;
    }

    RgDrawingArea::BackgroundImage image(int w, int h, bool opaque, float depth, int xOffset = 0)
    {
        // The records share this one buffer. A later call for a larger image may reallocate it and
        // leave earlier records pointing at freed memory, so images listed together must be of the
        // same size, as the 4 x 4 ones below are.
        pixels.assign(size_t(w) * size_t(h) * 4, 0xffffffffu);
        RgDrawingArea::BackgroundImage im;
        im.pixels = pixels.data();
        im.width = w;
        im.height = h;
        im.drawOpaque = opaque;
        im.depth = depth;
        im.xOffset = xOffset;
        return im;
    }

    void addImage(const RgDrawingArea::BackgroundImage& im) { area->backgroundImages.append(im); }

    std::vector<uint32_t> pixels;
};

// At file scope because the callback is a plain function with no fixture to reach; the count is
// not reset anywhere.
int viewCallbackCalls = 0;
void* viewCallbackData = nullptr;

void countingView(RgDrawingArea*, void* data)
{
    ++viewCallbackCalls;
    viewCallbackData = data;
}

} // namespace

TEST(RgDrawingArea, NestedAreasRestoreTheOuterContext)
{
    RgTestGlxArea a(64, 48), b(32, 24);
    a.beginGL();
    EXPECT_EQ(RgDrawingArea::current(), &a);
    // The reported area and the bound context are checked side by side, since one could be updated
    // without the other.
    EXPECT_EQ(RgTest::currentContext(), contextOf(a));
    b.beginGL();
    EXPECT_EQ(RgDrawingArea::current(), &b);
    EXPECT_EQ(RgTest::currentContext(), contextOf(b));
    b.endGL();
    EXPECT_EQ(RgDrawingArea::current(), &a);
    EXPECT_EQ(RgTest::currentContext(), contextOf(a));
    EXPECT_EQ(b.releaseHookCalls, 1);
    // Once for a's own beginGL and once more when b.endGL hands the context back to it.
    EXPECT_EQ(a.makeCurrentCalls, 2);
    a.endGL();
    EXPECT_EQ(RgDrawingArea::current(), nullptr);

    // Twice on the same area: its context is made current once.
    a.makeCurrentCalls = 0;
    a.beginGL();
    a.beginGL();
    EXPECT_EQ(a.makeCurrentCalls, 1);
    a.endGL();
    EXPECT_EQ(RgDrawingArea::current(), &a);
    a.endGL();
    EXPECT_EQ(RgDrawingArea::current(), nullptr);
    // In nesting mode the hook ran for b, which had an area to go back to, but not for a, which
    // was the outermost area both times.
    EXPECT_EQ(a.releaseHookCalls, 0);

    // An endGL without its beginGL changes nothing; the pairs after it
    // still end with no current area.
    a.endGL();
    a.beginGL();
    EXPECT_EQ(RgDrawingArea::current(), &a);
    a.endGL();
    EXPECT_EQ(RgDrawingArea::current(), nullptr);

    // Ended out of order: the outer area has no previous one to go back to.
    a.beginGL();
    b.beginGL();
    a.endGL();
    EXPECT_EQ(RgDrawingArea::current(), &b);
    b.endGL();
    EXPECT_EQ(RgDrawingArea::current(), nullptr);

    // Switches directly, without a begin and end pair to undo it. The areas' destructors are what
    // leave no area current for the tests that follow.
    a.makeCurrentArea();
    EXPECT_EQ(RgDrawingArea::current(), &a);
    b.makeCurrentArea();
    EXPECT_EQ(RgTest::currentContext(), contextOf(b));
}

// With nesting off, inner endGL calls restore nothing; the outermost one puts back whatever
// context was bound before the first beginGL, even one that no area had recorded.
TEST(RgDrawingArea, WithoutNestingTheCallersContextComesBack)
{
    RgTestGlxArea outside(16, 16), a(64, 48), b(32, 24);
    outside.makeCurrent(); // a context the areas know nothing of
    RgDrawingArea::nestingMode = false;
    a.beginGL();
    // The context of "outside" has to be saved before a's own is bound, or the last endGL would
    // have nothing to return to.
    EXPECT_TRUE(a.hasSavedContext());
    b.beginGL();
    EXPECT_EQ(RgTest::currentContext(), contextOf(b));
    b.endGL();
    EXPECT_EQ(RgTest::currentContext(), contextOf(b)); // not yet the outermost
    a.endGL();
    EXPECT_EQ(RgTest::currentContext(), contextOf(outside));
    EXPECT_EQ(RgDrawingArea::current(), nullptr);
    EXPECT_EQ(a.releaseHookCalls, 1);
    // The flag is static, so it must be set back for later tests. The checks above are EXPECT
    // rather than ASSERT, so a failing one does not skip this line.
    RgDrawingArea::nestingMode = true;
}

TEST(RgDrawingArea, ADestroyedAreaIsNoLongerCurrent)
{
    {
        RgTestGlxArea a(16, 16);
        a.makeCurrentArea();
        EXPECT_EQ(RgDrawingArea::current(), &a);
    }
    // Had the destructor not cleared it, current() would return a pointer to a dead object.
    EXPECT_EQ(RgDrawingArea::current(), nullptr);
}

// GL places the centre of pixel 0 at window position 0.5. With a left edge of -0.5 and a width of
// 640, x = 0 maps to (0 + 0.5) / 640 x 640 = 0.5, which is that centre.
TEST_F(RgDrawingAreaGl, DefaultViewPutsPixelCentresOnWholeCoordinates)
{
    glLineWidth(3);
    area->setupDefaultView();
    // The set-up reads the line width GL holds at that moment; the second half repeats this with a
    // width of 1 and a callback installed.
    EXPECT_EQ(area->savedLineWidth, 3);
    float ours[16];
    RgGlGetProjectionMatrix(ours);
    auto expected = RgTest::projectionFrom([] { gluOrtho2D(-0.5, 639.5, -0.5, 479.5); });
    RgTest::expectMatrixNear(ours, expected.data(), 1e-7f);

    int data = 0;
    area->viewCallback = countingView;
    area->viewCallbackData = &data;
    // Starting from the identity makes any default projection visible: it would put 2 / 640 =
    // 0.003125 in element 0 instead of 1.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLineWidth(1);
    area->setupDefaultView();
    EXPECT_EQ(viewCallbackCalls, 1);
    EXPECT_EQ(viewCallbackData, &data);
    EXPECT_EQ(area->savedLineWidth, 1);
    RgGlGetProjectionMatrix(ours);
    EXPECT_EQ(ours[0], 1.0f); // left alone
}

TEST_F(RgDrawingAreaGl, ClearUsesTheClearColourAndTheDepthBuffer)
{
    area->clearColour = 255; // the red byte
    // The buffer is filled with 0.25 and the clear value then moved to 0.75, so the depth read
    // back tells whether clear() touched the buffer.
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(0.75);
    area->depthBuffer = false;
    area->clear();
    GLfloat c[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[1], 0.0f);
    EXPECT_EQ(c[2], 0.0f);
    EXPECT_EQ(c[3], 0.0f);
    EXPECT_EQ(RgTest::readPixel(10, 10) & 0xffffff, 0x0000ffu);
    float depth = 0;
    // The bounds are inclusive, first and last x, then first and last y. This reads one pixel,
    // which is all the single float can hold.
    RgGlReadDepthRect(&depth, 10, 10, 10, 10);
    EXPECT_NEAR(depth, 0.25f, 1e-6f);

    area->depthBuffer = true;
    area->clearColour = 0x00ff00;
    // The clear depth is still the 0.75 set above; clear() uses GL's current value.
    area->clear();
    RgGlReadDepthRect(&depth, 10, 10, 10, 10);
    EXPECT_NEAR(depth, 0.75f, 1e-6f);
    EXPECT_EQ(RgTest::readPixel(10, 10) & 0xffffff, 0x00ff00u);
}

// The corner is (window - size x zoom x scale) / 2 plus the offset. In the third case x = (640 -
// 320) / 2 - 200 = -40 and y = (480 - 240) / 2 + 7 = 127. GL drops images whose raster position is
// set outside the view volume, so the token at -40 also shows that such an image is still drawn.
TEST_F(RgDrawingAreaGl, ImagesAreCentredAfterTheirZoom)
{
    struct Case {
        float zoom, xScale, yScale;
        int xOffset, yOffset;
        float x, y;
    } cases[] = {
        {2, 1, 1, 0, 0, 0, 0},
        {1, 1, 1, 0, 0, 160, 120},
        {1, 1, 1, -200, 7, -40, 127},   // partly off the left edge
        {1, 0.5f, 2, 0, 0, 240, 0},     // (640 - 160) / 2, (480 - 480) / 2
        {0.5f, 1, 1, 0, 0, 240, 180},
    };
    for (const Case& c : cases) {
        // A depth of FLT_MAX marks an image without a depth of its own, which pass 0 draws.
        RgDrawingArea::BackgroundImage im = image(320, 240, false, FLT_MAX);
        im.zoom = c.zoom;
        im.xScale = c.xScale;
        im.yScale = c.yScale;
        im.xOffset = c.xOffset;
        im.yOffset = c.yOffset;
        // Replaces what the list held, which is why each round finds exactly one image.
        area->setBackgroundImageRecord(im);
        auto at = drawnBy(0);
        ASSERT_EQ(at.size(), 1u);
        EXPECT_EQ(at[0].first, c.x) << "zoom " << c.zoom;
        EXPECT_EQ(at[0].second, c.y) << "zoom " << c.zoom;
        // Pixel zoom is global GL state; left at another value it would scale later pixel draws.
        GLfloat zoom = 0;
        glGetFloatv(GL_ZOOM_X, &zoom);
        EXPECT_EQ(zoom, 1.0f);
    }
    // The stack must be empty again, so entries made while drawing were also popped.
    EXPECT_EQ(RtCrashInfoStack::instance().size(), 0);
}

// Pass 0 takes images without a depth and the opaque ones; pass 1 takes the see-through images
// that have a depth.
TEST_F(RgDrawingAreaGl, PassesPickImagesByOpacityAndDepth)
{
    struct Case {
        bool opaque;
        float depth;
        size_t pass0, pass1;
    } cases[] = {
        {false, FLT_MAX, 1, 0},
        {false, 50, 0, 1},
        {true, FLT_MAX, 1, 0},
        {true, 50, 2, 0}, // depth writes off, then again with them on
    };
    for (const Case& c : cases) {
        area->setBackgroundImageRecord(image(4, 4, c.opaque, c.depth));
        EXPECT_EQ(drawnBy(0).size(), c.pass0) << c.opaque << " " << c.depth;
        EXPECT_EQ(drawnBy(1).size(), c.pass1) << c.opaque << " " << c.depth;
    }

    // Decreasing depth: the offsets tell the images apart.
    area->backgroundImages.freeAll();
    // Listed out of order on purpose. A 4-pixel image is centred at (640 - 4) / 2 = 318, so
    // offsets 2, 3 and 1 give 320, 321 and 319 for depths 50, 30 and 10. Farthest first lets
    // nearer images blend over farther ones.
    addImage(image(4, 4, false, 10, 1));
    addImage(image(4, 4, false, 50, 2));
    addImage(image(4, 4, false, 30, 3));
    auto at = drawnBy(1);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[0].first, 320);
    EXPECT_EQ(at[1].first, 321);
    EXPECT_EQ(at[2].first, 319);

    area->backgroundSuppressed = true;
    EXPECT_TRUE(drawnBy(1).empty());
}

// The image must leave in the depth buffer the value that a point 50 units in front of the eye
// would have. For near 1 and far 100 that is 101/99 - 200/(99 x 50) = 0.9798 in normalised
// coordinates, or about 0.9899 in the 0 to 1 range of the buffer.
TEST_F(RgDrawingAreaGl, AnOpaqueImageWithDepthHidesWhatIsBehindIt)
{
    RgGlSetMatrixMode(1);
    RgGlLoadIdentity();
    RgGlFrustum(-1, 1, -0.75f, 0.75f, 1, 100);
    RgGlSetMatrixMode(0);
    RgGlLoadIdentity();
    RgGlEnableDepthTest();
    glClear(GL_DEPTH_BUFFER_BIT);
    area->setBackgroundImageRecord(image(8, 8, true, 50));
    area->drawBackgroundImages(0);
    float depth = 0;
    // The 8 x 8 image covers x 316 to 323 and y 236 to 243, so the window's centre pixel lies
    // inside it.
    RgGlReadDepthRect(&depth, 320, 320, 240, 240);
    GLdouble model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    GLint viewport[4] = {0, 0, 640, 480};
    GLdouble wx, wy, wz;
    gluProject(0, 0, -50, model, projection, viewport, &wx, &wy, &wz);
    EXPECT_NEAR(depth, float(wz), 1e-4f);
}

TEST_F(RgDrawingAreaGl, PassZeroLeavesDepthWritesOnAndBlendingOff)
{
    // Both states start opposite to what is expected, so the pass has to set them itself even when
    // the list is empty.
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    area->drawBackgroundImages(0); // no images
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);

    // Suppressed: no state is touched.
    glEnable(GL_BLEND);
    area->backgroundSuppressed = true;
    area->drawBackgroundImages(0);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
    glDisable(GL_BLEND);
}

TEST_F(RgDrawingAreaGl, ClearDrawsTheDepthImagesOnlyWhenEnabled)
{
    // A see-through image with a depth belongs to pass 1, so the one token shows that clear() gets
    // as far as that pass.
    area->setBackgroundImageRecord(image(4, 4, false, 50));
    auto drawn = [&] {
        return RgTest::itemsOf(RgTest::feedback([&] { area->clear(); }), GL_DRAW_PIXEL_TOKEN)
            .size();
    };
    EXPECT_EQ(drawn(), 1u);
    area->depthImagesEnabled = false;
    EXPECT_EQ(drawn(), 0u);
}

TEST(RgDrawingAreaImages, ListEditing)
{
    RgTestGlxArea area(16, 16);
    // Images are told apart by their pixel address. Nothing here draws them, so one-element arrays
    // can stand for 10 x 20 images.
    const uint32_t a[1] = {0}, b[1] = {0}, c[1] = {0};
    int x = -1, y = -1;
    // An index beyond the list gives zero offsets, both here on an empty list and for index 3
    // below; the -1 values show that the outputs are written.
    area.backgroundImageOffset(x, y, 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    RgDrawingArea::BackgroundImage first;
    first.pixels = a;
    first.xOffset = 5;
    first.yOffset = -6;
    first.zoom = 2;
    first.xScale = 3;
    first.opacity = 0.5f;
    area.backgroundImages.append(first);
    area.backgroundImages.append(first);
    // Cuts the two entries down to one and sets the pixels, size, opacity mode and depth;
    // placement, scales and opacity are carried over from the old first entry.
    area.setBackgroundImage(b, 10, 20, true, 7);
    ASSERT_EQ(area.backgroundImages.count, 1);
    // A reference into the list's storage, so it must not be used after the freeAll below.
    const RgDrawingArea::BackgroundImage& im = area.backgroundImages[0];
    EXPECT_EQ(im.pixels, b);
    EXPECT_EQ(im.width, 10);
    EXPECT_EQ(im.height, 20);
    EXPECT_TRUE(im.drawOpaque);
    EXPECT_EQ(im.depth, 7);
    EXPECT_EQ(im.xOffset, 5); // kept from the first image
    EXPECT_EQ(im.zoom, 2);
    EXPECT_EQ(im.xScale, 3);
    EXPECT_EQ(im.opacity, 0.5f);
    area.backgroundImageOffset(x, y, 0);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, -6);
    area.backgroundImageOffset(x, y, 3);
    EXPECT_EQ(x, 0);

    area.backgroundImages.freeAll();
    area.setBackgroundImage(a, 1, 1, false, FLT_MAX);
    EXPECT_EQ(area.backgroundImages[0].xOffset, 0); // defaults without a first image
    EXPECT_EQ(area.backgroundImages[0].zoom, 1);

    RgDrawingArea::BackgroundImage second;
    second.pixels = b;
    area.backgroundImages.append(second);
    second.pixels = c;
    area.backgroundImages.append(second);
    area.removeBackgroundImage(b);
    ASSERT_EQ(area.backgroundImages.count, 2);
    EXPECT_EQ(area.backgroundImages[1].pixels, c);
    area.removeBackgroundImage(b); // none left: nothing happens
    EXPECT_EQ(area.backgroundImages.count, 2);
    area.removeBackgroundImage(a);
    area.removeBackgroundImage(c);
    EXPECT_EQ(area.backgroundImages.count, 0);
    // Removing the last entry also gives up the list's storage.
    EXPECT_EQ(area.backgroundImages.data, nullptr);
}

TEST(RgDrawingAreaImages, PrintsTheList)
{
    RgTestGlxArea area(16, 16);
    std::ostringstream empty;
    area.printBackgroundImages(empty);
    EXPECT_EQ(empty.str(), "");

    const uint32_t pixels[1] = {0};
    area.setBackgroundImage(pixels, 320, 240, true, FLT_MAX);
    area.backgroundImages[0].yOffset = -3;
    area.backgroundImages[0].opacity = 0.25f;
    std::ostringstream address;
    // How a pointer is printed depends on the implementation, so the expected text is made by the
    // same stream operator.
    address << static_cast<const void*>(pixels);
    std::ostringstream os;
    area.printBackgroundImages(os);
    EXPECT_EQ(os.str(), "\nbkg image index: 0\n  pixels: " + address.str() +
                            "\n  width: 320\n  height: 240\n  draw opaque: 1\n  x offset: 0\n"
                            "  y offset: -3\n  zoom: 1\n  x scale: 1\n  y scale: 1\n"
                            "  depth: 3.40282e+38\n  opacity: 0.25\n");
}

// The shift per step is -64 / 2^bits, with bits capped at 16: 24 bits give -64 / 65536, about
// -0.00098, and 12 bits give -64 / 4096 = -0.015625. Negative steps move the other way.
TEST_F(RgDrawingAreaGl, DepthOffsetIsSixtyFourStepsOfASixteenBitBuffer)
{
    ASSERT_EQ(area->depthBits, 24);
    struct Case {
        int bits, steps;
        float dz;
    } cases[] = {
        {24, 1, -64.0f / 65536},
        {16, 1, -64.0f / 65536},
        {12, 1, -64.0f / 4096},
        {24, -2, 128.0f / 65536},
    };
    for (const Case& c : cases) {
        area->depthBits = c.bits;
        RtCoordSystem m;
        m.setTranslation(1, 2, 3);
        RgApplyDepthOffset(m, c.steps);
        // Element (3, 2) is the z translation, the same slot as f[14] in the flat array, since 3 x
        // 4 + 2 = 14.
        EXPECT_FLOAT_EQ(m(3, 2), 3 + c.dz) << c.bits;
        EXPECT_FLOAT_EQ(m(3, 0), 1);

        float f[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        RgApplyDepthOffset(f, c.steps);
        EXPECT_FLOAT_EQ(f[14], c.dz);
    }

    // A projection is moved in clip space: z gains the offset times w.
    RtCoordSystem p;
    // Turns the identity into a perspective form where w = -z. Adding -64/65536 times w to z
    // therefore raises the z coefficient from 1 to 1 + 64/65536.
    p(2, 3) = -1;
    p(3, 3) = 0;
    area->depthBits = 24;
    RgApplyDepthOffset(p, 1);
    EXPECT_FLOAT_EQ(p(2, 2), 1 + 64.0f / 65536);
}

TEST(RgDrawingAreaDepthOffset, WithoutACurrentAreaASixteenBitBufferIsAssumed)
{
    // Holds because the tests before this one end or destroy the areas they made current.
    ASSERT_EQ(RgDrawingArea::current(), nullptr);
    RtCoordSystem m;
    RgApplyDepthOffset(m, 1);
    EXPECT_FLOAT_EQ(m(3, 2), -64.0f / 65536);
}
