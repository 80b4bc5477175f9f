// The event entry points of the scene view and the default behaviour of
// every gesture hook.
#include <climits>

#include "animgraphics/RagSceneManip.h"

namespace {

// Shared by every scene view of the process: the deltas of one view continue
// from the last event of any view.
int32_t lastX = INT_MIN;
// INT_MIN means that no previous event is remembered, so the next motion reports a delta of zero.
// dispatchRelease puts this value back once no button is held.
int32_t lastY = INT_MIN;

// Cuts the held-button bits out of a modifier mask. What remains is compared for equality, so Alt
// with Shift matches its own branch and never the plain Alt one.
const int KeyMask = RagSceneManip::AltMask | RagSceneManip::CtrlMask | RagSceneManip::ShiftMask;
const int None = 0;
const int Alt = RagSceneManip::AltMask;
const int Ctrl = RagSceneManip::CtrlMask;
const int Shift = RagSceneManip::ShiftMask;

// Turns a y counted from the top of the window into one counted from the bottom. With a viewport
// of 0 to 479 the height is 480, so y 0 becomes 479 and y 479 becomes 0. The height has to come
// from the view that received the event.
int flippedY(RagSceneManip* view, int y)
{
    int x0, x1, y0, y1;
    view->getViewport(x0, x1, y0, y1);
    return (y1 - y0 + 1) - 1 - y;
}

bool isAltKey(int key)
{
    return key == RagSceneManip::RightAltKey || key == RagSceneManip::LeftAltKey;
}

bool isCtrlKey(int key)
{
    return key == RagSceneManip::RightCtrlKey || key == RagSceneManip::LeftCtrlKey;
}

} // namespace

// ---- entry points ----

void RagSceneManip::buttonPress(int button, int modifiers, int x, int y)
{
    dispatchPress(button, modifiers, x, y, this);
}

void RagSceneManip::pointerMotion(int modifiers, int x, int y)
{
    dispatchMotion(modifiers, x, y, this);
}

void RagSceneManip::buttonRelease(int button, int modifiers, int x, int y)
{
    dispatchRelease(button, modifiers, x, y, this);
}

void RagSceneManip::buttonPress(int button, int modifiers, int x, int y, RagSceneManip* view)
{
    // A null view stands for this scene, which matters because flippedY dereferences the view and
    // the dispatchers compare it with this.
    dispatchPress(button, modifiers, x, y, view ? view : this);
}

void RagSceneManip::pointerMotion(int modifiers, int x, int y, RagSceneManip* view)
{
    dispatchMotion(modifiers, x, y, view ? view : this);
}

void RagSceneManip::buttonRelease(int button, int modifiers, int x, int y, RagSceneManip* view)
{
    dispatchRelease(button, modifiers, x, y, view ? view : this);
}

