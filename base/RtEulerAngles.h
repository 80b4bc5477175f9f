#ifndef RT_EULER_ANGLES_H
#define RT_EULER_ANGLES_H

// Euler angles with an axis order.
//
// An order is three axis ids (1 = X, 2 = Y, 3 = Z); adjacent entries differ,
// the first and the last may be equal (twelve orders in all). An angle triple
// is indexed by axis id - 1 whatever the order: angles[0] is always about X.
// The matrix of a triple in order (a, b, c) is E(c)·E(b)·E(a) in the row-vector
// convention, i.e. intrinsic rotations first about a, then b, then c.

#include "base/RtArray.h"
#include "base/RtPoint.h"

// Matrix of an angle triple. Axis ids outside 1..3 contribute no rotation.
void RtEulerToRotMatrix(RtRotMatrix& out, const float angles[3], const int order[3]);
// Same on array operands; arrays with fewer than three elements give the
// identity.
void RtEulerToRotMatrixArrays(RtRotMatrix& out, const RtDArray<float>& angles,
                              const RtDArray<int>& order);
RtRotMatrix& RtEulerToRotMatrix(RtRotMatrix& out, const RtPoint& angles,
                                const RtDArray<int>& order);

// Euler triple of a rotation, the exact inverse of RtEulerToRotMatrix. An
// unsupported order (ids outside 1..3, equal adjacent ids) gives (0, 0, 0).
void RtRotMatrixToEuler(float angles[3], const int order[3], const RtRotMatrix& M);

// The triple equivalent to angles that lies nearest to reference, by the
// process-wide method (0 or 1, initially 1). Method 0 takes whichever of the
// two triples of the rotation is nearer once wrapped; method 1 takes the other
// triple when the middle angles disagree in the sign of their cosine (of their
// sine for a repeated first axis), then moves each angle by whole turns.
void RtNearestEulerAngles(float out[3], const float reference[3], const float angles[3],
                          const int order[3]);
// With an explicit method; an unknown method or an unsupported order copies
// angles unchanged.
void RtNearestEulerAnglesWithMode(int mode, float out[3], const float reference[3],
                                  const float angles[3], const int order[3]);
// Array forms. Short operands leave out untouched; out is grown to three
// elements when it is shorter.
void RtNearestEulerAnglesArrays(RtDArray<float>& out, const RtDArray<float>& reference,
                                const RtDArray<float>& angles, const RtDArray<int>& order);
// Triples already in order positions (first, middle, last axis) of an order
// of three different axes. An unknown method leaves out untouched.
void RtNearestEulerAnglesArrays(RtDArray<float>& out, const RtDArray<float>& reference,
                                const RtDArray<float>& angles);

void RtSetNearestEulerMode(int mode);
int RtGetNearestEulerMode();

// angle moved by whole turns into [reference - pi, reference + pi].
float RtNearestAngle(float reference, float angle);
// Sign of cos a: +1, -1, or 0 exactly at +-pi/2.
int RtAngleCosineSign(float a);
// asin of the clamped sine, mirrored to the far half when the cosine is negative.
float RtAngleFromSine(float s, float c);
// Stores and returns atan2(y, x).
float RtAtan2(float* out, float y, float x);

#endif
