/*
 * Takes the font code from its embedded data up to measured text: uuencoded string tables are
 * decoded, compared with installed font files, loaded and rendered to glyph bitmaps, and embedded
 * files are installed on disk. The local encoder and Table build the input apart from the decoder
 * under test, so a round trip can show decoder mistakes. Fonts come from a cache that outlives a
 * single test, so cache tests compare its count with the one they started from. RtGlobalStatus is
 * shared as well and has to be cleared before a test judges its records.
 */
#include "base/RtFont.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/RtByteBuffer.h"
#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"

#ifndef RT_LIBERATION_FONT_DIR
// The build may set another directory. The fonts there must be byte for byte the ones that were
// compiled in, because the table test compares whole files.
#define RT_LIBERATION_FONT_DIR "/usr/share/fonts/truetype/liberation"
#endif

namespace {

using RtTest::exists;
using RtTest::messages;
using RtTest::readFile;

std::string contentOf(const RtByteBuffer& b)
{
    // The explicit size keeps zero bytes; building the string from the pointer alone would stop at
    // the first one.
    return std::string(reinterpret_cast<const char*>(b.begin), b.size());
}

// Reference encoder: 45 bytes a line, "`" for zero, as uuencode writes it.
std::vector<std::string> uuencodeLines(const std::string& firstLine, const std::string& bytes)
{
    // Values 1 to 63 become characters 33 to 95. Zero would become a blank, so it is written as
    // "`" instead.
    auto enc = [](unsigned v) { return v ? char(32 + (v & 63)) : '`'; };
    std::vector<std::string> lines{firstLine};
    for (size_t at = 0; at < bytes.size(); at += 45) {
        // The last line takes what is left: 200 bytes give four lines of 45 and one of 20, whose
        // length characters are "M" and "4".
        size_t n = std::min<size_t>(45, bytes.size() - at);
        std::string line(1, enc(static_cast<unsigned>(n)));
        for (size_t i = 0; i < n; i += 3) {
            // Unused bytes of the last group stay zero, and the group still yields four
            // characters. The single byte "a" is therefore encoded as "!80``", with the length
            // character telling the decoder to keep one byte.
            unsigned char b[3] = {0, 0, 0};
            for (size_t k = 0; k < 3 && i + k < n; ++k)
                b[k] = static_cast<unsigned char>(bytes[at + i + k]);
            line += enc(b[0] >> 2);
            line += enc(((b[0] << 4) | (b[1] >> 4)) & 63);
            line += enc(((b[1] << 2) | (b[2] >> 6)) & 63);
            line += enc(b[2] & 63);
        }
        lines.push_back(line);
    }
    // A line of length zero closes the data, before the "end" line that the decoder insists on.
    lines.push_back("`");
    lines.push_back("end");
    return lines;
}

// A null-terminated table over the lines.
struct Table {
    explicit Table(const std::vector<std::string>& l) : lines(l)
    {
        // The pointers refer to this object's own strings, so a temporary vector may be passed in.
        // The copy must be complete before they are taken, and lines must not change afterwards.
        for (const std::string& s : lines)
            ptrs.push_back(s.c_str());
        ptrs.push_back(nullptr);
    }
    const char* const* get() const { return ptrs.data(); }
    std::vector<std::string> lines;
    std::vector<const char*> ptrs;
};

// ---- uudecode ----

TEST(RtFontTest, UudecodeLine)
{
    struct Case {
        const char* line;
        std::string bytes;
    } cases[] = {
        {"#86)C", "abc"},
        {"", ""},
        {"`", ""},
        {" ", ""},
        {"!80``", "a"},              // "`" and blank both stand for 0
        {"\"80  ", std::string("a\0", 2)},
        {"#8", std::string("`\0\0", 3)},   // a short line is padded with zeros
    };
    for (const Case& c : cases) {
        unsigned char out[64];
        // The fill pattern makes a write past the decoded length visible: the byte at out[n] must
        // still be 0xAA.
        std::memset(out, 0xAA, sizeof out);
        int n = RtUudecodeLine(c.line, out);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.bytes) << c.line;
        EXPECT_EQ(out[n], 0xAA) << c.line;  // nothing beyond n is written
    }
    unsigned char out[64];
    EXPECT_EQ(RtUudecodeLine(nullptr, out), 0);
}

