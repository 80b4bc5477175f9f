// Unlocked transforms: the degrees of freedom of a body, each a translation
// along or a rotation about one of the body's own axes, driven either by one
// system variable of a frame or by a linear combination of several.
//
// Applying a transform pre-multiplies a row-vector matrix (M := X.M), so a
// body's list T1..Tn applied in order to the identity gives Tn...T1. A plain
// transform with variable 0 is unbound: it exists but nothing drives it.
#ifndef RA_UNLOCKED_TRANSFORM_H
#define RA_UNLOCKED_TRANSFORM_H

#include <cstdint>
#include <iosfwd>
#include <set>

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtStr.h"

class RaFrame;
class RaTransformRef;

// DOF codes, as the mapping file names them.
enum RaDofCode {
    RaDofTX = 1,
    RaDofTY = 2,
    RaDofTZ = 3,
    RaDofRX = 4,
    RaDofRY = 5,
    RaDofRZ = 6
};

// Classes of RaDofCodeAxisKind.
enum { RaDofTranslationClass = 1, RaDofRotationClass = 2 };

// System variables that the mapping holds fixed: a variable is filtered
// while the filter is enabled and holds its id.
struct RaSysVarFilter {
    RaSysVarFilter() : enabled(false) {}
    bool isFiltered(int id) const { return enabled && ids.count(id) != 0; }

    bool enabled;
    std::set<int> ids;
};

// constant + sum of coefficients[i] x value of variable ids[i]. Terms whose
// variable lies beyond a frame's values count as 0 and are never set.
class RaSysVarComb {
public:
    RaSysVarComb() : constant(0.0f) {}
    RaSysVarComb(float constant, const RtArray<float>& coefficients, const RtArray<int>& ids);
    RaSysVarComb(const RaSysVarComb& other);
    // The combination with every term that the reference's filter holds
    // folded into the constant at its value in the frame.
    RaSysVarComb(const RaTransformRef& ref, const RaSysVarComb& source, const RaFrame& frame);
    RaSysVarComb& operator=(const RaSysVarComb& other) = default;

    float value(const RaFrame& frame) const;
    // The least-norm change of the in-range variables that gives the target;
    // nothing when no in-range coefficient is non-zero.
    void setValue(RaFrame& frame, float target) const;

    void appendTerm(int id, float coefficient);
    void removeTerm(int position);
    // Removes the terms at the given positions; positions outside the terms
    // are ignored.
    void removeTerms(const RtArray<int>& positions);

    int numTerms() const { return coefficients.count; }
    bool operator==(const RaSysVarComb& other) const;
    bool operator!=(const RaSysVarComb& other) const { return !(*this == other); }
    void print(std::ostream& os) const;

    float constant;
    RtDArray<float> coefficients;
    RtDArray<int> ids;
};

class RaUnlockedTransform {
public:
    enum Kind { Translation = 0, CombTranslation = 1, Rotation = 2, CombRotation = 3 };

    virtual ~RaUnlockedTransform() {}

    // M := X(value).M for the frame; an unbound plain transform leaves M.
    virtual void apply(const RaFrame& frame, RtCoordSystem& M) const = 0;
    // The translation along, or angle in radians about, the axis.
    virtual float value(const RaFrame& frame) const = 0;
    // Changes the frame so that value() gives the amount.
    virtual void setValue(RaFrame& frame, float amount) const = 0;
    // Debug text without a trailing newline.
    virtual void print(std::ostream& os) const = 0;
    virtual bool equals(const RaUnlockedTransform& other) const;

    // A new copy of the same kind; null for a kind outside 0 to 3.
    RaUnlockedTransform* clone() const;

    bool isTranslation() const { return kind == Translation || kind == CombTranslation; }
    bool isRotation() const { return kind == Rotation || kind == CombRotation; }
    bool isPlain() const { return kind == Translation || kind == Rotation; }
    bool isCombination() const { return kind == CombTranslation || kind == CombRotation; }
    // Combinations always; plain transforms with a variable.
    bool isDriven() const;

    int dofCode() const;
    // RX 0, RY 1, RZ 2, TX 3, TY 4, TZ 5; 3 for an axis outside 0 to 2.
    int slotIndex() const;
    RtStr typeName(bool shortForm) const;
    RtStr axisName(bool shortForm) const;

