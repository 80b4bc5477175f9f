/*
 * Checks keyboard accelerators from their text form to the key press that activates a widget. Two
 * table tests cover the conversion of menu text and its parsing. The fixture tests then register
 * keys on widgets in a shell, look at the shell's record, and press keys while callbacks count the
 * activations. What the X server really holds is asked through a second connection, because the
 * record alone can't prove a grab. The filter and the debug flag outlive a test, so the tests that
 * set them also reset them.
 */
#include <gtest/gtest.h>

#include "motif/widgets/RwAccelerator.h"

#include <X11/keysym.h>
#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/RtDebugLog.h"

#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

// The parts before the last '+' become modifier words and the last part follows "<Key>". A refused
// label gives a null string and one line on stderr, which is why both results are compared in each
// case.
TEST(RwAcceleratorTranslation, MenuKeyTextBecomesTranslationText)
{
    const struct {
        const char* label;
        const char* key;  // null: refused
    } cases[] = {
        {"Ctrl+Shift+Z", "Ctrl Shift<Key>Z"},
        {"Ctrl+E", "Ctrl<Key>E"},
        {"T", "<Key>T"},
        {"F8", "<Key>F8"},
        {"F12", "<Key>F12"},
        {"Left", "<Key>Left"},
        {"Space", "<Key>space"},
        {"F5", nullptr},
        {"Alt+X", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        RtStr key;
        std::string err = RwTest::captureStderr([&] { key = RwAcceleratorTranslation(c.label); });
        EXPECT_EQ(key, RtStr(c.key)) << c.label;
        EXPECT_EQ(err, c.key ? "" : std::string("Unable to handle shortcut ") + c.label + "\n")
            << c.label;
    }
}

// Modifier words may be shortened to one letter and may follow leading blanks, while "None" and
// "Other" add no bits: "Meta None Other" leaves just Mod1Mask. Without a full "<Key>" the whole
// text is reported as the unknown name, yet a leading "Ctrl" still sets ControlMask.
TEST(RwParseAccelerator, ReadsModifierWordsAndTheKeysym)
{
    const struct {
        const char* text;
        KeySym keysym;
        int modifiers;
        const char* unknownName;  // null: no message
    } cases[] = {
        {"Ctrl Shift<Key>Z", XK_Z, ControlMask | ShiftMask, nullptr},
        {"<Key>space", XK_space, 0, nullptr},
        {"  c s a<Key>x", XK_x, ControlMask | ShiftMask | Mod1Mask, nullptr},
        {"Meta None Other<Key>F1", XK_F1, Mod1Mask, nullptr},
        {"Alt<Key>Esc", XK_Escape, Mod1Mask, nullptr},
        {"<Key>NoSuchKey", NoSymbol, 0, "NoSuchKey"},
        {"Ctrl", NoSymbol, ControlMask, "Ctrl"},  // no "<Key>" part at all
        {"Ctrl <Ke", NoSymbol, ControlMask, "Ctrl <Ke"},
        {"", NoSymbol, 0, ""},
    };
    for (const auto& c : cases) {
        // Start values that no case expects, so a parse that left an output unwritten would fail
        // the comparison, also where NoSymbol and 0 are due.
        KeySym keysym = 1;
        int modifiers = -1;
        std::string err =
            RwTest::captureStderr([&] { RwParseAccelerator(c.text, &keysym, &modifiers); });
        EXPECT_EQ(keysym, c.keysym) << c.text;
        EXPECT_EQ(modifiers, c.modifiers) << c.text;
        EXPECT_EQ(err, c.unknownName ? std::string("Unknown keysym string: ") + c.unknownName + "\n"
                                     : std::string())
            << c.text;
    }
}

// A second client, to see which keys the shell holds.
class OtherClient
{
public:
    // It has to be a separate connection: X refuses a key grab only when another client holds the
    // same combination, so the application's own connection would get no error.
    OtherClient() : display_(XOpenDisplay(DisplayString(RwTest::display()))) {}
    ~OtherClient() { XCloseDisplay(display_); }

    // Whether this client can grab the key with the modifiers on the window.
    bool canGrab(Window window, KeySym key, unsigned modifiers)
    {
        XSync(RwTest::display(), False);  // what the application asked for is in force
        // Brings in errors of earlier requests before failed_ is cleared, so that they don't count
        // against this grab.
        XSync(display_, False);
        failed_ = false;
        // Xlib has one error handler for the whole process, and the default one exits on an error
        // such as a refused grab; the previous handler is put back before returning.
        XErrorHandler previous = XSetErrorHandler(recordError);
        KeyCode code = XKeysymToKeycode(display_, key);
        XGrabKey(display_, code, modifiers, window, False, GrabModeAsync, GrabModeAsync);
        // XGrabKey only queues a request; a refusal is known once the server has answered this
        // sync, so failed_ must not be read earlier.
        XSync(display_, False);
        bool granted = !failed_;
        // A granted probe is undone, or it would take the key from the application in later
        // presses and checks.
        if (granted)
            XUngrabKey(display_, code, modifiers, window);
        XSync(display_, False);
        XSetErrorHandler(previous);
        return granted;
    }

    // The eight lock combinations of Num Lock, Scroll Lock and Caps Lock.
    std::vector<unsigned> lockCombinations(unsigned modifiers)
    {
        // Bit 0 of i adds Num Lock, bit 1 Scroll Lock and bit 2 Caps Lock, so index 0 is the plain
        // modifiers, 1 adds Num Lock alone and 4 Caps Lock alone. The callers rely on this order.
        // A lock with mask 0 only makes entries repeat.
        XModifierKeymap* map = XGetModifierMapping(display_);
        unsigned num = RwModifierMaskOfKeysym(display_, XK_Num_Lock, map);
        unsigned scroll = RwModifierMaskOfKeysym(display_, XK_Scroll_Lock, map);
        unsigned caps = RwModifierMaskOfKeysym(display_, XK_Caps_Lock, map);
        XFreeModifiermap(map);
        std::vector<unsigned> all;
        for (int i = 0; i < 8; ++i)
            all.push_back(modifiers | ((i & 1) ? num : 0) | ((i & 2) ? scroll : 0)
                          | ((i & 4) ? caps : 0));
        return all;
    }

private:
    static int recordError(Display*, XErrorEvent* error)
    {
        // BadAccess is the server's answer when another client already holds the combination.
        if (error->error_code == BadAccess)
            failed_ = true;
        return 0;
    }

    Display* display_;
    // Static because an Xlib error handler gets no user data through which it could reach the
    // object.
    static bool failed_;
};
bool OtherClient::failed_ = false;

// The client data is the address of an int, which has to stay valid for as long as the widget can
// call back.
void countCall(Widget, XtPointer counter, XtPointer)
{
    ++*static_cast<int*>(counter);
}

// A shell with a form and two push buttons, each counting its activations in its own member.
// GoogleTest builds a new fixture for each test, so the counters start at 0. Tests that press keys
// register their accelerators first, then show the shell and move the pointer into it.
class RwAcceleratorShell : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell = RwTest::createShell("accelShell", 200, 100);
        form = RwCreateManagedWidget(XmCreateForm, shell, "form");
        first = RwCreateButton(form, "first", "First", countCall, &firstCalls, 0,
                               XmCreatePushButton, XmNactivateCallback);
        second = RwCreateButton(form, "second", "Second", countCall, &secondCalls, 0,
                                XmCreatePushButton, XmNactivateCallback);
    }
    void TearDown() override
    {
        // A test that destroys the shell itself sets the member to null, which keeps it from being
        // destroyed twice.
        if (shell != nullptr)
            XtDestroyWidget(shell);
        RwTest::runUntilIdle();
    }

    Widget shell = nullptr;
    Widget form = nullptr;
    Widget first = nullptr;
    Widget second = nullptr;
    int firstCalls = 0;
    int secondCalls = 0;
};

