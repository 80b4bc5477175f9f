/*
 * Checks RtDirHistLib, which keeps lists of directories, newest first, under named contexts and
 * stores them in a text file. Entries come in through addEntry, setEntries or a reader; once
 * setFilePath has bound the object to a file, each addEntry also saves, and load replaces the
 * contents from that file. The stream tests use write and read directly, while later ones go
 * through real files to cover failures, permissions and a change of workspace. Errors gather on
 * the shared RtGlobalStatus, which the fixture clears around each test because many tests compare
 * its messages exactly.
 */
#include "base/RtDirHistLib.h"

#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtAppDirs.h"
#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"

namespace {

typedef std::vector<std::string> Strings;

// Keeps the list's order, which matters here because position tells how recent an entry is.
Strings toVector(const RtList<RtStr>& list)
{
    Strings out;
    RtDLListReadCursor c(list);
    for (; c.isValid(); c.next())
        out.push_back(static_cast<const RtStr*>(c.data())->c_str());
    return out;
}

// Fetches one context as plain strings. getEntries fills a list whose elements the caller has to
// free, hence deleteAll before returning. An unknown context gives an empty result.
Strings entries(const RtDirHistLib& h, const char* context)
{
    RtList<RtStr> out;
    h.getEntries(context, out);
    Strings v = toVector(out);
    out.deleteAll();
    return v;
}

// Expects the write to succeed, so tests of failing writes call write() directly.
std::string writeToText(RtDirHistLib& h)
{
    std::ostringstream out;
    EXPECT_TRUE(h.write(out));
    return out.str();
}

bool readFromText(RtDirHistLib& h, const std::string& text)
{
    RtISStream in(text.c_str());
    return h.read(in);
}

// Fails after a set number of characters, to place a write error at a chosen spot in the file.
// With no put area, each character passes through overflow() and is counted.
class LimitedBuf : public std::streambuf {
public:
    explicit LimitedBuf(int limit) : left(limit) {}

protected:
    // A flush request arrives as eof and must succeed without using up the limit; eof is returned
    // only when a real character no longer fits.
    int_type overflow(int_type c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        if (left <= 0)
            return traits_type::eof();
        --left;
        return c;
    }

private:
    int left;
};

class RtDirHistLibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RtGlobalStatus.clear();
        ASSERT_TRUE(tmp.ok());
        dir = tmp.path();
    }
    void TearDown() override { RtGlobalStatus.clear(); }

    RtTest::TempDir tmp{"rtdirhist"};
    std::string dir;
};

// Two spellings that differ by a trailing slash count as one directory. Adding "/a/" removes "/a"
// and puts the new spelling in front, giving "/a/", "/b".
TEST_F(RtDirHistLibTest, AddEntryKeepsOneFormOfEachDirectory)
{
    RtDirHistLib h;
    h.addEntry("Default", "/a");
    h.addEntry("Default", "/b");
    h.addEntry("Default", "/a/");
    EXPECT_EQ(entries(h, "Default"), (Strings{"/a/", "/b"}));
    EXPECT_TRUE(h.hasEntry("Default", "/b"));
    // hasEntry is stricter than addEntry: it compares the stored text, so "/a" is not found once
    // "/a/" has taken its place.
    EXPECT_FALSE(h.hasEntry("Default", "/a"));
    EXPECT_FALSE(h.hasEntry("Other", "/b"));
    EXPECT_TRUE(entries(h, "Never").empty());
}

TEST_F(RtDirHistLibTest, AddEntryExpandsReferencesWhenComparing)
{
    setenv("HOME", "/home/u", 1);
    RtDirHistLib h;
    h.addEntry("Default", "/home/u/x");
    h.addEntry("Default", "/other");
    // Expands to /home/u/x and so replaces the first entry. The text is kept as given, with the
    // variable unexpanded.
    h.addEntry("Default", "$HOME/x");
    EXPECT_EQ(entries(h, "Default"), (Strings{"$HOME/x", "/other"}));
}

