/*
 * Checks the calibration file's writer, its reader, the messages they leave and the access to
 * single cameras. Texts to read are put together from small block builders, and most go through a
 * file in a temporary directory, so that the message naming the path is tested too. Written text
 * is compared with a data file or with a second, plain writer kept here, and is read back to show
 * that nothing changes on the way. Reader and writer report to the shared RtGlobalStatus, which
 * the fixture clears around each test; a test that reads several times has to clear it in between.
 * Message lists are compared newest first, so the outermost context comes before its cause.
 */
#include "calib/RhCalFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/RtDataFileHeader.h"
#include "base/RtInFile.h"
#include "base/tests/RtTestSupport.h"

namespace {

using RtTest::messages;
using RtTest::readFile;

std::string dataFile(const char* name)
{
    return std::string(RT_TEST_DATA_DIR) + "/" + name;
}

std::string written(const RhCalFile_t& cal)
{
    std::ostringstream os;
    cal.write(os);
    return os.str();
}

std::vector<std::string> globalMessages()
{
    return messages(RtGlobalStatus);
}

// Readers decide by the kind of record, so tests count the warnings too.
int globalWarnings()
{
    int n = 0;
    for (const RtStatusRecord* r = RtGlobalStatus.newest(); r; r = r->older())
        n += r->isWarning() ? 1 : 0;
    return n;
}

// An arithmetic row of one camera's coefficients: coefficients(1, 1) is 1 to 11, so the entry at
// index 10 is 11, a value many checks below rely on.
RtDArray<float> coefficients(float first, float step)
{
    RtDArray<float> c;
    for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
        c.append(first + step * j);
    return c;
}

// What the writer puts out for a calibration without cameras, and so also a complete file by
// itself.
const std::string kHeader = "Ryn Camera Calibration File\nv1.00\n";

// Puts the values on one line inside the block, where the writer gives each its own line; the
// reader takes any white space between them. The indent is that of the DLT line, so a block inside
// a FRAME is built with four spaces.
std::string dltBlock(const char* values, const char* indent = "  ")
{
    return std::string(indent) + "DLT {\n" + indent + "  " + values + "\n" + indent + "}\n";
}

const char* const kElevenNumbers = "1 2 3 4 5 6 7 8 9 10 11";

// The calibration of data/layout.cal.
void buildLayoutCalibration(RhCalFile_t& cal)
{
    cal.setCameraCount(4);
    // The row mixes values that need care in print: 0.1f is no exact decimal and shows its 9
    // digits, and 1e10f has more places than 9 digits cover.
    float c0[11] = {1.5f, -2.25f, 3, 0.1f, 1e10f, 6, 7, 8, 9, 10, -11};
    for (int j = 0; j < 11; ++j)
        cal.dlt[j][0] = c0[j];
    cal.extras[0].name = "cam A";
    cal.extras[0].k = 0.5f;
    cal.extras[0].imageRegion = RtImageRegion(10, 500, 20, 430);

    // An empty name is not a missing one: camera 1 gets a NAME line without text, while camera 2,
    // left untouched, has a null name and gets no line.
    cal.extras[1].name = "";
    // One field off its default is enough for a DISTORTION block, which then holds that field
    // alone.
    cal.extras[1].distortion.centerX = 250;
    cal.frames[1].append(coefficients(1, 1));
    cal.frames[1].append(coefficients(0.5f, 1));

    cal.extras[3].distortion.radial1 = 0.001f;
    cal.extras[3].distortion.radial2 = -2e-07f;
    cal.extras[3].distortion.scaleY = 1.5f;
}

// Floats are compared exactly, so a NaN coefficient would count as a difference even against
// itself. The counts are asserted before the loops because the second calibration is indexed by
// the sizes of the first; a failed assertion leaves only this function, and the calling test goes
// on.
void expectSameCalibration(const RhCalFile_t& a, const RhCalFile_t& b)
{
    ASSERT_EQ(a.cameraCount, b.cameraCount);
    for (int i = 0; i < a.cameraCount; ++i) {
        SCOPED_TRACE(i);
        for (int j = 0; j < 11; ++j)
            EXPECT_EQ(a.dlt[j][i], b.dlt[j][i]);
        EXPECT_TRUE(a.extras[i] == b.extras[i]);
        ASSERT_EQ(a.frames[i].count, b.frames[i].count);
        for (int f = 0; f < a.frames[i].count; ++f)
            for (int j = 0; j < 11; ++j)
                EXPECT_EQ(a.frames[i][f][j], b.frames[i][f][j]);
    }
}

class RhCalFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The status is shared by the whole process, so messages left by an earlier test would
        // otherwise be taken for this one's.
        RtGlobalStatus.clear();
        ASSERT_TRUE(tmp.ok());
        dir = tmp.path();
    }
    void TearDown() override { RtGlobalStatus.clear(); }

    std::string writeFile(const std::string& name, const std::string& text)
    {
        std::string path = tmp.file(name);
        // The qualification matters: the plain name finds this member first, and the call would
        // recurse without end.
        RtTest::writeFile(path, text);
        return path;
    }

    // Reads text through a file, so that the path messages appear too.
    void readText(RhCalFile_t& cal, const std::string& text)
    {
        // Each call overwrites the same in.cal, which is why the expected messages below name that
        // file in dir whatever the case.
        std::string path = writeFile("in.cal", text);
        cal.read(path.c_str());
    }

    RtTest::TempDir tmp{"RhCalFileTest"};
    std::string dir;
};

// ---- Writing ----

TEST_F(RhCalFileTest, WritesTheExactLayout)
{
    RhCalFile_t cal;
    buildLayoutCalibration(cal);
    cal.dlt[0][1] = 42;  // a camera's own coefficients are not written with frames
    EXPECT_EQ(written(cal), readFile(dataFile("layout.cal")));

    // The smallest file there is: the header alone is written, and it reads back as no cameras
    // without a message.
    RhCalFile_t none;
    EXPECT_EQ(written(none), kHeader);
    std::istringstream in(kHeader);
    none.read(in);
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    EXPECT_EQ(none.cameraCount, 0);
}

// Calls the single steps of the writer, each on a stream of its own, so that a wrong digit or
// indent shows without a whole file around it.
TEST_F(RhCalFileTest, WriterStepsAndNumberFormats)
{
    RhCalFile_t cal;
    cal.setCameraCount(1);
    cal.dlt[0][0] = 1.0f / 3.0f;
    std::ostringstream os;
    // With this format a plain insertion of 1/3 would give 0.33. The first 24 characters compared
    // below are "  DLT {" with its line end (8) and the first coefficient line (4 + 11 + 1).
    os.setf(std::ios::fixed);
    os.precision(2);
    cal.writeDltBlock(os, 0, "  ");
    // Coefficients ignore the stream's format and leave it as it was.
    EXPECT_EQ(os.str().substr(0, 24), "  DLT {\n    0.333333343\n");
    EXPECT_TRUE(os.flags() & std::ios::fixed);
    EXPECT_EQ(os.precision(), 2);

    // Neither K nor the full form is set, so the step leaves no text at all, not even an empty
    // block.
    std::ostringstream d;
    cal.writeDistortion(d, 0, "  ");
    EXPECT_EQ(d.str(), "");
    cal.extras[0].k = 0.5f;
    cal.extras[0].distortion.radial2 = 3;  // K wins over the full form
    cal.writeDistortion(d, 0, "  ");
    EXPECT_EQ(d.str(), "  K: 0.5\n");
    // NaN differs from 0, the value that stands for no K, so it is written and not silently
    // dropped.
    cal.extras[0].k = NAN;
    std::ostringstream n;
    cal.writeDistortion(n, 0, "");
    EXPECT_EQ(n.str(), "K: nan\n");

    // Single entries keep the stream's own precision, 6 by default, where the coefficients above
    // take 9.
    std::ostringstream e;
    cal.writeFloatEntry(e, "X", "    ", 1.0f / 3.0f);
    EXPECT_EQ(e.str(), "    X: 0.333333\n");
}

