/*
 * Checks the text form of the lattice settings in both directions: a header line, a version line,
 * then one key and value per line. String input goes through the fixture's read(), file input and
 * output through paths in a temporary directory. An outcome shows in two places: the returned
 * value, which is empty when the input is refused, and the messages left on a status chain. Where
 * that chain is the shared RtGlobalStatus, it has to be cleared between one expected failure and
 * the next.
 */
#include "viewer/VisibilityLatticeSettings.h"

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/RtTestSupport.h"

namespace {

// Compared with the writer's whole output, so key order, spacing and number format all count.
const char* const kDefaultFile =
    "Korvo Visibility Lattice Settings\n"
    "v1.00\n"
    "MIN_X: -100\n"
    "MAX_X: 100\n"
    "MIN_Y: 0\n"
    "MAX_Y: 100\n"
    "MIN_Z: -100\n"
    "MAX_Z: 100\n"
    "DIVS_X: 10\n"
    "DIVS_Y: 10\n"
    "DIVS_Z: 10\n"
    "POINT_SIZE: 5\n"
    "MIN_DISTANCE: 60\n"
    "MAX_DISTANCE: 600\n"
    "MIN_VISIBILITY: 1\n";

// Ends in a newline, so a case can append its first key line directly.
const std::string kHeader = "Korvo Visibility Lattice Settings\nv1.00\n";

class VisibilityLatticeSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The chain outlives a single test, so records left by an earlier one would otherwise turn
        // up in messages().
        RtGlobalStatus.clear();
        ASSERT_TRUE(dir.ok());
    }
    void TearDown() override { RtGlobalStatus.clear(); }

    // Errors go on the global chain, which is where messages() looks for them.
    RtNullable<VisibilityLatticeSettings> read(const std::string& text)
    {
        std::istringstream in(text);
        return ReadVisibilityLatticeSettings(in, &RtGlobalStatus);
    }
    std::vector<std::string> messages() const { return RtTest::recorded(RtGlobalStatus); }
    std::string file(const char* name) const { return dir.file(name); }

    RtTest::TempDir dir{"lattice"};
};

TEST_F(VisibilityLatticeSettingsTest, TheDefaultsWriteTheFifteenLines)
{
    std::ostringstream os;
    // The stream's own settings make no difference to the file.
    os.precision(2);
    // If the writer used these flags, 100 would come out as +100.00 and the text would not match.
    os.setf(std::ios::fixed | std::ios::showpos);
    WriteVisibilityLatticeSettings(os, VisibilityLatticeSettings());
    EXPECT_EQ(kDefaultFile, os.str());
    // The writer must also hand the stream back with the caller's precision and flags intact.
    EXPECT_EQ(2, os.precision());
    EXPECT_TRUE(os.flags() & std::ios::showpos);
}

TEST_F(VisibilityLatticeSettingsTest, AWrittenFileReadsBackAsItWasWritten)
{
    VisibilityLatticeSettings s;
    // Min X ends up above max X (1.5 against -2e-7), so this also shows that neither writing nor
    // reading insists on ordered bounds.
    s.minX = 1.5f;
    s.maxX = -2e-7f;
    s.minY = 1234567.0f;
    s.divsX = 1;
    // Zero divisions, and the zero visibility below, are values the window would refuse, but they
    // must survive the round trip.
    s.divsY = 0;
    s.divsZ = 100;
    s.pointSize = 0.01f;
    s.minVisibility = 0;
    const std::string path = file("out.vls");
    WriteVisibilityLatticeSettingsFile(s, path.c_str(), &RtGlobalStatus);
    // The streamed messages()[0] is evaluated only when the assertion fails, so the empty list is
    // never indexed.
    ASSERT_TRUE(messages().empty()) << messages()[0];
    // 1234567 cut to six significant digits is 1.23457e+06, which reads back as 1234570.
    EXPECT_NE(std::string::npos, RtTest::readFile(path).find("MIN_Y: 1.23457e+06\n"));

    const RtNullable<VisibilityLatticeSettings> back = ReadVisibilityLatticeSettingsFile(path.c_str(), nullptr);
    ASSERT_TRUE(back);
    // Six digits: the values that need more come back rounded.
    VisibilityLatticeSettings expected = s;
    expected.minY = 1234570.0f;
    EXPECT_TRUE(expected == *back);
    EXPECT_TRUE(messages().empty());
}

