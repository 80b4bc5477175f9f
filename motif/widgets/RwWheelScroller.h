// Turns mouse-wheel clicks over a widget into new values of a scroll bar;
// the owner moves its view (and the bar) in the callback.
#ifndef RW_WHEEL_SCROLLER_H
#define RW_WHEEL_SCROLLER_H

#include <Xm/Xm.h>

#include <cstdint>

typedef void (*RwWheelScrollCallback)(int newValue, XtPointer userData);

struct RwWheelScroller {
    static const int64_t kTag = 0x98A23A1;

    static RwWheelScroller* create(Widget eventWidget, Widget scrollBar,
                                   RwWheelScrollCallback callback, XtPointer userData);
    static void free(RwWheelScroller* scroller);

    int64_t tag;
    Widget eventWidget;  // cleared when it is destroyed
    Widget scrollBar;
    RwWheelScrollCallback callback;
    XtPointer userData;
};

// The value a wheel button gives (4 up, 5 down; others keep value).
int RwWheelScrollValue(int button, int minimum, int maximum, int value, int sliderSize);

#endif
