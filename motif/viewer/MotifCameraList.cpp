/*
 * Passes user actions in the camera list and the known-point list on to whoever built them. The
 * static callbacks get a plain RwList, cast it to the concrete list and call the handler or the
 * stored function. Each build method stores that receiver, configures the list, then creates the
 * widget and shows it.
 */
#include "motif/viewer/MotifCameraList.h"

#include <cstdint>

namespace {

// The cast is unchecked. It holds because MotifCameraList::build installs the callbacks that come
// here.
CameraListHandler* handlerOf(RwList* list)
{
    return static_cast<MotifCameraList*>(list)->handler;
}

void addPressed(RwList* list, void*)
{
    if (CameraListHandler* h = handlerOf(list))
        h->addCamera();
}

void moved(RwList* list, void*, int direction)
{
    if (CameraListHandler* h = handlerOf(list))
        h->moveCameras(direction);
}

void cameraSelection(RwList* list, void*)
{
    if (CameraListHandler* h = handlerOf(list))
        h->selectionChanged();
}

void knownSelection(RwList* list, void*)
{
    MotifKnownsList* known = static_cast<MotifKnownsList*>(list);
    if (known->selectionChanged != nullptr)
        known->selectionChanged(known->selectionData);
}

}  // namespace

MotifCameraList::MotifCameraList() : handler(nullptr) {}

RtDArray<int> MotifCameraList::selectedCameras() const
{
    const RtDArray<void*> data = selectedDataArray();
    RtDArray<int> ids;
    // The item data is the id itself stored in a pointer, not an address. The step through
    // intptr_t is needed because a pointer can be wider than an int.
    for (int i = 0; i < data.count; ++i)
        ids.append(static_cast<int>(reinterpret_cast<intptr_t>(data[i])));
    return ids;
}

void MotifCameraList::setSelectedCameras(const RtArray<void*>& cameraIds)
{
    selectDataArray(cameraIds, false);
}

void MotifCameraList::build(Widget parent, const RwArgList& args, CameraListHandler* h)
{
    // Stored before the widget exists, so any callback finds its receiver; with a null handler the
    // callbacks do nothing.
    handler = h;
    widthInChars = 10;
    setSelectionMode(RwListExtended);
    addButton("Add", addPressed, nullptr, 0, false);
    addMoveControl("Move", moved, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    extendedSelectCallback = cameraSelection;
    create(parent, "cameraList", args);
    updateButtons();
    setVisible(true);
}

MotifKnownsList::MotifKnownsList() : selectionChanged(nullptr), selectionData(nullptr) {}

void MotifKnownsList::build(Widget parent, const RwArgList& args, SelectionCallback callback,
                            void* data)
{
    selectionChanged = callback;
    selectionData = data;
    widthInChars = 10;
    setSelectionMode(RwListExtended);
    extendedSelectCallback = knownSelection;
    create(parent, "knownList", args);
    setVisible(true);
}
