/*
 * Turns image files into packed 8-bit buffers of one to four components, and offers access to the
 * pixels of such buffers. A read tries the plug-ins first, then libtiff for TIFF names, then
 * ImageMagick for a fixed set of extensions. Plug-in and TIFF pixels are copied or handed over
 * directly when nothing asked for changes them; otherwise they become an ImageMagick image and
 * take the same conversion as the other formats. Result buffers come from new[] and are released
 * with RgFreeImageBuffer, and failures show as a null pointer, with messages going mainly to the
 * global status.
 */
#include "graphics/RgImageFile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <magick/MagickCore.h>
#include <tiffio.h>

#include "base/RtFile.h"
#include "graphics/RgImageReaderPlugin.h"

namespace {

// The initializer of the static runs once per process, even with several threads calling.
// MagickFalse keeps ImageMagick from installing its own signal handlers.
void ensureMagick()
{
    static const bool ready = [] {
        MagickCoreGenesis(nullptr, MagickFalse);
        return true;
    }();
    (void)ready;
}

// ---- Sizes ----

int64_t rowWords(int32_t width, int32_t components)
{
    // Rows are rounded up to whole words: 5 pixels of 3 components are 15 bytes, so (15 + 3) / 4 =
    // 4 words with one byte of padding. Four components never need padding. The product is taken
    // in 64 bits so that a wide row cannot overflow.
    return (int64_t(width) * components + 3) / 4;
}

// The limits of the user's ImageMagick policy (width, height, area) hold
// for TIFF and plug-in images too, and are checked before anything is
// allocated: a header can claim any size.
bool fitsImageLimits(uint64_t width, uint64_t height)
{
    // Must come before the limits are asked for, as they are set up when ImageMagick starts.
    ensureMagick();
    uint64_t pixels = width * height;  // both below 2^32
    // The INT32_MAX bound holds whatever the policy says: 60000 x 60000 is 3600000000 pixels,
    // above 2147483647, and is refused.
    return width > 0 && height > 0 && pixels <= uint64_t(INT32_MAX) &&
           width <= GetMagickResourceLimit(WidthResource) &&
           height <= GetMagickResourceLimit(HeightResource) &&
           pixels <= GetMagickResourceLimit(AreaResource);
}

void recordTooLarge(uint64_t width, uint64_t height, const char* path)
{
    RtGlobalError("Image too large to read (%llu x %llu pixels): %s", (unsigned long long)width,
                  (unsigned long long)height, path);
}

// Pixels as 32-bit words, rows not padded.
struct PixelRows {
    // Borrowed; whoever fills the struct keeps the words alive while it is used.
    const uint32_t* pixels;
    int32_t width;
    int32_t height;
    bool abgr;         // bytes alpha, blue, green, red; else red, green, blue, alpha
    bool bottomFirst;  // the first row is the image's bottom row
};

const bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Copies the rows as red, green, blue, alpha words in the asked row order.
void copyRows(const PixelRows& rows, uint32_t* out, bool topDown)
{
    const size_t w = size_t(rows.width);
    for (int32_t r = 0; r < rows.height; ++r) {
        // The two flags are equal exactly when the stored order is the opposite of the wanted one.
        // With bottomFirst and topDown both true and 3 rows, output row 0 comes from source row 2.
        int32_t source = rows.bottomFirst == topDown ? rows.height - 1 - r : r;
        const uint32_t* in = rows.pixels + size_t(source) * w;
        uint32_t* to = out + size_t(r) * w;
        if (!rows.abgr) {
            std::memcpy(to, in, w * sizeof(uint32_t));
            continue;
        }
        // Reversing the four bytes one at a time gives the same result on either byte order. It
        // needs separate input and output, since p is read while q is written.
        for (size_t x = 0; x < w; ++x) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(in + x);
            unsigned char* q = reinterpret_cast<unsigned char*>(to + x);
            q[0] = p[3];
            q[1] = p[2];
            q[2] = p[1];
            q[3] = p[0];
        }
    }
}

// Nothing asked of the conversion that changes pixels.
bool isPlainRead(const RgImageReadOptions& options)
{
    // Row order and forced alpha do not count here: the direct path handles either row order and
    // always gives four components.
    return !options.grey && options.width <= 0 && options.height <= 0;
}

// ---- Opening ----

