/*
 * Converts rotations between quaternion, matrix and rotation-vector form and supplies the
 * quaternion arithmetic. A matrix becomes a quaternion by way of Euler angles, and a rotation
 * vector by way of that quaternion; the opposite directions are direct formulas. The functions
 * share no state, and the conversions and rotations expect unit quaternions from the caller.
 */
#include "base/RtQuaternion.h"

#include <cmath>

#include "base/RtEulerAngles.h"

namespace {
const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;
} // namespace

// A quarter turn about z has w = z = 0.7071, giving m[0] = m[4] = 0, m[1] = 1 and m[3] = -1, so
// the row vector (1,0,0) becomes (0,1,0). The diagonal relies on unit length.
void RtQuaternionToRotMatrix(RtRotMatrix& out, const RtQuaternion& q)
{
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    const float e = (y + y) * y;
    const float f = (z + z) * z;
    const float g = (x + x) * x;
    float* m = out.m;
    m[0] = (1.0f - e) - f;
    m[4] = (1.0f - f) - g;
    m[8] = (1.0f - g) - e;
    m[1] = (x * y + z * w) * 2.0f;
    m[3] = (x * y - z * w) * 2.0f;
    m[2] = (x * z - y * w) * 2.0f;
    m[6] = (x * z + y * w) * 2.0f;
    m[5] = (y * z + x * w) * 2.0f;
    m[7] = (y * z - x * w) * 2.0f;
}

// Builds one half-angle quaternion per axis and multiplies them as qx⊗qy⊗qz, which is the matrix
// product M(z)·M(y)·M(x). Changing that order changes the rotation.
void RtRotMatrixToQuaternion(const RtRotMatrix& M, RtQuaternion& out)
{
    static const int kXYZ[3] = {1, 2, 3};
    float ang[3];
    RtRotMatrixToEuler(ang, kXYZ, M);

    float s, c;
    sincosf(ang[2] * 0.5f, &s, &c);
    const RtQuaternion qz{c, 0.0f * s, 0.0f * s, s};
    sincosf(ang[1] * 0.5f, &s, &c);
    const RtQuaternion qy{c, 0.0f * s, s, 0.0f * s};
    sincosf(ang[0] * 0.5f, &s, &c);
    const RtQuaternion qx{c, s, 0.0f * s, 0.0f * s};

    RtQuaternion r;
    RtMultiplyQuaternion(r, qx, qy);
    RtMultiplyQuaternion(out, r, qz);
}

// The order of the factors counts: i⊗j gives k, while j⊗i gives -k, through the cross product.
void RtMultiplyQuaternion(RtQuaternion& out, const RtQuaternion& a, const RtQuaternion& b)
{
    const RtPoint av{a.x, a.y, a.z};
    const RtPoint bv{b.x, b.y, b.z};
    RtPoint c;
    RtCrossProduct(c, av, bv);
    RtQuaternion r;
    r.w = b.w * a.w - ((b.y * a.y + b.x * a.x) + b.z * a.z);
    r.x = (a.w * b.x + c.x) + b.w * a.x;
    r.y = (a.w * b.y + c.y) + b.w * a.y;
    r.z = (a.w * b.z + c.z) + b.w * a.z;
    out = r;
}

float RtQuaternionDot(const RtQuaternion& a, const RtQuaternion& b)
{
    return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w;
}

// The result is the same rotation, because each matrix term multiplies two components. Negating
// one key when RtQuaternionDot is below zero makes RtQuaternionSlerp take the short way.
void RtNegateQuaternion(RtQuaternion& out, const RtQuaternion& q)
{
    out = RtQuaternion{-q.w, -q.x, -q.y, -q.z};
}

// Equals the inverse only at unit length.
void RtConjugateQuaternion(RtQuaternion& out, const RtQuaternion& q)
{
    out = RtQuaternion{q.w, -q.x, -q.y, -q.z};
}

void RtScaleQuaternion(RtQuaternion& out, const RtQuaternion& q, float s)
{
    out = RtQuaternion{q.w * s, q.x * s, q.y * s, q.z * s};
}

