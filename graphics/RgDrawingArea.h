// The toolkit-neutral face of one OpenGL drawing surface: it makes its
// context current for a stretch of drawing (nesting correctly when the drawing
// of one view runs inside another's), clears the surface, sets up a default
// pixel-aligned 2-D view and draws its background images. The front ends
// derive the concrete surfaces and keep the size and buffer fields up to date.
#ifndef RG_DRAWING_AREA_H
#define RG_DRAWING_AREA_H

#include <cfloat>
#include <cstdint>
#include <iosfwd>

#include "base/RtArray.h"
#include "base/RtStr.h"

class RtCoordSystem;

class RgDrawingArea
{
public:
    typedef void (*ViewCallback)(RgDrawingArea* area, void* userData);

    struct BackgroundImage {
        // Rows from the bottom, each pixel four bytes in memory order alpha,
        // blue, green, red; owned by the caller.
        const uint32_t* pixels = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        bool drawOpaque = false; // drawn first, without blending
        int32_t xOffset = 0;     // pixels from the centred position
        int32_t yOffset = 0;
        float zoom = 1;
        float xScale = 1;        // with zoom
        float yScale = 1;
        float depth = FLT_MAX;   // FLT_MAX: behind everything; else placed and depth-tested
        float opacity = 1;       // alpha scale

        // Centred in the area whose last pixel column and row are right and top.
        void draw(int right, int top) const;
    };

    RtStr name;
    RgDrawingArea* previous;       // current when this one last became current
    ViewCallback viewCallback;     // replaces the default view when set
    void* viewCallbackData;
    int64_t savedLineWidth;        // GL line width at the last default view
    int32_t width;                 // pixels; -1 until the surface knows it
    int32_t height;
    bool rgbaMode;                 // else colour-index mode
    bool depthBuffer;              // cleared with the colour
    int32_t depthBits;             // -1: not set
    bool depthImagesEnabled;       // clear also draws the images that have a depth
    uint32_t clearColour;          // packed colour, or the index
    RtDArray<BackgroundImage> backgroundImages;
    bool backgroundSuppressed;

    // Nesting mode (on; nothing in the programs turns it off): drawing areas
    // nest through their previous links. Off: the caller's context is saved
    // at the outermost beginGL and restored at the last endGL.
    static bool nestingMode;

    RgDrawingArea();
    virtual ~RgDrawingArea();
    RgDrawingArea(const RgDrawingArea&) = delete;
    RgDrawingArea& operator=(const RgDrawingArea&) = delete;

    virtual bool isRealized() = 0;
    virtual bool hasSavedContext() = 0;
    virtual void saveCurrentContext() = 0;
    // Makes this area's GL context current.
    virtual void makeCurrent() = 0;
    // Runs before another context is made current again at an endGL.
    virtual void releaseHook();
    virtual void restoreSavedContext() = 0;
    // Line width saved; then the view callback, or a 2-D projection with
    // pixel centres on whole coordinates.
    virtual void setupDefaultView();

    // Every beginGL is paired with one endGL.
    void beginGL();
    void endGL();
    // makeCurrent, and this becomes the current area (nesting untouched).
    void makeCurrentArea();
    static RgDrawingArea* current();
    // No area is current afterwards (its window or context went away).
    static void clearCurrent();

    // Clears with the clear colour (and the depth buffer when there is one),
    // then draws the background images.
    void clear();
    // Pass 0: the opaque images and those behind everything; pass 1: the
    // blended images that have a depth. In order of decreasing depth.
    void drawBackgroundImages(int pass);
    // Keeps the offsets, zoom, scales and opacity of the first image.
    void setBackgroundImage(const uint32_t* pixels, int width, int height, bool drawOpaque,
                            float depth);
    void setBackgroundImageRecord(const BackgroundImage& image);
    // The first image with these pixels.
    void removeBackgroundImage(const uint32_t* pixels);
    // 0, 0 when there is no such image.
    void backgroundImageOffset(int& x, int& y, int index) const;
    void printBackgroundImages(std::ostream& os) const;

private:
    static RgDrawingArea* currentArea;
    static int32_t nesting;
};

// m := m x (translation along z by steps depth-buffer steps of the current
// area, its depth bits taken as at most 16): draws decals and outlines just in
// front of coincident geometry without glPolygonOffset.
void RgApplyDepthOffset(RtCoordSystem& m, int steps);
void RgApplyDepthOffset(float m[16], int steps);

#endif