// The button flags are set before any hook runs, so a hook sees its own button as down already and
// tests only the others to recognise a combination.
void RagSceneManip::dispatchPress(int button, int modifiers, int x, int y, RagSceneManip* view)
{
    const bool own = view == this;
    // The right flag is read afresh from the event mask at each press. A right release that never
    // arrived therefore stops blocking the drags, which require rightDown to be false.
    rightDown = (modifiers & RightHeld) != 0;
    y = flippedY(view, y);
    const int keys = modifiers & KeyMask;
    switch (button) {
    case LeftButton:
        leftDown = true;
        // The key tests are exact, so a press with Ctrl and Shift together reaches no press hook.
        // That gesture is handled completely by its release.
        if (keys == None)
            own ? leftPress(x, y) : leftPressIn(x, y, view);
        else if (keys == Shift)
            shiftLeftPress(x, y);
        else if (keys == Alt)
            altLeftPress(x, y);
        else if (keys == (Alt | Shift))
            altShiftLeftPress(x, y);
        else if (keys == Ctrl)
            own ? ctrlLeftPress(x, y) : ctrlLeftPressIn(x, y, view);
        // Runs for every left press, whatever the keys, and after the hook. The stored point is
        // already in bottom-up coordinates.
        setRectStart(x, y);
        break;
    case MiddleButton:
        // Set even when the gesture is refused below, so that the matching release is accepted and
        // the motion branches know about the button.
        middleDown = true;
        // Another button held: no middle gesture, unless Alt gestures may
        // combine buttons.
        if (!navigationFeedback && (modifiers & (LeftHeld | RightHeld)))
            break;
        if (keys == None)
            middlePress(x, y);
        else if (keys == Shift)
            shiftMiddlePress(x, y);
        else if (keys == Ctrl)
            ctrlMiddlePress(x, y);
        else if (keys == Alt)
            altMiddlePress(x, y);
        break;
    case RightButton:
        rightDown = true;
        // Without Alt no hook runs, but rightDown stays set and keeps left and middle drags from
        // starting until the button is released.
        if (keys == Alt)
            altRightPress(x, y);
        break;
    default:
        break;
    }
    // Stored after the flip, so the first motion is measured from the press point in the same
    // bottom-up coordinates. A refused middle press still gets here, because its break leaves only
    // the switch.
    lastX = x;
    lastY = y;
}

void RagSceneManip::dispatchMotion(int modifiers, int x, int y, RagSceneManip* view)
{
    y = flippedY(view, y);
    // In a view 480 high, a move from window y 100 to 90 is a move from 379 to 389, so dy is +10:
    // upward motion is positive.
    const int dx = lastX == INT_MIN ? 0 : x - lastX;
    const int dy = lastY == INT_MIN ? 0 : y - lastY;
    const int keys = modifiers & KeyMask;
    const bool left = (modifiers & LeftHeld) != 0;
    const bool middle = (modifiers & MiddleHeld) != 0;
    const bool right = (modifiers & RightHeld) != 0;

    // The dragging button is taken from the event mask and the others from the flags kept by press
    // and release. At most one branch runs for each event.
    if (left && keys == None && !middleDown && !rightDown) {
        // An Alt drag hides the marker. When the drag goes on without Alt, this brings it back
        // before leftDrag redraws the scene.
        if (!navigationFeedback && navigationEnabled && (mouseMode == Tumble || mouseMode == Twist) &&
            rotationAxes.hidden && showRotationAxes)
            showRotationMarker();
        leftDrag(x, y, dx, dy);
    } else if (left && keys == Shift && !middleDown && !rightDown) {
        shiftLeftDrag(x, y, dx, dy);
    } else if (left && keys == Ctrl && !middleDown && !rightDown) {
        ctrlLeftDrag(x, y, dx, dy);
    } else if (left && keys == Alt && !rightDown && middleDown) {
        // The one drag that needs two buttons. It requires middleDown, while the next branch
        // requires the opposite, so dolly and tumble cannot both react to one event.
        altLeftMiddleDrag(x, y, dx, dy);
    } else if (left && keys == Alt && !rightDown && !middleDown) {
        altLeftDrag(x, y, dx, dy);
    } else if (left && keys == (Alt | Shift) && !middleDown && !rightDown) {
        altShiftLeftDrag(x, y, dx, dy);
    } else if (middle && keys == None && !leftDown && !rightDown) {
        if (view == this)
            middleDragInOwnView(x, y, dx, dy);
        else
            middleDrag(x, y, dx, dy);
    } else if (middle && keys == Alt && !leftDown && !rightDown) {
        altMiddleDrag(x, y, dx, dy);
    } else if (right && keys == Alt && !leftDown && !middleDown) {
        altRightDrag(x, y, dx, dy);
    }
    // Updated even if no gesture matched. A gesture that begins halfway through a motion, for
    // instance when Alt goes down, continues from the current position instead of jumping.
    lastX = x;
    lastY = y;
}

