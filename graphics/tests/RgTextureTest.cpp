/*
 * Checks flat, sphere and cube textures from file to screen, and the test of whether a face shows
 * transparent texels. load reads small image files into pixels and remembers their paths and
 * times, prepare makes the GL texture from the pixels, and bind and unbind switch it on and off;
 * they are called in that order and the results read back from GL. The load tests need no context
 * and compare the messages on the global status chain. The transparency tests fill pixel buffers
 * by hand and build an alpha count table from them. The file size limit outlives a test and is put
 * back.
 */
#include "graphics/RgTexture.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graphics/RgGl.h"
#include "graphics/RgGlExtensions.h"
#include "graphics/RgTextureCache.h"
#include "graphics/tests/RgTestGlxArea.h"
#include "graphics/tests/RgTextureTestSupport.h"

namespace {

using RgTest::Bytes;
using RtTest::recorded;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class TextureLoad : public ::testing::Test
{
protected:
    RgTest::TextureFiles files;
};

class TextureGl : public RgGlAreaTest
{
protected:
    void TearDown() override
    {
        RgClearTextureCache();
        RgGlAreaTest::TearDown();
    }

    RgTest::TextureFiles files;
};

std::vector<int> alphasOf(const RgTexture2d& t)
{
    std::vector<int> out;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            out.push_back(RgImageBufferAlpha(t.pixels, t.width, t.height, t.components, x, y));
    return out;
}

// Asks about the texture bound to target, so the caller binds first. GL answers 0 for a level that
// does not exist and leaves the value alone on an error, which the -1 keeps apart.
GLint levelParameter(GLenum target, int level, GLenum name)
{
    GLint value = -1;
    glGetTexLevelParameteriv(target, level, name, &value);
    return value;
}

GLint textureParameter(GLenum target, GLenum name)
{
    GLint value = -1;
    glGetTexParameteriv(target, name, &value);
    return value;
}

GLint integer(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

// Colours within a few steps of each other: the filtered texel centres
// fall a little beside the pixel centres.
::testing::AssertionResult near(uint32_t actual, uint32_t expected)
{
    // Compares the four bytes of the packed colours one by one, so a step in one channel cannot
    // hide in its neighbour. 0xfc against 0xff differs by 3 and passes, 0xfb by 4 and fails.
    for (int shift = 0; shift < 32; shift += 8) {
        int a = int((actual >> shift) & 0xff), e = int((expected >> shift) & 0xff);
        if (a - e > 3 || e - a > 3)
            return ::testing::AssertionFailure() << std::hex << actual << " is not " << expected;
    }
    return ::testing::AssertionSuccess();
}

struct SizeListener : RgTextureSizeLimitListener {
    void sizeLimitExceeded(const RtStr& file, int64_t size) override
    {
        calls.push_back(std::string(file.c_str()) + " " + std::to_string(size));
    }
    std::vector<std::string> calls;
};

} // namespace

TEST_F(TextureLoad, TwoDAlphaFromTwoHundredFiftyOnIsOpaque)
{
    struct Case {
        const char* name;
        int components;
        Bytes bytes; // two pixels, one row
        std::vector<int> alphas;
        bool hasAlpha;
    } cases[] = {
        {"rgba.pam", 4, {10, 20, 30, 249, 40, 50, 60, 250}, {249, 255}, true},
        {"opaque.pam", 4, {10, 20, 30, 250, 40, 50, 60, 254}, {255, 255}, false},
        {"greyalpha.pam", 2, {10, 249, 20, 250}, {249, 255}, true},
    };
    // Alpha 249 stays as it is and counts as transparency, 250 and above are stored as 255.
    // opaque.pam has 250 and 254, which both become 255, so hasAlpha is false although the file
    // has an alpha channel.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = files.netpbm(c.name, 2, 1, c.components, c.bytes);
        RgTexture2d t;
        t.load(RtStr(path.c_str()), RtStr());
        EXPECT_THAT(recorded(RtGlobalStatus), IsEmpty());
        ASSERT_NE(t.pixels, nullptr);
        EXPECT_EQ(t.width, 2);
        EXPECT_EQ(t.height, 1);
        EXPECT_EQ(t.components, c.components);
        EXPECT_EQ(alphasOf(t), c.alphas);
        EXPECT_EQ(t.hasAlpha(), c.hasAlpha);
        EXPECT_EQ(std::string(t.imagePath.path.c_str()), path);
        EXPECT_EQ(t.imagePath.modTime, RtFileModTime(RtStr(path.c_str())));
        EXPECT_FALSE(t.isFileChanged());
        // A time in the past that the new file cannot have makes the file look changed.
        // isFileChanged compares the remembered time with the file's own, and rememberFileTime
        // takes over the new one without loading again.
        RgTest::TextureFiles::setTime(path, 1000000000);
        EXPECT_TRUE(t.isFileChanged());
        t.rememberFileTime();
        EXPECT_FALSE(t.isFileChanged());
    }
}

