// The interactive scene of one GL view: a RagScene that turns the pointer,
// button, wheel and modifier-key events of its view into navigation, picking,
// rectangle selection and marker gestures, and reports to its owner through
// callbacks. Toolkit-neutral and abstract: each front end's scene-view widget
// derives from it, implements the window-system hooks and feeds its events
// into buttonPress, pointerMotion, buttonRelease, keyPress and keyRelease.
// Every button and modifier combination calls a virtual hook of its own, so a
// subclass can change single gestures. Main thread only.
//
// Where the operations live: RagSceneManip.cpp (construction, modes, the
// redraw step), RagSceneManipNavigation.cpp (moving the view),
// RagSceneManipDispatch.cpp (the entry points and the default hooks) and
// RagSceneManipSelection.cpp (picks, the rectangle selection, the marker
// builder and the marker and surface-point operations).
#ifndef RAG_SCENE_MANIP_H
#define RAG_SCENE_MANIP_H

#include <set>
#include <cstdint>

#include "animgraphics/RagAxes.h"
#include "animgraphics/RagDrawable.h"
#include "animgraphics/RagScene.h"
#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtList.h"
#include "base/RtPoint.h"
#include "base/RtStr.h"
#include "graphics/RgBkgManip.h"
#include "graphics/RgGLConfig.h"
#include "graphics/RgRectSelectDrawable.h"

class RagBody;
class RgDrawable;
class RgDrawingArea;
class RgManipHandler;

// The owner callbacks of a scene view. Each is a function plus its user
// data, all null at construction; owner is the first argument of every call.
template <class Owner>
class RagSceneManipCallbacks
{
public:
    typedef bool (*RedrawFilter)(Owner* owner, void* data);
    typedef void (*KeyChanged)(Owner* owner, int pressed, void* data);
    typedef void (*MarkerPlaced)(Owner* owner, void* data, const RtPoint& point, bool extend);
    typedef void (*SurfacePointPicked)(Owner* owner, void* data, const RtPoint& point, const RtPoint& normal,
                                       bool extend);
    typedef void (*Notify)(Owner* owner, void* data);
    typedef void (*RectangleSelected)(Owner* owner, int x0, int y0, int x1, int y1, int modifiers, void* data);

    explicit RagSceneManipCallbacks(Owner* owner_)
        : owner(owner_),
          redrawFilter(nullptr),
          redrawFilterData(nullptr),
          altKeyChanged(nullptr),
          altKeyChangedData(nullptr),
          ctrlKeyChanged(nullptr),
          ctrlKeyChangedData(nullptr),
          markerPlaced(nullptr),
          markerPlacedData(nullptr),
          surfacePointPicked(nullptr),
          surfacePointPickedData(nullptr),
          markerFailed(nullptr),
          markerFailedData(nullptr),
          beforePick(nullptr),
          beforePickData(nullptr),
          selectionChanged(nullptr),
          selectionChangedData(nullptr),
          mouseModeChanged(nullptr),
          mouseModeChangedData(nullptr),
          navigationStarted(nullptr),
          navigationStartedData(nullptr),
          navigationEnded(nullptr),
          navigationEndedData(nullptr),
          markerStarted(nullptr),
          markerStartedData(nullptr),
          markerCleared(nullptr),
          markerClearedData(nullptr),
          rectangleSelected(nullptr),
          rectangleSelectedData(nullptr),
          rectangleModifierMask(0)
    {
    }

    Owner* owner;
    // False suppresses the redraw of a gesture.
    RedrawFilter redrawFilter;
    void* redrawFilterData;
    // pressed 1 when an Alt or Meta key went down, 0 when it went up.
    KeyChanged altKeyChanged;
    void* altKeyChangedData;
    KeyChanged ctrlKeyChanged;
    void* ctrlKeyChangedData;
    // Setting it also switches the marker gestures on.
    MarkerPlaced markerPlaced;
    void* markerPlacedData;
    SurfacePointPicked surfacePointPicked;
    void* surfacePointPickedData;
    Notify markerFailed;
    void* markerFailedData;
    Notify beforePick;
    void* beforePickData;
    Notify selectionChanged;
    void* selectionChangedData;
    Notify mouseModeChanged;
    void* mouseModeChangedData;
    Notify navigationStarted;
    void* navigationStartedData;
    Notify navigationEnded;
    void* navigationEndedData;
    Notify markerStarted;
    void* markerStartedData;
    Notify markerCleared;
    void* markerClearedData;
    // Replaces the built-in rectangle selection when set.
    RectangleSelected rectangleSelected;
    void* rectangleSelectedData;
    // The modifier bits for which rectangleSelected is used.
    int32_t rectangleModifierMask;
};

