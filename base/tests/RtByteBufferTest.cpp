/*
 * Checks that RtByteBuffer keeps the right content through reservations, copies and file
 * operations that succeed or fail. Some tests append bytes and call reserveAt with a pointer that
 * the call rewrites; others write and read files inside a temporary directory owned by the
 * fixture. A file failure shows up twice, as a false result and as records in the shared
 * RtGlobalStatus, so the fixture clears that status before and after each test.
 */
#include "base/RtByteBuffer.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"

namespace {

using RtTest::messages;
using RtTest::readFile;
using RtTest::writeFile;

std::string contentOf(const RtByteBuffer& b)
{
    // Takes the length from size(), so zero bytes inside the content survive.
    return std::string(reinterpret_cast<const char*>(b.begin), b.size());
}

class RtByteBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        RtGlobalStatus.clear();
    }
    void TearDown() override { RtGlobalStatus.clear(); }
    std::string path(const char* name) const { return dir.file(name); }

    RtTest::TempDir dir{"RtByteBufferTest"};
};

TEST_F(RtByteBufferTest, ReserveAtEndKeepsContentAndMovesPosition)
{
    RtByteBuffer b;
    b.append("0123456789", 10);
    unsigned char* at = b.end;
    // Growing may move the block, so at is passed by reference and comes back at the same offset,
    // 10, in a buffer of 10 + 5 bytes.
    b.reserveAt(at, 5);
    ASSERT_EQ(b.size(), 15u);
    EXPECT_EQ(at, b.begin + 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.begin), 10), "0123456789");

    RtByteBuffer empty;
    unsigned char* e = empty.end;
    empty.reserveAt(e, 3);
    EXPECT_EQ(empty.size(), 3u);
    EXPECT_EQ(e, empty.begin);
}

TEST_F(RtByteBufferTest, ReserveInsideDropsTheTail)
{
    RtByteBuffer b;
    b.append("abcdef", 6);
    unsigned char* at = b.begin + 2;
    // The new size is the offset plus the request, 2 + 1 = 3, so cdef is dropped and at points to
    // the one free byte.
    b.reserveAt(at, 1);
    *at = 'X';
    EXPECT_EQ(contentOf(b), "abX");

    // Nothing kept and nothing asked for: back to the empty state.
    at = b.begin;
    b.reserveAt(at, 0);
    EXPECT_EQ(b.begin, nullptr);
    EXPECT_EQ(b.end, nullptr);
    EXPECT_TRUE(b.empty());
}

TEST_F(RtByteBufferTest, ReserveAtForeignPositionAppends)
{
    RtByteBuffer b;
    b.append("ab", 2);
    unsigned char other[4];
    unsigned char* at = other;
    // A pointer outside the buffer counts as the end: the two bytes go behind ab and at is moved
    // to offset 2.
    b.reserveAt(at, 2);
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(at, b.begin + 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.begin), 2), "ab");
}

TEST_F(RtByteBufferTest, CopiesAreDeep)
{
    RtByteBuffer a;
    a.append("xyz", 3);
    RtByteBuffer b(a);
    b.begin[0] = 'Q';
    EXPECT_EQ(contentOf(a), "xyz");
    RtByteBuffer c;
    c = b;
    EXPECT_EQ(contentOf(c), "Qyz");
    EXPECT_NE(c.begin, b.begin);
}

TEST_F(RtByteBufferTest, WriteThenReadGivesTheSameBytes)
{
    std::string p = path("data.bin");
    writeFile(p, std::string(100, 'z'));  // truncated by the write
    RtByteBuffer b;
    // Zero bytes, line ends and values above 0x7f would expose text conversion or a stop at the
    // first zero.
    const char bytes[15] = {0, 1, 2, '\n', '\r', 'a', 'b', char(0xff), char(0x80), 9, 10, 11, 12, 0, 14};
    b.append(bytes, sizeof bytes);
    ASSERT_TRUE(b.writeFile(p.c_str()));
    EXPECT_EQ(readFile(p), std::string(bytes, sizeof bytes));

    RtByteBuffer r;
    ASSERT_TRUE(r.readFile(p.c_str()));
    EXPECT_EQ(contentOf(r), std::string(bytes, sizeof bytes));
    EXPECT_FALSE(RtGlobalStatus.hasRecords());

    // A second read replaces what the buffer held.
    std::string q = path("small.bin");
    writeFile(q, "hi");
    ASSERT_TRUE(r.readFile(q.c_str()));
    EXPECT_EQ(contentOf(r), "hi");
}

