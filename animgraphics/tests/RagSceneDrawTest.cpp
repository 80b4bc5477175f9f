/*
 * Draws a small ragdoll scene into a real GL window and judges the result by pixels read back, by
 * stencil values and by the GL state left behind. The base fixture sets up a known camera, a
 * private light table and a clean framebuffer, and the later fixtures add their own bodies on top
 * of it. Rendering goes through renderView, which reaches the scene's draw by way of the
 * toolkitDraw override. Pixel checks project a scene point through the matrices that are current
 * after the draw, so they also depend on renderView restoring them. The picking cases use the same
 * camera with two boxes on its axis, so that the order of hits by depth is known beforehand.
 */
#include "animgraphics/RagScene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/tests/RagAnimTestSupport.h"
#include "animgraphics/tests/RagElementTestSupport.h"
#include "base/RtTimedEvent.h"
#include "graphics/RgGLConfig.h"
#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"
#include "model/RaPolygon.h"

namespace {

// Colours hold red in the lowest byte, the order in which GL_RGBA bytes arrive in a little-endian
// uint32_t. Background 0x402000 is therefore red 0, green 0x20, blue 0x40.
const uint32_t Background = 0x402000, Grey = 0x5F5F5F, Red = 0x0000FF, Blue = 0xFF0000, FogGreen = 0x00FF00;

// The small scene view of the tests: the pure toolkit draw of a view
// whose matrices the test has loaded.
class TestScene : public RagScene
{
public:
    // Draws at once into the context that is already current, with no window handling of its own,
    // so renderView can be called directly from a test.
    void toolkitDraw(RgGLConfig* config, RagSceneOverlayCallback overlay, void* data) override
    {
        ++draws;
        drawIfVisible(config, overlay, data);
    }
    // Backed by a plain flag so that one test can switch the same scene between both kinds of
    // view.
    bool isOrthographic() const override { return ortho; }
    bool ortho = false;
    int draws = 0;
};

// The caller owns the returned material. Its colour depends on the lights, unlike the flat
// materials used for exact colour checks: diffuse 0.8 answers to a lamp, while the full ambient
// keeps a surface above black when the lamp is off.
RagMaterial* whiteLitMaterial()
{
    RagMaterial* m = new RagMaterial;
    RaMatDiffuseAttr* d = m->addDiffuseAttr();
    d->red = d->green = d->blue = 0.8f;
    RaMatAmbientAttr* a = m->addAmbientAttr();
    a->red = a->green = a->blue = 1.0f;
    return m;
}

// k counts bytes from the low end: channel(0x402000, 1) shifts by 8 and gives 0x20, the green
// part.
int channel(uint32_t pixel, int k)
{
    return int((pixel >> (8 * k)) & 0xFF);
}

// Holds the GL state that a draw must hand back unchanged. Fog is not part of it, so tests that
// use fog check that flag themselves.
struct GlState {
    int modelViewDepth, projectionDepth, attribDepth;
    bool lighting;
    bool lights[8];
    float modelView[16], projection[16];
};

// Only reads GL, so it can be called on both sides of a draw without disturbing what it measures.
GlState glState()
{
    GlState s;
    // Index 0 is the model-view stack and 1 the projection stack, the same numbering that
    // RgGlSetMatrixMode takes in SetUp. A push without its pop shows up here even when the top
    // matrix happens to be equal.
    s.modelViewDepth = RgGlGetMatrixStackDepth(0);
    s.projectionDepth = RgGlGetMatrixStackDepth(1);
    GLint attrib = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attrib);
    s.attribDepth = attrib;
    s.lighting = glIsEnabled(GL_LIGHTING);
    for (int i = 0; i < 8; ++i)
        s.lights[i] = RgGlIsLightEnabled(i);
    RgGlGetModelViewMatrix(s.modelView);
    RgGlGetProjectionMatrix(s.projection);
    return s;
}

