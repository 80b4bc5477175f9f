// Texture loads on hostile image files, without GL: the first byte chooses
// the kind (bits 0-1: 2-D, 2-D with an alpha override image, sphere, cube)
// and the files' extension (bits 2-4); the rest holds the image files, each
// but the last behind a two-byte little-endian length: one file, or the
// image and its alpha image, or the six cube faces.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/RgImageFuzzSupport.h"
#include "graphics/RgTexture.h"

namespace {

const char* const kExtensions[] = {"pam", "pgm", "ppm", "png", "tga", "bmp", "tif", "gif"};
const char* const kFaces[6] = {"_r", "_l", "_u", "_d", "_f", "_b"};

// The input's files; fewer than asked when it runs out.
std::vector<std::string> splitFiles(const uint8_t* data, size_t size, size_t count)
{
    std::vector<std::string> files;
    while (files.size() + 1 < count && size >= 2) {
        size_t n = size_t(data[0]) | size_t(data[1]) << 8;
        data += 2;
        size -= 2;
        if (n > size)
            n = size;
        files.emplace_back(reinterpret_cast<const char*>(data), n);
        data += n;
        size -= n;
    }
    files.emplace_back(reinterpret_cast<const char*>(data), size);
    return files;
}

std::string write(const std::string& stem, const char* extension, const std::string& bytes)
{
    std::string name = stem + "." + extension;
    return RtFuzzWriteFile(name.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()),
                           bytes.size());
}

// A loaded 2-D texture: a readable buffer of its size, alpha snapped.
void check2d(const RgTexture2d& t)
{
    if (!t.pixels)
        return;
    RT_FUZZ_CHECK(t.width > 0 && t.height > 0 && t.components >= 1 && t.components <= 4);
    if (t.components == 2 || t.components == 4)
        for (int32_t y = 0; y < t.height; ++y)
            for (int32_t x = 0; x < t.width; ++x) {
                int a = RgImageBufferAlpha(t.pixels, t.width, t.height, t.components, x, y);
                RT_FUZZ_CHECK(a < 250 || a == 255);
            }
    RT_FUZZ_CHECK(t.hasAlpha() ==
                  RgImageBufferHasAlpha(t.pixels, t.width, t.height, t.components, false));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RgFuzzImageSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] & 3;
    const char* extension = kExtensions[(data[0] >> 2) & 7];
    std::vector<std::string> files = splitFiles(data + 1, size - 1, kind == 3 ? 6 : kind == 1 ? 2 : 1);
    std::vector<std::string> written;

    if (kind == 0 || kind == 1) {
        written.push_back(write("image", extension, files[0]));
        if (kind == 1 && files.size() > 1)
            written.push_back(write("alpha", extension, files[1]));
        RgTexture2d t;
        t.load(RtStr(written[0].c_str()), written.size() > 1 ? RtStr(written[1].c_str()) : RtStr());
        RT_FUZZ_CHECK(t.pixels || RtGlobalStatus.newestIsError());
        RT_FUZZ_CHECK(!t.pixels || !RtGlobalStatus.newestIsError());
        check2d(t);
    } else if (kind == 2) {
        written.push_back(write("image", extension, files[0]));
        RgTextureSphere t;
        t.load(RtStr(written[0].c_str()), RtStr());
        RT_FUZZ_CHECK(t.pixels || RtGlobalStatus.newestIsError());
    } else {
        for (size_t face = 0; face < files.size(); ++face)
            written.push_back(write(std::string("cube") + kFaces[face], extension, files[face]));
        RgTextureCube t;
        std::string name = RtFuzzTempDir() + "/cube." + extension;
        t.load(RtStr(name.c_str()), RtStr());
        // Every face read has the cube's size and component count, and is
        // readable to its end.
        RT_FUZZ_CHECK(t.facePaths.count == 6 || RtGlobalStatus.newestIsError());
        const size_t words = size_t((int64_t(t.width) * t.components + 3) / 4) * size_t(t.height);
        uint32_t sum = 0;
        for (int face = 0; face < t.facePaths.count; ++face) {
            RT_FUZZ_CHECK(t.faces[face] != nullptr);
            for (size_t i = 0; i < words; ++i)
                sum += t.faces[face][i];
        }
        asm volatile("" : : "r"(sum));
    }
    RtFuzzClearStatus();
    for (const std::string& path : written)
        std::remove(path.c_str());
    return 0;
}
