/*
 * Checks the geometry that several layout helpers give to real widgets, and the values a wheel
 * scroller reports. A test builds a shell with children, shows it, lets pending events run and
 * then asks Xt for positions and sizes. Resizes and simulated drags take effect through events
 * too, so the event loop has to run before results are read. Shells are destroyed while the helper
 * objects still exist, and some tests check that a helper then lets go of its widgets.
 */
#include <gtest/gtest.h>

#include <X11/IntrinsicP.h>
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/ScrollBar.h>

#include <algorithm>
#include <vector>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/RwRowColumnForm.h"
#include "motif/widgets/RwSpacedRow.h"
#include "motif/widgets/RwSplitPane.h"
#include "motif/widgets/RwWheelScroller.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

Position xOf(Widget w)
{
    // Xt writes the value through the pointer in the resource's own size, so the variable must be
    // a Position and not an int. The result is relative to the parent.
    Position x = 0;
    XtVaGetValues(w, XmNx, &x, nullptr);
    return x;
}

Dimension widthOf(Widget w)
{
    Dimension width = 0;
    RwGetSize(w, &width, nullptr);
    return width;
}

// The casts matter in this argument list: variadic arguments are not converted to XtArgVal by the
// compiler, and the list ends at a null pointer of pointer size.
Widget fixedButton(Widget form, const char* name, int width)
{
    // A label of its own width makes the preferred width the button's.
    Widget b = RwCreateManagedWidgetVa(XmCreatePushButton, form, name, XmNrecomputeSize,
                                       static_cast<XtArgVal>(False), XmNwidth,
                                       static_cast<XtArgVal>(width), XmNheight,
                                       static_cast<XtArgVal>(25),
                                       static_cast<const char*>(nullptr));
    return b;
}

TEST(RwSpacedRow, SpreadsEquallyWideWidgetsOverTheForm)
{
    // Two buttons in 300 leave 100 pixels: 40 on either side and 20 between, so they start at 40
    // and 160. Three in 400 also leave 100: 37 on the left, two gaps of 12 and 39 on the right. In
    // 250 the third starts at 200 and runs past the form's edge, keeping its width.
    const struct {
        int formWidth;
        int buttons;
        std::vector<int> offsets;
    } cases[] = {
        {300, 1, {100}},
        {300, 2, {40, 160}},
        {400, 3, {37, 149, 261}},
        {250, 3, {0, 100, 200}},  // narrower than 3 x 100: no margins, no gaps
    };
    for (const auto& c : cases) {
        Widget shell = RwTest::createShell("rowShell", c.formWidth, 60);
        Widget form = RwCreateManagedWidgetVa(XmCreateForm, shell, "form", XmNwidth,
                                              static_cast<XtArgVal>(c.formWidth), XmNheight,
                                              static_cast<XtArgVal>(60),
                                              static_cast<const char*>(nullptr));
        RwSpacedRow row;
        std::vector<Widget> buttons;
        for (int i = 0; i < c.buttons; ++i) {
            buttons.push_back(fixedButton(form, "b", 100));
            row.add(buttons.back());
        }
        RwTest::show(shell);
        row.relayout();
        RwTest::runUntilIdle();
        // The expected offsets hold for this form width alone, so there is no point in going on
        // with another.
        ASSERT_EQ(widthOf(form), c.formWidth);
        for (int i = 0; i < c.buttons; ++i) {
            EXPECT_EQ(xOf(buttons[i]), c.offsets[i]) << c.formWidth << " " << c.buttons << " " << i;
            EXPECT_EQ(widthOf(buttons[i]), 100);
        }
        // The row object outlives its form here, so it must not keep pointers to the destroyed
        // buttons.
        XtDestroyWidget(shell);
        RwTest::runUntilIdle();
        EXPECT_EQ(row.widgets.count, 0);  // emptied with the form
    }
}

