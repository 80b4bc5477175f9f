/*
 * Builds two arrow buttons and a label inside nested forms and passes each arrow's activation to a
 * client function. build creates the widgets once the label text is settled, and the client sets
 * incCallback, decCallback and clientData. The widgets may die by this object's destructor or with
 * their parent; both ways end in forget, which leaves the object empty.
 */
#include "motif/widgets/RwIncDec.h"

#include <Xm/ArrowB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/RwRedrawWidget.h"
#include "motif/widgets/RwXmStr.h"

RwIncDec::RwIncDec()
    : incCallback(nullptr), decCallback(nullptr), clientData(nullptr), container(nullptr),
      incButton(nullptr), decButton(nullptr), label(nullptr)
{
}

RwIncDec::~RwIncDec()
{
    // The destroy callback goes first, so that Xt cannot call back into this object when the
    // destruction completes. forget clears container, hence the copy in doomed.
    if (container != nullptr) {
        XtRemoveCallback(container, XmNdestroyCallback, containerDestroyed, this);
        Widget doomed = container;
        forget();
        XtDestroyWidget(doomed);
    }
    forget();
}

void RwIncDec::forget()
{
    // The repeaters let go of their buttons before the pointers are cleared.
    incRepeat.forget();
    decRepeat.forget();
    container = incButton = decButton = label = nullptr;
    labelText = RtStr();
    // The client functions go too, so they have to be set again after another build; clientData
    // stays.
    incCallback = decCallback = nullptr;
}

void RwIncDec::build(Widget parent, const RtStr& name, const RwArgList& args)
{
    // A text given to setLabel before build wins; without one the widget name is shown.
    if (labelText.isNull())
        labelText = name;
    const int shadow = RwShadowThickness();
    const int highlight = RwHighlightThickness();

    RwArgList containerArgs(args);
    containerArgs.add(XmNnavigationType, XmNONE);
    containerArgs.add(XmNmarginHeight, 0);
    container = RwCreateWidget(XmCreateForm, parent, name.c_str(), containerArgs);
    // Tells this object when the parent takes the container down with it.
    XtAddCallback(container, XmNdestroyCallback, containerDestroyed, this);

    RwArgList outerArgs;
    outerArgs.add(XmNmarginHeight, 0);
    outerArgs.add(XmNshadowThickness, shadow);
    outerArgs.add(XmNnavigationType, XmNONE);
    outerArgs.attachToForm("LRTB", shadow);
    Widget outerForm = RwCreateWidget(XmCreateForm, container, "outerForm", outerArgs);

    RwArgList innerArgs;
    innerArgs.add(XmNmarginHeight, 0);
    innerArgs.add(XmNnavigationType, XmNONE);
    innerArgs.attachToForm("LRTB", shadow);
    Widget innerForm = RwCreateWidget(XmCreateForm, outerForm, "innerForm", innerArgs);

    // What both arrows share; each copies it and adds its direction and left attachment.
    RwArgList arrowArgs;
    arrowArgs.add(XmNshadowThickness, 0);
    arrowArgs.add(XmNdetailShadowThickness, shadow);
    arrowArgs.add(XmNhighlightThickness, highlight);
    arrowArgs.add(XmNmarginHeight, 0);
    arrowArgs.attachToForm("TB");

    RwArgList incArgs(arrowArgs);
    incArgs.add(XmNarrowDirection, XmARROW_UP);
    incArgs.attachToForm("L");
    incButton = RwCreateManagedWidget(XmCreateArrowButton, innerForm, "incBtn", incArgs);
    incRepeat.attach(incButton, 0);
    XtAddCallback(incButton, XmNactivateCallback, incActivated, this);

    RwArgList decArgs(arrowArgs);
    decArgs.add(XmNarrowDirection, XmARROW_DOWN);
    // Attached to the up arrow, which must therefore exist already. The label form hangs on this
    // button in the same way, so the creation order is the left-to-right order.
    decArgs.attachTo("L", incButton);
    decButton = RwCreateManagedWidget(XmCreateArrowButton, innerForm, "decBtn", decArgs);
    decRepeat.attach(decButton, 0);
    XtAddCallback(decButton, XmNactivateCallback, decActivated, this);

    RwArgList labelFormArgs;
    labelFormArgs.add(XmNmarginHeight, 0);
    labelFormArgs.add(XmNnavigationType, XmNONE);
    labelFormArgs.attachTo("L", decButton);
    labelFormArgs.attachToForm("RTB");
    Widget labelForm = RwCreateWidget(XmCreateForm, innerForm, "labelForm", labelFormArgs);

    RwXmStr text(labelText);
    RwArgList labelArgs;
    labelArgs.add(XmNlabelString, reinterpret_cast<XtArgVal>(text.xmString()));
    labelArgs.add(XmNalignment, XmALIGNMENT_BEGINNING);
    labelArgs.add(XmNhighlightThickness, 0);
    labelArgs.add(XmNshadowThickness, 0);
    labelArgs.add(XmNmarginHeight, 0);
    labelArgs.add(XmNmarginWidth, 5);
    labelArgs.add(XmNfillOnArm, False);
    labelArgs.attachToForm("LRTB");
    label = RwCreateManagedWidget(XmCreateLabel, labelForm, "label", labelArgs);

    // The forms are managed from the inside out, after their children exist, so each one is laid
    // out with its contents known.
    XtManageChild(labelForm);
    XtManageChild(innerForm);
    XtManageChild(outerForm);
}

void RwIncDec::manage()
{
    if (container != nullptr)
        XtManageChild(container);
}

void RwIncDec::unmanage()
{
    if (container != nullptr)
        XtUnmanageChild(container);
}

void RwIncDec::setLabel(const RtStr& text)
{
    // Kept even without a label widget, since build reads it.
    labelText = text;
    if (label != nullptr)
        RwSetLabel(label, text.isNull() ? "" : text.c_str());
}

void RwIncDec::redrawArrows()
{
    // Clearing needs a window, which an unrealized widget does not have; such arrows get drawn
    // when they first appear.
    if (container == nullptr || !XtIsRealized(container))
        return;
    RwClearAndRedrawWidget(incButton);
    RwClearAndRedrawWidget(decButton);
}

void RwIncDec::containerDestroyed(Widget, XtPointer self, XtPointer)
{
    // Xt is already destroying the widgets, so they are just forgotten; the destructor then finds
    // no container and does not destroy it a second time.
    static_cast<RwIncDec*>(self)->forget();
}

void RwIncDec::incActivated(Widget, XtPointer self, XtPointer)
{
    RwIncDec* incDec = static_cast<RwIncDec*>(self);
    // Without a client function the press does nothing. The client gets this object as well as
    // clientData, so one function can serve several controls.
    if (incDec->incCallback != nullptr)
        incDec->incCallback(incDec, incDec->clientData);
}

void RwIncDec::decActivated(Widget, XtPointer self, XtPointer)
{
    RwIncDec* incDec = static_cast<RwIncDec*>(self);
    if (incDec->decCallback != nullptr)
        incDec->decCallback(incDec, incDec->clientData);
}