// Opens without blocking on a FIFO and keeps only regular files; -1
// otherwise.
int openRegularFile(const char* path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    // The check is made on the open descriptor, so it concerns the very file that will be read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    // O_NONBLOCK was wanted only for the open; reads through the descriptor should block as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool endsWithNoCase(const char* text, const char* suffix)
{
    size_t n = std::strlen(text), m = std::strlen(suffix);
    // The length test keeps text + n - m from pointing before the start of a name shorter than the
    // suffix.
    return n >= m && strcasecmp(text + n - m, suffix) == 0;
}

bool isTiffName(const char* path)
{
    return endsWithNoCase(path, ".tif") || endsWithNoCase(path, ".tiff");
}

// The raster formats handed to ImageMagick, by extension. The coder is
// always named, so neither the name nor the content can choose another
// (a pipe, a script, a list of files).
struct Coder {
    // Without the dot; compared ignoring case.
    const char* extension;
    // The coder name put before the colon in the file name given to ImageMagick.
    const char* magick;
};
const Coder kCoders[] = {
    {"bmp", "BMP"},  {"bw", "SGI"},   {"gif", "GIF"},   {"icb", "TGA"},   {"jpe", "JPEG"},
    {"jpeg", "JPEG"}, {"jpg", "JPEG"}, {"pam", "PAM"},   {"pbm", "PBM"},   {"pcx", "PCX"},
    {"pgm", "PGM"},  {"png", "PNG"},  {"pnm", "PNM"},   {"ppm", "PPM"},   {"rgb", "SGI"},
    {"rgba", "SGI"}, {"sgi", "SGI"},  {"tga", "TGA"},   {"vda", "TGA"},   {"vst", "TGA"},
    {"webp", "WEBP"},
};

const char* coderOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    // The dot is looked for after the last slash only, so "/data.png/readme" has no extension. Of
    // several dots the last counts: "scan.old.PNG" gives PNG.
    const char* dot = std::strrchr(slash ? slash + 1 : path, '.');
    if (!dot)
        return nullptr;
    for (const Coder& c : kCoders)
        if (strcasecmp(dot + 1, c.extension) == 0)
            return c.magick;
    return nullptr;
}

// "CODER:/absolute/path" of a readable regular file; null when the name
// is not one ImageMagick may read.
RtStr magickFileName(const char* path)
{
    // An empty path is turned away here, before it could be joined to the current directory.
    const char* coder = *path ? coderOf(path) : nullptr;
    if (!coder)
        return RtStr();
    RtStr absolute(path);
    if (path[0] != '/') {
        RtStatus ignored;
        RtStr cwd = RtCurrentDir(&ignored);
        if (cwd.isNull())
            return RtStr();
        absolute = RtJoinPath(cwd, absolute);
    }
    // Opened only to see that it is a regular file that can be read; ImageMagick is given the
    // name, not the descriptor.
    int fd = openRegularFile(absolute.c_str());
    if (fd < 0)
        return RtStr();
    close(fd);
    RtStr name = RtStr(coder) + ":" + absolute;
    // The limit includes the terminating zero. A longer name would be cut when copied into
    // ImageInfo and could then mean another file.
    if (std::strlen(name.c_str()) >= MaxTextExtent)
        return RtStr();
    return name;
}

// ---- Packing ----

