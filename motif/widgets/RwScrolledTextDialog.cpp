/*
 * Fills a dialog's child area with a scrolled text and, on request, an empty form below it for the
 * owner's own widgets. The public settings are read once, in createChildArea(), so they must be
 * set before it runs. Wheel turns come back through wheelScrolled(), and the text's activation
 * goes through textActivated() to the owner's callback. Until the text widget exists, the setters
 * do nothing and text() returns an empty string.
 */
#include "motif/widgets/RwScrolledTextDialog.h"

#include <Xm/Form.h>
#include <Xm/Text.h>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwWheelScroller.h"

RwScrolledTextDialog::RwScrolledTextDialog()
    : textWidget(nullptr), columns(20), rows(1), editMode(0), editable(true),
      cursorPositionVisible(true), extraArea(nullptr), hasExtraArea(false), wheelScroll(nullptr),
      activateCallback(nullptr), activateData(nullptr)
{
    setResizable(true);
}

RwScrolledTextDialog::~RwScrolledTextDialog()
{
    RwWheelScroller::free(wheelScroll);
}

void RwScrolledTextDialog::createChildArea(Widget area)
{
    // The extra form is made first because the text's bottom edge is attached to it.
    if (hasExtraArea) {
        RwArgList args;
        args.attachToForm("LRB");
        extraArea = XtCreateManagedWidget("childArea", xmFormWidgetClass, area, args.args(),
                                          static_cast<Cardinal>(args.count()));
    }
    RwArgList args;
    args.add(XmNeditMode, editMode == 1 ? XmSINGLE_LINE_EDIT : XmMULTI_LINE_EDIT);
    args.add(XmNcolumns, columns);
    args.add(XmNrows, rows);
    args.add(XmNeditable, editable ? True : False);
    args.add(XmNcursorPositionVisible, cursorPositionVisible ? True : False);
    args.add(XmNshadowThickness, RwShadowThickness());
    args.add(XmNhighlightThickness, RwHighlightThickness());
    args.attachToForm("LRT");
    if (extraArea != nullptr)
        args.attachTo("B", extraArea, 5);
    else
        args.attachToForm("B");
    // The arguments go to both the text and the scrolled window around it; that window is the
    // area's child, so the attachments act on it.
    textWidget = XmCreateScrolledText(area, const_cast<char*>("text"), args.args(),
                                      static_cast<Cardinal>(args.count()));
    XtManageChild(textWidget);
    RwSetScrolledTextEditable(textWidget, editable);
    // In single-line mode Return activates the text; in multi-line mode a plain Return inserts a
    // line break.
    addCallback(textWidget, XmNactivateCallback, &RwScrolledTextDialog::textActivated, nullptr);
    Widget scrollBar = nullptr;
    // The scroll bar belongs to the scrolled window, the text's parent. Without a vertical bar,
    // wheelScroll stays null.
    XtVaGetValues(XtParent(textWidget), XmNverticalScrollBar, &scrollBar, nullptr);
    if (scrollBar != nullptr)
        wheelScroll = RwWheelScroller::create(textWidget, scrollBar, wheelScrolled, this);
}

void RwScrolledTextDialog::textActivated(XtPointer, XtPointer)
{
    if (activateCallback != nullptr)
        activateCallback(this, activateData);
}

void RwScrolledTextDialog::wheelScrolled(int newValue, XtPointer self)
{
    RwScrolledTextDialog* dialog = static_cast<RwScrolledTextDialog*>(self);
    Widget scrollBar = nullptr;
    XtVaGetValues(XtParent(dialog->textWidget), XmNverticalScrollBar, &scrollBar, nullptr);
    int value = 0;
    XtVaGetValues(scrollBar, XmNvalue, &value, nullptr);
    // XmTextScroll takes a relative number of lines, not a position: with the bar at 10 and a new
    // value of 13, the text moves on by 3 lines.
    XmTextScroll(dialog->textWidget, newValue - value);
}

void RwScrolledTextDialog::setText(const RtStr& value)
{
    if (textWidget != nullptr)
        XmTextSetString(textWidget, const_cast<char*>(value.isNull() ? "" : value.c_str()));
}

void RwScrolledTextDialog::appendText(const RtStr& value)
{
    if (textWidget == nullptr)
        return;
    XmTextInsert(textWidget, XmTextGetLastPosition(textWidget),
                 const_cast<char*>(value.isNull() ? "" : value.c_str()));
    // The last position is read again because the insertion has moved it; the cursor then stands
    // after the new text.
    XmTextSetInsertionPosition(textWidget, XmTextGetLastPosition(textWidget));
}

void RwScrolledTextDialog::setInsertionPosition(long position)
{
    if (textWidget != nullptr)
        XmTextSetInsertionPosition(textWidget, static_cast<XmTextPosition>(position));
}

RtStr RwScrolledTextDialog::text() const
{
    if (textWidget == nullptr)
        return RtStr("");
    char* value = XmTextGetString(textWidget);
    RtStr result(value != nullptr ? value : "");
    // XmTextGetString returns memory the caller must free, so this follows the building of the
    // result. XtFree accepts null.
    XtFree(value);
    return result;
}
