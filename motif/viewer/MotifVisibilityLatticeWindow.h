// The Motif form of the visibility lattice window: a modeless "Visibility
// Lattice" dialog with a File menu for importing and exporting settings, the
// "Enabled" toggle and thirteen number fields. Return in a field, or leaving
// it, validates the field.
#ifndef MOTIF_VISIBILITY_LATTICE_WINDOW_H
#define MOTIF_VISIBILITY_LATTICE_WINDOW_H

#include <Xm/Xm.h>

#include "motif/widgets/RwDialogBase.h"
#include "motif/widgets/RwFSDialog.h"
#include "viewer/VisibilityLatticeWindow.h"

class MotifVisibilityLatticeWindow : public VisibilityLatticeWindow,
                                     public RwDialog<MotifVisibilityLatticeWindow>
{
public:
    MotifVisibilityLatticeWindow();
    ~MotifVisibilityLatticeWindow() override;

    // ---- VisibilityLatticeWindow ----
    bool isCreated() override;
    // Also the dialog's own show.
    void show() override { RwDialogBase::show(); }
    bool isEnabledChecked() override;
    void setFieldText(int field, const RtStr& text) override;
    RtStr fieldText(int field) override;
    void showFieldError(int field, const RtStr& message) override;
    void runFileDialog(const RtStr& title, const RtStr& directory, const RtStr& pattern,
                       const RtStr& path, bool forSaving, void* clientData,
                       FileCallback callback) override;

    void createChildArea(Widget childArea) override;

    // The text field of a field id; null for other ids and before the
    // widgets exist.
    Widget fieldWidget(int field) const;

    // The lattice's settings; the dialog's own stay RwDialogBase::settings.
    using VisibilityLatticeWindow::settings;

    Widget enabledToggle;
    Widget minX, maxX, minY, maxY, minZ, maxZ;
    Widget divsX, divsY, divsZ;
    Widget pointSize, minDistance, maxDistance, minVisibility;
    RwFSDialog fileDialog;

private:
    bool reportingError;

    Widget createField(Widget parent, int field, Widget left, Widget above, Widget* text);
    void toggleChanged(XtPointer, XtPointer);
    void textActivated(XtPointer field, XtPointer);
};

#endif
