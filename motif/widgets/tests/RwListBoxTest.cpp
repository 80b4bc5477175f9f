/*
 * Exercises a list box that pairs a Motif list with a parallel array of data pointers, and checks
 * that the two stay in step through inserting, moving, replacing and deleting. The fixture creates
 * the list, initialises the box on it and counts selection callbacks. Tests fill it with
 * one-letter items whose data is the address of the same letter, so contents() can print any
 * mismatch between text and data. Positions count from 1, as in Motif.
 */
#include <gtest/gtest.h>

#include "motif/widgets/RwListBox.h"

#include <Xm/List.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "motif/widgets/tests/RwTestApp.h"

namespace {

// Data pointers are addresses into this table, shown by their letter.
char gTags[] = "ABCDEFGHXYZ";

// The letter must occur in gTags, since the result of find() is used as an index unchecked.
// tag('X') is &gTags[8], because X follows the eight letters A to H.
void* tag(char c)
{
    return &gTags[std::string(gTags).find(c)];
}

struct SelectionCount {
    int calls = 0;
};

void selected(Widget, XtPointer counter, XtPointer)
{
    ++static_cast<SelectionCount*>(counter)->calls;
}

class RwListBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell = RwTest::createShell("listShell", 200, 300);
        Widget list = XmCreateList(shell, const_cast<char*>("list"), nullptr, 0);
        XtVaSetValues(list, XmNvisibleItemCount, 8, nullptr);
        XtManageChild(list);
        // Which callback a Motif list calls depends on its selection policy. Registering all four
        // keeps the counter working when a test changes the policy.
        const char* callbacks[4] = {XmNbrowseSelectionCallback, XmNsingleSelectionCallback,
                                    XmNmultipleSelectionCallback, XmNextendedSelectionCallback};
        for (const char* name : callbacks)
            XtAddCallback(list, name, selected, &notified);
        RwListBoxInit(&box, list);
        RwTest::show(shell);
    }
    void TearDown() override
    {
        // The box is freed while its list widget still exists; destroying the shell takes the list
        // with it.
        RwListBoxFree(&box);
        XtDestroyWidget(shell);
        RwTest::runUntilIdle();
    }
    // Items whose data is the tag of the same letter.
    void fill(const std::string& letters)
    {
        for (char c : letters) {
            std::string text(1, c);
            RwListBoxAppendItem(&box, text.c_str(), tag(c));
        }
    }
    // Each item as its text, and its data's letter where that differs.
    std::string contents()
    {
        std::string out;
        const int count = RwListBoxItemCount(&box);
        // Checked on each reading: the data array must be exactly as long as the list.
        EXPECT_EQ(box.n_closures, count);
        for (int p = 1; p <= count; ++p) {
            std::string text = RwListBoxItemText(&box, p);
            char* data = static_cast<char*>(RwListBoxPosData(&box, p));
            out += text;
            // Item "c" with the data of C prints as c(C), null data prints as (0), and a matching
            // pair prints just its letter.
            if (data == nullptr || text != std::string(1, *data))
                out += std::string("(") + (data != nullptr ? *data : '0') + ")";
        }
        return out;
    }
    std::vector<int> selection()
    {
        int* positions = nullptr;
        int count = 0;
        RwListBoxSelectedPositions(&box, &positions, &count);
        std::vector<int> out(positions, positions + count);
        // The positions array belongs to the caller and is released with free(). With nothing
        // selected the count stays 0 and the vector is empty.
        std::free(positions);
        return out;
    }
    void setPolicy(unsigned char policy)
    {
        XtVaSetValues(box.list, XmNselectionPolicy, policy, nullptr);
    }

    Widget shell = nullptr;
    RwListBox box;
    SelectionCount notified;
};

