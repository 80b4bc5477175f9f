#include "model/RaBodyMotionEdit.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/RaBody.h"
#include "model/RaBodyPose.h"
#include "model/RaModel.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::Dofs;
const auto mapOf = RaTest::bodyMapOf;
const auto sixFrom = RaTest::sixDofsFrom;

RtCoordSystem motionOf(const RaFrame& f, const RaUnlockedBodyMap* map)
{
    RtCoordSystem M;
    RaBodyMotionMatrix(M, f, RaBodyMapRef(map));
    return M;
}

void expectNear(const RtCoordSystem& a, const RtCoordSystem& b, float tol = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

// A frame of n variables, variable i holding 0.1 x i + offset.
RaFrame frameOf(int id, int n, float offset)
{
    RaFrame f(id, n);
    for (int i = 0; i < n; ++i)
        f[i] = 0.1f * float(i + 1) + offset;
    return f;
}

// Root, "Arm" (1) with the child "Hand" (2); Arm moves freely by variables
// 1 to 6, Hand turns by 7 to 9.
class RaBodyMotionEditTest : public RaTest::StatusTest {
protected:
    void SetUp() override
    {
        RaTest::StatusTest::SetUp();
        model.addReferenceBody();
        RtCoordSystem m;
        m.setTranslation(0, 5, 0);
        arm = model.addBody(1, 0, "Arm", m);
        m.setTranslation(0, 3, 0);
        hand = model.addBody(2, 1, "Hand", m);
        mapping.addBodyMap(mapOf(1, sixFrom(1)));
        mapping.addBodyMap(mapOf(2, {{RaDofRZ, 7}, {RaDofRY, 8}, {RaDofRX, 9}}));
    }

    RaBodyMapRef armRef() const { return RaBodyMapRef(mapping.bodyMap(1), &mapping.filter); }

    // Frames 1 to n, frame id k holding frameOf(k, 9, 0.01 k).
    RaMotion motion(int n, float scale = 1.0f) const
    {
        RaMotion m;
        for (int k = 1; k <= n; ++k) {
            RaFrame f = frameOf(k, 9, 0.01f * float(k));
            for (int i = 0; i < 9; ++i)
                f[i] = f[i] * scale;
            m.appendFrame(f);
        }
        return m;
    }

    RaModel model;
    RaBody* arm = nullptr;
    RaBody* hand = nullptr;
    RaMapping mapping;
};

TEST_F(RaBodyMotionEditTest, CopyPoseOntoItselfChangesNothing)
{
    const RaFrame original = frameOf(1, 9, 0.0f);
    RaFrame f = original;
    RaCopyBodyPose(arm, mapping, f, arm, mapping, f, true);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(f[i], original[i], 1e-5f) << i;
}

TEST_F(RaBodyMotionEditTest, CopyPoseOntoOtherVariables)
{
    // The destination drives the same DOFs by other variables and in
    // another order; with recurse the hand follows.
    RaMapping other;
    other.addBodyMap(mapOf(5, {{RaDofTZ, 1}, {RaDofTY, 2}, {RaDofTX, 3}, {RaDofRZ, 4}, {RaDofRY, 5},
                               {RaDofRX, 6}}));
    other.addBodyMap(mapOf(6, {{RaDofRZ, 9}, {RaDofRY, 8}, {RaDofRX, 7}}));
    RaModel target;
    target.addReferenceBody();
    RaBody* arm2 = target.addBody(5, 0, "Arm", arm->matrix());
    target.addBody(6, 5, "Hand", hand->matrix());

    const RaFrame src = frameOf(1, 9, 0.0f);
    RaFrame dst(1, 9);
    RaCopyBodyPose(arm, mapping, src, arm2, other, dst, false);
    expectNear(motionOf(dst, other.bodyMap(5)), motionOf(src, mapping.bodyMap(1)));
    EXPECT_EQ(dst[6], 0.0f);

    RaCopyBodyPose(arm, mapping, src, arm2, other, dst, true);
    expectNear(motionOf(dst, other.bodyMap(6)), motionOf(src, mapping.bodyMap(2)));
}

TEST_F(RaBodyMotionEditTest, OffsetRoundTrip)
{
    // The offset of pose a from base b, laid onto b again, gives a back in
    // modes 1 and 2.
    const RaFrame a = frameOf(1, 9, 0.3f);
    const RaFrame b = frameOf(2, 9, -0.2f);
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        RaFrame offset(1, 9), back(1, 9);
        RaBodyOffsetBetweenFrames(offset, armRef(), a, b, mode);
        RaApplyBodyOffsetFrame(back, armRef(), offset, b, mode);
        expectNear(motionOf(back, mapping.bodyMap(1)), motionOf(a, mapping.bodyMap(1)));
    }

    // Mode 0 measures the translation unrotated but applies it rotated: a
    // turned base gives another translation, the same rotation.
    RaFrame offset(1, 9), back(1, 9);
    RaBodyOffsetBetweenFrames(offset, armRef(), a, b, 0);
    RaApplyBodyOffsetFrame(back, armRef(), offset, b, 0);
    const RtCoordSystem got = motionOf(back, mapping.bodyMap(1));
    const RtCoordSystem want = motionOf(a, mapping.bodyMap(1));
    EXPECT_TRUE(got.getRotation().equals(want.getRotation()));
    EXPECT_GT(RtVectorLength(got.translation() - want.translation()), 0.01f);
}

