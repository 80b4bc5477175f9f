// Render elements: how a body draws its elements from client-side vertex,
// normal and texture-coordinate arrays. The arrays hold one entry per
// distinct (vertex, texture coordinate, normal) key, and the key map gives
// each key's entry. An indexed render element keeps two index lists: list A
// over entries carrying the vertex's own normal (the normal draw), list B
// over entries carrying the element's normal (the alternative draw).
//
// The body owns the arrays and the key map, creates the render elements and
// sets the client array pointers before it draws them.
#ifndef RAG_BODY_RENDER_ELEMENT_H
#define RAG_BODY_RENDER_ELEMENT_H

#include <cstdint>
#include <map>

#include "base/RtArray.h"
#include "base/RtPoint.h"

class RagMaterial;
class RagPolygon;
class RagTexturedPolygon;
class RagTMesh;
class RagVertex;
class Rag_BodyElement;

// A missing texture coordinate orders before a present one; NaNs order after
// every number and equal to each other, so that every key can be found.
struct RagRenderKey {
    const RagVertex* vertex;
    bool hasTexCoord;
    float s, t;
    RtPoint normal;

    RagRenderKey() : vertex(nullptr), hasTexCoord(false), s(0), t(0) {}
    RagRenderKey(const RagVertex* v, const RtPoint& n) : vertex(v), hasTexCoord(false), s(0), t(0), normal(n) {}
    RagRenderKey(const RagVertex* v, float s_, float t_, const RtPoint& n)
        : vertex(v), hasTexCoord(true), s(s_), t(t_), normal(n)
    {
    }
};
bool operator<(const RagRenderKey& a, const RagRenderKey& b);

// Key -> array entry.
typedef std::map<RagRenderKey, int> RagRenderKeyMap;

class RagTriangleIndexList {
public:
    explicit RagTriangleIndexList(int triangleCount = 0);
    RagTriangleIndexList(const RagTriangleIndexList& other);
    RagTriangleIndexList& operator=(const RagTriangleIndexList& other);
    ~RagTriangleIndexList();

    // The next three entries, or null when the list is full.
    int32_t* appendTriangle();

    int32_t triangleCount;
    int32_t* indices;  // owned, 3 x triangleCount
    int32_t used;
    int32_t capacity;
};

struct RagFanTriangle {
    int32_t polygon;  // position of the polygon in the input
    int32_t corners[3];
};

// counts[i] indices of polygon i follow each other in indices; a polygon
// i0, i1, ..., gives (i0, i1, i2), (i0, i2, i3), ... Polygons of fewer than
// three indices give none; counts beyond the indices are cut short.
void RagFanTriangulate(RtArray<RagFanTriangle>& out, const RtArray<int>& counts, const RtArray<int>& indices);

// Vertex -> its position in the body's vertex list.
typedef std::map<const RagVertex*, int> RagVertexPositionMap;

// Per polygon its vertex count, and the positions of all their vertices in
// order. False when an element is no polygon or a vertex has no position.
bool RagPolygonIndexLists(RtArray<int>& counts, RtArray<int>& positions, const RagVertexPositionMap& where,
                          const RtArray<Rag_BodyElement*>& polygons);

class Rag_BodyRenderElement {
public:
    enum : int64_t { Signature = 16749954 };
    enum Kind { Basic = 0, TMesh = 1, PolyGroup = 2, TPolyGroup = 3, AnimatedGeo = 4 };

    Rag_BodyRenderElement(int kind, bool transparent);
    Rag_BodyRenderElement(const Rag_BodyRenderElement&) = default;
    Rag_BodyRenderElement& operator=(const Rag_BodyRenderElement&) = default;
    virtual ~Rag_BodyRenderElement();

    // Whether the texture-coordinate array is needed.
    virtual bool isTextured() const = 0;
    // Whether the normal array is needed.
    virtual bool hasNormals() const = 0;
    // With bindMaterial the element's material is made current first.
    virtual void draw(bool bindMaterial) = 0;
    // Always makes the material current.
    virtual void drawAlt() = 0;

