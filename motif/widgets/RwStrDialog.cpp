/*
 * Builds the contents of two dialogs whose frame, buttons and showing come from a common base.
 * Each class overrides createChildArea() to fill the area it is given, reading option members that
 * must be set by then, and keeps the widgets that later calls need. Accessors check both their
 * widget and dialogWidget, so they can be called while no dialog exists. Results reach the owner
 * through plain function pointers: the prompt's from okAction(), the pattern's from the Apply
 * button or the Return key.
 */
#include "motif/widgets/RwStrDialog.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwTextField.h"

namespace {

Cardinal cardinal(const RwArgList& args)
{
    return static_cast<Cardinal>(args.count());
}

}  // namespace

// ---- String prompt ----

RwStrDialog::RwStrDialog()
    : labelText("Value"), valueCallback(nullptr), valueCallbackData(nullptr),
      infoLabel(nullptr), valueLabel(nullptr), valueText(nullptr)
{
    // With this set, returnPressed() treats Return as OK unless the owner chooses other buttons.
    setButtons(RwOkCancelButtons);
    setModality(1);
    setResizable(false);
}

bool RwStrDialog::isNull() const
{
    return dialogWidget == nullptr;
}

void RwStrDialog::setTitle(const RtStr& title)
{
    RwDialogBase::setTitle(title.c_str());
}

RtStr RwStrDialog::value() const
{
    // Without a dialog the result is an empty string, the same as for an empty field; isNull()
    // tells the two apart.
    return valueText != nullptr && dialogWidget != nullptr ? RwGetText(valueText) : RtStr("");
}

bool RwStrDialog::isShown() const
{
    return RwDialogBase::isShown();
}

void RwStrDialog::show()
{
    RwDialogBase::show();
    // Done after the base class has shown the dialog; an empty field has nothing to select.
    if (valueText != nullptr && dialogWidget != nullptr && RwGetText(valueText).length() > 0)
        RwSelectAllText(valueText);
}

void RwStrDialog::hide()
{
    RwDialogBase::hide();
}

RuWidget RwStrDialog::widget()
{
    return RuWidget(dialogWidget);
}

void RwStrDialog::setLabel(const RtStr& text)
{
    // Ignored while there is no dialog; the text for a dialog still to be created goes into
    // labelText. A null string clears the label.
    if (dialogWidget != nullptr && valueLabel != nullptr)
        RwSetLabel(valueLabel, text.isNull() ? "" : text.c_str());
}

void RwStrDialog::setValue(const RtStr& text)
{
    // Ignored while there is no dialog, and not remembered for later, so a preset value must be
    // set after the widgets exist.
    if (dialogWidget != nullptr && valueText != nullptr)
        RwSetText(valueText, text.isNull() ? "" : text.c_str());
}

void RwStrDialog::okAction()
{
    if (valueCallback != nullptr)
        valueCallback(this, valueCallbackData);
}

// Stacks the optional information text above a form that holds the label and the field. The order
// of creation follows the attachments: a widget must exist before another can be attached to it.
void RwStrDialog::createChildArea(Widget area)
{
    // Cleared first, because the pointer decides below what the form is attached to, and one from
    // an earlier dialog would be stale.
    infoLabel = nullptr;
    if (infoText.length() > 0) {
        RwArgList args;
        args.add(XmNlabelString, reinterpret_cast<XtArgVal>(args.addXmString(infoText.c_str())));
        args.attachToForm("LRT");
        infoLabel = XtCreateManagedWidget("infoLabel", xmLabelWidgetClass, area, args.args(),
                                          cardinal(args));
    }
    // Emptied once used, so a dialog created again does not repeat an old message.
    infoText = RtStr();

    RwArgList formArgs;
    formArgs.attachToForm("LR");
    if (infoLabel != nullptr)
        formArgs.attachTo("T", infoLabel, RwCompactLayout() ? 8 : 15);
    else
        formArgs.attachToForm("T");
    // Created unmanaged and managed at the end, so the form lays out its children once instead of
    // after each addition.
    Widget form = XtCreateWidget("textForm", xmFormWidgetClass, area, formArgs.args(),
                                 cardinal(formArgs));

    RwArgList labelArgs;
    labelArgs.add(XmNlabelString,
                  reinterpret_cast<XtArgVal>(labelArgs.addXmString(labelText.c_str())));
    labelArgs.attachToForm("LTB");
    valueLabel = XtCreateManagedWidget("valueLabel", xmLabelWidgetClass, form, labelArgs.args(),
                                       cardinal(labelArgs));

    RwArgList textArgs;
    // Unset options are left out of the list, which keeps the text field's own defaults.
    if (columns.isSet())
        textArgs.add(XmNcolumns, columns.get());
    if (maxLength.isSet())
        textArgs.add(XmNmaxLength, maxLength.get());
    textArgs.add(XmNshadowThickness, RwShadowThickness());
    textArgs.add(XmNhighlightThickness, RwHighlightThickness());
    // The label keeps its natural width and the field, attached to the right edge as well, takes
    // up the rest when the dialog widens.
    textArgs.attachTo("L", valueLabel, 10);
    textArgs.attachToForm("RTB");
    valueText = XtCreateManagedWidget("valueText", xmTextFieldWidgetClass, form, textArgs.args(),
                                      cardinal(textArgs));
    RwSetTextFieldEditable(valueText, true);
    addCallback(valueText, XmNactivateCallback, &RwStrDialog::returnPressed, nullptr);
    XtManageChild(form);
}

// Return in the field acts like the confirming button of the current button set; with other sets
// it does nothing.
void RwStrDialog::returnPressed(XtPointer, XtPointer)
{
    int kind = buttons();
    if (kind == RwOkButtons || kind == RwOkCancelButtons)
        okPressed();
    else if (kind == RwOkApplyCancelButtons)
        applyPressed();
}

