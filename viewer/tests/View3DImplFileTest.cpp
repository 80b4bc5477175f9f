// The File commands through the fake front end and its scripted dialogs:
// the dialogs' set-up, opening calibrations and reference calibrations,
// known points, imports, exports and saves, and what a failure leaves.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtAppDirs.h"
#include "base/RtFile.h"
#include "base/tests/RtTestSupport.h"
#include "calib/RhCalibParams.h"
#include "graphics/tests/RgTestGlxArea.h"
#include "viewer/MainDrawable.h"
#include "viewer/View3DImpl.h"
#include "viewer/ViewerMenuTables.h"
#include "viewer/tests/EditTestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with this macro, Clang through __has_feature. The name set
// here drops only the time limit of the last test, as instrumented code runs much slower; the time
// is still measured and printed.
#define FILE_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FILE_TEST_SANITIZED 1
#endif
#endif

namespace {

using Ints = std::vector<int>;
using Strings = std::vector<std::string>;
using Field = CameraPropertyWidgets;
using ViewerTest::NewCamera;
using Impl = View3D::View3DImpl;

// The expectations rely on a null string coming out as "(null)", which keeps it apart from an
// empty one.
std::string Text(const RtStr& s)
{
    return FakeText(s);
}

// Adds a directory for the test's files to the edit fixture, and helpers that run a command the
// way a user would: the answer to the dialog is queued first, then the command is called and the
// fake widgets are read.
class View3DImplFileTest : public ViewerTest::EditTest {
public:
    void SetUp() override
    {
        EditTest::SetUp();
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on to
        // write into a directory that could not be made.
        ASSERT_TRUE(dir.ok());
    }

    std::string file(const char* name) const { return dir.file(name); }

    // A calibration of cameras 100 apart along x, named as given (null
    // for none).
    std::string writeCalibration(const char* name, std::vector<const char*> names)
    {
        // Ids count from 1 and x from 0: three names give cameras 1, 2 and 3 at x = 0, 100 and
        // 200. Tests compare with these positions after opening the file.
        Cameras made;
        for (size_t i = 0; i < names.size(); ++i)
            made.append(NewCamera(int(i) + 1, 100.0f * float(i), 0, names[i]));
        const std::string path = file(name);
        made.saveCalibration(path.c_str());
        DeleteCameras(made);
        // The message is built only when the check fails, so index 0 is not taken from an empty
        // list.
        EXPECT_FALSE(RtGlobalStatus.hasRecords()) << RtTest::messages(RtGlobalStatus)[0];
        return path;
    }
    // The user picks File > item and confirms the path in its dialog.
    void choose(void (Impl::*command)(), const std::string& path)
    {
        // The path has to be queued before the command runs, because the fake dialog answers from
        // scriptedPaths while the command is still executing. A null string in the queue is a
        // cancelled dialog.
        core().scriptedPaths.push_back(path.c_str());
        (core().*command)();
    }
    Strings listTexts() { return list().texts(); }
    Strings knownTexts() { return core().widgets_.knownsList_.items.texts(); }
    std::string tab() { return Text(core().widgets_.tabs.currentTabName()); }
    std::string title() { return Text(core().widgets_.title); }
    // Camera 1 gets a TX edit, leaving one undo step.
    void editOnce()
    {
        // The edit goes to the selected cameras, so the selection comes first. It also replaces
        // whatever was selected before; a test that needs another selection has to make it after
        // this call.
        selectInList({1});
        fields().userEdit(Field::TX, "-7", true);
        ASSERT_TRUE(undoItem().enabled);
    }

    // gtest builds a new fixture object for each test, so files written by one test are not looked
    // up through another's directory object.
    RtTest::TempDir dir{"view3dfile"};
};

TEST_F(View3DImplFileTest, DialogSpecsByKindAndAction)
{
    const std::string calib = Text(RtAppCalibDir()), volume = Text(RtAppVolumeDir()),
                      anim = Text(RtAppAnimDir());
    // The kind chooses directory, pattern and the noun of the title, the action its verb. The last
    // two rows go outside the known values: kind 7 has no directory or pattern and its title stops
    // after "Open ", while action 5 keeps what kind 1 gives and only lacks a title.
    const struct {
        int kind, action;
        std::string directory;
        const char* pattern;
        const char* title;
        bool forSaving;
    } cases[] = {
        {1, 1, calib, "*.cal", "Open Calibration", false},
        {2, 1, volume, "*", "Open Calib Params", false},
        {1, 2, calib, "*.cal", "Save Calibration As", true},
        {1, 3, calib, "*.cal", "Import Calibration", false},
        {3, 3, calib, "*.csf", "Import Camera Set", false},
        {3, 4, calib, "*.csf", "Export Camera Set", true},
        {4, 3, calib, "*.cpf", "Import Camera Params", false},
        {4, 4, calib, "*.cpf", "Export Camera Params", true},
        {5, 1, anim, "*.anm", "Open Animation", false},
        {6, 1, calib, "*.cal", "Open Reference Calibration", false},
        {7, 1, "(null)", "(null)", "Open ", false},
        {1, 5, calib, "*.cal", "(null)", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.kind) + " " + std::to_string(k.action));
        const FileDialogSpec spec = core().fileDialogSpec(k.kind, k.action);
        EXPECT_EQ(Text(spec.directory), k.directory);
        EXPECT_EQ(Text(spec.pattern), k.pattern);
        EXPECT_EQ(Text(spec.title), k.title);
        EXPECT_EQ(spec.forSaving, k.forSaving);
    }

