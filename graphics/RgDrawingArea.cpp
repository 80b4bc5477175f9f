/*
 * Switches GL contexts for nested stretches of drawing and paints the background of a surface.
 * beginGL and endGL share one static current area and one static count over all surfaces, so their
 * calls must pair up like brackets. clear wipes the buffers and then draws the background images
 * in passes, far to near within each round. RgApplyDepthOffset reads the current area's depth
 * bits, so its result depends on which area is current.
 */
#include "graphics/RgDrawingArea.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "base/RtCoordSystem.h"
#include "base/RtProcess.h"
#include "graphics/RgGl.h"
#include "graphics/RgLRect.h"

RgDrawingArea* RgDrawingArea::currentArea = nullptr;
int32_t RgDrawingArea::nesting = 0;
bool RgDrawingArea::nestingMode = true;

namespace {

void printImageList(const RgDrawingArea& area, std::ostream& os)
{
    area.printBackgroundImages(os);
}

} // namespace

void RgDrawingArea::BackgroundImage::draw(int right, int top) const
{
    if (!pixels)
        return;
    float zx = zoom * xScale, zy = zoom * yScale;
    RgGlSetPixelZoom(zx, zy);
    // An area 100 pixels wide and an image 40 wide at zoom 1 give x = (99 + 1 - 40) / 2 = 30
    // before the offset. An image larger than the area starts at a negative position, and floor
    // takes -20.5 to -21 where a plain cast would give -20.
    int x = int(std::floor((right + 1 - width * zx) * 0.5f + xOffset));
    int y = int(std::floor((top + 1 - height * zy) * 0.5f + yOffset));
    RgDrawPixels(pixels, x, y, width, height, depth, opacity);
    // The zoom is GL state that would otherwise scale later pixel drawing.
    RgGlSetPixelZoom(1, 1);
}

RgDrawingArea::RgDrawingArea()
    : previous(nullptr), viewCallback(nullptr), viewCallbackData(nullptr), savedLineWidth(0),
      width(-1), height(-1), rgbaMode(false), depthBuffer(false), depthBits(-1),
      depthImagesEnabled(true), clearColour(0), backgroundSuppressed(false)
{
}

RgDrawingArea::~RgDrawingArea()
{
    // The current area must not outlive its object.
    if (currentArea == this)
        currentArea = nullptr;
}

void RgDrawingArea::releaseHook() {}

void RgDrawingArea::setupDefaultView()
{
    // Saved before the callback branch, so the width is recorded for custom views too.
    savedLineWidth = RgGlGetLineWidth();
    if (viewCallback) {
        viewCallback(this, viewCallbackData);
        return;
    }
    RgGlSetOrtho2D(-0.5f, width - 0.5f, -0.5f, height - 0.5f);
}

void RgDrawingArea::beginGL()
{
    // With A outermost and B inside it, B.beginGL stores A in previous and raises the count to 2;
    // B.endGL lowers it to 1 and makes A current again; A.endGL reaches 0 and leaves no current
    // area. The context switch is skipped when this area is already current.
    if (nestingMode) {
        previous = currentArea;
        if (currentArea != this) {
            makeCurrent();
            currentArea = this;
        }
        ++nesting;
        return;
    }
    // Only the outermost call saves, because further in the current context is already that of an
    // area.
    if (nesting == 0)
        saveCurrentContext();
    makeCurrentArea();
    ++nesting;
}

void RgDrawingArea::endGL()
{
    // An unmatched endGL must not drive the count below zero, where no later
    // endGL would ever leave the areas.
    if (nesting <= 0)
        return;
    --nesting;
    if (nestingMode) {
        if (nesting > 0 && previous && previous != currentArea) {
            releaseHook();
            previous->makeCurrent();
            currentArea = previous;
        }
        // The GL context is not released here; clearing the pointer makes the next beginGL call
        // makeCurrent again.
        if (nesting == 0)
            currentArea = nullptr;
        return;
    }
    if (nesting == 0) {
        if (hasSavedContext()) {
            releaseHook();
            restoreSavedContext();
        }
        currentArea = nullptr;
    }
}

void RgDrawingArea::makeCurrentArea()
{
    makeCurrent();
    currentArea = this;
}

RgDrawingArea* RgDrawingArea::current() { return currentArea; }

void RgDrawingArea::clearCurrent() { currentArea = nullptr; }

void RgDrawingArea::clear()
{
    // The lowest byte is red: 0x0000ff clears to pure red.
    if (rgbaMode)
        glClearColor(float(clearColour & 0xff) / 255.0f, float((clearColour >> 8) & 0xff) / 255.0f,
                     float((clearColour >> 16) & 0xff) / 255.0f, 0.0f);
    else
        glClearIndex(float(clearColour));
    glClear(GL_COLOR_BUFFER_BIT | (depthBuffer ? GL_DEPTH_BUFFER_BIT : 0));
    drawBackgroundImages(0);
    if (depthImagesEnabled)
        drawBackgroundImages(1);
}

