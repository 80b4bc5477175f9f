/*
 * Drives RqFileDialog with simulated mouse and keyboard input and compares its lists, edit fields
 * and result paths with a small directory tree on disk. The fixture builds that tree, points HOME
 * and the data directory into a temporary directory and empties the shared directory history, so
 * that one test's state does not reach the next. A test then creates a dialog, shows it through
 * open() or RqShowAndWait, and acts on it with the click and typing helpers. Questions and prompts
 * are modal, so their answers are arranged with answerBox or RqAnswerModal before the input that
 * brings them up.
 */
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "base/RtAppDirs.h"
#include "base/RtDirConfig.h"
#include "base/RtDirHistLib.h"
#include "base/RtFile.h"
#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "qt/widgets/RqComboBox.h"
#include "qt/widgets/RqFileDialog.h"
#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/RqList.h"
#include "qt/widgets/RqStrDialog.h"
#include "qt/widgets/RqToolToggle.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

typedef std::vector<std::string> Texts;

Texts texts(const RqList* list)
{
    Texts out;
    // RqList positions run from 1 to count(), unlike the rows of the QListWidget behind it.
    for (int p = 1; p <= list->count(); ++p)
        out.push_back(list->itemTextAt(p).c_str());
    return out;
}

std::string textOf(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

void touch(const std::string& path)
{
    std::ofstream(path) << "x\n";
}

// The OK check of the owner: counts and answers.
struct Verifier : RtVerifyHandler<RqFileDialog>
{
    // The counter belongs to the test and is written through the pointer, so it has to live as
    // long as the dialog may still ask.
    Verifier(int* asked, bool answer) : asked(asked), answer(answer) {}
    bool verify(RqFileDialog*) override
    {
        ++*asked;
        return answer;
    }
    int* asked;
    bool answer;
};

// Answers the next message box with the button and keeps its text.
void answerBox(QMessageBox::StandardButton button, std::string* text)
{
    // Call this before the input that opens the box: the answer has to be waiting when the modal
    // box takes over. The text is stored before the click, while the box is still there to be
    // read, and the string must outlive the box.
    RqAnswerModal([button, text](QWidget* modal) {
        QMessageBox* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(nullptr, box);
        *text = box->text().toStdString();
        QTest::mouseClick(box->button(button), Qt::LeftButton);
    });
}

void doubleClickItem(RqList* list, const char* text)
{
    const int p = list->positionOfText(text);
    // A position of 0 or less means that the text is not in the list. The assertion ends just this
    // helper, not the calling test, which goes on to its own checks.
    ASSERT_GT(p, 0) << text;
    QListWidget* w = list->listWidget();
    // Position p is row p - 1 of the QListWidget, so the first entry, at position 1, is row 0.
    const QPoint at = w->visualItemRect(w->item(p - 1)).center();
    // A plain click comes first, as with a real mouse, so the dialog also handles the single click
    // before the double click.
    QTest::mouseClick(w->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(w->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void clickItem(RqList* list, const char* text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const int p = list->positionOfText(text);
    ASSERT_GT(p, 0) << text;
    QListWidget* w = list->listWidget();
    // With Qt::ControlModifier the click adds the item to the selection; without modifiers it
    // replaces the selection.
    QTest::mouseClick(w->viewport(), Qt::LeftButton, modifiers,
                      w->visualItemRect(w->item(p - 1)).center());
}

void typeAndReturn(QLineEdit* edit, const std::string& text)
{
    // The old text is removed by keystrokes and the new one typed, so the field sees the same
    // events as from a user. The closing Return is what makes the dialog apply the text.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromStdString(text));
    QTest::keyClick(edit, Qt::Key_Return);
}

class RqFileDialogTest : public RqWidgetTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.ok());
        home = tmp.file("home");
        data = tmp.file("data");
        root = tmp.file("tree");
        // mkdir makes one level at a time, so parents stand before their children in this list.
        for (const std::string& d : {home, data, root, root + "/a", root + "/a/sub", root + "/b"})
            ASSERT_EQ(0, mkdir(d.c_str(), 0755)) << d;
        // The names are chosen so that patterns separate them: in a, "*.txt" finds f1.txt and
        // notes.txt, "f?.*" finds f1.txt and f2.dat. Directory b stays empty.
        touch(root + "/top.txt");
        touch(root + "/a/f1.txt");
        touch(root + "/a/f2.dat");
        touch(root + "/a/notes.txt");
        // Home and data directory are moved into the temporary tree, which keeps the user's own
        // settings out of the results. The history and the global status are shared by the whole
        // process and would otherwise carry over from an earlier test.
        setenv("HOME", home.c_str(), 1);
        RtAppSetDataDir(RtStr(data.c_str()));
        RtDirHistLib::instance().clear();
        RtGlobalStatus.clear();
    }

    // A shown dialog in dir.
    void open(RqFileDialog& dialog, const std::string& dir)
    {
        // The widgets have to exist before the directory is set. FilterField has already called
        // createWidgets when it gets here, so a second call must keep the pattern set in between.
        dialog.createWidgets();
        dialog.setDirectory(RtStr(dir.c_str()), false, false);
        ASSERT_TRUE(RqShowAndWait(&dialog));
    }

    RtTest::TempDir tmp{"rqfiledialog"};
    std::string home, data, root;
};

TEST_F(RqFileDialogTest, ShowsTheDirectoryAndGoesUpWithDotDot)
{
    RqFileDialog dialog;
    open(dialog, root + "/a");
    // The directory was given without a final slash, but the dialog reports it with one.
    const std::string a = root + "/a/";
    EXPECT_EQ(a, dialog.directory().c_str());
    EXPECT_EQ((Texts{"..", "sub"}), texts(dialog.dirList()));
    EXPECT_EQ((Texts{"f1.txt", "f2.dat", "notes.txt"}), texts(dialog.fileList()));
    // The filter field holds directory and pattern together, the selection field the directory
    // alone, ready for a file name to be typed behind it.
    EXPECT_EQ(a + "*", textOf(dialog.filterEdit()));
    EXPECT_EQ(a, textOf(dialog.selectionEdit()));
    EXPECT_EQ(dialog.selectionEdit(), dialog.focusWidget());

    doubleClickItem(dialog.dirList(), "..");
    EXPECT_EQ(root + "/", dialog.directory().c_str());
    EXPECT_EQ((Texts{"..", "a", "b"}), texts(dialog.dirList()));
    EXPECT_EQ((Texts{"top.txt"}), texts(dialog.fileList()));
    EXPECT_EQ(root + "/*", textOf(dialog.filterEdit()));

    // One click only shows where a double click would go.
    clickItem(dialog.dirList(), "b");
    EXPECT_EQ(root + "/b/*", textOf(dialog.filterEdit()));
    EXPECT_EQ(root + "/", dialog.directory().c_str());
    doubleClickItem(dialog.dirList(), "b");
    EXPECT_EQ(root + "/b/", dialog.directory().c_str());
    // An empty directory still offers the way up.
    EXPECT_EQ((Texts{".."}), texts(dialog.dirList()));
    EXPECT_TRUE(texts(dialog.fileList()).empty());
}

TEST_F(RqFileDialogTest, RootHasNoDotDot)
{
    RqFileDialog dialog;
    open(dialog, "/");
    // Guards the next line, which reads position 1, the place where ".." stands in other
    // directories.
    ASSERT_GT(dialog.dirList()->count(), 0);
    EXPECT_NE("..", std::string(dialog.dirList()->itemTextAt(1).c_str()));
}

TEST_F(RqFileDialogTest, FilterField)
{
    struct Case {
        const char* pattern; // set before
        std::string typed;
        std::string directory;
        const char* newPattern;
        Texts files;
    };
    const std::string a = root + "/a/";
    // The first two rows type a directory without a pattern. A wildcard pattern such as "*.txt"
    // then stays in force, while a plain name such as "f1.txt" gives way to "*". In the other rows
    // the part after the last slash becomes the pattern: "/t*" below the root of the tree gives
    // that root and "t*".
    const Case cases[] = {
        {"*.txt", a, a, "*.txt", {"f1.txt", "notes.txt"}},
        {"f1.txt", a, a, "*", {"f1.txt", "f2.dat", "notes.txt"}},
        {"*", a + "*.dat", a, "*.dat", {"f2.dat"}},
        {"*", a + "f?.*", a, "f?.*", {"f1.txt", "f2.dat"}},
        {"*", root + "/t*", root + "/", "t*", {"top.txt"}},
        // Blanks belong to the name.
        {"*", a + "*.txt ", a, "*.txt ", {}},
    };
    for (const Case& c : cases) {
        RqFileDialog dialog;
        dialog.createWidgets();
        // Set before open(), so the pattern is already in force when b is shown. Starting in b
        // means that each typed directory is a real change.
        dialog.setPattern(c.pattern);
        open(dialog, root + "/b");
        typeAndReturn(dialog.filterEdit(), c.typed);
        EXPECT_EQ(c.directory, dialog.directory().c_str()) << c.typed;
        EXPECT_STREQ(c.newPattern, dialog.filePattern().c_str()) << c.typed;
        EXPECT_EQ(c.files, texts(dialog.fileList())) << c.typed;
        // The field is rewritten from the parts the dialog understood, so typing just the
        // directory with "*.txt" in force shows the directory followed by "*.txt".
        EXPECT_EQ(c.directory + c.newPattern, textOf(dialog.filterEdit())) << c.typed;
    }
}

TEST_F(RqFileDialogTest, MissingDirectoryInTheFilterIsOfferedForCreation)
{
    struct Case {
        QMessageBox::StandardButton answer;
        bool made;
    };
    for (const Case& c : {Case{QMessageBox::No, false}, Case{QMessageBox::Yes, true}}) {
        RqFileDialog dialog;
        open(dialog, root + "/a");
        // Two levels are absent, new0/deep or new1/deep, so a Yes must make the parent as well.
        // The digit keeps the two cases apart.
        const std::string missing = root + "/new" + (c.made ? "1" : "0") + "/deep/";
        std::string asked;
        answerBox(c.answer, &asked);
        typeAndReturn(dialog.filterEdit(), missing);
        EXPECT_EQ("Directory \"" + missing + "\" does not exist, create it?", asked);
        EXPECT_EQ(c.made, RtIsDirectory(missing.c_str(), true));
        // After No the dialog stays where it was, in a.
        EXPECT_EQ(c.made ? missing : root + "/a/", dialog.directory().c_str());
    }
}

TEST_F(RqFileDialogTest, DirectoryPattern)
{
    // "other" does not match "s*", so the pattern has something to leave out. The entry ".." stays
    // whatever the pattern is.
    mkdir((root + "/a/other").c_str(), 0755);
    RqFileDialog dialog;
    open(dialog, root + "/a");
    typeAndReturn(dialog.dirPatternEdit(), "s*");
    EXPECT_EQ((Texts{"..", "sub"}), texts(dialog.dirList()));
    // A pattern of blanks counts as none and is replaced by "*", which brings "other" back.
    typeAndReturn(dialog.dirPatternEdit(), "  ");
    EXPECT_EQ("*", textOf(dialog.dirPatternEdit()));
    EXPECT_EQ((Texts{"..", "other", "sub"}), texts(dialog.dirList()));
}

// Opens the file list's menu over the item and triggers "Hidden".
void toggleHidden(RqFileDialog& dialog, const char* text, bool* wasChecked)
{
    RqList* list = dialog.fileList();
    QListWidget* w = list->listWidget();
    const int p = list->positionOfText(text);
    ASSERT_GT(p, 0) << text;
    const QPoint at = w->visualItemRect(w->item(p - 1)).center();
    // The timer is set before the right click because its function has to run while the menu is
    // open. It waits for the popup itself, so it does not matter if the timer fires before the
    // menu is up.
    QTimer::singleShot(0, [wasChecked] {
        RqWaitFor([] { return QApplication::activePopupWidget() != nullptr; });
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(nullptr, menu);
        ASSERT_EQ(1, menu->actions().count());
        QAction* action = menu->actions().first();
        EXPECT_EQ("Hidden", action->text().toStdString());
        EXPECT_TRUE(action->isEnabled());
        *wasChecked = action->isChecked();
        // The check mark is read before this click, since the click changes it.
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(action).center());
    });
    // Through the window, as the platform delivers a right click, so that
    // Qt makes its own context menu event.
    QWindow* window = dialog.windowHandle();
    const QPoint inWindow = w->viewport()->mapTo(&dialog, at);
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, inWindow);
}

