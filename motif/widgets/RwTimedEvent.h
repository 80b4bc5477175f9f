// The Motif build's timed events: every RtTimedEvent becomes an Xt timeout of
// one application context. The allocator is installed by the first
// RwAddTimedEvent and lives to the end of the process.
#ifndef RW_TIMED_EVENT_H
#define RW_TIMED_EVENT_H

#include <X11/Intrinsic.h>

#include "base/RtTimedEvent.h"

class RwTimedEvent : public RtTimedEvent
{
public:
    RwTimedEvent(uint64_t interval, RtTimedEventCallback callback, void* userData);
    ~RwTimedEvent() override;

    XtIntervalId timeoutId;
};

class RwTimedEventAllocator : public RtTimedEventAllocator
{
public:
    explicit RwTimedEventAllocator(XtAppContext app);
    ~RwTimedEventAllocator() override;

    RtTimedEvent* newTimedEvent(uint64_t milliseconds, RtTimedEventCallback callback,
                                void* userData) override;
    // The event must be pending and not null.
    void deleteTimedEvent(RtTimedEvent* event) override;

    XtAppContext app;
};

void RwInstallTimedEventAllocator(XtAppContext app);
RtTimedEvent* RwAddTimedEvent(XtAppContext app, uint64_t milliseconds,
                              RtTimedEventCallback callback, void* userData);

#endif
