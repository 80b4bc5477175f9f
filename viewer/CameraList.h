// The camera list of the "Cameras" tab as the viewer core sees it, and the
// core's side of its buttons and selection. Items carry the camera id in
// their data pointer; their text is CameraItemText of the camera.
#ifndef VIEWER_CAMERA_LIST_H
#define VIEWER_CAMERA_LIST_H

#include "base/RtArray.h"

class RuList;

class CameraList {
public:
    // Selects exactly the items whose data are these ids, without telling
    // the core; ids without an item are passed over.
    virtual void setSelectedCameras(const RtArray<void*>& cameraIds) = 0;
    virtual RuList& list() = 0;
    virtual const RuList& list() const = 0;

    virtual ~CameraList() {}
};

// Called by the camera list; the core answers.
class CameraListHandler {
public:
    enum Direction { Up = 0, Down = 1 };

    // The "Add" button.
    virtual void addCamera() = 0;
    // The move buttons.
    virtual void moveCameras(int direction) = 0;
    // The user changed the selection.
    virtual void selectionChanged() = 0;

protected:
    ~CameraListHandler() = default;
};

#endif
