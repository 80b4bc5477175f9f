/*
 * Checks the modes, redraw requests and camera movements of RagSceneManip by calling its methods
 * directly, without mouse events. A test typically builds a fresh scene, applies a movement and
 * reads the result back from the scene's matrix, its Euler angles or the window position of a
 * chosen point. Much hangs on the rotation centre: it is set before a move about it and must then
 * keep its place in the window. A change of orthoMode has to go through applyViewConfig before the
 * projection is read. For the aiming tests BoxScene adds an animation with two boxes of known
 * centres.
 */
#include <set>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/tests/RagAnimTestSupport.h"
#include "animgraphics/tests/RagTestSceneManip.h"

namespace {

struct ModeName {
    int id;
    const char* name;
};

} // namespace

TEST(RagSceneManip, StartsWithTheBuiltInModesAndTheDefaultView)
{
    RagTestSceneManip scene;
    // Ids 0 to 7 are built in. No mode has the ids 8 and 1000 yet, and asking for them gives an
    // empty name, not an error.
    const ModeName modes[] = {{0, "Tumble"}, {1, "Track"},  {2, "Twist"},  {3, "PanTilt"}, {4, "Roll"},
                              {5, "Zoom"},   {6, "NoMode"}, {7, "SelectBody"}, {8, ""}, {1000, ""}};
    for (const ModeName& m : modes)
        EXPECT_EQ(scene.mouseModeName(m.id), RtStr(m.name)) << m.id;
    EXPECT_EQ(scene.mouseModes.count, 8);
    EXPECT_EQ(scene.mouseMode, 0);
    EXPECT_EQ(scene.owner, &scene);
    EXPECT_EQ(scene.markerBuilder.name, RtStr("Marker Builder"));
    // ready is true at rest; it turns false while a marker line waits for its second ray.
    EXPECT_TRUE(scene.markerBuilder.ready);
    EXPECT_TRUE(scene.rotationAxes.hidden);
    EXPECT_TRUE(scene.rectDrawable.hidden);
    EXPECT_EQ(scene.rectStartX, -1);
    EXPECT_TRUE(scene.bkgManip.acceptAnyState);
    EXPECT_TRUE(scene.pickEnabled);
    EXPECT_FALSE(scene.extendedPickEnabled);
    EXPECT_TRUE(scene.navigationEnabled);
    EXPECT_FALSE(scene.navigationFeedback);
    EXPECT_EQ(scene.orthoMode, 0);
    EXPECT_FLOAT_EQ(scene.size[0], 144);
    EXPECT_FLOAT_EQ(scene.size[2], 3600);
    EXPECT_FALSE(scene.isOrthographic());
}

TEST(RagSceneManip, AddedModesTakeTheIdsAfterTheThousand)
{
    RagTestSceneManip scene;
    EXPECT_EQ(scene.addMouseMode("First"), 1000);
    EXPECT_EQ(scene.addMouseMode("Second"), 1001);
    EXPECT_EQ(scene.addMouseMode("Given", 2000), 2000);
    // Numbering goes on after the id given explicitly: 2000 is followed by 2001, not by 1002.
    EXPECT_EQ(scene.addMouseMode("Next"), 2001);
    // Duplicates are accepted; the name is the first one's.
    EXPECT_EQ(scene.addMouseMode("Again", 1000), 1000);
    EXPECT_EQ(scene.mouseModeName(1000), RtStr("First"));
    EXPECT_EQ(scene.mouseModeName(2001), RtStr("Next"));
}

TEST(RagSceneManip, SetMouseModeNotifiesOnlyOnAChange)
{
    RagTestSceneManip scene;
    RagTest::recordCallbacks(scene);
    // Mode 0 is already set, so asking for a notification yields none. The step to 3 is a change
    // but a silent one, the repeat of 3 is no change, and only the step to 1 is both a change and
    // announced.
    scene.setMouseMode(0, true);
    scene.setMouseMode(3, false);
    EXPECT_EQ(scene.mouseMode, 3);
    scene.setMouseMode(3, true);
    EXPECT_TRUE(scene.log.empty());
    scene.setMouseMode(1, true);
    EXPECT_EQ(scene.mouseMode, 1);
    EXPECT_EQ(scene.log, std::vector<std::string>{"mouseModeChanged"});
}

