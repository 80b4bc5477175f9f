/*
 * Evaluates and edits the single-axis moves that place a body: a transform turns variables of a
 * frame into an offset or angle applied to a coordinate system, and can also write a wanted value
 * back into those variables. A plain transform reads one variable, a combination a constant plus a
 * weighted sum. RaTransformRef looks at a transform through a filter and treats the filtered
 * variables as constants, so that edits leave them alone. The functions at the end build
 * transforms from DOF codes and convert codes and names through one table.
 */
#include "model/RaUnlockedTransform.h"

#include <ostream>

#include "base/RtPoint.h"
#include "model/RaFrame.h"

namespace {

// An axis outside 0 to 2 leaves M as it is; rotate does the same.
void translate(RtCoordSystem& M, int axis, float v)
{
    switch (axis) {
    case 0: M.preTranslateX(v); break;
    case 1: M.preTranslateY(v); break;
    case 2: M.preTranslateZ(v); break;
    default: break;
    }
}

void rotate(RtCoordSystem& M, int axis, float v)
{
    switch (axis) {
    case 0: M.preRotateX(v); break;
    case 1: M.preRotateY(v); break;
    case 2: M.preRotateZ(v); break;
    default: break;
    }
}

// Ids count from 1, so id n lives in data[n - 1]. Id 0 and ids past the frame's count fail here,
// which keeps the direct accesses to data in bounds.
bool inFrame(const RaFrame& frame, int id)
{
    return id >= 1 && id <= frame.count;
}

struct DofEntry {
    const char* name;
    int axis;
    int dofClass;
};

// Indexed by DOF code minus 1, so the order is fixed: dofCode() computes the same numbering from
// axis and kind without this table.
const DofEntry kDofs[] = {
    {"tx", 0, RaDofTranslationClass}, {"ty", 1, RaDofTranslationClass},
    {"tz", 2, RaDofTranslationClass}, {"rx", 0, RaDofRotationClass},
    {"ry", 1, RaDofRotationClass},    {"rz", 2, RaDofRotationClass},
};

} // namespace

// ---- RaSysVarComb --------------------------------------------------------------

RaSysVarComb::RaSysVarComb(float c, const RtArray<float>& coefs, const RtArray<int>& varIds)
    : constant(c), coefficients(coefs), ids(varIds)
{
}

RaSysVarComb::RaSysVarComb(const RaSysVarComb& other)
    : constant(other.constant), coefficients(other.coefficients), ids(other.ids)
{
}

// Reduces a combination to its unfiltered terms by folding the filtered ones into the constant at
// their present values. With constant 1 and terms 2 * v3 + 0.5 * v4, v3 filtered and at 10, the
// result is constant 21 with the one term 0.5 * v4. It holds only as long as the filtered
// variables keep those values in the frame.
RaSysVarComb::RaSysVarComb(const RaTransformRef& ref, const RaSysVarComb& source,
                           const RaFrame& frame)
    : constant(0.0f)
{
    float held = 0.0f;
    for (int i = 0; i < source.numTerms(); ++i) {
        const int id = source.ids[i];
        if (ref.isFiltered(id))
            held += source.coefficients[i] * frame.sysVar(id);
        else
            appendTerm(id, source.coefficients[i]);
    }
    constant = held + source.constant;
}

// A term whose variable lies outside the frame adds nothing.
float RaSysVarComb::value(const RaFrame& frame) const
{
    float v = constant;
    for (int i = 0; i < coefficients.count; ++i)
        if (inFrame(frame, ids[i]))
            v += coefficients[i] * frame.data[ids[i] - 1].value;
    return v;
}

// Spreads the needed change over the variables in proportion to their coefficients, the smallest
// joint move that reaches the target when the ids differ. With coefficients 1 and 2 and a change
// of 10, s is 5, the variables move by 2 and 4, and the sum grows by 2 + 8 = 10.
void RaSysVarComb::setValue(RaFrame& frame, float target) const
{
    const float current = value(frame);
    float s = 0.0f;
    for (int i = 0; i < coefficients.count; ++i)
        if (inFrame(frame, ids[i]))
            s += coefficients[i] * coefficients[i];
    // No term lies in the frame, or the coefficients are all zero: nothing can move the value, and
    // s could not be divided by. The negated test also stops a NaN.
    if (!(s > 0.0f))
        return;
    // The constant cancels out, so apart from rounding this is target minus current.
    const float change = (target - constant) - (current - constant);
    for (int i = 0; i < coefficients.count; ++i)
        if (inFrame(frame, ids[i]))
            frame.data[ids[i] - 1].value += change * coefficients[i] / s;
}

