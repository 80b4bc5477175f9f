/*
 * Opens message and question boxes through blocking calls and checks what they return, which text
 * and title they show and which flags they change. Such a call returns when its box is answered or
 * the wait is cut short, so each answer is arranged beforehand and runs from inside the wait. The
 * answers are button clicks, a window close, Return keys or the unmanaging of the parent form. Two
 * tests cover boxes that overlap in time: one opened while another waits, and one whose widget
 * outlives its answer.
 */
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/ToggleB.h>

#include <functional>
#include <string>

#include "motif/widgets/RwMessageBox.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

class RwMessageBoxTest : public RwTest::ShellFormTest
{
protected:
    RwMessageBoxTest() : ShellFormTest("boxShell") {}

    // Answers the next box called name below the shell with act.
    void answer(const char* name, const std::function<void(Widget box)>& act)
    {
        // act runs while the asking call is still waiting, so this has to come before that call,
        // and locals that act captures by reference must live until the call returns.
        RwTest::whenShown(shell, name, act);
    }
};

Widget child(Widget box, unsigned char which)
{
    return XmMessageBoxGetChild(box, which);
}

// The title is a resource of the dialog shell, the box's parent, and not of the box. It is copied
// into a string here, so the result stays valid after the box is gone.
std::string shellTitle(Widget box)
{
    char* title = nullptr;
    XtVaGetValues(XtParent(box), XmNtitle, &title, nullptr);
    return title != nullptr ? title : "";
}

TEST_F(RwMessageBoxTest, YesNoToAllOffersFourAnswers)
{
    struct Case {
        const char* button;  // a child of the box by name
        int expected;
    };
    // The returned numbers do not follow the order of the buttons. The names are those of the
    // widgets, not the labels: "Cancel" is the button labelled No and returns 0, "Help" is the one
    // labelled Cancel and returns 2.
    const Case cases[] = {{"OK", 1}, {"noToAllBtn", 3}, {"Cancel", 0}, {"Help", 2}};
    for (const Case& c : cases) {
        std::string labels;
        answer("questionMessageBox", [&](Widget box) {
            for (const char* name : {"OK", "noToAllBtn", "Cancel", "Help"})
                labels += RwTest::labelText(XtNameToWidget(box, name)) + "|";
            RwTest::clickCentre(XtNameToWidget(box, c.button));
        });
        EXPECT_EQ(RwAskYesNoToAll(form, "Overwrite?"), c.expected) << c.button;
        EXPECT_EQ(labels, "Yes|No To All|No|Cancel|");
    }
}

TEST_F(RwMessageBoxTest, WindowCloseAnswersCancelOrTheThirdButton)
{
    struct Case {
        const char* what;
        std::function<int()> ask;
        int expected;
    };
    // Closing the window counts as No, 0, where there are two buttons, and as 2 in the other
    // boxes. In the box with four buttons 2 is its Cancel, which stands last.
    const Case cases[] = {
        {"two buttons", [this] { return RwAskYesNo(form, "Go on?"); }, 0},
        {"three buttons", [this] { return RwAskYesNoCancel(form, "Save?"); }, 2},
        {"four buttons", [this] { return RwAskYesNoToAll(form, "Overwrite?"); }, 2},
        {"three with toggle", [this] {
             // The flag can be local to the lambda because the call does not return before the box
             // is closed; its final value is not looked at here.
             bool state = true;
             return RwQuestion3WithToggle(form, "Keep?", "Always", &state, "Yes", "No", "Later");
         }, 2},
    };
    for (const Case& c : cases) {
        answer("questionMessageBox", [](Widget box) { RwTest::sendDeleteWindow(XtParent(box)); });
        EXPECT_EQ(c.ask(), c.expected) << c.what;
    }
}

TEST_F(RwMessageBoxTest, AWaitCutShortGivesNoAnswerOrTheCloseAnswer)
{
    struct Case {
        const char* what;
        std::function<int()> ask;
        int expected;
    };
    // Only the question with two buttons tells an interrupted wait from an answer, with -1 instead
    // of the 0 for No. The others return the same 2 as for a closed window.
    const Case cases[] = {
        {"two buttons", [this] { return RwAskYesNo(form, "Go on?"); }, -1},
        {"three buttons", [this] { return RwAskYesNoCancel(form, "Save?"); }, 2},
        {"four buttons", [this] { return RwAskYesNoToAll(form, "Overwrite?"); }, 2},
    };
    for (const Case& c : cases) {
        // No button is pressed: the parent form disappears, and this alone has to end the wait.
        answer("questionMessageBox", [this](Widget) { XtUnmanageChild(form); });
        EXPECT_EQ(c.ask(), c.expected) << c.what;
        // The next round's box needs its parent form managed again, or its wait would be cut short
        // from the start.
        XtManageChild(form);
        RwTest::runUntilIdle();
    }
}