// Uses EXPECT throughout, so one run lists every piece of state that leaked and not just the
// first.
void expectSameState(const GlState& a, const GlState& b)
{
    EXPECT_EQ(a.modelViewDepth, b.modelViewDepth);
    EXPECT_EQ(a.projectionDepth, b.projectionDepth);
    EXPECT_EQ(a.attribDepth, b.attribDepth);
    EXPECT_EQ(a.lighting, b.lighting);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a.lights[i], b.lights[i]) << "light " << i;
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(a.modelView[i], b.modelView[i]);
        EXPECT_FLOAT_EQ(a.projection[i], b.projection[i]);
    }
}

// Globals, because the callback is a plain function. They keep their values from one test to the
// next, so a test that counts calls must zero overlayCalls first.
float overlayProjection[16];
int overlayCalls = 0;
void readProjection(RagScene*, void*)
{
    // The overlay is called while renderView is still running, which lets it catch a projection
    // that is put back before renderView returns.
    ++overlayCalls;
    RgGlGetProjectionMatrix(overlayProjection);
}

// A perspective view from (0, 400, 700) at the origin, its frustum recorded
// in the view configuration as a toolkit view keeps it.
class RagSceneDraw : public RgGlAreaTest
{
protected:
    void SetUp() override
    {
        // The base creates the GL context, so it has to run before any GL call below.
        RgGlAreaTest::SetUp();
        RgTest::installTextFunctions();
        RgGlSetClearColor(Background);
        glClearDepth(1.0);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        RgGlEnableDepthTest();
        RgGlSetDepthFunc(1);
        glDisable(GL_LIGHTING);
        RgGlSetMatrixMode(1);
        RgGlLoadIdentity();
        // Runs while the projection matrix is current and freshly reset, since this call supplies
        // the perspective that project() later reads from GL. The 0.8 by 0.6 opening has the 4:3
        // shape of the 640 x 480 window, so pixels are square.
        config.setFrustum(640, 480, -0.4f, 0.4f, -0.3f, 0.3f, 1, 5000, 0, 0, 0, 0);
        RgGlSetMatrixMode(0);
        RgGlLoadIdentity();
        RgGlLookAt(0, 400, 700, 0, 0, 0, 0);
        // The fixture's own table replaces the one in use, so lights changed by a test do not
        // carry over to the next. The old pointer is kept for TearDown.
        savedLights = scene.lightsTable();
        scene.setLights(&lights);
    }
    void TearDown() override
    {
        // Goes back to mode 0 while the animations are still attached, because leaving a shadow
        // mode also drops the shadow data of their bodies.
        scene.setShadowMode(0);
        // Walks a copy, since removeChild changes the list that would otherwise be iterated.
        for (RagAnim* a : std::vector<RagAnim*>(scene.children))
            scene.removeChild(a);
        // Has to precede the base TearDown, as GL objects can only be deleted while their context
        // exists.
        scene.releaseGLObjects();
        scene.setLights(savedLights);
        RagGLPicker::instance().resetNames(250);
        RgGlAreaTest::TearDown();
    }

    // The window pixel of a scene point under the current matrices.
    static void project(const RtPoint& p, int& x, int& y)
    {
        // gluProject gives window coordinates with the origin at the bottom left. Rounding down
        // turns them into the pixel that contains the point: 320.7 becomes 320.
        GLdouble mv[16], pr[16], wx, wy, wz;
        GLint vp[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, pr);
        glGetIntegerv(GL_VIEWPORT, vp);
        gluProject(p.x, p.y, p.z, mv, pr, vp, &wx, &wy, &wz);
        x = int(std::floor(wx));
        y = int(std::floor(wy));
    }
    static uint32_t colourAt(const RtPoint& p)
    {
        // Gives the colour of whatever is drawn at that pixel, so the point must not be hidden
        // from the eye. The mask removes alpha, which the expected colours leave at zero.
        int x, y;
        project(p, x, y);
        return RgTest::readPixel(x, y) & 0xFFFFFF;
    }
    void render()
    {
        // Depth and stencil are cleared along with colour, so that a second render in the same
        // test is not clipped by the first.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        scene.renderView(&config, nullptr, nullptr);
    }

