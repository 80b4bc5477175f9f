/*
 * Checks the growable array RtArray and its RtDArray form, from resizing and inserting to sorting
 * and the abort when memory runs out. Small helpers turn array contents into standard vectors, so
 * results are compared whole, and Tracked logs one letter per element operation, so their order
 * can be compared as text. That log and its live count are static and outlast a single test, which
 * is why the log is cleared right before the calls being measured.
 */
#include "base/RtArray.h"
#include "base/RtPoint.h"
#include "base/RtStr.h"
#include "base/tests/RtTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define RT_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RT_TEST_ASAN 1
#endif
#endif

#ifdef RT_TEST_ASAN
// Let an impossible request fail as it does without the sanitizer, so the
// array's own report is what the death test sees.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

namespace {

// Records constructions and destructions to check element lifetimes.
struct Tracked {
    // Rises in both constructors and falls in the destructor; assignment leaves it alone, so it
    // equals the number of objects alive.
    static int live;
    // One letter per operation in call order: c default construction, k copy, = assignment, d
    // destruction.
    static std::string log;
    int value;
    Tracked() : value(0) { ++live; log += 'c'; }
    Tracked(const Tracked& o) : value(o.value) { ++live; log += 'k'; }
    Tracked& operator=(const Tracked& o) { value = o.value; log += '='; return *this; }
    ~Tracked() { --live; log += 'd'; }
};
int Tracked::live = 0;
std::string Tracked::log;

struct Point {
    double x, y, z;
    Point() : x(0), y(0), z(0) {}
};

std::vector<int> values(const RtArray<int>& a)
{
    return std::vector<int>(a.data, a.data + a.count);
}

std::vector<std::string> texts(const RtArray<RtStr>& a)
{
    std::vector<std::string> v;
    for (int i = 0; i < a.count; ++i)
        v.push_back(RtTest::show(a.data[i]));
    return v;
}

int compareInts(const int* a, const int* b)
{
    // Comparing instead of subtracting keeps the sign right where the difference of two ints would
    // overflow.
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

int sumOf(RtArray<int>& a)
{
    int s = 0;
    for (int i = 0; i < a.count; ++i)
        s += a[i];
    return s;
}

} // namespace

TEST(RtArrayTest, ResizeConstructsAndDestroysElements)
{
    RtStr shared("shared");
    {
        RtDArray<RtStr> a;
        a.resize(2);
        a.data[0] = shared;
        a.data[1] = "two";
        EXPECT_EQ(2, shared.rep()->refs());

        a.resize(4);
        EXPECT_EQ((std::vector<std::string>{"shared", "two", "<null>", "<null>"}), texts(a));

        // Shrinking to zero destroys the strings and gives up the block as well, hence the null
        // pointer and the reference count back at 1.
        a.resize(0);
        EXPECT_EQ(nullptr, a.data);
        EXPECT_EQ(0, a.count);
        EXPECT_EQ(1, shared.rep()->refs());
        a.resize(0);
        EXPECT_EQ(nullptr, a.data);

        // Leaves one live element behind, so the end of the scope has a reference to give back.
        a.append(shared);
    }
    EXPECT_EQ(1, shared.rep()->refs());  // the destructor released it

    RtDArray<Point> pts;
    pts.resize(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pts.data[i].x == 0 && pts.data[i].y == 0 && pts.data[i].z == 0);
    RtDArray<RtPoint> rp;
    rp.resize(1);
    rp.data[0] = RtPoint(1.0f, 2.0f, 3.0f);
    rp.resize(3);
    EXPECT_EQ(1.0f, rp.data[0].x);
    for (int i = 1; i < 3; ++i)
        EXPECT_TRUE(rp.data[i].x == 0 && rp.data[i].y == 0 && rp.data[i].z == 0) << i;

    Tracked::log.clear();
    {
        RtDArray<Tracked> t;
        t.resize(3);
        // Drops two elements and logs dd; the last d comes from the destructor. No k appears, so
        // the survivor is not copied.
        t.resize(1);
        EXPECT_EQ(1, Tracked::live);
    }
    EXPECT_EQ(0, Tracked::live);
    EXPECT_EQ("cccddd", Tracked::log);
}

TEST(RtArrayTest, ResizeFill)
{
    RtDArray<int> a;
    a.resizeFill(5, 7);
    EXPECT_EQ((std::vector<int>{7, 7, 7, 7, 7}), values(a));

    RtDArray<int> b{1, 2, 3};
    b.resizeFill(5, 7);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 7, 7}), values(b));
    b.resizeFill(2, 9);
    EXPECT_EQ((std::vector<int>{1, 2}), values(b));
    b.resizeFill(4, b.data[1]);  // the value may come from the array itself
    EXPECT_EQ((std::vector<int>{1, 2, 2, 2}), values(b));
}

