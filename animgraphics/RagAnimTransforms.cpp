// Body transforms of an animation: a body's matrix in its model at a frame,
// the placement of an animation in its parent and in any ancestor, points
// carried between those coordinates, placement matrices taken apart and
// put together, and vertex positions at a frame.
#include "animgraphics/RagAnim.h"

#include <cfloat>
#include <cmath>
#include <set>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/RagVertex.h"
#include "base/RtEulerAngles.h"
#include "graphics/RgGl.h"
#include "model/RaBodyPose.h"
#include "model/RaBodyWorldMatrix.h"
#include "model/RaFrame.h"
#include "model/RaMapping.h"
#include "model/RaMotion.h"

// ---- free body transforms ----

void RagApplyTransforms(RtCoordSystem& matrix, const RaFrame* frame, const RaUnlockedTransformList& list)
{
    // With no frame the matrix keeps what the caller put in it.
    if (frame)
        RaApplyTransforms(matrix, *frame, list);
}

void RagMultDofMatrix(const RaFrame* frame, const RaUnlockedTransformList& list)
{
    // The transforms are gathered in a local matrix first, so the current GL matrix is multiplied
    // just once.
    RtCoordSystem m;
    RagApplyTransforms(m, frame, list);
    RgGlMultMatrix(m.m);
}

void RagBodyDofMatrix(RtCoordSystem& out, const RaFrame* frame, const RaMapping* mapping, const RagBody* body)
{
    // Starting from identity means that a missing mapping, body, body map or frame reads as a body
    // with no DOF movement.
    out = RtCoordSystem();
    const RaUnlockedBodyMap* map = mapping && body ? mapping->bodyMap(body->id()) : nullptr;
    if (map)
        RagApplyTransforms(out, frame, *map);
}

void RagAnim::bodyModelMatrixAtFrame(RtCoordSystem& out, const RaFrame* frame, const RaMapping* mapping,
                                     const RagBody* body, bool includeOwnDofs)
{
    // Multiplies one step per body on the way up to the root. Points are row vectors, so the
    // matrix on the left acts first: a point meets the body's scale, then its DOFs, then its local
    // matrix, and then the parent's step. Scales therefore add up by multiplication, and a scale
    // of 3 under a parent scale of 2 enlarges by 6. The walk stops at id 0, so the root, like a
    // null body, gives identity.
    RtCoordSystem m;
    for (const RaGenericBody* g = body; g && g->id() != 0; g = g->parent()) {
        const RagBody* b = static_cast<const RagBody*>(g);
        RtCoordSystem step;
        const float s = b->scale();
        step.preScale(s, s, s);
        // Only the starting body can have its DOFs left out; those of its ancestors are always
        // applied.
        if (b != body || includeOwnDofs) {
            RtCoordSystem dof;
            RagBodyDofMatrix(dof, frame, mapping, b);
            step.postMultiply(dof);
        }
        step.postMultiply(b->localMatrix);
        m.postMultiply(step);
    }
    // Sets the homogeneous corner to exactly 1 after the chain of products.
    m.m[15] = 1.0f;
    out = m;
}

void RagBodyPointToModel(RtPoint& out, const RaFrame* frame, const RaMapping* mapping, const RagBody* body,
                         const RtPoint& point)
{
    RtCoordSystem m;
    RagAnim::bodyModelMatrixAtFrame(m, frame, mapping, body, true);
    RtTransformPoint(out, point, m);
}

namespace {

void vectorToBody(RtPoint& out, const RtCoordSystem& m, const RtPoint& v)
{
    // A vector has a direction but no position, so only the rotation part is inverted and the
    // body's translation plays no role.
    RtRotMatrix r, inverse;
    m.getRotation(r);
    inverse.setScaledInverse(r);
    RtRotatePoint(out, v, inverse);
}

void pointToBody(RtPoint& out, const RtCoordSystem& m, const RtPoint& p)
{
    // A point needs the whole matrix inverted, so the translation is taken back as well, unlike in
    // vectorToBody.
    RtCoordSystem inverse;
    inverse.setScaledRigidInverse(m);
    RtTransformPoint(out, p, inverse);
}

} // namespace

