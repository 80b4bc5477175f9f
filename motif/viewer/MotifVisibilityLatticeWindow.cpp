/*
 * Builds the Motif widgets of the lattice dialog and connects them to the toolkit-neutral base
 * class, which addresses the number fields by integer ids. createChildArea stores each field's
 * text widget in its member and registers the field id as client data, so a single handler serves
 * all the fields. Edits and toggle changes go to the base class. Texts, error boxes and file
 * dialogs are handled by the overrides here, which look up the widget by its id. Until the widgets
 * exist, a text reads as a default RtStr and writing one has no effect.
 */
#include "motif/viewer/MotifVisibilityLatticeWindow.h"

#include <Xm/Form.h>
#include <Xm/ToggleB.h>

#include <cstdint>

#include "motif/viewer/MotifFieldBuilders.h"
#include "motif/viewer/MotifFileDialog.h"
#include "motif/viewer/MotifMenuBuilder.h"
#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/RwMessageBox.h"
#include "motif/widgets/RwTextField.h"

namespace {

const int kColumns = 6;

}  // namespace

// The widget members must start as null: fieldWidget and isEnabledChecked take null to mean that
// createChildArea has not run yet.
MotifVisibilityLatticeWindow::MotifVisibilityLatticeWindow()
    : enabledToggle(nullptr), minX(nullptr), maxX(nullptr), minY(nullptr), maxY(nullptr),
      minZ(nullptr), maxZ(nullptr), divsX(nullptr), divsY(nullptr), divsZ(nullptr),
      pointSize(nullptr), minDistance(nullptr), maxDistance(nullptr), minVisibility(nullptr),
      reportingError(false)
{
    setTitle("Visibility Lattice");
    setModality(0);
    // createChildArea puts the File menu into menuBar, so the bar is requested here, before the
    // dialog is created.
    setHasMenuBar(true);
}

MotifVisibilityLatticeWindow::~MotifVisibilityLatticeWindow() = default;

bool MotifVisibilityLatticeWindow::isCreated()
{
    return dialogWidget != nullptr;
}

bool MotifVisibilityLatticeWindow::isEnabledChecked()
{
    // Without a toggle the answer comes from the stored flag, so callers need not create the
    // window first.
    return enabledToggle != nullptr ? XmToggleButtonGetState(enabledToggle) == True : enabled;
}

Widget MotifVisibilityLatticeWindow::fieldWidget(int field) const
{
    switch (field) {
    case MinX: return minX;
    case MaxX: return maxX;
    case DivsX: return divsX;
    case MinY: return minY;
    case MaxY: return maxY;
    case DivsY: return divsY;
    case MinZ: return minZ;
    case MaxZ: return maxZ;
    case DivsZ: return divsZ;
    case PointSize: return pointSize;
    case MinDistance: return minDistance;
    case MaxDistance: return maxDistance;
    case MinVisibility: return minVisibility;
    default: return nullptr;
    }
}

void MotifVisibilityLatticeWindow::setFieldText(int field, const RtStr& text)
{
    // Ids without a widget are ignored, and a null text empties the field.
    if (Widget w = fieldWidget(field))
        RwSetText(w, text.isNull() ? "" : text.c_str());
}

RtStr MotifVisibilityLatticeWindow::fieldText(int field)
{
    Widget w = fieldWidget(field);
    return w != nullptr ? RwGetText(w) : RtStr();
}

void MotifVisibilityLatticeWindow::showFieldError(int field, const RtStr& message)
{
    Widget w = fieldWidget(field);
    // The flag stays up for the whole call, so a focus loss delivered while RwShowError runs finds
    // it set in textActivated. A field without a widget puts the box over the dialog instead.
    reportingError = true;
    RwShowError(w != nullptr ? w : dialogWidget, message.isNull() ? "" : message.c_str());
    reportingError = false;
}