TEST(RagSceneManip, TheRedrawStepAsksTheFilter)
{
    RagTestSceneManip scene;
    scene.redraw();
    EXPECT_EQ(scene.redrawRequests, 1);
    EXPECT_EQ(scene.draws, 1);
    RagTest::recordCallbacks(scene);
    scene.log.clear();
    // A refusal shows in the log as redrawFilter with no requestRedraw after it, and the request
    // count stays at 1.
    scene.redrawAllowed = false;
    scene.redraw();
    EXPECT_EQ(scene.redrawRequests, 1);
    scene.redrawAllowed = true;
    scene.redraw();
    EXPECT_EQ(scene.redrawRequests, 2);
    EXPECT_EQ(scene.log, (std::vector<std::string>{"redrawFilter", "redrawFilter", "requestRedraw"}));
}

// ---- navigation ----

namespace {

const float Pi = 3.14159265f;

struct Angles {
    float pitch, yaw, roll;
};

Angles anglesOf(RagSceneManip& scene)
{
    Angles a;
    scene.sceneEulerAngles(a.pitch, a.yaw, a.roll);
    return a;
}

RtCoordSystem sceneMatrix(const RagSceneManip& scene)
{
    RtCoordSystem m;
    scene.getCoordSystem(m);
    return m;
}

// Where a scene point appears in the window, origin bottom left.
RtPoint windowOf(RagTestSceneManip& scene, const RtPoint& p)
{
    // A point goes through three steps: the scene's own matrix, the modelview read from GL, then
    // the projection to pixels. The scene matrix is applied by hand because the modelview that
    // beginGL leaves does not contain it.
    float mv[16], pr[16];
    scene.beginGL();
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, pr);
    scene.endGL();
    RtPoint world, eye, window;
    RtTransformPoint(world, p, sceneMatrix(scene));
    RtTransformPoint(eye, world, RtCoordSystem(mv));
    EXPECT_TRUE(RagSceneManip::projectToWindow(eye, RtCoordSystem(pr), scene.area.width, scene.area.height, window));
    return window;
}

