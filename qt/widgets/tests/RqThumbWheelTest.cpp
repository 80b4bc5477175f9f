/*
 * Tests the thumb wheel and the number field built around it with pointer and key events, checking
 * values, callback counts and the wheel's picture. The pointer helpers send events to the native
 * window, so a widget must be shown before they are used. During a drag the wheel puts the pointer
 * back at the press point after each step, so every move is measured from there and the steps add
 * up. The field's tests then check that text, raw value and wheel position stay in step, whichever
 * of them changes first.
 */
#include "qt/widgets/RqThumbWheel.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <QToolButton>

#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/RqLoadXpmResource.h"
#include "qt/widgets/tests/RqTestApp.h"

// Q_INIT_RESOURCE declares an external function and does not work inside a namespace, hence this
// function outside the one below.
static void registerImages()
{
    Q_INIT_RESOURCE(images);
}

namespace {

// Pointer input through the window, as the platform delivers it, so that
// moves carry the buttons held.
void press(QWidget* w, Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    // The real pointer waits at the press point, where the wheel warps it
    // back to after each step: no motion of the server's own follows.
    QCursor::setPos(w->mapToGlobal(p));
    // Gives the motion caused by setPos time to arrive before the button goes down, so it is not
    // taken for part of a drag.
    QTest::qWait(20);
    // The event goes to the top-level window, so the point is converted from the widget's
    // coordinates to the window's.
    QTest::mousePress(w->window()->windowHandle(), b, m, w->mapTo(w->window(), p));
}
void release(QWidget* w, Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QTest::mouseRelease(w->window()->windowHandle(), b, m, w->mapTo(w->window(), p));
}
void move(QWidget* w, QPoint p)
{
    QTest::mouseMove(w->window()->windowHandle(), w->mapTo(w->window(), p));
}

struct Calls {
    int started = 0, changed = 0, set = 0, ended = 0;
    int lastValue = 0;
};

// Serves all four callbacks and sorts the calls by the reason in the event, so a callback run with
// the wrong reason shows up in the wrong counter.
void count(RuThumbWheel*, void* data, const RuThumbWheelEvent* event)
{
    Calls* calls = static_cast<Calls*>(data);
    calls->lastValue = event->value;
    switch (event->reason) {
    case RuThumbWheelEvent::DragStarted: ++calls->started; break;
    case RuThumbWheelEvent::ValueChanged: ++calls->changed; break;
    case RuThumbWheelEvent::ValueSet: ++calls->set; break;
    case RuThumbWheelEvent::DragEnded: ++calls->ended; break;
    }
}

class RqThumbWheelTest : public RqWidgetTest
{
protected:
    static void SetUpTestSuite()
    {
        // The base function is hidden by this one and must be called explicitly, or the
        // application might not exist yet.
        RqWidgetTest::SetUpTestSuite();
        registerImages();
    }

    void watch(RqThumbWheel& wheel)
    {
        wheel.dragStarted = {count, &calls};
        wheel.valueChanged = {count, &calls};
        wheel.valueSet = {count, &calls};
        wheel.dragEnded = {count, &calls};
    }

    static QImage frameImage(const QLabel* label)
    {
        return label->pixmap(Qt::ReturnByValue).toImage();
    }

    // Starts at zero in each test, because gtest builds a new fixture object for every one.
    Calls calls;
};

QImage wheelImage(int frame, const QPalette& palette)
{
    QPixmap pixmap;
    // Frames count from 0 but the image names from 1, so frame 3 is read from "thumbwheel4H".
    const QString name = QString("thumbwheel%1H").arg(frame + 1);
    // The palette must be that of the label being compared, as the image is loaded with its
    // colours.
    RqLoadXpmResource(&pixmap, ":/images/" + name + ".xpm", "RqThumbWheel:" + name, palette);
    return pixmap.toImage();
}

} // namespace

