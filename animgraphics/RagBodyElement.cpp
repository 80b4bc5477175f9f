/*
 * Builds, copies, reverses and draws the polygons, lines and triangle strips of a body, which hold
 * arrays of pointers to vertices. An element allocates and deletes its pointer array but not the
 * vertices, which building welds through a shared tree so that neighbouring elements can point at
 * the same one. A kind tag, not virtual dispatch, selects the cast where the base class needs an
 * element's vertices. Polygons and strips derive their face normals when their vertices are built
 * or set, so the flat draws depend on that having run, while copies take the normals over as they
 * are.
 */
#include "animgraphics/RagBodyElement.h"

#include <GL/gl.h>

#include <cfloat>

#include "animgraphics/RagBone.h"
#include "animgraphics/RagFlexiblePolygon.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagVertex.h"
#include "base/RtRedBlackTree.h"
#include "graphics/RgGl.h"
#include "model/RaFlexiblePolygon.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"

namespace {

// Adapts the typed vertex comparison to the untyped callback of the tree; both pointers must be
// RagVertex.
int comparePositions(const void* key, const void* item)
{
    return RagCompareVertexPositions(static_cast<const RagVertex*>(key), static_cast<const RagVertex*>(item));
}

// Axis 0 is x and 1 is y; any other value reads z.
float coordinate(const RagVertex& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

bool anyEffects(RagVertex* const* vertices, int count)
{
    for (int i = 0; i < count; ++i)
        if (vertices[i]->hasEffects())
            return true;
    return false;
}

void remapVertices(RagVertex* const* vertices, int count, int oldId, int newId)
{
    for (int i = 0; i < count; ++i)
        vertices[i]->remapFlex2Body(oldId, newId);
}

// Copies the pointers only, so both lists refer to the same vertices. An empty or negative count
// gives null, which the owners can pass to delete[] without a check.
RagVertex** copyPointers(RagVertex* const* list, int count)
{
    if (count <= 0)
        return nullptr;
    RagVertex** out = new RagVertex*[count];
    for (int i = 0; i < count; ++i)
        out[i] = list[i];
    return out;
}

// Swaps from both ends towards the middle. With n = 5 it swaps 0 with 4 and 1 with 3 and leaves 2
// in place; lists of none or one are unchanged.
void reversePointers(RagVertex** v, int n)
{
    for (int i = 0; i < n / 2; ++i) {
        RagVertex* t = v[i];
        v[i] = v[n - 1 - i];
        v[n - 1 - i] = t;
    }
}

void outlineLoop(RagVertex* const* vertices, int count)
{
    RagMaterial::applyColor(0xFFFFFF, 255);
    RgGlBeginLineLoop();
    // Each call passes the address of x for three floats, so x, y and z must stay adjacent and in
    // that order in RagVertex.
    for (int i = 0; i < count; ++i)
        RgGlVertex3fv(&vertices[i]->x);
    RgGlEndLineLoop();
}

}  // namespace

// ---------------------------------------------------------------------------

Rag_BodyElement::Rag_BodyElement(int kind_) : kind(kind_), signature(Signature), material(nullptr) {}

// The kind comes from the caller and not from other, so a copy can carry a different tag than its
// source. The material pointer is shared.
Rag_BodyElement::Rag_BodyElement(const Rag_BodyElement& other, int kind_)
    : kind(kind_), signature(Signature), material(other.material)
{
}

Rag_BodyElement::~Rag_BodyElement() {}

// An element without a material is valid; one with a material must point at an object that still
// carries the material tag.
bool Rag_BodyElement::isValid() const
{
    return signature == Signature && (!material || material->tag == RagMaterial::Tag);
}

// The static casts trust kind, so it must match the real class of the object. Kinds other than
// polygons and strips return null and leave count untouched, so callers should initialise it. The
// returned array still belongs to the element.
RagVertex** Rag_BodyElement::vertexList(int& count) const
{
    switch (kind) {
    case Polygon:
    case TexturedPolygon: {
        const RagPolygon* p = static_cast<const RagPolygon*>(this);
        count = p->vertexCount;
        return p->vertices;
    }
    case TMesh:
    case TexturedTMesh: {
        const RagTMesh* m = static_cast<const RagTMesh*>(this);
        count = m->vertexCount;
        return m->vertices;
    }
    default:
        return nullptr;
    }
}

// Changes the vertices themselves, not a copy, so the new id shows in other elements that share a
// welded vertex. A bone passes the change to its own vertices and then to its faces, which come
// back through this method by their own kinds.
void Rag_BodyElement::remapFlex2Body(int oldId, int newId)
{
    switch (kind) {
    case Polygon:
    case TexturedPolygon:
    case TMesh:
    case TexturedTMesh: {
        int n = 0;
        RagVertex** v = vertexList(n);
        remapVertices(v, n, oldId, newId);
        break;
    }
    case Line: {
        const RagLine* l = static_cast<const RagLine*>(this);
        remapVertices(l->vertices, l->vertexCount, oldId, newId);
        break;
    }
    case FlexiblePolygon: {
        const RagFlexiblePolygon* f = static_cast<const RagFlexiblePolygon*>(this);
        for (int i = 0; i < f->vertexCount; ++i)
            f->vertices[i]->remapFlex2Body(oldId, newId);
        break;
    }
    case Bone: {
        RagBone* b = static_cast<RagBone*>(this);
        for (int i = 0; i < b->vertices.count; ++i)
            b->vertices[i].remapFlex2Body(oldId, newId);
        for (int i = 0; i < b->faces.count; ++i)
            b->faces[i]->remapFlex2Body(oldId, newId);
        break;
    }
    default:
        break;
    }
}

// Takes ownership of fresh: either the tree keeps it or it is deleted here in favour of the equal
// vertex found. Callers must go on with the returned pointer only. Since equality is decided by
// the comparison alone, whatever else fresh held is dropped when a match exists.
RagVertex* RagWeldVertex(RtRedBlackTree& pool, RagVertex* fresh)
{
    RagVertex* found = static_cast<RagVertex*>(pool.findOrInsert(fresh, comparePositions));
    if (found != fresh)
        delete fresh;
    return found;
}

// An empty list gives FLT_MAX, and the matching maximum gives -FLT_MAX, so an empty range shows as
// minimum above maximum and does not disturb a running minimum.
float RagVertexMin(RagVertex* const* vertices, int count, int axis)
{
    float m = FLT_MAX;
    for (int i = 0; i < count; ++i) {
        float c = coordinate(*vertices[i], axis);
        if (c < m)
            m = c;
    }
    return m;
}

float RagVertexMax(RagVertex* const* vertices, int count, int axis)
{
    // Starts at -FLT_MAX because FLT_MIN is the smallest positive normal float and would hide
    // negative coordinates.
    float m = -FLT_MAX;
    for (int i = 0; i < count; ++i) {
        float c = coordinate(*vertices[i], axis);
        if (c > m)
            m = c;
    }
    return m;
}

// ---- Polygons ----

RagPolygon::RagPolygon() : Rag_BodyElement(Polygon), vertices(nullptr), vertexCount(0), sprite(0) {}

RagPolygon::RagPolygon(const RagPolygon& other, int kind_)
    : Rag_BodyElement(other, kind_),
      vertices(copyPointers(other.vertices, other.vertexCount)),
      vertexCount(other.vertexCount > 0 ? other.vertexCount : 0),
      normal(other.normal),
      sprite(other.sprite)
{
}

// Leaves kind as it is. The normal is copied after the vertices, since replaceVertices does not
// compute one.
RagPolygon& RagPolygon::operator=(const RagPolygon& other)
{
    if (this != &other) {
        material = other.material;
        replaceVertices(other.vertices, other.vertexCount);
        normal = other.normal;
        sprite = other.sprite;
    }
    return *this;
}

RagPolygon::~RagPolygon() { delete[] vertices; }

void RagPolygon::replaceVertices(RagVertex* const* list, int count)
{
    // Copied before the old array is deleted, so list may be the polygon's own array.
    RagVertex** fresh = copyPointers(list, count);
    delete[] vertices;
    vertices = fresh;
    vertexCount = count > 0 ? count : 0;
}

// Each corner is made afresh and then welded, so polygons built with the same pool share their
// common corners. The normal is computed last because it reads the new list.
void RagPolygon::build(const RaPolygon& polygon, RtRedBlackTree& pool, const RtArray<RagSliderGroup*>& groups)
{
    const int n = polygon.vertices.count;
    RagVertex** list = n > 0 ? new RagVertex*[n] : nullptr;
    for (int i = 0; i < n; ++i)
        list[i] = RagWeldVertex(pool, new RagVertex(polygon.vertices[i], groups));
    delete[] vertices;
    vertices = list;
    vertexCount = n;
    computeNormal();
}

void RagPolygon::buildFromFlexible(const RaFlexiblePolygon& polygon, RtRedBlackTree& pool,
                                   const RtArray<RagSliderGroup*>& groups)
{
    const int n = polygon.vertices.count;
    RagVertex** list = n > 0 ? new RagVertex*[n] : nullptr;
    for (int i = 0; i < n; ++i) {
        const RaFlexibleVertex& model = polygon.vertices[i];
        RagVertex* fresh = new RagVertex(model, groups);
        // The effect is added before welding, while the vertex is still private to this polygon;
        // afterwards the pointer may be one that other elements use.
        if (model.mode < 0)
            fresh->addEffect(new RagVertexFlexEffect(1.0f));
        list[i] = RagWeldVertex(pool, fresh);
    }
    delete[] vertices;
    vertices = list;
    vertexCount = n;
    computeNormal();
}

void RagPolygon::setVertices(const RtArray<RagVertex*>& list)
{
    replaceVertices(list.data, list.count);
    computeNormal();
}

void RagPolygon::computeNormal() { normal = RagPolygonNormal(vertices, vertexCount); }

bool RagPolygon::hasVertexEffects() const { return anyEffects(vertices, vertexCount); }

void RagPolygon::draw() const
{
    RgGlBeginPolygon();
    for (int i = 0; i < vertexCount; ++i) {
        RgGlNormal3fv(&vertices[i]->normal.x);
        RgGlVertex3fv(&vertices[i]->x);
    }
    RgGlEndPolygon();
}

// One normal is set before the vertices and GL keeps it current for the whole polygon, which gives
// the face a single shade.
void RagPolygon::drawFlat() const
{
    RgGlBeginPolygon();
    RgGlNormal3fv(&normal.x);
    for (int i = 0; i < vertexCount; ++i)
        RgGlVertex3fv(&vertices[i]->x);
    RgGlEndPolygon();
}

void RagPolygon::drawOutline() const { outlineLoop(vertices, vertexCount); }

// Reversing the order turns the winding round, so the face normal is negated to agree with it.
// Vertex normals stay as they are, since the vertices may be shared.
void RagPolygon::reverse()
{
    reversePointers(vertices, vertexCount);
    normal = -normal;
}

// ---- Lines ----

RagLine::RagLine() : Rag_BodyElement(Line), vertices(nullptr), vertexCount(0), lineWidth(1) {}

RagLine::RagLine(const RagLine& other, int kind_)
    : Rag_BodyElement(other, kind_),
      vertices(copyPointers(other.vertices, other.vertexCount)),
      vertexCount(other.vertexCount > 0 ? other.vertexCount : 0),
      lineWidth(1)
{
}

RagLine& RagLine::operator=(const RagLine& other)
{
    if (this != &other) {
        material = other.material;
        RtDArray<RagVertex*> list;
        for (int i = 0; i < other.vertexCount; ++i)
            list.append(other.vertices[i]);
        setVertices(list);
        lineWidth = other.lineWidth;
    }
    return *this;
}

RagLine::~RagLine() { delete[] vertices; }

// Copies the pointers before deleting the old array; the list stays with the caller.
void RagLine::setVertices(const RtArray<RagVertex*>& list)
{
    RagVertex** fresh = copyPointers(list.data, list.count);
    delete[] vertices;
    vertices = fresh;
    vertexCount = list.count;
}

bool RagLine::hasVertexEffects() const { return anyEffects(vertices, vertexCount); }

void RagLine::draw() const
{
    RgGlSetLineWidth(lineWidth);
    RgGlBeginLineStrip();
    for (int i = 0; i < vertexCount; ++i) {
        RgGlNormal3fv(&vertices[i]->normal.x);
        RgGlVertex3fv(&vertices[i]->x);
    }
    RgGlEndLineStrip();
}

// Sends positions only, so the line width and normal are whatever GL currently holds.
void RagLine::drawFlat() const
{
    RgGlBeginLineStrip();
    for (int i = 0; i < vertexCount; ++i)
        RgGlVertex3fv(&vertices[i]->x);
    RgGlEndLineStrip();
}

void RagLine::drawOutline() const { outlineLoop(vertices, vertexCount); }

void RagLine::reverse() { reversePointers(vertices, vertexCount); }

// ---- Triangle strips ----

RagTMesh::RagTMesh() : RagTMesh(TMesh) {}

RagTMesh::RagTMesh(int kind_)
    : Rag_BodyElement(kind_), vertices(nullptr), swapFlags(nullptr), hasSwaps(0), faceNormals(nullptr),
      vertexCount(0)
{
}

// Delegates first so that the three arrays are null when replace deletes the old ones. The normals
// are then copied, because replace allocates them without computing them.
RagTMesh::RagTMesh(const RagTMesh& other, int kind_) : RagTMesh(kind_)
{
    material = other.material;
    replace(other.vertices, other.swapFlags, other.vertexCount, other.vertexCount);
    for (int i = 0; i < vertexCount; ++i)
        faceNormals[i] = other.faceNormals[i];
}

RagTMesh& RagTMesh::operator=(const RagTMesh& other)
{
    if (this != &other) {
        material = other.material;
        replace(other.vertices, other.swapFlags, other.vertexCount, other.vertexCount);
        for (int i = 0; i < vertexCount; ++i)
            faceNormals[i] = other.faceNormals[i];
    }
    return *this;
}

RagTMesh::~RagTMesh()
{
    delete[] vertices;
    delete[] swapFlags;
    delete[] faceNormals;
}

// Keeps the vertices, flags and normals arrays at one common length. Missing flags become 0 and
// surplus ones are ignored: 5 vertices with 3 flags leave flags 3 and 4 at 0. Callers must fill
// faceNormals afterwards. The new arrays are complete before the old ones go, so the arguments may
// be the strip's own arrays.
void RagTMesh::replace(RagVertex* const* list, const int* flags, int flagCount, int count)
{
    if (count < 0)
        count = 0;
    RagVertex** v = copyPointers(list, count);
    int32_t* s = count > 0 ? new int32_t[count] : nullptr;
    RtPoint* f = count > 0 ? new RtPoint[count] : nullptr;
    hasSwaps = 0;
    for (int i = 0; i < count; ++i) {
        s[i] = i < flagCount ? flags[i] : 0;
        if (s[i] != 0)
            hasSwaps = 1;
    }
    delete[] vertices;
    delete[] swapFlags;
    delete[] faceNormals;
    vertices = v;
    swapFlags = s;
    faceNormals = f;
    vertexCount = count;
}

void RagTMesh::build(const RaTMesh& mesh, RtRedBlackTree& pool, const RtArray<RagSliderGroup*>& groups)
{
    const int n = mesh.vertices.count;
    RtDArray<RagVertex*> list;
    list.resizeStorage(n);
    for (int i = 0; i < n; ++i)
        list[i] = RagWeldVertex(pool, new RagVertex(mesh.vertices[i], groups));
    replace(list.data, mesh.swapFlags.data, mesh.swapFlags.count, n);
    computeFaceNormals();
}

void RagTMesh::setVertices(const RtArray<RagVertex*>& list, const RtArray<int>& flags)
{
    replace(list.data, flags.data, flags.count, list.count);
    computeFaceNormals();
}

// Writes three vertex indices for each triangle, 3 * (vertexCount - 2) in total, so 5 vertices
// give 9. Fewer than three vertices leave corners empty. Triangle k is the one completed by vertex
// k + 2.
void RagTMesh::stripTriangles(RtArray<int>& corners) const
{
    corners.freeAll();
    if (vertexCount < 3)
        return;
    corners.resizeStorage(3 * (vertexCount - 2));
    int slot[2] = {0, 1};
    int r = 0;
    // slot holds the two corners kept for the next triangle and r tells which of them the new
    // vertex replaces. Without swaps, 5 vertices give (0,1,2), (2,1,3), (2,3,4), the alternation
    // that keeps the winding constant. A flag does not alter the triangle its vertex completes,
    // only the one after: with flag 3 set, the last becomes (3,1,4). Flags 0 and 1 are not read
    // here.
    for (int i = 2; i < vertexCount; ++i) {
        if (swapFlags[i] != 0)
            r = 1 - r;
        int* c = corners.data + 3 * (i - 2);
        c[0] = slot[0];
        c[1] = slot[1];
        c[2] = i;
        slot[r] = i;
        r = 1 - r;
    }
}

void RagTMesh::computeFaceNormals()
{
    for (int i = 0; i < vertexCount; ++i)
        faceNormals[i] = RtPoint();
    RtDArray<int> corners;
    stripTriangles(corners);
    for (int k = 0; k < corners.count / 3; ++k) {
        const int* c = corners.data + 3 * k;
        // Stored at the index of the vertex that completes the triangle, where drawStrip sends it;
        // GL takes a strip triangle's flat-shaded colour from that same last vertex.
        faceNormals[k + 2] = RtTriangleNormal(*vertices[c[0]], *vertices[c[1]], *vertices[c[2]]);
    }
    // The first two vertices complete no triangle, so they take the normal of the first one.
    if (vertexCount >= 3)
        faceNormals[0] = faceNormals[1] = faceNormals[2];
}

// Appends to out without clearing it. Each polygon has its own pointer list but shares the strip's
// vertices and material.
void RagTMesh::splitIntoPolygons(RtArray<RagPolygon>& out) const
{
    RtDArray<int> corners;
    stripTriangles(corners);
    for (int k = 0; k < corners.count / 3; ++k) {
        const int* c = corners.data + 3 * k;
        RagVertex* three[3] = {vertices[c[0]], vertices[c[1]], vertices[c[2]]};
        RagPolygon p;
        p.material = material;
        RtDArray<RagVertex*> list;
        for (RagVertex* v : three)
            list.append(v);
        p.setVertices(list);
        // Must follow setVertices, which computes a normal of its own; this puts the strip's
        // stored one in its place.
        p.normal = faceNormals[k + 2];
        out.append(p);
    }
}

bool RagTMesh::hasVertexEffects() const { return anyEffects(vertices, vertexCount); }

// Either array is indexed by the strip vertex, so the face normal sent with vertex i is that of
// triangle i - 2.
void RagTMesh::drawStrip(bool faceNormalsToo) const
{
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < vertexCount; ++i) {
        glNormal3fv(faceNormalsToo ? &faceNormals[i].x : &vertices[i]->normal.x);
        glVertex3fv(&vertices[i]->x);
    }
    glEnd();
}

void RagTMesh::draw() const
{
    if (!hasSwaps)
        drawStrip(false);
}

void RagTMesh::drawFlat() const
{
    if (!hasSwaps)
        drawStrip(true);
}

void RagTMesh::reverse()
{
    if (vertexCount > 1) {
        reversePointers(vertices, vertexCount);
        for (int i = 0; i < vertexCount / 2; ++i) {
            int32_t t = swapFlags[i];
            swapFlags[i] = swapFlags[vertexCount - 1 - i];
            swapFlags[vertexCount - 1 - i] = t;
        }
    }
    for (int i = 0; i < vertexCount; ++i)
        faceNormals[i] = -faceNormals[i];
}