void RagModelVectorToBody(RtPoint& out, const RaFrame* frame, const RaMapping* mapping, const RagBody* body,
                          const RtPoint& vector)
{
    // The body's own DOFs are included, so the result is relative to the body as posed at the
    // frame.
    RtCoordSystem m;
    RagAnim::bodyModelMatrixAtFrame(m, frame, mapping, body, true);
    vectorToBody(out, m, vector);
}

void RagModelPointToBody(RtPoint& out, const RaFrame* frame, const RaMapping* mapping, const RagBody* body,
                         const RtPoint& point)
{
    RtCoordSystem m;
    RagAnim::bodyModelMatrixAtFrame(m, frame, mapping, body, true);
    pointToBody(out, m, point);
}

void RagStaticBodyMatrix(RtCoordSystem& out, const RagBody* body)
{
    // The static variants below use the body's own model matrix, with no frame or mapping
    // involved; a null body counts as the model itself.
    if (body)
        body->getModelMatrix(out);
    else
        out = RtCoordSystem();
}

void RagStaticBodyToModel(RtPoint& out, const RagBody* body, const RtPoint& point)
{
    RtCoordSystem m;
    RagStaticBodyMatrix(m, body);
    RtTransformPoint(out, point, m);
}

void RagStaticModelVectorToBody(RtPoint& out, const RagBody* body, const RtPoint& vector)
{
    RtCoordSystem m;
    RagStaticBodyMatrix(m, body);
    vectorToBody(out, m, vector);
}

void RagStaticModelPointToBody(RtPoint& out, const RagBody* body, const RtPoint& point)
{
    RtCoordSystem m;
    RagStaticBodyMatrix(m, body);
    pointToBody(out, m, point);
}

void RagDecomposeMatrix(RtPoint& translation, RtPoint& angles, RtPoint& scale, const RtCoordSystem& matrix)
{
    // Works on a copy, since the rows are normalised in place before the angles are taken from
    // them.
    RtCoordSystem m = matrix;
    float lengths[3];
    for (int r = 0; r < 3; ++r) {
        // Scale sits on the left of the rotation, so it shows up as the length of each row: a row
        // (0, 2, 0) gives scale 2 and becomes (0, 1, 0). A row of length zero is left alone to
        // avoid a division by zero.
        lengths[r] = std::sqrt(m(r, 0) * m(r, 0) + m(r, 1) * m(r, 1) + m(r, 2) * m(r, 2));
        if (lengths[r] > 0.0f)
            for (int c = 0; c < 3; ++c)
                m(r, c) /= lengths[r];
    }
    scale = RtPoint(lengths[0], lengths[1], lengths[2]);
    // Only the first three rows were divided, so the translation is still the original one.
    translation = m.translation();
    const int order[3] = {3, 2, 1};
    float a[3];
    RtRotMatrixToEuler(a, order, m.getRotation());
    angles = RtPoint(a[0], a[1], a[2]);
}

void RagComposeMatrix(RtCoordSystem& out, const RtPoint& translation, const RtRotMatrix& rotation,
                      const RtPoint& scale)
{
    RtCoordSystem m;
    m.setTranslation(translation);
    m.setRotation(rotation);
    // Scale goes in last and from the left. It stretches the rotation rows and leaves the
    // translation unscaled, which is the layout that RagDecomposeMatrix takes apart. Setting the
    // rotation after it would overwrite the scale.
    m.preScale(scale);
    out = m;
}

void RagComposeMatrixFromAngles(RtCoordSystem& out, const RtPoint& translation, const RtPoint& angles,
                                const RtPoint& scale)
{
    // RaTrsMatrix decides how the three angles are combined.
    RaTrs trs;
    trs.translation = translation;
    trs.rotation = angles;
    trs.scale = scale;
    RaTrsMatrix(trs, out);
}

float RagVectorLength(const RtPoint& v)
{
    return std::sqrt(RtDotProduct(v, v));
}

void RagMatrixAboutPoint(RtCoordSystem& out, const RtCoordSystem& matrix, const RtPoint& point)
{
    // The copy comes first because applyAboutPoint changes its matrix in place.
    out = matrix;
    out.applyAboutPoint(point);
}

