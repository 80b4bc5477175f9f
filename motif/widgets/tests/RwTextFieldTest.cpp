/*
 * Drives the text field helpers with a real Motif field in a shown shell: validation, setting and
 * reading text, field building, a list resource, and what leaving or entering a field triggers. A
 * refused value opens a modal error box that blocks the call under test, so a timer armed before
 * the call finds the box from inside its event loop, keeps the message and clicks it away. The
 * validation cases sit in one table that two tests walk, once with a field name and once without.
 * The focus tests compare a counter before and after the event loop runs, because the activation
 * comes later than the focus change.
 */
#include <gtest/gtest.h>

#include <Xm/Form.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <X11/keysym.h>

#include <cfloat>
#include <climits>
#include <functional>
#include <string>

#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwTextField.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

// Answers every error box that shows below the shell while a call runs and
// keeps its texts.
class BoxCatcher
{
public:
    explicit BoxCatcher(Widget shell_) : shell(shell_) {}

    // Returns the text of the box that showed, or an empty string when none did. The timer must be
    // armed before the call, since a modal box keeps the call from returning until it is answered.
    std::string run(const std::function<void()>& call)
    {
        texts.clear();
        id = XtAppAddTimeOut(RwTest::app(), 10, look, this);
        call();
        // A nonzero id means the timer is still armed because no box was found. It carries a
        // pointer to this object, so it is removed before it can fire in some later event loop.
        if (id != 0)
            XtRemoveTimeOut(id);
        return texts;
    }

private:
    static void look(XtPointer closure, XtIntervalId*)
    {
        BoxCatcher* self = static_cast<BoxCatcher*>(closure);
        Widget box = RwTest::findManaged(self->shell, "errorMessageBox");
        if (box != nullptr && XtIsRealized(box)) {
            // The text is read while the box is still up, before the click that closes it.
            self->texts += RwTest::labelText(box);
            RwTest::runUntilIdle();
            RwTest::clickCentre(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
            RwTest::wakeUp();
            // One box per call: on a loaded machine the box can still be up
            // at the next look, before the click has reached it.
            self->id = 0;
            return;
        }
        // An Xt timeout fires once, so each look that finds nothing arms the next one, 10 ms on.
        self->id = XtAppAddTimeOut(RwTest::app(), 10, look, self);
    }

    Widget shell;
    XtIntervalId id = 0;
    std::string texts;
};

// Each test gets its own shell, and the loop is run after destroying it so that leftover events
// are handled before the next test starts.
class RwTextFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell = RwTest::createShell("fieldShell", 300, 200);
        form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, nullptr);
        field = XtVaCreateManagedWidget("field", xmTextFieldWidgetClass, form, nullptr);
        RwTest::show(shell);
    }
    void TearDown() override
    {
        XtDestroyWidget(shell);
        RwTest::runUntilIdle();
    }

    // Writes through Motif directly, so trailing blanks and refused texts reach the field exactly
    // as given.
    void setRaw(const char* text) { XmTextFieldSetString(field, const_cast<char*>(text)); }

    Widget shell = nullptr;
    Widget form = nullptr;
    Widget field = nullptr;
};