TEST_F(TextureLoad, AlphaOverrideImageGivesTheAlpha)
{
    // A colour image without alpha of 2 x 2, and grey images of other sizes
    // that the reader brings to that size.
    std::string colour = files.uniform("colour.ppm", 2, 2, {200, 100, 50});
    struct Case {
        std::string alphaFile;
        std::vector<int> alphas;
        bool hasAlpha;
    } cases[] = {
        {files.uniform("grey100.pgm", 4, 4, {100}), {100, 100, 100, 100}, true},
        {files.uniform("grey1x1.pgm", 1, 1, {30}), {30, 30, 30, 30}, true},
        {files.uniform("grey252.pgm", 3, 5, {252}), {255, 255, 255, 255}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alphaFile);
        RgTexture2d t;
        t.load(RtStr(colour.c_str()), RtStr(c.alphaFile.c_str()));
        EXPECT_THAT(recorded(RtGlobalStatus), IsEmpty());
        ASSERT_NE(t.pixels, nullptr);
        EXPECT_EQ(t.components, 4);
        EXPECT_EQ(alphasOf(t), c.alphas);
        EXPECT_EQ(t.hasAlpha(), c.hasAlpha);
        // Packed as 0xAABBGGRR, the bytes 200, 100, 50 are c8, 64, 32, giving 3264c8. The mask
        // drops the alpha, which differs from case to case.
        EXPECT_EQ(RgImageBufferPixel(t.pixels, 2, 2, 4, 1, 1) & 0xffffffu, 0x3264c8u);
        EXPECT_EQ(std::string(t.alphaPath.path.c_str()), c.alphaFile);
        EXPECT_EQ(t.alphaPath.modTime, RtFileModTime(RtStr(c.alphaFile.c_str())));
    }

    // An alpha image that cannot be read leaves its reasons as warnings and
    // the texture with its own alpha.
    RgTexture2d t;
    std::string missing = files.path("missing.pgm");
    // The load goes on without the override: its error is turned into a warning, marked W:,
    // because an error left on the chain would fail later loads.
    t.load(RtStr(colour.c_str()), RtStr(missing.c_str()));
    ASSERT_NE(t.pixels, nullptr);
    EXPECT_FALSE(RtGlobalStatus.newestIsError());
    EXPECT_THAT(recorded(RtGlobalStatus), ElementsAre("W:Unable to open \"" + missing + "\"."));
    EXPECT_EQ(alphasOf(t), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_TRUE(t.alphaPath.path.isNull());
}

TEST_F(TextureLoad, FailedLoadsStoreNothing)
{
    std::string missing = files.path("missing.png");
    std::string garbage = files.file("garbage.png", "not a png at all");
    // A FIFO without a writer: refused at once, not waited on.
    std::string fifo = files.path("pipe.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::vector<std::string> messages;
    } cases[] = {
        {missing, {"File does not exist.", "Unable to open \"" + missing + "\"."}},
        {files.path(""), {files.path("") + " is a directory."}},
        {garbage,
         {"Unable to open \"" + garbage + "\".", "Unable to read texture '" + garbage + "'."}},
        {fifo, {fifo + " is not a regular file."}},
    };
    // Flat and sphere textures must refuse the same files with the same messages. The name without
    // a file is the directory itself, and a broken file gets a second message from the texture
    // after the reader's own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RgTexture2d flat;
        flat.load(RtStr(c.path.c_str()), RtStr());
        EXPECT_EQ(recorded(RtGlobalStatus), c.messages);
        EXPECT_EQ(flat.pixels, nullptr);
        EXPECT_EQ(flat.width, -1);
        EXPECT_TRUE(flat.imagePath.path.isNull());
        RtGlobalStatus.clear();

        RgTextureSphere sphere;
        sphere.load(RtStr(c.path.c_str()), RtStr());
        EXPECT_EQ(recorded(RtGlobalStatus), c.messages);
        EXPECT_EQ(sphere.pixels, nullptr);
        RtGlobalStatus.clear();
    }
}

