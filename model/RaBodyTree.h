// A self-contained copy of a body hierarchy: plain body nodes indexed by id
// and linked by their parent ids, filled from node arrays, models or model
// files.
#ifndef RA_BODY_TREE_H
#define RA_BODY_TREE_H

#include <cstdint>
#include <istream>
#include <ostream>

#include "base/RtArray.h"
#include "model/RaBody.h"

class RaBodyTree {
public:
    RaBodyTree() : numBodies(0) {}
    explicit RaBodyTree(const RtArray<RaBodyObj*>& nodes);
    RaBodyTree(const RaBodyTree&) = delete;
    RaBodyTree& operator=(const RaBodyTree&) = delete;
    ~RaBodyTree();

    // Copies of the nodes (the caller keeps its own), linked by parent id;
    // children come in ascending id order. A parent id below 0, one naming
    // no node, or a chain of parents that never reaches slot 0 records an
    // error and leaves the tree empty.
    void set(const RtArray<RaBodyObj*>& nodes);
    // Deletes every node and frees the slots; numBodies stays.
    void clear();
    void countBodies();
    // Every occupied slot in ascending id order.
    void print(std::ostream& out) const;

    // A model of either version; the tree is left as it was when reading
    // fails (the process-wide status tells).
    void readModel(std::istream& in);
    void loadModel(const char* path);

    RtDArray<RaBodyObj*> nodes;  // index = body id; empty slots null; owned
    int32_t numBodies;
};

#endif
