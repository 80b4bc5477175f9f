/*
 * Exercises a list wrapper through its own calls and through real pointer, wheel and key input,
 * and reads the outcome back from the Motif list as well as from the wrapper. The fixture logs one
 * letter per owner callback, so their order and number compare as one string, and the addresses of
 * its tags serve as item data. Selection mode, callbacks and buttons are set before the widgets
 * are created, items are added afterwards. selectDataArray and deselectAll take a flag that
 * decides whether the callback of the selection mode is called.
 */
#include <gtest/gtest.h>

#include <X11/Shell.h>
#include <X11/keysym.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

#include <string>
#include <vector>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwList.h"
#include "motif/widgets/RwXmStr.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

// calls grows by one letter per callback, so "DB" means a deselect followed by a browse select.
// sensitivityAsked counts how often the button's predicate ran.
struct Log {
    std::string calls;
    int sensitivityAsked = 0;
};

Log* logOf(void* d)
{
    return static_cast<Log*>(d);
}

class RwListTest : public RwTest::ShellFormTest
{
protected:
    RwListTest() : ShellFormTest("listShell") {}

    // The lambdas capture nothing and reach the log through their data pointer, so each of the
    // five data fields has to point to it before a callback can run.
    void watch(RwList& l)
    {
        l.deselectCallback = [](RwList*, void* d) { logOf(d)->calls += "D"; };
        l.singleSelectCallback = [](RwList*, void* d) { logOf(d)->calls += "S"; };
        l.browseSelectCallback = [](RwList*, void* d) { logOf(d)->calls += "B"; };
        l.multipleSelectCallback = [](RwList*, void* d) { logOf(d)->calls += "M"; };
        l.extendedSelectCallback = [](RwList*, void* d) { logOf(d)->calls += "E"; };
        l.deselectData = l.singleSelectData = l.browseSelectData = l.multipleSelectData =
            l.extendedSelectData = &log;
    }
    // A test that needs another selection mode or a button sets it on l before calling this,
    // because the widgets are built here.
    void create(RwList& l)
    {
        watch(l);
        l.visibleItems = 4;
        RwArgList fill;
        fill.attachToForm("LRTB");
        l.create(form, "list", fill);
        XtManageChild(l.form);
        RwTest::runUntilIdle();
    }
    // Appends "A", "B", "C" and so on. The item at position p carries &tags[p - 1], so position 2
    // is "B" with &tags[1]. n may be at most 20, the size of tags.
    void fill(RwList& l, int n)
    {
        for (int i = 0; i < n; ++i)
            l.appendItem(RtStr(std::string(1, char('A' + i)).c_str()), &tags[i]);
    }

    Log log;
    // Only the addresses are used, as distinct item data; the contents stay zero.
    char tags[20] = {};
};

TEST_F(RwListTest, AWidthInCharactersSizesTheEmptyList)
{
    auto freeShell = [](const char* name) {
        return XtVaAppCreateShell(name, "StageMap", topLevelShellWidgetClass, RwTest::display(),
                                  nullptr);
    };
    Widget shell1 = freeShell("sizedShell");
    RwList list;
    // Ten characters of width are expected to equal the room for five times "Wi", the text of the
    // reference list below.
    list.widthInChars = 10;
    list.create(shell1, "list");
    XtManageChild(list.form);
    RwTest::show(shell1);

    // A plain list holding the same text, of the same make.
    Widget shell2 = freeShell("referenceShell");
    RwXmStr sample("WiWiWiWiWi");
    XmString items[1] = {sample.xmString()};
    Arg args[6];
    int n = 0;
    XtSetArg(args[n], XmNitems, items), ++n;
    XtSetArg(args[n], XmNitemCount, 1), ++n;
    XtSetArg(args[n], XmNlistSizePolicy, XmCONSTANT), ++n;
    // Shadow and highlight add to the width of a list, so the reference takes the same thicknesses
    // as the wrapper; otherwise the widths would differ by the borders.
    XtSetArg(args[n], XmNshadowThickness, RwShadowThickness()), ++n;
    XtSetArg(args[n], XmNhighlightThickness, RwHighlightThickness()), ++n;
    Widget reference = XmCreateScrolledList(shell2, const_cast<char*>("reference"), args, n);
    XtManageChild(reference);
    RwTest::show(shell2);

    Dimension width = 0, referenceWidth = 0;
    XtVaGetValues(list.listWidget(), XmNwidth, &width, nullptr);
    XtVaGetValues(reference, XmNwidth, &referenceWidth, nullptr);
    EXPECT_EQ(width, referenceWidth);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.itemData().count, 0);
    EXPECT_EQ(list.itemTexts().count, 0);
    XtDestroyWidget(shell2);
    list.destroyForm();
    EXPECT_EQ(list.form, nullptr);
    XtDestroyWidget(shell1);
}

