/*
 * Evaluates the spline for rigid transforms. One key is returned as it is, two are interpolated
 * and three share one quadratic; from four on, the segment holding x picks four neighbouring keys
 * and blends the two quadratics through them.
 */
#include "base/RtCatmullRomSpline.h"

#include <algorithm>

#include "base/RtInterpolate.h"

template <>
void RtCatmullRomSpline<RtCoordSystem>::evaluate(RtCoordSystem& out, float x) const
{
    const int n = keys ? std::min(knots.count, keys->count) : 0;
    if (n == 0)
        return;
    const RtCoordSystem* K = keys->data;
    const float* t = knots.data;
    if (n == 1) {
        out = K[0];
        return;
    }
    if (n == 2) {
        RtInterpolateCoordSystem(out, K[0], K[1], (x - t[0]) / (t[1] - t[0]));
        return;
    }
    if (n == 3) {
        RtInterpolateCoordSystem3(out, K[0], K[1], K[2], t[0], t[1], t[2], x);
        return;
    }

    // The segment of keys i - 1 to i + 2; at a knot two segments share,
    // the later one.
    int i;
    // With knots 0, 1, 2, 3, 4, 5 and x = 2.5, upper_bound stops at index 3, so i = 2 and keys 1
    // to 4 are used.
    if (x <= t[2])
        i = 1;
    else if (x >= t[n - 3])
        i = n - 3;
    else
        i = int(std::upper_bound(t + 2, t + n - 3, x) - t) - 1;

    const int a = i - 1, b = i, c = i + 1, d = i + 2;
    if (x < t[b]) {
        RtInterpolateCoordSystem3(out, K[a], K[b], K[c], t[a], t[b], t[c], x);
        return;
    }
    if (x > t[c]) {
        RtInterpolateCoordSystem3(out, K[b], K[c], K[d], t[b], t[c], t[d], x);
        return;
    }
    // Weight 0 at t[b] and 1 at t[c] makes neighbouring segments meet at the shared key.
    RtCoordSystem q, r;
    RtInterpolateCoordSystem3(q, K[a], K[b], K[c], t[a], t[b], t[c], x);
    RtInterpolateCoordSystem3(r, K[b], K[c], K[d], t[b], t[c], t[d], x);
    adjust(q, x);
    adjust(r, x);
    RtInterpolateCoordSystem(out, q, r, (x - t[b]) / (t[c] - t[b]));
}
