// Editing an animation's motion: body poses and transforms over frame
// ranges, key interpolation, offsets between motions, easing and baking,
// re-timing, splices with a cross-fade and snapshots of motion trees.
#include <algorithm>
#include <cmath>
#include <memory>

#include "animgraphics/RagAnim.h"
#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "base/RtInterpolate.h"
#include "model/RaBodyInterpolation.h"
#include "model/RaBodyMotionEdit.h"
#include "model/RaBodyPose.h"
#include "model/RaMapping.h"
#include "model/RaMotion.h"
#include "model/RaMotionGroup.h"
#include "model/RaMotionRetimer.h"

namespace {

RaPoseFitOptions quietFit()
{
    RaPoseFitOptions options;
    options.report = false;
    options.rotationTolerance = 0.1f;
    options.translationTolerance = 0.1f;
    return options;
}

// Without an easing t passes through, which makes the callers' blends linear. span is only handed
// on to ease; some callers pass 0, others the length of the range.
float eased(const RagEasing* easing, float t, int span)
{
    return easing ? easing->ease(t, span) : t;
}

// Callers pass the same matrix as result and operand, as in multiply(d, M, d), so the product must
// stay correct when out overlaps a or b.
void multiply(RtCoordSystem& out, const RtCoordSystem& a, const RtCoordSystem& b)
{
    RtMultiplyCoordSystem(out, a, b);
}

RtCoordSystem translation(const RtPoint& t)
{
    RtCoordSystem m;
    m.setTranslation(t);
    return m;
}

// T(-c) x M x T(c): M about the point c.
RtCoordSystem about(const RtCoordSystem& M, const RtPoint& c)
{
    RtCoordSystem out;
    // The left factor acts first: c moves to the origin, M acts there and the last step moves
    // back. With c at (2, 0, 0) and a half turn about z, the point (3, 0, 0) goes to (1, 0, 0)
    // while c stays put.
    multiply(out, translation(RtPoint(-c.x, -c.y, -c.z)), M);
    multiply(out, out, translation(c));
    return out;
}

// This callback receives no animation, so null is passed on; the record, filled by the retime
// methods, carries the animation, the progress function and its user data.
bool retimeAdapter(const RaMotionRetimer&, RaMotion& destination, void* record, int frame)
{
    return RagProgressAdapter(nullptr, &destination, record, frame);
}

int lastId(const RaMotion& m)
{
    return m.frames.count ? m.frames[m.frames.count - 1]->id : -1;
}

const RaMapping& mappingOrNone(const RaMapping* mapping)
{
    static const RaMapping none;
    return mapping ? *mapping : none;
}

// The body's chain matrix into model coordinates at the frame, its own DOFs
// included.
RtCoordSystem chainMatrix(const RagAnim& anim, const RagBody* body, int frame)
{
    RtCoordSystem c;
    RagAnim::bodyModelMatrixAtFrame(c, anim.frameAt(frame), anim.mapping(), body, true);
    return c;
}

RtPoint masked(const RtPoint& d, const bool* mask)
{
    if (!mask)
        return d;
    return RtPoint(mask[0] ? d.x : 0.0f, mask[1] ? d.y : 0.0f, mask[2] ? d.z : 0.0f);
}

bool isNoOffset(const RtRotMatrix& r, const RtPoint& t)
{
    return r == RtRotMatrix() && t.x == 0.0f && t.y == 0.0f && t.z == 0.0f;
}

// The motion to read while writing output: a copy when output is that motion.
const RaMotion& readable(const RaMotion& motion, const RaMotion& output, std::unique_ptr<RaMotion>& copy)
{
    if (&motion != &output)
        return motion;
    // The copy lives in the caller's pointer, which has to outlive the returned reference. It must
    // be made before output is cleared or written.
    copy.reset(new RaMotion(motion));
    return *copy;
}

} // namespace

void RagAnim::setBodyPose(const RagBody* body, const RtCoordSystem& target, int frame, bool fromPrevious)
{
    RaFrame* f = frameAt(frame);
    RaBodyMapRef map = body ? bodyMap(body->id()) : RaBodyMapRef();
    if (!f || !map.map)
        return;
    // The fit refers to the frame itself unless fromPrevious is set and an earlier data frame
    // exists. When a range is edited upwards, an earlier frame within it already has its new pose.
    const RaFrame* ref = f;
    if (fromPrevious) {
        int prev = prevDataFrame(frame);
        if (prev != -1 && frameAt(prev))
            ref = frameAt(prev);
    }
    RaSetBodyPose(target, *f, map, ref, quietFit());
}