TEST_F(RwListTest, DeselectAllCallsTheOwnerCallbackOnlyWhenAsked)
{
    RwList list;
    create(list);
    fill(list, 3);
    list.selectData(&tags[1], false);
    list.deselectAll(false);
    // The single "D" comes from deselectAll; selectData with false has added no letter.
    EXPECT_EQ(log.calls, "D");
    EXPECT_FALSE(list.hasSelection());
    list.deselectAll(true);
    // Nothing is selected by now, yet the deselect callback runs again, and true adds the "B" of a
    // browse list: "D" becomes "DDB".
    EXPECT_EQ(log.calls, "DDB");
}

TEST_F(RwListTest, NotificationFollowsTheSelectionMode)
{
    // notified is what notifySelection logs, afterSelectAll what selectAll logs on the empty list,
    // and afterClick what a click on the first item logs.
    struct Case {
        int mode;
        int policy;
        const char* notified;
        const char* afterSelectAll;
        const char* afterClick;
    };
    // A single-select list stays silent on notifySelection but reports a click. The last row's
    // mode 7 is none of the four named ones and has to behave as browse.
    const Case cases[] = {
        {RwListSingle, XmSINGLE_SELECT, "", "", "S"},
        {RwListBrowse, XmBROWSE_SELECT, "B", "", "B"},
        {RwListMultiple, XmMULTIPLE_SELECT, "M", "M", "M"},
        {RwListExtended, XmEXTENDED_SELECT, "E", "E", "E"},
        {7, XmBROWSE_SELECT, "B", "", "B"},
    };
    for (const Case& c : cases) {
        RwList list;
        list.selectionMode = c.mode;
        create(list);
        unsigned char policy = 0;
        XtVaGetValues(list.listWidget(), XmNselectionPolicy, &policy, nullptr);
        EXPECT_EQ(policy, c.policy) << c.mode;
        log.calls.clear();
        list.notifySelection();
        EXPECT_EQ(log.calls, c.notified) << c.mode;
        // An empty list: nothing to scroll, no data, yet selectAll notifies.
        log.calls.clear();
        list.scrollToSelection();
        EXPECT_EQ(list.selectedData(), nullptr);
        list.selectAll();
        EXPECT_EQ(log.calls, c.afterSelectAll) << c.mode;
        fill(list, 3);
        log.calls.clear();
        // A point 5 pixels from the top lies on the first item, hence &tags[0] below.
        RwTest::click(list.listWidget(), 10, 5);
        EXPECT_EQ(log.calls, c.afterClick) << c.mode;
        EXPECT_EQ(list.selectedData(), &tags[0]) << c.mode;
        list.destroyForm();
    }
}

TEST_F(RwListTest, AppendLeavesTheButtonsInsertUpdatesThem)
{
    RwList list;
    list.addButtonWithSensitivity(
        "Edit", nullptr,
        [](RwList* l, void* d) {
            ++logOf(d)->sensitivityAsked;
            return l->count() > 0;
        },
        &log, false);
    create(list);
    // The loop keeps the last button it meets, which is the one button added above.
    RwList::Button* button = nullptr;
    for (RtDLListReadCursor c(list.buttons.buttons); c.isValid(); c.next())
        button = *static_cast<RwList::Button**>(c.data());
    ASSERT_NE(button, nullptr);
    list.updateButtons();
    EXPECT_FALSE(XtIsSensitive(button->pushButton));
    // A snapshot of the count: appendItem must leave it as it is, so the button stays insensitive
    // although the list now has an item. Code that appends has to call updateButtons itself to
    // bring the buttons up to date.
    const int asked = log.sensitivityAsked;
    list.appendItem("A", &tags[0]);
    EXPECT_EQ(log.sensitivityAsked, asked);
    EXPECT_FALSE(XtIsSensitive(button->pushButton));
    // Position 1 puts "B" ahead of "A". Unlike appending, this asks the predicate again, which now
    // sees items and turns the button on.
    list.insertItem("B", &tags[1], 1);
    EXPECT_GT(log.sensitivityAsked, asked);
    EXPECT_TRUE(XtIsSensitive(button->pushButton));
    RtDArray<RtStr> texts = list.itemTexts();
    ASSERT_EQ(texts.count, 2);
    EXPECT_EQ(texts[0], "B");
    list.removeAllItems();
    EXPECT_FALSE(XtIsSensitive(button->pushButton));
}

