/*
 * Exercises the camera parameter record from four sides: unit factors, the text reader, the text
 * writer and the camera worked out for a frame. Text goes in through parse or read and comes out
 * through writeBody or write, so many tests judge a record by the text it writes. Reader and file
 * errors collect in the global RtGlobalStatus, which has to be cleared before a step whose
 * messages are compared; cameraAtFrame records into a status passed by the caller. Where exact
 * output matters, the expected text is built separately, by insertedBody and RhShortestReference,
 * and compared with the writer's.
 */
#include "calib/RhCameraParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/RtDataFileHeader.h"
#include "base/RtEulerAngles.h"
#include "base/RtReadTag.h"
#include "base/RtSStream.h"
#include "base/tests/RtTestSupport.h"
#include "calib/tests/RhShortestReference.h"

namespace {

// writeBody puts these two lines first although parse does not take them, so text that was written
// has to lose kHeader.size() characters before it is parsed again.
const std::string kHeader = "Korvo Studios Camera Parameters File\nv1.00\n";

// RT_TEST_DATA_DIR has to be a string literal supplied by the build, as it is turned straight into
// a std::string here.
std::string dataFile(const char* name)
{
    return std::string(RT_TEST_DATA_DIR) + "/" + name;
}

// Uses a fresh stream with default format. Fields that writeBody prints at the stream's own
// precision therefore get 6 significant digits here.
std::string written(const RhCameraParams& p)
{
    std::ostringstream os;
    p.writeBody(os);
    return os.str();
}

using RtTest::recorded;

// Collecting the messages does not clear them: a test may call this twice and see the same list,
// and must clear RtGlobalStatus itself before the next step.
std::vector<std::string> globalMessages()
{
    return recorded(RtGlobalStatus);
}

// Takes text without the two header lines, since only read checks those. The return value tells
// whether parsing succeeded, while the reasons go to RtGlobalStatus.
bool parseText(RhCameraParams& p, const std::string& body)
{
    RtISStream in(body.c_str());
    return p.parse(in);
}

// RtGlobalStatus outlives each test, so it is cleared on both sides: before, so that earlier
// messages cannot enter a comparison, and after, so that none are left for tests that do not use
// this fixture.
class CameraParamsTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so no test goes on to use paths in a
    // directory that was not created.
    void SetUp() override
    {
        RtGlobalStatus.clear();
        ASSERT_TRUE(dir.ok());
    }
    void TearDown() override { RtGlobalStatus.clear(); }
    std::string path(const char* name) const { return dir.file(name); }

    // gtest builds a new fixture object for each test, so each one has its own directory object
    // and names such as "missing.cpf" are not shared between tests.
    RtTest::TempDir dir{"rhcamparams"};
};

// ---------------------------------------------------------------------------

TEST(RhUnitTest, FactorsFollowTheTable)
{
    // The expected factor is the size of the from unit divided by the size of the to unit, lengths
    // being in metres: inches to centimetres is 0.0254 / 0.01 = 2.54. The quotients are kept in
    // float because the comparison below is exact.
    struct Case {
        int from, to;
        bool ok;
        float factor;
    } cases[] = {
        {RhUnitIn, RhUnitCm, true, 0.0254f / 0.01f},
        {RhUnitCm, RhUnitIn, true, 0.01f / 0.0254f},
        {RhUnitMm, RhUnitIn, true, 0.001f / 0.0254f},
        {RhUnitIn, RhUnitIn, true, 1.0f},
        {RhUnitDeg, RhUnitRad, true, 0.017453292f},
        {RhUnitRad, RhUnitDeg, true, 1.0f / 0.017453292f},
        {RhUnitNone, RhUnitNone, true, 1.0f},
        {99, RhUnitNone, true, 1.0f},          // unknown codes are of kind 0
        {RhUnitNone, RhUnitIn, false, -7.0f},
        {RhUnitCm, RhUnitDeg, false, -7.0f},
        {RhUnitRad, RhUnitNone, false, -7.0f},
    };
    for (const Case& c : cases) {
        // The start value -7 is no real factor. A refused conversion must leave it in place, which
        // the failing rows check by expecting -7 back.
        float f = -7.0f;
        EXPECT_EQ(RhUnitFactor(f, c.from, c.to), c.ok) << c.from << " -> " << c.to;
        EXPECT_EQ(f, c.factor) << c.from << " -> " << c.to;
    }
    EXPECT_STREQ(RhUnitByCode(RhUnitCm).name, "CM");
    // An unknown code still gives an entry that can be read, but its name is null, so callers that
    // print the name have to allow for that.
    EXPECT_EQ(RhUnitByCode(42).name, nullptr);
    EXPECT_EQ(RhUnitByCode(42).kind, RhUnitKindNone);
}

TEST(RhUnitTest, RotationOrderText)
{
    EXPECT_TRUE(RhRotationOrderText(RtIntArray()).isNull());
    // The three arguments are count, first value and step, so (3, 1, 1) holds 1, 2, 3 and gives
    // XYZ. In the same way (3, 3, -1), used further down, holds 3, 2, 1.
    EXPECT_EQ(RhRotationOrderText(RtIntArray(3, 1, 1)), "XYZ");
    // Only 1, 2 and 3 name an axis. For 3, 0, 7 the first becomes Z and the other two become '-',
    // so a bad id shows in the text instead of indexing past the letters.
    RtIntArray odd;
    odd.append(3);
    odd.append(0);
    odd.append(7);
    EXPECT_EQ(RhRotationOrderText(odd), "Z--");
    // A short order is padded rather than read past its end.
    EXPECT_EQ(RhRotationOrderText(RtIntArray(1, 2, 0)), "Y--");
}

// ---------------------------------------------------------------------------
// Reader messages

struct MessageCase {
    // Messages are compared as a whole list in the order they were recorded, so an extra or
    // reordered message fails too. The result is held apart from them because a repeated keyword
    // leaves a message while parsing still succeeds.
    const char* name;
    std::string body;
    bool result;
    std::vector<std::string> messages;
};

