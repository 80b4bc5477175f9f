/*
 * Ties named functions to keys and widgets, and keeps each widget's accelerator and its text in
 * step with the table. A function has to be added before a widget or key is given to its name,
 * since a lookup through require ends the process when the name is absent. Changes reach a widget
 * through refreshWidget, which asks isSuppressed whether the key may be installed at the moment.
 * Some setters only record a value and leave the refresh to the caller, while resetToDefaults and
 * applyTable refresh by themselves. Focus callbacks on watched text fields change the shared
 * suppression flags and refresh just the functions whose state flipped. Table and flags are
 * process-wide and have no lock.
 */
#include "motif/widgets/RwShortCutManager.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <Xm/Xm.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>
#include <unordered_map>

#include "base/RtDebugLog.h"
#include "motif/widgets/RwAccelerator.h"
#include "motif/widgets/RwXmStr.h"

namespace {

struct NameHash {
    size_t operator()(const RtStr& s) const
    {
        // A null name hashes to 0 without its characters being read.
        return s.isNull() ? 0 : std::hash<std::string_view>()(s.c_str());
    }
};

// The one table of the process, made on first use.
struct ManagerState {
    std::map<RtStr, RtStr> aliases_;
    // Table order, which is also the order of exported rows and of suppressionStates. References
    // and pointers into it go stale when a function is added or removed.
    std::vector<RwWidgetShortCut> functions_;
    // Position in functions_ of the first function of each name, so that a
    // file of many functions is read in linear time. addFunction does not
    // refuse a name twice: the later ones are found only by scanning on.
    std::unordered_map<RtStr, size_t, NameHash> firstOfName_;
    bool trace_ = false;
    // Keyed by function name and kept apart from functions_, so a callback can be registered
    // before its function exists and stays when the function is removed.
    std::map<RtStr, std::vector<RwShortCutCallback>> changeCallbacks_;
    RtStr alternateFileId_;
};

ManagerState& self()
{
    // Built on the first call, so code that runs during static initialisation can already use the
    // table.
    static ManagerState state;
    return state;
}

// Which groups of keys are taken away at present. fieldGotFocus fills this by position, so the
// order of the members must not change without changing the initialisers there.
struct Suppress {
    bool digit = false, floating = false, integer = false, shift = false, ctrl = false,
         alt = false, plain = false, all = false;
};
// Changing a flag touches no widget; the effect shows at the next refresh of a function.
Suppress gSuppress;

struct KeyName {
    // The keysym name as XStringToKeysym reads it and as it stands after <Key> in a translation.
    const char* detail;
    const char* display;  // null: the detail name
    KeySym key;
};

// Row order matters for display names: "Tab" stands before "ISO_Left_Tab", which is shown as "Tab"
// too, so reading "Tab" back gives the plain Tab key. Letters have no rows; isLetter and
// letterOfText deal with them.
const char* const kRows[][2] = {
    {"KP_Begin", "Keypad Begin"}, {"KP_End", "Keypad End"}, {"KP_Home", "Keypad Home"},
    {"KP_Enter", "Keypad Enter"}, {"KP_Add", "Keypad +"}, {"KP_Subtract", "Keypad -"},
    {"KP_Multiply", "Keypad *"}, {"KP_Divide", "Keypad /"}, {"KP_Left", "Keypad Left"},
    {"KP_Right", "Keypad Right"}, {"KP_Up", "Keypad Up"}, {"KP_Down", "Keypad Down"},
    {"KP_Page_Up", "Keypad Page Up"}, {"KP_Page_Down", "Keypad Page Down"},
    {"KP_Insert", "Keypad Insert"}, {"KP_Delete", "Keypad Delete"}, {"KP_Decimal", "Keypad ."},
    {"KP_0", "Keypad 0"}, {"KP_1", "Keypad 1"}, {"KP_2", "Keypad 2"}, {"KP_3", "Keypad 3"},
    {"KP_4", "Keypad 4"}, {"KP_5", "Keypad 5"}, {"KP_6", "Keypad 6"}, {"KP_7", "Keypad 7"},
    {"KP_8", "Keypad 8"}, {"KP_9", "Keypad 9"}, {"space", "Space"}, {"Caps_Lock", "Caps Lock"},
    {"BackSpace", "Backspace"}, {"Page_Up", "Page Up"}, {"Page_Down", "Page Down"},
    {"Num_Lock", "Num Lock"}, {"Scroll_Lock", "Scroll Lock"}, {"equal", "="}, {"plus", "+"},
    {"comma", ","}, {"period", "."}, {"slash", "/"}, {"question", "?"}, {"minus", "-"},
    {"semicolon", ";"}, {"colon", ":"}, {"less", "<"}, {"greater", ">"}, {"asciitilde", "~"},
    {"bar", "|"}, {"braceleft", "{"}, {"braceright", "}"}, {"bracketleft", "["},
    {"bracketright", "]"}, {"backslash", "\\"}, {"apostrophe", "'"}, {"grave", "`"},
    {"exclam", "!"}, {"ampersand", "&"}, {"numbersign", "#"}, {"dollar", "$"},
    {"percent", "%"}, {"at", "@"}, {"asciicircum", "^"}, {"asterisk", "*"},
    {"parenleft", "("}, {"parenright", ")"}, {"underscore", "_"}, {"quotedbl", "\""},
    {"Shift_L", "Left Shift"}, {"Shift_R", "Right Shift"}, {"Control_L", "Left Control"},
    {"Control_R", "Right Control"}, {"Meta_L", "Left Meta"}, {"Meta_R", "Right Meta"},
    {"Alt_L", "Left Alt"}, {"Alt_R", "Right Alt"}, {"Left", nullptr}, {"Right", nullptr},
    {"Up", nullptr}, {"Down", nullptr}, {"Tab", nullptr}, {"ISO_Left_Tab", "Tab"},
    {"Return", nullptr}, {"Escape", nullptr}, {"Home", nullptr}, {"Delete", nullptr},
    {"End", nullptr}, {"Insert", nullptr}, {"Menu", nullptr}, {"F1", nullptr}, {"F2", nullptr},
    {"F3", nullptr}, {"F4", nullptr}, {"F5", nullptr}, {"F6", nullptr}, {"F7", nullptr},
    {"F8", nullptr}, {"F9", nullptr}, {"F10", nullptr}, {"F11", nullptr}, {"F12", nullptr},
    {"0", nullptr}, {"1", nullptr}, {"2", nullptr}, {"3", nullptr}, {"4", nullptr},
    {"5", nullptr}, {"6", nullptr}, {"7", nullptr}, {"8", nullptr}, {"9", nullptr},
    {"Print", nullptr}, {"Pause", nullptr}, {"Execute", nullptr}, {"Break", nullptr},
    {"Super_L", "Left Super"}, {"Super_R", "Right Super"},
};
// Adding or removing a row means changing this number too.
static_assert(sizeof kRows / sizeof kRows[0] == 115, "the key-name table has 115 rows");

const std::vector<KeyName>& keyNames()
{
    // Filled once and const from then on, because keyIndex keeps pointers to its elements.
    static const std::vector<KeyName> table = [] {
        std::vector<KeyName> rows;
        for (const auto& row : kRows)
            rows.push_back(KeyName{row[0], row[1], XStringToKeysym(row[0])});
        return rows;
    }();
    return table;
}

// The table's rows by keysym, detail name and display name; where a name
// or key repeats (Tab), the first row counts.
struct KeyIndex {
    std::unordered_map<KeySym, const KeyName*> byKey;
    // The views point at the string literals of kRows, which live as long as the process.
    std::unordered_map<std::string_view, KeySym> byDetail, byDisplay;
};

const KeyIndex& keyIndex()
{
    static const KeyIndex index = [] {
        KeyIndex i;
        for (const KeyName& row : keyNames()) {
            // try_emplace leaves an existing entry alone, and that is what makes the first row
            // win.
            i.byKey.try_emplace(row.key, &row);
            i.byDetail.try_emplace(row.detail, row.key);
            i.byDisplay.try_emplace(row.display ? row.display : row.detail, row.key);
        }
        return i;
    }();
    return index;
}

const KeyName* rowOfKey(KeySym key)
{
    const auto& byKey = keyIndex().byKey;
    auto it = byKey.find(key);
    return it == byKey.end() ? nullptr : it->second;
}

// Leaves key untouched when it returns false, so the caller can go on to try letterOfText with the
// same variable.
bool keyOfName(const std::unordered_map<std::string_view, KeySym>& names, const RtStr& text,
               KeySym& key)
{
    if (text.isNull())
        return false;
    auto it = names.find(text.c_str());
    if (it == names.end())
        return false;
    key = it->second;
    return true;
}

bool isLetter(KeySym key)
{
    // For ASCII letters the keysym equals the character code, so XK_a is 'a' and the value can be
    // compared and cast directly.
    return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z');
}

bool letterOfText(const RtStr& text, KeySym& key)
{
    // The cast keeps isalpha defined for bytes above 0x7f, and the last test refuses such bytes
    // even where the locale calls them letters.
    if (text.length() != 1 || !std::isalpha(static_cast<unsigned char>(text.c_str()[0])) ||
        static_cast<unsigned char>(text.c_str()[0]) >= 0x80)
        return false;
    // The case is kept: "a" gives 0x61 and "A" gives 0x41, two different keysyms that are both
    // shown as "A".
    key = static_cast<unsigned char>(text.c_str()[0]);
    return true;
}

// Gives the first function of that name. The pointer holds only until the next append or removal.
RwWidgetShortCut* find(const RtStr& name)
{
    ManagerState& m = self();
    auto it = m.firstOfName_.find(name);
    return it == m.firstOfName_.end() ? nullptr : &m.functions_[it->second];
}

void append(const RwWidgetShortCut& f)
{
    ManagerState& m = self();
    // The size before push_back is the position the new function will get. An earlier function of
    // the same name keeps its entry.
    m.firstOfName_.try_emplace(f.name, m.functions_.size());
    m.functions_.push_back(f);
}

// Removes the function at position p; only the names behind it move.
void eraseAt(size_t p)
{
    ManagerState& m = self();
    auto first = m.firstOfName_.find(m.functions_[p].name);
    // When an earlier function has the same name, the entry points there and must stay.
    if (first->second == p)
        m.firstOfName_.erase(first);
    m.functions_.erase(m.functions_.begin() + long(p));
    // With A, B, A, C and p = 0, the entry of A is dropped and the rest become B, A, C. B goes
    // from 1 to 0, A is entered anew at 1, and C goes from 3 to 2.
    for (size_t i = p; i < m.functions_.size(); ++i) {
        // Absent: a later function of the removed one's name.
        auto it = m.firstOfName_.try_emplace(m.functions_[i].name, i).first;
        // Only an entry that pointed at this very function before the erase moves down. One that
        // points to an earlier function of the same name is left as it is.
        if (it->second == i + 1)
            it->second = i;
    }
}

// For removals of several functions at once: one pass from the front, so the lowest position of
// each name is the one kept.
void rebuildIndex()
{
    ManagerState& m = self();
    m.firstOfName_.clear();
    for (size_t i = 0; i < m.functions_.size(); ++i)
        m.firstOfName_.try_emplace(m.functions_[i].name, i);
}

// Callers guarantee the function exists.
RwWidgetShortCut& require(const RtStr& name)
{
    // The reference goes stale as soon as a function is added or removed, so callers must not use
    // it after running callbacks that might do that.
    RwWidgetShortCut* f = find(name);
    if (!f) {
        std::fprintf(stderr, "No short cut function: %s\n", name.c_str());
        std::abort();
    }
    return *f;
}

void callChangeCallbacks(const RtStr& name)
{
    auto it = self().changeCallbacks_.find(name);
    if (it == self().changeCallbacks_.end())
        return;
    // A copy, so a callback may add or remove change callbacks while the loop runs. Such changes
    // count from the next call on; one removed during the loop is still called.
    const std::vector<RwShortCutCallback> callbacks = it->second;
    for (const RwShortCutCallback& c : callbacks)
        c.function(c.data);
}

bool withoutModifiers(int m, int forbidden)
{
    return (m & forbidden) == 0;
}

bool inRange(KeySym k, KeySym first, KeySym last)
{
    return k >= first && k <= last;
}

// Keys that move or delete within a field. With Shift, Ctrl or Alt they no longer count, so
// Ctrl+Left stays available as a short cut.
bool isEditingKey(KeySym k, int m)
{
    return (k == XK_BackSpace || k == XK_Home || k == XK_Left || k == XK_Right || k == XK_End ||
            k == XK_Delete) &&
           withoutModifiers(m, ShiftMask | ControlMask | Mod1Mask);
}

bool isIntegerKey(KeySym k, int m)
{
    // Shift is allowed for this group but not for the next one. The range from XK_KP_Home to
    // XK_KP_Begin is what the keypad's digit keys send when Num Lock is off.
    if ((k == XK_plus || inRange(k, XK_KP_Home, XK_KP_Begin) || inRange(k, XK_KP_0, XK_KP_9)) &&
        withoutModifiers(m, ControlMask | Mod1Mask))
        return true;
    if ((k == XK_minus || k == XK_KP_Add || k == XK_KP_Subtract || inRange(k, XK_0, XK_9)) &&
        withoutModifiers(m, ShiftMask | ControlMask | Mod1Mask))
        return true;
    return false;
}

// Takes in whatever isIntegerKey accepts, so a floating-point field blocks at least the keys an
// integer field blocks.
bool isFloatKey(KeySym k, int m)
{
    if (isIntegerKey(k, m))
        return true;
    if (k == XK_period && withoutModifiers(m, ShiftMask | ControlMask | Mod1Mask))
        return true;
    return (k == XK_E || inRange(k, XK_KP_Home, XK_KP_Begin) || k == XK_KP_Decimal) &&
           withoutModifiers(m, ControlMask | Mod1Mask);
}

// Looks at the key alone: Ctrl+5 counts here, whereas isIntegerKey refuses it. The colon and
// semicolon belong to this group as well.
bool isDigitKey(KeySym k)
{
    return inRange(k, XK_0, XK_9) || k == XK_colon || k == XK_semicolon ||
           inRange(k, XK_KP_0, XK_KP_9);
}

// One matching flag is enough. With plain and shift set, as for a free text field, F5 (modifiers
// 0) and Ctrl+Shift+S (modifiers 5) are suppressed, while Ctrl+S (modifiers 4) matches neither
// flag and stays.
bool isSuppressed(const RwWidgetShortCut& f)
{
    const Suppress& s = gSuppress;
    const int m = f.modifiers;
    const bool hasKey = !f.none;
    const KeySym k = f.key;
    return s.all || (hasKey && m == 0 && s.plain) || ((m & ShiftMask) && s.shift) ||
           ((m & Mod1Mask) && s.alt) ||
           (s.floating && hasKey && (isEditingKey(k, m) || isFloatKey(k, m))) ||
           (s.integer && hasKey && (isEditingKey(k, m) || isIntegerKey(k, m))) ||
           (s.digit && hasKey && (isEditingKey(k, m) || isDigitKey(k))) ||
           ((m & ControlMask) && s.ctrl);
}

// The one place that writes to a widget; i indexes the parallel lists widgets and
// installAccelerator. A widget added without installAccelerator only shows the text and never has
// an accelerator added or removed here.
void refreshWidget(const RwWidgetShortCut& f, size_t i)
{
    Widget w = f.widgets[i];
    const bool install = f.installAccelerator[i];
    if (!f.none && !isSuppressed(f)) {
        if (install)
            _addAccelerator(w, RwShortCutManager::translationText(f).c_str());
        RwXmStr text(RwShortCutManager::displayText(f));
        XtVaSetValues(w, XmNacceleratorText, text.xmString(), nullptr);
    } else {
        if (install)
            RwRemoveAccelerator(w);
        // The text is emptied together with the accelerator, so a widget doesn't advertise a key
        // that is suppressed or cleared.
        RwXmStr text("");
        XtVaSetValues(w, XmNacceleratorText, text.xmString(), nullptr);
    }
}

void refreshFunction(const RwWidgetShortCut& f)
{
    for (size_t i = 0; i < f.widgets.size(); ++i)
        refreshWidget(f, i);
}

// Takes the states saved before the flags were changed. Rows are matched by position, so no
// function may be added or removed between the two snapshots. Comparing first spares the widgets
// whose state stayed the same.
void refreshChanged(const RtDArray<bool>& before)
{
    RtDArray<bool> after = RwShortCutManager::suppressionStates();
    std::vector<RwWidgetShortCut>& fs = self().functions_;
    for (int i = 0; i < after.count && i < before.count; ++i)
        if (after[i] != before[i])
            refreshFunction(fs[size_t(i)]);
}

void widgetDestroyed(Widget w, XtPointer, XtPointer)
{
    for (RwWidgetShortCut& f : self().functions_) {
        auto it = std::find(f.widgets.begin(), f.widgets.end(), w);
        if (it != f.widgets.end()) {
            size_t i = size_t(it - f.widgets.begin());
            f.widgets.erase(it);
            f.installAccelerator.erase(f.installAccelerator.begin() + long(i));
            // One entry per call is enough: addWidget registers this callback once for each
            // function that carries the widget, so a widget in two functions gets two calls.
            return;
        }
    }
}

RtStr widgetPath(Widget w)
{
    RtStr path(XtName(w));
    Widget p = XtParent(w);
    // Stops after seven ancestors, which keeps the trace line short. The outermost comes first, as
    // in "form->row->field".
    for (int i = 0; i < 7 && p; ++i, p = XtParent(p))
        path = RtStr(XtName(p)) + "->" + path;
    return path;
}

void fieldLostFocus(Widget w, XtPointer clientData, XtPointer callData);

void fieldDestroyedWhileFocused(Widget w, XtPointer clientData, XtPointer)
{
    // The null call data tells fieldLostFocus that the field is being destroyed, so it restores
    // the keys without asking whether the field is editable.
    fieldLostFocus(w, clientData, nullptr);
}

void fieldGotFocus(Widget w, XtPointer clientData, XtPointer)
{
    Boolean editable = False;
    XtVaGetValues(w, XmNeditable, &editable, nullptr);
    // A read-only field takes no typing, so the short cuts stay as they are.
    if (!editable)
        return;
    RwShortCutManager::trace("%s obtained focus, disabling subset of shortcuts.",
                             widgetPath(w).c_str());
    // Must be taken before the flags change, or refreshChanged would find no difference.
    RtDArray<bool> before = RwShortCutManager::suppressionStates();
    Suppress& s = gSuppress;
    // The type comes from watchTextField, packed into the pointer. An unknown type leaves the
    // flags alone.
    switch (static_cast<int>(reinterpret_cast<intptr_t>(clientData))) {
    case 0:
        // Free text needs unmodified and shifted keys; those with only Ctrl or Alt go on working
        // as short cuts.
        s.plain = s.shift = true;
        s.digit = s.floating = s.integer = s.ctrl = s.alt = false;
        break;
    case 1:
        // By position: digit, floating, integer, shift, ctrl, alt, plain, all. The current value
        // of all is carried over, since focus has no say in it.
        s = Suppress{false, false, true, false, false, false, false, s.all};
        break;
    case 2:
        s = Suppress{false, true, false, false, false, false, false, s.all};
        break;
    case 3:
        s = Suppress{true, false, false, false, false, false, false, s.all};
        break;
    default:
        break;
    }
    refreshChanged(before);
    // A field may be destroyed while it has the focus; without this the keys would stay taken
    // away. clientData has to be the same pointer in XtRemoveCallback, which matches on function
    // and data.
    XtAddCallback(w, XmNdestroyCallback, fieldDestroyedWhileFocused, clientData);
}

void fieldLostFocus(Widget w, XtPointer clientData, XtPointer callData)
{
    if (callData) {  // not the destruction
        Boolean editable = False;
        XtVaGetValues(w, XmNeditable, &editable, nullptr);
        if (!editable)
            return;
    }
    XtRemoveCallback(w, XmNdestroyCallback, fieldDestroyedWhileFocused, clientData);
    RwShortCutManager::trace("%s lost focus, restoring subset of shortcuts.",
                             widgetPath(w).c_str());
    RtDArray<bool> before = RwShortCutManager::suppressionStates();
    // Only all outlives the focus. The other flags return to false, including those set through
    // the setSuppress functions.
    const bool all = gSuppress.all;
    gSuppress = Suppress{};
    gSuppress.all = all;
    refreshChanged(before);
}

bool allAncestorsManaged(Widget w)
{
    // Stops at the shell, because a shell is popped up or realized rather than managed by a
    // parent. The widget itself is tested too.
    for (Widget p = w; p && !XtIsShell(p); p = XtParent(p))
        if (!XtIsManaged(p))
            return false;
    return true;
}

bool allAncestorsSensitive(Widget w)
{
    // Unlike the managed test, this one goes on through the shells up to the top.
    for (Widget p = w; p; p = XtParent(p))
        if (!XtIsSensitive(p))
            return false;
    return true;
}

}  // namespace

