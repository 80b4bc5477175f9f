/*
 * Checks the life of a GL widget: its creation, first draw, merged redraws, resizing, input,
 * shared contexts and destruction. Hooks count their calls in a Counter that they reach through
 * the widget's user data, and the tests compare those counts after letting the event loop run for
 * a while. A redraw request only queues work, so a test sets the count to zero, makes its
 * requests, runs the loop and then reads the count. Colours are checked both on screen and in
 * images read back from GL.
 */
#include <gtest/gtest.h>

#include "motif/viewer/RgwGLWidget.h"

#include <GL/gl.h>
#include <Xm/Form.h>

#include <string>

#include "graphics/RgLRect.h"
#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/viewer/tests/RgwViewerTestSupport.h"

namespace {

struct Counter {
    int draws = 0;
    int ginits = 0;
    int resizes = 0;
};

// The hook gets the widget's user data as its second argument, so it works only if setUserData was
// given a Counter. The same holds for the two hooks below.
void countDraw(RgwGLWidget*, void* data)
{
    ++static_cast<Counter*>(data)->draws;
}

void countGinit(RgwGLWidget*, void* data)
{
    ++static_cast<Counter*>(data)->ginits;
}

void countResize(RgwGLWidget*, void* data)
{
    ++static_cast<Counter*>(data)->resizes;
}

// A shell holding one GL widget that fills it, shown and drawn once.
struct View {
    Widget shell;
    RgwGLWidget gl;
    Counter counter;