// The box wraps at 50 columns.
std::string unwrapped(std::string text)
{
    // Each line break stands where a space was, so a one-for-one swap restores the sentence. "The
    // value of Count must be greater than or equal to 0." has 54 characters and is broken once.
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

enum Kind { Int, Float, Hex };

// The bounds and the result are doubles because a double holds every int and every float exactly,
// so one row type serves all three kinds.
struct Check {
    Kind kind;
    const char* text;
    double min;
    double max;
    const char* message;  // null when the value is taken
    double value;
};

// Runs the check the row asks for. The value starts at -99 and is copied out even on refusal, so a
// caller that sees -99 knows the check did not write it.
bool validate(Widget field, const char* name, const Check& c, double* out)
{
    if (c.kind == Float) {
        float value = -99;
        bool ok = RwValidateFloat(field, name, &value, static_cast<float>(c.min),
                                  static_cast<float>(c.max));
        *out = value;
        return ok;
    }
    int value = -99;
    // Bounds at or past the limits of int become those limits, so no double outside the range of
    // int is ever cast.
    int min = c.min <= INT_MIN ? INT_MIN : static_cast<int>(c.min);
    int max = c.max >= INT_MAX ? INT_MAX : static_cast<int>(c.max);
    bool ok = c.kind == Int ? RwValidateInt(field, name, &value, min, max)
                            : RwValidateHexInt(field, name, &value, min, max);
    *out = value;
    return ok;
}

// A bound equal to its type's limit counts as no bound: the expected message then names only the
// other side, as in "-5" with 0 and kIntMax.
const double kIntMin = INT_MIN, kIntMax = INT_MAX, kFltMax = FLT_MAX;

// Float bounds are shown with three decimals and hex bounds in hex without a prefix: "ff" is 255,
// above 0x7f (127), and the message reads "0 - 7f". The rows also take trailing blanks and both
// extremes of int.
const Check kChecks[] = {
    {Int, "", 0, 10, "No value entered for Count.", 0},
    {Int, "abc", 0, 10, "Invalid input for Count.", 0},
    {Int, "12", 0, 10, "The valid range for Count is 0 - 10.", 0},
    {Int, "-5", 0, kIntMax, "The value of Count must be greater than or equal to 0.", 0},
    {Int, "50", kIntMin, 10, "The value of Count must be less than or equal to 10.", 0},
    {Int, "7  ", 0, 10, nullptr, 7},
    {Int, "2147483647", kIntMin, kIntMax, nullptr, 2147483647.0},
    {Int, "-2147483648", kIntMin, kIntMax, nullptr, -2147483648.0},
    {Float, "", 0, 1, "No value entered for Count.", 0},
    {Float, "x1", 0, 1, "Invalid input for Count.", 0},
    {Float, "1.5", 2, 3, "The valid range for Count is 2.000 - 3.000.", 0},
    {Float, "-1", 0, kFltMax, "The value of Count must be greater than or equal to 0.000.", 0},
    {Float, "9", -kFltMax, 2.5, "The value of Count must be less than or equal to 2.500.", 0},
    {Float, "0.25 ", 0, 1, nullptr, 0.25},
    {Hex, "", 0, 10, "No value entered for Count.", 0},
    {Hex, "zz", 0, 10, "Invalid input for Count.", 0},
    {Hex, "ff", 0, 0x7f, "The valid range for Count is 0 - 7f.", 0},
    {Hex, "1a", 0x20, kIntMax, "The value of Count must be greater than or equal to 20.", 0},
    {Hex, "ff", kIntMin, 0x10, "The value of Count must be less than or equal to 10.", 0},
    {Hex, "1a", 0, 0xff, nullptr, 26},
};

TEST_F(RwTextFieldTest, ChecksShowTheirMessagesInTheErrorBox)
{
    BoxCatcher catcher(shell);
    for (const Check& c : kChecks) {
        setRaw(c.text);
        double value = 0;
        bool ok = false;
        std::string shown = catcher.run([&] { ok = validate(field, "Count", c, &value); });
        if (c.message == nullptr) {
            EXPECT_TRUE(ok) << c.text;
            EXPECT_EQ(shown, "") << c.text;
            // Exact for the float row too, since 0.25 has an exact binary form and survives the
            // widening to double.
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        } else {
            EXPECT_FALSE(ok) << c.text;
            EXPECT_EQ(unwrapped(shown), c.message) << c.text;
            EXPECT_EQ(value, -99) << c.text << ": the value is left alone";
        }
    }
}

TEST_F(RwTextFieldTest, WithoutANameRefusedTextsShowNothing)
{
    BoxCatcher catcher(shell);
    for (const Check& c : kChecks) {
        if (c.message == nullptr)
            continue;
        setRaw(c.text);
        double value = 0;
        // Starts true so that the false expected below can only come from the check. A null name
        // still refuses the value but opens no box.
        bool ok = true;
        EXPECT_EQ(catcher.run([&] { ok = validate(field, nullptr, c, &value); }), "") << c.text;
        EXPECT_FALSE(ok) << c.text;
    }
}

TEST_F(RwTextFieldTest, SetTextIgnoresTrailingBlanksOfTheField)
{
    // The field's text equals the new one once trailing blanks are dropped, so RwSetText must
    // leave both the blank and the insertion point at 1 alone.
    setRaw("abc ");
    XmTextFieldSetInsertionPosition(field, 1);
    RwSetText(field, "abc");
    // Read through Motif, because RwGetText would drop the very blank being checked. The string is
    // a copy that the caller frees.
    char* raw = XmTextFieldGetString(field);
    EXPECT_STREQ(raw, "abc ");
    XtFree(raw);
    EXPECT_EQ(XmTextFieldGetInsertionPosition(field), 1);
    EXPECT_EQ(RwGetText(field), "abc");

    RwSetText(field, "abcd");
    EXPECT_EQ(RwGetText(field), "abcd");
    // A real change puts the insertion point at the end, which is 4 for "abcd".
    EXPECT_EQ(XmTextFieldGetInsertionPosition(field), 4);

    // Negative zero must show as "0", not "-0", when no format is given.
    RwTextSetFloat(field, nullptr, -0.0f);
    EXPECT_EQ(RwGetText(field), "0");
    RwTextSetInt(field, -12);
    EXPECT_EQ(RwGetText(field), "-12");
}

TEST_F(RwTextFieldTest, LabelledFieldsAreNamedFromTheirBase)
{
    Widget text = nullptr, label = nullptr;
    RwArgList formArgs;
    formArgs.attachToForm("LRT");
    Widget fieldForm = RwLabelledTextField(form, "height", formArgs, "Height:", 8, &text, &label,
                                           nullptr, nullptr);
    // The form is managed and the loop run before any position is read, so that the layout has
    // settled.
    XtManageChild(fieldForm);
    RwTest::runUntilIdle();
    EXPECT_STREQ(XtName(fieldForm), "heightForm");
    EXPECT_STREQ(XtName(label), "heightLabel");
    EXPECT_STREQ(XtName(text), "heightTextField");
    EXPECT_EQ(RwTest::labelText(label), "Height:");
    Position labelX = 0, textX = 0;
    Dimension labelWidth = 0;
    XtVaGetValues(label, XmNx, &labelX, XmNwidth, &labelWidth, nullptr);
    XtVaGetValues(text, XmNx, &textX, nullptr);
    // The text field starts 5 pixels after the label's right edge.
    EXPECT_EQ(textX, labelX + labelWidth + 5);
    EXPECT_EQ(RwWidgetPath(text, shell), "form.heightForm.heightTextField");
}

TEST_F(RwTextFieldTest, IntListResourceSkipsPiecesThatAreNotNumbers)
{
    XrmDatabase db = XtDatabase(RwTest::display());
    // The entry goes into the display's own resource database, which outlives this test's shell.
    XrmPutLineResource(&db, "StageMap.rwColumns:  1 2 x 4 ");
    RtDArray<int> values;
    // The leftover 99 shows that the call replaces the list: three values come back, starting with
    // 1. The "x" is skipped without ending the list, so 4 is still read.
    values.append(99);
    RwGetIntListResource(field, "rwColumns", values);
    ASSERT_EQ(values.count, 3);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(values[2], 4);
}

TEST_F(RwTextFieldTest, TabSelectsTheNextFieldAndLeavingAppliesTheFirst)
{
    Widget second = XtVaCreateManagedWidget("second", xmTextFieldWidgetClass, form,
                                            XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                                            field, nullptr);
    RwTest::runUntilIdle();
    int applied = 0;
    XtAddCallback(
        field, XmNactivateCallback,
        [](Widget, XtPointer count, XtPointer) { ++*static_cast<int*>(count); }, &applied);
    RwAddFocusLossActivate(field, nullptr);
    RwSelectAllOnTab(second);
    setRaw("12");
    XmTextFieldSetString(second, const_cast<char*>("345"));

    RwTest::clickCentre(field);
    // Gaining the focus activates nothing; only the loss caused by Tab below does.
    EXPECT_EQ(applied, 0);
    RwTest::movePointer(second, 3, 3);
    RwTest::pressKey(XK_Tab);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(RwTextGetSelection(second), "345");
}

}  // namespace

