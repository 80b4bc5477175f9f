/*
 * Tests the row of buttons under a list: how their sensitivity follows the selection or a
 * callback, how the move arrows reorder items, what a double click triggers, and how rows are laid
 * out. Buttons and the move control are added first, then create() builds the widgets, and fill()
 * adds items and refreshes the row. The callbacks report into one Calls record, whose other fields
 * supply the answers they give back. Selection changes made in code are followed by
 * updateButtons() where sensitivity matters.
 */
#include <gtest/gtest.h>

#include <Xm/List.h>

#include <string>

#include "motif/widgets/RwList.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

// Reads the widget's own flag and not that of its ancestors, so an arrow can read as sensitive
// inside an insensitive container.
bool sensitive(Widget w)
{
    Boolean value = False;
    XtVaGetValues(w, XmNsensitive, &value, nullptr);
    return value != False;
}

bool viewable(Widget w)
{
    XWindowAttributes attributes;
    // The order matters: an unrealized widget has no window, and the attributes are filled in only
    // if the query succeeds.
    return XtIsRealized(w) && XGetWindowAttributes(XtDisplay(w), XtWindow(w), &attributes) &&
           attributes.map_state == IsViewable;
}

// What the row's callbacks saw.
struct Calls {
    int actions = 0;
    int defaults = 0;
    int moved = 0;
    int mayMove = 0;
    // Neither direction: the callbacks report 0 for up and 1 for down, so -1 means no move yet.
    int lastDirection = -1;
    bool allowMove = true;
    bool answer = false;
    int moveState = 2;
};

class RwListBtnsTest : public RwTest::ShellFormTest
{
protected:
    RwListBtnsTest() : ShellFormTest("rowShell") {}

    // n may be at most 10, the size of tags. The bytes in tags are all zero; items are told apart
    // by address alone.
    void fill(int n)
    {
        for (int i = 0; i < n; ++i)
            list.appendItem(RtStr(std::string(1, char('A' + i)).c_str()), &tags[i]);
        list.updateButtons();
    }
    std::string texts()
    {
        std::string out;
        RtDArray<RtStr> all = list.itemTexts();
        for (int i = 0; i < all.count; ++i)
            out += all[i].c_str();
        return out;
    }
    // Both callbacks get the same Calls record. The first records a completed move, the second
    // decides whether a move may happen.
    void addMoveControl()
    {
        list.addMoveControl(
            "Move",
            [](RwList*, void* d, int direction) {
                Calls* c = static_cast<Calls*>(d);
                ++c->moved;
                c->lastDirection = direction;
            },
            &calls,
            [](RwList*, void* d, int) {
                Calls* c = static_cast<Calls*>(d);
                // Counted before answering, so refused moves show up too.
                ++c->mayMove;
                return c->allowMove;
            },
            &calls, nullptr, nullptr, nullptr, nullptr);
    }
    void create()
    {
        list.visibleItems = 5;
        list.create(form, "list");
        // Attached on all four sides so that the list and its button row take up the form's full
        // size.
        XtVaSetValues(list.form, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                      XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                      XmATTACH_FORM, nullptr);
        XtManageChild(list.form);
        RwTest::runUntilIdle();
    }

    RwList list;
    Calls calls;
    char tags[10] = {};
};

TEST_F(RwListBtnsTest, EachKindTakesItsOwnSensitivity)
{
    // The number picks how updateButtons() treats a button: 0 leaves it alone, 1 ties it to the
    // selection, and 2 goes by a sensitivity function, which "Edit" lacks.
    RwList::Button* fixed = list.addButton("Add", nullptr, nullptr, 0, false);
    RwList::Button* follows = list.addButton("Remove", nullptr, nullptr, 1, false);
    RwList::Button* asksNobody = list.addButton("Edit", nullptr, nullptr, 2, false);
    RwList::Button* asks = list.addButtonWithSensitivity(
        "Check", nullptr, [](RwList*, void* d) { return static_cast<Calls*>(d)->answer; },
        &calls, false);
    create();
    fill(3);
    // Both start from the value that reveals the kind: "Add" must keep False, while "Edit" must
    // lose True.
    XtSetSensitive(fixed->pushButton, False);
    XtSetSensitive(asksNobody->pushButton, True);

    struct Step {
        bool select;
        bool answer;
        bool follows, asks;
    };
    // The first two steps set selection and answer against each other, so a button that listened
    // to the wrong source would fail.
    const Step steps[] = {{false, true, false, true}, {true, false, true, false},
                          {true, true, true, true}};
    for (const Step& s : steps) {
        calls.answer = s.answer;
        if (s.select)
            RwTest::click(list.listWidget(), 10, 5);
        else
            list.deselectAll(false);
        list.updateButtons();
        EXPECT_FALSE(sensitive(fixed->pushButton));
        EXPECT_FALSE(sensitive(asksNobody->pushButton));
        EXPECT_EQ(sensitive(follows->pushButton), s.follows);
        EXPECT_EQ(sensitive(asks->pushButton), s.asks);
    }
    // Widgets are named by their place in the row and not by their label.
    EXPECT_EQ(std::string(XtName(fixed->pushButton)), "button0");
    EXPECT_EQ(std::string(XtName(asks->pushButton)), "button3");
}

