/*
 * Cuts polygons and segments by planes or by an x/y rectangle. For the plane clipper, each clip
 * call adds to shared tables of vertices, cut points, cut segments and pieces, and getResult turns
 * what has accumulated so far into polygons, chaining the cut segments into a cap. Vertices are
 * matched by index, which is what lets separate polygons join along the cut. Stored vertices keep
 * the side computed when they were added, so the plane must not change after the first clip. The
 * segment and rectangle functions keep no state.
 */
#include "base/RtPolygonClipper.h"

#include <cmath>

namespace {

// Signed distance from the plane multiplied by the normal's length; only its sign is used, so the
// normal need not be unit length.
float side(const RtPoint& p, const RtPoint& planePoint, const RtPoint& normal)
{
    return RtDotProduct(p - planePoint, normal);
}

// a < b with NaN placed after every number and equal to itself.
bool floatLess(float a, float b)
{
    bool na = std::isnan(a);
    bool nb = std::isnan(b);
    if (na || nb)
        return !na && nb;
    return a < b;
}

} // namespace

// Two points are the same key when neither sorts before the other, so 0.0 and -0.0 match, while a
// difference in the last bit makes a separate vertex.
bool RtPolygonPlaneClipper::PointLess::operator()(const RtPoint& a, const RtPoint& b) const
{
    if (floatLess(a.x, b.x))
        return true;
    if (floatLess(b.x, a.x))
        return false;
    if (floatLess(a.y, b.y))
        return true;
    if (floatLess(b.y, a.y))
        return false;
    return floatLess(a.z, b.z);
}

RtPolygonPlaneClipper::RtPolygonPlaneClipper(const RtPoint& planePoint_, const RtPoint& normal_)
    : planePoint(planePoint_), normal(normal_)
{
}

int RtPolygonPlaneClipper::addVertex(const RtPoint& p)
{
    auto it = vertexIndex.find(p);
    if (it != vertexIndex.end())
        return it->second;
    Vertex v;
    v.point = p;
    // The side is decided once per position, so polygons sharing a vertex agree on it. A point
    // exactly on the plane counts as not kept.
    v.positive = side(p, planePoint, normal) > 0.0f ? 1 : 0;
    vertices.push_back(v);
    int index = static_cast<int>(vertices.size()) - 1;
    vertexIndex.emplace(p, index);
    return index;
}

// Polygons sharing an edge usually walk it in opposite directions; ordering the key makes both
// find one cache entry. The two vertices must be on different sides, or the intersection may
// divide by zero.
int RtPolygonPlaneClipper::cutVertex(int a, int b)
{
    std::pair<int, int> key(a < b ? a : b, a < b ? b : a);
    auto it = cutCache.find(key);
    if (it != cutCache.end())
        return it->second;
    // Always from the lower index, so both directions give the same point.
    RtPoint cut;
    RtSegmentPlaneIntersection(cut, vertices[key.first].point, vertices[key.second].point, planePoint, normal);
    // Going through addVertex gives cuts of different edges at the same position one index, as
    // capOutline needs to link them.
    int index = addVertex(cut);
    cutCache.emplace(key, index);
    return index;
}

// Walks the edges, adding a cut vertex wherever the side changes and copying the kept vertices in
// order. A triangle 0, 1, 2 with only vertex 2 off the kept side becomes cut(2,0), 0, 1, cut(1,2),
// and the segment cut(2,0) to cut(1,2) is recorded.
void RtPolygonPlaneClipper::clip(const RtArray<RtPoint>& polygon, int64_t tag)
{
    int n = polygon.count;
    if (n <= 0)
        return;
    std::vector<int> idx(n);
    for (int i = 0; i < n; ++i)
        idx[i] = addVertex(polygon.data[i]);

    Piece piece;
    piece.tag = tag;
    int entering = -1;
    int leaving = -1;
    // Starting from the last vertex makes the closing edge the first one examined.
    int prev = idx[n - 1];
    for (int i = 0; i < n; ++i) {
        int cur = idx[i];
        bool curKept = vertices[cur].positive != 0;
        if (vertices[prev].positive != vertices[cur].positive) {
            int c = cutVertex(prev, cur);
            piece.vertexIndices.push_back(c);
            if (curKept)
                entering = c;
            else
                leaving = c;
        }
        if (curKept)
            piece.vertexIndices.push_back(cur);
        prev = cur;
    }
    // Side changes come in pairs around a closed outline, so a valid entering index implies a
    // valid leaving one. Equal indices mean the cut is a single point and adds no cap edge. The
    // piece runs along the cut from leaving to entering, so storing the reverse gives the cap a
    // winding consistent with the pieces.
    if (entering >= 0 && entering != leaving)
        cutSegments.emplace_back(entering, leaving);
    if (piece.vertexIndices.size() >= 3)
        pieces.push_back(std::move(piece));
}

