/*
 * Blends rotations and rigid transforms between two or three keys, and evaluates a parabola and a
 * table curve. Rotations are made relative to one key, turned into a rotation vector, scaled or
 * weighted there, then turned back and multiplied onto that key. The transform functions split
 * each key into rotation and translation, pass the rotation to the matrix functions and blend the
 * translation per axis. The setInterpolated members forward to the free functions with *this as
 * the output.
 */
#include "base/RtInterpolate.h"

#include <cmath>
#include <limits>

#include "base/RtPoint.h"
#include "base/RtQuaternion.h"

float RtParabolaValue(float t0, float y0, float t1, float y1, float t2, float y2, float t)
{
    // D factors as (t0 - t1)(t0 - t2)(t1 - t2), the common denominator of the three Lagrange
    // terms. For the keys (0, 0), (1, 1), (2, 4) it is -2, which gives A = 1, B = 0 and C = 0, so
    // t = 3 yields 9.
    const float D = (t1 * t2 - ((t1 + t2) - t0) * t0) * (t1 - t2);
    const float A = (((t1 - t2) * y0 + (t2 - t0) * y1) + (t0 - t1) * y2) / D;
    const float B =
        (((t0 * t0 - t2 * t2) * y1 + (t2 * t2 - t1 * t1) * y0) + (t1 * t1 - t0 * t0) * y2) / D;
    const float C = (((t0 * t1) * (t0 - t1)) * y2 +
                     (y1 * ((t2 * t0) * (t2 - t0)) + y0 * ((t1 - t2) * (t1 * t2)))) /
                    D;
    return C + (t * (A * t) + B * t);
}

float RtEvalInvertedTableCurve(const RtDArray<float>& table, float x)
{
    const int n = table.count;
    if (n <= 0 || !table.data || std::isnan(x))
        return std::numeric_limits<float>::quiet_NaN();
    // Outside [0, 1] the sample index would leave the table.
    if (x < 0.0f)
        x = 0.0f;
    else if (x > 1.0f)
        x = 1.0f;
    // With 5 samples and x = 0.3, s is 1.2, so i = 1, f = 0.2 and the blend is 0.2 of sample 2
    // plus 0.8 of sample 1.
    const float s = float(n - 1) * x;
    int i = int(s);
    // float(n - 1) can round up for a very large table, so the index is bounded again.
    if (i > n - 1)
        i = n - 1;
    const float f = s - float(i);
    const float lo = table.data[i];
    // At x = 1 the index is already the last sample; reusing lo avoids reading past the end.
    const float hi = (i + 1 < n) ? table.data[i + 1] : lo;
    return 1.0f - (f * hi + (1.0f - f) * lo);
}

void RtInterpolateRotMatrix(RtRotMatrix& out, const RtRotMatrix& a, const RtRotMatrix& b,
                            float t)
{
    // The copy keeps the last product's right operand apart from out when out is a.
    const RtRotMatrix ka = a;
    RtRotMatrix P;
    P.setTranspose(ka);
    RtMultiplyRotMatrix(P, b, P);
    RtPoint r;
    RtRotMatrixToRotationVector(P, r);
    // Scaling the vector scales the angle about a fixed axis: a relative turn of 90 degrees at t =
    // 0.5 becomes 45.
    r.x = r.x * t;
    r.y = r.y * t;
    r.z = r.z * t;
    RtRotationVectorToRotMatrix(P, r);
    RtMultiplyRotMatrix(out, P, ka);
}

