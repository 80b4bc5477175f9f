/*
 * Exercises int and float arrays that do arithmetic element by element, then the mesh data of a
 * geometry object, which is built from such arrays. Cases that plain C++ leaves undefined have
 * fixed results here: division by zero gives 0 and integer overflow wraps. Operands of different
 * lengths are allowed, and the left one sets the length of the result. The small helpers build
 * arrays from lists and turn them back into vectors, so that whole contents can be compared at
 * once.
 */
#include "base/RtIntArray.h"

#include <climits>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The element type comes from data[0], which is an lvalue, so decltype yields a reference that
// must be stripped before it can be a vector element. With a count of 0 the loop does not touch
// data, which may then be null.
template <class A>
auto values(const A& a)
{
    std::vector<typename std::remove_reference<decltype(a.data[0])>::type> v;
    for (int i = 0; i < a.count; ++i)
        v.push_back(a.data[i]);
    return v;
}

RtIntArray ints(std::initializer_list<int> l)
{
    RtIntArray a;
    for (int v : l)
        a.append(v);
    return a;
}

RtFloatArray floats(std::initializer_list<float> l)
{
    RtFloatArray a;
    for (float v : l)
        a.append(v);
    return a;
}

TEST(RtIntArrayTest, RampConstructors)
{
    // The arguments are count, start and step: 10, 7, 4, 1. A count of zero or less gives an empty
    // array.
    EXPECT_EQ(values(RtIntArray(4, 10, -3)), (std::vector<int>{10, 7, 4, 1}));
    RtIntArray none(0, 5, 1);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(RtIntArray(-2, 5, 1).count, 0);

    EXPECT_EQ(values(RtFloatArray(3, 1.0f, 0.5f)), (std::vector<float>{1.0f, 1.5f, 2.0f}));
    // The step is summed in single precision, not multiplied.
    RtFloatArray ramp(11, 0.0f, 0.1f);
    float s = 0.0f;
    for (int i = 0; i < 10; ++i)
        s += 0.1f;
    EXPECT_EQ(ramp.data[10], s);
}

TEST(RtIntArrayTest, ScalarOperations)
{
    struct Case {
        char op;
        int s;
        std::vector<int> expect;
    } cases[] = {
        {'+', 3, {10, -4, 3}}, {'-', 3, {4, -10, -3}}, {'*', -2, {-14, 14, 0}},
        {'/', 2, {3, -3, 0}},  // truncation toward zero
        {'/', 0, {0, 0, 0}},   // division by zero gives 0
    };
    for (const Case& c : cases) {
        // A fresh operand for each case. The value form runs first in each branch, because the
        // compound form then changes a.
        RtIntArray a = ints({7, -7, 0});
        RtIntArray r;
        switch (c.op) {
        case '+': r = a + c.s; a += c.s; break;
        case '-': r = a - c.s; a -= c.s; break;
        case '*': r = a * c.s; a *= c.s; break;
        case '/': r = a / c.s; a /= c.s; break;
        }
        EXPECT_EQ(values(a), c.expect) << c.op << c.s;
        EXPECT_EQ(values(r), c.expect) << c.op << c.s;
    }
}

TEST(RtIntArrayTest, ValueFormsLeaveOperandUnchanged)
{
    RtIntArray a = ints({1, 2, 3});
    // Each element becomes 2 * a + 1, while a itself stays as it was.
    RtIntArray b = a * ints({2, 2, 2}) + 1;
    EXPECT_EQ(values(b), (std::vector<int>{3, 5, 7}));
    EXPECT_EQ(values(a), (std::vector<int>{1, 2, 3}));
    RtFloatArray f = floats({1, 2});
    RtFloatArray g = f / 4.0f;
    EXPECT_EQ(values(g), (std::vector<float>{0.25f, 0.5f}));
    EXPECT_EQ(values(f), (std::vector<float>{1, 2}));
}

TEST(RtIntArrayTest, ArrayOperations)
{
    RtIntArray a = ints({8, -9, 5});
    a /= ints({3, 2, 0});
    // 8 / 3 = 2 and -9 / 2 = -4, both cut toward zero; 5 / 0 gives 0 as in the scalar form.
    EXPECT_EQ(values(a), (std::vector<int>{2, -4, 0}));

    // A longer operand's extra elements are ignored ...
    RtIntArray b = ints({1, 2});
    b += ints({10, 20, 30});
    EXPECT_EQ(values(b), (std::vector<int>{11, 22}));
    // ... and a shorter one is not read past its end.
    RtIntArray c = ints({1, 2, 3});
    c -= ints({1});
    EXPECT_EQ(values(c), (std::vector<int>{0, 2, 3}));

    RtFloatArray f = floats({1, 2, 3});
    f *= floats({2, 0.5f, -1});
    EXPECT_EQ(values(f), (std::vector<float>{2, 1, -3}));
}

