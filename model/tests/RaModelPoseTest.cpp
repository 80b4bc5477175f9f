#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/RaBone.h"
#include "model/RaFlexiblePolygon.h"
#include "model/RaFrame.h"
#include "model/RaLine.h"
#include "model/RaMapping.h"
#include "model/RaModel.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"
#include "model/RaVertexVisitor.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::translated;

class RaModelPoseTest : public RaTest::StatusTest {};

RtDArray<RaVertex> verticesAt(const std::vector<RtPoint>& points)
{
    RtDArray<RaVertex> v;
    for (const RtPoint& p : points)
        v.append(RaVertex(p));
    return v;
}

RaPolygon polygonOf(int bodyId, const std::vector<RtPoint>& points)
{
    RaPolygon p;
    p.bodyId = bodyId;
    p.setVertices(verticesAt(points));
    return p;
}

RaTexturedPolygon texturedPolygonOf(int bodyId, const std::vector<RtPoint>& points)
{
    RaTexturedPolygon p;
    p.bodyId = bodyId;
    p.setVertices(verticesAt(points));
    return p;
}

template <class Mesh>
Mesh meshOf(int bodyId, const std::vector<RtPoint>& points)
{
    Mesh m;
    m.bodyId = bodyId;
    m.vertices = verticesAt(points);
    return m;
}

// Counts and moves every vertex it meets by (0, 0, 1).
struct Lift : RaVertexVisitor {
    void visit(RaVertex& v) override
    {
        v.z += 1;
        ++count;
    }
    int count = 0;
};

std::vector<float> xyz(const RtPoint& p)
{
    return {p.x, p.y, p.z};
}

std::vector<RtPoint> allPoints(const RaModel& m)
{
    std::vector<RtPoint> out;
    RtArray<RaVertex*> v;
    m.collectVertexPointers(v);
    for (int i = 0; i < v.count; ++i)
        out.push_back(*v[i]);
    for (const RaFlexiblePolygon* f : m.flexiblePolygons)
        for (int i = 0; i < f->vertices.count; ++i)
            out.push_back(f->vertices[i]);
    for (const RaBone* b : m.bones) {
        out.push_back(b->start);
        out.push_back(b->end);
    }
    return out;
}

// Body 1 under 0 at (1, 2, 3) turned a quarter about Z and scaled by 2;
// body 2 under 1 at (0, 0, 4); body 0 itself rests at (9, 9, 9). Bodies 1
// and 2 have one element of every kind, body 0 a polygon.
RaModel chain()
{
    RaModel m;
    m.addBody(0, -1, "ReferenceSystemZero", translated(9, 9, 9));
    RtCoordSystem r1 = translated(1, 2, 3);
    r1.m[0] = 0;
    r1.m[1] = 2;
    r1.m[4] = -2;
    r1.m[5] = 0;
    r1.m[10] = 2;
    m.addBody(1, 0, "b1", r1);
    m.addBody(2, 1, "b2", translated(0, 0, 4));
    m.addPolygon(0, polygonOf(0, {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}));
    for (int id : {1, 2}) {
        const float f = float(id);
        m.addPolygon(id, polygonOf(id, {{f, 0, 0}, {0, f, 0}, {0, 0, f}}));
        m.addTexturedPolygon(id, texturedPolygonOf(id, {{f, 1, 0}, {1, f, 0}, {1, 0, f}}));
        m.addTMesh(id, meshOf<RaTMesh>(id, {{f, 2, 0}, {2, f, 0}}));
        m.addTexturedTMesh(id, meshOf<RaTexturedTMesh>(id, {{f, 3, 3}}));
        RaLine line;
        line.bodyId = id;
        line.vertices = verticesAt({{7, 7, 7}, {8, 8, 8}});
        line.vertexCount = 2;
        m.addLine(id, line);
        RaFlexiblePolygon flexible;
        flexible.bodyId = id;
        flexible.vertices.resize(1);
        flexible.vertices[0].setPoint(RtPoint(4, 4, 4));
        m.setFlexiblePolygonsOfBody(id, {&flexible});
        RaBone bone;
        bone.bodyId = id;
        bone.end = RtPoint(0, 0, 1);
        m.addBone(bone);
    }
    return m;
}

TEST_F(RaModelPoseTest, TraversalVisitsTheBodysPolygonsAndMeshesOnly)
{
    RaModel m = chain();
    Lift lift;
    m.visitBodyVertices(*m.bodies[2], lift);
    // 3 + 3 + 2 + 1 vertices of body 2; lines, flexible polygons and bones
    // are not visited.
    EXPECT_EQ(9, lift.count);
    EXPECT_EQ(1, m.polygons[2]->vertices[0].z);
    EXPECT_EQ(1, m.texturedPolygons[1]->vertices[0].z);
    EXPECT_EQ(1, m.tMeshes[1]->vertices[1].z);
    EXPECT_EQ(4, m.texturedTMeshes[1]->vertices[0].z);
    EXPECT_EQ(0, m.polygons[1]->vertices[0].z);
    EXPECT_EQ(7, m.lines[1]->vertices[0].z);
    EXPECT_EQ(4, m.flexiblePolygons[1]->vertices[0].z);
    EXPECT_EQ(3, m.polygons[2]->vertexCount);
}

