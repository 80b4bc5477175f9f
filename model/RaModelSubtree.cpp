// Moving a body and its descendants, with their elements and materials, to
// another model.
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/RtStatus.h"
#include "model/RaBone.h"
#include "model/RaFlexiblePolygon.h"
#include "model/RaLine.h"
#include "model/RaMaterial.h"
#include "model/RaModel.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"

namespace {

// The elements of the bodies leave from for the end of to, in order; the
// others keep their order and null slots go.
template <class T>
void moveOfBodies(std::vector<T*>& from, std::vector<T*>& to, const std::set<int>& bodyIds)
{
    // Packs the remaining pointers in place; kept cannot overtake the read position, so nothing
    // unread is overwritten. With ids {1}, a list of bodies 1, null, 2, 1 hands over two elements
    // and shrinks to the one of body 2. The two lists must be different vectors, as appending to
    // the one being walked would invalidate the loop.
    size_t kept = 0;
    for (T* e : from) {
        if (!e)
            continue;
        if (bodyIds.count(e->bodyId))
            to.push_back(e);
        else
            from[kept++] = e;
    }
    from.resize(kept);
}

template <class T>
void collectMaterialIds(const std::vector<T*>& v, const std::set<int>& bodyIds, std::set<int>& out)
{
    for (const T* e : v)
        if (e && bodyIds.count(e->bodyId))
            out.insert(e->materialId);
}

// Starts at first, so elements the model had before keep their ids. One lookup is made per
// element: with 3 to 5 and 5 to 8 in the map, an element of 3 ends at 5, not 8.
template <class T>
void mapMaterialIds(std::vector<T*>& v, size_t first, const std::map<int, int>& ids)
{
    for (size_t i = first; i < v.size(); ++i) {
        auto it = ids.find(v[i]->materialId);
        if (it != ids.end())
            v[i]->materialId = it->second;
    }
}

// Deletes the flex2 effects that name a body outside the set; the number
// deleted.
template <class V>
int dropForeignFlex2(RtArray<V>& vertices, const std::set<int>& bodyIds)
{
    int dropped = 0;
    for (int i = 0; i < vertices.count; ++i) {
        RaVertex& v = vertices[i];
        for (int k = 0; k < v.effects.count;) {
            Ra_VertexEffect* e = v.effects[k];
            // Effects of other kinds stay, as do those naming a body in the set.
            if (e && e->kind == Ra_VertexEffect::Flex2 &&
                !bodyIds.count(static_cast<RaVertexFlex2Effect*>(e)->bodyId)) {
                // The last effect takes its place: look at this slot again.
                v.removeEffect(e);
                delete e;
                ++dropped;
            } else {
                ++k;
            }
        }
    }
    return dropped;
}

// Covers the elements from first on, and hands their vertex arrays to the overload above.
template <class T>
int dropForeignFlex2(std::vector<T*>& v, size_t first, const std::set<int>& bodyIds)
{
    int dropped = 0;
    for (size_t i = first; i < v.size(); ++i)
        dropped += dropForeignFlex2(v[i]->vertices, bodyIds);
    return dropped;
}

const char* textOf(const RtStr& s)
{
    return s.isNull() ? nullptr : s.c_str();
}

}  // namespace

