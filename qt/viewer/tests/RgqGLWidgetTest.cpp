/*
 * Checks a GL widget's deferred drawing, its hooks and signals, pixel grabbing and GL text. The
 * hooks count or log into a Probe passed as user data, and the draw hook can also run a test's own
 * step while the context is current. Redraw requests are expected to be collected and drawn from
 * the event loop, so tests note the draw count, let events run and compare. Some tests emit the GL
 * widget's signals by hand to see exactly what each one sets off.
 */
#include "qt/viewer/RgqGLWidget.h"

#include <GL/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include <QApplication>
#include <QFontInfo>
#include <QGridLayout>
#include <QMouseEvent>
#include <QVariant>
#include <QWheelEvent>
#include <QTest>
#include <QTimer>

#include "graphics/RgGl.h"
#include "graphics/RgLRect.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

// Lays the bytes out in memory as A, B, G, R, the order RgLRect uses, so the result can be
// compared with its pixels on a machine of either byte order.
uint32_t abgr(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const uint8_t bytes[4] = {a, b, g, r};
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

uint8_t redOf(uint32_t p)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &p, 4);
    return bytes[3];
}

// Counts what the window's hooks saw; the draw hook can also run a step of
// the test while the context is current, before the buffers are swapped.
struct Probe {
    int draws = 0, setups = 0, resizes = 0, inits = 0;
    // May be empty. When set, it runs after the count has been raised, so draws is already 1
    // during the first call.
    std::function<void(RgqGLWidget*)> onDraw;
    // Who saw an event and its type number, in order of arrival.
    std::vector<std::string> input;
};

Probe* probeOf(void* data)
{
    // The cast is unchecked: a test that sets other user data has to take off the hooks that come
    // through here.
    return static_cast<Probe*>(data);
}

void drawHook(RgqGLWidget* owner, void* data)
{
    Probe* p = probeOf(data);
    ++p->draws;
    if (p->onDraw)
        p->onDraw(owner);
}

void setupHook(RgqGLWidget*, void* data)
{
    ++probeOf(data)->setups;
}

void resizeHook(RgqGLWidget*, void* data)
{
    ++probeOf(data)->resizes;
}

void initHook(RgqGLWidget*, void* data)
{
    ++probeOf(data)->inits;
}

// The hook and the two listeners write the same event number under different tags, which makes
// their order visible.
void inputHook(RgqGLWidget*, void* data, QEvent* event)
{
    probeOf(data)->input.push_back("hook " + std::to_string(int(event->type())));
}

void listenerA(RgqGLWidget*, void* data, QEvent* event)
{
    probeOf(data)->input.push_back("A " + std::to_string(int(event->type())));
}

void listenerB(RgqGLWidget*, void* data, QEvent* event)
{
    probeOf(data)->input.push_back("B " + std::to_string(int(event->type())));
}

class RgqGLWidgetTest : public RqWidgetTest
{
protected:
    // A widget with the counting hooks, shown and painted once.
    void make(bool show = true)
    {
        widget = new RgqGLWidget;
        widget->resize(100, 50);
        widget->setUserData(&probe);
        // The hooks are set before create(), so that the initialisation is counted too.
        widget->glWindow()->setDrawHook(drawHook);
        widget->glWindow()->setResizeHook(resizeHook);
        widget->glWindow()->setGinitHook(initHook);
        widget->create();
        if (show) {
            ASSERT_TRUE(RqShowAndWait(widget));
            ASSERT_TRUE(RqWaitFor([this] { return probe.draws > 0; }));
            // Lets late frames of the new window pass, so that they do not disturb the counts that
            // tests take next.
            QTest::qWait(20);
        }
    }

    void TearDown() override
    {
        // Tests that delete the widget themselves set the pointer to null, which makes this
        // harmless.
        delete widget;
        widget = nullptr;
        RqWidgetTest::TearDown();
    }

    // The first draw of a new window may still see the drawable at an
    // older size; pixels are read in a later one.
    void drawAgain(Probe& p)
    {
        ASSERT_TRUE(RqWaitFor([&] { return p.draws > 0; }));
        QTest::qWait(50);
        const int before = p.draws;
        // Asked for after the pause, so the frame waited for is drawn at the settled size.
        widget->glWindow()->scheduleRedraw();
        ASSERT_TRUE(RqWaitFor([&] { return p.draws > before; }));
    }

    RgqGLWidget* widget = nullptr;
    // Lives until the fixture is destroyed, after TearDown has deleted the widget, so hooks that
    // run during the deletion still find it.
    Probe probe;
};

} // namespace

