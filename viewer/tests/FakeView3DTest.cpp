// The fake front end keeps the contracts a real one has to keep: the file
// dialog's refusals and questions, the exception dialog's title and
// answer, the camera list's selection by id and fields that never report
// the core's own texts.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtAppDirs.h"
#include "base/tests/RtTestSupport.h"
#include "viewer/tests/FakeView3D.h"

namespace {

using Strings = std::vector<std::string>;

// Client data of the dialog runs. It lives on the test's stack, which works because the scripted
// dialog makes its calls to Complete before runFileDialog returns.
struct Completion {
    Strings paths;
    // Pushed by the callback, when set.
    std::string error;
};

// Takes each path the dialog confirms. FakeText turns a null path into "(null)", so a callback
// made on a cancel would show up as an entry, and the empty lists expected for cancelled runs
// check that none is made.
void Complete(void* client, const RtStr& path, RtStatus* status)
{
    Completion* c = static_cast<Completion*>(client);
    c->paths.push_back(FakeText(path));
    // The error is added anew at each call, so a script with two answers gives two failures in one
    // run.
    if (!c->error.empty())
        status->addError(c->error.c_str());
}

// The global status outlives a test, so it is emptied on both sides of each one. Each test gets
// its own front end and temporary directory.
class FakeView3DTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RtGlobalStatus.clear();
        RtTest::keepLoadedLibraries();
        ASSERT_TRUE(dir.ok());
        existing = dir.file("old.cal");
        // The stream is a temporary that closes at the end of the statement, so the file is on
        // disk before a dialog looks for it.
        std::ofstream(existing) << "x\n";
        missing = dir.file("new.cal");
    }
    void TearDown() override { RtGlobalStatus.clear(); }

    FakeView3DImpl& front() { return view.fake(); }
    // Empties the whole log, including lines it does not return, so a second call for the same run
    // would find nothing.
    Strings dialogLines()
    {
        Strings out;
        for (const std::string& l : front().log.take())
            if (l.rfind("dialog", 0) == 0 || l.rfind("question", 0) == 0 || l.rfind("showStatus", 0) == 0)
                out.push_back(l);
        return out;
    }

    // Declared before the view, so the directory is destroyed after the front end that was given
    // paths in it.
    RtTest::TempDir dir{"fakeview"};
    std::string existing, missing;
    FakeView3D view;
};

TEST_F(FakeView3DTest, FileDialogRefusesAndAsksAsAFrontEndMust)
{
    typedef View3D::View3DImpl V;
    // "old" names an existing file, "new" one that does not exist, null
    // cancels.
    const struct {
        const char* what;
        int action;
        std::vector<const char*> script;
        std::vector<bool> overwrite;
        Strings lines;
        // The paths the callback should receive, which leaves out names that were refused or not
        // confirmed.
        Strings called;
    } cases[] = {
        {"open refuses a missing name and stays open", V::OpenAction, {"new", "old"}, {},
         {"dialog error No such file.", "dialog confirmed old"}, {"old"}},
        {"save asks before an existing name", V::SaveAsAction, {"old", "new"}, {false},
         {"question Overwrite existing file? no", "dialog confirmed new"}, {"new"}},
        {"export takes an existing name once confirmed", V::ExportAction, {"old"}, {true},
         {"question Overwrite existing file? yes", "dialog confirmed old"}, {"old"}},
        {"import of a missing name, then cancel", V::ImportAction, {"new", nullptr}, {},
         {"dialog error No such file.", "dialog cancelled"}, {}},
        {"an empty script cancels", V::OpenAction, {}, {}, {"dialog cancelled"}, {}},
    };
    // The temporary directory is known only at run time, so the table uses short names. Any name
    // but "old" stands for the missing file.
    auto path = [this](const std::string& name) { return name == "old" ? existing : missing; };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        front().scriptedPaths.clear();
        // A null entry becomes a null RtStr, which the script takes as the user cancelling.
        for (const char* p : k.script)
            front().scriptedPaths.push_back(p ? RtStr(path(p).c_str()) : RtStr());
        front().overwriteAnswers.assign(k.overwrite.begin(), k.overwrite.end());
        front().log.clear();
        Completion completion;
        front().runFileDialog(V::CalibrationFile, k.action, RtStr(), &completion, Complete);

        Strings lines;
        for (const std::string& l : k.lines) {
            const std::string confirmed = "dialog confirmed ";
            // Puts the real path into a confirmation line: "dialog confirmed old" becomes "dialog
            // confirmed " followed by the full path of old.cal. Other lines are compared as they
            // stand.
            lines.push_back(l.rfind(confirmed, 0) == 0 ? confirmed + path(l.substr(confirmed.size())) : l);
        }
        EXPECT_EQ(dialogLines(), lines);
        Strings called;
        for (const std::string& c : k.called)
            called.push_back(path(c));
        EXPECT_EQ(completion.paths, called);
        EXPECT_FALSE(front().fileDialog(V::CalibrationFile).isShown());
    }
}

