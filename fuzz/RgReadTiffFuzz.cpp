// TIFF input: arbitrary bytes read as a .tif file through the image reader
// (libtiff, then the conversion to a packed buffer); the last byte chooses
// the read options.
#include "fuzz/RgImageFuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RgFuzzImageSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RgImageReadOptions options = RgFuzzImageOptions(size > 0 ? data[size - 1] : 0);
    std::string path = RtFuzzWriteFile("input.tif", data, size);
    int32_t width = 0, height = 0, components = 0;
    uint32_t* buffer = RgReadImageFile(path.c_str(), width, height, components, options);
    RT_FUZZ_CHECK(buffer || RtGlobalStatus.newestIsError() || !RtGlobalStatus.hasRecords());
    RgFuzzCheckRead(buffer, width, height, components, options);
    RtFuzzClearStatus();
    return 0;
}
