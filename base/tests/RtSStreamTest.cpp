/*
 * Checks in-memory text streams for output and input, plus a file output stream, mostly by
 * comparing the text that comes back with what went in. The output tests also follow the buffer's
 * size and length, since growth happens in steps of 1024 and must keep both the stored characters
 * and the put position. Some tests reach the buffer through the stream that owns it, others build
 * a bare buffer with no storage to see how it fails. The input tests read to the end and check how
 * that end is reported.
 */
#include "base/RtSStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/tests/RtTestSupport.h"

namespace {

// The repeating alphabet makes a lost, doubled or shifted character show up in a comparison,
// unless the shift is a multiple of 26.
std::string pattern(size_t n)
{
    std::string s(n, ' ');
    for (size_t i = 0; i < n; ++i)
        s[i] = char('a' + i % 26);
    return s;
}

TEST(RtOSStreamTest, FullFirstBufferGrowsOnlyWhenTextIsTaken)
{
    RtOSStream os;
    const std::string text = pattern(1024);
    os << text;
    EXPECT_TRUE(os.good());
    EXPECT_EQ(os.streamBuf().size(), 1024);
    EXPECT_EQ(os.length(), 1024);

    // The text fills all 1024 places, so c_str() needs another block for the terminator. The
    // length stays at 1024 because the terminator is not part of the text.
    EXPECT_EQ(std::string(os.c_str()), text);
    EXPECT_EQ(os.streamBuf().size(), 2048);
    EXPECT_EQ(os.length(), 1024);

    // Writing goes on after the taken text.
    os << "xyz";
    EXPECT_EQ(std::string(os.c_str()), text + "xyz");
}

TEST(RtOSStreamTest, GrowsBy1024AndKeepsEveryCharacterInOrder)
{
    // Expected sizes are whole blocks with a minimum of one, even when nothing is written: 3000
    // characters need three blocks, or 3072, and 10000 need ten.
    struct Case {
        size_t chars;
        int size;
    } cases[] = {{0, 1024}, {1, 1024}, {1023, 1024}, {1025, 2048}, {3000, 3072}, {10000, 10240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chars);
        RtOSStream os;
        const std::string text = pattern(c.chars);
        // Character by character and in one block go through different paths.
        for (size_t i = 0; i < c.chars / 2; ++i)
            os.put(text[i]);
        // With 3000 characters, the 1500 single puts cross the limit at 1024 and this block
        // crosses the one at 2048, so both paths have to grow the buffer.
        os.write(text.data() + c.chars / 2, std::streamsize(c.chars - c.chars / 2));
        EXPECT_TRUE(os.good());
        EXPECT_EQ(os.streamBuf().size(), c.size);
        EXPECT_EQ(std::string(os.c_str()), text);
    }
}

TEST(RtOSStreamTest, FormatsWithTheStreamOperators)
{
    RtOSStream os;
    os << "camera " << 3 << " at " << 1.5 << '\n';
    EXPECT_STREQ(os.c_str(), "camera 3 at 1.5\n");
    // After the reset, 42 must land at the front with nothing left of the earlier line.
    os.reset();
    EXPECT_STREQ(os.c_str(), "");
    os << 42;
    EXPECT_STREQ(os.c_str(), "42");
}

TEST(RtOSStreamTest, CopiesAnInputStreamWhole)
{
    const std::string text = pattern(2500) + "\nend";
    RtISStream in(text.c_str());
    RtOSStream os;
    // Inserting a stream buffer copies characters unformatted until the source ends, so the
    // newline survives. The 2504 characters cross two block limits on the way.
    os << in.rdbuf();
    EXPECT_EQ(std::string(os.c_str()), text);
}

TEST(RtSStreamBufTest, SetTextReplacesTheWrittenText)
{
    RtOSStream os;
    os << pattern(1500);
    EXPECT_EQ(os.streamBuf().size(), 2048);

    os.streamBuf().setText("0123456789");
    // A shorter text keeps the larger area already allocated; only the length drops to 10.
    EXPECT_EQ(os.streamBuf().size(), 2048);
    EXPECT_EQ(os.length(), 10);
    EXPECT_STREQ(os.c_str(), "0123456789");

    RtOSStream small;
    small.streamBuf().setText("0123456789");
    EXPECT_EQ(small.streamBuf().size(), 1024);
    EXPECT_EQ(small.length(), 10);

    RtOSStream large;
    const std::string text = pattern(2000);
    large.streamBuf().setText(text.c_str());
    // A text larger than the current area gets one of exactly its own length, not rounded up to a
    // block.
    EXPECT_EQ(large.streamBuf().size(), 2000);
    EXPECT_EQ(large.length(), 2000);
    // The area is full: the next character grows the buffer.
    large << '!';
    // Growth adds 1024 to the current size, so 2000 becomes 3024.
    EXPECT_EQ(large.streamBuf().size(), 3024);
    EXPECT_EQ(std::string(large.c_str()), text + "!");
}

// Unlike the buffer inside an RtOSStream, which has 1024 places before any write, a bare one
// starts with none, and setText() does not allocate them.
TEST(RtSStreamBufTest, SetTextWithoutBufferDoesNothing)
{
    RtSStreamBuf buf;
    buf.setText("abc");
    EXPECT_EQ(buf.buffer(), nullptr);
    EXPECT_EQ(buf.size(), 0);
    EXPECT_EQ(buf.length(), 0);
}

TEST(RtSStreamBufTest, EarlyGrowKeepsThePutPosition)
{
    RtOSStream os;
    os << "abc";
    // Grows with just 3 of 1024 places used. If the put position were not carried over, "def"
    // would overwrite "abc" or leave a gap after it.
    ASSERT_TRUE(os.streamBuf().grow());
    EXPECT_EQ(os.streamBuf().size(), 2048);
    os << "def";
    EXPECT_STREQ(os.c_str(), "abcdef");
}

TEST(RtSStreamBufTest, DumpShowsTheCurrentPutArea)
{
    RtOSStream os;
    os << "hello";
    testing::internal::CaptureStderr();
    os.streamBuf().dump();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Buffer is 'hello'\n");

    // After growth the put area begins at the old end of the buffer.
    os << pattern(1019) << "tail";
    // "hello" and the 1019 pattern characters fill 1024 places exactly, so the 't' forces the
    // growth and the expected dump holds only the three characters after it.
    testing::internal::CaptureStderr();
    os.streamBuf().dump();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Buffer is 'ail'\n");
}

TEST(RtSStreamBufDeathTest, WritingWithoutBufferAborts)
{
    // The statement runs in a child process, so the abort does not end the test program.
    EXPECT_DEATH(
        {
            RtSStreamBuf buf;
            std::ostream os(&buf);
            os << 'x';
        },
        "Unable to allocate stream buffer, aborting.");
}

TEST(RtSStreamBufTest, WritingWithoutBufferFailsWhenNotAborting)
{
    RtSStreamBuf buf;
    // With aborting switched off, the failed write is reported to the ostream, which sets its bad
    // bit.
    buf.setAbortOnFailure(false);
    std::ostream os(&buf);
    os << 'x';
    EXPECT_TRUE(os.bad());
}

TEST(RtISStreamTest, ReadsNumbersAndWordsUpToTheEnd)
{
    RtISStream in("12 abc");
    int n = 0;
    std::string word;
    EXPECT_TRUE(in >> n);
    EXPECT_EQ(n, 12);
    EXPECT_TRUE(in >> word);
    EXPECT_EQ(word, "abc");
    // Reading "abc" stops only at the end of the text, so the end flag is set although that read
    // succeeded. The next read finds nothing and fails.
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in >> word);
}

