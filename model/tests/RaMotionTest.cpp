/*
 * Checks how RaMotion reads, writes, edits and scans motions, mostly by building a small motion,
 * writing it to a string or a file, reading that back and comparing. The helpers at the top also
 * put binary files together byte by byte, so that expected bytes need not come from the writer
 * under test. Failures are judged by their messages: readers leave them in a global status that
 * chain() lists, cause first and outermost message last, while writers fill the RtStatus passed
 * in. Tests that provoke several errors clear the global status in between.
 */
#include "model/RaMotion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtTimecode.h"
#include "base/tests/RtTestSupport.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using Strings = std::vector<std::string>;

class RaMotionTest : public RaTest::StatusTest {};

RaFrame makeFrame(int id, std::vector<float> values)
{
    RaFrame f(id, int(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        f[int(i)] = values[i];
    return f;
}

// Also checks that the write succeeded and left no message, so it is meant for motions that must
// write without complaint; tests of failing writes call write with their own stream and status.
std::string written(const RaMotion& m)
{
    std::ostringstream os;
    RtStatus status;
    EXPECT_TRUE(m.write(os, &status));
    EXPECT_FALSE(status.hasRecords());
    return os.str();
}

bool readBack(RaMotion& m, const std::string& text)
{
    std::istringstream in(text);
    return m.read(in);
}

std::string big32(uint32_t v)
{
    // Shifting puts the high byte first whatever the byte order of the host: 0x32000000 becomes 32
    // 00 00 00.
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    // The length is passed because a plain C string would end at the first zero byte, and big32(8)
    // starts with three of them.
    return std::string(b, 4);
}

// A binary file from its parts: counts, stats and the raw frame records.
std::string binaryFile(int frames, int numVars, bool withTimecode, int recordSize,
                       const std::string& attributes, const std::string& records)
{
    // The stats block is one byte for the timecode flag, four for the record size, the attribute
    // text and a closing zero byte. Without attributes that makes 1 + 4 + 0 + 1 = 6 bytes, the 6
    // that the size tests add to the header.
    std::string stats = std::string(1, withTimecode ? '\1' : '\0') + big32(uint32_t(recordSize)) +
                        attributes + std::string(1, '\0');
    // Each block follows its length in bytes; the counts block holds two 4-byte numbers, hence the
    // fixed 8. The arguments are not checked, which lets the error tests ask for a negative record
    // size or too few records.
    return "Ryn System Variable File Binary\nv1.00\n" + big32(8) + big32(uint32_t(frames)) +
           big32(uint32_t(numVars)) + big32(uint32_t(stats.size())) + stats + records;
}

std::string floatBits(float f)
{
    // memcpy takes the bits of the float unchanged where a cast would convert the value: 2.0f
    // gives 40 00 00 00, not 00 00 00 02.
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return big32(bits);
}

// A motion of three frames with a master timecode on two, tags on one and
// two attributes.
RaMotion sampleMotion()
{
    // The ids 1, 2 and 7 leave a gap, so that ScanningFiles can ask for a missing id inside the
    // range.
    RaMotion m;
    RaFrame a = makeFrame(1, {0.5f, -1.25f, 3.0f});
    a.setTimecode("master", RtPackTimecode(1, 2, 3, 4, 30), 0.0f);
    // A fixed form with six decimals would turn 1e-7 into zero, so the text round trip fails if
    // the writer loses small numbers.
    RaFrame b = makeFrame(2, {1e-7f, 250.0f, -0.0f});
    // The quotes inside the value have to survive the text form, which itself puts tag values in
    // quotes.
    b.setTag("note", "said \"hi\"");
    RaFrame c = makeFrame(7, {1, 2, 3});
    c.setTimecode("master", RtPackTimecode(1, 2, 3, 5, 30), 0.0f);
    // On the last frame only, where reading does not restripe its fraction.
    c.setTimecode("take", RtPackTimecode(0, 0, 1, 2, 0), 0.0f);
    m.appendFrame(a);
    m.appendFrame(b);
    m.appendFrame(c);
    m.setFrameRate(30.0f);
    m.setAttribute("SUBJECT", "dancer");
    return m;
}

// The timecodes lose their rate in the text form; compare without it.
void expectSameFrames(const RaMotion& a, const RaMotion& b, bool keepsRate)
{
    // Asserted, not just expected, because the loops below index b by the counts of a. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.frames.count, b.frames.count);
    EXPECT_EQ(a.numVars, b.numVars);
    for (int i = 0; i < a.frames.count; ++i) {
        const RaFrame& x = *a.frames[i];
        const RaFrame& y = *b.frames[i];
        EXPECT_EQ(x.id, y.id);
        ASSERT_EQ(x.count, y.count);
        for (int v = 0; v < x.count; ++v)
            EXPECT_EQ(x[v].value, y[v].value) << "frame " << x.id << " value " << v;
        EXPECT_EQ(x.noMaster, y.noMaster);
        if (!x.noMaster) {
            EXPECT_EQ(RtCompareTimecodes(x.masterTimecode, y.masterTimecode), 0);
            // The packed value includes the rate, so it can be equal only after a binary round
            // trip; the comparison above has to hold for both forms.
            if (keepsRate) {
                EXPECT_EQ(x.masterTimecode, y.masterTimecode);
            }
        }
        EXPECT_TRUE(RtTagListsEqual(x.tags, y.tags)) << "frame " << x.id;
    }
    EXPECT_EQ(a.attributes, b.attributes);
}

TEST_F(RaMotionTest, OneFrameTextFormIsTheFileShape)
{
    RaMotion m;
    m.appendFrame(makeFrame(1, {0.0f, 0.25f}));
    EXPECT_EQ(written(m), "Ryn System Variable File\nv1.00\n1\n2\n"
                          " Results for frame 1   \n"
                          "    Value      #   Description\n"
                          "    0         1  \n"
                          "    0.25      2  \n");
}

TEST_F(RaMotionTest, EmptyMotionInBothForms)
{
    RaMotion m;
    EXPECT_EQ(written(m), "Ryn System Variable File\nv1.00\n0\n0\n");
    m.format = RaMotion::BinaryFormat;
    // Even without frames the writer stores a record size: 4 bytes of id, no values and 3 closing
    // bytes for a frame without timecode and tags, 7 in total.
    EXPECT_EQ(written(m), binaryFile(0, 0, false, 7, "", ""));

    RaMotion back;
    ASSERT_TRUE(readBack(back, written(m)));
    EXPECT_EQ(back.format, RaMotion::BinaryFormat);
    EXPECT_TRUE(back.isEmpty());
}

TEST_F(RaMotionTest, BinaryRecordSizes)
{
    // Three variables and a master timecode somewhere: 4 x 3 + 11 + 2; one
    // tag "a" = "bc" adds M + 1 = 6 bytes.
    RaMotion m;
    // Without any timecode or tag, three values would take 4 x 3 + 7 = 19 bytes. The master
    // timecode of this one frame raises the size to 25 for both records.
    RaFrame a = makeFrame(1, {1, 2, 3});
    a.setTimecode("master", RtPackTimecode(0, 0, 0, 1, 24), 0.0f);
    m.appendFrame(a);
    m.appendFrame(makeFrame(2, {4, 5, 6}));
    m.format = RaMotion::BinaryFormat;
    std::string file = written(m);
    // The 12 is the counts block with its length, the 4 is the length of the stats block and the 6
    // the stats without attributes.
    const size_t header = std::string("Ryn System Variable File Binary\nv1.00\n").size() + 12 + 4 + 6;
    EXPECT_EQ(file.size(), header + 2 * 25);
    // The frame without timecode: presence byte 0, values from offset 5.
    const std::string second = file.substr(header + 25);
    // The presence byte is here because another frame has a timecode. In a file flagged as having
    // none, the values follow the id directly, as in record1 of BinaryBodyErrors.
    EXPECT_EQ(second.substr(0, 5), big32(2) + std::string(1, '\0'));
    EXPECT_EQ(second.substr(5, 4), floatBits(4.0f));

    // Only the second frame gets the tag, but both records grow from 25 to 31 bytes, since one
    // record size applies to the whole file.
    m.frames[1]->setTag("a", "bc");
    file = written(m);
    EXPECT_EQ(file.size(), header + 2 * 31);
}

TEST_F(RaMotionTest, RoundTripsInBothForms)
{
    const RaMotion m = sampleMotion();
    RaMotion text;
    ASSERT_TRUE(readBack(text, written(m))) << testing::PrintToString(chain());
    EXPECT_EQ(text.format, RaMotion::TextFormat);
    expectSameFrames(m, text, false);
    EXPECT_EQ(RtTest::show(text.attribute("FRAME_RATE")), "30.000000");

    RaMotion binary(m);
    binary.format = RaMotion::BinaryFormat;
    const std::string bytes = written(binary);
    EXPECT_NE(bytes.find("FRAME_RATE:30.000000\nSUBJECT:dancer\n"), std::string::npos);
    RaMotion back;
    ASSERT_TRUE(readBack(back, bytes)) << testing::PrintToString(chain());
    EXPECT_EQ(back.format, RaMotion::BinaryFormat);
    expectSameFrames(m, back, true);
    EXPECT_TRUE(back == binary);
    EXPECT_TRUE(chain().empty());
}

TEST_F(RaMotionTest, AttributesAfterTheFrames)
{
    const std::string frames = "1\n1\n Results for frame 1\n    Value      #   Description\n    2 1\n";
    const std::string head = "Ryn System Variable File\nv1.00\n";
    RaMotion m;
    // The last entry counts without a line break.
    ASSERT_TRUE(readBack(m, head + frames + "# rates\nFRAME_RATE: 30.000000\nTIMECODE_RATE: 24"));
    float rate = 0;
    EXPECT_TRUE(m.frameRate(rate));
    EXPECT_EQ(rate, 30.0f);
    EXPECT_TRUE(m.timecodeRate(rate));
    EXPECT_EQ(rate, 24.0f);

    // A malformed entry leaves no attributes and its message; the frames stay.
    EXPECT_FALSE(readBack(m, head + frames + "FRAME_RATE 30\n"));
    // The attributes of the first read are gone too. A bad frame does the reverse: it empties the
    // frames and keeps the attributes, see TextBodyErrorsLeaveNoFrames.
    EXPECT_TRUE(m.attributes.empty());
    EXPECT_EQ(m.frames.count, 1);
    EXPECT_EQ(chain(), Strings{"No ':' or '{' following tag 'FRAME_RATE 30'."});
}

TEST_F(RaMotionTest, RateAttributes)
{
    RaMotion m;
    float rate = -1;
    EXPECT_FALSE(m.frameRate(rate));
    m.setFrameRate(29.97f);
    // The float nearest to 29.97 lies just below it, so six decimals show 29.969999.
    EXPECT_EQ(RtTest::show(m.attribute("FRAME_RATE")), "29.969999");
    // Zero is treated differently by the two setters: setFrameRate(0) removes the attribute, while
    // setTimecodeRate(0) stores "0.000000", which timecodeRate then reports as no rate.
    m.setFrameRate(0.0f);
    EXPECT_EQ(m.attributes.count(RtStr("FRAME_RATE")), 0u);
    EXPECT_EQ(RtTest::show(m.attribute("FRAME_RATE")), "");
    m.setTimecodeRate(0.0f);
    EXPECT_EQ(RtTest::show(m.attribute("TIMECODE_RATE")), "0.000000");
    EXPECT_FALSE(m.timecodeRate(rate));
    EXPECT_EQ(rate, 0.0f);
    // Text after the number makes the rate unreadable, although it starts with a valid one; a tiny
    // but positive rate such as 0.001 is accepted.
    m.setAttribute("FRAME_RATE", "30 fps");
    EXPECT_FALSE(m.frameRate(rate));
    m.setAttribute("FRAME_RATE", "0.001");
    EXPECT_TRUE(m.frameRate(rate));
    m.clearFrameRate();
    m.clearTimecodeRate();
    EXPECT_TRUE(m.attributes.empty());
}

TEST_F(RaMotionTest, HeaderVersions)
{
    const std::string body = "0\n0\n";
    RaMotion m;
    EXPECT_TRUE(readBack(m, "Ryn System Variable File\nv1.50\n" + body));
    EXPECT_FALSE(readBack(m, "Ryn System Variable File\nv2.00\n" + body));
    EXPECT_EQ(chain(), (Strings{"Unsupported datafile version 2.00.  Application uses version 1.00.",
                                "Unable to validate datafile header.",
                                "Not a valid Ryn System Variable File."}));
    RtGlobalStatus.clear();
    // The id line must match to its end, so one more character is refused. Prediction files are
    // looser: in PredictionFiles more text follows the expected words.
    EXPECT_FALSE(readBack(m, "Ryn System Variable File!\nv1.00\n" + body));
    EXPECT_EQ(chain().front(), "Invalid datafile header id.");
    RtGlobalStatus.clear();
    // A line of 81 characters fails while it is being read, before the id is compared, hence the
    // other message.
    EXPECT_FALSE(readBack(m, std::string(81, 'R') + "\nv1.00\n" + body));
    EXPECT_EQ(chain().front(), "Error reading file.");
}

TEST_F(RaMotionTest, TextBodyErrorsLeaveNoFrames)
{
    // Each generated frame holds one variable, so a body whose second line announces two runs out
    // of values.
    auto frame = [](int id) {
        return " Results for frame " + std::to_string(id) + "\n    Value      #   Description\n    1 1\n";
    };
    const std::string head = "Ryn System Variable File\nv1.00\n";
    // The last message tells how far the reader got: "first frame" when none was complete,
    // otherwise the id of the last good one. In the "x" case the failed stream makes the second
    // number unreadable too, hence two messages.
    const struct {
        // Ids must rise strictly in a file: 1, 3, 2 is refused at 2, and 4, 4 as a duplicate,
        // although insertFrame accepts equal ids in memory.
        std::string body;
        Strings messages;
    } cases[] = {
        {"3\n1\n" + frame(1) + frame(3) + frame(2), {"Frame 2 comes after frame 3."}},
        {"2\n1\n" + frame(4) + frame(4), {"Duplicate frame #4 in file."}},
        {"2\n1\n" + frame(1), {"Error reading file.", "Unable to read frame.  Last successfully read frame was 1."}},
        {"x\n1\n", {"Unable to read number of frames.", "Unable to read number of variables."}},
        {"-1\n1\n", {"Invalid frame count"}},
        {"1\n-1\n", {"Invalid number of system variables -1."}},
        {"1\n2\n" + frame(1), {"Error reading file", "Unable to the read system variable after system variable id 1.",
                               "Unable to read first frame."}},
        // A count of frames the file does not hold ends at its end.
        {"2000000000\n1\n" + frame(1), {"Error reading file.", "Unable to read frame.  Last successfully read frame was 1."}},
    };
    for (const auto& c : cases) {
        RtGlobalStatus.clear();
        // The read starts from a filled motion to show what a failure does to the old contents:
        // the three frames and the variable count go, the attributes stay as they were.
        RaMotion m = sampleMotion();
        const RaMotionAttributes before = m.attributes;
        EXPECT_FALSE(readBack(m, head + c.body)) << c.body;
        EXPECT_TRUE(m.isEmpty()) << c.body;
        EXPECT_EQ(m.numVars, 0) << c.body;
        EXPECT_EQ(m.attributes, before) << c.body;
        EXPECT_EQ(chain(), c.messages) << c.body;
    }
}

TEST_F(RaMotionTest, BinaryBodyErrors)
{
    const std::string head = "Ryn System Variable File Binary\nv1.00\n";
    // A complete record of 11 bytes: id 1, the value 2.0 and the three closing bytes of a frame
    // without timecode and tags. The length 3 keeps the zero bytes of the literal in the string.
    const std::string record1 = big32(1) + floatBits(2.0f) + std::string("\0\1\0", 3);
    // The table follows the order of reading: counts, stats, records. A length beyond the data
    // fails as a whole, and a block too short for its numbers fails at the first that does not
    // fit: 2 bytes hold no frame count, 6 bytes hold one but leave only 2 for the variable count.
    const struct {
        std::string file;
        Strings messages;
        // The counts are taken over before the extra stats are read, so a failure there leaves the
        // 1 from the file. A bad counts block or a bad frame leaves 0.
        int numVars;   // after the failure
    } cases[] = {
        {head + big32(8) + big32(1), {"Error reading 8 bytes.", "Unexpected end of file.", "Unable to read stats."}, 0},
        {head, {"Unexpected end of file.", "Unable to read stats."}, 0},
        {head + big32(2) + "ab", {"Unable to read number of frames.", "Unable to read stats."}, 0},
        {head + big32(6) + big32(1) + "ab", {"Unable to read number of system variables.", "Unable to read stats."}, 0},
        {head + big32(8) + big32(uint32_t(-1)) + big32(1), {"Invalid frame count", "Unable to read stats."}, 0},
        // Records of so many variables would not have a size.
        {binaryFile(0, 0x32000000, false, 7, "", ""), {"Invalid number of system variables 838860800.", "Unable to read stats."}, 0},
        {head + big32(0x80000000u), {"Invalid record length 2147483648.", "Unexpected end of file.", "Unable to read stats."}, 0},
        {head + big32(8) + big32(1) + big32(1) + big32(0), {"Unable to read existence of timecode.", "Unable to read extra stats."}, 1},
        {head + big32(8) + big32(1) + big32(1) + big32(3) + "abc", {"Unable to read frame size.", "Unable to read extra stats."}, 1},
        {binaryFile(1, 1, false, -4, "", ""), {"Invalid frame size -4.", "Unable to read extra stats."}, 1},
        {binaryFile(2, 1, false, 11, "", record1), {"Error reading 11 bytes.", "Unable to read frame.  Last successfully read frame was 1."}, 0},
        {binaryFile(1, 1, false, 11, "", big32(0) + floatBits(1) + std::string("\0\1\0", 3)),
         {"Invalid frame id 0.", "Unable to read first frame."}, 0},
        {binaryFile(1, 1, false, 11, "A B\n", record1), {"No ':' or '{' following tag 'A B'.", "Unable to read extra stats."}, 1},
    };
    for (const auto& c : cases) {
        RtGlobalStatus.clear();
        RaMotion m;
        EXPECT_FALSE(readBack(m, c.file)) << testing::PrintToString(c.messages);
        EXPECT_EQ(chain(), c.messages);
        EXPECT_TRUE(m.isEmpty());
        EXPECT_EQ(m.numVars, c.numVars) << testing::PrintToString(c.messages);
    }

    // A record size that claims more than the file holds costs nothing.
    RtGlobalStatus.clear();
    RaMotion m;
    EXPECT_FALSE(readBack(m, binaryFile(1, 1, false, 2000000000, "", record1)));
    EXPECT_EQ(chain().front(), "Error reading 2000000000 bytes.");
}

TEST_F(RaMotionTest, WriterReportsFramesTheEncoderRefuses)
{
    // More than 255 tags, or a tag block over 65,535 bytes: the frame is
    // refused whole after a frame that fits.
    for (int which = 0; which < 2; ++which) {
        RtGlobalStatus.clear();
        RaMotion m;
        m.format = RaMotion::BinaryFormat;
        m.appendFrame(makeFrame(1, {1}));
        RaFrame f = makeFrame(2, {2});
        if (which == 0) {
            for (int t = 0; t < 256; ++t)
                f.setTag(RtStr(("t" + std::to_string(t)).c_str()), "v");
        } else {
            f.setTag("a", RtStr(std::string(30000, 'y').c_str()));
            f.setTag("b", RtStr(std::string(40000, 'z').c_str()));
        }
        m.appendFrame(f);
        std::ostringstream os;
        RtStatus status;
        EXPECT_FALSE(m.write(os, &status));
        EXPECT_EQ(RtTest::messages(status), Strings{"Unable to write frame 2."});
        EXPECT_TRUE(os.fail());
        // The expected size counts one record, that of frame 1. It is as large as the tags of
        // frame 2 demand, because the record size goes into the stats ahead of the first frame.
        // Each tag costs its two lengths and 2 more bytes: the two long values make 30003 + 40003
        // = 70006, over the limit of 65,535.
        int64_t tagBytes = 0;
        for (RtDLListReadCursor c(*f.tags); c.isValid(); c.next()) {
            const RtTagValue& e = *static_cast<const RtTagValue*>(c.data());
            tagBytes += e.tag.length() + e.value.length() + 2;
        }
        const size_t record = size_t(4 + 5 + tagBytes + 3);
        EXPECT_EQ(os.str().size(), std::string("Ryn System Variable File Binary\nv1.00\n").size() + 12 + 10 + record);
        EXPECT_TRUE(chain().empty());
    }
}

TEST_F(RaMotionTest, BinaryWriterRefusesRecordsWithoutASize)
{
    RaMotion m;
    m.format = RaMotion::BinaryFormat;
    // Only the count is set and no frame exists, so the test needs no memory for values. At 4
    // bytes each, 838860800 variables would take 3355443200 bytes, more than the 2147483647 a
    // signed 32-bit size can hold.
    m.numVars = 0x32000000;
    std::ostringstream os;
    RtStatus status;
    EXPECT_FALSE(m.write(os, &status));
    EXPECT_EQ(RtTest::messages(status), Strings{"Too many system variables (838860800) for the binary form."});
    EXPECT_TRUE(os.fail());
}

TEST_F(RaMotionTest, TextWriterMessagesOnAFailingStream)
{
    RaMotion m = sampleMotion();
    const size_t total = written(m).size();
    Strings seen;
    // Each round lets the stream take one byte more, so the failure moves through the write steps
    // and each of them gets to report its message.
    for (size_t limit = 0; limit < total; ++limit) {
        RaTest::LimitedStream out(limit);
        RtStatus status;
        EXPECT_FALSE(m.write(out, &status) && out.good()) << limit;
        for (const std::string& s : RtTest::recorded(status))
            if (std::find(seen.begin(), seen.end(), s) == seen.end())
                seen.push_back(s);
    }
    for (const char* expected : {"Unable to write data file id.", "Unable to write data file version.",
                                 "Unable to write number of frames.", "Unable to write number of system variables.",
                                 "Unable to write frame.", "Unable to write frame number."})
        EXPECT_NE(std::find(seen.begin(), seen.end(), expected), seen.end()) << expected;
}

TEST_F(RaMotionTest, FramesInOrder)
{
    RaMotion m(2, 3);
    ASSERT_EQ(m.frames.count, 3);
    EXPECT_EQ(m.frames[2]->id, 3);
    EXPECT_EQ(m.frames[2]->count, 2);
    EXPECT_EQ(m.findFrame(2), m.frames[1]);
    EXPECT_EQ(m.findFrame(4), nullptr);

    m.insertFrame(makeFrame(2, {9, 9}));   // after the frame of equal id
    m.insertFrame(makeFrame(0, {8, 8}));
    m.insertFrame(makeFrame(10, {7, 7}));
    std::vector<float> firsts;
    std::vector<int> ids;
    for (int i = 0; i < m.frames.count; ++i) {
        ids.push_back(m.frames[i]->id);
        firsts.push_back((*m.frames[i])[0]);
    }
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 2, 3, 10}));
    EXPECT_EQ(firsts, (std::vector<float>{8, 0, 0, 9, 0, 7}));

    m.setNumVars(4);
    EXPECT_EQ(m.numVars, 4);
    EXPECT_EQ(m.frames[5]->count, 4);

    RaMotion copy;
    copy = m;
    EXPECT_TRUE(copy == m);
    // The copy must own its frames; if they were shared, the change would show in m as well and
    // the two would still be equal.
    copy.frames[0]->setAllValues(1);
    EXPECT_FALSE(copy == m);
    m.clear();
    EXPECT_TRUE(m.isEmpty());
    EXPECT_EQ(m.numVars, 0);

    RaMotion first;
    first.insertFrame(makeFrame(5, {1, 2, 3}));
    EXPECT_EQ(first.numVars, 3);
}