void RtAddQuaternion(RtQuaternion& out, const RtQuaternion& a, const RtQuaternion& b)
{
    out = RtQuaternion{a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z};
}

void RtQuaternionSlerp(RtQuaternion& out, const RtQuaternion& a, const RtQuaternion& b,
                       float t)
{
    const RtQuaternion qa = a, qb = b;
    const float d = ((qa.x * qb.x + qa.y * qb.y) + qa.z * qb.z) + qb.w * qa.w;
    // This is sin(theta). For d = 0 and t = 0.5, theta is 90 degrees and both weights are 0.7071,
    // which keeps unit length.
    const float s = std::sqrt(1.0f - d * d);
    const float theta = std::acos(d);
    if (s > 0.0f) {
        const float wb = std::sin(t * theta) / s;
        const float wa = std::sin((1.0f - t) * theta) / s;
        out.w = qa.w * wa + qb.w * wb;
        out.x = qa.x * wa + qb.x * wb;
        out.y = qa.y * wa + qb.y * wb;
        out.z = qa.z * wa + qb.z * wb;
    } else {
        // Equal keys, or |d| pushed past 1 by rounding (s is then NaN).
        out = qa;
    }
}

// Computes v + w·t + qv×t with t = 2·qv×v, equal to q·v·q* for a unit q without two full
// quaternion products.
RtPoint RtQuaternionRotate(const RtPoint& v, const RtQuaternion& q)
{
    const RtPoint qv{q.x, q.y, q.z};
    RtPoint t;
    RtCrossProduct(t, qv, v);
    t.x *= 2.0f;
    t.y *= 2.0f;
    t.z *= 2.0f;
    RtPoint u;
    RtCrossProduct(u, qv, t);
    return RtPoint{(q.w * t.x + v.x) + u.x, (q.w * t.y + v.y) + u.y, (q.w * t.z + v.z) + u.z};
}

void RtRotMatrixToRotationVector(const RtRotMatrix& M, RtPoint& out)
{
    RtQuaternion q;
    RtRotMatrixToQuaternion(M, q);
    const float n = std::sqrt(q.z * q.z + (q.x * q.x + q.y * q.y));
    float a = std::atan2(n, q.w);
    // atan2 gives the half angle, as n is the sine part. With w = -0.5 and n = 0.866 the doubled
    // angle is 4.189, which wraps to -2.094: the same turn the other way round.
    a = a + a;
    if (a > kPi)
        a = a - kTwoPi;
    else if (a < -kPi)
        a = a + kTwoPi;
    // Avoids dividing by a tiny n. Near w = 1 the angle is about 2n, so the quotient tends to
    // twice the vector part.
    if (double(n) > 0.001) {
        out.x = (q.x * a) / n;
        out.y = (q.y * a) / n;
        out.z = (q.z * a) / n;
    } else {
        out.x = q.x * 2.0f;
        out.y = q.y * 2.0f;
        out.z = q.z * 2.0f;
    }
}

void RtRotationVectorToRotMatrix(RtRotMatrix& out, const RtPoint& v)
{
    const float theta = std::sqrt(v.z * v.z + (v.x * v.x + v.y * v.y));
    // A zero vector has no axis to divide out; written this way, the test also catches NaN.
    if (!(theta > 0.0f)) {
        out = RtRotMatrix(1.0f);
        return;
    }
    float s, c;
    sincosf(theta, &s, &c);
    const float ux = v.x / theta, uy = v.y / theta, uz = v.z / theta;
    // Rodrigues' formula: cosine on the diagonal, (1 - c) times the axis products, and sine terms
    // with opposite signs across it. Angles beyond pi work too, as sine and cosine repeat.
    const float k = 1.0f - c;
    float* m = out.m;
    m[0] = (ux * k) * ux + c;
    m[4] = (uy * k) * uy + c;
    m[8] = (k * uz) * uz + c;
    m[1] = (ux * k) * uy + uz * s;
    m[3] = (ux * k) * uy - uz * s;
    m[2] = (ux * k) * uz - uy * s;
    m[6] = (ux * k) * uz + uy * s;
    m[5] = (uy * k) * uz + ux * s;
    m[7] = (uy * k) * uz - ux * s;
}
