// Screenshots of program tests: RGB pixels with PNG files through MagickCore
// and colour features, the pixels near a colour in a region and their
// separate blobs with their boxes. Colours are 0xRRGGBB.
#ifndef TEST_IMAGE_H
#define TEST_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

struct TestRect {
    int x, y, width, height;

    bool operator==(const TestRect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// Pixels that touch at a side belong to one blob.
struct TestBlob {
    TestRect box;
    int pixels;
};

class TestImage
{
public:
    TestImage() : m_width(0), m_height(0) {}
    TestImage(int width, int height, uint32_t rgb = 0);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isEmpty() const { return m_width <= 0 || m_height <= 0; }
    TestRect bounds() const { return {0, 0, m_width, m_height}; }

    uint32_t pixel(int x, int y) const { return m_pixels[size_t(y) * m_width + x]; }
    void setPixel(int x, int y, uint32_t rgb) { m_pixels[size_t(y) * m_width + x] = rgb & 0xFFFFFF; }
    void fill(const TestRect& rect, uint32_t rgb);

    bool operator==(const TestImage& o) const;
    bool operator!=(const TestImage& o) const { return !(*this == o); }

    // The part inside rect, clipped to the image.
    TestImage crop(const TestRect& rect) const;

    // False with the reason in error; an existing file is only replaced by
    // a complete new one.
    bool savePng(const std::string& path, std::string* error = nullptr) const;
    // Any image file MagickCore reads; false with the reason for what is no
    // regular file or no image.
    static bool load(const std::string& path, TestImage& image, std::string* error = nullptr);

    // Pixels in region (clipped to the image) whose red, green and blue each
    // lie within tolerance of the colour's.
    int countColor(uint32_t rgb, int tolerance, const TestRect& region) const;
    int countColor(uint32_t rgb, int tolerance) const { return countColor(rgb, tolerance, bounds()); }
    // Those pixels' blobs, in the order of their first pixel, row by row.
    std::vector<TestBlob> colorBlobs(uint32_t rgb, int tolerance, const TestRect& region) const;
    std::vector<TestBlob> colorBlobs(uint32_t rgb, int tolerance) const
    {
        return colorBlobs(rgb, tolerance, bounds());
    }

private:
    TestRect clip(const TestRect& rect) const;
    static bool near(uint32_t a, uint32_t b, int tolerance);

    int m_width, m_height;
    std::vector<uint32_t> m_pixels;
};

#endif
