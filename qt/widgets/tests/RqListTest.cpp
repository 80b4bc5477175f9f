/*
 * Checks what an RqList holds, selects, shows and signals, through its own calls and through real
 * clicks on its rows and header buttons. Items pair a text with a closure, and the tests use
 * addresses from one small array as closures, without looking at what is stored there. Positions
 * count from 1, while the QListWidget inside counts from 0. Most checks compare the selected
 * positions, written as "1,3", with the number of itemSelectionChanged signals. The pattern dialog
 * is modal, so its answers are set up before the click that opens it.
 */
#include <functional>
#include <string>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/RqList.h"
#include "qt/widgets/RqPatternDialog.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

class RqListTest : public RqWidgetTest
{
};

// Closures the tests hand out: their addresses only.
int closures[10];

// Valid for 0 to 9, the entries of closures.
void* data(int i)
{
    return &closures[i];
}

RtDArray<RtStr> texts(std::initializer_list<const char*> list)
{
    RtDArray<RtStr> out;
    for (const char* t : list)
        out.append(RtStr(t));
    return out;
}

// Fills the list with "a", "b", ... carrying data(0), data(1), ...
void fill(RqList& list, int n)
{
    // Two arrays in step: the text and the closure at the same index make one item. There are ten
    // closures, so n may be at most 10.
    RtDArray<RtStr> names;
    RtDArray<void*> ds;
    for (int i = 0; i < n; ++i) {
        names.append(RtStr(std::string(1, char('a' + i)).c_str()));
        ds.append(data(i));
    }
    list.addItems(names, ds);
}

// Such as "2,4"; empty when nothing is selected.
std::string positions(const RqList& list)
{
    std::string out;
    RtArray<int> p = list.selectedPositions();
    for (int i = 0; i < p.count; ++i)
        out += (i ? "," : "") + std::to_string(p[i]);
    return out;
}

void noop(RqList*, void*) {}

// Clicks the item's row as a user would.
void clickRow(RqList& list, int position, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QListWidget* w = list.listWidget();
    // The rectangle is in the viewport's coordinates, so the row must be scrolled into view for
    // the click to hit it. The click goes to the viewport, which takes the mouse for the list.
    const QRect r = w->visualItemRect(w->item(position - 1));
    QTest::mouseClick(w->viewport(), Qt::LeftButton, modifiers, r.center());
}

TEST_F(RqListTest, SelectingWithoutNotificationStillUpdatesTheButtons)
{
    RqList list("Cameras");
    list.setSelectionPolicy(1);
    fill(list, 4);
    RqList::Button* follows = list.addButton("Delete", noop, nullptr, 1);
    ASSERT_TRUE(RqShowAndWait(&list));
    QSignalSpy spy(&list, SIGNAL(itemSelectionChanged()));
    list.updateButtons();
    EXPECT_FALSE(follows->pushButton->isEnabled());

    // The second argument asks for the signal. The spy counts this one, and stays at 1 through the
    // silent calls that follow.
    list.selectPosition(1, true);
    list.selectPosition(2, false); // replaces in extended mode
    EXPECT_EQ("2", positions(list));
    EXPECT_EQ(1, spy.count());

    list.selectData(data(3), false);
    EXPECT_EQ("4", positions(list));
    EXPECT_EQ(1, spy.count());
    // The button was updated although nobody was notified; without that it would show the state of
    // an older selection.
    EXPECT_TRUE(follows->pushButton->isEnabled());

    list.deselectAll(false);
    EXPECT_EQ(1, spy.count());
    EXPECT_FALSE(follows->pushButton->isEnabled());

    // The user's own click notifies once and updates the button first.
    bool enabledAtSignal = false;
    // Takes the button's state at the moment of the signal, since a look afterwards could not tell
    // which of the two came first.
    QObject::connect(&list, &RqList::itemSelectionChanged,
                     [&] { enabledAtSignal = follows->pushButton->isEnabled(); });
    clickRow(list, 3);
    EXPECT_EQ(2, spy.count());
    EXPECT_TRUE(enabledAtSignal);
    EXPECT_EQ(data(2), list.selectedData());
}