namespace {

// Focus moves between two fields by traversal, as a press or Tab moves it
// inside the toolkit's own handling.
class RwFocusLossActivateTest : public RwTextFieldTest
{
protected:
    void SetUp() override
    {
        RwTextFieldTest::SetUp();
        second = XtVaCreateManagedWidget("second", xmTextFieldWidgetClass, form, XmNtopAttachment,
                                         XmATTACH_WIDGET, XmNtopWidget, field, nullptr);
        RwTest::runUntilIdle();
        XtAddCallback(field, XmNactivateCallback, counted, this);
        RwAddFocusLossActivate(field, nullptr);
        // Gives the shell the X input focus directly, so that the traversals act on a focused
        // shell. X refuses this for a window that is not viewable, so the base SetUp must have
        // shown it first.
        XSetInputFocus(RwTest::display(), XtWindow(shell), RevertToParent, CurrentTime);
        XmProcessTraversal(field, XmTRAVERSE_CURRENT);
        RwTest::runUntilIdle();
        // Drops any activation caused by the set-up itself, so the tests count from zero with the
        // focus in the first field.
        applied = 0;
    }

    static void counted(Widget w, XtPointer self, XtPointer)
    {
        RwFocusLossActivateTest* test = static_cast<RwFocusLossActivateTest*>(self);
        // Counted before the destruction, so an activation that destroys its field is still seen.
        ++test->applied;
        if (test->destroyWhenApplied)
            XtDestroyWidget(w);
    }