TEST_F(RgqGLWidgetTest, RequestsInOneTurnGiveOneDraw)
{
    make();
    ASSERT_TRUE(widget->glWindow()->isRealized());
    EXPECT_EQ(probe.inits, 1);
    const int before = probe.draws;
    for (int i = 0; i < 3; ++i)
        widget->glWindow()->scheduleRedraw();
    EXPECT_EQ(probe.draws, before); // nothing draws at once
    QTest::qWait(50);
    EXPECT_EQ(probe.draws, before + 1);
    // 0 means that no request is waiting. Elsewhere in these tests 1 is a waiting request and 2
    // one that a hide has cancelled.
    EXPECT_EQ(widget->glWindow()->redrawState, 0);
}

TEST_F(RgqGLWidgetTest, AStepDeferredInTheSameTurnJoinsItsPicture)
{
    // A request, then a step posted for the next turn that asks again (as
    // the manipulator handler does after a motion): the step runs before
    // the picture, and the two give one.
    make();
    const int before = probe.draws;
    int drawsSeenByStep = -1;
    widget->glWindow()->scheduleRedraw();
    // Posted after the request above, yet it must run before the draw, which therefore cannot
    // happen in the very next turn.
    QTimer::singleShot(0, widget, [&] {
        drawsSeenByStep = probe.draws;
        widget->glWindow()->scheduleRedraw();
    });
    QTest::qWait(50);
    // The step saw the old count, so it ran before the picture; the single draw that follows
    // serves both requests.
    EXPECT_EQ(drawsSeenByStep, before);
    EXPECT_EQ(probe.draws, before + 1);
}

TEST_F(RgqGLWidgetTest, QtsOwnRepaintGoesThroughTheDeferredRedraw)
{
    make();
    const int before = probe.draws;
    // repaint() normally paints before it returns; here it must only leave a request behind.
    widget->glWindow()->glWidget->repaint();
    EXPECT_EQ(probe.draws, before);
    QTest::qWait(50);
    EXPECT_EQ(probe.draws, before + 1);
}

TEST_F(RgqGLWidgetTest, UnpaintedOrHiddenWidgetIsNotDrawn)
{
    make(false);
    widget->glWindow()->scheduleRedraw();
    QTest::qWait(50);
    EXPECT_EQ(probe.draws, 0);
    EXPECT_FALSE(widget->glWindow()->painted);
    // The request was taken up and dropped, not kept for later, since the widget has not been
    // painted yet.
    EXPECT_EQ(widget->glWindow()->redrawState, 0);
    delete widget;
    widget = nullptr;

    make();
    // The probe is not reset between the two halves, so the second one compares with a count
    // instead of 0.
    const int before = probe.draws;
    widget->glWindow()->scheduleRedraw();
    widget->hide();
    // The hide marks the waiting request as cancelled. Its turn still comes, draws nothing and
    // sets the state back to 0.
    EXPECT_EQ(widget->glWindow()->redrawState, 2);
    EXPECT_FALSE(widget->isShown());
    QTest::qWait(50);
    EXPECT_EQ(probe.draws, before);
    EXPECT_EQ(widget->glWindow()->redrawState, 0);
}

TEST_F(RgqGLWidgetTest, RequestAfterHideDrawsWhenShownAgainInTime)
{
    make();
    widget->glWindow()->scheduleRedraw();
    widget->hide();
    widget->glWindow()->scheduleRedraw();
    // The new request revives the cancelled one, going from 2 back to 1, although the widget is
    // still hidden.
    EXPECT_EQ(widget->glWindow()->redrawState, 1);
    widget->show();
    EXPECT_TRUE(widget->isShown());
    const int before = probe.draws;
    EXPECT_TRUE(RqWaitFor([&] { return probe.draws > before; }));
}

TEST_F(RgqGLWidgetTest, EmptyResizeStoresAnEmptyViewport)
{
    make();
    widget->glWindow()->setSetupViewHook(setupHook);
    // Clears what showing the window has counted, so the checks below see just the signals sent by
    // hand.
    probe.setups = probe.resizes = 0;
    emit widget->glWindow()->glWidget->resized(0, 0);
    // The last column is the width minus one, so a width of 0 gives -1. With nothing to set up,
    // neither hook runs.
    EXPECT_EQ(widget->glWindow()->x2, -1);
    EXPECT_EQ(widget->glWindow()->y2, -1);
    EXPECT_EQ(probe.setups, 0);
    EXPECT_EQ(probe.resizes, 0);

    emit widget->glWindow()->glWidget->resized(30, 20);
    EXPECT_EQ(widget->glWindow()->x2, 29);
    EXPECT_EQ(widget->glWindow()->y2, 19);
    EXPECT_EQ(widget->glWindow()->width, 30);
    EXPECT_EQ(probe.setups, 1);
    EXPECT_EQ(probe.resizes, 1);
    EXPECT_EQ(RgDrawingArea::current(), nullptr); // the hook's nesting is balanced
}

