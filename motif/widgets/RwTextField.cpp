/*
 * Helpers for Motif text fields, text widgets and toggles: reading and writing text, validating
 * typed numbers, building a form with a label or button beside a field, and a few widget settings.
 * Text read from Motif is copied into an RtStr and the Motif buffer freed at once, so callers own
 * no Motif memory. The number checks read through those same getters and report problems in an
 * error box. A field can also run its activate callbacks when it loses focus; that path goes
 * through a timer and a heap record that the callbacks share and that must outlive a check in
 * progress.
 */
#include "motif/widgets/RwTextField.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <climits>
#include <cstring>

#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwMessageBox.h"

void MotifValidator::reportError(const RtStr& message)
{
    RwShowError(reportParent, message.c_str());
}

// ---- Text access ----

namespace {

// Takes ownership of text, which Motif allocated for the caller, and releases it after copying. A
// null pointer, as when nothing is selected, becomes an empty string; XtFree accepts null.
RtStr takeMotifString(char* text)
{
    RtStr result(text != nullptr ? text : "");
    XtFree(text);
    return result;
}

}  // namespace

// Trailing blanks are dropped here, so callers that need them must read the widget themselves.
RtStr RwGetText(Widget field)
{
    RtStr text = takeMotifString(XmTextFieldGetString(field));
    text.trimRight();
    return text;
}

// Null counts as empty text. When the field already reads the same, nothing is set, so the
// insertion position stays put and no value-changed callbacks run. The comparison uses the trimmed
// text.
void RwSetText(Widget field, const char* text)
{
    const char* value = text != nullptr ? text : "";
    if (RwGetText(field) == value)
        return;
    XmTextFieldSetString(field, const_cast<char*>(value));
    // Setting the string doesn't leave the cursor after the new text, so it is moved to the end.
    XmTextFieldSetInsertionPosition(field, static_cast<XmTextPosition>(std::strlen(value)));
}

RtStr RwTextGetString(Widget text)
{
    return takeMotifString(XmTextGetString(text));
}

RtStr RwTextGetString(Widget text, bool trimTrailing)
{
    RtStr value = RwTextGetString(text);
    if (trimTrailing)
        value.trimRight();
    return value;
}

// The XmText counterpart of RwSetText, but it compares the untrimmed contents, so a difference in
// trailing blanks does cause a write.
void RwTextSetString(Widget text, const char* value)
{
    const char* v = value != nullptr ? value : "";
    if (RwTextGetString(text) == v)
        return;
    XmTextSetString(text, const_cast<char*>(v));
    XmTextSetInsertionPosition(text, static_cast<XmTextPosition>(std::strlen(v)));
}

RtStr RwTextGetSelection(Widget w)
{
    char* selection = XmIsTextField(w) ? XmTextFieldGetSelection(w) : XmTextGetSelection(w);
    return takeMotifString(selection);
}

void RwTextClearSelection(Widget w)
{
    if (XmIsTextField(w))
        XmTextFieldClearSelection(w, 0);
    else
        XmTextClearSelection(w, 0);
}

namespace {

// Chooses the setter by widget class, which lets the number setters below take either kind of
// widget.
void setAnyText(Widget w, const char* text)
{
    if (XmIsTextField(w))
        RwSetText(w, text);
    else
        RwTextSetString(w, text);
}

}  // namespace

void RwTextSetInt(Widget w, int value)
{
    RtStr text;
    text.format("%d", value);
    setAnyText(w, text.c_str());
}

void RwTextSetFloat(Widget w, const char* format, float value)
{
    setAnyText(w, RtFloatToText(format, value).c_str());
}

void RwSelectAllText(Widget field)
{
    XmTextFieldSetSelection(field, 0, XmTextFieldGetLastPosition(field), 0);
}

