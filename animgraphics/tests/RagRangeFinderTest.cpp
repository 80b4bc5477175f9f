/*
 * Checks which frames count as data frames in one animation and in a tree of animations, using a
 * few small motions whose answers can be worked out by hand. A child's frame lands in its parent's
 * numbering at its own number plus the child's frameOffset, and the tree queries merge those
 * shifted frames with the parent's. In the shown queries -1 means that there is no such frame. The
 * fixture holds one parent and one child for most tests; others build their own trees. A subclass
 * that overrides only the next and previous steps shows that the tree queries are built on those
 * two.
 */
#include "animgraphics/RagRangeFinder.h"

#include <gtest/gtest.h>

#include "animgraphics/tests/RagAnimTestSupport.h"

using RagTest::motionWithFrames;

namespace {

// Own data frames {3, 5, 9}; a child at offset 10 with {1, 2}, so the tree
// has 3, 5, 9, 11 and 12.
class RagRangeFinderTree : public ::testing::Test
{
protected:
    RagRangeFinderTree() : own(motionWithFrames({3, 5, 9}, 1)), childFrames(motionWithFrames({1, 2}, 1))
    {
        // The animations get raw pointers, so the fixture keeps the motions alive itself.
        root.setMotion(own.get());
        child.setMotion(childFrames.get());
        child.frameOffset = 10;
        root.addChild(&child);
    }
    // Members are destroyed in reverse order, child before root, so the link is undone here while
    // both still exist.
    ~RagRangeFinderTree() override { root.removeChild(&child); }

    // Declared before the animations so that the motions are destroyed after them.
    std::unique_ptr<RaMotion> own, childFrames;
    RagAnim root, child;
    RagDefaultRangeFinder finder;
};

} // namespace

