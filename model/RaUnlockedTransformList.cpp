/*
 * Holds a body's transforms as an ordered array of raw pointers, answers queries about them, and
 * edits or reorders them. The find methods scan from the front, so with duplicates the first match
 * wins. Methods that take a DOF code or a source transform build a new object and hand it to
 * insertAt(), which ignores null, so an unknown code leaves the list unchanged. complete() adds
 * the missing DOFs and ends in normalize(), which rebuilds the order around the driven transforms.
 * setTransform() and normalize() delete transforms, so pointers fetched earlier may dangle
 * afterwards.
 */
#include "model/RaUnlockedTransformList.h"

#include <cstdlib>

#include "base/RtCoordSystem.h"
#include "model/RaFrame.h"

RaUnlockedTransformList::RaUnlockedTransformList(const RaUnlockedTransformList& other)
    : RtDArray<RaUnlockedTransform*>()
{
    cloneFrom(other);
}

RaUnlockedTransformList& RaUnlockedTransformList::operator=(const RaUnlockedTransformList& other)
{
    if (this != &other)
        cloneFrom(other);
    return *this;
}

void RaUnlockedTransformList::cloneFrom(const RaUnlockedTransformList& other)
{
    // Clones first: other may share transforms with this list.
    RtDArray<RaUnlockedTransform*> clones;
    // A transform whose clone is null is skipped, so the copy can be shorter than other.
    for (int i = 0; i < other.count; ++i)
        if (RaUnlockedTransform* t = other[i]->clone())
            clones.append(t);
    // The base assignment copies the pointers; this class's own operator= would clone the clones
    // and leak the first set.
    RtArray<RaUnlockedTransform*>::operator=(clones);
}

// ---- queries ---------------------------------------------------------------------------

bool RaUnlockedTransformList::hasDriven(bool rotation, int axis) const
{
    for (int i = 0; i < count; ++i) {
        const RaUnlockedTransform* t = data[i];
        if (t->isRotation() == rotation && t->axis == axis && t->isDriven())
            return true;
    }
    return false;
}

bool RaUnlockedTransformList::hasTranslation() const
{
    return hasTranslationX() || hasTranslationY() || hasTranslationZ();
}

bool RaUnlockedTransformList::hasRotation() const
{
    return hasRotationX() || hasRotationY() || hasRotationZ();
}

// The kind must match exactly: a combination on the same axis is not found under the plain kind,
// whereas findBySlot() accepts either.
RaUnlockedTransform* RaUnlockedTransformList::findTransform(int kind, int axis) const
{
    for (int i = 0; i < count; ++i)
        if (data[i]->kind == kind && data[i]->axis == axis)
            return data[i];
    return nullptr;
}

RaUnlockedTransform* RaUnlockedTransformList::findBySlot(int slot) const
{
    for (int i = 0; i < count; ++i)
        if (data[i]->slotIndex() == slot)
            return data[i];
    return nullptr;
}

int RaUnlockedTransformList::dofCodeAt(int index) const
{
    if (index < 0 || index >= count)
        return -1;
    return data[index]->dofCode();
}

void RaUnlockedTransformList::dofCodes(RtList<int>& out) const
{
    out.deleteAll();
    for (int i = 0; i < 6; ++i)
        out.append(dofCodeAt(i));
}

// A list of RZ, TX, RX writes 3 then 1 and leaves order[2] as the caller set it.
void RaUnlockedTransformList::rotationOrder(int order[3]) const
{
    int n = 0;
    for (int i = 0; i < count && n < 3; ++i) {
        const RaUnlockedTransform* t = data[i];
        if (t->isRotation() && t->axis >= 0 && t->axis <= 2)
            order[n++] = t->axis + 1;
    }
}

void RaUnlockedTransformList::rotationOrder(RtArray<int>& order) const
{
    // The overload below writes up to three entries through the raw pointer, so the storage must
    // exist first.
    if (order.count < 3)
        order.resizeFill(3, 0);
    rotationOrder(order.data);
}

