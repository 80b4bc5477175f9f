// Texture tests: image files written by the test into a private directory,
// with no plug-in of the user's in the way, and the process-wide texture
// cache emptied after every test.
#ifndef RG_TEXTURE_TEST_SUPPORT_H
#define RG_TEXTURE_TEST_SUPPORT_H

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <magick/MagickCore.h>

#include "base/RtAppDirs.h"
#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "graphics/RgImageFile.h"
#include "graphics/RgImageReaderPlugin.h"
#include "graphics/RgTextureCache.h"

namespace RgTest {

typedef std::vector<int> Bytes;

// Writes image files; every name is taken inside the test's directory.
class TextureFiles
{
public:
    TextureFiles()
    {
        setenv("KORVO_PLUGINS", dir.file("no-plugins").c_str(), 1);
        RtAppResetPluginsDir();
        RgImageReaderPlugins::instance().unloadAll();
        RtGlobalStatus.clear();
    }
    ~TextureFiles()
    {
        RgClearTextureCache();
        RgImageReaderPlugins::instance().unloadAll();
        unsetenv("KORVO_PLUGINS");
        RtAppResetPluginsDir();
        RtGlobalStatus.clear();
    }

    std::string path(const std::string& name) const { return dir.file(name); }

    std::string file(const std::string& name, const std::string& content) const
    {
        RtTest::writeFile(path(name), content);
        return path(name);
    }

    // Netpbm files of the given bytes, top row first: 1 grey, 2 grey and
    // alpha, 3 red, green, blue, 4 with alpha.
    std::string netpbm(const std::string& name, int width, int height, int components,
                       const Bytes& bytes) const
    {
        static const char* const types[5] = {"", "GRAYSCALE", "GRAYSCALE_ALPHA", "RGB",
                                             "RGB_ALPHA"};
        std::string header =
            "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
            "\nDEPTH " + std::to_string(components) + "\nMAXVAL 255\nTUPLTYPE " +
            types[components] + "\nENDHDR\n";
        return file(name, header + std::string(bytes.begin(), bytes.end()));
    }

    // Every pixel the same bytes.
    std::string uniform(const std::string& name, int width, int height, const Bytes& pixel) const
    {
        Bytes bytes;
        for (int i = 0; i < width * height; ++i)
            bytes.insert(bytes.end(), pixel.begin(), pixel.end());
        return netpbm(name, width, height, int(pixel.size()), bytes);
    }

    // A PNG of red, green, blue, alpha bytes, top row first.
    std::string png(const std::string& name, int width, int height, const Bytes& rgba) const
    {
        std::vector<uint32_t> abgr(size_t(width) * size_t(height));
        for (size_t i = 0; i < abgr.size(); ++i) {
            unsigned char b[4] = {(unsigned char)rgba[4 * i + 3], (unsigned char)rgba[4 * i + 2],
                                  (unsigned char)rgba[4 * i + 1], (unsigned char)rgba[4 * i]};
            std::memcpy(&abgr[i], b, 4);
        }
        // Written under a plain name: ImageMagick takes "%d" in a name it
        // writes for a frame number.
        std::string to = path(name), scratch = path(".scratch.png");
        Image* image = RgMakeImage(width, height, abgr.data(), false);
        EXPECT_NE(image, nullptr);
        if (!image)
            return to;
        ImageInfo* info = AcquireImageInfo();
        std::string target = "PNG:" + scratch;
        CopyMagickString(info->filename, target.c_str(), MaxTextExtent);
        CopyMagickString(image->filename, target.c_str(), MaxTextExtent);
        EXPECT_TRUE(WriteImage(info, image));
        DestroyImageInfo(info);
        DestroyImage(image);
        EXPECT_EQ(std::rename(scratch.c_str(), to.c_str()), 0) << to;
        return to;
    }

    // A w x h PNG of one colour.
    std::string pngOf(const std::string& name, int width, int height, const Bytes& rgba) const
    {
        Bytes bytes;
        for (int i = 0; i < width * height; ++i)
            bytes.insert(bytes.end(), rgba.begin(), rgba.end());
        return png(name, width, height, bytes);
    }

    static void setTime(const std::string& path, time_t seconds)
    {
        struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
        EXPECT_EQ(utimes(path.c_str(), times), 0) << path;
    }

    RtTest::TempDir dir{"rgtexture"};
};

// The bytes of a packed buffer.
inline Bytes bytesOf(const uint32_t* buffer, size_t bytes)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(buffer);
    return Bytes(b, b + bytes);
}

} // namespace RgTest

#endif
