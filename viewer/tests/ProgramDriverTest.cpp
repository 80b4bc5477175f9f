/*
 * Checks the helpers that other program tests rely on: windows are found and driven through a
 * display connection, a child process is run and its output collected, and pictures are searched
 * for coloured areas. The fixture starts a small client and finds its window; its tests then send
 * input through the display and read back the lines the client prints, so input and output meet
 * only through the X server and the client. Tests about grabs and window trees open a second X
 * connection to play another program. The process and image tests stand without the fixture, and a
 * last table runs the random-input program as a process of its own.
 */
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/tests/TestDisplay.h"
#include "viewer/tests/TestProgram.h"

namespace {

const uint32_t red = 0xFF0000;

// Lines of the client's output, which must come in this order.
bool inOrder(const std::string& output, std::initializer_list<const char*> lines)
{
    // Holds where the next search may begin, so a line found earlier in the output than its
    // predecessor does not count. Other lines may lie between the expected ones.
    size_t at = 0;
    for (const char* line : lines) {
        at = output.find(std::string(line) + "\n", at);
        if (at == std::string::npos)
            return false;
        // Moves past the start of the match, so an entry listed twice in a row needs two
        // occurrences in the output.
        ++at;
    }
    return true;
}

// GoogleTest builds a fresh fixture for each test, so each has its own client and output. The
// client is declared after the display and is therefore destroyed before it.
class ProgramDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the bodies use the window
        // without checking it again.
        ASSERT_TRUE(display.open()) << display.error();
        ASSERT_TRUE(client.start(DRIVER_TEST_CLIENT, {})) << client.error();
        window = display.waitForWindowByName("Driver Test Client");
        ASSERT_NE(0u, window) << client.errors();
    }

    TestDisplay display;
    TestProgram client;
    Window window = 0;
};

TEST_F(ProgramDriverTest, FindsTheClientOnTheTestScreen)
{
    EXPECT_EQ(1600, display.screenWidth());
    EXPECT_EQ(1200, display.screenHeight());
    EXPECT_EQ(window, display.waitForWindowByClass("DriverTestClient", 1000));
    EXPECT_EQ(window, display.waitForWindowByClass("driverTestClient", 1000));
    EXPECT_EQ(0u, display.waitForWindowByName("No Such Window", 200));
    TestRect rect;
    ASSERT_TRUE(display.windowRect(window, rect));
    // Later tests build on this place: a point in the window is at 30 more across and 40 more down
    // on the screen.
    EXPECT_EQ((TestRect{30, 40, 240, 180}), rect);
}

TEST_F(ProgramDriverTest, PointerAndKeysArriveAsSent)
{
    ASSERT_TRUE(display.click(window, 10, 20));
    EXPECT_TRUE(client.waitForOutput("button 1 at 10 20\nrelease 1 at 10 20\n", 5000)) << client.output();
    ASSERT_TRUE(display.drag(window, 20, 30, 150, 90, 3));
    EXPECT_TRUE(client.waitForOutput("button 3 at 20 30\nrelease 3 at 150 90\n", 5000)) << client.output();

    ASSERT_TRUE(display.focus(window));
    // State is the X modifier mask, Shift 1 and Control 4. Typing "A" and "+" has to add Shift,
    // giving state 1, while "b" gives 0.
    ASSERT_TRUE(display.type("Ab+"));
    ASSERT_TRUE(display.key("Return"));
    ASSERT_TRUE(display.key("ctrl+shift+z"));
    // The last plus is the key and the first only a separator. Control from the name and Shift
    // needed to reach the plus make 4 + 1 = 5.
    ASSERT_TRUE(display.key("ctrl++"));
    // Waits for the last key sent; once its line is there the earlier ones can be checked without
    // further waiting.
    ASSERT_TRUE(client.waitForOutput("key plus state 5\n", 5000)) << client.output();
    EXPECT_TRUE(inOrder(client.output(), {"key A state 1", "key b state 0", "key plus state 1",
                                           "key Return state 0", "key Z state 5", "key plus state 5"}))
        << client.output();

    // Three ways to be refused: an unknown modifier, a modifier with no key after it, and an
    // unknown key name.
    EXPECT_FALSE(display.key("hyper+a"));
    EXPECT_FALSE(display.key("ctrl+"));
    EXPECT_FALSE(display.key("NoSuchKeyName"));
}

