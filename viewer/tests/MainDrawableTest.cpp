/*
 * Checks what the main drawable adds to a scene (camera ids, image axes, frustum highlights, known
 * points and links to reference cameras) by reading pixels or GL feedback from an off-screen area.
 * CameraScene holds the cameras, their glyph models and a perspective view; MainDrawableFeedback
 * adds an orthographic view and captures the drawable's own primitives. Text passes through
 * replaceable functions that record each string in a shared list and also draw real glyphs, so
 * strings and pictures can both be checked. Tests that render the scene add cameras, rebuild the
 * models, set the view and then draw. Text functions outlive a test, so those that install others
 * put them back.
 */
#include "viewer/MainDrawable.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <chrono>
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
#include "model/RaMapping.h"
#include "graphics/RgFontLists.h"
#include "graphics/RgGLConfig.h"
#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"
#include "viewer/CameraGlyphs.h"
#include "viewer/Cameras.h"
#include "viewer/tests/CamerasTestSupport.h"

namespace {

using ViewerTest::OwnedCameras;

// Black fails both shade tests below: bluish wants blue more than 30 above red, greyish wants red
// above 60.
const uint32_t Background = 0x000000;

// Seconds a second of a plain build takes in this build.
#ifdef __SANITIZE_ADDRESS__
const int TimeScale = 4;
#else
const int TimeScale = 1;
#endif
// Colours are packed with red in the lowest byte, then green, then blue, which is the order
// channel() and the pixel reads use. Red is therefore 0x0000FF.
const uint32_t White = 0xFFFFFF, Red = 0x0000FF, Green = 0x00FF00, Magenta = 0xFF00FF;

class TestScene : public RagScene
{
public:
    void toolkitDraw(RgGLConfig* config, RagSceneOverlayCallback overlay, void* data) override
    {
        drawIfVisible(config, overlay, data);
    }
};

// Stands in for a window. It counts the begin and end calls so that a test can see that they pair
// up, and its inclusive bounds describe the same 640 x 480 area that look() assumes.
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
// Loaded on first use and kept for the later tests.
RtFont* labelFont = nullptr;
std::vector<RgTest::DrawnText> drawn;

// Records the text and where it starts, then draws it. The position is read before the glyphs are
// drawn, since each bitmap moves GL's raster position along.
void bitmapText(const char* text)
{
    float x, y, z;
    RgGlGetRasterPos(x, y, z);
    drawn.push_back({text, x, y, z});
    // A context not seen before gets the entry 0, which glGenLists does not give for lists it
    // made, so 0 means the glyphs have still to be built.
    unsigned& base = fontLists[RgTest::currentContext()];
    if (!base) {
        base = glGenLists(RtFont::GlyphCount);
        RgFontMakeBitmapLists(*labelFont, RtFont::FirstChar, RtFont::GlyphCount, base);
    }
    // The bytes of the text are used as offsets from the list base, so the base is moved down by
    // the first character. Were FirstChar 32, "A" (65) would call list base + 33.
    glListBase(base - RtFont::FirstChar);
    glCallLists(GLsizei(std::strlen(text)), GL_UNSIGNED_BYTE, text);
}
int textHeight() { return labelFont->ascent + labelFont->descent; }
// The font is monospaced, so the length times the widest glyph is the width.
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

// Byte k of a packed colour: 0 is red, 1 green and 2 blue. For 0x00BF00, channel 1 gives 0xBF and
// the others 0.
int channel(uint32_t pixel, int k)
{
    return int((pixel >> (8 * k)) & 0xFF);
}

// The camera "top" at (0, 0, 500) looking down z, and "side" at
// (500, 50, 0) looking back along x, both 90 degrees wide.
void addCamera(Cameras& cameras, int id, const char* name, const RtPoint& angles, const RtPoint& at)
{
    // The camera is made through a one-camera calibration and a temporary list. The list does not
    // own its camera, so the pointer stays good after it has gone out of scope and can be appended
    // to the caller's list.
    RhCalibrationData calibration;
    calibration.setCameraCount(1);
    // Coefficients of a real camera are needed first, because one with zero coefficients has no
    // world frustum. The angles and translation set below then replace its pose.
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
        // The lights table that was in use is remembered, as the fixture's own table is a member
        // and goes away with the test.
        savedLights = scene.lightsTable();
        scene.setLights(&lights);
        scene.ensureDefaultLight();
        // The floor would add pixels and lines of its own to the pictures.
        scene.floor.hidden = true;
        InitEmptyAnimation(scene);
        InitEmptyAnimation(referenceAnim);
        // The reference cameras' glyphs live in a separate animation, which is drawn as a child of
        // the scene.
        scene.addChild(&referenceAnim);
        scene.setFrame(1);
        MainDrawable::create(main, &cameras, nullptr);
        scene.addDrawable(main);
    }
    void TearDown() override
    {
        // Lists of glyph bitmaps left behind read as leaks of Mesa's.
        const auto lists = fontLists.find(RgTest::currentContext());
        // A test that drew no text in this context has no entry.
        if (lists != fontLists.end()) {
            glDeleteLists(lists->second, RtFont::GlyphCount);
            // A later context may get the same address. If the entry stayed, bitmapText would take
            // the old base for valid and call lists that context does not have.
            fontLists.erase(lists);
        }
        // The scene holds a plain pointer to the drawable, so it has to let go before the delete.
        scene.removeDrawable(main);
        delete main;
        scene.removeChild(&referenceAnim);
        // GL objects are released while the test's context still exists; the base class tears that
        // down last.
        scene.releaseGLObjects();
        FreeAnimationData(referenceAnim);
        FreeAnimationData(scene);
        scene.setLights(savedLights);
        // The picker is one instance for the whole process, so its names are reset for the next
        // test.
        RagGLPicker::instance().resetNames(250);
        RtGlobalStatus.clear();
        RgGlAreaTest::TearDown();
    }

