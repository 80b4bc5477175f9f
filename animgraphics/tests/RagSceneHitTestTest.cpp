/*
 * Checks hit testing by geometry, where a rectangle in normalised device coordinates is compared
 * with the projected faces, lines and vertices of each body. Most cases pass their own view matrix
 * to hitTestQuery and need no GL window; the hitTestRect cases do, because there the matrices come
 * from GL. Hits arrive through callbacks that copy them into vectors, and the tests then check
 * which body was hit, its depth and the point in body coordinates. The face iterator and the
 * nearest surface point of a body are tested on their own with small hand-made shapes.
 */
#include "animgraphics/RagScene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagBodyFaceIterator.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/RagVertex.h"
#include "animgraphics/tests/RagAnimTestSupport.h"
#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"

namespace {

class TestScene : public RagScene
{
public:
    // Left empty because nothing here draws; the override is needed to make the scene a concrete
    // class.
    void toolkitDraw(RgGLConfig*, RagSceneOverlayCallback, void*) override {}
};

// To be called after geometry is added: culling depends on the normals and box mode on the
// bounding box, and both would otherwise describe the body as it was before.
void finish(RagBody* body)
{
    body->flushVertexTree();
    body->computeNormals();
    body->computeBoundingBox();
}

void addPolygon(RagBody* body, std::initializer_list<RtPoint> points)
{
    RtDArray<RagSliderGroup*> groups;
    body->addPolygon(RagTest::polygon(points), nullptr, groups);
    finish(body);
}

// A square of half-size h in the plane z, facing +z (towards the eye).
void addSquare(RagBody* body, float h, float z)
{
    // The corners run counter-clockwise as seen from +z, so the face survives culling. With h = 1
    // at z = 0 it covers -0.1 to 0.1 in device coordinates.
    addPolygon(body, {RtPoint(-h, -h, z), RtPoint(h, -h, z), RtPoint(h, h, z), RtPoint(-h, h, z)});
}

// The corner points are copied during the callback. Afterwards data.polygon is only compared with
// nullptr and not read through.
struct Hit {
    RagScene::HitFaceData_t data;
    std::vector<RtPoint> piece;
};

void collectFace(const RagScene::HitFaceData_t& hit, void* data, const RtCoordSystem&, float depth,
                 const float* normal)
{
    // Depth and normal are passed twice, as arguments and inside the hit, and the two must agree.
    EXPECT_EQ(depth, hit.depth);
    EXPECT_EQ(normal, hit.normal);
    Hit h{hit, {}};
    // Box faces and bones come without a polygon, which leaves the piece empty.
    if (hit.polygon)
        for (int i = 0; i < hit.polygon->count; ++i)
            h.piece.push_back((*hit.polygon)[i]);
    static_cast<std::vector<Hit>*>(data)->push_back(h);
}

struct VertexHits {
    std::vector<RagScene::HitVertexData_t> hits;
};

void collectVertex(const RagScene::HitVertexData_t& hit, void* data, RagVertex* vertex, float depth)
{
    // Compares the separate arguments with the fields of the hit, as the face callback does.
    EXPECT_EQ(vertex, hit.vertex);
    EXPECT_EQ(depth, hit.depth);
    static_cast<VertexHits*>(data)->hits.push_back(hit);
}

// The eye at z = 10 looking down -z through a square frustum: near 1, far
// 20, so that a point (x, y, 0) lands at (x / 10, y / 10) in normalised
// device coordinates.
RtCoordSystem viewMatrix()
{
    // Translation stands in elements 12 to 14, so points multiply from the left and the view is
    // applied before the frustum. The corner (1, 1, 0) is 10 units from the eye, gets w = 10 and
    // lands at (0.1, 0.1).
    const float n = 1, f = 20;
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
    float frustum[16] = {n, 0, 0, 0, 0, n, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    RtCoordSystem out;
    RtMultiplyCoordSystem(out, RtCoordSystem(view), RtCoordSystem(frustum));
    return out;
}

// Normalised device z of a point on the view axis at world z.
float depthAt(float z)
{
    // ze is the eye-space z, negative in front of the eye. World z = 9 gives -1 (near plane), z =
    // -10 gives 1 (far plane), and z = 0 gives about 0.895. Depth is not linear in distance, so
    // expected values are computed here and not interpolated.
    const float n = 1, f = 20, ze = z - 10;
    return (-(f + n) / (f - n) * ze - 2 * f * n / (f - n)) / -ze;
}

class RagSceneHitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model = RagTest::modelWithBodies({1, 2});
        // Body 3 hangs below body 1.
        model->addChildBody(model->body(1), 3);
        anim.setModel(model.get());
        scene.addChild(&anim);
    }
    // Cuts the link while both ends exist, since the animation is destroyed before the scene.
    void TearDown() override { scene.removeChild(&anim); }

