/*
 * Tests the basic helpers over Xt and Motif: colours, resources, widget lookup, waiting, cursors,
 * styling and editable fields. The RwBasics fixture gives each test a new shell and a form with a
 * black foreground, against which the colour helpers judge contrast. Resource lines go into the
 * display's database, which outlives a test, so tests use names of their own. Xt errors are caught
 * by raisesXtError, which jumps out of the failing call, while helpers that end the process run as
 * death tests. Process-wide settings, such as the loop hook and the compact layout, are put back
 * by the tests that change them.
 */
#include <gtest/gtest.h>

#include "motif/widgets/RwBasics.h"

#include <X11/Xresource.h>
#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/TextF.h>

#include <csetjmp>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/RtDirConfig.h"
#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/RwTimedEvent.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

// Messages pile up over several calls, so a test clears this before it starts counting.
std::vector<std::string> gXtErrors;
// Valid just while raisesXtError is on the stack, since that is the function the jump returns to.
sigjmp_buf gXtErrorJump;

// Stores the message before it jumps, because nothing after siglongjmp runs. The jump skips the
// frames in between, so the failing call does not finish.
_X_NORETURN void recordXtError(String message)
{
    gXtErrors.push_back(message);
    siglongjmp(gXtErrorJump, 1);
}

// Runs the call under an Xt error handler that records the message and
// leaves the call (Xt cannot go on after a handler that returns); true when
// the call raised one.
bool raisesXtError(const std::function<void()>& call)
{
    typedef void (*Handler)(String) _X_NORETURN;
    // Set before sigsetjmp and not changed after it, so its value is still defined when the jump
    // comes back.
    Handler previous = reinterpret_cast<Handler>(XtAppSetErrorHandler(RwTest::app(), recordXtError));
    // Returns 0 on the direct call and 1 when the handler jumps here. The second time the call is
    // skipped and raised is true.
    bool raised = sigsetjmp(gXtErrorJump, 1) != 0;
    if (!raised)
        call();
    // Both ways lead here, so the old handler comes back whether or not an error was raised.
    XtAppSetErrorHandler(RwTest::app(), previous);
    return raised;
}


// The black foreground set here is the base for the contrast and shade values below. A test that
// needs a light one changes it on its own form.
class RwBasics : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell = RwTest::createShell("basicsShell", 200, 100);
        form = RwCreateManagedWidget(XmCreateForm, shell, "form");
        XtVaSetValues(form, XmNforeground, RwStringToPixel(form, "#000000"), nullptr);
    }
    // Destroying the shell takes its children along, and the events still queued are handled
    // before the next test begins.
    void TearDown() override
    {
        XtDestroyWidget(shell);
        RwTest::runUntilIdle();
    }

    // Adding 0.5 before the cast rounds to the nearest byte. Plain truncation could turn a
    // component stored just below 153/255 into 152.
    void rgb(Pixel pixel, int* r, int* g, int* b)
    {
        float fr, fg, fb;
        RwPixelToRGB(form, pixel, &fr, &fg, &fb);
        *r = static_cast<int>(fr * 255 + 0.5f);
        *g = static_cast<int>(fg * 255 + 0.5f);
        *b = static_cast<int>(fb * 255 + 0.5f);
    }

    Widget shell = nullptr;
    Widget form = nullptr;
};

// Holds as long as the tests that ran before have put the settings back.
TEST(RwStyle, ProcessWideValuesStartAtTheirDefaults)
{
    EXPECT_EQ(RwShadowThickness(), 2);
    EXPECT_EQ(RwHighlightThickness(), 2);
    EXPECT_FALSE(RwCompactLayout());
    EXPECT_FALSE(RwCompactListLayout());
    EXPECT_EQ(RwModalDepth(), 0);
}