TEST_F(RtDirHistLibTest, SetEntriesAndContextsByName)
{
    RtDirHistLib h;
    RtList<RtStr> list;
    list.append("/one");
    list.append("/two");
    h.setEntries("Files", list);
    h.addEntry("Images", "/img");
    // Frees the caller's strings before the check below, so the test passes only if setEntries
    // made copies of its own.
    list.deleteAll();
    EXPECT_EQ(entries(h, "Files"), (Strings{"/one", "/two"}));
    EXPECT_EQ(h.contextCount(), 2);
    ASSERT_NE(h.findContext("Images"), nullptr);
    EXPECT_STREQ(h.findContext("Images")->name.c_str(), "Images");
    h.clear();
    EXPECT_EQ(h.contextCount(), 0);
}

// Contexts follow in the order they were first used, with entries newest first. Names are quoted
// but paths are not: a path fills its line, so "/img dir" needs no quoting.
TEST_F(RtDirHistLibTest, FileFormat)
{
    RtDirHistLib h;
    h.addEntry("Default", "/b");
    h.addEntry("Default", "/a");
    h.addEntry("Images", "/img dir");
    EXPECT_EQ(writeToText(h),
              "Korvo Studios Directory History File\n"
              "v1.00\n"
              "CONTEXT {\n"
              "  NAME: \"Default\"\n"
              "  ENTRIES {\n"
              "    /a\n"
              "    /b\n"
              "  }\n"
              "}\n"
              "CONTEXT {\n"
              "  NAME: \"Images\"\n"
              "  ENTRIES {\n"
              "    /img dir\n"
              "  }\n"
              "}\n");
}

// The cap of twenty applies to the file, not to memory: all 25 entries stay in the object, and
// reading back gives /d24 down to /d5.
TEST_F(RtDirHistLibTest, FileKeepsTheNewestTwenty)
{
    RtDirHistLib h;
    Strings newest;
    for (int i = 0; i < 25; ++i)
        h.addEntry("Default", ("/d" + std::to_string(i)).c_str());
    for (int i = 24; i >= 5; --i)
        newest.push_back("/d" + std::to_string(i));
    EXPECT_EQ(entries(h, "Default").size(), 25u);

    RtDirHistLib back;
    ASSERT_TRUE(readFromText(back, writeToText(h)));
    EXPECT_EQ(entries(back, "Default"), newest);
}

TEST_F(RtDirHistLibTest, QuotedNamesRoundTrip)
{
    // These names hold quotes, backslashes, a brace and text that looks like a NAME line, so each
    // one must be quoted and escaped to come back as a single context.
    const Strings names = {"Default", "say \"hi\"", "back\\slash", "ends\\", "\\\"", "x { y", "NAME: z"};
    RtDirHistLib h;
    // The "/end" keeps the odd characters away from the end of the unquoted path line, where a
    // brace or a backslash would make the entry unwritable, as the next test shows.
    for (const std::string& n : names)
        h.addEntry(n.c_str(), ("/for/" + n + "/end").c_str());
    std::string text = writeToText(h);

    RtDirHistLib back;
    ASSERT_TRUE(readFromText(back, text)) << text;
    EXPECT_EQ(back.contextCount(), int(names.size()));
    for (const std::string& n : names)
        EXPECT_EQ(entries(back, n.c_str()), (Strings{"/for/" + n + "/end"})) << n;
}