    // A child animation with a red box at -x and a blue one at +x on the
    // floor.
    void addTwoBoxes()
    {
        // Flat colours come out of the draw unchanged by lighting, which allows exact comparison
        // with Red and Blue.
        red.reset(RagTest::flatMaterial(Red));
        blue.reset(RagTest::flatMaterial(Blue));
        model = RagTest::modelWithBodies({1, 2});
        RagTest::addBox(model->body(1), RtPoint(-150, 0, -30), RtPoint(-90, 60, 30), red.get());
        RagTest::addBox(model->body(2), RtPoint(90, 0, -30), RtPoint(150, 60, 30), blue.get());
        anim.setModel(model.get());
        scene.addChild(&anim);
        // Comes after the model is attached, so that the boxes are part of the tree when its GL
        // objects are made.
        scene.createGLObjects();
    }

    // Members are destroyed from the bottom up: the animation goes before its model, the model
    // before its materials, and the scene before the light table it was given.
    RgGLConfig config;
    RagSceneLights lights;
    RagSceneLights* savedLights = nullptr;
    TestScene scene;
    std::unique_ptr<RagMaterial> red, blue;
    std::unique_ptr<RagModel> model;
    RagAnim anim;
};

} // namespace

TEST_F(RagSceneDraw, RendersFloorAxesAndAnimationsAndLeavesTheStateAsFound)
{
    addTwoBoxes();
    scene.showAxes(true);
    const GlState before = glState();
    EXPECT_EQ(scene.renderView(&config, nullptr, nullptr), 0);
    ASSERT_TRUE(RgTest::saveBackBufferPng(::testing::TempDir() + "RagSceneDraw-floor-boxes.png", 640, 480));
    const GlState after = glState();
    expectSameState(before, after);
    EXPECT_FALSE(after.lighting);
    EXPECT_EQ(RagMaterial::current, nullptr);

    // The middle of each box top: x = -120 is halfway between -150 and -90, and y = 60 is the
    // upper face.
    EXPECT_EQ(colourAt(RtPoint(-120, 60, 0)), Red);
    EXPECT_EQ(colourAt(RtPoint(120, 60, 0)), Blue);
    EXPECT_EQ(colourAt(RtPoint(-120, 30, 30)), Red);  // front face
    // Floor points beside the boxes and far from the axes, one near the eye and one on the far
    // side.
    EXPECT_EQ(colourAt(RtPoint(-222, 0, 198)), Grey);
    EXPECT_EQ(colourAt(RtPoint(222, 0, -198)), Grey);
    // Row 470 counts from the bottom, so this is close to the upper edge. The ray through it still
    // falls slightly and would meet y = 0 near z = -940, so seeing the background also shows that
    // the floor ends before that.
    EXPECT_EQ(RgTest::readPixel(320, 470) & 0xFFFFFF, Background);
    // The axes at the origin: a lit arrow, no longer the floor's grey.
    EXPECT_NE(colourAt(RtPoint(0, 8, 0)), Grey);

    // Every light the pass turned on is off again.
    scene.light(0)->fixedToView = false;
    // Draws again with light 0 placed in the scene instead of moving with the view, so both ways
    // of setting up a light are covered by the check below.
    scene.renderView(&config, nullptr, nullptr);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(RgGlIsLightEnabled(i)) << i;
}

