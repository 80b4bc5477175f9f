/*
 * Keeps a model's bodies and their elements in two views that must agree: the model's vectors own
 * the bones, polygons, meshes and lines, while the lists in each body point at the same objects.
 * The bodies array is indexed by body id and may have null gaps. Adding copies the argument into
 * the vector and then enters the pointer in the body; removing takes it out of the body before the
 * element is deleted. Materials are tied to elements by id alone. A body added before its parent
 * stays unlinked until linkBodies rebuilds the tree from the parent ids.
 */
#include "model/RaModel.h"

#include <unordered_map>
#include <unordered_set>

#include "base/RtStatus.h"
#include "model/RaBone.h"
#include "model/RaFlexiblePolygon.h"
#include "model/RaLight.h"
#include "model/RaLine.h"
#include "model/RaMaterial.h"
#include "model/RaModelData.h"
#include "model/RaMuscle.h"
#include "model/RaOwnedList.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"

namespace {

// For owning vectors: body lists that hold the same pointers must be emptied or gone beforehand.
template <class T>
void deleteAll(std::vector<T*>& v)
{
    for (T* e : v)
        delete e;
    v.clear();
}

// The copy of every element, or null for a null slot.
template <class T>
void copyAll(std::vector<T*>& to, const std::vector<T*>& from)
{
    // Old pointers are overwritten without being deleted, so an owning vector has to be empty
    // here; operator= clears the model first.
    to.assign(from.size(), nullptr);
    for (size_t i = 0; i < from.size(); ++i)
        if (from[i])
            to[i] = new T(*from[i]);
}

// Null entries are appended as null, which keeps the positions of both lists alike.
template <class T>
void appendCopies(RtList<T*>& to, const RtList<T*>& from)
{
    for (RtDLListReadCursor c(from); c.isValid(); c.next()) {
        const T* e = RaListItem<T>(c);
        to.append(e ? new T(*e) : nullptr);
    }
}

// The element's material id when it is the old one.
template <class T>
void relabel(std::vector<T*>& v, const std::unordered_map<int, int>& ids)
{
    for (T* e : v) {
        if (!e)
            continue;
        // One lookup for each element, so a replaced id is not replaced again: with 5 to 3 and 3
        // to 2 in the map, an element with 5 ends at 3.
        auto it = ids.find(e->materialId);
        if (it != ids.end())
            e->materialId = it->second;
    }
}

template <class T>
void collectMaterialIds(const std::vector<T*>& v, std::unordered_set<int>& ids)
{
    for (const T* e : v)
        if (e)
            ids.insert(e->materialId);
}

// The same for the lists inside a body, which materialsOfBody reads instead of the model's
// vectors.
template <class T>
void collectMaterialIds(const RaBodyElementList<T>& list, std::unordered_set<int>& ids)
{
    for (const T* e : list)
        if (e)
            ids.insert(e->materialId);
}

// The elements of the body leave the vector for out, in order; the others
// keep their order and null slots go.
template <class T>
void takeOfBody(std::vector<T*>& from, std::vector<T*>& out, int bodyId)
{
    // Packs the vector in place; kept is at most i, so no unread entry is overwritten. For body
    // ids 2, 5, 2, 7 and bodyId 2, the vector is left with 5 and 7 and out gains the other two.
    size_t kept = 0;
    for (size_t i = 0; i < from.size(); ++i) {
        T* e = from[i];
        if (!e)
            continue;
        if (e->bodyId == bodyId)
            out.push_back(e);
        else
            from[kept++] = e;
    }
    from.resize(kept);
}

// Must skip the same elements as appendVertexPointers, since its sum sizes the array that one
// fills.
template <class T>
int verticesOf(const std::vector<T*>& v)
{
    int n = 0;
    for (const T* e : v)
        if (e)
            n += e->vertices.count;
    return n;
}

// The position at runs on from call to call, and out must already have room. The pointers aim into
// the elements' own vertex arrays, so they go stale when an element is deleted or its vertices are
// reallocated.
template <class T>
void appendVertexPointers(const std::vector<T*>& v, RtArray<RaVertex*>& out, int& at)
{
    for (T* e : v)
        if (e)
            for (int i = 0; i < e->vertices.count; ++i)
                out[at++] = &e->vertices[i];
}

// Given to removeElement as a function, so that the list is fetched after the body has been tested
// for null.
RaBodyElementList<RaPolygon>& polygonsOf(RaBody& b)
{
    return b.polygons;
}

RaBodyElementList<RaTexturedPolygon>& texturedPolygonsOf(RaBody& b)
{
    return b.texturedPolygons;
}

// The element at the position of the body's list leaves the body and the
// vector and is deleted. An element the indexer cannot place is left alone
// so that nothing is written through a bad index.
template <class T>
void removeElement(RaBody* body, int index, std::vector<T*>& all, RaElementIndexer<T>& indexer,
                   RaBodyElementList<T>& (*listOf)(RaBody&))
{
    if (!body)
        return;
    RaBodyElementList<T>& list = listOf(*body);
    if (index < 0 || index >= list.count)
        return;
    T* e = list[index];
    const int k = indexer.indexOf(e);
    // The indexer's answer is checked against the vector itself, which catches an index that is
    // out of range or out of date.
    if (k < 0 || size_t(k) >= all.size() || all[size_t(k)] != e)
        return;
    list.removeAt(index);
    indexer.elementRemoved(e);
    // The last element fills the gap, which avoids shifting the rest but changes the vector's
    // order: removing B from A, B, C, D leaves A, D, C. The indexer hears of the removal and of
    // the move so that its positions stay right. If the element is itself the last, nothing moves.
    const size_t last = all.size() - 1;
    if (size_t(k) < last) {
        all[size_t(k)] = all[last];
        indexer.elementMoved(all[size_t(k)], k);
    }
    all.pop_back();
    delete e;
}

}  // namespace

