/*
 * Exercises a tab box that can hide tabs without losing their pages and that finds a tab either by
 * name or by an opaque page handle. Each test changes the box through its own calls and compares
 * the result with the tabs its inner QTabWidget really shows. Two orders matter throughout: tabs
 * first stand in the order they were added, while ordinals, returning tabs and lookups of a shared
 * handle go by name.
 */
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "qt/widgets/RqTabBox.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

// Their addresses serve as distinct page handles and their values are not used. The address of
// pageC is never added to a box, so it stands for an unknown page.
int pageA, pageB, pageC;

// The data pointer is the int to raise, so each test can count in a local variable.
void countChange(RuTabBox*, void* data)
{
    ++*static_cast<int*>(data);
}

// Reads the inner tab widget from left to right, so hidden tabs are missing from the result.
std::vector<std::string> visibleTexts(RqTabBox& box)
{
    std::vector<std::string> texts;
    for (int i = 0; i < box.tabWidget()->count(); ++i)
        texts.push_back(box.tabWidget()->tabText(i).toStdString());
    return texts;
}

class RqTabBoxTest : public RqWidgetTest
{
};

TEST_F(RqTabBoxTest, AShownTabReturnsByNameOrder)
{
    typedef std::vector<std::string> Texts;
    struct Case {
        std::vector<const char*> added;
        const char* toggled;
        Texts hidden, shown;
    };
    // The last case shows the rule for a returning tab: of the names there, one, "A", sorts before
    // "B", so "B" goes to index 1 and the row becomes C, B, A. The tabs that stayed are not
    // sorted.
    const Case cases[] = {
        {{"Cameras", "Knowns"}, "Knowns", {"Cameras"}, {"Cameras", "Knowns"}},
        // Added first, it still comes back after "Cameras".
        {{"Knowns", "Cameras"}, "Knowns", {"Cameras"}, {"Cameras", "Knowns"}},
        {{"Knowns", "Cameras"}, "Cameras", {"Knowns"}, {"Cameras", "Knowns"}},
        {{"C", "A", "B"}, "B", {"C", "A"}, {"C", "B", "A"}},
    };
    for (const Case& c : cases) {
        RqTabBox box;
        QWidget* first = nullptr;
        for (const char* name : c.added) {
            QWidget* page = box.addTab(name, nullptr);
            // Compares the characters, as equal literals need not share an address.
            if (std::string(name) == c.toggled)
                first = page;
        }
        box.setTabHidden(c.toggled, true);
        EXPECT_EQ(c.hidden, visibleTexts(box)) << c.toggled;
        EXPECT_TRUE(box.isTabHidden(c.toggled));
        // The full count includes the hidden tab, the visible count does not.
        EXPECT_EQ(int(c.added.size()), box.tabCount());
        EXPECT_EQ(int(c.added.size()) - 1, box.visibleTabCount());
        // The page survives while hidden and comes back itself.
        EXPECT_EQ(first, box.hiddenPageWidget(c.toggled));
        EXPECT_EQ(first, box.pageWidget(c.toggled));
        box.setTabHidden(c.toggled, false);
        EXPECT_EQ(c.shown, visibleTexts(box)) << c.toggled;
        EXPECT_FALSE(box.isTabHidden(c.toggled));
        EXPECT_EQ(nullptr, box.hiddenPageWidget(c.toggled));
        EXPECT_EQ(first, box.pageWidget(c.toggled));
        EXPECT_EQ(int(c.added.size()), box.visibleTabCount());
    }
}

TEST_F(RqTabBoxTest, HidingTwiceOrShowingAVisibleTabChangesNothing)
{
    RqTabBox box;
    box.addTab("Cameras", &pageA);
    box.addTab("Knowns", &pageB);
    box.setTabHidden("Knowns", true);
    box.setTabHidden("Knowns", true);
    EXPECT_EQ(2, box.tabCount());
    box.setTabHidden("Cameras", false);
    // An unknown name is ignored, and so is the unknown handle further down.
    box.setTabHidden("Missing", true);
    EXPECT_EQ((std::vector<std::string>{"Cameras"}), visibleTexts(box));
    // A tab hidden by name can be shown again by its handle, since both lead to the same entry.
    box.setTabHidden(RuWidget(&pageB), false);
    EXPECT_EQ((std::vector<std::string>{"Cameras", "Knowns"}), visibleTexts(box));
    box.setTabHidden(RuWidget(&pageC), true);
    EXPECT_EQ(2, box.visibleTabCount());
}