    void addCurrentCameras()
    {
        addCamera(cameras, 1, "top", RtPoint(0, 0, 0), RtPoint(0, 0, 500));
        addCamera(cameras, 2, "side", RtPoint(0, 90, 0), RtPoint(500, 50, 0));
    }
    // Makes both glyph models from the camera lists, then poses them; the model has to exist
    // before its animation is updated. Call it after changing the cameras and before render(),
    // which draws what was built last. The current glyphs are blue and the reference ones white,
    // which bluish() and greyish() rely on.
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
        // The projection is loaded under mode 1 and the view under mode 0, which stays current.
        // The half height is 0.75 of the half width because the area is 640 x 480: for 0.45 it is
        // 0.3375, so pixels are square.
        RgGlSetMatrixMode(1);
        RgGlLoadIdentity();
        config.setFrustum(640, 480, -width, width, -0.75f * width, 0.75f * width, 1, 10000, 0, 0, 0, 0);
        RgGlSetMatrixMode(0);
        RgGlLoadIdentity();
        gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, 0, 1, 0);
    }
    // Draws one whole frame. The list of drawn texts is emptied first, so it holds this frame's
    // texts alone.
    void render()
    {
        RgGlSetClearColor(Background);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        RgGlEnableDepthTest();
        drawn.clear();
        scene.renderView(&config, nullptr, nullptr);
    }
    // Uses the matrices loaded at the moment of the call, so the view the picture was drawn with
    // must still be in place. Window y counts from the bottom, and the depth is dropped.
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
        // The bounds are offsets from the projected point and include both ends, so -2 to 2 each
        // way looks at 25 pixels. Pixels outside the window are skipped, and the top byte is
        // masked off before the test.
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
    // A lit blue glyph varies in brightness but keeps red and green equal. (40, 40, 160) passes,
    // while white, grey and the magenta of the links fail.
    static bool bluish(uint32_t p)
    {
        return channel(p, 2) > channel(p, 0) + 30 && channel(p, 0) == channel(p, 1);
    }
    // Shades of the white reference glyphs. Full white is left out because ids have that colour
    // too; a caller that wants it adds it.
    static bool greyish(uint32_t p)
    {
        return channel(p, 0) > 60 && channel(p, 0) == channel(p, 1) && channel(p, 1) == channel(p, 2) &&
               p != White;
    }
    // Along the camera's viewing direction, that far.
    static RtPoint ahead(const Camera& c, float distance)
    {
        // Scales the vector from the position to the look point to the given length: (0, 0, -500)
        // with distance 6 gives (0, 0, -6). The two points must differ, or this divides by zero.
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
    // Owned by the fixture and deleted in TearDown, after the scene has dropped it.
    MainDrawable* main = nullptr;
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
    // Joins index 0 of the current cameras with index 0 of the reference ones; these are places in
    // the lists, not ids.
    main->connections.append(CameraConnection{0, 0});
    // Labels go by index in the reference list. The linked "top" has a null one and so draws no
    // text, which is why three texts are expected and not four.
    main->referenceLabels.append(RtStr());
    main->referenceLabels.append(RtStr("2 (spare)"));
    rebuild();
    // Each of the two models built brackets its GL work once.
    EXPECT_EQ(view.begins, 2);
    EXPECT_EQ(view.ends, 2);
    EXPECT_FALSE(main->isPickable());

    look(RtPoint(140, 110, 260), RtPoint(5, 5, 30), 0.45f);
    render();
    ASSERT_TRUE(RgTest::saveBackBufferPng(::testing::TempDir() + "MainDrawable-setup.png", 640, 480));

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Camera& c = *cameras[i];
        const RtCameraFrustum f = *c.worldFrustum();
        // A point six units in front of the eye lies within the glyph's body, so its surroundings
        // should be mostly the glyph's colour.
        const RtPoint inside = f.eye + ahead(c, 6);
        EXPECT_GT(countNear(inside, -6, 6, -6, 6, bluish), 20);
        // The id right of and above its eye.
        EXPECT_GT(countNear(f.eye, 0, 14, -4, 18, is(White)), 8);
        const Camera& r = *reference[i];
        const RtPoint refInside = *CameraEye(reference, i) + ahead(r, 6);
        // A reference face lit fully comes out as pure white, which greyish() leaves out, so both
        // are accepted here.
        EXPECT_GT(countNear(refInside, -6, 6, -6, 6, [](uint32_t p) { return greyish(p) || p == White; }), 20);
    }
    const RtCameraFrustum top = *cameras[0]->worldFrustum();
    // Samples the image axes at 80 percent of their length: red along the half width, green along
    // the half height. The small box allows for rounding of the projected point.
    EXPECT_GT(countNear(top.eye + top.halfWidth * 0.8f, -2, 2, -2, 2, is(Red)), 0);
    EXPECT_GT(countNear(top.eye + top.halfHeight * 0.8f, -2, 2, -2, 2, is(Green)), 0);
    const RtCameraFrustum side = *cameras[1]->worldFrustum();
    EXPECT_GT(countNear(side.eye + side.halfHeight * 0.8f, -2, 2, -2, 2, is(Green)), 0);

    const RtPoint topEye = *CameraEye(cameras, 0), referenceTopEye = *CameraEye(reference, 0);
    // The midpoint between the two eyes is away from both glyphs, so magenta there comes from the
    // connecting line.
    EXPECT_GT(countNear((topEye + referenceTopEye) * 0.5f, -2, 2, -2, 2, is(Magenta)), 0);
    const RtPoint spareEye = *CameraEye(reference, 1);
    // The box begins 20 pixels right of the eye, past the start of the label, so a short mark at
    // the eye would not satisfy it.
    EXPECT_GT(countNear(spareEye, 20, 100, -4, 18, is(Magenta)), 40);
    EXPECT_EQ(texts(), (std::vector<std::string>{"1", "2", "2 (spare)"}));
    ASSERT_EQ(drawn.size(), 3u);
    // The label is placed exactly at the reference camera's eye, in scene coordinates.
    EXPECT_FLOAT_EQ(drawn[2].x, spareEye.x);
    EXPECT_FLOAT_EQ(drawn[2].y, spareEye.y);
    EXPECT_FLOAT_EQ(drawn[2].z, spareEye.z);
}

