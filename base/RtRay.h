#ifndef BASE_RTRAY_H
#define BASE_RTRAY_H

// Ray tests and polygon queries for picking and snapping: a ray against a
// plane and against the side of a finite cylinder, ear-clipping
// triangulation of a planar polygon, and the closest point of a polygon.
// Single precision, no state.

#include "base/RtArray.h"
#include "base/RtPoint.h"

// Hit point origin + t.direction. False, with t untouched, when the ray is
// parallel to the plane; a plane behind the origin gives a negative t.
bool RtRayPlaneIntersect(float& t, const RtPoint& origin, const RtPoint& direction, const RtPoint& planePoint,
                         const RtPoint& normal);

// The nearest crossing in front of the origin with the side (no caps) of
// the cylinder of the given radius around end0-end1; t is written only on
// a hit. A crossing at exactly t = 2 is not reported, as callers expect.
bool RtRayCylinderIntersect(float& t, const RtPoint& origin, const RtPoint& direction, const RtPoint& end0,
                            const RtPoint& end1, float radius);

// n - 2 triangles of vertex indices for a planar polygon of n >= 3
// vertices, cutting off the convex corner with the shortest diagonal each
// time; an empty output for fewer than three. When a degenerate outline has
// no convex corner left, the rest of the ring is fanned.
void RtTriangulatePolygon(const RtArray<RtPoint>& polygon, RtDArray<RtDArray<int>>& triangles);

// The point of the fan-triangulated polygon nearest to p. signedDistance
// (may be null) receives (p - result) . n of the winning triangle's unit
// normal, triangle (may be null) its vertex indices (0, k - 1, k); without
// any triangle the result is (0, 0, 0), distance 0, triangle (0, -2, -1).
RtPoint RtClosestPointOnPolygon(const RtArray<RtPoint>& polygon, const RtPoint& p, float* signedDistance,
                                int triangle[3]);

#endif
