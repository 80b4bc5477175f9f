// The Edit commands, the camera selection and the undo history through the
// fake front end: property edits with undo and redo, names, Cut, Copy,
// Paste, Add and Move, and the selection shared by list, scene and fields.
#include <algorithm>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/tests/RagTestSceneManip.h"
#include "base/tests/RtTestSupport.h"
#include "graphics/tests/RgTestGlxArea.h"
#include "viewer/MainDrawable.h"
#include "viewer/View3DImpl.h"
#include "viewer/ViewerMenuTables.h"
#include "viewer/tests/EditTestSupport.h"

namespace {

using Ints = std::vector<int>;
using Field = CameraPropertyWidgets;

class View3DImplEditTest : public ViewerTest::EditTest {
};

using ViewerTest::Data;
using ViewerTest::NewCamera;

TEST_F(View3DImplEditTest, PropertyEditOfTwoCamerasIsUndoneAndRedoneAsOneStep)
{
    load({NewCamera(1, 0, 0), NewCamera(2, 50, 0), NewCamera(3, -50, 0)});
    EXPECT_FALSE(undoItem().enabled);
    selectInList({1, 2});
    EXPECT_EQ(selection(), (Ints{1, 2}));

    fields().userEdit(Field::TX, "100", true);
    EXPECT_NEAR(tx(1), 100.0f, 1e-3f);
    EXPECT_NEAR(tx(2), 100.0f, 1e-3f);
    EXPECT_NEAR(tx(3), -50.0f, 1e-3f);
    EXPECT_EQ(FakeText(undoItem().text), "Undo Change TX");
    EXPECT_TRUE(undoItem().enabled);
    EXPECT_EQ(FakeText(redoItem().text), "Redo");
    EXPECT_FALSE(redoItem().enabled);
    // The glyphs follow: body 1 is driven by variables 1 to 6.
    EXPECT_NEAR(scene().frameData()->sysVar(1), 100.0f, 1e-3f);

    core().undoCommand();
    EXPECT_NEAR(tx(1), 0.0f, 1e-3f);
    EXPECT_NEAR(tx(2), 50.0f, 1e-3f);
    EXPECT_NEAR(tx(3), -50.0f, 1e-3f);
    EXPECT_EQ(FakeText(undoItem().text), "Undo");
    EXPECT_FALSE(undoItem().enabled);
    EXPECT_EQ(FakeText(redoItem().text), "Redo Change TX");
    EXPECT_TRUE(redoItem().enabled);
    EXPECT_NEAR(scene().frameData()->sysVar(1), 0.0f, 1e-3f);
    // The fields show the restored values: they differ, so TX is blank.
    EXPECT_EQ(FakeText(fields().texts[Field::TX]), "");

    // Undo with nothing to undo changes nothing.
    core().undoCommand();
    EXPECT_NEAR(tx(2), 50.0f, 1e-3f);

    core().redoCommand();
    EXPECT_NEAR(tx(1), 100.0f, 1e-3f);
    EXPECT_NEAR(tx(2), 100.0f, 1e-3f);
    EXPECT_EQ(FakeText(undoItem().text), "Undo Change TX");
    EXPECT_FALSE(redoItem().enabled);
    EXPECT_EQ(FakeText(fields().texts[Field::TX]), "100.00");

    // Two steps, undone one at a time; a new edit after an undo drops the
    // step that was undone.
    fields().userEdit(Field::TY, "7", true);
    EXPECT_EQ(FakeText(undoItem().text), "Undo Change TY");
    core().undoCommand();
    EXPECT_EQ(FakeText(undoItem().text), "Undo Change TX");
    EXPECT_EQ(FakeText(redoItem().text), "Redo Change TY");
    fields().userEdit(Field::TZ, "300", true);
    EXPECT_EQ(core().commandStack.count(), 2);
    EXPECT_FALSE(redoItem().enabled);
    core().undoCommand();
    core().undoCommand();
    EXPECT_NEAR(tx(1), 0.0f, 1e-3f);
    EXPECT_NEAR(core().findCamera(1)->pose.translation().z, 500.0f, 1e-3f);
    EXPECT_FALSE(undoItem().enabled);
}

TEST_F(View3DImplEditTest, OnlyValidPropertyTextsAreApplied)
{
    load({NewCamera(1, 0, 0)});
    selectInList({1});
    const float before = fovX(1);
    const struct {
        const char* text;
        bool applied;
    } cases[] = {{"abc", false}, {"200", false}, {"", false}, {"0.5", false}, {"179", true}, {"1", true}};
    int steps = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        const float was = fovX(1);
        fields().userEdit(Field::FovX, k.text, false);
        steps += k.applied;
        EXPECT_EQ(core().commandStack.count(), steps);
        if (k.applied) {
            EXPECT_NEAR(fovX(1), std::stof(k.text), 0.01f);
            EXPECT_EQ(FakeText(undoItem().text), "Undo Change FOV X");
        } else {
            EXPECT_NEAR(fovX(1), was, 1e-4f);
        }
    }
    EXPECT_NE(before, fovX(1));

