/*
 * Keeps a drawable model's bodies, materials, lights and GL objects, and runs the passes that go
 * over them. A body sits in two structures at once: the slot array, where its index is its id, and
 * the parent and child links; the editing methods change both, then correct the body ids that flex
 * effects and muscles hold. A material of id n sits in slot n - 1, and deleting it leaves a null
 * gap so that the other ids stay put, which is why the loops test their slots for null. The
 * methods that work through the tree start at body(0) and do nothing until init or createRootBody
 * has made a root.
 */
#include "animgraphics/RagModel.h"

#include <iostream>
#include <vector>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagBodyDrawContext.h"
#include "animgraphics/RagLight.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagSliderGroup.h"
#include "animgraphics/RagVertex.h"
#include "base/RtStatus.h"
#include "graphics/RgGl.h"
#include "graphics/RgTexture.h"
#include "model/RaBodyScaling.h"
#include "model/RaLight.h"
#include "model/RaMaterial.h"
#include "model/RaMuscle.h"
#include "model/RaOwnedList.h"

namespace {

// The model holds at most this many lights on at once; the scene keeps
// the eighth GL light for itself.
const int MaxModelLights = 7;

// Gaps need no test, since deleting a null pointer does nothing. The slots go as well, so that no
// pointer to a deleted object stays behind.
template <class T>
void deleteSlots(RtDArray<T*>& array)
{
    for (int i = 0; i < array.count; ++i)
        delete array[i];
    array.freeAll();
}

}  // namespace

// Links both directions, but does not unlink the child from an earlier parent: callers do that
// first, or two bodies would list it. With a null parent the child's storedParentId stays as it
// was, so a caller that needs another value has to set it.
void RagModel::attachAsLastChild(RagBody* parent, RagBody* child)
{
    child->parent_ = parent;
    if (parent) {
        parent->children.append(child);
        child->storedParentId = parent->id();
    }
    child->updateTransforms();
}

// Walks down from the root, so a parent's matrix is finished before its children are multiplied by
// it. For body 2 under body 1 under the root, out[1] is the local matrix of 1 and out[2] is the
// local matrix of 2 times out[1]. The root's own local matrix is left out.
void RagModel::worldMatrices(RtDArray<RtCoordSystem>& out) const
{
    out.resizeFill(bodies.count, RtCoordSystem());
    const RagBody* root = body(0);
    if (!root)
        return;
    // Iterative, so that a deep chain of bodies cannot exhaust the stack.
    std::vector<const RagBody*> stack(1, root);
    while (!stack.empty()) {
        const RagBody* b = stack.back();
        stack.pop_back();
        for (int i = 0; i < b->children.count; ++i) {
            const RagBody* c = b->children[i];
            const int id = c->id();
            // The id becomes an index into out, so it has to lie in range and its slot has to hold
            // this very body. Id 0 is refused to keep the root's identity matrix. A child refused
            // here is not pushed, so its descendants keep the identity too.
            if (id <= 0 || id >= bodies.count || bodies[id] != c)
                continue;
            if (b == root)
                out[id] = c->localMatrix;
            else
                RtMultiplyCoordSystem(out[id], c->localMatrix, out[b->id()]);
            stack.push_back(c);
        }
    }
}

RagModel::RagModel()
    : tag(Tag), bodyCount(0), combineVertexNormals(true), scaling(nullptr), empty(true), reserved(0)
{
}

RagModel::~RagModel()
{
    clear();
}

// Expects a new or cleared model, or one whose bodies may go: createRootBody deletes those
// present. The muscles, lights and other materials are left alone.
void RagModel::init()
{
    createRootBody();
    bodies.resizeFill(InitialBodySlots, nullptr);
    deleteSlots(builtInMaterials);
    for (int i = 0; i < 3; ++i)
        builtInMaterials.append(RagCreateBuiltInMaterial(i));
    // createRootBody took this pointer before the three materials were appended, and appending can
    // move the array's storage, so it is taken again here.
    bodies[0]->axisMaterials = builtInMaterials.data;
}