// Without reference cameras nothing magenta is drawn, whatever the links
// say.
TEST_F(CameraScene, NoReferenceCamerasNoLinesOrLabels)
{
    addCamera(cameras, 1, "top", RtPoint(0, 0, 0), RtPoint(0, 0, 60));
    addCamera(reference, 1, "top", RtPoint(0, 0, 0), RtPoint(-55, 20, 70));
    addCamera(reference, 2, "spare", RtPoint(0, -45, 0), RtPoint(-10, 75, 20));
    // Links and labels are filled in as in the full picture, but referenceCameras stays null, and
    // that alone must suppress them. The reference glyphs are still part of the scene, in white.
    main->connections.append(CameraConnection{0, 0});
    main->referenceLabels.append(RtStr());
    main->referenceLabels.append(RtStr("2 (spare)"));
    rebuild();
    look(RtPoint(140, 110, 260), RtPoint(5, 5, 30), 0.45f);
    render();
    int magenta = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            magenta += (RgTest::readPixel(x, y) & 0xFFFFFF) == Magenta;
    EXPECT_EQ(magenta, 0);
    EXPECT_EQ(texts(), std::vector<std::string>{"1"});
}

namespace {

// An orthographic view in which window x and y are (scene x + 4000) / 12.5
// and (scene y + 3000) / 12.5.
class MainDrawableFeedback : public CameraScene
{
protected:
    // Feedback returns primitives after clipping, so the volume has to be wide enough to hold the
    // far ends of the highlighted edges. Otherwise their window points would lie on its border.
    void wideView()
    {
        RgGlSetMatrixMode(1);
        RgGlLoadIdentity();
        RgGlOrtho(-4000, 4000, -3000, 3000, -10000, 10000);
        RgGlSetMatrixMode(0);
        RgGlLoadIdentity();
    }
    static void expectWindowPoint(const RgTest::FeedbackVertex& v, const RtPoint& p)
    {
        // 0.08 is 1 / 12.5: a scene point (500, 50) comes out at window (360, 244).
        EXPECT_NEAR(v.x, (p.x + 4000) * 0.08f, 0.01f);
        EXPECT_NEAR(v.y, (p.y + 3000) * 0.08f, 0.01f);
    }
    // Captures the drawable alone, without the scene's glyph models. Feedback mode leaves the
    // pixels untouched, while the text functions still run and refill the list of texts.
    std::vector<RgTest::FeedbackItem> drawMain()
    {
        drawn.clear();
        return RgTest::feedback([this] { main->draw(false); });
    }
    // Picks out highlights and the line between known points, which are white, from the coloured
    // image axes. The first vertex decides.
    static std::vector<RgTest::FeedbackItem> whiteLines(const std::vector<RgTest::FeedbackItem>& items)
    {
        std::vector<RgTest::FeedbackItem> out;
        for (const RgTest::FeedbackItem& i : RgTest::itemsOf(items, GL_LINE_TOKEN))
            if (i.vertices[0].colour[0] == 1 && i.vertices[0].colour[1] == 1 && i.vertices[0].colour[2] == 1)
                out.push_back(i);
        return out;
    }
};

} // namespace