TEST(RtISStreamTest, ReadsLinesInPlace)
{
    const char text[] = "first line\nsecond\n\nlast";
    RtISStream in(text);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    // The empty third line is kept, and "last" counts as a line without a closing newline.
    EXPECT_EQ(lines, (std::vector<std::string>{"first line", "second", "", "last"}));
}

TEST(RtISStreamTest, EmptyAndNullTextsReportEndAtOnce)
{
    // The cast gives both list elements the same type, which the loop needs. A null text must act
    // like an empty one.
    for (const char* text : {"", static_cast<const char*>(nullptr)}) {
        RtISStream in(text);
        EXPECT_EQ(in.get(), std::char_traits<char>::eof());
        EXPECT_TRUE(in.eof());
    }
}

TEST(RtTextViewStreamTest, ReadsZeroBytesAndNeverWritesTheText)
{
    // The explicit length of 5 is needed because the zero byte would otherwise end the string
    // after "a".
    const std::string text("a\0b\nc", 5);
    RtTextViewStream in(text);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(std::string("a\0b", 3), line);
    EXPECT_EQ('c', in.get());
    // A put-back of another character than the one read fails.
    EXPECT_FALSE(in.putback('x'));
    EXPECT_EQ(std::string("a\0b\nc", 5), text);
    // The refused put-back leaves an error state in which get() returns the end value anyway;
    // clearing it makes the next check depend on the real end of the text.
    in.clear();
    EXPECT_EQ(std::char_traits<char>::eof(), in.get());

    // With parentheses instead of braces this would declare a function.
    RtTextViewStream empty{std::string_view()};
    EXPECT_EQ(std::char_traits<char>::eof(), empty.get());
}

TEST(RtOFStreamTest, WritesAFileAndFailsOnAMissingDirectory)
{
    RtTest::TempDir dir("rtsstream");
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("out.txt");
    {
        RtOFStream out(path.c_str());
        ASSERT_TRUE(out.good());
        out << "line 1\n" << 2 << '\n';
    }
    {
        // A second open truncates.
        RtOFStream out;
        out.open(path.c_str());
        out << "new\n";
    }
    // Both writers have gone out of scope, so their output is flushed and closed before the file
    // is read.
    EXPECT_EQ(RtTest::readFile(path), "new\n");

    // Opening a file does not create its parent directory, so the stream must come out of its
    // constructor in a failed state.
    RtOFStream bad(dir.file("missing/out.txt").c_str());
    EXPECT_TRUE(bad.fail());
}

} // namespace
