// Textured polygons and strips: the plain kinds with one texture coordinate
// pair per vertex. A textured polygon flagged as a sprite is drawn turned
// about its own up axis toward the viewer.
#ifndef RAG_TEXTURED_POLYGON_H
#define RAG_TEXTURED_POLYGON_H

#include <cstdint>

#include "animgraphics/RagBodyElement.h"
#include "model/RaTexture.h"

class RaTexturedPolygon;
class RaTexturedTMesh;
class RgAlphaCountTable;
class RgTexture;

class RagTexturedPolygon : public RagPolygon {
public:
    RagTexturedPolygon();
    // The polygon part only; the caller sets the coordinates.
    explicit RagTexturedPolygon(const RagPolygon& other);
    RagTexturedPolygon(const RagTexturedPolygon& other) = delete;
    RagTexturedPolygon& operator=(const RagTexturedPolygon& other) = delete;
    ~RagTexturedPolygon() override;

    // The polygon built as a plain one, its sprite flag and coordinates.
    void build(const RaTexturedPolygon& polygon, RtRedBlackTree& pool, const RtArray<RagSliderGroup*>& groups);
    // Copies of the first vertexCount pairs; missing ones are (0, 0).
    void setTexCoords(const RtArray<RaTextureCoords>& coords);

    void draw() const override;
    void drawFlat() const override;
    // Vertex normals, no coordinates, no sprite turn.
    void drawUntextured() const override { RagPolygon::draw(); }
    void reverse() override;

    RaTextureCoords* texCoords;  // owned, one per vertex
    int32_t hasAlpha;            // some texel under the face is not opaque

private:
    void drawTextured() const;
};

class RagTexturedTMesh : public RagTMesh {
public:
    RagTexturedTMesh();
    explicit RagTexturedTMesh(const RagTMesh& other);
    RagTexturedTMesh(const RagTexturedTMesh& other) = delete;
    RagTexturedTMesh& operator=(const RagTexturedTMesh& other) = delete;
    ~RagTexturedTMesh() override;

    void build(const RaTexturedTMesh& mesh, RtRedBlackTree& pool, const RtArray<RagSliderGroup*>& groups);
    void setTexCoords(const RtArray<RaTextureCoords>& coords);
    // One new textured triangle per triangle of the strip, owned by the
    // caller.
    void splitIntoTriangles(RtArray<RagTexturedPolygon*>& out) const;

    // Drawn also when the strip has swaps.
    void draw() const override { drawTextured(false); }
    void drawFlat() const override { drawTextured(true); }
    void drawOutline() const override { drawTextured(true); }
    void drawUntextured() const override { RagTMesh::draw(); }
    void reverse() override;

    RaTextureCoords* texCoords;  // owned, one per vertex
    int32_t hasAlpha;

private:
    void drawTextured(bool faceNormalsToo) const;
};

// A copy of count pairs, (0, 0) past the end of the source; null for none.
RaTextureCoords* RagCopyTexCoords(const RaTextureCoords* source, int sourceCount, int count);

// RgTexture::hasTransparentTexelsIn for model coordinate pairs.
bool RagHasTransparentTexels(const RgTexture& texture, const RaTextureCoords* coords, int count,
                             const RgAlphaCountTable& table);

#endif
