/*
 * Converts between rotation matrices and angles about three axes taken in a given order, and
 * picks, among the triples that describe the same rotation, the one close to a reference. Where an
 * order is passed, angles are stored by axis, in slot id - 1, while the search for the nearest
 * triple works by position in the order; the functions around it translate both ways.
 * isolateAxisRotation() chains the steps: matrix to angles, nearest triples, and back to a matrix.
 * The search method is a process-wide setting.
 */
#include "base/RtEulerAngles.h"

#include <cmath>
#include <cstdlib>

#include "base/RtCoordSystem.h"

namespace {

const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;
const float kHalfPi = 1.5707964f;
// Whole turns are computed in double and rounded to float once, which keeps the error small for
// angles many turns away.
const double kTwoPiD = 6.283185307179586;

// Used by the calls that take no mode, and through them by isolateAxisRotation(), so a change
// affects those callers too.
int gNearestEulerMode = 1;

bool validAxisId(int id) { return id >= 1 && id <= 3; }

// Neighbours must differ, but the first and third axis may be the same: {1,2,1} passes, {1,1,2}
// does not.
bool validOrder(const int order[3])
{
    return validAxisId(order[0]) && validAxisId(order[1]) && validAxisId(order[2]) &&
           order[0] != order[1] && order[1] != order[2];
}

// Elementary rotation about one axis id; an unknown id gives the identity.
RtRotMatrix elementary(int id, float a)
{
    // Elements are stored row by row. For id 3 and a quarter turn the first row becomes (0, 1, 0),
    // the image of the x axis when points are row vectors.
    RtRotMatrix r(1.0f);
    if (!validAxisId(id))
        return r;
    float s, c;
    sincosf(a, &s, &c);
    float* m = r.m;
    switch (id) {
    case 1:
        m[4] = c; m[5] = s;
        m[7] = -s; m[8] = c;
        break;
    case 2:
        m[0] = c; m[2] = -s;
        m[6] = s; m[8] = c;
        break;
    default:
        m[0] = c; m[1] = s;
        m[3] = -s; m[4] = c;
        break;
    }
    return r;
}

float wrapToReference(float reference, float c)
{
    // Adds the whole turns that bring c within half a turn of the reference. Reference 6.0 and c
    // 0.0: 6.0 / 6.283 + 0.5 is 1.45, so one turn is added and the result is 6.283.
    float d = reference - c;
    float q = float(double(d) / kTwoPiD);
    float n = std::floor(q + 0.5f);
    return float(double(n) * kTwoPiD + double(c));
}

// Sign of sin a by the same wrapping as RtAngleCosineSign: 0 at 0 and -pi.
int angleSineSign(float a)
{
    // The angle is first brought to within half a turn of zero: 4.0 becomes about -2.28, which
    // gives -1.
    float q = std::floor(float((0.0 - double(a)) / kTwoPiD) + 0.5f);
    float w = float(double(q) * kTwoPiD + double(a));
    if (w > 0.0f)
        return 1;
    if (w < 0.0f && w > -kPi)
        return -1;
    return 0;
}

// Both methods on triples already in order positions; false for an unknown
// method. B is the other triple of the same rotation: (a0 + pi, pi - a1,
// a2 + pi) for three different axes, but (a0 + pi, -a1, a2 + pi) when the
// first axis is repeated, since turning the outer axis by pi reverses the
// middle rotation there rather than mirroring it. Method 1 then switches only
// when the middle angles' sines have opposite signs (a zero middle angle, the
// identity's, must not send the outer angles half a turn away).
bool nearestOrdered(int mode, float out[3], const float r[3], const float a[3],
                    bool repeated)
{
    const float A[3] = {a[0], a[1], a[2]};
    const float B[3] = {a[0] + kPi, repeated ? -a[1] : kPi - a[1], a[2] + kPi};
    if (mode == 0) {
        // Method 0 wraps each angle of both triples towards the reference and compares the sums of
        // squared distances; a tie keeps the triple as given. For reference (0, 0, 0), three
        // different axes and (3.1, 3.0, 3.1), the other triple wraps to about (-0.04, 0.14, -0.04)
        // and wins.
        float wa[3], wb[3];
        float da = 0.0f, db = 0.0f;
        for (int n = 0; n < 3; ++n) {
            wa[n] = RtNearestAngle(r[n], A[n]);
            wb[n] = RtNearestAngle(r[n], B[n]);
        }
        for (int n = 0; n < 3; ++n) {
            da += (wa[n] - r[n]) * (wa[n] - r[n]);
            db += (wb[n] - r[n]) * (wb[n] - r[n]);
        }
        const float* pick = (da <= db) ? wa : wb;
        for (int n = 0; n < 3; ++n)
            out[n] = pick[n];
        return true;
    }
    if (mode == 1) {
        // Method 1 looks at the middle angle alone. With three different axes the two triples'
        // middle angles have opposite cosines, so signs that cancel call for the other triple:
        // reference 0 and middle angle 3.0 give 1 and -1, and pi - 3.0 = 0.14 is taken.
        const bool other = repeated
                               ? angleSineSign(r[1]) * angleSineSign(a[1]) < 0
                               : RtAngleCosineSign(r[1]) + RtAngleCosineSign(a[1]) == 0;
        const float* pick = other ? B : A;
        // Collected apart, so that out may be the same array as the reference.
        float res[3];
        for (int n = 0; n < 3; ++n)
            res[n] = wrapToReference(r[n], pick[n]);
        for (int n = 0; n < 3; ++n)
            out[n] = res[n];
        return true;
    }
    return false;
}

bool hasThree(const RtArray<float>& a) { return a.count >= 3 && a.data; }
bool hasThree(const RtArray<int>& a) { return a.count >= 3 && a.data; }

} // namespace

