/*
 * Presents the surface, grid and offsets of a floor as widgets and reports user changes through
 * changeCallback. The scales hold the sizes and the grid spacing, and the text beside each scale
 * is a second way to enter its number. Reactions to the user end in apply, which first takes over
 * the texts and then calls the owner, who can read the new state through the getters. In the other
 * direction, setFromFloor loads a RagFloor into the widgets. Widget pointers are null until
 * createChildArea has run, and the getters that depend on them fall back to defaults until then.
 */
#include "motif/viewer/RagwFloorDialog.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/Scale.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <cmath>

#include "animgraphics/RagFloor.h"
#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/RwTextField.h"
#include "motif/widgets/RwWidgetName.h"
#include "motif/widgets/RwXmStr.h"

namespace {

int topOffset()
{
    return RwCompactLayout() ? 5 : 10;
}

int clampInt(int value, int min, int max)
{
    return value < min ? min : (value > max ? max : value);
}

// Floor values are floats from anywhere (a file, the scene): clamp before
// converting, so that a NaN or a huge size cannot overflow the int.
int truncatedInRange(float value, int min, int max)
{
    // The negated test also catches NaN, which compares false with everything and so becomes min.
    // With limits 1 and 500, 12.9 gives 12, 0.4 gives 1 and 1e20 gives 500; only a value already
    // known to fit reaches the conversion.
    if (!(value >= float(min)))
        return min;
    if (value >= float(max))
        return max;
    return int(value);
}

// The text, trimmed of blanks, as a whole number within [min, max].
bool parseWhole(const RtStr& text, int min, int max, int* out)
{
    // Trimming works in place, so it is done on a copy; a null text is treated as empty.
    RtStr t(text.isNull() ? "" : text.c_str());
    t.trimLeft();
    t.trimRight();
    int value = 0;
    // A number outside the range is refused, not clamped, and *out is left untouched on failure.
    // With limits 1 and 500, " 12 " yields 12, while a blank text, "abc" and "900" are rejected.
    if (t.length() == 0 || !t.toInt(value) || value < min || value > max)
        return false;
    *out = value;
    return true;
}

// Returns the frame unmanaged: the caller fills it first and then manages it. A null above
// attaches it to the top of the parent form, otherwise it hangs below that widget.
Widget createFrame(Widget parent, const char* name, const char* titleName, const char* title,
                   Widget above, bool withMargin)
{
    RwArgList args;
    args.add(XmNresizePolicy, XmRESIZE_NONE);
    args.add(XmNshadowType, XmSHADOW_ETCHED_IN);
    args.add(XmNshadowThickness, 2);
    args.attachToForm("LR");
    if (withMargin)
        args.add(XmNmarginWidth, 5);
    if (above != nullptr)
        args.attachTo("T", above, topOffset());
    else
        args.attachToForm("T");
    Widget frame = RwCreateWidget(XmCreateFrame, parent, name, args);

    RwArgList labelArgs;
    labelArgs.add(XmNlabelString, reinterpret_cast<XtArgVal>(labelArgs.addXmString(title)));
    // Makes the frame draw the label in its border as the title; the frame's other child remains
    // its content.
    labelArgs.add(XmNchildType, XmFRAME_TITLE_CHILD);
    RwCreateManagedWidget(XmCreateLabel, frame, titleName, labelArgs);
    return frame;
}

// The colour buttons, offset fields and sizing menu call plain functions with a user pointer. This
// function and the next two turn that pointer back into the dialog, so it must have been
// registered as a RagwFloorDialog*.
void colorChanged(RgwColorBtn*, void* dialog)
{
    static_cast<RagwFloorDialog*>(dialog)->apply();
}

void offsetChanged(RuThumbWheelText*, void* dialog)
{
    static_cast<RagwFloorDialog*>(dialog)->apply();
}

void automaticSizingChosen(void* dialog)
{
    static_cast<RagwFloorDialog*>(dialog)->apply();
}

void setTextInt(Widget text, int value)
{
    RtStr s;
    s.format("%d", value);
    // Motif copies the string, so the local may go out of scope; the cast only satisfies the
    // non-const parameter. The dialog registers activate callbacks on these texts, not
    // value-changed ones, so rewriting a text does not lead back into its handlers.
    XmTextSetString(text, const_cast<char*>(s.c_str()));
    XmTextSetInsertionPosition(text, XmTextGetLastPosition(text));
}

// The fallback stands in while the scale does not exist, which lets the getters be called before
// creation.
int scaleValue(Widget scale, int fallback)
{
    if (scale == nullptr)
        return fallback;
    int value = fallback;
    XmScaleGetValue(scale, &value);
    return value;
}

// A text at the right of the form and a scale of [min, max] filling the rest.
void createTextAndScale(Widget form, const char* textName, const char* scaleName,
                        const char* title, int min, int max, int step, Widget* text,
                        Widget* scale)
{
    // The text has to be created first, because the scale attaches its right side to it.
    RwArgList textArgs;
    textArgs.add(XmNcolumns, 7);
    textArgs.add(XmNshadowThickness, RwShadowThickness());
    textArgs.add(XmNhighlightThickness, RwHighlightThickness());
    textArgs.add(XmNeditMode, XmSINGLE_LINE_EDIT);
    textArgs.attachToForm("RT");
    *text = RwCreateManagedWidget(XmCreateText, form, textName, textArgs);
    RwSetTextEditable(*text, true);

    RwArgList scaleArgs;
    scaleArgs.add(XmNtitleString, reinterpret_cast<XtArgVal>(scaleArgs.addXmString(title)));
    scaleArgs.add(XmNshadowThickness, RwShadowThickness());
    scaleArgs.add(XmNhighlightThickness, RwHighlightThickness());
    scaleArgs.add(XmNorientation, XmHORIZONTAL);
    scaleArgs.add(XmNminimum, min);
    scaleArgs.add(XmNmaximum, max);
    // Applies to jumps by a larger increment, such as a click in the trough; dragging can still
    // stop at values in between.
    scaleArgs.add(XmNscaleMultiple, step);
    // The scale starts at its minimum, the same value that scaleValue's callers pass as fallback
    // for a missing scale.
    scaleArgs.add(XmNvalue, min);
    scaleArgs.attachToForm("L");
    scaleArgs.attachTo("R", *text, 5);
    scaleArgs.attachToForm("TB");
    *scale = RwCreateManagedWidget(XmCreateScale, form, scaleName, scaleArgs);
}

// A valid text moves the scale; an invalid one is rewritten from it.
bool takeScaleText(Widget text, Widget scale, int min, int max)
{
    if (text == nullptr)
        return false;
    int value = 0;
    if (parseWhole(RwTextGetString(text), min, max, &value)) {
        // XmScaleSetValue calls no callbacks, so the caller has to invoke apply itself if the
        // owner should hear of the new value. The accepted text is left as typed, including any
        // blanks around the number.
        XmScaleSetValue(scale, value);
        return true;
    }
    // With limits 1 to 500 and the scale at 40, a text of "abc" or "900" turns back into "40".
    // False therefore means that the scale did not move.
    setTextInt(text, scaleValue(scale, min));
    return false;
}

}  // namespace