TEST(RwSpacedRow, GroupsSpanTheWidthEachAndFollowResizes)
{
    Widget shell = RwTest::createShell("groupShell", 300, 60);
    Widget form = RwCreateManagedWidget(XmCreateForm, shell, "form");
    RwSpacedRow row;
    Widget a = fixedButton(form, "a", 100);
    Widget b = fixedButton(form, "b", 60);  // widened to the widest
    row.add(a);
    // Index 1 is the place b takes with the next add(), so b opens a second group. Each group is
    // centred over the full width by itself: (300 - 100) / 2 puts both a and b at 100.
    row.groupStarts.append(1);
    row.add(b);
    RwTest::show(shell);
    row.relayout();
    RwTest::runUntilIdle();
    EXPECT_EQ(xOf(a), 100);
    EXPECT_EQ(xOf(b), 100);
    EXPECT_EQ(widthOf(b), 100);

    // No relayout() is called after this resize. The row has to notice it, and a moves to (500 -
    // 100) / 2 = 200.
    XtResizeWidget(shell, 500, 60, 0);
    RwTest::runUntilIdle();
    EXPECT_EQ(widthOf(form), 500);
    EXPECT_EQ(xOf(a), 200);  // the form's structure change laid the row out again
    row.remove(b);
    row.remove(a);
    EXPECT_EQ(row.widgets.count, 0);
    XtDestroyWidget(shell);
    RwTest::runUntilIdle();
}

TEST(RwRowColumnForm, CentresChildrenAndSpacesThemEvenly)
{
    for (int vertical : {0, 1}) {
        Widget shell = RwTest::createShell("rcShell", 300, 200);
        RwRowColumnForm rc;
        rc.setVertical(vertical);
        rc.create(shell, "rowColumn", RwArgList());
        // The shadow thickness depends on resources, so it is read and taken off both sides in the
        // expected values.
        Dimension shadow = 0;
        XtVaGetValues(rc.form, XmNshadowThickness, &shadow, nullptr);
        Widget one = fixedButton(rc.form, "one", 100);
        Widget two = fixedButton(rc.form, "two", 50);
        RwTest::show(shell);
        rc.show();
        RwTest::runUntilIdle();
        // XtResizeWidget does nothing when the size is unchanged, so one pixel more and back again
        // forces a layout at exactly 300 by 200.
        XtResizeWidget(shell, 301, 201, 0);
        XtResizeWidget(shell, 300, 200, 0);
        RwTest::runUntilIdle();
        int s = shadow;
        int left1, top1, left2, top2;
        unsigned char along2 = 0;
        Widget alongWidget = nullptr;
        XtVaGetValues(one, XmNleftOffset, &left1, XmNtopOffset, &top1, nullptr);
        // The second child is attached to the first, not to the form, so its offset along the row
        // is the gap between them and not a distance from the edge.
        XtVaGetValues(two, XmNleftOffset, &left2, XmNtopOffset, &top2, vertical ? XmNtopAttachment
                      : XmNleftAttachment, &along2, vertical ? XmNtopWidget : XmNleftWidget,
                      &alongWidget, nullptr);
        EXPECT_EQ(along2, XmATTACH_WIDGET);
        EXPECT_EQ(alongWidget, one);
        if (vertical == 0) {
            // The free space is split into three gaps: before, between and after the children. The
            // widths 100 and 50 make 150, so without a shadow the gap is 150 / 3 = 50; adding 0.5
            // rounds to the nearest pixel.
            int gap = static_cast<int>((300 - 150 - 2 * s) / 3.0f + 0.5f);
            EXPECT_EQ(left1, gap);
            EXPECT_EQ(left2, gap);
            EXPECT_EQ(top1, static_cast<int>((200 - 25 - 2 * s) * 0.5 + 0.5));
        } else {
            // Here the two heights of 25 count instead. Across, each child is centred by its own
            // width: without a shadow 100 for the first and 125 for the second.
            int gap = static_cast<int>((200 - 50 - 2 * s) / 3.0f + 0.5f);
            EXPECT_EQ(top1, gap);
            EXPECT_EQ(top2, gap);
            EXPECT_EQ(left1, static_cast<int>((300 - 100 - 2 * s) * 0.5 + 0.5));
            EXPECT_EQ(left2, static_cast<int>((300 - 50 - 2 * s) * 0.5 + 0.5));
        }
        rc.hide();
        EXPECT_FALSE(XtIsManaged(rc.form));
        XtDestroyWidget(shell);
        RwTest::runUntilIdle();
        EXPECT_EQ(rc.form, nullptr);
    }
}

