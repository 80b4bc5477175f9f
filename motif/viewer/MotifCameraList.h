// The lists of the main window's left pane: the cameras of the "Cameras"
// tab, with "Add" and "Move" below them, and the known points of the
// "Knowns" tab. Item data are camera ids and known-point numbers.
#ifndef MOTIF_CAMERA_LIST_H
#define MOTIF_CAMERA_LIST_H

#include <Xm/Xm.h>

#include "base/RtArray.h"
#include "motif/widgets/RwList.h"
#include "viewer/CameraList.h"
#include "viewer/KnownsList.h"

class MotifCameraList : public RwList, public CameraList
{
public:
    MotifCameraList();

    // The ids of the selected items, in list order.
    RtDArray<int> selectedCameras() const;

    // ---- CameraList ----
    void setSelectedCameras(const RtArray<void*>& cameraIds) override;
    RuList& list() override { return *this; }
    const RuList& list() const override { return *this; }

    // Builds "cameraList" under parent; the buttons and the selection go to
    // handler (not owned).
    void build(Widget parent, const RwArgList& args, CameraListHandler* handler);

    CameraListHandler* handler;
};

class MotifKnownsList : public RwList, public KnownsList
{
public:
    typedef void (*SelectionCallback)(void* data);

    MotifKnownsList();

    RuList& list() override { return *this; }
    const RuList& list() const override { return *this; }

    // Builds "knownList" under parent; a change of the selection by the user
    // calls selectionChanged (data).
    void build(Widget parent, const RwArgList& args, SelectionCallback selectionChanged,
               void* data);

    SelectionCallback selectionChanged;
    void* selectionData;
};

#endif
