/*
 * Exercises a GL scene view on a live X display: XTest sends keys and buttons, the event loop
 * runs, and the results are read back as state, call logs, cursor images and window pixels.
 * TestView records draws and hook calls, and the callbacks write to the same log, so order can be
 * checked along with content. Fixture builds and shows such a view and parks the pointer elsewhere
 * when it ends. Input takes effect only once its events are handled, so the helpers and tests run
 * the loop after sending it. Keys and buttons stay down on the server until they are released, so
 * each press needs its release.
 */
#include <gtest/gtest.h>

#include "motif/viewer/RagwSceneManip.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "base/RtCoordSystem.h"
#include "motif/viewer/tests/RgwViewerTestSupport.h"
#include "motif/widgets/RwBasics.h"

namespace {

// Records what the view calls. draw() and keyPress() pass the call on after noting it, so the view
// behaves as usual, while the other hooks only record. A key is noted before the scene decides
// whether to act on it, so keys shows what arrived rather than what was accepted.
class TestView : public RagwSceneManip
{
public:
    void draw() override
    {
        ++draws;
        RagwSceneManip::draw();
    }
    void keyPress(int key, int modifiers) override
    {
        keys.push_back(key);
        RagSceneManip::keyPress(key, modifiers);
    }
    void rightButtonWithModifiers(XEvent* event) override { withModifiers.push_back(event->type); }
    void created() override { ++createdCalls; }
    void afterPointerEntered(XEvent*) override { log.push_back("afterEntered"); }
    void afterPointerLeft(XEvent*) override { log.push_back("afterLeft"); }

    int draws = 0;
    int createdCalls = 0;
    std::vector<int> keys;
    std::vector<int> withModifiers;
    std::vector<std::string> log;
};

// This and the two callbacks below cast the owner to TestView, so they may be installed on such
// views only. They share the log with the crossing hooks, which lets one comparison check the
// order of all of them.
void modeChanged(RagSceneManip* owner, void*)
{
    static_cast<TestView*>(owner)->log.push_back("mode " + std::to_string(owner->mouseMode));
}

void altChanged(RagSceneManip* owner, int pressed, void*)
{
    static_cast<TestView*>(owner)->log.push_back("alt " + std::to_string(pressed));
}

void ctrlChanged(RagSceneManip* owner, int pressed, void*)
{
    static_cast<TestView*>(owner)->log.push_back("ctrl " + std::to_string(pressed));
}

Display* dpy()
{
    return RwTest::display();
}

// XTest works with keycodes, so the keysym is translated through the server's keyboard mapping.
// XSync makes sure the server has processed the request before the loop runs to deliver the event.
void holdKey(KeySym key, bool down)
{
    XTestFakeKeyEvent(dpy(), XKeysymToKeycode(dpy(), key), down, CurrentTime);
    XSync(dpy(), False);
    RgwTest::runFor(20);
}

void button(unsigned b, bool down)
{
    XTestFakeButtonEvent(dpy(), b, down, CurrentTime);
    XSync(dpy(), False);
    RgwTest::runFor(30);
}

// The pixels of the cursor shown at the pointer now.
std::vector<unsigned long> cursorImage()
{
    // An XFixes client has to announce its version before its other requests; the static flag
    // keeps that to one successful exchange per process.
    static bool queried = false;
    if (!queried) {
        int event = 0, error = 0, major = 5, minor = 0;
        queried = XFixesQueryExtension(dpy(), &event, &error) && XFixesQueryVersion(dpy(), &major, &minor);
    }
    XSync(dpy(), False);
    std::vector<unsigned long> pixels;
    XFixesCursorImage* image = XFixesGetCursorImage(dpy());
    // No image gives an empty vector, which the gesture test rejects before it compares cursors.
    if (!image)
        return pixels;
    // Width and height come first so that images with equally many pixels still differ: 8 by 2 and
    // 4 by 4 both have 16.
    pixels.push_back(image->width);
    pixels.push_back(image->height);
    pixels.insert(pixels.end(), image->pixels, image->pixels + size_t(image->width) * image->height);
    XFree(image);
    return pixels;
}

// What a cursor-font shape looks like at the pointer, read over a window
// of its own that shows it.
const std::vector<unsigned long>& fontCursor(int shape)
{
    // Each shape is read from the server once. Entries of a std::map stay in place when others are
    // added, so the returned reference remains valid.
    static std::map<int, std::vector<unsigned long>> cache;
    auto it = cache.find(shape);
    if (it != cache.end())
        return it->second;
    Widget shell = RwTest::createShell("cursorShell", 60, 60);
    RwTest::show(shell);
    RwSetCursor(shell, shape);
    RwTest::movePointer(shell, 30, 30);
    RgwTest::runFor(20);
    // The image has to be read while the pointer is still over the window that shows the shape, so
    // before the shell is destroyed.
    cache[shape] = cursorImage();
    XtDestroyWidget(shell);
    RgwTest::runFor(20);
    return cache[shape];
}

// Compares only the 3 by 3 rotation part, within 1e-5. The translation is ignored, so a view that
// has merely moved along still counts as the same.
bool sameRotation(const RtCoordSystem& a, const RtCoordSystem& b)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(a(r, c) - b(r, c)) > 1e-5f)
                return false;
    return true;
}