void RagAnim::transformBodyMotion(const RagBody* body, const RtCoordSystem& M, int first, int last,
                                  bool fromPrevious)
{
    // first needs no data of its own: setBodyPose does nothing on such a frame, and nextDataFrame
    // steps on to the next one that has some. A -1 ends the loop.
    for (int f = first; f != -1 && f <= last; f = nextDataFrame(f)) {
        RtCoordSystem d;
        RagBodyDofMatrix(d, frameAt(f), mapping_, body);
        // M on the left acts before the body's own movement, in its local coordinates;
        // postTransformBodyMotion puts it on the right, so there it acts after.
        multiply(d, M, d);
        setBodyPose(body, d, f, fromPrevious);
    }
}

void RagAnim::postTransformBodyMotion(const RagBody* body, const RtCoordSystem& M, int first, int last,
                                      bool fromPrevious)
{
    for (int f = first; f != -1 && f <= last; f = nextDataFrame(f)) {
        RtCoordSystem d;
        RagBodyDofMatrix(d, frameAt(f), mapping_, body);
        multiply(d, d, M);
        setBodyPose(body, d, f, fromPrevious);
    }
}

RtPoint RagAnim::meanRootPosition(int frame) const
{
    RtList<RagBody*> roots;
    mappedRoots(roots);
    RtPoint sum;
    int n = 0;
    const RaFrame* f = frameAt(frame);
    for (RtDLListNode* node = roots.firstNode(); node; node = node->next) {
        if (node->deleted)
            continue;
        RtCoordSystem d;
        RagBodyDofMatrix(d, f, mapping_, *static_cast<RagBody**>(node->data));
        sum = sum + d.translation();
        ++n;
    }
    roots.deleteAll();
    if (n == 0)
        return RtPoint();
    return RtPoint(sum.x / n, sum.y / n, sum.z / n);
}

void RagAnim::transformBodyMotionInModel(const RagBody* body, const RtCoordSystem& M, int first, int last,
                                         bool fromPrevious)
{
    if (!body)
        return;
    RtCoordSystem p;
    body->getModelMatrix(p);
    const float s = body->scale();
    // Takes the body's scale out of the matrix: a scale of 2 halves the three axis rows, while
    // element (3, 3) is set back to 1 so the translation row stays as it is. A scale of 0 can't be
    // divided out and is skipped.
    if (s != 0.0f) {
        RtCoordSystem unscale(1.0f / s);
        unscale(3, 3) = 1.0f;
        multiply(p, unscale, p);
    }
    RtCoordSystem inverse;
    inverse.setScaledRigidInverse(p);
    RtCoordSystem q;
    // q is p x M x inverse(p). With d the body's own matrix, d x q x p equals d x p x M, so a
    // change written in the body's coordinates appears as M in model coordinates.
    multiply(q, p, M);
    multiply(q, q, inverse);
    postTransformBodyMotion(body, q, first, last, fromPrevious);
}

void RagAnim::transformRootMotions(const RtCoordSystem& M, int first, int last, bool fromPrevious)
{
    RtList<RagBody*> roots;
    mappedRoots(roots);
    for (RtDLListNode* n = roots.firstNode(); n; n = n->next)
        if (!n->deleted)
            transformBodyMotionInModel(*static_cast<RagBody**>(n->data), M, first, last, fromPrevious);
    roots.deleteAll();
}

void RagAnim::transformFreeRootMotions(const RtCoordSystem& M, int first, int last, bool fromPrevious)
{
    RtList<RagBody*> roots;
    mappedRoots(roots);
    for (RtDLListNode* n = roots.firstNode(); n; n = n->next) {
        RagBody* root = *static_cast<RagBody**>(n->data);
        if (!n->deleted && rootIsFree(root))
            transformBodyMotionInModel(root, M, first, last, fromPrevious);
    }
    roots.deleteAll();
}

void RagAnim::transformTreeMotions(const RtCoordSystem& M, int first, int last)
{
    if (motion_)
        transformRootMotions(M, first, last, true);
    for (RagAnim* child : children) {
        RtCoordSystem inverse;
        inverse.setInverse(child->coordSystem);
        RtCoordSystem m;
        multiply(m, M, inverse);
        // The range is renumbered for the child: frames 10 to 20 with an offset of 4 are its
        // frames 6 to 16. Children are visited even when this animation has no motion.
        child->transformTreeMotions(m, first - child->frameOffset, last - child->frameOffset);
    }
}

void RagAnim::transformRootsAbout(const RtCoordSystem& M, int first, int last, int frame)
{
    transformRootMotions(about(M, meanRootPosition(frame)), first, last, true);
}