// The rubber-band line of the marker gestures, from the near to the far
// point of the first pick ray; it hangs in the scene's drawables while a
// line is being built.
class RagSceneManip_MarkerBuilder : public RagDrawable
{
public:
    RagSceneManip_MarkerBuilder();
    RagSceneManip_MarkerBuilder(const RagSceneManip_MarkerBuilder& other);
    // Copies the name and the line; the target stays detached.
    RagSceneManip_MarkerBuilder& operator=(const RagSceneManip_MarkerBuilder& other);
    ~RagSceneManip_MarkerBuilder() override;

    // An unlit line strip of width 1 from start to end.
    void draw(bool pushMatrix) override;

    int32_t color;  // 0x00BBGGRR
    RtPoint start;
    RtPoint end;
    bool ready;     // no line is being built
    bool dragging;  // the press that started the line is not released yet
};

class RagSceneManip : public RagScene, public RagSceneManipCallbacks<RagSceneManip>, public virtual RgGLConfig
{
public:
    struct MouseButtonMode {
        int32_t id;
        RtStr name;
    };

    // Left-button modes; 8 to 10 have no registered name.
    enum {
        Tumble = 0,
        Track = 1,
        Twist = 2,
        PanTilt = 3,
        Roll = 4,
        Zoom = 5,
        NoMode = 6,
        SelectBody = 7,
        TwoRayMarkerMode = 8,
        SurfacePointMode = 9,
        SurfaceNormalMode = 10
    };
    // Buttons of the entry points.
    enum { LeftButton = 1, MiddleButton = 2, RightButton = 3, WheelUpButton = 4, WheelDownButton = 5 };
    // Modifier mask bits.
    enum { LeftHeld = 1, MiddleHeld = 2, RightHeld = 4, AltMask = 8, CtrlMask = 16, ShiftMask = 32 };
    // Key codes of keyPress and keyRelease; 0 is any other key.
    enum { OtherKey = 0, RightAltKey = 1, LeftAltKey = 2, RightCtrlKey = 3, LeftCtrlKey = 4, RightShiftKey = 5,
           LeftShiftKey = 6 };

    RagSceneManip();
    RagSceneManip(const RagSceneManip&) = delete;
    RagSceneManip& operator=(const RagSceneManip&) = delete;
    // Calls no callback and leaves the background manipulator registered:
    // the front end disables it first.
    ~RagSceneManip() override;

    // ---- overrides of the scene ----
    void pick(RtDArray<RagPickAnimBody>& hits, bool withGhosts, float x1, float y1, float x2, float y2) override;
    // Depth-sorted by the geometric hit test: nearest first, one entry per
    // body, refused bodies left out.
    void pickInView(RtDArray<RagPickAnimBody>& hits, bool withGhosts, RagSceneViewInterface* view, float x1,
                    float y1, float x2, float y2) override;
    bool isOrthographic() const override { return orthoMode != 0; }

    // ---- toolkit hooks ----
    // The front end redraws the view (with its own deferral).
    virtual void requestRedraw() = 0;
    // False makes keyPress ignore the key.
    virtual bool acceptsInput() = 0;
    // Pixel bounds, inclusive: 0, width - 1, 0, height - 1.
    virtual void getViewport(int& x0, int& x1, int& y0, int& y1) = 0;
    // Makes the view's GL context current; nests.
    virtual void beginGL() = 0;
    virtual void endGL() = 0;
    // Re-applies the projection from the configuration inside beginGL/endGL.
    virtual void applyViewConfig() = 0;
    // A 2-D drawable drawn over the view.
    virtual void addViewOverlay(RgDrawable* drawable) = 0;