TEST_F(RwAcceleratorShell, TheShellHoldsTheKeyUnderEveryLockCombination)
{
    _addAccelerator(first, "Ctrl<Key>e");
    RwTest::show(shell);
    const RwAccelShellRecord* record = RwAccelShellRecordOf(shell);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->tag, RwAccelShellRecord::kTag);
    ASSERT_EQ(record->entries.size(), 1u);
    EXPECT_TRUE(record->entries[0].grabbed);
    EXPECT_EQ(record->entries[0].mask, ShiftMask | ControlMask | Mod1Mask);
    // The count is by accelerator, not by server grab: it is 1 here although the loop below finds
    // the key taken under all the lock combinations.
    EXPECT_EQ(record->grabCount, 1);

    OtherClient other;
    std::vector<unsigned> combinations = other.lockCombinations(ControlMask);
    EXPECT_NE(combinations[1], combinations[0]);  // the server has a Num Lock modifier
    EXPECT_NE(combinations[4], combinations[0]);  // and a Caps Lock one
    for (unsigned modifiers : combinations)
        EXPECT_FALSE(other.canGrab(XtWindow(shell), XK_e, modifiers)) << modifiers;
    // The counterproof: another modifier set and another key are free, so the refusals above come
    // from this one accelerator and not from grabs in general failing.
    EXPECT_TRUE(other.canGrab(XtWindow(shell), XK_e, ShiftMask | ControlMask));
    EXPECT_TRUE(other.canGrab(XtWindow(shell), XK_f, ControlMask));
}

