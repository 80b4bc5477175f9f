// The shared part of flexible polygons, whose vertices remember the model
// vertex's flexible index. Model flexible polygons are drawn as plain
// polygons (RagPolygon::buildFromFlexible); this kind leaves the effect
// query and the reversal to its subclasses.
#ifndef RAG_FLEXIBLE_POLYGON_H
#define RAG_FLEXIBLE_POLYGON_H

#include <cstdint>

#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagVertex.h"

class RaFlexibleVertex;

class RagFlexibleVertex : public RagVertex {
public:
    RagFlexibleVertex() : flexibleIndex(0) {}
    RagFlexibleVertex(const RaFlexibleVertex& vertex, const RtArray<RagSliderGroup*>& groups);

    int32_t flexibleIndex;  // negative: the vertex flexes
};

class RagFlexiblePolygon : public Rag_BodyElement {
public:
    RagFlexiblePolygon();
    RagFlexiblePolygon(const RagFlexiblePolygon&) = delete;
    RagFlexiblePolygon& operator=(const RagFlexiblePolygon&) = delete;
    ~RagFlexiblePolygon() override;

    // Welded flexible vertices, then the normal. A position that the pool
    // already holds with a plain vertex keeps its own vertex, owned here.
    void build(const RaFlexiblePolygon& polygon, RtRedBlackTree& pool, const RtArray<RagSliderGroup*>& groups);

    float minX() const override { return extent(0, false); }
    float maxX() const override { return extent(0, true); }
    float minY() const override { return extent(1, false); }
    float maxY() const override { return extent(1, true); }
    float minZ() const override { return extent(2, false); }
    float maxZ() const override { return extent(2, true); }
    void draw() const override;
    void drawFlat() const override;
    void drawOutline() const override;

    RagFlexibleVertex** vertices;  // the array is owned
    int32_t vertexCount;
    RtPoint normal;

private:
    float extent(int axis, bool maximum) const;

    RtDArray<RagFlexibleVertex*> unwelded;  // owned
};

#endif
