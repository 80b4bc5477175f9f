/*
 * Exercises the debug log on a real file system: the shape of its lines, rotation, permissions,
 * and its refusal to write through links or into files that belong to others. The fixture points
 * the logger at a temporary directory, builds the expected log and backup names from the effective
 * user id, and puts the logger's global settings back afterwards. Tests prepare files at those
 * names, log a line, then look at the files and at the messages captured from standard error.
 */
#include "base/RtDebugLog.h"

#include <cctype>
#include <ctime>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/tests/RtTestSupport.h"

namespace {

// lstat() examines the link itself; stat() would follow it and report on the target, or fail if
// there is none.
bool isSymlink(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// prefix + "(MM/DD/YYYY HH:MM:SS) " + message + "\n"
bool isLogLine(const std::string& text, const std::string& prefix, const std::string& message)
{
    // A d stands for a digit, and other characters must match as they are. Comparing the total
    // length first, with 1 for the line end, keeps the indexing below within the text.
    const std::string shape = "(dd/dd/dddd dd:dd:dd) ";
    if (text.size() != prefix.size() + shape.size() + message.size() + 1)
        return false;
    if (text.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        char c = text[prefix.size() + i];
        if (shape[i] == 'd' ? !isdigit(static_cast<unsigned char>(c)) : c != shape[i])
            return false;
    }
    return text.compare(prefix.size() + shape.size(), std::string::npos, message + "\n") == 0;
}

class RtDebugLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.ok());
        // The names are saved before setDirectory() changes them, so that TearDown() can restore
        // the originals.
        savedLog = RtLogFileName();
        savedBackup = RtLogBackupFileName();
        dir = tmp.path();
        RtDebugLogInternal::setDirectory(dir.c_str());
        log = dir + "/default." + std::to_string(geteuid()) + ".log";
        backup = dir + "/default." + std::to_string(geteuid()) + ".last_log";
        victim = dir + "/victim";
    }

    void TearDown() override
    {
        // The program name and size limit go back to the values that RtDebugLogDefaults expects,
        // so that test does not depend on the order of the run.
        RtLogSetProgramName(RtStr());
        RtLogSetMaxSize(100000);
        RtLogSetFileName(savedLog);
        RtLogSetBackupFileName(savedBackup);
    }

    RtTest::TempDir tmp{"rtdebuglog"};
    RtStr savedLog, savedBackup;
    std::string dir, log, backup, victim;
};

TEST(RtDebugLogDefaults, NamesLiveInVarTmpOnePerUser)
{
    const std::string uid = std::to_string(geteuid());
    EXPECT_EQ(RtTest::show(RtLogFileName()), "/var/tmp/default." + uid + ".log");
    EXPECT_EQ(RtTest::show(RtLogBackupFileName()), "/var/tmp/default." + uid + ".last_log");
    EXPECT_EQ(RtLogMaxSize(), 100000);
    EXPECT_TRUE(RtLogProgramName().isNull());
}

TEST_F(RtDebugLogTest, LineStartsWithTimeWhenNoProgramNameIsSet)
{
    auto today = [] {
        char buf[16];
        time_t t = time(nullptr);
        struct tm tm;
        localtime_r(&t, &tm);
        strftime(buf, sizeof buf, "%m/%d/%Y", &tm);
        return std::string(buf);
    };
    // The date is taken on both sides of the logging call. If midnight passes in between, the line
    // may hold either day, so the date is compared only when the two agree.
    const std::string before = today();
    RtLogPrintf("value %d", 42);
    const std::string after = today();
    std::string text = RtTest::readFile(log);
    EXPECT_TRUE(isLogLine(text, "", "value 42"))
        << text;
    // Month first, then day and year.
    if (before == after) {
        EXPECT_EQ(text.substr(0, 11), "(" + before) << text;
    }
}

TEST_F(RtDebugLogTest, ProgramNamePrefixesLinesAndConsoleMessages)
{
    RtLogSetProgramName("prog");
    RtLogWrite("hello");
    std::string text = RtTest::readFile(log);
    EXPECT_TRUE(isLogLine(text, "prog: ", "hello"))
        << text;

    std::ostringstream prefix;
    RtLogWritePrefix(prefix);
    EXPECT_EQ(prefix.str(), "prog: ");
}

TEST_F(RtDebugLogTest, CreatedLogIsPrivate)
{
    // With a umask of 022 a file created with mode 0666 would be readable by others, so 0600 must
    // come from the logger itself. The umask is restored before the assertion, which may leave the
    // test early.
    mode_t old = umask(022);
    RtLogPrintf("x");
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RtDebugLogTest, LongMessageIsCutTo1023Characters)
{
    std::string longText(3000, 'm');
    RtLogPrintf("%s", longText.c_str());
    std::string text = RtTest::readFile(log);
    // No program name is set, so the first ") " closes the time stamp and the message starts two
    // characters later.
    size_t open = text.find(") ");
    ASSERT_NE(open, std::string::npos);
    EXPECT_EQ(text.substr(open + 2), std::string(1023, 'm') + "\n");
}

