/*
 * Holds a block of 32-bit pixels with inclusive bounds, fills it from the frame buffer or another
 * block, and draws it back through OpenGL. Storage is obtained in one method and given back in one
 * other, both preferring the caller's callbacks; reading and copying only decide whether the
 * present block can be kept. A null pixel pointer marks the empty state, and drawing, copying and
 * colour replacement test for it before they touch pixels.
 */
#include "graphics/RgLRect.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cfloat>
#include <climits>
#include <cstring>
#include <new>
#include <ostream>

#include "base/RtCoordSystem.h"
#include "base/RtProcess.h"
#include "graphics/RgGl.h"

namespace {

// Widening to 64 bits before subtracting keeps extreme bounds from overflowing. Both ends count:
// (0, 0) to (3, 1) gives 4 * 2 = 8.
int64_t pixelCount(int x1, int y1, int x2, int y2)
{
    return (int64_t(x2) - x1 + 1) * (int64_t(y2) - y1 + 1);
}

struct DrawPixelsCall {
    int width;
    int height;
    const uint32_t* pixels;
};

void printDrawPixelsCall(const DrawPixelsCall& call, std::ostream& os)
{
    os << "glDrawPixels " << call.width << "," << call.height << ","
       << static_cast<const void*>(call.pixels);
}

} // namespace

Rg_Rect::~Rg_Rect() {}

RgLRect::RgLRect()
    : pixels(nullptr), allocateCallback(nullptr), freeCallback(nullptr), x1(0), y1(0), x2(0),
      y2(0), userData(nullptr)
{
}

RgLRect::RgLRect(const uint32_t* source, int ax1, int ax2, int ay1, int ay2)
    : pixels(nullptr), allocateCallback(nullptr), freeCallback(nullptr), x1(ax1), y1(ay1),
      x2(ax2), y2(ay2), userData(nullptr)
{
    if (obtainStorage())
        std::memcpy(pixels, source, size_t(width()) * size_t(height()) * sizeof(uint32_t));
}

RgLRect::RgLRect(const RgLRect& other)
    : Rg_Rect(), pixels(nullptr), allocateCallback(other.allocateCallback),
      freeCallback(other.freeCallback), x1(0), y1(0), x2(0), y2(0), userData(nullptr)
{
    // The callbacks are already set by the initialisers, because copyFrom allocates through them.
    copyFrom(other);
}

RgLRect& RgLRect::operator=(const RgLRect& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

RgLRect::~RgLRect() { RgLRect::release(); }

// Bounds cannot show emptiness: after release they are all 0, which still makes width() and
// height() 1.
bool RgLRect::isEmpty() const { return pixels == nullptr; }

void RgLRect::release()
{
    // The callback set at this moment decides how the block is freed, so it must match the one the
    // block came from; change callbacks only while empty.
    if (pixels) {
        if (freeCallback)
            freeCallback(pixels, userData);
        else
            delete[] pixels;
    }
    pixels = nullptr;
    x1 = y1 = x2 = y2 = 0;
}

int RgLRect::width() const { return x2 - x1 + 1; }

int RgLRect::height() const { return y2 - y1 + 1; }

bool RgLRect::obtainStorage()
{
    int64_t count = int64_t(width()) * height();
    // The callback takes an int count, hence the upper limit. A zero width, such as x2 = x1 - 1,
    // is refused too.
    if (count <= 0 || count > INT_MAX)
        return false;
    if (allocateCallback)
        pixels = allocateCallback(int(count), userData);
    else
        pixels = new (std::nothrow) uint32_t[count];
    return pixels != nullptr;
}

bool RgLRect::setBounds(int ax1, int ay1, int ax2, int ay2)
{
    release();
    x1 = ax1;
    y1 = ay1;
    x2 = ax2;
    y2 = ay2;
    return obtainStorage();
}

bool RgLRect::readFromFramebuffer(int ax1, int ay1, int ax2, int ay2)
{
    // Must run before the new bounds are stored, since width() and height() still describe the old
    // block and release() zeroes the bounds. A 4 x 2 block asked for 2 x 4 is kept, as both hold 8
    // pixels.
    if (pixels && pixelCount(ax1, ay1, ax2, ay2) != int64_t(width()) * height())
        release();
    x1 = ax1;
    y1 = ay1;
    x2 = ax2;
    y2 = ay2;
    if (!pixels && !obtainStorage())
        return false;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x1, y1, width(), height(), GL_ABGR_EXT, GL_UNSIGNED_BYTE, pixels);
    return true;
}

