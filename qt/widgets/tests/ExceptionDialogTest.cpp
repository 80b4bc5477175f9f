/*
 * Drives the status dialogs with real mouse clicks and checks what the user could read and what is
 * left in the chain afterwards. Where a show function blocks, the test first arms answerAndRecord,
 * whose callback copies the dialog's contents into a Seen and clicks OK, which lets the call
 * return. Tests that use RtGlobalStatus clear it themselves, since that chain is shared by the
 * whole process.
 */
#include <string>
#include <vector>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "qt/widgets/ExceptionDialog.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

// A chain from its records oldest first; "E:" marks errors, "W:" warnings.
void build(RtStatus& chain, const std::vector<std::string>& oldestFirst)
{
    // A record without "W:" becomes an error, and its first two characters are dropped whatever
    // they are, so each string needs a two-character prefix.
    for (const std::string& r : oldestFirst) {
        if (r.compare(0, 2, "W:") == 0)
            chain.addWarning(r.c_str() + 2);
        else
            chain.addError(r.c_str() + 2);
    }
}

std::vector<std::string> messages(const RtStatus& chain)
{
    std::vector<std::string> all;
    // The walk goes from newest to oldest, the reverse of what build takes: "E:A", "W:B" reads
    // back as "W:B", "E:A".
    for (const RtStatusRecord* r = chain.newest(); r; r = r->older())
        all.push_back((r->isError() ? "E:" : "W:") + std::string(r->message().c_str()));
    return all;
}

