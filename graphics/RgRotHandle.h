// A rotation handle of three rings on a sphere: grabbed on a ring it turns
// about that ring's axis, grabbed elsewhere on the sphere it turns freely
// like a trackball. It sizes itself per view: a fixed radius, or a constant
// fraction of the view when a screen size is set.
#ifndef RG_ROT_HANDLE_H
#define RG_ROT_HANDLE_H

#include <cstdint>
#include <map>
#include <memory>

#include "graphics/RgManipulator.h"

class RgRotHandle : public RgManipulator
{
public:
    // Told of each press or release.
    class Notifier
    {
    public:
        virtual ~Notifier();
        virtual int notify(RgDrawingArea* area) = 0;
    };
    // Called at each press after the press notifier, with its answer (0
    // without one).
    typedef void (*PressCallback)(RgRotHandle* handle, void* userData, int notifierResult);

    std::unique_ptr<Notifier> pressNotifier;
    std::unique_ptr<Notifier> releaseNotifier;
    PressCallback pressCallback;
    void* pressCallbackData; // also the data of the owner's callbacks
    RtPoint hitPoint;        // last point found on the sphere or a ring
    RtPoint freePlaneNormal; // of the free-rotation drag plane
    int32_t ring;            // 0, 1, 2 (about x, y, z) being dragged; -1 none
    bool freeDragActive;     // a free rotation started on its plane
    bool ringEnabled[3];     // drawn and grabbable, per axis
    bool freeRotationDisabled;
    std::map<const RgDrawingArea*, float> radii;
    float defaultRadius;     // where the view has no radius
    float screenSize;        // > 0: each view's radius in normalised-device units

    RgRotHandle();
    ~RgRotHandle() override;

    void setDefaultRadius(float r);
    float radius(const RgDrawingArea* area) const;

    float hitDepth(RgDrawingArea* area, int x, int y, int state) override;
    void buttonPress(RgDrawingArea* area) override;
    void drag(RgDrawingArea* area, int x, int y) override;
    void buttonRelease(RgDrawingArea* area) override;

    // The enabled ring whose plane the pick ray's point at t lies near, or -1.
    int ringAt(RgDrawingArea* area, float t);
};

// Draws the rings in the current drawing area at the handle's transform,
// recording the view's matrices while no drag runs. With push the
// model-view matrix is pushed first and popped at the end.
void RgDrawRotHandle(RgRotHandle* handle, bool push);

#endif