TEST_F(RgqGLWidgetTest, ResizeSetsUpThePixelView)
{
    make();
    widget->resize(80, 60);
    // The real resize reaches the window through events, so the test waits for 80 - 1 = 79.
    ASSERT_TRUE(RqWaitFor([this] { return widget->glWindow()->x2 == 79; }));
    EXPECT_EQ(widget->glWindow()->y2, 59);
    EXPECT_GE(probe.resizes, 1);
}

TEST_F(RgqGLWidgetTest, CreateTwiceKeepsOneGLWidgetWithAllConnections)
{
    make();
    // After the second create() this old widget is no longer among the children, so the pointer is
    // compared and not followed.
    QGLWidget* first = widget->glWindow()->glWidget;
    widget->create();
    RgqGLWidget_PGLWidget* gl = widget->glWindow()->glWidget;
    EXPECT_NE(gl, first);
    EXPECT_EQ(widget->findChildren<QGLWidget*>().size(), 1);
    ASSERT_NE(widget->layout(), nullptr);
    EXPECT_EQ(widget->layout()->count(), 1);

    widget->show();
    ASSERT_TRUE(RqWaitFor([&] { return widget->glWindow()->painted && probe.draws > 1; }));
    QTest::qWait(50);

    // Each of the ten signals reaches the window exactly once.
    widget->setInputHook(inputHook);
    probe.inits = probe.resizes = 0;
    // Emitted directly, so a signal connected twice by the second create() would show up as a
    // count of 2.
    emit gl->initialize();
    EXPECT_EQ(probe.inits, 1);
    emit gl->resized(30, 20);
    EXPECT_EQ(probe.resizes, 1);
    EXPECT_EQ(widget->glWindow()->x2, 29);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    emit gl->mouseInput(&press);
    // 120 is the angle delta of one ordinary wheel notch.
    QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    emit gl->mouseWheelEvent(&wheel);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    emit gl->keyInput(&key);
    // Mouse, wheel and key signals all end in the same input hook, one entry each.
    EXPECT_EQ(probe.input.size(), 3u);
    int enters = 0;
    // The user data is taken by the probe, so the counter's address travels in a property of the
    // widget.
    widget->enterHook = [](RgqGLWidget* owner, void*, Qt::MouseButtons, Qt::KeyboardModifiers) {
        ++*static_cast<int*>(owner->property("enters").value<void*>());
    };
    widget->setProperty("enters", QVariant::fromValue(static_cast<void*>(&enters)));
    emit gl->entered(Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(enters, 1);
    EXPECT_TRUE(widget->pointerInside);
    emit gl->left(Qt::NoButton, Qt::NoModifier);
    EXPECT_FALSE(widget->pointerInside);
    // A hide releases the current area once: one of two nested begins.
    widget->glWindow()->beginGL();
    widget->glWindow()->beginGL();
    emit gl->hidden();
    // One of the two begins is still open. Had the hide been connected twice, both would be gone
    // and nothing would be current.
    EXPECT_EQ(RgDrawingArea::current(), widget->glWindow());
    widget->glWindow()->endGL();
    EXPECT_EQ(RgDrawingArea::current(), nullptr);
    const int draws = probe.draws;
    emit gl->paint();
    EXPECT_TRUE(RqWaitFor([&] { return probe.draws > draws; }));
    QTest::qWait(30);
    // The pause gives a second draw the chance to appear before the count is compared exactly.
    EXPECT_EQ(probe.draws, draws + 1);

    // Comes last because it clears the window's pointer to its GL widget.
    emit gl->destroying();
    EXPECT_EQ(widget->glWindow()->glWidget, nullptr);
    widget->glWindow()->glWidget = gl; // still a child: Qt deletes it
}

TEST_F(RgqGLWidgetTest, InputGoesToTheHookThenTheListenersInOrder)
{
    make();
    widget->setInputHook(inputHook);
    widget->addInputListener(listenerA, &probe);
    widget->addInputListener(listenerB, &probe);
    QTest::mouseClick(widget->glWindow()->glWidget, Qt::LeftButton, Qt::NoModifier,
                      QPoint(10, 10));
    const std::string press = std::to_string(int(QEvent::MouseButtonPress));
    const std::string release = std::to_string(int(QEvent::MouseButtonRelease));
    // For each event the hook comes first, then the listeners in the order they were added; the
    // release starts only when the press has reached all three.
    EXPECT_EQ(probe.input, std::vector<std::string>({"hook " + press, "A " + press,
                                                     "B " + press, "hook " + release,
                                                     "A " + release, "B " + release}));
    probe.input.clear();
    QTest::keyClick(widget->glWindow()->glWidget, Qt::Key_A);
    // A key press and a key release, each seen by three receivers.
    EXPECT_EQ(probe.input.size(), 6u);
}

namespace {

struct Crossing {
    int enters = 0, leaves = 0;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
};

void onEnter(RgqGLWidget*, void* data, Qt::MouseButtons b, Qt::KeyboardModifiers m)
{
    Crossing* c = static_cast<Crossing*>(data);
    ++c->enters;
    c->buttons = b;
    c->modifiers = m;
}

void onLeave(RgqGLWidget*, void* data, Qt::MouseButtons b, Qt::KeyboardModifiers m)
{
    Crossing* c = static_cast<Crossing*>(data);
    ++c->leaves;
    c->buttons = b;
    c->modifiers = m;
}

} // namespace

TEST_F(RgqGLWidgetTest, EntryComesWithTheFirstMotionAndExitWithTheLastMotionsState)
{
    make();
    Crossing crossing;
    widget->setUserData(&crossing);
    // The user data is now a Crossing, which the draw hook would take for a Probe.
    widget->glWindow()->setDrawHook(nullptr);
    widget->enterHook = onEnter;
    widget->leaveHook = onLeave;
    QGLWidget* gl = widget->glWindow()->glWidget;

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(gl, &enter);
    // An Enter event carries neither buttons nor modifiers, so the entry is held back until a
    // motion supplies them.
    EXPECT_EQ(crossing.enters, 0);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::MiddleButton,
                     Qt::ShiftModifier);
    QApplication::sendEvent(gl, &move);
    EXPECT_EQ(crossing.enters, 1);
    EXPECT_EQ(crossing.buttons, Qt::MiddleButton);
    EXPECT_EQ(crossing.modifiers, Qt::ShiftModifier);
    EXPECT_TRUE(widget->pointerInside);
    // A second motion inside the widget is not another entry.
    QApplication::sendEvent(gl, &move);
    EXPECT_EQ(crossing.enters, 1);

    QMouseEvent last(QEvent::MouseMove, QPointF(6, 5), Qt::NoButton, Qt::RightButton,
                     Qt::ControlModifier);
    QApplication::sendEvent(gl, &last);
    // A Leave event carries no state either, so the report must use the right button and Control
    // of the last motion, not the middle button and Shift from the entry.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(gl, &leave);
    EXPECT_EQ(crossing.leaves, 1);
    EXPECT_EQ(crossing.buttons, Qt::RightButton);
    EXPECT_EQ(crossing.modifiers, Qt::ControlModifier);
    EXPECT_FALSE(widget->pointerInside);
}

