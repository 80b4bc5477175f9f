/*
 * Checks the image reader from files on disk to packed pixel buffers, together with the accessors,
 * alpha counts and channel copies that work on the results. The fixture gives each case a
 * temporary directory, an empty plug-in path and a clear RtGlobalStatus, and builds its inputs
 * with libtiff, ImageMagick or raw bytes. Reads go through a small owner type that frees the
 * buffer, and the results are compared byte by byte, row padding included. Failed reads must
 * return null and leave the expected messages in RtGlobalStatus, so cases clear it between
 * failures.
 */
#include "graphics/RgImageFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <magick/MagickCore.h>
#include <tiffio.h>

#include "base/RtAppDirs.h"
#include "base/RtFile.h"
#include "base/tests/RtTestSupport.h"

namespace {

using RtTest::recorded;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Ints rather than bytes, so that a failed comparison prints plain numbers.
typedef std::vector<int> Bytes;

// One pixel of an ABGR array: its bytes alpha, blue, green, red in memory.
uint32_t abgr(int a, int b, int g, int r)
{
    unsigned char bytes[4] = {(unsigned char)a, (unsigned char)b, (unsigned char)g, (unsigned char)r};
    uint32_t word;
    // Copying the bytes fixes their order in memory whatever the byte order of the machine; shifts
    // would not.
    std::memcpy(&word, bytes, 4);
    return word;
}

// The length is in 32-bit words, and the buffer must hold at least that many.
Bytes bytesOf(const uint32_t* buffer, size_t words)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(buffer);
    return Bytes(b, b + 4 * words);
}

std::string le16(uint16_t v) { return std::string{char(v & 0xff), char(v >> 8)}; }
std::string le32(uint32_t v) { return le16(uint16_t(v & 0xffff)) + le16(uint16_t(v >> 16)); }

// A one-strip 8-bit grey TIFF put together byte by byte, so that its tags
// can claim what libtiff would never write.
std::string craftedTiff(uint32_t width, uint32_t height, uint32_t stripBytes, const std::string& data)
{
    std::string ifd;
    int entries = 0;
    // Appends one 12-byte directory entry: tag, type, a count of 1, and the value. A value of type
    // 3 has 16 bits and sits in the first two bytes of the four-byte field, so two zero bytes
    // follow it.
    auto add = [&](uint16_t tag, uint16_t type, uint32_t value) {
        ifd += le16(tag) + le16(type) + le32(1) + (type == 3 ? le16(uint16_t(value)) + le16(0) : le32(value));
        ++entries;
    };
    // Header 8, entry count 2, nine entries of 12 and the next-directory offset 4 put the pixel
    // data at byte 122. Adding or removing a tag means changing the 9.
    const uint32_t dataOffset = 8 + 2 + 9 * 12 + 4;
    // The tags are added in ascending order, as TIFF requires of a directory.
    add(256, 4, width);
    add(257, 4, height);
    add(258, 3, 8);
    add(259, 3, 1);
    add(262, 3, 1);
    add(273, 4, dataOffset);
    add(277, 3, 1);
    add(278, 4, height);
    add(279, 4, stripBytes);
    // The explicit length keeps the zero byte that belongs to the four-byte signature; as a plain
    // C string it would end after three. The directory follows the header directly, hence offset
    // 8, and the final le32(0) says that no other directory follows.
    return std::string("II*\0", 4) + le32(8) + le16(uint16_t(entries)) + ifd + le32(0) + data;
}

