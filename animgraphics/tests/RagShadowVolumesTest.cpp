#include "animgraphics/RagShadowVolumes.h"

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/RagAnim.h"
#include "animgraphics/RagBody.h"
#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagLight.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/RagScene.h"
#include "animgraphics/RagVertex.h"
#include "graphics/RgGLConfig.h"
#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"

namespace {

RagVertex* addVertex(RagBody& body, const RtPoint& p)
{
    RagVertex* v = new RagVertex;
    static_cast<RtPoint&>(*v) = p;
    body.vertices.append(v);
    return v;
}

RagPolygon* addPolygon(RagBody& body, const std::vector<RagVertex*>& corners)
{
    RtDArray<RagVertex*> list;
    for (RagVertex* v : corners)
        list.append(v);
    RagPolygon* p = new RagPolygon;
    p->setVertices(list);
    body.addElement(p);
    return p;
}

RagTMesh* addStrip(RagBody& body, const std::vector<RagVertex*>& strip, const std::vector<int>& swaps)
{
    RtDArray<RagVertex*> list;
    for (RagVertex* v : strip)
        list.append(v);
    RtDArray<int> flags;
    for (int s : swaps)
        flags.append(s);
    RagTMesh* m = new RagTMesh;
    m->setVertices(list, flags);
    body.addElement(m);
    return m;
}

// Six outward quads over eight shared corners; corner i takes the maximum
// on x, y, z for bits 0, 1, 2.
void addBox(RagBody& body, const RtPoint& lo, const RtPoint& hi)
{
    RagVertex* c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = addVertex(body, RtPoint(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z));
    const int quads[6][4] = {{4, 5, 7, 6}, {0, 2, 3, 1}, {0, 4, 6, 2}, {1, 3, 7, 5}, {2, 6, 7, 3}, {0, 1, 5, 4}};
    for (const auto& q : quads)
        addPolygon(body, {c[q[0]], c[q[1]], c[q[2]], c[q[3]]});
}

int linkedEdges(const RagShadowData& data)
{
    int n = 0;
    for (const RagShadowFace& f : data.faces)
        for (const RagShadowEdge& e : f.edges)
            n += e.neighbour != nullptr;
    return n;
}

std::vector<const RagVertex*> cornersOf(const RagShadowFace& f)
{
    return std::vector<const RagVertex*>(f.vertices.begin(), f.vertices.end());
}

// ---- building ----

TEST(RagShadowBuild, ABoxOfSharedCornersIsOneClosedRigidPart)
{
    RagBody body;
    addBox(body, RtPoint(-1, -1, -1), RtPoint(1, 1, 1));
    body.buildShadowCache();
    ASSERT_NE(body.shadowData, nullptr);
    const RagShadowData& d = *body.shadowData;
    EXPECT_EQ(d.lightPosition.w, -1.0f);
    ASSERT_EQ(d.faces.size(), 6u);
    EXPECT_EQ(linkedEdges(d), 24);
    for (const RagShadowFace& f : d.faces) {
        EXPECT_EQ(f.normal, &static_cast<RagPolygon*>(body.elements[int(&f - &d.faces[0])])->normal.x);
        for (const RagShadowEdge& e : f.edges) {
            EXPECT_FALSE(e.silhouette);
            EXPECT_EQ(e.face, &f);
        }
    }
    ASSERT_EQ(d.parts.size(), 1u);
    EXPECT_TRUE(d.parts[0].closed);
    EXPECT_TRUE(d.parts[0].rigid);
    EXPECT_FALSE(d.parts[0].nearRectangleInVolume);
    EXPECT_EQ(d.parts[0].faces.size(), 6u);

    // A rebuild replaces the data.
    body.buildShadowCache();
    EXPECT_EQ(body.shadowData->faces.size(), 6u);
    body.releaseShadowCache();
    EXPECT_EQ(body.shadowData, nullptr);
}

TEST(RagShadowBuild, StripsGiveConsistentlyWoundTrianglesAndSwapsMakeFans)
{
    struct Case {
        std::vector<int> swaps;
        std::vector<std::vector<int>> faces;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}}},
        // A swap at vertex 3 keeps the slot: the next triangles fan around 2.
        {{0, 0, 0, 1, 0, 0}, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {2, 4, 5}}},
    };
    for (const Case& c : cases) {
        RagBody body;
        std::vector<RagVertex*> p;
        for (int i = 0; i < 6; ++i)
            p.push_back(addVertex(body, RtPoint(float(i / 2), float(i % 2), 0)));
        RagTMesh* strip = addStrip(body, p, c.swaps);
        body.buildShadowCache();
        const RagShadowData& d = *body.shadowData;
        ASSERT_EQ(d.faces.size(), c.faces.size());
        for (size_t k = 0; k < c.faces.size(); ++k) {
            SCOPED_TRACE(k);
            std::vector<const RagVertex*> expected;
            for (int i : c.faces[k])
                expected.push_back(p[size_t(i)]);
            EXPECT_EQ(cornersOf(d.faces[k]), expected);
            EXPECT_EQ(d.faces[k].normal, &strip->faceNormals[k + 2].x);
        }
        // Every inner edge joins two triangles; the strip is one open part.
        EXPECT_EQ(linkedEdges(d), 2 * 3);
        ASSERT_EQ(d.parts.size(), 1u);
        EXPECT_FALSE(d.parts[0].closed);
    }
}

