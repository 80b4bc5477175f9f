/*
 * Keeps one body of a scene: its elements and bones, the vertices they share, its place in the
 * tree of bodies and the bending of its vertices with the pose. Geometry arrives either through
 * addGeometry, which fills the vertex array directly, or through the single-element add methods,
 * which gather vertices in a tree until flushVertexTree moves them to the array. Vertices with
 * effects are also listed with their rest state, from which evaluateEffects works out the deformed
 * shape afresh. Transforms are worked out parent first, since a child builds on its parent's
 * result.
 */
#include "animgraphics/RagBody.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>
#include <cfloat>
#include <cmath>
#include <iostream>

#include "animgraphics/RagBodyDrawContext.h"
#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagBodyRenderElement.h"
#include "animgraphics/RagFlexiblePolygon.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/RagShadowData.h"
#include "animgraphics/RagSliderGroup.h"
#include "animgraphics/RagTexturedPolygon.h"
#include "animgraphics/RagVertex.h"
#include "graphics/RgGl.h"
#include "graphics/RgImageFile.h"
#include "graphics/RgTexture.h"
#include "model/RaBodyScaling.h"
#include "model/RaBone.h"
#include "model/RaMDGeometry.h"
#include "model/RaMDVertices.h"
#include "model/RaMaterial.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"
#include "model/RaTexture.h"

// Margin that computeBoundingBox and extents add around bones, in the units of the coordinates.
const float RagBody::BonePadding = 0.06f;

namespace {

// Lower bounds start at the largest float and upper bounds at the most negative one, so the first
// extent merged in by min and max replaces both. A box is laid out as minX, maxX, minY, maxY,
// minZ, maxZ.
void setEmptyBox(float box[6])
{
    for (int axis = 0; axis < 3; ++axis) {
        box[2 * axis] = FLT_MAX;
        box[2 * axis + 1] = -FLT_MAX;
    }
}

// Puts the extent in the box layout, so that callers can loop over axes with 2 * axis and 2 * axis
// + 1.
void elementExtent(const Rag_BodyElement* e, float out[6])
{
    out[0] = e->minX();
    out[1] = e->maxX();
    out[2] = e->minY();
    out[3] = e->maxY();
    out[4] = e->minZ();
    out[5] = e->maxZ();
}

// A linear search by pointer. A null material is appended like another entry, so readers of the
// list must cope with one.
void appendUnique(RtDArray<RagMaterial*>& list, RagMaterial* m)
{
    for (int i = 0; i < list.count; ++i)
        if (list[i] == m)
            return;
    list.append(m);
}

// Accepts null, which counts as not transparent; material lists and the override can both hold
// null.
bool isTransparent(const RagMaterial* m)
{
    return m && m->transparent;
}

// The alpha a material draws with: the override while one is active, else
// its alpha attribute; without an attribute it counts as below 1.
bool alphaBelowOne(const RagMaterial* m)
{
    if (!m->useMaterialAlpha)
        return m->overrideAlpha < 1.0f;
    const RaMatAlphaAttr* alpha = dynamic_cast<const RaMatAlphaAttr*>(m->findAttr(Ra_MatAttr::Alpha));
    return !alpha || alpha->value < 1.0f;
}

// The hasAlpha flags read here are set by computePolygonAlpha and splitTexturedTMeshes. Kinds
// without a texture have no texel alpha.
bool texelAlpha(const Rag_BodyElement* e)
{
    if (e->kind == Rag_BodyElement::TexturedPolygon)
        return static_cast<const RagTexturedPolygon*>(e)->hasAlpha != 0;
    if (e->kind == Rag_BodyElement::TexturedTMesh)
        return static_cast<const RagTexturedTMesh*>(e)->hasAlpha != 0;
    return false;
}

// Takes element out of list by moving the last entry into its slot.
bool takeOut(RtDArray<Rag_BodyElement*>& list, const Rag_BodyElement* element)
{
    // The order of the list is not kept. Taking B out of A B C D leaves A D C.
    for (int i = 0; i < list.count; ++i) {
        if (list[i] == element) {
            list[i] = list[list.count - 1];
            list.resizeStorage(list.count - 1);
            return true;
        }
    }
    return false;
}

}  // namespace

// The body starts unlinked, with ids of -1 and no geometry. The box is set empty but marked
// invalid, so the first reader computes it through ensureBox.
RagBody::RagBody()
    : Rag_ModelComponent(BodyKind),
      signature(Signature),
      id_(-1),
      storedParentId(-1),
      seeThrough(false),
      pickable(true),
      drawBoundingBox(false),
      axesMode(0),
      boxProxy(false),
      wireframe(false),
      flatShading(false),
      drawElements(false),
      drawBones(false),
      noDeform(false),
      bonesOnlyWhenPicking(false),
      boxColor(0x00FFFFFF),
      axesSizePercent(100.0f),
      boxValid(false),
      parent_(nullptr),
      scale_(1.0f),
      shadowData(nullptr),
      model(nullptr),
      axisMaterials(nullptr),
      mainMaterial(nullptr),
      overrideMaterial(nullptr),
      overrideOnBones(true),
      flatColor(0),
      materialColoring(true),
      geometryMap(nullptr),
      renderElementCount(0),
      hasTransparent(false),
      elementCount(0),
      normalsComputed(0),
      hasDeformingEffects(false),
      renderArraysStamp(RagBodyNewStamp())
{
    setEmptyBox(box);
}

// Elements, vertices, the shadow data, the geometry map and the render elements belong to the body
// and are deleted. Child bodies and materials are not: for the children just the array of pointers
// is released.
RagBody::~RagBody()
{
    children.freeAll();
    // Only the first elementCount slots hold elements; storage beyond them is spare and null.
    // Elements point at the vertices, so they go before deleteVertices.
    for (int i = 0; i < elementCount; ++i)
        delete elements[i];
    elements.freeAll();
    elementCount = 0;
    transparentElements.freeAll();
    opaqueElements.freeAll();
    deleteVertices();
    releaseShadowCache();
    effectVertices.freeAll();
    delete geometryMap;
    geometryMap = nullptr;
    parent_ = nullptr;
    vertexArray.freeAll();
    normalArray.freeAll();
    texCoordArray.freeAll();
    deleteRenderElements();
    bones.freeAll();
    // With the mark cleared, isValid no longer accepts this object.
    signature = 0;
}

// A linked parent decides. The stored id serves while the parent is known by number only, before
// the bodies are linked.
int RagBody::parentId() const
{
    return parent_ ? parent_->id() : storedParentId;
}

// Frees vertices from both places that can own them, the tree and the array. Elements and
// effectVertices still point at them afterwards, so callers must drop the elements and call
// rebuildEffectVertices.
void RagBody::deleteVertices()
{
    // Vertices still in the tree are in no array yet.
    for (RtRedBlackTreeIterator it(vertexTree); !it.done();)
        delete static_cast<RagVertex*>(it.next());
    for (int i = 0; i < vertices.count; ++i)
        delete vertices[i];
    vertices.freeAll();
    vertexTree.clear();
}

void RagBody::deleteRenderElements()
{
    for (int i = 0; i < renderElements.count; ++i)
        delete renderElements[i];
    renderElements.freeAll();
    renderElementCount = 0;
}

// Recomputes restGlobal for this body and its whole subtree. The parent's restGlobal must be
// current already, so a change is started at the topmost body that moved.
void RagBody::updateTransforms()
{
    if (parent_) {
        RtMultiplyCoordSystem(restGlobal, localMatrix, parent_->restGlobal);
        // Linked bodies take the model pointer from their parent, so setting it on the root
        // reaches the subtree here. Flex2 effects need it to find other bodies.
        model = parent_->model;
    } else {
        restGlobal = localMatrix;
    }
    const float s = scale();
    // The scale goes in after the product with the parent. It becomes part of restGlobal, which
    // the children multiply with next, so they inherit it.
    restGlobal.preScale(s, s, s);
    for (int i = 0; i < children.count; ++i)
        children[i]->updateTransforms();
}

// Unlinks the children with this id and closes the gaps in the array. They are not deleted, so the
// caller must still hold them.
void RagBody::removeChild(int id)
{
    int kept = 0;
    for (int i = 0; i < children.count; ++i) {
        RagBody* c = children[i];
        if (c->id() == id) {
            // The parent link is cut before the update, so that the child's restGlobal becomes its
            // own local matrix and no longer follows this body.
            c->parent_ = nullptr;
            c->updateTransforms();
            c->storedParentId = -1;
        } else {
            // Survivors move down to the next free slot and keep their order: removing 7 from 5 7
            // 9 leaves 5 9.
            children[kept++] = c;
        }
    }
    if (kept == 0)
        children.freeAll();
    else if (kept < children.count)
        children.resizeStorage(kept);
}

// Compares by id, starting at the parent, so a body is no descendant of itself. The walk ends
// before the body with id 0, which therefore does not count as an ancestor.
bool RagBody::isDescendantOf(const RagBody* ancestor) const
{
    for (const RaGenericBody* p = parent(); p && p->id() != 0; p = p->parent())
        if (p->id() == ancestor->id())
            return true;
    return false;
}

// Prepending while walking up puts the topmost body first and this one last. The body with id 0 is
// included and ends the chain.
void RagBody::ancestorChain(RtList<RagBody*>& list) const
{
    // The list holds non-const pointers, hence the cast; nothing in the body is changed here.
    RagBody* b = const_cast<RagBody*>(this);
    while (b) {
        list.prepend(b);
        if (b->id() == 0)
            break;
        b = static_cast<RagBody*>(b->parent());
    }
}

// Walks both chains down from the top while they agree. Chains 0 1 2 5 and 0 1 3 part after 1, so
// body 1 is the result. When one body lies above the other, the upper one is returned; with
// different top bodies the result is null.
RagBody* RagBody::commonAncestor(const RagBody* a, const RagBody* b)
{
    RtList<RagBody*> chainA, chainB;
    a->ancestorChain(chainA);
    b->ancestorChain(chainB);
    RagBody* last = nullptr;
    RtDLListNode* na = chainA.head;
    RtDLListNode* nb = chainB.head;
    for (; na && nb; na = na->next, nb = nb->next) {
        RagBody* x = *static_cast<RagBody**>(na->data);
        if (x != *static_cast<RagBody**>(nb->data))
            break;
        last = x;
    }
    chainA.deleteAll();
    chainB.deleteAll();
    return last;
}

// Folds the list pair by pair. One body gives itself, an empty list gives null, and a pair without
// a common ancestor ends the fold with null.
RagBody* RagBody::commonAncestor(const RtList<RagBody*>& bodies)
{
    RtDLListNode* n = bodies.head;
    if (!n)
        return nullptr;
    RagBody* result = *static_cast<RagBody**>(n->data);
    for (n = n->next; n && result; n = n->next)
        result = commonAncestor(result, *static_cast<RagBody**>(n->data));
    return result;
}

