#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/RaVertexVisitor.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::translated;

const float Big = 3.4028235e38f;

// A quarter turn about Z (x goes to y), then the translation.
RtCoordSystem quarterTurnZ(float x, float y, float z)
{
    RtCoordSystem m = translated(x, y, z);
    m.m[0] = 0;
    m.m[1] = 1;
    m.m[4] = -1;
    m.m[5] = 0;
    return m;
}

void expectNear(const RtPoint& expected, const RtPoint& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f);
    EXPECT_NEAR(expected.y, actual.y, 1e-5f);
    EXPECT_NEAR(expected.z, actual.z, 1e-5f);
}

RaVertex vertexAt(float x, float y, float z, std::vector<Ra_VertexEffect*> effects = {})
{
    RaVertex v(RtPoint(x, y, z));
    for (Ra_VertexEffect* e : effects)
        v.addEffect(e);
    return v;
}

// Bodies 0, 1, 2: body 1 rests at (1, 0, 0), body 2 at (0, 1, 0); posed,
// body 2 is turned a quarter about Z and moved to (0, 1, 5).
struct Worlds {
    Worlds()
    {
        rest = {RtCoordSystem(), translated(1, 0, 0), translated(0, 1, 0)};
        posed = {RtCoordSystem(), translated(1, 0, 0), quarterTurnZ(0, 1, 5)};
    }
    RtDArray<RtCoordSystem> rest, posed;
};

TEST(RaVertexVisitorTest, MoveWithoutEffectsAppliesWorldOnly)
{
    Worlds w;
    const RtCoordSystem world = quarterTurnZ(1, 2, 3);
    const RtCoordSystem driven = translated(7, 7, 7);
    // Effects are ignored when they are not to be applied; a vertex without
    // effects ends at p x world either way.
    for (bool apply : {false, true}) {
        RaVertex v = apply ? vertexAt(1, 0, 0)
                           : vertexAt(1, 0, 0, {new RaVertexFlexEffect(1), new RaVertexFlex2Effect(1, 2)});
        MoveVisitor(1, &world, &driven, &w.rest, &w.posed, apply).visit(v);
        expectNear(RtPoint(1, 3, 3), v);
        EXPECT_EQ(apply ? 0 : 2, v.effects.count);
    }
}

TEST(RaVertexVisitorTest, MoveDividesByW)
{
    Worlds w;
    RtCoordSystem world;
    world.m[15] = 2;
    RaVertex v = vertexAt(2, 4, 6);
    MoveVisitor(1, &world, &world, &w.rest, &w.posed, false).visit(v);
    expectNear(RtPoint(1, 2, 3), v);
}

TEST(RaVertexVisitorTest, FlexOfWeightOneCancelsTheDrivenMotion)
{
    Worlds w;
    const RtCoordSystem driven = quarterTurnZ(0, 0, 2);
    const RtCoordSystem rest = translated(1, 0, 0);
    RtCoordSystem world;
    RtMultiplyCoordSystem(world, driven, rest);
    struct Case {
        std::vector<float> weights;
        RtPoint expected;
    } cases[] = {
        {{0.0f}, RtPoint(1, 1, 2)},        // p x world
        {{1.0f}, RtPoint(2, 0, 0)},        // p x rest
        {{0.5f, 0.5f}, RtPoint(2, 0, 0)},  // each term from the unmoved p
        {{0.5f}, RtPoint(1.5f, 0.5f, 1)},
    };
    for (const Case& c : cases) {
        std::vector<Ra_VertexEffect*> effects;
        for (float weight : c.weights)
            effects.push_back(new RaVertexFlexEffect(weight));
        RaVertex v = vertexAt(1, 0, 0, effects);
        MoveVisitor(1, &world, &driven, &w.rest, &w.posed, true).visit(v);
        expectNear(c.expected, v);
    }
}

TEST(RaVertexVisitorTest, Flex2MovesTowardsTheOtherBody)
{
    Worlds w;
    const RtCoordSystem identity;
    // p = 0 in body 1 is (1, 0, 0) in the rest world, (1, -1, 0) in body 2's
    // rest frame, (1, 2, 5) where posed body 2 takes it, (0, 2, 5) in posed
    // body 1: weight 0.5 gets half of that.
    RaVertex half = vertexAt(0, 0, 0, {new RaVertexFlex2Effect(0.5f, 2)});
    MoveVisitor(1, &identity, &identity, &w.rest, &w.posed, true).visit(half);
    expectNear(RtPoint(0, 1, 2.5f), half);

    // Its own body, unmoved between rest and pose, pulls nowhere.
    RaVertex own = vertexAt(3, 4, 5, {new RaVertexFlex2Effect(1, 1)});
    MoveVisitor(1, &identity, &identity, &w.rest, &w.posed, true).visit(own);
    expectNear(RtPoint(3, 4, 5), own);

    // A morph effect is no flex.
    RaVertex morph = vertexAt(3, 4, 5, {new RaVertexBulgeEffect()});
    MoveVisitor(1, &identity, &identity, &w.rest, &w.posed, true).visit(morph);
    expectNear(RtPoint(3, 4, 5), morph);
}

TEST(RaVertexVisitorTest, Flex2ToABodyWithoutMatricesIsLeftOut)
{
    Worlds w;
    const RtCoordSystem world = translated(1, 0, 0);
    for (int body : {3, 1000, -1}) {
        RaVertex v = vertexAt(0, 0, 0, {new RaVertexFlex2Effect(1, body)});
        MoveVisitor(1, &world, &world, &w.rest, &w.posed, true).visit(v);
        expectNear(RtPoint(1, 0, 0), v);
    }
}

TEST(RaVertexVisitorTest, BoundingBox)
{
    float b[6] = {Big, -Big, Big, -Big, Big, -Big};
    BoundingBoxVisitor box(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    EXPECT_EQ(Big, b[0]);
    EXPECT_EQ(-Big, b[1]);
    box.visit(vertexAt(1, 2, 3));
    EXPECT_EQ((std::vector<float>{1, 1, 2, 2, 3, 3}), std::vector<float>(b, b + 6));
    box.visit(vertexAt(-1, 5, 3));
    EXPECT_EQ((std::vector<float>{-1, 1, 2, 5, 3, 3}), std::vector<float>(b, b + 6));
}

TEST(RaVertexVisitorTest, FurthestDistanceThroughTheConstAdapter)
{
    float maximum = 0;
    FurthestDistanceVisitor furthest(&maximum, RtPoint(0, 0, 0));
    ToConstVertexVisitor adapter(&furthest);
    for (RaVertex v : {vertexAt(3, 4, 0), vertexAt(1, 0, 0)})
        adapter.visit(v);
    EXPECT_FLOAT_EQ(5, maximum);
}

}  // namespace