TEST(RagShadowBuild, AdjacencyGoesByVertexObjectsAndLinksEachEdgeOnce)
{
    RagBody body;
    RagVertex* a = addVertex(body, RtPoint(0, 0, 0));
    RagVertex* b = addVertex(body, RtPoint(1, 0, 0));
    RagVertex* c = addVertex(body, RtPoint(0, 1, 0));
    RagVertex* d = addVertex(body, RtPoint(1, -1, 0));
    RagVertex* e = addVertex(body, RtPoint(1, 1, 1));
    // A seam: the same edge through copies of its vertices.
    RagVertex* a2 = addVertex(body, RtPoint(0, 0, 0));
    RagVertex* b2 = addVertex(body, RtPoint(1, 0, 0));
    addPolygon(body, {a, b, c});
    addPolygon(body, {b, a, d});
    addPolygon(body, {b, a, e});  // a third face on edge a-b
    addPolygon(body, {b2, a2, d});
    // Lines and too small polygons give no faces.
    RagLine* line = new RagLine;
    line->setVertices(RtDArray<RagVertex*>{a, e});
    body.addElement(line);
    addPolygon(body, {a, b});

    body.buildShadowCache();
    const RagShadowData& data = *body.shadowData;
    ASSERT_EQ(data.faces.size(), 4u);
    EXPECT_EQ(data.faces[0].edges[0].neighbour, &data.faces[1]);
    EXPECT_EQ(data.faces[1].edges[0].neighbour, &data.faces[0]);
    EXPECT_EQ(data.faces[2].edges[0].neighbour, nullptr);
    EXPECT_TRUE(data.faces[2].edges[0].silhouette);
    EXPECT_EQ(linkedEdges(data), 2);
    // Faces 0 and 1 form a part; the third face and the seam face stand alone.
    ASSERT_EQ(data.parts.size(), 3u);
    EXPECT_EQ(data.parts[0].faces.size(), 2u);
    for (const RagShadowPart& p : data.parts)
        EXPECT_FALSE(p.closed);
}

TEST(RagShadowBuild, AFaceWithADeformedVertexHasNoStoredNormal)
{
    RagBody body;
    RagVertex* a = addVertex(body, RtPoint(0, 0, 0));
    RagVertex* b = addVertex(body, RtPoint(1, 0, 0));
    RagVertex* c = addVertex(body, RtPoint(0, 1, 0));
    RagVertex* d = addVertex(body, RtPoint(1, 1, 0));
    d->addEffect(new RagVertexFlexEffect);
    addPolygon(body, {a, b, c});
    addPolygon(body, {c, b, d});
    body.buildShadowCache();
    const RagShadowData& data = *body.shadowData;
    ASSERT_EQ(data.faces.size(), 2u);
    EXPECT_NE(data.faces[0].normal, nullptr);
    EXPECT_EQ(data.faces[1].normal, nullptr);
    ASSERT_EQ(data.parts.size(), 1u);
    EXPECT_FALSE(data.parts[0].rigid);
}