TEST_F(RaMotionTest, TimecodePresence)
{
    RaMotion m = sampleMotion();
    EXPECT_TRUE(m.hasTimecode("master"));
    EXPECT_TRUE(m.hasTimecode("take"));
    EXPECT_FALSE(m.hasTimecode("other"));
    // Frame 2 never had a master timecode, so clearing the outer two frames removes the last one,
    // and hasTimecode has to notice.
    m.frames[0]->clearTimecode("master");
    m.frames[2]->clearTimecode("master");
    EXPECT_FALSE(m.hasTimecode("master"));
}

TEST_F(RaMotionTest, RestripedFractions)
{
    // Thirty frames, ten on each of three timecodes: the first run may have
    // begun earlier and the last may go on, so only the middle one counts.
    RaMotion m;
    for (int i = 0; i < 30; ++i) {
        RaFrame f = makeFrame(i + 1, {0});
        f.setTimecode("master", RtPackTimecode(0, 0, 1, i / 10, 30), 0.0f);
        f.setTimecode("take", RtPackTimecode(0, 0, 1, i / 10, 30), 0.0f);
        m.appendFrame(f);
    }
    // The middle run shows ten frames to a timecode, so the frame at place k of its run gets (k +
    // 0.5) / 10: 0.05, 0.15 and so on up to 0.95. The same count is applied to the first and the
    // last run.
    m.restripeFractions();
    for (int i = 0; i < 30; ++i) {
        EXPECT_NEAR(m.frames[i]->masterFraction, 0.05f + 0.1f * float(i % 10), 1e-5f) << i;
        EXPECT_NEAR(m.frames[i]->timecodeFraction("take"), 0.05f + 0.1f * float(i % 10), 1e-4f) << i;
    }

    // Two runs only: nothing is counted and the fractions stay.
    RaMotion two;
    for (int i = 0; i < 20; ++i) {
        RaFrame f = makeFrame(i + 1, {0});
        f.setTimecode("master", RtPackTimecode(0, 0, 1, i / 10, 30), 0.375f);
        two.appendFrame(f);
    }
    two.restripeFractions();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(two.frames[i]->masterFraction, 0.375f);

    // Read from a file, the fractions are rebuilt.
    RaMotion back;
    ASSERT_TRUE(readBack(back, written(m)));
    // Index 13 is the fourth frame of the second run, so k is 3 and the fraction (3 + 0.5) / 10 =
    // 0.35.
    EXPECT_NEAR(back.frames[13]->masterFraction, 0.35f, 1e-5f);
}

