// A dialog whose child area holds a scrolled text, for long texts.
#ifndef RW_SCROLLED_TEXT_DIALOG_H
#define RW_SCROLLED_TEXT_DIALOG_H

#include "motif/widgets/RwDialogBase.h"

struct RwWheelScroller;

class RwScrolledTextDialog : public RwDialog<RwScrolledTextDialog>
{
public:
    typedef void (*ActivateCallback)(RwScrolledTextDialog* dialog, void* data);

    RwScrolledTextDialog();
    ~RwScrolledTextDialog() override;

    void createChildArea(Widget childArea) override;

    void setText(const RtStr& text);
    void appendText(const RtStr& text);
    void setInsertionPosition(long position);
    RtStr text() const;

    // Set by the owner before create.
    Widget textWidget;
    int32_t columns;
    int32_t rows;
    int32_t editMode;  // 0 multi-line, 1 single-line
    bool editable;
    bool cursorPositionVisible;
    Widget extraArea;
    bool hasExtraArea;
    RwWheelScroller* wheelScroll;
    ActivateCallback activateCallback;
    void* activateData;

private:
    void textActivated(XtPointer, XtPointer);
    static void wheelScrolled(int newValue, XtPointer self);
};

#endif
