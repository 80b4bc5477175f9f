/*
 * Checks how a tab box picks its current tab, when it notifies, and how it names, draws and hides
 * its tabs. The fixture hooks a counter to the change callback, so each test can compare the
 * current tab with the number of notifications. Tabs may be added before or after createAndShow,
 * and the two orders differ in whether the first tab notifies. Clicks and keys go through the X
 * server, and map states and pixels are read back from it.
 */
#include <gtest/gtest.h>

#include "motif/widgets/RwTabBox.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

#include <string>
#include <vector>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

// The data pointer is the fixture's changes counter, so the count starts at zero for each test.
void countChange(RuTabBox*, void* data)
{
    ++*static_cast<int*>(data);
}

// The answer that mayChange gives to the tab box. It outlives a single test, so SetUp sets it back
// to true.
bool gAllowChange = true;
bool mayChange(RuTabBox*, const char*, void*)
{
    return gAllowChange;
}

// The page integers hold no values that matter: only their addresses are used, as distinct
// identities for the tabs. TearDown destroys the shell while the box member still exists, since
// the fixture's members are destroyed after it.
class RwTabBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gAllowChange = true;
        shell = RwTest::createShell("tabShell", 400, 200);
        box.changedCallback = countChange;
        box.changedData = &changes;
    }
    void TearDown() override { XtDestroyWidget(shell); }

    void createAndShow()
    {
        RwArgList args;
        box.create(shell, "tabBox", args);
        box.manage();
        RwTest::show(shell);
    }

    void clickTab(const char* name, unsigned button = 1)
    {
        Widget label = box.label(RtStr(name));
        Dimension w = 0, h = 0;
        RwGetSize(label, &w, &h);
        RwTest::click(label, w / 2, h / 2, button);
        RwTest::runUntilIdle();
    }

    // IsViewable needs the window and all its ancestors to be mapped, so a page inside an unmapped
    // parent counts as not mapped. The widget must be realized, as its window is queried.
    bool mapped(Widget w)
    {
        XWindowAttributes a;
        XGetWindowAttributes(RwTest::display(), XtWindow(w), &a);
        return a.map_state == IsViewable;
    }

    Widget shell = nullptr;
    RwTabBox box;
    int changes = 0;
    int pageA = 0, pageB = 0, pageC = 0;
};

TEST_F(RwTabBoxTest, TabsBeforeCreationMakeTheFirstCurrentSilently)
{
    box.addTab("Cameras", &pageA, false);
    box.addTab("Knowns", &pageB, false);
    EXPECT_TRUE(box.currentTabName().isNull()) << "nothing is current before creation";
    createAndShow();
    EXPECT_STREQ(box.currentTabName().c_str(), "Cameras");
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(mapped(box.workArea(RtStr("Cameras"))));
    EXPECT_FALSE(mapped(box.workArea(RtStr("Knowns"))));
    // Work areas are numbered from zero in the order of adding, so the second tab has number 1.
    EXPECT_STREQ(XtName(box.workArea(RuWidget(&pageB))), "workArea1");
}

// With the box already created, the first tab becomes current with a notification; the second one
// changes neither the current tab nor the count.
TEST_F(RwTabBoxTest, TheFirstTabAddedAfterCreationNotifies)
{
    createAndShow();
    EXPECT_TRUE(box.currentPage().isNull());
    box.addTab("Cameras", &pageA, false);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(box.currentPage(), RuWidget(&pageA));
    box.addTab("Knowns", &pageB, false);
    EXPECT_EQ(changes, 1);
    RwTest::runUntilIdle();
    EXPECT_TRUE(mapped(box.workArea(RtStr("Cameras"))));
}

TEST_F(RwTabBoxTest, HidingTheCurrentTabMovesToTheFirstVisible)
{
    box.addTab("A", &pageA, false);
    box.addTab("B", &pageB, false);
    box.addTab("C", &pageC, false);
    createAndShow();
    // False as the second argument makes the change silent. Hiding A then changes nothing as it is
    // not current, and hiding B moves to C with the one notification counted below.
    box.setCurrentTab(RtStr("B"), false);
    box.setTabHidden(RtStr("A"), true);
    box.setTabHidden(RtStr("B"), true);
    EXPECT_STREQ(box.currentTabName().c_str(), "C");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(box.tabCount(), 3);
    EXPECT_EQ(box.visibleTabCount(), 1);
    box.setTabHidden(RtStr("C"), true);  // the only visible one stays current
    EXPECT_STREQ(box.currentTabName().c_str(), "C");
    EXPECT_EQ(box.visibleTabCount(), 0);
    box.setTabHidden(RtStr("A"), false);  // shown, not current
    EXPECT_STREQ(box.currentTabName().c_str(), "C");
    EXPECT_TRUE(box.isTabHidden(RuWidget(&pageB)));
    EXPECT_FALSE(box.isTabHidden(RtStr("A")));
    // An unknown name answers false, just like a visible tab.
    EXPECT_FALSE(box.isTabHidden(RtStr("none")));
}