float distance(const RtPoint& a, const RtPoint& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// A scene view as the main window makes it: background manipulator on
// before the widget exists, the popup, navigation feedback as asked.
struct Fixture {
    Widget shell;
    TestView view;

    // Returns once the GL widget is realized and has had time to settle, so tests can use its size
    // and window at once.
    explicit Fixture(bool feedback = false, bool withPopup = true)
    {
        // Far from every other window, so the pointer's moves are ours.
        shell = RwTest::createShell("sceneShell", 320, 240);
        view.mouseModeChanged = modeChanged;
        // The floor seen from above rather than edge on, lit, on a coloured
        // background.
        view.coordSystem.preRotateX(0.5f);
        view.ensureDefaultLight();
        view.main.clearColour = 0x403020;
        view.setBkgManipEnabled(true);
        view.create(shell, "sceneManip", nullptr, withPopup);
        // Set after create(), because create() builds no popup when the flag is already on.
        view.navigationFeedback = feedback;
        view.manageFrame();
        RwTest::show(shell);
        RgwTest::runUntil([this] { return view.main.isRealized(); });
        RgwTest::runFor(30);
    }
    ~Fixture()
    {
        // The pointer leaves first, so it isn't resting where the next view will appear. The view
        // is a member and so outlives its widgets here; the last test covers the opposite order.
        RwTest::movePointerTo(630, 470);
        XtDestroyWidget(shell);
        RgwTest::runFor(10);
    }
    Widget gl() const { return view.mainWidget(); }
    // Being managed isn't enough, so the server is asked whether the menu's shell is viewable,
    // that is, mapped along with all its ancestors. The earlier checks come first because an
    // unrealized widget has no window to ask about.
    bool popupShown() const
    {
        if (!view.popupMenu || !XtIsManaged(view.popupMenu) || !XtIsRealized(view.popupMenu))
            return false;
        XWindowAttributes a;
        return XGetWindowAttributes(dpy(), XtWindow(XtParent(view.popupMenu)), &a) && a.map_state == IsViewable;
    }
    // Does nothing when the menu is already down, so it can be called after any step.
    void closePopup()
    {
        if (view.popupMenu && XtIsManaged(view.popupMenu)) {
            XtUnmanageChild(view.popupMenu);
            RgwTest::runFor(30);
        }
    }
};

std::string label(Widget w)
{
    return RwTest::labelText(w);
}

} // namespace

