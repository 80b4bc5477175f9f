/*
 * Drives a file selection dialog with simulated pointer and key input, then checks its lists, text
 * fields, return values and the files on disk. The fixture gives each test a small directory tree,
 * its own home and data directories, an empty history and a clear global status. A test opens the
 * dialog, finds list items by their text, clicks or types, and reads the widgets back once the
 * events are handled. A message box may appear while the action that caused it is still running,
 * so the handler that answers it is registered before that action.
 */
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/RtAppDirs.h"
#include "base/RtDirHistLib.h"
#include "base/RtFile.h"
#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "motif/widgets/RwFSDialog.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

typedef std::vector<std::string> Texts;

// Copies the item strings into plain std::strings, which compare directly with a braced list of
// expected names and stay valid after the toolkit array is gone.
Texts texts(const RwList& list)
{
    Texts out;
    RtDArray<RtStr> all = list.itemTexts();
    for (int i = 0; i < all.count; ++i)
        out.push_back(all[i].c_str());
    return out;
}

std::string fieldOf(Widget field)
{
    char* value = XmTextFieldGetString(field);
    std::string text = value != nullptr ? value : "";
    // XmTextFieldGetString hands out allocated memory that the caller must free. The text has been
    // copied by now, and XtFree accepts a null pointer.
    XtFree(value);
    return text;
}

// A message box's text without its line breaks.
std::string unwrapped(std::string text)
{
    for (char& c : text) {
        if (c == '\n')
            c = ' ';
    }
    return text;
}

void touch(const std::string& path)
{
    // The stream is a temporary, so it is closed at the end of this statement and the file is
    // complete on return. The parent directory must exist already; a failure to open is not
    // reported here.
    std::ofstream(path) << "x\n";
}

// Answers for files and directories alike. stat follows symbolic links, so a link whose target is
// gone counts as missing.
bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Moves the pointer onto the item with that text, once an earlier click can
// no longer make a double click with the next.
void pointAt(const RwList& list, const char* text)
{
    Widget w = list.listWidget();
    // With Xt's default multi-click time of 200 ms this waits 250 ms, while events go on being
    // handled.
    RwTest::runFor(static_cast<int>(XtGetMultiClickTime(XtDisplay(w))) + 50);
    // Motif list positions start at 1, and 0 stands for an item that is not in the list.
    const int position = RwListBoxItemPos(list.listBox(), text);
    ASSERT_GT(position, 0) << text;
    Position x = 0, y = 0;
    Dimension width = 0, height = 0;
    // This also fails for an item that is scrolled out of view, so the item wanted must be in the
    // visible part of the list.
    ASSERT_TRUE(XmListPosToBounds(w, position, &x, &y, &width, &height)) << text;
    // The bounds are relative to the list widget. Five pixels in from the left edge, at half the
    // row's height, lies on the item even when its text is short.
    RwTest::movePointer(w, x + 5, y + height / 2);
}

void clickItem(const RwList& list, const char* text, unsigned button = 1)
{
    pointAt(list, text);
    RwTest::pressButton(button);
    RwTest::releaseButton(button);
}

// Ctrl with a click adds the item to an extended selection, where a plain click replaces it. The
// held key is state of the X server, not of this function, so the release must follow or later
// clicks would count as Ctrl clicks too. A failed assertion in clickItem() only returns from
// there, and the release is still sent.
void ctrlClickItem(const RwList& list, const char* text)
{
    Display* d = RwTest::display();
    const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
    XTestFakeKeyEvent(d, ctrl, True, CurrentTime);
    clickItem(list, text);
    XTestFakeKeyEvent(d, ctrl, False, CurrentTime);
    // Makes sure the server has processed the key release before the remaining events are handled.
    XSync(d, False);
    RwTest::runUntilIdle();
}

void doubleClickItem(const RwList& list, const char* text)
{
    // Points once for both clicks. Two calls of clickItem() would each wait out the multi-click
    // time and give two single clicks.
    pointAt(list, text);
    for (int i = 0; i < 2; ++i) {
        RwTest::pressButton(1);
        RwTest::releaseButton(1);
    }
}