    // The reference dialog starts where the last reference or the
    // calibration came from.
    const struct {
        const char* reference;
        const char* calibration;
        std::string directory;
    } reference[] = {
        {"/r/old/ref.cal", "/d/setup.cal", "/r/old"},
        {nullptr, "/d/setup.cal", "/d"},
        {"ref.cal", "/d/setup.cal", calib},
        {nullptr, nullptr, calib},
    };
    // The reference path is asked first, then the calibration path, then the calibration
    // directory. A reference path without a directory part, "ref.cal", still wins over the
    // calibration: it leads to the calibration directory and not to /d.
    for (const auto& k : reference) {
        SCOPED_TRACE(k.directory);
        core().referenceCalibrationPath = k.reference ? RtStr(k.reference) : RtStr();
        core().calibrationPath = k.calibration ? RtStr(k.calibration) : RtStr();
        EXPECT_EQ(Text(core().fileDialogSpec(6, 1).directory), k.directory);
    }
}

TEST_F(View3DImplFileTest, OpenCalibrationReplacesCamerasSelectionAndHistory)
{
    // Everything that opening has to replace or keep is set up first: cameras, an undo step, a
    // selection, a clipboard, another tab and an old reference path. Otherwise the checks after it
    // would hold for an untouched viewer too.
    loadFive();
    editOnce();
    // This follows editOnce, which leaves camera 1 selected.
    selectInList({2, 4});
    core().copyCameras();
    ASSERT_EQ(core().clipboard.count, 2);
    core().widgets_.tabs.current = 1;
    core().referenceCalibrationPath = "/old/ref.cal";

    const std::string path = writeCalibration("three.cal", {"left", nullptr, "right"});
    // The path chosen below goes through sub and back with "..", which the file system resolves
    // only if sub exists. Title and calibrationPath are then expected in the short form, without
    // the detour.
    mkdir(file("sub").c_str(), 0755);
    core().log.clear();
    choose(&Impl::openCalibrationCommand, file("sub") + "/../three.cal");

    // The log line holds the kind, the action and the path the dialog starts from. That path is
    // null here because loadFive brings cameras but no calibration file.
    EXPECT_EQ(core().log.matching("runFileDialog"), Strings{"runFileDialog 1 1 (null)"});
    EXPECT_EQ(cameraIds(), (Ints{1, 2, 3}));
    EXPECT_EQ(listTexts(), (Strings{"Camera 1 (left)", "Camera 2", "Camera 3 (right)"}));
    EXPECT_TRUE(selection().empty());
    EXPECT_TRUE(listSelectedIds().empty());
    EXPECT_TRUE(sceneSelectedIds().empty());
    EXPECT_EQ(bodyIds(), (Ints{1, 2, 3}));
    EXPECT_EQ(Text(undoItem().text), "Undo");
    EXPECT_FALSE(undoItem().enabled);
    EXPECT_EQ(Text(redoItem().text), "Redo");
    EXPECT_FALSE(redoItem().enabled);
    EXPECT_EQ(title(), "StageMap - " + path);
    EXPECT_EQ(Text(core().calibrationPath), path);
    EXPECT_TRUE(core().widgets_.saveCalibrationEnabled);
    EXPECT_EQ(tab(), "Cameras");
    // No reference cameras: the reference path is forgotten; the clipboard
    // stays.
    EXPECT_TRUE(core().referenceCalibrationPath.isNull());
    EXPECT_EQ(core().clipboard.count, 2);
    EXPECT_TRUE(core().widgets_.statusDialogs.empty());
    // The glyph of camera 3 stands at its camera.
    EXPECT_NEAR(scene().frameData()->sysVar(13), 200.0f, 1e-3f);

    // The history starts from the new cameras.
    editOnce();
    // Camera 1 of loadFive stood at x = 100 and that of the file stands at 0, so 0 after the undo
    // shows that the base state was taken from the file.
    core().undoCommand();
    EXPECT_NEAR(tx(1), 0.0f, 1e-3f);
    EXPECT_NEAR(tx(3), 200.0f, 1e-3f);

    // The next dialog starts at the calibration.
    core().log.clear();
    // The null answer cancels the dialog; only the path it was started with matters here.
    core().scriptedPaths.push_back(RtStr());
    core().openCalibrationCommand();
    EXPECT_EQ(core().log.matching("runFileDialog"), Strings{"runFileDialog 1 1 " + path});
}