// The layout written through plain stream insertions, number by number:
// what the writer's text must be on a stream of any format.
std::string insertedLayout(const RhCalFile_t& cal, std::ostringstream& os)
{
    // Nine significant digits are enough to bring any float back unchanged. Only the fixed flag is
    // taken away, so scientific, showpos and the rest still shape the number. Flags and precision
    // are put back at once, because the entries that follow are written in the caller's format.
    auto nine = [&](float v) {
        std::ios::fmtflags flags = os.flags();
        std::streamsize precision = os.precision(9);
        os.flags(flags & ~std::ios::fixed);
        os << double(v);
        os.flags(flags);
        os.precision(precision);
    };
    auto dlt = [&](const float* c, const char* indent) {
        os << indent << "DLT {\n";
        for (int j = 0; j < 11; ++j) {
            os << indent << "  ";
            nine(c[j]);
            os << "\n";
        }
        os << indent << "}\n";
    };
    // The names and the arrays d and n below run in the same order, index by index; a field moved
    // in one has to move in the others. This default object supplies the values that are left out
    // of the file.
    const RtLensDistortion none;
    const char* names[9] = {"RADIAL1", "RADIAL2", "RADIAL3", "TANGENTIAL1", "TANGENTIAL2",
                            "CENTER_X", "CENTER_Y", "SCALE_X", "SCALE_Y"};
    RtWriteDataFileHeader(os, "Ryn Camera Calibration File", 1.0f);
    for (int i = 0; i < cal.cameraCount; ++i) {
        const RhExtraParameters& e = cal.extras[i];
        os << "CAMERA {\n";
        if (!e.name.isNull())
            os << "  NAME: " << e.name.c_str() << "\n";
        if (cal.frames[i].count == 0) {
            // dlt holds one array for each coefficient, indexed by camera, while a frame holds its
            // 11 numbers side by side. The camera's numbers are gathered first so that both go
            // through the same lambda.
            float c[11];
            for (int j = 0; j < 11; ++j)
                c[j] = cal.dlt[j][i];
            dlt(c, "  ");
        }
        for (int f = 0; f < cal.frames[i].count; ++f) {
            // The frame number is an integer in the stream's own format, so under the hex flag
            // used below the tenth frame is numbered a. The writer is held to the same.
            os << "  FRAME {\n    FRAME_ID: " << f + 1 << "\n";
            dlt(cal.frames[i][f].data, "    ");
            os << "  }\n";
        }
        const float d[9] = {e.distortion.radial1,     e.distortion.radial2,     e.distortion.radial3,
                            e.distortion.tangential1, e.distortion.tangential2, e.distortion.centerX,
                            e.distortion.centerY,     e.distortion.scaleX,      e.distortion.scaleY};
        const float n[9] = {none.radial1,     none.radial2,     none.radial3,
                            none.tangential1, none.tangential2, none.centerX,
                            none.centerY,     none.scaleX,      none.scaleY};
        // The comparison lets NaN through, and a K hides the full form even when both are set.
        if (e.k != 0.0f) {
            os << "  K: " << double(e.k) << "\n";
        } else if (e.hasDistortion()) {
            os << "  DISTORTION {\n";
            for (int k = 0; k < 9; ++k)
                if (d[k] != n[k])
                    os << "    " << names[k] << ": " << double(d[k]) << "\n";
            os << "  }\n";
        }
        // A region is written whole or not at all: one edge off the default brings all four lines.
        const RtImageRegion& r = e.imageRegion;
        if (r != RtImageRegion())
            os << "  IMAGE_REGION {\n    LEFT_EDGE_X: " << double(r.leftEdgeX)
               << "\n    RIGHT_EDGE_X: " << double(r.rightEdgeX) << "\n    TOP_EDGE_Y: "
               << double(r.topEdgeY) << "\n    BOTTOM_EDGE_Y: " << double(r.bottomEdgeY) << "\n  }\n";
        os << "}\n";
    }
    return os.str();
}

using RtTest::CommaPunct;

// Writes the same calibration with the writer and with insertedLayout() on two streams set up
// alike, for several formats, and expects equal text. The streams differ only in who writes to
// them, so a mismatch points at a number the writer formats in its own way.
TEST_F(RhCalFileTest, NumbersAreWhatTheStreamWouldWriteInAnyFormat)
{
    RhCalFile_t cal;
    buildLayoutCalibration(cal);
    // Growing from 4 to 6 keeps the layout cameras, and the two new ones take the awkward values:
    // NaN and infinity, a negative zero, and edges that need an exponent in 6 digits, such as
    // 1.23457e+08.
    cal.setCameraCount(6);
    cal.extras[4].k = NAN;
    cal.extras[4].imageRegion = RtImageRegion(1e-5f, 123456789.0f, -0.0f, INFINITY);
    // More text than the writer hands over in one piece.
    for (int f = 0; f < 500; ++f)
        cal.frames[5].append(coefficients(std::sin(float(f)) * 1e4f, 1.0f / 7));
    // Fixed and scientific together select hexadecimal floating point; once insertedLayout() drops
    // the fixed flag, the coefficients come out scientific while the other values stay
    // hexadecimal. A precision of 0 counts as 1 digit in the default notation, so an edge of 430
    // becomes 4e+02.
    struct Format {
        std::ios::fmtflags flags;
        int precision;
        bool comma;
    } formats[] = {
        {std::ios::dec | std::ios::skipws, 6, false},
        {std::ios::fixed, 2, false},
        {std::ios::scientific | std::ios::uppercase, 3, false},
        {std::ios::fixed | std::ios::scientific, 6, false},
        {std::ios::showpos | std::ios::showpoint | std::ios::hex, 10, false},
        {std::ios::dec, 0, false},
        {std::ios::dec, 6, true},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.precision);
        std::ostringstream ours, theirs;
        for (std::ostringstream* os : {&ours, &theirs}) {
            os->flags(f.flags);
            os->precision(f.precision);
            // The locale owns the facet made here and deletes it with its last copy.
            if (f.comma)
                os->imbue(std::locale(std::locale::classic(), new CommaPunct));
        }
        cal.write(ours);
        EXPECT_EQ(ours.str(), insertedLayout(cal, theirs));
        // The writer may change the format while it works, but the caller has to find the stream
        // as it was.
        EXPECT_EQ(ours.flags(), f.flags);
        EXPECT_EQ(ours.precision(), f.precision);
    }
}

