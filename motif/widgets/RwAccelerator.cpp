/*
 * Binds keys to Motif push and toggle buttons through key grabs on the vendor shell above them.
 * _addAccelerator parses a translation string, stores an entry in the shell's record and has
 * _updateGrabs bring the X grabs in line with the entries. A press that reaches the shell is
 * matched against those entries, and the button's callbacks are called as for a click. Widgets
 * that servedByGrab turns down get Motif's own accelerator resource instead of a grab. While a
 * filter is set, a dispatcher ahead of Xt's drops matching presses the filter refuses.
 */
#include "motif/widgets/RwAccelerator.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "base/RtDebugLog.h"
#include "base/RtDirConfig.h"

namespace {

// Lock keys stay out of the comparison. Ctrl with Caps Lock arrives as state 4|2 = 6, and 6 & 13
// (1|4|8) leaves 4, the same as plain Ctrl.
const int kMatchMask = ShiftMask | ControlMask | Mod1Mask;

// Records are detached when the process ends, while the display is open.
struct ShellMap {
    std::map<Widget, RwAccelShellRecord*> records;
    ~ShellMap();
};
ShellMap gShells;

bool gDebug = false;
RwAcceleratorFilter gFilter = nullptr;
XtPointer gFilterData = nullptr;
// A display listed here is hooked; the value is the dispatcher that events are passed on to and
// that is put back on unhooking.
std::map<Display*, XtEventDispatchProc> gPreviousDispatchers;

// The three masks below are valid for this display only. A mask of 0 means the key is bound to no
// modifier.
Display* gLockDisplay = nullptr;
int gNumLockMask = 0;
int gScrollLockMask = 0;
int gCapsLockMask = 0;

void logFailure(const char* message)
{
    RtLogWrite(message);
}

void debugLog(const char* format, ...) RT_PRINTF_FORMAT(1, 2);
void debugLog(const char* format, ...)
{
    if (!gDebug)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    RtLogPrintf("accel: %s", text);
}

RwAccelShellRecord* recordOf(Widget shell)
{
    auto found = gShells.records.find(shell);
    return found == gShells.records.end() ? nullptr : found->second;
}

void shellDestroyed(Widget shell, XtPointer closure, XtPointer);
void entryDestroyed(Widget w, XtPointer closure, XtPointer);

// Takes the record's handler and callbacks off and deletes it.
void detachRecord(RwAccelShellRecord* record, bool releaseGrabs)
{
    Widget shell = record->shell;
    if (releaseGrabs) {
        for (const RwAccelGrab& grab : record->grabs)
            RwGrabKeyAllLocks(shell, grab.keycode, grab.modifiers, false);
    }
    // Xt removes a registration only when both procedure and closure match, so the same record
    // pointer must be passed. One left behind would later run with a deleted record.
    XtRemoveEventHandler(shell, KeyPressMask, False, _acceleratorIsActive, record);
    XtRemoveCallback(shell, XtNdestroyCallback, shellDestroyed, record);
    for (const RwAccelEntry& entry : record->entries)
        XtRemoveCallback(entry.widget, XtNdestroyCallback, entryDestroyed, record);
    gShells.records.erase(shell);
    record->tag = 0;
    delete record;
}

ShellMap::~ShellMap()
{
    // detachRecord erases its own map element, so the loop takes begin() afresh each time; a range
    // loop would advance an erased iterator.
    while (!records.empty())
        detachRecord(records.begin()->second, false);
}

// The first entry of the record for the key; later ones are never tried.
const RwAccelEntry* matchingEntry(const RwAccelShellRecord* record, const XKeyEvent& key)
{
    for (const RwAccelEntry& entry : record->entries) {
        if (entry.keycode == key.keycode
            && entry.modifiers == static_cast<int>(key.state & entry.mask))
            return &entry;
    }
    return nullptr;
}

bool filterAllows(Widget w, const XKeyEvent& key)
{
    if (gFilter == nullptr)
        return true;
    // The filter gets the keysym of group 0, level 0, so Shift+a is reported as "a" with ShiftMask
    // in the state. The state is passed unmasked, together with the mask that matching uses.
    KeySym keysym = XkbKeycodeToKeysym(key.display, static_cast<KeyCode>(key.keycode), 0, 0);
    return gFilter(w, keysym, static_cast<int>(key.state), kMatchMask, gFilterData);
}

}  // namespace