void RagDofRotationAngles(RtPoint& angles, const RaFrame& frame, RaBodyMapRef ref)
{
    // Without a map the caller gets a default RtPoint, not its old value.
    angles = RtPoint();
    if (ref.map)
        RaGetBodyRotationAngles(angles, frame, ref);
}

// ---- matrices of one animation ----

void RagAnim::computeBodyMatrix(const RagBody* body, const RaFrame* frame, RtDArray<RtCoordSystem>& matrices,
                                RtDArray<bool>& visited) const
{
    // Fills matrices[id] with the body's model matrix, computing each body once. Siblings share
    // the ancestors already stored, so visited must be cleared before the arrays are used for
    // another frame.
    if (!body || body->id() < 0)
        return;
    const int id = body->id();
    // Both arrays are indexed by body id and grow on demand: id 7 needs a count of 8.
    if (id >= matrices.count)
        matrices.resizeFill(id + 1, RtCoordSystem());
    if (id >= visited.count)
        visited.resizeFill(id + 1, false);
    if (visited[id])
        return;
    // The root defines the model's coordinates, so its matrix is identity and its own DOFs are not
    // applied.
    if (id == 0) {
        matrices[id] = RtCoordSystem();
        visited[id] = true;
        return;
    }
    // The parent goes first, because its finished matrix is multiplied in below.
    const RagBody* parentOf = static_cast<const RagBody*>(body->parent());
    if (parentOf)
        computeBodyMatrix(parentOf, frame, matrices, visited);
    RtCoordSystem m;
    if (frame && mapping_ && mapping_->bodyMap(id))
        RagBodyDofMatrix(m, frame, mapping_, body);
    // Gives the same order as bodyModelMatrixAtFrame: scale, DOFs, local matrix, then the parent.
    // The scale may be added after the local matrix because it is multiplied in from the left.
    m.postMultiply(body->localMatrix);
    const float s = body->scale();
    m.preScale(s, s, s);
    // A parent with a negative id is never stored, so it must not be used as an index.
    if (parentOf && parentOf->id() >= 0 && parentOf->id() < matrices.count)
        m.postMultiply(matrices[parentOf->id()]);
    // The parent walk may have grown the arrays.
    matrices[id] = m;
    visited[id] = true;
}

void RagAnim::modelPointToBody(RtPoint& out, const RagBody* body, const RtPoint& point, bool& ok) const
{
    // ok stays false, and out untouched, only when a motion is active but has no current frame.
    // Without an active motion the static pose answers.
    ok = false;
    if (hasActiveMotion()) {
        const RaFrame* f = frameData();
        if (!f)
            return;
        RagModelPointToBody(out, f, mapping_, body, point);
    } else {
        RagStaticModelPointToBody(out, body, point);
    }
    ok = true;
}

void RagAnim::modelPointToBodyAt(RtPoint& out, const RagBody* body, const RtPoint& point, int frame) const
{
    // A frame missing from the motion is passed on as null, which gives the body's chain of local
    // matrices and scales without DOFs.
    if (model_ && mapping_ && motion_)
        RagModelPointToBody(out, motion_->findFrame(frame), mapping_, body, point);
    else
        RagStaticModelPointToBody(out, body, point);
}

void RagAnim::bodyMatrixAt(RtCoordSystem& out, int bodyId, int frame, const RaMotion* motion) const
{
    RagBody* body = model_ ? model_->body(bodyId) : nullptr;
    if (!body) {
        out = RtCoordSystem();
        return;
    }
    // A motion given by the caller takes precedence over the animation's own.
    const RaMotion* m = motion ? motion : motion_;
    // With nothing to animate the body, its static pose is used.
    if (!mapping_ || !m) {
        body->getModelMatrix(out);
        return;
    }
    const RaFrame* f = motion ? motion->findFrame(frame) : frameAt(frame);
    // A missing frame gives identity rather than the static pose.
    if (!f) {
        out = RtCoordSystem();
        return;
    }
    bodyModelMatrixAtFrame(out, f, mapping_, body, true);
}