TEST_F(ProgramDriverTest, ScreenshotShowsTheRedSquare)
{
    // The shot goes through a file and back, so writing and reading PNG are tested along with the
    // capture.
    const std::string path = client.root() + "/shot.png";
    std::string error;
    ASSERT_TRUE(display.screenshot(window).savePng(path, &error)) << error;
    TestImage shot;
    ASSERT_TRUE(TestImage::load(path, shot, &error)) << error;
    EXPECT_EQ(240, shot.width());
    EXPECT_EQ(180, shot.height());
    std::vector<TestBlob> blobs = shot.colorBlobs(red, 16);
    ASSERT_EQ(1u, blobs.size());
    EXPECT_EQ((TestRect{60, 50, 40, 30}), blobs[0].box);
    EXPECT_EQ(1200, blobs[0].pixels);
    // The square is 40 x 30 = 1200 pixels, and the rest of the 240 x 180 window must be exactly
    // white, with tolerance 0.
    EXPECT_EQ(240 * 180 - 1200, shot.countColor(0xFFFFFF, 0));

    // The whole screen has it at the window's place.
    blobs = display.screenshot().colorBlobs(red, 16);
    ASSERT_EQ(1u, blobs.size());
    // The square's 60, 50 in the window plus the window's 30, 40 on the screen gives 90, 90.
    EXPECT_EQ((TestRect{90, 90, 40, 30}), blobs[0].box);
}

TEST_F(ProgramDriverTest, SelectionAndCursorReadBack)
{
    std::string text;
    ASSERT_TRUE(display.primarySelection(text)) << display.error();
    EXPECT_EQ("driver test selection", text);

    TestCursor outside, inside;
    // Coordinates are relative to the window: 400, 400 is beyond its 240 x 180 area, 100, 100 is
    // within, so two different cursors are expected.
    ASSERT_TRUE(display.movePointer(window, 400, 400));
    ASSERT_TRUE(display.cursor(outside));
    ASSERT_TRUE(display.movePointer(window, 100, 100));
    ASSERT_TRUE(display.cursor(inside));
    EXPECT_NE(outside.serial, inside.serial);
    EXPECT_NE(outside.image, inside.image);
    EXPECT_GT(inside.width, 0);
    EXPECT_EQ(size_t(inside.width) * inside.height, inside.argb.size());
}

TEST_F(ProgramDriverTest, CloseEndsTheClientWithItsStatus)
{
    EXPECT_TRUE(client.isRunning());
    ASSERT_TRUE(display.sendDeleteWindow(window));
    ASSERT_TRUE(client.waitForExit(5000));
    EXPECT_EQ(3, client.exitStatus()) << client.errors();
    EXPECT_EQ("closed\n", client.output().substr(client.output().size() - 7));
    // A window that takes no part in the protocol is not sent the message.
    EXPECT_FALSE(display.sendDeleteWindow(DefaultRootWindow(display.display())));
}

