/*
 * Gives the widget tests one shared Xt application, and helpers that fake user input and read back
 * what is on screen. The connection is opened on first use and kept in file-level variables that
 * the other functions share. Input goes through the XTest extension, so the server delivers it
 * like real input, and the input helpers then run the event loop until it is quiet. Timers with a
 * wake-up event let a test act while other code runs its own event loop.
 */
#include <gtest/gtest.h>

#include "motif/widgets/tests/RwTestApp.h"

#include <X11/IntrinsicP.h>
#include <X11/CompositeP.h>
#include <X11/Shell.h>
#include <Xm/MessageB.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "motif/widgets/RwTimedEvent.h"
#include "motif/widgets/RwXmStr.h"

// Motif's labels keep the accelerator texts they are given past their end,
// allocated through Xt.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this function up by its C name at run time; each line drops the leaks
    // whose allocation stack passes through that library.
    return "leak:libXm.so\nleak:libXt.so\n";
}

namespace RwTest {

namespace {

XtAppContext gApp = nullptr;
Display* gDisplay = nullptr;
Widget gTopLevel = nullptr;

// Does nothing once the top-level shell exists, so callers may call it freely. Without a display
// or XTest no test could run, so it aborts rather than returning an error.
void open()
{
    if (gTopLevel != nullptr)
        return;
    // Xt takes argc and argv by pointer and may rewrite them, hence the writable storage instead
    // of literals.
    static int argc = 1;
    static char name[] = "rwtest";
    static char* argv[] = {name, nullptr};
    gTopLevel = XtOpenApplication(&gApp, "StageMap", nullptr, 0, &argc, argv, nullptr,
                                  applicationShellWidgetClass, nullptr, 0);
    if (gTopLevel == nullptr) {
        std::fprintf(stderr, "Cannot open the display\n");
        std::abort();
    }
    gDisplay = XtDisplay(gTopLevel);
    int event, error, major, minor;
    if (!XTestQueryExtension(gDisplay, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "The X server lacks the XTest extension\n");
        std::abort();
    }
}

// Redirects the descriptor itself, so output that bypasses the stream is caught too. The first
// flush sends older buffered text to its old target; the second pushes the call's own text into
// the file before the descriptor is restored. A file, unlike a pipe, cannot fill up and block the
// call.
std::string capture(int fd, FILE* stream, const std::function<void()>& call)
{
    std::fflush(stream);
    char path[] = "/tmp/rwtest-capture.XXXXXX";
    int file = mkstemp(path);
    int saved = dup(fd);
    dup2(file, fd);
    call();
    std::fflush(stream);
    dup2(saved, fd);
    close(saved);
    std::string text;
    // The duplicated descriptor shares its offset with file, so after the writes it stands at the
    // end and must be rewound.
    lseek(file, 0, SEEK_SET);
    char buffer[4096];
    ssize_t n;
    while ((n = read(file, buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(file);
    unlink(path);
    return text;
}

// XtAppNextEvent runs timeouts while it waits and returns only with an X
// event: a loop that waits for a flag set by a timeout needs one to follow.
void wakeLoop()
{
    // Created once and never mapped. An event sent with an empty mask goes to the client that
    // created the window, so this one comes back to the program itself.
    static Window window = None;
    if (window == None)
        window = XCreateSimpleWindow(gDisplay, DefaultRootWindow(gDisplay), 0, 0, 1, 1, 0, 0, 0);
    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.format = 32;
    event.xclient.message_type = XA_INTEGER;
    XSendEvent(gDisplay, window, False, 0, &event);
    XFlush(gDisplay);
}

// Owns the pair made by setFlagAfter and frees it. The flag is set before the wake-up, so the loop
// that wakes sees the new value.
void flagTimeout(RtTimedEvent* event, void*)
{
    std::pair<int*, int>* target = static_cast<std::pair<int*, int>*>(event->userData);
    *target->first = target->second;
    delete target;
    wakeLoop();
}

}  // namespace

XtAppContext app()
{
    open();
    return gApp;
}

Display* display()
{
    open();
    return gDisplay;
}

Widget topLevel()
{
    open();
    return gTopLevel;
}

// The shell is not realized yet; widgets are usually added first and show() then realizes and maps
// it.
Widget createShell(const char* name, int width, int height)
{
    open();
    return XtVaAppCreateShell(name, "StageMap", topLevelShellWidgetClass, gDisplay, XmNwidth,
                              width, XmNheight, height, XmNx, 0, XmNy, 0, nullptr);
}

void show(Widget shell)
{
    XtRealizeWidget(shell);
    XtMapWidget(shell);
    // Mapping is asynchronous, so the window's state is polled. Before it is viewable, input sent
    // to it would go elsewhere.
    runUntil([shell] {
        XWindowAttributes attributes;
        return XGetWindowAttributes(gDisplay, XtWindow(shell), &attributes)
               && attributes.map_state == IsViewable;
    });
    runUntilIdle();
}

// Idle means three polls in a row with nothing pending, 2 ms apart; any event handled starts the
// count again. XSync first makes the server process the requests, so the events they cause are
// seen. A timer due in 50 ms is not waited for; use runFor or runUntil for that.
void runUntilIdle()
{
    open();
    for (int quiet = 0; quiet < 3;) {
        XSync(gDisplay, False);
        if (XtAppPending(gApp)) {
            XtAppProcessEvent(gApp, XtIMAll);
            quiet = 0;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++quiet;
        }
    }
}

void runFor(int milliseconds)
{
    open();
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        XSync(gDisplay, False);
        if (XtAppPending(gApp))
            XtAppProcessEvent(gApp, XtIMAll);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Returns true as soon as done() holds, even without handling an event, and asks it once more when
// the time is up. XtAppProcessEvent is called only with something pending, as it would otherwise
// block past the deadline.
bool runUntil(const std::function<bool()>& done, int milliseconds)
{
    open();
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        XSync(gDisplay, False);
        if (XtAppPending(gApp))
            XtAppProcessEvent(gApp, XtIMAll);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void rootPosition(Widget w, int x, int y, int* rootX, int* rootY)
{
    // A gadget draws in its parent's window at its own position.
    if (!XtIsWidget(w)) {
        Position gx = 0, gy = 0;
        XtVaGetValues(w, XmNx, &gx, XmNy, &gy, nullptr);
        // A point (3, 4) in a gadget at (10, 20) becomes (13, 24) in the parent; the recursion
        // stops at the first real widget.
        rootPosition(XtParent(w), x + gx, y + gy, rootX, rootY);
        return;
    }
    Window child = None;
    XTranslateCoordinates(gDisplay, XtWindow(w), DefaultRootWindow(gDisplay), x, y, rootX, rootY,
                          &child);
}

void movePointerTo(int rootX, int rootY)
{
    XTestFakeMotionEvent(display(), DefaultScreen(gDisplay), rootX, rootY, CurrentTime);
    XSync(gDisplay, False);
    runUntilIdle();
}

void movePointer(Widget w, int x, int y)
{
    int rx = 0, ry = 0;
    rootPosition(w, x, y, &rx, &ry);
    movePointerTo(rx, ry);
}

// The button goes down wherever the pointer is, so move the pointer first. It stays down until
// releaseButton.
void pressButton(unsigned button)
{
    XTestFakeButtonEvent(display(), button, True, CurrentTime);
    XSync(gDisplay, False);
    runUntilIdle();
}

void releaseButton(unsigned button)
{
    XTestFakeButtonEvent(display(), button, False, CurrentTime);
    XSync(gDisplay, False);
    runUntilIdle();
}

void click(Widget w, int x, int y, unsigned button)
{
    movePointer(w, x, y);
    pressButton(button);
    releaseButton(button);
}

void pressKey(KeySym key, std::initializer_list<KeySym> modifiers)
{
    Display* d = display();
    for (KeySym m : modifiers)
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, m), True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, key), True, CurrentTime);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, key), False, CurrentTime);
    // Modifiers are released in reverse order: with Control and Shift given, Shift goes up first.
    // All must go up, as the server keeps the key state for later input.
    for (auto m = modifiers.end(); m != modifiers.begin();) {
        --m;
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, *m), False, CurrentTime);
    }
    XSync(d, False);
    runUntilIdle();
}

