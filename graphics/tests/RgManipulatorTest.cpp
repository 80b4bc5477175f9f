/*
 * Checks the geometry behind interactive handles: rays from window positions, projection to the
 * window and back, hits on faces, segments and marker cubes, and the handle's own transform. Tests
 * on the Manipulator fixture use a 640 x 480 GL area and record the view matrices before they ask
 * for a ray or a projection. The transform, pick and ray tests need no GL. Matrices act on row
 * vectors, so row r of a transform is the image of axis r and a product applies its left factor
 * first. Many cases use an identity view, where depth is simply z.
 */
#include "graphics/RgManipulator.h"

#include <GL/glu.h>

#include <cmath>

#include <gtest/gtest.h>

#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"

namespace {

class TestManip : public RgManipulator
{
public:
    float hitDepth(RgDrawingArea*, int, int, int) override
    {
        // Counting calls lets the pick test tell a refused state from a hit test that was really
        // run.
        ++hitCalls;
        return 0.25f;
    }
    void buttonPress(RgDrawingArea*) override {}
    void drag(RgDrawingArea*, int, int) override {}
    void buttonRelease(RgDrawingArea*) override {}
    int hitCalls = 0;
};

void expectPoint(const RtPoint& actual, const RtPoint& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Gives the direction that axis r is turned to. For a quarter turn about z, row 0 is (0, 1, 0): x
// goes to y.
RtPoint rowOf(const RtCoordSystem& M, int r) { return RtPoint(M(r, 0), M(r, 1), M(r, 2)); }

RtCoordSystem rotationZ(float a)
{
    RtCoordSystem R;
    R.preRotateZ(a);
    return R;
}

const float halfPi = 1.5707963f;

// Starts with identity in both GL matrices and leaves modelview selected, so a test can multiply
// its own view on top.
class Manipulator : public RgGlAreaTest
{
protected:
    void SetUp() override
    {
        RgGlAreaTest::SetUp();
        RgGlSetMatrixMode(1);
        RgGlLoadIdentity();
        RgGlSetMatrixMode(0);
        RgGlLoadIdentity();
    }
    TestManip manip;
};

} // namespace

TEST_F(Manipulator, PickRayAtTheViewCentreWithAnIdentityProjection)
{
    for (bool fromGl : {true, false}) {
        TestManip m;
        if (fromGl)
            m.recordViewMatrices(area);
        else
            m.recordViewMatrices(area, RtCoordSystem());
        // Pixel (320, 240) is the middle of the area, so normalised x and y are both 0. The ray
        // starts on the near plane at z = -1 and points towards +z, whichever way the matrices
        // were recorded.
        ASSERT_TRUE(m.setPickRay(area, 320, 240));
        expectPoint(m.rayOrigin, RtPoint(0, 0, -1));
        expectPoint(m.rayDirection, RtPoint(0, 0, 1));
        EXPECT_FLOAT_EQ(RtVectorLength(m.rayDirection), 1);
    }
}

TEST_F(Manipulator, WithoutRecordedMatricesThereIsNoRay)
{
    manip.rayOrigin = RtPoint(7, 8, 9);
    EXPECT_FALSE(manip.setPickRay(area, 320, 240));
    // A failed call leaves the previous ray untouched, so callers must look at the result and not
    // at the ray.
    expectPoint(manip.rayOrigin, RtPoint(7, 8, 9));
    RtPoint window;
    EXPECT_FALSE(manip.project(window, area, RtPoint()));
    // On failure z is set to 2, which lies outside the normalised range of -1 to 1 and matches the
    // depth of a miss.
    EXPECT_EQ(window.z, 2.0f);

    // Nor in an area whose size is not known yet.
    manip.recordViewMatrices(area);
    const int width = area->width;
    area->width = -1;
    EXPECT_FALSE(manip.setPickRay(area, 320, 240));
    // The area belongs to the fixture, so its real width is put back; the same recorded matrices
    // then work again.
    area->width = width;
    EXPECT_TRUE(manip.setPickRay(area, 320, 240));
}

TEST_F(Manipulator, ProjectionFollowsGlAndUnprojectReturns)
{
    RgGlSetMatrixMode(1);
    gluPerspective(40, 640.0 / 480.0, 1, 200);
    RgGlSetMatrixMode(0);
    gluLookAt(10, 20, 60, 0, 0, 0, 0, 1, 0);
    RtCoordSystem current = rotationZ(0.3f);
    current.setTranslation(2, -3, 1);
    manip.setTransform(current);

    float modelView[16], projection[16];
    RgGlGetModelViewMatrix(modelView);
    RgGlGetProjectionMatrix(projection);
    manip.recordViewMatrices(area);
    // GL is left as it was.
    float after[16];
    RgGlGetModelViewMatrix(after);
    // Tolerance 0: recording must leave the GL matrices bit for bit the same in value, not merely
    // close.
    RgTest::expectMatrixNear(after, modelView, 0);
    RgGlGetProjectionMatrix(after);
    RgTest::expectMatrixNear(after, projection, 0);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    GLdouble mv[16], pr[16];
    for (int i = 0; i < 16; ++i) {
        mv[i] = modelView[i];
        pr[i] = projection[i];
    }
    const GLint viewport[4] = {0, 0, 640, 480};
    for (const RtPoint& p : {RtPoint(0, 0, 0), RtPoint(5, -2, 3), RtPoint(-8, 4, -10)}) {
        RtPoint inParent;
        // project() takes points in the handle's own coordinates. gluProject knows nothing of the
        // handle's transform, so the point is first brought into the parent's.
        RtTransformPoint(inParent, p, current);
        GLdouble wx, wy, wz;
        gluProject(inParent.x, inParent.y, inParent.z, mv, pr, viewport, &wx, &wy, &wz);
        RtPoint window;
        ASSERT_TRUE(manip.project(window, area, p));
        // x and y are in pixels in both, but gluProject gives depth in 0 to 1 and project() gives
        // it in -1 to 1, hence 2 x wz - 1.
        expectPoint(window, RtPoint(float(wx), float(wy), float(2 * wz - 1)), 1e-3f);
        RtPoint back;
        ASSERT_TRUE(manip.unproject(back, area, window));
        // Looser, because perspective magnifies depth rounding. At about 64 units from the eye,
        // one float step in normalised depth is already some 1e-4 units.
        expectPoint(back, p, 2e-3f);
    }
}

TEST_F(Manipulator, PixelSizeIsTheHandleLengthOfOneDeviceUnit)
{
    RgGlSetMatrixMode(1);
    RgGlOrtho(-32, 32, -24, 24, -100, 100);
    RgGlSetMatrixMode(0);
    float perX = -1, perY = -1;
    manip.pixelSize(area, true, &perX, &perY);
    EXPECT_EQ(perX, -1.0f) << "nothing recorded: nothing written";

    // With false no recording is needed. The view is 64 units wide and normalised x runs over 2,
    // so one device unit is 32 units in x, and 24 in y.
    manip.pixelSize(area, false, &perX, &perY);
    EXPECT_NEAR(perX, 32, 1e-3f);
    EXPECT_NEAR(perY, 24, 1e-3f);

    // A handle scaled by 2 is half as long in its own units.
    RtCoordSystem scaled(2.0f);
    // The corner element must be 1: a 2 there would be divided out again and cancel the scale.
    scaled(3, 3) = 1;
    manip.setTransform(scaled);
    manip.recordViewMatrices(area);
    manip.pixelSize(area, true, &perX, &perY);
    EXPECT_NEAR(perX, 16, 1e-3f);
    EXPECT_NEAR(perY, 12, 1e-3f);
}

TEST_F(Manipulator, ParallelogramAndFaceHits)
{
    manip.recordViewMatrices(area, RtCoordSystem());
    const RtPoint origin(0, 0, -1), direction(0, 0, 1);
    RtPoint P;
    float depth = 0, uv[2] = {0, 0};
    // The ray meets the plane at (0, 0, 0.5), so u = (0 + 1) / 2 = 0.5 and v = (0 + 1) / 4 = 0.25.
    // The depth is the projected z of the hit, 0.5, and not the ray parameter, which is 1.5.
    ASSERT_TRUE(manip.hitParallelogram(area, RtPoint(-1, -1, 0.5f), RtPoint(2, 0, 0),
                                       RtPoint(0, 4, 0), origin, direction, &P, &depth, uv));
    expectPoint(P, RtPoint(0, 0, 0.5f));
    EXPECT_NEAR(depth, 0.5f, 1e-6f);
    EXPECT_NEAR(uv[0], 0.5f, 1e-6f);
    EXPECT_NEAR(uv[1], 0.25f, 1e-6f);
    // Outputs may be left out; a plane behind the origin still counts.
    EXPECT_TRUE(manip.hitParallelogram(area, RtPoint(0, 0, -3), RtPoint(1, 0, 0),
                                       RtPoint(0, 1, 0), origin, direction, &P, nullptr,
                                       nullptr));
    expectPoint(P, RtPoint(0, 0, -3));
    // Parallel to the ray: no hit.
    EXPECT_FALSE(manip.hitParallelogram(area, RtPoint(), RtPoint(1, 0, 0), RtPoint(0, 0, 1),
                                        origin, direction, &P, &depth, uv));

    // A face is the parallelogram at its second vertex, scaled.
    manip.pointScale = 2;
    const float v0[3] = {1, 0, 0.25f}, v1[3] = {0, 0, 0.25f}, v2[3] = {0, 1, 0.25f};
    // Scaled by 2, the corner is (0, 0, 0.5) with edges of length 2 towards v0 and v2. The hit at
    // (0.5, 1) gives u = 0.25 and v = 0.5, and P comes back in scaled units.
    ASSERT_TRUE(manip.hitFace(area, v0, v1, v2, RtPoint(0.5f, 1, -1), direction, &P, &depth,
                              uv));
    expectPoint(P, RtPoint(0.5f, 1, 0.5f));
    EXPECT_NEAR(uv[0], 0.25f, 1e-6f);
    EXPECT_NEAR(uv[1], 0.5f, 1e-6f);
}

TEST_F(Manipulator, ClosestPointOfAProjectedSegment)
{
    manip.recordViewMatrices(area, RtCoordSystem());
    // a and b project to (160, 240, 0) and (480, 240, 0.5).
    struct Case {
        int x, y;
        float t, distance, depth;
        RtPoint out;
    } cases[] = {
        {400, 260, 0.75f, 20, 0.375f, RtPoint(0.25f, 0, 0.375f)},
        {560, 240, 1.25f, 0, 0.625f, RtPoint(0.75f, 0, 0.625f)}, // not clamped
        {160, 200, 0, 40, 0, RtPoint(-0.5f, 0, 0)},
    };
    for (const Case& c : cases) {
        RtPoint out;
        float depth, t, distance;
        // The nearest point is sought in the window. For (400, 260), t = (400 - 160) / 320 = 0.75
        // and the distance is the 20 pixels in y. Depth and the returned point follow from the
        // same t, so 0.75 x 0.5 = 0.375.
        manip.closestOnSegment(area, RtPoint(-0.5f, 0, 0), RtPoint(0.5f, 0, 0.5f), c.x, c.y, out,
                               &depth, &t, &distance);
        EXPECT_NEAR(t, c.t, 1e-5f) << c.x;
        EXPECT_NEAR(distance, c.distance, 1e-3f) << c.x;
        EXPECT_NEAR(depth, c.depth, 1e-5f) << c.x;
        expectPoint(out, c.out);
    }
    // The points are scaled first.
    manip.pointScale = 0.5f;
    float t;
    RtPoint out;
    // Halving (-1, 0, 0) and (1, 0, 1) gives the same segment as before, hence the same t. Depth
    // and distance may be left out.
    manip.closestOnSegment(area, RtPoint(-1, 0, 0), RtPoint(1, 0, 1), 400, 260, out, nullptr, &t,
                           nullptr);
    EXPECT_NEAR(t, 0.75f, 1e-5f);
}

TEST_F(Manipulator, MarkerCubeTests)
{
    manip.recordViewMatrices(area, RtCoordSystem());
    const RtPoint direction(0, 0, 1);
    struct Case {
        RtPoint centre, origin;
        float scale;
        bool facesHit;
        float t;
        bool depthHit;
        float depth;
    } cases[] = {
        // Straight through: the front face at z 0.42.
        {RtPoint(0, 0, 0.5f), RtPoint(0, 0, -1), 1, true, 1.42f, true, 0.42f},
        // Beside the cube: the face planes still meet the ray, the faces do not.
        {RtPoint(0, 0, 0.5f), RtPoint(0.5f, 0, -1), 1, true, 1.42f, false, 0},
        // The faces lie beyond the parameter 2 and the depth 2.
        {RtPoint(0, 0, 0.5f), RtPoint(0, 0, -1), 10, false, 5.2f, false, 0},
        // A small cube in front of the far plane.
        {RtPoint(0, 0, 0.5f), RtPoint(0, 0, -1), 0.5f, true, 1.21f, true, 0.21f},
    };
    for (const Case& c : cases) {
        float t = 0;
        // The scale applies to the centre as well as to the half side of 0.08. At scale 10 the
        // front face is at 5 - 0.8 = 4.2, and from z = -1 that is t = 5.2. This t is written
        // although the result is false.
        EXPECT_EQ(manip.markerCubeFacesHit(c.centre, c.origin, direction, &t, c.scale),
                  c.facesHit);
        EXPECT_NEAR(t, c.t, 1e-5f);
        // markerCubeDepth takes its scale from the manipulator, while markerCubeFacesHit gets it
        // as an argument.
        manip.pointScale = c.scale;
        float depth = 0;
        EXPECT_EQ(manip.markerCubeDepth(area, c.centre, c.origin, direction, &depth),
                  c.depthHit);
        // The depth is meaningful only on a hit, so a miss does not compare it.
        if (c.depthHit) {
            EXPECT_NEAR(depth, c.depth, 1e-5f);
        }
    }
}

TEST(ManipulatorTransform, TranslationAndRotationKeepTheirFrames)
{
    TestManip m;
    m.setTransform(rotationZ(halfPi));
    // The position moves in the parent's axes.
    m.translateBy(RtPoint(1, 0, 0));
    // Had the step been taken in the handle's own axes, the quarter turn would have made it (0, 1,
    // 0).
    expectPoint(m.getPosition(), RtPoint(1, 0, 0));
    expectPoint(rowOf(m.currentMatrix(), 0), RtPoint(0, 1, 0));

    // Rotation turns about the handle's own position.
    m.resetTransform();
    m.setPosition(RtPoint(5, 0, 0));
    // A turn about the parent's origin would carry the position to (0, 5, 0).
    m.rotateBy(rotationZ(halfPi));
    expectPoint(m.getPosition(), RtPoint(5, 0, 0));
    expectPoint(rowOf(m.currentMatrix(), 0), RtPoint(0, 1, 0));

    // Right-handed about any unit axis: 120 degrees about (1, 1, 1) takes x to y.
    m.resetTransform();
    const float k = 1 / std::sqrt(3.0f);
    m.rotateAboutAxis(RtPoint(k, k, k), 2.0943951f);
    expectPoint(rowOf(m.currentMatrix(), 0), RtPoint(0, 1, 0));
    expectPoint(rowOf(m.currentMatrix(), 1), RtPoint(0, 0, 1));

    // rotationScale applies to rotateAboutAxis only.
    m.resetTransform();
    m.rotationScale = 0.5f;
    // Half a turn scaled by 0.5 is a quarter turn.
    m.rotateAboutAxis(RtPoint(0, 0, 1), 2 * halfPi);
    expectPoint(rowOf(m.currentMatrix(), 0), RtPoint(0, 1, 0));
    // The scale is still 0.5, yet this is a full quarter turn: the former x axis, now on y, goes
    // on to z.
    m.rotateAboutX(halfPi);
    expectPoint(rowOf(m.currentMatrix(), 0), RtPoint(0, 0, 1));
    m.resetTransform();
    m.rotateAboutY(halfPi);
    expectPoint(rowOf(m.currentMatrix(), 2), RtPoint(1, 0, 0));
    EXPECT_TRUE(m.currentMatrix().isRigid());
}

TEST(ManipulatorTransform, BaseMatrixFoldsIntoTheCurrentOne)
{
    TestManip m;
    m.baseMatrix().setTranslation(1, 2, 3);
    m.setTransform(rotationZ(halfPi));
    m.currentMatrix().setTranslation(0, 0, 1);
    // Position and rotation are those of base x current.
    expectPoint(m.getPosition(), RtPoint(-2, 1, 4));
    float R[9];
    m.getRotation(R);
    // The nine values are stored by rows, so R[1] is the y part of the image of x; stored by
    // columns it would be -1.
    EXPECT_NEAR(R[1], 1, 1e-6f);

    RtCoordSystem full;
    // Computed before commitBase(), which changes both factors: the product becomes the current
    // matrix and the base turns into identity.
    RtMultiplyCoordSystem(full, m.baseMatrix(), m.currentMatrix());
    m.commitBase();
    EXPECT_TRUE(m.currentMatrix().equals(full));
    EXPECT_EQ(m.baseMatrix(), RtCoordSystem());

    // Folding a transform into the base post-multiplies it as given.
    m.baseMatrix().setTranslation(1, 0, 0);
    m.foldIntoBase(rotationZ(halfPi));
    // Post-multiplying turns the translation already in the base, from (1, 0, 0) to (0, 1, 0).
    // Pre-multiplying would leave it as it was.
    expectPoint(m.baseMatrix().translation(), RtPoint(0, 1, 0));
    expectPoint(rowOf(m.baseMatrix(), 0), RtPoint(0, 1, 0));

    // setRotation drops the base and keeps the current position.
    m.currentMatrix().setTranslation(4, 5, 6);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    m.setRotation(identity);
    EXPECT_EQ(m.baseMatrix(), RtCoordSystem());
    // This is the current matrix's translation alone; what the dropped base would have added is
    // gone.
    expectPoint(m.getPosition(), RtPoint(4, 5, 6));
    expectPoint(rowOf(m.currentMatrix(), 0), RtPoint(1, 0, 0));
}

TEST(ManipulatorPick, RefusedStateIsAMissWithoutAsking)
{
    TestManip m;
    // A null area will do here, since TestManip's hit test does not use it. The result 2 is the
    // depth that handlers treat as a miss.
    EXPECT_EQ(m.pickDepth(nullptr, 1, 2, 16), 2.0f);
    EXPECT_EQ(m.hitCalls, 0);
    EXPECT_EQ(m.pickDepth(nullptr, 1, 2, 0), 0.25f);
    EXPECT_EQ(m.hitCalls, 1);
    EXPECT_EQ(m.pickButtonState, 0);
    EXPECT_EQ(m.typeTag, 702669);
}

// The near root is returned unless it is negative, and then the far one. From inside the unit
// sphere the roots are -1 and 1, giving 1; from (0, 0, 5) they are -6 and -4, giving -4. A miss
// gives -1, so a negative value does not mean a hit ahead.
TEST(RayTests, Sphere)
{
    struct Case {
        RtPoint origin, direction;
        float expected;
    } cases[] = {
        {RtPoint(0, 0, -5), RtPoint(0, 0, 1), 4},    // the near root
        {RtPoint(0, 0, -5), RtPoint(0, 0, 2), 2},    // in units of the direction
        {RtPoint(0, 0, 0), RtPoint(0, 0, 1), 1},     // from inside: the far root
        {RtPoint(0, 0, 5), RtPoint(0, 0, 1), -4},    // beyond, looking away
        {RtPoint(0, 2, -5), RtPoint(0, 0, 1), -1},   // miss
    };
    for (const Case& c : cases)
        EXPECT_NEAR(RgRaySphereHit(c.origin, c.direction, 1), c.expected, 1e-5f) << c.origin;

    float t1 = 0, t2 = 0;
    // Both roots come back in ascending order, including the one behind the origin. The last
    // argument is the radius.
    ASSERT_TRUE(RgRaySphereRoots(RtPoint(0, 0, 0), RtPoint(0, 0, 1), &t1, &t2, 3));
    EXPECT_FLOAT_EQ(t1, -3);
    EXPECT_FLOAT_EQ(t2, 3);
    EXPECT_FALSE(RgRaySphereRoots(RtPoint(0, 4, 0), RtPoint(0, 0, 1), &t1, &t2, 3));
}

TEST(RayTests, PlaneAndCylinder)
{
    // The ray lies in the plane itself, yet counts as parallel and gives no value.
    EXPECT_FALSE(RgRayPlaneHit(RtPoint(), RtPoint(1, 0, 0), RtPoint(), RtPoint(0, 0, 1)));
    RtNullable<float> t = RgRayPlaneHit(RtPoint(0, 0, 1), RtPoint(0, 0, 2), RtPoint(), RtPoint(0, 0, 1));
    ASSERT_TRUE(t);
    // From z = 1 with a direction of length 2, z = 0 is reached at 1 + 2t = 0. Hits behind the
    // origin are reported too.
    EXPECT_FLOAT_EQ(*t, -0.5f);

    float hit = 0;
    ASSERT_TRUE(RgRayCylinderHit(RtPoint(5, 0, -10), RtPoint(0, 0, 1), RtPoint(), RtPoint(8, 0, 0),
                                 &hit, 0.4f));
    // The near side of the cylinder is at z = -0.4, which is 9.6 from z = -10.
    EXPECT_NEAR(hit, 9.6f, 1e-4f);
    // Passing 0.5 from the axis is more than the radius of 0.4.
    EXPECT_FALSE(RgRayCylinderHit(RtPoint(5, 0.5f, -10), RtPoint(0, 0, 1), RtPoint(),
                                  RtPoint(8, 0, 0), &hit, 0.4f));
    // The open cylinder ends at its axis ends.
    EXPECT_FALSE(RgRayCylinderHit(RtPoint(9, 0, -10), RtPoint(0, 0, 1), RtPoint(),
                                  RtPoint(8, 0, 0), &hit, 0.4f));
}
