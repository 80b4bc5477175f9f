/*
 * Routes one-shot timer requests to a single process-wide allocator pointer that starts out null.
 * The pointer is read anew on each call, so an allocator has to be installed before the first
 * timer is added, and a removal goes to whichever allocator is current then.
 */
#include "base/RtTimedEvent.h"

#include <sys/times.h>

namespace {

RtTimedEventAllocator* gAllocator = nullptr;

}  // namespace

// The initializer in the class is only a declaration; this definition gives kTag storage for uses
// that bind it to a reference or take its address.
const uint32_t RtTimedEvent::kTag;

RtTimedEvent::RtTimedEvent(uint64_t interval_, RtTimedEventCallback callback_, void* userData_)
    : tag(kTag), interval(interval_), callback(callback_), userData(userData_)
{
}

RtTimedEvent::~RtTimedEvent() = default;

void RtTimedEvent::fire()
{
    if (callback != nullptr)
        callback(this, userData);
}

RtTimedEventAllocator::~RtTimedEventAllocator() = default;

void RtSetTimedEventAllocator(RtTimedEventAllocator* allocator)
{
    gAllocator = allocator;
}

bool RtHasTimedEventAllocator()
{
    return gAllocator != nullptr;
}

RtTimedEvent* RtAddTimedEvent(uint64_t milliseconds, RtTimedEventCallback callback,
                              void* userData)
{
    if (gAllocator == nullptr)
        return nullptr;
    return gAllocator->newTimedEvent(milliseconds, callback, userData);
}

void RtRemoveTimedEvent(RtTimedEvent* event)
{
    if (gAllocator == nullptr || event == nullptr)
        return;
    gAllocator->deleteTimedEvent(event);
}

int64_t RtClockTicks()
{
    // times() fills in a buffer, but just its return value, the elapsed ticks, is used here.
    struct tms unused;
    return static_cast<int64_t>(times(&unused));
}
