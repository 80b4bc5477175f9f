#include <gtest/gtest.h>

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
    const ModeName modes[] = {{0, "Tumble"}, {1, "Track"},  {2, "Twist"},  {3, "PanTilt"}, {4, "Roll"},
                              {5, "Zoom"},   {6, "NoMode"}, {7, "SelectBody"}, {8, ""}, {1000, ""}};
    for (const ModeName& m : modes)
        EXPECT_EQ(scene.mouseModeName(m.id), RtStr(m.name)) << m.id;
    EXPECT_EQ(scene.mouseModes.count, 8);
    EXPECT_EQ(scene.mouseMode, 0);
    EXPECT_EQ(scene.owner, &scene);
    EXPECT_EQ(scene.markerBuilder.name, RtStr("Marker Builder"));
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
    scene.redrawAllowed = false;
    scene.redraw();
    EXPECT_EQ(scene.redrawRequests, 1);
    scene.redrawAllowed = true;
    scene.redraw();
    EXPECT_EQ(scene.redrawRequests, 2);
    EXPECT_EQ(scene.log, (std::vector<std::string>{"redrawFilter", "redrawFilter", "requestRedraw"}));
}