TEST_F(RaBodyMotionEditTest, OffsetOfABodyThatCannotTurnAboutEveryAxis)
{
    // Moves along X and turns about Z only: the offset keeps the angle
    // difference as it is, and the round trip still gives a back (the
    // translation in mode 1 only: turned by the base in mode 2 it leaves
    // the X axis, which is all the body can move along).
    RaMapping flat;
    flat.addBodyMap(mapOf(1, {{RaDofTX, 1}, {RaDofRZ, 2}}));
    const RaBodyMapRef ref(flat.bodyMap(1), &flat.filter);
    RaFrame a(1, 2), b(2, 2);
    a[0] = 2.0f;
    a[1] = 3.0f;   // beyond a half turn: no fit would keep it
    b[0] = 0.5f;
    b[1] = -0.5f;
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        RaFrame offset(1, 2), back(1, 2);
        RaBodyOffsetBetweenFrames(offset, ref, a, b, mode);
        EXPECT_NEAR(offset[1], 3.5f, 1e-5f);
        RaApplyBodyOffsetFrame(back, ref, offset, b, mode);
        if (mode == 1) {
            EXPECT_NEAR(back[0], 2.0f, 1e-5f);
        }
        EXPECT_NEAR(back[1], 3.0f, 1e-5f);
    }

    // The offset given directly: in mode 1 the translation adds unrotated,
    // otherwise it turns with the base.
    RaFrame base(1, 2), out(1, 2);
    base[1] = 1.5707964f;
    RaApplyBodyOffset(out, ref, RtRotMatrix(), RtPoint(1, 0, 0), base, 1);
    EXPECT_NEAR(out[0], 1.0f, 1e-5f);
    RaMapping free3;
    free3.addBodyMap(mapOf(1, sixFrom(1)));
    const RaBodyMapRef ref3(free3.bodyMap(1), &free3.filter);
    RaFrame base3(1, 6), out3(1, 6);
    base3[3] = 1.5707964f;   // a quarter turn about Z
    RaApplyBodyOffset(out3, ref3, RtRotMatrix(), RtPoint(1, 0, 0), base3, 0);
    RtPoint turned;
    RtRotatePoint(turned, RtPoint(1, 0, 0), motionOf(base3, free3.bodyMap(1)).getRotation());
    EXPECT_NEAR(out3[0], turned.x, 1e-5f);
    EXPECT_NEAR(out3[1], turned.y, 1e-5f);
    EXPECT_NEAR(std::fabs(out3[1]), 1.0f, 1e-5f);
}

