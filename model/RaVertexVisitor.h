// Visitors that the body vertex traversal (RaModel::visitBodyVertices)
// calls once for every vertex of a body's polygons, textured polygons and
// triangle meshes. None of them owns what it points to.
#ifndef RA_VERTEX_VISITOR_H
#define RA_VERTEX_VISITOR_H

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtPoint.h"
#include "model/RaVertex.h"

class RaVertexVisitor {
public:
    virtual ~RaVertexVisitor() {}
    // May change the vertex.
    virtual void visit(RaVertex& vertex) = 0;
};

class RaConstVertexVisitor {
public:
    virtual ~RaConstVertexVisitor() {}
    virtual void visit(const RaVertex& vertex) = 0;
};

// Lets a read-only visitor run through the traversal.
class ToConstVertexVisitor : public RaVertexVisitor {
public:
    explicit ToConstVertexVisitor(RaConstVertexVisitor* inner_) : inner(inner_) {}
    void visit(RaVertex& vertex) override { inner->visit(vertex); }

    RaConstVertexVisitor* inner;
};

// Poses the vertices of the body with index bodyIndex. Without effects the
// position goes through world; with them the flex and flex2 weights are
// blended in first: a flex effect of weight 1 cancels the body's own driven
// motion, a flex2 effect of weight w moves the vertex the fraction w of the
// way to where it would be if it were fixed to the other body. restWorlds
// and posedWorlds hold one matrix per body index.
class MoveVisitor : public RaVertexVisitor {
public:
    MoveVisitor(int bodyIndex_, const RtCoordSystem* world_, const RtCoordSystem* drivenMatrix_,
                const RtDArray<RtCoordSystem>* restWorlds_, const RtDArray<RtCoordSystem>* posedWorlds_,
                bool applyEffects_)
        : bodyIndex(bodyIndex_), world(world_), drivenMatrix(drivenMatrix_), restWorlds(restWorlds_),
          posedWorlds(posedWorlds_), applyEffects(applyEffects_)
    {
    }
    // A flex2 effect whose body has no slot in the matrices is left out.
    void visit(RaVertex& vertex) override;

    int bodyIndex;
    const RtCoordSystem* world;
    const RtCoordSystem* drivenMatrix;
    const RtDArray<RtCoordSystem>* restWorlds;
    const RtDArray<RtCoordSystem>* posedWorlds;
    bool applyEffects;

private:
    bool hasSlot(int id) const;
};

// Widens the box to each vertex. Start the minima at the largest float and
// the maxima at its negative: minima still there afterwards mean no vertex.
class BoundingBoxVisitor : public RaConstVertexVisitor {
public:
    BoundingBoxVisitor(float* minX_, float* maxX_, float* minY_, float* maxY_, float* minZ_,
                       float* maxZ_)
        : minX(minX_), maxX(maxX_), minY(minY_), maxY(maxY_), minZ(minZ_), maxZ(maxZ_)
    {
    }
    void visit(const RaVertex& vertex) override;

    float* minX;
    float* maxX;
    float* minY;
    float* maxY;
    float* minZ;
    float* maxZ;
};

// Raises *maximum to the distance of each vertex from the centre.
class FurthestDistanceVisitor : public RaConstVertexVisitor {
public:
    FurthestDistanceVisitor(float* maximum_, const RtPoint& centre_) : maximum(maximum_), centre(centre_) {}
    void visit(const RaVertex& vertex) override;

    float* maximum;
    RtPoint centre;
};

#endif
