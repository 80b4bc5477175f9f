/*
 * Drives one RwScrolledTextDialog through its life under a real shell: options are set before
 * create(), then text, the Return callback and the cancel button are checked through the live
 * widgets.
 */
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/Text.h>

#include "motif/widgets/RwScrolledTextDialog.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

TEST(RwScrolledTextDialog, TextIsSetAppendedAndActivated)
{
    Widget shell = RwTest::createShell("textShell", 300, 200);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, nullptr);
    RwTest::show(shell);
    {
        // The inner block ends the dialog's life before XtDestroyWidget takes the shell and form
        // it was created under.
        RwScrolledTextDialog dialog;
        dialog.setModality(0);
        dialog.setButtons(RwCloseButtons);
        dialog.editMode = 1;
        dialog.columns = 30;
        int activations = 0;
        dialog.activateCallback = [](RwScrolledTextDialog*, void* data) {
            ++*static_cast<int*>(data);
        };
        dialog.activateData = &activations;
        dialog.create(form, "changesDialog");
        dialog.show();
        RwTest::runUntilIdle();
        short columns = 0;
        XtVaGetValues(dialog.textWidget, XmNcolumns, &columns, nullptr);
        EXPECT_EQ(columns, 30);

        dialog.setText("first");
        dialog.appendText(" second");
        EXPECT_EQ(dialog.text(), "first second");
        // The cursor follows appended text: "first" has 5 characters and " second" has 7, so it
        // stands at 12, the end.
        EXPECT_EQ(XmTextGetInsertionPosition(dialog.textWidget), 12);

        RwTest::clickCentre(dialog.textWidget);
        RwTest::tapKey(XK_Return);
        EXPECT_EQ(activations, 1);

        RwTest::clickCentre(dialog.cancelButton());
        EXPECT_FALSE(dialog.isShown());
    }
    XtDestroyWidget(shell);
    RwTest::runUntilIdle();
}

}  // namespace
