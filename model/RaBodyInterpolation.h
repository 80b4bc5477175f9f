// In-between poses of a body: frames filled from a smooth curve through the
// body's poses in key frames, and one body's variables between two frames
// with its rotation turned the shortest way instead of blending Euler
// angles. RaFrame::interpolate, which applies the latter to every body of a
// mapping, is defined with these.
#ifndef RA_BODY_INTERPOLATION_H
#define RA_BODY_INTERPOLATION_H

#include "base/RtArray.h"
#include "model/RaFrame.h"
#include "model/RaMotion.h"
#include "model/RaUnlockedBodyMap.h"

// Every frame of the motion between the first and last key id that is no
// key takes the body's pose on the spline through the key frames' poses,
// fitted with the nearest earlier frame of the range as reference. keyIds
// ascend; an id without a frame is left out of the spline's keys.
void RaSplineBodyBetweenKeys(RaMotion& motion, const RtDArray<int>& keyIds, RaBodyMapRef ref);

// The body's variables in out at t between a (0) and b (1): translations
// and fewer than three rotations linearly, three rotations about the three
// axes along the shortest way, the scale and the attributes linearly (an
// attribute only one frame has keeps its value there).
void RaInterpolateBody(RaFrame& out, const RaFrame& a, const RaFrame& b, RaBodyMapRef ref, float t);

#endif
