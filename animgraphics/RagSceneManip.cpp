/*
 * Sets up a scene view's default state, keeps its table of mouse modes and gates its redraws. The
 * constructor fills the table through addMouseMode; setMouseMode does not consult it, so a mode
 * without a registered name can be current too. The owner hears of mode changes and can refuse
 * redraws through callbacks.
 */
#include "animgraphics/RagSceneManip.h"

namespace {

// The index is the mode id, so the order must match the enum from Tumble to SelectBody.
const char* const BuiltInModes[] = {"Tumble", "Track", "Twist", "PanTilt", "Roll", "Zoom", "NoMode", "SelectBody"};

} // namespace

RagSceneManip::RagSceneManip()
    : RagSceneManipCallbacks<RagSceneManip>(this),
      mouseMode(Tumble),
      navigationFeedback(false),
      pickEnabled(true),
      extendedPickEnabled(false),
      rectStartX(-1),
      rectStartY(-1),
      inOverlay(false),
      ctrlClickAction(0),
      navigationEnabled(true),
      leftDown(false),
      middleDown(false),
      rightDown(false),
      markerToolModes(false),
      showRotationAxes(true)
{
    for (int id = 0; id < int(sizeof BuiltInModes / sizeof BuiltInModes[0]); ++id)
        addMouseMode(BuiltInModes[id], id);
    bkgManip.acceptAnyState = true;
    setCenter(0, 0, 0);
    setSize(144, 144, 3600);
    orthoMode = 0;
    rotationAxes.hidden = true;
    rectDrawable.hidden = true;
}

RagSceneManip::~RagSceneManip()
{
    // The scene's lists must not point at members that go before it.
    if (hasDrawable(&rotationAxes))
        removeDrawable(&rotationAxes);
    if (hasDrawable(&markerBuilder))
        removeDrawable(&markerBuilder);
}

void RagSceneManip::setMouseMode(int mode, bool notify)
{
    if (mode == mouseMode)
        return;
    // Stored before the callback, which therefore sees the new mode.
    mouseMode = mode;
    if (notify && mouseModeChanged)
        mouseModeChanged(owner, mouseModeChangedData);
}

int RagSceneManip::addMouseMode(const RtStr& name, int id)
{
    if (id == -1) {
        // Starting at 999 keeps automatic ids clear of the built-in ones: with 0 to 7 registered
        // the first is 1000, the next 1001.
        int largest = 999;
        for (int i = 0; i < mouseModes.count; ++i)
            if (mouseModes[i].id > largest)
                largest = mouseModes[i].id;
        id = largest + 1;
    }
    MouseButtonMode mode;
    mode.id = id;
    mode.name = name;
    mouseModes.append(mode);
    return id;
}

RtStr RagSceneManip::mouseModeName(int id) const
{
    for (int i = 0; i < mouseModes.count; ++i)
        if (mouseModes[i].id == id)
            return mouseModes[i].name;
    return RtStr("");
}

void RagSceneManip::redraw()
{
    if (redrawFilter && !redrawFilter(owner, redrawFilterData))
        return;
    requestRedraw();
}
