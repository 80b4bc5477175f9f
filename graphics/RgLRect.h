// Rectangles of 32-bit frame-buffer pixels, and the routine that draws pixels
// at a window position and a chosen depth.
#ifndef RG_LRECT_H
#define RG_LRECT_H

#include <cstdint>

class Rg_Rect
{
public:
    virtual ~Rg_Rect();
    virtual bool isEmpty() const = 0;
    virtual void release() = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual bool readFromFramebuffer(int x1, int y1, int x2, int y2) = 0;
    virtual void drawAtOrigin() = 0;
    virtual void drawAt(int x, int y) = 0;
};

// Pixels row by row from the bottom row, each four bytes in memory order
// A, B, G, R (GL's ABGR format). Bounds are inclusive window coordinates.
class RgLRect : public Rg_Rect
{
public:
    typedef uint32_t* (*AllocateFn)(int count, void* userData);
    typedef void (*FreeFn)(uint32_t* pixels, void* userData);

    uint32_t* pixels;            // null when empty
    AllocateFn allocateCallback; // optional: pixel storage from the caller
    FreeFn freeCallback;         // optional: returns storage to the caller
    int32_t x1, y1, x2, y2;
    void* userData;              // passed to both callbacks

    RgLRect();
    // Note the order of the bounds: both x, then both y. Keeps no pixels when
    // no storage can be had.
    RgLRect(const uint32_t* pixels, int x1, int x2, int y1, int y2);
    // Takes the other's callbacks, not its user data. A copy that cannot get
    // storage stays empty.
    RgLRect(const RgLRect& other);
    // The callbacks stay.
    RgLRect& operator=(const RgLRect& other);
    ~RgLRect() override;

    bool isEmpty() const override;
    // Returns the pixels; the bounds become 0.
    void release() override;
    int width() const override;
    int height() const override;
    // Releases, stores the bounds and allocates; false without storage.
    bool setBounds(int x1, int y1, int x2, int y2);
    // Storage of the same pixel count is reused even when the shape differs.
    bool readFromFramebuffer(int x1, int y1, int x2, int y2) override;
    void drawAtOrigin() override;
    void drawAt(int x, int y) override;
    // Copies bounds and pixels; the other empty, or no storage, leaves this
    // one empty.
    void copyFrom(const RgLRect& other);
    // No bounds check: callers stay inside.
    void setPixel(int column, int row, uint32_t value) { pixels[column + row * width()] = value; }
    uint32_t pixel(int column, int row) const { return pixels[column + row * width()]; }
    // Over the common lower-left area: pixels equal to key take the other's.
    void replaceColor(const RgLRect& other, uint32_t key);

private:
    bool obtainStorage();
};

// Draws width x height pixels (format as RgLRect) with their lower-left
// corner at window pixel (x, y), which may lie outside the viewport, at the
// normalised depth of a point that far in front of the eye (FLT_MAX: just in
// front of the far plane), with the alpha scaled by alphaScale.
void RgDrawPixels(const uint32_t* pixels, int x, int y, int width, int height, float depth,
                  float alphaScale);

#endif
