/*
 * Checks VisibilityLatticeCounter against a plain reference: expectedCount asks the cameras one
 * after another, and the counter has to arrive at the same number, bounds and rounding included.
 * Tests build cameras, turn them into one RhCalibrationData and give that same calibration to both
 * sides, either for single points or through walk, which records what
 * VisibilityLatticeForEachPoint reports. Cameras changed after toCalibration need a new
 * calibration and a new counter. The later tests pin fixed results instead: inclusive edges, the
 * order of the walk, odd division counts and the colour for a count.
 */
#include "viewer/VisibilityLatticeCounter.h"

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/Cameras.h"
#include "viewer/tests/CamerasTestSupport.h"

namespace {

using ViewerTest::OwnedCameras;

// n copies of the top camera (at (0, 0, 500) looking down the z axis).
void topCameras(Cameras& cameras, int n)
{
    RhCalibrationData calibration;
    calibration.setCameraCount(n);
    for (int i = 0; i < n; ++i)
        calibration.setDlt(i, ViewerTest::topCamera());
    cameras.setFromCalibration(calibration);
}

// Depth of p along the camera's viewing axis.
float depth(const RhCalibrationData& c, int camera, const RtPoint& p)
{
    // The division by the axis length makes this a distance even when zAxis is not of unit length.
    // Tests use the resulting float as an exact bound, so changing the order of operations here
    // can move a point across the bound by one rounding step.
    return RtDotProduct(p - c.position[camera], c.zAxis[camera]) / RtVectorLength(c.zAxis[camera]);
}

// Coordinate by coordinate, NaN equal to NaN.
bool samePoint(const RtPoint& a, const RtPoint& b)
{
    // NaN compares unequal to itself, so without the second clause the lattice with a NaN minimum
    // could not match its own points.
    auto same = [](float x, float y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}

// One report of the walk: the point and the number of cameras counted for it.
struct Walked {
    RtPoint p;
    int n;
};

std::vector<Walked> walk(const VisibilityLatticeSettings& s, const RhCalibrationData& calibration)
{
    std::vector<Walked> out;
    const VisibilityLatticeCounter counter(calibration);
    // Points are kept in the order of the calls, which the tests rely on when they index the
    // result. Points below s.minVisibility are not reported, so a minimum of 0 gives the whole
    // lattice.
    VisibilityLatticeForEachPoint(s, counter, [&out](const RtPoint& p, int n) { out.push_back({p, n}); });
    return out;
}

// 40 cameras spread around the volume, some with image regions and lens
// distortion, some with a distortion centre and scale but no terms, one with
// a distortion centre far out, one not valid.
void spreadCameras(Cameras& cameras, std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    topCameras(cameras, 40);
    for (int i = 0; i < cameras.count; ++i) {
        Camera& c = *cameras[i];
        // C++ leaves the evaluation order of these arguments open, so one seed may give different
        // cameras under another compiler. The comparisons hold regardless, since both sides use
        // the cameras actually made.
        c.setRotationAngles(RtPoint(30 * unit(random), 30 * unit(random), 180 * unit(random)));
        c.setTranslation(RtPoint(300 * unit(random), 300 * unit(random), 500 + 100 * unit(random)));
        // The steps 3, 4 and 5 overlap, so features also occur in pairs: camera 10 gets a region
        // and a radial term, 13 a region and a centre, 18 a radial term and a centre.
        if (i % 3 == 1)
            c.extras.imageRegion = RtImageRegion(40, 400 + 50 * unit(random), 30, 300);
        if (i % 4 == 2)
            c.extras.distortion.radial1 = 0.2f * unit(random);
        if (i % 5 == 3) {
            c.extras.distortion.centerX = 250 + 10 * unit(random);
            c.extras.distortion.scaleY = 300;
        }
        // Camera 9 matches none of the three conditions above, so the far centre is its sole
        // peculiarity.
        if (i == 9)
            c.extras.distortion.centerY = 3e13f;
    }
    cameras[5]->dlt.fill(0.0f);
}

// Asking every camera whose depth range admits the point.
int expectedCount(const RhCalibrationData& calibration, const RtPoint& p, float minDistance,
                  float maxDistance)
{
    int n = 0;
    for (int c = 0; c < calibration.cameraCount; ++c) {
        // A NaN depth fails both comparisons below and so adds nothing; a depth equal to either
        // bound is counted.
        const float t = depth(calibration, c, p);
        if (minDistance <= t && t <= maxDistance && calibration.isPointVisible(p, c))
            ++n;
    }
    return n;
}

// The counter agrees with asking every camera in range.
TEST(VisibilityLatticeCounterTest, CountsWhatTheVisibilityTestSees)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    OwnedCameras cameras;
    spreadCameras(cameras, random);
    const RhCalibrationData calibration = cameras.toCalibration();
    const VisibilityLatticeCounter counter(calibration);

    int seen = 0;
    for (int k = 0; k < 4000; ++k) {
        const RtPoint p(200 * unit(random), 200 * unit(random), 200 * unit(random));
        // The minimum falls between 0 and 400 and the maximum between 400 and 800, so the range is
        // not inverted, yet it often cuts off some of the cameras standing at z 400 to 600.
        const float minDistance = 200 + 200 * unit(random), maxDistance = 600 + 200 * unit(random);
        const int expected = expectedCount(calibration, p, minDistance, maxDistance);
        ASSERT_EQ(expected, counter.count(p, minDistance, maxDistance)) << k;
        seen += expected;
    }
    // Guards against an empty success: two sides that both count 0 would agree too. The sum has to
    // exceed one camera per point on average.
    EXPECT_GT(seen, 4000);
}

// Lattices of more points than the walk counts at once, over camera sets that
// reach every way of counting: each point's count is what asking every camera
// gives, and a higher minimum visibility keeps just the points that reach it,
// in the same order.
TEST(VisibilityLatticeCounterTest, EveryLatticePointCountsWhatTheVisibilityTestSees)
{
    struct Setup {
        VisibilityLatticeSettings settings;
        // Points of the lattice and cameras that must see them, so that the
        // case reaches what it is about.
        std::vector<std::pair<RtPoint, std::vector<int>>> seen;
    };
    // A point of a lattice.
    auto at = [](const VisibilityLatticeSettings& s, int i, int j, int k) {
        // Uses the library's own coordinate function, because the walked points are compared for
        // exact equality and a formula rounded differently would fail.
        return RtPoint(VisibilityLatticeCoordinate(i, s.divsX, s.minX, s.maxX),
                       VisibilityLatticeCoordinate(j, s.divsY, s.minY, s.maxY),
                       VisibilityLatticeCoordinate(k, s.divsZ, s.minZ, s.maxZ));
    };
    const struct {
        const char* what;
        // Fills the cameras and returns the settings to go with them. It is a function because
        // some cases derive their bounds from the cameras they have just made.
        std::function<Setup(Cameras&)> make;
    } cases[] = {
        {"spread cameras",
         [](Cameras& cameras) {
             std::mt19937 random(11);
             spreadCameras(cameras, random);
             Setup s;
             s.settings.minX = s.settings.minY = s.settings.minZ = -200;
             s.settings.maxX = s.settings.maxY = s.settings.maxZ = 200;
             // Three different division counts, 1287 points in all, so that a mix-up of axes would
             // show in the order or in the size.
             s.settings.divsX = 13;
             s.settings.divsY = 11;
             s.settings.divsZ = 9;
             s.settings.minDistance = 200;
             s.settings.maxDistance = 800;
             return s;
         }},
        {"depths exactly at both bounds",
         [&at](Cameras& cameras) {
             topCameras(cameras, 3);
             cameras[1]->extras.imageRegion = RtImageRegion(40, 470, 30, 400);
             Setup s;
             s.settings.divsX = s.settings.divsY = s.settings.divsZ = 9;
             const RhCalibrationData c = cameras.toCalibration();
             // Nine divisions from -100 to 100 are 25 apart, so index 4 is x = 0, and k = 8 and k
             // = 0 are z = 100 and z = -100. From a camera at z = 500 the depths are about 400 and
             // 600.
             const RtPoint nearest = at(s.settings, 4, 0, 8), farthest = at(s.settings, 4, 0, 0);
             // The bounds come from depth itself, not from the literals 400 and 600, so they equal
             // the computed floats exactly.
             s.settings.minDistance = depth(c, 0, nearest);
             s.settings.maxDistance = depth(c, 0, farthest);
             s.seen = {{nearest, {0, 1, 2}}, {farthest, {0, 1, 2}}};
             return s;
         }},
        {"points on the edges of image regions",
         [&at](Cameras& cameras) {
             topCameras(cameras, 4);
             Setup s;
             s.settings.divsX = s.settings.divsY = s.settings.divsZ = 11;
             const RhCalibrationData c = cameras.toCalibration();
             const RtPoint p = at(s.settings, 3, 5, 7);
             float u, v;
             // The four cameras share the same coefficients, so the image of p in camera 0 serves
             // for all of them. The regions are set afterwards and reach the test through the
             // calibration it makes later.
             c.projectDistorted(p, 0, u, v);
             // Each camera has one edge through p.
             cameras[0]->extras.imageRegion = RtImageRegion(u, 512, 0, 440);
             cameras[1]->extras.imageRegion = RtImageRegion(0, u, 0, 440);
             cameras[2]->extras.imageRegion = RtImageRegion(0, 512, v, 440);
             cameras[3]->extras.imageRegion = RtImageRegion(0, 512, 0, v);
             s.seen = {{p, {0, 1, 2, 3}}};
             return s;
         }},
        {"distorted and centred cameras",
         [&at](Cameras& cameras) {
             topCameras(cameras, 6);
             for (int i : {0, 1})
                 cameras[i]->extras.distortion.scaleX = cameras[i]->extras.distortion.scaleY = 256;
             cameras[0]->extras.distortion.radial1 = 0.1f;
             cameras[1]->extras.distortion.tangential2 = 0.05f;
             cameras[2]->extras.distortion.centerX = 250;
             cameras[2]->extras.distortion.scaleY = 300;
             cameras[3]->extras.distortion.centerY = 3e13f;
             // Camera 4 has a zero scale but no distortion terms, and the list below demands that
             // it still sees the point, as do cameras 2 and 3 with their moved centres.
             cameras[4]->extras.distortion.scaleX = 0;
             Setup s;
             s.seen = {{at(s.settings, 5, 5, 5), {0, 1, 2, 3, 4, 5}}};
             return s;
         }},
        {"cameras not valid and cameras without an image region",
         [&at](Cameras& cameras) {
             topCameras(cameras, 5);
             // Invalid cameras stand both at the front and between valid ones, so a counter that
             // skips them must still pair the later cameras with their own data.
             cameras[0]->dlt.fill(0.0f);
             cameras[3]->dlt.fill(0.0f);
             cameras[4]->extras.imageRegion = RtImageRegion(0, 300, 0, 440);
             Setup s;
             s.settings.minX = -300;
             s.settings.maxX = 300;
             s.settings.divsX = 25;
             // With steps of 25, index 12 is x = 0, which lands on u = 256 inside camera 4's
             // region. Index 24 is x = 300, which falls beyond that region's edge at u = 300.
             s.seen = {{at(s.settings, 12, 0, 0), {1, 2, 4}}, {at(s.settings, 24, 0, 0), {1, 2}}};
             return s;
         }},
        {"no cameras", [](Cameras&) { return Setup(); }},
        {"points of no number",
         [](Cameras& cameras) {
             topCameras(cameras, 2);
             Setup s;
             // A point with a NaN coordinate has a NaN depth and so counts 0, but the walk must
             // still report it when the minimum visibility is 0.
             s.settings.minY = NAN;
             return s;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OwnedCameras cameras;
        Setup setup = c.make(cameras);
        VisibilityLatticeSettings& s = setup.settings;
        const RhCalibrationData calibration = cameras.toCalibration();
        // Confirms with the reference alone that the case reaches its intended situation;
        // otherwise a badly placed camera would leave the comparison below passing on zeros.
        for (const auto& p : setup.seen) {
            for (int camera : p.second) {
                const float t = depth(calibration, camera, p.first);
                ASSERT_TRUE(s.minDistance <= t && t <= s.maxDistance && calibration.isPointVisible(p.first, camera))
                    << camera;
            }
        }

        s.minVisibility = 0;
        const std::vector<Walked> all = walk(s, calibration);
        ASSERT_EQ(all.size(), size_t(s.divsX * s.divsY * s.divsZ));
        std::vector<Walked> expected;
        // w follows the nested loops, so it equals (i * divsY + j) * divsZ + k. In the 13 x 11 x 9
        // lattice the point (1, 2, 3) is number 120.
        for (int i = 0, w = 0; i < s.divsX; ++i) {
            for (int j = 0; j < s.divsY; ++j) {
                for (int k = 0; k < s.divsZ; ++k, ++w) {
                    const RtPoint p = at(s, i, j, k);
                    const int n = expectedCount(calibration, p, s.minDistance, s.maxDistance);
                    ASSERT_EQ(all[size_t(w)].n, n) << i << " " << j << " " << k;
                    ASSERT_TRUE(samePoint(all[size_t(w)].p, p));
                    // Builds the result expected of the second walk, in the order of the first.
                    if (n >= 2)
                        expected.push_back({p, n});
                }
            }
        }
        s.minVisibility = 2;
        const std::vector<Walked> some = walk(s, calibration);
        ASSERT_EQ(some.size(), expected.size());
        for (size_t w = 0; w < some.size(); ++w) {
            ASSERT_EQ(some[w].n, expected[w].n) << w;
            ASSERT_TRUE(samePoint(some[w].p, expected[w].p)) << w;
        }
    }
}

// Turned cameras one at a time: with the depth range from the camera's
// nearest to its farthest lattice point, both count; with the corner of its
// image region at the image of a point, that point counts, whatever the
// rounding of the depths and the images.
TEST(VisibilityLatticeCounterTest, TurnedCamerasCountPointsOnTheirBounds)
{
    std::mt19937 random(5);
    OwnedCameras cameras;
    spreadCameras(cameras, random);
    const RhCalibrationData calibration = cameras.toCalibration();
    VisibilityLatticeSettings s;
    s.divsX = s.divsY = s.divsZ = 6;
    // Unseen points are reported too, so a camera counted wrongly is noticed as well as one
    // missed.
    s.minVisibility = 0;
    int bounded = 0, cornered = 0;
    for (int c = 0; c < calibration.cameraCount; ++c) {
        if (!calibration.isValid(c))
            continue;
        RhCalibrationData one;
        one.setCameraCount(1);
        RtDArray<float> dlt;
        // Coefficients are stored by coefficient first and camera second, so one camera's set is
        // gathered across the rows.
        for (int j = 0; j < RhCalibrationData::CoefficientCount; ++j)
            dlt.append(calibration.dlt[j][c]);
        one.setDlt(0, dlt);
        one.extras[0] = calibration.extras[c];
        // Captures by reference, so each call uses the bounds and region set just before it, and
        // walk builds a fresh counter from them. A failed ASSERT leaves this lambda, not the test.
        auto expectCounts = [&one, &s](const char* what) {
            for (const Walked& w : walk(s, one))
                ASSERT_EQ(w.n, expectedCount(one, w.p, s.minDistance, s.maxDistance)) << what;
        };

        // An unbounded depth range leaves the choice of points to the visibility test alone.
        s.minDistance = -INFINITY;
        s.maxDistance = INFINITY;
        std::vector<RtPoint> seen;
        for (const Walked& w : walk(s, one))
            if (w.n > 0)
                seen.push_back(w.p);
        if (seen.size() < 2)
            continue;
        SCOPED_TRACE(c);
        // Starting inverted lets the first depth set both bounds.
        s.minDistance = INFINITY;
        s.maxDistance = -INFINITY;
        for (const RtPoint& p : seen) {
            s.minDistance = std::min(s.minDistance, depth(one, 0, p));
            s.maxDistance = std::max(s.maxDistance, depth(one, 0, p));
        }
        ++bounded;
        expectCounts("depth");

        // The range is opened again so that the image region decides in the checks that follow.
        s.minDistance = -INFINITY;
        s.maxDistance = INFINITY;
        for (const RtPoint& p : seen) {
            float u, v;
            one.projectDistorted(p, 0, u, v);
            // Puts the lower edges exactly on the image of p; the next region does the same with
            // the upper edges.
            one.extras[0].imageRegion = RtImageRegion(u, 1000, v, 1000);
            expectCounts("top left");
            one.extras[0].imageRegion = RtImageRegion(-1000, u, -1000, v);
            expectCounts("bottom right");
            ++cornered;
        }
    }
    // Cameras seeing fewer than two points are skipped above, so these minimums make sure enough
    // cases were really tried.
    EXPECT_GT(bounded, 20);
    EXPECT_GT(cornered, 1000);
}

TEST(VisibilityLatticeCounterTest, BothDepthBoundsCount)
{
    OwnedCameras cameras;
    topCameras(cameras, 1);
    const RhCalibrationData calibration = cameras.toCalibration();
    const VisibilityLatticeCounter counter(calibration);
    const RtPoint p(10, 20, 0);
    const float t = depth(calibration, 0, p);
    ASSERT_NEAR(500.0f, t, 0.01f);
    // A range of one single depth still holds the point, so both comparisons must be inclusive.
    EXPECT_EQ(1, counter.count(p, t, t));
    EXPECT_EQ(1, counter.count(p, t, 600));
    EXPECT_EQ(1, counter.count(p, 60, t));
    // nextafter gives the neighbouring float, so the range starts one smallest step beyond the
    // point; the next line ends it one step short.
    EXPECT_EQ(0, counter.count(p, std::nextafter(t, 1e9f), 600));
    EXPECT_EQ(0, counter.count(p, 60, std::nextafter(t, 0.0f)));
    // An inverted range is empty, not swapped.
    EXPECT_EQ(0, counter.count(p, 600, 60));
    EXPECT_EQ(0, counter.count(RtPoint(NAN, 0, 0), 60, 600));
}

// The edges of the image belong to it.
TEST(VisibilityLatticeCounterTest, APointOnAnImageEdgeIsSeen)
{
    OwnedCameras cameras;
    topCameras(cameras, 1);
    cameras[0]->extras.imageRegion = RtImageRegion(0, 256, 0, 440);
    const RhCalibrationData calibration = cameras.toCalibration();
    const VisibilityLatticeCounter counter(calibration);
    // x = 0 lands on u = 256.
    for (float x : {-1e-3f, 0.0f, 1e-3f}) {
        const RtPoint p(x, 0, 0);
        // Agreement with isPointVisible is checked on both sides of the edge; the two fixed
        // expectations below also pin which side is seen.
        EXPECT_EQ(calibration.isPointVisible(p, 0) ? 1 : 0, counter.count(p, 60, 600)) << x;
    }
    EXPECT_EQ(1, counter.count(RtPoint(0, 0, 0), 60, 600));
    EXPECT_EQ(0, counter.count(RtPoint(1e-3f, 0, 0), 60, 600));
}

TEST(VisibilityLatticeCounterTest, TheDefaultLatticeWalksTheBoxXOutermost)
{
    RhCalibrationData none;
    VisibilityLatticeSettings s;
    // Every point, seen or not.
    s.minVisibility = 0;
    const std::vector<Walked> points = walk(s, none);
    ASSERT_EQ(1000u, points.size());
    auto expectPoint = [](const std::vector<Walked>& w, size_t i, float x, float y, float z) {
        EXPECT_FLOAT_EQ(x, w[i].p.x) << i;
        EXPECT_FLOAT_EQ(y, w[i].p.y) << i;
        EXPECT_FLOAT_EQ(z, w[i].p.z) << i;
        EXPECT_EQ(0, w[i].n);
    };
    // With ten divisions per axis, point number 100i + 10j + k has steps of 200/9 in x and z and
    // 100/9 in y. Number 10 is therefore j = 1, at y = 100/9.
    expectPoint(points, 0, -100, 0, -100);
    expectPoint(points, 1, -100, 0, -100 + 200.0f / 9);
    expectPoint(points, 10, -100, 100.0f / 9, -100);
    expectPoint(points, 100, -100 + 200.0f / 9, 0, -100);
    expectPoint(points, 999, 100, 100, 100);

    // Nothing is seen without cameras, and nothing is drawn.
    s.minVisibility = 1;
    EXPECT_TRUE(walk(s, none).empty());

    // One division puts the axis at its minimum, none or fewer empty it;
    // a minimum above the maximum walks the axis backwards.
    s.minVisibility = 0;
    s.divsX = 1;
    s.divsY = 2;
    s.minY = 100;
    s.maxY = 0;
    s.divsZ = 1;
    const std::vector<Walked> line = walk(s, none);
    ASSERT_EQ(2u, line.size());
    expectPoint(line, 0, -100, 100, -100);
    expectPoint(line, 1, -100, 0, -100);
    for (int divs : {0, -5}) {
        s.divsZ = divs;
        EXPECT_TRUE(walk(s, none).empty());
    }
}

TEST(VisibilityLatticeCounterTest, PointsAreColouredByTheirCameraCount)
{
    // Red fits 255n / (n + 4) with the fraction dropped: n = 3 gives 109.28, so 109. Blue is about
    // the rest of 255, but for 2, 6 and 8 it is one below the exact value, such as 169 instead of
    // 170. Green stays 0.
    const struct {
        int n;
        uint32_t red, blue;
    } table[] = {{0, 0, 255},  {1, 51, 204},  {2, 85, 169},  {3, 109, 145}, {4, 127, 127},
                 {5, 141, 113}, {6, 153, 101}, {8, 170, 84}, {12, 191, 63}};
    for (const auto& row : table)
        EXPECT_EQ(row.red | (row.blue << 16), VisibilityLatticeColor(row.n)) << row.n;

    // Four cameras at one place see the whole default lattice together;
    // invalid ones see nothing.
    OwnedCameras cameras;
    topCameras(cameras, 6);
    cameras[0]->dlt.fill(0.0f);
    cameras[3]->dlt.fill(0.0f);
    VisibilityLatticeSettings s;
    // The farthest layer lies about 600 deep, so 700 keeps rounding at the bound from affecting
    // the count.
    s.maxDistance = 700;
    const std::vector<Walked> points = walk(s, cameras.toCalibration());
    ASSERT_EQ(1000u, points.size());
    for (const Walked& w : points)
        ASSERT_EQ(4, w.n);
    // One more than the four valid cameras, so no point may remain.
    s.minVisibility = 5;
    EXPECT_TRUE(walk(s, cameras.toCalibration()).empty());
}

}  // namespace