TEST_F(RaMotionTest, PredictionFiles)
{
    // Prediction files have no count lines. This frame ends with the file, without a line break,
    // and the variable count comes from the values found.
    const std::string frame = " Results for frame 12 00:00:01:02\n:a \"b\"\n    1.5 1\n    -2 2\n    4 3";
    RaMotion m;
    std::istringstream in("Ryn System Variable Prediction File, from the tracker\nv1.00\n" + frame);
    ASSERT_TRUE(m.readPrediction(in)) << testing::PrintToString(chain());
    ASSERT_EQ(m.frames.count, 1);
    EXPECT_EQ(m.numVars, 3);
    EXPECT_EQ(m.frames[0]->id, 12);
    EXPECT_EQ((*m.frames[0])[2].value, 4.0f);
    // The timecode and the tag line of the input are passed over, not stored.
    EXPECT_TRUE(m.frames[0]->noMaster);
    EXPECT_EQ(m.frames[0]->tags, nullptr);

    std::istringstream bad("Ryn System Variable File\nv1.00\n" + frame);
    EXPECT_FALSE(m.readPrediction(bad));
    EXPECT_EQ(chain(), (Strings{"Invalid datafile header id.", "Unable to validate datafile header.",
                                "Not a valid Ryn System Variable Prediction File."}));
    RtGlobalStatus.clear();
    std::istringstream noFrame("Ryn System Variable Prediction File\nv1.00\n Results for frame x\n");
    EXPECT_FALSE(m.readPrediction(noFrame));
    EXPECT_EQ(chain(), (Strings{"Error reading file.", "Unable to read frame."}));
    EXPECT_TRUE(m.isEmpty());
}

