/*
 * Checks how a view configuration turns its centre, size, angle, aspect ratios and shifts into a
 * projection and a view matrix, and how an image frame is fitted into a window. Projection tests
 * apply a configuration, read the matrix back from GL and compare it with one that glFrustum or
 * glOrtho builds from limits worked out by hand. Perspective set-ups also record their six limits
 * in the configuration, which are checked separately. The view matrix is judged by where it places
 * the eye and how it turns the world's axes, and most expected numbers follow from the default
 * size of 144 and angle of 45 degrees.
 */
#include "graphics/RgGLConfig.h"

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"

namespace {

class RgGLConfigGl : public RgGlAreaTest
{
protected:
    // The projection GL holds, against glFrustum or glOrtho of the values.
    void expectProjection(void (*load)(double, double, double, double, double, double),
                          const double v[6], float scale = 1)
    {
        float ours[16];
        RgGlGetProjectionMatrix(ours);
        auto expected = RgTest::projectionFrom([&] {
            load(v[0], v[1], v[2], v[3], v[4], v[5]);
            glScalef(scale, scale, scale);
        });
        RgTest::expectMatrixNear(ours, expected.data(), 1e-5f);
    }

    static void frustum(double l, double r, double b, double t, double n, double f)
    {
        glFrustum(l, r, b, t, n, f);
    }
    static void ortho(double l, double r, double b, double t, double n, double f)
    {
        glOrtho(l, r, b, t, n, f);
    }
};

// About 0.41421: the half extent at distance 1 that a 45-degree view covers.
const float e = std::tan(float(M_PI) / 8); // near 1, half of 45 degrees

// The order is left, right, bottom, top, near, far. The far limit recorded is farClip itself (3600
// by default), not the 3601 that farPlane() returns.
void expectFrustum(const RgGLConfig& c, float l, float r, float b, float t)
{
    EXPECT_NEAR(c.frustum[0], l, 1e-6f);
    EXPECT_NEAR(c.frustum[1], r, 1e-6f);
    EXPECT_NEAR(c.frustum[2], b, 1e-6f);
    EXPECT_NEAR(c.frustum[3], t, 1e-6f);
    EXPECT_EQ(c.frustum[4], c.nearClip);
    EXPECT_EQ(c.frustum[5], c.farClip);
}

// Where the view matrix puts the eye, and the images of the world's axes.
RtPoint eyeOf(const RtCoordSystem& view)
{
    // The inverse takes the eye-space origin back to the world, so its translation is the eye's
    // position. The rigid inverse is enough because a view matrix only turns and moves.
    RtCoordSystem inverse;
    inverse.setRigidInverse(view);
    return inverse.translation();
}

RtPoint direction(const RtCoordSystem& view, const RtPoint& d)
{
    // Subtracting the transformed origin cancels the translation and leaves just the rotation.
    RtPoint out, origin;
    RtTransformPoint(out, d, view);
    RtTransformPoint(origin, RtPoint(), view);
    return out - origin;
}

void expectPointNear(const RtPoint& a, const RtPoint& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Counts calls to show that setZUp is virtual: the test calls it through a base reference.
class Derived : public RgGLConfig
{
public:
    int calls = 0;
    void setZUp() override
    {
        ++calls;
        RgGLConfig::setZUp();
    }
};

} // namespace

TEST(RgGLConfig, DefaultsAndPlanes)
{
    RgGLConfig c;
    EXPECT_EQ(c.size[0], 144);
    EXPECT_EQ(c.size[2], 3600);
    EXPECT_EQ(c.aspectRatio, 1);
    EXPECT_EQ(c.viewingAspect, 0);
    EXPECT_EQ(c.viewingAngle, 45);
    EXPECT_EQ(c.nearClip, 1);
    EXPECT_EQ(c.farClip, 3600);
    EXPECT_EQ(c.orthoMode, 0);
    EXPECT_EQ(c.zUp, 0);
    EXPECT_EQ(c.nearPlane(), 1);
    // In perspective the far plane lies 3600 behind the near one, 1 + 3600. In orthographic mode
    // the planes lie half of 3600 on either side of the centre's z: 100 - 1800 and 100 + 1800.
    EXPECT_EQ(c.farPlane(), 3601);
    c.orthoMode = 1;
    c.setCenter(0, 0, 100);
    EXPECT_EQ(c.nearPlane(), -1700);
    EXPECT_EQ(c.farPlane(), 1900);
}

TEST(RgGLConfig, ResetKeepsTheViewingAspectScaleClipsAndUpAxis)
{
    RgGLConfig c;
    c.setCenter(1, 2, 3);
    c.setSize(4, 5, 6);
    c.aspectRatio = 2;
    c.viewingAspect = 1.5f;
    c.scalingFactor = 3;
    c.viewingAngle = 30;
    c.nearClip = 5;
    c.imageShift[0] = 7;
    c.imageAAShift[1] = 0.5f;
    c.regionSize[0] = 100;
    c.orthoMode = 1;
    c.zUp = 1;
    c.frustum[2] = 9;
    // Not the same as a fresh object: the size becomes 0 rather than 144, while the angle and
    // aspect ratio do return to 45 and 1.
    c.reset();
    EXPECT_EQ(c.center[0], 0);
    EXPECT_EQ(c.size[1], 0);
    EXPECT_EQ(c.aspectRatio, 1);
    EXPECT_EQ(c.viewingAngle, 45);
    EXPECT_EQ(c.imageShift[0], 0);
    EXPECT_EQ(c.imageAAShift[1], 0);
    EXPECT_EQ(c.regionSize[0], 0);
    EXPECT_EQ(c.orthoMode, 0);
    EXPECT_EQ(c.frustum[2], 0);
    EXPECT_EQ(c.viewingAspect, 1.5f);
    EXPECT_EQ(c.scalingFactor, 3);
    EXPECT_EQ(c.nearClip, 5);
    EXPECT_EQ(c.zUp, 1);

    Derived d;
    RgGLConfig& base = d;
    base.setZUp();
    EXPECT_EQ(d.calls, 1);
    EXPECT_EQ(d.zUp, 1);
    base.setYUp();
    EXPECT_EQ(d.zUp, 0);

    RgGLConfig copy;
    // The last element of the array is set, so a copy that stopped short would be noticed.
    c.frustum[5] = 11;
    copy = c;
    EXPECT_EQ(copy.frustum[5], 11);
    EXPECT_EQ(RgGLConfig(c).viewingAspect, 1.5f);
}

// An aspect ratio of 1 gives a 480 x 480 frame in a 640 x 480 window, and the limits grow by
// window over frame: 640 / 480 = 4/3 across and 1 upward. A region size replaces the fitted frame,
// so 320 x 240 gives a factor of 2 both ways.
TEST_F(RgGLConfigGl, PerspectiveFitsTheImageFrameIntoTheWindow)
{
    struct Case {
        int w, h;
        float region[2], aaShift[2];
        float l, r, b, t;
    } cases[] = {
        // The 480 x 480 frame spans the 45 degrees; the window's extra width widens it.
        {640, 480, {0, 0}, {0, 0}, -e * 4 / 3, e * 4 / 3, -e, e},
        {480, 640, {0, 0}, {0, 0}, -e, e, -e * 4 / 3, e * 4 / 3},
        {640, 480, {320, 240}, {0, 0}, -2 * e, 2 * e, -2 * e, 2 * e},
        // Moved toward -x by 0.5 x (r - l) / W before the widening.
        {640, 480, {0, 0}, {0.5f, 0}, (-e - 0.5f * 2 * e / 640) * 4 / 3,
         (e - 0.5f * 2 * e / 640) * 4 / 3, -e, e},
    };
    for (const Case& c : cases) {
        RgGLConfig config;
        config.regionSize[0] = c.region[0];
        config.regionSize[1] = c.region[1];
        config.imageAAShift[0] = c.aaShift[0];
        config.imageAAShift[1] = c.aaShift[1];
        config.applyProjection(c.w, c.h);
        expectFrustum(config, c.l, c.r, c.b, c.t);
        const double v[6] = {c.l, c.r, c.b, c.t, 1, 3600};
        expectProjection(frustum, v);
    }

    // The viewing aspect, when set, shapes the frustum.
    RgGLConfig config;
    // The frame still comes from the aspect ratio of 1, so the width keeps its 4/3; the viewing
    // aspect of 2 halves the height to e / 2.
    config.viewingAspect = 2;
    config.applyProjection(640, 480);
    expectFrustum(config, -e * 4 / 3, e * 4 / 3, -e / 2, e / 2);
}

TEST_F(RgGLConfigGl, PerspectiveByHeightSpansTheHeight)
{
    RgGLConfig config;
    RgGlSetMatrixMode(1);
    RgGlLoadIdentity();
    // Here the angle spans the height, so an aspect of 2 gives e upward and 2e across, whereas the
    // viewing aspect above kept the width and cut the height.
    config.setPerspectiveByHeight(640, 480, 45, 2, 1, 3600, 0, 0, 0, 0);
    expectFrustum(config, -2 * e, 2 * e, -e, e);
    RgGlSetMatrixMode(0);
}

// Half the default size is 72, which the shorter window side keeps; the longer one gets 72 x 640 /
// 480 = 96. The depth half extent is 1800 times the scaling factor, but at least 1800: a factor of
// 2 stretches the scene to 3600 deep each way, and the old limits would clip it. The shift of -24
// pixels is 24 x 144 / 480 = 7.2 units, and the limits move against the image.
TEST_F(RgGLConfigGl, OrthographicKeepsTheShorterSideAndRaisesTheDepthScale)
{
    struct Case {
        int w, h;
        float scaling, shift[2];
        double v[6];
    } cases[] = {
        {640, 480, 1, {0, 0}, {-96, 96, -72, 72, -1800, 1800}},
        {480, 640, 1, {0, 0}, {-72, 72, -96, 96, -1800, 1800}},
        // The depth half extent never shrinks with the zoom.
        {640, 480, 0.5f, {0, 0}, {-96, 96, -72, 72, -1800, 1800}},
        {640, 480, 2, {0, 0}, {-96, 96, -72, 72, -3600, 3600}},
        // 10 pixels right is 10 x 192 / 640 = 3 units.
        {640, 480, 1, {10, -24}, {-99, 93, -72 + 7.2, 72 + 7.2, -1800, 1800}},
    };
    for (const Case& c : cases) {
        RgGLConfig config;
        config.orthoMode = 1;
        config.scalingFactor = c.scaling;
        config.imageShift[0] = c.shift[0];
        config.imageShift[1] = c.shift[1];
        config.applyProjection(c.w, c.h);
        expectProjection(ortho, c.v, c.scaling);
        EXPECT_EQ(config.frustum[0], 0); // only perspective set-ups are recorded
    }
}

TEST_F(RgGLConfigGl, ApplyProjectionLoadsTheViewIntoTheModelView)
{
    RgGLConfig config;
    config.zUp = 1;
    config.setCenter(10, 20, 30);
    // Begins in another matrix mode than the one expected, because later drawing relies on
    // applyProjection ending in model-view mode.
    RgGlSetMatrixMode(2);
    config.applyProjection(640, 480);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    RtCoordSystem loaded, view = config.computeViewMatrix();
    RgGlGetModelViewMatrix(loaded.m);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(loaded.m[i], view.m[i], 1e-4f);
}

TEST(RgGLConfig, ViewMatrixPlacesTheEye)
{
    const float d = 0.5f * 144 / std::tan(float(M_PI) / 8); // about 173.8
    EXPECT_NEAR(d, 173.8f, 0.05f);

    RgGLConfig config;
    config.setCenter(1, 2, 3);
    RtCoordSystem view = config.computeViewMatrix();
    expectPointNear(eyeOf(view), RtPoint(1, 2, 3 + d), 1e-3f);
    expectPointNear(direction(view, RtPoint(0, 1, 0)), RtPoint(0, 1, 0));

    // z up: on the +x side, world z up on the screen and world y to the right.
    config.zUp = 1;
    view = config.computeViewMatrix();
    expectPointNear(eyeOf(view), RtPoint(1 + d, 2, 3), 1e-3f);
    expectPointNear(direction(view, RtPoint(0, 0, 1)), RtPoint(0, 1, 0));
    expectPointNear(direction(view, RtPoint(0, 1, 0)), RtPoint(1, 0, 0));
    expectPointNear(direction(view, RtPoint(-1, 0, 0)), RtPoint(0, 0, -1)); // looking down -x

    config.orthoMode = 1;
    view = config.computeViewMatrix();
    // An orthographic view matrix holds just the rotation: the centre (1, 2, 3) does not appear in
    // it, and with y up it is exactly the identity.
    expectPointNear(view.translation(), RtPoint());
    expectPointNear(direction(view, RtPoint(0, 0, 1)), RtPoint(0, 1, 0));
    expectPointNear(direction(view, RtPoint(0, 1, 0)), RtPoint(1, 0, 0));

    config.zUp = 0;
    EXPECT_EQ(config.computeViewMatrix(), RtCoordSystem());
}

TEST(RgGLConfig, FramesInAWindow)
{
    float w, h;
    // The bounds are inclusive pixel numbers, so 0 to 639 is 640 wide. The largest frame of the
    // given aspect is chosen: 640 x 320 here, and 10 x 20 in the narrow window below.
    RgFitAspect(w, h, 0, 639, 0, 479, 2);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 320);
    RgFitAspect(w, h, 10, 19, 0, 99, 0.5f);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 20);
    RgGLConfig config;
    RgFitConfigAspect(w, h, config, 0, 639, 0, 479);
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 480);

    RgTestGlxArea area(640, 480);
    float x0, x1, y0, y1;
    // Pixel centres lie on whole numbers, so the window's centre is at 319.5 and the edges fall on
    // halves: 319.5 - 240 = 79.5 and 319.5 + 240 = 559.5.
    RgViewRect(area, config, x0, x1, y0, y1);
    EXPECT_EQ(x0, 79.5f);
    EXPECT_EQ(x1, 559.5f);
    EXPECT_EQ(y0, -0.5f);
    EXPECT_EQ(y1, 479.5f);

    config.regionSize[0] = 320;
    config.regionSize[1] = 240;
    config.imageShift[0] = 5;
    config.imageShift[1] = -3;
    // The region size is used in place of the fitted frame, and the image shift moves it in
    // pixels: 319.5 - 160 + 5 = 164.5 and 239.5 - 120 - 3 = 116.5.
    RgViewRect(area, config, x0, x1, y0, y1);
    EXPECT_EQ(x0, 164.5f);
    EXPECT_EQ(x1, 484.5f);
    EXPECT_EQ(y0, 116.5f);
    EXPECT_EQ(y1, 356.5f);
}

TEST(RgGLConfig, Print)
{
    RgGLConfig config;
    config.imageAAShift[0] = 0.5f;
    // No projection has been applied, so the other limits print as 0; this value shows which
    // element the "closest" label belongs to.
    config.frustum[4] = 1;
    std::ostringstream os;
    config.print(os);
    EXPECT_EQ(os.str(),
              "GLConfig:\n"
              "  center: 0, 0, 0\n"
              "  size: 144, 144, 3600\n"
              "  aspect ratio: 1\n"
              "  viewing aspect: 0\n"
              "  scaling factor: 1\n"
              "  viewing angle: 45\n"
              "  near clip: 1\n"
              "  far clip: 3600\n"
              "  image shift: 0, 0\n"
              "  image aa shift: 0.5, 0\n"
              "  region size: 0, 0\n"
              "  ortho mode: 0\n"
              "  zup: 0\n"
              "  frustrum dimensions:\n"
              "    left: 0\n"
              "    right: 0\n"
              "    bottom: 0\n"
              "    top: 0\n"
              "    closest: 1\n"
              "    farthest: 0\n");
}
