// Program tests: the X side of driving a program under test on the private
// server of scripts/with-xvfb.sh, over Xlib, XTest and XFixes. It finds the
// program's top-level windows, gives them the focus (the server has no
// window manager), sends real pointer and key input through the server,
// takes screenshots, reads the PRIMARY selection, asks a window to close and
// reads the pointer's cursor image. Waits are bounded; X errors of a window
// that went away are counted, never fatal.
#ifndef TEST_DISPLAY_H
#define TEST_DISPLAY_H

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/tests/TestImage.h"

struct TestCursor {
    int width, height;
    int xHot, yHot;
    unsigned long serial;
    std::string name;  // empty for an unnamed cursor
    TestImage image;   // the colours, alpha left out
    std::vector<uint32_t> argb;
};

class TestDisplay
{
public:
    TestDisplay();
    ~TestDisplay();
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    // Opens $DISPLAY; false with the reason in error() when the server or
    // its XTest or XFixes extension is missing.
    bool open();
    Display* display() const { return m_display; }
    const std::string& error() const { return m_error; }
    int screenWidth() const;
    int screenHeight() const;

    // A top-level window whose WM_NAME (or _NET_WM_NAME) or WM_CLASS name
    // or class equals text, viewable and drawn: two screenshots in a row
    // alike. 0 when none is within timeoutMs.
    Window waitForWindowByName(const std::string& title, int timeoutMs = 10000);
    Window waitForWindowByClass(const std::string& className, int timeoutMs = 10000);
    std::string windowName(Window window);
    bool isViewable(Window window);
    // The window's place on the screen; false when it is gone.
    bool windowRect(Window window, TestRect& rect);

    // Input focus on the window, and waits until the server has it.
    bool focus(Window window);
    // Pointer input at window coordinates; button 1 left, 2 middle, 3 right.
    bool movePointer(Window window, int x, int y);
    bool click(Window window, int x, int y, int button = 1);
    // Press and release where the pointer is, sent in one go: the program
    // may see both before it has handled the press.
    bool quickClick(int button = 1);
    bool press(int button);
    bool release(int button);
    // Press at the start, moves in steps, release at the end.
    bool drag(Window window, int x0, int y0, int x1, int y1, int button = 1, int steps = 10);
    // One motion of a held button, with time after the press and after the
    // motion for the program to take each in before the next.
    bool slowDrag(Window window, int x0, int y0, int x1, int y1, int button = 1);
    // Keys as "Return", "a", "ctrl+shift+z", "alt+F4": modifiers ctrl,
    // shift, alt and super before a key named as XStringToKeysym knows it.
    bool key(const std::string& combination);
    // Each character as typed, with Shift where the keyboard needs it; '\n'
    // is Return and '\t' Tab. Characters without a key get a spare one.
    bool type(const std::string& text);

    // The screen as seen, whole or a window's part of it.
    TestImage screenshot();
    TestImage screenshot(Window window);

    // The PRIMARY selection as text; false when nobody owns it or the owner
    // does not answer within timeoutMs.
    bool primarySelection(std::string& text, int timeoutMs = 5000);
    // A WM_DELETE_WINDOW message, as a window manager's close button sends;
    // false when the window does not take part in that protocol.
    bool sendDeleteWindow(Window window);
    // The cursor shown at the pointer now.
    bool cursor(TestCursor& cursor);

    // Our requests go on running while another client grabs the server (as
    // a user's real input is never held back); true once the server took it.
    bool setGrabControl(bool impervious);
    // Whether another, ordinary client gets a round trip answered within
    // timeoutMs: false while some client holds the server grab. A child
    // process asks, so this never hangs itself.
    bool serverAnswers(int timeoutMs = 2000);
    // Whether another client holds an active pointer grab now. Found by
    // grabbing the pointer ourselves a moment, so call it between actions.
    bool pointerGrabbedElsewhere();
    // The same for the keyboard.
    bool keyboardGrabbedElsewhere();
    // The viewable children of the window, bottom to top.
    std::vector<Window> viewableChildren(Window window);
    // The viewable children of the root, override-redirect ones included,
    // bottom to top.
    std::vector<Window> topLevelWindows();
    // Every viewable window inside top at any depth, parents first.
    std::vector<Window> descendants(Window top);
    // Lets go of every pointer button the server has down.
    bool releaseAllButtons();

    // X errors seen so far.
    int errorCount() const;

private:
    Window waitForWindow(const std::string& text, bool byClass, int timeoutMs);
    bool matches(Window window, const std::string& text, bool byClass);
    bool sync();
    bool keysymKey(unsigned long keysym, unsigned modifiers);
    bool fakeKey(unsigned keycode, bool down);

    Display* m_display;
    Window m_selectionWindow;
    std::string m_error;
};

#endif
