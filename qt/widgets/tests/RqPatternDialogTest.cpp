/*
 * Exercises the pattern dialog through simulated clicks and typing, then reads back the pattern,
 * the signal count and the layout. Each test builds its own dialog on the stack, so state such as
 * the tick or the typed text never carries over. The dialog is shown before any input is sent or
 * any position is compared.
 */
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/RqPatternDialog.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

class RqPatternDialogTest : public RqWidgetTest
{
};

TEST_F(RqPatternDialogTest, PartialMatchesWrapThePatternInStars)
{
    struct Case {
        const char* typed;
        bool partial;
        const char* pattern;
    };
    // An empty field gives a single star in either mode, not two. Wildcards the user types pass
    // through unchanged when partial matching is off.
    const Case cases[] = {
        {"cam", true, "*cam*"}, {"cam", false, "cam"}, {"", true, "*"},
        {"", false, "*"},       {"c?m*", false, "c?m*"},
    };
    for (const Case& c : cases) {
        RqPatternDialog dialog;
        ASSERT_TRUE(RqShowAndWait(&dialog));
        // A new dialog allows partial matches; the user unticks it.
        EXPECT_TRUE(dialog.partialBox()->isChecked());
        if (!c.partial) {
            QCheckBox* box = dialog.partialBox();
            // The click lands near the left edge, on the tick mark, because the middle of a wide
            // check box can lie outside the area that reacts.
            QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
        }
        QTest::keyClicks(dialog.patternEdit(), c.typed);
        EXPECT_STREQ(c.pattern, dialog.pattern().c_str()) << c.typed << c.partial;
    }
}

TEST_F(RqPatternDialogTest, ApplyReportsAndCloseHides)
{
    RqPatternDialog dialog;
    QSignalSpy applied(&dialog, &RqPatternDialog::applyClicked);
    ASSERT_TRUE(RqShowAndWait(&dialog));
    QTest::mouseClick(dialog.applyButton(), Qt::LeftButton);
    EXPECT_EQ(1, applied.count());
    EXPECT_TRUE(dialog.isVisible());
    // Return in the field presses the default Apply button.
    dialog.activateWindow();
    dialog.patternEdit()->setFocus();
    QTest::keyClick(dialog.patternEdit(), Qt::Key_Return);
    EXPECT_EQ(2, applied.count());
    QDialogButtonBox* buttons = dialog.findChild<QDialogButtonBox*>();
    // Close hides the dialog without destroying it, so its visibility and result can still be
    // read.
    QTest::mouseClick(buttons->button(QDialogButtonBox::Close), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(QDialog::Rejected, dialog.result());
}

TEST_F(RqPatternDialogTest, TheExtraRowSitsBelowTheCheckBox)
{
    RqPatternDialog dialog;
    QHBoxLayout* row = dialog.extraRow();
    // Asking again returns the same row instead of adding another.
    EXPECT_EQ(row, dialog.extraRow());
    QLabel* extra = new QLabel("extra");
    row->addWidget(extra);
    dialog.removeLabel();
    // The second call checks that removing an already removed label does no harm.
    dialog.removeLabel();
    ASSERT_TRUE(RqShowAndWait(&dialog));
    QDialogButtonBox* buttons = dialog.findChild<QDialogButtonBox*>();
    // Widgets get their final positions when the layout runs on showing, so these comparisons must
    // follow it.
    EXPECT_GE(extra->geometry().top(), dialog.partialBox()->geometry().bottom());
    EXPECT_LE(extra->geometry().bottom(), buttons->geometry().top());
    // Only the extra label is left.
    QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    ASSERT_EQ(1, labels.size());
    EXPECT_EQ(extra, labels.first());
}

} // namespace
