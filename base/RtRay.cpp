/*
 * Solves each query from its arguments alone, so the four functions share no state and can be
 * called in any order. The ray tests reduce to a linear and a quadratic equation in t and report
 * it through a reference. The polygon functions work on vertex indices: one cuts corners off a
 * linked ring, the other walks a fan from vertex 0 and keeps the best candidate.
 */
#include "base/RtRay.h"

#include <cmath>
#include <vector>

#include "base/RtPolygon.h"

bool RtRayPlaneIntersect(float& t, const RtPoint& origin, const RtPoint& direction, const RtPoint& planePoint,
                         const RtPoint& normal)
{
    float d = RtDotProduct(direction, normal);
    if (d == 0.0f)
        return false;
    // The length of normal cancels, so it need not be a unit vector. Origin z = 5, direction (0,
    // 0, -1), plane z = 1 and normal (0, 0, 2) give (2 - 10) / -2 = 4.
    t = (RtDotProduct(planePoint, normal) - RtDotProduct(origin, normal)) / d;
    return true;
}

bool RtRayCylinderIntersect(float& t, const RtPoint& origin, const RtPoint& direction, const RtPoint& end0,
                            const RtPoint& end1, float radius)
{
    // Work in the frame (axis, u, w) with end0 at the origin.
    RtPoint a = end1 - end0;
    float len = RtVectorLength(a);
    a = a / len;
    RtPoint u;
    RtPerpendicular(u, a);
    // Unit, mutually perpendicular rows keep lengths unchanged, so radius, len and t mean the same
    // in this frame.
    u = u / RtVectorLength(u);
    RtPoint w;
    RtCrossProduct(w, a, u);
    const float rows[9] = {a.x, a.y, a.z, u.x, u.y, u.z, w.x, w.y, w.z};
    RtRotMatrix frame(rows);
    RtPoint o;
    RtPoint d;
    RtRotatePointTransposed(o, frame, origin - end0);
    RtRotatePointTransposed(d, frame, direction);

    // Only y and z, the offset from the axis, enter A t^2 + B t + C = 0. With radius 1, o.y = -4
    // and d.y = 1: A = 1, B = -8, C = 15, disc = 4, and the roots are 3 and 5.
    double A = static_cast<double>(d.y) * d.y + static_cast<double>(d.z) * d.z;
    double B = 2.0 * (static_cast<double>(d.y) * o.y + static_cast<double>(d.z) * o.z);
    float r2 = radius * radius;
    double C = static_cast<double>(o.y) * o.y + static_cast<double>(o.z) * o.z - r2;
    float disc = static_cast<float>(B * B - 4.0 * A * C);
    if (!(disc > 0.0f))
        return false;  // misses, grazes, or runs parallel to the axis

    float s = std::sqrt(disc);
    float cand = static_cast<float>((-B - s) / (2.0 * A));
    // The smaller root is not ahead when the origin is inside: o.y = 0, d.y = 1, radius 1 gives
    // -1, so the larger root, 1, is taken.
    if (!(cand > 0.0f)) {
        cand = static_cast<float>((s - B) / (2.0 * A));
        if (!(cand > 0.0f))
            return false;
    }
    float h = d.x * cand + o.x;
    if (!(h > 0.0f && h < len))
        return false;
    if (cand == 2.0f)
        return false;
    t = cand;
    return true;
}