TEST_F(TextureLoad, SizeLimitHoldsForTwoDTextures)
{
    std::string path = files.uniform("big.ppm", 30, 30, {1, 2, 3});
    int64_t size = RtFileSize(path.c_str());
    SizeListener listener;
    RgAddTextureSizeLimitListener(&listener);
    struct Case {
        int64_t limit;
        bool loads;
        const char* megabytes;
    } cases[] = {
        {-1, true, ""},
        {size, true, ""},
        {size - 1, false, "0.00"},
        {0, false, "0.00"},
    };
    // A file of exactly the limit is taken, one byte more is not; -1 means no limit and 0 refuses
    // this file. A limit of a few thousand bytes shows as 0.00 megabytes because the message has
    // two decimals.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        RgSetTextureFileSizeLimit(c.limit);
        listener.calls.clear();
        RgTexture2d t;
        t.load(RtStr(path.c_str()), RtStr());
        EXPECT_EQ(t.pixels != nullptr, c.loads);
        if (c.loads) {
            EXPECT_THAT(recorded(RtGlobalStatus), IsEmpty());
            EXPECT_THAT(listener.calls, IsEmpty());
        } else {
            EXPECT_THAT(recorded(RtGlobalStatus),
                        ElementsAre(std::string("Texture file size exceeds size limit of ") +
                                    c.megabytes + " megabytes: " + path));
            EXPECT_THAT(listener.calls, ElementsAre(path + " " + std::to_string(size)));
        }
        RtGlobalStatus.clear();

        // Sphere textures know no limit.
        RgTextureSphere sphere;
        sphere.load(RtStr(path.c_str()), RtStr());
        EXPECT_NE(sphere.pixels, nullptr);
        EXPECT_THAT(recorded(RtGlobalStatus), IsEmpty());
    }
    // The limit is told in megabytes of 1048576 bytes.
    std::string bigger = files.uniform("bigger.ppm", 1000, 600, {1, 2, 3});
    // 1024 * 1024 * 3 / 2 is 1572864 bytes, told as 1.50. The pixels of bigger.ppm alone take 1000
    // * 600 * 3 = 1800000 bytes, so it is over the limit, while the small file passes.
    RgSetTextureFileSizeLimit(1024 * 1024 * 3 / 2);
    RgTexture2d t;
    t.load(RtStr(path.c_str()), RtStr());
    EXPECT_NE(t.pixels, nullptr);
    // Loads into the texture that already holds the small image; the size is checked before that
    // image is given up, hence the width of 30 below.
    t.load(RtStr(bigger.c_str()), RtStr());
    EXPECT_THAT(recorded(RtGlobalStatus),
                ElementsAre("Texture file size exceeds size limit of 1.50 megabytes: " + bigger));
    EXPECT_EQ(t.width, 30); // the texture loaded before stays
    RtGlobalStatus.clear();
    RgSetTextureFileSizeLimit(-1);
    // Limit and listener apply to the whole process. The listener is a local, so it has to be
    // taken off before it is destroyed.
    RgRemoveTextureSizeLimitListener(&listener);
}

// A read that ends without pixels and without an error (the conversion ran
// out of memory and said so only on standard error) must not make an empty
// texture that the cache keeps. A plug-in hands over 4096 x 4096 pixels; the
// address space is then too small for the packed copy. Run in a child: 0
// when the load failed with the texture's message and nothing was cached.
#if !defined(__SANITIZE_ADDRESS__)
static int loadWithoutPixels()
{
    RgTest::TextureFiles files;
    std::string plugins = files.path("plugins");
    mkdir(plugins.c_str(), 0755);
    // The plug-in is copied into a directory of its own, so no other one is found there. The
    // variable is set before the reset, so that the directory read anew is this one.
    RtTest::writeFile(plugins + "/fill.so",
                      RtTest::readFile(std::string(RG_TEST_PLUGIN_DIR) + "/tstsecond.so"));
    setenv("KORVO_PLUGINS", plugins.c_str(), 1);
    RtAppResetPluginsDir();
    std::string path = files.file("huge.tst", "TST 4096 4096 1\n");
    // Plug-ins and ImageMagick are set up before the limit.
    RgCanReadImageFile(path.c_str(), nullptr);
    RgTexture2d probe;
    probe.load(RtStr(files.uniform("small.ppm", 1, 1, {1, 2, 3}).c_str()), RtStr());

    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    // Leaves 96 MiB above what is in use. At four bytes a pixel, 4096 x 4096 pixels take 64 MiB,
    // so one such buffer fits and a second, which would make 128 MiB, does not.
    rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (96u << 20);
    struct rlimit limit = {room, room};
    // The hard limit goes down with the soft one, and an ordinary process cannot raise it again.
    // The separate code 2 keeps a limit that could not be set apart from a failed check, which
    // gives 1.
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return 2;

    RgTexture2d t;
    t.load(RtStr(path.c_str()), RtStr());
    // The texture's message is the only one: the read itself left none.
    bool loadFailed = t.pixels == nullptr &&
                      recorded(RtGlobalStatus) ==
                          std::vector<std::string>{"Unable to read texture '" + path + "'."};
    // An error still on the chain would fail the lookup by itself and prove nothing about the
    // cache.
    RtGlobalStatus.clear();
    RgTexture* cached = RgGetTexture(RgTextureKey(RtStr(path.c_str())), 0);
    bool notCached = !cached && RtGlobalStatus.newestIsError();
    return loadFailed && notCached ? 0 : 1;
}
#endif