// Deletes the bodies in the slots first, so the append at the end puts the root at index 0, which
// is its id. bodyCount goes to 0 because the root is not counted.
void RagModel::createRootBody()
{
    deleteSlots(bodies);
    bodyCount = 0;
    RagBody* root = new RagBody;
    root->id_ = 0;
    root->name_ = RtStr("ReferenceSystemZero");
    root->model = this;
    root->localMatrix = RtCoordSystem();
    root->drawMatrix = root->localMatrix;
    root->axisMaterials = builtInMaterials.data;
    root->updateTransforms();
    bodies.append(root);
}

// May run more than once, as when the destructor follows an explicit call: the lists are emptied
// and scaling is set to null, so nothing is deleted twice. A list node holds a separately
// allocated pointer to its muscle, and that holder is what gets deleted here, not the muscle. The
// root goes too, so init has to run before bodies are used again.
void RagModel::clear()
{
    // The muscles belong to whoever made them.
    while (RtDLListNode* n = muscles.lastNode())
        delete static_cast<RaMuscle**>(muscles.removeNode(n));
    RaDeleteOwned(lights);
    RaDeleteOwned(lightingModels);
    deleteSlots(bodies);
    bodyCount = 0;
    deleteSlots(sliderGroups);
    delete scaling;
    scaling = nullptr;
    empty = true;
    deleteSlots(builtInMaterials);
    deleteSlots(materials);
}

// Null stands for an id out of range as well as for a gap, which lets the editing methods use this
// as their test for a free id.
RagBody* RagModel::body(int id) const
{
    return id >= 0 && id < bodies.count ? bodies[id] : nullptr;
}

// Searches in id order from the root on, so among bodies of the same name the lowest id wins.
RagBody* RagModel::bodyByName(const char* name) const
{
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i] && bodies[i]->name() == name)
            return bodies[i];
    return nullptr;
}

// Id 1 is slot 0 and id materials.count is the last slot. Id 0, which elements use for no
// material, gives null.
RagMaterial* RagModel::material(int id) const
{
    return id >= 1 && id <= materials.count ? materials[id - 1] : nullptr;
}

// Reads the ids instead of taking materials.count, because the last slots can be empty. A model
// without materials gives 0, so mergeModel then moves the new ids by nothing.
int RagModel::maxMaterialId() const
{
    int best = 0;
    for (int i = 0; i < materials.count; ++i)
        if (materials[i] && materials[i]->id() > best)
            best = materials[i]->id();
    return best;
}

int RagModel::materialCount() const
{
    int n = 0;
    for (int i = 0; i < materials.count; ++i)
        n += materials[i] != nullptr;
    return n;
}

// Starts at 1 because 0 is the root's id. With slots 0, 1 and 3 filled it gives 2; with no gap it
// gives the count, an id for which storeBody grows the array.
int RagModel::firstFreeBodyId() const
{
    for (int i = 1; i < bodies.count; ++i)
        if (!bodies[i])
            return i;
    return bodies.count;
}

void RagModel::topLevelBodies(RtDArray<RagBody*>& out) const
{
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i] && bodies[i]->parentId() == 0)
            out.append(bodies[i]);
}

void RagModel::bodyNames(RtList<RtStr>& out) const
{
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i] && bodies[i]->id() != 0)
            out.append(bodies[i]->name());
}

void RagModel::addBodyNames(std::set<RtStr>& out) const
{
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i] && bodies[i]->id() != 0)
            out.insert(bodies[i]->name());
}

void RagModel::materialList(RtList<RagMaterial*>& out) const
{
    for (int i = 0; i < materials.count; ++i)
        if (materials[i])
            out.append(materials[i]);
}

void RagModel::materialsNamed(const RtStr& name, RtList<RagMaterial*>& out) const
{
    for (int i = 0; i < materials.count; ++i)
        if (materials[i] && materials[i]->name == name)
            out.append(materials[i]);
}

