// A labelled option menu whose entries carry integer values, and helpers for
// option menus whose buttons are named by index ("button_0", "button_1", ...).
#ifndef RW_OPTION_MENU_H
#define RW_OPTION_MENU_H

#include <X11/Intrinsic.h>

#include <cstdint>

#include "base/RtArray.h"
#include "motif/widgets/RwArgList.h"

class RwOptionMenu {
public:
    // The owner's static table, ended by an entry whose label is null.
    struct OptionsEntry {
        const char* label;
        const char* widgetName;
        int32_t value;
    };
    struct Entry {
        Widget button;
        int32_t value;
    };
    typedef void (*ChangeCallback)(void* userData);

    RwOptionMenu();

    // The form is left unmanaged.
    void build(Widget parent, const char* name, const char* label, const OptionsEntry* table,
               const RwArgList& args);
    void buildAndManage(Widget parent, const char* name, const char* label,
                        const OptionsEntry* table, const RwArgList& args);

    // The value of the current entry; 0 when no entry is current.
    int value() const;
    // The first entry with that value becomes current; an unknown value
    // leaves the menu as it is.
    void setValue(int value);
    void notify();

    Widget form;
    Widget optionMenu;
    RtDArray<Entry> entries;
    ChangeCallback changeCallback;
    void* userData;
};

// Shadow and highlight of the library's style on the menu's button and pane.
void RwStyleOptionMenu(Widget optionMenu);
// The index in the current button's name "button_<n>"; -1 without one.
int RwOptionMenuIndex(Widget optionMenu);
void RwSetOptionMenuIndex(Widget optionMenu, int n);

#endif