// ---- MotifWidgets ----

void RagwFloorDialog::MotifWidgets::setOffsetLabel(int which, const RtStr& text)
{
    // The order is the meaning of which: 0 right, 1 up, 2 forward. setFromFloor relies on it, and
    // other numbers are ignored.
    RwThumbWheelText* fields[3] = {&dialog->rightOffsetField, &dialog->upOffsetField,
                                   &dialog->forwardOffsetField};
    if (which < 0 || which > 2)
        return;
    fields[which]->setLabel(text);
}

int RagwFloorDialog::MotifWidgets::automaticSizingIndex() const
{
    // Zero is also the index of the first option, so the result alone does not tell whether a menu
    // exists. There is none before creation or when no options were supplied.
    return automaticSizingMenu.optionMenu != nullptr ? automaticSizingMenu.value() : 0;
}

void RagwFloorDialog::MotifWidgets::setAutomaticSizingIndex(int index)
{
    if (automaticSizingMenu.optionMenu != nullptr)
        automaticSizingMenu.setValue(index);
}

// ---- RagwFloorDialog ----

namespace {

RuThumbWheelTextParams offsetParams()
{
    return RuThumbWheelTextParams();  // integer mode, no label
}

}  // namespace

// Each size row carries a pointer back to this dialog. All the widget pointers start as null,
// which the getters and setters read as not created yet.
RagwFloorDialog::RagwFloorDialog()
    : displaySurfaceToggle(nullptr), widthRow{this, nullptr, nullptr, nullptr},
      depthRow{this, nullptr, nullptr, nullptr}, displayGridToggle(nullptr),
      gridScaleForm(nullptr), gridText(nullptr), gridScale(nullptr),
      rightOffsetField(offsetParams()), upOffsetField(offsetParams()),
      forwardOffsetField(offsetParams()), changeCallback(nullptr),
      motifWidgets(new MotifWidgets(this))
{
    setTitle("Floor Preferences");
    setButtons(RwCloseButtons);
    setModality(0);
    setGrowResize(true);
}