TEST(RtFontTest, DecodeEmbeddedFileRoundTrip)
{
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += static_cast<char>((i * 37 + 11) & 0xff);
    // The lengths sit around the borders of a group (1, 2, 3) and of a line (44, 45, 46), and
    // include the empty file and two full lines.
    for (size_t len : {0u, 1u, 2u, 3u, 44u, 45u, 46u, 90u, 200u}) {
        Table t(uuencodeLines("begin 644 some-file.bin", bytes.substr(0, len)));
        RtStr name;
        RtByteBuffer out;
        // Bytes already in the buffer must survive, since decoding appends to it and does not
        // start it afresh.
        out.append("pre", 3);
        ASSERT_TRUE(RtDecodeEmbeddedFile(name, out, t.get())) << len;
        EXPECT_STREQ(name.c_str(), "some-file.bin");
        EXPECT_EQ(contentOf(out), "pre" + bytes.substr(0, len)) << len;
    }
}

TEST(RtFontTest, DecodeEmbeddedFileRejectsBrokenTables)
{
    RtStr name("x");
    RtByteBuffer out;
    EXPECT_FALSE(RtDecodeEmbeddedFile(name, out, nullptr));
    // The name held "x" before the call, so this shows that a failed decode resets it to null and
    // leaves no stale name behind.
    EXPECT_TRUE(name.isNull());
    const char* const empty[] = {nullptr};
    EXPECT_FALSE(RtDecodeEmbeddedFile(name, out, empty));

    // Truncated: no "end" line, so the data cannot be trusted to be whole.
    const char* const truncated[] = {"begin 644 f", "#86)C", nullptr};
    EXPECT_FALSE(RtDecodeEmbeddedFile(name, out, truncated));

    // The name is the third word, blanks of any kind between the words.
    const std::pair<const char*, const char*> firstLines[] = {
        {"begin 644 f.ttf", "f.ttf"},
        {"begin\t644\tf.ttf", "f.ttf"},
        {"  begin  644  f.ttf  extra", "f.ttf"},
        {"begin 644 f.ttf\r", "f.ttf"},
    };
    for (const auto& c : firstLines) {
        // There is no zero-length line here: the decoder accepts "end" straight after the first
        // line and succeeds with no data.
        const char* const table[] = {c.first, "end", nullptr};
        RtByteBuffer none;
        EXPECT_TRUE(RtDecodeEmbeddedFile(name, none, table)) << c.first;
        EXPECT_EQ(RtTest::show(name), c.second) << c.first;
    }

    // Lines after "end" are not data; a first line without a name gives null.
    const char* const noName[] = {"begin 644", "#86)C", "end", "#86)C", nullptr};
    RtByteBuffer out2;
    EXPECT_TRUE(RtDecodeEmbeddedFile(name, out2, noName));
    EXPECT_TRUE(name.isNull());
    EXPECT_EQ(contentOf(out2), "abc");
}

// ---- The compiled-in fonts ----

TEST(RtFontTest, EmbeddedTablesDecodeToTheInstalledFiles)
{
    // The positions in these two arrays are the arguments of RtEmbeddedFontTable: style 3 with
    // mono 1 must give LiberationMono-BoldItalic.ttf.
    const char* families[2] = {"Sans", "Mono"};
    const char* styles[4] = {"Regular", "Bold", "Italic", "BoldItalic"};
    for (int mono = 0; mono < 2; ++mono) {
        for (int style = 0; style < 4; ++style) {
            std::string file = std::string("Liberation") + families[mono] + "-" + styles[style] + ".ttf";
            const char* const* table = RtEmbeddedFontTable(style, mono != 0);
            ASSERT_NE(table, nullptr);
            EXPECT_THAT(table[0], ::testing::MatchesRegex("begin [0-7][0-7][0-7] " + file));
            // 45 bytes a line but the last data line, then "`" and "end".
            int lines = 1;
            while (table[lines])
                ++lines;
            // The smallest valid table has the first line, one data line, "`" and "end". With
            // fewer entries the indexes counted back from the end below would not fit.
            ASSERT_GE(lines, 4) << file;
            EXPECT_STREQ(table[lines - 2], "`") << file;
            EXPECT_STREQ(table[lines - 1], "end") << file;
            for (int i = 1; i < lines - 2; ++i) {
                // This undoes the length character, and the mask turns "`" into 0 just like a
                // blank. A full line of 45 bytes has 1 + 4 * 15 = 61 characters, one of 20 bytes
                // has 1 + 4 * 7 = 29.
                int n = (table[i][0] - 32) & 63;
                EXPECT_EQ(n == 45, i < lines - 3) << file << " line " << i;
                EXPECT_EQ(std::strlen(table[i]), 1 + 4 * ((n + 2) / 3u)) << file << " line " << i;
            }
            RtStr name;
            RtByteBuffer decoded;
            ASSERT_TRUE(RtDecodeEmbeddedFile(name, decoded, table)) << file;
            EXPECT_STREQ(name.c_str(), file.c_str());
            std::string expected = readFile(std::string(RT_LIBERATION_FONT_DIR) + "/" + file);
            // Without this check a missing font file would show up only as a content mismatch,
            // which points at the decoder and not at the installation.
            ASSERT_FALSE(expected.empty()) << file;
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binary fonts
            // into the test log.
            EXPECT_TRUE(contentOf(decoded) == expected) << file;

            RtByteBuffer loaded;
            ASSERT_TRUE(RtLoadEmbeddedFont(loaded, style, mono != 0));
            EXPECT_TRUE(contentOf(loaded) == expected) << file;
        }
    }
    EXPECT_EQ(RtEmbeddedFontTable(4, false), nullptr);
    EXPECT_EQ(RtEmbeddedFontTable(-1, true), nullptr);
    RtByteBuffer none;
    EXPECT_FALSE(RtLoadEmbeddedFont(none, 4, false));
    EXPECT_TRUE(none.empty());
}

