/*
 * Checks that a colour dialog converts between QColor and a packed number in both directions, and
 * that it centres itself over its parent. The first test sets packed values and reads them back
 * through the getters, the signal and the visible name field. The second runs the dialog modally
 * and clicks its OK button.
 */
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "qt/widgets/RqColorDialog.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

class RqColorDialogTest : public RqWidgetTest
{
};

// The dialog's own "HTML:" field, which names the colour the user sees.
QString shownName(QColorDialog& dialog)
{
    // The field is found by its leading "#". If none has one, the empty result makes the name
    // comparison fail.
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
        if (edit->text().startsWith(QLatin1Char('#')))
            return edit->text();
    }
    return QString();
}

TEST_F(RqColorDialogTest, PackedColoursHaveRedInTheLowByte)
{
    struct Case {
        unsigned long packed;
        QColor colour;
        const char* name;
    };
    // In 0x336699 the low byte 0x99 is red, 0x66 green and 0x33 blue, so the name reads "#996633".
    const Case cases[] = {
        {255, QColor(255, 0, 0), "#ff0000"},
        {0x00ff00, QColor(0, 255, 0), "#00ff00"},
        {0xff0000, QColor(0, 0, 255), "#0000ff"},
        {0x336699, QColor(0x99, 0x66, 0x33), "#996633"},
        {0, QColor(0, 0, 0), "#000000"},
    };
    for (const Case& c : cases) {
        RqColorDialog dialog;
        // Starting from grey makes each case a real change, black included. It is set before the
        // spy exists, so its own signal is not counted.
        dialog.setCurrentCPackColor(0x808080);
        QSignalSpy changed(&dialog, &RqColorDialog::currentCPackColorChanged);
        dialog.setCurrentCPackColor(c.packed);
        EXPECT_EQ(c.colour, dialog.currentColor()) << c.packed;
        EXPECT_EQ(c.packed, dialog.currentCPackColor());
        EXPECT_EQ(c.name, shownName(dialog).toStdString());
        ASSERT_GE(changed.count(), 1);
        // Setting one colour may emit more than once, so the last report is the one that counts.
        EXPECT_EQ(c.packed, changed.last().at(0).toULongLong());
    }
}

TEST_F(RqColorDialogTest, OkReportsThePackedColour)
{
    QWidget parent;
    parent.setGeometry(100, 100, 800, 600);
    ASSERT_TRUE(RqShowAndWait(&parent));
    RqColorDialog dialog(&parent);
    dialog.setCurrentCPackColor(0x102030);
    QSignalSpy selected(&dialog, &RqColorDialog::cPackColorSelected);
    QPoint seen;
    QSize hint = dialog.sizeHint();
    RqAnswerModal([&](QWidget* modal) {
        // Has to be read before the click, which ends the run.
        seen = modal->pos();
        QDialogButtonBox* buttons = modal->findChild<QDialogButtonBox*>();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(QDialog::Accepted, dialog.exec());
    ASSERT_EQ(1, selected.count());
    EXPECT_EQ(0x102030UL, selected.at(0).at(0).toULongLong());
    // Centred over the parent, frame allowance included.
    EXPECT_EQ(QPoint(100 + 400 - (hint.width() + 8) / 2, 100 + 300 - (hint.height() + 27) / 2),
              seen);
}

} // namespace