void RtEulerToRotMatrix(RtRotMatrix& out, const float angles[3], const int order[3])
{
    const float a[3] = {angles[0], angles[1], angles[2]};
    const int o[3] = {order[0], order[1], order[2]};
    // The slot is read for a valid id alone, because id - 1 would otherwise index outside the
    // three angles. An unknown id then contributes the identity.
    RtRotMatrix r = elementary(o[0], validAxisId(o[0]) ? a[o[0] - 1] : 0.0f);
    for (int n = 1; n < 3; ++n) {
        RtRotMatrix e = elementary(o[n], validAxisId(o[n]) ? a[o[n] - 1] : 0.0f);
        RtMultiplyRotMatrix(r, e, r);
    }
    out = r;
}

void RtEulerToRotMatrixArrays(RtRotMatrix& out, const RtDArray<float>& angles,
                              const RtDArray<int>& order)
{
    // Too few angles or axes give the identity, so out is set in either case.
    if (!hasThree(angles) || !hasThree(order)) {
        out = RtRotMatrix(1.0f);
        return;
    }
    RtEulerToRotMatrix(out, angles.data, order.data);
}

RtRotMatrix& RtEulerToRotMatrix(RtRotMatrix& out, const RtPoint& angles,
                                const RtDArray<int>& order)
{
    RtDArray<float> a;
    a.resize(3);
    a.data[0] = angles.x;
    a.data[1] = angles.y;
    a.data[2] = angles.z;
    RtEulerToRotMatrixArrays(out, a, order);
    return out;
}