TEST_F(RaBodyMotionEditTest, OffsetTreeFollowsTheDescendants)
{
    const RaFrame a = frameOf(1, 9, 0.3f);
    const RaFrame b = frameOf(2, 9, -0.2f);
    RaFrame offset(1, 9);
    RaBodyOffsetBetweenFrames(offset, armRef(), a, b, 2);
    RaBodyOffsetBetweenFrames(offset, RaBodyMapRef(mapping.bodyMap(2)), a, b, 2);
    RaFrame alone(1, 9), tree(1, 9);
    RaApplyBodyOffsetTree(alone, arm, mapping, offset, b, 2, false);
    RaApplyBodyOffsetTree(tree, arm, mapping, offset, b, 2, true);
    for (int i = 6; i < 9; ++i) {
        EXPECT_EQ(alone[i], 0.0f) << i;
        EXPECT_NEAR(tree[i], a[i], 1e-4f) << i;
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(tree[i], alone[i], 1e-6f) << i;
}

TEST_F(RaBodyMotionEditTest, ChangeCopiesTheRangeFromTheShiftedSource)
{
    // Destination frames 1 to 25 hold a small motion, the source frames 1
    // to 15 another; source frame 5 is missing.
    RaMotion dst = motion(25);
    RaMotion src = motion(15, -1.0f);
    src.deleteFrame(5, false);
    const RaMotion before = dst;
    EXPECT_TRUE(RaChangeBodyMotion(arm, mapping, dst, arm, mapping, src, 10, 20, 1, true, nullptr, 0,
                                   nullptr));
    EXPECT_TRUE(RaTest::chain().empty());
    for (int id = 1; id <= 25; ++id) {
        SCOPED_TRACE(id);
        const RaFrame& f = *dst.findFrame(id);
        const int from = id - 9;
        if (id < 10 || id > 20 || from == 5) {
            EXPECT_TRUE(f == *before.findFrame(id));
            continue;
        }
        const RaFrame& g = *src.findFrame(from);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(f[i], g[i], 1e-4f) << i;
    }

    // A first source frame that does not exist changes nothing and says
    // nothing; so does a first destination frame.
    RaMotion untouched = before;
    EXPECT_TRUE(RaChangeBodyMotion(arm, mapping, untouched, arm, mapping, src, 10, 20, 5, true,
                                   nullptr, 0, nullptr));
    EXPECT_TRUE(untouched == before);
    EXPECT_TRUE(RaChangeBodyMotion(arm, mapping, untouched, arm, mapping, src, 30, 40, 1, true,
                                   nullptr, 0, nullptr));
    EXPECT_TRUE(untouched == before);
    EXPECT_TRUE(RaTest::chain().empty());
}

TEST_F(RaBodyMotionEditTest, ChangeRefusesTreesOfOtherShapes)
{
    RaMotion dst = motion(5);
    const RaMotion src = motion(5, 2.0f);
    const RaMotion before = dst;
    // Arm has one child, Hand none.
    EXPECT_FALSE(RaChangeBodyMotion(arm, mapping, dst, hand, mapping, src, 1, 5, 1, true, nullptr, 0,
                                    nullptr));
    EXPECT_EQ(RaTest::chain(),
              std::vector<std::string>({"The number of children (0) of body Hand does not match the "
                                        "number of children (1) of body Arm.",
                                        "Unable to change the motion of body 'Arm' and descendants."}));
    EXPECT_TRUE(dst == before);

    // Without recurse the counts do not matter.
    RtGlobalStatus.clear();
    EXPECT_TRUE(RaChangeBodyMotion(hand, mapping, dst, hand, mapping, src, 1, 5, 1, false, nullptr, 0,
                                   nullptr));
    EXPECT_TRUE(RaTest::chain().empty());

    // An error already on the chain stops it too, named without descendants.
    RtGlobalError("earlier");
    dst = before;
    EXPECT_FALSE(RaChangeBodyMotion(hand, mapping, dst, hand, mapping, src, 1, 5, 1, false, nullptr, 0,
                                    nullptr));
    EXPECT_EQ(RaTest::chain().back(), "Unable to change the motion of body 'Hand'.");
    EXPECT_TRUE(dst == before);
}

TEST_F(RaBodyMotionEditTest, ChangeSelectedDofsByMeaning)
{
    // The destination drives the arm's DOFs by other variables in another
    // order, so positions differ but meanings agree; only rotations are
    // asked for.
    RaMapping other;
    other.addBodyMap(mapOf(1, {{RaDofRX, 11}, {RaDofRY, 12}, {RaDofRZ, 13}, {RaDofTX, 14}, {RaDofTY, 15},
                               {RaDofTZ, 16}}));
    RaMotion dst;
    for (int k = 1; k <= 3; ++k) {
        RaFrame f(k, 16);
        f.setAllValues(-1.0f);
        dst.appendFrame(f);
    }
    const RaMotion src = motion(3);
    const RtDArray<int> rotations({3, 4, 5});
    EXPECT_TRUE(RaChangeBodyMotion(arm, other, dst, arm, mapping, src, 1, 3, 1, false, nullptr, 0,
                                   &rotations));
    EXPECT_TRUE(RaTest::chain().empty());
    for (int k = 0; k < 3; ++k) {
        const RaFrame& f = *dst.frames[k];
        const RaFrame& g = *src.frames[k];
        EXPECT_EQ(f.sysVar(11), g.sysVar(6));   // RX
        EXPECT_EQ(f.sysVar(12), g.sysVar(5));   // RY
        EXPECT_EQ(f.sysVar(13), g.sysVar(4));   // RZ
        for (int v : {1, 14, 15, 16})
            EXPECT_EQ(f.sysVar(v), -1.0f) << v;
    }
}

TEST_F(RaBodyMotionEditTest, ChangeDofsFallsBackToPositions)
{
    // The destination's X translation is a combination of two variables
    // with the same coefficient: which one the source's X feeds is
    // ambiguous, so the pairs are looked for by position, where a plain
    // transform meets a combination.
    RaMapping other;
    RaUnlockedBodyMap map;
    map.bodyId = 1;
    map.appendCombination(RaDofTX, RtDArray<int>({1, 2}), RtDArray<float>({1, 1}), 0.0f);
    other.addBodyMap(map);
    RaMotion dst = motion(3);
    const RaMotion before = dst;
    const RtDArray<int> dofs({0, 1, 2, 3, 4, 5});
    EXPECT_FALSE(RaChangeBodyMotion(arm, other, dst, arm, mapping, motion(3, 2.0f), 1, 3, 1, false,
                                    nullptr, 0, &dofs));
    EXPECT_EQ(RaTest::chain(),
              std::vector<std::string>({"The transformation order for source body 'Arm' and destination "
                                        "body 'Arm' do not match.",
                                        "Unable to change the motion of body 'Arm'."}));
    EXPECT_TRUE(dst == before);
}

TEST_F(RaBodyMotionEditTest, ChangeDofsWithoutPairsCopiesPoses)
{
    // The source moves the arm along X by half of variable 1, the
    // destination by variable 3: no coefficient agrees, so no variable
    // pairs. With all six DOFs asked for the poses are copied instead;
    // with fewer nothing changes.
    RaMapping half;
    RaUnlockedBodyMap map;
    map.bodyId = 1;
    map.appendCombination(RaDofTX, RtDArray<int>({1}), RtDArray<float>({0.5f}), 0.0f);
    half.addBodyMap(map);
    RaMapping plain;
    plain.addBodyMap(mapOf(1, {{RaDofTX, 3}}));
    const RaMotion src = motion(2);
    RaMotion dst(3, 2);
    const RaMotion before = dst;
    const RtDArray<int> some({0, 1});
    EXPECT_TRUE(RaChangeBodyMotion(arm, plain, dst, arm, half, src, 1, 2, 1, false, nullptr, 0, &some));
    EXPECT_TRUE(dst == before);
    const RtDArray<int> all({0, 1, 2, 3, 4, 5});
    EXPECT_TRUE(RaChangeBodyMotion(arm, plain, dst, arm, half, src, 1, 2, 1, false, nullptr, 0, &all));
    EXPECT_TRUE(RaTest::chain().empty());
    for (int k = 0; k < 2; ++k)
        EXPECT_NEAR(dst.frames[k]->sysVar(3), 0.5f * src.frames[k]->sysVar(1), 1e-6f) << k;
}

TEST_F(RaBodyMotionEditTest, ChangeLaysOffsetsOntoTheBaseMotion)
{
    // As the animation editor does it: offsets of an edited pose from the
    // base motion, measured at frames 2 to 4, are laid onto the base again
    // and give the edited poses back.
    const RaMotion base = motion(5);
    const RaMotion edited = motion(5, 1.5f);
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        RaMotion offsets;
        for (int id = 2; id <= 4; ++id) {
            RaFrame offset(id, 9);
            RaBodyOffsetBetweenFrames(offset, armRef(), *edited.findFrame(id), *base.findFrame(id), mode);
            offsets.appendFrame(offset);
        }
        RaMotion dst = base;
        RaMotion partial = base;
        partial.deleteFrame(3, false);
        EXPECT_TRUE(RaChangeBodyMotion(arm, mapping, dst, arm, mapping, offsets, 2, 4, 2, false, &base,
                                       mode, nullptr));
        for (int id = 1; id <= 5; ++id) {
            const RtCoordSystem got = motionOf(*dst.findFrame(id), mapping.bodyMap(1));
            const RaMotion& expected = id >= 2 && id <= 4 ? edited : base;
            expectNear(got, motionOf(*expected.findFrame(id), mapping.bodyMap(1)));
        }

        // A frame the base motion lacks stays as it was.
        RaMotion kept = base;
        EXPECT_TRUE(RaChangeBodyMotion(arm, mapping, kept, arm, mapping, offsets, 2, 4, 2, false,
                                       &partial, mode, nullptr));
        EXPECT_TRUE(*kept.findFrame(3) == *base.findFrame(3));
        expectNear(motionOf(*kept.findFrame(4), mapping.bodyMap(1)),
                   motionOf(*edited.findFrame(4), mapping.bodyMap(1)));
    }
}

