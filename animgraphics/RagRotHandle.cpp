/*
 * Turns the drag steps of the toolkit's rotate and translate manipulators into edits of the handle
 * itself or of a body's motion. Attaching puts a handle in a see-through list and sets inAnimList;
 * removeFromAnim undoes this, choosing the list by ownerAnim and ownerBodyId, so these must not
 * change in between. The body's entry in the mapping decides what can be grabbed and, for
 * rotation, how the handle is oriented. That orientation depends on the current frame and is
 * worked out again after a rotation step that edits the motion.
 */
#include "animgraphics/RagRotHandle.h"

#include "animgraphics/RagAnim.h"
#include "animgraphics/RagBody.h"
#include "animgraphics/RagMaterial.h"
#include "model/RaFrame.h"
#include "model/RaMapping.h"
#include "model/RaMotion.h"
#include "model/RaUnlockedBodyMap.h"
#include "model/RaUnlockedTransform.h"

namespace {

// The owner body's transform list in the animation's mapping, or null.
const RaUnlockedBodyMap* bodyMapOf(const RagAnim* anim, int bodyId)
{
    const RaMapping* mapping = anim ? anim->mapping() : nullptr;
    // The range test also covers a body id of -1, which marks a handle on a whole animation. An
    // entry in the table may itself be null, so callers have just one null case to handle.
    if (!mapping || bodyId < 0 || bodyId >= mapping->bodyMapsById.count)
        return nullptr;
    return mapping->bodyMapsById[bodyId];
}

// A handle on a body can be grabbed only where the body can be posed: the
// animation has a model and, with a mapping and a motion, data at its frame.
bool unavailable(const RagDrawable& d)
{
    if (d.ownerBodyId == -1)
        return false;
    const RagAnim* anim = d.ownerAnim;
    if (!anim || !anim->model())
        return true;
    // Without a mapping or an active motion no frame data is needed, and the model alone is
    // enough.
    return anim->mapping() && anim->hasActiveMotion() && !anim->frameData();
}

// Out of whichever see-through list the drawable was put in.
void removeFromList(RagDrawable& d)
{
    RagAnim* anim = d.ownerAnim;
    if (!anim)
        return;
    if (d.ownerBodyId == -1)
        anim->removeSeeThroughDrawable(&d);
    else
        anim->removeBodySeeThroughDrawable(d.ownerBodyId, &d);
}

void orientFromFrame(RagDrawable& d, RgManipulator& m)
{
    RtCoordSystem R;
    // Only the rotation is taken over; the handle keeps its position.
    d.frameRotation(R);
    m.setRotation(R.getRotation());
}

} // namespace

// ---- RagRotHandle ----

RagRotHandle::RagRotHandle()
    : tag(Tag), frameTransform(nullptr), frameFilter(nullptr), afterRotate(nullptr),
      beforeRotate(nullptr), released(nullptr), inAnimList(false), fromPrevious(true)
{
    name = "Rotate Handle";
}

RagRotHandle::~RagRotHandle() {}

float RagRotHandle::hitDepth(RgDrawingArea* area, int x, int y, int state)
{
    // Answers as a miss before the toolkit's own hit test runs.
    if (unavailable(*this))
        return 2.0f;
    return RgRotHandle::hitDepth(area, x, y, state);
}

void RagRotHandle::buttonRelease(RgDrawingArea* area)
{
    RgRotHandle::buttonRelease(area);
    if (released)
        released(this, pressCallbackData);
}

void RagRotHandle::removedFromHandler()
{
    RgRotHandle::removedFromHandler();
    removeFromAnim();
}

void RagRotHandle::rotateBy(const RtCoordSystem& r)
{
    // Both callbacks run on every step, even when the owner body cannot be found and nothing is
    // turned.
    if (beforeRotate)
        beforeRotate(this, pressCallbackData);
    if (ownerBodyId == -1) {
        RgRotHandle::rotateBy(r);
    } else if (RagBody* body = ownerBody()) {
        // A copy of r, re-centred so that the body turns about the handle's position and not about
        // the origin.
        RtCoordSystem about = r;
        about.applyAboutPoint(currentMatrix().translation());
        const int frame = ownerAnim->frame();
        // The same frame is given as start and end, so the edit is confined to the current frame.
        ownerAnim->transformBodyMotion(body, about, frame, frame, fromPrevious);
        // The edit may have changed the rotation the handle's orientation comes from. With no
        // frameTransform that orientation is the identity, which does not depend on the frame.
        if (frameTransform)
            updateFrameTransform();
    }
    if (afterRotate)
        afterRotate(this, pressCallbackData);
}

void RagRotHandle::removeFromAnim()
{
    // The flag makes a second call harmless, for instance when the handle leaves its handler after
    // it was already taken out by hand.
    if (!inAnimList)
        return;
    removeFromList(*this);
    inAnimList = false;
}

void RagRotHandle::drawHandle(bool pushMatrix)
{
    RagMaterial::releaseCurrent();
    if (attachMode != 0)
        orientFromFrame(*this, *this);
    RgDrawRotHandle(this, pushMatrix);
}

void RagRotHandle::draw(bool pushMatrix) { drawHandle(pushMatrix); }

void RagRotHandle::attachToAnim(RagAnim* anim)
{
    if (!anim)
        return;
    anim->addSeeThroughDrawable(this);
    inAnimList = true;
}

