// The viewer's file commands on a reusable file selection dialog: prepare it
// for one command, then run it modally until the user cancels or the
// command's callback succeeds. What the callback records on the process-wide
// status chain is shown in the exception dialog; an error keeps the dialog
// open for another choice.
#ifndef MOTIF_FILE_DIALOG_H
#define MOTIF_FILE_DIALOG_H

#include <Xm/Xm.h>

#include "base/RtStatus.h"
#include "base/RtStr.h"

class RwFSDialog;

// Performs the file operation on path; failures go on status.
typedef void (*MotifFileCallback)(void* client, const RtStr& path, RtStatus* status);

// Creates the dialog under parent on its first use (the pattern is set only
// then); title, directory and selection are set every time. Without a path
// the dialog starts in defaultDirectory.
void PrepareFileDialog(Widget parent, RwFSDialog& dialog, const char* name, const char* title,
                       const char* defaultDirectory, const char* pattern, const RtStr& path);

// Saving onto an existing file asks first; opening a missing one is refused.
void RunFileDialog(RwFSDialog& dialog, void* client, MotifFileCallback callback, bool forSaving);

#endif