TEST(RtArrayTest, InsertAndRemove)
{
    // Each case inserts k copies of 9 before position pos of {1, 2}. Position 2 equals the count
    // and so appends, and k = 0 changes nothing.
    struct Case {
        int pos, k;
        std::vector<int> expected;
    } inserts[] = {
        {0, 2, {9, 9, 1, 2}},
        {2, 1, {1, 2, 9}},
        {1, 1, {1, 9, 2}},
        {1, 0, {1, 2}},
    };
    for (const Case& c : inserts) {
        RtDArray<int> a{1, 2};
        a.insert(c.pos, c.k, 9);
        EXPECT_EQ(c.expected, values(a)) << c.pos << "," << c.k;
    }

    RtDArray<int> e;
    e.insert(0, 3, 4);
    EXPECT_EQ((std::vector<int>{4, 4, 4}), values(e));

    struct RemoveCase {
        int pos, k;
        std::vector<int> expected;
    } removes[] = {
        {0, 1, {2, 3, 4}},
        {1, 2, {1, 4}},
        {2, 2, {1, 2}},
        {0, 0, {1, 2, 3, 4}},
        {0, 4, {}},
    };
    for (const RemoveCase& c : removes) {
        RtDArray<int> a{1, 2, 3, 4};
        a.remove(c.pos, c.k);
        EXPECT_EQ(c.expected, values(a)) << c.pos << "," << c.k;
        // Data must be null exactly when nothing is left, so both directions are tested.
        EXPECT_EQ(a.count == 0, a.data == nullptr);
    }

    RtDArray<RtStr> s{"a", "b", "c"};
    s.insert(1, 2, s.data[2]);  // a reference into the block being moved
    EXPECT_EQ((std::vector<std::string>{"a", "c", "c", "b", "c"}), texts(s));
    s.remove(0, 3);
    EXPECT_EQ((std::vector<std::string>{"b", "c"}), texts(s));
}

TEST(RtArrayTest, AppendAndFill)
{
    RtDArray<RtStr> a;
    a.append("first");  // built from a C text
    a.append(RtStr("second"));
    for (int i = 0; i < 20; ++i)
        a.append(a.data[0]);  // the source element moves with the block
    EXPECT_EQ(22, a.count);
    EXPECT_EQ("first", std::string(a.data[21].c_str()));

    // One copy construction per append, an element of the array included.
    {
        Tracked one;
        one.value = 5;
        RtDArray<Tracked> t;
        t.resize(1);
        Tracked::log.clear();
        t.append(one);
        // Slot 0 is the default element and slot 1 the copy of one, so this stores a second 5 in
        // slot 2. Moving the block to grow must not log anything, or kk would not match.
        t.append(t.data[1]);
        EXPECT_EQ("kk", Tracked::log);
        EXPECT_EQ(5, t.data[2].value);
    }

    RtDArray<RtStr> b{"x", "y"};
    // The 22 elements of a land behind x and y, so index 3 is a.data[1].
    b.appendAll(a);
    EXPECT_EQ(24, b.count);
    EXPECT_EQ("second", std::string(b.data[3].c_str()));
    // Appending an array to itself must read only the 24 elements it had at the start; index 24 +
    // 1 then repeats y.
    b.appendAll(b);
    EXPECT_EQ(48, b.count);
    EXPECT_EQ("y", std::string(b.data[25].c_str()));

    b.fill(RtStr("z"));
    for (int i = 0; i < b.count; ++i)
        EXPECT_EQ(RtStr("z"), b.data[i]);

    RtDArray<int> n{1, 2, 3};
    EXPECT_EQ(6, sumOf(n));  // RtDArray passes as RtArray&
    n.freeAll();
    EXPECT_EQ(nullptr, n.data);
    EXPECT_EQ(0, n.count);
    n.freeAll();
}

TEST(RtArrayTest, CopyAndAssignment)
{
    RtDArray<int> empty;
    RtDArray<int> copyOfEmpty(empty);
    EXPECT_EQ(nullptr, copyOfEmpty.data);
    EXPECT_EQ(0, copyOfEmpty.count);

    RtDArray<RtStr> three{"a", "b", "c"};
    RtDArray<RtStr> five{"1", "2", "3", "4", "5"};

    RtDArray<RtStr> t(five);
    t = three;
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), texts(t));
    RtDArray<RtStr> u(three);
    u = five;
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4", "5"}), texts(u));
    const RtDArray<RtStr>& sameU = u;
    // Self-assignment has to keep the five elements instead of releasing them before the copy.
    u = sameU;
    EXPECT_EQ(5, u.count);
    u = RtDArray<RtStr>();
    EXPECT_EQ(0, u.count);
    EXPECT_EQ(nullptr, u.data);

    // Element lifetimes: shorter source destroys the surplus, then assigns;
    // longer source first releases everything, then copy-constructs.
    RtDArray<Tracked> small;
    small.resize(2);
    RtDArray<Tracked> big;
    big.resize(3);
    Tracked::log.clear();
    // Three elements receive two: the surplus one is destroyed, then the other two are assigned in
    // place.
    big = small;
    EXPECT_EQ("d==", Tracked::log);
    big.resize(2);
    small.resize(1);
    Tracked::log.clear();
    // One element receives two: it is destroyed and both are copy-constructed. The resizes come
    // before the clear, so their letters stay out of the log.
    small = big;
    EXPECT_EQ("dkk", Tracked::log);

    // Nested arrays copy deeply.
    RtDArray<RtDArray<int>> nested;
    nested.resize(2);
    nested.data[1].resizeFill(3, 5);
    RtDArray<RtDArray<int>> nestedCopy(nested);
    nestedCopy.data[1].data[0] = 1;
    EXPECT_EQ(5, nested.data[1].data[0]);
    nested.resize(40);  // the blocks move by byte copy
    EXPECT_EQ(3, nested.data[1].count);
    // The inner array in slot 1 moves down to slot 0 and must still own its three values.
    nested.remove(0, 1);
    EXPECT_EQ((std::vector<int>{5, 5, 5}), values(nested.data[0]));
}