TEST_F(RqListTest, SelectDataArraySelectsExactlyTheGivenItems)
{
    RqList list;
    list.setSelectionPolicy(1);
    fill(list, 5);
    QSignalSpy spy(&list, SIGNAL(itemSelectionChanged()));
    struct Case {
        std::initializer_list<int> select;
        bool notify;
        const char* selected;
        bool changed;
        int emitted;
    };
    // The cases run on one list, each starting from the selection the last one left. That is why
    // {3, 1} after {1, 3} reports no change: the same items, in another order. Closure i is at
    // position i + 1.
    const Case cases[] = {
        {{1, 3}, true, "2,4", true, 1},
        {{3, 1}, true, "2,4", false, 1},
        {{4}, false, "5", true, 0},
        {{}, true, "", true, 1},
        {{}, true, "", false, 0},
    };
    for (const Case& c : cases) {
        RtDArray<void*> ds;
        for (int i : c.select)
            ds.append(data(i));
        spy.clear();
        EXPECT_EQ(c.changed, list.selectDataArray(ds, c.notify)) << c.selected;
        EXPECT_EQ(c.selected, positions(list));
        // Only an upper bound: a selection that is set again unchanged may notify or not. Where no
        // signal is allowed, the check below is exact.
        EXPECT_LE(spy.count(), c.emitted) << c.selected;
        if (c.emitted == 0) {
            EXPECT_EQ(0, spy.count());
        }
    }
    // selectDatas adds where selectData replaces.
    list.selectDatas(RtDArray<void*>{data(0)}, true);
    list.selectDatas(RtDArray<void*>{data(2)}, true);
    EXPECT_EQ("1,3", positions(list));
    list.deselectDatas(RtDArray<void*>{data(0)}, true);
    EXPECT_EQ("3", positions(list));
}

TEST_F(RqListTest, ItemsSharingAClosure)
{
    RqList list;
    list.setSelectionPolicy(1);
    // Positions 1 and 3 share a closure. Selecting by it takes both, while reading and setting the
    // text act on the first.
    list.addItems(texts({"x1", "y", "x2"}), RtDArray<void*>{data(1), data(2), data(1)});

    list.selectData(data(1), true);
    EXPECT_EQ("1,3", positions(list));
    EXPECT_TRUE(list.isDataSelected(data(1)));
    EXPECT_STREQ("x1", list.itemText(data(1)).c_str());
    RtDArray<QListWidgetItem*> items;
    list.itemsOfData(items, data(1));
    EXPECT_EQ(2, items.count);

    list.setItemText(data(1), "renamed");
    EXPECT_STREQ("renamed", list.itemTextAt(1).c_str());
    EXPECT_STREQ("x2", list.itemTextAt(3).c_str());

    // One closure given removes one item, the first that has it, so "x2" remains and is now the
    // one found.
    list.removeItems(RtDArray<void*>{data(1)});
    EXPECT_EQ(2, list.count());
    EXPECT_STREQ("x2", list.itemText(data(1)).c_str());
    list.removeData(data(1));
    EXPECT_FALSE(list.containsData(data(1)));
    // A closure no longer in the list gives a null text.
    EXPECT_TRUE(list.itemText(data(1)).isNull());
    ASSERT_EQ(1, list.itemData().count);
    EXPECT_EQ(data(2), list.itemData()[0]);
}