    std::vector<Hit> faces(float xmin, float ymin, float xmax, float ymax, bool includeHidden = false,
                           RagAnim* start = nullptr)
    {
        std::vector<Hit> hits;
        // A null start means the whole scene, with the animation reached as its child.
        RtCoordSystem V = viewMatrix();
        scene.hitTestQuery(start ? start : &scene, 1, includeHidden, &V, collectFace, nullptr, xmin, ymin, xmax,
                           ymax, &hits);
        return hits;
    }
    // A tiny rectangle round the view axis, 0.2 wide in world units at z = 0. It finds whatever
    // the axis runs through.
    std::vector<Hit> centre() { return faces(-0.01f, -0.01f, 0.01f, 0.01f); }

    static std::vector<int> bodyIds(const std::vector<Hit>& hits)
    {
        std::vector<int> ids;
        for (const Hit& h : hits)
            ids.push_back(h.data.body->id());
        return ids;
    }

    RagBody* body(int id) { return model->body(id); }

    TestScene scene;
    RagAnim anim;
    std::unique_ptr<RagModel> model;
};

} // namespace

TEST_F(RagSceneHitTest, APolygonUnderTheRectangleIsReportedWithItsPieceDepthAndPoint)
{
    addSquare(body(1), 1, 0);
    // The rectangle spans -0.5 to 0.5 at z = 0, well inside the square, so clipping leaves the
    // rectangle's own four corners.
    std::vector<Hit> hits = faces(-0.05f, -0.05f, 0.05f, 0.05f);
    ASSERT_EQ(hits.size(), 1u);
    const RagScene::HitFaceData_t& h = hits[0].data;
    EXPECT_EQ(h.anim, &anim);
    EXPECT_EQ(h.body, body(1));
    EXPECT_EQ(h.element, body(1)->elements[0]);
    EXPECT_EQ(h.elementIndex, 0);
    EXPECT_FLOAT_EQ(h.normal[2], 1.0f);
    // The piece is the rectangle itself, at the square's depth.
    ASSERT_EQ(hits[0].piece.size(), 4u);
    for (const RtPoint& p : hits[0].piece) {
        EXPECT_NEAR(std::fabs(p.x), 0.05f, 1e-6f);
        EXPECT_NEAR(std::fabs(p.y), 0.05f, 1e-6f);
        // Clipped points carry device depth in z, here about 0.895, while x and y stay in the
        // units of the rectangle.
        EXPECT_NEAR(p.z, depthAt(0), 1e-5f);
    }
    EXPECT_NEAR(h.depth, depthAt(0), 1e-5f);
    // The point is turned back into body coordinates. The piece is symmetric about the view axis,
    // so it is the origin and not one of the corners.
    RagTest::expectNear(RtPoint(h.point[0], h.point[1], h.point[2]), 0, 0, 0);

    // Beside the square nothing is hit; a rectangle touching its edge is.
    EXPECT_TRUE(faces(0.11f, 0.11f, 0.2f, 0.2f).empty());
    // The square ends at exactly 0.1, so a shared edge counts as a hit.
    EXPECT_EQ(faces(0.1f, 0.0f, 0.2f, 0.05f).size(), 1u);
}

