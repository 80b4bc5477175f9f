// Routes the mouse events of one GL view to its manipulators: a press goes
// to the manipulator hit nearest to the viewer, the following motion and the
// release to that one alone. Each front end derives a handler that turns its
// toolkit's events into these calls and queues redraws.
#ifndef RG_MANIP_HANDLER_H
#define RG_MANIP_HANDLER_H

#include "base/RtList.h"
#include "base/RtStr.h"

class RgDrawingArea;
class RgManipulator;

// Optional tracing of presses.
class RgManipDebugHook
{
public:
    virtual ~RgManipDebugHook();
    virtual RtStr manipulatorName(RgManipulator* manipulator) = 0;
    // Asked with 0 in place of the press's y.
    virtual bool tracePress(RgDrawingArea* area, int x, int y, int state) = 0;
};

class RgManipHandler
{
public:
    typedef void (*ChangeCallback)(RgManipHandler* handler, void* userData);

    RgManipHandler();
    // Empties the list; the manipulators belong to their creators.
    virtual ~RgManipHandler();
    RgManipHandler(const RgManipHandler&) = delete;
    RgManipHandler& operator=(const RgManipHandler&) = delete;

    // Appends (a manipulator added twice is listed twice) and tells it.
    virtual void addManipulator(RgManipulator* manipulator);
    // Nothing here; the front ends queue a redraw of their view.
    virtual void requestRedraw();

    // Removes every occurrence, ends its gesture when it is the active one,
    // and tells it once, listed or not.
    void removeManipulator(RgManipulator* manipulator);
    bool contains(const RgManipulator* manipulator) const;
    void setChangeCallback(ChangeCallback callback, void* userData);
    void setDebugHook(RgManipDebugHook* hook);

    // (x, y) in window pixels from the lower-left corner; state is the front
    // end's modifier code, 0 for a plain button.
    void buttonPressEvent(RgDrawingArea* area, int x, int y, int state);
    void motionEvent(RgDrawingArea* area, int x, int y);
    void buttonReleaseEvent(RgDrawingArea* area);
    // The change callback when one is set, else requestRedraw.
    void notifyChanged();

    // Null when no gesture is under way.
    RgManipulator* activeManipulator() const { return active; }
    const RtList<RgManipulator*>& manipulators() const { return list; }

private:
    RgManipDebugHook* debugHook;
    RtList<RgManipulator*> list;
    ChangeCallback changeCallback;
    void* callbackData;
    RgManipulator* active;
};

#endif
