// Motif test support: one Xt application per test process on the private X
// server of scripts/with-xvfb.sh (display opened as class "StageMap"), real
// pointer and key input through the XTest extension, the event loop run until
// idle, and standard error captured around a call.
#ifndef RW_TEST_APP_H
#define RW_TEST_APP_H

#include <Xm/Form.h>
#include <Xm/Xm.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace RwTest {

XtAppContext app();
Display* display();
// The application's top-level shell, never realized.
Widget topLevel();

// A top-level shell of the given size for one test; realize it with show.
Widget createShell(const char* name, int width, int height);
// Realizes the shell, waits until its window is viewable and the loop idle.
void show(Widget shell);

// Dispatches until nothing is pending after a round trip to the server.
void runUntilIdle();
// Dispatches for the given time (timeouts included).
void runFor(int milliseconds);
// Runs until the predicate holds or the time is up; its last answer.
bool runUntil(const std::function<bool()>& done, int milliseconds = 2000);

// Root position of a point of a widget's window.
void rootPosition(Widget w, int x, int y, int* rootX, int* rootY);
// Pointer moves in root coordinates or relative to a widget.
void movePointerTo(int rootX, int rootY);
void movePointer(Widget w, int x, int y);
void pressButton(unsigned button);
void releaseButton(unsigned button);
void click(Widget w, int x, int y, unsigned button = 1);
// Presses the modifiers, taps the key, releases the modifiers.
void pressKey(KeySym key, std::initializer_list<KeySym> modifiers = {});
// One press and release of a key (Caps Lock and Num Lock toggle so).
void tapKey(KeySym key);
// Taps the keys of the text one by one into the focused widget.
void typeText(const std::string& text);

// Queues an X event, so that a loop blocked in XtAppNextEvent looks again.
void wakeUp();
// Sets *flag to value from a timed event after the given time, then wakes
// the loop.
void setFlagAfter(int milliseconds, int* flag, int value);

// The first managed widget of that name at or below root (popup shells
// included), null when none.
Widget findManaged(Widget root, const char* name);
// Once a managed widget of that name below root has a viewable window (the
// look runs from a timed event, so it works inside a modal wait), runs act
// on it, then wakes the loop. Aborts the test when none shows in time.
void whenShown(Widget root, const char* name, const std::function<void(Widget)>& act,
               int milliseconds = 5000);
// A real click in the middle of the widget.
void clickCentre(Widget w);
// The window manager's close request (WM_DELETE_WINDOW) to a shell.
void sendDeleteWindow(Widget shell);
// The text of a label, or of a message box's message.
std::string labelText(Widget label);
// The title of a dialog's shell (its XmNdialogTitle).
std::string dialogTitle(Widget dialog);

// What the call wrote to standard error (and, with stdout, to standard output).
std::string captureStderr(const std::function<void()>& call);
std::string captureStdout(const std::function<void()>& call);

// Pixels of a widget's window as 0xRRGGBB, row by row.
std::vector<unsigned long> windowPixels(Widget w);

// A shown 300 x 200 shell holding a form, destroyed after each test.
class ShellFormTest : public ::testing::Test
{
protected:
    explicit ShellFormTest(const char* shellName) : shellName_(shellName) {}
    void SetUp() override
    {
        shell = createShell(shellName_, 300, 200);
        form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, nullptr);
        show(shell);
    }
    void TearDown() override
    {
        XtDestroyWidget(shell);
        runUntilIdle();
    }

    Widget shell = nullptr;
    Widget form = nullptr;

private:
    const char* shellName_;
};

}  // namespace RwTest

#endif
