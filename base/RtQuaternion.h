#ifndef RT_QUATERNION_H
#define RT_QUATERNION_H

// Quaternions and rotation vectors.
//
// A rotation by angle a about the unit axis u is the quaternion
// (cos(a/2), sin(a/2)·u); nothing here normalises. Matrices are in the
// row-vector form (v·M turns v as q·v·q* does), so the matrix of a⊗b is
// M(b)·M(a). A rotation vector is the axis scaled by the angle in radians.

#include "base/RtPoint.h"

struct RtQuaternion {
    float w = 1.0f; // scalar part first
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

void RtQuaternionToRotMatrix(RtRotMatrix& out, const RtQuaternion& q);
void RtRotMatrixToQuaternion(const RtRotMatrix& M, RtQuaternion& out);

// Hamilton product a⊗b; out may be a or b.
void RtMultiplyQuaternion(RtQuaternion& out, const RtQuaternion& a, const RtQuaternion& b);
float RtQuaternionDot(const RtQuaternion& a, const RtQuaternion& b);
void RtNegateQuaternion(RtQuaternion& out, const RtQuaternion& q);
void RtConjugateQuaternion(RtQuaternion& out, const RtQuaternion& q);
void RtScaleQuaternion(RtQuaternion& out, const RtQuaternion& q, float s);
void RtAddQuaternion(RtQuaternion& out, const RtQuaternion& a, const RtQuaternion& b);

// Spherical interpolation from a (t = 0) to b (t = 1), without a shortest-path
// flip; out may be a or b.
void RtQuaternionSlerp(RtQuaternion& out, const RtQuaternion& a, const RtQuaternion& b,
                       float t);
// v turned by the unit quaternion q.
RtPoint RtQuaternionRotate(const RtPoint& v, const RtQuaternion& q);

// Rotation vector with its angle in (-pi, pi].
void RtRotMatrixToRotationVector(const RtRotMatrix& M, RtPoint& out);
void RtRotationVectorToRotMatrix(RtRotMatrix& out, const RtPoint& v);

#endif