TEST_F(RagSceneDraw, UnprojectedPointsLieOnTheViewRay)
{
    // A known translation is set first because the results are given in scene coordinates.
    scene.setSceneTranslation(0, 0, 0);
    RtPoint nearPoint, farPoint;
    scene.unprojectNdc(nearPoint, farPoint, 0, 0);
    // The window centre looks from (0, 400, 700) at the origin.
    const float length = std::sqrt(400.0f * 400.0f + 700.0f * 700.0f);
    // The near plane is one unit along the ray. The length is about 806.2, so the point sits near
    // (0, 399.5, 699.1).
    EXPECT_NEAR(nearPoint.x, 0, 1e-3f);
    EXPECT_NEAR(nearPoint.y, 400 - 400 / length, 1e-2f);
    EXPECT_NEAR(nearPoint.z, 700 - 700 / length, 1e-2f);
    // The far plane is 5000 units along, near (0, -2081, -3641). The tolerance is wider because
    // float error grows when depth is unprojected that far out.
    EXPECT_NEAR(farPoint.y, 400 - 400 * 5000 / length, 2.0f);
    EXPECT_NEAR(farPoint.z, 700 - 700 * 5000 / length, 2.0f);

    // A scene moved by 100 along x sees the same ray 100 further left.
    scene.setSceneTranslation(100, 0, 0);
    scene.unprojectNdc(nearPoint, farPoint, 0, 0);
    EXPECT_NEAR(nearPoint.x, -100, 1e-2f);
}

TEST_F(RagSceneDraw, AHiddenSceneDrawsNothing)
{
    addTwoBoxes();
    scene.hidden = true;
    // Fog and shadows are switched on as well, to show that hiding the scene also stops the passes
    // that would change GL state or pixels around the bodies.
    scene.fogEnabled = true;
    scene.setShadowMode(2);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const GlState before = glState();
    std::vector<uint32_t> pixels(640 * 480);
    EXPECT_EQ(scene.renderView(&config, readProjection, nullptr), 0);
    expectSameState(before, glState());
    // Reads the whole window, four bytes to each uint32_t, since a stray pixel could be anywhere.
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int drawn = 0;
    for (uint32_t p : pixels)
        drawn += (p & 0xFFFFFF) != Background;
    EXPECT_EQ(drawn, 0);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
}

TEST_F(RagSceneDraw, OnlyAPerspectiveViewRunsTheShadowPass)
{
    addTwoBoxes();
    scene.light(0)->setCastsShadows(true);
    scene.setShadowMode(2);
    float viewProjection[16];
    // Kept for comparison with the projection seen during the draw and the one left after it.
    RgGlGetProjectionMatrix(viewProjection);

    // Orthographic: the stencil keeps what it held, the projection stays.
    scene.ortho = true;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Fills the stencil with 5 and then sets the clear value back to 0. A stencil clear inside
    // renderView would write 0, so a surviving 5 means that no such clear ran.
    glClearStencil(5);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);
    overlayCalls = 0;
    scene.renderView(&config, readProjection, nullptr);
    EXPECT_EQ(overlayCalls, 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(overlayProjection[i], viewProjection[i]) << i;
    GLubyte stencil = 0;
    glReadPixels(320, 470, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    EXPECT_EQ(stencil, 5);

    // Perspective: the stencil pass clears it, and the far plane is at
    // infinity while the pass runs.
    scene.ortho = false;
    glClearStencil(5);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);
    scene.renderView(&config, readProjection, nullptr);
    EXPECT_EQ(overlayCalls, 2);
    // With near = 1, a far plane at infinity gives -1 and -2 in elements 10 and 14. Both are
    // raised here by 0.0002, so a point at infinity gets depth 0.9998 and stays inside the clip
    // volume. The view's own matrix, with far = 5000, has about -1.0004 and -2.0004 instead.
    EXPECT_FLOAT_EQ(overlayProjection[10], -0.9998f);
    EXPECT_FLOAT_EQ(overlayProjection[11], -1);
    EXPECT_FLOAT_EQ(overlayProjection[14], -1.9998f);
    EXPECT_FLOAT_EQ(overlayProjection[15], 0);
    // The pixel shows background with no shadow on it, so it keeps the value written by the pass's
    // clear.
    glReadPixels(320, 470, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    EXPECT_EQ(stencil, 0);
    float after[16];
    // The changed far plane must not outlive the pass, or later projections of scene points would
    // use the wrong matrix.
    RgGlGetProjectionMatrix(after);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(after[i], viewProjection[i]) << i;

    // Shadow mode 0 never touches the stencil.
    scene.setShadowMode(0);
    glClearStencil(5);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);
    scene.renderView(&config, nullptr, nullptr);
    glReadPixels(320, 470, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    EXPECT_EQ(stencil, 5);
}

TEST_F(RagSceneDraw, FogColoursTheAnimationsButNotTheFloor)
{
    addTwoBoxes();
    scene.fogEnabled = true;
    scene.fogColor = FogGreen;
    // The eye is about 787 units from the middle of a box top, far enough at this density for
    // nothing of the box's own colour to remain.
    scene.fogDensity = 1.0f;  // everything hundreds of units away is all fog
    render();
    EXPECT_EQ(colourAt(RtPoint(-120, 60, 0)), FogGreen);
    EXPECT_EQ(colourAt(RtPoint(120, 60, 0)), FogGreen);
    // The floor is farther away than some of the fogged geometry, so its plain grey means that it
    // is drawn without fog and not merely fogged less.
    EXPECT_EQ(colourAt(RtPoint(-222, 0, 198)), Grey);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
}

namespace {

// Records the colour override and the depth function of each draw.
class SeeThroughProbe : public RagDrawable
{
public:
    // The GL settings in force at one draw call; the order of the entries in the list is the order
    // of the passes.
    struct Draw {
        uint32_t mask, bits;
        GLint depthFunc;
        GLboolean depthWrites;
    };
    void draw(bool) override
    {
        // Draws nothing itself. It only samples the state that the scene has prepared for it.
        Draw d;
        RgGlGetColorOverride(d.mask, d.bits);
        glGetIntegerv(GL_DEPTH_FUNC, &d.depthFunc);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &d.depthWrites);
        draws.push_back(d);
    }
    std::vector<Draw> draws;
};

} // namespace

