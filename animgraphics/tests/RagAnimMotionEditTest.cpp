/*
 * Checks motion edits (cuts, blends, transforms, retiming, baking, snapshots) on small models
 * against values that can be worked out by hand. A RagAnim is given pointers to a model, a mapping
 * and a motion that the test owns; an edit then either changes the bound motion or writes to a
 * separate motion or group. Many motions carry the frame id in variable 1, so a result shows which
 * source position it was read from. Long edits report frames to a progress callback, and a false
 * return from it makes the edit return false. Trees of anims are edited together, with frameOffset
 * relating child frames to parent frames.
 */
#include "animgraphics/RagAnim.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/tests/RagAnimTestSupport.h"
#include "model/RaMotionGroup.h"

using RagTest::modelWithBodies;
using RagTest::motionWithFrames;
using RagTest::sixDofMap;

namespace {

// Builds frames 1..count with variable 1 equal to the frame id and the other variables left as
// RaFrame makes them. A blended value therefore tells which frames went into it and with what
// weights.
std::unique_ptr<RaMotion> rampMotion(int count, int numVars)
{
    std::unique_ptr<RaMotion> m(new RaMotion);
    for (int id = 1; id <= count; ++id) {
        RaFrame f(id, numVars);
        f.setSysVar(1, float(id));
        m->appendFrame(f);
    }
    m->setNumVars(numVars);
    return m;
}

// Source frame 30 is laid on frame 10, so from there on frame id takes its data from id + 20.
// Frames 1..10 stay, 11..14 are a mix, and from 15 the source stands alone. The same cut has to
// reach the child anim's motion.
TEST(RagMotionSplice, CutWithCrossfadeMovesAndBlends)
{
    auto model = modelWithBodies({1});
    RaMapping mapping;
    mapping.addBodyMap(sixDofMap(1, 1));
    auto motion = rampMotion(100, 6);
    auto childMotion = rampMotion(100, 6);
    RagAnim anim(model.get(), &mapping, motion.get(), nullptr);
    RagAnim child(model.get(), &mapping, childMotion.get(), nullptr);
    anim.addChild(&child);
    RtList<RagSpliceRecord> records;
    std::vector<int> seen;
    // The lambda captures nothing, so it can be passed like a plain function; the vector it fills
    // travels through the void* argument instead.
    auto progress = [](RagAnim*, RaMotion*, void* data, int frame) {
        static_cast<std::vector<int>*>(data)->push_back(frame);
        return true;
    };
    EXPECT_TRUE(cutWithCrossfade(&anim, 10, 15, 30, progress, &seen, nullptr, &records));
    for (RaMotion* m : {motion.get(), childMotion.get()}) {
        // The cut drops 30 - 10 = 20 frames, so 100 become 80 and the last one holds what was
        // frame 100.
        ASSERT_EQ(m->frames.count, 80);
        for (int i = 0; i < 80; ++i) {
            int id = i + 1;
            // The blend weight is (id - 10) / 5. At frame 12 it is 0.4: 12 x 0.6 + 32 x 0.4 = 20,
            // the same as 12 + 20 x 2 / 5.
            float want = id <= 10 ? id : id < 15 ? id + 20.0f * (id - 10) / 5.0f : id + 20.0f;
            EXPECT_EQ(m->frames[i]->id, id);
            EXPECT_NEAR(m->frames[i]->sysVar(1), want, 1e-4) << "frame " << id;
        }
    }
    // The lookup through the anim has to follow the shortened motion: it returns the new frame 80,
    // and null for 81, which existed before the cut.
    EXPECT_EQ(anim.frameAt(80), motion->findFrame(80));
    EXPECT_EQ(anim.frameAt(81), nullptr);
    // Only the blended frames are reported, first for the parent and then for the child. Frame 15
    // is not among them, as its weight is already 1.
    EXPECT_EQ(seen, (std::vector<int>{11, 12, 13, 14, 11, 12, 13, 14}));
    std::vector<RagAnim*> order;
    for (RtDLListNode* n = records.firstNode(); n; n = n->next) {
        const RagSpliceRecord& r = *static_cast<RagSpliceRecord*>(n->data);
        order.push_back(r.anim);
        EXPECT_EQ(r.cutStart, 10);
        EXPECT_EQ(r.cutEnd, 15);
        EXPECT_EQ(r.sourceStart, 30);
        EXPECT_EQ(r.sourceEnd, 35);
        // The cut is made in place, so the anim that was cut is also the target.
        EXPECT_EQ(r.target, r.anim);
    }
    // The loop copied the anim pointers out of the records, so the order can still be compared
    // once the records are gone.
    records.deleteAll();
    EXPECT_EQ(order, (std::vector<RagAnim*>{&anim, &child}));
    // child is declared after anim and so is destroyed first; the link between them is removed
    // while both still exist.
    anim.removeChild(&child);
}

// Covers a source that runs out before or during the cross-fade, and a callback that refuses. The
// head has 3 variables per frame and the source 6, and the result takes the larger number even
// where its frames come from the head alone. The same out motion serves all three calls, so each
// call must replace what the last one left.
TEST(RagMotionSplice, EdgesOfTheSource)
{
    auto head = rampMotion(20, 3);
    auto source = rampMotion(10, 6);
    RaMapping mapping;
    RaMotion out;
    // Source start past the source's end: only the head.
    EXPECT_TRUE(splice(*head, 5, 8, *source, 12, mapping, out, nullptr, nullptr, nullptr, nullptr));
    ASSERT_EQ(out.frames.count, 5);
    EXPECT_EQ(out.numVars, 6);
    EXPECT_EQ(out.frames[4]->id, 5);
    EXPECT_EQ(out.frames[4]->count, 6);
    // The source ends inside the cross-fade: it stops there.
    EXPECT_TRUE(splice(*head, 5, 10, *source, 8, mapping, out, nullptr, nullptr, nullptr, nullptr));
    ASSERT_EQ(out.frames.count, 7);
    // Frame 5 lies on source frame 8, so frame 7 lies on 10, the last one there is. Its weight is
    // (7 - 5) / 5 = 0.4, giving 8.2.
    EXPECT_NEAR(out.frames[6]->sysVar(1), 7.0f * 0.6f + 10.0f * 0.4f, 1e-4);
    // A refusing callback stops at the first blended frame.
    auto refuse = [](RagAnim*, RaMotion*, void*, int) { return false; };
    EXPECT_FALSE(splice(*head, 5, 10, *source, 2, mapping, out, refuse, nullptr, nullptr, nullptr));
    // The five head frames are already in out when the refusal comes, so a false result leaves a
    // partial motion here.
    EXPECT_EQ(out.frames.count, 5);
}

// One body under the root, driven by variables 1..6, with data at frames 1, 2, 3, 5, 6 and 8. The
// gaps at 4 and 7 make an edit that confuses a frame id with an index into the frames visible.
class MotionEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = modelWithBodies({1});
        mapping.addBodyMap(sixDofMap(1, 1));
        motion = motionWithFrames({1, 2, 3, 5, 6, 8}, 6, {1.0f, 2.0f, 3.0f, 0.1f, 0.2f, 0.3f});
        anim.setModel(model.get());
        anim.setMapping(&mapping);
        anim.setMotion(motion.get());
    }

    std::unique_ptr<RagModel> model;
    RaMapping mapping;
    std::unique_ptr<RaMotion> motion;
    // Being declared last, anim is destroyed before the model, mapping and motion it points to.
    RagAnim anim;
};

