/*
 * Checks where a dialog places itself, which buttons it makes, and in what order its OK, Apply and
 * Cancel steps run. StepDialog overrides the steps so that they write their names into a list and
 * return answers a test can turn off. A test then clicks a real button and compares the list and
 * the dialog's visibility with what it expects. The size hint is fixed, so that centred positions
 * can be worked out beforehand.
 */
#include <string>
#include <vector>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

#include "qt/widgets/RqDialog.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

// Records the steps of the OK chain; each answer can be turned off.
class StepDialog : public RqDialog
{
public:
    explicit StepDialog(QWidget* parent = nullptr, QSize hint = QSize(300, 200))
        : RqDialog(parent), hint_(hint)
    {
    }

    QSize sizeHint() const override { return hint_; }

    bool canOk() override { return step("canOk", okAnswer); }
    bool canApply() override { return step("canApply", applyAnswer); }
    bool doApply() override { return step("doApply", doApplyAnswer); }
    bool canCancel() override { return step("canCancel", cancelAnswer); }
    // The base version still has to run, since it does the closing that the visibility checks rely
    // on.
    void doClose() override
    {
        steps.push_back("doClose");
        RqDialog::doClose();
    }
    void beforeShow() override { steps.push_back("beforeShow"); }
    void afterShow() override { steps.push_back("afterShow"); }

    // With all answers left at true, a click on OK runs the whole chain.
    bool okAnswer = true, applyAnswer = true, doApplyAnswer = true, cancelAnswer = true;
    std::vector<std::string> steps;

private:
    // The name is recorded before the answer is given, so a step that refuses is still in the
    // list.
    bool step(const char* name, bool answer)
    {
        steps.push_back(name);
        return answer;
    }

    QSize hint_;
};

QPushButton* buttonOf(RqDialog& dialog, QDialogButtonBox::StandardButton which)
{
    // Gives null when no button box was made.
    return dialog.buttonBox() ? dialog.buttonBox()->button(which) : nullptr;
}

class RqDialogTest : public RqWidgetTest
{
};

TEST_F(RqDialogTest, TheFirstShowCentresOverTheParent)
{
    struct Case {
        QSize hint;
        QPoint expected;
    };
    // The parent's centre is at 500, 400. Half of 300 + 8 is 154 and half of 200 + 27 is 113,
    // which gives 346, 287. For 301 by 201 the halves are 154 and 114, so only the y value
    // changes.
    const Case cases[] = {
        {QSize(300, 200), QPoint(346, 287)},
        // Odd sizes: the frame allowance is halved with the hint, rounding down.
        {QSize(301, 201), QPoint(346, 286)},
        {QSize(900, 700), QPoint(46, 37)},
    };
    for (const Case& c : cases) {
        QWidget parent;
        parent.setGeometry(100, 100, 800, 600);
        ASSERT_TRUE(RqShowAndWait(&parent));
        StepDialog dialog(&parent, c.hint);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(c.expected, dialog.pos()) << c.hint.width();
    }
}

TEST_F(RqDialogTest, AParentInsideAWindowIsTakenAtItsScreenPosition)
{
    QWidget window;
    window.setGeometry(50, 40, 1000, 900);
    QWidget* parent = new QWidget(&window);
    parent->setGeometry(100, 100, 800, 600);
    ASSERT_TRUE(RqShowAndWait(&window));
    StepDialog dialog(parent);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The child's centre lies at 500, 400 within the window, so the offset is the same 346, 287 as
    // for a top-level parent. The origin is asked for, since the window system may not place the
    // window exactly at 50, 40.
    QPoint origin = window.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(origin + QPoint(346, 287), dialog.pos());
}

TEST_F(RqDialogTest, ADialogWithoutParentStaysWhereItIs)
{
    // Without a parent there is nothing to centre over, so the position set before the show has to
    // survive it.
    StepDialog dialog;
    dialog.move(33, 44);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(QPoint(33, 44), dialog.pos());
}

