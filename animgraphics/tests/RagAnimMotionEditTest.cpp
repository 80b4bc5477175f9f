#include "animgraphics/RagAnim.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/tests/RagAnimTestSupport.h"

using RagTest::modelWithBodies;
using RagTest::motionWithFrames;
using RagTest::sixDofMap;

namespace {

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
    auto progress = [](RagAnim*, RaMotion*, void* data, int frame) {
        static_cast<std::vector<int>*>(data)->push_back(frame);
        return true;
    };
    EXPECT_TRUE(cutWithCrossfade(&anim, 10, 15, 30, progress, &seen, nullptr, &records));
    for (RaMotion* m : {motion.get(), childMotion.get()}) {
        ASSERT_EQ(m->frames.count, 80);
        for (int i = 0; i < 80; ++i) {
            int id = i + 1;
            float want = id <= 10 ? id : id < 15 ? id + 20.0f * (id - 10) / 5.0f : id + 20.0f;
            EXPECT_EQ(m->frames[i]->id, id);
            EXPECT_NEAR(m->frames[i]->sysVar(1), want, 1e-4) << "frame " << id;
        }
    }
    EXPECT_EQ(anim.frameAt(80), motion->findFrame(80));
    EXPECT_EQ(anim.frameAt(81), nullptr);
    EXPECT_EQ(seen, (std::vector<int>{11, 12, 13, 14, 11, 12, 13, 14}));
    std::vector<RagAnim*> order;
    for (RtDLListNode* n = records.firstNode(); n; n = n->next) {
        const RagSpliceRecord& r = *static_cast<RagSpliceRecord*>(n->data);
        order.push_back(r.anim);
        EXPECT_EQ(r.cutStart, 10);
        EXPECT_EQ(r.cutEnd, 15);
        EXPECT_EQ(r.sourceStart, 30);
        EXPECT_EQ(r.sourceEnd, 35);
        EXPECT_EQ(r.target, r.anim);
    }
    records.deleteAll();
    EXPECT_EQ(order, (std::vector<RagAnim*>{&anim, &child}));
    anim.removeChild(&child);
}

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
    EXPECT_NEAR(out.frames[6]->sysVar(1), 7.0f * 0.6f + 10.0f * 0.4f, 1e-4);
    // A refusing callback stops at the first blended frame.
    auto refuse = [](RagAnim*, RaMotion*, void*, int) { return false; };
    EXPECT_FALSE(splice(*head, 5, 10, *source, 2, mapping, out, refuse, nullptr, nullptr, nullptr));
    EXPECT_EQ(out.frames.count, 5);
}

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
    RagAnim anim;
};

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
        float shift;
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
        RtRotMatrix a = now.getRotation(), b = old.getRotation();
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(a.m[i], b.m[i], 1e-4) << c.frame;
    }
}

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

TEST_F(MotionEdit, RootAndTreeTransforms)
{
    auto childModel = modelWithBodies({1});
    auto childMotion = motionWithFrames({1, 2, 3, 4, 5, 6, 7, 8}, 6);
    RagAnim child;
    child.setModel(childModel.get());
    child.setMapping(&mapping);
    child.setMotion(childMotion.get());
    child.frameOffset = 2;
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
    EXPECT_GT(std::fabs(now(0, 0) - old(0, 0)), 0.1f);
    EXPECT_EQ(*motion->findFrame(3), *before.findFrame(3));
}

TEST_F(MotionEdit, RetimingWrappers)
{
    EXPECT_EQ(RagAnim::retimedLength(1, 11, 1.0f, 1.0f), 11);
    EXPECT_EQ(RagAnim::retimedLength(1, 11, 2.0f, 2.0f), 6);
    RaMotion out;
    int calls = 0;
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
