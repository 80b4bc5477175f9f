/*
 * Checks how RtDirConfig keeps a directory's list of hidden names and carries it to and from a
 * small text file in that directory. Names enter through setHidden or the readers, leave through
 * save or write, and are flattened by names() for comparison. The fixture gives each test its own
 * temporary directory and clears RtGlobalStatus, the shared chain on which errors collect, because
 * many tests compare that chain exactly and a leftover record would upset them. The last test
 * stands apart and exercises the process-wide event loop hook.
 */
#include "base/RtDirConfig.h"

#include <streambuf>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"

namespace {

// Copies the list in stored order, duplicates included, so comparisons check both. The cursor
// hands out untyped data, and the cast is right only as long as the list holds RtStr.
std::vector<std::string> names(const RtDirConfig& config)
{
    std::vector<std::string> out;
    RtDLListReadCursor c(config.hiddenNames());
    for (; c.isValid(); c.next())
        out.push_back(static_cast<const RtStr*>(c.data())->c_str());
    return out;
}

// Accepts a fixed number of characters, then fails every write.
class LimitedBuf : public std::streambuf {
public:
    // No put area is set up, so the stream buffer passes each character through overflow() and the
    // limit is exact to the character.
    explicit LimitedBuf(int limit) : left(limit) {}
    std::string text;

protected:
    // An eof argument asks for a flush without a character, so it is answered with success and
    // costs nothing. Returning eof for a real character signals failure, which makes the ostream
    // set its bad bit.
    int_type overflow(int_type c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        if (left <= 0)
            return traits_type::eof();
        --left;
        text += char(c);
        return c;
    }

private:
    int left;
};

class RtDirConfigTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no test goes on with an empty dir.
    void SetUp() override
    {
        RtGlobalStatus.clear();
        ASSERT_TRUE(tmp.ok());
        dir = tmp.path();
        file = dir + "/.korvo_dir_config";
    }
    void TearDown() override { RtGlobalStatus.clear(); }

    RtTest::TempDir tmp{"rtdirconfig"};
    std::string dir, file;
};

// The separator is added only where the directory lacks one: "/data/" and "/data" give the same
// path.
TEST_F(RtDirConfigTest, FilePath)
{
    EXPECT_STREQ(RtDirConfig::fileName().c_str(), ".korvo_dir_config");
    EXPECT_STREQ(RtDirConfig::filePath("/data/").c_str(), "/data/.korvo_dir_config");
    EXPECT_STREQ(RtDirConfig::filePath("/data").c_str(), "/data/.korvo_dir_config");
}

