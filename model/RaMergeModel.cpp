/*
 * Merges in two stages: the materials come first and yield a table from the other model's material
 * ids to the receiving model's, then the bodies are copied with their elements, whose material ids
 * go through that table. A parent is added before its children, because addBody links a body to
 * its parent just when the parent's slot is already filled. Errors go to the global status, which
 * the walk over the bodies tests after each subtree; nothing is rolled back.
 */
#include "model/RaMergeModel.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "base/RtStatus.h"
#include "model/RaBone.h"
#include "model/RaMaterial.h"
#include "model/RaOwnedList.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"

namespace {

// The material id map is indexed by material id; ids beyond this would
// make it larger than any model needs.
const int kLargestMappedMaterialId = 10000000;

// An id inside the table that belonged to no material also gives 0, since the table is filled with
// 0 before the materials are entered.
int mappedMaterialId(const RtArray<int>& map, int id)
{
    return id >= 0 && id < map.count ? map[id] : 0;
}

// A null string becomes an empty one, so the result can go to std::string and to a %s, neither of
// which takes a null pointer.
const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

// In int arithmetic that wraps instead of overflowing.
int shifted(int id, int offset)
{
    // 2147483647 with an offset of 1 gives -2147483648; as a signed addition this would be
    // undefined behaviour.
    return int(unsigned(id) + unsigned(offset));
}

// A Flex2 effect carries a body id of its own, which has to move by the same offset as the bodies.
// Null effects and other kinds are passed over.
void shiftFlex2BodyIds(RtArray<RaVertex>& vertices, int offset)
{
    for (int i = 0; i < vertices.count; ++i) {
        RaVertexEffects& effects = vertices[i].effects;
        for (int k = 0; k < effects.count; ++k)
            if (effects[k] && effects[k]->kind == Ra_VertexEffect::Flex2) {
                // The kind test above is what permits this cast.
                RaVertexFlex2Effect* f = static_cast<RaVertexFlex2Effect*>(effects[k]);
                f->bodyId = shifted(f->bodyId, offset);
            }
    }
}

// Copies of the elements of one kind go to the body under its new id, with
// mapped materials and shifted flex2 bodies.
template <class T, class List, class Copy>
void addCopies(RaModel& into, int id, const List& elements, const RtArray<int>& map, int offset,
               void (RaModel::*add)(int, const std::vector<T*>&), Copy copyOf)
{
    // These copies are temporary. The add method clones them once more for the model, so they can
    // be altered here without touching the source elements' ids.
    std::vector<T*> copies;
    for (const T* e : elements) {
        T* copy = copyOf(*e);
        copy->setBodyId(id);
        copy->materialId = mappedMaterialId(map, e->materialId);
        shiftFlex2BodyIds(copy->vertices, offset);
        copies.push_back(copy);
    }
    (into.*add)(id, copies);
    // Still owned here, because addMany keeps copies of its own.
    RaDeleteOwned(copies);
}

// Copies B alone with its elements; false after an error was pushed.
bool mergeBody(RaModel& into, const RaBody& b, int offset, const char* suffix, const RtArray<int>& map)
{
    // Body 0 is not copied, yet the result is true so that the walk goes on to its children.
    if (b.id() == 0)
        return true;
    // Summed in 64 bits, so that a result beyond int reaches the range test below instead of
    // overflowing.
    const int64_t newId = int64_t(b.id()) + offset;
    // The offset is left out for parent ids of 0 or less, which keeps top bodies under body 0.
    // With an offset of 100, body 5 under 3 becomes 105 under 103, while body 3 under 0 becomes
    // 103 under 0.
    const int64_t parent = b.parentId() <= 0 ? 0 : int64_t(b.parentId()) + offset;
    const char* name = textOf(b.name());
    if (newId < 0 || newId > RaModel::MaxBodyId) {
        RtGlobalError("Using the specified body id offset (%d) would result in the invalid body id %lld for body "
                      "%d (%s).",
                      offset, static_cast<long long>(newId), b.id(), name);
        return false;
    }
    const int id = int(newId);
    // addBody fills the slot without looking at what it holds, so a taken id must be stopped here.
    if (id < into.bodies.count && into.bodies[id]) {
        RtGlobalError("Using the specified body id offset (%d) would result in a duplicate body id for body %d (%s).",
                      offset, id, name);
        return false;
    }
    // Without a suffix a null name stays null; with one it becomes the suffix alone.
    const RtStr newName = *suffix ? RtStr((std::string(name) + suffix).c_str()) : b.name();
    if (into.findBody(newName.isNull() ? nullptr : newName.c_str())) {
        RtAddGlobalError(RtStr("Using the specified body suffix (") + suffix +
                         ")  would result in a duplicate body name (" + textOf(newName) + ").");
        return false;
    }
    // Clamped rather than cut to int, so that a sum out of range cannot turn into the id of some
    // existing body.
    const int parentId = parent < INT_MIN ? INT_MIN : parent > INT_MAX ? INT_MAX : int(parent);
    into.addBody(id, parentId, newName.isNull() ? nullptr : newName.c_str(), b.matrix());

    for (const RaBone* bone : b.bones) {
        RaBone copy(*bone);
        // addBone finds the receiving body through this field, so the new id must be set first.
        copy.bodyId = id;
        copy.materialId = mappedMaterialId(map, bone->materialId);
        into.addBone(copy);
    }

    addCopies<RaPolygon>(into, id, b.polygons, map, offset, &RaModel::addPolygons,
                         [](const RaPolygon& p) { return new RaPolygon(p); });
    addCopies<RaTexturedPolygon>(into, id, b.texturedPolygons, map, offset, &RaModel::addTexturedPolygons,
                                 [](const RaTexturedPolygon& p) { return new RaTexturedPolygon(p); });
    addCopies<RaTMesh>(into, id, b.tMeshes, map, offset, &RaModel::addTMeshes, [](const RaTMesh& m) {
        // Starts from an empty mesh: vertices and swap flags come from the source, and addCopies
        // then sets the body and material ids.
        RaTMesh* copy = new RaTMesh;
        copy->vertices = m.vertices;
        copy->swapFlags = m.swapFlags;
        return copy;
    });
    addCopies<RaTexturedTMesh>(into, id, b.texturedTMeshes, map, offset, &RaModel::addTexturedTMeshes,
                               [](const RaTexturedTMesh& m) { return new RaTexturedTMesh(m); });
    return true;
}

bool hasMaterialNamed(const RaModel& model, const RtStr& name)
{
    return model.findMaterial(name.isNull() ? nullptr : name.c_str()) != nullptr;
}

}  // namespace