TEST(RtArrayTest, QuickSort)
{
    RtDArray<int> empty;
    // After the comparator come a descending flag and the first and last index, both inclusive;
    // last = -1 makes the range empty.
    empty.quickSort(compareInts, 0, 0, -1);
    EXPECT_EQ(0, empty.count);

    RtDArray<int> a{3, 1, 2};
    a.quickSort(compareInts, 0, 0, a.count - 1);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), values(a));
    a.quickSort(compareInts, 1, 0, a.count - 1);
    EXPECT_EQ((std::vector<int>{3, 2, 1}), values(a));

    RtDArray<int> part{5, 4, 3, 2, 1};
    // Sorts only indexes 1 to 3, that is 4, 3, 2; the 5 and the 1 outside the range stay put.
    part.quickSort(compareInts, 0, 1, 3);
    EXPECT_EQ((std::vector<int>{5, 2, 3, 4, 1}), values(part));

    std::vector<int> ref;
    RtDArray<int> many;
    unsigned seed = 12345;
    for (int i = 0; i < 500; ++i) {
        seed = seed * 1103515245u + 12345u;
        int v = int((seed >> 16) % 50);  // plenty of equal keys
        many.append(v);
        ref.push_back(v);
    }
    // Without further arguments the whole array is sorted. Equal ints cannot be told apart, so
    // std::sort is a valid reference whatever order equal keys end in.
    many.quickSort(compareInts);
    std::sort(ref.begin(), ref.end());
    EXPECT_EQ(ref, values(many));
}

TEST(RtArrayTest, SortWithOrder)
{
    RtDArray<RtStr> names{"b", "c", "a"};
    RtDArray<int> order{0, 1, 2};
    // The order array is rearranged along with the names, so each entry gives a former index: a
    // came from 2, b from 0 and c from 1.
    names.sortWithOrder(order, 0, 0, names.count - 1);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), texts(names));
    EXPECT_EQ((std::vector<int>{2, 0, 1}), values(order));

    RtDArray<RtStr> d{"cam2", "cam10", "Cam1", "cam2b"};
    RtDArray<RtStr> orig(d);
    RtDArray<int> o{0, 1, 2, 3};
    // Descending this time. cam10 ranks below cam2 because the digits compare as characters, not
    // as numbers.
    d.sortWithOrder(o, 1, 0, d.count - 1);
    EXPECT_EQ((std::vector<std::string>{"cam2b", "cam2", "cam10", "Cam1"}), texts(d));
    for (int i = 0; i < d.count; ++i)
        EXPECT_EQ(orig.data[o.data[i]], d.data[i]);

    RtDArray<RtStr> none;
    RtDArray<int> noOrder;
    none.sortWithOrder(noOrder, 0, 0, -1);
    EXPECT_EQ(0, none.count);
}

namespace {

// One element takes 2^21 bytes, so 2^30 of them ask for 2^51 = 2251799813685248 bytes, the total
// in the expected message.
struct Huge {
    char bytes[1 << 21];
};

} // namespace

TEST(RtArrayTest, WrapperPtrArrayLeavesTheObjectsAlone)
{
    int lives = 0;
    struct Counted {
        int* lives;
        explicit Counted(int* l) : lives(l) { ++*lives; }
        ~Counted() { --*lives; }
    };
    Counted a(&lives), b(&lives);
    {
        RtDArray<RtWrapperPtr<Counted>> handles;
        handles.append(&a);
        handles.append(&b);
        EXPECT_EQ(handles[1]->lives, &lives);
        EXPECT_EQ(&*handles[0], &a);
    }
    // Had the array deleted what its handles point to, the count would have dropped to 0; the
    // objects are locals and end with this function.
    EXPECT_EQ(lives, 2);
}

TEST(RtArrayDeathTest, AllocationFailureReportsAndAborts)
{
    // The statement runs in a child process, which has to die from SIGABRT. The pattern is not
    // tied to the start of the output, but its $ requires the report to come last.
    EXPECT_EXIT(
        {
            RtDArray<Huge> h;
            h.resize(1 << 30);
        },
        ::testing::KilledBySignal(SIGABRT),
        // (the sanitizer may put a warning line of its own before the report)
        "\nUnable to allocate memory!\n"
        "Attempted to allocate 1073741824 elements, total size: 2251799813685248\\.\n\n$");
}
