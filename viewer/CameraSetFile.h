// The camera set file (.csf): the viewer's cameras as physical camera
// descriptions (position, rotation, fields of view), one CAMERA block each
// in the keywords of a camera parameters block. Cameras::readCameraSet and
// Cameras::writeCameraSet are the entry points; these are their parts.
#ifndef VIEWER_CAMERA_SET_FILE_H
#define VIEWER_CAMERA_SET_FILE_H

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "base/RtInFile.h"
#include "base/RtNumberText.h"
#include "base/RtReadTag.h"
#include "base/RtStr.h"
#include "calib/RhCalibrationData.h"
#include "viewer/CameraParamsConversion.h"

class Cameras;

// "Korvo Studios Camera Set File".
extern const RtStr CameraSetFileId;

// An input file stream that checks the data-file header on construction.
// It opens only regular files, without waiting. Every failure goes to
// RtGlobalStatus.
class TagFileStream : public RtInFile {
public:
    TagFileStream(const char* path, const char* id, float version);
};

// Composes the body of a camera set: every block at the current indent,
// its content two blanks deeper. Numbers are written as a stream writes a
// double by default (six significant digits, as printf's %g).
class CameraSetWriter {
public:
    explicit CameraSetWriter(RtTextOut& out);

    // One CAMERA block per camera, numbered 1..n in the order written; a
    // camera without image region is taken as a 640 x 480 image. A camera
    // that is not valid, or whose block would not read back as a camera
    // (values that are not finite, fields of view out of range), is left
    // out. Answers the positions of the cameras left out.
    std::vector<int32_t> writeCameras(const RhCalibrationData& calibration);
    // The same text as for cameras.toCalibration(), without building it.
    std::vector<int32_t> writeCameras(const Cameras& cameras);
    // The lines from POSITION to FOV_Y.
    void writePose(const CameraPoseParameters& pose);

    std::string indent;

private:
    struct Layout;

    void beginLine(std::string_view tag);
    void number(double value);
    void degrees(float radians);
    // One CAMERA block with that ID, composed in block (layout.blockSize
    // characters).
    void writeCamera(const Layout& layout, char* block, int32_t id, const CameraPose& pose);

    RtTextOut& out_;
    const RtNumberFormat number_;
};

// Reads one CAMERA block into camera index of the calibration, which grows
// to index + 1 cameras at least. framesBefore is what the cameras before it hold.
// False after an error.
bool ReadCameraSetEntry(Cameras& cameras, std::istream& block, int32_t index,
                        RhCalibrationData& calibration, int64_t framesBefore);
// The same of a CAMERA entry that an RtTagTextReader read.
bool ReadCameraSetEntry(Cameras& cameras, const RtTagEntry& block, int32_t index,
                        RhCalibrationData& calibration, int64_t framesBefore);

// The CAMERA blocks after the header, into calibration, which then holds
// the cameras read. False after an error.
bool ReadCameraSetBody(Cameras& cameras, std::istream& in, RhCalibrationData& calibration);
// The same of the text in memory, walked in place; the two agree.
bool ReadCameraSetBody(Cameras& cameras, std::string_view text, RhCalibrationData& calibration);

#endif