// A selected camera shows its frustum edges run out to 100 times their
// length; a camera of zero coefficients shows nothing, selected or not, and
// selected ids without a camera are passed over.
TEST_F(MainDrawableFeedback, SelectedCamerasShowTheirFrustumEdgesFarOut)
{
    addCamera(cameras, 1, "top", RtPoint(20, -10, 30), RtPoint(30, 40, 500));
    main->selectedCameraIds.append(1);
    wideView();
    const std::vector<RgTest::FeedbackItem> alone = drawMain();
    EXPECT_EQ(texts(), std::vector<std::string>{"1"});
    const std::vector<RgTest::FeedbackItem> lines = whiteLines(alone);
    // One line for each corner of the frustum; the loop below also fixes their order.
    ASSERT_EQ(lines.size(), 4u);
    const RtCameraFrustum f = *cameras[0]->worldFrustum();
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(lines[k].vertices.size(), 2u);
        expectWindowPoint(lines[k].vertices[0], f.eye);
        // The corner's offset from the eye is multiplied, not its position: a corner at offset (1,
        // 2, -3) ends at eye + (100, 200, -300).
        expectWindowPoint(lines[k].vertices[1], f.eye + (f.corner[k] - f.eye) * 100.0f);
    }

    RhCalibrationData calibration;
    calibration.setCameraCount(1);
    Cameras zero;
    // No coefficients were set, so this camera is in the list but worldFrustum() gives null for
    // it.
    zero.setFromCalibration(calibration);
    zero[0]->id = 2;
    cameras.append(zero[0]);
    main->selectedCameraIds.append(2);
    // No camera has id 9, so the list now holds a valid id, one without a frustum and one that
    // matches nothing.
    main->selectedCameraIds.append(9);
    const std::vector<RgTest::FeedbackItem> withZero = drawMain();
    EXPECT_EQ(texts(), std::vector<std::string>{"1"});
    // The two extra ids and the extra camera must add no primitive at all, so the sequence of
    // tokens equals that of the first capture.
    ASSERT_EQ(withZero.size(), alone.size());
    for (size_t i = 0; i < alone.size(); ++i)
        EXPECT_EQ(withZero[i].token, alone[i].token) << i;

    main->selectedCameraIds.resize(0);
    EXPECT_TRUE(whiteLines(drawMain()).empty());
}

namespace {

// A front end that draws many texts at once: it records each batch and
// draws the texts as the recording text functions do.
std::vector<std::vector<std::string>> batches;
// Texts arrive with alpha in the top byte and the colour below it: 0xFFFFFFFF is white with alpha
// 255. The colour is set before the position because GL fixes a bitmap's colour when the raster
// position is set.
void drawStringsAtOnce(const RgGlText* texts, int count)
{
    batches.emplace_back();
    for (int i = 0; i < count; ++i) {
        batches.back().push_back(texts[i].text);
        RgGlSetColorWithAlpha(texts[i].colour & 0xFFFFFF, texts[i].colour >> 24);
        RgGlSetRasterPos(texts[i].x, texts[i].y, texts[i].z);
        // Goes on to the installed text function, so the texts of a batch also land in the list of
        // drawn texts.
        RgGlDrawText(texts[i].text);
    }
}

// Compares two captures primitive by primitive. The counts are asserted first because the loops
// index both sides; coordinates may differ by float rounding, colours not at all.
void expectSameItems(const std::vector<RgTest::FeedbackItem>& actual,
                     const std::vector<RgTest::FeedbackItem>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(actual[i].token, expected[i].token);
        ASSERT_EQ(actual[i].vertices.size(), expected[i].vertices.size());
        for (size_t k = 0; k < actual[i].vertices.size(); ++k) {
            const RgTest::FeedbackVertex &a = actual[i].vertices[k], &e = expected[i].vertices[k];
            EXPECT_FLOAT_EQ(a.x, e.x);
            EXPECT_FLOAT_EQ(a.y, e.y);
            EXPECT_FLOAT_EQ(a.z, e.z);
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(a.colour[c], e.colour[c]);
        }
    }
}

} // namespace

