/*
 * Checks a combo box whose items each carry a caller's pointer, the closure, and can be found by
 * it as well as by index or text. The tests follow which index a closure has after insertions and
 * removals, which calls emit currentIndexChanged, and how choices made with the keyboard arrive.
 * Where only later signals matter, the spy is attached after the box is filled.
 */
#include <QComboBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include "qt/widgets/RqComboBox.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

// Only the addresses are used, as four distinct closures. The values are not read.
int a, b, c, d;

class RqComboBoxTest : public RqWidgetTest
{
protected:
    void fill(RqComboBox& box)
    {
        box.appendItem("first", &a);
        box.appendItem("second", &b);
        box.appendItem("third", &c);
    }
};

TEST_F(RqComboBoxTest, InsertingIsSilentAndTheFirstItemBecomesCurrent)
{
    RqComboBox box;
    // A plain QComboBox emits this signal when its first item becomes current, so a count of zero
    // shows that the wrapper holds it back.
    QSignalSpy spy(&box, SIGNAL(currentIndexChanged(int)));
    box.appendItem("first", &a);
    EXPECT_EQ(0, box.currentIndex());
    EXPECT_EQ(&a, box.selectedData());
    RtDArray<RtStr> texts{"second", "third"};
    RtDArray<void*> closures{&b, &c};
    box.addItems(texts, closures);
    EXPECT_EQ(3, box.count());
    EXPECT_EQ(&c, box.dataAt(2));
    EXPECT_STREQ("third", box.itemText(2).c_str());
    EXPECT_TRUE(box.hasItemText("second"));
    // The text has to match in case too.
    EXPECT_FALSE(box.hasItemText("Second"));
    EXPECT_EQ(0, spy.count());

    // A box emptied and filled again by addItems stays silent too.
    box.removeAllItems();
    EXPECT_EQ(0, box.count());
    EXPECT_FALSE(box.containsData(&a));
    box.addItems(texts, closures);
    EXPECT_EQ(0, box.currentIndex());
    EXPECT_EQ(0, spy.count());
}

TEST_F(RqComboBoxTest, RemovalLowersTheFollowingIndexes)
{
    RqComboBox box;
    fill(box);
    QSignalSpy spy(&box, SIGNAL(currentIndexChanged(int)));
    // The current item is removed and "second" moves up into index 0. The current index keeps its
    // number, and nothing is reported.
    box.removeItemAt(0);
    EXPECT_EQ(0, spy.count());
    EXPECT_EQ(-1, box.indexOfData(&a));
    EXPECT_EQ(0, box.indexOfData(&b));
    EXPECT_EQ(1, box.indexOfData(&c));
    EXPECT_EQ(&c, box.dataAt(1));
    // With two items left, index 2 is past the end and gives null instead of failing.
    EXPECT_EQ(nullptr, box.dataAt(2));
    // The false asks for a silent selection, which the spy count below confirms.
    box.selectData(&c, false);
    EXPECT_EQ(1, box.currentIndex());
    EXPECT_STREQ("third", box.itemText(box.currentIndex()).c_str());
    EXPECT_EQ(&c, box.selectedData());
    EXPECT_EQ(0, spy.count());

    // Out of range indexes remove nothing.
    box.removeItemAt(5);
    box.removeItemAt(-1);
    EXPECT_EQ(2, box.count());
}

TEST_F(RqComboBoxTest, ClosuresHeldTwiceAreRemovedTogether)
{
    // Items first, b, second, b, third with closures a, b, c, b, d.
    RqComboBox box;
    box.appendItem("first", &a);
    box.appendItem("b1", &b);
    box.appendItem("second", &c);
    box.appendItem("b2", &b);
    box.appendItem("third", &d);
    // The closure sits at indexes 1 and 3. Once the first is gone the other has moved to 2, so
    // removing by the old numbers would leave it behind.
    box.removeData(&b);
    ASSERT_EQ(3, box.count());
    EXPECT_FALSE(box.containsData(&b));
    EXPECT_STREQ("second", box.itemText(1).c_str());
    EXPECT_EQ(&c, box.dataAt(1));
    EXPECT_EQ(&d, box.dataAt(2));
    EXPECT_EQ(2, box.indexOfData(&d));
    box.removeData(&b); // nothing left to remove
    EXPECT_EQ(3, box.count());
}

