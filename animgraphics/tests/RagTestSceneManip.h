// Scene-view test support: a RagSceneManip over a GLX test area of its own
// (rt_add_test ... GUI) that redraws at once, a plain manipulator handler,
// input that goes to the handler and to the scene's entry points the way a
// front end delivers it, and a log of the owner callbacks.
#ifndef RAG_TEST_SCENE_MANIP_H
#define RAG_TEST_SCENE_MANIP_H

#include <string>
#include <vector>

#include "animgraphics/RagSceneManip.h"
#include "base/RtList.h"
#include "graphics/RgManipHandler.h"
#include "graphics/tests/RgTestGlxArea.h"

class RagTestSceneManip : public RagSceneManip
{
public:
    // The area's viewport is the whole window and the projection is loaded,
    // so picks work before the first redraw.
    explicit RagTestSceneManip(int width = 640, int height = 480);
    ~RagTestSceneManip() override;

    // Counts; draws the view at once unless drawOnRedraw is off.
    void requestRedraw() override;
    bool acceptsInput() override { return inputAccepted; }
    void getViewport(int& x0, int& x1, int& y0, int& y1) override;
    void beginGL() override;
    void endGL() override;
    void applyViewConfig() override;
    void addViewOverlay(RgDrawable* drawable) override;
    void attachManipHandler() override;
    void detachManipHandler() override;
    RgManipHandler* manipHandler() override { return &handler; }
    RgDrawingArea* drawingArea() override { return &area; }
    // With a configuration (a redraw): clear, projection, scene, overlays.
    // Without one (a GL pick): the scene alone under the pick matrix.
    void toolkitDraw(RgGLConfig* config, RagSceneOverlayCallback overlay, void* overlayData) override;

    // The feedback hooks note their names in the log, then run the base.
    void tumbleStarted() override;
    void tumbleEnded() override;
    void trackStarted() override;
    void trackEnded() override;
    void zoomStarted() override;
    void zoomEnded() override;

    // One redraw of the view into the back buffer.
    void drawNow();

    // Input as a front end delivers it: y counts down from the top, the
    // modifier mask holds the buttons held before the event. Each event goes
    // to the scene first; left-button presses, motions and releases then
    // reach the attached manipulator handler (y from the bottom), the press
    // with the Ctrl and Shift bits of the mask as its state.
    void press(int button, int modifiers, int x, int y);
    void motion(int modifiers, int x, int y);
    void release(int button, int modifiers, int x, int y);
    // Press at from, one motion per step to to, release there; the button's
    // held bit is added to the mask of the motions and the release.
    void drag(int button, int modifiers, int fromX, int fromY, int toX, int toY, int steps = 1);
    void click(int button, int modifiers, int x, int y);
    void wheel(bool up, int modifiers, int x, int y);
    void key(int key, int modifiers, bool down);

    // The window y of an upward-counting y, and back.
    int flipY(int y) const { return area.height - 1 - y; }

    RgTestGlxArea area;
    RgManipHandler handler;
    RtList<RgDrawable*> overlays;
    bool handlerAttached = false;
    bool drawOnRedraw = true;
    bool inputAccepted = true;
    int redrawRequests = 0;
    int draws = 0;
    int applyViewConfigCalls = 0;
    int glDepth = 0;
    bool redrawAllowed = true;  // the recorded redrawFilter's answer
    // Hook and callback names in the order they ran.
    std::vector<std::string> log;
};

namespace RagTest {

// Installs the owner callbacks of the scene; each appends its name (with
// its arguments for the point, key and rectangle callbacks) to scene.log.
// redrawFilter answers scene.redrawAllowed. markerPlaced and
// rectangleSelected switch gestures on, so they come only with gestures.
void recordCallbacks(RagTestSceneManip& scene, bool gestures = false);

// The log entries equal to name.
int countOf(const std::vector<std::string>& log, const std::string& name);

} // namespace RagTest

#endif
