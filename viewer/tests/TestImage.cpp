/*
 * Holds screenshots as rows of 0xRRGGBB values, moves them to and from image files through
 * MagickCore, and looks for colours in them. Region functions first pass their rectangle through
 * clip(), because pixel() and setPixel() index the vector unchecked. Saving and loading gather a
 * failure in a reason string: later steps run while it is empty, and it ends up in the caller's
 * error. Colour searches share near() as their match test, so countColor() and the blobs' pixel
 * counts agree for the same arguments.
 */
#include "viewer/tests/TestImage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include <magick/MagickCore.h>

#include "base/RtSaveFile.h"
#include "base/RtStatus.h"

namespace {

// Called before MagickCore work in both savePng() and load(), so callers need no setup.
// MagickFalse leaves the process's signal handlers alone.
void startMagick()
{
    if (IsMagickCoreInstantiated() == MagickFalse)
        MagickCoreGenesis(nullptr, MagickFalse);
}

std::string reasonOf(const ExceptionInfo* exception, const char* fallback)
{
    if (exception->severity != UndefinedException && exception->reason)
        return exception->reason;
    return fallback;
}

} // namespace

// Relies on the width and height being declared before the pixels: the vector is sized from the
// clamped members, so a negative size gives an empty image.
TestImage::TestImage(int width, int height, uint32_t rgb)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_pixels(size_t(m_width) * size_t(m_height), rgb & 0xFFFFFF)
{
}

void TestImage::fill(const TestRect& rect, uint32_t rgb)
{
    const TestRect r = clip(rect);
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            setPixel(x, y, rgb);
}

// The sizes are compared too, as a 2x3 and a 3x2 image can hold equal vectors.
bool TestImage::operator==(const TestImage& o) const
{
    return m_width == o.m_width && m_height == o.m_height && m_pixels == o.m_pixels;
}

