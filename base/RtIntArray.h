// Numeric arrays with element-wise arithmetic, 2-D point arrays and the
// triangle-mesh record with the geometric object that hands its meshes out.
//
// Element-wise operations with another array walk this array's indices. When
// the other array is shorter, only the elements both hold are combined (and
// == answers false), so a short operand is never read past its end.
//
// Integer arithmetic wraps around on overflow instead of being undefined; an
// integer division by zero gives 0.
#ifndef RT_INT_ARRAY_H
#define RT_INT_ARRAY_H

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtPoint.h"

class RtIntArray : public RtArray<int>
{
public:
    RtIntArray() {}
    // count elements: first, first + step, first + 2 step, ...
    RtIntArray(int count, int first, int step);
    RtIntArray(const RtArray<int>& other) : RtArray<int>(other) {}
    RtIntArray(const RtIntArray& other) : RtArray<int>(other) {}
    ~RtIntArray() override {}

    RtIntArray& operator=(const RtArray<int>& other) { RtArray<int>::operator=(other); return *this; }
    RtIntArray& operator=(const RtIntArray& other) { RtArray<int>::operator=(other); return *this; }

    RtIntArray& operator+=(int s);
    RtIntArray& operator-=(int s);
    RtIntArray& operator*=(int s);
    RtIntArray& operator/=(int s);
    RtIntArray& operator+=(const RtArray<int>& o);
    RtIntArray& operator-=(const RtArray<int>& o);
    RtIntArray& operator*=(const RtArray<int>& o);
    RtIntArray& operator/=(const RtArray<int>& o);

    RtIntArray operator+(int s) const { return RtIntArray(*this) += s; }
    RtIntArray operator-(int s) const { return RtIntArray(*this) -= s; }
    RtIntArray operator*(int s) const { return RtIntArray(*this) *= s; }
    RtIntArray operator/(int s) const { return RtIntArray(*this) /= s; }
    RtIntArray operator+(const RtArray<int>& o) const { return RtIntArray(*this) += o; }
    RtIntArray operator-(const RtArray<int>& o) const { return RtIntArray(*this) -= o; }
    RtIntArray operator*(const RtArray<int>& o) const { return RtIntArray(*this) *= o; }
    RtIntArray operator/(const RtArray<int>& o) const { return RtIntArray(*this) /= o; }

    // Every element equals s (true when empty).
    bool operator==(int s) const;
    // Element i equals o's element i for every i below this array's count.
    bool operator==(const RtArray<int>& o) const;
};

class RtFloatArray : public RtArray<float>
{
public:
    RtFloatArray() {}
    // Element i is first + (step summed i times), in single precision.
    RtFloatArray(int count, float first, float step);
    RtFloatArray(const RtArray<float>& other) : RtArray<float>(other) {}
    RtFloatArray(const RtFloatArray& other) : RtArray<float>(other) {}
    ~RtFloatArray() override {}

    RtFloatArray& operator=(const RtArray<float>& other) { RtArray<float>::operator=(other); return *this; }
    RtFloatArray& operator=(const RtFloatArray& other) { RtArray<float>::operator=(other); return *this; }

    RtFloatArray& operator+=(float s);
    RtFloatArray& operator-=(float s);
    RtFloatArray& operator*=(float s);
    RtFloatArray& operator/=(float s);
    RtFloatArray& operator+=(const RtArray<float>& o);
    RtFloatArray& operator-=(const RtArray<float>& o);
    RtFloatArray& operator*=(const RtArray<float>& o);
    RtFloatArray& operator/=(const RtArray<float>& o);

    RtFloatArray operator+(float s) const { return RtFloatArray(*this) += s; }
    RtFloatArray operator-(float s) const { return RtFloatArray(*this) -= s; }
    RtFloatArray operator*(float s) const { return RtFloatArray(*this) *= s; }
    RtFloatArray operator/(float s) const { return RtFloatArray(*this) /= s; }
    RtFloatArray operator+(const RtArray<float>& o) const { return RtFloatArray(*this) += o; }
    RtFloatArray operator-(const RtArray<float>& o) const { return RtFloatArray(*this) -= o; }
    RtFloatArray operator*(const RtArray<float>& o) const { return RtFloatArray(*this) *= o; }
    RtFloatArray operator/(const RtArray<float>& o) const { return RtFloatArray(*this) /= o; }

    // A NaN element never compares equal.
    bool operator==(float s) const;
    bool operator==(const RtArray<float>& o) const;
};

// One triangle mesh: vertex positions and indices into them.
struct RtTMeshData {
    RtDArray<RtPoint> points;
    RtDArray<int> indices;
};

// A geometric object: its meshes in local coordinates and the transform that
// places them in the world.
class Rt_GeoObj
{
public:
    RtCoordSystem transform;

    virtual ~Rt_GeoObj() {}
    virtual const RtArray<RtTMeshData>& meshData() const = 0;

    // meshData with every point taken through transform ([p 1].M / w).
    RtArray<RtTMeshData> transformedMeshData() const;
};

#endif
