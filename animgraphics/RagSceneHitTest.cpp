// Geometric hit testing of the scene tree on the CPU: every body is taken to
// normalised device coordinates, cut at the near plane and clipped to the
// rectangle; what remains is reported piece by piece.
#include <algorithm>
#include <cfloat>
#include <cstring>
#include <utility>
#include <vector>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagBone.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/RagScene.h"
#include "animgraphics/RagVertex.h"
#include "base/RtPolygon.h"
#include "base/RtPolygonClipper.h"
#include "graphics/RgGl.h"
#include "model/RaBodyPose.h"

namespace {

struct BodyVertHit_t {
    RagVertex* vertex;
    float depth;
};

// A clipped box or bone face: polygon is in normalised device coordinates, normal in body
// coordinates.
struct BoundingPolyHit_t {
    RtDArray<RtPoint> polygon;
    float normal[3];
};

// The rectangle is in normalised device coordinates with its edges included, and each minimum must
// not exceed its maximum. Either callback may be null; testBody checks each before starting the
// tests that report to it.
struct HitQuery {
    bool pickableOnly;
    float xmin, ymin, xmax, ymax;
    bool includeHidden;
    RagScene::FaceHitCallback faceHit;
    RagScene::VertexHitCallback vertexHit;
    void* data;
};

// [p 1] x M divided by w; a point at or behind the eye plane gets (0, 0, -2)
// so that it counts as in front of the near plane.
inline void project(RtPoint& out, float x, float y, float z, const float* m)
{
    const float w = x * m[3] + y * m[7] + z * m[11] + m[15];
    // Dividing by a negative w would mirror the point through the eye and could drop it into the
    // rectangle. The negated comparison also catches a NaN.
    if (!(w > 0.0f)) {
        out.x = 0.0f;
        out.y = 0.0f;
        out.z = -2.0f;
        return;
    }
    const float r = 1.0f / w;
    out.x = (x * m[0] + y * m[4] + z * m[8] + m[12]) * r;
    out.y = (x * m[1] + y * m[5] + z * m[9] + m[13]) * r;
    out.z = (x * m[2] + y * m[6] + z * m[10] + m[14]) * r;
}

inline void project(RtPoint& out, const RtPoint& p, const float* m)
{
    project(out, p.x, p.y, p.z, m);
}

// One test over an animation tree: the state of the body under test and
// scratch storage reused from body to body.
class TreeTest
{
public:
    explicit TreeTest(const HitQuery& q) : query(q) {}

    // The animation walk: anim's tree under V, placed by root.
    void walk(RagAnim* anim, const RtCoordSystem& V, RagAnim* root);

private:
    void testBody(RagAnim* anim, RagBody* body, bool cull, const RtCoordSystem& M);
    void setUp(RagAnim* anim, RagBody* body, const RtCoordSystem& M);
    // Clips the projected polygon (points the projections of corners) into
    // clipped; true on a hit.
    bool polygonClip(const RtPoint* points, RagVertex* const* corners, int n, bool cull);
    bool quadClip(RtDArray<RtPoint>& out, const RtPoint* corners, int n);
    bool nearPiece(const RtPoint* corners, int n);
    bool rectOverlaps(const RtPoint* points, int n) const;
    void clipToRect(RtDArray<RtPoint>& out, const RtPoint* points, int n);
    void reportPiece(Rag_BodyElement* element, int index, const float normal[3]);
    void reportBoundingPolys(const RtDArray<BoundingPolyHit_t>& hits);
    bool testBox(RtDArray<BoundingPolyHit_t>& hits);
    void testElements();
    void testLine(RagLine* line, int index);
    void testVertices();
    void testBones();

