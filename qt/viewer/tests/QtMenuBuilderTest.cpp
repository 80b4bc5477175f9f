/*
 * Builds menus from tables and checks the actions that come out, with a target that notes which of
 * its methods were called. The commands give texts and order, the key table the shortcuts, and the
 * widget table the member of Record that keeps an action. The tables are joined by method pointer,
 * so a command is found in them by its method, not by its text or place.
 */
#include "qt/viewer/QtMenuBuilder.h"

#include <string>
#include <vector>

#include "qt/widgets/tests/RqTestApp.h"

namespace {

struct Target {
    void open() { calls.push_back("open"); }
    void save() { calls.push_back("save"); }
    void toggle() { calls.push_back("toggle"); }
    std::vector<std::string> calls;
};

struct Record {
    QAction* save = nullptr;
    QAction* toggle = nullptr;
};

typedef BasicWidgetMenuEntry<Target, QAction*, Record> WidgetEntry;

class QtMenuBuilderTest : public RqWidgetTest
{
};

} // namespace

TEST_F(QtMenuBuilderTest, MenusCallTheirCommandsAndRecordTheirItems)
{
    // The entry with a null text and no method becomes a separator.
    const RtDArray<BasicMenuCommand<Target>> commands{
        {"&Open...", &Target::open},
        {RtStr(), nullptr},
        {"Save", &Target::save},
    };
    const RtDArray<BasicShortCutTableEntry<Target>> keys{
        {&Target::toggle, "Ctrl+T"},
        {&Target::open, "Ctrl+Shift+O"},
    };
    // Open has a null member: its action is made but recorded nowhere.
    const RtDArray<WidgetEntry> widgetTable{
        {&Target::open, nullptr},
        {&Target::save, &Record::save},
        {&Target::toggle, &Record::toggle},
    };
    EXPECT_EQ(QtShortCutFor(keys, &Target::open), RtStr("Ctrl+Shift+O"));
    EXPECT_TRUE(QtShortCutFor(keys, &Target::save).isNull());

    QMenuBar bar;
    Target target;
    Record record;
    // The builder is given addresses only, so the bar, the target, the record and both tables must
    // outlive it.
    const QtMenuBuilder<Target, Record> builder{&bar, &target, &record, &keys, &widgetTable};
    QMenu* menu = builder.addMenu("File", commands);
    EXPECT_EQ(menu->title(), QString("File"));
    EXPECT_TRUE(menu->isTearOffEnabled());
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QString("&Open..."));
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence("Ctrl+Shift+O"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_TRUE(actions[2]->shortcut().isEmpty());
    EXPECT_FALSE(actions[2]->isCheckable());
    EXPECT_EQ(record.save, actions[2]);

    // A checkable spec, filled into an existing menu.
    const RtDArray<RuMenuCommandSpec<Target>> specs{{"Local", &Target::toggle, RtStr(), true}};
    // Filling adds to the menu and leaves its earlier actions valid, so those fetched above can
    // still be triggered below.
    QtFillMenu(menu, specs, &target, &record, widgetTable);
    ASSERT_NE(record.toggle, nullptr);
    EXPECT_TRUE(record.toggle->isCheckable());

    actions[0]->trigger();
    actions[2]->trigger();
    record.toggle->trigger();
    // Triggering a checkable action flips its check as well as calling the command.
    EXPECT_TRUE(record.toggle->isChecked());
    EXPECT_EQ(target.calls, std::vector<std::string>({"open", "save", "toggle"}));
}
