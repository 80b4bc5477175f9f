/*
 * Drives the viewer's whole main window on an X display with synthetic clicks and keys, and
 * compares the widgets with the state behind them. The fixture builds a new window for each test
 * in a temporary home, and impl() gives access to its inner object. A test can therefore act
 * through a menu or key and read the core's fields, or call the core and read the widgets. Tests
 * that need cameras load the sample first, and those that press shortcuts first take the focus out
 * of the text fields, because a focused field keeps its keys.
 */
#include <gtest/gtest.h>

// Before the X headers, whose macros clash with names of the scene.
#include "motif/viewer/MotifView3DImpl.h"

#include "motif/viewer/MotifView3D.h"

#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/RtAppDirs.h"
#include "base/RtDirHistLib.h"
#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwShortCutManager.h"
#include "motif/widgets/tests/RwTestApp.h"
#include "viewer/MenuItemState.h"

namespace {

// Returns the key text drawn beside an entry's label, or an empty string if it has none. Motif
// hands out a copy of this compound string and XmStringUnparse allocates a second buffer, so both
// are freed once the result holds its own copy.
std::string acceleratorTextOf(Widget w)
{
    XmString text = nullptr;
    XtVaGetValues(w, XmNacceleratorText, &text, nullptr);
    if (text == nullptr)
        return "";
    char* plain = static_cast<char*>(XmStringUnparse(text, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT,
                                                     nullptr, 0, XmOUTPUT_ALL));
    std::string result = plain != nullptr ? plain : "";
    XtFree(plain);
    XmStringFree(text);
    return result;
}

// Returns the event description that triggers the entry, such as "Ctrl<Key>Z", which Motif keeps
// apart from the displayed text "Ctrl+Z". A null resource becomes an empty string so that tests
// can compare it directly.
std::string acceleratorOf(Widget w)
{
    char* accelerator = nullptr;
    XtVaGetValues(w, XmNaccelerator, &accelerator, nullptr);
    return accelerator != nullptr ? accelerator : "";
}

// Each test gets its own window together with its own home and data directories, so files and
// directory history from the user's account do not influence the results.
class MotifView3DImplTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.ok());
        for (const char* d : {"home", "data"})
            ASSERT_EQ(0, mkdir(tmp.file(d).c_str(), 0755));
        // The environment, the data directory and the two process-wide objects are reset before
        // any widget is built, so that construction already sees the temporary directories and no
        // state from an earlier test.
        setenv("HOME", tmp.file("home").c_str(), 1);
        RtAppSetDataDir(RtStr(tmp.file("data").c_str()));
        RtDirHistLib::instance().clear();
        RtGlobalStatus.clear();

        shell = RwTest::createShell("mainShell", 1400, 900);
        view.reset(new MotifView3D);
        // The order is fixed: the widgets are built and prepared while the shell is still unshown,
        // and afterRealize follows only when the shell is up.
        view->buildWidgets(shell, "stagebox");
        view->prepareToRealize();
        RwTest::show(shell);
        view->afterRealize();
        impl().showPendingStatus();
        RwTest::runUntilIdle();
        // The GL driver, now loaded, stays to the end of the process.
        RtTest::keepLoadedLibraries();
    }
    void TearDown() override
    {
        // The view goes first, while the shell that its widgets were built in still exists.
        view.reset();
        XtDestroyWidget(shell);
        RwTest::runUntilIdle();
        RtGlobalStatus.clear();
    }

    // The downcast is unchecked and relies on a MotifView3D holding a MotifView3D::Impl.
    MotifView3D::Impl& impl() { return static_cast<MotifView3D::Impl&>(view->impl()); }
    Widget item(const char* name) { return RwWidgetByName(impl().mainForm, name); }
    Widget nameField() { return impl().cameraPropertyWidgets.field(0); }

    // The sample with its first camera selected, so the fields take text.
    void openSample()
    {
        impl().openCalibration(STAGEMAP_SAMPLE);
        ASSERT_FALSE(RtGlobalStatus.newestIsError());
        // Records that are not errors may remain after loading. Clearing them means that a later
        // check sees only what the test itself caused.
        RtGlobalStatus.clear();
        // Guards the access to cameras[0] below. A failed assertion leaves only this helper, so
        // the calling test would still continue.
        ASSERT_GT(impl().cameras.count, 0);
        RtDArray<int> first;
        // The selection is made of camera ids, not of positions in the camera array.
        first.append(impl().cameras[0]->id);
        impl().setSelection(first);
        RwTest::runUntilIdle();
    }

    // Pointer and keyboard focus in the 3-D view, away from any text field.
    void focusOnView()
    {
        Widget gl = impl().sceneManip.mainWidget();
        // Keys arrive in the view only if three things agree: the pointer is over it, Motif's
        // traversal focus inside the shell is on it, and the X input focus is on the shell. The
        // last is set directly, so no window manager is needed.
        RwTest::movePointer(gl, 40, 40);
        XmProcessTraversal(gl, XmTRAVERSE_CURRENT);
        XSetInputFocus(RwTest::display(), XtWindow(shell), RevertToParent, CurrentTime);
        RwTest::runUntilIdle();
    }

    RtTest::TempDir tmp{"motifview3dimpl"};
    Widget shell = nullptr;
    std::unique_ptr<MotifView3D> view;
};

