/*
 * Drives help bubbles and forced repaints against a live X display and checks what ends up on
 * screen. The bubble fixture lays three push buttons in a row, gives each its own bubble and moves
 * the pointer between them, so results depend on pointer position and elapsed time. Bubble mode is
 * read through the class and not through one bubble, so set-up parks the pointer away from the
 * buttons and waits for the mode to end before a test starts. The last test instead counts expose
 * callbacks on a drawing area.
 */
#include <gtest/gtest.h>

#include "motif/widgets/RwHelpBubble.h"

#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/PushB.h>

#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/RwRedrawWidget.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

// Condition that vetoes the show and counts the request in the int passed as conditionData, so a
// test can tell "asked and refused" from "not asked".
bool refuse(RwHelpBubble*, void* asked)
{
    ++*static_cast<int*>(asked);
    return false;
}

bool viewable(Widget shell)
{
    // A null or unrealized shell has no window to query and counts as not viewable; asking the
    // server about window None would raise an X error.
    if (shell == nullptr || !XtIsRealized(shell))
        return false;
    XWindowAttributes attributes;
    XGetWindowAttributes(RwTest::display(), XtWindow(shell), &attributes);
    // IsViewable requires the window and its ancestors to be mapped, so a shell that exists but is
    // popped down gives false.
    return attributes.map_state == IsViewable;
}

class RwHelpBubbleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell = RwTest::createShell("bubbleShell", 400, 100);
        Widget form = RwCreateManagedWidget(XmCreateForm, shell, "form");
        const char* names[3] = {"first", "second", "third"};
        for (int i = 0; i < 3; ++i) {
            RwArgList args;
            args.attachToForm("T", 10);
            // The first button sits flush left, so its long bubble lacks room on that side. The
            // others hang on their predecessor, which must already exist: with widths of 60 and
            // gaps of 40 they start at 0, 100 and 200.
            if (i == 0)
                args.attachToForm("L", 0);
            else
                args.attachTo("L", buttons[i - 1], 40);
            args.add(XmNwidth, 60);
            buttons[i] = RwCreateManagedWidget(XmCreatePushButton, form, names[i], args);
            bubbles[i] = RwAttachHelpBubble(buttons[i], "bubble", i == 0 ? "A rather long text "
                                            "for a button at the screen's left edge" : names[i],
                                            false);
        }
        RwTest::show(shell);
        // Start outside every button, out of bubble mode.
        RwTest::movePointer(form, 390, 90);
        // Outlasts any bubble mode left by an earlier test. If the mode were still on, a bubble
        // would show at once and the delay checks would mean nothing; the assertion then skips the
        // test body.
        RwTest::runFor(RwHelpBubble::HoverDelay + 200);
        ASSERT_FALSE(RwHelpBubble::bubbleMode());
    }
    void TearDown() override
    {
        XtDestroyWidget(shell);
        RwTest::runUntilIdle();
    }
    void enter(int i) { RwTest::movePointer(buttons[i], 30, 5); }
    // The same free spot as in SetUp: the button row ends near x 260, well short of 390.
    void leave() { RwTest::movePointer(XtParent(buttons[0]), 390, 90); }

    Widget shell = nullptr;
    Widget buttons[3] = {};
    RwHelpBubble* bubbles[3] = {};
};