// ---- Key texts ----

RtStr RwShortCutManager::translationText(const RwShortCutKeyState& state)
{
    RtStr text;
    const char* names[] = {"Shift", "Ctrl", "Alt"};
    const int bits[] = {ShiftMask, ControlMask, Mod1Mask};
    for (int i = 0; i < 3; ++i)
        if (state.modifiers & bits[i]) {
            if (text.length() > 0)
                text += " ";
            text += names[i];
        }
    // In Xt translations "None" demands that no modifier is held. Without it the translation for
    // F5 would also match Ctrl+F5.
    if (text.length() == 0)
        text = "None";
    RtStr detail;
    if (const KeyName* row = rowOfKey(state.key))
        detail = row->detail;
    else if (isLetter(state.key))
        detail = RtStr().appendChars(1, char(std::toupper(int(state.key))));
    else {
        std::fprintf(stderr, "Unable to convert keysym to detail.\n");
        // A key has to have a row or be a letter before it is installed; keys that isAllowedKey
        // accepts meet this.
        std::abort();
    }
    return text + "<Key>" + detail;
}

// The table comes first, then letters, which show in upper case whatever their keysym: XK_z and
// XK_Z both give "Z".
RtStr RwShortCutManager::displayName(KeySym key)
{
    if (const KeyName* row = rowOfKey(key))
        return row->display ? row->display : row->detail;
    if (isLetter(key))
        return RtStr().appendChars(1, char(std::toupper(int(key))));
    return RtStr();
}

