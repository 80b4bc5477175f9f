#include "viewer/MainDrawable.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/RagGLPicker.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/RagScene.h"
#include "base/RtFont.h"
#include "base/RtStatus.h"
#include "calib/RhCalibParams.h"
#include "graphics/RgFontLists.h"
#include "graphics/RgGLConfig.h"
#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"
#include "viewer/CameraGlyphs.h"
#include "viewer/Cameras.h"
#include "viewer/VisibilityLatticeDrawable.h"
#include "viewer/tests/CamerasTestSupport.h"

namespace {

using ViewerTest::OwnedCameras;

const uint32_t Background = 0x000000;
const uint32_t White = 0xFFFFFF, Red = 0x0000FF, Green = 0x00FF00, Magenta = 0xFF00FF;

class TestScene : public RagScene
{
public:
    void toolkitDraw(RgGLConfig* config, RagSceneOverlayCallback overlay, void* data) override
    {
        drawIfVisible(config, overlay, data);
    }
};

class NoView : public RagSceneViewInterface
{
public:
    void viewport(int& x0, int& x1, int& y0, int& y1) override { x0 = 0, x1 = 639, y0 = 0, y1 = 479; }
    void beginGL() override { ++begins; }
    void endGL() override { ++ends; }
    RagAnim* scene() override { return nullptr; }
    int begins = 0, ends = 0;
};

// Real glyphs of Liberation Mono in display lists of each context, so that
// labels show in the picture; what is drawn is recorded as well.
std::map<GLXContext, unsigned> fontLists;
RtFont* labelFont = nullptr;
std::vector<RgTest::DrawnText> drawn;

void bitmapText(const char* text)
{
    float x, y, z;
    RgGlGetRasterPos(x, y, z);
    drawn.push_back({text, x, y, z});
    unsigned& base = fontLists[RgTest::currentContext()];
    if (!base) {
        base = glGenLists(RtFont::GlyphCount);
        RgFontMakeBitmapLists(*labelFont, RtFont::FirstChar, RtFont::GlyphCount, base);
    }
    glListBase(base - RtFont::FirstChar);
    glCallLists(GLsizei(std::strlen(text)), GL_UNSIGNED_BYTE, text);
}
int textHeight() { return labelFont->ascent + labelFont->descent; }
int textWidth(const char* text) { return int(std::strlen(text)) * labelFont->maxWidth; }
int textAscent() { return labelFont->ascent; }
int textDescent() { return labelFont->descent; }

void installBitmapText()
{
    if (!labelFont) {
        ASSERT_TRUE(RtFont::get(labelFont, true, 1, 18, true));
    }
    RgGlTextFunctions f = {bitmapText, textHeight, textWidth, textAscent, textAscent, textDescent};
    RgGlSetTextFunctions(f);
}

int channel(uint32_t pixel, int k)
{
    return int((pixel >> (8 * k)) & 0xFF);
}

// The camera "top" at (0, 0, 500) looking down z, and "side" at
// (500, 50, 0) looking back along x, both 90 degrees wide.
void addCamera(Cameras& cameras, int id, const char* name, const RtPoint& angles, const RtPoint& at)
{
    RhCalibrationData calibration;
    calibration.setCameraCount(1);
    calibration.setDlt(0, ViewerTest::topCamera());
    Cameras one;
    one.setFromCalibration(calibration);
    Camera* camera = one[0];
    camera->setRotationAngles(angles);
    camera->setTranslation(at);
    camera->extras.name = name;
    camera->id = id;
    cameras.append(camera);
}

class CameraScene : public RgGlAreaTest
{
protected:
    void SetUp() override
    {
        RgGlAreaTest::SetUp();
        installBitmapText();
        drawn.clear();
        RtGlobalStatus.clear();
        savedLights = scene.lightsTable();
        scene.setLights(&lights);
        scene.ensureDefaultLight();
        scene.floor.hidden = true;
        InitEmptyAnimation(scene);
        InitEmptyAnimation(referenceAnim);
        scene.addChild(&referenceAnim);
        scene.setFrame(1);
        MainDrawable::create(main, &cameras, nullptr);
        scene.addDrawable(main);
    }
    void TearDown() override
    {
        scene.removeDrawable(&lattice);
        scene.removeDrawable(main);
        delete main;
        scene.removeChild(&referenceAnim);
        scene.releaseGLObjects();
        FreeAnimationData(referenceAnim);
        FreeAnimationData(scene);
        scene.setLights(savedLights);
        RagGLPicker::instance().resetNames(250);
        RtGlobalStatus.clear();
        RgGlAreaTest::TearDown();
    }

    void addCurrentCameras()
    {
        addCamera(cameras, 1, "top", RtPoint(0, 0, 0), RtPoint(0, 0, 500));
        addCamera(cameras, 2, "side", RtPoint(0, 90, 0), RtPoint(500, 50, 0));
    }
    void rebuild()
    {
        BuildCameraModel(scene, cameras, scene, view, true, RtFColor(0, 0, 1));
        cameras.updateGlyphAnimation(scene);
        BuildCameraModel(referenceAnim, reference, scene, view, true, RtFColor(1, 1, 1));
        reference.updateGlyphAnimation(referenceAnim);
    }