void tapKey(KeySym key)
{
    pressKey(key);
}

void typeText(const std::string& text)
{
    for (char c : text) {
        KeySym sym = NoSymbol;
        if (c == ' ')
            sym = XK_space;
        else if (c == '-')
            sym = XK_minus;
        else if (c == '.')
            sym = XK_period;
        else {
            // Letters and digits are their own keysym names; the characters handled above are not,
            // as the name of - is minus.
            const char name[2] = {c, 0};
            sym = XStringToKeysym(name);
        }
        tapKey(sym);
    }
}

void wakeUp()
{
    open();
    wakeLoop();
}

// The flag must still exist when the timer fires, as only its address is kept.
void setFlagAfter(int milliseconds, int* flag, int value)
{
    RwAddTimedEvent(app(), static_cast<uint64_t>(milliseconds), flagTimeout,
                    new std::pair<int*, int>(flag, value));
}

// Searches depth first, popups before children, and returns the first match. An unmanaged widget
// with the right name is passed over, but its descendants are still searched. A null root gives
// null, as does a name not found.
Widget findManaged(Widget root, const char* name)
{
    if (root == nullptr)
        return nullptr;
    if (std::strcmp(XtName(root), name) == 0 && XtIsManaged(root))
        return root;
    // Gadgets have no popups.
    for (Cardinal i = 0; XtIsWidget(root) && i < root->core.num_popups; ++i) {
        if (Widget found = findManaged(root->core.popup_list[i], name))
            return found;
    }
    if (XtIsComposite(root)) {
        CompositeWidget composite = reinterpret_cast<CompositeWidget>(root);
        for (Cardinal i = 0; i < composite->composite.num_children; ++i) {
            if (Widget found = findManaged(composite->composite.children[i], name))
                return found;
        }
    }
    return nullptr;
}