TEST(RagShadowBuild, FacingIsTheSideOfTheFacePlaneTheLightIsOn)
{
    RagBody body;
    // In z = 1, counter-clockwise seen from +z.
    RagVertex* a = addVertex(body, RtPoint(0, 0, 1));
    RagVertex* b = addVertex(body, RtPoint(2, 0, 1));
    RagVertex* c = addVertex(body, RtPoint(0, 2, 1));
    RagPolygon* p = addPolygon(body, {a, b, c});
    body.buildShadowCache();
    RagShadowFace stored = body.shadowData->faces[0];
    RagShadowFace computed = stored;
    computed.normal = nullptr;  // Newell's normal over the corners
    ASSERT_EQ(stored.normal, &p->normal.x);

    struct Case {
        RtHomogenCoord light;
        bool facing;
    };
    const Case cases[] = {
        {RtHomogenCoord(5, 5, 2, 1), true},     {RtHomogenCoord(5, 5, 0.5f, 1), false},
        {RtHomogenCoord(-3, 9, 1, 1), true},    // in the plane
        {RtHomogenCoord(0, 0, 1, 0), true},     {RtHomogenCoord(1, 1, -0.1f, 0), false},
        // The points (0, 0, 1), (0, 0, 1.5) and (0, 0, 0.5) with w 2.
        {RtHomogenCoord(0, 0, 2, 2), true},     {RtHomogenCoord(0, 0, 3, 2), true},
        {RtHomogenCoord(0, 0, 1, 2), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.light);
        EXPECT_EQ(RagShadowVolumes::facesLight(stored, k.light), k.facing);
        EXPECT_EQ(RagShadowVolumes::facesLight(computed, k.light), k.facing);
    }
}

// ---- per light, in a GL context ----

const float FrustumL = -0.08f, FrustumR = 0.08f, FrustumB = -0.06f, FrustumT = 0.06f, FrustumN = 0.1f;

// A scene root (a plain animation) with one child animation whose body 1
// casts the shadows; the volumes work on the root.
class RagShadowVolumesGl : public RgGlAreaTest
{
protected:
    void SetUp() override
    {
        RgGlAreaTest::SetUp();
        model.reset(new RagModel);
        model->createRootBody();
        body = model->addChildBody(model->body(0), 1);
        volumes.scene = &scene;
        volumes.frustumLeft = FrustumL;
        volumes.frustumRight = FrustumR;
        volumes.frustumBottom = FrustumB;
        volumes.frustumTop = FrustumT;
        volumes.frustumNear = FrustumN;
        volumes.frustumFar = 100;
        light.on = true;
        light.setCastsShadows(true);
    }
    void TearDown() override
    {
        scene.removeChild(anim.get());
        anim.reset();
        model.reset();
        RgGlAreaTest::TearDown();
    }

    // Binds the model once its bodies are complete and builds their data.
    void bind()
    {
        anim.reset(new RagAnim(model.get(), nullptr, nullptr, nullptr));
        scene.addChild(anim.get());
        body->buildShadowCache();
    }
    void setLight(float x, float y, float z, float w)
    {
        if (RaLightPosAttr* p = light.positionAttr())
            p->set(x, y, z, w);
        else
            light.addAttribute(RaLightPosAttr(x, y, z, w));
    }
    // The perspective of the frustum with the far plane at infinity, and
    // the view from eye to centre.
    void view(const RtPoint& eye, const RtPoint& centre)
    {
        float m[16] = {};
        m[0] = 2 * FrustumN / (FrustumR - FrustumL);
        m[5] = 2 * FrustumN / (FrustumT - FrustumB);
        m[8] = (FrustumR + FrustumL) / (FrustumR - FrustumL);
        m[9] = (FrustumT + FrustumB) / (FrustumT - FrustumB);
        m[10] = -0.9998f;
        m[11] = -1;
        m[14] = -1.9998f * FrustumN;
        RgGlSetMatrixMode(1);
        RgGlLoadMatrix(m);
        RgGlSetMatrixMode(0);
        RgGlLoadIdentity();
        RgGlLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, 0);
    }
    void switches(bool group, bool sides, bool nearCap, bool offset, bool farCap)
    {
        volumes.volumeGroup = group;
        volumes.drawSides = sides;
        volumes.drawNearCap = nearCap;
        volumes.offsetNearCap = offset;
        volumes.drawFarCap = farCap;
    }
    std::vector<RgTest::FeedbackItem> drawn()
    {
        return RgTest::itemsOf(RgTest::feedback([&] { volumes.drawVolumes(); }), GL_POLYGON_TOKEN);
    }
    // Triangles of what was drawn, however GL splits the polygons it
    // reports (everything drawn here lies inside the view).
    size_t triangles()
    {
        size_t n = 0;
        for (const RgTest::FeedbackItem& item : drawn())
            n += item.vertices.size() - 2;
        return n;
    }
    const RagShadowPart& part(size_t i) { return body->shadowData->parts.at(i); }

    std::unique_ptr<RagModel> model;
    std::unique_ptr<RagAnim> anim;
    RagAnim scene;
    RagBody* body = nullptr;
    RagLight light;
    RagShadowVolumes volumes;
};