TEST(RtFontTest, FreeTypeErrorTexts)
{
    EXPECT_STREQ(RtFreeTypeErrorText(0), "no error");
    EXPECT_STREQ(RtFreeTypeErrorText(0x10), "invalid glyph index");
    EXPECT_STREQ(RtFreeTypeErrorText(0x06), "invalid argument");
    // A code without a known text still gets a printable string, so callers can put the result
    // into a message without a null check.
    EXPECT_STREQ(RtFreeTypeErrorText(0xEE), "unknown error");
}

// ---- Glyph fonts and the cache ----

// The font's summary fields as its glyphs define them.
void expectConsistentMetrics(const RtFont& f)
{
    // Slot i holds the glyph of character 32 + i, and the loop below relies on the 96 slots being
    // there. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(f.glyphs.count, 96);
    int maxW = 0, maxP = 0, maxH = 0, top = 0;
    for (int i = 0; i < 96; ++i) {
        const RtFont::GlyphBitmap* g = f.glyphs.data[i];
        ASSERT_NE(g, nullptr) << i;
        EXPECT_EQ(g->pixels.count, g->rows * g->pitch) << i;
        // Glyphs without a bitmap, such as the blank, must not influence the summary fields.
        if (g->rows * g->pitch == 0)
            continue;
        maxW = std::max(maxW, g->width);
        maxP = std::max(maxP, g->pitch);
        maxH = std::max(maxH, g->rows);
        top = std::max(top, g->top);
    }
    EXPECT_EQ(f.maxWidth, maxW);
    EXPECT_EQ(f.maxPitch, maxP);
    EXPECT_EQ(f.maxHeight, maxH);
    EXPECT_EQ(f.ascent, top);
    // Ascent and descent together give maxHeight. With a highest bitmap of 20 rows and a largest
    // top of 15, the descent is 5.
    EXPECT_EQ(f.descent, maxH - top);
}

TEST(RtFontTest, CacheHandsOutOneFontPerSetting)
{
    RtGlobalStatus.clear();
    // Other tests may have filled the cache already, so only the growth counts. No other test here
    // asks for size 12, which is why exactly two new entries are expected below.
    int before = RtFont::cachedFonts().count;
    RtFont* a = nullptr;
    RtFont* b = nullptr;
    RtFont* c = nullptr;
    ASSERT_TRUE(RtFont::get(a, false, 0, 12, true));
    ASSERT_TRUE(RtFont::get(b, false, 0, 12, true));
    EXPECT_EQ(a, b);
    ASSERT_TRUE(RtFont::get(c, true, 0, 12, true));
    EXPECT_NE(a, c);
    EXPECT_EQ(RtFont::cachedFonts().count, before + 2);
    // New fonts are appended, so the entries follow the order of the first requests; the repeated
    // request for the first setting added none.
    EXPECT_EQ(RtFont::cachedFonts().data[before], a);
    EXPECT_EQ(RtFont::cachedFonts().data[before + 1], c);
    EXPECT_FALSE(RtGlobalStatus.hasRecords());

    RtFont* d = nullptr;
    ASSERT_TRUE(RtFont::get(d, false, 1, 12, false));
    EXPECT_NE(d, a);
    EXPECT_FALSE(d->monospaced);
    EXPECT_EQ(d->style, 1);
}