    const HitQuery& query;
    // The body under test.
    RagAnim* anim = nullptr;
    RagBody* body = nullptr;
    bool cullFlag = false;
    // toClip takes body coordinates to clip space, before the divide by w. Both matrices and the
    // near plane below belong to the body last given to setUp.
    RtCoordSystem toClip, fromClip;
    RtPoint nearPoint, nearNormal;
    // meshPoints has to outlast a whole mesh, so it must not share storage with bodyPoints or
    // projected, which polygonClip overwrites from one triangle to the next.
    std::vector<RtPoint> projected, bodyPoints, meshPoints, polyPoints;
    RtDArray<RtPoint> input, clipped;
};

// Has to run before any test of the body. The left factor of a product acts first: dof, then
// localMatrix, then M. Without frame data or a dof matrix the body is placed by localMatrix alone.
void TreeTest::setUp(RagAnim* a, RagBody* b, const RtCoordSystem& M)
{
    anim = a;
    body = b;
    RtCoordSystem local = b->localMatrix;
    RaFrame* frame = a->frameData();
    RtCoordSystem dof;
    if (frame && a->bodyDofMatrix(&dof, b, frame))
        RtMultiplyCoordSystem(local, dof, local);
    local.preScale(b->scale_, b->scale_, b->scale_);
    RtMultiplyCoordSystem(toClip, local, M);
    fromClip.setInverse(toClip);

    // The near plane is taken into body coordinates so that polygons can be cut before the divide
    // by w. The order of the corners decides which way nearNormal points, and so which side the
    // clippers keep.
    static const float nearCorners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    RtDArray<RtPoint> nearQuad;
    nearQuad.resize(4);
    for (int i = 0; i < 4; ++i)
        RtTransformPoint(nearQuad[i], RtPoint(nearCorners[i][0], nearCorners[i][1], -1.0f), fromClip);
    nearPoint = nearQuad[0];
    nearNormal = RtPolygonNormal(nearQuad);
}

// Compares bounding intervals, so true means only that an overlap is possible: the triangle (0,3),
// (3,0), (3,3) passes against a rectangle from -1 to 1, yet the clip leaves nothing of it. p[0] is
// read at once, so n must be at least 1.
bool TreeTest::rectOverlaps(const RtPoint* p, int n) const
{
    float xmin = p[0].x, xmax = p[0].x, ymin = p[0].y, ymax = p[0].y;
    for (int i = 1; i < n; ++i) {
        xmin = std::min(xmin, p[i].x);
        xmax = std::max(xmax, p[i].x);
        ymin = std::min(ymin, p[i].y);
        ymax = std::max(ymax, p[i].y);
    }
    return xmax >= query.xmin && xmin <= query.xmax && ymax >= query.ymin && ymin <= query.ymax;
}

// Leaves out empty when nothing remains. points must not lie in out or input, because both are
// resized or freed before points is copied.
void TreeTest::clipToRect(RtDArray<RtPoint>& out, const RtPoint* points, int n)
{
    // Every point beyond one edge: nothing can remain.
    if (n <= 0 || !rectOverlaps(points, n)) {
        out.freeAll();
        return;
    }
    bool inside = true;
    for (int i = 0; i < n && inside; ++i)
        inside = points[i].x >= query.xmin && points[i].x <= query.xmax && points[i].y >= query.ymin &&
                 points[i].y <= query.ymax;
    if (inside) {
        // The clip would give the points back unchanged, in their order.
        out.resizeStorage(n);
        std::memcpy(static_cast<void*>(out.data), points, sizeof(RtPoint) * n);
        return;
    }
    out.freeAll();
    input.resizeStorage(n);
    std::memcpy(static_cast<void*>(input.data), points, sizeof(RtPoint) * n);
    RtClipPolygonToRect(out, input, query.xmin, query.xmax, query.ymin, query.ymax);
}

// The part of the body polygon in front of the near plane, projected into
// projected; false when nothing of it is.
bool TreeTest::nearPiece(const RtPoint* corners, int n)
{
    RtDArray<RtPoint> polygon;
    polygon.resizeStorage(n);
    std::memcpy(static_cast<void*>(polygon.data), corners, sizeof(RtPoint) * n);
    // The cut is made in body coordinates because a corner behind the eye has no usable
    // projection. The corner count can change: a triangle that loses one corner comes out with
    // four.
    RtPolygonPlaneClipper clipper(nearPoint, nearNormal);
    clipper.clip(polygon, 0);
    if (clipper.pieces.empty())
        return false;
    const std::vector<int>& piece = clipper.pieces[0].vertexIndices;
    projected.resize(piece.size());
    for (size_t i = 0; i < piece.size(); ++i)
        project(projected[i], clipper.vertices[piece[i]].point, toClip.m);
    return true;
}

// The tests run from cheap to costly and each can end the polygon: far plane, near cut, overlap,
// winding, clip. points and corners must list the same corners in the same order, since the near
// cut starts again from the body positions.
bool TreeTest::polygonClip(const RtPoint* points, RagVertex* const* corners, int n, bool cull)
{
    bool nearCut = false;
    for (int i = 0; i < n; ++i) {
        // One corner at or beyond the far plane drops the whole polygon. Points behind the eye do
        // not trigger this, as project gives them z = -2.
        if (points[i].z >= 1.0f)
            return false;
        nearCut = nearCut || points[i].z <= -1.0f;
    }
    if (nearCut) {
        bodyPoints.resize(n);
        for (int i = 0; i < n; ++i)
            bodyPoints[i] = *corners[i];
        if (!nearPiece(bodyPoints.data(), n))
            return false;
        points = projected.data();
        n = static_cast<int>(projected.size());
    }
    // Most polygons lie beside the rectangle; that test is the cheaper one.
    if (n <= 0 || !rectOverlaps(points, n))
        return false;
    if (cull) {
        if (n < 3)
            return false;
        float area = 0.0f;
        for (int i = 0; i < n; ++i) {
            const RtPoint& a = points[i];
            const RtPoint& b = points[i + 1 < n ? i + 1 : i + 1 - n];
            const RtPoint& c = points[i + 2 < n ? i + 2 : i + 2 - n];
            area += (a.x - b.x) * (c.y - b.y) - (a.y - b.y) * (c.x - b.x);
        }
        if (area > 0.0f)
            return false;
    }
    clipToRect(clipped, points, n);
    return clipped.count > 0;
}

// The counterpart of polygonClip for box and bone faces, without culling or a far-plane test. The
// piece goes to the caller's out, so that several can be collected before they are reported.
bool TreeTest::quadClip(RtDArray<RtPoint>& out, const RtPoint* corners, int n)
{
    out.freeAll();
    RtPoint local[8];
    std::vector<RtPoint> many;
    RtPoint* points = local;
    if (n > 8) {
        many.resize(n);
        points = many.data();
    }
    int behind = 0;
    for (int i = 0; i < n; ++i) {
        project(points[i], corners[i], toClip.m);
        if (points[i].z <= -1.0f)
            ++behind;
    }
    if (behind == n)
        return false;
    if (behind == 0) {
        clipToRect(out, points, n);
    } else {
        if (!nearPiece(corners, n))
            return false;
        clipToRect(out, projected.data(), static_cast<int>(projected.size()));
    }
    return out.count > 0;
}

// Reports clipped, which must not be empty because the mean divides by its count. The mean is
// taken after projection: corner depths 0.2, 0.4 and 0.6 give depth 0.4. A projection keeps planes
// flat, so the mean of a flat element's piece, taken back, still lies in the element's plane.
void TreeTest::reportPiece(Rag_BodyElement* element, int index, const float normal[3])
{
    float mx = 0.0f, my = 0.0f, mz = 0.0f;
    const RtPoint* p = clipped.data;
    const int n = clipped.count;
    for (int i = 0; i < n; ++i) {
        mx += p[i].x;
        my += p[i].y;
        mz += p[i].z;
    }
    const float r = 1.0f / static_cast<float>(n);
    mx *= r;
    my *= r;
    mz *= r;
    // Back into body coordinates.
    const float* m = fromClip.m;
    // The inverse of a perspective matrix yields a w other than 1, so the way back needs a divide
    // of its own.
    const float iw = 1.0f / (mx * m[3] + my * m[7] + mz * m[11] + m[15]);
    RagScene::HitFaceData_t hit;
    hit.anim = anim;
    hit.body = body;
    hit.element = element;
    hit.elementIndex = index;
    hit.normal[0] = normal[0];
    hit.normal[1] = normal[1];
    hit.normal[2] = normal[2];
    hit.point[0] = (mx * m[0] + my * m[4] + mz * m[8] + m[12]) * iw;
    hit.point[1] = (mx * m[1] + my * m[5] + mz * m[9] + m[13]) * iw;
    hit.point[2] = (mx * m[2] + my * m[6] + mz * m[10] + m[14]) * iw;
    hit.depth = mz;
    // Points at scratch storage that the next piece overwrites; a callback that needs the polygon
    // later has to copy it.
    hit.polygon = &clipped;
    query.faceHit(hit, query.data, fromClip, hit.depth, hit.normal);
}

// These hits have a null element, a null polygon and elementIndex -1, so a receiver must check
// before using them. Point and depth come from the piece's first corner, not from a mean as in
// reportPiece. The callers make sure that faceHit is set.
void TreeTest::reportBoundingPolys(const RtDArray<BoundingPolyHit_t>& hits)
{
    for (int i = 0; i < hits.count; ++i) {
        const BoundingPolyHit_t& h = hits[i];
        RtPoint point;
        RtTransformPoint(point, h.polygon[0], fromClip);
        RagScene::HitFaceData_t hit;
        hit.anim = anim;
        hit.body = body;
        hit.element = nullptr;
        hit.elementIndex = -1;
        for (int k = 0; k < 3; ++k)
            hit.normal[k] = h.normal[k];
        hit.point[0] = point.x;
        hit.point[1] = point.y;
        hit.point[2] = point.z;
        hit.depth = h.polygon[0].z;
        hit.polygon = nullptr;
        query.faceHit(hit, query.data, fromClip, hit.depth, hit.normal);
    }
}

// Clips all six sides, those facing away included. testBody uses the return value as a quick
// rejection and, in box mode, the pieces themselves as the result.
bool TreeTest::testBox(RtDArray<BoundingPolyHit_t>& hits)
{
    if (!body->boxValid)
        body->computeBoundingBox();
    const float* b = body->box;
    const float x0 = b[0], x1 = b[1], y0 = b[2], y1 = b[3], z0 = b[4], z1 = b[5];
    const RtPoint c[8] = {RtPoint(x0, y0, z0), RtPoint(x0, y1, z0), RtPoint(x1, y1, z0), RtPoint(x1, y0, z0),
                          RtPoint(x1, y1, z1), RtPoint(x0, y1, z1), RtPoint(x0, y0, z1), RtPoint(x1, y0, z1)};
    // Row f of faces and row f of normals belong together: face 0 joins c[0] to c[3], all at z0,
    // and its outward normal is -z.
    static const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 6, 5, 1},
                                    {2, 4, 7, 3}, {5, 4, 2, 1}, {6, 0, 3, 7}};
    static const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    RtDArray<RtPoint> piece;
    for (int f = 0; f < 6; ++f) {
        const RtPoint quad[4] = {c[faces[f][0]], c[faces[f][1]], c[faces[f][2]], c[faces[f][3]]};
        if (!quadClip(piece, quad, 4))
            continue;
        hits.resize(hits.count + 1);
        BoundingPolyHit_t& h = hits[hits.count - 1];
        h.polygon = piece;
        for (int k = 0; k < 3; ++k)
            h.normal[k] = normals[f][k];
    }
    return hits.count > 0;
}