void RagAnim::bodyMatrixNow(RtCoordSystem& out, const RagBody* body, bool includeOwnDofs) const
{
    // Follows the same cases as bodyMatrixAt, but for the current frame: identity for no body,
    // static pose for no active motion, and identity for no current frame.
    if (!body) {
        out = RtCoordSystem();
        return;
    }
    if (!hasActiveMotion()) {
        body->getModelMatrix(out);
        return;
    }
    const RaFrame* f = frameData();
    if (!f) {
        out = RtCoordSystem();
        return;
    }
    bodyModelMatrixAtFrame(out, f, mapping_, body, includeOwnDofs);
}

void RagAnim::bodyMatrixNow(RtCoordSystem& out, int bodyId, bool includeOwnDofs) const
{
    bodyMatrixNow(out, model_ ? model_->body(bodyId) : nullptr, includeOwnDofs);
}

void RagAnim::parentBodyMatrix(RtCoordSystem& out, int frame, const RaMotion* motion) const
{
    // An animation that is not attached to a body has nothing to follow, so identity leaves
    // coordSystem as its whole placement.
    if (!parentBody || !parent) {
        out = RtCoordSystem();
        return;
    }
    // frameOffset turns this animation's frame number into the parent's: frame 3 with offset 10
    // looks up frame 13. The motion, if given, is applied to the parent's bodies.
    parent->bodyMatrixAt(out, parentBody->id(), frame + frameOffset, motion);
}

void RagAnim::parentBodyMatrixNow(RtCoordSystem& out) const
{
    if (!parentBody || !parent) {
        out = RtCoordSystem();
        return;
    }
    // The parent supplies its own current frame, so no offset is added here.
    parent->bodyMatrixNow(out, parentBody, true);
}

void RagAnim::placement(RtCoordSystem& out, int frame, const RaMotion* motion) const
{
    // coordSystem stands on the left, so a point is first placed relative to the parent body and
    // then carried along by that body into the parent's coordinates.
    RtCoordSystem p;
    parentBodyMatrix(p, frame, motion);
    RtMultiplyCoordSystem(out, coordSystem, p);
}

void RagAnim::placementNow(RtCoordSystem& out) const
{
    RtCoordSystem p;
    parentBodyMatrixNow(p);
    RtMultiplyCoordSystem(out, coordSystem, p);
}

// ---- between an animation and its descendants ----

void RagAnim::matrixFromDescendant(RtCoordSystem& out, const RagAnim* descendant) const
{
    // Climbs from the descendant through its parents and multiplies one placement per level, the
    // innermost on the left. Null or this itself gives identity. If this is not among the parents,
    // the climb ends at the topmost animation and the result is relative to that one's
    // surroundings.
    RtCoordSystem m;
    for (const RagAnim* a = descendant; a && a != this; a = a->parent) {
        RtCoordSystem p;
        a->placement(p);
        RtMultiplyCoordSystem(m, m, p);
    }
    out = m;
}

void RagAnim::matrixFromDescendantNow(RtCoordSystem& out, const RagAnim* descendant, bool includeOwnDofs) const
{
    RtCoordSystem m;
    for (const RagAnim* a = descendant; a && a != this; a = a->parent) {
        RtCoordSystem p;
        // Without own DOFs, each parent body is taken as if its own joints were at rest, while the
        // bodies above it keep their movement.
        if (includeOwnDofs) {
            a->placementNow(p);
        } else {
            // Stays identity for an unattached animation, so that only coordSystem counts.
            RtCoordSystem body;
            if (a->parentBody && a->parent)
                a->parent->bodyMatrixNow(body, a->parentBody, false);
            RtMultiplyCoordSystem(p, a->coordSystem, body);
        }
        RtMultiplyCoordSystem(m, m, p);
    }
    out = m;
}

void RagAnim::matrixFromDescendantAt(RtCoordSystem& out, const RagAnim* descendant, int frame,
                                     const RaMotion* motion) const
{
    RtCoordSystem m;
    for (const RagAnim* a = descendant; a && a != this; a = a->parent) {
        RtCoordSystem p;
        // placement expects the frame in a's own numbering, so the offset is added only
        // afterwards, for the next level up. With frame 3 and offsets 5 and 10, the two placements
        // get 3 and 8, and the parent bodies are looked up at 8 and 18.
        a->placement(p, frame, motion);
        RtMultiplyCoordSystem(m, m, p);
        frame += a->frameOffset;
    }
    out = m;
}

