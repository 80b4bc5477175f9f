// stagemap: the Motif build of the camera-setup viewer.
#include <iostream>

#include "motif/viewer/MotifRunViewer.h"
#include "viewer/AppMain.h"

namespace {

// Starts the viewer: main() hands appMain() a handler whose run() opens the Motif viewer with the
// three calibration files it is given, and the result of appMain() becomes the exit code.
class MotifCommandLineHandler : public SystemCommandLineHandler
{
public:
    bool run(int argc, char** argv, const RtStr& calibrationFile, const RtStr& calibParamsFile,
             const RtStr& referenceCalibrationFile) override
    {
        return MotifRunViewer(argc, argv, calibrationFile, calibParamsFile,
                              referenceCalibrationFile);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    MotifCommandLineHandler handler;
    return appMain(argc, argv, handler, std::cerr);
}