// body only selects the root; the pivot is the root's own translation at the given frame, not the
// position of body. It's taken once and stays the same for the whole range.
void RagAnim::rotateRootAboutBody(const RagBody* body, const RtCoordSystem& M, int first, int last, int frame)
{
    RagBody* root = body ? mappedRootOf(body) : nullptr;
    if (!root)
        return;
    RtCoordSystem d;
    RagBodyDofMatrix(d, frameAt(frame), mapping_, root);
    postTransformBodyMotion(root, about(M, d.translation()), first, last, true);
}

void RagAnim::transformRootAboutPoint(const RagBody* body, const RtCoordSystem& M, const RtPoint& pivot,
                                      int first, int last)
{
    RagBody* root = body ? mappedRootOf(body) : nullptr;
    if (root)
        postTransformBodyMotion(root, about(M, pivot), first, last, true);
}

int RagAnim::retimedLength(int first, int last, float startSpeed, float endSpeed)
{
    return RaEasedFrameCount(first, last, startSpeed, endSpeed);
}

bool RagAnim::retimeSection(int first, int last, int newLength, RaMotion& destination, RagProgressFunc progress,
                            float startSpeed, float endSpeed, void* userData)
{
    RaMotionRetimer retimer;
    retimer.setMapping(mapping_);
    retimer.source = motion_;
    RagProgressRecord record{progress, this, userData};
    return retimer.retimeEased(first, last, newLength, destination, retimeAdapter, startSpeed, endSpeed, &record);
}

bool RagAnim::retimeSectionWithCurve(int first, int last, int newLength, RaMotion& destination,
                                     const RtInterpCurve* curve, RagProgressFunc progress, void* userData)
{
    RaMotionRetimer retimer;
    retimer.setMapping(mapping_);
    retimer.source = motion_;
    RagProgressRecord record{progress, this, userData};
    return retimer.retime(first, last, newLength, destination, curve, retimeAdapter, &record);
}

bool RagAnim::retimeSectionScaled(int first, int last, RaMotion& destination, const RtInterpCurve* curve,
                                  RagProgressFunc progress, float factor, void* userData)
{
    RaMotionRetimer retimer;
    retimer.setMapping(mapping_);
    retimer.source = motion_;
    RagProgressRecord record{progress, this, userData};
    // The span between the ends scales, so a factor of 1 keeps every frame.
    const float length = float(1.0 + double(factor) * (double(last) - double(first)));
    // Frames 10 to 20 with a factor of 0.5 give a length of 1 + 0.5 x 10 = 6. The subtraction
    // above is done in double, so distant frame numbers don't overflow.
    return retimer.retimeToLength(first, last, destination, curve, retimeAdapter, length, &record);
}

// Rewrites the body in the frames that already exist between the keys; the keys stay as they are
// and gaps stay gaps. A missing key, a null map or keys out of order leave the motion alone.
void interpolateBody(RaMotion& motion, int keyA, int keyB, RaBodyMapRef map, const RagEasing* easing)
{
    const RaFrame* a = motion.findFrame(keyA);
    const RaFrame* b = motion.findFrame(keyB);
    if (!a || !b || !map.map || keyB <= keyA)
        return;
    for (int c = motion.frameIdAfter(keyA, 1); c != -1 && c < keyB; c = motion.frameIdAfter(c, 1)) {
        RaFrame* f = motion.findFrame(c);
        float t = eased(easing, float(c - keyA) / float(keyB - keyA), 0);
        RaInterpolateBody(*f, *a, *b, map, t);
    }
}

bool splice(const RaMotion& motion, int cutStart, int cutEnd, const RaMotion& source, int sourceStart,
            const RaMapping& mapping, RaMotion& out, RagProgressFunc progress, RagAnim* anim, void* userData,
            const RagEasing* easing)
{
    // out is cleared before anything is read, so it must be neither motion nor source; the callers
    // pass a scratch motion.
    out.clear();
    const int n = std::max(motion.numVars, source.numVars);
    out.setNumVars(n);
    // The head, up to and including cutStart, is copied unblended. Each copy gets the larger of
    // the two variable counts so that all frames of out match.
    for (int i = 0; i < motion.frames.count && motion.frames[i]->id <= cutStart; ++i) {
        RaFrame copy(*motion.frames[i]);
        copy.setNumVars(n);
        out.appendFrame(copy);
    }
    out.setNumVars(n);
    // sourceStart corresponds to cutStart, which the head already covers, so blending begins one
    // data frame later in both motions. With no later source frame the result is the head alone.
    int e = source.frameIdAfter(sourceStart, 1);
    if (e == -1)
        return true;
    int d = motion.frameIdAfter(cutStart, 1);
    int lastWritten = cutStart;
    while (d != -1 && d < cutEnd) {
        if (progress && !progress(anim, &out, userData, d))
            return false;
        // With cutStart 10 and cutEnd 20, frame 13 has a t of 0.3 before easing. The loop stops
        // short of cutEnd, where the tail takes over.
        float t = eased(easing, float(d - cutStart) / float(cutEnd - cutStart), cutEnd - cutStart);
        RaFrame f(d, n);
        f.interpolate(*motion.findFrame(d), *source.findFrame(e), mapping, true, t);
        f.id = d;
        out.appendFrame(f);
        lastWritten = d;
        // Both motions step one data frame at a time, so frames are paired by order and not by
        // number. If the source runs out first, the result ends at the last blended frame.
        d = motion.frameIdAfter(d, 1);
        e = source.frameIdAfter(e, 1);
        if (e == -1)
            return true;
    }
    // Past the end of this motion the tail follows the last frame written.
    if (d == -1)
        d = lastWritten + 1;
    for (int i = source.lowerBoundIndex(e); i < source.frames.count; ++i) {
        RaFrame copy(*source.frames[i]);
        copy.setNumVars(n);
        // The tail keeps the source's spacing: with e at 45 and d at 20, source frame 47 becomes
        // 22.
        copy.id = d + (copy.id - e);
        out.appendFrame(copy);
    }
    out.setNumVars(n);
    return true;
}

