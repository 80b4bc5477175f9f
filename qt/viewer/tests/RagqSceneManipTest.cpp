/*
 * Shows a scene manipulator widget in a real window and checks what its entry points receive,
 * which frames it draws, and which menus and cursors it puts up. The View subclass logs events
 * before handing them to the base class and keeps the pixels of its latest frame. The fixture
 * waits for a frame of the right size and brings the pointer inside before a test body runs.
 * Events come either from QTest, sent to the top-level QWindow, or from the X server through
 * XTEST. Tests that compare pictures call redrawn() first, so that the stored frame is up to date.
 */
#include "qt/viewer/RagqSceneManip.h"

#include <cstdio>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "graphics/RgLRect.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

// The server's own pointer moved to the screen position, then each of the
// buttons pressed and released (4 turns the wheel up, 5 down). False
// without a connection.
bool useRealPointer(QPoint screenPosition, const std::vector<unsigned>& buttons = {});
// The server's own button pressed (down) or let go; false without a
// connection.
bool useRealButton(unsigned button, bool down);

// Notes what reaches the scene's entry points, and keeps the pixels of
// every frame it draws.
class View : public RagqSceneManip
{
public:
    using RagSceneManip::buttonPress;
    using RagSceneManip::buttonRelease;

    // Declaring this override hides the base overloads of the same name; the using-declarations
    // above keep them callable on a View.
    void buttonPress(int button, int modifiers, int x, int y) override
    {
        // Logged before the base runs, so whatever the base call logs in turn lands after this
        // entry.
        note("press", button, modifiers, x, y);
        RagqSceneManip::buttonPress(button, modifiers, x, y);
    }
    void buttonRelease(int button, int modifiers, int x, int y) override
    {
        note("release", button, modifiers, x, y);
        RagqSceneManip::buttonRelease(button, modifiers, x, y);
    }
    void keyPress(int key, int modifiers) override
    {
        // The spacing and order matter: the key test reads this back with sscanf as "key %d %d"
        // and matches releases by the prefix "keyup 6 ".
        log.push_back("key " + std::to_string(key) + " " + std::to_string(modifiers));
        RagqSceneManip::keyPress(key, modifiers);
    }
    void keyRelease(int key, int modifiers) override
    {
        log.push_back("keyup " + std::to_string(key) + " " + std::to_string(modifiers));
        RagqSceneManip::keyRelease(key, modifiers);
    }
    void input(QEvent* event) override
    {
        // Counts wheel events as they arrive, so a test can wait for them even though they leave
        // nothing in the log.
        if (event->type() == QEvent::Wheel)
            ++wheels;
        RagqSceneManip::input(event);
    }
    // Read before the buffers are swapped.
    void draw() override
    {
        RagqSceneManip::draw();
        // The corners are inclusive: a 320 by 240 window is read from (0, 0) to (319, 239).
        frame.readFromFramebuffer(0, 0, window.width - 1, window.height - 1);
        // Raised last, so whoever waits for the count to grow finds the pixels of that same draw
        // in frame.
        ++draws;
    }

    void note(const char* what, int button, int modifiers, int x, int y)
    {
        // Button 3 with modifiers 8 at (70, 80) becomes "press 3 8 70 80".
        log.push_back(std::string(what) + " " + std::to_string(button) + " " +
                      std::to_string(modifiers) + " " + std::to_string(x) + " " +
                      std::to_string(y));
    }

    std::vector<std::string> log;
    RgLRect frame;
    // Tests compare this with a value taken earlier rather than resetting it, since frames may
    // also come unasked.
    int draws = 0;
    int wheels = 0;
};

// The data pointer must be a vector of strings. Sharing one vector with noteCtrlKey keeps the
// order of the two reports visible.
void noteAltKey(RagSceneManip*, int pressed, void* data)
{
    static_cast<std::vector<std::string>*>(data)->push_back("alt " + std::to_string(pressed));
}

void noteCtrlKey(RagSceneManip*, int pressed, void* data)
{
    static_cast<std::vector<std::string>*>(data)->push_back("ctrl " + std::to_string(pressed));
}