    // Nothing when mode is the current one; else stores it and, with notify,
    // calls mouseModeChanged.
    virtual void setMouseMode(int mode, bool notify);
    // The scene's up axis, then the configuration's.
    void setZUp() override;
    void setYUp() override;

    // Connects the view's manipulator handler to its events.
    virtual void attachManipHandler() = 0;
    virtual void detachManipHandler() = 0;
    virtual RgManipHandler* manipHandler() = 0;
    virtual RgDrawingArea* drawingArea() = 0;

    // ---- entry points ----
    // y counts downwards from the top of the viewport; the hooks get it
    // flipped to count upwards.
    virtual void buttonPress(int button, int modifiers, int x, int y);
    virtual void pointerMotion(int modifiers, int x, int y);
    virtual void buttonRelease(int button, int modifiers, int x, int y);
    virtual void keyPress(int key, int modifiers);
    virtual void keyRelease(int key, int modifiers);

    // ---- press hooks (x, y upwards) ----
    virtual void leftPress(int x, int y);
    virtual void shiftLeftPress(int x, int y);
    virtual void altLeftPress(int x, int y);
    virtual void altShiftLeftPress(int x, int y);
    virtual void ctrlLeftPress(int x, int y);
    virtual void middlePress(int x, int y);
    virtual void shiftMiddlePress(int x, int y);
    virtual void ctrlMiddlePress(int x, int y);
    virtual void altMiddlePress(int x, int y);
    virtual void altRightPress(int x, int y);
    virtual void setRectStart(int x, int y);

    // ---- drag hooks ----
    virtual void leftDrag(int x, int y, int dx, int dy);
    virtual void shiftLeftDrag(int x, int y, int dx, int dy);
    virtual void ctrlLeftDrag(int x, int y, int dx, int dy);
    virtual void altLeftMiddleDrag(int x, int y, int dx, int dy);
    virtual void altLeftDrag(int x, int y, int dx, int dy);
    virtual void altShiftLeftDrag(int x, int y, int dx, int dy);
    virtual void middleDrag(int x, int y, int dx, int dy);
    virtual void middleDragInOwnView(int x, int y, int dx, int dy);
    virtual void altMiddleDrag(int x, int y, int dx, int dy);
    virtual void altRightDrag(int x, int y, int dx, int dy);

    // ---- release hooks ----
    virtual void leftRelease(int x, int y);
    virtual void shiftLeftRelease(int x, int y);
    virtual void altLeftRelease(int x, int y);
    virtual void altShiftLeftRelease(int x, int y);
    virtual void ctrlLeftRelease(int x, int y);
    virtual void ctrlShiftLeftRelease(int x, int y);
    virtual void clearRectStart();
    // The pick of a middle click in the given view, selection mode 0.
    virtual void middleClick(int x, int y, RagSceneManip* view);
    virtual void middleClickInOwnView(int x, int y);
    // With extendedPickEnabled and pickEnabled: picks with mode 2 / mode 1.
    virtual void shiftMiddleRelease(int x, int y);
    virtual void ctrlMiddleRelease(int x, int y);
    virtual void altMiddleRelease(int x, int y);
    virtual void middleReleased(int x, int y);
    virtual void altRightRelease(int x, int y);
    virtual void rightReleased(int x, int y);

    // ---- wheel hooks: dolly by the step, then requestRedraw ----
    virtual void wheelUp(int x, int y);
    virtual void ctrlWheelUp(int x, int y);
    virtual void shiftWheelUp(int x, int y);
    virtual void wheelDown(int x, int y);
    virtual void ctrlWheelDown(int x, int y);
    virtual void shiftWheelDown(int x, int y);

    // ---- navigation feedback (only with navigationFeedback) ----
    virtual void tumbleStarted();
    virtual void tumbleEnded();
    virtual void trackStarted();
    virtual void trackEnded();
    virtual void zoomStarted();
    virtual void zoomEnded();

