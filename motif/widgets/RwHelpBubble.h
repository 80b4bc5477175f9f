// Help bubbles: a small override-redirect window with a text, shown when the
// pointer rests on a widget for the hover delay. Once one was shown, the
// process is in bubble mode and neighbours show theirs at once, until the
// pointer has been off every bubble's widget for the same delay.
#ifndef RW_HELP_BUBBLE_H
#define RW_HELP_BUBBLE_H

#include <Xm/Xm.h>

#include <cstdint>

#include "base/RtStr.h"
#include "base/RtTimedEvent.h"

class RwHelpBubble
{
public:
    typedef bool (*Condition)(RwHelpBubble* bubble, void* data);
    enum { HoverDelay = 900 };

    RwHelpBubble();
    RwHelpBubble(const RwHelpBubble&) = delete;
    RwHelpBubble& operator=(const RwHelpBubble&) = delete;
    ~RwHelpBubble();

    void attach(Widget widget, const char* shellName);
    void setText(const char* text, bool alignBeginning);
    void place();
    // Placed and popped up at once.
    void show();
    void hide();
    bool isShown() const { return shown; }

    // Whether a bubble was shown and the pointer has not been away long.
    static bool bubbleMode();

    Widget widget;
    Widget anchor;
    Widget shell;
    Widget label;
    RtTimedEvent* pendingShow;
    bool hasColour;
    int16_t red;
    int16_t green;
    int16_t blue;
    RtStr text;
    bool shown;
    bool centred;
    bool below;
    int32_t offsetX;
    int32_t offsetY;
    Condition condition;
    void* conditionData;

private:
    bool allowed();
    void cancelPendingShow();
    static void crossing(Widget w, XtPointer self, XEvent* event, Boolean* goOn);
    static void widgetDestroyed(Widget w, XtPointer self, XtPointer callData);
    static void showTimeout(RtTimedEvent* event, void* self);
};

// A new bubble with that text, deleted with the widget.
RwHelpBubble* RwAttachHelpBubble(Widget widget, const RtStr& shellName, const RtStr& text,
                                 bool alignBeginning);

#endif