// Starts with an identity transform over the whole range, which must give back the same variables
// after the trip through matrices. Then two translations by 10 are applied on separate ranges, one
// on each side of the body's matrix, and the poses are compared as matrices.
TEST_F(MotionEdit, TransformsOnlyTheDataFramesOfTheRange)
{
    RaMotion before(*motion);
    RagBody* body = model->body(1);
    anim.transformBodyMotion(body, RtCoordSystem(), 1, 8, true);
    for (int i = 0; i < motion->frames.count; ++i)
        for (int v = 1; v <= 6; ++v)
            EXPECT_NEAR(motion->frames[i]->sysVar(v), before.frames[i]->sysVar(v), 1e-4);

    RtCoordSystem shift;
    shift.setTranslation(10.0f, 0.0f, 0.0f);
    anim.transformBodyMotion(body, shift, 3, 6, true);
    anim.postTransformBodyMotion(body, shift, 8, 8, false);
    // M x D moves along x in the body's rotated axes; D x M along model x.
    struct Case {
        int frame;
        // Expected distance between the old and new position; 0 for frames outside both edited
        // ranges.
        float shift;
        // Set where the displacement must also lie along model x. Frames 3, 5 and 6 move along the
        // body's own rotated x axis, so just the length, which a rotation does not change, is
        // compared.
        bool along;
    } cases[] = {{1, 0, true}, {2, 0, true}, {3, 10, false}, {5, 10, false}, {6, 10, false}, {8, 10, true}};
    for (const Case& c : cases) {
        RtCoordSystem now, old;
        RagBodyDofMatrix(now, motion->findFrame(c.frame), &mapping, body);
        RagBodyDofMatrix(old, before.findFrame(c.frame), &mapping, body);
        RtPoint d = now.translation() - old.translation();
        EXPECT_NEAR(RtVectorLength(d), c.shift, 1e-3) << c.frame;
        if (c.along) {
            EXPECT_NEAR(d.x, c.shift, 1e-3) << c.frame;
        }
        // The shift has no rotation, so the orientation must come through unchanged whichever side
        // it was multiplied on.
        RtRotMatrix a = now.getRotation(), b = old.getRotation();
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(a.m[i], b.m[i], 1e-4) << c.frame;
    }
}

// With a single mapped body under the root the mean is that body's own translation, (1, 2, 3).
// With no body mapped there is nothing to average, and the result is the origin.
TEST_F(MotionEdit, MeanRootPosition)
{
    RtPoint p = anim.meanRootPosition(2);
    EXPECT_NEAR(p.x, 1.0f, 1e-5);
    EXPECT_NEAR(p.y, 2.0f, 1e-5);
    EXPECT_NEAR(p.z, 3.0f, 1e-5);
    RaMapping none;
    anim.setMapping(&none);
    p = anim.meanRootPosition(2);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
}

