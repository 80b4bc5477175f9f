// Shows a status chain: titled "Error" or "Warning", the newest message on
// top and, for an error on demand, the older ones as details. The status
// functions are how every Motif window reports the outcome of a command.
#ifndef RW_EXCEPTION_DIALOG_H
#define RW_EXCEPTION_DIALOG_H

#include "base/RtStatus.h"
#include "motif/widgets/RwScrolledTextDialog.h"

class RwExceptionDialog : public RwScrolledTextDialog
{
public:
    RwExceptionDialog();

    void create(Widget parent);
    void setStatus(const RtStatusRecord* newest);
    // The text shown for the current chain.
    RtStr shownText(bool showDetails) const;

    // A modal dialog from start to end.
    static void run(Widget parent, const RtStatusRecord* newest);

    bool hasOlder;
    bool isError;
    RtStr details;
    RtStr summary;
    Widget detailsToggle;

private:
    static void detailsChanged(Widget toggle, XtPointer self, XtPointer);
};

// Shows a copy of the chain and gives it back as it was: records added
// while the dialog runs are dropped. An empty chain shows nothing.
void RwShowStatusChain(Widget parent, RtStatus& status);
void RwShowGlobalStatusChain(Widget parent);
// Shows and clears the chain; true when it held records, the newest an error.
bool RwShowStatus(RtStatus& status, Widget parent);
bool RwShowGlobalStatus(Widget parent);
// When the process-wide chain ends in an error, the formatted text is pushed
// on it as a further error, taken as plain text; then it is shown.
bool RwShowGlobalStatusWithContext(Widget parent, const char* format, ...)
    RT_PRINTF_FORMAT(2, 3);

#endif
