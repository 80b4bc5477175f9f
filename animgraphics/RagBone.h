// A bone of the model drawn as a thin prism around its segment: a ring of
// vertices around each end, closed by two caps and joined by four-sided
// faces. The faces are kept as polygons and as flat-shaded triangle arrays
// drawn with glDrawElements.
#ifndef RAG_BONE_H
#define RAG_BONE_H

#include <cstdint>

#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagVertex.h"
#include "base/RtArray.h"
#include "base/RtPoint.h"

class RaBone;

class RagBone : public Rag_BodyElement {
public:
    // Radius of every bone's prism, in model units.
    static const float Radius;

    RagBone();
    // Sides, segment and material; no geometry until build.
    RagBone(const RagBone& other);
    RagBone(const RtPoint& start, const RtPoint& end);
    // As the copy: this bone's geometry goes.
    RagBone& operator=(const RagBone& other);
    ~RagBone() override;

    // The model bone's segment, then build. The material is the caller's.
    void setFromModelBone(const RaBone& bone);
    // Rings, faces and arrays anew for the current sides and segment; fewer
    // than one side gives no geometry.
    void build();
    // Faces and vertices freed, no override material.
    void clear();
    // Bounds of this bone's rings for another radius and side count.
    void ringBounds(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ, float radius,
                    int sides) const;
    // faceMaterials, when given and no material is, draws each face with its
    // own material (the bone's past the list's end).
    void drawBone(const RtArray<RagMaterial*>* faceMaterials, RagMaterial* material) const;
    void drawBoneLines(const RtArray<RagMaterial*>* faceMaterials, RagMaterial* material) const;
    void drawArrays() const;

    // A bone never built has the empty extent.
    float minX() const override { return extentMin.x; }
    float maxX() const override { return extentMax.x; }
    float minY() const override { return extentMin.y; }
    float maxY() const override { return extentMax.y; }
    float minZ() const override { return extentMin.z; }
    float maxZ() const override { return extentMax.z; }
    bool hasVertexEffects() const override { return false; }
    void draw() const override { drawBone(nullptr, overrideMaterial); }
    void drawFlat() const override { drawBone(nullptr, overrideMaterial); }
    void drawOutline() const override { drawBoneLines(nullptr, overrideMaterial); }
    void reverse() override {}

    RtDArray<RagVertex> vertices;  // the start ring, then the end ring
    RtDArray<RagPolygon*> faces;   // owned: start cap, end cap, the sides
    RagMaterial* overrideMaterial;  // not owned
    uint32_t color;                 // 0xBBGGRR, drawn when materials are off
    bool useMaterial;
    int32_t sides;
    RtPoint start, end;
    RtPoint extentMin, extentMax;
    int32_t triangleCount;
    RtDArray<int> indices;       // three per triangle
    RtDArray<float> positions;   // x, y, z per face corner
    RtDArray<float> normals;     // the corner's face normal

private:
    void resetExtent();
};

#endif