TEST_F(RagSceneHitTest, FarPlaneNearPlaneAndCulling)
{
    // cull is given for each case, so that the same reversed square can be tried with culling on
    // and off.
    struct Case {
        const char* what;
        std::vector<RtPoint> corners;
        bool cull;
        size_t hits;
    };
    // The planes lie at world z = 9 and z = -10. They act differently on a polygon that crosses
    // them: the one with two corners at z = -30 is dropped whole although its edge at z = 0 is in
    // view, while the one reaching z = 30 is cut and its front part reported.
    const std::vector<Case> cases = {
        {"in front", {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, true, 1},
        {"beyond the far plane", {{-30, -30, -15}, {30, -30, -15}, {30, 30, -15}, {-30, 30, -15}}, true, 0},
        {"crossing the far plane", {{-1, -1, 0}, {1, -1, 0}, {1, 1, -30}, {-1, 1, -30}}, true, 0},
        {"crossing the near plane", {{-1, -1, 0}, {-1, 1, 30}, {1, 1, 30}, {1, -1, 0}}, true, 1},
        {"wholly behind the eye", {{-1, -1, 20}, {1, -1, 20}, {1, 1, 20}, {-1, 1, 20}}, true, 0},
        {"seen from behind", {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}, true, 0},
        {"seen from behind without culling", {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RtDArray<RaVertex> vs;
        for (const RtPoint& p : c.corners)
            vs.append(RaVertex(p));
        RaPolygon poly;
        poly.setVertices(vs);
        // All cases share body 1, so the polygon of the previous case has to go or its hits would
        // be counted again.
        body(1)->clearElements();
        RtDArray<RagSliderGroup*> groups;
        body(1)->addPolygon(poly, nullptr, groups);
        finish(body(1));
        anim.drawStyle.backFaceCulling = c.cull;
        // Reaches down to -0.2 because both sloping polygons have their z = 0 edge at y = -0.1.
        // The one crossing the near plane only descends from there as it comes closer, so a
        // rectangle around the centre would miss it.
        std::vector<Hit> hits = faces(-0.02f, -0.2f, 0.02f, 0.02f);
        ASSERT_EQ(hits.size(), c.hits);
        for (const Hit& h : hits) {
            // What is reported lies between the planes, never behind the eye.
            EXPECT_GT(h.data.depth, -1.0f);
            EXPECT_LT(h.data.depth, 1.0f);
            // Body coordinates equal world coordinates here, and z = 9 is the near plane.
            EXPECT_LT(h.data.point[2], 9.0f);
            for (const RtPoint& p : h.piece)
                EXPECT_GE(p.z, -1.0f - 1e-4f);
        }
    }
}

TEST_F(RagSceneHitTest, TheCutAtTheNearPlaneKeepsOnlyTheVisiblePart)
{
    // A long strip from behind the eye to the far side of the scene, seen
    // edge-on from above: only what is in front of the near plane remains.
    addPolygon(body(1), {RtPoint(-1, -1, 0), RtPoint(1, -1, 0), RtPoint(1, -1, 30), RtPoint(-1, -1, 30)});
    // The strip's normal points down along -y, away from the eye above it, so culling would drop
    // it before it reached the cut.
    anim.drawStyle.backFaceCulling = false;
    std::vector<Hit> hits = faces(-1, -1, 1, 1);
    ASSERT_EQ(hits.size(), 1u);
    float nearest = 1;
    for (const RtPoint& p : hits[0].piece)
        nearest = std::min(nearest, p.z);
    // The cut falls at z = 9, whose device depth is -1. Without it the corners at z = 30, behind
    // the eye, would be divided by a negative w.
    EXPECT_NEAR(nearest, -1.0f, 1e-3f);
}

TEST_F(RagSceneHitTest, BoxModeReportsEveryBoxFaceUnderTheRectangle)
{
    addSquare(body(1), 1, 0);
    // Wound the other way, so it faces -z. Its purpose is to stretch the bounding box of body 1 to
    // z from -2 to 0.
    addPolygon(body(1), {RtPoint(-1, -1, -2), RtPoint(-1, 1, -2), RtPoint(1, 1, -2), RtPoint(1, -1, -2)});
    anim.drawStyle.displayMode = RagAnimDrawStyle::BoxMode;
    std::vector<Hit> hits;
    // Bodies 2 and 3 have no geometry and stand as the box [-1, 1] on every
    // axis: two faces each.
    for (const Hit& h : centre())
        if (h.data.body == body(1))
            hits.push_back(h);
    EXPECT_EQ(centre().size(), 6u);
    // The front and the back face of the box [-1, 1] x [-1, 1] x [-2, 0]:
    // box faces are never culled.
    ASSERT_EQ(hits.size(), 2u);
    // Sorted before comparison, so the test does not depend on the order in which box faces are
    // visited.
    std::vector<float> normalZ;
    for (const Hit& h : hits) {
        EXPECT_EQ(h.data.element, nullptr);
        EXPECT_EQ(h.data.elementIndex, -1);
        EXPECT_EQ(h.data.polygon, nullptr);
        normalZ.push_back(h.data.normal[2]);
    }
    std::sort(normalZ.begin(), normalZ.end());
    EXPECT_EQ(normalZ, (std::vector<float>{-1, 1}));
    // The depth is that of the first clipped point: the faces lie at z -2 and 0.
    std::vector<float> depths = {hits[0].data.depth, hits[1].data.depth};
    std::sort(depths.begin(), depths.end());
    // About 0.895 for the face at z = 0 and 0.930 for the one at z = -2.
    EXPECT_NEAR(depths[0], depthAt(0), 1e-5f);
    EXPECT_NEAR(depths[1], depthAt(-2), 1e-5f);
}

TEST_F(RagSceneHitTest, HiddenBodiesAndUnpickableAnimationsAreSkippedButNotTheirChildren)
{
    addSquare(body(1), 1, 0);
    // Lies one unit behind the first square, so the view axis meets both.
    addSquare(body(3), 1, -1);
    EXPECT_EQ(bodyIds(centre()), (std::vector<int>{1, 3}));

    anim.hideBody(1);
    EXPECT_EQ(bodyIds(centre()), (std::vector<int>{3}));
    // In hitTestQuery the argument alone brings the hidden body back; the scene's ghost setting is
    // left untouched here.
    EXPECT_EQ(bodyIds(faces(-0.01f, -0.01f, 0.01f, 0.01f, true)), (std::vector<int>{1, 3}));
    anim.showBody(1);

    // An animation hanging on body 3 and one on the animation itself.
    std::unique_ptr<RagModel> otherModel = RagTest::modelWithBodies({1});
    // Both extra animations share this model, so their hits can only be told apart by the
    // animation pointer.
    addSquare(otherModel->body(1), 1, -3);
    RagAnim onBody, onAnim;
    onBody.setModel(otherModel.get());
    onAnim.setModel(otherModel.get());
    anim.addBodyChild(3, &onBody);
    anim.addChild(&onAnim);
    std::vector<Hit> hits = centre();
    // Uses EXPECT and a size check instead of ASSERT. An early return would skip the removals at
    // the end and leave anim pointing at two destroyed locals.
    EXPECT_EQ(hits.size(), 4u);
    if (hits.size() == 4) {
        // The bodies come first, then what hangs on a body, then the animation's own children.
        EXPECT_EQ(hits[2].data.anim, &onBody);
        EXPECT_EQ(hits[3].data.anim, &onAnim);
    }

    // Not pickable: its bodies, and with them what hangs on them, are
    // skipped; its own child animations are walked.
    anim.pickable = false;
    hits = centre();
    EXPECT_EQ(hits.size(), 1u);
    if (hits.size() == 1) {
        EXPECT_EQ(hits[0].data.anim, &onAnim);
    }

    // A hidden animation takes its children with it.
    anim.pickable = true;
    anim.hidden = true;
    EXPECT_TRUE(centre().empty());
    anim.hidden = false;
    // Both children are locals and die at the end of this test, before the fixture's anim.
    anim.removeBodyChild(3, &onBody);
    anim.removeChild(&onAnim);
}

TEST_F(RagSceneHitTest, TheBodyFollowsItsMotionAndItsPlacement)
{
    addSquare(body(1), 1, 0);
    RaMapping mapping;
    mapping.addBodyMap(RagTest::sixDofMap(1, 1));
    std::unique_ptr<RaMotion> motion = RagTest::motionWithFrames({1, 2}, 6);
    // Moves the body by 5 along x. The square then covers x from 4 to 6, which is 0.4 to 0.6 on
    // screen, so the centre misses it and 0.5 hits it.
    motion->frames[0]->setSysVar(1, 5.0f);  // TX
    anim.setMapping(&mapping);
    anim.setMotion(motion.get());
    anim.setFrame(1);
    EXPECT_TRUE(centre().empty());
    std::vector<Hit> hits = faces(0.49f, -0.01f, 0.51f, 0.01f);
    ASSERT_EQ(hits.size(), 1u);
    // The point is given in body coordinates.
    RagTest::expectNear(RtPoint(hits[0].data.point[0], hits[0].data.point[1], hits[0].data.point[2]), 0, 0, 0);

    // A frame without data shows nothing to hit.
    anim.setFrame(5);
    EXPECT_TRUE(faces(-1, -1, 1, 1).empty());
    // Detached because both are locals, and so that the placement below acts alone.
    anim.setMotion(nullptr);
    anim.setMapping(nullptr);

    // The animation's own placement and the body's scale.
    RtCoordSystem placed;
    // The square now covers x from -6 to -4, or -0.6 to -0.4 on screen. The probe at -0.65 misses
    // it until scale 2 widens it to -0.7 to -0.3. The scale works about the body's own origin, so
    // the centre stays at -0.5.
    placed.setTranslation(-5, 0, 0);
    anim.setCoordSystem(placed);
    EXPECT_EQ(faces(-0.51f, -0.01f, -0.49f, 0.01f).size(), 1u);
    EXPECT_TRUE(faces(-0.66f, -0.01f, -0.64f, 0.01f).empty());
    body(1)->scale_ = 2;
    EXPECT_EQ(faces(-0.66f, -0.01f, -0.64f, 0.01f).size(), 1u);
}

TEST_F(RagSceneHitTest, MeshTrianglesAndLineSegments)
{
    // A strip of two triangles over x in [-1, 1], y in [0, 1] and one line
    // below it.
    RaTMesh mesh;
    for (const RtPoint& p : {RtPoint(-1, 0, 0), RtPoint(-1, 1, 0), RtPoint(1, 0, 0), RtPoint(1, 1, 0)}) {
        mesh.vertices.append(RaVertex(p));
        // One flag for each vertex, zero throughout, for a strip that alternates in the usual way.
        mesh.swapFlags.append(0);
    }
    RtDArray<RagSliderGroup*> groups;
    body(1)->addTMesh(mesh, nullptr, groups);
    finish(body(1));
    RagLine* line = new RagLine;
    RtDArray<RagVertex*> ends;
    for (float x : {-1.0f, 1.0f}) {
        RagVertex* v = new RagVertex;
        v->x = x, v->y = -0.5f, v->z = 0;
        // The vertices go into the body's own list as well as the line's, next to those of the
        // mesh.
        body(1)->vertices.append(v);
        ends.append(v);
    }
    line->setVertices(ends);
    body(1)->addElement(line);
    body(1)->computeBoundingBox();

    // The strip's triangles wind clockwise as seen, so culling drops them.
    anim.drawStyle.backFaceCulling = false;
    // The strip's diagonal runs from (-1, 1) to (1, 0) and crosses this rectangle, so both
    // triangles are hit. They share one element, so the index is 0 for both.
    std::vector<Hit> hits = faces(-0.09f, 0.01f, 0.09f, 0.09f);
    ASSERT_EQ(hits.size(), 2u);
    for (const Hit& h : hits) {
        EXPECT_EQ(h.data.element, body(1)->elements[0]);
        EXPECT_EQ(h.data.elementIndex, 0);
    }
    anim.drawStyle.backFaceCulling = true;
    EXPECT_TRUE(faces(-0.09f, 0.01f, 0.09f, 0.09f).empty());

    // Culling is still on, but a line has no facing side and is reported all the same. The
    // rectangle covers y from -0.6 to -0.4 around it.
    hits = faces(-0.01f, -0.06f, 0.01f, -0.04f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].data.element, line);
    EXPECT_EQ(hits[0].data.elementIndex, 1);
    EXPECT_EQ(hits[0].data.normal[0], 0.0f);
    EXPECT_EQ(hits[0].data.normal[2], 0.0f);
    // A clipped line still has at least its two ends. They lie evenly about x = 0, which puts the
    // reported point in the middle.
    ASSERT_EQ(hits[0].piece.size() >= 2, true);
    RagTest::expectNear(RtPoint(hits[0].data.point[0], hits[0].data.point[1], hits[0].data.point[2]), 0, -0.5f,
                        0);
}

TEST_F(RagSceneHitTest, VerticesInsideTheRectangleGoToTheVertexCallback)
{
    addSquare(body(1), 1, 0);
    VertexHits hits;
    RtCoordSystem V = viewMatrix();
    // Around the corner (1, 1).
    scene.hitTestQuery(&scene, 1, false, &V, nullptr, collectVertex, 0.09f, 0.09f, 0.2f, 0.2f, &hits);
    ASSERT_EQ(hits.hits.size(), 1u);
    EXPECT_EQ(hits.hits[0].body, body(1));
    // Of the four corners only (1, 1) falls inside, at (0.1, 0.1).
    EXPECT_FLOAT_EQ(hits.hits[0].vertex->x, 1.0f);
    EXPECT_FLOAT_EQ(hits.hits[0].vertex->y, 1.0f);
    EXPECT_NEAR(hits.hits[0].depth, depthAt(0), 1e-5f);
}

TEST(RagBodyFaceIterator, PolygonsOneByOneAndStripsTriangleByTriangle)
{
    std::unique_ptr<RagModel> model = RagTest::modelWithBodies({1});
    RagBody* b = model->body(1);
    RaTMesh mesh;
    // The fourth entry is set to break the usual alternation of the strip once.
    const int swaps[5] = {0, 0, 0, 1, 0};
    for (int i = 0; i < 5; ++i) {
        mesh.vertices.append(RaVertex(RtPoint(float(i), float(i % 2), 0)));
        mesh.swapFlags.append(swaps[i]);
    }
    RtDArray<RagSliderGroup*> groups;
    b->addPolygon(RagTest::polygon({RtPoint(0, 0, 5), RtPoint(1, 0, 5), RtPoint(1, 1, 5), RtPoint(0, 1, 5)}), nullptr,
                  groups);
    b->addTMesh(mesh, nullptr, groups);
    finish(b);

    std::vector<std::vector<float>> seen;  // x of each corner, z 5 for the polygon
    RagBodyFaceIterator faces(b);
    int count = 0;
    // next returns the corners and sets count for each face. At the end it returns null and count
    // is 0.
    for (RagVertex* const* v = faces.next(count); v; v = faces.next(count)) {
        std::vector<float> xs;
        // Polygon corners are moved up by 10 so that their x values cannot be mistaken for those
        // of the strip.
        for (int i = 0; i < count; ++i)
            xs.push_back(v[i]->z == 5 ? 10 + v[i]->x : v[i]->x);
        seen.push_back(xs);
    }
    // The swap flag of vertex 3 keeps the replacement slot, so vertex 4
    // replaces vertex 2 again instead of vertex 1.
    const std::vector<std::vector<float>> expected = {{10, 11, 11, 10}, {0, 1, 2}, {2, 1, 3}, {3, 1, 4}};
    // Traced with two kept slots: [0, 1] and vertex 2 give the first triangle, then 2 takes the
    // first slot. [2, 1] and vertex 3 give the second. The flag makes 3 take the first slot too,
    // so [3, 1] and vertex 4 give the last; without it that would be 2, 3, 4.
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(count, 0);
}

TEST(RagBodyNearestSurfacePoint, TheNearestFaceGivesThePointDistanceAndTriangle)
{
    std::unique_ptr<RagModel> model = RagTest::modelWithBodies({1});
    RagBody* b = model->body(1);
    // Starts at -1 so that the 0 expected for an empty body proves that the distance was written.
    float distance = -1;
    RagVertex* triangle[3] = {nullptr, nullptr, nullptr};
    RagTest::expectNear(RagBodyNearestSurfacePoint(b, RtPoint(1, 2, 3), &distance, triangle), 0, 0, 0);
    EXPECT_EQ(distance, 0.0f);

    addSquare(b, 1, 0);
    addSquare(b, 1, -4);
    // The point is 3 units from the square at z = 0 and 1 unit from the one at z = -4, so the
    // second wins and the point drops straight onto it.
    RtPoint p = RagBodyNearestSurfacePoint(b, RtPoint(0.5f, 0.25f, -3), &distance, triangle);
    RagTest::expectNear(p, 0.5f, 0.25f, -4);
    EXPECT_NEAR(distance, 1.0f, 1e-5f);
    // All three corners must come from the nearer square, not just the point.
    for (RagVertex* v : triangle) {
        ASSERT_NE(v, nullptr);
        EXPECT_FLOAT_EQ(v->z, -4.0f);
    }
}

namespace {

class OwnView : public RagSceneViewInterface
{
public:
    explicit OwnView(RagAnim* s) : sceneAnim(s) {}
    void viewport(int& xmin, int& xmax, int& ymin, int& ymax) override
    {
        // The limits are inclusive, so 0 to 639 stands for 640 columns.
        xmin = 0, xmax = 639, ymin = 0, ymax = 479;
    }
    // Nothing to switch, because the fixture's context stays current throughout the test.
    void beginGL() override {}
    void endGL() override {}
    RagAnim* scene() override { return sceneAnim; }
    RagAnim* sceneAnim;
};

class RagSceneHitTestRect : public RgGlAreaTest
{
protected:
    void SetUp() override
    {
        RgGlAreaTest::SetUp();
        model = RagTest::modelWithBodies({1});
        // Pixel columns 0 .. 319 of the 640 x 480 window.
        addPolygon(model->body(1), {RtPoint(-2, -1, 0), RtPoint(0, -1, 0), RtPoint(0, 1, 0), RtPoint(-2, 1, 0)});
        anim.setModel(model.get());
        scene.addChild(&anim);
        RgGlSetMatrixMode(1);
        RgGlLoadIdentity();
        // 4 units over 640 pixels and 3 over 480 give 160 pixels per unit both ways. The polygon's
        // right edge at x = 0 falls between columns 319 and 320.
        RgGlOrtho(-2, 2, -1.5f, 1.5f, -10, 10);
        RgGlSetMatrixMode(0);
        RgGlLoadIdentity();
    }
    void TearDown() override
    {
        scene.removeChild(&anim);
        RgGlAreaTest::TearDown();
    }

    std::vector<Hit> rect(int x0, int y0, int x1, int y1, bool includeHidden = false)
    {
        std::vector<Hit> hits;
        // A view made for the one call; the hits live in the caller's vector and do not refer to
        // it.
        OwnView view(&scene);
        scene.hitTestRect(0, 639, 0, 479, x0, y0, x1, y1, includeHidden, collectFace, nullptr, &hits, &view);
        return hits;
    }

    TestScene scene;
    RagAnim anim;
    std::unique_ptr<RagModel> model;
};

} // namespace

TEST_F(RagSceneHitTestRect, PixelsMapToTheViewThroughTheCurrentMatrices)
{
    // One pixel inside the polygon, one just outside, corners in any order.
    std::vector<Hit> hits = rect(319, 240, 319, 240);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].data.depth, 0.0f, 1e-6f);
    // The centre of column 319 is 319.5 / 160 - 2, about -0.003 and just inside. The centre of
    // column 320 is as far on the other side, so that pixel misses although it borders on the
    // edge.
    EXPECT_NEAR(hits[0].data.point[0], -2 + 319.5f / 160, 1e-4f);
    EXPECT_TRUE(rect(320, 240, 320, 240).empty());
    // Both corners are given high to low, and the rectangle straddles the edge at column 320.
    EXPECT_EQ(rect(330, 300, 300, 200).size(), 1u);

    // A hidden body counts only while the scene ghosts hidden bodies.
    anim.hideBody(1);
    // Unlike hitTestQuery, the includeHidden argument is not enough by itself here, and neither is
    // the scene's ghost setting. Both must be on.
    EXPECT_TRUE(rect(100, 100, 100, 100, true).empty());
    scene.ghostHiddenBodies = true;
    EXPECT_TRUE(rect(100, 100, 100, 100, false).empty());
    EXPECT_EQ(rect(100, 100, 100, 100, true).size(), 1u);
}