TEST_F(RaBodyMotionEditTest, CollectDofVariables)
{
    // Arm: TX by 1 (held by the filter), TY by 0.5 x 20 + 2 x 21, RZ by 4;
    // Hand: RX by 4 as well.
    RaMapping m;
    RaUnlockedBodyMap armMap = mapOf(1, {{RaDofTX, 1}});
    armMap.appendCombination(RaDofTY, RtDArray<int>({20, 21}), RtDArray<float>({0.5f, 2.0f}), 1.0f);
    armMap.appendTransform(RaDofRZ, 4);
    armMap.appendTransform(RaDofRY, 0);
    m.addBodyMap(armMap);
    m.addBodyMap(mapOf(2, {{RaDofRX, 4}}));
    m.filter.enabled = true;
    m.filter.ids.insert(1);

    auto records = [](const RaDofVariableTable& table) {
        std::vector<std::vector<float>> out;
        for (const auto& entry : table)
            for (RtDLListReadCursor c(entry.second); c.isValid(); c.next()) {
                const RaDofVariableRecord& r = *static_cast<const RaDofVariableRecord*>(c.data());
                out.push_back({float(entry.first), float(r.variableId), float(r.dof), r.coefficient,
                               float(r.bodyId)});
            }
        return out;
    };
    RaDofVariableTable table;
    RaCollectDofVariables(table, arm, m, true, RtDArray<int>({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(records(table), (std::vector<std::vector<float>>{{4, 4, 2, 1, 1},
                                                                {4, 4, 0, 1, 2},
                                                                {20, 20, 4, 0.5f, 1},
                                                                {21, 21, 4, 2, 1}}));
    RaDofVariableTable copy;
    copy = table;
    EXPECT_EQ(records(copy), records(table));

    // Without recurse, and only the translations.
    RaDofVariableTable some;
    RaCollectDofVariables(some, arm, m, false, RtDArray<int>({0, 1, 2}));
    EXPECT_EQ(records(some), (std::vector<std::vector<float>>{{20, 20, 4, 0.5f, 1}, {21, 21, 4, 2, 1}}));
}

TEST_F(RaBodyMotionEditTest, MapBodyIds)
{
    RaModel other;
    other.addReferenceBody();
    RaBody* top = other.addBody(7, 0, "Top", RtCoordSystem());
    other.addBody(8, 7, "Below", RtCoordSystem());
    std::map<int, int> ids;
    EXPECT_TRUE(RaMapBodyIds(ids, top, arm, true));
    EXPECT_EQ(ids, (std::map<int, int>{{1, 7}, {2, 8}}));
    // A source id already present keeps its entry.
    EXPECT_TRUE(RaMapBodyIds(ids, other.bodies[8], arm, false));
    EXPECT_EQ(ids, (std::map<int, int>{{1, 7}, {2, 8}}));
    std::map<int, int> uneven;
    EXPECT_FALSE(RaMapBodyIds(uneven, other.bodies[8], arm, true));
    EXPECT_TRUE(RaMapBodyIds(uneven, other.bodies[8], arm, false));
    EXPECT_TRUE(RaTest::chain().empty());
}

} // namespace
