/*
 * Clicks the buttons and the move arrows under an RqList and checks when they are enabled, what
 * they call and how the items move. Items carry the addresses of entries of one array, so each can
 * be told from its text and its closure after a move. The move callbacks share a Calls object,
 * which sets their answers and logs them in order. A move asks for permission, then swaps the
 * items or calls the replacement, and then reports; directions are 0 for up and 1 for down.
 * Positions count from 1.
 */
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "qt/widgets/RqIncDec.h"
#include "qt/widgets/RqList.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

class RqListBtnsTest : public RqWidgetTest
{
};

int closures[40];

// Item i + 1 gets the address of closures[i], so n may be at most 40. Meant for an empty list,
// since the items go in from position 1.
void fill(RqList& list, int n)
{
    for (int i = 0; i < n; ++i)
        list.insertItem(RtStr(("item" + std::to_string(i + 1)).c_str()), &closures[i], i + 1);
}

// Writes each item as the number from its closure followed by its text, such as "2item2 1item1 ".
// A move that carried only one of the two along would show as "2item1".
std::string order(const RqList& list)
{
    std::string out;
    for (int p = 1; p <= list.count(); ++p) {
        // Subtracting the array's start turns the address back into an index, which works only for
        // items made by fill().
        const int i = int(static_cast<int*>(list.dataAt(p)) - closures);
        out += std::to_string(i + 1) + list.itemTextAt(p).c_str() + " ";
    }
    return out;
}

// The selected positions joined by commas, such as "1,3"; empty when nothing is selected.
std::string positions(const RqList& list)
{
    std::string out;
    RtArray<int> p = list.selectedPositions();
    for (int i = 0; i < p.count; ++i)
        out += (i ? "," : "") + std::to_string(p[i]);
    return out;
}

// What the move control's callbacks saw.
struct Calls
{
    std::vector<std::string> log;
    // The answer mayMove() gives.
    bool allow = true;
    // The answer moveState() gives; 2 turns both arrows on.
    int state = 2;
    // Milliseconds on the clock at each doMove(). HoldingAnArrowRepeats starts the clock and
    // compares the gaps.
    std::vector<qint64> times;
    QElapsedTimer clock;
};

void moved(RqList*, void* d, int direction)
{
    static_cast<Calls*>(d)->log.push_back("moved" + std::to_string(direction));
}

bool mayMove(RqList*, void* d, int direction)
{
    Calls* calls = static_cast<Calls*>(d);
    calls->log.push_back("may" + std::to_string(direction));
    return calls->allow;
}

int moveState(RqList*, void* d)
{
    return static_cast<Calls*>(d)->state;
}

// Stands in for the built-in swap: it records the call and leaves the items where they are.
void doMove(RqList*, void* d, int direction)
{
    Calls* calls = static_cast<Calls*>(d);
    calls->log.push_back("do" + std::to_string(direction));
    calls->times.push_back(calls->clock.elapsed());
}

RqList::Button::Action noopAction()
{
    return [](RqList*, void*) {};
}

void press(QToolButton* arrow)
{
    // Press and release follow at once, before auto-repeat can start, so this is a single move.
    QTest::mouseClick(arrow, Qt::LeftButton);
}

