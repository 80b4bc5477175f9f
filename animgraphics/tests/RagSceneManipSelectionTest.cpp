/*
 * Drives picking, rubber-band selection and marker placing in a RagSceneManip with simulated mouse
 * input, then checks selected ids, drawn pixels and the recorded callback log. The fixture places
 * three cubes relative to the viewing axis; windowOf turns a cube centre into a pixel, and click
 * and drag feed such pixels to the scene with y flipped. The scene's selection, log, rectDrawable
 * and markerBuilder carry over from one step of a test to the next, so steps can't be reordered
 * freely. Work on the GL context sits between beginGL and endGL, and tests clear the log where
 * earlier entries would spoil a count.
 */
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/tests/RagAnimTestSupport.h"
#include "animgraphics/tests/RagElementTestSupport.h"
#include "animgraphics/tests/RagTestSceneManip.h"
#include "model/RaPolygon.h"

namespace {

// Compared with readPixel masked by 0xFFFFFF, so the lowest byte is red and the top one is
// ignored; Cyan, 0xFFFF00, is green plus blue.
const uint32_t Red = 0x0000FF, Blue = 0xFF0000, Green = 0x00FF00, Cyan = 0xFFFF00;

// A cube of half-size h about c with outward-facing sides.
void addCube(RagBody* body, const RtPoint& c, float h, RagMaterial* material)
{
    RagTest::addBox(body, RtPoint(c.x - h, c.y - h, c.z - h), RtPoint(c.x + h, c.y + h, c.z + h),
                    material);
}

RtPoint minus(const RtPoint& a, const RtPoint& b) { return RtPoint(a.x - b.x, a.y - b.y, a.z - b.z); }
RtPoint scaled(const RtPoint& a, float s) { return RtPoint(a.x * s, a.y * s, a.z * s); }
float dot(const RtPoint& a, const RtPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
RtPoint unit(const RtPoint& a) { return scaled(a, 1.0f / std::sqrt(dot(a, a))); }

// Three cubes of the scene's default view: body 1 (red) in front of body 2
// (blue) on the view axis, body 3 (green) to the side of them; the test
// finds where they appear through the scene's own matrices.
class RagSceneManipSelection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        red.reset(RagTest::flatMaterial(Red));
        blue.reset(RagTest::flatMaterial(Blue));
        green.reset(RagTest::flatMaterial(Green));
        RtPoint nearPoint, farPoint;
        scene.beginGL();
        // The near and far points under the middle of the view (0, 0) give a direction that leads
        // away from the eye, hence a negative offset along axis lies nearer to the viewer.
        scene.unprojectNdc(nearPoint, farPoint, 0, 0);
        scene.endGL();
        axis = unit(minus(farPoint, nearPoint));
        // The helper must not be nearly parallel to axis, or the cross product shrinks towards
        // zero and unit divides by almost nothing. An axis of (0, 0, -1) takes (1, 0, 0); one
        // along x takes (0, 1, 0).
        const RtPoint helper = std::fabs(axis.x) < 0.9f ? RtPoint(1, 0, 0) : RtPoint(0, 1, 0);
        RtPoint side;
        RtCrossProduct(side, axis, helper);
        side = unit(side);
        // With a half-size of 8 and a view along a coordinate axis, cubes at -20 and 20 leave a
        // gap of 24 between them, and the one at 40 to the side starts at 32, clear of both.
        centres[1] = scaled(axis, -20);
        centres[2] = scaled(axis, 20);
        centres[3] = scaled(side, 40);
        model = RagTest::modelWithBodies({1, 2, 3});
        addCube(model->body(1), centres[1], 8, red.get());
        addCube(model->body(2), centres[2], 8, blue.get());
        addCube(model->body(3), centres[3], 8, green.get());
        anim.setModel(model.get());
        scene.addChild(&anim);
        scene.beginGL();
        // As a front end's view sets its context up.
        glEnable(GL_DEPTH_TEST);
        scene.createGLObjects();
        scene.endGL();
        RagTest::recordCallbacks(scene);
    }
    void TearDown() override
    {
        scene.setBkgManipEnabled(false);
        scene.clearSelection();
        scene.beginGL();
        scene.releaseGLObjects();
        scene.endGL();
        scene.removeChild(&anim);
    }