TEST_F(RqListTest, RemovalsNeverNotify)
{
    struct Case {
        const char* what;
        std::function<void(RqList&)> remove;
        int left;
    };
    // Each way of removing takes the item at position 2, which carries data(1) and is the selected
    // one. The last takes the first item too, so two of four are left.
    const Case cases[] = {
        {"all", [](RqList& l) { l.removeAllItems(); }, 0},
        {"selected", [](RqList& l) { l.removeSelectedItem(); }, 3},
        {"position", [](RqList& l) { l.removePosition(2); }, 3},
        {"data", [](RqList& l) { l.removeData(data(1)); }, 3},
        {"items", [](RqList& l) { l.removeItems(RtDArray<void*>{data(1), data(0)}); }, 2},
    };
    for (const Case& c : cases) {
        RqList list;
        fill(list, 4);
        RqList::Button* follows = list.addButton("Delete", noop, nullptr, 1);
        list.selectPosition(2, true);
        ASSERT_TRUE(follows->pushButton->isEnabled());
        // Made after the selection, so that the signal of the setup is not counted.
        QSignalSpy spy(&list, SIGNAL(itemSelectionChanged()));
        c.remove(list);
        EXPECT_EQ(0, spy.count()) << c.what;
        EXPECT_EQ(c.left, list.count()) << c.what;
        EXPECT_EQ(c.left, list.itemData().count) << c.what;
        EXPECT_FALSE(list.containsData(data(1))) << c.what;
        // The selected item went, and the buttons know it.
        EXPECT_FALSE(follows->pushButton->isEnabled()) << c.what;
    }
}

TEST_F(RqListTest, OperationsOutsideTheListChangeNothing)
{
    RqList list;
    fill(list, 3);
    list.selectPosition(2, true);
    // Positions run from 1 to 3 here. 0 and 4 lie just outside, and asking for them must not even
    // clear the selection.
    list.selectPosition(0, true);
    list.selectPosition(4, true);
    EXPECT_EQ("2", positions(list));
    list.removePosition(0);
    list.removePosition(4);
    list.removeData(data(7));
    list.setItemTextAt(9, "z");
    list.swapItems(1, 9);
    EXPECT_EQ(3, list.count());
    EXPECT_EQ(nullptr, list.dataAt(0));
    EXPECT_EQ(nullptr, list.dataAt(4));
    EXPECT_TRUE(list.itemTextAt(4).isNull());
    // 0 stands for not found, which no item can have as its position.
    EXPECT_EQ(0, list.positionOfText("q"));
    EXPECT_EQ(2, list.positionOfText("b"));
    RtDArray<RtStr> all = list.itemTexts();
    ASSERT_EQ(3, all.count);
    EXPECT_STREQ("a", all[0].c_str());
    EXPECT_STREQ("c", all[2].c_str());
}

// The limit is read through the pointer at each call.
int countAbove(RqList* list, void* limit)
{
    return list->count() > *static_cast<int*>(limit);
}

TEST_F(RqListTest, AppendLeavesTheButtonsWhereInsertAndAddUpdateThem)
{
    RqList list;
    int limit = 2;
    RqList::Button* button = list.addButtonWithSensitivity("More", noop,
        [](RqList* l, void* d) { return countAbove(l, d) != 0; }, &limit);
    fill(list, 2);
    // Two items are not more than the limit of two.
    EXPECT_FALSE(button->pushButton->isEnabled());
    list.appendItem("c", data(2));
    // Three items would turn the button on, but appendItem() does not ask again. Whoever appends
    // calls updateButtons() at the end.
    EXPECT_FALSE(button->pushButton->isEnabled());
    list.updateButtons();
    EXPECT_TRUE(button->pushButton->isEnabled());

    list.removeAllItems();
    EXPECT_FALSE(button->pushButton->isEnabled());
    // "p" at 1 pushes "q" to 2. Position 3 is one past the end at that time, so "r" is appended.
    list.insertItem("q", data(0), 1);
    list.insertItem("p", data(1), 1);
    list.insertItem("r", data(2), 3);
    EXPECT_TRUE(button->pushButton->isEnabled());
    EXPECT_EQ("p", std::string(list.itemTextAt(1).c_str()));
    EXPECT_EQ("q", std::string(list.itemTextAt(2).c_str()));
    EXPECT_EQ("r", std::string(list.itemTextAt(3).c_str()));
    EXPECT_EQ(data(1), list.dataAt(1));
    EXPECT_EQ(data(2), list.dataAt(3));
}

