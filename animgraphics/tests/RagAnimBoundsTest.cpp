/*
 * Checks where body origins, box centres, box corners and vertices land at a given frame, using
 * numbers small enough to add up by hand. The fixture builds a two-body chain whose motion has
 * frames 1 and 3 but no frame 2, so the tests can tell a posed result from the rest pose and from
 * a failure. Queries that name a frame are compared with those that use the frame set by setFrame.
 * Two tests hang the fixture's animation under a local parent to check results across coordinate
 * systems, and detach it again before that parent goes away.
 */
#include "animgraphics/RagAnim.h"

#include <set>

#include <gtest/gtest.h>

#include "animgraphics/tests/RagAnimTestSupport.h"
#include "animgraphics/RagVertex.h"
#include "model/RaPolygon.h"
#include "model/RaVertex.h"

using RagTest::expectNear;
using RagTest::modelWithBodies;
using RagTest::motionWithFrames;
using RagTest::sixDofMap;

namespace {

// One triangle spanning the box [0, 2] x [0, 4] x [0, 6].
void addBoxTriangle(RagBody* b)
{
    RtDArray<RaVertex> vs;
    vs.append(RaVertex(RtPoint(0, 0, 0)));
    vs.append(RaVertex(RtPoint(2, 4, 0)));
    vs.append(RaVertex(RtPoint(0, 0, 6)));
    RaPolygon p;
    p.setVertices(vs);
    RtDArray<RagSliderGroup*> groups;
    b->addPolygon(p, nullptr, groups);
    b->flushVertexTree();
    // Marks the box as stale, so the next query that needs it has to compute it from the new
    // vertices.
    b->boxValid = false;
}

// Body 1 at (10, 0, 0) with the box triangle, driven by six variables;
// body 2 under it at (0, 0, 1) without geometry. Frame 1 moves body 1 by
// (0, 100, 0); frame 2 does not exist.
class Bounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = modelWithBodies({1});
        model->addChildBody(model->body(1), 2);
        model->body(1)->localMatrix.setTranslation(10, 0, 0);
        model->body(2)->localMatrix.setTranslation(0, 0, 1);
        model->body(2)->name_ = "Tip";
        addBoxTriangle(model->body(1));
        mapping.addBodyMap(sixDofMap(1, 1));
        motion = motionWithFrames({1, 3}, 6);
        // frames[0] is an array position and holds frame number 1. Frame 3 is left alone, so body
        // 1 stays at y = 0 there.
        motion->frames[0]->setSysVar(2, 100.0f);
        anim.setModel(model.get());
        anim.setMapping(&mapping);
        anim.setMotion(motion.get());
    }

    RagBody* body(int id) { return model->body(id); }

    std::unique_ptr<RagModel> model;
    RaMapping mapping;
    std::unique_ptr<RaMotion> motion;
    RagAnim anim;
};

} // namespace

TEST_F(Bounds, CentresAndOriginsOfOneBody)
{
    RtPoint p;
    EXPECT_FALSE(body(1)->boxValid);
    anim.bodyCenter(p, body(1), 1);
    EXPECT_TRUE(body(1)->boxValid);
    // The box centre (1, 2, 3) plus the body's offset (10, 0, 0) plus the frame's move (0, 100,
    // 0). Frame -1 below drops the last term and gives the rest pose.
    expectNear(p, 11, 102, 3);
    anim.bodyCenter(p, body(1), -1);
    expectNear(p, 11, 2, 3);
    anim.bodyOrigin(p, body(2), 1);
    expectNear(p, 10, 100, 1);
    // A frame the motion lacks gives the rest pose.
    anim.bodyOrigin(p, body(2), 2);
    expectNear(p, 10, 0, 1);
    anim.staticBodyOrigin(p, body(2));
    expectNear(p, 10, 0, 1);

    bool ok = false;
    anim.setFrame(1);
    anim.currentBodyCenter(p, body(1), ok);
    EXPECT_TRUE(ok);
    expectNear(p, 11, 102, 3);
    anim.setFrame(2);
    // A sentinel: unlike bodyOrigin with an explicit frame, the current-frame query fails on
    // missing data and must leave the point untouched.
    p = RtPoint(7, 7, 7);
    anim.currentBodyOrigin(p, body(1), ok);
    EXPECT_FALSE(ok);
    expectNear(p, 7, 7, 7);

    // A motion without a mapping: the static model matrix.
    anim.setMapping(nullptr);
    anim.setFrame(1);
    anim.currentBodyOrigin(p, body(1), ok);
    EXPECT_TRUE(ok);
    expectNear(p, 10, 0, 0);
}