// Depth first, the body itself before its children, so with duplicate ids the first in that order
// wins. Null when the id is absent.
RagBody* RagBody::findInSubtree(int id)
{
    if (this->id() == id)
        return this;
    for (int i = 0; i < children.count; ++i)
        if (RagBody* found = children[i]->findInSubtree(id))
            return found;
    return nullptr;
}

// Chains scale and matrix from this body upwards, in the same order as updateTransforms but from
// the bottom. It reads the current matrices and not restGlobal, so it does not depend on an
// earlier update. The matrix of the body with id 0 is left out.
void RagBody::getModelMatrix(RtCoordSystem& out) const
{
    out = RtCoordSystem();
    for (const RaGenericBody* b = this; b && b->id() != 0; b = b->parent()) {
        RtCoordSystem step;
        const float s = b->scale();
        step.preScale(s, s, s);
        RtCoordSystem sl;
        RtMultiplyCoordSystem(sl, step, b->matrix());
        RtCoordSystem next;
        RtMultiplyCoordSystem(next, out, sl);
        out = next;
        // Keeps the homogeneous corner at exactly 1 before the next product uses this matrix.
        out.m[15] = 1.0f;
    }
}

// Uses the GL matrix stack as the multiplier: m is loaded, the old drawMatrix is multiplied on its
// right, and the product is read back as the new local matrix. A current GL context is needed, and
// restGlobal keeps its old value until updateTransforms runs.
void RagBody::setLocalFromGL(const RtCoordSystem& m)
{
    // The push and the pop to this depth leave the caller's matrix untouched.
    const uint16_t depth = RgGlPushMatrix();
    RgGlLoadMatrix(m.m);
    RgGlMultMatrix(drawMatrix.m);
    RgGlGetCurrentMatrix(drawMatrix.m);
    localMatrix = drawMatrix;
    RgGlPopMatrix(depth);
}

// Elements decide the box if there are some, else bones with a margin, else a cube from -1 to 1,
// so that an empty body still has a usable size.
void RagBody::computeBoundingBox()
{
    setEmptyBox(box);
    if (elementCount > 0) {
        for (int i = 0; i < elementCount; ++i) {
            float e[6];
            elementExtent(elements[i], e);
            for (int axis = 0; axis < 3; ++axis) {
                box[2 * axis] = std::min(box[2 * axis], e[2 * axis]);
                box[2 * axis + 1] = std::max(box[2 * axis + 1], e[2 * axis + 1]);
            }
        }
    } else if (bones.count > 0) {
        for (int i = 0; i < bones.count; ++i) {
            float e[6];
            elementExtent(&bones[i], e);
            for (int axis = 0; axis < 3; ++axis) {
                // The bound compared against is already padded, so the margin does not pile up
                // bone after bone. Minima of 0, -0.03 and -1 give -0.06, then no change, then
                // -1.06.
                if (e[2 * axis] < box[2 * axis])
                    box[2 * axis] = e[2 * axis] - BonePadding;
                if (e[2 * axis + 1] > box[2 * axis + 1])
                    box[2 * axis + 1] = e[2 * axis + 1] + BonePadding;
            }
        }
    } else {
        for (int axis = 0; axis < 3; ++axis) {
            box[2 * axis] = -1.0f;
            box[2 * axis + 1] = 1.0f;
        }
    }
    boxValid = true;
}

// Brings the box up to date on demand. Code that moves vertices just clears boxValid, which saves
// recomputing the box for changes nobody measures.
void RagBody::ensureBox()
{
    if (!boxValid)
        computeBoundingBox();
}

// The longest side of the box; a body without geometry gives 2, from the default cube.
float RagBody::maxExtent()
{
    ensureBox();
    return std::max({box[1] - box[0], box[3] - box[2], box[5] - box[4]});
}

// The largest distance from 0 along an axis. A box from -5 to 3 in x and within 2 in y and z gives
// 5.
float RagBody::maxAbsCoordinate()
{
    ensureBox();
    // An empty box still holds the start value, which would otherwise be returned as a huge size.
    if (box[0] == FLT_MAX)
        return 0.0f;
    float result = 0.0f;
    for (float v : box)
        result = std::max(result, std::fabs(v));
    return result;
}

// With elements this is the stored box. Otherwise the bones are measured at the given boneSize,
// without changing the stored box, which may have been made for another size. With neither
// elements nor bones the result is the inverted empty box, so a caller can merge it by min and max
// without effect.
void RagBody::extents(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ,
                      float boneSize, int boneSides)
{
    ensureBox();
    if (elementCount > 0) {
        minX = box[0];
        maxX = box[1];
        minY = box[2];
        maxY = box[3];
        minZ = box[4];
        maxZ = box[5];
        return;
    }
    float out[6];
    setEmptyBox(out);
    for (int i = 0; i < bones.count; ++i) {
        float e[6];
        // Fewer than 3 sides make no ring, so such a value asks for the bone's own number of
        // sides.
        const int sides = boneSides < 3 ? bones[i].sides : boneSides;
        bones[i].ringBounds(e[0], e[1], e[2], e[3], e[4], e[5], boneSize, sides);
        for (int axis = 0; axis < 3; ++axis) {
            out[2 * axis] = std::min(out[2 * axis], e[2 * axis]);
            out[2 * axis + 1] = std::max(out[2 * axis + 1], e[2 * axis + 1]);
        }
    }
    // The margin is added once around the union. It is skipped without bones to leave the empty
    // box as it is.
    if (bones.count > 0) {
        for (int axis = 0; axis < 3; ++axis) {
            out[2 * axis] -= BonePadding;
            out[2 * axis + 1] += BonePadding;
        }
    }
    minX = out[0];
    maxX = out[1];
    minY = out[2];
    maxY = out[3];
    minZ = out[4];
    maxZ = out[5];
}

// Not const, as the box may have to be computed first. An unset name has a null c_str, which must
// not be sent to a stream.
void RagBody::print(std::ostream& out)
{
    ensureBox();
    out << (name().c_str() ? name().c_str() : "") << " (" << id() << "): " << box[0] << " " << box[1] << ", "
        << box[2] << " " << box[3] << ", " << box[4] << " " << box[5] << "\n";
}

// Looks at the materials the elements and bones carry themselves; an override in force is not
// considered.
bool RagBody::usesMaterial(const RagMaterial* material) const
{
    for (int i = 0; i < elementCount; ++i)
        if (elements[i]->material == material)
            return true;
    for (int i = 0; i < bones.count; ++i)
        if (bones[i].material == material)
            return true;
    return false;
}

// Appends to out without clearing it, so calls for several bodies can collect into one list
// without repeats. Null is included if an element or bone has no material.
void RagBody::materialsUsed(RtDArray<RagMaterial*>& out) const
{
    for (int i = 0; i < bones.count; ++i)
        appendUnique(out, bones[i].material);
    for (int i = 0; i < elementCount; ++i)
        appendUnique(out, elements[i]->material);
}

// Judges the bodies' own materials by their transparent flag alone, not by alpha. The override
// methods use it as the state without an override.
bool RagBody::anyMaterialTransparent() const
{
    RtDArray<RagMaterial*> used;
    materialsUsed(used);
    for (int i = 0; i < used.count; ++i)
        if (isTransparent(used[i]))
            return true;
    return false;
}

// The override is drawn in place of the elements' materials and, with onBones, is handed to the
// bones as well. With skipCheck no rebuild takes place, which leaves it to the caller to sort the
// elements again if transparency changed.
void RagBody::setOverrideMaterial(RagMaterial* m, bool onBones, bool skipCheck)
{
    if (m == overrideMaterial && onBones == overrideOnBones)
        return;
    // Needed below, after the member has been overwritten, to know how the elements were sorted
    // until now.
    RagMaterial* previous = overrideMaterial;
    overrideMaterial = m;
    overrideOnBones = onBones;
    if (onBones)
        for (int i = 0; i < bones.count; ++i)
            bones[i].overrideMaterial = m;
    if (skipCheck)
        return;
    // Elements are kept in transparent and opaque lists, so a rebuild is needed only when the flag
    // changes. Swapping one opaque override for another costs no rebuild.
    const bool wasTransparent = previous ? isTransparent(previous) : anyMaterialTransparent();
    if (wasTransparent != isTransparent(m))
        rebuild();
}

// The reverse of setOverrideMaterial: the state under the override is compared with the body's own
// materials. Bones are reset regardless of overrideOnBones.
void RagBody::clearOverrideMaterial(bool skipCheck)
{
    if (!overrideMaterial)
        return;
    RagMaterial* previous = overrideMaterial;
    overrideMaterial = nullptr;
    for (int i = 0; i < bones.count; ++i)
        bones[i].overrideMaterial = nullptr;
    if (!skipCheck && isTransparent(previous) != anyMaterialTransparent())
        rebuild();
}

// Returns early if materials are already in use, since rebuild is the costly part. Elements can
// become transparent again, so their lists must be made anew.
void RagBody::useMaterials()
{
    if (materialColoring)
        return;
    materialColoring = true;
    for (int i = 0; i < bones.count; ++i)
        bones[i].useMaterial = true;
    rebuild();
}

// No early return here, because the colour may differ even when flat colouring is already on.
// Without materials sortElementsByTransparency counts no element as transparent, hence the
// rebuild.
void RagBody::useFlatColor(uint32_t packedColor)
{
    flatColor = packedColor;
    materialColoring = false;
    for (int i = 0; i < bones.count; ++i) {
        bones[i].color = packedColor;
        bones[i].useMaterial = false;
    }
    rebuild();
}

// Takes ownership of the element. elements.count is the capacity and elementCount the number in
// use; the array grows by ElementStep slots, filled with null. The sorted lists and the box are
// not updated here.
void RagBody::addElement(Rag_BodyElement* element)
{
    if (elementCount >= elements.count)
        elements.resizeFill(elements.count + ElementStep, nullptr);
    elements[elementCount++] = element;
}

// Deletes the element if the body has it, and returns whether it did. The last element moves into
// the gap, so indices held by a caller may no longer fit.
bool RagBody::removeElement(Rag_BodyElement* element)
{
    // An element is in at most one of the two lists, so the opaque one is searched only if the
    // transparent one lacks it. This has to precede the delete.
    if (!takeOut(transparentElements, element))
        takeOut(opaqueElements, element);
    for (int i = 0; i < elementCount; ++i) {
        if (elements[i] == element) {
            delete element;
            elements[i] = elements[elementCount - 1];
            elements[elementCount - 1] = nullptr;
            --elementCount;
            return true;
        }
    }
    return false;
}