// setHidden reduces a path to its last component and adds it once, while isHidden compares its
// argument as given. That is why "b.txt" is found after hiding "/tmp/x/b.txt", but the full path
// is not.
TEST_F(RtDirConfigTest, HideAndUnhide)
{
    RtDirConfig c;
    c.setHidden("a.txt", true);
    c.setHidden("a.txt", true);
    EXPECT_EQ(names(c), (std::vector<std::string>{"a.txt"}));
    c.setHidden("/tmp/x/b.txt", true);
    c.setHidden("/tmp/x/a.txt", true);  // a.txt is listed already
    EXPECT_EQ(names(c), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(c.isHidden("b.txt"));
    EXPECT_FALSE(c.isHidden("/tmp/x/b.txt"));

    // The reader, unlike setHidden, lets a name appear twice. It also replaces what the list held
    // before, so b.txt is gone.
    RtISStream in("HIDDEN_FILES {\n  \"a.txt\" \"a.txt\"\n}\n");
    ASSERT_TRUE(c.readBody(in));
    EXPECT_EQ(names(c), (std::vector<std::string>{"a.txt", "a.txt"}));
    // One call has to remove both copies; stopping at the first match would leave the file hidden.
    c.setHidden("a.txt", false);
    EXPECT_TRUE(names(c).empty());
}

TEST_F(RtDirConfigTest, LoadWithoutFileIsNoError)
{
    RtDirConfig c;
    // Gives load something to discard, which shows that a missing file means an empty list and not
    // an unchanged one.
    c.setHidden("x", true);
    c.load(dir.c_str());
    EXPECT_TRUE(names(c).empty());
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
}

TEST_F(RtDirConfigTest, LoadingAMissingFileKeepsOthersRecords)
{
    // Stands for a record from unrelated code. Load must not clear the whole chain to hide its own
    // missing-file error.
    RtGlobalError("someone else's");
    RtDirConfig c;
    c.load(dir.c_str());
    EXPECT_EQ(RtTest::messages(RtGlobalStatus), (std::vector<std::string>{"someone else's"}));
}

TEST_F(RtDirConfigTest, SaveWritesTheFormatAndLoadReadsItBack)
{
    // Quotes and backslashes need escaping. The braces and the hash sign are characters the format
    // could take for its own syntax, and inside quotes they must stay plain text.
    const std::vector<std::string> tricky = {
        "plain", "two words", "say \"hi\"", "back\\slash", "ends\\", "\\\"", "{", "#hash", "}",
    };
    // A quote is written as \" and a backslash as \\. For the name that ends in a backslash the
    // doubling matters most: with a single one, the closing quote would read as escaped.
    const std::string text =
        "Korvo Studios Directory Configuration File\n"
        "v1.00\n"
        "HIDDEN_FILES {\n"
        "  \"plain\"\n"
        "  \"two words\"\n"
        "  \"say \\\"hi\\\"\"\n"
        "  \"back\\\\slash\"\n"
        "  \"ends\\\\\"\n"
        "  \"\\\\\\\"\"\n"
        "  \"{\"\n"
        "  \"#hash\"\n"
        "  \"}\"\n"
        "}\n";

    // setHidden takes the last path component, and a backslash separates
    // components there, so these names come in through the reader.
    RtDirConfig c;
    RtISStream in(text.c_str());
    ASSERT_TRUE(c.read(in));
    EXPECT_EQ(names(c), tricky);
    ASSERT_TRUE(c.save(dir.c_str()));
    EXPECT_EQ(RtTest::readFile(file), text);

    RtDirConfig back;
    back.load(dir.c_str());
    EXPECT_EQ(names(back), tricky);
    EXPECT_FALSE(RtGlobalStatus.hasRecords());

    // Goes through setHidden instead of the reader, with names free of backslashes. The reload
    // into back also shows that load replaces the longer list read before.
    RtDirConfig added;
    for (const char* n : {"plain", "say \"hi\"", "{"})
        added.setHidden(n, true);
    ASSERT_TRUE(added.save(dir.c_str()));
    back.load(dir.c_str());
    EXPECT_EQ(names(back), (std::vector<std::string>{"plain", "say \"hi\"", "{"}));
}

// A name that cannot be written is skipped without failing the save, and its neighbours survive. A
// lone "{" or "#hash" round-trips in the test above; it is the brace followed by a hash that is
// dropped here.
TEST_F(RtDirConfigTest, NamesTheFileCannotHoldAreLeftOut)
{
    RtDirConfig c;
    c.setHidden("first", true);
    c.setHidden("line\nend", true);
    c.setHidden("x { #y", true);
    c.setHidden("last", true);
    ASSERT_TRUE(c.save(dir.c_str()));
    RtDirConfig back;
    back.load(dir.c_str());
    EXPECT_EQ(names(back), (std::vector<std::string>{"first", "last"}));
}

TEST_F(RtDirConfigTest, HiddenFilesLayoutIsFree)
{
    RtDirConfig c;
    // Blanks and line breaks both separate names, but a blank inside quotes belongs to the name:
    // two lines give three names.
    EXPECT_TRUE(c.parseHiddenFiles("  \"a\" \"b c\"\n\"d\""));
    EXPECT_EQ(names(c), (std::vector<std::string>{"a", "b c", "d"}));

    // A second HIDDEN_FILES replaces the first.
    RtISStream in("HIDDEN_FILES {\n  \"x\"\n}\nOTHER: 1\nHIDDEN_FILES {\n  \"y\"\n}\n");
    // The unknown OTHER line between the two blocks is passed over without an error.
    EXPECT_TRUE(c.readBody(in));
    EXPECT_EQ(names(c), (std::vector<std::string>{"y"}));
}

// The id line is matched by its beginning, so trailing text is accepted. A higher minor version
// such as 1.99 passes against 1.00, while major version 2 is refused. The messages run from the
// general failure to its cause.
TEST_F(RtDirConfigTest, HeaderChecks)
{
    struct Case {
        const char* text;
        bool ok;
        std::vector<std::string> messages;
    } cases[] = {
        {"Korvo Studios Directory Configuration File, extra\nv1.00\nHIDDEN_FILES {\n  \"a\"\n}\n", true, {}},
        {"Korvo Studios Directory Configuration File\nv1.99\n", true, {}},
        {"Korvo Studios Directory Configuration File\nv2.00\n", false,
         {"Not a valid Korvo Studios Directory Configuration File.", "Unable to validate datafile header.",
          "Unsupported datafile version 2.00.  Application uses version 1.00."}},
        {"Korvo Studios Directory History File\nv1.00\n", false,
         {"Not a valid Korvo Studios Directory Configuration File.", "Unable to validate datafile header.",
          "Invalid datafile header id."}},
        {"Korvo Studios Directory Configuration File\nvx\n", false,
         {"Not a valid Korvo Studios Directory Configuration File.", "Unable to validate datafile header.",
          "Unable to read datafile version number."}},
        {"", false,
         {"Not a valid Korvo Studios Directory Configuration File.", "Unable to validate datafile header.",
          "Error reading file."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The chain outlives each case, so without this the messages of one case would add to
        // those of the next.
        RtGlobalStatus.clear();
        RtISStream in(c.text);
        RtDirConfig config;
        EXPECT_EQ(config.read(in), c.ok);
        EXPECT_EQ(RtTest::messages(RtGlobalStatus), c.messages);
    }
}

TEST_F(RtDirConfigTest, ReadErrorsArePrintedAndEarlierNamesKept)
{
    // The third name lacks its opening quote. Reading stops there, but "a" and "b" are already in
    // the list and stay.
    RtTest::writeFile(file, "Korvo Studios Directory Configuration File\nv1.00\n"
                            "HIDDEN_FILES {\n  \"a\" \"b\" c\n}\n");
    RtDirConfig c;
    testing::internal::CaptureStderr();
    c.load(dir.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(names(c), (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(err.find("'\"' expected."), std::string::npos) << err;
    // Load prints its errors and takes them off the chain, so the caller finds nothing left to
    // handle.
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
}

// An error someone else left on the chain must not cut the file short.
TEST_F(RtDirConfigTest, OlderErrorDoesNotTruncateTheList)
{
    RtDirConfig c;
    c.setHidden("a", true);
    c.setHidden("b", true);
    RtGlobalError("unrelated older error");
    testing::internal::CaptureStderr();
    // Success must be judged by the write itself and not by whether the chain is empty. The
    // captured output is dropped, since only the file's contents count here.
    EXPECT_TRUE(c.save(dir.c_str()));
    testing::internal::GetCapturedStderr();

    RtDirConfig back;
    back.load(dir.c_str());
    EXPECT_EQ(names(back), (std::vector<std::string>{"a", "b"}));
}

TEST_F(RtDirConfigTest, FailedWritesAreErrors)
{
    RtDirConfig c;
    c.setHidden("a", true);
    {
        // The header fits; the names do not.
        LimitedBuf buf(60);
        std::ostream out(&buf);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.write(out));
        testing::internal::GetCapturedStderr();
    }
    {
        LimitedBuf buf(10);
        std::ostream out(&buf);
        // Unlike write, writeHeader leaves its error on the chain for the caller. The exact match
        // also requires that the failed write above left no record behind.
        EXPECT_FALSE(c.writeHeader(out));
        EXPECT_EQ(RtTest::messages(RtGlobalStatus), (std::vector<std::string>{"Unable to write data file id."}));
        RtGlobalStatus.clear();
    }
}

// A failed save used to leave the file truncated; now the old one stays.
TEST_F(RtDirConfigTest, AFailedSaveKeepsTheOldFile)
{
    RtDirConfig c;
    c.setHidden("a", true);
    ASSERT_TRUE(c.save(dir.c_str()));
    std::string old = RtTest::readFile(file);
    c.setHidden("b", true);
    {
        // Not captured: the reasons printed to a file would meet the limit.
        RtTest::FileSizeLimit limit(10);
        EXPECT_FALSE(c.save(dir.c_str()));
    }
    // The limit ends with the block above, so this compares the file on disk with its contents
    // before the failed save, which would have added "b".
    EXPECT_EQ(old, RtTest::readFile(file));
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
}

// In a directory others may write to, a link planted at the file's name
// must not make the save write into the file it points to.
TEST_F(RtDirConfigTest, SaveReplacesAPlantedLink)
{
    std::string victim = dir + "/victim";
    RtTest::writeFile(victim, "not yours\n");
    ASSERT_EQ(symlink(victim.c_str(), file.c_str()), 0);
    RtDirConfig c;
    c.setHidden("a", true);
    ASSERT_TRUE(c.save(dir.c_str()));
    EXPECT_EQ("not yours\n", RtTest::readFile(victim));
    // The name must now belong to a file of its own. The load below then proves that the new list
    // went there.
    EXPECT_FALSE(RtTest::isSymlink(file));
    RtDirConfig back;
    back.load(dir.c_str());
    EXPECT_EQ(names(back), (std::vector<std::string>{"a"}));
}

// A FIFO or device at the file's name is reported, never waited on.
TEST_F(RtDirConfigTest, LoadRefusesWhatIsNoRegularFile)
{
    // Opening a FIFO for reading normally blocks until a writer appears, so a load that skipped
    // the file type check would hang this test instead of failing it.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    RtDirConfig c;
    testing::internal::CaptureStderr();
    c.load(dir.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(file + " is not a regular file."), std::string::npos) << err;
    EXPECT_TRUE(names(c).empty());
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
}

// Save does not create the directory. It prints the reason, returns false and leaves the chain
// empty.
TEST_F(RtDirConfigTest, SaveIntoMissingDirectoryGivesTheReason)
{
    RtDirConfig c;
    c.setHidden("a", true);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(c.save((dir + "/missing").c_str()));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("does not exist"), std::string::npos) << err;
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
}

int gHookCalls = 0;
// Returns 7 for a nonzero argument so that the test can tell a result passed through from the 0
// given when no hook is installed.
int countingHook(int wait)
{
    ++gHookCalls;
    return wait ? 7 : 0;
}

TEST(RtEventLoopHookTest, InstallRunRemove)
{
    EXPECT_FALSE(RtHasEventLoopHook());
    // Running without a hook is allowed and yields 0. This call does not reach countingHook, which
    // is why the count below is 2 and not 3.
    EXPECT_EQ(RtRunEventLoopHook(1), 0);
    RtSetEventLoopHook(countingHook);
    EXPECT_TRUE(RtHasEventLoopHook());
    EXPECT_EQ(RtRunEventLoopHook(1), 7);
    EXPECT_EQ(RtRunEventLoopHook(0), 0);
    EXPECT_EQ(gHookCalls, 2);
    // The hook is global to the process, so it is taken out again before other tests run.
    RtSetEventLoopHook(nullptr);
    EXPECT_FALSE(RtHasEventLoopHook());

    const char* text = "label";
    // Compares addresses, not text: the same pointer must come back.
    EXPECT_EQ(RtUnconst(text), text);
}

} // namespace