// The comparison works on RaMaterial lists, so the materials are copied into that form first. Gaps
// are skipped, so a copy's place in the list is not its id; ids holds the real one at the same
// position.
int RagModel::findMatchingMaterialId(const RaMaterial& m, bool compareTextures) const
{
    RtList<RaMaterial*> converted;
    RtDArray<int> ids;
    for (int i = 0; i < materials.count; ++i) {
        if (!materials[i])
            continue;
        RaMaterial* copy = new RaMaterial;
        materials[i]->toMaterial(*copy);
        converted.append(copy);
        ids.append(materials[i]->id());
    }
    int found = 0;
    if (const RaMaterial* match = RaFindMatchingMaterial(converted, m, compareTextures)) {
        int k = 0;
        // The match points into the converted list, so its position is found by comparing
        // pointers. With materials 1 and 3 present, a match on the second copy has k = 1 and gives
        // ids[1], which is 3.
        for (RtDLListReadCursor c(converted); c.isValid(); c.next(), ++k)
            if (RaListItem<RaMaterial>(c) == match) {
                found = ids[k];
                break;
            }
    }
    // The match is one of these copies, so they can go only after the id has been read.
    RaDeleteOwned(converted);
    return found;
}

bool RagModel::isMaterialUsed(int id) const
{
    const RagMaterial* m = material(id);
    if (!m)
        return false;
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i] && bodies[i]->usesMaterial(m))
            return true;
    return false;
}

bool RagModel::bodyUsesMaterial(int materialId, int bodyIndex) const
{
    const RagBody* b = body(bodyIndex);
    return b && b->usesMaterial(material(materialId));
}

// Compares the tag stored in each material with the class constant. Gaps do not count against the
// model.
bool RagModel::materialsValid() const
{
    for (int i = 0; i < builtInMaterials.count; ++i)
        if (builtInMaterials[i] && builtInMaterials[i]->tag != RagMaterial::Tag)
            return false;
    for (int i = 0; i < materials.count; ++i)
        if (materials[i] && materials[i]->tag != RagMaterial::Tag)
            return false;
    return true;
}

// A model without a root, as after construction or clear, is not valid, while elementsValid holds
// for a model with no bodies.
bool RagModel::isValid() const
{
    const RagBody* root = body(0);
    return root && root->isValid();
}

bool RagModel::elementsValid() const
{
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i] && !bodies[i]->elementsValid())
            return false;
    return true;
}

bool RagModel::hasTransparentElements() const
{
    const RagBody* root = body(0);
    return root && root->hasTransparent;
}

bool RagModel::hasBones() const
{
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i] && bodies[i]->bones.count > 0)
            return true;
    return false;
}

bool RagModel::hasElements() const
{
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i] && bodies[i]->elementCount > 0)
            return true;
    return false;
}

// Fills the first gap before it grows the array: with slots A, null, C the new material gets id 2,
// and with three full slots it gets id 4. An id freed by deleteMaterial can therefore come back
// for a different material.
int RagModel::addMaterial(const RaMaterial& m)
{
    int slot = 0;
    while (slot < materials.count && materials[slot])
        ++slot;
    if (slot == materials.count)
        materials.append(nullptr);
    RagMaterial* made = new RagMaterial(m);
    made->materialId = slot + 1;
    materials[slot] = made;
    return slot + 1;
}

// Empties the slot but keeps it, since closing the gap would shift the ids of later materials. The
// bodies are not consulted; a caller can ask isMaterialUsed beforehand.
void RagModel::deleteMaterial(int id)
{
    for (int i = 0; i < materials.count; ++i)
        if (materials[i] && materials[i]->id() == id) {
            delete materials[i];
            materials[i] = nullptr;
            return;
        }
}

// A material whose stored id lies outside 1 to materials.count counts as unused without asking the
// bodies. The array keeps its length, so the ids of the remaining materials do not change.
void RagModel::deleteUnusedMaterials()
{
    for (int i = 0; i < materials.count; ++i) {
        RagMaterial* m = materials[i];
        if (!m)
            continue;
        const int id = m->id();
        bool used = false;
        if (id >= 1 && id <= materials.count)
            for (int b = 0; b < bodies.count && !used; ++b)
                used = bodies[b] && bodies[b]->usesMaterial(m);
        if (!used) {
            delete m;
            materials[i] = nullptr;
        }
    }
}

// A display list of 0 means none has been made, so a second call leaves finished materials alone
// and builds just those added since. The built-in materials get no such test.
void RagModel::createGLObjects()
{
    for (int i = 0; i < builtInMaterials.count; ++i)
        if (builtInMaterials[i])
            builtInMaterials[i]->createGLObjects();
    for (int i = 0; i < materials.count; ++i)
        if (materials[i] && materials[i]->displayList == 0)
            materials[i]->createGLObjects();
}