TEST_F(CameraParamsTest, ReaderMessagesNameTheirCause)
{
    // Holds just the lines inside a frame; the case that uses it adds the FRAME braces around it.
    const std::string goodFrame = "  FRAME_ID: 1\n  TRANSLATION: 0 0 0 IN\n  ROTATION: 0 0 0 DEG\n";
    // For the BASE_FRAME rows, the stored id is the id in the file minus the base plus 1. With
    // base 5, id 4 becomes 0 and is reported as the first frame, while id 3 becomes -1 and is
    // reported by that number. Both are refused, as stored ids start at 1.
    const MessageCase cases[] = {
        {"unitless translation", "TRANSLATION: 1 2 3\n", false,
         {"Invalid units (NONE) specified for TRANSLATION."}},
        {"position with a unit", "POSITION: 1 2 3 MM\n", false,
         {"Invalid units (MM) specified for POSITION."}},
        {"unit between numbers", "TRANSLATION: 1 2 CM 3\n", false,
         {"Invalid floating point value.", "Invalid value specified for TRANSLATION.",
          "3 values should have been specified for TRANSLATION, but only 2 were actually specified."}},
        {"four rotation values", "ROTATION: 1 2 3 4 DEG\n", false,
         {"3 values should have been specified for ROTATION, but only 4 were actually specified."}},
        {"angle unit for a length", "FOCAL_LENGTH: 35 DEG\n", false,
         {"Invalid units (DEG) specified for FOCAL_LENGTH."}},
        {"one aperture value", "CAMERA_APERTURE: 1 IN\n", false,
         {"2 values should have been specified for CAMERA_APERTURE, but only 1 were actually specified."}},
        {"two focal lengths", "FOCAL_LENGTH: 35 MM\nFOCAL_LENGTH: 50 MM\n", true,
         {"Multiple values specified for FOCAL_LENGTH."}},
        {"two-letter order", "ROTATION_ORDER: XY\n", false,
         {"Invalid value specified for ROTATION_ORDER"}},
        {"one image size value", "IMAGE_SIZE: 640\n", false,
         {"Wrong number of values specified for IMAGE_SIZE\n"}},
        {"non-integer image size", "IMAGE_SIZE: 640 x\n", false,
         {"Invalid integer value.", "Invalid value specified for IMAGE_SIZE."}},
        {"matrix of two rows", "ROTATION_MATRIX {\n  1 0 0\n  0 1 0\n}\n", false,
         {"Could not read row 3\n"}},
        {"matrix with a word", "ROTATION_MATRIX {\n  1 0 0\n  0 one 0\n  0 0 1\n}\n", false,
         {"Invalid floating point value.", "Invalid value specified for ROTATION_MATRIX."}},
        {"frame id below the base frame",
         "BASE_FRAME: 5\nFRAME {\n  FRAME_ID: 4\n  TRANSLATION: 0 0 0 IN\n  ROTATION: 0 0 0 DEG\n}\n",
         false, {"Invalid frame id.", "Error reading first frame."}},
        {"frame id shifted below zero",
         "BASE_FRAME: 5\nFRAME {\n  FRAME_ID: 3\n  TRANSLATION: 0 0 0 IN\n  ROTATION: 0 0 0 DEG\n}\n",
         false, {"Invalid frame id.", "Error reading frame -1."}},
        {"frame without rotation", "FRAME {\n  FRAME_ID: 3\n  TRANSLATION: 0 0 0 IN\n}\n", false,
         {"No value specified for ROTATION.",
          "3 values should have been specified for ROTATION, but only 0 were actually specified.",
          "Error reading first frame."}},
        {"frame failing after its id",
         "FRAME {\n  FRAME_ID: 7\n  TRANSLATION: 0 0 0 IN\n  ROTATION: 0 0 0 DEG\n  FOCAL_LENGTH: 5\n}\n",
         false, {"Invalid units (NONE) specified for FOCAL_LENGTH.", "Error reading frame 7."}},
        {"frame without an id",
         "FRAME {\n" + goodFrame + "}\nFRAME {\n  TRANSLATION: 0 0 0 IN\n  ROTATION: 0 0 0 DEG\n}\n",
         false, {"No value specified for FRAME_ID.", "Wrong number of values specified for FRAME_ID\n",
                 "Error reading frame after frame 1."}},
        {"line without separator", "TRANSLATION: 1 2 3 IN\nJUNK\n", false,
         {"No ':' or '{' following tag 'JUNK'."}},
    };
    for (const MessageCase& c : cases) {
        // Each case needs an empty status and a new record. Otherwise the messages of the case
        // before would be compared again, and a keyword already set could count as a repeated one.
        RtGlobalStatus.clear();
        RhCameraParams p;
        EXPECT_EQ(parseText(p, c.body), c.result) << c.name;
        EXPECT_EQ(globalMessages(), c.messages) << c.name;
    }
}

