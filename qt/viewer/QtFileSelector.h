// One reusable, modeless file dialog per window and what its OK means: the
// pending request either saves (an existing file needs confirmation) or
// reads (the file must exist), then hands the path to the client.
#ifndef QT_FILE_SELECTOR_H
#define QT_FILE_SELECTOR_H

#include "base/RtStatus.h"
#include "base/RtStr.h"

class QWidget;
class RqFileDialog;

class QtFileSelector
{
public:
    typedef void (*Callback)(void* client, const RtStr& path, RtStatus* status);

    QtFileSelector();

    QtFileSelector(const QtFileSelector&) = delete;
    QtFileSelector& operator=(const QtFileSelector&) = delete;

    // The dialog's OK check: true closes the dialog, false keeps it open
    // for another choice.
    bool verify();

    // Made on first use as a child of parent, its widgets built; kept.
    RqFileDialog* ensureDialog(QWidget* parent);
    // Makes verify the dialog's OK check, replacing any other.
    void installVerifyHandler();

    RqFileDialog* dialog; // a Qt child of the owning window
    bool forSaving;
    void* client;
    Callback callback;
    // Until the first request OK simply closes the dialog.
    bool idle;
};

#endif