TEST_F(VisibilityLatticeSettingsTest, AbsentKeysKeepTheirDefaultsAndOthersAreIgnored)
{
    const RtNullable<VisibilityLatticeSettings> headerOnly = read(kHeader);
    ASSERT_TRUE(headerOnly);
    EXPECT_TRUE(VisibilityLatticeSettings() == *headerOnly);

    // Keys match in upper case only; version 1.50 is still version 1.
    const RtNullable<VisibilityLatticeSettings> some = read(
        "Korvo Visibility Lattice Settings\nv1.50\n# comment\nmin_x: 7\nMAX_Y: 3\nOTHER: x\n"
        "BLOCK {\n  MIN_X: 9\n}\nMIN_VISIBILITY: 4\n");
    ASSERT_TRUE(some);
    // Only MAX_Y and MIN_VISIBILITY take effect. The lower-case min_x is no match, and the MIN_X
    // inside BLOCK is not a top-level key, so minX stays at -100.
    VisibilityLatticeSettings expected;
    expected.maxY = 3.0f;
    expected.minVisibility = 4;
    EXPECT_TRUE(expected == *some);
    EXPECT_TRUE(messages().empty());
}

TEST_F(VisibilityLatticeSettingsTest, ExtraTextAfterAValueIsAWarningOnly)
{
    const RtNullable<VisibilityLatticeSettings> s = read(kHeader + "POINT_SIZE: 2.5 x\n");
    ASSERT_TRUE(s);
    EXPECT_EQ(2.5f, s->pointSize);
    // The W: prefix marks a warning; errors are listed without a prefix.
    EXPECT_EQ(std::vector<std::string>{"W:Extra characters after value for POINT_SIZE."}, messages());
}

