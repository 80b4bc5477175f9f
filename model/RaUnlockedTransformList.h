// The degrees of freedom of one body: unlocked transforms in the order of
// application. A list does not delete its transforms; the body map that
// holds it does.
//
// The normalised order, which the mapping reader and complete() leave, is
// the driven transforms in their given order with the undriven placeholders
// of the six DOFs gathered around them: TX first, TY after TX, TZ after TY,
// RZ after TZ, RY after RZ and RX after RY.
#ifndef RA_UNLOCKED_TRANSFORM_LIST_H
#define RA_UNLOCKED_TRANSFORM_LIST_H

#include "base/RtArray.h"
#include "base/RtList.h"
#include "base/RtQuaternion.h"
#include "model/RaUnlockedTransform.h"

class RaFrame;

class RaUnlockedTransformList : public RtDArray<RaUnlockedTransform*> {
public:
    RaUnlockedTransformList() {}
    // Clones every transform.
    RaUnlockedTransformList(const RaUnlockedTransformList& other);
    // Replaces the pointers by clones of other's transforms; the old ones
    // are left to their owner.
    RaUnlockedTransformList& operator=(const RaUnlockedTransformList& other);

    // Driven transforms of a translation or rotation kind on an axis.
    bool hasTranslationX() const { return hasDriven(false, 0); }
    bool hasTranslationY() const { return hasDriven(false, 1); }
    bool hasTranslationZ() const { return hasDriven(false, 2); }
    bool hasTranslation() const;
    bool hasRotationX() const { return hasDriven(true, 0); }
    bool hasRotationY() const { return hasDriven(true, 1); }
    bool hasRotationZ() const { return hasDriven(true, 2); }
    bool hasRotation() const;
    bool hasRotation(int axis) const { return hasDriven(true, axis); }

    // The first transform of exactly that kind and axis, or null.
    RaUnlockedTransform* findTransform(int kind, int axis) const;
    // The first plain transform on the axis, or null.
    RaUnlockedTransform* findTranslationX() const { return findTransform(RaUnlockedTransform::Translation, 0); }
    RaUnlockedTransform* findTranslationY() const { return findTransform(RaUnlockedTransform::Translation, 1); }
    RaUnlockedTransform* findTranslationZ() const { return findTransform(RaUnlockedTransform::Translation, 2); }
    RaUnlockedTransform* findRotationX() const { return findTransform(RaUnlockedTransform::Rotation, 0); }
    RaUnlockedTransform* findRotationY() const { return findTransform(RaUnlockedTransform::Rotation, 1); }
    RaUnlockedTransform* findRotationZ() const { return findTransform(RaUnlockedTransform::Rotation, 2); }
    // The variable of the first plain transform on the axis; 0 when the
    // list has none.
    int translationXVar() const { return varOf(findTranslationX()); }
    int translationYVar() const { return varOf(findTranslationY()); }
    int translationZVar() const { return varOf(findTranslationZ()); }
    int rotationXVar() const { return varOf(findRotationX()); }
    int rotationYVar() const { return varOf(findRotationY()); }
    int rotationZVar() const { return varOf(findRotationZ()); }
    RaUnlockedTransform* findBySlot(int slot) const;

    // Translation kinds: axis + 1; rotation kinds: axis + 4; -1 past the end.
    int dofCodeAt(int index) const;
    // dofCodeAt of positions 0 to 5.
    void dofCodes(RtList<int>& out) const;
    // Axis ids (1 X, 2 Y, 3 Z) of the first three rotation-kind transforms
    // in list order; entries without one are left as they are.
    void rotationOrder(int order[3]) const;
    // The same into the array's storage, which is grown to three entries
    // when it is shorter.
    void rotationOrder(RtArray<int>& order) const;
    // The rotation order's axes that have a driven rotation. The list must
    // hold exactly three rotation-kind transforms; it aborts otherwise.
    void drivenRotationOrder(RtDArray<int>& out) const;

    // Appended to out in list order.
    void allSysVars(RtDArray<int>& out) const;
    // The first id of each translation-kind (rotation-kind) transform.
    void translationSysVars(RtDArray<int>& out) const { firstSysVars(false, out); }
    void rotationSysVars(RtDArray<int>& out) const { firstSysVars(true, out); }

    void transformsDrivenBy(int id, RtList<RaUnlockedTransform*>& out) const;
    bool isDrivenBy(int id) const;

    // The rotation of the evaluated list as a quaternion.
    void motionRotation(RtQuaternion& out, const RaFrame& frame) const;

    void appendCopy(const RaUnlockedTransform* transform);
    void appendTransform(int dofCode, int sysVarId);
    void appendCombination(int dofCode, const RtArray<int>& ids, const RtArray<float>& coefficients,
                           float constant);
    // Before the position; a position past the end appends.
    void insertTransform(int position, int dofCode, int sysVarId);
    void insertCombination(int position, int dofCode, const RtArray<int>& ids,
                           const RtArray<float>& coefficients, float constant);
    // A clone replaces the transform at the index, which is deleted.
    void setTransform(int index, const RaUnlockedTransform* transform);
    // Inserts the pointer after the first transform of the slot.
    void insertAfterSlot(int slot, RaUnlockedTransform* transform);

    // Puts the list in the normalised order. Undriven transforms that find
    // no place are deleted.
    void normalize();
    // Adds an unbound transform for every missing DOF, then normalises.
    void complete();
    // Id n (1-based) becomes map[n - 1] where the map reaches it.
    void remapSysVars(const RtDArray<int>& map);

protected:
    void cloneFrom(const RaUnlockedTransformList& other);

private:
    bool hasDriven(bool rotation, int axis) const;
    void firstSysVars(bool rotation, RtDArray<int>& out) const;
    static int varOf(const RaUnlockedTransform* t) { return t ? t->plainSysVarId() : 0; }
    void insertAt(int position, RaUnlockedTransform* transform);
};

#endif