TEST_F(RqListBtnsTest, ButtonsFollowTheirKind)
{
    RqList list("Cameras");
    list.setSelectionPolicy(1);
    fill(list, 3);
    int pressedWith = 0;
    auto action = [](RqList*, void* d) { ++*static_cast<int*>(d); };
    // The last argument is the kind: 0 keeps the button on, 1 turns it on while something is
    // selected. The third button below decides by a function of its own.
    RqList::Button* add = list.addButton("Add", action, &pressedWith, 0);
    RqList::Button* del = list.addButton("Delete", noopAction(), nullptr, 1);
    list.addButtonRow();
    RqList::Button* two = list.addButtonWithSensitivity(
        "Pair", noopAction(), [](RqList* l, void*) { return l->selectedCount() == 2; }, nullptr);
    ASSERT_TRUE(RqShowAndWait(&list));

    struct Case {
        std::vector<int> select;
        bool del, two;
    };
    const Case cases[] = {{{}, false, false}, {{1}, true, false}, {{1, 3}, true, true},
                          {{2}, true, false}, {{}, false, false}};
    for (const Case& c : cases) {
        // Neither call notifies in the first case's deselection, yet the buttons must follow at
        // once.
        list.deselectAll(false);
        for (int p : c.select)
            list.selectPositions(RtDArray<int>{p}, true);
        EXPECT_TRUE(add->pushButton->isEnabled());
        EXPECT_EQ(c.del, del->pushButton->isEnabled()) << c.select.size();
        EXPECT_EQ(c.two, two->pushButton->isEnabled()) << c.select.size();
    }
    // Two rows: the third button sits below the first two, all below the list.
    EXPECT_EQ(add->pushButton->y(), del->pushButton->y());
    // The buttons' own y() counts from their parent, so places in different rows are compared in
    // the list's coordinates.
    EXPECT_GT(two->pushButton->mapTo(&list, QPoint()).y(), add->pushButton->mapTo(&list, QPoint()).y());
    EXPECT_GT(add->pushButton->mapTo(&list, QPoint()).y(), list.listWidget()->geometry().bottom());
    EXPECT_EQ("Add", add->pushButton->text().toStdString());

    // The action runs on the press, before any release.
    QTest::mousePress(add->pushButton, Qt::LeftButton);
    EXPECT_EQ(1, pressedWith);
    QTest::mouseRelease(add->pushButton, Qt::LeftButton);
    EXPECT_EQ(1, pressedWith);
}

TEST_F(RqListBtnsTest, BuiltInMoveSwapsAndKeepsTheItemSelected)
{
    struct Case {
        const char* what;
        int selected;
        bool up;
        const char* order;
        const char* selection;
        std::vector<std::string> log;
    };
    // At either end there is no neighbour to swap with, so the item stays and neither callback is
    // asked, although the control is on.
    const Case cases[] = {
        {"up", 2, true, "2item2 1item1 3item3 4item4 ", "1", {"may0", "moved0"}},
        {"down", 3, false, "1item1 2item2 4item4 3item3 ", "4", {"may1", "moved1"}},
        {"first up", 1, true, "1item1 2item2 3item3 4item4 ", "1", {}},
        {"last down", 4, false, "1item1 2item2 3item3 4item4 ", "4", {}},
    };
    for (const Case& c : cases) {
        RqList list;
        list.setSelectionPolicy(1);
        fill(list, 4);
        list.addButton("Add", noopAction(), nullptr, 0);
        Calls calls;
        list.addMoveControl("Move", moved, &calls, mayMove, &calls, nullptr, nullptr, nullptr,
                            nullptr);
        ASSERT_TRUE(RqShowAndWait(&list));
        QSignalSpy spy(&list, SIGNAL(itemSelectionChanged()));
        list.selectPosition(c.selected, false);
        RqIncDec* control = list.buttonRow().moveControl;
        ASSERT_NE(nullptr, control);
        EXPECT_TRUE(control->isEnabled());
        press(c.up ? control->upButton() : control->downButton());
        EXPECT_EQ(c.order, order(list)) << c.what;
        EXPECT_EQ(c.selection, positions(list)) << c.what;
        EXPECT_EQ(c.log, calls.log) << c.what;
        // The spy also covers the move: the selection goes along with the item without a signal.
        EXPECT_EQ(0, spy.count()) << c.what;
    }
}

