// Seeded random real input on a program under test, for long runs that look
// for crashes, hangs, grabs left behind and busy loops. The program runs with
// a private home and data directory (and there as its working directory);
// arguments naming files are given copies there, so saves never touch the
// originals. Clicks, double clicks, drags with every button, wheel turns,
// typed texts and keys land on its top-level windows (menus and dialogs
// opened often, the dialogs' own menu bars too), sent through XTest from a
// connection that server grabs do not hold back. A "refused" action leaves
// text a field refuses in it and then clicks or holds button 1 or 3 on a
// menu bar entry or another widget of that window or another. A share of the
// actions ("plain") goes as an ordinary client sends it: xdotool, on a
// connection without grab control, given 3 s a step. Each action is one line
// of the log; the same seed makes the same choices. After each action the
// program must still run, another client must get an answer from the server
// and the program's standard error must hold no sanitizer report; every few
// actions and at the end no pointer grab may be left and the program must
// fall idle. A program that ends with status 0 (closed or File > Exit) is
// started again. Exit status: 0 when nothing failed, 1 on a failure (with
// the last actions and the program's error output), 2 when the run could
// not start.
//
// Usage, on a private server (RT_XVFB_SCREEN=1600x1200x24 scripts/with-xvfb.sh ...):
//   RandomInput [--seconds N] [--seed S] [--log FILE] [--replay LOG] [--no-leak-check]
//               -- PROGRAM [ARGS...]
// --replay does the actions and checks of an earlier run's log again, at its
// pace, with the same checks; lines cut from it cut a failing run down.
// --no-leak-check runs a sanitizer build of the program without LeakSanitizer:
// stagemap-qt unloads Qt's plug-ins at exit, and what they held reads as
// leaks in modules that can no longer be named.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/tests/TestDisplay.h"
#include "viewer/tests/TestProgram.h"

// Last: for the resource id mask, which tells one client's windows from
// another's; it defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

struct Options {
    int seconds = 60;
    unsigned long seed = 1;
    std::string log;
    std::string replay;
    bool leakCheck = true;
    std::string program;
    std::vector<std::string> args;
};

const char* const kUsage =
    "usage: RandomInput [--seconds N] [--seed S] [--log FILE] [--replay LOG] [--no-leak-check] -- PROGRAM "
    "[ARGS...]\n";

bool parseNumber(const char* text, unsigned long& value)
{
    char* end = nullptr;
    errno = 0;
    value = strtoul(text, &end, 10);
    return *text && *end == '\0' && errno == 0 && text[0] != '-';
}

bool parseOptions(int argc, char** argv, Options& options)
{
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        unsigned long value = 0;
        if (strcmp(argv[i], "--no-leak-check") == 0) {
            options.leakCheck = false;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        if (strcmp(argv[i], "--seconds") == 0 && parseNumber(argv[i + 1], value) && value > 0 && value < 1000000)
            options.seconds = int(value);
        else if (strcmp(argv[i], "--seed") == 0 && parseNumber(argv[i + 1], value))
            options.seed = value;
        else if (strcmp(argv[i], "--log") == 0)
            options.log = argv[i + 1];
        else if (strcmp(argv[i], "--replay") == 0)
            options.replay = argv[i + 1];
        else
            return false;
        ++i;
    }
    if (i + 1 >= argc)
        return false;
    options.program = argv[i + 1];
    options.args.assign(argv + i + 2, argv + argc);
    return true;
}

