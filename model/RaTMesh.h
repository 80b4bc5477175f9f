// Triangle meshes (record T) and textured triangle meshes (record t) of the
// v1 model: the vertices of a triangle strip with one swap flag each.
#ifndef RA_TMESH_H
#define RA_TMESH_H

#include <istream>
#include <ostream>

#include "base/RtArray.h"
#include "model/RaTexture.h"
#include "model/RaVertex.h"

class RaTMesh {
public:
    // Body and material -1, as the file reader makes it.
    RaTMesh() : bodyId(-1), materialId(-1) {}

    // The body id when it is oldId, and the flex2 effects of the vertices.
    void replaceBodyId(int oldId, int newId);
    // Moves the flex2 effects that name the old body along with the mesh.
    void setBodyId(int newId) { replaceBodyId(bodyId, newId); }
    void replaceFlex2BodyIdInVertices(int oldId, int newId);

    // The body of record T (after the letter), and the whole record.
    // Failures go to the process-wide status.
    void read(std::istream& in);
    void write(std::ostream& out) const;

    int bodyId;
    int materialId;
    RtDArray<RaVertex> vertices;  // a triangle strip
    RtDArray<int> swapFlags;      // one per vertex

protected:
    // Reads the count and the entries; the per-vertex coordinates go to
    // coords when given.
    void readEntries(std::istream& in, RtArray<RaTextureCoords>* coords);
    void writeEntries(std::ostream& out, char letter, const RaTextureCoords* coords, int coordCount) const;
};

class RaTexturedTMesh : public RaTMesh {
public:
    RaTexturedTMesh() : textureCoords(nullptr), coordCount_(0) {}
    RaTexturedTMesh(const RaTexturedTMesh& other);
    RaTexturedTMesh& operator=(const RaTexturedTMesh& other);
    ~RaTexturedTMesh();

    // A new coordinate array of one pair per vertex, from a plain array or
    // from an array's elements.
    void copyTextureCoords(const RaTextureCoords* coords);
    void setTextureCoords(const RtArray<RaTextureCoords>& coords);

    // The body of record t (after the letter), and the whole record.
    void read(std::istream& in);
    void write(std::ostream& out) const;

    // One pair per vertex, or null; owned.
    RaTextureCoords* textureCoords;

private:
    void replaceCoords(const RaTextureCoords* coords, int n);

    int coordCount_;  // pairs held, so that no copy reads past them
};

#endif
