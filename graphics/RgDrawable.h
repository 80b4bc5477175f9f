// The common base of everything a GL view draws as one unit, and the overlay
// pass that draws a front end's overlay drawables in window pixels on top of
// the 3-D picture.
#ifndef RG_DRAWABLE_H
#define RG_DRAWABLE_H

#include <cstdint>
#include <iosfwd>

#include "base/RtList.h"
#include "base/RtStr.h"

class RgDrawingArea;

class RgDrawable
{
public:
    enum { TypeTag = 622883 };

    int32_t typeTag; // marks drawable objects in memory
    bool hidden;     // skipped by the overlay pass
    RtStr name;      // null unless the subclass names itself

    RgDrawable();
    virtual ~RgDrawable();

    // With the GL state as the caller left it; moreFollow is false for the
    // last drawable of a pass.
    virtual void draw(bool moreFollow) = 0;
    void print(std::ostream& os) const;
};

// Saves and restores the GL state around an overlay pass.
class RgAbstractOverlayDrawer
{
public:
    // No depth test; projection and model-view pushed; a 2-D projection in
    // which whole coordinates are pixel centres.
    void beginPixelProjection(const RgDrawingArea& area);
    // Pops both matrices and enables the depth test, whatever it was before.
    void endPixelProjection();
    virtual void drawAll() = 0;

protected:
    ~RgAbstractOverlayDrawer() {}
};

// The overlay pass: the drawables not hidden, in list order. Nothing at all
// happens in GL when every drawable is hidden.
void RgDrawOverlayDrawables(const RgDrawingArea& area, const RtList<RgDrawable*>& overlays);

#endif
