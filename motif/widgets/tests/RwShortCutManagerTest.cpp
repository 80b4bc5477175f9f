/*
 * Checks how RwShortCutManager ties its function table to live Motif widgets, and how it turns
 * keys into text and back. The fixture builds a shell with a menu, an editable field and a
 * read-only field, and enters four functions with a menu button each. Its tests move the focus,
 * change keys or destroy widgets, then compare shown(), which reads the widgets themselves, with
 * the expected lists. The later tests need no widgets and call the table and key functions
 * directly. The table is static, so both kinds of test clear it where they use it.
 */
#include <gtest/gtest.h>

#include "motif/widgets/RwShortCutManager.h"

#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/CascadeB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <map>
#include <string>
#include <vector>

#include "motif/widgets/RwAccelerator.h"
#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwXmStr.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

// X's own masks, so that modifiers held in the table can be compared with them without conversion.
const int kShift = ShiftMask, kCtrl = ControlMask, kAlt = Mod1Mask;

// Reads the text shown beside a label. A widget with no text and one whose text converts to a null
// string both give "", so callers need not tell them apart.
std::string acceleratorText(Widget w)
{
    XmString s = nullptr;
    XtVaGetValues(w, XmNacceleratorText, &s, nullptr);
    if (!s)
        return "";
    RwXmStr copy(s);
    // Motif returns a copy of a compound string resource, and the caller has to free it.
    XmStringFree(s);
    RtStr text = copy.toStr();
    return text.isNull() ? "" : text.c_str();
}

// Menu items carry their key in Motif's own resource; other widgets are
// served by a grab recorded on their shell.
bool hasAccelerator(Widget shell, Widget w)
{
    // Xt leaves the variable untouched when a widget class lacks the resource, so it must start as
    // null to mean that no key was found.
    char* key = nullptr;
    XtVaGetValues(w, XmNaccelerator, &key, nullptr);
    if (key && *key)
        return true;
    // The shell has no record when nothing was grabbed on it, which here simply means that the
    // widget has no key.
    const RwAccelShellRecord* record = RwAccelShellRecordOf(shell);
    if (!record)
        return false;
    for (const RwAccelEntry& e : record->entries)
        if (e.widget == w)
            return true;
    return false;
}

void clearTable()
{
    while (!RwShortCutManager::functions().empty()) {
        const RwWidgetShortCut& f = RwShortCutManager::functions().front();
        // The entry's own keep flag is passed because removal needs both name and flag to match;
        // otherwise the front entry could stay and the loop would not end.
        RwShortCutManager::removeFunction(f.name, f.keep);
    }
}

// The client data is the address of an int, which must live at least as long as the widget can
// still call back.
void countActivation(Widget, XtPointer clientData, XtPointer)
{
    ++*static_cast<int*>(clientData);
}

// One function of the fixture: its name, which also names its button, its key, and the text its
// button should show.
struct Binding {
    const char* name;
    KeySym key;
    int modifiers;
    const char* text;
};
// The order matters: shown() lists the buttons this way, and the table test finds Translate at 0
// and Rotate at 1. Redo and Undo use the lower-case keysym, but their text shows the capital.
const Binding kBindings[] = {
    {"Translate", XK_T, 0, "T"},
    {"Rotate", XK_R, 0, "R"},
    {"Redo", XK_z, kShift | kCtrl, "Shift+Ctrl+Z"},
    {"Undo", XK_z, kCtrl, "Ctrl+Z"},
};