RtStr RwShortCutManager::displayText(const RwShortCutKeyState& state)
{
    RtStr text;
    if (state.modifiers & ShiftMask)
        text += "Shift+";
    if (state.modifiers & ControlMask)
        text += "Ctrl+";
    if (state.modifiers & Mod1Mask)
        text += "Alt+";
    RtStr name = displayName(state.key);
    // Unlike translationText, this goes on with a key that has no name and shows its number: Ctrl
    // with keysym 0xe9 gives "Ctrl+0xe9". The none flag is not looked at, so callers test it
    // first.
    if (name.isNull()) {
        std::fprintf(stderr, "unhandled keysym 0x%lx\n", static_cast<unsigned long>(state.key));
        name.format("0x%lx", static_cast<unsigned long>(state.key));
    }
    return text + name;
}

bool RwShortCutManager::isAllowedKey(KeySym key)
{
    switch (key) {
    case XK_backslash: case XK_bar: case XK_Scroll_Lock: case XK_Num_Lock: case XK_Shift_L:
    case XK_Shift_R: case XK_Control_L: case XK_Control_R: case XK_Caps_Lock: case XK_Meta_L:
    case XK_Meta_R: case XK_Alt_L: case XK_Alt_R:
        // These keys have rows in the table, so they can be named and displayed, yet they are
        // refused as short cuts. The test must come before the row lookup, which would accept
        // them.
        return false;
    default:
        return rowOfKey(key) != nullptr || isLetter(key);
    }
}