// Frames of every shape read from the text in place as the stream reads
// them (a zero byte sends the text to the stream), and so does a block entry
// holding them as a stream of the block's value: the plain frames that are
// read straight from the text, and each thing that leaves a frame to the
// keyword reader.
TEST_F(CameraParamsTest, FramesReadTheSameInPlaceAndFromTheStream)
{
    const std::string plain = "FRAME {\n  FRAME_ID: 2\n  TRANSLATION: 1.5 -2 3e1 IN\n  ROTATION: 10 20 30 DEG\n"
                              "  FOCAL_LENGTH: 35 MM\n  FOV_X: 40\n  FOV_Y: 0.5 RAD\n}\n";
    // Each entry changes one or more details of a simple frame: spacing, line ends, signs, units,
    // comments, repeated or absent keywords, nesting, or a missing end. Some are accepted and some
    // refused; the test does not say which, only that both ways of reading agree.
    const std::string frames[] = {
        plain,
        "FRAME{\n\tFRAME_ID:3\t\n\n  TRANSLATION :  0 0 0 CM  \n  ROTATION: 1 2 3 RAD\n  }  \n",
        "  FRAME {  \nROTATION: 1 2 3\nTRANSLATION: 1 2 3 MM\nFRAME_ID: -4\n}",  // last line unended
        "FRAME {\n  FRAME_ID: 5\n  TRANSLATION: 1-2-3 IN\n  ROTATION: .5 +1 0x10 NONE\n}\n",
        "FRAME {\n  FRAME_ID: 6\n  TRANSLATION: 1 2 3IN\n  ROTATION: 1 2 3 deg\n}\n",
        "FRAME {\n  FRAME_ID: 7 # note\n  TRANSLATION: 1 2 3 IN\n  ROTATION: 1 2 3 DEG\n}\n",
        "FRAME {\r\n  FRAME_ID: 8\r\n  TRANSLATION: 1 2 3 IN\r\n  ROTATION: 1 2 3 DEG\r\n}\r\n",
        "FRAME {\n  FRAME_ID: 9\n  TRANSLATION: 1 2 3 IN\n  ROTATION: 1 2 3 DEG\n  EXTRA: x\n}\n",
        "FRAME {\n  FRAME_ID: 10\n  FRAME_ID: 11\n  TRANSLATION: 1 2 3 IN\n  ROTATION: 1 2 3 DEG\n}\n",
        "FRAME {\n  FRAME_ID: 12\n  TRANSLATION: 1 2 3 IN\n  ROTATION: 1 2 3 DEG\n  FOCAL_LENGTH:\n}\n",
        "FRAME {\n  FRAME_ID: 13\n  TRANSLATION: 1 2 IN\n  ROTATION: 1 2 3 DEG\n}\n",
        "FRAME {\n  FRAME_ID: 14\n  TRANSLATION: 1 2 3 IN\n  ROTATION: 1 2 3 4 DEG\n}\n",
        "FRAME {\n  FRAME_ID: 15.0\n  TRANSLATION: 1 2 3 IN\n  ROTATION: 1 2 3 DEG\n}\n",
        "FRAME {\n  FRAME_ID: 99999999999\n  TRANSLATION: 1 2 3 IN\n  ROTATION: 1 2 3 DEG\n}\n",
        "FRAME {\n  TRANSLATION: 1 2 3 IN\n  ROTATION: 1 2 3 DEG\n}\n",
        "FRAME {\n  FRAME_ID: 16\n  TRANSLATION: 1 2 3 IN\n  ROTATION: 1e39 2 3 DEG\n}\n",
        "FRAME {\n  FRAME_ID: 17\n  TRANSLATION: 1 2 3 IN\n  NESTED {\n    A: 1\n  }\n  ROTATION: 1 2 3 DEG\n}\n",
        "FRAME {\n  FRAME_ID: 18\n  TRANSLATION: 1 2 3 IN\n  ROTATION: 1 2 3 DEG\n} x\n",
        "FRAME {\n  FRAME_ID: 19\n  TRANSLATION: 1 2 3 \vIN\n  ROTATION: 1 2 3 DEG\n}\n",
        "FRAME {\n  FRAME_ID: 20\n  TRANSLATION: 1 2 3 IN\n  ROTATION: 1 2 3 DEG\n",  // unclosed
        "FRAME {\n  FRAME_ID: 21\n  JUNK\n  TRANSLATION: 1 2 3 IN\n  ROTATION: 1 2 3 DEG\n}\n",
    };
    // BASE_FRAME 2 makes the id shift part of the comparison: the plain frame's id 2 is stored as
    // 1. The translation and matrix ahead of the frames show that values outside them survive
    // whichever way a frame is read.
    const std::string base = "TRANSLATION: 1 2 3 IN\nBASE_FRAME: 2\nROTATION_MATRIX {\n  1 0 0\n  0 1 0\n  0 0 1\n}\n";
    // The written text stands for the contents of the record, so a difference in any field that is
    // written shows up without comparing the fields one by one.
    struct Result {
        bool ok;
        std::vector<std::string> messages;
        std::string text;
    };
    // Runs one parse on a new record with an empty status. The text is taken even when the parse
    // fails, so the two ways of reading must also agree on what a refused text leaves in the
    // record. The last clear keeps these messages out of the next run.
    auto parsed = [&](auto&& parse) {
        RtGlobalStatus.clear();
        RhCameraParams p;
        Result r;
        r.ok = parse(p);
        r.messages = globalMessages();
        r.text = written(p);
        RtGlobalStatus.clear();
        return r;
    };
    auto fromStream = [&](const std::string& body) {
        return parsed([&](RhCameraParams& p) {
            // The zero byte alone on a last line is a blank line there.
            const char* end = !body.empty() && body.back() == '\n' ? "" : "\n";
            // The length is given for the zero byte, as a plain C string would end before it. The
            // newline in front is added only if the body lacks one, so that the zero byte does not
            // join a line with content such as a closing brace.
            std::istringstream in(body + end + std::string(1, '\0'));
            return p.parse(in);
        });
    };
    for (const std::string& frame : frames) {
        // The frame is tried between good frames, alone, and twice with blank lines between. Alone
        // there is no BASE_FRAME, so its id is not shifted; twice gives the reader the same id
        // again.
        for (const std::string& body : {base + plain + frame + plain, frame, base + frame + "\n\n" + frame}) {
            const Result inPlace = parsed([&](RhCameraParams& p) { return parseText(p, body); });
            const Result streamed = fromStream(body);
            EXPECT_EQ(inPlace.ok, streamed.ok) << body;
            EXPECT_EQ(inPlace.messages, streamed.messages) << body;
            EXPECT_EQ(inPlace.text, streamed.text) << body;

            // The body becomes the value of an outer CAMERA entry. The string is declared ahead of
            // the reader that works on it in place, so it is still there while the reader and its
            // entry are in use.
            const std::string set = "CAMERA {\n" + body + "\n}\n";
            RtTagTextReader reader(set, RtTagTextReader::InPlace);
            RtTagEntry entry;
            // An unclosed frame takes the closing line of the camera.
            if (!reader.read(entry, &RtGlobalStatus) || !entry.found) {
                // Skips the block comparison only; the in-place and stream results for this body
                // were compared above. The messages of the failed outer read are dropped with it.
                RtGlobalStatus.clear();
                continue;
            }
            const Result block = parsed([&](RhCameraParams& p) { return p.parse(entry); });
            // The expected result comes from the value the entry really holds, not from body,
            // because wrapping the text can change its last line or where the block ends.
            const Result value = fromStream(std::string(reader.exactValue(entry)));
            EXPECT_EQ(block.ok, value.ok) << body;
            EXPECT_EQ(block.messages, value.messages) << body;
            EXPECT_EQ(block.text, value.text) << body;
        }
    }
    // The plain frame itself is read whole.
    const Result one = fromStream(base + plain);
    EXPECT_TRUE(one.ok);
    EXPECT_NE(one.text.find("FRAME_ID: 1\n"), std::string::npos) << one.text;
}

