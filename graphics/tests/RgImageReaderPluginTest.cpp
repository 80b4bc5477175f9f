/*
 * Exercises the image-reader plug-in registry and the image functions built on it by loading real
 * shared objects. The fixture copies test plug-ins into a fresh directory, points the environment
 * at it and drops whatever was loaded before; a query then scans that directory, asks the plug-ins
 * whether they claim the file and passes the work to the claimer. Results are checked from three
 * sides: returned values, messages recorded in a status, and the log of calls the plug-ins write.
 * The registry, the global status and the environment are shared by the whole process, so they are
 * reset around each test.
 */
#include "graphics/RgImageReaderPlugin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/RtAppDirs.h"
#include "base/RtDirList.h"
#include "base/tests/RtTestSupport.h"
#include "graphics/RgImageFile.h"

namespace {

using RtTest::recorded;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The test plug-ins' pixels, as the words of a .tst file: alpha, blue,
// green, red from the high byte down.
const char kImage[] = "TST 2 2 1234\n"
                      "ff0000ff ff00ff00\n"  // bottom row: red, green
                      "80ff0000 ff102030\n"; // top row: half-transparent blue, a dark colour

// Stands in for a caller's pixel allocator: userData must point to a std::vector<uint32_t>, which
// owns the memory. The pointer returned is good only until that vector is resized or destroyed.
// The filler 0xdeadbeef makes a pixel the plug-in left unwritten stand out in a comparison.
uint32_t* vectorAllocator(int32_t count, void* userData)
{
    auto& pixels = *static_cast<std::vector<uint32_t>*>(userData);
    pixels.assign(size_t(count), 0xdeadbeefu);
    return pixels.data();
}

// Bytes alpha, blue, green, red of a delivered pixel.
std::vector<int> bytesOf(uint32_t pixel)
{
    // Looking through unsigned char is allowed for any object and gives the bytes in memory order,
    // so the expectations do not depend on the machine's byte order.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&pixel);
    return {p[0], p[1], p[2], p[3]};
}

// Every test gets a plug-in directory of its own through KORVO_PLUGINS and
// a call log the test plug-ins write.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT returns from SetUp at once, so nothing below runs with a missing
        // directory.
        ASSERT_TRUE(dir_.ok());
        pluginDir_ = dir_.file("plugins");
        ASSERT_EQ(mkdir(pluginDir_.c_str(), 0755), 0);
        setenv("KORVO_PLUGINS", pluginDir_.c_str(), 1);
        setenv("RG_TEST_PLUGIN_LOG", dir_.file("calls.log").c_str(), 1);
        // The variable has to be set before this reset, which makes the new value count, and
        // unloadAll then clears the scanned state so that the next query looks in this test's
        // directory.
        RtAppResetPluginsDir();
        plugins().unloadAll();
        RtGlobalStatus.clear();
    }

    void TearDown() override
    {
        // Unload while the log variable is still set and the directory still exists, because
        // releasing a plug-in writes a line to the log.
        plugins().unloadAll();
        unsetenv("KORVO_PLUGINS");
        unsetenv("RG_TEST_PLUGIN_LOG");
        RtAppResetPluginsDir();
        RtGlobalStatus.clear();
    }

    static RgImageReaderPlugins& plugins() { return RgImageReaderPlugins::instance(); }

    // Copies a test plug-in into the plug-in directory; returns its path.
    std::string install(const std::string& build, const std::string& as = "")
    {
        // With a second argument the copy gets that file name, yet its log lines keep the build's
        // own name: tstinitfails installed as broken.so still logs "tstinitfails init".
        std::string to = pluginDir_ + "/" + (as.empty() ? build + ".so" : as);
        RtTest::writeFile(to, RtTest::readFile(std::string(RG_TEST_PLUGIN_DIR) + "/" + build + ".so"));
        return to;
    }

    std::string image(const std::string& name, const std::string& content)
    {
        std::string path = dir_.file(name);
        RtTest::writeFile(path, content);
        return path;
    }

    // The calls logged since the last look.
    std::vector<std::string> calls()
    {
        std::vector<std::string> out;
        std::istringstream in(RtTest::readFile(dir_.file("calls.log")));
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        // Removing the log is what makes each look start empty. It relies on the plug-ins opening
        // the file by path again for later calls. With no log present the result is an empty list,
        // which some tests expect.
        unlink(dir_.file("calls.log").c_str());
        return out;
    }

    RtTest::TempDir dir_{"rgplugin"};
    std::string pluginDir_;
};