// Fixture with a split pane in a shell 400 pixels wide. The left pane starts at 150, the sash
// takes 9 and the right pane gets the remaining 241.
class RwSplitPaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell = RwTest::createShell("splitShell", 400, 200);
        pane.build(shell, "panedWindow", RwArgList());
        // The right pane is the wider: the area's first own size does not cut the left one.
        XtVaSetValues(pane.leftForm, XmNwidth, 150, XmNheight, 100, nullptr);
        XtVaSetValues(pane.rightForm, XmNwidth, 200, XmNheight, 100, nullptr);
        pane.show();
        RwTest::show(shell);
    }
    void TearDown() override
    {
        XtDestroyWidget(shell);
        RwTest::runUntilIdle();
    }

    // Drags the sash from its middle by dx in root pixels.
    void dragSash(int dx)
    {
        RwTest::movePointer(pane.sash, 4, 50);
        RwTest::pressButton(1);
        int rx = 0, ry = 0;
        // The start is fixed in root coordinates before any motion, so the targets do not depend
        // on where the sash goes.
        RwTest::rootPosition(pane.sash, 4, 50, &rx, &ry);
        // Four motions make a real drag with positions in between: a dx of 50 goes through 12, 25
        // and 37. The last step is dx itself, so integer division loses nothing at the end.
        for (int step = 1; step <= 4; ++step)
            RwTest::movePointerTo(rx + dx * step / 4, ry);
        RwTest::releaseButton(1);
    }

    Widget shell = nullptr;
    RwSplitPane pane;
};

TEST_F(RwSplitPaneTest, PanesFillTheFormAroundTheSash)
{
    EXPECT_EQ(widthOf(pane.form), 400);
    EXPECT_EQ(widthOf(pane.sash), RwSplitPane::kSashWidth);
    EXPECT_EQ(xOf(pane.sash), widthOf(pane.leftForm));
    EXPECT_EQ(xOf(pane.rightForm), xOf(pane.sash) + 9);
    EXPECT_EQ(widthOf(pane.leftForm) + 9 + widthOf(pane.rightForm), 400);

    XtResizeWidget(shell, 500, 200, 0);
    RwTest::runUntilIdle();
    EXPECT_EQ(widthOf(pane.leftForm), 150);  // the left pane keeps its width
    EXPECT_EQ(widthOf(pane.rightForm), 500 - 150 - 9);

    // Now the right pane keeps its 341 pixels and the left one takes the change: 450 - 9 - 341 =
    // 100.
    pane.keepLeftWidth = false;
    XtResizeWidget(shell, 450, 200, 0);
    RwTest::runUntilIdle();
    EXPECT_EQ(widthOf(pane.rightForm), 500 - 150 - 9);
    EXPECT_EQ(widthOf(pane.leftForm), 450 - 9 - (500 - 150 - 9));

    pane.rightHidden = true;
    pane.layout(false, 0);
    RwTest::runUntilIdle();
    EXPECT_FALSE(XtIsManaged(pane.sash));
    EXPECT_FALSE(XtIsManaged(pane.rightForm));
    EXPECT_EQ(widthOf(pane.leftForm), 450);
}

TEST_F(RwSplitPaneTest, DraggingTheSashMovesItWithinTheForm)
{
    // The drags add up, as each starts where the last one ended: 150 + 50 = 200, then 170. From
    // there 1000 is held at 391, so the sash still fits, -1000 is held at 0, and 120 leads to 120.
    const struct {
        int dx;
        int left;
    } cases[] = {
        {50, 200},
        {-30, 170},
        {1000, 400 - 9},  // past the right edge
        {-1000, 0},       // past the left edge
        {120, 120},
    };
    std::vector<unsigned long> before = RwTest::windowPixels(pane.form);
    for (const auto& c : cases) {
        dragSash(c.dx);
        RwTest::runUntilIdle();
        EXPECT_FALSE(pane.dragging);
        // -1 stands for no line on screen; a line left over would be drawn into the wrong place by
        // the next XOR.
        EXPECT_EQ(pane.lastLineX, -1);
        EXPECT_EQ(xOf(pane.sash), c.left) << c.dx;
        // With the sash at 391 the right pane has no pixel left, so its position is not checked.
        if (c.left + 9 < 400) {
            EXPECT_EQ(xOf(pane.rightForm), c.left + 9) << c.dx;
        }
    }
    // Back where the panes started: nothing of the XOR line stays on screen.
    pane.layout(true, 150);
    RwTest::runUntilIdle();
    EXPECT_EQ(RwTest::windowPixels(pane.form), before);
}

