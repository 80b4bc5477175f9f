/*
 * Runs the file selector through its real dialog and real files in a temporary directory: a path
 * is typed, OK is clicked, and whatever modal window follows is answered and noted. Client takes
 * the core's place and reports success, a warning or an error, which decides whether the dialog
 * closes. The answer has to be armed before the click, because a modal window holds up the click
 * until somebody closes it. Most of the behaviour is laid out in one table of cases, and a second
 * test covers the selector while it is idle.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "base/RtAppDirs.h"
#include "base/RtFile.h"
#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "qt/viewer/QtFileSelector.h"
#include "qt/widgets/ExceptionDialog.h"
#include "qt/widgets/RqFileDialog.h"
#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

// The core's side: what it was handed and what it reports.
struct Client
{
    // An error keeps the dialog open for another try, while a warning is shown and the dialog
    // still closes.
    enum Outcome { Fine, Warning, Error };
    Outcome outcome = Fine;
    int calls = 0;
    std::string path;

    // Matches the selector's callback: data is the Client set beside it, and trouble goes into
    // status since nothing is returned.
    static void handle(void* data, const RtStr& path, RtStatus* status)
    {
        Client* client = static_cast<Client*>(data);
        ++client->calls;
        client->path = path.c_str();
        if (client->outcome == Warning)
            status->warning("Camera 3 has no image region.");
        else if (client->outcome == Error)
            status->error("Unable to read the calibration.");
    }
};

// Whatever modal window came up, and what it said.
struct Seen
{
    // kind stays empty when no window came up, which is how a silent OK is told from an answered
    // one.
    std::string kind, title, text;
};

// Returns at once; the window appears only with a later click. The lambda copies the button but
// keeps only the pointer to seen, which must therefore live until the answer has run.
void answerNext(QMessageBox::StandardButton button, Seen* seen)
{
    RqAnswerModal(
        [button, seen](QWidget* modal) {
            seen->title = modal->windowTitle().toStdString();
            if (QMessageBox* box = qobject_cast<QMessageBox*>(modal)) {
                seen->kind = "box";
                seen->text = box->text().toStdString();
                QTest::mouseClick(box->button(button), Qt::LeftButton);
            } else if (ExceptionDialog* d = qobject_cast<ExceptionDialog*>(modal)) {
                seen->kind = "exception";
                seen->text = d->textView()->toPlainText().toStdString();
                QTest::mouseClick(d->okButton(), Qt::LeftButton);
            } else {
                // Closing an unexpected window lets the test go on and fail on kind instead of
                // hanging in the window's event loop.
                seen->kind = "other";
                modal->close();
            }
        },
        1500, false);
}

class QtFileSelectorTest : public RqWidgetTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.ok());
        const std::string home = tmp.file("home");
        mkdir(home.c_str(), 0755);
        mkdir(tmp.file("data").c_str(), 0755);
        // HOME and the data directory are settings of the whole process and outlast the test, so
        // SetUp points them at its own temporary directory each time.
        setenv("HOME", home.c_str(), 1);
        RtAppSetDataDir(RtStr(tmp.file("data").c_str()));
        existing = tmp.file("take1.cal");
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a test looks for the file.
        std::ofstream(existing) << "calibration\n";
        // Only a name; no such file is made.
        missing = tmp.file("take2.cal");
        RtGlobalStatus.clear();
    }

    // A shown dialog of the selector with path in its selection field.
    void choose(QtFileSelector& selector, const std::string& path)
    {
        // The dialog does not exist before this call, and the lines below all work on it.
        selector.ensureDialog(&window);
        selector.installVerifyHandler();
        ASSERT_TRUE(RqShowAndWait(selector.dialog));
        RqLineEdit* field = selector.dialog->selectionEdit();
        field->clear();
        QTest::keyClicks(field, QString::fromStdString(path));
    }

    RtTest::TempDir tmp{"qtfileselector"};
    std::string existing, missing;
    QWidget window;
};

TEST_F(QtFileSelectorTest, OkChecksTheChosenFile)
{
    struct Case {
        const char* what;
        bool forSaving;
        bool onExisting;
        // Matters only for message boxes: the exception dialog is closed by its own OK button, and
        // "save new" has nothing to answer.
        QMessageBox::StandardButton answer;
        Client::Outcome outcome;
        const char* kind; // of the window shown, "" for none
        const char* title;
        const char* text; // part of the message
        int calls;
        bool closes;
    };
    // Saving asks about a file that exists, reading complains about one that does not. In both
    // cases the client is called only once the path has passed, so a refused overwrite leaves
    // calls at 0 and the dialog open.
    const Case cases[] = {
        {"save over, no", true, true, QMessageBox::No, Client::Fine, "box", "Question",
         "Overwrite existing file?", 0, false},
        {"save over, yes", true, true, QMessageBox::Yes, Client::Fine, "box", "Question",
         "Overwrite existing file?", 1, true},
        {"save new", true, false, QMessageBox::Ok, Client::Fine, "", "", "", 1, true},
        {"read missing", false, false, QMessageBox::Ok, Client::Fine, "box", "Error",
         "No such file.", 0, false},
        {"read, error", false, true, QMessageBox::Ok, Client::Error, "exception", "",
         "Unable to read the calibration.", 1, false},
        {"read, warning", false, true, QMessageBox::Ok, Client::Warning, "exception", "",
         "Camera 3 has no image region.", 1, true},
    };
    for (const Case& c : cases) {
        QtFileSelector selector;
        Client client;
        client.outcome = c.outcome;
        selector.forSaving = c.forSaving;
        selector.client = &client;
        selector.callback = &Client::handle;
        // Has to be switched off by hand: an idle selector closes on OK without any check, as the
        // next test shows.
        selector.idle = false;
        const std::string path = c.onExisting ? existing : missing;
        choose(selector, path);
        Seen seen;
        answerNext(c.answer, &seen);
        QTest::mouseClick(selector.dialog->okButton(), Qt::LeftButton);
        EXPECT_EQ(c.kind, seen.kind) << c.what;
        // An empty title in the table means that the title is not compared, not that it must be
        // empty.
        if (*c.title) {
            EXPECT_EQ(c.title, seen.title) << c.what;
        }
        // An empty text is found at position 0 of any string, so a row without a message rests on
        // the check of kind.
        EXPECT_NE(std::string::npos, seen.text.find(c.text)) << c.what << ": " << seen.text;
        EXPECT_EQ(c.calls, client.calls) << c.what;
        if (c.calls) {
            EXPECT_EQ(path, client.path) << c.what;
        }
        EXPECT_EQ(!c.closes, selector.dialog->isVisible()) << c.what;
        // The chain was shown and cleared; the file is as it was.
        EXPECT_FALSE(RtGlobalStatus.hasRecords()) << c.what;
        EXPECT_EQ(c.onExisting, RtFileExists(path.c_str())) << c.what;
    }
}

TEST_F(QtFileSelectorTest, IdleSelectorAndMissingDialog)
{
    QtFileSelector selector;
    EXPECT_FALSE(selector.verify());

    Client client;
    selector.client = &client;
    selector.callback = &Client::handle;
    // idle is left as the selector starts out, so even a missing file brings no box and no call,
    // and OK simply closes the dialog.
    choose(selector, missing);
    Seen seen;
    answerNext(QMessageBox::Ok, &seen);
    QTest::mouseClick(selector.dialog->okButton(), Qt::LeftButton);
    EXPECT_EQ("", seen.kind);
    EXPECT_EQ(0, client.calls);
    EXPECT_FALSE(selector.dialog->isVisible());
    EXPECT_EQ(&window, selector.dialog->parentWidget());

    // One dialog serves every request.
    RqFileDialog* first = selector.dialog;
    EXPECT_EQ(first, selector.ensureDialog(&window));
}

} // namespace
