#include "viewer/VisibilityLatticeDrawable.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/RgGl.h"
#include "graphics/RgGlShapes.h"
#include "graphics/tests/RgTestGlxArea.h"
#include "viewer/Cameras.h"
#include "viewer/VisibilityLatticeCounter.h"
#include "viewer/tests/CamerasTestSupport.h"
#include "viewer/tests/TestImage.h"

namespace {

using ViewerTest::OwnedCameras;

// A drawn cube: its colour as bytes and the window box of its corners.
struct Cube {
    uint32_t colour;
    float minX, maxX, minY, maxY;
};

// The polygons GL reports for what draw draws, each as the box of its
// corners, in a view in which window x and y are the scene's x + 320 and
// y + 240. Only for a few cubes: past some hundreds Mesa's feedback path
// grows a buffer that LeakSanitizer cannot trace.
std::vector<Cube> drawnPolygons(const std::function<void()>& draw)
{
    RgGlSetMatrixMode(1);
    RgGlLoadIdentity();
    RgGlOrtho(0, 640, 0, 480, -1000, 1000);
    RgGlSetMatrixMode(0);
    RgGlLoadIdentity();
    RgGlTranslate(320, 240, 0);

    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    EXPECT_GE(used, 0) << "feedback buffer overflow";

    std::vector<Cube> polygons;
    for (GLint at = 0; at < used;) {
        const GLenum token = GLenum(buffer[size_t(at++)]);
        EXPECT_EQ(token, GLenum(GL_POLYGON_TOKEN));
        if (token != GL_POLYGON_TOKEN)
            break;
        const int n = int(buffer[size_t(at++)]);
        Cube f{0, 1e9f, -1e9f, 1e9f, -1e9f};
        for (int v = 0; v < n; ++v, at += 7) {
            const float* p = &buffer[size_t(at)];
            f.minX = std::min(f.minX, p[0]);
            f.maxX = std::max(f.maxX, p[0]);
            f.minY = std::min(f.minY, p[1]);
            f.maxY = std::max(f.maxY, p[1]);
            f.colour = uint32_t(std::lround(p[3] * 255)) | uint32_t(std::lround(p[4] * 255)) << 8 |
                       uint32_t(std::lround(p[5] * 255)) << 16;
        }
        polygons.push_back(f);
    }
    return polygons;
}

// The cubes of the lattice: GL may report a face as more than one polygon,
// so the polygons of one cube are counted first.
std::vector<Cube> drawnCubes(VisibilityLatticeDrawable& drawable)
{
    const size_t perCube = drawnPolygons([] { RgDrawCube(RtPoint(0, 0, 0), 1); }).size();
    EXPECT_GE(perCube, 6u);
    const std::vector<Cube> polygons = drawnPolygons([&drawable] { drawable.draw(true); });
    EXPECT_EQ(polygons.size() % perCube, 0u);
    std::vector<Cube> cubes;
    for (size_t first = 0; first + perCube <= polygons.size(); first += perCube) {
        Cube c = polygons[first];
        for (size_t k = first; k < first + perCube; ++k) {
            EXPECT_EQ(polygons[k].colour, c.colour);
            c.minX = std::min(c.minX, polygons[k].minX), c.maxX = std::max(c.maxX, polygons[k].maxX);
            c.minY = std::min(c.minY, polygons[k].minY), c.maxY = std::max(c.maxY, polygons[k].maxY);
        }
        cubes.push_back(c);
    }
    return cubes;
}

uint32_t rgb(int r, int g, int b)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

// The cubes of the default lattice box by colour, as a user sees them from
// the front (2 pixels a scene unit), one layer along z at a time between two
// clip planes: each cube is a 20 x 20 pixel square about its grid point.
// Pixels of any colour away from the squares count as a stray cube each.
std::map<uint32_t, int> defaultLatticeCubes(VisibilityLatticeDrawable& drawable)
{
    RgGlSetMatrixMode(1);
    RgGlLoadIdentity();
    RgGlOrtho(-160, 160, -60, 180, -1000, 1000);
    RgGlSetMatrixMode(0);
    RgGlLoadIdentity();
    std::map<uint32_t, int> cubes;
    std::vector<uint32_t> pixels(640 * 480);
    for (int k = 0; k < 10; ++k) {
        const double z = -100 + 200.0 / 9 * k;
        const GLdouble above[4] = {0, 0, 1, -(z - 8)}, below[4] = {0, 0, -1, z + 8};
        glClipPlane(GL_CLIP_PLANE0, above);
        glClipPlane(GL_CLIP_PLANE1, below);
        glEnable(GL_CLIP_PLANE0);
        glEnable(GL_CLIP_PLANE1);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawable.draw(true);
        glDisable(GL_CLIP_PLANE0);
        glDisable(GL_CLIP_PLANE1);
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

        std::vector<bool> onSquare(pixels.size(), false);
        for (int i = 0; i < 10; ++i) {
            for (int j = 0; j < 10; ++j) {
                const int cx = int(std::lround(320 + 2 * (-100 + 200.0 / 9 * i)));
                const int cy = int(std::lround(120 + 2 * (100.0 / 9 * j)));
                const uint32_t colour = pixels[size_t(cy * 640 + cx)] & 0xFFFFFF;
                bool whole = true;
                for (int y = cy - 8; y <= cy + 8; ++y)
                    for (int x = cx - 8; x <= cx + 8; ++x)
                        whole = whole && (pixels[size_t(y * 640 + x)] & 0xFFFFFF) == colour;
                for (int y = cy - 11; y <= cy + 11; ++y)
                    for (int x = cx - 11; x <= cx + 11; ++x)
                        onSquare[size_t(y * 640 + x)] = true;
                EXPECT_TRUE(whole) << i << " " << j << " " << k;
                if (colour != 0)
                    ++cubes[colour];
            }
        }
        for (size_t p = 0; p < pixels.size(); ++p)
            if (!onSquare[p] && (pixels[p] & 0xFFFFFF) != 0)
                ++cubes[pixels[p] & 0xFFFFFF];
    }
    return cubes;
}

void addCamera(Cameras& cameras, const RtPoint& angles, const RtPoint& at)
{
    RhCalibrationData calibration;
    calibration.setCameraCount(1);
    calibration.setDlt(0, ViewerTest::topCamera());
    Cameras one;
    one.setFromCalibration(calibration);
    one[0]->setRotationAngles(angles);
    one[0]->setTranslation(at);
    one[0]->id = cameras.count + 1;
    cameras.append(one[0]);
}

// "top" at (0, 0, 500) looking down z and "side" at (500, 50, 0) looking
// back along x see the whole default box between 400 and 600 deep.
void addTopAndSide(Cameras& cameras)
{
    addCamera(cameras, RtPoint(0, 0, 0), RtPoint(0, 0, 500));
    addCamera(cameras, RtPoint(0, 90, 0), RtPoint(500, 50, 0));
}

// Eight cameras around the default box, four of them with part of an image,
// so that its points are seen by two to eight.
void addEightAround(Cameras& cameras)
{
    addTopAndSide(cameras);
    addCamera(cameras, RtPoint(0, -90, 0), RtPoint(-500, 50, 0));
    addCamera(cameras, RtPoint(0, 180, 0), RtPoint(0, 50, -500));
    addCamera(cameras, RtPoint(0, 0, 0), RtPoint(0, 0, 500));
    cameras[4]->extras.imageRegion = RtImageRegion(0, 256, 0, 440);
    addCamera(cameras, RtPoint(0, 90, 0), RtPoint(500, 50, 0));
    cameras[5]->extras.imageRegion = RtImageRegion(0, 512, 0, 220);
    addCamera(cameras, RtPoint(0, 0, 0), RtPoint(0, 0, 500));
    cameras[6]->extras.imageRegion = RtImageRegion(300, 512, 100, 300);
    addCamera(cameras, RtPoint(0, -90, 0), RtPoint(-500, 50, 0));
    cameras[7]->extras.imageRegion = RtImageRegion(0, 200, 0, 440);
}

// What the user sees from above a corner of the box with perspective, the
// depth test on and a floor through the lowest layer of cubes, lighting on
// when the lattice is drawn; top row first.
TestImage viewFromAbove(const std::function<void()>& drawLattice)
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    RgGlEnableDepthTest();
    RgGlSetMatrixMode(1);
    RgGlLoadIdentity();
    glFrustum(-0.4, 0.4, -0.3, 0.3, 1, 3000);
    RgGlSetMatrixMode(0);
    RgGlLoadIdentity();
    gluLookAt(300, 400, 450, 0, 50, 0, 0, 1, 0);
    // Facing down, so that culling front faces keeps it, and not in the
    // colour override.
    glDisable(GL_LIGHTING);
    glColor3ub(0x50, 0x50, 0x50);
    glBegin(GL_POLYGON);
    glVertex3f(300, -0.1f, -300);
    glVertex3f(300, -0.2f, 300);
    glVertex3f(-300, 0.3f, 300);
    glVertex3f(-300, 0.3f, -300);
    glEnd();
    glEnable(GL_LIGHTING);
    drawLattice();
    std::vector<uint32_t> rgba(640 * 480);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    TestImage image(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint32_t p = rgba[size_t((479 - y) * 640 + x)];
            image.setPixel(x, y, (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF));
        }
    return image;
}

