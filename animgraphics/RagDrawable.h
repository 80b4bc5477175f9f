// The base of everything drawn inside an animation scene: a toolkit
// drawable that can hang on an animation, and optionally on one body of the
// animation's model, and that maps directions from a reference body's frame
// into the frame of the body it hangs on. Drawables belong to whoever made
// them; an animation only points at the ones attached to it.
#ifndef RAG_DRAWABLE_H
#define RAG_DRAWABLE_H

#include <cstdint>

#include "base/RtCoordSystem.h"
#include "graphics/RgDrawable.h"

class RagAnim;
class RagBody;

class RagDrawable : public RgDrawable
{
public:
    // Attach modes: with FollowMotion the frame rotation also takes out the
    // reference body's current motion rotation.
    enum { FollowMotion = 1, DefaultAttach = 2 };

    RagDrawable();
    // Name, hidden flag, reference body and attach mode; starts detached.
    RagDrawable(const RagDrawable& other);
    RagDrawable& operator=(const RagDrawable&) = delete;
    ~RagDrawable() override;

    virtual bool isPickable() const;
    // Called by the animation when the drawable joins one of its lists.
    virtual void attach(RagAnim* anim, RagBody* body);
    virtual void detach();
    // The rotation that carries a direction given in the reference body's
    // frame into the owner body's frame.
    virtual void frameRotation(RtCoordSystem& out) const;

    // The body of the owner animation's model with the owner body id; null
    // when not attached to a body.
    RagBody* ownerBody() const;
    void setReferenceBody(RagBody* body) { referenceBody = body; }

    RagAnim* ownerAnim;
    int32_t ownerBodyId;  // -1: attached to the animation as a whole
    RagBody* referenceBody;  // not owned
    int32_t attachMode;
};

#endif
