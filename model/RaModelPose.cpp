// The vertices of one body run through a visitor, and what is built on
// that: a body's bounding sphere, localising and posing.
#include <utility>
#include <vector>

#include "model/RaBodyPose.h"
#include "model/RaBodyWalk.h"
#include "model/RaFrame.h"
#include "model/RaMapping.h"
#include "model/RaModel.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"
#include "model/RaVertexVisitor.h"

namespace {

// The largest finite float, used as the starting bound of an empty box.
const float LargestFloat = 3.4028235e38f;

// p x matrix, affine.
class ModelLocalizeVisitor : public RaVertexVisitor {
public:
    // Keeps the pointer, not a copy: the matrix must outlive the visitor.
    explicit ModelLocalizeVisitor(const RtCoordSystem* matrix_) : matrix(matrix_) {}
    void visit(RaVertex& vertex) override { vertex.transform(*matrix); }

    const RtCoordSystem* matrix;
};

// Elements are dereferenced unchecked, so the lists must hold no null slots.
template <class Element, class Visitor>
void visitElementVertices(const std::vector<Element*>& elements, int bodyId, Visitor& visitor)
{
    for (const Element* e : elements)
        if (e->bodyId == bodyId)
            for (int i = 0; i < e->vertices.count; ++i)
                visitor.visit(e->vertices[i]);
}

// The identity with the body map's transforms of the id applied for the
// frame; the identity without one.
RtCoordSystem dofMatrix(const RaMapping& mapping, const RaFrame& frame, int bodyId)
{
    RtCoordSystem D;
    if (const RaUnlockedBodyMap* map = mapping.bodyMap(bodyId))
        RaBodyMotionMatrix(D, frame, RaBodyMapRef(map, &mapping.filter));
    return D;
}

}  // namespace

// The visitor changes a copy of an element's vertices, which is then stored back: polygons take it
// through setVertices, meshes by resizing and assigning their array. Lines, flexible polygons and
// bones are not among the lists visited.
void RaModel::visitBodyVertices(const RaBodyObj& body, RaVertexVisitor& visitor)
{
    const int id = body.id();
    auto visitCopies = [&](auto& elements, auto assign) {
        for (auto* e : elements) {
            if (e->bodyId != id)
                continue;
            RtDArray<RaVertex> copy(e->vertices);
            for (int i = 0; i < copy.count; ++i)
                visitor.visit(copy[i]);
            assign(*e, copy);
        }
    };
    auto setPolygon = [](RaPolygon& p, const RtDArray<RaVertex>& v) { p.setVertices(v); };
    auto setMesh = [](RaTMesh& m, const RtDArray<RaVertex>& v) {
        m.vertices.resize(v.count);
        m.vertices = v;
    };
    visitCopies(polygons, setPolygon);
    visitCopies(texturedPolygons, setPolygon);
    visitCopies(tMeshes, setMesh);
    visitCopies(texturedTMeshes, setMesh);
}

void RaModel::visitBodyVertices(const RaBodyObj& body, RaConstVertexVisitor& visitor) const
{
    // What the changing form would do with a ToConstVertexVisitor, without
    // storing back vertices that cannot have changed.
    const int id = body.id();
    visitElementVertices(polygons, id, visitor);
    visitElementVertices(texturedPolygons, id, visitor);
    visitElementVertices(tMeshes, id, visitor);
    visitElementVertices(texturedTMeshes, id, visitor);
}

