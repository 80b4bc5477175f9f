#ifndef RT_INTERPOLATE_H
#define RT_INTERPOLATE_H

// Interpolation of rotations and rigid transforms between keys, the parabola
// through three keyed values and the inverted table curve.
//
// Rotation keys must be rotations (their inverse is taken as the transpose);
// the rotation part of a transform key must be a rotation and its column 3 is
// ignored. Equal key times in the three-key forms give infinities or NaNs.

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"

// Value at t of the parabola through (t0, y0), (t1, y1), (t2, y2).
float RtParabolaValue(float t0, float y0, float t1, float y1, float t2, float y2, float t);

// 1 - the table sampled linearly at x, the samples spread evenly over [0, 1].
// x is clamped to [0, 1]; an empty table or a NaN x gives NaN.
float RtEvalInvertedTableCurve(const RtDArray<float>& table, float x);

// D^t·a with D = b·aᵀ the relative rotation, turning the shorter way; t
// outside [0, 1] extrapolates.
void RtInterpolateRotMatrix(RtRotMatrix& out, const RtRotMatrix& a, const RtRotMatrix& b,
                            float t);
// Quadratic through the keys r0, r1, r2 at times t0, t1, t2, on the rotation
// vectors of the keys relative to r1.
void RtInterpolateRotMatrix3(RtRotMatrix& out, const RtRotMatrix& r0, const RtRotMatrix& r1,
                             const RtRotMatrix& r2, float t0, float t1, float t2, float t);

// Rigid transforms: rotation as above, translation linear (two keys) or
// parabolic (three keys), column 3 (0, 0, 0, 1). out may be one of the keys.
void RtInterpolateCoordSystem(RtCoordSystem& out, const RtCoordSystem& a,
                              const RtCoordSystem& b, float t);
void RtInterpolateCoordSystem3(RtCoordSystem& out, const RtCoordSystem& k0,
                               const RtCoordSystem& k1, const RtCoordSystem& k2, float t0,
                               float t1, float t2, float t);

#endif
