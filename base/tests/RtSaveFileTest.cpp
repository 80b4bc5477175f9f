#include "base/RtSaveFile.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/RtTestSupport.h"

namespace {

using RtTest::entries;
using RtTest::messages;
using RtTest::readFile;
using RtTest::writeFile;

mode_t modeOf(const std::string& p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}

class RtSaveFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp_.ok()); }
    std::string path(const std::string& name) const { return tmp_.file(name); }

    RtTest::TempDir tmp_{"RtSaveFileTest"};
};

TEST_F(RtSaveFileTest, ReplacesTheTargetKeepingItsMode)
{
    std::string target = path("data.cal");
    writeFile(target, "old");
    ASSERT_EQ(0, chmod(target.c_str(), 0640));

    RtStatus status;
    RtSaveFile out;
    ASSERT_TRUE(out.open(target.c_str(), &status));
    out.stream() << "new text";
    // Nothing reaches the target before the commit.
    EXPECT_EQ("old", readFile(target));
    EXPECT_EQ(2u, entries(tmp_.path()).size());
    ASSERT_TRUE(out.commit());
    EXPECT_FALSE(status.hasRecords());
    EXPECT_EQ("new text", readFile(target));
    EXPECT_EQ(0100640u, modeOf(target));
    EXPECT_EQ(std::vector<std::string>{"data.cal"}, entries(tmp_.path()));

    // A new target gets the usual creation mode.
    mode_t mask = umask(022);
    std::string fresh = path("fresh");
    RtSaveFile second;
    ASSERT_TRUE(second.open(fresh.c_str(), &status));
    second.stream() << "x";
    ASSERT_TRUE(second.commit());
    umask(mask);
    EXPECT_EQ(0100644u, modeOf(fresh));
}

// A full disk or a size limit used to leave a truncated file behind.
TEST_F(RtSaveFileTest, AFailedWriteKeepsTheOldFile)
{
    std::string target = path("data.cal");
    writeFile(target, "precious");
    RtStatus status;
    {
        // SIGXFSZ at its default, which ends a process that writes past
        // the limit: the save holds it off and reports the error instead.
        void (*handler)(int) = signal(SIGXFSZ, SIG_DFL);
        struct rlimit saved, lower;
        ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
        lower = saved;
        lower.rlim_cur = 1000;
        RtSaveFile out;
        ASSERT_TRUE(out.open(target.c_str(), &status));
        out.stream() << std::string(200000, 'x');
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &lower));
        EXPECT_FALSE(out.commit());
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &saved));
        signal(SIGXFSZ, handler);
    }
    EXPECT_EQ(std::vector<std::string>{strerror(EFBIG)}, messages(status));
    EXPECT_EQ("precious", readFile(target));
    EXPECT_EQ(std::vector<std::string>{"data.cal"}, entries(tmp_.path()));
}

// Files of several megabytes start going to the disk while they are
// written; what arrives is still the whole text, and a failure late in the
// text still leaves the old file.
TEST_F(RtSaveFileTest, LargeFilesArriveWholeOrNotAtAll)
{
    std::string text;
    for (int i = 0; text.size() < (size_t(5) << 20); ++i)
        text += std::to_string(i) + (i % 7 == 0 ? "\n" : " ");
    std::string target = path("big");
    writeFile(target, "old");
    RtStatus status;
    RtSaveFile out;
    ASSERT_TRUE(out.open(target.c_str(), &status));
    for (size_t at = 0; at < text.size(); at += 70001)
        out.stream() << text.substr(at, 70001);
    ASSERT_TRUE(out.commit());
    EXPECT_FALSE(status.hasRecords());
    EXPECT_TRUE(readFile(target) == text);

    RtSaveFile failing;
    ASSERT_TRUE(failing.open(target.c_str(), &status));
    failing.stream() << text << text;
    failing.stream().setstate(std::ios::badbit);
    EXPECT_FALSE(failing.commit());
    EXPECT_TRUE(readFile(target) == text);
    EXPECT_EQ(std::vector<std::string>{"big"}, entries(tmp_.path()));
}