// Gives each case its own directory and a known starting state, with helpers that write an image
// file and return its path.
class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.ok());
        // No plug-in of the user's answers for these files.
        setenv("KORVO_PLUGINS", dir_.file("no-plugins").c_str(), 1);
        RtAppResetPluginsDir();
        // Cases compare the whole list of recorded messages, so one left from earlier would make
        // them fail.
        RtGlobalStatus.clear();
    }

    void TearDown() override
    {
        unsetenv("KORVO_PLUGINS");
        RtAppResetPluginsDir();
        RtGlobalStatus.clear();
    }

    std::string file(const std::string& name, const std::string& content)
    {
        std::string path = dir_.file(name);
        RtTest::writeFile(path, content);
        return path;
    }

    // Pixels top row first, bytes red, green, blue (and alpha).
    std::string tiff(const std::string& name, uint32_t width, uint32_t height, uint16_t samples,
                     const Bytes& pixels, uint16_t extraSample = 0)
    {
        std::string path = dir_.file(name);
        TIFF* t = TIFFOpen(path.c_str(), "w");
        EXPECT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // All rows go into one strip, so the single write of strip 0 below holds the whole image.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        // The tag is written only on request; it tells libtiff how to take the fourth sample, for
        // instance as alpha that has not been multiplied into the colours.
        if (extraSample) {
            uint16_t extra = extraSample;
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        std::vector<unsigned char> data(pixels.begin(), pixels.end());
        EXPECT_GE(TIFFWriteEncodedStrip(t, 0, data.data(), tmsize_t(data.size())), 0);
        TIFFClose(t);
        return path;
    }

    // ABGR pixels top row first, written by ImageMagick with the coder.
    std::string magickFile(const std::string& name, const char* coder, int32_t width, int32_t height,
                           const std::vector<uint32_t>& pixels)
    {
        std::string path = dir_.file(name);
        Image* image = RgMakeImage(width, height, pixels.data(), false);
        EXPECT_NE(image, nullptr);
        ImageInfo* info = AcquireImageInfo();
        // The prefix makes ImageMagick use this coder whatever the extension says, so a case can
        // store one format under a name that suggests another.
        std::string target = std::string(coder) + ":" + path;
        CopyMagickString(info->filename, target.c_str(), MaxTextExtent);
        CopyMagickString(image->filename, target.c_str(), MaxTextExtent);
        EXPECT_TRUE(WriteImage(info, image));
        DestroyImageInfo(info);
        DestroyImage(image);
        return path;
    }

    // A 3 x 2 colour image: top row red, green, blue; bottom row three
    // other colours.
    std::string rgbFile(const std::string& name)
    {
        // The pixel strings carry explicit lengths because they contain zero bytes, at which a C
        // string would end.
        return file(name, std::string("P6\n3 2\n255\n") +
                              std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff", 9) +
                              std::string("\x10\x20\x30\x40\x50\x60\x70\x80\x90", 9));
    }

    RtTest::TempDir dir_{"rgimage"};
};

// Owns one buffer and frees it at the end of the scope, also when a failed ASSERT returns early.
// The sizes start at -1 so that an output left unset is noticed. A copy would free the same buffer
// twice.
struct Read {
    uint32_t* buffer = nullptr;
    int32_t width = -1, height = -1, components = -1;
    ~Read() { RgFreeImageBuffer(buffer); }
};

void readFile(Read& r, const std::string& path, RgImageReadOptions options)
{
    // Frees the previous result first, so one Read can serve several files in turn.
    RgFreeImageBuffer(r.buffer);
    r.buffer = RgReadImageFile(path.c_str(), r.width, r.height, r.components, options);
}

// The fields are, in order: top row first, add alpha, turn to grey, wanted width and wanted
// height. A wanted size of 0 leaves that dimension as it is in the file.
const RgImageReadOptions kPlain{false, false, false, 0, 0};
const RgImageReadOptions kTopDown{true, false, false, 0, 0};
const RgImageReadOptions kAlpha{false, true, false, 0, 0};

TEST_F(ImageFileTest, PacksRowsPaddedToWordsBottomRowFirst)
{
    std::string grey = file("grey.pgm", std::string("P5\n5 1\n255\n") + "\x0a\x14\x1e\x28\x32");
    std::string rgb = rgbFile("rgb.ppm");
    // Three pixels of three bytes make 9 bytes, and the row is padded with zeros to 12, the next
    // multiple of 4.
    const Bytes top{0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0};
    const Bytes bottom{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0, 0, 0};
    struct Case {
        std::string path;
        RgImageReadOptions options;
        int32_t width, height, components;
        Bytes bytes;
    };
    const Case cases[] = {
        // The fifth grey byte opens the second word.
        {grey, kPlain, 5, 1, 1, {10, 20, 30, 40, 50, 0, 0, 0}},
        {grey, kAlpha, 5, 1, 2, {10, 255, 20, 255, 30, 255, 40, 255, 50, 255, 0, 0}},
        {rgb, kPlain, 3, 2, 3, [&] { Bytes b = bottom; b.insert(b.end(), top.begin(), top.end()); return b; }()},
        {rgb, kTopDown, 3, 2, 3, [&] { Bytes b = top; b.insert(b.end(), bottom.begin(), bottom.end()); return b; }()},
        {rgb, {true, true, false, 0, 0}, 3, 2, 4,
         {0xff, 0, 0, 255, 0, 0xff, 0, 255, 0, 0, 0xff, 255,
          0x10, 0x20, 0x30, 255, 0x40, 0x50, 0x60, 255, 0x70, 0x80, 0x90, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " components " + std::to_string(c.components));
        Read r;
        readFile(r, c.path, c.options);
        ASSERT_NE(r.buffer, nullptr);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.components, c.components);
        // The expected lists include the padding, so their length is a multiple of 4 and gives the
        // number of words to compare.
        EXPECT_EQ(bytesOf(r.buffer, c.bytes.size() / 4), c.bytes);
        EXPECT_FALSE(RgImageBufferHasAlpha(r.buffer, r.width, r.height, r.components, false));
    }
    EXPECT_THAT(recorded(RtGlobalStatus), IsEmpty());
}

