// Shared by the image-input fuzz targets: library set-up within the fuzz
// budget, the read options taken from one input byte, and the checks on
// what a read gives.
#ifndef RG_IMAGE_FUZZ_SUPPORT_H
#define RG_IMAGE_FUZZ_SUPPORT_H

#include <cstdint>
#include <cstdlib>
#include <string>

#include <magick/MagickCore.h>
#include <tiffio.h>

#include "base/RtAppDirs.h"
#include "fuzz/RtFuzzSupport.h"
#include "graphics/RgImageFile.h"

// No plug-in of this machine's; ImageMagick's limits lowered as a user's
// policy may lower them, so that a valid huge image stays within the fuzz
// budget; libtiff's messages to standard error off.
inline void RgFuzzImageSetUp()
{
    RtAppSetPluginsDir(RtStr((RtFuzzTempDir() + "/no-plugins").c_str()));
    MagickCoreGenesis(nullptr, MagickFalse);
    SetMagickResourceLimit(AreaResource, 4096 * 1024);
    SetMagickResourceLimit(WidthResource, 8192);
    SetMagickResourceLimit(HeightResource, 8192);
    SetMagickResourceLimit(ThreadResource, 1);
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
}

// Bit 0 keeps the top row first, bit 1 forces alpha, bit 2 asks for grey,
// bit 3 for a small size.
inline RgImageReadOptions RgFuzzImageOptions(uint8_t bits)
{
    RgImageReadOptions o{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, 0, 0};
    if (bits & 8) {
        o.width = 1 + (bits >> 4);
        o.height = (bits & 0x80) ? 0 : 3;
    }
    return o;
}

// A buffer comes with a consistent size, every word of it readable; a
// failed read leaves an error.
inline void RgFuzzCheckRead(uint32_t* buffer, int32_t width, int32_t height, int32_t components,
                            const RgImageReadOptions& options)
{
    if (!buffer)
        return;
    RT_FUZZ_CHECK(width > 0 && height > 0);
    RT_FUZZ_CHECK(components >= 1 && components <= 4);
    if (options.forceAlpha)
        RT_FUZZ_CHECK(components == 2 || components == 4);
    if (options.width > 0)
        RT_FUZZ_CHECK(width == options.width);
    if (options.height > 0)
        RT_FUZZ_CHECK(height == options.height);
    // Every word is read (the sanitizer checks the size); the padding of
    // each row is zero.
    size_t rowWords = size_t((int64_t(width) * components + 3) / 4);
    size_t used = size_t(width) * size_t(components);
    uint32_t sum = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = buffer + size_t(y) * rowWords;
        for (size_t i = 0; i < rowWords; ++i)
            sum += row[i];
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(row);
        for (size_t i = used; i < rowWords * 4; ++i)
            RT_FUZZ_CHECK(bytes[i] == 0);
    }
    asm volatile("" : : "r"(sum));
    bool hasAlpha = RgImageBufferHasAlpha(buffer, width, height, components, false);
    if (int64_t(width) * height <= 65536) {
        RgAlphaCountTable table;
        table.build(buffer, width, height, components);
        RT_FUZZ_CHECK((table.count(0, 0, width, height) > 0) == hasAlpha);
    }
    RgFreeImageBuffer(buffer);
}

#endif
