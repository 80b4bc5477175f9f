/*
 * Checks the colour bar and the colour hexagon through their arithmetic, through pointer events
 * sent to their widgets and through pixels read back from the screen. BarView and CubeView each
 * put one control in a shell of its own, hand their own address to the callbacks and count the
 * drags and releases that come back. A test typically sends events, lets the event loop run
 * briefly and then compares the control's fields and these counters. Pixels are addressed with row
 * 0 at the top, while the hexagon reports its geometry and marker with rows counted from the
 * bottom.
 */
#include <gtest/gtest.h>

#include "motif/viewer/RgwColorBar.h"

#include <Xm/Form.h>

#include <cmath>
#include <vector>

#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/viewer/tests/RgwViewerTestSupport.h"

namespace {

// Each stop is written as position, red, green, blue, so {0.5f, 1, 0, 0} is pure red at the middle
// of the bar.
RtDArray<RgwColorStop> stopsOf(std::initializer_list<RgwColorStop> list)
{
    RtDArray<RgwColorStop> out;
    for (const auto& s : list)
        out.append(s);
    return out;
}

// The callbacks receive this object's address as their data, so a view has to stay where it was
// constructed and must not be copied or moved while its widget lives.
struct BarView {
    Widget shell;
    RgwColorBar bar;
    int drags = 0, releases = 0;

