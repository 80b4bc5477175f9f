// The lists of the "Cameras" and "Knowns" tabs: list widgets whose items the
// viewer core fills, with the camera list's "Add" and "Move" controls handing
// the user's requests to the core.
#ifndef QT_CAMERA_LIST_H
#define QT_CAMERA_LIST_H

#include "qt/widgets/RqList.h"
#include "viewer/CameraList.h"
#include "viewer/KnownsList.h"

class QtCameraList : public CameraList, public RqList
{
public:
    // Extended selection, no title, no parent.
    QtCameraList();

    // "Add" and "Move" for the core's handler; once. The arrows only ask
    // the core: the list changes when the core refills it.
    void addButtons(CameraListHandler* handler);

    // Without notification, so the core is not called back.
    void setSelectedCameras(const RtArray<void*>& cameraIds) override;
    RuList& list() override;
    const RuList& list() const override;

private:
    static void addPressed(RqList* list, void* handler);
    static void movePressed(RqList* list, void* handler, int direction);
};

class QtKnownsList : public RqList, public KnownsList
{
public:
    QtKnownsList();
    ~QtKnownsList() override;

    RuList& list() override;
    const RuList& list() const override;
};

#endif
