/*
 * Lays out a label, a thumb wheel and a text field in one form and links them to the base class,
 * which holds the number. Typed text arrives through textApplied, which has the base apply it;
 * readInt and readFloat fetch and check the text, and setText writes it back. The wheel is joined
 * to the field by connectWheel at the end of create. When the form is destroyed the widget
 * pointers go back to null, and the methods using them then skip the widgets.
 */
#include "motif/widgets/RwThumbWheelText.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/TextF.h>

#include <cfloat>
#include <climits>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/RwTextField.h"
#include "motif/widgets/RwXmStr.h"

RwThumbWheelText::RwThumbWheelText(const RuThumbWheelTextParams& params)
    : RuThumbWheelText(params), form(nullptr), labelWidget(nullptr), thumbWheel(false),
      text(nullptr)
{
}

RwThumbWheelText::~RwThumbWheelText()
{
    // Keeps a later destruction of the form from writing into a deleted field. The form itself is
    // not destroyed here, but the thumbWheel member destroys its own form.
    if (form != nullptr)
        XtRemoveCallback(form, XmNdestroyCallback, formDestroyed, this);
}

void RwThumbWheelText::create(Widget parent, const char* name, const RwArgList& args)
{
    // The children are made from right to left, since each attaches to the one before: the wheel
    // to the text, the label to the wheel.
    form = RwCreateWidget(XmCreateForm, parent, name, args);
    XtAddCallback(form, XmNdestroyCallback, formDestroyed, this);
    Pixel background = 0;
    XtVaGetValues(form, XmNbackground, &background, nullptr);

    RwArgList textArgs;
    if (columns.isSet())
        textArgs.add(XmNcolumns, columns.get());
    textArgs.attachToForm("RT");
    textArgs.add(XmNshadowThickness, RwShadowThickness());
    textArgs.add(XmNhighlightThickness, RwHighlightThickness());
    text = RwCreateManagedWidget(XmCreateTextField, form, "text", textArgs);
    RwSetTextFieldEditable(text, true);
    XtAddCallback(text, XmNactivateCallback, textApplied, this);
    // Losing the focus runs the activate callbacks, so it takes the same path through textApplied
    // as pressing Return.
    if (applyOnFocusLoss)
        RwAddFocusLossActivate(text, nullptr);

    // Range-free, so a drag can go on past any end; the field clamps.
    thumbWheel.homeButtonVisible = false;
    thumbWheel.minimum = thumbWheel.maximum = 0;
    thumbWheel.value = rawValue;
    // The position is derived from the value, so the two have to be set together.
    thumbWheel.position = thumbWheel.valueToPosition(rawValue);
    RwArgList wheelArgs;
    if (wheelWidth.isSet())
        wheelArgs.add(XmNwidth, wheelWidth.get());
    wheelArgs.add(XmNbackground, background);
    wheelArgs.attachTo("R", text, 5);
    wheelArgs.attachToForm("TB");
    thumbWheel.create(form, "thumbWheel", wheelArgs);
    thumbWheel.manage();

    if (!label.isNull() && label.length() > 0) {
        // labelArgs holds only the pointer to the string, so str must live until the label has
        // been created.
        RwXmStr str(label);
        RwArgList labelArgs;
        labelArgs.add(XmNlabelString, reinterpret_cast<XtArgVal>(str.xmString()));
        labelArgs.add(XmNalignment, XmALIGNMENT_BEGINNING);
        labelArgs.attachToForm("LTB");
        labelArgs.attachTo("R", thumbWheel.form);
        labelWidget = RwCreateManagedWidget(XmCreateLabel, form, "label", labelArgs);
    }
    connectWheel(this, &thumbWheel);
}

void RwThumbWheelText::show()
{
    syncWheel();
    if (form != nullptr)
        XtManageChild(form);
}

void RwThumbWheelText::hide()
{
    if (form != nullptr)
        XtUnmanageChild(form);
}

void RwThumbWheelText::setText(const RtStr& value)
{
    if (text != nullptr)
        RwSetText(text, value.isNull() ? "" : value.c_str());
}

bool RwThumbWheelText::readInt(int* out)
{
    if (text == nullptr)
        return false;
    MotifValidator validator(label.isNull() ? "" : label.c_str(), form);
    // The limits span all of int, so no narrower range is imposed here. False means either a
    // refused text or no text widget.
    return validator.validateInt(RwGetText(text), out, INT_MIN, INT_MAX);
}

bool RwThumbWheelText::readFloat(float* out)
{
    if (text == nullptr)
        return false;
    MotifValidator validator(label.isNull() ? "" : label.c_str(), form);
    // The lower limit is -FLT_MAX because FLT_MIN is the smallest positive normal float, not the
    // most negative one.
    return validator.validateFloat(RwGetText(text), out, -FLT_MAX, FLT_MAX);
}

void RwThumbWheelText::setLabel(const RtStr& value)
{
    // Stored even without a widget, so a label set before create is used there. If the label was
    // empty at create, no widget exists and only the stored text changes.
    label = value;
    if (labelWidget != nullptr)
        RwSetLabel(labelWidget, value.isNull() ? "" : value.c_str());
}

void RwThumbWheelText::textApplied(Widget, XtPointer self, XtPointer)
{
    RwThumbWheelText* field = static_cast<RwThumbWheelText*>(self);
    // The text is applied first, so the callback sees the field after the attempt. It is called
    // without a check on whether the text was accepted.
    field->applyText();
    if (field->applied.function != nullptr)
        field->applied.function(field, field->applied.userData);
}

void RwThumbWheelText::formDestroyed(Widget, XtPointer self, XtPointer)
{
    RwThumbWheelText* field = static_cast<RwThumbWheelText*>(self);
    field->form = nullptr;
    field->labelWidget = nullptr;
    field->text = nullptr;
}
