#include "animgraphics/RagFloor.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/RagAnim.h"
#include "animgraphics/RagAxes.h"
#include "animgraphics/RagMaterial.h"
#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"

namespace {

const uint32_t Grey = 0x5F5F5F, Black = 0, Background = 0x800000;

// Orthographic views of half a pixel per unit on the 640 x 480 window,
// shifted by half a pixel so that a line at a multiple of 2 units runs
// through pixel centres: along the view, world point (u, v) of the screen
// plane lands on pixel (320 + u / 2, 240 + v / 2).
class RagFloorDraw : public RgGlAreaTest
{
protected:
    enum View { FromAboveY, FromBelowY, FromAboveZ, FromBelowZ };

    void SetUp() override
    {
        RgGlAreaTest::SetUp();
        RgTest::installTextFunctions();
        RgTest::drawnTexts().clear();
        RgGlSetMatrixMode(1);
        RgGlLoadIdentity();
        RgGlOrtho(-641, 639, -481, 479, -1000, 1000);
        RgGlSetMatrixMode(0);
        look(FromAboveY);
        RgGlSetClearColor(Background);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        RgGlEnableDepthTest();
        RgGlSetDepthFunc(1);
    }

    void TearDown() override
    {
        RgGlSetBackFaceCulling(false);
        RgGlAreaTest::TearDown();
    }

    // From above y the screen shows x to the right and -z upwards.
    static void look(View view)
    {
        RgGlLoadIdentity();
        switch (view) {
        case FromAboveY:
            glRotatef(90, 1, 0, 0);
            break;
        case FromBelowY:
            glRotatef(-90, 1, 0, 0);
            break;
        case FromAboveZ:
            break;
        case FromBelowZ:
            glRotatef(180, 0, 1, 0);
            break;
        }
    }

    static uint32_t pixel(int x, int y) { return RgTest::readPixel(x, y) & 0xFFFFFF; }

    struct Run {
        int start, length;
    };
    // Runs of grid-coloured pixels along row y (or column x when vertical).
    static std::vector<Run> blackRuns(int at, bool vertical, uint32_t lineColour = Black)
    {
        std::vector<Run> runs;
        const int n = vertical ? 480 : 640;
        for (int i = 0; i < n; ++i) {
            uint32_t c = vertical ? pixel(at, i) : pixel(i, at);
            if (c != lineColour)
                continue;
            if (!runs.empty() && runs.back().start + runs.back().length == i)
                ++runs.back().length;
            else
                runs.push_back(Run{i, 1});
        }
        return runs;
    }

    // Thin single-pixel lines every `step` pixels from the centre pixel,
    // `each` of them on either side, and a wider line through the centre.
    static void expectGrid(const std::vector<Run>& runs, int centre, int step, int each)
    {
        ASSERT_EQ(runs.size(), size_t(2 * each + 1));
        for (int k = -each; k <= each; ++k) {
            const Run& r = runs[size_t(k + each)];
            if (k == 0) {
                EXPECT_EQ(r.length, 2);
                EXPECT_LE(r.start, centre);
                EXPECT_GE(r.start + r.length - 1, centre);
            } else {
                EXPECT_EQ(r.start, centre + k * step) << k;
                EXPECT_EQ(r.length, 1) << k;
            }
        }
    }
};

} // namespace