TEST(TextureNoPixels, ReadWithoutPixelsOrErrorFailsTheLoad)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's address space cannot be limited";
#else
    // The threadsafe style starts the test program anew for the child instead of only forking, so
    // no state or threads of the parent are carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit ends the child with the result as exit code and skips static destructors and exit
    // handlers, which would have to run in the little memory left.
    EXPECT_EXIT(std::_Exit(loadWithoutPixels()), ::testing::ExitedWithCode(0), "");
#endif
}

TEST_F(TextureLoad, CubeFaceFileNames)
{
    struct Case {
        const char* file;
        std::vector<std::string> faces;
    } cases[] = {
        {"env/sky.png",
         {"env/sky_r.png", "env/sky_l.png", "env/sky_u.png", "env/sky_d.png", "env/sky_f.png",
          "env/sky_b.png"}},
        {"sky", {"sky_r", "sky_l", "sky_u", "sky_d", "sky_f", "sky_b"}},
        {"/sky.png", {"/sky_r.png", "/sky_l.png", "/sky_u.png", "/sky_d.png", "/sky_f.png",
                      "/sky_b.png"}},
        {"a.b/sky.x.tif", {"a.b/sky.x_r.tif", "a.b/sky.x_l.tif", "a.b/sky.x_u.tif",
                           "a.b/sky.x_d.tif", "a.b/sky.x_f.tif", "a.b/sky.x_b.tif"}},
    };
    // The suffix goes before the last dot of the file name, so sky.x.tif gives sky.x_r.tif, and at
    // the end where there is no extension, as in sky_r.
    for (const Case& c : cases) {
        std::vector<std::string> faces;
        for (int face = 0; face < 6; ++face)
            faces.push_back(RgCubeFaceFileName(RtStr(c.file), face).c_str());
        EXPECT_EQ(faces, c.faces) << c.file;
    }
    EXPECT_TRUE(RgCubeFaceFileName(RtStr("sky.png"), 6).isNull());
}

TEST_F(TextureLoad, CubeReadsSixFacesTopRowFirst)
{
    const char* suffixes[6] = {"_r", "_l", "_u", "_d", "_f", "_b"};
    std::vector<std::string> faceFiles;
    for (int face = 0; face < 6; ++face) {
        // Top row: the face number; bottom row: 100 + the face number.
        unsigned char top = (unsigned char)face, bottom = (unsigned char)(100 + face);
        // A face of one by two pixels whose bytes name the face and the row: face 4 is 4, 4, 4 on
        // top and 104, 0, 0 below. A mixed-up face or a flipped image would show.
        faceFiles.push_back(files.netpbm(std::string("sky") + suffixes[face] + ".ppm", 1, 2, 3,
                                         {top, top, top, bottom, 0, 0}));
    }
    std::string cubeName = files.path("sky.ppm");
    RgTextureCube cube;
    cube.load(RtStr(cubeName.c_str()), RtStr());
    EXPECT_THAT(recorded(RtGlobalStatus), IsEmpty());
    EXPECT_EQ(cube.width, 1);
    EXPECT_EQ(cube.height, 2);
    EXPECT_EQ(cube.components, 3);
    ASSERT_EQ(cube.facePaths.count, 6);
    for (int face = 0; face < 6; ++face) {
        ASSERT_NE(cube.faces[face], nullptr);
        // Each row of three bytes is padded to four, so two rows take eight. The top row comes
        // first here, whereas a flat texture stores the bottom row first.
        EXPECT_EQ(RgTest::bytesOf(cube.faces[face], 8), (Bytes{face, face, face, 0, 100 + face, 0, 0, 0}));
        EXPECT_EQ(std::string(cube.facePaths[face].path.c_str()), faceFiles[face]);
    }
    EXPECT_FALSE(cube.hasAlpha());
    EXPECT_FALSE(cube.isFileChanged());
    RgTest::TextureFiles::setTime(faceFiles[4], 1000000000);
    EXPECT_TRUE(cube.isFileChanged());
}

