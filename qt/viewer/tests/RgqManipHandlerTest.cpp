/*
 * Drives a manipulator handler attached to a shown GL view by sending synthetic mouse and key
 * events to the view's inner GL widget. The counting view and manipulator record what reaches
 * them, so the tests compare counts and coordinates rather than pictures. A press picks the
 * manipulator at once, moves only arm a timer, and the drag follows when the event loop runs, so
 * the order of sends and waits matters. The last two tests leave the handler aside and check when
 * the view's own hooks run and what a copy takes over.
 */
#include "qt/viewer/RgqManipHandler.h"

#include <GL/gl.h>

#include <memory>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "graphics/RgManipulator.h"
#include "qt/viewer/RgqGLXWidget.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

// A view that counts its hooks.
class View : public RgqGLXWidget
{
public:
    View() = default;
    View(QWidget* parent, const View& other) : RgqGLXWidget(parent, other) {}

    void draw() override { ++draws; }
    void resized() override { ++resizes; }
    void initGL() override { ++inits; }
    void input(QEvent* event) override { inputTypes.push_back(int(event->type())); }
    // Passes on to the base after counting, because the projection test compares what the base
    // set-up leaves in GL.
    void setupView() override
    {
        ++setups;
        RgqGLXWidget::setupView();
    }
    void entered(Qt::MouseButtons buttons, Qt::KeyboardModifiers) override
    {
        ++enters;
        enterButtons = buttons;
    }
    void left(Qt::MouseButtons, Qt::KeyboardModifiers) override { ++leaves; }

    int draws = 0, resizes = 0, inits = 0, setups = 0, enters = 0, leaves = 0;
    Qt::MouseButtons enterButtons;
    std::vector<int> inputTypes;
};

// Hit wherever it is pressed.
class Manip : public RgManipulator
{
public:
    // The same depth at every position makes a press on any pixel a hit, so a test in which no
    // press arrives shows the handler's choice and not a miss.
    float hitDepth(RgDrawingArea*, int x, int y, int) override
    {
        hitX = x;
        hitY = y;
        return 0.5f;
    }
    void buttonPress(RgDrawingArea*) override { ++presses; }
    void drag(RgDrawingArea*, int x, int y) override
    {
        ++drags;
        dragX = x;
        dragY = y;
    }
    void buttonRelease(RgDrawingArea*) override { ++releases; }

    int presses = 0, drags = 0, releases = 0;
    // Starts at -1, a value no position in these tests gives, so an untouched field can't pass for
    // column or row 0.
    int hitX = -1, hitY = -1, dragX = -1, dragY = -1;
};

class RgqManipHandlerTest : public RqWidgetTest
{
protected:
    void SetUp() override
    {
        view.reset(new View);
        view->resize(200, 400);
        view->create();
        ASSERT_TRUE(RqShowAndWait(view.get()));
        // The handler is attached only after the first draw, when the window has its GL set-up
        // behind it. If an assertion here fails, the test body is skipped but TearDown still runs,
        // with handler null.
        ASSERT_TRUE(RqWaitFor([this] { return view->draws > 0; }));
        handler.reset(new RgqManipHandler);
        handler->addManipulator(&manip);
        handler->attach(view.get());
    }

    void TearDown() override
    {
        // The handler goes first, while the view it listens to and the manipulator it points at
        // both still exist. Left to the members' own destructors, manip would go before it, being
        // declared last.
        handler.reset();
        view.reset();
        RqWidgetTest::TearDown();
    }

    QWidget* gl() { return view->glWindow()->glWidget; }

    // sendEvent delivers at once without running the event loop, so several moves in a row fall
    // within one turn. A move has no button of its own; the held ones go in buttons.
    void sendMove(QPoint at, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(gl(), &move);
    }

    std::unique_ptr<View> view;
    std::unique_ptr<RgqManipHandler> handler;
    Manip manip;
};

} // namespace

