// The command-line main shared by both viewer programs: options, version and
// usage, the calibration name, then the front end's start-up strategy.
#ifndef APP_MAIN_H
#define APP_MAIN_H

#include <ostream>

#include "base/RtStr.h"

// Start-up strategy handed to appMain by a program's main.
class CommandLineHandler
{
public:
    virtual ~CommandLineHandler() = 0;
};

// The viewer's strategy; each front end implements run.
class SystemCommandLineHandler : public CommandLineHandler
{
public:
    // Initialises the toolkit, builds the window, loads the calib params,
    // the calibration and the reference calibration (a name not given is a
    // null string) and runs the event loop. False when a start-up load
    // reported an error, which ends the program with status 1.
    virtual bool run(int argc, char** argv, const RtStr& calibrationFile,
                     const RtStr& calibParamsFile, const RtStr& referenceCalibrationFile) = 0;
};

// Reads the command line and calls the handler's run; returns the exit
// status, or ends the process itself for "-v", the usage and bad options.
// Version and usage go to standard output, the errors to err.
int appMain(int argc, char** argv, CommandLineHandler& handler, std::ostream& err);

// "StageMap version 0.17.5", an empty line and the rights notice.
RtStr ViewerVersionBanner();
void WriteViewerUsage(std::ostream& out);

#endif
