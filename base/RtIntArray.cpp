/*
 * Implements element-wise arithmetic and comparison for the int and float arrays, and the placing
 * of meshes in the world. The operators are thin: each passes a small arithmetic function to a
 * shared template that walks the array and changes it in place. The two element types differ only
 * in those functions, so the rules on lengths sit in the templates and the rules on overflow and
 * division in the int helpers.
 */
#include "base/RtIntArray.h"

namespace {

// Two's-complement wrap-around, so overflow is not undefined.
inline int wrapAdd(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b)); }
inline int wrapSub(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b)); }
inline int wrapMul(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) * static_cast<unsigned>(b)); }
// Catches both divisors for which int division can be undefined before the plain division, which
// truncates towards zero: -7 / 2 gives -3.
inline int safeDiv(int a, int b)
{
    if (b == 0)
        return 0;
    if (b == -1)
        return wrapSub(0, a); // INT_MIN / -1 wraps to INT_MIN
    return a / b;
}

// The scalar arrives by value, so an element of the same array can be the operand: {2, 3} times
// its own first element gives {4, 6}.
template <class T, class Op>
void applyScalar(RtArray<T>& a, T s, Op op)
{
    for (int i = 0; i < a.count; ++i)
        a.data[i] = op(a.data[i], s);
}

template <class T, class Op>
void applyArray(RtArray<T>& a, const RtArray<T>& o, Op op)
{
    // Elements past the shorter length keep their values: {1, 2, 3} += {10} gives {11, 2, 3}. An
    // array may also be combined with itself, since element i is read before it is written.
    int n = a.count < o.count ? a.count : o.count;
    for (int i = 0; i < n; ++i)
        a.data[i] = op(a.data[i], o.data[i]);
}

template <class T>
bool equalsScalar(const RtArray<T>& a, T s)
{
    for (int i = 0; i < a.count; ++i)
        if (!(a.data[i] == s))
            return false;
    return true;
}

// The test is not symmetric: {1, 2} equals {1, 2, 3}, but not the other way round. An empty left
// side equals anything.
template <class T>
bool equalsArray(const RtArray<T>& a, const RtArray<T>& o)
{
    if (a.count == 0)
        return true;
    // Elements without a partner in a shorter array cannot be equal to it.
    if (o.count < a.count)
        return false;
    for (int i = 0; i < a.count; ++i)
        if (!(a.data[i] == o.data[i]))
            return false;
    return true;
}

} // namespace

// ---- RtIntArray ----

RtIntArray::RtIntArray(int count, int first, int step)
{
    if (count <= 0)
        return;
    resize(count);
    int v = first;
    for (int i = 0; i < count; ++i) {
        data[i] = v;
        // This also runs after the last element, so a series ending exactly at INT_MAX still steps
        // past it; wrapping keeps that defined.
        v = wrapAdd(v, step);
    }
}

RtIntArray& RtIntArray::operator+=(int s) { applyScalar(*this, s, wrapAdd); return *this; }
RtIntArray& RtIntArray::operator-=(int s) { applyScalar(*this, s, wrapSub); return *this; }
RtIntArray& RtIntArray::operator*=(int s) { applyScalar(*this, s, wrapMul); return *this; }
RtIntArray& RtIntArray::operator/=(int s) { applyScalar(*this, s, safeDiv); return *this; }
RtIntArray& RtIntArray::operator+=(const RtArray<int>& o) { applyArray(*this, o, wrapAdd); return *this; }
RtIntArray& RtIntArray::operator-=(const RtArray<int>& o) { applyArray(*this, o, wrapSub); return *this; }
RtIntArray& RtIntArray::operator*=(const RtArray<int>& o) { applyArray(*this, o, wrapMul); return *this; }
RtIntArray& RtIntArray::operator/=(const RtArray<int>& o) { applyArray(*this, o, safeDiv); return *this; }

bool RtIntArray::operator==(int s) const { return equalsScalar(*this, s); }
bool RtIntArray::operator==(const RtArray<int>& o) const { return equalsArray(*this, o); }

// ---- RtFloatArray ----

RtFloatArray::RtFloatArray(int count, float first, float step)
{
    if (count <= 0)
        return;
    resize(count);
    // The steps are summed apart from first, so small steps are not lost against a large start.
    // With first = 1e8 and step = 1, element 8 is 100000008, whereas adding 1 to 1e8 repeatedly in
    // single precision would never leave 1e8.
    float sum = 0.0f;
    for (int i = 0; i < count; ++i) {
        data[i] = first + sum;
        sum += step;
    }
}

namespace {
inline float fAdd(float a, float b) { return a + b; }
inline float fSub(float a, float b) { return a - b; }
inline float fMul(float a, float b) { return a * b; }
// Unlike the int version, a zero divisor is not caught; IEEE arithmetic then yields an infinity or
// a NaN.
inline float fDiv(float a, float b) { return a / b; }
} // namespace

RtFloatArray& RtFloatArray::operator+=(float s) { applyScalar(*this, s, fAdd); return *this; }
RtFloatArray& RtFloatArray::operator-=(float s) { applyScalar(*this, s, fSub); return *this; }
RtFloatArray& RtFloatArray::operator*=(float s) { applyScalar(*this, s, fMul); return *this; }
RtFloatArray& RtFloatArray::operator/=(float s) { applyScalar(*this, s, fDiv); return *this; }
RtFloatArray& RtFloatArray::operator+=(const RtArray<float>& o) { applyArray(*this, o, fAdd); return *this; }
RtFloatArray& RtFloatArray::operator-=(const RtArray<float>& o) { applyArray(*this, o, fSub); return *this; }
RtFloatArray& RtFloatArray::operator*=(const RtArray<float>& o) { applyArray(*this, o, fMul); return *this; }
RtFloatArray& RtFloatArray::operator/=(const RtArray<float>& o) { applyArray(*this, o, fDiv); return *this; }

bool RtFloatArray::operator==(float s) const { return equalsScalar(*this, s); }
bool RtFloatArray::operator==(const RtArray<float>& o) const { return equalsArray(*this, o); }

// ---- Rt_GeoObj ----

RtArray<RtTMeshData> Rt_GeoObj::transformedMeshData() const
{
    // The points are overwritten inside this result. Their number and order do not change, so the
    // indices still fit. The transform is applied afresh on each call, so a result does not follow
    // later changes to it.
    RtArray<RtTMeshData> meshes(meshData());
    for (int m = 0; m < meshes.count; ++m) {
        RtDArray<RtPoint>& points = meshes.data[m].points;
        for (int i = 0; i < points.count; ++i)
            RtTransformPoint(points.data[i], transform);
    }
    return meshes;
}