void RagRotHandle::attachToBody(RagAnim* anim, RagBody* body, bool limitAxes)
{
    if (!anim || !body)
        return;
    anim->addBodySeeThroughDrawable(body->id(), this);
    if (limitAxes) {
        const RaUnlockedBodyMap* map = bodyMapOf(anim, body->id());
        // With no driven rotation all three rings are switched on but the handle is disabled, so
        // ringEnabled alone does not tell whether it can be grabbed. Without limitAxes neither
        // setting is touched.
        const bool any = map && (map->hasRotationX() || map->hasRotationY() || map->hasRotationZ());
        if (any) {
            ringEnabled[0] = map->hasRotationX();
            ringEnabled[1] = map->hasRotationY();
            ringEnabled[2] = map->hasRotationZ();
        } else {
            ringEnabled[0] = ringEnabled[1] = ringEnabled[2] = true;
        }
        enabled = any;
    }
    // Reads ownerAnim and ownerBodyId, not the arguments, so it has to come after the handle is
    // put in the body's list.
    updateFrameTransform();
    inAnimList = true;
}

void RagRotHandle::updateFrameTransform()
{
    // Cleared first, so that the early return below leaves no pointer from an earlier choice.
    frameTransform = nullptr;
    frameFilter = nullptr;
    const RaUnlockedBodyMap* map = bodyMapOf(ownerAnim, ownerBodyId);
    const RaMapping* mapping = map ? ownerAnim->mapping() : nullptr;
    RaUnlockedTransform* second = nullptr;
    int free = 0;
    for (int i = 0; map && i < map->count; ++i) {
        RaUnlockedTransform* t = (*map)[i];
        if (!t || t->kind != RaUnlockedTransform::Rotation)
            continue;
        // Negative variables are free; positive ones unless the filter holds
        // them; 0 drives nothing.
        const int id = t->plainSysVarId();
        if (id < 0 || (id > 0 && !mapping->filter.isFiltered(id))) {
            // Counting goes on past 2, so a third free rotation also leads to the identity.
            // Rotations with variables -3, 5 and 0 give two free ones, and the one with 5 is
            // chosen; if the filter holds 5, only one is left.
            if (++free == 2)
                second = t;
        }
    }
    if (free != 2) {
        setTransform(RtCoordSystem());
        return;
    }
    frameTransform = second;
    frameFilter = &mapping->filter;
    // Without a frame the body stands at rest, where the transform is the
    // identity.
    RtCoordSystem M;
    const RaMotion* motion = ownerAnim->motion();
    if (const RaFrame* frame = motion ? motion->findFrame(ownerAnim->frame()) : nullptr)
        second->apply(*frame, M);
    RtCoordSystem inverse;
    // The rigid inverse is enough because M is either the identity or a single rotation. A second
    // rotation of 30 degrees turns the handle by -30.
    inverse.setRigidInverse(M);
    setTransform(inverse);
}

// ---- RagTransHandle ----

RagTransHandle::RagTransHandle()
    : inAnimList(false), translated(nullptr), dragStep(nullptr), released(nullptr),
      userData(nullptr), moveBody(false)
{
    name = "TransHandle";
}

RagTransHandle::~RagTransHandle() {}

float RagTransHandle::hitDepth(RgDrawingArea* area, int x, int y, int state)
{
    if (unavailable(*this))
        return 2.0f;
    return RgAxesManip::hitDepth(area, x, y, state);
}

void RagTransHandle::drag(RgDrawingArea* area, int x, int y)
{
    if (dragStep)
        dragStep(this, userData, area, x, y);
    RgAxesManip::drag(area, x, y);
}

void RagTransHandle::buttonRelease(RgDrawingArea* area)
{
    if (released)
        released(this, userData, area);
    RgAxesManip::buttonRelease(area);
}

void RagTransHandle::removedFromHandler()
{
    RgAxesManip::removedFromHandler();
    removeFromAnim();
}

void RagTransHandle::translateBy(const RtPoint& t)
{
    // Unlike the rotate handle, being on a body is not enough: until moveBody is set, a drag moves
    // just the handle. With moveBody set and no owner body nothing moves, yet translated is still
    // called.
    if (!moveBody) {
        RgAxesManip::translateBy(t);
    } else if (RagBody* body = ownerBody()) {
        RtCoordSystem T;
        T.setTranslation(t);
        const int frame = ownerAnim->frame();
        ownerAnim->transformBodyMotion(body, T, frame, frame, true);
    }
    if (translated)
        translated(this, userData);
}

void RagTransHandle::removeFromAnim()
{
    if (!inAnimList)
        return;
    removeFromList(*this);
    inAnimList = false;
}

void RagTransHandle::drawHandle(bool pushMatrix)
{
    RagMaterial::releaseCurrent();
    // While a part is dragged the axes keep the orientation they had, so they do not turn during
    // the drag.
    if (attachMode != 0 && state().active == 0)
        orientFromFrame(*this, *this);
    RgDrawAxesHandle(this, pushMatrix);
}

void RagTransHandle::draw(bool pushMatrix) { drawHandle(pushMatrix); }

void RagTransHandle::attachToAnim(RagAnim* anim)
{
    if (!anim)
        return;
    anim->addSeeThroughDrawable(this);
    inAnimList = true;
}

void RagTransHandle::attachToBody(RagAnim* anim, RagBody* body)
{
    if (!anim || !body)
        return;
    anim->addBodySeeThroughDrawable(body->id(), this);
    const RaUnlockedBodyMap* map = bodyMapOf(anim, body->id());
    // A missing mapping or body entry counts as no translation. The handle is listed all the same,
    // so it is drawn but cannot be grabbed.
    enabled = map && map->hasTranslation();
    inAnimList = true;
}