// Removes and deletes several elements in one pass. Survivors end up sorted by address in the
// three arrays, so their earlier order is lost. Entries of list that are not in the body are
// ignored.
void RagBody::removeElements(const RtDArray<Rag_BodyElement*>& list)
{
    auto byAddress = [](Rag_BodyElement* const* a, Rag_BodyElement* const* b) {
        return *a < *b ? -1 : (*a > *b ? 1 : 0);
    };
    auto listed = [&list](const Rag_BodyElement* e) {
        for (int i = 0; i < list.count; ++i)
            if (list[i] == e)
                return true;
        return false;
    };
    // Packs the survivors to the front, sorts them and returns their number. The slots behind that
    // number still hold old pointers, which the caller must cut off or clear.
    auto filter = [&](RtDArray<Rag_BodyElement*>& array, int used) {
        int kept = 0;
        for (int i = 0; i < used; ++i)
            if (!listed(array[i]))
                array[kept++] = array[i];
        std::sort(array.data, array.data + kept, [&](Rag_BodyElement* a, Rag_BodyElement* b) {
            return byAddress(&a, &b) < 0;
        });
        return kept;
    };
    int kept = filter(transparentElements, transparentElements.count);
    if (kept == 0)
        transparentElements.freeAll();
    else
        transparentElements.resizeStorage(kept);
    kept = filter(opaqueElements, opaqueElements.count);
    if (kept == 0)
        opaqueElements.freeAll();
    else
        opaqueElements.resizeStorage(kept);
    // The delete comes before elements is packed, because packing overwrites the slots of the
    // listed ones. Later comparisons use just the addresses and do not read the deleted objects.
    for (int i = 0; i < elementCount; ++i)
        if (listed(elements[i]))
            delete elements[i];
    kept = filter(elements, elementCount);
    for (int i = kept; i < elementCount; ++i)
        elements[i] = nullptr;
    elementCount = kept;
}

// Gives back the spare slots, so that elements.count equals elementCount afterwards; the next
// addElement has to grow the array again.
void RagBody::trimElementStorage()
{
    if (elementCount == 0)
        elements.freeAll();
    else
        elements.resizeStorage(elementCount);
}

// Deletes elements and vertices but keeps the bones.
void RagBody::clearElements()
{
    for (int i = 0; i < elementCount; ++i)
        delete elements[i];
    elements.freeAll();
    elementCount = 0;
    deleteVertices();
    // The vertices are gone, so the entries pointing at them must go before the rebuild or a pose
    // evaluation reads them.
    rebuildEffectVertices();
    rebuild();
    refresh();
}

void RagBody::clearBones()
{
    bones.freeAll();
    computeBoundingBox();
}

// Makes the bones' geometry anew after a change such as setBoneSides. The box depends on bones
// only while there are no elements, so otherwise it is left alone.
void RagBody::updateBones()
{
    for (int i = 0; i < bones.count; ++i)
        bones[i].build();
    if (elementCount == 0)
        computeBoundingBox();
}

// Sets the number only; the shape changes at the next updateBones.
void RagBody::setBoneSides(int sides)
{
    for (int i = 0; i < bones.count; ++i)
        bones[i].sides = sides;
}

// Passes on storedParentId, so that a vertex can tell a plain flex effect, which names no body,
// from one that carries a body id.
void RagBody::removeFlexTo(int bodyId)
{
    for (int i = 0; i < vertices.count; ++i)
        vertices[i]->removeBodyEffects(bodyId, storedParentId);
}

// Moves weights from one body to another on each vertex. The old and new parent ids are passed
// because an effect towards the parent is stored without a body id, so a new parent can change the
// form an effect must have.
void RagBody::retargetFlex(int oldParent, int fromBody, int newParent, int toBody)
{
    for (int i = 0; i < vertices.count; ++i)
        vertices[i]->moveFlexWeight(fromBody, toBody, id(), oldParent, newParent);
}

// Splits the elements into the two lists and then makes the render arrays from them. An element is
// transparent when materials are in use, its material is flagged transparent, and either the alpha
// is below 1 or its texture shows transparent texels. A flagged material with alpha 1 on a polygon
// without such texels therefore stays opaque.
void RagBody::sortElementsByTransparency(RagBodyRebuildBatch* batch)
{
    // Sized once for all elements, cut to the counts at the end.
    transparentElements.freeAll();
    opaqueElements.freeAll();
    if (elementCount > 0) {
        transparentElements.resizeFill(elementCount, nullptr);
        opaqueElements.resizeFill(elementCount, nullptr);
    }
    int transparentCount = 0, opaqueCount = 0;
    for (int i = 0; i < elementCount; ++i) {
        Rag_BodyElement* e = elements[i];
        // The override decides for the whole body, as it is what gets drawn.
        const RagMaterial* m = overrideMaterial ? overrideMaterial : e->material;
        const bool transparent =
            materialColoring && m && m->transparent && (alphaBelowOne(m) || texelAlpha(e));
        if (transparent)
            transparentElements[transparentCount++] = e;
        else
            opaqueElements[opaqueCount++] = e;
    }
    transparentElements.resizeStorage(transparentCount);
    opaqueElements.resizeStorage(opaqueCount);
    rebuildRenderArrays(batch);
}

// Visits this body's elements before those of its children. A visitor must not add or remove
// elements, since the loop runs over the live array.
void RagBody::visitElements(RagBodyVisitor& visitor)
{
    for (int i = 0; i < elementCount; ++i)
        visitor.visitElement(*elements[i]);
    for (int i = 0; i < children.count; ++i)
        children[i]->visitElements(visitor);
}

// Covers vertices in the array only; those still in the tree are reached after flushVertexTree.
void RagBody::visitVertices(RagBodyVisitor& visitor)
{
    for (int i = 0; i < vertices.count; ++i)
        visitor.visitVertex(*vertices[i]);
    for (int i = 0; i < children.count; ++i)
        children[i]->visitVertices(visitor);
}

// The children are not asked if this body already passes the test.
bool RagBody::anyInSubtree(Test test) const
{
    return (this->*test)() || anyInChildren(test);
}

bool RagBody::anyInChildren(Test test) const
{
    bool any = false;
    // The non-shortcut |= runs the test on each child even after a hit, unlike anyInSubtree, which
    // stops at its own body.
    for (int i = 0; i < children.count; ++i)
        any |= children[i]->anyInSubtree(test);
    return any;
}

// A consistency check through marks and pointers. A missing material fails it too. The sorted
// lists are checked besides elements, as they are separate arrays that could still hold a removed
// element.
bool RagBody::elementsValid() const
{
    auto elementOk = [](const Rag_BodyElement* e) {
        if (!e || !e->isValid() || !e->material)
            return false;
        // A textured polygon is read as a plain one for its vertices here, and its texture
        // coordinates are checked in addition below.
        if (e->kind == Rag_BodyElement::Polygon || e->kind == Rag_BodyElement::TexturedPolygon) {
            const RagPolygon* p = static_cast<const RagPolygon*>(e);
            for (int k = 0; k < p->vertexCount; ++k)
                if (!p->vertices[k] || p->vertices[k]->signature != RagVertex::Signature)
                    return false;
        }
        if (e->kind == Rag_BodyElement::TexturedPolygon) {
            const RagTexturedPolygon* t = static_cast<const RagTexturedPolygon*>(e);
            for (int k = 0; k < t->vertexCount; ++k)
                if (t->texCoords[k].signature != RaTextureCoords::Signature)
                    return false;
        }
        return true;
    };
    for (int i = 0; i < elementCount; ++i)
        if (!elementOk(elements[i]))
            return false;
    for (int i = 0; i < transparentElements.count; ++i)
        if (!elementOk(transparentElements[i]))
            return false;
    for (int i = 0; i < opaqueElements.count; ++i)
        if (!elementOk(opaqueElements[i]))
            return false;
    return true;
}

// Checks the whole subtree, its own mark first, and stops at the first failure.
bool RagBody::isValid() const
{
    if (signature != Signature || !elementsValid())
        return false;
    for (int i = 0; i < bones.count; ++i)
        if (!bones[i].isValid())
            return false;
    if (overrideMaterial && overrideMaterial->tag != RagMaterial::Tag)
        return false;
    for (int i = 0; i < children.count; ++i)
        if (!children[i]->isValid())
            return false;
    return true;
}

// Drops a vertex that repeats its predecessor, then a last one that repeats the first: A A B C A
// becomes A B C. Positions are compared exactly, without tolerance. Just the list entries go, not
// the vertices, and the return value tells whether something was dropped.
bool RagRemoveRepeatedVertices(RtDArray<RagVertex*>& vertices, RtArray<RaTextureCoords>* coords)
{
    auto samePosition = [](const RagVertex* a, const RagVertex* b) {
        return a->x == b->x && a->y == b->y && a->z == b->z;
    };
    bool removed = false;
    for (int i = 1; i < vertices.count;) {
        // After a removal i stays, because the next vertex has moved into slot i and must be
        // compared with the same predecessor. Longer runs are reduced to one this way.
        if (samePosition(vertices[i], vertices[i - 1])) {
            vertices.remove(i, 1);
            // Coordinates are parallel to the vertices, so the same index has to leave both
            // arrays.
            if (coords)
                coords->remove(i, 1);
            removed = true;
        } else {
            ++i;
        }
    }
    const int last = vertices.count - 1;
    // A polygon closes by itself, so a repeated first vertex would add an edge of no length. last
    // > 0 keeps a single vertex from being compared with itself and removed.
    if (last > 0 && samePosition(vertices[last], vertices[0])) {
        vertices.remove(last, 1);
        if (coords)
            coords->remove(last, 1);
        removed = true;
    }
    return removed;
}

// The first match wins; null entries in the list are passed over. Null when no material has the
// name.
RagMaterial* RagBody::findMaterial(const RtDArray<RagMaterial*>& materials, const RtStr& name)
{
    for (int i = 0; i < materials.count; ++i)
        if (materials[i] && materials[i]->name == name)
            return materials[i];
    return nullptr;
}

namespace {

// Builds the elements of one material group into a body, vertex by vertex
// through the group's map.
class GroupBuilder {
public:
    // Keeps references, so body, map and nextVertex must outlive the builder. nextVertex is shared
    // with the caller, who trims the vertex array to it afterwards.
    GroupBuilder(RagBody& body, const RaMDVertices* data, const RtDArray<RaTextureCoords>& textureCoords,
                 RtArray<int>& map, int& nextVertex)
        : body(body), data(data), textureCoords(textureCoords), map(map), nextVertex(nextVertex)
    {
    }

