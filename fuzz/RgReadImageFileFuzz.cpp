// Image input through ImageMagick: the first byte chooses the file's
// extension (and so the coder), the second the read options, the rest is
// the file.
#include <cstdio>

#include "fuzz/RgImageFuzzSupport.h"

namespace {

const char* const kExtensions[] = {"png", "gif", "bmp", "jpg", "pnm", "tga", "sgi", "pcx", "webp"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RgFuzzImageSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t n = sizeof kExtensions / sizeof kExtensions[0];
    std::string name = std::string("input.") + kExtensions[data[0] % n];
    RgImageReadOptions options = RgFuzzImageOptions(data[1]);
    std::string path = RtFuzzWriteFile(name.c_str(), data + 2, size - 2);
    int32_t width = 0, height = 0, components = 0;
    uint32_t* buffer = RgReadImageFile(path.c_str(), width, height, components, options);
    RT_FUZZ_CHECK(buffer || RtGlobalStatus.newestIsError());
    RgFuzzCheckRead(buffer, width, height, components, options);
    RtFuzzClearStatus();
    std::remove(path.c_str());
    return 0;
}
