/*
 * Keeps the 3-D view, title, menu items and property fields in step with the camera arrays, and
 * passes events from the client objects on to the core's commands. Camera bodies are rebuilt as a
 * whole rather than edited: the current body is remembered by animation and id, the glyph model is
 * built again, and the scene's selection is then restored from the ids in selection. A camera's id
 * also serves as its body's id, which ties the document to the scene.
 */
#include "viewer/View3DImpl.h"

#include "animgraphics/RagModel.h"
#include "animgraphics/RagSceneManip.h"
#include "calib/RhCameraProperties.h"
#include "model/RaBodyPose.h"
#include "model/RaMapping.h"
#include "viewer/CameraGlyphs.h"
#include "viewer/CameraPropertiesForm.h"
#include "viewer/MainDrawable.h"

// ---- client objects ----

RtStr View3D::View3DImpl::VisibilityLatticeWindowClient::calibrationPath()
{
    return core->calibrationPath;
}

void View3D::View3DImpl::VisibilityLatticeWindowClient::latticeChanged()
{
    core->latticeChanged();
}

void View3D::View3DImpl::View3DCameraListHandler::addCamera()
{
    core->addCamera();
}

void View3D::View3DImpl::View3DCameraListHandler::moveCameras(int direction)
{
    core->moveCameras(direction);
}

void View3D::View3DImpl::View3DCameraListHandler::selectionChanged()
{
    core->listSelectionChanged();
}

void View3D::View3DImpl::View3DSceneManipController::selectionChanged()
{
    core->sceneSelectionChanged();
}

void View3D::View3DImpl::View3DSceneManipController::manipulationModeReset()
{
    core->manipulationMode = 0;
    core->updateHandles();
}

void View3D::View3DImpl::CameraPropertyWidgetsObserver::link(
    CameraPropertyWidgets* fields, CameraPropertyWidgets::Observer** fieldsObserver)
{
    // Without this, fields linked earlier would go on holding this observer in their slot.
    unlink();
    widgets = fields;
    widgetsObserver = fieldsObserver;
    if (widgetsObserver)
        *widgetsObserver = this;
}

void View3D::View3DImpl::CameraPropertyWidgetsObserver::unlink()
{
    // The slot is cleared only while it still holds this observer, so another one installed there
    // since is left alone. With nothing linked, the call has no effect.
    if (widgetsObserver && *widgetsObserver == this)
        *widgetsObserver = nullptr;
    widgets = nullptr;
    widgetsObserver = nullptr;
}

void View3D::View3DImpl::CameraPropertyWidgetsObserver::fieldEvent(int field, int kind)
{
    // Text that does not parse as a value changes no camera, so the refill at the end of editing
    // puts the cameras' own values back into the fields.
    if (kind == CameraPropertyWidgets::TextChanged)
        core->applyPropertyField(field);
    else if (kind == CameraPropertyWidgets::EditingEnded)
        core->refreshCameraProperties();
}

// ---- construction ----

View3D::View3DImpl::View3DImpl()
    : latticeDrawable(&cameras), latticeClient(this), latticeShown(false), cameraListHandler(this),
      mainDrawable(nullptr), sceneManipController(this), propertyObserver(this)
{
    MainDrawable::create(mainDrawable, &cameras, &referenceCameras);
    cameraStateUndo.reset();
}

View3D::View3DImpl::~View3DImpl()
{
    // Done while the observer still exists, otherwise the fields' slot would be left pointing into
    // a destroyed object.
    propertyObserver.unlink();
    delete mainDrawable;
    mainDrawable = nullptr;
}

void View3D::View3DImpl::afterRealize()
{
    RagSceneManip& scene = widgets().sceneManip();
    scene.beginGL();
    scene.createGLObjects();
    scene.endGL();
}

// ---- camera bodies ----

void View3D::View3DImpl::buildBodies(RagAnim& anim, const Cameras& source, const RtFColor& colour)
{
    RagSceneManip& scene = widgets().sceneManip();
    RagSceneManipView view(&scene);
    BuildCameraModel(anim, source, scene, view, widgets().isSceneViewRealized(), colour);
}

void View3D::View3DImpl::rebuildCameraBodies()
{
    // Taken before the build replaces the bodies; an id can be looked up again afterwards, a body
    // pointer could not. The scene is itself the animation that receives the camera bodies.
    const SceneBody current = CurrentSceneBody(widgets().sceneManip());
    buildBodies(widgets().sceneManip(), cameras, RtFColor(0, 0, 1));
    restoreSceneSelection(current.anim, current.bodyId);
}

