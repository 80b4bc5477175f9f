#include "graphics/RgAxesManip.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/RgGl.h"
#include "graphics/RgManipHandler.h"
#include "graphics/tests/RgTestGlxArea.h"

namespace {

class RecordingAxes : public RgAxesManip
{
public:
    void scaleChanged(const float s[3]) override { scales.push_back({s[0], s[1], s[2]}); }
    void axisHook() override { ++hooks; }
    std::vector<std::vector<float>> scales;
    int hooks = 0;
};

void expectScale(const std::vector<float>& s, float x, float y, float z)
{
    ASSERT_EQ(s.size(), 3u);
    EXPECT_NEAR(s[0], x, 1e-4f);
    EXPECT_NEAR(s[1], y, 1e-4f);
    EXPECT_NEAR(s[2], z, 1e-4f);
}

uint32_t packed(const RgTest::FeedbackVertex& v)
{
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i)
        out |= uint32_t(std::lround(v.colour[i] * 255)) << (8 * i);
    return out;
}

// The colours of the items in drawing order, runs of one colour collapsed.
std::vector<uint32_t> colourRuns(const std::vector<RgTest::FeedbackItem>& items)
{
    std::vector<uint32_t> runs;
    for (const auto& item : items) {
        uint32_t c = packed(item.vertices[0]);
        if (runs.empty() || runs.back() != c)
            runs.push_back(c);
    }
    return runs;
}

const uint32_t red = 0xe3, green = 0xe300, blue = 0xe30000, yellow = 0xe3e3, grey = 0x7f7f7f,
               white = 0xffffff;

// Orthographic view along -z at 10 pixels a unit, the centre of the window
// on the handle's origin.
class AxesManip : public RgGlAreaTest
{
protected:
    void SetUp() override
    {
        RgGlAreaTest::SetUp();
        view(-100, 100);
    }

    void view(float nearZ, float farZ, float scale = 1)
    {
        RgGlSetMatrixMode(1);
        RgGlLoadIdentity();
        RgGlOrtho(-32 * scale, 32 * scale, -24 * scale, 24 * scale, nearZ, farZ);
        RgGlSetMatrixMode(0);
        RgGlLoadIdentity();
    }

    // Window pixel of a parent-space point.
    static int px(float x) { return int(std::lround(320 + 10 * x)); }
    static int py(float y) { return int(std::lround(240 + 10 * y)); }

    float pick(RgAxesManip& m, float x, float y) { return m.hitDepth(area, px(x), py(y), 0); }

    RecordingAxes manip;
};

} // namespace

TEST_F(AxesManip, TranslateModeHitTests)
{
    RgDrawAxesHandle(&manip, true);
    struct Case {
        float x, y;
        int axis; // -2: no hit
    } cases[] = {
        {5, 0.2f, 0},   // x shaft, radius 0.4 from 0 to 8
        {5, 0.5f, -2},  // beside it
        {0.2f, 5, 1},   // y shaft
        {9, 1.5f, 0},   // x tip, radius 1.6 from 8 to 10
        {10.5f, 0, -2}, // beyond the tip
        {1, 0, -1},     // shaft and centre square: the centre wins
        {-1, -1, -1},   // the centre square alone
        {-2, 0, -2},
    };
    for (const Case& c : cases) {
        RecordingAxes m;
        RgDrawAxesHandle(&m, true);
        const float depth = pick(m, c.x, c.y);
        if (c.axis == -2) {
            EXPECT_EQ(depth, 2.0f) << c.x << ", " << c.y;
            EXPECT_EQ(m.state().axis, -1);
            EXPECT_EQ(m.hooks, 0) << "nothing changed";
        } else {
            EXPECT_LT(depth, 1.0f) << c.x << ", " << c.y;
            EXPECT_EQ(m.state().axis, c.axis) << c.x << ", " << c.y;
            EXPECT_EQ(m.hooks, c.axis == -1 ? 0 : 1) << "called when the axis changes";
        }
    }

    // The depth is that of the point hit: the top of the x shaft.
    const float depth = pick(manip, 5, 0.2f);
    const float top = std::sqrt(0.4f * 0.4f - 0.2f * 0.2f);
    EXPECT_NEAR(depth, -top / 100, 1e-5f);
    EXPECT_NEAR(manip.state().lastHitPoint.x, 5, 1e-3f);
    EXPECT_NEAR(manip.state().lastHitPoint.z, top, 1e-3f);
    // The drag plane runs along the axis, facing the viewer.
    EXPECT_NEAR(manip.dragAxisU.x, 1, 1e-6f);
    EXPECT_NEAR(std::fabs(manip.dragAxisV.y), RtVectorLength(manip.dragAxisV), 1e-4f);
}