TEST_F(View3DImplFileTest, AFileThatDoesNotOpenChangesNothing)
{
    const std::string good = writeCalibration("good.cal", {"a", "b"});
    core().openCalibration(good.c_str());
    editOnce();
    // The header is valid and the text breaks off inside the DLT block, so reading fails only
    // after a camera has been begun. The cameras in the viewer must not be given up before the
    // whole file has been read.
    RtTest::writeFile(file("bad.cal"), "Ryn Camera Calibration File\nv1.00\nCAMERA {\n  DLT {\n    1 2\n");
    RtTest::writeFile(file("other.txt"), "Something else\nv1.00\n");
    // A plain open for reading waits on a FIFO until someone opens it for writing. Nobody does
    // here, so a loader that tried it would hang the test.
    mkfifo(file("fifo.cal").c_str(), 0600);

    for (const char* name : {"bad.cal", "other.txt", "fifo.cal", "missing.cal", ""}) {
        SCOPED_TRACE(name);
        // Emptied in each round, so that the error found afterwards belongs to this file and not
        // to the one before.
        RtGlobalStatus.clear();
        // "" stands for no name at all.
        core().openCalibration(*name ? file(name).c_str() : nullptr);
        EXPECT_TRUE(RtGlobalStatus.newestIsError());
        EXPECT_EQ(cameraIds(), (Ints{1, 2}));
        EXPECT_EQ(listTexts(), (Strings{"Camera 1 (a)", "Camera 2 (b)"}));
        EXPECT_EQ(selection(), (Ints{1}));
        EXPECT_EQ(title(), "StageMap - " + good);
        EXPECT_EQ(Text(undoItem().text), "Undo Change TX");
        EXPECT_NEAR(tx(1), -7.0f, 1e-3f);
    }

    // Through the dialog the error is shown and the dialog stays open for
    // another choice.
    RtGlobalStatus.clear();
    core().log.clear();
    // The first answer fails and the dialog asks again; the null answer then cancels it and lets
    // the command return. So one error dialog and one cancel are expected.
    core().scriptedPaths = {file("bad.cal").c_str(), RtStr()};
    core().openCalibrationCommand();
    ASSERT_EQ(core().widgets_.statusDialogs.size(), 1u);
    EXPECT_EQ(core().widgets_.statusDialogs[0][0], "Error");
    EXPECT_EQ(core().log.count("dialog cancelled"), 1);
    EXPECT_EQ(cameraIds(), (Ints{1, 2}));
}

// Opens a reference beside an edited calibration, replaces the calibration, tries a bad reference
// and then removes the good one. The undo label is checked after the first step, since loading a
// reference is no edit.
TEST_F(View3DImplFileTest, ReferenceCalibrationComesAndGoesWithoutTouchingTheHistory)
{
    core().openCalibration(writeCalibration("setup.cal", {"a", "b"}).c_str());
    editOnce();
    const std::string reference = writeCalibration("ref.cal", {"b", "spare"});
    core().log.clear();
    choose(&Impl::openReferenceCalibrationCommand, reference);

    EXPECT_EQ(core().log.matching("runFileDialog"), Strings{"runFileDialog 6 1 (null)"});
    EXPECT_EQ(core().referenceCameras.count, 2);
    EXPECT_TRUE(core().widgets_.removeReferenceEnabled);
    EXPECT_EQ(Text(core().referenceCalibrationPath), reference);
    EXPECT_EQ(Text(undoItem().text), "Undo Change TX");
    // Links are made by name. "b" is at index 1 in the calibration and at index 0 in the
    // reference; "a" and "spare" have no partner, which leaves one link.
    ASSERT_EQ(core().mainDrawable->connections.count, 1);
    EXPECT_EQ(core().mainDrawable->connections[0].cameraIndex, 1);
    EXPECT_EQ(core().mainDrawable->connections[0].referenceIndex, 0);
    EXPECT_EQ(Text(core().mainDrawable->referenceLabels[1]), "2 (spare)");

    // A new calibration keeps the reference, linked anew.
    core().openCalibration(writeCalibration("next.cal", {"spare"}).c_str());
    EXPECT_EQ(Text(core().referenceCalibrationPath), reference);
    // The new calibration has only "spare", which is at index 1 of the reference, so the link
    // moves there and the one for "b" is gone.
    ASSERT_EQ(core().mainDrawable->connections.count, 1);
    EXPECT_EQ(core().mainDrawable->connections[0].referenceIndex, 1);

    // A reference that does not read shows its error itself and changes
    // nothing; the chain is left empty, so start-up goes on.
    RtTest::writeFile(file("broken.cal"), "Ryn Camera Calibration File\nv9\n");
    core().log.clear();
    View3D& facade = view;
    facade.openReferenceCalibration(file("broken.cal").c_str());
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    EXPECT_FALSE(RtReportGlobalStatus());
    EXPECT_EQ(core().log.count("showStatus Error"), 1);
    EXPECT_EQ(core().referenceCameras.count, 2);
    EXPECT_EQ(Text(core().referenceCalibrationPath), reference);

    core().removeReferenceCalibrationCommand();
    EXPECT_EQ(core().referenceCameras.count, 0);
    EXPECT_FALSE(core().widgets_.removeReferenceEnabled);
    EXPECT_EQ(core().mainDrawable->connections.count, 0);
    EXPECT_EQ(core().mainDrawable->referenceLabels.count, 0);
    // Both forms of an empty animation pass: no model at all, or a model without a first body.
    EXPECT_TRUE(core().referenceAnim.model() == nullptr || core().referenceAnim.model()->body(1) == nullptr);
    // The path stays for the next dialog.
    EXPECT_EQ(Text(core().fileDialogSpec(6, 1).directory), Text(RtDirName(RtStr(reference.c_str()))));
}

