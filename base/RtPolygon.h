#ifndef BASE_RTPOLYGON_H
#define BASE_RTPOLYGON_H

// Small stateless routines over points and point arrays: polygon normals,
// inside tests, bounds, closest points, barycentric coordinates, centroids,
// smoothing and 2-D rectangle and segment tests. Single precision; a
// polygon's closing edge from the last vertex to the first is implied.
// Degenerate input gives infinities or NaNs unless noted.

#include "base/RtArray.h"
#include "base/RtPoint.h"

// Unit normal by Newell's method; (0, 0, 0) when it has no length (fewer
// than three vertices, collinear vertices, an empty polygon).
RtPoint RtPolygonNormal(const RtArray<RtPoint>& polygon);

// The first three points are not collinear; false for fewer than three.
bool RtPointsSpanPlane(const RtArray<RtPoint>& points);

// Even-odd crossing test; false for an empty polygon.
bool RtPointInPolygon2D(const RtArray<RtPoint2D>& polygon, const RtPoint2D& p);

// Corner i = (i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0), i = 0..7;
// a shorter array is grown to eight points first.
void RtSetBoxCorners(RtArray<RtPoint>& corners, float x0, float y0, float z0, float x1, float y1, float z1);

// Bounds of a non-empty array; an empty one gives all six values 0.
void RtPointBounds(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax,
                   const RtArray<RtPoint>& points);
void RtPointBounds(float* xmin, float* xmax, float* ymin, float* ymax, float* zmin, float* zmax,
                   const RtArray<RtPoint>& points);
// As above, but an empty array leaves the inverted box (minima at the
// largest float, maxima at its negative).
void RtPointBoundsAllowEmpty(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax,
                             const RtArray<RtPoint>& points);

// Nearest point to p on the segment a-b (a when a == b).
RtPoint RtClosestPointOnSegment(const RtPoint& a, const RtPoint& b, const RtPoint& p);
RtPoint2D RtClosestPointOnSegment(const RtPoint2D& a, const RtPoint2D& b, const RtPoint2D& p);

// Weights of triangle[0], [1], [2] in out.x, out.y, out.z; p is projected
// on the coordinate plane that drops the triangle normal's largest axis.
void RtBarycentricCoords(RtPoint& out, const RtPoint& p, const RtPoint triangle[3]);

// Sum of points[i] * weights[i] over the sum of the weights; only points
// that have a weight take part.
void RtWeightedCentroid(RtPoint& out, const RtArray<RtPoint>& points, const RtArray<float>& weights);

// Smooths an open polyline in place; the two points at each end stay. Fewer
// than five points are left unchanged.
void RtSmoothPoints(RtArray<RtPoint>& points);

// Parameters of the mutually closest points p1 + t1.d1 and p2 + t2.d2 of
// two lines; parallel lines give infinities or NaNs.
void RtClosestLineParameters(const RtPoint& p1, const RtPoint& d1, const RtPoint& p2, const RtPoint& d2, float& t1,
                             float& t2);

// Least-squares point nearest to count lines through points[i] with unit
// directions directions[i].
void RtNearestPointToLines(RtPoint& out, const RtPoint* directions, const RtPoint* points, int count);

// Rectangles as (x0, y0, x1, y1) with x0 <= x1 and y0 <= y1; touching counts.
bool RtRectsOverlap(float ax0, float ay0, float ax1, float ay1, float bx0, float by0, float bx1, float by1);
// Bounds included.
bool RtPointInRect2D(float x, float y, float x0, float y0, float x1, float y1);
// Segments A-B and C-D, ends included. Parallel segments meet only when
// collinearCounts is set and they lie on one line.
bool RtSegmentsIntersect2D(bool collinearCounts, float ax, float ay, float bx, float by, float cx, float cy, float dx,
                           float dy);
// An end inside the rectangle, or the segment crossing one of its edges.
bool RtSegmentIntersectsRect2D(float ax, float ay, float bx, float by, float x0, float y0, float x1, float y1);

#endif