TEST_F(RagShadowVolumesGl, ALightMovedByLessThanAThousandthKeepsTheFacingFlags)
{
    // A triangle in z = 0 facing +z, and a deformable one beside it.
    RagVertex* a = addVertex(*body, RtPoint(0, 0, 0));
    RagVertex* b = addVertex(*body, RtPoint(1, 0, 0));
    RagVertex* c = addVertex(*body, RtPoint(0, 1, 0));
    addPolygon(*body, {a, b, c});
    RagVertex* d = addVertex(*body, RtPoint(5, 0, 0));
    RagVertex* e = addVertex(*body, RtPoint(6, 0, 0));
    RagVertex* f = addVertex(*body, RtPoint(5, 1, 0));
    f->addEffect(new RagVertexFlexEffect);
    addPolygon(*body, {d, e, f});
    bind();
    // The light is given in eye coordinates, which are body coordinates here.
    light.fixedToView = true;
    RgGlLoadIdentity();
    const RagShadowFace& rigid = body->shadowData->faces[0];
    const RagShadowFace& deformable = body->shadowData->faces[1];

    setLight(0.5f, 0.5f, 0.0004f, 1);
    volumes.prepareForLight(&light);
    EXPECT_TRUE(rigid.facesLight);
    EXPECT_EQ(body->shadowData->lightPosition.z, 0.0004f);

    EXPECT_TRUE(deformable.facesLight);

    // Through the plane, by less than 0.001: the rigid face keeps its flag.
    setLight(0.5f, 0.5f, -0.0004f, 1);
    volumes.prepareForLight(&light);
    EXPECT_TRUE(rigid.facesLight);
    EXPECT_EQ(body->shadowData->lightPosition.z, 0.0004f);
    // A deformable face is computed anew at every update, for the light
    // as last stored.
    f->y = -1;
    volumes.prepareForLight(&light);
    EXPECT_FALSE(deformable.facesLight);
    EXPECT_TRUE(rigid.facesLight);

    setLight(0.5f, 0.5f, -0.0011f, 1);
    volumes.prepareForLight(&light);
    EXPECT_FALSE(rigid.facesLight);
    EXPECT_EQ(body->shadowData->lightPosition.z, -0.0011f);
    EXPECT_EQ(volumes.preparedLight, nullptr);
}

TEST_F(RagShadowVolumesGl, TheLightComesIntoBodyCoordinatesThroughSceneAnimationAndBody)
{
    addBox(*body, RtPoint(-1, -1, -1), RtPoint(1, 1, 1));
    bind();
    RtCoordSystem t;
    t.setTranslation(10, 0, 0);
    scene.setCoordSystem(t);
    t.setTranslation(0, 20, 0);
    anim->setCoordSystem(t);
    body->drawMatrix.setTranslation(0, 0, 30);
    body->scale_ = 2;
    view(RtPoint(0, 0, 100), RtPoint(0, 0, 0));
    setLight(10, 20, 30, 1);
    volumes.prepareForLight(&light);
    // (10, 20, 30) in the scene is (20, 20, 30); less the body's place
    // (10, 20, 30), divided by the scale.
    const RaLightPosAttr& l = body->shadowData->lightPosition;
    EXPECT_NEAR(l.x, 5, 1e-4);
    EXPECT_NEAR(l.y, 0, 1e-4);
    EXPECT_NEAR(l.z, 0, 1e-4);
    EXPECT_NEAR(l.w, 1, 1e-6);

    // A body that does not cast shadows is left alone.
    RagAnimDrawStyle style = anim->drawStyle;
    style.castsShadow = false;
    anim->setDrawStyle(style, false);
    setLight(0, 0, 0, 1);
    volumes.prepareForLight(&light);
    EXPECT_NEAR(body->shadowData->lightPosition.x, 5, 1e-4);

    // A light fixed to the view is taken in eye coordinates: the camera
    // at (0, 0, 100) puts the eye's (0, 0, -100) at the world origin.
    anim->setDrawStyle(RagAnimDrawStyle(), false);
    light.fixedToView = true;
    setLight(0, 0, -100, 1);
    volumes.prepareForLight(&light);
    EXPECT_NEAR(l.x, -5, 1e-3);
    EXPECT_NEAR(l.y, -10, 1e-3);
    EXPECT_NEAR(l.z, -15, 1e-3);
}