TEST_F(RwAcceleratorShell, KeyPressesActivateWhateverLocksAreOn)
{
    _addAccelerator(first, "Ctrl<Key>e");
    RwTest::show(shell);
    // While the focus follows the pointer, a passive key grab takes effect only if the pointer is
    // inside the grabbing window, so it is moved there before keys are pressed.
    RwTest::movePointer(form, 5, 5);
    RwTest::pressKey(XK_e, {XK_Control_L});
    EXPECT_EQ(firstCalls, 1);
    RwTest::pressKey(XK_e);
    RwTest::pressKey(XK_e, {XK_Control_L, XK_Shift_L});
    EXPECT_EQ(firstCalls, 1);  // other modifiers are another key

    RwTest::tapKey(XK_Caps_Lock);
    RwTest::tapKey(XK_Num_Lock);
    RwTest::pressKey(XK_e, {XK_Control_L});
    // Lock keys toggle state in the server, which outlives the test; a second tap of each turns
    // them off again for the tests that follow.
    RwTest::tapKey(XK_Caps_Lock);
    RwTest::tapKey(XK_Num_Lock);
    EXPECT_EQ(firstCalls, 2);
}

// Both buttons register F2 and the one registered first gets it. Once that button is insensitive
// the press is lost rather than passed on, so the counts stay at 1 and 0.
TEST_F(RwAcceleratorShell, OnlyTheFirstWidgetOfAKeyIsTried)
{
    _addAccelerator(first, "<Key>F2");
    _addAccelerator(second, "<Key>F2");
    RwTest::show(shell);
    RwTest::movePointer(form, 5, 5);
    RwTest::pressKey(XK_F2);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    XtSetSensitive(first, False);
    RwTest::pressKey(XK_F2);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);  // still only the first is considered
}

TEST_F(RwAcceleratorShell, RegisteringAgainMovesTheGrabToTheNewKey)
{
    _addAccelerator(first, "Ctrl<Key>e");
    _addAccelerator(first, "Alt<Key>q");
    RwTest::show(shell);
    const RwAccelShellRecord* record = RwAccelShellRecordOf(shell);
    ASSERT_NE(record, nullptr);
    // The second registration replaced the first one's entry instead of adding to it, so one
    // widget has at most one accelerator here.
    EXPECT_EQ(record->entries.size(), 1u);
    EXPECT_EQ(record->grabCount, 1);
    OtherClient other;
    EXPECT_TRUE(other.canGrab(XtWindow(shell), XK_e, ControlMask));
    EXPECT_FALSE(other.canGrab(XtWindow(shell), XK_q, Mod1Mask));
    RwTest::movePointer(form, 5, 5);
    RwTest::pressKey(XK_q, {XK_Alt_L});
    EXPECT_EQ(firstCalls, 1);
    // The shell is already shown at this point, so removing its last entry must both drop the
    // record and release the grab on the server, as the next two checks show.
    _addAccelerator(first, "");  // an empty key removes it
    EXPECT_EQ(RwAccelShellRecordOf(shell), nullptr);
    EXPECT_TRUE(other.canGrab(XtWindow(shell), XK_q, Mod1Mask));
}

