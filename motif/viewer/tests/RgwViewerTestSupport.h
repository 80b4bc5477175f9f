// Test support for the GL widgets: synthetic X input sent straight to a GL
// window, and the centre pixel of a widget's window as the user sees it.
#ifndef RGW_VIEWER_TEST_SUPPORT_H
#define RGW_VIEWER_TEST_SUPPORT_H

#include <Xm/Xm.h>

#include <chrono>
#include <cstring>
#include <functional>

#include "motif/viewer/RgwGLWidget.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace RgwTest {

// Runs only X events until none is left, leaving timers and work
// procedures queued.
inline void dispatchXEventsOnly()
{
    Display* d = RwTest::display();
    XSync(d, False);
    while (XPending(d) > 0) {
        XtAppProcessEvent(RwTest::app(), XtIMXEvent);
        XSync(d, False);
    }
}

// As RwTest::runFor, but blocking in Xt with a short timer armed, so that
// work procedures (idle redraws, compressed motion) run as in the main loop.
// The X events sent so far are dispatched first, however busy the machine.
inline void runFor(int milliseconds)
{
    dispatchXEventsOnly();
    XtAppContext app = RwTest::app();
    static bool armed = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        XSync(RwTest::display(), False);
        if (!armed) {
            armed = true;
            XtAppAddTimeOut(app, 1, [](XtPointer flag, XtIntervalId*) {
                *static_cast<bool*>(flag) = false;
            }, &armed);
        }
        XtAppProcessEvent(app, XtIMAll);
    }
}

inline bool runUntil(const std::function<bool()>& done, int milliseconds = 2000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done() && std::chrono::steady_clock::now() < end)
        runFor(2);
    return done();
}

inline XEvent baseEvent(Widget w, int type)
{
    XEvent e;
    std::memset(&e, 0, sizeof(e));
    e.type = type;
    e.xany.display = XtDisplay(w);
    e.xany.window = XtWindow(w);
    e.xany.send_event = True;
    return e;
}

inline void sendEvent(Widget w, XEvent& e, long mask)
{
    XSendEvent(XtDisplay(w), XtWindow(w), False, mask, &e);
    XFlush(XtDisplay(w));
}

inline void sendButton(Widget w, bool press, unsigned button, int x, int y, unsigned state = 0)
{
    XEvent e = baseEvent(w, press ? ButtonPress : ButtonRelease);
    e.xbutton.root = RootWindowOfScreen(XtScreen(w));
    e.xbutton.button = button;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.state = state;
    e.xbutton.same_screen = True;
    sendEvent(w, e, press ? ButtonPressMask : ButtonReleaseMask);
}

inline void sendMotion(Widget w, int x, int y, unsigned state = 0)
{
    XEvent e = baseEvent(w, MotionNotify);
    e.xmotion.root = RootWindowOfScreen(XtScreen(w));
    e.xmotion.x = x;
    e.xmotion.y = y;
    e.xmotion.state = state;
    e.xmotion.same_screen = True;
    sendEvent(w, e, PointerMotionMask);
}

inline void sendKey(Widget w, KeySym key)
{
    XEvent e = baseEvent(w, KeyPress);
    e.xkey.root = RootWindowOfScreen(XtScreen(w));
    e.xkey.keycode = XKeysymToKeycode(XtDisplay(w), key);
    e.xkey.same_screen = True;
    sendEvent(w, e, KeyPressMask);
}

// 0xRRGGBB of a window pixel, after the loop ran idle.
inline unsigned long pixelAt(Widget w, int x, int y)
{
    runFor(20);
    XImage* image = XGetImage(XtDisplay(w), XtWindow(w), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xFFFFFFFFul;
    const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

// The motion dispatched at once: Xt merges motion events only while they
// wait in the queue together.
inline void sendMotionNow(Widget w, int x, int y, unsigned state = 0)
{
    sendMotion(w, x, y, state);
    dispatchXEventsOnly();
}

// A pixel of what a GL widget draws from its present state: one more
// redraw, waited for.
inline unsigned long glPixelAt(RgwGLWidget& gl, int x, int y)
{
    runUntil([&] { return gl.main.isRealized(); });
    gl.main.scheduleRedraw();
    runUntil([&] { return !gl.main.isRedrawPending(); });
    return pixelAt(gl.mainWidget(), x, y);
}

} // namespace RgwTest

#endif