TEST_F(RqListBtnsTest, OnlyTheFirstOrLastSelectedItemMoves)
{
    RqList list;
    list.setSelectionPolicy(1);
    fill(list, 5);
    list.addButton("Add", noopAction(), nullptr, 0);
    list.addMoveControl("Move", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr);
    // Down takes the last selected item. The one at 4 goes to 5 and is then the only one selected;
    // the one at 2 stays and loses its selection.
    list.selectPositions(RtDArray<int>{2, 4}, false);
    press(list.buttonRow().moveControl->downButton());
    EXPECT_EQ("1item1 2item2 3item3 5item5 4item4 ", order(list));
    EXPECT_EQ("5", positions(list));
    list.selectPositions(RtDArray<int>{2}, false);
    press(list.buttonRow().moveControl->upButton());
    EXPECT_EQ("2item2 1item1 3item3 5item5 4item4 ", order(list));
    EXPECT_EQ("1", positions(list));
    // Nothing selected: nothing moves, and the control is off.
    list.deselectAll(true);
    EXPECT_FALSE(list.buttonRow().moveControl->isEnabled());
}

TEST_F(RqListBtnsTest, RefusedMoveLeavesTheListAndRefreshesTheArrows)
{
    RqList list;
    fill(list, 3);
    list.addButton("Add", noopAction(), nullptr, 0);
    Calls calls;
    calls.allow = false;
    list.addMoveControl("Move", moved, &calls, mayMove, &calls, moveState, &calls, doMove,
                        &calls);
    list.selectPosition(2, true);
    RqIncDec* control = list.buttonRow().moveControl;
    EXPECT_TRUE(control->downButton()->isEnabled());
    // Changed without updateButtons(), so the down arrow is still on and can be pressed. The
    // refused move must read the state again and turn it off.
    calls.state = 0; // only up, from now on
    press(control->downButton());
    // Asked once and refused: neither doMove() nor moved() may follow.
    EXPECT_EQ(std::vector<std::string>{"may1"}, calls.log);
    EXPECT_EQ("1item1 2item2 3item3 ", order(list));
    EXPECT_EQ("2", positions(list));
    EXPECT_TRUE(control->upButton()->isEnabled());
    EXPECT_FALSE(control->downButton()->isEnabled());

    // doMove replaces the swap, and the row then refreshes.
    calls.allow = true;
    calls.log.clear();
    calls.state = 1;
    press(control->upButton());
    EXPECT_EQ((std::vector<std::string>{"may0", "do0", "moved0"}), calls.log);
    // doMove() here only logs, so an unchanged order proves that the built-in swap did not run as
    // well.
    EXPECT_EQ("1item1 2item2 3item3 ", order(list));
    EXPECT_FALSE(control->upButton()->isEnabled());
    EXPECT_TRUE(control->downButton()->isEnabled());
}

TEST_F(RqListBtnsTest, MoveStateSetsTheControl)
{
    struct Case {
        int state;
        bool control, up, down;
    };
    // 7 is unknown: the control stays as 3 left it.
    const Case cases[] = {{0, true, true, false}, {1, true, false, true},
                          {2, true, true, true},  {3, false, true, true},
                          {7, false, true, true}};
    RqList list;
    fill(list, 3);
    list.addButton("Add", noopAction(), nullptr, 0);
    Calls calls;
    list.addMoveControl("Move", nullptr, nullptr, nullptr, nullptr, moveState, &calls, nullptr,
                        nullptr);
    ASSERT_TRUE(RqShowAndWait(&list));
    RqIncDec* control = list.buttonRow().moveControl;
    EXPECT_EQ("Move", control->labelWidget()->text().toStdString());
    // Starts from both arrows on, so the first case has to turn one off.
    calls.state = 2;
    list.updateButtons();
    for (const Case& c : cases) {
        calls.state = c.state;
        list.updateButtons();
        EXPECT_EQ(c.control, control->isEnabled()) << c.state;
        EXPECT_EQ(c.control, control->labelWidget()->isEnabled()) << c.state;
        // A widget counts as disabled while its parent is, so with state 3 both arrows read as
        // off.
        EXPECT_EQ(c.control && c.up, control->upButton()->isEnabled()) << c.state;
        EXPECT_EQ(c.control && c.down, control->downButton()->isEnabled()) << c.state;
    }
}