TEST_F(RwAcceleratorShell, DestroyingTheLastWidgetDropsRecordAndGrabs)
{
    _addAccelerator(first, "Ctrl<Key>e");
    _addAccelerator(second, "Ctrl<Key>r");
    RwTest::show(shell);
    OtherClient other;
    XtDestroyWidget(first);
    RwTest::runUntilIdle();
    ASSERT_NE(RwAccelShellRecordOf(shell), nullptr);
    // The first button's key is released as soon as the button is gone, although the record lives
    // on for the second.
    EXPECT_TRUE(other.canGrab(XtWindow(shell), XK_e, ControlMask));
    EXPECT_FALSE(other.canGrab(XtWindow(shell), XK_r, ControlMask));
    XtDestroyWidget(second);
    RwTest::runUntilIdle();
    EXPECT_EQ(RwAccelShellRecordOf(shell), nullptr);
    // Goes through the lock combinations again, since a release that missed one of them would
    // leave the key partly held.
    for (unsigned modifiers : other.lockCombinations(ControlMask))
        EXPECT_TRUE(other.canGrab(XtWindow(shell), XK_r, modifiers));
    // Destroying the shell after its record has gone must work too.
    XtDestroyWidget(shell);
    RwTest::runUntilIdle();
    shell = nullptr;
}

// Each press has to flip the toggle and run its value-changed callback, as a click would: two
// presses report 1, then 0, and leave the button off.
TEST_F(RwAcceleratorShell, ToggleButtonsFlipAndReport)
{
    Widget toggle = RwCreateManagedWidget(XmCreateToggleButton, form, "toggle");
    std::vector<int> states;
    // A lambda without captures converts to the plain function pointer Xt wants, so the vector
    // travels as client data.
    XtAddCallback(
        toggle, XmNvalueChangedCallback,
        [](Widget, XtPointer data, XtPointer call) {
            static_cast<std::vector<int>*>(data)->push_back(
                static_cast<XmToggleButtonCallbackStruct*>(call)->set);
        },
        &states);
    _addAccelerator(toggle, "<Key>F3");
    RwTest::show(shell);
    RwTest::movePointer(form, 5, 5);
    RwTest::pressKey(XK_F3);
    RwTest::pressKey(XK_F3);
    EXPECT_EQ(states, (std::vector<int>{1, 0}));
    EXPECT_FALSE(XmToggleButtonGetState(toggle));
}

TEST_F(RwAcceleratorShell, PulldownItemsUseMotifsOwnAccelerator)
{
    // A shell lays out one managed child, so the form makes way for the menu bar.
    XtUnmanageChild(form);
    Widget bar = RwCreateManagedWidget(XmCreateMenuBar, shell, "bar");
    Widget pulldown = RwCreateMenu(bar, "edit", "Edit", 0);
    int undone = 0;
    Widget undo = RwCreateButton(pulldown, "undoButton", "Undo", countCall, &undone, 0,
                                 XmCreatePushButton, XmNactivateCallback);
    _addAccelerator(undo, "Ctrl<Key>z");
    String accelerator = nullptr;
    XtVaGetValues(undo, XmNaccelerator, &accelerator, nullptr);
    ASSERT_NE(accelerator, nullptr);
    EXPECT_STREQ(accelerator, "Ctrl<Key>z");
    const RwAccelShellRecord* record = RwAccelShellRecordOf(shell);
    ASSERT_NE(record, nullptr);
    // The item still gets an entry in the record, but without a grab; its key goes into
    // XmNaccelerator for Motif to handle.
    ASSERT_EQ(record->entries.size(), 1u);
    EXPECT_FALSE(record->entries[0].grabbed);
    EXPECT_EQ(record->grabCount, 0);
    RwTest::show(shell);
    RwTest::movePointer(bar, 5, 5);
    RwTest::pressKey(XK_z, {XK_Control_L});
    EXPECT_EQ(undone, 1);  // Motif serves it
    RwRemoveAccelerator(undo);
    XtVaGetValues(undo, XmNaccelerator, &accelerator, nullptr);
    // Either form counts as no accelerator, so the test doesn't depend on which of the two Motif
    // hands back.
    EXPECT_TRUE(accelerator == nullptr || accelerator[0] == '\0');
}