void RaUnlockedTransformList::drivenRotationOrder(RtDArray<int>& out) const
{
    // The zeros mark entries that rotationOrder() did not fill; with fewer than three rotations
    // one survives and triggers the abort below. For driven RZ, undriven RX and driven RY the
    // order is 3, 1, 2 and out receives 3, 2.
    int order[3] = {0, 0, 0};
    rotationOrder(order);
    out.freeAll();
    for (int i = 0; i < 3; ++i) {
        if (order[i] < 1 || order[i] > 3)
            std::abort();
        if (hasDriven(true, order[i] - 1))
            out.append(order[i]);
    }
}

void RaUnlockedTransformList::allSysVars(RtDArray<int>& out) const
{
    for (int i = 0; i < count; ++i)
        out.appendAll(data[i]->sysVarIds());
}

// A combination contributes only its first id and a transform without ids nothing, so positions in
// out need not match positions in the list.
void RaUnlockedTransformList::firstSysVars(bool rotation, RtDArray<int>& out) const
{
    for (int i = 0; i < count; ++i) {
        if (data[i]->isRotation() != rotation)
            continue;
        const RtDArray<int> ids = data[i]->sysVarIds();
        if (ids.count > 0)
            out.append(ids[0]);
    }
}

void RaUnlockedTransformList::transformsDrivenBy(int id, RtList<RaUnlockedTransform*>& out) const
{
    for (int i = 0; i < count; ++i)
        if (data[i]->isDrivenBy(id))
            out.append(data[i]);
}

bool RaUnlockedTransformList::isDrivenBy(int id) const
{
    for (int i = 0; i < count; ++i)
        if (data[i]->isDrivenBy(id))
            return true;
    return false;
}

void RaUnlockedTransformList::motionRotation(RtQuaternion& out, const RaFrame& frame) const
{
    RtCoordSystem M;
    // Each apply() multiplies from the left, so changing the list order changes the resulting
    // rotation.
    for (int i = 0; i < count; ++i)
        data[i]->apply(frame, M);
    RtRotMatrix R;
    M.getRotation(R);
    RtRotMatrixToQuaternion(R, out);
}

// ---- changes ---------------------------------------------------------------------------------

void RaUnlockedTransformList::insertAt(int position, RaUnlockedTransform* transform)
{
    if (!transform)
        return;
    if (position < 0)
        position = 0;
    if (position >= count)
        append(transform);
    else
        insert(position, 1, transform);
}

void RaUnlockedTransformList::appendCopy(const RaUnlockedTransform* transform)
{
    if (transform)
        insertAt(count, transform->clone());
}

void RaUnlockedTransformList::appendTransform(int dofCode, int sysVarId)
{
    insertAt(count, RaNewTransform(dofCode, sysVarId));
}

void RaUnlockedTransformList::appendCombination(int dofCode, const RtArray<int>& ids,
                                                const RtArray<float>& coefficients, float constant)
{
    insertAt(count, RaNewCombTransform(dofCode, ids, coefficients, constant));
}

void RaUnlockedTransformList::insertTransform(int position, int dofCode, int sysVarId)
{
    insertAt(position, RaNewTransform(dofCode, sysVarId));
}

void RaUnlockedTransformList::insertCombination(int position, int dofCode, const RtArray<int>& ids,
                                                const RtArray<float>& coefficients, float constant)
{
    insertAt(position, RaNewCombTransform(dofCode, ids, coefficients, constant));
}

void RaUnlockedTransformList::setTransform(int index, const RaUnlockedTransform* transform)
{
    if (index < 0 || index >= count || !transform)
        return;
    // Cloned before the delete because the argument may be the very transform being replaced; a
    // null clone keeps the old one.
    RaUnlockedTransform* copy = transform->clone();
    if (!copy)
        return;
    delete data[index];
    data[index] = copy;
}

