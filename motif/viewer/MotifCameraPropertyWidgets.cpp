/*
 * Builds the Motif text fields for camera properties and known points, and sends camera edits to
 * an observer. Each camera field's callbacks carry a Binding with the object and the field id,
 * through which shared static functions reach report(). Bindings and fields refer to each other's
 * lifetime: the destructor withdraws the callbacks from living fields, and a field destroyed first
 * clears its own pointer. The setters skip fields that are null, so they have no effect before
 * build. Known-point fields get no callbacks here.
 */
#include "motif/viewer/MotifCameraPropertyWidgets.h"

#include <Xm/Form.h>
#include <Xm/TextF.h>

#include <cstdint>
#include <cstdio>

#include "motif/viewer/MotifFieldBuilders.h"
#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwTextField.h"

namespace {

typedef MotifCameraPropertyWidgets::Binding FieldBinding;

void changed(Widget, XtPointer binding, XtPointer)
{
    FieldBinding* b = static_cast<FieldBinding*>(binding);
    b->widgets->report(b->field, CameraPropertyWidgets::TextChanged, true);
}

void ended(Widget, XtPointer binding, XtPointer)
{
    FieldBinding* b = static_cast<FieldBinding*>(binding);
    b->widgets->report(b->field, CameraPropertyWidgets::EditingEnded, false);
}

// With the pointer cleared, the setters and the destructor skip the dead widget.
void fieldDestroyed(Widget, XtPointer binding, XtPointer)
{
    FieldBinding* b = static_cast<FieldBinding*>(binding);
    b->widgets->fields[b->field] = nullptr;
}

// A known-point field: label, then a 7-column field from the middle of the
// form to its right edge.
Widget createKnownField(MotifKnownPropertyWidgets& widgets, int type, Widget parent,
                        const RwArgList& args)
{
    static const char* const labels[4] = {"X", "Y", "Z", "Distance"};
    const char* label = type >= 0 && type < 4 ? labels[type] : "";
    static const char* const names[4] = {"xForm", "yForm", "zForm", "distanceForm"};
    const char* name = type >= 0 && type < 4 ? names[type] : "Form";
    Widget form = CreateForm(parent, name, args);
    CreateLabel(form, "label", label);
    RwArgList textArgs;
    textArgs.attachToPosition("L", 50);
    textArgs.attachToForm("R");
    Widget text = CreateTextField(form, "textField", 7, textArgs);
    // The slots follow the same order as labels and names, because type indexes all three: type 0
    // is labelled "X" and stored in xText. A type outside 0 to 3 still gets a form, but with an
    // empty label and no slot.
    Widget* slots[4] = {&widgets.xText, &widgets.yText, &widgets.zText, &widgets.distanceText};
    if (type >= 0 && type < 4)
        *slots[type] = text;
    XtManageChild(form);
    return form;
}

}  // namespace

// ---- MotifCameraPropertyWidgets ----

MotifCameraPropertyWidgets::MotifCameraPropertyWidgets() : observer(nullptr), settingText(false)
{
    for (int i = 0; i < FieldCount; ++i) {
        fields[i] = nullptr;
        // Xt keeps the address of this entry as client data once build has run, so the object must
        // stay where it is while its fields live.
        bindings[i] = Binding{this, i};
    }
}

MotifCameraPropertyWidgets::~MotifCameraPropertyWidgets()
{
    // Fields that outlive this object must not reach it.
    for (int i = 0; i < FieldCount; ++i) {
        Widget w = fields[i];
        if (w == nullptr)
            continue;
        // Xt removes a callback only when both function and client data match, so these pairs have
        // to mirror those added in build. The name field never got the two "ended" callbacks, and
        // removing a pair that is not there does nothing.
        XtRemoveCallback(w, XmNvalueChangedCallback, changed, &bindings[i]);
        XtRemoveCallback(w, XmNactivateCallback, ended, &bindings[i]);
        XtRemoveCallback(w, XmNlosingFocusCallback, ended, &bindings[i]);
        XtRemoveCallback(w, XmNdestroyCallback, fieldDestroyed, &bindings[i]);
    }
}