void RtInterpolateRotMatrix3(RtRotMatrix& out, const RtRotMatrix& r0, const RtRotMatrix& r1,
                             const RtRotMatrix& r2, float t0, float t1, float t2, float t)
{
    const RtRotMatrix k1 = r1;
    RtRotMatrix inv1;
    inv1.setTranspose(k1);
    RtRotMatrix D0, D2;
    RtMultiplyRotMatrix(D0, r0, inv1);
    RtMultiplyRotMatrix(D2, r2, inv1);
    RtPoint q0, q2;
    RtRotMatrixToRotationVector(D0, q0);
    RtRotMatrixToRotationVector(D2, q2);

    const float alpha = t0 - t1;
    const float delta = t - t1;
    const float beta = t2 - t1;
    // The times are taken relative to t1, where the middle key's own rotation vector is zero, so
    // just two Lagrange weights are needed. For times 0, 1, 2 and t = 1.5, gamma is -2, w2 is
    // 0.375 and w0 is -0.125. At t = t1 both weights vanish and the result is r1.
    const float gamma = (alpha * beta) * (beta - alpha);
    const float w2 = ((alpha * delta) * (delta - alpha)) / gamma;
    const float w0 = ((beta * delta) * (beta - delta)) / gamma;
    const RtPoint r{q2.x * w2 + q0.x * w0, q2.y * w2 + q0.y * w0, q2.z * w2 + q0.z * w0};
    RtRotMatrix P;
    RtRotationVectorToRotMatrix(P, r);
    RtMultiplyRotMatrix(out, P, k1);
}

// The keys are read before out is reset, so out may be one of them.
void RtInterpolateCoordSystem(RtCoordSystem& out, const RtCoordSystem& a,
                              const RtCoordSystem& b, float t)
{
    RtRotMatrix ra, rb, r;
    a.getRotation(ra);
    b.getRotation(rb);
    RtPoint ta, tb;
    a.getTranslation(ta);
    b.getTranslation(tb);
    RtInterpolateRotMatrix(r, ra, rb, t);
    const RtPoint tr{(tb.x - ta.x) * t + ta.x, (tb.y - ta.y) * t + ta.y,
                     (tb.z - ta.z) * t + ta.z};
    out = RtCoordSystem(1.0f);
    out.setRotation(r);
    out.setTranslation(tr);
}

void RtInterpolateCoordSystem3(RtCoordSystem& out, const RtCoordSystem& k0,
                               const RtCoordSystem& k1, const RtCoordSystem& k2, float t0,
                               float t1, float t2, float t)
{
    RtRotMatrix r0, r1, r2, r;
    k0.getRotation(r0);
    k1.getRotation(r1);
    k2.getRotation(r2);
    RtPoint p0, p1, p2;
    k0.getTranslation(p0);
    k1.getTranslation(p1);
    k2.getTranslation(p2);
    RtInterpolateRotMatrix3(r, r0, r1, r2, t0, t1, t2, t);
    const RtPoint tr{RtParabolaValue(t0, p0.x, t1, p1.x, t2, p2.x, t),
                     RtParabolaValue(t0, p0.y, t1, p1.y, t2, p2.y, t),
                     RtParabolaValue(t0, p0.z, t1, p1.z, t2, p2.z, t)};
    // The reset comes before the two setters, as it would wipe out what they write.
    out = RtCoordSystem(1.0f);
    out.setRotation(r);
    out.setTranslation(tr);
}

RtRotMatrix& RtRotMatrix::setInterpolated(const RtRotMatrix& a, const RtRotMatrix& b, float t) {
    RtInterpolateRotMatrix(*this, a, b, t);
    return *this;
}

RtRotMatrix& RtRotMatrix::setInterpolated(const RtRotMatrix& r0, const RtRotMatrix& r1,
                                          const RtRotMatrix& r2, float t0, float t1, float t2,
                                          float t) {
    RtInterpolateRotMatrix3(*this, r0, r1, r2, t0, t1, t2, t);
    return *this;
}

RtCoordSystem& RtCoordSystem::setInterpolated(const RtCoordSystem& a, const RtCoordSystem& b,
                                              float t) {
    RtInterpolateCoordSystem(*this, a, b, t);
    return *this;
}

RtCoordSystem& RtCoordSystem::setInterpolated(const RtCoordSystem& k0, const RtCoordSystem& k1,
                                              const RtCoordSystem& k2, float t0, float t1,
                                              float t2, float t) {
    RtInterpolateCoordSystem3(*this, k0, k1, k2, t0, t1, t2, t);
    return *this;
}
