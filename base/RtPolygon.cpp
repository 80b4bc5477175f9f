/*
 * Answers geometric questions about points, polygons, lines and segments. The functions share no
 * state, so they can be called in any order, and results come back by value or through output
 * arguments. Some build on others: the pointer form of the bounds wraps the reference form, and
 * the segment-rectangle test combines the point-in-rectangle and segment-segment tests. Some
 * divisors are tested for zero first, while others are left to produce infinities or NaNs that the
 * caller must expect.
 */
#include "base/RtPolygon.h"

#include <algorithm>
#include <cmath>

namespace {

const float kFloatMax = 3.4028235e38f;

} // namespace

// Each edge adds terms for its projections on the three coordinate planes, so the sum is twice the
// polygon's area vector and no single corner decides the direction. The square (0,0), (1,0),
// (1,1), (0,1) at z = 0 sums to nz = 2: counter-clockwise seen from +z gives a normal along +z.
RtPoint RtPolygonNormal(const RtArray<RtPoint>& polygon)
{
    int n = polygon.count;
    if (n <= 0)
        return RtPoint();
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    for (int i = 0; i < n; ++i) {
        const RtPoint& c = polygon.data[i];
        const RtPoint& d = polygon.data[i + 1 < n ? i + 1 : 0];
        nx += (c.y - d.y) * (d.z + c.z);
        ny += (c.z - d.z) * (d.x + c.x);
        nz += (c.x - d.x) * (c.y + d.y);
    }
    float len = std::sqrt((nx * nx + ny * ny) + nz * nz);
    // Only an exact zero stops here; nearly collinear vertices are still normalised, and rounding
    // may then dominate the direction.
    if (len == 0.0f)
        return RtPoint();
    return RtPoint(nx / len, ny / len, nz / len);
}

bool RtPointsSpanPlane(const RtArray<RtPoint>& points)
{
    if (points.count < 3)
        return false;
    RtPoint e1 = points.data[1] - points.data[0];
    RtPoint e2 = points.data[2] - points.data[0];
    RtPoint c;
    // The length of this cross product is twice the triangle's area. It is compared with exact
    // zero, without a tolerance, and a NaN coordinate makes the answer false.
    RtCrossProduct(c, e1, e2);
    return RtVectorLength(c) > 0.0f;
}

// Follows a ray from p towards +x and flips the answer at each edge it crosses, so the winding
// direction does not matter.
bool RtPointInPolygon2D(const RtArray<RtPoint2D>& polygon, const RtPoint2D& p)
{
    int n = polygon.count;
    if (n <= 0)
        return false;
    RtPoint2D prev = polygon.data[n - 1];
    // The strict comparison counts a vertex level with p as below it. A ray through a shared
    // vertex is therefore counted consistently by both edges, and a horizontal edge never differs
    // in side, which keeps the divisor below from being zero.
    bool prevAbove = prev.y > p.y;
    bool inside = false;
    for (int i = 0; i < n; ++i) {
        const RtPoint2D& cur = polygon.data[i];
        bool curAbove = cur.y > p.y;
        if (curAbove != prevAbove) {
            // Where the edge reaches p's height. For the edge (4,0)-(2,4) and p = (1,2) this is x
            // = 3, to the right of p, so the edge counts.
            float x = ((cur.x - prev.x) * (p.y - prev.y)) / (cur.y - prev.y) + prev.x;
            if (x > p.x)
                inside = !inside;
        }
        prev = cur;
        prevAbove = curAbove;
    }
    return inside;
}

void RtSetBoxCorners(RtArray<RtPoint>& corners, float x0, float y0, float z0, float x1, float y1, float z1)
{
    // Only a shorter array is resized; points after the eighth in a longer one keep their values.
    if (corners.count < 8)
        corners.resize(8);
    for (int i = 0; i < 8; ++i)
        corners.data[i] = RtPoint(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0);
}

