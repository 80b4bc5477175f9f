/*
 * Shows modal message and question boxes and lets callers use them as plain blocking calls. The
 * show, ask and question functions end in runMessageBox() or runQuestion(), which create a box,
 * wait for an answer and destroy the box. The callbacks share a RwMessageBoxState with them: a
 * button or the window's close stores a nonzero code there, and the wait watches that field. The
 * state lives on the runner's stack, so RwDestroyMessageBox() has to cut the callbacks loose
 * before the runner returns. Code calling the create functions directly must wait and destroy by
 * itself.
 */
#include "motif/widgets/RwMessageBox.h"

#include <Xm/AtomMgr.h>
#include <Xm/Form.h>
#include <Xm/Protocols.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/ToggleB.h>

#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwRowColumnForm.h"
#include "motif/widgets/RwXmStr.h"

namespace {

const int kModal = XmDIALOG_FULL_APPLICATION_MODAL;
// In binary, -20 has the bits worth 1, 2 and 16 clear and 4, 8 and 32 set. The bit worth 1 must
// stay clear, because with it the window manager takes the other bits as functions to remove.
const int kNoResizeFunctions = -20;  // move, minimize and close only

RtStr wrapped(const char* message, int columns)
{
    // A null message is shown as an empty one.
    return RtStr(message != nullptr ? message : "").wordWrap(columns, 8);
}

void answerOne(Widget, XtPointer closure, XtPointer)
{
    static_cast<RwMessageBoxState*>(closure)->answer = 1;
}
void answerTwo(Widget, XtPointer closure, XtPointer)
{
    static_cast<RwMessageBoxState*>(closure)->answer = 2;
}
void answerThree(Widget, XtPointer closure, XtPointer)
{
    static_cast<RwMessageBoxState*>(closure)->answer = 3;
}
void answerFour(Widget, XtPointer closure, XtPointer)
{
    static_cast<RwMessageBoxState*>(closure)->answer = 4;
}
void answerClose(Widget, XtPointer closure, XtPointer)
{
    RwMessageBoxState* state = static_cast<RwMessageBoxState*>(closure);
    // Closing the window counts as one of the box's own answers, chosen when the box was created.
    state->answer = state->closeAnswer;
}

void styleButton(Widget button, int marginHeight, int margins)
{
    if (button == nullptr)
        return;
    XtVaSetValues(button, XmNshadowThickness, RwShadowThickness(), XmNhighlightThickness,
                  RwHighlightThickness(), XmNmarginWidth, 5, XmNmarginHeight, marginHeight,
                  XmNmarginTop, margins, XmNmarginBottom, margins, XmNmarginLeft, margins,
                  XmNmarginRight, margins, nullptr);
}

void watchClose(Widget box, RwMessageBoxState* state)
{
    // The box's parent is its dialog shell, which receives the close request. It is kept in the
    // state so that RwDestroyMessageBox() can take the callback off again.
    state->shell = XtParent(box);
    RwAddDeleteWindowCallback(state->shell, answerClose, state);
}

// Waits for the answer; false when the box stopped showing unanswered.
bool waitFor(Widget box, RwMessageBoxState* state)
{
    // Zero stands for no answer yet, as the callbacks store 1 to 4. It is set before the wait so
    // that an earlier code cannot pass for a new answer.
    state->answer = 0;
    return RwWaitUntil(box, &state->answer);
}

}  // namespace