namespace {

// Acts on the release because a Tab press moves the focus: the press goes to the field being left,
// the release to the one just entered, whose text then gets selected.
void selectOnTabRelease(Widget w, XtPointer, XEvent* event, Boolean*)
{
    if (event->type != KeyRelease)
        return;
    // Index 0 gives the keysym without modifiers, so Shift+Tab, which traverses backwards, is
    // recognised too.
    KeySym keysym = XLookupKeysym(&event->xkey, 0);
    if (keysym == XK_Tab)
        RwSelectAllText(w);
}

// The focus moves inside the toolkit's handling of a press (a menu's, with
// the pointer held by its grab), of a traversal or of another window's focus
// change; a check that fails opens a modal box, whose loop must not run in
// there. So the field's activation runs from a zero-time timer once that
// handling has returned: one pending per field, none while its own runs.
struct FocusLossActivate {
    // One record per RwAddFocusLossActivate call. It is freed by the destroy callback, or by the
    // timer procedure if the field is destroyed while its callbacks run.
    Widget field;
    XtPointer callData;
    // Timer id, or 0 when no timer is outstanding.
    XtIntervalId pending;
    bool running;
    bool destroyed;
};

void runFocusLossActivate(XtPointer record, XtIntervalId*)
{
    FocusLossActivate* r = static_cast<FocusLossActivate*>(record);
    // The timer has fired and its id is spent. Clearing it first keeps the destroy callback from
    // removing a timer that no longer exists.
    r->pending = 0;
    // While this is set, focusLost starts no new timer, so a box opened by the check, which takes
    // the focus away, can't queue the check again.
    r->running = true;
    XtCallCallbacks(r->field, XmNactivateCallback, r->callData);
    r->running = false;
    // Destroyed inside its own check (a box's loop dispatched that).
    if (r->destroyed)
        delete r;
}

void focusLost(Widget w, XtPointer record, XtPointer)
{
    FocusLossActivate* r = static_cast<FocusLossActivate*>(record);
    if (r->pending == 0 && !r->running)
        r->pending = XtAppAddTimeOut(XtWidgetToApplicationContext(w), 0, runFocusLossActivate, r);
}

// Cancels an outstanding timer so that it can't fire with a freed record. If the activate
// callbacks are on the stack, the record is only marked, since runFocusLossActivate still reads it
// when they return.
void focusLossFieldDestroyed(Widget, XtPointer record, XtPointer)
{
    FocusLossActivate* r = static_cast<FocusLossActivate*>(record);
    if (r->pending != 0)
        XtRemoveTimeOut(r->pending);
    r->pending = 0;
    if (r->running)
        r->destroyed = true;
    else
        delete r;
}

}  // namespace

void RwSelectAllOnTab(Widget field)
{
    XtAddEventHandler(field, KeyReleaseMask, False, selectOnTabRelease, nullptr);
}

// The activate callbacks receive callData as their call data, in place of the structure Motif
// would pass, so it must stay valid for the field's lifetime. Call this once per field: a second
// call adds a separate record with its own timer, and the callbacks would run twice.
void RwAddFocusLossActivate(Widget field, XtPointer callData)
{
    FocusLossActivate* record = new FocusLossActivate{field, callData, 0, false, false};
    XtAddCallback(field, XmNlosingFocusCallback, focusLost, record);
    XtAddCallback(field, XmNdestroyCallback, focusLossFieldDestroyed, record);
}

// The widget stays managed, so its parent keeps its space in the layout; it merely disappears and
// takes no input.
void RwSetMappedSensitive(Widget w, bool sensitive)
{
    XtVaSetValues(w, XmNmappedWhenManaged, sensitive ? True : False, nullptr);
    XtSetSensitive(w, sensitive ? True : False);
}

// ---- Validation ----

bool RwValidateInt(Widget field, const char* name, int* out, int min, int max)
{
    MotifValidator validator(name, XtParent(field));
    return validator.validateInt(RwGetText(field), out, min, max);
}

bool RwValidateFloat(Widget field, const char* name, float* out, float min, float max)
{
    MotifValidator validator(name, XtParent(field));
    return validator.validateFloat(RwGetText(field), out, min, max);
}

// Reads with trailing blanks trimmed, as RwGetText does for a field, so that a newline left at the
// end of the text isn't part of the number.
bool RwValidateTextInt(Widget text, const char* name, int* out, int min, int max)
{
    MotifValidator validator(name, XtParent(text));
    return validator.validateInt(RwTextGetString(text, true), out, min, max);
}

bool RwValidateTextFloat(Widget text, const char* name, float* out, float min, float max)
{
    MotifValidator validator(name, XtParent(text));
    return validator.validateFloat(RwTextGetString(text, true), out, min, max);
}