TEST_F(RaMotionTest, CancelStopsTheReadAfterTwentyFrames)
{
    RaMotion m(1, 45);
    const std::string text = written(m);
    int polls = 0;
    // The callback returns true on its second call, so the first poll lets the read go on and the
    // second stops it.
    RtSetCancelCallback([](void* data) { return ++*static_cast<int*>(data) == 2; }, &polls);
    RaMotion back;
    EXPECT_FALSE(readBack(back, text));
    // The callback must be removed before polls goes out of scope, because it is handed that
    // address and later tests read files too.
    RtSetCancelCallback(nullptr, nullptr);
    EXPECT_EQ(polls, 2);
    EXPECT_EQ(chain(), Strings{"Canceled."});
    EXPECT_TRUE(back.isEmpty());
}

TEST_F(RaMotionTest, FramesListing)
{
    RaMotion m;
    m.appendFrame(makeFrame(1, {1}));
    m.appendFrame(makeFrame(2, {}));
    std::ostringstream os;
    RaWriteFramesText(os, m);
    EXPECT_EQ(os.str(), " Results for frame    1\n    Value      #   Description\n            1   1\n\n"
                        " Results for frame    2\n    Value      #   Description\n\n");
}

// ---- files ----

class RaMotionFileTest : public RaMotionTest {
protected:
    std::string path(const std::string& name) const { return dir.file(name); }
    RtTest::TempDir dir{"ramotion"};
};

