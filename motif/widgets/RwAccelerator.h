// Keyboard accelerators. Items of pulldown menus get Motif's own
// "accelerator" resource; every other widget is served by passive key grabs
// on its top-level shell and a key-press handler there that activates the
// push button or flips the toggle button bound to the key.
#ifndef RW_ACCELERATOR_H
#define RW_ACCELERATOR_H

#include <X11/Intrinsic.h>

#include <cstdint>
#include <vector>

#include "base/RtStr.h"

struct RwAccelEntry {
    Widget widget;
    uint8_t keycode;
    int32_t modifiers;
    int32_t mask;  // ShiftMask | ControlMask | Mod1Mask: the bits that must match
    bool grabbed;  // served by a key grab, not by the native resource
};

struct RwAccelGrab {
    uint8_t keycode;
    int32_t modifiers;
};

struct RwAccelShellRecord {
    static const uint64_t kTag = 0x87ABEF01u;

    uint64_t tag;
    Widget shell;
    std::vector<RwAccelEntry> entries;  // in order of registration
    std::vector<RwAccelGrab> grabs;
    int64_t grabCount;
};

// Decides whether a key event on a bound widget goes ahead.
typedef bool (*RwAcceleratorFilter)(Widget w, KeySym keysym, int modifiers, int mask,
                                    XtPointer clientData);

// Key text is Motif's translation syntax: "Ctrl Shift<Key>Z", "<Key>space".
// An empty text removes the widget's accelerator.
void _addAccelerator(Widget w, const char* keyText);
void RwRemoveAccelerator(Widget w);
bool _removeAccelerator(Widget w);
void _updateGrabs(Widget shell);
// The nearest vendor shell at or above w.
Widget topManager(Widget w);
// The record of a shell, null when it has none.
const RwAccelShellRecord* RwAccelShellRecordOf(Widget shell);

// The KeyPress handler of a shell with a record (closure: the record).
void _acceleratorIsActive(Widget shell, XtPointer record, XEvent* event, Boolean* goOn);
// While a filter is installed: whether the filter refuses the key press.
bool keyEventIsBlocked(XEvent* event);

void RwParseAccelerator(const char* keyText, KeySym* out, int* modifiers);
// Menu key text ("Ctrl+Shift+Z") to key text; null for keys it cannot handle.
RtStr RwAcceleratorTranslation(const RtStr& labelKey);

void RwGrabKeyAllLocks(Widget shell, int keycode, int modifiers, bool grab);
int RwModifierMaskOfKeysym(Display* display, KeySym keysym, XModifierKeymap* map);

void RwSetAcceleratorFilter(RwAcceleratorFilter filter, XtPointer clientData);
void RwSetAccelDebug(bool on);
bool RwAccelDebug();

#endif