TEST_F(RqFileDialogTest, HiddenFiles)
{
    RqFileDialog dialog;
    open(dialog, root + "/a");
    clickItem(dialog.fileList(), "f1.txt");
    EXPECT_EQ(root + "/a/f1.txt", textOf(dialog.selectionEdit()));
    // Starts as the opposite of the expected answer, so the check below also fails if the menu
    // function never stored a state.
    bool checked = true;
    toggleHidden(dialog, "f1.txt", &checked);
    EXPECT_FALSE(checked);
    EXPECT_EQ((Texts{"f2.dat", "notes.txt"}), texts(dialog.fileList()));
    // Hiding the selected file takes it out of the selection too, and the field falls back to the
    // directory.
    EXPECT_EQ(root + "/a/", textOf(dialog.selectionEdit()));
    RtDirConfig saved;
    // A fresh object loads the directory's configuration, which shows that the mark was saved and
    // not just kept in the dialog.
    saved.load(RtStr((root + "/a").c_str()));
    EXPECT_TRUE(saved.isHidden("f1.txt"));

    // Marks while hidden files are shown; the configuration is never listed.
    QTest::mouseClick(dialog.showHiddenToggle(), Qt::LeftButton);
    // While hidden files are shown, each name has a two-character prefix, "H " for hidden and two
    // blanks otherwise. Item lookups below must include it; the selection field leaves it out.
    EXPECT_EQ((Texts{"H f1.txt", "  f2.dat", "  notes.txt"}), texts(dialog.fileList()));
    clickItem(dialog.fileList(), "H f1.txt");
    EXPECT_EQ(root + "/a/f1.txt", textOf(dialog.selectionEdit()));
    toggleHidden(dialog, "H f1.txt", &checked);
    EXPECT_TRUE(checked);
    EXPECT_EQ((Texts{"  f1.txt", "  f2.dat", "  notes.txt"}), texts(dialog.fileList()));
    toggleHidden(dialog, "  notes.txt", &checked);
    EXPECT_EQ((Texts{"  f1.txt", "  f2.dat", "H notes.txt"}), texts(dialog.fileList()));

    QTest::mouseClick(dialog.showHiddenToggle(), Qt::LeftButton);
    // With the toggle off again the prefixes go, f1.txt is back and notes.txt, marked last, is
    // left out.
    EXPECT_EQ((Texts{"f1.txt", "f2.dat"}), texts(dialog.fileList()));
}