TEST_F(RagShadowVolumesGl, AnOpenMeshIsAlwaysDrawnWithTheDepthFailGroup)
{
    // A single square above a closed box, both far in front of the camera.
    RagVertex* a = addVertex(*body, RtPoint(-1, 3, -1));
    RagVertex* b = addVertex(*body, RtPoint(1, 3, -1));
    RagVertex* c = addVertex(*body, RtPoint(1, 3, 1));
    RagVertex* d = addVertex(*body, RtPoint(-1, 3, 1));
    addPolygon(*body, {a, d, c, b});
    addBox(*body, RtPoint(-1, -1, -1), RtPoint(1, 1, 1));
    bind();
    view(RtPoint(0, 5, 20), RtPoint(0, 0, 0));
    setLight(0, 1, 0, 0);
    volumes.prepareForLight(&light);
    ASSERT_EQ(body->shadowData->parts.size(), 2u);
    EXPECT_FALSE(part(0).closed);
    EXPECT_TRUE(part(0).nearRectangleInVolume);
    EXPECT_TRUE(part(1).closed);
    EXPECT_FALSE(part(1).nearRectangleInVolume);

    // Only the near caps: the square faces the light and gives one quad,
    // the box its top (lit) and its five other faces.
    switches(false, false, true, false, false);
    EXPECT_EQ(triangles(), 2u);
    switches(true, false, true, false, false);
    EXPECT_EQ(triangles(), 6u * 2);
}

TEST_F(RagShadowVolumesGl, ADirectionalLightDrawsNoFarCapsAndItsSidesMeetAtInfinity)
{
    addBox(*body, RtPoint(-1, -1, -1), RtPoint(1, 1, 1));
    bind();
    // The camera looks down at the box from between it and a light above.
    view(RtPoint(0, 10, 0.01f), RtPoint(0, 0, 0));

    setLight(0, 1, 0, 0);
    volumes.prepareForLight(&light);
    switches(true, false, false, false, true);
    EXPECT_TRUE(drawn().empty());
    // The four sides below the top face's rim, twice each, as triangles
    // that share the point at infinity below.
    switches(true, true, false, false, false);
    const std::vector<RgTest::FeedbackItem> sides = drawn();
    ASSERT_EQ(sides.size(), 8u);
    bool shared = false;
    for (const RgTest::FeedbackVertex& v : sides[0].vertices) {
        bool inAll = true;
        for (const RgTest::FeedbackItem& s : sides) {
            ASSERT_EQ(s.vertices.size(), 3u);
            bool has = false;
            for (const RgTest::FeedbackVertex& w : s.vertices)
                has = has || (std::fabs(w.x - v.x) < 0.5f && std::fabs(w.y - v.y) < 0.5f);
            inAll = inAll && has;
        }
        shared = shared || inAll;
    }
    EXPECT_TRUE(shared);
    // With the near caps drawn the same view shows the volume.
    switches(true, false, true, false, false);
    EXPECT_EQ(triangles(), 6u * 2);

    // A point light above gets far caps: behind the lit top (in reverse) and
    // behind the five unlit faces; its sides are quads.
    setLight(0, 5, 0, 1);
    volumes.prepareForLight(&light);
    switches(true, false, false, false, true);
    EXPECT_EQ(triangles(), 6u * 2);
    switches(true, true, false, false, false);
    EXPECT_EQ(triangles(), 8u * 2);
}

TEST_F(RagShadowVolumesGl, WithBackFaceCullingOnlyTheUnlitFacesGiveCapsAndSides)
{
    addBox(*body, RtPoint(-1, -1, -1), RtPoint(1, 1, 1));
    bind();
    view(RtPoint(0, 10, 0.01f), RtPoint(0, 0, 0));
    setLight(0, 5, 0, 1);
    volumes.prepareForLight(&light);
    // Caps and sides of all six faces, then, with back-face culling, of
    // the five unlit faces only: the lit top and its four rim sides go.
    switches(true, true, true, false, true);
    EXPECT_EQ(triangles(), (6u + 6u + 8u) * 2);
    anim->setBackFaceCulling(true, false);
    EXPECT_EQ(triangles(), (5u + 5u + 4u) * 2);
}