    int64_t signature;
    int32_t kind;
    bool transparent;
};

// One element drawn from its own vertices.
class RagBasicRenderElement : public Rag_BodyRenderElement {
public:
    RagBasicRenderElement(Rag_BodyElement* element, bool transparent);

    bool isTextured() const override;
    bool hasNormals() const override { return false; }
    void draw(bool bindMaterial) override;
    void drawAlt() override;

    Rag_BodyElement* element;  // not owned
};

class RagTMeshRenderElement : public Rag_BodyRenderElement {
public:
    RagTMeshRenderElement(RagTMesh* mesh, bool transparent);
    RagTMeshRenderElement(const RagTMeshRenderElement& other);
    RagTMeshRenderElement& operator=(const RagTMeshRenderElement& other);
    ~RagTMeshRenderElement() override;

    // One entry per strip vertex in each list. False, with empty lists, when
    // a key is not in the map.
    bool build(const RagRenderKeyMap& map);

    bool isTextured() const override;
    bool hasNormals() const override { return true; }
    void draw(bool bindMaterial) override;
    void drawAlt() override;

    RagTMesh* mesh;  // not owned
    int32_t* listA;  // owned
    int32_t count;
    int32_t* listB;  // owned

private:
    void freeLists();
};

class RagPolyGroupRenderElement : public Rag_BodyRenderElement {
public:
    explicit RagPolyGroupRenderElement(bool transparent);

    // A run of plain polygons, fanned into triangles; the material is the
    // first polygon's. False, with empty lists, when a key is not in the map.
    bool build(const RagRenderKeyMap& map, const RtArray<RagPolygon*>& run);

    bool isTextured() const override { return false; }
    bool hasNormals() const override { return true; }
    void draw(bool bindMaterial) override;
    void drawAlt() override;

    RagMaterial* material;  // not owned
    RagTriangleIndexList trianglesA;
    RagTriangleIndexList trianglesB;

protected:
    RagPolyGroupRenderElement(int kind, bool transparent);
    // textured: the polygons are textured polygons, keyed with their
    // coordinates.
    bool buildLists(const RagRenderKeyMap& map, RagPolygon* const* run, int runCount, bool textured);
};

class RagTPolyGroupRenderElement : public RagPolyGroupRenderElement {
public:
    explicit RagTPolyGroupRenderElement(bool transparent);

    bool build(const RagRenderKeyMap& map, const RtArray<RagTexturedPolygon*>& run);

    bool isTextured() const override { return true; }
};

// A body whose vertices all move with sliders: positions are copied from the
// vertices on every draw. The first entries of the body's arrays smooth-shade
// the polygons through an index list; entries from start on repeat every
// triangle corner with its polygon's normal for the alternative draw.
class RagAnimatedGeoRenderElement : public Rag_BodyRenderElement {
public:
    RagAnimatedGeoRenderElement(RagMaterial* material, RtDArray<float>* positions, RtDArray<RagVertex*>* vertices);
    RagAnimatedGeoRenderElement(const RagAnimatedGeoRenderElement&) = delete;
    RagAnimatedGeoRenderElement& operator=(const RagAnimatedGeoRenderElement&) = delete;

    // normals is the body's normal array; polygons are the body's. False,
    // and still unbuilt, when a polygon is no polygon or uses a vertex that
    // is not in the vertex list.
    bool build(RtDArray<float>& normals, const RtArray<Rag_BodyElement*>& polygons);

    bool isTextured() const override { return false; }
    bool hasNormals() const override { return true; }
    // Nothing is drawn before a build, or once the vertex list or the
    // position array no longer has the size the build gave them.
    void draw(bool bindMaterial) override;
    void drawAlt() override;

    RagMaterial* material;           // not owned
    RtDArray<float>* positions;      // the body's
    RtDArray<RagVertex*>* vertices;  // the body's
    RagTriangleIndexList triangles;
    int32_t start;
    bool skip;
    RtDArray<int> corners;

private:
    bool arraysFit() const;
};

#endif
