/*
 * Drives the floor dialog with simulated clicks, keys and drags, and compares the widgets, the
 * dialog's getters and the floor it writes to. open() copies a floor, installs a callback that
 * counts changes and applies the dialog to that copy, then fills and shows the dialog. The count
 * tells user changes, which apply, from setFromFloor(), which must leave it alone. Floors hold
 * inches, while the dialog's width and depth are whole feet; the grid spacing is in inches on both
 * sides.
 */
#include <gtest/gtest.h>

#include "motif/viewer/RagwFloorDialog.h"

#include <X11/keysym.h>
#include <Xm/Scale.h>
#include <Xm/ScrollBar.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <limits>
#include <string>
#include <vector>

#include "animgraphics/RagFloor.h"
#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwTextField.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

// The std::string is built before the temporary string dies at the end of the statement, so
// callers may keep the result.
std::string textOf(Widget text)
{
    return RwTextGetString(text).c_str();
}

int scaleOf(Widget scale)
{
    int value = 0;
    XmScaleGetValue(scale, &value);
    return value;
}

// Focuses a text by a click, replaces its text by typing and presses Return.
void enter(Widget text, const std::string& typed)
{
    RwTest::clickCentre(text);
    // Selecting from 0 to the last position makes the first typed character replace the whole old
    // text.
    XmTextSetSelection(text, 0, XmTextGetLastPosition(text), CurrentTime);
    RwTest::runUntilIdle();
    // An empty string types nothing that could replace the selection, so BackSpace deletes it;
    // otherwise Return would confirm the old text.
    if (typed.empty())
        RwTest::tapKey(XK_BackSpace);
    RwTest::typeText(typed);
    RwTest::tapKey(XK_Return);
}

// A floor of the scene with y up: width along x, depth along z.
RagFloor makeFloor(float widthInches, float depthInches)
{
    RagFloor floor;
    floor.setYUp();
    // The extents are centred on zero: a width of 240 gives minA -120 and maxA 120.
    floor.minA = -widthInches / 2;
    floor.maxA = widthInches / 2;
    floor.minB = -depthInches / 2;
    floor.maxB = depthInches / 2;
    floor.gridSpacing = 24;
    floor.drawSurface = true;
    floor.drawGrid = true;
    floor.surfaceColor = 0x404040;
    floor.gridColor = 0xFFFFFF;
    return floor;
}

// Owns the dialog and the floor it applies to. A test calls open() once; options that shape the
// widgets must be set on dialog before that.
class RagwFloorDialogTest : public RwTest::ShellFormTest
{
protected:
    RagwFloorDialogTest() : ShellFormTest("floorShell") {}

    // Builds and shows the dialog as the viewer does, from floor.
    void open(const RagFloor& start)
    {
        // The copy must exist before the callback can run, because the callback writes through
        // this pointer.
        floor = new RagFloor(start);
        dialog.create(form, "floorOptionsDlg");
        // The lambda captures nothing; it gets the fixture back through the void pointer set as
        // callbackData.
        dialog.changeCallback = [](RagwFloorDialog* d, void* self) {
            RagwFloorDialogTest* t = static_cast<RagwFloorDialogTest*>(self);
            ++t->applies;
            d->applyTo(*t->floor);
        };
        dialog.callbackData = this;
        // The callback is already installed, so a change reported while the widgets are being
        // filled would show up in applies.
        dialog.setFromFloor(*floor);
        dialog.show();
        // A failed ASSERT_TRUE leaves open() only; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(RwTest::runUntil([&] { return RwIsShowing(dialog.widget()); }));
        RwTest::runUntilIdle();
    }
    void TearDown() override
    {
        // The floor goes after the base teardown, so a change callback running during it would
        // still have a floor to write to.
        ShellFormTest::TearDown();
        delete floor;
    }

    RagwFloorDialog dialog;
    RagFloor* floor = nullptr;
    int applies = 0;
};

