// A viewer main whose start-up strategy prints what appMain hands it. Its
// loads only check that each file can be read, which is enough to fail the
// way a real load fails: an error on the process-wide chain.
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "base/RtFile.h"
#include "base/RtStatus.h"
#include "viewer/AppMain.h"

namespace {

const char* shown(const RtStr& s)
{
    return s.isNull() ? "<null>" : s.c_str();
}

class ProbeHandler : public SystemCommandLineHandler
{
public:
    bool run(int argc, char**, const RtStr& calibrationFile, const RtStr& calibParamsFile,
             const RtStr& referenceCalibrationFile) override
    {
        std::cout << "run: argc " << argc << "\n"
                  << "calibration: " << shown(calibrationFile) << "\n"
                  << "calib_params: " << shown(calibParamsFile) << "\n"
                  << "ref_cal: " << shown(referenceCalibrationFile) << "\n";

        if (!calibParamsFile.isNull()) {
            std::cout << "load calib params\n";
            RtCheckReadableFile(calibParamsFile);
            if (RtReportGlobalStatus())
                return false;
        }
        if (!calibrationFile.isNull()) {
            std::cout << "load calibration\n";
            RtCheckReadableFile(calibrationFile);
            if (RtReportGlobalStatus())
                return false;
        }
        // The reference calibration reports in a dialog and never stops
        // the start-up.
        if (!referenceCalibrationFile.isNull()) {
            std::cout << "load reference calibration\n";
            RtCheckReadableFile(referenceCalibrationFile);
            RtGlobalStatus.clear();
        }
        std::cout << "event loop\n";

        // Something recorded while the viewer ran, left for appMain.
        if (const char* left = std::getenv("PROBE_LEAVE")) {
            if (std::strcmp(left, "error") == 0)
                RtGlobalError("Left on the chain.");
            else
                RtGlobalWarning("Left on the chain.");
        }
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    ProbeHandler handler;
    return appMain(argc, argv, handler, std::cerr);
}
