/*
 * Checks how per-body scalings change vertices, bone ends and body origins, against points worked
 * out by hand for two bodies. A scaling names its body by id and carries factors along the body's
 * axes and the origin the body is to have. A vertex that flexes gets a weighted mix of where its
 * own body and the followed body would take it. applyScaling changes the geometry in place, so
 * successive calls add up, while setScaling replaces the set before it and removeScaling goes back
 * to the unscaled model.
 */
#include "animgraphics/RagModel.h"

#include <gtest/gtest.h>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagVertex.h"
#include "animgraphics/tests/RagModelTestData.h"
#include "base/RtStatus.h"
#include "model/RaBodyScaling.h"

namespace {

using RagTest::addPolygons;
using RagTest::mdBody;
using RagTest::mdMaterial;

// Body "a" at (1, 0, 0) with a triangle and a bone, body "b" at (0, 5, 0)
// whose third vertex flexes half towards "a".
class RagModelScaling : public ::testing::Test {
protected:
    void SetUp() override
    {
        RtGlobalStatus.clear();
        RaModelData data;
        data.addMaterial(mdMaterial("m"));
        data.addBody(mdBody("a", "GLOBAL", 1, RtPoint(1, 0, 0)));
        data.addBody(mdBody("b", "GLOBAL", 2, RtPoint(0, 5, 0)));
        addPolygons(data, "a", {{1, 2, 3}, {4, 0, 0}, {0, 1, 0}}, {{1, 2, 3}}, "m");
        addPolygons(data, "b", {{1, 0, 0}, {0, 1, 0}, {2, 2, 2}}, {{1, 2, 3}}, "m");
        RaMDMaterialGroup bones;
        bones.material = RtStr("m");
        bones.bones.append(RaMDBone{RtPoint(1, 1, 1), RtPoint(3, 0, 0)});
        // Index 0 is the geometry of "a", whose polygons were added first; index 1 below is in the
        // same way "b".
        data.geometries[0]->addMaterialGroup(bones);
        RaMDFlexVEffects flex;
        flex.bodyName = RtStr("a");
        // The weight comes first, then the vertex index counted from 1, so this is (2, 2, 2),
        // later read as b->vertices[2].
        flex.weights.append(RaMDFlexVEffects::Weight{0.5f, 3});
        data.vertices[1]->appendFlexEffect(flex);
        model.buildFromModelData(data);
        ASSERT_FALSE(RtGlobalStatus.hasRecords());
        a = model.bodyByName("a");
        b = model.bodyByName("b");
    }
    void TearDown() override { RtGlobalStatus.clear(); }

    // origin is the place the body will have in its parent, not an offset: passing its present
    // origin leaves it where it is. The rotation is set so that the factors act along the body's
    // own x, y and z.
    static RaBodyScaling scalingOf(int id, const RtPoint& factors, const RtPoint& origin)
    {
        RaBodyScaling s;
        s.bodyId = id;
        s.rotation = RtRotMatrix(1.0f);
        s.scalingVector = factors;
        s.otoCorrection = origin;
        return s;
    }

    static void expectNear(const RtPoint& p, const RtPoint& q)
    {
        EXPECT_NEAR(p.x, q.x, 1e-5f);
        EXPECT_NEAR(p.y, q.y, 1e-5f);
        EXPECT_NEAR(p.z, q.z, 1e-5f);
    }

    RagModel model;
    RagBody* a = nullptr;
    RagBody* b = nullptr;
};

}  // namespace

TEST_F(RagModelScaling, ScaledBodyDoublesAlongXAndTakesItsNewOrigin)
{
    RaBodyScalingSet set;
    set.add(scalingOf(1, RtPoint(2, 1, 1), RtPoint(1, 0, 0)), nullptr);
    model.applyScaling(set);
    expectNear(*a->vertices[0], RtPoint(2, 2, 3));
    expectNear(*a->vertices[1], RtPoint(8, 0, 0));
    expectNear(a->bones[0].start, RtPoint(2, 1, 1));
    expectNear(a->bones[0].end, RtPoint(6, 0, 0));
    // b is not scaled; its flexing vertex goes half way after a's scaling:
    // (2, 2, 2) in b is (2, 7, 2) in the world, (1, 7, 2) in a, scaled
    // (2, 7, 2), back in the world (3, 7, 2), in b (3, 2, 2).
    expectNear(*b->vertices[0], RtPoint(1, 0, 0));
    expectNear(*b->vertices[2], RtPoint(2.5f, 2, 2));

    // A new origin moves the body, and the vertices that follow it.
    RaBodyScalingSet moved;
    // This works on the geometry as already scaled. Factors of 1 keep the doubled x, so the vertex
    // at (8, 0, 0) stays.
    moved.add(scalingOf(1, RtPoint(1, 1, 1), RtPoint(1, 1, 0)), nullptr);
    model.applyScaling(moved);
    expectNear(a->localMatrix.translation(), RtPoint(1, 1, 0));
    expectNear(a->drawMatrix.translation(), RtPoint(1, 1, 0));
    expectNear(*a->vertices[1], RtPoint(8, 0, 0));
    // (2.5, 2, 2) in b is (2.5, 7, 2) in the world. Following a up by 1 it would be (2.5, 3, 2) in
    // b, and half way there gives y = 2.5.
    expectNear(*b->vertices[2], RtPoint(2.5f, 2.5f, 2));
}