bool cutWithCrossfade(RagAnim* anim, int cutStart, int cutEnd, int sourceStart, RagProgressFunc progress,
                      void* userData, const RagEasing* easing, RtList<RagSpliceRecord>* records)
{
    if (!anim)
        return true;
    RaMotion* m = anim->motion();
    // The motion has to reach both the end of the cut and the end of the equally long source
    // range. Otherwise this animation is left uncut, but its children are still visited with their
    // own frame numbers.
    if (m && m->frames.count && lastId(*m) >= cutEnd && lastId(*m) >= cutEnd + sourceStart - cutStart) {
        static const RaMapping noMapping;
        const RaMapping& mapping = anim->mapping() ? *anim->mapping() : noMapping;
        // The motion is both the one being cut and the source, so the result goes to a scratch
        // motion, which replaces it only when the splice wasn't cancelled.
        RaMotion scratch;
        if (!splice(*m, cutStart, cutEnd, *m, sourceStart, mapping, scratch, progress, anim, userData, easing))
            return false;
        if (records) {
            RagSpliceRecord r;
            r.anim = anim;
            r.cutStart = cutStart;
            r.cutEnd = cutEnd;
            r.hasMasterTimecode = m->hasTimecode(RtStr("master"));
            r.sourceAnim = anim;
            r.sourceStart = sourceStart;
            r.sourceEnd = sourceStart + cutEnd - cutStart;
            r.sourceHasMasterTimecode = r.hasMasterTimecode;
            r.target = anim;
            records->append(r);
        }
        *m = scratch;
        anim->rebuildFrameIndex();
    }
    for (RagAnim* child : anim->children) {
        int o = child->frameOffset;
        if (!cutWithCrossfade(child, cutStart - o, cutEnd - o, sourceStart - o, progress, userData, easing,
                              records))
            return false;
    }
    return true;
}

// ---- roots moved, pinned and aligned ----

void RagAnim::moveRootsBetweenFrames(RaMotion& motion, int first, int last, int from, int to, const bool* mask,
                                     const RagBody* body)
{
    // Without both records the positions are unknown: nothing moves.
    if (!frameAt(from) || !frameAt(to))
        return;
    RtPoint p0, p1;
    if (body) {
        p0 = chainMatrix(*this, body, from).translation();
        p1 = chainMatrix(*this, body, to).translation();
    } else {
        p0 = meanRootPosition(from);
        p1 = meanRootPosition(to);
    }
    RaMotion* bound = motion_;
    // The edit methods work on motion_, so it points at the given motion for one call and is put
    // back right after. frameIndex isn't rebuilt, so that motion must hold its frames at the same
    // positions as the bound one.
    motion_ = &motion;
    transformRootMotions(translation(masked(p1 - p0, mask)), first, last, true);
    motion_ = bound;
}

void RagAnim::pinBodyPoint(const RagBody* body, const RtPoint& local, const RtPoint& world, int first, int last)
{
    RagBody* root = body ? mappedRootOf(body) : nullptr;
    if (!root)
        return;
    for (int f = first; f != -1 && f <= last; f = nextDataFrame(f)) {
        if (!frameAt(f))
            continue;
        RtPoint v;
        RtTransformPoint(v, local, chainMatrix(*this, body, f));
        // v is where the point lies now and world - v is the shift still needed: 2 for a world x
        // of 5 and a current x of 3. It differs from frame to frame, hence a range of just f.
        postTransformBodyMotion(root, translation(world - v), f, f, true);
    }
}