// Hands over the body objects themselves, not copies, and they keep their ids. Everything up to
// the id check just reads, so a refused move leaves both models as they were. After that the order
// matters: placement, body slots, parent links, elements, materials, vertex effects.
void RaModel::moveSubtree(RaModel& target, int bodyId, bool keepPlacement)
{
    RaBody* body = bodyAt(bodyId);
    if (!body) {
        RtGlobalError("Unable to move body %d: there is no such body.", bodyId);
        return;
    }
    if (bodyId == 0) {
        RtGlobalError("Unable to move the reference body.");
        return;
    }
    // The chain of parents must end at body 0; a chain longer than the body
    // array runs in a circle.
    const RaBody* up = body->parent();
    for (int steps = 0; up && up->id() != 0 && steps < bodies.count; ++steps)
        up = up->parent();
    // Comparing with bodyAt(0) catches a broken chain, a circle, and a chain that ends at some
    // other object with id 0. With 4 bodies, a circle of 2 and 3 stops after 4 steps on a body
    // that is not the root.
    if (!up || up != bodyAt(0)) {
        RtGlobalError("Unable to move body %d: it is not below the reference body.", bodyId);
        return;
    }

    // The subtree, depth first through the children.
    std::set<int> ids;
    std::vector<RaBody*> subtree;
    std::unordered_set<const RaBody*> seen;
    std::vector<RaBody*> stack{body};
    while (!stack.empty()) {
        RaBody* b = stack.back();
        stack.pop_back();
        // A body reached twice is taken once, which also ends the loop if the children form a
        // circle.
        if (!seen.insert(b).second)
            continue;
        subtree.push_back(b);
        ids.insert(b->id());
        for (int i = b->numChildren() - 1; i >= 0; --i)
            stack.push_back(b->child(i));
    }
    // The set is sorted and holds at least the body itself, so its last entry exists and is the
    // highest id.
    const int largest = *ids.rbegin();

    // Gathered while the elements are still in this model. The set lists an id once however many
    // elements use it, so a material is copied at most once.
    std::set<int> materialIds;
    collectMaterialIds(polygons, ids, materialIds);
    collectMaterialIds(bones, ids, materialIds);
    collectMaterialIds(texturedPolygons, ids, materialIds);
    collectMaterialIds(flexiblePolygons, ids, materialIds);
    collectMaterialIds(tMeshes, ids, materialIds);
    collectMaterialIds(texturedTMeshes, ids, materialIds);
    collectMaterialIds(lines, ids, materialIds);
    for (int id : materialIds) {
        // Checked before anything moves, because the copying further down dereferences the
        // material found without a test.
        if (!findMaterialById(id)) {
            RtGlobalError("Unable to move body %d: material id %d names no material.", bodyId, id);
            return;
        }
    }
    for (int id : ids) {
        // The range check also bounds the array growth below. Passing this model as its own target
        // ends here, since the ids are found in use.
        if (id < 0 || id > MaxBodyId || target.bodyAt(id)) {
            RtGlobalError("Unable to move body %d: the other model already has a body with id %d.", bodyId, id);
            return;
        }
    }

    // Folds the matrices from the body up to, but not including, the reference body into one. A
    // body at (1,0,0) under a parent at (0,2,0), both unrotated, gets (1,2,0). It has to happen
    // while the old parent links stand. Without keepPlacement the body's matrix is kept and now
    // counts from the new root.
    if (keepPlacement) {
        RtCoordSystem placement;
        for (const RaBody* b = body; b && b->id() != 0; b = b->parent())
            placement.postMultiply(b->matrix());
        body->setMatrix(placement);
    }

    // The moved body needs a parent at index 0, even in an empty target.
    if (target.bodies.count == 0 || !target.bodies[0])
        target.addReferenceBody();
    // Ids are array indices, so unused ones in between become null slots: moving ids 3 and 7 into
    // a model with just body 0 gives 8 slots.
    if (largest >= target.bodies.count)
        target.bodies.resizeFill(largest + 1, nullptr);
    for (RaBody* b : subtree) {
        // Clears the slot if it really holds this body, so that the two models do not both list
        // it.
        if (bodyAt(b->id()) == b)
            bodies[b->id()] = nullptr;
        target.bodies[b->id()] = b;
    }
    // Must come before setParent, after which parent() would give the new root.
    if (RaBody* parent = body->parent())
        parent->removeChild(body);
    RaBody* root = target.bodies[0];
    body->setParentId(0);
    body->setParent(root);
    root->addChild(body);

    // Moved elements are appended, so the sizes taken now mark where they begin. Taken after the
    // move they would mark the end, and neither material ids nor effects would be adjusted.
    const size_t firstPolygon = target.polygons.size();
    const size_t firstTextured = target.texturedPolygons.size();
    const size_t firstFlexible = target.flexiblePolygons.size();
    const size_t firstTMesh = target.tMeshes.size();
    const size_t firstTexturedTMesh = target.texturedTMeshes.size();
    const size_t firstLine = target.lines.size();
    const size_t firstBone = target.bones.size();
    moveElementsOfBodies(target, ids);

    std::map<int, int> materialMap;
    for (int id : materialIds) {
        const RaMaterial* source = findMaterialById(id);
        const RaMaterial* named = target.findMaterial(textOf(source->name));
        // A material of the same name in the target is used in place of the source's, whatever
        // their other properties: if "steel" is 5 here and 2 there, the elements go from 5 to 2.
        // One with id 0 is not reused; the source is then copied under a new name.
        if (named && named->id != 0) {
            materialMap[id] = named->id;
            continue;
        }
        // A copy, because elements that stay behind may use the same material.
        RaMaterial copy(*source);
        if (named)
            copy.name = target.unusedMaterialName(source->name);
        // Two materials of one id would leave the elements that use it with
        // whichever is found first.
        if (target.findMaterialById(copy.id))
            copy.id = target.unusedMaterialId();
        // Added before the next round, so the searches for a free name or id take it into account.
        target.addMaterial(copy);
        materialMap[id] = copy.id;
    }
    mapMaterialIds(target.polygons, firstPolygon, materialMap);
    mapMaterialIds(target.bones, firstBone, materialMap);
    mapMaterialIds(target.texturedPolygons, firstTextured, materialMap);
    mapMaterialIds(target.flexiblePolygons, firstFlexible, materialMap);
    mapMaterialIds(target.tMeshes, firstTMesh, materialMap);
    mapMaterialIds(target.texturedTMeshes, firstTexturedTMesh, materialMap);
    mapMaterialIds(target.lines, firstLine, materialMap);

    // The set holds just the moved bodies, so an effect naming a body left behind goes even if the
    // target has a body with that id, which would be a different one.
    const int dropped = dropForeignFlex2(target.polygons, firstPolygon, ids) +
                        dropForeignFlex2(target.texturedPolygons, firstTextured, ids) +
                        dropForeignFlex2(target.tMeshes, firstTMesh, ids) +
                        dropForeignFlex2(target.texturedTMeshes, firstTexturedTMesh, ids) +
                        dropForeignFlex2(target.flexiblePolygons, firstFlexible, ids) +
                        dropForeignFlex2(target.lines, firstLine, ids);
    if (dropped > 0)
        RtGlobalWarning("Removed invalid vertex effects that were flexing to bodies that do not exist.");
}

