#include "base/RtInFile.h"

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtSStream.h"
#include "base/tests/RtTestSupport.h"

namespace {

using RtTest::messages;

class RtInFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp_.ok()); }
    std::string path(const std::string& name) const { return tmp_.file(name); }

    RtTest::TempDir tmp_{"RtInFileTest"};
};

TEST_F(RtInFileTest, ReadsARegularFileAcrossItsBuffer)
{
    // Longer than one buffer, so that reading, putting back and seeking
    // cross a refill.
    std::string text;
    for (int i = 0; text.size() < 200000; ++i)
        text += "line " + std::to_string(i) + "\n";
    std::string p = path("f");
    RtTest::writeFile(p, text);

    RtStatus status;
    RtInFile in(p.c_str(), &status);
    ASSERT_TRUE(in.is_open());
    EXPECT_FALSE(status.hasRecords());
    std::string read;
    // Two characters go back at each place around the end of the first
    // buffer's worth.
    std::vector<size_t> putBackAt{65519, 65520, 65521, 65522, 65536, 65537};
    for (char c; in.get(c);) {
        read += c;
        auto at = std::find(putBackAt.begin(), putBackAt.end(), read.size());
        if (at != putBackAt.end()) {
            putBackAt.erase(at);
            ASSERT_TRUE(in.unget());
            ASSERT_TRUE(in.unget());
            read.resize(read.size() - 2);
        }
    }
    EXPECT_TRUE(putBackAt.empty());
    EXPECT_EQ(text, read);

    in.clear();
    in.seekg(100);
    EXPECT_EQ(100, in.tellg());
    std::string word;
    in >> word;
    EXPECT_EQ(text.substr(100, word.size()), word);
    in.seekg(-5, std::ios::end);
    std::string tail;
    std::getline(in, tail, '\0');
    EXPECT_EQ(text.substr(text.size() - 5), tail);

    in.close();
    EXPECT_FALSE(in.is_open());
    EXPECT_EQ(-1, in.fd());
}

// What is left of the file is known, so that a reader of the whole rest
// gets its memory in one piece rather than growing it by copies.
TEST_F(RtInFileTest, TellsWhatIsLeftOfTheFile)
{
    std::string text;
    for (int i = 0; text.size() < 300000; ++i)
        text += "line " + std::to_string(i) + "\n";
    std::string p = path("f");
    RtTest::writeFile(p, text);
    RtStatus status;
    RtInFile in(p.c_str(), &status);
    ASSERT_TRUE(in.is_open());
    in.ignore(1000);
    std::string rest;
    RtReadRest(in, rest);
    EXPECT_EQ(text.substr(1000), rest);
    EXPECT_LT(rest.capacity(), rest.size() + 65536);
    EXPECT_TRUE(in.eof());
}

TEST_F(RtInFileTest, RefusesWhatIsNoRegularFile)
{
    std::string fifo = path("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    RtStatus status;
    RtInFile in(fifo.c_str(), &status);
    EXPECT_FALSE(in.is_open());
    EXPECT_TRUE(in.fail());
    EXPECT_TRUE(in.refusedType());
    EXPECT_EQ(std::vector<std::string>{fifo + " is not a regular file."}, messages(status));

    status.clear();
    std::string missing = path("missing");
    EXPECT_FALSE(in.open(missing.c_str(), &status));
    EXPECT_FALSE(in.refusedType());
    EXPECT_EQ((std::vector<std::string>{"Unable to open \"" + missing + "\".", "File does not exist."}),
              messages(status));

    // With a message of the reader's own, only the type is told.
    status.clear();
    EXPECT_FALSE(in.open(missing.c_str(), &status, RtInFile::TypeOnly));
    EXPECT_FALSE(status.hasRecords());
    EXPECT_FALSE(in.open(fifo.c_str(), &status, RtInFile::TypeOnly));
    EXPECT_EQ(std::vector<std::string>{fifo + " is not a regular file."}, messages(status));

    RtGlobalStatus.clear();
    EXPECT_FALSE(in.open("/dev/zero", nullptr));
    EXPECT_EQ(std::vector<std::string>{"/dev/zero is not a regular file."}, messages(RtGlobalStatus));
    RtGlobalStatus.clear();
}

} // namespace
