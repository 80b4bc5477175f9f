/*
 * Feeds RhCalibParams text from strings and files and checks, after each step, which messages were
 * recorded and which parameters were kept. The text is a point count followed by x, y, z, d and w
 * entries, and writing produces the same layout, so written text can be read back and written
 * again for comparison. Unless the caller passes a status of its own, messages land in the shared
 * RtGlobalStatus, which must be cleared before a step whose complete message list is compared.
 * Warnings show up in the expected strings with the prefix W:.
 */
#include "calib/RhCalibParams.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/RtSStream.h"
#include "base/tests/RtTestSupport.h"

namespace {

std::string dataFile(const char* name)
{
    return std::string(RT_TEST_DATA_DIR) + "/" + name;
}

using RtTest::recorded;

// The list keeps the order of recording, so comparing it with an expected vector also checks which
// message came first.
std::vector<std::string> globalMessages()
{
    return recorded(RtGlobalStatus);
}

void parseText(RhCalibParams& p, const std::string& text)
{
    RtISStream in(text.c_str());
    p.parse(in);
}

// Gives the text without touching the disk, so a test can compare it with a file's content or with
// the text of another object.
std::string writtenBody(const RhCalibParams& p)
{
    std::ostringstream os;
    p.writeBody(os);
    return os.str();
}

class CalibParamsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The status outlives a test. A message left by an earlier one would break the exact list
        // comparisons here.
        RtGlobalStatus.clear();
        ASSERT_TRUE(dir.ok());
    }
    void TearDown() override { RtGlobalStatus.clear(); }
    std::string path(const char* name) const { return dir.file(name); }

    RtTest::TempDir dir{"rhcalibparams"};
};

// One input text with the complete list of messages it must give and the number of parameters that
// remain afterwards, which can be above zero even when parsing ends in an error.
struct ParseCase {
    const char* name;
    const char* text;
    std::vector<std::string> messages;
    int paramCount;
};