// A null indent or tag shows on the stream as badbit and not as a message. The text already out
// stays there.
TEST_F(RhCalFileTest, StepsWriteNothingForANullIndent)
{
    RhCalFile_t cal;
    cal.setCameraCount(1);
    cal.extras[0].k = 0.5f;
    std::ostringstream a, b, c, d;
    cal.writeDltBlock(a, 0, RtStr());
    cal.writeDistortion(b, 0, RtStr());
    cal.writeFloatEntry(c, "X", RtStr(), 1.0f);
    // Here the indent is valid and the tag is null, so the two spaces are out before the failure.
    cal.writeFloatEntry(d, nullptr, "  ", 1.0f);
    for (std::ostringstream* os : {&a, &b, &c})
        EXPECT_TRUE(os->bad() && os->str().empty());
    EXPECT_TRUE(d.bad());
    EXPECT_EQ(d.str(), "  ");
    // With K back at 0 and no distortion there is nothing to write, so the null indent is never
    // used and the stream stays good.
    cal.extras[0].k = 0.0f;
    std::ostringstream e;
    cal.writeDistortion(e, 0, RtStr());
    EXPECT_TRUE(e.good());
}

TEST_F(RhCalFileTest, WriteToPath)
{
    RhCalFile_t cal;
    buildLayoutCalibration(cal);
    std::string path = dir + "/out.cal";
    // The path starts out with other content, which has to be replaced entirely; a writer that
    // appended would fail the comparison with the data file.
    writeFile("out.cal", "old text that is longer than nothing at all\n");
    cal.write(path.c_str());
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    EXPECT_EQ(readFile(path), readFile(dataFile("layout.cal")));

    // The check before opening reports why and stops.
    std::string missing = dir + "/no/such/dir/x.cal";
    cal.write(missing.c_str());
    ASSERT_TRUE(RtGlobalStatus.newestIsError());
    EXPECT_EQ(globalMessages().front(), "File \"" + missing + "\" is unwritable.");
}

// On Linux /dev/full can be opened, but each write to it fails with ENOSPC. The error therefore
// appears only while the text is written or flushed, past any check made before opening, and has
// to be picked up there.
TEST_F(RhCalFileTest, FailedWriteIsReported)
{
    RhCalFile_t cal;
    buildLayoutCalibration(cal);
    cal.write("/dev/full");
    EXPECT_EQ(globalMessages(), (std::vector<std::string>{"Unable to write calibration file '/dev/full'.",
                                                          strerror(ENOSPC)}));
    EXPECT_TRUE(RtGlobalStatus.newestIsError());
}

// ---- Round trips ----

TEST_F(RhCalFileTest, RoundTripIsByteForByte)
{
    // Each of the six cameras covers another shape: K, full distortion, a region, many frames, one
    // frame with a region, and an empty name.
    RhCalFile_t cal;
    cal.setCameraCount(6);
    for (int i = 0; i < 6; ++i) {
        // The exponents run through -6, -3, 0, 3 and 6, so the coefficients range from below 1/64
        // up to nearly 64.
        for (int j = 0; j < 11; ++j)
            cal.dlt[j][i] = std::ldexp(std::sin(float(i * 11 + j + 1)), (j % 5) * 3 - 6);
        cal.extras[i].name.format("Camera %d", i + 1);
    }
    cal.extras[0].k = -1.2345678e-3f;
    cal.extras[1].distortion.radial1 = 1.0f / 7;
    cal.extras[1].distortion.radial3 = -3e-9f;
    cal.extras[1].distortion.tangential1 = 2e-4f;
    cal.extras[1].distortion.tangential2 = -1.1f;
    cal.extras[1].distortion.centerX = 255.5f;
    cal.extras[1].distortion.centerY = 257.25f;
    cal.extras[1].distortion.scaleX = 0.999f;
    cal.extras[2].imageRegion = RtImageRegion(1.0f / 3, 511.123456f, -2.5f, 439.9f);
    for (int f = 0; f < 100; ++f)
        cal.frames[3].append(coefficients(f * 0.01f, 1.0f / 9));
    cal.frames[4].append(coefficients(-5, 0.5f));
    cal.extras[4].imageRegion = RtImageRegion(0, 512, 0, 440);
    cal.extras[5].name = "";

    // Text is compared with text because some values lose digits on the first write; what was
    // already rounded has to print the same way again.
    std::string first = written(cal);
    std::string path = writeFile("round.cal", first);
    RhCalFile_t back;
    back.read(path.c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords()) << globalMessages().front();
    // The short forms (K, distortion, region) are written with 6 digits.
    EXPECT_EQ(back.extras[0].k, -0.00123457f);
    // Cameras 3 and 4 are left out because they have frames, so their own coefficients never
    // reached the file.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 11 && i != 3 && i != 4; ++j)
            EXPECT_EQ(back.dlt[j][i], cal.dlt[j][i]);
    EXPECT_EQ(back.frames[3].count, 100);
    EXPECT_EQ(back.frames[3][99][10], cal.frames[3][99][10]);
    EXPECT_EQ(written(back), first);

    // From here on the values are those the file can hold, so a second trip must return them
    // exactly, field by field.
    RhCalFile_t again;
    std::istringstream in(written(back));
    again.read(in);
    expectSameCalibration(back, again);
}

// The reading half of the layout check: with the writer compared to the same data file, an error
// made alike in both directions cannot cancel out.
TEST_F(RhCalFileTest, ReadsTheLayoutFile)
{
    RhCalFile_t expected;
    buildLayoutCalibration(expected);
    RhCalFile_t cal;
    cal.read(dataFile("layout.cal").c_str());
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    // Exact equality holds although the extra parameters are written with 6 digits, because short
    // values such as 0.001f and -2e-07f are the floats nearest to their own text.
    expectSameCalibration(cal, expected);
    EXPECT_TRUE(cal.extras[1].name == "");
    EXPECT_TRUE(cal.extras[2].name.isNull());
}

TEST_F(RhCalFileTest, HandEditedFile)
{
    // Comments, tabs, entries in any order, the one-line DLT form and a
    // last "}" without a line end.
    RhCalFile_t cal;
    cal.read(dataFile("handedited.cal").c_str());
    ASSERT_FALSE(RtGlobalStatus.hasRecords()) << globalMessages().front();
    ASSERT_EQ(cal.cameraCount, 2);
    EXPECT_EQ(std::string(cal.extras[0].name.c_str()), "front");
    EXPECT_EQ(cal.extras[0].imageRegion, RtImageRegion(10, 0, 0, 430));
    EXPECT_EQ(cal.extras[1].k, 0.25f);
    for (int j = 0; j < 11; ++j) {
        EXPECT_EQ(cal.dlt[j][0], j + 1);
        EXPECT_EQ(cal.dlt[j][1], -(j + 1));
    }
}

TEST_F(RhCalFileTest, OneLineDltReadsLikeTheBlock)
{
    RhCalFile_t line, block;
    const char* numbers = "1.5 -2e-3 3 4 5 6 7 8 9 10 11.25";
    readText(line, kHeader + "CAMERA {\n  DLT: " + numbers + "\n}\n");
    readText(block, kHeader + "CAMERA {\n" + dltBlock(numbers) + "}\n");
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    expectSameCalibration(line, block);
    // Two reads that both came back with zeros would also agree, so one value is checked against
    // the number in the text.
    EXPECT_EQ(line.dlt[1][0], -2e-3f);
    EXPECT_EQ(written(line), written(block));
}