void RagAnim::transformRootInBodyFrame(const RagBody* body, const RtCoordSystem& M, int frame, int first, int last)
{
    RagBody* root = body ? mappedRootOf(body) : nullptr;
    if (!root)
        return;
    const RtCoordSystem c = chainMatrix(*this, body, frame);
    RtCoordSystem q;
    // q is inverse(c) x M x c: into the body's coordinates, M there, and back. c is taken at one
    // frame, so the whole range gets the same q.
    q.setRigidInverse(c);
    multiply(q, q, M);
    multiply(q, q, c);
    postTransformBodyMotion(root, q, first, last, true);
}

void RagAnim::alignBodyToBody(const RagBody* reference, int referenceFrame, const RagBody* body, int frame,
                              int first, int last)
{
    RagBody* root = body && reference ? mappedRootOf(body) : nullptr;
    if (!root)
        return;
    RtCoordSystem q;
    // q is the inverse of the body's chain times the reference's chain, so the body's chain at
    // this frame times q equals the reference's. Both chains are read before the root changes, and
    // the one q serves the whole range.
    q.setRigidInverse(chainMatrix(*this, body, frame));
    multiply(q, q, chainMatrix(*this, reference, referenceFrame));
    postTransformBodyMotion(root, q, first, last, true);
}

// ---- keys and offsets ----

void RagBody::interpolateBodyKeys(RaMotion& motion, const RaMapping& mapping, int keyA, int keyB, bool recursive,
                                  const RagEasing* easing) const
{
    // A body without a map is passed over, but its children are still handled when recursive is
    // set.
    if (const RaUnlockedBodyMap* map = mapping.bodyMap(id()))
        interpolateBody(motion, keyA, keyB, RaBodyMapRef(map, &mapping.filter), easing);
    if (recursive)
        for (int i = 0; i < children.count; ++i)
            children[i]->interpolateBodyKeys(motion, mapping, keyA, keyB, true, easing);
}

void RagBody::splineBodyKeys(RaMotion& motion, const RaMapping& mapping, const RtDArray<int>& keys,
                             bool recursive) const
{
    if (const RaUnlockedBodyMap* map = mapping.bodyMap(id()))
        RaSplineBodyBetweenKeys(motion, keys, RaBodyMapRef(map, &mapping.filter));
    if (recursive)
        for (int i = 0; i < children.count; ++i)
            children[i]->splineBodyKeys(motion, mapping, keys, true);
}

void RagAnim::blendBodyOffset(const RaMotion& motion, int from, int to, RaBodyMapRef map, int mode,
                              const RagEasing* easing)
{
    const RaFrame* ownA = frameAt(from);
    const RaFrame* ownB = frameAt(to);
    const RaFrame* otherA = motion.findFrame(from);
    const RaFrame* otherB = motion.findFrame(to);
    if (!map.map || !ownA || !ownB || !otherA || !otherB || to <= from)
        return;
    RtRotMatrix ra, rb;
    RtPoint ta, tb;
    // ra and ta hold the offset between the two motions at from, rb and tb the one at to. The
    // frames between then get the other motion's pose with a blend of these two offsets.
    RaRelativeBodyPose(ra, ta, map, *ownA, *otherA, mode);
    RaRelativeBodyPose(rb, tb, map, *ownB, *otherB, mode);
    if (isNoOffset(ra, ta) && isNoOffset(rb, tb))
        return;
    if (from >= lastFrame())
        return;
    for (int f = nextDataFrame(from); f != -1 && f < to; f = nextDataFrame(f)) {
        RaFrame* own = frameAt(f);
        const RaFrame* other = motion.findFrame(f);
        if (!own || !other)
            continue;
        const float t = eased(easing, float(f - from) / float(to - from), 0);
        RtRotMatrix r;
        RtInterpolateRotMatrix(r, ra, rb, t);
        // A t of 0.25 takes 0.75 of ta and 0.25 of tb. Frames the other motion lacks were skipped
        // above and keep their pose.
        RaApplyBodyOffset(*own, map, r, ta * (1.0f - t) + tb * t, *other, mode);
    }
}

void RagAnim::blendOffsets(const RaMotion& motion, int from, int to, int mode, const RagEasing* easing)
{
    if (!mapping_ || !model_)
        return;
    for (RtDLListNode* n = mapping_->bodyMaps.firstNode(); n; n = n->next) {
        const RaUnlockedBodyMap* m = *static_cast<RaUnlockedBodyMap**>(n->data);
        if (!n->deleted && m && model_->body(m->bodyId))
            blendBodyOffset(motion, from, to, RaBodyMapRef(m, &mapping_->filter), mode, easing);
    }
}

