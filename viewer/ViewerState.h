// The viewer's document: current and reference cameras, the clipboard, the
// known points, the selection, the remembered file paths, the undo stacks
// and the state of the camera handles. The three camera collections own
// their cameras.
#ifndef VIEWER_VIEWER_STATE_H
#define VIEWER_VIEWER_STATE_H

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtPoint.h"
#include "base/RtStr.h"
#include "base/RtUndoStack.h"
#include "calib/RhCalibParams.h"
#include "viewer/Camera.h"
#include "viewer/Cameras.h"

// One state per element of the collection, in its order.
typedef RtDArray<Camera::State> CameraPropertiesState;

// Reads and writes the states of a collection's cameras. A null element
// reads as a default state and is left alone on writing; a state of another
// size than the collection is not written at all.
struct CameraPropertiesAccessor {
    void get(const Cameras& cameras, CameraPropertiesState& state) const;
    void set(Cameras& cameras, const CameraPropertiesState& state) const;
};

class ViewerState {
public:
    ViewerState();
    ~ViewerState();

    ViewerState(const ViewerState&) = delete;
    ViewerState& operator=(const ViewerState&) = delete;

    // Ids of the cameras whose bodies the core last selected in the scene.
    RtDArray<int> appliedSelection;
    // Ids of the selected cameras, in selection order.
    RtDArray<int> selection;
    RhCalibParams knownPoints;
    RtStr calibParamsPath;
    RtStr referenceCalibrationPath;
    RtStr importCalibrationPath;
    // In list order.
    Cameras cameras;
    RtStateUndoStack<Cameras, CameraPropertiesState, CameraPropertiesAccessor> cameraStateUndo;
    RtCommandStack commandStack;
    Cameras referenceCameras;
    // Per selected camera, when the handle was last set up.
    RtDArray<RtRotMatrix> rotationsAtGrab;
    bool localManipulation;
    RtCoordSystem handleFrameAtGrab;
    RtDArray<RtCoordSystem> posesAtGrab;
    bool manipulationUndoPending;
    // Of the current cameras; null when none was opened.
    RtStr calibrationPath;
    // Scratch copy of the camera list's selected ids.
    RtDArray<int> listSelection;
    RtStr cameraSetPath;
    RtStr cameraParamsPath;
    Cameras clipboard;
    // 0 none, 1 rotate, 2 translate.
    int32_t manipulationMode;
};

// Deletes every camera of the collection and empties it.
void DeleteCameras(Cameras& cameras);

#endif