// The ids, image axes and highlights drawn from the arrays the drawable
// keeps are what drawing each camera in turn gives, the same triangles in
// the same order, after every change of the cameras and the selection; a
// front end that draws texts at once gets all ids first, in one call.
TEST_F(MainDrawableFeedback, IdsAxesAndHighlightsFollowEveryChange)
{
    wideView();
    addCamera(cameras, 1, "top", RtPoint(20, -10, 30), RtPoint(30, 40, 500));
    addCamera(cameras, 2, "side", RtPoint(0, 90, 0), RtPoint(500, 50, 0));
    RhCalibrationData calibration;
    calibration.setCameraCount(1);
    Cameras zero;
    zero.setFromCalibration(calibration);
    zero[0]->id = 3;
    cameras.append(zero[0]);

    // Draws the expected overlay straight from the cameras, with nothing kept between calls. One
    // by one, each label is followed by its camera's axes; with idsFirst, the labels all come
    // before the first axes.
    auto reference = [this](bool idsFirst) {
        std::vector<RtCameraFrustum> frusta;
        std::vector<int> ids;
        // A camera without a frustum gets neither label nor axes, so the zero camera with id 3
        // leaves no trace.
        for (int i = 0; i < cameras.count; ++i)
            if (const RtNullable<RtCameraFrustum> f = cameras[i]->worldFrustum()) {
                frusta.push_back(*f);
                ids.push_back(cameras[i]->id);
            }
        for (size_t i = 0; i < frusta.size(); ++i) {
            DrawIdLabel(ids[i], frusta[i].eye);
            if (!idsFirst)
                RagDrawVectorArrows(frusta[i].eye, frusta[i].halfWidth, frusta[i].halfHeight).draw();
        }
        for (size_t i = 0; idsFirst && i < frusta.size(); ++i)
            RagDrawVectorArrows(frusta[i].eye, frusta[i].halfWidth, frusta[i].halfHeight).draw();
        // Highlights follow the order of the selection, not that of the cameras. The break makes
        // the first camera with an id the one that counts, even if it has no frustum to show.
        for (int id : std::vector<int>(main->selectedCameraIds.data,
                                       main->selectedCameraIds.data + main->selectedCameraIds.count))
            for (int i = 0; i < cameras.count; ++i)
                if (cameras[i]->id == id) {
                    if (const RtNullable<RtCameraFrustum> f = cameras[i]->worldFrustum())
                        DrawFrustumHighlight(*f);
                    break;
                }
    };
    // The changes build on each other. After the camera with id 2 becomes 7, the selected 2
    // matches nothing; the next step selects 7 and 1. The first entry changes nothing and checks
    // the starting state.
    const std::vector<std::function<void()>> changes = {
        [] {},
        [this] { cameras[0]->setTranslation(RtPoint(-200, 100, 450)); },
        [this] { main->selectedCameraIds.append(2); },
        [this] { cameras[1]->id = 7; },
        [this] { main->selectedCameraIds.append(7), main->selectedCameraIds.append(1); },
        [this] { cameras[1]->setRotationAngles(RtPoint(10, 80, 5)); },
        [this] {
            // The list does not delete what it drops, so the camera is freed here before its entry
            // is removed.
            delete cameras[0];
            cameras.remove(0, 1);
            addCamera(cameras, 1, "again", RtPoint(-30, 0, 0), RtPoint(0, -300, 200));
        },
        [this] { main->selectedCameraIds.resize(0); },
    };
    // The second pass goes through the same changes on the cameras as the first pass left them, so
    // indices 0 and 1 name other cameras than before.
    for (bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "texts at once" : "texts one by one");
        installBitmapText();
        if (atOnce)
            RgGlSetDrawStringsFunction(drawStringsAtOnce, bitmapText);
        for (size_t step = 0; step < changes.size(); ++step) {
            SCOPED_TRACE(step);
            changes[step]();
            batches.clear();
            const std::vector<RgTest::FeedbackItem> drawnItems = drawMain();
            const std::vector<std::string> drawnTexts = texts();
            // Checked before the reference drawing, whose own labels may add batches. One by one
            // the batch function must not be called; otherwise one call has to carry the ids
            // together.
            ASSERT_EQ(batches.size(), atOnce ? 1u : 0u);
            if (atOnce) {
                EXPECT_EQ(batches[0], drawnTexts);
            }
            // The reference drawing records its texts in the same list, so the drawable's were
            // copied above and the list starts empty here.
            drawn.clear();
            const std::vector<RgTest::FeedbackItem> expected = RgTest::feedback([&] { reference(atOnce); });
            EXPECT_EQ(drawnTexts, texts());
            expectSameItems(drawnItems, expected);
        }
        // Back to the first setup for the other front end.
        main->selectedCameraIds.resize(0);
        RgGlSetDrawStringsFunction(nullptr, nullptr);
    }
}

namespace {

// A front end that draws text over everything: a 12 x 9 patch at a place of
// its own for each text but "2", which it does not draw.
bool fakePatches(const RgGlText* texts, int count, RgGlTextPatch* out)
{
    // Places text i at (100 + 40i, 300 - 25i), so the third lands at (180, 250). The steps exceed
    // the 12 x 9 size, so patches do not overlap and each can be told by its place. These are
    // window coordinates, independent of the camera's eye.
    for (int i = 0; i < count; ++i) {
        const float x = 100.0f + 40.0f * float(i), y = 300.0f - 25.0f * float(i);
        out[i] = {std::string(texts[i].text) != "2", x, y, x + 12, y + 9, 0.25f, 0.5f, 0.375f, 0.5625f, 0};
    }
    return true;
}

} // namespace

