// The rotate and translate handles at the selected cameras: which one is
// shown, where it stands, and how a drag of it turns into camera poses.
// The grab state is taken whenever the handle is installed, so each drag
// works from the poses the cameras had then.
#include <cmath>
#include <limits>

#include "animgraphics/RagRotHandle.h"
#include "animgraphics/RagSceneManip.h"
#include "graphics/RgManipHandler.h"
#include "viewer/View3DImpl.h"

namespace {

// The callbacks get back the pointer that updateHandles stored in pressCallbackData or userData;
// both must hold a View3DImpl.
View3D::View3DImpl* Core(void* data)
{
    return static_cast<View3D::View3DImpl*>(data);
}

void RotateBegins(RagRotHandle*, void* data)
{
    Core(data)->beginManipulation("Rotate");
}

void Rotated(RagRotHandle* handle, void* data)
{
    Core(data)->applyHandleMotion(*handle);
}

void RotateReleased(RagRotHandle*, void* data)
{
    Core(data)->endManipulation();
}

// May run more than once in a drag: beginManipulation ignores calls while an undo step is pending.
void TranslateStep(RagTransHandle*, void* data, RgDrawingArea*, int, int)
{
    Core(data)->beginManipulation("Translate");
}

void Translated(RagTransHandle* handle, void* data)
{
    Core(data)->applyHandleMotion(*handle);
}

void TranslateReleased(RagTransHandle*, void* data, RgDrawingArea*)
{
    Core(data)->endManipulation();
}

RtCoordSystem HandleFrame(const RgManipulator& handle)
{
    return RtCoordSystem(handle.getRotation(), handle.getPosition());
}

RtCoordSystem Product(const RtCoordSystem& a, const RtCoordSystem& b)
{
    RtCoordSystem out;
    RtMultiplyCoordSystem(out, a, b);
    return out;
}

RtCoordSystem Inverse(const RtCoordSystem& a)
{
    RtCoordSystem out;
    out.setAffineInverse(a);
    return out;
}

}  // namespace

void View3D::View3DImpl::localManipulationCommand()
{
    // Rebuilding the handle also takes a new grab state, which differs between local and global
    // mode.
    localManipulation = widgets().isLocalManipulation();
    updateHandles();
}

void View3D::View3DImpl::translateModeCommand()
{
    // updateHandles reads 1 as rotate and 2 as translate; with any other value it shows no handle.
    manipulationMode = 2;
    updateHandles();
}

void View3D::View3DImpl::rotateModeCommand()
{
    manipulationMode = 1;
    updateHandles();
}

