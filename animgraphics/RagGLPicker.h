// Picking by GL selection: the scene is drawn once in selection mode with
// every body under a GL name of its own, and the hit records are read back.
// The one process-wide picker maps those names to (animation, body) pairs:
// body drawing asks it for a name, the animation render tells it which
// animation is being drawn. Main thread only; one pick at a time.
#ifndef RAG_GL_PICKER_H
#define RAG_GL_PICKER_H

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtList.h"

class RagAnim;
class RagBody;

struct RagPickAnimBody {
    RagPickAnimBody() : anim(nullptr), body(nullptr), depth(3.4028235e38f) {}
    RagPickAnimBody(RagAnim* a, RagBody* b, float d) : anim(a), body(b), depth(d) {}

    RagAnim* anim;
    RagBody* body;
    float depth;  // window depth of the nearest hit, 0 near to 1 far; largest float: not hit
};

class RagGLPicker {
public:
    enum { SelectBufferWords = 50000, DefaultNameCount = 250, NameGrowth = 25 };
    // The name of everything drawn without a body name of its own.
    static const uint32_t NoName = 0xFFFFFFFFu;

    static RagGLPicker& instance();

    void setPickSize(float width, float height);
    // Names are handed out from 0 again; the table gets size entries.
    void resetNames(int32_t size);
    // Switches GL to selection mode with a pick region of pickWidth by
    // pickHeight pixels around (x, y), window coordinates.
    void beginPick(float x, float y);
    void pushAnim(RagAnim* anim);
    void popAnim();
    // The next free name, recorded for the innermost animation and body.
    int32_t addName(RagBody* body);
    // Back to render mode; marks every name that was hit, with its depth.
    void endPick();
    // The entries hit in the last pick, in name order.
    RtDArray<RagPickAnimBody> hitNames() const;
    bool isPicking() const { return selectBuffer != nullptr; }

    float pickWidth;
    float pickHeight;
    RtList<RagAnim*> animStack;  // innermost first
    RtDArray<RagPickAnimBody> names;  // entry n belongs to name n
    RtDArray<int32_t> hitFlags;
    int32_t nameCount;
    int32_t hitCount;
    float savedProjection[16];
    int32_t* selectBuffer;  // non-null exactly while a pick runs

private:
    RagGLPicker();
    ~RagGLPicker();
    RagGLPicker(const RagGLPicker&) = delete;
    RagGLPicker& operator=(const RagGLPicker&) = delete;
};

// Sorts keys[first..last] and moves entries along; order 0 ascending,
// 1 descending. Equal keys keep no particular order.
void RagSortHitsByKey(RtDArray<float>& keys, RtDArray<RagPickAnimBody>& entries, int32_t order,
                      int32_t first, int32_t last);

#endif