    // The body vertex of 1-based model vertex n; null when n is outside the
    // table.
    RagVertex* vertex(int n)
    {
        // The check also covers missing vertex data and keeps map[n - 1] in range, as the map has
        // one slot per model vertex.
        if (!data || n < 1 || n > data->coordinates.count)
            return nullptr;
        // A slot of -1 means not used yet in this group. The body vertex is made at the first use
        // and its index noted, so elements of the group share it and unused model vertices cost
        // nothing.
        int& slot = map[n - 1];
        if (slot < 0) {
            RagVertex* v = new RagVertex;
            const RtPoint& p = data->coordinates[n - 1];
            v->x = p.x, v->y = p.y, v->z = p.z;
            // A fallback: addGeometry reserves room for the group's vertices in advance.
            if (nextVertex >= body.vertices.count)
                body.vertices.resizeFill(body.vertices.count + 100, nullptr);
            body.vertices[nextVertex] = v;
            slot = nextVertex++;
        }
        return body.vertices[slot];
    }

    // out (empty) gets the count vertices in one allocation; false, and out
    // of no use, at the first index outside the table.
    bool plainList(const int* indices, int count, RtDArray<RagVertex*>& out)
    {
        out.resizeStorage(count);
        for (int k = 0; k < count; ++k) {
            RagVertex* v = vertex(indices[k]);
            if (!v)
                return false;
            out[k] = v;
        }
        return true;
    }

    // The textured form of plainList: an index pair with either index outside its table makes the
    // list fail. Both indices count from 1.
    bool texturedList(const RaMDTVertexIndex* pairs, int count, RtDArray<RagVertex*>& out,
                      RtDArray<RaTextureCoords>& coords)
    {
        out.resizeStorage(count);
        coords.resize(count);
        for (int k = 0; k < count; ++k) {
            const int t = pairs[k].textureCoordIndex;
            if (t < 1 || t > textureCoords.count)
                return false;
            RagVertex* v = vertex(pairs[k].vertexIndex);
            if (!v)
                return false;
            out[k] = v;
            coords[k] = RaTextureCoords(textureCoords[t - 1].s, textureCoords[t - 1].t);
        }
        return true;
    }

    // Turns the index list into vertex lists and calls make for those that are in range. An
    // element with a bad index is skipped, and the rest of the group still loads.
    template <class F>
    void eachPlain(const RaMDIndexList& list, F make)
    {
        for (int e = 0; e < list.elementCount(); ++e) {
            // starts holds the borders between elements: with starts 0, 3, 7 element 1 takes
            // indices 3 to 6. The values are unsigned, so to < from must be ruled out before the
            // subtraction, which would otherwise wrap to a huge count.
            const unsigned long from = list.starts[e], to = list.starts[e + 1];
            if (to < from || to > static_cast<unsigned long>(list.indices.count))
                continue;
            RtDArray<RagVertex*> vs;
            if (!plainList(list.indices.data + from, int(to - from), vs))
                continue;
            RagRemoveRepeatedVertices(vs, nullptr);
            make(vs);
        }
    }

    // Works as eachPlain does, but hands make a coordinate list that stays parallel to the
    // vertices when repeats are removed.
    template <class F>
    void eachTextured(const RaMDTIndexList& list, F make)
    {
        for (int e = 0; e < list.elementCount(); ++e) {
            const unsigned long from = list.starts[e], to = list.starts[e + 1];
            if (to < from || to > static_cast<unsigned long>(list.pairs.count))
                continue;
            RtDArray<RagVertex*> vs;
            RtDArray<RaTextureCoords> coords;
            if (!texturedList(list.pairs.data + from, int(to - from), vs, coords))
                continue;
            RagRemoveRepeatedVertices(vs, &coords);
            make(vs, coords);
        }
    }

private:
    RagBody& body;
    const RaMDVertices* data;
    const RtDArray<RaTextureCoords>& textureCoords;
    RtArray<int>& map;
    int& nextVertex;
};

}  // namespace

// Adds the material groups to what the body already has. For each group it makes bones, then
// elements with the vertices they use, then the effects on those vertices. The effects need the
// group's index map, so they cannot wait until the other groups are done.
void RagBody::addGeometry(const RtList<RaMDMaterialGroup*>& materialGroups, const RaMDVertices* vertexData,
                          const RtDArray<RaTextureCoords>& textureCoords, const RtDArray<RagBody*>& bodies,
                          const RtDArray<RagMaterial*>& materials, const RtDArray<RagSliderGroup*>& sliderGroups)
{
    int nextVertex = vertices.count;
    for (RtDLListNode* node = materialGroups.head; node; node = node->next) {
        if (node->deleted)
            continue;
        const RaMDMaterialGroup& group = **static_cast<RaMDMaterialGroup* const*>(node->data);
        // The map starts afresh for each group. A model vertex used by two groups therefore
        // becomes two body vertices, and a vertex belongs to one material group.
        RtArray<int> map;
        if (vertexData && vertexData->coordinates.count > 0)
            map.resizeFill(vertexData->coordinates.count, -1);

        RagMaterial* material = findMaterial(materials, group.material);
        // Loading goes on with a null material after the message; the elements are kept, and
        // elementsValid reports them.
        if (!material)
            std::cerr << "Couldn't find material " << (group.material.c_str() ? group.material.c_str() : "")
                      << "\n";

        for (int i = 0; i < group.bones.count; ++i) {
            bones.append(RagBone(group.bones[i].start, group.bones[i].end));
            // A reference into the array is good only until the next append, which may move the
            // storage, so it is taken anew for each bone.
            RagBone& bone = bones[bones.count - 1];
            bone.material = material;
            bone.build();
        }

        // The group brings at most so many elements and new vertices: the
        // storage grows once to hold them and is trimmed afterwards, instead
        // of a step of 500 slots or 100 vertices for a body of a few.
        auto elementsOf = [](int n) { return n > 0 ? n : 0; };
        // An upper bound, since elements with bad indices or too few vertices are dropped.
        // elementsOf turns a negative count into 0, so that an empty list cannot reduce the sum.
        const int elementsAhead =
            elementsOf(group.polygons.elementCount()) + elementsOf(group.texturedPolygons.elementCount()) +
            elementsOf(group.triangleStrips.elementCount()) +
            elementsOf(group.texturedTriangleStrips.elementCount()) + elementsOf(group.lines.elementCount());
        if (elementCount + elementsAhead > elements.count)
            elements.resizeFill(elementCount + elementsAhead, nullptr);
        if (vertexData && nextVertex + vertexData->coordinates.count > vertices.count)
            vertices.resizeFill(nextVertex + vertexData->coordinates.count, nullptr);
        GroupBuilder build(*this, vertexData, textureCoords, map, nextVertex);
        build.eachPlain(group.polygons, [&](const RtDArray<RagVertex*>& vs) {
            // Checked after repeats are removed: a triangle with two equal corners has 2 vertices
            // left and encloses no area.
            if (vs.count <= 2)
                return;
            RagPolygon* p = new RagPolygon;
            p->setVertices(vs);
            p->material = material;
            addElement(p);
        });
        build.eachTextured(group.texturedPolygons,
                           [&](const RtDArray<RagVertex*>& vs, const RtDArray<RaTextureCoords>& coords) {
                               if (vs.count <= 2)
                                   return;
                               RagTexturedPolygon* p = new RagTexturedPolygon;
                               p->setVertices(vs);
                               p->setTexCoords(coords);
                               p->material = material;
                               addElement(p);
                           });
        build.eachPlain(group.triangleStrips, [&](const RtDArray<RagVertex*>& vs) {
            if (vs.count <= 2)
                return;
            // One flag per strip vertex, cleared, so the strip has no swaps.
            RtDArray<int> swaps;
            swaps.resizeFill(vs.count, 0);
            RagTMesh* m = new RagTMesh;
            m->setVertices(vs, swaps);
            m->material = material;
            addElement(m);
        });
        build.eachTextured(group.texturedTriangleStrips,
                           [&](const RtDArray<RagVertex*>& vs, const RtDArray<RaTextureCoords>& coords) {
                               if (vs.count <= 2)
                                   return;
                               RtDArray<int> swaps;
                               swaps.resizeFill(vs.count, 0);
                               RagTexturedTMesh* m = new RagTexturedTMesh;
                               m->setVertices(vs, swaps);
                               m->setTexCoords(coords);
                               m->material = material;
                               addElement(m);
                           });
        build.eachPlain(group.lines, [&](const RtDArray<RagVertex*>& vs) {
            // Two different points suffice for a line, while the other kinds need three.
            if (vs.count <= 1)
                return;
            RagLine* l = new RagLine;
            l->setVertices(vs);
            l->lineWidth = group.lineWidth;
            l->material = material;
            addElement(l);
        });
        // Cuts the unused reserve, so that no null slots stay in the array; loops such as the one
        // in computeNormals read vertices without a null check.
        if (vertices.count != nextVertex)
            vertices.resizeStorage(nextVertex);
        if (vertexData) {
            addFlexEffects(*vertexData, map, bodies);
            addBlendEffects(*vertexData, map, sliderGroups);
        }
    }
    // Once for all groups, after the last effect has been added, as it records which vertices have
    // effects and their rest positions.
    rebuildEffectVertices();
    boxValid = false;
}

// Gives the group's vertices their flex weights. A block that names the parent gives the plain
// flex effect; one that names another body in the list gives the flex2 effect with that body's id.
// A name that is not found is treated like the parent.
void RagBody::addFlexEffects(const RaMDVertices& data, const RtArray<int>& map, const RtDArray<RagBody*>& bodies)
{
    const RaGenericBody* parentBody = parent();
    for (RtDLListNode* node = data.flexEffects.head; node; node = node->next) {
        if (node->deleted)
            continue;
        const RaMDFlexVEffects& block = **static_cast<RaMDFlexVEffects* const*>(node->data);
        const RagBody* target = nullptr;
        if (!(parentBody && parentBody->name() == block.bodyName)) {
            for (int i = 0; i < bodies.count && !target; ++i)
                if (bodies[i] && bodies[i]->name() == block.bodyName)
                    target = bodies[i];
        }
        for (int i = 0; i < block.weights.count; ++i) {
            const RaMDFlexVEffects::Weight& w = block.weights[i];
            // A zero weight would move nothing, yet would put the vertex on the list that is
            // evaluated with the pose, so it is left out.
            if (w.weight == 0.0f || w.vertexIndex < 1 || w.vertexIndex > map.count)
                continue;
            // Model vertices that no element of this group uses have no body vertex, and the
            // weight is dropped.
            const int slot = map[w.vertexIndex - 1];
            if (slot < 0 || !vertices[slot])
                continue;
            if (target)
                vertices[slot]->addEffect(new RagVertexFlex2Effect(w.weight, target->id()));
            else
                vertices[slot]->addEffect(new RagVertexFlexEffect(w.weight));
        }
    }
}

