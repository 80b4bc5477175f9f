// How much of a model's bulk each system variable of a mapping moves: a
// body weighs the volume of its geometry's box, carries the weight of its
// whole subtree, and a variable sums the bodies it drives, a combination
// counting with the absolute value of its coefficient.
#ifndef RA_BODY_MASS_H
#define RA_BODY_MASS_H

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtIntArray.h"

class RaBodyObj;
class RaMapping;
class RaModel;

struct RaBodyMass {
    int32_t bodyId;
    float mass;
};

// Indexed by variable id - 1. Values already in masses are added to; a
// body whose vertices (or, without geometry, bones) give no box weighs 1.
void RaSystemVariableMasses(RtFloatArray& masses, const RaModel& model, const RaMapping& mapping);
// Each entry of the body's subtree (body 0 excepted) becomes its subtree's
// mass; returns the body's.
float RaAccumulateSubtreeMasses(RtArray<RaBodyMass>& bodyMasses, const RaBodyObj& body);
// The array is resized to the mapping's variables, kept values staying.
void RaAddSystemVariableMasses(RtFloatArray& masses, const RtArray<RaBodyMass>& bodyMasses,
                               const RaMapping& mapping);

#endif