TEST_F(RagShadowVolumesGl, ACameraInsideTheShadowPutsTheBoxIntoTheDepthFailGroup)
{
    addBox(*body, RtPoint(-0.5f, 0.5f, -0.5f), RtPoint(0.5f, 1.5f, 0.5f));
    bind();
    struct Case {
        RtHomogenCoord light;
        RtPoint eye, centre;
        bool inside;
    };
    const Case cases[] = {
        {RtHomogenCoord(0, 1, 0, 0), RtPoint(0, -3, 0), RtPoint(0, -4, 0.2f), true},
        {RtHomogenCoord(0, 1, 0, 0), RtPoint(0, -3, 0), RtPoint(0, 4, 0.2f), true},
        {RtHomogenCoord(0, 1, 0, 0), RtPoint(3, -3, 0), RtPoint(0, 0, 0), false},
        {RtHomogenCoord(0, 1, 0, 0), RtPoint(0, 3, 0.1f), RtPoint(0, 0, 0), false},
        {RtHomogenCoord(1, 2, 0, 0), RtPoint(-0.9f, 0.3f, 0), RtPoint(-1.2f, 0, 0), true},
        {RtHomogenCoord(0, 8, 0, 1), RtPoint(0, -3, 0), RtPoint(0, -4, 0.2f), true},
        {RtHomogenCoord(0, 8, 0, 1), RtPoint(0, 9, 0.1f), RtPoint(0, 0, 0), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.light << " eye " << k.eye.x << " " << k.eye.y << " " << k.eye.z);
        view(k.eye, k.centre);
        setLight(k.light.x, k.light.y, k.light.z, k.light.w);
        volumes.prepareForLight(&light);
        EXPECT_EQ(part(0).nearRectangleInVolume, k.inside);
    }
}

// ---- the volumes counted into the stencil buffer ----

struct StencilRow {
    GLenum cull, zfail, zpass;
    bool group, sides, nearCap, offset, farCap;
};

class RagShadowStencil : public RagShadowVolumesGl
{
protected:
    // Floor y = 0 and a box above it with the light from (1, 2, 0) far
    // away: the box's shadow on the floor covers x -1.25 .. 0.25, z -0.5 ..
    // 0.5.
    void SetUp() override
    {
        RagShadowVolumesGl::SetUp();
        addBox(*body, RtPoint(-0.5f, 0.5f, -0.5f), RtPoint(0.5f, 1.5f, 0.5f));
        bind();
        setLight(1, 2, 0, 0);
    }

    // Depth of floor and box, then the rows' volumes into the stencil.
    void render(const std::vector<StencilRow>& rows)
    {
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glBegin(GL_QUADS);
        glVertex3f(-20, 0, -20);
        glVertex3f(-20, 0, 20);
        glVertex3f(20, 0, 20);
        glVertex3f(20, 0, -20);
        glEnd();
        for (int i = 0; i < body->elementCount; ++i)
            body->elements[i]->drawFlat();

        glPushAttrib(GL_ALL_ATTRIB_BITS);
        volumes.prepareForLight(&light);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        glEnable(GL_STENCIL_TEST);
        glEnable(GL_CULL_FACE);
        glStencilFunc(GL_ALWAYS, 0, ~0u);
        glStencilMask(~0u);
        for (const StencilRow& r : rows) {
            glCullFace(r.cull);
            glStencilOp(GL_KEEP, r.zfail, r.zpass);
            switches(r.group, r.sides, r.nearCap, r.offset, r.farCap);
            volumes.drawVolumes();
        }
        glPopAttrib();
    }
    // The stencil value where the floor point p is drawn.
    int stencilAt(const RtPoint& p)
    {
        RtCoordSystem mv, pr;
        RgGlGetModelViewMatrix(mv.m);
        RgGlGetProjectionMatrix(pr.m);
        float v[4] = {p.x, p.y, p.z, 1}, e[4], c[4];
        RtTransformVec4(e, v, mv);
        RtTransformVec4(c, e, pr);
        const int x = int((c[0] / c[3] + 1) * 0.5f * float(area->width));
        const int y = int((c[1] / c[3] + 1) * 0.5f * float(area->height));
        EXPECT_TRUE(x >= 0 && x < area->width && y >= 0 && y < area->height) << x << " " << y;
        GLubyte s = 0;
        glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &s);
        return s;
    }
};

