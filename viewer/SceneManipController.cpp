/*
 * Prepares a scene manipulator for a drawable and routes its selection and mouse-mode callbacks to
 * a controller, which travels as untyped data and is cast back on arrival.
 */
#include "viewer/SceneManipController.h"

#include "animgraphics/RagSceneManip.h"
#include "viewer/MainDrawable.h"

namespace {

void SelectionChanged(RagSceneManip*, void* data)
{
    if (data)
        static_cast<SceneManipController*>(data)->selectionChanged();
}

void MouseModeChanged(RagSceneManip*, void* data)
{
    if (data)
        static_cast<SceneManipController*>(data)->manipulationModeReset();
}

}  // namespace

void SetUpSceneManip(RagSceneManip& scene, MainDrawable* drawable, SceneManipController* controller)
{
    scene.setFlatShading(true, true);
    scene.drawStyle.displayMode = RagAnimDrawStyle::FacetedMode;
    scene.selectionChanged = SelectionChanged;
    // A plain pointer, so the controller must outlive these callbacks; null is allowed, as both
    // test for it.
    scene.selectionChangedData = controller;
    scene.mouseModeChanged = MouseModeChanged;
    scene.mouseModeChangedData = controller;
    scene.extendedPickEnabled = true;
    scene.axes.hidden = false;
    scene.setBkgManipEnabled(true);
    scene.addDrawable(drawable);
}
