// The Edit commands, the camera selection kept in step between the list, the
// scene and the main drawable, the property edits and the undo history.
//
// The history is a stack of whole camera states: a step lies between two
// of them, and each step has a named command on commandStack. A state is
// taken after each change; the oldest one, the base, is taken again before
// the first change of an empty history.
#include <algorithm>
#include <cstdint>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/RagSceneManip.h"
#include "viewer/CameraPropertiesForm.h"
#include "viewer/MainDrawable.h"
#include "viewer/RuList.h"
#include "viewer/RuTabBox.h"
#include "viewer/View3DImpl.h"

namespace {

void* IdData(int id)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

int DataId(void* data)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(data));
}

RtDArray<void*> IdsAsData(const RtDArray<int>& ids)
{
    RtDArray<void*> data;
    for (int i = 0; i < ids.count; ++i)
        data.append(IdData(ids[i]));
    return data;
}

bool Contains(const RtDArray<int>& ids, int id)
{
    for (int i = 0; i < ids.count; ++i)
        if (ids[i] == id)
            return true;
    return false;
}

int PositionOf(const Cameras& cameras, int id)
{
    for (int i = 0; i < cameras.count; ++i)
        if (cameras[i] && cameras[i]->id == id)
            return i;
    return -1;
}

bool SameName(const RtStr& a, const RtStr& b)
{
    return a.isNull() ? b.isNull() : !b.isNull() && a == b;
}

// The list's move-control answers (RuListBtns::MoveState).
enum { OnlyUp = 0, OnlyDown = 1, BothArrows = 2, ControlOff = 3 };

}  // namespace

// ---- menu commands ----

void View3D::View3DImpl::undoCommand()
{
    undoRedo(0);
}

void View3D::View3DImpl::redoCommand()
{
    undoRedo(1);
}

void View3D::View3DImpl::cutCommand()
{
    cutCameras();
}

void View3D::View3DImpl::copyCommand()
{
    copyCameras();
}

void View3D::View3DImpl::pasteCommand()
{
    pasteCameras();
}

// ---- selection ----

void View3D::View3DImpl::setSelection(const RtDArray<int>& ids)
{
    // The caller may pass one of the arrays rewritten below.
    const RtDArray<int> wanted(ids);
    selection = wanted;
    if (mainDrawable)
        mainDrawable->selectedCameraIds = wanted;

    CameraList& list = widgets().cameraList();
    if (wanted.count == 0) {
        if (list.list().hasSelection())
            list.list().deselectAll(false);
    } else {
        list.setSelectedCameras(IdsAsData(wanted));
    }

    RagSceneManip& scene = widgets().sceneManip();
    if (RagModel* model = scene.model()) {
        for (int i = 0; i < appliedSelection.count; ++i)
            if (!Contains(wanted, appliedSelection[i]))
                if (RagBody* body = model->body(appliedSelection[i]))
                    scene.deselectBody(&scene, body);
        // Deselecting the current camera leaves the scene without a current
        // body (only child animations are searched for a new one), and an
        // adding select would then start the selection afresh: the bodies
        // still selected are kept, and step 4 below makes one current.
        for (int i = 0; i < wanted.count; ++i) {
            if (Contains(appliedSelection, wanted[i]))
                continue;
            RagBody* body = model->body(wanted[i]);
            if (body && scene.hasSelection() && !scene.currentBody())
                scene.addToSelection(&scene, body);
            else
                scene.selectBody(&scene, wanted[i], 2);
        }
    }
    appliedSelection = wanted;

    if (!scene.currentBody() && wanted.count > 0 && scene.model()) {
        if (RagBody* last = scene.model()->body(wanted[wanted.count - 1])) {
            RagAnimBodyMap bodies;
            scene.selectionByAnim(bodies);
            scene.setSelection(bodies, &scene, last);
        }
    }

    updateHandles();
    refreshCameraProperties();
}

void View3D::View3DImpl::listSelectionChanged()
{
    const RtDArray<void*> data = widgets().cameraList().list().selectedDataArray();
    listSelection.freeAll();
    for (int i = 0; i < data.count; ++i)
        listSelection.append(DataId(data[i]));
    setSelection(listSelection);
    redrawScene();
}