void RagModel::releaseGLObjects()
{
    for (int i = 0; i < builtInMaterials.count; ++i)
        if (builtInMaterials[i])
            builtInMaterials[i]->releaseGLObjects();
    for (int i = 0; i < materials.count; ++i)
        if (materials[i] && materials[i]->displayList != 0)
            materials[i]->releaseGLObjects();
}

void RagModel::setupGL()
{
    applyLights();
    createGLObjects();
}

bool RagModel::texturesChanged() const
{
    for (int i = 0; i < materials.count; ++i) {
        const RagMaterial* m = materials[i];
        if (!m)
            continue;
        for (int t = 0; t < m->textures.count; ++t)
            if (m->textures[t] && m->textures[t]->isFileChanged())
                return true;
    }
    return false;
}

void RagModel::rememberTextureFileTimes()
{
    for (int i = 0; i < materials.count; ++i) {
        RagMaterial* m = materials[i];
        if (!m)
            continue;
        for (int t = 0; t < m->textures.count; ++t)
            if (m->textures[t])
                m->textures[t]->rememberFileTime();
    }
}

// next counts the lights that are on, not the list positions: with on, off, on in the list, the
// first and third light become GL lights 0 and 1.
void RagModel::applyLights()
{
    int next = 0;
    for (RtDLListReadCursor c(lights); c.isValid(); c.next()) {
        RagLight* light = RaListItem<RagLight>(c);
        if (!light->on)
            continue;
        // Reached with the eighth light that is on. The first seven are applied by then, and
        // returning here gives one warning however many more follow.
        if (next == MaxModelLights) {
            RtAddGlobalWarning(RtStr("Too many lights are on.  Ignoring extra lights."));
            return;
        }
        light->apply(next++);
    }
}

// Has no upper limit, so the result can be larger than the number of lights applyLights uses.
int RagModel::lightsOnCount() const
{
    int n = 0;
    for (RtDLListReadCursor c(lights); c.isValid(); c.next())
        n += RaListItem<RagLight>(c)->on;
    return n;
}

// A GL display list replays the values recorded when it was compiled, so materials that have one
// are passed over. The |= evaluates its right side even when changed is already true; a
// short-circuiting || would skip the remaining materials.
bool RagModel::setAlphaOverride(float alpha)
{
    bool changed = false;
    for (int i = 0; i < materials.count; ++i)
        if (materials[i] && materials[i]->displayList == 0)
            changed |= materials[i]->setAlphaOverride(alpha);
    return changed;
}

// Looks at the same two groups that clearAlphaOverride resets: the bodies' override materials,
// with or without a display list, and the model's materials without one.
bool RagModel::hasAlphaOverride() const
{
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i] && bodies[i]->overrideMaterial && !bodies[i]->overrideMaterial->useMaterialAlpha)
            return true;
    for (int i = 0; i < materials.count; ++i)
        if (materials[i] && materials[i]->displayList == 0 && !materials[i]->useMaterialAlpha)
            return true;
    return false;
}

bool RagModel::clearAlphaOverride()
{
    bool ended = false;
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i] && bodies[i]->overrideMaterial)
            ended |= bodies[i]->overrideMaterial->clearAlphaOverride();
    for (int i = 0; i < materials.count; ++i)
        if (materials[i] && materials[i]->displayList == 0)
            ended |= materials[i]->clearAlphaOverride();
    return ended;
}

// Overwrites the slot without deleting what it held, so callers make sure first that it is free.
// The array grows just far enough: id 150 gives 151 slots.
void RagModel::storeBody(RagBody* b, int id)
{
    if (id >= bodies.count)
        bodies.resizeFill(id + 1, nullptr);
    bodies[id] = b;
}

// Drops empty slots at the end only, as a body's index has to remain its id. With bodies 0, 1 and
// 4 in 101 slots, five slots stay, two of them null.
void RagModel::trimBodySlots()
{
    int n = bodies.count;
    while (n > 0 && !bodies[n - 1])
        --n;
    bodies.resizeStorage(n);
}

