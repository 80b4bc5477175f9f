// The start-up of stagemap-qt: the application object, the viewer, the loads
// of the command line's files, the window and the event loop.
#ifndef QT_COMMAND_LINE_HANDLER_H
#define QT_COMMAND_LINE_HANDLER_H

#include "viewer/AppMain.h"

class QtCommandLineHandler : public SystemCommandLineHandler
{
public:
    // Returns when the main window was closed (true) or when a start-up load
    // reported an error, which was printed and kept the window hidden
    // (false). "Exit" ends the process inside.
    bool run(int argc, char** argv, const RtStr& calibrationFile, const RtStr& calibParamsFile,
             const RtStr& referenceCalibrationFile) override;
};

#endif