// Treats each cut segment as a node: next holds its successor and loop the number of the loop it
// belongs to, -1 while unplaced. Segments are linked where one ends and another starts, and loops
// that touch are merged. The segments (1,2), (2,1), (2,3), (3,2) first form two loops, then join
// into the outline 1, 2, 3, 2.
RtDArray<int> RtPolygonPlaneClipper::capOutline() const
{
    RtDArray<int> cap;
    int count = static_cast<int>(cutSegments.size());
    if (count == 0)
        return cap;
    RtDArray<int> next;
    RtDArray<int> loop;
    next.resizeFill(count, -1);
    loop.resizeFill(count, -1);
    int L = 0;
    int placed = 0;

    while (placed < count) {
        int start = 0;
        // An unplaced segment must exist while placed < count, so this scan stays in range.
        while (loop[start] != -1)
            ++start;
        loop[start] = L;
        ++placed;
        int last = start;
        for (;;) {
            int target = cutSegments[last].second;

            // Splice in an earlier loop that continues from here.
            int j = -1;
            for (int k = 0; k < count; ++k)
                if (loop[k] >= 0 && loop[k] < L && cutSegments[k].first == target) {
                    j = k;
                    break;
                }
            if (j >= 0) {
                // Enter the earlier loop at j, relabel its members and stop at the one that led
                // back to j. That member ends at the same target vertex, so the chain goes on from
                // there and the old closing link is overwritten.
                next[last] = j;
                int e = j;
                for (int steps = 0;; ++steps) {
                    loop[e] = L;
                    if (next[e] == j)
                        break;
                    if (next[e] < 0 || steps >= count)
                        return RtDArray<int>();
                    e = next[e];
                }
                last = e;
                continue;
            }

            j = -1;
            // The start segment is accepted although it already has a label, since reaching it is
            // what closes the loop.
            for (int k = 0; k < count; ++k)
                if (cutSegments[k].first == target && (k == start || loop[k] == -1)) {
                    j = k;
                    break;
                }
            if (j < 0)
                return RtDArray<int>();  // the cut does not close
            next[last] = j;
            if (j == start) {
                ++L;
                break;
            }
            loop[j] = L;
            ++placed;
            last = j;
        }
    }

    int k = 0;
    // Collects the start vertex of each segment in the loop holding segment 0. The step limit
    // stops a chain that never returns there.
    for (int steps = 0;; ++steps) {
        if (k < 0 || steps >= count)
            return RtDArray<int>();
        cap.append(cutSegments[k].first);
        k = next[k];
        if (k == 0)
            break;
    }
    return cap;
}

void RtPolygonPlaneClipper::getResult(RtDArray<RtDArray<RtPoint>>& polygons, int64_t capTag,
                                      RtArray<int64_t>& tags) const
{
    // The cap needs three vertices to count and takes the last slot: five pieces and a valid cap
    // give six polygons, with the cap at index 5.
    RtDArray<int> cap = capOutline();
    int n = static_cast<int>(pieces.size());
    int total = n + (cap.count >= 3 ? 1 : 0);
    polygons.freeAll();
    tags.freeAll();
    polygons.resize(total);
    tags.resize(total);
    for (int i = 0; i < n; ++i) {
        const std::vector<int>& ids = pieces[i].vertexIndices;
        RtDArray<RtPoint>& poly = polygons.data[i];
        poly.resize(static_cast<int>(ids.size()));
        for (size_t k = 0; k < ids.size(); ++k)
            poly.data[k] = vertices[ids[k]].point;
        tags.data[i] = pieces[i].tag;
    }
    if (total > n) {
        RtDArray<RtPoint>& poly = polygons.data[n];
        poly.resize(cap.count);
        for (int k = 0; k < cap.count; ++k)
            poly.data[k] = vertices[cap.data[k]].point;
        tags.data[n] = capTag;
    }
}

void RtSegmentPlaneIntersection(RtPoint& out, const RtPoint& a, const RtPoint& b, const RtPoint& planePoint,
                                const RtPoint& normal)
{
    RtPoint d = b - a;
    // The normal's length cancels in the quotient. If a lies 3 above the plane and b 1 below, t =
    // -3 / -4 = 0.75.
    float t = RtDotProduct(planePoint - a, normal) / RtDotProduct(d, normal);
    out = a + d * t;
}