TEST_F(PluginTest, ValidPluginDeliversPixelsInCallOrder)
{
    install("tstreader");
    std::string a = image("a.tst", kImage);
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    RtStatus status;
    uint32_t* got = plugins().readPixels(a.c_str(), w, h, vectorAllocator, &pixels, &status);

    ASSERT_EQ(got, pixels.data());
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    // The first word of the file, ff0000ff, is alpha ff, blue 00, green 00, red ff, and arrives as
    // the bytes ff 00 00 ff. The last, ff102030, arrives as ff 10 20 30.
    EXPECT_EQ(bytesOf(pixels[0]), (std::vector<int>{0xff, 0x00, 0x00, 0xff}));
    EXPECT_EQ(bytesOf(pixels[1]), (std::vector<int>{0xff, 0x00, 0xff, 0x00}));
    EXPECT_EQ(bytesOf(pixels[2]), (std::vector<int>{0x80, 0xff, 0x00, 0x00}));
    EXPECT_EQ(bytesOf(pixels[3]), (std::vector<int>{0xff, 0x10, 0x20, 0x30}));
    EXPECT_THAT(recorded(status), IsEmpty());
    // The size is asked before the pixels because the buffer is allocated from it: 2 x 2 gives the
    // 4 in "fill 4". The list also shows that the image is closed after a successful read.
    EXPECT_THAT(calls(), ElementsAre("tstreader init", "tstreader is_supported", "tstreader open",
                                     "tstreader width", "tstreader height", "tstreader fill 4",
                                     "tstreader close"));

    // Loaded once per process; unloading releases it.
    int32_t sw = 0, sh = 0;
    EXPECT_TRUE(plugins().imageSize(a.c_str(), sw, sh, &status));
    // Checks both sizes in one number: 2 * 10 + 2 = 22.
    EXPECT_EQ(sw * 10 + sh, 22);
    EXPECT_THAT(calls(), ElementsAre("tstreader is_supported", "tstreader open", "tstreader width",
                                     "tstreader height", "tstreader close"));
    plugins().unloadAll();
    EXPECT_FALSE(plugins().isScanned());
    EXPECT_THAT(calls(), ElementsAre("tstreader release"));
}

TEST_F(PluginTest, ImageReaderTakesThePluginPixelsFirst)
{
    install("tstreader");
    std::string a = image("a.tst", kImage);
    int32_t w = 0, h = 0, c = 0;
    uint32_t* buffer = RgReadImage(a.c_str(), w, h, c, false);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(c, 4);
    // Packed red, green, blue, alpha; the plug-in's first row stays first.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(buffer);
    // The reader reverses each pixel's bytes: the third word, 80ff0000, came from the plug-in as
    // 80 ff 00 00 and is 00 00 ff 80 here.
    EXPECT_EQ(std::vector<int>(b, b + 16),
              (std::vector<int>{0xff, 0, 0, 0xff, 0, 0xff, 0, 0xff,
                                0, 0, 0xff, 0x80, 0x30, 0x20, 0x10, 0xff}));
    RgFreeImageBuffer(buffer);

    // The last argument set to true swaps the row order, so the buffer now begins with the
    // half-transparent blue pixel of the file's second row.
    buffer = RgReadImage(a.c_str(), w, h, c, true);
    ASSERT_NE(buffer, nullptr);
    b = reinterpret_cast<const unsigned char*>(buffer);
    EXPECT_EQ(std::vector<int>(b, b + 4), (std::vector<int>{0, 0, 0xff, 0x80}));
    RgFreeImageBuffer(buffer);
    EXPECT_THAT(recorded(RtGlobalStatus), IsEmpty());

    // What the plug-in claims it answers, readable or not and its time.
    std::string locked = image("locked.tst", "LOCKED\n");
    EXPECT_TRUE(RgCanReadImageFile(a.c_str(), &RtGlobalStatus));
    EXPECT_EQ(RgImageFileTime(a.c_str()), 1234);
    EXPECT_FALSE(RgCanReadImageFile(locked.c_str(), &RtGlobalStatus));
    // Two messages in order: the plug-in's own reason first, then the general one naming the file.
    EXPECT_THAT(recorded(RtGlobalStatus),
                ElementsAre("locked: " + locked, "Unable to open \"" + locked + "\"."));
    RtGlobalStatus.clear();
    // A plug-in without a time for the file: 0, its message printed, not kept.
    EXPECT_EQ(RgImageFileTime(image("notime.tst", "TST 2 2 0\n").c_str()), 0);
    EXPECT_THAT(recorded(RtGlobalStatus), IsEmpty());

    // Beyond the image limits the reader allocates nothing for the plug-in.
    std::string big = image("big.tst", "TST 20000 20000 1\n");
    EXPECT_EQ(RgReadImage(big.c_str(), w, h, c, false), nullptr);
    EXPECT_THAT(recorded(RtGlobalStatus),
                ElementsAre("Image too large to read (20000 x 20000 pixels): " + big));
}