// Cameras of every shape read from the text in place as the stream reads
// them (a zero byte sends the text to the stream): the plain cameras that
// are read straight from the text, and each thing that leaves a camera to
// the keyword reader.
TEST_F(RhCalFileTest, CamerasReadTheSameInPlaceAndFromTheStream)
{
    // Its coefficients run over two lines, and its name holds a colon and a trailing space; only
    // the first colon separates the tag, and the space is dropped, which leaves "cam: A".
    const std::string plain = "CAMERA {\n" + dltBlock("1.5 -2e-3 3\n    4 5 6 7 8 9 10 11.25") +
                              "  NAME: cam: A \n  K: 0.25\n  IMAGE_REGION {\n    LEFT_EDGE_X: 0.5\n"
                              "    BOTTOM_EDGE_Y: 439.75\n  }\n}\n";
    const std::string dlt = dltBlock(kElevenNumbers);
    // Whether an entry here is valid does not matter: for a faulty camera the two ways of reading
    // have to agree on the messages and on what was kept before the fault.
    const std::string cameras[] = {
        plain,
        "\n  CAMERA{  \n\t" + dlt + "\n  NAME:\n  DISTORTION {\n    RADIAL1: 2e-5\n\n    SCALE_Y: 2\n  }\n}  \n",
        "CAMERA {\n" + dlt + "  NAME: a\n  NAME: b\n  K: 1\n  K: 2\n" + dlt + "}",  // last line unended
        "CAMERA {\n" + dlt + "  K: 0.1\n  DISTORTION {\n    RADIAL1: 0.2\n  }\n}\n",
        "CAMERA {\n" + dltBlock("1 2 3") + "}\n",
        "CAMERA {\n" + dltBlock("1 2 3 4 5 6 7 8 9 10 11 12 x") + "}\n",
        "CAMERA {\n  DLT: " + std::string(kElevenNumbers) + "\n}\n",
        "CAMERA {\n" + dlt + "  K: x\n}\n",
        "CAMERA {\n" + dlt + "  NAME: a # b\n}\n",
        "CAMERA {\n" + dlt + "  NAME: a {\n}\n}\n",
        "CAMERA {\n" + dlt + "  NAME: a }\n}\n",
        "CAMERA {\n" + dlt + "  NAME: a\\\n  b\n}\n",
        "CAMERA {\r\n" + dlt + "  NAME: a\r\n}\r\n",
        "CAMERA {\n" + dlt + "  IMAGE_REGION {\n    LEFT_EDGE: 1\n  }\n}\n",
        "CAMERA {\n" + dlt + "  IMAGE_REGION {\n    LEFT_EDGE_X: one\n  }\n}\n",
        "CAMERA {\n" + dlt + "  DISTORTION {\n    RADIAL9: 1\n  }\n}\n",
        "CAMERA {\n" + dlt + "  FRAME {\n    FRAME_ID: 2\n  " + dlt + "  }\n}\n",
        "CAMERA {\n" + dlt + "  OTHER: 1\n}\n",
        "CAMERA {\n  FRAME {\n    FRAME_ID: 3\n  " + dlt + "  }\n  FRAME {\n    DLT: 2 2 2 2 2 2 2 2 2 2 2\n"
            "    FRAME_ID: 6 x\n  }\n  FRAME {\n    FRAME_ID: 7\n    DLT: 3 3 3 3 3 3 3 3 3 3 3\n  }\n}\n",
        "CAMERA {\n  FRAME {\n    FRAME_ID: 3\n  " + dlt + "  }\n  FRAME {\n    FRAME_ID: 2\n  " + dlt + "  }\n}\n",
        "CAMERA {\n  FRAME {\n    FRAME_ID: 3\n    FRAME_ID: 4\n  " + dlt + "  }\n}\n",
        "CAMERA {\n  FRAME {\n    FRAME_ID: 3\n  " + dlt + "  " + dlt + "  }\n}\n",
        "CAMERA {\n  FRAME {\n    FRAME_ID: 3\n  }\n}\n",
        "CAMERA {\n  FRAME {\n  " + dlt + "  }\n}\n",
        "CAMERA {\n  FRAME {\n    FRAME_ID: 0\n  " + dlt + "  }\n}\n",
        "CAMERA {\n  FRAME {\n    FRAME_ID: 1000001\n  " + dlt + "  }\n}\n",
        "CAMERA {\n  FRAME {\n    FRAME_ID: x\n  " + dlt + "  }\n}\n",
        "CAMERA {\n  FRAME {\n    FRAME_ID: 2\n    DLT: 1 2\n  }\n}\n",
        "CAMERA {\n  FRAME {\n    FRAME_ID: 2\n    NAME: a\n  " + dlt + "  }\n}\n",
        "CAMERA {\n" + dlt + "  JUNK\n}\n",
        "CAMERA {\n" + dlt + "  } x\n}\n",
        "CAMERA {\n" + dlt + "  NAME: \va\n}\n",
        "CAMERAS {\n" + dlt + "}\n",
        "CAMERA {\n" + dlt,  // unclosed
    };
    // A stream that cannot go back, so that a text holding a zero byte is
    // read from the text already read.
    struct Unseekable : std::streambuf {
        // std::streambuf answers a seek with failure unless it is overridden, which is all this
        // type needs. It reads from the caller's string without a copy, so the string has to
        // outlive it.
        explicit Unseekable(std::string& text) { setg(&text[0], &text[0], &text[0] + text.size()); }
    };
    enum From { Seekable, NotSeekable, File };
    // The text is taken by value because Unseekable needs characters it may point into as writable
    // and that live until the read is over. The status is cleared before and after, so the
    // messages handed out belong to this read alone.
    auto read = [&](std::string text, std::vector<std::string>& messages, From from = Seekable) {
        std::unique_ptr<RhCalFile_t> cal(new RhCalFile_t);
        RtGlobalStatus.clear();
        if (from == Seekable) {
            std::istringstream in(text);
            cal->read(in);
        } else if (from == NotSeekable) {
            Unseekable buf(text);
            std::istream in(&buf);
            cal->read(in);
        } else {
            // The file is opened here and read as a stream, not by path; the message that names
            // the path is thus absent, and the lists from the three sources can be compared
            // directly.
            RtInFile in(writeFile("in.cal", text).c_str(), &RtGlobalStatus);
            cal->read(in);
        }
        messages = globalMessages();
        RtGlobalStatus.clear();
        return cal;
    };
    for (const std::string& camera : cameras) {
        // Alone, the camera is both first and last. Between two plain ones it shows that the
        // reader finds its way back afterwards, and doubled it shows that camera numbers in
        // messages go on counting.
        for (const std::string& body : {camera, plain + camera + plain, camera + "\n" + camera}) {
            // The last line is always ended, so that the zero byte added below stands after it and
            // does not become part of the closing brace's line.
            const std::string text = kHeader + body + (body.back() == '\n' ? "" : "\n");
            std::vector<std::string> inPlaceMessages, streamMessages;
            const std::unique_ptr<RhCalFile_t> inPlace = read(text, inPlaceMessages);
            SCOPED_TRACE(body);
            for (From from : {Seekable, NotSeekable, File}) {
                SCOPED_TRACE(from);
                // Adding the character appends a real zero byte, which std::string and the streams
                // carry like any other. This call also fills streamMessages, so it has to come
                // before the comparison.
                const std::unique_ptr<RhCalFile_t> streamed = read(text + '\0', streamMessages, from);
                EXPECT_EQ(inPlaceMessages, streamMessages);
                expectSameCalibration(*inPlace, *streamed);
            }
        }
    }
    // The plain camera itself is read whole.
    std::vector<std::string> none;
    // Agreement alone would also hold if both ways failed alike, so one camera is checked against
    // the values in its text.
    const std::unique_ptr<RhCalFile_t> one = read(kHeader + plain, none);
    EXPECT_TRUE(none.empty());
    ASSERT_EQ(one->cameraCount, 1);
    EXPECT_EQ(one->dlt[10][0], 11.25f);
    EXPECT_EQ(std::string(one->extras[0].name.c_str()), "cam: A");
    EXPECT_EQ(one->extras[0].k, 0.25f);
    EXPECT_EQ(one->extras[0].imageRegion.bottomEdgeY, 439.75f);
}