TEST(RagwSceneManip, CreatesTheViewAndItsModePopup)
{
    Fixture f;
    EXPECT_EQ(f.view.createdCalls, 1);
    EXPECT_STREQ(XtName(f.view.frameWidget()), "sceneManip");
    EXPECT_STREQ(XtName(f.gl()), "glWidget");
    EXPECT_EQ(XtParent(f.gl()), f.view.frameWidget());
    ASSERT_NE(f.view.popupMenu, nullptr);
    EXPECT_STREQ(XtName(f.view.popupMenu), "popupMenu");

    WidgetList children = nullptr;
    Cardinal count = 0;
    // The child list still belongs to the menu and isn't freed here. It follows creation order and
    // includes the separator.
    XtVaGetValues(f.view.popupMenu, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    std::vector<std::string> names;
    for (Cardinal i = 0; i < count; ++i)
        names.push_back(XtName(children[i]));
    EXPECT_EQ(names, (std::vector<std::string>{"tumbleBtn", "trackBtn", "twistBtn", "sep1", "panTiltBtn", "rollBtn"}));
    EXPECT_EQ(label(f.view.tumbleButton()), "Tumble");
    EXPECT_EQ(label(f.view.trackButton()), "Track");
    EXPECT_EQ(label(f.view.twistButton()), "Twist");
    EXPECT_EQ(label(f.view.panTiltButton()), "Pan/Tilt");
    EXPECT_EQ(label(f.view.rollButton()), "Roll");

    int x0, x1, y0, y1;
    // The viewport bounds are inclusive: a view 320 wide would run from 0 to 319.
    f.view.getViewport(x0, x1, y0, y1);
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(y0, 0);
    EXPECT_EQ(x1, f.view.main.width - 1);
    EXPECT_EQ(y1, f.view.main.height - 1);
    EXPECT_GT(f.view.main.width, 200);
    // The manipulator handler and the view must point at each other; drags reach the handler
    // through this link.
    EXPECT_EQ(f.view.drawingArea(), &f.view.main);
    EXPECT_EQ(f.view.manipHandler(), &f.view.handler);
    EXPECT_EQ(f.view.handler.glWidget, &f.view);
    EXPECT_TRUE(f.view.main.depthBuffer);
}

TEST(RagwSceneManip, NoPopupWithoutAskingOrOnceNavigationFeedbackIsOn)
{
    {
        Fixture f(false, false);
        EXPECT_EQ(f.view.popupMenu, nullptr);
        EXPECT_EQ(f.view.tumbleButton(), nullptr);
    }
    {
        // The main window sets the flag only after creating the view.
        Widget shell = RwTest::createShell("sceneShell", 200, 150);
        TestView view;
        view.navigationFeedback = true;
        view.create(shell, "sceneManip");
        // The last test makes the same create() call with the flag off and does get a popup, so it
        // is the flag that suppresses it here.
        EXPECT_EQ(view.popupMenu, nullptr);
        EXPECT_EQ(view.createdCalls, 1);
        XtDestroyWidget(shell);
    }
}

TEST(RagwSceneManip, APlainRightPressOpensThePopupAtThePointerAndItsButtonsSetTheMode)
{
    Fixture f;
    RwTest::movePointer(f.gl(), 60, 50);
    RgwTest::runFor(20);
    int rootX = 0, rootY = 0;
    // The menu shell is placed in root coordinates, so the point in the view is converted before
    // the two are compared.
    RwTest::rootPosition(f.gl(), 60, 50, &rootX, &rootY);

    // Held down, moved onto "Pan/Tilt" and released there.
    button(3, true);
    // The menu must be up while the button is still held, since the next step drags onto an entry.
    ASSERT_TRUE(RgwTest::runUntil([&] { return f.popupShown(); }));
    EXPECT_TRUE(f.view.withModifiers.empty());
    Widget menuShell = XtParent(f.view.popupMenu);
    Position x = 0, y = 0;
    XtVaGetValues(menuShell, XmNx, &x, XmNy, &y, nullptr);
    EXPECT_EQ(x, rootX);
    EXPECT_EQ(y, rootY);
    EXPECT_TRUE(f.view.rightDown);

    RwTest::movePointer(f.view.panTiltButton(), 10, 5);
    RgwTest::runFor(30);
    button(3, false);
    // The wait only gives the menu time to close; the mode and the log below decide the result.
    RgwTest::runUntil([&] { return !f.popupShown(); });
    EXPECT_EQ(f.view.mouseMode, RagSceneManip::PanTilt);
    EXPECT_EQ(f.view.log, (std::vector<std::string>{"mode 3"}));
    // The release that closed the menu reached the scene.
    EXPECT_FALSE(f.view.rightDown);

    // Clearing the log leaves only the second choice in it, which sets the mode back from 3 to 0.
    f.view.log.clear();
    RwTest::movePointer(f.gl(), 100, 80);
    RgwTest::runFor(20);
    button(3, true);
    ASSERT_TRUE(RgwTest::runUntil([&] { return f.popupShown(); }));
    RwTest::movePointer(f.view.tumbleButton(), 10, 5);
    RgwTest::runFor(30);
    button(3, false);
    RgwTest::runUntil([&] { return !f.popupShown(); });
    EXPECT_EQ(f.view.mouseMode, RagSceneManip::Tumble);
    EXPECT_EQ(f.view.log, (std::vector<std::string>{"mode 0"}));
    EXPECT_TRUE(f.view.withModifiers.empty());
}

TEST(RagwSceneManip, ARightPressWithAModifierGoesToItsHookInstead)
{
    const KeySym modifiers[] = {XK_Control_L, XK_Shift_L, XK_Alt_L};
    Fixture f;
    for (KeySym key : modifiers) {
        f.view.withModifiers.clear();
        RwTest::movePointer(f.gl(), 80, 60);
        RgwTest::runFor(20);
        // The modifier goes down before the button, so the press event already carries it in its
        // state.
        holdKey(key, true);
        button(3, true);
        EXPECT_FALSE(f.popupShown()) << key;
        button(3, false);
        holdKey(key, false);
        EXPECT_FALSE(f.popupShown()) << key;
        EXPECT_EQ(f.view.withModifiers, (std::vector<int>{ButtonPress, ButtonRelease})) << key;
        // Should a menu have opened after all, it is closed here so that it can't disturb the next
        // modifier.
        f.closePopup();
    }

    // Alt let go before the button: the release alone opens nothing.
    f.view.withModifiers.clear();
    // The button's release no longer carries Alt, so the hook sees the press alone. The scene must
    // still clear rightDown.
    holdKey(XK_Alt_L, true);
    button(3, true);
    holdKey(XK_Alt_L, false);
    button(3, false);
    RgwTest::runFor(30);
    EXPECT_FALSE(f.popupShown());
    EXPECT_EQ(f.view.withModifiers, (std::vector<int>{ButtonPress}));
    EXPECT_FALSE(f.view.rightDown);
    EXPECT_EQ(f.view.mouseMode, RagSceneManip::Tumble);
}

TEST(RagwSceneManip, KeysCountOnlyWhileThePointerIsInside)
{
    Fixture f;
    f.view.altKeyChanged = altChanged;
    // Gives the shell the keyboard focus explicitly. X accepts only a viewable window for this,
    // and the fixture has already shown it.
    XSetInputFocus(dpy(), XtWindow(f.shell), RevertToParent, CurrentTime);
    RgwTest::runFor(30);
    RwTest::movePointer(f.gl(), 100, 100);
    RgwTest::runFor(30);
    ASSERT_EQ(XmGetFocusWidget(f.gl()), f.gl());
    EXPECT_TRUE(f.view.acceptsInput());
    RwTest::tapKey(XK_Alt_L);
    RgwTest::runFor(20);
    // A tap is a press and a release, yet keys gets one entry, since keyPress() is called for the
    // press alone.
    EXPECT_EQ(f.view.keys, (std::vector<int>{RagSceneManip::LeftAltKey}));
    EXPECT_EQ(f.view.log, (std::vector<std::string>{"alt 1", "alt 0"}));

    // Outside: the key still arrives, the scene ignores it.
    f.view.keys.clear();
    f.view.log.clear();
    // Only the pointer leaves; the focus stays where it is, so the keys below still reach the
    // view.
    RwTest::movePointerTo(630, 470);
    RgwTest::runFor(30);
    EXPECT_FALSE(f.view.acceptsInput());
    RwTest::tapKey(XK_Control_R);
    RwTest::tapKey(XK_Alt_L);
    RgwTest::runFor(20);
    EXPECT_EQ(f.view.keys, (std::vector<int>{RagSceneManip::RightCtrlKey, RagSceneManip::LeftAltKey}));
    // The press outside isn't reported, but the release is. The Control tap leaves no entry
    // because no callback is installed for it.
    EXPECT_EQ(f.view.log, (std::vector<std::string>{"alt 0"}));  // the release is the scene's own business
}

TEST(RagwSceneManip, NavigationGesturesShowTheirCursorWhileTheyRun)
{
    // The fourth row runs the same drag with feedback off and expects no cursor change. The last
    // gives the view a cursor of its own, which has to return after the gesture.
    const struct {
        bool feedback;
        unsigned button;
        int shape;     // 0: the view's own cursor throughout
        int ownShape;  // the view's own; 0 for none
    } cases[] = {
        {true, 1, 50, 0},
        {true, 2, 52, 0},
        {true, 3, 120, 0},
        {false, 1, 0, 0},
        {true, 1, 50, 34},
    };
    for (const auto& c : cases) {
        // The reference images are taken before the fixture exists, because fontCursor() shows a
        // window of its own and moves the pointer.
        const std::vector<unsigned long> shape = c.shape ? fontCursor(c.shape) : std::vector<unsigned long>();
        const std::vector<unsigned long> ownShape = c.ownShape ? fontCursor(c.ownShape) : std::vector<unsigned long>();
        Fixture f(c.feedback);
        if (c.ownShape)
            f.view.setCursorShape(c.ownShape);
        RwTest::movePointer(f.gl(), 100, 100);
        RgwTest::runFor(20);
        const std::vector<unsigned long> own = cursorImage();
        ASSERT_FALSE(own.empty());
        if (c.ownShape) {
            EXPECT_EQ(own, ownShape);
        }
        const RtCoordSystem before = f.view.coordSystem;

        // Alt is down before the button, which marks the drag as navigation.
        holdKey(XK_Alt_L, true);
        button(c.button, true);
        for (int i = 1; i <= 5; ++i) {
            RwTest::movePointer(f.gl(), 100 + 8 * i, 100 + 3 * i);
            RgwTest::runFor(10);
        }
        // Read while the button is still held, after five moves that end at 140, 115.
        const std::vector<unsigned long> during = cursorImage();
        const RtCoordSystem moved = f.view.coordSystem;
        // The button goes up while Alt is still held, so the cursor must return with the end of
        // the drag and not with the key.
        button(c.button, false);
        const std::vector<unsigned long> after = cursorImage();
        holdKey(XK_Alt_L, false);

        if (c.shape) {
            EXPECT_EQ(during, shape) << c.button;
            EXPECT_NE(during, own) << c.button;
        } else {
            EXPECT_EQ(during, own);
        }
        EXPECT_EQ(after, own) << c.button;
        EXPECT_FALSE(f.popupShown());
        // Button 1 must turn the view and button 2 must shift it without turning. For button 3
        // only the cursor and the absent popup are checked.
        if (c.feedback && c.button == 1) {
            EXPECT_FALSE(sameRotation(before, moved));  // turned
        }
        if (c.feedback && c.button == 2) {
            EXPECT_TRUE(sameRotation(before, moved));   // moved along
            EXPECT_GT(distance(before.translation(), moved.translation()), 0.5f);
        }
    }
}

TEST(RagwSceneManip, WithFeedbackOnPlainDragsAndTheWheelKeepTheirMeaning)
{
    Fixture f(true);
    RwTest::movePointer(f.gl(), 100, 100);
    RgwTest::runFor(20);
    const std::vector<unsigned long> own = cursorImage();
    f.view.setMouseMode(RagSceneManip::Track, false);
    const RtCoordSystem before = f.view.coordSystem;
    const std::vector<unsigned long> picture = RwTest::windowPixels(f.gl());
    // No modifier is held, so this drag follows the mouse mode, Track, and must leave the cursor
    // alone even with feedback on.
    button(1, true);
    for (int i = 1; i <= 4; ++i) {
        RwTest::movePointer(f.gl(), 100 + 10 * i, 100);
        RgwTest::runFor(10);
    }
    EXPECT_EQ(cursorImage(), own);
    button(1, false);
    // The picture is compared only after the pending redraw has been done; before that the window
    // could still show the old one.
    RgwTest::runUntil([&] { return !f.view.main.isRedrawPending(); });
    const RtCoordSystem tracked = f.view.coordSystem;
    EXPECT_TRUE(sameRotation(before, tracked));
    EXPECT_GT(distance(before.translation(), tracked.translation()), 0.5f);
    EXPECT_NE(RwTest::windowPixels(f.gl()), picture);

    // A wheel step dollies; with Ctrl a smaller one.
    const auto wheelMove = [&](KeySym modifier) {
        const RtCoordSystem start = f.view.coordSystem;
        if (modifier)
            holdKey(modifier, true);
        // X reports a wheel step as a press and release of button 4.
        button(4, true);
        button(4, false);
        if (modifier)
            holdKey(modifier, false);
        const RtCoordSystem end = f.view.coordSystem;
        EXPECT_TRUE(sameRotation(start, end));
        // Puts the view back, so the plain and the Ctrl step are measured from the same place and
        // their ratio means something.
        f.view.coordSystem = start;
        return distance(start.translation(), end.translation());
    };
    const float plain = wheelMove(0);
    const float ctrl = wheelMove(XK_Control_L);
    // Makes sure the Ctrl step moves at all before its size is compared. A plain step of 10 would
    // need a Ctrl step between 3.5 and 4.5.
    EXPECT_GT(ctrl, 0.1f);
    EXPECT_NEAR(ctrl / plain, 0.4f, 0.05f);
}

TEST(RagwSceneManip, RedrawRequestsMergeAndApplyViewConfigOnlySetsTheProjection)
{
    Fixture f;
    f.view.orthoMode = 1;
    f.view.applyViewConfig();
    RgwTest::glPixelAt(f.view, 10, 10);
    // The count restarts here so that drawing done during the preparation isn't included.
    f.view.draws = 0;
    for (int i = 0; i < 3; ++i)
        f.view.requestRedraw();
    RgwTest::runUntil([&] { return !f.view.main.isRedrawPending(); });
    // Runs on a little longer, so a second redraw still waiting in the queue would be counted.
    RgwTest::runFor(20);
    EXPECT_EQ(f.view.draws, 1);
    const std::vector<unsigned long> wide = RwTest::windowPixels(f.gl());

    f.view.scalingFactor *= 3;
    f.view.draws = 0;
    // Changes the projection without drawing or queuing a redraw, so the window keeps its old
    // pixels. The larger scaling shows only with the next requested redraw.
    f.view.applyViewConfig();
    RgwTest::runFor(20);
    EXPECT_EQ(f.view.draws, 0);
    EXPECT_FALSE(f.view.main.isRedrawPending());
    EXPECT_EQ(RwTest::windowPixels(f.gl()), wide);
    f.view.requestRedraw();
    RgwTest::runUntil([&] { return !f.view.main.isRedrawPending(); });
    EXPECT_EQ(f.view.draws, 1);
    EXPECT_NE(RwTest::windowPixels(f.gl()), wide);
}

TEST(RagwSceneManip, EachMotionOfADragGivesOnePictureOfItsState)
{
    // The background manipulator follows every drag too: the scene redraws
    // for the tumble at once, the manipulator for its rectangle from the
    // motion's work procedure.
    Fixture f;
    const struct {
        int mode;
        const char* name;
    } modes[] = {{RagSceneManip::Tumble, "tumble"}, {RagSceneManip::SelectBody, "rectangle"}};
    const int steps = 8;
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        f.view.setMouseMode(m.mode, false);
        RwTest::movePointer(f.gl(), 100, 80);
        RgwTest::runFor(30);
        // Starts from a finished, settled picture, so draws left over from the previous mode can't
        // be counted for the first motion.
        f.view.requestRedraw();
        RgwTest::runUntil([&] { return !f.view.main.isRedrawPending(); });
        RgwTest::runFor(30);
        const std::vector<unsigned long> before = RwTest::windowPixels(f.gl());
        button(1, true);
        RgwTest::runFor(30);
        std::vector<int> pictures;
        for (int step = 1; step <= steps; ++step) {
            // The count is taken before the pointer moves, so the difference belongs to this
            // motion alone.
            const int drawn = f.view.draws;
            RwTest::movePointer(f.gl(), 100 + 6 * step, 80 + 4 * step);
            RgwTest::runUntil([&] { return f.view.draws > drawn; });
            // A second picture for the same motion would come meanwhile.
            RgwTest::runFor(60);
            pictures.push_back(f.view.draws - drawn);
        }
        // Eight motions must give eight entries of 1. A 2 would mean that the scene and the
        // manipulator each caused a picture of their own.
        EXPECT_EQ(pictures, std::vector<int>(steps, 1));
        // The last picture already shows where the drag ended.
        const std::vector<unsigned long> last = RwTest::windowPixels(f.gl());
        EXPECT_NE(last, before);
        // A redraw without new input must reproduce the same pixels; a difference would mean that
        // the last picture lagged behind the drag.
        f.view.requestRedraw();
        RgwTest::runUntil([&] { return !f.view.main.isRedrawPending(); });
        RgwTest::runFor(30);
        EXPECT_EQ(RwTest::windowPixels(f.gl()), last);
        // The button is let go before the next mode starts, so that one begins with a fresh press.
        button(1, false);
    }
}

