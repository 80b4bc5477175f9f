/*
 * Takes one RwFSDialog through a file command in two steps. PrepareFileDialog points it at a
 * starting place; RunFileDialog then loops, each refused choice leading back to another modal run.
 * The callback returns nothing, so its outcome is read from RtGlobalStatus.
 */
#include "motif/viewer/MotifFileDialog.h"

#include "base/RtFile.h"
#include "motif/widgets/RwExceptionDialog.h"
#include "motif/widgets/RwFSDialog.h"
#include "motif/widgets/RwMessageBox.h"

void PrepareFileDialog(Widget parent, RwFSDialog& dialog, const char* name, const char* title,
                       const char* defaultDirectory, const char* pattern, const RtStr& path)
{
    if (dialog.isNull()) {
        dialog.create(parent, name);
        dialog.setPattern(RtStr(pattern));
    }
    dialog.setTitle(RtStr(title));
    RtStr directory = path.isNull() ? RtStr(defaultDirectory) : RtDirName(path);
    // Reached when neither the path nor defaultDirectory yields a directory.
    if (directory.isNull() || directory.length() == 0)
        directory = RuFSDialogBase::defaultDirectory();
    dialog.setDirectory(directory, false);
    // The trailing slash makes the target the directory itself, with no file chosen.
    if (path.isNull())
        dialog.goToPath(RuFSDialogBase::withTrailingSlash(directory));
    else
        dialog.goToPath(path);
}

void RunFileDialog(RwFSDialog& dialog, void* client, MotifFileCallback callback, bool forSaving)
{
    // A dialog without widgets would end every wait at once.
    while (!dialog.isNull()) {
        const RwDialogResult result = dialog.runModal();
        if (result == RwDialogCancel)
            break;
        // Neither OK nor Cancel: run again, unless the widgets are gone, which the loop's
        // condition checks.
        if (result != RwDialogOk)
            continue;
        const RtStr path = dialog.selectedPath();
        const bool exists = !path.isNull() && RtFileExists(path.c_str());
        if (forSaving && exists) {
            // Only the answer 1 goes on to the callback.
            if (RwAskYesNo(dialog.RwDialogBase::widget(), "Overwrite existing file?") != 1)
                continue;
        } else if (!forSaving && !exists) {
            RwShowError(dialog.RwDialogBase::widget(), "No such file.");
            continue;
        }
        if (callback != nullptr)
            callback(client, path, &RtGlobalStatus);
        if (RwShowStatus(RtGlobalStatus, dialog.RwDialogBase::widget()))
            continue;
        break;
    }
    // The loop also ends when the widgets have gone, and then nothing is left to finish.
    if (!dialog.isNull())
        dialog.finish();
}
