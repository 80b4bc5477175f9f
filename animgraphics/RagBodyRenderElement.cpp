/*
 * Turns body elements into OpenGL draw calls, each in two forms: draw uses vertex normals and
 * drawAlt face normals. The single-element class hands both on to the element's immediate mode
 * drawing. Strips and polygon runs look up keys of vertex, texture coordinates and normal in a map
 * at build time and later draw from the index lists this gives; one missing key makes build fail.
 * Animated geometry instead copies the current vertex positions into an array it shares by pointer
 * before it draws. The indexed classes set no array pointers here, so those must be in place
 * before a draw.
 */
#include "animgraphics/RagBodyRenderElement.h"

#include <GL/gl.h>

#include <cmath>
#include <functional>

#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagTexturedPolygon.h"
#include "animgraphics/RagVertex.h"

namespace {

// A strict order over all floats: NaNs after every number.
bool floatLess(float a, float b)
{
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    return a < b;
}

// Two NaNs compare as 0, and so do 0.0 and -0.0, so such values lead to the same key.
int floatCompare(float a, float b) { return floatLess(a, b) ? -1 : floatLess(b, a) ? 1 : 0; }

bool lookUp(const RagRenderKeyMap& map, const RagRenderKey& key, int32_t& out)
{
    RagRenderKeyMap::const_iterator it = map.find(key);
    if (it == map.end())
        return false;
    out = it->second;
    return true;
}

}  // namespace

bool operator<(const RagRenderKey& a, const RagRenderKey& b)
{
    // The built-in < gives no guaranteed order for pointers to unrelated objects; std::less gives
    // the total order that a map needs.
    if (a.vertex != b.vertex)
        return std::less<const RagVertex*>()(a.vertex, b.vertex);
    // Keys without texture coordinates sort before keys with them, and their s and t are not
    // compared, so those values do not matter.
    if (a.hasTexCoord != b.hasTexCoord)
        return !a.hasTexCoord;
    if (a.hasTexCoord) {
        if (int c = floatCompare(a.s, b.s))
            return c < 0;
        if (int c = floatCompare(a.t, b.t))
            return c < 0;
    }
    if (int c = floatCompare(a.normal.x, b.normal.x))
        return c < 0;
    if (int c = floatCompare(a.normal.y, b.normal.y))
        return c < 0;
    return floatCompare(a.normal.z, b.normal.z) < 0;
}

// ---- Triangle lists ----

RagTriangleIndexList::RagTriangleIndexList(int triangleCount_)
    : triangleCount(triangleCount_ > 0 ? triangleCount_ : 0),
      indices(triangleCount > 0 ? new int32_t[3 * triangleCount] : nullptr),
      used(0),
      capacity(3 * triangleCount)
{
}

RagTriangleIndexList::RagTriangleIndexList(const RagTriangleIndexList& other)
    : triangleCount(other.triangleCount),
      indices(other.capacity > 0 ? new int32_t[other.capacity] : nullptr),
      used(other.used),
      capacity(other.capacity)
{
    // Entries from used on may not have been written yet, so they are zeroed instead of read from
    // the other list.
    for (int i = 0; i < capacity; ++i)
        indices[i] = i < used ? other.indices[i] : 0;
}

RagTriangleIndexList& RagTriangleIndexList::operator=(const RagTriangleIndexList& other)
{
    if (this != &other) {
        // The copy is complete before anything changes here; after the swaps its destructor frees
        // the old array.
        RagTriangleIndexList copy(other);
        std::swap(triangleCount, copy.triangleCount);
        std::swap(indices, copy.indices);
        std::swap(used, copy.used);
        std::swap(capacity, copy.capacity);
    }
    return *this;
}

RagTriangleIndexList::~RagTriangleIndexList() { delete[] indices; }

int32_t* RagTriangleIndexList::appendTriangle()
{
    // The three slots count as used at once, so the caller has to fill them. A full list gives
    // null: one made for 2 triangles holds 6 entries and refuses the third call.
    if (used + 3 > capacity)
        return nullptr;
    int32_t* out = indices + used;
    used += 3;
    return out;
}