void expectPointNear(const RtPoint& a, const RtPoint& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

TEST(RagSceneManipNavigation, RotateViewKeepsTheDominantComponentOfAStraightDrag)
{
    // A pixel turns the view by 1/80 about the centre and by 1/160 about the eye, and a positive
    // dy gives a negative pitch. For (1, 8) the pitch is -8/80 = -0.1 and the small yaw is
    // dropped, while (-3, 2) is slanted enough to keep both: -2/80 = -0.025 and -3/80 = -0.0375.
    struct Case {
        int dx, dy;
        // singleAxis leaves only the yaw, and a mostly vertical drag then does nothing: in the
        // last row a yaw of 1/80 = 0.0125 would exceed the tolerance.
        bool singleAxis, aboutCenter;
        float pitch, yaw;
    } cases[] = {
        {1, 8, false, true, -0.1f, 0},         // only the pitch
        {8, 1, false, true, 0, 0.1f},          // only the yaw
        {4, 4, false, true, -0.05f, 0.05f},    // a tie turns both
        {-3, 2, false, true, -0.025f, -0.0375f},
        {8, 1, false, false, 0, 0.05f},        // about the eye: half as fast
        {8, 8, true, true, 0, 0.1f},           // single axis: yaw only
        {1, 8, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        RagTestSceneManip scene;
        scene.rotateView(c.dx, c.dy, c.singleAxis, c.aboutCenter);
        const Angles a = anglesOf(scene);
        EXPECT_NEAR(a.pitch, c.pitch, 1e-5f) << c.dx << ", " << c.dy;
        EXPECT_NEAR(a.yaw, c.yaw, 1e-5f) << c.dx << ", " << c.dy;
        EXPECT_NEAR(a.roll, 0, 1e-5f) << c.dx << ", " << c.dy;
    }
}

TEST(RagSceneManipNavigation, RollTakesTheLargerComponentAndDyOnATie)
{
    // The larger component gives the roll, with its sign: (5, 2) gives 5/80 = 0.0625, and (1, -4)
    // about the eye gives -4/160 = -0.025. In the tie (3, -3) the negative sign shows that dy
    // wins.
    struct Case {
        int dx, dy;
        bool aboutCenter;
        float roll;
    } cases[] = {{3, -3, true, -3 / 80.0f}, {5, 2, true, 5 / 80.0f}, {1, -4, false, -4 / 160.0f}};
    for (const Case& c : cases) {
        RagTestSceneManip scene;
        scene.rollView(c.dx, c.dy, c.aboutCenter);
        const Angles a = anglesOf(scene);
        EXPECT_NEAR(a.roll, c.roll, 1e-5f) << c.dx << ", " << c.dy;
        EXPECT_NEAR(a.pitch, 0, 1e-5f);
        EXPECT_NEAR(a.yaw, 0, 1e-5f);
    }
}

TEST(RagSceneManipNavigation, TheRotationCentreOrTheEyeStaysPut)
{
    RagTestSceneManip scene;
    const RtPoint centre(10, 20, -30);
    scene.setRotationCenter(centre);
    const RtPoint before = windowOf(scene, centre);
    scene.rotateView(13, -7, false, true);
    scene.rollView(5, 2, true);
    // Makes sure that the scene really turned, by a yaw of about 13/80 = 0.16; a centre that stays
    // put would prove nothing otherwise.
    EXPECT_GT(std::fabs(anglesOf(scene).yaw), 0.1f);
    expectPointNear(windowOf(scene, centre), before, 1e-3f);
    // The centre sits slightly off the view's middle, so it moves when the
    // scene turns about the eye, while the eye itself stays.
    const RtPoint eye = scene.eyeMatrix().translation();
    scene.rotateView(-6, 9, false, false);
    scene.rollView(0, 4, false);
    expectPointNear(scene.eyeMatrix().translation(), eye, 1e-3f);
    EXPECT_GT(std::fabs(windowOf(scene, centre).x - before.x), 1.0f);
}

TEST(RagSceneManipNavigation, DollyStepsGrowWithTheDistanceBeyondAFloor)
{
    RagTestSceneManip scene;
    // The default view's eye stands on the z axis.
    const RtPoint eye = scene.eyeMatrix().translation();
    EXPECT_NEAR(eye.x, 0, 1e-3f);
    EXPECT_NEAR(eye.y, 0, 1e-3f);
    EXPECT_GT(eye.z, 100);
    // A pixel moves the scene by distance / 100, but by at least 0.25, and the larger component
    // counts. At 100 the step is 1, so dy = -3 moves -3 and (5, -2) moves 5; at 50 it is 0.5, so 2
    // pixels move 1. At 10 the floor applies: -3 * 0.25 = -0.75.
    struct Case {
        float distance;
        int dx, dy;
        float moved;
    } cases[] = {{10, 0, -3, -0.75f}, {100, 0, -3, -3.0f}, {100, 5, -2, 5.0f}, {50, 2, 2, 1.0f}};
    for (const Case& c : cases) {
        // The scene goes back to the identity first, so that the centre set next lies c.distance
        // in front of the eye and the translation read back is that of this dolly alone.
        scene.setCoordSystem(RtCoordSystem());
        scene.setRotationCenter(RtPoint(0, 0, eye.z - c.distance));
        scene.dolly(c.dx, c.dy);
        const RtPoint t = sceneMatrix(scene).translation();
        EXPECT_NEAR(t.z, c.moved, 1e-3f) << c.distance;
        EXPECT_NEAR(t.x, 0, 1e-6f);
        EXPECT_NEAR(t.y, 0, 1e-6f);
    }
    // A perspective dolly moves the matrix and leaves the view configuration alone; the
    // orthographic one changes the scale and applies it once.
    EXPECT_EQ(scene.applyViewConfigCalls, 0);
}

TEST(RagSceneManipNavigation, OrthographicDollyScales)
{
    RagTestSceneManip scene;
    scene.orthoMode = 1;
    scene.scalingFactor = 2;
    scene.dolly(10, 3);
    // The factor grows by 2 % per pixel of the larger component, here 10 and not 3: 2 * 1.02^10 is
    // about 2.438.
    EXPECT_NEAR(scene.scalingFactor, 2 * std::pow(1.02, 10), 1e-5);
    EXPECT_EQ(scene.applyViewConfigCalls, 1);
    EXPECT_EQ(sceneMatrix(scene), RtCoordSystem());
    EXPECT_TRUE(scene.isOrthographic());
}

TEST(RagSceneManipNavigation, TrackMovesTheCentreWithThePointer)
{
    for (int ortho : {0, 1}) {
        RagTestSceneManip scene;
        scene.orthoMode = ortho;
        scene.applyViewConfig();
        const RtPoint centre(12, -8, 20);
        scene.setRotationCenter(centre);
        // Turned first, so that the test shows the move following the window's axes and not the
        // scene's.
        scene.rotateView(9, 4, false, true);
        const RtPoint before = windowOf(scene, centre);
        scene.track(25, -14);
        const RtPoint after = windowOf(scene, centre);
        // The match in pixels holds at the depth of the rotation centre; in perspective, points
        // nearer or farther shift by another amount.
        EXPECT_NEAR(after.x - before.x, 25, 0.05f) << ortho;
        EXPECT_NEAR(after.y - before.y, -14, 0.05f) << ortho;
        EXPECT_NEAR(after.z, before.z, 1e-5f) << ortho;
    }
}

TEST(RagSceneManipNavigation, CenteringPutsTheRotationCentreInTheMiddle)
{
    for (bool zUp : {false, true}) {
        RagTestSceneManip scene;
        if (zUp)
            scene.setZUp();
        scene.applyViewConfig();
        const RtPoint centre(30, -20, 5);
        scene.setRotationCenter(centre);
        scene.rotateView(7, 3, false, false);
        RtPoint before;
        RtTransformPoint(before, centre, sceneMatrix(scene));
        scene.centerOnRotationCenter();
        RtPoint after;
        RtTransformPoint(after, centre, sceneMatrix(scene));
        // Copied to arrays so that the component can be chosen by axis number. Centring must not
        // shift the point along planeAxisB, whichever axis is up.
        const float b[3] = {before.x, before.y, before.z}, a[3] = {after.x, after.y, after.z};
        EXPECT_NEAR(a[scene.floor.planeAxisB], b[scene.floor.planeAxisB], 1e-4f) << zUp;
        const RtPoint w = windowOf(scene, centre);
        EXPECT_NEAR(w.x, 320, 1e-2f) << zUp;
        EXPECT_NEAR(w.y, 240, 1e-2f) << zUp;
    }
}

TEST(RagSceneManipNavigation, UpAxisSwitchesTheSceneAndTheConfiguration)
{
    RagTestSceneManip scene;
    RgGLConfig& config = scene;
    config.setZUp();
    EXPECT_EQ(scene.zUp, 1);
    EXPECT_EQ(scene.floor.upAxis, 2);
    scene.rotateView(8, 0, false, true);
    const float yaw = anglesOf(scene).yaw;
    config.setYUp();
    EXPECT_EQ(scene.zUp, 0);
    EXPECT_EQ(scene.floor.upAxis, 1);
    // The heading carries over: the yaw of 8/80 = 0.1 made with z up reads the same with y up.
    EXPECT_NEAR(anglesOf(scene).yaw, yaw, 1e-5f);
}

TEST(RagSceneManipNavigation, TheViewCameraIsTheInverseOfTheSceneView)
{
    RagTestSceneManip scene;
    scene.rotateView(11, -5, false, true);
    scene.track(7, 3);
    RtCoordSystem camera;
    scene.viewCameraMatrix(camera);
    // The camera sits at the eye.
    expectPointNear(camera.translation(), scene.eyeMatrix().translation(), 1e-2f);
    const RtCoordSystem m = sceneMatrix(scene);
    // The scene is reset so that the old matrix can come back only from the camera matrix.
    scene.setCoordSystem(RtCoordSystem());
    scene.setViewCameraMatrix(camera);
    const RtCoordSystem back = sceneMatrix(scene);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(back.m[i], m.m[i], 1e-3f) << i;
}

// ---- aiming and framing ----

namespace {

// A model whose bodies 1 and 2 have the boxes given (min x, max x, min y,
// ...), in a child animation of the scene moved by offset.
struct BoxScene {
    explicit BoxScene(RagTestSceneManip& scene, const RtPoint& offset)
    {
        model = RagTest::modelWithBodies({1, 2});
        // The centres are (0, 0, 2) and (12, 1, -4), with the mean (6, 0.5, -1). The aiming tests
        // expect these numbers, with the offset added where the animation's place counts.
        const float boxes[2][6] = {{-2, 2, -1, 1, 0, 4}, {10, 14, 0, 2, -6, -2}};
        for (int i = 0; i < 2; ++i) {
            RagBody* b = model->body(i + 1);
            for (int k = 0; k < 6; ++k)
                b->box[k] = boxes[i][k];
            b->boxValid = true;
        }
        anim.setModel(model.get());
        RtCoordSystem m;
        m.setTranslation(offset);
        anim.setCoordSystem(m);
        // A BoxScene declared after the scene is destroyed before it, so the test has to call
        // removeChild at its end, or the scene would keep a child that is gone.
        scene.addChild(&anim);
    }
    std::unique_ptr<RagModel> model;
    RagAnim anim;
};

} // namespace

TEST(RagSceneManipAim, RotationCentreOnBodies)
{
    RagTestSceneManip scene;
    BoxScene boxes(scene, RtPoint(100, 0, 0));
    bool found = false;
    scene.setRotationCenterToBody(&boxes.anim, boxes.model->body(1), found);
    EXPECT_TRUE(found);
    RagTest::expectNear(scene.rotationCenter(), 100, 0, 2);

    // Without a motion the mean is taken in the animation's own frame.
    RtList<RagBody*> bodies;
    bodies.append(boxes.model->body(1));
    bodies.append(boxes.model->body(2));
    scene.setRotationCenterToBodies(&boxes.anim, bodies);
    RagTest::expectNear(scene.rotationCenter(), 6, 0.5f, -1);
    // An empty list leaves the centre as it was and does not move it to the origin.
    RtList<RagBody*> none;
    scene.setRotationCenterToBodies(&boxes.anim, none);
    RagTest::expectNear(scene.rotationCenter(), 6, 0.5f, -1);
    // Empties the list; the bodies stay with the model and are used again just below.
    bodies.deleteAll();

    RtDArray<RagAnimBody_t> pairs;
    pairs.append(RagAnimBody_t{&boxes.anim, boxes.model->body(1)});
    pairs.append(RagAnimBody_t{&boxes.anim, boxes.model->body(2)});
    // Returns the number of bodies, and unlike the list call above counts the animation's place
    // in: x is 6 + 100.
    EXPECT_EQ(scene.setRotationCenterToBodyCenters(pairs), 2);
    RagTest::expectNear(scene.rotationCenter(), 106, 0.5f, -1);
    scene.removeChild(&boxes.anim);
}

TEST(RagSceneManipAim, RotationCentreOnTheMeanOfTheTopLevelBodies)
{
    RagTestSceneManip scene;
    BoxScene boxes(scene, RtPoint(100, 0, 0));
    boxes.model->body(1)->name_ = RtStr("left");
    boxes.model->body(2)->name_ = RtStr("right");
    scene.setRotationCenterToMeanBodyCenter(&boxes.anim, false, nullptr);
    RagTest::expectNear(scene.rotationCenter(), 106, 0.5f, -1);
    // The set names bodies to leave out, so naming right leaves the left body's centre; a null set
    // leaves none out.
    std::set<RtStr> right{RtStr("right")};
    scene.setRotationCenterToMeanBodyCenter(&boxes.anim, false, &right);
    RagTest::expectNear(scene.rotationCenter(), 100, 0, 2);
    // With every body left out the centre stays.
    std::set<RtStr> both{RtStr("left"), RtStr("right")};
    scene.setRotationCenterToMeanBodyCenter(&boxes.anim, false, &both);
    RagTest::expectNear(scene.rotationCenter(), 100, 0, 2);
    scene.removeChild(&boxes.anim);
}

TEST(RagSceneManipAim, FittingBringsEveryPointIntoTheView)
{
    for (int ortho : {0, 1}) {
        RagTestSceneManip scene;
        scene.orthoMode = ortho;
        scene.applyViewConfig();
        // The bits of i choose the corner of a box centred on (100, 0, -200): i = 5 gives (150,
        // -30, -180).
        RtArray<RtPoint> points;
        for (int i = 0; i < 8; ++i)
            points.append(RtPoint(i & 1 ? 150 : 50, i & 2 ? 30 : -30, i & 4 ? -180 : -220));
        scene.fitToPoints(points, true);
        RagTest::expectNear(scene.rotationCenter(), 100, 0, -200);
        RagSceneManipView view(&scene);
        // Gathers the smallest gap between a point and a window edge: w.x = 620 would give 640 -
        // 620 = 20. A result of zero shows that the view could not be any closer.
        float margin = 1e9f;
        for (int i = 0; i < points.count; ++i) {
            RtPoint w;
            ASSERT_TRUE(RagSceneManip::projectScenePoint(points[i], &view, w));
            EXPECT_GE(w.x, -0.01f) << ortho;
            EXPECT_LE(w.x, 640.01f) << ortho;
            EXPECT_GE(w.y, -0.01f) << ortho;
            EXPECT_LE(w.y, 480.01f) << ortho;
            // Depth runs from -1 to 1 between the clipping planes, so the fit must not cut points
            // off in depth either.
            EXPECT_GT(w.z, -1) << ortho;
            EXPECT_LT(w.z, 1) << ortho;
            margin = std::min({margin, w.x, 640 - w.x, w.y, 480 - w.y});
        }
        // Tight: some point touches the border.
        EXPECT_NEAR(margin, 0, 0.05f) << ortho;
        // The box centre is in the middle of the view.
        RtPoint c;
        ASSERT_TRUE(RagSceneManip::projectScenePoint(scene.rotationCenter(), scene.drawingArea(), &scene, c));
        EXPECT_NEAR(c.x, 320, 0.01f) << ortho;
        EXPECT_NEAR(c.y, 240, 0.01f) << ortho;
    }
}

TEST(RagSceneManipAim, PresetsTurnTheSceneAboutThePivot)
{
    const float q = Pi / 2;
    for (int preset = 0; preset < 6; ++preset) {
        RagTestSceneManip scene;
        scene.setRotationCenter(RtPoint(5, -3, 8));
        // Gives the scene a turn of its own, which the preset must replace and not add to.
        scene.rotateView(17, 9, false, true);
        const RtPoint before = windowOf(scene, scene.rotationCenter());
        scene.setViewPreset(preset, true);
        RtCoordSystem turn;
        // Presets 0, 1 and 3 to 5 turn about x or y; preset 2 falls to the default and expects the
        // unturned scene.
        switch (preset) {
        case 0: turn.postRotateX(q); break;
        case 1: turn.postRotateX(-q); break;
        case 3: turn.postRotateY(Pi); break;
        case 4: turn.postRotateY(q); break;
        case 5: turn.postRotateY(-q); break;
        default: break;
        }
        const RtCoordSystem m = sceneMatrix(scene);
        // Compares the 3 by 3 rotation alone, since the translation depends on the pivot; the
        // window position after the loop covers that part.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(m(r, c), turn(r, c), 1e-5f) << preset << " " << r << c;
        expectPointNear(windowOf(scene, scene.rotationCenter()), before, 1e-3f);
    }
}