// In an image 100 wide, x -10 with width 30 becomes x 0 with width 20; x 150 with width 10 keeps x
// 150 but gets width 0, so loops over it do nothing. The sums are made in long long because x plus
// width may overflow an int.
TestRect TestImage::clip(const TestRect& rect) const
{
    const int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
    const int x1 = int(std::min<long long>((long long)rect.x + std::max(rect.width, 0), m_width));
    const int y1 = int(std::min<long long>((long long)rect.y + std::max(rect.height, 0), m_height));
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

// The result has the clipped size, and its pixel (0, 0) is the clipped corner: a rect starting at
// x -10 yields a part starting at image column 0.
TestImage TestImage::crop(const TestRect& rect) const
{
    const TestRect r = clip(rect);
    TestImage part(r.width, r.height);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            part.setPixel(x, y, pixel(r.x + x, r.y + y));
    return part;
}

bool TestImage::savePng(const std::string& path, std::string* error) const
{
    std::string reason;
    if (isEmpty())
        reason = "an empty image has no PNG form";
    std::vector<unsigned char> rgb;
    for (uint32_t p : m_pixels) {
        rgb.push_back((p >> 16) & 0xFF);
        rgb.push_back((p >> 8) & 0xFF);
        rgb.push_back(p & 0xFF);
    }
    unsigned char* blob = nullptr;
    size_t length = 0;
    if (reason.empty()) {
        startMagick();
        ExceptionInfo* exception = AcquireExceptionInfo();
        Image* image = ConstituteImage(size_t(m_width), size_t(m_height), "RGB", CharPixel, rgb.data(),
                                       exception);
        ImageInfo* info = AcquireImageInfo();
        if (image) {
            // The blob has no file name whose ending could choose the format, so it is named here.
            CopyMagickString(info->magick, "PNG", MaxTextExtent);
            CopyMagickString(image->magick, "PNG", MaxTextExtent);
            blob = static_cast<unsigned char*>(ImageToBlob(info, image, &length, exception));
        }
        if (!blob)
            reason = reasonOf(exception, "cannot encode the image as PNG");
        if (image)
            DestroyImage(image);
        DestroyImageInfo(info);
        DestroyExceptionInfo(exception);
    }
    // Reached only with a complete blob, so a failed encoding leaves an existing file untouched.
    if (reason.empty()) {
        RtStatus status;
        RtSaveFile out;
        bool saved = out.open(path.c_str(), &status);
        if (saved) {
            out.stream().write(reinterpret_cast<const char*>(blob), std::streamsize(length));
            saved = out.commit();
        }
        if (!saved)
            reason = status.newest() ? status.newest()->message().c_str() : "cannot save " + path;
    }
    // The blob is MagickCore's memory and is freed by its own function, whether or not the file
    // was saved.
    if (blob)
        RelinquishMagickMemory(blob);
    if (error)
        *error = reason;
    return reason.empty();
}

bool TestImage::load(const std::string& path, TestImage& image, std::string* error)
{
    std::string reason;
    struct stat st;
    // MagickCore also takes names that are no files, such as "xc:red"; this check keeps them out.
    // stat() follows links, so a link to a regular file passes.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        reason = path + " is no regular file";
    if (reason.empty()) {
        startMagick();
        ExceptionInfo* exception = AcquireExceptionInfo();
        ImageInfo* info = AcquireImageInfo();
        CopyMagickString(info->filename, path.c_str(), MaxTextExtent);
        Image* read = ReadImage(info, exception);
        if (read) {
            const int w = int(read->columns), h = int(read->rows);
            std::vector<unsigned char> rgb(size_t(w) * size_t(h) * 3);
            if (ExportImagePixels(read, 0, 0, read->columns, read->rows, "RGB", CharPixel, rgb.data(),
                                  exception) == MagickTrue) {
                // The caller's image is assigned only once the pixels are out; on failure it keeps
                // its old content.
                image = TestImage(w, h);
                for (size_t i = 0; i < image.m_pixels.size(); ++i)
                    image.m_pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 |
                                        rgb[3 * i + 2];
            } else {
                reason = reasonOf(exception, "cannot read the pixels");
            }
            // A file with several frames is read as a list. The first frame is used, and the whole
            // list is freed.
            DestroyImageList(read);
        } else {
            reason = reasonOf(exception, "cannot read the image");
        }
        DestroyImageInfo(info);
        DestroyExceptionInfo(exception);
    }
    if (error)
        *error = reason;
    return reason.empty();
}

bool TestImage::near(uint32_t a, uint32_t b, int tolerance)
{
    // Each channel is compared alone, as int since an unsigned difference would wrap. With
    // tolerance 2, 0x102030 is near 0x122030 but not 0x132030.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

int TestImage::countColor(uint32_t rgb, int tolerance, const TestRect& region) const
{
    const TestRect r = clip(region);
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            n += near(pixel(x, y), rgb, tolerance);
    return n;
}

// A flood fill from each matching pixel not yet taken. Marks and indices count from the clipped
// region's corner, so a shape reaching outside the region is cut at its edge and may fall into
// several blobs.
std::vector<TestBlob> TestImage::colorBlobs(uint32_t rgb, int tolerance, const TestRect& region) const
{
    const TestRect r = clip(region);
    // 0 not the colour, 1 the colour, 2 taken into a blob.
    std::vector<unsigned char> mark(size_t(r.width) * size_t(r.height));
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            mark[size_t(y) * r.width + x] = near(pixel(r.x + x, r.y + y), rgb, tolerance);

    std::vector<TestBlob> blobs;
    std::vector<size_t> stack;
    for (size_t start = 0; start < mark.size(); ++start) {
        if (mark[start] != 1)
            continue;
        // The box starts inside out, so the first pixel sets all four sides.
        int x0 = r.width, y0 = r.height, x1 = -1, y1 = -1, n = 0;
        mark[start] = 2;
        stack.push_back(start);
        while (!stack.empty()) {
            const size_t i = stack.back();
            stack.pop_back();
            const int x = int(i % r.width), y = int(i / r.width);
            ++n;
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
            const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                // Without the column check, the left neighbour of column 0 would be the last pixel
                // of the row above.
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= r.width || ny[k] >= r.height)
                    continue;
                const size_t j = size_t(ny[k]) * r.width + nx[k];
                if (mark[j] == 1) {
                    // Marked when pushed, not when popped, so that a pixel with several matching
                    // neighbours is counted once.
                    mark[j] = 2;
                    stack.push_back(j);
                }
            }
        }
        // Back to image coordinates, with both end columns counted: columns 2 to 4 of a region at
        // x 10 give x 12 and width 3.
        blobs.push_back({{r.x + x0, r.y + y0, x1 - x0 + 1, y1 - y0 + 1}, n});
    }
    return blobs;
}
