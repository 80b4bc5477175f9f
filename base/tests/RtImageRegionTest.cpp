/*
 * Checks image regions laid over a 512-unit image space, the conversion between pixels and that
 * space, a lens distortion model with its inverse, and the four-cornered view volume of a camera.
 * Expected values are mostly worked out by hand from the same formulas, with tolerances that leave
 * room for float rounding; exact comparison is kept for values that must pass through untouched.
 * Each test builds its own objects, so the order of tests does not matter. The random distortion
 * test does use the global state of rand(), and seeds it before each sequence it compares.
 */
#include "base/RtImageRegion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "base/RtRandom.h"

namespace {

// The tolerance is absolute and applies to each coordinate; passing 0 demands exact equality. A
// failure is reported at the lines below, so the printed values are what identifies the failing
// call.
void expectPoint(const RtPoint& p, float x, float y, float z, float tol = 1e-4f)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

TEST(RtImageRegionTest, EmptinessAndClear)
{
    RtImageRegion r;
    EXPECT_TRUE(r.isEmpty());
    // Negative zeros compare equal to zero, so this still counts as empty. Emptiness means that
    // all four edges are zero, not that the area is: the next region has no width and yet is not
    // empty.
    EXPECT_TRUE(RtImageRegion(-0.0f, 0.0f, -0.0f, 0.0f).isEmpty());
    EXPECT_FALSE(RtImageRegion(0.0f, 0.0f, 0.0f, 1.0f).isEmpty());
    EXPECT_FALSE(RtImageRegion(-1.0f, 0.0f, 0.0f, 0.0f).isEmpty());
    r = RtFullImageRegion();
    EXPECT_EQ(r, RtImageRegion(0.0f, 512.0f, 0.0f, 512.0f));
    EXPECT_FALSE(r.isEmpty());
    r.clear();
    EXPECT_TRUE(r.isEmpty());
}

// Edges are compared in constructor order and the first difference decides, so {1, 2, 3, 4} sorts
// before {2, 0, 0, 0} whatever follows. In the last case -0 ties with 0 and the fourth edge
// decides.
TEST(RtImageRegionTest, OrderingIsLexicographic)
{
    struct Case {
        RtImageRegion a, b;
        bool less;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, {1, 2, 3, 4}, false},
        {{1, 2, 3, 4}, {2, 0, 0, 0}, true},
        {{2, 0, 0, 0}, {1, 2, 3, 4}, false},
        {{1, 2, 3, 4}, {1, 3, 0, 0}, true},
        {{1, 2, 3, 4}, {1, 2, 5, 0}, true},
        {{1, 2, 3, 4}, {1, 2, 3, 5}, true},
        {{1, 2, 3, 5}, {1, 2, 3, 4}, false},
        {{-0.0f, 0, 0, 0}, {0, 0, 0, 1}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a < c.b, c.less) << c.a.leftEdgeX << " " << c.b.leftEdgeX;
        // Equality must agree with the ordering: two regions are equal exactly when neither is
        // less than the other.
        EXPECT_EQ(c.a == c.b, !c.less && !(c.b < c.a));
        EXPECT_NE(c.a == c.b, c.a != c.b);
    }
}

TEST(RtImageRegionTest, RegionForImageSizeMapsPixelCentres)
{
    RtImageRegion r = RtImageRegionForImageSize(512, 440);
    // The half-unit offset puts pixel centres on whole image coordinates. At 512 by 440 a pixel is
    // one unit wide, so pixel 0 has its centre at -0.5 + 0.5 = 0 and column 511 at 511.
    EXPECT_EQ(r, RtImageRegion(-0.5f, 511.5f, -0.5f, 439.5f));
    const int size[2] = {512, 440};
    const float pixels[][2] = {{0, 0}, {511, 439}, {100, 200}};
    for (const auto& px : pixels) {
        float image[2];
        r.fromPixel(px, size, image);
        EXPECT_NEAR(image[0], px[0], 1e-4f);
        EXPECT_NEAR(image[1], px[1], 1e-4f);
        float back[2];
        r.toPixel(image, size, back);
        EXPECT_NEAR(back[0], px[0], 1e-3f);
        EXPECT_NEAR(back[1], px[1], 1e-3f);
    }

    // Column i lands at 512 i / width and row j at 440 j / height.
    const int other[2] = {640, 480};
    RtImageRegion q = RtImageRegionForImageSize(other[0], other[1]);
    const float px[2] = {320, 479};
    float image[2];
    q.fromPixel(px, other, image);
    // 512 * 320 / 640 = 256. The size passed to fromPixel has to be the one the region was made
    // for, or the scale no longer fits.
    EXPECT_NEAR(image[0], 256.0f, 1e-3f);
    EXPECT_NEAR(image[1], 440.0f * 479 / 480, 1e-3f);
}

