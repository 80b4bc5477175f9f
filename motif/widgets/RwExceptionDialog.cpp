/*
 * Shows a chain of status records in a modal text dialog with a Close button. The free functions
 * at the end all lead to RwShowStatusChain, which hands a copy of the chain to run; that builds a
 * dialog, fills it, waits for the user and destroys it. setStatus stores the texts and flags from
 * which shownText composes the display, both at first and whenever the details toggle changes.
 * create must come before setStatus, which works on the widgets.
 */
#include "motif/widgets/RwExceptionDialog.h"

#include <Xm/ToggleB.h>

#include <cstdarg>
#include <cstdio>

#include "motif/widgets/RwBasics.h"

RwExceptionDialog::RwExceptionDialog()
    : hasOlder(false), isError(false), detailsToggle(nullptr)
{
    setModality(1);
    setButtons(RwCloseButtons);
    // Set before create, which places the toggle in extraArea.
    hasExtraArea = true;
    editable = false;
    cursorPositionVisible = false;
    columns = 80;
    rows = 8;
}

void RwExceptionDialog::create(Widget parent)
{
    setDefaultButton(true);
    // Qualified because this class's own create hides the base overloads.
    RwDialogBase::create(parent, "exceptionDialog");
    RwArgList args;
    args.add(XmNlabelString, reinterpret_cast<XtArgVal>(args.addXmString("Show Details")));
    args.add(XmNset, False);
    args.add(XmNhighlightThickness, RwHighlightThickness());
    args.attachToForm("LT");
    args.add(XmNtraversalOn, False);
    // XtCreateWidget leaves the toggle unmanaged; setStatus decides whether it appears.
    detailsToggle = XtCreateWidget("detailsToggle", xmToggleButtonWidgetClass, extraArea,
                                   args.args(), static_cast<Cardinal>(args.count()));
    XtAddCallback(detailsToggle, XmNvalueChangedCallback, detailsChanged, this);
}

void RwExceptionDialog::setStatus(const RtStatusRecord* newest)
{
    if (newest == nullptr)
        return;
    summary = newest->message().wordWrap(80, 8);
    isError = newest->isError();
    hasOlder = newest->hasOlder();
    details = "";
    // Each older record starts with a newline. Wrapping at 78 leaves room for the two spaces
    // shownText may add, 80 in all.
    for (const RtStatusRecord* r = newest->older(); r != nullptr; r = r->older()) {
        details += "\n";
        details += r->message().wordWrap(78, 8);
    }
    setTitle(isError ? "Error" : "Warning");
    // With traversal off the text cannot take the keyboard focus while show() runs; it is turned
    // on again afterwards.
    XtVaSetValues(textWidget, XmNtraversalOn, False, nullptr);
    setText(shownText(false));
    // The last False suppresses the valueChanged callback, as the collapsed text is already set.
    XmToggleButtonSetState(detailsToggle, False, False);
    if (isError && hasOlder)
        XtManageChild(detailsToggle);
    else
        XtUnmanageChild(detailsToggle);
    show();
    XtVaSetValues(textWidget, XmNtraversalOn, True, nullptr);
    XtVaSetValues(detailsToggle, XmNtraversalOn, True, nullptr);
}

// Warnings show older records at once, errors only on request. With summary "A" and details
// "\nB\nC", an expanded error reads "A\n\n  B\n  C": a blank line, then indented records.
RtStr RwExceptionDialog::shownText(bool showDetails) const
{
    RtStr text(summary.isNull() ? "" : summary.c_str());
    if (!hasOlder)
        return text;
    if (!isError) {
        text += details;
        return text;
    }
    if (!showDetails)
        return text;
    text += "\n";
    int n = details.length();
    for (int i = 0; i < n; ++i) {
        char c[2] = {details[i], '\0'};
        text += c;
        // A newline at the very end gets no indent, which would leave trailing spaces.
        if (details[i] == '\n' && i != n - 1)
            text += "  ";
    }
    return text;
}

void RwExceptionDialog::detailsChanged(Widget toggle, XtPointer self, XtPointer)
{
    RwExceptionDialog* dialog = static_cast<RwExceptionDialog*>(self);
    dialog->setText(dialog->shownText(XmToggleButtonGetState(toggle) != False));
}

void RwExceptionDialog::run(Widget parent, const RtStatusRecord* newest)
{
    RwExceptionDialog* dialog = new RwExceptionDialog;
    dialog->create(parent);
    dialog->setStatus(newest);
    dialog->runModal();
    dialog->hide();
    // Before the delete, because the toggle's callback holds a pointer to the dialog.
    dialog->destroyWidget();
    delete dialog;
}

void RwShowStatusChain(Widget parent, RtStatus& status)
{
    if (!status.hasRecords())
        return;
    // The caller's status stays empty while the nested event loop runs and gets its records back
    // afterwards, so clearing it is left to the caller.
    RtStatus copy(status);
    status.clear();
    RwExceptionDialog::run(parent, copy.newest());
    status = copy;
}

void RwShowGlobalStatusChain(Widget parent)
{
    RwShowStatusChain(parent, RtGlobalStatus);
}

bool RwShowStatus(RtStatus& status, Widget parent)
{
    if (!status.hasRecords())
        return false;
    // Read before the chain is cleared. The result is true for an error, false for a warning or an
    // empty status.
    bool isError = status.newestIsError();
    RwShowStatusChain(parent, status);
    status.clear();
    return isError;
}

bool RwShowGlobalStatus(Widget parent)
{
    return RwShowStatus(RtGlobalStatus, parent);
}

bool RwShowGlobalStatusWithContext(Widget parent, const char* format, ...)
{
    if (RtGlobalStatus.newestIsError()) {
        // Longer text is cut to 1023 characters plus the terminator. Warnings are shown without
        // the context.
        char text[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        RtGlobalStatus.addError(RtStr(text));
    }
    return RwShowGlobalStatus(parent);
}