RagBody* RagModel::addChildBody(RagBody* parent, int id)
{
    // A taken id would lose the body that holds it.
    if (id < 0 || body(id))
        return nullptr;
    RagBody* b = new RagBody;
    b->id_ = id;
    b->model = this;
    b->axisMaterials = builtInMaterials.data;
    storeBody(b, id);
    // Looks the parent up by its id, so the body linked is the one in this model's table. With a
    // null parent the new body is in the table but outside the tree.
    attachAsLastChild(parent ? body(parent->id()) : nullptr, b);
    ++bodyCount;
    return b;
}

// Puts the new body between b and its parent: with 2 under 1, inserting 5 gives 1, 5, 2. The new
// body becomes the last child of the old parent, whatever place b had there.
RagBody* RagModel::insertParentBody(RagBody* b, int id)
{
    if (id < 0 || body(id))
        return nullptr;
    // Read before the relinking, which changes b's parent; the effects still name the old one and
    // are looked up by it below.
    const int oldParentId = b->parentId();
    RagBody* oldParent = b->parent_;
    if (oldParent)
        oldParent->removeChild(b->id());
    RagBody* inserted = addChildBody(oldParent, id);
    attachAsLastChild(inserted, b);
    renameEffectBodyIds(oldParentId, b->id(), id, b->id());
    return inserted;
}

// Moves a body to a free id and then corrects what refers to it by number: its children's stored
// parent ids, the flex effects and the muscles. The body object itself stays, so pointers to it
// remain good.
void RagModel::renumberBody(int oldId, int newId)
{
    RagBody* b = body(oldId);
    if (!b || newId < 0 || newId == oldId || body(newId))
        return;
    // Has to run while b still has its old id, since the children are found by it.
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i] && bodies[i] != b && bodies[i]->parentId() == oldId)
            bodies[i]->storedParentId = newId;
    // The slot is empty already; this call is there to grow the array. Moving body 3 to id 150 in
    // 101 slots would otherwise write past the end.
    storeBody(nullptr, newId);
    b->id_ = newId;
    bodies[oldId] = nullptr;
    bodies[newId] = b;
    trimBodySlots();
    const int parentId = b->parentId();
    renameEffectBodyIds(parentId, oldId, parentId, newId);
    for (RtDLListReadCursor c(muscles); c.isValid(); c.next())
        RaListItem<RaMuscle>(c)->replaceBodyId(oldId, newId);
}

// Clears away what refers to the body before deleting it: muscles, flex effects of other bodies,
// then parent and child links. The body's children stay in the model.
void RagModel::removeBody(int id)
{
    RagBody* b = body(id);
    if (!b)
        return;
    RagBody* parent = body(b->parentId());
    // Unlike in clear, the muscle itself is deleted here along with its list entry, so whoever
    // else holds a pointer to it has to let go of it.
    for (RtDLListCursor c(muscles); c.isValid(); c.next()) {
        RaMuscle* m = RaListItem<RaMuscle>(c);
        if (m->usesBody(id)) {
            delete m;
            delete static_cast<RaMuscle**>(c.remove());
        }
    }
    // An effect left in place would name an empty slot, the state that checkFlex2References
    // reports.
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i] && bodies[i] != b)
            bodies[i]->removeFlexTo(id);
    // The orphans go to the removed body's parent, in id order.
    for (int i = 0; i < bodies.count; ++i) {
        RagBody* child = bodies[i];
        if (!child || child == b || child->parentId() != id)
            continue;
        child->parent_ = nullptr;
        // attachAsLastChild does not touch storedParentId when the parent is null, so without this
        // line the child would go on naming the removed body.
        if (!parent)
            child->storedParentId = b->parentId();
        attachAsLastChild(parent, child);
    }
    // The children have new parents by now, so the removed body must not go on listing them.
    b->children.freeAll();
    if (parent)
        parent->removeChild(id);
    bodies[id] = nullptr;
    trimBodySlots();
    delete b;
    --bodyCount;
}

// Has to run after the body has received its new id, because it is recognised by newId. For that
// body both the parent and the body id of an effect can change; for the others just oldId turns
// into newId, with their own parent on both sides. Inserting 5 between 1 and 2 gives body 2 the
// change from (1, 2) to (5, 2).
void RagModel::renameEffectBodyIds(int oldParentId, int oldId, int newParentId, int newId)
{
    for (int i = 1; i < bodies.count; ++i) {
        RagBody* b = bodies[i];
        if (!b)
            continue;
        if (b->id() == newId)
            b->retargetFlex(oldParentId, oldId, newParentId, newId);
        else
            b->retargetFlex(b->parentId(), oldId, b->parentId(), newId);
    }
}

