/*
 * Draws an axis-aligned outline between two stored opposite corners unless hidden; corners in
 * either order give the same rectangle.
 */
#include "graphics/RgRectSelectDrawable.h"

#include "graphics/RgGl.h"

void RgRectSelectDrawable::draw(bool)
{
    if (hidden)
        return;
    RgGlSetLineWidth(1);
    RgGlSetColor(16776960); // red 0, green 255, blue 255
    RgGlBeginLineLoop();
    RgGlVertex2f(x0, y0);
    RgGlVertex2f(x1, y0);
    RgGlVertex2f(x1, y1);
    RgGlVertex2f(x0, y1);
    RgGlEndLineLoop();
}
