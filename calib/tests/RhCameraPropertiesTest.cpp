/*
 * Checks the conversion between readable camera properties (position, angles in degrees, fields of
 * view, principal point in percent, skew) and the intrinsics and DLT coefficients stored for a
 * camera. The first tests work on the intrinsics alone. The fixture tests write properties into a
 * two-camera data set, then read them back or project a point through the stored coefficients,
 * which would reveal a mistake that both directions of the conversion share. The table kCameras
 * drives both of those loops. The last test covers the pairing of two lists of camera names.
 */
#include "calib/RhCameraProperties.h"

#include <cmath>

#include <gtest/gtest.h>

#include "base/RtEulerAngles.h"
#include "calib/RhCalibrationData.h"

namespace {

const double kPi = 3.14159265358979323846;

RtDArray<float> coefficients(std::initializer_list<float> l)
{
    RtDArray<float> c(l);
    return c;
}

// ---- Intrinsics -----------------------------------------------------------

TEST(RhCameraIntrinsicsTest, PropertiesRoundTripThroughIntrinsics)
{
    // The third region begins at a negative pixel and has its centre at (190, 165), away from
    // pixel (256, 256) on both axes. Half extents and centre offset therefore both have to cancel
    // out on the way back.
    const RtImageRegion regions[] = {RtImageRegion(0, 512, 0, 512),
                                     RtImageRegion(0, 512, 0, 440),
                                     RtImageRegion(-20, 400, 30, 300)};
    for (const RtImageRegion& region : regions) {
        RhCameraIntrinsics k;
        RhIntrinsicsFromProperties(k, 40.0f, 30.0f, 10.0f, -5.0f, 2.0f, region);
        float fovX, fovY, ppX, ppY, skew;
        RhPropertiesFromIntrinsics(fovX, fovY, ppX, ppY, skew, k, region);
        EXPECT_NEAR(fovX, 40.0f, 1e-4f);
        EXPECT_NEAR(fovY, 30.0f, 1e-4f);
        EXPECT_NEAR(ppX, 10.0f, 1e-4f);
        EXPECT_NEAR(ppY, -5.0f, 1e-4f);
        EXPECT_NEAR(skew, 2.0f, 1e-5f);
    }
}

TEST(RhCameraIntrinsicsTest, PrincipalPointIsMeasuredFromRegionCentre)
{
    RhCameraIntrinsics k;
    // Centred region: the principal point is the DLT origin, pixel (256, 256).
    RhIntrinsicsFromProperties(k, 65.2385f, 65.2385f, 0.0f, 0.0f, 0.0f, RtFullImageRegion());
    // The intrinsic matrix ends in -1, so it maps the camera-space point (0, 0, -1) to (-cx, -cy,
    // 1). The principal point in DLT units is therefore (-cx, -cy), which is why the offsets below
    // appear with their sign reversed.
    EXPECT_EQ(k.cx, 0.0f);
    EXPECT_EQ(k.cy, 0.0f);
    // The focal length is half the region's extent over the tangent of half the field of view: 256
    // / tan(32.619 degrees) = 400.
    EXPECT_NEAR(k.fx, 400.0f, 1e-2f);
    EXPECT_NEAR(k.fy, 400.0f, 1e-2f);
    EXPECT_EQ(k.s, 0.0f);

    // 512 x 440 region, centre pixel (256, 220): 36 units above the DLT
    // origin, i.e. DLT y = 36 and cy = -36.
    RhIntrinsicsFromProperties(k, 40.0f, 30.0f, 0.0f, 0.0f, 0.0f, RtImageRegion(0, 512, 0, 440));
    EXPECT_EQ(k.cx, 0.0f);
    EXPECT_EQ(k.cy, -36.0f);

    // +50 % right and +50 % up in a full region: pixel (384, 128), DLT (128, 128).
    RhIntrinsicsFromProperties(k, 40.0f, 30.0f, 50.0f, 50.0f, 0.0f, RtFullImageRegion());
    EXPECT_EQ(k.cx, -128.0f);
    EXPECT_EQ(k.cy, -128.0f);

    // Skew of 45 degrees puts s at fx.
    RhIntrinsicsFromProperties(k, 40.0f, 30.0f, 0.0f, 0.0f, 45.0f, RtFullImageRegion());
    EXPECT_NEAR(k.s, k.fx, 1e-3f);
}

TEST(RhCameraIntrinsicsTest, ZeroWidthRegionGivesNonFinitePrincipalPoint)
{
    // With no width the half width is 0, so fx becomes 0 and the way back has to divide by 0 to
    // express the principal point as a percentage. The result is NaN or infinite rather than a
    // plausible number, and callers have to expect that.
    const RtImageRegion region(100, 100, 0, 512);
    RhCameraIntrinsics k;
    RhIntrinsicsFromProperties(k, 40.0f, 30.0f, 10.0f, 0.0f, 0.0f, region);
    EXPECT_EQ(k.fx, 0.0f);
    float fovX, fovY, ppX, ppY, skew;
    RhPropertiesFromIntrinsics(fovX, fovY, ppX, ppY, skew, k, region);
    EXPECT_FALSE(std::isfinite(ppX));
    // The vertical values depend on the region's height alone, so they survive a region without
    // width.
    EXPECT_NEAR(fovY, 30.0f, 1e-4f);
}

TEST(RhCameraIntrinsicsTest, MatrixLayout)
{
    RhCameraIntrinsics k;
    k.fx = 1;
    k.fy = 2;
    k.cx = 3;
    k.cy = 4;
    k.s = 5;
    // 7 is not among the expected elements, so an element that still holds it after the call makes
    // the comparison fail.
    RtRotMatrix m(7.0f);
    RhIntrinsicMatrix(m, k);
    // Row by row: fx, s, cx, then 0, fy, cy, then 0, 0, -1. Five distinct values are used so that
    // two swapped fields cannot go unnoticed.
    const float expected[9] = {1, 5, 3, 0, 2, 4, 0, 0, -1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m.m[i], expected[i]) << i;

    RhCameraIntrinsics back;
    RhIntrinsicsFromMatrix(back, m);
    EXPECT_EQ(back.fx, 1.0f);
    EXPECT_EQ(back.fy, 2.0f);
    EXPECT_EQ(back.cx, 3.0f);
    EXPECT_EQ(back.cy, 4.0f);
    EXPECT_EQ(back.s, 5.0f);
}

// ---- Whole cameras --------------------------------------------------------

class RhCameraPropertiesTest : public ::testing::Test {
protected:
    // Two cameras let a test write one and check that the other is still without a calibration.
    void SetUp() override { data.setCameraCount(2); }
    RhCalibrationData data;
};

TEST_F(RhCameraPropertiesTest, PinholeCameraProperties)
{
    // These coefficients give u' = 40 X / (1 - 0.1 Z) = 400 X / (10 - Z). The denominator vanishes
    // at Z = 10, the camera's position, and the focal length is 400, hence the field of view of
    // 65.2385 degrees over 512 pixels.
    data.setDlt(1, coefficients({40, 0, 0, 0, 0, 40, 0, 0, 0, 0, -0.1f}));
    data.extras[1].imageRegion = RtImageRegion(0, 512, 0, 512);
    RtNullable<RhCameraProperties> p = RhCameraPropertiesOf(data, 1);
    ASSERT_TRUE(p.isSet());
    EXPECT_NEAR(p->position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p->position.y, 0.0f, 1e-5f);
    EXPECT_NEAR(p->position.z, 10.0f, 1e-5f);
    EXPECT_NEAR(p->rotation.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p->rotation.y, 0.0f, 1e-5f);
    EXPECT_NEAR(p->rotation.z, 0.0f, 1e-5f);
    EXPECT_NEAR(p->fovX, 65.2385f, 1e-4f);
    EXPECT_NEAR(p->fovY, 65.2385f, 1e-4f);
    EXPECT_NEAR(p->principalPointX, 0.0f, 1e-5f);
    EXPECT_NEAR(p->principalPointY, 0.0f, 1e-5f);
    EXPECT_NEAR(p->skew, 0.0f, 1e-5f);
}

TEST_F(RhCameraPropertiesTest, SettingThePinholeCameraGivesItsCoefficients)
{
    RhCameraProperties props;
    props.position = RtPoint(0, 0, 10);
    // The angle is computed in double instead of being written as 65.2385, since the error of a
    // rounded angle would carry over into L1 and L6, which have to match within 1e-5.
    props.fovX = props.fovY = static_cast<float>(2.0 * std::atan(256.0 / 400.0) * 180.0 / kPi);
    RhSetCameraProperties(data, 0, props, RtFullImageRegion());

    const float expected[11] = {40, 0, 0, 0, 0, 40, 0, 0, 0, 0, -0.1f};
    for (int j = 0; j < 11; ++j)
        EXPECT_NEAR(data.dlt[j][0], expected[j], 1e-5f) << "L" << j + 1;
    EXPECT_TRUE(data.isValid(0));
    EXPECT_EQ(data.extras[0].imageRegion, RtFullImageRegion());
    EXPECT_FALSE(data.isValid(1));
}

TEST_F(RhCameraPropertiesTest, AllZeroCoefficientsGiveUnsetProperties)
{
    data.extras[0].imageRegion = RtFullImageRegion();
    data.setDlt(0, coefficients({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    RtNullable<RhCameraProperties> p = RhCameraPropertiesOf(data, 0);
    // Eleven zeros describe no camera. The result is unset, yet its value can still be read and
    // holds zeros, as the next checks require.
    EXPECT_FALSE(p.isSet());
    EXPECT_EQ(p->fovX, 0.0f);
    EXPECT_EQ(p->position.z, 0.0f);
}

struct CameraCase {
    const char* what;
    RhCameraProperties props;
    RtImageRegion region;
};

// Rotation is in degrees about x, y and z, and the principal point is in percent of half the
// region's width and height, positive to the right and up.
RhCameraProperties makeProps(RtPoint pos, RtPoint rot, float fovX, float fovY, float ppX,
                             float ppY, float skew)
{
    RhCameraProperties p;
    p.position = pos;
    p.rotation = rot;
    p.fovX = fovX;
    p.fovY = fovY;
    p.principalPointX = ppX;
    p.principalPointY = ppY;
    p.skew = skew;
    return p;
}

// The table is filled at run time, before the tests start, so makeProps and RtFullImageRegion must
// not rely on global objects of another source file being constructed already.
const CameraCase kCameras[] = {
    {"down the -Z axis", makeProps({0, 0, 10}, {0, 0, 0}, 65.2385f, 65.2385f, 0, 0, 0),
     RtFullImageRegion()},
    {"tilted, offset principal point",
     makeProps({1500, -2200, 1800}, {55, 10, -35}, 48, 38, 6, -4, 0),
     RtImageRegion(0, 512, 0, 440)},
    {"skewed", makeProps({-3000, 400, 900}, {80, -30, -100}, 35, 28, 0, 0, 3),
     RtFullImageRegion()},
    {"skew and offset", makeProps({200, 3500, 2500}, {-120, 60, 170}, 70, 50, -12, 9, -2.5f),
     RtImageRegion(10, 500, 20, 430)},
    {"upside down", makeProps({-800, -900, 3000}, {175, -5, 45}, 25, 20, 3, 3, 1),
     RtFullImageRegion()},
    // The world origin lies behind these two: the DLT comes out with the
    // opposite sign and has to be flipped before decomposing.
    {"looking up, origin behind", makeProps({0, 0, 10}, {180, 0, 0}, 60, 50, 0, 0, 0),
     RtFullImageRegion()},
    {"looking away, origin behind",
     makeProps({1000, 1000, 500}, {-70, -40, 150}, 45, 40, 8, -6, 1.5f),
     RtImageRegion(0, 512, 0, 440)},
    {"near the middle-angle limit", makeProps({500, 700, 300}, {-30, 85, 20}, 50, 40, 0, 0, 0),
     RtFullImageRegion()},
};

// Degrees, wrapped into [-180, 180).
double angleDifference(double a, double b)
{
    // fmod keeps the sign of its first argument and stays within 360 either way, so one correction
    // is enough. For a = 179.99995 and b = -180 it yields 359.99995, which becomes -0.00005
    // instead of a large difference.
    double d = std::fmod(a - b, 360.0);
    if (d >= 180.0)
        d -= 360.0;
    else if (d < -180.0)
        d += 360.0;
    return d;
}

// Camera looks along its -z axis: row 2 of the camera-to-world rotation
// negated.
RtPoint viewDirection(const RhCameraProperties& p)
{
    float angles[3] = {static_cast<float>(p.rotation.x * kPi / 180.0),
                       static_cast<float>(p.rotation.y * kPi / 180.0),
                       static_cast<float>(p.rotation.z * kPi / 180.0)};
    // The same axis order has to be used here as in the conversion under test. With three zero
    // angles R is the identity and the view direction is (0, 0, -1).
    const int order[3] = {3, 2, 1};
    RtRotMatrix R;
    RtEulerToRotMatrix(R, angles, order);
    return RtPoint(-R(2, 0), -R(2, 1), -R(2, 2));
}

TEST_F(RhCameraPropertiesTest, SetThenReadBackRoundTrips)
{
    for (const CameraCase& c : kCameras) {
        SCOPED_TRACE(c.what);
        // Camera 1 is overwritten in each round, so a case also shows that nothing from the
        // previous camera or region lingers.
        RhSetCameraProperties(data, 1, c.props, c.region);
        ASSERT_TRUE(data.isValid(1));
        EXPECT_EQ(data.extras[1].imageRegion, c.region);

        RtNullable<RhCameraProperties> got = RhCameraPropertiesOf(data, 1);
        ASSERT_TRUE(got.isSet());
        const RhCameraProperties& e = c.props;
        // Float spacing grows with magnitude, so the tolerance does too: for (1500, -2200, 1800)
        // it is 4e-7 * 5500 + 1e-5 = 0.00221.
        const float posTol =
            4e-7f * (std::fabs(e.position.x) + std::fabs(e.position.y) + std::fabs(e.position.z)) +
            1e-5f;
        EXPECT_NEAR(got->position.x, e.position.x, posTol);
        EXPECT_NEAR(got->position.y, e.position.y, posTol);
        EXPECT_NEAR(got->position.z, e.position.z, posTol);
        // In range, and equal up to rounding (+180 and -180 are one angle).
        for (float a : {got->rotation.x, got->rotation.y, got->rotation.z}) {
            EXPECT_LE(a, 180.0f);
            EXPECT_GE(a, -180.0f);
        }
        EXPECT_NEAR(angleDifference(got->rotation.x, e.rotation.x), 0.0, 1e-4);
        EXPECT_NEAR(angleDifference(got->rotation.y, e.rotation.y), 0.0, 1e-4);
        EXPECT_NEAR(angleDifference(got->rotation.z, e.rotation.z), 0.0, 1e-4);
        EXPECT_NEAR(got->fovX, e.fovX, 1e-4f);
        EXPECT_NEAR(got->fovY, e.fovY, 1e-4f);
        EXPECT_NEAR(got->principalPointX, e.principalPointX, 2e-4f);
        EXPECT_NEAR(got->principalPointY, e.principalPointY, 2e-4f);
        EXPECT_NEAR(got->skew, e.skew, 1e-4f);
    }
}

TEST_F(RhCameraPropertiesTest, SetCameraSeesItsPrincipalPointAlongItsViewDirection)
{
    // Independent of the read-back: a point straight ahead lands on the
    // principal point, in front of the camera, and the projection centre
    // is where it was put.
    for (const CameraCase& c : kCameras) {
        SCOPED_TRACE(c.what);
        RhSetCameraProperties(data, 0, c.props, c.region);
        const RtPoint& pos = c.props.position;
        const float scale = std::fabs(pos.x) + std::fabs(pos.y) + std::fabs(pos.z);
        EXPECT_NEAR(data.position[0].x, pos.x, 4e-7f * scale + 1e-5f);
        EXPECT_NEAR(data.position[0].y, pos.y, 4e-7f * scale + 1e-5f);
        EXPECT_NEAR(data.position[0].z, pos.z, 4e-7f * scale + 1e-5f);

        const RtPoint d = viewDirection(c.props);
        // The distance of 700 is arbitrary, since all points on the ray in front of the camera
        // share one pixel. It has to be positive, or projectToImage would see the point behind the
        // camera.
        const RtPoint ahead(pos.x + 700 * d.x, pos.y + 700 * d.y, pos.z + 700 * d.z);
        float u, v;
        EXPECT_TRUE(data.projectToImage(ahead, 0, u, v));
        const float halfW = (c.region.rightEdgeX - c.region.leftEdgeX) * 0.5f;
        const float halfH = (c.region.bottomEdgeY - c.region.topEdgeY) * 0.5f;
        const float centreX = (c.region.leftEdgeX + c.region.rightEdgeX) * 0.5f;
        const float centreY = (c.region.topEdgeY + c.region.bottomEdgeY) * 0.5f;
        // The offset is a percentage of half the region. For the region 512 x 440 with offsets 6
        // and -4, u = 256 + 0.06 * 256 = 271.36 and v = 220 + 0.04 * 220 = 228.8. The minus sign
        // for v is needed because pixel rows count downwards while the property counts upwards.
        EXPECT_NEAR(u, centreX + c.props.principalPointX / 100 * halfW, 1e-2f);
        EXPECT_NEAR(v, centreY - c.props.principalPointY / 100 * halfH, 1e-2f);
    }
}

TEST_F(RhCameraPropertiesTest, OriginInTheCameraPlaneScalesByTenThousand)
{
    // Camera at (10, 0, 0) looking down -Z: the origin has depth 0, so w has
    // no constant term to normalise by.
    RhCameraProperties props =
        makeProps({10, 0, 0}, {0, 0, 0}, 65.2385f, 65.2385f, 0, 0, 0);
    // A DLT denominator ends in a fixed 1, which this camera does not have. Scaling by 10000 makes
    // that 1 insignificant: at Z = -700 the denominator is 7000000, against which 1 hardly moves
    // the pixel.
    RhSetCameraProperties(data, 0, props, RtFullImageRegion());
    EXPECT_TRUE(data.isValid(0));
    // w = -z_cam = -Z, x' = 400 (X - 10), scaled by 10000.
    EXPECT_NEAR(data.dlt[0][0], 400.0f * 10000.0f, 10.0f);
    // L4 is stored as a tenth of the constant term, so the offset 400 * -10 * 10000 = -40000000
    // appears as -4000000.
    EXPECT_NEAR(data.dlt[3][0], -400.0f * 10.0f * 10000.0f / 10.0f, 10.0f);
    EXPECT_NEAR(data.dlt[10][0], -10000.0f, 1e-2f);
    for (float x : {data.dlt[8][0], data.dlt[9][0], data.dlt[7][0]})
        EXPECT_NEAR(x, 0.0f, 1e-2f);
}

// ---- Name matching --------------------------------------------------------

TEST(RhMatchCameraNamesTest, Cases)
{
    const RtStr a("a"), b("b"), c("c"), none;
    // The result has one entry per current camera: the index of its partner among the previous
    // cameras, or -1. In the first case b and a find their names at 1 and 0, and c, which has no
    // namesake, gets the unnamed camera 2.
    struct Case {
        const char* what;
        RtDArray<RtStr> previous;
        RtDArray<RtStr> current;
        RtDArray<int> expected;
    } cases[] = {
        {"names pair first, unnamed takes the rest", {a, b, none}, {b, c, a}, {1, 2, 0}},
        {"empty previous", {}, {a, none}, {-1, -1}},
        {"empty current", {a, b}, {}, {}},
        {"different names never pair", {a}, {b}, {-1}},
        {"each previous once", {a, a}, {a, a, a}, {0, 1, -1}},
        {"unnamed current takes a named previous left over", {a, b}, {none, a}, {1, 0}},
        {"both unnamed", {none, none}, {none}, {0}},
        {"empty name is not unnamed", {RtStr("")}, {none, RtStr("")}, {-1, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Equal names have to be paired before unnamed cameras take what is left. For previous {a,
        // b} and current {none, a}, going strictly from left to right would give index 0 to the
        // unnamed camera and leave a without its namesake.
        RtIntArray got = RhMatchCameraNames(k.previous, k.current);
        // A wrong length ends the test here, before the loop could index past the expected values.
        ASSERT_EQ(got.count, k.expected.count);
        for (int i = 0; i < got.count; ++i)
            EXPECT_EQ(got[i], k.expected[i]) << i;
    }
}

} // namespace