// With a front end that draws text over everything, each id's patch comes
// as a textured quad where the front end puts it, right before its own
// axes, which are the triangles of each camera drawn in turn; ids not drawn
// leave the axes in one run.
TEST_F(MainDrawableFeedback, PatchesOfTextDrawnOverEverythingComeBeforeTheirOwnAxes)
{
    wideView();
    addCamera(cameras, 1, "top", RtPoint(20, -10, 30), RtPoint(30, 40, 500));
    addCamera(cameras, 2, "side", RtPoint(0, 90, 0), RtPoint(500, 50, 0));
    addCamera(cameras, 3, "low", RtPoint(-40, 10, 0), RtPoint(-300, -200, 100));
    installBitmapText();
    RgGlSetTextPatchesFunction(fakePatches, bitmapText);
    const std::vector<RgTest::FeedbackItem> items = drawMain();
    // Taken out before the first check, so that the captures below and later tests draw text in
    // the usual way.
    RgGlSetTextPatchesFunction(nullptr, nullptr);
    // The patches replace the strings, so the ordinary text function must not have been called,
    // not even for "2".
    EXPECT_TRUE(texts().empty());

    std::vector<std::vector<RgTest::FeedbackItem>> axes;
    for (int i = 0; i < cameras.count; ++i) {
        const RtCameraFrustum f = *cameras[i]->worldFrustum();
        // The axes of each camera are captured by themselves, to be looked for as consecutive runs
        // in the drawable's output.
        axes.push_back(RgTest::feedback([&] { RagDrawVectorArrows(f.eye, f.halfWidth, f.halfHeight).draw(); }));
    }
    // Place of the next primitive to account for; it moves past each patch and each camera's axes
    // in turn.
    size_t at = 0;
    for (int i = 0; i < cameras.count; ++i) {
        SCOPED_TRACE(i);
        // Index 1 is the camera with id 2, whose patch is marked as not drawn, so its axes follow
        // directly on those of camera 0.
        if (i != 1) {
            // The patch's two triangles: its window rectangle and texture place.
            float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f, minS = 1e9f, maxT = -1e9f;
            for (int k = 0; k < 2; ++k, ++at) {
                ASSERT_LT(at, items.size());
                ASSERT_EQ(items[at].token, GLenum(GL_POLYGON_TOKEN));
                // Takes the extent of both triangles together, so the check does not depend on how
                // the quad is split or where its corners start.
                for (const RgTest::FeedbackVertex& v : items[at].vertices) {
                    minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
                    minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
                    minS = std::min(minS, v.tex[0]), maxT = std::max(maxT, v.tex[1]);
                }
            }
            const float x = 100.0f + 40.0f * float(i), y = 300.0f - 25.0f * float(i);
            EXPECT_NEAR(minX, x, 1e-3f);
            EXPECT_NEAR(maxX, x + 12, 1e-3f);
            EXPECT_NEAR(minY, y, 1e-3f);
            EXPECT_NEAR(maxY, y + 9, 1e-3f);
            EXPECT_FLOAT_EQ(minS, 0.25f);
            EXPECT_FLOAT_EQ(maxT, 0.5625f);
        }
        ASSERT_LE(at + axes[size_t(i)].size(), items.size());
        expectSameItems(std::vector<RgTest::FeedbackItem>(items.begin() + long(at),
                                                          items.begin() + long(at + axes[size_t(i)].size())),
                        axes[size_t(i)]);
        at += axes[size_t(i)].size();
    }
    // Nothing may follow the last camera's axes.
    EXPECT_EQ(at, items.size());
    GLint depthFunc = 0;
    GLboolean depthWrites = GL_FALSE;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    // Text over everything needs other depth, texture and blend settings than the axes, so the
    // drawable has to put these back or later drawing would inherit them.
    EXPECT_EQ(depthFunc, GL_LESS);
    EXPECT_TRUE(depthWrites);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// Known points are drawn once all three coordinates are given, with their
// number; a white line joins exactly two selected complete points.
TEST_F(MainDrawableFeedback, KnownPointsWithAllCoordinatesAreDrawnAndTwoSelectedAreJoined)
{
    RhCalibParams known;
    known.pointCount = 4;
    const RtPoint p1(-50, 20, 0), p3(60, -30, 10), p4(0, 80, -20);
    // Gives a point its coordinates as separate parameters. Without z the point is incomplete, as
    // point 2 is, and must be neither drawn nor joined.
    auto add = [&known](int id, const RtPoint& p, bool withZ) {
        known.params.append(new RhCalibXParam(id, p.x));
        known.params.append(new RhCalibYParam(id, p.y));
        if (withZ)
            known.params.append(new RhCalibZParam(id, p.z));
    };
    add(1, p1, true);
    add(2, RtPoint(5, 5, 5), false);
    add(3, p3, true);
    add(4, p4, true);
    add(7, RtPoint(1, 1, 1), true);  // beyond the point count
    // A parameter of another kind in the same list; it names points 1 and 3 but must add no point
    // or line.
    known.params.append(new RhCalibDistParam(1, 3, 100));
    main->knownPoints = &known;

    // With red in the low byte these are a green and a yellow, both at 0xBF, or 191 of 255.
    const uint32_t Plain = 0x00BF00, Selected = 0x00BFBF;
    const struct {
        std::vector<int> selected;
        std::vector<uint32_t> colours;  // of the numbered points 1, 3, 4
        // True for exactly two selected points that are complete. {3, 1, 9} still counts as two
        // because 9 does not exist, {1, 2} counts as one because 2 lacks z, and {1, 3, 4} is one
        // too many.
        bool line;
    } cases[] = {
        {{}, {Plain, Plain, Plain}, false},
        {{1, 3}, {Selected, Selected, Plain}, true},
        {{3, 1, 9}, {Selected, Selected, Plain}, true},
        {{1, 2}, {Selected, Plain, Plain}, false},
        {{1, 3, 4}, {Selected, Selected, Selected}, false},
    };
    RgGlSetMatrixMode(1);
    RgGlLoadIdentity();
    // One scene unit is one pixel here, with the origin at (320, 240), so window x is scene x +
    // 320.
    RgGlOrtho(-320, 320, -240, 240, -1000, 1000);
    RgGlSetMatrixMode(0);
    RgGlLoadIdentity();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.selected));
        main->selectedKnownIds.resize(0);
        for (int id : c.selected)
            main->selectedKnownIds.append(id);
        const std::vector<RgTest::FeedbackItem> items = drawMain();
        EXPECT_EQ(texts(), (std::vector<std::string>{"1", "3", "4"}));
        // Two cubes a point: the coloured one, then after the number the one
        // for depth alone.
        const std::vector<RgTest::FeedbackItem> polygons = RgTest::itemsOf(items, GL_POLYGON_TOKEN);
        // Three points with two cubes each, so the polygons must divide evenly by six.
        ASSERT_EQ(polygons.size() % 6, 0u);
        const size_t perPoint = polygons.size() / 3;
        const RtPoint centres[3] = {p1, p3, p4};
        for (int k = 0; k < 3; ++k) {
            float minX = 1e9f, maxX = -1e9f;
            for (size_t i = k * perPoint; i < (k + 1) * perPoint; ++i) {
                const RgTest::FeedbackVertex& v = polygons[i].vertices[0];
                // Packs the feedback colour, given as fractions, back into the byte order of the
                // constants: 0.749 * 255 rounds to 191, or 0xBF.
                const uint32_t colour = uint32_t(std::lround(v.colour[0] * 255)) |
                                        uint32_t(std::lround(v.colour[1] * 255)) << 8 |
                                        uint32_t(std::lround(v.colour[2] * 255)) << 16;
                // The first half of a point's polygons is its coloured cube. The second writes
                // depth alone, so its colour is of no account.
                if (i < k * perPoint + perPoint / 2) {
                    EXPECT_EQ(colour, c.colours[k]) << k;
                }
                for (const RgTest::FeedbackVertex& w : polygons[i].vertices)
                    minX = std::min(minX, w.x), maxX = std::max(maxX, w.x);
            }
            // The cubes reach one unit to each side of the point: p1 at x -50 spans 269 to 271 in
            // the window.
            EXPECT_NEAR(minX, centres[k].x + 320 - 1, 1e-3f) << k;
            EXPECT_NEAR(maxX, centres[k].x + 320 + 1, 1e-3f) << k;
        }
        const std::vector<RgTest::FeedbackItem> lines = whiteLines(items);
        ASSERT_EQ(lines.size(), c.line ? 1u : 0u);
        if (c.line) {
            // The line starts at point 1 even where the selection names 3 first, so it follows the
            // points' order.
            EXPECT_NEAR(lines[0].vertices[0].x, p1.x + 320, 1e-3f);
            EXPECT_NEAR(lines[0].vertices[1].x, p3.x + 320, 1e-3f);
        }
    }
    GLboolean depthWrites = GL_FALSE, colourWrites[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    glGetBooleanv(GL_COLOR_WRITEMASK, colourWrites);
    // The depth-only cubes are drawn with colour writes off. Left that way, whatever is drawn next
    // would be invisible.
    EXPECT_TRUE(depthWrites && colourWrites[0] && colourWrites[1] && colourWrites[2] && colourWrites[3]);

    // The number shows in front of its own cube.
    main->selectedKnownIds.resize(0);
    RgGlSetClearColor(Background);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    RgGlEnableDepthTest();
    main->draw(false);
    // Real pixels this time, as feedback knows no depth test. If the cube's depth were written
    // before the number, parts of the number could be hidden.
    EXPECT_GT(countNear(p1, 1, 14, 1, 16, is(White)), 8);
    // The parameters are local to the test, while the drawable lives on until TearDown.
    main->knownPoints = nullptr;
}

