/*
 * Checks a motion frame: its values, tags and timecodes, and its text and binary forms. Small
 * helpers build a frame, write it to a string and collect the messages, and the tests compare
 * these with exact text, bytes or message lists. Text reads report to a process-wide chain, and an
 * error already there makes a later read fail, so loops clear it before each case. Text writes
 * report to a status passed in, and encoding signals refusal through its result and the stream.
 * Two stream buffers force the rare paths: one delivers single characters, the other stops
 * accepting output at a limit.
 */
#include "model/RaFrame.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtSStream.h"
#include "base/tests/RtTestSupport.h"

namespace {

using RtTest::recorded;

// Each test starts and ends with an empty process-wide chain.
class RaFrameTest : public ::testing::Test {
protected:
    void SetUp() override { RtGlobalStatus.clear(); }
    void TearDown() override { RtGlobalStatus.clear(); }
};

// Returns the chain's messages as strings in the order they were added; a warning carries the
// prefix "W:", an error has none.
std::vector<std::string> global()
{
    return recorded(RtGlobalStatus);
}

RaFrame makeFrame(int id, std::vector<float> values)
{
    RaFrame f(id, int(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        f[int(i)] = values[i];
    return f;
}

// The stream's adjustment shows in the result, because ids and values are padded to a width. Left
// is the default here, and tests that compute offsets in this text must write with the same
// setting.
std::string textOf(const RaFrame& f, bool leftAdjusted = true)
{
    std::ostringstream os;
    if (leftAdjusted)
        os << std::left;
    RtStatus status;
    EXPECT_TRUE(f.writeText(os, f.tags, &status));
    EXPECT_FALSE(status.hasRecords());
    return os.str();
}

// The size has to be worked out beforehand with recordSize(), since encode pads the frame to it or
// refuses.
std::string recordOf(const RaFrame& f, int size, bool withTimecode)
{
    std::ostringstream os;
    EXPECT_TRUE(f.encode(os, size, withTimecode));
    return os.str();
}

// The record size a motion gives its frames.
int recordSize(const std::vector<const RaFrame*>& frames, int numVars, bool withTimecode)
{
    // Frames of one motion share a record size, so the longest tag list decides and shorter ones
    // are padded.
    int most = 0;
    for (const RaFrame* f : frames) {
        int sum = 0;
        if (f->tags)
            for (RtDLListReadCursor c(*f->tags); c.isValid(); c.next()) {
                const RtTagValue& e = *static_cast<const RtTagValue*>(c.data());
                // Tag and value are each stored with a closing zero byte: "a" and "bc" take 2 + 3
                // = 5 bytes.
                sum += e.tag.length() + 1 + e.value.length() + 1;
            }
        most = std::max(most, sum);
    }
    // Tags add a two-byte block length and a one-byte tag count to their strings; without tags the
    // block takes two bytes. Three values with the timecode flag and the five tag bytes above give
    // 12 + 11 + 8 = 31.
    return 4 * numVars + (withTimecode ? 11 : 5) + (most > 0 ? most + 3 : 2);
}

// Hands out one character at a time, so that no line is ever whole in the
// buffer and every read goes through the stream itself.
class TrickleBuf : public std::streambuf {
public:
    explicit TrickleBuf(std::string text) : text_(std::move(text)) {}

protected:
    // The get area is one character long, so the stream has to come back here for each further
    // one. It points at c_, which therefore has to be a member and not a local.
    int_type underflow() override
    {
        if (pos_ >= text_.size())
            return traits_type::eof();
        c_ = text_[pos_++];
        setg(&c_, &c_, &c_ + 1);
        // The conversion keeps a character with its high bit set from looking like the end of
        // input.
        return traits_type::to_int_type(c_);
    }

private:
    std::string text_;
    size_t pos_ = 0;
    char c_ = 0;
};

// Takes at most `limit` characters, then refuses.
class LimitedBuf : public std::streambuf {
public:
    explicit LimitedBuf(size_t limit) : limit_(limit) {}
    std::string text;

protected:
    // No put area is ever set, so single characters arrive here and strings in xsputn, and the
    // limit holds exactly for both. A call with eof carries no character and must still report
    // success.
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        if (text.size() >= limit_)
            return traits_type::eof();
        text.push_back(traits_type::to_char_type(c));
        return c;
    }
    // Accepts what still fits and returns that count; a count below n makes the output stream set
    // its bad bit.
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        std::streamsize k = 0;
        while (k < n && text.size() < limit_)
            text.push_back(s[k++]);
        return k;
    }

private:
    size_t limit_;
};

// Holds what one read produced, so that reads of the same text through two different streams can
// be compared.
struct ReadOutcome {
    bool ok;
    std::vector<float> values;
    std::vector<std::string> messages;
};

// Clears the chain before the read, because an older error would stop it, and again afterwards, so
// that the messages belong to this read alone.
ReadOutcome readValues(std::istream& in, int numVars)
{
    RtGlobalStatus.clear();
    RaFrame f;
    ReadOutcome r;
    r.ok = f.readText(in, numVars);
    for (int i = 0; i < f.count; ++i)
        r.values.push_back(f[i]);
    r.messages = recorded(RtGlobalStatus);
    RtGlobalStatus.clear();
    return r;
}

// The two lines that precede the values, for tests that are only concerned with value lines.
const char kHeader[] = " Results for frame 1\n    Value      #   Description\n";

} // namespace

