/*
 * Computes body poses between known frames, either along a spline through many key frames or
 * between two frames at a parameter t. Both ways treat rotation as a whole matrix where they can
 * and then turn it back into the variables of the body's map. The frame-wide interpolation first
 * blends every variable linearly and then lets each mapped body overwrite its own, so that order
 * has to stay. Tags and timecode are handled around the body loop, which also gathers the names of
 * the attribute tags it covers.
 */
#include "model/RaBodyInterpolation.h"

#include <memory>
#include <set>

#include "base/RtCatmullRomSpline.h"
#include "base/RtEulerAngles.h"
#include "base/RtInterpolate.h"
#include "model/RaBodyPose.h"
#include "model/RaMapping.h"
#include "model/RaOwnedList.h"

namespace {

bool interpolatedKind(const RaBodyMapAttribute& attribute)
{
    // Both the blending of attributes and the gathering of their tag names use this test, so the
    // two agree on which attributes are covered.
    return attribute.kind >= RaBodyMapAttribute::MinKind && attribute.kind <= RaBodyMapAttribute::MaxKind;
}

// Three axes with no two neighbours alike, as Euler angles need.
bool eulerOrder(const int order[3])
{
    // Axes count from 1 here, so an order left at zeros is refused.
    for (int i = 0; i < 3; ++i)
        if (order[i] < 1 || order[i] > 3)
            return false;
    // The first and third axis may be the same: 1, 2, 1 passes, while 1, 1, 2 does not.
    return order[0] != order[1] && order[1] != order[2];
}

} // namespace

void RaSplineBodyBetweenKeys(RaMotion& motion, const RtDArray<int>& keyIds, RaBodyMapRef ref)
{
    if (!ref.map || keyIds.count == 0)
        return;
    RtDArray<float> knots;
    RtDArray<RtCoordSystem> keys;
    knots.resizeStorage(keyIds.count);
    keys.resize(keyIds.count);
    // Counts the keys kept; it falls behind k when an id has no frame or repeats. Looking at the
    // last knot is enough to find repeats because the ids ascend.
    int n = 0;
    for (int k = 0; k < keyIds.count; ++k) {
        const RaFrame* frame = motion.findFrame(keyIds[k]);
        // A repeated key would give two knots at one place.
        if (!frame || (n > 0 && knots[n - 1] == float(keyIds[k])))
            continue;
        knots[n] = float(keyIds[k]);
        RaBodyMotionMatrix(keys[n], *frame, ref);
        ++n;
    }
    if (n == 0)
        return;
    // Cuts the unused tail, so that the spline sees only filled knots and poses.
    knots.resizeStorage(n);
    keys.resizeStorage(n);
    const RtCatmullRomSpline<RtCoordSystem> spline(knots, &keys);

    const int last = keyIds[keyIds.count - 1];
    const RaFrame* reference = nullptr;
    int k = 0;
    for (int i = motion.lowerBoundIndex(keyIds[0]); i < motion.frames.count && motion.frames[i]->id <= last;
         ++i) {
        RaFrame& frame = *motion.frames[i];
        // Frames and keys both ascend, so k never goes back. With keys 10, 20 and 30, frame 15
        // moves k to 20, finds no match and is posed from the spline; frame 20 matches and keeps
        // its own pose.
        while (k < keyIds.count && keyIds[k] < frame.id)
            ++k;
        if (!(k < keyIds.count && keyIds[k] == frame.id)) {
            RtCoordSystem M;
            spline.evaluate(M, float(frame.id));
            RaSetBodyPose(M, frame, ref, reference, RaPoseFitOptions());
        }
        // Key frames become the reference too, so each fit starts from the frame just before it.
        // The first frame of the range has none and passes null.
        reference = &frame;
    }
}