// ---- Pattern dialog ----

RwPatternDialog::RwPatternDialog()
    : patternText(nullptr), partialToggle(nullptr), extraArea(nullptr), hidePatternLabel(false),
      hasExtraArea(false), applyPatternCallback(nullptr)
{
    setTitle("Select By Pattern");
    setButtons(RwCloseButtons);
}

RwPatternDialog::~RwPatternDialog()
{
    // Runs before applyRow and the base class are destroyed, as a destructor's body precedes those
    // of members and bases.
    applyRow.detach();
}

void RwPatternDialog::show()
{
    RwDialogBase::show();
    if (patternText != nullptr && dialogWidget != nullptr)
        XmProcessTraversal(patternText, XmTRAVERSE_CURRENT);
}

// Lays out one line with the optional label, the field and the Apply button, then the toggle below
// it and the optional extra area. hidePatternLabel and hasExtraArea are read only here, so later
// changes do not affect a dialog already built.
void RwPatternDialog::createChildArea(Widget area)
{
    bool compact = RwCompactLayout();
    RwArgList formArgs;
    formArgs.attachToForm("LRT");
    Widget form = XtCreateWidget("patternForm", xmFormWidgetClass, area, formArgs.args(),
                                 cardinal(formArgs));
    Widget label = nullptr;
    if (!hidePatternLabel) {
        RwArgList args;
        args.add(XmNlabelString, reinterpret_cast<XtArgVal>(args.addXmString("Pattern:")));
        args.attachToForm("LTB");
        label = XtCreateManagedWidget("patternLabel", xmLabelWidgetClass, form, args.args(),
                                      cardinal(args));
    }
    RwArgList rowArgs;
    rowArgs.attachToForm("RTB");
    // The button row is built before the field, although it stands to its right, because the
    // field's right side is attached to it.
    applyRow.create(form, "applySpringBox", rowArgs);
    applyRow.setVertical(0);
    RwArgList buttonArgs;
    buttonArgs.add(XmNlabelString, reinterpret_cast<XtArgVal>(buttonArgs.addXmString("Apply")));
    buttonArgs.add(XmNmarginWidth, compact ? 5 : 10);
    buttonArgs.add(XmNmarginHeight, compact ? 0 : 2);
    buttonArgs.add(XmNshadowThickness, RwShadowThickness());
    buttonArgs.add(XmNhighlightThickness, RwHighlightThickness());
    Widget applyButton = XtCreateManagedWidget("applyBtn", xmPushButtonWidgetClass, applyRow.form,
                                               buttonArgs.args(), cardinal(buttonArgs));
    // Follows the creation of the button, so the row is laid out with its content in place.
    applyRow.show();
    applyRow.layout();

    RwArgList textArgs;
    if (label != nullptr)
        textArgs.attachTo("L", label);
    else
        textArgs.attachToForm("L");
    textArgs.attachToForm("TB");
    textArgs.attachTo("R", applyRow.form, compact ? 5 : 10);
    textArgs.add(XmNshadowThickness, RwShadowThickness());
    textArgs.add(XmNhighlightThickness, RwHighlightThickness());
    patternText = XtCreateManagedWidget("patternText", xmTextFieldWidgetClass, form,
                                        textArgs.args(), cardinal(textArgs));
    RwSetTextFieldEditable(patternText, true);
    addCallback(applyButton, XmNactivateCallback, &RwPatternDialog::applyActivated, nullptr);
    // Return in the field and a press of Apply run the same handler.
    addCallback(patternText, XmNactivateCallback, &RwPatternDialog::applyActivated, nullptr);
    XtManageChild(form);

    RwArgList toggleArgs;
    toggleArgs.add(XmNlabelString,
                   reinterpret_cast<XtArgVal>(toggleArgs.addXmString("Allow partial matches")));
    // Partial matching starts switched on in each new dialog; the toggle itself holds the state
    // and pattern() reads it from there.
    toggleArgs.add(XmNset, True);
    toggleArgs.add(XmNhighlightThickness, RwHighlightThickness());
    toggleArgs.attachToForm("L");
    toggleArgs.attachTo("T", form, compact ? 0 : 5);
    partialToggle = XtCreateManagedWidget("matchSubstringsToggle", xmToggleButtonWidgetClass,
                                          area, toggleArgs.args(), cardinal(toggleArgs));
    if (hasExtraArea) {
        RwArgList args;
        args.attachToForm("LR");
        args.attachTo("T", partialToggle, compact ? 5 : 10);
        // Left empty for the owner, who can add widgets to it through extraArea.
        extraArea = XtCreateManagedWidget("childArea", xmFormWidgetClass, area, args.args(),
                                          cardinal(args));
    }
}

RtStr RwPatternDialog::pattern() const
{
    RtStr text = patternText != nullptr && dialogWidget != nullptr ? RwGetText(patternText)
                                                                   : RtStr();
    // An empty field matches everything, whatever the toggle says. Past this point the text came
    // from a live dialog, so the toggle can be read too.
    if (text.isNull() || text.length() == 0)
        return RtStr("*");
    // Wildcards typed by the user are kept: a*b becomes *a*b*, while with the toggle off it stays
    // a*b.
    if (partialToggle != nullptr && XmToggleButtonGetState(partialToggle)) {
        RtStr result("*");
        result += text;
        result += "*";
        return result;
    }
    return text;
}

// The callback returns nothing, so true means only that one was set and has been called, not that
// anything matched.
bool RwPatternDialog::apply()
{
    if (applyPatternCallback == nullptr)
        return false;
    applyPatternCallback(this, callbackData);
    return true;
}

void RwPatternDialog::applyActivated(XtPointer, XtPointer)
{
    apply();
}
