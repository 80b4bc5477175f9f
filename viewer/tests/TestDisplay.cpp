/*
 * Plays the user on an X server: it finds windows, fakes pointer and keyboard input through XTest,
 * and reads back pictures, the selection and the cursor. open() must have succeeded first, since
 * the other calls use its one connection unchecked. Input is sent and then followed by sync(),
 * which waits for the server and compares the process-wide error count, so a false result means
 * that the server objected. Positions given relative to a window pass through windowRect() to
 * become screen positions, and the screenshots use the same rectangle to cut their part out of the
 * screen.
 */
#include "viewer/tests/TestDisplay.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

#include "viewer/tests/TestProgram.h"

namespace {

// Xlib has one error handler per process, so this count is shared by every TestDisplay and just
// grows; callers compare it before and after.
int xErrors = 0;

// Xlib's default handler ends the process, which a window closing between two requests would be
// enough to trigger. Xlib ignores the return value.
int countError(Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}

// The shift that turns a channel mask's lowest bit into bit 0, and its width.
void maskShape(unsigned long mask, int& shift, int& bits)
{
    shift = bits = 0;
    // A zero mask would keep the first loop below running forever.
    if (!mask)
        return;
    // For the mask 0xF800 this loop counts a shift of 11 and the next one a width of 5.
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++bits;
    }
}

uint32_t channel(unsigned long pixel, int shift, int bits)
{
    if (bits == 0)
        return 0;
    const unsigned long v = (pixel >> shift) & ((1ul << bits) - 1);
    // Wide channels lose their low bits, narrow ones are stretched so that full stays full: of 5
    // bits, 31 gives 31 * 255 / 31 = 255 and 16 gives 131.
    return bits >= 8 ? uint32_t(v >> (bits - 8)) : uint32_t(v * 255 / ((1ul << bits) - 1));
}

// The image stays the caller's to destroy. The channel layout is taken from its masks, so 16-bit
// and 24-bit screens both end up as 0xRRGGBB.
TestImage fromXImage(XImage* x)
{
    TestImage image(x->width, x->height);
    int rs, rb, gs, gb, bs, bb;
    maskShape(x->red_mask, rs, rb);
    maskShape(x->green_mask, gs, gb);
    maskShape(x->blue_mask, bs, bb);
    for (int y = 0; y < x->height; ++y)
        for (int col = 0; col < x->width; ++col) {
            // XGetPixel takes care of the image's byte order and bits per pixel.
            const unsigned long p = XGetPixel(x, col, y);
            image.setPixel(col, y, channel(p, rs, rb) << 16 | channel(p, gs, gb) << 8 | channel(p, bs, bb));
        }
    return image;
}

// Code points of UTF-8 text; a byte that starts no valid sequence stands
// for itself.
std::vector<unsigned long> codePoints(const std::string& text)
{
    std::vector<unsigned long> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        // The lead byte tells how many bytes follow. A continuation byte in this place gets 0 and
        // so stands for itself.
        int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Bytes from 0xF8 up start no sequence but would pass the 0xE0 test above.
        if (c >= 0xF8)
            extra = 0;
        // The shifted mask drops the length bits: 0xC3 0xA9 starts as 0xC3 & 0x1F = 3, and the
        // next byte makes it 3 << 6 | 0x29 = 0xE9.
        unsigned long cp = extra ? c & (0x3F >> extra) : c;
        // A sequence cut off by the end of the text is invalid, and this keeps the loop below from
        // reading past it.
        bool valid = i + extra < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const unsigned char d = text[i + k];
            valid = (d & 0xC0) == 0x80;
            cp = cp << 6 | (d & 0x3F);
        }
        // Just the one byte is consumed, so decoding resumes at the very next one.
        if (!valid) {
            cp = c;
            extra = 0;
        }
        out.push_back(cp);
        i += 1 + extra;
    }
    return out;
}

} // namespace

TestDisplay::TestDisplay() : m_display(nullptr), m_selectionWindow(0) {}

// Closing the connection also destroys the selection window on the server, so that needs no call
// of its own.
TestDisplay::~TestDisplay()
{
    if (m_display)
        XCloseDisplay(m_display);
}

// Calling it again on an open display is harmless. After a failure m_error holds the reason and
// m_display is null, so it can be tried again.
bool TestDisplay::open()
{
    if (m_display)
        return true;
    XSetErrorHandler(countError);
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        m_error = "cannot open the display";
        return false;
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        m_error = "the server has no XTest extension";
    } else if (!XFixesQueryExtension(m_display, &event, &error)) {
        m_error = "the server has no XFixes extension";
    } else {
        // XFixes wants the client to announce its version before it makes other requests of the
        // extension.
        XFixesQueryVersion(m_display, &major, &minor);
        return true;
    }
    XCloseDisplay(m_display);
    m_display = nullptr;
    return false;
}

