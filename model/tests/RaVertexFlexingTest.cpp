#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/RtList.h"
#include "model/RaModel.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"
#include "model/RaVertexFlexing.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::translated;

class RaVertexFlexingTest : public RaTest::StatusTest {};

RaPolygon polygonOf(int bodyId, const std::vector<RtPoint>& points)
{
    RaPolygon p;
    p.bodyId = bodyId;
    RtDArray<RaVertex> v;
    for (const RtPoint& x : points)
        v.append(RaVertex(x));
    p.setVertices(v);
    return p;
}

// A list of body ids that frees its values.
struct IdList : RtList<int> {
    IdList(std::initializer_list<int> ids)
    {
        for (int id : ids)
            append(id);
    }
    ~IdList() { deleteAll(); }
};

// "F:w" for a flex effect, "F2:body:w" for a flex2 effect, "M" for others.
std::string effectsOf(const RaVertex& v)
{
    std::string out;
    for (int i = 0; i < v.effects.count; ++i) {
        const Ra_VertexEffect* e = v.effects[i];
        char text[64];
        if (e->kind == Ra_VertexEffect::Flex)
            std::snprintf(text, sizeof text, "F:%.4f", double(static_cast<const RaVertexFlexEffect*>(e)->weight));
        else if (e->kind == Ra_VertexEffect::Flex2)
            std::snprintf(text, sizeof text, "F2:%d:%.4f", static_cast<const RaVertexFlex2Effect*>(e)->bodyId,
                          double(static_cast<const RaVertexFlex2Effect*>(e)->weight));
        else
            std::snprintf(text, sizeof text, "M");
        out += (out.empty() ? "" : " ") + std::string(text);
    }
    return out;
}

std::vector<std::string> effectsOfPolygon(const RaPolygon& p)
{
    std::vector<std::string> out;
    for (int i = 0; i < p.vertices.count; ++i)
        out.push_back(effectsOf(p.vertices[i]));
    return out;
}

std::vector<std::string> repeated(const std::string& s, int n)
{
    return std::vector<std::string>(size_t(n), s);
}

