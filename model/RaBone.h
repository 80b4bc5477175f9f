// Bones (record B): segments of a body drawn as two rings of points.
#ifndef RA_BONE_H
#define RA_BONE_H

#include <istream>
#include <ostream>

#include "base/RtArray.h"
#include "base/RtPoint.h"

class RaBone {
public:
    RaBone() : bodyId(0), materialId(0) {}

    // The body of record B (after the letter), and the whole record.
    // Failures go to the process-wide status.
    void read(std::istream& in);
    void write(std::ostream& out) const;

    // Bounds of the bone's rings of n points (n >= 1) of the given radius.
    void bounds(float* xMin, float* xMax, float* yMin, float* yMax, float* zMin, float* zMax, float radius,
                int n) const;

    int bodyId;
    int materialId;
    RtPoint start;  // in the body's coordinates
    RtPoint end;
};

// 2n points: n on a ring of the radius around start, then n around end. A
// bone shorter than 1e-5 is drawn upright, 1.5 radii longer at each end.
void RaMakeBoneRings(RtArray<RtPoint>& out, const RtPoint& start, const RtPoint& end, int n, float radius);

#endif