TEST_F(RgqGLWidgetTest, GrabImageShowsTheClearColour)
{
    Probe p;
    RgLRect image;
    bool grabbed = false;
    p.onDraw = [&](RgqGLWidget* owner) {
        // Skips the first frame, which may still have an older size.
        if (p.draws > 1)
            grabbed = owner->grabImage(image, 20);
    };
    widget = new RgqGLWidget;
    widget->resize(100, 50);
    widget->setUserData(&p);
    // Red is in the lowest byte, so this is red 0x80, green 0 and blue 0xff.
    widget->glWindow()->setClearColour(0x00ff0000 | 0x80); // blue and some red
    widget->glWindow()->setDrawHook(drawHook);
    widget->create();
    ASSERT_TRUE(RqShowAndWait(widget));
    drawAgain(p);
    ASSERT_TRUE(grabbed);
    ASSERT_EQ(image.width(), 20);
    // Only the width of 20 is given; the height follows the shape of the window, 20 * 50 / 100 =
    // 10.
    ASSERT_EQ(image.height(), 10);
    const uint32_t expected = abgr(0x80, 0, 0xff, 0);
    // The mask drops alpha, which may differ, and compares red, green and blue.
    for (int i = 0; i < image.height(); ++i)
        for (int j = 0; j < image.width(); ++j)
            ASSERT_EQ(image.pixel(j, i) & abgr(0xff, 0xff, 0xff, 0), expected) << j << "," << i;
}