TEST_F(View3DImplFileTest, CalibParamsFillTheKnownsAndAFailedReadAdoptsNothing)
{
    // The leading 3 is the number of points. Seven entries follow, each one param: three
    // coordinates for point 1, three for point 2 and the distance from 2 to 3. Point 3 has no
    // coordinates and still gets its line in the list.
    RtTest::writeFile(file("knowns.txt"), "3\nx 1 0\ny 1 0\nz 1 0\nx 2 100\ny 2 0\nz 2 0\nd 2 3 50\n");
    choose(&Impl::openCalibParamsCommand, file("knowns.txt"));
    EXPECT_TRUE(core().widgets_.statusDialogs.empty());
    EXPECT_EQ(knownTexts(), (Strings{"Known 1", "Known 2", "Known 3"}));
    EXPECT_EQ(core().log.count("knownsList.updateButtons"), 3);
    EXPECT_EQ(tab(), "Knowns");
    EXPECT_EQ(core().knownPoints.pointCount, 3);
    EXPECT_EQ(core().knownPoints.params.count, 7);
    EXPECT_EQ(core().mainDrawable->knownPoints, &core().knownPoints);
    EXPECT_EQ(Text(core().calibParamsPath), file("knowns.txt"));

    // Another file: the fields leave the points selected in the old list.
    FakeKnownPropertyWidgets& fields = core().widgets_.knownFields;
    // Ids count from 1 and the items from 0. Setting the flags directly does not tell the viewer,
    // so knownsSelectionChanged has to be called after the loop.
    for (int id : {1, 2})
        core().widgets_.knownsList_.items.items[id - 1].selected = true;
    core().knownsSelectionChanged();
    // The file gives no distance between points 1 and 2; the 100 follows from their coordinates,
    // (0, 0, 0) and (100, 0, 0).
    ASSERT_EQ(Text(fields.texts[KnownPropertyWidgets::Distance]), "100");
    choose(&Impl::openCalibParamsCommand, file("knowns.txt"));
    EXPECT_EQ(fields.page, KnownPropertyWidgets::EmptyPage);
    EXPECT_EQ(core().mainDrawable->selectedKnownIds.count, 0);

    // An error after some entries: nothing of the file is taken.
    core().mainDrawable->selectedKnownIds = RtDArray<int>({2});
    // Two readable entries come before the "q" that stops the read. Had they been adopted on the
    // way, there would be 2 points instead of 3 and point 1 would have x = 5, which the checks
    // below would notice.
    RtTest::writeFile(file("broken.txt"), "2\nx 1 5\nd 1 2 1\nq\n");
    for (const char* name : {"broken.txt", "missing.txt"}) {
        SCOPED_TRACE(name);
        RtGlobalStatus.clear();
        core().importCalibParams(file(name).c_str());
        EXPECT_TRUE(RtGlobalStatus.newestIsError());
        EXPECT_EQ(core().knownPoints.pointCount, 3);
        EXPECT_EQ(core().knownPoints.params.count, 7);
        // Starts at a value the file doesn't contain, so a call that leaves x alone cannot pass
        // for the expected 0.
        float x = -1;
        EXPECT_TRUE(core().knownPointCoordinate(1, 0, &x));
        EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(knownTexts(), (Strings{"Known 1", "Known 2", "Known 3"}));
        EXPECT_EQ(Text(core().calibParamsPath), file("knowns.txt"));
        // The selection of known 2, made before the loop, is still there: a failed read doesn't
        // reset the view either.
        EXPECT_EQ(core().mainDrawable->selectedKnownIds.count, 1);
    }
}

