/*
 * Checks when a colour button opens its dialog, which colours it reports through valueChanged and
 * what its swatch shows. Live mode is expected to report colours as they pass, while the modal
 * push button reports on OK alone; a QSignalSpy records both. Colours are packed with red in the
 * lowest byte, so QColor(0x10, 0x20, 0x30) is 0x302010. A draw hook copies the swatch's pixels,
 * which are then packed the same way for comparison.
 */
#include "qt/viewer/RgqColorBtn.h"

#include <cstring>

#include <QDialogButtonBox>
#include <QFrame>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "graphics/RgLRect.h"
#include "qt/viewer/RgqGLWidget.h"
#include "qt/widgets/RqColorDialog.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

class RgqColorBtnTest : public RqWidgetTest
{
protected:
    // Takes the first argument of each recorded emission, in order, so both the number and the
    // sequence of reports can be compared.
    static std::vector<unsigned long> values(const QSignalSpy& spy)
    {
        std::vector<unsigned long> out;
        for (const QList<QVariant>& args : spy)
            out.push_back(args.at(0).value<unsigned long>());
        return out;
    }
};

struct Grab {
    RgLRect pixels;
    int draws = 0;
};

void grabHook(RgqGLWidget* owner, void* data)
{
    Grab* g = static_cast<Grab*>(data);
    // Rises with every draw, so a test can wait for a frame newer than the count it noted.
    ++g->draws;
    // Runs inside the draw hook, where the swatch's context is current and the new picture is
    // there to be read.
    owner->glWindow()->grabPixels(g->pixels);
}

// The red, green and blue of a pixel as RgLRect holds it (bytes A, B, G, R).
unsigned long packedOf(uint32_t p)
{
    uint8_t b[4];
    std::memcpy(b, &p, 4);
    // For red 0x10, green 0x20, blue 0x30 the bytes are A, 0x30, 0x20, 0x10, and the result is
    // 0x10 | 0x2000 | 0x300000 = 0x302010.
    return b[3] | (b[2] << 8) | (unsigned long)(b[1] << 16);
}

} // namespace

