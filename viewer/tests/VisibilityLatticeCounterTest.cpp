#include "viewer/VisibilityLatticeCounter.h"

#include <cmath>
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
    return RtDotProduct(p - c.position[camera], c.zAxis[camera]) / RtVectorLength(c.zAxis[camera]);
}

struct Walked {
    RtPoint p;
    int n;
};

std::vector<Walked> walk(const VisibilityLatticeSettings& s, const RhCalibrationData& calibration)
{
    std::vector<Walked> out;
    const VisibilityLatticeCounter counter(calibration);
    VisibilityLatticeForEachPoint(s, counter, [&out](const RtPoint& p, int n) { out.push_back({p, n}); });
    return out;
}

// Cameras spread around the volume, some with image regions and lens
// distortion, some with a distortion centre and scale but no terms, one
// not valid: the counter agrees with asking every camera in range.
TEST(VisibilityLatticeCounterTest, CountsWhatTheVisibilityTestSees)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    OwnedCameras cameras;
    topCameras(cameras, 40);
    for (int i = 0; i < cameras.count; ++i) {
        Camera& c = *cameras[i];
        c.setRotationAngles(RtPoint(30 * unit(random), 30 * unit(random), 180 * unit(random)));
        c.setTranslation(RtPoint(300 * unit(random), 300 * unit(random), 500 + 100 * unit(random)));
        if (i % 3 == 1)
            c.extras.imageRegion = RtImageRegion(40, 400 + 50 * unit(random), 30, 300);
        if (i % 4 == 2)
            c.extras.distortion.radial1 = 0.2f * unit(random);
        if (i % 5 == 3) {
            c.extras.distortion.centerX = 250 + 10 * unit(random);
            c.extras.distortion.scaleY = 300;
        }
        if (i == 9)
            c.extras.distortion.centerY = 3e13f;
    }
    cameras[5]->dlt.fill(0.0f);
    const RhCalibrationData calibration = cameras.toCalibration();
    const VisibilityLatticeCounter counter(calibration);

    int seen = 0;
    for (int k = 0; k < 4000; ++k) {
        const RtPoint p(200 * unit(random), 200 * unit(random), 200 * unit(random));
        const float minDistance = 200 + 200 * unit(random), maxDistance = 600 + 200 * unit(random);
        int expected = 0;
        for (int c = 0; c < calibration.cameraCount; ++c) {
            const float t = depth(calibration, c, p);
            if (minDistance <= t && t <= maxDistance && calibration.isPointVisible(p, c))
                ++expected;
        }
        ASSERT_EQ(expected, counter.count(p, minDistance, maxDistance)) << k;
        seen += expected;
    }
    EXPECT_GT(seen, 4000);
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
    EXPECT_EQ(1, counter.count(p, t, t));
    EXPECT_EQ(1, counter.count(p, t, 600));
    EXPECT_EQ(1, counter.count(p, 60, t));
    EXPECT_EQ(0, counter.count(p, std::nextafter(t, 1e9f), 600));
    EXPECT_EQ(0, counter.count(p, 60, std::nextafter(t, 0.0f)));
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
    s.maxDistance = 700;
    const std::vector<Walked> points = walk(s, cameras.toCalibration());
    ASSERT_EQ(1000u, points.size());
    for (const Walked& w : points)
        ASSERT_EQ(4, w.n);
    s.minVisibility = 5;
    EXPECT_TRUE(walk(s, cameras.toCalibration()).empty());
}

}  // namespace
