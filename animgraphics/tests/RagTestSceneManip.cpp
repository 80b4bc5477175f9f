/*
 * Lets a test play the front end of a scene view and read back what the scene did. press, motion
 * and release feed the scene and then the handler; drag, click and wheel are built from them. The
 * scene answers through the overrides, which count, set flags or write to the log, and
 * requestRedraw leads into drawNow unless a test switches that off. recordCallbacks adds the owner
 * callbacks to the same log, so one list shows hooks and callbacks in their true order.
 */
#include "animgraphics/tests/RagTestSceneManip.h"

#include <GL/gl.h>

#include <cstdio>

#include "graphics/RgDrawable.h"

RagTestSceneManip::RagTestSceneManip(int width, int height) : area(width, height)
{
    // Goes to the area directly rather than through this class's beginGL, so setup leaves glDepth
    // at 0.
    area.beginGL();
    glViewport(0, 0, area.width, area.height);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    applyProjection(area.width, area.height);
    area.endGL();
}

RagTestSceneManip::~RagTestSceneManip()
{
    // Runs while the area, handler and overlays still exist: members are destroyed after this
    // body, and from the base destructor virtual calls no longer reach these overrides.
    setBkgManipEnabled(false);
    overlays.deleteAll();
}

void RagTestSceneManip::requestRedraw()
{
    // Counted and logged before drawing, so a request is on record even with drawOnRedraw off, and
    // entries made by the draw come after it.
    ++redrawRequests;
    log.push_back("requestRedraw");
    if (drawOnRedraw)
        drawNow();
}

void RagTestSceneManip::getViewport(int& x0, int& x1, int& y0, int& y1)
{
    x0 = 0;
    // Bounds are inclusive: an area of 640 x 480 gives 0 to 639 and 0 to 479.
    x1 = area.width - 1;
    y0 = 0;
    y1 = area.height - 1;
}

void RagTestSceneManip::beginGL()
{
    // Back at 0 once each begin made through this class has met its end.
    ++glDepth;
    area.beginGL();
}

void RagTestSceneManip::endGL()
{
    --glDepth;
    area.endGL();
}

void RagTestSceneManip::applyViewConfig()
{
    ++applyViewConfigCalls;
    beginGL();
    applyProjection(area.width, area.height);
    endGL();
}

void RagTestSceneManip::addViewOverlay(RgDrawable* drawable)
{
    overlays.append(drawable);
}

void RagTestSceneManip::attachManipHandler()
{
    handlerAttached = true;
    log.push_back("attachManipHandler");
}

void RagTestSceneManip::detachManipHandler()
{
    handlerAttached = false;
    log.push_back("detachManipHandler");
}

void RagTestSceneManip::toolkitDraw(RgGLConfig* config, RagSceneOverlayCallback overlay, void* overlayData)
{
    // Leaves before the clear and the projection, so the matrix the caller has loaded stays in
    // force.
    if (!config) {
        drawIfVisible(nullptr, overlay, overlayData);
        return;
    }
    area.clear();
    config->applyProjection(area.width, area.height);
    drawIfVisible(config, overlay, overlayData);
    RgDrawOverlayDrawables(area, overlays);
}

void RagTestSceneManip::tumbleStarted()
{
    // Logged before the base runs, so whatever the base call adds to the log follows the hook's
    // name. The five hooks below keep the same order.
    log.push_back("tumbleStarted");
    RagSceneManip::tumbleStarted();
}

void RagTestSceneManip::tumbleEnded()
{
    log.push_back("tumbleEnded");
    RagSceneManip::tumbleEnded();
}

void RagTestSceneManip::trackStarted()
{
    log.push_back("trackStarted");
    RagSceneManip::trackStarted();
}

void RagTestSceneManip::trackEnded()
{
    log.push_back("trackEnded");
    RagSceneManip::trackEnded();
}

void RagTestSceneManip::zoomStarted()
{
    log.push_back("zoomStarted");
    RagSceneManip::zoomStarted();
}

void RagTestSceneManip::zoomEnded()
{
    log.push_back("zoomEnded");
    RagSceneManip::zoomEnded();
}

void RagTestSceneManip::drawNow()
{
    ++draws;
    beginGL();
    renderView(this, nullptr, nullptr);
    endGL();
}

void RagTestSceneManip::press(int button, int modifiers, int x, int y)
{
    // handlerAttached is read only after the scene has seen the press, so a scene that attaches or
    // detaches the handler here decides whether this same press reaches it.
    buttonPress(button, modifiers, x, y);
    if (button == LeftButton && handlerAttached)
        handler.buttonPressEvent(&area, x, flipY(y), modifiers & (CtrlMask | ShiftMask));
}

void RagTestSceneManip::motion(int modifiers, int x, int y)
{
    pointerMotion(modifiers, x, y);
    // Goes by the mask passed in, not by an earlier press: without LeftHeld only the scene sees
    // the motion.
    if ((modifiers & LeftHeld) && handlerAttached)
        handler.motionEvent(&area, x, flipY(y));
}