void countModeChange(RagSceneManip*, void* data)
{
    ++*static_cast<int*>(data);
}

bool samePixels(const RgLRect& a, const RgLRect& b)
{
    // Different sizes count as different pictures, and the check keeps the loop below from reading
    // b outside its bounds.
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int row = 0; row < a.height(); ++row)
        for (int column = 0; column < a.width(); ++column)
            if (a.pixel(column, row) != b.pixel(column, row))
                return false;
    return true;
}

Qt::CursorShape overrideShape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    // With no override cursor the result is a shape that no test here expects, so a comparison
    // fails instead of following a null pointer.
    return cursor ? cursor->shape() : Qt::BitmapCursor;
}

class RagqSceneManipTest : public RqWidgetTest
{
protected:
    // A failed ASSERT in here makes googletest skip the test body but still run TearDown, which is
    // why view is assigned before the first one.
    void SetUp() override
    {
        view = new View;
        view->resize(320, 240);
        view->create();
        // Looking down at the floor, so that the view shows it at an angle.
        view->rotateScene(true, 30, 20, 0);
        view->ensureDefaultLight();
        // Packed with red in the lowest byte: red 0x40, green 0x60, blue 0x80. It is far from
        // white, so the white background image stands out against it.
        view->glWindow()->setClearColour(0x00806040);
        ASSERT_TRUE(RqShowAndWait(view));
        ASSERT_TRUE(RqWaitFor([this] { return view->draws > 0; }));
        // The first frame of a new window may still have an older size.
        ASSERT_TRUE(redrawn());
        // The pointer enters the view, which takes the keyboard focus.
        // It comes from outside, in two steps: Qt drops a motion to where
        // the last one it saw ended.
        for (QPoint at : {QPoint(400, 300), QPoint(150, 110), QPoint(160, 120)}) {
            // (400, 300) lies outside the 320 by 240 view, the other two points inside it.
            ASSERT_TRUE(useRealPointer(view->mapToGlobal(at)));
            // Gives Qt time to handle this motion by itself; motions sent back to back could be
            // merged into one.
            QTest::qWait(10);
        }
        // The view counts the pointer as inside once a motion has reached it, so this also shows
        // that the real pointer works.
        ASSERT_TRUE(RqWaitFor([this] { return view->pointerInside; }));
    }

    void TearDown() override
    {
        // A test may already have deleted the view and set the pointer to null; deleting null does
        // nothing.
        delete view;
        view = nullptr;
        // Override cursors are a stack that belongs to the application, not to the view. One left
        // by a test that stopped halfway would change the cursor checks of the next.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        RqWidgetTest::TearDown();
    }

    // Events sent to the QWindow take Qt's normal delivery to the widget under the position,
    // including popups and grabs, unlike events sent straight to a widget.
    QWindow* top() { return view->windowHandle(); }

    // Asks for a frame and waits until it is drawn.
    bool redrawn()
    {
        // Taken before the request, so that the new frame cannot slip in uncounted.
        const int draws = view->draws;
        view->requestRedraw();
        // A frame of another width fails the call, since its pixels could not be compared with
        // those of later ones.
        return RqWaitFor([&] { return view->draws > draws; }) &&
               view->frame.width() == view->width();
    }

    void press(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at)
    {
        QTest::mousePress(top(), button, modifiers, at);
    }
    void release(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at)
    {
        QTest::mouseRelease(top(), button, modifiers, at);
    }
    void move(Qt::KeyboardModifiers modifiers, QPoint at)
    {
        // A motion has no button of its own; what makes it a drag is the press sent before it.
        QTest::mouseEvent(QTest::MouseMove, top(), Qt::NoButton, modifiers, at);
    }

    // Matches by prefix, so "press" counts the presses of any button. A prefix ending in a number
    // also matches longer numbers: "release 3 0 50 60" would count an entry ending in 600 too.
    int countStartingWith(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& entry : view->log)
            n += entry.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

    View* view = nullptr;
};

} // namespace

