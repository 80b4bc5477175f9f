// The viewer's cameras in display order, and their conversions to and from
// calibrations, camera parameters files and camera set files. A camera's id
// is independent of its position.
//
// The collection owns its cameras only in that setFromDlt deletes those it
// replaces; the destructor frees the pointer storage alone, the owner of a
// collection deletes the cameras it removes. Errors of the file operations
// go to RtGlobalStatus.
#ifndef VIEWER_CAMERAS_H
#define VIEWER_CAMERAS_H

#include <cstdint>
#include <utility>
#include <vector>

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "calib/RhCalibrationData.h"
#include "viewer/Camera.h"

class RagAnim;
class RhDlt_t;

class Cameras : public RtDArray<Camera*> {
public:
    Cameras() {}
    ~Cameras() override {}

    // Every camera deleted and replaced by those of the set, with ids 1..n.
    void setFromDlt(const RhDlt_t& set);
    // A failed read leaves the collection empty.
    void loadCalibration(const char* path);
    void setFromCalibration(const RhCalibrationData& calibration);
    // One camera per element; a camera that is not valid leaves its slot
    // cleared, name and region included.
    RhCalibrationData toCalibration() const;
    // Refused, with the old file kept, when a camera holds a number that is
    // not finite: the calibration reader would refuse the file. A saved
    // file warns of what it leaves out of the cameras as they were read:
    // their frames, a distortion beside k, and all a camera that is not
    // valid held.
    void saveCalibration(const char* path) const;

    // The camera at position index; one without image region has its
    // fields of view taken over a 640 x 480 image. Refused, with the old
    // file kept, for a camera that is not valid or whose file would not
    // import. An exported camera read with frames warns that they are not
    // in the file.
    void exportCameraParams(const char* path, int32_t index) const;
    // The collection becomes the one camera of the file, id 1.
    void importCameraParams(const char* path);
    // A camera at the view's pose, 45 degrees wide and high.
    void addCameraFromView(const RtCoordSystem& viewPose);

    // Copies of the source cameras at position onwards. A copy keeps its id
    // unless a camera with that id is present; then it takes the next of
    // the ids above the largest one present before the call.
    RtDArray<Camera*> insertCopies(int32_t position, const Cameras& source);
    RtDArray<Camera*> appendCopies(const Cameras& source);

    // The camera set file; reading replaces the collection only when the
    // whole file reads without error. Writing leaves out, with a warning
    // each, the cameras whose blocks would not read back, and warns of the
    // frames of the cameras it writes.
    void readCameraSet(const char* path);
    void writeCameraSet(const char* path) const;

    // Poses the camera glyphs of the animation at the cameras: a new mapping
    // in which the camera at position k drives the body of its id by the
    // variables 6k + 1 .. 6k + 6 (TX, TY, TZ, RZ, RY, RX), and the first
    // frame of the motion set to the poses. The animation needs a mapping
    // and a motion with a frame (InitEmptyAnimation).
    void updateGlyphAnimation(RagAnim& anim) const;
};

// What a written file leaves out of a camera as it was read.
enum CameraLoss {
    CameraLostFrames = 1,
    CameraLostDistortion = 2,
    CameraLostName = 4,
    CameraLostImageRegion = 8
};

// "Camera 2 (north): frames and distortion are not saved." for the losses
// CameraLostFrames | CameraLostDistortion and the verb "saved".
RtStr CameraLossText(const Camera& camera, int losses, const char* verb);
// A warning for each camera with losses, pushed from the last to the first,
// so that a dialog showing the newest first lists them in order.
void WarnOfCameraLosses(const std::vector<std::pair<const Camera*, int>>& losses, const char* verb);

#endif