// Xt event handler on the shell, with the record as closure. It calls the button's callback list
// directly, so the button's own press and release actions do not run.
void _acceleratorIsActive(Widget, XtPointer closure, XEvent* event, Boolean*)
{
    if (event->type != KeyPress)
        return;
    RwAccelShellRecord* record = static_cast<RwAccelShellRecord*>(closure);
    const RwAccelEntry* entry = matchingEntry(record, event->xkey);
    // XtIsSensitive also looks at the ancestors, so greying out a container disables the
    // accelerators of the buttons inside it.
    if (entry == nullptr || !XtIsSensitive(entry->widget))
        return;
    Widget w = entry->widget;
    // With a filter set, one press can be put to it twice: in keyEventIsBlocked before dispatch
    // and again here.
    if (gFilter != nullptr) {
        if (topManager(w) == nullptr) {
            logFailure("_acceleratorIsActive: No shell");
            return;
        }
        if (!filterAllows(w, event->xkey))
            return;
    }
    if (XmIsPushButton(w) || XmIsPushButtonGadget(w)) {
        XmPushButtonCallbackStruct data;
        std::memset(&data, 0, sizeof(data));
        data.reason = XmCR_ACTIVATE;
        data.event = event;
        data.click_count = 1;
        XtCallCallbacks(w, XmNactivateCallback, &data);
    } else if (XmIsToggleButton(w) || XmIsToggleButtonGadget(w)) {
        Boolean set = XmIsToggleButton(w) ? XmToggleButtonGetState(w)
                                          : XmToggleButtonGadgetGetState(w);
        set = !set;
        // The state is set with notify False because the value-changed callbacks are called by
        // hand below, with the key event in the data. Passing True would run them twice.
        if (XmIsToggleButton(w))
            XmToggleButtonSetState(w, set, False);
        else
            XmToggleButtonGadgetSetState(w, set, False);
        XmToggleButtonCallbackStruct data;
        std::memset(&data, 0, sizeof(data));
        data.reason = XmCR_VALUE_CHANGED;
        data.event = event;
        data.set = set;
        XtCallCallbacks(w, XmNvalueChangedCallback, &data);
    }
}

// Decides before dispatch whether the filter refuses a press. Only a press that matches a
// sensitive entry can be blocked; an unknown window, shell or key passes. Entries without a grab
// count too, which lets the filter stop keys that Motif would handle through its own accelerator
// resource.
bool keyEventIsBlocked(XEvent* event)
{
    if (event->type != KeyPress || gFilter == nullptr)
        return false;
    Widget w = XtWindowToWidget(event->xkey.display, event->xkey.window);
    if (w == nullptr)
        return false;
    Widget shell = topManager(w);
    if (shell == nullptr) {
        logFailure("keyEventIsBlocked: no shell");
        return false;
    }
    RwAccelShellRecord* record = recordOf(shell);
    if (record == nullptr)
        return false;
    const RwAccelEntry* entry = matchingEntry(record, event->xkey);
    if (entry == nullptr || !XtIsSensitive(entry->widget))
        return false;
    return !filterAllows(entry->widget, event->xkey);
}