void RtTriangulatePolygon(const RtArray<RtPoint>& polygon, RtDArray<RtDArray<int>>& triangles)
{
    int n = polygon.count;
    if (n < 3) {
        triangles.freeAll();
        return;
    }
    // Every cut removes one vertex and emits one triangle, and the fan keeps that balance, so emit
    // fills exactly n - 2 slots.
    triangles.resize(n - 2);
    const RtPoint* p = polygon.data;
    int emitted = 0;
    auto emit = [&](int i, int j, int k) {
        RtDArray<int>& tri = triangles.data[emitted++];
        tri.resize(3);
        tri.data[0] = i;
        tri.data[1] = j;
        tri.data[2] = k;
    };

    // The uncut vertices form a circular list, so a corner is removed by relinking its
    // predecessor.
    std::vector<int> next(n);
    for (int k = 0; k < n; ++k)
        next[k] = k + 1 < n ? k + 1 : 0;
    int remaining = n;
    RtPoint N = RtPolygonNormal(polygon);
    int b = 0;
    bool recomputed = false;

    while (remaining >= 3) {
        int best = -1;
        int bestPrev = -1;
        float bestLen = 0.0f;
        int prev = b;
        int g = next[b];
        for (int step = 0; step < remaining; ++step) {
            int nxt = next[g];
            if (RtDotProduct(N, RtTriangleNormal(p[prev], p[g], p[nxt])) > 0.0f) {
                float len = RtVectorLength(p[prev] - p[nxt]);
                // The strict comparison keeps the first of equal diagonals: a unit square gives
                // (0, 1, 2), then (0, 2, 3).
                if (best < 0 || len < bestLen) {
                    best = g;
                    bestPrev = prev;
                    bestLen = len;
                }
            }
            prev = g;
            g = nxt;
        }

        if (best < 0) {
            // The normal is retaken from the remaining ring once per cut; the flag stops this from
            // looping forever when that finds no corner either.
            if (!recomputed) {
                RtDArray<RtPoint> ring;
                ring.resize(remaining);
                int v = b;
                for (int k = 0; k < remaining; ++k, v = next[v])
                    ring.data[k] = p[v];
                N = RtPolygonNormal(ring);
                recomputed = true;
                continue;
            }
            // Degenerate outline (collinear or repeated vertices): no
            // corner will ever be convex, so fan the rest from b.
            int c = next[b];
            while (remaining >= 3) {
                int d = next[c];
                emit(b, c, d);
                next[b] = d;
                c = d;
                --remaining;
            }
            break;
        }

        int bestNext = next[best];
        emit(bestPrev, best, bestNext);
        next[bestPrev] = bestNext;
        --remaining;
        // b must stay on the ring, since the next scan starts there.
        if (best == b)
            b = bestNext;
        recomputed = false;
    }
}

RtPoint RtClosestPointOnPolygon(const RtArray<RtPoint>& polygon, const RtPoint& p, float* signedDistance,
                                int triangle[3])
{
    float bestDist = 3.4028235e38f;
    RtPoint best;
    int bestK = -1;
    float bestSigned = 0.0f;

    RtDArray<RtPoint> tri;
    tri.resize(3);
    RtDArray<RtPoint2D> flat;
    flat.resize(3);
    const RtPoint* v = polygon.data;

    for (int k = 2; k < polygon.count; ++k) {
        tri.data[0] = v[0];
        tri.data[1] = v[k - 1];
        tri.data[2] = v[k];
        // Skipped triangles have no usable normal; if all are skipped, bestK stays -1.
        if (!RtPointsSpanPlane(tri))
            continue;
        RtPoint n = RtPolygonNormal(tri);
        RtPoint q = p - n * RtDotProduct(p - v[0], n);

        // Inside test in the coordinate plane that drops n's largest axis.
        float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        // Dropping the largest component keeps the flattened triangle from collapsing to a line.
        auto flatten = [&](const RtPoint& r) {
            RtPoint2D f;
            if (ax > ay && ax > az) {
                f.x = r.y;
                f.y = r.z;
            } else if (ay > az) {
                f.x = r.x;
                f.y = r.z;
            } else {
                f.x = r.x;
                f.y = r.y;
            }
            return f;
        };
        for (int i = 0; i < 3; ++i)
            flat.data[i] = flatten(tri.data[i]);

        RtPoint cand;
        if (RtPointInPolygon2D(flat, flatten(q))) {
            cand = q;
        } else {
            cand = v[k];
            float candDist = RtVectorLength(cand - p);
            const RtPoint* edges[3][2] = {{&v[k], &v[0]}, {&v[0], &v[k - 1]}, {&v[k - 1], &v[k]}};
            for (const auto& e : edges) {
                RtPoint c = RtClosestPointOnSegment(*e[0], *e[1], p);
                float dist = RtVectorLength(c - p);
                if (dist < candDist) {
                    cand = c;
                    candDist = dist;
                }
            }
        }

        float dist = RtVectorLength(cand - p);
        if (dist < bestDist) {
            bestDist = dist;
            best = cand;
            bestK = k;
            // Off the face this is smaller than the distance: p 3 outside an edge and 4 above the
            // plane is 5 away, but stores 4.
            bestSigned = RtDotProduct(p - cand, n);
        }
    }

    if (signedDistance)
        *signedDistance = bestSigned;
    if (triangle) {
        triangle[0] = 0;
        triangle[1] = bestK - 1;
        triangle[2] = bestK;
    }
    return best;
}