TEST_F(CalibParamsTest, ParseMessagesNameTheirCause)
{
    // Coverage example: with 3 points, x, y and z for point 1 leave points 2 and 3 without
    // parameters, yet just point 2 is reported. Adding "d 2 3 1.5" covers both. A wand length
    // covers no point. When an entry fails, as with the upper-case W, the coverage message does
    // not follow. A duplicate is a warning and is still stored, so the X 2 case ends with 3
    // parameters.
    const ParseCase cases[] = {
        {"zero points", "0\n", {}, 0},
        {"empty file", "", {"Error reading number of points."}, 0},
        {"negative count", "-1\n", {"Invalid number of points specified."}, 0},
        {"comment before the count", "# knowns\n3\n", {"Error reading number of points."}, 0},
        {"full coverage", "3\nx 1 0\ny 1 0\nz 1 0\nd 2 3 1.5\n", {}, 4},
        {"point 2 uncovered", "3\nx 1 0\ny 1 0\nz 1 0\n", {"There are no parameters for point 2."}, 3},
        {"comment between entries", "2\nx 1 0.5\n# the other end\nd 1 2 3\n", {}, 2},
        {"wand length names no point", "1\nw 40\n", {"There are no parameters for point 1."}, 1},
        {"upper-case W", "1\nW 40\n", {"Invalid parameter type 'W'."}, 0},
        {"id above the count", "3\nx 4 1.0\n",
         {"Point id (4) for x parameter is greater than the stated number of points (3)."}, 0},
        {"id zero", "3\nY 0 1.0\n", {"Invalid point id (0) for y parameter."}, 0},
        // Each step of a coordinate records its error; one error used to
        // hide the next.
        {"unreadable id", "3\nz one 1.0\n",
         {"Error reading point id for z parameter.", "Invalid point id (0) for z parameter.",
          "Error reading value for z parameter."}, 0},
        {"id zero and no value", "3\nY 0 v\n",
         {"Invalid point id (0) for y parameter.", "Error reading value for y parameter."}, 0},
        {"id above the count and no value", "3\nx 4\n",
         {"Point id (4) for x parameter is greater than the stated number of points (3).",
          "Error reading value for x parameter."}, 0},
        {"unreadable value", "3\nx 1 one\n", {"Error reading value for x parameter."}, 0},
        {"value beyond float", "1\nx 1 1e60\n", {"Error reading value for x parameter."}, 0},
        {"duplicate coordinate", "2\nX 2 1.5\nX 2 1.5\nd 1 2 1\n",
         {"W:Duplicate 'x' parameter for point 2."}, 3},
        {"reversed distance is no duplicate", "2\nd 1 2 0.5\nd 2 1 0.5\n", {}, 2},
        {"duplicate distance", "2\nd 1 2 0.5\nD 1 2 0.5\n",
         {"W:Duplicate distance parameter between point 1 and point 2."}, 2},
        {"same knowns", "2\nd 1 1 0.5\n",
         {"First and second knowns are the same (1) for distance parameter."}, 0},
        {"first known unreadable", "2\nd a 1 0.5\n", {"Error reading first known for distance parameter."}, 0},
        {"second known unreadable", "2\nd 1 b 0.5\n", {"Error reading second known for distance parameter."}, 0},
        {"known zero", "2\nd 0 1 0.5\n", {"Invalid known 0 for distance parameter."}, 0},
        {"known above the count", "2\nd 1 9 0.5\n",
         {"Known 9 for distance parameter is greater than the stated number of knowns (2)."}, 0},
        {"distance unreadable", "2\nd 1 2 far\n", {"Error reading value for distance parameter."}, 0},
        {"negative distance", "2\nd 1 2 -0.5\n", {"Invalid value -0.500000 for distance parameter."}, 0},
        {"zero distance", "2\nd 1 2 0\n", {}, 1},
        {"zero wand", "0\nw 0\n", {"Invalid value for wand_length."}, 0},
        {"two wands", "0\nw 40 w 50\n", {}, 2},
        {"error keeps what came before", "2\nx 1 0\nd 1 2 1\nq\n", {"Invalid parameter type 'q'."}, 2},
    };
    for (const ParseCase& c : cases) {
        // Each case starts with an empty status and a new object, so neither messages nor
        // parameters carry over to the next one.
        RtGlobalStatus.clear();
        RhCalibParams p;
        parseText(p, c.text);
        EXPECT_EQ(globalMessages(), c.messages) << c.name;
        EXPECT_EQ(p.params.count, c.paramCount) << c.name;
    }
}

TEST_F(CalibParamsTest, ParsedParametersKeepTheirKindsAndValues)
{
    RhCalibParams p;
    // Entries may share a line, and the upper-case Y is taken like y. The values have exact float
    // forms, which allows comparison without a tolerance.
    parseText(p, "3 x 1 0.25 Y 2 -1 z 3 7\nd 1 3 2.5 w 40\n");
    ASSERT_EQ(globalMessages(), std::vector<std::string>{});
    EXPECT_EQ(p.pointCount, 3);
    // Stops the test here if the count is wrong, because the lines below index the list.
    ASSERT_EQ(p.params.count, 5);
    EXPECT_TRUE(p.params[0]->isX());
    EXPECT_FALSE(p.params[0]->isY());
    EXPECT_TRUE(p.params[1]->isY());
    EXPECT_TRUE(p.params[2]->isZ());
    EXPECT_TRUE(p.params[3]->isDist());
    EXPECT_TRUE(p.params[3]->isDistance());
    // A wand length answers no to the four kind queries, so its type is established by the
    // dynamic_cast before the static_cast relies on it.
    const RhCalibParam* w = p.params[4];
    EXPECT_FALSE(w->isX() || w->isY() || w->isZ() || w->isDist());
    ASSERT_NE(dynamic_cast<const RhCalibParams::WandLengthParam*>(w), nullptr);
    EXPECT_EQ(static_cast<const RhCalibParams::WandLengthParam*>(w)->length, 40.0f);

    // The find methods search by point id and return the stored object itself, hence the pointer
    // comparison. Point 2 has just a y entry, so findX(2) gives null.
    EXPECT_EQ(p.findX(1), p.params[0]);
    EXPECT_EQ(static_cast<const RhCalibXYZParam*>(p.findY(2))->value, -1.0f);
    EXPECT_EQ(p.findZ(3), p.params[2]);
    EXPECT_EQ(p.findX(2), nullptr);
    const RhCalibDistParam* d = static_cast<const RhCalibDistParam*>(p.params[3]);
    EXPECT_EQ(d->first, 1);
    EXPECT_EQ(d->second, 3);
    EXPECT_EQ(d->distance, 2.5f);
}