// Returns with the box on screen and does not wait. The callbacks keep the state pointer, so the
// state must stay valid until RwDestroyMessageBox() has run.
Widget RwCreateMessageBox(RwMessageBoxCreator creator, Widget parent, const char* name,
                          const char* title, const char* message, const char* okLabel,
                          bool withShowAgain, int columns, RwMessageBoxState* state)
{
    RwArgList args;
    args.add(XmNdialogStyle, kModal);
    args.add(XmNdialogTitle, reinterpret_cast<XtArgVal>(args.addXmString(title)));
    args.add(XmNmessageString,
             reinterpret_cast<XtArgVal>(args.addXmString(wrapped(message, columns).c_str())));
    args.add(XmNokLabelString, reinterpret_cast<XtArgVal>(args.addXmString(okLabel)));
    args.add(XmNinitialResourcesPersistent, False);
    if (RwCompactLayout()) {
        args.add(XmNmarginWidth, 5);
        args.add(XmNmarginHeight, 5);
    }
    Widget box = creator(parent, const_cast<char*>(name), args.args(),
                         static_cast<Cardinal>(args.count()));
    if (RwCompactLayout())
        styleButton(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON), 2, 2);
    // The window manager reads its hints from the shell, so they are set on the parent and not on
    // the box.
    XtVaSetValues(XtParent(box), XmNmwmFunctions, kNoResizeFunctions, nullptr);
    // OK, cancel and closing the window all store 1: the box has a single outcome, and only the
    // end of the wait matters.
    state->closeAnswer = 1;
    XtAddCallback(box, XmNokCallback, answerOne, state);
    XtAddCallback(box, XmNcancelCallback, answerOne, state);
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    watchClose(box, state);
    // Stays null without the toggle, which runMessageBox() tests before reading it.
    state->showAgainToggle = nullptr;
    if (withShowAgain) {
        Widget form = XtVaCreateWidget("toggleForm", xmFormWidgetClass, box, nullptr);
        RwArgList toggleArgs;
        toggleArgs.add(XmNlabelString,
                       reinterpret_cast<XtArgVal>(toggleArgs.addXmString("Show This Message Again")));
        // The toggle starts on, so a user who leaves it alone goes on seeing the message.
        toggleArgs.add(XmNset, True);
        toggleArgs.add(XmNhighlightThickness, RwHighlightThickness());
        toggleArgs.attachToForm("LTB");
        state->showAgainToggle =
            XtCreateManagedWidget("showAgainToggle", xmToggleButtonWidgetClass, form,
                                  toggleArgs.args(), static_cast<Cardinal>(toggleArgs.count()));
        // The form is managed only after it has its toggle, so the box lays it out once at its
        // full size.
        XtManageChild(form);
    }
    XtManageChild(box);
    return box;
}

// Codes here are 2 for OK, 1 for Cancel and 3 for the third button. As with RwCreateMessageBox(),
// the box is shown without waiting and the state must outlive its callbacks.
Widget RwCreateQuestionBox(Widget parent, const char* message, const char* okLabel,
                           const char* cancelLabel, const char* thirdLabel, int columns,
                           RwMessageBoxState* state)
{
    RwArgList args;
    args.add(XmNdialogStyle, kModal);
    args.add(XmNokLabelString, reinterpret_cast<XtArgVal>(args.addXmString(okLabel)));
    args.add(XmNcancelLabelString, reinterpret_cast<XtArgVal>(args.addXmString(cancelLabel)));
    args.add(XmNmessageString,
             reinterpret_cast<XtArgVal>(args.addXmString(wrapped(message, columns).c_str())));
    args.add(XmNdialogTitle, reinterpret_cast<XtArgVal>(args.addXmString("Query")));
    args.add(XmNinitialResourcesPersistent, False);
    if (RwCompactLayout()) {
        args.add(XmNmarginWidth, 5);
        args.add(XmNmarginHeight, 5);
    }
    // The third button is Motif's Help button under another label; without a third label it is
    // unmanaged below.
    if (thirdLabel != nullptr)
        args.add(XmNhelpLabelString, reinterpret_cast<XtArgVal>(args.addXmString(thirdLabel)));
    Widget box = XmCreateQuestionDialog(parent, const_cast<char*>("questionMessageBox"),
                                        args.args(), static_cast<Cardinal>(args.count()));
    if (RwCompactLayout()) {
        styleButton(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON), 0, 4);
        styleButton(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON), 0, 4);
        if (thirdLabel != nullptr)
            styleButton(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON), 0, 4);
    }
    if (thirdLabel == nullptr)
        XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    XtVaSetValues(XtParent(box), XmNmwmFunctions, kNoResizeFunctions, nullptr);
    XtAddCallback(box, XmNokCallback, answerTwo, state);
    XtAddCallback(box, XmNcancelCallback, answerOne, state);
    XtAddCallback(box, XmNhelpCallback, answerThree, state);
    // Closing the window picks the third answer where there is one, otherwise Cancel. In a Yes,
    // No, Cancel box, closing thus means Cancel and not No.
    state->closeAnswer = thirdLabel != nullptr ? 3 : 1;
    watchClose(box, state);
    XtManageChild(box);
    return box;
}

