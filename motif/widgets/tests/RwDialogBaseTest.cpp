/*
 * Runs dialogs with each kind of button row, modal and modeless, and checks which result a click,
 * a key or a window close leads to. Options such as buttons, help and modality are set before
 * create(), which builds the widgets; then the dialog is either shown with show() or run with
 * runModal(). As runModal() blocks until there is an answer, the tests first register a function
 * with whenShown, which acts as the user from inside the loop. TestDialog supplies a minimal
 * content and an OK check that a test can make refuse.
 */
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/Label.h>

#include <string>
#include <vector>

#include "motif/widgets/RwDialogBase.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

// A dialog with one label as content. Its verify hook counts each call, refused or not, so that a
// test can tell a refused OK from a click that never arrived.
class TestDialog : public RwDialog<TestDialog>
{
public:
    void createChildArea(Widget area) override
    {
        XtVaCreateManagedWidget("content", xmLabelWidgetClass, area, XmNtopAttachment,
                                XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    }
    bool verifyOk() override
    {
        ++okChecks;
        return okAllowed;
    }

    bool okAllowed = true;
    int okChecks = 0;
};

class RwDialogBaseTest : public RwTest::ShellFormTest
{
protected:
    RwDialogBaseTest() : ShellFormTest("dialogShell") {}
};

// Returns the names in the order of the row. As the cases below show, a name is the button's label
// with "Btn" added, so the label "Load" gives "LoadBtn".
std::vector<std::string> buttonNames(const TestDialog& dialog)
{
    std::vector<std::string> names;
    const RtDArray<Widget>& buttons = dialog.settings->buttonRow->buttons;
    for (int i = 0; i < buttons.count; ++i)
        names.push_back(XtName(buttons[i]));
    return names;
}

TEST_F(RwDialogBaseTest, ButtonRowsFollowTheirKind)
{
    struct Case {
        RwDialogButtons kind;
        bool hasHelp;
        const char* okLabel;
        std::vector<std::string> names;
        const char* defaultName;  // with defaultButton set
        const char* cancelName;   // what Escape activates, null for none
    };
    // Where there is an Apply button it is the default, even beside OK. Close serves as its own
    // cancel button, while a row with OK alone has none. Help is added at the end and becomes
    // neither default nor cancel.
    const Case cases[] = {
        {RwOkButtons, false, nullptr, {"OKBtn"}, "OKBtn", nullptr},
        {RwOkCancelButtons, false, nullptr, {"OKBtn", "CancelBtn"}, "OKBtn", "CancelBtn"},
        {RwCloseButtons, false, nullptr, {"CloseBtn"}, "CloseBtn", "CloseBtn"},
        {RwOkApplyCancelButtons, false, nullptr, {"OKBtn", "ApplyBtn", "CancelBtn"}, "ApplyBtn",
         "CancelBtn"},
        {RwApplyCancelButtons, true, nullptr, {"ApplyBtn", "CancelBtn", "Help...Btn"},
         "ApplyBtn", "CancelBtn"},
        {RwNoButtons, true, nullptr, {"Help...Btn"}, nullptr, nullptr},
        {RwOkCancelButtons, false, "Load", {"LoadBtn", "CancelBtn"}, "LoadBtn", "CancelBtn"},
    };
    for (const Case& c : cases) {
        TestDialog dialog;
        // The options have to be in place before create(), where the button row is built from
        // them.
        dialog.setButtons(c.kind);
        dialog.setHasHelp(c.hasHelp);
        dialog.setDefaultButton(true);
        if (c.okLabel != nullptr)
            dialog.setOkLabel(c.okLabel);
        dialog.create(form, "testDialog");
        EXPECT_EQ(buttonNames(dialog), c.names) << c.kind;
        Widget defaultButton = nullptr;
        XtVaGetValues(dialog.buttonRowWidget(), XmNdefaultButton, &defaultButton, nullptr);
        // EXPECT_STREQ takes two null pointers as equal, so a row without a default or cancel
        // button needs no separate check.
        EXPECT_STREQ(defaultButton != nullptr ? XtName(defaultButton) : nullptr, c.defaultName)
            << c.kind;
        Widget cancel = dialog.cancelButton();
        EXPECT_STREQ(cancel != nullptr ? XtName(cancel) : nullptr, c.cancelName) << c.kind;
    }
}

TEST_F(RwDialogBaseTest, EscapeActivatesCancelOrClose)
{
    struct Case {
        RwDialogButtons kind;
        RwDialogResult expected;
    };
    // A row with OK alone has nothing for Escape to activate, so its expected result comes from
    // the click on OK that follows the key.
    const Case cases[] = {{RwOkButtons, RwDialogOk},
                          {RwOkCancelButtons, RwDialogCancel},
                          {RwCloseButtons, RwDialogCancel},
                          {RwOkApplyCancelButtons, RwDialogCancel},
                          {RwApplyCancelButtons, RwDialogCancel}};
    for (const Case& c : cases) {
        TestDialog dialog;
        dialog.setButtons(c.kind);
        dialog.create(form, "testDialog");
        // Must be registered before runModal(), which does not return until the dialog is
        // answered.
        RwTest::whenShown(form, "testDialog", [&](Widget w) {
            // Puts the pointer inside the dialog first, since which window gets a key can depend
            // on where the pointer is.
            RwTest::movePointer(w, 5, 5);
            RwTest::pressKey(XK_Escape);
            // Without an Escape binding the loop still waits: OK ends it.
            if (dialog.settings->modalResult == RwDialogWaiting && dialog.okButton() != nullptr)
                RwTest::clickCentre(dialog.okButton());
        });
        EXPECT_EQ(dialog.runModal(), c.expected) << c.kind;
    }
}

TEST_F(RwDialogBaseTest, TheModalLoopReturnsTheButtonPressed)
{
    struct Case {
        const char* what;
        RwDialogButtons kind;
        // Runs inside the modal loop and does what the user would do to end it.
        std::function<void(TestDialog&)> answer;
        RwDialogResult expected;
    };
    // Closing the window counts as Cancel, even where Close is the only button. Unmanaging the
    // parent ends the loop without an answer, so the result is still RwDialogWaiting.
    const Case cases[] = {
        {"OK", RwOkApplyCancelButtons, [](TestDialog& d) { RwTest::clickCentre(d.okButton()); },
         RwDialogOk},
        {"Apply", RwOkApplyCancelButtons,
         [](TestDialog& d) { RwTest::clickCentre(d.applyButton()); }, RwDialogApply},
        {"Cancel", RwOkApplyCancelButtons,
         [](TestDialog& d) { RwTest::clickCentre(d.cancelButton()); }, RwDialogCancel},
        {"window close", RwOkCancelButtons,
         [](TestDialog& d) { RwTest::sendDeleteWindow(XtParent(d.dialogWidget)); },
         RwDialogCancel},
        {"window close, Close only", RwCloseButtons,
         [](TestDialog& d) { RwTest::sendDeleteWindow(XtParent(d.dialogWidget)); },
         RwDialogCancel},
        {"parent unmanaged", RwOkButtons,
         [this](TestDialog&) { XtUnmanageChild(form); }, RwDialogWaiting},
    };
    for (const Case& c : cases) {
        TestDialog dialog;
        dialog.setButtons(c.kind);
        dialog.create(form, "testDialog");
        EXPECT_FALSE(dialog.isShown());
        RwTest::whenShown(form, "testDialog", [&](Widget) { c.answer(dialog); });
        EXPECT_EQ(dialog.runModal(), c.expected) << c.what;
        // Only OK counts as accepting: after Apply the flag is false, although that is no cancel
        // either.
        EXPECT_EQ(dialog.accepted, c.expected == RwDialogOk) << c.what;
        // The stored result goes back to idle once the loop is over; the answer is handed out by
        // the return value alone.
        EXPECT_EQ(dialog.settings->modalResult, RwDialogIdle) << c.what;
        // Undoes the case that unmanages the form. For the others the form is still managed and
        // the call changes nothing.
        XtManageChild(form);
        if (c.expected != RwDialogWaiting) {
            EXPECT_TRUE(dialog.isShown()) << c.what << ": the loop leaves it shown";
        }
    }

    TestDialog dialog;
    dialog.setButtons(RwOkButtons);
    dialog.create(form, "testDialog");
    RwTest::whenShown(form, "testDialog", [&](Widget) { RwTest::clickCentre(dialog.okButton()); });
    // Unlike runModal(), which leaves the dialog up, this variant takes it down after the answer.
    EXPECT_EQ(dialog.runModalAndHide(), RwDialogOk);
    EXPECT_FALSE(dialog.isShown());
}

TEST_F(RwDialogBaseTest, AFalseVerifyHookKeepsTheLoopRunning)
{
    TestDialog dialog;
    dialog.setButtons(RwOkCancelButtons);
    dialog.create(form, "testDialog");
    dialog.okAllowed = false;
    // The first click is refused and must not end the loop; only the second, with the hook
    // allowing it, gives the result. okChecks being 2 shows that both reached the hook.
    RwTest::whenShown(form, "testDialog", [&](Widget) {
        RwTest::clickCentre(dialog.okButton());
        dialog.okAllowed = true;
        RwTest::clickCentre(dialog.okButton());
    });
    EXPECT_EQ(dialog.runModal(), RwDialogOk);
    EXPECT_EQ(dialog.okChecks, 2);

    // Modeless, a refused OK runs no action.
    dialog.okAllowed = false;
    // runModal() has left the dialog shown, so its OK button can be clicked again without another
    // show(), now outside any loop.
    int okCalls = 0;
    dialog.okCallback([](TestDialog*, void* data) { ++*static_cast<int*>(data); });
    dialog.callbackData = &okCalls;
    RwTest::clickCentre(dialog.okButton());
    EXPECT_EQ(okCalls, 0);
    dialog.okAllowed = true;
    RwTest::clickCentre(dialog.okButton());
    EXPECT_EQ(okCalls, 1);
    EXPECT_TRUE(dialog.accepted);
}

TEST_F(RwDialogBaseTest, ModelessOkWithoutCallbacksAppliesAndHides)
{
    TestDialog dialog;
    // Makes the dialog modeless.
    dialog.setModality(0);
    dialog.setButtons(RwOkApplyCancelButtons);
    dialog.setHasHelp(true);
    dialog.create(form, "testDialog");
    dialog.show();
    RwTest::runUntilIdle();
    // Help has no callback here, and pressing it leaves the dialog open.
    RwTest::clickCentre(dialog.helpButton());
    EXPECT_TRUE(dialog.isShown());
    RwTest::clickCentre(dialog.okButton());
    EXPECT_FALSE(dialog.isShown());

    int applied = 0;
    // OK runs the apply callback first and hides the dialog only if that does not return false.
    // Hence one call is counted and the dialog stays.
    dialog.applyCallback([](TestDialog*, void* data) {
        ++*static_cast<int*>(data);
        return false;  // refused: OK keeps the dialog
    });
    dialog.callbackData = &applied;
    dialog.show();
    RwTest::runUntilIdle();
    RwTest::clickCentre(dialog.okButton());
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(dialog.isShown());
}

// The first answer of a loop that cannot return yet, because a loop opened
// inside it still runs, stands against a second press.
TEST_F(RwDialogBaseTest, ASecondPressWhileTheAnswerWaitsIsIgnored)
{
    TestDialog outer;
    outer.setButtons(RwOkCancelButtons);
    outer.create(form, "outerDialog");
    TestDialog inner;
    // The inner dialog must not be modal, or the clicks on the outer one's buttons would be
    // blocked while it is up. runModal() can still be used on it.
    inner.setModality(0);
    inner.setButtons(RwOkButtons);
    // Away from the outer one, so that clicks meet the dialog meant.
    inner.create(form, "innerDialog", RwArgList(XmNdefaultPosition, False, XmNx, 20, XmNy, 330, nullptr));
    RwDialogResult innerResult = RwDialogWaiting;
    // The inner loop runs inside the outer loop's callback, so the outer runModal() cannot return
    // before the inner one has. The clicks go in this order: OK on the outer is kept as its
    // answer, Cancel on the outer is ignored with a message, and OK on the inner ends the inner
    // loop and then lets the outer return OK.
    RwTest::whenShown(form, "outerDialog", [&](Widget) {
        RwTest::whenShown(form, "innerDialog", [&](Widget) {
            RwTest::clickCentre(outer.okButton());
            RwTest::clickCentre(outer.cancelButton());
            RwTest::clickCentre(inner.okButton());
        });
        innerResult = inner.runModal();
    });
    RwDialogResult outerResult = RwDialogWaiting;
    // The exact text matters: one message means that only the second press was turned away.
    std::string written = RwTest::captureStderr([&] { outerResult = outer.runModal(); });
    EXPECT_EQ(innerResult, RwDialogOk);
    EXPECT_EQ(outerResult, RwDialogOk);
    EXPECT_EQ(written, "Ignoring second click\n");
}

TEST_F(RwDialogBaseTest, WindowCloseWaitsForAModalChildDialog)
{
    TestDialog dialog;
    dialog.setModality(0);
    dialog.setButtons(RwOkCancelButtons);
    dialog.create(form, "testDialog");
    dialog.show();
    TestDialog child;
    child.setButtons(RwOkButtons);
    // Created inside the first dialog's child area, which makes it count as that dialog's child.
    // It keeps its default modality, which the check below finds to be modal.
    child.create(dialog.childAreaWidget(), "childDialog");
    child.show();
    RwTest::runUntilIdle();
    EXPECT_TRUE(dialog.hasModalChildDialog());
    // The close request goes to the shell, the parent of the dialog widget. It has no effect until
    // the child is hidden.
    RwTest::sendDeleteWindow(XtParent(dialog.dialogWidget));
    EXPECT_TRUE(dialog.isShown());
    child.hide();
    RwTest::runUntilIdle();
    EXPECT_FALSE(dialog.hasShownChildDialog());
    RwTest::sendDeleteWindow(XtParent(dialog.dialogWidget));
    EXPECT_FALSE(dialog.isShown());
}

TEST_F(RwDialogBaseTest, AShellDialogStandsCentredOverItsParent)
{
    // Moves the parent away from its first place, so that centring has to take its position into
    // account.
    XtVaSetValues(shell, XmNx, 40, XmNy, 30, nullptr);
    RwTest::runUntilIdle();
    TestDialog dialog;
    dialog.setButtons(RwCloseButtons);
    dialog.setTitle("Lattice");
    dialog.useShell("lattice", true);
    dialog.create(form, "latticeDialog");
    dialog.show();
    RwTest::runUntilIdle();
    EXPECT_TRUE(dialog.isShellShown());
    EXPECT_TRUE(dialog.isShown());
    Widget dialogShell = dialog.settings->shell;
    // The name is made from the one given to create() with "Shell" added, not from the one given
    // to useShell().
    EXPECT_STREQ(XtName(dialogShell), "latticeDialogShell");
    char* title = nullptr;
    XtVaGetValues(dialogShell, XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "Lattice");

    int formX = 0, formY = 0, dialogX = 0, dialogY = 0;
    RwTest::rootPosition(form, 0, 0, &formX, &formY);
    RwTest::rootPosition(dialogShell, 0, 0, &dialogX, &dialogY);
    Dimension formWidth = 0, formHeight = 0, width = 0, height = 0;
    XtVaGetValues(form, XmNwidth, &formWidth, XmNheight, &formHeight, nullptr);
    XtVaGetValues(dialog.dialogWidget, XmNwidth, &width, XmNheight, &height, nullptr);
    // Compares the centres. One pixel of tolerance covers the halving of odd sizes: a width of 101
    // gives 50.
    EXPECT_NEAR(dialogX + width / 2, formX + formWidth / 2, 1);
    EXPECT_NEAR(dialogY + height / 2, formY + formHeight / 2, 1);

    RwTest::sendDeleteWindow(dialogShell);
    EXPECT_FALSE(dialog.isShown());
    int x = 0, y = 0, w = 0, h = 0;
    // The geometry can still be asked for after the dialog is closed, and its width is the one
    // measured while it was shown.
    EXPECT_TRUE(dialog.lastGeometry(&x, &y, &w, &h));
    EXPECT_EQ(w, width);
}

}  // namespace