RagwFloorDialog::~RagwFloorDialog()
{
    delete motifWidgets;
    motifWidgets = nullptr;
    // The row form outlives this object until the dialog's widget goes.
    offsetRowForm.detach();
}

void RagwFloorDialog::create(Widget parent, const char* name)
{
    RwArgList args;
    args.add(XmNresizePolicy, XmRESIZE_NONE);
    args.add(XmNwidth, 400);
    RwDialogBase::create(parent, name, args);
}

bool RagwFloorDialog::isCreated() const
{
    return dialogWidget != nullptr;
}

Widget RagwFloorDialog::createDisplayRow(Widget form, const char* toggleName, RgwColorBtn& button,
                                         const char* buttonName, const char* chooserTitle)
{
    RwArgList toggleArgs;
    toggleArgs.add(XmNlabelString, reinterpret_cast<XtArgVal>(toggleArgs.addXmString("Display")));
    toggleArgs.add(XmNhighlightThickness, RwHighlightThickness());
    // Starts switched on, in agreement with displaySurface and displayGrid, which answer true
    // while there is no toggle.
    toggleArgs.add(XmNset, True);
    toggleArgs.attachToForm("LT");
    Widget toggle = RwCreateManagedWidget(XmCreateToggleButton, form, toggleName, toggleArgs);
    addCallback(toggle, XmNvalueChangedCallback, &RagwFloorDialog::toggleChanged, nullptr);

    button.setButtonLabel("Color...");
    button.setChooserTitle(chooserTitle);
    button.swatchKind = 0;
    button.chooserButtons = 4;
    RwArgList buttonArgs;
    buttonArgs.attachToForm("RT");
    button.create(form, buttonName, buttonArgs);
    button.changeCallback = colorChanged;
    button.userData = this;
    button.manage();
    return toggle;
}

Widget RagwFloorDialog::createSizeRow(Widget parent, Widget above, SizeRow& row, const char* title)
{
    RwArgList formArgs;
    formArgs.add(XmNresizePolicy, XmRESIZE_NONE);
    formArgs.attachToForm("LR");
    formArgs.attachTo("T", above, topOffset());
    row.form = RwCreateWidget(XmCreateForm, parent, "surfaceScaleForm", formArgs);

    RtStr scaleTitle(title);
    scaleTitle += " (Feet)";
    createTextAndScale(row.form, "surfaceText", "surfaceScale", scaleTitle.c_str(), kMinSurfaceFeet,
                       kMaxSurfaceFeet, kSurfaceScaleStep, &row.text, &row.scale);

    // Width and depth share their handlers, and the row passed as client data tells them apart. It
    // must live as long as the widgets, which holds because widthRow and depthRow are members of
    // the dialog.
    addCallback(row.text, XmNactivateCallback, &RagwFloorDialog::sizeTextActivated, &row);
    addCallback(row.scale, XmNvalueChangedCallback, &RagwFloorDialog::sizeScaleChanged, &row);
    // With the drag callback as well, the text and the owner follow the slider while it moves, not
    // just when it is released.
    addCallback(row.scale, XmNdragCallback, &RagwFloorDialog::sizeScaleChanged, &row);
    XtManageChild(row.form);
    return row.form;
}