// Types into a field and presses Return there.
void enter(Widget field, const std::string& text)
{
    // The cast only satisfies Motif's non-const parameter; the widget keeps its own copy of the
    // text.
    XmTextFieldSetString(field, const_cast<char*>(text.c_str()));
    // The click gives the field the keyboard focus; without it Return could go to another widget.
    RwTest::clickCentre(field);
    RwTest::tapKey(XK_Return);
}

// Fixture with the directory tree and clean process-wide state for each test. The shell and form
// that the dialogs hang on come from the base class.
class RwFSDialogTest : public RwTest::ShellFormTest
{
protected:
    RwFSDialogTest() : ShellFormTest("fsShell") {}

    void SetUp() override
    {
        ShellFormTest::SetUp();
        ASSERT_TRUE(tmp.ok());
        home = tmp.file("home");
        data = tmp.file("data");
        root = tmp.file("tree");
        // The order matters: mkdir makes one level at a time, so a parent has to stand before its
        // children in this list.
        for (const std::string& d : {home, data, root, root + "/a", root + "/a/sub", root + "/b"})
            ASSERT_EQ(0, mkdir(d.c_str(), 0755)) << d;
        touch(root + "/top.txt");
        touch(root + "/x.cal");
        touch(root + "/a/f1.txt");
        touch(root + "/a/f2.dat");
        touch(root + "/a/notes.txt");
        // The environment, the data directory, the history and the global status belong to the
        // whole process. Setting or clearing them here keeps one test's leftovers out of the next.
        setenv("HOME", home.c_str(), 1);
        RtAppSetDataDir(RtStr(data.c_str()));
        RtDirHistLib::instance().clear();
        RtGlobalStatus.clear();
    }