// The two arrays run in parallel; a term is one entry at the same position in both.
void RaSysVarComb::appendTerm(int id, float coefficient)
{
    coefficients.append(coefficient);
    ids.append(id);
}

void RaSysVarComb::removeTerm(int position)
{
    RtDArray<int> positions;
    positions.append(position);
    removeTerms(positions);
}

// Positions refer to the arrays as they are before the call, so their order is free, and repeated
// or out-of-range ones do no harm. Removing 0 and 2 from ids 5, 6, 7 leaves 6.
void RaSysVarComb::removeTerms(const RtArray<int>& positions)
{
    RtDArray<float> keptCoefficients;
    RtDArray<int> keptIds;
    for (int i = 0; i < coefficients.count; ++i) {
        bool removed = false;
        for (int j = 0; j < positions.count && !removed; ++j)
            removed = positions.data[j] == i;
        if (!removed) {
            keptCoefficients.append(coefficients[i]);
            keptIds.append(ids[i]);
        }
    }
    coefficients = keptCoefficients;
    ids = keptIds;
}

// Compares exactly and in order: the same terms in another order are unequal, and a NaN makes a
// combination differ even from itself.
bool RaSysVarComb::operator==(const RaSysVarComb& other) const
{
    if (!(constant == other.constant) || coefficients.count != other.coefficients.count ||
        ids.count != other.ids.count)
        return false;
    for (int i = 0; i < coefficients.count; ++i)
        if (!(coefficients[i] == other.coefficients[i]))
            return false;
    for (int i = 0; i < ids.count; ++i)
        if (ids[i] != other.ids[i])
            return false;
    return true;
}

void RaSysVarComb::print(std::ostream& os) const
{
    os << "  System Variables:\n";
    for (int i = 0; i < ids.count; ++i)
        os << "  " << ids[i] << "\n";
    os << "  Coefficients:\n";
    for (int i = 0; i < coefficients.count; ++i) {
        if (i > 0)
            os << "\n";
        os << "  " << coefficients[i];
    }
}

// ---- RaUnlockedTransform ----------------------------------------------------------

bool RaUnlockedTransform::equals(const RaUnlockedTransform& other) const
{
    return kind == other.kind && axis == other.axis;
}

// The caller owns the copy. The casts trust kind, so it must match the object's real class; an
// unknown kind gives null.
RaUnlockedTransform* RaUnlockedTransform::clone() const
{
    switch (kind) {
    case Translation: return new RaTranslation(*static_cast<const RaTranslation*>(this));
    case CombTranslation: return new RaCombTranslation(*static_cast<const RaCombTranslation*>(this));
    case Rotation: return new RaRotation(*static_cast<const RaRotation*>(this));
    case CombRotation: return new RaCombRotation(*static_cast<const RaCombRotation*>(this));
    default: return nullptr;
    }
}

// A combination counts as driven even when it has no terms, since its constant alone can move the
// body.
bool RaUnlockedTransform::isDriven() const
{
    return isCombination() || plainSysVarId() != 0;
}

// Translations are 1 to 3 and rotations 4 to 6: a rotation about Y (axis 1) gives 1 + 1 + 3 = 5,
// which is "ry" in kDofs.
int RaUnlockedTransform::dofCode() const
{
    return axis + 1 + (isRotation() ? 3 : 0);
}

// Rotations come first here, unlike in the DOF codes: the Z rotation is slot 2 but code 6, the Z
// translation slot 5 but code 3.
int RaUnlockedTransform::slotIndex() const
{
    if (axis < 0 || axis > 2)
        return 3;
    return isRotation() ? axis : axis + 3;
}

RtStr RaUnlockedTransform::typeName(bool shortForm) const
{
    return RaTransformTypeName(kind, shortForm);
}

RtStr RaUnlockedTransform::axisName(bool shortForm) const
{
    static const char* const names[] = {"X", "Y", "Z"};
    RtStr name;
    if (axis >= 0 && axis <= 2)
        name = names[axis];
    if (shortForm)
        return name;
    return name.isNull() ? RtStr("Axis") : name + "Axis";
}