TEST_F(RwHelpBubbleTest, ShowsAfterTheHoverDelayAndHidesOnLeave)
{
    enter(1);
    // Stops 300 short of the delay; the second wait of 500 brings the total to HoverDelay + 200,
    // so the show must fall between the two checks.
    RwTest::runFor(RwHelpBubble::HoverDelay - 300);
    EXPECT_FALSE(bubbles[1]->isShown());
    EXPECT_FALSE(viewable(bubbles[1]->shell));
    RwTest::runFor(300 + 200);
    EXPECT_TRUE(bubbles[1]->isShown());
    EXPECT_TRUE(viewable(bubbles[1]->shell));
    EXPECT_TRUE(RwHelpBubble::bubbleMode());

    // Below the button and centred on it.
    Position bx = 0, by = 0, rx = 0, ry = 0;
    Dimension bw = 0, width = 0, height = 0;
    XtVaGetValues(bubbles[1]->shell, XmNx, &bx, XmNy, &by, XmNwidth, &bw, nullptr);
    XtVaGetValues(buttons[1], XmNwidth, &width, XmNheight, &height, nullptr);
    // Gives the button's origin in root coordinates, the system the shell's XmNx and XmNy use, so
    // the two can be compared directly.
    XtTranslateCoords(buttons[1], 0, 0, &rx, &ry);
    EXPECT_GE(by, ry + height);
    EXPECT_NEAR(bx + bw / 2, rx + width / 2, 3);

    leave();
    EXPECT_FALSE(bubbles[1]->isShown());
    EXPECT_FALSE(viewable(bubbles[1]->shell));

    // Back after bubble mode ended: the delay applies again.
    RwTest::runFor(RwHelpBubble::HoverDelay + 200);
    EXPECT_FALSE(RwHelpBubble::bubbleMode());
    enter(1);
    RwTest::runFor(200);
    EXPECT_FALSE(bubbles[1]->isShown());
    RwTest::runFor(RwHelpBubble::HoverDelay);
    EXPECT_TRUE(bubbles[1]->isShown());
}

TEST_F(RwHelpBubbleTest, NeighbourEnteredSoonAfterLeavingShowsAtOnce)
{
    enter(1);
    RwTest::runFor(RwHelpBubble::HoverDelay + 200);
    ASSERT_TRUE(bubbles[1]->isShown());
    leave();
    RwTest::runFor(300);
    enter(2);
    // No event loop runs between entering and this check, so the bubble has to be up by the time
    // enter() returns.
    EXPECT_TRUE(bubbles[2]->isShown());
    EXPECT_FALSE(bubbles[1]->isShown());
    EXPECT_TRUE(viewable(bubbles[2]->shell));
}

TEST_F(RwHelpBubbleTest, RefusingConditionSuppressesTheBubbleButKeepsBubbleMode)
{
    int asked = 0;
    // Set after attaching, so the condition is looked up when the bubble is about to show.
    bubbles[1]->condition = refuse;
    bubbles[1]->conditionData = &asked;
    // Outside bubble mode the timed show asks and gives up.
    enter(1);
    RwTest::runFor(RwHelpBubble::HoverDelay + 200);
    // Exactly one request: the expired delay asks once and a refusal does not start another round
    // or switch bubble mode on.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(bubbles[1]->isShown());
    EXPECT_FALSE(RwHelpBubble::bubbleMode());

    enter(2);
    RwTest::runFor(RwHelpBubble::HoverDelay + 200);
    ASSERT_TRUE(bubbles[2]->isShown());
    enter(1);
    // In bubble mode the question comes on entry, without a wait, which raises the count from 1 to
    // 2.
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(bubbles[1]->isShown());
    RwTest::runFor(300);
    // The refused show neither hides nor extends anything visible, yet the mode survives 300 of
    // waiting, so going back to button 2 shows its bubble without the delay.
    EXPECT_TRUE(RwHelpBubble::bubbleMode());
    enter(2);
    EXPECT_TRUE(bubbles[2]->isShown());
}

TEST_F(RwHelpBubbleTest, BubbleWiderThanTheRoomOnTheLeftStaysOnScreen)
{
    enter(0);
    RwTest::runFor(RwHelpBubble::HoverDelay + 200);
    ASSERT_TRUE(bubbles[0]->isShown());
    Window child;
    // Starts at -1 so that a 0 found later must have come from the translation.
    int rootX = -1, rootY = -1;
    XTranslateCoordinates(RwTest::display(), XtWindow(bubbles[0]->shell),
                          DefaultRootWindow(RwTest::display()), 0, 0, &rootX, &rootY, &child);
    // Centred under a button whose middle is only about 30 from the form's left edge, the long
    // text would begin at a negative x; the bubble is moved right until its edge is exactly 0.
    EXPECT_EQ(rootX, 0);
    EXPECT_GT(rootY, 0);
}

