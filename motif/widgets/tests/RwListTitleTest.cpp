/*
 * Checks the title of a list: its label, the dialog that selects items by pattern, and the
 * controls that open this dialog, unselect and select all. Patterns go through the dialog's own
 * text field, toggle and Apply button, and their effect is read back as list positions, counted
 * from 1. The selection mode matters: an extended list takes all matches at once, a browse list
 * one per Apply. Owner callbacks are logged as letters, so that their order can be compared.
 */
#include <gtest/gtest.h>

#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <string>
#include <vector>

#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwList.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

struct Log {
    std::string calls;
};

void logAs(RwList* list, const char* what, Log* log)
{
    (void)list;
    log->calls += what;
}

class RwListTitleTest : public RwTest::ShellFormTest
{
protected:
    RwListTitleTest() : ShellFormTest("titleShell") {}

    // The title's settings, the mode and the callbacks have to be in place before list.create,
    // which builds the title from them. The item at position p carries &tags[p - 1], and tags has
    // room for 10 items. The log gets "D" for deselect, "B" for browse and "E" for extended.
    void create(int mode, const std::vector<const char*>& items)
    {
        list.title.setText("Cameras");
        list.title.wantSelectForm = true;
        list.title.hasSelectByPattern = true;
        list.title.hasUnselectAll = true;
        list.title.hasAllToggle = true;
        list.selectionMode = mode;
        list.deselectCallback = [](RwList* l, void* d) { logAs(l, "D", static_cast<Log*>(d)); };
        list.deselectData = &log;
        list.browseSelectCallback = [](RwList* l, void* d) {
            logAs(l, "B", static_cast<Log*>(d));
        };
        list.browseSelectData = &log;
        list.extendedSelectCallback = [](RwList* l, void* d) {
            logAs(l, "E", static_cast<Log*>(d));
        };
        list.extendedSelectData = &log;
        RwArgList fill;
        fill.attachToForm("LRTB");
        list.create(form, "list", fill);
        XtManageChild(list.form);
        for (size_t i = 0; i < items.size(); ++i)
            list.appendItem(items[i], &tags[i]);
        RwTest::runUntilIdle();
    }
    // Types the pattern into the shown dialog and presses Apply for real.
    void apply(const char* pattern, bool partial)
    {
        // A dialog still up from an earlier apply is used again, since the S button is clicked
        // only when none is shown. The assertion in that branch ends apply alone; the calling test
        // goes on.
        RwPatternDialog& dialog = list.title.patternDialog;
        if (!dialog.isShown()) {
            RwTest::clickCentre(XtNameToWidget(list.title.selectForm, "sBtn"));
            ASSERT_TRUE(dialog.isShown());
        }
        XmTextFieldSetString(dialog.patternText, const_cast<char*>(pattern));
        // The final False sets the toggle without running its value-changed callbacks.
        XmToggleButtonSetState(dialog.partialToggle, partial ? True : False, False);
        RwTest::clickCentre(RwTest::findManaged(dialog.widget(), "applyBtn"));
    }
    std::vector<int> selected()
    {
        RtDArray<int> p = list.selectedPositions();
        return std::vector<int>(p.data, p.data + p.count);
    }

    RwList list;
    Log log;
    char tags[10] = {};
};

TEST_F(RwListTitleTest, APatternSelectsMatchesWhateverTheirCase)
{
    create(RwListExtended, {"Cam1", "cam2", "Other"});
    EXPECT_EQ(RwTest::labelText(list.title.label), "Cameras");
    struct Case {
        const char* pattern;
        bool partial;
        std::vector<int> expected;
    };
    // Without partial the pattern has to cover the whole item: "cam*" needs its star to match
    // "Cam1", while "cam" finds it only as a partial match. A bar separates alternatives, and a
    // question mark stands for one character.
    const Case cases[] = {{"cam*", false, {1, 2}}, {"cam", true, {1, 2}}, {"OTHER", false, {3}},
                          {"cam1|other", false, {1, 3}}, {"c?m2", false, {2}}};
    for (const Case& c : cases) {
        apply(c.pattern, c.partial);
        EXPECT_EQ(selected(), c.expected) << c.pattern;
    }
}

TEST_F(RwListTitleTest, NoMatchClearsTheSelectionAndTellsTheOwner)
{
    create(RwListBrowse, {"Cam1", "cam2", "Other"});
    list.selectData(&tags[2], false);
    log.calls.clear();
    // "cam" is not partial here, so neither "Cam1" nor "cam2" matches. The selected "Other" is
    // dropped, which logs "D", and then the browse callback logs "B".
    apply("cam", false);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(log.calls, "DB");
    // Without a selection nothing is called.
    log.calls.clear();
    apply("cam", false);
    EXPECT_EQ(log.calls, "");
}