// Reads names such as "Page_Up", where keyFromDisplayName expects "Page Up". Single letters work
// in both, and key is unchanged when the text is unknown.
bool RwShortCutManager::keyFromDetailName(const RtStr& text, KeySym& key)
{
    return keyOfName(keyIndex().byDetail, text, key) || letterOfText(text, key);
}

bool RwShortCutManager::keyFromDisplayName(const RtStr& text, KeySym& key)
{
    return keyOfName(keyIndex().byDisplay, text, key) || letterOfText(text, key);
}

KeySym RwShortCutManager::keyOfEvent(XKeyEvent* event)
{
    char buffer[16];
    KeySym key = NoSymbol;
    // The lookup applies the event's modifiers, so Shift with the z key gives XK_Z. The characters
    // in buffer are not used.
    XLookupString(event, buffer, sizeof buffer, &key, nullptr);
    return key;
}

RtStr RwShortCutManager::listingLine(const RwWidgetShortCut& function)
{
    RtStr line = function.name;
    if (function.none)
        return line;
    // Lines the keys up in one column: a name of 10 characters gets 42 blanks.
    if (line.length() < 52)
        line.appendChars(52 - line.length(), ' ');
    return line + displayText(function);
}

// ---- The table ----

const std::vector<RwWidgetShortCut>& RwShortCutManager::functions()
{
    return self().functions_;
}