// Without a transform of that slot the pointer is not stored and stays with the caller;
// normalize() relies on this to detect placeholders that found no place.
void RaUnlockedTransformList::insertAfterSlot(int slot, RaUnlockedTransform* transform)
{
    for (int i = 0; i < count; ++i) {
        if (data[i]->slotIndex() == slot) {
            insertAt(i + 1, transform);
            return;
        }
    }
}

// Driven RX, driven TY and placeholders for the rest become TX, RX, TY, TZ, RZ, RY: the driven
// pair keeps its order, TX goes to the front, and TZ, RZ and RY chain on behind TY.
void RaUnlockedTransformList::normalize()
{
    RaUnlockedTransformList ordered;
    for (int i = 0; i < count; ++i)
        if (data[i]->isDriven())
            ordered.append(data[i]);

    // Each placeholder: its slot, whether its DOF is driven, and the slot it
    // follows (-1: the front).
    struct Step {
        int slot;
        bool driven;
        int after;
    } steps[] = {
        {3, hasTranslationX(), -1}, {4, hasTranslationY(), 3}, {5, hasTranslationZ(), 4},
        {2, hasRotationZ(), 5},     {1, hasRotationY(), 2},    {0, hasRotationX(), 1},
    };
    // The steps must run in this order, since each looks in ordered for the slot that an earlier
    // step placed or that is driven. If that anchor is missing, the placeholder is left out, and
    // so are those that follow it in the chain.
    for (const Step& s : steps) {
        if (s.driven)
            continue;
        RaUnlockedTransform* t = findBySlot(s.slot);
        if (!t)
            continue;
        if (s.after < 0)
            ordered.insertAt(0, t);
        else
            ordered.insertAfterSlot(s.after, t);
    }

    // The list owns what it held: a placeholder left out is deleted.
    for (int i = 0; i < count; ++i) {
        // Compared by pointer, so a second undriven transform of the same DOF counts as left out.
        bool kept = false;
        for (int j = 0; j < ordered.count && !kept; ++j)
            kept = ordered[j] == data[i];
        for (int j = 0; j < i && !kept; ++j)
            kept = data[j] == data[i];  // the same pointer twice goes once
        if (!kept)
            delete data[i];
    }
    // Hands over the pointers themselves; the class's own assignment would clone them and orphan
    // the originals.
    RtArray<RaUnlockedTransform*>::operator=(ordered);
    ordered.freeAll();
}

void RaUnlockedTransformList::complete()
{
    // Indexed directly by DOF code, so entry 0 is unused. A combination or an unbound transform
    // also counts as present.
    bool present[7] = {false, false, false, false, false, false, false};
    for (int i = 0; i < count; ++i) {
        const int code = data[i]->dofCode();
        if (code >= 1 && code <= 6)
            present[code] = true;
    }
    for (int code = RaDofTX; code <= RaDofRZ; ++code)
        if (!present[code])
            appendTransform(code, 0);
    normalize();
}

// With the map 4, 0, 7, id 3 becomes 7, id 2 becomes 0, which unbinds a plain transform, and ids 0
// and 9 stay. Each id is looked up once per pass, so a map of 2, 1 swaps two variables. The order
// is not renewed here, even when a transform becomes unbound.
void RaUnlockedTransformList::remapSysVars(const RtDArray<int>& map)
{
    for (int i = 0; i < count; ++i) {
        RaUnlockedTransform* t = data[i];
        if (t->isPlain()) {
            const int n = t->plainSysVarId();
            if (n >= 1 && n <= map.count)
                t->setSysVarId(map[n - 1]);
        } else if (RaSysVarComb* comb = t->sysVarComb()) {
            for (int j = 0; j < comb->ids.count; ++j) {
                const int n = comb->ids[j];
                if (n >= 1 && n <= map.count)
                    comb->ids[j] = map[n - 1];
            }
        } else {
            std::abort();
        }
    }
}