void RagAnim::splineOffsets(RaMotion& motion, const RtDArray<int>& keys, const RtDArray<RagBody*>& bodies,
                            int mode)
{
    // The keys have to be in ascending order, because the first and the last set the range. An
    // empty list, or a last key below the first, changes nothing.
    if (!mapping_ || !motion_ || keys.count == 0 || keys[keys.count - 1] < keys[0])
        return;
    const int first = keys[0];
    const int last = keys[keys.count - 1];
    RaMotion offsets;
    // The id is 64 bits wide so the loop ends even when last is the largest int. Every number in
    // the range gets a frame, so the spline has a place for each step.
    for (int64_t id = first; id <= last; ++id)
        offsets.appendFrame(RaFrame(int(id), motion_->numVars));
    offsets.setNumVars(motion_->numVars);
    for (int i = 0; i < bodies.count; ++i) {
        RaBodyMapRef map = bodies[i] ? bodyMap(bodies[i]->id()) : RaBodyMapRef();
        if (!map.map)
            continue;
        // A key either motion lacks is no key of this body's spline.
        RtDArray<int> bodyKeys;
        for (int k = 0; k < keys.count; ++k) {
            const RaFrame* own = frameAt(keys[k]);
            const RaFrame* other = motion.findFrame(keys[k]);
            RaFrame* slot = offsets.findFrame(keys[k]);
            if (own && other && slot) {
                // The slot holds an offset in place of a pose, so the spline below runs through
                // the offsets, and the last loop applies them to the poses.
                RaBodyOffsetBetweenFrames(*slot, map, *own, *other, mode);
                bodyKeys.append(keys[k]);
            }
        }
        RaSplineBodyBetweenKeys(offsets, bodyKeys, map);
    }
    // The poses the offsets apply to, apart from the frames being written.
    const RaMotion base(motion);
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i] && bodyMap(bodies[i]->id()).map)
            RaChangeBodyMotion(bodies[i], *mapping_, motion, bodies[i], *mapping_, offsets, first, last, first,
                               false, &base, mode, nullptr);
}

// ---- easing and baking ----

namespace {

bool easeBody(RagAnim& anim, const RaMotion& source, RaMotion& output, const RagBody* body, bool recursive, int a,
              int b, const RagEasing* easing, RagProgressFunc progress, void* userData)
{
    const RaBodyMapRef map = body ? anim.bodyMap(body->id()) : RaBodyMapRef();
    // A null body eases whole frames; a given body needs a map, though its children are tried even
    // without one. A span below 2 has no frame between its ends.
    const int64_t span = int64_t(b) - a;
    if ((!body || map.map) && span >= 2) {
        const RaMapping& mapping = mappingOrNone(anim.mapping());
        for (int64_t i = 1; i < span; ++i) {
            const int id = int(a + i);
            if (progress && !progress(&anim, &output, userData, id))
                return false;
            const float t = eased(easing, float(i) / float(span), 0);
            // s is the source position to sample: with a 10, b 20 and an eased t of 0.16 it's
            // 11.6, so frames 11 and 12 are mixed with r at 0.6.
            const double s = double(a) + double(span) * double(t);
            const double whole = std::floor(s);
            const float r = float(s - whole);
            RaFrame* out = output.findFrame(id);
            // Keeps whole and whole + 1 within int before the casts. A NaN fails the comparison
            // too, and the frame is then skipped.
            const bool fits = whole >= -2147483648.0 && whole < 2147483647.0;
            const RaFrame* f0 = fits ? source.findFrame(int(whole)) : nullptr;
            const RaFrame* f1 = f0 ? source.findFrame(int(whole) + 1) : nullptr;
            if (!out || !f0 || (r > 0.0f && !f1))
                continue;
            if (body) {
                RaInterpolateBody(*out, *f0, f1 ? *f1 : *f0, map, r);
            } else {
                if (r > 0.0f)
                    out->interpolate(*f0, *f1, mapping, false, r);
                else
                    *out = *f0;
                // Copying f0 brings its id along, but the frame has to keep its own number, by
                // which output finds it.
                out->id = id;
            }
        }
    }
    if (body && recursive)
        for (int k = 0; k < body->numChildren(); ++k)
            if (!easeBody(anim, source, output, static_cast<const RagBody*>(body->child(k)), true, a, b, easing,
                          progress, userData))
                return false;
    return true;
}

} // namespace

bool RagAnim::easeFrames(RaMotion& output, const RagBody* body, bool recursive, int first, int last,
                         const RagEasing* easing, RagProgressFunc progress, void* userData)
{
    if (!motion_)
        return true;
    std::unique_ptr<RaMotion> copy;
    // Easing samples positions that an earlier step may already have rewritten, so easing in place
    // reads from a copy.
    const RaMotion& source = readable(*motion_, output, copy);
    return easeBody(*this, source, output, body, recursive, first, last, easing, progress, userData);
}