void RagSceneManip::dispatchRelease(int button, int modifiers, int x, int y, RagSceneManip* view)
{
    const bool own = view == this;
    y = flippedY(view, y);
    const int keys = modifiers & KeyMask;
    switch (button) {
    case LeftButton:
        // A release whose press this scene did not see is not ours.
        if (!leftDown)
            return;
        // Cleared before the hooks, which therefore see only the buttons still held. If left is
        // released from an Alt+left+middle zoom, zoomEnded finds middle alone and resumes
        // tracking.
        leftDown = false;
        // The keys held at release choose the hook, not those of the press. A drag begun plain and
        // ended with Ctrl down arrives in the Ctrl release hook, which has to clean up after it.
        if (keys == None)
            own ? leftRelease(x, y) : leftReleaseIn(x, y, view);
        else if (keys == Shift)
            shiftLeftRelease(x, y);
        else if (keys == Alt)
            altLeftRelease(x, y);
        else if (keys == (Alt | Shift))
            altShiftLeftRelease(x, y);
        else if (keys == Ctrl)
            own ? ctrlLeftRelease(x, y) : ctrlLeftReleaseIn(x, y, view);
        else if (keys == (Ctrl | Shift))
            own ? ctrlShiftLeftRelease(x, y) : ctrlShiftLeftReleaseIn(x, y, view);
        // Comes after the hook, so the hook can still read where the rectangle began.
        clearRectStart();
        break;
    case MiddleButton:
        // Returning here, rather than breaking, also skips middleReleased and the reset of the
        // last position.
        if (!middleDown)
            return;
        middleDown = false;
        // A click needs both no key and no other button. If left is still held and no key is down,
        // this test fails and so do those below, leaving only middleReleased to run.
        if ((modifiers & (LeftHeld | RightHeld | KeyMask)) == 0) {
            if (own)
                middleClickInOwnView(x, y);
            else
                middleClick(x, y, view);
        } else if (keys == Shift) {
            if (extendedPickEnabled && pickEnabled)
                shiftMiddleRelease(x, y);
        } else if (keys == Ctrl) {
            if (extendedPickEnabled && pickEnabled)
                ctrlMiddleRelease(x, y);
        } else if (keys == Alt) {
            altMiddleRelease(x, y);
        }
        // Runs after the specific hook for every middle release that was accepted, including those
        // for which no branch matched.
        middleReleased(x, y);
        break;
    case RightButton:
        rightDown = false;
        if (keys == Alt)
            altRightRelease(x, y);
        rightReleased(x, y);
        break;
    // A wheel notch is handled as the release of its own button number; its press falls into the
    // default case of dispatchPress. Alt and combinations of keys do nothing.
    case WheelUpButton:
        if (keys == None)
            wheelUp(x, y);
        else if (keys == Ctrl)
            ctrlWheelUp(x, y);
        else if (keys == Shift)
            shiftWheelUp(x, y);
        break;
    case WheelDownButton:
        if (keys == None)
            wheelDown(x, y);
        else if (keys == Ctrl)
            ctrlWheelDown(x, y);
        else if (keys == Shift)
            shiftWheelDown(x, y);
        break;
    default:
        break;
    }
    // Forgetting the position only when the last button goes up keeps the deltas continuous while
    // one button of a combined gesture is released.
    if (!leftDown && !middleDown && !rightDown) {
        lastX = INT_MIN;
        lastY = INT_MIN;
    }
}