TEST_F(TextureLoad, CubeStopsAtAFaceItCannotTake)
{
    const char* suffixes[6] = {"_r", "_l", "_u", "_d", "_f", "_b"};
    // Writes the faces as 2 x 2 pixels, except that face number odd gets its own width and pixel,
    // or is left out for width 0. Returns the name of the cube, which is no file itself.
    auto writeFaces = [&](const std::string& stem, int odd, int width, const Bytes& oddPixel) {
        for (int face = 0; face < 6; ++face) {
            std::string name = stem + suffixes[face] + ".pam";
            if (face != odd)
                files.uniform(name, 2, 2, {1, 2, 3});
            else if (width > 0)
                files.uniform(name, width, 2, oddPixel);
        }
        return files.path(stem + ".pam");
    };
    struct Case {
        std::string cube;
        int facesRead;
        std::vector<std::string> messages;
    } cases[] = {
        // The "_d" face is missing.
        {writeFaces("missing", 3, 0, {}), 3,
         {"File does not exist.", "Unable to open \"" + files.path("missing_d.pam") + "\"."}},
        // Faces of another size or component count are refused, not read
        // past their end.
        {writeFaces("narrow", 2, 1, {1, 2, 3}), 2,
         {"Unable to read texture '" + files.path("narrow_u.pam") + "'."}},
        {writeFaces("wide", 5, 3, {1, 2, 3}), 5,
         {"Unable to read texture '" + files.path("wide_b.pam") + "'."}},
        {writeFaces("alpha", 1, 2, {1, 2, 3, 4}), 1,
         {"Unable to read texture '" + files.path("alpha_l.pam") + "'."}},
    };
    // facesRead equals the number of the odd face, because faces are read in order and the first
    // bad one ends the load: with _d, number 3, missing, faces 0 to 2 are kept. Width and
    // components are those of face 0, which the later ones must match.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cube);
        RgTextureCube cube;
        cube.load(RtStr(c.cube.c_str()), RtStr());
        EXPECT_EQ(recorded(RtGlobalStatus), c.messages);
        EXPECT_EQ(cube.facePaths.count, c.facesRead);
        for (int face = 0; face < 6; ++face)
            EXPECT_EQ(cube.faces[face] != nullptr, face < c.facesRead) << face;
        EXPECT_EQ(cube.width, 2);
        EXPECT_EQ(cube.components, 3);
        RtGlobalStatus.clear();
    }
}

TEST_F(TextureLoad, InitialStateAndPixelBuffers)
{
    RgTexture2d flat;
    RgTextureSphere sphere;
    RgTextureCube cube;
    RgTexture* all[3] = {&flat, &sphere, &cube};
    for (int k = 0; k < 3; ++k) {
        RgTexture& t = *all[k];
        EXPECT_EQ(t.textureType(), k);
        EXPECT_EQ(t.kind, k);
        EXPECT_EQ(t.optionA, 1);
        EXPECT_EQ(t.optionB, 0);
        EXPECT_FALSE(t.isLoaded());
        EXPECT_FALSE(t.hasAlpha());
        EXPECT_FALSE(t.isFileChanged());
        t.setOptionA(7);
        t.setOptionB(8);
        t.setCurrentFrame(3);
        EXPECT_EQ(t.optionA, 7);
        EXPECT_EQ(t.optionB, 8);
        EXPECT_EQ(t.currentFrame, 3);
    }
    EXPECT_EQ(flat.width, -1);
    EXPECT_EQ(sphere.height, -1);
    EXPECT_EQ(cube.width, -1);

    // 3 x 2 grey: rows of 3 bytes padded to 4.
    flat.allocatePixels(3, 2, 1);
    flat.clearPixels();
    EXPECT_EQ(RgTest::bytesOf(flat.pixels, 8), Bytes(8, 0));
    EXPECT_EQ(flat.components, 1);
    flat.computeHasAlpha();
    EXPECT_FALSE(flat.hasAlpha());

    flat.allocatePixels(1, 1, 4);
    flat.pixels[0] = 0xff030201u; // red 1, green 2, blue 3, alpha 255
    flat.reversedOrder = true;    // read as alpha 1
    flat.computeHasAlpha();
    EXPECT_TRUE(flat.hasAlpha());
}