bool RagAnim::bakeFrames(int first, int last, RaMotion& output, const RagEasing* easing, RagProgressFunc progress,
                         void* userData)
{
    static const RaMotion noMotion;
    std::unique_ptr<RaMotion> copy;
    // The copy has to exist before output.clear(), which would otherwise empty the motion being
    // read. Without a motion the result is empty.
    const RaMotion& source = motion_ ? readable(*motion_, output, copy) : noMotion;
    const RaMapping& mapping = mappingOrNone(mapping_);
    output.clear();
    output.setNumVars(source.numVars);
    // Each data frame, then the missing frames after it that lie in
    // [first, last], made from it and the next data frame.
    const int n = source.frames.count;
    for (int i = 0; i < n; ++i) {
        const RaFrame& k = *source.frames[i];
        output.appendFrame(k);
        if (i + 1 == n || k.id >= last)
            continue;
        const RaFrame& next = *source.frames[i + 1];
        const int gap = next.id - k.id;
        // For frames 1 and 5 with first 3 and last 10, frames 3 and 4 are made and 2 stays
        // missing. The 64-bit numbers keep the loop from overflowing at the largest int.
        const int64_t end = std::min<int64_t>(int64_t(next.id) - 1, last);
        for (int64_t c = std::max<int64_t>(int64_t(k.id) + 1, first); c <= end; ++c) {
            if (progress && !progress(this, &output, userData, int(c)))
                return false;
            // t is measured over the whole gap, not the clipped part: frame 3 between 1 and 5 has
            // 0.5 before easing.
            const float t = eased(easing, float(c - k.id) / float(gap), gap);
            RaFrame f(int(c), source.numVars);
            f.interpolate(k, next, mapping, false, t);
            f.id = int(c);
            output.appendFrame(f);
        }
    }
    output.setNumVars(source.numVars);
    return true;
}

bool RagAnim::bakeFramesLinear(int first, int last, RaMotion& output, RagProgressFunc progress, void* userData)
{
    return bakeFrames(first, last, output, nullptr, progress, userData);
}

// ---- transitions, snapshots and aligned cuts ----

bool transitionInto(RagAnim* anim, RagAnim* target, int cutStart, int length, RagAnim* source, int sourceStart,
                    RagProgressFunc progress, void* userData, const RagEasing* easing,
                    RtList<RagSpliceRecord>* records)
{
    if (!anim || !target || !source)
        return true;
    RaMotion* M = anim->motion();
    const RaMotion* S = source->motion();
    // length counts both ends: a cut at 10 of length 5 ends at 14, and the source range is counted
    // the same way.
    const int cutEnd = cutStart + length - 1;
    if (M && S && M->frames.count > 0 && M->frames.count >= anim->firstFrameNumber && S->frames.count > 0 &&
        S->frames.count >= source->firstFrameNumber && lastId(*M) >= cutEnd &&
        lastId(*S) >= sourceStart + length - 1) {
        // The target may share its motion with either input, so the result is built apart; a
        // cancelled splice leaves this target's motion unchanged.
        RaMotion scratch;
        if (!splice(*M, cutStart, cutEnd, *S, sourceStart, mappingOrNone(anim->mapping()), scratch, progress, anim,
                    userData, easing))
            return false;
        // Read before the target's motion, which may be either, changes.
        const bool master = M->hasTimecode(RtStr("master"));
        const bool sourceMaster = S->hasTimecode(RtStr("master"));
        // A target with a motion gets the frames copied into that same object and needs its index
        // rebuilt; otherwise a new motion is bound through setMotion, which rebuilds the index
        // itself.
        if (RaMotion* t = target->motion()) {
            *t = scratch;
            target->rebuildFrameIndex();
        } else {
            target->setMotion(new RaMotion(scratch));
        }
        if (records) {
            RagSpliceRecord r;
            r.anim = anim;
            r.cutStart = cutStart;
            r.cutEnd = cutEnd;
            r.hasMasterTimecode = master;
            r.sourceAnim = source;
            r.sourceStart = sourceStart;
            r.sourceEnd = sourceStart + length - 1;
            r.sourceHasMasterTimecode = sourceMaster;
            r.target = target;
            records->append(r);
        }
    }
    // Children are paired by position, and surplus ones in any of the three trees are left out.
    // The start frames shift by the offsets of the anim's child and the source's child.
    const size_t n = std::min(anim->children.size(), std::min(target->children.size(), source->children.size()));
    for (size_t i = 0; i < n; ++i) {
        RagAnim* child = anim->children[i];
        RagAnim* sourceChild = source->children[i];
        if (!transitionInto(child, target->children[i], cutStart - child->frameOffset, length, sourceChild,
                            sourceStart - sourceChild->frameOffset, progress, userData, easing, records))
            return false;
    }
    return true;
}