void RagwFloorDialog::createGridRow(Widget parent, Widget above)
{
    RwArgList formArgs;
    formArgs.add(XmNresizePolicy, XmRESIZE_NONE);
    // This is the last row of its form, so it is attached at the bottom too.
    formArgs.attachToForm("LRB");
    formArgs.attachTo("T", above, topOffset());
    gridScaleForm = RwCreateWidget(XmCreateForm, parent, "gridScaleForm", formArgs);

    createTextAndScale(gridScaleForm, "gridText", "gridScale", "Spacing (Inches)", kMinGridInches,
                       kMaxGridInches, kGridScaleStep, &gridText, &gridScale);

    addCallback(gridText, XmNactivateCallback, &RagwFloorDialog::gridTextActivated, nullptr);
    addCallback(gridScale, XmNvalueChangedCallback, &RagwFloorDialog::gridScaleChanged, nullptr);
    addCallback(gridScale, XmNdragCallback, &RagwFloorDialog::gridScaleChanged, nullptr);
    XtManageChild(gridScaleForm);
}

void RagwFloorDialog::createOffsetField(RwThumbWheelText& field, Widget parent, const char* name,
                                        const char* label, Widget above)
{
    // A label given before the widgets exist is kept.
    if (field.label.isNull() || field.label.length() == 0)
        field.label = label;
    field.columns = RtNullable<int32_t>(10);
    field.shiftMultiplier = 10.0f;
    field.controlMultiplier = 100.0f;
    field.valueChanged = {offsetChanged, this};
    RwArgList args;
    args.attachToForm("L");
    if (above != nullptr)
        args.attachTo("T", above);
    else
        args.attachToForm("T");
    field.create(parent, name, args);
    field.show();
}