TEST_F(RagqSceneManipTest, ViewportIsTheWindow)
{
    // Both ends are inclusive, so 320 by 240 pixels give 0 to 319 and 0 to 239.
    int x0, x1, y0, y1;
    view->getViewport(x0, x1, y0, y1);
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(x1, 319);
    EXPECT_EQ(y0, 0);
    EXPECT_EQ(y1, 239);
    EXPECT_TRUE(view->glWindow()->depthTest);
}

TEST_F(RagqSceneManipTest, DepthTestedBackgroundImagesAreDrawnWithTheScene)
{
    // White, near the eye, centred in the view.
    std::vector<uint32_t> white(16 * 16, 0xFFFFFFFFu);
    // The same pointer names the image when it is removed below, so the vector has to stay in
    // place until then.
    view->glWindow()->setBackgroundImage(white.data(), 16, 16, false, 0.0f);
    ASSERT_TRUE(redrawn());
    // Sixteen pixels centred on (160, 120) reach about 8 to each side, so the middle is white
    // while (100, 60) is well clear of the image.
    EXPECT_EQ(view->frame.pixel(160, 120), 0xFFFFFFFFu);
    EXPECT_NE(view->frame.pixel(100, 60), 0xFFFFFFFFu);
    view->glWindow()->removeBackgroundImage(white.data());
}

TEST_F(RagqSceneManipTest, PlainRightPressOpensTheModeMenuAndItsReleaseStillReachesTheScene)
{
    const QPoint at(50, 60);
    press(Qt::RightButton, Qt::NoModifier, at);
    // The menu is made on first use, so the pointer is tested before the menu is asked whether it
    // shows.
    ASSERT_TRUE(RqWaitFor([this] { return view->menu && view->menu->isVisible(); }));
    EXPECT_EQ(QApplication::activePopupWidget(), view->menu);
    EXPECT_EQ(view->menu->geometry().topLeft(), view->mapToGlobal(at));
    // The press is used up by the menu: the scene neither logs it nor counts the right button as
    // held.
    EXPECT_EQ(countStartingWith("press"), 0);
    EXPECT_FALSE(view->rightHeld);

    // Escape closes the menu without a choice, so the mode checked at the end must still be
    // Tumble.
    QTest::keyClick(view->menu, Qt::Key_Escape);
    ASSERT_TRUE(RqWaitFor([this] { return !view->menu->isVisible(); }));
    // Straight to the GL widget: the crossing events of the popup's pointer
    // grab carry the server's real buttons, and a synthetic release through
    // the window after them would be taken for a motion.
    QTest::mouseRelease(view->glWindow()->glWidget, Qt::RightButton, Qt::NoModifier, at);
    EXPECT_EQ(countStartingWith("release 3 0 50 60"), 1);
    EXPECT_EQ(view->mouseMode, int(RagSceneManip::Tumble));
}

TEST_F(RagqSceneManipTest, AltRightPressOpensNothingAndReachesTheSceneWithAlt)
{
    const QPoint at(70, 80);
    press(Qt::RightButton, Qt::AltModifier, at);
    // A menu that does not come cannot be waited for, so a wrong one gets time to appear before
    // the checks.
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(view->menu == nullptr || !view->menu->isVisible());
    // The scene gets the right button as 3 and Alt as 8, the same values as X's Button3 and
    // Mod1Mask.
    EXPECT_EQ(countStartingWith("press 3 8 70 80"), 1);
    EXPECT_TRUE(view->rightHeld);
    release(Qt::RightButton, Qt::AltModifier, at);
    EXPECT_EQ(countStartingWith("release 3 8 70 80"), 1);
    EXPECT_FALSE(view->rightHeld);
}

TEST_F(RagqSceneManipTest, ModeMenuIsMadeOnceWithTheFiveModes)
{
    QMenu* menu = view->modeMenu();
    EXPECT_EQ(view->modeMenu(), menu);
    // Being a child of the view, the menu is deleted along with it.
    EXPECT_EQ(menu->parent(), view);
    std::vector<std::string> texts;
    // Separators become "-", so one comparison covers the names, their order and the grouping.
    for (QAction* action : menu->actions())
        texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"Tumble", "Track", "Twist", "-", "Pan/Tilt", "Roll"}));
}