TEST_F(View3DImplFileTest, ImportsAddSelectedCamerasAndClearTheHistory)
{
    // Cameras 1 and 2 are in the document; each import brings ids 1 and 2
    // again, which become the next free ones.
    load({NewCamera(1, 0, 0, "one"), NewCamera(2, 50, 0, "two")});
    Cameras made;
    made.append(NewCamera(1, -100, 0, "x"));
    made.append(NewCamera(2, -200, 0, "y"));
    made.writeCameraSet(file("pair.csf").c_str());
    // The last argument is an index, not an id: only the first camera goes into this file, which
    // is why its import adds a single one.
    made.exportCameraParams(file("one.cpf").c_str(), 0);
    DeleteCameras(made);
    const std::string cal = writeCalibration("pair.cal", {"x", "y"});
    ASSERT_FALSE(RtGlobalStatus.hasRecords());

    // One loop serves the three commands; remembered points to the path member that each import
    // has to set. Nothing is reset between the rounds, so the free ids run on: 3 and 4 from the
    // calibration, 5 and 6 from the camera set, 7 from the camera parameters.
    const struct {
        void (Impl::*command)();
        std::string path;
        const char* dialog;
        RtStr Impl::*remembered;
        Ints added;
    } cases[] = {
        {&Impl::importCalibrationCommand, cal, "runFileDialog 1 3 (null)", &Impl::importCalibrationPath, {3, 4}},
        {&Impl::importCameraSetCommand, file("pair.csf"), "runFileDialog 3 3 (null)", &Impl::cameraSetPath, {5, 6}},
        {&Impl::importCameraParamsCommand, file("one.cpf"), "runFileDialog 4 3 (null)", &Impl::cameraParamsPath, {7}},
    };
    Ints expected{1, 2};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.dialog);
        // The import of the round before emptied the history, so each round needs a new step for
        // the check of the undo item to mean something.
        editOnce();
        core().log.clear();
        choose(k.command, k.path);
        EXPECT_EQ(core().log.matching("runFileDialog"), Strings{k.dialog});
        EXPECT_TRUE(core().widgets_.statusDialogs.empty());
        expected.insert(expected.end(), k.added.begin(), k.added.end());
        EXPECT_EQ(cameraIds(), expected);
        EXPECT_EQ(listIds(), expected);
        EXPECT_EQ(selection(), k.added);
        EXPECT_FALSE(undoItem().enabled);
        EXPECT_EQ(Text(core().*k.remembered), k.path);
    }

    // A failed import adds nothing and keeps the history and the path.
    RtTest::writeFile(file("bad.csf"), "not a camera set\n");
    editOnce();
    RtGlobalStatus.clear();
    core().importCameraSet(RtStr(file("bad.csf").c_str()), &RtGlobalStatus);
    EXPECT_TRUE(RtGlobalStatus.newestIsError());
    EXPECT_EQ(cameraIds(), expected);
    EXPECT_TRUE(undoItem().enabled);
    EXPECT_EQ(Text(core().cameraSetPath), file("pair.csf"));
}

TEST_F(View3DImplFileTest, ExportsProposeNamesFromTheCalibration)
{
    const std::string calib = Text(RtAppCalibDir()), volume = Text(RtAppVolumeDir());
    // With no calibration open and nothing exported yet, there is no name to build on and the
    // proposals are the bare directories.
    EXPECT_EQ(Text(core().defaultCameraSetPath()), calib);
    EXPECT_EQ(Text(core().defaultCameraParamsPath()), volume);

    // A calibration /d/setup.cal with camera 4 selected.
    load({NewCamera(4, 0, 0), NewCamera(5, 50, 0)});
    // Only the name is used for the proposals, so the file need not exist.
    core().calibrationPath = "/d/setup.cal";
    selectInList({4});
    // The proposals take the calibration's base name but not its directory /d. For camera
    // parameters the selected camera's id is added, so camera 4, at index 0, gives setup.cam4.cpf.
    EXPECT_EQ(Text(core().defaultCameraSetPath()), Text(RtJoinPath(RtAppCalibDir(), "setup.csf")));
    EXPECT_EQ(Text(core().defaultCameraParamsPath()), Text(RtJoinPath(RtAppVolumeDir(), "setup.cam4.cpf")));
    // The same path put together by plain concatenation: this holds because the volume directory
    // ends in a separator.
    EXPECT_EQ(Text(core().defaultCameraParamsPath()), volume + "setup.cam4.cpf");

    core().log.clear();
    core().scriptedPaths.push_back(file("four.cpf").c_str());
    core().exportCameraParamsCommand();
    EXPECT_EQ(core().log.matching("runFileDialog"), Strings{"runFileDialog 4 4 " + volume + "setup.cam4.cpf"});
    EXPECT_TRUE(RtTest::exists(file("four.cpf")));
    EXPECT_EQ(Text(core().cameraParamsPath), file("four.cpf"));
    // The file holds camera 4: it imports at camera 4's place.
    Cameras back;
    back.importCameraParams(file("four.cpf").c_str());
    ASSERT_EQ(back.count, 1);
    EXPECT_NEAR(back[0]->pose.translation().x, 0.0f, 1e-2f);
    DeleteCameras(back);

    core().log.clear();
    core().scriptedPaths.push_back(file("setup.csf").c_str());
    core().exportCameraSetCommand();
    EXPECT_EQ(core().log.matching("runFileDialog"),
              Strings{"runFileDialog 3 4 " + Text(RtJoinPath(RtAppCalibDir(), "setup.csf"))});
    EXPECT_TRUE(RtTest::exists(file("setup.csf")));
    // After an export the file just written is proposed, no longer a name derived from the
    // calibration.
    EXPECT_EQ(Text(core().defaultCameraSetPath()), file("setup.csf"));

    // Camera params need exactly one selected camera.
    const struct {
        Ints selected;
        const char* message;
    } wrong[] = {{{}, "showError No camera is selected."}, {{4, 5}, "showError Only one camera can be selected."}};
    for (const auto& k : wrong) {
        SCOPED_TRACE(k.message);
        selectInList(k.selected);
        core().log.clear();
        core().exportCameraParamsCommand();
        EXPECT_EQ(core().log.matching("showError"), Strings{k.message});
        // The selection is checked before any dialog opens. No answer is queued here for one.
        EXPECT_EQ(core().log.count("runFileDialog"), 0);
    }
}