// A changed sensitivity is drawn at once; an unchanged one is not drawn.
TEST_F(RwListBtnsTest, OnlyAChangeRedrawsTheButton)
{
    RwList::Button* button = list.addButton("Remove", nullptr, nullptr, 1, false);
    create();
    Widget w = button->pushButton;
    Display* d = XtDisplay(w);
    GC gc = XCreateGC(d, XtWindow(w), 0, nullptr);
    XSetForeground(d, gc, BlackPixelOfScreen(XtScreen(w)));
    // Paints over the button behind the toolkit's back, so any redraw by the button shows up as a
    // pixel that is not black.
    auto paintBlack = [&] {
        Dimension width = 0, height = 0;
        XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
        XFillRectangle(d, XtWindow(w), gc, 0, 0, width, height);
        // Makes sure the server has carried out the fill before pixels are read.
        XSync(d, False);
    };
    auto allBlack = [&] {
        for (unsigned long p : RwTest::windowPixels(w)) {
            if (p != 0)
                return false;
        }
        return true;
    };
    const bool now = sensitive(w);
    paintBlack();
    // Setting the value the button already has must not touch the window; the black survives.
    button->setSensitive(button->widget(), now);
    EXPECT_TRUE(allBlack());
    button->setSensitive(button->widget(), !now);
    EXPECT_FALSE(allBlack());
    EXPECT_EQ(sensitive(w), !now);
    XFreeGC(d, gc);
}

TEST_F(RwListBtnsTest, ArrowsAtTheEndsDoNothing)
{
    addMoveControl();
    create();
    fill(3);
    Widget up = list.buttons.moveControl.incButton;
    Widget down = list.buttons.moveControl.decButton;

    // A is first and cannot go up, C is last and cannot go down. mayMove stays 0, so the ends are
    // ruled out before permission is asked.
    list.selectData(&tags[0], false);
    RwTest::clickCentre(up);
    list.selectData(&tags[2], false);
    RwTest::clickCentre(down);
    EXPECT_EQ(texts(), "ABC");
    EXPECT_EQ(calls.moved, 0);
    EXPECT_EQ(calls.mayMove, 0);

    // C is still selected at position 3 and moves to 2. The selection goes with the item, which
    // lets the next click on the other arrow bring it back.
    RwTest::clickCentre(up);
    EXPECT_EQ(texts(), "ACB");
    EXPECT_EQ(calls.moved, 1);
    EXPECT_EQ(calls.lastDirection, 0);
    EXPECT_EQ(list.selectedData(), &tags[2]);
    RwTest::clickCentre(down);
    EXPECT_EQ(texts(), "ABC");
    EXPECT_EQ(calls.lastDirection, 1);

    calls.allowMove = false;
    RwTest::clickCentre(up);
    EXPECT_EQ(texts(), "ABC");
    EXPECT_EQ(calls.moved, 2);
    // Two granted moves and one refusal: permission was asked three times, but moved stays at 2
    // and the order is unchanged.
    EXPECT_EQ(calls.mayMove, 3);
}

TEST_F(RwListBtnsTest, MoveStateSetsTheArrows)
{
    list.addMoveControl("Move", nullptr, nullptr, nullptr, nullptr,
                        [](RwList*, void* d) { return static_cast<Calls*>(d)->moveState; },
                        &calls, nullptr, nullptr);
    create();
    fill(2);
    RwIncDec& control = list.buttons.moveControl;
    struct Case {
        int state;
        bool control, up, down;
    };
    // State 0 allows only up, 1 only down and 2 both; the other values tried, 3 and 9, disable the
    // whole control. There the arrows read as they did in state 1, since sensitive() looks at
    // their own flags.
    const Case cases[] = {{2, true, true, true}, {0, true, true, false},
                          {1, true, false, true}, {3, false, false, true},
                          {9, false, false, true}};
    for (const Case& c : cases) {
        calls.moveState = c.state;
        list.updateButtons();
        EXPECT_EQ(sensitive(control.container), c.control) << c.state;
        EXPECT_EQ(sensitive(control.incButton), c.up) << c.state;
        EXPECT_EQ(sensitive(control.decButton), c.down) << c.state;
    }
    // Only the up arrow works under state 0.
    calls.moveState = 0;
    list.updateButtons();
    // A has room to move down, so the insensitive arrow alone is what keeps the order AB.
    list.selectData(&tags[0], false);
    RwTest::clickCentre(control.decButton);
    EXPECT_EQ(texts(), "AB");
}