TEST_F(RqFileDialogTest, HistoryOffersOnlyUsableDirectories)
{
    // This directory is not created, and the next path is a plain file. Neither can be entered, so
    // neither may be offered.
    const std::string gone = root + "/gone/";
    const std::string file = root + "/top.txt";
    RtList<RtStr> entries;
    for (const std::string& e : {root + "/b/", gone, file, root + "/a/"})
        entries.append(RtStr(e.c_str()));
    RtDirHistLib::instance().setEntries("Default", entries);
    entries.deleteAll();

    RqFileDialog dialog;
    open(dialog, root + "/a");
    RqComboBox* history = dialog.dirHistory();
    Texts offered;
    for (int i = 0; i < history->count(); ++i)
        offered.push_back(history->itemText(i).c_str());
    // The shown directory goes first once remembered.
    EXPECT_EQ((Texts{root + "/a/", root + "/b/"}), offered);
    EXPECT_EQ(root + "/a/", history->itemText(history->currentIndex()).c_str());

    // Choosing an entry goes there without asking.
    const int b = 1;
    history->setCurrentIndex(b, true);
    EXPECT_EQ(root + "/b/", dialog.directory().c_str());
    EXPECT_EQ((Texts{".."}), texts(dialog.dirList()));
}

TEST_F(RqFileDialogTest, OkInAMissingDirectoryAsksFirst)
{
    struct Case {
        QMessageBox::StandardButton answer;
        bool verifierAnswer;
        int asked;
        bool open;
    };
    // No ends the attempt before the verify handler is asked. After Yes the handler is asked once,
    // and its answer decides whether the dialog closes.
    const Case cases[] = {
        {QMessageBox::No, true, 0, true},
        {QMessageBox::Yes, false, 1, true},
        {QMessageBox::Yes, true, 1, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        RqFileDialog dialog;
        int asked = 0;
        dialog.setVerifyHandler(new Verifier(&asked, c.verifierAnswer));
        open(dialog, root + "/a");
        // A new name for each case, out0 to out2, because a Yes leaves its directory behind and
        // the next case needs one that does not exist.
        const std::string dir = root + "/out" + std::to_string(n++);
        dialog.selectionEdit()->clear();
        QTest::keyClicks(dialog.selectionEdit(), QString::fromStdString(dir + "/take.cal"));
        std::string question;
        answerBox(c.answer, &question);
        // Return in the field is OK.
        QTest::keyClick(dialog.selectionEdit(), Qt::Key_Return);
        // The directory is taken from a file path here, so it is quoted without the final slash
        // that the filter field's question has.
        EXPECT_EQ("Directory \"" + dir + "\" does not exist, create it?", question);
        EXPECT_EQ(c.asked, asked);
        EXPECT_EQ(c.open, dialog.isVisible());
        // The directory is made on Yes even when the verify handler then refuses the selection.
        EXPECT_EQ(c.answer == QMessageBox::Yes, RtIsDirectory(dir.c_str(), true));
        EXPECT_EQ(dir + "/take.cal", dialog.selectedPath().c_str());
    }
}

TEST_F(RqFileDialogTest, AcceptedSelectionIsRemembered)
{
    // The name selects the history that the dialog writes to; "Default" must stay untouched by it.
    RqFileDialog dialog("Calibrations");
    int asked = 0;
    dialog.setVerifyHandler(new Verifier(&asked, true));
    open(dialog, root + "/b");
    doubleClickItem(dialog.dirList(), "..");
    doubleClickItem(dialog.dirList(), "a");
    // A double click on a file works as OK: the handler is asked exactly once, although the helper
    // also sends a single click first.
    doubleClickItem(dialog.fileList(), "notes.txt");
    EXPECT_EQ(1, asked);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(root + "/a/notes.txt", dialog.selectedPath().c_str());
    // Either spelling of the directory, with or without the final slash, counts as remembered.
    EXPECT_TRUE(RtDirHistLib::instance().hasEntry("Calibrations", RtStr((root + "/a").c_str())) ||
                RtDirHistLib::instance().hasEntry("Calibrations", RtStr((root + "/a/").c_str())));
    EXPECT_FALSE(RtDirHistLib::instance().hasEntry("Default", RtStr((root + "/a/").c_str())));
}

TEST_F(RqFileDialogTest, FirstShowInADeletedDirectoryAsks)
{
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        const std::string dir = root + "/temp" + (answer == QMessageBox::Yes ? "y" : "n");
        // The directory exists while it is set and is removed before the first show, so it is the
        // show that has to notice the loss.
        mkdir(dir.c_str(), 0755);
        RqFileDialog dialog;
        dialog.createWidgets();
        dialog.setDirectory(RtStr(dir.c_str()), false, false);
        rmdir(dir.c_str());
        std::string question;
        answerBox(answer, &question);
        ASSERT_TRUE(RqShowAndWait(&dialog));
        EXPECT_EQ("Directory \"" + dir + "/\" does not exist, create it?", question);
        // After No the dialog falls back to the data directory; after Yes it shows the directory
        // it has just made.
        EXPECT_EQ(answer == QMessageBox::Yes ? dir + "/" : data + "/",
                  dialog.directory().c_str());
        EXPECT_EQ(answer == QMessageBox::Yes, RtIsDirectory(dir.c_str(), true));
    }
}