TEST_F(Bounds, MeansOverPairsInAnAncestor)
{
    RagAnim scene;
    anim.coordSystem.setTranslation(0, 0, 1000);
    scene.addChild(&anim);
    scene.setFrame(1);

    RtList<RagAnim*> anims;
    RtList<RagBody*> bodies;
    RagAnim noModel;
    // The lists are matched by position. The pair whose animation has no model must be skipped,
    // not averaged in as a zero.
    for (RagAnim* a : {&anim, &anim, &noModel}) {
        anims.append(a);
        bodies.append(body(2));
    }
    RtPoint p;
    bool ok = false;
    RagAnim::meanPairOrigin(&scene, p, anims, bodies, ok);
    EXPECT_TRUE(ok);
    // Body 2 is at (10, 100, 1) in its own animation, and the animation's offset in the parent
    // adds 1000 to z.
    expectNear(p, 10, 100, 1001);
    RagAnim::meanPairOriginAt(&scene, p, anims, bodies, 3, ok);
    EXPECT_TRUE(ok);
    expectNear(p, 10, 0, 1001);
    // Frame 2 has no data: every pair is left out.
    p = RtPoint(5, 5, 5);
    RagAnim::meanPairOriginAt(&scene, p, anims, bodies, 2, ok);
    EXPECT_FALSE(ok);
    expectNear(p, 5, 5, 5);

    RtList<RagAnim*> bare;
    RtList<RagBody*> bareBodies;
    bare.append(&noModel);
    bareBodies.append(body(1));
    RagAnim::meanPairCenter(&scene, p, bare, bareBodies, ok);
    EXPECT_FALSE(ok);
    expectNear(p, 5, 5, 5);
    // The lists hold addresses of local and fixture objects, one of them twice, so deleteAll here
    // must release only the list's own storage.
    anims.deleteAll();
    bodies.deleteAll();
    bare.deleteAll();
    bareBodies.deleteAll();

    // The only character root is body 1.
    scene.meanRootOriginAt(p, 1, ok);
    EXPECT_TRUE(ok);
    expectNear(p, 10, 100, 1000);
    EXPECT_TRUE(RagAnim::meanBodyCenter(&scene, p, &anim, false, nullptr));
    // This is body 1's centre alone. Had body 2, which has no geometry, counted with its origin
    // (10, 100, 1), the mean would have been pulled away from it.
    expectNear(p, 11, 102, 1003);
    std::set<RtStr> names = {body(1)->name()};
    // The set names bodies to leave out. Without body 1 nothing remains to average, so the call
    // reports failure.
    EXPECT_FALSE(RagAnim::meanBodyCenter(&scene, p, &anim, false, &names));
    scene.removeChild(&anim);
}

TEST_F(Bounds, BoxCornersOfPairs)
{
    anim.setMotion(nullptr);
    // With no motion and an identity placement, the corners come out equal to the triangle's own
    // bounds.
    body(1)->localMatrix = RtCoordSystem();
    RtDArray<RagAnimBody_t> pairs;
    pairs.append({&anim, body(1)});
    RtDArray<RtPoint> corners;
    ASSERT_TRUE(anim.bodiesBoxAt(corners, pairs, &anim, 1));
    // The corner number works as three bits: bit 0 picks the upper x, bit 1 the upper y and bit 2
    // the upper z. Corner 5 is binary 101, so (2, 0, 6).
    const float expected[8][3] = {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {2, 4, 0},
                                  {0, 0, 6}, {2, 0, 6}, {0, 4, 6}, {2, 4, 6}};
    ASSERT_EQ(corners.count, 8);
    for (int i = 0; i < 8; ++i)
        expectNear(corners[i], expected[i][0], expected[i][1], expected[i][2]);

    RagAnimBody_t none{nullptr, nullptr};
    RtDArray<RagAnimBody_t> nothing;
    nothing.append(none);
    EXPECT_FALSE(anim.bodiesBoxAt(corners, nothing, &anim, 1));
}