// A combination returns its ids as stored, repeats included; a plain transform returns its id only
// when positive, so an undriven one gives an empty array.
RtDArray<int> RaUnlockedTransform::sysVarIds() const
{
    if (const RaSysVarComb* comb = sysVarComb())
        return comb->ids;
    RtDArray<int> out;
    if (plainSysVarId() > 0)
        out.append(plainSysVarId());
    return out;
}

bool RaUnlockedTransform::isDrivenBy(int id) const
{
    if (const RaSysVarComb* comb = sysVarComb()) {
        for (int i = 0; i < comb->ids.count; ++i)
            if (comb->ids[i] == id)
                return true;
        return false;
    }
    return plainSysVarId() != 0 && plainSysVarId() == id;
}

// Does nothing on a combination, whose variables are changed through sysVarComb().
void RaUnlockedTransform::setSysVarId(int id)
{
    if (isPlain())
        static_cast<RaPlainTransform*>(this)->sysVarId = id;
}

int RaUnlockedTransform::plainSysVarId() const
{
    return isPlain() ? static_cast<const RaPlainTransform*>(this)->sysVarId : 0;
}

// The cast goes by way of RaCombTransform so that the compiler can adjust the pointer to the
// RaSysVarComb base; a null result marks a transform that is no combination.
RaSysVarComb* RaUnlockedTransform::sysVarComb()
{
    return isCombination() ? static_cast<RaCombTransform*>(this) : nullptr;
}

const RaSysVarComb* RaUnlockedTransform::sysVarComb() const
{
    return const_cast<RaUnlockedTransform*>(this)->sysVarComb();
}

std::ostream& operator<<(std::ostream& os, const RaUnlockedTransform& t)
{
    t.print(os);
    return os;
}

// ---- plain transforms and combinations ----------------------------------------------

void RaPlainTransform::apply(const RaFrame& frame, RtCoordSystem& M) const
{
    // Id 0 means no variable, so the transform is the identity.
    if (sysVarId == 0)
        return;
    if (isRotation())
        rotate(M, axis, value(frame));
    else
        translate(M, axis, value(frame));
}

float RaPlainTransform::value(const RaFrame& frame) const
{
    return frame.sysVar(sysVarId);
}

void RaPlainTransform::setValue(RaFrame& frame, float amount) const
{
    frame.setSysVar(sysVarId, amount);
}

void RaPlainTransform::print(std::ostream& os) const
{
    os << (isRotation() ? "Rotation  " : "Translation  ") << RtAxis(axis) << "  " << sysVarId;
}

bool RaPlainTransform::equals(const RaUnlockedTransform& other) const
{
    return RaUnlockedTransform::equals(other) && sysVarId == other.plainSysVarId();
}

void RaCombTransform::apply(const RaFrame& frame, RtCoordSystem& M) const
{
    if (isRotation())
        rotate(M, axis, value(frame));
    else
        translate(M, axis, value(frame));
}

float RaCombTransform::value(const RaFrame& frame) const
{
    // The qualified name is needed: a plain value(frame) would find this method again and recurse
    // without end. The same goes for setValue and print.
    return RaSysVarComb::value(frame);
}

void RaCombTransform::setValue(RaFrame& frame, float amount) const
{
    RaSysVarComb::setValue(frame, amount);
}

void RaCombTransform::print(std::ostream& os) const
{
    os << (isRotation() ? "CombRotation  " : "CombTranslation  ") << RtAxis(axis) << "  \n";
    RaSysVarComb::print(os);
}

bool RaCombTransform::equals(const RaUnlockedTransform& other) const
{
    // The base comparison must come first: equal kinds ensure that other is a combination too, so
    // its sysVarComb() is not null when dereferenced.
    return RaUnlockedTransform::equals(other) && *this == *other.sysVarComb();
}

// ---- RaTransformRef ------------------------------------------------------------------------

bool RaTransformRef::sysVarId(int& id) const
{
    // Combinations are refused even with a single term, and id is left untouched whenever the
    // result is false.
    if (!transform->isPlain())
        return false;
    const int v = transform->plainSysVarId();
    if (v <= 0 || isFiltered(v))
        return false;
    id = v;
    return true;
}