void RtRotMatrixToEuler(float angles[3], const int order[3], const RtRotMatrix& rot)
{
    // An order that cannot be used gives three zeros, not an error.
    if (!validOrder(order)) {
        angles[0] = angles[1] = angles[2] = 0.0f;
        return;
    }
    const int a = order[0], b = order[1], c = order[2];
    const int i = a - 1, j = b - 1, k = c - 1;
    float M[3][3];
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            M[r][s] = rot.m[3 * r + s];

    float first, middle, third;
    if (a == c) {
        // The remaining axis: the indices 0, 1 and 2 add up to 3, so i = 0 and j = 1 leave 2.
        const int g = 3 - i - j;
        const float h = M[i][g], y = M[i][j], x = M[i][i];
        const float s = std::sqrt(h * h + y * y);
        // s is a root and not negative, so the middle angle lies between 0 and pi here; in the
        // branch for three axes it lies between -pi/2 and pi/2. The sign change further down can
        // still mirror it.
        middle = std::atan2(s, x);
        if (double(x) >= 0.70711) {
            float t = std::atan2(M[j][g] - M[g][j], M[j][j] + M[g][g]);
            first = (s != 0.0f) ? std::atan2(y, -h) : t * 0.5f;
            third = t - first;
        } else if (double(x) <= -0.70711) {
            float t = std::atan2(M[j][g] + M[g][j], M[j][j] - M[g][g]);
            first = (s != 0.0f) ? std::atan2(y, -h) : t * 0.5f;
            third = first - t;
        } else {
            first = std::atan2(M[i][j], -M[i][g]);
            third = std::atan2(M[j][i], M[g][i]);
        }
    } else {
        // For axes in cyclic order, p is the sine of the middle angle, and x and -y are its cosine
        // times the cosine and sine of the first angle.
        const float x = M[k][k], y = M[k][j], p = M[k][i];
        const float s = std::sqrt(x * x + y * y);
        middle = std::atan2(p, s);
        // Near a middle angle of a quarter turn, the first and third axes almost coincide and the
        // entries holding them apart shrink towards zero. What stays well determined is their sum
        // t, so the third angle is derived from it. At s == 0 any split gives the same rotation,
        // and t is halved: 0.8 becomes 0.4 and 0.4.
        if (double(p) >= 0.70711) {
            float t = std::atan2(M[i][j] + M[j][k], M[j][j] - M[i][k]);
            first = (s != 0.0f) ? std::atan2(-y, x) : t * 0.5f;
            third = t - first;
        } else if (double(p) <= -0.70711) {
            float t = std::atan2(-(M[i][j] - M[j][k]), M[j][j] + M[i][k]);
            first = (s != 0.0f) ? std::atan2(-y, x) : t * 0.5f;
            third = first - t;
        } else {
            first = std::atan2(-M[k][j], M[k][k]);
            third = std::atan2(-M[j][i], M[i][i]);
        }
    }
    // The formulas hold for a second axis that follows the first cyclically, as in 1-2, 2-3 and
    // 3-1. In the opposite sense, such as {1,3,2}, each rotation appears reversed, so the signs
    // are turned.
    if (b != (a % 3) + 1) {
        first = -first;
        middle = -middle;
        third = -third;
    }
    angles[a - 1] = first;
    angles[b - 1] = middle;
    angles[c - 1] = third;
}

void RtNearestEulerAnglesWithMode(int mode, float out[3], const float reference[3],
                                  const float angles[3], const int order[3])
{
    // Without a usable order there is no other triple to consider, and the angles pass through
    // unchanged.
    if (!validOrder(order)) {
        const float a[3] = {angles[0], angles[1], angles[2]};
        for (int n = 0; n < 3; ++n)
            out[n] = a[n];
        return;
    }
    float r[3], a[3], res[3];
    for (int n = 0; n < 3; ++n) {
        // From axis slots to order positions: for order {3,1,2}, r[0] is reference[2]. The last
        // loop reverses this.
        r[n] = reference[order[n] - 1];
        a[n] = angles[order[n] - 1];
    }
    // A mode other than 0 or 1 is no error; the angles come back as they were.
    if (!nearestOrdered(mode, res, r, a, order[0] == order[2])) {
        for (int n = 0; n < 3; ++n)
            res[n] = a[n];
    }
    for (int n = 0; n < 3; ++n)
        out[order[n] - 1] = res[n];
}

void RtNearestEulerAngles(float out[3], const float reference[3], const float angles[3],
                          const int order[3])
{
    RtNearestEulerAnglesWithMode(gNearestEulerMode, out, reference, angles, order);
}

void RtNearestEulerAnglesArrays(RtDArray<float>& out, const RtDArray<float>& reference,
                                const RtDArray<float>& angles, const RtDArray<int>& order)
{
    // Short input leaves out untouched, so a caller cannot count on it being filled.
    if (!hasThree(reference) || !hasThree(angles) || !hasThree(order))
        return;
    // A local result allows out to be one of the input arrays. An array longer than three keeps
    // its further elements.
    float res[3];
    RtNearestEulerAngles(res, reference.data, angles.data, order.data);
    if (out.count < 3)
        out.resize(3);
    for (int n = 0; n < 3; ++n)
        out.data[n] = res[n];
}

void RtNearestEulerAnglesArrays(RtDArray<float>& out, const RtDArray<float>& reference,
                                const RtDArray<float>& angles)
{
    if (!hasThree(reference) || !hasThree(angles))
        return;
    float res[3];
    // Without an order, the slots themselves are taken as order positions, with three different
    // axes. Unlike the version with an order, an unknown mode leaves out unchanged.
    if (!nearestOrdered(gNearestEulerMode, res, reference.data, angles.data, false))
        return;
    if (out.count < 3)
        out.resize(3);
    for (int n = 0; n < 3; ++n)
        out.data[n] = res[n];
}