// A plug-in that claims a file is its only reader, even when it fails.
TEST_F(PluginTest, FailuresOfTheClaimingPlugin)
{
    install("tstreader");
    // One broken file with the message it must leave and the calls it must cause, written without
    // the "tstreader " prefix.
    struct Case {
        const char* content;
        std::string message;  // %s is the file's path
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"garbage\n", "not a test image: %s", {"is_supported", "open", "error_message"}},
        {"TST 0 2 1\n", "bad width: ",
         {"is_supported", "open", "width", "height", "error_message", "close"}},
        {"TST 2 -1 1\n", "bad height: ",
         {"is_supported", "open", "width", "height", "error_message", "close"}},
        {"TST 2 2 1\nff0000ff\n", "short pixel data: ",
         {"is_supported", "open", "width", "height", "fill 4", "error_message", "close"}},
        // 2^32 pixels would wrap the allocator's count: refused before it.
        {"TST 65536 65536 1\n", "Image too large to read (65536 x 65536 pixels): %s",
         {"is_supported", "open", "width", "height", "close"}},
    };
    // Scanning beforehand gets the "init" line out of the way, and the discarded calls() drops it,
    // so the first case's list starts at is_supported like the others.
    plugins().scan(nullptr);
    calls();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        std::string path = image("bad.tst", c.content);
        std::string expected = c.message;
        if (expected.find("%s") != std::string::npos)
            expected.replace(expected.find("%s"), 2, path);
        std::vector<uint32_t> pixels;
        // The odd starting value -7 shows that a failed read leaves the caller's width alone, even
        // where the plug-in had already reported a size.
        int32_t w = -7, h = -7;
        RtStatus status;
        EXPECT_EQ(plugins().readPixels(path.c_str(), w, h, vectorAllocator, &pixels, &status), nullptr);
        EXPECT_EQ(w, -7);
        EXPECT_THAT(recorded(status), ElementsAre(expected));
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. For 65536 x 65536 the count is 2^32, which becomes 0 in 32 bits; an allocator
        // asked for that would hand out far too little.
        if (expected.rfind("Image too large", 0) == 0) {
            EXPECT_TRUE(pixels.empty());  // the allocator was never asked
        }
        std::vector<std::string> logged;
        for (const std::string& call : c.calls)
            logged.push_back("tstreader " + call);
        EXPECT_EQ(calls(), logged);

        // The image reader tries nothing else.
        int32_t cw, ch, cc;
        EXPECT_EQ(RgReadImage(path.c_str(), cw, ch, cc, false), nullptr);
        // Exactly one message means no other reader was tried after the plug-in failed, since a
        // second attempt would have added its own.
        EXPECT_THAT(recorded(RtGlobalStatus), ElementsAre(expected));
        RtGlobalStatus.clear();
        calls();
    }
}