TEST_F(RwBasics, ContrastKeepsOnlyPixelsFarFromTheForeground)
{
    // Against the black foreground, #c85516 has a luminance of exactly 0.5.
    const struct {
        const char* colour;
        const char* result;
    } cases[] = {
        {"#c85516", "#de9973"},  // exactly half apart: shaded toward white
        {"#c95516", "#c95516"},  // more than half apart: kept
        {"#ffffff", "#ffffff"},
        {"#202020", "#797979"},
    };
    for (const auto& c : cases) {
        // A colour too close to the foreground is mixed with 40 percent white: 0xc8 is 200, and
        // 200 x 0.6 + 102 is 222, or 0xde. In the same way 0x20 becomes 121, or 0x79.
        Pixel result = RwContrastColor(form, RwStringToPixel(form, c.colour));
        EXPECT_EQ(result, RwStringToPixel(form, c.result)) << c.colour;
    }
    // Pins the boundary itself: at a distance of exactly one half the colour is still changed,
    // while one step more red is enough to keep it.
    EXPECT_FLOAT_EQ(RwLuminance(form, RwStringToPixel(form, "#c85516")), 0.5f);
    EXPECT_FALSE(RwIsLightForeground(form));

    // With a light foreground the mix goes the other way, and 255 x 0.6 gives 153, or 0x99.
    XtVaSetValues(form, XmNforeground, RwStringToPixel(form, "#ffffff"), nullptr);
    EXPECT_TRUE(RwIsLightForeground(form));
    EXPECT_EQ(RwContrastColor(form, RwStringToPixel(form, "#ff0000")),
              RwStringToPixel(form, "#990000"));  // toward black under a light foreground
}

TEST_F(RwBasics, ShadesMixFortyPercentBlackOrWhite)
{
    Pixel red = RwStringToPixel(form, "#ff0000");
    int r, g, b;
    // The last argument picks the direction: false mixes toward white, true toward black.
    rgb(RwShadeColor(form, red, false), &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 101);  // int(255 x 0.4) in float
    EXPECT_EQ(b, 101);
    rgb(RwShadeColor(form, red, true), &r, &g, &b);
    EXPECT_EQ(r, 153);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
}