    // A shown dialog in dir (the default directory for an empty text).
    void open(RwFSDialog& dialog, const std::string& dir)
    {
        // The widgets are created before the directory is set. With an empty text setDirectory()
        // is not called at all, which leaves the choice of the first directory to show().
        dialog.create(form, "fsDialog");
        if (!dir.empty())
            dialog.setDirectory(RtStr(dir.c_str()), false);
        dialog.show();
        RwTest::runUntilIdle();
        ASSERT_TRUE(dialog.isShown());
    }
    // Answers the next question below the shell and keeps its text.
    void answer(unsigned char button, std::string* text = nullptr)
    {
        // Only registers the handler and returns, so the captures are by value: the parameters are
        // gone when the box appears. What text points to must live until then. The handler reads
        // the label before it clicks, as the click closes the box.
        RwTest::whenShown(shell, "questionMessageBox", [button, text](Widget box) {
            if (text != nullptr)
                *text = unwrapped(RwTest::labelText(box));
            RwTest::clickCentre(XmMessageBoxGetChild(box, button));
        });
    }
    void expectError(const char* message)
    {
        std::string shown;
        RwTest::whenShown(shell, "errorMessageBox", [&shown](Widget box) {
            shown = RwTest::labelText(box);
            RwTest::clickCentre(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
        });
        RwTest::runUntil([&shown] { return !shown.empty(); }, 5000);
        EXPECT_EQ(shown, message);
    }
    std::string dirOf(const RwFSDialog& dialog) { return dialog.directory().c_str(); }

    RtTest::TempDir tmp{"rwfsdialog"};
    // The tree below root holds top.txt, x.cal, a and b. Directory a holds sub, f1.txt, f2.dat and
    // notes.txt, and b is empty. The lists expected in the tests follow from this, so a file added
    // in SetUp() changes them.
    std::string home, data, root;
};

TEST_F(RwFSDialogTest, ShowsTheDirectoryAndGoesUpWithDotDot)
{
    RwFSDialog dialog;
    open(dialog, root + "/a");
    const std::string a = root + "/a/";
    // The directory was given without a final slash and is reported with one; the tests build
    // paths by appending names to it.
    EXPECT_EQ(dirOf(dialog), a);
    EXPECT_EQ(texts(dialog.dirList), (Texts{"..", "sub"}));
    EXPECT_EQ(texts(dialog.fileList), (Texts{"f1.txt", "f2.dat", "notes.txt"}));
    // The filter field joins directory and pattern, here the default "*". The selection field
    // holds the bare directory while no file is selected.
    EXPECT_EQ(fieldOf(dialog.filterText), a + "*");
    EXPECT_EQ(fieldOf(dialog.selectionText), a);

    // One click shows where a double click would go.
    clickItem(dialog.dirList, "sub");
    EXPECT_EQ(fieldOf(dialog.filterText), a + "sub/*");
    EXPECT_EQ(dirOf(dialog), a);
    doubleClickItem(dialog.dirList, "..");
    // Going up is resolved to the parent's own path; no ".." is left in the directory text.
    EXPECT_EQ(dirOf(dialog), root + "/");
    EXPECT_EQ(texts(dialog.dirList), (Texts{"..", "a", "b"}));
    EXPECT_EQ(texts(dialog.fileList), (Texts{"top.txt", "x.cal"}));
    EXPECT_EQ(fieldOf(dialog.filterText), root + "/*");
    doubleClickItem(dialog.dirList, "b");
    EXPECT_EQ(dirOf(dialog), root + "/b/");
    EXPECT_EQ(texts(dialog.dirList), (Texts{".."}));
    EXPECT_TRUE(texts(dialog.fileList).empty());
}

TEST_F(RwFSDialogTest, RootHasNoDotDot)
{
    RwFSDialog dialog;
    open(dialog, "/");
    EXPECT_EQ(dirOf(dialog), "/");
    // Checked first with an ASSERT, because taking element 0 of an empty vector below would be
    // undefined.
    ASSERT_GT(dialog.dirList.count(), 0);
    EXPECT_NE(texts(dialog.dirList)[0], "..");
}

TEST_F(RwFSDialogTest, TheFirstShowingWithoutADirectoryShowsTheDataDirectory)
{
    touch(data + "/d.cal");
    RwFSDialog dialog;
    open(dialog, "");
    EXPECT_EQ(dirOf(dialog), data + "/");
    EXPECT_EQ(fieldOf(dialog.selectionText), data + "/");
    EXPECT_EQ(texts(dialog.fileList), (Texts{"d.cal"}));
    // The data directory served as the place to show but was not stored as the start directory.
    EXPECT_TRUE(dialog.startDirectory.isNull());
}

// Opens the file's popup with button 3 and, with the button held, looks at
// the "Hidden" toggle; releasing over it toggles it.
struct HiddenPopup {
    // The two values after this one are read only when the popup came up, so they mean something
    // only if this is true.
    bool shown = false;
    // The toggle's state before the release, so true says that the file was already hidden when
    // the popup opened.
    bool set = false;
    bool sensitive = false;
};

// The popup is inspected while button 3 is down, since releasing over the toggle changes what it
// shows. With release false the pointer stays on the list item and the release leaves the mark
// alone, which suits a test that only looks.
HiddenPopup toggleHidden(RwFSDialog& dialog, const char* item, bool release = true)
{
    HiddenPopup seen;
    pointAt(dialog.fileList, item);
    RwTest::pressButton(3);
    // The menu pointer may still be null, so it is tested before XtIsManaged, which needs a real
    // widget.
    seen.shown = dialog.popupMenu != nullptr && XtIsManaged(dialog.popupMenu);
    if (seen.shown) {
        seen.set = XmToggleButtonGetState(dialog.hiddenToggle);
        seen.sensitive = XtIsSensitive(dialog.hiddenToggle);
        Dimension w = 0, h = 0;
        XtVaGetValues(dialog.hiddenToggle, XmNwidth, &w, XmNheight, &h, nullptr);
        if (release)
            RwTest::movePointer(dialog.hiddenToggle, w / 2, h / 2);
    }
    RwTest::releaseButton(3);
    // A menu left up after the release would take the next input meant for the dialog, so it is
    // taken down before returning.
    if (dialog.popupMenu != nullptr && XtIsManaged(dialog.popupMenu)) {
        RwTest::pressKey(XK_Escape);
        XtUnmanageChild(dialog.popupMenu);
    }
    return seen;
}

TEST_F(RwFSDialogTest, HiddenFilesLeaveTheListAndShowWithMarks)
{
    RwFSDialog dialog;
    open(dialog, root + "/a");
    const std::string a = root + "/a/";
    HiddenPopup seen = toggleHidden(dialog, "f2.dat");
    ASSERT_TRUE(seen.shown);
    EXPECT_FALSE(seen.set);
    EXPECT_TRUE(seen.sensitive);
    EXPECT_TRUE(exists(a + ".korvo_dir_config"));
    EXPECT_EQ(texts(dialog.fileList), (Texts{"f1.txt", "notes.txt"}));
    // Hiding the selected file also drops it from the selection field, which goes back to the bare
    // directory.
    EXPECT_EQ(fieldOf(dialog.selectionText), a);

    // The configuration file itself is never listed; hidden files show marked.
    RwTest::clickCentre(dialog.showHiddenToggle);
    EXPECT_EQ(texts(dialog.fileList), (Texts{"  f1.txt", "H f2.dat", "  notes.txt"}));
    clickItem(dialog.fileList, "H f2.dat");
    // The two-character mark is part of the list text but not of the path: "H f2.dat" selects
    // f2.dat.
    EXPECT_EQ(fieldOf(dialog.selectionText), a + "f2.dat");
    seen = toggleHidden(dialog, "H f2.dat");
    // True is the state found on opening the popup. The release then clears it, which is why the
    // next list shows f2.dat without its H.
    EXPECT_TRUE(seen.set);
    EXPECT_EQ(texts(dialog.fileList), (Texts{"  f1.txt", "  f2.dat", "  notes.txt"}));

    // The marks belong to the directory: a new dialog reads them.
    toggleHidden(dialog, "  notes.txt");
    // The other dialog starts with hidden files left out, so notes.txt, just hidden, is missing
    // and the names carry no marks. f2.dat is back because it was unhidden above.
    RwFSDialog other;
    open(other, root + "/a");
    EXPECT_EQ(texts(other.fileList), (Texts{"f1.txt", "f2.dat"}));
}

TEST_F(RwFSDialogTest, TheHiddenToggleNeedsAWritableDirectory)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    // The file has to be made while the directory is still writable; mode 0555 then forbids adding
    // or changing entries.
    touch(root + "/b/ro.txt");
    ASSERT_EQ(0, chmod((root + "/b").c_str(), 0555));
    RwFSDialog dialog;
    open(dialog, root + "/b");
    // Passes false so that the popup is only looked at and nothing is toggled.
    HiddenPopup seen = toggleHidden(dialog, "ro.txt", false);
    ASSERT_TRUE(seen.shown);
    EXPECT_FALSE(seen.sensitive);
}