// Depth fail for every part, as shadow mode 2 counts.
const std::vector<StencilRow> DepthFail = {
    {GL_FRONT, GL_INCR, GL_KEEP, true, true, true, true, true},
    {GL_FRONT, GL_INCR, GL_KEEP, false, true, true, true, true},
    {GL_BACK, GL_DECR, GL_KEEP, true, true, true, true, true},
    {GL_BACK, GL_DECR, GL_KEEP, false, true, true, true, true},
};
// Depth pass over the sides of the depth-pass group, depth fail for the
// others: right only when the groups are right.
const std::vector<StencilRow> Mixed = {
    {GL_BACK, GL_KEEP, GL_INCR, true, true, false, false, false},
    {GL_FRONT, GL_KEEP, GL_DECR, true, true, false, false, false},
    {GL_FRONT, GL_INCR, GL_KEEP, false, true, true, true, true},
    {GL_BACK, GL_DECR, GL_KEEP, false, true, true, true, true},
};

TEST_F(RagShadowStencil, TheCountIsNonZeroExactlyOnTheShadowedFloor)
{
    struct Case {
        const char* what;
        RtPoint eye, centre;
        std::vector<RtPoint> shadowed, lit;
    };
    const Case cases[] = {
        {"outside", RtPoint(0, 4, 6), RtPoint(0, 0, 0),
         {RtPoint(-1, 0, 0), RtPoint(-0.8f, 0, 0.3f), RtPoint(-1.1f, 0, -0.3f)},
         {RtPoint(1, 0, 0), RtPoint(-1, 0, 1), RtPoint(-1.5f, 0, 0), RtPoint(-1, 0, -1.2f)}},
        {"inside", RtPoint(-0.9f, 0.3f, 0), RtPoint(-1.2f, 0, 0),
         {RtPoint(-1.1f, 0, 0), RtPoint(-1.15f, 0, 0.2f)},
         {RtPoint(-1.6f, 0, 0), RtPoint(-1.4f, 0, -0.2f)}},
    };
    for (const Case& k : cases) {
        for (const auto* rows : {&DepthFail, &Mixed}) {
            SCOPED_TRACE(::testing::Message() << k.what << (rows == &DepthFail ? " depth fail" : " mixed"));
            view(k.eye, k.centre);
            render(*rows);
            EXPECT_EQ(part(0).nearRectangleInVolume, std::string(k.what) == "inside");
            for (const RtPoint& p : k.shadowed)
                EXPECT_NE(stencilAt(p), 0) << p.x << " " << p.z;
            for (const RtPoint& p : k.lit)
                EXPECT_EQ(stencilAt(p), 0) << p.x << " " << p.z;
        }
    }
}

TEST_F(RagShadowStencil, ShownVolumesAreDrawnTranslucentInTheLightsColour)
{
    light.addAttribute(RaLightDiffuseAttr(1, 0, 0));
    light.setShowsShadowVolumes(true);
    view(RtPoint(0, 4, 6), RtPoint(0, 0, 0));
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    volumes.prepareForLight(&light);
    EXPECT_TRUE(volumes.showVolumes);
    switches(true, true, true, false, true);
    glDisable(GL_DEPTH_TEST);
    volumes.drawVolumes();
    // The colour writes come back off afterwards.
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_FALSE(mask[0]);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // A shadowed floor point lies inside the closed volume, so its pixel
    // is covered: red at a quarter or more, no green or blue.
    RtCoordSystem mv, pr;
    RgGlGetModelViewMatrix(mv.m);
    RgGlGetProjectionMatrix(pr.m);
    float v[4] = {-1, 0, 0, 1}, e[4], c[4];
    RtTransformVec4(e, v, mv);
    RtTransformVec4(c, e, pr);
    const uint32_t px = RgTest::readPixel(int((c[0] / c[3] + 1) * 320), int((c[1] / c[3] + 1) * 240));
    EXPECT_GE(px & 0xFF, 63u);
    EXPECT_EQ(px & 0xFFFF00, 0u);
}

// ---- through the scene's draw pass ----

// The scene view of a test: the toolkit draw is the scene's own pass.
class SceneView : public RagScene
{
public:
    void toolkitDraw(RgGLConfig* config, RagSceneOverlayCallback overlay, void* data) override
    {
        drawIfVisible(config, overlay, data);
    }
};