// Large values are cut off, not scaled down: 0x8000 gives 0xff and not 0x80, and 0x100 gives 0xff
// as well. Negative ones become 0.
TEST_F(RwBasics, PixelComponentsAreClampedToAByte)
{
    const struct {
        int r, g, b;
        const char* colour;
    } cases[] = {
        {0x12, 0x34, 0x56, "#123456"},
        {0xffff, 0x8000, 0x100, "#ffffff"},  // 16-bit components
        {-1, 300, 0, "#00ff00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RwPixelFromRGB(form, c.r, c.g, c.b), RwStringToPixel(form, c.colour))
            << c.colour;
}

TEST_F(RwBasics, FailedConversionsRaiseXtErrors)
{
    XrmDatabase db = XtDatabase(RwTest::display());
    XrmPutLineResource(&db, "StageMap.rwNotInt: seven");
    gXtErrors.clear();
    // Each jump lands in raisesXtError, inside the captured function, so captureStderr still
    // returns normally.
    RwTest::captureStderr([&] {
        EXPECT_TRUE(raisesXtError([&] { RwStringToPixel(form, "no such colour"); }));
        EXPECT_TRUE(raisesXtError([&] { RwGetIntResource(form, "rwNotInt"); }));
        EXPECT_TRUE(raisesXtError([&] { RwGetBoolResource(form, "rwNotInt"); }));
        // Neither Xt nor Motif registers a Pixel to String converter.
        EXPECT_TRUE(raisesXtError([&] { RwPixelToString(form, 0xff); }));
    });
    // The messages stand in the order of the four calls, and each names the source and target type
    // of its conversion.
    EXPECT_EQ(gXtErrors, (std::vector<std::string>{"String to Pixel conversion failed.",
                                                   "String to Int conversion failed.",
                                                   "String to Boolean conversion failed.",
                                                   "Pixel to String conversion failed."}));
}

TEST_F(RwBasics, ResourcesAreReadThroughTheConverters)
{
    XrmDatabase db = XtDatabase(RwTest::display());
    // The blanks at the end are part of the value. The plain string keeps them, the trimmed one
    // drops them, and the integer conversion accepts them.
    XrmPutLineResource(&db, "StageMap.rwAnswer: 42  ");
    XrmPutLineResource(&db, "StageMap.rwRatio: 0.25");
    XrmPutLineResource(&db, "StageMap.rwFlag: true ");
    XrmPutLineResource(&db, "StageMap.rwColour: #102030");
    XrmPutLineResource(&db, "StageMap.rwBadFloat: many");

    // The full name, like the trimmed string further down, is allocated for the caller and
    // released with free.
    char* full = RwFullResourceName(form, "rwAnswer");
    EXPECT_STREQ(full, "StageMap.rwAnswer");
    std::free(full);
    EXPECT_TRUE(RwHasResource(form, "rwAnswer"));
    EXPECT_FALSE(RwHasResource(form, "rwMissing"));
    EXPECT_STREQ(RwGetStrResource(form, "rwAnswer"), "42  ");
    char* trimmed = RwGetTrimmedStrResource(form, "rwAnswer");
    EXPECT_STREQ(trimmed, "42");
    std::free(trimmed);
    EXPECT_EQ(RwGetIntResource(form, "rwAnswer"), 42);
    EXPECT_FLOAT_EQ(RwGetFloatResource(form, "rwRatio"), 0.25f);
    EXPECT_TRUE(RwGetBoolResource(form, "rwFlag"));
    // Red sits in the lowest byte and blue in the highest, so #102030 reads backwards as 0x302010.
    EXPECT_EQ(RwGetPackedColorResource(form, "rwColour"), 0x302010);
    short r, g, b;
    RwGetRGBResource(form, "rwColour", &r, &g, &b);
    // Components come back with 16 bits, the byte repeated in both halves: 0x10 becomes 0x1010.
    EXPECT_EQ(r, 0x1010);
    EXPECT_EQ(b, 0x3030);

    // The star is a wildcard in resource files and cannot be part of a queried name, so the answer
    // is false along with a warning.
    std::string warning =
        RwTest::captureStderr([&] { EXPECT_FALSE(RwHasResource(form, "a*b")); });
    EXPECT_EQ(warning, "WARNING: Invalid resource \"a*b\" queried.\n");

    gXtErrors.clear();
    // The explanation with the name and the value goes to standard error before the shorter Xt
    // error is raised, so both are checked.
    std::string err = RwTest::captureStderr(
        [&] { EXPECT_TRUE(raisesXtError([&] { RwGetFloatResource(form, "rwBadFloat"); })); });
    EXPECT_NE(err.find("\nConverting \"rwBadFloat\" with a value of \"many\" to a floating point "
                       "value failed!\n\n"),
              std::string::npos)
        << err;
    ASSERT_EQ(gXtErrors.size(), 1u);
    EXPECT_EQ(gXtErrors[0], "String to Float conversion failed.");
}

TEST_F(RwBasics, MissingResourcesAndWidgetsAreFatal)
{
    EXPECT_DEATH(RwGetStrResource(form, "rwNothing"),
                 "RwGetStrResource: cannot retrieve \"StageMap.rwNothing\" from resource database.");
    // This message goes to standard output, so the child redirects it to where EXPECT_DEATH looks.
    // The parentheses are escaped because the expected text is a regular expression.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            RwWidgetByName(shell, "nobody");
        },
        "RwWidgetByName\\(\\): unable to locate widget with name = 'nobody'");
}

