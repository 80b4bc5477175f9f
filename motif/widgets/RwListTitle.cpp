/*
 * Builds the title row above a list and turns its buttons into calls on the list's client. The
 * text, the flags and the extra action have to be set before build(), which reads them to decide
 * what widgets to make. The buttons call static functions whose closure is the title, except the
 * extra button, whose closure is its action. A pattern travels from the dialog through
 * applyPattern() to matchPositions(), and the positions found go back to the client as a
 * selection.
 */
#include "motif/widgets/RwListTitle.h"

#include <Xm/Form.h>
#include <Xm/LabelG.h>
#include <Xm/PushB.h>
#include <Xm/ToggleB.h>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwHelpBubble.h"
#include "motif/widgets/RwMessageBox.h"
#include "motif/widgets/RwWidgetName.h"
#include "motif/widgets/RwXmStr.h"

namespace {

Cardinal cardinal(const RwArgList& args)
{
    return static_cast<Cardinal>(args.count());
}

}  // namespace

RwListTitle::RwListTitle()
    : selectForm(nullptr), form(nullptr), label(nullptr), allToggle(nullptr),
      wantSelectForm(false), hasAllToggle(false), hasSelectByPattern(false),
      hasUnselectAll(false), extraActionShared(true), extraAction(nullptr), matcherRef(&matcher),
      client(nullptr)
{
}

RwListTitle::~RwListTitle()
{
    // extraAction is null here if addExtraButton() handed it to a button, so the delete then does
    // nothing.
    if (!extraActionShared)
        delete extraAction;
    extraAction = nullptr;
}

void RwListTitle::build(Widget parent, const char* name, const RwArgList& args)
{
    form = XtCreateWidget(name, xmFormWidgetClass, parent, args.args(), cardinal(args));
    Widget previous = nullptr;
    if (wantSelectForm) {
        RwArgList selectArgs;
        selectArgs.attachToForm("RTB");
        selectForm = XtCreateWidget("selUnselForm", xmFormWidgetClass, form, selectArgs.args(),
                                    cardinal(selectArgs));
    }
    // The row fills from the right: previous holds the last widget made, and the next one attaches
    // to its left side. With everything enabled it reads, from the left, extra button, All, S, U.
    if (selectForm != nullptr && hasUnselectAll) {
        Widget u = addButton(selectForm, &previous, "U");
        XtAddCallback(u, XmNactivateCallback, unselectActivated, this);
    }
    if (selectForm != nullptr && hasSelectByPattern) {
        Widget s = addButton(selectForm, &previous, "S");
        XtAddCallback(s, XmNactivateCallback, selectActivated, this);
        patternDialog.applyPatternCallback = patternApplied;
        patternDialog.callbackData = this;
        patternDialog.setTitle("Select");
        patternDialog.hidePatternLabel = true;
        patternDialog.create(selectForm, "patternDialog");
    }
    if (selectForm != nullptr && hasAllToggle) {
        RwXmStr all("All");
        RwArgList toggleArgs;
        // The argument list gets the bare string pointer, so the RwXmStr must live until the
        // widget is created.
        toggleArgs.add(XmNlabelString, reinterpret_cast<XtArgVal>(all.xmString()));
        toggleArgs.add(XmNindicatorOn, False);
        toggleArgs.add(XmNshadowThickness, RwShadowThickness());
        toggleArgs.add(XmNhighlightThickness, RwHighlightThickness());
        if (previous != nullptr)
            toggleArgs.attachTo("R", previous);
        else
            toggleArgs.attachToForm("R");
        toggleArgs.attachToForm("TB");
        allToggle = XtCreateManagedWidget("allToggle", xmToggleButtonWidgetClass, selectForm,
                                          toggleArgs.args(), cardinal(toggleArgs));
        XtAddCallback(allToggle, XmNvalueChangedCallback, allChanged, this);
        previous = allToggle;
    }
    if (selectForm != nullptr) {
        addExtraButton(&previous);
        XtManageChild(selectForm);
    }
    // The label comes last because its right edge attaches to selectForm. With a null text no
    // label is made, and a later setText() then only stores the string.
    if (!text.isNull()) {
        RwXmStr labelText(text);
        RwArgList labelArgs;
        labelArgs.add(XmNlabelString, reinterpret_cast<XtArgVal>(labelText.xmString()));
        labelArgs.add(XmNalignment, XmALIGNMENT_BEGINNING);
        labelArgs.attachToForm("LTB");
        if (selectForm != nullptr)
            labelArgs.attachTo("R", selectForm);
        label = XtCreateManagedWidget("titleLabel", xmLabelGadgetClass, form, labelArgs.args(),
                                      cardinal(labelArgs));
    }
}

void RwListTitle::setText(const RtStr& newText)
{
    text = newText;
    if (label != nullptr)
        RwSetLabel(label, text.isNull() ? "" : text.c_str());
}

// Starts a row when *previous is null, attaching to the form's right edge; the caller passes the
// same variable again to continue it leftwards.
Widget RwListTitle::addButton(Widget parentForm, Widget* previous, const RtStr& buttonLabel)
{
    RwXmStr labelText(buttonLabel);
    RwArgList args;
    args.add(XmNlabelString, reinterpret_cast<XtArgVal>(labelText.xmString()));
    args.add(XmNmarginWidth, 5);
    args.add(XmNmarginHeight, 0);
    args.add(XmNshadowThickness, RwShadowThickness());
    args.add(XmNhighlightThickness, RwHighlightThickness());
    if (*previous != nullptr)
        args.attachTo("R", *previous);
    else
        args.attachToForm("R");
    args.attachToForm("TB");
    RtStr name = RwWidgetNameFromLabel(buttonLabel) + "Btn";
    Widget button = XtCreateManagedWidget(name.c_str(), xmPushButtonWidgetClass, parentForm,
                                          args.args(), cardinal(args));
    *previous = button;
    return button;
}