void View3D::View3DImpl::sceneSelectionChanged()
{
    // Only the glyphs of the current cameras are camera bodies; a picked
    // reference glyph carries the id of a reference camera.
    RagSceneManip& scene = widgets().sceneManip();
    RtDArray<int> ids;
    for (int i = 0; i < scene.selection.count; ++i) {
        const RagAnimBody_t& picked = scene.selection[i];
        if (picked.anim == &scene && picked.body && findCamera(picked.body->id()))
            ids.append(picked.body->id());
    }
    appliedSelection = ids;
    setSelection(ids);
    widgets().tabBox().setCurrentTab("Cameras", true);
}

// ---- structural edits ----

void View3D::View3DImpl::removeCameras(const RtDArray<int>& ids)
{
    const RtDArray<int> gone(ids);
    RtDArray<int> kept;
    for (int i = 0; i < selection.count; ++i)
        if (!Contains(gone, selection[i]))
            kept.append(selection[i]);
    std::sort(kept.data, kept.data + kept.count);
    setSelection(kept);

    widgets().cameraList().list().removeItems(IdsAsData(gone));

    int left = 0;
    for (int i = 0; i < cameras.count; ++i) {
        Camera* camera = cameras[i];
        if (camera && Contains(gone, camera->id)) {
            delete camera;
            camera = nullptr;
        }
        if (camera)
            cameras[left++] = camera;
    }
    cameras.resize(left);

    updateReferenceLinks();
    rebuildCameraBodies();
}

void View3D::View3DImpl::addCameras(const Cameras& newCameras)
{
    setSelection(RtDArray<int>());
    const RtDArray<Camera*> inserted = cameras.insertCopies(cameras.count, newCameras);

    RtDArray<RtStr> texts;
    RtDArray<void*> data;
    RtDArray<int> ids;
    for (int i = 0; i < inserted.count; ++i) {
        texts.append(CameraItemText(*inserted[i]));
        data.append(IdData(inserted[i]->id));
        ids.append(inserted[i]->id);
    }
    if (inserted.count > 0)
        widgets().cameraList().list().addItems(texts, data);
    rebuildCameraBodies();
    cameras.updateGlyphAnimation(widgets().sceneManip());
    updateReferenceLinks();

    setSelection(ids);
}

void View3D::View3DImpl::cutCameras()
{
    clearUndoHistory();
    copyCameras();
    removeCameras(selection);
    redrawScene();
}

void View3D::View3DImpl::copyCameras()
{
    DeleteCameras(clipboard);
    for (int i = 0; i < selection.count; ++i)
        if (const Camera* camera = findCamera(selection[i]))
            clipboard.append(new Camera(*camera));
}

void View3D::View3DImpl::pasteCameras()
{
    clearUndoHistory();
    addCameras(clipboard);
    redrawScene();
}

void View3D::View3DImpl::addCamera()
{
    clearUndoHistory();
    RtCoordSystem viewPose;
    widgets().sceneManip().viewCameraMatrix(viewPose);
    Cameras made;
    made.addCameraFromView(viewPose);
    addCameras(made);
    DeleteCameras(made);
    widgets().cameraList().list().scrollToSelection();
    redrawScene();
}

void View3D::View3DImpl::moveCameras(int direction)
{
    clearUndoHistory();
    const RtDArray<int> kept(selection);
    RtDArray<int> positions;
    for (int i = 0; i < kept.count; ++i) {
        const int p = PositionOf(cameras, kept[i]);
        if (p >= 0)
            positions.append(p);
    }
    std::sort(positions.data, positions.data + positions.count);
    setSelection(RtDArray<int>());

    const bool up = direction == CameraListHandler::Up;
    const int n = positions.count;
    // A camera at the end it moves towards stays, and so does a selected
    // camera behind it, so the selected cameras keep their order.
    int blocked = up ? -1 : cameras.count;
    for (int k = 0; k < n; ++k) {
        const int p = positions[up ? k : n - 1 - k];
        const int target = up ? p - 1 : p + 1;
        if (target == blocked) {
            blocked = p;
            continue;
        }
        Cameras moving;
        moving.append(new Camera(*cameras[p]));
        RtDArray<int> id;
        id.append(moving[0]->id);
        removeCameras(id);
        const RtDArray<Camera*> inserted = cameras.insertCopies(target, moving);
        DeleteCameras(moving);
        if (inserted.count == 1)
            widgets().cameraList().list().insertItem(CameraItemText(*inserted[0]),
                                                     IdData(inserted[0]->id), target + 1);
        rebuildCameraBodies();
        cameras.updateGlyphAnimation(widgets().sceneManip());
        updateReferenceLinks();
    }

    setSelection(kept);
    updateReferenceLinks();
    redrawScene();
}