TEST_F(AxesManip, PartsBehindTheEyeDoNotHideVisibleOnes)
{
    struct Case {
        float nearZ;      // the near plane lies at z = -nearZ
        float yRotation;  // of the handle, radians
        float x;
    } cases[] = {
        // The z tip pokes through the near plane at z 7; its cap behind the
        // eye lies around the ray that meets the x shaft.
        {-7, 0, 1.5f},
        // The x axis leans away; the centre square lies behind the eye.
        {0.5f, 0.785398f, 1},
    };
    for (const Case& c : cases) {
        view(c.nearZ, 100);
        RecordingAxes m;
        m.currentMatrix().preRotateY(c.yRotation);
        RgDrawAxesHandle(&m, true);
        EXPECT_LT(pick(m, c.x, 0), 1.0f) << c.nearZ;
        EXPECT_EQ(m.state().axis, 0) << c.nearZ;
    }
}

TEST_F(AxesManip, TranslateDragFollowsTheAxisInTheParentFrame)
{
    // The handle's x axis points along the parent's y.
    manip.currentMatrix().preRotateZ(1.5707963f);
    RgDrawAxesHandle(&manip, true);
    RgManipHandler handler;
    handler.addManipulator(&manip);
    handler.buttonPressEvent(area, px(-0.2f), py(5), 0);
    ASSERT_EQ(handler.activeManipulator(), &manip);
    EXPECT_EQ(manip.state().axis, 0);
    EXPECT_EQ(manip.isActive(), 1);
    const RtCoordSystem pressView = manip.storedViewMatrices(area)->forward;

    // Across and along the axis: only the part along it counts.
    handler.motionEvent(area, px(-0.2f) + 30, py(5) + 20);
    RtPoint p = manip.getPosition();
    EXPECT_NEAR(p.x, 0, 1e-4f);
    EXPECT_NEAR(p.y, 2, 1e-4f);
    EXPECT_NEAR(p.z, 0, 1e-4f);

    // Drawn during the gesture, the handle keeps the press's matrices.
    RgDrawAxesHandle(&manip, true);
    EXPECT_EQ(manip.storedViewMatrices(area)->forward, pressView);
    // Each motion moves by the increment since the last one.
    handler.motionEvent(area, px(-0.2f) + 30, py(5) + 30);
    EXPECT_NEAR(manip.getPosition().y, 3, 1e-4f);

    handler.buttonReleaseEvent(area);
    EXPECT_EQ(manip.isActive(), 0);
    EXPECT_EQ(manip.state().axis, -1);
    RgDrawAxesHandle(&manip, true);
    EXPECT_NE(manip.storedViewMatrices(area)->forward, pressView);
    handler.removeManipulator(&manip);
}

TEST_F(AxesManip, ScaleStopsAtTheClampAndReleaseResetsIt)
{
    manip.setMode(RgAxesManip::ScaleMode);
    manip.setMaxScale(2);
    RgDrawAxesHandle(&manip, true);
    RgManipHandler handler;
    handler.addManipulator(&manip);
    // The x tip cube spans 8.4 to 11.6 in scale mode.
    handler.buttonPressEvent(area, px(10), py(0.5f), 0);
    ASSERT_EQ(handler.activeManipulator(), &manip);
    EXPECT_EQ(manip.hooks, 2); // the hit test's axis, then the press

    handler.motionEvent(area, px(15), py(0.5f));
    expectScale(manip.scales.back(), 1.5f, 1, 1);
    // The arrow grows with the running scale.
    auto lines = RgTest::itemsOf(RgTest::feedback([&] { RgDrawAxesHandle(&manip, true); }),
                                 GL_LINE_TOKEN);
    ASSERT_FALSE(lines.empty());
    EXPECT_NEAR(lines[0].vertices[1].x, 320 + 150, 0.01f);

    handler.motionEvent(area, px(30), py(0.5f));
    handler.motionEvent(area, px(31), py(0.5f));
    expectScale(manip.scales.back(), 2, 1, 1);
    EXPECT_EQ(manip.scales.size(), 3u);

    handler.buttonReleaseEvent(area);
    EXPECT_EQ(manip.hooks, 3);
    for (float s : manip.state().scale)
        EXPECT_EQ(s, 1.0f);
    EXPECT_EQ(manip.isActive(), 0);
    EXPECT_EQ(manip.state().axis, -1);
    handler.removeManipulator(&manip);
}

TEST_F(AxesManip, UniformScaleFromTheCentre)
{
    manip.setMode(RgAxesManip::ScaleMode);
    manip.setMinScale(0.5f);
    RgDrawAxesHandle(&manip, true);
    ASSERT_LT(pick(manip, 0.5f, 0.5f), 1.0f);
    EXPECT_EQ(manip.state().axis, -1);
    manip.buttonPress(area);
    // Along the window's x: 2 units of a length of 10.
    manip.drag(area, px(2.5f), py(0.5f));
    EXPECT_EQ(manip.scales.size(), 1u);
    expectScale(manip.scales.back(), 1.2f, 1.2f, 1.2f);
    manip.drag(area, px(-20), py(0.5f));
    expectScale(manip.scales.back(), 0.5f, 0.5f, 0.5f);
    manip.buttonRelease(area);
}

