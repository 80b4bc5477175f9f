/*
 * Draws a rotation handle, feeds it pointer positions and compares the resulting matrices, hit
 * depths and line segments with values worked out from the geometry. Drawing comes first, because
 * it records the per-area view matrices that hit testing and dragging depend on. A hit test then
 * leaves the point from which a press picks a ring or free rotation, motions turn the current
 * matrix, and release ends the drag. Some tests go through the manipulator handler, others call
 * the handle directly.
 */
#include "graphics/RgRotHandle.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/RgGl.h"
#include "graphics/RgManipHandler.h"
#include "graphics/tests/RgTestGlxArea.h"

namespace {

// Red goes into the low byte and alpha is left out: red 1 with green and blue at 170/255 gives
// 0xaaaaff.
uint32_t packed(const RgTest::FeedbackVertex& v)
{
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i)
        out |= uint32_t(std::lround(v.colour[i] * 255)) << (8 * i);
    return out;
}

bool finite(const RtPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The tests read row r as the direction that axis r has been turned to, so a turn by a about z
// makes row 0 (cos a, sin a, 0).
RtPoint rowOf(const RtCoordSystem& M, int r) { return RtPoint(M(r, 0), M(r, 1), M(r, 2)); }

class CountingNotifier : public RgRotHandle::Notifier
{
public:
    CountingNotifier(std::vector<RgDrawingArea*>& l) : log(l) {}
    int notify(RgDrawingArea* area) override
    {
        log.push_back(area);
        // A distinctive value, so that a test can recognise it when it reaches the press callback.
        return 7;
    }
    std::vector<RgDrawingArea*>& log;
};

// Orthographic view along -z at 10 pixels a unit, the centre of the window
// on the handle's centre.
class RotHandle : public RgGlAreaTest
{
protected:
    void SetUp() override
    {
        RgGlAreaTest::SetUp();
        view(1);
    }

    // At scale 1 the 64 x 48 units fill 640 x 480 pixels; scale 2 halves that to 5 pixels a unit,
    // where px and py no longer apply. A point at height z has normalised depth -z / 100.
    void view(float scale)
    {
        RgGlSetMatrixMode(1);
        RgGlLoadIdentity();
        RgGlOrtho(-32 * scale, 32 * scale, -24 * scale, 24 * scale, -100, 100);
        RgGlSetMatrixMode(0);
        RgGlLoadIdentity();
    }

    // Both are offsets from the window's centre, y counting upwards: px(13.5) is 455 and py(-14)
    // is 100.
    static int px(float x) { return int(std::lround(320 + 10 * x)); }
    static int py(float y) { return int(std::lround(240 + 10 * y)); }

    // A press at the parent-space point (x, y) through the handler.
    void press(float x, float y)
    {
        handler.buttonPressEvent(area, px(x), py(y), 0);
        ASSERT_EQ(handler.activeManipulator(), &handle);
    }

    // Must run before press: without a drawing there are no matrices to hit-test with, and the
    // handler has to know the handle to make it active.
    void SetUpHandle()
    {
        RgDrawRotHandle(&handle, true);
        handler.addManipulator(&handle);
    }

    void TearDown() override
    {
        // The handler lets go of the handle while the area still exists; the base class deletes
        // the area next.
        handler.removeManipulator(&handle);
        RgGlAreaTest::TearDown();
    }

    RgRotHandle handle;
    RgManipHandler handler;
};

} // namespace

TEST_F(RotHandle, HitsWithinTheOuterSphere)
{
    RgDrawRotHandle(&handle, true);
    // Radius 12: hits reach 1.15 x 12 = 13.8 from the centre.
    EXPECT_LT(handle.hitDepth(area, px(13.5f), py(0), 0), 1.0f);
    // 2 is the answer for a miss, beyond the 1.0 that the tests take as the limit for a hit.
    EXPECT_EQ(handle.hitDepth(area, px(14), py(0), 0), 2.0f);
    EXPECT_EQ(handle.hitDepth(area, px(0), py(-14), 0), 2.0f);
    // The depth is that of the front of the sphere.
    const float depth = handle.hitDepth(area, px(0), py(0), 0);
    EXPECT_NEAR(depth, -13.8f / 100, 1e-5f);
    EXPECT_NEAR(handle.hitPoint.z, 13.8f, 1e-3f);
}

