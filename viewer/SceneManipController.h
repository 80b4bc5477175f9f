// The core's side of the scene view: what the scene manipulator reports
// back, and the set-up every front end runs once on its new 3-D view.
#ifndef VIEWER_SCENE_MANIP_CONTROLLER_H
#define VIEWER_SCENE_MANIP_CONTROLLER_H

class MainDrawable;
class RagSceneManip;

class SceneManipController {
public:
    // The body selection changed through picking in the view.
    virtual void selectionChanged() = 0;
    // The mouse mode was changed with notification.
    virtual void manipulationModeReset() = 0;

protected:
    ~SceneManipController() = default;
};

// Flat, faceted shading, the axes shown, extended picking and rectangle
// selection on, the controller installed as the data of the selection and
// mouse-mode callbacks, and the main drawable added to the scene.
void SetUpSceneManip(RagSceneManip& scene, MainDrawable* drawable,
                     SceneManipController* controller);

#endif