// Passing a null name makes the check silent: it still returns false, but shows no box. The limits
// are inclusive, and out is written only on success.
bool RwValidateHexInt(Widget field, const char* name, int* out, int min, int max)
{
    Widget parent = XtParent(field);
    RtStr text = RwGetText(field);
    RtStr message;
    if (text.length() == 0) {
        if (name != nullptr)
            RwShowError(parent, message.format("No value entered for %s.", name).c_str());
        return false;
    }
    int value = 0;
    if (!text.toHexInt(value)) {
        if (name != nullptr)
            RwShowError(parent, message.format("Invalid input for %s.", name).c_str());
        return false;
    }
    if (value >= min && value <= max) {
        *out = value;
        return true;
    }
    // INT_MIN and INT_MAX mean no limit on that side, and the message then names only the other
    // one. Limits are printed in hex like the input: 0 and 255 give "0 - ff". With both sides open
    // every value passes, so this point isn't reached.
    if (name != nullptr) {
        if (min != INT_MIN && max != INT_MAX)
            message.format("The valid range for %s is %x - %x.", name, static_cast<unsigned>(min),
                           static_cast<unsigned>(max));
        else if (min == INT_MIN)
            message.format("The value of %s must be less than or equal to %x.", name,
                           static_cast<unsigned>(max));
        else
            message.format("The value of %s must be greater than or equal to %x.", name,
                           static_cast<unsigned>(min));
        RwShowError(parent, message.c_str());
    }
    return false;
}

// ---- Field building ----

namespace {

Widget textFieldBeside(Widget form, const RtStr& baseName, Widget left, int columns,
                       const RwArgList* textArgs)
{
    // The gap to the widget on the left is 5 unless textArgs carries its own XmNleftOffset, which
    // is fetched here because attachTo needs the offset together with the attachment.
    XtArgVal offset = 5;
    if (textArgs != nullptr)
        textArgs->find(XmNleftOffset, &offset);
    RwArgList args;
    args.attachToForm("TB");
    args.attachTo("L", left, static_cast<int>(offset));
    args.add(XmNcolumns, columns);
    args.add(XmNshadowThickness, RwShadowThickness());
    args.add(XmNhighlightThickness, RwHighlightThickness());
    // Appended after the defaults so that the caller's settings can override them.
    if (textArgs != nullptr)
        args.append(*textArgs);
    RtStr name(baseName);
    name += "TextField";
    Widget text = XtCreateManagedWidget(name.c_str(), xmTextFieldWidgetClass, form, args.args(),
                                        static_cast<Cardinal>(args.count()));
    RwSetTextFieldEditable(text, true);
    return text;
}

// The form is created unmanaged; the caller must manage it once its contents and attachments are
// ready.
Widget fieldForm(Widget parent, const RtStr& baseName, const RwArgList& formArgs)
{
    RtStr name(baseName);
    name += "Form";
    return XtCreateWidget(name.c_str(), xmFormWidgetClass, parent, formArgs.args(),
                          static_cast<Cardinal>(formArgs.count()));
}

}  // namespace

Widget RwLabelledTextField(Widget parent, const RtStr& baseName, const RwArgList& formArgs,
                           const char* label, int columns, Widget* textOut, Widget* labelOut,
                           const RwArgList* textArgs, const RwArgList* labelArgs)
{
    Widget form = fieldForm(parent, baseName, formArgs);
    RwArgList args;
    args.attachToForm("LTB");
    args.add(XmNalignment, XmALIGNMENT_BEGINNING);
    args.add(XmNlabelString, reinterpret_cast<XtArgVal>(args.addXmString(label)));
    if (labelArgs != nullptr)
        args.append(*labelArgs);
    RtStr name(baseName);
    name += "Label";
    Widget labelWidget = XtCreateManagedWidget(name.c_str(), xmLabelWidgetClass, form,
                                               args.args(), static_cast<Cardinal>(args.count()));
    // The label has to exist first, because the text field's left side is attached to it.
    Widget text = textFieldBeside(form, baseName, labelWidget, columns, textArgs);
    if (textOut != nullptr)
        *textOut = text;
    if (labelOut != nullptr)
        *labelOut = labelWidget;
    return form;
}