// A packed buffer of the image's pixels (top row first in the image) with
// the given component count.
uint32_t* packImage(const PixelPacket* pixels, int32_t width, int32_t height, int32_t components,
                    bool keepTopDown)
{
    // The size is computed in 64 bits. RgImageToBuffer has already limited width times height to
    // INT32_MAX, so the word count stays far inside that range.
    const int64_t words = rowWords(width, components);
    uint32_t* buffer = new (std::nothrow) uint32_t[size_t(words * height)];
    if (!buffer)
        return nullptr;
    for (int32_t r = 0; r < height; ++r) {
        // Without keepTopDown the buffer starts with the image's bottom row, so output row 0 takes
        // source row height - 1.
        int32_t source = keepTopDown ? r : height - 1 - r;
        const PixelPacket* in = pixels + size_t(source) * size_t(width);
        unsigned char* out = reinterpret_cast<unsigned char*>(buffer + size_t(r) * size_t(words));
        // The high byte of each 16-bit value; grey is red; alpha is the
        // complement of the opacity.
        switch (components) {
        case 1:
            for (int32_t x = 0; x < width; ++x)
                out[x] = (unsigned char)(GetPixelRed(in + x) >> 8);
            break;
        case 2:
            for (int32_t x = 0; x < width; ++x) {
                out[2 * x] = (unsigned char)(GetPixelRed(in + x) >> 8);
                // ImageMagick stores 0 for opaque: opacity 0 becomes alpha 255, and 65535 becomes
                // 255 - 255 = 0.
                out[2 * x + 1] = (unsigned char)(255 - (GetPixelOpacity(in + x) >> 8));
            }
            break;
        case 3:
            for (int32_t x = 0; x < width; ++x) {
                out[3 * x] = (unsigned char)(GetPixelRed(in + x) >> 8);
                out[3 * x + 1] = (unsigned char)(GetPixelGreen(in + x) >> 8);
                out[3 * x + 2] = (unsigned char)(GetPixelBlue(in + x) >> 8);
            }
            break;
        default:
            for (int32_t x = 0; x < width; ++x) {
                out[4 * x] = (unsigned char)(GetPixelRed(in + x) >> 8);
                out[4 * x + 1] = (unsigned char)(GetPixelGreen(in + x) >> 8);
                out[4 * x + 2] = (unsigned char)(GetPixelBlue(in + x) >> 8);
                out[4 * x + 3] = (unsigned char)(255 - (GetPixelOpacity(in + x) >> 8));
            }
            break;
        }
        size_t used = size_t(width) * size_t(components);
        // Clears the padding left at the end of the row, so the buffer has no undefined bytes. A
        // row of 5 three-component pixels uses 15 of 16 bytes and has one cleared.
        std::memset(out + used, 0, size_t(words) * 4 - used);
    }
    return buffer;
}

// The rows as red, green, blue, alpha words, top row first: the one
// order ImageMagick imports on its fast path (any other order goes pixel
// by pixel, several times slower).
Image* constitute(const PixelRows& rows)
{
    // Returns null for an empty size, missing pixels, failed memory or a refusal by ImageMagick;
    // otherwise the caller owns the image.
    if (rows.width <= 0 || rows.height <= 0 || !rows.pixels)
        return nullptr;
    ensureMagick();
    std::unique_ptr<uint32_t[]> rgba(
        new (std::nothrow) uint32_t[size_t(rows.width) * size_t(rows.height)]);
    if (!rgba)
        return nullptr;
    copyRows(rows, rgba.get(), true);
    ExceptionInfo* exception = AcquireExceptionInfo();
    // ConstituteImage copies the values into the image, so the temporary words can go when this
    // function returns.
    Image* image = ConstituteImage(size_t(rows.width), size_t(rows.height), "RGBA", CharPixel,
                                   rgba.get(), exception);
    DestroyExceptionInfo(exception);
    return image;
}

// What ImageMagick makes of such pixels unless it is to change them: red,
// green, blue and alpha, 8 bits each, the same values. Packed here
// directly, without its copy of the image.
uint32_t* pixelsToBuffer(const PixelRows& rows, RgImageReadOptions options, int32_t& width,
                         int32_t& height, int32_t& components)
{
    if (!isPlainRead(options)) {
        Image* image = constitute(rows);
        // RgImageToBuffer takes the image over and destroys it, so it is not released here.
        return image ? RgImageToBuffer(image, options, width, height, components) : nullptr;
    }
    if (rows.width <= 0 || rows.height <= 0 || !rows.pixels)
        return nullptr;
    // No row padding is needed with four components, so one word per pixel is the exact size.
    uint32_t* buffer = new (std::nothrow) uint32_t[size_t(rows.width) * size_t(rows.height)];
    if (!buffer)
        return nullptr;
    copyRows(rows, buffer, options.keepTopDown);
    width = rows.width;
    height = rows.height;
    components = 4;
    return buffer;
}

// ---- Readers ----

// The plug-in's pixels go into the caller's array; sizes beyond the image
// limits are refused.
uint32_t* pixelArrayAllocator(int32_t count, void* userData)
{
    // userData is the array in RgReadImageFile that owns the storage; the pointer handed out is
    // good only until that array is resized or freed.
    RtArray<uint32_t>& pixels = *static_cast<RtArray<uint32_t>*>(userData);
    if (count == pixels.count)
        return pixels.data;
    if (count <= 0) {
        pixels.freeAll();
        return nullptr;
    }
    // The resource limit below can be asked for only after ImageMagick has started. A plug-in
    // states one pixel count, not a width and height, so only the area limit applies.
    ensureMagick();
    if (uint64_t(count) > GetMagickResourceLimit(AreaResource))
        return nullptr;
    pixels.resizeStorage(count);
    return pixels.data;
}