bool RtClipSegmentToPlane(RtPoint& outA, RtPoint& outB, const RtPoint& a, const RtPoint& b, const RtPoint& planePoint,
                          const RtPoint& normal)
{
    // Copies let outA or outB be the same object as a or b.
    const RtPoint pa = a;
    const RtPoint pb = b;
    bool keepA = side(pa, planePoint, normal) > 0.0f;
    bool keepB = side(pb, planePoint, normal) > 0.0f;
    outA = pa;
    outB = pb;
    if (keepA && !keepB)
        RtSegmentPlaneIntersection(outB, pa, pb, planePoint, normal);
    else if (keepB && !keepA)
        RtSegmentPlaneIntersection(outA, pa, pb, planePoint, normal);
    return keepA || keepB;
}

namespace {

// One side of the rectangle as a half-plane in x or y; a point on the bound counts as inside.
struct Boundary {
    int axis;  // 0 = x, 1 = y
    float value;
    bool keepBelow;

    bool inside(const RtPoint& p) const
    {
        float c = axis == 0 ? p.x : p.y;
        return keepBelow ? c <= value : c >= value;
    }

    // Called only when the two points differ in side. The clipped coordinate is set to the bound
    // itself rather than interpolated, so rounding cannot leave it outside. For x = 2 between
    // (0,0,0) and (4,8,4), t = 0.5 gives (2,4,2).
    RtPoint crossing(const RtPoint& prev, const RtPoint& cur) const
    {
        if (axis == 0) {
            float t = (value - prev.x) / (cur.x - prev.x);
            return RtPoint(value, prev.y + t * (cur.y - prev.y), prev.z + t * (cur.z - prev.z));
        }
        float t = (value - prev.y) / (cur.y - prev.y);
        return RtPoint(prev.x + t * (cur.x - prev.x), value, prev.z + t * (cur.z - prev.z));
    }
};

// One Sutherland-Hodgman step; dst must not be src.
void clipToBoundary(RtArray<RtPoint>& dst, const RtArray<RtPoint>& src, const Boundary& b)
{
    int n = src.count;
    // An edge writes at most a crossing and its end point, so 2n slots suffice; the final resize
    // trims the unused ones.
    dst.resizeStorage(2 * n);
    int written = 0;
    if (n > 0) {
        RtPoint prev = src.data[n - 1];
        bool prevIn = b.inside(prev);
        for (int i = 0; i < n; ++i) {
            const RtPoint& cur = src.data[i];
            bool curIn = b.inside(cur);
            if (curIn != prevIn)
                dst.data[written++] = b.crossing(prev, cur);
            if (curIn)
                dst.data[written++] = cur;
            prev = cur;
            prevIn = curIn;
        }
    }
    dst.resizeStorage(written);
}

} // namespace

void RtClipPolygonToRect(RtArray<RtPoint>& out, const RtArray<RtPoint>& in, float xmin, float xmax, float ymin,
                         float ymax)
{
    if (in.count == 0)
        return;
    bool geXmin = false, leXmax = false, geYmin = false, leYmax = false;
    for (int i = 0; i < in.count; ++i) {
        const RtPoint& p = in.data[i];
        geXmin = geXmin || p.x >= xmin;
        leXmax = leXmax || p.x <= xmax;
        geYmin = geYmin || p.y >= ymin;
        leYmax = leYmax || p.y <= ymax;
    }
    // If no point satisfies one of the bounds, the polygon lies wholly beyond that side and the
    // passes can be skipped.
    if (!(geXmin && leXmax && geYmin && leYmax)) {
        out.freeAll();
        return;
    }

    const Boundary bounds[4] = {{0, xmin, false}, {0, xmax, true}, {1, ymin, false}, {1, ymax, true}};
    RtDArray<RtPoint> work;
    // in -> work -> out -> work -> out; in is read only by the first pass, so
    // out may be in.
    clipToBoundary(work, in, bounds[0]);
    // A polygon passing near a corner can satisfy the test above and still vanish during a pass,
    // so emptiness is checked again between passes.
    if (work.count == 0) {
        out.freeAll();
        return;
    }
    clipToBoundary(out, work, bounds[1]);
    if (out.count == 0)
        return;
    clipToBoundary(work, out, bounds[2]);
    if (work.count == 0) {
        out.freeAll();
        return;
    }
    clipToBoundary(out, work, bounds[3]);
}