TEST_F(RagSceneDraw, SeeThroughDrawablesAreDrawnFaintBehindAndFullInFront)
{
    addTwoBoxes();
    SeeThroughProbe probe;
    anim.addSeeThroughDrawable(&probe);
    render();
    ASSERT_EQ(probe.draws.size(), 2u);
    // The first pass overrides the top byte alone, which is alpha: 0x3F is 63 of 255, about a
    // quarter opaque, and the colour stays the drawable's own.
    EXPECT_EQ(probe.draws[0].mask, 0xFF000000u);
    EXPECT_EQ(probe.draws[0].bits, 0x3F000000u);
    // GL_GREATER passes only where something nearer is already drawn. Depth writes must be off
    // here, or the farther depth would replace the nearer one and the second pass would show
    // through.
    EXPECT_EQ(probe.draws[0].depthFunc, GL_GREATER);
    EXPECT_EQ(probe.draws[0].depthWrites, GL_FALSE);
    // A zero mask means that no override is left for the ordinary pass, which draws the
    // unobstructed parts.
    EXPECT_EQ(probe.draws[1].mask, 0u);
    EXPECT_EQ(probe.draws[1].depthFunc, GL_LESS);
    EXPECT_EQ(probe.draws[1].depthWrites, GL_TRUE);

    // The count stays at 2, so a hidden drawable is skipped in both passes.
    probe.hidden = true;
    render();
    EXPECT_EQ(probe.draws.size(), 2u);
    // The probe is a local that dies before the fixture's animation, so its pointer has to be
    // taken out first.
    anim.removeSeeThroughDrawable(&probe);
}

