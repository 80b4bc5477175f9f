/*
 * Checks how a tree of RagAnim nodes answers frame searches, converts frame numbers and places
 * bodies and child animations in space. The fixtures own the motions, mapping and model, and hand
 * bare pointers to the nodes under test. A child's frame plus its frameOffset gives the parent's
 * frame, and a child's placement is applied before that of the body it hangs on. Nodes are linked
 * by address, so the tests unlink them again before they go out of scope.
 */
#include "animgraphics/RagAnim.h"

#include <cmath>

#include <gtest/gtest.h>

#include "animgraphics/tests/RagAnimTestSupport.h"
#include "model/RaMotionGroup.h"

using RagTest::expectNear;
using RagTest::modelWithBodies;
using RagTest::motionWithFrames;
using RagTest::sixDofMap;

namespace {

// Own data frames {3, 5, 9}; a child at offset 10 with {1, 2}.
class FrameTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        own = motionWithFrames({3, 5, 9}, 1);
        childMotion = motionWithFrames({1, 2}, 1);
        root.setMotion(own.get());
        child.setMotion(childMotion.get());
        // Child frames 1 and 2 read as 11 and 12 in the root, so the tree as a whole has data at
        // 3, 5, 9, 11 and 12. The expected numbers in the searches follow from that list.
        child.frameOffset = 10;
        root.addChild(&child);
    }
    void TearDown() override { root.removeChild(&child); }

    // The motions come first because members are destroyed in reverse order: both nodes, which
    // were given bare pointers, are gone before the frames they point to.
    std::unique_ptr<RaMotion> own, childMotion;
    RagAnim root, child;
};

} // namespace

TEST_F(FrameTree, SearchesOverTheTree)
{
    EXPECT_EQ(root.firstFrameInTree(), 3);
    EXPECT_EQ(root.lastFrameInTree(), 12);
    EXPECT_TRUE(root.hasFramesInTree());
    EXPECT_EQ(root.prevDataFrameInTree(11), 9);
    EXPECT_EQ(root.countDataFramesInTree(4, 11), 3);
    // Two steps from 5 go to 9 and then to the child's 11. A start without data, such as 4, gives
    // -1 even for zero steps.
    EXPECT_EQ(root.stepDataFramesInTree(5, 2), 11);
    EXPECT_EQ(root.stepDataFramesInTree(4, 0), -1);
    EXPECT_TRUE(root.hasDataAtInTree(12));
    EXPECT_FALSE(root.hasDataAtInTree(10));
    // Frames 5 and 9 are both two away from 7. The tie goes to the later one by default and to the
    // earlier one with direction 1.
    EXPECT_EQ(root.nearestDataFrameInTree(7), 9);
    EXPECT_EQ(root.nearestDataFrameInTree(7, 1), 5);
    EXPECT_EQ(root.nearestOwnDataFrame(10), 9);
    EXPECT_TRUE(root.hasDataFramesIn(10, 11));
    EXPECT_FALSE(root.hasDataFramesIn(10, 10));
    EXPECT_EQ(root.firstFrameOfChildren(), 11);

    RagAnim empty;
    EXPECT_FALSE(empty.hasFramesInTree());
    EXPECT_EQ(empty.countDataFramesInTree(1, 100), 0);
}

TEST_F(FrameTree, TieWithAnUnknownDirectionAborts)
{
    EXPECT_DEATH(root.nearestDataFrameInTree(7, 2), "Invalid search direction.");
}