TEST_F(RqDialogTest, ShownAgainTheDialogIsWhereTheUserLeftIt)
{
    QWidget parent;
    parent.setGeometry(100, 100, 800, 600);
    ASSERT_TRUE(RqShowAndWait(&parent));
    StepDialog dialog(&parent);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.move(20, 30);
    // The window system may carry out a move later, so the test waits for the new position before
    // hiding the dialog.
    ASSERT_TRUE(RqWaitFor([&] { return dialog.pos() == QPoint(20, 30); }));
    dialog.hide();
    // A moved parent does not pull it back to the centre.
    parent.move(300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(QPoint(20, 30), dialog.pos());
    // Every show runs both hooks once.
    EXPECT_EQ((std::vector<std::string>{"beforeShow", "afterShow", "beforeShow", "afterShow"}),
              dialog.steps);
}

TEST_F(RqDialogTest, ButtonKindsMakeTheirButtons)
{
    typedef QDialogButtonBox B;
    struct Case {
        int kind;
        B::StandardButtons buttons;
    };
    // The whole set of buttons is compared, so an extra button fails as well as a missing one.
    const Case cases[] = {
        {1, B::Ok}, {2, B::Ok | B::Cancel}, {3, B::Close}, {4, B::Ok | B::Apply | B::Cancel},
    };
    for (const Case& c : cases) {
        StepDialog dialog;
        dialog.setButtons(c.kind);
        ASSERT_NE(nullptr, dialog.buttonBox());
        EXPECT_EQ(c.buttons, dialog.buttonBox()->standardButtons()) << c.kind;
        // The content area sits above the buttons.
        ASSERT_NE(nullptr, dialog.contentArea());
        dialog.resize(300, 200);
        ASSERT_TRUE(RqShowAndWait(&dialog));
        EXPECT_LE(dialog.contentArea()->geometry().bottom(), dialog.buttonBox()->geometry().top());
    }
    // Numbers outside 1 to 4 make neither a button box nor a content area, so callers have to
    // expect null from both.
    for (int kind : {0, 5, -1}) {
        StepDialog dialog;
        dialog.setButtons(kind);
        EXPECT_EQ(nullptr, dialog.buttonBox()) << kind;
        EXPECT_EQ(nullptr, dialog.contentArea());
    }
    StepDialog dialog;
    // The label is given before the buttons exist, so it has to be kept until setButtons makes the
    // Close button.
    dialog.setCloseLabel("Dismiss");
    dialog.setButtons(3);
    EXPECT_EQ("Dismiss", buttonOf(dialog, B::Close)->text().toStdString());
}

TEST_F(RqDialogTest, EachStepOfTheOkChainCanStopIt)
{
    typedef std::vector<std::string> Steps;
    const Steps full = {"canOk", "canApply", "doApply", "canCancel", "doClose"};
    struct Case {
        // Points to the answer to turn off. Null leaves them all on and stands for the full run.
        bool StepDialog::*veto;
        size_t stepsRun;
    };
    // With doApplyAnswer off, canOk, canApply and doApply still run, which makes 3 steps, and
    // canCancel is never asked.
    const Case cases[] = {
        {&StepDialog::okAnswer, 1},
        {&StepDialog::applyAnswer, 2},
        {&StepDialog::doApplyAnswer, 3},
        {&StepDialog::cancelAnswer, 4},
        {nullptr, 5},
    };
    for (const Case& c : cases) {
        StepDialog dialog;
        dialog.setButtons(4);
        if (c.veto)
            dialog.*c.veto = false;
        ASSERT_TRUE(RqShowAndWait(&dialog));
        // Showing the dialog has already recorded beforeShow and afterShow, which are not part of
        // the click.
        dialog.steps.clear();
        QTest::mouseClick(buttonOf(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_EQ(Steps(full.begin(), full.begin() + c.stepsRun), dialog.steps);
        // Only the whole chain closes the dialog.
        EXPECT_EQ(c.veto != nullptr, dialog.isVisible()) << c.stepsRun;
    }
}

TEST_F(RqDialogTest, ApplyStaysAndCancelCloses)
{
    typedef std::vector<std::string> Steps;
    struct Case {
        int kind;
        QDialogButtonBox::StandardButton button;
        bool applyAnswer;
        Steps steps;
        bool visible;
    };
    // Apply does not ask canOk and leaves the dialog open, whether or not it was allowed. Cancel
    // and Close take the same path, through canCancel to doClose, without applying anything.
    const Case cases[] = {
        {4, QDialogButtonBox::Apply, true, {"canApply", "doApply"}, true},
        {4, QDialogButtonBox::Apply, false, {"canApply"}, true},
        {4, QDialogButtonBox::Cancel, true, {"canCancel", "doClose"}, false},
        {3, QDialogButtonBox::Close, true, {"canCancel", "doClose"}, false},
    };
    for (const Case& c : cases) {
        StepDialog dialog;
        dialog.setButtons(c.kind);
        dialog.applyAnswer = c.applyAnswer;
        ASSERT_TRUE(RqShowAndWait(&dialog));
        dialog.steps.clear();
        QTest::mouseClick(buttonOf(dialog, c.button), Qt::LeftButton);
        EXPECT_EQ(c.steps, dialog.steps);
        EXPECT_EQ(c.visible, dialog.isVisible());
    }
}

TEST_F(RqDialogTest, AModalRunIsPlacedAndEndedByItsButtons)
{
    QWidget parent;
    parent.setGeometry(100, 100, 800, 600);
    ASSERT_TRUE(RqShowAndWait(&parent));
    StepDialog dialog(&parent);
    dialog.setButtons(2);
    QPoint seen;
    // exec blocks until the dialog closes, so the answer has to be armed first. The position is
    // read before the click that ends the run.
    RqAnswerModal([&](QWidget* modal) {
        seen = modal->pos();
        QTest::mouseClick(buttonOf(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    dialog.exec();
    // The default hint of 300 by 200 gives the same place as in an ordinary show, so exec has to
    // centre the dialog too.
    EXPECT_EQ(QPoint(346, 287), seen);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ("doClose", dialog.steps.back());
}

} // namespace