TEST_F(PluginTest, QueriesOfTheClaimingPlugin)
{
    install("tstreader");
    std::string a = image("a.tst", kImage);
    std::string locked = image("locked.tst", "LOCKED\n");
    std::string notime = image("notime.tst", "TST 2 2 0\n");
    RtStatus status;

    bool readable = false;
    EXPECT_TRUE(plugins().checkReadAccess(a.c_str(), readable, &status));
    EXPECT_TRUE(readable);
    // The return value says whether a plug-in claimed the file; whether it can be read is in the
    // second argument. A locked file is therefore true with readable false.
    EXPECT_TRUE(plugins().checkReadAccess(locked.c_str(), readable, &status));
    EXPECT_FALSE(readable);
    EXPECT_THAT(recorded(status), ElementsAre("locked: " + locked, "Unable to open \"" + locked + "\"."));
    status.clear();

    int64_t time = 0;
    EXPECT_TRUE(plugins().fileTime(a.c_str(), time, &status));
    EXPECT_EQ(time, 1234);
    // False covers two cases here: a claiming plug-in without a time, which leaves a message, and
    // an unclaimed file further down, which leaves none.
    EXPECT_FALSE(plugins().fileTime(notime.c_str(), time, &status));
    EXPECT_THAT(recorded(status), ElementsAre("no time stamp: " + notime));
    status.clear();

    int32_t w = 0, h = 0;
    EXPECT_FALSE(plugins().imageSize(locked.c_str(), w, h, &status));
    EXPECT_THAT(recorded(status), ElementsAre("not a test image: " + locked));
    status.clear();

    calls();
    RgPluginImage opened = plugins().openImage(a.c_str(), &status);
    ASSERT_NE(opened.plugin, nullptr);
    EXPECT_GE(opened.handle, 0);
    // An image opened through openImage is closed by its caller, with the plug-in and handle it
    // came with.
    plugins().closeImage(opened.plugin, opened.handle);
    EXPECT_THAT(calls(), ElementsAre("tstreader is_supported", "tstreader open", "tstreader close"));

    // A file no plug-in claims: every query says so, and records nothing.
    std::string png = image("a.png", "not asked");
    RgPluginImage none = plugins().openImage(png.c_str(), &status);
    EXPECT_EQ(none.plugin, nullptr);
    EXPECT_EQ(none.handle, -1);
    // Closing the empty result, a null plug-in with handle -1, does nothing; the log at the end of
    // the test has no close line.
    plugins().closeImage(none.plugin, none.handle);
    // Set to true first, so the false expected below can only come from the call itself.
    readable = true;
    EXPECT_FALSE(plugins().checkReadAccess(png.c_str(), readable, &status));
    EXPECT_FALSE(readable);
    EXPECT_FALSE(plugins().fileTime(png.c_str(), time, &status));
    EXPECT_FALSE(plugins().imageSize(png.c_str(), w, h, &status));
    std::vector<uint32_t> pixels;
    EXPECT_EQ(plugins().readPixels(png.c_str(), w, h, vectorAllocator, &pixels, &status), nullptr);
    EXPECT_THAT(recorded(status), IsEmpty());
    // One line for each of the five queries: openImage, checkReadAccess, fileTime, imageSize and
    // readPixels. The closeImage call asks nothing.
    EXPECT_THAT(calls(), ElementsAre("tstreader is_supported", "tstreader is_supported",
                                     "tstreader is_supported", "tstreader is_supported",
                                     "tstreader is_supported"));
}

// A shared object that fails to load leaves its messages with the newest a
// warning, is not listed, and is never released.
TEST_F(PluginTest, LoadFailuresEndInWarnings)
{
    struct Case {
        const char* build;
        std::vector<std::string> messages;  // %s is the plug-in's path
        std::vector<std::string> calls;
    };
    // The call lists show the order of loading: a missing release function is found before init
    // runs, a missing timestamp function only after it. The "ordinary" object is passed over
    // without message or call.
    const Case cases[] = {
        {"tstinitfails",
         {"Failure status received from korvo_init_image_reader_plugin.",
          "W:Error loading image reading plugin: %s"},
         {"tstinitfails init"}},
        {"tstnorelease",
         {"Plugin does not contain the function: korvo_release_image_reader_plugin.",
          "W:Error loading image reading plugin: %s"},
         {}},
        {"tstnotimestamp",
         {"Plugin does not contain the function: korvo_image_reader_get_image_timestamp.",
          "W:Error loading image reading plugin: %s"},
         {"tstnotimestamp init"}},
        {"ordinary", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.build);
        std::string path = install(c.build, "broken.so");
        RtStatus status;
        // An error already in the status shows that only the loader's own newest message is turned
        // into a warning, marked "W:" in the recorded text.
        status.addError("earlier failure");
        EXPECT_EQ(plugins().findReader(image("a.tst", kImage).c_str(), &status), nullptr);
        EXPECT_TRUE(plugins().plugins().count == 0);
        std::vector<std::string> expected{"earlier failure"};
        for (std::string m : c.messages) {
            if (m.find("%s") != std::string::npos)
                m.replace(m.find("%s"), 2, path);
            expected.push_back(m);
        }
        // The caller's own error stays an error.
        EXPECT_EQ(recorded(status), expected);
        // Unloading before the log is read would bring out a wrongly made release call, and it
        // also lets the next case scan again.
        plugins().unloadAll();
        EXPECT_EQ(calls(), c.calls);
        unlink(path.c_str());
    }
}

// Runs fn in a child process without the rights of root, which reads any
// file; returns what fn answered.
std::string unprivileged(const std::function<std::string()>& fn)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The order matters: setgroups and setgid need the rights that setuid gives up, so setuid
        // comes last. A process that is not root skips all three.
        bool dropped = geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(65534) == 0 &&
                                          setuid(65534) == 0);
        std::string out = dropped ? fn() : "cannot drop root";
        ssize_t ignored = write(fds[1], out.data(), out.size());
        (void)ignored;
        // Leaves without running exit handlers or static destructors, which belong to the parent's
        // test run. Assertions failing in the child would be lost too, so fn reports through its
        // returned text.
        _exit(0);
    }
    // The parent must close its own write end, or the read loop below would never see the end of
    // the data and would hang.
    close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