const RwWidgetShortCut* RwShortCutManager::function(const RtStr& name)
{
    return find(name);
}

long RwShortCutManager::positionOf(const RtStr& name)
{
    const ManagerState& m = self();
    auto it = m.firstOfName_.find(name);
    return it == m.firstOfName_.end() ? -1 : long(it->second);
}

// Default and current key start out equal. keep is set, so removeUnusedFunctions leaves the
// function in place even when it has no widget.
void RwShortCutManager::addFunction(const RtStr& name, KeySym key, int modifiers)
{
    RwWidgetShortCut f;
    f.name = name;
    f.defaultKey = f.key = key;
    f.defaultNone = f.none = false;
    f.defaultModifiers = f.modifiers = modifiers;
    f.keep = true;
    append(f);
}

void RwShortCutManager::addNamedFunction(const RtStr& name, bool keep)
{
    if (find(name)) {
        std::fprintf(stderr, "Short cut function already exists: %s\n", name.c_str());
        return;
    }
    // The new function has no key, neither default nor current, because none and defaultNone start
    // as true.
    RwWidgetShortCut f;
    f.name = name;
    f.keep = keep;
    append(f);
}

void RwShortCutManager::removeFunction(const RtStr& name, bool keep)
{
    const long first = positionOf(name);
    if (first < 0)
        return;
    std::vector<RwWidgetShortCut>& fs = self().functions_;
    // Functions of one name may differ in keep, so the scan goes on from the first of them until
    // both match.
    for (size_t i = size_t(first); i < fs.size(); ++i)
        if (fs[i].name == name && fs[i].keep == keep) {
            // Keeps the number of destroy callbacks on a widget equal to the number of functions
            // that carry it, which widgetDestroyed relies on.
            for (Widget w : fs[i].widgets)
                XtRemoveCallback(w, XmNdestroyCallback, widgetDestroyed, nullptr);
            eraseAt(i);
            return;
        }
}