RtStr MotifCameraPropertyWidgets::fieldLabel(int id)
{
    const char* name = CameraPropertyWidgets::fieldName(id);
    // An id without a name is labelled "none:".
    RtStr label(name != nullptr ? name : "none");
    label += ":";
    return label;
}

Widget MotifCameraPropertyWidgets::field(int id) const
{
    return id >= 0 && id < FieldCount ? fields[id] : fields[Name];
}

void MotifCameraPropertyWidgets::setFieldText(int id, const RtStr& text)
{
    Widget w = field(id);
    if (w == nullptr)
        return;
    // Setting the text runs the value-changed callback before RwSetText returns. The flag is up
    // for just that time, so report() can tell this change from typing.
    settingText = true;
    RwSetText(w, text.isNull() ? "" : text.c_str());
    settingText = false;
}

void MotifCameraPropertyWidgets::setFieldEnabled(int id, bool enabled)
{
    Widget w = field(id);
    if (w == nullptr)
        return;
    RwSetTextFieldEditable(w, enabled);
    XtVaSetValues(w, XmNcursorPositionVisible, enabled ? True : False, nullptr);
}

RtStr MotifCameraPropertyWidgets::fieldText(int id)
{
    Widget w = field(id);
    return w != nullptr ? RwGetText(w) : RtStr();
}

// Only changes are held back while settingText is set; EditingEnded arrives with isChange false
// and passes. Without an observer the event is dropped after a note on stderr.
void MotifCameraPropertyWidgets::report(int id, int kind, bool isChange)
{
    // The change came from setFieldText.
    if (isChange && settingText)
        return;
    if (observer == nullptr) {
        std::fputs("CameraPropertyWidgets::Impl: No observer\n", stderr);
        return;
    }
    observer->fieldEvent(id, kind);
}

void MotifCameraPropertyWidgets::build(Widget propertyForm)
{
    // The name field reports text changes only. The others also report EditingEnded, both on Enter
    // and on losing the focus, so pressing Enter and then leaving a field sends it twice.
    const auto bind = [this](Widget w, int id) {
        FieldBinding* b = &bindings[id];
        XtAddCallback(w, XmNvalueChangedCallback, changed, b);
        if (id != Name) {
            XtAddCallback(w, XmNactivateCallback, ended, b);
            XtAddCallback(w, XmNlosingFocusCallback, ended, b);
        }
        XtAddCallback(w, XmNdestroyCallback, fieldDestroyed, b);
    };

    Widget nameForm =
        CreateNamedField(propertyForm, "nameForm", nullptr, fieldLabel(Name).c_str(), &fields[Name]);
    bind(fields[Name], Name);

    // One row of three side by side.
    const auto row = [&](const char* name, Widget above, int first) {
        // The row takes the ids first, first + 1 and first + 2, so the three ids of a group must
        // stay consecutive in the enumeration, starting at TX and RX.
        RwArgList args = TopAttachment(above);
        args.attachToForm("LR");
        Widget form = CreateForm(propertyForm, name, args);
        Widget left = nullptr;
        for (int id = first; id < first + 3; ++id) {
            RwArgList fieldArgs;
            // The first field has nothing to its left; each later one is attached to the form of
            // the field before it.
            if (left != nullptr)
                fieldArgs.attachTo("L", left);
            const MotifLabelledField f =
                CreateLabelledField(form, fieldLabel(id).c_str(), fieldArgs, 9);
            fields[id] = f.textField;
            bind(f.textField, id);
            left = f.form;
        }
        XtManageChild(form);
        return form;
    };
    // Each row hangs below the form passed as above, so the rows have to be created from top to
    // bottom.
    Widget translationForm = row("translationForm", nameForm, TX);
    Widget rotationForm = row("rotationForm", translationForm, RX);

    RwArgList intrinsicsArgs = TopAttachment(rotationForm);
    intrinsicsArgs.attachToForm("LR");
    Widget intrinsics = CreateForm(propertyForm, "intrinsicsForm", intrinsicsArgs);
    RwArgList innerArgs = TopAttachment(nullptr);
    innerArgs.attachToForm("LR");
    // The inner form has the same widget name as the outer one, so resource settings by that name
    // match both. It holds the two field-of-view fields side by side, and the remaining three are
    // stacked below it.
    Widget inner = CreateForm(intrinsics, "intrinsicsForm", innerArgs);
    const MotifLabelledField fovX = CreateLabelledField(inner, fieldLabel(FovX).c_str(), RwArgList(), 9);
    fields[FovX] = fovX.textField;
    bind(fovX.textField, FovX);
    RwArgList fovYArgs;
    fovYArgs.attachTo("L", fovX.form);
    const MotifLabelledField fovY = CreateLabelledField(inner, fieldLabel(FovY).c_str(), fovYArgs, 9);
    fields[FovY] = fovY.textField;
    bind(fovY.textField, FovY);
    XtManageChild(inner);
    Widget above = inner;
    for (int id : {PrincipalPointOffsetX, PrincipalPointOffsetY, SkewAngle}) {
        const MotifLabelledField f =
            CreateLabelledField(intrinsics, fieldLabel(id).c_str(), TopAttachment(above), 9);
        fields[id] = f.textField;
        bind(f.textField, id);
        above = f.form;
    }
    XtManageChild(intrinsics);
}

