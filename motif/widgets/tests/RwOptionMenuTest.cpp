/*
 * Checks an option menu built from a table of label, name and value, and two helpers that work on
 * plain Motif option menus: one for styling, one pair for reading and setting an index held in
 * button names. Setting a value from code moves the menu's current button without calling the
 * change callback, while a pick with the pointer does call it. Results are read from
 * XmNmenuHistory, the resource in which Motif keeps the chosen button.
 */
#include <gtest/gtest.h>

#include "motif/widgets/RwOptionMenu.h"

#include <Xm/Form.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

// Feet and Yards share the value 20, so a lookup by value has two candidates and must settle on
// the first. The row of nulls ends the table and makes no entry, which leaves three.
const RwOptionMenu::OptionsEntry kTable[] = {
    {"Metres", "metresButton", 10},
    {"Feet", "feetButton", 20},
    {"Yards", "yardsButton", 20},
    {nullptr, nullptr, 0},
};

void countChange(void* userData)
{
    ++*static_cast<int*>(userData);
}

class RwOptionMenuTest : public ::testing::Test {
protected:
    // Each test gets a new shell and menu. The address of changes goes in as user data, so
    // countChange raises the fixture's own counter.
    void SetUp() override
    {
        shell = RwTest::createShell("optionShell", 300, 80);
        form = RwCreateManagedWidget(XmCreateForm, shell, "form");
        menu.buildAndManage(form, "units", "Units", kTable, RwArgList());
        menu.changeCallback = countChange;
        menu.userData = &changes;
        RwTest::show(shell);
    }
    void TearDown() override { XtDestroyWidget(shell); }

    Widget current() const
    {
        Widget w = nullptr;
        XtVaGetValues(menu.optionMenu, XmNmenuHistory, &w, nullptr);
        return w;
    }

    Widget shell = nullptr;
    Widget form = nullptr;
    RwOptionMenu menu;
    int changes = 0;
};

TEST_F(RwOptionMenuTest, ValuesSelectTheFirstEntryOfTheirValue)
{
    ASSERT_EQ(menu.entries.count, 3);
    // Both entries 1 and 2 have the value 20; the earlier one, Feet, becomes current.
    menu.setValue(20);
    EXPECT_EQ(current(), menu.entries[1].button);
    EXPECT_EQ(menu.value(), 20);

    // The second button of the same value reads back that value too.
    XtVaSetValues(menu.optionMenu, XmNmenuHistory, menu.entries[2].button, nullptr);
    EXPECT_EQ(menu.value(), 20);

    menu.setValue(10);
    EXPECT_EQ(current(), menu.entries[0].button);
    menu.setValue(99);  // nobody has it: unchanged
    EXPECT_EQ(current(), menu.entries[0].button);
    EXPECT_EQ(changes, 0) << "setting the value is no user pick";
}

TEST_F(RwOptionMenuTest, PickingAnEntryWithThePointerNotifies)
{
    Widget button = RwWidgetByName(menu.optionMenu, "OptionButton");
    // The button is a gadget: it is placed in the option menu's window.
    Position bx = 0, by = 0;
    Dimension w = 0, h = 0;
    XtVaGetValues(button, XmNx, &bx, XmNy, &by, XmNwidth, &w, XmNheight, &h, nullptr);
    RwTest::movePointer(menu.optionMenu, bx + w / 2, by + h / 2);
    RwTest::pressButton(1);
    Widget feet = menu.entries[1].button;
    Widget pane = XtParent(feet);
    // The press posts the pane, and the entry can be aimed at only when the pane is on the screen,
    // so the test waits for that first.
    ASSERT_TRUE(RwTest::runUntil([&] { return XtIsRealized(pane) && RwIsShowing(pane); }));
    Position x = 0, y = 0;
    Dimension fw = 0, fh = 0;
    XtVaGetValues(feet, XmNx, &x, XmNy, &y, XmNwidth, &fw, XmNheight, &fh, nullptr);
    RwTest::runFor(100);
    // Enters the entry two pixels above its middle and then moves to the middle, with pauses
    // between, so the menu sees motion inside the entry before the release picks it.
    RwTest::movePointer(pane, x + fw / 2, y + fh / 2 - 2);
    RwTest::runFor(50);
    RwTest::movePointer(pane, x + fw / 2, y + fh / 2);
    RwTest::runFor(50);
    // The button was held down since the press on the menu; letting go over Feet picks it, which
    // gives value 20 and one change.
    RwTest::releaseButton(1);
    ASSERT_TRUE(RwTest::runUntil([&] { return changes == 1; }));
    EXPECT_EQ(menu.value(), 20);
    EXPECT_EQ(current(), feet);
}