TEST(RtFontTest, GlyphsAndMetrics)
{
    RtFont* gray = nullptr;
    RtFont* mono = nullptr;
    ASSERT_TRUE(RtFont::get(gray, false, 1, 24, true));
    ASSERT_TRUE(RtFont::get(mono, true, 1, 24, true));
    expectConsistentMetrics(*gray);
    expectConsistentMetrics(*mono);

    // The blank has no pixels but advances.
    const RtFont::GlyphBitmap* blank = gray->glyphs.data[0];
    EXPECT_EQ(blank->pixels.count, 0);
    EXPECT_GT(blank->advanceX, 0);

    const RtFont::GlyphBitmap* A = gray->glyphs.data['A' - 32];
    EXPECT_EQ(A->numGrays, 256);
    // With 256 grays a pixel takes one byte, so a row needs at least as many bytes as pixels; the
    // pitch may be larger through padding.
    EXPECT_GE(A->pitch, A->width);
    EXPECT_GT(A->rows, 10);
    EXPECT_GT(A->top, 10);
    const RtFont::GlyphBitmap* mA = mono->glyphs.data['A' - 32];
    // 1 bit per pixel.
    EXPECT_GE(mA->pitch * 8, mA->width);
    // This separates the packed form from one byte per pixel: a glyph 17 pixels wide needs at
    // least 3 bytes a row, and fewer than 17.
    EXPECT_LT(mA->pitch, mA->width);

    // 'g' reaches below the baseline.
    EXPECT_GT(gray->descent, 0);
    EXPECT_GT(gray->ascent, 10);

    // Liberation Mono: every printable character advances the same.
    for (int i = 0; i < 95; ++i)
        EXPECT_EQ(gray->glyphs.data[i]->advanceX, blank->advanceX) << i;
}

TEST(RtFontTest, SmallSizesRenderAtFiveButKeepTheirSize)
{
    RtFont* three = nullptr;
    RtFont* five = nullptr;
    RtFont* again = nullptr;
    ASSERT_TRUE(RtFont::get(three, false, 0, 3, false));
    ASSERT_TRUE(RtFont::get(five, false, 0, 5, false));
    EXPECT_NE(three, five);
    EXPECT_EQ(three->pointSize, 3);
    ASSERT_TRUE(RtFont::get(again, false, 0, 3, false));
    // The cache has to match the requested size. If the font stored the size it was rendered at, a
    // second request for 3 would not find this entry.
    EXPECT_EQ(again, three);
    EXPECT_EQ(three->maxHeight, five->maxHeight);
    EXPECT_EQ(three->maxWidth, five->maxWidth);
    EXPECT_EQ(three->textWidth("Hello"), five->textWidth("Hello"));
    expectConsistentMetrics(*three);
}

TEST(RtFontTest, TextWidth)
{
    RtFont* f = nullptr;
    ASSERT_TRUE(RtFont::get(f, false, 0, 16, false));
    int blank = f->glyphs.data[0]->advanceX;
    int a = f->glyphs.data['a' - 32]->advanceX;
    int W = f->glyphs.data['W' - 32]->advanceX;
    EXPECT_EQ(f->textWidth(""), 0);
    EXPECT_EQ(f->textWidth(nullptr), 0);
    // The width is the plain sum of the advances, with no kerning between the pair.
    EXPECT_EQ(f->textWidth("aW"), a + W);
    EXPECT_EQ(f->textWidth("a\tW"), a + blank + W);
    // Width is counted per byte: the two bytes above 0x7f form one UTF-8 character but measure as
    // two blanks. A tab also counts as one blank.
    EXPECT_EQ(f->textWidth("a\xc3\xa9"), a + 2 * blank);
    // Character 127 is the last one with a slot of its own, 127 - 32 = 95.
    EXPECT_EQ(f->textWidth("\x7f"), f->glyphs.data[95]->advanceX);

    // An unloaded font measures nothing rather than crash.
    RtFont unloaded(false, 0, 16, false);
    // The constructor already makes the 96 slots but leaves them null, so the slot count does not
    // tell whether a font is loaded; textWidth has to cope with null glyphs.
    EXPECT_EQ(unloaded.glyphs.count, 96);
    EXPECT_EQ(unloaded.glyphs.data[0], nullptr);
    EXPECT_EQ(unloaded.textWidth("abc"), 0);
}