TEST_F(RwFSDialogTest, TwoSelectedFilesGiveMultipleAndTheirFullPaths)
{
    RwFSDialog dialog;
    dialog.multipleSelection = true;
    open(dialog, root + "/a");
    const std::string a = root + "/a/";
    clickItem(dialog.fileList, "f1.txt");
    EXPECT_EQ(fieldOf(dialog.selectionText), a + "f1.txt");
    ctrlClickItem(dialog.fileList, "notes.txt");
    // One field cannot hold two paths, so it shows a placeholder and is locked against editing,
    // which could not be applied to both files.
    EXPECT_EQ(fieldOf(dialog.selectionText), "<multiple>");
    EXPECT_FALSE(dialog.isSelectionEditable());
    // Either result is accepted here: with two files selected, callers are to use selectedNames()
    // instead.
    EXPECT_TRUE(dialog.selectedPath().isNull() || dialog.selectedPath() == "<multiple>");
    RtArray<RtStr> names = dialog.selectedNames();
    ASSERT_EQ(names.count, 2);
    EXPECT_EQ(std::string(names[0].c_str()), a + "f1.txt");
    EXPECT_EQ(std::string(names[1].c_str()), a + "notes.txt");

    // A plain click replaces both selected items, and with a single file the field becomes a path
    // that can be edited again.
    clickItem(dialog.fileList, "f2.dat");
    EXPECT_EQ(fieldOf(dialog.selectionText), a + "f2.dat");
    EXPECT_TRUE(dialog.isSelectionEditable());
    names = dialog.selectedNames();
    ASSERT_EQ(names.count, 1);
    EXPECT_EQ(std::string(names[0].c_str()), a + "f2.dat");
}