TEST_F(View3DImplFileTest, SavesWriteTheCamerasAndKeepTheOldFileOnFailure)
{
    core().openCalibration(writeCalibration("setup.cal", {"a", "b"}).c_str());
    editOnce();
    core().log.clear();
    core().saveCalibrationCommand();
    EXPECT_EQ(core().log.count("showStatus"), 0);
    // Reads into a separate set, so the check sees what reached the file and not the viewer's own
    // cameras.
    Cameras read;
    read.loadCalibration(file("setup.cal").c_str());
    ASSERT_EQ(read.count, 2);
    EXPECT_NEAR(read[0]->pose.translation().x, -7.0f, 1e-2f);
    DeleteCameras(read);

    // Save As takes the path as typed into the title.
    choose(&Impl::saveCalibrationAsCommand, file("copy.cal"));
    EXPECT_EQ(title(), "StageMap - " + file("copy.cal"));
    EXPECT_TRUE(RtTest::exists(file("copy.cal")));

    // Into a directory that does not exist: the error is shown, the path
    // and title stay.
    core().log.clear();
    // The directory "none" is never made, so the first answer fails; the null one ends the dialog,
    // which stays open after an error.
    core().scriptedPaths = {file("none/x.cal").c_str(), RtStr()};
    core().saveCalibrationAsCommand();
    EXPECT_EQ(core().log.count("showStatus Error"), 1);
    EXPECT_EQ(title(), "StageMap - " + file("copy.cal"));

    // A save that fails shows its error and leaves the old file.
    const std::string before = RtTest::readFile(file("copy.cal"));
    // The path is writable and the file exists, so it is the value that makes this save fail. The
    // old content, compared whole, must outlast a failure that comes from the cameras themselves.
    core().findCamera(1)->dlt[0] = std::numeric_limits<float>::quiet_NaN();
    core().log.clear();
    core().saveCalibrationCommand();
    EXPECT_EQ(core().log.count("showStatus Error"), 1);
    EXPECT_EQ(RtTest::readFile(file("copy.cal")), before);
}

// Starts each calibration text built below. The block functions leave it out so that their results
// can be joined in any number, and the moving camera's file has it cut off by length for the same
// reason.
const char* const kCalHeader = "Ryn Camera Calibration File\nv1.00\n";

std::string CameraBlock(const std::string& body)
{
    return "CAMERA {\n" + body + "}\n";
}

// A DLT block of these coefficients at that indent.
std::string DltBlock(const std::vector<const char*>& coefficients, const std::string& indent = "  ")
{
    std::string text = indent + "DLT {\n";
    for (const char* c : coefficients)
        text += indent + "  " + c + "\n";
    return text + indent + "}\n";
}

// Saved files are compared with the read text character by character, so the coefficients are
// spelled just as the writer prints them. Another spelling of the same number would fail the
// tests.
const std::vector<const char*> kFront = {"-9.54055595", "0", "0", "0", "0", "-4.26666641",
                                         "8.53333282", "-34.1333313", "0", "0.0333333313",
                                         "0.0166666657"};
// Eleven zeros stand for a camera without coefficients, an empty slot that keeps its place in the
// file.
const std::vector<const char*> kZero(11, "0");

// The block is nested one level deeper than a camera's own DLT, hence the indent of four spaces;
// its coefficients then stand at six.
std::string FrameBlock(int id)
{
    return "  FRAME {\n    FRAME_ID: " + std::to_string(id) + "\n" + DltBlock(kFront, "    ") + "  }\n";
}

