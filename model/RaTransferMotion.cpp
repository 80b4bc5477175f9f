/*
 * Re-expresses a motion made for one model on another whose rest matrices differ. For each body id
 * present in both, a constant matrix M relates the two rest frames; the source body's motion is
 * combined with M and its inverse frame by frame, and the result is stored as translations and
 * Euler angles through a new body map.
 */
#include "model/RaTransferMotion.h"

#include "base/RtEulerAngles.h"
#include "model/RaBodyPose.h"
#include "model/RaBodyWorldMatrix.h"
#include "model/RaFrame.h"
#include "model/RaMapping.h"
#include "model/RaModel.h"
#include "model/RaMotion.h"

namespace {

bool hasDriven(const RaUnlockedBodyMap* map, int dofCode)
{
    const RaUnlockedTransform* t = map ? map->findTransform(dofCode) : nullptr;
    return t && t->isDriven();
}

RtCoordSystem inverseOf(const RtCoordSystem& m)
{
    RtCoordSystem out;
    out.setScaledRigidInverse(m);
    return out;
}

}  // namespace

void RaTransferMotion(RaMapping& newMapping, RaMotion& newMotion, const RaModel& target, const RaModel& source,
                      const RaMapping& sourceMapping, const RaMotion& sourceMotion)
{
    // The copy supplies the frames to fill. The variable count restarts at 0 because the new maps
    // number their own variables from 1.
    newMotion = sourceMotion;
    newMotion.setNumVars(0);
    int n = 0;
    for (int id = 0; id < target.bodies.count; ++id) {
        const RaBody* T = target.bodies[id];
        const RaBody* S = id < source.bodies.count ? source.bodies[id] : nullptr;
        if (!T || !S)
            continue;
        RtCoordSystem PT, PS;
        RaAccumulateRestMatrices(PT, T->parent());
        RaAccumulateRestMatrices(PS, S->parent());
        // M = RT PT PS^-1 RS^-1
        RtCoordSystem M;
        // M is both operand and result in the next two products, so RtMultiplyCoordSystem must
        // allow its output to alias an input.
        RtMultiplyCoordSystem(M, T->matrix(), PT);
        RtMultiplyCoordSystem(M, M, inverseOf(PS));
        RtMultiplyCoordSystem(M, M, inverseOf(S->matrix()));
        const RtCoordSystem Minv = inverseOf(M);

        const RaUnlockedBodyMap* sourceMap = sourceMapping.bodyMap(id);
        // M includes the parents' rest matrices, so a turned parent can give its children maps
        // too. A difference in position alone does not.
        if (M.getRotation() == RtRotMatrix() && !sourceMap)
            continue;

        RaExtBodyMap map;
        map.bodyId = id;
        const bool translates =
            hasDriven(sourceMap, RaDofTX) || hasDriven(sourceMap, RaDofTY) || hasDriven(sourceMap, RaDofTZ);
        // If the first body has no driven translation, its RZ, RY, RX take variables 1 to 3; a
        // second body with one takes 4 to 6 for TX, TY, TZ and 7 to 9 for its rotations.
        for (int code : {RaDofTX, RaDofTY, RaDofTZ})
            map.appendTransform(code, translates ? ++n : 0);
        for (int code : {RaDofRZ, RaDofRY, RaDofRX})
            map.appendTransform(code, ++n);
        // Must come before the frame loop, which stores values under the numbers just handed out.
        newMotion.setNumVars(n);

        const RaBodyMapRef sourceRef(sourceMap, &sourceMapping.filter);
        for (int j = 0; j < sourceMotion.frames.count && j < newMotion.frames.count; ++j) {
            const RaFrame* frame = sourceMotion.frames[j];
            RaFrame* out = newMotion.frames[j];
            if (!frame || !out)
                continue;
            RtCoordSystem X;
            if (sourceMap)
                RaBodyMotionMatrix(X, *frame, sourceRef);
            X.postMultiply(M);
            // With M on one side and its inverse on the other, an X that is the identity stays the
            // identity.
            RtMultiplyCoordSystem(X, Minv, X);
            // The map holds TX, TY, TZ, RZ, RY, RX in that order.
            if (translates) {
                const RtPoint t = X.translation();
                map[0]->setValue(*out, t.x);
                map[1]->setValue(*out, t.y);
                map[2]->setValue(*out, t.z);
            }
            const int order[3] = {3, 2, 1};
            float angles[3];
            RtRotMatrixToEuler(angles, order, X.getRotation());
            // angles is indexed by axis, X first, while the map holds RZ first, hence the reversed
            // indices.
            map[3]->setValue(*out, angles[2]);
            map[4]->setValue(*out, angles[1]);
            map[5]->setValue(*out, angles[0]);
        }
        newMapping.addBodyMap(map);
    }
}