// Same layout as RwLabelledTextField with a push button in place of the label. The caller adds the
// button's callbacks through buttonOut.
Widget RwButtonTextField(Widget parent, const RtStr& baseName, const RwArgList& formArgs,
                         const char* label, int columns, Widget* textOut, Widget* buttonOut,
                         const RwArgList* textArgs, const RwArgList* buttonArgs)
{
    Widget form = fieldForm(parent, baseName, formArgs);
    RwArgList args;
    args.attachToForm("LTB");
    args.add(XmNlabelString, reinterpret_cast<XtArgVal>(args.addXmString(label)));
    args.add(XmNshadowThickness, RwShadowThickness());
    args.add(XmNhighlightThickness, RwHighlightThickness());
    if (buttonArgs != nullptr)
        args.append(*buttonArgs);
    RtStr name(baseName);
    name += "Btn";
    Widget button = XtCreateManagedWidget(name.c_str(), xmPushButtonWidgetClass, form,
                                          args.args(), static_cast<Cardinal>(args.count()));
    Widget text = textFieldBeside(form, baseName, button, columns, textArgs);
    if (textOut != nullptr)
        *textOut = text;
    if (buttonOut != nullptr)
        *buttonOut = button;
    return form;
}

// ---- Other ----

void RwSetPageKeys(Widget scrolledWindow)
{
    Widget clip = nullptr;
    XtVaGetValues(scrolledWindow, XmNclipWindow, &clip, nullptr);
    // Without a clip window there is nothing to receive the keys, and the call does nothing.
    if (clip == nullptr)
        return;
    XtTranslations translations = XtParseTranslationTable(
        "<Key>Next: ActionGrab(SWDownPage)\n<Key>Prior: ActionGrab(SWUpPage)");
    XtVaSetValues(clip, XmNtranslations, translations, nullptr);
}

// Walks up the parents, putting each name in front, and leaves stop itself out. For a widget text
// inside form inside main, stopping at main gives "form.text"; a null stop goes up to the topmost
// shell. If w is stop, the result is an empty string.
RtStr RwWidgetPath(Widget w, Widget stop)
{
    RtStr path;
    for (Widget p = w; p != nullptr && p != stop; p = XtParent(p)) {
        if (path.length() > 0)
            path.insert(0, ".");
        path.insert(0, XtName(p));
    }
    return path.isNull() ? RtStr("") : path;
}

// Imitates a click by running the toggle's own actions with a made-up release of button 1. The
// final call leaves the toggle set, whatever state the actions produced.
void RwPressToggle(Widget toggle)
{
    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xbutton.type = ButtonRelease;
    event.xbutton.display = XtDisplay(toggle);
    event.xbutton.window = XtWindow(toggle);
    event.xbutton.button = 1;
    XtCallActionProc(toggle, const_cast<char*>("Arm"), &event, nullptr, 0);
    XtCallActionProc(toggle, const_cast<char*>("Select"), &event, nullptr, 0);
    XtCallActionProc(toggle, const_cast<char*>("Disarm"), &event, nullptr, 0);
    XmToggleButtonSetState(toggle, True, True);
}

// Shows a set toggle by a coloured border, cyan when its foreground is light and blue otherwise.
// In other cases, including widgets that aren't toggles, the border takes the background colour
// and so can't be seen.
void RwShowToggleState(Widget w)
{
    if (XmIsToggleButton(w) && XmToggleButtonGetState(w)) {
        Pixel foreground = 0;
        XtVaGetValues(w, XmNforeground, &foreground, nullptr);
        const char* colour = RwIsLightColor(w, foreground) ? "cyan" : "blue";
        // The colour goes in by name and Xt converts it to a pixel for this widget; the size must
        // include the terminating null.
        XtVaSetValues(w, XtVaTypedArg, XmNborderColor, XmRString, colour,
                      static_cast<int>(std::strlen(colour) + 1), nullptr);
        return;
    }
    Pixel background = 0;
    XtVaGetValues(w, XmNbackground, &background, nullptr);
    XtVaSetValues(w, XmNborderColor, background, nullptr);
}

// Splits the resource at spaces and tabs. Words that don't convert are skipped without notice, so
// "10 x 30" yields 10 and 30. Earlier contents of out are discarded, and a missing or blank
// resource leaves it empty.
void RwGetIntListResource(Widget w, const char* name, RtDArray<int>& out)
{
    out.resize(0);
    RtStr text(RwGetStrResource(w, name));
    text.trimLeft();
    text.trimRight();
    const char* p = text.c_str();
    while (p != nullptr && *p != '\0') {
        while (*p == ' ' || *p == '\t')
            ++p;
        const char* start = p;
        while (*p != '\0' && *p != ' ' && *p != '\t')
            ++p;
        if (p > start) {
            int value = 0;
            if (RtStr(start, static_cast<int>(p - start)).toInt(value))
                out.append(value);
        }
    }
}