    BarView(int width = 215, int height = 30)
    {
        shell = RwTest::createShell("barShell", width, height);
        bar.createBar(shell, "bar", RwArgList(XmNwidth, width, XmNheight, height, nullptr),
                      nullptr);
        bar.setDragCallback([](RgwColorBar*, void* d) { ++static_cast<BarView*>(d)->drags; }, this);
        bar.setReleaseCallback([](RgwColorBar*, void* d) { ++static_cast<BarView*>(d)->releases; },
                               this);
        bar.manage();
        RwTest::show(shell);
        RgwTest::runFor(20);
    }
    // The destructor body runs before the members are destroyed, so the widgets go first and bar
    // is destroyed after them.
    ~BarView() { XtDestroyWidget(shell); }
    Widget w() const { return bar.mainWidget(); }
};

TEST(RgwColorBar, TheGradientInterpolatesBetweenStops)
{
    // No widget is created here: setting stops and asking for colours work on the bare object.
    RgwColorBar bar;
    bar.setStops(stopsOf({{0, 1, 1, 1}, {1, 1, 0, 0}}));
    const struct {
        float x, r, g, b;
    } twoStops[] = {{0, 1, 1, 1}, {0.5f, 1, 0.5f, 0.5f}, {1, 1, 0, 0}, {0.25f, 1, 0.75f, 0.75f}};
    for (const auto& c : twoStops) {
        // Starting from -1, which no case expects, makes an output that colorAt fails to write
        // show up as a mismatch.
        float r = -1, g = -1, b = -1;
        bar.colorAt(c.x, r, g, b);
        EXPECT_FLOAT_EQ(r, c.r) << c.x;
        EXPECT_FLOAT_EQ(g, c.g) << c.x;
        EXPECT_FLOAT_EQ(b, c.b) << c.x;
    }
    bar.setStops(stopsOf({{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 1, 1, 0}}));
    float r, g, b;
    // 0.75 lies half way between the stops at 0.5 (red) and 1 (yellow), so only green is in
    // transit: 0 + 0.5 * (1 - 0) = 0.5.
    bar.colorAt(0.75f, r, g, b);
    EXPECT_FLOAT_EQ(r, 1);
    EXPECT_FLOAT_EQ(g, 0.5f);
    EXPECT_FLOAT_EQ(b, 0);
    // A single stop leaves the colour alone.
    bar.setStops(stopsOf({{0, 1, 1, 1}}));
    // 0.3 differs from the stop's 1, so a write to the output would be noticed.
    r = g = b = 0.3f;
    bar.colorAt(0.5f, r, g, b);
    EXPECT_FLOAT_EQ(r, 0.3f);
}

TEST(RgwColorBar, APressSetsThePositionClampedToTheGradient)
{
    // Width 215: the gradient runs from x 9 over 196 pixels.
    const struct {
        // The position is (x - 9) / 196 held to 0..1: x 107 gives 98 / 196 = 0.5, x 205 gives
        // exactly 1, and x 214 would give 205 / 196 and is cut back to 1.
        int x;
        float position;
    } cases[] = {{0, 0}, {5, 0}, {9, 0}, {107, 0.5f}, {205, 1}, {214, 1}};
    BarView v;
    v.bar.setStops(stopsOf({{0, 1, 1, 1}, {1, 1, 0, 0}}));
    for (const auto& c : cases) {
        RgwTest::sendButton(v.w(), true, 1, c.x, 10);
        RgwTest::sendButton(v.w(), false, 1, c.x, 10);
        RgwTest::runFor(10);
        EXPECT_NEAR(v.bar.position, c.position, 1e-6f) << c.x;
    }
    // A press also stores the colour found there. Half way from white to red is (1, 0.5, 0.5), so
    // the component at index 1 is 0.5.
    RgwTest::sendButton(v.w(), true, 1, 107, 10);
    RgwTest::runFor(10);
    EXPECT_NEAR(v.bar.colorAtPosition[1], 0.5f, 1e-6f);
}

TEST(RgwColorBar, DragsAndReleasesReachTheirCallbacks)
{
    BarView v;
    RgwTest::sendMotion(v.w(), 50, 10); // no drag yet
    // Button 2 neither starts a drag nor moves the position; only button 1 does so below.
    RgwTest::sendButton(v.w(), true, 2, 50, 10);
    RgwTest::runFor(10);
    EXPECT_EQ(v.drags, 0);
    EXPECT_FLOAT_EQ(v.bar.position, 0);

    // The press itself is not counted as a drag. The five motions at x 20, 30, 40, 50 and 60 must
    // give five callbacks, none merged or dropped.
    RgwTest::sendButton(v.w(), true, 1, 9, 10);
    for (int x = 20; x <= 60; x += 10) {
        RgwTest::sendMotionNow(v.w(), x, 10, Button1Mask);
    }
    RgwTest::sendButton(v.w(), false, 1, 60, 10);
    // This motion comes after the release. If it were still followed, the position would end at 71
    // / 196 instead of the 51 / 196 left by x 60.
    RgwTest::sendMotion(v.w(), 80, 10);
    RgwTest::runFor(20);
    EXPECT_EQ(v.drags, 5);
    EXPECT_EQ(v.releases, 1);
    EXPECT_NEAR(v.bar.position, 51.0f / 196, 1e-5f);
}

TEST(RgwColorBar, TheGradientIsDrawnBetweenTheStops)
{
    BarView v;
    v.bar.setStops(stopsOf({{0, 1, 0, 0}, {1, 0, 0, 1}}));
    v.bar.setPosition(1); // the pointer out of the way on the right
    RgwTest::runFor(20);
    const int top = 8; // above the pointer's apex (height 30: apex at y 17 from the bottom)
    // x 10 is one pixel into the gradient, so the colour is about 1/196 of the way from red to
    // blue. The pixel value holds red in bits 16 to 23 and blue in the low byte.
    const unsigned long left = RgwTest::glPixelAt(v.bar, 10, top);
    const unsigned long middle = RgwTest::glPixelAt(v.bar, 107, top);
    EXPECT_GT(left >> 16 & 0xFF, 240u);
    EXPECT_LT(left & 0xFF, 15u);
    // Half of 255 is 127.5; the margin of 6 allows for rounding and for where in a pixel the
    // gradient is sampled.
    EXPECT_NEAR(static_cast<int>(middle >> 16 & 0xFF), 128, 6);
    EXPECT_NEAR(static_cast<int>(middle & 0xFF), 128, 6);
    // Outside the gradient the grey background.
    EXPECT_EQ(RgwTest::glPixelAt(v.bar, 4, 15), 0x808080ul);

    // The pointer's face, light grey, stands over the gradient at its position.
    const int faceRow = 30 - 1 - 8;
    // The pointer still stands at the right end, so this row shows plain gradient at x 107. The
    // same pixel turns light grey once the position is 0.5, and x 80, 27 pixels to the left, stays
    // clear of it.
    EXPECT_NE(RgwTest::glPixelAt(v.bar, 107, faceRow), 0xC0C0C0ul);
    v.bar.setPosition(0.5f);
    EXPECT_EQ(RgwTest::glPixelAt(v.bar, 107, faceRow), 0xC0C0C0ul);
    EXPECT_NE(RgwTest::glPixelAt(v.bar, 80, faceRow), 0xC0C0C0ul);
}

struct CubeView {
    Widget shell, form;
    RgwColorCube cube;
    int drags = 0, releases = 0;