// Functions without widgets carry no destroy callbacks, so nothing has to be unhooked. Positions
// held by callers are no longer valid afterwards.
void RwShortCutManager::removeUnusedFunctions()
{
    std::vector<RwWidgetShortCut>& fs = self().functions_;
    fs.erase(std::remove_if(fs.begin(), fs.end(),
                            [](const RwWidgetShortCut& f) { return f.widgets.empty() && !f.keep; }),
             fs.end());
    rebuildIndex();
}

bool RwShortCutManager::hasFunction(const RtStr& name)
{
    return find(name) != nullptr;
}

void RwShortCutManager::addWidget(const RtStr& name, Widget w, bool installAccelerator)
{
    RwWidgetShortCut& f = require(name);
    auto it = std::find(f.widgets.begin(), f.widgets.end(), w);
    // Adding the same widget again only refreshes it. The installAccelerator value of the first
    // call stays, and no second destroy callback is registered.
    if (it != f.widgets.end()) {
        refreshWidget(f, size_t(it - f.widgets.begin()));
        return;
    }
    // Both lists must grow and shrink together, as they share one index.
    f.widgets.push_back(w);
    f.installAccelerator.push_back(installAccelerator);
    XtAddCallback(w, XmNdestroyCallback, widgetDestroyed, nullptr);
    refreshWidget(f, f.widgets.size() - 1);
}