TEST_F(RqFileDialogTest, FirstShowWithoutDirectoryShowsTheDataDirectory)
{
    // Written before the show, so that the list has a file by which the data directory can be
    // recognised.
    touch(data + "/cal1.cal");
    RqFileDialog dialog;
    dialog.createWidgets();
    ASSERT_TRUE(RqShowAndWait(&dialog));
    EXPECT_EQ(data + "/", dialog.directory().c_str());
    EXPECT_EQ(data + "/", textOf(dialog.selectionEdit()));
    EXPECT_EQ((Texts{"cal1.cal"}), texts(dialog.fileList()));
}

TEST_F(RqFileDialogTest, SeveralSelectedFiles)
{
    RqFileDialog dialog;
    // Set before open() creates the widgets.
    dialog.multipleSelection = true;
    open(dialog, root + "/a");
    clickItem(dialog.fileList(), "f1.txt");
    clickItem(dialog.fileList(), "notes.txt", Qt::ControlModifier);
    // One field cannot hold two paths, so it shows a placeholder and is locked against typing; the
    // paths come from selectedNames().
    EXPECT_EQ("<multiple>", textOf(dialog.selectionEdit()));
    EXPECT_TRUE(dialog.selectionEdit()->isReadOnly());
    RtArray<RtStr> names = dialog.selectedNames();
    ASSERT_EQ(2, names.count);
    EXPECT_EQ(root + "/a/f1.txt", names[0].c_str());
    EXPECT_EQ(root + "/a/notes.txt", names[1].c_str());
    // A plain click replaces both selected files, which brings back a real path and an editable
    // field.
    clickItem(dialog.fileList(), "f2.dat");
    EXPECT_EQ(root + "/a/f2.dat", textOf(dialog.selectionEdit()));
    EXPECT_FALSE(dialog.selectionEdit()->isReadOnly());
    EXPECT_EQ(1, dialog.selectedNames().count);
}

