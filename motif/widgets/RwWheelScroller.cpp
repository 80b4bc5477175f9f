/*
 * Turns wheel clicks over one widget into new values for a scroll bar, which may be a different
 * widget. buttonReleased reads the bar's current range, RwWheelScrollValue works out the new
 * value, and the callback receives it; the bar is not moved here. The caller keeps the scroller
 * from create and ends it with free.
 */
#include "motif/widgets/RwWheelScroller.h"

#include <algorithm>

namespace {

void buttonReleased(Widget, XtPointer closure, XEvent* event, Boolean*)
{
    RwWheelScroller* scroller = static_cast<RwWheelScroller*>(closure);
    // An unmanaged scroll bar means no scrolling.
    if (event->type != ButtonRelease || !XtIsManaged(scroller->scrollBar))
        return;
    int minimum = 0, maximum = 0, value = 0, sliderSize = 0;
    XtVaGetValues(scroller->scrollBar, XmNminimum, &minimum, XmNmaximum, &maximum, XmNvalue,
                  &value, XmNsliderSize, &sliderSize, nullptr);
    int newValue = RwWheelScrollValue(static_cast<int>(event->xbutton.button), minimum, maximum,
                                      value, sliderSize);
    // At either end of the range the value stays the same, so the callback is not run.
    if (newValue != value && scroller->callback != nullptr)
        scroller->callback(newValue, scroller->userData);
}

void eventWidgetDestroyed(Widget, XtPointer closure, XtPointer)
{
    static_cast<RwWheelScroller*>(closure)->eventWidget = nullptr;
}

}  // namespace

const int64_t RwWheelScroller::kTag;

// A click moves by a quarter of the slider, and the highest value is maximum - sliderSize. With
// range 0 to 100 and slider 20 the step is 5: button 5 takes 78 to 80, as 83 + 20 passes 100, and
// button 4 takes 3 to 0. Other buttons return value unchanged.
int RwWheelScrollValue(int button, int minimum, int maximum, int value, int sliderSize)
{
    if (button == 4)
        return std::max(minimum, value - sliderSize / 4);
    if (button == 5) {
        int next = value + sliderSize / 4;
        return next + sliderSize > maximum ? maximum - sliderSize : next;
    }
    return value;
}

RwWheelScroller* RwWheelScroller::create(Widget eventWidget, Widget scrollBar,
                                         RwWheelScrollCallback callback, XtPointer userData)
{
    RwWheelScroller* scroller = new RwWheelScroller{kTag, eventWidget, scrollBar, callback,
                                                    userData};
    XtAddEventHandler(eventWidget, ButtonReleaseMask, False, buttonReleased, scroller);
    XtAddCallback(eventWidget, XmNdestroyCallback, eventWidgetDestroyed, scroller);
    return scroller;
}

void RwWheelScroller::free(RwWheelScroller* scroller)
{
    if (scroller == nullptr)
        return;
    // Null once the widget has been destroyed, when its handlers are gone too. Otherwise both must
    // come off, with the same arguments as in create, before the scroller they point to is
    // deleted.
    if (scroller->eventWidget != nullptr) {
        XtRemoveEventHandler(scroller->eventWidget, ButtonReleaseMask, False, buttonReleased,
                             scroller);
        XtRemoveCallback(scroller->eventWidget, XmNdestroyCallback, eventWidgetDestroyed,
                         scroller);
    }
    delete scroller;
}