void RtPointBounds(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax,
                   const RtArray<RtPoint>& points)
{
    if (points.count <= 0) {
        xmin = xmax = ymin = ymax = zmin = zmax = 0.0f;
        return;
    }
    const RtPoint& f = points.data[0];
    // Seeding from the first point means a NaN there stays in the result, because later
    // comparisons with it are false. A NaN in a later point is skipped for the same reason.
    xmin = xmax = f.x;
    ymin = ymax = f.y;
    zmin = zmax = f.z;
    for (int i = 1; i < points.count; ++i) {
        const RtPoint& p = points.data[i];
        if (p.x < xmin)
            xmin = p.x;
        if (p.x > xmax)
            xmax = p.x;
        if (p.y < ymin)
            ymin = p.y;
        if (p.y > ymax)
            ymax = p.y;
        if (p.z < zmin)
            zmin = p.z;
        if (p.z > zmax)
            zmax = p.z;
    }
}

void RtPointBounds(float* xmin, float* xmax, float* ymin, float* ymax, float* zmin, float* zmax,
                   const RtArray<RtPoint>& points)
{
    float b[6];
    RtPointBounds(b[0], b[1], b[2], b[3], b[4], b[5], points);
    float* out[6] = {xmin, xmax, ymin, ymax, zmin, zmax};
    // A null pointer marks a bound the caller does not want.
    for (int i = 0; i < 6; ++i)
        if (out[i])
            *out[i] = b[i];
}

void RtPointBoundsAllowEmpty(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax,
                             const RtArray<RtPoint>& points)
{
    // Starting inverted lets the first ordinary point replace both limits, and a caller can
    // recognise an empty result by xmin > xmax.
    xmin = ymin = zmin = kFloatMax;
    xmax = ymax = zmax = -kFloatMax;
    for (int i = 0; i < points.count; ++i) {
        const RtPoint& p = points.data[i];
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
        zmin = std::min(zmin, p.z);
        zmax = std::max(zmax, p.z);
    }
}

RtPoint RtClosestPointOnSegment(const RtPoint& a, const RtPoint& b, const RtPoint& p)
{
    RtPoint d = b - a;
    float L = (d.x * d.x + d.y * d.y) + d.z * d.z;
    if (L == 0.0f)
        return a;
    // Position of p's projection along the segment, as a fraction of its length; dividing by the
    // squared length avoids a square root. With a = (0,0,0), b = (4,0,0) and p = (1,3,0), u = 4 /
    // 16 = 0.25 and the result is (1,0,0).
    float u = (((p.x - a.x) * d.x + (p.y - a.y) * d.y) + (p.z - a.z) * d.z) / L;
    if (u < 0.0f)
        return a;
    if (u > 1.0f)
        return b;
    return RtPoint(d.x * u + a.x, d.y * u + a.y, d.z * u + a.z);
}

RtPoint2D RtClosestPointOnSegment(const RtPoint2D& a, const RtPoint2D& b, const RtPoint2D& p)
{
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    float L = dx * dx + dy * dy;
    if (L == 0.0f)
        return a;
    float u = ((p.x - a.x) * dx + (p.y - a.y) * dy) / L;
    if (u < 0.0f)
        return a;
    if (u > 1.0f)
        return b;
    RtPoint2D r;
    r.x = dx * u + a.x;
    r.y = dy * u + a.y;
    return r;
}

void RtBarycentricCoords(RtPoint& out, const RtPoint& p, const RtPoint triangle[3])
{
    const RtPoint& A = triangle[0];
    const RtPoint& B = triangle[1];
    const RtPoint& C = triangle[2];
    RtPoint n = RtTriangleNormal(A, B, C);
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);

    // (u, v) coordinates of a point in the chosen projection.
    auto uv = [&](const RtPoint& q, float& u, float& v) {
        // Dropping the normal's largest axis keeps the projected triangle as large as possible,
        // which keeps the divisor t away from zero. The comparisons are strict, so ties fall
        // through to a later branch.
        if (az > ay && az > ax) {
            u = q.x;
            v = q.y;
        } else if (ay > ax) {
            u = q.z;
            v = q.x;
        } else {
            u = q.y;
            v = q.z;
        }
    };
    float Au, Av, Bu, Bv, Cu, Cv, Pu, Pv;
    uv(A, Au, Av);
    uv(B, Bu, Bv);
    uv(C, Cu, Cv);
    uv(p, Pu, Pv);

    // Twice the signed area of the projected triangle; its sign cancels in the weights. For A =
    // (0,0), B = (1,0), C = (0,1) and P = (0.25,0.25), t = 1 and the weights are 0.5, 0.25, 0.25.
    // A point outside gets a negative weight.
    float t = (Bu - Cu) * (Cv - Av) - (Cu - Au) * (Bv - Cv);
    float wa = ((Bv - Cv) * (Pu - Cu) - (Bu - Cu) * (Pv - Cv)) / t;
    float wb = ((Cv - Av) * (Pu - Cu) - (Cu - Au) * (Pv - Cv)) / t;
    out = RtPoint(wa, wb, 1.0f - (wa + wb));
}