// A first camera that never closes, 200 MB of zero bytes (a sparse file)
// or of indented lines, and 200 MB of small blocks (cameras of many frames,
// put together in memory for their comments): the file's text is held
// about once. Measured only without the address sanitizer, whose allocator
// keeps freed memory.
TEST_F(RhCalFileTest, LongFilesAreHeldOnce)
{
    if (RtTest::kAddressSanitizer)
        GTEST_SKIP() << "peaks of memory under the address sanitizer are its own";
    const size_t size = size_t(200) << 20;
    const long long mb = 1 << 20;
    // The file of head and then pieces made by piece(i) up to size.
    auto makeFile = [&](const char* name, const std::string& head,
                        const std::function<std::string(size_t)>& piece) {
        const std::string path = tmp.file(name);
        std::ofstream out(path, std::ios::binary);
        out << head;
        std::string chunk;
        size_t written = head.size();
        for (size_t i = 0; written < size; ++i) {
            chunk += piece(i);
            if (chunk.size() >= (1 << 20)) {
                out << chunk;
                written += chunk.size();
                chunk.clear();
            }
        }
        out << chunk;
        return path;
    };
    const std::string zeros = tmp.file("zeros.cal");
    RtTest::writeFile(zeros, kHeader + "CAMERA {\n");
    // Here truncate() makes the file longer; the bytes it adds read as zero.
    ASSERT_EQ(0, truncate(zeros.c_str(), off_t(size)));
    const std::string lines =
        makeFile("lines.cal", kHeader + "CAMERA {\n", [](size_t) { return "    0.123456789 0.5 1\n"; });
    const std::string camera = "CAMERA {\n  NAME: c\n";
    const size_t frames = 200000;
    // Numbers restart at 1 after 200000 frames, where the open camera is closed and the next
    // begins. A frame takes about 268 bytes, so 200 MB hold roughly 780000 of them in four
    // cameras, which stays below the million frames the reader allows.
    const std::string framed = makeFile("frames.cal", kHeader + camera, [&](size_t i) {
        const std::string id = std::to_string(i % frames + 1);
        std::string s = i > 0 && i % frames == 0 ? "}\n" + camera : "";
        s += "  FRAME {\n    # frame " + id + "\n    FRAME_ID: " + id + "\n    DLT {\n";
        for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
            s += "      0.123456789\n";
        return s + "    }\n  }\n";
    });
    // Closes the last camera, which makeFile() leaves open. The temporary stream is closed at the
    // end of the statement, so the file is complete before it is read.
    std::ofstream(framed, std::ios::binary | std::ios::app) << "}\n";
    auto unclosed = [](const std::string& path) {
        return "Unable to read calibration file '" + path + "'.\n" +
               "Hit end of file without reading '}' for tag CAMERA\n";
    };
    struct Case {
        const char* what;
        std::string path;
        std::string expected;
    } cases[] = {
        {"an unclosed camera of zero bytes", zeros, "0 cameras\n" + unclosed(zeros)},
        {"an unclosed camera of lines", lines, "0 cameras\n" + unclosed(lines)},
        {"cameras of many frames", framed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The camera count and the messages come back as one string, because a read that gave up
        // early would also use little memory and must not pass for a good one.
        const RtTest::PeakRun run = RtTest::peakMemoryOf([&] {
            RhCalFile_t cal;
            cal.read(c.path.c_str());
            std::string out = std::to_string(cal.cameraCount) + " cameras\n";
            for (const std::string& m : globalMessages())
                out += m + "\n";
            return out;
        });
        ASSERT_GT(run.peakBytes, 0);
        if (c.expected.empty()) {
            // The number of cameras depends on where the file reached its size, so only a lower
            // bound is asked. The string rebuilt from the number shows that no message followed
            // it.
            const int cameras = std::atoi(run.result.c_str());
            EXPECT_GE(cameras, 4);
            EXPECT_EQ(run.result, std::to_string(cameras) + " cameras\n");
        } else {
            EXPECT_EQ(run.result, c.expected);
        }
        // The bound lies between one and two copies: 200 MB of text with the data read from it
        // fits into 316 MB, a second copy of the text would not.
        EXPECT_LE(run.peakBytes, 300 * mb + 16 * mb) << run.peakBytes / mb << " MB";
    }
}

TEST_F(RhCalFileTest, LastEntryWithoutLineEndIsKept)
{
    // The input ends right after the last brace, after a comment behind it, or after a brace in a
    // file with carriage returns. In none of them may the second camera be lost.
    const std::string cameras[] = {
        kHeader + "CAMERA {\n  NAME: a\n}\nCAMERA {\n  NAME: b\n}",
        kHeader + "CAMERA {\n  NAME: a\n}\nCAMERA {\n  NAME: b\n} # end",
        kHeader + "CAMERA {\r\n  NAME: a\r\n}\r\nCAMERA {\r\n  NAME: b\r\n}",
    };
    for (const std::string& text : cameras) {
        RhCalFile_t cal;
        readText(cal, text);
        EXPECT_FALSE(RtGlobalStatus.hasRecords());
        ASSERT_EQ(cal.cameraCount, 2);
        EXPECT_EQ(std::string(cal.extras[1].name.c_str()), "b");
    }
    // The same inside a frame block that ends the input.
    RhCalFile_t cal;
    readText(cal, kHeader + "CAMERA {\n  FRAME {\n    FRAME_ID: 2\n    DLT: " + kElevenNumbers +
                      "\n  }\n}");
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    // The only frame is numbered 2, and the missing first one is filled in, which makes two.
    EXPECT_EQ(cal.frames[0].count, 2);
}

TEST_F(RhCalFileTest, NamesWithLineEndsStayReadable)
{
    RhCalFile_t cal;
    cal.setCameraCount(2);
    // Both names clash with the one-line form of an entry: the line feed would cut the NAME line
    // in two, and the final backslash would stand right before the line's end. They have to come
    // back unchanged, and writing them again has to give the same text.
    cal.extras[0].name = "two\nlines";
    cal.extras[1].name = "ends in \\";
    std::string text = written(cal);
    RhCalFile_t back;
    std::istringstream in(text);
    back.read(in);
    ASSERT_FALSE(RtGlobalStatus.hasRecords()) << globalMessages().front();
    ASSERT_EQ(back.cameraCount, 2);
    EXPECT_EQ(std::string(back.extras[0].name.c_str()), "two\nlines");
    EXPECT_EQ(std::string(back.extras[1].name.c_str()), "ends in \\");
    EXPECT_EQ(written(back), text);
}

// The block around a NAME line is scanned for nested blocks first: a name
// ending in "{" used to open one, so the saved file could not be read at all.
TEST_F(RhCalFileTest, NamesWithBracesStayReadable)
{
    // White space at the end of a name is not kept even when the name can be written, so "tab {"
    // comes back without its tab.
    struct Case {
        const char* name;
        const char* back;  // null: the name is left out
    } cases[] = {
        {"left {", "left {"},
        {"a\\{", "a\\{"},
        {"tab {\t", "tab {"},
        {"{ x }", "{ x }"},
        {"first {\nsecond {", "first {\nsecond {"},
        {"a { # b", nullptr},    // nothing escapes a comment after a brace
        {"cr {\rb", nullptr},    // a carriage return ends the line there
        {"cr\r}", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtGlobalStatus.clear();
        RhCalFile_t cal;
        cal.setCameraCount(2);
        cal.extras[0].name = c.name;
        // The second camera is the witness: a brace taken for a block would swallow it or shift
        // its entries, which its name and last coefficient would show.
        cal.extras[1].name = "next";
        cal.setCameraDlt(1, coefficients(1, 1));
        RhCalFile_t back;
        std::istringstream in(written(cal));
        back.read(in);
        // Only an error fails the case; a record of another kind is let pass, as some of these
        // names are left out of the file.
        ASSERT_FALSE(RtGlobalStatus.newestIsError()) << globalMessages().front();
        ASSERT_EQ(back.cameraCount, 2);
        if (c.back)
            EXPECT_EQ(std::string(back.extras[0].name.c_str()), c.back);
        else
            EXPECT_TRUE(back.extras[0].name.isNull());
        EXPECT_EQ(std::string(back.extras[1].name.c_str()), "next");
        EXPECT_EQ(back.dlt[10][1], 11.0f);
    }
}

// ---- Frames ----

TEST_F(RhCalFileTest, FrameNumbersFillGaps)
{
    // Builds a FRAME block whose coefficients count up from first, so a single number tells which
    // frame a row was copied from.
    auto frame = [](int id, int first) {
        std::ostringstream os;
        os << "  FRAME {\n    FRAME_ID: " << id << "\n    DLT {\n";
        for (int j = 0; j < 11; ++j)
            os << "      " << first + j << "\n";
        os << "    }\n  }\n";
        return os.str();
    };
    RhCalFile_t cal;
    // Only frames 2 and 5 are in the file. Frame 1 has nothing before it and takes the row of
    // frame 2; frames 3 and 4 repeat the last one given, again frame 2.
    readText(cal, kHeader + "CAMERA {\n" + frame(2, 100) + frame(5, 500) + "}\n");
    ASSERT_FALSE(RtGlobalStatus.hasRecords()) << globalMessages().front();
    ASSERT_EQ(cal.frames[0].count, 5);
    const float firstOf[5] = {100, 100, 100, 100, 500};
    for (int f = 0; f < 5; ++f)
        EXPECT_EQ(cal.frames[0][f][0], firstOf[f]) << f;
    EXPECT_EQ(cal.frames[0][4][10], 510);

    RtDArray<float> out;
    // An index past the end is answered with the last frame, here number 99 of 5.
    cal.frameDlt(out, 0, 99);
    EXPECT_EQ(out[0], 500);
    cal.frameDlt(out, 0, 1);
    EXPECT_EQ(out[0], 100);

    // With a single frame numbered 3, the two missing ones before it are copies of it.
    RhCalFile_t three;
    readText(three, kHeader + "CAMERA {\n" + frame(3, 7) + "}\n");
    ASSERT_EQ(three.frames[0].count, 3);
    EXPECT_EQ(three.frames[0][0][0], 7);
    EXPECT_EQ(three.frames[0][2][0], 7);

    // A camera may carry its own DLT and frames; both are kept.
    RhCalFile_t both;
    readText(both, kHeader + "CAMERA {\n" + dltBlock(kElevenNumbers) + frame(1, 50) + "}\n");
    EXPECT_EQ(both.dlt[0][0], 1);
    EXPECT_EQ(both.frames[0][0][0], 50);
}

// ---- Reader errors ----

TEST_F(RhCalFileTest, ReaderErrors)
{
    const std::string dlt = dltBlock(kElevenNumbers);
    const std::string frameDlt = dltBlock(kElevenNumbers, "    ");
    auto camera = [](const std::string& body) { return "CAMERA {\n" + body + "}\n"; };
    // Gives the pair of messages a faulty frame leaves: the context with the camera's number,
    // counted from 1, and then the cause.
    auto frameError = [](const char* message, int n = 1) {
        return std::vector<std::string>{"Error reading FRAME parameters in camera " +
                                            std::to_string(n) + ".",
                                        message};
    };
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> messages;  // newest first, without the path wrapper
    } cases[] = {
        {"empty file", "", {"Invalid calibration file header."}},
        {"other first character", "ryn Camera Calibration File\nv1.00\n",
         {"Invalid calibration file header."}},
        {"other format", "Ryn Graphic Model File\nv1.00\n",
         {"File is not a Ryn Camera Calibration File", "Invalid datafile header id."}},
        {"version", "Ryn Camera Calibration File\nv2.00\n",
         {"Unsupported datafile version 2.00. Application uses version 1.00."}},
        {"top-level keyword", kHeader + camera(dlt) + "CAMERAS {\n}\n",
         {"Invalid keyword \"CAMERAS\"."}},
        {"both K and DISTORTION",
         kHeader + camera(dlt + "  K: 0.1\n  DISTORTION {\n    RADIAL1: 0.2\n  }\n"),
         {"A camera cannot have both K and DISTORTION values\n"}},
        {"ten coefficients", kHeader + camera(dltBlock("1 2 3 4 5 6 7 8 9 10")),
         {"Error reading DLT parameters in camera 1."}},
        {"bad coefficient", kHeader + camera(dlt) + camera(dltBlock("1 2 3 4 5 x 7 8 9 10 11")),
         {"Error reading DLT parameters in camera 2."}},
        {"bad K", kHeader + camera("  K: abc\n"), {"Invalid K value in camera 1."}},
        {"infinite K", kHeader + camera("  K: inf\n"), {"Invalid K value in camera 1."}},
        {"bad distortion", kHeader + camera("  DISTORTION {\n    RADIAL1: x\n  }\n"),
         {"Error reading DISTORTION parameters in camera 1.", "Invalid RADIAL1 value."}},
        {"syntax error in distortion", kHeader + camera("  DISTORTION {\n    junk\n  }\n"),
         {"Error reading DISTORTION parameters in camera 1.",
          "No ':' or '{' following tag 'junk'."}},
        {"bad region", kHeader + camera("  IMAGE_REGION {\n    TOP_EDGE_Y: 1e99\n  }\n"),
         {"Error reading IMAGE_REGION parameters in camera 1.", "Invalid TOP_EDGE_Y value."}},
        {"no FRAME_ID", kHeader + camera("  FRAME {\n" + frameDlt + "  }\n"),
         frameError("No FRAME_ID specified.")},
        {"no frame DLT", kHeader + camera("  FRAME {\n    FRAME_ID: 1\n  }\n"),
         frameError("No DLT specified.")},
        {"frames out of order",
         kHeader + camera(dlt) +
             camera("  FRAME {\n    FRAME_ID: 3\n" + frameDlt + "  }\n  FRAME {\n    FRAME_ID: 3\n" +
                    frameDlt + "  }\n"),
         frameError("Camera frames must be in order.", 2)},
        {"FRAME_ID twice", kHeader + camera("  FRAME {\n    FRAME_ID: 1\n    FRAME_ID: 2\n  }\n"),
         frameError("FRAME_ID specified multiple times.")},
        {"FRAME_ID zero", kHeader + camera("  FRAME {\n    FRAME_ID: 0\n  }\n"),
         frameError("Invalid value for FRAME_ID.")},
        {"FRAME_ID huge", kHeader + camera("  FRAME {\n    FRAME_ID: 2000000000\n  }\n"),
         frameError("Invalid value for FRAME_ID.")},
        {"FRAME_ID not a number", kHeader + camera("  FRAME {\n    FRAME_ID: one\n  }\n"),
         {"Error reading FRAME parameters in camera 1.", "Error reading FRAME_ID.",
          "Invalid integer value."}},
        {"frame DLT twice",
         kHeader + camera("  FRAME {\n    FRAME_ID: 1\n" + frameDlt + frameDlt + "  }\n"),
         frameError("DLT specified multiple times.")},
        {"bad frame DLT",
         kHeader + camera("  FRAME {\n    FRAME_ID: 1\n" + dltBlock("1 2", "    ") + "  }\n"),
         frameError("Error reading DLT parameters in camera 1.")},
        {"unknown frame keyword",
         kHeader + camera("  FRAME {\n    FRAME_ID: 1\n    SPEED: 2\n  }\n"),
         frameError("Unknown keyword SPEED.")},
        {"unclosed camera", kHeader + "CAMERA {\n" + dlt,
         {"Hit end of file without reading '}' for tag CAMERA"}},
        {"not an entry", kHeader + camera("  just words\n"),
         {"No ':' or '{' following tag 'just words'."}},
        // Text from the file is never taken as a format.
        {"format characters", kHeader + "%s%n%d {\n}\n", {"Invalid keyword \"%s%n%d\"."}},
        {"format characters in a frame",
         kHeader + camera("  FRAME {\n    FRAME_ID: 1\n    %s%n: 1\n  }\n"),
         frameError("Unknown keyword %s%n.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtGlobalStatus.clear();
        RhCalFile_t cal;
        readText(cal, c.text);
        // Every case is read by path, so the message with the path is the newest and stands in
        // front of the case's own list.
        std::vector<std::string> expected{"Unable to read calibration file '" + dir + "/in.cal'."};
        expected.insert(expected.end(), c.messages.begin(), c.messages.end());
        EXPECT_EQ(globalMessages(), expected);
        EXPECT_EQ(globalWarnings(), 0);
        // The count stays 0 even when the fault lies in a later camera, as in "bad coefficient",
        // where the first camera is valid. A caller sees either the whole file or no cameras.
        EXPECT_EQ(cal.cameraCount, 0);
    }
}

// Gap filling makes a small file hold many frames; a million frames bound
// the calibration as a whole, not each camera (a 4 KB file of cameras at
// FRAME_ID 1000000 used to take gigabytes).
TEST_F(RhCalFileTest, FramesAreBoundedForTheWholeCalibration)
{
    const std::string frameDlt = dltBlock(kElevenNumbers, "    ");
    auto camera = [&](int id) {
        return "CAMERA {\n  FRAME {\n    FRAME_ID: " + std::to_string(id) + "\n" + frameDlt + "  }\n}\n";
    };
    RhCalFile_t cal;
    // Each number is below a million, but 600000 + 400001 is one too many for the calibration, so
    // the second camera is refused. The third is never reached.
    readText(cal, kHeader + camera(600000) + camera(400001) + camera(1));
    EXPECT_EQ(globalMessages(), (std::vector<std::string>{
                                    "Unable to read calibration file '" + dir + "/in.cal'.",
                                    "Error reading FRAME parameters in camera 2.",
                                    "Invalid value for FRAME_ID."}));
    // What was read before the error stays in the arrays, and the refused camera has not been
    // filled at all.
    EXPECT_EQ(cal.frames[0].count, 600000);
    EXPECT_EQ(cal.frames[1].count, 0);

    RtGlobalStatus.clear();
    RhCalFile_t within;
    // 600000 + 399999 + 1 is exactly a million, which is still allowed.
    readText(within, kHeader + camera(600000) + camera(399999) + camera(1));
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    EXPECT_EQ(within.cameraCount, 3);
    EXPECT_EQ(within.frames[1].count, 399999);
}

// A file that cannot be opened leaves this one message; the one that wraps reading errors is not
// added to it.
TEST_F(RhCalFileTest, CannotOpen)
{
    RhCalFile_t cal;
    std::string path = dir + "/missing.cal";
    cal.read(path.c_str());
    EXPECT_EQ(globalMessages(),
              std::vector<std::string>{"Cannot open calibration data file '" + path + "'."});
    EXPECT_TRUE(RtGlobalStatus.newestIsError());
}

TEST_F(RhCalFileTest, ExpectedCameraCount)
{
    const std::string cam = "CAMERA {\n" + dltBlock(kElevenNumbers) + "}\n";
    const std::string three = kHeader + cam + cam + cam;
    RhCalFile_t cal;
    // A count set before the read is a demand on the file, not a size left over. The mismatch is
    // an error, and the demanded count is still there afterwards.
    cal.cameraCount = 4;
    readText(cal, three);
    // Index 0 is the message with the path, so the cause is at index 1.
    EXPECT_EQ(globalMessages().at(1), "The calibration file contains 3 cameras, but 4 cameras were expected.");
    EXPECT_EQ(globalWarnings(), 0);
    EXPECT_EQ(cal.cameraCount, 4);

    RtGlobalStatus.clear();
    cal.cameraCount = 3;
    readText(cal, three);
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    EXPECT_EQ(cal.extras.count, 3);

    // Zero demands nothing: the file may hold any number of cameras, here four, and the count is
    // taken from it.
    cal.cameraCount = 0;
    readText(cal, three + cam);
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    EXPECT_EQ(cal.cameraCount, 4);
}

TEST_F(RhCalFileTest, UnknownEntriesAreWarnings)
{
    RhCalFile_t cal;
    // The two unknown entries act differently. LENS ends the reading of camera 1, so the NAME
    // before it is kept and the DLT after it is not. MIDDLE costs only its own line: the
    // RIGHT_EDGE_X that follows and the camera's NAME are still read.
    readText(cal, kHeader + "CAMERA {\n  NAME: a\n  LENS: wide\n" + dltBlock(kElevenNumbers) +
                      "}\nCAMERA {\n  IMAGE_REGION {\n    LEFT_EDGE_X: 3\n    MIDDLE: 1\n"
                      "    RIGHT_EDGE_X: 4\n  }\n  NAME: b\n}\n");
    EXPECT_FALSE(RtGlobalStatus.newestIsError());
    EXPECT_EQ(globalMessages(), (std::vector<std::string>{"Unknown keyword MIDDLE.",
                                                          "Unknown keyword \"LENS\" in camera 1."}));
    EXPECT_EQ(globalWarnings(), 2);
    ASSERT_EQ(cal.cameraCount, 2);
    EXPECT_EQ(std::string(cal.extras[0].name.c_str()), "a");
    EXPECT_EQ(cal.dlt[0][0], 0);  // after the unknown entry: skipped
    EXPECT_EQ(cal.extras[1].imageRegion, RtImageRegion(3, 4, 0, 0));
    EXPECT_EQ(std::string(cal.extras[1].name.c_str()), "b");

    // An unknown distortion entry only shows on standard error.
    RtGlobalStatus.clear();
    // Capture has to start before the read, as this message goes to standard error and leaves no
    // record to look at later.
    testing::internal::CaptureStderr();
    cal.cameraCount = 0;  // a read takes a preset count as the one required
    readText(cal, kHeader + "CAMERA {\n  DISTORTION {\n    WOBBLE: 1\n    RADIAL1: 0.5\n  }\n}\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown keyword WOBBLE\n");
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    EXPECT_EQ(cal.extras[0].distortion.radial1, 0.5f);

    // K with a DISTORTION block that only restates defaults is fine.
    cal.cameraCount = 0;
    readText(cal, kHeader + "CAMERA {\n  K: 0.1\n  DISTORTION {\n    CENTER_X: 256\n  }\n}\n");
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    EXPECT_EQ(cal.extras[0].k, 0.1f);
}

// ---- Access ----

TEST_F(RhCalFileTest, CameraAccess)
{
    RhCalFile_t cal;
    cal.setCameraCount(2);
    cal.setCameraDlt(1, coefficients(1, 1));
    cal.extras[1].name = "keep";
    cal.extras[1].k = 0.5f;
    // Growing keeps the cameras already there and gives the new one zero coefficients, a null name
    // and default distortion.
    cal.setCameraCount(3);
    EXPECT_EQ(cal.dlt[10][1], 11);
    EXPECT_EQ(cal.dlt[0][2], 0);
    EXPECT_TRUE(cal.extras[2].name.isNull());
    EXPECT_EQ(cal.extras[2].distortion, RtLensDistortion());
    EXPECT_FALSE(cal.isCalibrated(0));
    EXPECT_TRUE(cal.isCalibrated(1));
    EXPECT_FALSE(cal.hasAnyFrames());

    // Starts with two entries to show that the result replaces the array's content and is not
    // appended to it.
    RtDArray<float> out{7, 7};
    cal.cameraDlt(out, 1);
    ASSERT_EQ(out.count, 11);
    EXPECT_EQ(out[4], 5);
    cal.frameDlt(out, 1, 3);  // no frames: the camera's own coefficients
    EXPECT_EQ(out[4], 5);

    // A camera counts as calibrated as soon as a coefficient differs from 0, which NaN does. After
    // it is set back, a frame is enough, even one whose coefficients are all 0.
    cal.dlt[3][0] = NAN;
    EXPECT_TRUE(cal.isCalibrated(0));
    cal.dlt[3][0] = 0;
    cal.frames[0].append(coefficients(0, 0));
    EXPECT_TRUE(cal.isCalibrated(0));
    EXPECT_TRUE(cal.hasFrames(0));
    EXPECT_TRUE(cal.hasAnyFrames());

    // camera() hands out a copy: the frame added to it reaches camera 2 through setCamera() and
    // leaves camera 1, where it came from, without frames.
    RhCalFile_t::Camera c = cal.camera(1);
    c.frames.append(coefficients(9, 0));
    cal.setCamera(2, c);
    EXPECT_EQ(cal.dlt[10][2], 11);
    EXPECT_EQ(std::string(cal.extras[2].name.c_str()), "keep");
    EXPECT_EQ(cal.frames[2].count, 1);
    EXPECT_EQ(cal.frames[1].count, 0);  // the copy was deep

    // A reset takes away what a calibration computes, that is the coefficients, the full
    // distortion and the frames, and leaves K and the image region as they were.
    cal.extras[2].distortion.radial1 = 1;
    cal.extras[2].imageRegion = RtImageRegion(1, 2, 3, 4);
    cal.resetCamera(2);
    EXPECT_EQ(cal.dlt[10][2], 0);
    EXPECT_EQ(cal.extras[2].distortion, RtLensDistortion());
    EXPECT_EQ(cal.frames[2].count, 0);
    EXPECT_EQ(cal.extras[2].k, 0.5f);
    EXPECT_EQ(cal.extras[2].imageRegion, RtImageRegion(1, 2, 3, 4));

    // One array for each coefficient with one entry for each camera, the same order as in dlt:
    // all[4] is {4, 40, 400}, so camera 2 gets 400 as its coefficient 4.
    RtDArray<float> all[11];
    for (int j = 0; j < 11; ++j)
        all[j] = RtDArray<float>{float(j), float(10 * j), float(100 * j)};
    cal.setDltCoefficients(all);
    EXPECT_EQ(cal.dlt[4][2], 400);

    // Going down to no cameras also gives up the coefficient storage, so its data pointer is null
    // again.
    cal.setCameraCount(0);
    EXPECT_EQ(cal.extras.count, 0);
    EXPECT_EQ(cal.dlt[0].data, nullptr);
}

TEST_F(RhCalFileTest, HasDistortion)
{
    RhExtraParameters e;
    EXPECT_FALSE(e.hasDistortion());
    e.k = 1;  // K is not part of the full form
    EXPECT_FALSE(e.hasDistortion());
    // Member pointers let one loop set each field alone in a fresh object, so that a field missing
    // from the comparison in hasDistortion() is found. The value 3 is no field's default, and NaN
    // is unequal to any. A field added to RtLensDistortion has to be listed here as well.
    float RtLensDistortion::*fields[] = {
        &RtLensDistortion::radial1,     &RtLensDistortion::radial2, &RtLensDistortion::radial3,
        &RtLensDistortion::tangential1, &RtLensDistortion::tangential2,
        &RtLensDistortion::centerX,     &RtLensDistortion::centerY, &RtLensDistortion::scaleX,
        &RtLensDistortion::scaleY};
    for (auto field : fields) {
        RhExtraParameters d;
        d.distortion.*field = 3;
        EXPECT_TRUE(d.hasDistortion());
        d.distortion.*field = NAN;
        EXPECT_TRUE(d.hasDistortion());
    }
}

} // namespace
