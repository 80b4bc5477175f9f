/*
 * Shows status chains of errors and warnings in the exception dialog and checks what the user sees
 * and what is left of the chain. The functions that show a dialog return only after it is closed,
 * so each test first calls watch(), which reads the dialog into a Seen, works the details toggle
 * if there is one and presses Close. Messages come either from a local RtStatus or from
 * RtGlobalStatus, which all tests share and the fixture therefore clears.
 */
#include <gtest/gtest.h>

#include <Xm/Form.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <string>
#include <vector>

#include "motif/widgets/RwExceptionDialog.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

// What the user sees of an exception dialog.
struct Seen {
    std::string title;
    std::string text;
    bool toggleShown = false;
    std::string detailsText;  // after setting "Show Details"
    std::string clearedText;  // after clearing it again
};

class RwExceptionDialogTest : public RwTest::ShellFormTest
{
protected:
    RwExceptionDialogTest() : ShellFormTest("statusShell") {}
    void TearDown() override
    {
        ShellFormTest::TearDown();
        // The global chain outlives a test, so records left by a failed one would turn up in the
        // next.
        RtGlobalStatus.clear();
    }

    // Reads the next exception dialog, works its toggle when shown, closes it.
    void watch(Seen* seen, const std::function<void()>& whileShown = nullptr)
    {
        RwTest::whenShown(form, "exceptionDialog", [seen, whileShown](Widget dialog) {
            Widget text = RwTest::findManaged(dialog, "text");
            auto read = [text] {
                // Motif returns a copy of the text that the caller has to free.
                char* value = XmTextGetString(text);
                std::string s = value;
                XtFree(value);
                return s;
            };
            char* title = nullptr;
            // The title belongs to the shell, which is the dialog's parent.
            XtVaGetValues(XtParent(dialog), XmNtitle, &title, nullptr);
            seen->title = title != nullptr ? title : "";
            seen->text = read();
            Widget toggle = RwTest::findManaged(dialog, "detailsToggle");
            seen->toggleShown = toggle != nullptr;
            if (toggle != nullptr) {
                RwTest::clickCentre(toggle);
                seen->detailsText = read();
                RwTest::clickCentre(toggle);
                seen->clearedText = read();
            }
            // Runs while the dialog is still open, so that a test can change the chain behind it.
            if (whileShown)
                whileShown();
            RwTest::clickCentre(RwTest::findManaged(dialog, "CloseBtn"));
        });
    }
};

const char* kEightWords = "abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi "
                          "abcdefghi";  // 79 columns

TEST_F(RwExceptionDialogTest, ChainsShowTheirNewestMessageAndDetails)
{
    // Seven words of nine letters with six blanks make 69 characters. In the details the message
    // is indented by two, so all eight words would need 81 columns and the last one moves to a
    // line of its own.
    const std::string sevenWords(kEightWords, 69);
    struct Case {
        const char* what;
        std::vector<std::pair<bool, std::string>> records;  // oldest first; true for a warning
        Seen expected;
    };
    // A single error has no details to offer. With several, the newest stands alone and the toggle
    // adds the older ones below a blank line, newest first. Warnings are listed all at once,
    // without a toggle.
    const Case cases[] = {
        {"one error", {{false, kEightWords}}, {"Error", kEightWords, false, "", ""}},
        {"three errors",
         {{false, kEightWords}, {false, "Line 4: bad camera."}, {false, "Cannot load calibration."}},
         {"Error", "Cannot load calibration.", true,
          "Cannot load calibration.\n\n  Line 4: bad camera.\n  " + sevenWords + "\n  abcdefghi",
          "Cannot load calibration."}},
        {"warnings",
         {{true, "Old format."}, {true, "Units guessed."}, {true, "Loaded with warnings."}},
         {"Warning", "Loaded with warnings.\nUnits guessed.\nOld format.", false, "", ""}},
    };
    for (const Case& c : cases) {
        RtStatus status;
        for (const auto& r : c.records) {
            if (r.first)
                status.addWarning(r.second.c_str());
            else
                status.addError(r.second.c_str());
        }
        Seen seen;
        watch(&seen);
        RwShowStatusChain(form, status);
        EXPECT_EQ(seen.title, c.expected.title) << c.what;
        EXPECT_EQ(seen.text, c.expected.text) << c.what;
        EXPECT_EQ(seen.toggleShown, c.expected.toggleShown) << c.what;
        EXPECT_EQ(seen.detailsText, c.expected.detailsText) << c.what;
        EXPECT_EQ(seen.clearedText, c.expected.clearedText) << c.what;
        EXPECT_TRUE(status.hasRecords()) << c.what << ": the chain is given back";
        EXPECT_EQ(RwTest::findManaged(form, "exceptionDialog"), nullptr) << c.what;
    }
}

TEST_F(RwExceptionDialogTest, ShowStatusTellsAnErrorAndClearsTheChain)
{
    struct Case {
        bool warning;
        bool expected;
    };
    // The result is true for an error and false for a warning, though both are shown. In contrast
    // to RwShowStatusChain, the chain is empty afterwards.
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        RtStatus status;
        if (c.warning)
            status.addWarning("Nothing changed.");
        else
            status.addError("Save failed.");
        Seen seen;
        watch(&seen);
        EXPECT_EQ(RwShowStatus(status, form), c.expected);
        EXPECT_FALSE(status.hasRecords());
        EXPECT_EQ(seen.title, c.warning ? "Warning" : "Error");
    }

    // An empty chain opens nothing (a dialog would wait for ever here).
    RtStatus empty;
    EXPECT_FALSE(RwShowStatus(empty, form));
}

TEST_F(RwExceptionDialogTest, RecordsAddedWhileShownAreDropped)
{
    RtStatus status;
    status.addError("Cannot open file.");
    Seen seen;
    // Adds a record while the dialog is up. Afterwards the chain holds only the one it had at the
    // start, so the newest record has no older one.
    watch(&seen, [&status] { status.addError("Added meanwhile."); });
    RwShowStatusChain(form, status);
    ASSERT_TRUE(status.hasRecords());
    EXPECT_EQ(status.newest()->message(), "Cannot open file.");
    EXPECT_FALSE(status.newest()->hasOlder());
}

TEST_F(RwExceptionDialogTest, ContextIsPushedOnAnErrorAsPlainText)
{
    RtGlobalStatus.addError("Bad header.");
    Seen seen;
    watch(&seen);
    // The file name contains "%d" on purpose: it must be inserted as plain text and not be read as
    // a format. The context becomes the newest message, which moves "Bad header." to the details.
    EXPECT_TRUE(RwShowGlobalStatusWithContext(form, "While loading %s:", "50%d.cal"));
    EXPECT_EQ(seen.text, "While loading 50%d.cal:");
    EXPECT_EQ(seen.detailsText, "While loading 50%d.cal:\n\n  Bad header.");
    EXPECT_FALSE(RtGlobalStatus.hasRecords());

    // A warning gets no context.
    RtGlobalStatus.addWarning("Old format.");
    // Each dialog needs its own watch(). The title and text in seen are overwritten, but without a
    // toggle the details keep their old value, so only the text is checked.
    watch(&seen);
    EXPECT_FALSE(RwShowGlobalStatusWithContext(form, "While loading %s:", "a.cal"));
    EXPECT_EQ(seen.text, "Old format.");
}

}  // namespace
