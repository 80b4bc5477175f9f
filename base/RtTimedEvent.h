#ifndef RT_TIMED_EVENT_H
#define RT_TIMED_EVENT_H

// Toolkit-neutral one-shot timers. The front end installs an allocator that
// arms real timers; the rest of the code only adds and removes events.

#include <cstdint>

class RtTimedEvent;

typedef void (*RtTimedEventCallback)(RtTimedEvent* event, void* userData);

class RtTimedEvent {
public:
    static const uint32_t kTag = 0x98AB76CDu;

    RtTimedEvent(uint64_t interval, RtTimedEventCallback callback, void* userData);
    virtual ~RtTimedEvent();

    // Calls callback(this, userData).
    void fire();

    uint32_t tag;
    uint64_t interval;  // milliseconds
    RtTimedEventCallback callback;
    void* userData;
};

// Contract: newTimedEvent arms a one-shot timer and returns its event; on
// expiry the allocator fires the event and then deletes it, so callbacks must
// neither delete nor remove their own event. deleteTimedEvent disarms a
// pending event and deletes it.
class RtTimedEventAllocator {
public:
    virtual ~RtTimedEventAllocator();
    virtual RtTimedEvent* newTimedEvent(uint64_t milliseconds, RtTimedEventCallback callback,
                                        void* userData) = 0;
    virtual void deleteTimedEvent(RtTimedEvent* event) = 0;
};

// Installs or replaces the process-wide allocator; it is never deleted.
void RtSetTimedEventAllocator(RtTimedEventAllocator* allocator);
bool RtHasTimedEventAllocator();

// Without an installed allocator no timer can run: returns null.
RtTimedEvent* RtAddTimedEvent(uint64_t milliseconds, RtTimedEventCallback callback,
                              void* userData);
// Cancels a pending event; ignores null and does nothing without an allocator.
void RtRemoveTimedEvent(RtTimedEvent* event);

// Clock ticks of the process-times clock since an arbitrary origin; divide
// differences by sysconf(_SC_CLK_TCK).
int64_t RtClockTicks();

#endif