TEST_F(RwFSDialogTest, NewDirectoryReportsNamesInUseAndStaysOpen)
{
    RwFSDialog dialog;
    open(dialog, root + "/a");
    RwTest::clickCentre(dialog.newDirButton);
    ASSERT_TRUE(dialog.newDirDialog.isShown());
    EXPECT_EQ(fieldOf(dialog.newDirDialog.valueText), "");
    struct Case {
        const char* name;
        const char* message;
    };
    // The last name consists of blanks only. It must count as empty once trimmed, just as " made "
    // further down must create "made".
    const Case cases[] = {{"f1.txt", "A file with that name already exists."},
                          {"sub", "Directory already exists."},
                          {"   ", "Enter a directory name."}};
    for (const Case& c : cases) {
        XmTextFieldSetString(dialog.newDirDialog.valueText, const_cast<char*>(c.name));
        std::string shown;
        // The handler writes to shown by reference, so the variable has to live until the box has
        // been answered; the wait below sees to that.
        RwTest::whenShown(shell, "errorMessageBox", [&shown](Widget box) {
            shown = RwTest::labelText(box);
            RwTest::clickCentre(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
        });
        RwTest::clickCentre(dialog.newDirDialog.okButton());
        RwTest::runUntil([&shown] { return !shown.empty(); }, 5000);
        EXPECT_EQ(shown, c.message) << c.name;
        // The entry dialog surviving each error lets the next case type into the same field
        // without opening it again.
        EXPECT_TRUE(dialog.newDirDialog.isShown()) << c.name;
    }
    XmTextFieldSetString(dialog.newDirDialog.valueText, const_cast<char*>(" made "));
    RwTest::clickCentre(dialog.newDirDialog.okButton());
    EXPECT_FALSE(dialog.newDirDialog.isShown());
    EXPECT_TRUE(RtIsDirectory((root + "/a/made").c_str(), false));
    EXPECT_EQ(texts(dialog.dirList), (Texts{"..", "made", "sub"}));

    // A failure to make it is shown with its reason.
    RwTest::clickCentre(dialog.newDirButton);
    // Points the dialog at a path that runs through a regular file. Making a directory there fails
    // for any user, root included, so the test does not depend on permissions.
    dialog.currentDirectory = RtStr((root + "/a/f1.txt/").c_str());
    XmTextFieldSetString(dialog.newDirDialog.valueText, const_cast<char*>("deeper"));
    std::string details;
    RwTest::whenShown(shell, "exceptionDialog", [&details](Widget d) {
        details = "shown";
        RwTest::clickCentre(XtNameToWidget(d, "*CloseBtn"));
    });
    RwTest::clickCentre(dialog.newDirDialog.okButton());
    RwTest::runUntil([&details] { return !details.empty(); }, 5000);
    EXPECT_EQ(details, "shown");
    EXPECT_TRUE(dialog.newDirDialog.isShown());
    // Showing the error must also use up its records, or a later check of the global status would
    // find them.
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
}

TEST_F(RwFSDialogTest, TheFilterFieldSetsDirectoryAndPattern)
{
    struct Case {
        const char* before;
        std::string typed;
        std::string directory;
        const char* pattern;
        Texts files;
    };
    const std::string a = root + "/a/";
    const Case cases[] = {
        {"*.cal", root + "/", root + "/", "*.cal", {"x.cal"}},
        {"x", root + "/", root + "/", "*", {"top.txt", "x.cal"}},
        {"f?.*", a, a, "f?.*", {"f1.txt", "f2.dat"}},
        {"*", a + "*.dat", a, "*.dat", {"f2.dat"}},
        {"*", root + "/t*", root + "/", "t*", {"top.txt"}},
    };
    for (const Case& c : cases) {
        // A new dialog for each case keeps the pattern of one case from reaching the next.
        // Starting in b, which no case expects, proves that the directory was changed.
        RwFSDialog dialog;
        dialog.setPattern(c.before);
        open(dialog, root + "/b");
        enter(dialog.filterText, c.typed);
        EXPECT_EQ(dirOf(dialog), c.directory) << c.typed;
        EXPECT_EQ(std::string(dialog.filePattern.c_str()), c.pattern) << c.typed;
        EXPECT_EQ(texts(dialog.fileList), c.files) << c.typed;
        EXPECT_EQ(fieldOf(dialog.filterText), c.directory + c.pattern) << c.typed;
        dialog.hide();
    }
}

TEST_F(RwFSDialogTest, AMissingDirectoryInTheFilterIsOfferedForCreation)
{
    RwFSDialog dialog;
    open(dialog, root + "/a");
    const std::string missing = root + "/new/deep/";
    std::string question;
    answer(XmDIALOG_CANCEL_BUTTON, &question);
    enter(dialog.filterText, missing);
    // The question was answered while enter() ran, so its text can be compared at once.
    EXPECT_EQ(question, "Directory \"" + missing + "\" does not exist, create it?");
    EXPECT_FALSE(exists(missing));
    EXPECT_EQ(dirOf(dialog), root + "/a/");

    answer(XmDIALOG_OK_BUTTON);
    enter(dialog.filterText, missing);
    // Two levels were missing, new and deep, and one consent creates both.
    EXPECT_TRUE(RtIsDirectory(missing.c_str(), false));
    EXPECT_EQ(dirOf(dialog), missing);
}

TEST_F(RwFSDialogTest, ADirectoryRemovedSinceTheLastShowingIsOfferedAgain)
{
    RwFSDialog dialog;
    open(dialog, root + "/b");
    dialog.hide();
    // rmdir succeeds because b is empty. The dialog still remembers b, so the next show() meets a
    // directory that is gone.
    ASSERT_EQ(0, rmdir((root + "/b").c_str()));
    std::string question;
    answer(XmDIALOG_CANCEL_BUTTON, &question);
    dialog.show();
    RwTest::runUntilIdle();
    EXPECT_EQ(question, "Directory \"" + root + "/b/\" does not exist, create it?");
    // After a refusal the dialog cannot stay where it was and falls back to the data directory.
    EXPECT_EQ(dirOf(dialog), data + "/");
    EXPECT_FALSE(exists(root + "/b"));
}

TEST_F(RwFSDialogTest, OnlyYesCreatesAMissingDirectory)
{
    // Each case holds what is done to the question box and the one result expected both as the
    // return value and on disk.
    struct Case {
        const char* name;
        std::function<void(Widget)> act;
        bool created;
    };
    const Case cases[] = {
        {"yes", [](Widget box) { RwTest::clickCentre(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON)); },
         true},
        {"no",
         [](Widget box) { RwTest::clickCentre(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON)); },
         false},
        // The box goes away unanswered: no consent was given.
        {"unanswered", [this](Widget) { XtUnmanageChild(form); }, false},
    };
    for (const Case& c : cases) {
        // Each case has a path of its own, so a directory made by one cannot decide another.
        const std::string path = root + "/" + c.name + "/x";
        RwTest::whenShown(shell, "questionMessageBox", c.act);
        EXPECT_EQ(RwAskCreateDirectory(form, RtStr(path.c_str())), c.created) << c.name;
        EXPECT_EQ(exists(path), c.created) << c.name;
        // Brings the form back after the case that unmanaged it. For the other cases the form is
        // managed already and the call changes nothing.
        XtManageChild(form);
        RwTest::runUntilIdle();
    }

    // A failure is reported and answers false.
    std::string shown;
    RwTest::whenShown(shell, "questionMessageBox", [&shown](Widget box) {
        // Registered inside the first handler and before the click on OK, because that click leads
        // to the failing creation and so to the second dialog. The search starts three parents
        // above the box, as the second dialog is not inside it.
        RwTest::whenShown(XtParent(XtParent(XtParent(box))), "exceptionDialog", [&shown](Widget d) {
            shown = "reported";
            RwTest::clickCentre(XtNameToWidget(d, "*CloseBtn"));
        });
        RwTest::clickCentre(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
    });
    EXPECT_FALSE(RwAskCreateDirectory(form, RtStr((root + "/top.txt/sub").c_str())));
    EXPECT_EQ(shown, "reported");
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
}