TEST_F(RagFloorDraw, DefaultFloorAndAxesPicture)
{
    RagFloor floor;
    RagAxes axes;
    glEnable(GL_LIGHT0);  // white, from the viewer
    floor.draw(true);
    axes.draw(true);
    glDisable(GL_LIGHT0);

    // Left in the temporary directory for a look.
    const std::string path = ::testing::TempDir() + "RagFloorDefault.png";
    ASSERT_TRUE(RgTest::saveBackBufferPng(path, 640, 480));
    std::ifstream png(path, std::ios::binary);
    char signature[8] = {};
    png.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");

    // The square spans x and z from -450 to 450, edges at pixel centres
    // 95.5 and 545.5 across, 15.5 and 465.5 up the window.
    EXPECT_EQ(pixel(94, 237), Background);
    EXPECT_EQ(pixel(97, 237), Grey);
    EXPECT_EQ(pixel(544, 237), Grey);
    EXPECT_EQ(pixel(547, 237), Background);
    EXPECT_EQ(pixel(323, 14), Background);
    EXPECT_EQ(pixel(323, 17), Grey);
    EXPECT_EQ(pixel(323, 464), Grey);
    EXPECT_EQ(pixel(323, 467), Background);
    // Lines x = 0, +-12, ..., +-444 across a row between two z lines, and
    // z = 0, +-12, ... along a column between two x lines.
    // Off the arrows, which cover the centre lines near the origin.
    expectGrid(blackRuns(243, false), 320, 6, 37);
    expectGrid(blackRuns(317, true), 240, 6, 37);

    // The arrows lie above the floor: x to the right, z down the window,
    // y towards the viewer.
    auto dominant = [](uint32_t c, int channel) {
        int v[3] = {int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)};
        return v[channel] > 100 && v[(channel + 1) % 3] < 60 && v[(channel + 2) % 3] < 60;
    };
    EXPECT_TRUE(dominant(pixel(323, 240), 0)) << std::hex << pixel(323, 240);
    EXPECT_TRUE(dominant(pixel(320, 237), 2)) << std::hex << pixel(320, 237);
    EXPECT_TRUE(dominant(pixel(320, 240), 1)) << std::hex << pixel(320, 240);
    const std::vector<RgTest::DrawnText>& texts = RgTest::drawnTexts();
    ASSERT_EQ(texts.size(), 3u);
    const float at[3][3] = {{12, 0, 0}, {0, 12, 0}, {0, 0, 12}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[i].text, std::string(1, "XYZ"[i]));
        EXPECT_FLOAT_EQ(texts[i].x, at[i][0]);
        EXPECT_FLOAT_EQ(texts[i].y, at[i][1]);
        EXPECT_FLOAT_EQ(texts[i].z, at[i][2]);
    }
    EXPECT_EQ(RagMaterial::current, nullptr);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(RagFloorDraw, GridSpacings)
{
    struct Case {
        float spacing;
        int step, each;
    };
    // A spacing beyond the extents, or one that is not positive, leaves the
    // centre lines. One floor throughout: its grid follows each new spacing.
    const Case cases[] = {{12, 6, 37}, {100, 50, 4}, {1000, 0, 0}, {0, 0, 0}, {-12, 0, 0}, {100, 50, 4}};
    RagFloor floor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        floor.gridSpacing = c.spacing;
        floor.draw(true);
        expectGrid(blackRuns(237, false), 320, c.step, c.each);
        expectGrid(blackRuns(323, true), 240, c.step, c.each);
    }
}

TEST_F(RagFloorDraw, ExtentsOffsetsAndColours)
{
    RagFloor floor;
    floor.minA = -100;
    floor.maxA = 200;
    floor.minB = -50;
    floor.maxB = 60;
    floor.offsetA = 40;   // along x
    floor.offsetB = -20;  // along z
    floor.surfaceColor = 0x204060;
    floor.gridColor = 0x00C000;
    floor.gridSpacing = 24;
    floor.draw(true);

    // x from -60 to 240 (edges at 290.5 and 440.5); the centre line at x = 40.
    const int row = 243;  // z = -6, between the lines z = -20 and z = 4
    EXPECT_EQ(pixel(289, row), Background);
    EXPECT_EQ(pixel(291, row), 0x204060u);
    EXPECT_EQ(pixel(439, row), 0x204060u);
    EXPECT_EQ(pixel(441, row), Background);
    std::vector<Run> runs = blackRuns(row, false, 0x00C000);
    // Lines at x = 40 - 96 ... 40 + 192 every 24.
    ASSERT_EQ(runs.size(), 13u);
    EXPECT_EQ(runs[0].start, 292);
    EXPECT_EQ(runs[12].start, 436);
    EXPECT_EQ(runs[4].length, 2);
    // z from 40 down to -70 (edges at 220.5 and 275.5).
    EXPECT_EQ(pixel(295, 219), Background);
    EXPECT_EQ(pixel(295, 222), 0x204060u);
    EXPECT_EQ(pixel(295, 272), 0x204060u);
    EXPECT_EQ(pixel(295, 276), Background);
}