// Holds the widgets and the activation counters. It joins the two places where a key shows up, the
// label text and the installed accelerator, so one list comparison covers both.
class RwShortCutFocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearTable();
        shell = RwTest::createShell("shortCutShell", 400, 200);
        Widget form = XmCreateForm(shell, const_cast<char*>("form"), nullptr, 0);
        RwArgList barArgs;
        barArgs.attachToForm("LTR");
        Widget bar = XmCreateMenuBar(form, const_cast<char*>("menuBar"), barArgs.args(),
                                     barArgs.count());
        XtManageChild(bar);
        Widget pane = XmCreatePulldownMenu(bar, const_cast<char*>("editMenu"), nullptr, 0);
        Arg a[1];
        XtSetArg(a[0], XmNsubMenuId, pane);
        XtManageChild(XmCreateCascadeButton(bar, const_cast<char*>("editCascade"), a, 1));
        RwArgList fieldArgs;
        fieldArgs.attachToForm("LR");
        fieldArgs.attachTo("T", bar);
        field = XmCreateTextField(form, const_cast<char*>("freeText"), fieldArgs.args(),
                                  fieldArgs.count());
        XtManageChild(field);
        RwArgList readOnlyArgs;
        readOnlyArgs.attachToForm("LR");
        readOnlyArgs.attachTo("T", field);
        // Makes a field that can take the focus but not typed text, to contrast with the editable
        // one.
        readOnlyArgs.add(XmNeditable, False);
        readOnly = XmCreateTextField(form, const_cast<char*>("readOnly"), readOnlyArgs.args(),
                                     readOnlyArgs.count());
        XtManageChild(readOnly);
        for (const Binding& b : kBindings) {
            Widget button = XmCreatePushButton(pane, const_cast<char*>(b.name), nullptr, 0);
            XtManageChild(button);
            // A std::map does not move its elements when more are inserted, so the address given
            // to the callback stays good while the loop adds further counters.
            XtAddCallback(button, XmNactivateCallback, countActivation, &activations[b.name]);
            buttons[b.name] = button;
            RwShortCutManager::addFunction(b.name, b.key, b.modifiers);
            // The last argument asks for the key to be installed as well as the text. With false
            // the widget shows the text but gets no accelerator, as the test with a second Undo
            // button checks.
            RwShortCutManager::addWidget(b.name, button, true);
        }
        // The form is managed after its children, so it lays them out once instead of at each
        // addition.
        XtManageChild(form);
        RwShortCutManager::watchTextField(field, 0);
        RwShortCutManager::watchTextField(readOnly, 0);
        RwTest::show(shell);
    }
    void TearDown() override
    {
        // The pointer is still null if SetUp stopped before it made the shell.
        if (shell)
            XtDestroyWidget(shell);
        // Xt may put off part of a destruction until it is back in the event loop. Running the
        // loop first means the widgets are gone before their functions leave the table.
        RwTest::runUntilIdle();
        clearTable();
    }

    void focus(Widget w)
    {
        // No window manager hands the shell the keyboard.
        XSetInputFocus(RwTest::display(), XtWindow(shell), RevertToParent, CurrentTime);
        // Gives the keyboard focus to this widget within the shell. The event loop then has to
        // run, because the keys change in response to the focus events and not to this call.
        XmProcessTraversal(w, XmTRAVERSE_CURRENT);
        RwTest::runUntilIdle();
    }

    // The accelerator text of every button, and whether its key is grabbed.
    std::vector<std::string> shown()
    {
        std::vector<std::string> out;
        for (const Binding& b : kBindings)
            out.push_back(acceleratorText(buttons[b.name]) +
                          (hasAccelerator(shell, buttons[b.name]) ? "" : " (no key)"));
        return out;
    }

    const std::vector<std::string> all = {"T", "R", "Shift+Ctrl+Z", "Ctrl+Z"};
    // While free text is typed, plain and shifted keys give up both text and key, which leaves
    // just the suffix with its leading space. Redo goes as well, since Shift is among its
    // modifiers; Ctrl+Z has Control alone and stays.
    const std::vector<std::string> typing = {" (no key)", " (no key)", " (no key)", "Ctrl+Z"};

    Widget shell = nullptr;
    Widget field = nullptr;
    Widget readOnly = nullptr;
    std::map<std::string, Widget> buttons;
    std::map<std::string, int> activations;
};

TEST_F(RwShortCutFocusTest, AFreeTextFieldTakesThePlainAndShiftedKeysWhileFocused)
{
    EXPECT_EQ(shown(), all);
    focus(field);
    EXPECT_EQ(shown(), typing);
    // With the field focused this must become a character in the text. The counter checked below
    // shows that Translate did not take it as well.
    RwTest::pressKey(XK_t);
    RwTest::pressKey(XK_z, {XK_Control_L});
    RwTest::runUntilIdle();
    char* value = XmTextFieldGetString(field);
    EXPECT_STREQ(value, "t");
    // The field returns its text in newly allocated memory, which belongs to the caller.
    XtFree(value);
    EXPECT_EQ(activations["Translate"], 0);
    EXPECT_EQ(activations["Undo"], 1) << "Ctrl+Z stays a short cut";

    // The read-only field takes the focus but no keys.
    focus(readOnly);
    EXPECT_EQ(shown(), all);
    RwTest::pressKey(XK_t);
    // The activation arrives through the event loop some time after the key press, so the test
    // waits for the counter before checking it.
    RwTest::runUntil([&] { return activations["Translate"] == 1; });
    EXPECT_EQ(activations["Translate"], 1);
}