void RtWeightedCentroid(RtPoint& out, const RtArray<RtPoint>& points, const RtArray<float>& weights)
{
    // The shorter array sets the limit. With no pairs, or weights that cancel to zero, the
    // division below has a zero divisor.
    int n = std::min(points.count, weights.count);
    float sx = 0.0f, sy = 0.0f, sz = 0.0f, sw = 0.0f;
    for (int i = 0; i < n; ++i) {
        const RtPoint& p = points.data[i];
        float w = weights.data[i];
        sx += p.x * w;
        sy += p.y * w;
        sz += p.z * w;
        sw += w;
    }
    out = RtPoint(sx / sw, sy / sw, sz / sw);
}

namespace {

// Blends the centre value, the mean of its neighbours and the mean of two straight-line
// extrapolations from either side. The resulting weights are -1/8, 1/2, 1/4, 1/2, -1/8; they sum
// to 1, so evenly spaced values on a line are kept, while the spike 0, 0, 8, 0, 0 drops to 2 at
// its centre.
float smoothed(float m2, float m1, float c, float p1, float p2)
{
    return ((((2.0f * p1 - p2) + (2.0f * m1 - m2)) * 0.5f + c) * 0.5f + (p1 + m1) * 0.5f) * 0.5f;
}

} // namespace

void RtSmoothPoints(RtArray<RtPoint>& points)
{
    int n = points.count;
    if (n <= 4)
        return;
    // Results collect here while p still supplies the original neighbours; writing straight into
    // points would feed smoothed values into the next step.
    RtDArray<RtPoint> tmp(points);
    const RtPoint* p = points.data;
    // The five-value window must fit inside the array, so with n = 5 only index 2 changes.
    for (int i = 2; i <= n - 3; ++i) {
        tmp.data[i].x = smoothed(p[i - 2].x, p[i - 1].x, p[i].x, p[i + 1].x, p[i + 2].x);
        tmp.data[i].y = smoothed(p[i - 2].y, p[i - 1].y, p[i].y, p[i + 1].y, p[i + 2].y);
        tmp.data[i].z = smoothed(p[i - 2].z, p[i - 1].z, p[i].z, p[i + 1].z, p[i + 2].z);
    }
    for (int i = 0; i < n; ++i)
        points.data[i] = tmp.data[i];
}

void RtClosestLineParameters(const RtPoint& p1, const RtPoint& d1, const RtPoint& p2, const RtPoint& d2, float& t1,
                             float& t2)
{
    // The cross product d1 x d2, perpendicular to both lines. The parameters are D.(d2 x n) /
    // |n|^2 and D.(d1 x n) / |n|^2, in units of each direction's own length. For p1 = (0,0,0), d1
    // = (1,0,0), p2 = (3,5,2), d2 = (0,1,0) they are t1 = 3 and t2 = -5.
    RtPoint n(d1.y * d2.z - d2.y * d1.z, d2.x * d1.z - d2.z * d1.x, d2.y * d1.x - d2.x * d1.y);
    float r = (n.x * n.x + n.y * n.y) + n.z * n.z;
    RtPoint D = p2 - p1;
    t1 = (((d2.y * n.z - d2.z * n.y) * D.x - (d2.x * n.z - d2.z * n.x) * D.y) + (d2.x * n.y - d2.y * n.x) * D.z) / r;
    t2 = (((d1.y * n.z - d1.z * n.y) * D.x - (n.z * d1.x - d1.z * n.x) * D.y) + (d1.x * n.y - n.x * d1.y) * D.z) / r;
}