    // Typed character by character: each text is a step of its own.
    fields().userEdit(Field::FovX, "4", false);
    fields().userEdit(Field::FovX, "45", true);
    EXPECT_EQ(core().commandStack.count(), steps + 2);
    EXPECT_NEAR(fovX(1), 45.0f, 0.01f);
    core().undoCommand();
    EXPECT_NEAR(fovX(1), 4.0f, 0.01f);
}

TEST_F(View3DImplEditTest, NamesTheCurrentCameraWithoutAnUndoStep)
{
    load({NewCamera(1, 0, 0, "top"), NewCamera(3, 50, 0, "left")});
    // Without a current camera nothing is renamed.
    fields().userEdit(Field::Name, "lost", true);
    EXPECT_EQ(FakeText(core().findCamera(1)->extras.name), "top");
    EXPECT_EQ(FakeText(core().findCamera(3)->extras.name), "left");

    selectInList({3});
    const struct {
        const char* typed;
        const char* name;
        const char* item;
    } cases[] = {{"  front 2 ", "front 2", "Camera 3 (front 2)"}, {"   ", "(null)", "Camera 3"},
                 {"", "(null)", "Camera 3"}, {"100%", "100%", "Camera 3 (100%)"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        fields().userEdit(Field::Name, k.typed, true);
        EXPECT_EQ(FakeText(core().findCamera(3)->extras.name), k.name);
        EXPECT_EQ(FakeText(list().itemText(Data(3))), k.item);
        EXPECT_EQ(FakeText(core().findCamera(1)->extras.name), "top");
        EXPECT_EQ(core().commandStack.count(), 0);
    }
    // The name took its place in the base state: a later edit's undo keeps it.
    fields().userEdit(Field::TX, "20", true);
    core().undoCommand();
    EXPECT_EQ(FakeText(core().findCamera(3)->extras.name), "100%");
}

// The undo states hold the names: a rename between two steps goes back
// with the earlier step, and the list and the reference links show it.
TEST_F(View3DImplEditTest, ARenameBetweenStepsIsUndoneWithTheListAndLinks)
{
    load({NewCamera(1, 0, 0, "top"), NewCamera(3, 50, 0, "left")});
    core().referenceCameras.append(NewCamera(1, 0, 10, "front"));
    core().updateReferenceLinks();
    selectInList({3});
    fields().userEdit(Field::TX, "20", true);
    fields().userEdit(Field::Name, "front", true);
    fields().userEdit(Field::TY, "30", true);
    EXPECT_EQ(core().mainDrawable->connections.count, 1);

    const struct {
        void (View3D::View3DImpl::*command)();
        const char* name;
        const char* item;
        int connections;
    } steps[] = {{&View3D::View3DImpl::undoCommand, "left", "Camera 3 (left)", 0},
                 {&View3D::View3DImpl::undoCommand, "left", "Camera 3 (left)", 0},
                 {&View3D::View3DImpl::redoCommand, "left", "Camera 3 (left)", 0},
                 {&View3D::View3DImpl::redoCommand, "front", "Camera 3 (front)", 1}};
    for (size_t k = 0; k < sizeof steps / sizeof steps[0]; ++k) {
        SCOPED_TRACE(k);
        const auto& step = steps[k];
        (core().*step.command)();
        EXPECT_EQ(FakeText(core().findCamera(3)->extras.name), step.name);
        EXPECT_EQ(FakeText(list().itemText(Data(3))), step.item);
        EXPECT_EQ(FakeText(fields().texts[Field::Name]), step.name);
        EXPECT_EQ(core().mainDrawable->connections.count, step.connections);
        EXPECT_EQ(listSelectedIds(), (Ints{3}));
    }
    EXPECT_EQ(FakeText(list().itemText(Data(1))), "Camera 1 (top)");
}

// A command may change the cameras after emptying the history (opening a
// calibration does): the first edit's undo still goes back to them.
TEST_F(View3DImplEditTest, HistoryStartsFromTheCamerasBeforeItsFirstStep)
{
    load({NewCamera(1, 0, 0), NewCamera(2, 50, 0)});
    core().clearUndoHistory();
    core().cameras.append(NewCamera(3, 70, 0));
    core().findCamera(1)->setTranslation(RtPoint(-5, 0, 500));
    core().rebuildCameraBodies();
    core().cameras.updateGlyphAnimation(scene());
    core().setSelection(RtDArray<int>({3, 1}));

    fields().userEdit(Field::TX, "10", true);
    EXPECT_NEAR(tx(3), 10.0f, 1e-3f);
    core().undoCommand();
    EXPECT_NEAR(tx(3), 70.0f, 1e-3f);
    EXPECT_NEAR(tx(1), -5.0f, 1e-3f);
    core().redoCommand();
    EXPECT_NEAR(tx(1), 10.0f, 1e-3f);
}

TEST_F(View3DImplEditTest, CutCopyAndPaste)
{
    loadFive();
    selectInList({2, 5});
    fields().userEdit(Field::TX, "-30", true);
    ASSERT_TRUE(undoItem().enabled);

    core().cutCommand();
    ASSERT_EQ(core().clipboard.count, 2);
    EXPECT_EQ(core().clipboard[0]->id, 2);
    EXPECT_EQ(core().clipboard[1]->id, 5);
    EXPECT_NEAR(core().clipboard[0]->pose.translation().x, -30.0f, 1e-3f);
    EXPECT_EQ(cameraIds(), (Ints{1, 3, 4}));
    EXPECT_EQ(listIds(), (Ints{1, 3, 4}));
    EXPECT_EQ(bodyIds(), (Ints{1, 3, 4}));
    EXPECT_TRUE(selection().empty());
    EXPECT_TRUE(listSelectedIds().empty());
    EXPECT_FALSE(scene().hasSelection());
    EXPECT_TRUE(core().mainDrawable->selectedCameraIds.count == 0);
    EXPECT_FALSE(undoItem().enabled);
    EXPECT_FALSE(redoItem().enabled);
    EXPECT_FALSE(core().widgets_.propertiesForm.visible);

    // Ids 2 and 5 are free again: the copies keep them and are selected.
    core().pasteCommand();
    EXPECT_EQ(cameraIds(), (Ints{1, 3, 4, 2, 5}));
    EXPECT_EQ(listIds(), (Ints{1, 3, 4, 2, 5}));
    EXPECT_EQ(selection(), (Ints{2, 5}));
    EXPECT_EQ(listSelectedIds(), (Ints{2, 5}));
    EXPECT_EQ(sceneSelectedIds(), (Ints{2, 5}));
    EXPECT_EQ(bodyIds(), (Ints{1, 2, 3, 4, 5}));
    EXPECT_EQ(core().clipboard.count, 2);

    // Again: the ids clash and the copies take new ones above the largest.
    core().pasteCommand();
    EXPECT_EQ(cameraIds(), (Ints{1, 3, 4, 2, 5, 6, 7}));
    EXPECT_EQ(selection(), (Ints{6, 7}));
    EXPECT_EQ(FakeText(list().itemText(Data(7))), "Camera 7");
    EXPECT_NEAR(tx(6), -30.0f, 1e-3f);
    EXPECT_NEAR(tx(7), -30.0f, 1e-3f);
    EXPECT_NEAR(tx(1), 100.0f, 1e-3f);

    // The history starts afresh from the pasted cameras.
    fields().userEdit(Field::TX, "9", true);
    EXPECT_NEAR(tx(6), 9.0f, 1e-3f);
    EXPECT_NEAR(tx(7), 9.0f, 1e-3f);
    core().undoCommand();
    EXPECT_NEAR(tx(6), -30.0f, 1e-3f);
    EXPECT_NEAR(tx(7), -30.0f, 1e-3f);

    // Copy keeps the cameras and the history, and replaces the clipboard.
    core().redoCommand();
    selectInList({1});
    core().copyCommand();
    selectInList({3, 4});
    core().copyCommand();
    ASSERT_EQ(core().clipboard.count, 2);
    EXPECT_EQ(core().clipboard[0]->id, 3);
    EXPECT_EQ(core().clipboard[1]->id, 4);
    EXPECT_EQ(cameraIds().size(), 7u);
    EXPECT_EQ(FakeText(undoItem().text), "Undo Change TX");
}

TEST_F(View3DImplEditTest, MovesTheSelectedCamerasInTheList)
{
    const struct {
        const char* what;
        Ints selected;
        int direction;
        Ints order;
    } cases[] = {
        {"up", {2, 3}, CameraListHandler::Up, {2, 3, 1, 4, 5}},
        {"down", {2, 3}, CameraListHandler::Down, {1, 4, 2, 3, 5}},
        {"apart, down", {1, 3}, CameraListHandler::Down, {2, 1, 4, 3, 5}},
        // A camera at the end stays, and the selected one behind it too.
        {"first stays", {1, 3}, CameraListHandler::Up, {1, 3, 2, 4, 5}},
        {"block at the top", {1, 2}, CameraListHandler::Up, {1, 2, 3, 4, 5}},
        {"block at the bottom", {4, 5}, CameraListHandler::Down, {1, 2, 3, 4, 5}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        DeleteCameras(core().cameras);
        list().items.clear();
        loadFive();
        selectInList(k.selected);
        fields().userEdit(Field::TX, "1", true);

        static_cast<CameraListHandler&>(core().cameraListHandler).moveCameras(k.direction);
        EXPECT_EQ(cameraIds(), k.order);
        EXPECT_EQ(listIds(), k.order);
        EXPECT_EQ(selection(), k.selected);
        EXPECT_EQ(listSelectedIds().size(), k.selected.size());
        EXPECT_EQ(sceneSelectedIds(), k.selected);
        EXPECT_FALSE(undoItem().enabled);
        // Each glyph is still posed at its camera.
        for (int i = 0; i < core().cameras.count; ++i) {
            const int id = core().cameras[i]->id;
            EXPECT_NEAR(scene().frameData()->sysVar(6 * i + 1), tx(id), 1e-3f) << id;
        }
    }
}

TEST_F(View3DImplEditTest, MoveArrowsOfferOnlyWhatMovesEveryCamera)
{
    loadFive();
    const struct {
        Ints selected;
        int state;
    } cases[] = {
        {{}, 3}, {{1}, 1}, {{5}, 0}, {{2, 4}, 2}, {{1, 5}, 3}, {{1, 2, 3, 4, 5}, 3},
    };
    for (const auto& k : cases) {
        selectInList(k.selected);
        EXPECT_EQ(core().cameraMoveState(), k.state) << k.selected.size();
    }
}

TEST_F(View3DImplEditTest, AddsACameraAtTheView)
{
    load({NewCamera(1, 0, 0)});
    selectInList({1});
    fields().userEdit(Field::TX, "5", true);
    scene().setCenter(0, 0, 400);
    RtCoordSystem eye;
    scene().viewCameraMatrix(eye);

    static_cast<CameraListHandler&>(core().cameraListHandler).addCamera();
    EXPECT_EQ(cameraIds(), (Ints{1, 2}));
    EXPECT_EQ(selection(), (Ints{2}));
    EXPECT_EQ(listSelectedIds(), (Ints{2}));
    EXPECT_EQ(core().log.count("cameraList.scrollToSelection"), 1);
    EXPECT_FALSE(undoItem().enabled);
    const RtPoint at = core().findCamera(2)->pose.translation();
    EXPECT_NEAR(at.x, eye.translation().x, 0.05f);
    EXPECT_NEAR(at.y, eye.translation().y, 0.05f);
    EXPECT_NEAR(at.z, eye.translation().z, 0.05f);
    EXPECT_NEAR(fovX(2), 45.0f, 0.05f);
    EXPECT_EQ(bodyIds(), (Ints{1, 2}));
}

// Selections from the list, the scene and the commands meet in the list,
// the scene's bodies, the main drawable and the fields.
TEST_F(View3DImplEditTest, SelectionIsSharedByListSceneAndFields)
{
    loadFive();
    selectInList({4, 2});
    EXPECT_EQ(sceneSelectedIds(), (Ints{2, 4}));
    ASSERT_NE(scene().currentBody(), nullptr);
    // The list reports its selection in list order: 4 is selected last.
    EXPECT_EQ(scene().currentBody()->id(), 4);
    EXPECT_EQ(core().currentCameraId(), 4);
    EXPECT_EQ(core().mainDrawable->selectedCameraIds.count, 2);
    EXPECT_TRUE(core().widgets_.propertiesForm.visible);

    // The current camera leaves the selection while another one stays.
    selectInList({2, 5});
    EXPECT_EQ(sceneSelectedIds(), (Ints{2, 5}));
    ASSERT_NE(scene().currentBody(), nullptr);
    EXPECT_EQ(core().currentCameraId(), 5);

    selectInList({4});
    EXPECT_EQ(sceneSelectedIds(), (Ints{4}));
    EXPECT_EQ(FakeText(fields().texts[Field::TX]), "400.00");

    // The user picks camera 3's glyph in the view with a middle click just
    // inside its pyramid, below its eye.
    scene().setCenter(300, 0, 400);
    scene().setSize(1200, 1200, 3600);
    core().drawNow();
    core().widgets_.tabs.current = 1;
    const RtPoint inside = core().findCamera(3)->pose.translation() + RtPoint(4, 3, -20);
    int x = 0, y = 0;
    ASSERT_TRUE(windowPoint(inside, x, y));
    scene().click(RagSceneManip::MiddleButton, 0, x, y);
    EXPECT_EQ(selection(), (Ints{3}));
    EXPECT_EQ(listSelectedIds(), (Ints{3}));
    EXPECT_EQ(sceneSelectedIds(), (Ints{3}));
    EXPECT_EQ(FakeText(core().widgets_.tabs.currentTabName()), "Cameras");
    EXPECT_EQ(FakeText(fields().texts[Field::TX]), "300.00");
    EXPECT_EQ(core().mainDrawable->selectedCameraIds.count, 1);

    // A reference glyph picked in the view is no camera of the selection.
    Camera* reference = NewCamera(7, -400, 0);
    core().referenceCameras.append(reference);
    core().rebuildReferenceBodies();
    core().drawNow();
    ASSERT_TRUE(windowPoint(reference->pose.translation() + RtPoint(4, 3, -20), x, y));
    scene().click(RagSceneManip::MiddleButton, 0, x, y);
    EXPECT_TRUE(selection().empty());
    EXPECT_TRUE(listSelectedIds().empty());
}

TEST_F(View3DImplEditTest, EditMenuTableRunsTheCommands)
{
    loadFive();
    selectInList({1});
    fields().userEdit(Field::TX, "1", true);
    const RtDArray<BasicMenuCommand<View3D::View3DImpl>>& menu = ViewerEditMenu<View3D::View3DImpl>();
    ASSERT_EQ(menu.count, 6);
    (core().*(menu[0].command))();
    EXPECT_NEAR(tx(1), 100.0f, 1e-3f);
    (core().*(menu[1].command))();
    EXPECT_NEAR(tx(1), 1.0f, 1e-3f);
    (core().*(menu[3].command))();
    EXPECT_EQ(cameraIds(), (Ints{2, 3, 4, 5}));
    (core().*(menu[5].command))();
    EXPECT_EQ(cameraIds(), (Ints{2, 3, 4, 5, 1}));

    View3D::View3DImpl::BasicMenuWidgets<int*> widgets;
    EXPECT_EQ(widgets.undo, nullptr);
    EXPECT_EQ(widgets.localManipulation, nullptr);
    const View3D::View3DImpl::MenuItemSpec spec{"Local Manipulation",
                                                &View3D::View3DImpl::localManipulationCommand, true};
    EXPECT_TRUE(spec.toggle);
}

}  // namespace