// Builds the three frames from top to bottom, each attached below the previous one. Containers are
// managed after their children have been created, so that they are laid out with their contents in
// place.
void RagwFloorDialog::createChildArea(Widget area)
{
    // Surface.
    Widget surfaceFrame = createFrame(area, "surfaceFrame", "surfaceLabel", "Surface", nullptr, true);
    RwArgList surfaceFormArgs;
    surfaceFormArgs.add(XmNresizePolicy, XmRESIZE_NONE);
    Widget surfaceForm = RwCreateWidget(XmCreateForm, surfaceFrame, "surfaceForm", surfaceFormArgs);

    Widget sizingMenu = nullptr;
    // The options must be set before the dialog is created, since the menu is built only here.
    // Without any, the row below attaches directly to the top of the form.
    if (automaticSizingOptions.count > 0) {
        // The entry tables need their texts for the build only.
        const int n = automaticSizingOptions.count;
        RtDArray<RtStr> names;
        RtDArray<RwOptionMenu::OptionsEntry> table;
        for (int i = 0; i < n; ++i) {
            RtStr name = RwWidgetNameFromLabel(automaticSizingOptions[i].label);
            name += "Button";
            names.append(name);
        }
        // A separate loop, because the table keeps raw pointers into names: appending a further
        // name could reallocate the array and leave earlier pointers dangling. Both arrays must
        // stay alive until buildAndManage returns.
        for (int i = 0; i < n; ++i)
            table.append(RwOptionMenu::OptionsEntry{automaticSizingOptions[i].label.c_str(),
                                                    names[i].c_str(), int32_t(i)});
        // "Off" gets the value after the last option, so with two options the values are 0 and 1,
        // and Off is 2. The null entry after it ends the table.
        table.append(RwOptionMenu::OptionsEntry{"Off", "offButton", int32_t(n)});
        table.append(RwOptionMenu::OptionsEntry{nullptr, nullptr, 0});
        RwArgList menuArgs;
        menuArgs.attachToForm("LT");
        RwOptionMenu& menu = motifWidgets->automaticSizingMenu;
        menu.buildAndManage(surfaceForm, "surfaceSizeModeComboBox", "Automatic Sizing",
                            &table[0], menuArgs);
        menu.changeCallback = automaticSizingChosen;
        menu.userData = this;
        sizingMenu = menu.form;
    }

    RwArgList topArgs;
    topArgs.attachToForm("LR");
    if (sizingMenu != nullptr)
        topArgs.attachTo("T", sizingMenu);
    else
        topArgs.attachToForm("T");
    Widget surfaceTopForm = RwCreateWidget(XmCreateForm, surfaceForm, "surfaceTopForm", topArgs);
    displaySurfaceToggle = createDisplayRow(surfaceTopForm, "displaySurfaceToggle",
                                            surfaceColorButton, "surfaceColorBtn", "Surface Color");
    XtManageChild(surfaceTopForm);

    Widget widthForm = createSizeRow(surfaceForm, surfaceTopForm, widthRow, "Width");
    createSizeRow(surfaceForm, widthForm, depthRow, "Depth");
    XtManageChild(surfaceForm);
    XtManageChild(surfaceFrame);

    // Grid.
    Widget gridFrame = createFrame(area, "gridFrame", "gridLabel", "Grid", surfaceFrame, true);
    Widget gridForm = RwCreateWidget(XmCreateForm, gridFrame, "gridForm");
    RwArgList gridTopArgs;
    gridTopArgs.attachToForm("LRT");
    Widget gridTopForm = RwCreateWidget(XmCreateForm, gridForm, "gridTopForm", gridTopArgs);
    displayGridToggle = createDisplayRow(gridTopForm, "displayGridToggle", gridColorButton,
                                         "gridColorBtn", "Grid Color");
    XtManageChild(gridTopForm);
    createGridRow(gridForm, gridTopForm);
    XtManageChild(gridForm);
    XtManageChild(gridFrame);

    // Offsets.
    Widget offsetFrame =
        createFrame(area, "gridOffsetFrame", "offsetLabel", "Offset (Inches)", gridFrame, false);
    // The name repeats that of the form in the grid frame; resource settings can still tell them
    // apart by the name of the enclosing frame.
    Widget offsetForm = RwCreateWidget(XmCreateForm, offsetFrame, "gridForm");
    RwArgList innerArgs;
    innerArgs.attachToForm("LRTB", 5);
    Widget innerForm = RwCreateWidget(XmCreateForm, offsetForm, "offsetInnerForm", innerArgs);
    RwArgList rowArgs;
    rowArgs.attachToForm("LRTB");
    offsetRowForm.create(innerForm, "offsetSB", rowArgs);
    Widget fieldsForm = RwCreateWidget(XmCreateForm, offsetRowForm.form, "offsetSBForm");
    // Each field attaches below the form of the one before it, so the order of these three calls
    // is also the order on screen.
    createOffsetField(rightOffsetField, fieldsForm, "rightOffsetTWT", "X:", nullptr);
    createOffsetField(upOffsetField, fieldsForm, "upOffsetTWT", "Y:", rightOffsetField.form);
    createOffsetField(forwardOffsetField, fieldsForm, "forwardOffsetTWT", "Z:", upOffsetField.form);
    XtManageChild(fieldsForm);
    offsetRowForm.show();
    XtManageChild(innerForm);
    XtManageChild(offsetForm);
    XtManageChild(offsetFrame);

    // The scales exist by now, so the texts start out with the same numbers as the scales.
    setTextInt(widthRow.text, rowValue(widthRow));
    setTextInt(depthRow.text, rowValue(depthRow));
    setTextInt(gridText, gridSpacing());
}