TEST_F(RqThumbWheelTest, DragTurnsTheWheelAndItsImage)
{
    RqThumbWheel wheel(true);
    watch(wheel);
    ASSERT_TRUE(RqShowAndWait(&wheel));
    QLabel* label = wheel.imageLabel();
    EXPECT_EQ(frameImage(label), wheelImage(0, label->palette()));

    const QPoint start(40, label->height() / 2);
    press(label, Qt::LeftButton, start);
    EXPECT_EQ(calls.started, 1);
    EXPECT_TRUE(wheel.dragging);
    // One pixel to the right is one step, and at these small positions the frame number equals the
    // position.
    move(label, start + QPoint(1, 0));
    EXPECT_EQ(wheel.position, 1);
    EXPECT_EQ(frameImage(label), wheelImage(1, label->palette()));
    // The pointer went back to the press point after the step, so this
    // move is two more pixels.
    move(label, start + QPoint(2, 0));
    EXPECT_EQ(wheel.position, 3);
    EXPECT_EQ(frameImage(label), wheelImage(3, label->palette()));
    release(label, Qt::LeftButton, start + QPoint(2, 0));
    EXPECT_FALSE(wheel.dragging);
    EXPECT_EQ(calls.ended, 1);
    // The drag must not leave an override cursor behind, which would stay in force for the whole
    // application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(RqThumbWheelTest, PressWithTwoButtonsStartsNoDrag)
{
    RqThumbWheel wheel(false);
    watch(wheel);
    ASSERT_TRUE(RqShowAndWait(&wheel));
    QLabel* label = wheel.imageLabel();
    const QPoint at(30, label->height() / 2);
    // The right button is still down when the left one is pressed, and that alone prevents the
    // drag.
    press(label, Qt::RightButton, at);
    press(label, Qt::LeftButton, at);
    EXPECT_EQ(calls.started, 0);
    EXPECT_FALSE(wheel.dragging);
    // Both buttons are let go, so that no later test starts with one held.
    release(label, Qt::LeftButton, at);
    release(label, Qt::RightButton, at);
}

TEST_F(RqThumbWheelTest, RightReleaseEndsADragAndRunsTheReleaseCallbacks)
{
    RqThumbWheel wheel(false);
    watch(wheel);
    ASSERT_TRUE(RqShowAndWait(&wheel));
    QLabel* label = wheel.imageLabel();
    const QPoint at(30, label->height() / 2);

    // Without a drag first (straight to the label: the platform drops a
    // release of a button that was never pressed).
    QTest::mouseRelease(label, Qt::RightButton, Qt::NoModifier, at);
    // A right release runs both the set and the ended callbacks even though no drag was under way.
    EXPECT_EQ(calls.set, 1);
    EXPECT_EQ(calls.ended, 1);

    press(label, Qt::LeftButton, at);
    ASSERT_TRUE(wheel.dragging);
    press(label, Qt::RightButton, at);
    // The left button is still held here, so it is the right release that ends the drag.
    release(label, Qt::RightButton, at);
    EXPECT_FALSE(wheel.dragging);
    EXPECT_EQ(calls.set, 2);
    EXPECT_EQ(calls.ended, 2);
    release(label, Qt::LeftButton, at);
}

TEST_F(RqThumbWheelTest, HomeIconFollowsTheFontHeight)
{
    const QFont saved = QApplication::font();
    QFont font = saved;
    int pixelSize = 0;
    // Looks for the first pixel size whose line is 15 high, as the size that gives it depends on
    // the installed font. The loop stops once pixelSize is no longer 0.
    for (int px = 6; px < 30 && !pixelSize; ++px) {
        font.setPixelSize(px);
        if (QFontMetrics(font).height() == 15)
            pixelSize = px;
    }
    ASSERT_NE(pixelSize, 0) << "no font size gives a 15-pixel line";
    QApplication::setFont(font);
    {
        // The wheel lives in an inner block and is destroyed before the saved font is restored.
        RqThumbWheel wheel(true);
        ASSERT_NE(wheel.homeButton(), nullptr);
        EXPECT_EQ(wheel.homeButton()->iconSize(), QSize(15, 15));
        EXPECT_FALSE(wheel.homeButton()->icon().isNull());

        watch(wheel);
        // Value and position are written directly and must be set together. Starting at 20 makes
        // the jump to 50 by the home button visible.
        wheel.value = 20;
        wheel.position = wheel.valueToPosition(20);
        ASSERT_TRUE(RqShowAndWait(&wheel));
        QTest::mouseClick(wheel.homeButton(), Qt::LeftButton);
        EXPECT_EQ(wheel.value, 50);
        EXPECT_EQ(wheel.position, wheel.valueToPosition(50));
        EXPECT_EQ(calls.set, 1);
    }
    QApplication::setFont(saved);
    // Without the constructor's true there is no home button, and the accessor returns null.
    RqThumbWheel plain(false);
    EXPECT_EQ(plain.homeButton(), nullptr);
}

TEST_F(RqThumbWheelTest, OtherFramesShowNoImage)
{
    QLabel label;
    for (int frame : {-1, 4}) {
        // Sets a valid frame first, so the null pixmap afterwards proves that a frame outside 0 to
        // 3 clears the old image.
        RqThumbWheel::setWheelImage(&label, 0);
        RqThumbWheel::setWheelImage(&label, frame);
        EXPECT_TRUE(label.pixmap(Qt::ReturnByValue).isNull()) << frame;
    }
}

// ---- the number field ----

namespace {

int appliedCalls = 0;
void applied(RuThumbWheelText*, void*)
{
    ++appliedCalls;
}

} // namespace

TEST_F(RqThumbWheelTest, FieldLabelNullOrEmpty)
{
    // A null label creates no QLabel, and a later setLabel is ignored. An empty string does create
    // one, which can be given its text afterwards.
    RuThumbWheelTextParams none;
    RqThumbWheelText noLabel(none);
    EXPECT_EQ(noLabel.label(), nullptr);
    noLabel.setLabel("ignored");

    RuThumbWheelTextParams empty;
    empty.label = "";
    RqThumbWheelText emptyLabel(empty);
    ASSERT_NE(emptyLabel.label(), nullptr);
    EXPECT_TRUE(emptyLabel.label()->text().isEmpty());
    emptyLabel.setLabel("Width");
    EXPECT_EQ(emptyLabel.label()->text(), QString("Width"));
}

TEST_F(RqThumbWheelTest, FieldAppliesTypedNumbersAndRestoresRefusedOnes)
{
    RuThumbWheelTextParams params;
    params.label = "Size";
    RqThumbWheelText field(params);
    field.applied = {applied, nullptr};
    field.setIntValue(5);
    ASSERT_TRUE(RqShowAndWait(&field));
    // Reset after the value is set and the field shown, so that only the typed entries are
    // counted.
    appliedCalls = 0;

    struct Case {
        const char* typed;
        int value;
        // The cases build on one another: "abc" is refused and leaves the 42 of the case before,
        // and the empty entry leaves -7.
        const char* shown;
    } cases[] = {{"42", 42, "42"}, {"abc", 42, "42"}, {"-7", -7, "-7"}, {"", -7, "-7"}};
    for (const Case& c : cases) {
        field.lineEdit()->clear();
        QTest::keyClicks(field.lineEdit(), c.typed);
        QTest::keyClick(field.lineEdit(), Qt::Key_Return);
        EXPECT_EQ(field.rawValue, c.value) << c.typed;
        EXPECT_EQ(field.lineEdit()->text(), QString(c.shown)) << c.typed;
        EXPECT_EQ(field.wheelWidget()->position, field.wheelWidget()->valueToPosition(c.value))
            << c.typed;
    }
    // One call for each Return, so the refused entries run the callback as well.
    EXPECT_EQ(appliedCalls, 4);
}

TEST_F(RqThumbWheelTest, ShowingTheFieldMovesTheWheelToTheValue)
{
    RuThumbWheelTextParams params;
    params.wheelWidth = 200;
    RqThumbWheelText field(params);
    // The requested width is a lower bound, as the wheel may need more room than its image.
    EXPECT_GE(field.wheelWidget()->minimumWidth(), 200);
    EXPECT_FALSE(field.wheelWidget()->hasRange());
    field.rawValue = 30; // changed behind the field's back
    ASSERT_TRUE(RqShowAndWait(&field));
    EXPECT_EQ(field.wheelWidget()->position, field.wheelWidget()->valueToPosition(30));
    EXPECT_EQ(field.lineEdit()->text(), QString("30"));
}

TEST_F(RqThumbWheelTest, DraggingTheFieldsWheelChangesItsValue)
{
    RuThumbWheelTextParams params;
    RqThumbWheelText field(params);
    field.setIntValue(10);
    ASSERT_TRUE(RqShowAndWait(&field));
    QLabel* label = field.wheelWidget()->imageLabel();
    const QPoint start(50, label->height() / 2);
    press(label, Qt::LeftButton, start);
    // Without a range each pixel is worth one unit, so six pixels take the value from 10 to 16.
    move(label, start + QPoint(6, 0));
    release(label, Qt::LeftButton, start + QPoint(6, 0));
    EXPECT_EQ(field.rawValue, 16);
    EXPECT_EQ(field.lineEdit()->text(), QString("16"));
}