TEST_F(RwShortCutFocusTest, AFocusedFieldThatIsDestroyedGivesTheKeysBack)
{
    focus(field);
    ASSERT_EQ(shown(), typing);
    // The field goes away while it still holds the keys back. They must return although the focus
    // was not moved to another widget first.
    XtDestroyWidget(field);
    RwTest::runUntilIdle();
    EXPECT_EQ(shown(), all);
}

TEST_F(RwShortCutFocusTest, RefreshingTwiceInstallsOneAccelerator)
{
    RwShortCutManager::refreshAll();
    RwShortCutManager::refreshAll();
    EXPECT_EQ(shown(), all);
    // One suppression must be enough after two refreshes. Had the second refresh put another
    // accelerator on top of the first, one would remain here and a button would still count as
    // having a key.
    RwShortCutManager::suppressAllNow();
    EXPECT_EQ(shown(), std::vector<std::string>(4, " (no key)"));
    RwShortCutManager::refreshAll();
    EXPECT_EQ(shown(), all);
}

TEST_F(RwShortCutFocusTest, TablesAndChangeCallbacks)
{
    int changes = 0;
    // Function and data are kept together in one object because removal further down has to name
    // the same pair that was added.
    const RwShortCutCallback counter{[](void* d) { ++*static_cast<int*>(d); }, &changes};
    RwShortCutManager::addChangeCallback("Rotate", counter);
    // Changing a key tells the callbacks at once but does not touch the widgets. They keep the old
    // text until a refresh or an applied table.
    RwShortCutManager::setKey("Rotate", XK_F4, kAlt);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(acceleratorText(buttons["Rotate"]), "R") << "setKey leaves the widgets";

    RwShortCutManager::Table table;
    RwShortCutManager::exportTable(table);
    ASSERT_EQ(table.count, 4);
    EXPECT_EQ(table[1].key, KeySym(XK_F4));
    // The exported table is a separate copy, so this edit has no effect until applyTable(). Entry
    // 0 is Translate.
    table[0].key = XK_G;
    RwShortCutManager::applyTable(table);  // Rotate equal: no call
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(acceleratorText(buttons["Translate"]), "G");

    // Rotate goes from Alt+F4 back to the R it was added with, a real change, so its callback runs
    // a second time. Unlike setKey(), this updates the widgets as well.
    RwShortCutManager::resetToDefaults();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(shown(), all);
    RwShortCutManager::removeChangeCallback("Rotate", counter);
    // This changes Rotate once more, but the count must stay at 2 because the callback has been
    // removed.
    RwShortCutManager::clearKey("Rotate");
    EXPECT_EQ(changes, 2);
}

TEST_F(RwShortCutFocusTest, AModifierKeyIsShownOnItsWidget)
{
    RwShortCutManager::setKey("Rotate", XK_Shift_L, kCtrl);
    // setKey() leaves the widgets as they are, so the new text appears only after this refresh.
    RwShortCutManager::refreshAll();
    EXPECT_EQ(shown(), (std::vector<std::string>{"T", "Ctrl+Left Shift", "Shift+Ctrl+Z", "Ctrl+Z"}));
    RtStr text;
    EXPECT_TRUE(RwShortCutManager::acceleratorTextOfWidget(buttons["Rotate"], text));
    EXPECT_STREQ(text.c_str(), "Ctrl+Left Shift");
}

// Two widgets serve one function, the button ahead of the toggle. activate() uses the first one
// that can be operated and returns false when there is none.
TEST_F(RwShortCutFocusTest, ActivationSkipsHiddenWidgetsAndFlipsToggles)
{
    Widget form = XtParent(field);
    RwArgList args;
    args.attachToForm("LB");
    Widget button = XmCreatePushButton(form, const_cast<char*>("spinButton"), args.args(),
                                       args.count());
    XtManageChild(button);
    int pushes = 0;
    XtAddCallback(button, XmNactivateCallback, countActivation, &pushes);
    Widget toggle = XmCreateToggleButton(form, const_cast<char*>("spinToggle"), args.args(),
                                         args.count());
    XtManageChild(toggle);
    RwShortCutManager::addFunction("Spin", XK_F6, 0);
    RwShortCutManager::addWidget("Spin", button, false);
    RwShortCutManager::addWidget("Spin", toggle, false);

    XtUnmanageChild(button);
    // The button is unmanaged, so the call passes over it and flips the toggle from off to on.
    EXPECT_TRUE(RwShortCutManager::activate("Spin", nullptr));
    EXPECT_TRUE(XmToggleButtonGetState(toggle));
    EXPECT_EQ(pushes, 0);
    XtSetSensitive(form, False);  // an insensitive ancestor
    EXPECT_FALSE(RwShortCutManager::activate("Spin", nullptr));
    XtSetSensitive(form, True);
    XtManageChild(button);
    // The second argument limits the search to one shell. Both widgets sit under the test's own
    // shell, so another one finds nothing; null, as above, sets no limit.
    EXPECT_FALSE(RwShortCutManager::activate("Spin", RwTest::topLevel()));
    EXPECT_TRUE(RwShortCutManager::activate("Spin", shell));
    EXPECT_EQ(pushes, 1);
    // The button is visible again and comes first, so it alone was pushed. The toggle keeps the
    // state of the earlier call.
    EXPECT_TRUE(XmToggleButtonGetState(toggle));
}