TEST_F(RqFileDialogTest, SortByTimeAndDirection)
{
    const std::string a = root + "/a/";
    // f2 newest, f1 oldest.
    struct timeval times[2] = {{1000, 0}, {1000, 0}};
    // The two elements are access and modification time. Both get the same value, and the times
    // lie 1000 seconds apart, so the order does not depend on when SetUp wrote the files.
    utimes((a + "f1.txt").c_str(), times);
    times[0].tv_sec = times[1].tv_sec = 2000;
    utimes((a + "notes.txt").c_str(), times);
    times[0].tv_sec = times[1].tv_sec = 3000;
    utimes((a + "f2.dat").c_str(), times);
    RqFileDialog dialog;
    open(dialog, root + "/a");
    EXPECT_TRUE(dialog.sortByNameToggle()->isChecked());
    QTest::mouseClick(dialog.sortByTimeToggle(), Qt::LeftButton);
    // Sorting by time starts with the newest file: 3000, 2000, 1000.
    EXPECT_EQ((Texts{"f2.dat", "notes.txt", "f1.txt"}), texts(dialog.fileList()));
    QTest::mouseClick(dialog.sortDirectionButton(), Qt::LeftButton);
    EXPECT_EQ((Texts{"f1.txt", "notes.txt", "f2.dat"}), texts(dialog.fileList()));
    QTest::mouseClick(dialog.sortByNameToggle(), Qt::LeftButton);
    // Names come out ascending although the direction was just reversed for time, so the reversal
    // does not carry over to sorting by name.
    EXPECT_EQ((Texts{"f1.txt", "f2.dat", "notes.txt"}), texts(dialog.fileList()));
}