TEST_F(RotHandle, PressGrabsTheRingUnderThePointer)
{
    const float R = 12, c45 = std::cos(0.785398f);
    struct Case {
        const char* what;
        float x, y;
        bool enabled[3];
        int ring;      // -1: free rotation
    } cases[] = {
        {"z ring's plane at 0.9 R, 45 degrees", 0.9f * R * c45, 0.9f * R * c45, {true, true, true}, 2},
        {"front centre", 0, 0, {true, true, true}, 0},
        {"front centre, x ring off", 0, 0, {false, true, true}, 1},
        {"front centre, x and y rings off", 0, 0, {false, false, true}, -1},
        {"away from every ring", 6, 6, {true, true, true}, -1},
        // The z ring's plane is met there, the x ring tried first.
        {"edge of the sphere by the x ring", 0.5f, 11, {true, true, true}, 0},
        {"edge of the sphere on the z ring", 8, 8, {true, true, true}, 2},
        // With the z ring off no plane is met; the far side of the sphere
        // decides.
        {"edge, z ring off", 1.2f, 10.8f, {true, true, false}, 0},
    };
    for (const Case& c : cases) {
        // A fresh handle for each case, so that no rotation or grabbed ring carries over from the
        // case before.
        RgRotHandle h;
        for (int i = 0; i < 3; ++i)
            h.ringEnabled[i] = c.enabled[i];
        RgDrawRotHandle(&h, true);
        ASSERT_LT(h.hitDepth(area, px(c.x), py(c.y), 0), 1.0f) << c.what;
        // The press is given no position; it works from what the hitDepth call just above found,
        // so the two must stay in this order.
        h.buttonPress(area);
        EXPECT_EQ(h.ring, c.ring) << c.what;
        EXPECT_EQ(h.freeDragActive, c.ring == -1) << c.what;
        EXPECT_TRUE(finite(h.dragOrigin) && finite(h.dragAxisU) && finite(h.dragAxisV))
            << c.what;
        if (c.ring >= 0) {
            // The grab point lies in the ring's plane; the drag plane runs
            // along its tangent.
            EXPECT_EQ((&h.dragOrigin.x)[c.ring], 0.0f) << c.what;
            EXPECT_NEAR(RtDotProduct(h.dragAxisU, h.dragOrigin), 0, 1e-3f) << c.what;
        }
        // A drag keeps the transform sound.
        h.drag(area, px(c.x) + 7, py(c.y) - 5);
        EXPECT_TRUE(h.currentMatrix().isValid()) << c.what;
        EXPECT_TRUE(h.currentMatrix().isOrthogonal()) << c.what;
        h.buttonRelease(area);
        EXPECT_EQ(h.ring, -1);
        EXPECT_FALSE(h.freeDragActive);
    }
}

TEST_F(RotHandle, RingDragTurnsByTheTangentialDisplacementOverTheGrabRadius)
{
    SetUpHandle();
    const float c45 = std::cos(0.785398f);
    // 10.8 is 0.9 of the radius 12. Rounded to pixels the press lands at (396, 316), which is
    // (7.6, 7.6) in units.
    press(10.8f * c45, 10.8f * c45);
    ASSERT_EQ(handle.ring, 2);
    const RtPoint g = handle.dragOrigin;
    const float grab = RtVectorLength(g);
    const RtPoint tangent(-g.y / grab, g.x / grab, 0);

    // Pointer moved by (-1, 1) units.
    handler.motionEvent(area, px(10.8f * c45) - 10, py(10.8f * c45) + 10);
    // Only the part of the move along the tangent counts, as arc length over radius: about 1.414 /
    // 10.75 = 0.13 radians.
    const float angle = RtDotProduct(RtPoint(-1, 1, 0), tangent) / grab;
    RtPoint x = rowOf(handle.currentMatrix(), 0);
    EXPECT_NEAR(x.x, std::cos(angle), 1e-4f);
    EXPECT_NEAR(x.y, std::sin(angle), 1e-4f);
    EXPECT_NEAR(x.z, 0, 1e-6f);

    // The next motion turns by its own increment only: back to the start.
    handler.motionEvent(area, px(10.8f * c45), py(10.8f * c45));
    x = rowOf(handle.currentMatrix(), 0);
    EXPECT_NEAR(x.x, 1, 1e-4f);
    EXPECT_NEAR(x.y, 0, 2e-3f);

    // While the ring is held, drawing keeps the press's matrices.
    const RtCoordSystem pressView = handle.storedViewMatrices(area)->forward;
    // A different projection makes the test meaningful: matrices recorded again during the drag
    // would no longer equal the copy.
    view(2);
    RgDrawRotHandle(&handle, true);
    EXPECT_EQ(handle.storedViewMatrices(area)->forward, pressView);
    handler.buttonReleaseEvent(area);
    RgDrawRotHandle(&handle, true);
    EXPECT_NE(handle.storedViewMatrices(area)->forward, pressView);
}

TEST_F(RotHandle, FreeDragTurnsLikeATrackball)
{
    SetUpHandle();
    press(6, 6);
    ASSERT_EQ(handle.ring, -1);
    ASSERT_TRUE(handle.freeDragActive);
    // One unit to the right: the front turns right, about +y by 1 / R.
    handler.motionEvent(area, px(7), py(6));
    const RtPoint z = rowOf(handle.currentMatrix(), 2);
    EXPECT_NEAR(z.x, std::sin(1 / 12.0f), 1e-4f);
    EXPECT_NEAR(z.y, 0, 1e-5f);
    EXPECT_NEAR(rowOf(handle.currentMatrix(), 1).y, 1, 1e-5f);
    handler.buttonReleaseEvent(area);

    // Switched off, free rotation does nothing.
    handle.resetTransform();
    handle.freeRotationDisabled = true;
    RgDrawRotHandle(&handle, true);
    press(6, 6);
    handler.motionEvent(area, px(9), py(2));
    EXPECT_EQ(handle.currentMatrix(), RtCoordSystem());
    handler.buttonReleaseEvent(area);
}