void RwListTitle::addExtraButton(Widget* previous)
{
    if (extraLabel.isNull())
        return;
    Widget button = addButton(selectForm, previous, extraLabel);
    if (extraAction != nullptr) {
        // The button owns the action from now on.
        XtAddCallback(button, XmNactivateCallback, extraActivated, extraAction);
        XtAddCallback(button, XmNdestroyCallback, extraDestroyed, extraAction);
        // Clearing the field keeps the destructor from deleting an action that extraDestroyed()
        // will delete along with the button.
        extraAction = nullptr;
    }
    if (!extraHelp.isNull())
        RwAttachHelpBubble(button, RwWidgetNameFromLabel(extraLabel) + "Help", extraHelp, true);
}

bool RwListTitle::isAllSet() const
{
    return allToggle != nullptr && XmToggleButtonGetState(allToggle);
}

void RwListTitle::setAll(bool set)
{
    // The last False keeps Motif from calling the value-changed callback, so setting the toggle
    // from code does not run allChanged() and select the whole list.
    if (allToggle != nullptr)
        XmToggleButtonSetState(allToggle, set ? True : False, False);
}

void RwListTitle::clearAll()
{
    setAll(false);
}

void RwListTitle::matchPositions(const char* pattern, RtDArray<int>& out, bool wildcards)
{
    // Pattern and items are both put in upper case, which is what makes the match ignore case.
    RtStr upper(pattern);
    if (!upper.isNull())
        upper.toUpper();
    matcherRef->setPattern(upper.isNull() ? "" : upper.c_str(), wildcards, false);
    if (client == nullptr || !matcherRef->isValid())
        return;
    RtDArray<RtStr> texts = client->itemTexts();
    for (int i = 0; i < texts.count; ++i) {
        RtStr item = texts[i].isNull() ? RtStr("") : texts[i];
        item.toUpper();
        // Matches at indexes 0 and 2 append positions 1 and 3. Whatever out held before stays, so
        // callers wanting only these matches pass an empty array.
        if (matcherRef->matches(item.c_str()))
            out.append(i + 1);
    }
}

void RwListTitle::applyPattern()
{
    if (client == nullptr)
        return;
    RtStr pattern = patternDialog.pattern();
    // The pattern is checked here first because matchPositions() returns nothing for an invalid
    // one, which would look like no match and clear the selection instead of showing the error.
    matcherRef->setPattern(pattern.c_str(), true, false);
    if (!matcherRef->isValid()) {
        RwShowError(patternDialog.widget(), "Invalid pattern.");
        return;
    }
    RtDArray<int> matches;
    matchPositions(pattern.c_str(), matches, true);
    if (matches.count == 0) {
        if (client->hasSelection())
            client->deselectAll(true);
        return;
    }
    if (client->isMultiSelect()) {
        // The old selection goes without notifying, as selectPositions() notifies once the new one
        // is in place.
        if (client->hasSelection())
            client->deselectAll(false);
        client->selectPositions(matches, true);
    } else {
        // Apply again steps through the matches and starts over after the last.
        int target = matches[0];
        // With matches 2, 5 and 9, a first selected position of 5 moves on to 9. The loop does not
        // test the last match, so 9 keeps the default target 2, as does a selection that is not a
        // match or no selection.
        const int first = client->firstSelectedPosition();
        for (int i = 0; i + 1 < matches.count; ++i) {
            if (matches[i] == first) {
                target = matches[i + 1];
                break;
            }
        }
        client->selectPosition(target, true);
    }
    client->scrollToSelection();
}

void RwListTitle::unselectActivated(Widget, XtPointer self, XtPointer)
{
    RwListTitle* title = static_cast<RwListTitle*>(self);
    if (title->client != nullptr && title->client->hasSelection())
        title->client->deselectAll(true);
}

void RwListTitle::selectActivated(Widget, XtPointer self, XtPointer)
{
    static_cast<RwListTitle*>(self)->patternDialog.show();
}

void RwListTitle::allChanged(Widget, XtPointer self, XtPointer callData)
{
    RwListTitle* title = static_cast<RwListTitle*>(self);
    XmToggleButtonCallbackStruct* cb = static_cast<XmToggleButtonCallbackStruct*>(callData);
    // Only switching the toggle on acts; switching it off leaves the selection as it is.
    if (cb != nullptr && cb->set && title->client != nullptr)
        title->client->selectAll();
}

void RwListTitle::patternApplied(RwPatternDialog*, void* self)
{
    static_cast<RwListTitle*>(self)->applyPattern();
}

void RwListTitle::extraActivated(Widget, XtPointer action, XtPointer callData)
{
    XmAnyCallbackStruct* cb = static_cast<XmAnyCallbackStruct*>(callData);
    // XEvent is a union, so the type is checked before xbutton is read. Activation by any other
    // event, such as a key, counts as without Shift.
    bool shift = cb != nullptr && cb->event != nullptr && cb->event->type == ButtonRelease &&
                 (cb->event->xbutton.state & ShiftMask) != 0;
    static_cast<RwListTitleAction*>(action)->run(shift);
}

// Runs when the button is destroyed, so the action stays valid for as long as extraActivated() can
// be called with it.
void RwListTitle::extraDestroyed(Widget, XtPointer action, XtPointer)
{
    delete static_cast<RwListTitleAction*>(action);
}
