// Two small dialogs: a one-line text prompt under an optional information
// text, and "Select By Pattern", which applies a wildcard pattern without
// closing.
#ifndef RW_STR_DIALOG_H
#define RW_STR_DIALOG_H

#include "base/RtNullable.h"
#include "motif/widgets/RwDialogBase.h"
#include "motif/widgets/RwRowColumnForm.h"
#include "viewer/RuStrDialog.h"

class RwStrDialog : public RwDialog<RwStrDialog>, public RuStrDialog
{
public:
    typedef void (*ValueCallback)(RuStrDialog* dialog, void* data);

    RwStrDialog();

    bool isNull() const override;
    using RwDialogBase::setTitle;
    void setTitle(const RtStr& title) override;
    RtStr value() const override;
    bool isShown() const override;
    // Shows it with the whole text of the field selected.
    void show() override;
    void hide() override;
    using RwDialogBase::widget;
    RuWidget widget() override;
    void setLabel(const RtStr& text) override;
    void setValue(const RtStr& text) override;

    // The value callback; the dialog stays open unless it hides it.
    void okAction() override;
    void createChildArea(Widget childArea) override;

    // Set by the owner before create; infoText serves the next create only.
    RtStr infoText;
    RtStr labelText;
    ValueCallback valueCallback;
    void* valueCallbackData;
    Widget infoLabel;
    Widget valueLabel;
    Widget valueText;
    RtNullable<int16_t> columns;
    RtNullable<int32_t> maxLength;

private:
    void returnPressed(XtPointer, XtPointer);
};

class RwPatternDialog : public RwDialog<RwPatternDialog>
{
public:
    typedef void (*ApplyCallback)(RwPatternDialog* dialog, void* data);

    RwPatternDialog();
    ~RwPatternDialog() override;

    // Shows it with the keyboard focus in the pattern field.
    void show() override;
    void createChildArea(Widget childArea) override;

    // "*" for an empty field; with partial matches "*" + text + "*".
    RtStr pattern() const;
    // The apply callback's answer, false without one.
    bool apply();

    Widget patternText;
    Widget partialToggle;
    Widget extraArea;
    RwRowColumnForm applyRow;
    bool hidePatternLabel;
    bool hasExtraArea;
    ApplyCallback applyPatternCallback;

private:
    void applyActivated(XtPointer, XtPointer);
};

#endif