// Body 1 under 0 and body 2 under 1, moved up by 1; each has a ring of four
// vertices, body 2's one unit below its origin, so that in the rest pose
// both rings lie in the plane z = 0.
RaModel sharedRing()
{
    RaModel m;
    m.addReferenceBody();
    m.addBody(1, 0, "parent", RtCoordSystem());
    m.addBody(2, 1, "child", translated(0, 0, 1));
    m.addPolygon(1, polygonOf(1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    m.addPolygon(2, polygonOf(2, {{0, 0, -1}, {1, 0, -1}, {1, 1, -1}, {0, 1, -1}}));
    return m;
}

TEST_F(RaVertexFlexingTest, ChildAndParentSharingARingFollowEachOtherInHalves)
{
    RaModel m = sharedRing();
    // An effect already there goes.
    m.polygons[1]->vertices[0].addEffect(new RaVertexFlexEffect(0.25f));
    m.polygons[1]->vertices[0].addEffect(new RaVertexBulgeEffect());
    m.polygons[0]->vertices[2].addEffect(new RaVertexFlex2Effect(0.75f, 9));

    RaFlexCoincidentVertices(m, *m.bodies[0], RtList<int>(), 0.001f);
    EXPECT_TRUE(RaTest::chain().empty());
    EXPECT_EQ(effectsOfPolygon(*m.polygons[1]), repeated("F:0.5000", 4));
    EXPECT_EQ(effectsOfPolygon(*m.polygons[0]), repeated("F2:2:0.5000", 4));
    EXPECT_FLOAT_EQ(m.polygons[1]->vertices[3].z, -1);  // positions stay
}

TEST_F(RaVertexFlexingTest, ThreeBodiesMeetingAtAPointShareItInThirds)
{
    RaModel m;
    m.addReferenceBody();
    m.addBody(1, 0, "a", RtCoordSystem());
    m.addBody(2, 1, "b", RtCoordSystem());
    m.addBody(3, 1, "c", RtCoordSystem());
    for (int id : {1, 2, 3})
        m.addPolygon(id, polygonOf(id, {{0, 0, 0}, {float(id), 5, 0}, {float(id), 6, 1}}));

    RaFlexCoincidentVertices(m, *m.bodies[1], RtList<int>(), 0.001f);
    EXPECT_EQ(effectsOf(m.polygons[0]->vertices[0]), "F2:2:0.3333 F2:3:0.3333");
    EXPECT_EQ(effectsOf(m.polygons[1]->vertices[0]), "F:0.3333 F2:3:0.3333");
    EXPECT_EQ(effectsOf(m.polygons[2]->vertices[0]), "F:0.3333 F2:2:0.3333");
    EXPECT_EQ(effectsOf(m.polygons[1]->vertices[1]), "");
}

TEST_F(RaVertexFlexingTest, APairAcrossACellBoundaryIsSnappedTogetherWithAWarning)
{
    // 0.0014 is in cell 1, 0.0016 in cell 2; 0.0002 apart.
    RaModel m;
    m.addReferenceBody();
    m.addBody(1, 0, "a", RtCoordSystem());
    m.addBody(2, 1, "b", RtCoordSystem());
    m.addPolygon(1, polygonOf(1, {{0.0014f, 0, 0}, {5, 0, 0}, {5, 5, 0}}));
    m.addPolygon(2, polygonOf(2, {{0.0016f, 0, 0}, {-5, 0, 0}, {-5, 5, 0}}));

    RaFlexCoincidentVertices(m, *m.bodies[0], RtList<int>(), 0.001f);
    EXPECT_EQ(RaTest::chain(), (std::vector<std::string>{"W:1 close pairs unflexed, the tolerance is too high."}));
    EXPECT_EQ(effectsOf(m.polygons[0]->vertices[0]), "F2:2:0.5000");
    EXPECT_EQ(effectsOf(m.polygons[1]->vertices[0]), "F:0.5000");
    EXPECT_FLOAT_EQ(m.polygons[0]->vertices[0].x, 0.0014f);
    EXPECT_FLOAT_EQ(m.polygons[1]->vertices[0].x, 0.0016f);
}

TEST_F(RaVertexFlexingTest, AnIdListKeepsOnlyThePairsItsBodiesTakePartIn)
{
    RaModel m;
    m.addReferenceBody();
    for (int id : {3, 4, 5})
        m.addBody(id, 0, ("b" + std::to_string(id)).c_str(), RtCoordSystem());
    // Bodies 3 and 4 share (0, 0, 0); 4 and 5 share (9, 0, 0).
    m.addPolygon(3, polygonOf(3, {{0, 0, 0}, {0, 3, 3}, {0, 3, 4}}));
    m.addPolygon(4, polygonOf(4, {{0, 0, 0}, {9, 0, 0}, {0, 4, 4}}));
    m.addPolygon(5, polygonOf(5, {{9, 0, 0}, {0, 5, 5}, {0, 5, 6}}));
    m.polygons[0]->vertices[0].addEffect(new RaVertexFlexEffect(1));

    RaFlexCoincidentVertices(m, *m.bodies[0], IdList({5}), 0.001f);
    EXPECT_EQ(effectsOf(m.polygons[0]->vertices[0]), "F:1.0000");
    EXPECT_EQ(effectsOf(m.polygons[1]->vertices[0]), "");
    EXPECT_EQ(effectsOf(m.polygons[1]->vertices[1]), "F2:5:0.5000");
    EXPECT_EQ(effectsOf(m.polygons[2]->vertices[0]), "F2:4:0.5000");
}

TEST_F(RaVertexFlexingTest, OnlyTheSubtreeOfTheRootTakesPart)
{
    RaModel m = sharedRing();
    m.addBody(3, 0, "other", RtCoordSystem());
    m.addPolygon(3, polygonOf(3, {{0, 0, 0}, {7, 7, 7}, {8, 8, 8}}));
    RaFlexCoincidentVertices(m, *m.bodies[2], RtList<int>(), 0.001f);
    EXPECT_EQ(effectsOf(m.polygons[1]->vertices[0]), "");
    EXPECT_EQ(effectsOf(m.polygons[2]->vertices[0]), "");

    RaFlexCoincidentVertices(m, *m.bodies[0], RtList<int>(), 0.001f);
    // Body 3 has parent 0: the ring's corner is shared by three bodies.
    EXPECT_EQ(effectsOf(m.polygons[2]->vertices[0]), "F2:1:0.3333 F2:2:0.3333");
}

TEST_F(RaVertexFlexingTest, GridKeysCutTowardZero)
{
    struct Case {
        float value;
        int key;
    } cases[] = {{0, 0}, {0.0004f, 0}, {0.0006f, 1}, {-0.0014f, 0}, {-0.0016f, -1}, {0.0026f, 3}, {-0.0026f, -2}};
    for (const Case& c : cases)
        EXPECT_EQ(RaGridKey::of(RtPoint(c.value, 0, 0), 0.001f).x, c.key) << c.value;
    const RaGridKey huge = RaGridKey::of(RtPoint(1e30f, -1e30f, 0), 0.001f);
    EXPECT_EQ(huge.x, INT32_MAX);
    EXPECT_EQ(huge.y, INT32_MIN);
}

// A body under body 1 with a strip of two triangles (0, 1, 2) and (1, 2, 3)
// and a polygon ring; vertices marked flexed get a flex2 effect.
TEST_F(RaVertexFlexingTest, SpreadingGivesUnflexedNeighboursAShareOfTheWeights)
{
    RaModel m;
    m.addReferenceBody();
    m.addBody(1, 0, "parent", RtCoordSystem());
    m.addBody(2, 1, "child", RtCoordSystem());
    // Square 0 1 2 3; vertex 0 follows body 5 by 0.6 and the parent by 0.4,
    // vertex 1 follows body 5 by 0.2; 2 and 3 are free. Neighbours of 2:
    // 1 and 3 (flexed: 1 only); of 3: 0 and 2.
    m.addPolygon(2, polygonOf(2, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    RaPolygon& p = *m.polygons[0];
    p.vertices[0].addEffect(new RaVertexFlex2Effect(0.6f, 5));
    p.vertices[0].addEffect(new RaVertexFlexEffect(0.4f));
    p.vertices[1].addEffect(new RaVertexFlex2Effect(0.2f, 5));

    m.spreadFlexEffects(RtList<int>(), 0.001f);
    EXPECT_TRUE(RaTest::chain().empty());
    EXPECT_EQ(effectsOfPolygon(p), (std::vector<std::string>{"F2:5:0.6000 F:0.4000", "F2:5:0.2000", "F2:5:0.1000",
                                                             "F:0.2000 F2:5:0.3000"}));
    // Flexed in the last ring now: the next ring has nothing to take.
    m.spreadFlexEffects(RtList<int>(), 0.001f);
    EXPECT_EQ(effectsOf(p.vertices[2]), "F2:5:0.1000");
}

TEST_F(RaVertexFlexingTest, SpreadingAlongAStripCountsEveryNeighbour)
{
    RaModel m;
    m.addReferenceBody();
    m.addBody(1, 0, "parent", RtCoordSystem());
    m.addBody(2, 1, "child", RtCoordSystem());
    RaTMesh strip;
    strip.setBodyId(2);
    RtDArray<RaVertex> v;
    for (const RtPoint& x : {RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(0, 1, 0), RtPoint(1, 1, 0)})
        v.append(RaVertex(x));
    strip.vertices = v;
    strip.swapFlags.resizeFill(4, 0);
    m.addTMesh(2, strip);
    RaTMesh& t = *m.tMeshes[0];
    t.vertices[0].addEffect(new RaVertexFlexEffect(0.9f));

    m.spreadFlexEffects(IdList({2}), 0.001f);
    // Vertices 1 and 2 each have three neighbours, vertex 0 among them;
    // vertex 3 has no flexed one. Vertices 1 and 2 belong to both
    // triangles but take their share once.
    EXPECT_EQ(effectsOf(t.vertices[1]), "F:0.3000");
    EXPECT_EQ(effectsOf(t.vertices[2]), "F:0.3000");
    EXPECT_EQ(effectsOf(t.vertices[3]), "");

    // A body outside the list is left alone.
    RaModel other;
    other.addReferenceBody();
    other.addBody(1, 0, "parent", RtCoordSystem());
    other.addBody(2, 1, "child", RtCoordSystem());
    other.addTMesh(2, strip);
    other.spreadFlexEffects(IdList({1}), 0.001f);
    EXPECT_EQ(effectsOf(other.tMeshes[0]->vertices[1]), "");
}

}  // namespace
