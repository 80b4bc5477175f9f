/*
 * Checks the editing operations of a motion: searching by id, deleting, renumbering, reversing,
 * copying, merging, rewriting timecodes and picking frames for another rate. A typical test builds
 * a small motion from a list of ids, runs one operation and compares the result with literal
 * lists. A frame's first value starts out equal to its id and stays with the frame when the id
 * changes, so reading ids and first values side by side shows which frame ended up where. The
 * timecode restriping tests share a ten-frame motion that is rebuilt before each test.
 */
#include "model/RaMotion.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtTimecode.h"
#include "base/tests/RtTestSupport.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using Ints = std::vector<int>;
using Strings = std::vector<std::string>;

class RaMotionEditTest : public RaTest::StatusTest {};

// Frames of the given ids, one value each that remembers the id it was
// made with, so that moved frames can be recognised.
RaMotion motionOf(const Ints& ids, int numVars = 1)
{
    // The variable count is set on the motion before frames of that same size are appended.
    // numVars has to be at least 1, because the first value of each frame is written; the other
    // values are left as the frame's constructor made them.
    RaMotion m;
    m.setNumVars(numVars);
    for (int id : ids) {
        RaFrame f(id, numVars);
        // A float holds whole numbers exactly only up to 16777216. Larger ids may round:
        // 2000000000 survives, but 2000000001 does not, so compare origins of huge ids with care.
        f[0] = float(id);
        m.appendFrame(f);
    }
    return m;
}

// Both ends are included, and first greater than last gives a motion without frames.
RaMotion range(int first, int last)
{
    Ints ids;
    for (int id = first; id <= last; ++id)
        ids.push_back(id);
    return motionOf(ids);
}

// Ids come out in array order, unsorted and with duplicates kept, so a comparison also checks
// where the frames stand.
Ints idsOf(const RaMotion& m)
{
    Ints ids;
    for (int i = 0; i < m.frames.count; ++i)
        ids.push_back(m.frames[i]->id);
    return ids;
}

// The ids the frames were made with, in their present order.
Ints originsOf(const RaMotion& m)
{
    Ints ids;
    for (int i = 0; i < m.frames.count; ++i)
        ids.push_back(int((*m.frames[i])[0].value));
    return ids;
}

// Turns a braced list into the array type that the editing calls take; an empty list gives an
// empty array.
RtDArray<int> array(const Ints& v)
{
    RtDArray<int> a;
    for (int x : v)
        a.append(x);
    return a;
}

Ints ints(const RtArray<int>& a)
{
    return Ints(a.data, a.data + a.count);
}

