/*
 * Exercises the global timed-event functions against a small allocator whose clock moves only when
 * a test calls runPass, so delays are checked without waiting. A test installs the allocator, adds
 * events through the global functions, advances the clock and reads from a FireLog which events
 * fired. The installed allocator is shared global state, so the fixture clears it before and after
 * each test. Only the clock-tick test depends on real time.
 */
#include "base/RtTimedEvent.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// An event loop in miniature: pending events are fired by runPass once their
// delay has elapsed, then deleted, as a front end's allocator does.
class LoopAllocator : public RtTimedEventAllocator {
public:
    ~LoopAllocator() override
    {
        // Unfired events are still owned here, so a test may end with some pending, as
        // ReplacedAllocatorTakesNewEvents does.
        for (Pending& p : pending)
            delete p.event;
    }
    RtTimedEvent* newTimedEvent(uint64_t ms, RtTimedEventCallback cb, void* data) override
    {
        RtTimedEvent* e = new RtTimedEvent(ms, cb, data);
        pending.push_back({e, now + ms});
        return e;
    }
    void deleteTimedEvent(RtTimedEvent* event) override
    {
        auto it = std::find_if(pending.begin(), pending.end(),
                               [event](const Pending& p) { return p.event == event; });
        // A fatal assertion returns from this function, so an end iterator never reaches the
        // dereference and erase below.
        ASSERT_NE(it, pending.end()) << "event not pending";
        delete it->event;
        pending.erase(it);
    }
    void runPass(uint64_t advance)
    {
        now += advance;
        // Due events leave pending before any callback runs, so a callback that adds an event
        // cannot invalidate the iterators of this loop. The added event waits for a later pass,
        // even with zero delay.
        std::vector<Pending> due;
        for (auto it = pending.begin(); it != pending.end();) {
            // The bound is inclusive: an event added with delay 0 at now = 0 is due at 0 and fires
            // on runPass(0).
            if (it->due <= now) {
                due.push_back(*it);
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        for (Pending& p : due) {
            p.event->fire();
            delete p.event;
        }
    }

    struct Pending {
        RtTimedEvent* event;
        uint64_t due;
    };
    std::vector<Pending> pending;
    uint64_t now = 0;
};

struct FireLog {
    std::vector<RtTimedEvent*> events;
    std::vector<uint64_t> intervals;
};

void recordFire(RtTimedEvent* event, void* userData)
{
    FireLog* log = static_cast<FireLog*>(userData);
    log->events.push_back(event);
    // The interval is copied now because the allocator deletes the event right after firing; the
    // logged pointers are then good for comparison only.
    log->intervals.push_back(event->interval);
}

class RtTimedEventTest : public ::testing::Test {
protected:
    void SetUp() override { RtSetTimedEventAllocator(nullptr); }
    // A test's local allocator is already destroyed when TearDown runs, so its pointer must not
    // stay installed for the next test.
    void TearDown() override { RtSetTimedEventAllocator(nullptr); }
};

TEST_F(RtTimedEventTest, EventHoldsItsFieldsAndFiresWithThem)
{
    FireLog log;
    RtTimedEvent event(250, recordFire, &log);
    EXPECT_EQ(event.tag, 0x98AB76CDu);
    EXPECT_EQ(event.interval, 250u);
    event.fire();
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0], &event);
    EXPECT_EQ(log.intervals[0], 250u);
}

TEST_F(RtTimedEventTest, NothingRunsWithoutAllocator)
{
    FireLog log;
    EXPECT_FALSE(RtHasTimedEventAllocator());
    EXPECT_EQ(RtAddTimedEvent(0, recordFire, &log), nullptr);
    RtRemoveTimedEvent(nullptr);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(RtTimedEventTest, ZeroDelayFiresOnceOnNextPass)
{
    LoopAllocator loop;
    RtSetTimedEventAllocator(&loop);
    EXPECT_TRUE(RtHasTimedEventAllocator());
    FireLog log;
    RtTimedEvent* e = RtAddTimedEvent(0, recordFire, &log);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(log.events.empty());
    loop.runPass(0);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0], e);
    loop.runPass(10);
    EXPECT_EQ(log.events.size(), 1u);
}

TEST_F(RtTimedEventTest, RemovedEventNeverFires)
{
    LoopAllocator loop;
    RtSetTimedEventAllocator(&loop);
    FireLog log;
    RtTimedEvent* cancelled = RtAddTimedEvent(5, recordFire, &log);
    RtTimedEvent* kept = RtAddTimedEvent(5, recordFire, &log);
    RtRemoveTimedEvent(cancelled);
    // Both events are due at 5, so at 100 the cancelled one would fire too if it were still
    // pending.
    loop.runPass(100);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0], kept);
    EXPECT_TRUE(loop.pending.empty());
}

TEST_F(RtTimedEventTest, ReplacedAllocatorTakesNewEvents)
{
    LoopAllocator first, second;
    RtSetTimedEventAllocator(&first);
    FireLog log;
    RtAddTimedEvent(1, recordFire, &log);
    RtSetTimedEventAllocator(&second);
    RtAddTimedEvent(2, recordFire, &log);
    EXPECT_EQ(first.pending.size(), 1u);
    ASSERT_EQ(second.pending.size(), 1u);
    EXPECT_EQ(second.pending[0].event->interval, 2u);
}

TEST_F(RtTimedEventTest, ClockTicksAdvanceWithTime)
{
    long perSecond = sysconf(_SC_CLK_TCK);
    ASSERT_GT(perSecond, 0);
    int64_t start = RtClockTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int64_t elapsed = RtClockTicks() - start;
    // At 100 ticks per second, 300 ms is about 30 ticks, and the accepted range is 20 up to but
    // not including 1000. The slack allows for coarse ticks and a slow machine.
    EXPECT_GE(elapsed, perSecond / 5);
    EXPECT_LT(elapsed, perSecond * 10);
}

}  // namespace