// Another client's grabs, as a toolkit's drag start or menu holds them.
TEST_F(ProgramDriverTest, GrabsOfAnotherClientAreSeenWithoutHanging)
{
    // Grabs belong to a connection, so a second one is needed to stand for another client.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, other);
    EXPECT_TRUE(display.serverAnswers());
    EXPECT_FALSE(display.pointerGrabbedElsewhere());

    ASSERT_EQ(GrabSuccess, XGrabPointer(other, DefaultRootWindow(other), False, ButtonPressMask,
                                        GrabModeAsync, GrabModeAsync, None, None, CurrentTime));
    XSync(other, False);
    EXPECT_TRUE(display.pointerGrabbedElsewhere());
    EXPECT_TRUE(display.pointerGrabbedElsewhere());  // asking leaves it as it was
    XUngrabPointer(other, CurrentTime);
    // Xlib may only have queued the ungrab; XSync has the server process it before the question
    // arrives on the display's own connection.
    XSync(other, False);
    EXPECT_FALSE(display.pointerGrabbedElsewhere());

    // Requested before the server is grabbed, since from then on the server holds back requests of
    // other connections.
    ASSERT_TRUE(display.setGrabControl(true));
    XGrabServer(other);
    XSync(other, False);
    const long long before = TestNowMs();
    EXPECT_FALSE(display.serverAnswers(300));
    // A wide margin over the 300 ms limit: it tells a timeout from a call stuck behind the grab
    // without failing on a slow machine.
    EXPECT_LT(TestNowMs() - before, 5000);
    // Our own input still goes through and reaches the grabbing client.
    EXPECT_TRUE(display.click(window, 15, 25));
    // Released before the client's output is awaited, as the grab can hold up the client too.
    XUngrabServer(other);
    XSync(other, False);
    EXPECT_TRUE(display.serverAnswers());
    EXPECT_TRUE(client.waitForOutput("button 1 at 15 25\n", 5000)) << client.output();
    XCloseDisplay(other);
}

TEST_F(ProgramDriverTest, WindowTreesAndButtonsLeftDown)
{
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, other);
    const Window root = DefaultRootWindow(other);
    const Window top = XCreateSimpleWindow(other, root, 400, 300, 200, 200, 0, 0, 0);
    const Window child = XCreateSimpleWindow(other, top, 10, 10, 100, 100, 0, 0, 0);
    const Window grandchild = XCreateSimpleWindow(other, child, 5, 5, 20, 20, 0, 0, 0);
    // Stays unmapped, so neither it nor its mapped child may show up among the descendants of top.
    const Window hidden = XCreateSimpleWindow(other, top, 150, 150, 20, 20, 0, 0, 0);
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    const Window popup = XCreateWindow(other, root, 700, 300, 50, 50, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect, &attributes);
    XCreateSimpleWindow(other, root, 0, 0, 10, 10, 0, 0, 0);  // never mapped
    XMapWindow(other, grandchild);
    // Mapped, but inside an unmapped one: not viewable.
    XMapWindow(other, XCreateSimpleWindow(other, hidden, 0, 0, 5, 5, 0, 0, 0));
    XMapWindow(other, child);
    // Mapped after its children, which become viewable together with it.
    XMapWindow(other, top);
    XMapWindow(other, popup);
    XSync(other, False);

    // Expected in order of creation, the client's window first. The popup counts despite
    // override_redirect; the unmapped window does not.
    EXPECT_EQ((std::vector<Window>{window, top, popup}), display.topLevelWindows());
    EXPECT_EQ((std::vector<Window>{child, grandchild}), display.descendants(top));
    EXPECT_TRUE(display.descendants(window).empty());

    ASSERT_TRUE(display.movePointer(window, 50, 60));
    ASSERT_TRUE(display.press(1));
    ASSERT_TRUE(display.press(3));
    ASSERT_TRUE(display.releaseAllButtons());
    Window r, c;
    int rx, ry, x, y;
    // Starts with every bit set, so clear button bits can only come from the query.
    unsigned mask = ~0u;
    ASSERT_TRUE(XQueryPointer(display.display(), DefaultRootWindow(display.display()), &r, &c, &rx, &ry, &x,
                              &y, &mask));
    EXPECT_EQ(0u, mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask));
    // Only button 3 is waited for; the release of button 1 must be in the output by then.
    EXPECT_TRUE(client.waitForOutput("release 3 at 50 60\n", 5000)) << client.output();
    EXPECT_NE(std::string::npos, client.output().find("release 1 at 50 60\n")) << client.output();
    XCloseDisplay(other);
}

