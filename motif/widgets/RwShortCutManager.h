// The process-wide table of named short-cut functions: each has a default
// and a current key (keysym and modifier mask, or none) and the widgets that
// carry it, on which the key is installed as accelerator and shown as
// "acceleratorText". While an editable text field has the focus, a subset of
// the keys is taken away so that typing reaches the field.
#ifndef RW_SHORT_CUT_MANAGER_H
#define RW_SHORT_CUT_MANAGER_H

#include <X11/Intrinsic.h>

#include <cstdint>
#include <vector>

#include "base/RtArray.h"
#include "base/RtStr.h"

// Modifier bits of a key: ShiftMask, ControlMask, Mod1Mask.
enum { RwShortCutShift = 1, RwShortCutCtrl = 4, RwShortCutAlt = 8 };

// The key state of one function, as tables exchange it.
struct RwShortCutKeyState {
    RtStr name;
    KeySym defaultKey = 0;
    bool defaultNone = true;
    KeySym key = 0;
    bool none = true;
    int32_t defaultModifiers = 0;
    int32_t modifiers = 0;
    bool keep = false;
};

struct RwWidgetShortCut : RwShortCutKeyState {
    std::vector<Widget> widgets;
    std::vector<bool> installAccelerator;  // per widget
};

// A change callback; callables are told apart by function and data.
struct RwShortCutCallback {
    void (*function)(void* data);
    void* data;
    bool operator==(const RwShortCutCallback& other) const
    {
        return function == other.function && data == other.data;
    }
};

class RwShortCutManager {
public:
    typedef RtDArray<RwShortCutKeyState> Table;

    static void addFunction(const RtStr& name, KeySym key, int modifiers);
    static void addNamedFunction(const RtStr& name, bool keep);
    static void removeFunction(const RtStr& name, bool keep);
    static void removeUnusedFunctions();
    static bool hasFunction(const RtStr& name);
    static void addWidget(const RtStr& name, Widget w, bool installAccelerator);
    static void setKey(const RtStr& name, KeySym key, int modifiers);
    static void clearKey(const RtStr& name);
    static void resetToDefaults();
    static void exportTable(Table& table);
    static void applyTable(const Table& table);
    static bool activate(const RtStr& name, Widget topManager);
    static bool functionOfWidget(Widget w, RtStr& name);
    static bool acceleratorTextOfWidget(Widget w, RtStr& text);
    static void refreshAll();
    static void refreshUnmodified();
    static void suppressAllNow();
    static void refresh(const RtArray<int>& positions);
    static RtDArray<bool> suppressionStates();
    static void addAlias(const RtStr& name, const RtStr& aliasName);
    static void addChangeCallback(const RtStr& name, const RwShortCutCallback& callback);
    static void removeChangeCallback(const RtStr& name, const RwShortCutCallback& callback);
    static void setSuppressModifiers(bool alt, bool ctrl, bool shift);
    static void setSuppressPlain(bool on);
    static void setSuppressInt(bool on);
    static void setSuppressFloat(bool on);
    static void setSuppressDigit(bool on);
    static void setTrace(bool on);
    static void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Types: 0 free text, 1 integer, 2 floating point, 3 digits.
    static void watchTextField(Widget field, int type);

    // The short-cut file; errors go to the process-wide status chain.
    static void setAlternateFileId(const RtStr& id);
    static void save(const RtStr& path);
    static void load(const RtStr& path);
    static bool isValidFile(const RtStr& path);

    static RtStr listingLine(const RwWidgetShortCut& function);
    static bool isAllowedKey(KeySym key);
    static bool keyFromDetailName(const RtStr& text, KeySym& key);
    static bool keyFromDisplayName(const RtStr& text, KeySym& key);
    static KeySym keyOfEvent(XKeyEvent* event);

    // Key texts of a function: "Shift Ctrl<Key>Z" and "Shift+Ctrl+Z".
    static RtStr translationText(const RwShortCutKeyState& state);
    static RtStr displayText(const RwShortCutKeyState& state);
    // The name of a key as the file and the display show it; null for a key
    // that has none.
    static RtStr displayName(KeySym key);

    // The functions in table order; the first of that name, null (-1) when
    // there is none.
    static const std::vector<RwWidgetShortCut>& functions();
    static const RwWidgetShortCut* function(const RtStr& name);
    static long positionOf(const RtStr& name);

    // For the file reader: the key of the function at that position, set
    // without refreshing widgets or calling change callbacks; no key gives
    // modifiers 0.
    static void setKeyQuietly(size_t position, bool hasKey, KeySym key, int modifiers);
    // The function a name stands for; null when it is no alias.
    static RtStr aliasOf(const RtStr& name);
    static RtStr alternateFileId();

};

#endif
