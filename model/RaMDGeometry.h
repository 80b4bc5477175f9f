// The geometry of model data: GEOMETRY sections with their texture
// coordinates and material groups of bones, polygons, triangle strips,
// lines and their textured forms, read in place from the block text with
// the clean-up of repeated and degenerate elements, checked and written.
// Vertex and texture coordinate indices are 1-based.
#ifndef RA_MD_GEOMETRY_H
#define RA_MD_GEOMETRY_H

#include <istream>
#include <ostream>

#include "base/RtArray.h"
#include "base/RtList.h"
#include "base/RtPoint.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"
#include "model/RaMDMaterial.h"
#include "model/RaMDVertices.h"
#include "model/RaTexture.h"

struct RaMDTVertexIndex {
    int vertexIndex;
    int textureCoordIndex;
};

// All vertex indices of one kind of element, concatenated: element k runs
// from starts[k] to starts[k + 1]; starts has one entry more than there are
// elements and begins with 0.
struct RaMDIndexList {
    RaMDIndexList() { starts.append(0); }
    void clear();
    int elementCount() const { return starts.count - 1; }

    RtDArray<int> indices;
    RtDArray<unsigned long> starts;
};
struct RaMDTIndexList {
    RaMDTIndexList() { starts.append(0); }
    void clear();
    int elementCount() const { return starts.count - 1; }

    RtDArray<RaMDTVertexIndex> pairs;
    RtDArray<unsigned long> starts;
};

struct RaMDBone {
    RtPoint start;
    RtPoint end;
};

// Receives one element at a time: its first index (or pair) and how many.
class RaMDElementVisitor {
public:
    virtual ~RaMDElementVisitor() {}
    virtual void polygon(const int* indices, int count) = 0;
    virtual void texturedPolygon(const RaMDTVertexIndex* pairs, int count) = 0;
    virtual void triangleStrip(const int* indices, int count) = 0;
    virtual void texturedTriangleStrip(const RaMDTVertexIndex* pairs, int count) = 0;
};

class RaMDMaterialGroup {
public:
    RaMDMaterialGroup() : lineWidth(1) {}
    // No material, every list empty, line width 1.
    void clear();

    // The entries of a MATERIAL_GROUP block; materials is null when the
    // model's materials are external. Returns where the entries ended.
    const char* read(const RtDArray<RaMDMaterial*>* materials, const char* text, RtStatus* status);
    const char* read(const char* text, const RtDArray<RaMDMaterial*>* materials, RtStatus* status);
    // The rest of the stream as the block's text, process-wide status.
    void readStream(std::istream& in, const RtDArray<RaMDMaterial*>* materials);
    // One entry at the cursor; false when none of its entries is there.
    bool readEntry(const RtDArray<RaMDMaterial*>* materials, const char*& cursor, RtStatus* status);
    // A BONES block at the cursor; bones are appended.
    bool readBones(const char*& cursor, RtStatus* status);
    // Two points per bone until the data ends, process-wide status.
    void readBones(std::istream& in);
    // Textured element lines straight from a stream, process-wide status.
    void readTexturedPolygons(std::istream& in);
    void readTexturedTriangleStrips(std::istream& in);

    // Stops at the first index outside 1..vertexCount.
    void checkVertexIndices(int vertexCount, RtStatus* status) const;
    // Process-wide status.
    void write(std::ostream& out, bool writeBones) const;

    int elementCount() const;
    bool hasNonBoneElements() const;
    // Textured elements become plain ones.
    void removeTextures();

    RtStr material;  // the material's name
    RtDArray<RaMDBone> bones;
    RaMDIndexList polygons;
    RaMDIndexList triangleStrips;
    RaMDTIndexList texturedPolygons;
    RaMDTIndexList texturedTriangleStrips;
    RaMDIndexList lines;
    int lineWidth;
};

class RaMDGeometry {
public:
    RaMDGeometry() {}
    RaMDGeometry(const RaMDGeometry& other);
    RaMDGeometry& operator=(const RaMDGeometry& other);
    ~RaMDGeometry();

    // The material groups deleted, both names null, no texture coordinates.
    void clear();

    // The entries of one GEOMETRY block, then its checks; materials is null
    // when the model's materials are external. Returns where reading
    // stopped.
    const char* read(const char* text, const RtDArray<RaMDMaterial*>* materials, RtStatus* status);
    // The rest of the stream as the block's text, process-wide status.
    void readStream(std::istream& in, const RtDArray<RaMDMaterial*>* materials);
    // A TEXTURE_COORDINATES block at the cursor; it replaces the list.
    bool readTextureCoords(const char*& cursor, RtStatus* status);
    // s t pairs until the data ends, process-wide status.
    void readTextureCoords(std::istream& in);

    // Every index of every group against the vertex set that verticesName
    // names.
    void checkVertices(const RtDArray<RaMDVertices*>& vertexSets, RtStatus* status) const;
    // Process-wide status; without writeBones, no BONES block and no group
    // of bones only.
    void write(std::ostream& out, bool writeBones) const;

    bool hasNonBoneElements() const;
    // Null when no group has exactly this material name.
    RaMDMaterialGroup* findMaterialGroup(const RtStr& material) const;
    void renameMaterial(const char* oldName, const char* newName);
    // Appends a copy and returns it.
    RaMDMaterialGroup* addMaterialGroup(const RaMDMaterialGroup& group);
    // Textured elements become plain ones; no texture coordinates.
    void removeTextures();
    // Polygons and triangle strips, textured or not, group by group.
    void visitElements(RaMDElementVisitor& visitor) const;

    RtStr bodyName;
    RtStr verticesName;
    RtDArray<RaTextureCoords> textureCoords;
    RtList<RaMDMaterialGroup*> materialGroups;  // owned
};

// A MATERIAL entry: the keyword, ":" and a name that must be one of the
// materials when a list is given.
bool RaMDReadMaterialEntry(const char* keyword, RtStr& name, const RtDArray<RaMDMaterial*>* materials,
                           const char*& cursor, RtStatus* status);

// One element per line up to a closing brace or the end of the text:
// repeated vertices dropped (for closed elements also a last one equal to
// the first), elements with fewer than 3 indices (2 for lines) dropped,
// each with a warning naming noun.
const char* RaMDReadElementLines(const char* text, RaMDIndexList& list, bool closed, bool isLine,
                                 const RtStr& noun, RtStatus* status);
// The same for pairs "vertex/texture", read from a stream to its end;
// process-wide status.
void RaMDReadTexturedElementLines(std::istream& in, RaMDTIndexList& list, bool closed, bool isLine,
                                  const RtStr& noun);

#endif
