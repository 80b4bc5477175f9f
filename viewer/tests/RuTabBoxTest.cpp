/*
 * Checks that a tab can be addressed by its name or by its page widget with the same effect, and
 * that the change callback runs only when asked for. FakeTabBox turns both forms into an index, 0
 * or 1, under which its arrays hold names, labels and hidden flags. The test sets a tab through
 * one form and reads it back through the other.
 */
#include <string>

#include <gtest/gtest.h>

#include "viewer/RuTabBox.h"

namespace {

// Two pages, "Cameras" and "Knowns", each page a widget of its own.
class FakeTabBox : public RuTabBox
{
public:
    FakeTabBox() : current(0) {}

    void setTabHidden(const RtStr& name, bool hidden) override { hide(indexOf(name), hidden); }
    void setTabHidden(RuWidget page, bool hidden) override { hide(indexOf(page), hidden); }
    bool isTabHidden(const RtStr& name) const override { return hiddenTabs[indexOf(name)]; }
    bool isTabHidden(RuWidget page) const override { return hiddenTabs[indexOf(page)]; }
    RtStr currentTabName() const override { return names[current]; }
    RuWidget currentPage() const override { return page(current); }
    RtStr tabName(RuWidget p) const override { return names[indexOf(p)]; }
    void setCurrentTab(const RtStr& name, bool notify) override { select(indexOf(name), notify); }
    void setCurrentTab(RuWidget p, bool notify) override { select(indexOf(p), notify); }
    void setTabLabel(RuWidget p, const RtStr& text) override { labels[indexOf(p)] = text.c_str(); }
    int tabCount() const override { return 2; }
    // Each negated flag adds 1 for a tab that is shown, so hiding one of the two gives 1.
    int visibleTabCount() const override { return !hiddenTabs[0] + !hiddenTabs[1]; }
    RuWidget widget() override { return RuWidget(this); }

    // The address of an array element serves as the page's identity, so it stays the same for the
    // life of the box and differs between the tabs.
    RuWidget page(int i) const { return RuWidget(const_cast<int*>(&pages[i])); }

    const char* names[2] = {"Cameras", "Knowns"};
    std::string labels[2];
    int pages[2] = {0, 1};
    bool hiddenTabs[2] = {false, false};
    int current;

private:
    // Anything but "Knowns" counts as the first tab, so tests must spell names exactly.
    int indexOf(const RtStr& name) const { return name == "Knowns" ? 1 : 0; }
    int indexOf(RuWidget p) const { return p == page(1) ? 1 : 0; }
    void hide(int i, bool hidden) { hiddenTabs[i] = hidden; }
    // The current tab is changed before the callback runs, so a callback that asks for it gets the
    // new one.
    void select(int i, bool notify)
    {
        current = i;
        if (notify && changedCallback)
            changedCallback(this, changedData);
    }
};

// The data pointer must lead to an int that lives as long as the callback is set.
void countChange(RuTabBox*, void* n)
{
    ++*static_cast<int*>(n);
}

TEST(RuTabBoxTest, NamesAndPagesAddressTheSameTabs)
{
    FakeTabBox box;
    EXPECT_EQ(nullptr, box.changedCallback);
    EXPECT_EQ(nullptr, box.mayChangeCallback);
    int changes = 0;
    box.changedCallback = countChange;
    box.changedData = &changes;

    // Text names take the name forms; only notify runs the callback.
    box.setCurrentTab("Knowns", false);
    EXPECT_EQ(box.page(1), box.currentPage());
    EXPECT_EQ(0, changes);
    // A pointer variable must choose the name form just as a literal does, and not be taken for a
    // widget.
    const char* name = "Cameras";
    box.setCurrentTab(name, true);
    EXPECT_STREQ("Cameras", box.currentTabName().c_str());
    EXPECT_EQ(1, changes);

    box.setTabHidden(box.page(1), true);
    EXPECT_TRUE(box.isTabHidden("Knowns"));
    EXPECT_EQ(2, box.tabCount());
    EXPECT_EQ(1, box.visibleTabCount());
    EXPECT_STREQ("Knowns", box.tabName(box.page(1)).c_str());
}

} // namespace
