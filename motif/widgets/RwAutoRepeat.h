// Auto-repeat for push and arrow buttons: while the button is held, its
// activate callbacks run again 350 ms after the press and then every
// interval milliseconds, each time after the display has caught up.
#ifndef RW_AUTO_REPEAT_H
#define RW_AUTO_REPEAT_H

#include <Xm/Xm.h>

#include <cstdint>

#include "base/RtTimedEvent.h"

class RwAutoRepeat
{
public:
    enum { FirstDelay = 350 };

    RwAutoRepeat();
    RwAutoRepeat(const RwAutoRepeat&) = delete;
    RwAutoRepeat& operator=(const RwAutoRepeat&) = delete;
    ~RwAutoRepeat();

    void attach(Widget button, int interval);
    // The button is being destroyed: no more repeats, nothing to detach.
    void forget();

    Widget button;
    RtTimedEvent* timer;  // pending, or null once fired
    int32_t interval;
    bool stopped;
    bool repeating;  // false while a repeated activation runs
    int32_t count;

private:
    void cancel();
    static void armed(Widget w, XtPointer self, XtPointer callData);
    static void disarmed(Widget w, XtPointer self, XtPointer callData);
    static void activated(Widget w, XtPointer self, XtPointer callData);
    static void focusChanged(Widget w, XtPointer self, XEvent* event, Boolean* goOn);
    static void fired(RtTimedEvent* event, void* self);
};

#endif