// Input and output are the same array here, so a conversion must not read a coordinate it has
// already overwritten.
TEST(RtImageRegionTest, PixelConversionMayWorkInPlace)
{
    RtImageRegion r(10, 110, 20, 220);
    const int size[2] = {100, 50};
    float p[2] = {60, 120};
    r.toPixel(p, size, p);
    // x lies (60 - 10) / 100 = 0.5 of the way across, giving 0.5 * 100 - 0.5 = 49.5; y lies (120 -
    // 20) / 200 = 0.5 of the way down, giving 0.5 * 50 - 0.5 = 24.5. The half pixel is the
    // distance from a pixel's edge to its centre.
    EXPECT_FLOAT_EQ(p[0], 49.5f);
    EXPECT_FLOAT_EQ(p[1], 24.5f);
    r.fromPixel(p, size, p);
    EXPECT_FLOAT_EQ(p[0], 60.0f);
    EXPECT_FLOAT_EQ(p[1], 120.0f);
}

TEST(RtImageRegionTest, ExtendedImageSpaceIncludesItsBounds)
{
    EXPECT_TRUE(RtInExtendedImageSpace(-256.0f, 768.0f));
    EXPECT_TRUE(RtInExtendedImageSpace(768.0f, -256.0f));
    EXPECT_TRUE(RtInExtendedImageSpace(256.0f, 256.0f));
    EXPECT_FALSE(RtInExtendedImageSpace(-256.01f, 0.0f));
    EXPECT_FALSE(RtInExtendedImageSpace(0.0f, 768.01f));
    // NaN counts as outside.
    EXPECT_FALSE(RtInExtendedImageSpace(NAN, 0.0f));
}

TEST(RtLensDistortionTest, DefaultsAndShortForm)
{
    // The one-argument form sets the first radial coefficient and leaves the other fields at their
    // defaults, with the centre at 256, 256 and unit scale.
    RtLensDistortion d(0.3f);
    EXPECT_EQ(d.radial1, 0.3f);
    RtLensDistortion expected;
    expected.radial1 = 0.3f;
    EXPECT_EQ(d, expected);
    EXPECT_EQ(expected.centerX, 256.0f);
    EXPECT_EQ(expected.centerY, 256.0f);
    EXPECT_EQ(expected.scaleX, 1.0f);
    EXPECT_EQ(expected.scaleY, 1.0f);
    EXPECT_NE(d, RtLensDistortion());
}

// With all coefficients zero, both directions must return the input whatever the centre and scale
// are. The uneven scales of 300 and 0.5 would expose a scale or centre that is applied on the way
// in but not undone on the way out.
TEST(RtLensDistortionTest, ZeroCoefficientsLeavePointsAlone)
{
    RtLensDistortion d;
    d.centerX = 240;
    d.centerY = 270;
    d.scaleX = 300;
    d.scaleY = 0.5f;
    const double points[][2] = {{0, 0}, {512, 440}, {-200, 700}, {256, 256}};
    for (const auto& p : points) {
        double u = p[0], v = p[1];
        RtUndistortPoint(u, v, d);
        EXPECT_NEAR(u, p[0], 1e-9);
        EXPECT_NEAR(v, p[1], 1e-9);
        u = p[0];
        v = p[1];
        RtDistortPoint(u, v, d);
        EXPECT_NEAR(u, p[0], 1e-9);
        EXPECT_NEAR(v, p[1], 1e-9);
    }
}