void RagSceneManip::keyPress(int key, int)
{
    // Only the press is gated. A key release is processed even when input is no longer accepted,
    // so feedback that has started can still be ended.
    if (!acceptsInput())
        return;
    if (isAltKey(key)) {
        if (altKeyChanged)
            altKeyChanged(owner, 1, altKeyChangedData);
        // The button sets here must match those in keyRelease, or a gesture would be started as
        // one kind and ended as another. Zoom is right alone or left with middle.
        if (navigationFeedback) {
            // Alt turns the buttons held into a gesture of their own.
            if (leftDown && !middleDown && !rightDown)
                tumbleStarted();
            else if (middleDown && !leftDown && !rightDown)
                trackStarted();
            else if ((rightDown && !leftDown && !middleDown) || (leftDown && middleDown && !rightDown))
                zoomStarted();
        } else if (leftDown && !middleDown && !rightDown && !rotationAxes.hidden) {
            // Alt turns a left drag into dolly.
            rotationAxes.hidden = true;
            requestRedraw();
        }
    } else if (isCtrlKey(key)) {
        // The press is not reported while left is held, but the release does not test leftDown.
        // The callback must therefore cope with a 0 that had no 1 before it.
        if (ctrlKeyChanged && !leftDown && !markerToolModes)
            ctrlKeyChanged(owner, 1, ctrlKeyChangedData);
    }
}

void RagSceneManip::keyRelease(int key, int)
{
    if (isAltKey(key)) {
        if (altKeyChanged)
            altKeyChanged(owner, 0, altKeyChangedData);
        if (navigationFeedback) {
            if (leftDown && !middleDown && !rightDown)
                tumbleEnded();
            else if (middleDown && !leftDown && !rightDown)
                trackEnded();
            else if ((rightDown && !leftDown && !middleDown) || (leftDown && middleDown && !rightDown))
                zoomEnded();
        } else if (leftDown && (mouseMode == Tumble || mouseMode == Twist)) {
            // Back from dolly to the tumble or twist still held.
            if (rotationAxes.hidden && navigationEnabled) {
                // The marker returns only if it is enabled, but the redraw is requested either
                // way.
                if (showRotationAxes)
                    showRotationMarker();
                requestRedraw();
            }
        } else if (rightDown) {
            zoomEnded();
        }
    } else if (isCtrlKey(key)) {
        if (ctrlKeyChanged && !markerToolModes)
            ctrlKeyChanged(owner, 0, ctrlKeyChangedData);
    }
}

// ---- the rotation-axes marker ----

void RagSceneManip::showRotationMarker()
{
    // The marker joins the scene the first time it is needed, while it has no owner yet; otherwise
    // only its hidden flag changes. Nothing is redrawn here, that is left to the caller.
    if (!rotationAxes.ownerAnim)
        addDrawable(&rotationAxes);
    rotationAxes.hidden = false;
}

// Tells the caller whether the marker was visible, so that a redraw can be skipped when nothing
// changed on screen.
bool RagSceneManip::hideRotationMarker()
{
    const bool wasShown = !rotationAxes.hidden;
    rotationAxes.hidden = true;
    return wasShown;
}

// ---- press hooks ----

void RagSceneManip::leftPress(int x, int y)
{
    // The own-view hook is the general one with this scene as the view, which keeps the mode logic
    // in one place. The other paired hooks follow the same pattern.
    leftPressIn(x, y, this);
}

void RagSceneManip::leftPressIn(int x, int y, RagSceneManip* view)
{
    if (!navigationEnabled)
        return;
    switch (mouseMode) {
    case Track:
    case PanTilt:
    case Roll:
    case Zoom:
        // These modes show no marker, so a press changes nothing visible and only the callback is
        // told.
        if (navigationStarted)
            navigationStarted(owner, navigationStartedData);
        break;
    case Tumble:
    case Twist:
        if (showRotationAxes)
            showRotationMarker();
        else
            hideRotationMarker();
        // The marker has just changed and must be drawn. With a callback installed no redraw
        // happens here, so bringing the marker to the screen is left to the callback.
        if (navigationStarted)
            navigationStarted(owner, navigationStartedData);
        else
            redraw();
        break;
    case TwoRayMarkerMode:
        if (markerPlaced && markerBuilder.ready) {
            startMarker(x, y, view);
            // Marks the coming release as part of this press. That release only clears the flag; a
            // later one, with the builder still not ready, finishes the line.
            markerBuilder.dragging = true;
        }
        break;
    default:
        break;
    }
}

