/*
 * Tests that a push button held down keeps activating until something ends the repeats. The
 * fixture attaches an RwAutoRepeat to one button, keeps a second one as a place to move to, and
 * drives both with simulated input while the event loop runs for set times. The activated callback
 * counts what arrives in a shared Activations, separating calls with an X event from those
 * without. Delays are given relative to FirstDelay, and the bounds on repeats are loose because
 * timers may run late.
 */
#include <gtest/gtest.h>

#include "motif/widgets/RwAutoRepeat.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>

#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

// Tallies shared between the callback and the tests. An activation without an event comes from the
// repeat timer, one with an event from the release of the mouse button.
struct Activations {
    int count = 0;
    int withoutEvent = 0;
    // Compared with count after it was raised, so 0 cannot match.
    int insensitiveAt = 0;  // 0: never
};

// Turning the button insensitive from inside its own callback checks that a repeat may stop itself
// while it is being delivered.
void activated(Widget w, XtPointer data, XtPointer callData)
{
    Activations* a = static_cast<Activations*>(data);
    ++a->count;
    if (static_cast<XmAnyCallbackStruct*>(callData)->event == nullptr)
        ++a->withoutEvent;
    if (a->count == a->insensitiveAt)
        XtSetSensitive(w, False);
}

class RwAutoRepeatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell = RwTest::createShell("repeatShell", 200, 100);
        Widget form = RwCreateManagedWidget(XmCreateForm, shell, "form");
        RwArgList args;
        args.attachToForm("LT", 10);
        args.add(XmNwidth, 80);
        button = RwCreateManagedWidget(XmCreatePushButton, form, "repeated", args);
        RwArgList otherArgs;
        otherArgs.attachToForm("RB", 10);
        other = RwCreateManagedWidget(XmCreatePushButton, form, "other", otherArgs);
        repeat.attach(button, 50);
        XtAddCallback(button, XmNactivateCallback, activated, &activations);
        RwTest::show(shell);
        RwTest::movePointer(button, 20, 5);
    }
    // Releases the mouse button first, since a test that failed early may have left it down. The
    // fixture's members are destroyed after this, so repeat must not keep a pointer to the
    // destroyed button.
    void TearDown() override
    {
        RwTest::releaseButton(1);
        XtDestroyWidget(shell);
        repeat.button = nullptr;
        RwTest::runUntilIdle();
    }

    Widget shell = nullptr;
    Widget button = nullptr;
    Widget other = nullptr;
    RwAutoRepeat repeat;
    Activations activations;
};

TEST_F(RwAutoRepeatTest, ShortClickActivatesOnce)
{
    RwTest::pressButton(1);
    RwTest::runFor(100);
    RwTest::releaseButton(1);
    EXPECT_EQ(activations.count, 1);
    // Runs well past the first delay to show that the press left no timer behind.
    RwTest::runFor(RwAutoRepeat::FirstDelay + 200);
    EXPECT_EQ(activations.count, 1);
    EXPECT_EQ(activations.withoutEvent, 0);
    EXPECT_TRUE(repeat.stopped);
}

TEST_F(RwAutoRepeatTest, HoldingRepeatsAfterTheFirstDelayUntilRelease)
{
    RwTest::pressButton(1);
    RwTest::runFor(RwAutoRepeat::FirstDelay - 100);
    EXPECT_EQ(activations.count, 0);
    // Together with the wait above this ends 300 past the first delay, enough for at least three
    // repeats.
    RwTest::runFor(100 + 300);
    const int repeated = activations.count;
    EXPECT_GE(repeated, 3);
    // While the button is held, no activation carries an event.
    EXPECT_EQ(activations.withoutEvent, repeated);
    EXPECT_EQ(repeat.count, repeated + 1);
    EXPECT_TRUE(repeat.repeating);
    RwTest::releaseButton(1);
    // A repeat that fell due while the release was on its way may still fire
    // first; the release itself is the one activation that carries an event.
    EXPECT_GE(activations.count, repeated + 1);
    EXPECT_EQ(activations.count - activations.withoutEvent, 1);
    const int atRelease = activations.count;
    RwTest::runFor(300);
    EXPECT_EQ(activations.count, atRelease);
}

TEST_F(RwAutoRepeatTest, DisarmFocusChangeAndInsensitivityEndTheRepeats)
{
    enum Stop { ReleaseOutside, FocusChange, Insensitive };
    // The three passes share one fixture, so each first restores the sensitivity, the pointer and
    // the tallies that the pass before it changed.
    for (Stop stop : {ReleaseOutside, FocusChange, Insensitive}) {
        SCOPED_TRACE(stop);
        XtSetSensitive(button, True);
        RwTest::movePointer(button, 20, 5);
        activations = Activations();
        if (stop == Insensitive)
            activations.insensitiveAt = 2;
        // The button takes the focus before the press, so that giving it to the other one later is
        // a real change.
        if (stop == FocusChange) {
            XSetInputFocus(RwTest::display(), XtWindow(button), RevertToParent, CurrentTime);
            RwTest::runUntilIdle();
        }
        RwTest::pressButton(1);
        RwTest::runFor(RwAutoRepeat::FirstDelay + 150);
        // Without repeats under way, the check that they stop would prove nothing.
        ASSERT_GE(activations.count, 2);
        if (stop == ReleaseOutside) {
            RwTest::movePointer(other, 5, 5);
            RwTest::releaseButton(1);
        } else if (stop == FocusChange) {
            XSetInputFocus(RwTest::display(), XtWindow(other), RevertToParent, CurrentTime);
            RwTest::runUntilIdle();
        }
        const int atStop = activations.count;
        RwTest::runFor(300);
        EXPECT_EQ(activations.count, atStop);
        EXPECT_TRUE(repeat.stopped);
        // The callback disabled the button on the second activation, so there must be no third.
        if (stop == Insensitive) {
            EXPECT_EQ(activations.count, 2);
        }
        // After a focus change or the loss of sensitivity the mouse button is still down, and the
        // next pass needs a new press.
        RwTest::releaseButton(1);
        RwTest::runUntilIdle();
    }
}

}  // namespace