TEST_F(RtSaveFileTest, NothingChangesWithoutCommitOrAfterAFailedStream)
{
    std::string target = path("t");
    writeFile(target, "old");
    {
        RtSaveFile out;
        ASSERT_TRUE(out.open(target.c_str(), nullptr));
        out.stream() << "half";
    }
    EXPECT_EQ("old", readFile(target));
    EXPECT_EQ(std::vector<std::string>{"t"}, entries(tmp_.path()));

    RtStatus status;
    RtSaveFile out;
    ASSERT_TRUE(out.open(target.c_str(), &status));
    out.stream() << "half";
    out.stream().setstate(std::ios::badbit);
    EXPECT_FALSE(out.commit());
    EXPECT_FALSE(status.hasRecords());
    EXPECT_EQ("old", readFile(target));
    EXPECT_EQ(std::vector<std::string>{"t"}, entries(tmp_.path()));
    EXPECT_FALSE(out.commit());
}

// The rename replaces a link planted at the name; what it points to is
// never written.
TEST_F(RtSaveFileTest, APlantedSymlinkIsReplacedNotFollowed)
{
    std::string victim = path("victim");
    writeFile(victim, "victim's");
    ASSERT_EQ(0, chmod(victim.c_str(), 0666));
    std::string target = path("config");
    ASSERT_EQ(0, symlink(victim.c_str(), target.c_str()));
    RtSaveFile out;
    ASSERT_TRUE(out.open(target.c_str(), nullptr));
    out.stream() << "ours";
    ASSERT_TRUE(out.commit());
    EXPECT_EQ("victim's", readFile(victim));
    EXPECT_TRUE(S_ISREG(modeOf(target)));
    EXPECT_EQ("ours", readFile(target));
    EXPECT_EQ(0u, modeOf(target) & 0002);
}

// A device is written as it is: a save must never rename a file over it.
TEST_F(RtSaveFileTest, DevicesAreWrittenInPlace)
{
    RtStatus status;
    {
        RtSaveFile out;
        ASSERT_TRUE(out.open("/dev/null", &status));
        out.stream() << "gone";
        EXPECT_TRUE(out.commit());
    }
    {
        RtSaveFile out;
        ASSERT_TRUE(out.open("/dev/full", &status));
        out.stream() << "no room";
        EXPECT_FALSE(out.commit());
    }
    EXPECT_EQ(std::vector<std::string>{strerror(ENOSPC)}, messages(status));
    EXPECT_TRUE(S_ISCHR(modeOf("/dev/full")));
    EXPECT_TRUE(S_ISCHR(modeOf("/dev/null")));

    // A FIFO without reader fails at once instead of waiting for one.
    std::string fifo = path("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    status.clear();
    RtSaveFile out;
    EXPECT_FALSE(out.open(fifo.c_str(), &status));
    EXPECT_EQ(std::vector<std::string>{strerror(ENXIO)}, messages(status));
    EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
}

TEST(RtSaveFilePermissionTest, AReadOnlyDirectoryGivesTheReason)
{
    RtTest::asPlainUser([](const std::string& dir) {
        std::string ro = dir + "/ro";
        ASSERT_EQ(0, mkdir(ro.c_str(), 0700));
        std::string target = ro + "/file";
        writeFile(target, "old");
        ASSERT_EQ(0, chmod(ro.c_str(), 0500));
        RtStatus status;
        RtSaveFile out;
        EXPECT_FALSE(out.open(target.c_str(), &status));
        EXPECT_EQ(std::vector<std::string>{strerror(EACCES)}, messages(status));
        EXPECT_FALSE(out.commit());
        EXPECT_EQ("old", readFile(target));
    });
}

} // namespace