TEST_F(CameraParamsTest, ReadChecksTheFileAndItsHeader)
{
    RhCameraParams p;
    // Nothing creates this file. read reports through the global status: first the reason, then
    // the message that names the path.
    std::string missing = path("missing.cpf");
    p.read(missing.c_str());
    EXPECT_EQ(globalMessages(),
              (std::vector<std::string>{"File does not exist.", "Unable to open \"" + missing + "\"."}));

    RtGlobalStatus.clear();
    std::string other = path("other.cpf");
    RtTest::writeFile(other, "Ryn Camera Calibration File\nv1.00\nTRANSLATION: 1 2 3 IN\n");
    p.read(other.c_str());
    EXPECT_EQ(globalMessages(),
              (std::vector<std::string>{"Invalid datafile header id.",
                                        "File is not a Korvo Studios Camera Parameters File"}));
    // The file holds a valid TRANSLATION line, so an unset value shows that reading stopped at the
    // header.
    EXPECT_FALSE(p.translation.isSet());

    RtGlobalStatus.clear();
    std::string future = path("future.cpf");
    // Here the id line is right and the version alone is too high, which gives a single message
    // without the wrong-file one.
    RtTest::writeFile(future, "Korvo Studios Camera Parameters File\nv2.00\n");
    p.read(future.c_str());
    EXPECT_EQ(globalMessages(), (std::vector<std::string>{
                                    "Unsupported datafile version 2.00. Application uses version 1.00."}));
}

// A path that carries a printf directive is passed through as plain text.
TEST_F(CameraParamsTest, PathsInMessagesAreNotFormats)
{
    RhCameraParams p;
    // Used as a format, this path would make %s and %n look for arguments that were not passed.
    // Finding it unchanged in the last message shows that it travels as data.
    std::string odd = path("%s%n.cpf");
    p.read(odd.c_str());
    ASSERT_FALSE(globalMessages().empty());
    EXPECT_EQ(globalMessages().back(), "Unable to open \"" + odd + "\".");
}

// ---------------------------------------------------------------------------
// Reader values