uint32_t* readTiff(const char* path, int32_t& width, int32_t& height, int32_t& components,
                   RgImageReadOptions options)
{
    int fd = openRegularFile(path);
    TIFF* tiff = fd >= 0 ? TIFFFdOpen(fd, path, "r") : nullptr;
    // A failed TIFFFdOpen leaves the descriptor with the caller, so it is closed here; after a
    // successful one TIFFClose does that.
    if (!tiff) {
        if (fd >= 0)
            close(fd);
        RtGlobalError("Unable to open \"%s\".", path);
        return nullptr;
    }
    // A missing tag leaves the variable as it was, so absent sizes stay 0, skip both branches
    // below and end in the general error.
    uint32_t w = 0, h = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    uint32_t* raster = nullptr;
    bool ok = false;
    if (w > 0 && h > 0 && !fitsImageLimits(w, h)) {
        recordTooLarge(w, h, path);
    } else if (w > 0 && h > 0) {
        uint64_t count = uint64_t(w) * h;
        raster = new (std::nothrow) uint32_t[count];
        if (!raster)
            RtArrayAllocFailed(int64_t(count), count * sizeof(uint32_t));
        // Read in the row order asked for, so that the raster needs no flip.
        int orientation = options.keepTopDown ? ORIENTATION_TOPLEFT : ORIENTATION_BOTLEFT;
        ok = RgReadTiffRGBA(tiff, w, h, raster, orientation, &RtGlobalStatus);
    }
    TIFFClose(tiff);  // closes fd
    // Every failure after the open ends here. The raster may still be null, which delete[]
    // accepts; an oversized image has already added its own message before this one.
    if (!ok) {
        delete[] raster;
        RtGlobalError("Unable to read tif image.");
        return nullptr;
    }
    // libtiff's packed words hold red in the low byte.
    PixelRows rows{raster, int32_t(w), int32_t(h), !kLittleEndian, !options.keepTopDown};
    // Here the raster itself becomes the result and its ownership passes to the caller, which
    // saves a second buffer of the same size.
    if (kLittleEndian && isPlainRead(options)) {
        // Red, green, blue, alpha in memory, rows in order: packed already.
        width = rows.width;
        height = rows.height;
        components = 4;
        return raster;
    }
    // The raster was read in the wanted row order, so a plain conversion only reorders bytes. A
    // changing one goes through constitute, which turns bottom-first rows round first.
    uint32_t* buffer = pixelsToBuffer(rows, options, width, height, components);
    delete[] raster;
    if (RtGlobalStatus.newestIsError())
        RtReportStatus(&RtGlobalStatus);
    return buffer;
}

uint32_t* readMagick(const char* path, int32_t& width, int32_t& height, int32_t& components,
                     RgImageReadOptions options)
{
    ensureMagick();
    RtStr name = magickFileName(path);
    Image* image = nullptr;
    // A null name means an unlisted extension, an unreadable file or a name too long; it skips the
    // read and gives the same message as a failed decode.
    if (!name.isNull()) {
        ImageInfo* info = AcquireImageInfo();
        CopyMagickString(info->filename, name.c_str(), MaxTextExtent);
        // Only the first frame is used: read no more.
        info->scene = 0;
        info->number_scenes = 1;
        ExceptionInfo* exception = AcquireExceptionInfo();
        image = ReadImage(info, exception);
        DestroyExceptionInfo(exception);
        DestroyImageInfo(info);
    }
    if (!image) {
        RtGlobalError("Unable to open \"%s\".", path);
        return nullptr;
    }
    // A list can still come back. SplitImageList cuts it after the first image and returns the
    // rest, which is destroyed, so RgImageToBuffer gets a single image.
    if (image->next)
        DestroyImageList(SplitImageList(image));
    return RgImageToBuffer(image, options, width, height, components);
}

// ---- libtiff errors ----

RtStatus* tiffStatus = nullptr;

void recordTiffError(const char* module, const char* format, va_list args)
{
    char text[1024];
    // Text beyond 1023 characters is cut. The finished message is passed on as an argument, not as
    // a format, so percent signs in it are not interpreted again.
    std::vsnprintf(text, sizeof text, format, args);
    RtError(tiffStatus, "%s: %s", module ? module : "", text);
}