TEST_F(RotHandle, NotifiersAndReleaseFolding)
{
    std::vector<RgDrawingArea*> presses, releases;
    handle.pressNotifier.reset(new CountingNotifier(presses));
    handle.releaseNotifier.reset(new CountingNotifier(releases));
    struct Seen {
        RgRotHandle* handle = nullptr;
        int result = 0;
    } seen;
    handle.pressCallbackData = &seen;
    // Captures nothing, so that it can serve as a plain function pointer; the results travel
    // through the data pointer instead.
    handle.pressCallback = [](RgRotHandle* h, void* data, int result) {
        static_cast<Seen*>(data)->handle = h;
        static_cast<Seen*>(data)->result = result;
    };
    SetUpHandle();
    press(0, 0);
    EXPECT_EQ(presses, std::vector<RgDrawingArea*>{area});
    EXPECT_EQ(seen.handle, &handle);
    EXPECT_EQ(seen.result, 7);
    EXPECT_TRUE(releases.empty());

    // A translation put into the base matrix during the press must move into the handle's position
    // on release, leaving the base matrix at its default.
    handle.baseMatrix().setTranslation(1, 2, 3);
    handler.buttonReleaseEvent(area);
    EXPECT_EQ(releases, std::vector<RgDrawingArea*>{area});
    EXPECT_EQ(handle.baseMatrix(), RtCoordSystem());
    EXPECT_NEAR(handle.getPosition().y, 2, 1e-6f);
}

TEST_F(RotHandle, NoHitAndNoTurnWithoutRecordedMatrices)
{
    EXPECT_EQ(handle.hitDepth(area, px(0), py(0), 0), 2.0f);
    // The ring is set by hand because no press can succeed without a hit; drag must leave the
    // matrix alone with a ring held and without one.
    handle.ring = 2;
    handle.drag(area, px(5), py(5));
    handle.ring = -1;
    handle.drag(area, px(5), py(5));
    EXPECT_EQ(handle.currentMatrix(), RtCoordSystem());
}

TEST_F(RotHandle, ScreenSizeSetsTheRadiusPerView)
{
    handle.screenSize = 0.25f;
    RgDrawRotHandle(&handle, true);
    // A quarter of the view's half width: 0.25 x 32 = 8. Hits then reach 1.15 x 8 = 9.2, between
    // the two points tried below. Without an area the fixed radius 12 is returned.
    EXPECT_NEAR(handle.radius(area), 8, 1e-3f);
    EXPECT_EQ(handle.radius(nullptr), 12.0f);
    EXPECT_LT(handle.hitDepth(area, px(9), py(0), 0), 1.0f);
    EXPECT_EQ(handle.hitDepth(area, px(9.5f), py(0), 0), 2.0f);
}

TEST_F(RotHandle, RingsAreDrawnInFrontThenBehind)
{
    struct Case {
        const char* what;
        bool enabled;
        int ring;
        uint32_t front;
    } cases[] = {
        {"idle", true, -1, 0xaaaaff},
        {"dragged", true, 0, 0xffff},
        {"disabled", false, -1, 0x7f7f7f},
    };
    for (const Case& c : cases) {
        RgRotHandle h;
        // Leaves the x ring alone, so that all the segments counted below belong to one ring.
        h.ringEnabled[1] = h.ringEnabled[2] = false;
        h.enabled = c.enabled;
        h.ring = c.ring;
        auto lines = RgTest::itemsOf(RgTest::feedback([&] { RgDrawRotHandle(&h, true); }),
                                     GL_LINE_TOKEN);
        // Two polylines of 24 segments, each segment on its own.
        ASSERT_EQ(lines.size(), 48u) << c.what;
        size_t front = 0;
        // Measures the leading run in the front colour. A front segment after the run would fail
        // the check for the back colour further down.
        while (front < lines.size() && packed(lines[front].vertices[0]) == c.front)
            ++front;
        EXPECT_EQ(front, 24u) << c.what;
        for (size_t i = 0; i < lines.size(); ++i) {
            const bool inFront = i < front;
            if (!inFront) {
                EXPECT_EQ(packed(lines[i].vertices[0]), 0x3f3f3fu) << c.what << " " << i;
            }
            // The x ring lies in the window's vertical; its near half faces
            // the viewer (window depth below 0.5).
            for (const auto& v : lines[i].vertices) {
                // The allowance is 0.07 of the radius, in pixels: 0.07 x 12 x 10 = 8.4 either side
                // of the centre column.
                EXPECT_NEAR(v.x, 320, 0.07f * 12 * 10 + 0.01f) << c.what;
                if (inFront) {
                    EXPECT_LE(v.z, 0.5f + 1e-6f) << c.what;
                } else {
                    EXPECT_GE(v.z, 0.5f - 1e-6f) << c.what;
                }
            }
        }
    }
    EXPECT_EQ(RgGlGetLineWidth(), 2);
}