// What decides is the item's parent: a child of the form or of a popup menu is grabbed, one of a
// pulldown or a plain row-column is only recorded. The cases share F6 and one shell, so they
// depend on each item being destroyed before the next.
TEST_F(RwAcceleratorShell, OnlyPopupMenuItemsAmongRowColumnChildrenAreGrabbed)
{
    Widget bar = RwCreateManagedWidget(XmCreateMenuBar, form, "bar");
    Widget pulldown = RwCreateMenu(bar, "view", "View", 0);
    Widget popup = RwCreateWidget(XmCreatePopupMenu, form, "popup");
    Widget column = RwCreateManagedWidget(XmCreateRowColumn, form, "column");
    const struct {
        const char* what;
        Widget parent;
        bool grabbed;
    } cases[] = {
        {"form", form, true},
        {"popup menu", popup, true},
        {"pulldown", pulldown, false},
        {"row-column outside menus", column, false},
    };
    for (const auto& c : cases) {
        Widget item = RwCreateManagedWidget(XmCreatePushButton, c.parent, "item");
        _addAccelerator(item, "<Key>F6");
        const RwAccelShellRecord* record = RwAccelShellRecordOf(shell);
        ASSERT_NE(record, nullptr) << c.what;
        ASSERT_EQ(record->entries.size(), 1u);
        EXPECT_EQ(record->entries[0].grabbed, c.grabbed) << c.what;
        EXPECT_EQ(record->grabCount, c.grabbed ? 1 : 0) << c.what;
        // Takes the only entry with it, and so the record; the next case then starts from an empty
        // shell and can expect exactly one entry.
        XtDestroyWidget(item);
        EXPECT_EQ(RwAccelShellRecordOf(shell), nullptr) << c.what;
    }
}

TEST_F(RwAcceleratorShell, TheFilterDecidesOverActivation)
{
    // Static so that the filter, a lambda without captures, can reach both variables.
    static int asked = 0;
    static bool allow = false;
    RwSetAcceleratorFilter(
        [](Widget, KeySym keysym, int, int mask, XtPointer) {
            ++asked;
            EXPECT_EQ(keysym, static_cast<KeySym>(XK_F4));
            EXPECT_EQ(mask, ShiftMask | ControlMask | Mod1Mask);
            return allow;
        },
        nullptr);
    _addAccelerator(first, "<Key>F4");
    RwTest::show(shell);
    RwTest::movePointer(form, 5, 5);
    RwTest::pressKey(XK_F4);
    EXPECT_EQ(firstCalls, 0);
    // Shows that the press did reach the filter; without it, a key that never arrived would also
    // leave firstCalls at 0.
    EXPECT_GT(asked, 0);
    allow = true;
    RwTest::pressKey(XK_F4);
    EXPECT_EQ(firstCalls, 1);
    // The filter belongs to no shell, so one left in place would go on checking the keys of later
    // tests against F4.
    RwSetAcceleratorFilter(nullptr, nullptr);
}

std::vector<std::string> logMessages(const std::string& path)
{
    std::vector<std::string> messages;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Cuts at the first ") " and skips its two characters: "(t) text" has end 2 and gives
        // "text". A line without it is kept whole.
        size_t end = line.find(") ");  // after the time stamp
        messages.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return messages;
}

// Calls with a null widget, or with one whose shell has no record, must return quietly to the
// caller and leave their trace in the log, whose lines are compared in order.
TEST(RwAcceleratorWithoutShell, RefusalsGoToTheDebugLog)
{
    char dir[] = "/tmp/rwaccel.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/debug.log";
    // The name has to be set before the log file is created, so that the messages land in this
    // test's own directory.
    RtLogSetFileName(path.c_str());
    ASSERT_TRUE(RtLogCreateFile());

    EXPECT_EQ(topManager(nullptr), nullptr);
    EXPECT_FALSE(_removeAccelerator(nullptr));
    _updateGrabs(nullptr);
    RwRemoveAccelerator(nullptr);  // quiet without the debug flag
    RwSetAccelDebug(true);
    Widget orphan = XtVaAppCreateShell("orphan", "StageMap", applicationShellWidgetClass,
                                       RwTest::display(), nullptr);
    Widget form = RwCreateWidget(XmCreateForm, orphan, "lonely");
    RwRemoveAccelerator(form);  // a shell without a record
    RwSetAccelDebug(false);
    // The seven lines follow the calls: one from topManager, two from _removeAccelerator, which
    // asks topManager first, one from _updateGrabs, two from RwRemoveAccelerator on null, and the
    // last from the lonely form. Only that last one needs the debug flag.
    EXPECT_EQ(logMessages(path),
              (std::vector<std::string>{"topManager: w=null", "topManager: w=null",
                                        "_removeAccelerator: no shell", "_updateGrabs: no shell",
                                        "topManager: w=null", "_removeAccelerator: no shell",
                                        "accel: Unable to remove accelerator from lonely."}));
    XtDestroyWidget(orphan);
    // The directory has to be empty before rmdir can remove it.
    std::remove(path.c_str());
    rmdir(dir);
}

}  // namespace