TEST(RtLensDistortionTest, UndistortFollowsTheCorrectionPolynomial)
{
    RtLensDistortion d;
    d.radial1 = 0.1f;
    d.radial2 = 0.02f;
    d.radial3 = 0.004f;
    d.tangential1 = 0.001f;
    d.tangential2 = -0.002f;
    d.centerX = 250;
    d.centerY = 260;
    d.scaleX = 200;
    d.scaleY = 400;
    double u = 450, v = 60;
    RtUndistortPoint(u, v, d);
    // The point relative to the centre, divided by the scale: (450 - 250) / 200 = 1 and (60 - 260)
    // / 400 = -0.5, so r2 = 1 + 0.25 = 1.25.
    double a = 1.0, b = -0.5, r2 = 1.25;
    // Taken from the float fields rather than written as double literals: 0.1f and 0.1 differ by
    // more than the 1e-9 tolerance allows.
    double k1 = d.radial1, k2 = d.radial2, k3 = d.radial3, p1 = d.tangential1, p2 = d.tangential2;
    // About 1 + 0.125 + 0.03125 + 0.0078125 = 1.1640625. With the tangential terms u comes to
    // about 481.31 and v to about 28.69.
    double L = 1 + k1 * r2 + k2 * r2 * r2 + k3 * r2 * r2 * r2;
    EXPECT_NEAR(u, (a * L + 2 * p1 * a * b + p2 * (r2 + 2 * a * a)) * 200 + 250, 1e-9);
    EXPECT_NEAR(v, (b * L + p1 * (r2 + 2 * b * b) + 2 * p2 * a * b) * 400 + 260, 1e-9);
}

// The distortion inverts the correction over the whole image, for radial and
// tangential terms, centred and off-centre.
TEST(RtLensDistortionTest, DistortIsInverseOfUndistort)
{
    RtLensDistortion centred;
    centred.radial1 = 0.1f;
    centred.tangential1 = 0.001f;
    centred.tangential2 = 0.001f;
    centred.scaleX = 256;
    centred.scaleY = 256;

    RtLensDistortion offCentre;
    offCentre.radial1 = -0.08f;
    offCentre.radial2 = 0.02f;
    offCentre.radial3 = -0.005f;
    offCentre.tangential1 = 0.005f;
    offCentre.tangential2 = -0.004f;
    offCentre.centerX = 250;
    offCentre.centerY = 262;
    offCentre.scaleX = 300;
    offCentre.scaleY = 400;

    for (const RtLensDistortion* d : {&centred, &offCentre}) {
        double worst = 0;
        // The grid takes in both image borders, where the distortion is strong. RtDistortPoint
        // leaves a point alone when it gives up, and RtUndistortPoint would then move it, so a
        // point given up inside the image shows as an error here.
        for (int i = 0; i <= 512; i += 4) {
            for (int j = 0; j <= 512; j += 4) {
                double u = i, v = j;
                RtDistortPoint(u, v, *d);
                RtUndistortPoint(u, v, *d);
                worst = std::fmax(worst, std::fmax(std::fabs(u - i), std::fabs(v - j)));
            }
        }
        EXPECT_LT(worst, 1e-6) << "scale " << d->scaleX;
    }

    // The distortion really moves points: the corner of the centred case.
    double u = 0, v = 0;
    RtDistortPoint(u, v, centred);
    EXPECT_GT(std::fabs(u), 1.0);
}

TEST(RtLensDistortionTest, DistortGivesUpFarFromCentre)
{
    RtLensDistortion d(0.1f);  // scale 1: a point 100 units out is way off the model
    // With scale 1 the offset of 100 gives r2 = 10000 and a radial factor of 1 + 0.1 * 10000 =
    // 1001. The comparisons are exact because the point must come back as it went in, not nearly
    // so.
    double u = 356, v = 256;
    RtDistortPoint(u, v, d);
    EXPECT_EQ(u, 356.0);
    EXPECT_EQ(v, 256.0);
    float fu = 256, fv = 100;
    RtDistortPoint(fu, fv, d);
    EXPECT_EQ(fu, 256.0f);
    EXPECT_EQ(fv, 100.0f);
}

