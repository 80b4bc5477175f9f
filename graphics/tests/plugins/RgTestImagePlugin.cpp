// Image-reader plug-in for the tests. It claims names ending in ".tst": a
// text file "TST width height time" followed by width x height pixels as
// hexadecimal words, in the buffer's order (bottom row first); each word
// spells the pixel's bytes alpha, blue, green, red. A file whose first line
// is "LOCKED" answers unreadable.
//
// Built in variants through definitions: RG_TEST_PLUGIN_TAG names the
// build in the call log, RG_TEST_INIT_RESULT is what init answers,
// RG_TEST_WITHOUT_RELEASE and RG_TEST_WITHOUT_TIMESTAMP leave a symbol out,
// RG_TEST_NOT_A_PLUGIN exports nothing of the interface, and RG_TEST_FILL
// fills every pixel with that word instead of the file's pixels.
//
// When RG_TEST_PLUGIN_LOG names a file, every call appends a line
// "tag function" to it.
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef RG_TEST_PLUGIN_TAG
#define RG_TEST_PLUGIN_TAG "tst"
#endif
#ifndef RG_TEST_INIT_RESULT
#define RG_TEST_INIT_RESULT 1
#endif

#define EXPORT extern "C" __attribute__((visibility("default")))

#ifdef RG_TEST_NOT_A_PLUGIN

EXPORT int rg_test_ordinary_function() { return 42; }

#else

namespace {

struct Image {
    bool open = false;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // as the words read from the file
};

Image images[8];
std::string lastError = "no error";

void logCall(const char* function)
{
    const char* log = std::getenv("RG_TEST_PLUGIN_LOG");
    if (!log || !*log)
        return;
    if (FILE* f = std::fopen(log, "a")) {
        std::fprintf(f, "%s %s\n", RG_TEST_PLUGIN_TAG, function);
        std::fclose(f);
    }
}

void fail(const char* what, const char* path)
{
    lastError = std::string(what) + ": " + (path ? path : "");
}

struct Header {
    long width = 0;
    long height = 0;
    long long time = 0;
};

// Opens the file and reads its header; null (the failure noted) when it
// is no test image.
FILE* openHeader(const char* path, Header& header)
{
    FILE* f = std::fopen(path, "r");
    if (f && std::fscanf(f, "TST %ld %ld %lld", &header.width, &header.height, &header.time) == 3)
        return f;
    if (f)
        std::fclose(f);
    fail("not a test image", path);
    return nullptr;
}

Image* imageOf(int handle)
{
    int n = int(sizeof images / sizeof images[0]);
    if (handle < 0 || handle >= n || !images[handle].open)
        return nullptr;
    return &images[handle];
}

}  // namespace

EXPORT int korvo_init_image_reader_plugin()
{
    logCall("init");
    return RG_TEST_INIT_RESULT;
}

#ifndef RG_TEST_WITHOUT_RELEASE
EXPORT void korvo_release_image_reader_plugin()
{
    logCall("release");
}
#endif

EXPORT int korvo_image_reader_image_is_supported(const char* path)
{
    logCall("is_supported");
    size_t n = std::strlen(path);
    return n >= 4 && std::strcmp(path + n - 4, ".tst") == 0;
}

EXPORT int korvo_image_reader_check_image_read_access(const char* path)
{
    logCall("check_read_access");
    char line[8] = "";
    if (FILE* f = std::fopen(path, "r")) {
        if (!std::fgets(line, sizeof line, f))
            line[0] = '\0';
        std::fclose(f);
    } else {
        fail("cannot open", path);
        return 0;
    }
    if (std::strncmp(line, "LOCKED", 6) == 0) {
        fail("locked", path);
        return 0;
    }
    return 1;
}

EXPORT int korvo_image_reader_open_image(const char* path)
{
    logCall("open");
    Header header;
    FILE* f = openHeader(path, header);
    if (!f)
        return -1;
    int n = int(sizeof images / sizeof images[0]);
    int handle = 0;
    while (handle < n && images[handle].open)
        ++handle;
    if (handle == n) {
        std::fclose(f);
        fail("too many open images", path);
        return -1;
    }
    Image& image = images[handle];
    image.open = true;
    image.width = int32_t(header.width);
    image.height = int32_t(header.height);
    image.pixels.clear();
    unsigned long word;
    // Never more than a small image's worth: headers may claim any size.
    while (image.pixels.size() < 4096 && std::fscanf(f, "%lx", &word) == 1)
        image.pixels.push_back(uint32_t(word));
    std::fclose(f);
    return handle;
}

#ifndef RG_TEST_WITHOUT_TIMESTAMP
EXPORT int64_t korvo_image_reader_get_image_timestamp(const char* path)
{
    logCall("timestamp");
    Header header;
    FILE* f = openHeader(path, header);
    if (!f)
        return 0;
    std::fclose(f);
    if (header.time == 0)
        fail("no time stamp", path);
    return header.time;
}
#endif

EXPORT int korvo_image_reader_get_image_width(int handle)
{
    logCall("width");
    Image* image = imageOf(handle);
    if (!image || image->width <= 0)
        fail("bad width", "");
    return image ? image->width : 0;
}

EXPORT int korvo_image_reader_get_image_height(int handle)
{
    logCall("height");
    Image* image = imageOf(handle);
    if (!image || image->height <= 0)
        fail("bad height", "");
    return image ? image->height : 0;
}

EXPORT int korvo_image_reader_fill_image_pixel_buffer(int handle, uint32_t* pixels, int64_t count)
{
    char call[64];
    std::snprintf(call, sizeof call, "fill %" PRId64, count);
    logCall(call);
    Image* image = imageOf(handle);
    if (!image || count != int64_t(image->width) * image->height) {
        fail("wrong pixel count", "");
        return 0;
    }
#ifdef RG_TEST_FILL
    for (int64_t i = 0; i < count; ++i) {
        uint32_t word = RG_TEST_FILL;
        unsigned char* p = reinterpret_cast<unsigned char*>(pixels + i);
        p[0] = (unsigned char)(word >> 24);
        p[1] = (unsigned char)(word >> 16);
        p[2] = (unsigned char)(word >> 8);
        p[3] = (unsigned char)word;
    }
#else
    if (int64_t(image->pixels.size()) < count) {
        fail("short pixel data", "");
        return 0;
    }
    for (int64_t i = 0; i < count; ++i) {
        uint32_t word = image->pixels[size_t(i)];
        unsigned char* p = reinterpret_cast<unsigned char*>(pixels + i);
        p[0] = (unsigned char)(word >> 24);  // alpha
        p[1] = (unsigned char)(word >> 16);  // blue
        p[2] = (unsigned char)(word >> 8);   // green
        p[3] = (unsigned char)word;          // red
    }
#endif
    return 1;
}

EXPORT void korvo_image_reader_close_image(int handle)
{
    logCall("close");
    if (Image* image = imageOf(handle)) {
        image->open = false;
        image->pixels.clear();
    }
}

EXPORT const char* korvo_image_reader_get_error_message()
{
    logCall("error_message");
    return lastError.c_str();
}

#endif