// ---------------------------------------------------------------------------

RaModel::RaModel()
    : signature(Signature),
      fileVersion(0.0f),
      combineVertexNormals(true),
      lengthUnit("INCHES"),
      lengthScale(1.0f),
      angleUnit("RADIANS"),
      angleScale(1.0f)
{
}

// The units are set here because the assignment, which copies the contents, leaves them alone.
RaModel::RaModel(const RaModel& other)
    : signature(Signature),
      fileVersion(0.0f),
      combineVertexNormals(other.combineVertexNormals),
      lengthUnit(other.lengthUnit),
      lengthScale(other.lengthScale),
      angleUnit(other.angleUnit),
      angleScale(other.angleScale)
{
    *this = other;
}

RaModel::~RaModel()
{
    clear();
}

void RaModel::clear()
{
    // The bodies go before the elements, so that no body is left holding pointers to deleted ones.
    // File version, units and the normals flag keep their values.
    for (int i = 0; i < bodies.count; ++i)
        delete bodies[i];
    bodies.freeAll();
    deleteAll(bones);
    RaDeleteOwned(lightingModels);
    RaDeleteOwned(lights);
    RaDeleteOwned(materials);
    deleteAll(tMeshes);
    deleteAll(texturedTMeshes);
    deleteAll(polygons);
    deleteAll(texturedPolygons);
    deleteAll(flexiblePolygons);
    deleteAll(lines);
    deleteAll(muscles);
    RaDeleteOwned(sliderGroups);
}

// Counting starts at slot 1, so body 0 is left out: slots 0 and 2 filled with slot 1 empty give 1.
int RaModel::bodyCount() const
{
    int n = 0;
    for (int i = 1; i < bodies.count; ++i)
        if (bodies[i])
            ++n;
    return n;
}

// Covers the same five kinds as collectVertexPointers, which relies on this sum. Vertices of
// flexible polygons and muscles are not counted.
int RaModel::vertexCount() const
{
    return verticesOf(polygons) + verticesOf(texturedPolygons) + verticesOf(tMeshes) + verticesOf(texturedTMeshes) +
           verticesOf(lines);
}

// An id out of range and an empty slot both give null, so callers need a single test for either.
RaBody* RaModel::bodyAt(int id) const
{
    return id >= 0 && id < bodies.count ? bodies[id] : nullptr;
}

// ---------------------------------------------------------------------------
// Bodies

RaBody* RaModel::findBody(const char* name) const
{
    // Searches in slot order, so among bodies of equal name the one in the lowest slot is
    // returned.
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i] && bodies[i]->name() == name)
            return bodies[i];
    return nullptr;
}

namespace {

// Depth first from the given bodies, children in order, without recursion:
// a chain of bodies may be as long as the file.
template <class F>
void walkDepthFirst(std::vector<const RaBodyObj*> stack, F f)
{
    // Children are pushed last to first, so the first is popped next: for body 1 with children 2
    // and 3, the order is 1, 2, all below 2, then 3. The links must be free of circles or the loop
    // would not end.
    while (!stack.empty()) {
        const RaBodyObj* b = stack.back();
        stack.pop_back();
        f(b);
        for (int i = b->numChildren() - 1; i >= 0; --i)
            stack.push_back(b->child(i));
    }
}

// In reverse order, because walkDepthFirst takes its next body from the back. A null body gives an
// empty stack.
std::vector<const RaBodyObj*> childrenOf(const RaBodyObj* b)
{
    std::vector<const RaBodyObj*> out;
    for (int i = b ? b->numChildren() - 1 : -1; i >= 0; --i)
        out.push_back(b->child(i));
    return out;
}

}  // namespace

// Starts from the children of body 0, so its own name is left out, as are those of bodies not
// linked below it.
void RaModel::bodyNames(std::set<RtStr>& names) const
{
    walkDepthFirst(childrenOf(bodyAt(0)), [&](const RaBodyObj* b) { names.insert(b->name()); });
}

void RaModel::leafBodies(RtList<RaBody*>& out) const
{
    if (!bodyAt(0))
        return;
    // Body 0 itself is appended when it has no children. The cast down to RaBody relies on the
    // tree being built from the RaBody objects that this class creates.
    walkDepthFirst({bodyAt(0)}, [&](const RaBodyObj* b) {
        if (b->numChildren() == 0)
            out.append(static_cast<RaBody*>(const_cast<RaBodyObj*>(b)));
    });
}