RtDArray<int> RaTransformRef::sysVarIds() const
{
    const RtDArray<int> all = transform->sysVarIds();
    RtDArray<int> out;
    for (int i = 0; i < all.count; ++i)
        if (!isFiltered(all[i]))
            out.append(all[i]);
    return out;
}

// A filtered variable does not count as driving the transform, even though it still contributes to
// the value.
bool RaTransformRef::isDrivenBy(int id) const
{
    if (transform->isPlain() && transform->plainSysVarId() == 0)
        return false;
    const RtDArray<int> ids = sysVarIds();
    for (int i = 0; i < ids.count; ++i)
        if (ids[i] == id)
            return true;
    return false;
}

RtStr RaTransformRef::typeName(bool shortForm) const
{
    // A plain transform on a filtered variable is named as a combination, as it now acts like a
    // constant. Adding 1 works because each combination kind directly follows its plain one:
    // rotation 2 becomes 3, "CR".
    if (transform->isPlain() && isFiltered(transform->plainSysVarId()))
        return RaTransformTypeName(transform->kind + 1, shortForm);
    return transform->typeName(shortForm);
}

void RaTransformRef::setValue(RaFrame& frame, float value) const
{
    if (transform->isPlain()) {
        // A held variable acts as a constant, which no value can change.
        if (!isFiltered(transform->plainSysVarId()))
            transform->setValue(frame, value);
        return;
    }
    // The reduced combination is temporary, but it writes into the caller's frame. Having no
    // filtered terms, it puts the whole change on the free variables, and changes nothing if there
    // are none.
    if (const RaSysVarComb* comb = transform->sysVarComb())
        RaSysVarComb(*this, *comb, frame).setValue(frame, value);
}

// ---- DOF codes and names ----------------------------------------------------------------------

RaUnlockedTransform* RaNewTransform(int dofCode, int sysVarId)
{
    // RaDofCodeAxisKind leaves both untouched for a code out of range, so they need values
    // beforehand.
    int axis = 0, dofClass = 0;
    RaDofCodeAxisKind(dofCode, axis, dofClass);
    if (dofClass == RaDofTranslationClass)
        return new RaTranslation(axis, sysVarId);
    if (dofClass == RaDofRotationClass)
        return new RaRotation(axis, sysVarId);
    return nullptr;
}

// The caller owns the result, as with RaNewTransform. Ids and coefficients must pair up by
// position.
RaUnlockedTransform* RaNewCombTransform(int dofCode, const RtArray<int>& ids,
                                        const RtArray<float>& coefficients, float constant)
{
    int axis = 0, dofClass = 0;
    RaDofCodeAxisKind(dofCode, axis, dofClass);
    if (dofClass == RaDofTranslationClass)
        return new RaCombTranslation(axis, coefficients, ids, constant);
    if (dofClass == RaDofRotationClass)
        return new RaCombRotation(axis, coefficients, ids, constant);
    return nullptr;
}

void RaDofCodeAxisKind(int dofCode, int& axis, int& dofClass)
{
    if (dofCode < RaDofTX || dofCode > RaDofRZ)
        return;
    axis = kDofs[dofCode - 1].axis;
    dofClass = kDofs[dofCode - 1].dofClass;
}

RtStr RaTransformTypeName(int kind, bool shortForm)
{
    // Both tables are in the order of the kind values, on which the step from plain to combination
    // in RaTransformRef::typeName relies.
    static const char* const shortNames[] = {"T", "CT", "R", "CR"};
    static const char* const longNames[] = {"Translation", "Combination Translation", "Rotation",
                                            "Combination Rotation"};
    if (kind < 0 || kind > 3)
        return RtStr();
    return RtStr(shortForm ? shortNames[kind] : longNames[kind]);
}

RtStr RaDofName(int dofCode)
{
    if (dofCode < RaDofTX || dofCode > RaDofRZ)
        return RtStr();
    return RtStr(kDofs[dofCode - 1].name);
}

// The inverse of RaDofName, ignoring case: "RY" matches entry 4 and gives 5. A null or unknown
// name gives -1, which the functions taking a code treat as out of range.
int RaDofCodeFromName(const char* name)
{
    if (!name)
        return -1;
    for (int i = 0; i < 6; ++i)
        if (RtStr(name).compareNoCase(kDofs[i].name) == 0)
            return i + 1;
    return -1;
}