namespace {

// A lit plate at y = 0 and a lit box above its middle, lit from straight
// above by a shadow-casting scene light.
class RagSceneShadows : public RagSceneDraw
{
protected:
    void SetUp() override
    {
        RagSceneDraw::SetUp();
        white.reset(whiteLitMaterial());
        model = RagTest::modelWithBodies({1, 2});
        RtDArray<RagSliderGroup*> groups;
        RagBody* plate = model->body(1);
        // This corner order gives a normal along +y, towards both the lamp and the eye.
        plate->addPolygon(RagTest::polygon({RtPoint(-200, 0, -200), RtPoint(-200, 0, 200),
                                            RtPoint(200, 0, 200), RtPoint(200, 0, -200)}),
                          white.get(), groups);
        plate->flushVertexTree();
        plate->computeNormals();
        plate->rebuild();
        plate->computeBoundingBox();
        RagTest::addBox(model->body(2), RtPoint(-40, 60, -40), RtPoint(40, 120, 40), white.get());
        // The lit material has GL objects of its own, made here and released in TearDown.
        white->createGLObjects();
        anim.setModel(model.get());
        scene.addChild(&anim);
        scene.createGLObjects();
        // The floor also lies at y = 0 and would compete with the plate for the same depth values.
        scene.floor.hidden = true;
        RagLight* sun = scene.light(0);
        sun->fixedToView = false;
        // A fourth component of 0 makes this a direction and not a position: parallel light from
        // +y, so the shadow is exactly as wide as the box.
        sun->positionAttr()->set(0, 1, 0, 0);
        sun->setCastsShadows(true);
    }

    void TearDown() override
    {
        // Released first, while the base TearDown has not yet taken the context away.
        white->releaseGLObjects();
        RagSceneDraw::TearDown();
    }

    // The brightness (red channel) of the plate at a point.
    int plateAt(float x, float z) { return channel(colourAt(RtPoint(x, 0, z)), 0); }

    std::unique_ptr<RagMaterial> white;
};

} // namespace

TEST_F(RagSceneShadows, ShadowModesDarkenOrLeaveOutTheLightUnderTheBox)
{
    render();
    // (0, -20) lies under the box yet is visible: the line to the eye has reached z = 88 when it
    // rises to the box's underside at y = 60, well in front of the face at z = 40. x = 150 is
    // outside the shadow.
    const int lit = plateAt(0, -20), litAside = plateAt(150, 0);
    ASSERT_GT(lit, 150);
    // The picture without the lamp gives the brightness that a mode 1 shadow must match. The two
    // assertions around it make sure lit and unlit are far enough apart for the later tolerances
    // to mean something.
    scene.light(0)->on = false;
    render();
    const int unlit = plateAt(0, -20);
    ASSERT_LT(unlit, lit - 100);
    scene.light(0)->on = true;

    // Mode 2: the shadowed plate gets a translucent black quad.
    scene.setShadowMode(2);
    // The shadow data is built as soon as the mode is set, without waiting for a draw.
    ASSERT_NE(model->body(2)->shadowData, nullptr);
    render();
    ASSERT_TRUE(RgTest::saveBackBufferPng(::testing::TempDir() + "RagSceneShadows-mode2.png", 640, 480));
    // The scene's initial shadowAlpha blends black over half of the light: a lit value of 200
    // would become about 100. With alpha 1 nothing is left but black.
    EXPECT_NEAR(plateAt(0, -20), lit / 2, 3);
    EXPECT_EQ(plateAt(150, 0), litAside);
    scene.shadowAlpha = 1.0f;
    render();
    EXPECT_LE(plateAt(0, -20), 1);

    // Mode 1: the shadowed plate lacks the light, the rest has it.
    scene.setShadowMode(1);
    render();
    ASSERT_TRUE(RgTest::saveBackBufferPng(::testing::TempDir() + "RagSceneShadows-mode1.png", 640, 480));
    // shadowAlpha is still 1 here, yet the plate is as bright as with the lamp off and not black.
    // Mode 1 leaves the lamp's share out and does not paint over the plate.
    EXPECT_NEAR(plateAt(0, -20), unlit, 3);
    EXPECT_NEAR(plateAt(150, 0), litAside, 3);

    // A light that casts no shadow: the plain picture.
    scene.setLightCastsShadows(0, false);
    render();
    EXPECT_NEAR(plateAt(0, -20), lit, 2);

    // Back to mode 0: the shadow data goes.
    scene.setShadowMode(0);
    EXPECT_EQ(model->body(2)->shadowData, nullptr);
}

