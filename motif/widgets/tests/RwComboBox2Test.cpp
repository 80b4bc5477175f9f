/*
 * Drives a read-only combo box with synthetic clicks and keys as well as through its methods, and
 * checks the shown text, the selection and the number of change notifications. A test calls
 * create(), which sets up the box and shows its shell, then fill(), which adds items named by
 * letters with addresses in tags as their data. From then on the changed callback counts into
 * changes, so each test can tell a silent change from one that is reported. Clicks on the list go
 * through choose(), which opens the popup and works out where an item's row lies.
 */
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/TextF.h>

#include <string>

#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwComboBox2.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

// A window that is mapped inside an unmapped parent does not count, so the list is viewable only
// once its popup is up. The realized check comes first because an unrealized widget has no window
// to ask about.
bool viewable(Widget w)
{
    XWindowAttributes attributes;
    return w != nullptr && XtIsRealized(w) &&
           XGetWindowAttributes(XtDisplay(w), XtWindow(w), &attributes) &&
           attributes.map_state == IsViewable;
}

// The box is built before its shell is shown, as a dialog builds it.
class RwComboBox2Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell = RwTest::createShell("comboShell", 300, 200);
        form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, nullptr);
    }
    void TearDown() override
    {
        XtDestroyWidget(shell);
        RwTest::runUntilIdle();
    }
    void create()
    {
        // callbackData points at changes, so every notification adds one to it.
        combo.changedCallback = [](RwComboBox2*, void* d) { ++*static_cast<int*>(d); };
        combo.callbackData = &changes;
        combo.columns = 12;
        RwArgList args;
        args.attachToForm("LRT", 20);
        combo.create(form, "comboBox", args);
        combo.manage();
        RwTest::show(shell);
    }
    // Adds "A", "B" and so on. Only the addresses in tags matter, not their contents; n may be 10
    // at most, the size of that array.
    void fill(int n)
    {
        for (int i = 0; i < n; ++i)
            combo.appendItem(RtStr(std::string(1, char('A' + i)).c_str()), &tags[i]);
    }
    std::string field() { return combo.text().c_str(); }
    // Opens the popup with the arrow and clicks the item at a position.
    void choose(int position)
    {
        RwTest::clickCentre(combo.arrow);
        // The click below needs a list that is on the screen. A failed ASSERT leaves only this
        // helper, not the test that called it.
        ASSERT_TRUE(RwTest::runUntil([this] { return viewable(combo.list.listWidget()); }));
        Widget list = combo.list.listWidget();
        Dimension h = 0;
        int visible = 0;
        XtVaGetValues(list, XmNheight, &h, XmNvisibleItemCount, &visible, nullptr);
        int top = 0;
        XtVaGetValues(list, XmNtopItemPosition, &top, nullptr);
        // Positions count from 1, as does the top item. With position 2 and top 1 the click lands
        // at row + row / 2, the middle of the second row, which leaves room for the list's
        // margins.
        const int row = h / visible;
        RwTest::click(list, 10, (position - top) * row + row / 2);
    }

    Widget shell = nullptr;
    Widget form = nullptr;
    RwComboBox2 combo;
    int changes = 0;
    char tags[10] = {};
};

TEST_F(RwComboBox2Test, AReadOnlyBoxShowsItsFirstItemAtOnce)
{
    create();
    EXPECT_EQ(field(), "");
    fill(3);
    EXPECT_EQ(field(), "A");
    EXPECT_EQ(combo.selectedData(), &tags[0]);
    EXPECT_EQ(changes, 0);
    // Removing the selected item selects no other one, although two are left.
    combo.removeItem(&tags[0]);
    EXPECT_EQ(field(), "");
    EXPECT_FALSE(combo.hasSelection());
    combo.selectData(&tags[2], false);
    // With "A" gone, "C" is at position 2; removing "B" before it moves the selection to 1 along
    // with its item.
    combo.removeItem(&tags[1]);
    EXPECT_EQ(combo.selectedPosition, 1);
    EXPECT_EQ(combo.selectedText(), "C");
    combo.removeAllItems();
    EXPECT_EQ(field(), "");
    EXPECT_EQ(combo.count(), 0);
    EXPECT_TRUE(combo.selectedText().isNull());
    EXPECT_EQ(combo.selectedData(), nullptr);

    // Several at once: the first is shown.
    RtDArray<RtStr> texts;
    RtDArray<void*> data;
    texts.append("X");
    texts.append("Y");
    data.append(&tags[5]);
    data.append(&tags[6]);
    combo.addItems(texts, data);
    EXPECT_EQ(field(), "X");
    EXPECT_EQ(changes, 0);
}

