// What a body draw needs besides the body: the per-pass record that the
// animation fills for one draw of its body tree, and the batch that lets
// many bodies change their settings before each rebuilds its render arrays
// once. The drawing members of RagBody are defined beside them.
#ifndef RAG_BODY_DRAW_CONTEXT_H
#define RAG_BODY_DRAW_CONTEXT_H

#include <cstdint>
#include <map>
#include <set>

#include "base/RtArray.h"

class RagBody;
class RagMaterial;
class RtCoordSystem;

struct RagBodyDrawContext {
    // Fills transform with the body's frame transform and multiplies it onto
    // the GL matrix; true when the body has one.
    typedef bool (*PreDrawFn)(RagBody* body, RagBodyDrawContext* context, RtCoordSystem* transform, int64_t data);
    // After the body's geometry, before its children.
    typedef void (*PostDrawFn)(RagBody* body, RagBodyDrawContext* context, bool hasChildren, int64_t data);

    PreDrawFn preDraw = nullptr;
    int64_t preDrawData = 0;
    PostDrawFn postDraw = nullptr;
    int64_t postDrawData = 0;
    bool reserved = false;  // not read by the bodies
    bool transparentPass = false;
    bool recomputeNormals = false;
    // Axes are drawn for see-through bodies too.
    bool axesOnSeeThrough = false;
    // Only see-through bodies draw, and only they get pick names.
    bool seeThroughPass = false;
    // One material per bone face; null: the bones' own.
    const RtArray<RagMaterial*>* faceMaterials = nullptr;
    RagMaterial* boneMaterial = nullptr;
};

// While deferred, render-array rebuilds only queue their body; turning
// deferral off rebuilds each queued body once, in address order. Queued
// bodies must outlive the batch's deferral.
class RagBodyRebuildBatch {
public:
    void setDeferred(bool on);
    // True when the body's rebuild is to be skipped because it was queued;
    // otherwise the rebuild is counted and goes on.
    bool noteRebuild(RagBody* body);
    int rebuildCount(RagBody* body) const;

    bool reserved = false;
    bool deferred = false;
    std::map<RagBody*, int> rebuildCounts;
    std::set<RagBody*> pending;
};

#endif
