// The View, Tools, Options and Help commands and the known points through
// the fake front end: aiming the view, the lattice window and drawable, the
// floor dialog, the version box, and the fields and highlights of the
// "Knowns" tab.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/RtTestSupport.h"
#include "viewer/AppMain.h"
#include "viewer/MainDrawable.h"
#include "viewer/View3DImpl.h"
#include "viewer/tests/EditTestSupport.h"

namespace {

using Ints = std::vector<int>;
using Strings = std::vector<std::string>;
using ViewerTest::Data;
using ViewerTest::NewCamera;
using Page = KnownPropertyWidgets;

class View3DImplToolsTest : public ViewerTest::EditTest {
public:
    void SetUp() override
    {
        EditTest::SetUp();
        ASSERT_TRUE(dir.ok());
    }

    // Points 1 (0, 0, 0) and 2 (100, 0, 0), point 3 only by "d 2 3 50",
    // point 4 without its z, and a distance stored for (5, 1) only.
    void loadKnowns()
    {
        const std::string path = dir.file("knowns.txt");
        RtTest::writeFile(path, "5\nx 1 0\ny 1 0\nz 1 0\nx 2 100\ny 2 0\nz 2 0\nd 2 3 50\n"
                                "x 4 1\ny 4 2\nx 5 0\ny 5 30\nz 5 40\nd 5 1 7\n");
        core().importCalibParams(path.c_str());
        ASSERT_FALSE(RtGlobalStatus.hasRecords()) << RtTest::messages(RtGlobalStatus)[0];
    }
    FakeList& knowns() { return core().widgets_.knownsList_.items; }
    // The user selects exactly these known points, in list order.
    void selectKnowns(const Ints& ids)
    {
        for (FakeList::Item& item : knowns().items) {
            item.selected = false;
            for (int id : ids)
                item.selected = item.selected || item.data == Data(id);
        }
        core().knownsSelectionChanged();
    }
    FakeKnownPropertyWidgets& knownFields() { return core().widgets_.knownFields; }
    std::vector<std::string> fieldTexts()
    {
        std::vector<std::string> out;
        for (const RtStr& t : knownFields().texts)
            out.push_back(FakeText(t));
        return out;
    }
    // Where the scene point is drawn, relative to the view's centre.
    void offCentre(const RtPoint& p, int& dx, int& dy)
    {
        int x = -1000, y = -1000;
        windowPoint(p, x, y);
        dx = x - scene().area.width / 2;
        dy = y - scene().area.height / 2;
    }

