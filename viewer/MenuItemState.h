// What a menu item the core changes later shows: its text and whether it
// can be chosen.
#ifndef VIEWER_MENU_ITEM_STATE_H
#define VIEWER_MENU_ITEM_STATE_H

#include "base/RtStr.h"

struct MenuItemState {
    RtStr text;
    bool enabled;
};

#endif
