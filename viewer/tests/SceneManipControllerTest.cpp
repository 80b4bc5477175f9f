// The set-up every front end runs on its new scene view, and the callbacks
// it installs reaching the controller.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/tests/RagTestSceneManip.h"
#include "base/tests/RtTestSupport.h"
#include "viewer/CameraGlyphs.h"
#include "viewer/Cameras.h"
#include "viewer/MainDrawable.h"
#include "viewer/SceneManipController.h"

namespace {

// Both callbacks append to one list, so the test checks their order as well as their number.
struct Recorder : SceneManipController {
    void selectionChanged() override { calls.push_back("selectionChanged"); }
    void manipulationModeReset() override { calls.push_back("manipulationModeReset"); }
    std::vector<std::string> calls;
};

TEST(SceneManipControllerTest, SetUpPreparesTheViewAndWiresTheController)
{
    RtTest::keepLoadedLibraries();
    RagTestSceneManip scene(200, 150);
    RagAnim child;
    InitEmptyAnimation(scene);
    InitEmptyAnimation(child);
    scene.addChild(&child);
    // Hidden beforehand, so that the check below proves the set-up shows the axes again.
    scene.axes.hidden = true;
    MainDrawable* drawable = nullptr;
    Cameras none;
    // create() fills in the pointer; the drawable belongs to this test, which deletes it at the
    // end.
    MainDrawable::create(drawable, &none, nullptr);
    Recorder controller;

    SetUpSceneManip(scene, drawable, &controller);
    // Flat shading down the tree, faceted bodies in the scene alone.
    EXPECT_NE(scene.flatShading, 0);
    EXPECT_NE(child.flatShading, 0);
    EXPECT_EQ(scene.drawStyle.displayMode, int(RagAnimDrawStyle::FacetedMode));
    EXPECT_EQ(child.drawStyle.displayMode, int(RagAnimDrawStyle::NormalMode));
    EXPECT_FALSE(scene.axes.hidden);
    EXPECT_TRUE(scene.extendedPickEnabled);
    EXPECT_TRUE(scene.hasDrawable(drawable));

    ASSERT_NE(scene.selectionChanged, nullptr);
    scene.selectionChanged(&scene, scene.selectionChangedData);
    scene.setMouseMode(2, true);
    scene.setMouseMode(3, false);
    // Two mode changes add a single manipulationModeReset, so not every mode change reaches the
    // controller.
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"selectionChanged", "manipulationModeReset"}));

    // Without a controller the callbacks do nothing.
    scene.selectionChangedData = nullptr;
    scene.mouseModeChangedData = nullptr;
    scene.selectionChanged(&scene, nullptr);
    scene.setMouseMode(1, true);
    EXPECT_EQ(controller.calls.size(), 2u);

    // The scene refers to the drawable and the child by pointer, so both are taken out before the
    // drawable is deleted and before child, declared after scene, is destroyed ahead of it.
    scene.removeDrawable(drawable);
    scene.removeChild(&child);
    delete drawable;
    FreeAnimationData(child);
    FreeAnimationData(scene);
}

}  // namespace
