// The background of a view as a manipulator: it takes every press at the far
// end of the depth range, so any real handle under the pointer wins, and
// hands the press, the drag steps and the release to callbacks (the scene's
// rubber-band rectangle selection).
#ifndef RG_BKG_MANIP_H
#define RG_BKG_MANIP_H

#include <cstdint>

#include "graphics/RgManipulator.h"

class RgBkgManip;

typedef void (*RgBkgManipCallback)(RgBkgManip* manip, RgDrawingArea* area, int x, int y, void* data);

class RgBkgManip : public RgManipulator
{
public:
    RgBkgManip();

    // acceptAnyState, or a plain press.
    bool acceptsButtonState(int state) override;
    // Records the press point; always 1.0.
    float hitDepth(RgDrawingArea* area, int x, int y, int state) override;
    void buttonPress(RgDrawingArea* area) override;
    void drag(RgDrawingArea* area, int x, int y) override;
    void buttonRelease(RgDrawingArea* area) override;

    bool acceptAnyState;
    int32_t pressX, pressY;      // window point of the press, -1 before one
    int32_t currentX, currentY;  // latest drag point
    RgBkgManipCallback pressCallback;
    void* pressData;
    RgBkgManipCallback dragCallback;
    void* dragData;
    RgBkgManipCallback releaseCallback;
    void* releaseData;
};

#endif