TEST_F(RtDebugLogTest, RotatesOnlyAboveTheMaximumSize)
{
    struct Case {
        size_t size;
        // The size is judged before the line is written: a log of exactly 100000 bytes is still
        // appended to and ends up larger.
        bool rotated;
    } cases[] = {{100000, false}, {100001, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Clears what the previous case left. The backup is then filled so that a replaced one can
        // be told from one left alone.
        RtLogRemoveFiles();
        RtTest::writeFile(backup, "older backup\n");
        std::string content(c.size, 'o');
        RtTest::writeFile(log, content);
        RtLogPrintf("next");
        std::string text = RtTest::readFile(log);
        if (c.rotated) {
            EXPECT_EQ(RtTest::readFile(backup), content);
            EXPECT_TRUE(isLogLine(text, "", "next")) << text;
        } else {
            EXPECT_EQ(RtTest::readFile(backup), "older backup\n");
            EXPECT_EQ(text.substr(0, c.size), content);
            EXPECT_GT(text.size(), c.size);
        }
    }
}

TEST_F(RtDebugLogTest, MissingDirectoryReportsBothMessagesAndDropsTheLine)
{
    // The logger does not create a missing directory; it reports the failure and gives up the
    // line.
    RtDebugLogInternal::setDirectory((dir + "/missing").c_str());
    testing::internal::CaptureStderr();
    RtLogPrintf("lost");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Unable to create \"" + dir + "/missing/default." + std::to_string(geteuid()) +
                       ".log\".\nUnable to create log file.\n");
}

TEST_F(RtDebugLogTest, RemoveFilesDeletesLogAndBackup)
{
    RtTest::writeFile(log, "a");
    RtTest::writeFile(backup, "b");
    EXPECT_TRUE(RtLogRemoveFiles());
    EXPECT_FALSE(RtTest::exists(log));
    EXPECT_FALSE(RtTest::exists(backup));
    // With nothing left to delete, the second call returns false.
    EXPECT_FALSE(RtLogRemoveFiles());
}

// Symbolic links planted in the shared directory must never be followed.
TEST_F(RtDebugLogTest, SymlinkAtLogNameIsRefused)
{
    RtTest::writeFile(victim, "precious\n");
    ASSERT_EQ(symlink(victim.c_str(), log.c_str()), 0);

    testing::internal::CaptureStderr();
    RtLogPrintf("attack");
    // Writing and creating must each refuse the link. Both calls print into the same capture, so
    // the messages are searched for, not compared whole.
    EXPECT_FALSE(RtLogCreateFile());
    std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(RtTest::readFile(victim), "precious\n");
    EXPECT_TRUE(isSymlink(log));
    EXPECT_NE(err.find("Unable to open log file.\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Unable to create \"" + log + "\".\n"), std::string::npos) << err;
}

TEST_F(RtDebugLogTest, DanglingSymlinkAtLogNameCreatesNothing)
{
    ASSERT_EQ(symlink(victim.c_str(), log.c_str()), 0);
    testing::internal::CaptureStderr();
    RtLogPrintf("attack");
    testing::internal::GetCapturedStderr();
    // An ordinary creating open would follow the link and make the file it names, so victim must
    // still be absent.
    EXPECT_FALSE(RtTest::exists(victim));
    EXPECT_TRUE(isSymlink(log));
}

TEST_F(RtDebugLogTest, SymlinkAtBackupNameIsRefused)
{
    RtTest::writeFile(victim, "precious\n");
    ASSERT_EQ(symlink(victim.c_str(), backup.c_str()), 0);
    // One character over the limit, so the next line has to rotate the log onto the linked name.
    std::string content(100001, 'o');
    RtTest::writeFile(log, content);

    testing::internal::CaptureStderr();
    RtLogPrintf("next");
    std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(err, "Unable to rename log file.\n");
    EXPECT_EQ(RtTest::readFile(victim), "precious\n");
    EXPECT_TRUE(isSymlink(backup));
    EXPECT_EQ(RtTest::readFile(log), content);  // not truncated
}

TEST_F(RtDebugLogTest, HardLinkAtLogNameIsRefused)
{
    RtTest::writeFile(victim, "precious\n");
    // lstat() shows a hard link as a regular file, so looking for symbolic links would not find
    // it. Both names share one content, and a line added to the log would appear in victim.
    ASSERT_EQ(link(victim.c_str(), log.c_str()), 0);
    testing::internal::CaptureStderr();
    RtLogPrintf("attack");
    EXPECT_FALSE(RtLogCreateFile());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(RtTest::readFile(victim), "precious\n");
}

TEST_F(RtDebugLogTest, LogOwnedBySomeoneElseIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file away";
    RtTest::writeFile(log, "theirs\n");
    // Root can write to the file whatever its mode, so the refusal has to come from a check of the
    // owner.
    ASSERT_EQ(chown(log.c_str(), 65534, 65534), 0);
    testing::internal::CaptureStderr();
    RtLogPrintf("mine");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(RtTest::readFile(log), "theirs\n");
    EXPECT_EQ(err, "Unable to open log file.\n");
}

// What another user keeps at a common name (here a link to their file) used
// to take all our lines; each user now has a log of their own.
TEST_F(RtDebugLogTest, AnotherUsersFileAtTheCommonNameTakesNothing)
{
    RtTest::writeFile(victim, "theirs\n");
    ASSERT_EQ(symlink(victim.c_str(), (dir + "/default.log").c_str()), 0);
    testing::internal::CaptureStderr();
    RtLogPrintf("mine");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    EXPECT_NE(RtTest::readFile(log).find(") mine\n"), std::string::npos);
    EXPECT_EQ(RtTest::readFile(victim), "theirs\n");
}

TEST_F(RtDebugLogTest, FifoAtLogNameDoesNotBlock)
{
    // Opening a FIFO for writing normally waits for a reader, and there is none, so a blocking
    // open would hang the test.
    ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    RtLogPrintf("x");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Unable to open log file.\n");
}

} // namespace