TEST_F(RgqColorBtnTest, LiveButtonReportsEveryColourPassedOnce)
{
    RgqColorBtn button(RgqColorBtn::Label, "Colour", true, 4);
    button.dialogMode = RgqColorBtn::Live;
    button.setColor(0x000080);
    Grab grab;
    button.swatch()->glWindow()->setDrawHook(grabHook, &grab);
    ASSERT_TRUE(RqShowAndWait(&button));
    QSignalSpy spy(&button, SIGNAL(valueChanged(unsigned long)));

    button.openDialog();
    RqColorDialog* dialog = button.dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(RqWaitFor([&] { return dialog->isVisible(); }));
    EXPECT_FALSE(dialog->isModal());
    EXPECT_TRUE(dialog->testOption(QColorDialog::NoButtons));
    EXPECT_EQ(dialog->currentCPackColor(), 0x000080u);
    EXPECT_TRUE(spy.isEmpty()); // showing the current colour is no change

    dialog->setCurrentColor(QColor(255, 0, 0));
    dialog->setCurrentColor(QColor(0, 255, 0));
    // Green a second time is no change, so four calls give three reports.
    dialog->setCurrentColor(QColor(0, 255, 0));
    dialog->setCurrentColor(QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(values(spy), std::vector<unsigned long>({0x0000ff, 0x00ff00, 0x302010}));
    EXPECT_EQ(button.color(), 0x302010u);

    // The swatch shows it.
    const int draws = grab.draws;
    // The count was noted after the last colour was set, so the frame waited for is one drawn with
    // that colour.
    ASSERT_TRUE(RqWaitFor([&] { return grab.draws > draws; }));
    ASSERT_FALSE(grab.pixels.isEmpty());
    EXPECT_EQ(packedOf(grab.pixels.pixel(grab.pixels.width() / 2, grab.pixels.height() / 2)),
              0x302010u);

    button.hideDialog();
    EXPECT_FALSE(button.isDialogVisible());
}

TEST_F(RgqColorBtnTest, ModalPushButtonReportsTheChosenColour)
{
    RgqColorBtn button(RgqColorBtn::PushButton, "Floor Colour...", false, 4);
    EXPECT_EQ(button.swatch(), nullptr);
    EXPECT_EQ(button.swatchFrame(), nullptr);
    QSignalSpy spy(&button, SIGNAL(valueChanged(unsigned long)));
    // A colour set by the program is stored without a signal; the signal is kept for choices made
    // in the dialog.
    button.setColor(0x445566);
    EXPECT_EQ(button.color(), 0x445566u);
    EXPECT_TRUE(spy.isEmpty());
    button.setDialogTitle("Floor Colour");
    ASSERT_TRUE(RqShowAndWait(&button));

    // For this kind of button the label widget is a QPushButton; with any other the cast would
    // give null.
    QTest::mouseClick(qobject_cast<QPushButton*>(button.labelWidget()), Qt::LeftButton);
    RqColorDialog* dialog = button.dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(RqWaitFor([&] { return dialog->isVisible(); }));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), QString("Floor Colour"));
    EXPECT_EQ(dialog->currentCPackColor(), 0x445566u);
    dialog->setCurrentColor(QColor(0x11, 0x22, 0x33));
    EXPECT_TRUE(spy.isEmpty()); // passing over is not choosing

    QDialogButtonBox* box = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(values(spy), std::vector<unsigned long>({0x332211}));
    EXPECT_FALSE(button.isDialogVisible());

    // The same colour chosen again reports nothing.
    QTest::mouseClick(qobject_cast<QPushButton*>(button.labelWidget()), Qt::LeftButton);
    // The pointer from the first opening is still used here: the button shows the same dialog
    // again instead of making a new one.
    ASSERT_TRUE(RqWaitFor([&] { return dialog->isVisible(); }));
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // Still the one report from the first choice.
    EXPECT_EQ(spy.size(), 1);

    button.setDialogTitle("Other");
    // A new title also reaches a dialog that already exists.
    EXPECT_EQ(dialog->windowTitle(), QString("Other"));
}

TEST_F(RgqColorBtnTest, SwatchOfALabelButtonOpensOnPressAndRelease)
{
    RgqColorBtn button(RgqColorBtn::Label, "Colour", true, 4);
    ASSERT_NE(button.swatch(), nullptr);
    EXPECT_EQ(button.swatch()->width(), 50);
    ASSERT_TRUE(RqShowAndWait(&button));
    QWidget* gl = button.swatch()->glWindow()->glWidget;
    const QPoint at(5, 5);

    // A release without a press before it must not open anything.
    QTest::mouseRelease(gl, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(button.dialog(), nullptr);

    QTest::mousePress(gl, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(button.swatchFrame()->frameShadow(), QFrame::Sunken);
    // The press only sinks the frame; the dialog is not even made until the release.
    EXPECT_EQ(button.dialog(), nullptr);
    QTest::mouseRelease(gl, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(button.swatchFrame()->frameShadow(), QFrame::Raised);
    ASSERT_NE(button.dialog(), nullptr);
    EXPECT_TRUE(RqWaitFor([&] { return button.isDialogVisible(); }));
    button.hideDialog();
}

TEST_F(RgqColorBtnTest, SwatchBesideAPushButtonDoesNotOpen)
{
    RgqColorBtn button(RgqColorBtn::PushButton, "Colour", true, 4);
    ASSERT_NE(button.swatch(), nullptr);
    ASSERT_TRUE(RqShowAndWait(&button));
    QWidget* gl = button.swatch()->glWindow()->glWidget;
    // Beside a push button the swatch just shows the colour, so a full click on it leaves the
    // dialog unmade.
    QTest::mouseClick(gl, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(button.dialog(), nullptr);
}