void RagFanTriangulate(RtArray<RagFanTriangle>& out, const RtArray<int>& counts, const RtArray<int>& indices)
{
    out.freeAll();
    // Two passes over the same clamped counts: the triangles, then one
    // allocation for all of them.
    auto eachPolygon = [&](auto visit) {
        // first moves on by the clamped count even for polygons of fewer than three corners, which
        // keeps later polygons lined up with their indices. With counts 4 and 5 over 7 indices the
        // second count is cut to 3; a negative count takes none. Polygons left over when the
        // indices run out are not visited.
        int first = 0;
        for (int p = 0; p < counts.count && first < indices.count; ++p) {
            int n = counts[p];
            if (n < 0)
                n = 0;
            if (n > indices.count - first)
                n = indices.count - first;
            visit(p, first, n);
            first += n;
        }
    };
    int total = 0;
    eachPolygon([&](int, int, int n) { total += n > 2 ? n - 2 : 0; });
    if (total == 0)
        return;
    out.resizeStorage(total);
    int next = 0;
    eachPolygon([&](int p, int first, int n) {
        // The first corner is shared by the polygon's n - 2 triangles: with first = 0 and n = 4
        // they use index entries 0, 1, 2 and 0, 2, 3.
        for (int k = 1; k + 1 < n; ++k) {
            RagFanTriangle& t = out[next++];
            t.polygon = p;
            t.corners[0] = indices[first];
            t.corners[1] = indices[first + k];
            t.corners[2] = indices[first + k + 1];
        }
    });
}

bool RagPolygonIndexLists(RtArray<int>& counts, RtArray<int>& positions, const RagVertexPositionMap& where,
                          const RtArray<Rag_BodyElement*>& polygons)
{
    counts.freeAll();
    positions.freeAll();
    for (int p = 0; p < polygons.count; ++p) {
        const Rag_BodyElement* e = polygons[p];
        // This check is what makes the cast below valid. On failure the lists keep what was
        // gathered so far, so use them only after a true result.
        if (!e || (e->kind != Rag_BodyElement::Polygon && e->kind != Rag_BodyElement::TexturedPolygon))
            return false;
        const RagPolygon* polygon = static_cast<const RagPolygon*>(e);
        counts.append(polygon->vertexCount);
        for (int i = 0; i < polygon->vertexCount; ++i) {
            RagVertexPositionMap::const_iterator it = where.find(polygon->vertices[i]);
            if (it == where.end())
                return false;
            positions.append(it->second);
        }
    }
    return true;
}

// ---- The base ----

Rag_BodyRenderElement::Rag_BodyRenderElement(int kind_, bool transparent_)
    : signature(Signature), kind(kind_), transparent(transparent_)
{
}

Rag_BodyRenderElement::~Rag_BodyRenderElement() {}

// ---- One element ----

RagBasicRenderElement::RagBasicRenderElement(Rag_BodyElement* element_, bool transparent_)
    : Rag_BodyRenderElement(Basic, transparent_), element(element_)
{
}

bool RagBasicRenderElement::isTextured() const
{
    return element &&
           (element->kind == Rag_BodyElement::TexturedPolygon || element->kind == Rag_BodyElement::TexturedTMesh);
}

void RagBasicRenderElement::draw(bool bindMaterial)
{
    if (!element)
        return;
    // With bindMaterial false the material already current stays in force, so a caller can draw
    // several elements of one material in a row; drawAlt has no such choice and binds each time.
    if (bindMaterial)
        RagMakeCurrent(element->material);
    element->draw();
}

void RagBasicRenderElement::drawAlt()
{
    if (!element)
        return;
    RagMakeCurrent(element->material);
    element->drawFlat();
}

// ---- Strips ----

RagTMeshRenderElement::RagTMeshRenderElement(RagTMesh* mesh_, bool transparent_)
    : Rag_BodyRenderElement(TMesh, transparent_), mesh(mesh_), listA(nullptr), count(0), listB(nullptr)
{
}

// The lists start out null because the assignment in the body frees the old ones before it takes
// over the copies.
RagTMeshRenderElement::RagTMeshRenderElement(const RagTMeshRenderElement& other)
    : Rag_BodyRenderElement(other), mesh(other.mesh), listA(nullptr), count(0), listB(nullptr)
{
    *this = other;
}

