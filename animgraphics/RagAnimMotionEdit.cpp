// Editing an animation's motion: body poses and transforms over frame
// ranges, key interpolation and splices with a cross-fade.
#include <algorithm>

#include "animgraphics/RagAnim.h"
#include "animgraphics/RagBody.h"
#include "model/RaBodyInterpolation.h"
#include "model/RaBodyPose.h"
#include "model/RaMapping.h"
#include "model/RaMotion.h"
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

float eased(const RagEasing* easing, float t, int span)
{
    return easing ? easing->ease(t, span) : t;
}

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
    multiply(out, translation(RtPoint(-c.x, -c.y, -c.z)), M);
    multiply(out, out, translation(c));
    return out;
}

bool retimeAdapter(const RaMotionRetimer&, RaMotion& destination, void* record, int frame)
{
    return RagProgressAdapter(nullptr, &destination, record, frame);
}

int lastId(const RaMotion& m)
{
    return m.frames.count ? m.frames[m.frames.count - 1]->id : -1;
}

} // namespace

void RagAnim::setBodyPose(const RagBody* body, const RtCoordSystem& target, int frame, bool fromPrevious)
{
    RaFrame* f = frameAt(frame);
    RaBodyMapRef map = body ? bodyMap(body->id()) : RaBodyMapRef();
    if (!f || !map.map)
        return;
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
    for (int f = first; f != -1 && f <= last; f = nextDataFrame(f)) {
        RtCoordSystem d;
        RagBodyDofMatrix(d, frameAt(f), mapping_, body);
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
    if (s != 0.0f) {
        RtCoordSystem unscale(1.0f / s);
        unscale(3, 3) = 1.0f;
        multiply(p, unscale, p);
    }
    RtCoordSystem inverse;
    inverse.setScaledRigidInverse(p);
    RtCoordSystem q;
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
        child->transformTreeMotions(m, first - child->frameOffset, last - child->frameOffset);
    }
}

void RagAnim::transformRootsAbout(const RtCoordSystem& M, int first, int last, int frame)
{
    transformRootMotions(about(M, meanRootPosition(frame)), first, last, true);
}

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
    return retimer.retimeToLength(first, last, destination, curve, retimeAdapter, factor, &record);
}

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
    out.clear();
    const int n = std::max(motion.numVars, source.numVars);
    out.setNumVars(n);
    for (int i = 0; i < motion.frames.count && motion.frames[i]->id <= cutStart; ++i) {
        RaFrame copy(*motion.frames[i]);
        copy.setNumVars(n);
        out.appendFrame(copy);
    }
    out.setNumVars(n);
    int e = source.frameIdAfter(sourceStart, 1);
    if (e == -1)
        return true;
    int d = motion.frameIdAfter(cutStart, 1);
    int lastWritten = cutStart;
    while (d != -1 && d < cutEnd) {
        if (progress && !progress(anim, &out, userData, d))
            return false;
        float t = eased(easing, float(d - cutStart) / float(cutEnd - cutStart), cutEnd - cutStart);
        RaFrame f(d, n);
        f.interpolate(*motion.findFrame(d), *source.findFrame(e), mapping, true, t);
        f.id = d;
        out.appendFrame(f);
        lastWritten = d;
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
    if (m && m->frames.count && lastId(*m) >= cutEnd && lastId(*m) >= cutEnd + sourceStart - cutStart) {
        static const RaMapping noMapping;
        const RaMapping& mapping = anim->mapping() ? *anim->mapping() : noMapping;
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
