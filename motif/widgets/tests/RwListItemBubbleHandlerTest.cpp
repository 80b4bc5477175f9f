/*
 * Drives a hover bubble over a real Motif list with a moved pointer and checks which text it takes
 * up. The handler asks its client for the item under a point and for that item's text; once a
 * textCallback is set, the callback's text appears instead. The shell is destroyed while the
 * handler still lives, and the handler must then have dropped its widget pointer.
 */
#include <gtest/gtest.h>

#include "motif/widgets/RwListItemBubbleHandler.h"

#include <Xm/List.h>

#include <string>

#include "motif/widgets/tests/RwTestApp.h"

namespace {

// A plain XmList of a few long items as the handler's client.
class TestList : public RwListItemBubbleHandler::ListClient
{
public:
    explicit TestList(Widget list_) : list(list_) {}
    // Positions count from 1, so the 0 that XmListYToPos gives for a point below the last item
    // turns into false here.
    bool itemAt(int* position, int* column, int, int y) override
    {
        *position = XmListYToPos(list, static_cast<Position>(y));
        *column = 1;
        return *position > 0;
    }
    int count() override
    {
        int n = 0;
        XtVaGetValues(list, XmNitemCount, &n, nullptr);
        return n;
    }
    RtStr itemText(int position, int) override
    {
        return RtStr(("item number " + std::to_string(position) + " with a long text").c_str());
    }
    Widget widget() override { return list; }

    Widget list;
};

void customText(RwListItemBubbleHandler*, RtStr* out, int position, XtPointer)
{
    *out = RtStr(("custom " + std::to_string(position)).c_str());
}

TEST(RwListItemBubbleHandlerTest, ShowsTheTextOfTheItemUnderThePointer)
{
    Widget shell = RwTest::createShell("itemBubbleShell", 120, 200);
    Widget list = XmCreateList(shell, const_cast<char*>("list"), nullptr, 0);
    XtVaSetValues(list, XmNvisibleItemCount, 10, nullptr);
    for (int i = 1; i <= 3; ++i) {
        XmString s = XmStringCreateLocalized(const_cast<char*>(("item " + std::to_string(i)).c_str()));
        XmListAddItemUnselected(list, s, 0);
        XmStringFree(s);
    }
    XtManageChild(list);
    TestList client(list);
    RwListItemBubbleHandler handler(&client);
    handler.attach();
    RwTest::show(shell);

    Dimension itemHeight = 0;
    XtVaGetValues(list, XmNheight, &itemHeight, nullptr);
    // The middle of item 2, found by the list's own mapping.
    int y2 = 0;
    for (int y = 0; y < 200; ++y)
        if (XmListYToPos(list, static_cast<Position>(y)) == 2) {
            // y is the first pixel row of item 2; three more put the pointer inside the item,
            // clear of its border with item 1.
            y2 = y + 3;
            break;
        }
    ASSERT_GT(y2, 0);
    RwTest::movePointer(list, 20, y2);
    RwTest::movePointer(list, 21, y2);
    // The text is set as soon as the pointer moves, before the hover delay has passed. The bubble
    // itself is expected after the delay, with 200 to spare.
    EXPECT_EQ(std::string(handler.text.c_str()), "item number 2 with a long text");
    RwTest::runFor(RwHelpBubble::HoverDelay + 200);
    EXPECT_TRUE(handler.isShown());
    EXPECT_EQ(RwTest::labelText(handler.label), "item number 2 with a long text");

    // Below the last item: an empty bubble.
    RwTest::movePointer(list, 20, 190);
    EXPECT_TRUE(handler.isShown());
    EXPECT_EQ(std::string(handler.text.c_str()), "");
    EXPECT_EQ(RwTest::labelText(handler.label), "");

    handler.textCallback = customText;
    RwTest::movePointer(list, 20, y2);
    EXPECT_EQ(std::string(handler.text.c_str()), "custom 2");

    XtDestroyWidget(shell);
    RwTest::runUntilIdle();
    EXPECT_EQ(handler.widget, nullptr);
}

}  // namespace