void RtNearestPointToLines(RtPoint& out, const RtPoint* directions, const RtPoint* points, int count)
{
    // Accumulates the symmetric system A.x = b, where each line adds I - d.d^T to A and that
    // matrix times its point to b. The matrix removes the part along d, so where a point sits on
    // its line does not matter, but d must have length 1.
    float A00 = 0, A11 = 0, A22 = 0, A01 = 0, A02 = 0, A12 = 0;
    float b0 = 0, b1 = 0, b2 = 0;
    for (int i = 0; i < count; ++i) {
        const RtPoint& d = directions[i];
        const RtPoint& p = points[i];
        float m = (d.y * p.y + d.x * p.x) + p.z * d.z;
        A00 += 1.0f - d.x * d.x;
        A11 += 1.0f - d.y * d.y;
        A22 += 1.0f - d.z * d.z;
        A01 += -d.x * d.y;
        A02 += -d.x * d.z;
        A12 += -d.y * d.z;
        b0 += p.x - d.x * m;
        b1 += p.y - d.y * m;
        b2 += p.z - d.z * m;
    }
    // Gaussian elimination without row swaps, which suits this matrix because its pivots are
    // positive unless the lines are all parallel. The x axis and the line through (3,0,2) along y
    // give (3,0,1), midway between them.
    float e = A01 / A00;
    float f = A12 - e * A02;
    float g = (b1 - A01 * (b0 / A00)) / (A11 - e * A01);
    float h = A02 / A00;
    float l = (A12 - h * A01) / (A11 - e * A01);
    float z = ((b2 - A02 * (b0 / A00)) - f * g) / ((A22 - h * A02) - f * l);
    float x = (b0 / A00 - e * g) - (h - e * l) * z;
    float y = g - l * z;
    out = RtPoint(x, y, z);
}

bool RtRectsOverlap(float ax0, float ay0, float ax1, float ay1, float bx0, float by0, float bx1, float by1)
{
    return std::min(ay1, by1) >= std::max(ay0, by0) && std::max(ax0, bx0) <= std::min(ax1, bx1);
}

bool RtPointInRect2D(float x, float y, float x0, float y0, float x1, float y1)
{
    return x0 <= x && x <= x1 && y0 <= y && y <= y1;
}

bool RtSegmentsIntersect2D(bool collinearCounts, float ax, float ay, float bx, float by, float cx, float cy, float dx,
                           float dy)
{
    // Zero when the directions are parallel. Otherwise na / den and nb / den are the fractions
    // along A-B and C-D where the lines meet, and both must lie in 0..1. For (0,0)-(4,0) and
    // (1,-1)-(1,3), both are 4 / 16 = 0.25.
    float den = (dy - cy) * (bx - ax) - (dx - cx) * (by - ay);
    float na = (dx - cx) * (ay - cy) - (dy - cy) * (ax - cx);
    float nb = (ay - cy) * (bx - ax) - (ax - cx) * (by - ay);
    if (den != 0.0f) {
        float ua = na / den;
        float ub = nb / den;
        return ua >= 0.0f && ua <= 1.0f && ub >= 0.0f && ub <= 1.0f;
    }
    return collinearCounts && (na == 0.0f || nb == 0.0f);
}

bool RtSegmentIntersectsRect2D(float ax, float ay, float bx, float by, float x0, float y0, float x1, float y1)
{
    if (RtPointInRect2D(ax, ay, x0, y0, x1, y1) || RtPointInRect2D(bx, by, x0, y0, x1, y1))
        return true;
    float lx = std::min(x0, x1), ly = std::min(y0, y1);
    float hx = std::max(x0, x1), hy = std::max(y0, y1);
    // The four sides in order around the rectangle. Passing false below loses nothing for a
    // segment running along a side: it either has an end within the bounds or meets the two
    // perpendicular sides.
    const float edges[4][4] = {{lx, ly, hx, ly}, {hx, ly, hx, hy}, {hx, hy, lx, hy}, {lx, hy, lx, ly}};
    for (const auto& e : edges)
        if (RtSegmentsIntersect2D(false, ax, ay, bx, by, e[0], e[1], e[2], e[3]))
            return true;
    return false;
}