void RtSetNearestEulerMode(int mode) { gNearestEulerMode = mode; }

int RtGetNearestEulerMode() { return gNearestEulerMode; }

float RtNearestAngle(float reference, float angle)
{
    // Far-off angles are first brought close in one step; whole-turn steps
    // alone would take ages, or never finish once 2*pi is below the angle's
    // resolution.
    if (std::isfinite(angle) && std::isfinite(reference) &&
        std::fabs(double(angle) - double(reference)) > 1.0e4) {
        double turns = std::floor((double(reference) - double(angle)) / kTwoPiD + 0.5);
        angle = float(double(angle) + turns * kTwoPiD);
    }
    // Ends within pi of the reference: 7.0 near 0 becomes about 0.717. With a finite reference, an
    // infinite angle stops at the break, and NaN fails both comparisons and is returned as it is.
    while (angle > reference + kPi) {
        float next = angle - kTwoPi;
        if (next == angle)
            break;
        angle = next;
    }
    while (angle < reference - kPi) {
        float next = angle + kTwoPi;
        if (next == angle)
            break;
        angle = next;
    }
    return angle;
}

int RtAngleCosineSign(float a)
{
    // Wrapped to around zero, the angle has a positive cosine within a quarter turn and a negative
    // one beyond: 6.0 becomes -0.28 and gives 1, while 3.0 gives -1. Zero is left for an exact
    // quarter turn in float, and for NaN.
    float q = std::floor(float((0.0 - double(a)) / kTwoPiD) + 0.5f);
    float w = float(double(q) * kTwoPiD + double(a));
    if (w > -kHalfPi && w < kHalfPi)
        return 1;
    if (w < -kHalfPi || w > kHalfPi)
        return -1;
    return 0;
}

float RtAngleFromSine(float s, float c)
{
    // Rounding can push a computed sine slightly past 1, where asin would answer NaN.
    if (s > 1.0f)
        s = 1.0f;
    else if (s < -1.0f)
        s = -1.0f;
    float a = std::asin(s);
    // asin covers the half circle with a non-negative cosine; the sign of c selects the mirrored
    // angle. A sine of 0.5 gives 0.524, or 2.618 when c is negative. The result is not wrapped and
    // reaches 3*pi/2 for a sine of -1.
    return (c < 0.0f) ? kPi - a : a;
}

float RtAtan2(float* out, float y, float x)
{
    *out = std::atan2(y, x);
    return *out;
}

void RtRotMatrix::getEulerAngles(float angles[3], const int order[3]) const
{
    RtRotMatrixToEuler(angles, order, *this);
}

void RtCoordSystem::getEulerAngles(float angles[3], const int order[3]) const
{
    RtRotMatrix r;
    getRotation(r);
    RtRotMatrixToEuler(angles, order, r);
}

void RtRotMatrix::isolateAxisRotation(RtAxis axis)
{
    // Each order starts with the axis to be kept, so the two angles to be dropped are the middle
    // and the third.
    static const int kOrders[3][3] = {{1, 3, 2}, {2, 1, 3}, {3, 2, 1}};
    const int ax = int(axis);
    if (ax < 0 || ax > 2)
        std::abort();
    const int* order = kOrders[ax];

    float angles[3];
    RtRotMatrixToEuler(angles, order, *this);

    // Two references are tried, the axis's own angle and that angle plus half a turn, both with
    // zeros for the other axes. Which triple each search returns depends on the process-wide mode.
    float p[3] = {0.0f, 0.0f, 0.0f};
    p[ax] = angles[ax];
    float candA[3];
    RtNearestEulerAngles(candA, p, angles, order);
    p[ax] = angles[ax] + kPi;
    float candB[3];
    RtNearestEulerAngles(candB, p, angles, order);

    const int o1 = order[1] - 1, o2 = order[2] - 1;
    // The candidate that turns less about the other two axes loses less when these are zeroed; on
    // a tie candB is taken. Rebuilding the matrix from the remaining angle leaves a rotation about
    // the one axis.
    const float sumA = std::fabs(candA[o1]) + std::fabs(candA[o2]);
    const float sumB = std::fabs(candB[o1]) + std::fabs(candB[o2]);
    float* pick = (sumA < sumB) ? candA : candB;
    pick[o1] = 0.0f;
    pick[o2] = 0.0f;
    RtEulerToRotMatrix(*this, pick, order);
}