TEST_F(RaFrameTest, CopiesCompareAndKeepWhatTheyShould)
{
    RaFrame a = makeFrame(3, {1.5f, -2.0f});
    a.setTimecode("master", RtPackTimecode(1, 2, 3, 4, 30), 0.25f);
    a.setTag("note", "hi");
    a.extra = 77;

    RaFrame b(a);
    EXPECT_TRUE(b == a);
    EXPECT_EQ(77, b.extra);
    EXPECT_EQ(0.25f, b.masterFraction);
    // The copy has its own tag list; otherwise setting a tag in b below would change a as well.
    EXPECT_NE(a.tags, b.tags);

    // Fraction and extra are not compared; tags, values and the master are.
    b.masterFraction = 0.5f;
    b.extra = 0;
    EXPECT_TRUE(b == a);
    b.setTag("note", "other");
    EXPECT_FALSE(b == a);
    b = a;
    EXPECT_TRUE(b == a);
    // The timecode number stays in place, so the inequality comes from the flag that says whether
    // a master is present.
    b.clearTimecode("master");
    EXPECT_FALSE(b == a);
    EXPECT_EQ(a.masterTimecode, b.masterTimecode);  // removing keeps the value

    // Values are compared as floats, and NaN equals nothing, so such a frame differs even from its
    // own copy. Use another check where NaN can occur.
    RaFrame n = makeFrame(1, {std::numeric_limits<float>::quiet_NaN()});
    EXPECT_FALSE(n == RaFrame(n));

    const RaFrame& alias = b;
    // An assignment that freed the old tags before copying would lose "hi" here.
    b = alias;  // self-assignment keeps everything
    EXPECT_EQ("hi", RtTest::show(b.tagValue("note")));

    // A motion's frames live in raw storage; destroying one frees its tags
    // and values.
    void* storage = RaFrameAllocate(sizeof(RaFrame));
    RaFrame* owned = new (storage) RaFrame(a);
    EXPECT_TRUE(*owned == a);
    // Placement new needs an explicit destructor call, and it must come before free, which
    // releases only the frame's own storage and not what the frame owns.
    owned->~RaFrame();
    std::free(storage);

    RaFrame empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(0, empty.id);
    // Presence counts and not the number: a master timecode of 0 already makes the frame
    // non-empty.
    empty.setTimecode("master", 0, 0.0f);
    EXPECT_FALSE(empty.isEmpty());
}

TEST_F(RaFrameTest, ValuesResizeRemapAndClear)
{
    RaFrame f = makeFrame(5, {1, 2, 3});
    // Growing keeps the old values and fills the new places with zero.
    f.setNumVars(5);
    ASSERT_EQ(5, f.count);
    EXPECT_EQ(3.0f, f[2]);
    EXPECT_EQ(0.0f, f[4]);

    // Ids count from 1 and name the old value for each new place. They may repeat and may shorten
    // the frame: {3, 1, 3} applied to 1, 2, 3, 0, 0 gives 3, 1, 3.
    RtDArray<int> ids{3, 1, 3};
    f.remapValues(ids);
    ASSERT_EQ(3, f.count);
    EXPECT_EQ(3.0f, f[0]);
    EXPECT_EQ(1.0f, f[1]);
    EXPECT_EQ(3.0f, f[2]);

    // Reading outside the ids 1 to count gives zero without an error, on either side.
    EXPECT_EQ(0.0f, f.sysVar(0));
    EXPECT_EQ(0.0f, f.sysVar(4));
    f.setSysVar(4, 9.0f);  // beyond the values: nothing
    EXPECT_EQ(3, f.count);

    f.setTag("keep", "1");
    f.setTimecode("master", 5, 0.0f);
    // Clearing removes the values and the master timecode but keeps the id and the tags.
    f.clear();
    EXPECT_EQ(0, f.count);
    EXPECT_TRUE(f.noMaster);
    EXPECT_EQ(5, f.id);
    EXPECT_EQ("1", RtTest::show(f.tagValue("keep")));

    RtDArray<float> floats{0.5f, 0.25f};
    RaFrame g(2, floats);
    EXPECT_EQ(2, g.count);
    EXPECT_EQ(0.25f, g[1]);
}