TEST(TestProgramTest, CpuTimeOfTheRunningProgram)
{
    TestProgram busy, idle;
    EXPECT_EQ(-1, busy.pid());
    EXPECT_EQ(-1, busy.cpuMs());
    ASSERT_TRUE(busy.start("/bin/sh", {"-c", "while :; do :; done"}));
    ASSERT_TRUE(idle.start("/bin/sleep", {"30"}));
    EXPECT_GT(busy.pid(), 0);
    // Signal 0 delivers nothing and only tests that the process exists.
    EXPECT_EQ(0, kill(busy.pid(), 0));
    const long long end = TestNowMs() + 10000;
    // Polls because CPU time can lag behind the clock on a loaded machine; the 10 second limit
    // ends the loop if it never grows.
    while (busy.cpuMs() < 200 && TestNowMs() < end)
        TestSleepMs(20);
    EXPECT_GE(busy.cpuMs(), 200);
    EXPECT_GE(idle.cpuMs(), 0);
    EXPECT_LT(idle.cpuMs(), 100);
    busy.stop();
    EXPECT_EQ(-1, busy.pid());
    EXPECT_EQ(-1, busy.cpuMs());
}

TEST(TestProgramTest, ProgramsRunWithPrivateDirectoriesAndKeepTheirOutput)
{
    TestProgram program;
    ASSERT_FALSE(program.root().empty()) << program.error();
    program.setEnv("RT_EXTRA", "first");
    program.setEnv("RT_EXTRA", "given");
    EXPECT_EQ(program.env("RT_EXTRA"), "given");
    // Reads the test's own HOME, whereas the child's echo below must show the private directory
    // from home().
    EXPECT_EQ(program.env("HOME"), std::string(getenv("HOME") ? getenv("HOME") : ""));
    ASSERT_TRUE(program.start("/bin/sh", {"-c", "echo \"$HOME|$KORVO_DATA_DIR|$RYN_DATA_DIR|$RT_EXTRA\"; "
                                                 "echo oops >&2; exit 4"}));
    ASSERT_TRUE(program.waitForExit(5000));
    EXPECT_EQ(4, program.exitStatus());
    // Both data variables carry a trailing slash that dataDir() lacks, and RT_EXTRA has the second
    // value set.
    EXPECT_EQ(program.home() + "|" + program.dataDir() + "/|" + program.dataDir() + "/|given\n",
              program.output());
    EXPECT_EQ("oops\n", program.errors());

    ASSERT_TRUE(program.start("/bin/sleep", {"30"}));
    // A wait that times out leaves the program running, which is why the next start is refused
    // until stop().
    EXPECT_FALSE(program.waitForExit(50));
    EXPECT_FALSE(program.start("/bin/true", {}));
    program.stop();
    // A program ended by a signal reports 128 plus its number, as shells do; SIGTERM is 15, giving
    // 143.
    EXPECT_EQ(128 + 15, program.exitStatus());

    EXPECT_FALSE(program.start("/no/such/program", {}));
    EXPECT_NE(std::string::npos, program.error().find("/no/such/program")) << program.error();
}