TEST_F(RqListTest, SwapExchangesTextsAndClosures)
{
    RqList list;
    fill(list, 3);
    list.swapItems(1, 3);
    EXPECT_STREQ("c", list.itemTextAt(1).c_str());
    EXPECT_STREQ("a", list.itemTextAt(3).c_str());
    EXPECT_EQ(data(2), list.dataAt(1));
    EXPECT_EQ(data(0), list.dataAt(3));
    // Looking up by closure finds the pair at its new place: data(0) still means "a", now at
    // position 3.
    EXPECT_STREQ("a", list.itemText(data(0)).c_str());
    list.selectData(data(0), true);
    EXPECT_EQ("3", positions(list));
}

TEST_F(RqListTest, VisiblePositions)
{
    RqList list;
    list.setVisibleItemCount(5);
    fill(list, 3);
    ASSERT_TRUE(RqShowAndWait(&list));
    const int row = list.listWidget()->visualItemRect(list.listWidget()->item(0)).height();
    const QMargins m = list.listWidget()->contentsMargins();
    // The smallest height is five full rows plus the margins, although the list has only three
    // items.
    EXPECT_EQ(m.top() + m.bottom() + 5 * row, list.listWidget()->minimumSizeHint().height());
    EXPECT_GE(list.listWidget()->height(), 5 * row);
    // Short list: nothing reaches the bottom of the view.
    EXPECT_EQ(1, list.topVisiblePosition());
    // With rows too few to fill the view, the last item counts as the bottom one.
    EXPECT_EQ(3, list.bottomVisiblePosition());

    list.removeAllItems();
    // Ten is as far as fill() can go; the other thirty share data(9), which makes forty rows, more
    // than the view can show.
    fill(list, 10);
    for (int i = 0; i < 30; ++i)
        list.appendItem("more", data(9));
    QTest::qWait(20);
    const int bottom = list.bottomVisiblePosition();
    EXPECT_GT(bottom, 1);
    EXPECT_LT(bottom, 20);
    list.setTopPosition(12);
    // Scrolling may wait for the layout, so the events are let through before the position is
    // read.
    QTest::qWait(20);
    EXPECT_EQ(12, list.topVisiblePosition());
    // The view scrolls by whole rows, so the row below may show in part.
    list.setBottomPosition(30);
    QTest::qWait(20);
    const QRect last = list.listWidget()->visualItemRect(list.listWidget()->item(29));
    const int viewHeight = list.listWidget()->viewport()->height();
    EXPECT_LE(last.bottom(), viewHeight);
    // The row must be wholly visible and also near the bottom edge, with less than two rows'
    // height below it.
    EXPECT_GT(last.bottom(), viewHeight - 2 * row);
    EXPECT_GE(list.bottomVisiblePosition(), 30);
    EXPECT_LE(list.bottomVisiblePosition(), 31);
    int at = 0;
    // With position 30 at the bottom, the third row lies above the visible part and its rectangle
    // has a negative y. positionAt() must find it all the same.
    const QRect r = list.listWidget()->visualItemRect(list.listWidget()->item(2));
    EXPECT_TRUE(list.positionAt(r.center(), &at));
    EXPECT_EQ(3, at);
}