// Links to a parent that is already in the model; one added later does not pick up this child by
// itself. An id outside 0 to MaxBodyId gives null and adds nothing.
RaBody* RaModel::addBody(const RaBodyObj& node)
{
    if (node.id() < 0 || node.id() > MaxBodyId)
        return nullptr;
    RaBody* body = new RaBody(node);
    const int id = body->id();
    const int parentId = body->parentId();
    // Body 0 is the root and is not linked to a parent, whatever parent id it carries.
    if (id != 0 && parentId >= 0 && parentId < bodies.count) {
        RaBody* parent = bodies[parentId];
        body->setParent(parent);
        if (parent)
            parent->addChild(body);
    }
    // The slots in between become null: id 7 in an array of 3 makes it 8 long, with 3 to 6 empty.
    if (id >= bodies.count)
        bodies.resizeFill(id + 1, nullptr);
    bodies[id] = body;
    return body;
}

RaBody* RaModel::addBody(int id, int parentId, const char* name, const RtCoordSystem& matrix)
{
    RaBody node;
    node.setId(id);
    node.setParentId(parentId);
    node.setName(RtStr(name));
    node.setMatrix(matrix);
    return addBody(node);
}

RaBody* RaModel::addReferenceBody()
{
    // The parent id -1 names no slot, in keeping with its place as the root.
    return addBody(0, -1, "ReferenceSystemZero", RtCoordSystem());
}

RaBody* RaModel::addBodyWithGeometry(int id, int parentId, const char* name, const RtCoordSystem& matrix,
                                     int materialId, const Rt_GeoObj& object)
{
    RaBody* body = addBody(id, parentId, name, matrix);
    // The body stays in the model as it was added.
    if (RtGlobalStatus.newestIsError())
        return nullptr;
    const RtArray<RtTMeshData> meshes = object.transformedMeshData();
    // Collects the pointers for one call to the body; the meshes themselves belong to tMeshes.
    std::vector<RaTMesh*> copies;
    for (int m = 0; m < meshes.count; ++m) {
        RaTMesh mesh;
        mesh.setBodyId(id);
        mesh.materialId = materialId;
        const RtDArray<RtPoint>& points = meshes[m].points;
        mesh.vertices.resize(points.count);
        for (int i = 0; i < points.count; ++i)
            mesh.vertices[i].setPoint(points[i]);
        mesh.swapFlags = meshes[m].indices;
        RaTMesh* copy = new RaTMesh(mesh);
        copy->setBodyId(id);
        tMeshes.push_back(copy);
        copies.push_back(copy);
    }
    body->addTMeshes(copies);
    body->compact();
    return body;
}

// Slot 0 is kept even when empty, because n stops at 1. Of five slots with just 0 and 2 filled,
// three remain.
void RaModel::trimBodies()
{
    int n = bodies.count;
    while (n > 1 && !bodies[n - 1])
        --n;
    if (n < bodies.count)
        bodies.resizeStorage(n);
}

void RaModel::removeBody(RaBody* body)
{
    // Body 0 cannot be removed, nor can a body that is not the one registered under its id.
    if (!body || body->id() <= 0 || bodyAt(body->id()) != body)
        return;
    const int id = body->id();
    // Must run while the body is still in its slot, as removeBonesOfBody looks it up by id.
    removeBonesOfBody(id);
    RaBody* parent = body->parent();
    if (parent)
        parent->removeChild(body);
    // The children move up to the removed body's parent with both the id and the pointer, so their
    // subtrees stay attached: in the chain 1, 2, 3, removing 2 puts 3 directly under 1.
    for (int i = 0; i < body->numChildren(); ++i) {
        RaBody* child = body->child(i);
        child->setParentId(body->parentId());
        child->setParent(parent);
        if (parent)
            parent->addChild(child);
    }
    delete body;
    bodies[id] = nullptr;
    trimBodies();
}

// Does nothing for a null or unregistered body, for a new id outside 0 to MaxBodyId, or when
// another body holds that id. The body id is stored as a number in the elements too, which is why
// the vectors below are gone through.
void RaModel::changeBodyId(RaBody* body, int newId)
{
    if (!body || newId < 0 || newId > MaxBodyId || bodyAt(body->id()) != body ||
        (bodyAt(newId) && bodyAt(newId) != body))
        return;
    const int oldId = body->id();
    body->setId(newId);
    for (RaPolygon* p : polygons)
        if (p)
            p->replaceBodyId(oldId, newId);
    for (RaTexturedPolygon* p : texturedPolygons)
        if (p)
            p->replaceBodyId(oldId, newId);
    for (RaBone* b : bones)
        if (b && b->bodyId == oldId)
            b->bodyId = newId;
    for (RaFlexiblePolygon* p : flexiblePolygons)
        if (p && p->bodyId == oldId)
            p->bodyId = newId;
    for (RaTMesh* m : tMeshes)
        if (m)
            m->replaceBodyId(oldId, newId);
    for (RaTexturedTMesh* m : texturedTMeshes)
        if (m)
            m->replaceBodyId(oldId, newId);
    for (RaMuscle* m : muscles)
        if (m && m->usesBody(oldId))
            m->replaceBodyId(oldId, newId);
    // Emptied before the new slot is filled: when both ids are equal, the other order would leave
    // the body without a slot.
    bodies[oldId] = nullptr;
    if (newId >= bodies.count)
        bodies.resizeFill(newId + 1, nullptr);
    bodies[newId] = body;
    // Moving the body out of the last slot to a lower one leaves empty slots at the end.
    trimBodies();
}