TEST_F(RagwFloorDialogTest, ShowsTheFloorInWholeFeetAndTheNamedWidgets)
{
    // 905 inches are 75 feet and 5 inches: truncated.
    open(makeFloor(905, 120));
    EXPECT_EQ(dialog.surfaceWidth(), 75);
    EXPECT_EQ(textOf(dialog.widthRow.text), "75");
    EXPECT_EQ(dialog.surfaceDepth(), 10);
    EXPECT_EQ(textOf(dialog.depthRow.text), "10");
    EXPECT_EQ(dialog.gridSpacing(), 24);
    EXPECT_EQ(textOf(dialog.gridText), "24");
    EXPECT_EQ(applies, 0);

    Widget w = dialog.widget();
    // Xt resource settings can address widgets by name, so these names are part of what the dialog
    // offers, not mere labels.
    for (const char* name : {"surfaceFrame", "surfaceLabel", "surfaceForm", "surfaceTopForm",
                             "displaySurfaceToggle", "surfaceColorBtn", "surfaceScaleForm",
                             "surfaceText", "surfaceScale", "gridFrame", "gridForm", "gridTopForm",
                             "displayGridToggle", "gridColorBtn", "gridScaleForm", "gridText",
                             "gridScale", "gridOffsetFrame", "offsetInnerForm", "offsetSB",
                             "offsetSBForm", "rightOffsetTWT", "upOffsetTWT", "forwardOffsetTWT"})
        EXPECT_TRUE(RwWidgetExists(w, name)) << name;
    // Without automatic-sizing options there is no choice.
    EXPECT_FALSE(RwWidgetExists(w, "surfaceSizeModeComboBox"));
    EXPECT_TRUE(!dialog.automaticSizing());
    EXPECT_EQ(RwTest::labelText(RwWidgetByName(w, "surfaceLabel")), "Surface");

    EXPECT_EQ(RwTest::dialogTitle(w), "Floor Preferences");
}

// Sizes are held to 1 to 1000 feet and the grid to 1 to 250 inches; NaN ends at the minimum.
TEST_F(RagwFloorDialogTest, FloorValuesOutsideTheRangesStopAtTheEnds)
{
    open(makeFloor(240, 240));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the second row 6 inches truncate to 0 feet and are raised to 1, while 24000 inches are
    // 2000 feet and stop at 1000. In the third, a negative width gives 1 and 240 inches pass as 20
    // feet.
    const struct {
        float width, depth, grid;
        int feetWide, feetDeep, inches;
    } cases[] = {
        {nan, 1e30f, -5.0f, 1, 1000, 1},
        {6.0f, 12.0f * 2000, 1e9f, 1, 1000, 250},
        {-240.0f, 240.0f, nan, 1, 20, 1},
    };
    for (const auto& c : cases) {
        RagFloor f = makeFloor(240, 240);
        // With the minimum at 0 the maximum is the width itself, so NaN and the huge values come
        // straight from the table.
        f.minA = 0;
        f.maxA = c.width;
        f.minB = 0;
        f.maxB = c.depth;
        f.gridSpacing = c.grid;
        dialog.setFromFloor(f);
        EXPECT_EQ(dialog.surfaceWidth(), c.feetWide) << c.width;
        EXPECT_EQ(dialog.surfaceDepth(), c.feetDeep) << c.depth;
        EXPECT_EQ(dialog.gridSpacing(), c.inches) << c.grid;
        EXPECT_EQ(textOf(dialog.widthRow.text), std::to_string(c.feetWide));
    }
    EXPECT_EQ(applies, 0);
}

TEST_F(RagwFloorDialogTest, ABadWidthIsReplacedByTheScaleAndAppliesNothing)
{
    open(makeFloor(20 * 12, 20 * 12));
    // "0" and "1001" lie just outside the range. "7.5" and "12x" begin with a valid number, but
    // the whole text has to be one. Each time the text returns to 20, from 240 inches.
    for (const char* typed : {"abc", "0", "1001", "", "7.5", "12x"}) {
        enter(dialog.widthRow.text, typed);
        EXPECT_EQ(textOf(dialog.widthRow.text), "20") << typed;
        EXPECT_EQ(dialog.surfaceWidth(), 20) << typed;
        EXPECT_EQ(applies, 0) << typed;
    }
    // The grid has its own upper end, so 251 is refused here although it would be a valid width.
    for (const char* typed : {"0", "251"}) {
        enter(dialog.gridText, typed);
        EXPECT_EQ(textOf(dialog.gridText), "24") << typed;
        EXPECT_EQ(applies, 0) << typed;
    }
}