TEST_F(RwSplitPaneTest, TheLineFollowsThePointerUntilRelease)
{
    std::vector<unsigned long> before = RwTest::windowPixels(pane.form);
    RwTest::movePointer(pane.sash, 4, 50);
    RwTest::pressButton(1);
    EXPECT_TRUE(pane.dragging);
    int rx = 0, ry = 0;
    RwTest::rootPosition(pane.form, 60, 50, &rx, &ry);
    RwTest::movePointerTo(rx, ry);
    EXPECT_EQ(pane.lastLineX, 60);
    std::vector<unsigned long> during = RwTest::windowPixels(pane.form);
    // The pixels are stored row by row, so row 50, column 60 of the 400 wide form is at 50 * 400 +
    // 60 = 20060.
    EXPECT_NE(during[50 * 400 + 60], before[50 * 400 + 60]);  // the line is drawn
    RwTest::releaseButton(1);
    EXPECT_EQ(xOf(pane.sash), 60 - 4);  // moved as far as the pointer, pressed 4 into the sash
}

TEST(RwWheelScroller, WheelButtonsMoveByAQuarterOfTheSlider)
{
    // A quarter of the slider of 20 is a step of 5, and the highest value is 100 - 20 = 80. So 3
    // goes to 0 and not to -2, and 78 to 80 and not to 83. Button 1 is no wheel button and leaves
    // the value alone.
    const struct {
        int button, value, expected;
    } cases[] = {
        {4, 50, 45}, {4, 3, 0}, {5, 50, 55}, {5, 80, 80}, {5, 78, 80}, {1, 50, 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RwWheelScrollValue(c.button, 0, 100, c.value, 20), c.expected)
            << c.button << " " << c.value;

    Widget shell = RwTest::createShell("wheelShell", 200, 200);
    Widget form = RwCreateManagedWidget(XmCreateForm, shell, "form");
    Widget area = RwCreateManagedWidgetVa(XmCreateForm, form, "area", XmNwidth,
                                          static_cast<XtArgVal>(150), XmNheight,
                                          static_cast<XtArgVal>(150),
                                          static_cast<const char*>(nullptr));
    Widget bar = RwCreateManagedWidgetVa(XmCreateScrollBar, form, "bar", XmNminimum,
                                         static_cast<XtArgVal>(0), XmNmaximum,
                                         static_cast<XtArgVal>(100), XmNsliderSize,
                                         static_cast<XtArgVal>(20), XmNvalue,
                                         static_cast<XtArgVal>(80), XmNleftAttachment,
                                         static_cast<XtArgVal>(XmATTACH_WIDGET), XmNleftWidget,
                                         reinterpret_cast<XtArgVal>(area),
                                         static_cast<const char*>(nullptr));
    // The scroller gets the address of this vector as its callback data, so the vector must
    // outlive it.
    std::vector<int> calls;
    RwWheelScroller* scroller = RwWheelScroller::create(
        area, bar,
        [](int value, XtPointer data) { static_cast<std::vector<int>*>(data)->push_back(value); },
        &calls);
    RwTest::show(shell);
    RwTest::click(area, 20, 20, 5);  // at the end already: nothing
    RwTest::click(area, 20, 20, 4);
    // One entry proves two things: the click at the end of the range made no call, and the next
    // one reported 80 - 5 = 75.
    EXPECT_EQ(calls, std::vector<int>{75});
    // After this the area no longer reports to the callback, so the further click leaves the count
    // at one.
    RwWheelScroller::free(scroller);
    RwTest::click(area, 20, 20, 4);
    EXPECT_EQ(calls.size(), 1u);
    XtDestroyWidget(shell);
    RwTest::runUntilIdle();
}

}  // namespace