// Entries the format cannot express are skipped one by one, and the write still succeeds. The good
// entries around them show that nothing else is lost and that the result can be read back.
TEST_F(RtDirHistLibTest, WhatTheFileCannotHoldIsLeftOut)
{
    RtDirHistLib h;
    h.addEntry("Default", "/last");
    // Paths are written bare, so a lone "}" would look like the end of ENTRIES and a line break
    // would split one entry in two.
    for (const char* bad : {"}", "/open {", "/cont\\", "/line\nend", "/x { # c"})
        h.addEntry("Default", bad);
    h.addEntry("Default", "/first");
    // A context whose name cannot be written is dropped along with its entries, which leaves
    // Default and Other.
    h.addEntry("bad\nname", "/a");
    h.addEntry("Other", "/o");

    RtDirHistLib back;
    std::string text = writeToText(h);
    ASSERT_TRUE(readFromText(back, text)) << text;
    EXPECT_EQ(entries(back, "Default"), (Strings{"/first", "/last"}));
    EXPECT_EQ(entries(back, "Other"), (Strings{"/o"}));
    EXPECT_EQ(back.contextCount(), 2);
}

// The same header rules as for the directory configuration: the id is matched by its beginning and
// a newer minor version is accepted. Here the cause stands alone on the chain, with no general
// message before it.
TEST_F(RtDirHistLibTest, ReadingHeaderVersions)
{
    struct Case {
        const char* text;
        bool ok;
        Strings messages;
    } cases[] = {
        {"Korvo Studios Directory History File\nv1.99\n", true, {}},
        {"Korvo Studios Directory History File and more\nv1.00\n", true, {}},
        {"Korvo Studios Directory History File\nv2.00\n", false,
         {"Unsupported datafile version 2.00.  Application uses version 1.00."}},
        {"Korvo Studios Directory Configuration File\nv1.00\n", false, {"Invalid datafile header id."}},
        {"Korvo Studios Directory History File\nv\n", false, {"Unable to read datafile version number."}},
        {"\n", false, {"Error reading file."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RtGlobalStatus.clear();
        RtDirHistLib h;
        // An old entry to watch: a good header with no contexts after it empties the history,
        // while a bad header leaves this entry in place.
        h.addEntry("Default", "/kept");
        EXPECT_EQ(readFromText(h, c.text), c.ok);
        EXPECT_EQ(RtTest::messages(RtGlobalStatus), c.messages);
        // A header error ends the reading before the contexts go.
        EXPECT_EQ(h.contextCount(), c.ok ? 0 : 1);
    }
}

TEST_F(RtDirHistLibTest, UnquotedNameEndsTheReading)
{
    // The unknown lines IGNORED and OTHER are skipped. The missing quotes around Two are an error,
    // so context Three is not reached although it is well formed.
    const char text[] =
        "Korvo Studios Directory History File\nv1.00\n"
        "IGNORED: 1\n"
        "CONTEXT {\n  NAME: \"One\"\n  OTHER: x\n  ENTRIES {\n    /1\n  }\n}\n"
        "CONTEXT {\n  NAME: Two\n  ENTRIES {\n    /2\n  }\n}\n"
        "CONTEXT {\n  NAME: \"Three\"\n  ENTRIES {\n    /3\n  }\n}\n";
    RtDirHistLib h;
    EXPECT_FALSE(readFromText(h, text));
    // Read does not undo its work on failure: the context completed before the error stays.
    EXPECT_EQ(h.contextCount(), 1);
    EXPECT_EQ(entries(h, "One"), (Strings{"/1"}));
    Strings m = RtTest::messages(RtGlobalStatus);
    // Only the two outer messages are fixed here; more detail may follow them.
    ASSERT_GE(m.size(), 2u);
    EXPECT_EQ(m[0], "Unable to read entry from CONTEXT section.");
    EXPECT_EQ(m[1], "Unable to read value for NAME.");
}

TEST_F(RtDirHistLibTest, EntriesAreTrimmedAndExpanded)
{
    setenv("RT_HIST_TEST_DIR", "/data/proj", 1);
    // The second ENTRIES block replaces the first, so /stale disappears. Blanks and tabs around a
    // path are cut off, and variables are expanded while reading.
    const char text[] =
        "Korvo Studios Directory History File\nv1.00\n"
        "CONTEXT {\n  NAME: \"Default\"\n  ENTRIES {\n    /stale\n  }\n"
        "  ENTRIES {\n     $RT_HIST_TEST_DIR/x  \n\t/y\n  }\n}\n";
    RtDirHistLib h;
    ASSERT_TRUE(readFromText(h, text));
    EXPECT_EQ(entries(h, "Default"), (Strings{"/data/proj/x", "/y"}));
}

// Entries below the variable's directory are written relative to it: /data/proj/x becomes
// $RT_HIST_TEST_DIR/x, while /elsewhere is written in full. In memory the path stays complete, and
// reading expands it again.
TEST_F(RtDirHistLibTest, PrefixVariableIsWrittenForEntriesBelowIt)
{
    setenv("RT_HIST_TEST_DIR", "/data/proj", 1);
    RtDirHistLib h;
    h.setPrefixVariable("RT_HIST_TEST_DIR");
    h.addEntry("Default", "/elsewhere");
    h.addEntry("Default", "/data/proj/x");
    std::string text = writeToText(h);
    EXPECT_NE(text.find("\n    $RT_HIST_TEST_DIR/x\n    /elsewhere\n"), std::string::npos) << text;
    RtDirHistLib back;
    ASSERT_TRUE(readFromText(back, text));
    EXPECT_EQ(entries(back, "Default"), (Strings{"/data/proj/x", "/elsewhere"}));
}

TEST_F(RtDirHistLibTest, BoundHistorySavesOnEveryAddAndLoadsBack)
{
    std::string path = dir + "/dir_history";
    {
        RtDirHistLib h;
        h.load();  // unbound: nothing happens
        // Binding comes after the unbound load above. From here on each addEntry rewrites the
        // file.
        h.setFilePath(path.c_str());
        for (int i = 0; i < 22; ++i)
            h.addEntry("Default", ("/d" + std::to_string(i)).c_str());
        h.addEntry("Say \"x\"", "/q");
    }
    // rfind with position 0 can match only at the start, so this tests that the file begins with
    // the header.
    EXPECT_EQ(RtTest::readFile(path).rfind("Korvo Studios Directory History File\nv1.00\n", 0), 0u);

    RtDirHistLib back;
    back.setFilePath(path.c_str());
    // A context that is not in the file, to show that load replaces the history instead of merging
    // into it.
    RtList<RtStr> stale;
    stale.append("/s");
    back.setEntries("Stale", stale);
    stale.deleteAll();
    back.load();
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    EXPECT_EQ(back.contextCount(), 2);
    EXPECT_EQ(entries(back, "Default").size(), 20u);
    // Of the 22 directories added, the file keeps the newest twenty, /d21 down to /d2.
    EXPECT_EQ(entries(back, "Default").front(), "/d21");
    EXPECT_EQ(entries(back, "Say \"x\""), (Strings{"/q"}));

    // A missing file empties the history silently.
    back.setFilePath((dir + "/absent").c_str());
    back.load();
    EXPECT_EQ(back.contextCount(), 0);
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
}

TEST_F(RtDirHistLibTest, BrokenFileEmptiesTheHistory)
{
    std::string path = dir + "/dir_history";
    // The file ends inside the CONTEXT block, with a good header and name but no closing brace.
    RtTest::writeFile(path, "Korvo Studios Directory History File\nv1.00\nCONTEXT {\n  NAME: \"A\"\n");
    RtDirHistLib h;
    h.setFilePath(path.c_str());
    h.setEntries("Default", RtList<RtStr>());
    h.load();
    // Load is stricter than read, which keeps the contexts completed before an error: after a
    // broken file nothing remains, neither the old history nor part of the new one.
    EXPECT_EQ(h.contextCount(), 0);
    Strings m = RtTest::messages(RtGlobalStatus);
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m[0], "Unable to read \"" + path + "\".");
}

// Errors someone else left on the chain change neither writing nor reading.
TEST_F(RtDirHistLibTest, OlderErrorChangesNothing)
{
    std::string path = dir + "/dir_history";
    RtDirHistLib h;
    h.setFilePath(path.c_str());
    // Stays on the chain throughout. Code that took a non-empty chain for a failure of its own
    // would stop writing or reading too early.
    RtGlobalError("unrelated older error");
    h.addEntry("Default", "/a");
    h.addEntry("Default", "/b");
    EXPECT_NE(RtTest::readFile(path).find("    /b\n    /a\n"), std::string::npos);

    RtDirHistLib back;
    back.setFilePath(path.c_str());
    back.load();
    EXPECT_EQ(entries(back, "Default"), (Strings{"/b", "/a"}));
    // The older record must also survive: neither save nor load may clear what it did not add.
    EXPECT_EQ(RtTest::messages(RtGlobalStatus), (Strings{"unrelated older error"}));
}

TEST_F(RtDirHistLibTest, FailedWritesAreErrors)
{
    RtDirHistLib h;
    h.addEntry("Default", "/a");
    {
        LimitedBuf buf(60);  // the header fits, the contexts do not
        std::ostream out(&buf);
        EXPECT_FALSE(h.write(out));
    }
    {
        // The id line fits with 3 characters to spare, so the version line is the one that fails.
        // The exact match also shows that the failed write above put nothing on the chain.
        LimitedBuf buf(40);
        std::ostream out(&buf);
        EXPECT_FALSE(h.write(out));
        EXPECT_EQ(RtTest::messages(RtGlobalStatus), (Strings{"Unable to write data file version."}));
        RtGlobalStatus.clear();
    }
    // This Linux device can be opened, but writes to it fail for lack of space, so the error comes
    // from writing and not from opening.
    h.setFilePath("/dev/full");
    EXPECT_FALSE(h.save());
    EXPECT_EQ(RtTest::messages(RtGlobalStatus),
              (Strings{"Unable to save file \"/dev/full\".", "Unable to write data file id."}));
}

// A failed save used to truncate the history; now the old file stays, and
// a saved file keeps its mode. A FIFO at the name is refused, not waited on.
TEST_F(RtDirHistLibTest, SaveKeepsTheOldFileAndLoadRefusesAFifo)
{
    std::string path = dir + "/dir_history";
    RtDirHistLib h;
    h.setFilePath(path.c_str());
    h.addEntry("Default", "/a");
    // A mode set by hand after the first save, to be found unchanged after the file has been
    // replaced.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    std::string old = RtTest::readFile(path);
    {
        // The history with two entries needs more than 60 characters, as the header alone takes
        // 43, so this save fails part way.
        RtTest::FileSizeLimit limit(60);
        h.addEntry("Default", "/b");
    }
    EXPECT_EQ(RtTest::messages(RtGlobalStatus).at(0), "Unable to save file \"" + path + "\".");
    RtGlobalStatus.clear();
    EXPECT_EQ(old, RtTest::readFile(path));
    // The failed save lost nothing in memory: /b is still in the list and reaches the file with
    // /c.
    h.addEntry("Default", "/c");
    EXPECT_NE(RtTest::readFile(path).find("    /c\n    /b\n    /a\n"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask strips the file type and leaves the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    std::string fifo = dir + "/fifo";
    // A plain open for reading would wait for a writer and hang the test. Here load leaves its
    // error on the chain, where the caller can see it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RtDirHistLib f;
    f.setFilePath(fifo.c_str());
    f.load();
    EXPECT_EQ(RtTest::messages(RtGlobalStatus),
              (Strings{"Unable to open \"" + fifo + "\".", fifo + " is not a regular file."}));
}

// A file that cannot be opened is a warning, printed and cleared at once.
TEST_F(RtDirHistLibTest, UnopenableFileIsReportedAsWarning)
{
    std::string path = dir + "/missing/dir_history";
    RtDirHistLib h;
    h.setFilePath(path.c_str());
    testing::internal::CaptureStderr();
    h.addEntry("Default", "/a");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Unable to save file \"" + path + "\"."), std::string::npos) << err;
    // Differs from a failed write, whose messages stay on the chain: when the file cannot be
    // opened, the report is printed and taken off.
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    EXPECT_FALSE(RtTest::exists(path));
    // The entry counts even though it could not be saved.
    EXPECT_EQ(entries(h, "Default"), (Strings{"/a"}));
}

TEST_F(RtDirHistLibTest, SaveCreatesTheDirectoryBelowTheDataDirectory)
{
    std::string data = dir + "/data/";
    ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
    RtAppSetDataDir(data.c_str());
    // The .workspace directory does not exist yet. Save creates it because it lies below the data
    // directory; in the test above, a missing directory elsewhere is not created.
    std::string path = data + ".workspace/dir_history";
    RtDirHistLib h;
    h.setFilePath(path.c_str());
    h.addEntry("Default", "/a");
    EXPECT_NE(RtTest::readFile(path).find("    /a\n"), std::string::npos);

    // A data directory that is not a directory: nothing is saved.
    std::string notDir = dir + "/plain";
    RtTest::writeFile(notDir, "x");
    RtAppSetDataDir(notDir.c_str());
    h.setFilePath((RtAppDataDir() + ".workspace/dir_history").c_str());
    // Reports success although no file is written, so a true result does not prove that the file
    // exists.
    EXPECT_TRUE(h.save());
    EXPECT_FALSE(RtTest::exists(h.filePath().c_str()));
}

TEST_F(RtDirHistLibTest, FollowsTheWorkspace)
{
    std::string oldData = dir + "/old/";
    std::string newData = dir + "/new/";
    ASSERT_EQ(mkdir(oldData.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(newData.c_str(), 0755), 0);
    // The history in the new workspace is prepared first and its object destroyed, so that the
    // switch below finds a finished file to load.
    RtAppSetDataDir(newData.c_str());
    {
        RtDirHistLib there;
        there.setFilePath((newData + "hist").c_str());
        there.addEntry("Default", "/from/new");
    }
    RtAppSetDataDir(oldData.c_str());

    RtWorkspaceHandler handler;
    // Set before h is constructed, because the constructor is what registers an object with the
    // handler.
    RtDirHistLib::setWorkspaceHandler(&handler);
    {
        RtDirHistLib h;
        EXPECT_TRUE(handler.hasClient(&h));
        h.setFilePath((oldData + "hist").c_str());
        h.addEntry("Default", "/from/old");
        // Tells its clients about the change. The path moves from old/hist to new/hist, and the
        // history is loaded again from there, so /from/old is replaced.
        handler.setWorkspace(newData.c_str());
        EXPECT_EQ(std::string(h.filePath().c_str()), newData + "hist");
        EXPECT_EQ(entries(h, "Default"), (Strings{"/from/new"}));

        // A file outside the old data directory stays where it is.
        h.setFilePath((dir + "/elsewhere").c_str());
        // The argument is the data directory that was left. Only a path below it is carried over
        // to the new one.
        h.workspaceChanged(oldData.c_str());
        EXPECT_EQ(std::string(h.filePath().c_str()), dir + "/elsewhere");
    }
    // The destructor of h has taken it off the handler; otherwise the handler would keep a pointer
    // to a dead object.
    EXPECT_EQ(handler.clientCount(), 0);
    // The handler is local to this test, so the static pointer to it must be reset before it goes
    // out of scope.
    RtDirHistLib::setWorkspaceHandler(nullptr);
}

// The shared instance starts unbound and empty. This holds only while no earlier test in the
// process has changed it, and the tests above work on objects of their own.
TEST(RtDirHistLibInstance, OnePerProcess)
{
    RtDirHistLib& a = RtDirHistLib::instance();
    EXPECT_EQ(&a, &RtDirHistLib::instance());
    EXPECT_TRUE(a.filePath().isNull());
    EXPECT_TRUE(a.prefixVariable().isNull());
    EXPECT_EQ(a.contextCount(), 0);
}

} // namespace