void RaModel::changeBodyId(int oldId, int newId)
{
    // An unknown old id gives a null body, which the other overload ignores.
    changeBodyId(bodyAt(oldId), newId);
}

void RaModel::swapBodyIds(int idA, int idB)
{
    RaBody* a = bodyAt(idA);
    RaBody* b = bodyAt(idB);
    if (!a || !b)
        return;
    a->setId(idB);
    b->setId(idA);
    bodies[idB] = a;
    bodies[idA] = b;
}

// Tells for each body whether its parent ids lead to an end, which is body 0, an id out of range
// or an empty slot. A walk stops at the first body already judged, so each body is stepped through
// once and long chains stay cheap.
std::vector<bool> RaModel::parentChainsEnd() const
{
    // 0 not yet seen, 1 on the walk in progress, 2 ends, 3 runs in a circle.
    std::vector<char> state(size_t(bodies.count), 0);
    std::vector<int> path;
    for (int start = 0; start < bodies.count; ++start) {
        int id = start;
        while (bodyAt(id) && state[size_t(id)] == 0) {
            state[size_t(id)] = 1;
            path.push_back(id);
            // At body 0 the walk is ended by -1, so the parent id stored there does not matter.
            id = bodies[id]->id() == 0 ? -1 : bodies[id]->parentId();
        }
        // A stop at state 1 has closed a circle, and one at state 3 has run into an earlier
        // circle; either marks the whole path 3, including bodies that merely lead there. With
        // parents 1 to 0, 2 to 3, 3 to 2 and 4 to 2, body 1 ends while 2, 3 and 4 do not.
        const char result = !bodyAt(id) || state[size_t(id)] == 2 ? 2 : 3;
        for (int p : path)
            state[size_t(p)] = result;
        path.clear();
    }
    std::vector<bool> ends(state.size());
    // Empty slots keep state 0 and so come out false; linkBodies does not ask about them.
    for (size_t i = 0; i < state.size(); ++i)
        ends[i] = state[i] == 2;
    return ends;
}

// Rebuilds the tree from the parent ids, whatever order the bodies were added in. A body whose
// chain runs in a circle gets no parent, which keeps the walks over children finite.
void RaModel::linkBodies()
{
    const std::vector<bool> ends = parentChainsEnd();
    // All child lists are emptied before the first child is added, or children linked earlier
    // would be listed twice.
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i])
            bodies[i]->clearChildren();
    for (int i = 1; i < bodies.count; ++i)
        if (RaBody* b = bodies[i])
            b->setParent(ends[size_t(i)] ? bodyAt(b->parentId()) : nullptr);
    // Goes up by slot, so the children of a body are added in the order of their ids.
    for (int i = 1; i < bodies.count; ++i)
        if (RaBody* b = bodies[i])
            if (RaBody* parent = b->parent())
                parent->addChild(b);
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i])
            bodies[i]->compact();
}

// ---------------------------------------------------------------------------
// Materials

RaMaterial* RaModel::findMaterialById(int id) const
{
    // The first in list order wins when several materials have the id.
    for (RtDLListReadCursor c(materials); c.isValid(); c.next())
        if (RaMaterial* m = RaListItem<RaMaterial>(c))
            if (m->id == id)
                return m;
    return nullptr;
}

RaMaterial* RaModel::findMaterial(const char* name) const
{
    for (RtDLListReadCursor c(materials); c.isValid(); c.next())
        if (RaMaterial* m = RaListItem<RaMaterial>(c))
            if (m->name == name)
                return m;
    return nullptr;
}

// A result of 0 means no match, and a matching material whose own id is 0 gives the same.
int RaModel::matchingMaterialId(const RaMaterial& material, bool compareTextures) const
{
    const RaMaterial* m = RaFindMatchingMaterial(materials, material, compareTextures);
    return m ? m->id : 0;
}

int RaModel::highestMaterialId() const
{
    // Starting from 0 makes the result 0 for an empty list or one with just negative ids.
    int highest = 0;
    for (RtDLListReadCursor c(materials); c.isValid(); c.next())
        if (const RaMaterial* m = RaListItem<RaMaterial>(c))
            if (m->id > highest)
                highest = m->id;
    return highest;
}

// Gives the smallest free id from 1 up: ids 1, 2 and 4 give 3, while 1, 2 and 3 give 4. The ids
// are put in a set first, so that the search does not walk the list for each candidate.
int RaModel::unusedMaterialId() const
{
    std::unordered_set<int> taken;
    for (RtDLListReadCursor c(materials); c.isValid(); c.next())
        if (const RaMaterial* m = RaListItem<RaMaterial>(c))
            taken.insert(m->id);
    const int highest = highestMaterialId();
    for (int i = 1; i <= highest; ++i)
        if (!taken.count(i))
            return i;
    return highest + 1;
}

// The model owns the copy. Id and name are not compared with those in the list, so a caller that
// needs them unique has to choose free ones first.
RaMaterial* RaModel::addMaterial(const RaMaterial& material)
{
    RaMaterial* copy = new RaMaterial(material);
    materials.append(copy);
    return copy;
}

void RaModel::addDefaultMaterial(int id)
{
    RaMaterial m;
    m.makeDefault(id);
    addMaterial(m);
}