TEST_F(RwBasics, WidgetsAreFoundByTheirNames)
{
    // Exactly as long as the part that is searched for, so the name with "other" added still finds
    // this label.
    std::string longName(79, 'w');
    Widget label = RwCreateManagedWidget(XmCreateLabel, form, longName.c_str());
    EXPECT_EQ(RwWidgetByName(shell, "form"), form);
    EXPECT_TRUE(RwWidgetExists(shell, "form"));
    EXPECT_FALSE(RwWidgetExists(shell, "nobody"));
    // Only the first 79 characters of a long name are searched for.
    EXPECT_EQ(RwWidgetByName(shell, (longName + "other").c_str()), label);

    // The formatted text is cut to 20 characters, and the blank after "than" is the twentieth.
    RwSetLabelf(label, "%s", "a text of more than twenty characters");
    XmString text = nullptr;
    RwGetValue(label, XmNlabelString, &text);
    char* plain = nullptr;
    // Two owners to keep apart: the plain text is released with XtFree, the compound string with
    // XmStringFree.
    XmStringGetLtoR(text, RtUnconst(XmFONTLIST_DEFAULT_TAG), &plain);
    EXPECT_STREQ(plain, "a text of more than ");
    XtFree(plain);
    XmStringFree(text);
    RwSetIntLabel(label, -17);
    RwGetValue(label, XmNlabelString, &text);
    XmStringGetLtoR(text, RtUnconst(XmFONTLIST_DEFAULT_TAG), &plain);
    EXPECT_STREQ(plain, "-17");
    XtFree(plain);
    XmStringFree(text);

    RwSetValue(label, XmNwidth, 77);
    Dimension width = 0;
    RwGetSize(label, &width, nullptr);
    EXPECT_EQ(width, 77);
    // Either output may be null, even both at once.
    RwGetSize(label, nullptr, nullptr);
}

TEST_F(RwBasics, WaitsEndOnTheFlagOrWhenAnAncestorGoes)
{
    Widget inner = RwCreateManagedWidget(XmCreateForm, form, "inner");
    Widget button = RwCreateManagedWidget(XmCreatePushButton, inner, "button");
    RwTest::show(shell);

    int done = 0;
    RwTest::setFlagAfter(10, &done, 1);
    // Static because the callback has no captures and could not reach a local variable otherwise.
    static int depthSeen = -1;
    // Due at 5, before the flag at 10, so it runs inside the wait and sees the depth raised to 1.
    RwAddTimedEvent(RwTest::app(), 5, [](RtTimedEvent*, void*) { depthSeen = RwModalDepth(); },
                    nullptr);
    EXPECT_TRUE(RwWaitUntil(button, &done));
    EXPECT_EQ(depthSeen, 1);
    EXPECT_EQ(RwModalDepth(), 0);

    // Unmanaging the widget itself does not end the wait; its ancestor does.
    done = 0;
    // Three timers in a row: the button is unmanaged at 5, later is set at 30, and the parent is
    // unmanaged at 60. If the first one ended the wait, later would still be 0. The flag done
    // stays 0 throughout, so the result has to be false.
    RwAddTimedEvent(RwTest::app(), 5,
                    [](RtTimedEvent*, void* w) {
                        XtUnmanageChild(static_cast<Widget>(w));
                        RwTest::wakeUp();
                    },
                    button);
    int later = 0;
    RwTest::setFlagAfter(30, &later, 1);
    RwAddTimedEvent(RwTest::app(), 60,
                    [](RtTimedEvent*, void* w) {
                        XtUnmanageChild(static_cast<Widget>(w));
                        RwTest::wakeUp();
                    },
                    inner);
    EXPECT_FALSE(RwWaitUntil(button, &done));
    EXPECT_EQ(later, 1);  // still waiting when the widget alone was gone
    EXPECT_EQ(RwModalDepth(), 0);
    EXPECT_FALSE(RwIsShowing(button));
    // The button itself is still unmanaged from the timer above, yet it counts as showing once its
    // parent is back. RwIsShowing therefore tells nothing about the widget's own managed state.
    XtManageChild(inner);
    EXPECT_TRUE(RwIsShowing(button));
    EXPECT_TRUE(RwIsShowing(shell));
}

// Index 1 counts the calls that may wait, index 0 those that just poll.
int gHookCalls[2];
// Handles at most one event and returns 1 if it did. With wait set it blocks until there is
// something to handle.
int countingHook(int wait)
{
    ++gHookCalls[wait ? 1 : 0];
    if (wait) {
        XtAppProcessEvent(RwTest::app(), XtIMAll);
        return 1;
    }
    // XtAppProcessEvent would block on an empty queue, so a polling call has to look first.
    if (!XtAppPending(RwTest::app()))
        return 0;
    XtAppProcessEvent(RwTest::app(), XtIMAll);
    return 1;
}