void RagAnim::pointFromDescendant(RtPoint& out, const RagAnim* descendant, const RtPoint& point) const
{
    RtCoordSystem m;
    matrixFromDescendant(m, descendant);
    RtTransformPoint(out, point, m);
}

void RagAnim::pointToDescendant(RtPoint& out, const RagAnim* descendant, const RtPoint& point) const
{
    // Builds the same upward matrix as pointFromDescendant and inverts it to go down.
    RtCoordSystem m;
    matrixFromDescendant(m, descendant);
    m.setScaledRigidInverse(m);
    RtTransformPoint(out, point, m);
}

void RagAnim::pointFromDescendantNow(RtPoint& out, const RagAnim* descendant, const RtPoint& point) const
{
    RtCoordSystem m;
    matrixFromDescendantNow(m, descendant);
    RtTransformPoint(out, point, m);
}

void RagAnim::pointToDescendantNow(RtPoint& out, const RagAnim* descendant, const RtPoint& point) const
{
    RtCoordSystem m;
    matrixFromDescendantNow(m, descendant);
    m.setScaledRigidInverse(m);
    RtTransformPoint(out, point, m);
}

void RagAnim::pointFromDescendantAt(RtPoint& out, const RagAnim* descendant, const RtPoint& point, int frame,
                                    const RaMotion* motion) const
{
    RtCoordSystem m;
    matrixFromDescendantAt(m, descendant, frame, motion);
    RtTransformPoint(out, point, m);
}

void RagAnim::pointToDescendantAt(RtPoint& out, const RagAnim* descendant, const RtPoint& point, int frame,
                                  const RaMotion* motion) const
{
    RtCoordSystem m;
    // frame is in the descendant's numbering, even though the point comes from this animation.
    matrixFromDescendantAt(m, descendant, frame, motion);
    m.setScaledRigidInverse(m);
    RtTransformPoint(out, point, m);
}

void RagAnim::matrixBetweenDescendants(RtCoordSystem& out, const RagAnim* from, const RagAnim* to) const
{
    // Goes up from the first descendant to this animation and then down to the second, which is
    // why b is inverted and stands on the right.
    RtCoordSystem a, b;
    matrixFromDescendant(a, from);
    matrixFromDescendant(b, to);
    b.setAffineInverse(b);
    RtMultiplyCoordSystem(out, a, b);
}

void RagAnim::bodyMatrixInAncestor(RtCoordSystem& out, int frame, const RagAnim* descendant,
                                   const RagBody* body) const
{
    bodyMatrixInAncestor(out, frame, descendant, body ? body->id() : -1);
}

void RagAnim::bodyMatrixInAncestor(RtCoordSystem& out, int frame, const RagAnim* descendant, int bodyId) const
{
    RtCoordSystem m;
    // With a null motion, bodyMatrixAt uses the descendant's own motion; the frame is in the
    // descendant's numbering.
    if (descendant)
        descendant->bodyMatrixAt(m, bodyId, frame, nullptr);
    for (const RagAnim* a = descendant ? descendant->parent : nullptr; a && a != this; a = a->parent) {
        RtCoordSystem p;
        a->placement(p);
        RtMultiplyCoordSystem(m, m, p);
    }
    out = m;
}

void RagAnim::decomposeCoordSystem(RtPoint& translation, RtPoint& angles, RtPoint& scale) const
{
    RagDecomposeMatrix(translation, angles, scale, coordSystem);
}

void RagAnim::composeCoordSystem(const RtPoint& translation, const RtRotMatrix& rotation, const RtPoint& scale)
{
    RagComposeMatrix(coordSystem, translation, rotation, scale);
}

void RagAnim::composeCoordSystemFromAngles(const RtPoint& translation, const RtPoint& angles, const RtPoint& scale)
{
    RagComposeMatrixFromAngles(coordSystem, translation, angles, scale);
}

