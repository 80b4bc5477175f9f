/*
 * Runs a menu bar with one pulldown through pointer clicks and checks what the builder derives
 * from each label: widget names, shown text, mnemonic and the member function called on the
 * target. The fixture puts a fresh bar on a form for each test, and Target records its calls in
 * order, so a single comparison shows both which commands ran and in what sequence.
 */
#include <gtest/gtest.h>

#include "motif/viewer/MotifMenuBuilder.h"

#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/RowColumn.h>

#include <string>
#include <vector>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

struct Target {
    void undo() { calls.push_back("undo"); }
    void floor() { calls.push_back("floor"); }
    std::vector<std::string> calls;
};

class MotifMenuBuilderTest : public RwTest::ShellFormTest
{
protected:
    MotifMenuBuilderTest() : ShellFormTest("menuShell") {}
    void SetUp() override
    {
        ShellFormTest::SetUp();
        bar = XmCreateMenuBar(form, const_cast<char*>("menuBar"), nullptr, 0);
        XtVaSetValues(bar, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                      XmNtopAttachment, XmATTACH_FORM, nullptr);
        XtManageChild(bar);
    }

    // Opens the menu with a click on its cascade, then clicks the entry.
    void choose(const MotifPulldown& menu, Widget entry)
    {
        RwTest::clickCentre(menu.cascade);
        // The entry can be clicked only once the pulldown is posted, so the wait has to stand
        // between the two clicks. A timeout ends this helper, not the test that called it.
        ASSERT_TRUE(RwTest::runUntil([&] { return RwIsShowing(entry); }));
        RwTest::clickCentre(entry);
    }

    Widget bar = nullptr;
    Target target;
};

TEST_F(MotifMenuBuilderTest, EntriesAreNamedAfterTheirLabelsAndCallTheirCommand)
{
    const MotifPulldown edit = CreatePulldown(bar, "Edit");
    EXPECT_STREQ(XtName(edit.pulldown), "editMenu");
    EXPECT_STREQ(XtName(edit.cascade), "editCascade");
    Widget sub = nullptr;
    XtVaGetValues(edit.cascade, XmNsubMenuId, &sub, nullptr);
    EXPECT_EQ(sub, edit.pulldown);
    EXPECT_EQ(RwTest::labelText(edit.cascade), "Edit");

    Widget undo = CreateMenuEntry(&target, edit.pulldown, "&Undo", &Target::undo);
    // In this call '&' is ordinary text. It stays in the label, while the widget name drops it
    // together with the space and the dots, so "Floor & Grid..." gives "floorGridButton".
    Widget floorButton =
        CreateCallbackButton(&target, edit.pulldown, "Floor & Grid...", &Target::floor);
    EXPECT_STREQ(XtName(undo), "undoButton");
    EXPECT_EQ(RwTest::labelText(undo), "Undo");
    KeySym mnemonic = NoSymbol;
    XtVaGetValues(undo, XmNmnemonic, &mnemonic, nullptr);
    // The '&' in "&Undo" marks the letter after it and is itself removed from the label.
    EXPECT_EQ(mnemonic, KeySym('U'));
    // Taken as it is: no mnemonic.
    EXPECT_STREQ(XtName(floorButton), "floorGridButton");
    EXPECT_EQ(RwTest::labelText(floorButton), "Floor & Grid...");
    XtVaGetValues(floorButton, XmNmnemonic, &mnemonic, nullptr);
    EXPECT_TRUE(mnemonic == NoSymbol || mnemonic == XK_VoidSymbol) << mnemonic;
    RwTest::runUntilIdle();

    choose(edit, undo);
    choose(edit, floorButton);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"undo", "floor"}));
    // The records go with their buttons (the sanitizer build sees a leak).
    XtDestroyWidget(edit.pulldown);
    RwTest::runUntilIdle();
}

}  // namespace