int differingPixels(const TestImage& a, const TestImage& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

class VisibilityLattice : public RgGlAreaTest
{
protected:
    OwnedCameras cameras;
    VisibilityLatticeDrawable drawable{&cameras};
};

} // namespace

TEST_F(VisibilityLattice, DefaultLatticeIsAThousandCubesColouredByTheCamerasThatSeeThem)
{
    EXPECT_FALSE(drawable.isPickable());
    EXPECT_EQ(drawable.attachMode, int(RagDrawable::DefaultAttach));
    addTopAndSide(cameras);

    glEnable(GL_LIGHTING);
    EXPECT_EQ(defaultLatticeCubes(drawable), (std::map<uint32_t, int>{{rgb(85, 0, 169), 1000}}));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

    // What the user sees from above the box.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    RgGlEnableDepthTest();
    RgGlSetMatrixMode(1);
    RgGlLoadIdentity();
    glFrustum(-0.4, 0.4, -0.3, 0.3, 1, 3000);
    RgGlSetMatrixMode(0);
    RgGlLoadIdentity();
    gluLookAt(300, 400, 450, 0, 50, 0, 0, 1, 0);
    glEnable(GL_LIGHTING);
    drawable.draw(true);
    ASSERT_TRUE(RgTest::saveBackBufferPng(::testing::TempDir() + "VisibilityLattice-top-side.png", 640, 480));
    EXPECT_EQ(RgTest::readPixel(320, 240) & 0xFFFFFF, rgb(85, 0, 169));

    // "top" alone.
    delete cameras[1];
    cameras.resize(1);
    EXPECT_EQ(defaultLatticeCubes(drawable), (std::map<uint32_t, int>{{rgb(51, 0, 204), 1000}}));
}

