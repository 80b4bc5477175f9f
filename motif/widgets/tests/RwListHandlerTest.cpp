/*
 * Tests a handler that works on a list box with arrays and lists of positions, texts and data,
 * instead of one item at a time. The fixture puts a box on a Motif list and hands it to the
 * handler before any operation, since the handler aborts without one. Contents are set through the
 * handler and read back partly from it and partly from the box, so both views must agree.
 */
#include <gtest/gtest.h>

#include "motif/widgets/RwListHandler.h"

#include <Xm/List.h>

#include <string>

#include "motif/widgets/tests/RwTestApp.h"

namespace {

char gTags[] = "ABCDEFGHIJ";

class RwListHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell = RwTest::createShell("handlerShell", 200, 300);
        Widget list = XmCreateList(shell, const_cast<char*>("list"), nullptr, 0);
        XtVaSetValues(list, XmNvisibleItemCount, 8, nullptr);
        XtManageChild(list);
        RwListBox* box = new RwListBox;
        RwListBoxInit(box, list);
        // The test itself does not delete the heap-allocated box; it passes it on here with true
        // and replaces it with null in TearDown.
        handler.setBox(box, true);
        RwTest::show(shell);
    }
    void TearDown() override
    {
        // Detaches the box while its list widget still exists. The handler is a fixture member and
        // is destroyed only after TearDown, when the list is gone.
        handler.setBox(nullptr, false);
        XtDestroyWidget(shell);
        RwTest::runUntilIdle();
    }
    // count items, starting at letter first, with their letters as data.
    void set(int count, char first)
    {
        RtDArray<RtStr> texts;
        RtDArray<void*> data;
        for (int i = 0; i < count; ++i) {
            // The run must stay within A to J, because the letter also indexes gTags: set(3, 'F')
            // uses F, G and H.
            char c = char(first + i);
            texts.append(RtStr(std::string(1, c).c_str()));
            data.append(&gTags[c - 'A']);
        }
        handler.setItems(texts, data);
    }
    // Items and data, as text and data letter pairs.
    std::string contents()
    {
        std::string out;
        RtArray<void*> data = handler.itemData();
        EXPECT_EQ(data.count, RwListBoxItemCount(handler.box));
        for (int i = 0; i < data.count; ++i) {
            // The handler's array counts from 0 and the box from 1, hence i + 1. Text B with the
            // data of B prints as BB.
            out += RwListBoxItemText(handler.box, i + 1);
            out += *static_cast<char*>(data[i]);
        }
        return out;
    }

    Widget shell = nullptr;
    RwListHandler handler;
};

TEST_F(RwListHandlerTest, SetItemsReplacesTheWholeContent)
{
    handler.setSelectionPolicy(XmEXTENDED_SELECT);
    set(5, 'A');
    EXPECT_EQ(contents(), "AABBCCDDEE");
    // Position 1 still exists after the list shrinks to three items, so a count of 0 proves that
    // the selection was cleared and not merely cut to the new length.
    RtDArray<int> chosen{1, 5};
    ASSERT_TRUE(handler.selectPositions(chosen, false));
    set(3, 'F');
    EXPECT_EQ(contents(), "FFGGHH");
    EXPECT_EQ(handler.selectedCount(), 0);
    set(5, 'C');
    EXPECT_EQ(contents(), "CCDDEEFFGG");
    set(0, 'A');
    EXPECT_EQ(contents(), "");
}

TEST_F(RwListHandlerTest, SelectDataSkipsStrangersAndSaysSo)
{
    struct Case {
        int policy;
        const char* expected;
    };
    const Case cases[] = {{XmEXTENDED_SELECT, "BD"}, {XmMULTIPLE_SELECT, "BD"}};
    set(5, 'A');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.policy);
        handler.setSelectionPolicy(c.policy);
        RtDArray<void*> data{&gTags['D' - 'A'], &gTags['I' - 'A'], &gTags['B' - 'A']};
        EXPECT_FALSE(handler.selectData(data, false));
        std::string letters;
        for (const RtStr& s : {handler.selectedTexts()[0], handler.selectedTexts()[1]})
            letters += s.c_str();
        EXPECT_EQ(handler.selectedTexts().count, 2);
        EXPECT_EQ(letters, c.expected);
        RtDArray<void*> selected = handler.selectedData();
        ASSERT_EQ(selected.count, 2);
        EXPECT_EQ(selected[0], &gTags[1]);
        EXPECT_EQ(selected[1], &gTags[3]);
        RtList<void*> listed;
        listed.append(&gTags[0]);
        // The request is fully met, hence true, and it replaces the previous selection: one
        // position remains, not three.
        EXPECT_TRUE(handler.selectDataList(listed, false));
        listed.deleteAll();
        EXPECT_EQ(handler.selectedPositions().count, 1);
    }
}

TEST_F(RwListHandlerTest, ReplacedTextsKeepTheirSelection)
{
    set(4, 'A');
    RwListBoxSelectPos(handler.box, 2, false);
    RtDArray<RwListPosItem_t> items;
    // Item 2 is selected and item 3 is not, so the replacement must neither lose a selection nor
    // add one.
    items.append(RwListPosItem_t{2, RtStr("bee")});
    items.append(RwListPosItem_t{3, RtStr("sea")});
    handler.replacePositions(items);
    EXPECT_EQ(std::string(RwListBoxItemText(handler.box, 2)), "bee");
    EXPECT_EQ(std::string(RwListBoxItemText(handler.box, 3)), "sea");
    RtDArray<int> selected = handler.selectedPositions();
    ASSERT_EQ(selected.count, 1);
    EXPECT_EQ(selected[0], 2);

    // Nothing selected before: nothing after.
    RwListBoxDeselectAll(handler.box);
    RtDArray<RwListDataText_t> byData;
    // Here the item is found by its data pointer instead of its position.
    byData.append(RwListDataText_t{&gTags[0], RtStr("ay")});
    handler.setItemTexts(byData);
    EXPECT_EQ(std::string(RwListBoxItemText(handler.box, 1)), "ay");
    EXPECT_EQ(handler.selectedCount(), 0);

    RtDArray<void*> gone{&gTags[0], &gTags[3]};
    handler.removeData(gone);
    // A and D are gone; the middle items keep their new texts together with their old data, B and
    // C.
    EXPECT_EQ(contents(), "beeBseaC");
}

TEST(RwListHandlerDeathTest, OperationsWithoutABoxAbort)
{
    RwListHandler handler;
    // The statement runs in a child process, so the abort does not end the test program; the text
    // must appear in what the child writes to stderr.
    EXPECT_DEATH(handler.selectedPositions(), "no list box");
}

}  // namespace