TEST_F(RagFloorDraw, FacesItsUpAxisOnly)
{
    struct Case {
        bool zUp;
        View view;
        bool seen;
    };
    const Case cases[] = {
        {false, FromAboveY, true}, {false, FromBelowY, false},
        {true, FromAboveZ, true},  {true, FromBelowZ, false},
        {true, FromAboveY, false},  // edge on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.view));
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        look(c.view);
        RagFloor floor;
        floor.drawGrid = false;
        floor.minA = -10;  // a strip narrow along the first plane axis
        floor.maxA = 10;
        if (c.zUp)
            floor.setZUp();
        floor.draw(true);
        EXPECT_EQ(pixel(320, 240) == Grey, c.seen);
        if (c.zUp && c.seen) {
            // Z up: the first plane axis is y, so the strip runs along x.
            EXPECT_EQ(pixel(320 + 100, 240), Grey);
            EXPECT_EQ(pixel(320, 240 + 100), Background);
        }
    }
}

TEST_F(RagFloorDraw, VerticesFollowTheAxisRoles)
{
    // The world points of the surface, read back through feedback (GL may
    // report the polygon as triangles) and unprojected: each must be one of
    // the four corners, and each corner must be there.
    auto expectCorners = [](RagFloor& floor, const double (&corners)[4][3]) {
        GLdouble model[16], projection[16];
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        std::vector<RgTest::FeedbackItem> items =
            RgTest::itemsOf(RgTest::feedback([&] { floor.draw(true); }), GL_POLYGON_TOKEN);
        ASSERT_FALSE(items.empty());
        bool found[4] = {false, false, false, false};
        for (const RgTest::FeedbackItem& item : items)
            for (const RgTest::FeedbackVertex& v : item.vertices) {
                double p[3];
                gluUnProject(v.x, v.y, v.z, model, projection, viewport, &p[0], &p[1], &p[2]);
                int match = -1;
                for (int i = 0; i < 4; ++i)
                    if (std::fabs(p[0] - corners[i][0]) < 0.05 && std::fabs(p[1] - corners[i][1]) < 0.05 &&
                        std::fabs(p[2] - corners[i][2]) < 0.05)
                        match = i;
                EXPECT_NE(match, -1) << p[0] << " " << p[1] << " " << p[2];
                if (match != -1)
                    found[match] = true;
            }
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(found[i]) << i;
    };
    RagFloor floor;
    floor.drawGrid = false;
    floor.minA = -10;
    floor.maxA = 20;
    floor.minB = -30;
    floor.maxB = 40;
    floor.offsetA = 100;
    floor.offsetB = -50;
    floor.up_offset = 7;

    const double yUp[4][3] = {{90, 7, -80}, {90, 7, -10}, {120, 7, -10}, {120, 7, -80}};
    expectCorners(floor, yUp);

    floor.setZUp();
    EXPECT_EQ(floor.upAxis, 2);
    EXPECT_EQ(floor.planeAxisA, 1);
    EXPECT_EQ(floor.planeAxisB, 0);
    look(FromAboveZ);
    // a along y, b along x, the height along z.
    const double zUp[4][3] = {{-80, 90, 7}, {-10, 90, 7}, {-10, 120, 7}, {-80, 120, 7}};
    expectCorners(floor, zUp);

    floor.setYUp();
    EXPECT_EQ(floor.upAxis, 1);
    EXPECT_EQ(floor.planeAxisA, 0);
    EXPECT_EQ(floor.planeAxisB, 2);
    EXPECT_FLOAT_EQ(floor.offsetA, 100);
    EXPECT_FLOAT_EQ(floor.up_offset, 7);
}