// Each segment is tested on its own, so a line of five vertices can report up to four hits with
// the same elementIndex. The normal of a line hit is zero.
void TreeTest::testLine(RagLine* line, int index)
{
    static const float noNormal[3] = {0, 0, 0};
    const float* m = toClip.m;
    for (int i = 0; i + 1 < line->vertexCount; ++i) {
        RtPoint a = *line->vertices[i], b = *line->vertices[i + 1];
        RtPoint ends[2];
        project(ends[0], a, m);
        project(ends[1], b, m);
        if (ends[0].z >= 1.0f || ends[1].z >= 1.0f)
            continue;
        if (ends[0].z <= -1.0f && ends[1].z <= -1.0f)
            continue;
        if (ends[0].z <= -1.0f || ends[1].z <= -1.0f) {
            RtPoint ca, cb;
            RtClipSegmentToPlane(ca, cb, a, b, nearPoint, nearNormal);
            project(ends[0], ca, m);
            project(ends[1], cb, m);
        }
        clipToRect(clipped, ends, 2);
        if (clipped.count > 0)
            reportPiece(line, index, noNormal);
    }
}

void TreeTest::testElements()
{
    const bool cull = cullFlag;
    const float* m = toClip.m;
    // i is reported as elementIndex, so null slots and untested kinds count as well.
    for (int i = 0; i < body->elementCount; ++i) {
        Rag_BodyElement* e = body->elements[i];
        if (!e)
            continue;
        switch (e->kind) {
        case Rag_BodyElement::Polygon:
        case Rag_BodyElement::TexturedPolygon: {
            RagPolygon* poly = static_cast<RagPolygon*>(e);
            const int n = poly->vertexCount;
            if (static_cast<int>(polyPoints.size()) < n)
                polyPoints.resize(n);
            RtPoint* points = polyPoints.data();
            for (int k = 0; k < n; ++k)
                project(points[k], *poly->vertices[k], m);
            if (polygonClip(points, poly->vertices, n, cull)) {
                const float normal[3] = {poly->normal.x, poly->normal.y, poly->normal.z};
                reportPiece(e, i, normal);
            }
            break;
        }
        case Rag_BodyElement::TMesh:
        case Rag_BodyElement::TexturedTMesh: {
            RagTMesh* mesh = static_cast<RagTMesh*>(e);
            const int n = mesh->vertexCount;
            if (n < 3)
                break;
            meshPoints.resize(n);
            for (int k = 0; k < n; ++k)
                project(meshPoints[k], *mesh->vertices[k], m);
            // t is the current triangle and slot the corner that the previous newest vertex
            // replaces next. Without swaps the triangles are 0 1 2, 2 1 3, 2 3 4; the alternating
            // slot keeps the winding constant, which culling depends on. A swap flag at vertex 3
            // leaves slot at 0, and the third triangle becomes 3 1 4.
            int t[3] = {0, 1, 2};
            int slot = 0;
            for (int k = 2; k < n; ++k) {
                if (k > 2) {
                    t[slot] = t[2];
                    t[2] = k;
                    if (!mesh->swapFlags[k])
                        slot = 1 - slot;
                }
                const RtPoint points[3] = {meshPoints[t[0]], meshPoints[t[1]], meshPoints[t[2]]};
                RagVertex* const corners[3] = {mesh->vertices[t[0]], mesh->vertices[t[1]], mesh->vertices[t[2]]};
                if (polygonClip(points, corners, 3, cull)) {
                    // Normals are indexed by the triangle's last vertex, so the first triangle
                    // uses entry 2.
                    const RtPoint& fn = mesh->faceNormals[k];
                    const float normal[3] = {fn.x, fn.y, fn.z};
                    reportPiece(e, i, normal);
                }
            }
            break;
        }
        case Rag_BodyElement::Line:
            testLine(static_cast<RagLine*>(e), i);
            break;
        default:
            break;
        }
    }
}

