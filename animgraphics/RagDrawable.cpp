/*
 * Keeps a drawable's link to an animation and a body, and works out the rotation between two
 * bodies' frames. attach stores the body's id, and ownerBody looks it up in the animation's
 * current model whenever it is needed. frameRotation chains rest rotations, with their
 * translations dropped, and then may take out the reference body's motion.
 */
#include "animgraphics/RagDrawable.h"

#include "animgraphics/RagAnim.h"
#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "model/RaBodyPose.h"
#include "model/RaMapping.h"

namespace {

void dropTranslation(RtCoordSystem& m)
{
    m.m[12] = m.m[13] = m.m[14] = 0.0f;
}

// out := m.out
void prepend(RtCoordSystem& out, const RtCoordSystem& m)
{
    RtCoordSystem product;
    RtMultiplyCoordSystem(product, m, out);
    out = product;
}

RtCoordSystem globalRotation(const RagBody* body)
{
    RtCoordSystem r = body->restGlobal;
    dropTranslation(r);
    return r;
}

void prependInverse(RtCoordSystem& out, RtCoordSystem m)
{
    // m is a copy, so the caller's matrix keeps its translation.
    dropTranslation(m);
    RtCoordSystem inverse;
    inverse.setScaledRigidInverse(m);
    dropTranslation(inverse);
    prepend(out, inverse);
}

} // namespace

RagDrawable::RagDrawable()
    : ownerAnim(nullptr), ownerBodyId(-1), referenceBody(nullptr), attachMode(DefaultAttach)
{
}

RagDrawable::RagDrawable(const RagDrawable& other)
    : RgDrawable(), ownerAnim(nullptr), ownerBodyId(-1), referenceBody(other.referenceBody),
      attachMode(other.attachMode)
{
    // The base is default-constructed, so these two have to be copied by hand.
    hidden = other.hidden;
    name = other.name;
}

RagDrawable::~RagDrawable() {}

bool RagDrawable::isPickable() const
{
    return false;
}

void RagDrawable::attach(RagAnim* anim, RagBody* body)
{
    ownerAnim = anim;
    ownerBodyId = body ? body->id() : -1;
}

void RagDrawable::detach()
{
    ownerAnim = nullptr;
    ownerBodyId = -1;
}

RagBody* RagDrawable::ownerBody() const
{
    if (!ownerAnim || !ownerAnim->model() || ownerBodyId == -1)
        return nullptr;
    return ownerAnim->model()->body(ownerBodyId);
}

void RagDrawable::frameRotation(RtCoordSystem& out) const
{
    out = RtCoordSystem();
    if (ownerBodyId == -1) {
        if (!referenceBody)
            return;
        prepend(out, globalRotation(referenceBody));
    } else {
        // The owner's inverse goes in first and the reference rotation in front of it: out is
        // reference . inverse(owner). For one and the same body the two would cancel, so nothing
        // is multiplied.
        RagBody* owner = ownerBody();
        if (owner != referenceBody) {
            if (owner)
                prependInverse(out, owner->restGlobal);
            if (!referenceBody)
                return;
            prepend(out, globalRotation(referenceBody));
        } else if (attachMode == DefaultAttach) {
            return;
        }
    }

    // Take out the reference body's motion rotation at the current frame.
    if (!referenceBody || attachMode != FollowMotion || !ownerAnim)
        return;
    // bodyMapsById is indexed by body id and may hold null. Without a map, an active motion or a
    // frame, out keeps the rest rotation found above.
    const RaMapping* mapping = ownerAnim->mapping();
    if (!mapping)
        return;
    int id = referenceBody->id();
    if (id < 0 || id >= mapping->bodyMapsById.count || !mapping->bodyMapsById[id])
        return;
    if (!ownerAnim->hasActiveMotion())
        return;
    const RaFrame* frame = ownerAnim->frameData();
    if (!frame)
        return;
    RtCoordSystem motion;
    RaBodyMotionMatrix(motion, *frame, RaBodyMapRef(mapping->bodyMapsById[id], &mapping->filter));
    prependInverse(out, motion);
}
