/*
 * Checks the viewer's command line from outside, by running the probe program in a child process
 * and comparing its exit status, output and error text with what is expected. Each test gets a
 * fresh temporary directory that serves as the child's working directory and holds its data
 * directory, so relative names and calibration names resolve to files the test controls. Since the
 * probe prints the names it is handed and each load step, the output shows how far a start-up
 * came. The runs of one test reuse the same two capture files, so they must follow one another.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/RtTestSupport.h"
#include "viewer/AppMain.h"

namespace {

// What one run left behind; status is the exit code, or -1 when the child did not exit by itself,
// for example after a signal.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs the probe in dir with the given arguments, the data directory set to
// dir/data/ and PROBE_LEAVE set when leave is not empty.
Outcome runProbe(const RtTest::TempDir& dir, const std::vector<std::string>& args,
                 const std::string& leave = "")
{
    const std::string outPath = dir.file(".out"), errPath = dir.file(".err");
    pid_t pid = fork();
    if (pid == 0) {
        // The child leaves through _exit on failure, so it neither runs the exit handlers nor
        // flushes the buffers it inherited from the test program. The 127 differs from the 0 and 1
        // that the tests expect.
        if (chdir(dir.path().c_str()) != 0)
            _exit(127);
        setenv("KORVO_DATA_DIR", (dir.path() + "/data/").c_str(), 1);
        // An inherited value is removed as well, so the caller's environment cannot put a message
        // on the chain.
        if (leave.empty())
            unsetenv("PROBE_LEAVE");
        else
            setenv("PROBE_LEAVE", leave.c_str(), 1);
        // Truncating drops the text of the previous run, which used the same files.
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        // The pointers refer to the strings in args, which live until execv replaces the process.
        // The program path comes first, so the probe's argc is one more than the number of
        // arguments.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(APP_MAIN_PROBE));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(APP_MAIN_PROBE, argv.data());
        // Reached only when execv fails.
        _exit(127);
    }
    int status = 0;
    // The files are read after the child has ended, when its output is complete.
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, RtTest::readFile(outPath),
            RtTest::readFile(errPath)};
}

// Builds the four lines the probe prints first. A name that was not given is passed as <null>, and
// argc includes the program name.
std::string namesOf(const std::string& calibration, const std::string& calibParams,
                    const std::string& referenceCalibration, int argc)
{
    return "run: argc " + std::to_string(argc) + "\ncalibration: " + calibration +
           "\ncalib_params: " + calibParams + "\nref_cal: " + referenceCalibration + "\n";
}

class AppMainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        ASSERT_EQ(0, mkdir(dir.file("data").c_str(), 0700));
        ASSERT_EQ(0, mkdir(dir.file("data/calib").c_str(), 0700));
    }
    // Ends in a slash so that a file name can be appended directly, and has the same prefix as
    // KORVO_DATA_DIR in runProbe, because the resolved names are compared as text.
    std::string calibDir() const { return dir.path() + "/data/calib/"; }

    RtTest::TempDir dir{"appmain"};
};

const char* const kUsage =
    "\n"
    "Usage: stagemap [<options>] [<dlt file>]\n"
    "    Shows a 3D representation of the camera setup.\n"
    "\n"
    "Usage: stagemap -v\n"
    "    Shows version number\n"
    "\n"
    "Usage: stagemap (-?|-help|-h)\n"
    "    Shows usage\n"
    "\n"
    "Options:\n"
    "    -calib_params <file>\n"
    "       Imports the known points from the calib params file.\n"
    "\n"
    "    -ref_cal <.cal file>\n"
    "       Specify the reference calibration.\n"
    "\n";

// The expected text comes from ViewerVersionBanner itself, so the first part checks only the
// framing; the title and the number of lines are checked separately.
TEST_F(AppMainTest, VersionIsTheBannerBetweenEmptyLines)
{
    Outcome r = runProbe(dir, {"-v"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.err);
    EXPECT_EQ("\n" + std::string(ViewerVersionBanner().c_str()) + "\n", r.out);

    // The banner: title, an empty line and the four lines of the notice.
    std::vector<std::string> lines;
    std::string text = ViewerVersionBanner().c_str();
    // The loop below needs this final newline. Without it find would return npos, end + 1 would
    // wrap to 0, and the loop would start over without end.
    ASSERT_EQ('\n', text.back());
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
    }
    // An assertion rather than an expectation, since the checks below index six lines.
    ASSERT_EQ(6u, lines.size());
    EXPECT_EQ("StageMap version 0.17.5", lines[0]);
    EXPECT_EQ("", lines[1]);
    for (int i = 2; i < 6; ++i)
        EXPECT_NE("", lines[i]) << i;
}

// Asking for the usage ends with status 1, yet the text goes to the output stream and the error
// stream stays empty.
TEST_F(AppMainTest, UsageWordsAloneShowTheUsage)
{
    std::string usage(kUsage);
    EXPECT_EQ(17, std::count(usage.begin(), usage.end(), '\n'));
    for (const char* word : {"-?", "-help", "-h"}) {
        Outcome r = runProbe(dir, {word});
        EXPECT_EQ(1, r.status) << word;
        EXPECT_EQ(kUsage, r.out) << word;
        EXPECT_EQ("", r.err) << word;
    }
}

// The probe prints as soon as run is called, so an empty output shows that appMain stopped before
// it. The third case shows that the file name ends the options: what follows it counts as too many
// parameters.
TEST_F(AppMainTest, BadCommandLinesEndBeforeRun)
{
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"-v", "x.cal"}, "Too many parameters given.\n"},
        {{"-h", "x.cal"}, "Too many parameters given.\n"},
        {{"x.cal", "-ref_cal", "r.cal"}, "Too many parameters given.\n"},
        {{"-calib_params"}, "No value specifed for -calib_params\n"},
        {{"-ref_cal", "r.cal", "-calib_params"}, "No value specifed for -calib_params\n"},
        {{"-ref_cal"}, "No value specified for -ref_cal\n"},
        {{"-calib_params", "p", "-ref_cal"}, "No value specified for -ref_cal\n"},
    };
    for (const auto& c : cases) {
        Outcome r = runProbe(dir, c.args);
        EXPECT_EQ(1, r.status) << c.args[0];
        EXPECT_EQ(c.err, r.err) << c.args[0];
        EXPECT_EQ("", r.out) << c.args[0];
    }
}

TEST_F(AppMainTest, RunGetsTheResolvedNames)
{
    // Only these three files exist: p and here.cal in the working directory, c.cal in the
    // calibration directory. The other names in the table are absent on purpose, to show that a
    // name is passed on without a check.
    RtTest::writeFile(dir.file("p"), "");
    RtTest::writeFile(dir.file("here.cal"), "");
    RtTest::writeFile(calibDir() + "c.cal", "");

    const struct {
        std::vector<std::string> args;
        std::string names;
    } cases[] = {
        {{}, namesOf("<null>", "<null>", "<null>", 1)},
        // Options before the file; a repeated one replaces the earlier value.
        {{"-ref_cal", "a.cal", "-calib_params", "p", "-ref_cal", "b.cal", "c.cal"},
         namesOf(calibDir() + "c.cal", "p", "b.cal", 8)},
        // Not here and a bare name: the calibration directory, unchecked.
        {{"setup.cal"}, namesOf(calibDir() + "setup.cal", "<null>", "<null>", 2)},
        {{"here.cal"}, namesOf("here.cal", "<null>", "<null>", 2)},
        {{"./setup.cal"}, namesOf("./setup.cal", "<null>", "<null>", 2)},
        {{"/x/setup.cal"}, namesOf("/x/setup.cal", "<null>", "<null>", 2)},
        // The one-argument words are plain values in a longer command line.
        {{"-ref_cal", "-h"}, namesOf("<null>", "<null>", "-h", 3)},
    };
    for (const auto& c : cases) {
        Outcome r = runProbe(dir, c.args);
        // Only the start of the output is compared, because runs with absent files fail later, in
        // the probe's loads, after the names are printed.
        EXPECT_EQ(c.names, r.out.substr(0, c.names.size()))
            << (c.args.empty() ? "" : c.args.back());
    }

    Outcome none = runProbe(dir, {});
    EXPECT_EQ(0, none.status);
    EXPECT_EQ("", none.err);
    EXPECT_EQ(namesOf("<null>", "<null>", "<null>", 1) + "event loop\n", none.out);
}

// A failed start-up load used to end the viewer with status 0.
TEST_F(AppMainTest, FailedStartupLoadEndsWithStatusOne)
{
    RtTest::writeFile(dir.file("p"), "");
    RtTest::writeFile(calibDir() + "c.cal", "");

    const struct {
        std::vector<std::string> args;
        const char* leave;
        int status;
        const char* lastStep; // the step the run ended after
        const char* errText; // what the error stream shows, after empty lines
    } cases[] = {
        {{"-calib_params", "p", "-ref_cal", "r.cal", "c.cal"}, "", 0, "event loop\n", ""},
        {{"-calib_params", "missing", "c.cal"}, "", 1, "load calib params\n", "\nERROR: "},
        {{"-calib_params", "p", "missing.cal"}, "", 1, "load calibration\n", "\nERROR: "},
        // The reference calibration never stops the start-up.
        {{"-ref_cal", "missing.cal", "c.cal"}, "", 0, "event loop\n", ""},
        // What is left on the chain when run returns decides the status.
        {{}, "error", 1, "event loop\n", "\nERROR: Left on the chain.\n"},
        {{}, "warning", 0, "event loop\n", "\nWARNING: Left on the chain.\n"},
    };
    for (const auto& c : cases) {
        // Uses the second argument as label, so a case with arguments needs at least two.
        const std::string label = c.args.empty() ? c.leave : c.args[1];
        Outcome r = runProbe(dir, c.args, c.leave);
        EXPECT_EQ(c.status, r.status) << label;
        // Guards the subtraction below, which would wrap round if the output were shorter than the
        // step.
        ASSERT_GE(r.out.size(), strlen(c.lastStep)) << label;
        EXPECT_EQ(c.lastStep, r.out.substr(r.out.size() - strlen(c.lastStep))) << label;
        // Where text is expected it may stand anywhere in the error stream, since the rest of a
        // load error is not fixed here; an empty entry demands an empty stream.
        if (*c.errText)
            EXPECT_NE(std::string::npos, r.err.find(c.errText)) << label << ": " << r.err;
        else
            EXPECT_EQ("", r.err) << label;
    }

    // The failed load's chain is printed once, by the run, before the end.
    Outcome r = runProbe(dir, {"-calib_params", "missing", "c.cal"});
    // The calib params are loaded first, so their failure must keep the calibration from being
    // tried.
    EXPECT_EQ(std::string::npos, r.out.find("load calibration"));
    EXPECT_NE(std::string::npos, r.err.find("missing"));
    // The first and the last match are at the same place, so the error is not printed twice.
    EXPECT_EQ(r.err.find("ERROR: "), r.err.rfind("ERROR: "));
}

} // namespace
