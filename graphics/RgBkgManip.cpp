/*
 * Stores the pointer position in the hit test, so hitDepth must run before buttonPress, which gets
 * no coordinates itself, and forwards press, drag and release to whichever callbacks are set.
 */
#include "graphics/RgBkgManip.h"

RgBkgManip::RgBkgManip()
    : acceptAnyState(true),
      pressX(-1),
      pressY(-1),
      currentX(-1),
      currentY(-1),
      pressCallback(nullptr),
      pressData(nullptr),
      dragCallback(nullptr),
      dragData(nullptr),
      releaseCallback(nullptr),
      releaseData(nullptr)
{
}

bool RgBkgManip::acceptsButtonState(int state)
{
    return acceptAnyState || state == 0;
}

float RgBkgManip::hitDepth(RgDrawingArea*, int x, int y, int)
{
    // Starting both points together makes a release without a drag report the press point.
    pressX = currentX = x;
    pressY = currentY = y;
    return 1.0f;
}

void RgBkgManip::buttonPress(RgDrawingArea* area)
{
    if (pressCallback)
        pressCallback(this, area, pressX, pressY, pressData);
}

void RgBkgManip::drag(RgDrawingArea* area, int x, int y)
{
    currentX = x;
    currentY = y;
    if (dragCallback)
        dragCallback(this, area, x, y, dragData);
}

void RgBkgManip::buttonRelease(RgDrawingArea* area)
{
    if (releaseCallback)
        releaseCallback(this, area, currentX, currentY, releaseData);
}