TEST_F(RaMotionEditTest, SearchesById)
{
    // Ids 1 to 3 form one run, 4 to 6 are a gap and 7 stands alone. A step count of 0 returns the
    // id asked for even without a frame there, and too few frames in that direction give -1. The
    // next free id lies strictly above the argument, so 5 gives 6 although 5 itself is free.
    const RaMotion m = motionOf({1, 2, 3, 7});
    struct Case {
        const char* what;
        // The calls run while the table is being initialised; the loop below only compares, and
        // the text names the failing row.
        int got, expected;
    } cases[] = {
        {"after 3, 1", m.frameIdAfter(3, 1), 7},
        {"after 4, 1", m.frameIdAfter(4, 1), 7},
        {"after 4, 0", m.frameIdAfter(4, 0), 4},
        {"after 0, 1", m.frameIdAfter(0, 1), 1},
        {"after 1, 2", m.frameIdAfter(1, 2), 3},
        {"after 7, 1", m.frameIdAfter(7, 1), -1},
        {"after 8, 1", m.frameIdAfter(8, 1), -1},
        {"before 7, 2", m.frameIdBefore(7, 2), 2},
        {"before 5, 1", m.frameIdBefore(5, 1), 3},
        {"before 100, 1", m.frameIdBefore(100, 1), 7},
        {"before 1, 1", m.frameIdBefore(1, 1), -1},
        {"before 9, 0", m.frameIdBefore(9, 0), 9},
        {"count 2 to 7", m.frameCountInRange(2, 7), 3},
        {"count 4 to 6", m.frameCountInRange(4, 6), 0},
        {"count 7 to 2", m.frameCountInRange(7, 2), 0},
        {"lower bound 4", m.lowerBoundIndex(4), 3},
        {"lower bound 8", m.lowerBoundIndex(8), 4},
        {"last of run 1", m.lastIdOfRun(1), 3},
        {"last of run 7", m.lastIdOfRun(7), 7},
        {"next free 1", m.nextFreeFrameId(1), 4},
        {"next free 3", m.nextFreeFrameId(3), 4},
        {"next free 0", m.nextFreeFrameId(0), 4},
        {"next free 5", m.nextFreeFrameId(5), 6},
        {"next free 7", m.nextFreeFrameId(7), 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;

    // The 99 put in beforehand shows that missing ids are appended to the array and do not replace
    // its contents.
    RtDArray<int> missing;
    missing.append(99);
    m.missingFrameIds(missing, 3, 7);
    EXPECT_EQ(ints(missing), (Ints{99, 4, 5, 6}));
    // Neither of these ranges has a gap, so the array has to stay as it was.
    m.missingFrameIds(missing, 7, 7);
    m.missingFrameIds(missing, 1, 3);
    EXPECT_EQ(ints(missing), (Ints{99, 4, 5, 6}));

    const RaMotion empty;
    EXPECT_EQ(empty.frameIdAfter(1, 1), -1);
    EXPECT_EQ(empty.frameIdBefore(1, 1), -1);
    EXPECT_EQ(empty.nextFreeFrameId(1), 2);
}

TEST_F(RaMotionEditTest, NearestFrameId)
{
    // Id 4 is equally far from both frames, so the direction decides: 0 takes the higher id, 1 the
    // lower. Id 5 is nearer to 6 and gives 6 either way, and ids outside the motion give its first
    // or last frame.
    const RaMotion m = motionOf({2, 6});
    EXPECT_EQ(m.nearestFrameId(4, 0), 6);
    EXPECT_EQ(m.nearestFrameId(4, 1), 2);
    EXPECT_EQ(m.nearestFrameId(5, 0), 6);
    EXPECT_EQ(m.nearestFrameId(5, 1), 6);
    EXPECT_EQ(m.nearestFrameId(3, 0), 2);
    EXPECT_EQ(m.nearestFrameId(2, 7), 2);      // an id with a frame needs no direction
    EXPECT_EQ(m.nearestFrameId(-50, 0), 2);
    EXPECT_EQ(m.nearestFrameId(50, 1), 6);
    EXPECT_EQ(RaMotion().nearestFrameId(3, 0), -1);
    // A bad direction ends the process once a tie has to be decided. The death test runs the call
    // in a child process, so this test carries on.
    EXPECT_DEATH(m.nearestFrameId(4, 2), "Invalid search direction.");
}

TEST_F(RaMotionEditTest, FrameRangeOfTimecodes)
{
    // Frames 1, 2, 4 and 5 carry timecode frames 10, 11, 13 and 14; frame 3 is left without any.
    RaMotion m = motionOf({1, 2, 3, 4, 5});
    for (int i = 0; i < 5; ++i)
        if (i != 2)
            m.frames[i]->setTimecode("master", RtPackTimecode(1, 0, 0, 10 + i, 30), 0.0f);
    // The rate is not compared.
    auto r = m.frameRangeOfTimecodes(RtPackTimecode(1, 0, 0, 11, 25), RtPackTimecode(1, 0, 0, 13, 0));
    ASSERT_FALSE(r.isNull);
    EXPECT_EQ(r.get().first, 2);
    EXPECT_EQ(r.get().second, 4);
    // Timecode frame 12 falls in the hole. The first frame at or after it is 4 and the last at or
    // before it is 2, so the pair comes back in reverse order and not as null.
    r = m.frameRangeOfTimecodes(RtPackTimecode(1, 0, 0, 12, 30), RtPackTimecode(1, 0, 0, 12, 30));
    ASSERT_FALSE(r.isNull);
    EXPECT_EQ(r.get().first, 4);   // frame 3 has no timecode
    EXPECT_EQ(r.get().second, 2);
    // Null means that one end found no frame: here each timecode lies before the start, and in the
    // next check each lies after the end.
    EXPECT_TRUE(m.frameRangeOfTimecodes(RtPackTimecode(2, 0, 0, 0, 30), RtPackTimecode(3, 0, 0, 0, 30))
                    .isNull);
    EXPECT_TRUE(m.frameRangeOfTimecodes(RtPackTimecode(0, 0, 0, 0, 30), RtPackTimecode(0, 0, 0, 1, 30))
                    .isNull);
}

TEST_F(RaMotionEditTest, NamesOverAllFrames)
{
    // Names are gathered over all frames, sorted and listed once each, so pose appears once though
    // two frames have it. Passing true leaves out names that begin with $$, which include the tag
    // that holds the take timecode.
    RaMotion m = motionOf({1, 2, 3});
    m.frames[0]->setTag("pose", "a");
    m.frames[0]->setTag("$$hidden", "x");
    m.frames[1]->setTag("cue", "b");
    m.frames[1]->setTag("pose", "c");
    m.frames[2]->setTimecode("take", RtPackTimecode(0, 0, 1, 0, 30), 0.0f);

    std::vector<std::string> all, visible;
    for (const RtStr& s : m.tagNames(false))
        all.push_back(s.c_str());
    for (const RtStr& s : m.tagNames(true))
        visible.push_back(s.c_str());
    EXPECT_EQ(all, (Strings{"$$hidden", "$$tc_take", "cue", "pose"}));
    EXPECT_EQ(visible, (Strings{"cue", "pose"}));

    std::set<RtStr> timecodes;
    // master is listed although no frame here was given such a timecode.
    m.timecodeNames(timecodes);
    EXPECT_EQ(timecodes, (std::set<RtStr>{RtStr("master"), RtStr("take")}));

    m.removeTag("pose");
    EXPECT_TRUE(m.frames[0]->tagValue("pose").isNull());
    EXPECT_STREQ(m.frames[1]->tagValue("cue").c_str(), "b");
    m.removeTag("cue");
    EXPECT_EQ(m.frames[1]->tags, nullptr);   // the emptied list is deleted
}

TEST_F(RaMotionEditTest, RemapValues)
{
    RaMotion m = motionOf({1, 2}, 3);
    // System variables are numbered from 1 here, so number 3 is the value at index 2.
    m.frames[1]->setSysVar(3, 30.0f);
    // Each entry names the old variable that fills that place: the new first value comes from
    // variable 3, giving 30, and the second from variable 1, giving 2. Variable 2 is dropped.
    m.remapValues(array({3, 1}));
    EXPECT_EQ(m.numVars, 2);
    ASSERT_EQ(m.frames[1]->count, 2);
    EXPECT_EQ((*m.frames[1])[0].value, 30.0f);
    EXPECT_EQ((*m.frames[1])[1].value, 2.0f);
}

TEST_F(RaMotionEditTest, DeletingFrames)
{
    struct Case {
        const char* what;
        // Lambdas without captures convert to a plain function pointer, which lets rows with
        // different methods and arguments share one type.
        int (*apply)(RaMotion&);
        // With renumbering, an id drops by the number of deleted ids below it. Deleting 0, 4 and
        // 11 moves frame 3 to 2 and frame 5 to 3. Without renumbering the gaps stay, and both
        // lists are equal.
        Ints ids, origins;
        // The count covers requested ids up to the last frame, whether or not a frame has them.
        // {3, 4, 20} gives 2 because 20 is past frame 10; {0, 4, 11} also gives 2, as 0 counts and
        // 11 does not.
        int returned;
    } cases[] = {
        {"3, 4, 20 renumbered", [](RaMotion& m) { return m.deleteFrames(array({3, 4, 20}), true); },
         {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 5, 6, 7, 8, 9, 10}, 2},
        {"3, 4, 20", [](RaMotion& m) { return m.deleteFrames(array({3, 4, 20}), false); },
         {1, 2, 5, 6, 7, 8, 9, 10}, {1, 2, 5, 6, 7, 8, 9, 10}, 2},
        {"ids without frames still count",
         [](RaMotion& m) { return m.deleteFrames(array({0, 4, 11}), true); },
         {0, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 5, 6, 7, 8, 9, 10}, 2},
        {"nothing listed", [](RaMotion& m) { return m.deleteFrames(array({}), true); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0},
        {"one frame", [](RaMotion& m) { return m.deleteFrame(5, true); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 6, 7, 8, 9, 10}, 1},
        {"one frame past the end", [](RaMotion& m) { return m.deleteFrame(20, true); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0},
        {"keep 4 to 6 renumbered", [](RaMotion& m) { return m.keepFrameRange(4, 6, true); },
         {1, 2, 3}, {4, 5, 6}, 7},
        {"keep 6 to 4", [](RaMotion& m) { return m.keepFrameRange(6, 4, false); },
         {4, 5, 6}, {4, 5, 6}, 7},
        {"keep everything", [](RaMotion& m) { return m.keepFrameRange(1, 10, true); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0},
        {"steps of 4 from 9 down to 1", [](RaMotion& m) { return m.deleteFrameSteps(9, 1, 4, false); },
         {2, 3, 4, 6, 7, 8, 10}, {2, 3, 4, 6, 7, 8, 10}, 3},
        {"steps of 3 renumbered", [](RaMotion& m) { return m.deleteFrameSteps(2, 8, 3, true); },
         {1, 2, 3, 4, 5, 6, 7}, {1, 3, 4, 6, 7, 9, 10}, 3},
        {"even 3 to 9", [](RaMotion& m) { return m.deleteEvenFrames(3, 9, false); },
         {1, 2, 3, 5, 7, 9, 10}, {1, 2, 3, 5, 7, 9, 10}, 3},
        {"odd 2 to 7 renumbered", [](RaMotion& m) { return m.deleteOddFrames(2, 7, true); },
         {1, 2, 3, 4, 5, 6, 7}, {1, 2, 4, 6, 8, 9, 10}, 3},
        {"odd 2 to 2", [](RaMotion& m) { return m.deleteOddFrames(2, 2, true); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0},
        {"even 5 to 5", [](RaMotion& m) { return m.deleteEvenFrames(5, 5, true); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0},
    };
    for (const Case& c : cases) {
        // The operation changes the motion, so each row starts from a new one.
        RaMotion m = range(1, 10);
        EXPECT_EQ(c.apply(m), c.returned) << c.what;
        EXPECT_EQ(idsOf(m), c.ids) << c.what;
        EXPECT_EQ(originsOf(m), c.origins) << c.what;
    }
}

TEST_F(RaMotionEditTest, DeletingHugeRangesWalksOnlyTheFrames)
{
    RaMotion m = range(1, 10);
    // Ids from -2000000000 to the last frame, 10, are counted: 2000000000 + 10 + 1. The rest of
    // the range lies past the last frame and adds nothing.
    EXPECT_EQ(m.deleteFrameSteps(-2000000000, 2000000000, 1, true), 2000000011);
    EXPECT_EQ(m.frames.count, 0);

    RaMotion kept = motionOf({0, 5, 2000000000});
    // The deleted ids are 1 to 4 and 6 to 2000000000, so 4 + 1999999995. Frame 5 drops by the four
    // ids below it and becomes 1.
    EXPECT_EQ(kept.keepFrameRange(5, 5, true), 1999999999);
    EXPECT_EQ(idsOf(kept), (Ints{0, 1}));   // frames below 1 stay
    EXPECT_EQ(originsOf(kept), (Ints{0, 5}));

    RaMotion odd = motionOf({1, 2, 2000000001});
    // The odd ids run from -2147483647 to 2000000001, which makes 4147483648 / 2 + 1. That span
    // does not fit in an int although the count does, so keep the arithmetic wider when changing
    // it.
    EXPECT_EQ(odd.deleteOddFrames(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), false),
              2073741825);
    EXPECT_EQ(idsOf(odd), (Ints{2}));
    EXPECT_EQ(RaMotion().keepFrameRange(1, 2, true), 0);
}

TEST_F(RaMotionEditTest, ReverseFrames)
{
    RaMotion m = range(1, 5);
    // The ids keep their places and the contents swap around the middle, so frames 2 and 4 trade
    // while 3 stays.
    m.reverseFrames(2, 4);
    EXPECT_EQ(idsOf(m), (Ints{1, 2, 3, 4, 5}));
    EXPECT_EQ(originsOf(m), (Ints{1, 4, 3, 2, 5}));

    RaMotion ends = motionOf({1, 5});
    // Ids are mirrored within the range even when its ends have no frames: 5 becomes 2 + 6 - 5 =
    // 3. Frame 1 lies outside and is left alone.
    ends.reverseFrames(2, 6);
    EXPECT_EQ(idsOf(ends), (Ints{1, 3}));

    RaMotion even = range(1, 4);
    even.reverseFrames(1, 4);
    EXPECT_EQ(originsOf(even), (Ints{4, 3, 2, 1}));
    even.reverseFrames(7, 9);
    EXPECT_EQ(idsOf(even), (Ints{1, 2, 3, 4}));
}

TEST_F(RaMotionEditTest, ChangingIds)
{
    RaMotion m = motionOf({1, 2, 4, 5, 9});
    // With true, the new ids are dealt out one per existing frame, so three serve frames 2, 4 and
    // 5. The array is not sorted again: 14 stays ahead of 9.
    m.renumberFrames(2, 5, array({12, 13, 14}), true);
    EXPECT_EQ(idsOf(m), (Ints{1, 12, 13, 14, 9}));

    RaMotion snapped = motionOf({1, 2, 4, 5, 9});
    // With false, the list has one entry per id in the range, gaps included. Ids 3 to 6 map to 30
    // to 33, so frames 4 and 5 get 31 and 32.
    snapped.renumberFrames(3, 6, array({30, 31, 32, 33}), false);
    EXPECT_EQ(idsOf(snapped), (Ints{1, 2, 31, 32, 9}));

    RaMotion shifted = motionOf({1, 2, 4, 5, 9});
    shifted.shiftFrameIds(4, 5, 2);
    EXPECT_EQ(idsOf(shifted), (Ints{1, 2, 6, 7, 9}));
    shifted.shiftFrameIds(1, 8, 1);   // no frame 8
    shifted.shiftFrameIds(1, 9, 0);
    EXPECT_EQ(idsOf(shifted), (Ints{1, 2, 6, 7, 9}));

    RaMotion changed = motionOf({1, 2, 4, 5, 9});
    // Unlike renumbering, this moves the frame to the place its new id calls for, between 5 and 9.
    changed.changeFrameId(2, 7);
    EXPECT_EQ(idsOf(changed), (Ints{1, 4, 5, 7, 9}));
    EXPECT_EQ(originsOf(changed), (Ints{1, 4, 5, 2, 9}));
}

TEST_F(RaMotionEditTest, CopyingAndCombining)
{
    RaMotion m = motionOf({1, 2, 4});
    RaFrame f(4, 1);
    f[0] = 40.0f;
    f.setTag("new", "yes");
    // The contents are copied into the motion, and the result points to the motion's own frame.
    // Changing f.id afterwards therefore leaves the motion untouched.
    RaFrame* replaced = m.replaceFrame(f);
    ASSERT_EQ(replaced, m.frames[2]);
    EXPECT_EQ((*replaced)[0].value, 40.0f);
    EXPECT_STREQ(replaced->tagValue("new").c_str(), "yes");
    f.id = 3;
    // Only an existing id can be replaced; without a frame 3 the result is null and nothing is
    // inserted.
    EXPECT_EQ(m.replaceFrame(f), nullptr);
    EXPECT_EQ(idsOf(m), (Ints{1, 2, 4}));

    RaMotion dest = motionOf({2, 3, 8});
    // Frame 4 is inserted in id order between 3 and 8, while 1 and 9 are outside the range. The
    // source is a temporary, so dest must not depend on it after this statement.
    motionOf({1, 2, 4, 9}).copyFramesInto(2, 5, dest);
    EXPECT_EQ(idsOf(dest), (Ints{2, 3, 4, 8}));
    EXPECT_EQ(originsOf(dest), (Ints{2, 3, 4, 8}));

    RaMotion part;
    motionOf({1, 2, 4, 9}, 3).copyFrameRange(part, 2, 8);
    EXPECT_EQ(idsOf(part), (Ints{2, 4}));
    EXPECT_EQ(part.numVars, 3);
    RaMotion none;
    motionOf({1, 9}).copyFrameRange(none, 2, 8);
    EXPECT_EQ(none.frames.count, 0);

    RaMotion appended;
    // The first frame gets id 10 and the others keep their distance from it, so 5, 6, 8 become 10,
    // 11, 13. The empty motion takes over the variable count.
    appended.appendMotion(motionOf({5, 6, 8}, 2), 10);
    EXPECT_EQ(idsOf(appended), (Ints{10, 11, 13}));
    EXPECT_EQ(appended.numVars, 2);
    // Returns the id given to the first appended frame, one above the last id, or 1 for an empty
    // motion.
    EXPECT_EQ(appended.appendMotionAtEnd(motionOf({3, 4}, 2)), 14);
    EXPECT_EQ(idsOf(appended), (Ints{10, 11, 13, 14, 15}));
    RaMotion fresh;
    EXPECT_EQ(fresh.appendMotionAtEnd(motionOf({3})), 1);
    // The source grows while it is being read, so only the frames present at the start may be
    // copied.
    EXPECT_EQ(fresh.appendMotionAtEnd(fresh), 2);   // a motion appended to itself
    EXPECT_EQ(idsOf(fresh), (Ints{1, 2}));

    RaMotion merged = motionOf({1, 4, 6});
    // The first value of its frame 4 is changed to 44 so that the two frames with id 4 can be told
    // apart after merging.
    RaMotion other = motionOf({2, 4, 9}, 2);
    (*other.frames[1])[0] = 44.0f;
    // Equal ids are both kept. The other motion is left empty, and the target keeps its own
    // variable count of 1.
    merged.mergeMotion(other);
    EXPECT_EQ(idsOf(merged), (Ints{1, 2, 4, 4, 6, 9}));
    EXPECT_EQ(originsOf(merged), (Ints{1, 2, 44, 4, 6, 9}));   // other's first on equal ids
    EXPECT_EQ(other.frames.count, 0);
    EXPECT_EQ(merged.numVars, 1);
}

TEST_F(RaMotionEditTest, AnalyzedFrames)
{
    const RaAnalysisResult r[] = {{7, 1.5f}, {8, 2.5f}, {9, 3.5f}, {10, 4.5f}};
    RaAnalyzedFrame three;
    // The analyzed frame stores pointers to the results, so the array has to outlive it. Only the
    // first three of the four results are used.
    for (int i = 0; i < 3; ++i)
        three.results.append(&r[i]);
    three.frameId = 5;

    // A motion built this way gets one variable per result and a single frame with id 0, not the
    // analyzed frame's id 5.
    const RaMotion single(three);
    EXPECT_EQ(single.format, RaMotion::TextFormat);
    EXPECT_EQ(single.numVars, 3);
    EXPECT_EQ(idsOf(single), (Ints{0}));
    EXPECT_EQ((*single.frames[0])[2].value, 3.5f);

    RaMotion four = motionOf({1}, 4);
    // Three results do not fit four variables, so an error is recorded and the frame is not
    // stored.
    four.shipAnalyzedFrame(three);
    EXPECT_EQ(chain(), (Strings{"The shipped analyzed frame's number of system variables (3) does not "
                                "match the current motion's number of system variables (4)."}));
    EXPECT_EQ(idsOf(four), (Ints{1}));
    // Cleared so that the final check sees only what the later calls record.
    RtGlobalStatus.clear();

    RaMotion m;
    // A motion without frames takes its variable count from the first frame shipped to it.
    m.shipAnalyzedFrame(three);
    EXPECT_EQ(m.numVars, 3);
    EXPECT_EQ(idsOf(m), (Ints{5}));
    const RaAnalysisResult later[] = {{0, -1.0f}, {0, -2.0f}, {0, -3.0f}};
    RaAnalyzedFrame again;
    for (const RaAnalysisResult& x : later)
        again.results.append(&x);
    again.frameId = 5;
    // Id 5 already has a frame, so its values are overwritten. The later ids 2 and 8 are new and
    // are put in at their sorted places.
    m.shipAnalyzedFrame(again);
    EXPECT_EQ(idsOf(m), (Ints{5}));
    EXPECT_EQ((*m.frames[0])[1].value, -2.0f);
    again.frameId = 2;
    m.shipAnalyzedFrame(again);
    again.frameId = 8;
    m.shipAnalyzedFrame(again);
    EXPECT_EQ(idsOf(m), (Ints{2, 5, 8}));
    EXPECT_TRUE(chain().empty());
}

class RaRestripeTest : public RaMotionEditTest {
protected:
    // Frames 1 to 10 at 30 fps carrying 01:00:00:00 on, one frame each.
    void SetUp() override
    {
        // The base class prepares its own state first; then the motion is built anew, so changes
        // made by one test do not reach the next.
        RaMotionEditTest::SetUp();
        motion = range(1, 10);
        for (int i = 0; i < 10; ++i)
            motion.frames[i]->setTimecode("master", RtPackTimecode(1, 0, 0, i, 30), 0.0f);
    }

    // Takes an array index, not an id: index 0 is frame 1. Besides returning the frame part it
    // checks the hour, but not minutes or seconds.
    int frameOf(int index) const
    {
        RtTimecodeParts p;
        RtUnpackTimecode(motion.frames[index]->masterTimecode, p);
        EXPECT_EQ(p.hour, 1);
        return p.frame;
    }

    RaMotion motion;
};

TEST_F(RaRestripeTest, FramesOffTheStripeAreMoved)
{
    // Index 4 is three timecode frames off and index 6 has none, while the other eight still
    // agree. A tolerance of -1 accepts such deviations and fills in the missing timecode.
    motion.frames[4]->masterTimecode = RtPackTimecode(1, 0, 0, 7, 30);
    motion.frames[6]->clearTimecode("master");
    RtStatus status;
    EXPECT_TRUE(motion.restripeTimecode(-1, &status, 30.0f, 30.0f));
    EXPECT_FALSE(status.hasRecords());
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(motion.frames[i]->noMaster) << i;
        EXPECT_EQ(frameOf(i), i) << i;
    }
}

TEST_F(RaRestripeTest, ToleranceIsCheckedBeforeAnyChange)
{
    motion.frames[4]->masterTimecode = RtPackTimecode(1, 0, 0, 6, 30);   // two off
    // Kept to compare the ids after the refused call.
    const RaMotion before(motion);
    RtStatus status;
    EXPECT_FALSE(motion.restripeTimecode(1, &status, 30.0f, 30.0f));
    EXPECT_EQ(RtTest::recorded(status),
              (Strings{"Restripe timecode failed closeness requirement of 1 timecode frame(s)."}));
    EXPECT_EQ(idsOf(motion), idsOf(before));
    EXPECT_EQ(frameOf(4), 6);

    RtStatus wide;
    // The tolerance is inclusive: a deviation of 2 passes with 2 and fails with 1.
    EXPECT_TRUE(motion.restripeTimecode(2, &wide, 30.0f, 30.0f));
    EXPECT_EQ(frameOf(4), 4);

    // With a tolerance of 0 or more a missing timecode is an error, unlike with -1. The message
    // gives the id, 9, for index 8.
    motion.frames[8]->clearTimecode("master");
    RtStatus missing;
    EXPECT_FALSE(motion.restripeTimecode(0, &missing, 30.0f, 30.0f));
    EXPECT_EQ(RtTest::recorded(missing),
              (Strings{"Frame 9 must already have timecode.",
                       "Restripe timecode failed closeness requirement of 0 timecode frame(s)."}));
    EXPECT_TRUE(motion.frames[8]->noMaster);
}

TEST_F(RaRestripeTest, FrameRateAndTimecodeNeeded)
{
    RtStatus status;
    EXPECT_FALSE(motion.restripeTimecode(-1, &status, 30.0f, 0.0f));
    EXPECT_EQ(RtTest::recorded(status), (Strings{"Unable to determine the frame rate of the motion."}));

    // FRAME_RATE stands in for a rate of 0; at 60 fps two frames share a timecode.
    motion.setFrameRate(60.0f);
    RtStatus fromAttribute;
    EXPECT_TRUE(motion.restripeTimecode(-1, &fromAttribute, 30.0f, 0.0f));
    EXPECT_FALSE(fromAttribute.hasRecords());
    // Two indices apart is exactly one timecode frame at 60 fps over a 30 fps timecode, wherever
    // the pairs begin.
    EXPECT_EQ(frameOf(2) - frameOf(0), 1);

    RaMotion bare = range(1, 3);
    RtStatus none;
    EXPECT_FALSE(bare.restripeTimecode(-1, &none, 30.0f, 30.0f));
    EXPECT_EQ(RtTest::recorded(none), (Strings{"At least one frame of the motion must have timecode."}));
    RtStatus empty;
    EXPECT_FALSE(RaMotion().restripeTimecode(-1, &empty, 30.0f, 30.0f));
    EXPECT_EQ(RtTest::recorded(empty), (Strings{"At least one frame of the motion must have timecode."}));

    // Rates a timecode cannot hold are refused, not divided by.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The third argument is the timecode rate. A 0 is refused here even though the motion now has
    // a frame rate attribute, since that attribute replaces only the last argument.
    for (float rate : {0.0f, -30.0f, nan, 1000.0f}) {
        RtStatus bad;
        EXPECT_FALSE(motion.restripeTimecode(-1, &bad, rate, 30.0f)) << rate;
        EXPECT_EQ(RtTest::recorded(bad), (Strings{"Unsupported timecode rate."})) << rate;
    }
    // 0 is left out because it falls back on the attribute; negative and NaN rates do not.
    for (float rate : {-30.0f, nan}) {
        RtStatus bad;
        EXPECT_FALSE(motion.restripeTimecode(-1, &bad, 30.0f, rate)) << rate;
        EXPECT_EQ(RtTest::recorded(bad), (Strings{"Unable to determine the frame rate of the motion."}));
    }
    // The errors went to the status objects passed in, so none may show up here.
    EXPECT_TRUE(chain().empty());
}

TEST_F(RaMotionEditTest, SizeEstimates)
{
    const RaMotion m = motionOf({1, 2, 3}, 5);
    // The expected sizes follow 28 + 4 bytes per variable: 48 for five variables and 144 for three
    // such frames.
    EXPECT_EQ(m.frameSizeEstimate(), 48);
    EXPECT_EQ(m.memoryEstimate(), 144);
    // 4028 bytes times a million frames exceeds the range of a 32-bit int, so the product has to
    // be formed in 64 bits.
    EXPECT_EQ(RaMotionMemoryEstimate(1000, 1000000), int64_t(4028000000));
}

TEST_F(RaMotionEditTest, PickFramesForAnotherRate)
{
    RaMotion in = range(1, 10);
    in.frames[2]->setTag("cue", "x");

    RaMotion half;
    // The output rate comes before the input rate. Output id k takes the input frame nearest to k
    // * input / output, so here ids 1 to 5 take frames 2 to 10 in steps of 2.
    RaMotionPickFrames(half, in, 60.0f, 120.0f);
    EXPECT_EQ(idsOf(half), (Ints{1, 2, 3, 4, 5}));
    EXPECT_EQ(originsOf(half), (Ints{2, 4, 6, 8, 10}));

    RaMotion twice;
    // Halves round up: output 1 maps to 0.5 and takes frame 1, and output 3 maps to 1.5 and takes
    // frame 2.
    RaMotionPickFrames(twice, in, 120.0f, 60.0f);
    EXPECT_EQ(twice.frames.count, 20);
    EXPECT_EQ(originsOf(twice),
              (Ints{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10}));
    // Index 4 is output id 5, which maps to 2.5 and takes frame 3, so the tag comes along with the
    // values.
    EXPECT_STREQ(twice.frames[4]->tagValue("cue").c_str(), "x");

    // Input ids without a frame leave gaps.
    RaMotion gappy = motionOf({2, 3, 6});
    RaMotion picked;
    RaMotionPickFrames(picked, gappy, 30.0f, 30.0f);
    EXPECT_EQ(idsOf(picked), (Ints{2, 3, 6}));

    // Far above the input's rate, the output frames before the first input
    // frame are skipped, not walked one by one.
    RaMotion slow;
    RaMotionPickFrames(slow, motionOf({1000}), 1000.0f, 1.0f);
    // Outputs 999500 to 1000499 all round to input 1000, which gives 1000 frames.
    ASSERT_EQ(slow.frames.count, 1000);
    EXPECT_EQ(slow.frames[0]->id, 999500);
    // The motion still holds the frames of the previous call, so an unchanged count means that
    // nothing was added.
    RaMotionPickFrames(slow, motionOf({1000000000}), 1000000.0f, 1.0f);
    EXPECT_EQ(slow.frames.count, 1000);   // beyond the last output id

    RaMotion nothing;
    RaMotionPickFrames(nothing, RaMotion(), 30.0f, 60.0f);
    EXPECT_EQ(nothing.frames.count, 0);

    // A rate ratio that is 0, negative or not finite picks nothing instead
    // of stepping through frame 0 for ever.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float rates[][2] = {{30.0f, 0.0f}, {30.0f, -60.0f}, {0.0f, 30.0f}, {inf, 30.0f},
                              {30.0f, nan},  {0.0f, 0.0f},    {-30.0f, 30.0f}};
    // Pairs are output rate, then input rate. An infinite output rate gives a ratio of 0, and an
    // output rate of 0 gives one that is not finite.
    for (const auto& r : rates) {
        RaMotion out;
        RaMotionPickFrames(out, in, r[0], r[1]);
        EXPECT_EQ(out.frames.count, 0) << r[0] << " " << r[1];
    }
}

} // namespace