namespace {

Boolean dispatchKeyPress(XEvent* event)
{
    // Returning True tells Xt the event was dispatched, so a refused press goes no further.
    if (keyEventIsBlocked(event))
        return True;
    auto previous = gPreviousDispatchers.find(event->xany.display);
    if (previous != gPreviousDispatchers.end() && previous->second != nullptr)
        return previous->second(event);
    Widget w = XtWindowToWidget(event->xany.display, event->xany.window);
    return w != nullptr && XtDispatchEventToWidget(w, event);
}

// The key check sits in front of Xt's dispatch on every display with a
// record while a filter is installed.
void hookDisplay(Display* display)
{
    // Hooking twice would store dispatchKeyPress as its own predecessor, and the next press would
    // recurse without end.
    if (gPreviousDispatchers.count(display) != 0)
        return;
    gPreviousDispatchers[display] = XtSetEventDispatcher(display, KeyPress, dispatchKeyPress);
}

void unhookDisplays()
{
    for (auto& entry : gPreviousDispatchers)
        XtSetEventDispatcher(entry.first, KeyPress, entry.second);
    gPreviousDispatchers.clear();
}

void shellDestroyed(Widget, XtPointer closure, XtPointer)
{
    // The grabs go with the shell's window.
    detachRecord(static_cast<RwAccelShellRecord*>(closure), false);
}

void entryDestroyed(Widget w, XtPointer closure, XtPointer)
{
    RwAccelShellRecord* record = static_cast<RwAccelShellRecord*>(closure);
    for (size_t i = 0; i < record->entries.size(); ++i) {
        if (record->entries[i].widget == w) {
            record->entries.erase(record->entries.begin() + static_cast<long>(i));
            break;
        }
    }
    // This may delete the record when the last entry has gone, so it must stay the final use of
    // it.
    _updateGrabs(record->shell);
}

// Tells whether the key needs a grab on the shell. Buttons outside a row-column and items of a
// popup menu do. An item of a pulldown menu does not, as its menu shell hangs below a row-column.
bool servedByGrab(Widget w)
{
    Widget parent = XtParent(w);
    if (parent == nullptr || !XmIsRowColumn(parent))
        return true;
    Widget shell = parent;
    while (shell != nullptr && !XtIsShell(shell))
        shell = XtParent(shell);
    // A popup menu is an override shell whose parent is no row-column.
    return shell != nullptr && XtIsOverrideShell(shell) && XtParent(shell) != nullptr
           && !XmIsRowColumn(XtParent(shell));
}

void loadLockMasks(Display* display)
{
    // The modifier map is fetched from the server only when the display changes, so grabbing and
    // releasing on one display use the same masks.
    if (display == gLockDisplay)
        return;
    XModifierKeymap* map = XGetModifierMapping(display);
    gNumLockMask = RwModifierMaskOfKeysym(display, XK_Num_Lock, map);
    gScrollLockMask = RwModifierMaskOfKeysym(display, XK_Scroll_Lock, map);
    gCapsLockMask = RwModifierMaskOfKeysym(display, XK_Caps_Lock, map);
    XFreeModifiermap(map);
    gLockDisplay = display;
}

}  // namespace

const uint64_t RwAccelShellRecord::kTag;

// Walks up from the widget itself to the nearest vendor shell. Menu shells are override shells,
// not vendor shells, so a menu item resolves to the window that owns the menu.
Widget topManager(Widget w)
{
    if (w == nullptr) {
        logFailure("topManager: w=null");
        return nullptr;
    }
    for (Widget p = w; p != nullptr; p = XtParent(p)) {
        if (XtIsVendorShell(p))
            return p;
    }
    logFailure("topManager: no vendor shell found");
    return nullptr;
}

const RwAccelShellRecord* RwAccelShellRecordOf(Widget shell)
{
    return recordOf(shell);
}

void _addAccelerator(Widget w, const char* keyText)
{
    if (keyText == nullptr || keyText[0] == '\0') {
        RwRemoveAccelerator(w);
        return;
    }
    KeySym keysym = NoSymbol;
    int modifiers = 0;
    RwParseAccelerator(keyText, &keysym, &modifiers);
    bool grabbed = servedByGrab(w);
    // Drops the old entry but leaves the grabs and the record alone, even if no entry remains.
    // _updateGrabs runs once, after the new entry is in, so an unchanged key keeps its grab.
    _removeAccelerator(w);
    Widget shell = topManager(w);
    if (shell == nullptr) {
        logFailure("_addAccelerator: no shell");
    } else {
        uint8_t keycode = XKeysymToKeycode(XtDisplay(shell), keysym);
        RwAccelShellRecord* record = recordOf(shell);
        if (record == nullptr) {
            record = new RwAccelShellRecord;
            record->tag = RwAccelShellRecord::kTag;
            record->shell = shell;
            record->grabCount = 0;
            XtAddEventHandler(shell, KeyPressMask, False, _acceleratorIsActive, record);
            gShells.records[shell] = record;
            XtAddCallback(shell, XtNdestroyCallback, shellDestroyed, record);
            if (gFilter != nullptr)
                hookDisplay(XtDisplay(shell));
        }
        RwAccelEntry* entry = nullptr;
        for (RwAccelEntry& e : record->entries) {
            if (e.widget == w)
                entry = &e;
        }
        if (entry == nullptr) {
            record->entries.push_back(RwAccelEntry{w, 0, 0, 0, false});
            entry = &record->entries.back();
            XtAddCallback(w, XtNdestroyCallback, entryDestroyed, record);
        }
        entry->keycode = keycode;
        entry->modifiers = modifiers;
        entry->mask = kMatchMask;
        // Entries with grabbed false are kept as well: they still take part in matching, but
        // _updateGrabs takes no grab for them.
        entry->grabbed = grabbed;
    }
    _updateGrabs(shell);
    // Must follow _removeAccelerator, which blanks this resource.
    if (!grabbed)
        XtVaSetValues(w, XmNaccelerator, keyText, nullptr);
}