void RagTestSceneManip::release(int button, int modifiers, int x, int y)
{
    buttonRelease(button, modifiers, x, y);
    if (button == LeftButton && handlerAttached)
        handler.buttonReleaseEvent(&area);
}

void RagTestSceneManip::drag(int button, int modifiers, int fromX, int fromY, int toX, int toY, int steps)
{
    const int held = button == LeftButton ? LeftHeld : button == MiddleButton ? MiddleHeld : RightHeld;
    press(button, modifiers, fromX, fromY);
    // Multiplying before dividing keeps the steps even in integers, and the last one lands exactly
    // on the target: from 10 to 15 in two steps gives 12, then 15. With steps at 0 there is no
    // motion and no division.
    for (int i = 1; i <= steps; ++i)
        motion(modifiers | held, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    release(button, modifiers | held, toX, toY);
}

void RagTestSceneManip::click(int button, int modifiers, int x, int y)
{
    const int held = button == LeftButton ? LeftHeld : button == MiddleButton ? MiddleHeld : RightHeld;
    press(button, modifiers, x, y);
    release(button, modifiers | held, x, y);
}

void RagTestSceneManip::wheel(bool up, int modifiers, int x, int y)
{
    const int button = up ? WheelUpButton : WheelDownButton;
    press(button, modifiers, x, y);
    release(button, modifiers, x, y);
}

void RagTestSceneManip::key(int code, int modifiers, bool down)
{
    if (down)
        keyPress(code, modifiers);
    else
        keyRelease(code, modifiers);
}

namespace RagTest {

namespace {

RagTestSceneManip* asTest(RagSceneManip* owner)
{
    // Unchecked, so the owner must really be a RagTestSceneManip; recordCallbacks accepts no other
    // scene.
    return static_cast<RagTestSceneManip*>(owner);
}

void note(RagSceneManip* owner, const std::string& entry)
{
    asTest(owner)->log.push_back(entry);
}

std::string pointText(const RtPoint& p)
{
    char text[96];
    // Fixed to three decimals, so (1, 2, 3) becomes "(1.000 2.000 3.000)"; expected log entries
    // must use this form.
    snprintf(text, sizeof text, "(%.3f %.3f %.3f)", p.x, p.y, p.z);
    return text;
}

} // namespace

void recordCallbacks(RagTestSceneManip& scene, bool gestures)
{
    scene.redrawFilter = [](RagSceneManip* owner, void*) {
        // Noted before answering, so refused redraws are in the log too.
        note(owner, "redrawFilter");
        return asTest(owner)->redrawAllowed;
    };
    scene.altKeyChanged = [](RagSceneManip* owner, int pressed, void*) {
        note(owner, "altKeyChanged " + std::to_string(pressed));
    };
    scene.ctrlKeyChanged = [](RagSceneManip* owner, int pressed, void*) {
        note(owner, "ctrlKeyChanged " + std::to_string(pressed));
    };
    scene.surfacePointPicked = [](RagSceneManip* owner, void*, const RtPoint& p, const RtPoint& n, bool extend) {
        note(owner, "surfacePointPicked " + pointText(p) + " " + pointText(n) + (extend ? " extend" : ""));
    };
    scene.markerFailed = [](RagSceneManip* owner, void*) { note(owner, "markerFailed"); };
    scene.beforePick = [](RagSceneManip* owner, void*) { note(owner, "beforePick"); };
    scene.selectionChanged = [](RagSceneManip* owner, void*) { note(owner, "selectionChanged"); };
    scene.mouseModeChanged = [](RagSceneManip* owner, void*) { note(owner, "mouseModeChanged"); };
    scene.navigationStarted = [](RagSceneManip* owner, void*) { note(owner, "navigationStarted"); };
    scene.navigationEnded = [](RagSceneManip* owner, void*) { note(owner, "navigationEnded"); };
    scene.markerStarted = [](RagSceneManip* owner, void*) { note(owner, "markerStarted"); };
    scene.markerCleared = [](RagSceneManip* owner, void*) { note(owner, "markerCleared"); };
    if (!gestures)
        return;
    scene.markerPlaced = [](RagSceneManip* owner, void*, const RtPoint& p, bool extend) {
        note(owner, "markerPlaced " + pointText(p) + (extend ? " extend" : ""));
    };
    scene.rectangleSelected = [](RagSceneManip* owner, int x0, int y0, int x1, int y1, int modifiers, void*) {
        note(owner, "rectangleSelected " + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) +
                        " " + std::to_string(y1) + " " + std::to_string(modifiers));
    };
}

int countOf(const std::vector<std::string>& log, const std::string& name)
{
    int n = 0;
    // The whole entry must match: "altKeyChanged" does not count an entry "altKeyChanged 1".
    for (const std::string& entry : log)
        if (entry == name)
            ++n;
    return n;
}

} // namespace RagTest