    // ---- navigation, pointer deltas in pixels; none redraws ----
    // Moves the scene in the view plane so that the rotation centre follows
    // the pointer.
    virtual void track(int dx, int dy);
    // Pitch by -dy/k unless singleAxis, then yaw by dx/k; k is 80 about the
    // rotation centre, 160 about the eye.
    virtual void rotateView(int dx, int dy, bool singleAxis, bool aboutCenter);
    // Perspective: along the viewing axis; orthographic: scales.
    virtual void dolly(int dx, int dy);

    // ---- forwarding forms: the viewport and GL context of another view ----
    void buttonPress(int button, int modifiers, int x, int y, RagSceneManip* view);
    void pointerMotion(int modifiers, int x, int y, RagSceneManip* view);
    void buttonRelease(int button, int modifiers, int x, int y, RagSceneManip* view);

    // ---- modes ----
    // id -1 takes max(999, largest registered id) + 1.
    int addMouseMode(const RtStr& name, int id = -1);
    // The first mode with the id; the empty string when there is none.
    RtStr mouseModeName(int id) const;

    // The redraw step of a gesture: nothing when redrawFilter refuses,
    // otherwise requestRedraw.
    void redraw();

    // ---- navigation ----
    void rollView(int dx, int dy, bool aboutCenter);
    // About the rotation centre or the eye, which keeps its place in the view.
    void rotateScene(bool aboutCenter, float dPitch, float dYaw, float dRoll);
    // The eye's pose in scene coordinates, from GL inside beginGL/endGL.
    RtCoordSystem eyeMatrix();
    void centerOnRotationCenter();
    void setRotationCenterToBody(RagAnim* anim, RagBody* body, bool& found);
    void setRotationCenterToBodies(RagAnim* anim, RtList<RagBody*>& bodies);
    // The pose of the viewing camera in scene coordinates.
    void viewCameraMatrix(RtCoordSystem& out) const;
    void setViewCameraMatrix(const RtCoordSystem& m);
    void createGLObjectsInView();
    // The scene turned to the orientation R (axis order z, x, y) about the
    // rotation centre or the eye, which keeps its place in the view.
    void setViewOrientation(const RtRotMatrix& R, bool aboutCenter);
    // Preset 0 turns by +90 degrees about x, 1 by -90 about x, 2 is the
    // identity, 3 turns by 180 about y, 4 by +90 and 5 by -90 about y.
    void setViewPreset(int preset, bool aboutCenter);
    // The centres of the bodies at their animations' current frames, in
    // scene coordinates; pairs whose animation lacks data there are left out.
    void bodyCentersInScene(RtDArray<RtPoint>& out, const RtDArray<RagAnimBody_t>& pairs) const;
    // The rotation centre becomes their mean; the number of centres found.
    int setRotationCenterToBodyCenters(const RtDArray<RagAnimBody_t>& pairs);
    // The rotation centre becomes the mean box centre of the top-level
    // bodies of anim's tree (named ones left out), when there is one.
    void setRotationCenterToMeanBodyCenter(RagAnim* anim, bool recursive, const std::set<RtStr>* excludedNames);
    // Moves (perspective) or scales (orthographic) the view so that every
    // scene point fits into it; with setCenter the centre of their box
    // becomes the rotation centre and the view is centred on it first.
    void fitToPoints(const RtArray<RtPoint>& points, bool setCenter);
    void fitToBodies(const RtDArray<RagAnimBody_t>& pairs, bool setCenter);
    void fitToBodies(const RtList<RagAnimBody_t>& pairs, bool setCenter);
    // Window position and depth of a scene point in the view; false when the
    // projection fails.
    static bool projectScenePoint(const RtPoint& point, RagSceneViewInterface* view, RtPoint& out);
    static bool projectScenePoint(const RtPoint& point, RgDrawingArea* area, RagAnim* scene, RtPoint& out);
    RtPoint rotationCenter() const;
    void setRotationCenter(const RtPoint& p);
    // An eye point to window x, y and depth z through the projection; false
    // when w is 0.
    static bool projectToWindow(const RtPoint& eyePoint, const RtCoordSystem& projection, int width, int height,
                                RtPoint& window);