    RtTest::TempDir dir{"view3dtools"};
};

TEST_F(View3DImplToolsTest, KnownFieldsShowCoordinatesAndDistances)
{
    loadKnowns();
    const struct {
        Ints selected;
        int page;
        Strings texts;  // x, y, z, distance
    } cases[] = {
        {{1, 2}, Page::DistancePage, {"", "", "", "100"}},
        {{2, 3}, Page::DistancePage, {"", "", "", "50"}},
        // Stored for (5, 1) only: (1, 5) is computed from the positions.
        {{1, 5}, Page::DistancePage, {"", "", "", "50"}},
        // Point 4 lacks z, point 3 every coordinate.
        {{3, 4}, Page::DistancePage, {"", "", "", ""}},
        {{2}, Page::CoordinatesPage, {"100", "0", "0", ""}},
        {{4}, Page::CoordinatesPage, {"", "", "", ""}},
        {{1, 2, 3}, Page::EmptyPage, {"", "", "", ""}},
        {{}, Page::EmptyPage, {"", "", "", ""}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::PrintToString(k.selected));
        for (RtStr& t : knownFields().texts)
            t = "";
        core().log.clear();
        selectKnowns(k.selected);
        EXPECT_EQ(knownFields().page, k.page);
        EXPECT_EQ(fieldTexts(), k.texts);
        // The main drawable highlights the same points; the view redraws.
        EXPECT_EQ(Ints(core().mainDrawable->selectedKnownIds.data,
                       core().mainDrawable->selectedKnownIds.data + core().mainDrawable->selectedKnownIds.count),
                  k.selected);
        EXPECT_EQ(core().log.count("redrawScene"), 1);
    }

    float d = 0;
    EXPECT_TRUE(core().knownDistance(5, 1, &d));
    EXPECT_EQ(d, 7.0f);
    RtPoint p;
    EXPECT_FALSE(core().knownPointPosition(4, &p));
    EXPECT_FALSE(core().knownPointCoordinate(1, 3, &d));

    // The front ends' name for the refresh.
    knownFields().page = -1;
    core().updateKnownProperties();
    EXPECT_EQ(knownFields().page, Page::EmptyPage);
}

TEST_F(View3DImplToolsTest, AimAtSelectedOnKnownsAimsAtTheCompletePoints)
{
    loadKnowns();
    scene().setCenter(0, 0, 0);
    scene().setSize(400, 300, 3000);
    core().widgets_.tabs.current = 1;
    int dx, dy;

    // 2 is complete, 3 is not: the view aims at 2 alone.
    selectKnowns({2, 3});
    core().aimAtSelectedCommand();
    EXPECT_NEAR(scene().rotationCenter().x, 100.0f, 1e-3f);
    offCentre(RtPoint(100, 0, 0), dx, dy);
    EXPECT_LE(std::abs(dx) + std::abs(dy), 2);

    // 1 and 2: their mean.
    selectKnowns({1, 2});
    core().aimAtSelectedCommand();
    EXPECT_NEAR(scene().rotationCenter().x, 50.0f, 1e-3f);
    offCentre(RtPoint(50, 0, 0), dx, dy);
    EXPECT_LE(std::abs(dx) + std::abs(dy), 2);

    // Nothing known: nothing happens.
    selectKnowns({3, 4});
    core().log.clear();
    core().aimAtSelectedCommand();
    EXPECT_NEAR(scene().rotationCenter().x, 50.0f, 1e-3f);
    EXPECT_EQ(core().log.count("redrawScene"), 0);
}

TEST_F(View3DImplToolsTest, AimingAtCamerasCentresTheirGlyphs)
{
    load({NewCamera(1, -300, 0), NewCamera(2, 300, 0), NewCamera(3, 300, 200)});
    scene().setCenter(0, 0, 0);
    scene().setSize(400, 300, 4000);
    int dx, dy;

    // Nothing selected: Aim At Selected does nothing.
    const RtPoint before = scene().rotationCenter();
    core().aimAtSelectedCommand();
    EXPECT_EQ(scene().rotationCenter().x, before.x);

    // The centre of the selection's current camera glyph.
    selectInList({3});
    core().aimAtSelectedCommand();
    const RtPoint atThree = scene().rotationCenter();
    EXPECT_NEAR(atThree.x, 300.0f, 1e-2f);
    EXPECT_NEAR(atThree.y, 200.0f, 1e-2f);
    offCentre(atThree, dx, dy);
    EXPECT_LE(std::abs(dx) + std::abs(dy), 2);

    // Aim At Center: the mean of all camera glyphs, whatever is selected.
    core().aimAtCenterCommand();
    const RtPoint all = scene().rotationCenter();
    EXPECT_NEAR(all.x, 100.0f, 1e-2f);
    EXPECT_NEAR(all.y, 200.0f / 3.0f, 1e-2f);
    EXPECT_NEAR(all.z, atThree.z, 1e-2f);
    offCentre(all, dx, dy);
    EXPECT_LE(std::abs(dx) + std::abs(dy), 2);
}

TEST_F(View3DImplToolsTest, LatticeWindowAndDrawableFollowTheWindow)
{
    FakeLatticeWindow& window = core().widgets_.latticeWindow;
    core().visibilityLatticeCommand();
    EXPECT_EQ(window.client, &core().latticeClient);
    EXPECT_EQ(core().log.count("createVisibilityLatticeWindow"), 1);
    EXPECT_EQ(core().log.count("latticeWindow.show"), 1);
    EXPECT_EQ(FakeText(window.texts[VisibilityLatticeWindow::DivsX]), "10");
    core().visibilityLatticeCommand();
    EXPECT_EQ(core().log.count("createVisibilityLatticeWindow"), 1);
    EXPECT_EQ(core().log.count("latticeWindow.show"), 2);

    // Switched on: shown with the settings it had; a change while on is
    // taken at once; switched off: gone.
    window.settings.divsX = 4;
    window.enabled = true;
    core().latticeChanged();
    EXPECT_TRUE(core().latticeShown);
    EXPECT_TRUE(scene().hasDrawable(&core().latticeDrawable));
    EXPECT_EQ(core().latticeDrawable.settings.divsX, 10);
    window.settings.divsX = 6;
    core().latticeChanged();
    EXPECT_EQ(core().latticeDrawable.settings.divsX, 6);
    window.enabled = false;
    core().latticeChanged();
    EXPECT_FALSE(core().latticeShown);
    EXPECT_FALSE(scene().hasDrawable(&core().latticeDrawable));
    EXPECT_EQ(core().latticeDrawable.settings.divsX, 6);
    EXPECT_EQ(core().log.count("redrawScene"), 3);
}

TEST_F(View3DImplToolsTest, FloorVersionAndChanges)
{
    core().floorCommand();
    core().floorCommand();
    EXPECT_EQ(core().log.count("createFloorDialog"), 1);
    EXPECT_EQ(core().log.matching("floorDialog."),
              (Strings{"floorDialog.setFromFloor", "floorDialog.show", "floorDialog.setFromFloor", "floorDialog.show"}));

    core().log.clear();
    core().versionCommand();
    const std::string banner = FakeText(ViewerVersionBanner());
    EXPECT_EQ(banner.compare(0, 25, "StageMap version 0.17.5\n\n"), 0);
    EXPECT_EQ(core().log.take(), Strings{"showInformation 80 " + banner});

    core().changesCommand();
    EXPECT_EQ(core().log.take(), Strings{"showChangesDialog"});
}

}  // namespace