void RagSceneManip::shiftLeftPress(int, int) {}

void RagSceneManip::altLeftPress(int, int)
{
    if (navigationFeedback) {
        // Left joining Alt+middle makes a zoom, like middle joining Alt+left.
        if (middleDown)
            zoomStarted();
        else
            tumbleStarted();
    } else if (navigationEnabled && navigationStarted) {
        navigationStarted(owner, navigationStartedData);
    }
}

void RagSceneManip::altShiftLeftPress(int, int)
{
    // With middle also held this combination has no gesture, and altShiftLeftRelease applies the
    // same test so that start and end stay paired.
    if (navigationFeedback && !middleDown)
        tumbleStarted();
}

void RagSceneManip::ctrlLeftPress(int x, int y)
{
    ctrlLeftPressIn(x, y, this);
}

void RagSceneManip::ctrlLeftPressIn(int x, int y, RagSceneManip* view)
{
    // A nonzero ctrlClickAction makes Ctrl+click a pick, which is done on release, so the press
    // must not start a marker line.
    if (markerPlaced && !markerToolModes && ctrlClickAction == 0 && markerBuilder.ready) {
        startMarker(x, y, view);
        markerBuilder.dragging = true;
    }
}

void RagSceneManip::middlePress(int, int) {}

void RagSceneManip::shiftMiddlePress(int, int) {}

void RagSceneManip::ctrlMiddlePress(int, int) {}

void RagSceneManip::altMiddlePress(int, int)
{
    // The same test stands in altMiddleRelease, so a middle press ignored because right was held
    // has no end reported while right stays down.
    if (!navigationFeedback || rightDown)
        return;
    if (leftDown)
        zoomStarted();
    else
        trackStarted();
}

void RagSceneManip::altRightPress(int, int)
{
    zoomStarted();
}

void RagSceneManip::setRectStart(int x, int y)
{
    rectStartX = x;
    rectStartY = y;
}

// ---- drag hooks ----

void RagSceneManip::leftDrag(int, int, int dx, int dy)
{
    if (!navigationEnabled)
        return;
    // The last argument of rotateView and rollView chooses the pivot: the rotation centre for
    // Tumble and Twist, the eye for PanTilt and Roll.
    switch (mouseMode) {
    case Tumble:
        rotateView(dx, dy, false, true);
        break;
    case Track:
        track(dx, dy);
        break;
    case Twist:
        rollView(dx, dy, true);
        break;
    case PanTilt:
        rotateView(dx, dy, false, false);
        break;
    case Roll:
        rollView(dx, dy, false);
        break;
    case Zoom:
        dolly(dx, dy);
        break;
    default:
        // SelectBody drags through the background manipulator.
        return;
    }
    redraw();
}

void RagSceneManip::shiftLeftDrag(int, int, int, int) {}

void RagSceneManip::ctrlLeftDrag(int, int, int, int) {}

void RagSceneManip::altLeftMiddleDrag(int, int, int dx, int dy)
{
    if (!navigationFeedback)
        return;
    dolly(dx, dy);
    redraw();
}

void RagSceneManip::altLeftDrag(int, int, int dx, int dy)
{
    // Alt+left has two meanings: with navigation feedback it tumbles, without it dollies, and the
    // rotation marker would be misleading during a dolly.
    if (navigationFeedback) {
        rotateView(dx, dy, false, true);
    } else {
        hideRotationMarker();
        dolly(dx, dy);
    }
    redraw();
}

void RagSceneManip::altShiftLeftDrag(int, int, int dx, int dy)
{
    if (!navigationFeedback)
        return;
    // The first flag restricts the turn to one axis: vertical movement is dropped and only yaw
    // changes.
    rotateView(dx, dy, true, true);
    redraw();
}