TEST_F(RaMotionFileTest, SaveAndLoadPlainAndCompressed)
{
    const RaMotion m = sampleMotion();
    for (const char* name : {"m.bmo", "m.bmo.gz", "m.bmo.Z"}) {
        for (int format : {RaMotion::TextFormat, RaMotion::BinaryFormat}) {
            RtGlobalStatus.clear();
            RaMotion out(m);
            out.format = format;
            RtStatus status;
            ASSERT_TRUE(out.save(path(name).c_str(), &status)) << name << testing::PrintToString(RtTest::recorded(status));
            // The file is complete when save returns.
            RaMotion back;
            ASSERT_TRUE(back.load(path(name).c_str())) << name << testing::PrintToString(chain());
            EXPECT_EQ(back.format, format);
            expectSameFrames(m, back, format == RaMotion::BinaryFormat);
            float version = 0;
            int found = 0;
            EXPECT_TRUE(RaReadMotionFileHeader(path(name).c_str(), version, found)) << name;
            EXPECT_EQ(found, format);
            EXPECT_EQ(version, 1.0f);
        }
    }
    // A compressed variant is found under the plain name.
    RaMotion back;
    // The deletion is asserted, because with the plain file still there the load would succeed
    // without looking for a compressed one.
    ASSERT_TRUE(unlink(path("m.bmo").c_str()) == 0);
    EXPECT_TRUE(back.load(path("m.bmo").c_str())) << testing::PrintToString(chain());
}

