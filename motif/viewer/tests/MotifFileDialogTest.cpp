/*
 * Tests the file dialog of the viewer from preparation to the command it runs. RunFileDialog()
 * returns only when the dialog has closed, so each test registers its steps beforehand and they
 * run from inside that call as the dialog and its message boxes appear. The steps nest: one
 * answers a box, and its continuation makes the next choice. Afterwards the tests compare the
 * texts of the boxes, the paths the command received and the state of the dialog.
 */
#include <gtest/gtest.h>

#include "motif/viewer/MotifFileDialog.h"

#include <X11/keysym.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/RtAppDirs.h"
#include "base/RtDirHistLib.h"
#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "motif/widgets/RwFSDialog.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

// The string from Motif is an allocated copy, released here with XtFree once it has been taken
// over.
std::string fieldOf(Widget field)
{
    char* value = XmTextFieldGetString(field);
    std::string text = value != nullptr ? value : "";
    XtFree(value);
    return text;
}

// Message texts may be broken into lines to fit their box; with blanks in place of the breaks they
// can be compared as one sentence.
std::string unwrapped(std::string text)
{
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

// What the command's callback saw, and what it reports on each call.
struct Command {
    std::vector<std::string> paths;
    std::vector<int> reports;  // per call: 0 nothing, 1 an error, 2 a warning
};

// Plays the command: it notes the path and reports what the test has planned for this call.
void commandCallback(void* client, const RtStr& path, RtStatus* status)
{
    Command& c = *static_cast<Command*>(client);
    // Taken before the path is added, so the first call reads reports[0]. Calls beyond the end of
    // the list report nothing.
    const size_t call = c.paths.size();
    c.paths.push_back(path.c_str());
    const int report = call < c.reports.size() ? c.reports[call] : 0;
    if (report == 1)
        RtError(status, "Cannot read %s.", path.c_str());
    else if (report == 2)
        RtWarning(status, "Old format in %s.", path.c_str());
}

class MotifFileDialogTest : public RwTest::ShellFormTest
{
protected:
    MotifFileDialogTest() : ShellFormTest("fileShell") {}

    void SetUp() override
    {
        ShellFormTest::SetUp();
        ASSERT_TRUE(tmp.ok());
        dir = tmp.file("calibrations");
        other = tmp.file("other");
        // Home, data and working directories all lie in the temporary directory, so the dialog
        // finds nothing of the user's there.
        for (const std::string& d : {tmp.file("home"), tmp.file("data"), dir, other})
            ASSERT_EQ(0, mkdir(d.c_str(), 0755)) << d;
        std::ofstream(dir + "/studio.cal") << "old\n";
        setenv("HOME", tmp.file("home").c_str(), 1);
        RtAppSetDataDir(RtStr(tmp.file("data").c_str()));
        // The directory history and the global status outlive a single test, so both are emptied
        // before each one.
        RtDirHistLib::instance().clear();
        RtGlobalStatus.clear();
    }

    void prepare(const char* title, const std::string& path)
    {
        PrepareFileDialog(form, dialog, "calibDialog", title, dir.c_str(), "*.cal",
                          path.empty() ? RtStr() : RtStr(path.c_str()));
    }

    // Once the file dialog shows (again), runs the step.
    void then(const std::function<void()>& step)
    {
        // The step is captured by value, since it runs long after this function has returned.
        RwTest::whenShown(shell, "calibDialog", [step](Widget) { step(); });
    }
    // Types a path into the selection and confirms it with Return.
    void confirm(const std::string& path)
    {
        // The path is set in one go; the click then brings the focus to the field, which Return
        // needs in order to reach it.
        XmTextFieldSetString(dialog.selectionText, const_cast<char*>(path.c_str()));
        RwTest::clickCentre(dialog.selectionText);
        RwTest::tapKey(XK_Return);
    }
    // Answers the next box of that name with the button, keeping its text.
    void answer(const char* boxName, unsigned char button, const std::function<void()>& next)
    {
        // Has to be called before the action that brings up the box. The text is noted before the
        // click, because the click closes the box.
        RwTest::whenShown(shell, boxName, [this, button, next](Widget box) {
            if (XmIsMessageBox(box))
                boxTexts.push_back(unwrapped(RwTest::labelText(box)));
            else
                boxTexts.push_back(XtName(box));
            // A message box gives access to its buttons by their kind. Other boxes are closed
            // through their CloseBtn, and the button argument is not used for them.
            if (XmIsMessageBox(box))
                RwTest::clickCentre(XmMessageBoxGetChild(box, button));
            else
                RwTest::clickCentre(XtNameToWidget(box, "*CloseBtn"));
            // Only now: the file dialog shows all the while, and a step run
            // in the middle of this click would take the pointer.
            if (next)
                then(next);
        });
    }

    RtTest::TempDir tmp{"motiffiledialog"};
    std::string dir, other;
    RwFSDialog dialog;
    Command command;
    std::vector<std::string> boxTexts;
};

// Answers the question first with No and then with Yes: the first leaves the dialog as it was, the
// second runs the command with the existing file.
TEST_F(MotifFileDialogTest, SavingOntoAnExistingFileAsksFirst)
{
    const std::string target = dir + "/studio.cal";
    prepare("Save Calibration As", target);
    then([&] {
        answer("questionMessageBox", XmDIALOG_CANCEL_BUTTON, [&] {
            // "No": the dialog stays with the same selection.
            EXPECT_TRUE(dialog.isShown());
            EXPECT_EQ(fieldOf(dialog.selectionText), target);
            EXPECT_TRUE(command.paths.empty());
            // The second answer is registered before OK is clicked again, so it is ready when the
            // question appears.
            answer("questionMessageBox", XmDIALOG_OK_BUTTON, nullptr);
            RwTest::clickCentre(dialog.okButton());
        });
        RwTest::clickCentre(dialog.okButton());
    });
    // With true as the last argument the dialog saves, which makes an existing file a matter for a
    // question. The opening tests pass false.
    RunFileDialog(dialog, &command, commandCallback, true);
    EXPECT_EQ(boxTexts, (std::vector<std::string>{"Overwrite existing file?",
                                                  "Overwrite existing file?"}));
    EXPECT_EQ(command.paths, (std::vector<std::string>{target}));
    EXPECT_FALSE(dialog.isShown());

    // A new name is saved without a question.
    prepare("Save Calibration As", target);
    then([&] { confirm(dir + "/new.cal"); });
    RunFileDialog(dialog, &command, commandCallback, true);
    EXPECT_EQ(command.paths.back(), dir + "/new.cal");
    // Still the two questions from the first part, so the new name brought up no box.
    EXPECT_EQ(boxTexts.size(), 2u);
}

TEST_F(MotifFileDialogTest, OpeningAMissingFileIsRefusedAndTheDialogStays)
{
    prepare("Open Calibration", "");
    then([&] {
        answer("errorMessageBox", XmDIALOG_OK_BUTTON, [&] {
            EXPECT_TRUE(dialog.isShown());
            // The refused dialog would wait for another choice; Escape cancels it and lets
            // RunFileDialog() return.
            RwTest::pressKey(XK_Escape);
        });
        confirm(dir + "/missing.cal");
    });
    RunFileDialog(dialog, &command, commandCallback, false);
    EXPECT_EQ(boxTexts, (std::vector<std::string>{"No such file."}));
    // Cancelling never runs the command.
    EXPECT_TRUE(command.paths.empty());
    EXPECT_FALSE(dialog.isShown());
}

TEST_F(MotifFileDialogTest, AnErrorKeepsTheDialogForAnotherChoiceAndAWarningClosesIt)
{
    const std::string target = dir + "/studio.cal";
    // The first call of the command reports an error and the second a warning.
    command.reports = {1, 2};
    prepare("Open Calibration", "");
    then([&] {
        answer("exceptionDialog", 0, [&] {
            EXPECT_TRUE(dialog.isShown());
            // By the time the error box has been closed, its report must no longer stand in the
            // global status.
            EXPECT_FALSE(RtGlobalStatus.hasRecords());
            answer("exceptionDialog", 0, nullptr);
            confirm(target);
        });
        confirm(target);
    });
    RunFileDialog(dialog, &command, commandCallback, false);
    EXPECT_EQ(boxTexts.size(), 2u);
    // The same file was confirmed twice, once for each report, so it is listed twice.
    EXPECT_EQ(command.paths, (std::vector<std::string>{target, target}));
    EXPECT_FALSE(dialog.isShown());
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    // The accepted directory went into the history.
    EXPECT_TRUE(RtDirHistLib::instance().hasEntry("Default", RtStr((dir + "/").c_str())) ||
                RtDirHistLib::instance().hasEntry("Default", RtStr(dir.c_str())));
}

// Prepares the same dialog twice. The title and the directory follow the second call, while the
// file pattern stays at *.cal although the second call passes *.
TEST_F(MotifFileDialogTest, PreparingKeepsTheFirstPatternAndFollowsThePath)
{
    prepare("Open Calibration", "");
    EXPECT_FALSE(dialog.isNull());
    EXPECT_STREQ(XtName(dialog.RwDialogBase::widget()), "calibDialog");
    EXPECT_EQ(std::string(dialog.filePattern.c_str()), "*.cal");
    EXPECT_EQ(std::string(dialog.directory().c_str()), dir + "/");

    std::ofstream(other + "/ref.cal") << "x\n";
    PrepareFileDialog(form, dialog, "calibDialog", "Open Reference Calibration", dir.c_str(), "*",
                      RtStr((other + "/ref.cal").c_str()));
    EXPECT_EQ(std::string(dialog.filePattern.c_str()), "*.cal");
    EXPECT_STREQ(dialog.title(), "Open Reference Calibration");
    EXPECT_EQ(std::string(dialog.directory().c_str()), other + "/");
    // The selection text is checked once the dialog shows, and Escape then closes it without
    // running the command.
    then([&] {
        EXPECT_EQ(fieldOf(dialog.selectionText), other + "/ref.cal");
        RwTest::pressKey(XK_Escape);
    });
    RunFileDialog(dialog, &command, commandCallback, false);
    EXPECT_TRUE(command.paths.empty());
}

}  // namespace