TEST_F(RaFrameTest, NamedTimecodesLiveInTags)
{
    RaFrame f(1, 0);
    const RtTimecode tc = RtPackTimecode(1, 2, 3, 4, 30);
    f.setTimecode("take", tc, 0.5f);
    // A named timecode is stored as tag text with a four-digit fraction after the frame number.
    // The master has fields of its own and so keeps its rate.
    EXPECT_EQ("01:02:03:04.5000", RtTest::show(f.tagValue("$$tc_take")));

    RtTimecode out = 0;
    float fraction = 0;
    ASSERT_TRUE(f.getTimecode("take", out, fraction));
    EXPECT_EQ(RtPackTimecode(1, 2, 3, 4, 0), out);  // the rate is not kept
    EXPECT_EQ(0.5f, fraction);
    EXPECT_EQ(0.5f, f.timecodeFraction("take"));
    EXPECT_TRUE(f.hasTimecode("take"));
    EXPECT_FALSE(f.hasTimecode("master"));
    EXPECT_FALSE(f.getTimecode("master", out, fraction));

    // A tag whose text is no timecode is not a timecode.
    f.setTag("$$tc_broken", "25:00:00:00");
    EXPECT_FALSE(f.hasTimecode("broken"));
    EXPECT_EQ(0.0f, f.timecodeFraction("broken"));

    f.setTimecode("master", tc, 0.75f);
    std::set<RtStr> names;
    f.timecodeNames(names);
    // The names come from the tags' prefix alone, so "broken" is listed although its text does not
    // parse. Ask hasTimecode before using a listed name.
    EXPECT_EQ((std::set<RtStr>{"master", "take", "broken"}), names);
    EXPECT_EQ(tc, f.timecode("master"));
    EXPECT_EQ(0.75f, f.timecodeFraction("master"));

    f.clearTimecode("take");
    f.clearTimecode("broken");
    EXPECT_EQ(nullptr, f.tags);  // the last tag takes the list with it

    RaFrame a(1, 0), b(2, 0);
    a.setTimecode("master", RtPackTimecode(0, 0, 0, 1, 30), 0.5f);
    b.setTimecode("master", RtPackTimecode(0, 0, 0, 2, 30), 0.5f);
    // Fractions take part: halfway between frame 1.5 and frame 2.5 lies 2.0, which is frame 2 with
    // fraction 0.
    const RtFractionalTimecode mid = RaFrame::interpolatedTimecode(a, b, 0.5f);
    EXPECT_EQ(b.masterTimecode, mid.timecode);
    EXPECT_FLOAT_EQ(0.0f, mid.fraction);
}

TEST_F(RaFrameTest, AddTagsFindsFreeNames)
{
    RaFrame to(1, 0), from(2, 0);
    to.setTag("x", "old");
    to.setTag("x2", "older");
    from.setTag("x", "new");
    from.setTag("skip", "no");
    from.setTag("y", "");

    const std::set<RtStr> exclude{"skip"};
    // A taken name gets a number, counting up from 2 until one is free: x and x2 exist, so the new
    // tag becomes x3 and the old ones keep their values.
    to.addTags(from, &exclude);
    EXPECT_EQ("new", RtTest::show(to.tagValue("x3")));
    EXPECT_EQ("old", RtTest::show(to.tagValue("x")));
    EXPECT_TRUE(to.tagValue("skip").isNull());
    // An empty value is still a value, unlike the null returned for a tag that is absent.
    EXPECT_EQ("", RtTest::show(to.tagValue("y")));

    // Into itself: every old tag once more, under a new name.
    RaFrame self(1, 0);
    self.setTag("a", "1");
    // The list grows while it is being copied, so the walk must end with the tags that were there
    // at the start.
    self.addTags(self, nullptr);
    EXPECT_EQ(2, self.tags->length());
    EXPECT_EQ("1", RtTest::show(self.tagValue("a2")));
}