    // The window point (origin bottom left) of a scene point.
    RtPoint windowOf(const RtPoint& p)
    {
        RtCoordSystem m;
        scene.beginGL();
        scene.sceneToClipMatrix(m);
        scene.endGL();
        RtPoint ndc;
        RtTransformPoint(ndc, p, m);
        // Clip space from -1 to 1 is stretched to the window size; half a pixel comes off because
        // pixel i has its centre at i + 0.5. In a window 640 wide, x = 0 gives 319.5, which px
        // rounds to 320.
        return RtPoint((ndc.x + 1) * 0.5f * scene.area.width - 0.5f, (ndc.y + 1) * 0.5f * scene.area.height - 0.5f,
                       ndc.z);
    }
    int px(int id) { return int(std::lround(windowOf(centres[id]).x)); }
    int py(int id) { return int(std::lround(windowOf(centres[id]).y)); }

    std::vector<int> selectedIds()
    {
        std::vector<int> ids;
        for (int id = 1; id <= 3; ++id)
            if (anim.isBodySelected(id))
                ids.push_back(id);
        return ids;
    }

    // Input in window coordinates counting upwards, as the test reads them.
    void click(int button, int modifiers, int x, int y) { scene.click(button, modifiers, x, scene.flipY(y)); }
    void drag(int modifiers, int x0, int y0, int x1, int y1, int steps = 2)
    {
        scene.drag(RagSceneManip::LeftButton, modifiers, x0, scene.flipY(y0), x1, scene.flipY(y1), steps);
    }
    void selectionMode()
    {
        scene.setBkgManipEnabled(true);
        scene.setMouseMode(RagSceneManip::SelectBody, false);
        scene.log.clear();
    }

    RagTestSceneManip scene;
    RagAnim anim;
    std::unique_ptr<RagModel> model;
    std::unique_ptr<RagMaterial> red, blue, green;
    RtPoint axis;
    RtPoint centres[4];
};

} // namespace

// The other tests aim with px and py, so this one ties those positions to drawn pixels. Body 2 is
// not read, as body 1 covers it.
TEST_F(RagSceneManipSelection, TheBodiesAreWhereTheTestSeesThem)
{
    scene.drawNow();
    EXPECT_EQ(RgTest::readPixel(px(1), py(1)) & 0xFFFFFF, Red);
    EXPECT_EQ(RgTest::readPixel(px(3), py(3)) & 0xFFFFFF, Green);
}

TEST_F(RagSceneManipSelection, PickInViewGivesOneEntryPerBodyAtItsNearestFace)
{
    const int x = px(1), y = py(1);
    RtDArray<RagPickAnimBody> hits;
    // The rectangle is four pixels wide about the shared centre of bodies 1 and 2, so body 3 stays
    // out, and the hits come nearest first.
    scene.pick(hits, false, float(x - 2), float(y - 2), float(x + 2), float(y + 2));
    ASSERT_EQ(hits.count, 2);
    EXPECT_EQ(hits[0].body, model->body(1));
    EXPECT_EQ(hits[1].body, model->body(2));
    EXPECT_LT(hits[0].depth, hits[1].depth);
    // Every cube showed its front and its back face; the entry keeps the
    // smaller depth.
    for (int i = 0; i < hits.count; ++i) {
        int faces = 0;
        float nearest = 2;
        for (int k = 0; k < scene.faceHits.count; ++k)
            if (scene.faceHits[k].body == hits[i].body) {
                ++faces;
                nearest = std::min(nearest, scene.faceHits[k].depth);
            }
        EXPECT_GE(faces, 2);
        EXPECT_FLOAT_EQ(hits[i].depth, nearest);
    }

    // Corners the other way round pick the same; a refused body is left out.
    RtDArray<RagPickAnimBody> reversed;
    scene.pick(reversed, false, float(x + 2), float(y + 2), float(x - 2), float(y - 2));
    ASSERT_EQ(reversed.count, 2);
    EXPECT_EQ(reversed[0].body, model->body(1));
    scene.selectionFilter = [](RagScene*, RagAnim*, int32_t id, void*) { return id != 1; };
    // hits still holds the two entries of the first pick, so a count of 1 shows that a successful
    // pick replaces the output and does not append to it.
    scene.pick(hits, false, float(x - 2), float(y - 2), float(x + 2), float(y + 2));
    ASSERT_EQ(hits.count, 1);
    EXPECT_EQ(hits[0].body, model->body(2));
    scene.selectionFilter = nullptr;

    // Nothing under the rectangle leaves the output as it was.
    scene.pick(hits, false, 2, 2, 4, 4);
    // The entry left is that of the filtered pick: a caller that reuses its array can't recognise
    // a miss by the count.
    EXPECT_EQ(hits.count, 1);
}