int TestDisplay::screenWidth() const
{
    return DisplayWidth(m_display, DefaultScreen(m_display));
}

int TestDisplay::screenHeight() const
{
    return DisplayHeight(m_display, DefaultScreen(m_display));
}

int TestDisplay::errorCount() const
{
    return xErrors;
}

// Errors arrive later than the request that caused them. XSync waits until the server has handled
// everything sent, so they are counted by then; an error still outstanding from an earlier request
// counts against this call too.
bool TestDisplay::sync()
{
    const int before = xErrors;
    XSync(m_display, False);
    return xErrors == before;
}

std::string TestDisplay::windowName(Window window)
{
    const Atom netName = XInternAtom(m_display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    // The length is in units of four bytes, so up to 16384 bytes of title are read. A property of
    // another type or format is ignored, and the older WM_NAME is tried below.
    if (XGetWindowProperty(m_display, window, netName, 0, 4096, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data && type == utf8 && format == 8)
        name.assign(reinterpret_cast<char*>(data), count);
    // Data may have been returned even when its type was wrong, so it is freed apart from the test
    // above.
    if (data)
        XFree(data);
    if (!name.empty())
        return name;
    char* fetched = nullptr;
    if (XFetchName(m_display, window, &fetched) && fetched) {
        name = fetched;
        XFree(fetched);
    }
    return name;
}

// Viewable means that the window and all its ancestors are mapped. For a window that has gone the
// query fails, which gives false and adds to the error count.
bool TestDisplay::isViewable(Window window)
{
    XWindowAttributes a;
    return XGetWindowAttributes(m_display, window, &a) && a.map_state == IsViewable;
}

// The text must match exactly. By class, either the instance name or the class name will do.
bool TestDisplay::matches(Window window, const std::string& text, bool byClass)
{
    if (!byClass)
        return windowName(window) == text;
    XClassHint hint = {nullptr, nullptr};
    if (!XGetClassHint(m_display, window, &hint))
        return false;
    const bool found = (hint.res_name && text == hint.res_name) || (hint.res_class && text == hint.res_class);
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return found;
}

// Returns a window once two looks in a row find the same one with the same picture, so that it has
// finished drawing. A window that keeps changing therefore runs into the timeout, which gives 0.
// Just the direct children of the root are searched.
Window TestDisplay::waitForWindow(const std::string& text, bool byClass, int timeoutMs)
{
    const long long end = TestNowMs() + timeoutMs;
    Window candidate = 0;
    TestImage last;
    for (;;) {
        Window found = 0;
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) {
            // Top first: the newest window of a program is the one shown.
            for (unsigned i = count; i-- > 0 && !found;)
                if (isViewable(children[i]) && matches(children[i], text, byClass))
                    found = children[i];
            if (children)
                XFree(children);
        }
        if (found) {
            TestImage shot = screenshot(found);
            // An empty picture, as from a window wholly off the screen, does not count as settled.
            if (found == candidate && !shot.isEmpty() && shot == last)
                return found;
            candidate = found;
            last = shot;
        } else {
            // A window that vanished must start over with two new looks.
            candidate = 0;
        }
        // Checked after the look, so even a timeout of 0 looks once.
        if (TestNowMs() >= end)
            return 0;
        // The longer pause gives a found window time to draw between two pictures; while
        // searching, the looks come faster.
        TestSleepMs(found ? 100 : 20);
    }
}

Window TestDisplay::waitForWindowByName(const std::string& title, int timeoutMs)
{
    return waitForWindow(title, false, timeoutMs);
}

Window TestDisplay::waitForWindowByClass(const std::string& className, int timeoutMs)
{
    return waitForWindow(className, true, timeoutMs);
}

bool TestDisplay::windowRect(Window window, TestRect& rect)
{
    XWindowAttributes a;
    Window child;
    int x = 0, y = 0;
    // The attributes give a position relative to the parent, so the window's own origin is
    // translated to the root instead. The size leaves out the border.
    if (!XGetWindowAttributes(m_display, window, &a) ||
        !XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
        return false;
    rect = {x, y, a.width, a.height};
    return true;
}

// The server refuses focus for a window that is not viewable, which sync() reports. The focus is
// then asked for again, because another client may have taken it meanwhile.
bool TestDisplay::focus(Window window)
{
    XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
    if (!sync())
        return false;
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focused, &revert);
    return focused == window;
}

// The rectangle is read anew at each call, so a window that has moved in between is still hit.
bool TestDisplay::movePointer(Window window, int x, int y)
{
    TestRect r;
    if (!windowRect(window, r))
        return false;
    // The last argument is a delay in milliseconds; CurrentTime is 0, so the event happens at
    // once.
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), r.x + x, r.y + y, CurrentTime);
    return sync();
}