TEST_F(RaFrameTest, TextFormIsExact)
{
    RaFrame f = makeFrame(1, {0.0f, 0.25f});
    const std::string blanks4(4, ' ');
    // The frame id is padded to 4 characters, the value to 9 and the variable id to 3. Left
    // adjustment puts the blanks behind, right adjustment in front.
    EXPECT_EQ(" Results for frame 1   \n"
              "    Value      #   Description\n" +
                  blanks4 + "0" + std::string(8, ' ') + " 1  \n" +
                  blanks4 + "0.25" + std::string(5, ' ') + " 2  \n",
              textOf(f));
    EXPECT_EQ(" Results for frame    1\n"
              "    Value      #   Description\n" +
                  blanks4 + std::string(8, ' ') + "0" + "   1\n" +
                  blanks4 + std::string(5, ' ') + "0.25" + "   2\n",
              textOf(f, false));

    RaFrame g = makeFrame(12, {-1.0f / 3.0f, 123456789.0f});
    g.setTimecode("master", RtPackTimecode(1, 2, 3, 4, 30), 0.5f);
    g.setTag("take", "a \"b\"");
    // Tags take the place of the column heading. A value keeps 8 significant digits even when that
    // exceeds its 9 characters, quotes inside a tag are escaped, and the master's fraction 0.5 is
    // not written.
    EXPECT_EQ(" Results for frame 12   01:02:03:04\n"
              ":take \"a \\\"b\\\"\"\n"
              "    -0.33333334 1  \n"
              "    1.2345679e+08 2  \n",
              textOf(g));

    // A frame without values writes its two lines only.
    RaFrame e(7, 0);
    EXPECT_EQ(" Results for frame 7   \n    Value      #   Description\n", textOf(e));
}

TEST_F(RaFrameTest, ValueLinesMatchTheStreamsOwnFormatting)
{
    const float values[] = {0.0f, -0.0f, 1.0f, -1.5f, 0.1f, 1e-7f, 123456.78f, 3.4e38f, 1e-45f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(), 99999999.0f};
    // Flags and fill belong to the caller's stream and must shape the line. Right adjustment with
    // '*' turns value 1 with id 1 into four blanks, "********1", a blank and "**1".
    struct Format {
        std::ios_base::fmtflags flags;
        char fill;
    } formats[] = {
        {std::ios_base::left, ' '},      {std::ios_base::right, '*'},
        {std::ios_base::internal, '0'},  {std::ios_base::fmtflags(0), ' '},
        {std::ios_base::left | std::ios_base::fixed, '.'},
        {std::ios_base::showpos | std::ios_base::internal, '_'},  // the stream's own path
        {std::ios_base::uppercase, ' '},
    };
    for (const Format& fmt : formats) {
        for (float v : values) {
            // The ids include 1234, which is longer than its three characters and must be written
            // in full.
            for (int id : {1, 42, 1234, -5}) {
                std::ostringstream mine, theirs;
                for (std::ostream* os : {&mine, &theirs}) {
                    os->flags(fmt.flags);
                    os->fill(fmt.fill);
                    // A precision of 3 would show if the writer used the caller's setting in place
                    // of its own 8.
                    os->precision(3);
                }
                RtStatus status;
                ASSERT_TRUE(RaVar(v).write(mine, id, &status));

                // This is the reference line, built with plain stream calls. The fixed flag is
                // dropped for the value, and setw is given for each field because an insertion
                // resets it.
                const std::ios_base::fmtflags saved = theirs.flags();
                theirs << "    ";
                theirs.unsetf(std::ios_base::fixed);
                theirs.precision(8);
                theirs << std::setw(9) << v;
                theirs.flags(saved);
                theirs.precision(3);
                theirs << " " << std::setw(3) << id << "\n";
                EXPECT_EQ(theirs.str(), mine.str()) << "value " << v << " flags " << fmt.flags;
                // Precision and flags must come back as they were, since the caller goes on using
                // the stream.
                EXPECT_EQ(3, mine.precision());
                EXPECT_EQ(fmt.flags, mine.flags());
            }
        }
    }
}

TEST_F(RaFrameTest, TextRoundTripKeepsTagsAndMasterWithoutRate)
{
    RaFrame f = makeFrame(9, {1.0f, -2.5f, 0.125f, 3.14159274f});
    // The master's fraction is zero because the text form has no place for it; the named timecode
    // keeps 0.25 through its tag.
    f.setTimecode("master", RtPackTimecode(1, 2, 3, 4, 30), 0.0f);
    f.setTimecode("take", RtPackTimecode(5, 6, 7, 8, 0), 0.25f);
    f.setTag("note", "two words");
    f.setTag("empty", "");
    const std::string text = textOf(f);

    RtISStream in(text.c_str());
    RaFrame back;
    ASSERT_TRUE(back.readText(in, 4));
    EXPECT_TRUE(global().empty());
    EXPECT_EQ(9, back.id);
    EXPECT_TRUE(RtTagListsEqual(f.tags, back.tags));
    EXPECT_EQ(RtPackTimecode(1, 2, 3, 4, 0), back.masterTimecode);
    EXPECT_FALSE(back.noMaster);
    ASSERT_EQ(4, back.count);
    // Eight digits do not identify every float exactly, so the comparison allows a few units in
    // the last place.
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(f[i], back[i]);
    EXPECT_EQ(0.25f, back.timecodeFraction("take"));
}