TEST(RtLensDistortionTest, FloatFormsMatchDoubleForms)
{
    RtLensDistortion d(0.05f);
    d.tangential1 = 0.002f;
    d.scaleX = d.scaleY = 300;
    float fu = 100.25f, fv = 400.5f;
    double u = fu, v = fv;
    RtDistortPoint(fu, fv, d);
    RtDistortPoint(u, v, d);
    // The float form must give the double result rounded once at the end, which is why equality is
    // exact.
    EXPECT_EQ(fu, static_cast<float>(u));
    EXPECT_EQ(fv, static_cast<float>(v));
    RtUndistortPoint(fu, fv, d);
    u = fu;
    v = fv;
    RtUndistortPoint(u, v, d);
    EXPECT_NEAR(fu, 100.25f, 1e-3f);
    EXPECT_NEAR(fv, 400.5f, 1e-3f);
}

// Seeding with RtSeedRandom also fixes what rand() returns, so the number of draws can be
// measured. Changing that number would shift every later random value for a given seed.
TEST(RtLensDistortionTest, RandomDistortionIsInRangeAndReproducible)
{
    RtSeedRandom(17);
    RtLensDistortion first;
    RtRandomLensDistortion(first);
    int afterNine = rand();
    RtSeedRandom(17);
    for (int i = 0; i < 9; ++i)
        rand();
    EXPECT_EQ(rand(), afterNine);  // one draw per field
    RtSeedRandom(17);
    RtLensDistortion again;
    RtRandomLensDistortion(again);
    EXPECT_EQ(first, again);

    for (int i = 0; i < 200; ++i) {
        RtLensDistortion d;
        RtRandomLensDistortion(d);
        // Ranges are half open: the lower bound may occur, the upper one may not.
        EXPECT_TRUE(d.radial1 >= -0.25f && d.radial1 < 0.25f);
        EXPECT_TRUE(d.radial2 >= -0.25f && d.radial2 < 0.25f);
        EXPECT_TRUE(d.radial3 >= -0.1f && d.radial3 < 0.1f);
        EXPECT_TRUE(d.tangential1 >= -0.01f && d.tangential1 < 0.01f);
        EXPECT_TRUE(d.tangential2 >= -0.01f && d.tangential2 < 0.01f);
        EXPECT_TRUE(d.centerX >= 246 && d.centerX < 266);
        EXPECT_TRUE(d.centerY >= 246 && d.centerY < 266);
        EXPECT_TRUE(d.scaleX >= 250 && d.scaleX < 1000);
        EXPECT_TRUE(d.scaleY >= 250 && d.scaleY < 1000);
    }
}

TEST(RtCameraFrustumTest, CornersLieTwelveUnitsFromTheEye)
{
    RtPoint eye(1, 2, 3);
    RtCameraFrustum f(eye, RtPoint(0.1f, 0, 0), RtPoint(0, 0.1f, 0), RtPoint(1, 2, -21),
                      RtFullImageRegion());
    // Distance 24: steps halved to 0.05, image plane at z = 3 - 12.
    expectPoint(f.eye, 1, 2, 3);
    // 256 steps of 0.05 make 12.8. Image y grows against the up vector, so the top edge at 0 gives
    // y = 2 + 12.8. The corners run top left, bottom left, bottom right, top right.
    expectPoint(f.corner[0], 1 - 12.8f, 2 + 12.8f, -9);
    expectPoint(f.corner[1], 1 - 12.8f, 2 - 12.8f, -9);
    expectPoint(f.corner[2], 1 + 12.8f, 2 - 12.8f, -9);
    expectPoint(f.corner[3], 1 + 12.8f, 2 + 12.8f, -9);
    expectPoint(f.halfWidth, 12.8f, 0, 0);
    expectPoint(f.halfHeight, 0, 12.8f, 0);

    RtCameraFrustum g(eye, RtPoint(0.1f, 0, 0), RtPoint(0, 0.1f, 0), RtPoint(1, 2, -21),
                      RtImageRegion(100, 300, 50, 400));
    // Offsets count from the image centre at 256, not from the middle of the region: x = 1 - 156 *
    // 0.05 = -6.8 and y = 2 + 206 * 0.05 = 12.3.
    expectPoint(g.corner[0], 1 + (100 - 256) * 0.05f, 2 - (50 - 256) * 0.05f, -9);
    expectPoint(g.corner[2], 1 + (300 - 256) * 0.05f, 2 - (400 - 256) * 0.05f, -9);
}

