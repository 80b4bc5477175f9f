// Image input: an image file of any supported format read into a packed
// buffer that GL takes as it is, and small accessors on such buffers.
//
// A packed buffer holds height rows of width x components bytes, each row
// padded with zero bytes to whole 32-bit words, bottom row first unless
// asked otherwise. Pixel bytes: 1 grey; 2 grey, alpha; 3 red, green, blue;
// 4 red, green, blue, alpha. Alpha 255 is opaque.
//
// Readers, in order: the image-reader plug-ins; libtiff for names ending
// in .tif or .tiff (any case); ImageMagick for the raster formats it is
// given by extension. Failures are recorded on RtGlobalStatus.
#ifndef RG_IMAGE_FILE_H
#define RG_IMAGE_FILE_H

#include <cstdint>
#include <ostream>

#include "base/RtArray.h"
#include "base/RtStatus.h"

// The library types, declared as their headers do, so that users of this
// header need neither.
typedef struct _Image Image;
typedef struct tiff TIFF;

struct RgImageReadOptions {
    bool keepTopDown;  // first row is the image's top row
    bool forceAlpha;   // 2 or 4 components even without alpha
    bool grey;         // turned into grey levels first
    int32_t width;     // wanted size; 0 or less keeps the image's
    int32_t height;
};

uint32_t* RgReadImageFile(const char* path, int32_t& width, int32_t& height,
                          int32_t& components, RgImageReadOptions options);
uint32_t* RgReadImage(const char* path, int32_t& width, int32_t& height, int32_t& components,
                      bool keepTopDown);
uint32_t* RgReadImageWithAlpha(const char* path, int32_t& width, int32_t& height,
                               int32_t& components, bool keepTopDown);
uint32_t* RgReadImageGrey(const char* path, int32_t& width, int32_t& height,
                          int32_t& components, bool keepTopDown, int32_t wantedWidth,
                          int32_t wantedHeight);

// Converts and always destroys the image.
uint32_t* RgImageToBuffer(Image* image, RgImageReadOptions options, int32_t& width,
                          int32_t& height, int32_t& components);
// Pixels of width x height, bytes alpha, blue, green, red, bottom row
// first. A failed conversion is printed to standard error and cleared.
uint32_t* RgPixelsToBuffer(int32_t width, int32_t height, const uint32_t* pixels,
                           RgImageReadOptions options, int32_t& outWidth, int32_t& outHeight,
                           int32_t& components);
// flip: the pixels are stored bottom row first.
Image* RgMakeImage(int32_t width, int32_t height, const uint32_t* pixels, bool flip);

void RgFreeImageBuffer(uint32_t* buffer);

// Pixel (x, y) counts rows in buffer order.
uint32_t RgImageBufferPixel(const uint32_t* buffer, int32_t width, int32_t height,
                            int32_t components, int32_t x, int32_t y);
uint8_t RgImageBufferGrey(const uint32_t* buffer, int32_t width, int32_t height,
                          int32_t components, int32_t x, int32_t y);
uint8_t RgImageBufferAlpha(const uint32_t* buffer, int32_t width, int32_t height,
                           int32_t components, int32_t x, int32_t y);
void RgImageBufferSetAlpha(uint32_t* buffer, int32_t width, int32_t height,
                           int32_t components, int32_t x, int32_t y, uint8_t value);
// reversedOrder: 4-component pixels stored alpha, blue, green, red.
bool RgImageBufferHasAlpha(const uint32_t* buffer, int32_t width, int32_t height,
                           int32_t components, bool reversedOrder);

// Summed-area table of the non-opaque pixels of one packed buffer.
class RgAlphaCountTable {
public:
    RgAlphaCountTable() : width(0), height(0) {}

    void build(const uint32_t* buffer, int32_t width, int32_t height, int32_t components);
    // Non-opaque pixels of the w x h rectangle whose lower-left pixel is
    // (x, y); the parts outside the table count nothing.
    int32_t count(int32_t x, int32_t y, int32_t w, int32_t h) const;
    void print(std::ostream& os) const;

    RtDArray<int32_t> counts;  // row-major, row 0 first
    int32_t width;
    int32_t height;

private:
    int32_t at(int64_t x, int64_t y) const;
};

// libtiff's RGBA read into a raster of width x height words, its errors
// recorded on the status (null: RtGlobalStatus) as "module: message".
bool RgReadTiffRGBA(TIFF* tiff, uint32_t width, uint32_t height, uint32_t* raster,
                    int orientation, RtStatus* status);

// The image's pixels, top row first, one array entry per pixel: the 8-bit
// channel value (grey is red), alpha 255 opaque. green, blue and alpha may
// be null.
bool RgImageChannels8(Image* image, int16_t* red, int16_t* green, int16_t* blue,
                      int16_t* alpha);
bool RgImageChannelsFloat(Image* image, float* red, float* green, float* blue, float* alpha);

bool RgCanReadImageFile(const char* path, RtStatus* status);
// Seconds since the epoch; 0 when unknown.
int64_t RgImageFileTime(const char* path);

#endif