TEST_F(RagSceneManipSelection, AMiddleClickPicksTheNearestBody)
{
    click(RagSceneManip::MiddleButton, 0, px(1), py(1));
    EXPECT_EQ(selectedIds(), std::vector<int>{1});
    // The order matters: beforePick comes ahead of the change, and the redraw filter is asked
    // before the redraw is requested.
    EXPECT_EQ(scene.log,
              (std::vector<std::string>{"beforePick", "selectionChanged", "redrawFilter", "requestRedraw"}));
    click(RagSceneManip::MiddleButton, 0, px(3), py(3));
    EXPECT_EQ(selectedIds(), std::vector<int>{3});

    // Shift and Ctrl clicks pick only with extended picking.
    click(RagSceneManip::MiddleButton, RagSceneManip::CtrlMask, px(1), py(1));
    EXPECT_EQ(selectedIds(), std::vector<int>{3});
    scene.extendedPickEnabled = true;
    // With extended picking a Ctrl click toggles: it adds the unselected body 1 to {3}, and the
    // next one takes the selected body 3 out of {1, 3}. In a SelectBody drag Ctrl only removes.
    click(RagSceneManip::MiddleButton, RagSceneManip::CtrlMask, px(1), py(1));
    EXPECT_EQ(selectedIds(), (std::vector<int>{1, 3}));
    click(RagSceneManip::MiddleButton, RagSceneManip::CtrlMask, px(3), py(3));
    EXPECT_EQ(selectedIds(), std::vector<int>{1});

    // Switching picking off stops a click before beforePick is called, so the log holds no trace
    // of it.
    scene.pickEnabled = false;
    scene.log.clear();
    click(RagSceneManip::MiddleButton, 0, px(3), py(3));
    EXPECT_EQ(selectedIds(), std::vector<int>{1});
    EXPECT_EQ(RagTest::countOf(scene.log, "beforePick"), 0);
}

// A short drag ends as a pick at a point: three pixels right and three down still count as a
// click, so the band is hidden afterwards and one change is reported.
TEST_F(RagSceneManipSelection, ASelectBodyDragWithinThreePixelsIsAClick)
{
    selectionMode();
    drag(0, px(3), py(3), px(3) + 3, py(3) - 3);
    EXPECT_EQ(selectedIds(), std::vector<int>{3});
    EXPECT_TRUE(scene.rectDrawable.hidden);
    EXPECT_FALSE(scene.inOverlay);
    EXPECT_EQ(RagTest::countOf(scene.log, "selectionChanged"), 1);

    // Outside SelectBody the background manipulator selects nothing.
    scene.setMouseMode(RagSceneManip::Track, false);
    drag(0, px(1), py(1), px(1) + 1, py(1));
    EXPECT_EQ(selectedIds(), std::vector<int>{3});
}

