// The Motif side of manipulator handling: the presses, releases and motion
// of one GL widget go to the handler's manipulators, with motion compressed
// to the newest position; and the conversions of X buttons, keys and
// modifier state into the toolkit-neutral codes of the scene view.
#ifndef RGW_MANIP_HANDLER_H
#define RGW_MANIP_HANDLER_H

#include <Xm/Xm.h>

#include "graphics/RgManipHandler.h"

class RgwGLWidget;

// X buttons 1..4 stay, every other becomes 5.
int RgwEventButton(unsigned button);
// Shift_L 6, Shift_R 5, Control_L 4, Control_R 3, Meta_L and Alt_L 2,
// Meta_R and Alt_R 1, every other key 0.
int RgwKeyCode(KeySym key);
// Button1 1, Button2 2, Button3 to Button5 4, Mod1 8, Control 16, Shift 32.
int RgwModifierBits(unsigned state);

class RgwManipHandler : public RgManipHandler
{
public:
    RgwManipHandler();
    ~RgwManipHandler() override;

    // A redraw of the attached widget's main window.
    void requestRedraw() override;

    void attach(RgwGLWidget* widget);
    // Events that still arrive are ignored.
    void detach();
    void setButton(int xButton) { button = xButton; }

    // Public for the callback functions.
    void handleEvent(XEvent* event);
    void motionWorkProc();

    RgwGLWidget* glWidget;
    int32_t button;
    XEvent lastMotion;
    bool motionPending;
    XtWorkProcId workProcId;

private:
    // Forgets a queued motion and releases the redraw it held back.
    void dropPendingMotion();
};

#endif