TEST_F(RwListTitleTest, ApplyStepsThroughTheMatchesOfABrowseList)
{
    create(RwListBrowse, {"a", "x1", "b", "c", "x2", "d"});
    // The matches are at positions 2 and 5. Each Apply goes on from the selected one and, after
    // the last, starts again at the first.
    for (int expected : {2, 5, 2}) {
        apply("x*", false);
        EXPECT_EQ(selected(), std::vector<int>{expected});
    }
}

TEST_F(RwListTitleTest, AnUncompilablePatternIsReportedAndChangesNothing)
{
    create(RwListExtended, {"Cam1", "cam2"});
    list.selectData(&tags[1], false);
    std::string message;
    // Arranged before apply, because the box appears in answer to the Apply click and has to be
    // closed from within it.
    RwTest::whenShown(shell, "errorMessageBox", [&](Widget box) {
        message = RwTest::labelText(box);
        RwTest::clickCentre(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
    });
    // The bracket is never closed, so the pattern does not compile, and "cam2", selected above,
    // has to stay selected.
    apply("cam[", false);
    EXPECT_EQ(message, "Invalid pattern.");
    EXPECT_EQ(selected(), std::vector<int>{2});
}

TEST_F(RwListTitleTest, TheButtonsUnselectAndSelectAll)
{
    create(RwListExtended, {"a", "b", "c"});
    Widget u = XtNameToWidget(list.title.selectForm, "uBtn");
    ASSERT_NE(u, nullptr);
    RwTest::clickCentre(list.title.allToggle);
    EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(list.title.isAllSet());
    // Switching it off leaves the selection; a user's selection switches it off.
    RwTest::clickCentre(list.title.allToggle);
    EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3}));
    RwTest::clickCentre(list.title.allToggle);
    EXPECT_TRUE(list.title.isAllSet());
    // A plain click in an extended list replaces the selection, so the three items give way to the
    // first.
    RwTest::click(list.listWidget(), 10, 5);
    EXPECT_FALSE(list.title.isAllSet());
    EXPECT_EQ(selected(), std::vector<int>{1});
    log.calls.clear();
    RwTest::clickCentre(u);
    EXPECT_TRUE(selected().empty());
    // "D" for the selection that was dropped, then "E" for the list's own mode.
    EXPECT_EQ(log.calls, "DE");
    // The buttons line up from the right: U, S, All.
    Position xu = 0, xs = 0, xAll = 0;
    XtVaGetValues(u, XmNx, &xu, nullptr);
    XtVaGetValues(XtNameToWidget(list.title.selectForm, "sBtn"), XmNx, &xs, nullptr);
    XtVaGetValues(list.title.allToggle, XmNx, &xAll, nullptr);
    EXPECT_GT(xu, xs);
    EXPECT_GT(xs, xAll);
}

TEST_F(RwListTitleTest, ATitleIsBuiltOnlyWithATextOrButtons)
{
    struct Case {
        bool setText;
        const char* text;
        bool built;
    };
    // What counts is whether setText was called, not what it was given: an empty string still
    // builds a title, with an empty label.
    const Case cases[] = {{false, nullptr, false}, {true, "", true}, {true, "Files", true}};
    for (const Case& c : cases) {
        RwList l;
        if (c.setText)
            l.title.setText(c.text);
        l.create(form, "list");
        XtManageChild(l.form);
        RwTest::runUntilIdle();
        EXPECT_EQ(l.title.form != nullptr, c.built);
        // The scrolled window around the list is the child of the form, so it carries the
        // attachments. Below a title its top hangs on the title's form, otherwise on the
        // surrounding form.
        Widget scrolled = XtParent(l.listWidget());
        unsigned char top = 0;
        Widget topWidget = nullptr;
        XtVaGetValues(scrolled, XmNtopAttachment, &top, XmNtopWidget, &topWidget, nullptr);
        if (c.built) {
            EXPECT_EQ(top, XmATTACH_WIDGET);
            EXPECT_EQ(topWidget, l.title.form);
            EXPECT_EQ(RwTest::labelText(l.title.label), c.text);
        } else {
            EXPECT_EQ(top, XmATTACH_FORM);
        }
        // Called for an untitled list too, which must cope without a label; there is a text to
        // compare only where a title was built.
        l.title.setText("Later");
        if (c.built) {
            EXPECT_EQ(RwTest::labelText(l.title.label), "Later");
        }
    }
}

}  // namespace