// Frames 1 and 8 serve as keys and the data frames between them are overwritten. The weight goes
// by frame id, not by position in the list: x runs from 1 to 8 over 7 steps, so frame 5 gets 1 + 7
// x 4 / 7 = 5 although it is the fourth frame stored.
TEST_F(MotionEdit, InterpolateBodyBetweenKeys)
{
    motion->findFrame(8)->setSysVar(1, 8.0f);
    interpolateBody(*motion, 1, 8, anim.bodyMap(1), nullptr);
    struct Case {
        int frame;
        float x;
    } cases[] = {{1, 1.0f}, {2, 2.0f}, {3, 3.0f}, {5, 5.0f}, {6, 6.0f}, {8, 8.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(motion->findFrame(c.frame)->sysVar(1), c.x, 1e-4) << c.frame;
}

} // namespace

namespace {

// Moves a parent and its child by one shift, given in the parent's frame numbers. Each motion may
// change just where its own frames fall in that range.
TEST_F(MotionEdit, RootAndTreeTransforms)
{
    auto childModel = modelWithBodies({1});
    auto childMotion = motionWithFrames({1, 2, 3, 4, 5, 6, 7, 8}, 6);
    RagAnim child;
    child.setModel(childModel.get());
    child.setMapping(&mapping);
    child.setMotion(childMotion.get());
    // A child frame is the parent's frame minus this offset, so the parent's range 3..6 becomes
    // 1..4 in the child.
    child.frameOffset = 2;
    // The child sits 5 units up in its parent. A pure translation like this does not turn the
    // shift, so the child's x must change by the same 4 units.
    child.coordSystem.setTranslation(0.0f, 5.0f, 0.0f);
    anim.addChild(&child);
    RaMotion before(*motion);

    RtCoordSystem shift;
    shift.setTranslation(4.0f, 0.0f, 0.0f);
    anim.transformTreeMotions(shift, 3, 6);
    for (int i = 0; i < motion->frames.count; ++i) {
        int id = motion->frames[i]->id;
        float dx = id >= 3 && id <= 6 ? 4.0f : 0.0f;
        EXPECT_NEAR(motion->frames[i]->sysVar(1) - before.frames[i]->sysVar(1), dx, 1e-3) << id;
        EXPECT_NEAR(motion->frames[i]->sysVar(2), before.frames[i]->sysVar(2), 1e-3) << id;
    }
    // The child's frames 1..4 are the parent's 3..6.
    for (int id = 1; id <= 8; ++id)
        EXPECT_NEAR(childMotion->findFrame(id)->sysVar(1), id <= 4 ? 4.0f : 0.0f, 1e-3) << id;
    anim.removeChild(&child);
}

// Applies a quarter turn about z with the root's own position as the pivot. About the model origin
// the same turn would carry the root from (1, 2, 3) to a place about 3.2 units away, so the
// unchanged position shows which pivot was used.
TEST_F(MotionEdit, TurnAboutTheRootKeepsItsPosition)
{
    RtCoordSystem turn;
    turn(0, 0) = 0.0f;
    turn(0, 1) = 1.0f;
    turn(1, 0) = -1.0f;
    turn(1, 1) = 0.0f;
    RaMotion before(*motion);
    anim.transformRootsAbout(turn, 2, 2, 2);
    RtCoordSystem now, old;
    RagBodyDofMatrix(now, motion->findFrame(2), &mapping, model->body(1));
    RagBodyDofMatrix(old, before.findFrame(2), &mapping, model->body(1));
    EXPECT_LT(RtVectorLength(now.translation() - old.translation()), 1e-3);
    // Guards against an edit that does nothing, which would also keep the position.
    EXPECT_GT(std::fabs(now(0, 0) - old(0, 0)), 0.1f);
    EXPECT_EQ(*motion->findFrame(3), *before.findFrame(3));
}

TEST_F(MotionEdit, RetimingWrappers)
{
    // Frames 1..11 span 10 steps. A rate of 1 at both ends keeps the 11 frames; a rate of 2 halves
    // the steps to 5, which takes 6 frames.
    EXPECT_EQ(RagAnim::retimedLength(1, 11, 1.0f, 1.0f), 11);
    EXPECT_EQ(RagAnim::retimedLength(1, 11, 2.0f, 2.0f), 6);
    RaMotion out;
    int calls = 0;
    // Returns false if it is handed a null anim, so the successful result below also shows that
    // the anim reaches the callback.
    auto count = [](RagAnim* a, RaMotion*, void* data, int) {
        ++*static_cast<int*>(data);
        return a != nullptr;
    };
    EXPECT_TRUE(anim.retimeSectionWithCurve(1, 8, 15, out, nullptr, count, &calls));
    EXPECT_GT(calls, 0);
    auto refuse = [](RagAnim*, RaMotion*, void*, int) { return false; };
    RaMotion stopped;
    EXPECT_FALSE(anim.retimeSection(1, 8, 15, stopped, refuse, 1.0f, 1.0f, nullptr));
}

} // namespace

namespace {

using RagTest::expectNear;

// Maps 0 to 0 and 1 to 1, so the ends of a range stay put while positions inside it are pulled
// towards the start: halfway becomes a quarter.
struct Square : RagEasing {
    float ease(float t, int) const override { return t * t; }
};

// Refuses at the first progress call, to see what an interrupted edit leaves behind.
bool refuseAll(RagAnim*, RaMotion*, void*, int)
{
    return false;
}

// Compares the 16 elements with one absolute tolerance, for rotation and translation alike, and
// names the frame on failure.
void expectMatrixNear(const RtCoordSystem& a, const RtCoordSystem& b, float tolerance, int frame)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i << ", frame " << frame;
}

// A chain: body 1 under the root at the origin, body 2 under body 1 two
// units up its y axis; both driven by six variables (1..6 and 7..12).
class ChainEdit : public ::testing::Test {
protected:
    // Several variables of both bodies grow with the frame id, so the poses differ from frame to
    // frame. At frame 3, for example, x is 3, variable 5 is 0.15 and variable 9 is 0.3. An edit
    // that reads the wrong frame then shows up in the result.
    void SetUp() override
    {
        model = modelWithBodies({1});
        RagBody* b2 = model->addChildBody(model->body(1), 2);
        b2->localMatrix.setTranslation(0.0f, 2.0f, 0.0f);
        mapping.addBodyMap(sixDofMap(1, 1));
        mapping.addBodyMap(sixDofMap(2, 7));
        motion.reset(new RaMotion);
        for (int id : {1, 2, 3, 5, 6, 8}) {
            RaFrame f(id, 12);
            const float values[12] = {float(id), 1.0f, -2.0f, 0.1f, 0.05f * id, 0.2f,
                                      0.5f, 0.0f, 0.1f * id, -0.2f, 0.1f, 0.3f};
            for (int k = 0; k < 12; ++k)
                f.setSysVar(k + 1, values[k]);
            motion->appendFrame(f);
        }
        motion->setNumVars(12);
        anim.setModel(model.get());
        anim.setMapping(&mapping);
        anim.setMotion(motion.get());
    }

    // Gives a body's matrix in the model, with its parents' motion included, from m or else from
    // the bound motion. Passing a saved copy as m gives the pose before an edit. The frame has to
    // be one with data, as the found frame is handed straight on.
    RtCoordSystem chain(int bodyId, int frame, const RaMotion* m = nullptr) const
    {
        RtCoordSystem c;
        RagAnim::bodyModelMatrixAtFrame(c, (m ? m : motion.get())->findFrame(frame), &mapping, model->body(bodyId),
                                        true);
        return c;
    }

    RagBody* body(int id) const { return model->body(id); }

    std::unique_ptr<RagModel> model;
    RaMapping mapping;
    std::unique_ptr<RaMotion> motion;
    RagAnim anim;
};

// Three ways to place body 2 without touching its own variables: pinning a point of it, moving it
// in its own coordinates, and aligning it with another pose. In each case body 1, the root of the
// chain, must take up the whole move.
TEST_F(ChainEdit, RootMovesThatPlaceABody)
{
    const RaMotion before(*motion);
    // The local point of body 2 lands on the model point at frames 2..5.
    const RtPoint local(1.0f, 0.0f, 0.0f), world(5.0f, 5.0f, 5.0f);
    // Body 2 has another pose in each frame, so a single root move cannot do for the whole range;
    // every data frame in 2..5 needs its own.
    anim.pinBodyPoint(body(2), local, world, 2, 5);
    for (int id : {1, 2, 3, 5, 6, 8}) {
        RtPoint p;
        RtTransformPoint(p, local, chain(2, id));
        if (id >= 2 && id <= 5) {
            expectNear(p, 5.0f, 5.0f, 5.0f);
            // Only the root moved.
            for (int v = 7; v <= 12; ++v)
                EXPECT_EQ(motion->findFrame(id)->sysVar(v), before.findFrame(id)->sysVar(v));
        } else {
            EXPECT_EQ(*motion->findFrame(id), *before.findFrame(id)) << id;
        }
    }

    // A move given in body 2's coordinates at frame 3: its chain becomes M x old.
    *motion = before;
    // The assignment above replaces the motion's contents without going through anim, so its frame
    // index is rebuilt before the next edit.
    anim.rebuildFrameIndex();
    RtCoordSystem turn;
    turn.setRotation(RtRotMatrix());
    turn(0, 0) = std::cos(0.3f);
    turn(0, 1) = std::sin(0.3f);
    turn(1, 0) = -std::sin(0.3f);
    turn(1, 1) = std::cos(0.3f);
    turn.setTranslation(0.5f, 0.0f, -1.0f);
    // The root can only be multiplied on the far side of the chain, so the turn has to be
    // re-expressed: old x (inverse of old x turn x old) = turn x old.
    anim.transformRootInBodyFrame(body(2), turn, 3, 3, 3);
    RtCoordSystem want;
    RtMultiplyCoordSystem(want, turn, chain(2, 3, &before));
    expectMatrixNear(chain(2, 3), want, 1e-3f, 3);
    EXPECT_EQ(*motion->findFrame(5), *before.findFrame(5));

    // Body 2 at frame 2 goes where body 2 is at frame 5.
    *motion = before;
    anim.rebuildFrameIndex();
    // Body 2's own variables differ between the frames (variable 9 is 0.2 at frame 2 and 0.5 at
    // frame 5), so copying the root's pose from frame 5 would not be enough; the root has to make
    // up for that difference too.
    anim.alignBodyToBody(body(2), 5, body(2), 2, 2, 2);
    expectMatrixNear(chain(2, 2), chain(2, 5, &before), 1e-3f, 2);
    EXPECT_EQ(*motion->findFrame(3), *before.findFrame(3));
}

// Takes the move between two frames, drops the axes the mask leaves out, and applies the rest to a
// range of another motion. Without a body the move comes from the roots; as body 1 is the only one
// here, both cases measure the same move.
TEST_F(ChainEdit, MoveRootsOfACopyBetweenFrames)
{
    const bool xz[3] = {true, false, true};
    struct Case {
        const RagBody* body;
        const bool* mask;
        RtPoint shift;
    } cases[] = {
        // Body 1's origin from frame 1 to frame 5 moves by (4, 0, 0).
        {nullptr, nullptr, RtPoint(4.0f, 0.0f, 0.0f)},
        {model->body(1), xz, RtPoint(4.0f, 0.0f, 0.0f)},
    };
    motion->findFrame(5)->setSysVar(2, 3.0f);  // y moves by 2 as well
    // With no mask the y move counts too: frame 1 has y = 1 and frame 5 now has 3. The second case
    // masks y out and keeps a shift of (4, 0, 0).
    cases[0].shift.y = 2.0f;
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the shifts from adding up.
        RaMotion copy(*motion);
        anim.moveRootsBetweenFrames(copy, 2, 5, 1, 5, c.mask, c.body);
        for (int i = 0; i < copy.frames.count; ++i) {
            const int id = copy.frames[i]->id;
            const bool moved = id >= 2 && id <= 5;
            RtPoint d = chain(1, id, &copy).translation() - chain(1, id).translation();
            expectNear(d, moved ? c.shift.x : 0.0f, moved ? c.shift.y : 0.0f, moved ? c.shift.z : 0.0f);
        }
        // The bound motion stays as it was and stays bound.
        EXPECT_EQ(anim.motion(), motion.get());
        EXPECT_EQ(motion->findFrame(2)->sysVar(1), 2.0f);
    }
}