TEST_F(FrameTree, FramesBetweenAncestorAndDescendant)
{
    EXPECT_EQ(RagFrameInDescendant(&root, &child, 25), 15);
    EXPECT_EQ(root.frameFromDescendant(&child, 15), 25);
    EXPECT_EQ(root.frameFromDescendant(&root, 15), 15);
    EXPECT_EQ(root.frameInSubtree(&child, 25), 25);
    RagAnim stranger;
    EXPECT_EQ(root.frameInSubtree(&stranger, 25), -1);

    RagAnim a, b;
    a.frameOffset = 2;
    b.frameOffset = 5;
    root.addChild(&a);
    root.addChild(&b);
    // Siblings convert through the common ancestor: 12.75 + 2 = 14.75 in the root, then 14.75 - 5
    // = 9.75 in b. The float form keeps the fraction.
    EXPECT_FLOAT_EQ(RagConvertFrameF(&root, &a, 12.75f, &b), 9.75f);
    EXPECT_EQ(RagConvertFrame(&root, &a, 12, &b), 9);
    EXPECT_FLOAT_EQ(RagFrameInDescendantF(&root, &b, 7.5f), 2.5f);
    root.removeChild(&a);
    root.removeChild(&b);

    root.setFrame(4);
    child.frameOffset = 3;
    // Frame 4 of the root with offset 3 is the child's frame 1. With offset 4 the difference is 0,
    // which ends up as -1.
    child.syncFrameToParent();
    EXPECT_EQ(child.frame(), 1);
    child.frameOffset = 4;
    child.syncFrameToParent();
    EXPECT_EQ(child.frame(), -1);
}

TEST_F(FrameTree, MotionTreeSavedAndRestored)
{
    RaMotionGroup saved;
    saved.setMotion(*own);
    saved.children.resize(1);
    saved.children[0]->setMotion(*childMotion);
    // frameInNode is not shifted: the child's frame 2 meets a missing saved frame 12.
    EXPECT_FALSE(root.motionTreeEqualAt(saved, 12, 12));
    EXPECT_TRUE(root.motionTreeEqualAt(saved, 5, 5));

    // Entries of frames go by position, so entry 1 is frame 5. The edit shows that the saved group
    // keeps its own values.
    own->frames[1]->setSysVar(1, 4.0f);
    EXPECT_FALSE(root.motionTreeEqualAt(saved, 5, 5));
    root.restoreMotionTreeFrame(saved, 5, 5);
    EXPECT_EQ(own->findFrame(5)->sysVar(1), 0.0f);
    EXPECT_TRUE(root.motionTreeEqualAt(saved, 5, 5));

    own->frames[0]->setSysVar(1, 7.0f);
    childMotion->frames[0]->setSysVar(1, 7.0f);
    root.assignMotionTree(saved);
    EXPECT_EQ(own->findFrame(3)->sysVar(1), 0.0f);
    EXPECT_EQ(childMotion->findFrame(1)->sysVar(1), 0.0f);
    // This looks at the root's own motion, so it is 9 although the child's data reaches 12.
    EXPECT_EQ(root.lastFrame(), 9);
}

TEST(RagAnimTree, QueriesAndCounts)
{
    RagAnim root, a, b, grand;
    auto model = modelWithBodies({1});
    EXPECT_TRUE(root.isEmptyTree());
    root.addChild(&a);
    root.setModel(model.get());
    root.addBodyChild(1, &b);
    b.addChild(&grand);
    EXPECT_FALSE(root.isEmptyTree());
    EXPECT_EQ(root.descendantCount(false), 2);
    EXPECT_EQ(root.descendantCount(true), 3);
    EXPECT_TRUE(grand.isDescendantOf(&root));
    EXPECT_FALSE(root.isDescendantOf(&grand));
    EXPECT_EQ(b.indexInParent(), 1);
    EXPECT_EQ(root.indexInParent(), -1);
    EXPECT_TRUE(root.hasChildOnBody());
    EXPECT_FALSE(b.hasChildOnBody());
    EXPECT_EQ(root.bodyChildAnimCount(), 1);
    EXPECT_TRUE(root.anyBodyHasChildAnims());
    // No polygon was added to the model; the child on body 1 is enough to count as something to
    // draw.
    EXPECT_TRUE(root.anyBodyHasDrawables());
    EXPECT_TRUE(root.ownsBodyInTree(model->body(1)));
    EXPECT_FALSE(a.ownsBodyInTree(model->body(1)));
    EXPECT_FALSE(root.hasAnimatedModelInTree());

    root.setShowBones(false, false);
    root.forEachChild(&RagAnim::setShowBones, true);
    EXPECT_TRUE(a.showBones);
    EXPECT_TRUE(grand.showBones);
    EXPECT_FALSE(root.showBones);
    b.removeChild(&grand);
    root.removeBodyChild(1, &b);
    root.removeChild(&a);
}

