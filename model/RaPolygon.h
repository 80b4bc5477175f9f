// Polygons (record F) and textured polygons (record P) of the v1 model.
#ifndef RA_POLYGON_H
#define RA_POLYGON_H

#include <cstdint>
#include <istream>
#include <ostream>

#include "base/RtArray.h"
#include "model/RaTexture.h"
#include "model/RaVertex.h"

class RaPolygon {
public:
    enum : int64_t { Signature = 622883 };

    // Body -1 and material 0, as the file reader makes it.
    RaPolygon();
    RaPolygon(const RaPolygon& other);
    RaPolygon& operator=(const RaPolygon& other);
    virtual ~RaPolygon();

    // The record's vertex entry; the textured form adds its coordinates.
    virtual void readVertex(RaVertex& vertex, int index, std::istream& in);
    // "S" when sFlag is set, then the record letter.
    virtual void writeTypeTag(std::ostream& out) const;
    virtual void writeVertex(const RaVertex& vertex, int index, std::ostream& out) const;
    // writeVertex into a record's text.
    virtual void writeVertexTo(const RaVertex& vertex, int index, RaRecordWriter& out) const;

    void setBodyId(int id) { bodyId = id; }
    // The body id when it is oldId, and the flex2 effects of the vertices.
    void replaceBodyId(int oldId, int newId);
    void replaceFlex2BodyIdInVertices(int oldId, int newId);
    void setVertices(const RtArray<RaVertex>& source);
    // Ids 0, no vertices.
    void clear();
    void reverseVertices();

    // The body of record F or P (after the letter), and the whole record.
    // Failures go to the process-wide status, duplicate and degenerate
    // findings as warnings.
    void read(std::istream& in);
    void write(std::ostream& out) const;

    int bodyId;
    int materialId;
    int64_t signature;
    int vertexCount;  // always vertices.count once a read or change is done
    int sFlag;        // written as an "S" before the record letter
    RtDArray<RaVertex> vertices;

private:
    void copyFrom(const RaPolygon& other);
};

class RaTexturedPolygon : public RaPolygon {
public:
    enum : int64_t { TexturedSignature = 16733314 };

    RaTexturedPolygon() : texturedSignature(TexturedSignature) {}
    RaTexturedPolygon(const RaPolygon& polygon, const RtArray<RaTextureCoords>& coords);
    RaTexturedPolygon(const RaTexturedPolygon& other) = default;
    RaTexturedPolygon& operator=(const RaTexturedPolygon& other) = default;
    ~RaTexturedPolygon() override;

    void readVertex(RaVertex& vertex, int index, std::istream& in) override;
    void writeTypeTag(std::ostream& out) const override;
    void writeVertex(const RaVertex& vertex, int index, std::ostream& out) const override;
    void writeVertexTo(const RaVertex& vertex, int index, RaRecordWriter& out) const override;
    // Also reverses the first vertexCount coordinate pairs.
    void reverseVertices();

    // vertexCount pairs from a plain array.
    void copyTextureCoords(const RaTextureCoords* coords);
    void setTextureCoords(const RtArray<RaTextureCoords>& coords) { textureCoords = coords; }

    RtDArray<RaTextureCoords> textureCoords;  // one pair per vertex
    int64_t texturedSignature;
};

#endif