TEST_F(RqListTest, ALongListEndsLaidOutAsInOnePass)
{
    // Thousands of items, one of them far wider than the others: laid out
    // a part per turn, the list ends with every row and the width where a
    // list laid out at once has them.
    const int n = 3000;
    RtDArray<RtStr> names;
    RtDArray<void*> ds;
    // A plain QListWidget with the same texts tells what the finished layout looks like.
    QListWidget reference;
    for (int i = 1; i <= n; ++i) {
        const std::string text = i == n / 2 ? "Camera " + std::to_string(i) + " (" + std::string(60, 'w') + ")"
                                            : "Camera " + std::to_string(i);
        names.append(RtStr(text.c_str()));
        ds.append(data(i % 10));
        reference.addItem(QString::fromStdString(text));
    }
    RqList list;
    list.addItems(names, ds);
    list.resize(200, 300);
    ASSERT_TRUE(RqShowAndWait(&list));
    QListWidget* w = list.listWidget();
    // The scroll ranges depend on the size of the view, so both need the same one.
    reference.resize(w->size());
    ASSERT_TRUE(RqShowAndWait(&reference));
    // The layout goes on while events are handled, so the ranges are compared until they agree.
    ASSERT_TRUE(RqWaitFor([&] {
        return w->verticalScrollBar()->maximum() == reference.verticalScrollBar()->maximum() &&
               w->horizontalScrollBar()->maximum() == reference.horizontalScrollBar()->maximum();
    }));
    // Makes sure the wide item is wider than the view; otherwise both ranges would be 0 and their
    // equality would say nothing.
    EXPECT_GT(w->horizontalScrollBar()->maximum(), 0);
    // The first row, the wide one and the last. The wide text belongs to i = 1500, which is row
    // 1499.
    for (int row : {0, n / 2 - 1, n - 1})
        EXPECT_EQ(w->visualItemRect(w->item(row)).size(), reference.visualItemRect(reference.item(row)).size())
            << row;
    list.setBottomPosition(n);
    QTest::qWait(20);
    EXPECT_EQ(list.bottomVisiblePosition(), n);
}

TEST_F(RqListTest, HeaderButtonsSitAfterTheTitle)
{
    struct Case {
        const char* title;
        bool selectFirst;
    };
    // Both orders of adding, with and without a title, must end in the same arrangement.
    const Case cases[] = {{"Cameras", true}, {"Cameras", false}, {nullptr, true},
                          {nullptr, false}};
    for (const Case& c : cases) {
        RqList list(c.title);
        if (c.selectFirst) {
            list.addPatternSelectButton();
            list.addUnselectAllButton();
        } else {
            list.addUnselectAllButton();
            list.addPatternSelectButton();
        }
        list.addPatternSelectButton(); // at most once
        ASSERT_TRUE(RqShowAndWait(&list));
        QPushButton* s = list.selectButton();
        QPushButton* u = list.unselectButton();
        EXPECT_EQ("S", s->text().toStdString());
        EXPECT_EQ("U", u->text().toStdString());
        // The second request for an "S" button added none.
        EXPECT_EQ(2, list.findChildren<QPushButton*>().count());
        // Title at the left, the buttons at the right edge, S before U.
        EXPECT_LT(s->geometry().right(), u->geometry().left()) << c.selectFirst;
        EXPECT_GT(s->geometry().left(), list.width() / 2) << c.selectFirst;
        EXPECT_LT(s->geometry().bottom(), list.listWidget()->geometry().top());
        if (c.title) {
            EXPECT_LT(list.titleLabel()->geometry().right(), s->geometry().left());
        }
    }
}

// Types the pattern into the "S" dialog, presses Apply once per entry of
// after (recording the selection each time), then closes the dialog.
void runPattern(RqList& list, const char* pattern, bool partial, int presses,
                std::vector<std::string>* after, QString* error = nullptr)
{
    // Set up before the click at the end, since the dialog it opens is modal and has to be
    // answered while it is open.
    RqAnswerModal([&, pattern, partial, presses](QWidget* modal) {
        RqPatternDialog* dialog = qobject_cast<RqPatternDialog*>(modal);
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ("Select", dialog->windowTitle().toStdString());
        dialog->partialBox()->setChecked(partial);
        dialog->patternEdit()->clear();
        QTest::keyClicks(dialog->patternEdit(), pattern);
        for (int i = 0; i < presses; ++i) {
            if (error) {
                // Each press that is to fail opens a message box of its own, so an answer is set
                // up anew before every click.
                RqAnswerModal([error](QWidget* box) {
                    QMessageBox* m = qobject_cast<QMessageBox*>(box);
                    ASSERT_NE(nullptr, m);
                    *error = m->text();
                    m->accept();
                });
            }
            QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
            after->push_back(positions(list));
        }
        dialog->reject();
    });
    QTest::mouseClick(list.selectButton(), Qt::LeftButton);
}

