/*
 * Collects the overlay drawables that are not hidden and draws them between a matched pair of
 * calls that set up and undo a window-pixel projection. RgDrawOverlayDrawables runs the pass:
 * filter, beginPixelProjection, drawAll, endPixelProjection. The order matters because the end
 * call pops the two matrices that the begin call pushed.
 */
#include "graphics/RgDrawable.h"

#include <ostream>

#include "base/RtArray.h"
#include "graphics/RgDrawingArea.h"
#include "graphics/RgGl.h"

namespace {

class OverlayDrawer : public RgAbstractOverlayDrawer
{
public:
    explicit OverlayDrawer(const RtDArray<RgDrawable*>& drawables) : list(&drawables) {}

    void drawAll() override
    {
        // For three drawables the flag passed is true, true, false.
        for (int i = 0; i < list->count; ++i)
            (*list)[i]->draw(i + 1 < list->count);
    }

private:
    const RtDArray<RgDrawable*>* list;
};

} // namespace

RgDrawable::RgDrawable() : typeTag(TypeTag), hidden(false) {}

RgDrawable::~RgDrawable() {}

void RgDrawable::print(std::ostream& os) const
{
    os << "drawable name = [" << (name.isNull() ? "NULL" : name.c_str()) << "]";
}

void RgAbstractOverlayDrawer::beginPixelProjection(const RgDrawingArea& area)
{
    RgGlDisableDepthTest();
    RgGlSetMatrixMode(1);
    RgGlPushMatrix();
    // A width of 100 spans -0.5 to 99.5, which centres column 0 on 0 and column 99 on 99.
    RgGlSetOrtho2D(-0.5f, (area.width - 1) + 0.5f, -0.5f, (area.height - 1) + 0.5f);
    RgGlSetMatrixMode(0);
    RgGlPushMatrix();
    RgGlLoadIdentity();
}

void RgAbstractOverlayDrawer::endPixelProjection()
{
    RgGlSetMatrixMode(1);
    RgGlPopMatrix();
    RgGlSetMatrixMode(0);
    RgGlPopMatrix();
    RgGlEnableDepthTest();
}

void RgDrawOverlayDrawables(const RgDrawingArea& area, const RtList<RgDrawable*>& overlays)
{
    // A drawable may change the list while it draws; the pass walks a copy.
    RtDArray<RgDrawable*> visible;
    // The copy holds pointers only: a drawable must outlive the pass, and one hidden after this
    // loop is still drawn.
    RtDLListReadCursor cursor(overlays);
    for (cursor.first(); cursor.isValid(); cursor.next()) {
        RgDrawable* drawable = *static_cast<RgDrawable* const*>(cursor.data());
        if (drawable && !drawable->hidden)
            visible.append(drawable);
    }
    if (visible.count == 0)
        return;
    OverlayDrawer drawer(visible);
    drawer.beginPixelProjection(area);
    drawer.drawAll();
    drawer.endPixelProjection();
}
