/*
 * Checks how the button row of a list sets the sensitivity of its buttons and moves a selected
 * item up or down. FakeList keeps items, selection and visible window as plain data and logs
 * requests to select or scroll, while FakeRow and FakeButton record what the row does to its
 * controls. A move may first be put to the mayMove callback, is then done by doMove or by the
 * built-in swap, and is reported to moved. Callbacks receive the direction as 0 for up and 1 for
 * down.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/RuList.h"

namespace {

// A list as its button row sees it: items a, b, c, ... with a selection and
// a visible window of positions top..bottom.
class FakeList : public RuListBtnsClient<FakeList>
{
public:
    // The window starts over the whole list, 1 to n, so nothing scrolls unless a test narrows it.
    // The items are single letters counted up from a, which lets text() show the order as one
    // word.
    explicit FakeList(int n) : top(1), bottom(n)
    {
        for (int i = 0; i < n; ++i)
            items.push_back(std::string(1, char('a' + i)));
    }

    bool hasSelection() const override { return !selected.empty(); }
    RtArray<int> selectedPositions() const override
    {
        RtArray<int> out;
        for (int p : selected)
            out.append(p);
        return out;
    }
    int topVisiblePosition() const override { return top; }
    int bottomVisiblePosition() const override { return bottom; }
    // Positions run from 1 to count() and are not checked here, so the row must stop at both ends
    // itself. Only the items change places; the selection stays at its old position until
    // selectPosition is called.
    void swapItems(int p1, int p2) override { std::swap(items[p1 - 1], items[p2 - 1]); }
    // Replaces the whole selection, so of several selected items only this one is left.
    void selectPosition(int p, bool notify) override
    {
        selected = {p};
        log.push_back("select " + std::to_string(p) + (notify ? " notify" : ""));
    }
    // Moves only this edge of the window; the bottom stays, so a window of 3 to 4 becomes 2 to 4.
    void setTopPosition(int p) override
    {
        top = p;
        log.push_back("top " + std::to_string(p));
    }
    void setBottomPosition(int p) override
    {
        bottom = p;
        log.push_back("bottom " + std::to_string(p));
    }
    int count() const override { return int(items.size()); }
    // The callbacks take a list they may change, though this method is const. The cast is sound as
    // long as no FakeList is itself declared const, and none here is.
    FakeList* list() const override { return const_cast<FakeList*>(this); }

    std::string text() const
    {
        std::string s;
        for (const std::string& i : items)
            s += i;
        return s;
    }

    std::vector<std::string> items;
    std::vector<int> selected;
    int top, bottom;
    std::vector<std::string> log;
};

class FakeButton : public RuListButton<FakeList>
{
public:
    // The member kind is inherited, so it has to be assigned in the body and cannot stand in the
    // initialiser list.
    explicit FakeButton(int k) : sensitive(-1) { kind = k; }
    RuWidget widget() const override { return RuWidget(const_cast<FakeButton*>(this)); }
    void setSensitive(RuWidget w, bool on) override
    {
        // The row must hand each button its own widget, not that of a neighbour.
        EXPECT_EQ(widget(), w);
        sensitive = on;
    }
    int sensitive; // -1 until set
};

class FakeRow : public RuListBtns<FakeList, FakeButton>
{
public:
    explicit FakeRow(FakeList* list) : controlExists(false), selectButtons(false)
    {
        client = list;
    }
    bool isNull() const override { return false; }
    bool hasSelectButtons() const override { return selectButtons; }
    void updateSelectButtonStates() override { ++selectButtonUpdates; }
    bool moveControlExists() const override { return controlExists; }
    // Stores the computed state instead of applying it, so the size of states tells how often the
    // control was refreshed.
    void updateMoveControlState() override { states.push_back(moveControlState()); }

    // Only the pointer is stored, so a button must outlive the row's last update. A null entry is
    // allowed and is skipped by updateButtons.
    void add(FakeButton* b) { buttons.append(b); }

    bool controlExists;
    bool selectButtons;
    int selectButtonUpdates = 0;
    std::vector<MoveControlState> states;
};

// The callbacks are plain function pointers, so the object to log into comes back through the void
// pointer and must really be a Calls. The report in moved includes the list's text at that moment,
// which shows that the swap was already done.
struct Calls {
    static void moved(FakeList* l, void* c, int direction)
    {
        static_cast<Calls*>(c)->log.push_back("moved " + std::to_string(direction) + " " +
                                              l->text());
    }
    static bool refuse(FakeList*, void* c, int direction)
    {
        static_cast<Calls*>(c)->log.push_back("may " + std::to_string(direction));
        return false;
    }
    static void doMove(FakeList*, void* c, int direction)
    {
        static_cast<Calls*>(c)->log.push_back("do " + std::to_string(direction));
    }
    static int state(FakeList*, void* c) { return static_cast<Calls*>(c)->answer; }
    static bool yes(FakeList*, void*) { return true; }

    std::vector<std::string> log;
    int answer = 0;
};

// A row with a move control over the items a to e; every callback the row
// is given logs into calls.
class RuListBtnsMoveTest : public ::testing::Test
{
protected:
    RuListBtnsMoveTest() : list(5), row(&list)
    {
        row.controlExists = true;
        row.moved = Calls::moved;
        // All four data pointers lead to the same log, which keeps the order of calls across
        // callbacks. Only moved is installed here; a test adds the others it needs.
        row.movedData = row.mayMoveData = row.doMoveData = row.moveStateData = &calls;
    }
    FakeList list;
    FakeRow row;
    Calls calls;
};

TEST(RuListBtnsTest, ButtonsTakeTheirSensitivityByKind)
{
    FakeList list(3);
    FakeRow row(&list);
    // Kind 0 is never touched, kind 1 follows the selection and kind 2 asks its callback, or is
    // disabled if it has none.
    FakeButton fixed(0), follows(1), asks(2), asksNothing(2);
    asks.sensitivity = Calls::yes;
    row.add(&fixed);
    row.add(&follows);
    row.add(nullptr); // the move control's place
    row.add(&asks);
    row.add(&asksNothing);

    row.updateButtons();
    EXPECT_EQ(-1, fixed.sensitive);
    EXPECT_EQ(0, follows.sensitive);
    EXPECT_EQ(1, asks.sensitive);
    EXPECT_EQ(0, asksNothing.sensitive);

    list.selected = {2};
    row.updateButtons();
    EXPECT_EQ(1, follows.sensitive);
    EXPECT_EQ(-1, fixed.sensitive);
}

TEST(RuListBtnsTest, SelectionChangedUpdatesWhatTheRowHas)
{
    FakeList list(3);
    FakeRow row(&list);
    // Without a move control or select buttons neither of their updates may be called.
    row.selectionChanged();
    row.updateButtons();
    EXPECT_EQ(0, row.selectButtonUpdates);
    EXPECT_TRUE(row.states.empty());

    row.controlExists = true;
    row.selectButtons = true;
    row.updateButtons();
    EXPECT_EQ(1, row.selectButtonUpdates);
    EXPECT_EQ(1u, row.states.size());
}

TEST_F(RuListBtnsMoveTest, MoveControlStates)
{
    row.moveState = Calls::state;

    // Answer 0 enables only up, 1 only down and 2 both. Answer 3 disables the control as a whole
    // and leaves the arrows alone, so the up and down columns of that row are not compared.
    const struct {
        int answer;
        bool known, control, setsArrows, up, down;
    } cases[] = {
        {0, true, true, true, true, false},
        {1, true, true, true, false, true},
        {2, true, true, true, true, true},
        {3, true, false, false, true, true},
    };
    for (const auto& c : cases) {
        calls.answer = c.answer;
        FakeRow::MoveControlState s = row.moveControlState();
        EXPECT_EQ(c.known, s.known) << c.answer;
        EXPECT_EQ(c.control, s.controlEnabled) << c.answer;
        EXPECT_EQ(c.setsArrows, s.setsArrows) << c.answer;
        if (c.setsArrows) {
            EXPECT_EQ(c.up, s.upEnabled) << c.answer;
            EXPECT_EQ(c.down, s.downEnabled) << c.answer;
        }
    }
    // An answer outside 0 to 3 is marked as not known, and the other fields are then not examined.
    calls.answer = 7;
    EXPECT_FALSE(row.moveControlState().known);

    // Without the callback the whole control follows the selection.
    row.moveState = nullptr;
    FakeRow::MoveControlState s = row.moveControlState();
    EXPECT_TRUE(s.known);
    EXPECT_FALSE(s.controlEnabled);
    EXPECT_FALSE(s.setsArrows);
    list.selected = {1};
    EXPECT_TRUE(row.moveControlState().controlEnabled);
}

TEST_F(RuListBtnsMoveTest, BuiltInMoveSwapsSelectsAndKeepsTheItemInView)
{

    // The top visible item moving up becomes the top.
    list.top = 3;
    list.bottom = 4;
    list.selected = {3};
    // In abcde the item c at 3 changes places with b at 2. The selection follows to 2, which lies
    // above the top of 3, so the top is set to 2.
    row.moveUp();
    EXPECT_EQ("acbde", list.text());
    EXPECT_EQ((std::vector<int>{2}), list.selected);
    // The entry without "notify" shows that the row reselects silently.
    EXPECT_EQ((std::vector<std::string>{"select 2", "top 2"}), list.log);
    EXPECT_EQ(std::vector<std::string>{"moved 0 acbde"}, calls.log);
    EXPECT_EQ(1u, row.states.size());

    // Of several selected items the last moves down and alone stays selected;
    // below the bottom visible item it becomes the bottom.
    list.log.clear();
    calls.log.clear();
    list.top = 1;
    list.bottom = 3;
    list.selected = {1, 3};
    // Position 3 now holds b, which changes places with d at 4: acbde becomes acdbe. Position 4
    // lies below the bottom of 3, so the bottom follows.
    row.moveDown();
    EXPECT_EQ("acdbe", list.text());
    EXPECT_EQ((std::vector<int>{4}), list.selected);
    EXPECT_EQ((std::vector<std::string>{"select 4", "bottom 4"}), list.log);
    EXPECT_EQ(std::vector<std::string>{"moved 1 acdbe"}, calls.log);

    // Inside the view nothing scrolls.
    list.log.clear();
    list.bottom = 5;
    // The selection is still 4 from the last move, so b goes back to 3, inside the window of 1 to
    // 5.
    row.moveUp();
    EXPECT_EQ("acbde", list.text());
    EXPECT_EQ(std::vector<std::string>{"select 3"}, list.log);
}

TEST_F(RuListBtnsMoveTest, NoMovePastTheEndsOrWithoutSelection)
{
    // This callback would log any question put to it, so the empty log proves that the row checks
    // selection and ends before asking.
    row.mayMove = Calls::refuse;

    row.moveUp();
    row.moveDown();
    list.selected = {1};
    row.moveUp();
    list.selected = {5};
    row.moveDown();
    EXPECT_EQ("abcde", list.text());
    EXPECT_TRUE(calls.log.empty());
    EXPECT_TRUE(list.log.empty());
    EXPECT_TRUE(row.states.empty());
}

TEST_F(RuListBtnsMoveTest, RefusedMoveOnlyRefreshesTheArrows)
{
    row.mayMove = Calls::refuse;

    // The move from 2 to 3 would be possible, so only the callback's refusal stops it; moved is
    // not told, but the control is refreshed once.
    list.selected = {2};
    row.moveDown();
    EXPECT_EQ("abcde", list.text());
    EXPECT_EQ(std::vector<std::string>{"may 1"}, calls.log);
    EXPECT_EQ(1u, row.states.size());
}

TEST_F(RuListBtnsMoveTest, OwnMoveReplacesTheSwap)
{
    // With doMove set the row touches neither items nor selection, yet still reports to moved
    // afterwards. The callback only logs, so the selection stays at 2 and both directions remain
    // possible. With no mayMove set, a move counts as allowed.
    row.doMove = Calls::doMove;

    list.selected = {2};
    row.moveUp();
    row.moveDown();
    EXPECT_EQ("abcde", list.text());
    EXPECT_TRUE(list.log.empty());
    EXPECT_EQ((std::vector<std::string>{"do 0", "moved 0 abcde", "do 1", "moved 1 abcde"}),
              calls.log);
}

} // namespace