// Save Calibration As and then Save Calibration write the file as before and
// warn of what it does not keep of the cameras as read, one line per
// camera, in camera order.
TEST_F(View3DImplFileTest, SavesWarnOfWhatTheFileDoesNotKeep)
{
    const std::string region =
        "  IMAGE_REGION {\n    LEFT_EDGE_X: 10\n    RIGHT_EDGE_X: 500\n    TOP_EDGE_Y: 20\n"
        "    BOTTOM_EDGE_Y: 430\n  }\n";
    const std::string plain = CameraBlock(DltBlock(kFront));
    const std::string cleared = CameraBlock(DltBlock(kZero));
    // The moving camera's file with its second camera as an empty slot.
    const std::string moving = RtTest::readFile(MOVING_CAL).substr(strlen(kCalHeader));
    // The block of "pan" runs from its own CAMERA line to that of "southwest". Putting the empty
    // slot in its place gives the text expected after a save.
    const size_t pan = moving.find("CAMERA {\n  NAME: pan"), after = moving.find("CAMERA {\n  NAME: southwest");
    ASSERT_NE(after, std::string::npos);
    const std::string movingSaved = moving.substr(0, pan) + cleared + moving.substr(after);
    // A camera with coefficients of its own loses only its frames. One without them is written as
    // an empty slot and loses whatever else it had: frames, distortion, name and image region,
    // named in that order. An empty slot with nothing more to lose gives no warning, and the
    // numbers in the warnings are places in the file, so the third camera stays 3 when the second
    // has no line.
    const struct {
        const char* what;
        std::string read;
        Strings warnings;   // the dialog's lines; none for no dialog
        std::string saved;  // empty: the file as read
    } cases[] = {
        {"a name, k, a distortion and a region",
         CameraBlock("  NAME: north\n" + DltBlock(kFront) + "  K: 0.25\n" + region) +
             CameraBlock(DltBlock(kFront) + "  DISTORTION {\n    RADIAL2: 0.5\n    CENTER_X: 250\n  }\n"),
         {}, ""},
        {"a slot without coefficients or name", cleared + plain, {}, ""},
        {"frames beside the camera's own coefficients",
         CameraBlock("  NAME: pan\n" + DltBlock(kFront) + FrameBlock(1) + FrameBlock(2)) + plain,
         {"Camera 1 (pan): frames are not saved."}, CameraBlock("  NAME: pan\n" + DltBlock(kFront)) + plain},
        {"no coefficients, a name and a region", plain + CameraBlock("  NAME: spare\n" + DltBlock(kZero) + region),
         {"Camera 2 (spare): name and image region are not saved."}, plain + cleared},
        {"no coefficients and k", CameraBlock(DltBlock(kZero) + "  K: 0.1\n"),
         {"Camera 1: distortion is not saved."}, cleared},
        {"two cameras of three",
         CameraBlock("  NAME: a\n" + FrameBlock(3)) + plain + CameraBlock("  NAME: c\n" + DltBlock(kZero) + region),
         {"Camera 1 (a): frames and name are not saved.", "Camera 3 (c): name and image region are not saved."},
         cleared + plain + cleared},
        {"the moving camera", moving, {"Camera 2 (pan): frames, distortion and name are not saved."}, movingSaved},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string read = kCalHeader + k.read;
        RtTest::writeFile(file("read.cal"), read);
        const std::string saved = k.saved.empty() ? read : kCalHeader + k.saved;
        core().openCalibration(file("read.cal").c_str());
        ASSERT_FALSE(RtGlobalStatus.hasRecords()) << RtTest::messages(RtGlobalStatus)[0];

        Strings dialog;
        if (!k.warnings.empty()) {
            dialog.push_back("Warning");
            dialog.insert(dialog.end(), k.warnings.begin(), k.warnings.end());
        }
        // A dialog is recorded as its severity followed by its lines. No warnings means no dialog
        // at all, not an empty one.
        const std::vector<Strings> expected = dialog.empty() ? std::vector<Strings>{} : std::vector<Strings>{dialog};
        core().widgets_.statusDialogs.clear();
        choose(&Impl::saveCalibrationAsCommand, file("saved.cal"));
        EXPECT_EQ(core().widgets_.statusDialogs, expected);
        EXPECT_EQ(title(), "StageMap - " + file("saved.cal"));
        EXPECT_EQ(RtTest::readFile(file("saved.cal")), saved);

        // Overwrites the result of Save As, so that the comparison after Save Calibration can
        // succeed only if that command wrote the file again.
        RtTest::writeFile(file("saved.cal"), "old\n");
        core().widgets_.statusDialogs.clear();
        core().saveCalibrationCommand();
        EXPECT_EQ(core().widgets_.statusDialogs, expected);
        EXPECT_EQ(RtTest::readFile(file("saved.cal")), saved);
        // The warnings must not stay in the global chain, where the next round's check after
        // opening would take them for a failure to read.
        EXPECT_FALSE(RtGlobalStatus.hasRecords());
    }

    // A save that fails says that, and nothing of what it would drop.
    core().widgets_.statusDialogs.clear();
    // The moving camera of the last case is still loaded, so there would be something to warn of
    // if the save went through.
    core().scriptedPaths = {file("none/x.cal").c_str(), RtStr()};
    core().saveCalibrationAsCommand();
    ASSERT_EQ(core().widgets_.statusDialogs.size(), 1u);
    EXPECT_EQ(core().widgets_.statusDialogs[0][0], "Error");
    for (const std::string& line : core().widgets_.statusDialogs[0])
        EXPECT_EQ(line.find("not saved"), std::string::npos) << line;
}