TEST_F(RwFSDialogTest, ResolveDirectoryFallsBack)
{
    // Starts as true so that the first check proves the flag is written on success too, not only
    // on failure.
    bool failed = true;
    EXPECT_EQ(RwResolveDirectory(form, RtStr((root + "/a").c_str()), RtStr("/fallback/"), &failed),
              RtStr((root + "/a").c_str()));
    EXPECT_FALSE(failed);
    EXPECT_EQ(RwResolveDirectory(form, RtStr(), RtStr("/fallback/"), &failed),
              RtStr("/fallback/"));
    EXPECT_TRUE(failed);
    // An existing path that is no directory counts as a failure like a null one. With a null
    // fallback as well, the data directory is the last resort.
    EXPECT_EQ(RwResolveDirectory(form, RtStr((root + "/top.txt").c_str()), RtStr(), &failed),
              RtStr((data + "/").c_str()));
    EXPECT_TRUE(failed);
}

TEST_F(RwFSDialogTest, ReturnInTheSelectionAcceptsAfterTheChecks)
{
    RwFSDialog dialog;
    struct Verdict {
        int asked = 0;
        bool answer = false;
    } verdict;
    // The callback captures nothing; it reaches the verdict through callbackData, so the verdict
    // must live as long as the dialog may ask.
    dialog.verifyCallback = [](RwFSDialog*, void* d) {
        Verdict* v = static_cast<Verdict*>(d);
        ++v->asked;
        return v->answer;
    };
    dialog.callbackData = &verdict;
    dialog.create(form, "fsDialog");
    dialog.setDirectory(RtStr((root + "/a").c_str()), false);
    int step = 0;
    // Runs from within runModalAndHide(), which returns only when the dialog is done. The checks
    // on the refusal therefore have to be made here.
    std::function<void(Widget)> act = [&](Widget) {
        // Refused by the owner: the dialog stays.
        enter(dialog.selectionText, root + "/a/f1.txt");
        EXPECT_EQ(verdict.asked, 1);
        EXPECT_TRUE(dialog.isShown());
        verdict.answer = true;
        step = 1;
        // The double click selects the file and accepts it in one go. The callback now agrees,
        // which ends the modal run with a count of two.
        doubleClickItem(dialog.fileList, "notes.txt");
    };
    RwTest::whenShown(shell, "fsDialog", act);
    EXPECT_EQ(dialog.runModalAndHide(), RwDialogOk);
    EXPECT_EQ(step, 1);
    EXPECT_EQ(verdict.asked, 2);
    EXPECT_EQ(std::string(dialog.selectedPath().c_str()), root + "/a/notes.txt");
    EXPECT_FALSE(dialog.isShown());
    // The accepted directory is remembered for the context.
    EXPECT_TRUE(RtDirHistLib::instance().hasEntry("Default", RtStr((root + "/a").c_str())) ||
                RtDirHistLib::instance().hasEntry("Default", RtStr((root + "/a/").c_str())));
}