TEST_F(RwListBoxTest, InsertKeepsTheDataInStepAndAppendsOutsideTheList)
{
    struct Case {
        int position;
        const char* expected;
    };
    // Position 0, a position far past the end and the one just after the last item all append.
    // Within the list the new item takes the given position: X at 2 pushes B and C back, giving
    // AXBC.
    const Case cases[] = {{0, "ABCX"}, {99, "ABCX"}, {4, "ABCX"}, {1, "XABC"}, {2, "AXBC"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        RwListBoxDeleteAll(&box);
        fill("ABC");
        RwListBoxInsertItem(&box, "X", tag('X'), c.position);
        EXPECT_EQ(contents(), c.expected);
        EXPECT_TRUE(selection().empty());
    }
    const char* texts[2] = {"Y", "Z"};
    void* data[2] = {tag('Y'), tag('Z')};
    // Continues from the last case's AXBC: two items inserted from position 2 on, in the given
    // order, give AYZXBC.
    RwListBoxInsertItems(&box, texts, data, 2, 2);
    EXPECT_EQ(contents(), "AYZXBC");
    RwListBoxInsertItemBefore(&box, "H", tag('H'), tag('B'));
    RwListBoxInsertItemBefore(&box, "G", tag('G'), tag('E'));  // not in the list
    EXPECT_EQ(contents(), "AYZXHBCG");
    // In AYZXHBCG the H stands fifth, directly before B, while G was appended for want of its
    // anchor E.
    EXPECT_EQ(RwListBoxDataPos(&box, tag('H')), 5);
    EXPECT_EQ(RwListBoxItemPos(&box, "H"), 5);
    // The list now holds eight items, so 0 and 9 are the nearest positions outside it and yield
    // null.
    EXPECT_EQ(RwListBoxPosData(&box, 0), nullptr);
    EXPECT_EQ(RwListBoxPosData(&box, 9), nullptr);
    EXPECT_FALSE(RwListBoxIsNull(&box));
}

TEST_F(RwListBoxTest, MovingAnItemTakesItsDataAlongAndBack)
{
    fill("ABCDE");
    // The target is the item's final position: with B taken out, ACDE remains, and B goes in as
    // the fourth item. Moving it to 2 therefore restores the order exactly.
    RwListBoxMoveData(&box, tag('B'), 4);
    EXPECT_EQ(contents(), "ACDBE");
    RwListBoxMoveData(&box, tag('B'), 2);
    EXPECT_EQ(contents(), "ABCDE");
    RwListBoxMoveDataToTop(&box, tag('E'));
    EXPECT_EQ(contents(), "EABCD");
    RwListBoxMoveData(&box, tag('X'), 1);  // not in the list
    RwListBoxMoveData(&box, tag('A'), 9);  // outside the list
    EXPECT_EQ(contents(), "EABCD");
    // E at 1 and C at 4 trade places, turning EABCD into CABED.
    RwListBoxSwapData(&box, tag('E'), tag('C'));
    EXPECT_EQ(contents(), "CABED");
}

TEST_F(RwListBoxTest, SelectPositionsFollowsThePolicy)
{
    struct Case {
        unsigned char policy;
        std::vector<int> positions;
        std::vector<int> expected;
        bool result;
    };
    // The result is false as soon as a position lies outside the list, though the valid ones are
    // still selected under a multiple policy. Browse and single selection use the first position
    // only: {3, 1} selects 3, and {9, 1} selects nothing instead of falling back to 1.
    const Case cases[] = {
        {XmEXTENDED_SELECT, {3, 1}, {1, 3}, true},
        {XmMULTIPLE_SELECT, {0, 2}, {2}, false},
        {XmMULTIPLE_SELECT, {5, 1, 4}, {1, 4, 5}, true},
        {XmBROWSE_SELECT, {3, 1}, {3}, true},
        {XmSINGLE_SELECT, {}, {}, true},
        {XmBROWSE_SELECT, {9, 1}, {}, false},
    };
    fill("ABCDE");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.policy) << " case " << &c - cases);
        setPolicy(c.policy);
        // Leaves an old selection for the call to replace: it must be gone from {1, 3}, and even
        // an empty request clears it.
        RwListBoxSelectPos(&box, 2, false);
        notified.calls = 0;
        EXPECT_EQ(RwListBoxSelectPositions(&box, c.positions.data(), int(c.positions.size()), true),
                  c.result);
        EXPECT_EQ(selection(), c.expected);
        unsigned char policy = 0;
        XtVaGetValues(box.list, XmNselectionPolicy, &policy, nullptr);
        // The list must still have the policy it had before the call.
        EXPECT_EQ(policy, c.policy);
        // One notification per call, however many positions were given, even none; the repeat with
        // false adds no further one.
        EXPECT_EQ(notified.calls, 1);
        RwListBoxSelectPositions(&box, c.positions.data(), int(c.positions.size()), false);
        EXPECT_EQ(notified.calls, 1);
    }
}