// Links vertices to slider values: the vector is the shift at a slider value of 1. The effect
// keeps the group pointer and index, so later slider changes are read directly. An unknown group
// name leaves a null group, which evaluateEffects ignores.
void RagBody::addBlendEffects(const RaMDVertices& data, const RtArray<int>& map,
                              const RtDArray<RagSliderGroup*>& sliderGroups)
{
    for (int b = 0; b < data.blendEffects.count; ++b) {
        const RaMDBlendVEffects& block = *data.blendEffects[b];
        RagSliderGroup* group = nullptr;
        for (int i = 0; i < sliderGroups.count && !group; ++i)
            if (sliderGroups[i] && sliderGroups[i]->name == block.sliderGroup)
                group = sliderGroups[i];
        for (int i = 0; i < block.vectors.count; ++i) {
            const RaMDBlendVEffects::Vector& v = block.vectors[i];
            if (v.vertexIndex < 1 || v.vertexIndex > map.count)
                continue;
            const int slot = map[v.vertexIndex - 1];
            if (slot < 0 || !vertices[slot])
                continue;
            RagVertexBlendEffect* e = new RagVertexBlendEffect(v.x, v.y, v.z);
            e->sliderIndex = block.sliderIndex;
            e->group = group;
            vertices[slot]->addEffect(e);
        }
    }
}

// Picks the material used by the most elements; elements without one are not counted. With equal
// numbers the one met first wins, as a later one must exceed best: for A B B A that is A. Without
// materials the result is null.
void RagBody::chooseMainMaterial()
{
    RtDArray<RagMaterial*> seen;
    RtDArray<int> counts;
    for (int i = 0; i < elementCount; ++i) {
        RagMaterial* m = elements[i]->material;
        if (!m)
            continue;
        int k = 0;
        // Either finds the material's place in seen or ends at seen.count, which is where a new
        // entry goes. counts is kept parallel.
        while (k < seen.count && seen[k] != m)
            ++k;
        if (k == seen.count) {
            seen.append(m);
            counts.append(0);
        }
        ++counts[k];
    }
    mainMaterial = nullptr;
    int best = 0;
    for (int k = 0; k < seen.count; ++k) {
        if (counts[k] > best) {
            best = counts[k];
            mainMaterial = seen[k];
        }
    }
}

// Brings elements with equal material next to each other in place, so that they can be drawn with
// fewer material changes. A B A C B becomes A A B C B and then A A B B C.
void RagBody::groupElementsByMaterial(RagBodyRebuildBatch* batch)
{
    for (int i = 0; i < elementCount; ++i) {
        RagMaterial* m = elements[i]->material;
        for (int j = i + 1; j < elementCount; ++j) {
            if (elements[j]->material == m) {
                // i marks the end of the current run: the match is swapped to just behind it and
                // the run grows by one. j stays ahead of i, as both advance after a swap.
                std::swap(elements[i + 1], elements[j]);
                ++i;
            }
        }
    }
    rebuildRenderArrays(batch);
}

// The polygon's vertices are found in or added to vertexTree, which lets elements share them. They
// reach the vertex array at flushVertexTree, so the series of add calls must be followed by it.
// The body owns the returned element.
RagPolygon* RagBody::addPolygon(const RaPolygon& polygon, RagMaterial* material,
                                const RtArray<RagSliderGroup*>& sliderGroups)
{
    RagPolygon* p = new RagPolygon;
    p->build(polygon, vertexTree, sliderGroups);
    p->material = material;
    addElement(p);
    return p;
}

RagTexturedPolygon* RagBody::addTexturedPolygon(const RaTexturedPolygon& polygon, RagMaterial* material,
                                                const RtArray<RagSliderGroup*>& sliderGroups)
{
    RagTexturedPolygon* p = new RagTexturedPolygon;
    p->build(polygon, vertexTree, sliderGroups);
    p->material = material;
    addElement(p);
    return p;
}

// The result is an ordinary RagPolygon made from a flexible one, so later code treats it by the
// polygon rules.
RagPolygon* RagBody::addFlexiblePolygon(const RaFlexiblePolygon& polygon, RagMaterial* material,
                                        const RtArray<RagSliderGroup*>& sliderGroups)
{
    RagPolygon* p = new RagPolygon;
    p->buildFromFlexible(polygon, vertexTree, sliderGroups);
    p->material = material;
    addElement(p);
    return p;
}

RagTMesh* RagBody::addTMesh(const RaTMesh& mesh, RagMaterial* material, const RtArray<RagSliderGroup*>& sliderGroups)
{
    RagTMesh* m = new RagTMesh;
    m->build(mesh, vertexTree, sliderGroups);
    m->material = material;
    addElement(m);
    return m;
}

RagTexturedTMesh* RagBody::addTexturedTMesh(const RaTexturedTMesh& mesh, RagMaterial* material,
                                            const RtArray<RagSliderGroup*>& sliderGroups)
{
    RagTexturedTMesh* m = new RagTexturedTMesh;
    m->build(mesh, vertexTree, sliderGroups);
    m->material = material;
    addElement(m);
    return m;
}

// Ends a series of add calls. The vertices pass from the tree to the array in tree order. Elements
// added later no longer find these vertices in the tree; mergeCoincidentVertices joins such
// duplicates.
void RagBody::flushVertexTree()
{
    for (RtRedBlackTreeIterator it(vertexTree); !it.done();)
        vertices.append(static_cast<RagVertex*>(it.next()));
    // The array owns the vertices from here on. If they stayed in the tree too, deleteVertices
    // would delete them twice.
    vertexTree.clear();
    trimElementStorage();
    rebuildEffectVertices();
    boxValid = false;
}

// Takes the current positions and normals as rest state, so it must run while the vertices are
// undeformed. It is also needed after vertices are deleted, since the entries hold pointers to
// them. The order follows the vertex array, which evaluateAnimatedGeometry relies on.
void RagBody::rebuildEffectVertices()
{
    effectVertices.freeAll();
    hasDeformingEffects = false;
    for (int i = 0; i < vertices.count; ++i) {
        RagVertex* v = vertices[i];
        if (!v || !v->hasEffects())
            continue;
        effectVertices.append(RagBody_EffectVertex{*v, v->normal, v});
        for (int k = 0; k < v->effects.count; ++k) {
            const int kind = v->effects[k]->kind;
            if (kind == Ra_VertexEffect::Flex || kind == Ra_VertexEffect::Flex2 || kind == Ra_VertexEffect::Blend)
                hasDeformingEffects = true;
        }
    }
}

namespace {

// Adapts the position comparison to the untyped interface of the tree, whose items are vertices.
int comparePositionItems(const void* key, const void* item)
{
    return RagCompareVertexPositions(static_cast<const RagVertex*>(key), static_cast<const RagVertex*>(item));
}

// Gives access to the vertices of a line, which the callers ask for apart from vertexList. Other
// kinds give null and a count of 0.
RagVertex** lineVertexList(Rag_BodyElement* e, int& count)
{
    if (e->kind != Rag_BodyElement::Line) {
        count = 0;
        return nullptr;
    }
    RagLine* l = static_cast<RagLine*>(e);
    count = l->vertexCount;
    return l->vertices;
}

}  // namespace

// Makes elements share one vertex per position. The first vertex met at a position stands for the
// others; elements are redirected to it, flex weights are averaged, other effects copied, and the
// merged vertices deleted. The tree serves as the index by position and is emptied again at the
// end.
void RagBody::mergeCoincidentVertices()
{
    for (RtRedBlackTreeIterator it(vertexTree); !it.done();)
        vertices.append(static_cast<RagVertex*>(it.next()));
    vertexTree.clear();

    std::map<RagVertex*, std::vector<RagVertex*>> recorded;  // representative -> merged ones
    std::map<RagVertex*, RagVertex*> replacedBy;
    for (int i = 0; i < elementCount; ++i) {
        int count = 0;
        RagVertex** list = elements[i]->vertexList(count);
        for (int k = 0; list && k < count; ++k) {
            RagVertex* v = list[k];
            // A vertex used by several elements is met again here. The noted replacement is used
            // without another search in the tree.
            auto done = replacedBy.find(v);
            if (done != replacedBy.end()) {
                list[k] = done->second;
                continue;
            }
            // Returns v itself when the position is new or v already stands for it, and another
            // vertex when the position is taken.
            RagVertex* rep = static_cast<RagVertex*>(vertexTree.findOrInsert(v, comparePositionItems));
            if (rep != v) {
                recorded[rep].push_back(v);
                replacedBy[v] = rep;
                list[k] = rep;
            }
        }
    }
    // A merged vertex that a line also uses is replaced there too, so that
    // nothing points at a deleted vertex.
    for (int i = 0; i < elementCount && !replacedBy.empty(); ++i) {
        int count = 0;
        RagVertex** list = lineVertexList(elements[i], count);
        for (int k = 0; list && k < count; ++k) {
            auto found = replacedBy.find(list[k]);
            if (found != replacedBy.end())
                list[k] = found->second;
        }
    }

    const int parent = parentId();
    for (auto& entry : recorded) {
        RagVertex* rep = entry.first;
        // Sum of weights per body id. A plain flex effect counts for the parent's id, so it adds
        // up with a flex2 effect that names the same body.
        std::map<int, float> sums;
        auto addWeights = [&](const RagVertex* v) {
            for (int k = 0; k < v->effects.count; ++k) {
                const Rag_VertexEffect* e = v->effects[k];
                int body = 0;
                float weight = 0;
                if (e->kind == Ra_VertexEffect::Flex) {
                    body = parent;
                    weight = static_cast<const RagVertexFlexEffect*>(e)->weight;
                } else if (e->kind == Ra_VertexEffect::Flex2) {
                    body = static_cast<const RagVertexFlex2Effect*>(e)->bodyId;
                    weight = static_cast<const RagVertexFlex2Effect*>(e)->weight;
                } else {
                    continue;
                }
                // Weights towards body 0 or an unknown body are dropped, which includes plain flex
                // when the parent id is not positive.
                if (body > 0)
                    sums[body] += weight;
            }
        };
        addWeights(rep);
        for (RagVertex* v : entry.second)
            addWeights(v);
        // The old weights are in the sums already, so they must go before the averages are added.
        rep->removeFlexEffects();
        // Averages over the merged vertices, including those without a weight: three vertices with
        // 0.6, 0.3 and none get 0.9 / 3 = 0.3.
        const float share = 1.0f / float(entry.second.size() + 1);
        for (const auto& sum : sums) {
            if (sum.first == parent)
                rep->addEffect(new RagVertexFlexEffect(sum.second * share));
            else
                rep->addEffect(new RagVertexFlex2Effect(sum.second * share, sum.first));
        }
        for (RagVertex* v : entry.second) {
            for (int k = 0; k < v->effects.count; ++k) {
                const int kind = v->effects[k]->kind;
                // Copies are made because the merged vertices are deleted further down. These
                // effects are not averaged, so the remaining vertex collects the ones of each
                // vertex merged into it.
                if (kind != Ra_VertexEffect::Flex && kind != Ra_VertexEffect::Flex2)
                    rep->addEffect(v->effects[k]->copy());
            }
        }
    }

    // Vertices outside the tree that survive (used by lines or flexible
    // polygons only) keep their place after the tree's.
    RtDArray<RagVertex*> kept;
    for (int i = 0; i < vertices.count; ++i) {
        RagVertex* v = vertices[i];
        if (!v || replacedBy.count(v))
            continue;
        const RtRedBlackTreeNode* n = vertexTree.find(v, comparePositionItems);
        // The tree may hold a different vertex at the same position, so identity is compared as
        // well. A vertex that is itself in the tree is skipped, because flushVertexTree adds it.
        if (!n || n->item != v)
            kept.append(v);
    }
    // Deleted after the searches and copies above, which still read these vertices. replacedBy
    // lists each of them once, even if many elements used it.
    for (auto& entry : replacedBy)
        delete entry.first;
    // Emptied first, since flushVertexTree appends to it; the pointers are in the tree, in kept,
    // or deleted.
    vertices.freeAll();
    flushVertexTree();
    vertices.appendAll(kept);
    // The flush made the list before the kept vertices were back in the array, so it is made
    // again.
    rebuildEffectVertices();
}

