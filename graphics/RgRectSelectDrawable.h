// The rubber-band rectangle drawn while a rectangle selection is dragged.
#ifndef RG_RECT_SELECT_DRAWABLE_H
#define RG_RECT_SELECT_DRAWABLE_H

#include "graphics/RgDrawable.h"

class RgRectSelectDrawable : public RgDrawable
{
public:
    // Two opposite corners in the coordinates of the 2-D overlay, in the
    // order the drag gave them.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    // A cyan line loop of width 1 through the four corners.
    void draw(bool moreFollow) override;
};

#endif