TEST_F(RagModelScaling, FlexTowardsAnUnscaledBodyMovesHalfWay)
{
    RaBodyScalingSet set;
    set.add(scalingOf(2, RtPoint(2, 1, 1), RtPoint(0, 5, 0)), nullptr);
    model.applyScaling(set);
    expectNear(*b->vertices[0], RtPoint(2, 0, 0));
    // Scaled (4, 2, 2), following a (2, 2, 2): half way.
    expectNear(*b->vertices[2], RtPoint(3, 2, 2));
    // The set has no entry for a, so its own vertices stay as built.
    expectNear(*a->vertices[0], RtPoint(1, 2, 3));
}

TEST_F(RagModelScaling, EmptySetChangesNothing)
{
    RaBodyScalingSet set;
    model.applyScaling(set);
    expectNear(*a->vertices[0], RtPoint(1, 2, 3));
    expectNear(*b->vertices[2], RtPoint(2, 2, 2));
    expectNear(a->localMatrix.translation(), RtPoint(1, 0, 0));
    expectNear(b->localMatrix.translation(), RtPoint(0, 5, 0));
}

TEST_F(RagModelScaling, UndoSetHasReciprocalFactorsAndTheCurrentOrigin)
{
    RaBodyScalingSet set;
    // The reciprocals are 1/4 = 0.25 and 1/0.5 = 2. A factor of 0 has none and gives 1 in the undo
    // set.
    RaBodyScaling s = scalingOf(1, RtPoint(4, 0, 0.5f), RtPoint(7, 0, 0));
    s.weightedBodyId = 2;
    set.add(s, nullptr);
    set.add(scalingOf(9, RtPoint(2, 2, 2), RtPoint()), nullptr);  // no such body
    RaBodyScalingSet undo;
    // The undo origin is read from the body as it is now, (1, 0, 0), not from the (7, 0, 0) asked
    // for. The undo set must therefore be collected before the scaling is applied.
    model.collectUndoScaling(set, undo);
    ASSERT_TRUE(undo.hasScaling(1));
    EXPECT_FALSE(undo.hasScaling(9));
    const RaBodyScaling& back = *undo.scaling(1);
    expectNear(back.scalingVector, RtPoint(0.25f, 1, 2));
    expectNear(back.otoCorrection, RtPoint(1, 0, 0));
    EXPECT_EQ(back.weightedBodyId, 2);
}

TEST_F(RagModelScaling, SetScalingTwiceEqualsOnceAndRemovingRestores)
{
    // Removing when no scaling is set does nothing.
    model.removeScaling();
    EXPECT_EQ(model.scaling, nullptr);

    RaBodyScalingSet set;
    set.add(scalingOf(1, RtPoint(2, 3, 1), RtPoint(2, 0, 0)), nullptr);
    model.setScaling(set);
    ASSERT_NE(model.scaling, nullptr);
    // These are copies, because the vertices and bones change in place.
    const RtPoint once = *a->vertices[0];
    const RtPoint bone = a->bones[0].end;
    expectNear(once, RtPoint(2, 6, 3));
    // If the first set were not undone, the factors would multiply and the vertex would land at
    // (4, 18, 3) instead of (2, 6, 3).
    model.setScaling(set);
    expectNear(*a->vertices[0], once);
    expectNear(a->bones[0].end, bone);
    expectNear(a->localMatrix.translation(), RtPoint(2, 0, 0));
    EXPECT_FALSE(RtGlobalStatus.hasRecords());

    model.removeScaling();
    EXPECT_EQ(model.scaling, nullptr);
    expectNear(*a->vertices[0], RtPoint(1, 2, 3));
    expectNear(a->bones[0].end, RtPoint(3, 0, 0));
    // This is the origin from before the first setScaling; the repeated call must not have
    // recorded (2, 0, 0) as the one to go back to.
    expectNear(a->localMatrix.translation(), RtPoint(1, 0, 0));
}
