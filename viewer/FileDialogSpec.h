// How a file dialog of the viewer is set up for one file kind and action.
#ifndef VIEWER_FILE_DIALOG_SPEC_H
#define VIEWER_FILE_DIALOG_SPEC_H

#include "base/RtStr.h"

struct FileDialogSpec {
    RtStr directory;  // where the dialog starts
    RtStr pattern;    // file-name filter
    RtStr title;
    bool forSaving = false;
};

#endif
