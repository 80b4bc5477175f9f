/*
 * Converts between the variable values that drive a body and its motion as a rotation and a
 * translation. Reading applies the body map's transforms in list order. Writing splits the target
 * rotation into Euler angles in the map's own order, sets those the body can perform, and only
 * then works out the translations, which depend on the rotations listed before them. Relative
 * poses and world matrices build on the reading side. The optional report reads the frame back and
 * measures what the fit missed.
 */
#include "model/RaBodyPose.h"

#include <cmath>
#include <sstream>

#include "base/RtEulerAngles.h"
#include "base/RtQuaternion.h"
#include "base/RtStatus.h"
#include "model/RaBody.h"
#include "model/RaMapping.h"

namespace {

const float kHalfPi = 1.5707964f;
const float kPi = 3.1415927f;

// Anything other than 0 or 1 selects z, so an axis taken from a transform must pass validAxis
// first.
float& component(RtPoint& p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

bool validAxis(int axis)
{
    return axis >= 0 && axis <= 2;
}

// Component [axis] = value of each driven transform of the class in list
// order.
void drivenValues(RtPoint& out, const RaFrame& frame, RaBodyMapRef ref, bool rotation)
{
    // Axes without a driven transform read as 0. When two transforms share an axis, the later one
    // in the list decides.
    out = RtPoint();
    for (int i = 0; i < ref.map->count; ++i) {
        const RaUnlockedTransform* t = (*ref.map)[i];
        if (t->isRotation() == rotation && t->isDriven() && validAxis(t->axis))
            component(out, t->axis) = t->value(frame);
    }
}

// Transforms that share an axis each receive the full value; it is not split between them.
void setDrivenValues(RaFrame& frame, RaBodyMapRef ref, const float values[3], bool rotation)
{
    for (int i = 0; i < ref.map->count; ++i) {
        const RaUnlockedTransform* t = (*ref.map)[i];
        if (t->isRotation() == rotation && t->isDriven() && validAxis(t->axis))
            ref.transformRef(i).setValue(frame, values[t->axis]);
    }
}

void firstThree(float out[3], const RtArray<float>& values)
{
    // A short array is padded with zeros and surplus values are ignored: {0.5} becomes 0.5, 0, 0.
    // The padded axes are then written as 0, not left as they were.
    for (int i = 0; i < 3; ++i)
        out[i] = i < values.count ? values.data[i] : 0.0f;
}

void preRotate(RtRotMatrix& M, int axis, float angle)
{
    switch (axis) {
    case 0: M.preRotateX(angle); break;
    case 1: M.preRotateY(angle); break;
    case 2: M.preRotateZ(angle); break;
    default: break;
    }
}

// The body map's rotation order. A map with fewer than three rotation
// transforms gets its missing axes after its own, X before Y before Z, so
// that the Euler angles are defined; those axes are not driven and are set
// to 0 by the fit.
void fitOrder(int order[3], const RaUnlockedBodyMap& map)
{
    // Zero is no valid axis here, as the order counts from 1. Entries that rotationOrder leaves
    // alone therefore mark the end of the map's own axes.
    order[0] = order[1] = order[2] = 0;
    map.rotationOrder(order);
    int n = 0;
    while (n < 3 && order[n] >= 1 && order[n] <= 3)
        ++n;
    if (n == 3)
        return;
    // A map that turns only about Z starts as 3, 0, 0 and ends as 3, 1, 2.
    for (int axis = 1; axis <= 3 && n < 3; ++axis) {
        bool used = false;
        for (int i = 0; i < n; ++i)
            used = used || order[i] == axis;
        if (!used)
            order[n++] = axis;
    }
}

} // namespace

void RaBodyMotionMatrix(RtCoordSystem& out, const RaFrame& frame, RaBodyMapRef ref)
{
    RtCoordSystem M;
    // Every transform is applied, translations included, whereas RaBodyRotationMatrix takes only
    // the driven rotations.
    for (int i = 0; i < ref.map->count; ++i)
        (*ref.map)[i]->apply(frame, M);
    out = M;
}

void RaGetBodyMotionParts(RtRotMatrix& rotation, RtPoint& translation, const RaFrame& frame,
                          RaBodyMapRef ref)
{
    RtCoordSystem M;
    RaBodyMotionMatrix(M, frame, ref);
    M.getRotation(rotation);
    M.getTranslation(translation);
}

void RaBodyRotationMatrix(RtRotMatrix& out, const RaFrame& frame, RaBodyMapRef ref)
{
    RtRotMatrix M;
    for (int i = 0; i < ref.map->count; ++i) {
        const RaUnlockedTransform* t = (*ref.map)[i];
        if (t->isRotation() && t->isDriven())
            preRotate(M, t->axis, t->value(frame));
    }
    out = M;
}

void RaGetBodyRotationAngles(RtPoint& out, const RaFrame& frame, RaBodyMapRef ref)
{
    drivenValues(out, frame, ref, true);
}

void RaGetBodyTranslationValues(RtPoint& out, const RaFrame& frame, RaBodyMapRef ref)
{
    drivenValues(out, frame, ref, false);
}

void RaSetBodyRotationAngles(RaFrame& frame, RaBodyMapRef ref, const float angles[3])
{
    setDrivenValues(frame, ref, angles, true);
}

void RaSetBodyRotationAngles(RaFrame& frame, RaBodyMapRef ref, const RtArray<float>& angles)
{
    float a[3];
    firstThree(a, angles);
    setDrivenValues(frame, ref, a, true);
}

void RaSetBodyTranslationValues(RaFrame& frame, RaBodyMapRef ref, const float values[3])
{
    setDrivenValues(frame, ref, values, false);
}

void RaSetBodyTranslationValues(RaFrame& frame, RaBodyMapRef ref, const RtArray<float>& values)
{
    float v[3];
    firstThree(v, values);
    setDrivenValues(frame, ref, v, false);
}

void RaGetBodyScale(const RaFrame& frame, RaBodyMapRef ref, RtPoint& out)
{
    out = RtPoint(1.0f, 1.0f, 1.0f);
    // An axis without a scale variable keeps the factor 1.
    for (int axis = 0; axis < 3; ++axis)
        if (ref.map->scaleVars[axis] > 0)
            RaGetScaleValue(frame, ref.map->scaleVars[axis], component(out, axis));
}

void RaSetBodyScale(RaFrame& frame, RaBodyMapRef ref, const RtPoint& scale)
{
    // component() needs a modifiable point, hence the copy.
    RtPoint s = scale;
    for (int axis = 0; axis < 3; ++axis)
        if (ref.map->scaleVars[axis] > 0)
            RaSetScaleValue(frame, ref.map->scaleVars[axis], component(s, axis));
}

void RaGetScaleValue(const RaFrame& frame, int id, float& out)
{
    // The variable holds the deviation from full size: 0 means unscaled and 0.25 a factor of 1.25.
    // RaSetScaleValue applies the inverse.
    out = 1.0f + frame.sysVar(id);
}

void RaSetScaleValue(RaFrame& frame, int id, float scale)
{
    frame.setSysVar(id, scale - 1.0f);
}

void RaRelativeBodyPose(RtRotMatrix& rotation, RtPoint& translation, RaBodyMapRef ref,
                        const RaFrame& a, const RaFrame& b, int mode)
{
    RtRotMatrix A, B;
    RtPoint tA, tB;
    RaGetBodyMotionParts(A, tA, a, ref);
    RaGetBodyMotionParts(B, tB, b, ref);
    RtRotMatrix Bt;
    // The transpose of a rotation is its inverse, so Bt undoes b's rotation.
    Bt.setTranspose(B);
    // Equal rotations give an exact identity, free of the rounding a product would leave.
    if (A == B)
        rotation = RtRotMatrix();
    else if (mode == 1)
        RtMultiplyRotMatrix(rotation, Bt, A);
    else
        RtMultiplyRotMatrix(rotation, A, Bt);
    translation = tA - tB;
    // Expresses the difference in b's rotated axes; in the other modes it stays unrotated.
    if (mode == 2)
        RtRotatePoint(translation, Bt);
}

void RaBodyAnimatedWorldMatrix(RtCoordSystem& out, const RaGenericBody* body,
                               const RaMapping& mapping, const RaFrame& frame)
{
    RtCoordSystem M;
    // Goes from the body up through its parents, adding each one's motion and then its fixed
    // matrix. Body 0 ends the walk and contributes nothing.
    for (const RaGenericBody* b = body; b && b->id() != 0; b = b->parent()) {
        const int id = b->id();
        // A body without a map contributes its fixed matrix alone.
        if (id > 0 && id < mapping.bodyMapsById.count && mapping.bodyMapsById[id]) {
            RtCoordSystem dof;
            RaBodyMotionMatrix(dof, frame, RaBodyMapRef(mapping.bodyMapsById[id], &mapping.filter));
            RtMultiplyCoordSystem(M, M, dof);
        }
        RtMultiplyCoordSystem(M, M, b->matrix());
    }
    out = M;
}

bool RaSetBodyPose(const RtCoordSystem& target, RaFrame& frame, RaBodyMapRef ref,
                   const RaFrame* reference, RaPoseFitOptions options)
{
    RtRotMatrix R;
    RtPoint T;
    target.getRotation(R);
    target.getTranslation(T);
    return RaSetBodyPose(R, T, frame, ref, reference, options);
}

bool RaSetBodyPose(const RtRotMatrix& R, const RtPoint& T, RaFrame& frame, RaBodyMapRef ref,
                   const RaFrame* reference, RaPoseFitOptions options)
{
    const RaUnlockedBodyMap& map = *ref.map;
    int order[3];
    fitOrder(order, map);

    float euler[3];
    RtRotMatrixToEuler(euler, order, R);
    // Without a reference the point stays at zero, so the angles nearest to zero are chosen.
    RtPoint refPoint;
    if (reference)
        RaGetBodyRotationAngles(refPoint, *reference, ref);
    const float refAngles[3] = {refPoint.x, refPoint.y, refPoint.z};
    float angles[3];
    // Different Euler triples describe the same rotation; taking the one nearest the reference
    // avoids needless jumps between frames.
    RtNearestEulerAngles(angles, refAngles, euler, order);

    // An angle beyond a quarter turn about an axis the body cannot turn
    // about: the equivalent triple may keep it within reach.
    const bool driven[3] = {map.hasRotationX(), map.hasRotationY(), map.hasRotationZ()};
    for (int axis = 0; axis < 3; ++axis) {
        if (!driven[axis] && std::fabs(angles[axis]) > kHalfPi) {
            // Adding pi to the outer angles and replacing the middle one b by pi - b leaves the
            // rotation unchanged. In the order X, Y, Z with X not driven, (pi, 0.2, pi) becomes (2
            // pi, pi - 0.2, 2 pi), and dropping a full turn about X loses nothing. The loop must
            // end here, since a second pass would undo the change.
            angles[order[0] - 1] += kPi;
            angles[order[1] - 1] = kPi - angles[order[1] - 1];
            angles[order[2] - 1] += kPi;
            break;
        }
    }

    float modified[3];
    // Angles the body cannot perform are dropped here. The full triple stays in angles for the
    // error text.
    for (int axis = 0; axis < 3; ++axis)
        modified[axis] = driven[axis] ? angles[axis] : 0.0f;
    RaSetBodyRotationAngles(frame, ref, modified);

    // Each translation takes the target translation as seen after the
    // rotations that come before it in the list.
    RtRotMatrix Racc;
    float desired[3] = {0.0f, 0.0f, 0.0f};
    int translations = 0;
    // Fixed translations count towards the three as well, because the test does not ask whether
    // they are driven.
    for (int i = 0; i < map.count && translations < 3; ++i) {
        const RaUnlockedTransform* t = map[i];
        if (!validAxis(t->axis))
            continue;
        if (t->isTranslation()) {
            RtPoint seen;
            // The transpose undoes the rotations gathered so far. After a half turn about Z, a
            // target X of 5 is seen as -5, so a following X translation takes -5.
            RtRotatePointTransposed(seen, Racc, T);
            desired[t->axis] = component(seen, t->axis);
            ++translations;
        } else if (t->isDriven()) {
            // Uses the angles really written, not the wanted ones, so that the translations allow
            // for any rotation that was dropped.
            preRotate(Racc, t->axis, modified[t->axis]);
        }
    }
    RaSetBodyTranslationValues(frame, ref, desired);

    // Without a report the result is true however far the fit is off.
    if (!options.report)
        return true;

    // The fitted values stay in the frame even when an error is reported.
    bool ok = true;
    RtPoint actual;
    // Reads back what the frame now holds, so a value that was not taken over shows up as an
    // error.
    RaGetBodyRotationAngles(actual, frame, ref);
    const float actualAngles[3] = {actual.x, actual.y, actual.z};
    RtRotMatrix Ract, RactT, diff;
    RtEulerToRotMatrix(Ract, actualAngles, order);
    RactT.setTranspose(Ract);
    // Gives the identity when the target is met. Otherwise the length of its rotation vector is
    // the remaining angle in radians, which includes any angles that were dropped.
    RtMultiplyRotMatrix(diff, R, RactT);
    RtPoint rotationVector;
    RtRotMatrixToRotationVector(diff, rotationVector);
    const float rotationError = RtVectorLength(rotationVector);
    if (rotationError > options.rotationTolerance) {
        std::ostringstream angleText;
        angleText << "Desired angles = " << angles[0] << "," << angles[1] << "," << angles[2]
                  << "\n"
                  << "Modified angles = " << modified[0] << "," << modified[1] << ","
                  << modified[2] << "\n";
        RtAddGlobalError(RtStr(angleText.str().c_str()));
        std::ostringstream errorText;
        errorText << "Rotation would be off by " << rotationError << " radians.\n";
        RtAddGlobalError(RtStr(errorText.str().c_str()));
        ok = false;
    }

    RtPoint actualT;
    RaGetBodyTranslationValues(actualT, frame, ref);
    // Compared with the values asked of each axis, not with T. An axis without a translation
    // transform is 0 on both sides and adds no error.
    const RtPoint miss = actualT - RtPoint(desired[0], desired[1], desired[2]);
    const float translationError = RtVectorLength(miss);
    if (translationError > options.translationTolerance) {
        std::ostringstream errorText;
        errorText << "Translation would be off by " << translationError << " inches.";
        RtAddGlobalError(RtStr(errorText.str().c_str()));
        std::ostringstream valueText;
        valueText << "Desired translation: " << desired[0] << "," << desired[1] << ","
                  << desired[2] << "\n"
                  << "Actual translation: " << actualT.x << "," << actualT.y << "," << actualT.z;
        RtAddGlobalError(RtStr(valueText.str().c_str()));
        ok = false;
    }
    return ok;
}
