// Rotate and translate handles inside an animated scene. Each is both a
// toolkit manipulator, which the view's manipulator handler picks and drags,
// and a drawable that an animation draws in its see-through pass, so the
// handle stands in the frame of the animation or body it hangs on. On a
// whole animation a handle turns or moves itself and reports every step
// through its callbacks; on a body it can write the drag into the body's
// motion at the current frame.
//
// Taking a handle out of its manipulator handler also takes it out of its
// animation. The destructors leave the animation alone: remove a handle
// from its handler (or call removeFromAnim) before destroying it.
#ifndef RAG_ROT_HANDLE_H
#define RAG_ROT_HANDLE_H

#include <cstdint>

#include "animgraphics/RagDrawable.h"
#include "graphics/RgAxesManip.h"
#include "graphics/RgRotHandle.h"

class RagAnim;
class RagBody;
class RaUnlockedTransform;
struct RaSysVarFilter;

class RagRotHandle : public RgRotHandle, public RagDrawable
{
public:
    enum { Tag = 1039529 };

    // Data is the handle's pressCallbackData.
    typedef void (*Callback)(RagRotHandle* handle, void* data);

    RagRotHandle();
    ~RagRotHandle() override;
    RagRotHandle(const RagRotHandle&) = delete;
    RagRotHandle& operator=(const RagRotHandle&) = delete;

    // ---- manipulator ----
    // No hit while the body it hangs on cannot be posed.
    float hitDepth(RgDrawingArea* area, int x, int y, int state) override;
    // Then released.
    void buttonRelease(RgDrawingArea* area) override;
    // Then removeFromAnim.
    void removedFromHandler() override;
    // Between beforeRotate and afterRotate: turns the handle itself, or on
    // a body the body's motion at the current frame, about the handle's
    // position.
    void rotateBy(const RtCoordSystem& r) override;
    // Out of the see-through list it was attached to; nothing when detached.
    virtual void removeFromAnim();
    // With attachMode other than 0 the orientation is taken from
    // frameRotation first.
    virtual void drawHandle(bool pushMatrix);
    // Spare slot for subclasses.
    virtual void hook() {}

    // ---- drawable ----
    void draw(bool pushMatrix) override;

    void attachToAnim(RagAnim* anim);
    // With limitAxes only the rings of the body's driven rotations are
    // offered, and a body without driven rotations cannot be grabbed.
    void attachToBody(RagAnim* anim, RagBody* body, bool limitAxes);
    // With exactly two free rotations on the body, the handle is oriented by
    // the inverse of the second at the current frame; otherwise it is the
    // identity.
    void updateFrameTransform();

    int32_t tag;
    RaUnlockedTransform* frameTransform;  // of the owner body's map; not owned
    const RaSysVarFilter* frameFilter;    // the mapping's, when frameTransform was chosen
    Callback afterRotate;
    Callback beforeRotate;
    Callback released;
    bool inAnimList;
    bool fromPrevious;  // angle reference of the motion edit
};

class RagTransHandle : public RgAxesManip, public RagDrawable
{
public:
    typedef void (*TranslatedCallback)(RagTransHandle* handle, void* data);
    // With the arguments of the drag about to run.
    typedef void (*DragStepCallback)(RagTransHandle* handle, void* data, RgDrawingArea* area, int x,
                                     int y);
    typedef void (*ReleasedCallback)(RagTransHandle* handle, void* data, RgDrawingArea* area);

    RagTransHandle();
    ~RagTransHandle() override;
    RagTransHandle(const RagTransHandle&) = delete;
    RagTransHandle& operator=(const RagTransHandle&) = delete;

    // ---- manipulator ----
    float hitDepth(RgDrawingArea* area, int x, int y, int state) override;
    // dragStep first.
    void drag(RgDrawingArea* area, int x, int y) override;
    // released first, while the gesture is still active.
    void buttonRelease(RgDrawingArea* area) override;
    void removedFromHandler() override;
    // Moves the handle, or with moveBody the owner body's motion at the
    // current frame; then translated.
    void translateBy(const RtPoint& t) override;
    virtual void removeFromAnim();
    // Re-oriented from frameRotation only with attachMode other than 0 and
    // while no part is dragged.
    virtual void drawHandle(bool pushMatrix);

    // ---- drawable ----
    void draw(bool pushMatrix) override;

    void attachToAnim(RagAnim* anim);
    // Grabbable only when the body has a driven translation.
    void attachToBody(RagAnim* anim, RagBody* body);

    bool inAnimList;
    TranslatedCallback translated;
    DragStepCallback dragStep;
    ReleasedCallback released;
    void* userData;  // of the three callbacks
    bool moveBody;
};

#endif
