/*
 * Keeps the pending file request and decides what OK does with the chosen path. A request fills in
 * the public fields, makes the dialog and installs verify, which then runs on each OK until the
 * choice is accepted.
 */
#include "qt/viewer/QtFileSelector.h"

#include "base/RtFile.h"
#include "base/RtVerifyHandler.h"
#include "qt/widgets/ExceptionDialog.h"
#include "qt/widgets/RqFileDialog.h"
#include "qt/widgets/RqMessageBox.h"

QtFileSelector::QtFileSelector()
    : dialog(nullptr), forSaving(false), client(nullptr), callback(nullptr), idle(true)
{
}

RqFileDialog* QtFileSelector::ensureDialog(QWidget* parent)
{
    if (!dialog) {
        dialog = new RqFileDialog(parent, Qt::WindowFlags());
        dialog->createWidgets();
    }
    return dialog;
}

void QtFileSelector::installVerifyHandler()
{
    if (dialog)
        dialog->setVerifyHandler(
            new RtVerifyHandler<RqFileDialog>::BasicHandler<QtFileSelector>(
                this, &QtFileSelector::verify));
}

bool QtFileSelector::verify()
{
    if (!dialog)
        return false;
    const RtStr path = dialog->selectedPath();
    if (idle)
        return true;
    // A null path counts as not existing, so reading without a choice ends in the "No such file."
    // message.
    const bool exists = !path.isNull() && RtFileExists(path);
    if (forSaving && exists && !RqQuestionMessageBox(dialog, "Overwrite existing file?"))
        return false;
    if (!forSaving && !exists) {
        RqErrorMessageBox(dialog, "No such file.");
        return false;
    }
    // The client reports through the global status, which is then shown and decides whether the
    // dialog closes.
    if (callback)
        callback(client, path, &RtGlobalStatus);
    // An error keeps the dialog open for another choice; a warning does not.
    return !RqShowStatus(RtGlobalStatus, dialog);
}