TEST_F(MotifView3DImplTest, MenusAreNamedAfterTheirLabels)
{
    for (const char* name :
         {"fileCascade", "fileMenu", "editCascade", "viewCascade", "toolsCascade",
          "optionsCascade", "optionsMenu", "hiddenCascade", "hiddenMenu", "helpCascade",
          "openCalibrationButton", "openCalibParamsButton", "openReferenceCalibrationButton",
          "removeReferenceCalibrationButton", "importCameraSetButton",
          "exportCameraParamsButton", "saveCalibrationButton", "saveCalibrationAsButton",
          "exitButton", "undoButton", "redoButton", "cutButton", "copyButton", "pasteButton",
          "aimAtCenterButton", "aimAtSelectedButton", "visibilityLatticeButton",
          "localManipulationToggle", "floorButton", "translateButton", "rotateButton",
          "onVersionButton", "onChangesButton"})
        EXPECT_NE(item(name), nullptr) << name;

    // Motif sets the cascade named by this resource apart at the far end of the menu bar, so it
    // has to be the Help cascade and no other.
    Widget helpCascade = nullptr;
    XtVaGetValues(impl().menuBar, XmNmenuHelpWidget, &helpCascade, nullptr);
    EXPECT_EQ(helpCascade, item("helpCascade"));
    EXPECT_FALSE(XtIsManaged(item("fileCascade")) == False);

    // Hidden, but managed so that its accelerators stay installed.
    Widget hidden = item("hiddenCascade");
    // Starts as True so that the check below fails if the query does not fill it in.
    Boolean mapped = True;
    XtVaGetValues(hidden, XmNmappedWhenManaged, &mapped, nullptr);
    EXPECT_FALSE(mapped);

    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(item("fileMenu"), XmNchildren, &children, XmNnumChildren, &count, nullptr);
    // Separators are children too: 16 children less 4 separators leaves 12 entries. The assertion
    // also stops the test before the loop if the menu has another size.
    ASSERT_EQ(count, 16u);
    int separators = 0;
    for (Cardinal i = 0; i < count; ++i)
        separators += std::string(XtName(children[i])) == "separator";
    EXPECT_EQ(separators, 4);

    // The items the core changes later are recorded.
    EXPECT_EQ(impl().menuWidgets.removeReference, item("removeReferenceCalibrationButton"));
    EXPECT_EQ(impl().menuWidgets.saveCalibration, item("saveCalibrationButton"));
    EXPECT_EQ(impl().menuWidgets.undo, item("undoButton"));
    EXPECT_EQ(impl().menuWidgets.redo, item("redoButton"));
    EXPECT_EQ(impl().menuWidgets.localManipulation, item("localManipulationToggle"));
}