TEST_F(RagqSceneManipTest, ChoosingAModeInTheMenuSetsItAndNotifies)
{
    int changes = 0;
    view->mouseModeChanged = countModeChange;
    view->mouseModeChangedData = &changes;

    // The order matters. The view starts in Tumble, so Tumble comes last and every choice differs
    // from the current mode. Five changes are then expected whether or not choosing the current
    // mode again would notify.
    const struct {
        const char* text;
        int mode;
    } cases[] = {{"Pan/Tilt", RagSceneManip::PanTilt},
                 {"Roll", RagSceneManip::Roll},
                 {"Track", RagSceneManip::Track},
                 {"Twist", RagSceneManip::Twist},
                 {"Tumble", RagSceneManip::Tumble}};
    for (const auto& c : cases) {
        press(Qt::RightButton, Qt::NoModifier, QPoint(40, 40));
        ASSERT_TRUE(RqWaitFor([this] { return view->menu && view->menu->isVisible(); }));
        QAction* chosen = nullptr;
        for (QAction* action : view->menu->actions())
            if (action->text() == QLatin1String(c.text))
                chosen = action;
        ASSERT_NE(chosen, nullptr) << c.text;
        // Clicks at the place where the menu shows the entry, so the menu's own mouse handling is
        // tested and not just the action.
        QTest::mouseClick(view->menu, Qt::LeftButton, Qt::NoModifier,
                          view->menu->actionGeometry(chosen).center());
        ASSERT_TRUE(RqWaitFor([this] { return !view->menu->isVisible(); }));
        EXPECT_EQ(view->mouseMode, c.mode) << c.text;
        // Lets go of the button that opened the menu, so the next round starts with a fresh press.
        release(Qt::RightButton, Qt::NoModifier, QPoint(40, 40));
    }
    EXPECT_EQ(changes, 5);
}