TEST_F(RagRangeFinderTree, NextAndPreviousCrossIntoTheChild)
{
    struct Case {
        int frame, next, prev;
    };
    // Frame 10 is where the child's numbering begins but holds no data, so its neighbours are 9
    // from the root and 11 from the child.
    const Case cases[] = {
        {-1, 3, -1}, {0, 3, -1}, {3, 5, -1}, {4, 5, 3}, {9, 11, 5},
        {10, 11, 9}, {11, 12, 9}, {12, -1, 11}, {40, -1, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(finder.nextDataFrameInTree(&root, c.frame), c.next) << c.frame;
        EXPECT_EQ(finder.prevDataFrameInTree(&root, c.frame), c.prev) << c.frame;
    }
    EXPECT_EQ(finder.firstDataFrameInTree(&root), 3);
    EXPECT_EQ(finder.lastFrameInTree(&root), 12);
    EXPECT_TRUE(finder.hasDataAtInTree(&root, 11));
    EXPECT_FALSE(finder.hasDataAtInTree(&root, 10));
    // The root's own frames know nothing of the child.
    EXPECT_FALSE(finder.hasDataAt(&root, 11));
    EXPECT_TRUE(finder.hasDataAt(&root, 9));
    EXPECT_EQ(finder.firstDataFrame(&root), 3);
    EXPECT_EQ(finder.lastDataFrame(&root), 9);
}

TEST_F(RagRangeFinderTree, CountsAndSteps)
{
    // Both ends are included: 4 to 11 covers 5, 9 and 11. A reversed range or a -1 at either end
    // gives 0.
    EXPECT_EQ(finder.countDataFramesInTree(&root, 4, 11), 3);
    EXPECT_EQ(finder.countDataFramesInTree(&root, 1, 100), 5);
    EXPECT_EQ(finder.countDataFramesInTree(&root, 5, 5), 1);
    EXPECT_EQ(finder.countDataFramesInTree(&root, 6, 5), 0);
    EXPECT_EQ(finder.countDataFramesInTree(&root, -1, 12), 0);
    EXPECT_EQ(finder.countDataFramesInTree(&root, 3, -1), 0);

    struct Case {
        int frame, count, result;
    };
    // The start must be a data frame of the root itself and the count must not be negative,
    // otherwise the answer is -1. From 5, two steps go over 9 to 11, so the walk itself does enter
    // the child.
    const Case steps[] = {
        {5, 2, 11}, {4, 0, -1}, {5, 0, 5}, {3, 1, 5}, {-1, 1, -1},
        {11, 2, -1},  // runs off the end
        {12, 2, 3},   // and from -1 starts over at the first data frame
        {11, 0, -1},  // the child's frame is not the root's own
        {7, -3, -1},
    };
    for (const Case& c : steps)
        EXPECT_EQ(finder.stepDataFrames(&root, c.frame, c.count), c.result) << c.frame << " " << c.count;

    EXPECT_EQ(finder.stepOwnDataFrames(&root, 3, 2), 9);
    EXPECT_EQ(finder.stepOwnDataFrames(&root, 9, 1), -1);
    EXPECT_EQ(finder.stepOwnDataFrames(&root, -1, 1), -1);
}

TEST_F(RagRangeFinderTree, NearestFrame)
{
    struct Case {
        int frame, direction, tree, own;
    };
    // Direction matters only in a tie. Frame 7 is two away from both 5 and 9: 0 picks the later, 1
    // the earlier.
    const Case cases[] = {
        {7, 0, 9, 9}, {7, 1, 5, 5},
        {5, 7, 5, 5},   // a frame with data needs no direction
        {6, 7, 5, 5},   // nor does a nearer side
        {10, 0, 11, 9}, {10, 1, 9, 9},
        {1, 1, 3, 3},   // nothing before
        {30, 0, 12, 9}, // nothing after
    };
    for (const Case& c : cases) {
        EXPECT_EQ(finder.nearestDataFrameInTree(&root, c.frame, c.direction), c.tree) << c.frame;
        EXPECT_EQ(finder.nearestDataFrame(&root, c.frame, c.direction), c.own) << c.frame;
    }
}

TEST_F(RagRangeFinderTree, TieWithAnInvalidDirectionAborts)
{
    // A death test runs its statement in a child process, so the abort leaves this one running.
    // Frame 7 is a tie, which is what makes the direction matter.
    EXPECT_DEATH(finder.nearestDataFrameInTree(&root, 7, 2), "^Invalid search direction\\.\n");
    EXPECT_DEATH(finder.nearestDataFrame(&root, 7, -1), "^Invalid search direction\\.\n");
}

TEST_F(RagRangeFinderTree, FrameRangesPerAnimation)
{
    auto deep = motionWithFrames({4}, 1);
    RagAnim grandChild, empty;
    grandChild.setMotion(deep.get());
    grandChild.frameOffset = 2;
    child.addChild(&grandChild);
    root.addChild(&empty);

    RagRangeFinder::FrameRanges ranges;
    finder.frameRangesInTree(&root, ranges);
    // Tested before the lookups below, because indexing with a missing key would add it.
    ASSERT_EQ(ranges.size(), 4u);
    EXPECT_EQ(ranges[&grandChild], std::make_pair(4, 4));
    EXPECT_EQ(ranges[&child], std::make_pair(1, 6));
    EXPECT_EQ(ranges[&empty], std::make_pair(-1, -1));
    // Each range is in its animation's own numbering. The grandchild's 4 becomes 6 in the child,
    // giving (1, 6); that shifts by 10 to (11, 16) and joins the root's (3, 9) as (3, 16).
    EXPECT_EQ(ranges[&root], std::make_pair(3, 16));

    // Entries already there are kept; without own data the children's range
    // stands alone.
    RagRangeFinder::FrameRanges preset;
    preset[&child] = std::make_pair(100, 200);
    // Without a motion the root adds no range, so its result is the preset child range plus the
    // offset of 10.
    root.setMotion(nullptr);
    finder.frameRangesInTree(&root, preset);
    EXPECT_EQ(preset[&child], std::make_pair(100, 200));
    EXPECT_EQ(preset[&root], std::make_pair(110, 210));

    // Both locals go out of scope before the fixture's animations, so they must leave the tree
    // first.
    root.removeChild(&empty);
    child.removeChild(&grandChild);
}

TEST(RagRangeFinder, ChildFramesBelowTheFirstFrameNumberAreIgnored)
{
    // Child frames {2, 3, 8} at offset 1 land on 3, 4 and 9; the parent
    // starts at frame 5 and has no motion of its own.
    auto frames = motionWithFrames({2, 3, 8}, 1);
    RagAnim parent, child;
    parent.firstFrameNumber = 5;
    child.setMotion(frames.get());
    child.frameOffset = 1;
    parent.addChild(&child);
    RagDefaultRangeFinder finder;

    EXPECT_EQ(finder.prevDataFrameInTree(&parent, 6), -1);
    EXPECT_EQ(finder.prevDataFrameInTree(&parent, 10), 9);
    EXPECT_EQ(finder.firstDataFrameInTree(&parent), 9);
    EXPECT_EQ(finder.nextDataFrameInTree(&parent, 0), 9);
    EXPECT_EQ(finder.countDataFramesInTree(&parent, 1, 20), 1);
    // The query without a tree looks at the parent alone, which has no motion.
    EXPECT_FALSE(finder.hasData(&parent));
    parent.removeChild(&child);
}

TEST(RagRangeFinder, LastFrameOfATreeWithoutOwnMotion)
{
    auto shortMotion = motionWithFrames({1, 2}, 1);
    auto longMotion = motionWithFrames({1, 2, 3, 4, 5, 6, 7, 8}, 1);
    RagAnim root, late, early;
    late.setMotion(shortMotion.get());
    late.frameOffset = 4;
    early.setMotion(longMotion.get());
    early.frameOffset = -5;
    RagDefaultRangeFinder finder;

    EXPECT_EQ(finder.lastFrameInTree(&root), -1);
    EXPECT_EQ(finder.firstDataFrameInTree(&root), -1);
    root.addChild(&early);
    // The last of the shifted ends wins: 8 - 5 is 3, and the late child then raises it to 2 + 4,
    // which is 6.
    EXPECT_EQ(finder.lastFrameInTree(&root), 3);
    root.addChild(&late);
    EXPECT_EQ(finder.lastFrameInTree(&root), 6);
    root.removeChild(&late);
    root.removeChild(&early);
}

namespace {

// Counts every frame from 1 to the motion's last as a data frame.
class EveryFrameFinder : public RagDefaultRangeFinder
{
public:
    // Any frame before the first jumps to the first; past the last, or without a motion, the
    // answer is -1.
    int nextDataFrame(RagAnim* anim, int frame) const override
    {
        int last = lastFrame(anim);
        int next = frame < anim->firstFrameNumber ? anim->firstFrameNumber : frame + 1;
        return last != -1 && next <= last ? next : -1;
    }
    int prevDataFrame(RagAnim* anim, int frame) const override
    {
        int last = lastFrame(anim);
        if (last == -1 || frame <= anim->firstFrameNumber)
            return -1;
        // A start beyond the end falls back to the last frame: with a last frame of 9, both 10 and
        // 12 give 9.
        return frame - 1 < last ? frame - 1 : last;
    }
};

} // namespace

TEST_F(RagRangeFinderTree, AnOverrideChangesEveryTreeAnswer)
{
    EveryFrameFinder every;
    EXPECT_EQ(every.nextDataFrameInTree(&root, 5), 6);
    EXPECT_EQ(every.prevDataFrameInTree(&root, 5), 4);
    EXPECT_EQ(every.firstDataFrameInTree(&root), 1);
    EXPECT_EQ(every.countDataFramesInTree(&root, 1, 12), 11);  // 1..9, 11, 12
    EXPECT_EQ(every.stepDataFrames(&root, 4, 0), 4);
    EXPECT_TRUE(every.hasDataAtInTree(&root, 7));
    // Frame 10 stays empty in the tree, so 9 and 11 tie and direction 1 takes the earlier.
    EXPECT_EQ(every.nearestDataFrameInTree(&root, 10, 1), 9);
}