// A lit green box above a lit green floor body; the scene's light in slot
// 0 shines from (1, 2, 0) far away and casts shadows.
class RagShadowScene : public RagShadowStencil
{
protected:
    void SetUp() override
    {
        RagShadowStencil::SetUp();
        green.reset(RagCreateBuiltInMaterial(1));
        green->createGLObjects();
        for (int i = 0; i < body->elementCount; ++i)
            body->elements[i]->material = green.get();
        RagBody* ground = model->addChildBody(model->body(0), 2);
        addPolygon(*ground, {addVertex(*ground, RtPoint(-3, 0, -3)), addVertex(*ground, RtPoint(-3, 0, 3)),
                             addVertex(*ground, RtPoint(3, 0, 3)), addVertex(*ground, RtPoint(3, 0, -3))})
            ->material = green.get();
        for (RagBody* b : {body, ground}) {
            for (int i = 0; i < b->vertices.count; ++i)
                b->vertices[i]->normal = RtPoint(0, 1, 0);
            b->computeNormals();
            b->rebuild();
        }
        scene.removeChild(anim.get());
        anim.reset(new RagAnim(model.get(), nullptr, nullptr, nullptr));
        sceneView.addChild(anim.get());
        sceneView.floor.hidden = true;
        sceneView.ensureDefaultLight();
        RagLight* l = sceneView.light(0);
        ASSERT_NE(l, nullptr);
        l->on = true;
        l->fixedToView = false;
        l->setCastsShadows(true);
        l->positionAttr()->set(1, 2, 0, 0);
        config.orthoMode = 0;
        const float f[6] = {FrustumL, FrustumR, FrustumB, FrustumT, FrustumN, 100};
        for (int i = 0; i < 6; ++i)
            config.frustum[i] = f[i];
    }
    void TearDown() override
    {
        sceneView.setShadowMode(int32_t(RagScene::NoShadows));
        sceneView.removeChild(anim.get());
        green->releaseGLObjects();
        RagShadowStencil::TearDown();
    }
    // The floor pixels at a shadowed and a lit point, for a shadow mode.
    std::pair<uint32_t, uint32_t> shades(int mode)
    {
        sceneView.setShadowMode(int32_t(mode));
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // As the toolkit views set it up.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        RagShadowVolumesGl::view(RtPoint(0, 4, 6), RtPoint(0, 0, 0));
        const std::pair<int, int> s = pixelOf(RtPoint(-1, 0, 0)), l = pixelOf(RtPoint(1, 0, 0));
        sceneView.renderView(&config, nullptr, nullptr);
        return {RgTest::readPixel(s.first, s.second) & 0xFFFFFF, RgTest::readPixel(l.first, l.second) & 0xFFFFFF};
    }
    std::pair<int, int> pixelOf(const RtPoint& p)
    {
        RtCoordSystem mv, pr;
        RgGlGetModelViewMatrix(mv.m);
        RgGlGetProjectionMatrix(pr.m);
        float v[4] = {p.x, p.y, p.z, 1}, e[4], c[4];
        RtTransformVec4(e, v, mv);
        RtTransformVec4(c, e, pr);
        return {int((c[0] / c[3] + 1) * 0.5f * float(area->width)), int((c[1] / c[3] + 1) * 0.5f * float(area->height))};
    }
    static int green8(uint32_t px) { return int((px >> 8) & 0xFF); }

    std::unique_ptr<RagMaterial> green;
    SceneView sceneView;
    RgGLConfig config;
};

TEST_F(RagShadowScene, DarkShadowsDarkenTheFloorUnderTheBoxAndLightShadowsLeaveOutTheLight)
{
    const std::pair<uint32_t, uint32_t> none = shades(RagScene::NoShadows);
    ASSERT_GT(green8(none.first), 100);
    EXPECT_EQ(none.first, none.second);

    // Shadow mode 2: one black quad at alpha 0.5 over the shadowed pixels.
    const std::pair<uint32_t, uint32_t> dark = shades(RagScene::DarkShadows);
    EXPECT_NEAR(green8(dark.first), green8(none.first) / 2, 2);
    EXPECT_EQ(dark.second, none.second);

    // Shadow mode 1: the shadowed pixel has only what the other lights and
    // the ambient give, the lit one all of it.
    const std::pair<uint32_t, uint32_t> light = shades(RagScene::LightShadows);
    sceneView.light(0)->on = false;
    const std::pair<uint32_t, uint32_t> unlit = shades(RagScene::NoShadows);
    sceneView.light(0)->on = true;
    EXPECT_LT(green8(unlit.first), green8(none.first) / 2);
    EXPECT_NEAR(green8(light.first), green8(unlit.first), 2);
    EXPECT_NEAR(green8(light.second), green8(none.second), 2);
}

}  // namespace