// Interpolates one body's keys with and without its descendants, then splines them through three
// keys.
TEST_F(ChainEdit, KeysOfABodyAndItsDescendants)
{
    motion->findFrame(8)->setSysVar(1, 15.0f);
    motion->findFrame(8)->setSysVar(7, 7.5f);
    const RaMotion keyed(*motion);
    struct Case {
        bool recursive;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        *motion = keyed;
        body(1)->interpolateBodyKeys(*motion, mapping, 1, 8, c.recursive, nullptr);
        for (int id : {2, 3, 5, 6}) {
            // Time is measured in frame ids, so the gaps at 4 and 7 count. Frame 3 has t = 2/7,
            // which gives 1 + 4 = 5 for body 1 and, if the descendants are included, 0.5 + 2 = 2.5
            // for body 2.
            const float t = (id - 1) / 7.0f;
            EXPECT_NEAR(motion->findFrame(id)->sysVar(1), 1.0f + 14.0f * t, 1e-3) << id;
            const float body2 = c.recursive ? 0.5f + 7.0f * t : 0.5f;
            EXPECT_NEAR(motion->findFrame(id)->sysVar(7), body2, 1e-3) << id;
        }
    }

    // Splined through keys 1, 5 and 8: frames between keys lie between them.
    *motion = keyed;
    // Values far outside the keys, so that a frame the spline fails to overwrite breaks the bounds
    // below.
    for (int id : {2, 3, 6})
        motion->findFrame(id)->setSysVar(1, 100.0f);
    motion->findFrame(5)->setSysVar(1, 5.0f);
    RtDArray<int> keys{1, 5, 8};
    body(1)->splineBodyKeys(*motion, mapping, keys, false);
    struct Between {
        int frame;
        float low, high;
    } between[] = {{2, 1.0f, 5.0f}, {3, 1.0f, 5.0f}, {6, 5.0f, 15.0f}};
    // The bounds leave the exact curve open but rule out overshoot past the neighbouring keys.
    for (const Between& b : between) {
        EXPECT_GE(motion->findFrame(b.frame)->sysVar(1), b.low) << b.frame;
        EXPECT_LE(motion->findFrame(b.frame)->sysVar(1), b.high) << b.frame;
    }
    EXPECT_EQ(motion->findFrame(5)->sysVar(1), 5.0f);
    EXPECT_EQ(motion->findFrame(8)->sysVar(1), 15.0f);
}