RagTMeshRenderElement& RagTMeshRenderElement::operator=(const RagTMeshRenderElement& other)
{
    if (this == &other)
        return *this;
    // Both copies are filled before freeLists runs. count is the length of either list, and a
    // length of 0 goes with null lists.
    int32_t* a = other.count > 0 ? new int32_t[other.count] : nullptr;
    int32_t* b = other.count > 0 ? new int32_t[other.count] : nullptr;
    for (int i = 0; i < other.count; ++i) {
        a[i] = other.listA[i];
        b[i] = other.listB[i];
    }
    freeLists();
    kind = other.kind;
    transparent = other.transparent;
    mesh = other.mesh;
    listA = a;
    listB = b;
    count = other.count;
    return *this;
}

RagTMeshRenderElement::~RagTMeshRenderElement() { freeLists(); }

void RagTMeshRenderElement::freeLists()
{
    delete[] listA;
    delete[] listB;
    listA = listB = nullptr;
    count = 0;
}

bool RagTMeshRenderElement::isTextured() const { return mesh && mesh->kind == Rag_BodyElement::TexturedTMesh; }

bool RagTMeshRenderElement::build(const RagRenderKeyMap& map)
{
    freeLists();
    // A mesh without vertices is a success with nothing to draw; a missing mesh is a failure.
    if (!mesh || mesh->vertexCount <= 0)
        return mesh != nullptr;
    const int n = mesh->vertexCount;
    const RaTextureCoords* coords =
        isTextured() ? static_cast<const RagTexturedTMesh*>(mesh)->texCoords : nullptr;
    int32_t* a = new int32_t[n];
    int32_t* b = new int32_t[n];
    bool found = true;
    for (int i = 0; i < n && found; ++i) {
        const RagVertex* v = mesh->vertices[i];
        // The two keys share vertex and texture coordinates and differ in the normal: A takes the
        // vertex's own, B the face normal of the triangle ending at vertex i. Under GL flat
        // shading a strip triangle takes its colour from that same last vertex.
        RagRenderKey keyA = coords ? RagRenderKey(v, coords[i].s, coords[i].t, v->normal) : RagRenderKey(v, v->normal);
        RagRenderKey keyB = keyA;
        keyB.normal = mesh->faceNormals[i];
        found = lookUp(map, keyA, a[i]) && lookUp(map, keyB, b[i]);
    }
    // The loop stops at the first miss with later entries unset, so both arrays are dropped and
    // the element stays empty.
    if (!found) {
        delete[] a;
        delete[] b;
        return false;
    }
    listA = a;
    listB = b;
    count = n;
    return true;
}

void RagTMeshRenderElement::draw(bool bindMaterial)
{
    if (bindMaterial && mesh)
        RagMakeCurrent(mesh->material);
    // The list keeps the strip's order, so GL makes count - 2 triangles of it: 5 entries give 3.
    if (count > 0)
        glDrawElements(GL_TRIANGLE_STRIP, count, GL_UNSIGNED_INT, listA);
}

void RagTMeshRenderElement::drawAlt()
{
    if (mesh)
        RagMakeCurrent(mesh->material);
    if (count > 0)
        glDrawElements(GL_TRIANGLE_STRIP, count, GL_UNSIGNED_INT, listB);
}

// ---- Polygon runs ----

RagPolyGroupRenderElement::RagPolyGroupRenderElement(bool transparent_)
    : RagPolyGroupRenderElement(PolyGroup, transparent_)
{
}

RagPolyGroupRenderElement::RagPolyGroupRenderElement(int kind_, bool transparent_)
    : Rag_BodyRenderElement(kind_, transparent_), material(nullptr)
{
}

bool RagPolyGroupRenderElement::build(const RagRenderKeyMap& map, const RtArray<RagPolygon*>& run)
{
    return buildLists(map, run.data, run.count, false);
}

