/*
 * Sends button, motion and key events to a GL widget and checks what a manipulator receives from
 * the handler attached to it. A press leads to a hit test and, if it hits, to a press on the
 * manipulator, which then gets drags until a release or a key ends them. Motion isn't passed on at
 * once: the handler keeps the latest position and delivers it in a later step, holding the view's
 * redraw back until then. The tests therefore look at the state both before and after the event
 * loop has run. The last test checks the code tables for buttons, keys and modifiers.
 */
#include <gtest/gtest.h>

#include "motif/viewer/RgwManipHandler.h"

#include <X11/keysym.h>

#include <string>
#include <vector>

#include "graphics/RgManipulator.h"
#include "motif/viewer/RgwGLWidget.h"
#include "motif/widgets/RwArgList.h"
#include "motif/viewer/tests/RgwViewerTestSupport.h"

namespace {

// Takes every press at depth 1 and logs what reaches it.
class LoggingManip : public RgManipulator
{
public:
    // Accepts every button state, so a press that doesn't arrive was stopped by the handler and
    // not here.
    bool acceptsButtonState(int) override { return true; }
    float hitDepth(RgDrawingArea*, int x, int y, int state) override
    {
        log.push_back("hit " + std::to_string(x) + "," + std::to_string(y) + "," +
                      std::to_string(state));
        return 1.0f;
    }
    void buttonPress(RgDrawingArea*) override { log.push_back("press"); }
    void drag(RgDrawingArea*, int x, int y) override
    {
        log.push_back("drag " + std::to_string(x) + "," + std::to_string(y));
    }
    void buttonRelease(RgDrawingArea*) override { log.push_back("release"); }

    std::vector<std::string> log;
};

struct Fixture {
    Widget shell;
    RgwGLWidget gl;
    RgwManipHandler handler;
    LoggingManip manip;