TEST_F(RwMessageBoxTest, BoxesCarryTheirNameTitleAndWrappedText)
{
    const char* longMessage =
        "The calibration file could not be read because their header names a camera that is "
        "missing.";
    // 60 letters without a space, longer than the 50 asked for below. Lines break at spaces, so
    // the word stays whole on a line of its own.
    const std::string longWord(60, 'x');
    const std::string wordMessage = "see " + longWord + " here";
    struct Case {
        const char* name;
        const char* title;
        std::function<void()> show;
        std::string expected;
    };
    // The first line of the long message ends after 46 characters, as "their" would stretch it to
    // 52. The box's name, title and wrapped text are taken while it shows, and the OK click then
    // lets show return.
    const Case cases[] = {
        {"errorMessageBox", "Error", [&] { RwShowError(form, longMessage); },
         "The calibration file could not be read because\ntheir header names a camera that is "
         "missing."},
        {"infoMessageBox", "Information", [&] { RwShowInformation(form, wordMessage.c_str(), "OK", 50); },
         "see\n" + longWord + "\nhere"},
        {"warningMessageBox", "Warning", [&] { RwShowWarning(form, "Short.", "OK", nullptr, 50); },
         "Short."},
        {"questionMessageBox", "Query", [&] { RwAskYesNo(form, "Short?"); }, "Short?"},
    };
    for (const Case& c : cases) {
        std::string text, title;
        answer(c.name, [&](Widget box) {
            text = RwTest::labelText(box);
            title = shellTitle(box);
            RwTest::clickCentre(child(box, XmDIALOG_OK_BUTTON));
        });
        c.show();
        EXPECT_EQ(text, c.expected) << c.name;
        EXPECT_EQ(title, c.title) << c.name;
        EXPECT_EQ(RwTest::findManaged(shell, c.name), nullptr) << c.name << " still shown";
    }
}

TEST_F(RwMessageBoxTest, WarningToggleRemembersTheUsersChoice)
{
    // The flag works both ways: its value sets the toggle at the start, and the user's choice is
    // written back to it. One click turns the set toggle off, so the flag ends up false.
    bool showAgain = true;
    bool toggleStartedSet = false;
    answer("warningMessageBox", [&](Widget box) {
        Widget toggle = RwTest::findManaged(box, "showAgainToggle");
        ASSERT_NE(toggle, nullptr);
        toggleStartedSet = XmToggleButtonGetState(toggle);
        RwTest::clickCentre(toggle);
        RwTest::clickCentre(child(box, XmDIALOG_OK_BUTTON));
    });
    RwShowWarningOk(form, "Disk nearly full.", &showAgain);
    EXPECT_TRUE(toggleStartedSet);
    EXPECT_FALSE(showAgain);

    // Cleared: the next call shows nothing. A box that does show anyway is
    // answered by the guard so that the test ends.
    bool shownAnyway = false;
    struct Guard {
        Widget shell;
        bool* shown;
    } guard{shell, &shownAnyway};
    XtIntervalId id = XtAppAddTimeOut(
        RwTest::app(), 500,
        [](XtPointer closure, XtIntervalId*) {
            Guard* g = static_cast<Guard*>(closure);
            if (Widget box = RwTest::findManaged(g->shell, "warningMessageBox")) {
                *g->shown = true;
                // Runs the OK callbacks directly instead of moving the pointer, then wakes the
                // event loop so that the waiting call can notice the answer.
                XtCallCallbacks(box, XmNokCallback, nullptr);
                RwTest::wakeUp();
            }
        },
        &guard);
    RwShowWarningOk(form, "Disk nearly full.", &showAgain);
    // When no box came up the timer may still be pending with a pointer to the local guard, so it
    // has to be removed before guard goes out of scope.
    XtRemoveTimeOut(id);
    EXPECT_FALSE(shownAnyway);

    // Without a flag the box always shows, without toggle.
    bool hadToggle = true;
    answer("warningMessageBox", [&](Widget box) {
        hadToggle = RwTest::findManaged(box, "showAgainToggle") != nullptr;
        RwTest::clickCentre(child(box, XmDIALOG_OK_BUTTON));
    });
    RwShowWarningOk(form, "Disk nearly full.", nullptr);
    EXPECT_FALSE(hadToggle);
}