// With the target on the eye there is no distance to scale by, so the steps are used as given and
// the corners lie in the plane of the eye.
TEST(RtCameraFrustumTest, TargetAtEyeIsNotScaled)
{
    RtPoint eye(5, 5, 5);
    RtCameraFrustum f(eye, RtPoint(1, 0, 0), RtPoint(0, 0, 1), eye, RtImageRegion(0, 512, 0, 440));
    expectPoint(f.corner[0], 5 - 256, 5, 5 + 256);
    // The bottom edge is at 440, so the corner lies 440 - 256 = 184 steps below the eye.
    expectPoint(f.corner[1], 5 - 256, 5, 5 - 184);
    expectPoint(f.corner[2], 5 + 256, 5, 5 - 184);
    expectPoint(f.corner[3], 5 + 256, 5, 5 + 256);
    expectPoint(f.halfWidth, 256, 0, 0);
    // Still 256 steps although the region is only 440 high: the half vectors do not follow the
    // region.
    expectPoint(f.halfHeight, 0, 0, 256);
}

TEST(RtCameraFrustumTest, SetAcceptsItsOwnPoints)
{
    RtCameraFrustum f(RtPoint(0, 0, 0), RtPoint(1, 0, 0), RtPoint(0, 1, 0), RtPoint(0, 0, -12),
                      RtFullImageRegion());
    RtCameraFrustum g = f;
    // The arguments are members of the object being set, so set must not overwrite one before it
    // has read it. The copy g gets the same values as temporaries and serves as the reference.
    f.set(f.eye, f.halfWidth, f.halfHeight, f.corner[0], RtFullImageRegion());
    g.set(RtPoint(g.eye), RtPoint(g.halfWidth), RtPoint(g.halfHeight), RtPoint(g.corner[0]),
          RtFullImageRegion());
    for (int i = 0; i < 4; ++i)
        expectPoint(f.corner[i], g.corner[i].x, g.corner[i].y, g.corner[i].z);
}

TEST(RtCameraFrustumTest, MoveEyeToOriginShiftsCornersOnly)
{
    RtCameraFrustum f(RtPoint(10, 20, 30), RtPoint(0.1f, 0, 0), RtPoint(0, 0.1f, 0),
                      RtPoint(10, 20, 18), RtFullImageRegion());
    RtCameraFrustum before = f;
    f.moveEyeToOrigin();
    expectPoint(f.eye, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        RtPoint moved = before.corner[i] - before.eye;
        expectPoint(f.corner[i], moved.x, moved.y, moved.z);
    }
    // Tolerance 0: the half vectors are directions and must not change at all when the eye moves.
    expectPoint(f.halfWidth, before.halfWidth.x, before.halfWidth.y, before.halfWidth.z, 0);
    expectPoint(f.halfHeight, before.halfHeight.x, before.halfHeight.y, before.halfHeight.z, 0);
}

TEST(RtCameraFrustumTest, TransformMovesPointsAndRotatesDirections)
{
    RtCameraFrustum f(RtPoint(0, 0, 0), RtPoint(0.1f, 0, 0), RtPoint(0, 0.1f, 0),
                      RtPoint(0, 0, -12), RtFullImageRegion());
    // Quarter turn about Z (x -> y, y -> -x for row vectors), then a shift.
    const float elements[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    RtCoordSystem m(elements);
    f.transform(m);
    expectPoint(f.eye, 10, 20, 30);
    // corner[0] was (-25.6, 25.6, -12).
    expectPoint(f.corner[0], 10 - 25.6f, 20 - 25.6f, 18);
    expectPoint(f.corner[2], 10 + 25.6f, 20 + 25.6f, 18);
    expectPoint(f.halfWidth, 0, 25.6f, 0);
    expectPoint(f.halfHeight, -25.6f, 0, 0);
}

}  // namespace