void View3D::View3DImpl::rebuildReferenceBodies()
{
    const SceneBody current = CurrentSceneBody(widgets().sceneManip());
    buildBodies(referenceAnim, referenceCameras, RtFColor(1, 1, 1));
    referenceCameras.updateGlyphAnimation(referenceAnim);
    restoreSceneSelection(current.anim, current.bodyId);
}

void View3D::View3DImpl::restoreSceneSelection(RagAnim* anim, int32_t bodyId)
{
    RagSceneManip& scene = widgets().sceneManip();
    RagModel* model = scene.model();
    if (!model)
        return;
    RagAnimBodyMap bodies;
    for (int i = 0; i < selection.count; ++i)
        if (RagBody* body = model->body(selection[i]))
            bodies[&scene].insert(body);
    // When no selected camera has a body, the scene's selection is left as it is.
    if (bodies.empty())
        return;
    // The remembered body may belong to another animation than the scene, so it is looked up in
    // the model of its own one. If it is gone, animation and body are both passed as null.
    RagBody* currentBody = anim && anim->model() ? anim->model()->body(bodyId) : nullptr;
    scene.setSelection(bodies, currentBody ? anim : nullptr, currentBody);
}

// Does nothing when the camera, the scene's frame, its mapping or the body's map is missing, so
// callers need not check first.
void View3D::View3DImpl::poseCameraBody(int32_t cameraId)
{
    const Camera* camera = findCamera(cameraId);
    if (!camera)
        return;
    RagSceneManip& scene = widgets().sceneManip();
    RaFrame* frame = scene.frameData();
    RaMapping* mapping = scene.mapping();
    if (!frame || !mapping)
        return;
    const RaUnlockedBodyMap* map = mapping->bodyMap(cameraId);
    if (!map)
        return;
    RaPoseFitOptions options;
    options.report = true;
    options.rotationTolerance = 0.1f;
    options.translationTolerance = 0.1f;
    RaSetBodyPose(camera->pose, *frame, RaBodyMapRef(map, &mapping->filter), nullptr, options);
}

void View3D::View3DImpl::poseAllCameraBodies()
{
    for (int i = 0; i < cameras.count; ++i)
        if (cameras[i])
            poseCameraBody(cameras[i]->id);
}

// ---- reference links, title, items ----

void View3D::View3DImpl::updateReferenceLinks()
{
    if (!mainDrawable)
        return;
    RtDArray<RtStr> names;
    RtDArray<RtStr> referenceNames;
    // A null camera still contributes an empty entry, because the match result is used as indices
    // into both camera arrays.
    for (int i = 0; i < cameras.count; ++i)
        names.append(cameras[i] ? cameras[i]->extras.name : RtStr());
    for (int i = 0; i < referenceCameras.count; ++i)
        referenceNames.append(referenceCameras[i] ? referenceCameras[i]->extras.name : RtStr());
    const RtIntArray match = RhMatchCameraNames(names, referenceNames);

    RtDArray<CameraConnection> connections;
    RtDArray<RtStr> labels;
    labels.resize(referenceCameras.count);
    // match[j] is the index of the current camera paired with reference camera j, negative for
    // none. With match {2, -1} and a second reference camera named B, the result is the connection
    // {2, 0} and the label "2 (B)" at index 1; the label at index 0 stays as resize left it.
    for (int j = 0; j < referenceCameras.count; ++j) {
        if (match[j] >= 0) {
            connections.append(CameraConnection{match[j], j});
            continue;
        }
        RtStr label;
        label.format("%d", j + 1);
        // Appended, not formatted: a name may hold a percent sign.
        if (referenceCameras[j] && !referenceCameras[j]->extras.name.isNull())
            label = label + " (" + referenceCameras[j]->extras.name + ")";
        labels[j] = label;
    }
    mainDrawable->connections = connections;
    mainDrawable->referenceLabels = labels;
}

void View3D::View3DImpl::updateTitle()
{
    // Saving writes to calibrationPath, so the item is enabled only while there is one.
    if (calibrationPath.isNull())
        widgets().setTitle("StageMap");
    else
        widgets().setTitle(RtStr("StageMap - ") + calibrationPath);
    widgets().setSaveCalibrationEnabled(!calibrationPath.isNull());
}

void View3D::View3DImpl::updateRemoveReferenceItem()
{
    widgets().setRemoveReferenceEnabled(referenceCameras.count > 0);
}

void View3D::View3DImpl::refreshCameraProperties()
{
    UpdateCameraPropertiesForm(widgets().cameraPropertiesForm(), cameras, selection);
}

// The camera stays owned by cameras, so the pointer must not be kept across a call that removes
// cameras.
Camera* View3D::View3DImpl::findCamera(int32_t cameraId) const
{
    for (int i = 0; i < cameras.count; ++i)
        if (cameras[i] && cameras[i]->id == cameraId)
            return cameras[i];
    return nullptr;
}
