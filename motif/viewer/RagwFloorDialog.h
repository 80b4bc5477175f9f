// The Motif floor dialog: a modeless "Floor Preferences" window that edits
// the scene's floor. Every change applies at once through the change
// callback; the viewer copies the values into the floor there.
#ifndef RAGW_FLOOR_DIALOG_H
#define RAGW_FLOOR_DIALOG_H

#include <Xm/Xm.h>

#include <cstdint>

#include "motif/viewer/RgwColorBtn.h"
#include "motif/widgets/RwDialogBase.h"
#include "motif/widgets/RwOptionMenu.h"
#include "motif/widgets/RwRowColumnForm.h"
#include "motif/widgets/RwThumbWheelText.h"
#include "viewer/RaguFloorDialog.h"

class RagwFloorDialog : public RaguFloorDialog, public RwDialog<RagwFloorDialog>
{
public:
    typedef void (*ChangeCallback)(RagwFloorDialog* dialog, void* data);

    // A text beside a scale; the text confirms with Return.
    struct SizeRow {
        RagwFloorDialog* owner;
        Widget form;
        Widget scale;
        Widget text;
    };

    class MotifWidgets : public RaguFloorDialog::Widgets
    {
    public:
        explicit MotifWidgets(RagwFloorDialog* owner) : dialog(owner) {}

        void setOffsetLabel(int which, const RtStr& text) override;
        int automaticSizingIndex() const override;
        void setAutomaticSizingIndex(int index) override;

        RagwFloorDialog* dialog;
        RwOptionMenu automaticSizingMenu;  // built only when there are options
    };

    // Feet for the surface, inches for the grid.
    enum {
        kMinSurfaceFeet = 1,
        kMaxSurfaceFeet = 1000,
        kSurfaceScaleStep = 10,
        kMinGridInches = 1,
        kMaxGridInches = 250,
        kGridScaleStep = 12,
    };

    RagwFloorDialog();
    ~RagwFloorDialog() override;

    // ---- RaguFloorDialog ----
    bool isCreated() const override;
    void setFromFloor(const RagFloor& floor) override;
    bool displaySurface() const override;
    bool displayGrid() const override;
    void setSurfaceSize(int feet) override;
    int surfaceWidth() const override;
    int surfaceDepth() const override;
    void setSurfaceWidth(int feet) override;
    void setSurfaceDepth(int feet) override;
    int gridSpacing() const override;
    int32_t surfaceColor() const override;
    int32_t gridColor() const override;
    float rightOffset() const override;
    float upOffset() const override;
    float forwardOffset() const override;
    // Also the dialog's own show.
    void show() override { refreshAndShow(); }
    Widgets& widgets() override { return *motifWidgets; }
    const Widgets& widgets() const override { return *motifWidgets; }

    // ---- the dialog ----
    virtual void refreshAndShow();
    virtual void hideAll();
    void hide() override { hideAll(); }
    void createChildArea(Widget childArea) override;

    // The viewer creates it as "floorOptionsDlg".
    void create(Widget parent, const char* name);

    // Validates the three texts again, then calls the change callback.
    void apply();

    Widget displaySurfaceToggle;
    SizeRow widthRow;
    SizeRow depthRow;
    Widget displayGridToggle;
    Widget gridScaleForm;
    Widget gridText;
    Widget gridScale;
    RwRowColumnForm offsetRowForm;
    RwThumbWheelText rightOffsetField;
    RwThumbWheelText upOffsetField;
    RwThumbWheelText forwardOffsetField;
    RgwColorBtn surfaceColorButton;
    RgwColorBtn gridColorButton;
    ChangeCallback changeCallback;
    MotifWidgets* motifWidgets;

private:
    // The "Display" toggle at the left of the form and the colour button at
    // its right; the toggle.
    Widget createDisplayRow(Widget form, const char* toggleName, RgwColorBtn& button,
                            const char* buttonName, const char* chooserTitle);
    Widget createSizeRow(Widget parent, Widget above, SizeRow& row, const char* title);
    void createGridRow(Widget parent, Widget above);
    void createOffsetField(RwThumbWheelText& field, Widget parent, const char* name,
                           const char* label, Widget above);
    void setRowValue(SizeRow& row, int feet);
    int rowValue(const SizeRow& row) const;
    bool takeRowText(SizeRow& row);
    bool takeGridText();

    void toggleChanged(XtPointer, XtPointer);
    void sizeTextActivated(XtPointer row, XtPointer);
    void sizeScaleChanged(XtPointer row, XtPointer callData);
    void gridTextActivated(XtPointer, XtPointer);
    void gridScaleChanged(XtPointer, XtPointer callData);
};

#endif