TEST(TestImageTest, BlobsAreSeparateAreasOfTheColour)
{
    TestImage image(20, 10, 0xFFFFFF);
    image.fill({1, 1, 3, 2}, 0xFF0000);
    // Red is off by 15 and the other channels by 8, within the tolerance of 16 but not of 0.
    image.fill({4, 3, 2, 2}, 0xF00808);  // touches the first only at a corner
    image.fill({10, 0, 15, 4}, 0xFF0000);  // cut at the image's edge
    image.setPixel(0, 9, 0xC00000);        // beyond the tolerance

    std::vector<TestBlob> blobs = image.colorBlobs(0xFF0000, 16);
    ASSERT_EQ(3u, blobs.size());
    // The area in the top row comes first although it was filled last, and its width of 15 is cut
    // to the 10 columns left.
    EXPECT_EQ((TestRect{10, 0, 10, 4}), blobs[0].box);
    EXPECT_EQ(40, blobs[0].pixels);
    EXPECT_EQ((TestRect{1, 1, 3, 2}), blobs[1].box);
    EXPECT_EQ((TestRect{4, 3, 2, 2}), blobs[2].box);
    // 40 + 6 + 4 pixels are near red; with tolerance 0 the 4 of the second area drop out, leaving
    // 46.
    EXPECT_EQ(50, image.countColor(0xFF0000, 16));
    EXPECT_EQ(46, image.countColor(0xFF0000, 0));

    // A region counts and separates only what lies inside it.
    EXPECT_EQ(2, image.countColor(0xFF0000, 16, {3, 2, 2, 2}));
    // The region may reach outside the image. It ends before column 12, so the wide area keeps
    // only columns 10 and 11.
    blobs = image.colorBlobs(0xFF0000, 16, {-5, -5, 17, 30});
    ASSERT_EQ(3u, blobs.size());
    EXPECT_EQ((TestRect{10, 0, 2, 4}), blobs[0].box);

    std::string error;
    TestImage none;
    // The file opens but holds no bytes, so loading must fail with a message.
    EXPECT_FALSE(TestImage::load("/dev/null", none, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace

namespace {

// The random-input driver as its user runs it: its own process on this
// server, told by its exit status and its messages what it found.
TEST(RandomInputProgram, TellsWhatItFoundByItsStatusAndMessages)
{
    const std::string client = DRIVER_TEST_CLIENT;
    struct Row {
        std::vector<std::string> args;
        int status;
        const char* output;  // in the standard output, or with a usage error in the errors
    };
    // Status 2 is a usage error, 1 a failure found, 0 a pass. With exec the client takes over the
    // shell's process, so killing $$ is seen as signal 9; without it the shell outlives the killed
    // child and exits normally with wait's 128 + 9 = 137.
    const Row rows[] = {
        {{}, 2, "usage: RandomInput"},
        {{"--seconds", "soon", "--", client}, 2, "usage: RandomInput"},
        {{"--seconds", "5", "--", "/bin/true"}, 1,
         "FAILURE: the program ended before it showed a window, status 0"},
        // Input lands on the window until the program itself dies of a
        // signal (one a sanitizer build cannot take for its own report)...
        {{"--seconds", "60", "--", "/bin/sh", "-c", "(sleep 4; kill -KILL $$) & exec " + client}, 1,
         "FAILURE: the program ended by signal 9 (Killed)"},
        // ... or until it exits with a status a shell gives for a killed
        // child, which is no signal of its own.
        {{"--seconds", "60", "--", "/bin/sh", "-c", client + " & sleep 4; kill -KILL $!; wait $!"}, 1,
         "FAILURE: the program ended with status 137\n"},
        {{"--seconds", "4", "--seed", "3", "--", client}, 0, "RandomInput: passed, seed 3, 4 s"},
        // Every kind of action read back from a log, some sent as a plain
        // client's.
        {{"--replay", EVERY_ACTION_LOG, "--", client}, 0,
         "actions by kind: menu 1 click 1 drag 1 wheel 1 type 1 key 1 close 1 refused 2; as a plain client 4 "
         "(held back 0)"},
    };
    for (const Row& r : rows) {
        TestProgram driver;
        ASSERT_TRUE(driver.start(RANDOM_INPUT, r.args)) << driver.error();
        // Longer than the 60 seconds the longest rows ask for, so a driver that misses the
        // program's end still finishes and shows its messages.
        ASSERT_TRUE(driver.waitForExit(90000)) << r.output;
        EXPECT_EQ(driver.exitStatus(), r.status) << r.output << "\n" << driver.output() << driver.errors();
        const std::string& shown = r.status == 2 ? driver.errors() : driver.output();
        EXPECT_NE(shown.find(r.output), std::string::npos) << shown;
    }
}

}  // namespace
