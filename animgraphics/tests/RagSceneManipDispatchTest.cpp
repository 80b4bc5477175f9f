/*
 * Sends made-up presses, motions, releases, wheel turns and keys to a scene and compares the
 * ordered list of hooks that ran with a written-out one. A recording subclass appends an entry to
 * the inherited log and then passes the call on, so a drag and the dolly it causes appear in the
 * order they happen. Tests set flags such as the mouse mode before the first event and clear the
 * log to keep set-up events out of a comparison. Helpers filter the log, and further checks read
 * the scene matrix, the rotation marker or drawn pixels. Scenes share the last pointer position,
 * so event order matters across them.
 */
#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/tests/RagTestSceneManip.h"

namespace {

typedef RagSceneManip M;
const int Alt = M::AltMask, Ctrl = M::CtrlMask, Shift = M::ShiftMask;
const int LeftHeld = M::LeftHeld, MiddleHeld = M::MiddleHeld, RightHeld = M::RightHeld;

// Every hook notes its name (drags with their deltas, navigation with its
// arguments) before it runs the base behaviour.
class RecordingScene : public RagTestSceneManip
{
public:
    using RagTestSceneManip::RagTestSceneManip;

// The logged text is made from the method name itself, so the two cannot drift apart. The override
// keyword turns a hook renamed or given other parameters in the base class into a compile error
// instead of a hook that silently stops being logged.
#define RAG_PRESS_HOOK(name)                                                                                       \
    void name(int x, int y) override                                                                               \
    {                                                                                                              \
        log.push_back(#name);                                                                                      \
        RagTestSceneManip::name(x, y);                                                                             \
    }
// The literal " " joins the stringized name at compile time, giving entries such as "leftDrag 8
// 1". The std::string wrapper is needed because + cannot join a plain literal to another string
// unless one side is a std::string.
#define RAG_DRAG_HOOK(name)                                                                                        \
    void name(int x, int y, int dx, int dy) override                                                               \
    {                                                                                                              \
        log.push_back(std::string(#name " ") + std::to_string(dx) + " " + std::to_string(dy));                     \
        RagTestSceneManip::name(x, y, dx, dy);                                                                     \
    }
    RAG_PRESS_HOOK(leftPress)
    RAG_PRESS_HOOK(shiftLeftPress)
    RAG_PRESS_HOOK(altLeftPress)
    RAG_PRESS_HOOK(altShiftLeftPress)
    RAG_PRESS_HOOK(ctrlLeftPress)
    RAG_PRESS_HOOK(middlePress)
    RAG_PRESS_HOOK(shiftMiddlePress)
    RAG_PRESS_HOOK(ctrlMiddlePress)
    RAG_PRESS_HOOK(altMiddlePress)
    RAG_PRESS_HOOK(altRightPress)
    RAG_DRAG_HOOK(leftDrag)
    RAG_DRAG_HOOK(shiftLeftDrag)
    RAG_DRAG_HOOK(ctrlLeftDrag)
    RAG_DRAG_HOOK(altLeftMiddleDrag)
    RAG_DRAG_HOOK(altLeftDrag)
    RAG_DRAG_HOOK(altShiftLeftDrag)
    RAG_DRAG_HOOK(middleDrag)
    RAG_DRAG_HOOK(altMiddleDrag)
    RAG_DRAG_HOOK(altRightDrag)
    RAG_PRESS_HOOK(leftRelease)
    RAG_PRESS_HOOK(shiftLeftRelease)
    RAG_PRESS_HOOK(altLeftRelease)
    RAG_PRESS_HOOK(altShiftLeftRelease)
    RAG_PRESS_HOOK(ctrlLeftRelease)
    RAG_PRESS_HOOK(ctrlShiftLeftRelease)
    RAG_PRESS_HOOK(shiftMiddleRelease)
    RAG_PRESS_HOOK(ctrlMiddleRelease)
    RAG_PRESS_HOOK(altMiddleRelease)
    RAG_PRESS_HOOK(middleReleased)
    RAG_PRESS_HOOK(altRightRelease)
    RAG_PRESS_HOOK(rightReleased)
    RAG_PRESS_HOOK(wheelUp)
    RAG_PRESS_HOOK(ctrlWheelUp)
    RAG_PRESS_HOOK(shiftWheelUp)
    RAG_PRESS_HOOK(wheelDown)
    RAG_PRESS_HOOK(ctrlWheelDown)
    RAG_PRESS_HOOK(shiftWheelDown)
#undef RAG_PRESS_HOOK
#undef RAG_DRAG_HOOK

    void middleClick(int x, int y, RagSceneManip* view) override
    {
        // The y logged here is already counted upwards: a release at y 10 in a view 480 high
        // arrives as 479 - 10 = 469. The view argument is not logged, so a forwarded click shows
        // its view only through the flipped y.
        log.push_back("middleClick " + std::to_string(x) + " " + std::to_string(y));
        RagTestSceneManip::middleClick(x, y, view);
    }
    void dolly(int dx, int dy) override
    {
        // Logging comes before the base call, so a wheel turn reads as "wheelUp" and then "dolly
        // 10 0", the outer hook first.
        log.push_back("dolly " + std::to_string(dx) + " " + std::to_string(dy));
        RagTestSceneManip::dolly(dx, dy);
    }
    void track(int dx, int dy) override
    {
        log.push_back("track " + std::to_string(dx) + " " + std::to_string(dy));
        RagTestSceneManip::track(dx, dy);
    }
    void rotateView(int dx, int dy, bool singleAxis, bool aboutCenter) override
    {
        // The suffixes tell the flags apart in one string: "rotateView 6 6 single centre" is a
        // single-axis turn about the centre, "rotateView 8 2 eye" a free turn about the eye. The
        // parentheses matter, since + binds tighter than ?:.
        log.push_back("rotateView " + std::to_string(dx) + " " + std::to_string(dy) + (singleAxis ? " single" : "") +
                      (aboutCenter ? " centre" : " eye"));
        RagTestSceneManip::rotateView(dx, dy, singleAxis, aboutCenter);
    }

    // The entries that start with prefix.
    std::vector<std::string> only(const std::string& prefix) const
    {
        std::vector<std::string> out;
        // An entry shorter than the prefix compares unequal and is skipped, and an empty prefix
        // would match everything. This is a plain prefix match, so "track" also finds
        // "trackStarted", and "navigation" finds both the started and the ended entry.
        for (const std::string& e : log)
            if (e.compare(0, prefix.size(), prefix) == 0)
                out.push_back(e);
        return out;
    }
};

typedef std::vector<std::string> Log;

// Everything except the two redraw entries counts as a hook, including owner callbacks such as
// "navigationStarted". A new kind of log entry therefore shows up in the comparisons that use
// hooksOf until it is named here.
bool isHook(const std::string& e)
{
    return e != "requestRedraw" && e != "redrawFilter";
}

Log hooksOf(const Log& log)
{
    Log out;
    for (const std::string& e : log)
        if (isHook(e))
            out.push_back(e);
    return out;
}

// Returns a copy, so a matrix taken before a gesture stays unchanged while the scene moves and can
// be compared with a later one.
RtCoordSystem sceneMatrix(const RagSceneManip& scene)
{
    RtCoordSystem m;
    scene.getCoordSystem(m);
    return m;
}

} // namespace

// Owner callbacks are not recorded here, so the rows hold no navigation or pick callbacks. Wheel
// buttons 4 and 5 do their work on the release, which is why their press lists are empty.
TEST(RagSceneManipDispatch, ButtonsAndModifiersChooseTheHooks)
{
    // The same modifiers go to the press and to the release. An empty list is a real expectation:
    // that combination must run no hook at all, as with Alt and Ctrl together on the left button.
    struct Case {
        int button, modifiers;
        Log press, release;
    } cases[] = {
        {1, 0, {"leftPress"}, {"leftRelease"}},
        {1, Shift, {"shiftLeftPress"}, {"shiftLeftRelease"}},
        {1, Alt, {"altLeftPress"}, {"altLeftRelease"}},
        {1, Alt | Shift, {"altShiftLeftPress"}, {"altShiftLeftRelease"}},
        {1, Ctrl, {"ctrlLeftPress"}, {"ctrlLeftRelease"}},
        {1, Ctrl | Shift, {}, {"ctrlShiftLeftRelease"}},
        {1, Alt | Ctrl, {}, {}},
        {2, 0, {"middlePress"}, {"middleClick 5 469", "middleReleased"}},
        {2, Shift, {"shiftMiddlePress"}, {"middleReleased"}},
        {2, Ctrl, {"ctrlMiddlePress"}, {"middleReleased"}},
        {2, Alt, {"altMiddlePress"}, {"altMiddleRelease", "middleReleased"}},
        {2, Ctrl | Shift, {}, {"middleReleased"}},
        // Another button held: no middle gesture and no click.
        {2, LeftHeld, {}, {"middleReleased"}},
        {2, RightHeld, {}, {"middleReleased"}},
        {3, 0, {}, {"rightReleased"}},
        {3, Alt, {"altRightPress", "zoomStarted"}, {"altRightRelease", "zoomEnded", "rightReleased"}},
        {3, Shift, {}, {"rightReleased"}},
        {4, 0, {}, {"wheelUp", "dolly 10 0"}},
        {4, Ctrl, {}, {"ctrlWheelUp", "dolly 4 0"}},
        {4, Shift, {}, {"shiftWheelUp", "dolly 40 0"}},
        {4, Alt, {}, {}},
        {4, Ctrl | Shift, {}, {}},
        {5, 0, {}, {"wheelDown", "dolly -10 0"}},
        {5, Ctrl, {}, {"ctrlWheelDown", "dolly -4 0"}},
        {5, Shift, {}, {"shiftWheelDown", "dolly -40 0"}},
        {5, Alt, {}, {}},
    };
    for (const Case& c : cases) {
        // A fresh scene for each row keeps button state left by one combination from affecting the
        // next.
        RecordingScene scene;
        scene.drawOnRedraw = false;
        scene.mouseMode = M::NoMode;
        scene.buttonPress(c.button, c.modifiers, 5, 10);
        EXPECT_EQ(hooksOf(scene.log), c.press) << c.button << " " << c.modifiers;
        scene.log.clear();
        scene.buttonRelease(c.button, c.modifiers, 5, 10);
        EXPECT_EQ(hooksOf(scene.log), c.release) << c.button << " " << c.modifiers;
        // The flags must be clear even after combinations that run no hook, or a later motion
        // would be taken for a drag with a button still down.
        EXPECT_FALSE(scene.leftDown || scene.middleDown) << c.button << " " << c.modifiers;
        // The right button's state comes with every press.
        EXPECT_EQ(scene.rightDown, (c.modifiers & RightHeld) != 0) << c.button << " " << c.modifiers;
    }
}

// With redrawAllowed false, a drag would consult the filter first, but the wheel must request its
// redraw directly. The whole log is compared, not hooksOf, because the absence of "redrawFilter"
// is the point.
TEST(RagSceneManipDispatch, WheelRedrawsWithoutTheFilter)
{
    RecordingScene scene;
    RagTest::recordCallbacks(scene);
    scene.redrawAllowed = false;
    const RtCoordSystem before = sceneMatrix(scene);
    scene.wheel(true, Ctrl, 100, 100);
    // The outer parentheses stop the preprocessor from splitting the braced list at its commas
    // into extra macro arguments.
    EXPECT_EQ(scene.log, (Log{"ctrlWheelUp", "dolly 4 0", "requestRedraw"}));
    EXPECT_NE(sceneMatrix(scene), before);
}

TEST(RagSceneManipDispatch, DragsGetDeltasUpwardsAndTheFirstMotionHasNone)
{
    struct Case {
        int button, modifiers;
        std::string hook;
    } cases[] = {
        {1, 0, "leftDrag"},         {1, Shift, "shiftLeftDrag"}, {1, Ctrl, "ctrlLeftDrag"},
        {1, Alt, "altLeftDrag"},    {1, Alt | Shift, "altShiftLeftDrag"},
        {2, 0, "middleDrag"},       {2, Alt, "altMiddleDrag"},   {3, Alt, "altRightDrag"},
    };
    for (const Case& c : cases) {
        RecordingScene scene;
        scene.drawOnRedraw = false;
        scene.mouseMode = M::NoMode;
        // Motions carry the held button in their state bits, so the bit has to match the button
        // under test: 1 gives left, 2 middle and 3 right.
        const int held = c.button == 1 ? LeftHeld : c.button == 2 ? MiddleHeld : RightHeld;
        scene.press(c.button, c.modifiers, 100, 100);
        scene.motion(c.modifiers | held, 108, 99);
        scene.motion(c.modifiers | held, 105, 103);
        // From (100, 100) to (108, 99) is 8 across and 1 up, as window y grows downwards. From
        // there to (105, 103) is -3 and -4, so a delta counts from the previous motion and not
        // from the press.
        EXPECT_EQ(scene.only(c.hook + " "), (Log{c.hook + " 8 1", c.hook + " -3 -4"})) << c.hook;
        scene.release(c.button, c.modifiers | held, 105, 103);
        scene.log.clear();
        // All buttons up: the next motion starts afresh.
        scene.motion(c.modifiers | held, 150, 30);
        EXPECT_EQ(scene.only(c.hook + " "), (Log{c.hook + " 0 0"})) << c.hook;
    }
}

// Checks pairs of buttons, where the state bits and the presses already seen both decide whether a
// drag hook runs.
TEST(RagSceneManipDispatch, DragsNeedTheRightButtonsDown)
{
    RecordingScene scene;
    scene.drawOnRedraw = false;
    scene.mouseMode = M::NoMode;
    // Left with middle down: only the Alt form drags.
    scene.press(1, 0, 100, 100);
    scene.press(2, LeftHeld, 100, 100);
    scene.log.clear();
    scene.motion(LeftHeld | MiddleHeld, 102, 100);
    scene.motion(LeftHeld | MiddleHeld | Alt, 104, 100);
    scene.motion(LeftHeld | MiddleHeld | Shift, 106, 100);
    // The delta is 2, not 4, though the plain motion to 102 ran no hook: a motion without a hook
    // still moves the remembered position on.
    EXPECT_EQ(hooksOf(scene.log), (Log{"altLeftMiddleDrag 2 0"}));
    scene.release(2, LeftHeld | MiddleHeld, 106, 100);
    scene.release(1, LeftHeld, 106, 100);
    // Alt+right while left is down does not dolly.
    scene.press(1, 0, 100, 100);
    scene.press(3, LeftHeld | Alt, 100, 100);
    scene.log.clear();
    // The state bits name only the right button, so it is the earlier left press, not yet
    // released, that must keep altRightDrag from running.
    scene.motion(RightHeld | Alt, 103, 100);
    EXPECT_EQ(hooksOf(scene.log), Log{});
}

// A release can reach a scene that never got the press. It must then leave both the log and the
// rectangle anchor alone, so the anchor is set to 5 and 6 beforehand to make a reset visible.
TEST(RagSceneManipDispatch, ReleasesThisSceneDidNotSeeGoDownChangeNothing)
{
    RecordingScene scene;
    scene.rectStartX = 5;
    scene.rectStartY = 6;
    scene.buttonRelease(1, LeftHeld, 10, 10);
    scene.buttonRelease(2, MiddleHeld, 10, 10);
    EXPECT_EQ(scene.log, Log{});
    EXPECT_EQ(scene.rectStartX, 5);
    EXPECT_EQ(scene.rectStartY, 6);
    // A left press sets the anchor with y upwards; the release clears it.
    scene.mouseMode = M::NoMode;
    scene.press(1, Shift, 30, 400);
    EXPECT_EQ(scene.rectStartX, 30);
    // In a view 480 high, 480 - 1 - 400 = 79.
    EXPECT_EQ(scene.rectStartY, 79);
    scene.release(1, Shift | LeftHeld, 30, 400);
    // -1 stands for no anchor, a value no position inside the view can have.
    EXPECT_EQ(scene.rectStartX, -1);
    EXPECT_EQ(scene.rectStartY, -1);
}

TEST(RagSceneManipDispatch, MiddleClicksPickOnlyWhenPlainOrExtended)
{
    // With extended picking off, Shift+middle ends with the general release hook alone; with it
    // on, the Shift or Ctrl form runs first. Both modifiers together have no form of their own in
    // either case.
    struct Case {
        int modifiers;
        bool extended;
        Log hooks;
    } cases[] = {
        {0, false, {"middleClick 7 459", "middleReleased"}},
        {Shift, false, {"middleReleased"}},
        {Shift, true, {"shiftMiddleRelease", "middleReleased"}},
        {Ctrl, true, {"ctrlMiddleRelease", "middleReleased"}},
        {Ctrl | Shift, true, {"middleReleased"}},
    };
    for (const Case& c : cases) {
        RecordingScene scene;
        scene.extendedPickEnabled = c.extended;
        scene.buttonPress(2, c.modifiers, 7, 20);
        scene.log.clear();
        scene.buttonRelease(2, c.modifiers | MiddleHeld, 7, 20);
        EXPECT_EQ(hooksOf(scene.log), c.hooks) << c.modifiers;
    }
}

// ---- navigation drags ----

TEST(RagSceneManipDispatch, LeftDragNavigatesByModeBetweenTheCallbacks)
{
    // An empty call means the mode turns the scene without going through a logged navigation
    // method. The marker flag says whether the mode shows the rotation marker while the button is
    // down.
    struct Case {
        int mode;
        std::string call;
        bool marker;
    } cases[] = {
        {M::Tumble, "rotateView 8 2 centre", true}, {M::Track, "track 8 2", false},
        {M::Twist, "", true},                       {M::PanTilt, "rotateView 8 2 eye", false},
        {M::Roll, "", false},                       {M::Zoom, "dolly 8 2", false},
    };
    for (const Case& c : cases) {
        RecordingScene scene;
        RagTest::recordCallbacks(scene);
        scene.setMouseMode(c.mode, false);
        const RtCoordSystem before = sceneMatrix(scene);
        scene.press(1, 0, 200, 200);
        EXPECT_EQ(!scene.rotationAxes.hidden, c.marker) << c.mode;
        // The owner is set once the marker has been shown, so a null owner after the press proves
        // that this mode never touched it.
        EXPECT_EQ(scene.rotationAxes.ownerAnim != nullptr, c.marker) << c.mode;
        scene.motion(LeftHeld, 208, 198);
        // For Twist and Roll this is the only proof that the drag moved the scene, as they have no
        // navigation entry to look for.
        EXPECT_NE(sceneMatrix(scene), before) << c.mode;
        if (!c.call.empty()) {
            // Cuts "track 8 2" down to "track" and requires exactly one such entry, so a
            // navigation call made twice or with other deltas fails.
            EXPECT_EQ(scene.only(c.call.substr(0, c.call.find(' '))), Log{c.call}) << c.mode;
        }
        scene.release(1, LeftHeld, 208, 198);
        EXPECT_TRUE(scene.rotationAxes.hidden) << c.mode;
        // This sequence is the same in all six modes once the navigation calls are taken out. The
        // filter is asked before the redraw is requested, and the end callback comes after the
        // release hook.
        const Log expected{"leftPress",     "navigationStarted", "leftDrag 8 2",
                           "redrawFilter",  "requestRedraw",     "leftRelease",
                           "navigationEnded"};
        Log got;
        for (const std::string& e : scene.log)
            if (e.compare(0, 5, "track") && e.compare(0, 5, "dolly") && e.compare(0, 6, "rotate"))
                got.push_back(e);
        EXPECT_EQ(got, expected) << c.mode;
    }
}

// The flag covers the plain left drag only. The matrix must still equal a default one, and neither
// navigation callback may run, before the Alt drag shows that dolly still works.
TEST(RagSceneManipDispatch, DisabledNavigationIgnoresPlainLeftDrags)
{
    RecordingScene scene;
    RagTest::recordCallbacks(scene);
    scene.navigationEnabled = false;
    scene.drag(1, 0, 100, 100, 140, 130, 2);
    EXPECT_EQ(sceneMatrix(scene), RtCoordSystem());
    EXPECT_TRUE(scene.rotationAxes.hidden);
    EXPECT_EQ(scene.only("navigation"), Log{});
    // Alt drags still dolly.
    scene.drag(1, Alt, 100, 100, 100, 90);
    EXPECT_EQ(scene.only("dolly"), Log{"dolly 0 10"});
}

TEST(RagSceneManipDispatch, TheTumbleMarkerShowsWhereTheUserTurnsTheScene)
{
    RecordingScene scene;
    // With the floor hidden and a black background the middle pixel reads 0, so any other value
    // there comes from the marker.
    scene.floor.hidden = true;
    scene.area.clearColour = 0;
    // Only this first picture is drawn by hand. The later pixel reads rely on the press, the key
    // changes and the release redrawing the scene themselves.
    scene.drawNow();
    EXPECT_EQ(RgTest::readPixel(320, 240) & 0xFFFFFF, 0u);
    scene.press(1, 0, 320, 239);
    EXPECT_FALSE(scene.rotationAxes.hidden);
    // The marker crosses the view's middle, where the rotation centre is.
    EXPECT_EQ(RgTest::readPixel(320, 240) & 0xFFFFFF, 0x0000FFu);
    // Alt turns the drag into dolly and hides the marker; letting Alt go
    // brings it back.
    scene.key(M::LeftAltKey, LeftHeld, true);
    EXPECT_TRUE(scene.rotationAxes.hidden);
    EXPECT_EQ(RgTest::readPixel(320, 240) & 0xFFFFFF, 0u);
    scene.key(M::LeftAltKey, LeftHeld | Alt, false);
    EXPECT_FALSE(scene.rotationAxes.hidden);
    scene.release(1, LeftHeld, 320, 239);
    EXPECT_TRUE(scene.rotationAxes.hidden);
    EXPECT_EQ(RgTest::readPixel(320, 240) & 0xFFFFFF, 0u);
    // Once added, the marker stays in the scene's drawables.
    EXPECT_TRUE(scene.hasDrawable(&scene.rotationAxes));
}

TEST(RagSceneManipDispatch, ModifierKeysReachTheOwner)
{
    RecordingScene scene;
    RagTest::recordCallbacks(scene);
    // Key events carry the modifier state from before the key changed: no Alt on the way down, Alt
    // on the way up. Shift and other keys are sent too, and must add nothing to the log.
    scene.key(M::RightAltKey, 0, true);
    scene.key(M::RightAltKey, Alt, false);
    scene.key(M::LeftCtrlKey, 0, true);
    scene.key(M::LeftCtrlKey, Ctrl, false);
    scene.key(M::LeftShiftKey, 0, true);
    scene.key(M::OtherKey, 0, true);
    EXPECT_EQ(scene.log, (Log{"altKeyChanged 1", "altKeyChanged 0", "ctrlKeyChanged 1", "ctrlKeyChanged 0"}));
    scene.log.clear();
    // Ctrl pressed during a left drag is not reported; its release is.
    scene.mouseMode = M::NoMode;
    scene.press(1, 0, 10, 10);
    scene.key(M::RightCtrlKey, LeftHeld, true);
    scene.key(M::RightCtrlKey, LeftHeld | Ctrl, false);
    EXPECT_EQ(scene.only("ctrlKey"), Log{"ctrlKeyChanged 0"});
    scene.release(1, LeftHeld, 10, 10);
    scene.log.clear();
    // A view that takes no input now ignores key presses.
    scene.inputAccepted = false;
    scene.key(M::LeftAltKey, 0, true);
    scene.key(M::LeftCtrlKey, 0, true);
    EXPECT_EQ(scene.log, Log{});
}

// With feedback left off, Alt+left dollies inside the navigation callbacks: 4 across and 100 - 90
// = 10 up. Alt+right also runs the zoom hooks, and its navigationEnded comes before zoomEnded.
TEST(RagSceneManipDispatch, AltLeftDragDolliesWithoutFeedback)
{
    RecordingScene scene;
    RagTest::recordCallbacks(scene);
    scene.drag(1, Alt, 100, 100, 104, 90);
    EXPECT_EQ(hooksOf(scene.log), (Log{"altLeftPress", "navigationStarted", "altLeftDrag 4 10", "dolly 4 10",
                                       "altLeftRelease", "navigationEnded"}));
    scene.log.clear();
    scene.drag(3, Alt, 100, 100, 100, 95);
    EXPECT_EQ(hooksOf(scene.log), (Log{"altRightPress", "zoomStarted", "altRightDrag 0 5", "dolly 0 5",
                                       "altRightRelease", "navigationEnded", "zoomEnded", "rightReleased"}));
    // No feedback gesture ran: the marker was never shown.
    EXPECT_EQ(scene.rotationAxes.ownerAnim, nullptr);
}

// ---- navigation feedback ----

TEST(RagSceneManipFeedback, AltLeftDragTumblesBetweenOneStartAndOneEnd)
{
    RecordingScene scene;
    RagTest::recordCallbacks(scene);
    scene.navigationFeedback = true;
    scene.key(M::LeftAltKey, 0, true);
    scene.press(1, Alt, 100, 100);
    EXPECT_FALSE(scene.rotationAxes.hidden);
    scene.motion(Alt | LeftHeld, 108, 99);
    scene.release(1, Alt | LeftHeld, 108, 99);
    scene.key(M::LeftAltKey, Alt, false);
    EXPECT_TRUE(scene.rotationAxes.hidden);
    float pitch, yaw, roll;
    scene.sceneEulerAngles(pitch, yaw, roll);
    // 8 pixels across give a yaw of 0.1, while the single pixel upwards must leave the pitch at
    // zero.
    EXPECT_NEAR(yaw, 0.1f, 1e-5f);
    EXPECT_NEAR(pitch, 0, 1e-6f);
    EXPECT_EQ(hooksOf(scene.log), (Log{"altKeyChanged 1", "altLeftPress", "tumbleStarted", "altLeftDrag 8 1",
                                       "rotateView 8 1 centre", "altLeftRelease", "tumbleEnded",
                                       "altKeyChanged 0"}));
}

TEST(RagSceneManipFeedback, AltGesturesCallTheirPairs)
{
    struct Step {
        char kind;  // p press, m motion, r release, k Alt key down, K Alt key up
        int button, modifiers;
    };
    // A gesture may change while buttons stay down. When middle joins Alt+left, zoomStarted
    // follows with no tumbleEnded between, and lifting middle starts the tumble again, so that row
    // has two starts and one end. Where Alt is let go first, the end comes with the key, and the
    // button release must not add a second.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        Log feedback;  // feedback hooks and navigation calls
    } cases[] = {
        {"Alt+Shift+left turns about the vertical only",
         {{'p', 1, Alt | Shift}, {'m', 0, Alt | Shift | LeftHeld}, {'r', 1, Alt | Shift | LeftHeld}},
         {"tumbleStarted", "rotateView 6 6 single centre", "tumbleEnded"}},
        {"Alt+middle tracks",
         {{'p', 2, Alt}, {'m', 0, Alt | MiddleHeld}, {'r', 2, Alt | MiddleHeld}},
         {"trackStarted", "track 6 6", "trackEnded"}},
        {"Alt+right dollies",
         {{'p', 3, Alt}, {'m', 0, Alt | RightHeld}, {'r', 3, Alt | RightHeld}},
         {"zoomStarted", "dolly 6 6", "zoomEnded"}},
        {"middle joining Alt+left dollies, then the tumble resumes",
         {{'p', 1, Alt},
          {'p', 2, Alt | LeftHeld},
          {'m', 0, Alt | LeftHeld | MiddleHeld},
          {'r', 2, Alt | LeftHeld | MiddleHeld},
          {'m', 0, Alt | LeftHeld},
          {'r', 1, Alt | LeftHeld}},
         {"tumbleStarted", "zoomStarted", "dolly 6 6", "zoomEnded", "tumbleStarted", "rotateView 6 6 centre",
          "tumbleEnded"}},
        {"letting Alt go ends the tumble; the release is a plain one",
         {{'k', 0, 0}, {'p', 1, Alt}, {'K', 0, Alt | LeftHeld}, {'r', 1, LeftHeld}},
         {"tumbleStarted", "tumbleEnded"}},
        {"Alt pressed during a middle drag starts a track",
         {{'p', 2, 0}, {'k', 0, MiddleHeld}, {'m', 0, Alt | MiddleHeld}, {'K', 0, Alt | MiddleHeld},
          {'r', 2, MiddleHeld}},
         {"trackStarted", "track 6 6", "trackEnded"}},
    };
    for (const Case& c : cases) {
        RecordingScene scene;
        scene.navigationFeedback = true;
        scene.mouseMode = M::NoMode;
        // The pointer stays put except in 'm' steps, which move it 6 right and 6 up, so every
        // navigation call in the table carries 6 6.
        int x = 100, y = 100;
        for (const Step& s : c.steps) {
            switch (s.kind) {
            case 'p': scene.press(s.button, s.modifiers, x, y); break;
            case 'm': x += 6; y -= 6; scene.motion(s.modifiers, x, y); break;
            case 'r': scene.release(s.button, s.modifiers, x, y); break;
            case 'k': scene.key(M::RightAltKey, s.modifiers, true); break;
            case 'K': scene.key(M::RightAltKey, s.modifiers, false); break;
            }
        }
        Log got;
        // Press, drag and release hooks are left out, so the rows compare only starts, ends and
        // the navigation between them.
        for (const std::string& e : scene.log)
            if (e.find("Started") != std::string::npos || e.find("Ended") != std::string::npos ||
                e.compare(0, 5, "track") == 0 || e.compare(0, 5, "dolly") == 0 || e.compare(0, 6, "rotate") == 0)
                got.push_back(e);
        EXPECT_EQ(got, c.feedback) << c.what;
        EXPECT_TRUE(scene.rotationAxes.hidden) << c.what;
        // Must hold for every row, including those where Alt goes up before the button does.
        EXPECT_FALSE(scene.leftDown || scene.middleDown || scene.rightDown) << c.what;
    }
}

// Feedback changes the Alt gestures; a plain left drag keeps its navigation callbacks, and the
// wheel and middle click behave as before. The exception is a middle press with left held, which
// runs its hook here but not when feedback is off.
TEST(RagSceneManipFeedback, PlainGesturesKeepTheirRows)
{
    RecordingScene scene;
    RagTest::recordCallbacks(scene);
    scene.navigationFeedback = true;
    scene.setMouseMode(M::Track, false);
    scene.drag(1, 0, 100, 100, 110, 95);
    EXPECT_EQ(hooksOf(scene.log), (Log{"leftPress", "navigationStarted", "leftDrag 10 5", "track 10 5",
                                       "leftRelease", "navigationEnded"}));
    EXPECT_NE(sceneMatrix(scene), RtCoordSystem());
    scene.log.clear();
    scene.wheel(false, 0, 10, 10);
    scene.click(2, 0, 10, 10);
    EXPECT_EQ(hooksOf(scene.log),
              (Log{"wheelDown", "dolly -10 0", "middlePress", "middleClick 10 469", "beforePick", "selectionChanged",
                   "middleReleased"}));
    scene.log.clear();
    // A middle press with left held reaches its hook.
    scene.press(1, 0, 10, 10);
    scene.press(2, LeftHeld, 10, 10);
    EXPECT_EQ(scene.only("middlePress"), Log{"middlePress"});
}

// The remembered position is shared by all scenes and kept with y already flipped, which matters
// when views differ in height.
TEST(RagSceneManipDispatch, DeltasContinueAcrossViewsAndForwardedEventsUseTheOtherView)
{
    RecordingScene first;
    RecordingScene second(320, 240);
    first.mouseMode = second.mouseMode = M::NoMode;
    first.press(1, 0, 100, 100);
    // The other view's first motion continues from the last event of any view.
    second.press(1, 0, 50, 60);
    second.motion(LeftHeld, 53, 58);
    EXPECT_EQ(second.only("leftDrag"), Log{"leftDrag 3 2"});
    first.motion(LeftHeld, 103, 98);
    // The second view's last point is (53, 239 - 58 = 181) and this one is (103, 479 - 98 = 381),
    // so the delta is 50 and 200.
    EXPECT_EQ(first.only("leftDrag"), (Log{"leftDrag 50 200"}));
    // A view whose buttons are all up starts the next drag afresh.
    second.release(1, LeftHeld, 53, 58);
    first.motion(LeftHeld, 105, 98);
    EXPECT_EQ(first.only("leftDrag"), (Log{"leftDrag 50 200", "leftDrag 0 0"}));
    first.release(1, LeftHeld, 105, 98);

    // Through the forwarding forms y flips with the other view's height and
    // the middle click picks there.
    RagTest::recordCallbacks(first);
    first.log.clear();
    first.buttonPress(1, Shift, 10, 10, &second);
    // 240 - 1 - 10 = 229 uses the second view's height; the first view's own height would give
    // 469.
    EXPECT_EQ(first.rectStartY, 229);
    first.buttonRelease(1, Shift | LeftHeld, 10, 10, &second);
    first.buttonPress(2, 0, 12, 20, &second);
    first.pointerMotion(MiddleHeld, 14, 20, &second);
    first.buttonRelease(2, MiddleHeld, 14, 20, &second);
    // The hooks still run on the first scene. Only the coordinates and the pick belong to the
    // second: 239 - 20 = 219.
    EXPECT_EQ(hooksOf(first.log), (Log{"shiftLeftPress", "shiftLeftRelease", "middlePress", "middleDrag 2 0",
                                       "middleClick 14 219", "beforePick", "selectionChanged", "middleReleased"}));
}