TEST_F(TextureGl, UploadSizesAndParameters)
{
    std::string wide = files.uniform("wide.ppm", 300, 200, {10, 20, 30});

    RgTexture2d flat;
    flat.load(RtStr(wide.c_str()), RtStr());
    flat.prepare();
    ASSERT_TRUE(flat.isLoaded());
    // prepare binds the texture for the upload and leaves nothing bound, so it has to be bound
    // again for the queries.
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
    glBindTexture(GL_TEXTURE_2D, GLuint(flat.glName));
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 300);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), 200);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH), 150); // mipmaps made
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T), GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(integer(GL_UNPACK_ALIGNMENT), 4);

    RgTextureSphere sphere;
    sphere.load(RtStr(wide.c_str()), RtStr());
    sphere.prepare();
    glBindTexture(GL_TEXTURE_2D, GLuint(sphere.glName));
    // Sphere textures are brought down to powers of two, 300 to 256 and 200 to 128, while the flat
    // one above kept 300 x 200.
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), 128);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH), 0); // no mipmaps
    EXPECT_EQ(textureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);

    // One pixel high: a one-dimensional texture.
    RgTexture2d line;
    line.load(RtStr(files.uniform("line.pgm", 256, 1, {77}).c_str()), RtStr());
    line.prepare();
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_1D), 0);
    glBindTexture(GL_TEXTURE_1D, GLuint(line.glName));
    EXPECT_EQ(levelParameter(GL_TEXTURE_1D, 0, GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(textureParameter(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(textureParameter(GL_TEXTURE_1D, GL_TEXTURE_WRAP_T), GL_CLAMP);
    glBindTexture(GL_TEXTURE_1D, 0);

    // Cube faces keep square powers of two; the cube map stays bound.
    const char* suffixes[6] = {"_r", "_l", "_u", "_d", "_f", "_b"};
    for (const char* suffix : suffixes)
        files.uniform(std::string("box") + suffix + ".ppm", 20, 20, {9, 8, 7});
    RgTextureCube cube;
    cube.load(RtStr(files.path("box.ppm").c_str()), RtStr());
    cube.prepare();
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_CUBE_MAP), cube.glName);
    for (int face = 0; face < 6; ++face) {
        // The six face targets are consecutive constants, taken in the order of the suffixes
        // above: face 0, _r, is positive x and face 5, _b, negative z. A side of 20 comes down to
        // 16.
        GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(face);
        EXPECT_EQ(levelParameter(target, 0, GL_TEXTURE_WIDTH), 16) << face;
        EXPECT_EQ(levelParameter(target, 0, GL_TEXTURE_HEIGHT), 16) << face;
    }
    EXPECT_EQ(textureParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

TEST_F(TextureGl, UploadKeepsTheCallersPixelStore)
{
    // A row length of 1000 would make GL step 1000 pixels from row to row of a 300-pixel image and
    // read past the buffer. prepare must use its own settings for the upload and put the caller's
    // back.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 1000);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    RgTexture2d t;
    t.load(RtStr(files.uniform("odd.ppm", 300, 3, {1, 2, 3}).c_str()), RtStr());
    t.prepare();
    EXPECT_EQ(integer(GL_UNPACK_ROW_LENGTH), 1000);
    EXPECT_EQ(integer(GL_PACK_ALIGNMENT), 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

// A 2 x 2 texture drawn over the whole area: each quarter shows its texel,
// the image's bottom row at the bottom.
TEST_F(TextureGl, DrawnTextureShowsTheImageUpright)
{
    // Top row red, green; bottom row blue, white.
    std::string path = files.netpbm("quad.ppm", 2, 2, 3,
                                    {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    const uint32_t red = 0xff0000ffu, green = 0xff00ff00u, blue = 0xffff0000u,
                   white = 0xffffffffu;
    // The first pass loads the picture from the file, the second builds it by hand in the reversed
    // byte order; both must look the same on screen.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "alpha, blue, green, red" : "red, green, blue");
        RgTexture2d t;
        if (!reversed) {
            t.load(RtStr(path.c_str()), RtStr());
        } else {
            // Bottom row first, each pixel's bytes alpha, blue, green, red.
            t.allocatePixels(2, 2, 4);
            // In order: bottom left 255, 255, 0, 0 is alpha 255 and blue 255; bottom right is
            // white; top left ends in red 255; top right has green 255. Rows of two four-byte
            // pixels need no padding.
            const unsigned char bytes[16] = {255, 255, 0, 0, 255, 255, 255, 255,
                                             255, 0, 0, 255, 255, 0, 255, 0};
            std::memcpy(t.pixels, bytes, 16);
            t.reversedOrder = true;
        }
        t.prepare();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // With the identity under both matrix modes, coordinates from -1 to 1 fill the window. No
        // lighting, no depth test and a white colour under GL_MODULATE leave the texel colours
        // unchanged.
        RgGlSetMatrixMode(1);
        RgGlLoadIdentity();
        RgGlSetMatrixMode(0);
        RgGlLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glColor4f(1, 1, 1, 1);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        t.bind();
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(-1, -1);
        glTexCoord2f(1, 0);
        glVertex2f(1, -1);
        glTexCoord2f(1, 1);
        glVertex2f(1, 1);
        glTexCoord2f(0, 1);
        glVertex2f(-1, 1);
        glEnd();
        t.unbind();
        // The points are the centres of the four quarters, such as 640 / 4 and 480 / 4, where the
        // linear filter meets a texel centre. Elsewhere neighbouring texels blend, also across the
        // edges because the texture repeats. y counts from the bottom.
        EXPECT_TRUE(near(RgTest::readPixel(160, 120), blue));
        EXPECT_TRUE(near(RgTest::readPixel(480, 120), white));
        EXPECT_TRUE(near(RgTest::readPixel(160, 360), red));
        EXPECT_TRUE(near(RgTest::readPixel(480, 360), green));
    }
}

TEST_F(TextureGl, BindAndUnbindSwitchTheKindsState)
{
    std::string square = files.uniform("square.ppm", 4, 4, {1, 2, 3});
    RgTexture2d flat;
    flat.load(RtStr(square.c_str()), RtStr());
    flat.prepare();
    flat.bind();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), flat.glName);
    flat.unbind();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);

    RgTexture2d line;
    line.load(RtStr(files.uniform("line.ppm", 4, 1, {1, 2, 3}).c_str()), RtStr());
    line.prepare();
    line.bind();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_1D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_1D), line.glName);
    line.unbind();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_1D));

    RgTextureSphere sphere;
    sphere.load(RtStr(square.c_str()), RtStr());
    sphere.prepare();
    sphere.bind();
    // A sphere is a 2D texture whose coordinates GL works out from the normals; bind therefore has
    // to switch on generation for s and t as well.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_T));
    GLint mode = 0;
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_SPHERE_MAP);
    glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_SPHERE_MAP);
    sphere.unbind();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));

    const char* suffixes[6] = {"_r", "_l", "_u", "_d", "_f", "_b"};
    for (const char* suffix : suffixes)
        files.uniform(std::string("box") + suffix + ".ppm", 4, 4, {9, 8, 7});
    RgTextureCube cube;
    cube.load(RtStr(files.path("box.ppm").c_str()), RtStr());
    cube.prepare();
    // prepare leaves the cube map bound; it is unbound here, and normalizing switched off, so that
    // what is found afterwards is bind's own work.
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glDisable(GL_NORMALIZE);
    cube.bind();
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_CUBE_MAP), cube.glName);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
    for (GLenum coord : {GL_S, GL_T, GL_R}) {
        glGetTexGeniv(coord, GL_TEXTURE_GEN_MODE, &mode);
        EXPECT_EQ(mode, GL_REFLECTION_MAP);
    }
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_T));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_R));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    cube.unbind();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_R));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE)); // stays on
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_CUBE_MAP), 0);
    glDisable(GL_NORMALIZE);
}

