// Menu records shared by both front ends. A command is a member function of
// the target class T without arguments; commands compare by equality. A null
// label stands for a separator.
#ifndef RU_MENU_COMMAND_H
#define RU_MENU_COMMAND_H

#include "base/RtArray.h"
#include "base/RtStr.h"

template <class T>
struct BasicMenuCommand {
    typedef void (T::*Command)();

    RtStr label;
    Command command;
};

template <class T>
struct RuMenuCommandSpec {
    typedef void (T::*Command)();

    RtStr label;
    Command command;
    RtStr key;  // "Ctrl+Shift+Z"; null when the entry has no short cut
    bool checkable;
};

template <class T>
struct BasicShortCutTableEntry {
    typedef void (T::*Command)();

    Command command;
    RtStr key;
};

// Where the menu item W made for a command is recorded in the record M; a
// null member records nothing.
template <class T, class W, class M>
struct BasicWidgetMenuEntry {
    typedef void (T::*Command)();

    Command command;
    W M::*member;
};

// The key of the first entry with an equal command; null when none has it.
template <class T>
RtStr RuShortCutFor(const RtArray<BasicShortCutTableEntry<T>>& table, void (T::*command)())
{
    for (int i = 0; i < table.count; ++i)
        if (table[i].command == command)
            return table[i].key;
    return RtStr();
}

// One spec per command with the same label and command, the key from the
// short-cut table, not checkable.
template <class T>
RtDArray<RuMenuCommandSpec<T>> RuMenuCommandSpecs(const RtArray<BasicMenuCommand<T>>& commands,
                                                  const RtArray<BasicShortCutTableEntry<T>>& shortCuts)
{
    RtDArray<RuMenuCommandSpec<T>> specs;
    for (int i = 0; i < commands.count; ++i)
        specs.append(RuMenuCommandSpec<T>{commands[i].label, commands[i].command,
                                          RuShortCutFor(shortCuts, commands[i].command), false});
    return specs;
}

// Stores item into the member that the first entry with an equal command
// names; false when no entry has the command or its member is null.
template <class T, class W, class M>
bool RuRecordMenuWidget(const RtArray<BasicWidgetMenuEntry<T, W, M>>& table, void (T::*command)(),
                        M& record, W item)
{
    for (int i = 0; i < table.count; ++i) {
        if (table[i].command != command)
            continue;
        if (!table[i].member)
            return false;
        record.*(table[i].member) = item;
        return true;
    }
    return false;
}

#endif