TEST_F(ImageFileTest, GreyReadTakesTheWantedSize)
{
    std::string rgb = rgbFile("rgb.ppm");
    struct Case {
        int32_t wantedWidth, wantedHeight, width, height;
    };
    // A wanted size of 0 keeps the file's own: from a 3 x 2 image, 6 and 0 give 6 x 2, while 0 and
    // 4 give 3 x 4.
    for (const Case& c : {Case{7, 5, 7, 5}, Case{6, 0, 6, 2}, Case{0, 4, 3, 4}, Case{3, 2, 3, 2}}) {
        SCOPED_TRACE(std::to_string(c.wantedWidth) + " x " + std::to_string(c.wantedHeight));
        Read r;
        r.buffer = RgReadImageGrey(rgb.c_str(), r.width, r.height, r.components, false,
                                   c.wantedWidth, c.wantedHeight);
        ASSERT_NE(r.buffer, nullptr);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.components, 1);
    }
    // A grey image keeps its own alpha channel.
    std::string alpha = magickFile("alpha.png", "PNG", 2, 1, {abgr(0x40, 9, 9, 9), abgr(0xff, 9, 9, 9)});
    Read r;
    r.buffer = RgReadImageGrey(alpha.c_str(), r.width, r.height, r.components, false, 4, 2);
    ASSERT_NE(r.buffer, nullptr);
    EXPECT_EQ(r.components, 2);
    // Checks both sizes at once: 4 x 2 gives 42.
    EXPECT_EQ(r.width * 10 + r.height, 42);
    EXPECT_TRUE(RgImageBufferHasAlpha(r.buffer, r.width, r.height, r.components, false));
}