    View(int width, int height, GLXContext* share = nullptr, uint32_t clear = 0)
    {
        shell = RwTest::createShell("glShell", width, height);
        // The user data, the clear colour and the hooks are in place before the widget is created,
        // so that its GL initialisation and first expose already use them.
        gl.setUserData(&counter);
        gl.main.clearColour = clear;
        gl.main.setDrawHook(countDraw, nullptr);
        gl.main.setGinitHook(countGinit, nullptr);
        gl.main.setResizeHook(countResize);
        gl.create(shell, "gl", RwArgList(XmNwidth, width, XmNheight, height, nullptr), share);
        gl.manage();
        RwTest::show(shell);
        RgwTest::runFor(20);
    }
    // gl and counter are still alive here, so hooks and callbacks that run during the destruction
    // find valid objects.
    ~View() { XtDestroyWidget(shell); }
};

TEST(RgwGLWidget, TheClearColourIsWhatTheGrabbedImageShows)
{
    // The byte order is reversed between the two columns: packed 0x204080 has red 0x80, green 0x40
    // and blue 0x20, which the screen shows as 0x804020.
    const struct {
        uint32_t packed;        // red in the low byte
        unsigned long onScreen; // 0xRRGGBB
    } cases[] = {{0x0000FF, 0xFF0000}, {0x00FF00, 0x00FF00}, {0xFF0000, 0x0000FF},
                 {0x204080, 0x804020}};
    for (const auto& c : cases) {
        View v(120, 80, nullptr, c.packed);
        ASSERT_TRUE(v.gl.main.isRealized());
        EXPECT_EQ(RgwTest::glPixelAt(v.gl, 60, 40), c.onScreen) << std::hex << c.packed;
        RgLRect image;
        // 120 pixels shrink to 30, a quarter, so 80 rows become 20 and image pixel (15, 10)
        // matches window pixel (60, 40).
        ASSERT_TRUE(v.gl.grabImage(image, 30));
        EXPECT_EQ(image.width(), 30);
        EXPECT_EQ(image.height(), 20); // the window's aspect kept
        RgLRect direct;
        ASSERT_TRUE(v.gl.main.grabPixels(direct));
        EXPECT_EQ(image.pixel(15, 10), direct.pixel(60, 40));
        // An image pixel has red in the top byte, then green, then blue. Packed 0x204080 becomes
        // 0x80402000; the low byte is left out of the comparison.
        EXPECT_EQ(direct.pixel(60, 40) & 0xFFFFFF00u,
                  (c.packed & 0xFF) << 24 | (c.packed & 0xFF00) << 8 | (c.packed & 0xFF0000) >> 8)
            << std::hex << direct.pixel(60, 40);
    }
}

TEST(RgwGLWidget, AGrabTallerThanTheScaledWindowLeavesTheOuterRowsEmpty)
{
    // Scaled to 10 pixels wide, the 100 x 50 window is only 5 rows high, so a 10 row image has
    // rows to spare above and below. The white clear colour makes covered pixels differ from the
    // zero of the empty ones.
    View v(100, 50, nullptr, 0xFFFFFF);
    RgLRect image;
    ASSERT_TRUE(v.gl.grabImage(image, 10, 10)); // the window covers rows 2..7 only
    EXPECT_EQ(image.pixel(5, 0), 0u);
    EXPECT_EQ(image.pixel(5, 9), 0u);
    EXPECT_NE(image.pixel(5, 5), 0u);
}

TEST(RgwGLWidget, GinitRunsOnceAndSetsTheSize)
{
    View v(140, 90);
    EXPECT_EQ(v.counter.ginits, 1);
    EXPECT_EQ(v.gl.main.width, 140);
    EXPECT_EQ(v.gl.main.height, 90);
    EXPECT_GE(v.gl.main.depthBits, 16);
    EXPECT_GE(v.counter.draws, 1); // the first expose
}

TEST(RgwGLWidget, RequestsMergeIntoOneRedraw)
{
    View v(60, 60);
    v.counter.draws = 0;
    // The first request queues the redraw and the other nine find it pending. None draws at once,
    // so the count stays 0 until the event loop runs.
    for (int i = 0; i < 10; ++i)
        v.gl.main.scheduleRedraw();
    EXPECT_TRUE(v.gl.main.isRedrawPending());
    EXPECT_EQ(v.counter.draws, 0);
    RgwTest::runFor(30);
    EXPECT_EQ(v.counter.draws, 1);
    EXPECT_FALSE(v.gl.main.isRedrawPending());
}

TEST(RgwGLWidget, AHeldRedrawWaitsForTheLastReleaseAndDrawsOnce)
{
    View v(60, 60);
    // Requests before and during the holds, the timer due while they last.
    v.counter.draws = 0;
    v.gl.main.scheduleRedraw();
    // Holds are counted. The timer comes due while two are in force, so the request stays pending;
    // the first release leaves one hold and draws nothing, and the second lets the single merged
    // redraw through.
    v.gl.main.holdRedraw();
    v.gl.main.holdRedraw();
    RgwTest::runFor(30);
    v.gl.main.scheduleRedraw();
    RgwTest::runFor(30);
    EXPECT_EQ(v.counter.draws, 0);
    EXPECT_TRUE(v.gl.main.isRedrawPending());
    v.gl.main.releaseRedraw();
    RgwTest::runFor(30);
    EXPECT_EQ(v.counter.draws, 0);
    v.gl.main.releaseRedraw();
    RgwTest::runFor(30);
    EXPECT_EQ(v.counter.draws, 1);
    EXPECT_FALSE(v.gl.main.isRedrawPending());

    // A hold released before the timer is due changes nothing; a release
    // without a hold or a request draws nothing.
    v.counter.draws = 0;
    v.gl.main.scheduleRedraw();
    v.gl.main.holdRedraw();
    v.gl.main.releaseRedraw();
    // One release more than there were holds. It must neither draw at once nor add a second draw
    // to the queued one.
    v.gl.main.releaseRedraw();
    RgwTest::runFor(30);
    EXPECT_EQ(v.counter.draws, 1);
    v.gl.main.holdRedraw();
    v.gl.main.releaseRedraw();
    RgwTest::runFor(30);
    EXPECT_EQ(v.counter.draws, 1);
}

TEST(RgwGLWidget, AnExposeWhileARedrawIsQueuedDrawsOnce)
{
    View v(60, 60);
    v.counter.draws = 0;
    v.gl.main.scheduleRedraw();
    // A width and height of 0 reach to the window's edges, and the last argument asks the server
    // for an expose event, so this expose comes the same way as a real one.
    XClearArea(XtDisplay(v.shell), XtWindow(v.gl.mainWidget()), 0, 0, 0, 0, True);
    RgwTest::dispatchXEventsOnly(); // the expose, with the timer still queued
    // The expose has been handled but has added no redraw of its own, since the queued one will
    // cover it.
    EXPECT_EQ(v.gl.main.redrawState, 1);
    RgwTest::runFor(30);
    EXPECT_EQ(v.counter.draws, 1);

    // The other way round: the idle redraw of the expose covers the timer.
    v.counter.draws = 0;
    v.gl.main.expose();
    v.gl.main.scheduleRedraw();
    RgwTest::runFor(30);
    EXPECT_EQ(v.counter.draws, 1);
}

TEST(RgwGLWidget, UnmanagedWidgetsIgnoreExposesAndForgetRequests)
{
    View v(60, 60);
    v.gl.main.scheduleRedraw();
    // Unmanaging drops the queued request at once, and an expose that comes while the widget is
    // unmanaged queues nothing.
    v.gl.unmanage();
    EXPECT_FALSE(v.gl.main.isRedrawPending());
    v.counter.draws = 0;
    v.gl.main.expose();
    RgwTest::runFor(30);
    EXPECT_EQ(v.counter.draws, 0);
}

TEST(RgwGLWidget, DestroyingTheWidgetCancelsQueuedDrawing)
{
    // Exposes and requests are queued in different ways, idle work and a timer, so each gets its
    // own round. Either one left in the queue would call into a widget that has been destroyed.
    for (int expose = 0; expose < 2; ++expose) {
        View v(60, 60);
        v.counter.draws = 0;
        if (expose)
            v.gl.main.expose();
        else
            v.gl.main.scheduleRedraw();
        EXPECT_TRUE(v.gl.main.isRedrawPending());
        v.gl.destroyWidgets();
        RgwTest::runFor(30);
        EXPECT_EQ(v.counter.draws, 0) << expose;
        EXPECT_FALSE(v.gl.main.isRealized());
        EXPECT_EQ(v.gl.mainWidget(), nullptr);
    }
}

TEST(RgwGLWidget, XtDestroyingTheParentRunsTheSameSteps)
{
    View v(60, 60);
    v.counter.draws = 0;
    v.gl.main.scheduleRedraw();
    XtDestroyWidget(v.shell);
    // The view's destructor destroys whatever shell holds. A spare one is put there so that the
    // old shell isn't destroyed twice.
    v.shell = RwTest::createShell("spare", 10, 10);
    RgwTest::runFor(30);
    EXPECT_EQ(v.counter.draws, 0);
    EXPECT_EQ(v.gl.mainWidget(), nullptr);
    EXPECT_FALSE(v.gl.main.contextCreated);
}

TEST(RgwGLWidget, TheFirstContextLendsItsListsToLaterWindows)
{
    // Null means that there is no context to share yet. The first widget stores its own context
    // here, and later ones share display lists with it and leave the variable alone.
    GLXContext share = nullptr;
    View a(40, 40, &share);
    EXPECT_EQ(share, a.gl.main.context);
    View b(40, 40, &share);
    EXPECT_EQ(share, a.gl.main.context);
    EXPECT_NE(b.gl.main.context, a.gl.main.context);

    // GL calls act on the current context, so every list is made or looked up between beginGL and
    // endGL of the view that is meant.
    a.gl.main.beginGL();
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEndList();
    a.gl.main.endGL();
    b.gl.main.beginGL();
    EXPECT_TRUE(glIsList(list));
    b.gl.main.endGL();

    // Created without a share variable, this view has its own set of lists, and the number made
    // above means nothing in it.
    View alone(40, 40);
    alone.gl.main.beginGL();
    EXPECT_FALSE(glIsList(list));
    alone.gl.main.endGL();
}

TEST(RgwGLWidget, ADestroyedFirstContextIsNoLongerLent)
{
    // The widget writes null here when its context is destroyed, so the variable must outlive the
    // views. Being declared first, it is destroyed last.
    GLXContext share = nullptr;
    View a(40, 40, &share);
    a.gl.destroyContexts();
    EXPECT_FALSE(a.gl.main.contextCreated);
    EXPECT_EQ(share, nullptr);
    View b(40, 40, &share, 0x00FF00);
    EXPECT_EQ(share, b.gl.main.context);
    EXPECT_EQ(RgwTest::glPixelAt(b.gl, 20, 20), 0x00FF00ul);
}

TEST(RgwGLWidget, ResizesReachTheHookWithTheNewSize)
{
    View v(60, 60);
    v.counter.resizes = 0;
    // Only the shell is resized; the GL widget fills it and gets the same size. More than one
    // resize may arrive on the way, so the count is only checked from below.
    XtVaSetValues(v.shell, XmNwidth, 90, XmNheight, 70, nullptr);
    RgwTest::runFor(20);
    EXPECT_GE(v.counter.resizes, 1);
    EXPECT_EQ(v.gl.main.width, 90);
    EXPECT_EQ(v.gl.main.height, 70);
}

TEST(RgwGLWidget, StencilIsThereOnlyWhenAsked)
{
    for (bool wanted : {false, true}) {
        Widget shell = RwTest::createShell("stencilShell", 40, 40);
        RgwGLWidget gl;
        // Set before create, because the stencil buffer is part of the visual with which the
        // window is made and can't be added later.
        gl.main.stencilWanted = wanted;
        gl.create(shell, "gl", RwArgList(XmNwidth, 40, XmNheight, 40, nullptr), nullptr);
        gl.manage();
        RwTest::show(shell);
        EXPECT_EQ(gl.hasStencil(), wanted);
        XtDestroyWidget(shell);
    }
}

void recordInput(RgwGLWidget*, void* data, XEvent* event)
{
    static_cast<std::string*>(data)->append(event->type == ButtonPress ? "p" : "o");
}

// Adds 100 so that calls of this hook can't be mistaken for redraws, which add 1. Two events give
// 200, and a stray redraw would show as 201.
void recordHook(RgwGLWidget*, void* data, XEvent*)
{
    static_cast<Counter*>(data)->draws += 100;
}

TEST(RgwGLWidget, InputGoesToTheHookThenToEveryListener)
{
    View v(60, 60);
    std::string first, second;
    v.counter.draws = 0;
    // The hook gets the widget's user data, here the Counter, while each listener gets the pointer
    // it was added with, so the two strings fill independently.
    v.gl.setInputHook(recordHook);
    v.gl.addInputListener(recordInput, &first);
    v.gl.addInputListener(recordInput, &second);
    RgwTest::sendButton(v.gl.mainWidget(), true, 1, 10, 10);
    RgwTest::sendButton(v.gl.mainWidget(), false, 1, 10, 10);
    RgwTest::runFor(20);
    EXPECT_EQ(first, "po");
    EXPECT_EQ(second, "po");
    EXPECT_EQ(v.counter.draws, 200);
}

TEST(RgwGLWidget, ThePointerInsideFlagFollowsEnterAndLeave)
{
    View v(60, 60);
    RwTest::movePointer(v.gl.mainWidget(), 30, 30);
    // Crossing events arrive from the server some time after the pointer has moved, so the test
    // runs the loop until the flag changes.
    EXPECT_TRUE(RgwTest::runUntil([&] { return v.gl.pointerInside; }));
    RwTest::movePointerTo(600, 470);
    EXPECT_TRUE(RgwTest::runUntil([&] { return !v.gl.pointerInside; }));
}

} // namespace