namespace {

// frame null: whole motions.
void snapshotTree(const RagAnim& anim, RaMotionGroup& group, const int* frame)
{
    const int n = int(anim.children.size());
    for (int i = 0; i < n; ++i) {
        if (group.children.count <= i)
            group.children.resize(group.children.count + 10);
        const RagAnim* child = anim.children[i];
        const int f = frame ? *frame - child->frameOffset : 0;
        snapshotTree(*child, *group.children[i], frame ? &f : nullptr);
    }
    group.children.resize(n);
    const RaMotion* m = anim.motion();
    if (!m) {
        // A motion the group still holds is removed, so that the group mirrors the tree.
        group.deleteMotion();
    } else if (!frame) {
        group.setMotion(*m);
    } else {
        RaMotion one;
        if (const RaFrame* record = anim.frameAt(*frame))
            one.appendFrame(*record);
        one.setNumVars(m->numVars);
        group.setMotion(one);
    }
}

} // namespace

void RagAnim::snapshotFrame(RaMotionGroup& group, int frame) const
{
    snapshotTree(*this, group, &frame);
}

void RagAnim::snapshotMotions(RaMotionGroup& group) const
{
    snapshotTree(*this, group, nullptr);
}

void RagAnim::offsetMotionsToMatch(RaMotionGroup& result, int first, int last, int from, int to, const bool* mask,
                                   const RagAnim* reference, const RagBody* body)
{
    RtPoint p0, p1;
    bool ok0 = false, ok1 = false;
    if (body) {
        const RagAnim* r = reference ? reference : this;
        // from and to are numbered for this animation, so they're converted to the numbering of r.
        // up then brings both positions into this animation's coordinates, where their difference
        // is taken.
        const RaFrame* f0 = r->frameAt(RagFrameInDescendant(this, r, from));
        const RaFrame* f1 = r->frameAt(RagFrameInDescendant(this, r, to));
        ok0 = f0 != nullptr;
        ok1 = f1 != nullptr;
        RtCoordSystem c0, c1, up;
        bodyModelMatrixAtFrame(c0, f0, r->mapping(), body, true);
        bodyModelMatrixAtFrame(c1, f1, r->mapping(), body, true);
        matrixFromDescendant(up, r);
        RtTransformPoint(p0, c0.translation(), up);
        RtTransformPoint(p1, c1.translation(), up);
    } else {
        RtList<RagBody*> bodies;
        RtList<RagAnim*> anims;
        treeRootPairs(bodies, anims);
        meanPairCenterAt(this, p0, anims, bodies, from, ok0);
        meanPairCenterAt(this, p1, anims, bodies, to, ok1);
        bodies.deleteAll();
        anims.deleteAll();
    }
    // Without a position at both frames the distance is unknown: result stays.
    if (!ok0 || !ok1)
        return;
    // The tree is only borrowed: its own motions are saved, those of result are put in, moved and
    // read back into result, and then the saved ones return. Without the last step the animation
    // would keep the moved motions.
    RaMotionGroup own;
    snapshotMotions(own);
    assignMotionTree(result);
    transformTreeMotions(translation(masked(p1 - p0, mask)), first, last);
    snapshotMotions(result);
    assignMotionTree(own);
}

bool cutAndAlign(RagAnim* anim, RaMotionGroup& result, int cutStart, int cutEnd, int sourceStart, const bool* mask,
                 RagProgressFunc progress, void* userData, const RagEasing* easing, const RagAnim* reference,
                 const RagBody* body, RtList<RagSpliceRecord>* records)
{
    if (!anim)
        return true;
    RaMotionGroup own;
    anim->snapshotMotions(own);
    RaMotionGroup aligned(own);
    // From sourceStart to the end of the tree the copy is moved by the distance from the position
    // at sourceStart to that at cutStart, so the source section begins where the cut does. An axis
    // the mask turns off isn't moved.
    anim->offsetMotionsToMatch(aligned, sourceStart, anim->lastFrameInTree(), sourceStart, cutStart, mask,
                               reference, body);
    anim->assignMotionTree(aligned);
    const bool done = cutWithCrossfade(anim, cutStart, cutEnd, sourceStart, progress, userData, easing, records);
    // Taken before the saved motions return, and also after a cancel, in which case result may
    // hold a tree that's cut only in part.
    anim->snapshotMotions(result);
    anim->assignMotionTree(own);
    return done;
}