void RaModel::addBoneMaterial(int id)
{
    RaMaterial m;
    m.makeBoneMaterial(id);
    addMaterial(m);
}

// The strings are newly allocated and left to the caller to delete. A file used by several
// textures is listed once for each.
void RaModel::textureFileNames(RtList<RtStr*>& out) const
{
    for (RtDLListReadCursor c(materials); c.isValid(); c.next())
        if (const RaMaterial* m = RaListItem<RaMaterial>(c))
            for (int i = 0; i < m->textures.count; ++i)
                out.append(new RtStr(m->textures[i].fileName));
}

// Either list may be null when that half is not wanted. Both receive the model's own pointers, not
// copies, and materials with the same id end up on the same side.
void RaModel::sortMaterials(RtList<RaMaterial*>* used, RtList<RaMaterial*>* unused) const
{
    // Each kind of element with a material id has to be gathered here: for one left out,
    // removeUnusedMaterials would delete materials that are still in use.
    std::unordered_set<int> ids;
    collectMaterialIds(polygons, ids);
    collectMaterialIds(bones, ids);
    collectMaterialIds(texturedPolygons, ids);
    collectMaterialIds(flexiblePolygons, ids);
    collectMaterialIds(muscles, ids);
    collectMaterialIds(tMeshes, ids);
    collectMaterialIds(texturedTMeshes, ids);
    collectMaterialIds(lines, ids);
    for (RtDLListReadCursor c(materials); c.isValid(); c.next()) {
        RaMaterial* m = RaListItem<RaMaterial>(c);
        if (!m)
            continue;
        RtList<RaMaterial*>* to = ids.count(m->id) ? used : unused;
        if (to)
            to->append(m);
    }
}

void RaModel::usedMaterials(RtList<RaMaterial*>& out) const
{
    sortMaterials(&out, nullptr);
}

void RaModel::unusedMaterials(RtList<RaMaterial*>& out) const
{
    sortMaterials(nullptr, &out);
}

// Reads the lists of the body rather than the model's vectors. Muscles are not considered, and an
// unknown body leaves out unchanged.
void RaModel::materialsOfBody(RtList<RaMaterial*>& out, int bodyId) const
{
    const RaBody* body = bodyAt(bodyId);
    if (!body)
        return;
    std::unordered_set<int> ids;
    collectMaterialIds(body->polygons, ids);
    collectMaterialIds(body->bones, ids);
    collectMaterialIds(body->texturedPolygons, ids);
    collectMaterialIds(body->flexiblePolygons, ids);
    collectMaterialIds(body->tMeshes, ids);
    collectMaterialIds(body->texturedTMeshes, ids);
    collectMaterialIds(body->lines, ids);
    for (RtDLListReadCursor c(materials); c.isValid(); c.next())
        if (RaMaterial* m = RaListItem<RaMaterial>(c))
            if (ids.count(m->id))
                out.append(m);
}

void RaModel::removeUnusedMaterials(bool renumber)
{
    RtList<RaMaterial*> unused;
    unusedMaterials(unused);
    // With nothing unused the method ends here, so no renumbering takes place even when it was
    // asked for.
    if (unused.isEmpty())
        return;
    // A set of pointers lets the loop below remove them all in a single pass over the list.
    std::unordered_set<const RaMaterial*> doomed;
    for (RtDLListReadCursor c(unused); c.isValid(); c.next())
        doomed.insert(RaListItem<RaMaterial>(c));
    unused.deleteAll();
    for (RtDLListCursor c(materials); c.isValid(); c.next()) {
        RaMaterial* m = RaListItem<RaMaterial>(c);
        if (doomed.count(m)) {
            delete m;
            // The list keeps each pointer in an allocation of its own, which has to be freed
            // besides the material.
            delete static_cast<RaMaterial**>(c.remove());
        }
    }
    if (!renumber)
        return;
    // Each element follows the first material that had its id; the new ids
    // are all smaller than the old ones they replace, so one pass over the
    // elements does what a pass per material would.
    std::unordered_map<int, int> newIds;
    // Position in the list, counted from 1: ids 2, 5 and 9 in that order become 1, 2 and 3.
    int i = 1;
    for (RtDLListReadCursor c(materials); c.isValid(); c.next(), ++i) {
        RaMaterial* m = RaListItem<RaMaterial>(c);
        if (m && m->id > i) {
            newIds.emplace(m->id, i);
            m->id = i;
        }
    }
    // Runs over the same eight vectors that sortMaterials reads; a kind missed here would keep
    // pointing at the old ids.
    relabel(polygons, newIds);
    relabel(bones, newIds);
    relabel(texturedPolygons, newIds);
    relabel(flexiblePolygons, newIds);
    relabel(muscles, newIds);
    relabel(tMeshes, newIds);
    relabel(texturedTMeshes, newIds);
    relabel(lines, newIds);
}

// ---------------------------------------------------------------------------
// Lights

void RaModel::addLightingModel(const RaLightingModel& model)
{
    lightingModels.append(new RaLightingModel(model));
}

void RaModel::addLight(const RaLight& light)
{
    lights.append(new RaLight(light));
}

void RaModel::deleteLights()
{
    RaDeleteOwned(lights);
}

// ---------------------------------------------------------------------------
// Elements

