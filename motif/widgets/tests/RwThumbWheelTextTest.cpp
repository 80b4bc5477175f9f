/*
 * Checks the number field that joins a label, a thumb wheel and a text field, through typing,
 * dragging and direct calls. Build creates it with the value 7 and callbacks that append to
 * gCalls, which is shared by the tests and emptied at the end of build. Each test must call build,
 * because TearDown destroys the shell unconditionally.
 */
#include <gtest/gtest.h>

#include "motif/widgets/RwThumbWheelText.h"

#include <X11/keysym.h>
#include <Xm/Form.h>

#include <string>
#include <vector>

#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/RwTextField.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

// The order in which the field's callbacks came, with the value each saw.
std::vector<std::string> gCalls;

void onApplied(RuThumbWheelText* text, void*)
{
    gCalls.push_back("applied " + std::to_string(text->rawValue));
}

void onChanged(RuThumbWheelText* text, void*)
{
    gCalls.push_back("changed " + std::to_string(text->rawValue));
}

class RwThumbWheelTextTest : public ::testing::Test
{
protected:
    void build(const char* label)
    {
        RuThumbWheelTextParams params;
        if (label != nullptr)
            params.label = label;
        // Set before the constructor below, which takes the parameters.
        params.columns = 6;
        field = new RwThumbWheelText(params);
        field->applied = {onApplied, nullptr};
        field->valueChanged = {onChanged, nullptr};
        shell = RwTest::createShell("wheelTextShell", 360, 40);
        Widget form = RwCreateManagedWidget(XmCreateForm, shell, "form");
        RwArgList args;
        args.attachToForm("LRTB");
        field->create(form, "count", args);
        field->setIntValue(7);
        field->show();
        RwTest::show(shell);
        // Drops whatever setIntValue and the set-up reported, so a test sees only calls it caused.
        gCalls.clear();
    }
    void TearDown() override
    {
        // The widgets go first and the field object after them, so its destructor runs when its
        // widgets no longer exist.
        XtDestroyWidget(shell);
        RwTest::runUntilIdle();
        delete field;
    }

    Widget shell = nullptr;
    RwThumbWheelText* field = nullptr;
};

TEST_F(RwThumbWheelTextTest, TypedNumberIsAppliedThenReported)
{
    build("Count");
    ASSERT_NE(field->labelWidget, nullptr);
    EXPECT_EQ(RwTest::labelText(field->labelWidget), "Count");
    EXPECT_EQ(std::string(RwGetText(field->text).c_str()), "7");
    EXPECT_EQ(field->wheel()->homeButtonVisible, false);
    EXPECT_EQ(field->thumbWheel.homeButton, nullptr);

    // Laid out label, wheel, field from left to right.
    Position lx = 0, wx = 0, tx = 0;
    XtVaGetValues(field->labelWidget, XmNx, &lx, nullptr);
    XtVaGetValues(field->thumbWheel.form, XmNx, &wx, nullptr);
    XtVaGetValues(field->text, XmNx, &tx, nullptr);
    EXPECT_LT(lx, wx);
    EXPECT_LT(wx, tx);

    RwTest::clickCentre(field->text);
    // One character is there to delete; the surplus presses find nothing before the cursor and do
    // no harm.
    for (int i = 0; i < 3; ++i)
        RwTest::tapKey(XK_BackSpace);
    RwTest::tapKey(XK_4);
    RwTest::tapKey(XK_2);
    RwTest::tapKey(XK_Return);
    EXPECT_EQ(field->rawValue, 42);
    // Two calls in all means that the single keystrokes reported nothing: both came with Return.
    // The check also guards the indexing below.
    ASSERT_EQ(gCalls.size(), 2u);
    // The change is reported before the applied call, and both already see the new value 42.
    EXPECT_EQ(gCalls[0], "changed 42");
    EXPECT_EQ(gCalls[1], "applied 42");
}

TEST_F(RwThumbWheelTextTest, DraggingTheWheelChangesTheField)
{
    build(nullptr);
    EXPECT_EQ(field->labelWidget, nullptr);
    Widget area = field->thumbWheel.wheelArea;
    RwTest::movePointer(area, 40, 8);
    RwTest::pressButton(1);
    RwTest::movePointer(area, 60, 8);
    RwTest::releaseButton(1);
    // Twenty pixels to the right must raise the value from 7; by how much is left open, but text
    // and rawValue must agree.
    EXPECT_GT(field->rawValue, 7);
    EXPECT_EQ(std::string(RwGetText(field->text).c_str()), std::to_string(field->rawValue));
}

TEST_F(RwThumbWheelTextTest, LabelCanBeChanged)
{
    build("Count");
    field->setLabel("Number");
    EXPECT_EQ(RwTest::labelText(field->labelWidget), "Number");
    // This sets the number's text, not the label; readInt then parses it.
    field->setText("12");
    int value = 0;
    EXPECT_TRUE(field->readInt(&value));
    EXPECT_EQ(value, 12);
}

}  // namespace
