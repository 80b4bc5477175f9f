// Five-point smoothing of body DOF matrices, pass by pass.
#include <cstdint>

#include "animgraphics/RagAnim.h"
#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "base/RtInterpolate.h"
#include "model/RaBodyPose.h"
#include "model/RaMotion.h"

// Smooths body poses over a window of five frames and writes the result into a destination motion.
// smoothMotion first copies the animation's motion there, then RagSmoothBodyTree visits a body,
// and its children if asked, and hands each mapped one to RagSmoothBodyPass. The walk takes its
// source from the animation's motion pointer, so passes after the first point it at a scratch copy
// for a while and must put it back. A progress callback that returns false ends the work early.
bool RagProgressAdapter(RagAnim*, RaMotion* motion, void* record, int step)
{
    const RagProgressRecord* r = static_cast<const RagProgressRecord*>(record);
    if (!r || !r->function)
        return true;
    return r->function(r->anim, motion, r->userData, step);
}

void RagReflectMatrix(RtCoordSystem& out, const RtCoordSystem& m0, const RtCoordSystem& m1)
{
    // Continues the step from m0 to m1 once more beyond m1. Rotation becomes r1 * r0t * r1, where
    // the transpose stands in for the inverse, so r0 must be a pure rotation. With turns of 10 and
    // 30 degrees about one axis the result is 50; with x at 1 and 3 it is 5.
    RtRotMatrix r0 = m0.getRotation();
    RtRotMatrix r1 = m1.getRotation();
    RtRotMatrix r0t;
    r0t.setTranspose(r0);
    RtRotMatrix r;
    RtMultiplyRotMatrix(r, r1, r0t);
    RtMultiplyRotMatrix(r, r, r1);
    RtPoint t0 = m0.translation();
    RtPoint t1 = m1.translation();
    RtPoint t(2.0f * t1.x - t0.x, 2.0f * t1.y - t0.y, 2.0f * t1.z - t0.z);
    out = RtCoordSystem(r, t);
}

namespace {

// The window of five matrices around a frame; a missing source frame
// leaves its slot invalid.
struct Window {
    RtCoordSystem m[5];
    bool valid[5] = {false, false, false, false, false};

    static bool load(RtCoordSystem& out, const RaMotion& source, int64_t id, RaBodyMapRef map)
    {
        // The id is 64 bits wide because callers add to a frame number near INT32_MAX; such an id
        // counts as missing.
        const RaFrame* f = id <= INT32_MAX ? source.findFrame(static_cast<int>(id)) : nullptr;
        if (!f)
            return false;
        RaBodyMotionMatrix(out, *f, map);
        return true;
    }
};

} // namespace

void RagSmoothBodyPass(RaMotion& destination, const RaMotion& source, int firstFrame, int lastFrame,
                       RaBodyMapRef map)
{
    if (!map.map)
        return;
    const int64_t first = firstFrame;
    const int64_t last = lastFrame;
    // A full window needs five frames: 1 to 5 smooths frame 3 alone, while 1 to 4 does nothing.
    if (first + 3 >= last)
        return;
    Window w;
    for (int i = 0; i < 4; ++i)
        w.valid[i] = Window::load(w.m[i], source, first + i, map);
    RaPoseFitOptions options;
    options.report = false;
    options.rotationTolerance = 0.1f;
    options.translationTolerance = 0.1f;
    for (int64_t k = first + 2; k <= last - 2; ++k) {
        w.valid[4] = Window::load(w.m[4], source, k + 2, map);
        RaFrame* out = destination.findFrame(static_cast<int>(k));
        const RaFrame* ref = source.findFrame(static_cast<int>(k));
        // One missing source frame in the window leaves the destination frame as it was.
        bool all = out && ref;
        for (int i = 0; i < 5 && all; ++i)
            all = w.valid[i];
        if (all) {
            // e1 and e2 predict the centre from either side, a averages them, and b averages the
            // direct neighbours. For linearly interpolated translations the five weights are
            // -1/12, 1/3, 1/2, 1/3 and -1/12, which add up to 1.
            RtCoordSystem e1, e2, a, b, c, d;
            RagReflectMatrix(e1, w.m[0], w.m[1]);
            RagReflectMatrix(e2, w.m[4], w.m[3]);
            RtInterpolateCoordSystem(a, e1, e2, 0.5f);
            RtInterpolateCoordSystem(b, w.m[1], w.m[3], 0.5f);
            RtInterpolateCoordSystem(c, b, a, 0.33333334f);
            RtInterpolateCoordSystem(d, c, w.m[2], 0.5f);
            RaSetBodyPose(d, *out, map, ref, options);
        }
        // Each flag moves with its matrix; slot 4 is loaded again on the next turn.
        for (int i = 0; i < 4; ++i) {
            w.m[i] = w.m[i + 1];
            w.valid[i] = w.valid[i + 1];
        }
    }
}

bool RagSmoothBodyTree(RaMotion& destination, RagAnim* anim, const RagBody* body, bool recursive, int firstFrame,
                       int lastFrame, int pass, RagProgressFunc progress, void* userData)
{
    if (!anim || !body)
        return true;
    RaBodyMapRef map = anim->bodyMap(body->id());
    // A body without a map is not reported to progress, but its children are still visited.
    if (map.map && anim->motion()) {
        RagSmoothBodyPass(destination, *anim->motion(), firstFrame, lastFrame, map);
        if (progress && !progress(anim, &destination, userData, pass))
            return false;
    }
    if (recursive) {
        for (int i = 0; i < body->children.count; ++i)
            if (!RagSmoothBodyTree(destination, anim, body->children[i], true, firstFrame, lastFrame, pass,
                                   progress, userData))
                return false;
    }
    return true;
}

bool RagAnim::smoothMotion(RaMotion& destination, const RagBody* body, bool recursive, int firstFrame,
                           int lastFrame, int passes, RagProgressFunc progress, void* userData)
{
    if (!motion_)
        return true;
    // Frames and bodies that no pass touches keep these copied values.
    destination = *motion_;
    if (passes <= 0)
        return true;
    if (!RagSmoothBodyTree(destination, this, body, recursive, firstFrame, lastFrame, 1, progress, userData))
        return false;
    if (passes < 2)
        return true;
    RaMotion* own = motion_;
    RaMotion* scratch = new RaMotion;
    // RagSmoothBodyTree reads through motion_, so later passes see the previous result here while
    // they write to destination.
    motion_ = scratch;
    bool ok = true;
    for (int pass = 2; pass <= passes && ok; ++pass) {
        *scratch = destination;
        ok = RagSmoothBodyTree(destination, this, body, recursive, firstFrame, lastFrame, pass, progress, userData);
    }
    // The own motion must be back before scratch is deleted, also after a cancelled pass.
    motion_ = own;
    delete scratch;
    return ok;
}

bool RagAnim::smoothMotionAll(RaMotion& destination, int firstFrame, int lastFrame, int passes,
                              RagProgressFunc progress, void* userData)
{
    RagBody* root = model_ ? model_->body(0) : nullptr;
    if (!root) {
        if (motion_)
            destination = *motion_;
        return true;
    }
    return smoothMotion(destination, root, true, firstFrame, lastFrame, passes, progress, userData);
}