TEST_F(RaMotionFileTest, SaveFailures)
{
    const RaMotion m = sampleMotion();
    // A full disk shows when the text is flushed.
    if (access("/dev/full", W_OK) == 0) {
        // /dev/full can be opened, but writes to it fail for lack of space; where the device does
        // not exist, this part is skipped.
        RtStatus status;
        EXPECT_FALSE(m.save("/dev/full", &status));
        EXPECT_EQ(RtTest::messages(status).front(), "Unable to save file \"/dev/full\".");
    }
    RtStatus status;
    EXPECT_FALSE(m.save(path("no/such/dir/m.bmo").c_str(), &status));
    EXPECT_EQ(RtTest::messages(status).front(),
              "File \"" + path("no/such/dir/m.bmo") + "\" is unwritable.");
}

TEST_F(RaMotionFileTest, AFailedSaveKeepsTheOldFile)
{
    // 40 frames of 50 variables: the file must outgrow the size limit below even when compressed,
    // or the save would succeed.
    RaMotion big(50, 40);
    const RaMotion small = sampleMotion();
    for (const char* name : {"keep.bmo", "keep.bmo.gz"}) {
        RtGlobalStatus.clear();
        ASSERT_TRUE(small.save(path(name).c_str(), nullptr));
        const std::string before = RtTest::readFile(path(name));
        {
            // Past the limit the disk is as good as full, for the
            // compressor as well.
            RtTest::FileSizeLimit limit(before.size() + 16);
            RtStatus status;
            EXPECT_FALSE(big.save(path(name).c_str(), &status)) << name;
            EXPECT_EQ(RtTest::messages(status).front(), "Unable to save file \"" + path(name) + "\".") << name;
        }
        EXPECT_EQ(RtTest::readFile(path(name)), before) << name;
        // One entry after the first name, two after the second: the failed save must not leave a
        // partial or temporary file in the directory.
        EXPECT_EQ(RtTest::entries(dir.path()).size(), std::string(name) == "keep.bmo" ? 1u : 2u)
            << testing::PrintToString(RtTest::entries(dir.path()));
    }
}