TEST_F(RwBasics, AnInstalledLoopHookRunsTheSteps)
{
    RwTest::show(shell);
    RtSetEventLoopHook(countingHook);
    int done = 0;
    RwTest::setFlagAfter(5, &done, 1);
    EXPECT_TRUE(RwWaitUntil(form, &done));
    // RwWaitUntil makes waiting calls alone, and the polling ones begin with RwFlushEvents.
    EXPECT_GT(gHookCalls[1], 0);
    EXPECT_EQ(gHookCalls[0], 0);
    RwFlushEvents(RwTest::app());
    EXPECT_GT(gHookCalls[0], 0);
    // The hook is process-wide and would go on serving the teardown and the tests that follow.
    RtSetEventLoopHook(nullptr);
}

TEST_F(RwBasics, ReadOnlyFieldsSwallowReturnAndTakeTheirBackground)
{
    XrmDatabase db = XtDatabase(RwTest::display());
    // Both colours are bound to the widget's name, so the form's other children do not pick them
    // up.
    XrmPutLineResource(&db, "*field.readOnlyBackground: #00ff00");
    XrmPutLineResource(&db, "*field.textFieldBackground: #ffffff");
    Widget field = RwCreateManagedWidget(XmCreateTextField, form, "field");
    XtVaSetValues(field, XmNforeground, RwStringToPixel(form, "#000000"), nullptr);
    int activated = 0;
    XtAddCallback(
        field, XmNactivateCallback,
        [](Widget, XtPointer n, XtPointer) { ++*static_cast<int*>(n); }, &activated);
    RwTest::show(shell);
    // The shell needs the X focus before Motif can pass the keyboard on to the field. Without it
    // the simulated Return would not arrive.
    XSetInputFocus(RwTest::display(), XtWindow(shell), RevertToParent, CurrentTime);
    XmProcessTraversal(field, XmTRAVERSE_CURRENT);
    RwTest::movePointer(field, 5, 5);
    RwTest::runUntilIdle();

    // Shows first that Return does activate the field, so that the unchanged count after it is
    // made read-only means something.
    RwTest::pressKey(XK_Return);
    EXPECT_EQ(activated, 1);

    RwSetTextFieldEditable(field, false);
    EXPECT_FALSE(RwIsEditable(field));
    Pixel background = 0;
    RwGetValue(field, XmNbackground, &background);
    EXPECT_EQ(background, RwStringToPixel(form, "#00ff00"));
    RwTest::pressKey(XK_Return);
    EXPECT_EQ(activated, 1);

    // The same value again: the look is applied, the keys stay as they are.
    XtVaSetValues(field, XmNbackground, RwStringToPixel(form, "#0000ff"), nullptr);
    RwSetTextFieldEditable(field, false);
    RwGetValue(field, XmNbackground, &background);
    EXPECT_EQ(background, RwStringToPixel(form, "#00ff00"));
    RwTest::pressKey(XK_Return);
    EXPECT_EQ(activated, 1);

    RwSetTextFieldEditable(field, true);
    RwGetValue(field, XmNbackground, &background);
    EXPECT_EQ(background, RwStringToPixel(form, "#ffffff"));
    // The count rises from 1 to 2, so Return works again and activates just once.
    RwTest::pressKey(XK_Return);
    EXPECT_EQ(activated, 2);
}

TEST_F(RwBasics, ManagedAndShownAfterItsFirstExpose)
{
    RwTest::show(shell);
    Widget label = RwCreateWidget(XmCreateLabel, form, "late");
    // The form is already on screen, so managing the label is enough to realize it, and the wait
    // has an expose to end on.
    RwManageAndWait(label);
    EXPECT_TRUE(XtIsManaged(label));
    EXPECT_TRUE(XtIsRealized(label));
    // Without a window manager the shell's window is its own frame.
    EXPECT_EQ(RwFrameWindow(form), XtWindow(shell));
    // These calls give no result to compare. Setting the same cursor twice, replacing it with a
    // blank one and removing it must simply go through.
    RwSetCursor(form, 68);
    RwSetCursor(form, 68);
    RwSetBlankCursor(form);
    RwUnsetCursor(form);
    RwSync(form);
}