TEST_F(RwListBtnsTest, ADoubleClickRunsTheSensitiveDefaultsAndTheDefaultAction)
{
    auto count = [](RwList*, void* d) { ++static_cast<Calls*>(d)->actions; };
    list.addButton("Open", count, &calls, 0, true);
    RwList::Button* off = list.addButton("Edit", count, &calls, 0, true);
    list.addButton("Other", count, &calls, 0, false);
    list.buttons.defaultAction = [](RwList*, void* d, RuListBtnsClient<RwList>*,
                                    RwListBtns<RwList>*) { ++static_cast<Calls*>(d)->defaults; };
    list.buttons.defaultData = &calls;
    create();
    fill(2);
    XtSetSensitive(off->pushButton, False);
    // Two press and release pairs on one spot with no wait between them are what the list takes
    // for a double click.
    RwTest::movePointer(list.listWidget(), 10, 5);
    for (int i = 0; i < 2; ++i) {
        RwTest::pressButton(1);
        RwTest::releaseButton(1);
    }
    // Only "Open" counts: "Edit" is a default button but insensitive, and "Other" is not a
    // default. The row's default action runs once in addition.
    EXPECT_EQ(calls.actions, 1);
    EXPECT_EQ(calls.defaults, 1);

    // A plain click on a button runs its action.
    RwTest::clickCentre(off->pushButton);
    EXPECT_EQ(calls.actions, 1);
    XtSetSensitive(off->pushButton, True);
    RwTest::clickCentre(off->pushButton);
    EXPECT_EQ(calls.actions, 2);
}

TEST_F(RwListBtnsTest, ASecondRowStandsUnderTheFirstAndSpacersStayHidden)
{
    list.addButton("One", nullptr, nullptr, 0, false);
    list.addSpacer();
    list.addButtonRow();
    list.addButton("Two", nullptr, nullptr, 0, false);
    create();
    Widget one = XtNameToWidget(list.buttons.btnForm, "button0");
    // The spacer takes a number like a button, which makes "Two" button2. It exists as a widget
    // and has a height, but is not mapped.
    Widget spacer = XtNameToWidget(list.buttons.btnForm, "button1");
    Widget two = XtNameToWidget(list.buttons.btnForm, "button2");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(spacer, nullptr);
    ASSERT_NE(two, nullptr);
    Position y1 = 0, y2 = 0, ySpacer = 0;
    XtVaGetValues(one, XmNy, &y1, nullptr);
    XtVaGetValues(spacer, XmNy, &ySpacer, nullptr);
    XtVaGetValues(two, XmNy, &y2, nullptr);
    Dimension h = 0;
    XtVaGetValues(spacer, XmNheight, &h, nullptr);
    EXPECT_EQ(y1, ySpacer);
    // The second row starts at or below the bottom edge of the first.
    EXPECT_GE(y2, ySpacer + h);
    EXPECT_TRUE(viewable(one));
    EXPECT_TRUE(viewable(two));
    EXPECT_FALSE(viewable(spacer));
    // The second row is spread on its own: its one button stands centred.
    Position x2 = 0;
    Dimension w2 = 0, formWidth = 0;
    XtVaGetValues(two, XmNx, &x2, XmNwidth, &w2, nullptr);
    XtVaGetValues(list.buttons.btnForm, XmNwidth, &formWidth, nullptr);
    // Compares the button's middle with the form's; the tolerance of 3 absorbs rounding from
    // halving the widths.
    EXPECT_NEAR(x2 + w2 / 2, formWidth / 2, 3);
}

TEST_F(RwListBtnsTest, ClearLeavesInertButtonsAndKeepsTheRowStarts)
{
    list.addButton("One", nullptr, nullptr, 0, false);
    list.addButtonRow();
    addMoveControl();
    create();
    list.clearButtonRow();
    EXPECT_TRUE(list.buttons.isNull());
    EXPECT_FALSE(list.buttons.hasMoveControl);
    EXPECT_EQ(list.buttons.buttons.length(), 0);
    // Clearing drops buttons, move control and callback, but the start recorded by the one
    // addButtonRow() call stays.
    EXPECT_EQ(list.buttons.rowStarts.count, 1);
    EXPECT_EQ(list.buttons.moved, nullptr);
    // The list keeps working without its row.
    fill(2);
    // Selecting with notification makes the list report the change while there are no buttons left
    // to update.
    list.selectData(&tags[1], true);
    EXPECT_EQ(list.selectedData(), &tags[1]);
}

}  // namespace