// ---- vertex positions at a frame ----

void RagAnim::deformBodyVertices(RagBody* body, int frame, int first, int count)
{
    if (!body || !model_ || !model_->body(0))
        return;
    const RaFrame* f = frameAt(frame);
    // Body matrices of the whole model and the slider groups are brought to this frame before any
    // effect is evaluated, even if the range turns out empty.
    updateBodyMatrices(model_->body(0), f);
    applySliderGroups(f);
    if (first < 0)
        first = 0;
    // Compares against the remaining count instead of adding first and count, which could
    // overflow. With 10 vertices, first 8 and count 5, two are left; a first beyond the end gives
    // a negative count and returns below.
    if (count > body->vertices.count - first)
        count = body->vertices.count - first;
    if (count <= 0)
        return;
    RtCoordSystem dof;
    // A null pointer tells the effects that the body has no DOF matrix.
    const RtCoordSystem* t = bodyDofMatrix(&dof, body, f) ? &dof : nullptr;
    // The full range needs no lookup by vertex.
    if (first == 0 && count == body->vertices.count) {
        body->evaluateAllEffects(t);
        return;
    }
    // Effects are kept per vertex that has any, in their own order.
    std::set<const RagVertex*> wanted(body->vertices.data + first, body->vertices.data + first + count);
    // A position in effectVertices says nothing about the vertex index, so the whole list is
    // scanned and each entry is matched by its vertex pointer.
    for (int i = 0; i < body->effectVertices.count; ++i)
        if (wanted.count(body->effectVertices[i].vertex))
            body->evaluateEffects(i, 1, t);
}

void RagAnim::deformAllBodyVertices(RagBody* body, int frame)
{
    if (body)
        deformBodyVertices(body, frame, 0, body->vertices.count);
}

void RagAnim::deformAllBodies(int frame)
{
    if (!model_)
        return;
    // Slots without a body are skipped.
    for (int id = 0; id < model_->bodies.count; ++id)
        if (RagBody* b = model_->bodies[id])
            deformAllBodyVertices(b, frame);
}

bool RagAnim::vertexPositionAt(RtPoint& out, int frame, RagBody* body, int vertex)
{
    // The index is checked before any deforming, so a false result leaves the model unchanged.
    if (!body || vertex < 0 || vertex >= body->vertices.count)
        return false;
    deformBodyVertices(body, frame, vertex, 1);
    // Effects write into the vertices themselves, so the position can be read only after the call
    // above.
    out = *body->vertices[vertex];
    return true;
}

RagVertex* RagAnim::nearestVertex(const RtPoint& point, RagBody* body, int frame)
{
    if (!body || body->vertices.count == 0)
        return nullptr;
    // The search compares vertices as stored, with no body matrix applied, so point must be in the
    // same coordinates.
    deformAllBodyVertices(body, frame);
    RagVertex* best = nullptr;
    float bestDistance = FLT_MAX;
    for (int i = 0; i < body->vertices.count; ++i) {
        RtPoint d = *body->vertices[i] - point;
        // Squared distances keep the same order as real ones and need no root.
        float distance = RtDotProduct(d, d);
        // The first vertex is always accepted, so a body with vertices never returns null. On
        // equal distances the earlier one stays.
        if (!best || distance < bestDistance) {
            best = body->vertices[i];
            bestDistance = distance;
        }
    }
    return best;
}

bool RagAnim::pointOnTriangle(RtPoint& out, RagBody* body, int frame, const int triangle[3],
                              const RtPoint& weights)
{
    if (!body)
        return false;
    // All three indices are checked before the body is deformed.
    for (int k = 0; k < 3; ++k)
        if (triangle[k] < 0 || triangle[k] >= body->vertices.count)
            return false;
    deformAllBodyVertices(body, frame);
    // The weights are used as given, not normalised: (1, 0, 0) gives the first corner, and the
    // point lies in the triangle's plane when they add up to 1.
    out = *body->vertices[triangle[0]] * weights.x + *body->vertices[triangle[1]] * weights.y +
          *body->vertices[triangle[2]] * weights.z;
    return true;
}
