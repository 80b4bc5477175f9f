/*
 * Checks how a handler picks one manipulator on a button press and sends it the rest of the
 * gesture. Scripted manipulators return a fixed hit depth and write each call to a shared log, so
 * a test can compare both the choice and the order of calls. A depth of 2 or more is a miss; below
 * that the smallest wins. The fixture's handler reports changes to a counter through a callback,
 * and a handler without one asks for a redraw instead. Handlers hold plain pointers and do not own
 * their manipulators.
 */
#include "graphics/RgManipHandler.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/RgDrawingArea.h"
#include "graphics/RgManipulator.h"
#include "graphics/tests/RgTestStubArea.h"

namespace {

// Reports a fixed depth and logs what it is asked, "name:call".
class ScriptedManip : public RgManipulator
{
public:
    // Keeps a reference to the log, not a copy, so the log must outlive the manipulator.
    ScriptedManip(std::string n, float d, std::vector<std::string>& l)
        : name(std::move(n)), depth(d), log(l)
    {
    }

    float hitDepth(RgDrawingArea*, int x, int y, int state) override
    {
        log.push_back(name + ":hit " + std::to_string(x) + "," + std::to_string(y) + "," +
                      std::to_string(state));
        return depth;
    }
    void buttonPress(RgDrawingArea*) override { log.push_back(name + ":press"); }
    void drag(RgDrawingArea*, int x, int y) override
    {
        log.push_back(name + ":drag " + std::to_string(x) + "," + std::to_string(y));
    }
    void buttonRelease(RgDrawingArea*) override { log.push_back(name + ":release"); }

    std::string name;
    // Tests change this between events to move the manipulator forward, back or out of reach.
    float depth;
    std::vector<std::string>& log;
};

// A background manipulator: every state, depth 1.0.
class BackgroundManip : public ScriptedManip
{
public:
    explicit BackgroundManip(std::vector<std::string>& l) : ScriptedManip("bkg", 1.0f, l) {}
    // The base class accepts only state 0, so without this a press with a modifier would pass the
    // background by.
    bool acceptsButtonState(int) override { return true; }
};

// Makes the redraw request visible as a count, in place of any real drawing.
class CountingHandler : public RgManipHandler
{
public:
    void requestRedraw() override { ++redraws; }
    int redraws = 0;
};

// The user data must point to an int that lives as long as the handler can notify; the fixture
// passes its own changes member.
void countChange(RgManipHandler*, void* data) { ++*static_cast<int*>(data); }

class ManipHandler : public ::testing::Test
{
protected:
    RgTestStubArea area;
    std::vector<std::string> log;
    // Manipulators local to a test die before this handler does. Its destructor leaves them alone,
    // so the remaining pointers are not followed.
    CountingHandler handler;
    int changes = 0;

    void SetUp() override { handler.setChangeCallback(countChange, &changes); }
};

} // namespace

TEST_F(ManipHandler, NearestHitWinsAndTheFirstAddedWinsATie)
{
    // Depth lists in the order added, and which one becomes active.
    struct Case {
        std::vector<float> depths;
        int winner; // -1: none
    } cases[] = {
        {{0.5f, 0.5f}, 0},
        {{0.3f, 1.0f}, 0},
        {{1.0f, 0.3f}, 1},
        {{2.0f, 2.5f}, -1},
        {{-0.9f, 1.99f}, 0},
    };
    for (const Case& c : cases) {
        log.clear();
        // A new handler for each case, so that no list or active manipulator carries over from the
        // case before.
        RgManipHandler h;
        std::vector<std::unique_ptr<ScriptedManip>> manips;
        for (size_t i = 0; i < c.depths.size(); ++i) {
            manips.emplace_back(new ScriptedManip("m" + std::to_string(i), c.depths[i], log));
            h.addManipulator(manips.back().get());
        }
        // In the first case both depths are 0.5 and the earlier one keeps the win, so a later hit
        // must be strictly nearer. In the last, -0.9 counts as a hit and beats 1.99.
        h.buttonPressEvent(&area, 3, 4, 0);
        RgManipulator* expected = c.winner < 0 ? nullptr : manips[size_t(c.winner)].get();
        EXPECT_EQ(h.activeManipulator(), expected) << c.depths[0] << " " << c.depths[1];
        // Every enabled one is asked, in list order; only the winner is pressed.
        std::vector<std::string> want = {"m0:hit 3,4,0", "m1:hit 3,4,0"};
        if (c.winner >= 0)
            want.push_back("m" + std::to_string(c.winner) + ":press");
        EXPECT_EQ(log, want);
    }
}

