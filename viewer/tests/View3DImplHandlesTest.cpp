// The camera handles through the fake front end: which handle is shown and
// where, the scene's navigation around them, drags of the handles by real
// pointer input and the one undo step each drag leaves.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/RgManipHandler.h"
#include "viewer/View3DImpl.h"
#include "viewer/tests/EditTestSupport.h"

namespace {

using Ints = std::vector<int>;
using ViewerTest::NewCamera;

class View3DImplHandlesTest : public ViewerTest::EditTest {
protected:
    bool shown(RgManipulator& handle) { return scene().handler.contains(&handle); }
    RtPoint at(int id) { return core().findCamera(id)->pose.translation(); }
    // The window point (y from the top) of the handle's centre, as drawn last.
    bool handleCentre(RgManipulator& handle, int& x, int& y)
    {
        core().drawNow();
        RtPoint w;
        if (!handle.project(w, &scene().area, RtPoint(0, 0, 0)) || w.z > 1.0f)
            return false;
        x = int(std::lround(w.x));
        y = scene().flipY(int(std::lround(w.y)));
        return true;
    }
    // Three cameras seen from above, all selected.
    void loadThreeSelected()
    {
        load({NewCamera(1, -150, 0), NewCamera(2, 0, 100), NewCamera(3, 150, -40)});
        scene().setCenter(0, 0, 400);
        scene().setSize(800, 800, 3600);
        selectInList({1, 2, 3});
    }
};

#define ExpectNear(a, b, tolerance)                    \
    do {                                               \
        const RtPoint a_ = (a), b_ = (b);              \
        EXPECT_NEAR(a_.x, b_.x, tolerance) << #a;      \
        EXPECT_NEAR(a_.y, b_.y, tolerance) << #a;      \
        EXPECT_NEAR(a_.z, b_.z, tolerance) << #a;      \
    } while (0)

TEST_F(View3DImplHandlesTest, HandleShowsOnlyAtACurrentCamera)
{
    load({NewCamera(1, -150, 0), NewCamera(2, 50, 20)});
    const int mode = scene().mouseMode;
    ASSERT_NE(mode, int(RagSceneManip::NoMode));

    // R with nothing selected: no handle, the mouse mode as it was.
    core().rotateModeCommand();
    EXPECT_FALSE(shown(core().rotateHandle));
    EXPECT_FALSE(shown(core().translateHandle));
    EXPECT_EQ(scene().mouseMode, mode);
    EXPECT_TRUE(scene().navigationEnabled);

    // Selecting a camera shows the rotate handle at it, and the left button
    // goes to the handle.
    selectInList({2});
    EXPECT_TRUE(shown(core().rotateHandle));
    EXPECT_TRUE(core().rotateHandle.inAnimList);
    ExpectNear(core().rotateHandle.getPosition(), at(2), 1e-3f);
    EXPECT_EQ(scene().mouseMode, int(RagSceneManip::NoMode));
    EXPECT_FALSE(scene().navigationEnabled);

    // Global: the handle stands at the centre of the selection, unturned.
    selectInList({1, 2});
    ExpectNear(core().rotateHandle.getPosition(), RtPoint(-50, 10, 500), 1e-3f);
    EXPECT_TRUE(core().rotateHandle.getRotation() == RtRotMatrix());

    // Local: at the current camera (the one selected last, 1) and turned
    // like it.
    EXPECT_EQ(core().currentCameraId(), 1);
    core().findCamera(1)->setRotationAngles(RtPoint(0, 30, 0));
    core().widgets_.localManipulation = true;
    core().localManipulationCommand();
    ExpectNear(core().rotateHandle.getPosition(), at(1), 1e-3f);
    const RtRotMatrix turned = core().findCamera(1)->pose.getRotation();
    const RtRotMatrix handle = core().rotateHandle.getRotation();
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(handle.m[i], turned.m[i], 1e-5f) << i;

    // T swaps the handles.
    core().translateModeCommand();
    EXPECT_FALSE(shown(core().rotateHandle));
    EXPECT_FALSE(core().rotateHandle.inAnimList);
    EXPECT_TRUE(shown(core().translateHandle));

    // Picking a navigation mode takes the handle away and gives the view
    // back its navigation.
    scene().setMouseMode(RagSceneManip::Track, true);
    EXPECT_EQ(core().manipulationMode, 0);
    EXPECT_FALSE(shown(core().translateHandle));
    EXPECT_TRUE(scene().navigationEnabled);

    // Switched off without a mode picked: the view stays without navigation.
    core().translateModeCommand();
    EXPECT_TRUE(shown(core().translateHandle));
    selectInList({});
    EXPECT_FALSE(shown(core().translateHandle));
    EXPECT_EQ(scene().mouseMode, int(RagSceneManip::NoMode));
    EXPECT_FALSE(scene().navigationEnabled);
}

TEST_F(View3DImplHandlesTest, TranslateDragMovesEveryCameraByOneVectorAsOneStep)
{
    loadThreeSelected();
    core().translateModeCommand();
    ASSERT_TRUE(shown(core().translateHandle));
    ASSERT_TRUE(scene().handlerAttached);
    const RtPoint before[3] = {at(1), at(2), at(3)};
    const RtRotMatrix rotation = core().findCamera(2)->pose.getRotation();

    int x = 0, y = 0;
    ASSERT_TRUE(handleCentre(core().translateHandle, x, y));
    const int held = RagSceneManip::LeftHeld;
    scene().press(RagSceneManip::LeftButton, 0, x, y);
    for (int step = 1; step <= 4; ++step)
        scene().motion(held, x + 10 * step, y - 6 * step);
    // Nothing is recorded before the release.
    EXPECT_FALSE(undoItem().enabled);
    scene().release(RagSceneManip::LeftButton, held, x + 40, y - 24);

    const RtPoint moved = at(1) - before[0];
    EXPECT_GT(std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z), 5.0f);
    ExpectNear(at(2) - before[1], moved, 1e-2f);
    ExpectNear(at(3) - before[2], moved, 1e-2f);
    EXPECT_TRUE(core().findCamera(2)->pose.getRotation() == rotation);
    // The glyphs and the fields follow.
    EXPECT_NEAR(scene().frameData()->sysVar(7), at(2).x, 1e-2f);
    EXPECT_EQ(core().commandStack.count(), 1);
    EXPECT_EQ(FakeText(undoItem().text), "Undo Translate");