void RaInterpolateBody(RaFrame& out, const RaFrame& a, const RaFrame& b, RaBodyMapRef ref, float t)
{
    const RaUnlockedBodyMap& map = *ref.map;
    float angles[3] = {0.0f, 0.0f, 0.0f};
    const RaUnlockedTransform* rotationOf[3] = {nullptr, nullptr, nullptr};
    int rotations = 0;
    for (int i = 0; i < map.count; ++i) {
        const RaUnlockedTransform* transform = map[i];
        // Variables of undriven transforms are left in out as they were.
        if (!transform->isDriven())
            continue;
        const float va = transform->value(a);
        // With 10 in a, 20 in b and t 0.25 this gives 12.5.
        const float v = va + (transform->value(b) - va) * t;
        if (transform->isTranslation()) {
            ref.transformRef(i).setValue(out, v);
        } else if (transform->axis >= 0 && transform->axis <= 2) {
            // Rotations are only collected here, since the way to blend them depends on how many
            // there are and in what order.
            angles[transform->axis] = v;
            rotationOf[transform->axis] = transform;
            ++rotations;
        }
    }

    int order[3] = {0, 0, 0};
    map.rotationOrder(order);
    if (rotations == 3 && eulerOrder(order)) {
        RtRotMatrix Ra, Rb, R;
        // Blending angles one by one from 350 to 10 degrees would swing back through 180; between
        // the matrices the turn passes through 0.
        RaBodyRotationMatrix(Ra, a, ref);
        RaBodyRotationMatrix(Rb, b, ref);
        RtInterpolateRotMatrix(R, Ra, Rb, t);
        float euler[3];
        RtRotMatrixToEuler(euler, order, R);
        float inA[3];
        for (int axis = 0; axis < 3; ++axis)
            inA[axis] = rotationOf[axis] ? rotationOf[axis]->value(a) : 0.0f;
        float nearest[3];
        // Different angle triples can describe one rotation, as 350 and -10 degrees do. Taking the
        // one nearest to a's angles keeps the variables from jumping by a full turn.
        RtNearestEulerAngles(nearest, inA, euler, order);
        RaSetBodyRotationAngles(out, ref, nearest);
    } else if (rotations > 0) {
        // Fewer than three, or an order no Euler triple follows (two turns
        // in a row about one axis): angle by angle.
        RaSetBodyRotationAngles(out, ref, angles);
    }

    RtPoint sa, sb;
    RaGetBodyScale(a, ref, sa);
    RaGetBodyScale(b, ref, sb);
    RaSetBodyScale(out, ref, sa + (sb - sa) * t);

    for (int i = 0; i < map.attributes.count; ++i) {
        const RaBodyMapAttribute& attribute = map.attributes[i];
        if (!interpolatedKind(attribute))
            continue;
        double va = 0.0, vb = 0.0;
        const bool inA = attribute.value(va, map.bodyId, a);
        const bool inB = attribute.value(vb, map.bodyId, b);
        if (inA && inB)
            attribute.setValue(out, map.bodyId, va + (vb - va) * t);
        else if (inA || inB)
            attribute.setValue(out, map.bodyId, inA ? va : vb);
    }
}

void RaFrame::interpolate(const RaFrame& frameA, const RaFrame& frameB, const RaMapping& mapping,
                          bool mergeTags, float t)
{
    // a or b may be this frame, which every step changes.
    std::unique_ptr<RaFrame> copyA, copyB;
    if (&frameA == this)
        copyA.reset(new RaFrame(frameA));
    if (&frameB == this)
        copyB.reset(new RaFrame(frameB));
    const RaFrame& a = copyA ? *copyA : frameA;
    const RaFrame& b = copyB ? *copyB : frameB;

    // System variables count from 1, the data array from 0. This frame's own count sets how many
    // are filled.
    for (int i = 0; i < count; ++i)
        data[i] = a.sysVar(i + 1) * (1.0f - t) + b.sysVar(i + 1) * t;

    if (!mergeTags) {
        // Tags cannot be blended, so the nearer frame supplies them together with its timecode; at
        // exactly 0.5 that is b.
        const RaFrame& source = t < 0.5f ? a : b;
        RtTagListAssignPtr(tags, source.tags, true);
        masterTimecode = source.masterTimecode;
        noMaster = source.noMaster;
        masterFraction = source.masterFraction;
    }

    std::set<RtStr> bodyTags;
    for (RtDLListReadCursor c(mapping.bodyMaps); c.isValid(); c.next()) {
        const RaUnlockedBodyMap* map = RaListItem<RaUnlockedBodyMap>(c);
        RaInterpolateBody(*this, a, b, RaBodyMapRef(map, nullptr), t);
        for (int i = 0; i < map->attributes.count; ++i)
            if (interpolatedKind(map->attributes[i]))
                bodyTags.insert(RaBodyAttributeTag(map->bodyId, map->attributes[i].name));
    }

    // Replaces the timecode chosen above, but only when both frames have one. Otherwise the fields
    // stay as they are at this point.
    if (!a.noMaster && !b.noMaster) {
        const RtFractionalTimecode tc = interpolatedTimecode(a, b, t);
        masterTimecode = tc.timecode;
        masterFraction = tc.fraction;
        noMaster = false;
    }

    if (mergeTags) {
        addTags(a, &bodyTags);
        addTags(b, &bodyTags);
    }
}