void RwDestroyMessageBox(Widget box, RwMessageBoxState* state)
{
    // The shell is null if no close callback was registered or it has already been removed.
    if (state->shell != nullptr) {
        Atom protocols = XmInternAtom(XtDisplay(state->shell), const_cast<char*>("WM_PROTOCOLS"),
                                      False);
        Atom deleteWindow = XmInternAtom(XtDisplay(state->shell),
                                         const_cast<char*>("WM_DELETE_WINDOW"), False);
        // Motif removes a protocol callback only when both function and closure match the
        // registered pair, so this must name the same answerClose and state as watchClose().
        XmRemoveProtocolCallback(state->shell, protocols, deleteWindow, answerClose, state);
    }
    // Inside a callback the toolkit destroys the box only when its dispatch
    // ends: an answer queued meanwhile (a second Return) must not reach the
    // state, which the caller's frame holds.
    for (const char* list : {XmNokCallback, XmNcancelCallback, XmNhelpCallback})
        XtRemoveAllCallbacks(box, const_cast<char*>(list));
    // Only runQuestion() with an extra label makes this button, so the lookup may find nothing.
    // The name must match the one used there.
    if (Widget extra = XtNameToWidget(box, "noToAllBtn"))
        XtRemoveAllCallbacks(extra, const_cast<char*>(XmNactivateCallback));
    XtUnmanageChild(box);
    // Destroying the shell takes the box and its children with it; destroying the box alone would
    // leave the shell behind.
    XtDestroyWidget(XtParent(box));
    state->shell = nullptr;
    state->showAgainToggle = nullptr;
}

namespace {

void runMessageBox(RwMessageBoxCreator creator, Widget parent, const char* name,
                   const char* title, const char* message, const char* okLabel,
                   bool* showAgain, int columns)
{
    RwMessageBoxState state;
    Widget box = RwCreateMessageBox(creator, parent, name, title, message, okLabel,
                                    showAgain != nullptr, columns, &state);
    waitFor(box, &state);
    // Read while the toggle still exists, since RwDestroyMessageBox() clears the pointer and
    // destroys the widget. The choice is stored even if the box went away unanswered.
    if (showAgain != nullptr && state.showAgainToggle != nullptr)
        *showAgain = XmToggleButtonGetState(state.showAgainToggle) != False;
    RwDestroyMessageBox(box, &state);
}

// Internal codes: 1 Cancel, 2 OK, 3 third, 4 extra; returned minus one.
// An unanswered wait gives -1 with two buttons and the window's close
// answer with more.
int runQuestion(Widget parent, const char* message, const char* okLabel,
                const char* cancelLabel, const char* thirdLabel, const char* extraLabel,
                const char* toggleLabel, bool* toggleState, int columns)
{
    RwMessageBoxState state;
    Widget box =
        RwCreateQuestionBox(parent, message, okLabel, cancelLabel, thirdLabel, columns, &state);
    if (extraLabel != nullptr) {
        RwArgList args;
        args.add(XmNlabelString, reinterpret_cast<XtArgVal>(args.addXmString(extraLabel)));
        args.add(XmNshadowThickness, RwShadowThickness());
        args.add(XmNhighlightThickness, RwHighlightThickness());
        args.add(XmNmarginWidth, 5);
        args.add(XmNmarginHeight, 0);
        args.add(XmNmarginTop, 4);
        args.add(XmNmarginBottom, 4);
        args.add(XmNmarginLeft, 4);
        args.add(XmNmarginRight, 4);
        Widget extra = XtCreateManagedWidget("noToAllBtn", xmPushButtonWidgetClass, box,
                                             args.args(), static_cast<Cardinal>(args.count()));
        XtAddCallback(extra, XmNactivateCallback, answerFour, &state);
    }
    RwRowColumnForm toggleRow;
    Widget toggle = nullptr;
    if (toggleLabel != nullptr) {
        toggleRow.create(box, "toggleSB", RwArgList());
        toggleRow.setVertical(1);
        RwArgList args;
        args.add(XmNlabelString, reinterpret_cast<XtArgVal>(args.addXmString(toggleLabel)));
        args.add(XmNhighlightThickness, RwHighlightThickness());
        // A null toggleState shows the toggle switched off, and its final setting is then not
        // reported.
        args.add(XmNset, toggleState != nullptr && *toggleState ? True : False);
        toggle = XtCreateManagedWidget("toggleBtn", xmToggleButtonWidgetClass, toggleRow.form,
                                       args.args(), static_cast<Cardinal>(args.count()));
        toggleRow.show();
        toggleRow.layout();
    }
    bool answered = waitFor(box, &state);
    if (!answered && thirdLabel != nullptr)
        state.answer = state.closeAnswer;
    // The setting is copied back whatever the answer, so a caller that should ignore it on Cancel
    // has to check the result itself.
    if (toggle != nullptr && toggleState != nullptr)
        *toggleState = XmToggleButtonGetState(toggle) != False;
    // The row's form goes down with the box while toggleRow lives until the return, so it is
    // detached first.
    if (toggleLabel != nullptr)
        toggleRow.detach();
    RwDestroyMessageBox(box, &state);
    // OK turns from 2 into 1, Cancel from 1 into 0, the third button from 3 into 2 and the extra
    // one from 4 into 3.
    return state.answer - 1;
}

}  // namespace