TEST_F(MotifView3DImplTest, KeysMnemonicsAndAcceleratorTexts)
{
    // One expected entry per row. The displayed text and the installed accelerator are listed
    // separately because they can differ: translateButton shows "T" but has an empty accelerator
    // column.
    struct Row {
        const char* name;
        const char* acceleratorText;
        const char* accelerator;
        KeySym mnemonic;
    };
    const Row rows[] = {
        {"exitButton", "Ctrl+E", "Ctrl<Key>E", NoSymbol},
        {"undoButton", "Ctrl+Z", "Ctrl<Key>Z", XK_U},
        {"redoButton", "Ctrl+Shift+Z", "Ctrl Shift<Key>Z", XK_R},
        {"cutButton", "Ctrl+X", "Ctrl<Key>X", XK_t},
        {"copyButton", "Ctrl+C", "Ctrl<Key>C", XK_C},
        {"pasteButton", "Ctrl+V", "Ctrl<Key>V", XK_P},
        {"aimAtCenterButton", "", "", XK_C},
        {"aimAtSelectedButton", "Ctrl+S", "Ctrl<Key>S", NoSymbol},
        {"saveCalibrationButton", "", "", NoSymbol},
        {"translateButton", "T", "", NoSymbol},
        {"rotateButton", "R", "", NoSymbol},
    };
    // No text field has the focus, so no key is suppressed.
    focusOnView();
    for (const Row& r : rows) {
        Widget w = item(r.name);
        ASSERT_NE(w, nullptr) << r.name;
        EXPECT_EQ(acceleratorTextOf(w), r.acceleratorText) << r.name;
        // An empty column means that the accelerator is not compared, not that the entry must have
        // none.
        if (r.accelerator[0] != '\0') {
            EXPECT_EQ(acceleratorOf(w), r.accelerator) << r.name;
        }
        KeySym mnemonic = NoSymbol;
        XtVaGetValues(w, XmNmnemonic, &mnemonic, nullptr);
        // The absence of a mnemonic can be reported in two ways; both are folded into NoSymbol,
        // the value the table uses.
        if (mnemonic == XK_VoidSymbol)
            mnemonic = NoSymbol;
        EXPECT_EQ(mnemonic, r.mnemonic) << r.name;
    }
    EXPECT_EQ(RwTest::labelText(item("undoButton")), "Undo");
    EXPECT_EQ(RwTest::labelText(item("cutButton")), "Cut");

    // Relabelled by the core, the item keeps its key.
    impl().widgets().setUndoRedoItem(0, MenuItemState{RtStr("Undo Name Change"), true});
    // The index 7 belongs to neither Undo nor Redo, so the call must change nothing. The label
    // checks that follow would show "ignored" if it reached either item.
    impl().widgets().setUndoRedoItem(7, MenuItemState{RtStr("ignored"), false});
    EXPECT_EQ(RwTest::labelText(item("undoButton")), "Undo Name Change");
    EXPECT_EQ(acceleratorTextOf(item("undoButton")), "Ctrl+Z");
    EXPECT_EQ(RwTest::labelText(item("redoButton")), "Redo");

    // The popup's entries show the keys but install none.
    Widget popup = impl().sceneManip.popupMenu;
    ASSERT_NE(popup, nullptr);
    for (const char* name : {"translateBtn", "rotateBtn"}) {
        Widget w = RwWidgetByName(popup, name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(acceleratorOf(w), "") << name;
    }
    EXPECT_EQ(acceleratorTextOf(RwWidgetByName(popup, "translateBtn")), "T");
    EXPECT_EQ(acceleratorTextOf(RwWidgetByName(popup, "rotateBtn")), "R");
    EXPECT_NE(RwWidgetByName(popup, "separator"), nullptr);
}

TEST_F(MotifView3DImplTest, HiddenKeysSwitchTheModeButNotWhileTyping)
{
    openSample();
    // Neither key sets 0. A mode still at 0 after typing therefore proves that T and R both stayed
    // in the field, while 2 and 1 further down tell the two keys apart.
    impl().manipulationMode = 0;
    Widget name = nameField();
    // An insensitive field would take neither the click nor the keys, and the test would then
    // prove nothing about typing.
    ASSERT_TRUE(XtIsSensitive(name));
    XmTextFieldSetString(name, const_cast<char*>(""));

    // Keys typed into an editable field go into it.
    RwTest::clickCentre(name);
    RwTest::pressKey(XK_t);
    RwTest::pressKey(XK_r);
    RwTest::runUntilIdle();
    char* text = XmTextFieldGetString(name);
    EXPECT_STREQ(text, "tr");
    XtFree(text);
    EXPECT_EQ(impl().manipulationMode, 0);

    // Elsewhere they reach the unseen hidden menu.
    focusOnView();
    RwTest::pressKey(XK_t);
    RwTest::runUntilIdle();
    EXPECT_EQ(impl().manipulationMode, 2);
    RwTest::pressKey(XK_r);
    RwTest::runUntilIdle();
    EXPECT_EQ(impl().manipulationMode, 1);
}

TEST_F(MotifView3DImplTest, CtrlSAimsAndSavesNothing)
{
    openSample();
    // The path gives a save somewhere to write. Without it, a missing file would not show that
    // Ctrl+S left the calibration unsaved.
    const std::string target = tmp.file("saved.cal");
    impl().calibrationPath = RtStr(target.c_str());
    focusOnView();
    RwTest::pressKey(XK_s, {XK_Control_L});
    RwTest::runUntilIdle();
    struct stat st;
    EXPECT_NE(0, stat(target.c_str(), &st));
}

TEST_F(MotifView3DImplTest, LocalManipulationStartsOffAndReachesTheCore)
{
    Widget toggle = item("localManipulationToggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(XmToggleButtonGetState(toggle));
    EXPECT_FALSE(impl().widgets().isLocalManipulation());
    // The last argument makes Motif call the value-changed callbacks as a user's click would. With
    // False the toggle would change its look but the core would not hear of it.
    XmToggleButtonSetState(toggle, True, True);
    EXPECT_TRUE(impl().localManipulation);
    XmToggleButtonSetState(toggle, False, True);
    EXPECT_FALSE(impl().localManipulation);
}

// Does without the fixture because buildWidgets must not have run. The queries have to answer
// false, and the calls without an expectation pass simply by returning while there are no widgets
// to act on.
TEST(MotifView3DUnbuilt, AnswersBeforeItsWidgetsExist)
{
    MotifView3D view;
    MotifView3D::Impl& impl = static_cast<MotifView3D::Impl&>(view.impl());
    EXPECT_FALSE(impl.widgets().isLocalManipulation());
    EXPECT_FALSE(impl.widgets().isSceneViewRealized());
    impl.redrawScene();
    impl.widgets().setUndoRedoItem(0, MenuItemState{RtStr("Undo"), true});
    impl.widgets().setSaveCalibrationEnabled(true);
    EXPECT_FALSE(impl.floorDialogExists());
}

TEST_F(MotifView3DImplTest, WithoutACalibrationSavingAndRemovingAreOff)
{
    EXPECT_FALSE(XtIsSensitive(item("saveCalibrationButton")));
    EXPECT_FALSE(XtIsSensitive(item("removeReferenceCalibrationButton")));
    EXPECT_FALSE(impl().widgets().isLocalManipulation());
    // The same item is checked before and after this call, so the change in sensitivity comes from
    // opening the calibration.
    openSample();
    EXPECT_TRUE(XtIsSensitive(item("saveCalibrationButton")));
}

TEST_F(MotifView3DImplTest, FileKindsShareTheirDialogs)
{
    const char* name = nullptr;
    struct Row {
        int kind;
        RwFSDialog* dialog;
        const char* name;
    };
    const Row rows[] = {
        {1, &impl().calibDialog, "calibDialog"},
        {6, &impl().calibDialog, "calibDialog"},
        {2, &impl().calibParamsDialog, "calibParamsDialog"},
        {3, &impl().cameraSetDialog, "cameraSetDialog"},
        {4, &impl().cameraParamsDialog, "cameraParamsDialog"},
        {5, &impl().animDialog, "animDialog"},
    };
    for (const Row& r : rows) {
        // Comparing addresses shows that kinds 1 and 6 share one dialog object, which equal names
        // alone would not prove.
        EXPECT_EQ(impl().fileDialogOf(r.kind, &name), r.dialog) << r.kind;
        EXPECT_STREQ(name, r.name);
    }
    // Kinds run from 1 to 6, so 0 and 7 are the nearest values outside and yield no dialog.
    EXPECT_EQ(impl().fileDialogOf(0, &name), nullptr);
    EXPECT_EQ(impl().fileDialogOf(7, &name), nullptr);
}

TEST_F(MotifView3DImplTest, OpenOfAMissingFileStaysThenCancelCallsNothing)
{
    // Its address goes to runFileDialog as the client pointer, so it must still be 0 if neither
    // the refused path nor the cancel led to the callback.
    int calls = 0;
    auto callback = [](void* client, const RtStr&, RtStatus*) { ++*static_cast<int*>(client); };
    const std::string missing = tmp.file("data") + "/missing.cal";
    std::string boxText;
    // The dialog runs to its end inside runFileDialog, so the user's steps are set up beforehand.
    // Each is nested in the one before it: confirm the missing path, answer the error box, then
    // cancel the dialog, which is still up after the error.
    RwTest::whenShown(shell, "calibDialog", [&](Widget) {
        RwFSDialog& dialog = impl().calibDialog;
        XmTextFieldSetString(dialog.selectionText, const_cast<char*>(missing.c_str()));
        RwTest::clickCentre(dialog.selectionText);
        RwTest::tapKey(XK_Return);
        RwTest::whenShown(shell, "errorMessageBox", [&](Widget box) {
            boxText = RwTest::labelText(box);
            RwTest::clickCentre(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
            RwTest::whenShown(shell, "calibDialog",
                              [&](Widget) { RwTest::clickCentre(impl().calibDialog.cancelButton()); });
        });
    });
    // The reference calibration takes the calibration's dialog.
    impl().runFileDialog(View3D::View3DImpl::ReferenceCalibrationFile,
                        View3D::View3DImpl::OpenAction, RtStr(missing.c_str()), &calls,
                        callback);
    EXPECT_EQ(boxText, "No such file.");
    EXPECT_EQ(calls, 0);
    ASSERT_FALSE(impl().calibDialog.isNull());
    EXPECT_STREQ(XtName(impl().calibDialog.RwDialogBase::widget()), "calibDialog");
    EXPECT_FALSE(impl().calibDialog.isShown());
    // This run did not ask for the calibration parameters, so their dialog has not been created.
    EXPECT_TRUE(impl().calibParamsDialog.isNull());
}

TEST_F(MotifView3DImplTest, ChangesIsOneModelessDialog)
{
    impl().changesCommand();
    RwTest::runUntilIdle();
    // Kept for comparison: after Cancel has hidden the dialog, the second opening must show this
    // same widget instead of building another.
    Widget first = impl().changesDialog.widget();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(impl().changesDialog.isShown());
    EXPECT_STREQ(XtName(first), "changesDialog");
    // With the cursor at position 0 the text is shown from its beginning; a cursor at the end
    // could scroll a long text to its last lines.
    EXPECT_EQ(XmTextGetInsertionPosition(impl().changesDialog.textWidget), 0);
    EXPECT_NE(impl().changesDialog.text().c_str()[0], '\0');
    EXPECT_STREQ(impl().changesDialog.title(), "Changes");
    RwTest::clickCentre(impl().changesDialog.cancelButton());
    EXPECT_FALSE(impl().changesDialog.isShown());

    impl().showChangesDialog();
    RwTest::runUntilIdle();
    EXPECT_EQ(impl().changesDialog.widget(), first);
    EXPECT_TRUE(impl().changesDialog.isShown());
}

}  // namespace

namespace {

// Motif allocates the returned string for the caller, so it is copied and then freed here.
std::string textOf(Widget field)
{
    char* value = XmTextFieldGetString(field);
    std::string text = value != nullptr ? value : "";
    XtFree(value);
    return text;
}

TEST_F(MotifView3DImplTest, ACameraChosenInTheListIsEditedAndUndone)
{
    // The openSample helper is not used, because it would select a camera itself and here the
    // selection has to come from the click in the list.
    impl().openCalibration(STAGEMAP_SAMPLE);
    RtGlobalStatus.clear();
    RwTest::runUntilIdle();
    EXPECT_EQ(impl().tabBox.currentTabName(), RtStr("Cameras"));

    // A press too soon after an earlier one would count as the second half of a double click.
    // Waiting past the limit makes the next press a single click; with a multi-click time of 200
    // ms the wait is 250 ms.
    RwTest::runFor(int(XtGetMultiClickTime(RwTest::display())) + 50);
    Position x = 0, y = 0;
    Dimension width = 0, height = 0;
    Widget list = impl().cameraList.listWidget();
    // List positions start at 1. The call fails for an item that is scrolled out of view, and the
    // bounds would then be useless for the click.
    ASSERT_TRUE(XmListPosToBounds(list, 1, &x, &y, &width, &height));
    RwTest::click(list, x + 5, y + height / 2);
    RwTest::runUntilIdle();
    EXPECT_EQ(textOf(nameField()), "north");

    Widget tx = impl().cameraPropertyWidgets.field(CameraPropertyWidgets::TX);
    // Kept as text, so that undo has to bring back exactly what the field showed, not merely an
    // equal number.
    const std::string before = textOf(tx);
    // One change of the text (as a paste makes it), then Return.
    RwTest::clickCentre(tx);
    XmTextFieldSetString(tx, const_cast<char*>("100"));
    RwTest::tapKey(XK_Return);
    RwTest::runUntilIdle();
    // Compared as a number because the field may format its value differently from the "100" that
    // was entered.
    EXPECT_EQ(std::stof(textOf(tx)), 100.0f);

    // While a text field has the focus it keeps keys from the menu accelerators, so Ctrl+Z is
    // pressed from the view.
    focusOnView();
    RwTest::pressKey(XK_z, {XK_Control_L});
    RwTest::runUntilIdle();
    EXPECT_EQ(textOf(tx), before);
}

}  // namespace

namespace {

// Reads the file byte for byte. A file that cannot be opened gives an empty string instead of an
// error.
std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(MotifView3DImplTest, SaveCalibrationAsWritesWhatTheCoreSaves)
{
    impl().openCalibration(STAGEMAP_SAMPLE);
    RtGlobalStatus.clear();
    RwTest::runUntilIdle();
    const std::string target = tmp.file("data") + "/copy.cal";
    // The core's own save of the cameras as loaded.
    const std::string reference = tmp.file("data") + "/reference.cal";
    impl().cameras.saveCalibration(reference.c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords());

    // Set up before the menu is touched, since the dialog may run its own event loop while the
    // click on the entry is still being handled.
    RwTest::whenShown(shell, "calibDialog", [&](Widget) {
        RwFSDialog& dialog = impl().calibDialog;
        XmTextFieldSetString(dialog.selectionText, const_cast<char*>(target.c_str()));
        RwTest::clickCentre(dialog.selectionText);
        RwTest::tapKey(XK_Return);
    });
    RwTest::clickCentre(item("fileCascade"));
    RwTest::runUntil([&] { return XtIsRealized(item("saveCalibrationAsButton"))
                                  && RwTest::findManaged(shell, "fileMenu") != nullptr; });
    RwTest::runFor(200);
    RwTest::clickCentre(item("saveCalibrationAsButton"));
    // The dialog may not exist until the command has run, so isNull is asked first and isShown
    // only afterwards.
    RwTest::runUntil([&] { return !impl().calibDialog.isNull() && !impl().calibDialog.isShown(); });
    // Saving under a new name makes that file the current calibration, the one a plain save refers
    // to.
    EXPECT_EQ(impl().calibrationPath, RtStr(target.c_str()));
    EXPECT_TRUE(XtIsSensitive(item("saveCalibrationButton")));

    const std::string saved = contentsOf(target);
    // Two unreadable files would both read as empty and compare equal, so the saved one must first
    // be shown to have contents.
    EXPECT_FALSE(saved.empty());
    EXPECT_EQ(saved, contentsOf(reference));
}

}  // namespace