TEST_F(RaFrameTest, TextReadErrors)
{
    // A failing value yields two messages: the cause, then the place. The place is named by the
    // last id that was read, so a bad second line says "after system variable id 1".
    struct Case {
        const char* text;
        int numVars;
        std::vector<std::string> messages;
    } cases[] = {
        {" Results for frame x\n", 1, {"Error reading file."}},
        {" Results for frame 0\n", 1, {"Invalid frame id 0."}},
        {" Results for frame 10000001\n", 1, {"Invalid frame id 10000001."}},
        {" Results for frame 1 99:00:00:00\n", 1, {"Unable to convert \"99:00:00:00\" to timecode."}},
        {" Results for frame 1\n", 1, {"Unexpected end of file encountered."}},
        {" Results for frame 1\n:a\n    1 1\n", 1, {}},
        {" Results for frame 1\n:\"a b\n    1 1\n", 1,
         {"Invalid tag: \"\"a\"", "Unable to read tag value pair."}},
        {" Results for frame 1\n\n    1 2\n", 1,
         {"Invalid id for system variable 1.", "Unable to read first system variable."}},
        {" Results for frame 1\n\n    1 1\n    x 2\n", 2,
         {"Error reading file", "Unable to the read system variable after system variable id 1."}},
        {" Results for frame 1\n\n    1 1\n", 3,
         {"Error reading file", "Unable to the read system variable after system variable id 1."}},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RtISStream in(c.text);
        RaFrame f;
        f.readText(in, c.numVars);
        EXPECT_EQ(c.messages, global()) << c.text;
        // A failed read leaves neither values nor a master, even when earlier lines were good.
        if (!c.messages.empty()) {
            EXPECT_EQ(0, f.count) << c.text;
            EXPECT_TRUE(f.noMaster) << c.text;
        }
    }

    // An error already on the chain stops the read after the tag line.
    RtGlobalStatus.clear();
    RtGlobalError("earlier");
    RtISStream in(" Results for frame 1\n\n    1 1\n");
    RaFrame f;
    // Success is judged by the chain, so a caller has to clear old errors before reading even a
    // correct text.
    EXPECT_FALSE(f.readText(in, 1));
    EXPECT_EQ((std::vector<std::string>{"earlier"}), global());
    EXPECT_EQ(0, f.count);
}

TEST_F(RaFrameTest, ValueReadMatchesTheStreamOnOddLines)
{
    // Each text is read through the buffer and through a stream that never
    // holds a whole line; both must agree.
    const char* bodies[] = {
        "    0.25 1  \n    -3 2  \n",
        "\n\n   1e5\t1 trailing words\n2.5e-3   2\n",
        "   +1.5 1\n   2 2\n",
        "   1.5e 1\n   2 2\n",
        "   .5 1\n   5. 2\n",
        "   1e39 1\n   1e-50 2\n",
        "   1e400 1\n   2 2\n",
        "   0x10 1\n   2 2\n",
        "   1 0001\n   2 +2\n",
        "   1 99999999999\n   2 2\n",
        "   1 -2\n   2 2\n",
        "   1 1xyz\n   2 2",
        "   1 1\n   2 2",
        "   nan 1\n   2 2\n",
        "   1 1 this line runs on for well over eighty characters so that the skip stops early ok\n2 2\n",
        "   7",
    };
    // No case states which result is right, only that both ways agree. The texts include a cut-off
    // exponent, numbers beyond float or double range, hexadecimal, an id too large for int and a
    // last value without an id.
    for (const char* body : bodies) {
        const std::string text = std::string(kHeader) + body;
        RtISStream buffered(text.c_str());
        TrickleBuf trickle(text);
        std::istream trickled(&trickle);
        const ReadOutcome a = readValues(buffered, 2);
        const ReadOutcome b = readValues(trickled, 2);
        EXPECT_EQ(b.ok, a.ok) << body;
        EXPECT_EQ(b.messages, a.messages) << body;
        // Stops here on different counts, since the loop below indexes both lists.
        ASSERT_EQ(b.values.size(), a.values.size()) << body;
        // Comparing bytes lets equal NaN values match and tells 0 from -0, which == would not.
        for (size_t i = 0; i < a.values.size(); ++i)
            EXPECT_EQ(0, std::memcmp(&a.values[i], &b.values[i], sizeof(float))) << body;
    }
}