TEST_F(ImageFileTest, TiffNamesGoToLibtiffAndKeepUnassociatedColours)
{
    // The first pixel tells the two kinds of alpha apart: multiplied by its alpha of 128, the red
    // of 200 would come back as about 100.
    const Bytes rgba{200, 100, 50, 128, 10, 20, 30, 255};  // 2 x 1
    for (const char* name : {"photo.Tif", "photo.TIFF", "photo.tiff"}) {
        SCOPED_TRACE(name);
        std::string path = tiff(name, 2, 1, 4, rgba, EXTRASAMPLE_UNASSALPHA);
        Read r;
        readFile(r, path, kPlain);
        ASSERT_NE(r.buffer, nullptr);
        EXPECT_EQ(r.components, 4);
        EXPECT_EQ(bytesOf(r.buffer, 2), rgba);  // not multiplied by alpha
        EXPECT_TRUE(RgImageBufferHasAlpha(r.buffer, 2, 1, 4, false));
    }

    // Either row order, with and without a conversion.
    std::string twoRows = tiff("rows.tif", 1, 2, 3, {1, 2, 3, 4, 5, 6});
    struct Case {
        RgImageReadOptions options;
        Bytes bytes;
    };
    for (const Case& c : {Case{kPlain, {4, 5, 6, 255, 1, 2, 3, 255}},
                          Case{kTopDown, {1, 2, 3, 255, 4, 5, 6, 255}},
                          Case{{true, false, false, 2, 0}, {1, 2, 3, 255, 1, 2, 3, 255, 4, 5, 6, 255, 4, 5, 6, 255}}}) {
        Read r;
        readFile(r, twoRows, c.options);
        ASSERT_NE(r.buffer, nullptr);
        EXPECT_EQ(bytesOf(r.buffer, c.bytes.size() / 4), c.bytes);
    }

    // Rows come bottom first as from every reader. libtiff's raster is
    // colour with alpha whatever the file holds: a grey TIFF gives grey
    // colours with opaque alpha.
    std::string grey = tiff("grey.tif", 1, 2, 1, {7, 9});
    Read r;
    readFile(r, grey, kPlain);
    ASSERT_NE(r.buffer, nullptr);
    EXPECT_EQ(r.components, 4);
    EXPECT_EQ(bytesOf(r.buffer, 2), (Bytes{9, 9, 9, 255, 7, 7, 7, 255}));

    // The upper-cased name decides: a PNG named like a TIFF before its
    // extension goes to ImageMagick, and a PNG named .tif to libtiff.
    std::string png = magickFile("photo.tiff.png", "PNG", 1, 1, {abgr(255, 3, 2, 1)});
    readFile(r, png, kPlain);
    ASSERT_NE(r.buffer, nullptr);
    // The opaque PNG comes back with three components, so the fourth byte is row padding, not an
    // alpha of 0.
    EXPECT_EQ(bytesOf(r.buffer, 1), (Bytes{1, 2, 3, 0}));
    std::string wrong = dir_.file("wrong.tif");
    // The content stays a valid PNG and only the name changes, so the failure below shows that the
    // name alone chose libtiff.
    ASSERT_EQ(rename(png.c_str(), wrong.c_str()), 0);
    readFile(r, wrong, kPlain);
    EXPECT_EQ(r.buffer, nullptr);
    EXPECT_THAT(recorded(RtGlobalStatus), ElementsAre("Unable to open \"" + wrong + "\"."));
}

