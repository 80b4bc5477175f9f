/*
 * Copies camera states out of a collection and back for the undo stack, and sets up and tears down
 * the document that owns the cameras.
 */
#include "viewer/ViewerState.h"

void CameraPropertiesAccessor::get(const Cameras& cameras, CameraPropertiesState& state) const
{
    state.freeAll();
    state.resize(cameras.count);
    for (int i = 0; i < cameras.count; ++i)
        if (cameras[i])
            state[i] = Camera::State(*cameras[i]);
}

void CameraPropertiesAccessor::set(Cameras& cameras, const CameraPropertiesState& state) const
{
    if (state.count != cameras.count)
        return;
    for (int i = 0; i < cameras.count; ++i)
        if (cameras[i])
            state[i].applyTo(*cameras[i]);
}

// cameras is declared before cameraStateUndo, so the collection handed to the undo stack is
// already constructed.
ViewerState::ViewerState()
    : cameraStateUndo(cameras), localManipulation(false), manipulationUndoPending(false),
      manipulationMode(0)
{
}

ViewerState::~ViewerState()
{
    DeleteCameras(clipboard);
    DeleteCameras(referenceCameras);
    DeleteCameras(cameras);
}

void DeleteCameras(Cameras& cameras)
{
    for (int i = 0; i < cameras.count; ++i)
        delete cameras[i];
    // Emptying drops the dangling pointers, so a second call deletes nothing.
    cameras.freeAll();
}
