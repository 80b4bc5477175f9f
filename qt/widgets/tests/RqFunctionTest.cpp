/*
 * Checks that RqFunction and RqFunctionIntInt turn Qt signals into calls of a held callable, using
 * real clicks on a button and a table. Target records member calls, while Counted tracks how many
 * callables are alive and so shows when they are deleted.
 */
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "qt/widgets/RqFunction.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

struct Target
{
    int pokes = 0;
    std::vector<std::pair<int, int>> cells;
    void poke() { ++pokes; }
    void cell(int row, int column) { cells.emplace_back(row, column); }
};

// Raised by the constructor and lowered by the destructor of Counted, so 0 means that nothing is
// left undeleted.
int liveCallables = 0;

class Counted : public RtFunctionBase<void()>::Callable
{
public:
    explicit Counted(int* hits) : hits_(hits) { ++liveCallables; }
    ~Counted() override { --liveCallables; }
    void call() override { ++*hits_; }
    // A clone counts as one more live object but adds to the same hit counter.
    Callable* clone() const override { return new Counted(hits_); }

private:
    int* hits_;
};

class RqFunctionTest : public RqWidgetTest
{
};

TEST_F(RqFunctionTest, AClickRunsTheHeldCallable)
{
    QPushButton button("Go");
    ASSERT_TRUE(RqShowAndWait(&button));
    RqFunction* function = new RqFunction(&button);
    ASSERT_TRUE(function->connect(&button, SIGNAL(clicked())));

    // Without a callable the signal is ignored.
    QTest::mouseClick(&button, Qt::LeftButton);

    Target target;
    function->setMember(&target, &Target::poke);
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(2, target.pokes);

    // A new callable deletes the old one; the object deletes the last.
    liveCallables = 0;
    int first = 0, second = 0;
    function->setCallable(new Counted(&first));
    QTest::mouseClick(&button, Qt::LeftButton);
    function->setCallable(new Counted(&second));
    // Two were created and one is left, so the first was deleted when it was replaced.
    EXPECT_EQ(1, liveCallables);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(1, first);
    EXPECT_EQ(1, second);
    EXPECT_EQ(2, target.pokes);
    // Deleted ahead of its parent button, which then goes on being clicked without a receiver.
    delete function;
    EXPECT_EQ(0, liveCallables);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(1, second);
}

TEST_F(RqFunctionTest, TwoIntSignalsPassBothValues)
{
    QTableWidget table(3, 3);
    ASSERT_TRUE(RqShowAndWait(&table));
    Target target;
    RqFunctionIntInt function;
    // An unknown signal name is reported by the result.
    EXPECT_FALSE(function.connect(&table, SIGNAL(noSuchSignal(int,int))));
    ASSERT_TRUE(function.connect(&table, SIGNAL(cellClicked(int,int))));
    auto click = [&table](int row, int column) {
        // The position functions give viewport coordinates, and the viewport is what gets clicked.
        QRect rect(table.columnViewportPosition(column), table.rowViewportPosition(row),
                   table.columnWidth(column), table.rowHeight(row));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    };
    click(1, 1); // nothing held yet
    function.setMember(&target, &Target::cell);
    click(2, 1);
    click(0, 2);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{2, 1}, {0, 2}}), target.cells);
}

} // namespace