TEST_F(RagFloorDraw, GridOverTheSurfaceIgnoresDepth)
{
    // A quad nearer to the viewer than the floor, over the left half.
    auto occluder = [] {
        RgGlSetColor(0xFFFFFF);
        glBegin(GL_QUADS);
        glVertex3f(-600, 50, -600);
        glVertex3f(-600, 50, 600);
        glVertex3f(0, 50, 600);
        glVertex3f(0, 50, -600);
        glEnd();
    };
    for (bool surface : {true, false}) {
        SCOPED_TRACE(surface);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        occluder();
        RagFloor floor;
        floor.drawSurface = surface;
        floor.draw(true);
        // The line x = -120 runs under the quad; x = 120 lies in the open.
        EXPECT_EQ(pixel(260, 237), surface ? Black : 0xFFFFFFu);
        EXPECT_EQ(pixel(380, 237), Black);
        EXPECT_EQ(pixel(383, 237), surface ? Grey : Background);
        GLint func = 0;
        GLboolean writes = GL_FALSE;
        glGetIntegerv(GL_DEPTH_FUNC, &func);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
        EXPECT_EQ(func, GL_LESS);
        EXPECT_EQ(writes, GL_TRUE);
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    }
}

// A floor that has drawn once keeps its grid's line ends; after any change
// of a setting it must look as a floor made anew with the same settings,
// and different from before. Seen from above all three axes, so that both
// axis settings face the view.
TEST_F(RagFloorDraw, AChangedFloorLooksAsANewOne)
{
    RgGlLoadIdentity();
    glRotatef(35, 1, 0, 0);
    glRotatef(-40, 0, 1, 0);
    glRotatef(-10, 0, 0, 1);
    auto shot = [](RagFloor& floor) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        floor.draw(true);
        return RgTest::readBackBuffer();
    };
    const struct {
        const char* what;
        std::function<void(RagFloor&)> change;
    } rows[] = {
        {"minA", [](RagFloor& f) { f.minA = -300; }},
        {"maxA", [](RagFloor& f) { f.maxA = 150; }},
        {"minB", [](RagFloor& f) { f.minB = -120; }},
        {"maxB", [](RagFloor& f) { f.maxB = 330; }},
        {"z up", [](RagFloor& f) { f.setZUp(); }},
        {"y up", [](RagFloor& f) { f.setYUp(); }},
        {"spacing", [](RagFloor& f) { f.gridSpacing = 36; }},
        {"height", [](RagFloor& f) { f.up_offset = 90; }},
        {"surface colour", [](RagFloor& f) { f.surfaceColor = 0x3070A0; }},
        {"grid colour", [](RagFloor& f) { f.gridColor = 0x00E0E0; }},
        {"offsets", [](RagFloor& f) { f.offsetA = 50, f.offsetB = -40; }},
        {"no surface", [](RagFloor& f) { f.drawSurface = false; }},
        {"z up again", [](RagFloor& f) { f.setZUp(); }},
        {"height again", [](RagFloor& f) { f.up_offset = -60; }},
        {"no grid", [](RagFloor& f) { f.drawGrid = false; }},
    };
    RagFloor floor;
    floor.minA = -200;
    floor.maxA = 200;
    floor.minB = -200;
    floor.maxB = 200;
    floor.gridSpacing = 24;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<uint32_t> before = shot(floor);
        row.change(floor);
        const std::vector<uint32_t> after = shot(floor);
        RagFloor fresh(floor);
        const std::vector<uint32_t> expected = shot(fresh);
        EXPECT_NE(after, before);
        EXPECT_TRUE(after == expected);
    }
}