// The camera set and camera parameters files could hold frames of poses:
// their exports say that a camera's frames are left out, and write what they
// wrote without them.
TEST_F(View3DImplFileTest, ExportsWarnOfFramesTheyLeaveOut)
{
    // The two texts differ only in the frames of "pan", which has coefficients of its own in both.
    // Leaving the frames out must therefore give the same export from either.
    const std::string still = kCalHeader + CameraBlock("  NAME: pan\n" + DltBlock(kFront)) +
                              CameraBlock("  NAME: fixed\n" + DltBlock(kFront));
    const std::string moving = kCalHeader + CameraBlock("  NAME: pan\n" + DltBlock(kFront) + FrameBlock(1) + FrameBlock(4)) +
                               CameraBlock("  NAME: fixed\n" + DltBlock(kFront));
    RtTest::writeFile(file("still.cal"), still);
    RtTest::writeFile(file("moving.cal"), moving);
    const struct {
        void (Impl::*command)();
        const char* extension;
    } exports[] = {{&Impl::exportCameraSetCommand, ".csf"}, {&Impl::exportCameraParamsCommand, ".cpf"}};
    for (const auto& e : exports) {
        SCOPED_TRACE(e.extension);
        std::string written[2];
        // Round 0 exports the still cameras and gives the text to compare with, round 1 the moving
        // ones. Both write to the same path, so the content is read back before the next round
        // replaces it.
        for (int m = 0; m < 2; ++m) {
            core().openCalibration(file(m ? "moving.cal" : "still.cal").c_str());
            // Export Camera Params accepts exactly one selected camera, and camera 1 is the one
            // with the frames.
            selectInList({1});
            core().widgets_.statusDialogs.clear();
            const std::string path = file("out") + e.extension;
            choose(e.command, path);
            written[m] = RtTest::readFile(path);
            const std::vector<Strings> shown =
                m ? std::vector<Strings>{{"Warning", "Camera 1 (pan): frames are not exported."}} : std::vector<Strings>{};
            EXPECT_EQ(core().widgets_.statusDialogs, shown);
        }
        // Two empty results would also compare equal.
        EXPECT_FALSE(written[0].empty());
        EXPECT_EQ(written[1], written[0]);
    }
}

TEST_F(View3DImplFileTest, RefreshingTheCameraListShowsCamerasAndSelection)
{
    loadFive();
    selectInList({2, 5});
    // Empties only the list widget. The cameras and the selection stay in the viewer, and the
    // refresh has to restore both from there.
    list().items.clear();
    core().refreshCameraList();
    EXPECT_EQ(listIds(), (Ints{1, 2, 3, 4, 5}));
    EXPECT_EQ(listSelectedIds(), (Ints{2, 5}));
}

TEST_F(View3DImplFileTest, ExitEndsTheProcessWithStatusZero)
{
    // In this style gtest runs the test binary again for the child instead of going on from a bare
    // fork, which matters when the process has other threads. The command ends the process, so it
    // can only run in such a child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(core().exitCommand(), ::testing::ExitedWithCode(0), "");
}

TEST_F(View3DImplFileTest, MenuTablesBindTheCommands)
{
    const RtDArray<BasicMenuCommand<Impl>>& menu = ViewerFileMenu<Impl>();
    // The count and the two ends together notice an entry that was added, dropped or moved past
    // either end.
    ASSERT_EQ(menu.count, 16);
    EXPECT_TRUE(menu[0].command == &Impl::openCalibrationCommand);
    EXPECT_TRUE(menu[15].command == &Impl::exitCommand);
}

// A 1000-camera calibration opened through the dialog and drawn for the
// first time within a second on llvmpipe.
TEST_F(View3DImplFileTest, ThousandCameraCalibrationOpensAndDrawsInUnderASecond)
{
    Cameras made;
    // Lays the cameras out in 40 columns and 25 rows, 20 apart. Camera 1 stands at (-400, -250)
    // and camera 1000, with i = 999, in column 39 and row 24 at (380, 230).
    for (int i = 0; i < 1000; ++i)
        made.append(NewCamera(i + 1, float(i % 40) * 20 - 400, float(i / 40) * 20 - 250));
    made.saveCalibration(file("big.cal").c_str());
    DeleteCameras(made);
    ASSERT_FALSE(RtGlobalStatus.hasRecords());
    // The grid spans 780 by 480, less than the 1000 by 1000 set here. The view is set up before
    // the clock starts, as is the writing of the file.
    scene().setCenter(0, 0, 0);
    scene().setSize(1000, 1000, 6000);

    const auto start = std::chrono::steady_clock::now();
    choose(&Impl::openCalibrationCommand, file("big.cal"));
    core().drawNow();
    // GL may only have queued the drawing when drawNow returns. Reading a pixel back needs the
    // finished picture, so the time taken includes the rendering.
    scene().beginGL();
    (void)RgTest::readPixel(0, 0);  // waits for the frame
    scene().endGL();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(core().cameras.count, 1000);
    EXPECT_EQ(list().count(), 1000);
    EXPECT_NE(scene().model()->body(1000), nullptr);
    // Goes into gtest's report as a property of this test, so the time can be followed even where
    // the limit below is compiled out.
    RecordProperty("seconds", std::to_string(seconds));
    std::printf("1000-camera open and first frame: %.3f s\n", seconds);
#ifndef FILE_TEST_SANITIZED
    EXPECT_LT(seconds, 1.0);
#endif
}

}  // namespace