// The read stops at the first error and gives nothing.
TEST_F(VisibilityLatticeSettingsTest, BadFilesAreRefusedWithTheirMessages)
{
    // Messages are listed oldest first, the detailed cause before the key it concerns. In the
    // second case MAX_X is bad too, but only MIN_X is named, which shows that reading stopped
    // there. An empty list means that some message is required but its wording is left open.
    const struct {
        std::string text;
        std::vector<std::string> messages;
    } cases[] = {
        {kHeader + "MIN_X: 1\nMIN_X: 2\n", {"Multiple values specified for MIN_X."}},
        {kHeader + "MIN_X: word\nMAX_X: alsobad\n",
         {"Invalid floating point value.", "Unable to read value for MIN_X."}},
        {kHeader + "DIVS_Y: x2\n", {"Invalid integer value.", "Unable to read value for DIVS_Y."}},
        {kHeader + "MAX_Z:\n", {"No value given.", "Unable to read value for MAX_Z."}},
        {kHeader + "MIN_Z {\n 1\n}\n", {"Invalid value for MIN_Z."}},
        // Every redraw would walk divsX * divsY * divsZ points.
        {kHeader + "DIVS_X: 100000\n", {"Invalid value for DIVS_X."}},
        {kHeader + "DIVS_Z: 101\n", {"Invalid value for DIVS_Z."}},
        {"Korvo Visibility Lattice Settings\nv2.00\n", {}},
        {"Korvo Studios Camera Set File\nv1.00\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(read(c.text));
        const std::vector<std::string> got = messages();
        // A fatal assertion leaves the whole test, not just this round of the loop.
        ASSERT_FALSE(got.empty());
        if (!c.messages.empty()) {
            EXPECT_EQ(c.messages, got);
        }
        // Without this the next case would also see the messages of this one.
        RtGlobalStatus.clear();
    }

    // Not range-checked otherwise: the window refuses these, a file may
    // hold them.
    const RtNullable<VisibilityLatticeSettings> loose =
        read(kHeader + "DIVS_X: 1\nDIVS_Y: 100\nDIVS_Z: -3\nMIN_VISIBILITY: 0\nPOINT_SIZE: -1\n");
    ASSERT_TRUE(loose);
    EXPECT_EQ(1, loose->divsX);
    // 100 is the largest count a file may give, as the 101 case above is refused.
    EXPECT_EQ(100, loose->divsY);
    // Reading sets no lower limit on divisions, so a caller can receive zero or negative counts
    // from a file.
    EXPECT_EQ(-3, loose->divsZ);
    EXPECT_EQ(0, loose->minVisibility);
    EXPECT_TRUE(messages().empty());
}

// A reader with a chain of its own gets every error there.
TEST_F(VisibilityLatticeSettingsTest, ASyntaxErrorGoesOnTheGivenChain)
{
    RtStatus own;
    // BLOCK is never closed, so the error comes after MIN_X was read correctly; the result must
    // still be empty.
    std::istringstream in(kHeader + "MIN_X: 1\nBLOCK {\n  MAX_X: 2\n");
    EXPECT_FALSE(ReadVisibilityLatticeSettings(in, &own));
    EXPECT_TRUE(own.newestIsError());
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
}

TEST_F(VisibilityLatticeSettingsTest, TheHeaderIsChecked)
{
    EXPECT_FALSE(read("Korvo Studios Camera Set File\nv1.00\n"));
    EXPECT_EQ((std::vector<std::string>{"Invalid datafile header id.",
                                        "File is not a Korvo Visibility Lattice Settings"}),
              messages());
}

TEST_F(VisibilityLatticeSettingsTest, OnlyRegularFilesAreRead)
{
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that did not
    // guard against it would hang here instead of failing.
    const std::string fifo = file("fifo.vls");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const std::string& path : {fifo, dir.path(), file("missing.vls")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(ReadVisibilityLatticeSettingsFile(path.c_str(), &RtGlobalStatus));
        EXPECT_TRUE(RtGlobalStatus.newestIsError());
        RtGlobalStatus.clear();
    }
}

TEST_F(VisibilityLatticeSettingsTest, AFailedWriteKeepsTheOldFile)
{
    const std::string path = file("keep.vls");
    RtTest::writeFile(path, "precious");
    {
        // The two header lines alone take 34 + 6 = 40 bytes, so the full text cannot fit. The
        // inner scope lifts the limit again before the results are checked.
        RtTest::FileSizeLimit limit(40);
        WriteVisibilityLatticeSettingsFile(VisibilityLatticeSettings(), path.c_str(), &RtGlobalStatus);
    }
    ASSERT_TRUE(RtGlobalStatus.newestIsError());
    EXPECT_EQ("Unable to write " + path + ".", messages().back());
    EXPECT_EQ("precious", RtTest::readFile(path));
    // Nothing else may remain in the directory, so a failed write must also remove any helper file
    // it made.
    EXPECT_EQ(std::vector<std::string>{"keep.vls"}, RtTest::entries(dir.path()));
    RtGlobalStatus.clear();

    // A directory that cannot be written to is refused before anything.
    RtTest::asPlainUser([](const std::string& d) {
        // Mode 0500 allows listing and entering but not creating files. Root is not bound by these
        // bits, hence the plain user. A failed ASSERT here leaves only the lambda.
        ASSERT_EQ(0, chmod(d.c_str(), 0500));
        const std::string target = d + "/x.vls";
        WriteVisibilityLatticeSettingsFile(VisibilityLatticeSettings(), target.c_str(), &RtGlobalStatus);
        EXPECT_TRUE(RtGlobalStatus.newestIsError());
        EXPECT_FALSE(RtTest::exists(target));
        RtGlobalStatus.clear();
    });
}

}  // namespace