    Fixture()
    {
        shell = RwTest::createShell("manipShell", 300, 400);
        gl.create(shell, "gl", RwArgList(XmNwidth, 300, XmNheight, 400, nullptr), nullptr);
        gl.manage();
        RwTest::show(shell);
        RgwTest::runFor(20);
        handler.addManipulator(&manip);
        handler.attach(&gl);
    }
    // The manipulator is declared after the handler and so is destroyed before it. It is removed
    // first, so that the handler isn't left with a pointer to it.
    ~Fixture()
    {
        handler.removeManipulator(&manip);
        XtDestroyWidget(shell);
    }
    Widget w() const { return gl.mainWidget(); }
};

TEST(RgwManipHandler, ABurstOfMotionIsOneDragAtTheLastPosition)
{
    Fixture f;
    RgwTest::sendButton(f.w(), true, 1, 10, 10);
    RgwTest::runFor(10);
    // Drops the hit and the press that started the drag, so that only what the motion causes is
    // left.
    f.manip.log.clear();
    XSync(RwTest::display(), False);
    // Each dispatched on its own, so only the handler can merge them.
    for (int i = 0; i < 20; ++i)
        RgwTest::sendMotionNow(f.w(), 20 + i, 30 + i, Button1Mask);
    // All twenty events have been handled, yet no drag has been logged: the handler has only noted
    // the position.
    EXPECT_TRUE(f.handler.motionPending);
    EXPECT_TRUE(f.manip.log.empty());
    RgwTest::runFor(30);
    // The last event was at x = 20 + 19 = 39 and y = 30 + 19 = 49. Measured from the bottom of the
    // 400 high window, y is 400 - 49 = 351.
    EXPECT_EQ(f.manip.log, (std::vector<std::string>{"drag 39,351"}));
    EXPECT_FALSE(f.handler.motionPending);
}

TEST(RgwManipHandler, PressesArriveInGLCoordinatesWithTheModifiers)
{
    // The y passed on is the height minus the event's y, so row 0 gives 400 and row 399 gives 1,
    // never 0. The third number is the modifier bits: 32 for Shift, and 16 + 8 = 24 for Control
    // with Mod1.
    const struct {
        int x, y;
        unsigned state;
        const char* hit;
    } cases[] = {
        {0, 0, 0, "hit 0,400,0"},
        {299, 399, 0, "hit 299,1,0"},
        {50, 100, ShiftMask, "hit 50,300,32"},
        {50, 100, ControlMask | Mod1Mask, "hit 50,300,24"},
    };
    Fixture f;
    for (const auto& c : cases) {
        f.manip.log.clear();
        RgwTest::sendButton(f.w(), true, 1, c.x, c.y, c.state);
        // X reports the state from just before an event, so the button's own bit is set in its
        // release but not in its press.
        RgwTest::sendButton(f.w(), false, 1, c.x, c.y, c.state | Button1Mask);
        RgwTest::runFor(10);
        EXPECT_EQ(f.manip.log, (std::vector<std::string>{c.hit, "press", "release"})) << c.hit;
    }
}

TEST(RgwManipHandler, OnlyTheChosenButtonDrivesAndAKeyEndsTheDrag)
{
    Fixture f;
    // The handler listens to button 1 until told otherwise, so button 2 doesn't even cause a hit
    // test.
    RgwTest::sendButton(f.w(), true, 2, 10, 10);
    RgwTest::sendButton(f.w(), false, 2, 10, 10);
    RgwTest::runFor(10);
    EXPECT_TRUE(f.manip.log.empty());

    RgwTest::sendButton(f.w(), true, 1, 10, 10);
    RgwTest::runFor(10);
    EXPECT_EQ(f.handler.activeManipulator(), &f.manip);
    // Keys reach the widget that has the keyboard focus: give the shell the
    // server's focus and let the pointer's entry hand it to the widget.
    XSetInputFocus(RwTest::display(), XtWindow(f.shell), RevertToParent, CurrentTime);
    RgwTest::runFor(30);
    // The pointer leaves first, so that the move back is sure to be an entry even if it was over
    // the widget already.
    RwTest::movePointerTo(630, 470);
    RgwTest::runFor(10);
    RwTest::movePointer(f.w(), 100, 100);
    RgwTest::runFor(30);
    EXPECT_EQ(XmGetFocusWidget(f.w()), f.w());
    RwTest::tapKey(XK_Shift_L);
    RgwTest::runFor(30);
    // The key ends the drag like a release of the button: the manipulator is told, and none is
    // active afterwards.
    EXPECT_EQ(f.manip.log.back(), "release");
    EXPECT_EQ(f.handler.activeManipulator(), nullptr);

    f.manip.log.clear();
    // From now on only button 3 counts. Both presses are at the same place, but one hit is logged,
    // at y = 400 - 10 = 390.
    f.handler.setButton(3);
    RgwTest::sendButton(f.w(), true, 1, 10, 10);
    RgwTest::sendButton(f.w(), true, 3, 10, 10);
    RgwTest::runFor(10);
    EXPECT_EQ(f.manip.log, (std::vector<std::string>{"hit 10,390,0", "press"}));
}

TEST(RgwManipHandler, AHandlerGoneBeforeItsQueuedMotionIsNotCalled)
{
    Fixture f;
    // On the heap, so that it can be deleted while its motion is still queued. It has its own
    // manipulator, because the fixture's handler is attached to the same widget and hears the same
    // events.
    auto* handler = new RgwManipHandler;
    LoggingManip manip;
    handler->addManipulator(&manip);
    handler->attach(&f.gl);
    RgwTest::sendButton(f.w(), true, 1, 10, 10);
    // Handles the press but runs no timers, and the motion is then sent directly, so its step is
    // still waiting when the handler goes.
    RgwTest::dispatchXEventsOnly();
    RgwTest::sendMotionNow(f.w(), 12, 12, Button1Mask);
    ASSERT_TRUE(handler->motionPending);
    handler->removeManipulator(&manip);
    delete handler; // its listener stays with the widget: no more input is sent
    manip.log.clear();
    RgwTest::runFor(30);
    EXPECT_TRUE(manip.log.empty());
}

TEST(RgwManipHandler, AQueuedMotionDroppedUnheardLetsTheViewDraw)
{
    // The queued motion holds the view's redraw back until its step; a
    // handler that goes or is detached first must let it go.
    for (const bool deleteIt : {false, true}) {
        Fixture f;
        int draws = 0;
        f.gl.setUserData(&draws);
        // The lambda captures nothing, so it converts to a plain function pointer; the counter
        // reaches it as user data.
        f.gl.main.setDrawHook([](RgwGLWidget*, void* d) { ++*static_cast<int*>(d); }, nullptr);
        auto* handler = new RgwManipHandler;
        handler->attach(&f.gl);
        // No button is down: motion without a drag is queued and holds the redraw just the same.
        RgwTest::sendMotionNow(f.w(), 12, 12, 0);
        ASSERT_TRUE(handler->motionPending);
        draws = 0;
        // Requested while the hold is in force, so it can only be drawn once the hold has been let
        // go.
        f.gl.main.scheduleRedraw();
        if (deleteIt)
            delete handler;
        else
            handler->detach();
        RgwTest::runFor(30);
        EXPECT_EQ(draws, 1) << deleteIt;
        if (!deleteIt)
            delete handler;
    }
}

TEST(RgwManipHandler, ADetachedHandlerIgnoresEvents)
{
    Fixture f;
    // Detached before any event is sent, so neither the press nor the motion leads to so much as a
    // hit test.
    f.handler.detach();
    RgwTest::sendButton(f.w(), true, 1, 10, 10);
    RgwTest::sendMotion(f.w(), 12, 12, Button1Mask);
    RgwTest::runFor(20);
    EXPECT_TRUE(f.manip.log.empty());
}

TEST(RgwManipHandler, ADragQueuesOneRedrawOfTheView)
{
    Fixture f;
    int draws = 0;
    f.gl.setUserData(&draws);
    f.gl.main.setDrawHook([](RgwGLWidget*, void* d) { ++*static_cast<int*>(d); }, nullptr);
    RgwTest::sendButton(f.w(), true, 1, 10, 10);
    RgwTest::runFor(10);
    // Redraws from start-up and from the press don't count.
    draws = 0;
    for (int i = 0; i < 5; ++i) {
        RgwTest::sendMotionNow(f.w(), 20 + i, 20, Button1Mask);
        RgwTest::runFor(5);
    }
    RgwTest::runFor(20);
    // How many of the five drags share a redraw depends on timing, so only the limits are fixed:
    // at least one redraw, and no more than one for each motion.
    EXPECT_GE(draws, 1);
    EXPECT_LE(draws, 5);
}

TEST(RgwCodes, ButtonsKeysAndModifiers)
{
    const struct {
        unsigned button;
        int code;
    } buttons[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 5}, {7, 5}, {0, 5}};
    for (const auto& c : buttons)
        EXPECT_EQ(RgwEventButton(c.button), c.code) << c.button;

    const struct {
        KeySym key;
        int code;
    } keys[] = {{XK_Shift_L, 6},   {XK_Shift_R, 5},   {XK_Control_L, 4}, {XK_Control_R, 3},
                {XK_Meta_L, 2},    {XK_Meta_R, 1},    {XK_Alt_L, 2},     {XK_Alt_R, 1},
                {XK_Caps_Lock, 0}, {XK_Shift_Lock, 0}, {XK_a, 0},        {XK_Escape, 0}};
    for (const auto& c : keys)
        EXPECT_EQ(RgwKeyCode(c.key), c.code) << XKeysymToString(c.key);

    const struct {
        unsigned state;
        int bits;
    } states[] = {{Button1Mask, 1},
                  {Button2Mask, 2},
                  {Button3Mask, 4},
                  {Button4Mask, 4},
                  {Button5Mask, 4},
                  {Mod1Mask, 8},
                  {ControlMask, 16},
                  {ShiftMask, 32},
                  {Button1Mask | ShiftMask | ControlMask, 49},
                  {LockMask | Mod2Mask | Mod4Mask, 0}};
    for (const auto& c : states)
        EXPECT_EQ(RgwModifierBits(c.state), c.bits) << std::hex << c.state;
}

} // namespace
