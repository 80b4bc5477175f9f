// Between a frame and a body's pose: the DOF matrix of a body map in a
// frame and its per-axis parts, scales and relative poses, and a body's
// animated world matrix; and the inverse,
// setting the frame's system variables so that the body takes a wanted pose,
// holding the variables of the mapping's filter fixed.
//
// Matrices are row-vector RtCoordSystems; angles are radians. The functions
// keep no state and write only the frame they are given. References with a
// null map are not passed in.
#ifndef RA_BODY_POSE_H
#define RA_BODY_POSE_H

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtPoint.h"
#include "model/RaFrame.h"
#include "model/RaUnlockedBodyMap.h"

class RaGenericBody;
class RaMapping;

struct RaPoseFitOptions {
    // Check the fit and report a miss on RtGlobalStatus.
    bool report = false;
    // Not consulted by the fit itself; for callers that retarget.
    bool failIsError = true;
    float rotationTolerance = 0.1f;      // radians
    float translationTolerance = 0.1f;   // model units
};

// The body map's transforms applied in order to the identity.
void RaBodyMotionMatrix(RtCoordSystem& out, const RaFrame& frame, RaBodyMapRef ref);
void RaGetBodyMotionParts(RtRotMatrix& rotation, RtPoint& translation, const RaFrame& frame,
                          RaBodyMapRef ref);
// The driven rotations only, pre-multiplied in list order.
void RaBodyRotationMatrix(RtRotMatrix& out, const RaFrame& frame, RaBodyMapRef ref);
// Component [axis] = the value of the driven rotation (translation)
// transforms on that axis, the last one in list order winning; 0 elsewhere.
void RaGetBodyRotationAngles(RtPoint& out, const RaFrame& frame, RaBodyMapRef ref);
void RaGetBodyTranslationValues(RtPoint& out, const RaFrame& frame, RaBodyMapRef ref);
// Each driven rotation (translation) transform takes the value of its axis.
void RaSetBodyRotationAngles(RaFrame& frame, RaBodyMapRef ref, const float angles[3]);
void RaSetBodyRotationAngles(RaFrame& frame, RaBodyMapRef ref, const RtArray<float>& angles);
void RaSetBodyTranslationValues(RaFrame& frame, RaBodyMapRef ref, const float values[3]);
void RaSetBodyTranslationValues(RaFrame& frame, RaBodyMapRef ref, const RtArray<float>& values);

// A scale variable's value v means the factor 1 + v.
void RaGetBodyScale(const RaFrame& frame, RaBodyMapRef ref, RtPoint& out);
void RaSetBodyScale(RaFrame& frame, RaBodyMapRef ref, const RtPoint& scale);
void RaGetScaleValue(const RaFrame& frame, int id, float& out);
void RaSetScaleValue(RaFrame& frame, int id, float scale);

// The offset that takes the body's pose in b to its pose in a: mode 1
// gives transpose(B).A, any other mode A.transpose(B); the translation is
// tA - tB, in mode 2 turned by transpose(B).
void RaRelativeBodyPose(RtRotMatrix& rotation, RtPoint& translation, RaBodyMapRef ref,
                        const RaFrame& a, const RaFrame& b, int mode);

// DOF(body).rest(body).DOF(parent).rest(parent)... up to the child of body
// 0; a body without a body map in the mapping contributes its rest matrix
// only.
void RaBodyAnimatedWorldMatrix(RtCoordSystem& out, const RaGenericBody* body,
                               const RaMapping& mapping, const RaFrame& frame);

// Sets the frame's variables so that the body's DOF matrix becomes the
// target (rotation part and translation row), with angles chosen nearest to
// those of the reference frame (or to zero without one). False only when
// the options ask for a report and the fit misses a tolerance.
bool RaSetBodyPose(const RtCoordSystem& target, RaFrame& frame, RaBodyMapRef ref,
                   const RaFrame* reference, RaPoseFitOptions options);
bool RaSetBodyPose(const RtRotMatrix& rotation, const RtPoint& translation, RaFrame& frame,
                   RaBodyMapRef ref, const RaFrame* reference, RaPoseFitOptions options);

#endif