// A function keeps its widgets and their install flags in two parallel lists. Undo starts with its
// own button and true, then gets the second button and false. When the first is destroyed both
// lists must lose entry 0, or the second button would inherit true.
TEST_F(RwShortCutFocusTest, ADestroyedWidgetLeavesTheOthersFlags)
{
    Widget pane = XtParent(buttons["Undo"]);
    Widget second = XmCreatePushButton(pane, const_cast<char*>("second"), nullptr, 0);
    XtManageChild(second);
    RwShortCutManager::addWidget("Undo", second, false);
    XtDestroyWidget(buttons["Undo"]);
    RwTest::runUntilIdle();
    const RwWidgetShortCut* undo = RwShortCutManager::function("Undo");
    // Stops the test if the size is wrong, since the lines below index entry 0.
    ASSERT_EQ(undo->widgets.size(), 1u);
    EXPECT_EQ(undo->widgets[0], second);
    EXPECT_FALSE(undo->installAccelerator[0]);
    RtStr name;
    EXPECT_TRUE(RwShortCutManager::functionOfWidget(second, name));
    EXPECT_STREQ(name.c_str(), "Undo");
    EXPECT_FALSE(hasAccelerator(shell, second)) << "its flag asks for the text only";
    EXPECT_EQ(acceleratorText(second), "Ctrl+Z");
}

TEST(RwShortCutKeys, TextsOfKeys)
{
    // A key has two texts: one for people, and one in Xt's translation syntax, which uses X's
    // keysym names.
    struct Case {
        KeySym key;
        int modifiers;
        const char* display;
        const char* translation;
    };
    // Modifiers appear in the fixed order Shift, Ctrl, Alt, however the mask was put together.
    // Without modifiers the translation starts with None, which in Xt means that no modifier may
    // be held. ISO_Left_Tab shows as plain Tab but keeps its own name in the translation.
    const Case cases[] = {
        {XK_z, kShift | kCtrl, "Shift+Ctrl+Z", "Shift Ctrl<Key>Z"},
        {XK_T, 0, "T", "None<Key>T"},
        {XK_KP_Add, kAlt, "Alt+Keypad +", "Alt<Key>KP_Add"},
        {XK_ISO_Left_Tab, kCtrl | kAlt | kShift, "Shift+Ctrl+Alt+Tab",
         "Shift Ctrl Alt<Key>ISO_Left_Tab"},
        {XK_quotedbl, 0, "\"", "None<Key>quotedbl"},
        {XK_F12, kCtrl, "Ctrl+F12", "Ctrl<Key>F12"},
        // Modifier keys are keys like any other.
        {XK_Shift_L, kCtrl, "Ctrl+Left Shift", "Ctrl<Key>Shift_L"},
        {XK_Caps_Lock, 0, "Caps Lock", "None<Key>Caps_Lock"},
        {XK_Super_R, kShift | kAlt, "Shift+Alt+Right Super", "Shift Alt<Key>Super_R"},
    };
    for (const Case& c : cases) {
        RwShortCutKeyState state;
        state.key = c.key;
        state.none = false;
        state.modifiers = c.modifiers;
        EXPECT_STREQ(RwShortCutManager::displayText(state).c_str(), c.display);
        EXPECT_STREQ(RwShortCutManager::translationText(state).c_str(), c.translation);
    }
    RwShortCutKeyState media;
    media.key = 0x1008ff13;
    media.none = false;
    RtStr text;
    // A keysym without a known name is reported on stderr and shown by its number in hexadecimal,
    // so the text is never empty for this key.
    EXPECT_EQ(RwTest::captureStderr([&] { text = RwShortCutManager::displayText(media); }),
              "unhandled keysym 0x1008ff13\n");
    EXPECT_STREQ(text.c_str(), "0x1008ff13");
}