// The dialog shows the core's title and pattern for the kind and action and
// starts in the kind's directory unless an initial path is given.
TEST_F(FakeView3DTest, FileDialogIsSetUpFromTheCoresDialogSpec)
{
    typedef View3D::View3DImpl V;
    // Keeps the trailing slash: "/tmp/d/old.cal" gives "/tmp/d/".
    const std::string existingDir = existing.substr(0, existing.rfind('/') + 1);
    const struct {
        int kind;
        int action;
        const char* initial;
        const char* title;
        const char* pattern;
        std::string directory;
    } cases[] = {
        {V::CameraSetFile, V::ImportAction, nullptr, "Import Camera Set", "*.csf", FakeText(RtAppCalibDir())},
        {V::CalibParamsFile, V::OpenAction, nullptr, "Open Calib Params", "*", FakeText(RtAppVolumeDir())},
        {V::CameraParamsFile, V::ExportAction, nullptr, "Export Camera Params", "*.cpf",
         FakeText(RtAppCalibDir())},
        {V::CalibrationFile, V::SaveAsAction, existing.c_str(), "Save Calibration As", "*.cal", existingDir},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.title);
        front().scriptedPaths.clear();
        Completion completion;
        // The empty script cancels at once, which leaves just the set-up to look at. The dialog
        // object is kept per kind, so its title, pattern and directory can still be read
        // afterwards.
        front().runFileDialog(k.kind, k.action, RtStr(k.initial), &completion, Complete);
        const FakeFSDialog& dialog = front().fileDialog(k.kind);
        EXPECT_EQ(FakeText(dialog.title), k.title);
        EXPECT_EQ(FakeText(dialog.pattern), k.pattern);
        EXPECT_EQ(FakeText(dialog.directory()), k.directory);
    }
}

TEST_F(FakeView3DTest, FileDialogStaysOpenAfterAnError)
{
    typedef View3D::View3DImpl V;
    // Both answers are confirmed and both fail in the callback, so the run gives two paths and two
    // error dialogs. The third time round the script is empty, which gives the one cancel.
    front().scriptedPaths = {RtStr(existing.c_str()), RtStr(existing.c_str())};
    Completion completion;
    completion.error = "Unable to read it.";
    front().runFileDialog(V::ReferenceCalibrationFile, V::OpenAction, RtStr(existing.c_str()),
                          &completion, Complete);
    // The initial path is preselected; the error is shown and the next
    // answer taken; the script then ends in a cancel.
    EXPECT_EQ(front().log.matching("fileDialog1.goToPath"), Strings{"fileDialog1.goToPath " + existing});
    EXPECT_EQ(completion.paths, (Strings{existing, existing}));
    EXPECT_EQ(front().log.count("showStatus Error | Unable to read it."), 2);
    EXPECT_EQ(front().log.count("dialog cancelled"), 1);
    // The callback's errors were shown by the dialog, and none may remain for a later status
    // dialog to show again.
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    // Calibrations and reference calibrations share their dialog.
    EXPECT_EQ(&front().fileDialog(V::ReferenceCalibrationFile), &front().fileDialog(V::CalibrationFile));
    EXPECT_NE(&front().fileDialog(V::CameraSetFile), &front().fileDialog(V::CalibrationFile));
}

