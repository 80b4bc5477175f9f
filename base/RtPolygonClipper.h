#ifndef BASE_RTPOLYGONCLIPPER_H
#define BASE_RTPOLYGONCLIPPER_H

// Polygon clipping: any number of polygons against one plane (keeping the
// positive side, sharing cut vertices between polygons and closing the cut
// with a cap), one polygon against an x/y rectangle, and one segment
// against a plane. Single precision; degenerate input (a zero normal, an
// edge lying in the plane) is not detected.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "base/RtArray.h"
#include "base/RtPoint.h"

class RtPolygonPlaneClipper
{
public:
    struct Vertex {
        RtPoint point;
        int32_t positive;  // 1 on the kept side
    };

    struct Piece {
        int64_t tag;
        std::vector<int> vertexIndices;
    };

    // Exact order by x, then y, then z; NaNs sort after all numbers so the
    // map stays consistent.
    struct PointLess {
        bool operator()(const RtPoint& a, const RtPoint& b) const;
    };

    RtPoint planePoint;
    RtPoint normal;  // any length; kept when (p - planePoint) . normal > 0
    std::vector<Vertex> vertices;
    std::map<RtPoint, int, PointLess> vertexIndex;
    std::map<std::pair<int, int>, int> cutCache;   // (lower, higher) -> cut vertex
    std::vector<std::pair<int, int>> cutSegments;  // (entering, leaving) per crossing polygon
    std::vector<Piece> pieces;

    RtPolygonPlaneClipper(const RtPoint& planePoint, const RtPoint& normal);

    // Keeps the part of one polygon on the positive side as a piece with the
    // tag when it has at least three vertices.
    void clip(const RtArray<RtPoint>& polygon, int64_t tag);

    // Replaces both outputs with the pieces and, when the cut segments close
    // into a loop of at least three vertices, a cap polygon tagged capTag.
    void getResult(RtDArray<RtDArray<RtPoint>>& polygons, int64_t capTag, RtArray<int64_t>& tags) const;

    // Index of the exact position p, added when new.
    int addVertex(const RtPoint& p);
    // The shared cut vertex on the edge between vertices a and b.
    int cutVertex(int a, int b);

private:
    // Chains cutSegments into the cap outline (vertex indices); empty when
    // they do not chain.
    RtDArray<int> capOutline() const;
};

// out = a + t.(b - a) where the segment meets the plane; a and b must lie on
// different sides.
void RtSegmentPlaneIntersection(RtPoint& out, const RtPoint& a, const RtPoint& b, const RtPoint& planePoint,
                                const RtPoint& normal);

// The part of a-b on the positive side in outA-outB; false when neither end
// is on it (the ends are then copied unchanged).
bool RtClipSegmentToPlane(RtPoint& outA, RtPoint& outB, const RtPoint& a, const RtPoint& b, const RtPoint& planePoint,
                          const RtPoint& normal);

// Sutherland-Hodgman clip of in to xmin <= x <= xmax, ymin <= y <= ymax
// (bounds included), z interpolated. An empty input leaves out unchanged;
// out may be in.
void RtClipPolygonToRect(RtArray<RtPoint>& out, const RtArray<RtPoint>& in, float xmin, float xmax, float ymin,
                         float ymax);

#endif
