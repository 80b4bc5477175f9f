// The geometry elements of a drawable body: polygons, lines and triangle
// strips over vertices that the body owns and its elements share (welded by
// position through the body's vertex pool). Every element reports its extent,
// draws itself in immediate mode with vertex normals, with face normals or
// as an outline, and can turn its orientation round. The body keeps its
// elements behind Rag_BodyElement and tells them apart by kind.
#ifndef RAG_BODY_ELEMENT_H
#define RAG_BODY_ELEMENT_H

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtPoint.h"

class RagMaterial;
class RagSliderGroup;
class RagVertex;
class RaPolygon;
class RaTMesh;
class RaFlexiblePolygon;
class RtRedBlackTree;

class Rag_BodyElement {
public:
    enum : int64_t { Signature = 16749954 };
    // Codes 2 and 3 belong to no class.
    enum Kind {
        Polygon = 0,
        FlexiblePolygon = 1,
        TexturedPolygon = 4,
        TMesh = 5,
        TexturedTMesh = 6,
        Bone = 7,
        Line = 8,
    };

    explicit Rag_BodyElement(int kind);
    // Takes the other element's material.
    Rag_BodyElement(const Rag_BodyElement& other, int kind);
    Rag_BodyElement& operator=(const Rag_BodyElement&) = delete;
    virtual ~Rag_BodyElement();

    // Without vertices the minima are FLT_MAX and the maxima -FLT_MAX.
    virtual float minX() const = 0;
    virtual float maxX() const = 0;
    virtual float minY() const = 0;
    virtual float maxY() const = 0;
    virtual float minZ() const = 0;
    virtual float maxZ() const = 0;
    virtual bool hasVertexEffects() const = 0;
    virtual void draw() const = 0;
    virtual void drawFlat() const = 0;
    virtual void drawOutline() const = 0;
    virtual void drawUntextured() const { draw(); }
    virtual void reverse() = 0;

    bool isValid() const;
    // The vertex pointers of polygons and strips (plain and textured);
    // null for other kinds, count then untouched.
    RagVertex** vertexList(int& count) const;
    void remapFlex2Body(int oldId, int newId);

    int32_t kind;
    int64_t signature;
    RagMaterial* material;  // not owned; null: none
};

// The vertex stored in pool for fresh's position; fresh is inserted when the
// position is new and deleted when another vertex is returned.
RagVertex* RagWeldVertex(RtRedBlackTree& pool, RagVertex* fresh);

// Extent of positions along one axis (0 x, 1 y, 2 z); FLT_MAX or -FLT_MAX
// for no vertices.
float RagVertexMin(RagVertex* const* vertices, int count, int axis);
float RagVertexMax(RagVertex* const* vertices, int count, int axis);

class RagPolygon : public Rag_BodyElement {
public:
    RagPolygon();
    // Shares the other polygon's vertices.
    RagPolygon(const RagPolygon& other, int kind = Polygon);
    // Keeps this polygon's kind.
    RagPolygon& operator=(const RagPolygon& other);
    ~RagPolygon() override;

    // Welded vertices from the model polygon, then the normal. The caller
    // sets the material.
    void build(const RaPolygon& polygon, RtRedBlackTree& pool, const RtArray<RagSliderGroup*>& groups);
    // A vertex whose flexible index is negative first gets a flex effect of
    // weight 1.
    void buildFromFlexible(const RaFlexiblePolygon& polygon, RtRedBlackTree& pool,
                           const RtArray<RagSliderGroup*>& groups);
    void setVertices(const RtArray<RagVertex*>& list);
    void computeNormal();