    core().undoCommand();
    for (int id = 1; id <= 3; ++id)
        ExpectNear(at(id), before[id - 1], 1e-2f);
    EXPECT_NEAR(scene().frameData()->sysVar(7), before[1].x, 1e-2f);
    EXPECT_EQ(FakeText(redoItem().text), "Redo Translate");
    // The handle stands at the restored cameras again.
    ExpectNear(core().translateHandle.getPosition(), RtPoint(0, 20, 500), 1e-2f);

    // A click on the handle without motion records nothing.
    ASSERT_TRUE(handleCentre(core().translateHandle, x, y));
    scene().click(RagSceneManip::LeftButton, 0, x, y);
    EXPECT_EQ(FakeText(undoItem().text), "Undo");
    EXPECT_TRUE(redoItem().enabled);
}

TEST_F(View3DImplHandlesTest, RotateDragIsRecordedAtTheRelease)
{
    loadThreeSelected();
    core().rotateModeCommand();
    ASSERT_TRUE(shown(core().rotateHandle));
    const RtPoint before = at(1);

    int x = 0, y = 0;
    ASSERT_TRUE(handleCentre(core().rotateHandle, x, y));
    // Grab the sphere a little off its centre and turn it.
    const int held = RagSceneManip::LeftHeld;
    scene().press(RagSceneManip::LeftButton, 0, x + 6, y - 4);
    for (int step = 1; step <= 5; ++step)
        scene().motion(held, x + 6 + 8 * step, y - 4 + 3 * step);
    EXPECT_FALSE(undoItem().enabled);
    scene().release(RagSceneManip::LeftButton, held, x + 46, y + 11);

    EXPECT_EQ(core().commandStack.count(), 1);
    EXPECT_EQ(FakeText(undoItem().text), "Undo Rotate");
    const RtPoint moved = at(1) - before;
    EXPECT_GT(std::fabs(moved.x) + std::fabs(moved.y) + std::fabs(moved.z), 1.0f);
    // Rigidly about the centre: the distances between the cameras stay.
    const RtPoint d12 = at(2) - at(1);
    EXPECT_NEAR(std::sqrt(d12.x * d12.x + d12.y * d12.y + d12.z * d12.z), std::sqrt(150.f * 150 + 100 * 100),
                0.05f);

    core().undoCommand();
    ExpectNear(at(1), before, 1e-2f);
}

// A handle motion applied to the cameras, in both manipulation frames.
TEST_F(View3DImplHandlesTest, HandleMotionMovesTheCamerasInTheirFrame)
{
    load({NewCamera(1, 100, 0), NewCamera(2, 200, 0)});
    selectInList({1, 2});
    core().rotateModeCommand();
    RagRotHandle& handle = core().rotateHandle;
    ExpectNear(handle.getPosition(), RtPoint(150, 0, 500), 1e-3f);

    // Global: a quarter turn about z swings both about their centre.
    RtCoordSystem quarter;
    quarter.preRotateZ(float(M_PI / 2));
    core().beginManipulation("Rotate");
    handle.setRotation(quarter.getRotation());
    core().applyHandleMotion(handle);
    core().endManipulation();
    EXPECT_NEAR(at(1).x, 150.0f, 1e-2f);
    EXPECT_NEAR(at(2).x, 150.0f, 1e-2f);
    EXPECT_NEAR(std::fabs(at(1).y), 50.0f, 1e-2f);
    EXPECT_NEAR(at(1).y, -at(2).y, 1e-2f);
    EXPECT_EQ(FakeText(undoItem().text), "Undo Rotate");
    core().undoCommand();
    ExpectNear(at(1), RtPoint(100, 0, 500), 1e-2f);

    // Local: the current camera (2) follows the handle exactly; camera 1,
    // turned like it, moves the same way about its own position.
    core().widgets_.localManipulation = true;
    core().localManipulationCommand();
    ExpectNear(handle.getPosition(), RtPoint(200, 0, 500), 1e-3f);
    handle.setPosition(RtPoint(200, 30, 480));
    handle.setRotation(quarter.getRotation());
    core().applyHandleMotion(handle);
    const RtCoordSystem& pose2 = core().findCamera(2)->pose;
    ExpectNear(pose2.translation(), RtPoint(200, 30, 480), 1e-2f);
    const RtRotMatrix r = handle.getRotation();
    const RtRotMatrix r2 = pose2.getRotation();
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(r2.m[i], r.m[i], 1e-4f) << i;
    ExpectNear(at(1), RtPoint(100, 30, 480), 1e-2f);
}

}  // namespace