TEST_F(RwTabBoxTest, ClicksAskMayChangeButSetCurrentTabDoesNot)
{
    box.addTab("A", &pageA, false);
    box.addTab("B", &pageB, false);
    box.mayChangeCallback = mayChange;
    createAndShow();
    gAllowChange = false;
    clickTab("B");
    EXPECT_STREQ(box.currentTabName().c_str(), "A");
    EXPECT_EQ(changes, 0);
    // The change goes through although mayChange still refuses: only user input asks it. True as
    // the second argument makes the change notify.
    box.setCurrentTab(RuWidget(&pageB), true);
    EXPECT_STREQ(box.currentTabName().c_str(), "B");
    EXPECT_EQ(changes, 1);

    gAllowChange = true;
    clickTab("A");
    EXPECT_STREQ(box.currentTabName().c_str(), "A");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(XmGetFocusWidget(box.label(RtStr("A"))), box.label(RtStr("A")));
    EXPECT_TRUE(mapped(box.workArea(RtStr("A"))));
    EXPECT_FALSE(mapped(box.workArea(RtStr("B"))));
    // A shifted click is no tab change.
    Display* d = RwTest::display();
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    // The shift key is held in the server, not in a single event, so it must be released again or
    // it would modify the input that follows.
    XTestFakeKeyEvent(d, shift, True, CurrentTime);
    XSync(d, False);
    clickTab("B");
    XTestFakeKeyEvent(d, shift, False, CurrentTime);
    XSync(d, False);
    RwTest::runUntilIdle();
    EXPECT_STREQ(box.currentTabName().c_str(), "A");
    // The space key on the focused label of another tab changes it.
    XmProcessTraversal(box.label(RtStr("B")), XmTRAVERSE_CURRENT);
    RwTest::runUntilIdle();
    RwTest::tapKey(XK_space);
    // The change need not have happened when tapKey returns, so the loop runs on until the name
    // changes.
    EXPECT_TRUE(RwTest::runUntil([&] { return box.currentTabName() == "B"; }));
    EXPECT_EQ(changes, 3);
}

TEST_F(RwTabBoxTest, RemovedTabsKeepTheirNumbers)
{
    box.addTab("A", &pageA, false);
    box.addTab("B", &pageB, false);
    box.addTab("C", &pageC, false);
    createAndShow();
    // The silent change leaves the count at zero; the one notification comes from removing B while
    // it is current, which moves to A.
    box.setCurrentTab(RtStr("B"), false);
    box.removeTab(RtStr("B"));
    EXPECT_STREQ(box.currentTabName().c_str(), "A") << "hiding it moved to the first visible";
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(box.hasTab(RtStr("B")));
    int pageD = 0;
    // A, B and C had the numbers 0 to 2. D gets 3 although only two tabs are left, so widget names
    // are not reused after a removal.
    box.addTab("D", &pageD, false);
    Widget label = box.label(RtStr("D"));
    EXPECT_STREQ(XtName(label), "label3");
    EXPECT_STREQ(XtName(XtParent(label)), "label3");
    EXPECT_STREQ(XtName(XtParent(XtParent(label))), "labelForm3");
    EXPECT_STREQ(XtName(box.workArea(RtStr("D"))), "workArea3");
    RtArray<RtStr> names = box.tabNames();
    ASSERT_EQ(names.count, 3);
    EXPECT_STREQ(names[2].c_str(), "D");
    // Removing the current last tab moves to the one before it.
    box.setCurrentTab(RtStr("D"), false);
    // With A hidden, C is the only visible tab left when D goes.
    box.setTabHidden(RtStr("A"), true);
    box.removeTab(RtStr("D"));
    EXPECT_STREQ(box.currentTabName().c_str(), "C");
}