// The box spans the text's column; a click on its indicator toggles it.
void tick(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

// What the user saw in the dialog, before and after ticking the details box.
struct Seen
{
    std::string title, text, detailedText;
    bool detailsShown = false;
    bool opened = false;
};

// Call this before the blocking show function. The callback runs later and writes through both
// pointers, so their targets have to live until the dialog is answered.
void answerAndRecord(Seen* seen, RtStatus* chainDuringRun = nullptr)
{
    RqAnswerModal([seen, chainDuringRun](QWidget* modal) {
        ExceptionDialog* dialog = qobject_cast<ExceptionDialog*>(modal);
        // A failed ASSERT leaves only this callback, not the test, and opened then stays false.
        ASSERT_NE(nullptr, dialog);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        seen->opened = true;
        seen->title = dialog->windowTitle().toStdString();
        seen->text = dialog->textView()->toPlainText().toStdString();
        seen->detailsShown = dialog->detailsBox()->isVisible();
        // Without a visible box detailedText stays empty, which is why such cases expect "".
        if (seen->detailsShown) {
            tick(dialog->detailsBox());
            seen->detailedText = dialog->textView()->toPlainText().toStdString();
        }
        // Whatever happens meanwhile goes to a chain that starts empty.
        if (chainDuringRun) {
            // The caller passes the very chain being shown, so this proves it is emptied for the
            // length of the run.
            EXPECT_FALSE(chainDuringRun->hasRecords());
            chainDuringRun->addError("recorded while the dialog ran");
        }
        // The click ends the modal run, so everything has to be read from the dialog before it.
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
}

class ExceptionDialogTest : public RqWidgetTest
{
};

TEST_F(ExceptionDialogTest, ChainsShowTheirNewestErrorsOrEveryWarning)
{
    struct Case {
        std::vector<std::string> oldestFirst;
        const char* title;
        const char* text;
        bool details;
        const char* detailed;
    };
    // In the third case the walk starts at the newest error, adds "No such file." indented by two
    // spaces, and stops at the old warning. Where a warning lies directly beneath the newest error
    // there is nothing to add, so no box is shown. The last case has to come back with its tags
    // and line break intact, so the message must not be read as rich text.
    const Case cases[] = {
        {{"W:Disk almost full."}, "Warning", "Disk almost full.", false, ""},
        {{"E:Unable to open \"a.cal\"."}, "Error", "Unable to open \"a.cal\".", false, ""},
        {{"W:Old warning.", "E:No such file.", "E:Unable to open \"a.cal\"."},
         "Error",
         "Unable to open \"a.cal\".",
         true,
         "Unable to open \"a.cal\".\n  No such file."},
        // Details stop at the first warning.
        {{"E:Oldest.", "W:Between.", "E:Second.", "E:Newest."},
         "Error",
         "Newest.",
         true,
         "Newest.\n  Second."},
        {{"W:Older warning.", "E:Newest."}, "Error", "Newest.", false, ""},
        // A warning on top shows the whole chain, one message a line.
        {{"W:Oldest.", "E:Middle.", "W:Newest."}, "Warning", "Newest.\nMiddle.\nOldest.", false,
         ""},
        {{"E:Line <b>one</b> & \"two\"\nsecond line"},
         "Error",
         "Line <b>one</b> & \"two\"\nsecond line",
         false,
         ""},
    };
    QWidget parent;
    ASSERT_TRUE(RqShowAndWait(&parent));
    for (const Case& c : cases) {
        RtStatus chain;
        build(chain, c.oldestFirst);
        // Copied as strings before the run, because the dialog empties and refills the chain
        // itself.
        std::vector<std::string> before = messages(chain);
        Seen seen;
        answerAndRecord(&seen, &chain);
        RqShowStatusChain(&parent, chain);
        EXPECT_EQ(c.title, seen.title) << c.text;
        EXPECT_EQ(c.text, seen.text);
        EXPECT_EQ(c.details, seen.detailsShown) << c.text;
        EXPECT_EQ(c.detailed, seen.detailedText);
        // The chain comes back as it was, without what was added meanwhile.
        EXPECT_EQ(before, messages(chain));
    }
}

TEST_F(ExceptionDialogTest, UntickingTheDetailsShowsTheNewestAlone)
{
    RtStatus chain;
    build(chain, {"E:Cause.", "E:Effect."});
    // Built and shown directly, without a modal loop, so the test can click at its own pace. The
    // dialog gets a pointer into chain, which is declared first and so outlives it.
    ExceptionDialog dialog(nullptr, chain.newest());
    ASSERT_TRUE(RqShowAndWait(&dialog));
    EXPECT_EQ("Error", dialog.windowTitle().toStdString());
    // hasFocus needs an active window. focusWidget also names the button when the window system
    // has not activated the dialog.
    EXPECT_TRUE(dialog.okButton()->hasFocus() || dialog.focusWidget() == dialog.okButton());
    tick(dialog.detailsBox());
    EXPECT_EQ("Effect.\n  Cause.", dialog.textView()->toPlainText().toStdString());
    tick(dialog.detailsBox());
    EXPECT_EQ("Effect.", dialog.textView()->toPlainText().toStdString());
    EXPECT_TRUE(dialog.textView()->isReadOnly());
}

TEST_F(ExceptionDialogTest, ShowStatusClearsTheChainAndTellsOfAnError)
{
    struct Case {
        std::vector<std::string> oldestFirst;
        bool result;
    };
    // The result follows the newest record alone: an error with a warning on top gives false, the
    // other way round true.
    const Case cases[] = {
        {{"W:Only a warning."}, false},
        {{"E:An error."}, true},
        {{"E:An error.", "W:Then a warning."}, false},
        {{"W:A warning.", "E:Then an error."}, true},
    };
    for (const Case& c : cases) {
        RtStatus chain;
        build(chain, c.oldestFirst);
        Seen seen;
        answerAndRecord(&seen);
        EXPECT_EQ(c.result, RqShowStatus(chain, nullptr));
        EXPECT_TRUE(seen.opened);
        EXPECT_FALSE(chain.hasRecords());
    }
}

TEST_F(ExceptionDialogTest, AnEmptyChainOpensNothing)
{
    Seen seen;
    RtStatus chain;
    // The false accepts that no modal appears, which is the outcome wanted here.
    RqAnswerModal([&](QWidget* modal) {
        seen.opened = true;
        modal->close();
    },
                  100, false);
    EXPECT_FALSE(RqShowStatus(chain, nullptr));
    RqShowStatusChain(nullptr, chain);
    // Records left on the process chain by earlier code would open a dialog.
    RtGlobalStatus.clear();
    EXPECT_FALSE(RqShowGlobalStatus(nullptr));
    EXPECT_FALSE(RqShowGlobalStatusWithContext(nullptr, "While loading %s", "a.cal"));
    // Outlasts the 100 given to the poll, so a late dialog would still be noticed and the callback
    // cannot outlive seen, which it holds by reference.
    QTest::qWait(200);
    EXPECT_FALSE(seen.opened);
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
}

TEST_F(ExceptionDialogTest, ContextJoinsAnErrorOnTheProcessChain)
{
    struct Case {
        std::vector<std::string> oldestFirst;
        const char* text;
        bool result;
    };
    // The context is put on top of an error, which turns "No such file." into the indented cause.
    // A warning is shown without the context and gives false.
    const Case cases[] = {
        // The formatted text goes on as it is, "%" and all.
        {{"E:No such file."}, "While loading 100%s.cal\n  No such file.", true},
        {{"W:Slow disk."}, "Slow disk.", false},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        build(RtGlobalStatus, c.oldestFirst);
        Seen seen;
        answerAndRecord(&seen);
        EXPECT_EQ(c.result, RqShowGlobalStatusWithContext(nullptr, "While loading %s.cal", "100%s"));
        // The error case has two records once the context is added, so its full text is in the
        // details. The warning has no details box.
        EXPECT_EQ(c.text, seen.detailsShown ? seen.detailedText : seen.text);
        EXPECT_FALSE(RtGlobalStatus.hasRecords());
    }

    // The chain-only form keeps what it showed.
    build(RtGlobalStatus, {"E:Kept."});
    // The loop left the chain empty, so "Kept." is its single record.
    Seen seen;
    answerAndRecord(&seen);
    RqShowGlobalStatusChain(nullptr);
    EXPECT_EQ("Kept.", seen.text);
    EXPECT_EQ((std::vector<std::string>{"E:Kept."}), messages(RtGlobalStatus));
    // The process chain outlives this test, so the kept record has to be removed by hand.
    RtGlobalStatus.clear();
}

} // namespace