TEST_F(RqListTest, SelectByPattern)
{
    struct Case {
        const char* what;
        int policy;
        const char* preselect; // position or ""
        const char* pattern;
        bool partial;
        int presses;
        std::vector<std::string> after;
    };
    // Without the partial option the pattern must cover the whole text: "cam?" finds cam1 and cam2
    // but not xcam. With it, "cam" finds xcam too, so single selection goes 2, 4, 5 and back to 2.
    // From position 3, which is no match, the search starts at the top and finds 2, not 4.
    const Case cases[] = {
        {"no match clears", 1, "2", "zz", true, 1, {""}},
        {"extended replaces", 1, "1", "cam?", false, 1, {"2,4"}},
        {"single cycles", 0, "", "cam", true, 4, {"2", "4", "5", "2"}},
        {"single from a non-match", 0, "3", "cam*", false, 2, {"2", "4"}},
        {"case matters", 1, "", "CAM*", false, 1, {""}},
    };
    for (const Case& c : cases) {
        RqList list("Cameras");
        list.setSelectionPolicy(c.policy);
        list.addItems(texts({"floor", "cam1", "light", "cam2", "xcam"}),
                      RtDArray<void*>{data(0), data(1), data(2), data(3), data(4)});
        list.addPatternSelectButton();
        if (*c.preselect)
            list.selectPosition(atoi(c.preselect), false);
        ASSERT_TRUE(RqShowAndWait(&list));
        // Starts after the preselection, which was silent anyway, and so counts only what Apply
        // does.
        QSignalSpy spy(&list, SIGNAL(itemSelectionChanged()));
        std::vector<std::string> after;
        runPattern(list, c.pattern, c.partial, c.presses, &after);
        EXPECT_EQ(c.after, after) << c.what;
        // A signal is due when something was selected at the start or the end. Where both are
        // empty nothing changes, and the count is left open.
        if (!c.after.back().empty() || *c.preselect) {
            EXPECT_GT(spy.count(), 0) << c.what;
        }
    }
}

TEST_F(RqListTest, InvalidPatternIsReportedAndKeepsTheSelection)
{
    RqList list;
    fill(list, 3);
    list.addPatternSelectButton();
    list.selectPosition(2, false);
    ASSERT_TRUE(RqShowAndWait(&list));
    std::vector<std::string> after;
    QString error;
    // The bracket is never closed, so the pattern cannot be used. The old selection must stay,
    // unlike with a valid pattern that finds nothing, which clears it.
    runPattern(list, "a[", false, 1, &after, &error);
    EXPECT_EQ("Invalid pattern.", error.toStdString());
    EXPECT_EQ(std::vector<std::string>{"2"}, after);
}

TEST_F(RqListTest, UnselectButtonAndDoubleClickNotify)
{
    RqList list("Knowns");
    list.setSelectionPolicy(1);
    fill(list, 3);
    list.addUnselectAllButton();
    ASSERT_TRUE(RqShowAndWait(&list));
    QSignalSpy selection(&list, SIGNAL(itemSelectionChanged()));
    QSignalSpy doubles(&list, SIGNAL(itemDoubleClicked()));
    clickRow(list, 1);
    // Control adds the row to the selection instead of replacing it.
    clickRow(list, 3, Qt::ControlModifier);
    EXPECT_EQ("1,3", positions(list));
    RtArray<RtStr> chosen = list.selectedTexts();
    EXPECT_EQ(2, chosen.count);
    QTest::mouseClick(list.unselectButton(), Qt::LeftButton);
    EXPECT_EQ("", positions(list));
    // One signal each for the two clicks and the "U" button.
    EXPECT_EQ(3, selection.count());

    QListWidget* w = list.listWidget();
    // A single click first, which must not count as a double one.
    clickRow(list, 2);
    QTest::mouseDClick(w->viewport(), Qt::LeftButton, Qt::NoModifier,
                       w->visualItemRect(w->item(1)).center());
    EXPECT_EQ(1, doubles.count());
}

} // namespace