// The callbacks run only after the scan of body->vertices is over, in the order of that array.
void TreeTest::testVertices()
{
    RtDArray<BodyVertHit_t> hits;
    const float* m = toClip.m;
    for (int i = 0; i < body->vertices.count; ++i) {
        RagVertex* v = body->vertices[i];
        RtPoint p;
        project(p, *v, m);
        if (p.x >= query.xmin && p.x <= query.xmax && p.y >= query.ymin && p.y <= query.ymax)
            hits.append(BodyVertHit_t{v, p.z});
    }
    for (int i = 0; i < hits.count; ++i) {
        RagScene::HitVertexData_t hit{anim, body, hits[i].vertex, hits[i].depth};
        query.vertexHit(hit, query.data, hits[i].vertex, hits[i].depth);
    }
}

// The hits of one bone are reported before the next bone starts, in the same form as box faces.
void TreeTest::testBones()
{
    for (int b = 0; b < body->bones.count; ++b) {
        const RagBone& bone = body->bones[b];
        RtDArray<BoundingPolyHit_t> hits;
        RtDArray<RtPoint> piece;
        for (int f = 0; f < bone.faces.count; ++f) {
            const RagPolygon* face = bone.faces[f];
            if (!face || face->vertexCount <= 0)
                continue;
            bodyPoints.resize(face->vertexCount);
            for (int k = 0; k < face->vertexCount; ++k)
                bodyPoints[k] = *face->vertices[k];
            if (!quadClip(piece, bodyPoints.data(), face->vertexCount))
                continue;
            hits.resize(hits.count + 1);
            BoundingPolyHit_t& h = hits[hits.count - 1];
            h.polygon = piece;
            h.normal[0] = face->normal.x;
            h.normal[1] = face->normal.y;
            h.normal[2] = face->normal.z;
        }
        reportBoundingPolys(hits);
    }
}