TEST_F(AxesManip, ReleaseAfterAHitWithoutAPress)
{
    RgDrawAxesHandle(&manip, true);
    pick(manip, 5, 0.2f);
    EXPECT_EQ(manip.hooks, 1);
    // Another manipulator won the press; this handle's release still resets
    // the axis.
    manip.buttonRelease(area);
    EXPECT_EQ(manip.state().axis, -1);
    EXPECT_EQ(manip.hooks, 2);
    manip.buttonRelease(area);
    EXPECT_EQ(manip.hooks, 2);
}

TEST_F(AxesManip, NoHitAndNoMoveWithoutRecordedMatrices)
{
    EXPECT_EQ(pick(manip, 5, 0.2f), 2.0f);
    manip.buttonPress(area);
    manip.drag(area, px(8), py(3));
    EXPECT_EQ(manip.currentMatrix(), RtCoordSystem());
    EXPECT_TRUE(manip.scales.empty());
    manip.buttonRelease(area);
}

TEST_F(AxesManip, ScreenSizeSetsTheLengthPerView)
{
    manip.setScreenSize(0.25f);
    RgDrawAxesHandle(&manip, true);
    // A quarter of the larger half-extent of the view, 32 units.
    EXPECT_NEAR(manip.length(area), 8, 1e-3f);
    EXPECT_EQ(manip.length(nullptr), 10.0f);
    EXPECT_LT(pick(manip, 7, 0), 1.0f);
    EXPECT_EQ(pick(manip, 9, 0), 2.0f);

    // Drawn in a wider view the handle grows to keep its share.
    view(-100, 100, 2);
    RgDrawAxesHandle(&manip, true);
    EXPECT_NEAR(manip.length(area), 16, 1e-3f);
}

TEST_F(AxesManip, ColoursFollowTheState)
{
    struct Case {
        const char* what;
        int mode;
        bool enabled, uniform;
        float pickX, pickY; // a press there; NAN: none
        std::vector<uint32_t> polygons, lines;
    } cases[] = {
        {"idle", 1, true, false, NAN, 0, {red, green, blue}, {white}},
        {"y dragged", 1, true, false, 0.2f, 5, {red, yellow, blue}, {white}},
        {"centre dragged", 1, true, false, 0.5f, 0.5f, {yellow}, {yellow}},
        {"disabled", 1, false, false, NAN, 0, {grey}, {grey}},
        // Scale mode: line shafts; tip cubes, then the centre cube's faces
        // -z, +z, -x, +x, +y, -y (the blue tip and faces run together).
        {"scale idle", 2, true, false, NAN, 0, {red, green, blue, red, green}, {red, green, blue}},
        {"scale x", 2, true, false, 10, 0.5f, {yellow, green, blue, yellow, green},
         {yellow, green, blue}},
        {"scale uniform", 2, true, true, 0.5f, 10, {yellow}, {yellow}},
        {"scale disabled", 2, false, false, NAN, 0, {grey}, {grey}},
    };
    for (const Case& c : cases) {
        RecordingAxes m;
        m.setMode(c.mode);
        m.setUniform(c.uniform);
        RgDrawAxesHandle(&m, true);
        if (!std::isnan(c.pickX)) {
            ASSERT_LT(pick(m, c.pickX, c.pickY), 1.0f) << c.what;
            m.buttonPress(area);
        }
        m.enabled = c.enabled;
        auto items = RgTest::feedback([&] { RgDrawAxesHandle(&m, true); });
        auto polygons = colourRuns(RgTest::itemsOf(items, GL_POLYGON_TOKEN));
        auto lines = colourRuns(RgTest::itemsOf(items, GL_LINE_TOKEN));
        EXPECT_EQ(polygons, c.polygons) << c.what;
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST_F(AxesManip, CentreSquareFacesTheWindow)
{
    // Seen from an angle the square still lies in the window's plane.
    RgGlRotateX(0.5f);
    RgGlRotateY(-0.3f);
    float before[16], after[16];
    RgGlGetModelViewMatrix(before);
    auto lines = RgTest::itemsOf(RgTest::feedback([&] { RgDrawAxesHandle(&manip, true); }),
                                 GL_LINE_TOKEN);
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& line : lines) {
        EXPECT_NEAR(std::fabs(line.vertices[0].x - 320), 12.5f, 0.01f);
        EXPECT_NEAR(std::fabs(line.vertices[0].y - 240), 12.5f, 0.01f);
    }
    // The model-view matrix is back as it was.
    RgGlGetModelViewMatrix(after);
    RgTest::expectMatrixNear(after, before, 0);
}