TEST_F(TextureGl, DestroyingALoadedTextureUnbindsEveryUnit)
{
    std::string square = files.uniform("square.ppm", 4, 4, {1, 2, 3});
    RgTexture2d kept;
    kept.load(RtStr(square.c_str()), RtStr());
    kept.prepare();
    kept.bindToUnit();
    auto* gone = new RgTexture2d;
    gone->load(RtStr(square.c_str()), RtStr());
    gone->unit = 1;
    gone->prepare();
    gone->bindToUnit();
    int goneName = gone->glName;
    RgGlActiveTexture(1);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    RgGlActiveTexture(0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

    // Destroying a loaded texture releases the other units too, so unit 0 loses kept although kept
    // itself lives on.
    delete gone;
    EXPECT_FALSE(glIsTexture(GLuint(goneName)));
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
    RgGlActiveTexture(1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    RgGlActiveTexture(0);

    // The table was emptied: binding the kept texture binds it again.
    kept.bindToUnit();
    // Were kept still listed for unit 0, bindToUnit would have taken it as bound already and
    // skipped the GL call, leaving 2D texturing off.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    RgUnbindAllTextures();
}

namespace {

// A w x h texture, every texel opaque but the listed ones (alpha 0), with
// its alpha count table.
struct AlphaTexture {
    AlphaTexture(int w, int h, int components, std::vector<std::pair<int, int>> clear, bool allClear = false)
    {
        texture.allocatePixels(w, h, components);
        texture.clearPixels();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                RgImageBufferSetAlpha(texture.pixels, w, h, components, x, y, allClear ? 0 : 255);
        for (const auto& c : clear)
            RgImageBufferSetAlpha(texture.pixels, w, h, components, c.first, c.second, 0);
        table.build(texture.pixels, w, h, components);
    }

    bool face(const std::vector<float>& st) const
    {
        return texture.hasTransparentTexelsIn(st.data(), int(st.size() / 2), table);
    }

    RgTexture2d texture;
    RgAlphaCountTable table;
};

} // namespace

TEST(TransparentTexels, FacesOverOneOrMoreRepetitions)
{
    typedef std::vector<std::pair<int, int>> Texels;
    // A thin triangle over two repetitions of a 4 x 4 texture, texel space
    // (2, 0), (6, 0), (4, 0.8): the centres of texels x = 3 and x = 4 (the
    // next repetition's x = 0) of row 0 lie inside, those of x = 2 and 5 not.
    const std::vector<float> sliver = {0.5f, 0, 1.5f, 0, 1.0f, 0.2f};
    // An expected true means that the face may show transparency: a face that takes in a whole
    // repetition gets true even from an opaque texture.
    struct Case {
        const char* what;
        Texels clear;
        bool allClear;
        std::vector<float> st;
        bool expected;
    } cases[] = {
        {"opaque texture, face within one repetition", {}, false, {0.1f, 0.1f, 0.9f, 0.1f, 0.5f, 0.9f}, false},
        {"a transparent texel whose centre is inside", {{2, 1}}, false, {0.1f, 0.1f, 0.9f, 0.1f, 0.5f, 0.9f}, true},
        {"a transparent texel in the box, outside the face", {{3, 3}}, false, {0, 0, 1, 0, 0, 1}, false},
        {"a whole repetition inside the face of an opaque texture", {}, false,
         {-0.5f, -0.5f, 1.5f, -0.5f, 1.5f, 1.5f, -0.5f, 1.5f}, true},
        {"a clear piece answers without a texel centre inside", {}, true, {0.01f, 0.01f, 0.05f, 0.01f, 0.01f, 0.05f},
         true},
        {"sliver: transparent texel outside in the first repetition", {{2, 0}}, false, sliver, false},
        {"sliver: transparent texel inside in the first repetition", {{3, 0}}, false, sliver, true},
        {"sliver: texel 0 seen inside in the next repetition", {{0, 0}}, false, sliver, true},
        {"sliver: texel 1 only outside in the next repetition", {{1, 0}}, false, sliver, false},
        {"negative coordinates wrap to texel 0", {{0, 0}}, false, {-1, -1, -0.5f, -1, -1, -0.5f}, true},
        {"negative coordinates, the transparent texel outside", {{3, 3}}, false, {-1, -1, -0.5f, -1, -1, -0.5f},
         false},
        {"a face of no width", {{0, 0}}, false, {0.5f, 0, 0.5f, 1, 0.5f, 0.5f}, false},
    };
    // In the sliver, the centres of row 0 lie at height 0.5, where the left edge has reached x = 2
    // + 2 * 0.5 / 0.8 = 3.25 and the right one x = 4.75. Centres 3.5 and 4.5 are inside; 4.5
    // belongs to column 4, which wraps to texel 0, and 5.5 to texel 1, outside.
    for (const Case& c : cases) {
        // Negative coordinates wrap the same way: s from -1 to -0.5 is -4 to -2 in texels, and
        // column -4 is texel 0. The small face of the clear texture spans 0.04 to 0.2 texels and
        // holds no centre, so its true comes from the whole piece being transparent.
        AlphaTexture t(4, 4, 4, c.clear, c.allClear);
        EXPECT_EQ(t.face(c.st), c.expected) << c.what;
    }
}

TEST(TransparentTexels, LuminanceAlphaTexelsAndOtherKinds)
{
    // 3 x 2 luminance-alpha: rows of two words, odd texels in the high half.
    const std::vector<float> aroundOneOne = {0.2f, 0.5f, 0.7f, 0.5f, 0.45f, 1.0f};  // holds centre (1.5, 1.5)
    // In texels the face is (0.6, 1), (2.1, 1), (1.35, 2); at height 1.5 it runs from 0.975 to
    // 1.725 and holds the centre 1.5 alone. Texel 1 sits in the high half of the first word, so a
    // mix-up of the halves would report a neighbour instead.
    for (int x = 0; x < 3; ++x) {
        AlphaTexture t(3, 2, 2, {{x, 1}});
        EXPECT_EQ(t.face(aroundOneOne), x == 1) << "transparent texel " << x;
    }
    // Grey textures have no alpha.
    AlphaTexture grey(2, 2, 1, {});
    EXPECT_FALSE(grey.face({0, 0, 1, 0, 1, 1, 0, 1}));

    AlphaTexture clear(2, 2, 4, {}, true);
    // No corners: the count of 0 has to be answered before the null pointer is read, and the
    // answer is false although the texture is fully transparent.
    EXPECT_FALSE(clear.texture.hasTransparentTexelsIn(nullptr, 0, clear.table));
    RgTextureSphere sphere;
    sphere.allocatePixels(2, 2, 4);
    const float st[] = {0, 0, 1, 0, 1, 1};
    // The table is that of a fully transparent texture, so the false comes from the kind of
    // texture and not from its texels.
    EXPECT_FALSE(sphere.hasTransparentTexelsIn(st, 3, clear.table));
}

TEST(TransparentTexels, HostileCoordinatesAnswerAtOnce)
{
    // One transparent texel and faces over far too many repetitions or
    // without a place: taken as showing a transparent texel, without
    // walking them.
    AlphaTexture t(4, 4, 4, {{1, 1}});
    // An ordered comparison with NaN is false, so a range check that asks whether a value is too
    // large lets it through.
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::vector<float> st;
    } cases[] = {
        {"a sliver over a billion repetitions", {0, 0, 1e9f, 0, 1e9f, 0.1f}},
        {"not a number", {0, 0, nan, 0, 1, 1}},
        {"infinite", {0, 0, HUGE_VALF, 0, 1, 1}},
    };
    // In the first case 1e9 repetitions of 4 texels make 4e9 columns, more than a 32-bit int can
    // count, so the extent must be judged before it is converted or walked. The doubtful answer is
    // true, the same as for a real transparent texel.
    for (const Case& c : cases)
        EXPECT_TRUE(t.face(c.st)) << c.what;
}