TEST_F(RagSceneShadows, AShadowCasterThatIsOffGetsNoStencilPass)
{
    scene.setShadowMode(2);
    // The lamp still has its shadow flag from SetUp; only its switch changes, so the surviving 5
    // shows that both are needed for a pass.
    scene.light(0)->on = false;
    glClearStencil(5);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);
    scene.renderView(&config, nullptr, nullptr);
    GLubyte stencil = 0;
    glReadPixels(320, 470, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    EXPECT_EQ(stencil, 5);
}

// ---- picking ----

namespace {

bool refuseBody1(RagScene*, RagAnim*, int32_t bodyId, void*)
{
    // Returning false refuses the body, so body 1 is passed over and the others are accepted.
    return bodyId != 1;
}

// Two boxes on the view axis, body 1 nearer the eye than body 2; the axis
// meets the window at its centre.
class RagScenePick : public RagSceneDraw
{
protected:
    void SetUp() override
    {
        RagSceneDraw::SetUp();
        red.reset(RagTest::flatMaterial(Red));
        blue.reset(RagTest::flatMaterial(Blue));
        model = RagTest::modelWithBodies({1, 2});
        // The box centres (0, 200, 350) and (0, 80, 140) lie at 0.5 and 0.8 of the way from the
        // eye to the origin, about 403 and 645 units out. Both therefore cover the centre pixel
        // (320, 240).
        RagTest::addBox(model->body(1), RtPoint(-20, 180, 330), RtPoint(20, 220, 370), red.get());
        RagTest::addBox(model->body(2), RtPoint(-20, 60, 120), RtPoint(20, 100, 160), blue.get());
        anim.setModel(model.get());
        scene.addChild(&anim);
        scene.createGLObjects();
    }

    std::vector<int> hitIds(float x1, float y1, float x2, float y2)
    {
        // Keeps the order in which pick reports, so comparing the returned ids also checks the
        // sorting by depth.
        RtDArray<RagPickAnimBody> hits;
        scene.pick(hits, false, x1, y1, x2, y2);
        std::vector<int> ids;
        for (int i = 0; i < hits.count; ++i) {
            EXPECT_EQ(hits[i].anim, &anim);
            ids.push_back(hits[i].body->id());
        }
        return ids;
    }
};

} // namespace

TEST_F(RagScenePick, HitsComeNearestFirstAndRefusedOnesAreLeftOut)
{
    EXPECT_EQ(hitIds(318, 238, 322, 242), (std::vector<int>{1, 2}));
    // The same rectangle with its corners exchanged must give the same hits.
    EXPECT_EQ(hitIds(322, 242, 318, 238), (std::vector<int>{1, 2}));
    EXPECT_EQ(hitIds(10, 460, 14, 464), std::vector<int>{});
    // The whole window: the floor is not drawn while picking, only bodies.
    EXPECT_EQ(hitIds(0, 0, 639, 479), (std::vector<int>{1, 2}));

    // The filter stays on the scene until it is reset, and would affect the checks that follow.
    scene.selectionFilter = refuseBody1;
    EXPECT_EQ(hitIds(318, 238, 322, 242), (std::vector<int>{2}));
    scene.selectionFilter = nullptr;

    // Not pickable: nothing of the tree is hit.
    scene.pickable = false;
    EXPECT_EQ(hitIds(318, 238, 322, 242), std::vector<int>{});
    scene.pickable = true;

    // Picking drew through the toolkit and left the view as it was.
    EXPECT_FALSE(RagGLPicker::instance().isPicking());
    render();
    EXPECT_EQ(RgTest::readPixel(320, 240) & 0xFFFFFF, Red);
}

