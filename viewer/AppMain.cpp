/*
 * Reads the viewer's command line and hands the file names to the front end's start-up strategy.
 * appMain first deals with the version and usage words, then collects options and one calibration
 * name, and finally calls run if the handler is a SystemCommandLineHandler. Its status joins two
 * sources, the result of run and the errors on the global status chain.
 */
#include "viewer/AppMain.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "base/RtAppDirs.h"
#include "base/RtFile.h"
#include "base/RtStatus.h"

// A pure virtual destructor still needs a body, because the destructors of derived classes call
// it.
CommandLineHandler::~CommandLineHandler() {}

namespace {

const char* const kVersion = "0.17.5";

const char* const kUsage[] = {
    "",
    "Usage: stagemap [<options>] [<dlt file>]",
    "    Shows a 3D representation of the camera setup.",
    "",
    "Usage: stagemap -v",
    "    Shows version number",
    "",
    "Usage: stagemap (-?|-help|-h)",
    "    Shows usage",
    "",
    "Options:",
    "    -calib_params <file>",
    "       Imports the known points from the calib params file.",
    "",
    "    -ref_cal <.cal file>",
    "       Specify the reference calibration.",
    "",
};

// std::exit does not unwind the stack, so the locals of appMain and its callers are not destroyed.
// The streams are flushed by hand first.
[[noreturn]] void endProcess(int status, std::ostream& err)
{
    std::cout.flush();
    err.flush();
    std::exit(status);
}

bool is(const char* arg, const char* word)
{
    return std::strcmp(arg, word) == 0;
}

} // namespace

RtStr ViewerVersionBanner()
{
    RtStr text("StageMap version ");
    text += kVersion;
    text += "\n\n";
    text += "Copyright (C) the StageMap developers.\n";
    text += "All rights reserved.\n";
    text += "This software is provided \"as is\", without warranty of any kind,\n";
    text += "express or implied.\n";
    return text;
}

void WriteViewerUsage(std::ostream& out)
{
    for (const char* line : kUsage)
        out << line << "\n";
    out.flush();
}

int appMain(int argc, char** argv, CommandLineHandler& handler, std::ostream& err)
{
    RtStr calibParamsFile;
    RtStr referenceCalibrationFile;
    RtStr calibrationFile;

    // These words count only as the one argument; in a longer command line
    // they are ordinary names.
    if (argc == 2) {
        const char* arg = argv[1];
        if (is(arg, "-v")) {
            std::cout << "\n" << ViewerVersionBanner() << "\n";
            endProcess(0, err);
        }
        // Asking for the usage ends with status 1, asking for the version with 0.
        if (is(arg, "-?") || is(arg, "-help") || is(arg, "-h")) {
            WriteViewerUsage(std::cout);
            endProcess(1, err);
        }
    }

    // Options stand before the calibration file; a repeated one replaces
    // the earlier value.
    int i = 1;
    // The word after an option is taken as its value whatever it looks like, so "-calib_params
    // -ref_cal" names a file "-ref_cal".
    while (i < argc && (is(argv[i], "-calib_params") || is(argv[i], "-ref_cal"))) {
        const bool calibParams = is(argv[i], "-calib_params");
        if (i + 1 >= argc) {
            // A missing value gives status 1 for both options, but "-calib_params" ends the
            // process here while "-ref_cal" returns to the caller.
            if (calibParams) {
                err << "No value specifed for -calib_params\n";
                endProcess(1, err);
            }
            err << "No value specified for -ref_cal\n";
            err.flush();
            return 1;
        }
        (calibParams ? calibParamsFile : referenceCalibrationFile) = argv[i + 1];
        i += 2;
    }
    // Any other word counts as the calibration file, even one with a leading dash, and nothing may
    // follow it.
    if (i < argc) {
        calibrationFile = argv[i++];
        if (i < argc) {
            err << "Too many parameters given.\n";
            endProcess(1, err);
        }
    }

    // A bare name that is not here is taken from the calibration directory;
    // whether it exists there is the loader's business.
    if (!calibrationFile.isNull() && !RtFileExists(calibrationFile.c_str()) &&
        calibrationFile[0] != '/' && calibrationFile[0] != '.')
        calibrationFile = RtAppCalibDir() + calibrationFile;

    // Stays true for a handler of another kind, in which case the status chain alone decides.
    bool loaded = true;
    if (SystemCommandLineHandler* viewer = dynamic_cast<SystemCommandLineHandler*>(&handler))
        loaded = viewer->run(argc, argv, calibrationFile, calibParamsFile,
                             referenceCalibrationFile);

    // Called before loaded is looked at, so the messages are reported even when run has already
    // returned false.
    const bool failed = RtReportGlobalStatus();
    std::cout.flush();
    return failed || !loaded ? 1 : 0;
}