// ---- Channels ----

// The image's pixels, top row first, one entry per pixel and asked channel.
template <class T, class Value, class Alpha>
bool imageChannels(Image* image, T* red, T* green, T* blue, T* alpha, Value value, Alpha alphaOf)
{
    // Red is required; the other channels are skipped when null. Each array given must hold
    // columns x rows entries. The image stays with the caller.
    if (!image || !red)
        return false;
    const PixelPacket* p =
        GetVirtualPixels(image, 0, 0, image->columns, image->rows, &image->exception);
    if (!p)
        return false;
    size_t n = image->columns * image->rows;
    // The whole image was asked for as one region, so p can run through all rows without a step at
    // their ends.
    for (size_t i = 0; i < n; ++i, ++p) {
        red[i] = value(GetPixelRed(p));
        if (green)
            green[i] = value(GetPixelGreen(p));
        if (blue)
            blue[i] = value(GetPixelBlue(p));
        // ImageMagick holds opacity, so alphaOf also has to invert, unlike value.
        if (alpha)
            alpha[i] = alphaOf(GetPixelOpacity(p));
    }
    return true;
}

// ---- Buffer addressing ----

bool inside(const uint32_t* buffer, int32_t width, int32_t height, int32_t x, int32_t y)
{
    // The accessors below call this before they form an offset, so a null buffer or a position off
    // the image never reaches memory.
    return buffer && x >= 0 && y >= 0 && x < width && y < height;
}

// Byte offset of pixel (x, y)'s first byte in a 1- or 2-component buffer.
size_t byteOffset(int32_t width, int32_t components, int32_t x, int32_t y)
{
    // For width 5 and 2 components a row is 3 words, or 12 bytes, so pixel (1, 2) starts at 2 * 12
    // + 1 * 2 = 26.
    return size_t(y) * size_t(rowWords(width, components)) * 4 + size_t(x) * size_t(components);
}

const unsigned char* bytesOf(const uint32_t* buffer)
{
    return reinterpret_cast<const unsigned char*>(buffer);
}

}  // namespace

// ---- Reading ----

uint32_t* RgReadImageFile(const char* path, int32_t& width, int32_t& height,
                          int32_t& components, RgImageReadOptions options)
{
    if (!path)
        path = "";
    // Holds the plug-in's pixels until they are converted. It must outlive the RgPixelsToBuffer
    // call below, since delivered may point into it.
    RtArray<uint32_t> pixels;
    int32_t pw = 0, ph = 0;
    uint32_t* delivered = RgImageReaderPlugins::instance().readPixels(
        path, pw, ph, pixelArrayAllocator, &pixels, &RtGlobalStatus);
    if (delivered)
        return RgPixelsToBuffer(pw, ph, delivered, options, width, height, components);
    if (RtGlobalStatus.newestIsError())
        return nullptr;  // a plug-in claimed the file and failed
    // Reached only when no plug-in delivered pixels or recorded an error; the name, not the
    // content, chooses the reader.
    if (isTiffName(path))
        return readTiff(path, width, height, components, options);
    return readMagick(path, width, height, components, options);
}

// Leaves size and colours alone; the component count follows from the file's kind and content.
uint32_t* RgReadImage(const char* path, int32_t& width, int32_t& height, int32_t& components,
                      bool keepTopDown)
{
    return RgReadImageFile(path, width, height, components,
                           RgImageReadOptions{keepTopDown, false, false, 0, 0});
}

// Asks for an alpha component even where the image has none, so ImageMagick formats give 2 or 4
// components.
uint32_t* RgReadImageWithAlpha(const char* path, int32_t& width, int32_t& height,
                               int32_t& components, bool keepTopDown)
{
    return RgReadImageFile(path, width, height, components,
                           RgImageReadOptions{keepTopDown, true, false, 0, 0});
}

// Each wanted size of 0 or less keeps that dimension of the file, so giving only one changes the
// proportions. An image with alpha still gets its second component.
uint32_t* RgReadImageGrey(const char* path, int32_t& width, int32_t& height,
                          int32_t& components, bool keepTopDown, int32_t wantedWidth,
                          int32_t wantedHeight)
{
    return RgReadImageFile(path, width, height, components,
                           RgImageReadOptions{keepTopDown, false, true, wantedWidth, wantedHeight});
}