// The settings are taken as they stand at each draw; the cubes are edge 10
// by default and follow pointSize, the grid walked x outermost.
TEST_F(VisibilityLattice, EachDrawUsesTheSettingsAndCamerasOfTheMoment)
{
    struct Case {
        const char* what;
        int topCameras;      // copies of "top"; -1: two cameras of zero coefficients
        float minDistance, maxDistance;
        int minVisibility;
        std::map<uint32_t, int> expected;
    };
    const Case cases[] = {
        {"no cameras", 0, 60, 600, 1, {}},
        {"cameras of zero coefficients", -1, 60, 600, 1, {}},
        {"every camera counted", 4, 60, 600, 1, {{rgb(127, 0, 127), 1000}}},
        {"too few cameras", 4, 60, 600, 5, {}},
        {"minimum depth above the maximum", 4, 600, 60, 1, {}},
        {"the nearer half of the box", 1, 60, 500, 1, {{rgb(51, 0, 204), 500}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cameras.setFromDlt(RhDlt_t());
        if (c.topCameras < 0) {
            RhCalibrationData calibration;
            calibration.setCameraCount(2);
            cameras.setFromCalibration(calibration);
        }
        for (int i = 0; i < c.topCameras; ++i)
            addCamera(cameras, RtPoint(0, 0, 0), RtPoint(0, 0, 500));
        drawable.settings = VisibilityLatticeSettings();
        drawable.settings.minDistance = c.minDistance;
        drawable.settings.maxDistance = c.maxDistance;
        drawable.settings.minVisibility = c.minVisibility;
        EXPECT_EQ(defaultLatticeCubes(drawable), c.expected);
    }

    drawable.settings = VisibilityLatticeSettings();
    drawable.settings.divsX = 2;
    drawable.settings.divsY = 2;
    drawable.settings.divsZ = 2;
    std::vector<Cube> cubes = drawnCubes(drawable);
    ASSERT_EQ(cubes.size(), 8u);
    for (size_t c = 0; c < 8; ++c) {
        const float x = c < 4 ? -100 : 100, y = c % 4 < 2 ? 0 : 100;
        EXPECT_NEAR(cubes[c].minX, x + 320 - 5, 1e-3f) << c;
        EXPECT_NEAR(cubes[c].maxX, x + 320 + 5, 1e-3f) << c;
        EXPECT_NEAR(cubes[c].minY, y + 240 - 5, 1e-3f) << c;
        EXPECT_NEAR(cubes[c].maxY, y + 240 + 5, 1e-3f) << c;
    }
    drawable.settings.divsX = 1;
    drawable.settings.divsY = 1;
    drawable.settings.pointSize = 2.5f;
    cubes = drawnCubes(drawable);
    ASSERT_EQ(cubes.size(), 2u);
    EXPECT_NEAR(cubes[0].minX, -100 + 320 - 2.5f, 1e-3f);
    EXPECT_NEAR(cubes[0].maxX, -100 + 320 + 2.5f, 1e-3f);
    EXPECT_NEAR(cubes[1].maxY, 0 + 240 + 2.5f, 1e-3f);
}

// The pictures of lattices that stress the order and the faces of the cubes,
// in the states a scene may draw them in, pixel for pixel as each point drawn
// with RgGlSetColor and RgDrawCube gives them, and as recorded in data/ from
// that way of drawing.
TEST_F(VisibilityLattice, PicturesAreThoseOfCubesDrawnOneByOne)
{
    addEightAround(cameras);
    const struct {
        const char* name;
        std::function<void(VisibilityLatticeSettings&)> settings;
        std::function<void()> before, after;
    } scenes[] = {
        {"default", [](VisibilityLatticeSettings&) {}, [] {}, [] {}},
        // Neighbours along y share their faces; along x and z the cubes
        // cut into each other.
        {"touching", [](VisibilityLatticeSettings& s) { s.pointSize = 100.0f / 18; }, [] {}, [] {}},
        {"overlapping", [](VisibilityLatticeSettings& s) { s.pointSize = 12; }, [] {}, [] {}},
        {"inside faces", [](VisibilityLatticeSettings& s) { s.pointSize = 8; },
         [] {
             glEnable(GL_CULL_FACE);
             glCullFace(GL_FRONT);
         },
         [] {
             glCullFace(GL_BACK);
             glDisable(GL_CULL_FACE);
         }},
        {"colour override", [](VisibilityLatticeSettings&) {},
         [] { RgGlSetColorOverride(0x00FF0000, 0x00600000); }, [] { RgGlSetColorOverride(0, 0); }},
        {"outlines", [](VisibilityLatticeSettings&) {},
         [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); },
         [] { glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); }},
        {"dense",
         [](VisibilityLatticeSettings& s) {
             s.divsX = s.divsY = s.divsZ = 40;
             s.pointSize = 1.2f;
         },
         [] {}, [] {}},
    };
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.name);
        drawable.settings = VisibilityLatticeSettings();
        scene.settings(drawable.settings);
        const TestImage drawn = viewFromAbove([&] {
            scene.before();
            drawable.draw(true);
            scene.after();
        });
        const VisibilityLatticeCounter counter(cameras.toCalibration());
        const float size = drawable.settings.pointSize;
        const TestImage oneByOne = viewFromAbove([&] {
            scene.before();
            VisibilityLatticeForEachPoint(drawable.settings, counter, [size](const RtPoint& p, int n) {
                RgGlSetColor(VisibilityLatticeColor(n));
                RgDrawCube(p, size);
            });
            scene.after();
        });

        std::string file = std::string("VisibilityLattice-") + scene.name + ".png";
        for (char& c : file)
            c = c == ' ' ? '-' : c;
        const std::string written = ::testing::TempDir() + file;
        EXPECT_TRUE(drawn.savePng(written));
        EXPECT_EQ(differingPixels(drawn, oneByOne), 0) << written;
        TestImage recorded;
        std::string error;
        if (TestImage::load(std::string(RT_TEST_DATA_DIR "/") + file, recorded, &error))
            EXPECT_EQ(differingPixels(drawn, recorded), 0) << written;
        else
            ADD_FAILURE() << error << "; drawn: " << written;
        EXPECT_GT(drawn.countColor(0x505050, 0), 1000);
        EXPECT_GT(drawn.width() * drawn.height() - drawn.countColor(0, 0) - drawn.countColor(0x505050, 0), 20000);
    }
}

