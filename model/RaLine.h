// Line strips: open vertex chains of a body. They have no v1 record; they
// come from v2 data or from copying a model.
#ifndef RA_LINE_H
#define RA_LINE_H

#include <cstdint>

#include "base/RtArray.h"
#include "model/RaVertex.h"

class RaLine {
public:
    enum : int64_t { Signature = 557347 };

    RaLine() : bodyId(0), materialId(0), signature(Signature), vertexCount(0) {}
    RaLine(const RaLine& other);
    RaLine& operator=(const RaLine& other);
    virtual ~RaLine();

    void setVertices(const RtArray<RaVertex>& source);
    // The body id only; the flex2 effects keep their bodies.
    void setBodyId(int id) { bodyId = id; }
    // The body id when it is oldId, and the flex2 effects of the vertices.
    void replaceBodyId(int oldId, int newId);
    void replaceFlex2BodyIdInVertices(int oldId, int newId);
    void reverseVertices();
    // Ids 0, no vertices.
    void clear();

    int bodyId;
    int materialId;
    int64_t signature;
    int vertexCount;  // always vertices.count
    RtDArray<RaVertex> vertices;
};

#endif