// The look-up by name against a scan of the table, after every change of
// the table; names may repeat.
TEST(RwShortCutTable, LookUpsFollowAddsAndRemovals)
{
    clearTable();
    // The plain search that the manager's lookup is measured against. It returns the first entry
    // of the name, or -1, which settles what a repeated name must give.
    auto scan = [](const char* name) -> long {
        const std::vector<RwWidgetShortCut>& fs = RwShortCutManager::functions();
        for (size_t i = 0; i < fs.size(); ++i)
            if (fs[i].name == name)
                return long(i);
        return -1;
    };
    // Writes the table as one line, a name with its key number or a bare name when unbound, and a
    // space after each entry. That is why the expected strings end in a space.
    auto table = [] {
        std::string out;
        for (const RwWidgetShortCut& f : RwShortCutManager::functions())
            out += std::string(f.name.c_str()) + (f.none ? "" : ":" + std::to_string(f.key)) + " ";
        return out;
    };
    // The change is a plain function pointer, which a lambda without captures converts to.
    struct Step {
        void (*change)();
        const char* table;
    };
    // Each step builds on the table left by the one before. Removal takes the first entry whose
    // name and keep flag both match: removing "A" with false does nothing, and removing "B" with
    // true passes over the first B and takes B:3. removeUnusedFunctions() then drops that first B
    // but leaves C, which was added with true.
    const Step steps[] = {
        {[] { RwShortCutManager::addFunction("A", 1, 0); }, "A:1 "},
        {[] { RwShortCutManager::addNamedFunction("B", false); }, "A:1 B "},
        {[] { RwShortCutManager::addFunction("A", 2, 0); }, "A:1 B A:2 "},
        {[] { RwShortCutManager::addNamedFunction("C", true); }, "A:1 B A:2 C "},
        {[] { RwShortCutManager::addFunction("B", 3, 0); }, "A:1 B A:2 C B:3 "},
        {[] { RwShortCutManager::removeFunction("A", false); }, "A:1 B A:2 C B:3 "},
        {[] { RwShortCutManager::removeFunction("B", true); }, "A:1 B A:2 C "},
        {[] { RwShortCutManager::removeFunction("A", true); }, "B A:2 C "},
        {[] { RwShortCutManager::addFunction("B", 4, 0); }, "B A:2 C B:4 "},
        {[] { RwShortCutManager::removeUnusedFunctions(); }, "A:2 C B:4 "},
        {[] { RwShortCutManager::removeFunction("C", true); }, "A:2 B:4 "},
        {[] { RwShortCutManager::addNamedFunction("C", false); }, "A:2 B:4 C "},
        {[] { RwShortCutManager::removeFunction("A", true); }, "B:4 C "},
        {[] { RwShortCutManager::removeFunction("C", false); }, "B:4 "},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(table(), step.table);
        // "D" is in none of the tables, so at every step it checks the answers for an unknown
        // name: -1, false and null.
        for (const char* name : {"A", "B", "C", "D"}) {
            SCOPED_TRACE(std::string(step.table) + "/" + name);
            const long p = scan(name);
            EXPECT_EQ(RwShortCutManager::positionOf(name), p);
            EXPECT_EQ(RwShortCutManager::hasFunction(name), p >= 0);
            // Compares addresses, so the result must be the table's own entry and not a copy or a
            // later one of the same name.
            EXPECT_EQ(RwShortCutManager::function(name),
                      p < 0 ? nullptr : &RwShortCutManager::functions()[size_t(p)]);
        }
    }
    clearTable();
}