TEST_F(RagwFloorDialogTest, AWidthWithBlanksAppliesAndCentresTheSurface)
{
    open(makeFloor(20 * 12, 20 * 12));
    // Blanks around the number are accepted. 75 feet are 900 inches, laid out as 450 on each side
    // of zero.
    enter(dialog.widthRow.text, " 75 ");
    EXPECT_EQ(applies, 1);
    EXPECT_EQ(dialog.surfaceWidth(), 75);
    EXPECT_FLOAT_EQ(floor->minA, -450);
    EXPECT_FLOAT_EQ(floor->maxA, 450);
    // The depth stays.
    EXPECT_FLOAT_EQ(floor->minB, -120);
    EXPECT_FLOAT_EQ(floor->maxB, 120);

    // Both upper ends are still valid: 1000 feet are 12000 inches, hence maxB 6000, and the grid
    // takes 250.
    enter(dialog.depthRow.text, "1000");
    EXPECT_EQ(applies, 2);
    EXPECT_FLOAT_EQ(floor->maxB, 6000);
    enter(dialog.gridText, "250");
    EXPECT_EQ(applies, 3);
    EXPECT_FLOAT_EQ(floor->gridSpacing, 250);

    // A bad text elsewhere is put right when another change applies.
    XmTextSetString(dialog.depthRow.text, const_cast<char*>("zz"));
    // The bad depth was set without Return, so it is still pending when the width applies. It
    // falls back to 1000, and the two texts together count as one apply.
    enter(dialog.widthRow.text, "30");
    EXPECT_EQ(applies, 4);
    EXPECT_EQ(textOf(dialog.depthRow.text), "1000");
    EXPECT_FLOAT_EQ(floor->maxA, 180);
}

TEST_F(RagwFloorDialogTest, EveryStepOfAGridScaleDragApplies)
{
    RagFloor start = makeFloor(240, 240);
    // Starting at the smallest spacing leaves the slider room to grow with every step to the
    // right.
    start.gridSpacing = 1;
    open(start);
    Widget bar = RwWidgetByName(dialog.gridScale, "Scrollbar");
    ASSERT_NE(bar, nullptr);
    Dimension height = 0;
    XtVaGetValues(bar, XmNheight, &height, nullptr);
    // At its minimum the slider sits at the trough's left end.
    RwTest::movePointer(bar, 8, height / 2);
    RwTest::pressButton(1);
    // The baselines are taken after the press, so anything the press itself changed isn't credited
    // to the first step.
    int lastApplies = applies;
    int lastValue = dialog.gridSpacing();
    // The pointer goes to x 33, 58, 83 and 108. Each stop must apply before the button is
    // released, and with a larger value than the last.
    for (int step = 1; step <= 4; ++step) {
        RwTest::movePointer(bar, 8 + step * 25, height / 2);
        RwTest::runUntilIdle();
        EXPECT_GT(applies, lastApplies) << step;
        EXPECT_GT(dialog.gridSpacing(), lastValue) << step;
        // What was applied is what the text and the scale show.
        EXPECT_FLOAT_EQ(floor->gridSpacing, float(scaleOf(dialog.gridScale))) << step;
        EXPECT_EQ(textOf(dialog.gridText), std::to_string(scaleOf(dialog.gridScale))) << step;
        lastApplies = applies;
        lastValue = dialog.gridSpacing();
    }
    RwTest::releaseButton(1);
    RwTest::runUntilIdle();
    EXPECT_FLOAT_EQ(floor->gridSpacing, float(dialog.gridSpacing()));
}

TEST_F(RagwFloorDialogTest, TheOffsetLabelsFollowTheUpAxis)
{
    open(makeFloor(240, 240));
    // Labels are listed as right, up, forward, in the order of the fields array. Axis 0 gets the
    // same labels as 2, and the last row returns to 1 to show that the labels change back.
    const struct {
        int upAxis;
        const char* labels[3];
    } cases[] = {
        {1, {"X:", "Y:", "Z:"}},
        {2, {"Y:", "Z:", "X:"}},
        {0, {"Y:", "Z:", "X:"}},
        {1, {"X:", "Y:", "Z:"}},
    };
    RwThumbWheelText* fields[3] = {&dialog.rightOffsetField, &dialog.upOffsetField,
                                   &dialog.forwardOffsetField};
    for (const auto& c : cases) {
        RagFloor f = makeFloor(240, 240);
        f.upAxis = c.upAxis;
        dialog.setFromFloor(f);
        RwTest::runUntilIdle();
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(fields[i]->labelWidget, nullptr);
            EXPECT_EQ(RwTest::labelText(fields[i]->labelWidget), c.labels[i]) << c.upAxis << i;
        }
    }
    EXPECT_EQ(applies, 0);
}