void RgDrawingArea::drawBackgroundImages(int pass)
{
    if (backgroundSuppressed)
        return;

    // Indices are sorted instead of the records, so the list keeps its order and index 0 stays the
    // image that setBackgroundImage starts from. Depths 0.2, FLT_MAX, 0.5 give the order 1, 2, 0,
    // and equal depths keep list order.
    std::vector<int> order(size_t(backgroundImages.count));
    for (int i = 0; i < backgroundImages.count; ++i)
        order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return backgroundImages[a].depth > backgroundImages[b].depth;
    });

    auto drawEach = [&](bool (*wanted)(const BackgroundImage&)) {
        for (int i : order) {
            const BackgroundImage& image = backgroundImages[i];
            if (!wanted(image))
                continue;
            RtCrashInfoScope<RgDrawingArea> info(printImageList, *this);
            image.draw(width - 1, height - 1);
        }
    };

    if (pass == 1) {
        drawEach([](const BackgroundImage& im) { return !im.drawOpaque && im.depth != FLT_MAX; });
        return;
    }
    if (pass != 0)
        return;
    // An opaque image with a finite depth is drawn twice in this pass: here without depth writes,
    // and at the end with them, over the blended images drawn in between. One at FLT_MAX is drawn
    // only here and writes no depth.
    RgGlSetDepthWriteMask(false);
    drawEach([](const BackgroundImage& im) { return im.drawOpaque; });
    RgGlSetDepthWriteMask(true);
    RgGlSetBlendFunc(6, 7);
    RgGlSetDepthWriteMask(false);
    drawEach([](const BackgroundImage& im) { return !im.drawOpaque && im.depth == FLT_MAX; });
    RgGlSetDepthWriteMask(true);
    RgGlSetBlendFunc(1, 0);
    // Again with depth writes, so that the scene is hidden behind them.
    drawEach([](const BackgroundImage& im) { return im.drawOpaque && im.depth != FLT_MAX; });
}

void RgDrawingArea::setBackgroundImage(const uint32_t* pixels, int w, int h, bool drawOpaque,
                                       float depth)
{
    BackgroundImage image;
    // With an empty list the record keeps its defaults, such as zoom 1 and opacity 1.
    if (backgroundImages.count > 0)
        image = backgroundImages[0];
    image.pixels = pixels;
    image.width = w;
    image.height = h;
    image.drawOpaque = drawOpaque;
    image.depth = depth;
    setBackgroundImageRecord(image);
}

void RgDrawingArea::setBackgroundImageRecord(const BackgroundImage& image)
{
    BackgroundImage copy = image; // image may live in the list
    backgroundImages.resizeStorage(1);
    backgroundImages[0] = copy;
}

void RgDrawingArea::removeBackgroundImage(const uint32_t* pixels)
{
    for (int i = 0; i < backgroundImages.count; ++i) {
        // Compares addresses, not pixel contents.
        if (backgroundImages[i].pixels == pixels) {
            backgroundImages.remove(i, 1);
            return;
        }
    }
}

void RgDrawingArea::backgroundImageOffset(int& x, int& y, int index) const
{
    if (index < 0 || index >= backgroundImages.count) {
        x = y = 0;
        return;
    }
    x = backgroundImages[index].xOffset;
    y = backgroundImages[index].yOffset;
}

void RgDrawingArea::printBackgroundImages(std::ostream& os) const
{
    if (backgroundImages.count == 0)
        return;
    os << "\n";
    for (int i = 0; i < backgroundImages.count; ++i) {
        const BackgroundImage& im = backgroundImages[i];
        os << "bkg image index: " << i << "\n"
           << "  pixels: " << static_cast<const void*>(im.pixels) << "\n"
           << std::dec << "  width: " << im.width << "\n"
           << "  height: " << im.height << "\n"
           << "  draw opaque: " << (im.drawOpaque ? 1 : 0) << "\n"
           << "  x offset: " << im.xOffset << "\n"
           << "  y offset: " << im.yOffset << "\n"
           << "  zoom: " << im.zoom << "\n"
           << "  x scale: " << im.xScale << "\n"
           << "  y scale: " << im.yScale << "\n"
           << "  depth: " << im.depth << "\n"
           << "  opacity: " << im.opacity << "\n";
    }
}

void RgApplyDepthOffset(RtCoordSystem& m, int steps)
{
    // Without a current area, or before it knows its depth buffer, take the
    // resolution of a 16-bit buffer, which every deeper buffer also gets.
    const RgDrawingArea* area = RgDrawingArea::current();
    int bits = area && area->depthBits >= 0 ? std::min(area->depthBits, 16) : 16;
    // One step at 16 bits is 32 * -2 / 65536, about -0.00098. A 24-bit buffer gives the same
    // value, an 8-bit one the larger offset -0.25.
    float offset = float(steps * 32.0) * -2.0f / std::ldexp(1.0f, bits);
    m.postTranslateZ(offset);
}

void RgApplyDepthOffset(float m[16], int steps)
{
    RtCoordSystem c(m);
    RgApplyDepthOffset(c, steps);
    for (int i = 0; i < 16; ++i)
        m[i] = c.m[i];
}