TEST_F(RwComboBox2Test, ChoosingTheCurrentItemNotifiesOnlyWhenAlwaysAsked)
{
    create();
    fill(3);
    choose(2);
    EXPECT_FALSE(combo.popupShown);
    EXPECT_FALSE(viewable(combo.popupShell));
    EXPECT_EQ(field(), "B");
    EXPECT_EQ(combo.selectedData(), &tags[1]);
    EXPECT_EQ(changes, 1);
    // Picks the item that is already selected, so the count stays at 1 until notifyAlways is set.
    choose(2);
    EXPECT_EQ(changes, 1);
    combo.notifyAlways = true;
    choose(2);
    EXPECT_EQ(changes, 2);
    combo.selectData(&tags[1], true);
    EXPECT_EQ(changes, 3);
    combo.notifyAlways = false;
    combo.selectData(&tags[1], true);
    EXPECT_EQ(changes, 3);
    combo.selectData(&tags[2], true);
    EXPECT_EQ(changes, 4);
    // Moves from "C" to "A" without a notification: true does not have the effect here that it has
    // in selectData.
    combo.selectItem("A", true);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(field(), "A");
}

TEST_F(RwComboBox2Test, APressOutsideClosesThePopupWithoutAChoice)
{
    create();
    fill(3);
    RwTest::clickCentre(combo.arrow);
    ASSERT_TRUE(RwTest::runUntil([this] { return viewable(combo.popupShell); }));
    // The popup stands under the field.
    int fieldX = 0, fieldY = 0, popupX = 0, popupY = 0;
    Dimension fieldHeight = 0;
    XtVaGetValues(combo.textField, XmNheight, &fieldHeight, nullptr);
    RwTest::rootPosition(combo.textField, 0, 0, &fieldX, &fieldY);
    RwTest::rootPosition(combo.popupShell, 0, 0, &popupX, &popupY);
    EXPECT_EQ(popupY, fieldY + fieldHeight);
    // The popup starts a little to the left of the field: with the field at 20 in the form, it
    // begins at 16.
    EXPECT_EQ(popupX, fieldX - 4);  // the field stands 20 pixels in
    // A point low in the form, away from the box and its short list.
    RwTest::click(form, 150, 180);
    EXPECT_FALSE(combo.popupShown);
    EXPECT_FALSE(viewable(combo.popupShell));
    EXPECT_EQ(field(), "A");
    EXPECT_EQ(changes, 0);
}

TEST_F(RwComboBox2Test, ArrowKeysStepThroughTheItems)
{
    create();
    fill(3);
    RwTest::clickCentre(combo.textField);
    // The first item is already shown, so Up neither wraps round nor notifies. Down at the last
    // item below behaves the same way.
    RwTest::tapKey(XK_Up);
    EXPECT_EQ(field(), "A");
    EXPECT_EQ(changes, 0);
    RwTest::tapKey(XK_Down);
    RwTest::tapKey(XK_Down);
    EXPECT_EQ(field(), "C");
    EXPECT_EQ(changes, 2);
    RwTest::tapKey(XK_Down);
    EXPECT_EQ(field(), "C");
    EXPECT_EQ(changes, 2);
    // Not while the arrow is insensitive.
    combo.setSensitive(false);
    RwTest::tapKey(XK_Up);
    EXPECT_EQ(field(), "C");
}

TEST_F(RwComboBox2Test, ItemTextsAndOrderFollowTheData)
{
    create();
    fill(3);
    combo.selectData(&tags[1], false);
    combo.setItemText(&tags[1], "Bee");
    EXPECT_EQ(field(), "Bee");
    // The order becomes "Bee", "A", "C". The selection stays with its item and so goes from
    // position 2 to 1.
    combo.swapItems(&tags[0], &tags[1]);
    EXPECT_EQ(combo.selectedPosition, 1);
    EXPECT_EQ(combo.itemData(1), &tags[1]);
    EXPECT_EQ(combo.selectedText(), "Bee");
    // Removes two items starting with the one given, here "A" and the "C" after it.
    combo.removeItems(&tags[0], 2);
    EXPECT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.selectedText(), "Bee");
    EXPECT_TRUE(combo.hasItem("Bee"));
    EXPECT_FALSE(combo.hasItem("A"));
}

}  // namespace