// Goes through the slots and leaves out the root, whereas rebuildAll starts at the root and goes
// down the tree.
void RagModel::rebuildBodies(RagBodyRebuildBatch* batch)
{
    for (int i = 1; i < bodies.count; ++i)
        if (bodies[i])
            bodies[i]->refresh(batch);
}

void RagModel::rebuildBodies()
{
    RagBodyRebuildBatch batch;
    rebuildBodies(&batch);
}

void RagModel::rebuildAll(RagBodyRebuildBatch* batch)
{
    if (RagBody* root = body(0))
        root->rebuildRenderArraysTree(batch);
}

void RagModel::rebuildAll()
{
    RagBodyRebuildBatch batch;
    rebuildAll(&batch);
}

void RagModel::drawBodies(RagBodyDrawContext& context)
{
    if (RagBody* root = body(0))
        root->draw(context, true);
}

void RagModel::drawBodies()
{
    RagBodyDrawContext context;
    drawBodies(context);
}

// The bodies hold a plain pointer into the storage of builtInMaterials, which is stale once that
// array has moved or been refilled. Setting it again here covers the bodies however they were
// added.
void RagModel::bindMaterialTables()
{
    for (int i = 0; i < bodies.count; ++i) {
        RagBody* b = bodies[i];
        if (!b)
            continue;
        b->model = this;
        b->axisMaterials = builtInMaterials.data;
        b->chooseMainMaterial();
    }
}

void RagModel::normalizeAndSaveVertices()
{
    for (int i = 1; i < bodies.count; ++i)
        if (bodies[i]) {
            // The order matters: normals summed across bodies are not of unit length, and the
            // saved copies should hold the normalised ones.
            bodies[i]->normalizeNormals();
            bodies[i]->saveVertices();
        }
}

void RagModel::clearOverrideMaterials()
{
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i])
            bodies[i]->clearOverrideMaterial(false);
}

void RagModel::transformRoot(const RtCoordSystem& m)
{
    if (RagBody* root = body(0))
        root->setLocalFromGL(m);
}

void RagModel::visitVertices(RagBodyVisitor& visitor)
{
    if (RagBody* root = body(0))
        root->visitVertices(visitor);
}

// Goes further than clearElements by dropping the bones too; the bodies themselves and their links
// stay.
void RagModel::resetGeometry()
{
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i]) {
            bodies[i]->clearElements();
            bodies[i]->bones.freeAll();
        }
}

void RagModel::clearElements()
{
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i])
            bodies[i]->clearElements();
}

void RagModel::updateBones()
{
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i])
            bodies[i]->updateBones();
}

void RagModel::setBoneSetting(int value)
{
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i])
            bodies[i]->setBoneSides(value);
}

void RagModel::classifyTextureAlpha()
{
    RagAlphaMapCache cache;
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i])
            bodies[i]->splitTexturedTMeshes(cache);
}

void RagModel::print(std::ostream& out)
{
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i])
            bodies[i]->print(out);
}

bool RagModel::checkFlex2References() const
{
    for (int i = 0; i < bodies.count; ++i) {
        const RagBody* b = bodies[i];
        if (!b)
            continue;
        for (int v = 0; v < b->vertices.count; ++v) {
            const RagVertex* vertex = b->vertices[v];
            for (int e = 0; e < vertex->effects.count; ++e) {
                // The cast below is valid for a Flex2 effect only, so the kind has to be tested
                // first. The root, id 0, is an acceptable target.
                if (vertex->effects[e]->kind != Ra_VertexEffect::Flex2)
                    continue;
                const int target = static_cast<const RagVertexFlex2Effect*>(vertex->effects[e])->bodyId;
                if (target < 0 || target >= bodies.count || !bodies[target]) {
                    // Streaming a null char pointer is undefined behaviour, so a body without a
                    // name prints as empty quotes.
                    std::cerr << "Flex2 effect on \"" << (b->name().c_str() ? b->name().c_str() : "")
                              << "\" references " << "a non-existent body id (" << target << ").\n";
                    return false;
                }
            }
        }
    }
    return true;
}