TEST_F(ImageFileTest, TiffFailures)
{
    struct Case {
        std::string name;
        std::string content;
        std::vector<std::string> messages;  // %s is the path; "*" any libtiff report
    };
    // In the first file the tags promise a strip of 16 bytes for 4 x 4 pixels but only 5 are
    // present, so it opens and then fails while being read.
    const Case cases[] = {
        {"short.tif", craftedTiff(4, 4, 16, "12345"), {"*", "Unable to read tif image."}},
        // 2^32 pixels: the count would wrap.
        {"wrap.tif", craftedTiff(65536, 65536, 16, "12345"),
         {"Image too large to read (65536 x 65536 pixels): %s", "Unable to read tif image."}},
        // Fits 32 bits but not the image limits: refused before the raster
        // is allocated.
        {"huge.tif", craftedTiff(20000, 20000, 16, "12345"),
         {"Image too large to read (20000 x 20000 pixels): %s", "Unable to read tif image."}},
        {"empty.tif", craftedTiff(0, 4, 16, "12345"), {"Unable to open \"%s\"."}},
        {"text.tif", "not a TIFF at all", {"Unable to open \"%s\"."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = file(c.name, c.content);
        Read r;
        readFile(r, path, kPlain);
        EXPECT_EQ(r.buffer, nullptr);
        std::vector<std::string> got = recorded(RtGlobalStatus);
        // Fatal, because the erase below counts back from the end and would step before the
        // beginning of a shorter list.
        ASSERT_GE(got.size(), c.messages.size());
        // libtiff may report more than once: compare from the end.
        got.erase(got.begin(), got.end() - c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i) {
            std::string m = c.messages[i];
            if (m == "*") {
                // The wording belongs to libtiff and may differ between its versions, so only the
                // separator between source and text is required.
                EXPECT_NE(got[i].find(": "), std::string::npos) << got[i];
                continue;
            }
            if (m.find("%s") != std::string::npos)
                m.replace(m.find("%s"), 2, path);
            EXPECT_EQ(got[i], m);
        }
        RtGlobalStatus.clear();
    }

    // What is not a regular file is refused without waiting on it.
    std::string fifo = dir_.file("pipe.tif");
    // Nothing opens the other end of the pipe, so a reader that opened it in the usual blocking
    // way would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string directory = dir_.file("dir.tif");
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    for (const std::string& path : {fifo, directory}) {
        Read r;
        readFile(r, path, kPlain);
        EXPECT_EQ(r.buffer, nullptr);
        EXPECT_THAT(recorded(RtGlobalStatus), ElementsAre("Unable to open \"" + path + "\"."));
        RtGlobalStatus.clear();
    }
}

// ImageMagick reads only a regular file by its absolute path, with the
// coder named from the extension: neither the name nor the content can
// make it run a command, a script or read other files.
TEST_F(ImageFileTest, MagickGetsOnlyNamedRasterFiles)
{
    // A readable image for the drawing, the script and the list to point at. If one of them were
    // interpreted, the read could succeed and the null check would catch it.
    std::string good = magickFile("good.png", "PNG", 1, 1, {abgr(255, 3, 2, 1)});
    // Must not exist at the end: both the shell command and the script below would create it.
    std::string out = dir_.file("written.png");
    std::string mvg = "push graphic-context\nviewbox 0 0 4 4\nimage over 0,0 0,0 '" + good +
                      "'\npop graphic-context\n";
    std::string msl = "<?xml version=\"1.0\"?><image><read filename=\"" + good +
                      "\"/><write filename=\"" + out + "\"/></image>\n";
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
                      "<rect width=\"4\" height=\"4\" fill=\"red\"/></svg>\n";
    file("script.msl", msl);
    file("script.png", msl);
    file("list.png", good + "\n");
    file("notes.txt", "text\n");
    ASSERT_EQ(mkdir(dir_.file("dir.png").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(dir_.file("fifo.png").c_str(), 0600), 0);
    // The first four names use ImageMagick's own syntax for pipes, coder prefixes and file lists.
    // The next three are ordinary names whose content does not match their extension. The rest
    // have an extension that is not accepted, or do not name a regular file.
    const std::string names[] = {
        "|touch " + out + " #.png",
        "msl:" + dir_.file("script.msl"),
        "msl:" + dir_.file("script.png"),
        "@" + dir_.file("list.png"),
        file("drawing.png", mvg),
        file("vector.png", svg),
        file("script.xml.png", msl),
        dir_.file("notes.txt"),
        dir_.file("missing.png"),
        dir_.file("dir.png"),
        dir_.file("fifo.png"),
        "",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Read r;
        readFile(r, name, kPlain);
        EXPECT_EQ(r.buffer, nullptr);
        // The message quotes the name exactly as it was given, and it is the only one recorded.
        EXPECT_THAT(recorded(RtGlobalStatus), ElementsAre("Unable to open \"" + name + "\"."));
        RtGlobalStatus.clear();
    }
    EXPECT_FALSE(RtTest::exists(out));

    // Names that ImageMagick would parse (sub-image, scene and coder
    // syntax) read the whole file; so does a relative name.
    for (const char* odd : {"frame[1x1+0+0].png", "scene%d.png", "msl:dir.png", "a.JPEG"}) {
        SCOPED_TRACE(odd);
        bool jpeg = std::string(odd) == "a.JPEG";
        // Written under a plain name and renamed afterwards, because ImageMagick would apply its
        // own syntax to the odd name while writing.
        std::string written = magickFile(jpeg ? "plain.jpg" : "plain.png", jpeg ? "JPEG" : "PNG", 3, 2,
                                         std::vector<uint32_t>(6, abgr(255, 1, 2, 3)));
        std::string path = dir_.file(odd);
        ASSERT_EQ(rename(written.c_str(), path.c_str()), 0);
        Read r;
        readFile(r, path, kPlain);
        ASSERT_NE(r.buffer, nullptr);
        // 3 x 2 gives 32. Had the bracketed part been taken as a crop, the image would be 1 x 1
        // and give 11.
        EXPECT_EQ(r.width * 10 + r.height, 32);
    }
    // With a null buffer getcwd allocates the result itself, so it is released with free below.
    char* cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    Read r;
    readFile(r, "good.png", kPlain);
    // The working directory belongs to the whole process, so it is restored before the ASSERT
    // below can leave the test; the directory entered above is only temporary.
    EXPECT_EQ(chdir(cwd), 0);
    std::free(cwd);
    ASSERT_NE(r.buffer, nullptr);
    EXPECT_EQ(bytesOf(r.buffer, 1), (Bytes{1, 2, 3, 0}));
    EXPECT_THAT(recorded(RtGlobalStatus), IsEmpty());
}

TEST_F(ImageFileTest, FirstFrameOfAnAnimation)
{
    std::string path = dir_.file("anim.gif");
    Image* first = RgMakeImage(2, 1, std::vector<uint32_t>(2, abgr(255, 0, 0, 255)).data(), false);
    Image* second = RgMakeImage(2, 1, std::vector<uint32_t>(2, abgr(255, 255, 0, 0)).data(), false);
    // From here on both frames hang on first, so the one DestroyImageList call below releases them
    // together.
    AppendImageToList(&first, second);
    ImageInfo* info = AcquireImageInfo();
    std::string target = "GIF:" + path;
    CopyMagickString(info->filename, target.c_str(), MaxTextExtent);
    CopyMagickString(first->filename, target.c_str(), MaxTextExtent);
    // Puts both frames into one file instead of one file for each frame.
    info->adjoin = MagickTrue;
    ASSERT_TRUE(WriteImages(info, first, target.c_str(), &first->exception));
    DestroyImageInfo(info);
    DestroyImageList(first);

    Read r;
    readFile(r, path, kPlain);
    ASSERT_NE(r.buffer, nullptr);
    EXPECT_EQ(r.width * 10 + r.height, 21);
    EXPECT_EQ(bytesOf(r.buffer, 1)[0], 255);  // red, the first frame
}

TEST_F(ImageFileTest, BufferAccessors)
{
    // 3 x 2 grey + alpha: rows of 6 bytes padded to 8.
    uint32_t two[4];
    unsigned char* b = reinterpret_cast<unsigned char*>(two);
    const unsigned char rows[16] = {1, 255, 2, 255, 3, 255, 0, 0, 4, 255, 5, 255, 6, 17, 0, 0};
    std::memcpy(b, rows, 16);
    // Row 1 starts at byte 8 and each pixel takes two bytes, so pixel (2, 1) has its grey at byte
    // 12, value 6, and its alpha at byte 13, value 17.
    EXPECT_EQ(RgImageBufferGrey(two, 3, 2, 2, 2, 1), 6);
    EXPECT_EQ(RgImageBufferGrey(two, 3, 2, 2, 1, 0), 2);
    EXPECT_EQ(RgImageBufferAlpha(two, 3, 2, 2, 2, 1), 17);
    // The odd width's last pixel: byte 1 of its row's last word.
    EXPECT_TRUE(RgImageBufferHasAlpha(two, 3, 2, 2, false));
    // This was the only alpha below 255, so the whole buffer counts as opaque afterwards.
    RgImageBufferSetAlpha(two, 3, 2, 2, 2, 1, 255);
    EXPECT_FALSE(RgImageBufferHasAlpha(two, 3, 2, 2, false));
    RgImageBufferSetAlpha(two, 3, 2, 2, 0, 1, 9);
    // Pixel (0, 1) begins at byte 8, and its alpha is the byte after the grey.
    EXPECT_EQ(b[9], 9);
    // Whole-pixel access is for four components; with two it returns 0.
    EXPECT_EQ(RgImageBufferPixel(two, 3, 2, 2, 0, 0), 0u);

    // 1 component: byte x mod 4 of word y x r + x / 4.
    uint32_t one[4];
    unsigned char* o = reinterpret_cast<unsigned char*>(one);
    for (int i = 0; i < 16; ++i)
        o[i] = (unsigned char)(i + 1);
    // A row of five bytes is padded to 8, so pixel (4, 1) is byte 12, which holds 13.
    EXPECT_EQ(RgImageBufferGrey(one, 5, 2, 1, 4, 1), 13);
    EXPECT_EQ(RgImageBufferAlpha(one, 5, 2, 1, 4, 1), 255);
    RgImageBufferSetAlpha(one, 5, 2, 1, 4, 1, 0);
    // With one component there is no alpha to set, so the grey byte in that place must be left
    // alone.
    EXPECT_EQ(o[12], 13);
    EXPECT_FALSE(RgImageBufferHasAlpha(one, 5, 2, 1, false));

    // 4 components, in either byte order.
    // Red, green, blue, alpha; read reversed, the first byte is alpha.
    uint32_t four[2] = {abgr(10, 20, 30, 255), abgr(1, 2, 3, 255)};
    EXPECT_EQ(RgImageBufferPixel(four, 2, 1, 4, 1, 0), four[1]);
    EXPECT_EQ(RgImageBufferAlpha(four, 2, 1, 4, 0, 0), 255);
    EXPECT_EQ(RgImageBufferGrey(four, 2, 1, 4, 0, 0), 0);
    EXPECT_FALSE(RgImageBufferHasAlpha(four, 2, 1, 4, false));
    // In reversed order the first bytes, 10 and 1, count as alpha, so the same buffer is no longer
    // opaque.
    EXPECT_TRUE(RgImageBufferHasAlpha(four, 2, 1, 4, true));
    RgImageBufferSetAlpha(four, 2, 1, 4, 1, 0, 7);
    // Pixel 1 starts at byte 4 and its alpha is its fourth byte, hence byte 7.
    EXPECT_EQ(bytesOf(four, 2)[7], 7);
    EXPECT_EQ(RgImageBufferPixel(nullptr, 2, 1, 4, 0, 0), 0u);
    EXPECT_EQ(RgImageBufferAlpha(four, 2, 1, 3, 0, 0), 255);
    EXPECT_FALSE(RgImageBufferHasAlpha(four, 2, 1, 3, false));
}

TEST_F(ImageFileTest, AlphaCountTable)
{
    // 3 x 2, 4 components; non-opaque at (1, 0), (0, 1) and (2, 1).
    uint32_t buffer[6] = {abgr(1, 1, 1, 255), abgr(1, 1, 1, 0), abgr(1, 1, 1, 255),
                          abgr(1, 1, 1, 3),   abgr(1, 1, 1, 255), abgr(1, 1, 1, 254)};
    RgAlphaCountTable table;
    // Alpha is the first byte of each pixel here, and any value below 255 counts, even 254.
    table.build(buffer, 3, 2, 4);
    std::ostringstream os;
    table.print(os);
    // Each entry counts the non-opaque pixels in the rectangle from (0, 0) up to and including it.
    // A smaller rectangle follows by subtraction: for (1, 1) with size 2 x 1 it is 3 - 1 - 1 + 0 =
    // 1.
    EXPECT_EQ(os.str(), "0 1 1 \n1 2 3 \n");
    struct Case {
        int32_t x, y, w, h, count;
    };
    // The last cases reach over the edges: only the part inside the image counts. From (-2, -2), a
    // 3 x 3 rectangle covers just pixel (0, 0), which is opaque.
    for (const Case& c : {Case{0, 0, 3, 2, 3}, Case{0, 0, 1, 1, 0}, Case{1, 0, 1, 1, 1},
                          Case{0, 1, 3, 1, 2}, Case{1, 1, 2, 1, 1}, Case{2, 0, 1, 2, 1},
                          Case{1, 0, 0, 2, 0}, Case{2, 1, 5, 5, 1}, Case{-2, -2, 3, 3, 0},
                          Case{3, 0, 2, 2, 0}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.w) +
                     "x" + std::to_string(c.h));
        EXPECT_EQ(table.count(c.x, c.y, c.w, c.h), c.count);
    }
    // Without alpha nothing counts.
    table.build(buffer, 3, 2, 3);
    EXPECT_EQ(table.count(0, 0, 3, 2), 0);
}

// Pixels that need no change are packed without an ImageMagick image, to
// the bytes it would give.
TEST_F(ImageFileTest, PixelsPackAsImageMagickWouldPackThem)
{
    // 3 x 2, bottom row first.
    const std::vector<uint32_t> pixels{abgr(0, 1, 2, 3),       abgr(127, 4, 5, 6),   abgr(128, 7, 8, 9),
                                       abgr(255, 250, 251, 252), abgr(1, 0, 0, 255), abgr(254, 9, 9, 9)};
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown);
        RgImageReadOptions options{topDown, false, false, 0, 0};
        // The alphas 0, 1, 127, 128, 254 and 255 lie at the ends and around the middle of the
        // range, where a rounding difference between the two ways would show.
        Read direct, viaImage;
        direct.buffer = RgPixelsToBuffer(3, 2, pixels.data(), options, direct.width, direct.height,
                                         direct.components);
        viaImage.buffer = RgImageToBuffer(RgMakeImage(3, 2, pixels.data(), true), options,
                                          viaImage.width, viaImage.height, viaImage.components);
        ASSERT_NE(direct.buffer, nullptr);
        ASSERT_NE(viaImage.buffer, nullptr);
        EXPECT_EQ(direct.components, 4);
        EXPECT_EQ(viaImage.components, 4);
        EXPECT_EQ(bytesOf(direct.buffer, 6), bytesOf(viaImage.buffer, 6));
        // Pins the result itself, since two equal buffers could both be wrong. The array starts
        // with the bottom row, so its fourth pixel comes first when the top row is wanted.
        EXPECT_EQ(bytesOf(direct.buffer, 1), topDown ? (Bytes{252, 251, 250, 255}) : (Bytes{3, 2, 1, 0}));
    }
    // A conversion that changes pixels goes through ImageMagick.
    Read grey;
    grey.buffer = RgPixelsToBuffer(3, 2, pixels.data(), RgImageReadOptions{false, false, true, 0, 0},
                                   grey.width, grey.height, grey.components);
    ASSERT_NE(grey.buffer, nullptr);
    EXPECT_EQ(grey.components, 2);
    // The alpha survives the turn to grey: pixel (1, 0) is the second of the bottom row and keeps
    // its 127.
    EXPECT_EQ(RgImageBufferAlpha(grey.buffer, 3, 2, 2, 1, 0), 127);
    EXPECT_THAT(recorded(RtGlobalStatus), IsEmpty());
}