TEST_F(RwFSDialogTest, RunWithStateGivesThePreviousStateBack)
{
    RwFSDialog dialog;
    dialog.create(form, "fsDialog");
    dialog.setDirectory(RtStr((root + "/a").c_str()), false);
    RwFSDialogState state;
    state.directory = RtStr((root + "/").c_str());
    state.pattern = "*.cal";
    state.contextName = "calibration";
    Texts shownFiles;
    // The list is read during the run, because afterwards the dialog has its previous directory
    // and pattern back.
    RwTest::whenShown(shell, "fsDialog", [&](Widget) {
        shownFiles = texts(dialog.fileList);
        RwTest::pressKey(XK_Escape);
    });
    EXPECT_EQ(dialog.runWithState(state), RwDialogCancel);
    EXPECT_EQ(shownFiles, (Texts{"x.cal"}));
    EXPECT_EQ(std::string(state.directory.c_str()), root + "/");
    EXPECT_EQ(std::string(state.pattern.c_str()), "*.cal");
    // The dialog returns to its own directory, pattern and history context, while the state object
    // keeps the values of the run.
    EXPECT_EQ(dirOf(dialog), root + "/a/");
    EXPECT_EQ(std::string(dialog.filePattern.c_str()), "*");
    EXPECT_EQ(std::string(dialog.historyContext.c_str()), "Default");
}