int View3D::View3DImpl::cameraMoveState() const
{
    int first = cameras.count, last = -1;
    for (int i = 0; i < selection.count; ++i) {
        const int p = PositionOf(cameras, selection[i]);
        if (p < 0)
            continue;
        first = std::min(first, p);
        last = std::max(last, p);
    }
    const bool up = last >= 0 && first > 0;
    const bool down = last >= 0 && last < cameras.count - 1;
    if (up && down)
        return BothArrows;
    if (up)
        return OnlyUp;
    if (down)
        return OnlyDown;
    return ControlOff;
}

// ---- property edits ----

int32_t View3D::View3DImpl::currentCameraId()
{
    RagSceneManip& scene = widgets().sceneManip();
    RagBody* body = scene.currentBody();
    if (!body || scene.currentAnim() != &scene || !scene.model() ||
        scene.model()->body(body->id()) != body || !findCamera(body->id()))
        return 0;
    return body->id();
}

void View3D::View3DImpl::applyPropertyField(int field)
{
    CameraPropertyWidgets& fields = widgets().cameraPropertiesForm().propertyWidgets();
    const RtStr text = fields.fieldText(field);

    if (field == CameraPropertyWidgets::Name) {
        Camera* camera = findCamera(currentCameraId());
        if (!camera)
            return;
        camera->extras.name = CameraNameFromText(text);
        widgets().cameraList().list().setItemText(IdData(camera->id), CameraItemText(*camera), true);
        updateReferenceLinks();
        redrawScene();
        return;
    }

    float value = 0.0f;
    if (!CameraPropertyValue(field, text, &value))
        return;
    takeUndoBase();
    for (int i = 0; i < selection.count; ++i)
        if (Camera* camera = findCamera(selection[i]))
            ApplyCameraProperty(*camera, field, value);
    pushUndoState(RtStr("Change ") + CameraPropertyWidgets::fieldName(field));

    rebuildCameraBodies();
    for (int i = 0; i < selection.count; ++i)
        poseCameraBody(selection[i]);
    updateHandles();
    redrawScene();
}

// ---- undo ----

void View3D::View3DImpl::clearUndoHistory()
{
    commandStack.clear();
    cameraStateUndo.reset();
    refreshEditMenu();
}

void View3D::View3DImpl::takeUndoBase()
{
    // Without history the cameras as they are before this change are the
    // base, whatever changed them since the history was emptied.
    if (commandStack.count() == 0)
        cameraStateUndo.reset();
}

void View3D::View3DImpl::pushUndoState(const RtStr& name)
{
    cameraStateUndo.pushState();
    commandStack.addCommand(name, &cameraStateUndo);
    refreshEditMenu();
}

void View3D::View3DImpl::undoRedo(int which)
{
    // A drag still under way is recorded first, so it can be undone too.
    endManipulation();
    RtDArray<RtStr> names;
    for (int i = 0; i < cameras.count; ++i)
        names.append(cameras[i] ? cameras[i]->extras.name : RtStr());
    if (which == 0) {
        if (commandStack.position() > 0)
            commandStack.undo();
    } else if (which == 1) {
        if (commandStack.position() < commandStack.count())
            commandStack.redo();
    }
    // The states carry the names, so a rename made between two steps goes
    // back and forth with them: the list and the reference links follow.
    bool renamed = false;
    for (int i = 0; i < cameras.count && i < names.count; ++i) {
        if (!cameras[i] || SameName(cameras[i]->extras.name, names[i]))
            continue;
        widgets().cameraList().list().setItemText(IdData(cameras[i]->id), CameraItemText(*cameras[i]), true);
        renamed = true;
    }
    if (renamed)
        updateReferenceLinks();
    rebuildCameraBodies();
    poseAllCameraBodies();
    updateHandles();
    refreshCameraProperties();
    refreshEditMenu();
    redrawScene();
}

void View3D::View3DImpl::refreshEditMenu()
{
    refreshUndoRedoItem(0);
    refreshUndoRedoItem(1);
}

void View3D::View3DImpl::refreshUndoRedoItem(int which)
{
    const int position = commandStack.position();
    const RtUndoCommand* command = nullptr;
    if (which == 0 && position > 0)
        command = commandStack.command(position - 1);
    else if (which == 1)
        command = commandStack.command(position);
    const RtStr label = which == 0 ? "Undo" : "Redo";
    MenuItemState state;
    state.text = command ? label + " " + command->name() : label;
    state.enabled = command != nullptr;
    widgets().setUndoRedoItem(which, state);
}