// Tests one body, then its children, then the animations attached to it. M is the matrix of the
// parent, or of the animation for a top-level body. Hiding a body leaves out its own geometry and
// bones but not its children.
void TreeTest::testBody(RagAnim* a, RagBody* b, bool cull, const RtCoordSystem& M)
{
    setUp(a, b, M);
    cullFlag = cull;
    if (query.includeHidden || !a->isBodyHidden(b->id())) {
        bool elementsToo = true;
        RtDArray<BoundingPolyHit_t> boxHits;
        const bool boxMode = a->drawStyle.displayMode == RagAnimDrawStyle::BoxMode;
        // A miss of the box spares the elements and vertices. With pickMode 1 outside box mode
        // they are tested without asking the box. Bones are tested whatever the box gave.
        if (boxMode || b->pickMode != 1)
            elementsToo = testBox(boxHits);
        if (elementsToo && a->showGeometry) {
            if (boxMode) {
                if (query.faceHit)
                    reportBoundingPolys(boxHits);
            } else {
                if (query.faceHit)
                    testElements();
                if (query.vertexHit)
                    testVertices();
            }
        }
        if (query.faceHit && a->showBones && b->bones.count > 0)
            testBones();
    }
    // The children see this body's matrix; the members are overwritten by them.
    const RtCoordSystem mine = toClip;
    for (int i = 0; i < b->children.count; ++i)
        if (b->children[i])
            testBody(a, b->children[i], cull, mine);
    const RagAnimBodyData_t* entry = a->bodyEntry(b->id());
    if (!entry)
        return;
    for (RtDLListNode* n = entry->childAnims.firstNode(); n; n = n->next) {
        if (n->deleted)
            continue;
        // An attached animation moves with the body: the body's matrix serves as its view matrix,
        // and its own coordSystem is applied before it.
        RagAnim* child = *static_cast<RagAnim**>(n->data);
        if (child)
            walk(child, mine, child);
    }
}