TEST_F(ManipHandler, HandleInFrontOfTheBackgroundWinsWhateverTheOrder)
{
    for (bool backgroundFirst : {true, false}) {
        RgManipHandler h;
        BackgroundManip background(log);
        ScriptedManip handle("handle", 0.3f, log);
        if (backgroundFirst)
            h.addManipulator(&background);
        h.addManipulator(&handle);
        if (!backgroundFirst)
            h.addManipulator(&background);
        h.buttonPressEvent(&area, 1, 1, 0);
        EXPECT_EQ(h.activeManipulator(), &handle);
        // A miss of the handle leaves the press to the background, with the
        // modifier state the background accepts.
        handle.depth = 2.0f;
        // Ends the handle's gesture, so the next press starts from no active manipulator.
        h.buttonReleaseEvent(&area);
        h.buttonPressEvent(&area, 1, 1, 16);
        EXPECT_EQ(h.activeManipulator(), &background);
        // The accepted state is stored on the manipulator, where it can be read during the
        // gesture.
        EXPECT_EQ(background.pickButtonState, 16);
        h.removeManipulator(&background);
        h.removeManipulator(&handle);
    }
}

TEST_F(ManipHandler, DisabledIsNeverAskedAndARefusedStateCountsAsAMiss)
{
    ScriptedManip disabled("off", 0.1f, log), plain("plain", 0.2f, log);
    // At depth 0.1 it would beat both others if it were asked.
    disabled.enabled = false;
    BackgroundManip background(log);
    handler.addManipulator(&disabled);
    handler.addManipulator(&plain);
    handler.addManipulator(&background);
    handler.buttonPressEvent(&area, 0, 0, 32);
    // plain accepts only state 0: it is not asked and does not win.
    EXPECT_EQ(log, (std::vector<std::string>{"bkg:hit 0,0,32", "bkg:press"}));
    EXPECT_EQ(handler.activeManipulator(), &background);
    // A refused state is not stored either: 32 leaves the earlier 0 in place.
    EXPECT_EQ(plain.pickButtonState, 0);
}

TEST_F(ManipHandler, GestureGoesToTheActiveOneAndAMissChangesNothing)
{
    ScriptedManip a("a", 0.4f, log), b("b", 0.6f, log);
    handler.addManipulator(&a);
    handler.addManipulator(&b);

    // Without an active manipulator, motion and release reach no one and do not notify.
    handler.motionEvent(&area, 9, 9); // no gesture: nothing at all
    handler.buttonReleaseEvent(&area);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(changes, 0);

    handler.buttonPressEvent(&area, 5, 6, 0);
    EXPECT_EQ(changes, 1);
    // b now lies in front, but the drag and release stay with a.
    b.depth = 0.1f;
    log.clear();
    // Motion does not test for hits again; it goes straight to the manipulator chosen at the
    // press.
    handler.motionEvent(&area, 7, 8);
    handler.buttonReleaseEvent(&area);
    EXPECT_EQ(log, (std::vector<std::string>{"a:drag 7,8", "a:release"}));
    // One notification each for the press, the drag and the release.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(handler.activeManipulator(), nullptr);

    // A press that hits nothing notifies once and leaves no one active.
    a.depth = b.depth = 2.0f;
    handler.buttonPressEvent(&area, 5, 6, 0);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(handler.activeManipulator(), nullptr);
    log.clear();
    handler.motionEvent(&area, 1, 1);
    EXPECT_TRUE(log.empty());

    // Nor does a miss end a gesture under way.
    a.depth = 0.4f;
    handler.buttonPressEvent(&area, 5, 6, 0);
    a.depth = 2.0f;
    // Both depths are 2.0 here, so the press finds no winner. The active manipulator stays instead
    // of being cleared, and a later drag would still reach it.
    handler.buttonPressEvent(&area, 5, 6, 0);
    EXPECT_EQ(handler.activeManipulator(), &a);

    // The change callback replaces the redraw request.
    EXPECT_EQ(handler.redraws, 0);
}

TEST_F(ManipHandler, WithoutACallbackChangesRequestARedraw)
{
    // The fixture's handler has a change callback, which suppresses redraw requests, so this test
    // needs one of its own.
    CountingHandler h;
    ScriptedManip a("a", 0.4f, log);
    h.addManipulator(&a);
    h.buttonPressEvent(&area, 0, 0, 0);
    h.motionEvent(&area, 1, 1);
    h.buttonReleaseEvent(&area);
    EXPECT_EQ(h.redraws, 3);
    h.removeManipulator(&a);
}