// ---- MotifCameraPropertyWidget ----

void MotifCameraPropertyWidget::setVisible(bool visible)
{
    if (propertyForm != nullptr)
        XtVaSetValues(propertyForm, XmNmappedWhenManaged, visible ? True : False, nullptr);
}

// ---- MotifKnownPropertyWidgets ----

MotifKnownPropertyWidgets::MotifKnownPropertyWidgets()
    : distancePage(nullptr), distanceText(nullptr), coordinatePage(nullptr), xText(nullptr),
      yText(nullptr), zText(nullptr)
{
}

// Both pages are attached to the top, left and right of the same form and so share its space. One
// call updates both, which keeps them from being mapped together: DistancePage maps the distance
// and unmaps the coordinates. Before build the null checks make it a no-op.
void MotifKnownPropertyWidgets::showPage(int page)
{
    if (distancePage != nullptr)
        XtVaSetValues(distancePage, XmNmappedWhenManaged, page == DistancePage ? True : False,
                      nullptr);
    if (coordinatePage != nullptr)
        XtVaSetValues(coordinatePage, XmNmappedWhenManaged,
                      page == CoordinatesPage ? True : False, nullptr);
}

void MotifKnownPropertyWidgets::setFieldText(WhichTextField which, const RtStr& text)
{
    // No settingText guard is needed as in the camera fields, because nothing here listens for
    // changes.
    Widget w = which == Y ? yText : which == Z ? zText : which == Distance ? distanceText : xText;
    if (w != nullptr)
        RwSetText(w, text.isNull() ? "" : text.c_str());
}

void MotifKnownPropertyWidgets::build(Widget propertyForm)
{
    RwArgList distanceArgs;
    distanceArgs.attachToForm("LRT");
    // The call returns the form as the page and also stores the text field in distanceText.
    distancePage = createKnownField(*this, Distance, propertyForm, distanceArgs);

    RwArgList coordArgs;
    coordArgs.attachToForm("LRTB");
    coordinatePage = CreateForm(propertyForm, "coordForm", coordArgs);
    Widget above = nullptr;
    // Each row goes below the previous one, so the order of this list is the order on screen.
    for (int type : {X, Y, Z}) {
        RwArgList args = TopAttachment(above);
        args.attachToForm("LR");
        above = createKnownField(*this, type, coordinatePage, args);
    }
    // Managed from the inside out, so that each form already has its children when it is laid out.
    XtManageChild(coordinatePage);
    XtManageChild(propertyForm);
}
