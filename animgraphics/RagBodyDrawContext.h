// What a body draw needs besides the body: the per-pass record that the
// animation fills for one draw of its body tree, and the batch that lets
// many bodies change their settings before each rebuilds its render arrays
// once. The drawing members of RagBody are defined beside them.
#ifndef RAG_BODY_DRAW_CONTEXT_H
#define RAG_BODY_DRAW_CONTEXT_H

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "base/RtArray.h"

class RagBody;
class RagBodyBatch;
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

    // Set by the animation for its normal pass outside picking: bodies
    // whose geometry is plain opaque polygons add it here instead of
    // drawing it, and the animation draws the batch after the bodies.
    RagBodyBatch* batch = nullptr;
    // While batch is set: the matrix of the body being drawn in the frame
    // the batch began in (column-major, as GL multiplies it).
    float batchMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// The opaque polygons of many bodies placed by their matrices and drawn
// from one array a material, instead of a matrix and a draw a body. The
// arrays of each flush of a pass are kept and used again as long as the
// same bodies come with the same geometry and matrices, so that a frame
// whose bodies did not move makes nothing anew. Depth-tested opaque
// geometry looks the same in any order; whatever drawing could show the
// order (drawables on a body, labelled axes) flushes the batch first.
class RagBodyBatch {
public:
    // Cleared, every body draws itself as before (for comparisons).
    static bool enabled;

    // The current model-view is the frame the bodies' matrices are in.
    void begin();
    // Whether the body's geometry, as it is about to be drawn with its
    // materials, is plain opaque polygons the batch can take.
    static bool takes(const RagBody& body);
    // faceNormals: the element normals of the faceted draw.
    void add(const RagBody& body, const float matrix[16], bool faceNormals);
    // Draws what was added since the last flush, in the frame of begin.
    void flush();
    // Ends the pass; the arrays of flushes that did not come are dropped.
    void end();

    // Of the last flush, for tests: bodies taken, and whether the arrays
    // were made anew.
    int lastBodies() const { return lastBodies_; }
    bool lastMade() const { return lastMade_; }

private:
    struct Entry {
        const RagBody* body;
        uint64_t stamp;
        bool faceNormals;
        float matrix[16];
    };
    struct Run {
        RagMaterial* material;
        int first, count;
    };
    struct Group {
        std::vector<Entry> entries;
        std::vector<float> vertices;  // position and normal, six floats each
        std::vector<Run> runs;
    };
    void make(Group& group);

    std::vector<Entry> pending_;
    std::vector<Group> groups_;  // by flush of the last pass
    size_t next_ = 0;
    float frame_[16] = {};
    int lastBodies_ = 0;
    bool lastMade_ = false;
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