TEST(RwShortCutKeys, NamesAndAllowedKeys)
{
    // The two lookups accept different spellings: display names are what the user sees, such as
    // "Keypad 7", and detail names are X's own, such as "KP_7".
    struct Name {
        const char* text;
        bool display;  // which lookup
        KeySym key;    // 0: not found
    };
    const Name names[] = {
        {"Tab", true, XK_Tab},           {"ISO_Left_Tab", false, XK_ISO_Left_Tab},
        {"Keypad 7", true, XK_KP_7},     {"KP_7", true, 0},
        {"KP_7", false, XK_KP_7},        {"q", true, XK_q},
        {"Q", false, XK_Q},              {"qq", true, 0},
        {"\\", true, XK_backslash},      {"Left", true, XK_Left},
        {"0x1008ff13", true, 0},         {"", false, 0},
    };
    for (const Name& n : names) {
        KeySym key = 0;
        bool found = n.display ? RwShortCutManager::keyFromDisplayName(n.text, key)
                               : RwShortCutManager::keyFromDetailName(n.text, key);
        // A key of 0 stands for a name that must be refused. The hexadecimal text shown for an
        // unnamed key is among them: it cannot be read back as a display name.
        EXPECT_EQ(found, n.key != 0) << n.text;
        if (found) {
            EXPECT_EQ(key, n.key) << n.text;
        }
    }
    const KeySym allowed[] = {XK_F1, XK_a, XK_Z, XK_KP_Enter, XK_Super_L};
    // Being refused here does not mean a key has no text: displayText() names Caps Lock all the
    // same. Nor are modifier keys refused as a group, since the left Super key is allowed above.
    const KeySym refused[] = {XK_backslash, XK_bar, XK_Num_Lock, XK_Alt_R, XK_Caps_Lock,
                              0x1008ff13, XK_eacute};
    for (KeySym k : allowed)
        EXPECT_TRUE(RwShortCutManager::isAllowedKey(k)) << k;
    for (KeySym k : refused)
        EXPECT_FALSE(RwShortCutManager::isAllowedKey(k)) << k;
}

TEST(RwShortCutKeys, SuppressionByFieldKind)
{
    clearTable();
    struct Fn {
        const char* name;
        KeySym key;
        int modifiers;
    };
    // The position of a function here is its position in the expected lists below. The unbound one
    // added after the loop is the ninth, at index 8.
    const Fn fns[] = {
        {"digit", XK_5, 0}, {"shiftedPlus", XK_plus, kShift}, {"exp", XK_E, kShift},
        {"period", XK_period, 0}, {"colon", XK_colon, kCtrl}, {"home", XK_Home, 0},
        {"ctrlHome", XK_Home, kCtrl}, {"letter", XK_q, kAlt},
    };
    for (const Fn& f : fns)
        RwShortCutManager::addFunction(f.name, f.key, f.modifiers);
    RwShortCutManager::addNamedFunction("unbound", false);
    struct Case {
        void (*set)(bool);
        std::vector<bool> states;
    };
    // The integer kind holds back the digit, the plus although it is shifted, and Home, but not
    // Ctrl+Home. The float kind adds the period and the E. The digit kind drops the plus and takes
    // the colon even with Ctrl. The plain kind takes just the keys without modifiers: 5, the
    // period and Home.
    const Case cases[] = {
        {RwShortCutManager::setSuppressInt, {1, 1, 0, 0, 0, 1, 0, 0, 0}},
        {RwShortCutManager::setSuppressFloat, {1, 1, 1, 1, 0, 1, 0, 0, 0}},
        {RwShortCutManager::setSuppressDigit, {1, 0, 0, 0, 1, 1, 0, 0, 0}},
        {RwShortCutManager::setSuppressPlain, {1, 0, 0, 1, 0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        c.set(true);
        RtDArray<bool> states = RwShortCutManager::suppressionStates();
        // The setting is global, so it is switched off again before the next kind is tried;
        // otherwise the lists would add up.
        c.set(false);
        std::vector<bool> got;
        for (int i = 0; i < states.count; ++i)
            got.push_back(states[i]);
        EXPECT_EQ(got, c.states);
    }
    RwShortCutManager::setSuppressModifiers(true, false, false);
    // Index 7 is the letter bound with Alt, so the first of the three flags covers Alt.
    EXPECT_TRUE(RwShortCutManager::suppressionStates()[7]);
    RwShortCutManager::setSuppressModifiers(false, false, false);
    EXPECT_STREQ(RwShortCutManager::listingLine(*RwShortCutManager::function("ctrlHome")).c_str(),
                 "ctrlHome                                            Ctrl+Home");
    // A function without a key is listed by its bare name, without the padding that lines up the
    // key column.
    EXPECT_STREQ(RwShortCutManager::listingLine(*RwShortCutManager::function("unbound")).c_str(),
                 "unbound");
    // Adding by name alone refuses a name already in the table and says so on stderr, unlike
    // addFunction(), which lets names repeat. The count therefore stays at the eight bound
    // functions and the unbound one.
    EXPECT_EQ(RwTest::captureStderr([] { RwShortCutManager::addNamedFunction("digit", true); }),
              "Short cut function already exists: digit\n");
    EXPECT_EQ(RwShortCutManager::functions().size(), 9u);
    clearTable();
}

}  // namespace