bool RagPolyGroupRenderElement::buildLists(const RagRenderKeyMap& map, RagPolygon* const* run, int runCount,
                                           bool textured)
{
    // One material serves the whole run, so its polygons must share the first one's. An empty run
    // leaves none.
    material = runCount > 0 && run[0] ? run[0]->material : nullptr;
    RtDArray<int> counts, entriesA, entriesB;
    int corners = 0;
    for (int p = 0; p < runCount; ++p)
        corners += run[p]->vertexCount;
    counts.resizeStorage(runCount);
    entriesA.resizeStorage(corners);
    entriesB.resizeStorage(corners);
    int next = 0;
    bool found = true;
    for (int p = 0; p < runCount && found; ++p) {
        const RagPolygon* polygon = run[p];
        // The cast holds only if every polygon of the run is textured, so textured must be true
        // for such runs alone. Without coordinates the plain key is used.
        const RaTextureCoords* coords =
            textured ? static_cast<const RagTexturedPolygon*>(polygon)->texCoords : nullptr;
        counts[p] = polygon->vertexCount;
        for (int i = 0; i < polygon->vertexCount && found; ++i) {
            const RagVertex* v = polygon->vertices[i];
            RagRenderKey key = coords ? RagRenderKey(v, coords[i].s, coords[i].t, v->normal) : RagRenderKey(v, v->normal);
            int32_t a = 0, b = 0;
            found = lookUp(map, key, a);
            // Only the normal changes for the second lookup, so the map must know each corner
            // under its vertex normal and under the polygon's normal.
            key.normal = polygon->normal;
            found = found && lookUp(map, key, b);
            entriesA[next] = a;
            entriesB[next] = b;
            ++next;
        }
    }
    if (!found) {
        trianglesA = RagTriangleIndexList();
        trianglesB = RagTriangleIndexList();
        return false;
    }
    RtDArray<RagFanTriangle> fanA, fanB;
    // Equal counts and equally long entry lists split both fans alike, so k can index the two
    // together below. A quad with A entries 10, 11, 12, 13 becomes 10, 11, 12 and 10, 12, 13, and
    // its B entries are cut along the same diagonal.
    RagFanTriangulate(fanA, counts, entriesA);
    RagFanTriangulate(fanB, counts, entriesB);
    trianglesA = RagTriangleIndexList(fanA.count);
    trianglesB = RagTriangleIndexList(fanB.count);
    for (int k = 0; k < fanA.count; ++k) {
        // The lists were sized from the fans just above, so there is room for every triangle and
        // no null comes back.
        int32_t* a = trianglesA.appendTriangle();
        int32_t* b = trianglesB.appendTriangle();
        for (int j = 0; j < 3; ++j) {
            a[j] = fanA[k].corners[j];
            b[j] = fanB[k].corners[j];
        }
    }
    return true;
}

void RagPolyGroupRenderElement::draw(bool bindMaterial)
{
    if (bindMaterial)
        RagMakeCurrent(material);
    if (trianglesA.used > 0)
        glDrawElements(GL_TRIANGLES, 3 * trianglesA.triangleCount, GL_UNSIGNED_INT, trianglesA.indices);
}

void RagPolyGroupRenderElement::drawAlt()
{
    RagMakeCurrent(material);
    if (trianglesB.used > 0)
        glDrawElements(GL_TRIANGLES, 3 * trianglesB.triangleCount, GL_UNSIGNED_INT, trianglesB.indices);
}

RagTPolyGroupRenderElement::RagTPolyGroupRenderElement(bool transparent_)
    : RagPolyGroupRenderElement(TPolyGroup, transparent_)
{
}

bool RagTPolyGroupRenderElement::build(const RagRenderKeyMap& map, const RtArray<RagTexturedPolygon*>& run)
{
    // An array of derived pointers cannot stand in for an array of base pointers, so they are
    // converted one by one; buildLists casts them back.
    RtDArray<RagPolygon*> plain;
    for (int i = 0; i < run.count; ++i)
        plain.append(run[i]);
    return buildLists(map, plain.data, plain.count, true);
}

// ---- Animated geometry ----

RagAnimatedGeoRenderElement::RagAnimatedGeoRenderElement(RagMaterial* material_, RtDArray<float>* positions_,
                                                         RtDArray<RagVertex*>* vertices_)
    : Rag_BodyRenderElement(AnimatedGeo, false),
      material(material_),
      positions(positions_),
      vertices(vertices_),
      start(0),
      skip(true)
{
}