TEST_F(RwListBoxTest, DeletingARunRemovesExactlyItsData)
{
    struct Case {
        int count;
        int position;
        const char* expected;
        bool diagnosed;
    };
    // Runs that reach the end of the list, or start past it, are silent; those that leave items
    // behind them are diagnosed, yet still delete. Two items at 2 remove B and C, leaving ADE.
    const Case cases[] = {
        {2, 4, "ABC", false},
        {1, 2, "ACDE", true},
        {2, 2, "ADE", true},
        {5, 1, "", false},
        {1, 6, "ABCDE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " at " << c.position);
        RwListBoxDeleteAll(&box);
        fill("ABCDE");
        std::string err = RwTest::captureStderr(
            [&] { RwListBoxDeleteItemsPos(&box, c.count, c.position); });
        EXPECT_EQ(contents(), c.expected);
        // In the message item_count is the number of items to delete, and n_closures is the length
        // of the data array before the deletion, hence 5.
        if (c.diagnosed)
            EXPECT_EQ(err, "RwListBoxDeleteItemsPos: " + std::to_string(c.position) +
                               "\n  position: " + std::to_string(c.position) +
                               "\n  item_count: " + std::to_string(c.count) +
                               "\n  n_closures: 5\n");
        else
            EXPECT_EQ(err, "");
        // An emptied box keeps no data array at all, not one of length zero.
        if (*c.expected == '\0') {
            EXPECT_EQ(box.closures, nullptr);
        }
    }
}

TEST_F(RwListBoxTest, DeletingByPositionsAndDataKeepsTheRestInOrder)
{
    fill("ABCDEFG");
    // Unsorted and with a duplicate on purpose. The positions refer to the list before the call,
    // so D and B go, and the second 4 must not cost another item.
    const int positions[3] = {4, 2, 4};
    RwListBoxDeletePositions(&box, positions, 3);
    EXPECT_EQ(contents(), "ACEFG");
    // X is not in the list and is passed over; G and A still go.
    void* data[3] = {tag('G'), tag('X'), tag('A')};
    RwListBoxDeleteDataArray(&box, data, 3);
    EXPECT_EQ(contents(), "CEF");
    setPolicy(XmBROWSE_SELECT);
    RwListBoxSelectData(&box, tag('E'), false);
    EXPECT_EQ(RwListBoxFirstSelectedData(&box), tag('E'));
    EXPECT_EQ(std::string(RwListBoxFirstSelectedText(&box)), "E");
    RwListBoxDeleteFirstSelected(&box);
    EXPECT_EQ(contents(), "CF");
    EXPECT_FALSE(RwListBoxHasSelection(&box));
    // With nothing selected the call leaves the list alone.
    RwListBoxDeleteFirstSelected(&box);
    EXPECT_EQ(contents(), "CF");
}

TEST_F(RwListBoxTest, NewTextsKeepTheSelection)
{
    fill("ABCDE");
    setPolicy(XmEXTENDED_SELECT);
    const int chosen[2] = {2, 4};
    RwListBoxSelectPositions(&box, chosen, 2, false);
    // B is selected and item 3 is not, so a new text is tried on both kinds; only the texts
    // change, as the selection check shows.
    RwListBoxSetDataText(&box, tag('B'), "b", false);
    RwListBoxSetItemTextPos(&box, 3, "c", true);
    EXPECT_EQ(std::string(RwListBoxItemText(&box, 2)), "b");
    EXPECT_EQ(std::string(RwListBoxItemText(&box, 3)), "c");
    EXPECT_EQ(selection(), (std::vector<int>{2, 4}));
    EXPECT_TRUE(RwListBoxIsDataSelected(&box, tag('D')));
    EXPECT_FALSE(RwListBoxIsDataSelected(&box, tag('C')));

    // A replacement of texts and data deselects everything.
    const char* texts[2] = {"Y", "Z"};
    void* data[2] = {tag('Y'), tag('Z')};
    RwListBoxReplaceItems(&box, texts, data, 2, 4);
    EXPECT_EQ(contents(), "Ab(B)c(C)YZ");
    EXPECT_TRUE(selection().empty());
    // Two items from position 5 would need a sixth, so the whole call is dropped rather than
    // replacing just the last item.
    RwListBoxReplaceItems(&box, texts, data, 2, 5);  // past the end: nothing
    EXPECT_EQ(contents(), "Ab(B)c(C)YZ");
}

TEST_F(RwListBoxTest, FreedOrForeignBoxesAreNull)
{
    RwListBox other;
    // The shell is not a list widget, so the box comes out null instead of wrapping it.
    RwListBoxInit(&other, shell);
    EXPECT_TRUE(RwListBoxIsNull(&other));
    // Two boxes now refer to the same list; freeing this one must leave the widget alone, as
    // TearDown still uses it.
    RwListBoxInit(&other, box.list);
    EXPECT_FALSE(RwListBoxIsNull(&other));
    RwListBoxFree(&other);
    EXPECT_TRUE(RwListBoxIsNull(&other));
    EXPECT_EQ(other.magic, 0);
}

}  // namespace