TEST_F(PluginTest, UnreadableFileIsNoPlugin)
{
    std::string path = install("tstreader", "locked.so");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    // The child needs to pass through both directories as another user, so that the refusal comes
    // from the mode of the file and not from the path to it.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(pluginDir_.c_str(), 0755), 0);
    std::string got = unprivileged([&] {
        RtStatus status;
        RgImageReaderPlugin* plugin = RgImageReaderPlugin::load(RtStr(path.c_str()), &status);
        std::string out = plugin ? "loaded\n" : "";
        delete plugin;
        for (const std::string& m : recorded(status))
            out += m + "\n";
        return out;
    });
    EXPECT_EQ(got, "No read permission.\nW:Error loading plugin: " + path + "\n");
}

TEST_F(PluginTest, ScanTakesOnlyLowerCaseSoFilesOnce)
{
    // Two entries that must be ignored: a file with an upper-case ending and a directory whose
    // name ends in .so. The empty log further down shows that the first was not even initialised.
    install("tstreader", "reader.SO");
    ASSERT_EQ(mkdir((pluginDir_ + "/sub.so").c_str(), 0755), 0);
    std::string a = image("a.tst", kImage);
    RtStatus status;
    EXPECT_EQ(plugins().findReader(a.c_str(), &status), nullptr);
    EXPECT_TRUE(plugins().isScanned());
    EXPECT_THAT(recorded(status), IsEmpty());
    EXPECT_THAT(calls(), IsEmpty());

    // Scanned once per process: a plug-in added later waits for a new scan.
    install("tstreader");
    EXPECT_EQ(plugins().findReader(a.c_str(), &status), nullptr);
    plugins().unloadAll();
    EXPECT_NE(plugins().findReader(a.c_str(), &status), nullptr);
}

TEST_F(PluginTest, MissingDirectoryIsScannedOnce)
{
    std::string gone = dir_.file("none");
    setenv("KORVO_PLUGINS", gone.c_str(), 1);
    // SetUp has already settled on the fixture's directory; without another reset the changed
    // variable might not be noticed.
    RtAppResetPluginsDir();
    RtStatus status;
    std::string a = image("a.tst", kImage);
    EXPECT_EQ(plugins().findReader(a.c_str(), &status), nullptr);
    EXPECT_TRUE(plugins().isScanned());
    EXPECT_THAT(recorded(status), IsEmpty());

    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    RtTest::writeFile(gone + "/tstreader.so",
                      RtTest::readFile(std::string(RG_TEST_PLUGIN_DIR) + "/tstreader.so"));
    // Still null although a valid plug-in is now in place: a scan of a missing directory counts as
    // done and is not repeated.
    EXPECT_EQ(plugins().findReader(a.c_str(), &status), nullptr);
}

TEST_F(PluginTest, FirstListedClaimerReads)
{
    install("tstreader");
    install("tstsecond");
    // An unsorted listing follows the file system, so which plug-in comes first is not fixed. The
    // test reads the order itself and picks its expectations from it.
    RtDArray<RtStr> order = RtListDirectory(pluginDir_.c_str(), RtDirDetails::FilesOnly,
                                            RtDirDetails::SortNone, "*.so");
    ASSERT_EQ(order.count, 2);
    bool readerFirst = std::string(order[0].c_str()) == "tstreader.so";
    std::string a = image("a.tst", kImage);
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    RtStatus status;
    ASSERT_NE(plugins().readPixels(a.c_str(), w, h, vectorAllocator, &pixels, &status), nullptr);
    // The second build fills every pixel with opaque green.
    EXPECT_EQ(bytesOf(pixels[0]),
              readerFirst ? (std::vector<int>{0xff, 0, 0, 0xff}) : (std::vector<int>{0xff, 0, 0xff, 0}));
    // Only the claim questions are kept. A single entry proves that the search stops at the first
    // claimer and the other plug-in is not asked.
    std::vector<std::string> asked;
    for (const std::string& call : calls())
        if (call.find("is_supported") != std::string::npos)
            asked.push_back(call);
    EXPECT_THAT(asked, ElementsAre(readerFirst ? "tstreader is_supported" : "tstsecond is_supported"));
}

}  // namespace