TEST_F(RgqManipHandlerTest, MotionsOfOneTurnGiveOneDragAtTheLastPosition)
{
    QTest::mousePress(gl(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_EQ(manip.presses, 1);
    ASSERT_EQ(handler->activeManipulator(), &manip);
    // The last step, i = 10, is at (20, 30), the only position the drag may report.
    for (int i = 1; i <= 10; ++i)
        sendMove(QPoint(10 + i, 10 + 2 * i));
    EXPECT_EQ(manip.drags, 0);
    // Taken before the wait, so that a redraw already done during those 30 ms counts too.
    const int draws = view->draws;
    QTest::qWait(30);
    EXPECT_EQ(manip.drags, 1);
    EXPECT_EQ(manip.dragX, 20);
    // Manipulators get y counted from the bottom: row 30 of a view 400 high becomes 370.
    EXPECT_EQ(manip.dragY, 400 - 30);
    EXPECT_FALSE(handler->idleHelper.timerPending);
    // No change callback: the drag asks the view for a redraw.
    EXPECT_TRUE(RqWaitFor([&] { return view->draws > draws; }));

    QTest::mouseRelease(gl(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
    EXPECT_EQ(manip.releases, 1);
    EXPECT_EQ(handler->activeManipulator(), nullptr);
}

TEST_F(RgqManipHandlerTest, PressesThatStartNoDrag)
{
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{Qt::LeftButton, Qt::AltModifier}, {Qt::RightButton, Qt::NoModifier},
                 {Qt::MiddleButton, Qt::NoModifier}};
    for (const Case& c : cases) {
        QTest::mousePress(gl(), c.button, c.modifiers, QPoint(10, 10));
        EXPECT_EQ(manip.presses, 0) << int(c.button);
        EXPECT_EQ(handler->activeManipulator(), nullptr);
        QTest::mouseRelease(gl(), c.button, c.modifiers, QPoint(10, 10));
    }
    // The view sees them all the same.
    EXPECT_EQ(view->inputTypes.size(), 6u);
}

// The drag ends on the key press itself, while the mouse button is still down.
TEST_F(RgqManipHandlerTest, KeyPressEndsADragLikeARelease)
{
    QTest::mousePress(gl(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_EQ(handler->activeManipulator(), &manip);
    QTest::keyPress(gl(), Qt::Key_Shift);
    EXPECT_EQ(manip.releases, 1);
    EXPECT_EQ(handler->activeManipulator(), nullptr);
    QTest::keyRelease(gl(), Qt::Key_Shift);
    // The release that follows finds nothing to end.
    QTest::mouseRelease(gl(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(manip.releases, 1);
}

TEST_F(RgqManipHandlerTest, MotionWithoutADragOnlyArmsTheTimer)
{
    sendMove(QPoint(5, 5), Qt::NoButton);
    sendMove(QPoint(6, 5), Qt::NoButton);
    EXPECT_TRUE(handler->idleHelper.timerPending);
    QTest::qWait(30);
    EXPECT_FALSE(handler->idleHelper.timerPending);
    EXPECT_EQ(manip.drags, 0);
}

TEST_F(RgqManipHandlerTest, TopRowOfTheViewIsItsHeight)
{
    QTest::mousePress(gl(), Qt::LeftButton, Qt::NoModifier, QPoint(7, 0));
    EXPECT_EQ(manip.hitX, 7);
    // The flip is height minus y, so row 0 gives 400 and not 399.
    EXPECT_EQ(manip.hitY, 400);
    QTest::mouseRelease(gl(), Qt::LeftButton, Qt::NoModifier, QPoint(7, 0));
}

// The word tells the state before the event: a pressed button is left out of its own press. Left
// alone gives 0, and left pressed while right is held gives 4, for right. A move leaves nothing
// out, so left and middle give 3. The modifiers' 56 shares no bit with the button values.
TEST_F(RgqManipHandlerTest, ButtonStateWord)
{
    struct Case {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        int state;
    } cases[] = {
        {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 0},
        {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton | Qt::RightButton,
         Qt::NoModifier, 4},
        {QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::MiddleButton, Qt::NoModifier, 3},
        {QEvent::MouseMove, Qt::NoButton, Qt::NoButton,
         Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier, 56},
    };
    for (const Case& c : cases) {
        QMouseEvent event(c.type, QPointF(0, 0), c.button, c.buttons, c.modifiers);
        EXPECT_EQ(RgqManipHandler::buttonState(&event), c.state);
    }
}

TEST_F(RgqManipHandlerTest, AttachingTwiceDeliversEachEventOnce)
{
    handler->attach(view.get());
    // The second attach must leave a single listener, or one press would be handled twice.
    EXPECT_EQ(view->inputListeners.count, 1);
    QTest::mousePress(gl(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(manip.presses, 1);
    // A click is a press and a release of the key; the press ends the drag and the release adds
    // nothing.
    QTest::keyClick(gl(), Qt::Key_A);
    EXPECT_EQ(manip.releases, 1);
}

TEST_F(RgqManipHandlerTest, DetachedOrDestroyedHandlerIgnoresTheView)
{
    handler->detach();
    QTest::mousePress(gl(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(gl(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(manip.presses, 0);

    // Attaching again after a detach shows that the count of 0 below comes from the destructor.
    handler->attach(view.get());
    handler.reset();
    EXPECT_EQ(view->inputListeners.count, 0);
    QTest::mousePress(gl(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(gl(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(manip.presses, 0);
}

// ---- the view's hooks ----

TEST_F(RgqManipHandlerTest, ViewHooksFollowTheWindow)
{
    EXPECT_EQ(view->inits, 1);
    EXPECT_GE(view->setups, 1);
    EXPECT_EQ(view->userData, static_cast<void*>(view.get()));

    // The default view set-up is the configuration's projection.
    view->setupView();
    float viewProjection[16];
    view->glWindow()->beginGL();
    glGetFloatv(GL_PROJECTION_MATRIX, viewProjection);
    view->glWindow()->endGL();
    RgGLConfig plain;
    float plainProjection[16];
    view->glWindow()->beginGL();
    // Uses the size SetUp gave the view, so both matrices are made for the same 200 by 400 window.
    plain.applyProjection(200, 400);
    glGetFloatv(GL_PROJECTION_MATRIX, plainProjection);
    view->glWindow()->endGL();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(viewProjection[i], plainProjection[i]) << i;

    const int resizes = view->resizes;
    view->resize(150, 300);
    EXPECT_TRUE(RqWaitFor([&] { return view->resizes > resizes; }));
    // y2 is the last row, not the height: 300 rows end at 299.
    EXPECT_EQ(view->glWindow()->y2, 299);

    // Only the copies route entry and exit.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(gl(), &enter);
    sendMove(QPoint(3, 3), Qt::RightButton);
    EXPECT_EQ(view->enters, 0);
}

TEST_F(RgqManipHandlerTest, CopyTakesConfigurationAndColourAndRoutesEntry)
{
    view->setCenter(1, 2, 3);
    view->orthoMode = 1;
    view->glWindow()->setClearColour(0x123456);
    view->glWindow()->backFaceCulling = true;
    // With no parent the copy is a window of its own, with its own GL widget to create and show.
    View copy(nullptr, *view);
    EXPECT_EQ(copy.center[1], 2.0f);
    EXPECT_EQ(copy.orthoMode, 1);
    EXPECT_EQ(copy.glWindow()->clearColour, 0x123456u);
    EXPECT_TRUE(copy.glWindow()->backFaceCulling);
    // The user data is not taken over: it must point to the copy, or hooks would reach the source
    // view.
    EXPECT_EQ(copy.userData, static_cast<void*>(&copy));

    copy.resize(100, 100);
    copy.create();
    ASSERT_TRUE(RqShowAndWait(&copy));
    ASSERT_TRUE(RqWaitFor([&] { return copy.draws > 0; }));
    QWidget* copyGL = copy.glWindow()->glWidget;
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(copyGL, &enter);
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), Qt::NoButton, Qt::RightButton,
                     Qt::NoModifier);
    QApplication::sendEvent(copyGL, &move);
    EXPECT_EQ(copy.enters, 1);
    // An Enter event carries no buttons, so the right button can only come from the move, and the
    // two events together make one entry.
    EXPECT_EQ(copy.enterButtons, Qt::RightButton);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(copyGL, &leave);
    EXPECT_EQ(copy.leaves, 1);

    // Never created or shown, so the assignment has to work on a view without a window on screen.
    View assigned;
    assigned = copy;
    EXPECT_EQ(assigned.center[2], 3.0f);
    EXPECT_EQ(assigned.glWindow()->clearColour, 0x123456u);
}
