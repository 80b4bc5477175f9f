// The program stagemap as a user starts it: command lines, start-up loads,
// the main window on the test server and the ways to end it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "viewer/tests/TestDisplay.h"
#include "viewer/tests/TestProgram.h"

namespace {

const std::string kProgram = STAGEMAP_PROGRAM;
const std::string kSample = STAGEMAP_SAMPLE;

// Pixels of exactly that colour in the image.
int countColour(const TestImage& image, uint32_t rgb)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == rgb;
    return n;
}

class StageMapProgramTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(program.root().empty()) << program.error(); }

    // Runs to the end; false when it is still running after timeoutMs.
    bool runToEnd(const std::vector<std::string>& args, int timeoutMs = 20000)
    {
        if (!program.start(kProgram, args))
            return false;
        return program.waitForExit(timeoutMs);
    }

    std::string file(const std::string& name, const std::string& text)
    {
        const std::string path = program.root() + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    // The main window of the running program with the sample.
    Window startOnSample(const std::vector<std::string>& before = {})
    {
        std::vector<std::string> args = before;
        args.push_back(kSample);
        EXPECT_TRUE(program.start(kProgram, args)) << program.error();
        return display.waitForWindowByName("StageMap - " + kSample, 30000);
    }

    TestProgram program;
    TestDisplay display;
};

TEST_F(StageMapProgramTest, CommandLinesThatNeedNoDisplay)
{
    struct Row {
        std::vector<std::string> args;
        int status;
        const char* output;
        const char* errors;
    };
    const Row rows[] = {
        {{"-h"}, 1, "Usage: stagemap", ""},
        {{"-calib_params"}, 1, "", "No value specifed for -calib_params"},
        {{"a.cal", "b.cal"}, 1, "", "Too many parameters given."},
        {{"-v"}, 0, "StageMap version", ""},
    };
    for (const Row& r : rows) {
        // No server at all: these end before the toolkit starts.
        program.setEnv("DISPLAY", ":9999");
        ASSERT_TRUE(runToEnd(r.args)) << r.args[0];
        EXPECT_EQ(program.exitStatus(), r.status) << r.args[0];
        EXPECT_NE(program.output().find(r.output), std::string::npos) << program.output();
        EXPECT_NE(program.errors().find(r.errors), std::string::npos) << program.errors();
    }
}

TEST_F(StageMapProgramTest, AFailedLoadPrintsTheErrorAndShowsNoWindow)
{
    ASSERT_TRUE(display.open()) << display.error();
    const std::string missing = program.root() + "/missing.cal";
    ASSERT_TRUE(runToEnd({missing}));
    EXPECT_EQ(program.exitStatus(), 1);
    EXPECT_NE(program.errors().find("ERROR: Cannot open calibration data file"), std::string::npos)
        << program.errors();
    EXPECT_EQ(display.waitForWindowByClass("StageMap", 500), 0u);

    // The calib params are read first; the error still ends the start.
    const std::string params = file("bad.cpf", "not a calib params file\n");
    ASSERT_TRUE(runToEnd({"-calib_params", params, missing}));
    EXPECT_EQ(program.exitStatus(), 1);
    EXPECT_NE(program.errors().find("ERROR: "), std::string::npos) << program.errors();
    EXPECT_EQ(display.waitForWindowByClass("StageMap", 500), 0u);
}

TEST_F(StageMapProgramTest, TheSampleShowsItsPathAndCtrlEEndsIt)
{
    ASSERT_TRUE(display.open()) << display.error();
    const Window window = startOnSample();
    ASSERT_NE(window, 0u) << program.errors();
    EXPECT_EQ(display.windowName(window), "StageMap - " + kSample);
    ASSERT_TRUE(display.focus(window));
    ASSERT_TRUE(display.movePointer(window, 5, 5));
    ASSERT_TRUE(display.key("ctrl+e"));
    ASSERT_TRUE(program.waitForExit(10000)) << program.errors();
    EXPECT_EQ(program.exitStatus(), 0) << program.errors();
}

TEST_F(StageMapProgramTest, TheWindowManagersCloseEndsIt)
{
    ASSERT_TRUE(display.open()) << display.error();
    const Window window = startOnSample();
    ASSERT_NE(window, 0u) << program.errors();
    ASSERT_TRUE(display.sendDeleteWindow(window));
    ASSERT_TRUE(program.waitForExit(10000)) << program.errors();
    EXPECT_EQ(program.exitStatus(), 0) << program.errors();
}

TEST_F(StageMapProgramTest, ABadReferenceShowsTheErrorOverTheWindow)
{
    ASSERT_TRUE(display.open()) << display.error();
    const std::string bad = file("bad.cal", "no calibration\n");
    const Window window = startOnSample({"-ref_cal", bad});
    ASSERT_NE(window, 0u) << program.errors();
    EXPECT_NE(display.waitForWindowByName("Error", 15000), 0u) << program.errors();
    EXPECT_TRUE(program.isRunning());
}

TEST_F(StageMapProgramTest, AnApplicationDefaultsFileReplacesTheFallbacks)
{
    ASSERT_TRUE(display.open()) << display.error();
    // The lists' and the forms' fallback colours show without a defaults
    // file ...
    Window window = startOnSample();
    ASSERT_NE(window, 0u) << program.errors();
    TestImage shot = display.screenshot(window);
    EXPECT_GT(countColour(shot, 0x999999), 1000);
    EXPECT_GT(countColour(shot, 0xC1C1C1), 1000);
    program.stop();

    // ... and none of the fallbacks with one.
    const std::string dir = program.root() + "/app-defaults";
    ASSERT_EQ(0, system(("mkdir -p " + dir).c_str()));
    std::ofstream(dir + "/StageMap") << "*foreground: Black\n";
    program.setEnv("XFILESEARCHPATH", dir + "/%N");
    window = startOnSample();
    ASSERT_NE(window, 0u) << program.errors();
    shot = display.screenshot(window);
    EXPECT_EQ(countColour(shot, 0x999999), 0);
    EXPECT_EQ(countColour(shot, 0xC1C1C1), 0);
}

}  // namespace