void RaModel::addBone(const RaBone& bone)
{
    // A bone whose body does not exist is dropped without an error, so bodies have to be added
    // before their bones.
    RaBody* body = bodyAt(bone.bodyId);
    if (!body)
        return;
    RaBone* copy = new RaBone(bone);
    bones.push_back(copy);
    body->addBone(copy);
}

namespace {

// The vector owns the copy, and the body's list refers to it. The copy keeps the body id that the
// element came with, so the caller sets it beforehand; addMany sets it by itself.
template <class T>
T* addOne(RaBody* body, std::vector<T*>& all, RaBodyElementList<T>& list, const T& element)
{
    T* copy = new T(element);
    all.push_back(copy);
    list.add(copy);
    body->compact();
    return copy;
}

// The given elements stay with the caller and must not be null. The list takes the copies in one
// call and the body is compacted once for the whole batch rather than after each element.
template <class T>
void addMany(RaBody* body, int bodyId, std::vector<T*>& all, RaBodyElementList<T>& list,
             const std::vector<T*>& elements)
{
    std::vector<T*> copies;
    copies.reserve(elements.size());
    for (const T* e : elements) {
        T* copy = new T(*e);
        copy->setBodyId(bodyId);
        all.push_back(copy);
        copies.push_back(copy);
    }
    list.add(copies);
    body->compact();
}

}  // namespace

// Returns the model's own copy, or null when the body does not exist; the model keeps ownership.
RaPolygon* RaModel::addPolygon(int bodyId, const RaPolygon& polygon)
{
    RaBody* body = bodyAt(bodyId);
    return body ? addOne(body, polygons, body->polygons, polygon) : nullptr;
}

RaTexturedPolygon* RaModel::addTexturedPolygon(int bodyId, const RaTexturedPolygon& polygon)
{
    RaBody* body = bodyAt(bodyId);
    return body ? addOne(body, texturedPolygons, body->texturedPolygons, polygon) : nullptr;
}

RaTMesh* RaModel::addTMesh(int bodyId, const RaTMesh& mesh)
{
    RaBody* body = bodyAt(bodyId);
    return body ? addOne(body, tMeshes, body->tMeshes, mesh) : nullptr;
}

RaTexturedTMesh* RaModel::addTexturedTMesh(int bodyId, const RaTexturedTMesh& mesh)
{
    RaBody* body = bodyAt(bodyId);
    return body ? addOne(body, texturedTMeshes, body->texturedTMeshes, mesh) : nullptr;
}

RaLine* RaModel::addLine(int bodyId, const RaLine& line)
{
    RaBody* body = bodyAt(bodyId);
    return body ? addOne(body, lines, body->lines, line) : nullptr;
}

// For an unknown body nothing is added and nothing reported.
void RaModel::addPolygons(int bodyId, const std::vector<RaPolygon*>& v)
{
    if (RaBody* body = bodyAt(bodyId))
        addMany(body, bodyId, polygons, body->polygons, v);
}

void RaModel::addTexturedPolygons(int bodyId, const std::vector<RaTexturedPolygon*>& v)
{
    if (RaBody* body = bodyAt(bodyId))
        addMany(body, bodyId, texturedPolygons, body->texturedPolygons, v);
}

void RaModel::addTMeshes(int bodyId, const std::vector<RaTMesh*>& v)
{
    if (RaBody* body = bodyAt(bodyId))
        addMany(body, bodyId, tMeshes, body->tMeshes, v);
}

void RaModel::addTexturedTMeshes(int bodyId, const std::vector<RaTexturedTMesh*>& v)
{
    if (RaBody* body = bodyAt(bodyId))
        addMany(body, bodyId, texturedTMeshes, body->texturedTMeshes, v);
}

// Suits a series of removals: the caller keeps one indexer, and removeElement tells it about each
// change in the vector.
void RaModel::removePolygon(int bodyId, int index, RaElementIndexer<RaPolygon>& indexer)
{
    removeElement(bodyAt(bodyId), index, polygons, indexer, polygonsOf);
}

void RaModel::removePolygon(int bodyId, int index)
{
    // Made for this one call, over the vector that the element is removed from.
    RaElementSearchIndexer<RaPolygon> indexer(polygons);
    removePolygon(bodyId, index, indexer);
}

void RaModel::removeTexturedPolygon(int bodyId, int index, RaElementIndexer<RaTexturedPolygon>& indexer)
{
    removeElement(bodyAt(bodyId), index, texturedPolygons, indexer, texturedPolygonsOf);
}

void RaModel::removeTexturedPolygon(int bodyId, int index)
{
    RaElementSearchIndexer<RaTexturedPolygon> indexer(texturedPolygons);
    removeTexturedPolygon(bodyId, index, indexer);
}

void RaModel::deleteGeometry()
{
    // The bodies drop their pointers first, since the elements behind them are deleted afterwards.
    // Lines, bones and muscles stay.
    for (int i = 0; i < bodies.count; ++i) {
        if (RaBody* b = bodies[i]) {
            b->clearPolygons();
            b->clearTexturedPolygons();
            b->clearFlexiblePolygons();
            b->clearTMeshes();
            b->clearTexturedTMeshes();
        }
    }
    deleteAll(polygons);
    deleteAll(texturedPolygons);
    deleteAll(flexiblePolygons);
    deleteAll(tMeshes);
    deleteAll(texturedTMeshes);
}