// Changes the current key only; the default stays for resetToDefaults. Widgets keep the old
// accelerator until a refresh, and just the first function of the name is affected.
void RwShortCutManager::setKey(const RtStr& name, KeySym key, int modifiers)
{
    RwWidgetShortCut& f = require(name);
    f.key = key;
    f.none = false;
    f.modifiers = modifiers;
    callChangeCallbacks(name);
}

void RwShortCutManager::clearKey(const RtStr& name)
{
    RwWidgetShortCut& f = require(name);
    // The old keysym stays in key, so readers have to test none first. Zero modifiers keep the
    // modifier tests of isSuppressed from matching.
    f.none = true;
    f.modifiers = 0;
    callChangeCallbacks(name);
}

void RwShortCutManager::resetToDefaults()
{
    for (RwWidgetShortCut& f : self().functions_) {
        f.key = f.defaultKey;
        f.none = f.defaultNone;
        f.modifiers = f.defaultModifiers;
        refreshFunction(f);
    }
    // Run after the loop above, so each callback sees the whole table at its defaults. They are
    // called for every registered name, whether its key changed or not, from a copy that callbacks
    // can't disturb.
    const auto callbacks = self().changeCallbacks_;
    for (const auto& entry : callbacks)
        for (const RwShortCutCallback& c : entry.second)
            c.function(c.data);
}

void RwShortCutManager::exportTable(Table& table)
{
    const std::vector<RwWidgetShortCut>& fs = self().functions_;
    table.resize(int(fs.size()));
    // Copies only the RwShortCutKeyState part; the widget lists stay behind.
    for (size_t i = 0; i < fs.size(); ++i)
        table[int(i)] = fs[i];
}

void RwShortCutManager::applyTable(const Table& table)
{
    for (int i = 0; i < table.count; ++i) {
        const RwShortCutKeyState& e = table[i];
        RwWidgetShortCut& f = require(e.name);
        // Two cleared keys count as equal whatever keysym is left in them. Skipping equal rows
        // avoids needless refreshes and change callbacks.
        const bool sameKey = (f.none && e.none) || (!f.none && !e.none && f.key == e.key);
        if (f.modifiers == e.modifiers && sameKey)
            continue;
        // Assigns the base part alone, so the function keeps its widgets. Defaults and keep are
        // taken from the row as well.
        static_cast<RwShortCutKeyState&>(f) = e;
        refreshFunction(f);
        callChangeCallbacks(e.name);
    }
}

// Acts on the first widget that is managed, sensitive and, if topManagerWidget is given, belongs
// to it; later ones are not touched. False means no widget qualified. The loop walks a copy, since
// running a callback can change the function's list.
bool RwShortCutManager::activate(const RtStr& name, Widget topManagerWidget)
{
    RwWidgetShortCut& f = require(name);
    for (Widget w : std::vector<Widget>(f.widgets)) {
        if (!allAncestorsManaged(w) || !allAncestorsSensitive(w))
            continue;
        if (topManagerWidget && topManager(w) != topManagerWidget)
            continue;
        if (XmIsToggleButton(w) || XmIsToggleButtonGadget(w)) {
            Boolean set = XmToggleButtonGetState(w);
            // True makes the toggle run its value-changed callbacks, as a click would.
            XmToggleButtonSetState(w, !set, True);
        } else {
            // The activate callbacks get null as call data, so those of a widget registered here
            // must cope with it.
            XtCallCallbacks(w, XmNactivateCallback, nullptr);
        }
        return true;
    }
    return false;
}

// The first function in table order wins when several carry the widget. name is left unchanged on
// false.
bool RwShortCutManager::functionOfWidget(Widget w, RtStr& name)
{
    for (const RwWidgetShortCut& f : self().functions_)
        if (std::find(f.widgets.begin(), f.widgets.end(), w) != f.widgets.end()) {
            name = f.name;
            return true;
        }
    return false;
}

bool RwShortCutManager::acceleratorTextOfWidget(Widget w, RtStr& text)
{
    // Passes over functions without a key, so the text may belong to a later function than the one
    // functionOfWidget names.
    for (const RwWidgetShortCut& f : self().functions_)
        if (!f.none && std::find(f.widgets.begin(), f.widgets.end(), w) != f.widgets.end()) {
            text = displayText(f);
            return true;
        }
    return false;
}