TEST_F(RwOptionMenuTest, StyleReachesButtonAndPaneButNotSeparators)
{
    Widget pane = nullptr;
    XtVaGetValues(menu.optionMenu, XmNsubMenuId, &pane, nullptr);
    // Separator and button get the odd thicknesses 5 and 7. Styling has to replace the button's 7
    // with RwShadowThickness() and leave the separator's 5 alone.
    Widget separator = XmCreateSeparatorGadget(pane, const_cast<char*>("sep"), nullptr, 0);
    XtVaSetValues(separator, XmNshadowThickness, 5, nullptr);
    XtVaSetValues(menu.entries[0].button, XmNshadowThickness, 7, nullptr);
    RwStyleOptionMenu(menu.optionMenu);
    Dimension thickness = 0;
    XtVaGetValues(menu.entries[0].button, XmNshadowThickness, &thickness, nullptr);
    EXPECT_EQ(thickness, RwShadowThickness());
    XtVaGetValues(separator, XmNshadowThickness, &thickness, nullptr);
    EXPECT_EQ(thickness, 5);
    XtVaGetValues(RwWidgetByName(menu.optionMenu, "OptionButton"), XmNhighlightThickness,
                  &thickness, nullptr);
    EXPECT_EQ(thickness, RwHighlightThickness());
}

TEST(RwOptionMenuIndex, ReadsAndSetsTheIndexInButtonNames)
{
    Widget shell = RwTest::createShell("indexShell", 200, 60);
    Widget pane = XmCreatePulldownMenu(shell, const_cast<char*>("pane"), nullptr, 0);
    // The index is the number after the underscore and has to run to the end of the name:
    // "button_12" gives 12, while "button_x", "button_3z" and "button_" give -1.
    const char* names[] = {"button_0", "button_1", "button_12", "button_x", "button_3z", "button_"};
    for (const char* name : names)
        XtManageChild(XmCreatePushButtonGadget(pane, const_cast<char*>(name), nullptr, 0));
    Arg a[1];
    XtSetArg(a[0], XmNsubMenuId, pane);
    Widget menu = XmCreateOptionMenu(shell, const_cast<char*>("menu"), a, 1);
    XtManageChild(menu);

    struct Case {
        const char* current;
        int index;
    };
    const Case cases[] = {
        {"button_1", 1}, {"button_12", 12}, {"button_x", -1}, {"button_3z", -1}, {"button_", -1},
    };
    for (const Case& c : cases) {
        // Makes the named button current directly, as if it had been picked, so that
        // RwOptionMenuIndex is tested apart from the setter.
        XtVaSetValues(menu, XmNmenuHistory, XtNameToWidget(pane, c.current), nullptr);
        EXPECT_EQ(RwOptionMenuIndex(menu), c.index) << c.current;
    }

    // 12 is the number in the name and not a place in the pane, where "button_12" is the third
    // child.
    RwSetOptionMenuIndex(menu, 12);
    Widget current = nullptr;
    XtVaGetValues(menu, XmNmenuHistory, &current, nullptr);
    EXPECT_EQ(current, XtNameToWidget(pane, "button_12"));
    EXPECT_EQ(RwOptionMenuIndex(menu), 12);
    XtDestroyWidget(shell);
}

}  // namespace
