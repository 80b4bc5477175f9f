/*
 * Drives two prompt dialogs with fake pointer and key input and checks what reaches their
 * callbacks. Tests that send input first show the dialog and let the event loop settle. The
 * callbacks write into a Values record passed through the untyped data pointer, so a test can tell
 * whether a value was delivered apart from whether the dialog stayed open.
 */
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <string>

#include "motif/widgets/RwStrDialog.h"
#include "motif/widgets/RwTextField.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

class RwStrDialogTest : public RwTest::ShellFormTest
{
protected:
    RwStrDialogTest() : ShellFormTest("promptShell") {}
};

// The count tells a second delivery of the same text from no delivery at all, which the text alone
// could not show.
struct Values {
    std::string last;
    int calls = 0;
};

TEST_F(RwStrDialogTest, APromptStaysOpenUntilItsCallbackHidesIt)
{
    RwStrDialog prompt;
    Values values;
    prompt.valueCallback = [](RuStrDialog* dialog, void* data) {
        Values* v = static_cast<Values*>(data);
        v->last = dialog->value().c_str();
        ++v->calls;
    };
    prompt.valueCallbackData = &values;
    prompt.labelText = "Name:";
    prompt.create(form, "newDirDialog");
    prompt.setValue("old");
    prompt.show();
    RwTest::runUntilIdle();
    EXPECT_EQ(RwTextGetSelection(prompt.valueText), "old");
    EXPECT_EQ(RwTest::labelText(prompt.valueLabel), "Name:");

    // The whole value is selected: typing replaces it.
    RwTest::movePointer(prompt.valueText, 5, 5);
    for (KeySym key : {XK_n, XK_e, XK_w})
        RwTest::tapKey(key);
    RwTest::tapKey(XK_Return);
    EXPECT_EQ(values.calls, 1);
    EXPECT_EQ(values.last, "new");
    EXPECT_TRUE(prompt.isShown());

    // OK delivers the value through the same callback as Return, so the count goes from 1 to 2.
    // This callback does not hide the prompt, so it stays open both times.
    RwTest::clickCentre(prompt.okButton());
    EXPECT_EQ(values.calls, 2);
    EXPECT_TRUE(prompt.isShown());

    RwTest::clickCentre(prompt.cancelButton());
    EXPECT_FALSE(prompt.isShown());
    prompt.show();
    RwTest::runUntilIdle();
    // The close request goes to the shell, which is the parent of the dialog widget. It hides the
    // prompt as Cancel does, and neither delivers a value: the count is still 2.
    RwTest::sendDeleteWindow(XtParent(prompt.dialogWidget));
    EXPECT_FALSE(prompt.isShown());
    EXPECT_EQ(values.calls, 2);
}

TEST_F(RwStrDialogTest, InfoTextShowsOnlyAtTheFirstCreation)
{
    RwStrDialog prompt;
    prompt.infoText = "Enter the name of the new directory.";
    prompt.create(form, "newDirDialog");
    ASSERT_NE(prompt.infoLabel, nullptr);
    EXPECT_EQ(RwTest::labelText(prompt.infoLabel), "Enter the name of the new directory.");
    // The same object is created twice, with infoText set only before the first time. The second
    // creation must leave infoLabel null.
    prompt.destroyWidget();
    EXPECT_TRUE(prompt.isNull());
    prompt.create(form, "newDirDialog");
    EXPECT_EQ(prompt.infoLabel, nullptr);
    EXPECT_EQ(RwTest::findManaged(prompt.dialogWidget, "infoLabel"), nullptr);
}

TEST_F(RwStrDialogTest, PatternFollowsTheFieldAndPartialMatches)
{
    RwPatternDialog dialog;
    dialog.create(form, "patternDialog");
    struct Case {
        const char* text;
        bool partial;
        const char* expected;
    };
    // Partial matching puts a star on both sides and keeps typed wildcards, so c?m* gives *c?m**.
    // An empty field gives one star in either mode.
    const Case cases[] = {
        {"", true, "*"}, {"", false, "*"}, {"cam", true, "*cam*"}, {"cam  ", false, "cam"},
        {"c?m*", true, "*c?m**"},
    };
    for (const Case& c : cases) {
        XmTextFieldSetString(dialog.patternText, const_cast<char*>(c.text));
        XmToggleButtonSetState(dialog.partialToggle, c.partial ? True : False, False);
        EXPECT_EQ(dialog.pattern(), c.expected) << c.text << " " << c.partial;
    }
}

TEST_F(RwStrDialogTest, ApplyKeepsThePatternDialogOpen)
{
    RwPatternDialog dialog;
    Values values;
    dialog.applyPatternCallback = [](RwPatternDialog* d, void* data) {
        Values* v = static_cast<Values*>(data);
        v->last = d->pattern().c_str();
        ++v->calls;
    };
    dialog.callbackData = &values;
    dialog.create(form, "patternDialog");
    EXPECT_EQ(std::string(dialog.title()), "Select By Pattern");
    dialog.show();
    RwTest::runUntilIdle();
    EXPECT_TRUE(XmToggleButtonGetState(dialog.partialToggle));

    // The focus is in the pattern field: typing goes there.
    RwTest::movePointer(dialog.patternText, 5, 5);
    for (KeySym key : {XK_c, XK_a, XK_m})
        RwTest::tapKey(key);
    RwTest::clickCentre(RwTest::findManaged(dialog.dialogWidget, "applyBtn"));
    EXPECT_EQ(values.calls, 1);
    EXPECT_EQ(values.last, "*cam*");
    EXPECT_TRUE(dialog.isShown());

    // The toggle starts set; this click clears it, so the next delivery is cam without stars.
    RwTest::clickCentre(dialog.partialToggle);
    RwTest::clickCentre(dialog.patternText);  // the toggle took the focus
    RwTest::tapKey(XK_Return);
    EXPECT_EQ(values.calls, 2);
    EXPECT_EQ(values.last, "cam");
    EXPECT_TRUE(dialog.isShown());

    // Escape and Cancel hide the dialog without applying the pattern, so the count stays at 2.
    RwTest::pressKey(XK_Escape);
    EXPECT_FALSE(dialog.isShown());
    dialog.show();
    RwTest::runUntilIdle();
    RwTest::clickCentre(dialog.cancelButton());
    EXPECT_FALSE(dialog.isShown());
    EXPECT_EQ(values.calls, 2);
}

}  // namespace