TEST_F(RwMessageBoxTest, QuestionToggleReportsItsState)
{
    // The toggle starts set, one click clears it, and OK returns 1, so the answer and the flag can
    // be told apart.
    bool state = true;
    answer("questionMessageBox", [](Widget box) {
        RwTest::clickCentre(RwTest::findManaged(box, "toggleBtn"));
        RwTest::clickCentre(child(box, XmDIALOG_OK_BUTTON));
    });
    EXPECT_EQ(RwQuestionWithToggle(form, "Delete?", "Also the backups", &state, "Delete", "Keep"),
              1);
    EXPECT_FALSE(state);
}

// A box opened from a timer while another waits must not answer the outer
// one: each keeps the answer its own user gave.
TEST_F(RwMessageBoxTest, ANestedBoxLeavesTheOuterAnswerAlone)
{
    // The inner box gets a shell of its own. Both boxes have the same name, and a search below the
    // first shell would find the outer one.
    Widget otherShell = RwTest::createShell("otherShell", 200, 100);
    Widget otherForm = XtVaCreateManagedWidget("form", xmFormWidgetClass, otherShell, nullptr);
    RwTest::show(otherShell);

    int inner = -5;
    answer("questionMessageBox", [&](Widget outerBox) {
        RwTest::whenShown(otherShell, "questionMessageBox", [](Widget box) {
            RwTest::clickCentre(child(box, XmDIALOG_OK_BUTTON));
        });
        // This call waits inside the outer call's wait and returns first, while the outer box is
        // still unanswered.
        inner = RwAskYesNo(otherForm, "Inner?");
        // The outer box is answered later, from a timer of its own.
        XtAppAddTimeOut(
            RwTest::app(), 100,
            [](XtPointer closure, XtIntervalId*) {
                Widget box = static_cast<Widget>(closure);
                RwTest::clickCentre(child(box, XmDIALOG_CANCEL_BUTTON));
                RwTest::wakeUp();
            },
            outerBox);
    });
    // The inner box is answered with Yes, 1, and the outer with No, 0. Had the inner answer
    // reached the outer call, outer would be 1.
    int outer = RwAskYesNo(form, "Outer?");
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 0);
    XtDestroyWidget(otherShell);
}

}  // namespace

TEST_F(RwMessageBoxTest, ABoxAnsweredInsideACallbackTakesNoLaterAnswer)
{
    // Shown from a button's callback, as a file dialog's OK shows "No such
    // file.": the box outlives the call until that dispatch ends, and a
    // second Return typed at once still reaches it.
    Widget button = XtVaCreateManagedWidget("button", xmPushButtonWidgetClass, form, nullptr);
    RwTest::show(shell);
    // Both states start as XtCallbackHasSome, so the final checks fail unless the callback got far
    // enough to record them.
    struct Seen {
        Widget box = nullptr;
        XtCallbackStatus ok = XtCallbackHasSome, cancel = XtCallbackHasSome;
    };
    // Static because the callback's lambdas capture nothing and could not reach a local. It is
    // reset on each run, since a static keeps its values.
    static Seen seen;
    seen = Seen();
    static Widget root;
    root = shell;
    XtAddCallback(button, XmNactivateCallback, [](Widget w, XtPointer, XtPointer) {
        RwTest::whenShown(root, "errorMessageBox", [](Widget box) {
            seen.box = box;
            // The first Return answers the box; the second is meant for a box that is answered
            // already.
            RwTest::tapKey(XK_Return);
            RwTest::tapKey(XK_Return);
        });
        RwShowError(w, "No such file.");
        ASSERT_NE(seen.box, nullptr);
        // Xt puts off the final destruction of a widget until the running dispatch ends, so the
        // box can still be queried here. Its OK and Cancel lists must be empty by now, so that the
        // second Return finds nothing to call.
        seen.ok = XtHasCallbacks(seen.box, XmNokCallback);
        seen.cancel = XtHasCallbacks(seen.box, XmNcancelCallback);
        // Lets the second Return be delivered while the button's callback is still running.
        RwTest::runFor(200);
    }, nullptr);
    RwTest::clickCentre(button);
    RwTest::runUntil([] { return seen.box != nullptr; });
    RwTest::runFor(100);
    EXPECT_EQ(seen.ok, XtCallbackHasNone);
    EXPECT_EQ(seen.cancel, XtCallbackHasNone);
}
