/*
 * Checks how polygons are handed to the body whose motion they follow most, judged by the weights
 * of their vertex effects. Small builders make vertices, triangles and a fixed set of bodies. The
 * first tests look at the weight sum and the removal of effects on their own; the others run
 * moveFlexedPolygons on a whole model and inspect the bodies' lists, the model's vectors, the
 * vertex coordinates and the effects that remain.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "model/RaDominantFlexBody.h"
#include "model/RaModel.h"
#include "model/RaPolygon.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::translated;

class RaDominantFlexBodyTest : public RaTest::StatusTest {};

// Effects of one vertex: (body, weight), body -2 meaning a flex effect
// toward the parent.
typedef std::vector<std::pair<int, float>> Effects;
const int Parent = -2;

// The pair holds body then weight, while the two-body effect takes weight then body. The cast
// gives both branches of the conditional one common pointer type, without which it would not
// compile.
RaVertex vertexOf(const RtPoint& p, const Effects& effects)
{
    RaVertex v(p);
    for (const auto& e : effects)
        v.addEffect(e.first == Parent ? static_cast<Ra_VertexEffect*>(new RaVertexFlexEffect(e.second))
                                      : new RaVertexFlex2Effect(e.second, e.first));
    return v;
}

// A triangle whose three vertices all carry the effects.
template <class P>
P triangleOf(int bodyId, const Effects& effects,
             std::vector<RtPoint> points = {RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(0, 1, 0)})
{
    P p;
    p.bodyId = bodyId;
    RtDArray<RaVertex> v;
    for (const RtPoint& q : points)
        v.append(vertexOf(q, effects));
    p.setVertices(v);
    return p;
}

// 0 - 1 - 3 at (0, 0, 0); 0 - 2 at (1, 0, 0); 0 - 5 at (0, 0, 3); 0 - 7; 0 - 8.
RaModel bodies()
{
    // The ids 4 and 6 are left unused. Offsets are chosen so that a change of body shows in the
    // coordinates, while bodies 1, 3, 7 and 8 coincide with the world.
    RaModel m;
    m.addReferenceBody();
    m.addBody(1, 0, "b1", RtCoordSystem());
    m.addBody(2, 0, "b2", translated(1, 0, 0));
    m.addBody(3, 1, "b3", RtCoordSystem());
    m.addBody(5, 0, "b5", translated(0, 0, 3));
    m.addBody(7, 0, "b7", RtCoordSystem());
    m.addBody(8, 0, "b8", RtCoordSystem());
    return m;
}

int polygonsOf(const RaModel& m, int bodyId)
{
    return m.bodies[bodyId]->polygons.count;
}

TEST_F(RaDominantFlexBodyTest, WeightSums)
{
    // Each of the three vertices has a total of 1 to share. An effect of 0.6 toward body 5 sums to
    // 1.8 and leaves 1.2 for the polygon's own body, so 5 wins. At 0.5 both sides have 1.5 and the
    // smaller id decides: 2 stays ahead of 5, but 7 loses to it.
    RaModel m = bodies();
    struct Case {
        int body;
        Effects effects;
        int expected;
        float weight;
    } cases[] = {
        {2, {}, 2, 3.0f},
        {2, {{5, 0.6f}}, 5, 1.8f},
        {2, {{5, 0.5f}}, 2, 1.5f},         // a tie goes to the smaller id
        {7, {{5, 0.5f}}, 5, 1.5f},
        {3, {{Parent, 0.7f}}, 1, 2.1f},    // flex counts for the parent
        {2, {{2, 0.9f}, {-1, 0.9f}}, 2, 3.0f},  // its own body and -1 are skipped
        {2, {{5, 0.6f}, {8, 0.6f}}, 5, 1.8f},
    };
    for (const Case& c : cases) {
        float weight = -1;
        const RaPolygon p = triangleOf<RaPolygon>(c.body, c.effects);
        EXPECT_EQ(c.expected, RaDominantFlexBody(p.vertices, *m.bodies[c.body], weight)) << c.body;
        EXPECT_FLOAT_EQ(c.weight, weight) << c.body;
    }
    float weight = -1;
    // With no vertices there is no winner: the result is -1, and the weight is set to 0 over the
    // -1 stored before.
    EXPECT_EQ(-1, RaDominantFlexBody(RtDArray<RaVertex>(), *m.bodies[2], weight));
    EXPECT_EQ(0, weight);
}

TEST_F(RaDominantFlexBodyTest, RemoveFlex2EffectsTo)
{
    // Both effects to 5 go, and the flex effect toward the parent stays. The order is not kept: 5,
    // parent, 5, 8 becomes 8, parent.
    RaVertex v = vertexOf(RtPoint(), {{5, 0.1f}, {Parent, 0.2f}, {5, 0.3f}, {8, 0.4f}});
    v.removeFlex2EffectsTo(5);
    // The last effect took the first one's place.
    ASSERT_EQ(2, v.effects.count);
    ASSERT_EQ(Ra_VertexEffect::Flex2, v.effects[0]->kind);
    EXPECT_EQ(8, static_cast<RaVertexFlex2Effect*>(v.effects[0])->bodyId);
    EXPECT_EQ(Ra_VertexEffect::Flex, v.effects[1]->kind);
}

TEST_F(RaDominantFlexBodyTest, PolygonsMoveToTheBodyTheyFollowMost)
{
    RaModel m = bodies();
    // In order of adding: no effects, stays in 2; 1.8 for body 5 against 0.6 each for 8 and 2,
    // moves to 5; a tie, stays in 2; a tie that the smaller id 5 wins over 7; flex of 2.1 toward
    // the parent of 3, moves to 1.
    m.addPolygon(2, triangleOf<RaPolygon>(2, {}));
    m.addPolygon(2, triangleOf<RaPolygon>(2, {{5, 0.6f}, {8, 0.2f}}, {{1, 1, 1}, {2, 1, 1}, {1, 2, 1}}));
    m.addPolygon(2, triangleOf<RaPolygon>(2, {{5, 0.5f}}));
    m.addPolygon(7, triangleOf<RaPolygon>(7, {{5, 0.5f}}));
    m.addPolygon(3, triangleOf<RaPolygon>(3, {{Parent, 0.7f}}));
    m.moveFlexedPolygons();

    EXPECT_EQ(2, polygonsOf(m, 2));
    EXPECT_EQ(0, polygonsOf(m, 7));
    EXPECT_EQ(0, polygonsOf(m, 3));
    EXPECT_EQ(1, polygonsOf(m, 1));
    ASSERT_EQ(2, polygonsOf(m, 5));
    EXPECT_EQ(5u, m.polygons.size());
    // The model's vector and the bodies' lists hold the same polygons.
    for (const RaPolygon* p : m.polygons) {
        // A move has to change the polygon's bodyId together with both lists, otherwise this
        // lookup would search the wrong body.
        const RaBody& b = *m.bodies[p->bodyId];
        EXPECT_NE(b.polygons.end(), std::find(b.polygons.begin(), b.polygons.end(), p));
    }

    // The one from body 2: (1, 1, 1) there is (2, 1, 1) in the world and
    // (2, 1, -2) in body 5; the effects naming 5 are gone.
    const RaPolygon* moved = nullptr;
    // Body 5 received two polygons. The one from body 7 lost its only effect, while the one from
    // body 2 kept its effect to 8, so a count of 1 picks it out whatever the order.
    for (int i = 0; i < 2; ++i)
        if (m.bodies[5]->polygons[i]->vertices[0].effects.count == 1)
            moved = m.bodies[5]->polygons[i];
    ASSERT_NE(nullptr, moved);
    EXPECT_EQ(5, moved->bodyId);
    EXPECT_EQ(3, moved->vertexCount);
    const RaVertex& v = moved->vertices[0];
    EXPECT_FLOAT_EQ(2, v.x);
    EXPECT_FLOAT_EQ(1, v.y);
    EXPECT_FLOAT_EQ(-2, v.z);
    EXPECT_EQ(8, static_cast<const RaVertexFlex2Effect*>(v.effects[0])->bodyId);
}

TEST_F(RaDominantFlexBodyTest, AMovedPolygonIsLookedAtAgainInItsNewBody)
{
    // 5 and 8 tie at first; in body 5, without its effects to 5, body 8
    // wins.
    RaModel m = bodies();
    // Both sums are 1.8, so the smaller id 5 takes it first. There the effects to 5 are dropped,
    // and 8 still has 1.8 against 1.2. After the second move no effects are left.
    m.addPolygon(2, triangleOf<RaPolygon>(2, {{5, 0.6f}, {8, 0.6f}}));
    m.moveFlexedPolygons();
    EXPECT_EQ(0, polygonsOf(m, 5));
    ASSERT_EQ(1, polygonsOf(m, 8));
    EXPECT_EQ(0, m.bodies[8]->polygons[0]->vertices[0].effects.count);
}

TEST_F(RaDominantFlexBodyTest, CollapsedAndUnplaceablePolygons)
{
    RaModel m = bodies();
    // Body 7 flattens X, so the triangle keeps 2 distinct corners in body 5
    // and is deleted.
    RtCoordSystem flat;
    flat.m[0] = 0;
    m.bodies[7]->setMatrix(flat);
    // The corners (0, 0, 0) and (1, 0, 0) both land on (0, 0, -3) in body 5, and only (0, 1, 0)
    // stays apart, at (0, 1, -3).
    m.addPolygon(7, triangleOf<RaPolygon>(7, {{5, 0.9f}}));
    // A body the model does not hold: the polygon stays.
    m.addPolygon(2, triangleOf<RaPolygon>(2, {{40, 0.9f}}));
    m.moveFlexedPolygons();
    EXPECT_EQ(0, polygonsOf(m, 7));
    EXPECT_EQ(0, polygonsOf(m, 5));
    ASSERT_EQ(1, polygonsOf(m, 2));
    // The collapsed triangle has to leave the model's vector as well as its body's list, so only
    // the polygon naming body 40 remains, its effect untouched.
    EXPECT_EQ(1u, m.polygons.size());
    EXPECT_EQ(m.bodies[2]->polygons[0], m.polygons[0]);
    EXPECT_EQ(1, m.polygons[0]->vertices[0].effects.count);
}

TEST_F(RaDominantFlexBodyTest, TexturedPolygonsKeepTheirCoordinatesPaired)
{
    RaModel m = bodies();
    // The first two corners coincide, and s is set to the corner's index as a label. Dropping
    // corner 1 must drop its coordinates too, so the labels left are 0, 2 and 3.
    RaTexturedPolygon p = triangleOf<RaTexturedPolygon>(
        2, {{5, 0.8f}}, {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    RtDArray<RaTextureCoords> coords;
    for (int i = 0; i < 4; ++i) {
        coords.append(RaTextureCoords(float(i), 0));
    }
    p.setTextureCoords(coords);
    m.addTexturedPolygon(2, p);
    m.addTexturedPolygon(2, triangleOf<RaTexturedPolygon>(2, {}));
    m.moveFlexedPolygons();
    EXPECT_EQ(1, m.bodies[2]->texturedPolygons.count);
    ASSERT_EQ(1, m.bodies[5]->texturedPolygons.count);
    const RaTexturedPolygon* moved = m.bodies[5]->texturedPolygons[0];
    ASSERT_EQ(3, moved->vertices.count);
    ASSERT_EQ(3, moved->textureCoords.count);
    EXPECT_EQ(0, moved->textureCoords[0].s);
    EXPECT_EQ(2, moved->textureCoords[1].s);
    // Moving between bodies leaves the model's own total unchanged.
    EXPECT_EQ(2u, m.texturedPolygons.size());
}

}  // namespace