bool TestDisplay::press(int button)
{
    XTestFakeButtonEvent(m_display, unsigned(button), True, CurrentTime);
    return sync();
}

bool TestDisplay::release(int button)
{
    XTestFakeButtonEvent(m_display, unsigned(button), False, CurrentTime);
    return sync();
}

// Stops at the first step that fails, so no button goes down when the window cannot be found.
bool TestDisplay::click(Window window, int x, int y, int button)
{
    return movePointer(window, x, y) && press(button) && release(button);
}

// Both events go out before a single sync, without a round trip between them, and land wherever
// the pointer is.
bool TestDisplay::quickClick(int button)
{
    XTestFakeButtonEvent(m_display, unsigned(button), True, CurrentTime);
    XTestFakeButtonEvent(m_display, unsigned(button), False, CurrentTime);
    return sync();
}

bool TestDisplay::drag(Window window, int x0, int y0, int x1, int y1, int button, int steps)
{
    if (!movePointer(window, x0, y0) || !press(button))
        return false;
    // At least one step, since the loop divides by this.
    steps = std::max(steps, 1);
    bool moved = true;
    for (int i = 1; i <= steps && moved; ++i) {
        TestSleepMs(5);
        // Multiplying before dividing makes the last step land exactly on the end: from 10 to 20
        // in 4 steps gives 12, 15, 17, 20.
        moved = movePointer(window, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    }
    // The release comes first in the expression, so a failed motion does not leave the button
    // down.
    return release(button) && moved;
}

// The pointer jumps in one motion; the pauses leave the program time to handle the press before it
// and the motion before the release.
bool TestDisplay::slowDrag(Window window, int x0, int y0, int x1, int y1, int button)
{
    if (!movePointer(window, x0, y0) || !press(button))
        return false;
    TestSleepMs(100);
    const bool moved = movePointer(window, x1, y1);
    TestSleepMs(300);
    return release(button) && moved;
}

bool TestDisplay::fakeKey(unsigned keycode, bool down)
{
    XTestFakeKeyEvent(m_display, keycode, down ? True : False, CurrentTime);
    return sync();
}

// Uses the key that carries the symbol, adding Shift if the symbol is on its shifted level, and
// otherwise lends the symbol to an unused key for the length of this call.
bool TestDisplay::keysymKey(unsigned long keysym, unsigned modifiers)
{
    // In the order of the modifier bits: 1 is Control, 2 Shift, 4 Alt and 8 Super.
    static const KeySym modifierKeys[] = {XK_Control_L, XK_Shift_L, XK_Alt_L, XK_Super_L};
    KeyCode code = XKeysymToKeycode(m_display, keysym);
    bool shifted = false, spare = false;
    if (code) {
        // The keycode found may carry the symbol at any level. The plain and the shifted level can
        // be reached here; anything else goes to a borrowed key.
        if (XkbKeycodeToKeysym(m_display, code, 0, 0) != keysym) {
            shifted = XkbKeycodeToKeysym(m_display, code, 0, 1) == keysym;
            if (!shifted)
                code = 0;
        }
    }
    if (!code) {
        // Borrow a key without symbols for this one.
        int low = 0, high = 0, per = 0;
        XDisplayKeycodes(m_display, &low, &high);
        KeySym* map = XGetKeyboardMapping(m_display, KeyCode(low), high - low + 1, &per);
        // The map holds per symbols for each keycode from low on. The search runs from the top
        // down and takes the first key whose symbols are all empty.
        for (int k = high; map && k >= low && !code; --k) {
            bool empty = true;
            for (int s = 0; s < per; ++s)
                empty = empty && map[(k - low) * per + s] == NoSymbol;
            if (empty)
                code = KeyCode(k);
        }
        if (map)
            XFree(map);
        // Without a free key the symbol cannot be typed on this keyboard.
        if (!code)
            return false;
        // The same symbol on both levels makes the result independent of Shift.
        KeySym both[2] = {KeySym(keysym), KeySym(keysym)};
        XChangeKeyboardMapping(m_display, code, 2, both, 1);
        sync();
        TestSleepMs(50);  // clients refresh their mapping first
        spare = true;
    }

    bool ok = true;
    for (int m = 0; m < 4; ++m)
        if (modifiers & (1u << m))
            ok = fakeKey(XKeysymToKeycode(m_display, modifierKeys[m]), true) && ok;
    const KeyCode shiftCode = XKeysymToKeycode(m_display, XK_Shift_L);
    // If the caller asked for Shift it is held already, and a second press and release would let
    // go of it too early.
    const bool addShift = shifted && !(modifiers & 2u);
    if (addShift)
        ok = fakeKey(shiftCode, true) && ok;
    ok = fakeKey(code, true) && ok;
    ok = fakeKey(code, false) && ok;
    if (addShift)
        ok = fakeKey(shiftCode, false) && ok;
    for (int m = 3; m >= 0; --m)
        if (modifiers & (1u << m))
            ok = fakeKey(XKeysymToKeycode(m_display, modifierKeys[m]), false) && ok;

    if (spare) {
        TestSleepMs(50);  // the client reads the key before its symbol goes
        KeySym none[2] = {NoSymbol, NoSymbol};
        // The key is emptied again, so a later call can borrow it for another symbol.
        XChangeKeyboardMapping(m_display, code, 2, none, 1);
        sync();
    }
    return ok;
}

// Takes names such as "ctrl+shift+a". Modifier names may be in either case, but the key name
// follows X's own spelling: "Return" works, "return" does not.
bool TestDisplay::key(const std::string& combination)
{
    // "ctrl++" and "+" name the plus key itself.
    std::string keyName = combination, modifierText;
    // A closing "++" cuts at the first of the two: "ctrl++" is cut at 4, leaving "ctrl" and "+".
    // Otherwise the last plus separates, so "ctrl+shift+a" leaves "ctrl+shift" and "a".
    const size_t cut = combination.size() >= 2 && combination.compare(combination.size() - 2, 2, "++") == 0
                           ? combination.size() - 2
                           : combination.find_last_of('+');
    if (combination != "+" && cut != std::string::npos) {
        keyName = combination.substr(cut + 1);
        modifierText = combination.substr(0, cut);
    }
    std::vector<std::string> parts;
    for (size_t start = 0; !modifierText.empty();) {
        const size_t plus = modifierText.find('+', start);
        parts.push_back(modifierText.substr(start, plus == std::string::npos ? plus : plus - start));
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    parts.push_back(keyName);
    // The empty string and a combination that ends after its modifier, like "ctrl+", name no key.
    if (parts.empty() || parts.back().empty())
        return false;
    unsigned modifiers = 0;
    // Stops before the last part, which is the key. An unknown modifier refuses the whole
    // combination before anything is pressed.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        std::string m = parts[i];
        std::transform(m.begin(), m.end(), m.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (m == "ctrl" || m == "control")
            modifiers |= 1;
        else if (m == "shift")
            modifiers |= 2;
        else if (m == "alt")
            modifiers |= 4;
        else if (m == "super")
            modifiers |= 8;
        else
            return false;
    }
    const std::string& name = parts.back();
    KeySym keysym = XStringToKeysym(name.c_str());
    // X knows the plus sign by the name "plus", so "+" arrives here and is taken as a character
    // instead.
    if (keysym == NoSymbol) {
        const std::vector<unsigned long> cps = codePoints(name);
        if (cps.size() != 1)
            return false;
        // Symbols up to 0xFF equal their Latin-1 code; others are the code point with 0x1000000
        // added, so the euro sign U+20AC becomes 0x10020AC.
        keysym = cps[0] < 0x100 ? cps[0] : 0x1000000 | cps[0];
    }
    return keysymKey(keysym, modifiers);
}

// Capitals need no modifier here, as keysymKey() adds Shift itself. On failure the characters
// before the bad one have already been typed.
bool TestDisplay::type(const std::string& text)
{
    for (unsigned long cp : codePoints(text)) {
        KeySym keysym = cp == '\n' ? XK_Return : cp == '\t' ? XK_Tab : cp < 0x100 ? cp : 0x1000000 | cp;
        if (!keysymKey(keysym, 0))
            return false;
    }
    return true;
}

TestImage TestDisplay::screenshot()
{
    XImage* x = XGetImage(m_display, DefaultRootWindow(m_display), 0, 0, unsigned(screenWidth()),
                          unsigned(screenHeight()), AllPlanes, ZPixmap);
    if (!x)
        return TestImage();
    TestImage image = fromXImage(x);
    XDestroyImage(x);
    return image;
}

// The picture is cut from the root window, so it shows whatever covers this window as well.
TestImage TestDisplay::screenshot(Window window)
{
    TestRect r;
    if (!windowRect(window, r))
        return TestImage();
    // Only the part on the screen can be seen.
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    // Asking for pixels outside the screen would be an error. A window at x = -20 with a width of
    // 100 gives a picture 80 wide, whose left edge is then column 20 of the window.
    const int x1 = std::min(r.x + r.width, screenWidth()), y1 = std::min(r.y + r.height, screenHeight());
    if (x1 <= x0 || y1 <= y0)
        return TestImage();
    XImage* x = XGetImage(m_display, DefaultRootWindow(m_display), x0, y0, unsigned(x1 - x0),
                          unsigned(y1 - y0), AllPlanes, ZPixmap);
    if (!x)
        return TestImage();
    TestImage image = fromXImage(x);
    XDestroyImage(x);
    return image;
}

// Asks the owner for UTF-8 and, if that is refused, for plain STRING. The timeout applies to each
// request, and an owner that stays silent on the first is not asked again. STRING bytes are
// returned without conversion.
bool TestDisplay::primarySelection(std::string& text, int timeoutMs)
{
    text.clear();
    if (XGetSelectionOwner(m_display, XA_PRIMARY) == None) {
        m_error = "nobody owns PRIMARY";
        return false;
    }
    // The answer is delivered as a property of a window of ours. It is never mapped, and is kept
    // for later calls.
    if (!m_selectionWindow)
        m_selectionWindow = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(m_display, "RT_TEST_SELECTION", False);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    const Atom incr = XInternAtom(m_display, "INCR", False);
    for (Atom target : {utf8, Atom(XA_STRING)}) {
        // Removes what an earlier answer may have left, so that old text is not taken for the new.
        XDeleteProperty(m_display, m_selectionWindow, property);
        XConvertSelection(m_display, XA_PRIMARY, target, property, m_selectionWindow, CurrentTime);
        XFlush(m_display);
        const long long end = TestNowMs() + timeoutMs;
        XEvent event;
        bool answered = false;
        while (!(answered = XCheckTypedWindowEvent(m_display, m_selectionWindow, SelectionNotify, &event))) {
            if (TestNowMs() >= end)
                break;
            TestSleepMs(10);
        }
        if (!answered) {
            m_error = "the owner of PRIMARY did not answer";
            return false;
        }
        if (event.xselection.property == None)
            continue;  // refused this target
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Up to 4 MiB are read, and the property is deleted once it has been read to the end.
        const bool read = XGetWindowProperty(m_display, m_selectionWindow, property, 0, 1 << 20, True,
                                             AnyPropertyType, &type, &format, &count, &after, &data) == Success;
        // INCR announces a transfer in pieces, and a rest in after means the text was longer than
        // the read; both are reported as unreadable instead of giving part of it.
        bool ok = read && data && type != incr && format == 8 && after == 0;
        if (ok)
            text.assign(reinterpret_cast<char*>(data), count);
        if (data)
            XFree(data);
        if (!ok)
            m_error = "the PRIMARY text came in a form that is not read here";
        return ok;
    }
    m_error = "the owner of PRIMARY gave no text";
    return false;
}

// True means that the request was sent, not that the window closed. A window that does not list
// WM_DELETE_WINDOW gets no message and gives false.
bool TestDisplay::sendDeleteWindow(Window window)
{
    const Atom protocolsAtom = XInternAtom(m_display, "WM_PROTOCOLS", False);
    const Atom deleteAtom = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    Atom* protocols = nullptr;
    int count = 0;
    bool takesPart = false;
    if (XGetWMProtocols(m_display, window, &protocols, &count)) {
        for (int i = 0; i < count; ++i)
            takesPart = takesPart || protocols[i] == deleteAtom;
        XFree(protocols);
    }
    if (!takesPart)
        return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocolsAtom;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(deleteAtom);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    return sync();
}

// While impervious, this connection's requests are carried out even when another client has
// grabbed the server.
bool TestDisplay::setGrabControl(bool impervious)
{
    XTestGrabControl(m_display, impervious ? True : False);
    return sync();
}

bool TestDisplay::serverAnswers(int timeoutMs)
{
    // A fresh connection in a child: while the server is grabbed its setup
    // or its round trip waits, and only the child is left waiting, then killed.
    const std::string name = DisplayString(m_display);
    // Requests still in the buffer reach the server before it is put to the test.
    XFlush(m_display);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // The child needs a connection of its own; the inherited one shares its socket with the
        // parent, and using it would mix up both streams.
        Display* other = XOpenDisplay(name.c_str());
        if (!other)
            _exit(2);
        XSync(other, False);
        _exit(0);  // no atexit work of the parent's in the child
    }
    const long long end = TestNowMs() + timeoutMs;
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(child, &status, WNOHANG);
        // Status 0 is reached just after the round trip; a connection that could not be opened
        // ends with 2.
        if (r == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (r < 0 && errno != EINTR)
            return false;
        if (TestNowMs() >= end)
            break;
        TestSleepMs(2);
    }
    kill(child, SIGKILL);
    // The killed child is still waited for, or it would remain as a zombie.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

// Finds out by trying: a grab that succeeds proves that nobody else had one, and is given back at
// once. Other failures count as not grabbed.
bool TestDisplay::pointerGrabbedElsewhere()
{
    const int result = XGrabPointer(m_display, DefaultRootWindow(m_display), False, 0, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime);
    if (result == GrabSuccess) {
        XUngrabPointer(m_display, CurrentTime);
        sync();
    }
    return result == AlreadyGrabbed || result == GrabFrozen;
}

// Works as for the pointer, with a short grab of our own when the keyboard is free.
bool TestDisplay::keyboardGrabbedElsewhere()
{
    const int result = XGrabKeyboard(m_display, DefaultRootWindow(m_display), False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
    if (result == GrabSuccess) {
        XUngrabKeyboard(m_display, CurrentTime);
        sync();
    }
    return result == AlreadyGrabbed || result == GrabFrozen;
}

// The order is the server's stacking order, lowest window first. A window that no longer exists
// gives an empty list.
std::vector<Window> TestDisplay::viewableChildren(Window window)
{
    std::vector<Window> out;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(m_display, window, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i)
            if (isViewable(children[i]))
                out.push_back(children[i]);
        if (children)
            XFree(children);
    }
    return out;
}

std::vector<Window> TestDisplay::topLevelWindows()
{
    return viewableChildren(DefaultRootWindow(m_display));
}

std::vector<Window> TestDisplay::descendants(Window top)
{
    // Breadth first; a window that is not viewable has no viewable inside.
    std::vector<Window> out;
    std::vector<Window> parents = {top};
    // The list grows while it is walked, so it is indexed, not iterated. The window passed in is
    // not part of the result.
    for (size_t next = 0; next < parents.size(); ++next)
        for (Window child : viewableChildren(parents[next])) {
            out.push_back(child);
            parents.push_back(child);
        }
    return out;
}

bool TestDisplay::releaseAllButtons()
{
    Window root, child;
    int rootX, rootY, x, y;
    unsigned mask = 0;
    // Fails when the pointer is on another screen.
    if (!XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &x, &y, &mask))
        return false;
    static const unsigned buttonMasks[] = {Button1Mask, Button2Mask, Button3Mask, Button4Mask, Button5Mask};
    bool ok = true;
    // The mask also holds modifier keys, so the button bits are picked out one by one; index 0 is
    // button 1.
    for (int b = 0; b < 5; ++b)
        if (mask & buttonMasks[b])
            ok = release(b + 1) && ok;
    return ok;
}

bool TestDisplay::cursor(TestCursor& cursor)
{
    XFixesCursorImage* image = XFixesGetCursorImage(m_display);
    if (!image)
        return false;
    cursor.width = image->width;
    cursor.height = image->height;
    cursor.xHot = image->xhot;
    cursor.yHot = image->yhot;
    cursor.serial = image->cursor_serial;
    cursor.name = image->name ? image->name : "";
    cursor.image = TestImage(image->width, image->height);
    cursor.argb.assign(size_t(image->width) * image->height, 0);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            // XFixes stores each pixel in an unsigned long, which may be 64 bits wide, so the
            // pixels are converted singly instead of being copied as a block. argb keeps the alpha
            // in the top byte.
            const uint32_t p = uint32_t(image->pixels[size_t(y) * image->width + x]);
            cursor.argb[size_t(y) * image->width + x] = p;
            cursor.image.setPixel(x, y, p);
        }
    // The image, its pixels and its name are one allocation, so this frees them together, after
    // the name was copied.
    XFree(image);
    return true;
}