    // A perspective view from eye at centre, width the frustum's half width
    // at the near plane 1.
    void look(const RtPoint& eye, const RtPoint& centre, float width)
    {
        RgGlSetMatrixMode(1);
        RgGlLoadIdentity();
        config.setFrustum(640, 480, -width, width, -0.75f * width, 0.75f * width, 1, 10000, 0, 0, 0, 0);
        RgGlSetMatrixMode(0);
        RgGlLoadIdentity();
        gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, 0, 1, 0);
    }
    void render()
    {
        RgGlSetClearColor(Background);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        RgGlEnableDepthTest();
        drawn.clear();
        scene.renderView(&config, nullptr, nullptr);
    }
    static void project(const RtPoint& p, double& x, double& y)
    {
        GLdouble mv[16], pr[16], wz;
        GLint vp[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, pr);
        glGetIntegerv(GL_VIEWPORT, vp);
        gluProject(p.x, p.y, p.z, mv, pr, vp, &x, &y, &wz);
    }
    // Pixels within the box around the projected point that the test
    // accepts.
    static int countNear(const RtPoint& p, int x0, int x1, int y0, int y1,
                         const std::function<bool(uint32_t)>& accept)
    {
        double px, py;
        project(p, px, py);
        int n = 0;
        for (int y = int(py) + y0; y <= int(py) + y1; ++y)
            for (int x = int(px) + x0; x <= int(px) + x1; ++x)
                if (x >= 0 && x < 640 && y >= 0 && y < 480 && accept(RgTest::readPixel(x, y) & 0xFFFFFF))
                    ++n;
        return n;
    }
    static std::function<bool(uint32_t)> is(uint32_t colour)
    {
        return [colour](uint32_t p) { return p == colour; };
    }
    static bool bluish(uint32_t p)
    {
        return channel(p, 2) > channel(p, 0) + 30 && channel(p, 0) == channel(p, 1);
    }
    static bool greyish(uint32_t p)
    {
        return channel(p, 0) > 60 && channel(p, 0) == channel(p, 1) && channel(p, 1) == channel(p, 2) &&
               p != White;
    }
    // Along the camera's viewing direction, that far.
    static RtPoint ahead(const Camera& c, float distance)
    {
        const RtPoint d = c.lookPoint - c.position;
        return d * (distance / RtVectorLength(d));
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const RgTest::DrawnText& t : drawn)
            out.push_back(t.text);
        return out;
    }

    RgGLConfig config;
    RagSceneLights lights;
    RagSceneLights* savedLights = nullptr;
    TestScene scene;
    RagAnim referenceAnim;
    NoView view;
    OwnedCameras cameras, reference;
    MainDrawable* main = nullptr;
    VisibilityLatticeDrawable lattice{&cameras};
};

} // namespace

// The whole setup in one picture, the cameras close together so that their
// glyphs are large: "top" and "side" with their ids and image axes, the
// reference pair ("top" moved, "spare") in white, the line between the two
// "top"s and the label of "spare".
TEST_F(CameraScene, PictureShowsGlyphsIdsAxesAndReferenceLinks)
{
    addCamera(cameras, 1, "top", RtPoint(0, 0, 0), RtPoint(0, 0, 60));
    addCamera(cameras, 2, "side", RtPoint(0, 90, 0), RtPoint(70, 10, 0));
    addCamera(reference, 1, "top", RtPoint(0, 0, 0), RtPoint(-55, 20, 70));
    addCamera(reference, 2, "spare", RtPoint(0, -45, 0), RtPoint(-10, 75, 20));
    main->referenceCameras = &reference;
    main->connections.append(CameraConnection{0, 0});
    main->referenceLabels.append(RtStr());
    main->referenceLabels.append(RtStr("2 (spare)"));
    rebuild();
    EXPECT_EQ(view.begins, 2);
    EXPECT_EQ(view.ends, 2);

    look(RtPoint(140, 110, 260), RtPoint(5, 5, 30), 0.45f);
    render();
    ASSERT_TRUE(RgTest::saveBackBufferPng(::testing::TempDir() + "MainDrawable-setup.png", 640, 480));

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Camera& c = *cameras[i];
        const RtCameraFrustum f = *c.worldFrustum();
        const RtPoint inside = f.eye + ahead(c, 6);
        EXPECT_GT(countNear(inside, -6, 6, -6, 6, bluish), 20);
        // The id right of and above its eye.
        EXPECT_GT(countNear(f.eye, 0, 14, -4, 18, is(White)), 8);
        const Camera& r = *reference[i];
        const RtPoint refInside = *CameraEye(reference, i) + ahead(r, 6);
        EXPECT_GT(countNear(refInside, -6, 6, -6, 6, [](uint32_t p) { return greyish(p) || p == White; }), 20);
    }
    const RtCameraFrustum top = *cameras[0]->worldFrustum();
    EXPECT_GT(countNear(top.eye + top.halfWidth * 0.8f, -2, 2, -2, 2, is(Red)), 0);
    EXPECT_GT(countNear(top.eye + top.halfHeight * 0.8f, -2, 2, -2, 2, is(Green)), 0);
    const RtCameraFrustum side = *cameras[1]->worldFrustum();
    EXPECT_GT(countNear(side.eye + side.halfHeight * 0.8f, -2, 2, -2, 2, is(Green)), 0);

    const RtPoint topEye = *CameraEye(cameras, 0), referenceTopEye = *CameraEye(reference, 0);
    EXPECT_GT(countNear((topEye + referenceTopEye) * 0.5f, -2, 2, -2, 2, is(Magenta)), 0);
    const RtPoint spareEye = *CameraEye(reference, 1);
    EXPECT_GT(countNear(spareEye, 20, 100, -4, 18, is(Magenta)), 40);
    EXPECT_EQ(texts(), (std::vector<std::string>{"1", "2", "2 (spare)"}));
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_FLOAT_EQ(drawn[2].x, spareEye.x);
    EXPECT_FLOAT_EQ(drawn[2].y, spareEye.y);
    EXPECT_FLOAT_EQ(drawn[2].z, spareEye.z);
}