// Collects the vertices that elements refer to and deletes the rest, keeping the order of those
// that remain.
void RagBody::removeUnusedVertices()
{
    trimElementStorage();
    std::set<const RagVertex*> used;
    for (int i = 0; i < elementCount; ++i) {
        int count = 0;
        RagVertex** list = elements[i]->vertexList(count);
        // Lines and flexible polygons are asked separately. If their vertices were missed here,
        // they would be deleted while still drawn.
        if (!list)
            list = lineVertexList(elements[i], count);
        for (int k = 0; list && k < count; ++k)
            used.insert(list[k]);
        if (elements[i]->kind == Rag_BodyElement::FlexiblePolygon) {
            const RagFlexiblePolygon* f = static_cast<const RagFlexiblePolygon*>(elements[i]);
            for (int k = 0; k < f->vertexCount; ++k)
                used.insert(f->vertices[k]);
        }
    }
    int keptEffects = 0;
    // Entries are filtered before the vertices are deleted. The remaining ones keep their saved
    // rest state, which a rebuild would replace by the current positions.
    for (int i = 0; i < effectVertices.count; ++i)
        if (used.count(effectVertices[i].vertex))
            effectVertices[keptEffects++] = effectVertices[i];
    effectVertices.resizeStorage(keptEffects);
    int kept = 0;
    for (int i = 0; i < vertices.count; ++i) {
        if (used.count(vertices[i]))
            vertices[kept++] = vertices[i];
        else
            delete vertices[i];
    }
    vertices.resizeStorage(kept);
    if (normalsComputed)
        computeNormals();
}

// Copies an element, perhaps from another body, by way of the model's data types and the add
// methods. The ids of both bodies are passed along so that flex effects can be stated for the new
// body, with bodyIdMap to translate ids if given. The new vertices wait in vertexTree for
// flushVertexTree. Kinds without a case, and those without a vertexList, give null.
Rag_BodyElement* RagBody::copyElement(const Rag_BodyElement* source, int sourceBodyId, int sourceParentId,
                                      const RtArray<int>* bodyIdMap)
{
    int count = 0;
    RagVertex** list = source->vertexList(count);
    if (!list)
        return nullptr;
    RtDArray<RagVertex*> sourceVertices;
    for (int i = 0; i < count; ++i)
        sourceVertices.append(list[i]);
    RtDArray<RaVertex> exported;
    exported.resize(count);
    RtDArray<RagSliderGroup*> groups;
    // Also fills groups, which the add methods need to tie blend effects to their sliders again.
    RagExportVertices(exported, sourceVertices, sourceBodyId, id(), sourceParentId, parentId(), bodyIdMap,
                      &groups);
    const int materialId = source->material ? source->material->id() : 0;
    RagMaterial* material = source->material;

    switch (source->kind) {
    case Rag_BodyElement::Polygon:
    case Rag_BodyElement::TexturedPolygon: {
        const RagPolygon* p = static_cast<const RagPolygon*>(source);
        if (source->kind == Rag_BodyElement::Polygon) {
            RaPolygon temp;
            temp.setVertices(exported);
            temp.bodyId = id();
            temp.materialId = materialId;
            return addPolygon(temp, material, groups);
        }
        const RagTexturedPolygon* tp = static_cast<const RagTexturedPolygon*>(p);
        RaTexturedPolygon temp;
        temp.setVertices(exported);
        temp.bodyId = id();
        temp.materialId = materialId;
        temp.copyTextureCoords(tp->texCoords);
        RagTexturedPolygon* copy = addTexturedPolygon(temp, material, groups);
        // The flag is a computed result that the model type does not carry, so it is taken over by
        // hand.
        copy->hasAlpha = tp->hasAlpha;
        return copy;
    }
    case Rag_BodyElement::TMesh:
    case Rag_BodyElement::TexturedTMesh: {
        const RagTMesh* m = static_cast<const RagTMesh*>(source);
        RtDArray<int> swaps;
        for (int i = 0; i < count; ++i)
            swaps.append(m->swapFlags ? m->swapFlags[i] : 0);
        if (source->kind == Rag_BodyElement::TMesh) {
            RaTMesh temp;
            temp.vertices = exported;
            temp.swapFlags = swaps;
            temp.bodyId = id();
            temp.materialId = materialId;
            return addTMesh(temp, material, groups);
        }
        const RagTexturedTMesh* tm = static_cast<const RagTexturedTMesh*>(m);
        RaTexturedTMesh temp;
        temp.vertices = exported;
        temp.swapFlags = swaps;
        temp.bodyId = id();
        temp.materialId = materialId;
        RtDArray<RaTextureCoords> coords;
        for (int i = 0; i < count; ++i)
            coords.append(tm->texCoords[i]);
        temp.setTextureCoords(coords);
        RagTexturedTMesh* copy = addTexturedTMesh(temp, material, groups);
        copy->hasAlpha = tm->hasAlpha;
        return copy;
    }
    default:
        return nullptr;
    }
}

// ---- Small operations ----

void RagBody::fillBodyObj(RaBodyObj& out) const
{
    out.setParentId(storedParentId);
    out.setId(id());
    out.setName(name());
    out.setMatrix(matrix());
}

// The rotation relative to the parent, not the global one.
void RagBody::localRotation(RtRotMatrix& out) const
{
    localMatrix.getRotation(out);
}

bool RagBody::hasChildWithId(int childId) const
{
    for (int i = 0; i < children.count; ++i)
        if (children[i]->id() == childId)
            return true;
    return false;
}

// Unlike clearElements it keeps elements of bone kind. Vertices are deleted altogether, so their
// effect entries are renewed before the rebuild.
void RagBody::clearGeometry()
{
    int kept = 0;
    for (int i = 0; i < elementCount; ++i) {
        // Kept elements move forward to the next free slot, and the storage is then cut to their
        // number.
        if (elements[i]->kind == Rag_BodyElement::Bone)
            elements[kept++] = elements[i];
        else
            delete elements[i];
    }
    elementCount = kept;
    elements.resizeStorage(kept);
    deleteVertices();
    rebuildEffectVertices();
    rebuild();
    refresh();
}

// Builds the geometry of the stored copy and then the box, in this order, as the box reads the
// bone's extent.
void RagBody::addBone(const RagBone& bone)
{
    // The copy has no geometry of its own yet.
    bones.append(bone);
    bones[bones.count - 1].build();
    computeBoundingBox();
}

// The bone is appended first and filled in place, so that its geometry is built in the array and
// not copied there.
void RagBody::addBoneFromModel(const RaBone& bone, RagMaterial* material)
{
    bones.append(RagBone());
    RagBone& added = bones[bones.count - 1];
    added.material = material;
    added.setFromModelBone(bone);
    computeBoundingBox();
}

// Supports a check after loading. kind may be null if the caller just needs the yes or no.
bool RagBody::firstElementWithoutMaterial(int* kind) const
{
    for (int i = 0; i < elementCount; ++i)
        if (!elements[i]->material) {
            if (kind)
                *kind = elements[i]->kind;
            return true;
        }
    return false;
}

// Replaces a polygon or strip by its textured form in the same slot and deletes the old one, so
// pointers to the old element are no longer good. Other kinds are returned unchanged, and an index
// out of range gives null.
Rag_BodyElement* RagBody::makeTextured(int index)
{
    if (index < 0 || index >= elementCount)
        return nullptr;
    Rag_BodyElement* old = elements[index];
    Rag_BodyElement* made = nullptr;
    const RtDArray<RaTextureCoords> none;
    if (old->kind == Rag_BodyElement::Polygon) {
        RagTexturedPolygon* t = new RagTexturedPolygon(*static_cast<RagPolygon*>(old));
        t->setTexCoords(none);
        made = t;
    } else if (old->kind == Rag_BodyElement::TMesh) {
        RagTexturedTMesh* t = new RagTexturedTMesh(*static_cast<RagTMesh*>(old));
        t->setTexCoords(none);
        made = t;
    } else {
        return old;
    }
    // The new element is stored before the delete and the rebuild, so the array does not hold the
    // old pointer when the lists are made.
    elements[index] = made;
    delete old;
    // The lists and render elements must not keep the old element.
    rebuild();
    return made;
}

// Appends in element order, one entry per vertex, so a vertex shared by two elements contributes
// an entry for each. Elements without coordinates are passed over.
void RagBody::collectTextureCoords(RtList<RaTextureCoords>& out) const
{
    for (int i = 0; i < elementCount; ++i) {
        const Rag_BodyElement* e = elements[i];
        if (e->kind == Rag_BodyElement::TexturedPolygon) {
            const RagTexturedPolygon* p = static_cast<const RagTexturedPolygon*>(e);
            for (int k = 0; p->texCoords && k < p->vertexCount; ++k)
                out.append(p->texCoords[k]);
        } else if (e->kind == Rag_BodyElement::TexturedTMesh) {
            const RagTexturedTMesh* m = static_cast<const RagTexturedTMesh*>(e);
            for (int k = 0; m->texCoords && k < m->vertexCount; ++k)
                out.append(m->texCoords[k]);
        }
    }
}