TEST(RtFontTest, FailedFontIsReportedAndNotCached)
{
    RtGlobalStatus.clear();
    int before = RtFont::cachedFonts().count;
    // This marker address is never dereferenced. Finding it unchanged after the call proves that a
    // failed get leaves the caller's pointer alone, so callers must look at the return value.
    RtFont* f = reinterpret_cast<RtFont*>(0x1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(RtFont::get(f, true, 7, 10, true));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(f, reinterpret_cast<RtFont*>(0x1));
    EXPECT_EQ(err,
              "Unable to create font!!\n  monochrome=1\n  style=7\n  point_size=10\n  monospaced=1\n");
    // Comparing the whole list also shows that one failure leaves exactly one record, apart from
    // the text on stderr.
    EXPECT_EQ(messages(RtGlobalStatus), std::vector<std::string>{"Unable to create new Font from data."});
    EXPECT_EQ(RtFont::cachedFonts().count, before);

    // A later request tries again (and fails again the same way).
    RtGlobalStatus.clear();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(RtFont::get(f, false, -1, 10, false));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(RtGlobalStatus.newestIsError());
    RtGlobalStatus.clear();
}

TEST(RtFontTest, DumpOutline)
{
    std::ostringstream os;
    RtFontDumpOutline(os);
    std::string s = os.str();
    EXPECT_EQ(s.substr(0, 6), "\n\n\n\n\n\n");
    // The leading newline in the pattern makes the heading start a line, and numbering begins at 0
    // for contours and points alike.
    EXPECT_NE(s.find("\nContour 0:\nPoint 0: X="), std::string::npos);
    EXPECT_THAT(s, ::testing::ContainsRegex("Point [0-9]+: X=-?[0-9]+ Y=-?[0-9]+ Flag=[01]\n"));
    EXPECT_EQ(s.find("error"), std::string::npos);
    // The printing step's empty line follows the last point.
    EXPECT_THAT(s, ::testing::ContainsRegex("Flag=[01]\n\n$"));
}

// ---- Installing an embedded file ----

class RtInstallEmbeddedFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldDir = cwd;
        // Installed names are relative, so the tests run inside the temporary directory and leave
        // the source tree untouched.
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        RtGlobalStatus.clear();
    }
    void TearDown() override
    {
        RtGlobalStatus.clear();
        // This runs before the members are destroyed, so the process has left the temporary
        // directory by the time dir goes away.
        EXPECT_EQ(chdir(oldDir.c_str()), 0);
    }

    RtTest::TempDir dir{"RtInstallEmbeddedFileTest"};
    std::string oldDir;
};

// "hello\n" compressed with gzip -n.
const std::string kHelloGz(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd\xc9\xc9\xe7\x02\x00\x20\x30\x3a\x36\x06\x00\x00\x00",
    26);

TEST_F(RtInstallEmbeddedFileTest, WritesFileAndCreatesDirectories)
{
    // The length is given because of the embedded zero: 4 + 1 + 5 + 1 = 11 bytes. Without it the
    // string would end after "some" and binary content would go untested.
    std::string bytes("some\0bytes\n", 11);
    Table t(uuencodeLines("begin 644 sub/dir/plain.bin", bytes));
    ASSERT_TRUE(RtInstallEmbeddedFile(t.get(), true));
    EXPECT_EQ(readFile("sub/dir/plain.bin"), bytes);
    EXPECT_FALSE(RtGlobalStatus.newestIsError());

    // An existing target is never overwritten.
    Table other(uuencodeLines("begin 644 sub/dir/plain.bin", "other"));
    EXPECT_FALSE(RtInstallEmbeddedFile(other.get(), true));
    EXPECT_EQ(readFile("sub/dir/plain.bin"), bytes);
    // Refusing an existing target returns false but leaves no record, unlike the failures further
    // down. A caller that needs to tell the two apart must look at the status.
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
}