TEST_F(RwBasics, StylingSetsTheProcessWideThicknesses)
{
    const struct {
        bool indicatorOn;
        bool fillOnSelect;
        const char* selectColour;
    } cases[] = {
        {false, true, "#de9973"},  // a button-like toggle gets a contrasting fill
        {true, true, "#c85516"},
        {false, false, "#c85516"},
    };
    for (const auto& c : cases) {
        // Both thicknesses start at 5, away from the process-wide 2, so that a changed value can
        // be told from one left alone.
        Widget toggle = RwCreateManagedWidgetVa(
            XmCreateToggleButton, form, "toggle", XmNindicatorOn,
            static_cast<XtArgVal>(c.indicatorOn), XmNfillOnSelect,
            static_cast<XtArgVal>(c.fillOnSelect), XmNselectColor,
            static_cast<XtArgVal>(RwStringToPixel(form, "#c85516")), XmNforeground,
            static_cast<XtArgVal>(RwStringToPixel(form, "#000000")), XmNshadowThickness,
            static_cast<XtArgVal>(5), XmNhighlightThickness, static_cast<XtArgVal>(5),
            static_cast<const char*>(nullptr));
        RwStyleToggleButton(toggle, c.indicatorOn);
        Pixel select = 0;
        Dimension shadow = 0, highlight = 0;
        XtVaGetValues(toggle, XmNselectColor, &select, XmNshadowThickness, &shadow,
                      XmNhighlightThickness, &highlight, nullptr);
        EXPECT_EQ(select, RwStringToPixel(form, c.selectColour)) << c.selectColour;
        EXPECT_EQ(highlight, 2);
        // A toggle without an indicator keeps its own shadow of 5, while the highlight is set to 2
        // in each case.
        EXPECT_EQ(shadow, c.indicatorOn ? 2 : 5);
        XtDestroyWidget(toggle);
    }

    for (bool compact : {false, true}) {
        RwSetCompactListLayout(compact);
        Widget list = XmCreateScrolledList(form, RtUnconst("list"), nullptr, 0);
        // XmCreateScrolledList returns the inner list, and the scrolled window made around it is
        // its parent.
        Widget scrolled = XtParent(list);
        XtVaSetValues(scrolled, XmNshadowThickness, 7, nullptr);
        RwStyleScrolledWindow(scrolled);
        Widget vertical = nullptr;
        Dimension shadow = 0, barShadow = 0, barWidth = 0, spacing = 0;
        XtVaGetValues(scrolled, XmNverticalScrollBar, &vertical, XmNshadowThickness, &shadow,
                      XmNspacing, &spacing, nullptr);
        ASSERT_NE(vertical, nullptr);
        XtVaGetValues(vertical, XmNshadowThickness, &barShadow, XmNwidth, &barWidth, nullptr);
        EXPECT_EQ(shadow, 2);
        EXPECT_EQ(barShadow, 2);
        // Spacing and bar width are fixed values in the compact layout alone. The shadows are 2 in
        // both.
        if (compact) {
            EXPECT_EQ(spacing, 1);
            EXPECT_EQ(barWidth, 15);
        }
        XtDestroyWidget(scrolled);
    }
    // Put back for the tests that follow, since the test of the defaults expects false.
    RwSetCompactListLayout(false);
}