// A large setup is rebuilt and shown at once: the glyph model, its poses
// and the first frame of a thousand cameras take well under a second.
TEST_F(CameraScene, AThousandCamerasAreRebuiltAndDrawnWithinASecond)
{
    // A grid of 40 columns and 25 rows, 20 units apart: camera 999 stands at (380, 480, 500). The
    // angles vary so that the poses differ.
    for (int i = 0; i < 1000; ++i)
        addCamera(cameras, i + 1, "c", RtPoint(float(i % 30), float(i % 7) * 10, 0),
                  RtPoint(float(i % 40) * 20 - 400, float(i / 40) * 20, 500));
    look(RtPoint(0, 300, 2000), RtPoint(0, 200, 0), 0.45f);
    // Making the cameras is not timed. The clock covers the rebuild and one frame, and glFinish
    // makes it wait until GL has really drawn.
    const auto start = std::chrono::steady_clock::now();
    rebuild();
    render();
    glFinish();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(TimeScale));
    EXPECT_EQ(scene.model()->bodyCount, 1000);
    // Six variables for each camera's pose.
    EXPECT_EQ(scene.mapping()->numSysVars, 6000);
    EXPECT_EQ(drawn.size(), 1000u);
    // Near the middle of the grid, so a broad patch of glyphs must show; a frame that was quick
    // because it drew nothing would fail.
    EXPECT_GT(countNear(RtPoint(0, 250, 500), -100, 100, -100, 100, bluish), 1000);
}