// ---- Conversion ----

uint32_t* RgImageToBuffer(Image* image, RgImageReadOptions options, int32_t& width,
                          int32_t& height, int32_t& components)
{
    // Takes the image over: from here on every way out destroys it, so callers must not use it
    // again.
    if (!image)
        return nullptr;
    ensureMagick();
    // The values are taken as they are stored: relabelled, not converted.
    if (image->colorspace == sRGBColorspace)
        image->colorspace = RGBColorspace;
    // Comes after the relabelling, because the transform starts from the colourspace the image
    // claims to have.
    if (options.grey)
        TransformImageColorspace(image, GRAYColorspace);

    if (options.width > 0 || options.height > 0) {
        // The sizes are filled in separately: 200 x 0 asked of a 400 x 300 image gives 200 x 300,
        // and a request equal to the present size does no work.
        size_t w = options.width > 0 ? size_t(options.width) : image->columns;
        size_t h = options.height > 0 ? size_t(options.height) : image->rows;
        if (w != image->columns || h != image->rows) {
            ExceptionInfo* exception = AcquireExceptionInfo();
            Image* resized = InterpolativeResizeImage(image, w, h, MeshInterpolatePixel, exception);
            DestroyExceptionInfo(exception);
            if (!resized) {
                RtGlobalError("Unable to resize image to %zu x %zu.", w, h);
                DestroyImage(image);
                return nullptr;
            }
            DestroyImage(image);
            image = resized;
        }
    }

    // Sizes the outputs and a packed buffer can hold.
    if (image->columns > size_t(INT32_MAX) || image->rows > size_t(INT32_MAX) ||
        uint64_t(image->columns) * image->rows > uint64_t(INT32_MAX)) {
        // Of the failures only this one clears the outputs. A failed resize leaves them untouched
        // and a failed packing leaves the image's sizes in them, so callers must test the returned
        // pointer.
        width = height = components = 0;
        RtGlobalError("Unable to read values from image file.");
        DestroyImage(image);
        return nullptr;
    }
    width = int32_t(image->columns);
    height = int32_t(image->rows);
    // This looks at the image as it now is, so a colour file whose pixels are all grey also gives
    // a grey buffer without being asked to.
    bool grey = IsGrayImage(image, &image->exception) != MagickFalse;
    bool withAlpha = image->matte != MagickFalse || options.forceAlpha;
    // Grey gives 1, grey with alpha 2, colour 3 and colour with alpha 4; packImage lays out the
    // bytes by this number.
    components = (grey ? 1 : 3) + (withAlpha ? 1 : 0);

    const PixelPacket* pixels =
        width > 0 && height > 0
            ? GetVirtualPixels(image, 0, 0, image->columns, image->rows, &image->exception)
            : nullptr;
    uint32_t* buffer =
        pixels ? packImage(pixels, width, height, components, options.keepTopDown) : nullptr;
    if (!buffer)
        RtGlobalError("Unable to read values from image file.");
    // The pixel pointer belongs to the image, so the image can go only after the packing.
    DestroyImage(image);
    return buffer;
}

uint32_t* RgPixelsToBuffer(int32_t width, int32_t height, const uint32_t* pixels,
                           RgImageReadOptions options, int32_t& outWidth, int32_t& outHeight,
                           int32_t& components)
{
    // The input words hold alpha, blue, green, red in memory and start with the bottom row. They
    // are only read and stay with the caller.
    uint32_t* buffer = pixelsToBuffer(PixelRows{pixels, width, height, true, true}, options,
                                      outWidth, outHeight, components);
    if (RtGlobalStatus.newestIsError())
        RtReportStatus(&RtGlobalStatus);
    return buffer;
}

// Here flip tells how the input is stored: true means that its first row is the image's bottom
// row. The caller owns the image returned, which is null on failure.
Image* RgMakeImage(int32_t width, int32_t height, const uint32_t* pixels, bool flip)
{
    return constitute(PixelRows{pixels, width, height, true, flip});
}

// Buffers come from new[], so free() must not be used on them; null is accepted.
void RgFreeImageBuffer(uint32_t* buffer)
{
    delete[] buffer;
}