    float minX() const override { return RagVertexMin(vertices, vertexCount, 0); }
    float maxX() const override { return RagVertexMax(vertices, vertexCount, 0); }
    float minY() const override { return RagVertexMin(vertices, vertexCount, 1); }
    float maxY() const override { return RagVertexMax(vertices, vertexCount, 1); }
    float minZ() const override { return RagVertexMin(vertices, vertexCount, 2); }
    float maxZ() const override { return RagVertexMax(vertices, vertexCount, 2); }
    bool hasVertexEffects() const override;
    void draw() const override;
    void drawFlat() const override;
    void drawOutline() const override;
    void reverse() override;

    RagVertex** vertices;  // the array is owned, the vertices are not
    int32_t vertexCount;
    RtPoint normal;
    int32_t sprite;  // drawn turned toward the viewer; textured polygons only

protected:
    void replaceVertices(RagVertex* const* list, int count);
};

class RagLine : public Rag_BodyElement {
public:
    RagLine();
    // Width back to 1.
    RagLine(const RagLine& other, int kind = Line);
    RagLine& operator=(const RagLine& other);
    ~RagLine() override;

    void setVertices(const RtArray<RagVertex*>& list);

    float minX() const override { return RagVertexMin(vertices, vertexCount, 0); }
    float maxX() const override { return RagVertexMax(vertices, vertexCount, 0); }
    float minY() const override { return RagVertexMin(vertices, vertexCount, 1); }
    float maxY() const override { return RagVertexMax(vertices, vertexCount, 1); }
    float minZ() const override { return RagVertexMin(vertices, vertexCount, 2); }
    float maxZ() const override { return RagVertexMax(vertices, vertexCount, 2); }
    bool hasVertexEffects() const override;
    void draw() const override;
    void drawFlat() const override;
    // A closed loop, so the outline joins the last vertex to the first.
    void drawOutline() const override;
    void reverse() override;

    RagVertex** vertices;  // owned array
    int32_t vertexCount;
    int32_t lineWidth;  // pixels
};

// A triangle strip. Face normal i (i >= 2) is that of the triangle ending
// at vertex i; entries 0 and 1 copy entry 2. A strip of fewer than three
// vertices has zero face normals.
class RagTMesh : public Rag_BodyElement {
public:
    RagTMesh();
    RagTMesh(const RagTMesh& other, int kind = TMesh);
    RagTMesh& operator=(const RagTMesh& other);
    ~RagTMesh() override;

    void build(const RaTMesh& mesh, RtRedBlackTree& pool, const RtArray<RagSliderGroup*>& groups);
    // swapFlags holds one flag per vertex; missing ones count as 0.
    void setVertices(const RtArray<RagVertex*>& list, const RtArray<int>& swapFlags);
    void computeFaceNormals();
    // One polygon per triangle of the strip, with its face normal.
    void splitIntoPolygons(RtArray<RagPolygon>& out) const;
    // Three vertex indices per triangle of the strip, in the order the
    // swap flags give them.
    void stripTriangles(RtArray<int>& corners) const;

    float minX() const override { return RagVertexMin(vertices, vertexCount, 0); }
    float maxX() const override { return RagVertexMax(vertices, vertexCount, 0); }
    float minY() const override { return RagVertexMin(vertices, vertexCount, 1); }
    float maxY() const override { return RagVertexMax(vertices, vertexCount, 1); }
    float minZ() const override { return RagVertexMin(vertices, vertexCount, 2); }
    float maxZ() const override { return RagVertexMax(vertices, vertexCount, 2); }
    bool hasVertexEffects() const override;
    // GL strips cannot swap: a strip with swaps is not drawn.
    void draw() const override;
    void drawFlat() const override;
    void drawOutline() const override { drawFlat(); }
    void reverse() override;

    RagVertex** vertices;  // owned array
    int32_t* swapFlags;    // owned, one per vertex
    int32_t hasSwaps;
    RtPoint* faceNormals;  // owned, one per vertex
    int32_t vertexCount;

protected:
    explicit RagTMesh(int kind);
    void replace(RagVertex* const* list, const int* flags, int flagCount, int count);
    void drawStrip(bool faceNormalsToo) const;
};

#endif