// The arrays the drawable keeps are made from each camera's id, validity
// and frustum, and the highlights from the selected ids and those cameras.
// After a change of any of them the drawable must look as a new drawable
// of the same inputs does, and different from before, whether the front
// end draws texts one by one or all at once.
TEST_F(CameraScene, AfterEveryChangeTheOverlayLooksAsANewOne)
{
    // The list goes out of scope without deleting the camera, so the caller receives it and hands
    // it on to the list under test.
    auto zeroCamera = [](int id) {
        RhCalibrationData calibration;
        calibration.setCameraCount(1);
        Cameras zero;
        zero.setFromCalibration(calibration);
        zero[0]->id = id;
        return zero[0];
    };
    // The rows run in order, each on the state the one before left. "another selected" overwrites
    // the entry in place, so the count stays 1 and the value alone tells of the change.
    const struct {
        const char* what;
        std::function<void()> change;
    } rows[] = {
        {"camera moved", [this] { cameras[0]->setTranslation(RtPoint(-20, 10, 70)); }},
        {"camera selected", [this] { main->selectedCameraIds.append(2); }},
        {"another selected", [this] { main->selectedCameraIds[0] = 1; }},
        {"selected camera moved", [this] { cameras[0]->setTranslation(RtPoint(-10, 25, 60)); }},
        {"selected camera's image region",
         [this] { cameras[0]->extras.imageRegion = RtImageRegion(0, 300, 0, 200); }},
        {"camera turned", [this] { cameras[1]->setRotationAngles(RtPoint(10, 70, 5)); }},
        {"id", [this] { cameras[1]->id = 7; }},
        {"camera added", [this] { addCamera(cameras, 3, "low", RtPoint(-40, 10, 0), RtPoint(-30, -20, 40)); }},
        {"camera no longer valid", [&] {
             // The replacement keeps the place and the id 7, and the number of cameras stays the
             // same, so only the lost validity can tell the drawable that its arrays are out of
             // date.
             delete cameras[1];
             cameras[1] = zeroCamera(7);
         }},
        {"selection cleared", [this] { main->selectedCameraIds.resize(0); }},
        {"camera removed", [this] {
             delete cameras[0];
             cameras.remove(0, 1);
         }},
    };
    // Draws the overlay alone, without the scene, under the view that look() loaded, so a
    // difference between two pictures is one of the drawable's own making.
    auto shot = [](MainDrawable& drawable) {
        RgGlSetClearColor(Background);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        RgGlEnableDepthTest();
        drawable.draw(false);
        return RgTest::readBackBuffer();
    };
    for (bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "texts at once" : "texts one by one");
        installBitmapText();
        if (atOnce)
            RgGlSetDrawStringsFunction(drawStringsAtOnce, bitmapText);
        cameras.setFromDlt(RhDlt_t());
        main->selectedCameraIds.resize(0);
        addCamera(cameras, 1, "top", RtPoint(0, 0, 0), RtPoint(0, 0, 60));
        addCamera(cameras, 2, "side", RtPoint(0, 90, 0), RtPoint(70, 10, 0));
        look(RtPoint(140, 110, 260), RtPoint(5, 5, 30), 0.45f);
        for (const auto& row : rows) {
            SCOPED_TRACE(row.what);
            // Besides giving the picture to compare with, this makes the drawable fill its arrays
            // from the old state, so arrays not renewed after the change would show up in the next
            // picture.
            const std::vector<uint32_t> before = shot(*main);
            row.change();
            const std::vector<uint32_t> after = shot(*main);
            // A drawable without any kept arrays, given the same cameras and selection, shows what
            // the present state should look like.
            MainDrawable fresh;
            fresh.cameras = &cameras;
            for (int i = 0; i < main->selectedCameraIds.count; ++i)
                fresh.selectedCameraIds.append(main->selectedCameraIds[i]);
            const std::vector<uint32_t> expected = shot(fresh);
            // Makes sure that the row changes something visible; otherwise a drawable that ignored
            // the change would pass the comparison below.
            EXPECT_NE(after, before);
            EXPECT_TRUE(after == expected);
        }
        RgGlSetDrawStringsFunction(nullptr, nullptr);
    }
}