TEST_F(RtByteBufferTest, EmptyFileAndEmptyBuffer)
{
    std::string p = path("empty.bin");
    RtByteBuffer empty;
    ASSERT_TRUE(empty.writeFile(p.c_str()));
    EXPECT_EQ(readFile(p), "");

    RtByteBuffer r;
    // Reading zero bytes leaves begin null, the same state as a buffer never filled.
    ASSERT_TRUE(r.readFile(p.c_str()));
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(r.begin, nullptr);
}

TEST_F(RtByteBufferTest, MissingFileLeavesContent)
{
    RtByteBuffer b;
    b.append("keep", 4);
    std::string p = path("missing.bin");
    EXPECT_FALSE(b.readFile(p.c_str()));
    EXPECT_EQ(contentOf(b), "keep");
    // The general message comes first and the cause after it; the comparison also fixes that
    // order.
    EXPECT_EQ(messages(RtGlobalStatus),
              (std::vector<std::string>{"Unable to open \"" + p + "\".", "File does not exist."}));
    EXPECT_TRUE(RtGlobalStatus.newestIsError());
}

TEST_F(RtByteBufferTest, UnwritablePlaceIsReported)
{
    RtByteBuffer b;
    b.append("x", 1);
    // None of these directories exist, and the write is expected to fail rather than create them.
    std::string p = path("no/such/dir/out.bin");
    EXPECT_FALSE(b.writeFile(p.c_str()));
    EXPECT_TRUE(RtGlobalStatus.newestIsError());
    EXPECT_EQ(messages(RtGlobalStatus).front(), "File \"" + p + "\" is unwritable.");

    // A directory cannot be read as a file either.
    RtGlobalStatus.clear();
    EXPECT_FALSE(b.readFile(dir.path().c_str()));
    EXPECT_EQ(contentOf(b), "x");
    EXPECT_TRUE(RtGlobalStatus.newestIsError());
}

// A FIFO or a device is refused instead of read (a FIFO without writer used
// to block for ever); a write that fails keeps the old file.
TEST_F(RtByteBufferTest, OnlyRegularFilesAndWholeSaves)
{
    std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RtByteBuffer b;
    b.append("keep", 4);
    // /dev/zero has no end of file, so a reader that did not check the file type would not finish.
    for (const std::string& p : {fifo, std::string("/dev/zero")}) {
        RtGlobalStatus.clear();
        EXPECT_FALSE(b.readFile(p.c_str()));
        EXPECT_EQ(messages(RtGlobalStatus), (std::vector<std::string>{p + " is not a regular file."}));
    }
    EXPECT_EQ(contentOf(b), "keep");
    RtGlobalStatus.clear();

    std::string p = path("out.bin");
    ASSERT_TRUE(b.writeFile(p.c_str()));
    RtByteBuffer big;
    big.append(std::string(100000, 'z').data(), 100000);
    {
        // Under this limit the 100000 bytes must fail with EFBIG. The file still holding keep
        // afterwards shows that a failed save does not truncate the old content.
        RtTest::FileSizeLimit limit(1000);
        EXPECT_FALSE(big.writeFile(p.c_str()));
    }
    EXPECT_EQ(messages(RtGlobalStatus), (std::vector<std::string>{"Unable to write file.", strerror(EFBIG)}));
    EXPECT_EQ(readFile(p), "keep");
}

} // namespace