void RagSceneManip::middleDrag(int, int, int, int) {}

void RagSceneManip::middleDragInOwnView(int x, int y, int dx, int dy)
{
    middleDrag(x, y, dx, dy);
}

void RagSceneManip::altMiddleDrag(int, int, int dx, int dy)
{
    if (!navigationFeedback)
        return;
    track(dx, dy);
    redraw();
}

void RagSceneManip::altRightDrag(int, int, int dx, int dy)
{
    // dispatchMotion already ensures this; the test also covers a direct call of the hook.
    if (leftDown || middleDown)
        return;
    hideRotationMarker();
    dolly(dx, dy);
    redraw();
}

// ---- release hooks ----

void RagSceneManip::leftRelease(int x, int y)
{
    leftReleaseIn(x, y, this);
}

void RagSceneManip::leftReleaseIn(int x, int y, RagSceneManip* view)
{
    if (!navigationEnabled)
        return;
    switch (mouseMode) {
    case Track:
    case PanTilt:
    case Roll:
    case Zoom:
        if (navigationEnded)
            navigationEnded(owner, navigationEndedData);
        break;
    case Tumble:
    case Twist:
        hideRotationMarker();
        // As on the press, the hidden marker is redrawn here only when no callback is installed.
        if (navigationEnded)
            navigationEnded(owner, navigationEndedData);
        else
            redraw();
        break;
    case TwoRayMarkerMode:
        if (markerPlaced && !markerBuilder.ready) {
            // The release of the starting press leaves the line to a click.
            if (markerBuilder.dragging)
                markerBuilder.dragging = false;
            else
                finishMarker(x, y, false, view);
        }
        break;
    // Surface modes act on the release alone, so the point picked is the one where the button went
    // up. The flag is false here and true from the Shift hooks.
    case SurfacePointMode:
    case SurfaceNormalMode:
        pickSurfacePoint(x, y, false, view);
        break;
    default:
        break;
    }
}

// Unlike the plain release, this one does not depend on navigationEnabled. The dispatcher passes
// no view to the Shift hook, so this scene is used.
void RagSceneManip::shiftLeftRelease(int x, int y)
{
    if (mouseMode == TwoRayMarkerMode) {
        if (markerPlaced && !markerBuilder.ready) {
            if (markerBuilder.dragging)
                markerBuilder.dragging = false;
            else
                finishMarker(x, y, true, this);
        }
    } else if (mouseMode == SurfacePointMode || mouseMode == SurfaceNormalMode) {
        pickSurfacePoint(x, y, true, this);
    }
}

void RagSceneManip::altLeftRelease(int, int)
{
    if (navigationFeedback) {
        // leftDown is already false at this point. If middle is still held, the gesture that ended
        // was the two-button zoom and not a tumble.
        if (middleDown)
            zoomEnded();
        else
            tumbleEnded();
    } else if (navigationEnabled && navigationEnded) {
        navigationEnded(owner, navigationEndedData);
    }
}

void RagSceneManip::altShiftLeftRelease(int, int)
{
    if (navigationFeedback && !middleDown)
        tumbleEnded();
}

void RagSceneManip::ctrlLeftRelease(int x, int y)
{
    ctrlLeftReleaseIn(x, y, this);
}

void RagSceneManip::ctrlLeftReleaseIn(int x, int y, RagSceneManip* view)
{
    // A tumble may have begun without Ctrl and shown the marker. When Ctrl is down at the release,
    // leftReleaseIn never runs, so the marker has to be hidden here, before the early return.
    if (hideRotationMarker())
        requestRedraw();
    if (!markerPlaced || markerToolModes)
        return;
    if (ctrlClickAction != 0) {
        pickSurfacePoint(x, y, false, view);
    } else if (!markerBuilder.ready) {
        if (markerBuilder.dragging)
            markerBuilder.dragging = false;
        else
            finishMarker(x, y, false, view);
    }
}