// ---- Values ----

bool RagwFloorDialog::displaySurface() const
{
    return displaySurfaceToggle == nullptr || XmToggleButtonGetState(displaySurfaceToggle);
}

bool RagwFloorDialog::displayGrid() const
{
    return displayGridToggle == nullptr || XmToggleButtonGetState(displayGridToggle);
}

int RagwFloorDialog::rowValue(const SizeRow& row) const
{
    return scaleValue(row.scale, kMinSurfaceFeet);
}

void RagwFloorDialog::setRowValue(SizeRow& row, int feet)
{
    if (row.scale == nullptr)
        return;
    // The value is clamped because a scale accepts only positions within its limits. The text is
    // then written from the scale, so a request above the maximum shows the maximum in both
    // places.
    XmScaleSetValue(row.scale, clampInt(feet, kMinSurfaceFeet, kMaxSurfaceFeet));
    setTextInt(row.text, rowValue(row));
}

void RagwFloorDialog::setSurfaceSize(int feet)
{
    setSurfaceWidth(feet);
    setSurfaceDepth(feet);
}

int RagwFloorDialog::surfaceWidth() const
{
    return rowValue(widthRow);
}

int RagwFloorDialog::surfaceDepth() const
{
    return rowValue(depthRow);
}

void RagwFloorDialog::setSurfaceWidth(int feet)
{
    setRowValue(widthRow, feet);
}

void RagwFloorDialog::setSurfaceDepth(int feet)
{
    setRowValue(depthRow, feet);
}

int RagwFloorDialog::gridSpacing() const
{
    return scaleValue(gridScale, kMinGridInches);
}

int32_t RagwFloorDialog::surfaceColor() const
{
    // Comes from the button object, not from a widget, so no null test is needed here.
    return surfaceColorButton.color;
}

int32_t RagwFloorDialog::gridColor() const
{
    return gridColorButton.color;
}

float RagwFloorDialog::rightOffset() const
{
    return rightOffsetField.floatValue();
}

float RagwFloorDialog::upOffset() const
{
    return upOffsetField.floatValue();
}

float RagwFloorDialog::forwardOffset() const
{
    return forwardOffsetField.floatValue();
}

void RagwFloorDialog::setFromFloor(const RagFloor& floor)
{
    // The final False suppresses the value-changed callback; otherwise loading a floor would run
    // apply and report to the owner as if the user had clicked.
    if (displaySurfaceToggle != nullptr)
        XmToggleButtonSetState(displaySurfaceToggle, floor.drawSurface ? True : False, False);
    if (displayGridToggle != nullptr)
        XmToggleButtonSetState(displayGridToggle, floor.drawGrid ? True : False, False);
    rightOffsetField.setFloatValue(floor.offsetA);
    upOffsetField.setFloatValue(floor.up_offset);
    forwardOffsetField.setFloatValue(floor.offsetB);
    // Inches to whole feet, truncated.
    setSurfaceWidth(truncatedInRange((floor.maxA - floor.minA) / 12.0f, kMinSurfaceFeet,
                                     kMaxSurfaceFeet));
    // For example, minB -125 and maxB 125 span 250 inches, or 20.83 feet, which becomes 20 if the
    // limits allow it.
    setSurfaceDepth(truncatedInRange((floor.maxB - floor.minB) / 12.0f, kMinSurfaceFeet,
                                     kMaxSurfaceFeet));
    // The spacing is in inches on both sides, so it is only truncated and limited, not divided by
    // 12.
    if (gridScale != nullptr)
        XmScaleSetValue(gridScale, truncatedInRange(floor.gridSpacing, kMinGridInches,
                                                    kMaxGridInches));
    surfaceColorButton.setColor(floor.surfaceColor);
    gridColorButton.setColor(floor.gridColor);
    // The three offsets keep their fields whichever axis points up; only the labels change. With
    // upAxis 1 the fields read X, Y, Z, with any other value Y, Z, X, so the middle field always
    // names the up axis.
    const bool yUp = floor.upAxis == 1;
    motifWidgets->setOffsetLabel(0, yUp ? "X:" : "Y:");
    motifWidgets->setOffsetLabel(1, yUp ? "Y:" : "Z:");
    motifWidgets->setOffsetLabel(2, yUp ? "Z:" : "X:");
}