TEST_F(RaModelPoseTest, BoundingSphere)
{
    RaModel m;
    m.addReferenceBody();
    m.addBody(1, 0, "empty", RtCoordSystem());
    m.addBody(2, 0, "two", RtCoordSystem());
    m.addTMesh(2, meshOf<RaTMesh>(2, {{0, 0, 0}, {2, 0, 0}}));
    RtPoint centre(5, 5, 5);
    float radius = 0;
    m.bodyBoundingSphere(*m.bodies[1], centre, radius);
    EXPECT_EQ(xyz(RtPoint(0, 0, 0)), xyz(centre));
    EXPECT_EQ(1, radius);
    m.bodyBoundingSphere(*m.bodies[2], centre, radius);
    EXPECT_EQ(xyz(RtPoint(1, 0, 0)), xyz(centre));
    EXPECT_EQ(1, radius);
}

TEST_F(RaModelPoseTest, LocalizeThenRestPoseGivesTheModelBack)
{
    RaModel m = chain();
    const std::vector<RtPoint> before = allPoints(m);
    m.localize();
    // The world point (1, 2, 3) is body 1's origin; body 0's rest matrix
    // does not enter.
    // (0, 1, 0) - (1, 2, 3), turned back and halved.
    EXPECT_NEAR(-0.5f, m.polygons[1]->vertices[1].x, 1e-6f);
    EXPECT_NEAR(0.5f, m.polygons[1]->vertices[1].y, 1e-6f);
    EXPECT_NEAR(-1.5f, m.polygons[1]->vertices[1].z, 1e-6f);
    const std::vector<RtPoint> local = allPoints(m);
    m.pose(nullptr, nullptr);
    const std::vector<RtPoint> after = allPoints(m);
    ASSERT_EQ(before.size(), after.size());
    // Body 0's polygon comes first, the lines, flexible polygons and bones
    // last: none of them moved.
    for (size_t i : {0, 1, 2})
        EXPECT_EQ(xyz(before[i]), xyz(local[i]));
    for (size_t i = before.size() - 8; i < before.size(); ++i)
        EXPECT_EQ(xyz(before[i]), xyz(local[i]));
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(before[i].x, after[i].x, 1e-5f) << i;
        EXPECT_NEAR(before[i].y, after[i].y, 1e-5f) << i;
        EXPECT_NEAR(before[i].z, after[i].z, 1e-5f) << i;
    }
}

// Body 1 under 0 moves along X by variable 1; body 2 under 1 at (1, 0, 0)
// turns about Z by variable 2. In a frame of 3 and a quarter turn, a
// vertex of body 2 at (1, 0, 0) goes to (4, 1, 0); fixed to body 1 instead,
// by a flex effect toward the parent or a flex2 effect naming it, it goes
// to (5, 0, 0).
TEST_F(RaModelPoseTest, PoseInAFrameBlendsFlexEffects)
{
    RaModel m;
    m.addReferenceBody();
    m.addBody(1, 0, "b1", RtCoordSystem());
    m.addBody(2, 1, "b2", translated(1, 0, 0));
    RaMapping mapping;
    mapping.addBodyMap(RaTest::bodyMapOf(1, {{RaDofTX, 1}}));
    mapping.addBodyMap(RaTest::bodyMapOf(2, {{RaDofRZ, 2}}));
    const RaFrame frame(1, RtDArray<float>{3.0f, float(M_PI / 2)});

    RaPolygon p = polygonOf(2, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}});
    p.vertices[1].addEffect(new RaVertexFlexEffect(1));
    p.vertices[2].addEffect(new RaVertexFlex2Effect(1, 1));
    p.vertices[3].addEffect(new RaVertexFlex2Effect(1, 77));  // no such body
    m.addPolygon(2, p);
    m.pose(&mapping, &frame);
    const RtDArray<RaVertex>& v = m.polygons[0]->vertices;
    const RtPoint expected[] = {{4, 1, 0}, {5, 0, 0}, {5, 0, 0}, {4, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(expected[i].x, v[i].x, 1e-5f) << i;
        EXPECT_NEAR(expected[i].y, v[i].y, 1e-5f) << i;
        EXPECT_NEAR(expected[i].z, v[i].z, 1e-5f) << i;
    }
}

}  // namespace
