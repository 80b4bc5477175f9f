// The whole life of the Motif viewer: the toolkit, the main window, the
// loads asked for on the command line, then the Xt main loop, which only
// the File command "Exit" leaves (by ending the process).
#ifndef MOTIF_RUN_VIEWER_H
#define MOTIF_RUN_VIEWER_H

#include "base/RtStr.h"

// The built-in resources of the class "StageMap", null-terminated.
extern const char* const MotifFallbackResources[];
extern const int MotifFallbackResourceCount;

// False when a load left an error (printed to standard error); the window
// is then never shown. Each path is null when not given.
bool MotifRunViewer(int argc, char** argv, const RtStr& calibrationFile,
                    const RtStr& calibParamsFile, const RtStr& referenceCalibrationFile);

#endif