TEST_F(FakeView3DTest, StatusDialogIsTitledByTheNewestRecord)
{
    View3D::View3DImpl::Widgets& widgets = front().widgets();
    RtStatus status;
    front().log.clear();
    // A status without records opens no dialog, so nothing is logged and the answer is false.
    EXPECT_FALSE(widgets.showStatus(&status));
    EXPECT_TRUE(front().log.lines.empty());

    status.addError("first");
    status.addWarning("second");
    // The answer tells whether the newest record is an error. Here a warning follows an error, so
    // the title is Warning and the answer false; in the second round the order is reversed.
    EXPECT_FALSE(widgets.showStatus(&status));
    // Showing a status empties it, which is why the second dialog lists "fourth" and "third"
    // without the two earlier messages.
    EXPECT_FALSE(status.hasRecords());
    status.addWarning("third");
    status.addError("fourth");
    EXPECT_TRUE(widgets.showStatus(&status));
    EXPECT_EQ(front().log.take(),
              (Strings{"showStatus Warning | second | first", "showStatus Error | fourth | third"}));
}

TEST_F(FakeView3DTest, CameraListSelectsTheIdsItHas)
{
    FakeList& items = front().widgets_.cameraList_.items;
    // The list keeps ids as its items' data pointers, so an id is found by comparing pointer
    // values.
    for (intptr_t id : {1, 2, 5})
        items.appendItem(RtStr("Camera ") + std::to_string(id).c_str(), reinterpret_cast<void*>(id));
    int notified = 0;
    // The hook is a plain function pointer, so the lambda captures nothing and gets the counter
    // through notifiedData.
    items.notified = [](void* n) { ++*static_cast<int*>(n); };
    items.notifiedData = &notified;

    // Out of list order and with an id the list lacks: 3 is passed over, and the selection reads
    // back in list order as 1, 5.
    RtDArray<void*> ids({reinterpret_cast<void*>(5), reinterpret_cast<void*>(3),
                         reinterpret_cast<void*>(1)});
    front().widgets().cameraList().setSelectedCameras(ids);
    EXPECT_EQ(items.selectedTexts(), (Strings{"Camera 1", "Camera 5"}));
    EXPECT_EQ(notified, 0);
}

// Texts the core sets reach no observer; a user's edit does.
TEST_F(FakeView3DTest, FieldsReportOnlyTheUsersEdits)
{
    struct Recorder : CameraPropertyWidgets::Observer {
        void fieldEvent(int field, int kind) override
        {
            events.push_back(std::to_string(field) + ":" + std::to_string(kind));
        }
        Strings events;
    } recorder;
    FakeCameraPropertyWidgets& fields = front().widgets_.propertiesForm.fields;
    // The core's observer is unlinked before the recorder takes its place, as the fields hold a
    // single observer pointer.
    front().propertyObserver.unlink();
    fields.observer = &recorder;

    front().refreshCameraProperties();
    fields.setFieldText(CameraPropertyWidgets::TX, "1.00");
    EXPECT_TRUE(recorder.events.empty());
    fields.userEdit(CameraPropertyWidgets::TX, "2", true);
    // The events read "field:kind". TX is field 1, so one edit gives "1:0" for the changed text
    // and "1:1" for leaving the field.
    EXPECT_EQ(recorder.events, (Strings{"1:0", "1:1"}));
    // The recorder dies with the test body, before the view, so the fields must not keep its
    // address.
    fields.observer = nullptr;
}

}  // namespace
