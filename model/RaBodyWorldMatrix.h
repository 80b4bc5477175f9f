// A body's place in the world: its rest matrix, uniform scale and, where
// the mapping moves it, the DOF matrix of a frame, composed up its parent
// chain; and points and rotations carried between the body's coordinates
// and the world's.
//
// Row vectors: a point p of the body lands at p x M in the world. The chain
// ends at the root (id 0), which adds nothing, or at a body without parent.
#ifndef RA_BODY_WORLD_MATRIX_H
#define RA_BODY_WORLD_MATRIX_H

#include "base/RtCoordSystem.h"
#include "base/RtPoint.h"
#include "model/RaFrame.h"
#include "model/RaMapping.h"
#include "model/RaUnlockedTransformList.h"

class RaGenericBody;

// Per body up the chain: scale, DOFs in the frame, rest matrix.
void RaBodyWorldMatrix(RtCoordSystem& out, const RaFrame& frame, const RaMapping& mapping,
                       const RaGenericBody& body);
// The rest matrices up the chain; no scale and no DOFs.
void RaBodyRestWorldMatrix(RtCoordSystem& out, const RaGenericBody& body);

void RaBodyLocalToWorld(RtPoint& out, const RaFrame& frame, const RaMapping& mapping,
                        const RaGenericBody& body, const RtPoint& point);
void RaBodyRestLocalToWorld(RtPoint& out, const RaGenericBody& body, const RtPoint& point);
// Through the inverse of the world matrix, taken as a scaled rigid one.
void RaBodyWorldToLocal(RtPoint& out, const RaFrame& frame, const RaMapping& mapping,
                        const RaGenericBody& body, const RtPoint& point);
void RaBodyRestWorldToLocal(RtPoint& out, const RaGenericBody& body, const RtPoint& point);
// out = in x the inverse of the world matrix's rotation part.
void RaBodyWorldRotationToLocal(RtRotMatrix& out, const RaFrame& frame, const RaMapping& mapping,
                                const RaGenericBody& body, const RtRotMatrix& in);
void RaBodyRestWorldRotationToLocal(RtRotMatrix& out, const RaGenericBody& body,
                                    const RtRotMatrix& in);

// Each transform of the list applied in order to M.
void RaApplyTransforms(RtCoordSystem& M, const RaFrame& frame, const RaUnlockedTransformList& list);
void RaTransformListMatrix(RtCoordSystem& out, const RaFrame& frame,
                           const RaUnlockedTransformList& list);
// The DOF matrix of the body's map; the identity when it has none.
void RaBodyDofMatrix(RtCoordSystem& out, const RaFrame& frame, const RaMapping& mapping,
                     const RaGenericBody& body);

// Translation, rotation angles about X, Y and Z (radians) and scale.
struct RaTrs {
    RaTrs() : translation(), rotation(), scale(1.0f, 1.0f, 1.0f) {}

    RtPoint translation;
    RtPoint rotation;
    RtPoint scale;
};

// S x Rx x Ry x Rz with the translation in the last row: a point is
// scaled, turned about X, then Y, then Z, then moved.
void RaTrsMatrix(const RaTrs& trs, RtCoordSystem& out);

#endif