    // The colour is set before createCube, so it has to be kept by the object and not by the
    // widget. The form is black, which the background test relies on.
    CubeView()
    {
        shell = RwTest::createShell("cubeShell", 250, 250);
        form = RwCreateManagedWidgetVa(XmCreateForm, shell, "form", XmNbackground,
                                       static_cast<XtArgVal>(BlackPixelOfScreen(XtScreen(shell))),
                                       static_cast<const char*>(nullptr));
        RwArgList args(XmNwidth, 250, XmNheight, 250, nullptr);
        args.attachToForm("LRTB");
        cube.setHsv(0, 0, 1);
        cube.createCube(form, "cubeDrawingArea", args, nullptr);
        cube.setDragCallback([](RgwColorCube*, void* d) { ++static_cast<CubeView*>(d)->drags; },
                             this);
        cube.setReleaseCallback(
            [](RgwColorCube*, void* d) { ++static_cast<CubeView*>(d)->releases; }, this);
        RwTest::show(shell);
        RgwTest::runFor(20);
    }
    ~CubeView() { XtDestroyWidget(shell); }
    Widget w() const { return cube.mainWidget(); }
    // Presses and releases at one point with no motion between, so each call should add one
    // release and no drag. Fractions of a pixel are cut off.
    void press(float x, float y)
    {
        RgwTest::sendButton(w(), true, 1, static_cast<int>(x), static_cast<int>(y));
        RgwTest::sendButton(w(), false, 1, static_cast<int>(x), static_cast<int>(y));
        RgwTest::runFor(10);
    }
};

TEST(RgwColorCube, APressPicksHueAndSaturation)
{
    CubeView v;
    const RgwColorCube::Geometry g = v.cube.geometry();
    const float cx = 125, cy = 125;
    const float right = g.t + g.m - 1, left = g.t;
    // Turns a row counted from the bottom into an X row, since the events below need rows from the
    // top.
    const float topY = 250 - (g.v + g.u - 1); // X rows from the top
    const struct {
        float x, y;
        // A negative hue means the hue is not compared: at the centre the saturation is 0 and any
        // hue describes the same grey.
        float hue, saturation;
    } cases[] = {
        {right, cy, 0, 1},                        // red corner
        {cx, cy, -1, 0},                          // centre: grey, any hue
        {left, cy, 0.5f, 1},                      // cyan corner
        {left + g.m / 4, topY, 1.0f / 3, 1},      // green corner
        {249, cy, 0, 1},                          // outside: back onto the edge
        {(cx + right) / 2, cy, 0, 0.5f},          // half way to red
    };
    for (const auto& c : cases) {
        // Every case starts from a saturation that none of them expects, so a press that did
        // nothing would fail. The value 0.6 must survive, because the hexagon picks only hue and
        // saturation.
        v.cube.setHsv(0.7f, 0.3f, 0.6f);
        v.press(c.x, c.y);
        if (c.hue >= 0) {
            EXPECT_NEAR(v.cube.hue, c.hue, 0.02f) << c.x << "," << c.y;
        }
        EXPECT_NEAR(v.cube.saturation, c.saturation, 0.02f) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(v.cube.value, 0.6f);
    }
    EXPECT_EQ(v.releases, 6);
    EXPECT_EQ(v.drags, 0);
}

// Looks for an exact colour in the 9 by 9 pixels around the marker. The marker's row is flipped
// first: 124 from the bottom becomes 250 - 1 - 124 = 125 from the top. The result of glPixelAt is
// dropped; it is called to get a fresh drawing before the window is read. Pixels are indexed as
// row * 250 + column, so the window must be 250 wide and the marker at least 4 pixels from its
// edges.
bool markerHas(CubeView& v, unsigned long colour)
{
    float px, py;
    v.cube.markerPosition(px, py);
    const int x = static_cast<int>(px), y = 250 - 1 - static_cast<int>(py);
    RgwTest::glPixelAt(v.cube, 0, 0); // drawn from the present state
    const std::vector<unsigned long> pixels = RwTest::windowPixels(v.w());
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
            if (pixels.at(static_cast<size_t>((y + dy) * 250 + x + dx)) == colour)
                return true;
    return false;
}

TEST(RgwColorCube, TheMarkerTurnsBlackAtHalfValue)
{
    CubeView v;
    // The switch includes 0.5 itself: 0.49 still gives a white marker, 0.5 already a black one.
    // The other colour must be absent too, which works because hue 0.1 at half saturation is
    // neither black nor white around the marker.
    const struct {
        float value;
        unsigned long marker, notMarker;
    } cases[] = {{0.49f, 0xFFFFFF, 0x000000}, {0.5f, 0x000000, 0xFFFFFF}, {1, 0x000000, 0xFFFFFF}};
    for (const auto& c : cases) {
        v.cube.setHsv(0.1f, 0.5f, c.value);
        RgwTest::runFor(20);
        EXPECT_TRUE(markerHas(v, c.marker)) << c.value;
        EXPECT_FALSE(markerHas(v, c.notMarker)) << c.value;
    }
}

TEST(RgwColorCube, TheHexagonShowsTheCubeAroundAParentColouredBackground)
{
    CubeView v;
    v.cube.setHsv(0, 0, 1);
    RgwTest::runFor(20);
    const RgwColorCube::Geometry g = v.cube.geometry();
    EXPECT_EQ(RgwTest::glPixelAt(v.cube, 2, 2), 0x000000ul); // the form's background
    // The mask drops the low four bits of each component, since a few pixels inside the corner the
    // colour is not quite pure: 0xFC0303 would count as 0xF00000.
    EXPECT_EQ(RgwTest::glPixelAt(v.cube, static_cast<int>(g.t + g.m - 4), 125) & 0xF0F0F0, 0xF00000ul);
    EXPECT_EQ(RgwTest::glPixelAt(v.cube, static_cast<int>(g.t + 3), 125) & 0xF0F0F0, 0x00F0F0ul);
}

TEST(RgwColorCube, DragsFollowThePointerUntilTheRelease)
{
    CubeView v;
    RgwTest::sendButton(v.w(), true, 1, 125, 125);
    RgwTest::sendMotionNow(v.w(), 150, 125, Button1Mask);
    RgwTest::sendMotionNow(v.w(), 200, 125, Button1Mask);
    RgwTest::sendButton(v.w(), false, 1, 200, 125);
    // Had the drag gone on after the release, this motion to the centre would bring the saturation
    // to 0. It must stay above 0.5, as x 200 is 75 of the 125 pixels from the centre to the
    // widget's edge.
    RgwTest::sendMotion(v.w(), 125, 125);
    RgwTest::runFor(20);
    EXPECT_EQ(v.drags, 2);
    EXPECT_EQ(v.releases, 1);
    EXPECT_NEAR(v.cube.hue, 0, 0.01f);
    EXPECT_GT(v.cube.saturation, 0.5f);
}

TEST(RgwColorCube, RgbAndHsvAgree)
{
    RgwColorCube cube;
    cube.setRgb(0, 1, 1);
    float h, s, val, r, g, b;
    cube.hsv(h, s, val);
    EXPECT_NEAR(h, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(s, 1);
    EXPECT_FLOAT_EQ(val, 1);
    // Changing the value keeps hue and saturation, so cyan (0, 1, 1) is scaled to (0, 0.5, 0.5).
    cube.setValue(0.5f);
    cube.rgb(r, g, b);
    EXPECT_FLOAT_EQ(r, 0);
    EXPECT_FLOAT_EQ(g, 0.5f);
    EXPECT_FLOAT_EQ(b, 0.5f);
}

} // namespace