    Widget second = nullptr;
    int applied = 0;
    bool destroyWhenApplied = false;
};

TEST_F(RwFocusLossActivateTest, TheActivationRunsOnceTheTraversalHasReturnedAndOncePerLoss)
{
    XmProcessTraversal(second, XmTRAVERSE_CURRENT);
    EXPECT_EQ(applied, 0);
    RwTest::runUntilIdle();
    EXPECT_EQ(applied, 1);

    // The focus bouncing back and forth within one handling: one activation.
    XmProcessTraversal(field, XmTRAVERSE_CURRENT);
    // The field loses the focus twice in these four moves, here and in the last one, before the
    // loop runs. The two losses share one pending activation, so the count goes from 1 to 2, not
    // 3.
    XmProcessTraversal(second, XmTRAVERSE_CURRENT);
    XmProcessTraversal(field, XmTRAVERSE_CURRENT);
    XmProcessTraversal(second, XmTRAVERSE_CURRENT);
    EXPECT_EQ(applied, 1);
    RwTest::runUntilIdle();
    EXPECT_EQ(applied, 2);
}

TEST_F(RwFocusLossActivateTest, AFieldDestroyedBeforeOrWhileItsActivationRunsIsLeftAlone)
{
    // Destroyed with its activation still to come: it never comes.
    XmProcessTraversal(second, XmTRAVERSE_CURRENT);
    // The activation is pending at this point, and destroying the field must cancel it.
    XtDestroyWidget(field);
    RwTest::runUntilIdle();
    EXPECT_EQ(applied, 0);

    // Destroyed by its own activation.
    field = XtVaCreateManagedWidget("third", xmTextFieldWidgetClass, form, nullptr);
    RwTest::runUntilIdle();
    XtAddCallback(field, XmNactivateCallback, counted, this);
    RwAddFocusLossActivate(field, nullptr);
    XmProcessTraversal(field, XmTRAVERSE_CURRENT);
    RwTest::runUntilIdle();
    // Set only now, so that just the activation from the next focus loss destroys the field. The
    // count ends at 1 because the first field's activation never ran.
    destroyWhenApplied = true;
    XmProcessTraversal(second, XmTRAVERSE_CURRENT);
    RwTest::runUntilIdle();
    EXPECT_EQ(applied, 1);
}

}  // namespace
