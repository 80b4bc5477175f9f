/*
 * Checks that a tree of motion groups owns its data, so that copying, assigning or clearing one
 * tree leaves the others intact. The copy tests fill a tree with buildTree, pass it through a
 * constructor or an assignment, and let expectTree recognise the result by its frame counts 1, 2
 * and 4.
 */
#include "model/RaMotionGroup.h"

#include <gtest/gtest.h>

#include "model/RaMotion.h"

namespace {

RaMotion motionOfFrames(int numFrames)
{
    return RaMotion(2, numFrames);
}

// A root with a motion of 1 frame, two children (2 and 3 frames, the
// second without a motion) and a grandchild of 4 frames under the first.
void buildTree(RaMotionGroup& root)
{
    root.setMotion(motionOfFrames(1));
    // The children are used right after resize, which therefore has to supply real groups and not
    // null pointers.
    root.children.resize(2);
    root.children[0]->setMotion(motionOfFrames(2));
    root.children[0]->children.resize(1);
    root.children[0]->children[0]->setMotion(motionOfFrames(4));
}

// A failed ASSERT leaves only this helper; the calling test carries on.
void expectTree(const RaMotionGroup& root)
{
    ASSERT_NE(root.motion, nullptr);
    EXPECT_EQ(root.motion->frames.count, 1);
    ASSERT_EQ(root.children.count, 2);
    ASSERT_NE(root.children[0]->motion, nullptr);
    EXPECT_EQ(root.children[0]->motion->frames.count, 2);
    EXPECT_EQ(root.children[1]->motion, nullptr);
    EXPECT_EQ(root.children[1]->children.count, 0);
    ASSERT_EQ(root.children[0]->children.count, 1);
    ASSERT_NE(root.children[0]->children[0]->motion, nullptr);
    EXPECT_EQ(root.children[0]->children[0]->motion->frames.count, 4);
}

TEST(RaMotionGroup, NewGroupsAreEmpty)
{
    const RaMotionGroupRef ref;
    ASSERT_NE(ref.group, nullptr);
    EXPECT_EQ(ref->motion, nullptr);
    EXPECT_EQ(ref->children.count, 0);
}

TEST(RaMotionGroup, CopiesAreDeepAndIndependent)
{
    // Held by pointer so that it can be destroyed before the copies are checked; a copy sharing
    // its motions or children would then dangle.
    RaMotionGroupRef* original = new RaMotionGroupRef;
    buildTree(**original);
    RaMotionGroupRef copy(*original);
    RaMotionGroupRef fromGroup(**original);
    RaMotionGroupRef assigned;
    assigned = *original;
    RaMotionGroupRef assignedGroup;
    assignedGroup = **original;
    EXPECT_NE(copy->children[0]->children[0]->motion,
              (*original)->children[0]->children[0]->motion);
    delete original;

    for (const RaMotionGroupRef* ref : {&copy, &fromGroup, &assigned, &assignedGroup})
        expectTree(**ref);

    RaMotionGroup group(*copy);
    copy->clear();
    EXPECT_EQ(copy->motion, nullptr);
    EXPECT_EQ(copy->children.count, 0);
    expectTree(group);
}

TEST(RaMotionGroup, AssignmentReplacesWhatTheTargetHeld)
{
    RaMotionGroup source;
    buildTree(source);
    RaMotionGroup target;
    // Nine frames and five children differ from the source's one and two, so leftovers would show
    // up in expectTree.
    target.setMotion(motionOfFrames(9));
    target.children.resize(5);
    target = source;
    expectTree(target);

    RaMotionGroup bare;
    target = bare;
    EXPECT_EQ(target.motion, nullptr);
    EXPECT_EQ(target.children.count, 0);

    // Assigning a group to itself, or a group from below it, keeps it whole.
    target = source;
    RaMotionGroupRef self;
    *self = source;
    const RaMotionGroupRef& alias = self;
    self = alias;
    expectTree(*self);
    // The right-hand side is part of the tree being replaced, so its contents must be taken before
    // the old children go. The 2-frame child becomes the root and the 4-frame grandchild its only
    // child.
    target = *target.children[0];
    ASSERT_NE(target.motion, nullptr);
    EXPECT_EQ(target.motion->frames.count, 2);
    ASSERT_EQ(target.children.count, 1);
    EXPECT_EQ(target.children[0]->motion->frames.count, 4);
}

TEST(RaMotionGroup, MotionIsACopy)
{
    RaMotion m = motionOfFrames(3);
    RaMotionGroup group;
    group.setMotion(m);
    m.frames[0]->id = 40;
    EXPECT_EQ(group.motion->frames[0]->id, 1);
    group.setMotion(motionOfFrames(5));
    EXPECT_EQ(group.motion->frames.count, 5);
    group.deleteMotion();
    EXPECT_EQ(group.motion, nullptr);
    // Deleting again with no motion left must be harmless.
    group.deleteMotion();
}

} // namespace