    RtDArray<int> sysVarIds() const;
    bool isDrivenBy(int id) const;
    // Plain transforms only.
    void setSysVarId(int id);
    // The variable of a plain transform; 0 for combinations.
    int plainSysVarId() const;
    // Null for plain transforms.
    RaSysVarComb* sysVarComb();
    const RaSysVarComb* sysVarComb() const;

    int32_t kind;
    int32_t axis;

protected:
    RaUnlockedTransform(int k, int a) : kind(k), axis(a) {}
    RaUnlockedTransform(const RaUnlockedTransform&) = default;
};

// What the two plain kinds share: one system variable drives them.
class RaPlainTransform : public RaUnlockedTransform {
public:
    void apply(const RaFrame& frame, RtCoordSystem& M) const override;
    float value(const RaFrame& frame) const override;
    void setValue(RaFrame& frame, float amount) const override;
    void print(std::ostream& os) const override;
    bool equals(const RaUnlockedTransform& other) const override;

    int32_t sysVarId;

protected:
    RaPlainTransform(int kind, int axis, int id) : RaUnlockedTransform(kind, axis), sysVarId(id) {}
};

class RaTranslation : public RaPlainTransform {
public:
    explicit RaTranslation(int axis, int sysVarId = 0) : RaPlainTransform(Translation, axis, sysVarId) {}
};

class RaRotation : public RaPlainTransform {
public:
    explicit RaRotation(int axis, int sysVarId = 0) : RaPlainTransform(Rotation, axis, sysVarId) {}
};

// What the two combination kinds share.
class RaCombTransform : public RaUnlockedTransform, public RaSysVarComb {
public:
    void apply(const RaFrame& frame, RtCoordSystem& M) const override;
    float value(const RaFrame& frame) const override;
    void setValue(RaFrame& frame, float amount) const override;
    void print(std::ostream& os) const override;
    bool equals(const RaUnlockedTransform& other) const override;

protected:
    RaCombTransform(int kind, int axis, const RtArray<float>& coefficients, const RtArray<int>& ids,
                    float constant)
        : RaUnlockedTransform(kind, axis), RaSysVarComb(constant, coefficients, ids) {}
};

class RaCombTranslation : public RaCombTransform {
public:
    RaCombTranslation(int axis, const RtArray<float>& coefficients, const RtArray<int>& ids,
                      float constant)
        : RaCombTransform(CombTranslation, axis, coefficients, ids, constant) {}
};

class RaCombRotation : public RaCombTransform {
public:
    RaCombRotation(int axis, const RtArray<float>& coefficients, const RtArray<int>& ids,
                   float constant)
        : RaCombTransform(CombRotation, axis, coefficients, ids, constant) {}
};

// A transform seen through the mapping's system-variable filter.
class RaTransformRef {
public:
    enum { Tag = 0xFDCA9 };

    RaTransformRef(const RaUnlockedTransform* t, const RaSysVarFilter* f)
        : tag(Tag), transform(t), filter(f) {}

    bool isFiltered(int id) const { return filter && filter->isFiltered(id); }
    // True with the id for a bound, unfiltered plain transform.
    bool sysVarId(int& id) const;
    RtDArray<int> sysVarIds() const;
    bool isDrivenBy(int id) const;
    // A plain transform whose variable is filtered is named as a combination.
    RtStr typeName(bool shortForm) const;
    // Sets a driven transform's value; filtered variables keep theirs.
    void setValue(RaFrame& frame, float value) const;

    int64_t tag;
    const RaUnlockedTransform* transform;
    const RaSysVarFilter* filter;
};

// A new plain transform for a DOF code (1 to 6); null for another code.
RaUnlockedTransform* RaNewTransform(int dofCode, int sysVarId);
RaUnlockedTransform* RaNewCombTransform(int dofCode, const RtArray<int>& ids,
                                        const RtArray<float>& coefficients, float constant);
// Axis and class (RaDofTranslationClass or RaDofRotationClass) of a code;
// both untouched for a code outside 1 to 6.
void RaDofCodeAxisKind(int dofCode, int& axis, int& dofClass);
// "T", "CT", "R", "CR" or the long names; null for another kind.
RtStr RaTransformTypeName(int kind, bool shortForm);
// "tx" ... "rz"; null outside 1 to 6.
RtStr RaDofName(int dofCode);
// Case-insensitive; -1 for a name not in the table.
int RaDofCodeFromName(const char* name);

std::ostream& operator<<(std::ostream& os, const RaUnlockedTransform& t);

#endif