TEST_F(RaFrameTest, ValueLinesReadAsWritten)
{
    // A last line that ends with its id, without a line end, is complete.
    const std::string text = std::string(kHeader) + "    0.5 1\n    0.75 2";
    RtISStream in(text.c_str());
    RaFrame f;
    ASSERT_TRUE(f.readText(in, 2));
    EXPECT_EQ(0.75f, f[1]);

    // A wrong id is reported, but the value is taken.
    RtGlobalStatus.clear();
    RaVar v(1.0f);
    RtISStream line("  2.5 7\n");
    // A single value behaves differently from a whole frame, which drops its values after a wrong
    // id.
    EXPECT_FALSE(v.read(line, 3));
    EXPECT_EQ(2.5f, v.value);
    EXPECT_EQ((std::vector<std::string>{"Invalid id for system variable 3."}), global());

    // A failed read leaves the value alone.
    RtGlobalStatus.clear();
    RtISStream bad("  abc 1\n");
    EXPECT_FALSE(v.read(bad, 1));
    EXPECT_EQ(2.5f, v.value);
    EXPECT_EQ((std::vector<std::string>{"Error reading file"}), global());
}

TEST_F(RaFrameTest, UnsizedReadRunsToTheEndAndKeepsOlderRecords)
{
    std::string text = " Results for frame 4 01:00:00:00\n:tag \"skipped\"\n";
    // Value i is half its id, so the last of the 120 lines holds 60.
    for (int i = 1; i <= 120; ++i)
        text += "    " + std::to_string(i * 0.5) + " " + std::to_string(i) + "\n";

    // An older warning stays on the chain: only this read's own end-of-input
    // record goes.
    RtGlobalWarning("older");
    RtISStream in(text.c_str());
    RaFrame f;
    ASSERT_TRUE(f.readTextUnsized(in));
    EXPECT_EQ((std::vector<std::string>{"W:older"}), global());
    EXPECT_EQ(4, f.id);
    ASSERT_EQ(120, f.count);
    EXPECT_EQ(60.0f, f[119]);
    // This read takes the id and the values; the timecode and the tag in the text are passed over.
    EXPECT_TRUE(f.noMaster);
    EXPECT_EQ(nullptr, f.tags);

    // An older error still counts: the first value fails.
    RtGlobalStatus.clear();
    RtGlobalError("older");
    RtISStream again(text.c_str());
    EXPECT_FALSE(f.readTextUnsized(again));
    EXPECT_EQ((std::vector<std::string>{"older", "Unable to read first system variable."}), global());
    // The 120 values of the previous read are gone too: failure empties the frame.
    EXPECT_EQ(0, f.count);

    // Running out of input ends this read normally, so an incomplete last line is dropped without
    // a message and the two values before it stay. A wrong id is still an error and discards what
    // was read.
    struct Case {
        const char* text;
        std::vector<std::string> messages;
        int values;
    } cases[] = {
        {" Results for frame 2\nonly one line", {"Unexpected end of file encountered."}, 0},
        {" Results for frame 0\n\n", {"Invalid frame id 0."}, 0},
        {" Results for frame 2\n\n", {}, 0},
        {" Results for frame 2\n\n  1 1\n  2 3\n",
         {"Invalid id for system variable 2.",
          "Unable to the read system variable after system variable id 1."},
         0},
        {" Results for frame 2\n\n  1 1\n  2 2\n  3", {}, 2},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RtISStream s(c.text);
        RaFrame g;
        g.readTextUnsized(s);
        EXPECT_EQ(c.messages, global()) << c.text;
        EXPECT_EQ(c.values, g.count) << c.text;
    }
}

TEST_F(RaFrameTest, WriteFailuresStopTheFrame)
{
    RaFrame f = makeFrame(3, {1.0f, 2.0f});
    f.setTimecode("master", RtPackTimecode(0, 0, 1, 0, 24), 0.0f);
    const std::string full = textOf(f);
    // The limits are measured from the complete text. A value line has 4 blanks, 9 characters of
    // value and a blank, so 3 past its start stops in the blanks and 14 stops right before the id.
    const size_t firstValue = full.find("    1 ");
    struct Case {
        size_t limit;
        std::vector<std::string> messages;
    } cases[] = {
        {5, {"Unable to write frame number."}},
        {24, {"Unable to write timecode."}},
        {full.find('\n') + 3, {"Unable to write system variable header."}},
        {firstValue + 3, {"Unable to write system variable value.", "Unable to write system variable."}},
        {firstValue + 14, {"Unable to write system variable id.", "Unable to write system variable."}},
        {full.size(), {}},
    };
    for (const Case& c : cases) {
        LimitedBuf buf(c.limit);
        std::ostream os(&buf);
        // Must match the adjustment used by textOf, or the limits would fall on other fields.
        os << std::left;
        RtStatus status;
        EXPECT_EQ(c.messages.empty(), f.writeText(os, f.tags, &status)) << c.limit;
        EXPECT_EQ(c.messages, recorded(status)) << c.limit;
    }
}

