/*
 * Tests the framed GL view whose virtual operations take the place of hook functions.
 * RecordingView overrides those operations and counts or logs the calls, and Shell gives it a
 * top-level window and brings it up. Tests of drawing, input and layout create the widgets and run
 * the event loop, while the image region is computed from plain fields without any window. The
 * last test compares a computed matrix with the one that GL holds.
 */
#include <gtest/gtest.h>

#include "motif/viewer/RgwGLXWidget.h"

#include <GL/gl.h>
#include <X11/keysym.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/RtCoordSystem.h"
#include "motif/widgets/RwArgList.h"
#include "motif/viewer/tests/RgwViewerTestSupport.h"

namespace {

class RecordingView : public RgwGLXWidget
{
public:
    RecordingView() = default;
    // RgGLConfig is a virtual base, so the most derived class has to construct it. Without naming
    // it here, the copy would get a default configuration instead of the other's. The counters and
    // the log aren't copied and start afresh.
    RecordingView(const RecordingView& other) : RgGLConfig(other), RgwGLXWidget(other) {}

    void draw() override
    {
        ++draws;
        // Solid blue, the colour that the first test looks for on screen.
        glClearColor(0, 0, 1, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void resized() override { ++resizes; }
    void glInit() override { ++inits; }
    void input(XEvent* event) override { events.push_back(event->type); }
    // Counts the call and then passes it on, so that the projection is still set up.
    void setupView() override
    {
        ++views;
        RgwGLXWidget::setupView();
    }
    void pointerEntered(XEvent*) override { log += "enter "; }
    void pointerLeft(XEvent*) override { log += "leave "; }

    int draws = 0, resizes = 0, inits = 0, views = 0;
    std::vector<int> events;
    std::string log;
};

struct Shell {
    Widget shell;
    Shell(int width, int height) { shell = RwTest::createShell("glxShell", width, height); }
    ~Shell() { XtDestroyWidget(shell); }
    // The widgets must exist and be managed before the shell is shown; running the loop afterwards
    // lets the first expose arrive, so callers can rely on one draw.
    void show(RgwGLXWidget& view)
    {
        view.create(shell, "view", RwArgList(), nullptr);
        view.manageFrame();
        RwTest::show(shell);
        RgwTest::runFor(30);
    }
};

// The position is relative to the parent, so for the GL window it is the offset inside the frame.
Position xOf(Widget w)
{
    Position x = 0, y = 0;
    XtVaGetValues(w, XmNx, &x, XmNy, &y, nullptr);
    return x;
}

TEST(RgwGLXWidget, TheOperationsReplaceTheHooks)
{
    Shell s(160, 120);
    RecordingView view;
    s.show(view);
    EXPECT_EQ(view.inits, 1);
    EXPECT_GE(view.views, 1);
    EXPECT_GE(view.draws, 1); // the first expose
    EXPECT_EQ(RgwTest::glPixelAt(view, 50, 50), 0x0000FFul);

    view.draws = 0;
    view.main.scheduleRedraw();
    RgwTest::runFor(20);
    EXPECT_EQ(view.draws, 1);

    // Forgets the events that arrived while the window came up, leaving only the four sent below.
    view.events.clear();
    RgwTest::sendButton(view.mainWidget(), true, 1, 5, 5);
    RgwTest::sendMotion(view.mainWidget(), 6, 6, Button1Mask);
    RgwTest::sendButton(view.mainWidget(), false, 1, 6, 6);
    RgwTest::sendKey(view.mainWidget(), XK_a);
    RgwTest::runFor(20);
    EXPECT_EQ(view.events, (std::vector<int>{ButtonPress, MotionNotify, ButtonRelease, KeyPress}));

    // Resizes during start-up may already have been counted, so the test looks for growth from
    // here and not for a fixed number.
    const int before = view.resizes;
    XtVaSetValues(s.shell, XmNwidth, 200, nullptr);
    RgwTest::runFor(30);
    EXPECT_GT(view.resizes, before);
    // The frame takes 4 pixels on each side, which leaves 192 of the 200.
    EXPECT_EQ(view.main.width, 200 - 2 * 4);
}

TEST(RgwGLXWidget, TheGLWindowSitsInsideASunkenFrame)
{
    Shell s(160, 120);
    RecordingView view;
    s.show(view);
    // XtVaGetValues writes as many bytes as the resource has, so these variables need exactly the
    // resource's type: Dimension for the thickness, unsigned char for the shadow type.
    Dimension shadow = 0;
    unsigned char type = 0;
    XtVaGetValues(view.frameWidget(), XmNshadowThickness, &shadow, XmNshadowType, &type, nullptr);
    EXPECT_EQ(shadow, 4);
    EXPECT_EQ(type, XmSHADOW_IN);
    EXPECT_EQ(xOf(view.mainWidget()), 4);
    EXPECT_EQ(view.main.width, 160 - 8);
    EXPECT_EQ(view.main.height, 120 - 8);
    EXPECT_STREQ(XtName(view.mainWidget()), "glWidget");
    EXPECT_STREQ(XtName(view.frameWidget()), "view");
}

TEST(RgwGLXWidget, OnlyACopyHearsThePointerComeAndGo)
{
    Shell s(100, 100);
    RecordingView plain;
    plain.main.clearColour = 0x123456;
    plain.main.backFaceCulling = true;
    // Both views track whether the pointer is inside, but only one made by the copy constructor
    // has its pointerEntered and pointerLeft called.
    RecordingView copy(plain);
    EXPECT_EQ(copy.main.clearColour, 0x123456u);
    EXPECT_TRUE(copy.main.backFaceCulling);
    for (RecordingView* v : {&plain, &copy}) {
        Shell each(100, 100);
        each.show(*v);
        RwTest::movePointer(v->mainWidget(), 50, 50);
        EXPECT_TRUE(RgwTest::runUntil([&] { return v->pointerInside; }));
        RwTest::movePointerTo(630, 470);
        EXPECT_TRUE(RgwTest::runUntil([&] { return !v->pointerInside; }));
        // The views outlive this round's shell, so their widgets are given up before the shell is
        // destroyed.
        v->destroyWidgets();
    }
    EXPECT_EQ(plain.log, "");
    EXPECT_EQ(copy.log, "enter leave ");
}

TEST(RgwGLXWidget, TheImageRegionFitsTheAspectAndFollowsTheShift)
{
    // With no region size, the largest area of the wanted aspect is centred in the 200 x 100
    // window. Aspect 1 gives 100 x 100, from (200 - 100) / 2 = 50 to 50 + 100 - 1 = 149; the edges
    // are inclusive. Aspect 4 gives 200 x 50, rows 25 to 74. The shift moves both edges alike and
    // may push them outside the window.
    const struct {
        float aspect;
        float regionW, regionH;
        float shiftX, shiftY;
        float left, right, bottom, top;
    } cases[] = {
        {1, 0, 0, 0, 0, 50, 149, 0, 99},      // narrower than the window
        {4, 0, 0, 0, 0, 0, 199, 25, 74},      // wider
        {2, 0, 0, 0, 0, 0, 199, 0, 99},       // the window's own
        {1, 0, 0, 10, -5, 60, 159, -5, 94},   // shifted
        {1, 100, 50, 0, 0, 50, 149, 25, 74},  // a region of its own size
    };
    for (const auto& c : cases) {
        RecordingView view;
        // The size is set by hand, since no window is created that would supply it.
        view.main.width = 200;
        view.main.height = 100;
        view.aspectRatio = c.aspect;
        view.regionSize[0] = c.regionW;
        view.regionSize[1] = c.regionH;
        view.imageShift[0] = c.shiftX;
        view.imageShift[1] = c.shiftY;
        float l, r, b, t;
        view.imageRegion(l, r, b, t);
        EXPECT_FLOAT_EQ(l, c.left) << c.aspect << " " << c.regionW;
        EXPECT_FLOAT_EQ(r, c.right) << c.aspect << " " << c.regionW;
        EXPECT_FLOAT_EQ(b, c.bottom) << c.aspect << " " << c.regionW;
        EXPECT_FLOAT_EQ(t, c.top) << c.aspect << " " << c.regionW;
    }
}

TEST(RgwGLXWidget, TheViewTranslationHasNoRotationLeft)
{
    Shell s(120, 120);
    RecordingView view;
    s.show(view);
    view.setCenter(1, 2, 3);
    view.setSize(4, 4, 4);
    RtCoordSystem out;
    view.viewTranslationMatrix(out);

    // The matrix can only be read while this view's context is current, and after applyProjection
    // has loaded it.
    view.main.beginGL();
    view.applyProjection(view.main.width, view.main.height);
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    view.main.endGL();
    // The upper 3 x 3 part must be the identity, which means that only a translation is left.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(out(r, c), r == c ? 1.0f : 0.0f, 1e-5f) << r << c;
    // A rotation keeps the length of the eye's offset.
    const float viewLength = std::sqrt(m[12] * m[12] + m[13] * m[13] + m[14] * m[14]);
    // GL keeps the translation in elements 12 to 14, while here it is the fourth row. The two
    // differ by a rotation, so only their lengths are compared.
    const float outLength =
        std::sqrt(out(3, 0) * out(3, 0) + out(3, 1) * out(3, 1) + out(3, 2) * out(3, 2));
    // Rules out a zero offset, for which the comparison of lengths would prove nothing.
    EXPECT_GT(viewLength, 0.1f);
    EXPECT_NEAR(outLength, viewLength, 1e-4f);
}

} // namespace