TEST(RagwSceneManip, DepthTestedBackgroundImagesAreDrawnWithTheScene)
{
    Fixture f;
    // White, near the eye, centred in the view.
    std::vector<uint32_t> white(16 * 16, 0xFFFFFFFFu);
    // The image is later removed by this same pixel pointer, so the vector has to stay unchanged
    // in place until then.
    f.view.main.setBackgroundImage(white.data(), 16, 16, false, 0.0f);
    const int cx = f.view.main.width / 2, cy = f.view.main.height / 2;
    EXPECT_EQ(RgwTest::glPixelAt(f.view, cx, cy), 0xFFFFFFul);
    // A point 30 pixels away in both directions must lie outside the small image, which shows that
    // the white is the image and not the whole view.
    EXPECT_NE(RgwTest::pixelAt(f.gl(), cx - 30, cy - 30), 0xFFFFFFul);
    f.view.main.removeBackgroundImage(white.data());
    EXPECT_NE(RgwTest::glPixelAt(f.view, cx, cy), 0xFFFFFFul);
}

TEST(RagwSceneManip, CrossingsReportHeldKeysUnlessTheLeftButtonIsDown)
{
    // With feedback on, Alt is left out and Ctrl is still reported. With the left button down
    // neither is reported, but the after hook is still called.
    const struct {
        unsigned state;
        bool leftDown;
        bool feedback;
        std::vector<std::string> entered;
    } cases[] = {
        {Mod1Mask | ControlMask, false, false, {"alt 1", "ctrl 1", "afterEntered"}},
        {Mod1Mask | ControlMask, false, true, {"ctrl 1", "afterEntered"}},
        {Mod1Mask | ControlMask, true, false, {"afterEntered"}},
        {0, false, false, {"afterEntered"}},
    };
    Fixture f;
    f.view.altKeyChanged = altChanged;
    f.view.ctrlKeyChanged = ctrlChanged;
    for (const auto& c : cases) {
        f.view.leftDown = c.leftDown;
        f.view.navigationFeedback = c.feedback;
        // The event is made up and passed straight to the handler, so neither the real pointer nor
        // real keys affect the result.
        XEvent e = RgwTest::baseEvent(f.gl(), EnterNotify);
        e.xcrossing.state = c.state;
        f.view.log.clear();
        f.view.pointerEntered(&e);
        EXPECT_EQ(f.view.log, c.entered) << c.state;
        f.view.log.clear();
        // The same event is reused with its modifier state unchanged. Leaving must therefore
        // report 0 for keys that are still held.
        e.type = LeaveNotify;
        f.view.pointerLeft(&e);
        std::vector<std::string> left = c.entered;
        // Derives the expected log for leaving from the one for entering: "alt 1" loses its last
        // character and gains a 0, giving "alt 0".
        for (std::string& s : left)
            s = s == "afterEntered" ? "afterLeft" : s.substr(0, s.size() - 1) + "0";
        EXPECT_EQ(f.view.log, left) << c.state;
    }
    // Clears the pretended button, so the fixture's closing pointer move isn't taken for part of a
    // drag.
    f.view.leftDown = false;
}