TEST_F(RwBasics, ScrolledTextTakesItsLookOnlyWhenABackgroundIsFound)
{
    XrmDatabase db = XtDatabase(RwTest::display());
    // Just one of the two texts has colours in the database. The other stands for a widget that
    // has no such resource.
    XrmPutLineResource(&db, "*shownText.readOnlyBackground: #00ff00");
    XrmPutLineResource(&db, "*shownText.textFieldBackground: #ffffff");
    Widget shown = XmCreateScrolledText(form, RtUnconst("shownText"), nullptr, 0);
    Widget plain = XmCreateScrolledText(form, RtUnconst("plainText"), nullptr, 0);
    XtManageChild(shown);
    XtManageChild(plain);
    // Blue is neither of the two looks, so any background applied later shows up.
    for (Widget text : {shown, plain})
        XtVaSetValues(text, XmNforeground, RwStringToPixel(form, "#000000"), XmNbackground,
                      RwStringToPixel(form, "#0000ff"), nullptr);

    RwSetScrolledTextEditable(shown, false);
    RwSetScrolledTextEditable(plain, false);
    Pixel background = 0, highlight = 0, barBackground = 0;
    Widget bar = nullptr;
    XtVaGetValues(shown, XmNbackground, &background, XmNhighlightColor, &highlight, nullptr);
    XtVaGetValues(XtParent(shown), XmNverticalScrollBar, &bar, nullptr);
    ASSERT_NE(bar, nullptr);
    XtVaGetValues(bar, XmNbackground, &barBackground, nullptr);
    EXPECT_EQ(background, RwStringToPixel(form, "#00ff00"));
    // The scroll bar has to follow the text's new background, and the highlight takes the black of
    // the foreground.
    EXPECT_EQ(barBackground, background);
    EXPECT_EQ(highlight, RwStringToPixel(form, "#000000"));
    EXPECT_FALSE(RwIsEditable(shown));
    // Nothing found for the other: not even the editable flag changes.
    XtVaGetValues(plain, XmNbackground, &background, nullptr);
    EXPECT_EQ(background, RwStringToPixel(form, "#0000ff"));
    EXPECT_TRUE(RwIsEditable(plain));

    // Sensitivity brings the look with it: the editable background when on, the read-only one when
    // off.
    RwSetSensitive(shown, true);
    EXPECT_TRUE(XtIsSensitive(shown));
    XtVaGetValues(shown, XmNbackground, &background, nullptr);
    EXPECT_EQ(background, RwStringToPixel(form, "#ffffff"));
    RwSetSensitive(shown, false);
    EXPECT_FALSE(XtIsSensitive(shown));
    XtVaGetValues(shown, XmNbackground, &background, nullptr);
    EXPECT_EQ(background, RwStringToPixel(form, "#00ff00"));
}

}  // namespace


TEST_F(RwBasics, RefusedDragsLeaveTheFocusWhereItWas)
{
    // A middle drag on a label starts no drag, so the field that has the
    // focus keeps it and is not validated. (A drag would hold the server:
    // the test's own input would wait for it.)
    Widget field = RwCreateManagedWidget(XmCreateTextField, form, "field");
    RwArgList labelArgs;
    labelArgs.attachTo("T", field);
    Widget label = RwCreateManagedWidget(XmCreateLabel, form, "label", labelArgs);
    // Called once on the shell, with the field and the label already created beneath it.
    RwRefuseDrags(shell);
    RwTest::show(shell);
    // Static so that the callback without captures can reach it, and set to 0 by hand because a
    // static keeps its value between runs.
    static int losses;
    losses = 0;
    XtAddCallback(field, XmNlosingFocusCallback, [](Widget, XtPointer, XtPointer) { ++losses; },
                  nullptr);
    XmTextFieldSetString(field, const_cast<char*>("abc"));
    RwTest::click(field, 5, 5);
    RwTest::runUntilIdle();
    // The checks at the end mean nothing unless the field has the focus now.
    ASSERT_EQ(XmGetFocusWidget(shell), field);

    RwTest::movePointer(label, 4, 4);
    RwTest::pressButton(2);
    RwTest::runFor(50);
    // The pointer travels 36 pixels across with button 2 held, in place of a drag by hand. The
    // pauses let the widgets handle the press and the motion separately.
    RwTest::movePointer(label, 40, 12);
    RwTest::runFor(300);
    RwTest::releaseButton(2);
    RwTest::runFor(100);
    EXPECT_EQ(XmGetFocusWidget(shell), field);
    EXPECT_EQ(losses, 0);
}