TEST_F(RqListBtnsTest, MovedItemStaysInView)
{
    RqList list;
    list.setSelectionPolicy(1);
    fill(list, 30);
    list.addButton("Add", noopAction(), nullptr, 0);
    list.addMoveControl("Move", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr);
    list.resize(200, 200);
    ASSERT_TRUE(RqShowAndWait(&list));
    list.setTopPosition(10);
    // Gives the view time to scroll before the positions are read.
    QTest::qWait(20);
    ASSERT_EQ(10, list.topVisiblePosition());
    list.selectPosition(10, false);
    press(list.buttonRow().moveControl->upButton());
    QTest::qWait(20);
    // Position 10 was the top row, so its item moved up would be hidden unless the view scrolled
    // by one.
    EXPECT_EQ(9, list.topVisiblePosition());
    EXPECT_EQ("9", positions(list));

    const int bottom = list.bottomVisiblePosition();
    ASSERT_LT(bottom, 30);
    list.selectPosition(bottom, false);
    press(list.buttonRow().moveControl->downButton());
    QTest::qWait(20);
    // item() counts from 0, so item(bottom) is the row at position bottom + 1, where the moved
    // item now is. With bottom = 18 that is position 19.
    const QRect moved = list.listWidget()->visualItemRect(list.listWidget()->item(bottom));
    EXPECT_TRUE(list.listWidget()->viewport()->rect().contains(moved)) << bottom;
    EXPECT_EQ("item" + std::to_string(bottom), std::string(list.itemTextAt(bottom + 1).c_str()));
}

TEST_F(RqListBtnsTest, HoldingAnArrowRepeats)
{
    RqList list;
    fill(list, 3);
    list.addButton("Add", noopAction(), nullptr, 0);
    Calls calls;
    list.addMoveControl("Move", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, doMove,
                        &calls);
    // The item stays at 2 during the whole hold, since doMove() moves nothing, and so the up arrow
    // never runs out of room.
    list.selectPosition(2, true);
    ASSERT_TRUE(RqShowAndWait(&list));
    QToolButton* up = list.buttonRow().moveControl->upButton();
    EXPECT_EQ(40, up->autoRepeatInterval());
    calls.clock.start();
    QTest::mousePress(up, Qt::LeftButton);
    // 400 ms after the initial delay make about ten repeats at 40 ms each.
    QTest::qWait(up->autoRepeatDelay() + 400);
    // The release clicks once more, at once: not a repeat.
    const size_t held = calls.times.size();
    QTest::mouseRelease(up, Qt::LeftButton);
    // A low bound, for machines too busy to keep the pace.
    ASSERT_GE(held, 4u);
    for (size_t i = 1; i < held; ++i)
        EXPECT_GE(calls.times[i] - calls.times[i - 1], 35) << i;
    // About one move per 40 ms after the initial delay; a busy machine only
    // makes fewer.
    EXPECT_LE(held, 400u / 40u + 2u);
    QTest::qWait(100);
    // One click more for the release, and then no further repeats.
    EXPECT_LE(calls.times.size(), held + 1);
}

TEST_F(RqListBtnsTest, MoveControlWithoutButtonsGetsItsOwnRow)
{
    RqList list;
    fill(list, 2);
    // A list without buttons has no row; adding the control must make one.
    EXPECT_TRUE(list.buttonRow().isNull());
    list.addMoveControl("Move", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr);
    EXPECT_FALSE(list.buttonRow().isNull());
    ASSERT_NE(nullptr, list.buttonRow().moveControl);
    ASSERT_TRUE(RqShowAndWait(&list));
    EXPECT_TRUE(list.buttonRow().moveControl->isVisible());
    list.selectPosition(2, true);
    press(list.buttonRow().moveControl->upButton());
    EXPECT_EQ("2item2 1item1 ", order(list));
}

} // namespace
