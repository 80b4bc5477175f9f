/*
 * Checks that one camera keeps its descriptions in step: the projection coefficients in dlt, the
 * pose with its angles, and the intrinsics. The tests build a camera from coefficients, edit it
 * through setters and read the result back. On a valid camera an edit rebuilds dlt and the points
 * derived from it, so values that made that trip get looser tolerances than values stored as
 * given. On a camera with zero coefficients the same setters merely store. Later tests take the
 * free conversion functions by themselves, then the State snapshot.
 */
#include "viewer/Camera.h"

#include <cmath>

#include <gtest/gtest.h>

#include "calib/RhCameraProperties.h"
#include "viewer/tests/CamerasTestSupport.h"

namespace {

RtDArray<float> coefficients(std::initializer_list<float> l)
{
    return RtDArray<float>(l);
}

// The camera sits at (0, 0, 500), looks down -z and has a focal length of 256. So L1 = L6 = 256 /
// 500 = 0.512, L11 = -1 / 500 = -0.002, and the rest are zero.
const RtDArray<float> kTop = ViewerTest::topCamera();

// A camera with every intrinsic parameter in use: turned, off the origin,
// principal point off centre and a little skew.
Camera generalCamera()
{
    Camera c(1, CameraGeometryFromCoefficients(kTop));
    // The region can be assigned directly because frustums and properties read it when they are
    // computed. Pose and intrinsics go through setters, which rebuild dlt.
    c.extras.imageRegion = RtImageRegion(-0.5f, 511.5f, -0.4296875f, 439.5703125f);
    c.setRotationAngles(RtPoint(25.0f, -40.0f, 70.0f));
    c.setTranslation(RtPoint(120.0f, -80.0f, 350.0f));
    CameraIntrinsics i = c.intrinsics().get();
    i.fx = 600.0f;
    i.fy = 560.0f;
    i.cx = -12.0f;
    i.cy = 30.0f;
    i.s = 4.0f;
    c.setIntrinsics(i);
    return c;
}

// The tolerance is a share of the largest coefficient in b, so that rounding noise in a zero
// coefficient passes. With 0.512 as the largest, relative = 2e-6 allows about 1e-6. A wrong count
// ends this helper, not the calling test.
void expectCoefficientsNear(const RtDArray<float>& a, const RtDArray<float>& b, float relative)
{
    ASSERT_EQ(a.count, 11);
    ASSERT_EQ(b.count, 11);
    float scale = 0.0f;
    for (int j = 0; j < 11; ++j)
        scale = std::fmax(scale, std::fabs(b[j]));
    for (int j = 0; j < 11; ++j)
        EXPECT_NEAR(a[j], b[j], relative * scale) << "L" << j + 1;
}

void expectPointNear(const RtPoint& a, const RtPoint& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(CameraTest, TopCameraProperties)
{
    Camera c(3, CameraGeometryFromCoefficients(kTop));
    EXPECT_TRUE(c.isValid());
    EXPECT_EQ(c.id, 3);
    expectPointNear(c.translation().get(), RtPoint(0, 0, 500), 1e-3f);
    expectPointNear(c.position, RtPoint(0, 0, 500), 1e-3f);

    const RtNullable<RhCameraProperties> p = ComputeCameraProperties(c);
    ASSERT_TRUE(p.isSet());
    expectPointNear(p->position, RtPoint(0, 0, 500), 1e-3f);
    expectPointNear(p->rotation, RtPoint(0, 0, 0), 1e-4f);
    EXPECT_NEAR(p->fovX, 90.0f, 1e-4f);
    EXPECT_NEAR(p->fovY, 90.0f, 1e-4f);
    EXPECT_NEAR(p->principalPointX, 0.0f, 1e-4f);
    EXPECT_NEAR(p->principalPointY, 0.0f, 1e-4f);
    EXPECT_NEAR(p->skew, 0.0f, 1e-4f);

    const CameraIntrinsics i = c.intrinsics().get();
    EXPECT_NEAR(i.fx, 256.0f, 1e-3f);
    EXPECT_NEAR(i.fy, 256.0f, 1e-3f);
}

TEST(CameraTest, FieldOfViewEditRebuildsTheCoefficients)
{
    Camera c(1, CameraGeometryFromCoefficients(kTop));
    CameraIntrinsics i;
    // Half of 512 units over tan(30) gives fx = 443.4, and L1 = 443.4 / 500 = 0.8868. L6 and L11
    // stay put because fovY and the position do not change.
    RhIntrinsicsFromProperties(i, 60.0f, 90.0f, 0.0f, 0.0f, 0.0f, RtFullImageRegion());
    c.setIntrinsics(i);

    EXPECT_NEAR(c.dlt[0], 0.8868f, 1e-4f);
    EXPECT_NEAR(c.dlt[5], 0.512f, 1e-6f);
    EXPECT_NEAR(c.dlt[10], -0.002f, 1e-8f);
    EXPECT_NEAR(ComputeCameraProperties(c)->fovX, 60.0f, 1e-3f);
    EXPECT_NEAR(ComputeCameraProperties(c)->fovY, 90.0f, 1e-3f);
    // The derived points follow the new coefficients.
    expectPointNear(c.position, RtPoint(0, 0, 500), 1e-3f);
}

TEST(CameraTest, RotationAnglesAreKeptAsGiven)
{
    Camera c(1, CameraGeometryFromCoefficients(kTop));
    c.setRotationAngles(RtPoint(10, 20, 30));
    EXPECT_EQ(c.rotationAngles.x, 10.0f);
    EXPECT_EQ(c.rotationAngles.y, 20.0f);
    EXPECT_EQ(c.rotationAngles.z, 30.0f);
    EXPECT_TRUE(c.pose.getRotation().equals(AnglesToRotation(RtPoint(10, 20, 30))));

    // Turning keeps the position and the intrinsics.
    expectPointNear(c.position, RtPoint(0, 0, 500), 1e-2f);
    const RtNullable<RhCameraProperties> p = ComputeCameraProperties(c);
    EXPECT_NEAR(p->fovX, 90.0f, 1e-3f);
    EXPECT_NEAR(p->fovY, 90.0f, 1e-3f);
    EXPECT_NEAR(p->skew, 0.0f, 1e-3f);
    // The coefficients hold the new rotation.
    expectPointNear(RotationToAngles(Camera::poseFromGeometry(CameraGeometryFromCoefficients(c.dlt))
                                         .getRotation()),
                    RtPoint(10, 20, 30), 1e-3f);

    // An equivalent triple stays as typed.
    c.setRotationAngles(RtPoint(180, 180, 180));
    // Three half turns multiply to the identity, so angles read back from the matrix would be 0,
    // 0, 0.
    EXPECT_EQ(c.rotationAngles.x, 180.0f);
    EXPECT_EQ(c.rotationAngles.y, 180.0f);
    EXPECT_EQ(c.rotationAngles.z, 180.0f);
}

TEST(CameraTest, SettingTheIntrinsicsReadKeepsTheCoefficients)
{
    for (const Camera& start : {Camera(1, CameraGeometryFromCoefficients(kTop)), generalCamera()}) {
        Camera c(start);
        c.setIntrinsics(c.intrinsics().get());
        expectCoefficientsNear(c.dlt, start.dlt, 2e-6f);
        // So does rebuilding from the pose.
        c.updateDltFromPose();
        expectCoefficientsNear(c.dlt, start.dlt, 2e-6f);
    }
}

TEST(CameraTest, GeneralCameraReadsBackItsEdits)
{
    const Camera c = generalCamera();
    // The translation reads back as it was set, while the position comes from the rebuilt
    // coefficients and carries their rounding.
    expectPointNear(c.translation().get(), RtPoint(120, -80, 350), 1e-4f);
    expectPointNear(c.position, RtPoint(120, -80, 350), 2e-2f);
    const CameraIntrinsics i = c.intrinsics().get();
    EXPECT_NEAR(i.fx, 600.0f, 1e-2f);
    EXPECT_NEAR(i.fy, 560.0f, 1e-2f);
    EXPECT_NEAR(i.cx, -12.0f, 1e-2f);
    EXPECT_NEAR(i.cy, 30.0f, 1e-2f);
    EXPECT_NEAR(i.s, 4.0f, 1e-2f);
    // A camera built afresh from the coefficients has the same pose.
    const Camera again(2, CameraGeometryFromCoefficients(c.dlt));
    expectPointNear(again.rotationAngles, RtPoint(25, -40, 70), 1e-3f);
}

TEST(CameraTest, TranslationMovesTheProjectionCentre)
{
    Camera c = generalCamera();
    c.setTranslation(RtPoint(-300, 45, 90));
    expectPointNear(c.translation().get(), RtPoint(-300, 45, 90), 0.0f);
    expectPointNear(c.position, RtPoint(-300, 45, 90), 1e-2f);
    expectPointNear(c.rotationAngles, RtPoint(25, -40, 70), 0.0f);
}

TEST(CameraTest, ZeroCoefficientsMakeAnInvalidCamera)
{
    // The geometry brings a position but no usable coefficients, so the pose gets that position
    // and an identity rotation. translation() is unset even though pose.translation() holds (1, 2,
    // 3).
    CameraGeometry g;
    g.position = RtPoint(1, 2, 3);
    Camera c(5, g);
    EXPECT_FALSE(c.isValid());
    EXPECT_TRUE(c.pose.getRotation() == RtRotMatrix(1.0f));
    expectPointNear(c.pose.translation(), RtPoint(1, 2, 3), 0.0f);
    expectPointNear(c.rotationAngles, RtPoint(0, 0, 0), 0.0f);
    EXPECT_FALSE(c.translation().isSet());
    EXPECT_FALSE(c.intrinsics().isSet());
    EXPECT_FALSE(c.localFrustum().isSet());
    EXPECT_FALSE(c.worldFrustum().isSet());
    EXPECT_FALSE(ComputeCameraProperties(c).isSet());

    // Edits store what they are given and leave the coefficients alone.
    c.setTranslation(RtPoint(7, 8, 9));
    c.setRotationAngles(RtPoint(10, 20, 30));
    c.setIntrinsics(CameraIntrinsics{300, 300, 0, 0, 0});
    expectPointNear(c.pose.translation(), RtPoint(7, 8, 9), 0.0f);
    expectPointNear(c.rotationAngles, RtPoint(10, 20, 30), 0.0f);
    EXPECT_FALSE(c.isValid());
    // The angles just stored do not turn the pose, unlike on a valid camera.
    EXPECT_TRUE(c.pose.getRotation() == RtRotMatrix(1.0f));

    RtCoordSystem p(AnglesToRotation(RtPoint(0, 45, 0)), RtPoint(4, 5, 6));
    // setPose works the other way round: it takes the whole pose and derives the angles from it.
    c.setPose(p);
    EXPECT_TRUE(c.pose == p);
    expectPointNear(c.rotationAngles, RtPoint(0, 45, 0), 1e-4f);
    EXPECT_FALSE(c.isValid());
}

TEST(CameraTest, ValidityIsExactOverElevenCoefficients)
{
    // The check is exact and looks for eleven zeros. 1e-30 is not zero, NaN compares unequal to
    // zero, and ten zeros are the wrong count, so these three are valid. Valid does not promise
    // that a pose can be found.
    struct Case {
        RtDArray<float> dlt;
        bool valid;
    } cases[] = {
        {coefficients({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), false},
        {coefficients({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1e-30f}), true},
        {coefficients({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NAN}), true},
        {coefficients({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), true},
    };
    for (const Case& k : cases) {
        CameraGeometry g;
        g.dlt = k.dlt;
        EXPECT_EQ(Camera(1, g).isValid(), k.valid) << k.dlt.count;
    }
}

TEST(CameraTest, FrustumsOverTheImageRegion)
{
    Camera c(1, CameraGeometryFromCoefficients(kTop));
    // No region: 0..512 both ways, a 90 degree pyramid, 12 units deep.
    RtCameraFrustum local = c.localFrustum().get();
    // At depth 12 the half width is 12 * 256 / 256 = 12. Corner 0 is top left and corner 2 bottom
    // right, with the top of the image towards +y. The world frustum is the same one moved up by
    // 500, so z = 488.
    expectPointNear(local.eye, RtPoint(0, 0, 0), 1e-3f);
    expectPointNear(local.corner[0], RtPoint(-12, 12, -12), 1e-3f);
    expectPointNear(local.corner[2], RtPoint(12, -12, -12), 1e-3f);
    RtCameraFrustum world = c.worldFrustum().get();
    expectPointNear(world.eye, RtPoint(0, 0, 500), 1e-3f);
    expectPointNear(world.corner[0], RtPoint(-12, 12, 488), 1e-3f);
    expectPointNear(world.corner[2], RtPoint(12, -12, 488), 1e-3f);

    // The right half of the image only.
    c.extras.imageRegion = RtImageRegion(256, 512, 0, 512);
    local = c.localFrustum().get();
    expectPointNear(local.corner[0], RtPoint(0, 12, -12), 1e-3f);
    expectPointNear(local.corner[3], RtPoint(12, 12, -12), 1e-3f);
    const RhCameraProperties p = ComputeCameraProperties(c).get();
    // The region is 256 wide, and 128 / 256 gives the 0.5, a field of about 53.13 degrees. The
    // principal point at 256 lies 128 left of the region's centre at 384, which is -100 percent of
    // the half width.
    EXPECT_NEAR(p.fovX, 2.0 * std::atan(0.5) * 180.0 / M_PI, 1e-3f);
    EXPECT_NEAR(p.principalPointX, -100.0f, 1e-3f);
}

TEST(CameraTest, PoseToCoefficientsGuardsAZeroDepthTerm)
{
    // Coefficients are the projection divided by its last element. That element is 0 here, so 1e-4
    // is used instead: 256 / 1e-4 = 2560000.
    const float K[3][3] = {{256, 0, 0}, {0, 256, 0}, {0, 0, -1}};
    // The world origin lies in the image plane of a camera at the origin.
    const RtDArray<float> L = DltFromPose(RtCoordSystem(), K);
    const float expected[11] = {2560000, 0, 0, 0, 0, 2560000, 0, 0, 0, 0, -10000};
    for (int j = 0; j < 11; ++j)
        EXPECT_EQ(L[j], expected[j]) << "L" << j + 1;

    // The same guard for a projection handed in whole.
    const float C[3][4] = {{2, 0, 0, 30}, {0, 2, 0, 40}, {0, 0, -1, 0}};
    const RtDArray<float> M = DltFromProjection(C);
    EXPECT_EQ(M[0], 20000.0f);
    // L4 and L8 are divided by a further 10: 30 / 1e-4 / 10 = 30000.
    EXPECT_EQ(M[3], 30000.0f);
    EXPECT_EQ(M[7], 40000.0f);
    EXPECT_EQ(M[10], -10000.0f);

    const float D[3][4] = {{2, 0, 0, 30}, {0, 2, 0, 40}, {0, 0, -1, 4}};
    // A last element of 4 is used as it is: 2 / 4 = 0.5 and 30 / 4 / 10 = 0.75.
    const RtDArray<float> N = DltFromProjection(D);
    EXPECT_EQ(N[0], 0.5f);
    EXPECT_EQ(N[3], 0.75f);
    EXPECT_EQ(N[10], -0.25f);
}

TEST(CameraTest, AnglesRoundTripThroughTheRotation)
{
    // The y angles stay within -90..90. Beyond that, a different triple can describe the same
    // rotation.
    const RtPoint cases[] = {RtPoint(0, 0, 0), RtPoint(10, 20, 30), RtPoint(-170, 45, 5),
                             RtPoint(90, -30, -120)};
    for (const RtPoint& a : cases)
        expectPointNear(RotationToAngles(AnglesToRotation(a)), a, 1e-3f);
    // z, y, x order: a turn about y alone moves the z axis onto x.
    const RtRotMatrix m = AnglesToRotation(RtPoint(0, 90, 0));
    // Row 2 holds the image of the z axis, and column 0 is its x component.
    EXPECT_NEAR(m(2, 0), 1.0f, 1e-6f);
}

TEST(CameraTest, StateRestoresEverythingButTheId)
{
    Camera c = generalCamera();
    c.extras.name = "left";
    c.extras.k = 0.25f;
    const Camera before(c);
    const Camera::State s(c);

    c.setRotationAngles(RtPoint(1, 2, 3));
    c.setTranslation(RtPoint(9, 9, 9));
    c.extras.name = "right";
    c.extras.imageRegion = RtImageRegion();
    c.id = 42;
    s.applyTo(c);

    EXPECT_EQ(c.id, 42);
    EXPECT_TRUE(c.pose == before.pose);
    expectPointNear(c.rotationAngles, before.rotationAngles, 0.0f);
    // Tolerance 0 leaves no room for the rounding that a rebuild from the pose could bring.
    expectCoefficientsNear(c.dlt, before.dlt, 0.0f);
    expectPointNear(c.position, before.position, 0.0f);
    expectPointNear(c.lookPoint, before.lookPoint, 0.0f);
    EXPECT_TRUE(c.extras == before.extras);
    EXPECT_STREQ(c.extras.name.c_str(), "left");
}

}  // namespace
