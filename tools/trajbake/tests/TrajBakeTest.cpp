/*
 * Tests the baking tool in two ways. TrajBakeTest starts the built program through run and checks
 * its exit status, its two output streams and the files it leaves in a temporary directory.
 * TrajBakeFrameTest calls TrajBakeLoad and TrajBakeComputeFrame in the test process, with mapping
 * text put together by mappingWith and plainMap, to look at single system variables. The
 * in-process tests share RtGlobalStatus, so it has to be cleared between bakes that expect their
 * own messages.
 */
#include "tools/trajbake/TrajBake.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtCompStream.h"
#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "model/RaBodyPose.h"
#include "model/RaMotion.h"

namespace {

using Args = std::vector<std::string>;

// The paths below are built from this string, so it must stay the first of them: strings at
// namespace scope are initialised in the order of their definition.
const std::string kData = RT_TEST_DATA_DIR;
const std::string kModel = kData + "/camera.mdl";
const std::string kMapping = kData + "/camera.dof";
const std::string kCalibration = kData + "/pinhole.cal";

// A second copy of the program's text, compared character by character; a change to the usage has
// to be made in both places.
const char kUsage[] =
    "\nUsage: trajbake [<options>] <mdl> <dof> <cal> <cam id> <new bmo>\nUsage: trajbake -v\n\n"
    "Options:\n  [-look_down_x]\n  [-print_fov]\n\n";

// Status is the program's exit status, with three special values: -2 when no pipe could be made,
// -1 when the program did not exit normally, and 127 when it could not be started.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs the program with the arguments; its output comes back through pipes,
// which no file-size limit of a test touches.
Outcome run(const Args& args)
{
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        return {-2, "", "no pipe"};
    // Empties the stdio buffers before the fork, so that no pending text of the test is copied
    // into the child.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (dup2(outPipe[1], 1) < 0 || dup2(errPipe[1], 2) < 0)
            _exit(127);
        // The program needs the write ends only as descriptors 1 and 2. The originals would
        // otherwise stay open across execv.
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            close(fd);
        std::vector<char*> argv;
        // By convention the first entry is the program itself, and execv needs the null at the
        // end. The casts are there because execv takes pointers to non-const characters; the
        // strings in args live on in the child's copy of memory.
        argv.push_back(const_cast<char*>(TRAJBAKE_PROGRAM));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TRAJBAKE_PROGRAM, argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffers inherited from
        // the test process.
        _exit(127);
    }
    // The parent has to give up its own write ends, or read would never see the end of the output
    // and the loop below would not finish.
    close(outPipe[1]);
    close(errPipe[1]);
    std::string text[2];
    // Both pipes are watched together. Reading one to its end first could hang, with the program
    // blocked on the other one once that is full.
    struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            // poll passes over a negative descriptor, which is how a finished pipe is marked. Any
            // event leads to a read, since a closed pipe may report a hang-up without readable
            // data.
            if (fds[i].fd < 0 || !fds[i].revents)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                text[i].append(buffer, size_t(n));
            } else {
                // An end of file and a read error are treated alike: this pipe is done.
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    // Waits after the pipes are drained, because a program blocked on a full pipe could not exit.
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text[0], text[1]};
}

// Gives each test its own temporary directory and an empty status chain. The chain is
// process-wide, so it is cleared on both sides of a test, and messages from one do not show up in
// the next.
class TrajBakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        RtGlobalStatus.clear();
    }
    void TearDown() override { RtGlobalStatus.clear(); }

    std::string path(const std::string& name) const { return dir.file(name); }
    // The five positionals on the bundled model and mapping.
    Args positionals(const std::string& camera, const std::string& output,
                     const std::string& calibration = kCalibration) const
    {
        // In the order of the command line. The output is a bare name placed in the temporary
        // directory, while the calibration is a full path.
        return {kModel, kMapping, calibration, camera, path(output)};
    }

    RtTest::TempDir dir{"trajbake"};
};