void RaModel::moveElementsOfBodies(RaModel& target, const std::set<int>& bodyIds)
{
    // With one model as both ends, moveOfBodies would append to the vector it is walking.
    if (&target == this)
        return;
    moveOfBodies(polygons, target.polygons, bodyIds);
    moveOfBodies(texturedPolygons, target.texturedPolygons, bodyIds);
    moveOfBodies(flexiblePolygons, target.flexiblePolygons, bodyIds);
    moveOfBodies(tMeshes, target.tMeshes, bodyIds);
    moveOfBodies(texturedTMeshes, target.texturedTMeshes, bodyIds);
    moveOfBodies(lines, target.lines, bodyIds);
    moveOfBodies(bones, target.bones, bodyIds);
}

// Tries suffixes from 2 up until one is free: "steel" becomes "steel_2", or "steel_3" if that is
// taken. A null name gives "_2". An existing suffix is not parsed, so "steel_2" becomes
// "steel_2_2".
RtStr RaModel::unusedMaterialName(const RtStr& name) const
{
    const std::string stem = std::string(name.isNull() ? "" : name.c_str()) + "_";
    for (long k = 2;; ++k) {
        const std::string candidate = stem + std::to_string(k);
        if (!findMaterial(candidate.c_str()))
            return RtStr(candidate.c_str());
    }
}