TEST_F(RaMotionFileTest, LoadFailures)
{
    RaMotion m;
    EXPECT_FALSE(m.load(path("none").c_str()));
    EXPECT_EQ(chain().back(), "Unable to open \"" + path("none") + "\".");

    RtGlobalStatus.clear();
    RtTest::writeFile(path("bad"), "Ryn System Variable File\nv1.00\n1\n1\n");
    EXPECT_FALSE(m.load(path("bad").c_str()));
    EXPECT_EQ(chain().back(), "Unable to read file '" + path("bad") + "'.");

    RtGlobalStatus.clear();
    RtTest::writeFile(path("p"), "Ryn System Variable Prediction File\nv1.00\n Results for frame 2\n\n    1 1\n");
    EXPECT_TRUE(RaCheckPredictionFile(path("p").c_str()));
    EXPECT_TRUE(m.loadPrediction(path("p").c_str()));
    EXPECT_EQ(m.numVars, 1);
    EXPECT_FALSE(RaCheckPredictionFile(path("bad").c_str()));

    // What is no regular file is refused at once, a FIFO without a writer too.
    RtGlobalStatus.clear();
    // Opening a FIFO for reading normally blocks until a writer comes, so a load that did not look
    // at the file type first would hang here.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(m.load(path("fifo").c_str()));
    EXPECT_FALSE(m.loadPrediction(path("fifo").c_str()));
    EXPECT_FALSE(RaMotionFileHasFrame(path("fifo").c_str(), 1));
    EXPECT_FALSE(m.load(dir.path().c_str()));
}