void RaModel::deleteBones()
{
    // The same order as for the geometry: the lists in the bodies are emptied before the bones are
    // deleted.
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i])
            bodies[i]->clearBones();
    deleteAll(bones);
}

// ---------------------------------------------------------------------------
// The elements of one body

void RaModel::takePolygonsOfBody(std::vector<RaPolygon*>& out, int bodyId)
{
    // The caller becomes the owner of what is appended to out. The body's own list is not touched
    // and still holds the pointers, so it has to be cleared or replaced by the caller; this goes
    // for the other take methods too.
    takeOfBody(polygons, out, bodyId);
}

void RaModel::takeTexturedPolygonsOfBody(std::vector<RaTexturedPolygon*>& out, int bodyId)
{
    takeOfBody(texturedPolygons, out, bodyId);
}

void RaModel::takeFlexiblePolygonsOfBody(std::vector<RaFlexiblePolygon*>& out, int bodyId)
{
    takeOfBody(flexiblePolygons, out, bodyId);
}

void RaModel::takeTMeshesOfBody(std::vector<RaTMesh*>& out, int bodyId)
{
    takeOfBody(tMeshes, out, bodyId);
}

void RaModel::takeTexturedTMeshesOfBody(std::vector<RaTexturedTMesh*>& out, int bodyId)
{
    takeOfBody(texturedTMeshes, out, bodyId);
}

void RaModel::takeBonesOfBody(std::vector<RaBone*>& out, int bodyId)
{
    takeOfBody(bones, out, bodyId);
}

namespace {

// The body's list is cleared before the elements are deleted. Which elements go is decided by
// their stored body id, not by what the list held.
template <class T>
void removeOfBody(RaBody* body, RaBodyElementList<T>& list, std::vector<T*>& all)
{
    list.clear();
    std::vector<T*> taken;
    takeOfBody(all, taken, body->id());
    deleteAll(taken);
}

// The vector becomes the owner of the copies and the body's list gets the same pointers. Body ids
// are taken over as they are, so they must be right in the elements given, and none of these may
// be null.
template <class T>
void setOfBody(RaBody* body, RaBodyElementList<T>& list, std::vector<T*>& all, const std::vector<T*>& elements)
{
    std::vector<T*> copies;
    copies.reserve(elements.size());
    for (const T* e : elements) {
        copies.push_back(new T(*e));
        all.push_back(copies.back());
    }
    list.set(copies);
    body->compact();
}

}  // namespace

void RaModel::removePolygonsOfBody(int bodyId)
{
    if (RaBody* b = bodyAt(bodyId))
        removeOfBody(b, b->polygons, polygons);
}

void RaModel::removeTexturedPolygonsOfBody(int bodyId)
{
    if (RaBody* b = bodyAt(bodyId))
        removeOfBody(b, b->texturedPolygons, texturedPolygons);
}

void RaModel::removeFlexiblePolygonsOfBody(int bodyId)
{
    if (RaBody* b = bodyAt(bodyId))
        removeOfBody(b, b->flexiblePolygons, flexiblePolygons);
}

// As with the other remove methods here, an unknown body id changes nothing.
void RaModel::removeTMeshesOfBody(int bodyId)
{
    if (RaBody* b = bodyAt(bodyId))
        removeOfBody(b, b->tMeshes, tMeshes);
}

void RaModel::removeTexturedTMeshesOfBody(int bodyId)
{
    if (RaBody* b = bodyAt(bodyId))
        removeOfBody(b, b->texturedTMeshes, texturedTMeshes);
}

void RaModel::removeBonesOfBody(int bodyId)
{
    if (RaBody* b = bodyAt(bodyId))
        removeOfBody(b, b->bones, bones);
}

// The vector v remains the caller's, as copies of its elements are stored.
void RaModel::setPolygonsOfBody(int bodyId, const std::vector<RaPolygon*>& v)
{
    if (RaBody* b = bodyAt(bodyId))
        setOfBody(b, b->polygons, polygons, v);
}

void RaModel::setTexturedPolygonsOfBody(int bodyId, const std::vector<RaTexturedPolygon*>& v)
{
    if (RaBody* b = bodyAt(bodyId))
        setOfBody(b, b->texturedPolygons, texturedPolygons, v);
}

void RaModel::setFlexiblePolygonsOfBody(int bodyId, const std::vector<RaFlexiblePolygon*>& v)
{
    if (RaBody* b = bodyAt(bodyId))
        setOfBody(b, b->flexiblePolygons, flexiblePolygons, v);
}

void RaModel::collectVertexPointers(RtArray<RaVertex*>& out) const
{
    // Sized once by vertexCount; the five calls below must cover exactly the kinds counted there,
    // or slots would be left unset or written past the end. The order is by kind, not by body.
    out.resizeStorage(vertexCount());
    int at = 0;
    appendVertexPointers(polygons, out, at);
    appendVertexPointers(texturedPolygons, out, at);
    appendVertexPointers(tMeshes, out, at);
    appendVertexPointers(texturedTMeshes, out, at);
    appendVertexPointers(lines, out, at);
}

// ---------------------------------------------------------------------------
// Slider groups

