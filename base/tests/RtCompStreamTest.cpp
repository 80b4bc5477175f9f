/*
 * Runs the compressed streams against the real command line tools and checks the data, the status
 * messages and what is left on disk. The fixture gives a test its own temporary directory and,
 * inside it, an empty parent for the streams' named pipes; teardown puts PATH and the working
 * directory back and expects that parent to be empty again. A typical test makes its input, opens
 * a stream with a status object, moves data through it and compares the message chain. Where
 * closing is left to the destructor, the status object is declared outside the stream's block, so
 * errors found while closing can still be read.
 */
#include "base/RtCompStream.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/RtProcess.h"
#include "base/tests/RtTestSupport.h"

namespace {

using RtTest::entries;
using RtTest::exists;
using RtTest::messages;
using RtTest::readFile;
using RtTest::writeFile;
using Messages = std::vector<std::string>;

// The whole chain, for failure output.
#define CHAIN(st) ::testing::PrintToString(messages(st))

// Reads one character at a time, so the bytes come back unchanged, line ends included. The failed
// get at the end leaves eofbit and failbit set, so a caller that wants to judge a later close must
// call clear() first.
std::string readAll(std::istream& in)
{
    std::string text;
    char c;
    while (in.get(c))
        text += c;
    return text;
}

// Text with some variety, so that compression has work to do.
std::string sampleText(int lines)
{
    // The first line doubles as a marker: the test that stops reading early compares just this
    // line.
    std::string s = "Ryn Graphic Model File\nv1.00\n";
    // The inner i % 1000 keeps the product below 8 million, so it cannot overflow an int. For i =
    // 3 the product is 23757 and the value written is 757.
    for (int i = 0; i < lines; ++i)
        s += "BODY_" + std::to_string(i) + ": " + std::to_string(i % 1000 * 7919 % 1000) + "\n";
    return s;
}

class RtCompStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.ok());
        dir_ = tmp_.path();
        pipes_ = dir_ + "/pipes";
        // The pipe parent is separate so that a leftover pipe cannot be mixed up with a test's
        // files. It counts as one entry, "pipes", in the tests that list dir_.
        ASSERT_EQ(0, mkdir(pipes_.c_str(), 0700));
        RtSetCompStreamPipeParent(pipes_.c_str());
        const char* path = getenv("PATH");
        // getenv returns null for an unset variable, and a std::string must not be built from
        // null.
        savedPath_ = path ? path : "";
        char cwd[4096];
        ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
        cwd_ = cwd;
        RtGlobalStatus.clear();
    }

    void TearDown() override
    {
        // A null name selects the default parent again, so that later streams in this process do
        // not point into this test's directory.
        RtSetCompStreamPipeParent(RtStr());
        setenv("PATH", savedPath_.c_str(), 1);
        // The process has to leave the temporary directory here, because tmp_ is destroyed with
        // the fixture, after TearDown.
        if (chdir(cwd_.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << cwd_;
        // Every stream must have removed its private directory.
        EXPECT_TRUE(entries(pipes_).empty()) << entries(pipes_).front();
        RtGlobalStatus.clear();
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // name.gz (or .Z with compress) made by the real tool.
    void compressTo(const std::string& plain, const std::string& target, const char* tool,
                    const char* option)
    {
        RtStatus st;
        RtDArray<RtStr> argv{RtStr(tool)};
        if (option)
            argv.append(option);
        // The file names are not among the arguments; they are handed over as the command's input
        // and output. A failed ASSERT returns from this helper only, and the calling test goes on.
        ASSERT_TRUE(RtRunCommand(argv, plain.c_str(), target.c_str(), &st)) << CHAIN(st);
    }

    // The result passes through a file named like the input plus ".out". That file stays, so a
    // test that lists dir_ must remove it. EXPECT is used because a fatal ASSERT cannot stand in a
    // function that returns a value.
    std::string decompress(const std::string& compressed, const char* tool = "gunzip")
    {
        RtStatus st;
        std::string out = compressed + ".out";
        RtDArray<RtStr> argv{RtStr(tool), RtStr("-c")};
        EXPECT_TRUE(RtRunCommand(argv, compressed.c_str(), out.c_str(), &st)) << CHAIN(st);
        return readFile(out);
    }

    RtTest::TempDir tmp_{"RtCompStreamTest"};
    std::string dir_;
    std::string pipes_;
    // Two tests point PATH at a directory of their own, which would otherwise hide the tools from
    // the tests that follow.
    std::string savedPath_;
    std::string cwd_;
};

// Only the compressed name exists while the stream is asked for m.mdl, so it has to find the
// suffix itself. Pipe and directory are inspected while the stream is open, and both must be gone
// after close.
TEST_F(RtCompStreamTest, ReadsCompressedVariantOfAMissingPlainName)
{
    struct Case {
        const char* suffix;
        const char* tool;
        const char* option;
    };
    const Case cases[] = {{".gz", "gzip", nullptr}, {".Z", "compress", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        std::string text = sampleText(200);
        std::string plain = path("src.txt");
        writeFile(plain, text);
        compressTo(plain, path("m.mdl") + c.suffix, c.tool, c.option);

        RtStatus st;
        RtCompIFStream in;
        in.open(path("m.mdl").c_str(), &st);
        ASSERT_TRUE(in.good()) << CHAIN(st);
        EXPECT_TRUE(in.isCompressed());
        // The pipe keeps its name, inside a private directory.
        std::string pipe = in.pipePath.c_str();
        std::string pipeDir = pipe.substr(0, pipe.rfind('/'));
        // "/rtpipe." has 8 characters, so the comparison stops where the varying part of the
        // directory name begins.
        EXPECT_EQ(pipes_ + "/rtpipe.", pipeDir.substr(0, pipes_.size() + 8));
        EXPECT_EQ("compifstream" + std::to_string(in.pipeNumber) + "." + std::to_string(getpid()),
                  pipe.substr(pipe.rfind('/') + 1));
        struct stat st1;
        ASSERT_EQ(0, stat(pipeDir.c_str(), &st1));
        EXPECT_EQ(0700u, st1.st_mode & 0777);
        // lstat looks at the name itself, so a link that leads to a pipe would not pass.
        ASSERT_EQ(0, lstat(pipe.c_str(), &st1));
        EXPECT_TRUE(S_ISFIFO(st1.st_mode));
        EXPECT_EQ(0600u, st1.st_mode & 0777);

        EXPECT_EQ(text, readAll(in));
        EXPECT_FALSE(st.hasRecords()) << CHAIN(st);
        // readAll left failbit set; without clear() the check after close would fail even when
        // close succeeded.
        in.clear();
        in.close();
        EXPECT_FALSE(in.fail());
        EXPECT_FALSE(exists(pipe));
        EXPECT_FALSE(exists(pipeDir));
        // Removed so that the second turn can find nothing but m.mdl.Z.
        unlink((path("m.mdl") + c.suffix).c_str());
    }
}

TEST_F(RtCompStreamTest, PipeDirectoryIsPrivateUnderVarTmpByDefault)
{
    RtSetCompStreamPipeParent(RtStr());
    RtStatus st;
    std::string pipe;
    {
        RtCompOFStream out;
        out.open(path("d.gz").c_str(), &st);
        ASSERT_TRUE(out.good()) << CHAIN(st);
        pipe = out.pipePath.c_str();
        EXPECT_EQ(0u, pipe.find("/var/tmp/rtpipe.")) << pipe;
        // "/var/tmp/rtpipe." takes 16 characters, six more complete the directory name, and the
        // slash follows at index 22. Finding no slash from 23 on shows that the pipe lies directly
        // in that directory.
        EXPECT_EQ(std::string::npos, pipe.find('/', 16 + 6 + 1)) << pipe;
        out << "x\n";
    }
    EXPECT_FALSE(st.hasRecords()) << CHAIN(st);
    EXPECT_FALSE(exists(pipe));
    EXPECT_FALSE(exists(pipe.substr(0, pipe.rfind('/'))));
}

// An existing plain file needs no command. The pipe parent is checked while the stream is still
// open, when a pipe would be visible.
TEST_F(RtCompStreamTest, PlainFileIsReadDirectlyWithoutPipe)
{
    writeFile(path("plain.mdl"), "abc\n");
    RtCompIFStream in(path("plain.mdl").c_str());
    ASSERT_TRUE(in.good());
    EXPECT_FALSE(in.isCompressed());
    EXPECT_TRUE(in.pipePath.isNull());
    EXPECT_TRUE(entries(pipes_).empty());
    EXPECT_EQ("abc\n", readAll(in));
}

TEST_F(RtCompStreamTest, MissingFileFailsWithReadableCheckMessages)
{
    RtStatus st;
    RtCompIFStream in;
    in.open(path("none.mdl").c_str(), &st);
    EXPECT_TRUE(in.fail());
    // Index 0 is the summary message. at() throws on an empty chain, so a missing message fails
    // the test instead of reading out of range.
    EXPECT_EQ("Unable to open \"" + path("none.mdl") + "\".", messages(st).at(0));
    // st still holds the records of the failed open, so just the return value is tested here; the
    // success case below uses a fresh status.
    EXPECT_FALSE(RtCompressedFileIsReadable(path("none.mdl").c_str(), &st));

    writeFile(path("src"), "x\n");
    compressTo(path("src"), path("there.mdl.gz"), "gzip", nullptr);
    RtStatus ok;
    EXPECT_TRUE(RtCompressedFileIsReadable(path("there.mdl").c_str(), &ok));
    EXPECT_FALSE(ok.hasRecords());
}

TEST_F(RtCompStreamTest, WritesCompressedFilesThatTheToolsRestore)
{
    struct Case {
        const char* name;
        const char* restore;
    };
    const Case cases[] = {{"x.bmo.gz", "gunzip"}, {"x.bmo.Z", "uncompress"}};
    // About 73 KB, more than the 64 KiB a Linux pipe holds by default, so the compressor has to
    // drain the pipe while the stream is still writing.
    std::string text = sampleText(5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtStatus st;
        {
            RtCompOFStream out;
            out.open(path(c.name).c_str(), &st);
            ASSERT_TRUE(out.good()) << CHAIN(st);
            out << text;
            EXPECT_TRUE(out.good());
        }
        // Destruction waited for the compressor: the file is complete now.
        EXPECT_FALSE(st.hasRecords()) << CHAIN(st);
        EXPECT_EQ(text, decompress(path(c.name), c.restore));
    }
    // gzip -9 marks its header with "maximum compression".
    std::string gz = readFile(path("x.bmo.gz"));
    // A gzip header is 10 bytes long; the guard keeps gz[8] in range.
    ASSERT_GT(gz.size(), 10u);
    EXPECT_EQ(2, gz[8]);
}

// The .jpeg suffix alone selects the image tools, which take and return PGM data. JPEG is lossy,
// so the round trip compares the header and the size but not the pixels.
TEST_F(RtCompStreamTest, JpegGoesThroughCjpegAndDjpeg)
{
    // A 16 x 8 grey ramp.
    std::string pgm = "P5\n16 8\n255\n";
    // The 128 pixels get the values 0, 2, 4 up to 254, so each one fits in a byte.
    for (int i = 0; i < 16 * 8; ++i)
        pgm += static_cast<char>(i * 2);
    RtStatus st;
    {
        RtCompOFStream out;
        out.open(path("g.jpeg").c_str(), &st);
        ASSERT_TRUE(out.good()) << CHAIN(st);
        out.write(pgm.data(), static_cast<std::streamsize>(pgm.size()));
    }
    ASSERT_FALSE(st.hasRecords()) << CHAIN(st);
    std::string jpeg = readFile(path("g.jpeg"));
    ASSERT_GT(jpeg.size(), 2u);
    // A JPEG file starts with the bytes FF D8.
    EXPECT_EQ('\xff', jpeg[0]);
    EXPECT_EQ('\xd8', jpeg[1]);

    RtCompIFStream in;
    in.open(path("g.jpeg").c_str(), &st);
    ASSERT_TRUE(in.good()) << CHAIN(st);
    std::string back = readAll(in);
    in.close();
    EXPECT_FALSE(st.hasRecords()) << CHAIN(st);
    // The header lines have 3 + 5 + 4 = 12 characters, and 128 pixel bytes follow, 140 in total.
    EXPECT_EQ("P5\n16 8\n255\n", back.substr(0, 12));
    EXPECT_EQ(12u + 16 * 8, back.size());
}

TEST_F(RtCompStreamTest, MissingCommandIsReportedAndPipeRemoved)
{
    writeFile(path("src"), "x\n");
    // This has to come before PATH changes, because the helper itself needs to find gzip there.
    compressTo(path("src"), path("m.mdl.gz"), "gzip", nullptr);
    std::string empty = path("emptybin");
    ASSERT_EQ(0, mkdir(empty.c_str(), 0700));
    setenv("PATH", empty.c_str(), 1);

    std::string pipe;
    {
        RtStatus st;
        RtCompIFStream in;
        in.open(path("m.mdl").c_str(), &st);
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(Messages{"Cannot find command 'gunzip' to uncompress\n'" + path("m.mdl.gz") +
                           "'.\nThis command needs to be in your path."},
                  messages(st));
        // The open may fail before a pipe was named, and a null path must not reach std::string.
        // Existence is checked after the block, once the stream has been destroyed.
        pipe = in.pipePath.isNull() ? "" : in.pipePath.c_str();
    }
    if (!pipe.empty()) {
        EXPECT_FALSE(exists(pipe));
    }

    RtStatus st;
    {
        RtCompOFStream out;
        out.open(path("new.bmo.gz").c_str(), &st);
        EXPECT_TRUE(out.fail());
    }
    EXPECT_EQ(Messages{"Cannot find command 'gzip' to compress\n'" + path("new.bmo.gz") +
                       "'.\nThis command needs to be in your path."},
              messages(st));
    EXPECT_FALSE(exists(path("new.bmo.gz")));
}

TEST_F(RtCompStreamTest, CommandThatCannotStartIsReported)
{
    writeFile(path("src"), "x\n");
    compressTo(path("src"), path("m.mdl.gz"), "gzip", nullptr);
    // Found on PATH, but not a program the system can run.
    std::string bin = path("badbin");
    ASSERT_EQ(0, mkdir(bin.c_str(), 0700));
    for (const char* tool : {"gunzip", "gzip"}) {
        // The literal is split because the hex escape would otherwise swallow the E of "ELF" as
        // another digit.
        writeFile(bin + "/" + tool, "\x7f" "ELF garbage");
        // With execute permission the lookup on PATH accepts the file, so the failure moves on to
        // starting it, which gives ENOEXEC.
        ASSERT_EQ(0, chmod((bin + "/" + tool).c_str(), 0700));
    }
    setenv("PATH", bin.c_str(), 1);

    {
        RtStatus st;
        RtCompIFStream in;
        in.open(path("m.mdl.gz").c_str(), &st);
        EXPECT_TRUE(in.fail());
        // The extra parentheses keep the preprocessor from splitting the braced list at its comma.
        // Reading puts a summary before the system error; the writing case below expects the
        // system error alone.
        EXPECT_EQ((Messages{"Unable to decompress file.", strerror(ENOEXEC)}), messages(st));
    }
    {
        RtStatus st;
        RtCompOFStream out;
        out.open(path("n.bmo.gz").c_str(), &st);
        EXPECT_TRUE(out.fail());
        EXPECT_EQ(Messages{strerror(ENOEXEC)}, messages(st));
    }
}

// Numbers are taken at construction, so streams that are never opened count too, while a stream of
// the other direction created in between does not.
TEST_F(RtCompStreamTest, PipeNumbersCountPerDirection)
{
    RtCompIFStream in1;
    RtCompOFStream out1;
    RtCompIFStream in2;
    RtCompOFStream out2;
    EXPECT_EQ(in1.pipeNumber + 1, in2.pipeNumber);
    EXPECT_EQ(out1.pipeNumber + 1, out2.pipeNumber);
}

TEST_F(RtCompStreamTest, FileNamesNeverReachAShell)
{
    // The names are used relative to this directory: behind a full path, "-c.gz" would start with
    // a slash and could not be mistaken for an option.
    ASSERT_EQ(0, chdir(dir_.c_str()));
    // A shell would create PWNED.gz from the first name, which the entry count at the end would
    // reveal, and PWNED from the second. The third holds quotes and an ampersand, and the last two
    // begin like command options. Five files plus "pipes" make six entries.
    const char* names[] = {"a;touch PWNED.gz", "b $(touch PWNED) `touch PWNED`.gz",
                           "it's \"q\" & x.gz", "-c.gz", "-9.Z"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        RtStatus st;
        {
            RtCompOFStream out;
            out.open(name, &st);
            ASSERT_TRUE(out.good()) << CHAIN(st);
            out << "payload\n";
        }
        ASSERT_FALSE(st.hasRecords()) << CHAIN(st);
        ASSERT_TRUE(exists(path(name)));

        RtCompIFStream in;
        in.open(name, &st);
        ASSERT_TRUE(in.good()) << CHAIN(st);
        EXPECT_EQ("payload\n", readAll(in));
    }
    EXPECT_FALSE(exists(path("PWNED")));
    // Only the files themselves and the pipe parent are there.
    EXPECT_EQ(1u + sizeof names / sizeof names[0], entries(dir_).size());
}

TEST_F(RtCompStreamTest, PlantedLinkAtTheOldPipeNameIsNotFollowed)
{
    std::string victim = path("victim");
    writeFile(victim, "keep\n");
    // The number is fixed at construction, so the test can work out the pipe's base name and
    // occupy it directly in the parent before the open. The stream must use its private
    // subdirectory and leave the link alone.
    RtCompOFStream out;
    std::string planted =
        pipes_ + "/compofstream" + std::to_string(out.pipeNumber) + "." + std::to_string(getpid());
    ASSERT_EQ(0, symlink(victim.c_str(), planted.c_str()));
    RtStatus st;
    out.open(path("o.gz").c_str(), &st);
    ASSERT_TRUE(out.good()) << CHAIN(st);
    out << "data\n";
    out.close();
    EXPECT_FALSE(out.fail()) << CHAIN(st);
    EXPECT_EQ("keep\n", readFile(victim));
    EXPECT_EQ("data\n", decompress(path("o.gz")));
    // The link is the test's own, and TearDown expects the parent to be empty.
    unlink(planted.c_str());
}

TEST_F(RtCompStreamTest, DamagedCompressedInputIsAnError)
{
    std::string text = sampleText(20000);
    writeFile(path("src"), text);
    compressTo(path("src"), path("full.gz"), "gzip", nullptr);
    std::string gz = readFile(path("full.gz"));
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"truncated.mdl.gz", gz.substr(0, gz.size() / 2)},
        {"garbage.mdl.gz", std::string("this is not gzip data\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(c.name), c.content);
        RtStatus st;
        RtCompIFStream in;
        in.open(path(c.name).c_str(), &st);
        // The open succeeds even for bad data, since gunzip's exit status is known only once it
        // has ended.
        ASSERT_TRUE(in.good()) << CHAIN(st);
        // The text is ignored, because a truncated file may still yield its first part.
        readAll(in);
        // Known as soon as the reader meets the end of the data.
        EXPECT_TRUE(st.newestIsError());
        EXPECT_EQ(Messages{"Command 'gunzip' failed with exit status 1 for\n'" + path(c.name) + "'."},
                  messages(st));
        in.close();
        EXPECT_TRUE(in.fail());
    }
}

// The text is far larger than a pipe holds, so gunzip still has output to deliver when the stream
// is destroyed after one line. Cutting it off must not count as a failed command.
TEST_F(RtCompStreamTest, StoppingEarlyIsNoErrorAndLeavesNoChild)
{
    writeFile(path("src"), sampleText(100000));
    compressTo(path("src"), path("big.gz"), "gzip", nullptr);
    RtStatus st;
    {
        RtCompIFStream in;
        in.open(path("big.gz").c_str(), &st);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ("Ryn Graphic Model File", line);
    }
    EXPECT_FALSE(st.hasRecords()) << CHAIN(st);
    int status;
    // With WNOHANG a result of 0 would mean a child is still running, and a positive one that an
    // ended child had not been collected. Only -1 with ECHILD means there is none.
    EXPECT_EQ(-1, waitpid(-1, &status, WNOHANG));
    EXPECT_EQ(ECHILD, errno);
}

// A compressor that fails (here at a file-size limit) is an error, and the
// file that was there stays: it used to be truncated before the command ran.
TEST_F(RtCompStreamTest, FailedCompressorKeepsTheOldFile)
{
    // Small data: gzip fails only when it writes at the end. Large data: it
    // dies while the stream still writes into the pipe.
    const int sizes[] = {10, 400000};
    for (int lines : sizes) {
        SCOPED_TRACE(lines);
        std::string target = path("m" + std::to_string(lines) + ".mdl.gz");
        writeFile(target, "old");
        RtStatus st;
        RtCompOFStream out;
        {
            // The limit has to be in place before the open, which starts gzip, because a child
            // process inherits it.
            RtTest::FileSizeLimit limit(20);
            out.open(target.c_str(), &st);
            EXPECT_TRUE(out.good()) << CHAIN(st);
            out << sampleText(lines);
            out.close();
        }
        EXPECT_TRUE(out.fail());
        // The wording after the command name depends on how gzip ended, so it is left open.
        EXPECT_THAT(messages(st), ::testing::Contains(::testing::HasSubstr("Command 'gzip' ")));
        EXPECT_EQ("Unable to write \"" + target + "\".", messages(st).at(0));
        EXPECT_EQ("old", readFile(target));
    }
    // The exact list shows that no partly written file was left beside the targets.
    EXPECT_EQ((std::vector<std::string>{"m10.mdl.gz", "m400000.mdl.gz", "pipes"}), entries(dir_));
}

// The file is opened once and read, or decompressed, from that descriptor:
// what the name holds afterwards does not matter. An open that fails for a
// reason the checks do not name (no descriptor left) is reported too; it
// used to fail without a message.
TEST_F(RtCompStreamTest, InputIsOpenedOnceAndEveryFailureIsReported)
{
    writeFile(path("src"), sampleText(5));
    compressTo(path("src"), path("m.mdl.gz"), "gzip", nullptr);
    writeFile(path("p.mdl"), "plain\n");
    // name is what the stream is asked for, file is the directory entry replaced afterwards; they
    // differ for the compressed case.
    struct Case { const char* name; const char* file; std::string text; } cases[] = {
        {"p.mdl", "p.mdl", "plain\n"},
        {"m.mdl", "m.mdl.gz", sampleText(5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtStatus st;
        RtCompIFStream in;
        in.open(path(c.name).c_str(), &st);
        ASSERT_TRUE(in.good()) << CHAIN(st);
        writeFile(path("other"), "other\n");
        // rename swaps the entry while the stream holds the earlier file, so reading "other" would
        // show that the name was opened again.
        ASSERT_EQ(0, rename(path("other").c_str(), path(c.file).c_str()));
        EXPECT_EQ(c.text, readAll(in));
    }

    std::string fifo = path("f.mdl.gz");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // Both names lead to the same fifo, the second through its .gz variant, so both messages name
    // the fifo. It has no writer, and an ordinary blocking open for reading would wait for one.
    for (const std::string& name : {fifo, path("f.mdl")}) {
        SCOPED_TRACE(name);
        RtStatus st;
        RtCompIFStream in;
        in.open(name.c_str(), &st);
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(Messages{fifo + " is not a regular file."}, messages(st));
    }

    writeFile(path("q.mdl"), "plain\n");
    // dup returns the lowest free descriptor. With that number as the limit, every descriptor
    // below it is taken and the next open gets EMFILE; if it is 5, then 0 to 4 are in use.
    int lowest = dup(0);
    ASSERT_GE(lowest, 0);
    close(lowest);
    struct rlimit saved, lower;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
    lower = saved;
    lower.rlim_cur = static_cast<rlim_t>(lowest);
    RtStatus st;
    RtCompIFStream in;
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &lower));
    in.open(path("q.mdl").c_str(), &st);
    // Lifted before the checks, so that only the open runs without free descriptors.
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &saved));
    EXPECT_TRUE(in.fail());
    EXPECT_EQ((Messages{"Unable to read \"" + path("q.mdl") + "\".", strerror(EMFILE)}), messages(st));
}

// Plain and compressed saves replace the target as a whole: its mode stays,
// a link planted at its name is replaced, a failed write leaves the old
// file, and no new file is left behind.
TEST_F(RtCompStreamTest, OutputReplacesTheTargetOnlyWhenAllWasWritten)
{
    for (const char* name : {"p.mdl", "c.mdl.gz"}) {
        SCOPED_TRACE(name);
        std::string target = path(name);
        writeFile(target, "old");
        // Set explicitly, so that the umask does not decide the mode that is compared later.
        ASSERT_EQ(0, chmod(target.c_str(), 0640));
        RtStatus st;
        {
            RtCompOFStream out;
            out.open(target.c_str(), &st);
            out << "new\n";
            // Until close, the new text is kept away from the target's name, so a reader still
            // sees the earlier content.
            EXPECT_EQ("old", readFile(target));
            out.close();
            EXPECT_FALSE(out.fail()) << CHAIN(st);
        }
        EXPECT_EQ("new\n", std::string(name) == "p.mdl" ? readFile(target) : decompress(target));
        struct stat sb;
        ASSERT_EQ(0, stat(target.c_str(), &sb));
        EXPECT_EQ(0640u, sb.st_mode & 07777);

        std::string victim = path("victim");
        writeFile(victim, "keep");
        ASSERT_EQ(0, unlink(target.c_str()));
        ASSERT_EQ(0, symlink(victim.c_str(), target.c_str()));
        {
            // There is neither a close nor a status here, so the destructor alone has to finish
            // the replacement.
            RtCompOFStream out(target.c_str());
            out << "mine\n";
        }
        EXPECT_EQ("keep", readFile(victim));
        // stat would follow a link and report the victim, which is a regular file too.
        ASSERT_EQ(0, lstat(target.c_str(), &sb));
        EXPECT_TRUE(S_ISREG(sb.st_mode));
        unlink(victim.c_str());
        // decompress leaves this file behind, and it would upset the list of entries at the end.
        // For the plain target there is nothing to remove.
        unlink((target + ".out").c_str());
    }

    std::string target = path("p.mdl");
    writeFile(target, "old");
    RtStatus st;
    RtCompOFStream out;
    // Unlike with gzip, the limit may come after the open: a plain file is written by this process
    // itself.
    out.open(target.c_str(), &st);
    {
        RtTest::FileSizeLimit limit(100);
        out << sampleText(1000);
        out.close();
    }
    EXPECT_TRUE(out.fail());
    EXPECT_EQ((Messages{"Unable to write \"" + target + "\".", strerror(EFBIG)}), messages(st));
    EXPECT_EQ("old", readFile(target));
    EXPECT_EQ((std::vector<std::string>{"c.mdl.gz", "p.mdl", "pipes"}), entries(dir_));
}

// Abandoning differs from a failed write: the stream ends up failed and the target keeps its text,
// but the status gets no record.
TEST_F(RtCompStreamTest, AbandonedOutputKeepsTheOldFileQuietly)
{
    for (const char* name : {"p.mdl", "c.mdl.gz"}) {
        SCOPED_TRACE(name);
        std::string target = path(name);
        writeFile(target, "old");
        RtStatus st;
        RtCompOFStream out;
        out.open(target.c_str(), &st);
        out << sampleText(1000);
        out.abandon();
        EXPECT_TRUE(out.fail());
        EXPECT_FALSE(st.hasRecords()) << CHAIN(st);
        EXPECT_EQ("old", readFile(target));
    }
    EXPECT_EQ((std::vector<std::string>{"c.mdl.gz", "p.mdl", "pipes"}), entries(dir_));
}

// Makes the open fail at two different steps, first when creating the private directory and then
// when creating the pipe inside it.
TEST_F(RtCompStreamTest, PipeCreationFailureFailsTheOpen)
{
    writeFile(path("src"), "x\n");
    compressTo(path("src"), path("m.gz"), "gzip", nullptr);

    // No parent directory: the private directory cannot be made.
    RtSetCompStreamPipeParent(path("missing").c_str());
    {
        RtStatus st;
        RtCompIFStream in;
        in.open(path("m.gz").c_str(), &st);
        EXPECT_TRUE(in.fail());
        EXPECT_EQ((Messages{"Unable to create a private directory for a named pipe in \"" +
                                path("missing") + "\".",
                            strerror(ENOENT)}),
                  messages(st));
    }

    // A parent so deep that the pipe's full name is too long: mkfifo fails
    // after the private directory was made, which must vanish too.
    std::string deep = dir_;
    // Each turn adds 201 characters, so the loop ends with a length from 3860 to 4060. The last
    // component then gets between 209 and 9 letters, within the usual limit of 255 for one name.
    while (deep.size() < 3860) {
        deep += "/" + std::string(200, 'd');
        ASSERT_EQ(0, mkdir(deep.c_str(), 0700)) << strerror(errno);
    }
    // 4070 characters: the private directory (+14) still fits below
    // PATH_MAX, the pipe inside it (+21 more) does not.
    deep += "/" + std::string(4070 - deep.size() - 1, 'e');
    ASSERT_EQ(0, mkdir(deep.c_str(), 0700)) << strerror(errno);
    RtSetCompStreamPipeParent(deep.c_str());
    {
        RtStatus st;
        RtCompOFStream out;
        out.open(path("n.gz").c_str(), &st);
        EXPECT_TRUE(out.fail());
        Messages chain = messages(st);
        // Stops the test before chain[0] and chain[1] are read from a shorter chain.
        ASSERT_EQ(2u, chain.size()) << CHAIN(st);
        // The formatting buffer cuts the long path in the message.
        EXPECT_EQ(0u, chain[0].find("Unable to create named pipe \"" + dir_ + "/ddd")) << chain[0];
        EXPECT_EQ(strerror(ENAMETOOLONG), chain[1]);
    }
    // TearDown looks only into pipes_, so this parent has to be checked here.
    EXPECT_TRUE(entries(deep).empty());
}

} // namespace