TEST_F(RwFSDialogTest, SortingByTimeShowsTheNewestFirst)
{
    const std::string a = root + "/a/";
    const char* names[] = {"f2.dat", "notes.txt", "f1.txt"};  // oldest first
    // Sets explicit times 100 seconds apart, since files made in quick succession could share a
    // time and leave the order open. f2.dat gets 1000000, notes.txt 1000100 and f1.txt 1000200.
    for (int i = 0; i < 3; ++i) {
        struct timeval times[2] = {{1000000 + i * 100, 0}, {1000000 + i * 100, 0}};
        ASSERT_EQ(0, utimes((a + names[i]).c_str(), times));
    }
    RwFSDialog dialog;
    open(dialog, a);
    unsigned char direction = 0;
    XtVaGetValues(dialog.sortArrow, XmNarrowDirection, &direction, nullptr);
    EXPECT_EQ(direction, XmARROW_DOWN);
    RwTest::clickCentre(dialog.sortByTimeToggle);
    EXPECT_EQ(dialog.sortKey, RuFSDialogBase::SortByTime);
    EXPECT_EQ(texts(dialog.fileList), (Texts{"f1.txt", "notes.txt", "f2.dat"}));
    XtVaGetValues(dialog.sortArrow, XmNarrowDirection, &direction, nullptr);
    // Choosing time turns the arrow by itself, so the newest file comes first without a further
    // click; the click on the arrow below reverses that.
    EXPECT_EQ(direction, XmARROW_UP);
    RwTest::clickCentre(dialog.sortArrow);
    EXPECT_EQ(texts(dialog.fileList), (Texts{"f2.dat", "notes.txt", "f1.txt"}));
    RwTest::clickCentre(dialog.sortByNameToggle);
    // Going back to names gives ascending order again, although the order by time had just been
    // reversed.
    EXPECT_EQ(texts(dialog.fileList), (Texts{"f1.txt", "f2.dat", "notes.txt"}));
}

TEST_F(RwFSDialogTest, TheHistoryOffersUsableDirectoriesAndGoesThere)
{
    const std::string b = root + "/b/";
    // This directory is never created, so the history must leave it out when it offers its
    // entries.
    RtDirHistLib::instance().addEntry("Default", RtStr((root + "/gone/").c_str()));
    RtDirHistLib::instance().addEntry("Default", RtStr(b.c_str()));
    RwFSDialog dialog;
    open(dialog, root + "/a");
    RtDArray<RtStr> offered = dialog.history.list.itemTexts();
    Texts entries;
    for (int i = 0; i < offered.count; ++i)
        entries.push_back(offered[i].c_str());
    EXPECT_EQ(entries, (Texts{root + "/a/", b}));
    EXPECT_EQ(std::string(dialog.history.text().c_str()), root + "/a/");

    // Choosing an entry goes there at once. The dialog is narrowed first:
    // the arrow stands past the right edge of this small screen.
    XtVaSetValues(XtParent(dialog.dialogWidget), XmNwidth, 600, nullptr);
    // The new width has to be laid out before the arrow's centre is used as a click target.
    RwTest::runUntilIdle();
    RwTest::clickCentre(dialog.history.arrow);
    Widget list = dialog.history.list.listWidget();
    // The list must be up before its geometry is read and clicked.
    ASSERT_TRUE(RwTest::runUntil([&] { return dialog.history.popupShown; }));
    Position x = 0, y = 0;
    Dimension w = 0, h = 0;
    // Position 2, counted from 1, is b: the current directory a stands first.
    ASSERT_TRUE(XmListPosToBounds(list, 2, &x, &y, &w, &h));
    RwTest::click(list, x + 5, y + h / 2);
    EXPECT_FALSE(dialog.history.popupShown);
    EXPECT_EQ(dirOf(dialog), b);
    EXPECT_EQ(texts(dialog.dirList), (Texts{".."}));
}

}  // namespace
