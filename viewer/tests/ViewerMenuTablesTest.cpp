/*
 * Checks the viewer's menu, shortcut and widget tables by instantiating their templates with a
 * small fake core instead of the real one. A table entry holds a pointer to a member function; the
 * tests call it on a new core, which appends the function's name to a list, and compare that name
 * with the expected one. This ties a label or key to what its command does, not just to the
 * pointer stored beside it. The later tests join menus with shortcuts and check which widget
 * member a command's item is stored in.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/ViewerMenuTables.h"

namespace {

// A core whose commands only record their names, so that a table entry is
// checked by what its command does.
class FakeCore
{
public:
    // The options table is made of this nested type, so the core given to the table templates has
    // to provide it. Unlike the other menus' entries, it says whether the item is a toggle.
    struct MenuItemSpec {
        RtStr label;
        void (FakeCore::*command)();
        bool toggle;
    };
    template <class W>
    struct BasicMenuWidgets {
        // W() value-initializes, so a pointer member starts as null. The widget test relies on
        // this to tell a member that was never recorded from one that was.
        W removeReference = W();
        W saveCalibration = W();
        W undo = W();
        W redo = W();
        W localManipulation = W();
    };

// #name turns the method's own identifier into the recorded text, so the two cannot drift apart. A
// command expected in a table below needs a line here.
#define FAKE_COMMAND(name) \
    void name() { ran.push_back(#name); }
    FAKE_COMMAND(openCalibrationCommand)
    FAKE_COMMAND(openCalibParamsCommand)
    FAKE_COMMAND(openReferenceCalibrationCommand)
    FAKE_COMMAND(removeReferenceCalibrationCommand)
    FAKE_COMMAND(importCalibrationCommand)
    FAKE_COMMAND(importCameraSetCommand)
    FAKE_COMMAND(importCameraParamsCommand)
    FAKE_COMMAND(exportCameraSetCommand)
    FAKE_COMMAND(exportCameraParamsCommand)
    FAKE_COMMAND(saveCalibrationCommand)
    FAKE_COMMAND(saveCalibrationAsCommand)
    FAKE_COMMAND(exitCommand)
    FAKE_COMMAND(undoCommand)
    FAKE_COMMAND(redoCommand)
    FAKE_COMMAND(cutCommand)
    FAKE_COMMAND(copyCommand)
    FAKE_COMMAND(pasteCommand)
    FAKE_COMMAND(aimAtCenterCommand)
    FAKE_COMMAND(aimAtSelectedCommand)
    FAKE_COMMAND(visibilityLatticeCommand)
    FAKE_COMMAND(localManipulationCommand)
    FAKE_COMMAND(floorCommand)
    FAKE_COMMAND(versionCommand)
    FAKE_COMMAND(changesCommand)
#undef FAKE_COMMAND

    std::vector<std::string> ran;
};

typedef void (FakeCore::*Command)();

// One row per entry: the label ("" for a separator) and the command it runs.
struct Row {
    const char* label;
    // Not read for a separator, since expectMenu moves on once it sees the empty label.
    const char* command;
};

// Turns a member pointer, which has no readable name, into the name of the command it runs.
std::string ranBy(Command command)
{
    // A new core for each call keeps names from earlier commands out of the result.
    FakeCore core;
    (core.*command)();
    // "?" matches no expected command name, so running nothing or more than one command fails the
    // caller's comparison.
    return core.ran.size() == 1 ? core.ran[0] : "?";
}

void expectMenu(const RtArray<BasicMenuCommand<FakeCore>>& table, const std::vector<Row>& rows)
{
    // Keeps the loop from indexing past the shorter list. A fatal failure leaves only this helper,
    // so the calling test still goes on to its next menu.
    ASSERT_EQ(int(rows.size()), table.count);
    for (int i = 0; i < table.count; ++i) {
        SCOPED_TRACE(i);
        // A separator must have a null label, not merely an empty one, and no command.
        if (!*rows[i].label) {
            EXPECT_TRUE(table[i].label.isNull());
            EXPECT_EQ(nullptr, table[i].command);
            continue;
        }
        EXPECT_STREQ(rows[i].label, table[i].label.c_str());
        // Has to come before ranBy, because calling through a null member pointer is undefined.
        ASSERT_NE(nullptr, table[i].command);
        EXPECT_EQ(rows[i].command, ranBy(table[i].command));
    }
}

TEST(ViewerMenuTablesTest, MenusListTheirEntriesInOrder)
{
    expectMenu(ViewerFileMenu<FakeCore>(),
               {{"Open Calibration...", "openCalibrationCommand"},
                {"Open Calib Params...", "openCalibParamsCommand"},
                {"Open Reference Calibration...", "openReferenceCalibrationCommand"},
                {"Remove Reference Calibration", "removeReferenceCalibrationCommand"},
                {"", ""},
                {"Import Calibration...", "importCalibrationCommand"},
                {"Import Camera Set...", "importCameraSetCommand"},
                {"Import Camera Params...", "importCameraParamsCommand"},
                {"", ""},
                {"Export Camera Set...", "exportCameraSetCommand"},
                {"Export Camera Params...", "exportCameraParamsCommand"},
                {"", ""},
                {"Save Calibration", "saveCalibrationCommand"},
                {"Save Calibration As...", "saveCalibrationAsCommand"},
                {"", ""},
                {"Exit", "exitCommand"}});
    expectMenu(ViewerEditMenu<FakeCore>(),
               {{"&Undo", "undoCommand"},
                {"&Redo", "redoCommand"},
                {"", ""},
                {"Cu&t", "cutCommand"},
                {"&Copy", "copyCommand"},
                {"&Paste", "pasteCommand"}});
    expectMenu(ViewerViewMenu<FakeCore>(),
               {{"Aim At &Center", "aimAtCenterCommand"}, {"Aim At Selected", "aimAtSelectedCommand"}});
    expectMenu(ViewerToolsMenu<FakeCore>(), {{"Visibility Lattice...", "visibilityLatticeCommand"}});
    expectMenu(ViewerHelpMenu<FakeCore>(),
               {{"On Version...", "versionCommand"}, {"On Changes...", "changesCommand"}});

    // Checked by hand because its entries are MenuItemSpec, which expectMenu does not take, and
    // their toggle flags matter too.
    const RtDArray<FakeCore::MenuItemSpec>& options = ViewerOptionsMenu<FakeCore>();
    ASSERT_EQ(2, options.count);
    EXPECT_STREQ("Local Manipulation", options[0].label.c_str());
    EXPECT_EQ("localManipulationCommand", ranBy(options[0].command));
    EXPECT_TRUE(options[0].toggle);
    EXPECT_STREQ("Floor...", options[1].label.c_str());
    EXPECT_EQ("floorCommand", ranBy(options[1].command));
    EXPECT_FALSE(options[1].toggle);

    // Built once: the same table on every use.
    EXPECT_EQ(&ViewerFileMenu<FakeCore>(), &ViewerFileMenu<FakeCore>());
}

TEST(ViewerMenuTablesTest, ShortCutsGoToTheFirstEqualCommand)
{
    const RtDArray<BasicShortCutTableEntry<FakeCore>>& table = ViewerShortCuts<FakeCore>();
    const Row rows[] = {{"Ctrl+E", "exitCommand"},  {"Ctrl+Z", "undoCommand"},
                        {"Ctrl+Shift+Z", "redoCommand"}, {"Ctrl+X", "cutCommand"},
                        {"Ctrl+C", "copyCommand"},  {"Ctrl+V", "pasteCommand"},
                        {"Ctrl+S", "aimAtSelectedCommand"}};
    // Bounds the loop for both arrays: rows has seven entries as well.
    ASSERT_EQ(7, table.count);
    for (int i = 0; i < table.count; ++i) {
        EXPECT_STREQ(rows[i].label, table[i].key.c_str());
        EXPECT_EQ(rows[i].command, ranBy(table[i].command));
    }

    EXPECT_STREQ("Ctrl+Shift+Z", ViewerShortCutFor(&FakeCore::redoCommand).c_str());
    EXPECT_STREQ("Ctrl+S", ViewerShortCutFor(&FakeCore::aimAtSelectedCommand).c_str());
    // A command without a shortcut gives a null string, and so does the null command of a
    // separator.
    EXPECT_TRUE(ViewerShortCutFor(&FakeCore::saveCalibrationCommand).isNull());
    // The core type is spelled out because it cannot be deduced from nullptr.
    EXPECT_TRUE(ViewerShortCutFor<FakeCore>(nullptr).isNull());

    // A later entry with the same command does not win.
    RtDArray<BasicShortCutTableEntry<FakeCore>> twice{{&FakeCore::cutCommand, "A"},
                                                       {&FakeCore::cutCommand, "B"}};
    EXPECT_STREQ("A", RuShortCutFor(twice, &FakeCore::cutCommand).c_str());
}

TEST(ViewerMenuTablesTest, SpecsCarryTheKeysOfTheirCommands)
{
    // Joins the two tables: each menu entry keeps its place, label and command and gains the key
    // found for its command.
    RtDArray<RuMenuCommandSpec<FakeCore>> specs =
        RuMenuCommandSpecs(ViewerEditMenu<FakeCore>(), ViewerShortCuts<FakeCore>());
    // In menu order, with null at index 2 for the separator between Redo and Cut.
    const char* keys[] = {"Ctrl+Z", "Ctrl+Shift+Z", nullptr, "Ctrl+X", "Ctrl+C", "Ctrl+V"};
    ASSERT_EQ(6, specs.count);
    for (int i = 0; i < specs.count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ViewerEditMenu<FakeCore>()[i].label, specs[i].label);
        EXPECT_TRUE(ViewerEditMenu<FakeCore>()[i].command == specs[i].command);
        EXPECT_EQ(RtStr(keys[i]), specs[i].key);
        EXPECT_FALSE(specs[i].checkable);
    }

    RtDArray<RuMenuCommandSpec<FakeCore>> file =
        RuMenuCommandSpecs(ViewerFileMenu<FakeCore>(), ViewerShortCuts<FakeCore>());
    ASSERT_EQ(16, file.count);
    // Separators count as entries: the 12 commands and 4 separators of the File menu put Exit at
    // index 15 and Save Calibration at 12.
    EXPECT_STREQ("Ctrl+E", file[15].key.c_str());
    EXPECT_TRUE(file[12].key.isNull());  // Save Calibration
}

TEST(ViewerMenuTablesTest, ChangedItemsAreRecordedInTheirMembers)
{
    typedef FakeCore::BasicMenuWidgets<int*> Widgets;
    const auto& table = ViewerMenuWidgetTable<FakeCore, int*>();
    ASSERT_EQ(5, table.count);

    // Only the addresses matter; they play the part of menu items. Five go to the commands that
    // have a member, and the sixth to one that has none.
    int items[6] = {};
    Widgets record;
    const Command commands[] = {&FakeCore::removeReferenceCalibrationCommand,
                                &FakeCore::saveCalibrationCommand, &FakeCore::undoCommand,
                                &FakeCore::redoCommand, &FakeCore::localManipulationCommand};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(RuRecordMenuWidget(table, commands[i], record, &items[i]));
    EXPECT_FALSE(RuRecordMenuWidget(table, &FakeCore::cutCommand, record, &items[5]));
    // Distinct addresses show that each command filled its own member; two swapped table entries
    // would fail here.
    EXPECT_EQ(&items[0], record.removeReference);
    EXPECT_EQ(&items[1], record.saveCalibration);
    EXPECT_EQ(&items[2], record.undo);
    EXPECT_EQ(&items[3], record.redo);
    EXPECT_EQ(&items[4], record.localManipulation);

    // An entry without a member records nothing, even when a later one has.
    RtDArray<BasicWidgetMenuEntry<FakeCore, int*, Widgets>> partial{
        {&FakeCore::undoCommand, nullptr}, {&FakeCore::undoCommand, &Widgets::undo}};
    Widgets empty;
    // The first entry for undoCommand ends the search although its member is null, so the second,
    // which points at undo, is not reached.
    EXPECT_FALSE(RuRecordMenuWidget(partial, &FakeCore::undoCommand, empty, &items[0]));
    EXPECT_EQ(nullptr, empty.undo);
}

} // namespace
