/*
 * Connects the two tab lists to the core: button presses go out through static callbacks, and
 * selections set by the core come in without notification.
 */
#include "qt/viewer/QtCameraList.h"

QtCameraList::QtCameraList() : RqList(nullptr, nullptr)
{
    setSelectionPolicy(1);
}

void QtCameraList::addButtons(CameraListHandler* handler)
{
    // The handler travels as a void pointer and is cast back in the callbacks, so it must be
    // passed as exactly a CameraListHandler pointer.
    addButton("Add", &QtCameraList::addPressed, handler, 0, 0);
    addMoveControl("Move", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   &QtCameraList::movePressed, handler);
}

void QtCameraList::addPressed(RqList*, void* handler)
{
    static_cast<CameraListHandler*>(handler)->addCamera();
}

void QtCameraList::movePressed(RqList*, void* handler, int direction)
{
    static_cast<CameraListHandler*>(handler)->moveCameras(direction);
}

void QtCameraList::setSelectedCameras(const RtArray<void*>& cameraIds)
{
    // Passing false suppresses the notification, which would otherwise lead back into the core.
    selectDataArray(cameraIds, false);
}

RuList& QtCameraList::list()
{
    return *this;
}

const RuList& QtCameraList::list() const
{
    return *this;
}

QtKnownsList::QtKnownsList() : RqList(nullptr, nullptr)
{
    setSelectionPolicy(1);
}

QtKnownsList::~QtKnownsList() {}

RuList& QtKnownsList::list()
{
    return *this;
}

const RuList& QtKnownsList::list() const
{
    return *this;
}
