/*
 * Passes the X input of one attached GL widget on to the press, motion and release methods of the
 * handler. Presses, releases and keys act at once from handleEvent(), while a motion is stored in
 * lastMotion and taken up by an Xt work procedure once no events are waiting. While that step is
 * queued, motionPending is set, workProcId names it and the widget's redraw is held. Changing the
 * widget, detaching or destroying the handler drops the queued step first.
 */
#include "motif/viewer/RgwManipHandler.h"

#include <X11/keysym.h>

#include <cstring>

#include "motif/viewer/RgwGLWidget.h"

int RgwEventButton(unsigned button)
{
    return button >= 1 && button <= 4 ? static_cast<int>(button) : 5;
}

int RgwKeyCode(KeySym key)
{
    switch (key) {
    case XK_Shift_L: return 6;
    case XK_Shift_R: return 5;
    case XK_Control_L: return 4;
    case XK_Control_R: return 3;
    case XK_Meta_L:
    case XK_Alt_L: return 2;
    case XK_Meta_R:
    case XK_Alt_R: return 1;
    default: return 0;
    }
}

// Bits add up: Button1 with Shift held gives 1 + 32 = 33. X reports the state from just before the
// event, so a button is not yet part of the bits of its own press.
int RgwModifierBits(unsigned state)
{
    int bits = 0;
    if (state & Button1Mask)
        bits |= 1;
    if (state & Button2Mask)
        bits |= 2;
    if (state & (Button3Mask | Button4Mask | Button5Mask))
        bits |= 4;
    if (state & Mod1Mask)
        bits |= 8;
    if (state & ControlMask)
        bits |= 16;
    if (state & ShiftMask)
        bits |= 32;
    return bits;
}

namespace {

void listener(RgwGLWidget*, void* data, XEvent* event)
{
    static_cast<RgwManipHandler*>(data)->handleEvent(event);
}

Boolean motionProc(XtPointer data)
{
    static_cast<RgwManipHandler*>(data)->motionWorkProc();
    // True makes Xt remove the work procedure, so it runs once for each time it is queued.
    return True;
}

} // namespace

RgwManipHandler::RgwManipHandler()
    : glWidget(nullptr), button(1), motionPending(false), workProcId(0)
{
    std::memset(&lastMotion, 0, sizeof(lastMotion));
}

RgwManipHandler::~RgwManipHandler()
{
    // A queued motion must not reach a handler that is gone.
    dropPendingMotion();
}

void RgwManipHandler::dropPendingMotion()
{
    if (!motionPending)
        return;
    XtRemoveWorkProc(workProcId);
    motionPending = false;
    workProcId = 0;
    // Gives back the hold taken when the motion was queued; without this the widget's redraws
    // would stay held.
    if (glWidget)
        glWidget->main.releaseRedraw();
}

void RgwManipHandler::requestRedraw()
{
    if (glWidget)
        glWidget->main.scheduleRedraw();
}

// The widget must not be null. Attaching the same widget again keeps a queued motion.
void RgwManipHandler::attach(RgwGLWidget* widget)
{
    // The drop comes while glWidget still names the old widget, since the hold has to be released
    // there.
    if (widget != glWidget)
        dropPendingMotion();
    glWidget = widget;
    widget->addInputListener(listener, this);
}

void RgwManipHandler::detach()
{
    // This must precede the clearing of glWidget, through which the held redraw is released.
    dropPendingMotion();
    glWidget = nullptr;
}

void RgwManipHandler::handleEvent(XEvent* event)
{
    if (!glWidget)
        return;
    RgwGLWidget::Window& area = glWidget->main;
    switch (event->type) {
    case ButtonPress:
        if (static_cast<int>(event->xbutton.button) != button)
            return;
        area.beginGL();
        // X counts y from the top and the manipulators count it from the bottom: in a window 600
        // high, y 10 becomes 590.
        buttonPressEvent(&area, event->xbutton.x, area.height - event->xbutton.y,
                         RgwModifierBits(event->xbutton.state));
        area.endGL();
        break;
    case ButtonRelease:
        if (static_cast<int>(event->xbutton.button) != button)
            return;
        buttonReleaseEvent(&area);
        break;
    case KeyPress:
        // A key ends a manipulation as a release does.
        buttonReleaseEvent(&area);
        break;
    case MotionNotify:
        // The stored event is replaced even while a step is queued, so three motions in a row lead
        // to one motionEvent() with the third position.
        lastMotion = *event;
        if (!motionPending && area.widget) {
            motionPending = true;
            // The picture this motion asks for waits for its step.
            area.holdRedraw();
            workProcId = XtAppAddWorkProc(XtWidgetToApplicationContext(area.widget),
                                          motionProc, this);
        }
        break;
    default:
        break;
    }
}

void RgwManipHandler::motionWorkProc()
{
    // Cleared before motionEvent() runs, because the procedure is used up and a later motion has
    // to queue a new one.
    motionPending = false;
    workProcId = 0;
    if (!glWidget)
        return;
    RgwGLWidget::Window& area = glWidget->main;
    motionEvent(&area, lastMotion.xmotion.x, area.height - lastMotion.xmotion.y);
    // Released only after the motion has been handled, so that the held picture shows the new
    // position.
    area.releaseRedraw();
}