TEST_F(RagSceneManipSelection, TheRubberBandFollowsTheDragAndSelectsWhatItCovers)
{
    selectionMode();
    const int x0 = std::min(px(1), px(3)) - 30, x1 = std::max(px(1), px(3)) + 30;
    const int y0 = std::min(py(1), py(3)) - 30, y1 = std::max(py(1), py(3)) + 30;
    scene.press(RagSceneManip::LeftButton, 0, x0, scene.flipY(y0));
    scene.motion(RagSceneManip::LeftHeld, x0 + 2, scene.flipY(y0 + 2));
    EXPECT_TRUE(scene.rectDrawable.hidden);
    // Two pixels were too few to start the band; this motion passes the threshold and puts it up
    // in the overlay.
    scene.motion(RagSceneManip::LeftHeld, x1, scene.flipY(y1));
    EXPECT_FALSE(scene.rectDrawable.hidden);
    EXPECT_TRUE(scene.inOverlay);
    EXPECT_FLOAT_EQ(scene.rectDrawable.x0, float(x0));
    EXPECT_FLOAT_EQ(scene.rectDrawable.y1, float(y1));
    // The user sees the band: the left edge in the middle of its height.
    EXPECT_EQ(RgTest::readPixel(x0, (y0 + y1) / 2) & 0xFFFFFF, Cyan);
    scene.release(RagSceneManip::LeftButton, RagSceneManip::LeftHeld, x1, scene.flipY(y1));
    EXPECT_TRUE(scene.rectDrawable.hidden);
    // Bodies 1, 2 (behind 1) and 3.
    EXPECT_EQ(selectedIds(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(RagTest::countOf(scene.log, "selectionChanged"), 1);
    EXPECT_NE(RgTest::readPixel(x0, (y0 + y1) / 2) & 0xFFFFFF, Cyan);

    // Right to left and top to bottom picks the same.
    scene.clearSelection();
    drag(0, x1, y1, x0, y0);
    EXPECT_EQ(selectedIds(), (std::vector<int>{1, 2, 3}));
}

TEST_F(RagSceneManipSelection, ShiftAddsCtrlRemovesAndEmptySpaceClears)
{
    selectionMode();
    const int x = px(3), y = py(3);
    struct Step {
        const char* what;
        int modifiers;
        // True drags a 24 pixel square about body 3; false drags from (5, 5) to (30, 30), a corner
        // where no body lies. Both are longer than the click threshold.
        bool overBody3;
        std::vector<int> before, after;
        int selectionChanged;
    };
    // Shift only adds and Ctrl only removes: over body 3, Ctrl leaves {1} as it is, while Shift
    // makes it {1, 3}. Without a modifier the result replaces the selection, so an empty rectangle
    // clears it. A selection that ends as it began must not be announced.
    const std::vector<Step> steps = {
        {"shift over a selected body", RagSceneManip::ShiftMask, true, {3}, {3}, 0},
        {"ctrl over an unselected body", RagSceneManip::CtrlMask, true, {1}, {1}, 0},
        {"shift over an unselected body", RagSceneManip::ShiftMask, true, {1}, {1, 3}, 1},
        {"ctrl over a selected body", RagSceneManip::CtrlMask, true, {1, 3}, {1}, 1},
        {"replace over empty space", 0, false, {1}, {}, 1},
        {"replace over empty space, nothing selected", 0, false, {}, {}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        scene.clearSelection();
        for (int id : s.before)
            scene.selectBody(&anim, id, 1);
        scene.log.clear();
        if (s.overBody3)
            drag(s.modifiers, x - 12, y - 12, x + 12, y + 12);
        else
            drag(s.modifiers, 5, 5, 30, 30);
        EXPECT_EQ(selectedIds(), s.after);
        EXPECT_EQ(RagTest::countOf(scene.log, "selectionChanged"), s.selectionChanged);
        EXPECT_GE(RagTest::countOf(scene.log, "requestRedraw"), 1);
    }
}

// SelectBody mode is not set here: rectangleModifierMask decides that a drag with Ctrl is a
// rectangle for the callback, while one with Shift is not.
TEST_F(RagSceneManipSelection, TheRectangleCallbackTakesTheMaskedModifiers)
{
    scene.setBkgManipEnabled(true);
    RagTest::recordCallbacks(scene, true);
    scene.rectangleModifierMask = RagSceneManip::CtrlMask;
    scene.log.clear();
    drag(RagSceneManip::ShiftMask, 10, 10, 60, 50);
    EXPECT_EQ(RagTest::countOf(scene.log, "rectangleSelected 10 10 60 50 32"), 0);
    EXPECT_TRUE(selectedIds().empty());
    drag(RagSceneManip::CtrlMask, 10, 10, 60, 50);
    EXPECT_EQ(RagTest::countOf(scene.log, "rectangleSelected 10 10 60 50 16"), 1);
    EXPECT_TRUE(scene.rectDrawable.hidden);
}

// The first Ctrl+click stores its ray as a line in the scene, and the second looks for the point
// where its own ray meets that line. markerBuilder.ready is false while a first ray waits for the
// second.
TEST_F(RagSceneManipSelection, TwoRaysMakeAMarkerParallelRaysFail)
{
    RagTest::recordCallbacks(scene, true);
    scene.log.clear();
    // Ctrl+left press starts the line; its own release leaves it.
    scene.press(RagSceneManip::LeftButton, RagSceneManip::CtrlMask, px(3), scene.flipY(py(3)));
    scene.release(RagSceneManip::LeftButton, RagSceneManip::CtrlMask | RagSceneManip::LeftHeld, px(3),
                  scene.flipY(py(3)));
    EXPECT_TRUE(scene.markerAttached());
    EXPECT_FALSE(scene.markerBuilder.ready);
    EXPECT_EQ(RagTest::countOf(scene.log, "markerStarted"), 1);
    const RtPoint start = scene.markerBuilder.start, end = scene.markerBuilder.end;

    // In one perspective view all rays meet at the eye.
    click(RagSceneManip::LeftButton, RagSceneManip::CtrlMask, px(1), py(1));
    EXPECT_FALSE(scene.markerAttached());
    EXPECT_TRUE(scene.markerBuilder.ready);
    ASSERT_EQ(RagTest::countOf(scene.log, "markerCleared"), 1);
    std::string placed;
    // Keeps the last matching entry. Should there be none, placed stays empty, sscanf returns EOF
    // and the assertion ends the test.
    for (const std::string& e : scene.log)
        if (e.rfind("markerPlaced", 0) == 0)
            placed = e;
    RtPoint p;
    ASSERT_EQ(sscanf(placed.c_str(), "markerPlaced (%f %f %f)", &p.x, &p.y, &p.z), 3);
    // On the first ray, behind its near end.
    const RtPoint d = unit(minus(end, start));
    // Splits the offset into a part along the ray and a part across it. The part across may be 5 %
    // of the distance plus 0.01, so 100 units along allow 5.01. A negative along puts the point on
    // the eye's side of the near end.
    const RtPoint off = minus(p, start);
    const float along = dot(off, d);
    const RtPoint rest = minus(off, scaled(d, along));
    EXPECT_LT(std::sqrt(dot(rest, rest)), 0.05f * std::fabs(along) + 0.01f);
    EXPECT_LT(along, 0.0f);

    // Orthographic: the rays are parallel, the line stays.
    scene.orthoMode = 1;
    scene.applyViewConfig();
    scene.log.clear();
    click(RagSceneManip::LeftButton, RagSceneManip::CtrlMask, px(3), py(3));
    // Twenty pixels beside the first click, so the two parallel rays are distinct and have no
    // common point.
    click(RagSceneManip::LeftButton, RagSceneManip::CtrlMask, px(3) + 20, py(3));
    EXPECT_EQ(RagTest::countOf(scene.log, "markerFailed"), 1);
    EXPECT_TRUE(scene.markerAttached());
    scene.removeMarker();
    EXPECT_FALSE(scene.markerAttached());
    // Nothing to remove: no callback.
    scene.log.clear();
    scene.removeMarker();
    EXPECT_TRUE(scene.log.empty());
}

TEST_F(RagSceneManipSelection, ASurfacePickGivesThePointAndNormalOfTheNearestFace)
{
    RagTest::recordCallbacks(scene, true);
    // With the value 2 a Ctrl+click picks a surface point; in the marker test the same gesture
    // starts a line.
    scene.ctrlClickAction = 2;
    scene.log.clear();
    click(RagSceneManip::LeftButton, RagSceneManip::CtrlMask, px(1), py(1));
    std::string picked;
    for (const std::string& e : scene.log)
        if (e.rfind("surfacePointPicked", 0) == 0)
            picked = e;
    RtPoint p, n;
    ASSERT_EQ(sscanf(picked.c_str(), "surfacePointPicked (%f %f %f) (%f %f %f)", &p.x, &p.y, &p.z, &n.x, &n.y,
                     &n.z),
              6);
    // Body 1's face towards the eye: 8 units in front of its centre, its
    // normal against the viewing axis.
    EXPECT_NEAR(dot(minus(p, centres[1]), axis), -8.0f, 0.1f);
    EXPECT_LT(dot(n, axis), -0.9f);
    EXPECT_EQ(RagTest::countOf(scene.log, "markerStarted"), 0);

    // Nothing under the pointer: no callback.
    scene.log.clear();
    click(RagSceneManip::LeftButton, RagSceneManip::CtrlMask, 3, 3);
    EXPECT_EQ(RagTest::countOf(scene.log, "surfacePointPicked"), 0);

    // The tool modes: a plain click places a marker on the surface (mode 9),
    // Shift extends.
    scene.markerToolModes = true;
    // In this mode the click needs no Ctrl, and the hit is reported as a placed marker, not as a
    // picked point.
    scene.setMouseMode(RagSceneManip::SurfacePointMode, false);
    scene.log.clear();
    click(RagSceneManip::LeftButton, RagSceneManip::ShiftMask, px(3), py(3));
    std::string placed;
    for (const std::string& e : scene.log)
        if (e.rfind("markerPlaced", 0) == 0)
            placed = e;
    ASSERT_EQ(sscanf(placed.c_str(), "markerPlaced (%f %f %f)", &p.x, &p.y, &p.z), 3);
    EXPECT_NEAR(dot(minus(p, centres[3]), axis), -8.0f, 0.1f);
    EXPECT_NE(placed.find(" extend"), std::string::npos);
    EXPECT_EQ(RagTest::countOf(scene.log, "surfacePointPicked"), 0);
}

TEST_F(RagSceneManipSelection, TheMarkerLineIsDrawnInTheScene)
{
    // Sets up by hand the state a first Ctrl+click leaves: a line with two ends, ready false and
    // the builder among the scene's drawables.
    scene.markerBuilder.start = centres[3];
    scene.markerBuilder.end = RtPoint(centres[3].x * -1, centres[3].y * -1, centres[3].z * -1);
    scene.markerBuilder.ready = false;
    scene.addDrawable(&scene.markerBuilder);
    scene.drawNow();
    // A point of the line between body 3 and the centre, over the background.
    const RtPoint mid = windowOf(scaled(centres[3], 0.5f));
    // Looks at nine pixels, as rounding and line rasterising may put the line one pixel beside the
    // computed point.
    bool white = false;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            white = white || (RgTest::readPixel(int(std::lround(mid.x)) + dx, int(std::lround(mid.y)) + dy) &
                              0xFFFFFF) == 0xFFFFFF;
    EXPECT_TRUE(white);
    EXPECT_TRUE(scene.markerAttached());

    // A copy keeps the line and the name; an assigned one stays detached.
    RagSceneManip_MarkerBuilder copy(scene.markerBuilder);
    EXPECT_EQ(copy.name, RtStr("Marker Builder"));
    EXPECT_FALSE(copy.ready);
    RagSceneManip_MarkerBuilder assigned;
    assigned = scene.markerBuilder;
    EXPECT_EQ(assigned.ownerAnim, nullptr);
    EXPECT_EQ(assigned.ownerBodyId, -1);
    EXPECT_FLOAT_EQ(assigned.start.x, centres[3].x);
    scene.removeMarker();
    EXPECT_FALSE(scene.markerAttached());
}