TEST_F(RagFloorDraw, PushMatrixKeepsTheModelView)
{
    RagFloor floor;
    floor.offsetA = 5;
    floor.offsetB = 9;
    float before[16], after[16];
    RgGlGetModelViewMatrix(before);
    floor.draw(true);
    RgGlGetModelViewMatrix(after);
    RgTest::expectMatrixNear(after, before, 0);
    floor.draw(false);
    RgGlGetModelViewMatrix(after);
    // The view turned z into -y: the shift (5, 0, 9) shows as (5, -9, 0).
    EXPECT_FLOAT_EQ(after[12], 5);
    EXPECT_FLOAT_EQ(after[13], -9);
    EXPECT_NEAR(after[14], 0, 1e-5);
}

TEST(RagFloor, DefaultsAndStreamOutput)
{
    RagFloor floor;
    EXPECT_EQ(floor.name, RtStr("Floor"));
    EXPECT_EQ(floor.typeTag, RgDrawable::TypeTag);
    std::ostringstream out;
    out << floor;
    EXPECT_EQ(out.str(),
              "floor parameters:\n"
              "  up_offset:\t0\n"
              "  surfaceSize:\t900\n"
              "  gridSpacing:\t12\n"
              "  drawSurface:\t1\n"
              "  surfaceColor:\t6250335\n"
              "  draw grid:\t1\n"
              "  grid color:\t0\n");

    floor.up_offset = -2.5f;
    floor.minA = -100;
    floor.maxA = 250;
    floor.minB = 7;  // not part of the size
    floor.gridSpacing = 0.5f;
    floor.drawSurface = false;
    floor.surfaceColor = 0x0000FF;
    floor.gridColor = 0xFFFFFF;
    std::ostringstream changed;
    changed << floor;
    EXPECT_EQ(changed.str(),
              "floor parameters:\n"
              "  up_offset:\t-2.5\n"
              "  surfaceSize:\t350\n"
              "  gridSpacing:\t0.5\n"
              "  drawSurface:\t0\n"
              "  surfaceColor:\t255\n"
              "  draw grid:\t1\n"
              "  grid color:\t16777215\n");
}

TEST(RagFloor, CopyKeepsSettingsAndStartsDetached)
{
    RagAnim anim;
    RagFloor floor;
    floor.setZUp();
    floor.offsetA = 1;
    floor.offsetB = 2;
    floor.up_offset = 3;
    floor.minA = -4;
    floor.maxA = 5;
    floor.minB = -6;
    floor.maxB = 7;
    floor.drawSurface = false;
    floor.surfaceColor = 0x123456;
    floor.drawGrid = false;
    floor.gridColor = 0x654321;
    floor.gridSpacing = 8;
    floor.hidden = true;
    floor.name = "Stage";
    floor.attachMode = RagDrawable::FollowMotion;
    floor.attach(&anim, nullptr);

    RagFloor copy(floor);
    EXPECT_EQ(copy.ownerAnim, nullptr);
    EXPECT_EQ(copy.ownerBodyId, -1);
    EXPECT_EQ(copy.attachMode, int(RagDrawable::FollowMotion));
    EXPECT_TRUE(copy.hidden);
    EXPECT_EQ(copy.name, RtStr("Stage"));
    EXPECT_EQ(copy.upAxis, 2);
    EXPECT_EQ(copy.planeAxisA, 1);
    EXPECT_EQ(copy.planeAxisB, 0);
    EXPECT_FLOAT_EQ(copy.maxB, 7);
    EXPECT_FLOAT_EQ(copy.gridSpacing, 8);
    EXPECT_EQ(copy.gridColor, 0x654321);
    std::ostringstream a, b;
    a << floor;
    b << copy;
    EXPECT_EQ(a.str(), b.str());
}
