/*
 * Tests the text header of a data file, an id line followed by a version line, in both directions.
 * Headers are written to string streams, or read from strings, from a file on disk and from a
 * stream buffer that never ends. The tests then compare the status messages and what is left in
 * the stream, since a successful read must stop exactly where the body begins. Some calls report
 * on RtGlobalStatus, which the tests share, so it is cleared before they rely on it.
 */
#include "base/RtDataFileHeader.h"

#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/RtTestSupport.h"

namespace {

const char kId[] = "Ryn Test Data File";

using RtTest::messages;

// Collects what the reader left behind. The inputs hold no NUL character, so getline runs to the
// end of the stream; a stream already at its end gives an empty string.
std::string rest(std::istream& is)
{
    std::string s;
    std::getline(is, s, '\0');
    return s;
}

// A start, then one character repeated without end (as /dev/zero would
// give).
class EndlessBuf : public std::streambuf {
public:
    // The read area points into start_, which is therefore served first. An empty start leaves an
    // area of no length, and the first read goes straight to underflow().
    EndlessBuf(const std::string& start, char repeated)
        : start_(start), block_(4096, repeated)
    {
        setg(&start_[0], &start_[0], &start_[0] + start_.size());
    }

protected:
    int_type underflow() override
    {
        // Goes back to the beginning of the same block each time it runs out, so end of file is
        // never reported. The first character is returned but not consumed, as underflow()
        // requires.
        setg(&block_[0], &block_[0], &block_[0] + block_.size());
        return traits_type::to_int_type(block_[0]);
    }

private:
    std::string start_;
    std::string block_;
};

} // namespace

TEST(RtDataFileHeaderTest, WriteUsesTwoDecimalsAndKeepsTheStreamFormat)
{
    std::ostringstream os;
    // These settings must survive the call: 0.5 afterwards prints as 5.00000e-01, while the
    // version still comes out as 1.30.
    os << std::scientific << std::setprecision(5);
    RtWriteDataFileHeader(os, kId, 1.3f);
    os << 0.5;
    EXPECT_EQ(std::string(kId) + "\nv1.30\n5.00000e-01", os.str());
}

TEST(RtDataFileHeaderTest, WriteWithoutIdFailsTheStream)
{
    std::ostringstream os;
    RtWriteDataFileHeader(os, nullptr, 1.0f);
    // Without an id not even the version line is written, and badbit tells the caller.
    EXPECT_TRUE(os.bad());
    EXPECT_EQ("", os.str());
}

TEST(RtDataFileHeaderTest, ReadChecksIdAndMajorVersion)
{
    const std::string longLine = std::string(kId) + std::string(100, 'x');
    // Just the major number is compared, so 1.99 passes for 1.3 while 0.99 and 2.00 fail for 1.00.
    // A bad id line gives two records, the cause and then "File is not a ...", which newest-first
    // order puts in front. Blank lines are skipped before the version but not before the id.
    struct Case {
        const char* name;
        std::string input;
        float version;
        std::vector<std::string> errors; // newest first
        std::string body;                // what follows on success
    } cases[] = {
        {"plain", std::string(kId) + "\nv1.00\nbody", 1.0f, {}, "body"},
        {"words after id", std::string(kId) + " version 3\nv1.00\nbody", 1.0f, {}, "body"},
        {"minor newer", std::string(kId) + "\nv1.99\nbody", 1.0f, {}, "body"},
        {"minor older", std::string(kId) + "\nv1.99\nbody", 1.3f, {}, "body"},
        {"long first line", longLine + "\nv1.00\nbody", 1.0f, {}, "body"},
        {"blank lines", std::string(kId) + "\n\n  \n v1.00 \nbody", 1.0f, {}, "body"},
        {"letter unchecked", std::string(kId) + "\nx1.50\nbody", 1.0f, {}, "body"},
        {"no line end", std::string(kId) + "\nv1.00", 1.0f, {}, ""},
        {"major newer", std::string(kId) + "\nv2.00\n", 1.0f,
         {"Unsupported datafile version 2.00. Application uses version 1.00."}, ""},
        {"major older", std::string(kId) + "\nv0.99\n", 1.0f,
         {"Unsupported datafile version 0.99. Application uses version 1.00."}, ""},
        {"version really read", std::string(kId) + "\nx1.50\n", 2.0f,
         {"Unsupported datafile version 1.50. Application uses version 2.00."}, ""},
        {"empty input", "", 1.0f,
         {std::string("File is not a ") + kId, "Unable to read data file header."}, ""},
        {"empty first line", std::string("\n") + kId + "\nv1.00\n", 1.0f,
         {std::string("File is not a ") + kId, "Unable to read data file header."}, ""},
        {"other format", "Ryn Other File\nv1.00\n", 1.0f,
         {std::string("File is not a ") + kId, "Invalid datafile header id."}, ""},
        {"id cut short", "Ryn Test\nv1.00\n", 1.0f,
         {std::string("File is not a ") + kId, "Invalid datafile header id."}, ""},
        {"letter only", std::string(kId) + "\nv\n", 1.0f,
         {"Unable to read data file version."}, ""},
        {"no version line", std::string(kId) + "\n", 1.0f,
         {"Unable to read data file version."}, ""},
        {"not a number", std::string(kId) + "\nvX\n", 1.0f,
         {"Unable to read data file version."}, ""},
    };
    for (const Case& c : cases) {
        std::istringstream is(c.input);
        RtStatus status;
        RtReadDataFileHeader(is, RtStr(kId), &status, c.version);
        EXPECT_EQ(c.errors, messages(status)) << c.name;
        for (const RtStatusRecord* r = status.newest(); r; r = r->older())
            EXPECT_TRUE(r->isError()) << c.name;
        if (c.errors.empty()) {
            EXPECT_EQ(c.body, rest(is)) << c.name;
        }
    }
}