// Uses the difference between two motions at key frames to carry one over to the other. Blending
// rewrites the bound motion from the other one; splining goes the opposite way and writes to the
// motion passed in.
TEST_F(ChainEdit, OffsetsToAnotherMotion)
{
    // The other motion: the same poses 10 units further along x.
    RaMotion other(*motion);
    for (int i = 0; i < other.frames.count; ++i)
        other.frames[i]->setSysVar(1, other.frames[i]->sysVar(1) + 10.0f);
    // Own poses are 2 beyond the other's at frame 1 and 6 at frame 8.
    motion->findFrame(1)->setSysVar(1, other.findFrame(1)->sysVar(1) + 2.0f);
    motion->findFrame(8)->setSysVar(1, other.findFrame(8)->sysVar(1) + 6.0f);
    // A map of a body the model lacks is passed over.
    mapping.addBodyMap(sixDofMap(7, 1));
    const RaMotion before(*motion);
    anim.blendOffsets(other, 1, 8, 1, nullptr);
    for (int id : {2, 3, 5, 6}) {
        // The offset runs from 2 at frame 1 to 6 at frame 8. At frame 5 the other motion has x =
        // 15, so the result is 15 + 2 + 4 x 4 / 7, about 19.3, and not the bound motion's former 5
        // plus an offset.
        const float t = (id - 1) / 7.0f;
        EXPECT_NEAR(motion->findFrame(id)->sysVar(1), other.findFrame(id)->sysVar(1) + 2.0f + 4.0f * t, 1e-3) << id;
        for (int v = 2; v <= 6; ++v)
            EXPECT_NEAR(motion->findFrame(id)->sysVar(v), other.findFrame(id)->sysVar(v), 1e-3) << id;
    }
    // The end frames define the offsets and must stay bit for bit as they were.
    EXPECT_EQ(*motion->findFrame(1), *before.findFrame(1));
    EXPECT_EQ(*motion->findFrame(8), *before.findFrame(8));

    // No offset at either end: nothing is written.
    *motion = before;
    motion->findFrame(1)->setSysVar(1, other.findFrame(1)->sysVar(1));
    motion->findFrame(8)->setSysVar(1, other.findFrame(8)->sysVar(1));
    const RaMotion unblended(*motion);
    anim.blendBodyOffset(other, 1, 8, anim.bodyMap(1), 1, nullptr);
    // Between the ends x is still 10 less than in the other motion, so writing the other pose plus
    // a zero offset would change these frames and fail here.
    EXPECT_EQ(*motion, unblended);

    // Splined offsets: the other motion takes this one's pose of body 1 over
    // the keys; body 2, not listed, keeps its own.
    *motion = before;
    RaMotion target(other);
    // Variable 9 belongs to body 2, which is not in the list of bodies; the marker must survive
    // the edit.
    for (int i = 0; i < target.frames.count; ++i)
        target.frames[i]->setSysVar(9, 1.0f);
    RtDArray<int> keys{1, 8};
    RtDArray<RagBody*> bodies{body(1)};
    anim.splineOffsets(target, keys, bodies, 1);
    for (int id : {1, 2, 3, 5, 6, 8}) {
        const float wanted = id == 1 ? 2.0f : id == 8 ? 6.0f : 2.0f + 4.0f * (id - 1) / 7.0f;
        EXPECT_GT(target.findFrame(id)->sysVar(1) - other.findFrame(id)->sysVar(1), 1.9f) << id;
        // The tolerance is wide because a spline through the two keys need not follow the straight
        // line that wanted describes. At the keys themselves the match is tight, as checked after
        // the loop.
        EXPECT_NEAR(target.findFrame(id)->sysVar(1) - other.findFrame(id)->sysVar(1), wanted, 0.5f) << id;
        EXPECT_EQ(target.findFrame(id)->sysVar(9), 1.0f) << id;
    }
    EXPECT_NEAR(target.findFrame(1)->sysVar(1), motion->findFrame(1)->sysVar(1), 1e-3);
    EXPECT_NEAR(target.findFrame(8)->sysVar(1), motion->findFrame(8)->sysVar(1), 1e-3);
}

} // namespace