TEST_F(RagScenePick, PickNextCyclesThroughTheBodiesUnderThePoint)
{
    RagAnim* a = &anim;
    RagBody* b = nullptr;
    std::vector<int> order;
    for (int click = 0; click < 3; ++click) {
        // a and b go in as the last hit and come out as the next one. Selecting each result
        // afterwards keeps the scene's current body in step with them, and the third click wraps
        // from body 2 back to 1.
        scene.pickNext(a, b, false, nullptr, 320, 240);
        ASSERT_EQ(a, &anim);
        ASSERT_NE(b, nullptr);
        order.push_back(b->id());
        scene.selectBody(a, b->id(), 0);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1}));
    // Ignoring the current body starts at the nearest again.
    scene.selectBody(&anim, 1, 0);
    scene.pickNext(a, b, true, nullptr, 320, 240);
    EXPECT_EQ(b, model->body(1));

    // A miss sets both to null and does not leave the previous hit in them.
    scene.pickNext(a, b, false, nullptr, 20, 460);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}

TEST_F(RagScenePick, GhostsAreHitOnlyWithPickGhosts)
{
    anim.hideBody(1);
    scene.ghostHiddenBodies = true;
    EXPECT_EQ(hitIds(318, 238, 322, 242), (std::vector<int>{2}));
    // The call without ghosts must leave the scene's own flag as it found it.
    EXPECT_TRUE(scene.ghostHiddenBodies);
    RtDArray<RagPickAnimBody> hits;
    scene.pick(hits, true, 318, 238, 322, 242);
    ASSERT_EQ(hits.count, 2);
    EXPECT_EQ(hits[0].body, model->body(1));

}

TEST_F(RagScenePick, ClicksWithinThreeSecondsWalkFromNearToFar)
{
    scene.pickSelectInOwnView(0, 320, 240);
    EXPECT_EQ(scene.currentBody(), model->body(1));
    // The repeated click comes at once, so it moves on to the body behind and replaces the
    // selection instead of adding to it.
    scene.pickSelectInOwnView(0, 320, 240);
    EXPECT_EQ(scene.currentBody(), model->body(2));
    EXPECT_EQ(scene.selection.count, 1);
    // Three seconds later the nearest again.
    scene.lastPickTime = RtClockTicks() - 3 * sysconf(_SC_CLK_TCK);
    scene.pickSelectInOwnView(0, 320, 240);
    EXPECT_EQ(scene.currentBody(), model->body(1));
    // A click on the background clears the selection.
    scene.pickSelectInOwnView(0, 20, 460);
    EXPECT_FALSE(scene.hasSelection());
    EXPECT_FALSE(scene.hasCurrentBody());
}

TEST_F(RagScenePick, ToggleClicksAddAndRemoveTheNearestAcceptedBody)
{
    scene.pickSelectInOwnView(1, 320, 240);
    ASSERT_EQ(scene.selection.count, 1);
    EXPECT_EQ(scene.currentBody(), model->body(1));
    EXPECT_TRUE(anim.isCurrentBody(1));
    // A quick second toggle hits the nearest body again and does not walk on to the one behind,
    // which is what lets it undo the first.
    scene.pickSelectInOwnView(1, 320, 240);
    EXPECT_FALSE(scene.hasSelection());
    EXPECT_FALSE(anim.isBodySelected(1));

    scene.selectionFilter = refuseBody1;
    // With body 1 refused the click falls through to body 2, the nearest that the filter accepts.
    scene.pickSelectInOwnView(1, 320, 240);
    ASSERT_EQ(scene.selection.count, 1);
    EXPECT_EQ(scene.selection[0].body, model->body(2));
    EXPECT_EQ(scene.currentBody(), model->body(2));
    scene.pickSelectInOwnView(1, 20, 460);  // background: nothing changes
    EXPECT_EQ(scene.selection.count, 1);
    scene.selectionFilter = nullptr;
    scene.clearSelection();
}