// Applies m to vertices not yet flushed. Meant for the time between the add calls and
// flushVertexTree.
void RagBody::transformTreeVertices(const RtCoordSystem& m)
{
    RtDArray<RagVertex*> moved;
    vertexTreeToArray(moved);
    // The tree is ordered by position, so the vertices are taken out before they move; changing
    // them inside would break the order that searches depend on.
    vertexTree.clear();
    for (int i = 0; i < moved.count; ++i) {
        RtTransformPoint(*moved[i], m);
        // A vertex that lands on another's position cannot join the tree;
        // the vertex array keeps it so that it stays owned.
        if (vertexTree.findOrInsert(moved[i], comparePositionItems) != moved[i])
            vertices.append(moved[i]);
    }
}

// The iterator wants a non-const tree, hence the cast; walking it changes nothing, and the tree
// keeps its vertices.
void RagBody::vertexTreeToArray(RtDArray<RagVertex*>& out) const
{
    for (RtRedBlackTreeIterator it(const_cast<RtRedBlackTree&>(vertexTree)); !it.done();)
        out.append(static_cast<RagVertex*>(it.next()));
}

// May be called repeatedly: deleting null does nothing, and the pointer is cleared.
void RagBody::releaseShadowCache()
{
    delete shadowData;
    shadowData = nullptr;
}

// ---- Texture alpha ----

RagAlphaMapCache::~RagAlphaMapCache()
{
    for (auto& entry : maps)
        delete entry.second;
}

// Builds the table at the first request and reuses it later. The key is the address of the pixels,
// so textures with common pixels share a table, and pixels changed in place do not lead to a new
// one. The reference stays good as long as the cache exists.
const RgAlphaCountTable& RagAlphaMapCache::mapFor(const RgTexture2d& texture)
{
    // Indexing a map inserts a null pointer for a new key, and the reference lets the new table be
    // stored straight into it.
    RgAlphaCountTable*& table = maps[texture.pixels];
    if (!table) {
        table = new RgAlphaCountTable;
        table->build(texture.pixels, texture.width, texture.height, texture.components);
    }
    return *table;
}

// Finds out whether the part of the texture that the polygon covers has transparent texels. The
// flag is cleared first, so each early return means no alpha.
void RagBody::computePolygonAlpha(RagTexturedPolygon& polygon, RagAlphaMapCache& cache)
{
    polygon.hasAlpha = 0;
    const RagMaterial* m = polygon.material;
    if (!m || !m->textureHasAlpha)
        return;
    const RgTexture* texture = nullptr;
    // The first enabled texture decides. The second bound guards against an enable list shorter
    // than the texture list.
    for (int i = 0; i < m->textures.count && i < m->textureEnabled.count; ++i)
        if (m->textureEnabled[i]) {
            texture = m->textures[i];
            break;
        }
    if (!texture || texture->textureType() != RgTexture::Kind2d)
        return;
    const RgTexture2d& image = static_cast<const RgTexture2d&>(*texture);
    if (!image.pixels)
        return;
    polygon.hasAlpha =
        RagHasTransparentTexels(image, polygon.texCoords, polygon.vertexCount, cache.mapFor(image)) ? 1 : 0;
}

// Refreshes the hasAlpha flags and breaks up strips of which just a part is transparent, since one
// element can be sorted into one list only. A strip of 10 triangles with 4 transparent ones
// becomes 10 polygons; with 0 or 10 transparent it stays whole.
void RagBody::splitTexturedTMeshes(RagAlphaMapCache& cache)
{
    for (int i = 0; i < elementCount; ++i)
        if (elements[i]->kind == Rag_BodyElement::TexturedPolygon)
            computePolygonAlpha(*static_cast<RagTexturedPolygon*>(elements[i]), cache);

    RtDArray<Rag_BodyElement*> replaced;
    const int meshCount = elementCount;  // copies are appended past it
    for (int i = 0; i < meshCount; ++i) {
        if (elements[i]->kind != Rag_BodyElement::TexturedTMesh)
            continue;
        RagTexturedTMesh* mesh = static_cast<RagTexturedTMesh*>(elements[i]);
        mesh->hasAlpha = 0;
        if (!mesh->material || !mesh->material->textureHasAlpha)
            continue;
        RtDArray<RagTexturedPolygon*> triangles;
        // The triangles are temporary and are deleted at the end of each round, whether or not
        // they were copied.
        mesh->splitIntoTriangles(triangles);
        int withAlpha = 0;
        for (int k = 0; k < triangles.count; ++k) {
            computePolygonAlpha(*triangles[k], cache);
            withAlpha += triangles[k]->hasAlpha != 0;
        }
        if (withAlpha == triangles.count && withAlpha > 0) {
            mesh->hasAlpha = 1;
        } else if (withAlpha > 0) {
            // Noted for later: removeElement moves the last element into the gap, which would
            // upset the loop over meshCount.
            replaced.append(mesh);
            // The copies take over the triangles' hasAlpha and go to the end of elements.
            for (int k = 0; k < triangles.count; ++k)
                copyElement(triangles[k], id(), parentId(), nullptr);
        }
        for (int k = 0; k < triangles.count; ++k)
            delete triangles[k];
    }
    if (replaced.count == 0)
        return;
    for (int i = 0; i < replaced.count; ++i)
        removeElement(replaced[i]);
    // The copies brought vertices of their own. They are moved to the array, joined with those at
    // the same positions, and the ones that only the removed strips used are then deleted. The
    // normals follow last, as the merged vertices need new sums.
    flushVertexTree();
    mergeCoincidentVertices();
    removeUnusedVertices();
    if (vertices.count > 0)
        computeNormals();
}

// ---- Deformation ----

void RagBody::saveVertices()
{
    for (int i = 0; i < effectVertices.count; ++i) {
        RagBody_EffectVertex& e = effectVertices[i];
        e.restPosition = *e.vertex;
        e.restNormal = e.vertex->normal;
    }
}

// Clips the range to the list. The end is worked out before first is raised to 0, so first -2 with
// count 5 covers entries 0 to 2.
void RagBody::restoreVertices(int first, int count)
{
    const int end = std::min(first + count, effectVertices.count);
    for (int i = std::max(first, 0); i < end; ++i) {
        RagBody_EffectVertex& e = effectVertices[i];
        // The cast assigns the position part alone; the vertex's normal and effects are not
        // touched by it.
        static_cast<RtPoint&>(*e.vertex) = e.restPosition;
        e.vertex->normal = e.restNormal;
    }
}

void RagBody::restoreAllVertices()
{
    restoreVertices(0, effectVertices.count);
}

// The posed counterpart of updateTransforms: t is multiplied in front of the local matrix, then
// the parent's posed matrix and the scale follow. It does not descend, so the caller must treat
// parents before children.
void RagBody::computePosedGlobal(const RtCoordSystem& t)
{
    RtCoordSystem own;
    RtMultiplyCoordSystem(own, t, localMatrix);
    if (parent_)
        RtMultiplyCoordSystem(posedGlobal, own, parent_->posedGlobal);
    else
        posedGlobal = own;
    const float s = scale();
    posedGlobal.preScale(s, s, s);
}

// Moves vertices by shifts read from the slider group. The return value says whether a geometry
// map exists, not whether vertices moved: true keeps evaluateEffects from adding the ordinary
// effects.
bool RagBody::evaluateAnimatedGeometry()
{
    if (!geometryMap)
        return false;
    const RagSliderGroup* group = geometryMap->group;
    const int n = vertices.count;
    // The map is indexed by vertex, and effectVertices must list each vertex so that entry i
    // belongs to vertex i. If the counts differ, the vertices are left as they are.
    if (!group || n == 0 || geometryMap->valueIndex.count != n || effectVertices.count != n)
        return true;
    const RtDArray<float>& values = group->values;
    for (int i = 0; i < n; ++i) {
        RagBody_EffectVertex& e = effectVertices[i];
        RtPoint p = e.restPosition;
        const int k = geometryMap->valueIndex[i];
        // The group may have lost sliders since the map was built.
        if (k >= 0 && k + 2 < values.count)
            p += RtPoint(values[k], values[k + 1], values[k + 2]);
        static_cast<RtPoint&>(*e.vertex) = p;
    }
    return true;
}

// Works out the deformed positions of a range of effect vertices. It restores the rest state and
// adds blend, flex and flex2 shifts in turn, each figured from rest values or fixed vectors, so
// repeated calls do not pile up. t is the body's pose transform; with null the flex effects are
// skipped.
void RagBody::evaluateEffects(int first, int count, const RtCoordSystem* t)
{
    if (noDeform || evaluateAnimatedGeometry())
        return;
    const int begin = std::max(first, 0);
    const int end = std::min(first + count, effectVertices.count);
    restoreVertices(begin, end - begin);

    for (int i = begin; i < end; ++i) {
        RagVertex& v = *effectVertices[i].vertex;
        for (int k = 0; k < v.effects.count; ++k) {
            if (v.effects[k]->kind != Ra_VertexEffect::Blend)
                continue;
            const RagVertexBlendEffect* b = static_cast<const RagVertexBlendEffect*>(v.effects[k]);
            // The stored box no longer fits once vertices may have moved; the next ensureBox
            // computes it.
            boxValid = false;
            // A slider that is missing, or gone from the group, adds nothing.
            const RagSliderGroup* g = b->group;
            if (!g || b->sliderIndex < 0 || b->sliderIndex >= g->values.count)
                continue;
            const float value = g->values[b->sliderIndex];
            v.x += b->dx * value;
            v.y += b->dy * value;
            v.z += b->dz * value;
        }
    }

    if (t) {
        const float* m = t->m;
        // Multiplies by the transpose of the rotation part, which for a pure rotation is its
        // inverse. Together with the subtracted translation this takes a point back to where it
        // was before t.
        auto undoFrame = [m](const RtPoint& d) {
            return RtPoint(d.x * m[0] + d.y * m[1] + d.z * m[2], d.x * m[4] + d.y * m[5] + d.z * m[6],
                           d.x * m[8] + d.y * m[9] + d.z * m[10]);
        };
        const RtPoint translation(m[12], m[13], m[14]);
        for (int i = begin; i < end; ++i) {
            const RagBody_EffectVertex& e = effectVertices[i];
            RagVertex& v = *e.vertex;
            for (int k = 0; k < v.effects.count; ++k) {
                if (v.effects[k]->kind != Ra_VertexEffect::Flex)
                    continue;
                const float w = static_cast<const RagVertexFlexEffect*>(v.effects[k])->weight;
                // Pulls the vertex towards the place it would have if the body had not moved
                // against its parent. With t a shift of 2 in z, rest (1, 0, 0) and weight 0.5 the
                // result is (1, 0, -1), half of the motion undone.
                v += w * (undoFrame(e.restPosition - translation) - e.restPosition);
                // Normals are directions, so the translation is left out.
                v.normal += w * (undoFrame(e.restNormal) - e.restNormal);
                boxValid = false;
            }
        }
    }

    for (int i = begin; i < end; ++i) {
        const RagBody_EffectVertex& e = effectVertices[i];
        RagVertex& v = *e.vertex;
        for (int k = 0; k < v.effects.count; ++k) {
            if (v.effects[k]->kind != Ra_VertexEffect::Flex2)
                continue;
            const RagVertexFlex2Effect* f = static_cast<const RagVertexFlex2Effect*>(v.effects[k]);
            boxValid = false;
            const RagBody* other = nullptr;
            // Body ids serve as indices into the model's list. An id out of range, or a body
            // without a model, leaves the effect without influence.
            if (model && f->bodyId >= 0 && f->bodyId < model->bodies.count)
                other = model->bodies[f->bodyId];
            if (!other)
                continue;
            // Carries the rest point out of this body's rest frame, into the other body's, along
            // with that body's pose and back into this posed frame. The result is where the point
            // would be if it were fixed to the other body. If neither moved, p is unchanged and
            // the shift is zero. posedGlobal must be current for both bodies.
            RtPoint p = e.restPosition;
            RtTransformPoint(p, restGlobal);
            RagInverseTransformPoint(p, other->restGlobal);
            RtTransformPoint(p, other->posedGlobal);
            RagInverseTransformPoint(p, posedGlobal);
            RtPoint n;
            RagRotateVector(n, e.restNormal, restGlobal);
            RagInverseRotateVector(n, n, other->restGlobal);
            RagRotateVector(n, n, other->posedGlobal);
            RagInverseRotateVector(n, n, posedGlobal);
            // Only the difference from rest is added, so several weights on one vertex combine by
            // addition.
            v += f->weight * (p - e.restPosition);
            v.normal += f->weight * (n - e.restNormal);
        }
    }
}