TEST_F(RwHelpBubbleTest, NewTextIsShownAndTheBubbleGoesWithItsWidget)
{
    enter(1);
    RwTest::runFor(RwHelpBubble::HoverDelay + 200);
    ASSERT_TRUE(bubbles[1]->isShown());
    // The true flag goes with left-aligned text, as the alignment read back below shows; the
    // fixture attached the bubble with false.
    bubbles[1]->setText("changed", true);
    EXPECT_EQ(RwTest::labelText(bubbles[1]->label), "changed");
    unsigned char alignment = 0;
    XtVaGetValues(bubbles[1]->label, XmNalignment, &alignment, nullptr);
    EXPECT_EQ(alignment, XmALIGNMENT_BEGINNING);
    // The bubble object is deleted with the widget (checked by the sanitizer build).
    XtDestroyWidget(buttons[1]);
    // buttons[1] and bubbles[1] dangle from here on. TearDown reaches the buttons only through the
    // shell, so it does not touch them.
    RwTest::runUntilIdle();
}

// Collects the number of expose callbacks and the size of the latest exposed area.
struct Exposure {
    int count = 0;
    int width = 0;
    int height = 0;
};

void exposed(Widget, XtPointer data, XtPointer callData)
{
    Exposure* e = static_cast<Exposure*>(data);
    const XmDrawingAreaCallbackStruct* cbs = static_cast<XmDrawingAreaCallbackStruct*>(callData);
    ++e->count;
    // Reading xexpose from the event union is valid because this function is registered for
    // XmNexposeCallback alone.
    e->width = cbs->event->xexpose.width;
    e->height = cbs->event->xexpose.height;
}

TEST(RwRedrawWidgetTest, ExposesTheWholeWidgetAtOnce)
{
    Widget shell = RwTest::createShell("redrawShell", 100, 60);
    Widget area = XmCreateDrawingArea(shell, const_cast<char*>("area"), nullptr, 0);
    XtVaSetValues(area, XmNwidth, 80, XmNheight, 50, nullptr);
    Exposure e;
    XtAddCallback(area, XmNexposeCallback, exposed, &e);
    RwRedrawWidget(area);  // no window yet
    EXPECT_EQ(e.count, 0);
    XtManageChild(area);
    RwTest::show(shell);
    Dimension width = 0, height = 0;
    XtVaGetValues(area, XmNwidth, &width, XmNheight, &height, nullptr);

    // Drops the exposes that came from showing the shell, so that the next count belongs to the
    // forced redraw.
    e = Exposure();
    RwRedrawWidget(area);
    // One event as large as the widget, not several partial rectangles.
    EXPECT_EQ(e.count, 1);
    EXPECT_EQ(e.width, width);
    EXPECT_EQ(e.height, height);

    // Scribbled over, cleared back to the background by the repaint.
    Pixel background = 0;
    XtVaGetValues(area, XmNbackground, &background, nullptr);
    GC gc = XCreateGC(RwTest::display(), XtWindow(area), 0, nullptr);
    // Flipping the low 24 bits makes the fill differ from the background in each of them (0xFFFFFF
    // becomes 0), so leftover scribble cannot pass for a cleared pixel.
    XSetForeground(RwTest::display(), gc, background ^ 0xFFFFFF);
    XFillRectangle(RwTest::display(), XtWindow(area), gc, 0, 0, width, height);
    XFreeGC(RwTest::display(), gc);
    RwClearAndRedrawWidget(area);
    // The second event since the reset: clearing also has to deliver an expose, so the widget's
    // owner can draw again.
    EXPECT_EQ(e.count, 2);
    for (unsigned long p : RwTest::windowPixels(area))
        ASSERT_EQ(p, background & 0xFFFFFF);
    XtDestroyWidget(shell);
    RwTest::runUntilIdle();
}

}  // namespace
