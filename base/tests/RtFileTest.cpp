/*
 * Exercises path-text functions, file and directory operations, access checks and process queries
 * against expected results and exact error texts. The path-text tests need no files, while the
 * fixture gives its tests a temporary directory and puts the working directory back afterwards.
 * Checks that depend on refused permissions run through asPlainUser instead, because mode bits do
 * not stop root. Failures are read from an RtStatus chain, which accumulates, so a test clears it
 * before the next exact comparison of messages. Working directory, PATH, creation mode and
 * RtGlobalStatus are process-wide, and a test that changes one must leave it usable for the next.
 */
#include "base/RtFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/RtTestSupport.h"

namespace {

using RtTest::messages;
using RtTest::show;

// GoogleTest builds a new fixture object for each test, so files made by one test are not seen by
// another. The working directory is not covered by that, which is why it is saved and restored by
// hand.
class RtFileTest : public ::testing::Test {
protected:
    // The starting directory is stored as the absolute path from getcwd, so TearDown can return to
    // it from wherever the test went, even from a directory that has since been deleted.
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.ok());
        dir_ = tmp_.path();
        char cwd[4096];
        ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
        cwd_ = cwd;
    }

    // Runs before tmp_ is removed: no test may stay inside it.
    void TearDown() override
    {
        if (chdir(cwd_.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << cwd_;
    }

    // Only builds the name inside the temporary directory; nothing is created, so it also serves
    // for paths that must be missing.
    std::string path(const std::string& name) const { return tmp_.file(name); }

    // Returns the full path so that a test can create and name a file in one step. The default
    // content is 4 bytes long, which the size check in FileTypes and the read in
    // ReadersRefuseWhatIsNoRegularFile rely on. Tests that write into a subdirectory create it
    // first.
    std::string write(const std::string& name, const std::string& content = "data")
    {
        std::string p = path(name);
        RtTest::writeFile(p, content);
        return p;
    }

    // Nanoseconds are set to zero so that comparisons with whole time_t values are exact. The
    // ASSERT leaves only this helper when it fails; the calling test goes on.
    static void setTimes(const std::string& p, time_t atime, time_t mtime)
    {
        struct timespec t[2] = {{atime, 0}, {mtime, 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, p.c_str(), t, 0));
    }

    RtTest::TempDir tmp_{"RtFileTest"};
    std::string dir_;
    std::string cwd_;
};

} // namespace

// ---- Path texts ----