// ---- Showing ----

void RagwFloorDialog::refreshAndShow()
{
    // Rewrites the texts from the scales before the dialog appears. This matters because apply
    // reads the texts as input, and an outdated one would move its scale back. One null test is
    // enough, as createChildArea creates all these widgets together.
    if (widthRow.text != nullptr) {
        setTextInt(widthRow.text, rowValue(widthRow));
        setTextInt(depthRow.text, rowValue(depthRow));
        setTextInt(gridText, gridSpacing());
    }
    RwDialogBase::show();
}

void RagwFloorDialog::hideAll()
{
    RwDialogBase::hide();
    // Each colour button can have a chooser of its own open, and it is closed here so that it does
    // not stay on screen after the dialog has gone.
    if (surfaceColorButton.isChooserShown())
        surfaceColorButton.hideChooser();
    if (gridColorButton.isChooserShown())
        gridColorButton.hideChooser();
}

// ---- Reactions ----

bool RagwFloorDialog::takeRowText(SizeRow& row)
{
    return takeScaleText(row.text, row.scale, kMinSurfaceFeet, kMaxSurfaceFeet);
}

bool RagwFloorDialog::takeGridText()
{
    return takeScaleText(gridText, gridScale, kMinGridInches, kMaxGridInches);
}

void RagwFloorDialog::apply()
{
    // The texts come first, so that a number typed without Return still counts when the user goes
    // on to, say, click a toggle. The results can be ignored: a refused text has already been
    // rewritten from its scale.
    takeRowText(widthRow);
    takeRowText(depthRow);
    takeGridText();
    if (changeCallback != nullptr)
        changeCallback(this, callbackData);
}

void RagwFloorDialog::toggleChanged(XtPointer, XtPointer)
{
    apply();
}

void RagwFloorDialog::sizeTextActivated(XtPointer rowData, XtPointer)
{
    SizeRow& row = *static_cast<SizeRow*>(rowData);
    // A refused text changes nothing, so automatic sizing keeps its setting and the owner is not
    // called.
    if (!takeRowText(row))
        return;
    // A size entered by hand replaces the automatic one. This precedes apply so that the owner,
    // when called, finds the sizing mode already changed.
    setAutomaticSizingOff();
    apply();
}

void RagwFloorDialog::sizeScaleChanged(XtPointer rowData, XtPointer callData)
{
    SizeRow& row = *static_cast<SizeRow*>(rowData);
    const XmScaleCallbackStruct* cb = static_cast<XmScaleCallbackStruct*>(callData);
    // The text must be updated before apply, which sets the scale from it. If the slider goes from
    // 40 to 55, the text becomes 55 and apply confirms 55; with the old text still in place, apply
    // would pull the slider back to 40.
    setTextInt(row.text, cb != nullptr ? cb->value : rowValue(row));
    setAutomaticSizingOff();
    apply();
}

void RagwFloorDialog::gridTextActivated(XtPointer, XtPointer)
{
    // The grid has no automatic mode to switch off, so an accepted number goes straight to apply.
    if (takeGridText())
        apply();
}

void RagwFloorDialog::gridScaleChanged(XtPointer, XtPointer callData)
{
    const XmScaleCallbackStruct* cb = static_cast<XmScaleCallbackStruct*>(callData);
    // As with the size rows, the text has to follow the slider before apply reads it. Without
    // callback data the position is read from the scale.
    setTextInt(gridText, cb != nullptr ? cb->value : gridSpacing());
    apply();
}