void RaModel::bodyBoundingSphere(const RaBodyObj& body, RtPoint& centre, float& radius) const
{
    // The box starts inside out, low above high, so that the first vertex can set both ends.
    RtPoint lo(LargestFloat, LargestFloat, LargestFloat);
    RtPoint hi(-LargestFloat, -LargestFloat, -LargestFloat);
    BoundingBoxVisitor box(&lo.x, &hi.x, &lo.y, &hi.y, &lo.z, &hi.z);
    visitBodyVertices(body, box);
    // The bound is still at its start value, so the body has no vertices in the visited lists; it
    // gets a unit sphere at the origin.
    if (lo.x == LargestFloat) {
        centre = RtPoint(0, 0, 0);
        radius = 1;
        return;
    }
    // The radius is measured from the centre, hence a second run over the vertices. Ends at x = 0
    // and x = 4 give a centre of 2 and, with nothing off the axis, a radius of 2. A sphere around
    // the middle of the box need not be the smallest possible.
    centre = RtPoint((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    radius = 0;
    FurthestDistanceVisitor furthest(&radius, centre);
    visitBodyVertices(body, furthest);
}

// Rewrites the stored vertices from world to body coordinates. It expects them in world
// coordinates: a second call would apply the inverses again.
void RaModel::localize()
{
    localizeChildren(0, RtCoordSystem());
}

void RaModel::localizeChildren(int parentId, const RtCoordSystem& parentWorld)
{
    // W is the body's matrix times its parent's world matrix, own matrix first because points are
    // row vectors. The W returned serves as the parent matrix for the children, and its inverse L
    // brings the vertices into the body's frame.
    RaWalkBelow(*this, parentId, parentWorld, [&](const RaBody& body, const RtCoordSystem& up) {
        RtCoordSystem W;
        RtMultiplyCoordSystem(W, body.matrix(), up);
        RtCoordSystem L;
        L.setScaledRigidInverse(W);
        ModelLocalizeVisitor localizer(&L);
        visitBodyVertices(body, localizer);
        return W;
    });
}

void RaModel::pose(const RaMapping* mapping, const RaFrame* frame)
{
    // Both arrays are indexed by body id. The identity fill covers ids without a body and the case
    // of no mapping, where the walk below is skipped.
    RtDArray<RtCoordSystem> restWorld, posedWorld;
    restWorld.resizeFill(bodies.count, RtCoordSystem());
    posedWorld.resizeFill(bodies.count, RtCoordSystem());
    const RaFrame noValues;
    // The empty frame stands in for a null one and must live until poseChildren returns.
    if (!frame)
        frame = &noValues;
    // All matrices are computed before a vertex moves, because MoveVisitor receives the whole
    // arrays and not just the entry of the body at hand.
    if (mapping && bodyAt(0)) {
        const RaBody& root = *bodyAt(0);
        RtMultiplyCoordSystem(posedWorld[0], dofMatrix(*mapping, *frame, 0), root.matrix());
        RaWalkBelow(*this, 0, RtCoordSystem(), [&](const RaBody& body, const RtCoordSystem&) {
            const int id = body.id();
            const int parent = body.parentId();
            // Reads the parent's entry, so parents must be walked before their children. The
            // walk's own running matrix is unused, which is why the identity is returned.
            RtMultiplyCoordSystem(restWorld[id], body.matrix(), restWorld[parent]);
            RtCoordSystem DR;
            // The motion applies in the body's own frame, before its rest matrix. With a parent at
            // the identity, a rest offset of (0,0,5) and a motion of (1,0,0), restWorld has the
            // offset (0,0,5) and posedWorld (1,0,5).
            RtMultiplyCoordSystem(DR, dofMatrix(*mapping, *frame, id), body.matrix());
            RtMultiplyCoordSystem(posedWorld[id], DR, posedWorld[parent]);
            return RtCoordSystem();
        });
    }
    poseChildren(0, RtCoordSystem(), mapping, frame, restWorld, posedWorld);
}

void RaModel::poseChildren(int parentId, const RtCoordSystem& parentWorld, const RaMapping* mapping,
                           const RaFrame* frame, const RtDArray<RtCoordSystem>& restWorld,
                           const RtDArray<RtCoordSystem>& posedWorld)
{
    // Repeated from pose so that a direct call may pass a null frame too.
    const RaFrame noValues;
    if (!frame)
        frame = &noValues;
    RaWalkBelow(*this, parentId, parentWorld, [&](const RaBody& body, const RtCoordSystem& up) {
        RtCoordSystem W;
        RtMultiplyCoordSystem(W, body.matrix(), up);
        RtCoordSystem D;
        if (mapping) {
            D = dofMatrix(*mapping, *frame, body.id());
            // Puts the body's motion in front of its rest placement. W is also what the children
            // build on, so they follow the motion. The result is written over an operand, which
            // the multiply has to allow.
            RtMultiplyCoordSystem(W, D, W);
        }
        MoveVisitor mover(body.id(), &W, &D, &restWorld, &posedWorld, mapping != nullptr);
        visitBodyVertices(body, mover);
        return W;
    });
}