// A hidden animation ends the walk for everything below it. One whose bodies are skipped still
// passes the walk on to its children, except those attached to a body, which are reached through
// testBody.
void TreeTest::walk(RagAnim* a, const RtCoordSystem& V, RagAnim* root)
{
    if (a->hidden)
        return;
    RtCoordSystem M;
    RtMultiplyCoordSystem(M, root->coordSystem, V);
    const bool skipBodies = (query.pickableOnly && !a->pickable) || !a->model() ||
                            (!a->showGeometry && !a->showBones);
    // An active motion without frame data leaves no pose to test, so the bodies are left out; with
    // no active motion they are tested even without a frame.
    if (!skipBodies && (!a->hasActiveMotion() || a->frameData())) {
        // Body 0 only holds the top-level bodies and is not tested itself.
        RagBody* rootBody = a->model()->body(0);
        if (rootBody)
            for (int i = 0; i < rootBody->children.count; ++i)
                if (rootBody->children[i])
                    testBody(a, rootBody->children[i], a->drawStyle.backFaceCulling, M);
    }
    // Children on a body were walked with that body.
    for (RagAnim* child : a->children)
        if (child && !child->parentBody)
            walk(child, M, child);
}

} // namespace

// The rectangle must already be ordered and in normalised device coordinates. root supplies the
// coordSystem that places anim; when it is null, anim's own is used.
void RagScene::hitTestQuery(RagAnim* anim, int32_t pickableOnly, bool includeHidden, RtCoordSystem* viewMatrix,
                            FaceHitCallback faceHit, VertexHitCallback vertexHit, float xmin, float ymin,
                            float xmax, float ymax, void* data, RagAnim* root)
{
    if (!anim)
        return;
    HitQuery query;
    query.pickableOnly = pickableOnly != 0;
    query.xmin = xmin;
    query.ymin = ymin;
    query.xmax = xmax;
    query.ymax = ymax;
    query.includeHidden = includeHidden;
    query.faceHit = faceHit;
    query.vertexHit = vertexHit;
    query.data = data;
    TreeTest test(query);
    const RtCoordSystem identity;
    test.walk(anim, viewMatrix ? *viewMatrix : identity, root ? root : anim);
}