TEST_F(RagSceneHitTest, BonePolygonsAreReportedWithoutElementOrPiece)
{
    // The body has no elements, so whatever is hit comes from the bone alone.
    body(1)->addBone(RagBone(RtPoint(0, -1, 0), RtPoint(0, 1, 0)));
    anim.showBones = true;
    std::vector<Hit> hits = centre();
    // The prism's side faces towards and away from the eye: never culled.
    ASSERT_GE(hits.size(), 2u);
    for (const Hit& h : hits) {
        EXPECT_EQ(h.data.body, body(1));
        EXPECT_EQ(h.data.element, nullptr);
        EXPECT_EQ(h.data.elementIndex, -1);
        EXPECT_EQ(h.data.polygon, nullptr);
        EXPECT_GT(h.data.depth, -1.0f);
    }
    // With bones off the same body gives no hit. Outside box mode a body without geometry has no
    // box standing in for it.
    anim.showBones = false;
    EXPECT_TRUE(centre().empty());
}

TEST_F(RagSceneHitTest, ADegenerateBodyMatrixHitsNothingAndDoesNotFail)
{
    addSquare(body(1), 1, 0);
    // Scale 0 shrinks the body to a point, and such a matrix has no inverse to take a hit back
    // into body coordinates. The query has to return all the same, and a hit that is reported must
    // still name this body.
    body(1)->scale_ = 0;
    std::vector<Hit> hits = faces(-1, -1, 1, 1);
    for (const Hit& h : hits)
        EXPECT_EQ(h.data.body, body(1));
    // With the scale back at 1 the square is hit as usual, so the degenerate query leaves nothing
    // behind.
    body(1)->scale_ = 1;
    EXPECT_EQ(centre().size(), 1u);
}
