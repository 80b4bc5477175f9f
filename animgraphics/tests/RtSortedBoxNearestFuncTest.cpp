/*
 * Checks the pair search against hand-made cases and against a brute-force scan of all pairs.
 * search() gathers what the function reports into a set that can be compared directly with the one
 * from allPairs(). The cost is checked as well: CountedPoints takes the place of the array and
 * counts element reads, and comparisons() turns that count into a number of compared pairs. A
 * change in how the search reads its points therefore changes the numbers these tests see.
 */
#include "animgraphics/RtSortedBoxNearestFunc.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtArray.h"
#include "base/RtPoint.h"

namespace {

typedef std::set<std::pair<int, int>> Pairs;

// Every call, as an ordered pair; a pair found twice fails.
Pairs search(const RtDArray<RtPoint>& points, float distance)
{
    Pairs found;
    RtSortedBoxNearestFunc<RtDArray<RtPoint>>::forEachPairWithin(
        points,
        [&found](int i, int j) {
            EXPECT_NE(i, j);
            // minmax puts the smaller index first, so a pair reported as (2, 1) and again as (1,
            // 2) meets the same entry and the second insert fails.
            EXPECT_TRUE(found.insert(std::minmax(i, j)).second) << i << " " << j;
        },
        distance);
    return found;
}

Pairs allPairs(const RtDArray<RtPoint>& points, float distance)
{
    Pairs out;
    for (int i = 0; i < points.count; ++i)
        for (int j = i + 1; j < points.count; ++j) {
            const RtPoint d = points[i] - points[j];
            // A distance exactly equal to the limit counts as within. Since i < j, the indices
            // have the same order as those stored by search().
            if (d.x * d.x + d.y * d.y + d.z * d.z <= distance * distance)
                out.insert({i, j});
        }
    return out;
}

// Points that count how often they are looked at: once each to sort them,
// twice per comparison after that.
struct CountedPoints {
    const RtPoint& operator[](int i) const
    {
        ++reads;
        return points[i];
    }
    RtDArray<RtPoint> points;
    int count = 0;
    mutable long reads = 0;
};

long comparisons(CountedPoints& p, float distance)
{
    // The search takes the size from this field, so it has to be brought up to date after the last
    // append. Clearing reads lets one object be measured twice.
    p.count = p.points.count;
    p.reads = 0;
    RtSortedBoxNearestFunc<CountedPoints>::forEachPairWithin(p, [](int, int) {}, distance);
    // One comparison between two points makes 2 + 2 = 4 reads, so (4 - 2) / 2 = 1.
    return (p.reads - p.count) / 2;
}

TEST(RtSortedBoxNearestFuncTest, PairsAtTheEdgesOfTheDistance)
{
    const struct {
        std::vector<RtPoint> points;
        Pairs expected;
    } cases[] = {
        {{}, {}},
        {{RtPoint(1, 2, 3)}, {}},
        {{RtPoint(1, 2, 3), RtPoint(1, 2, 3)}, {{0, 1}}},
        {{RtPoint(0, 0, 0), RtPoint(0.01f, 0, 0)}, {{0, 1}}},
        {{RtPoint(0, 0, 0), RtPoint(0, 0, 0.0101f)}, {}},
        {{RtPoint(-0.004f, 0, 0), RtPoint(0.004f, 0, 0)}, {{0, 1}}},
        {{RtPoint(0, 0, 0), RtPoint(0.003f, 0, 0), RtPoint(0, 0.004f, 0.002f)}, {{0, 1}, {0, 2}, {1, 2}}},
        // Boxes (0, 0, 0) and (1, -1, 1).
        {{RtPoint(0.0099f, 0.0001f, 0.0099f), RtPoint(0.0101f, -0.0001f, 0.0101f)}, {{0, 1}}},
        // A diagonal neighbour on the earlier side: (1, 1, -1) after (0, 0, 0).
        {{RtPoint(0.0101f, 0.0101f, -0.0001f), RtPoint(0.0099f, 0.0099f, 0.0001f)}, {{0, 1}}},
    };
    for (const auto& c : cases) {
        RtDArray<RtPoint> points;
        for (const RtPoint& p : c.points)
            points.append(p);
        SCOPED_TRACE(points.count);
        EXPECT_EQ(c.expected, search(points, 0.01f));
    }
}

TEST(RtSortedBoxNearestFuncTest, BoxesTwoApartAreNeverCompared)
{
    CountedPoints p;
    // With boxes 0.01 wide, 0.005 falls in box 0 and 0.025 in box 2.
    p.points.append(RtPoint(0.005f, 0, 0));
    p.points.append(RtPoint(0.025f, 0, 0));
    EXPECT_EQ(0, comparisons(p, 0.01f));
    // Neighbouring boxes are.
    p.points[1] = RtPoint(0.015f, -0.005f, 0.015f);
    EXPECT_EQ(1, comparisons(p, 0.01f));
}

// Clusters of close points scattered over a large box, negative
// coordinates included: the same pairs as comparing everything.
TEST(RtSortedBoxNearestFuncTest, FindsWhatComparingAllPairsFinds)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> wide(-0.3f, 0.3f), near(-0.012f, 0.012f);
    RtDArray<RtPoint> points;
    for (int c = 0; c < 300; ++c) {
        const RtPoint centre(wide(random), wide(random), wide(random));
        for (int k = 0; k < 4; ++k)
            points.append(centre + RtPoint(near(random), near(random), near(random)));
    }
    const Pairs expected = allPairs(points, 0.01f);
    // Guards against an empty comparison: the 300 clusters of 4 hold 1800 inner pairs, and enough
    // of them must be close for the equality below to mean something.
    EXPECT_GT(expected.size(), 300u);
    EXPECT_EQ(expected, search(points, 0.01f));
}

// Twice the points at the same density: about twice the comparisons.
TEST(RtSortedBoxNearestFuncTest, ComparisonsGrowWithTheNeighboursOnly)
{
    std::mt19937 random(11);
    long previous = 0;
    for (int n : {20000, 40000, 80000}) {
        CountedPoints p;
        // Gives one point per 0.01 box on average. A point then has about 27 others in its own and
        // the adjoining boxes, or about 13.5 comparisons per point when each pair is compared
        // once, well under the limit of 30.
        const float side = std::cbrt(float(n)) * 0.01f;
        std::uniform_real_distribution<float> u(-side / 2, side / 2);
        for (int k = 0; k < n; ++k)
            p.points.append(RtPoint(u(random), u(random), u(random)));
        const long c = comparisons(p, 0.01f);
        EXPECT_LT(c, 30L * n) << n;
        if (previous) {
            // Comparing all pairs would multiply the count by four when n doubles, so a factor of
            // three tells the two apart.
            EXPECT_LT(c, 3 * previous) << n;
        }
        previous = c;
    }
}

TEST(RtSortedBoxNearestFuncTest, HugeAndMissingCoordinatesStayApart)
{
    RtDArray<RtPoint> points;
    points.append(RtPoint(3e38f, 0, 0));
    points.append(RtPoint(3e38f, 0, 0));
    points.append(RtPoint(-3e38f, 0, 0));
    points.append(RtPoint(NAN, 0, 0));
    points.append(RtPoint(NAN, 0, 0));
    points.append(RtPoint(2e38f, 0, 0));
    // The equal huge points have a difference of zero and must still pair. The NaN points must
    // not, even with each other, because no comparison with NaN holds.
    EXPECT_EQ((Pairs{{0, 1}}), search(points, 0.01f));
}

}  // namespace