    // ---- selection in the view ----
    void setBkgManipEnabled(bool enable);
    void rectSelect(int x0, int y0, int x1, int y1, int modifiers, RagSceneManip* view);
    // Corners ordered, then pickInView with ghosts between beginGL and endGL.
    void pickRect(RtDArray<RagPickAnimBody>& hits, int x0, int y0, int x1, int y1, RagSceneManip* view);
    // The rubber-band rectangle from (x0, y0) to (x1, y1).
    void updateRect(int x0, int y0, int x1, int y1);
    // The background manipulator's drag and release steps.
    static void rectDragStep(RgBkgManip* manip, RgDrawingArea* area, int x, int y, void* data);
    static void rectEnd(RgBkgManip* manip, RgDrawingArea* area, int x, int y, void* data);
    // rectSelect again on the background manipulator's stored points.
    void reselectRect(int modifiers);
    void pickStoredRect(RtDArray<RagPickAnimBody>& hits);
    bool bkgManipActive() const;
    void showRectInOverlay();

    // ---- markers ----
    void startMarker(int x, int y, RagSceneManip* view);
    void finishMarker(int x, int y, bool extend, RagSceneManip* view);
    void removeMarker();
    void pickSurfacePoint(int x, int y, bool extend, RagSceneManip* view);
    // The pick ray through a window point, in scene coordinates.
    void pickRay(RtPoint& nearPoint, RtPoint& farPoint, int x, int y, RagSceneManip* view);
    // A line is being built.
    bool markerAttached() const;

    // ---- members ----
    RagSceneManip_MarkerBuilder markerBuilder;
    RtDArray<MouseButtonMode> mouseModes;
    int32_t mouseMode;
    bool navigationFeedback;
    bool pickEnabled;
    bool extendedPickEnabled;
    RtDArray<RagScene::HitFaceData_t> faceHits;
    RgRectSelectDrawable rectDrawable;
    int32_t rectStartX;  // -1 when unset
    int32_t rectStartY;
    bool inOverlay;      // the rectangle was added to the view overlay
    RgBkgManip bkgManip;
    int32_t ctrlClickAction;  // 0 two-ray marker, 1 surface point, 2 with normal
    RagRotationAxes rotationAxes;  // its centre is the rotation centre
    bool navigationEnabled;
    bool leftDown;
    bool middleDown;
    bool rightDown;
    bool markerToolModes;
    bool showRotationAxes;

protected:
    // The base behaviour of the hooks that depend on the view.
    void leftPressIn(int x, int y, RagSceneManip* view);
    void ctrlLeftPressIn(int x, int y, RagSceneManip* view);
    void leftReleaseIn(int x, int y, RagSceneManip* view);
    void ctrlLeftReleaseIn(int x, int y, RagSceneManip* view);
    void ctrlShiftLeftReleaseIn(int x, int y, RagSceneManip* view);

private:
    void dispatchPress(int button, int modifiers, int x, int y, RagSceneManip* view);
    void dispatchMotion(int modifiers, int x, int y, RagSceneManip* view);
    void dispatchRelease(int button, int modifiers, int x, int y, RagSceneManip* view);
    // Adds the rotation-axes marker to the drawables once and shows it.
    void showRotationMarker();
    // True when it was shown.
    bool hideRotationMarker();
};

// The view interface of a scene's own view: viewport and GL context are the
// scene's.
class RagSceneManipView : public RagSceneViewInterface
{
public:
    explicit RagSceneManipView(RagSceneManip* scene) : scene_(scene) {}
    void viewport(int& xmin, int& xmax, int& ymin, int& ymax) override { scene_->getViewport(xmin, xmax, ymin, ymax); }
    void beginGL() override { scene_->beginGL(); }
    void endGL() override { scene_->endGL(); }
    RagAnim* scene() override { return scene_; }

private:
    RagSceneManip* scene_;
};

// A drawing area as the view of a scene: the area's size and GL context.
class DrawingAreaSceneView : public RagSceneViewInterface
{
public:
    DrawingAreaSceneView(RgDrawingArea* area, RagAnim* scene) : area_(area), scene_(scene) {}
    void viewport(int& xmin, int& xmax, int& ymin, int& ymax) override;
    void beginGL() override;
    void endGL() override;
    RagAnim* scene() override { return scene_; }

private:
    RgDrawingArea* area_;
    RagAnim* scene_;
};

#endif