void RagBody::evaluateAllEffects(const RtCoordSystem* t)
{
    evaluateEffects(0, effectVertices.count, t);
}

// Covers polygons and strips; flexible polygons keep the normal they have. It must run before
// accumulateNormals, which reads these values.
void RagBody::computeFaceNormals()
{
    for (int i = 0; i < elementCount; ++i) {
        Rag_BodyElement* e = elements[i];
        if (e->kind == Rag_BodyElement::Polygon || e->kind == Rag_BodyElement::TexturedPolygon)
            static_cast<RagPolygon*>(e)->computeNormal();
        else if (e->kind == Rag_BodyElement::TMesh || e->kind == Rag_BodyElement::TexturedTMesh)
            static_cast<RagTMesh*>(e)->computeFaceNormals();
    }
}

// Adds the face normals to the vertices they touch, so a shared vertex gets the sum of its faces.
// Lines and bones add nothing.
void RagBody::accumulateNormals()
{
    // Normals from an earlier run must be cleared, or the new sums would start from the old
    // result.
    if (normalsComputed)
        for (int i = 0; i < vertices.count; ++i)
            vertices[i]->normal = RtPoint();
    RtDArray<int> corners;
    for (int i = 0; i < elementCount; ++i) {
        Rag_BodyElement* e = elements[i];
        switch (e->kind) {
        case Rag_BodyElement::Polygon:
        case Rag_BodyElement::TexturedPolygon: {
            const RagPolygon* p = static_cast<const RagPolygon*>(e);
            for (int k = 0; k < p->vertexCount; ++k)
                p->vertices[k]->normal += p->normal;
            break;
        }
        case Rag_BodyElement::FlexiblePolygon: {
            const RagFlexiblePolygon* p = static_cast<const RagFlexiblePolygon*>(e);
            for (int k = 0; k < p->vertexCount; ++k)
                p->vertices[k]->normal += p->normal;
            break;
        }
        case Rag_BodyElement::TMesh:
        case Rag_BodyElement::TexturedTMesh: {
            const RagTMesh* m = static_cast<const RagTMesh*>(e);
            m->stripTriangles(corners);
            // corners holds three vertex indices per triangle. Triangle t has its normal at t + 2,
            // the index of the strip vertex that completes it, so the first triangle reads entry
            // 2.
            for (int t = 0; t < corners.count / 3; ++t)
                for (int c = 0; c < 3; ++c)
                    m->vertices[corners[3 * t + c]]->normal += m->faceNormals[t + 2];
            break;
        }
        default:
            break;
        }
    }
}

void RagBody::normalizeNormals()
{
    for (int i = 0; i < vertices.count; ++i) {
        RtPoint& n = vertices[i]->normal;
        const float length = std::sqrt(RtDotProduct(n, n));
        // A vertex without faces, or whose face normals cancel out, has length 0 and keeps its
        // zero normal, which avoids a division by zero.
        if (length > 0)
            n = n / length;
    }
}

// Averages the face normals that exist; computeNormals is the call to use when vertices have
// moved.
void RagBody::computeVertexNormals()
{
    accumulateNormals();
    normalizeNormals();
    normalsComputed = 1;
}

void RagBody::computeNormals()
{
    computeFaceNormals();
    computeVertexNormals();
}

void RagBody::computeNormalsIfAny()
{
    if (vertices.count > 0)
        computeNormals();
}

// ---- Body scaling ----

namespace {

// A factor of 0 has no inverse and is treated as 1, which leaves that axis unscaled: 2 gives 0.5,
// 0 gives 1.
float reciprocal(float f)
{
    return f == 0 ? 1.0f : 1.0f / f;
}

// The inverse is made by replacing the factors in a copy, so the caller's scaling is not changed.
void scalingMatrix(RtCoordSystem& out, const RaBodyScaling& scaling, bool inverse)
{
    RaBodyScaling s(scaling);
    if (inverse)
        s.scalingVector = RtPoint(reciprocal(s.scalingVector.x), reciprocal(s.scalingVector.y),
                                  reciprocal(s.scalingVector.z));
    s.toMatrix(out);
}

}  // namespace

// Describes the scaling that undoes in. otoCorrection becomes the current translation of the body,
// so it has to be made before setScalingOrigin moves the body if it is to lead back to the present
// place.
void RagBody::makeInverseScaling(const RaBodyScaling& in, RaBodyScaling& out) const
{
    out = in;
    out.childBodyIds = in.childBodyIds;
    out.scalingVector =
        RtPoint(reciprocal(in.scalingVector.x), reciprocal(in.scalingVector.y), reciprocal(in.scalingVector.z));
    out.otoCorrection = localMatrix.translation();
}

// Moves the body to the scaling's origin for the time being and notes the old place. There is one
// slot for it, so calls cannot be nested. The local and draw matrices are kept in step.
void RagBody::setScalingOrigin(const RaBodyScaling& scaling)
{
    savedTranslation = localMatrix.translation();
    localMatrix.setTranslation(scaling.otoCorrection);
    drawMatrix.setTranslation(scaling.otoCorrection);
    updateTransforms();
}

// Puts both matrices back but does not recompute restGlobal; that takes an updateTransforms.
void RagBody::restoreScalingOrigin()
{
    localMatrix.setTranslation(savedTranslation);
    drawMatrix.setTranslation(savedTranslation);
}

// Common part of the four scaling methods. It scales the rest shape for good and moves the
// children listed in the scaling, so that they stay attached. With weighted given, vertices with a
// flex effect are drawn towards that second scaling by their weight.
void RagBody::scaleVertices(const RaBodyScaling& scaling, const RaBodyScaling* weighted, bool inverse)
{
    // Removes the pose from the vertices first, otherwise the deformation would be scaled and then
    // saved as rest shape.
    restoreAllVertices();
    RtCoordSystem own, other;
    scalingMatrix(own, scaling, inverse);
    if (weighted)
        scalingMatrix(other, *weighted, inverse);
    bool flex2Reported = false;
    for (int i = 0; i < vertices.count; ++i) {
        RagVertex& v = *vertices[i];
        RtPoint scaled;
        RtTransformPoint(scaled, v, own);
        if (weighted) {
            for (int k = 0; k < v.effects.count; ++k) {
                const int kind = v.effects[k]->kind;
                if (kind == Ra_VertexEffect::Flex) {
                    const float w = static_cast<const RagVertexFlexEffect*>(v.effects[k])->weight;
                    RtPoint toward;
                    RtTransformPoint(toward, v, other);
                    // A blend of both scalings: with 2 from the own one, 4 from the other and
                    // weight 0.25 the coordinate becomes 2 + 0.25 * 2 = 2.5.
                    scaled += w * (toward - scaled);
                } else if (kind == Ra_VertexEffect::Flex2 && !flex2Reported) {
                    // Flex2 weights do not influence the result; the message appears once per
                    // call, not per vertex.
                    std::cerr << "Flex2 scaling not implemented!\n";
                    flex2Reported = true;
                }
            }
        }
        static_cast<RtPoint&>(v) = scaled;
    }
    for (int i = 0; i < children.count; ++i) {
        RagBody* child = children[i];
        bool listed = false;
        for (int k = 0; k < scaling.childBodyIds.count && !listed; ++k)
            listed = scaling.childBodyIds[k] == child->id();
        if (!listed)
            continue;
        // Only the child's origin is moved with this body's scaling. Its own vertices and rotation
        // stay as they are.
        RtPoint t = child->localMatrix.translation();
        RtTransformPoint(t, own);
        child->localMatrix.setTranslation(t);
        child->drawMatrix.setTranslation(t);
        child->updateTransforms();
        child->refresh();
    }
    // Takes the scaled vertices as the new rest state, so that the next evaluateEffects does not
    // bring the old size back.
    saveVertices();
    refresh();
}

void RagBody::applyScaling(const RaBodyScaling& scaling)
{
    scaleVertices(scaling, nullptr, false);
}

// Scales by the reciprocal factors, which reverses applyScaling where no factor is 0.
void RagBody::applyInverseScaling(const RaBodyScaling& scaling)
{
    scaleVertices(scaling, nullptr, true);
}

void RagBody::applyFlexScaling(const RaBodyScaling& scaling, const RaBodyScaling& weighted)
{
    scaleVertices(scaling, &weighted, false);
}

void RagBody::applyInverseFlexScaling(const RaBodyScaling& scaling, const RaBodyScaling& weighted)
{
    scaleVertices(scaling, &weighted, true);
}