// Lighting off and the colour of the last point current, and its last face's
// normal, as drawing it with RgGlSetColor and RgDrawCube leaves them; with no
// point drawn, as they were. The edge flag and the vertex arrays are left as
// they were.
TEST_F(VisibilityLattice, LeavesTheStateOfTheLastCubeDrawn)
{
    addEightAround(cameras);
    uint32_t lastColour = 0;
    int cubes = 0;
    VisibilityLatticeForEachPoint(drawable.settings, VisibilityLatticeCounter(cameras.toCalibration()),
                                  [&](const RtPoint&, int n) {
                                      lastColour = VisibilityLatticeColor(n);
                                      ++cubes;
                                  });
    ASSERT_EQ(cubes, 1000);
    ASSERT_NE(lastColour, VisibilityLatticeColor(1));
    const float vertices[3] = {1, 2, 3};
    const struct {
        const char* what;
        int minVisibility;
        uint32_t mask, bits;
        bool lit;
        uint32_t colour;
        float normal[3];
    } cases[] = {
        {"points drawn", 1, 0, 0, false, lastColour, {0, -1, 0}},
        {"points drawn, colours overridden", 1, 0xFF00, 0x2200, false, (lastColour & ~0xFF00u) | 0x2200, {0, -1, 0}},
        {"no point drawn", 7, 0, 0, true, 0x030201, {0.6f, 0.8f, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        glEnable(GL_LIGHTING);
        glColor4ub(1, 2, 3, 4);
        glNormal3f(0.6f, 0.8f, 0);
        glEdgeFlag(GL_FALSE);
        glVertexPointer(3, GL_FLOAT, 0, vertices);
        RgGlSetColorOverride(c.mask, c.bits);
        drawable.settings.minVisibility = c.minVisibility;
        drawable.draw(true);
        RgGlSetColorOverride(0, 0);

        EXPECT_EQ(glIsEnabled(GL_LIGHTING) != 0, c.lit);
        GLfloat colour[4], normal[3];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        glGetFloatv(GL_CURRENT_NORMAL, normal);
        const uint32_t alpha = c.lit ? 4 : 255;
        EXPECT_EQ(uint32_t(std::lround(colour[0] * 255)) | uint32_t(std::lround(colour[1] * 255)) << 8 |
                      uint32_t(std::lround(colour[2] * 255)) << 16 | uint32_t(std::lround(colour[3] * 255)) << 24,
                  c.colour | alpha << 24);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(normal[i], c.normal[i]) << i;
        GLboolean edge = GL_TRUE;
        glGetBooleanv(GL_EDGE_FLAG, &edge);
        EXPECT_FALSE(edge);
        glEdgeFlag(GL_TRUE);
        for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_EDGE_FLAG_ARRAY})
            EXPECT_FALSE(glIsEnabled(array)) << array;
        GLvoid* pointer = nullptr;
        glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
        EXPECT_EQ(pointer, vertices);
    }
}

