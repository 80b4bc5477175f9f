/*
 * Checks when timed events fire, in what order, and that they can be cancelled or armed again from
 * a callback. Callbacks append names to gOrder, which the tests share, so each test that reads it
 * clears it first. Nothing fires until a test runs the loop of RwTest's application context.
 */
#include <gtest/gtest.h>

#include "motif/widgets/RwTimedEvent.h"

#include <X11/Xatom.h>

#include <cstring>
#include <string>
#include <vector>

#include "motif/widgets/tests/RwTestApp.h"

namespace {

std::vector<std::string> gOrder;

// The name arrives as untyped client data; the literals behind it are only read, so the callers'
// const_cast does no harm.
void record(RtTimedEvent* event, void* name)
{
    EXPECT_EQ(event->tag, RtTimedEvent::kTag);
    gOrder.push_back(static_cast<const char*>(name));
}

void clientMessage(Widget, XtPointer, XEvent* event, Boolean*)
{
    if (event->type == ClientMessage)
        gOrder.push_back("X event");
}

// Xt runs an expired timeout before it reads the queue again: a 0 ms event
// fires on the next pass of the loop, and the X event waiting already is
// dispatched in that same pass.
TEST(RwTimedEvent, AZeroDelayFiresOnTheNextPassOfTheLoop)
{
    Widget shell = RwTest::createShell("timerShell", 50, 50);
    // ClientMessage has no event mask, so the handler is added with True for nonmaskable events.
    // Others of that kind arrive too, hence the type check in clientMessage.
    XtAddEventHandler(shell, NoEventMask, True, clientMessage, nullptr);
    RwTest::show(shell);
    gOrder.clear();

    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = XtWindow(shell);
    event.xclient.format = 32;
    event.xclient.message_type = XA_INTEGER;
    // With an empty mask the server sends the event to the client that created the window, which
    // is this process.
    XSendEvent(RwTest::display(), XtWindow(shell), False, 0, &event);
    XSync(RwTest::display(), False);  // the event waits in the queue
    RtTimedEvent* timed = RwAddTimedEvent(RwTest::app(), 0, record, const_cast<char*>("timer"));
    ASSERT_NE(timed, nullptr);
    EXPECT_EQ(timed->interval, 0u);
    EXPECT_TRUE(gOrder.empty());  // nothing fires before the loop runs
    XEvent next;
    // The expired timer runs inside this call, which then returns the X event; its handler runs
    // only in XtDispatchEvent. That gives "timer" before "X event".
    XtAppNextEvent(RwTest::app(), &next);
    XtDispatchEvent(&next);
    EXPECT_EQ(gOrder, (std::vector<std::string>{"timer", "X event"}));
    XtDestroyWidget(shell);
}

TEST(RwTimedEvent, EventsFireInTimeOrderAndDeletedOnesNever)
{
    gOrder.clear();
    RwAddTimedEvent(RwTest::app(), 30, record, const_cast<char*>("late"));
    RtTimedEvent* cancelled = RwAddTimedEvent(RwTest::app(), 10, record,
                                              const_cast<char*>("cancelled"));
    RwAddTimedEvent(RwTest::app(), 5, record, const_cast<char*>("early"));
    RtRemoveTimedEvent(cancelled);
    // Well past the latest delay of 30 ms, so a cancelled event that still fired would show up.
    RwTest::runFor(80);
    EXPECT_EQ(gOrder, (std::vector<std::string>{"early", "late"}));
}

void rearm(RtTimedEvent*, void* count)
{
    // The count goes to 1 and 2, arming again each time, and stops at 3. It points to a local of
    // the test, so the chain must end before the test returns.
    if (++*static_cast<int*>(count) < 3)
        RwAddTimedEvent(RwTest::app(), 1, rearm, count);
}

TEST(RwTimedEvent, ACallbackMayArmTheNextEvent)
{
    int fired = 0;
    RwAddTimedEvent(RwTest::app(), 1, rearm, &fired);
    EXPECT_TRUE(RwTest::runUntil([&] { return fired == 3; }));
    // Gives a wrongly armed fourth event time to fire.
    RwTest::runFor(20);
    EXPECT_EQ(fired, 3);
}

TEST(RwTimedEvent, ASecondContextReusesTheFirstAllocator)
{
    RwTest::app();
    // Added before the second context exists, so the order of first use holds even when this test
    // runs alone.
    RwAddTimedEvent(RwTest::app(), 0, record, const_cast<char*>("first"));
    XtAppContext other = XtCreateApplicationContext();
    gOrder.clear();
    RtTimedEvent* event = RwAddTimedEvent(other, 0, record, const_cast<char*>("second"));
    ASSERT_NE(event, nullptr);
    // The event runs in the first context's loop.
    EXPECT_TRUE(RwTest::runUntil([] { return gOrder.size() == 2; }));
    EXPECT_EQ(gOrder.back(), "second");
    XtDestroyApplicationContext(other);
}

}  // namespace