// Body 1 at (1, 0, 0) driven by six variables, body 2 under it at (0, 2, 0)
// scaled by 2.
class BodyTransforms : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = modelWithBodies({1});
        RagBody* b2 = model->addChildBody(model->body(1), 2);
        model->body(1)->localMatrix.setTranslation(1, 0, 0);
        b2->localMatrix.setTranslation(0, 2, 0);
        b2->scale_ = 2.0f;
        mapping.addBodyMap(sixDofMap(1, 1));
        // Frame 1 moves body 1 by (0, 0, 5); frame 2 by (3, 0, 0).
        motion = motionWithFrames({1, 2}, 6);
        motion->frames[0]->setSysVar(3, 5.0f);
        motion->frames[1]->setSysVar(1, 3.0f);
        anim.setModel(model.get());
        anim.setMapping(&mapping);
        anim.setMotion(motion.get());
    }

    std::unique_ptr<RagModel> model;
    RaMapping mapping;
    std::unique_ptr<RaMotion> motion;
    RagAnim anim;
};

TEST_F(BodyTransforms, BodyMatricesAtFrames)
{
    RtCoordSystem m;
    for (int f : {1, 2}) {
        RagAnim::bodyModelMatrixAtFrame(m, motion->findFrame(f), &mapping, model->body(0), true);
        EXPECT_EQ(m, RtCoordSystem()) << f;
    }
    RtPoint p;
    // Scale 2 turns (1, 0, 0) into (2, 0, 0), body 2's offset makes it (2, 2, 0), and body 1 with
    // the frame's shift gives (3, 2, 5). The inverse calls undo this; a vector skips the
    // translations and is just halved.
    RagBodyPointToModel(p, motion->findFrame(1), &mapping, model->body(2), RtPoint(1, 0, 0));
    expectNear(p, 3, 2, 5);
    RagModelPointToBody(p, motion->findFrame(1), &mapping, model->body(2), RtPoint(3, 2, 5));
    expectNear(p, 1, 0, 0);
    RagModelVectorToBody(p, motion->findFrame(1), &mapping, model->body(2), RtPoint(2, 0, 0));
    expectNear(p, 1, 0, 0);
    RagStaticBodyToModel(p, model->body(2), RtPoint(1, 0, 0));
    expectNear(p, 3, 2, 0);

    RagAnim::bodyModelMatrixAtFrame(m, motion->findFrame(2), &mapping, model->body(1), false);
    expectNear(m.translation(), 1, 0, 0);
    anim.bodyMatrixAt(m, 1, 2, nullptr);
    expectNear(m.translation(), 4, 0, 0);
    // The motion has no frame 7, and the result is the identity, not the static placement (1, 0,
    // 0).
    anim.bodyMatrixAt(m, 1, 7, nullptr);
    EXPECT_EQ(m, RtCoordSystem());

    anim.setFrame(1);
    bool ok = false;
    anim.modelPointToBody(p, model->body(1), RtPoint(1, 0, 5), ok);
    EXPECT_TRUE(ok);
    expectNear(p, 0, 0, 0);
    // Frame 4 is missing as well: ok turns false, and the input (9, 9, 9) is not passed through as
    // a result.
    anim.setFrame(4);
    anim.modelPointToBody(p, model->body(1), RtPoint(9, 9, 9), ok);
    EXPECT_FALSE(ok);
    expectNear(p, 0, 0, 0);
    anim.bodyMatrixNow(m, 1, true);
    EXPECT_EQ(m, RtCoordSystem());

    RtDArray<RtCoordSystem> matrices;
    RtDArray<bool> visited;
    // Body 2 builds on its parents, so the entries of bodies 0 and 1 are filled and marked on the
    // way.
    anim.computeBodyMatrix(model->body(2), motion->findFrame(1), matrices, visited);
    ASSERT_EQ(matrices.count, 3);
    EXPECT_TRUE(visited[0] && visited[1] && visited[2]);
    RtTransformPoint(p, RtPoint(1, 0, 0), matrices[2]);
    expectNear(p, 3, 2, 5);
}

