/*
 * Runs each timed event as a one-shot Xt timeout with the event as its client data. An event made
 * by newTimedEvent ends in one of two ways: timeoutFired fires and deletes it, or deleteTimedEvent
 * cancels and deletes it first. After either, pointers to it are dead.
 */
#include "motif/widgets/RwTimedEvent.h"

namespace {

void timeoutFired(XtPointer clientData, XtIntervalId*)
{
    RwTimedEvent* event = static_cast<RwTimedEvent*>(clientData);
    // The event is still alive during its callback and is deleted right after, so the callback
    // must not delete it.
    event->fire();
    delete event;
}

}  // namespace

RwTimedEvent::RwTimedEvent(uint64_t interval_, RtTimedEventCallback callback_, void* userData_)
    : RtTimedEvent(interval_, callback_, userData_), timeoutId(0)
{
}

RwTimedEvent::~RwTimedEvent() = default;

RwTimedEventAllocator::RwTimedEventAllocator(XtAppContext app_) : app(app_) {}

RwTimedEventAllocator::~RwTimedEventAllocator() = default;

RtTimedEvent* RwTimedEventAllocator::newTimedEvent(uint64_t milliseconds,
                                                   RtTimedEventCallback callback,
                                                   void* userData)
{
    RwTimedEvent* event = new RwTimedEvent(milliseconds, callback, userData);
    event->timeoutId = XtAppAddTimeOut(app, static_cast<unsigned long>(milliseconds),
                                       timeoutFired, event);
    return event;
}

void RwTimedEventAllocator::deleteTimedEvent(RtTimedEvent* event)
{
    RwTimedEvent* timed = static_cast<RwTimedEvent*>(event);
    // Cancelled before the delete, or the timeout would later fire on freed memory.
    XtRemoveTimeOut(timed->timeoutId);
    delete timed;
}

void RwInstallTimedEventAllocator(XtAppContext app)
{
    // Pending events do not refer to their allocator, so a replaced one can go.
    static RwTimedEventAllocator* allocator = nullptr;
    delete allocator;
    allocator = new RwTimedEventAllocator(app);
    RtSetTimedEventAllocator(allocator);
}

RtTimedEvent* RwAddTimedEvent(XtAppContext app, uint64_t milliseconds,
                              RtTimedEventCallback callback, void* userData)
{
    // app counts only when no allocator is installed yet; otherwise the event goes to the existing
    // allocator and its context.
    if (!RtHasTimedEventAllocator())
        RwInstallTimedEventAllocator(app);
    return RtAddTimedEvent(milliseconds, callback, userData);
}