TEST_F(RaFrameTest, BinaryRecordsHaveTheirSizesAndDecodeBack)
{
    RaFrame a = makeFrame(1, {1.0f, -2.0f, 0.5f});
    a.setTimecode("master", RtPackTimecode(1, 2, 3, 4, 30), 0.5f);
    RaFrame b = makeFrame(2, {3.0f, 4.0f, 5.0f});

    // Without tags this is 12 bytes of values + 11 + 2 = 25. The tag set on b then raises the size
    // for a as well.
    const int plain = recordSize({&a, &b}, 3, true);
    EXPECT_EQ(25, plain);
    b.setTag("a", "bc");
    const int tagged = recordSize({&a, &b}, 3, true);
    EXPECT_EQ(31, tagged);

    for (const RaFrame* f : {&a, &b}) {
        const std::string rec = recordOf(*f, tagged, true);
        ASSERT_EQ(size_t(tagged), rec.size());
        std::istringstream in(rec);
        RaFrame back;
        // The record does not describe itself: number of values, timecode flag and size must be
        // those used for encoding.
        ASSERT_TRUE(back.decode(in, 3, true, tagged));
        EXPECT_TRUE(global().empty());
        EXPECT_TRUE(back == *f);
        if (!f->noMaster) {
            EXPECT_EQ(30, RtTimecodeRate(back.masterTimecode));  // the rate is kept
        }
    }

    // Without a master timecode: presence byte 0, values at offset 5, the
    // unused timecode bytes as zero padding at the end.
    const std::string rec = recordOf(b, tagged, true);
    // The length is given because the literal contains zero bytes, at which a plain string
    // constructor would stop. The id comes first, high byte first.
    EXPECT_EQ(std::string("\0\0\0\x02\0", 5), rec.substr(0, 5));
    // The value 3.0 is 40400000 in hexadecimal, also stored high byte first.
    EXPECT_EQ(std::string("\x40\x40\0\0", 4), rec.substr(5, 4));
    // The block starts at 5 + 12 = 17. Its length 6 covers the count byte and five string bytes,
    // but not the length itself. The literal is split because "a" would otherwise be read as part
    // of the hexadecimal escape.
    EXPECT_EQ(std::string("\0\x06\x01" "a\0bc\0", 8), rec.substr(17, 8));
    // 17 + 8 = 25 bytes are used, which leaves 6 of the 31 as zeros.
    EXPECT_EQ(std::string(6, '\0'), rec.substr(25));

    // Without the timecode flag the values follow the id.
    const std::string flat = recordOf(a, recordSize({&a}, 3, false), false);
    EXPECT_EQ(19u, flat.size());
    // The master set on a is left out here, and 1.0, 3f800000 in hexadecimal, follows the four id
    // bytes directly.
    EXPECT_EQ(std::string("\x3f\x80\0\0", 4), flat.substr(4, 4));
}