namespace {

// Bodies 1 and 2 under the root; x of body 1 is the frame id, x of body 2
// twice that, on frames 1..20.
class RampEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = modelWithBodies({1, 2});
        mapping.addBodyMap(sixDofMap(1, 1));
        mapping.addBodyMap(sixDofMap(2, 7));
        motion = rampOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
        anim.setModel(model.get());
        anim.setMapping(&mapping);
        anim.setMotion(motion.get());
    }

    // Makes a motion with data at just the given ids, to be listed in rising order. An empty list
    // gives a motion of 12 variables without frames, which a test can fill itself.
    static std::unique_ptr<RaMotion> rampOf(std::initializer_list<int> ids)
    {
        std::unique_ptr<RaMotion> m(new RaMotion);
        for (int id : ids) {
            RaFrame f(id, 12);
            f.setSysVar(1, float(id));
            f.setSysVar(7, 2.0f * id);
            m->appendFrame(f);
        }
        m->setNumVars(12);
        return m;
    }

    std::unique_ptr<RagModel> model;
    RaMapping mapping;
    std::unique_ptr<RaMotion> motion;
    RagAnim anim;
};

// Re-times the frames inside 1..11 while the range keeps its length, for whole frames or a single
// body, into a copy or into the bound motion itself.
TEST_F(RampEdit, EaseFrames)
{
    Square square;
    struct Case {
        int body;  // 0: whole frames
        bool recursive;
        bool inPlace;
        bool body1Eased, body2Eased;
    } cases[] = {
        {0, false, false, true, true},
        {0, false, true, true, true},
        {1, false, false, true, false},
        {1, true, false, true, false},  // body 2 is no descendant of body 1
        {2, false, true, false, true},
    };
    const RaMotion before(*motion);
    for (const Case& c : cases) {
        *motion = before;
        RaMotion copy(before);
        // In place the output is also the source. Frame 6 reads position 3.5, between frames 3 and
        // 4, which come earlier in the range, so the edit has to work from the old values and not
        // from ones already eased.
        RaMotion& out = c.inPlace ? *motion : copy;
        std::vector<int> seen;
        auto note = [](RagAnim*, RaMotion*, void* data, int frame) {
            static_cast<std::vector<int>*>(data)->push_back(frame);
            return true;
        };
        EXPECT_TRUE(anim.easeFrames(out, c.body ? model->body(c.body) : nullptr, c.recursive, 1, 11, &square,
                                    note, &seen));
        // The two ends keep their data, so just the nine frames between them are reported.
        EXPECT_EQ(seen, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
        for (int id = 1; id <= 20; ++id) {
            // Frame 1 + i holds source position 1 + 10 (i / 10)^2.
            const float eased = id < 11 ? 1.0f + 10.0f * (id - 1) * (id - 1) / 100.0f : float(id);
            EXPECT_NEAR(out.findFrame(id)->sysVar(1), c.body1Eased ? eased : id, 1e-3) << c.body << " " << id;
            EXPECT_NEAR(out.findFrame(id)->sysVar(7), c.body2Eased ? 2.0f * eased : 2.0f * id, 1e-3)
                << c.body << " " << id;
        }
    }
    RaMotion out(before);
    EXPECT_FALSE(anim.easeFrames(out, nullptr, false, 1, 11, nullptr, refuseAll, nullptr));
    // A refused edit leaves the output as it was, without a partly eased range.
    EXPECT_EQ(out, before);
}

// Fills gaps in the data with interpolated frames, within the requested range. Existing frames are
// copied exactly, inside the range and outside it.
TEST_F(RampEdit, BakeFrames)
{
    auto sparse = rampOf({1, 2, 5, 9, 12});
    anim.setMotion(sparse.get());
    Square square;
    struct Case {
        int first, last;
        const RagEasing* easing;
        std::vector<int> ids;
    } cases[] = {
        {2, 9, nullptr, {1, 2, 3, 4, 5, 6, 7, 8, 9, 12}},
        {2, 9, &square, {1, 2, 3, 4, 5, 6, 7, 8, 9, 12}},
        // Ends without data: the missing frames between them are made too.
        {3, 7, nullptr, {1, 2, 3, 4, 5, 6, 7, 9, 12}},
        // Wholly after the last data frame: the motion as it is.
        {14, 20, nullptr, {1, 2, 5, 9, 12}},
        {-5, 0, nullptr, {1, 2, 5, 9, 12}},
    };
    for (const Case& c : cases) {
        RaMotion out;
        out.appendFrame(RaFrame(40, 12));  // replaced, not kept
        ASSERT_TRUE(anim.bakeFrames(c.first, c.last, out, c.easing, nullptr, nullptr));
        std::vector<int> ids;
        for (int i = 0; i < out.frames.count; ++i)
            ids.push_back(out.frames[i]->id);
        EXPECT_EQ(ids, c.ids) << c.first;
        EXPECT_EQ(out.numVars, 12);
        for (int i = 0; i < out.frames.count; ++i) {
            const int id = out.frames[i]->id;
            // A frame with data is never recomputed, not even with an easing.
            if (sparse->findFrame(id)) {
                EXPECT_EQ(*out.frames[i], *sparse->findFrame(id));
                continue;
            }
            // Between data frames k and n at t eased.
            const int k = sparse->frames[sparse->lowerBoundIndex(id) - 1]->id;
            const int n = sparse->frameIdAfter(id, 1);
            // The easing works inside each gap, not over the whole range. Frame 7 lies halfway
            // between 5 and 9: linear gives 7, while the square gives t = 0.25 and so 6.
            float t = float(id - k) / float(n - k);
            if (c.easing)
                t *= t;
            EXPECT_NEAR(out.frames[i]->sysVar(1), k + (n - k) * t, 1e-3) << id;
            EXPECT_NEAR(out.frames[i]->sysVar(7), 2.0f * (k + (n - k) * t), 1e-3) << id;
        }
    }
    RaMotion out;
    EXPECT_FALSE(anim.bakeFramesLinear(2, 9, out, refuseAll, nullptr));
    // Baking the bound motion into itself reads the old frames.
    ASSERT_TRUE(anim.bakeFramesLinear(2, 9, *sparse, nullptr, nullptr));
    // The frames were replaced through the output argument, so the anim's index is brought up to
    // date before it is used again.
    anim.rebuildFrameIndex();
    ASSERT_EQ(sparse->frames.count, 10);
    EXPECT_NEAR(sparse->findFrame(7)->sysVar(1), 7.0f, 1e-3);
}

// Stretches a section by a factor and moves the later frames along. Here 2 makes the section
// longer, whereas a rate of 2 in retimedLength makes it shorter.
TEST_F(RampEdit, RetimeSectionScaled)
{
    // Twice the span: frames 1..11 over 1..21, the later ones 10 on.
    RaMotion out;
    ASSERT_TRUE(anim.retimeSectionScaled(1, 11, out, nullptr, nullptr, 2.0f, nullptr));
    ASSERT_EQ(out.frames.count, 30);
    for (int id = 1; id <= 30; ++id) {
        // Frame 2 holds source position 1.5 and frame 21 holds 11; frame 22 then continues with
        // the old frame 12. The 10 extra frames bring the total from 20 to 30.
        const float source = id <= 21 ? 1.0f + (id - 1) / 2.0f : float(id - 10);
        EXPECT_NEAR(out.findFrame(id)->sysVar(1), source, 1e-3) << id;
    }
    // A factor of 1 keeps every frame.
    RaMotion same;
    ASSERT_TRUE(anim.retimeSectionScaled(3, 9, same, nullptr, nullptr, 1.0f, nullptr));
    ASSERT_EQ(same.frames.count, 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(same.frames[i]->sysVar(1), motion->frames[i]->sysVar(1), 1e-4);
    RaMotion none;
    // A negative factor has no usable span and is refused.
    EXPECT_FALSE(anim.retimeSectionScaled(1, 11, none, nullptr, nullptr, -1.0f, nullptr));
}

// Joins the start of one anim tree to the later part of another and writes into a third, pairing
// the children by position. The two input trees serve as sources; the targets begin without
// motions.
TEST_F(RampEdit, TransitionIntoATarget)
{
    // Source poses 100 beyond the ramp; the target has no motion yet.
    auto sourceMotion = rampOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                21, 22, 23, 24, 25, 26, 27, 28, 29, 30});
    for (int i = 0; i < sourceMotion->frames.count; ++i)
        sourceMotion->frames[i]->setSysVar(1, 100.0f + sourceMotion->frames[i]->id);
    RagAnim source(model.get(), &mapping, sourceMotion.get(), nullptr);
    RagAnim target(model.get(), &mapping, nullptr, nullptr);
    // Children in parallel: the source child's frames are 2 behind its parent's.
    auto childMotion = rampOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    auto sourceChildMotion = rampOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                     21, 22, 23, 24, 25});
    RagAnim child(model.get(), &mapping, childMotion.get(), nullptr);
    RagAnim sourceChild(model.get(), &mapping, sourceChildMotion.get(), nullptr);
    RagAnim targetChild(model.get(), &mapping, nullptr, nullptr);
    sourceChild.frameOffset = 2;
    anim.addChild(&child);
    source.addChild(&sourceChild);
    target.addChild(&targetChild);

    RtList<RagSpliceRecord> records;
    // Source frame 20 is laid on frame 10, and the 6 transition frames are 10..15 with both ends
    // counted. The 30 source frames therefore end at result frame 20.
    EXPECT_TRUE(transitionInto(&anim, &target, 10, 6, &source, 20, nullptr, nullptr, nullptr, &records));
    ASSERT_NE(target.motion(), nullptr);
    const RaMotion& out = *target.motion();
    ASSERT_EQ(out.frames.count, 20);
    for (int id = 1; id <= 20; ++id) {
        const float t = (id - 10) / 5.0f;
        // Frame id meets source frame id + 10, whose x is 110 + id. At frame 12 the weight is 0.4:
        // 12 x 0.6 + 122 x 0.4 = 56.
        const float want = id <= 10 ? id : id < 15 ? id * (1 - t) + (110.0f + id) * t : 110.0f + id;
        EXPECT_NEAR(out.findFrame(id)->sysVar(1), want, 1e-3) << id;
    }
    EXPECT_EQ(target.frameAt(20), out.findFrame(20));
    // The child's source start is 18: frame 15 of the child target holds 23.
    ASSERT_NE(targetChild.motion(), nullptr);
    EXPECT_NEAR(targetChild.motion()->findFrame(15)->sysVar(1), 23.0f, 1e-3);
    EXPECT_EQ(*motion, *rampOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));

    std::vector<int> sourceStarts;
    for (RtDLListNode* n = records.firstNode(); n; n = n->next) {
        const RagSpliceRecord& r = *static_cast<RagSpliceRecord*>(n->data);
        sourceStarts.push_back(r.sourceStart);
        EXPECT_EQ(r.cutStart, 10);
        EXPECT_EQ(r.cutEnd, 15);
        EXPECT_EQ(r.sourceEnd, r.sourceStart + 5);
    }
    const RagSpliceRecord& top = *static_cast<RagSpliceRecord*>(records.firstNode()->data);
    EXPECT_EQ(top.anim, &anim);
    EXPECT_EQ(top.sourceAnim, &source);
    EXPECT_EQ(top.target, &target);
    records.deleteAll();
    // The parent's start of 20 becomes 18 in the source child because of its frameOffset of 2.
    EXPECT_EQ(sourceStarts, (std::vector<int>{20, 18}));

    // The source too short for the transition: nothing is written.
    RaMotion* made = target.motion();
    RaMotion* madeChild = targetChild.motion();
    *made = RaMotion();
    // The transition would need source frames 26..31 but the motion ends at 30. That counts as
    // success, unlike a refusal, so the return value alone does not tell whether anything was
    // written.
    EXPECT_TRUE(transitionInto(&anim, &target, 10, 6, &source, 26, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(made->frames.count, 0);
    EXPECT_FALSE(transitionInto(&anim, &target, 10, 6, &source, 20, refuseAll, nullptr, nullptr, nullptr));

    anim.removeChild(&child);
    source.removeChild(&sourceChild);
    target.removeChild(&targetChild);
    delete made;
    delete madeChild;
}

// Copies the motions of an anim tree into a matching tree of groups, as one frame or in full, and
// loads them back. The group is reused throughout, so each snapshot has to clear what the last one
// left.
TEST_F(RampEdit, SnapshotsOfTheTree)
{
    auto childMotion = rampOf({1, 3});
    RagAnim child;
    child.setModel(model.get());
    child.setMapping(&mapping);
    child.setMotion(childMotion.get());
    child.frameOffset = 2;
    RagAnim bare;
    anim.addChild(&child);
    anim.addChild(&bare);

    RaMotionGroup group;
    group.children.resize(15);  // more groups than children: trimmed
    // Put there beforehand to see it removed: this slot matches the child without a motion, and
    // the snapshot must reset it to null.
    group.children[1]->setMotion(*motion);
    anim.snapshotFrame(group, 5);
    ASSERT_EQ(group.children.count, 2);
    ASSERT_NE(group.motion, nullptr);
    ASSERT_EQ(group.motion->frames.count, 1);
    EXPECT_EQ(*group.motion->frames[0], *motion->findFrame(5));
    // The child's frame 3 is the parent's 5; the bare child has no motion.
    ASSERT_NE(group.children[0]->motion, nullptr);
    ASSERT_EQ(group.children[0]->motion->frames.count, 1);
    EXPECT_EQ(group.children[0]->motion->frames[0]->id, 3);
    EXPECT_EQ(group.children[1]->motion, nullptr);
    // No data at the frame: an empty motion.
    anim.snapshotFrame(group, 4);
    ASSERT_NE(group.children[0]->motion, nullptr);
    EXPECT_EQ(group.children[0]->motion->frames.count, 0);

    anim.snapshotMotions(group);
    EXPECT_EQ(*group.motion, *motion);
    EXPECT_EQ(*group.children[0]->motion, *childMotion);
    // Loaded back after a change, the snapshot restores the motions.
    const RaMotion before(*motion);
    motion->findFrame(4)->setSysVar(1, 50.0f);
    childMotion->findFrame(3)->setSysVar(1, 50.0f);
    // The values go back into the motions already bound, so the test sees them through its own
    // pointers.
    anim.assignMotionTree(group);
    EXPECT_EQ(*motion, before);
    EXPECT_EQ(childMotion->findFrame(3)->sysVar(1), 3.0f);
    anim.removeChild(&child);
    anim.removeChild(&bare);
}

// Tests two edits that write to a motion group and leave the bound motion alone: a cut whose later
// part is first moved to join on, and an offset taken from the move between two frames.
TEST_F(RampEdit, AlignedCutAndOffsets)
{
    // Body 1 moves x = id: cut 10..15 from 30 with the later frames first
    // moved to meet frame 10, the result runs on without a jump.
    auto longMotion = rampOf({});
    for (int id = 1; id <= 100; ++id) {
        RaFrame f(id, 12);
        f.setSysVar(1, float(id));
        longMotion->appendFrame(f);
    }
    anim.setMotion(longMotion.get());
    const RaMotion longBefore(*longMotion);
    RaMotionGroup result;
    RtList<RagSpliceRecord> records;
    // At frame 30 body 1 stands at x = 30 and at frame 10 at x = 10, so the later part is moved by
    // -20. Both sides of the blend then agree, and frame 15, taken from 35, holds 15. The plain
    // cut in the first test gives 35 there.
    EXPECT_TRUE(cutAndAlign(&anim, result, 10, 15, 30, nullptr, nullptr, nullptr, nullptr, nullptr,
                            model->body(1), &records));
    ASSERT_NE(result.motion, nullptr);
    ASSERT_EQ(result.motion->frames.count, 80);
    for (int id = 1; id <= 80; ++id)
        EXPECT_NEAR(result.motion->findFrame(id)->sysVar(1), float(id), 1e-3) << id;
    EXPECT_EQ(*longMotion, longBefore);
    EXPECT_EQ(anim.frameAt(100), longMotion->findFrame(100));
    EXPECT_EQ(records.count, 1);
    records.deleteAll();

    // Offsets of a result group by a masked move between two frames.
    anim.setMotion(motion.get());
    motion->findFrame(5)->setSysVar(2, 4.0f);
    motion->findFrame(5)->setSysVar(3, 6.0f);
    const RaMotion moved(*motion);
    const bool xz[3] = {true, false, true};
    // From frame 1 to 5 body 1 moves by (4, 4, 6), body 2 by (8, 0, 0): the
    // move of body 1 itself, or the mean of the character roots'.
    struct Case {
        // Body whose move is measured, or null for the mean of the roots: x is (4 + 8) / 2 = 6 and
        // z is (6 + 0) / 2 = 3.
        const RagBody* body;
        float dx, dz;
    } cases[] = {{model->body(1), 4.0f, 6.0f}, {nullptr, 6.0f, 3.0f}};
    for (const Case& c : cases) {
        RaMotionGroup group;
        anim.snapshotMotions(group);
        // Measures the move from frame 1 to 5 but applies it to frames 8 and 9 of the group, so
        // the measured frames themselves stay as they are.
        anim.offsetMotionsToMatch(group, 8, 9, 1, 5, xz, nullptr, c.body);
        EXPECT_EQ(*motion, moved);
        for (int id = 1; id <= 20; ++id) {
            const bool shifted = id == 8 || id == 9;
            const RaFrame& f = *group.motion->findFrame(id);
            const RaFrame& old = *moved.findFrame(id);
            // Both roots move by the same amount.
            for (int v : {1, 7})
                EXPECT_NEAR(f.sysVar(v), old.sysVar(v) + (shifted ? c.dx : 0.0f), 1e-3) << id;
            // Body 1 does move by 4 in y between the two frames, but the mask leaves that axis
            // out.
            for (int v : {2, 8})
                EXPECT_NEAR(f.sysVar(v), old.sysVar(v), 1e-3) << id;
            for (int v : {3, 9})
                EXPECT_NEAR(f.sysVar(v), old.sysVar(v) + (shifted ? c.dz : 0.0f), 1e-3) << id;
        }
    }
}

} // namespace