void View3D::View3DImpl::updateHandles()
{
    // A drag cut short by a new handle is still one undo step.
    endManipulation();

    // An id of 0 means there is no current camera; wanted then stays null and any installed handle
    // is only taken away.
    const int32_t id = currentCameraId();
    RgManipulator* wanted = nullptr;
    if (id != 0 && manipulationMode == 1)
        wanted = &rotateHandle;
    else if (id != 0 && manipulationMode == 2)
        wanted = &translateHandle;

    bool changed = false;
    RgManipHandler* handler = manipHandler();
    if (handler) {
        // Both handles are removed, even the one about to be added again, so at most one of the
        // two is installed.
        RgManipulator* handles[] = {&rotateHandle, &translateHandle};
        for (RgManipulator* handle : handles)
            if (handler->contains(handle)) {
                handler->removeManipulator(handle);
                changed = true;
            }
    }

    RagSceneManip& scene = widgets().sceneManip();
    if (wanted && handler) {
        handler->addManipulator(wanted);
        if (wanted == &rotateHandle) {
            rotateHandle.attachMode = 0;
            rotateHandle.attachToAnim(&scene);
            rotateHandle.pressCallbackData = this;
            rotateHandle.screenSize = 0.25f;
            rotateHandle.afterRotate = Rotated;
            rotateHandle.beforeRotate = RotateBegins;
            rotateHandle.released = RotateReleased;
        } else {
            translateHandle.attachMode = 0;
            translateHandle.attachToAnim(&scene);
            translateHandle.userData = this;
            translateHandle.translated = Translated;
            translateHandle.dragStep = TranslateStep;
            translateHandle.released = TranslateReleased;
            translateHandle.setScreenSize(0.25f);
        }

        // posesAtGrab runs parallel to the selection. A camera that cannot be found still gets a
        // default entry, because applyHandleMotion pairs the two arrays by index.
        posesAtGrab.freeAll();
        RtPoint sum(0, 0, 0);
        int found = 0;
        for (int i = 0; i < selection.count; ++i) {
            const Camera* camera = findCamera(selection[i]);
            posesAtGrab.append(camera ? camera->pose : RtCoordSystem());
            if (camera) {
                sum = sum + camera->pose.translation();
                ++found;
            }
        }
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // The mean position of the cameras found: (0, 0, 0) and (2, 4, 0) give (1, 2, 0). With
        // none found it is NaN, which avoids a division by zero.
        const RtPoint centre = found ? sum * (1.0f / float(found)) : RtPoint(nan, nan, nan);

        rotationsAtGrab.freeAll();
        // In local mode the handle takes the current camera's axes and, if it has one, its
        // position. Each camera's own rotation is kept too, so the motion can be applied in that
        // camera's axes.
        if (localManipulation) {
            const Camera* current = findCamera(id);
            wanted->setRotation(current->pose.getRotation());
            if (RtNullable<RtPoint> at = current->translation())
                wanted->setPosition(*at);
            for (int i = 0; i < selection.count; ++i) {
                const Camera* camera = findCamera(selection[i]);
                rotationsAtGrab.append(camera ? camera->pose.getRotation() : RtRotMatrix());
            }
        } else {
            wanted->setRotation(RtRotMatrix());
            wanted->setPosition(centre);
        }
        // Must come after the handle is placed: drags are measured from this frame, and an unmoved
        // handle has to give no motion.
        handleFrameAtGrab = HandleFrame(*wanted);
        changed = true;
    }

    // Reads the mouse mode before the call below sets it to NoMode. In any other mode, navigation
    // is on only while no handle is wanted.
    if (scene.mouseMode == RagSceneManip::NoMode)
        scene.navigationEnabled = false;
    else
        scene.navigationEnabled = wanted == nullptr;
    if (wanted)
        scene.setMouseMode(RagSceneManip::NoMode, false);

    if (changed)
        redrawScene();
}

void View3D::View3DImpl::beginManipulation(const RtStr& name)
{
    // One gesture makes one undo step: the base is taken at the first call, before any pose
    // changes, and later calls return here.
    if (manipulationUndoPending)
        return;
    takeUndoBase();
    manipulationUndoName = name;
    manipulationUndoPending = true;
    manipulationMoved = false;
}

void View3D::View3DImpl::applyHandleMotion(RgManipulator& handle)
{
    // D is the handle's whole motion since the grab, not since the last call. Each pose is
    // computed afresh from its pose at the grab, so a handle moved by 1 and then on to 2 shifts
    // the cameras by 2, not 3, and rounding does not build up.
    const RtCoordSystem H1 = HandleFrame(handle);
    const RtCoordSystem& H0 = handleFrameAtGrab;
    const RtCoordSystem D = localManipulation ? Product(H1, Inverse(H0)) : Product(Inverse(H0), H1);

    // The second bound protects against a selection that has grown since the grab.
    for (int j = 0; j < selection.count && j < posesAtGrab.count; ++j) {
        Camera* camera = findCamera(selection[j]);
        if (!camera)
            continue;
        if (camera->isValid()) {
            const RtCoordSystem& P0 = posesAtGrab[j];
            if (localManipulation && j < rotationsAtGrab.count) {
                // L is the camera's own frame at the grab. The pose is taken into it, moved by D
                // and brought back; if D is the identity, L cancels out and P0 returns. In global
                // mode D applies directly: a move of (1, 0, 0) takes an unrotated camera from (5,
                // 0, 0) to (6, 0, 0).
                const RtCoordSystem L(rotationsAtGrab[j], P0.translation());
                camera->setPose(Product(Product(Product(P0, Inverse(L)), D), L));
            } else if (!localManipulation) {
                camera->setPose(Product(P0, D));
            }
        }
        poseCameraBody(camera->id);
    }
    if (manipulationUndoPending)
        manipulationMoved = true;
    refreshCameraProperties();
}

void View3D::View3DImpl::endManipulation()
{
    // A press and release without motion records nothing, and a call with no gesture pending does
    // nothing, so updateHandles can call this freely.
    const bool record = manipulationUndoPending && manipulationMoved;
    manipulationUndoPending = false;
    manipulationMoved = false;
    if (record)
        pushUndoState(manipulationUndoName);
}