TEST_F(RwTabBoxTest, InactiveTabsAreDrawnDarker)
{
    box.addTab("Cameras", &pageA, false);
    box.addTab("Knowns", &pageB, false);
    createAndShow();
    Widget current = XtParent(XtParent(box.label(RtStr("Cameras"))));
    Widget inactive = XtParent(XtParent(box.label(RtStr("Knowns"))));
    Pixel background = 0;
    XtVaGetValues(box.label(RtStr("Cameras")), XmNbackground, &background, nullptr);
    XColor c;
    c.pixel = background;
    XQueryColor(RwTest::display(), DefaultColormapOfScreen(XtScreen(shell)), &c);
    // XColor channels have 16 bits, so the shift by 8 keeps the upper byte, and the three bytes
    // are packed as red, green, blue. The comparison with raw pixels relies on a visual with that
    // same layout. The darker colour takes 85 percent of each byte, cut to an integer: 255 gives
    // 216.
    const unsigned long bg = ((c.red >> 8) << 16) | ((c.green >> 8) << 8) | (c.blue >> 8);
    const unsigned long dark = (unsigned long)(int((c.red >> 8) * 0.85)) << 16 |
                               (unsigned long)(int((c.green >> 8) * 0.85)) << 8 |
                               (unsigned long)(int((c.blue >> 8) * 0.85));
    // On a black background both values would be equal and the checks below could not tell the
    // tabs apart.
    ASSERT_NE(bg, dark);

    // Pixels come row by row: in a widget 80 wide, the point (3, 10) is at index 10 * 80 + 3 =
    // 803.
    auto pixelAt = [](Widget w, int x, int y) {
        Dimension width = 0, height = 0;
        RwGetSize(w, &width, &height);
        std::vector<unsigned long> pixels = RwTest::windowPixels(w);
        return pixels[size_t(y) * width + size_t(x)];
    };
    Dimension w = 0, h = 0;
    RwGetSize(inactive, &w, &h);
    // The fill beside the inner form, and the label itself.
    EXPECT_EQ(pixelAt(inactive, 3, h / 2), dark);
    EXPECT_EQ(pixelAt(inactive, w - 3, h / 2), dark);
    EXPECT_EQ(pixelAt(box.label(RtStr("Knowns")), 2, 2), dark);
    EXPECT_EQ(pixelAt(current, 3, h / 2), bg);
    EXPECT_EQ(pixelAt(box.label(RtStr("Cameras")), 2, 2), bg);

    clickTab("Knowns");
    RwTest::runUntilIdle();
    // The variables still name the same widgets, but the tabs have swapped roles: inactive now
    // belongs to the current tab.
    EXPECT_EQ(pixelAt(inactive, 3, h / 2), bg);
    EXPECT_EQ(pixelAt(current, 3, h / 2), dark);
    EXPECT_EQ(pixelAt(box.label(RtStr("Cameras")), 2, 2), dark);
}

TEST_F(RwTabBoxTest, PopupTabsOpenTheirMenuWithButtonThree)
{
    box.addTab("Plain", &pageA, false);
    box.addTab("Menu", &pageB, true);
    createAndShow();
    EXPECT_EQ(box.popupMenu(RtStr("Plain")), nullptr);
    Widget menu = box.popupMenu(RtStr("Menu"));
    ASSERT_NE(menu, nullptr);
    XtManageChild(XmCreatePushButton(menu, const_cast<char*>("item"), nullptr, 0));
    // The attachment resource is one byte wide and XtVaGetValues writes through the pointer by the
    // resource's size, so the variable must have that type.
    unsigned char attachment = 0;
    XtVaGetValues(box.label(RtStr("Menu")), XmNrightAttachment, &attachment, nullptr);
    // A tab with a menu leaves the label's right side free, and its popupIcon sits beside the
    // label under the same parent. A plain label reaches the form's edge.
    EXPECT_EQ(attachment, XmATTACH_NONE);
    XtVaGetValues(box.label(RtStr("Plain")), XmNrightAttachment, &attachment, nullptr);
    EXPECT_EQ(attachment, XmATTACH_FORM);

    clickTab("Menu", 1);
    EXPECT_FALSE(XtIsManaged(menu));
    Widget icon = XtNameToWidget(XtParent(box.label(RtStr("Menu"))), "popupIcon");
    ASSERT_NE(icon, nullptr);
    Dimension w = 0, h = 0;
    RwGetSize(icon, &w, &h);
    RwTest::movePointer(icon, w / 2, h / 2);
    // Press and release are sent apart so that the test can wait for the menu while the button is
    // down.
    RwTest::pressButton(3);
    EXPECT_TRUE(RwTest::runUntil([&] { return XtIsManaged(menu); }));
    RwTest::releaseButton(3);
    RwTest::runUntilIdle();
    // A posted Motif menu grabs the input, so it is taken down before the test ends.
    XtUnmanageChild(menu);
    RwTest::tapKey(XK_Escape);
    RwTest::runUntilIdle();
}

}  // namespace