TEST_F(RagqSceneManipTest, KeysReachTheSceneWithTheButtonsHeld)
{
    press(Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    ASSERT_TRUE(view->leftHeld);
    // Drops the entry of the button press, so that the key press is at index 0 and its release at
    // index 1.
    view->log.clear();
    QTest::keyPress(top(), Qt::Key_Shift);
    QTest::keyRelease(top(), Qt::Key_Shift);
    release(Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // Letting the left button go adds an entry of its own, hence at least two and not exactly two.
    ASSERT_GE(view->log.size(), 2u);
    int key = -1, state = 0;
    ASSERT_EQ(std::sscanf(view->log[0].c_str(), "key %d %d", &key, &state), 2) << view->log[0];
    EXPECT_EQ(key, 6);
    // Compared through masks, since the state may carry other bits besides those of the buttons.
    EXPECT_EQ(state & RagSceneManip::LeftHeld, RagSceneManip::LeftHeld);
    EXPECT_EQ(state & (RagSceneManip::MiddleHeld | RagSceneManip::RightHeld), 0);
    EXPECT_EQ(view->log[1].compare(0, 8, "keyup 6 "), 0) << view->log[1];

    // Without a button held, by key.
    const struct {
        Qt::Key key;
        // Shift, Control and Alt have codes of their own; the other keys tried here, Meta and A,
        // arrive as 0.
        int code;
    } cases[] = {{Qt::Key_Shift, 6}, {Qt::Key_Control, 4}, {Qt::Key_Alt, 2},
                 {Qt::Key_Meta, 0}, {Qt::Key_A, 0}};
    for (const auto& c : cases) {
        view->log.clear();
        QTest::keyPress(top(), c.key);
        QTest::keyRelease(top(), c.key);
        ASSERT_EQ(view->log.size(), 2u) << c.key;
        EXPECT_EQ(std::sscanf(view->log[0].c_str(), "key %d %d", &key, &state), 2);
        EXPECT_EQ(key, c.code) << c.key;
        // With no button held the three lowest bits are clear; higher bits are left unchecked.
        EXPECT_EQ(state & 7, 0) << c.key;
    }
}

TEST_F(RagqSceneManipTest, WheelLeavesTheViewAlone)
{
    // Copies of the picture and the pose, because the originals change with the view.
    const RgLRect before(view->frame);
    const RtCoordSystem pose = view->coordSystem;
    // Three steps up and one down leave two up. With equal numbers, a view that did follow the
    // wheel could end where it began and pass unnoticed.
    ASSERT_TRUE(useRealPointer(view->mapToGlobal(QPoint(160, 120)), {4, 4, 5, 4}));
    ASSERT_TRUE(RqWaitFor([this] { return view->wheels >= 4; }));

    ASSERT_TRUE(redrawn());
    EXPECT_TRUE(samePixels(before, view->frame));
    // The pose is compared exactly, which would also show a change too small to alter a pixel.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(view->coordSystem.m[i], pose.m[i]) << i;
    // X reports wheel steps as buttons 4 and 5; they must not turn up in the scene as ordinary
    // button presses.
    EXPECT_EQ(countStartingWith("press"), 0);
    EXPECT_EQ(countStartingWith("release"), 0);

    // The scene's own wheel step would have moved it.
    view->wheelUp(160, 120);
    ASSERT_TRUE(redrawn());
    // Proves that the picture comparison above can tell one wheel step at all.
    EXPECT_FALSE(samePixels(before, view->frame));
}

TEST_F(RagqSceneManipTest, AltDragsNavigateUnderTheirCursors)
{
    const struct {
        Qt::MouseButton button;
        Qt::CursorShape shape;
    } cases[] = {{Qt::LeftButton, Qt::ClosedHandCursor},
                 {Qt::MiddleButton, Qt::SizeAllCursor},
                 {Qt::RightButton, Qt::SizeFDiagCursor}};
    // The cursors checked below are shown only with this flag set, as the next test confirms.
    view->navigationFeedback = true;
    for (const auto& c : cases) {
        // Brings the stored frame up to the end of the previous drag, so the comparison sees this
        // drag alone.
        ASSERT_TRUE(redrawn());
        const RgLRect before(view->frame);
        press(c.button, Qt::AltModifier, QPoint(100, 100));
        // The cursor comes with the press, before any motion, and must still be there after the
        // four moves.
        EXPECT_EQ(overrideShape(), c.shape) << c.button;
        for (int step = 1; step <= 4; ++step)
            move(Qt::AltModifier, QPoint(100 + 10 * step, 100 + 5 * step));
        EXPECT_EQ(overrideShape(), c.shape) << c.button;
        ASSERT_TRUE(redrawn());
        EXPECT_FALSE(samePixels(before, view->frame)) << c.button;
        // The moves end at (140, 120), since 100 + 10 * 4 = 140 and 100 + 5 * 4 = 120. The release
        // at the same point adds no further motion.
        release(c.button, Qt::AltModifier, QPoint(140, 120));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.button;
    }
}

TEST_F(RagqSceneManipTest, WithoutFeedbackAnAltDragShowsNoCursor)
{
    // Feedback is off in a new view; the test relies on that default and so checks it first.
    ASSERT_FALSE(view->navigationFeedback);
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton}) {
        press(button, Qt::AltModifier, QPoint(100, 100));
        move(Qt::AltModifier, QPoint(120, 110));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << button;
        release(button, Qt::AltModifier, QPoint(120, 110));
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(RagqSceneManipTest, JoinedGesturesLeaveNoCursorBehind)
{
    view->navigationFeedback = true;
    // Tumble, then zoom with the middle button joining, back to tumble.
    press(Qt::LeftButton, Qt::AltModifier, QPoint(100, 100));
    EXPECT_EQ(overrideShape(), Qt::ClosedHandCursor);
    press(Qt::MiddleButton, Qt::AltModifier, QPoint(100, 100));
    // Left and middle together give the same shape as the Alt and right button drag, as the
    // gesture has become a zoom.
    EXPECT_EQ(overrideShape(), Qt::SizeFDiagCursor);
    release(Qt::MiddleButton, Qt::AltModifier, QPoint(100, 100));
    EXPECT_EQ(overrideShape(), Qt::ClosedHandCursor);
    release(Qt::LeftButton, Qt::AltModifier, QPoint(100, 100));
    // An empty stack here means that the changes of gesture did not pile up cursors.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Letting Alt go ends the tumble, and an end without its start (Control
    // let go before the release) takes nobody else's cursor.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    press(Qt::LeftButton, Qt::AltModifier, QPoint(100, 100));
    EXPECT_EQ(overrideShape(), Qt::ClosedHandCursor);
    // Ends the gesture with the left button still down. The gesture's own cursor goes and the wait
    // cursor set above shows again.
    QTest::keyRelease(top(), Qt::Key_Alt);
    EXPECT_EQ(overrideShape(), Qt::WaitCursor);
    // The gesture is already over, so this release must not take a second cursor off the stack.
    release(Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // With Control held as well no gesture starts, but the release below carries Alt alone and
    // looks like the end of one.
    press(Qt::RightButton, Qt::AltModifier | Qt::ControlModifier, QPoint(100, 100));
    release(Qt::RightButton, Qt::AltModifier, QPoint(100, 100));
    EXPECT_EQ(overrideShape(), Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
    // One restore empties the stack, so the wait cursor was the last entry left on it.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(RagqSceneManipTest, OrthographicDollyLoadsTheProjection)
{
    view->orthoMode = 1;
    view->applyViewConfig();
    ASSERT_TRUE(redrawn());
    const RgLRect before(view->frame);
    const RtCoordSystem pose = view->coordSystem;
    view->dolly(20, 0);
    ASSERT_TRUE(redrawn());
    EXPECT_FALSE(samePixels(before, view->frame));
    // The picture changed while the pose did not, so in orthographic mode the dolly works through
    // the projection.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(view->coordSystem.m[i], pose.m[i]) << i;
}

TEST_F(RagqSceneManipTest, CrossingsReportTheModifierKeysHeld)
{
    std::vector<std::string> calls;
    view->altKeyChanged = noteAltKey;
    view->altKeyChangedData = &calls;
    view->ctrlKeyChanged = noteCtrlKey;
    view->ctrlKeyChangedData = &calls;
    const Qt::KeyboardModifiers alt = Qt::AltModifier, ctrl = Qt::ControlModifier;
    // The table shows when a crossing reports a key. On entry a held button silences Alt but not
    // Control; on leaving it silences both. Navigation feedback silences Alt alone. Leaving
    // reports a held key as 0, and Shift is not reported. With both keys held, Alt comes before
    // Control.
    const struct {
        bool entering;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        bool feedback;
        std::vector<std::string> calls;
    } cases[] = {
        {true, Qt::NoButton, alt, false, {"alt 1"}},
        {true, Qt::LeftButton, alt, false, {}},
        {true, Qt::NoButton, alt, true, {}},
        {true, Qt::LeftButton, ctrl, false, {"ctrl 1"}},
        {true, Qt::NoButton, alt | ctrl, false, {"alt 1", "ctrl 1"}},
        {false, Qt::NoButton, alt | ctrl, false, {"alt 0", "ctrl 0"}},
        {false, Qt::NoButton, alt | ctrl, true, {"ctrl 0"}},
        {false, Qt::LeftButton, alt | ctrl, false, {}},
        {false, Qt::NoButton, Qt::ShiftModifier, false, {}},
    };
    for (const auto& c : cases) {
        calls.clear();
        // Set for each case, because the view keeps the value from the case before.
        view->navigationFeedback = c.feedback;
        if (c.entering)
            view->entered(c.buttons, c.modifiers);
        else
            view->left(c.buttons, c.modifiers);
        EXPECT_EQ(calls, c.calls) << c.entering << " " << int(c.buttons) << " " << int(c.modifiers);
    }
}

TEST_F(RagqSceneManipTest, BackgroundManipulatorConnectsTheHandlerToThisView)
{
    view->setBkgManipEnabled(true);
    EXPECT_EQ(view->handler.widget, view);
    EXPECT_EQ(view->inputListeners.count, 1);
    EXPECT_TRUE(view->handler.contains(&view->bkgManip));
    view->setBkgManipEnabled(false);
    // Disabling undoes both halves of the connection: the handler lets go of the view and the
    // listener is gone from its list.
    EXPECT_EQ(view->handler.widget, nullptr);
    EXPECT_EQ(view->inputListeners.count, 0);

    // Still enabled when the view goes.
    view->setBkgManipEnabled(true);
    delete view;
    // Keeps TearDown from deleting the view a second time.
    view = nullptr;
}

TEST_F(RagqSceneManipTest, EachMotionOfADragGivesOnePictureOfItsState)
{
    // As in the viewer, the background manipulator follows every drag too:
    // the scene redraws for the tumble at once, the manipulator for its
    // rectangle a turn later.
    view->setBkgManipEnabled(true);
    // What the window shows, overlays included.
    auto shown = [this] {
        // Reads the window from the screen, unlike View::frame, which is read at the end of
        // draw().
        return view->screen()->grabWindow(view->glWindow()->glWidget->winId()).toImage();
    };
    const struct {
        int mode;
        const char* name;
    } modes[] = {{RagSceneManip::Tumble, "tumble"}, {RagSceneManip::SelectBody, "rectangle"}};
    const QPoint start(100, 80);
    // With (6, 4) per step the drag runs from (100, 80) to (148, 112), well inside the view.
    const int steps = 8;
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        view->setMouseMode(m.mode, false);
        ASSERT_TRUE(useRealPointer(view->mapToGlobal(start)));
        ASSERT_TRUE(redrawn());
        const QImage before = shown();
        ASSERT_TRUE(useRealButton(1, true));
        // Lets a picture caused by the press itself come now, so that it is not counted for the
        // first motion.
        QTest::qWait(60);
        std::vector<int> pictures;
        for (int step = 1; step <= steps; ++step) {
            const int drawn = view->draws;
            ASSERT_TRUE(useRealPointer(view->mapToGlobal(start + QPoint(6 * step, 4 * step))));
            // The result is left unchecked on purpose: a motion that brings no picture is recorded
            // as 0 and fails the comparison below.
            RqWaitFor([&] { return view->draws > drawn; });
            // A second picture for the same motion would come meanwhile.
            QTest::qWait(60);
            pictures.push_back(view->draws - drawn);
        }
        // Comparing the whole list shows which step gave no picture or more than one.
        EXPECT_EQ(pictures, std::vector<int>(steps, 1));
        // The last picture already shows where the drag ended.
        const QImage last = shown();
        EXPECT_NE(last, before);
        ASSERT_TRUE(redrawn());
        // One more redraw with nothing changed must look the same; a difference would mean that
        // the last motion's picture lagged behind.
        EXPECT_EQ(shown(), last);
        ASSERT_TRUE(useRealButton(1, false));
        // Lets the view handle the release before the next mode is set.
        QTest::qWait(60);
    }
}

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

bool useRealPointer(QPoint at, const std::vector<unsigned>& buttons)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // Screen -1 means the one the pointer is on, and the final 0 means no delay. The position is
    // in X root pixels, which match Qt's global coordinates at a scale factor of 1.
    XTestFakeMotionEvent(display, -1, at.x(), at.y(), 0);
    for (unsigned button : buttons) {
        XTestFakeButtonEvent(display, button, True, 0);
        XTestFakeButtonEvent(display, button, False, 0);
    }
    // Sends the queued requests and waits until the server has handled them, so the input has been
    // generated when the function returns.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

bool useRealButton(unsigned button, bool down)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // The server keeps the button down after this connection closes. That lets a drag span several
    // calls, and it means that a press needs its matching release.
    XTestFakeButtonEvent(display, button, down ? True : False, 0);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

} // namespace
