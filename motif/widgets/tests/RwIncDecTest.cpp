/*
 * Works an up/down arrow pair with a label through simulated mouse input and counts the steps its
 * callbacks report. The two tests cover both orders of destruction: the control deleted while its
 * parent lives, and the parent destroyed while the control lives on.
 */
#include <gtest/gtest.h>

#include "motif/widgets/RwIncDec.h"

#include <Xm/Form.h>

#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

struct Steps {
    int up = 0;
    int down = 0;
};

void up(RwIncDec*, XtPointer steps)
{
    ++static_cast<Steps*>(steps)->up;
}

void down(RwIncDec*, XtPointer steps)
{
    ++static_cast<Steps*>(steps)->down;
}

TEST(RwIncDecTest, ArrowsStepAndRepeatWhileHeld)
{
    Widget shell = RwTest::createShell("incDecShell", 200, 60);
    Widget form = RwCreateManagedWidget(XmCreateForm, shell, "form");
    Steps steps;
    RwIncDec* incDec = new RwIncDec;
    incDec->incCallback = up;
    incDec->decCallback = down;
    // One pointer serves both callbacks, which is why up and down share a Steps record.
    incDec->clientData = &steps;
    RwArgList args;
    args.attachToForm("LT");
    incDec->build(form, "moveButton", args);
    // build() leaves the container unmanaged; nothing appears until manage() is called.
    EXPECT_FALSE(XtIsManaged(incDec->container));
    incDec->manage();
    RwTest::show(shell);
    EXPECT_EQ(RwTest::labelText(incDec->label), "moveButton");
    incDec->setLabel("Move");
    EXPECT_EQ(RwTest::labelText(incDec->label), "Move");

    // Up arrow, down arrow, label from left to right.
    Position ix = 0, dx = 0, labelX = 0, y = 0;
    XtTranslateCoords(incDec->incButton, 0, 0, &ix, &y);
    XtTranslateCoords(incDec->decButton, 0, 0, &dx, &y);
    XtTranslateCoords(incDec->label, 0, 0, &labelX, &y);
    EXPECT_LT(ix, dx);
    EXPECT_LT(dx, labelX);

    RwTest::clickCentre(incDec->decButton);
    EXPECT_EQ(steps.down, 1);
    EXPECT_EQ(steps.up, 0);

    Dimension w = 0, h = 0;
    XtVaGetValues(incDec->incButton, XmNwidth, &w, XmNheight, &h, nullptr);
    RwTest::movePointer(incDec->incButton, w / 2, h / 2);
    RwTest::pressButton(1);
    // Holding past the first delay yields the press itself plus repeats. The check is a lower
    // bound because the number of repeats depends on timing.
    RwTest::runFor(RwAutoRepeat::FirstDelay + 200);
    RwTest::releaseButton(1);
    EXPECT_GE(steps.up, 3);
    EXPECT_EQ(steps.down, 1);
    incDec->redrawArrows();

    delete incDec;
    RwTest::runUntilIdle();
    // Deleting the object takes its widgets out of the still living shell.
    EXPECT_EQ(RwTest::findManaged(shell, "moveButton"), nullptr);
    XtDestroyWidget(shell);
    RwTest::runUntilIdle();
}

TEST(RwIncDecTest, DestroyedWithItsParentFirst)
{
    Widget shell = RwTest::createShell("incDecShell2", 200, 60);
    RwIncDec incDec;
    incDec.build(shell, "counter");
    incDec.manage();
    RwTest::show(shell);
    XtDestroyWidget(shell);
    RwTest::runUntilIdle();
    // The control sits on the stack and outlives its widgets, so it has to forget them; otherwise
    // its destructor would work on destroyed widgets at the end of the scope.
    EXPECT_EQ(incDec.container, nullptr);
    EXPECT_EQ(incDec.incRepeat.button, nullptr);
    incDec.redrawArrows();
}

}  // namespace
