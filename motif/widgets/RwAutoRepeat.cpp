/*
 * Turns one press of a button into a chain of one-shot timed events, each of which runs the
 * activate callbacks and then schedules the next. Arming starts the chain, while disarming, a real
 * activation or a focus change only sets a flag that the next event reads before it goes on. The
 * object is the closure of its callbacks, so it must stay at one address while attached. Call
 * forget when the button is destroyed before the object.
 */
#include "motif/widgets/RwAutoRepeat.h"

#include <Xm/PushB.h>

#include <cstring>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwTimedEvent.h"

RwAutoRepeat::RwAutoRepeat()
    : button(nullptr), timer(nullptr), interval(0), stopped(true), repeating(false), count(0)
{
}

RwAutoRepeat::~RwAutoRepeat()
{
    // The pending event holds a pointer to this object, so it must go first. The removals below
    // need the same procedures and closure as in attach to match.
    cancel();
    if (button != nullptr) {
        XtRemoveCallback(button, XmNarmCallback, armed, this);
        XtRemoveCallback(button, XmNdisarmCallback, disarmed, this);
        XtRemoveCallback(button, XmNactivateCallback, activated, this);
        XtRemoveEventHandler(button, FocusChangeMask, False, focusChanged, this);
    }
}

void RwAutoRepeat::attach(Widget button_, int interval_)
{
    button = button_;
    interval = interval_;
    XtAddCallback(button, XmNarmCallback, armed, this);
    XtAddCallback(button, XmNdisarmCallback, disarmed, this);
    XtAddCallback(button, XmNactivateCallback, activated, this);
    XtAddEventHandler(button, FocusChangeMask, False, focusChanged, this);
}

void RwAutoRepeat::forget()
{
    cancel();
    button = nullptr;
    stopped = true;
}

void RwAutoRepeat::cancel()
{
    if (timer != nullptr) {
        RtRemoveTimedEvent(timer);
        timer = nullptr;
    }
}

void RwAutoRepeat::armed(Widget w, XtPointer self, XtPointer)
{
    RwAutoRepeat* repeat = static_cast<RwAutoRepeat*>(self);
    repeat->stopped = false;
    repeat->repeating = false;
    // The press itself counts as 1; after two repeats the count is 3.
    repeat->count = 1;
    // One chain per press: an older pending event would fire into this one.
    repeat->cancel();
    repeat->timer = RwAddTimedEvent(XtWidgetToApplicationContext(w), FirstDelay, fired, repeat);
}

void RwAutoRepeat::disarmed(Widget, XtPointer self, XtPointer)
{
    static_cast<RwAutoRepeat*>(self)->stopped = true;
}

void RwAutoRepeat::activated(Widget, XtPointer self, XtPointer callData)
{
    const XmAnyCallbackStruct* cbs = static_cast<const XmAnyCallbackStruct*>(callData);
    // The calls made by fired carry a null event and must not end the chain; an activation with an
    // event does.
    if (cbs != nullptr && cbs->event != nullptr)
        static_cast<RwAutoRepeat*>(self)->stopped = true;
}

void RwAutoRepeat::focusChanged(Widget, XtPointer self, XEvent*, Boolean*)
{
    static_cast<RwAutoRepeat*>(self)->stopped = true;
}

void RwAutoRepeat::fired(RtTimedEvent* event, void* self)
{
    RwAutoRepeat* repeat = static_cast<RwAutoRepeat*>(self);
    // Just the event currently on record may act.
    if (event != repeat->timer)
        return;
    // Cleared at once, since the event has fired and cancel must not remove it again.
    repeat->timer = nullptr;
    if (repeat->button == nullptr || !XtIsSensitive(repeat->button)) {
        repeat->stopped = true;
        return;
    }
    if (repeat->stopped)
        return;
    repeat->repeating = false;
    XmPushButtonCallbackStruct cbs;
    std::memset(&cbs, 0, sizeof(cbs));
    cbs.reason = XmCR_ACTIVATE;
    cbs.event = nullptr;
    cbs.click_count = 1;
    XtCallCallbacks(repeat->button, XmNactivateCallback, &cbs);
    ++repeat->count;
    repeat->repeating = true;
    // The callbacks just run may have stopped the repeat or made the object forget its button.
    if (!repeat->stopped && repeat->button != nullptr) {
        RwSync(repeat->button);
        repeat->timer = RwAddTimedEvent(XtWidgetToApplicationContext(repeat->button),
                                        uint64_t(repeat->interval), fired, repeat);
    }
}