// Takes the high byte of each 16-bit value: 65535 gives 255, and an opacity of 65535 gives alpha
// 0.
bool RgImageChannels8(Image* image, int16_t* red, int16_t* green, int16_t* blue, int16_t* alpha)
{
    return imageChannels(image, red, green, blue, alpha,
                         [](Quantum q) { return int16_t(q >> 8); },
                         [](Quantum opacity) { return int16_t(255 - (opacity >> 8)); });
}

// Maps 0 to 65535 onto 0 to 1, keeping the full 16 bits that the 8-bit form drops; opacity 0
// becomes alpha 1.
bool RgImageChannelsFloat(Image* image, float* red, float* green, float* blue, float* alpha)
{
    return imageChannels(image, red, green, blue, alpha,
                         [](Quantum q) { return float(q) / 65535.0f; },
                         [](Quantum opacity) { return 1.0f - float(opacity) / 65535.0f; });
}

// ---- TIFF ----

bool RgReadTiffRGBA(TIFF* tiff, uint32_t width, uint32_t height, uint32_t* raster,
                    int orientation, RtStatus* status)
{
    // Unassociated alpha would make libtiff multiply the colours by it;
    // declared associated, they come through as stored.
    uint16_t count = 0;
    // libtiff returns a pointer to its own table, so the change below affects how the open TIFF is
    // decoded and not the file, and nothing is freed here.
    uint16_t* samples = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &samples) && samples)
        for (uint16_t i = 0; i < count; ++i)
            if (samples[i] == EXTRASAMPLE_UNASSALPHA)
                samples[i] = EXTRASAMPLE_ASSOCALPHA;

    // The earlier target and handler are put back afterwards, so errors outside this read go where
    // they went before.
    RtStatus* outer = tiffStatus;
    tiffStatus = status;
    TIFFErrorHandler previous = TIFFSetErrorHandler(recordTiffError);
    // The final 1 makes libtiff stop at the first decoding error, so a damaged image is reported
    // as failed and not returned with gaps. The raster must hold width x height words.
    int ok = TIFFReadRGBAImageOriented(tiff, width, height, raster, orientation, 1);
    TIFFSetErrorHandler(previous);
    tiffStatus = outer;
    return ok != 0;
}

// ---- Plug-in aware file checks ----

bool RgCanReadImageFile(const char* path, RtStatus* status)
{
    bool readable = false;
    // True means that a plug-in has answered for this file, and its answer in readable is final,
    // also when that is no.
    if (RgImageReaderPlugins::instance().checkReadAccess(path, readable, status))
        return readable;
    // With a null status the errors are looked for in the global one. A plug-in that failed
    // without answering makes the file unreadable; no error means the ordinary file check decides.
    if ((status ? *status : RtGlobalStatus).newestIsError())
        return false;
    return RtCheckReadableFile(path, status);
}

int64_t RgImageFileTime(const char* path)
{
    // A status of its own keeps an earlier error in the global one from being taken for a plug-in
    // failure.
    RtStatus own;
    int64_t time = 0;
    if (RgImageReaderPlugins::instance().fileTime(path, time, &own))
        return time;
    // The failure is reported here and the time given as 0, without falling back to the file
    // system.
    if (own.newestIsError()) {
        RtReportStatus(&own);
        return 0;
    }
    return RtFileModTime(RtStr(path), false);
}

// ---- Buffer accessors ----

uint32_t RgImageBufferPixel(const uint32_t* buffer, int32_t width, int32_t height,
                            int32_t components, int32_t x, int32_t y)
{
    // Only four-component buffers hold one pixel per word. The word is returned as stored, with
    // red in its lowest byte on a little-endian machine.
    if (components != 4 || !inside(buffer, width, height, x, y))
        return 0;
    return buffer[size_t(y) * size_t(width) + size_t(x)];
}

uint8_t RgImageBufferGrey(const uint32_t* buffer, int32_t width, int32_t height,
                          int32_t components, int32_t x, int32_t y)
{
    // Colour buffers and positions off the image give 0, which cannot be told from a black pixel.
    if ((components != 1 && components != 2) || !inside(buffer, width, height, x, y))
        return 0;
    return bytesOf(buffer)[byteOffset(width, components, x, y)];
}

uint8_t RgImageBufferAlpha(const uint32_t* buffer, int32_t width, int32_t height,
                           int32_t components, int32_t x, int32_t y)
{
    // Buffers without alpha and positions off the image count as opaque.
    if ((components != 2 && components != 4) || !inside(buffer, width, height, x, y))
        return 255;
    if (components == 2)
        return bytesOf(buffer)[byteOffset(width, 2, x, y) + 1];
    return bytesOf(buffer)[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3];
}