void RwShortCutManager::refreshAll()
{
    for (const RwWidgetShortCut& f : self().functions_)
        refreshFunction(f);
}

// Covers the functions setSuppressPlain can affect, plus those without a key, whose modifiers are
// 0.
void RwShortCutManager::refreshUnmodified()
{
    for (const RwWidgetShortCut& f : self().functions_)
        if ((f.modifiers & (ShiftMask | ControlMask | Mod1Mask)) == 0)
            refreshFunction(f);
}

void RwShortCutManager::suppressAllNow()
{
    // The flag is up for one refresh only. Accelerators and texts then stay off, though
    // suppressionStates no longer reports them as suppressed, until a later refresh brings them
    // back.
    gSuppress.all = true;
    refreshAll();
    gSuppress.all = false;
}

void RwShortCutManager::refresh(const RtArray<int>& positions)
{
    const std::vector<RwWidgetShortCut>& fs = self().functions_;
    // Positions outside the table are skipped, so a list made before a removal does no
    // out-of-range access.
    for (int i = 0; i < positions.count; ++i)
        if (positions[i] >= 0 && size_t(positions[i]) < fs.size())
            refreshFunction(fs[size_t(positions[i])]);
}

RtDArray<bool> RwShortCutManager::suppressionStates()
{
    RtDArray<bool> states;
    for (const RwWidgetShortCut& f : self().functions_)
        states.append(isSuppressed(f));
    return states;
}

void RwShortCutManager::addAlias(const RtStr& name, const RtStr& aliasName)
{
    // emplace keeps the first entry: a second alias for the same name is ignored.
    self().aliases_.emplace(name, aliasName);
}

void RwShortCutManager::addChangeCallback(const RtStr& name, const RwShortCutCallback& callback)
{
    // Adding the same callback twice makes it run twice; removeChangeCallback takes away one of
    // them per call.
    self().changeCallbacks_[name].push_back(callback);
}

void RwShortCutManager::removeChangeCallback(const RtStr& name,
                                             const RwShortCutCallback& callback)
{
    auto it = self().changeCallbacks_.find(name);
    if (it == self().changeCallbacks_.end())
        return;
    auto c = std::find(it->second.begin(), it->second.end(), callback);
    if (c != it->second.end())
        it->second.erase(c);
}

// Only records the flags, as the four setters below do; a refresh must follow for widgets to
// change. When an editable watched field gains or loses the focus, these values are overwritten.
void RwShortCutManager::setSuppressModifiers(bool alt, bool ctrl, bool shift)
{
    gSuppress.alt = alt;
    gSuppress.ctrl = ctrl;
    gSuppress.shift = shift;
}

void RwShortCutManager::setSuppressPlain(bool on) { gSuppress.plain = on; }
void RwShortCutManager::setSuppressInt(bool on) { gSuppress.integer = on; }
void RwShortCutManager::setSuppressFloat(bool on) { gSuppress.floating = on; }
void RwShortCutManager::setSuppressDigit(bool on) { gSuppress.digit = on; }
void RwShortCutManager::setTrace(bool on) { self().trace_ = on; }

void RwShortCutManager::trace(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters is cut. The message is formatted even when tracing is off.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (self().trace_)
        RtLogPrintf("short cuts: %s", buffer);
}

void RwShortCutManager::watchTextField(Widget field, int type)
{
    // The type travels in the pointer value itself, so nothing is allocated or has to be freed
    // with the field.
    XtPointer data = reinterpret_cast<XtPointer>(static_cast<intptr_t>(type));
    XtAddCallback(field, XmNfocusCallback, fieldGotFocus, data);
    XtAddCallback(field, XmNlosingFocusCallback, fieldLostFocus, data);
}

void RwShortCutManager::setAlternateFileId(const RtStr& id)
{
    self().alternateFileId_ = id;
}

RtStr RwShortCutManager::alternateFileId()
{
    return self().alternateFileId_;
}

RtStr RwShortCutManager::aliasOf(const RtStr& name)
{
    auto it = self().aliases_.find(name);
    return it == self().aliases_.end() ? RtStr() : it->second;
}

void RwShortCutManager::setKeyQuietly(size_t position, bool hasKey, KeySym key, int modifiers)
{
    // Works by position because a name reaches only the first of several equal ones. at() throws
    // for a position past the end. The default key is not touched.
    RwWidgetShortCut& f = self().functions_.at(position);
    f.none = !hasKey;
    // Unlike clearKey, this also resets the keysym to 0 when there is no key.
    f.key = hasKey ? key : 0;
    f.modifiers = hasKey ? modifiers : 0;
}