// The status chain as printed: blank lines around it, the newest message first, its long lines
// wrapped onto indented ones, the older messages indented below it.
bool reportStartsWith(const std::string& err, const std::string& newest)
{
    std::string joined;
    for (size_t i = 0; i < err.size(); ++i) {
        // A line break followed by seven blanks is a wrap and becomes one blank. Adding 7 here and
        // 1 in the loop header steps over the eight characters.
        if (err.compare(i, 8, "\n       ") == 0) {
            joined += ' ';
            i += 7;
        } else {
            joined += err[i];
        }
    }
    // Drops the final line break of the expected text, since older messages may follow the newest
    // one.
    const std::string expected = newest.substr(0, newest.size() - 1);
    // A compressor may have spoken first.
    const size_t at = joined.find("ERROR: ");
    if (at == std::string::npos || joined.compare(at, expected.size(), expected) != 0)
        return false;
    // The message has to end here as well: after "camera 3." a further digit is refused, while a
    // line break, a blank or the end of the text is accepted.
    const size_t end = at + expected.size();
    return end == joined.size() || joined[end] == '\n' || joined[end] == ' ';
}

// X and Y of a "-print_fov" report.
std::vector<float> fieldsOfView(const std::string& report)
{
    // Extraction splits at blanks, so "FOV_X: 90 DEG" is read as label, number and unit.
    std::istringstream in(report);
    std::string label, unit;
    float x = 0, y = 0;
    in >> label >> x >> unit >> label >> y >> unit;
    return {x, y};
}

// The one frame of a written motion; empty (id 0) when it does not load.
RaFrame loadedFrame(const std::string& path)
{
    RaMotion motion;
    if (!motion.load(path.c_str()) || motion.frames.count != 1)
        return RaFrame();
    return *motion.frames[0];
}

// The DOF matrix of CameraPose (body 2) in the frame.
RtCoordSystem poseMatrix(const RaFrame& frame)
{
    // Reads the bundled mapping again, so this fits only frames that were baked with it. The
    // rotation is in the first three rows of the result and the translation in row 3.
    RaMapping mapping;
    mapping.read(RtStr(kMapping.c_str()), true);
    RtCoordSystem M;
    RaBodyMotionMatrix(M, frame, RaBodyMapRef(mapping.bodyMapsById[2], &mapping.filter));
    return M;
}

// System variables are numbered from 1, so values[0] is compared with variable 1. The count is
// asserted first, which ends this helper, though not the calling test, before an empty frame is
// looked into.
void expectValues(const RaFrame& frame, const std::vector<float>& values, float tolerance)
{
    ASSERT_EQ(frame.count, int(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(frame.sysVar(int(i) + 1), values[i], tolerance) << "variable " << i + 1;
}

} // namespace

TEST_F(TrajBakeTest, BakesThePinholeCamera)
{
    // At 90 degrees the tangent of half the angle is 1, so the focal length is 0.5 / 1 and the
    // film back 1 / 1.
    const Outcome r = run({"-print_fov", kModel, kMapping, kCalibration, "1", path("o.bmo")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "FOV_X: 90 DEG\nFOV_Y: 90 DEG\n");
    EXPECT_EQ(r.err, "");
    // The text form whatever the name says.
    const std::string text = RtTest::readFile(path("o.bmo"));
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind("Ryn System Variable File\n", 0), 0u) << text;
    const RaFrame frame = loadedFrame(path("o.bmo"));
    EXPECT_EQ(frame.id, 1);
    // Pose at (0, 0, 10) unturned; focal length 0.5 and film back 1 by 1 in
    // image heights; image scale 1 by 1.
    expectValues(frame, {0, 0, 10, 0, 0, 0, 0.5f, 1, 1, 1, 1}, 1e-5f);
}

TEST_F(TrajBakeTest, WarningsArePrintedAndTheRunGoesOn)
{
    // The mapping declares one variable more than it uses.
    std::string mapping = RtTest::readFile(kMapping);
    // If the count were not in the file, find would give npos and replace would throw, so the test
    // cannot pass on an unchanged mapping.
    mapping.replace(mapping.find("\n11\n"), 4, "\n12\n");
    RtTest::writeFile(path("m.dof"), mapping);
    const Outcome r = run({kModel, path("m.dof"), kCalibration, "1", path("o.mo")});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("WARNING: Mapping file specifies 12 variables, but actually uses 11 variables."),
              std::string::npos)
        << r.err;
    // The frame is sized by the variables in use, not by the 12 declared.
    EXPECT_EQ(loadedFrame(path("o.mo")).count, 11);
}