TEST_F(RaFrameTest, BinaryDecodeErrors)
{
    // Builds a record from numbers, so that zero bytes and bytes above 127 can be written plainly.
    auto rec = [](std::initializer_list<int> bytes) {
        std::string s;
        for (int b : bytes)
            s.push_back(char(b));
        return s;
    };
    // The records are cut off one field later each time, which shows the order: id, presence byte,
    // hour, minute, second, frame, rate, values, tag block. The bytes 98 96 81 in hexadecimal make
    // the id 10000001.
    struct Case {
        std::string record;
        int numVars;
        bool withTimecode;
        std::vector<std::string> messages;
        int tags;
    } cases[] = {
        {rec({0, 0, 1}), 0, false, {"Unable to read frame id."}, 0},
        {rec({0, 0, 0, 0}), 0, false, {"Invalid frame id 0."}, 0},
        {rec({0, 0x98, 0x96, 0x81}), 0, false, {"Invalid frame id 10000001."}, 0},
        {rec({0, 0, 0, 1}), 0, true, {"Unable to read existence of timecode."}, 0},
        {rec({0, 0, 0, 1, 1}), 0, true, {"Unable to read timecode (hour)."}, 0},
        {rec({0, 0, 0, 1, 1, 1}), 0, true, {"Unable to read timecode (minute)."}, 0},
        {rec({0, 0, 0, 1, 1, 1, 2}), 0, true, {"Unable to read timecode (second)."}, 0},
        {rec({0, 0, 0, 1, 1, 1, 2, 3}), 0, true, {"Unable to read timecode (frame)."}, 0},
        {rec({0, 0, 0, 1, 1, 1, 2, 3, 4}), 0, true, {"Unable to read timecode (frame_rate)."}, 0},
        {rec({0, 0, 0, 1, 0, 0, 0, 0}), 1, true, {"Unable to read sys var value."}, 0},
        {rec({0, 0, 0, 1, 0, 0}), 0, false, {"Unable to read the number of tag values."}, 0},
        {rec({0, 0, 0, 1, 0, 3, 1, 'a', 0}), 0, false, {"Unable to read the tag value."}, 0},
        {rec({0, 0, 0, 1, 0, 2, 1, 'a'}), 0, false, {"Unable to read the tag."}, 0},
        // A block longer than the record is skipped without a message.
        {rec({0, 0, 0, 1, 0, 9, 1, 'a', 0, 'b', 0}), 0, false, {}, 0},
        // Bytes after the block are ignored.
        {rec({0, 0, 0, 1, 0, 5, 1, 'a', 0, 'b', 0, 'z', 'z'}), 0, false, {}, 1},
        {rec({0, 0, 0, 1, 0, 1, 0}), 0, false, {}, 0},
        {rec({0, 0, 0, 1, 0}), 0, false, {}, 0},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        std::istringstream in(c.record);
        RaFrame f;
        // The size passed is the record's real length, so a missing field is found at the end of
        // the record and not as a short input.
        f.decode(in, c.numVars, c.withTimecode, int(c.record.size()));
        EXPECT_EQ(c.messages, global()) << c.record.size();
        // A null list counts as zero tags; a tag block that fails midway leaves none behind.
        EXPECT_EQ(c.tags, f.tags ? f.tags->length() : 0) << c.record.size();
    }

    // A record size beyond the input: an error, and no buffer of that size.
    RtGlobalStatus.clear();
    std::istringstream shortInput(rec({0, 0, 0, 1}));
    RaFrame f;
    EXPECT_FALSE(f.decode(shortInput, 2, false, 2000000000));
    EXPECT_EQ((std::vector<std::string>{"Error reading 2000000000 bytes."}), global());
}

TEST_F(RaFrameTest, EncoderRefusesWhatTheRecordCannotHold)
{
    RaFrame many(1, 0);
    // The names 0 to 254 are distinct, so no tag replaces another. The tag count is one byte,
    // which makes 255 the largest number a record can hold.
    for (int i = 0; i < 255; ++i)
        many.setTag(RtStr(std::to_string(i).c_str()), "");
    const int size255 = recordSize({&many}, 0, false);
    std::ostringstream ok;
    EXPECT_TRUE(many.encode(ok, size255, false));
    std::istringstream in(ok.str());
    RaFrame back;
    ASSERT_TRUE(back.decode(in, 0, false, size255));
    EXPECT_EQ(255, back.tags->length());

    // This is tag number 256, one more than the count byte can express.
    many.setTag("one more", "");
    RaFrame longTag(1, 0);
    // The block length has two bytes, so 65535 is its limit. Count byte, "t" with its zero and
    // 65532 characters with theirs make 1 + 2 + 65533 = 65536, one too many; 65531 characters fit
    // exactly.
    longTag.setTag("t", RtStr(std::string(65532, 'v').c_str()));
    RaFrame fits(1, 0);
    fits.setTag("t", RtStr(std::string(65531, 'v').c_str()));
    RaFrame values = makeFrame(1, {1, 2, 3});

    // The last two cases need no tags: a size meant for two values cannot hold three, and a
    // negative size is refused too.
    struct Case {
        const RaFrame* frame;
        int size;
        bool ok;
    } cases[] = {
        {&many, recordSize({&many}, 0, false), false},
        {&longTag, recordSize({&longTag}, 0, false), false},
        {&fits, recordSize({&fits}, 0, false), true},
        {&values, recordSize({&values}, 2, false), false},
        {&values, -1, false},
    };
    for (const Case& c : cases) {
        std::ostringstream os;
        EXPECT_EQ(c.ok, c.frame->encode(os, c.size, false)) << c.size;
        // A refusal also marks the stream as failed, so a caller who checks just the stream still
        // notices it.
        EXPECT_EQ(c.ok, !os.fail()) << c.size;
        if (!c.ok) {
            // Nothing may be written before the checks pass, because a partial record would shift
            // the fixed-size records that follow it.
            EXPECT_TRUE(os.str().empty()) << c.size;
        }
    }
}