// ---- GL text ----

TEST_F(RgqGLWidgetTest, FontTable)
{
    // Puts the Qt versions behind the RgGlText calls, which are compared with QFontMetrics below.
    RgqInstallTextFunctions();
    struct Case {
        int sizeClass;
        int weight;
        int pixelSize;
    } cases[] = {{0, QFont::Normal, 12}, {1, QFont::Bold, 18}, {5, QFont::Bold, 48}};
    for (const Case& c : cases) {
        const QFont font = RgqTextFont(c.sizeClass);
        EXPECT_EQ(font.family(), QString("helvetica"));
        EXPECT_EQ(font.weight(), c.weight) << c.sizeClass;
        EXPECT_EQ(font.pixelSize(), c.pixelSize) << c.sizeClass;
    }
    // Class 3 has the size of a QFont made with point size -1, which is Qt's default.
    EXPECT_EQ(RgqTextFont(3).pixelSize(), QFont(QString("helvetica"), -1).pixelSize());
    // A class past the last one tested above still gives a usable font, the same as class 2.
    EXPECT_EQ(RgqTextFont(6), RgqTextFont(2));

    RgGlSetFontSize(0);
    // The adjusted ascent is 2 less than the plain one in the smallest size, but equal to it in
    // size 1.
    EXPECT_EQ(RgGlTextAdjustedAscent(), RgGlTextAscent() - 2);
    EXPECT_EQ(RgGlTextHeight(), QFontMetrics(RgqTextFont(0)).height());
    EXPECT_EQ(RgGlTextWidth("MM"), QFontMetrics(RgqTextFont(0)).horizontalAdvance("MM"));
    EXPECT_EQ(RgGlTextWidth(nullptr), 0);
    RgGlSetFontSize(1);
    EXPECT_EQ(RgGlTextAdjustedAscent(), RgGlTextAscent());
    EXPECT_GT(RgGlTextHeight(), QFontMetrics(RgqTextFont(0)).height());
    // The font size is global, so it is put back for whatever draws text next.
    RgGlSetFontSize(0);
}

TEST_F(RgqGLWidgetTest, TextIsDrawnOnlyAtVisiblePoints)
{
    struct Case {
        float x, y, z;
        bool drawn;
    } cases[] = {
        {10, 20, 0, true},
        {10, 20, -1, false},   // on the far plane
        {10, 20, -1.5f, false},
        {10, 20, 1.5f, false}, // in front of the near plane
        {-5, 20, 0, false},    // left of the viewport
        {10, -3, 0, false},    // below it
    };
    for (const Case& c : cases) {
        Probe p;
        RgLRect pixels;
        p.onDraw = [&](RgqGLWidget* owner) {
            RgqGLWidget_Window* w = owner->glWindow();
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            // One unit is one pixel, and the depth is negated: z = -1 falls on the far plane, 1.5
            // in front of the near plane, and 0 in the middle.
            glOrtho(0, w->width, 0, w->height, -1, 1);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            RgGlSetColor(0xffffff);
            // The 18 pixel bold font, so that four wide letters light far more than the 20 pixels
            // asked for below.
            RgGlSetFontSize(1);
            // The text hangs on this one point: if it is clipped, nothing is drawn, even where
            // letters would reach into the view, as with x = -5.
            RgGlSetRasterPos(c.x, c.y, c.z);
            RgGlDrawText("MMMM");
            RgGlSetFontSize(0);
            if (p.draws > 1)
                w->grabPixels(pixels);
        };
        widget = new RgqGLWidget;
        widget->resize(120, 60);
        widget->setUserData(&p);
        widget->glWindow()->setDrawHook(drawHook);
        widget->create();
        ASSERT_TRUE(RqShowAndWait(widget));
        drawAgain(p);
        ASSERT_FALSE(pixels.isEmpty());
        int lit = 0;
        for (int i = 0; i < pixels.height(); ++i)
            for (int j = 0; j < pixels.width(); ++j)
                if (redOf(pixels.pixel(j, i)) > 128)
                    ++lit;
        if (c.drawn)
            EXPECT_GT(lit, 20) << c.x << " " << c.y << " " << c.z;
        else
            EXPECT_EQ(lit, 0) << c.x << " " << c.y << " " << c.z;
        // Deleted inside the loop because the hooks point to this round's probe, which goes out of
        // scope here.
        delete widget;
        widget = nullptr;
    }
}