TEST_F(RaMotionFileTest, ScanningFiles)
{
    RaMotion m = sampleMotion();
    // A tag line longer than a value line.
    m.frames[1]->setTag("comment", RtStr(std::string(300, 'c').c_str()));
    for (int format : {RaMotion::TextFormat, RaMotion::BinaryFormat}) {
        RtGlobalStatus.clear();
        m.format = format;
        const std::string file = path(format == RaMotion::TextFormat ? "scan.txt" : "scan.bin");
        ASSERT_TRUE(m.save(file.c_str(), nullptr));
        int frames = 0, vars = 0;
        EXPECT_TRUE(RaReadMotionFileCounts(file.c_str(), frames, vars));
        EXPECT_EQ(frames, 3);
        EXPECT_EQ(vars, 3);
        RtDArray<int> ids;
        EXPECT_TRUE(RaMotionFileFrameIds(file.c_str(), ids)) << testing::PrintToString(chain());
        ASSERT_EQ(ids.count, 3);
        EXPECT_EQ(ids[0], 1);
        EXPECT_EQ(ids[1], 2);
        EXPECT_EQ(ids[2], 7);
        EXPECT_TRUE(RaMotionFileHasFrame(file.c_str(), 7));
        // Id 3 lies in the gap between 2 and 7, and 8 is past the last id. Both are plain "no"
        // answers, and the empty chain below shows that they leave no message.
        EXPECT_FALSE(RaMotionFileHasFrame(file.c_str(), 3));
        EXPECT_FALSE(RaMotionFileHasFrame(file.c_str(), 8));
        EXPECT_TRUE(chain().empty()) << testing::PrintToString(chain());
    }

    // A file cut short keeps the ids read before the error.
    RtTest::writeFile(path("short"), "Ryn System Variable File\nv1.00\n5\n1\n"
                                     " Results for frame 4\n    Value      #   Description\n    1 1\n");
    RtDArray<int> ids;
    EXPECT_FALSE(RaMotionFileFrameIds(path("short").c_str(), ids));
    ASSERT_EQ(ids.count, 1);
    EXPECT_EQ(ids[0], 4);
    EXPECT_EQ(chain(), Strings{"Unable to read frame number."});

    RtGlobalStatus.clear();
    RtTest::writeFile(path("negative"), "Ryn System Variable File\nv1.00\n-2\n1\n");
    EXPECT_FALSE(RaMotionFileFrameIds(path("negative").c_str(), ids));
    EXPECT_EQ(chain(), Strings{"Invalid number of frames (-2) in the motion."});

    RtGlobalStatus.clear();
    int frames = 0, vars = 0;
    EXPECT_FALSE(RaReadMotionFileCounts(path("none").c_str(), frames, vars));
    EXPECT_EQ(chain(), Strings{"Unable to open file '" + path("none") + "'."});
    RtGlobalStatus.clear();
    RtTest::writeFile(path("other"), "Something else\n");
    EXPECT_FALSE(RaReadMotionFileCounts(path("other").c_str(), frames, vars));
    EXPECT_EQ(chain(), (Strings{"Invalid datafile header id.", "Unable to validate datafile header.",
                                "Not a valid Ryn System Variable File.",
                                "Unable to read file '" + path("other") + "'."}));
}

} // namespace