TEST_F(RqFileDialogTest, NewDirectoryPrompt)
{
    struct Case {
        const char* name;
        const char* message; // null: made
    };
    // The name is trimmed before it is judged: three blanks count as empty, and " fresh " makes
    // "fresh". A null message marks the case that succeeds.
    const Case cases[] = {
        {"   ", "Enter a directory name."},
        {"sub", "Directory already exists."},
        {"f1.txt", "A file with that name already exists."},
        {" fresh ", nullptr},
    };
    RqFileDialog dialog;
    open(dialog, root + "/a");
    for (const Case& c : cases) {
        std::string message;
        bool stayedOpen = false;
        // The function refers to this round's local variables, so the prompt has to be dealt with
        // before the round ends.
        RqAnswerModal([&](QWidget* modal) {
            RqStrDialog* prompt = qobject_cast<RqStrDialog*>(modal);
            ASSERT_NE(nullptr, prompt);
            EXPECT_EQ("New Directory", prompt->windowTitle().toStdString());
            prompt->field()->setText(c.name);
            // A refused name brings up a message box on top of the prompt. Its answer has to be
            // arranged before Return is pressed.
            if (c.message)
                answerBox(QMessageBox::Ok, &message);
            QTest::keyClick(prompt->field(), Qt::Key_Return);
            if (c.message) {
                // The box's text is the sign that the refusal was reported; until then the
                // prompt's visibility says nothing.
                RqWaitFor([&] { return !message.empty(); });
                stayedOpen = prompt->isVisible();
                // A refused name leaves the prompt open, so it is closed here to let the next
                // round start afresh.
                prompt->reject();
            }
        });
        QTest::mouseClick(dialog.newButton(), Qt::LeftButton);
        if (c.message) {
            EXPECT_EQ(c.message, message) << c.name;
            EXPECT_TRUE(stayedOpen) << c.name;
        }
    }
    EXPECT_TRUE(RtIsDirectory((root + "/a/fresh").c_str(), true));
    EXPECT_EQ((Texts{"..", "fresh", "sub"}), texts(dialog.dirList()));
}

} // namespace