// Nothing of the lattice is kept from one draw to the next: after a change
// of any setting, of the cameras or of the colour override, a drawable that
// has drawn before looks as a new one with the same settings, and different
// from before.
TEST_F(VisibilityLattice, AfterEveryChangeTheLatticeLooksAsANewOne)
{
    addEightAround(cameras);
    typedef VisibilityLatticeSettings S;
    auto setting = [this](std::function<void(S&)> change) {
        return [this, change] { change(drawable.settings); };
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } rows[] = {
        {"minX", setting([](S& s) { s.minX = -60; })},
        {"maxX", setting([](S& s) { s.maxX = 140; })},
        {"minY", setting([](S& s) { s.minY = 20; })},
        {"maxY", setting([](S& s) { s.maxY = 80; })},
        {"minZ", setting([](S& s) { s.minZ = -40; })},
        {"maxZ", setting([](S& s) { s.maxZ = 130; })},
        {"divsX", setting([](S& s) { s.divsX = 6; })},
        {"divsY", setting([](S& s) { s.divsY = 4; })},
        {"divsZ", setting([](S& s) { s.divsZ = 7; })},
        {"pointSize", setting([](S& s) { s.pointSize = 3; })},
        {"minDistance", setting([](S& s) { s.minDistance = 470; })},
        {"maxDistance", setting([](S& s) { s.maxDistance = 560; })},
        {"minVisibility", setting([](S& s) { s.minVisibility = 4; })},
        {"camera moved", [this] { cameras[2]->setTranslation(RtPoint(-450, 80, 60)); }},
        {"camera turned", [this] { cameras[3]->setRotationAngles(RtPoint(10, 160, 0)); }},
        {"camera's image region", [this] { cameras[4]->extras.imageRegion = RtImageRegion(0, 512, 200, 512); }},
        {"camera removed", [this] {
             delete cameras[0];
             cameras.remove(0, 1);
         }},
        {"camera added", [this] { addCamera(cameras, RtPoint(0, 0, 0), RtPoint(0, 0, 500)); }},
        {"colour override", [] { RgGlSetColorOverride(0xFF, 0xC0); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const TestImage before = viewFromAbove([this] { drawable.draw(true); });
        row.change();
        const TestImage after = viewFromAbove([this] { drawable.draw(true); });
        VisibilityLatticeDrawable fresh(&cameras);
        fresh.settings = drawable.settings;
        const TestImage expected = viewFromAbove([&fresh] { fresh.draw(true); });
        EXPECT_GT(differingPixels(after, before), 0);
        EXPECT_EQ(differingPixels(after, expected), 0);
    }
    RgGlSetColorOverride(0, 0);
}