TEST_F(CalibParamsTest, OwnStatusTakesCoordinateMessagesButNotDistanceOnes)
{
    RhCalibParams p;
    RtStatus own;
    {
        // The empty bound stands for no point count. The second entry repeats the first and gives
        // a warning; the third has id 0 and makes the call return false.
        RtISStream in("x 1 0 x 1 0 x 0 1");
        EXPECT_FALSE(p.parseParams(in, &own, RtNullable<int>()));
    }
    EXPECT_EQ(recorded(own), (std::vector<std::string>{"W:Duplicate 'x' parameter for point 1.",
                                                       "Invalid point id (0) for x parameter."}));
    EXPECT_EQ(globalMessages(), std::vector<std::string>{});

    // Without a bound any positive id is taken.
    RtISStream big("x 100000 1");
    EXPECT_TRUE(p.parseParams(big, &own, RtNullable<int>()));

    RtISStream dist("d 3 3 1");
    // The distance error goes to the global status although a status was passed, so a caller who
    // looks at its own status alone sees no reason for the false result.
    EXPECT_FALSE(p.parseParams(dist, &own, RtNullable<int>()));
    EXPECT_EQ(globalMessages(), std::vector<std::string>{
                                    "First and second knowns are the same (3) for distance parameter."});
}

// A chain that already ends in an error must not make every entry fail.
TEST_F(CalibParamsTest, OlderErrorsDoNotStopTheParse)
{
    RtStatus own;
    own.addError("earlier");
    RhCalibParams p;
    RtISStream in("x 1 0 y 1 0");
    // Both entries name point 1, which the bound of 1 allows. The result reflects errors added
    // during this call, not the one already in the status.
    EXPECT_TRUE(p.parseParams(in, &own, RtNullable<int>(1)));
    EXPECT_EQ(p.params.count, 2);
}

TEST_F(CalibParamsTest, WriteAndReadBackRoundsToSixDigits)
{
    RhCalibParams p;
    p.pointCount = 3;
    // The values show six significant digits at work: 1.23456789 becomes 1.23457 and 1234567
    // becomes 1.23457e+06, which reads back as 1234570.
    p.params.append(new RhCalibXParam(1, 1.23456789f));
    p.params.append(new RhCalibYParam(2, -0.5f));
    p.params.append(new RhCalibZParam(3, 1e-7f));
    p.params.append(new RhCalibDistParam(1, 3, 1234567.0f));
    p.params.append(new RhCalibParams::WandLengthParam(40.0f));
    const std::string text = writtenBody(p);
    EXPECT_EQ(text, "3\nx 1 1.23457\ny 2 -0.5\nz 3 1e-07\nd 1 3 1.23457e+06\nw 40\n");

    std::string file = path("knowns.txt");
    p.write(file.c_str());
    EXPECT_EQ(globalMessages(), std::vector<std::string>{});
    EXPECT_EQ(RtTest::readFile(file), text);

    RhCalibParams q;
    q.read(file.c_str());
    EXPECT_EQ(globalMessages(), std::vector<std::string>{});
    EXPECT_EQ(q.pointCount, 3);
    ASSERT_EQ(q.params.count, 5);
    EXPECT_EQ(static_cast<const RhCalibXYZParam*>(q.params[0])->value, 1.23457f);
    EXPECT_EQ(static_cast<const RhCalibDistParam*>(q.params[3])->distance, 1234570.0f);
    // Rounding happens once. A value that already has six digits is written the same way again, so
    // the second text equals the first.
    EXPECT_EQ(writtenBody(q), text);
}