TEST_F(RtInstallEmbeddedFileTest, DecompressesGzipFiles)
{
    Table t(uuencodeLines("begin 644 hello.txt.gz", kHelloGz));
    // The message is evaluated only if the install fails, so front() is not called on the empty
    // list of a success.
    ASSERT_TRUE(RtInstallEmbeddedFile(t.get(), true)) << messages(RtGlobalStatus).front();
    EXPECT_EQ(readFile("hello.txt"), "hello\n");
    EXPECT_FALSE(exists("hello.txt.gz"));
    struct stat st;
    ASSERT_EQ(stat("hello.txt", &st), 0);
    // Owner, group and others must all be able to read the decompressed file.
    EXPECT_EQ(st.st_mode & 0444, 0444u);

    // Without the flag the file stays compressed.
    Table kept(uuencodeLines("begin 644 kept.gz", kHelloGz));
    ASSERT_TRUE(RtInstallEmbeddedFile(kept.get(), false));
    EXPECT_EQ(readFile("kept.gz"), kHelloGz);
    EXPECT_FALSE(exists("kept"));

    // The compressed name's target exists: nothing is written.
    Table again(uuencodeLines("begin 644 hello.txt.gz", kHelloGz));
    EXPECT_FALSE(RtInstallEmbeddedFile(again.get(), true));
    // The target name without ".gz" must be checked before the compressed file is written, or a
    // refused install would leave hello.txt.gz behind.
    EXPECT_FALSE(exists("hello.txt.gz"));
}

TEST_F(RtInstallEmbeddedFileTest, NamesAreNeverShellText)
{
    // A leading '-' is not taken for an option; metacharacters run nothing.
    Table dash(uuencodeLines("begin 644 -n.gz", kHelloGz));
    ASSERT_TRUE(RtInstallEmbeddedFile(dash.get(), true));
    EXPECT_EQ(readFile("-n"), "hello\n");

    // The name contains no blank because the decoder would end it there. Everything before ".gz"
    // must come back unchanged as the file name.
    Table meta(uuencodeLines("begin 644 a$(touch_pwned)';touch_pwned2.gz", kHelloGz));
    ASSERT_TRUE(RtInstallEmbeddedFile(meta.get(), true));
    EXPECT_EQ(readFile("a$(touch_pwned)';touch_pwned2"), "hello\n");
    EXPECT_FALSE(exists("touch_pwned"));
    EXPECT_FALSE(exists("touch_pwned2"));
}

TEST_F(RtInstallEmbeddedFileTest, Failures)
{
    // Corrupt data: gunzip fails and the failure is not reported as success.
    Table bad(uuencodeLines("begin 644 bad.gz", "not gzip data"));
    // The table itself is well formed, so decoding succeeds and the failure comes from the
    // decompression step.
    EXPECT_FALSE(RtInstallEmbeddedFile(bad.get(), true));
    EXPECT_EQ(messages(RtGlobalStatus), std::vector<std::string>{"Unable to decompress bad.gz."});
    RtGlobalStatus.clear();

    // A file where the directory should be.
    { std::ofstream("blocker") << "x"; }
    Table blocked(uuencodeLines("begin 644 blocker/f.bin", "x"));
    EXPECT_FALSE(RtInstallEmbeddedFile(blocked.get(), true));
    EXPECT_EQ(messages(RtGlobalStatus), std::vector<std::string>{"File blocker is in the way."});
    RtGlobalStatus.clear();

    // A symbolic link planted under the name is not followed.
    ASSERT_EQ(symlink("victim", "link.bin"), 0);
    Table linked(uuencodeLines("begin 644 link.bin", "x"));
    EXPECT_FALSE(RtInstallEmbeddedFile(linked.get(), true));
    // The link dangles, so opening it for writing in the usual way would create "victim". The
    // record below shows that creation failed, not that the target was quietly refused as
    // existing.
    EXPECT_FALSE(exists("victim"));
    EXPECT_EQ(messages(RtGlobalStatus).front(), "Couldn't create link.bin");
    RtGlobalStatus.clear();

    // No name in the first line.
    Table unnamed(uuencodeLines("begin 644", "x"));
    // Decoding such a table succeeds with a null name, as the decoder test shows, so the installer
    // has to reject it itself.
    EXPECT_FALSE(RtInstallEmbeddedFile(unnamed.get(), true));
    EXPECT_TRUE(RtGlobalStatus.newestIsError());
    EXPECT_FALSE(RtInstallEmbeddedFile(nullptr, true));
}

} // namespace