TEST_F(ImageFileTest, ImageChannels)
{
    Image* image = RgMakeImage(2, 1, std::vector<uint32_t>{abgr(0, 0, 128, 255), abgr(255, 51, 0, 0)}.data(), false);
    ASSERT_NE(image, nullptr);
    int16_t red[2], alpha[2];
    // A null pointer skips that channel. The arrays that are passed need room for width x height
    // values, two here.
    EXPECT_TRUE(RgImageChannels8(image, red, nullptr, nullptr, alpha));
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(alpha[0], 0);
    EXPECT_EQ(alpha[1], 255);
    float r[2], g[2], b[2], a[2];
    EXPECT_TRUE(RgImageChannelsFloat(image, r, g, b, a));
    EXPECT_FLOAT_EQ(r[0], 1.0f);
    EXPECT_FLOAT_EQ(g[0], 128.0f / 255.0f);
    // The second pixel has blue 51, and 51 / 255 is 0.2.
    EXPECT_FLOAT_EQ(b[1], 0.2f);
    EXPECT_FLOAT_EQ(a[0], 0.0f);
    DestroyImage(image);

    // Flipped: the array's first row is the image's bottom row.
    uint32_t rowsUp[2] = {abgr(255, 0, 0, 1), abgr(255, 0, 0, 2)};
    image = RgMakeImage(1, 2, rowsUp, true);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(RgImageChannels8(image, red, nullptr, nullptr, nullptr));
    // The array's last row, with red 2, has become the top row of the image, and channels are
    // copied top row first.
    EXPECT_EQ(red[0], 2);
    DestroyImage(image);
    EXPECT_EQ(RgMakeImage(0, 2, rowsUp, false), nullptr);
}