// The random numbers of one action, drawn all at once: whatever branch the
// action takes, the next one starts at the same place of the sequence.
class Dice
{
public:
    explicit Dice(std::mt19937& rng)
    {
        for (uint32_t& v : m_values)
            v = rng();
    }
    uint32_t next()
    {
        const uint32_t v = m_values[m_at % m_values.size()] ^ uint32_t(m_at / m_values.size()) * 0x9E3779B9u;
        ++m_at;
        return v;
    }
    int below(int n) { return n <= 0 ? 0 : int(next() % uint32_t(n)); }
    int range(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T>
    const T& pick(const std::vector<T>& items)
    {
        return items[size_t(below(int(items.size())))];
    }
    // An index by weights.
    int weighted(const std::vector<int>& weights)
    {
        int total = 0;
        for (int w : weights)
            total += w;
        int r = below(total);
        for (size_t i = 0; i < weights.size(); ++i) {
            if (r < weights[i])
                return int(i);
            r -= weights[i];
        }
        return 0;
    }

private:
    std::array<uint32_t, 48> m_values;
    size_t m_at = 0;
};

struct Point {
    int x, y;
};

std::string hex(unsigned long v)
{
    char text[32];
    snprintf(text, sizeof text, "0x%lx", v);
    return text;
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

std::string tail(const std::string& text, size_t lines)
{
    size_t at = text.size();
    for (size_t n = 0; at > 0 && n <= lines; --at)
        if (text[at - 1] == '\n' && at != text.size())
            ++n;
    return text.substr(at);
}

const char* const kSanitizerReports[] = {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"};

class RandomRun
{
public:
    RandomRun(const Options& options, TestDisplay& display, FILE* log)
        : m_options(options), m_x(display), m_d(display.display()), m_log(log), m_rng(uint32_t(options.seed))
    {
    }

    int run();

private:
    enum Kind { Menu, Click, Drag, Wheel, Type, Key, Close, Refused, KindCount };

    bool prepare();
    bool startProgram();
    void act(int number);
    bool checkAfterAction();
    bool checkQuiet();
    bool fail(const std::string& what, bool hang = false);
    std::string howItEnded(const char* statusWords);
    void note(const std::string& line);

    std::vector<Window> programWindows();
    bool overrideRedirect(Window window);
    std::string describe(Window window);
    bool rectOf(Window window, TestRect& rect);
    Point clip(Point p) const;
    Point pointIn(Window top, Dice& dice, Window& hit);
    Point pointInRect(const TestRect& rect, Dice& dice) const;
    Point neutralPoint();
    Window chooseTop(Dice& dice, bool keyboard);

    bool plainInput(const std::vector<std::string>& args);
    void moveTo(Point p);
    void sendButton(int button, bool down);
    void key(const std::string& combination);
    void typeText(const std::string& text);
    void modifiers(int mods, bool down);
    void clickAt(Point p, int button, int mods, bool twice);
    void dragAlong(Point p0, Point p1, int button, int mods, int hold, int steps, int stepMs);
    void wheelAt(Point p, int button, int turns);
    bool keysAllowed(Window top);
    Window postMenu(Point bar);
    bool menuBar(Window top, TestRect& bar, std::vector<Window>& entries);
    std::vector<Window> leaves(Window top);
    void typeInto(Window top, const std::string& text, const std::string& end, const Point* clickFirst,
                  std::string& line);
    void closeWindow(Window target, std::string& line);
    Window windowNamed(const std::string& name);
    bool replayLine(const std::string& action, std::string& line);
    bool runActions();
    void followMain();

    void doMenu(Dice& dice, std::string& line);
    void doClick(Dice& dice, std::string& line);
    void doDrag(Dice& dice, std::string& line);
    void doWheel(Dice& dice, std::string& line);
    void doType(Dice& dice, std::string& line);
    void doKey(Dice& dice, std::string& line);
    void doClose(Dice& dice, std::string& line);
    void doRefused(Dice& dice, std::string& line);
    void refuseThenPress(Window top, const std::string& text, Point field, int hold, int button, Point at,
                         std::string& line);
    void endAction(const std::string& line);

    const Options& m_options;
    TestDisplay& m_x;
    Display* m_d;
    FILE* m_log;
    std::mt19937 m_rng;
    TestProgram m_program;
    std::string m_path;
    std::vector<std::string> m_args;
    Window m_main = 0;
    unsigned long m_clientBase = 0;
    long long m_begin = 0;
    size_t m_scanned = 0;
    bool m_closedMain = false;
    int m_actions = 0;
    int m_restarts = 0;
    std::vector<std::string> m_restartNotes;
    std::array<int, KindCount> m_kinds{};
    // The action's input goes as a plain client's; it was held back.
    bool m_plain = false;
    bool m_plainHeld = false;
    int m_plainActions = 0;
    int m_plainHeldActions = 0;
    std::map<std::string, int> m_windows;
    std::deque<std::string> m_recent;
};

const char* const kKindNames[] = {"menu", "click", "drag", "wheel", "type", "key", "close", "refused"};

void RandomRun::note(const std::string& line)
{
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%8.2f ", double(TestNowMs() - m_begin) / 1000.0);
    const std::string text = stamp + line;
    fprintf(m_log, "%s\n", text.c_str());
    fflush(m_log);
    m_recent.push_back(text);
    if (m_recent.size() > 30)
        m_recent.pop_front();
}

bool RandomRun::overrideRedirect(Window window)
{
    XWindowAttributes a;
    return XGetWindowAttributes(m_d, window, &a) && a.override_redirect;
}

std::vector<Window> RandomRun::programWindows()
{
    std::vector<Window> out;
    const unsigned long mask = m_d->resource_mask;
    for (Window w : m_x.topLevelWindows())
        if ((w & ~mask) == m_clientBase)
            out.push_back(w);
    return out;
}

std::string RandomRun::describe(Window window)
{
    std::string text = m_x.windowName(window);
    if (text.empty()) {
        XClassHint hint = {nullptr, nullptr};
        if (XGetClassHint(m_d, window, &hint)) {
            text = std::string("[") + (hint.res_class ? hint.res_class : "") + "]";
            if (hint.res_name)
                XFree(hint.res_name);
            if (hint.res_class)
                XFree(hint.res_class);
        }
    }
    if (overrideRedirect(window))
        text = text.empty() ? "(popup)" : text + " (popup)";
    // The same in every run: the private directory's name is left out.
    for (size_t at; !m_program.root().empty() && (at = text.find(m_program.root())) != std::string::npos;)
        text.replace(at, m_program.root().size(), "<dir>");
    return text.empty() ? "(unnamed)" : text;
}

bool RandomRun::rectOf(Window window, TestRect& rect)
{
    return m_x.windowRect(window, rect) && rect.width > 0 && rect.height > 0;
}

Point RandomRun::clip(Point p) const
{
    return {std::clamp(p.x, 0, m_x.screenWidth() - 1), std::clamp(p.y, 0, m_x.screenHeight() - 1)};
}

Point RandomRun::pointInRect(const TestRect& rect, Dice& dice) const
{
    return clip({rect.x + dice.below(rect.width), rect.y + dice.below(rect.height)});
}

// A point of one of the window's widgets most of the time, so that every
// widget with a window of its own gets hit; else any point of it.
Point RandomRun::pointIn(Window top, Dice& dice, Window& hit)
{
    hit = top;
    TestRect outer;
    if (!rectOf(top, outer))
        return clip({dice.below(m_x.screenWidth()), dice.below(m_x.screenHeight())});
    if (dice.chance(75)) {
        const std::vector<Window> inside = m_x.descendants(top);
        TestRect r;
        if (!inside.empty() && rectOf(hit = dice.pick(inside), r)) {
            const int x0 = std::max(r.x, outer.x), y0 = std::max(r.y, outer.y);
            const int x1 = std::min(r.x + r.width, outer.x + outer.width);
            const int y1 = std::min(r.y + r.height, outer.y + outer.height);
            if (x1 > x0 && y1 > y0)
                return pointInRect({x0, y0, x1 - x0, y1 - y0}, dice);
        }
        hit = top;
    }
    return pointInRect(outer, dice);
}

// A place of the screen outside every window of the program.
Point RandomRun::neutralPoint()
{
    std::vector<TestRect> rects;
    for (Window w : programWindows()) {
        TestRect r;
        if (rectOf(w, r))
            rects.push_back(r);
    }
    for (int y = m_x.screenHeight() - 5; y > 0; y -= 40)
        for (int x = m_x.screenWidth() - 5; x > 0; x -= 40) {
            bool free = true;
            for (const TestRect& r : rects)
                free = free && !(x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height);
            if (free)
                return {x, y};
        }
    return {m_x.screenWidth() - 1, m_x.screenHeight() - 1};
}

// The newest window on top is often the dialog or menu just opened; the
// others than the main window get more than their share.
Window RandomRun::chooseTop(Dice& dice, bool keyboard)
{
    std::vector<Window> tops;
    for (Window w : programWindows()) {
        TestRect r;
        // Keys go to a shell with the focus; a menu takes them by its grab.
        if (rectOf(w, r) && r.width >= 8 && r.height >= 8 && !(keyboard && overrideRedirect(w)))
            tops.push_back(w);
    }
    const int roll = dice.below(100);
    const size_t any = size_t(dice.below(1 << 20));
    if (tops.empty())
        return 0;
    std::vector<Window> others;
    for (Window w : tops)
        if (w != m_main)
            others.push_back(w);
    if (roll < 45)
        return tops.back();
    if (roll < 75 && !others.empty())
        return others[any % others.size()];
    return tops[any % tops.size()];
}

// One step of input as an ordinary client sends it: xdotool, on a
// connection of its own without grab control, so that a grab of the server
// holds it back. It gets 3 s; once held back, the action's other steps are
// left out.
bool RandomRun::plainInput(const std::vector<std::string>& args)
{
    if (m_plainHeld)
        return false;
    XSync(m_d, False);
    std::vector<std::string> words = {"xdotool"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, 1);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0)
        return false;
    int status = 0;
    for (const long long end = TestNowMs() + 3000;; TestSleepMs(5)) {
        const pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child || (r < 0 && errno != EINTR))
            return r == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (TestNowMs() >= end)
            break;
    }
    kill(child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    m_plainHeld = true;
    return false;
}

void RandomRun::moveTo(Point p)
{
    if (m_plain)
        plainInput({"mousemove", std::to_string(p.x), std::to_string(p.y)});
    else
        m_x.movePointer(DefaultRootWindow(m_d), p.x, p.y);
}

void RandomRun::sendButton(int button, bool down)
{
    if (m_plain)
        plainInput({down ? "mousedown" : "mouseup", std::to_string(button)});
    else if (down)
        m_x.press(button);
    else
        m_x.release(button);
}

void RandomRun::key(const std::string& combination)
{
    if (m_plain)
        plainInput({"key", combination});
    else
        m_x.key(combination);
}

void RandomRun::typeText(const std::string& text)
{
    if (text.empty())
        return;
    if (m_plain)
        plainInput({"type", "--", text});
    else
        m_x.type(text);
}

void RandomRun::modifiers(int mods, bool down)
{
    static const KeySym keys[] = {XK_Shift_L, XK_Control_L};
    static const char* const names[] = {"Shift_L", "Control_L"};
    for (int m = 0; m < 2; ++m)
        if ((mods & (1 << m)) && m_plain)
            plainInput({down ? "keydown" : "keyup", names[m]});
        else if (mods & (1 << m))
            XTestFakeKeyEvent(m_d, XKeysymToKeycode(m_d, keys[m]), down ? True : False, CurrentTime);
    XSync(m_d, False);
}

void RandomRun::clickAt(Point p, int button, int mods, bool twice)
{
    moveTo(p);
    modifiers(mods, true);
    for (int n = 0; n < (twice ? 2 : 1); ++n) {
        if (n)
            TestSleepMs(60);
        sendButton(button, true);
        sendButton(button, false);
    }
    modifiers(mods, false);
}

void RandomRun::dragAlong(Point p0, Point p1, int button, int mods, int hold, int steps, int stepMs)
{
    moveTo(p0);
    modifiers(mods, true);
    sendButton(button, true);
    TestSleepMs(hold);
    for (int i = 1; i <= steps; ++i) {
        moveTo({p0.x + (p1.x - p0.x) * i / steps, p0.y + (p1.y - p0.y) * i / steps});
        TestSleepMs(stepMs);
    }
    sendButton(button, false);
    modifiers(mods, false);
}

void RandomRun::wheelAt(Point p, int button, int turns)
{
    moveTo(p);
    for (int i = 0; i < turns; ++i) {
        sendButton(button, true);
        sendButton(button, false);
    }
}

bool RandomRun::keysAllowed(Window top)
{
    return top && (overrideRedirect(top) || m_x.focus(top));
}

// The menu a click on the menu bar posts: a new override-redirect window.
Window RandomRun::postMenu(Point bar)
{
    const std::vector<Window> before = programWindows();
    clickAt(bar, 1, 0, false);
    for (const long long end = TestNowMs() + 2000; TestNowMs() < end; TestSleepMs(30))
        for (Window w : programWindows())
            if (std::find(before.begin(), before.end(), w) == before.end() && overrideRedirect(w))
                return w;
    return 0;
}

std::string pointText(Point p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

std::string modifierText(int mods)
{
    return mods == 0 ? "" : mods == 1 ? " shift" : mods == 2 ? " ctrl" : " shift+ctrl";
}

// A menu bar: a strip of the window's top as wide as the window, its
// entries the windows in it. False when the window shows none: then bar is
// the place one would have (toolkits whose widgets have no windows).
bool RandomRun::menuBar(Window top, TestRect& bar, std::vector<Window>& entries)
{
    TestRect outer;
    entries.clear();
    if (!rectOf(top, outer))
        return false;
    bar = {outer.x, outer.y, std::min(outer.width, 280), 24};
    for (Window w : m_x.descendants(top)) {
        TestRect r;
        if (rectOf(w, r) && r.y == outer.y && r.width * 10 >= outer.width * 8 && r.height >= 12 && r.height <= 48) {
            entries = m_x.viewableChildren(w);
            bar = {r.x, r.y, std::min(r.width, 280), r.height};
            return true;
        }
    }
    return false;
}

// The windows inside top with none of their own: fields, buttons, lists.
std::vector<Window> RandomRun::leaves(Window top)
{
    std::vector<Window> out;
    for (Window w : m_x.descendants(top))
        if (m_x.viewableChildren(w).empty())
            out.push_back(w);
    return out;
}

// The main window's menu bar mostly, else a dialog's own.
void RandomRun::doMenu(Dice& dice, std::string& line)
{
    const bool dialog = dice.chance(30);
    const Window chosen = chooseTop(dice, false);
    const int entryRoll = dice.below(100), keySteps = dice.range(1, 6), keyEnd = dice.below(100);
    const int barX = dice.below(1 << 20), barY = dice.below(1 << 20), child = dice.below(1 << 20);
    const int entryX = dice.below(1 << 20), entryY = dice.below(1 << 20);
    TestRect bar;
    std::vector<Window> cascades;
    const Window top =
        dialog && chosen && chosen != m_main && !overrideRedirect(chosen) && menuBar(chosen, bar, cascades) ? chosen
                                                                                                           : m_main;
    if (top == m_main) {
        TestRect outer;
        if (!rectOf(m_main, outer)) {
            line += "menu: no main window";
            return;
        }
        menuBar(m_main, bar, cascades);
    }
    TestRect target = bar;
    if (!cascades.empty())
        rectOf(cascades[size_t(child) % cascades.size()], target);
    const Point p = clip({target.x + 3 + barX % std::max(target.width - 6, 1),
                          target.y + 3 + barY % std::max(target.height - 6, 1)});
    line += "menu bar of " + hex(top) + " at " + pointText(p);
    ++m_windows[describe(top)];
    const Window popup = postMenu(p);
    TestRect menu;
    if (!popup || !rectOf(popup, menu)) {
        line += popup ? ", menu gone" : ", no menu";
        return;
    }
    ++m_windows[describe(popup)];
    line += ", menu " + hex(popup) + " " + std::to_string(menu.width) + "x" + std::to_string(menu.height);
    if (entryRoll < 80) {
        // An entry: inside the menu's frame.
        const Point e = clip({menu.x + 4 + entryX % std::max(menu.width - 8, 1),
                              menu.y + 4 + entryY % std::max(menu.height - 8, 1)});
        line += " entry at " + pointText(e);
        TestSleepMs(150);
        clickAt(e, 1, 0, false);
    } else {
        std::vector<std::string> keys(size_t(keySteps), "Down");
        keys.push_back(keyEnd < 70 ? "Return" : keyEnd < 85 ? "Right" : "Escape");
        line += " keys";
        for (const std::string& k : keys) {
            line += " " + k;
            key(k);
        }
    }
}

void RandomRun::doClick(Dice& dice, std::string& line)
{
    const Window top = chooseTop(dice, false);
    const int button = dice.weighted({60, 20, 20}) + 1;
    const int mods = dice.weighted({70, 12, 12, 6});
    const bool twice = dice.chance(15);
    Window hit = 0;
    const Point p = pointIn(top, dice, hit);
    line += std::string(twice ? "double-click" : "click") + " button " + std::to_string(button) +
            modifierText(mods) + " at " + pointText(p) + " in " + hex(top) + " " + quoted(describe(top)) +
            " widget " + hex(hit);
    ++m_windows[describe(top)];
    clickAt(p, button, mods, twice);
}

void RandomRun::doDrag(Dice& dice, std::string& line)
{
    const Window top = chooseTop(dice, false);
    const int button = dice.weighted({45, 35, 20}) + 1;
    const int mods = dice.weighted({80, 10, 10});
    const int hold = dice.chance(50) ? dice.range(0, 150) : dice.range(150, 1500);
    const int steps = dice.range(1, 8);
    const int stepMs = dice.range(10, 60);
    const int where = dice.below(100);
    Window hit = 0, endHit = 0;
    const Point p0 = pointIn(top, dice, hit);
    Point p1 = p0;
    TestRect r;
    if (where < 40 && rectOf(hit, r)) {
        p1 = pointInRect(r, dice);  // inside the same widget
    } else if (where < 75) {
        p1 = pointIn(top, dice, endHit);
    } else {
        const Window other = chooseTop(dice, false);
        p1 = dice.chance(70) && other ? pointIn(other, dice, endHit)
                                      : clip({dice.below(m_x.screenWidth()), dice.below(m_x.screenHeight())});
    }
    line += "drag button " + std::to_string(button) + modifierText(mods) + " from " + pointText(p0) + " in " +
            hex(top) + " " + quoted(describe(top)) + " widget " + hex(hit) + " hold " + std::to_string(hold) +
            " ms, " + std::to_string(steps) + " steps of " + std::to_string(stepMs) + " ms to " + pointText(p1);
    ++m_windows[describe(top)];
    dragAlong(p0, p1, button, mods, hold, steps, stepMs);
}

void RandomRun::doWheel(Dice& dice, std::string& line)
{
    const Window top = chooseTop(dice, false);
    const int button = dice.chance(50) ? 4 : 5;
    const int turns = dice.range(1, 5);
    Window hit = 0;
    const Point p = pointIn(top, dice, hit);
    line += "wheel " + std::string(button == 4 ? "up" : "down") + " x" + std::to_string(turns) + " at " +
            pointText(p) + " in " + hex(top) + " " + quoted(describe(top)) + " widget " + hex(hit);
    ++m_windows[describe(top)];
    wheelAt(p, button, turns);
}

void RandomRun::typeInto(Window top, const std::string& text, const std::string& end, const Point* clickFirst,
                         std::string& line)
{
    if (!keysAllowed(top)) {
        line += " (no focus)";
        return;
    }
    if (clickFirst)
        clickAt(*clickFirst, 1, 0, false);
    typeText(text);
    if (!end.empty())
        key(end);
}

void RandomRun::doType(Dice& dice, std::string& line)
{
    static const std::vector<std::string> texts = {"1", "42", "-3", "0.5", ".", "-", "abc", "1e9", "-0", "",
                                                   "7.25", "1000000", "-1e-3", "12a", "0", "nan", "x", "--1"};
    static const char* const letters = "0123456789.-eabcxyz";
    const Window top = chooseTop(dice, true);
    std::string text = dice.pick(texts);
    if (dice.chance(25)) {
        text.clear();
        for (int n = dice.range(1, 6); n > 0; --n)
            text += letters[dice.below(int(strlen(letters)))];
    }
    const int after = dice.below(100);
    const std::string end = after < 35 ? "Return" : after < 55 ? "Tab" : "";
    // Often into a widget clicked first, as a user picks a field.
    const bool clickFirst = dice.chance(40);
    Window hit = 0;
    const Point p = pointIn(top, dice, hit);
    line += "type " + quoted(text) + (end.empty() ? "" : " then " + end) + " in " + hex(top) + " " +
            quoted(describe(top));
    if (clickFirst)
        line += " after a click at " + pointText(p) + " widget " + hex(hit);
    ++m_windows[describe(top)];
    typeInto(top, text, end, clickFirst ? &p : nullptr, line);
}

void RandomRun::doKey(Dice& dice, std::string& line)
{
    static const std::vector<std::string> keys = {
        "Return", "Escape", "Tab", "shift+Tab", "Up", "Down", "Left", "Right", "Delete", "BackSpace",
        "Home", "End", "Prior", "Next", "space", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9",
        "F10", "F11", "F12", "ctrl+z", "ctrl+shift+z", "ctrl+x", "ctrl+c", "ctrl+v", "ctrl+e", "ctrl+a",
        "ctrl+slash", "shift+F10"};
    const Window top = chooseTop(dice, true);
    std::string combination = dice.pick(keys);
    const int roll = dice.below(100);
    const char letter = char('a' + dice.below(26));
    if (roll < 15)
        combination = std::string("ctrl+") + letter;
    else if (roll < 25)
        combination = std::string("alt+") + letter;
    line += "key " + combination + " in " + hex(top) + " " + quoted(describe(top));
    ++m_windows[describe(top)];
    if (!keysAllowed(top)) {
        line += " (no focus)";
        return;
    }
    key(combination);
}

void RandomRun::closeWindow(Window target, std::string& line)
{
    if (!target || !m_x.sendDeleteWindow(target))
        line += " (takes no close)";
    else if (target == m_main)
        m_closedMain = true;
}

// A window manager's close of a dialog; seldom of the main window, which
// ends the program.
void RandomRun::doClose(Dice& dice, std::string& line)
{
    const bool mainToo = dice.chance(8);
    const int which = dice.below(1 << 20);
    std::vector<Window> dialogs;
    for (Window w : programWindows())
        if (w != m_main && !overrideRedirect(w))
            dialogs.push_back(w);
    const Window target = mainToo || dialogs.empty() ? m_main : dialogs[size_t(which) % dialogs.size()];
    if (target == m_main && !mainToo) {
        line += "close: no dialog";
        return;
    }
    line += "close " + hex(target) + " " + quoted(describe(target));
    ++m_windows[describe(target)];
    closeWindow(target, line);
}

// Text a field refuses, left in it (no Return), then a press elsewhere: on
// a menu bar's entry or another widget of this window or another one, a
// click or a press held a while, with button 1 or 3. Leaving the field
// checks it while the toolkit handles that press.
void RandomRun::doRefused(Dice& dice, std::string& line)
{
    static const std::vector<std::string> texts = {"abc", "x", "12a", "1..2", "--", "e"};
    const Window top = chooseTop(dice, true);
    const std::string text = dice.pick(texts);
    const int fieldPick = dice.below(1 << 20), fieldX = dice.below(1 << 20);
    const bool sameWindow = dice.chance(40);
    const Window other = chooseTop(dice, false);
    const bool onMenuBar = dice.chance(50);
    const int targetPick = dice.below(1 << 20);
    const int button = dice.chance(70) ? 1 : 3;
    const int hold = dice.chance(50) ? 0 : dice.range(100, 900);
    Window field = top, hit = 0;
    Point p0 = pointIn(top, dice, hit);
    Point p1 = p0;
    // A field: a window of its own, wide and about a line high, outside the
    // menu bar.
    TestRect r, topBar;
    std::vector<Window> topEntries, fields;
    menuBar(top, topBar, topEntries);
    for (Window w : leaves(top))
        if (std::find(topEntries.begin(), topEntries.end(), w) == topEntries.end() && rectOf(w, r) &&
            r.height >= 14 && r.height <= 44 && r.width >= 2 * r.height)
            fields.push_back(w);
    if (!fields.empty() && rectOf(field = fields[size_t(fieldPick) % fields.size()], r))
        p0 = clip({r.x + 3 + fieldX % std::max(r.width / 2, 1), r.y + r.height / 2});
    else
        field = hit;
    const Window press = sameWindow || !other || overrideRedirect(other) ? top : other;
    TestRect bar;
    std::vector<Window> entries;
    const bool hasBar = menuBar(press, bar, entries);
    std::vector<Window> targets;
    if (onMenuBar && !entries.empty()) {
        targets = entries;
    } else if (!onMenuBar) {
        for (Window w : leaves(press))
            if (w != field)
                targets.push_back(w);
    }
    Window target = 0;
    TestRect t = bar;
    if (!targets.empty() && rectOf(target = targets[size_t(targetPick) % targets.size()], t))
        p1 = clip({t.x + t.width / 2, t.y + t.height / 2});
    else if (onMenuBar || !rectOf(press, t))
        p1 = clip({bar.x + 3 + targetPick % std::max(bar.width - 6, 1), bar.y + bar.height / 2});
    else
        p1 = pointInRect(t, dice);
    line += "refused " + quoted(text) + " in " + hex(top) + " " + quoted(describe(top)) + " after a click at " +
            pointText(p0) + " widget " + hex(field) + ", then " +
            (hold ? "press " + std::to_string(hold) + " ms" : std::string("click")) + " button " +
            std::to_string(button) + " at " + pointText(p1) + " in " + hex(press) + " " + quoted(describe(press)) +
            (onMenuBar ? hasBar ? " menu bar" : " menu bar's place" : "") + (target ? " widget " + hex(target) : "");
    ++m_windows[describe(top)];
    if (press != top)
        ++m_windows[describe(press)];
    refuseThenPress(top, text, p0, hold, button, p1, line);
}

void RandomRun::refuseThenPress(Window top, const std::string& text, Point field, int hold, int button, Point at,
                                std::string& line)
{
    typeInto(top, text, "", &field, line);
    moveTo(at);
    sendButton(button, true);
    TestSleepMs(hold);
    sendButton(button, false);
}

void RandomRun::act(int number)
{
    Dice dice(m_rng);
    const int kind = dice.weighted({18, 26, 12, 5, 14, 17, 4, 8});
    // A share of the input as an ordinary client's.
    m_plain = kind != Close && dice.chance(15);
    m_plainHeld = false;
    std::string line = "#" + std::to_string(number) + " " + (m_plain ? "plain " : "");
    ++m_kinds[size_t(kind)];
    switch (kind) {
    case Menu: doMenu(dice, line); break;
    case Click: doClick(dice, line); break;
    case Drag: doDrag(dice, line); break;
    case Wheel: doWheel(dice, line); break;
    case Type: doType(dice, line); break;
    case Key: doKey(dice, line); break;
    case Refused: doRefused(dice, line); break;
    default: doClose(dice, line); break;
    }
    endAction(line);
    TestSleepMs(dice.range(30, 200));
}

// The action's line in the log; the checks after it send grab-proof input.
void RandomRun::endAction(const std::string& line)
{
    m_plainActions += m_plain;
    m_plainHeldActions += m_plainHeld;
    note(m_plainHeld ? line + " (plain input held back)" : line);
    m_plain = m_plainHeld = false;
}

// The topmost window of the program by the name in a log line.
Window RandomRun::windowNamed(const std::string& name)
{
    const std::vector<Window> tops = programWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (describe(*it) == name)
            return *it;
    return 0;
}

// Reads the action text of a log line piece by piece; each piece is
// taken only when it is there.
class LineReader
{
public:
    explicit LineReader(const std::string& text) : m_text(text) {}
    bool word(const char* w)
    {
        const size_t n = strlen(w);
        if (m_text.compare(m_at, n, w) != 0)
            return false;
        m_at += n;
        return true;
    }
    bool skipTo(const char* w)
    {
        const size_t at = m_text.find(w, m_at);
        if (at == std::string::npos)
            return false;
        m_at = at + strlen(w);
        return true;
    }
    bool number(int& value)
    {
        size_t end = m_at + (m_at < m_text.size() && m_text[m_at] == '-');
        while (end < m_text.size() && isdigit(static_cast<unsigned char>(m_text[end])))
            ++end;
        if (end == m_at || !isdigit(static_cast<unsigned char>(m_text[end - 1])))
            return false;
        value = atoi(m_text.c_str() + m_at);
        m_at = end;
        return true;
    }
    bool point(Point& p) { return number(p.x) && word(",") && number(p.y); }
    bool token(std::string& out)
    {
        const size_t end = std::min(m_text.find(' ', m_at), m_text.size());
        out = m_text.substr(m_at, end - m_at);
        m_at = end;
        return !out.empty();
    }
    bool quotedText(std::string& out)
    {
        if (!word("\""))
            return false;
        out.clear();
        for (; m_at < m_text.size(); ++m_at) {
            if (m_text[m_at] == '"') {
                ++m_at;
                return true;
            }
            if (m_text[m_at] == '\\' && m_at + 1 < m_text.size())
                ++m_at;
            out += m_text[m_at];
        }
        return false;
    }
    // The top level named after " in 0x...".
    bool window(std::string& name)
    {
        std::string id;
        return skipTo(" in ") && token(id) && word(" ") && quotedText(name);
    }
    int modifiers()
    {
        return word(" shift+ctrl") ? 3 : word(" shift") ? 1 : word(" ctrl") ? 2 : 0;
    }

private:
    std::string m_text;
    size_t m_at = 0;
};

// One action line of an earlier run's log, done again; false for a line
// that is no action.
bool RandomRun::replayLine(const std::string& action, std::string& line)
{
    LineReader r(action);
    std::string name, text, end, id;
    Point p0{0, 0}, p1{0, 0};
    int button = 0, count = 0, hold = 0, stepMs = 30;
    line += action;
    m_plain = r.word("plain ");
    m_plainHeld = false;
    const bool twice = r.word("double-click button ");
    if ((twice || r.word("click button ")) && r.number(button)) {
        const int mods = r.modifiers();
        if (!r.word(" at ") || !r.point(p0))
            return false;
        ++m_kinds[Click];
        clickAt(p0, button, mods, twice);
    } else if (r.word("drag button ") && r.number(button)) {
        const int mods = r.modifiers();
        if (!r.word(" from ") || !r.point(p0) || !r.skipTo(" hold ") || !r.number(hold) || !r.word(" ms, ") ||
            !r.number(count) || !r.word(" steps") || (r.word(" of ") && !(r.number(stepMs) && r.word(" ms"))) ||
            !r.word(" to ") || !r.point(p1))
            return false;
        ++m_kinds[Drag];
        dragAlong(p0, p1, button, mods, hold, std::max(count, 1), stepMs);
    } else if (r.word("wheel ")) {
        button = r.word("up") ? 4 : r.word("down") ? 5 : 0;
        if (!button || !r.word(" x") || !r.number(count) || !r.word(" at ") || !r.point(p0))
            return false;
        ++m_kinds[Wheel];
        wheelAt(p0, button, count);
    } else if (r.word("type ") && r.quotedText(text)) {
        if (r.word(" then "))
            r.token(end);
        if (!r.word(" in ") || !r.token(id) || !r.word(" ") || !r.quotedText(name))
            return false;
        const bool clickFirst = r.word(" after a click at ") && r.point(p0);
        ++m_kinds[Type];
        typeInto(windowNamed(name), text, end, clickFirst ? &p0 : nullptr, line);
    } else if (r.word("key ") && r.token(text)) {
        if (!r.word(" in ") || !r.token(id) || !r.word(" ") || !r.quotedText(name))
            return false;
        ++m_kinds[Key];
        if (keysAllowed(windowNamed(name)))
            key(text);
        else
            line += " (no focus)";
    } else if (r.word("menu bar of ") && r.token(id) && r.word(" at ") && r.point(p0)) {
        ++m_kinds[Menu];
        const bool entry = r.skipTo(", menu ") && r.token(id) && r.word(" ") && r.token(text) &&
                           r.word(" entry at ") && r.point(p1);
        LineReader keys(action);
        const bool byKeys = !entry && keys.skipTo(" keys ");
        const Window popup = postMenu(p0);
        if (entry || byKeys)
            line += popup ? " (menu up)" : " (no menu)";
        if (popup && entry) {
            TestSleepMs(150);
            clickAt(p1, 1, 0, false);
        } else if (popup && byKeys) {
            while (keys.word(" ") || keys.token(text)) {
                if (!text.empty() && text[0] != '(')
                    key(text);
                text.clear();
            }
        }
        return true;
    } else if (r.word("refused ") && r.quotedText(text)) {
        if (!r.word(" in ") || !r.token(id) || !r.word(" ") || !r.quotedText(name) || !r.word(" after a click at ") ||
            !r.point(p0) || !r.skipTo(", then "))
            return false;
        if (r.word("press ") && !(r.number(hold) && r.word(" ms")))
            return false;
        if ((!hold && !r.word("click")) || !r.word(" button ") || !r.number(button) || !r.word(" at ") ||
            !r.point(p1))
            return false;
        ++m_kinds[Refused];
        refuseThenPress(windowNamed(name), text, p0, hold, button, p1, line);
    } else if (r.word("close ") && r.token(id) && r.word(" ") && r.quotedText(name)) {
        ++m_kinds[Close];
        closeWindow(windowNamed(name), line);
        ++m_windows[name];
        return true;
    } else {
        return false;
    }
    LineReader named(action);
    if (named.window(name))
        ++m_windows[name];
    return true;
}

// A signal apart from a status above 128, which a shell gives for a child
// that a signal ended.
std::string RandomRun::howItEnded(const char* statusWords)
{
    if (const int signal = m_program.exitSignal())
        return "by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    return statusWords + std::to_string(m_program.exitStatus());
}

bool RandomRun::fail(const std::string& what, bool hang)
{
    note("FAILURE: " + what);
    printf("\nFAILURE: %s\n", what.c_str());
    printf("seed %lu, %d actions, %d restarts\n", m_options.seed, m_actions, m_restarts);
    printf("\nlast actions:\n");
    for (const std::string& line : m_recent)
        printf("  %s\n", line.c_str());
    printf("\nwindows up:\n");
    for (Window w : programWindows()) {
        TestRect r;
        rectOf(w, r);
        printf("  %s %s %dx%d+%d+%d\n", hex(w).c_str(), quoted(describe(w)).c_str(), r.width, r.height, r.x, r.y);
    }
    if (hang && m_program.isRunning()) {
        // Where it is stuck, when a debugger is at hand.
        fflush(stdout);
        const std::string command = "timeout 120 gdb -q -nx -batch -p " + std::to_string(m_program.pid()) +
                                    " -ex 'thread apply 1 bt 60' 2>/dev/null | grep '^#'";
        printf("\nthe program's main thread:\n");
        fflush(stdout);
        if (system(command.c_str()) != 0)
            printf("  (no stack: gdb missing or refused)\n");
    }
    printf("\nprogram's standard error (end):\n%s\n", tail(m_program.errors(), 80).c_str());
    fflush(stdout);
    return false;
}

bool RandomRun::checkAfterAction()
{
    const std::string errors = m_program.errors();
    for (const char* report : kSanitizerReports)
        if (errors.find(report, m_scanned > 200 ? m_scanned - 200 : 0) != std::string::npos) {
            m_program.waitForExit(30000);
            return fail(std::string("sanitizer report \"") + report + "\"");
        }
    m_scanned = errors.size();
    if (!m_program.isRunning()) {
        // Let a sanitizer finish writing what it found.
        TestSleepMs(200);
        const std::string last = m_program.errors();
        for (const char* report : kSanitizerReports)
            if (contains(last, report))
                return fail(std::string("sanitizer report \"") + report + "\"");
        if (m_program.exitStatus() != 0)
            return fail("the program ended " + howItEnded("with status "));
        ++m_restarts;
        m_restartNotes.push_back("after action #" + std::to_string(m_actions) +
                                 (m_closedMain ? " (main window closed)" : " (ended by itself: an Exit?)"));
        note("program ended with status 0, starting it again");
        m_closedMain = false;
        return startProgram();
    }
    // A grab of the server held for long: an ordinary client waits forever.
    for (int attempt = 0; !m_x.serverAnswers(2000); ++attempt)
        if (attempt == 2)
            return fail("the server answers no other client: a server grab is held", true);
    return true;
}

// Between bursts of input: nothing held, the program comes to rest.
bool RandomRun::checkQuiet()
{
    note("quiet check");
    m_x.releaseAllButtons();
    std::vector<Window> tops = programWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (!overrideRedirect(*it)) {
            m_x.focus(*it);
            break;
        }
    for (int i = 0; i < 3; ++i) {
        m_x.key("Escape");
        TestSleepMs(100);
    }
    TestSleepMs(1000);
    for (int attempt = 0; m_x.pointerGrabbedElsewhere(); ++attempt) {
        if (attempt == 5)
            return fail("grab left: the pointer stays grabbed after Escape and clicks outside", true);
        note("pointer grabbed: Escape and a click outside");
        m_x.key("Escape");
        clickAt(neutralPoint(), 1, 0, false);
        TestSleepMs(1000);
        if (!checkAfterAction())
            return false;
    }
    if (!checkAfterAction())
        return false;
    // A redraw of the 3-D view may take seconds under the sanitizer.
    long long busiest = 0;
    for (int second = 0; second < 20; ++second) {
        const long long cpu0 = m_program.cpuMs(), t0 = TestNowMs();
        TestSleepMs(1000);
        const long long cpu1 = m_program.cpuMs(), t1 = TestNowMs();
        if (cpu0 < 0 || cpu1 < 0)
            return checkAfterAction();
        const long long perSecond = (cpu1 - cpu0) * 1000 / std::max(t1 - t0, 1ll);
        if (perSecond < 300)
            return true;
        busiest = std::max(busiest, perSecond);
    }
    return fail("spins: over 300 ms of CPU in every second for 20 s (up to " + std::to_string(busiest) +
                    " ms a second)",
                true);
}

bool RandomRun::prepare()
{
    if (m_program.root().empty()) {
        fprintf(stderr, "RandomInput: %s\n", m_program.error().c_str());
        return false;
    }
    char* resolved = realpath(m_options.program.c_str(), nullptr);
    if (!resolved) {
        fprintf(stderr, "RandomInput: no program %s\n", m_options.program.c_str());
        return false;
    }
    m_path = resolved;
    free(resolved);
    // Files named on the command line are worked on as copies.
    for (size_t i = 0; i < m_options.args.size(); ++i) {
        const std::string& arg = m_options.args[i];
        struct stat st;
        if (stat(arg.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            m_args.push_back(arg);
            continue;
        }
        const size_t slash = arg.find_last_of('/');
        const std::string copy =
            m_program.home() + "/" + std::to_string(i) + "-" + (slash == std::string::npos ? arg : arg.substr(slash + 1));
        std::ifstream in(arg, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
        out.close();
        if (!in || !out) {
            fprintf(stderr, "RandomInput: cannot copy %s to %s\n", arg.c_str(), copy.c_str());
            return false;
        }
        m_args.push_back(copy);
    }
    if (!m_options.leakCheck) {
        const std::string asan = m_program.env("ASAN_OPTIONS");
        m_program.setEnv("ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "detect_leaks=0");
    }
    if (chdir(m_program.home().c_str()) != 0) {
        fprintf(stderr, "RandomInput: cannot work in %s\n", m_program.home().c_str());
        return false;
    }
    return true;
}

// Starts the program and waits for its first named top-level window.
bool RandomRun::startProgram()
{
    m_scanned = 0;
    m_main = 0;
    if (!m_program.start(m_path, m_args))
        return fail("cannot start the program: " + m_program.error());
    const std::vector<Window> before = m_x.topLevelWindows();
    for (const long long end = TestNowMs() + 120000; !m_main;) {
        for (Window w : m_x.topLevelWindows())
            if (std::find(before.begin(), before.end(), w) == before.end() && !m_x.windowName(w).empty()) {
                m_main = w;
                break;
            }
        if (m_main)
            break;
        if (!m_program.isRunning())
            return fail("the program ended before it showed a window, " + howItEnded("status "));
        if (TestNowMs() >= end)
            return fail("no window of the program within 120 s", true);
        TestSleepMs(50);
    }
    m_clientBase = m_main & ~m_d->resource_mask;
    TestSleepMs(1500);  // the first drawing
    note("program up, main window " + hex(m_main) + " " + quoted(describe(m_main)));
    return checkAfterAction();
}

// The main window went while the program runs on: the first named top
// level takes its place.
void RandomRun::followMain()
{
    const std::vector<Window> tops = programWindows();
    if (std::find(tops.begin(), tops.end(), m_main) != tops.end())
        return;
    for (Window w : tops)
        if (!overrideRedirect(w) && !m_x.windowName(w).empty()) {
            m_main = w;
            return;
        }
}

bool RandomRun::runActions()
{
    if (m_options.replay.empty()) {
        const long long end = m_begin + m_options.seconds * 1000ll;
        while (TestNowMs() < end) {
            followMain();
            act(++m_actions);
            if (!checkAfterAction() || (m_actions % 20 == 0 && !checkQuiet()))
                return false;
        }
        return true;
    }
    // The actions and checks of the log, paced as they were.
    std::ifstream in(m_options.replay);
    double before = -1;
    long long last = TestNowMs();
    for (std::string text; std::getline(in, text);) {
        std::istringstream fields(text);
        double at = 0;
        std::string number, action;
        if (!(fields >> at >> number))
            continue;
        std::getline(fields >> std::ws, action);
        if (number == "quiet") {
            if (!checkQuiet())
                return false;
            continue;
        }
        if (number.size() < 2 || number[0] != '#')
            continue;
        if (before >= 0) {
            const long long wait = std::clamp((long long)((at - before) * 1000) - (TestNowMs() - last), 30ll, 3000ll);
            TestSleepMs(int(wait));
        }
        before = at;
        last = TestNowMs();
        followMain();
        std::string line = "#" + std::to_string(++m_actions) + " ";
        if (!replayLine(action, line)) {
            --m_actions;
            m_plain = false;
            continue;
        }
        endAction(line);
        if (!checkAfterAction())
            return false;
    }
    return true;
}

int RandomRun::run()
{
    if (!prepare())
        return 2;
    m_begin = TestNowMs();
    if (m_options.replay.empty())
        note("seed " + std::to_string(m_options.seed) + ", " + std::to_string(m_options.seconds) + " s, " + m_path);
    else
        note("replay of " + m_options.replay + ", " + m_path);
    if (!startProgram() || !runActions() || !checkQuiet())
        return 1;

    if (m_options.replay.empty())
        printf("\nRandomInput: passed, seed %lu, %d s, %d actions, %d restarts, %d X errors\n", m_options.seed,
               m_options.seconds, m_actions, m_restarts, m_x.errorCount());
    else
        printf("\nRandomInput: passed, replay of %s, %d actions, %d restarts, %d X errors\n",
               m_options.replay.c_str(), m_actions, m_restarts, m_x.errorCount());
    printf("actions by kind:");
    for (int k = 0; k < KindCount; ++k)
        printf(" %s %d", kKindNames[k], m_kinds[size_t(k)]);
    printf("; as a plain client %d (held back %d)", m_plainActions, m_plainHeldActions);
    printf("\nwindows worked on (%zu):\n", m_windows.size());
    for (const auto& w : m_windows)
        printf("  %5d  %s\n", w.second, w.first.c_str());
    for (const std::string& r : m_restartNotes)
        printf("restart %s\n", r.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        fputs(kUsage, stderr);
        return 2;
    }
    FILE* log = stdout;
    if (!options.log.empty() && !(log = fopen(options.log.c_str(), "w"))) {
        fprintf(stderr, "RandomInput: cannot write %s: %s\n", options.log.c_str(), strerror(errno));
        return 2;
    }
    TestDisplay display;
    if (!display.open() || !display.setGrabControl(true)) {
        fprintf(stderr, "RandomInput: %s\n", display.error().c_str());
        return 2;
    }
    int status = 0;
    {
        RandomRun run(options, display, log);
        status = run.run();
    }
    if (log != stdout)
        fclose(log);
    return status;
}