TEST_F(BodyTransforms, PlacementOfChildrenInAncestors)
{
    RagAnim child, grand;
    child.coordSystem.setTranslation(0, 10, 0);
    grand.coordSystem.setTranslation(0, 0, 100);
    anim.addBodyChild(1, &child);
    child.addChild(&grand);
    anim.setFrame(2);

    RtCoordSystem m;
    anim.matrixFromDescendant(m, &anim);
    EXPECT_EQ(m, RtCoordSystem());
    // The path adds 100 in z from grand, 10 in y from child, and 1 + 3 in x from body 1 at frame
    // 2.
    anim.matrixFromDescendant(m, &grand);
    expectNear(m.translation(), 4, 10, 100);
    anim.matrixFromDescendantNow(m, &grand);
    expectNear(m.translation(), 4, 10, 100);
    // The child shows its own frame 1: the parent's frame 1 with offset 0.
    anim.matrixFromDescendantAt(m, &grand, 1, nullptr);
    expectNear(m.translation(), 1, 10, 105);
    RtPoint p;
    anim.pointToDescendant(p, &grand, RtPoint(4, 10, 100));
    expectNear(p, 0, 0, 0);
    child.removeChild(&grand);
    anim.removeBodyChild(1, &child);

    // The descendant's own placement is left out, those above it are not.
    RagAnim top, mid;
    mid.coordSystem.setTranslation(0, 0, 1000);
    anim.coordSystem.setTranslation(50, 0, 0);
    top.addChild(&mid);
    mid.addChild(&anim);
    // Body 1 at frame 1 gives (1, 0, 5) and mid adds 1000 in z; an x of 51 would mean that anim's
    // own placement had been counted.
    top.bodyMatrixInAncestor(m, 1, &anim, 1);
    expectNear(m.translation(), 1, 0, 1005);
    mid.removeChild(&anim);
    top.removeChild(&mid);
}

TEST(RagAnimTransforms, ComposeAndDecompose)
{
    RtCoordSystem m;
    RagComposeMatrixFromAngles(m, RtPoint(1, 2, 3), RtPoint(0.3f, -0.2f, 1.1f), RtPoint(2, 2, 2));
    RtPoint t, angles, scale;
    RagDecomposeMatrix(t, angles, scale, m);
    expectNear(scale, 2, 2, 2);
    expectNear(t, 1, 2, 3);
    expectNear(angles, 0.3f, -0.2f, 1.1f);

    RtCoordSystem again;
    RtRotMatrix r;
    r.preRotateZ(0.5f);
    RagComposeMatrix(again, RtPoint(0, 0, 0), r, RtPoint(1, 3, 1));
    RagDecomposeMatrix(t, angles, scale, again);
    expectNear(scale, 1, 3, 1);
    expectNear(angles, 0, 0, 0.5f);

    // A matrix of zeros has axes of length 0, which cannot be normalised by dividing, yet the
    // angles must still be numbers.
    RtCoordSystem zero(0.0f);
    RagDecomposeMatrix(t, angles, scale, zero);
    EXPECT_FALSE(std::isnan(angles.x) || std::isnan(angles.y) || std::isnan(angles.z));
    EXPECT_FLOAT_EQ(RagVectorLength(RtPoint(3, 4, 0)), 5.0f);
}