TEST_F(ImageFileTest, ReadabilityAndTimeWithoutPlugins)
{
    std::string rgb = rgbFile("rgb.ppm");
    // With a null status, messages go to RtGlobalStatus, which is why it is checked here and after
    // the missing file below.
    EXPECT_TRUE(RgCanReadImageFile(rgb.c_str(), nullptr));
    // Without a plug-in to answer, the image time is the modification time of the file itself.
    EXPECT_EQ(RgImageFileTime(rgb.c_str()), RtFileModTime(RtStr(rgb.c_str())));
    EXPECT_THAT(recorded(RtGlobalStatus), IsEmpty());

    std::string missing = dir_.file("missing.png");
    EXPECT_FALSE(RgCanReadImageFile(missing.c_str(), nullptr));
    EXPECT_THAT(recorded(RtGlobalStatus),
                ElementsAre("File does not exist.", "Unable to open \"" + missing + "\"."));
    // A missing file has time 0, so callers can't tell it by an error value of its own.
    EXPECT_EQ(RgImageFileTime(missing.c_str()), 0);

    // An error already on the chain answers false without a look.
    RtStatus status;
    status.addError("earlier");
    // The same file was found readable above, so only the earlier error can make this false.
    EXPECT_FALSE(RgCanReadImageFile(rgb.c_str(), &status));
    EXPECT_THAT(recorded(status), ElementsAre("earlier"));
}

}  // namespace