TEST_F(ManipHandler, RemovingTheActiveOneEndsItsGesture)
{
    ScriptedManip a("a", 0.4f, log);
    handler.addManipulator(&a);
    handler.buttonPressEvent(&area, 0, 0, 0);
    handler.removeManipulator(&a);
    log.clear();
    // Taken after the removal, so a notification from the removal itself does not matter; only the
    // two events below must stay silent.
    const int before = changes;
    handler.motionEvent(&area, 1, 1);
    handler.buttonReleaseEvent(&area);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(changes, before);
}

TEST_F(ManipHandler, ListingAndHandlerCounts)
{
    ScriptedManip a("a", 0.4f, log), b("b", 0.5f, log);
    handler.addManipulator(&a);
    // Listed twice on purpose: the list allows duplicates, and each add raises handlerCount.
    handler.addManipulator(&a);
    handler.addManipulator(&b);
    EXPECT_EQ(handler.manipulators().length(), 3);
    EXPECT_EQ(a.handlerCount, 2);

    // Every occurrence goes, and the manipulator is told once.
    handler.removeManipulator(&a);
    EXPECT_FALSE(handler.contains(&a));
    EXPECT_TRUE(handler.contains(&b));
    EXPECT_EQ(handler.manipulators().length(), 1);
    // Removal took both entries but lowered the count once, from 2 to 1. The count is therefore no
    // measure of how often a manipulator is listed.
    EXPECT_EQ(a.handlerCount, 1);
    // Told also when it was not listed.
    handler.removeManipulator(&a);
    EXPECT_EQ(a.handlerCount, 0);

    {
        RgManipHandler h;
        h.addManipulator(&b);
    }
    // The handler's end leaves its manipulators alone.
    EXPECT_EQ(b.handlerCount, 2);
    EXPECT_EQ(b.typeTag, 702669);
}

TEST_F(ManipHandler, PressRemovingItsOwnManipulatorLeavesNoneActive)
{
    class SelfRemoving : public ScriptedManip
    {
    public:
        SelfRemoving(RgManipHandler& h, std::vector<std::string>& l)
            : ScriptedManip("self", 0.2f, l), handler(h)
        {
        }
        // Runs in the middle of the handler's buttonPressEvent. A handler that stored the active
        // manipulator after this call would be left with one that is no longer listed.
        void buttonPress(RgDrawingArea*) override { handler.removeManipulator(this); }
        RgManipHandler& handler;
    } self(handler, log);
    handler.addManipulator(&self);
    handler.buttonPressEvent(&area, 0, 0, 0);
    EXPECT_EQ(handler.activeManipulator(), nullptr);
}

TEST_F(ManipHandler, TraceOfAPress)
{
    class Hook : public RgManipDebugHook
    {
    public:
        RtStr manipulatorName(RgManipulator* m) override
        {
            // The cast holds only because every manipulator added in this test is a ScriptedManip.
            return RtStr(static_cast<ScriptedManip*>(m)->name.c_str());
        }
        bool tracePress(RgDrawingArea*, int x, int y, int state) override
        {
            asked.push_back({x, y, state});
            return on;
        }
        bool on = true;
        std::vector<std::vector<int>> asked;
    } hook;
    ScriptedManip a("a", 0.5f, log), b("b", 2.0f, log);
    handler.addManipulator(&a);
    handler.addManipulator(&b);
    handler.setDebugHook(&hook);

    ::testing::internal::CaptureStderr();
    handler.buttonPressEvent(&area, 12, 34, 0);
    std::string traced = ::testing::internal::GetCapturedStderr();
    std::ostringstream chosen;
    // Streamed as a void pointer to get the address in the form the trace prints it.
    chosen << static_cast<const void*>(&a);
    // The trace lists each manipulator asked, in list order and with misses included, then the
    // address of the winner.
    EXPECT_EQ(traced, "click_debugging: ManipHandler::buttonPressEvent():\n"
                      "click_debugging: manip_name=a: depth: 0.5\n"
                      "click_debugging: manip_name=b: depth: 2\n"
                      "click_debugging: min_manip: " +
                          chosen.str() + "\n");
    // The hook is asked once for the press, not once for each manipulator.
    ASSERT_EQ(hook.asked.size(), 1u);
    EXPECT_EQ(hook.asked[0], (std::vector<int>{12, 0, 0}));

    hook.on = false;
    // Ends the first gesture before the second press. With the hook answering false, that press
    // must write nothing.
    handler.buttonReleaseEvent(&area);
    ::testing::internal::CaptureStderr();
    handler.buttonPressEvent(&area, 12, 34, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}