TEST_F(CameraParamsTest, HandEditedFileConvertsToInternalUnits)
{
    RhCameraParams p;
    p.read(dataFile("handedited.cpf").c_str());
    ASSERT_EQ(globalMessages(), std::vector<std::string>{});

    ASSERT_TRUE(p.cameraAperture.isSet());
    // The aperture is compared with a tolerance, whereas values that need no conversion are
    // compared exactly further down.
    EXPECT_NEAR(p.cameraAperture.value.width, 0.98f, 1e-6);
    EXPECT_NEAR(p.cameraAperture.value.height, 0.735f, 1e-6);
    // POSITION is read after TRANSLATION and wins; its numbers are inches.
    ASSERT_TRUE(p.translation.isSet());
    EXPECT_EQ(p.translation.value.x, 10.0f);
    EXPECT_EQ(p.translation.value.y, 20.0f);
    EXPECT_EQ(p.translation.value.z, 30.0f);
    ASSERT_TRUE(p.rotation.isSet());
    EXPECT_EQ(p.rotation.value.x, 0.5f);
    EXPECT_EQ(p.rotation.value.z, -0.25f);
    EXPECT_EQ(p.focalLength.value, 1.5f);
    EXPECT_EQ(p.fovX.value, 0.5f);
    EXPECT_EQ(p.fovY.value, 30.0f * 0.017453292f);   // no unit: degrees
    EXPECT_FALSE(p.rotationMatrix.isSet());
    EXPECT_FALSE(p.imageSize.isSet());
    ASSERT_EQ(p.rotationOrder.count, 3);
    EXPECT_EQ(p.rotationOrder[0], 1);
    EXPECT_EQ(p.rotationOrder[1], 2);
    EXPECT_EQ(p.rotationOrder[2], 3);

    // Frame ids are counted from BASE_FRAME.
    ASSERT_EQ(p.frames.count, 2);
    // With two frames at ids 1 and 6, the position in the array and the frame id differ.
    // lastFrameId therefore gives 6 and not the count, and findFrame(2) gives null for the gap
    // although a second frame exists.
    EXPECT_EQ(p.frames[0]->frameId, 1);
    EXPECT_EQ(p.frames[0]->translation.value.z, 31.0f);
    EXPECT_EQ(p.frames[1]->frameId, 6);
    EXPECT_NEAR(p.frames[1]->translation.value.x, 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(p.frames[1]->rotation.value.x, 90.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(p.frames[1]->fovX.value, 45.0f * 0.017453292f);
    EXPECT_FALSE(p.frames[1]->focalLength.isSet());
    EXPECT_EQ(p.lastFrameId(), 6);
    // Compares pointers: findFrame hands back the record's own frame, not a copy, so changes made
    // through it reach the record.
    EXPECT_EQ(p.findFrame(6), p.frames[1]);
    EXPECT_EQ(p.findFrame(2), nullptr);
}

TEST_F(CameraParamsTest, ValuesOfSingleKeywords)
{
    RhCameraParams p;
    ASSERT_TRUE(parseText(p, "TRANSLATION: 1 2 3 CM\nFOV_X: 40\nROTATION_ORDER: xyz\n"
                             "BASE_FRAME: 0\nFRAME {\n  FRAME_ID: 0\n  TRANSLATION: 0 0 0 IN\n"
                             "  ROTATION: 0 0 0 DEG\n}\n"));
    EXPECT_EQ(globalMessages(), std::vector<std::string>{});
    // Must be the same float quotient the reader uses, since the comparisons are exact. 2 CM
    // becomes about 0.7874 inches.
    const float cmToIn = 0.01f / 0.0254f;
    EXPECT_EQ(p.translation.value.x, 1.0f * cmToIn);
    EXPECT_EQ(p.translation.value.y, 2.0f * cmToIn);
    EXPECT_EQ(p.translation.value.z, 3.0f * cmToIn);
    EXPECT_EQ(p.fovX.value, 40.0f * 0.017453292f);
    EXPECT_FALSE(p.fovY.isSet());
    // Lower-case letters name no axis; the reader takes them as 0.
    ASSERT_EQ(p.rotationOrder.count, 3);
    EXPECT_EQ(p.rotationOrder[0], 0);
    EXPECT_EQ(p.rotationOrder[1], 0);
    EXPECT_EQ(p.rotationOrder[2], 0);
    ASSERT_EQ(p.frames.count, 1);
    // The file counts from 0 and the record from 1: 0 - 0 + 1 = 1.
    EXPECT_EQ(p.frames[0]->frameId, 1);

    std::string out = written(p);
    // The stored inches are no round numbers, yet the text returns to 1 2 3 CM. The writer has to
    // choose digits that read back to the value instead of printing the full product.
    EXPECT_NE(out.find("TRANSLATION: 1 2 3 CM\n"), std::string::npos) << out;
    EXPECT_NE(out.find("FOV_X: 40 DEG\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ROTATION_ORDER: ---\n"), std::string::npos) << out;
    // Zeros stay zeros.
    EXPECT_NE(out.find("  TRANSLATION: 0 0 0 CM\n  ROTATION: 0 0 0 DEG\n"), std::string::npos) << out;
}

// ---------------------------------------------------------------------------
// Writer

TEST_F(CameraParamsTest, EmptyRecordWritesHeaderAndBaseFrame)
{
    // Unset fields leave no line behind, but BASE_FRAME is written even for a record with nothing
    // in it.
    RhCameraParams p;
    EXPECT_EQ(written(p), kHeader + "BASE_FRAME: 1\n");
}

TEST_F(CameraParamsTest, WrittenFileReadsBackAndWritesTheSameBytes)
{
    // The data file has to be in exactly the form the writer produces, down to spacing and order
    // of keywords, because it is compared byte for byte.
    const std::string original = RtTest::readFile(dataFile("camera.cpf"));
    RhCameraParams p;
    p.read(dataFile("camera.cpf").c_str());
    ASSERT_EQ(globalMessages(), std::vector<std::string>{});
    // Guards the comparison below against a data file that holds no frames.
    ASSERT_EQ(p.frames.count, 2);
    EXPECT_EQ(written(p), original);

    // And through the file writer.
    std::string out = path("again.cpf");
    p.write(out.c_str());
    EXPECT_EQ(globalMessages(), std::vector<std::string>{});
    EXPECT_EQ(RtTest::readFile(out), original);
}

// Converted values (inches to CM, radians to DEG) are written with 8 digits;
// whatever the record holds, the second generation must equal the first.
TEST_F(CameraParamsTest, RandomRecordsSurviveWriteReadWrite)
{
    // The fixed seed makes a failure repeatable with the same standard library; the distributions
    // may give other numbers with another one.
    std::mt19937 gen(20240611);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> decade(-3, 4);
    std::uniform_int_distribution<int> oneIn20(0, 19);
    // Gives zero about once in twenty draws, else a value of either sign below 10000 in size.
    // Zeros are forced in because a continuous draw would hardly ever produce one.
    auto any = [&]() {
        return oneIn20(gen) == 0 ? 0.0f : mantissa(gen) * std::pow(10.0f, float(decade(gen)));
    };
    // What reads back lies within a few float steps of what was written.
    int inaccurate = 0;
    // The bound is relative: a stored 1000 may be off by 0.0004, while a stored 0 must read back
    // as exactly 0. Misses are counted in full but only the first three are printed; the count is
    // checked after the loop.
    auto expectNear = [&](float read, float stored) {
        if (std::fabs(read - stored) > 4e-7f * std::fabs(stored) && ++inaccurate <= 3)
            ADD_FAILURE() << "stored " << stored << " read back as " << read;
    };
    auto expectPointNear = [&](const RtPoint& read, const RtPoint& stored) {
        expectNear(read.x, stored.x);
        expectNear(read.y, stored.y);
        expectNear(read.z, stored.z);
    };
    std::uniform_real_distribution<float> angle(-7.0f, 7.0f);
    std::uniform_real_distribution<float> fov(0.01f, 3.0f);

    int differing = 0;
    for (int n = 0; n < 3000; ++n) {
        RhCameraParams p;
        p.translation.set(RtPoint(any(), any(), any()));
        p.rotation.set(RtPoint(angle(gen), angle(gen), angle(gen)));
        p.rotationOrder = RtIntArray(3, 3, -1);
        p.cameraAperture.set(RhCameraParams::Aperture{std::fabs(any()), std::fabs(any())});
        p.focalLength.set(std::fabs(any()));
        p.fovX.set(fov(gen));
        p.fovY.set(fov(gen));
        // Random elements do not make a rotation. That does not matter here, as the matrix is only
        // written and read back as numbers.
        RtRotMatrix m;
        for (float& e : m.m)
            e = mantissa(gen);
        p.rotationMatrix.set(m);
        // The record takes over this frame, so the test does not delete it. The pointer is used
        // again below for the comparison, while p still lives.
        RhCameraParams::Frame* f = new RhCameraParams::Frame;
        f->frameId = 3;
        f->translation.set(RtPoint(any(), any(), any()));
        f->rotation.set(RtPoint(angle(gen), angle(gen), angle(gen)));
        f->fovX.set(fov(gen));
        p.frames.append(f);

        const std::string first = written(p);
        RhCameraParams q;
        // Skips the header that writeBody put in front. The stream is given a pointer into first,
        // so first has to stay unchanged while it is being parsed.
        RtISStream in(first.c_str() + kHeader.size());
        ASSERT_TRUE(q.parse(in)) << first;
        const std::string second = written(q);
        if (second != first && ++differing <= 3)
            ADD_FAILURE() << "first:\n" << first << "second:\n" << second;
        expectPointNear(q.translation.value, p.translation.value);
        expectPointNear(q.rotation.value, p.rotation.value);
        ASSERT_EQ(q.frames.count, 1);
        expectPointNear(q.frames[0]->translation.value, f->translation.value);
        expectPointNear(q.frames[0]->rotation.value, f->rotation.value);
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(inaccurate, 0);
    EXPECT_EQ(globalMessages(), std::vector<std::string>{});
}

// The text chosen for each coordinate is the one the reference search
// chooses, candidate by candidate, for every unit conversion and for values
// of every size, on a plain stream and on one with other flags.
TEST(RhUnitPointTest, TextIsTheOneTheCandidateSearchChooses)
{
    // Each pair is the unit held and the unit written. Both must be of the same kind, or
    // RhUnitFactor fails, and the target must have a name, because it is put into a std::string
    // below.
    const int pairs[][2] = {{RhUnitIn, RhUnitCm}, {RhUnitRad, RhUnitDeg}, {RhUnitIn, RhUnitMm},
                            {RhUnitMm, RhUnitIn}, {RhUnitDeg, RhUnitRad}, {RhUnitCm, RhUnitIn},
                            {RhUnitNone, RhUnitNone}, {RhUnitIn, RhUnitIn}};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> power(-42, 38);
    // Picks values where choosing digits is hard: both zeros, tiny and huge floats, numbers just
    // below a power of ten that may round up to it, and infinity and NaN. Some change class on
    // conversion, as 3.4028235e38 times 2.54 overflows to infinity.
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 2.54f, 0.3937008f, 57.29578f, 1e-45f,
                                 1.17549435e-38f, 3.4028235e38f, 1e30f, -1e-30f, 12345678.0f,
                                 0.999999940f, 9.99999905f, 999.999939f, INFINITY, NAN};
    for (int i = 0; i < 3000; ++i)
        values.push_back(unit(rng) * std::pow(10.0f, float(power(rng))));
    // Adds ordinary sizes with both short and long decimal forms, for example 1/64 + 0.1 =
    // 0.115625 for i = 1.
    for (int i = 1; i < 400; ++i)
        values.push_back(float(i) / 64.0f + float(i % 7) * 0.1f);
    std::ostringstream odd;
    odd.flags(std::ios::showpos | std::ios::uppercase);
    for (const auto& pair : pairs) {
        float factor = 1.0f, back = 1.0f;
        ASSERT_TRUE(RhUnitFactor(factor, pair[0], pair[1]));
        // factor turns the stored value into the written unit and back is the opposite conversion.
        // The reference search needs both, since a text is judged by what it gives when read in
        // again.
        ASSERT_TRUE(RhUnitFactor(back, pair[1], pair[0]));
        const std::ostream* formats[] = {&odd, nullptr};
        for (const std::ostream* format : formats) {
            // Takes the values three at a time as x, y and z. The bound stops before an incomplete
            // group, so with 3418 values there are 1139 points and the last value is left out.
            for (size_t i = 0; i + 3 <= values.size(); i += 3) {
                std::ostringstream os, plain;
                if (format)
                    os.copyfmt(*format);
                RtTagWriter w(os);
                const RtPoint p(values[i], values[i + 1], values[i + 2]);
                RhWriteTagUnitPoint(w, p, pair[0], pair[1], "T");
                std::string expected = "T: ";
                for (float v : {p.x, p.y, p.z})
                    expected += RhShortestReference::converted8(format ? *format : plain, v, factor, back) + " ";
                expected += std::string(RhUnitByCode(pair[1]).name) + "\n";
                // The text is looked at while the writer is still alive, so a finished tag must
                // already have reached the stream by then.
                ASSERT_EQ(os.str(), expected) << pair[0] << " to " << pair[1];
            }
        }
    }
}

// The body written through plain stream insertions, number by number: what
// the writer's text must be on a stream of any format.
std::string insertedBody(const RhCameraParams& p, std::ostringstream& os)
{
    // Coordinates take the text that the reference search finds, whereas unitFloat prints the
    // plain product at the stream's own precision. The two stay separate because the writer treats
    // points and single values differently.
    auto point = [&](const char* indent, const char* tag, const RtPoint& v, int from, int to) {
        float factor = 1.0f, back = 1.0f;
        RhUnitFactor(factor, from, to);
        RhUnitFactor(back, to, from);
        os << indent << tag << ": ";
        for (float x : {v.x, v.y, v.z})
            os << RhShortestReference::converted8(os, x, factor, back) << " ";
        os << RhUnitByCode(to).name << "\n";
    };
    auto unitFloat = [&](const char* indent, const char* tag, float v, int from, int to) {
        float factor = 1.0f;
        RhUnitFactor(factor, from, to);
        os << indent << tag << ": " << v * factor << " " << RhUnitByCode(to).name << "\n";
    };
    // Raises the precision for one matrix element and puts the old one back, so that the fields
    // after the matrix still follow the caller's format.
    auto eight = [&](float v) {
        std::streamsize old = os.precision(8);
        os << v;
        os.precision(old);
    };
    // From here on the order of the fields is part of the expected result. A keyword added to the
    // writer or moved in it needs the same change here.
    RtWriteDataFileHeader(os, "Korvo Studios Camera Parameters File", 1.0f);
    if (p.cameraAperture.isSet())
        os << "CAMERA_APERTURE: " << p.cameraAperture->width << " " << p.cameraAperture->height << " IN\n";
    if (p.translation.isSet())
        point("", "TRANSLATION", p.translation.get(), RhUnitIn, RhUnitCm);
    if (p.rotation.isSet())
        point("", "ROTATION", p.rotation.get(), RhUnitRad, RhUnitDeg);
    if (p.rotationOrder.count > 0)
        os << "ROTATION_ORDER: " << RhRotationOrderText(p.rotationOrder).c_str() << "\n";
    if (p.imageSize.isSet())
        os << "IMAGE_SIZE: " << p.imageSize->width << " " << p.imageSize->height << "\n";
    if (p.focalLength.isSet())
        unitFloat("", "FOCAL_LENGTH", p.focalLength.get(), RhUnitIn, RhUnitMm);
    if (p.rotationMatrix.isSet()) {
        os << "ROTATION_MATRIX {\n";
        for (int row = 0; row < 3; ++row) {
            os << "  ";
            for (int col = 0; col < 3; ++col) {
                if (col > 0)
                    os << " ";
                // The nine elements are stored row by row: row 2, column 1 is m[7].
                eight(p.rotationMatrix->m[3 * row + col]);
            }
            os << "\n";
        }
        os << "}\n";
    }
    if (p.fovX.isSet())
        unitFloat("", "FOV_X", p.fovX.get(), RhUnitRad, RhUnitDeg);
    if (p.fovY.isSet())
        unitFloat("", "FOV_Y", p.fovY.get(), RhUnitRad, RhUnitDeg);
    // The 1 is inserted as a number and not as part of the text, so that the stream's flags and
    // locale apply to it as they do to other integers.
    os << "BASE_FRAME: " << 1 << "\n";
    for (int i = 0; i < p.frames.count; ++i) {
        const RhCameraParams::Frame& f = *p.frames[i];
        os << "FRAME {\n  FRAME_ID: " << f.frameId << "\n";
        if (f.translation.isSet())
            point("  ", "TRANSLATION", f.translation.get(), RhUnitIn, RhUnitCm);
        if (f.rotation.isSet())
            point("  ", "ROTATION", f.rotation.get(), RhUnitRad, RhUnitDeg);
        if (f.focalLength.isSet())
            unitFloat("  ", "FOCAL_LENGTH", f.focalLength.get(), RhUnitIn, RhUnitMm);
        if (f.fovX.isSet())
            unitFloat("  ", "FOV_X", f.fovX.get(), RhUnitRad, RhUnitDeg);
        if (f.fovY.isSet())
            unitFloat("  ", "FOV_Y", f.fovY.get(), RhUnitRad, RhUnitDeg);
        os << "}\n";
    }
    return os.str();
}

using RtTest::CommaPunct;

TEST(RhCameraParamsWriterTest, NumbersAreWhatTheStreamWouldWriteInAnyFormat)
{
    RhCameraParams p;
    p.cameraAperture.set(RhCameraParams::Aperture{0.98f, 0.735f});
    p.translation.set(RtPoint(1.5f, -2e-6f, 12345.678f));
    p.rotation.set(RtPoint(0.1f, -3.0f, 1e-8f));
    p.rotationOrder = RtIntArray(3, 3, -1);
    // The large height makes integer formatting visible: under the hex flag used below, 1080000 is
    // written as 107ac0.
    p.imageSize.set(RhCameraParams::ImageSize{1920, 1080000});
    p.focalLength.set(1.25f);
    RtRotMatrix m;
    for (int i = 0; i < 9; ++i)
        m.m[i] = std::sin(float(i)) * 1e3f;
    p.rotationMatrix.set(m);
    p.fovX.set(0.7f);
    // NaN compares unequal to itself, but only the text is compared here, so it can take part.
    p.fovY.set(NAN);
    // More text than the writer hands over in one piece.
    for (int i = 0; i < 800; ++i) {
        RhCameraParams::Frame* f = new RhCameraParams::Frame;
        // Ids run from 1, matching the BASE_FRAME of 1 that is written. The first frame also has a
        // z of minus zero, so the sign of zero is covered.
        f->frameId = i + 1;
        f->translation.set(RtPoint(std::sin(float(i)) * 100, float(i), -float(i) / 7));
        f->rotation.set(RtPoint(0.01f * float(i), 1.0f, -0.5f));
        // The two conditions mix the optional fields: frame index 0 has both, 3 has just the focal
        // length, 5 just the field of view, and 1 neither.
        if (i % 3 == 0)
            f->focalLength.set(1.0f + float(i) / 100);
        if (i % 5 == 0)
            f->fovY.set(0.5f);
        p.frames.append(f);
    }
    struct Format {
        std::ios::fmtflags flags;
        int precision;
        bool comma;
    } formats[] = {
        {std::ios::dec | std::ios::skipws, 6, false},
        {std::ios::fixed, 2, false},
        {std::ios::scientific | std::ios::uppercase, 3, false},
        {std::ios::showpos | std::ios::showpoint | std::ios::hex, 10, false},
        {std::ios::dec, 6, true},
    };
    // A focal length of 1.25 inches is 31.75 mm: the fixed format with 2 digits writes 31.75, the
    // scientific one with 3 digits writes 3.175E+01.
    for (const Format& f : formats) {
        SCOPED_TRACE(f.precision);
        std::ostringstream ours, theirs;
        // Both streams get the same settings, so a difference in the text can only come from the
        // way it was produced. The locale takes ownership of the facet made with new.
        for (std::ostringstream* os : {&ours, &theirs}) {
            os->flags(f.flags);
            os->precision(f.precision);
            if (f.comma)
                os->imbue(std::locale(std::locale::classic(), new CommaPunct));
        }
        p.writeBody(ours);
        EXPECT_EQ(ours.str(), insertedBody(p, theirs));
        // The matrix is written with 8 digits whatever the stream says, so this checks that the
        // caller's precision is back afterwards.
        EXPECT_EQ(ours.precision(), f.precision);
    }
    // A width pads the first insertion only, here the header's.
    std::ostringstream wide, plain;
    // A stream resets its width to 0 after one formatted insertion. The padding therefore ends up
    // in the first line, and the two texts are compared from the first newline on.
    wide.width(30);
    p.writeBody(wide);
    p.writeBody(plain);
    const size_t header = plain.str().find('\n');
    EXPECT_EQ(wide.str().substr(wide.str().find('\n')), plain.str().substr(header));
    // A unit without a name: what came before is written, then the stream is bad.
    std::ostringstream bad;
    RtTagWriter w(bad);
    // No conversion takes place in this call: the value goes out as 1.5, followed by the name
    // looked up for code 77, which is null.
    RhWriteTagUnitFloat(w, 1.5f, 77, "X");
    EXPECT_EQ(bad.str(), "X: 1.5 ");
    EXPECT_TRUE(bad.bad());
}

TEST_F(CameraParamsTest, WriteToFullDeviceIsAnError)
{
    RhCameraParams p;
    p.translation.set(RtPoint(1, 2, 3));
    // On Linux this device opens normally but fails each write with ENOSPC. Buffered output may
    // meet the error as late as the flush, so write has to check the stream after that. The
    // expected reason comes from strerror, as its wording depends on the system.
    p.write("/dev/full");
    EXPECT_EQ(globalMessages(), (std::vector<std::string>{strerror(ENOSPC), "Could not write /dev/full."}));
}

TEST_F(CameraParamsTest, WriteIntoMissingDirectoryGivesTheCheckReasons)
{
    RhCameraParams p;
    std::string out = path("no/such/dir.cpf");
    p.write(out.c_str());
    // Only the last message is pinned; the reasons ahead of it are left open. The failed write
    // must not leave a file behind either.
    std::vector<std::string> m = globalMessages();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.back(), "File \"" + out + "\" is unwritable.");
    EXPECT_FALSE(RtTest::exists(out));
}

TEST_F(CameraParamsTest, CopiesOwnTheirFrames)
{
    RhCameraParams a;
    a.frames.append(new RhCameraParams::Frame);
    a.frames[0]->frameId = 4;
    // Covers copy construction here and assignment onto a record that already has a frame below.
    // Changing a's frame to 9 afterwards would show in b or c if they shared the pointer, and a
    // count of 1 in c shows that its old frame was replaced, not added to.
    RhCameraParams b(a);
    RhCameraParams c;
    c.frames.append(new RhCameraParams::Frame);
    c = a;
    a.frames[0]->frameId = 9;
    ASSERT_EQ(b.frames.count, 1);
    EXPECT_EQ(b.frames[0]->frameId, 4);
    ASSERT_EQ(c.frames.count, 1);
    EXPECT_EQ(c.frames[0]->frameId, 4);
}

// ---------------------------------------------------------------------------
// cameraAtFrame

RhCameraParams fovOnlyCamera()
{
    // A minimal record that cameraAtFrame accepts, with angles in radians. The tests start from it
    // and change single fields, so removing one of these values breaks several of them.
    RhCameraParams p;
    p.translation.set(RtPoint(1, 2, 3));
    p.rotation.set(RtPoint(0.1f, 0.2f, 0.3f));
    p.rotationOrder = RtIntArray(3, 1, 1);
    p.fovX.set(0.8f);
    p.fovY.set(0.6f);
    return p;
}

TEST(CameraAtFrameTest, FieldsOfViewGiveFilmBackAndUnitFocalLength)
{
    RtStatus status;
    RhCameraParams p = fovOnlyCamera();
    // Frame 0 asks for the base values alone, and the record has no frames here.
    RtNullable<RhCameraParams::FrameCamera> cam = p.cameraAtFrame(0, &status);
    ASSERT_TRUE(cam.isSet());
    EXPECT_FALSE(status.hasRecords());
    // At focal length 1 the film back is twice the tangent of half the angle: 0.8 gives 2 *
    // tan(0.4), about 0.846, and 0.6 gives 2 * tan(0.3), about 0.619.
    EXPECT_EQ(cam->filmBackWidth, 2.0f * std::tan(0.4f));
    EXPECT_EQ(cam->filmBackHeight, 2.0f * std::tan(0.3f));
    EXPECT_EQ(cam->focalLength, 1.0f);
    EXPECT_EQ(cam->translation.y, 2.0f);
    RtRotMatrix expected;
    const float angles[3] = {0.1f, 0.2f, 0.3f};
    const int order[3] = {1, 2, 3};
    RtEulerToRotMatrix(expected, angles, order);
    EXPECT_EQ(cam->rotation, expected);

    // An aperture is the film back; the focal length stays 1.
    p.cameraAperture.set(RhCameraParams::Aperture{0.98f, 0.735f});
    cam = p.cameraAtFrame(0, &status);
    ASSERT_TRUE(cam.isSet());
    EXPECT_EQ(cam->filmBackWidth, 0.98f);
    EXPECT_EQ(cam->filmBackHeight, 0.735f);
    EXPECT_EQ(cam->focalLength, 1.0f);
}

TEST(CameraAtFrameTest, FramesOverlayTheBaseAndMatrixWins)
{
    RtStatus status;
    RhCameraParams p = fovOnlyCamera();
    RhCameraParams::Frame* f = new RhCameraParams::Frame;
    // This frame sets a translation and a focal length but no rotation or fields of view, so those
    // have to come from the base record for the camera to be complete.
    f->frameId = 2;
    f->translation.set(RtPoint(7, 8, 9));
    f->focalLength.set(2.0f);
    p.frames.append(f);

    RtNullable<RhCameraParams::FrameCamera> cam = p.cameraAtFrame(2, &status);
    ASSERT_TRUE(cam.isSet());
    EXPECT_EQ(cam->translation.x, 7.0f);
    EXPECT_EQ(cam->focalLength, 2.0f);

    // No such frame: unset, silently.
    EXPECT_FALSE(p.cameraAtFrame(5, &status).isSet());
    EXPECT_FALSE(status.hasRecords());

    RtRotMatrix m;
    m.preRotateZ(0.5f);
    p.rotationMatrix.set(m);
    // The record holds this same frame object, so a change after append still counts. The frame
    // now has its own rotation, yet the base matrix must win over it.
    f->rotation.set(RtPoint(1, 1, 1));
    cam = p.cameraAtFrame(2, &status);
    ASSERT_TRUE(cam.isSet());
    EXPECT_EQ(cam->rotation, m);
}

TEST(CameraAtFrameTest, MissingValuesAreRecorded)
{
    // Each case spoils a working camera in one respect and expects exactly one message. The bad
    // orders are 1, 2 (too short), 0, 0, 0 (no axes) and 1, 1001, 2001 (ids out of range). The
    // lambdas capture nothing, which lets them convert to plain function pointers.
    struct Case {
        const char* name;
        void (*change)(RhCameraParams&);
        int frame;
        const char* message;
    } cases[] = {
        {"no fov, no aperture", [](RhCameraParams& p) { p.fovY.clear(); }, 0,
         "If CAMERA_APERTURE is not specified, then FOV_X and FOV_Y must be specified."},
        {"no rotation", [](RhCameraParams& p) { p.rotation.clear(); }, 0,
         "No ROTATION or ROTATION_MATRIX specified."},
        {"no translation", [](RhCameraParams& p) { p.translation.clear(); }, 0, "No translation."},
        {"no translation in a frame",
         [](RhCameraParams& p) {
             // Both places must lack a translation: a frame without its own would otherwise take
             // the one from the base. The message then names the frame, unlike the case for frame
             // 0.
             p.translation.clear();
             p.frames.append(new RhCameraParams::Frame);
             p.frames[0]->frameId = 3;
         },
         3, "No translation for frame 3."},
        {"order of two", [](RhCameraParams& p) { p.rotationOrder = RtIntArray(2, 1, 1); }, 0,
         "Invalid rotation order."},
        {"order without axes", [](RhCameraParams& p) { p.rotationOrder = RtIntArray(3, 0, 0); }, 0,
         "Invalid rotation order."},
        {"order with a large id", [](RhCameraParams& p) { p.rotationOrder = RtIntArray(3, 1, 1000); }, 0,
         "Invalid rotation order."},
        {"no focal length, aperture only",
         [](RhCameraParams& p) {
             // The aperture supplies the film back, but with neither a focal length nor fields of
             // view there is nothing to take the focal length from.
             p.fovX.clear();
             p.fovY.clear();
             p.cameraAperture.set(RhCameraParams::Aperture{1, 1});
         },
         0, "If FOCAL_LENGTH is not specified, then FOV_X and FOV_Y must be specified."},
    };
    for (const Case& c : cases) {
        RtStatus status;
        // A new camera and a new status for each case keep one case's change and message out of
        // the next.
        RhCameraParams p = fovOnlyCamera();
        c.change(p);
        EXPECT_FALSE(p.cameraAtFrame(c.frame, &status).isSet()) << c.name;
        EXPECT_EQ(recorded(status), std::vector<std::string>{c.message}) << c.name;
    }
}

// A file whose ROTATION_ORDER letters are no axes reads, but gives no camera.
TEST_F(CameraParamsTest, UnknownOrderLettersFromAFileGiveNoCamera)
{
    RhCameraParams p;
    // Q names no axis. The reader accepts it because it checks for three letters and not for which
    // ones they are, so the order is refused only when a camera is asked for.
    ASSERT_TRUE(parseText(p, "TRANSLATION: 0 0 0 CM\nROTATION: 10 20 30 DEG\nROTATION_ORDER: XQZ\n"
                             "FOV_X: 40\nFOV_Y: 30\n"));
    RtStatus status;
    EXPECT_FALSE(p.cameraAtFrame(0, &status).isSet());
    EXPECT_EQ(recorded(status), std::vector<std::string>{"Invalid rotation order."});
}

}  // namespace
