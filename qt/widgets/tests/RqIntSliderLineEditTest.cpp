/*
 * Checks that the slider and the number field of RqIntSliderLineEdit stay in step and that changes
 * are reported in the right order. The fixture's record() turns the three signals into one text
 * log, so a test can compare the whole sequence for typing, arrow keys, a drag of the handle or a
 * drag in the field. The pointer helpers need a shown widget, because they send their events to
 * its native window.
 */
#include "qt/widgets/RqIntSliderLineEdit.h"

#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QTest>

#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

// Pointer input through the window, as the platform delivers it, so that
// moves carry the buttons held.
void press(QWidget* w, Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    // The point is given in the widget's own coordinates and has to be mapped to those of the
    // window.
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

class RqIntSliderLineEditTest : public RqWidgetTest
{
protected:
    // What the widget reported, in order: "begin", "track N", "value N".
    void record(RqIntSliderLineEdit& w)
    {
        // The log belongs to the fixture and not to the widget, so it gathers entries from each
        // widget recorded in the same test.
        QObject::connect(&w, &RqIntSliderLineEdit::valueChangeBegin,
                         [this] { log.push_back("begin"); });
        QObject::connect(&w, &RqIntSliderLineEdit::trackingChanged,
                         [this](int v) { log.push_back("track " + std::to_string(v)); });
        QObject::connect(&w, &RqIntSliderLineEdit::valueChanged,
                         [this](int v) { log.push_back("value " + std::to_string(v)); });
    }

    static void typeAndReturn(QLineEdit* edit, const char* text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    std::vector<std::string> log;
};

} // namespace

TEST_F(RqIntSliderLineEditTest, ProgrammaticChangesAreSilentUnlessAsked)
{
    RqIntSliderLineEdit w("Width", nullptr, true);
    record(w);
    // The third argument is the value. Setting it here must leave the log empty.
    w.setRange(0, 100, 40);
    EXPECT_EQ(w.value(), 40);
    EXPECT_EQ(w.lineEdit()->text(), QString("40"));
    w.setValue(55, false);
    EXPECT_EQ(w.lineEdit()->text(), QString("55"));
    EXPECT_TRUE(log.empty());
    w.setValue(60, true);
    EXPECT_EQ(log, std::vector<std::string>({"value 60"}));
}

TEST_F(RqIntSliderLineEditTest, TypedNumbers)
{
    // The integer field itself rewrites what it cannot read as 0 and drops
    // leading zeros before the widget applies the text; Return also starts
    // a change there.
    struct Case {
        const char* typed;
        int value;
        const char* shown;
    } cases[] = {
        {"150", 40, "40"}, // above the maximum: the old value comes back
        {"-1", 40, "40"},
        {"abc", 0, "0"},
        {"100", 100, "100"},
        {"007", 7, "7"},
    };
    for (const Case& c : cases) {
        RqIntSliderLineEdit w("Depth", nullptr, false);
        w.setRange(0, 100, 40);
        record(w);
        ASSERT_TRUE(RqShowAndWait(&w));
        typeAndReturn(w.lineEdit(), c.typed);
        EXPECT_EQ(w.value(), c.value) << c.typed;
        EXPECT_EQ(w.slider()->value(), c.value) << c.typed;
        EXPECT_EQ(w.lineEdit()->text(), QString(c.shown)) << c.typed;
        // A refused number is reported too: "150" gives "begin" and then "value 40", the value
        // that came back.
        EXPECT_EQ(log, std::vector<std::string>({"begin", "value " + std::to_string(c.value)}))
            << c.typed;
        // The widget is new in each round but the log is not.
        log.clear();
    }
}

TEST_F(RqIntSliderLineEditTest, KeyboardStepsReportEachValue)
{
    RqIntSliderLineEdit w;
    w.setRange(0, 100, 40);
    record(w);
    ASSERT_TRUE(RqShowAndWait(&w));
    QTest::keyClick(w.slider(), Qt::Key_Right);
    QTest::keyClick(w.slider(), Qt::Key_Right);
    // An arrow key moves by 1 and reports a final value straight away, without "begin" or "track".
    EXPECT_EQ(log, std::vector<std::string>({"value 41", "value 42"}));
    EXPECT_EQ(w.lineEdit()->text(), QString("42"));
}

TEST_F(RqIntSliderLineEditTest, HandleDragReportsBeginEachValueAndTheEnd)
{
    RqIntSliderLineEdit w;
    // A long slider with 21 values puts several pixels between neighbours, so each move in the
    // drag lands on one value.
    w.setSliderLength(400);
    w.setRange(0, 20, 10);
    record(w);
    ASSERT_TRUE(RqShowAndWait(&w));
    QSlider* slider = w.slider();

    const QRect handle = RqSliderPartRect(slider, QStyle::SC_SliderHandle);
    const QRect groove = RqSliderPartRect(slider, QStyle::SC_SliderGroove);
    // The distance the handle can travel, which is less than the groove by the handle's own width.
    const int span = groove.width() - handle.width();
    // Gives the x of the handle's centre for a value. With a groove of 400 at x 0 and a handle of
    // 20, the span is 380 and value 11 lies at 209 + 10 = 219.
    auto xOf = [&](int v) {
        return QStyle::sliderPositionFromValue(0, 20, v, span) + handle.width() / 2 + groove.x();
    };
    const int y = handle.center().y();

    // The press hits the handle where it stands, at 10, so it takes hold without changing the
    // value.
    press(slider, Qt::LeftButton, QPoint(xOf(10), y));
    for (int v = 11; v <= 13; ++v)
        move(slider, QPoint(xOf(v), y));
    // Released where the last move ended: 13 is reported once more, now as the final value.
    release(slider, Qt::LeftButton, QPoint(xOf(13), y));
    EXPECT_EQ(log, std::vector<std::string>(
                       {"begin", "track 11", "track 12", "track 13", "value 13"}));
    EXPECT_EQ(w.lineEdit()->text(), QString("13"));
}

TEST_F(RqIntSliderLineEditTest, FieldDragMovesTheSlider)
{
    RqIntSliderLineEdit w;
    w.setRange(0, 100, 40);
    record(w);
    ASSERT_TRUE(RqShowAndWait(&w));
    RqIntLineEdit* edit = w.lineEdit();
    const QPoint at(edit->width() / 2, edit->height() / 2);
    // Holding Shift with the left button makes the movement a drag of the value instead of a text
    // selection.
    press(edit, Qt::LeftButton, at, Qt::ShiftModifier);
    move(edit, at + QPoint(3, 0));
    release(edit, Qt::LeftButton, at + QPoint(3, 0), Qt::ShiftModifier);
    // front() and back() must not be called on an empty vector, so the test stops here if nothing
    // was reported.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "begin");
    EXPECT_EQ(log.back(), "value " + std::to_string(w.value()));
    // How far 3 pixels move the value is left open; it just has to differ from the start value.
    EXPECT_NE(w.value(), 40);
    EXPECT_EQ(w.lineEdit()->text(), QString::number(w.value()));
}