void RgLRect::drawAtOrigin() { RgDrawPixels(pixels, x1, y1, width(), height(), FLT_MAX, 1.0f); }

void RgLRect::drawAt(int x, int y) { RgDrawPixels(pixels, x, y, width(), height(), FLT_MAX, 1.0f); }

void RgLRect::copyFrom(const RgLRect& other)
{
    if (!other.pixels) {
        release();
        return;
    }
    int64_t count = int64_t(other.width()) * other.height();
    // After this, pixels is non-null only if its block has exactly the size the copy needs.
    if (pixels && count != int64_t(width()) * height())
        release();
    x1 = other.x1;
    y1 = other.y1;
    x2 = other.x2;
    y2 = other.y2;
    if (!pixels && !obtainStorage()) {
        release();
        return;
    }
    std::memcpy(pixels, other.pixels, size_t(count) * sizeof(uint32_t));
}

void RgLRect::replaceColor(const RgLRect& other, uint32_t key)
{
    if (!pixels || !other.pixels)
        return;
    // Each rectangle is indexed with its own width, and x1 and y1 play no part. A 4 x 4 and a 2 x
    // 8 rectangle share 2 columns and 4 rows.
    int w = width() < other.width() ? width() : other.width();
    int h = height() < other.height() ? height() : other.height();
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column)
            if (pixel(column, row) == key)
                setPixel(column, row, other.pixel(column, row));
}

void RgDrawPixels(const uint32_t* pixels, int x, int y, int width, int height, float depth,
                  float alphaScale)
{
    // GL would read the missing pixels from address 0.
    if (!pixels)
        return;

    RgGlSetMatrixMode(1);
    float raster = -0.9999f;
    // The caller's projection has to be read here, before the orthographic one replaces it. The
    // raster z has the opposite sign to the normalised depth: p.z = 0.25 gives -0.25. Depths
    // outside the range are clamped to its ends.
    if (depth != FLT_MAX) {
        RtCoordSystem projection;
        RgGlGetProjectionMatrix(projection.m);
        RtPoint p;
        RtTransformPoint(p, RtPoint(0, 0, -depth), projection);
        if (p.z < -1)
            raster = 1.0f;
        else if (p.z >= 1)
            raster = -0.9999f;
        else
            raster = -p.z;
    }

    RgGlPushMatrix();
    RgGlSetMatrixMode(0);
    RgGlPushMatrix();
    RgGlLoadIdentity();
    int64_t viewWidth, viewHeight;
    RgGlGetViewportSize(viewWidth, viewHeight);
    RgGlSetOrtho2D(0, float(viewWidth), 0, float(viewHeight));

    // A valid raster position moved by a bitmap may leave the viewport, so
    // an image partly off the left or bottom edge is still drawn.
    glRasterPos3f(0, 0, raster);
    // The empty bitmap draws nothing and only shifts the raster position by (x, y).
    glBitmap(0, 0, 0, 0, float(x), float(y), nullptr);

    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelTransferf(GL_ALPHA_SCALE, alphaScale);
    {
        // Declared before info, so the record outlives the scope object that refers to it.
        DrawPixelsCall call = {width, height, pixels};
        RtCrashInfoScope<DrawPixelsCall> info(printDrawPixelsCall, call);
        glDrawPixels(width, height, GL_ABGR_EXT, GL_UNSIGNED_BYTE, pixels);
    }
    // The alpha scale is global GL state and would also alter later pixel reads and draws.
    glPixelTransferf(GL_ALPHA_SCALE, 1.0f);

    // Pops mirror the pushes, each under the matrix mode it was pushed in; mode 0 stays selected
    // on return.
    RgGlPopMatrix();
    RgGlSetMatrixMode(1);
    RgGlPopMatrix();
    RgGlSetMatrixMode(0);
}