TEST_F(RqTabBoxTest, OnlyANotifiedChangeCallsTheCallback)
{
    RqTabBox box;
    box.addTab("Cameras", &pageA);
    box.addTab("Knowns", &pageB);
    int changes = 0;
    box.changedCallback = countChange;
    box.changedData = &changes;
    ASSERT_TRUE(RqShowAndWait(&box));

    // With false as second argument the tab does change, but the callback stays silent.
    box.setCurrentTab("Knowns", false);
    EXPECT_STREQ("Knowns", box.currentTabName().c_str());
    EXPECT_EQ(RuWidget(&pageB), box.currentPage());
    EXPECT_EQ(0, changes);
    box.setCurrentTab("Cameras", true);
    EXPECT_EQ(1, changes);
    box.setCurrentTab(RuWidget(&pageB), true);
    EXPECT_EQ(2, changes);
    EXPECT_STREQ("Knowns", box.currentTabName().c_str());
    // Neither an unknown name nor an unknown page does anything.
    box.setCurrentTab("Missing", true);
    box.setCurrentTab(RuWidget(&pageC), true);
    EXPECT_EQ(2, changes);
    EXPECT_STREQ("Knowns", box.currentTabName().c_str());

    // A click on the other tab is a change the user made.
    QTabBar* bar = box.tabWidget()->tabBar();
    // Index 0 is "Cameras", which is not current at this point. The tab's rectangle comes from the
    // laid-out bar, which is why the box was shown first.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
    EXPECT_EQ(3, changes);
    EXPECT_STREQ("Cameras", box.currentTabName().c_str());
    EXPECT_EQ(RuWidget(&pageA), box.currentPage());
}

TEST_F(RqTabBoxTest, AnEmptyBoxHasNoCurrentTab)
{
    RqTabBox box;
    EXPECT_EQ(RuWidget(), box.currentPage());
    // With no current tab the name is empty but not null, whereas nameOfPage answers an unknown
    // page with a null string, so callers can tell the two results apart.
    RtStr name = box.currentTabName();
    EXPECT_FALSE(name.isNull());
    EXPECT_STREQ("", name.c_str());
    EXPECT_TRUE(box.nameOfPage(RuWidget(&pageA)).isNull());
    EXPECT_FALSE(box.isTabHidden(RuWidget(&pageA)));
    EXPECT_EQ(nullptr, box.pageWidgetOfPage(RuWidget(&pageA)));
    EXPECT_EQ(-1, box.tabOrdinal("Cameras"));
    EXPECT_EQ(RuWidget(static_cast<QWidget*>(&box)), box.widget());
}

TEST_F(RqTabBoxTest, RenamedTabsAnswerUnderTheirNewName)
{
    // Runs once with the tab visible and once with it hidden, because a rename has to reach the
    // tab in both states.
    for (bool hideFirst : {false, true}) {
        RqTabBox box;
        QWidget* cameras = box.addTab("Cameras", &pageA);
        QWidget* knowns = box.addTab("Knowns", &pageB);
        box.setCurrentTab("Knowns", false);
        if (hideFirst)
            box.setTabHidden("Knowns", true);
        box.setTabLabel(RuWidget(&pageB), "Points");
        EXPECT_STREQ("Points", box.tabName(RuWidget(&pageB)).c_str());
        // The hidden state moves along with the new name, and the old name no longer finds
        // anything.
        EXPECT_EQ(hideFirst, box.isTabHidden("Points"));
        EXPECT_FALSE(box.isTabHidden("Knowns"));
        EXPECT_EQ(knowns, box.pageWidget("Points"));
        EXPECT_EQ(nullptr, box.pageWidget("Knowns"));
        // Name order now puts "Points" after "Cameras" either way.
        EXPECT_EQ(1, box.tabOrdinal("Points"));
        if (hideFirst)
            box.setTabHidden(RuWidget(&pageB), false);
        // Both runs must end in the same state, with the renamed tab visible and selectable by its
        // new name.
        box.setCurrentTab("Points", false);
        EXPECT_EQ((std::vector<std::string>{"Cameras", "Points"}), visibleTexts(box));
        EXPECT_EQ(RuWidget(&pageB), box.currentPage());
        EXPECT_EQ(cameras, box.pageWidgetOfPage(RuWidget(&pageA)));
    }
}

TEST_F(RqTabBoxTest, TabsSharingAHandleResolveToTheFirstName)
{
    // The main window gives both tabs a null handle.
    RqTabBox box;
    box.addTab("Knowns", nullptr);
    box.addTab("Cameras", nullptr);
    // "Knowns" was added first, yet "Cameras" answers, so the search for a handle goes by name
    // order. Hiding through the shared handle therefore touches "Cameras" alone.
    EXPECT_STREQ("Cameras", box.tabName(RuWidget()).c_str());
    box.setTabHidden(RuWidget(), true);
    EXPECT_TRUE(box.isTabHidden("Cameras"));
    EXPECT_FALSE(box.isTabHidden("Knowns"));
}

} // namespace