TEST_F(CalibParamsTest, ReadReportsTheFile)
{
    RhCalibParams p;
    parseText(p, "1 x 1 5");
    ASSERT_EQ(p.params.count, 1);

    // A missing file leaves the old content.
    std::string missing = path("missing.txt");
    p.read(missing.c_str());
    EXPECT_EQ(globalMessages(),
              (std::vector<std::string>{"File does not exist.", "Unable to open \"" + missing + "\"."}));
    EXPECT_EQ(p.params.count, 1);

    RtGlobalStatus.clear();
    std::string bad = path("bad.txt");
    // Point 3 exceeds the count of 2, so parsing fails at the last line. The reason is recorded
    // first and the line naming the file follows it.
    RtTest::writeFile(bad, "2\nx 1 0\nx 3 0\n");
    p.read(bad.c_str());
    EXPECT_EQ(globalMessages(),
              (std::vector<std::string>{
                  "Point id (3) for x parameter is greater than the stated number of points (2).",
                  "Unable to read \"" + bad + "\"."}));
    // Unlike a missing file, a file that fails while being parsed has already replaced the old
    // content. The parameter count is 1 before and after, so it is the point count, 2 instead of
    // 1, that shows this.
    EXPECT_EQ(p.pointCount, 2);
    EXPECT_EQ(p.params.count, 1);

    RtGlobalStatus.clear();
    p.read(dataFile("knowns.txt").c_str());
    // A warning alone does not count as a failed read: no line naming the file is added.
    EXPECT_EQ(globalMessages(), std::vector<std::string>{"W:Duplicate 'z' parameter for point 4."});
    EXPECT_EQ(p.pointCount, 4);
    EXPECT_EQ(p.params.count, 9);
}

TEST_F(CalibParamsTest, WriteToFullDeviceIsAnError)
{
    RhCalibParams p;
    p.pointCount = 1;
    p.params.append(new RhCalibXParam(1, 2.0f));
    // This device can be opened but refuses data with ENOSPC, so the error arises from writing and
    // not from opening.
    p.write("/dev/full");
    EXPECT_EQ(globalMessages(), (std::vector<std::string>{strerror(ENOSPC), "Unable to write \"/dev/full\"."}));
}

TEST_F(CalibParamsTest, WriteIntoMissingDirectoryGivesOnlyTheCheckReasons)
{
    RhCalibParams p;
    std::string out = path("no/dir/knowns.txt");
    p.write(out.c_str());
    std::vector<std::string> m = globalMessages();
    ASSERT_FALSE(m.empty());
    // The reasons found by the check before it may vary in number, so the test fixes just the
    // closing message.
    EXPECT_EQ(m.back(), "File \"" + out + "\" is unwritable.");
}

TEST_F(CalibParamsTest, AssignmentAndCopyCloneEveryParameter)
{
    RhCalibParams a;
    parseText(a, "2 x 1 1 d 1 2 3 w 9");
    RhCalibParams b;
    // The target of the assignment already holds a parameter, which must be gone afterwards.
    parseText(b, "1 z 1 4");
    b = a;
    RhCalibParams c(a);
    // Clearing the source before looking at the copies would expose any parameter object they
    // still shared with it.
    a.clear();
    EXPECT_EQ(a.pointCount, 0);
    EXPECT_EQ(a.params.count, 0);
    for (const RhCalibParams* p : {&b, &c}) {
        EXPECT_EQ(p->pointCount, 2);
        ASSERT_EQ(p->params.count, 3);
        EXPECT_EQ(writtenBody(*p), "2\nx 1 1\nd 1 2 3\nw 9\n");
    }
}

}  // namespace
