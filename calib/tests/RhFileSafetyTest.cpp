// What every calibration file writer and reader owes the user's files: a
// failed save leaves the old file, a save replaces a link planted at the
// name instead of writing through it and keeps the file's mode, and a
// reader refuses a FIFO (it used to wait for a writer for ever).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/RtSStream.h"
#include "base/tests/RtTestSupport.h"
#include "calib/RhCalFile.h"
#include "calib/RhCalibParams.h"
#include "calib/RhCalibrationData.h"
#include "calib/RhCameraParams.h"
#include "calib/RhDlt.h"

namespace {

// Every coefficient row gets its own pair of values: camera 0 holds 1.5 + j and camera 1 holds -2
// * j, so row 3 is 4.5 and -6. The camera count is set before anything is indexed by camera.
RhCalFile_t calibration()
{
    RhCalFile_t f;
    f.setCameraCount(2);
    for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j) {
        f.dlt[j][0] = 1.5f + j;
        f.dlt[j][1] = -2.0f * j;
    }
    f.extras[1].name = "second";
    return f;
}

// One file format under test. Neither function returns a result: the tests read the outcome from
// RtGlobalStatus, and `name` labels the trace of a failing round.
struct Format {
    const char* name;
    std::function<void(const char*)> save;
    std::function<void(const char*)> load;
};

// Each lambda builds its own object on every call, so a round depends only on the file and the
// global status. The loaders throw away what they read, since only acceptance or refusal is
// tested.
std::vector<Format> formats()
{
    return {
        {"calibration file", [](const char* p) { calibration().write(p); },
         [](const char* p) { RhCalFile_t().read(p); }},
        {"calibration data",
         [](const char* p) { RhCalibrationData(calibration()).save(p); },
         [](const char* p) { RhCalibrationData().read(p); }},
        {"camera set",
         [](const char* p) {
             RhDlt_t set;
             set.setFromCalFile(calibration());
             set.save(p);
         },
         [](const char* p) { RhDlt_t().load(p); }},
        {"known points",
         [](const char* p) {
             RhCalibParams k;
             RtISStream in("2 x 1 0.5 d 1 2 3.25 w 10");
             k.parse(in);
             k.write(p);
         },
         [](const char* p) { RhCalibParams().read(p); }},
        {"camera parameters",
         [](const char* p) {
             RhCameraParams c;
             c.focalLength.set(1.25f);
             c.imageSize.set(RhCameraParams::ImageSize{640, 480});
             c.write(p);
         },
         [](const char* p) { RhCameraParams().read(RtStr(p)); }},
    };
}

// The global status is shared by the whole process, so it is cleared on both sides of a test; a
// leftover record would upset the hasRecords checks.
class RhFileSafetyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.ok());
        RtGlobalStatus.clear();
    }
    void TearDown() override { RtGlobalStatus.clear(); }
    std::string path(const std::string& name) const { return tmp_.file(name); }

    RtTest::TempDir tmp_{"RhFileSafetyTest"};
};

TEST_F(RhFileSafetyTest, AFailedSaveKeepsTheOldFile)
{
    for (const Format& f : formats()) {
        SCOPED_TRACE(f.name);
        std::string target = path("file");
        f.save(target.c_str());
        ASSERT_FALSE(RtGlobalStatus.hasRecords()) << RtTest::messages(RtGlobalStatus)[0];
        std::string old = RtTest::readFile(target);
        // The old file has to be longer than the 20 byte limit set below, or the second save would
        // fit and not fail.
        ASSERT_GT(old.size(), 20u);
        // An unusual mode, so that a replacement file created with ordinary permissions shows up
        // in the check after the good save.
        ASSERT_EQ(0, chmod(target.c_str(), 0604));
        {
            // The limit is confined to this block, because the good save further down needs to
            // write the whole file.
            RtTest::FileSizeLimit limit(20);
            f.save(target.c_str());
        }
        EXPECT_TRUE(RtGlobalStatus.newestIsError());
        RtGlobalStatus.clear();
        EXPECT_EQ(old, RtTest::readFile(target));

        // A good save keeps the mode; nothing else is left in the directory.
        f.save(target.c_str());
        EXPECT_FALSE(RtGlobalStatus.hasRecords());
        struct stat st;
        ASSERT_EQ(0, stat(target.c_str(), &st));
        EXPECT_EQ(0604u, st.st_mode & 07777);
        EXPECT_EQ(0, unlink(target.c_str()));
        // rmdir succeeds only on an empty directory, which makes it the check for leftover files.
        // The directory is then made again for the next format.
        EXPECT_EQ(0, rmdir(tmp_.path().c_str())) << "a new file was left behind";
        ASSERT_EQ(0, mkdir(tmp_.path().c_str(), 0700));
    }
}

TEST_F(RhFileSafetyTest, ASaveReplacesAPlantedLink)
{
    for (const Format& f : formats()) {
        SCOPED_TRACE(f.name);
        std::string victim = path("victim");
        RtTest::writeFile(victim, "not yours");
        std::string target = path("file");
        ASSERT_EQ(0, symlink(victim.c_str(), target.c_str()));
        f.save(target.c_str());
        EXPECT_FALSE(RtGlobalStatus.hasRecords());
        EXPECT_EQ("not yours", RtTest::readFile(victim));
        EXPECT_FALSE(RtTest::isSymlink(target));
        f.load(target.c_str());
        EXPECT_FALSE(RtGlobalStatus.newestIsError());
        // Loading may leave warnings, which the check above lets through; they must not reach the
        // next round's hasRecords check.
        RtGlobalStatus.clear();
        // symlink fails if the name exists, so the next format needs it gone.
        unlink(target.c_str());
    }
}

TEST_F(RhFileSafetyTest, ReadersRefuseAFifo)
{
    std::string fifo = path("fifo");
    // The owner may read the FIFO, so a refusal comes from the file type and not from permissions.
    // Nobody opens it for writing, so a reader that opens it and blocks hangs the test.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const Format& f : formats()) {
        SCOPED_TRACE(f.name);
        f.load(fifo.c_str());
        EXPECT_TRUE(RtGlobalStatus.newestIsError());
        std::vector<std::string> m = RtTest::messages(RtGlobalStatus);
        // The text is searched for among all records, so a reader may add its own error on top.
        EXPECT_NE(std::find(m.begin(), m.end(), fifo + " is not a regular file."), m.end());
        RtGlobalStatus.clear();
    }
}

} // namespace