TEST_F(Bounds, MatricesIntoTheReferenceAnimation)
{
    RagAnim scene, reference, other;
    reference.coordSystem.setTranslation(0, 0, 50);
    anim.coordSystem.setTranslation(0, 0, 1000);
    scene.addChild(&reference);
    scene.addChild(&anim);
    scene.setFrame(1);

    RtDArray<RagAnimBody_t> pairs;
    pairs.append({&anim, body(2)});
    // This animation has no model and is not under the scene, so its entry must come back invalid
    // while keeping its place, so that results still line up with the pairs.
    pairs.append({&other, body(1)});
    pairs.append({&anim, body(2)});
    RtDArray<RtCoordSystem> matrices;
    RtDArray<bool> valid;
    reference.bodyMatricesAt(matrices, valid, pairs, &scene, 1);
    ASSERT_EQ(valid.count, 3);
    EXPECT_TRUE(valid[0]);
    EXPECT_FALSE(valid[1]);
    EXPECT_TRUE(valid[2]);
    EXPECT_EQ(matrices[0], matrices[2]);
    // Body 2 is at z = 1 + 1000 in the scene, and the reference sits at z = 50, which leaves 951.
    expectNear(matrices[0].translation(), 10, 100, 951);
    reference.bodyMatricesAt(matrices, valid, pairs, &scene, 2);
    EXPECT_FALSE(valid[0]);

    // Uses the frame set by scene.setFrame(1), not the frame 2 asked for just above, so the pair
    // is valid again.
    reference.currentBodyMatrices(matrices, valid, pairs);
    EXPECT_TRUE(valid[0]);
    expectNear(matrices[0].translation(), 10, 100, 951);

    // A body without geometry has the box [-1, 1] on every axis.
    RtDArray<RtPoint> points;
    reference.currentBodyBoxCorners(points, pairs);
    // Eight corners for each of the two valid pairs; the invalid one adds none, so corner
    // positions do not follow pair positions.
    ASSERT_EQ(points.count, 16);
    expectNear(points[0], 9, 99, 950);
    expectNear(points[7], 11, 101, 952);
    // Both children are detached before the local animations are destroyed at the end of the test.
    scene.removeChild(&reference);
    scene.removeChild(&anim);
}

TEST_F(Bounds, VertexPositionsAtAFrame)
{
    RagBody* b = body(1);
    ASSERT_EQ(b->vertices.count, 3);
    // The point is in the body's own coordinates. In the scene the body has moved to (10, 100, 0),
    // where another corner would have been nearest.
    RagVertex* v = anim.nearestVertex(RtPoint(1.9f, 3.9f, 0.2f), b, 1);
    ASSERT_NE(v, nullptr);
    expectNear(*v, 2, 4, 0);
    EXPECT_EQ(anim.nearestVertex(RtPoint(), body(2), 1), nullptr);

    RtPoint p;
    ASSERT_TRUE(anim.vertexPositionAt(p, 1, b, 2));
    expectNear(p, b->vertices[2]->x, b->vertices[2]->y, b->vertices[2]->z);
    // The body has three vertices, so index 3 is the first one out of range.
    EXPECT_FALSE(anim.vertexPositionAt(p, 1, b, 3));

    const int triangle[3] = {0, 1, 2};
    ASSERT_TRUE(anim.pointOnTriangle(p, b, 1, triangle, RtPoint(1, 1, 1)));
    // The weights are applied as given, not scaled to a sum of 1: (0, 0, 0) + (2, 4, 0) + (0, 0,
    // 6).
    expectNear(p, 2, 4, 6);
    const int outside[3] = {0, 1, 7};
    EXPECT_FALSE(anim.pointOnTriangle(p, b, 1, outside, RtPoint(1, 1, 1)));
}