TEST(RtIntArrayTest, OverflowWrapsInsteadOfFaulting)
{
    RtIntArray a = ints({INT_MAX, INT_MIN});
    a += 1;
    EXPECT_EQ(values(a), (std::vector<int>{INT_MIN, INT_MIN + 1}));
    RtIntArray b = ints({INT_MIN});
    // The true quotient, INT_MAX + 1, does not fit an int, and the plain division can trap on some
    // processors, so this case needs handling of its own.
    b /= -1;
    EXPECT_EQ(b.data[0], INT_MIN);
    EXPECT_EQ(values(RtIntArray(2, INT_MAX, 1)), (std::vector<int>{INT_MAX, INT_MIN}));
}

TEST(RtIntArrayTest, Equality)
{
    // Equality is not symmetric: each element on the left needs an equal partner on the right, and
    // extra elements on the right are ignored. An empty left side therefore equals anything.
    EXPECT_TRUE(ints({1, 2}) == ints({1, 2, 3}));
    EXPECT_FALSE(ints({1, 2, 3}) == ints({1, 2, 4}));
    EXPECT_FALSE(ints({1, 2, 3}) == ints({1, 2}));  // no partner for the last one
    EXPECT_TRUE(RtIntArray() == ints({9}));
    EXPECT_TRUE(RtIntArray() == 5);
    EXPECT_TRUE(ints({4, 4}) == 4);
    EXPECT_FALSE(ints({4, 5}) == 4);

    RtFloatArray n = floats({NAN});
    EXPECT_FALSE(n == NAN);
    // NaN differs from itself, so comparing an array with itself must still look at the elements
    // and not stop at equal addresses.
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(floats({0.5f, 0.5f}) == 0.5f);
    EXPECT_TRUE(floats({1, 2}) == floats({1, 2, 7}));
}

// Minimal geometry object with one triangle and one empty mesh. The meshes are public so that
// tests can compare them with, or change them apart from, the copies they get.
class Box : public Rt_GeoObj {
public:
    Box()
    {
        RtTMeshData m;
        m.points.append(RtPoint(0, 0, 0));
        m.points.append(RtPoint(1, 2, 3));
        m.points.append(RtPoint(-1, 0, 4));
        m.indices.append(0);
        m.indices.append(1);
        m.indices.append(2);
        meshes.append(m);
        RtTMeshData empty;
        meshes.append(empty);
    }
    const RtArray<RtTMeshData>& meshData() const override { return meshes; }
    RtArray<RtTMeshData> meshes;
};

TEST(RtIntArrayTest, TransformedMeshData)
{
    Box box;
    RtArray<RtTMeshData> same = box.transformedMeshData();
    ASSERT_EQ(same.count, 2);
    ASSERT_EQ(same.data[0].points.count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(same.data[0].points.data[i].x, box.meshes.data[0].points.data[i].x);
        EXPECT_EQ(same.data[0].points.data[i].y, box.meshes.data[0].points.data[i].y);
        EXPECT_EQ(same.data[0].points.data[i].z, box.meshes.data[0].points.data[i].z);
    }
    EXPECT_EQ(values(same.data[0].indices), (std::vector<int>{0, 1, 2}));
    // An empty mesh keeps its place in the result, so mesh indices match those of the object.
    EXPECT_EQ(same.data[1].points.count, 0);

    // Translation in row 3 and a projective column: the point is divided by w.
    box.transform.setTranslation(10, 20, 30);
    box.transform(3, 3) = 2.0f;
    RtArray<RtTMeshData> moved = box.transformedMeshData();
    const RtPoint& p = moved.data[0].points.data[1];
    // The point (1, 2, 3) moves to (11, 22, 33) and is divided by w = 2, giving (5.5, 11, 16.5).
    EXPECT_FLOAT_EQ(p.x, 5.5f);
    EXPECT_FLOAT_EQ(p.y, 11.0f);
    EXPECT_FLOAT_EQ(p.z, 16.5f);
    // The object's own meshes are untouched.
    EXPECT_EQ(box.meshes.data[0].points.data[1].x, 1.0f);
    EXPECT_EQ(values(moved.data[0].indices), (std::vector<int>{0, 1, 2}));
}

// Copying the outer array must also copy the point and index arrays inside each mesh; shared
// storage would let the writes below reach the box.
TEST(RtIntArrayTest, MeshArraysCopyDeep)
{
    Box box;
    RtArray<RtTMeshData> copy(box.meshes);
    copy.data[0].points.data[0].x = 42;
    copy.data[0].indices.data[0] = 7;
    EXPECT_EQ(box.meshes.data[0].points.data[0].x, 0.0f);
    EXPECT_EQ(box.meshes.data[0].indices.data[0], 0);
}

} // namespace