TEST(RtDataFileHeaderTest, WrittenHeaderReadsBack)
{
    std::stringstream ss;
    RtWriteDataFileHeader(ss, kId, 1.3f);
    ss << "body\n";
    RtStatus status;
    RtReadDataFileHeader(ss, RtStr(kId), &status, 1.0f);
    EXPECT_FALSE(status.hasRecords());
    EXPECT_EQ("body\n", rest(ss));
}

TEST(RtDataFileHeaderTest, ReadsAFileFromDisk)
{
    std::ifstream in(RT_TEST_DATA_DIR "/header_v1_99.txt");
    ASSERT_TRUE(in.is_open());
    RtStatus status;
    RtReadDataFileHeader(in, RtStr(kId), &status, 1.0f);
    EXPECT_FALSE(status.hasRecords());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ("body line", line);
}

TEST(RtDataFileHeaderTest, NullStatusReportsOnTheGlobalChain)
{
    RtGlobalStatus.clear();
    std::istringstream is("");
    RtReadDataFileHeader(is, RtStr(kId), nullptr, 1.0f);
    // An empty stream gives the same two records as the "empty input" row above.
    EXPECT_EQ(2u, messages(RtGlobalStatus).size());
    RtGlobalStatus.clear();
}

// An endless line (blank lines, blanks, digits) used to keep the check
// reading for ever, and an endless number grew without bound.
TEST(RtDataFileHeaderTest, AnEndlessLineEndsTheCheck)
{
    const std::string head = std::string(kId) + "\n";
    // Endless newlines reach the limit too, so it also covers the blank lines skipped while
    // looking for the version.
    struct Case { std::string start; char repeated; } cases[] = {
        {head, ' '},
        {head, '\n'},
        {head + "v", '1'},
        {head + "v1.", '0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + c.repeated);
        EndlessBuf buf(c.start, c.repeated);
        std::istream is(&buf);
        RtStatus status;
        RtReadDataFileHeader(is, RtStr(kId), &status, 1.0f);
        EXPECT_EQ(std::vector<std::string>{"Data file header line is longer than 4096 characters."},
                  messages(status));
        // The stream is left failed, so a caller that goes on reading gets nothing.
        EXPECT_TRUE(is.fail());
    }

    // Just within the bound the header is read as before.
    std::string text = head + std::string(4000, '\n') + "v1.50\nbody";
    std::istringstream is(text);
    RtStatus status;
    RtReadDataFileHeader(is, RtStr(kId), &status, 1.0f);
    EXPECT_FALSE(status.hasRecords());
    EXPECT_EQ("body", rest(is));
}

TEST(RtDataFileHeaderTest, AnEndlessLineEndsTheDirectoryFileCheck)
{
    const char* id = "Korvo Studios Directory History File";
    // The limit message must stand alone, whether the endless part is the id line, the text after
    // the id, the digits or the blanks after a complete version.
    struct Case { std::string start; char repeated; } cases[] = {
        {"", 'x'},
        {std::string(id) + " and more", 'x'},
        {std::string(id) + "\nv", '1'},
        {std::string(id) + "\nv1.00", ' '},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + c.repeated);
        RtGlobalStatus.clear();
        EndlessBuf buf(c.start, c.repeated);
        std::istream is(&buf);
        EXPECT_FALSE(RtReadDirDataFileHeader(is, id, 1.0));
        EXPECT_EQ(std::vector<std::string>{"Data file header line is longer than 4096 characters."},
                  messages(RtGlobalStatus));
    }
    RtGlobalStatus.clear();
    // The lines have 3036 and 3005 characters, each below 4096 though their sum is not, so the
    // limit applies to each line separately.
    std::istringstream is(std::string(id) + std::string(3000, '-') + "\nv1.00" + std::string(3000, ' ') + "\nbody");
    EXPECT_TRUE(RtReadDirDataFileHeader(is, id, 1.0));
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    EXPECT_EQ("body", rest(is));
}