RaMDSliderGroup* RaModel::findSliderGroup(const RtStr& name) const
{
    for (RtDLListReadCursor c(sliderGroups); c.isValid(); c.next())
        if (RaMDSliderGroup* g = RaListItem<RaMDSliderGroup>(c))
            if (g->name == name)
                return g;
    return nullptr;
}

// Removes the first group of that name and leaves the rest of the list alone.
void RaModel::removeSliderGroup(const RtStr& name)
{
    for (RtDLListCursor c(sliderGroups); c.isValid(); c.next()) {
        RaMDSliderGroup* g = RaListItem<RaMDSliderGroup>(c);
        if (g && g->name == name) {
            delete g;
            delete static_cast<RaMDSliderGroup**>(c.remove());
            // Leaving at once means that the cursor is not used again after its entry was removed.
            return;
        }
    }
}

// The argument must not be the model's own list, because that is emptied before the copying
// starts.
void RaModel::setSliderGroups(const RtList<RaMDSliderGroup*>& groups)
{
    RaDeleteOwned(sliderGroups);
    appendSliderGroups(groups);
}

void RaModel::setSliderGroups(const RtArray<RaMDSliderGroup*>& groups)
{
    // The old groups are deleted first, so the array must not hold pointers to them. Null entries
    // are kept as null.
    RaDeleteOwned(sliderGroups);
    for (int i = 0; i < groups.count; ++i)
        sliderGroups.append(groups[i] ? new RaMDSliderGroup(*groups[i]) : nullptr);
}

void RaModel::appendSliderGroups(const RtList<RaMDSliderGroup*>& groups)
{
    appendCopies(sliderGroups, groups);
}

// ---------------------------------------------------------------------------
// Copying

namespace {

// Copies the elements and attaches each to the copy's body of its body id.
template <class T, class Attach>
void copyAndAttach(std::vector<T*>& to, const std::vector<T*>& from, const RaModel& model, Attach attach)
{
    // The bodies must already be in the copy. An element whose body id is out of range or names an
    // empty slot is still copied to the vector and just not attached to a body.
    copyAll(to, from);
    for (T* e : to)
        if (e && e->bodyId >= 0 && e->bodyId < model.bodies.count && model.bodies[e->bodyId])
            attach(model.bodies[e->bodyId], e);
}

}  // namespace

RaModel& RaModel::operator=(const RaModel& other)
{
    // Without this test, clear would delete the source before it is copied.
    if (this == &other)
        return *this;
    clear();
    fileVersion = other.fileVersion;
    combineVertexNormals = other.combineVertexNormals;

    // The array gets the same length and gaps as the source, so the body ids stored in elements
    // hold for the copy as well.
    bodies.resizeFill(other.bodies.count, nullptr);
    for (int i = 0; i < other.bodies.count; ++i) {
        const RaBody* o = other.bodies[i];
        if (!o)
            continue;
        // Takes over id, name and matrix alone. Links and element lists are made anew below, so
        // that they point into this model and not into the source.
        RaBody* b = new RaBody;
        b->setId(o->id());
        b->setName(o->name().isNull() ? RtStr() : RtStr(o->name().c_str()));
        b->setMatrix(o->matrix());
        bodies[i] = b;
    }
    // A second pass, because a parent may have a higher id than its child and so must exist before
    // the linking starts. Slot 0 is passed over, as the root needs no parent.
    for (int i = 1; i < other.bodies.count; ++i) {
        const RaBody* o = other.bodies[i];
        if (!o)
            continue;
        RaBody* b = bodies[i];
        b->setParentId(o->parentId());
        RaBody* parent = bodyAt(o->parentId());
        b->setParent(parent);
        if (parent)
            parent->addChild(b);
    }

    appendCopies(lightingModels, other.lightingModels);
    appendCopies(lights, other.lights);
    appendCopies(materials, other.materials);
    appendCopies(sliderGroups, other.sliderGroups);

    copyAndAttach(polygons, other.polygons, *this, [](RaBody* b, RaPolygon* e) { b->addPolygon(e); });
    copyAll(lines, other.lines);
    copyAndAttach(bones, other.bones, *this, [](RaBody* b, RaBone* e) { b->addBone(e); });
    copyAndAttach(texturedPolygons, other.texturedPolygons, *this,
                  [](RaBody* b, RaTexturedPolygon* e) { b->addTexturedPolygon(e); });
    copyAndAttach(flexiblePolygons, other.flexiblePolygons, *this,
                  [](RaBody* b, RaFlexiblePolygon* e) { b->addFlexiblePolygon(e); });
    copyAndAttach(tMeshes, other.tMeshes, *this, [](RaBody* b, RaTMesh* e) { b->addTMesh(e); });
    copyAndAttach(texturedTMeshes, other.texturedTMeshes, *this,
                  [](RaBody* b, RaTexturedTMesh* e) { b->addTexturedTMesh(e); });
    // Lines are attached by the same rule as the other elements: without a body for their id they
    // stay in the vector alone.
    for (RaLine* e : lines)
        if (RaBody* b = e ? bodyAt(e->bodyId) : nullptr)
            b->addLine(e);
    // Muscles are copied to the vector and attached to no body.
    copyAll(muscles, other.muscles);

    // Left to the end, when the child and element lists of the bodies are complete.
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i])
            bodies[i]->compact();
    return *this;
}