// Tests pickable animations only. The matrices are read from GL, so the view's context must be
// current with its matrices loaded; view itself supplies just the scene.
void RagScene::hitTestRect(int32_t viewportXmin, int32_t viewportXmax, int32_t viewportYmin,
                           int32_t viewportYmax, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                           bool includeHidden, FaceHitCallback faceHit, VertexHitCallback vertexHit, void* data,
                           RagSceneViewInterface* view)
{
    if (!view)
        return;
    const float W = static_cast<float>(viewportXmax - viewportXmin + 1);
    const float H = static_cast<float>(viewportYmax - viewportYmin + 1);
    if (!(W > 0.0f) || !(H > 0.0f))
        return;
    // A pixel stands for its centre: in a viewport from 0 to 99, W is 100, pixel 0 maps to -0.99
    // and pixel 99 to 0.99.
    auto ndcX = [&](int32_t px) { return (static_cast<float>(px - viewportXmin) + 0.5f) * 2.0f / W - 1.0f; };
    auto ndcY = [&](int32_t py) { return (static_cast<float>(py - viewportYmin) + 0.5f) * 2.0f / H - 1.0f; };
    float xmin = ndcX(x0), xmax = ndcX(x1), ymin = ndcY(y0), ymax = ndcY(y1);
    if (xmin > xmax)
        std::swap(xmin, xmax);
    if (ymin > ymax)
        std::swap(ymin, ymax);

    // GL stores matrices by columns for column vectors, which in memory is the row-vector layout
    // project reads. They are therefore multiplied untransposed, model-view first.
    float modelView[16], projection[16];
    RgGlGetModelViewMatrix(modelView);
    RgGlGetProjectionMatrix(projection);
    RtCoordSystem V;
    RtMultiplyCoordSystem(V, RtCoordSystem(modelView), RtCoordSystem(projection));

    RagAnim* anim = view->scene();
    if (!anim)
        return;
    // Hidden bodies are tested only if the caller asks for them and ghostHiddenBodies is set.
    hitTestQuery(anim, 1, includeHidden && ghostHiddenBodies, &V, faceHit, vertexHit, xmin, ymin, xmax, ymax,
                 data, anim);
}