bool RagAnimatedGeoRenderElement::build(RtDArray<float>& normals, const RtArray<Rag_BodyElement*>& polygons)
{
    if (!positions || !vertices)
        return false;
    const int a = vertices->count;
    RagVertexPositionMap where;
    for (int i = 0; i < a; ++i)
        where[(*vertices)[i]] = i;  // a vertex listed twice: its last position
    RtDArray<int> counts, listed;
    if (!RagPolygonIndexLists(counts, listed, where, polygons))
        return false;
    RtDArray<RagFanTriangle> fan;
    RagFanTriangulate(fan, counts, listed);
    const int t = fan.count;

    // The array holds a shared points with vertex normals, then three separate points per triangle
    // with the face normal. One quad has a = 4 and t = 2, hence 10 points and 30 floats; corner 2
    // of triangle 1 is point 4 + 3 + 2 = 9.
    positions->resizeStorage(3 * (a + 3 * t));
    normals.resizeStorage(3 * (a + 3 * t));
    for (int i = 0; i < a; ++i) {
        const RagVertex& v = *(*vertices)[i];
        float* p = positions->data + 3 * i;
        float* n = normals.data + 3 * i;
        p[0] = v.x, p[1] = v.y, p[2] = v.z;
        n[0] = v.normal.x, n[1] = v.normal.y, n[2] = v.normal.z;
    }
    triangles = RagTriangleIndexList(t);
    corners.freeAll();
    corners.resizeStorage(3 * t);
    for (int k = 0; k < t; ++k) {
        int32_t* tri = triangles.appendTriangle();
        // RagPolygonIndexLists has turned down other kinds, and the fan keeps each triangle's
        // polygon number, so index and cast both hold.
        const RtPoint& faceNormal = static_cast<const RagPolygon*>(polygons[fan[k].polygon])->normal;
        for (int j = 0; j < 3; ++j) {
            const int c = fan[k].corners[j];
            tri[j] = c;
            // Remembers which vertex each separate point copies, so that drawAlt can refresh it.
            corners[3 * k + j] = c;
            const RagVertex& v = *(*vertices)[c];
            float* p = positions->data + 3 * (a + 3 * k + j);
            float* n = normals.data + 3 * (a + 3 * k + j);
            p[0] = v.x, p[1] = v.y, p[2] = v.z;
            n[0] = faceNormal.x, n[1] = faceNormal.y, n[2] = faceNormal.z;
        }
    }
    // start is both the number of shared points and the index of the first separate one.
    start = a;
    skip = false;
    return true;
}

bool RagAnimatedGeoRenderElement::arraysFit() const
{
    // Both arrays are reached through pointers and may change size after build. Nothing is written
    // or drawn unless the vertex count is the same as then and positions still has room, 30 floats
    // for the quad above.
    return !skip && positions && vertices && vertices->count == start &&
           positions->count >= 3 * (start + 3 * triangles.triangleCount);
}

void RagAnimatedGeoRenderElement::draw(bool bindMaterial)
{
    if (bindMaterial)
        RagMakeCurrent(material);
    if (!arraysFit())
        return;
    // Refreshes only the shared points, so moved vertices show; the separate points wait for
    // drawAlt, and the normals stay as build wrote them.
    for (int i = 0; i < start; ++i) {
        const RagVertex& v = *(*vertices)[i];
        float* p = positions->data + 3 * i;
        p[0] = v.x, p[1] = v.y, p[2] = v.z;
    }
    if (triangles.triangleCount > 0)
        glDrawElements(GL_TRIANGLES, 3 * triangles.triangleCount, GL_UNSIGNED_INT, triangles.indices);
}

void RagAnimatedGeoRenderElement::drawAlt()
{
    RagMakeCurrent(material);
    if (!arraysFit())
        return;
    for (int k = 0; k < corners.count; ++k) {
        const RagVertex& v = *(*vertices)[corners[k]];
        float* p = positions->data + 3 * (start + k);
        p[0] = v.x, p[1] = v.y, p[2] = v.z;
    }
    // The separate points already lie in triangle order, so no indices are needed: with 4 shared
    // points and 2 triangles GL reads points 4 to 9.
    if (triangles.triangleCount > 0)
        glDrawArrays(GL_TRIANGLES, start, 3 * triangles.triangleCount);
}