TEST_F(RqComboBoxTest, RemoveItemsTakesARunFromAClosure)
{
    struct Case {
        void* from;
        int n;
        std::vector<std::string> left;
    };
    // A run starts at the item holding the closure: from &b, 2 takes "second" and "third". &d is
    // in no item here, so nothing is removed, and neither is anything for a count of 0.
    const Case cases[] = {
        {&b, 2, {"first"}},
        {&a, 2, {"third"}},
        {&b, 9, {"first"}}, // the run stops at the end
        {&d, 2, {"first", "second", "third"}},
        {&a, 0, {"first", "second", "third"}},
    };
    for (const Case& k : cases) {
        RqComboBox box;
        fill(box);
        box.removeItems(k.from, k.n);
        std::vector<std::string> left;
        for (int i = 0; i < box.count(); ++i)
            left.push_back(box.itemText(i).c_str());
        EXPECT_EQ(k.left, left) << k.n;
        // Looking up each item's closure has to lead back to its own index, which fails if the
        // lookup was not moved along with the items.
        for (int i = 0; i < box.count(); ++i)
            EXPECT_EQ(i, box.indexOfData(box.dataAt(i)));
    }
}

TEST_F(RqComboBoxTest, SelectingReportsExactlyWhenAsked)
{
    RqComboBox box;
    fill(box);
    QSignalSpy spy(&box, SIGNAL(currentIndexChanged(int)));
    box.setCurrentIndex(1, false);
    box.selectText("third", false);
    EXPECT_EQ(2, box.currentIndex());
    EXPECT_EQ(0, spy.count());
    // The current index goes from 2 to 0 and then to 1, so the two signals carry 0 and 1.
    box.selectData(&a, true);
    box.selectText("second", true);
    ASSERT_EQ(2, spy.count());
    EXPECT_EQ(0, spy.at(0).at(0).toInt());
    EXPECT_EQ(1, spy.at(1).at(0).toInt());
    // A text no item has leaves no item current, and says so.
    box.selectText("fourth", true);
    EXPECT_EQ(-1, box.currentIndex());
    EXPECT_EQ(nullptr, box.selectedData());
    ASSERT_EQ(3, spy.count());
    EXPECT_EQ(-1, spy.at(2).at(0).toInt());
}

TEST_F(RqComboBoxTest, TheUsersChoiceIsRelayed)
{
    RqComboBox box;
    fill(box);
    // Renaming and disabling go by closure here, while the item is enabled again by its index
    // further down.
    box.setItemText(&b, "renamed");
    box.setItemEnabled(&c, false);
    ASSERT_TRUE(RqShowAndWait(&box));
    QSignalSpy spy(&box, SIGNAL(currentIndexChanged(int)));
    QComboBox* combo = box.comboBox();
    combo->setFocus();
    // Down steps over nothing disabled to the renamed item, then stops:
    // the last item cannot be chosen.
    QTest::keyClick(combo, Qt::Key_Down);
    // Index 2 is disabled, so this press has to leave both the index and the signal count as they
    // were.
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(1, spy.count());
    EXPECT_EQ(1, spy.at(0).at(0).toInt());
    EXPECT_STREQ("renamed", box.itemText(1).c_str());
    EXPECT_EQ(&b, box.selectedData());
    // With the last item enabled, the same key now reaches index 2 and causes the second signal.
    box.setItemEnabledAt(2, true);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(2, box.currentIndex());
    EXPECT_EQ(2, spy.count());
}

} // namespace