void MotifVisibilityLatticeWindow::runFileDialog(const RtStr& title, const RtStr& directory,
                                                 const RtStr& pattern, const RtStr& path,
                                                 bool forSaving, void* clientData,
                                                 FileCallback callback)
{
    // Without the dialog there is no parent for the file dialog; the request is dropped and the
    // callback is not called.
    if (dialogWidget == nullptr)
        return;
    PrepareFileDialog(dialogWidget, fileDialog, "fileSelectionDialog", title.c_str(),
                      directory.c_str(), pattern.c_str(), path);
    RunFileDialog(fileDialog, clientData, callback, forSaving);
}

// Returns the form around label and text, which neighbours attach to, while the text widget itself
// goes to *text. A null left or above adds no attachment on that side.
Widget MotifVisibilityLatticeWindow::createField(Widget parent, int field, Widget left,
                                                 Widget above, Widget* text)
{
    RwArgList args;
    if (left != nullptr)
        args.attachTo("L", left);
    if (above != nullptr)
        args.attachTo("T", above);
    const MotifLabelledField made = CreateLabelledField(parent, fieldLabel(field), args, kColumns);
    *text = made.textField;
    // The id travels inside the pointer value itself, widened through intptr_t, so there is no
    // storage to keep alive or free.
    const XtPointer id = reinterpret_cast<XtPointer>(static_cast<intptr_t>(field));
    addCallback(made.textField, XmNactivateCallback, &MotifVisibilityLatticeWindow::textActivated,
                id);
    // Leaving the field then takes the same path as Return, through textActivated.
    RwAddFocusLossActivate(made.textField, nullptr);
    return made.form;
}

// Works from top to bottom, because each row attaches to the widget created just before it.
void MotifVisibilityLatticeWindow::createChildArea(Widget area)
{
    const MotifPulldown file = CreatePulldown(menuBar, "File");
    CreateMenuEntry<VisibilityLatticeWindow>(this, file.pulldown, "Import...",
                                             &VisibilityLatticeWindow::importSettings);
    CreateMenuEntry<VisibilityLatticeWindow>(this, file.pulldown, "Export...",
                                             &VisibilityLatticeWindow::exportSettings);
    XtManageChild(menuBar);

    RwArgList toggleArgs;
    toggleArgs.attachToForm("LT");
    enabledToggle = RwCreateManagedWidget(XmCreateToggleButton, area, "Enabled", toggleArgs);
    addValueChangedCallback(enabledToggle, &MotifVisibilityLatticeWindow::toggleChanged, nullptr);

    Widget pointSizeForm = createField(area, PointSize, nullptr, enabledToggle, &pointSize);

    Widget distanceForm = CreateForm(area, "distanceForm", TopAttachment(pointSizeForm));
    Widget minDistanceForm = createField(distanceForm, MinDistance, nullptr, nullptr, &minDistance);
    createField(distanceForm, MaxDistance, minDistanceForm, nullptr, &maxDistance);
    XtManageChild(distanceForm);

    Widget visibilityForm = createField(area, MinVisibility, nullptr, distanceForm, &minVisibility);

    // One row per axis, all three named "xForm".
    Widget* rows[3][3] = {{&minX, &maxX, &divsX}, {&minY, &maxY, &divsY}, {&minZ, &maxZ, &divsZ}};
    Widget above = visibilityForm;
    for (int axis = 0; axis < 3; ++axis) {
        Widget row = CreateRowForm(area, "xForm", above);
        Widget left = nullptr;
        // The field id is computed, so the enum must number the axes row by row as minimum,
        // maximum, divisions, starting at 0. For example axis 1 and i 2 give id 5, which has to be
        // DivsY because rows[1][2] is &divsY.
        for (int i = 0; i < 3; ++i)
            left = createField(row, axis * 3 + i, left, nullptr, rows[axis][i]);
        XtManageChild(row);
        above = row;
    }
}

void MotifVisibilityLatticeWindow::toggleChanged(XtPointer, XtPointer)
{
    enabledToggled();
}

void MotifVisibilityLatticeWindow::textActivated(XtPointer field, XtPointer)
{
    // The error box takes the focus from the field it reports on; that loss
    // must not report the same text again.
    if (reportingError)
        return;
    handleTextActivated(static_cast<int>(reinterpret_cast<intptr_t>(field)));
}