TEST_F(RwListTest, SelectDataArraySelectsExactlyTheGivenItems)
{
    RwList list;
    list.selectionMode = RwListExtended;
    create(list);
    fill(list, 5);
    // An address that no item carries. Selecting by it is passed over, and asking for its text
    // gives a null string.
    char stranger = 0;
    struct Step {
        std::vector<void*> data;
        bool changed;
        std::vector<int> positions;
    };
    // Each step starts from the selection the one before it left. The second names the same two
    // items in another order, so nothing changes; the third drops positions 2 and 4 for 5; the
    // last empties a selection that is empty already and reports no change.
    const Step steps[] = {
        {{&tags[1], &tags[3]}, true, {2, 4}},
        {{&tags[3], &tags[1]}, false, {2, 4}},
        {{&tags[4], &stranger}, true, {5}},
        {{}, true, {}},
        {{}, false, {}},
    };
    for (const Step& s : steps) {
        RtDArray<void*> data;
        for (void* d : s.data)
            data.append(d);
        log.calls.clear();
        EXPECT_EQ(list.selectDataArray(data, false), s.changed);
        RtDArray<int> p = list.selectedPositions();
        EXPECT_EQ(std::vector<int>(p.data, p.data + p.count), s.positions);
        // With false as the second argument no callback runs, not even in the steps that change
        // the selection.
        EXPECT_EQ(log.calls, "");
    }
    RtDArray<void*> two;
    two.append(&tags[0]);
    two.append(&tags[2]);
    list.selectDataArray(two, true);
    EXPECT_EQ(log.calls, "E");
    RtDArray<void*> selected = list.selectedDataArray();
    ASSERT_EQ(selected.count, 2);
    EXPECT_EQ(selected[1], &tags[2]);
    EXPECT_EQ(list.itemText(&tags[2]), "C");
    EXPECT_TRUE(list.itemText(&stranger).isNull());
}

TEST_F(RwListTest, ScrollingKeepsTheSelectionInView)
{
    RwList list;
    create(list);
    fill(list, 20);
    int top = 0, visible = 0;
    XtVaGetValues(list.listWidget(), XmNvisibleItemCount, &visible, nullptr);
    // With at most 14 rows in view, the top row expected next is at least 18 - 14 + 1 = 5, so
    // going to position 2 afterwards really has to scroll.
    ASSERT_LT(visible, 15);
    list.selectData(&tags[17], false);
    list.scrollToSelection();
    XtVaGetValues(list.listWidget(), XmNtopItemPosition, &top, nullptr);
    // Item 18 scrolls in just far enough to be seen: with 4 rows in view the top one would be 18 -
    // 4 + 1 = 15.
    EXPECT_EQ(top, 18 - visible + 1);  // the bottom row
    list.makePositionVisible(2);
    XtVaGetValues(list.listWidget(), XmNtopItemPosition, &top, nullptr);
    EXPECT_EQ(top, 2);
    // Position 4 is in view already while 2 is at the top, so the list must not move.
    list.makePositionVisible(4);
    XtVaGetValues(list.listWidget(), XmNtopItemPosition, &top, nullptr);
    EXPECT_EQ(top, 2);

    // The wheel scrolls the list.
    RwTest::movePointer(list.listWidget(), 10, 5);
    // X reports one downward step of the wheel as a press and release of button 5.
    RwTest::pressButton(5);
    RwTest::releaseButton(5);
    XtVaGetValues(list.listWidget(), XmNtopItemPosition, &top, nullptr);
    EXPECT_GT(top, 2);
}

TEST_F(RwListTest, ButtonThreeOpensThePopupMenu)
{
    RwList list;
    create(list);
    fill(list, 2);
    Widget menu = list.createPopupMenu();
    Widget entry = XtVaCreateManagedWidget("entry", xmPushButtonWidgetClass, menu, nullptr);
    (void)entry;
    // Twice: every press posts it.
    for (int i = 0; i < 2; ++i) {
        RwTest::click(list.listWidget(), 10, 5, 3);
        EXPECT_TRUE(XtIsManaged(menu)) << i;
        RwTest::pressKey(XK_Escape);
        // The menu has to start the next round unmanaged, or XtIsManaged would hold without a new
        // press having posted it.
        XtUnmanageChild(menu);
    }
    // The menu widget lives on, but the list no longer posts it, so the same click must leave it
    // unmanaged.
    list.setPopupMenu(nullptr);
    RwTest::click(list.listWidget(), 10, 5, 3);
    EXPECT_FALSE(XtIsManaged(menu));
}

}  // namespace