TEST(RagwSceneManip, AttachingAgainKeepsOneListenerAndTheViewGoesBeforeItsWidgets)
{
    Widget shell = RwTest::createShell("sceneShell", 200, 150);
    auto* view = new TestView;
    // On, off and on again, all before the widget exists. The handler must end up registered once,
    // or it would get each input event twice.
    view->setBkgManipEnabled(true);
    view->setBkgManipEnabled(false);
    view->setBkgManipEnabled(true);
    int listeners = 0;
    RtDLListReadCursor cursor(view->inputListeners);
    // Listeners are matched by their client data, which is the address of this view's handler, so
    // others in the list don't count.
    for (cursor.first(); cursor.isValid(); cursor.next())
        if (static_cast<const RgwGLWidget::InputListener*>(cursor.data())->clientData == &view->handler)
            ++listeners;
    EXPECT_EQ(listeners, 1);
    EXPECT_EQ(view->handler.glWidget, view);

    view->create(shell, "sceneManip");
    view->manageFrame();
    RwTest::show(shell);
    RgwTest::runUntil([&] { return view->main.isRealized(); });
    // Kept in a local, because the frame widget outlives the view and is still needed to look for
    // the popup.
    Widget frame = view->frameWidget();
    ASSERT_TRUE(RwWidgetExists(frame, "popupMenu"));
    // Deleting the view takes its popup along but leaves the frame to the shell. The loop then
    // runs once more, so events still queued for those widgets arrive with the view gone.
    delete view;
    EXPECT_FALSE(RwWidgetExists(frame, "popupMenu"));
    RgwTest::runFor(20);
    XtDestroyWidget(shell);
    RgwTest::runFor(10);
}