void RwRemoveAccelerator(Widget w)
{
    if (_removeAccelerator(w))
        _updateGrabs(topManager(w));
    else
        debugLog("Unable to remove accelerator from %s.", w != nullptr ? XtName(w) : "(null)");
}

// Returns true once the shell has a record, even if the widget had no entry in it. The caller has
// to run _updateGrabs afterwards, since grabs are untouched and an empty record is not deleted
// here.
bool _removeAccelerator(Widget w)
{
    if (w == nullptr) {
        topManager(w);
        logFailure("_removeAccelerator: no shell");
        return false;
    }
    XtVaSetValues(w, XmNaccelerator, "", nullptr);
    Widget shell = topManager(w);
    if (shell == nullptr) {
        logFailure("_removeAccelerator: no shell");
        return false;
    }
    RwAccelShellRecord* record = recordOf(shell);
    if (record == nullptr)
        return false;
    for (size_t i = 0; i < record->entries.size(); ++i) {
        if (record->entries[i].widget == w) {
            record->entries.erase(record->entries.begin() + static_cast<long>(i));
            XtRemoveCallback(w, XtNdestroyCallback, entryDestroyed, record);
            break;
        }
    }
    return true;
}

// Makes the held grabs equal the set of keys wanted by grabbed entries. Two buttons on Ctrl+S
// share one grab, which stays until the second entry goes too. The record may be deleted on
// return, so callers must not use it afterwards.
void _updateGrabs(Widget shell)
{
    if (shell == nullptr) {
        logFailure("_updateGrabs: no shell");
        return;
    }
    RwAccelShellRecord* record = recordOf(shell);
    if (record == nullptr)
        return;
    auto entryMatches = [record](const RwAccelGrab& grab) {
        for (const RwAccelEntry& e : record->entries) {
            if (e.grabbed && e.keycode == grab.keycode && e.modifiers == grab.modifiers)
                return true;
        }
        return false;
    };
    // The index moves only when a grab is kept; after an erase the next grab has slid into the
    // same position.
    for (size_t i = 0; i < record->grabs.size();) {
        if (entryMatches(record->grabs[i])) {
            ++i;
            continue;
        }
        RwGrabKeyAllLocks(shell, record->grabs[i].keycode, record->grabs[i].modifiers, false);
        record->grabs.erase(record->grabs.begin() + static_cast<long>(i));
    }
    for (const RwAccelEntry& e : record->entries) {
        if (!e.grabbed)
            continue;
        bool held = false;
        for (const RwAccelGrab& grab : record->grabs)
            held = held || (grab.keycode == e.keycode && grab.modifiers == e.modifiers);
        if (!held) {
            RwGrabKeyAllLocks(shell, e.keycode, e.modifiers, true);
            record->grabs.push_back(RwAccelGrab{e.keycode, e.modifiers});
        }
    }
    record->grabCount = static_cast<int64_t>(record->grabs.size());
    if (record->entries.empty())
        detachRecord(record, true);
}

// Reads modifier words up to '<', then takes what follows "<Key>" as the key name. "Ctrl
// Shift<Key>F8" gives ControlMask|ShiftMask = 5 and the keysym of F8. Unknown words are skipped
// silently, while an unknown key leaves NoSymbol and prints a message.
void RwParseAccelerator(const char* keyText, KeySym* out, int* modifiers)
{
    *modifiers = 0;
    *out = NoSymbol;
    const char* text = keyText != nullptr ? keyText : "";
    const char* p = text;
    bool tagFound = false;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0')
            break;
        if (*p == '<') {
            tagFound = true;
            break;
        }
        const char* end = p;
        while (*end != '\0' && *end != ' ' && *end != '\t' && *end != '<')
            ++end;
        std::string word(p, static_cast<size_t>(end - p));
        if (word == "Ctrl" || word == "c")
            *modifiers |= ControlMask;
        else if (word == "Shift" || word == "s")
            *modifiers |= ShiftMask;
        else if (word == "Alt" || word == "Meta" || word == "a")
            *modifiers |= Mod1Mask;
        p = end;
    }
    // Without the "<Key>" tag there is no key name: an unknown keysym.
    std::string name;
    // The tag is skipped by its length of five characters; its text is not compared.
    if (tagFound && std::strlen(p) >= 5) {
        name = p + 5;
        if (name == "Esc")
            name = "Escape";
        *out = XStringToKeysym(name.c_str());
    } else {
        name = text;
    }
    if (*out == NoSymbol)
        std::fprintf(stderr, "Unknown keysym string: %s\n", name.c_str());
}