void RaMergeBodySubtree(RaModel& into, const RaBody& body, int bodyIdOffset, const char* bodyNameSuffix,
                        const RtArray<int>& materialIdMap)
{
    const char* suffix = bodyNameSuffix ? bodyNameSuffix : "";
    if (!mergeBody(into, body, bodyIdOffset, suffix, materialIdMap))
        return;
    // Depth first without recursion (a chain of bodies may be as long as the
    // file); the status is tested after each child's subtree.
    struct Frame {
        const RaBody* body;
        // Index of the child to visit next; 0 means that no child has been started.
        int next;
    };
    std::vector<Frame> stack{{&body, 0}};
    while (!stack.empty()) {
        // This reference is not used after the push_back below, which may move the frames in
        // memory.
        Frame& f = stack.back();
        // Once next is above 0, arriving here means that the last child's whole subtree is
        // finished.
        if (f.next > 0 && RtGlobalStatus.newestIsError())
            return;
        if (f.next >= f.body->numChildren()) {
            stack.pop_back();
            continue;
        }
        const RaBody* child = f.body->child(f.next++);
        if (!mergeBody(into, *child, bodyIdOffset, suffix, materialIdMap))
            return;
        stack.push_back({child, 0});
    }
}

void RaMergeModel(RaModel& into, const RaModel& other, int bodyIdOffset, const char* bodyNameSuffix)
{
    const char* suffix = bodyNameSuffix ? bodyNameSuffix : "";
    const int highest = other.highestMaterialId();
    if (highest > kLargestMappedMaterialId) {
        RtGlobalError("Unable to merge the model: its material id %d is too large.", highest);
        return;
    }
    RtArray<int> map;
    // One slot for each id from 0 to the highest, so ids 2 and 5 need six slots.
    map.resizeFill(highest + 1, 0);

    for (RtDLListReadCursor c(other.materials); c.isValid(); c.next()) {
        const RaMaterial* m = RaListItem<RaMaterial>(c);
        if (!m)
            continue;
        const RaMaterial* same = RaFindMatchingMaterial(into.materials, *m, true);
        // The name has to agree as well as the look, and an id of 0 is not shared because 0 in the
        // table stands for no mapping.
        if (same && same->id != 0 && same->name == m->name) {
            if (m->id >= 0 && m->id < map.count)
                map[m->id] = same->id;
            continue;
        }
        // Asked anew for each material, since the additions raise it: from a highest id of 4 the
        // new ones get 5, then 6. At INT_MAX adding 1 would overflow, so a gap is searched for
        // instead.
        const int top = into.highestMaterialId();
        RaMaterial copy(*m);
        copy.id = top < INT_MAX ? top + 1 : into.unusedMaterialId();
        if (m->id >= 0 && m->id < map.count)
            map[m->id] = copy.id;
        // The suffix is tried just on a name clash; if the suffixed name is taken too, the next
        // test picks a free one.
        if (*suffix && hasMaterialNamed(into, copy.name))
            copy.name = RtStr((std::string(textOf(copy.name)) + suffix).c_str());
        if (hasMaterialNamed(into, copy.name))
            copy.name = into.unusedMaterialName(copy.name);
        into.addMaterial(copy);
    }

    const RaBody* root = other.bodies.count > 0 ? other.bodies[0] : nullptr;
    // The copied top bodies get parent id 0, so body 0 must exist before them for addBody to link
    // them.
    if (root && root->numChildren() > 0 && (into.bodies.count == 0 || !into.bodies[0]))
        into.addReferenceBody();
    for (int i = 0; root && i < root->numChildren(); ++i) {
        RaMergeBodySubtree(into, *root->child(i), bodyIdOffset, suffix, map);
        if (RtGlobalStatus.newestIsError())
            return;
    }
    // Done last, so a merge that stopped at a body error adds no slider groups.
    into.appendSliderGroups(other.sliderGroups);
}