void RgImageBufferSetAlpha(uint32_t* buffer, int32_t width, int32_t height, int32_t components,
                           int32_t x, int32_t y, uint8_t value)
{
    // Without an alpha component or off the image this does nothing, so a buffer never gains alpha
    // here.
    if ((components != 2 && components != 4) || !inside(buffer, width, height, x, y))
        return;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(buffer);
    if (components == 2)
        bytes[byteOffset(width, 2, x, y) + 1] = value;
    else
        bytes[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3] = value;
}

bool RgImageBufferHasAlpha(const uint32_t* buffer, int32_t width, int32_t height,
                           int32_t components, bool reversedOrder)
{
    if (!buffer || width <= 0 || height <= 0)
        return false;
    const unsigned char* bytes = bytesOf(buffer);
    if (components == 2) {
        for (int32_t y = 0; y < height; ++y) {
            // Each row is addressed anew because of the padding: 5 pixels use 10 of 12 bytes, and
            // the cleared bytes at the end would look like transparent pixels in one straight
            // scan.
            const unsigned char* row = bytes + byteOffset(width, 2, 0, y);
            for (int32_t x = 0; x < width; ++x)
                if (row[2 * x + 1] != 255)
                    return true;
        }
    } else if (components == 4) {
        size_t n = size_t(width) * size_t(height);
        // Alpha is the first byte in words stored as alpha, blue, green, red and the last byte
        // otherwise. The two-component branch ignores this flag.
        size_t at = reversedOrder ? 0 : 3;
        for (size_t i = 0; i < n; ++i)
            if (bytes[4 * i + at] != 255)
                return true;
    }
    return false;
}

// ---- Alpha count table ----

void RgAlphaCountTable::build(const uint32_t* buffer, int32_t w, int32_t h, int32_t components)
{
    // The old table is dropped before the arguments are checked, so a refused build leaves an
    // empty table whose counts are all 0.
    counts.freeAll();
    width = height = 0;
    if (!buffer || w <= 0 || h <= 0 || int64_t(w) * h > INT32_MAX)
        return;
    // Set before the loop, because at() reads them and would answer 0 for everything while they
    // are 0.
    width = w;
    height = h;
    counts.resizeStorage(w * h);
    // Each entry counts the pixels that are not fully opaque from (0, 0) to (x, y), both included.
    // The sums above and to the left overlap in the diagonal one, which is taken off once. In a 2
    // x 2 image with only (1, 0) transparent, the last entry is 1 + 0 - 0 + 0 = 1. The rows must
    // go in this order, as entries build on earlier ones.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            counts[y * w + x] = at(x, y - 1) + at(x - 1, y) - at(x - 1, y - 1) +
                                (RgImageBufferAlpha(buffer, w, h, components, x, y) != 255 ? 1 : 0);
}

int32_t RgAlphaCountTable::at(int64_t x, int64_t y) const
{
    // Sums before the first row or column are 0, so neither build nor count needs a special case
    // at the near edges.
    if (x < 0 || y < 0 || width <= 0 || height <= 0)
        return 0;
    // Past the far edges the sums stay those of the edge.
    if (x >= width)
        x = width - 1;
    if (y >= height)
        y = height - 1;
    return counts[int(y * width + x)];
}

int32_t RgAlphaCountTable::count(int32_t x, int32_t y, int32_t w, int32_t h) const
{
    if (w <= 0 || h <= 0)
        return 0;
    // In 64 bits, since x + w can pass the 32-bit range before at() limits it to the image.
    int64_t x1 = int64_t(x) + w - 1, y1 = int64_t(y) + h - 1;
    // The sum to the far corner, less the part left of the rectangle and the part above it, plus
    // the corner taken off twice. Parts outside the image add nothing: x = -2 with w = 4 counts
    // columns 0 and 1.
    return at(x1, y1) - at(int64_t(x) - 1, y1) - at(x1, int64_t(y) - 1) +
           at(int64_t(x) - 1, int64_t(y) - 1);
}

// Writes the running sums, one line per row, and not a mark for each pixel; an empty table prints
// nothing.
void RgAlphaCountTable::print(std::ostream& os) const
{
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            os << counts[y * width + x] << " ";
        os << "\n";
    }
}