void RwShowError(Widget parent, const char* message)
{
    RwShowErrorBox(parent, message, "OK", 50);
}

void RwShowErrorBox(Widget parent, const char* message, const char* okLabel, int columns)
{
    runMessageBox(XmCreateErrorDialog, parent, "errorMessageBox", "Error", message, okLabel,
                  nullptr, columns);
}

void RwShowInformation(Widget parent, const char* message, const char* okLabel, int columns)
{
    runMessageBox(XmCreateInformationDialog, parent, "infoMessageBox", "Information", message,
                  okLabel, nullptr, columns);
}

void RwShowWarning(Widget parent, const char* message, const char* okLabel, bool* showAgain,
                   int columns)
{
    runMessageBox(XmCreateWarningDialog, parent, "warningMessageBox", "Warning", message, okLabel,
                  showAgain, columns);
}

void RwShowWarningIfWanted(Widget parent, const char* message, const char* okLabel,
                           bool* showAgain, int columns)
{
    // A null showAgain means the warning is shown every time. Otherwise the caller starts with
    // true; once the user switches the toggle off, the same variable holds false and later calls
    // return here.
    if (showAgain != nullptr && !*showAgain)
        return;
    RwShowWarning(parent, message, okLabel, showAgain, columns);
}

void RwShowWarningOk(Widget parent, const char* message, bool* showAgain)
{
    RwShowWarningIfWanted(parent, message, "OK", showAgain, 50);
}

int RwQuestion(Widget parent, const char* message, const char* okLabel, const char* cancelLabel,
               int columns)
{
    return runQuestion(parent, message, okLabel, cancelLabel, nullptr, nullptr, nullptr, nullptr,
                       columns);
}

int RwQuestion3(Widget parent, const char* message, const char* okLabel,
                const char* cancelLabel, const char* thirdLabel, int columns)
{
    return runQuestion(parent, message, okLabel, cancelLabel, thirdLabel, nullptr, nullptr,
                       nullptr, columns);
}

// The result does not follow the order of the labels: extraLabel comes second here but gives 3,
// while cancelLabel gives 0 and thirdLabel 2.
int RwQuestion4(Widget parent, const char* message, const char* okLabel, const char* extraLabel,
                const char* cancelLabel, const char* thirdLabel, int columns)
{
    return runQuestion(parent, message, okLabel, cancelLabel, thirdLabel, extraLabel, nullptr,
                       nullptr, columns);
}

int RwQuestionWithToggle(Widget parent, const char* message, const char* toggleLabel,
                         bool* toggleState, const char* okLabel, const char* cancelLabel)
{
    return runQuestion(parent, message, okLabel, cancelLabel, nullptr, nullptr, toggleLabel,
                       toggleState, 50);
}

int RwQuestion3WithToggle(Widget parent, const char* message, const char* toggleLabel,
                          bool* toggleState, const char* okLabel, const char* cancelLabel,
                          const char* thirdLabel)
{
    return runQuestion(parent, message, okLabel, cancelLabel, thirdLabel, nullptr, toggleLabel,
                       toggleState, 50);
}

// Gives 1 for Yes, 0 for No or a closed window, and -1 if the box vanished unanswered. Compare
// with 1, since -1 also counts as true.
int RwAskYesNo(Widget parent, const char* message)
{
    return RwQuestion(parent, message, "Yes", "No", 50);
}

// Gives 1 for Yes, 0 for No and 2 for Cancel; a closed window or an unanswered box also gives 2.
int RwAskYesNoCancel(Widget parent, const char* message)
{
    return RwQuestion3(parent, message, "Yes", "No", "Cancel", 50);
}

// "No" takes the cancel place and "Cancel" the third, so the results are 1 for Yes, 0 for No, 2
// for Cancel and 3 for No To All.
int RwAskYesNoToAll(Widget parent, const char* message)
{
    return RwQuestion4(parent, message, "Yes", "No To All", "No", "Cancel", 50);
}