namespace {

// Allocated by whenShown and passed from one timeout to the next; watchShown deletes it after act
// has run.
struct ShownWatch {
    Widget root;
    std::string name;
    std::function<void(Widget)> act;
    int triesLeft;
};

bool isViewable(Widget w)
{
    XWindowAttributes attributes;
    // Before it is realized the widget has no window to query, so that test comes first.
    return XtIsRealized(w) && XGetWindowAttributes(gDisplay, XtWindow(w), &attributes)
           && attributes.map_state == IsViewable;
}

// Xt timeouts fire once, so each unsuccessful look arms the next one, 10 ms later. It works inside
// any loop that dispatches this application's timeouts, even while the test is held in a nested
// one.
void watchShown(XtPointer closure, XtIntervalId*)
{
    ShownWatch* watch = static_cast<ShownWatch*>(closure);
    Widget w = findManaged(watch->root, watch->name.c_str());
    if (w != nullptr && isViewable(w)) {
        runUntilIdle();
        watch->act(w);
        delete watch;
        // The act may have changed what a waiting loop tests; the event makes that loop look
        // again.
        wakeLoop();
        return;
    }
    // Aborts because a test held in a nested loop would otherwise hang for ever.
    if (--watch->triesLeft <= 0) {
        std::fprintf(stderr, "Nothing named %s was shown\n", watch->name.c_str());
        std::abort();
    }
    XtAppAddTimeOut(gApp, 10, watchShown, watch);
}

}  // namespace

void whenShown(Widget root, const char* name, const std::function<void(Widget)>& act,
               int milliseconds)
{
    open();
    XtAppAddTimeOut(gApp, 10, watchShown,
                    new ShownWatch{root, name, act, milliseconds / 10 + 1});
}

void clickCentre(Widget w)
{
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    click(w, width / 2, height / 2);
}

// Imitates a window manager's close request, so none need be running. The shell must be realized,
// since the message is sent to its window.
void sendDeleteWindow(Widget shell)
{
    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = XtWindow(shell);
    event.xclient.format = 32;
    event.xclient.message_type = XInternAtom(gDisplay, "WM_PROTOCOLS", False);
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(gDisplay, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(gDisplay, XtWindow(shell), False, NoEventMask, &event);
    XSync(gDisplay, False);
    runUntilIdle();
}

std::string labelText(Widget label)
{
    XmString string = nullptr;
    // A message box holds its text in another resource than a label. Either way the string
    // received is a copy that is freed here, and an absent text gives an empty string.
    XtVaGetValues(label, XmIsMessageBox(label) ? XmNmessageString : XmNlabelString, &string,
                  nullptr);
    const RwXmStr text(string);
    XmStringFree(string);
    const std::string result = text.toStr().isNull() ? "" : text.toStr().c_str();
    return result;
}

std::string dialogTitle(Widget dialog)
{
    XmString title = nullptr;
    XtVaGetValues(dialog, XmNdialogTitle, &title, nullptr);
    char* text = nullptr;
    std::string result;
    // Takes the first segment with the default tag only. On failure text stays null, which XtFree
    // accepts, and the result is empty.
    if (title != nullptr && XmStringGetLtoR(title, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text))
        result = text;
    XtFree(text);
    XmStringFree(title);
    return result;
}

std::string captureStderr(const std::function<void()>& call)
{
    return capture(2, stderr, call);
}

std::string captureStdout(const std::function<void()>& call)
{
    return capture(1, stdout, call);
}

// Returns the pixels row by row, top left first, or an empty vector if the image cannot be read.
// The window must be viewable for XGetImage. The mask drops all above the lower 24 bits, so an
// unused or alpha byte does not disturb comparisons.
std::vector<unsigned long> windowPixels(Widget w)
{
    runUntilIdle();
    XWindowAttributes attributes;
    XGetWindowAttributes(gDisplay, XtWindow(w), &attributes);
    XImage* image = XGetImage(gDisplay, XtWindow(w), 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    std::vector<unsigned long> pixels;
    if (image == nullptr)
        return pixels;
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
            pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

}  // namespace RwTest