void RagSceneManip::ctrlShiftLeftRelease(int x, int y)
{
    ctrlShiftLeftReleaseIn(x, y, this);
}

void RagSceneManip::ctrlShiftLeftReleaseIn(int x, int y, RagSceneManip* view)
{
    if (!markerPlaced || markerToolModes)
        return;
    // There is no press hook for Ctrl+Shift, so the dragging flag plays no part: one release
    // starts the line when the builder is ready, and a release that finds it not ready finishes
    // it.
    if (ctrlClickAction != 0)
        pickSurfacePoint(x, y, true, view);
    else if (markerBuilder.ready)
        startMarker(x, y, view);
    else
        finishMarker(x, y, true, view);
}

void RagSceneManip::clearRectStart()
{
    // The pair -1, -1 stands for no rectangle start.
    rectStartX = -1;
    rectStartY = -1;
}

void RagSceneManip::middleClickInOwnView(int x, int y)
{
    middleClick(x, y, this);
}

void RagSceneManip::altMiddleRelease(int, int)
{
    if (!navigationFeedback || rightDown)
        return;
    // middleDown is already false. With left still held a zoom has ended, and zoomEnded goes on to
    // restart the tumble.
    if (leftDown)
        zoomEnded();
    else
        trackEnded();
}

void RagSceneManip::middleReleased(int, int) {}

void RagSceneManip::altRightRelease(int, int)
{
    // The default zoomEnded returns at once without navigation feedback, so the callback and the
    // feedback are alternatives and never both happen.
    if (!navigationFeedback && navigationEnabled && navigationEnded)
        navigationEnded(owner, navigationEndedData);
    zoomEnded();
}

void RagSceneManip::rightReleased(int, int) {}

// ---- wheel hooks ----

void RagSceneManip::wheelUp(int, int)
{
    // The first argument is 0 for up and 1 for down, the second 0, 1 or 2 for no key, Ctrl or
    // Shift. Passing the step as dx with a zero dy makes dolly use it unchanged.
    dolly(RagWheelStep(0, 0), 0);
    requestRedraw();
}

void RagSceneManip::ctrlWheelUp(int, int)
{
    dolly(RagWheelStep(0, 1), 0);
    requestRedraw();
}

void RagSceneManip::shiftWheelUp(int, int)
{
    dolly(RagWheelStep(0, 2), 0);
    requestRedraw();
}

void RagSceneManip::wheelDown(int, int)
{
    dolly(RagWheelStep(1, 0), 0);
    requestRedraw();
}

void RagSceneManip::ctrlWheelDown(int, int)
{
    dolly(RagWheelStep(1, 1), 0);
    requestRedraw();
}

void RagSceneManip::shiftWheelDown(int, int)
{
    dolly(RagWheelStep(1, 2), 0);
    requestRedraw();
}

// ---- navigation feedback ----

void RagSceneManip::tumbleStarted()
{
    if (!navigationFeedback || !showRotationAxes)
        return;
    showRotationMarker();
    redraw();
}

void RagSceneManip::tumbleEnded()
{
    // showRotationAxes is not tested, so a marker shown before that setting was switched off is
    // still removed.
    if (!navigationFeedback)
        return;
    hideRotationMarker();
    redraw();
}

void RagSceneManip::trackStarted() {}

void RagSceneManip::trackEnded() {}

void RagSceneManip::zoomStarted()
{
    if (navigationFeedback)
        hideRotationMarker();
}

// Relies on the button flags being up to date. When Alt is released during a zoom, right alone or
// left with middle is still held, neither case below matches and nothing is resumed.
void RagSceneManip::zoomEnded()
{
    if (!navigationFeedback)
        return;
    // Resume the gesture of the one button still held.
    if (leftDown && !middleDown && !rightDown)
        tumbleStarted();
    else if (middleDown && !leftDown && !rightDown)
        trackStarted();
}