TEST_F(TrajBakeTest, LookingDownXTurnsThePoseAboutY)
{
    // Order and repetition of the options must make no difference. The rounds write to the same
    // output name, so each later one also replaces an existing motion.
    for (const Args& options : {Args{"-look_down_x"}, Args{"-print_fov", "-look_down_x"},
                                Args{"-look_down_x", "-print_fov", "-look_down_x"}}) {
        Args args = options;
        for (const std::string& a : positionals("1", "down.mo"))
            args.push_back(a);
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // Works because the one list with a single option is the one without "-print_fov".
        const bool printed = options.size() > 1;
        EXPECT_EQ(r.out, printed ? "FOV_X: 90 DEG\nFOV_Y: 90 DEG\n" : "");
        const RtCoordSystem M = poseMatrix(loadedFrame(path("down.mo")));
        // Rows are the body's axes. The first is the X axis, now along -Z where the unturned
        // camera looks; Y stays, and Z points along +X.
        const float rows[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(M(i, j), rows[i][j], 1e-6f) << i << "," << j;
        // The turn changes the axes and leaves the camera at its height of 10.
        EXPECT_NEAR(M(3, 2), 10.0f, 1e-5f);
    }
}

TEST_F(TrajBakeTest, FieldsOfViewInDegrees)
{
    // Camera 3 sees 60 degrees across and 45 up.
    const Outcome r = run({"-print_fov", kModel, kMapping, kCalibration, "3", path("o.mo")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "FOV_X: 60 DEG\nFOV_Y: 45 DEG\n");
    // Half angles of 30 and 22.5 degrees: tx is 0.577 and ty 0.414, so variable 7 should be about
    // 1.207 and variable 8 about 1.394.
    const float tx = std::tan(float(M_PI / 6)), ty = std::tan(float(M_PI / 8));
    const RaFrame frame = loadedFrame(path("o.mo"));
    EXPECT_NEAR(frame.sysVar(7), 0.5f / ty, 1e-4f);
    EXPECT_NEAR(frame.sysVar(8), tx / ty, 1e-4f);
}

TEST_F(TrajBakeTest, CameraWithoutImageRegionSeesTheWholeImage)
{
    // The image spans 512 across and 440 down; the pinhole is 256 image
    // units deep with its principal point at (256, 256).
    const Outcome r = run({"-print_fov", kModel, kMapping, kCalibration, "2", path("o.mo")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The principal point lies off the middle, so the two halves differ: 256 units on one side
    // give 45 degrees, the remaining 440 - 256 = 184 give 35.7, together about 80.7.
    const double fovY = std::atan(1.0) + std::atan(184.0 / 256.0);
    const float x = fieldsOfView(r.out)[0], y = fieldsOfView(r.out)[1];
    // The horizontal angle is only bracketed, between 80 and 90 degrees; the vertical one is
    // compared with the computed value.
    EXPECT_GT(x, 80.0f) << r.out;
    EXPECT_LT(x, 90.0f) << r.out;
    EXPECT_NEAR(y, fovY * 180.0 / M_PI, 1e-3) << r.out;
    const RaFrame frame = loadedFrame(path("o.mo"));
    EXPECT_NEAR(frame.sysVar(7), 0.5 / std::tan(0.5 * fovY), 1e-4);
    // An image wider than it is high needs a film back wider than 1. An empty region would have
    // shown up here as a value that is not finite.
    EXPECT_TRUE(std::isfinite(frame.sysVar(8)) && frame.sysVar(8) > 1.0f) << frame.sysVar(8);
}

TEST_F(TrajBakeTest, CommandLineErrors)
{
    // Holds no camera 3, unlike the bundled calibration, so "3x" gets as far as the calibration
    // lookup and shows which number was read. It also serves as a readable file that is not a
    // mapping.
    const std::string oneCamera = kData + "/one-camera.cal";
    // Every case must end with status 1, nothing on standard output and no file in the directory.
    // "-v" with five files after it is no option, so six positionals remain and the usage appears;
    // an option after the files adds a sixth in the same way.
    struct Case {
        Args args;
        std::string err;
    } cases[] = {
        {{"-v"}, "\nKorvo Studios TrajBake\nRelease 0.0.2\n\n\n"},
        {{}, kUsage},
        {{kModel, kMapping, kCalibration, "1"}, kUsage},
        {{"-v", kModel, kMapping, kCalibration, "1", path("o.mo")}, kUsage},
        {{kModel, kMapping, kCalibration, "1", path("o.mo"), "-print_fov"}, kUsage},
        {{"-print_fov"}, kUsage},
        {positionals("x3", "o.mo"), "Invalid camera id: x3\n"},
        {positionals("0", "o.mo"), "Invalid camera id: 0\n"},
        {positionals(" -2", "o.mo"), "Invalid camera id:  -2\n"},
        // Conversion stops at the first non-digit.
        {positionals("3x", "o.mo", oneCamera), "ERROR: No calibration for camera 3.\n"},
        {positionals("4", "o.mo"), "ERROR: No calibration for camera 4.\n"},
        {positionals("99999999999", "o.mo"), "ERROR: No calibration for camera 2147483647.\n"},
        {{kData + "/no-pose.mdl", kMapping, kCalibration, "1", path("o.mo")},
         "ERROR: No CameraPose body exists in model.\n"},
        {{kModel, kData + "/one-camera.cal", kCalibration, "1", path("o.mo")},
         "ERROR: Unable to read file '" + kData + "/one-camera.cal'.\n"},
        {{path("none.mdl"), kMapping, kCalibration, "1", path("o.mo")},
         "ERROR: Unable to open \"" + path("none.mdl") + "\".\n"},
        {{kModel, kMapping, path("none.cal"), "1", path("o.mo")},
         "ERROR: Cannot open calibration file '" + path("none.cal") + "'.\n"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.args);
        const std::string shown = testing::PrintToString(c.args);
        EXPECT_EQ(r.status, 1) << shown;
        EXPECT_EQ(r.out, "") << shown;
        // Messages from the status chain may be wrapped and followed by older ones, so only their
        // start is compared. The program's own texts must match exactly.
        if (c.err.rfind("ERROR: ", 0) == 0) {
            EXPECT_TRUE(reportStartsWith(r.err, c.err)) << shown << r.err;
        } else {
            EXPECT_EQ(r.err, c.err) << shown;
        }
        // No output may be left behind, not even a partial one.
        EXPECT_TRUE(RtTest::entries(dir.path()).empty()) << shown;
    }
}

TEST_F(TrajBakeTest, CompressedMotionIsCompleteOnExit)
{
    // The plain motion serves as the reference for the unpacked contents of the compressed one.
    ASSERT_EQ(run(positionals("1", "o.bmo")).status, 0);
    const Outcome r = run(positionals("1", "o.bmo.gz"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string gz = RtTest::readFile(path("o.bmo.gz"));
    ASSERT_GE(gz.size(), 2u);
    // The two bytes that open every gzip file, which shows that the name's ending chose the
    // compression.
    EXPECT_EQ(gz.substr(0, 2), "\x1f\x8b");
    RtCompIFStream in(path("o.bmo.gz").c_str());
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    // Asked after close, so that an error reported by closing counts too.
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(text.str(), RtTest::readFile(path("o.bmo")));
    // The full listing also shows that saving leaves no helper file beside the two results.
    EXPECT_EQ(RtTest::entries(dir.path()), (std::vector<std::string>{"o.bmo", "o.bmo.gz"}));
}

TEST_F(TrajBakeTest, FullDiskFailsAndKeepsTheOldMotion)
{
    for (const char* name : {"keep.mo", "keep.mo.gz"}) {
        const std::string before = "an older file\n";
        RtTest::writeFile(path(name), before);
        Outcome r;
        {
            // The old text has 14 bytes, so the limit is 18. That is too little for either form:
            // the first line of the plain motion alone has 25, and the gzip header and trailer
            // take 18 before any data. The block ends the limit's life before the checks below.
            RtTest::FileSizeLimit limit(before.size() + 4);
            r = run(positionals("1", name));
        }
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_TRUE(reportStartsWith(r.err, "ERROR: Unable to save file \"" + path(name) + "\".\n"))
            << r.err;
        // The old contents must survive unchanged, so a save may not cut the existing file short
        // before the new data is complete.
        EXPECT_EQ(RtTest::readFile(path(name)), before) << name;
        EXPECT_EQ(RtTest::entries(dir.path()), (std::vector<std::string>{name}));
        // Removed so that the next round's directory listing holds just its own name.
        unlink(path(name).c_str());
    }
}

TEST_F(TrajBakeTest, BundledSampleBakes)
{
    const std::string sample = TRAJBAKE_SAMPLE_DIR;
    const Outcome r = run({"-print_fov", sample + "/camera-rig.mdl", sample + "/camera-rig.dof",
                           sample + "/studio.cal", "2", path("sample.mo")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The corner camera at (250, 250, 180), 300 image units deep, without an
    // image region of its own.
    EXPECT_NEAR(fieldsOfView(r.out)[1], (std::atan(256.0 / 300) + std::atan(184.0 / 300)) * 180 / M_PI, 1e-3)
        << r.out;
    // Variables 1 to 3 are the translation of the pose body, compared here with the corner
    // camera's position.
    const RaFrame frame = loadedFrame(path("sample.mo"));
    EXPECT_NEAR(frame.sysVar(1), 250.0f, 1e-3f);
    EXPECT_NEAR(frame.sysVar(2), 250.0f, 1e-3f);
    EXPECT_NEAR(frame.sysVar(3), 180.0f, 1e-3f);
}

// ---- the frame, computed in the process ----

class TrajBakeFrameTest : public TrajBakeTest {
protected:
    // The bundled model and calibration with the mapping's text.
    RaFrame bake(const std::string& mappingText, int camera = 1)
    {
        // Supplies the two header lines, so the tests write only the part of the mapping that
        // matters to them.
        RtTest::writeFile(path("m.dof"), "Ryn Graphic Mapping File\nv1.0\n" + mappingText);
        // A new job for each call, kept as a member because tests read its mapping after the frame
        // has been returned.
        job.reset(new TrajBakeJob(camera, false));
        TrajBakeLoad(*job, RtStr(kModel.c_str()), RtStr(path("m.dof").c_str()),
                     RtStr(kCalibration.c_str()));
        // Loading has to succeed, so that errors a test finds later come from the frame
        // computation. EXPECT is used because ASSERT cannot stand in a function that returns a
        // value.
        EXPECT_FALSE(RtGlobalStatus.newestIsError()) << testing::PrintToString(RtTest::recorded(RtGlobalStatus));
        float fovX = 0, fovY = 0;
        return TrajBakeComputeFrame(*job, fovX, fovY);
    }
    std::vector<std::string> errors() const { return RtTest::recorded(RtGlobalStatus); }

    std::unique_ptr<TrajBakeJob> job;
};

namespace {

// CameraPose (2) driven by 1 to 6, then count more body maps using
// variables up to vars.
std::string mappingWith(int vars, int count, const std::string& maps)
{
    // The second number counts the body maps including the pose, hence count + 1. With vars 6 and
    // count 0 the text describes CameraPose alone.
    return std::to_string(vars) + "\n" + std::to_string(count + 1) + "\n2\n1 2 3 6 5 4\n1\n2\n3\n4\n5\n6\n" + maps;
}

std::string plainMap(int id, int x, int y)
{
    // A body whose X and Y translations take the variables x and y directly; 0 leaves an axis
    // undriven. plainMap(4, 7, 8) gives body 4 the variables 7 and 8.
    return std::to_string(id) + "\n1 2 3 6 5 4\n" + std::to_string(x) + "\n" + std::to_string(y) +
           "\n0\n0\n0\n0\n";
}

} // namespace

TEST_F(TrajBakeFrameTest, CameraBodiesSetOnlyWhatTheyCanTake)
{
    // Body 3 is the focal length, 4 the film back and 5 the image scale. In "film back alone"
    // variables 7 and 8 therefore stay 0, while the image scale still puts 1 into variable 9.
    struct Case {
        const char* what;
        int vars;
        int count;
        std::string maps;
        std::vector<float> values;  // variables 7 to 9
    } cases[] = {
        // Film back without a focal length: neither is set.
        {"film back alone", 9, 2, plainMap(4, 7, 8) + plainMap(5, 9, 0), {0, 0, 1}},
        {"focal length alone", 7, 1, plainMap(3, 7, 0), {0, 0, 0}},
        // A driven X that is only a combination has no variable to take
        // the value: it stays unset, Y is still set.
        {"combined X", 9, 2,
         "3\n1 2 3 6 5 4\n7\n0\n0\n0\n0\n0\n4\n1 2 3 6 5 4\n-2 0.5 8 2\n9\n0\n0\n0\n0\n",
         {0.5f, 0, 1}},
        {"combined image scale", 7, 1, "5\n1 2 3 6 5 4\n-2 0 7 1\n-1 3\n0\n0\n0\n0\n", {0, 0, 0}},
        {"image scale", 9, 1, plainMap(5, 8, 9), {0, 1, 1}},
    };
    for (const Case& c : cases) {
        // The chain outlives a round, so it is emptied for the check of errors below.
        RtGlobalStatus.clear();
        const RaFrame frame = bake(mappingWith(c.vars, c.count, c.maps));
        EXPECT_TRUE(errors().empty()) << c.what << testing::PrintToString(errors());
        ASSERT_EQ(frame.count, job->mapping.numSysVars) << c.what;
        // The pose must be solved in every case, whatever the lens bodies can take.
        EXPECT_NEAR(frame.sysVar(3), 10.0f, 1e-5f) << c.what;
        // Some cases have only 7 variables; there the expected 0 for 8 and 9 rests on sysVar
        // giving 0 beyond the frame's count.
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(frame.sysVar(7 + i), c.values[size_t(i)]) << c.what << " variable " << 7 + i;
    }
}

TEST_F(TrajBakeFrameTest, FailuresGiveAnEmptyFrame)
{
    // CameraPose has no body map.
    RaFrame frame = bake("7\n1\n" + plainMap(3, 7, 0));
    EXPECT_EQ(errors(), (std::vector<std::string>{"No mapping for CameraPose body."}));
    EXPECT_EQ(frame.id, 0);
    EXPECT_EQ(frame.count, 0);

    RtGlobalStatus.clear();
    // The mapping is complete this time, so the computation gets past the body checks and stops at
    // the camera.
    frame = bake(mappingWith(6, 0, ""), 4);
    EXPECT_EQ(errors(), (std::vector<std::string>{"No calibration for camera 4."}));
    EXPECT_TRUE(frame.id == 0 && frame.count == 0);
}
