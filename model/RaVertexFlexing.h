// Flex effects made automatically: vertices of different bodies that meet
// in the rest pose follow each other's bodies in equal shares, and the
// unflexed vertices next to flexed ones take a share of their weights
// (RaModel::spreadFlexEffects, RaBody::spreadFlexEffects).
//
// Positions are grouped on a grid whose cell size is the flex tolerance, a
// process-wide value that each of the two operations sets when it starts.
#ifndef RA_VERTEX_FLEXING_H
#define RA_VERTEX_FLEXING_H

#include <cstdint>

#include "base/RtList.h"
#include "base/RtPoint.h"
#include "model/RaBody.h"
#include "model/RaModel.h"
#include "model/RaVertex.h"

// A grid cell: each coordinate divided by the tolerance, plus 0.5, cut
// toward zero (in float; values beyond the int32 range are clamped to it).
// Ordered by x, then y, then z.
struct RaGridKey {
    int32_t x, y, z;

    static RaGridKey of(const RtPoint& p, float tolerance);

    bool operator<(const RaGridKey& o) const
    {
        return x != o.x ? x < o.x : y != o.y ? y < o.y : z < o.z;
    }
    bool operator==(const RaGridKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

// A vertex of the model at its rest-pose world position.
struct RaGridVertex {
    RaVertex* vertex;  // inside the model's element
    int32_t bodyId;
    RtPoint position;
};

// The subtree of root is examined: every vertex of its bodies' polygons,
// textured polygons and triangle meshes, at its world position. Pairs in
// neighbouring cells closer than the tolerance are snapped together (a
// warning per repeated pass, an error and no change when a pass finds as
// many as the one before); then each vertex of a cell shared by k bodies
// loses its effects and follows each other body of the cell with weight
// 1/k: a flex effect towards its parent, a flex2 effect otherwise. A
// non-empty id list keeps only the pairs of bodies in which one of its
// bodies takes part. The model's positions never change.
void RaFlexCoincidentVertices(RaModel& model, const RaBody& root, const RtList<int>& bodyIds, float tolerance);

#endif