TEST_F(RagwFloorDialogTest, TogglesAndOffsetsApplyAtOnce)
{
    RagFloor start = makeFloor(240, 240);
    // Three different offsets make a mix-up between the fields visible.
    start.offsetA = 12;
    start.up_offset = -3;
    start.offsetB = 7;
    open(start);
    EXPECT_EQ(std::string(RwGetText(dialog.rightOffsetField.text).c_str()), "12");
    EXPECT_EQ(std::string(RwGetText(dialog.upOffsetField.text).c_str()), "-3");

    RwTest::clickCentre(dialog.displaySurfaceToggle);
    EXPECT_EQ(applies, 1);
    EXPECT_FALSE(floor->drawSurface);
    EXPECT_TRUE(floor->drawGrid);
    RwTest::clickCentre(dialog.displayGridToggle);
    EXPECT_EQ(applies, 2);
    EXPECT_FALSE(floor->drawGrid);

    RwTest::clickCentre(dialog.upOffsetField.text);
    // The same select, type and Return sequence as enter(), written with the XmTextField calls.
    XmTextFieldSetSelection(dialog.upOffsetField.text, 0,
                            XmTextFieldGetLastPosition(dialog.upOffsetField.text), CurrentTime);
    RwTest::typeText("-40");
    RwTest::tapKey(XK_Return);
    // Three typed characters and Return add a single apply, so typing alone doesn't apply.
    EXPECT_EQ(applies, 3);
    EXPECT_FLOAT_EQ(floor->up_offset, -40);
    EXPECT_FLOAT_EQ(floor->offsetA, 12);
    EXPECT_FLOAT_EQ(floor->offsetB, 7);
    // applyTo() runs on every change, so values nobody touched have to come through it unaltered.
    EXPECT_EQ(floor->surfaceColor, 0x404040);
}

TEST_F(RagwFloorDialogTest, CloseHidesTheDialogAndHidingTakesTheColourChoosers)
{
    open(makeFloor(240, 240));
    RwTest::clickCentre(dialog.cancelButton());
    RwTest::runUntilIdle();
    EXPECT_FALSE(dialog.isShown());

    // The choosers are modal, so only the viewer hides the dialog over one.
    dialog.show();
    ASSERT_TRUE(RwTest::runUntil([&] { return RwIsShowing(dialog.widget()); }));
    // The chooser is opened by a real click, then the dialog is hidden from code, which must close
    // the chooser too and apply nothing.
    RwTest::clickCentre(dialog.gridColorButton.labelWidget);
    ASSERT_TRUE(RwTest::runUntil([&] { return dialog.gridColorButton.isChooserShown(); }));
    dialog.hide();
    RwTest::runUntilIdle();
    EXPECT_FALSE(dialog.isShown());
    EXPECT_FALSE(dialog.gridColorButton.isChooserShown());
    EXPECT_EQ(applies, 0);
}

TEST_F(RagwFloorDialogTest, AManualSizeTurnsAutomaticSizingOff)
{
    // The options go in before open(), because create() builds the combo box and a button for each
    // option, plus one for off.
    dialog.automaticSizingOptions.append({RtStr("Fit Cameras"), 7});
    dialog.automaticSizingOptions.append({RtStr("Fit Lattice"), 9});
    open(makeFloor(240, 240));
    Widget w = dialog.widget();
    ASSERT_TRUE(RwWidgetExists(w, "surfaceSizeModeComboBox"));
    for (const char* name : {"fitCamerasButton", "fitLatticeButton", "offButton"})
        EXPECT_TRUE(RwWidgetExists(w, name)) << name;

    dialog.selectAutomaticSizing(RtNullable<int>(9));
    EXPECT_EQ(dialog.automaticSizing(), RtNullable<int>(9));
    enter(dialog.widthRow.text, "30");
    // The count is 1 after the typed width, so selecting option 9 from code applied nothing.
    EXPECT_EQ(applies, 1);
    EXPECT_TRUE(!dialog.automaticSizing());

    dialog.selectAutomaticSizing(RtNullable<int>(7));
    EXPECT_EQ(dialog.automaticSizing(), RtNullable<int>(7));
    dialog.selectAutomaticSizing(RtNullable<int>(8));  // no such option
    EXPECT_EQ(dialog.automaticSizing(), RtNullable<int>(7));
}

}  // namespace