// Turns a menu label such as "Ctrl+S" into the form RwParseAccelerator reads, here "Ctrl<Key>S".
// Labels it does not know are reported on stderr and give a default RtStr.
RtStr RwAcceleratorTranslation(const RtStr& labelKey)
{
    static const char* const kPlainKeys[] = {"Up",  "Down", "Left", "Right", "Home", "End",
                                             "Tab", "F8",   "F9",   "F10",   "F11",  "F12"};
    const char* s = labelKey.isNull() ? "" : labelKey.c_str();
    // Tested before "Ctrl+", which would also match and turn "Ctrl+Shift+A" into
    // "Ctrl<Key>Shift+A". The prefix and its second plus take 11 characters, so s + 11 is "A"; the
    // length check keeps a bare "Ctrl+Shift" from reading past its end.
    if (std::strncmp(s, "Ctrl+Shift", 10) == 0)
        return RtStr("Ctrl Shift<Key>") + (std::strlen(s) > 11 ? s + 11 : "");
    if (std::strncmp(s, "Ctrl+", 5) == 0)
        return RtStr("Ctrl<Key>") + (s + 5);
    if (std::strlen(s) == 1)
        return RtStr("<Key>") + s;
    for (const char* key : kPlainKeys) {
        if (std::strcmp(s, key) == 0)
            return RtStr("<Key>") + s;
    }
    // X spells this keysym name in lower case, so the label cannot be passed through unchanged.
    if (std::strcmp(s, "Space") == 0)
        return RtStr("<Key>space");
    std::fprintf(stderr, "Unable to handle shortcut %s\n", s);
    return RtStr();
}

// An X key grab fires only on an exact modifier state, so each of the 8 on/off combinations of the
// three lock keys needs its own. For Ctrl (4) with Num Lock on 16 and Caps Lock on 2, i = 5 gives
// 4|16|2 = 22. Releasing walks the same combinations. A lock mask of 0 merely repeats some of
// them.
void RwGrabKeyAllLocks(Widget shell, int keycode, int modifiers, bool grab)
{
    loadLockMasks(XtDisplay(shell));
    for (int i = 0; i < 8; ++i) {
        unsigned combined = static_cast<unsigned>(modifiers);
        if (i & 1)
            combined |= static_cast<unsigned>(gNumLockMask);
        if (i & 2)
            combined |= static_cast<unsigned>(gScrollLockMask);
        if (i & 4)
            combined |= static_cast<unsigned>(gCapsLockMask);
        if (grab)
            XtGrabKey(shell, static_cast<KeyCode>(keycode), combined, False, GrabModeSync,
                      GrabModeAsync);
        else
            XtUngrabKey(shell, static_cast<KeyCode>(keycode), combined);
    }
}

int RwModifierMaskOfKeysym(Display* display, KeySym keysym, XModifierKeymap* map)
{
    KeyCode keycode = XKeysymToKeycode(display, keysym);
    // Unused slots in the modifier map hold 0, so a key missing from the keyboard would otherwise
    // match an empty slot and yield a false mask.
    if (keycode == 0 || map == nullptr)
        return 0;
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < map->max_keypermod; ++j) {
            // The map has eight rows of max_keypermod keycodes, in the order of the modifier bits.
            // A hit in row 4 gives 1 << 4 = 16, which is Mod2Mask.
            if (map->modifiermap[i * map->max_keypermod + j] == keycode)
                return 1 << i;
        }
    }
    return 0;
}

// Installs, replaces or, with null, removes the filter. Shells that already have records are
// hooked here; displays of later records are hooked in _addAccelerator. clientData is kept as a
// bare pointer and must stay valid while the filter is set.
void RwSetAcceleratorFilter(RwAcceleratorFilter filter, XtPointer clientData)
{
    gFilter = filter;
    gFilterData = clientData;
    if (filter == nullptr) {
        unhookDisplays();
        return;
    }
    for (auto& entry : gShells.records)
        hookDisplay(XtDisplay(entry.first));
}

void RwSetAccelDebug(bool on)
{
    gDebug = on;
}

bool RwAccelDebug()
{
    return gDebug;
}