TEST(RtFilePathTest, BaseAndDirName)
{
    // "<null>" stands for a null string, which is distinct from an empty one: "//" has an empty
    // base name, while "" has none at all. A trailing slash is dropped when an earlier separator
    // exists ("a/b/" gives "b" in "a"), but "abc/" is kept whole with no directory. The split is
    // at the last separator alone, so "a//b" leaves "a/". Backslashes separate as well.
    struct Case { const char* in; const char* base; const char* dir; } cases[] = {
        {"a/b/c", "c", "a/b"},
        {"a/b/", "b", "a"},
        {"abc/", "abc/", "<null>"},
        {"abc", "abc", "<null>"},
        {"/", "/", "<null>"},
        {"//", "", "/"},
        {"/usr", "usr", "/"},
        {"a//b", "b", "a/"},
        {"a\\b\\c", "c", "a\\b"},
        {"a\\b/c", "c", "a\\b"},
        {"", "<null>", "<null>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.base, show(RtBaseName(c.in))) << c.in;
        EXPECT_EQ(c.dir, show(RtDirName(c.in))) << c.in;
        EXPECT_EQ(c.base, show(RtBaseName(RtStr(c.in)))) << c.in;
    }
    // The cast pins the call to the character-pointer form, which must accept null.
    EXPECT_TRUE(RtBaseName(static_cast<const char*>(nullptr)).isNull());
    EXPECT_TRUE(RtDirName(RtStr()).isNull());
}

TEST(RtFilePathTest, JoinAndAbsoluteTest)
{
    // Exactly one slash ends up between the parts, whether or not the directory already has one.
    // An empty directory still contributes the slash, so "" and "lib" give an absolute "/lib", not
    // a relative "lib".
    EXPECT_EQ("/usr/lib", show(RtJoinPath(RtStr("/usr/"), RtStr("lib"))));
    EXPECT_EQ("/usr/lib", show(RtJoinPath(RtStr("/usr"), RtStr("lib"))));
    EXPECT_EQ("/lib", show(RtJoinPath(RtStr(""), RtStr("lib"))));
    EXPECT_EQ("d/x.cal", show(RtJoinPath(RtStr("d"), RtStr("x"), RtStr("cal"))));
    EXPECT_TRUE(RtIsAbsolutePath(RtStr("/a")));
    EXPECT_FALSE(RtIsAbsolutePath(RtStr("a/b")));
    EXPECT_FALSE(RtIsAbsolutePath(RtStr("")));
    EXPECT_FALSE(RtIsAbsolutePath(RtStr()));
}

TEST(RtFilePathTest, SplitPath)
{
    // The extension starts after the last dot of the last component, so "name.tar.gz" splits into
    // "name.tar" and "gz". No dot gives a null extension, a final dot an empty one. A leading dot
    // counts too: ".hidden" has an empty stem and the extension "hidden".
    struct Case { const char* in; const char* dir; const char* stem; const char* ext; } cases[] = {
        {"dir/name.tar.gz", "dir", "name.tar", "gz"},
        {"/x.c", "/", "x", "c"},
        {"/usr/x.c", "/usr", "x", "c"},
        {"name", "<null>", "name", "<null>"},
        {"dir/.hidden", "dir", "", "hidden"},
        {"dir/name.", "dir", "name", ""},
        {"a//b.c", "a/", "b", "c"},
        {"", "<null>", "<null>", "<null>"},
    };
    for (const Case& c : cases) {
        // Starting from "old" shows that each output is overwritten even when the result is null,
        // so callers never see a stale value.
        RtStr dir("old"), stem("old"), ext("old");
        RtSplitPath(RtStr(c.in), &dir, &stem, &ext);
        EXPECT_EQ(c.dir, show(dir)) << c.in;
        EXPECT_EQ(c.stem, show(stem)) << c.in;
        EXPECT_EQ(c.ext, show(ext)) << c.in;
    }
    RtStr ext;
    // Outputs the caller does not want may be passed as null.
    RtSplitPath(RtStr("a/b.c"), nullptr, nullptr, &ext);
    EXPECT_EQ("c", show(ext));
}

TEST(RtFilePathTest, AbsolutePathNormalises)
{
    // In the first case the doubled slash and "." vanish, ".." cancels "c", and the final slash is
    // dropped, leaving "/a/b/d". Climbing above the root is a failure with a null result, unlike
    // in the kernel, where "/.." is "/". Reaching the root exactly, as "/a/.." does, is allowed.
    struct Case { const char* in; const char* out; } cases[] = {
        {"/a//b/./c/../d/", "/a/b/d"},
        {"/", "/"},
        {"//", "/"},
        {"/..", "<null>"},
        {"/a/../..", "<null>"},
        {"/a/..", "/"},
        {"/a/.", "/a"},
        {"/./a", "/a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, show(RtAbsolutePath(RtStr(c.in)))) << c.in;

    // The base need not exist, since the work is done on the text. An empty path means the base
    // itself, and an absolute path ignores it.
    RtStr base("/base/dir");
    EXPECT_EQ("/base/dir/y", show(RtAbsolutePath(RtStr("x/../y"), base)));
    EXPECT_EQ("/base", show(RtAbsolutePath(RtStr(".."), base)));
    EXPECT_EQ("/base/dir", show(RtAbsolutePath(RtStr(""), base)));
    EXPECT_EQ("/abs", show(RtAbsolutePath(RtStr("/abs"), base)));
}

TEST(RtFilePathTest, CompressionNames)
{
    // Matching is case-sensitive, so ".Z" counts and ".z" does not, and something must precede the
    // dot. The "<unset>" marker shows that the output is left alone when the answer is false.
    struct Ext { const char* name; bool is; const char* ext; } exts[] = {
        {".Z", false, "<unset>"}, {"a.Z", true, "Z"}, {"a.gz", true, "gz"}, {".gz", false, "<unset>"},
        {"a.jpeg", true, "jpeg"}, {".jpeg", false, "<unset>"}, {"x.jpg", false, "<unset>"},
        {"x.z", false, "<unset>"},
    };
    for (const Ext& e : exts) {
        RtStr ext("<unset>");
        EXPECT_EQ(e.is, RtCompressionExtension(RtStr(e.name), &ext)) << e.name;
        EXPECT_EQ(e.ext, show(ext)) << e.name;
    }
    EXPECT_TRUE(RtCompressionExtension(RtStr("a.Z")));

    // Stripping differs from the test above in two ways: a bare ".gz" is stripped to an empty
    // name, and the extension is returned with its dot. "f.cal" sets the output to null, whereas
    // the very short names "gz" and "Z" leave it as it was, so callers should initialise it.
    struct Strip { const char* name; const char* out; const char* ext; } strips[] = {
        {".gz", "", ".gz"}, {"f.cal.gz", "f.cal", ".gz"}, {"f.Z", "f", ".Z"},
        {"f.cal", "f.cal", "<null>"}, {"gz", "gz", "<unset>"}, {"Z", "Z", "<unset>"},
    };
    for (const Strip& s : strips) {
        RtStr ext("<unset>");
        EXPECT_EQ(s.out, show(RtStripCompressionExtension(RtStr(s.name), &ext))) << s.name;
        EXPECT_EQ(s.ext, show(ext)) << s.name;
    }
}

// ---- Files and directories ----

TEST_F(RtFileTest, AbsolutePathOfRelativeNames)
{
    // The expected value comes from getcwd, not dir_, because the temporary path may lead through
    // a symbolic link that getcwd resolves.
    ASSERT_EQ(0, chdir(dir_.c_str()));
    char real[4096];
    ASSERT_NE(nullptr, getcwd(real, sizeof real));
    EXPECT_EQ(std::string(real), show(RtCurrentDir()));
    EXPECT_EQ(std::string(real) + "/x", show(RtAbsolutePath(RtStr("./a/../x"))));
    EXPECT_EQ(std::string(real), show(RtAbsolutePath(RtStr(""))));

    // An error already on the chain is not this call's failure.
    RtStatus status;
    status.addError("earlier failure");
    EXPECT_EQ(std::string(real) + "/x", show(RtAbsolutePath(RtStr("x"), &status)));
    EXPECT_EQ(1u, messages(status).size());
}

TEST_F(RtFileTest, AbsolutePathReportsAnUnreadableWorkingDirectory)
{
    // Removing the directory the process stands in makes getcwd fail, which is a way to provoke
    // this error without special permissions. TearDown later leaves through the saved absolute
    // path.
    std::string gone = path("gone");
    ASSERT_EQ(0, mkdir(gone.c_str(), 0777));
    ASSERT_EQ(0, chdir(gone.c_str()));
    ASSERT_EQ(0, rmdir(gone.c_str()));
    RtStatus status;
    EXPECT_TRUE(RtCurrentDir(&status).isNull());
    EXPECT_EQ(std::vector<std::string>{"Could not get absolute path of current working directory."},
              messages(status));
    status.clear();
    EXPECT_TRUE(RtAbsolutePath(RtStr("x"), &status).isNull());
    // The outer message, naming the path asked for, is listed before the underlying cause. Both
    // stay on the chain, so a caller sees what failed and why.
    EXPECT_EQ((std::vector<std::string>{"Unable to determine absolute path for \"x\".",
                                        "Could not get absolute path of current working directory."}),
              messages(status));
    // An absolute path needs no working directory.
    status.clear();
    EXPECT_EQ("/a", show(RtAbsolutePath(RtStr("/a"), &status)));
    EXPECT_FALSE(status.hasRecords());
}

TEST_F(RtFileTest, FileTypes)
{
    std::string file = write("file");
    std::string sub = path("sub");
    ASSERT_EQ(0, mkdir(sub.c_str(), 0777));
    std::string dirLink = path("dirlink");
    ASSERT_TRUE(RtMakeSymlink(RtStr(sub.c_str()), RtStr(dirLink.c_str())));
    std::string fifo = path("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::string exe = write("exe");
    ASSERT_EQ(0, chmod(exe.c_str(), 0700));

    EXPECT_TRUE(RtFileExists(file.c_str()));
    EXPECT_FALSE(RtFileExists(path("missing").c_str()));
    EXPECT_TRUE(RtFileIsReadable(file.c_str()));
    EXPECT_TRUE(RtFileIsWritable(file.c_str()));
    // The second argument says whether a symbolic link is followed: the link to a directory counts
    // as one only with true.
    EXPECT_TRUE(RtIsDirectory(sub.c_str(), false));
    EXPECT_FALSE(RtIsDirectory(file.c_str(), true));
    EXPECT_FALSE(RtIsDirectory(dirLink.c_str(), false));
    EXPECT_TRUE(RtIsDirectory(dirLink.c_str(), true));
    EXPECT_TRUE(RtIsSymlink(dirLink.c_str()));
    EXPECT_FALSE(RtIsSymlink(sub.c_str()));
    EXPECT_TRUE(RtIsFifo(fifo.c_str()));
    EXPECT_FALSE(RtIsFifo(file.c_str()));
    EXPECT_FALSE(RtIsSocket(file.c_str()));
    EXPECT_TRUE(RtIsExecutableFile(exe.c_str()));
    EXPECT_TRUE(RtFileIsExecutable(exe.c_str()));
    EXPECT_FALSE(RtIsExecutableFile(file.c_str()));
    // A directory normally carries execute bits, so this must be refused by type and not by mode.
    EXPECT_FALSE(RtIsExecutableFile(sub.c_str()));
    EXPECT_EQ(4, RtFileSize(file.c_str()));
    // A missing file has size 0, the same as an empty one, so size alone cannot show that a file
    // exists.
    EXPECT_EQ(0, RtFileSize(path("missing").c_str()));

    FILE* f = RtOpenFile(file.c_str(), "r");
    ASSERT_NE(nullptr, f);
    fclose(f);
    EXPECT_EQ(nullptr, RtOpenFile(path("missing").c_str(), "r"));
}

TEST_F(RtFileTest, CompressedVariants)
{
    // The files are added from lowest to highest preference: ".Z" is found when alone, ".gz" wins
    // over it, and the plain name wins over both. Creating them in another order would no longer
    // show which one takes precedence.
    std::string x = path("x");
    write("x.Z");
    EXPECT_EQ(x + ".Z", show(RtFindCompressedVariant(RtStr(x.c_str()))));
    EXPECT_TRUE(RtFileExists(RtStr(x.c_str()), true));
    EXPECT_FALSE(RtFileExists(RtStr(x.c_str()), false));
    write("x.gz");
    EXPECT_EQ(x + ".gz", show(RtFindCompressedVariant(RtStr(x.c_str()))));
    write("x");
    EXPECT_EQ(x, show(RtFindCompressedVariant(RtStr(x.c_str()))));
    // With no variant on disk the name comes back unchanged, not null, so a result does not prove
    // that the file exists.
    std::string y = path("y");
    EXPECT_EQ(y, show(RtFindCompressedVariant(RtStr(y.c_str()))));
}

TEST_F(RtFileTest, MakeDir)
{
    RtStr a(path("a").c_str());
    RtMakeDirResult r = RtMakeDir(a);
    EXPECT_EQ(RtMakeDirResult::Created, r.code);
    EXPECT_TRUE(r.message.isNull());
    r = RtMakeDir(a);
    EXPECT_EQ(RtMakeDirResult::AlreadyExists, r.code);
    EXPECT_TRUE(r.message.isNull());
    // Only the last component is created; a missing parent is an error here, unlike in
    // RtMakeDirPath. The message carries the system's error text for this code, while the Created
    // and AlreadyExists results leave it null.
    r = RtMakeDir(RtStr(path("none/b").c_str()));
    EXPECT_EQ(RtMakeDirResult::OtherError, r.code);
    EXPECT_EQ(strerror(ENOENT), show(r.message));
    EXPECT_TRUE(RtRemoveDir(a));
    EXPECT_FALSE(RtRemoveDir(a));
}

TEST_F(RtFileTest, MakeDirPathCreatesParents)
{
    // One parent exists and one does not, so the call must step over "a" and create both "b" and
    // "c". Repeating it succeeds, because an existing directory is the wanted outcome.
    ASSERT_EQ(0, mkdir(path("a").c_str(), 0777));
    RtStr message;
    EXPECT_TRUE(RtMakeDirPath(RtStr(path("a/b/c").c_str()), &message));
    EXPECT_TRUE(RtIsDirectory(path("a/b").c_str(), true));
    EXPECT_TRUE(RtIsDirectory(path("a/b/c").c_str(), true));
    EXPECT_TRUE(message.isNull());
    EXPECT_TRUE(RtMakeDirPath(RtStr(path("a/b/c").c_str()), &message));
    EXPECT_TRUE(RtMakeDirPath(RtStr(path("p/q/").c_str())));
    EXPECT_TRUE(RtIsDirectory(path("p/q").c_str(), true));

    std::string file = write("file");
    EXPECT_FALSE(RtMakeDirPath(RtStr(file.c_str()), &message));
    EXPECT_EQ(file + " already exists, but is not a directory.", show(message));
    message = RtStr();
    // The message names the component that blocks the path, not the full path asked for.
    EXPECT_FALSE(RtMakeDirPath(RtStr((file + "/sub/dir").c_str()), &message));
    EXPECT_EQ(file + " already exists, but is not a directory.", show(message));

    ASSERT_EQ(0, chdir(dir_.c_str()));
    EXPECT_TRUE(RtMakeDirPath(RtStr("rel/one")));
    EXPECT_TRUE(RtIsDirectory(path("rel/one").c_str(), true));
}

TEST(RtFilePermissionTest, MakeDirPathInAReadOnlyDirectory)
{
    // Root could write into a 0555 directory, so the refusal shows only for an ordinary user.
    // RtMakeDirPath explains it in a message naming the parent, whereas RtMakeDir reports it by
    // code alone with a null message.
    RtTest::asPlainUser([](const std::string& dir) {
        std::string ro = dir + "/ro";
        ASSERT_EQ(0, mkdir(ro.c_str(), 0555));
        RtStr message;
        EXPECT_FALSE(RtMakeDirPath(RtStr((ro + "/x").c_str()), &message));
        EXPECT_EQ(ro + " is not writable.", show(message));
        RtMakeDirResult r = RtMakeDir(RtStr((ro + "/y").c_str()));
        EXPECT_EQ(RtMakeDirResult::NoPermission, r.code);
        EXPECT_TRUE(r.message.isNull());
    });
}

TEST_F(RtFileTest, CopyFile)
{
    // Larger than one 65536-byte piece, with every byte value.
    std::string content;
    // 200000 bytes make three full pieces and a rest of 3392, so both full and partial pieces are
    // copied. As 7 and 256 have no common factor, the sequence runs through all 256 values, zero
    // included, before repeating.
    for (int i = 0; i < 200000; ++i)
        content += static_cast<char>(i * 7 % 256);
    std::string from = write("from", content);
    std::string to = write("to", "old text that is longer than nothing");
    RtStatus status;
    EXPECT_TRUE(RtCopyFile(RtStr(from.c_str()), RtStr(to.c_str()), &status));
    EXPECT_FALSE(status.hasRecords());
    EXPECT_EQ(content, RtTest::readFile(to));

    std::string empty = write("empty", "");
    // Copying nothing must still truncate the target, which holds 200000 bytes from the copy
    // above.
    EXPECT_TRUE(RtCopyFile(RtStr(empty.c_str()), RtStr(to.c_str()), &status));
    EXPECT_EQ("", RtTest::readFile(to));

    std::string missing = path("missing");
    EXPECT_FALSE(RtCopyFile(RtStr(missing.c_str()), RtStr(to.c_str()), &status));
    EXPECT_EQ(std::vector<std::string>{"Couldn't open " + missing}, messages(status));
    status.clear();
    std::string badTarget = path("nodir/to");
    EXPECT_FALSE(RtCopyFile(RtStr(from.c_str()), RtStr(badTarget.c_str()), &status));
    EXPECT_EQ(std::vector<std::string>{"Couldn't create " + badTarget}, messages(status));
    status.clear();
    // A directory can be opened read-only on Linux and fails at the first read, so this reaches
    // the reading error instead of "Couldn't open".
    EXPECT_FALSE(RtCopyFile(RtStr(path("").c_str()), RtStr(path("dircopy").c_str()), &status));
    EXPECT_EQ(std::vector<std::string>{"Error reading from " + path("") + "."}, messages(status));
}

// Every piece that cannot be written is reported, and the copy fails.
TEST_F(RtFileTest, CopyFileReportsEachFailedPiece)
{
    if (!RtFileExists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // Three full pieces and 10 more bytes make four writes. Each write to /dev/full fails with
    // ENOSPC, hence four equal messages: the copy goes on after a failed piece.
    std::string from = write("from", std::string(3 * 65536 + 10, 'z'));
    std::string full = path("full");
    ASSERT_EQ(0, symlink("/dev/full", full.c_str()));
    RtStatus status;
    EXPECT_FALSE(RtCopyFile(RtStr(from.c_str()), RtStr(full.c_str()), &status));
    const std::string failed = "Error writing to " + full + ".";
    EXPECT_EQ(std::vector<std::string>(4, failed), messages(status));
}

TEST_F(RtFileTest, CopyFileOntoItselfKeepsTheData)
{
    std::string from = write("from", "precious");
    std::string link = path("link");
    ASSERT_EQ(0, symlink(from.c_str(), link.c_str()));
    // Truncating the target on opening would empty the source before it is read. The link has a
    // different name but leads to the same file, so comparing the path texts would not be enough
    // to detect this.
    for (const std::string& to : {from, link}) {
        RtStatus status;
        EXPECT_FALSE(RtCopyFile(RtStr(from.c_str()), RtStr(to.c_str()), &status)) << to;
        EXPECT_EQ(std::vector<std::string>{"Couldn't create " + to}, messages(status));
        EXPECT_EQ("precious", RtTest::readFile(from));
    }
}

TEST_F(RtFileTest, ModificationTimes)
{
    std::string p = write("f");
    setTimes(p, 1000, 2000);
    EXPECT_EQ(2000, RtFileModTime(RtStr(p.c_str())));
    EXPECT_EQ(0, RtFileModTime(RtStr(path("missing").c_str())));

    std::string gz = write("g.gz");
    setTimes(gz, 1000, 3000);
    RtStr g(path("g").c_str());
    // Only "g.gz" exists, so the time is found when compressed variants are allowed and is 0, the
    // value for a missing file, when they are not.
    EXPECT_EQ(3000, RtFileModTime(g, true));
    EXPECT_EQ(0, RtFileModTime(g, false));

    // A new RtPath starts with a recorded time of 0 and so counts as modified until updateModTime
    // stores the real one. Touching the file later makes the stored 2000 outdated again.
    RtPath tracked(RtStr(p.c_str()));
    EXPECT_EQ(0, tracked.modTime);
    EXPECT_TRUE(tracked.isModified());
    EXPECT_EQ(2000, tracked.updateModTime());
    EXPECT_FALSE(tracked.isModified());

    time_t before = time(nullptr);
    EXPECT_TRUE(RtTouchFile(RtStr(p.c_str())));
    struct stat st;
    ASSERT_EQ(0, stat(p.c_str(), &st));
    // Touching moves only the modification time; the access time set above must survive.
    EXPECT_EQ(1000, st.st_atime);
    EXPECT_GE(st.st_mtime, before);
    EXPECT_TRUE(tracked.isModified());
    EXPECT_FALSE(RtTouchFile(RtStr(path("missing").c_str())));

    EXPECT_FALSE(RtPath().isModified());
}

TEST_F(RtFileTest, RemoveFileAndPermissions)
{
    std::string p = write("f");
    ASSERT_EQ(0, chmod(p.c_str(), 0644));
    // One bit is cleared at a time and the rest stay: 0644 without 0200 is 0444, and that without
    // 0400 is 0044.
    EXPECT_TRUE(RtRemoveOwnerWrite(RtStr(p.c_str())));
    struct stat st;
    ASSERT_EQ(0, stat(p.c_str(), &st));
    EXPECT_EQ(0444u, st.st_mode & 07777);
    EXPECT_TRUE(RtRemoveOwnerRead(RtStr(p.c_str())));
    ASSERT_EQ(0, stat(p.c_str(), &st));
    EXPECT_EQ(0044u, st.st_mode & 07777);
    EXPECT_FALSE(RtRemovePermission(RtStr(path("missing").c_str()), 0200));

    // The file now has no owner permissions, yet it can be deleted, since unlinking needs write
    // access to the directory and not to the file.
    EXPECT_TRUE(RtRemoveFile(RtStr(p.c_str())));
    EXPECT_FALSE(RtFileExists(p.c_str()));
    EXPECT_FALSE(RtRemoveFile(RtStr(p.c_str())));
}

TEST_F(RtFileTest, ChangeDir)
{
    EXPECT_TRUE(RtChangeDir(RtStr(dir_.c_str())));
    // The current directory is reported with links resolved, so the expected path is resolved too.
    // With a null buffer realpath allocates the result, which must be freed.
    char* real = realpath(dir_.c_str(), nullptr);
    ASSERT_NE(nullptr, real);
    EXPECT_EQ(std::string(real), show(RtCurrentDir()));
    free(real);
    EXPECT_FALSE(RtChangeDir(RtStr(path("missing").c_str())));
}

// ---- Checks before reading and writing ----

TEST_F(RtFileTest, CheckReadableFile)
{
    std::string file = write("f");
    RtStatus status;
    EXPECT_TRUE(RtCheckReadableFile(file.c_str(), &status));
    EXPECT_FALSE(status.hasRecords());

    std::string missing = path("missing.cal");
    EXPECT_FALSE(RtCheckReadableFile(missing.c_str(), &status));
    EXPECT_EQ((std::vector<std::string>{"Unable to open \"" + missing + "\".", "File does not exist."}),
              messages(status));
    // Both records are errors, the general statement as well as its cause.
    EXPECT_TRUE(status.newest()->isError() && status.newest()->older()->isError());
    status.clear();

    EXPECT_FALSE(RtCheckReadableFile(dir_.c_str(), &status));
    EXPECT_EQ(std::vector<std::string>{dir_ + " is a directory."}, messages(status));
    status.clear();

    EXPECT_FALSE(RtCheckReadableFile(RtStr(missing.c_str()), &status));
    EXPECT_EQ(2u, messages(status).size());
}

// Readers take regular files only and never wait while opening: a FIFO
// without writer used to block the check for ever, and a device passed it.
TEST_F(RtFileTest, ReadersRefuseWhatIsNoRegularFile)
{
    std::string fifo = path("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::string toFifo = path("to-fifo");
    ASSERT_EQ(0, symlink(fifo.c_str(), toFifo.c_str()));
    std::string file = write("f");
    std::string toFile = path("to-file");
    ASSERT_EQ(0, symlink(file.c_str(), toFile.c_str()));
    setTimes(file, 1000, 2000);

    // The message names the path as given, so a link to a FIFO is reported under the link's name
    // although its target is what was examined.
    struct Case { std::string path; std::string message; } refused[] = {
        {fifo, fifo + " is not a regular file."},
        {toFifo, toFifo + " is not a regular file."},
        {"/dev/zero", "/dev/zero is not a regular file."},
        {dir_, dir_ + " is a directory."},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.path);
        RtStatus status;
        EXPECT_FALSE(RtCheckReadableFile(c.path.c_str(), &status));
        EXPECT_EQ(std::vector<std::string>{c.message}, messages(status));
        status.clear();
        bool wrongType = false;
        EXPECT_EQ(-1, RtOpenRegularFile(c.path.c_str(), &status, &wrongType));
        // The flag lets a caller tell a wrong file type from other failures without reading the
        // message; a directory sets it too.
        EXPECT_TRUE(wrongType);
        EXPECT_EQ(std::vector<std::string>{c.message}, messages(status));
        // These paths exist, yet their time is given as 0, just as for a missing file.
        EXPECT_EQ(0, RtFileModTime(RtStr(c.path.c_str())));
    }

    RtStatus status;
    EXPECT_TRUE(RtCheckReadableFile(toFile.c_str(), &status));
    // The flag is preset to the opposite of the expected value, here and for the missing file
    // below, so a function that never wrote it would be caught.
    bool wrongType = true;
    int fd = RtOpenRegularFile(toFile.c_str(), &status, &wrongType);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(wrongType);
    EXPECT_FALSE(status.hasRecords());
    // Blocking again and not inherited by child processes.
    EXPECT_EQ(0, fcntl(fd, F_GETFL) & O_NONBLOCK);
    EXPECT_NE(0, fcntl(fd, F_GETFD) & FD_CLOEXEC);
    char c[4] = {};
    EXPECT_EQ(4, read(fd, c, 4));
    EXPECT_EQ(std::string("data"), std::string(c, 4));
    close(fd);
    EXPECT_EQ(2000, RtFileModTime(RtStr(toFile.c_str())));

    std::string missing = path("missing");
    wrongType = true;
    EXPECT_EQ(-1, RtOpenRegularFile(missing.c_str(), &status, &wrongType));
    EXPECT_FALSE(wrongType);
    EXPECT_EQ((std::vector<std::string>{"Unable to open \"" + missing + "\".", "File does not exist."}),
              messages(status));
}

TEST(RtFilePermissionTest, CheckReadableFileWithoutPermission)
{
    RtTest::asPlainUser([](const std::string& dir) {
        std::string file = dir + "/f";
        RtTest::writeFile(file, "data");
        // Mode 0200 lets the owner write but not read. The check and the opening function must
        // give the same two messages.
        ASSERT_EQ(0, chmod(file.c_str(), 0200));
        RtStatus status;
        EXPECT_FALSE(RtCheckReadableFile(file.c_str(), &status));
        const std::vector<std::string> expected{"Unable to read \"" + file + "\".",
                                                "Insufficient access to read file.  Check permissions."};
        EXPECT_EQ(expected, messages(status));
        status.clear();
        EXPECT_EQ(-1, RtOpenRegularFile(file.c_str(), &status));
        EXPECT_EQ(expected, messages(status));
    });
}

TEST_F(RtFileTest, CheckWritableFile)
{
    RtStatus status;
    std::string file = write("f");
    EXPECT_TRUE(RtCheckWritableFile(file.c_str(), &status));
    // A file that does not exist yet passes as long as its directory exists and can be written to.
    EXPECT_TRUE(RtCheckWritableFile(path("new").c_str(), &status));
    EXPECT_FALSE(status.hasRecords());

    // For a new file the answer depends on the parent, so the second message names the directory
    // and not the file.
    std::string orphan = path("nodir/new.cal");
    EXPECT_FALSE(RtCheckWritableFile(orphan.c_str(), &status));
    EXPECT_EQ((std::vector<std::string>{"File \"" + orphan + "\" is unwritable.",
                                        "Parent directory \"" + path("nodir") + "\" does not exist."}),
              messages(status));
    status.clear();

    EXPECT_FALSE(RtCheckWritableFile(dir_.c_str(), &status));
    EXPECT_EQ((std::vector<std::string>{"File \"" + dir_ + "\" is unwritable.", "File is a directory."}),
              messages(status));
    status.clear();

    // A bare name is taken in the working directory.
    ASSERT_EQ(0, chdir(dir_.c_str()));
    EXPECT_TRUE(RtCheckWritableFile("bare.cal", &status));
    EXPECT_FALSE(status.hasRecords());

    EXPECT_FALSE(RtCheckWritableFile("", &status));
    EXPECT_EQ((std::vector<std::string>{"File \"\" is unwritable.",
                                        "Unable to determine the directory for \"\"."}),
              messages(status));
}

TEST(RtFilePermissionTest, CheckWritableFileWithoutPermission)
{
    RtTest::asPlainUser([](const std::string& dir) {
        std::string file = dir + "/f";
        RtTest::writeFile(file, "data");
        // Two separate refusals follow: an existing file is judged by its own mode, a new one by
        // that of its directory.
        ASSERT_EQ(0, chmod(file.c_str(), 0444));
        std::string ro = dir + "/ro";
        ASSERT_EQ(0, mkdir(ro.c_str(), 0555));
        RtStatus status;
        EXPECT_FALSE(RtCheckWritableFile(file.c_str(), &status));
        EXPECT_EQ((std::vector<std::string>{
                      "File \"" + file + "\" is unwritable.",
                      "Insufficient access to write to existing file.  Check permissions."}),
                  messages(status));
        status.clear();
        EXPECT_FALSE(RtCheckWritableFile((ro + "/x").c_str(), &status));
        EXPECT_EQ((std::vector<std::string>{
                      "File \"" + ro + "/x\" is unwritable.",
                      "Insufficient access to create file in \"" + ro + "\".  Check permissions."}),
                  messages(status));
    });
}

TEST_F(RtFileTest, ChecksWithoutAStatusUseTheGlobalChain)
{
    // The global chain may hold records from earlier tests, so it is emptied before counting. Each
    // failed check adds two messages, which makes four.
    RtGlobalStatus.clear();
    EXPECT_FALSE(RtCheckReadableFile(path("missing").c_str()));
    EXPECT_FALSE(RtCheckWritableFile(RtStr(path("nodir/x").c_str())));
    EXPECT_EQ(4u, messages(RtGlobalStatus).size());
    RtGlobalStatus.clear();
}

// ---- Process queries ----

TEST_F(RtFileTest, FindInPath)
{
    const char* saved = getenv("PATH");
    // The value is copied because the pointer from getenv may become invalid once PATH is changed.
    std::string savedPath = saved ? saved : "";
    std::string bin = path("bin");
    std::string plain = path("plain");
    ASSERT_EQ(0, mkdir(bin.c_str(), 0777));
    ASSERT_EQ(0, mkdir(plain.c_str(), 0777));
    write("plain/tool");                 // not executable
    write("bin/tool", "#!/bin/sh\n");
    ASSERT_EQ(0, chmod(path("bin/tool").c_str(), 0755));
    ASSERT_EQ(0, mkdir(path("bin/subdir").c_str(), 0777)); // a directory is no program

    // The search has to pass two empty entries and a "tool" without execute permission before it
    // reaches the right one in "bin". Stopping at the first matching name would give the wrong
    // file.
    setenv("PATH", ("::" + plain + ":" + bin).c_str(), 1);
    EXPECT_EQ(bin + "/tool", show(RtFindInPath(RtStr("tool"))));
    EXPECT_TRUE(RtFindInPath(RtStr("subdir")).isNull());
    EXPECT_TRUE(RtFindInPath(RtStr("nothing")).isNull());
    unsetenv("PATH");
    EXPECT_TRUE(RtFindInPath(RtStr("tool")).isNull());
    // Only non-fatal EXPECT checks stand between setting PATH and this point, so it is restored
    // even if one fails. If PATH was unset at the start, it stays unset.
    if (saved)
        setenv("PATH", savedPath.c_str(), 1);
}

TEST(RtFileProcessTest, Queries)
{
    RtStr exe = RtExecutablePath();
    ASSERT_FALSE(exe.isNull());
    // The test program must be built under exactly this name.
    EXPECT_EQ("RtFileTest", show(RtBaseName(exe)));
    EXPECT_EQ('/', exe.c_str()[0]);

    EXPECT_EQ("/var/tmp", show(RtTempDir()));
    char* text = RtErrorText(ENOENT);
    EXPECT_STREQ(strerror(ENOENT), text);
    // The text belongs to the caller and is released with free.
    free(text);
    EXPECT_GE(RtProcessorCount(), 1);

    // The mode is one setting for the whole process. The test expects 0666 on entry and puts it
    // back at the end, so that files created later do not get the narrower 0600.
    EXPECT_EQ(0666, RtFileCreationMode());
    RtSetFileCreationMode(0600);
    EXPECT_EQ(0600, RtFileCreationMode());
    RtSetFileCreationMode(0666);
}
