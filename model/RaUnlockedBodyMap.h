// The body map: one body's transform list with its body id, scale
// variables and named attributes. It owns its transforms. Motion code
// reaches a body map through RaBodyMapRef, which pairs it with the
// mapping's system-variable filter.
#ifndef RA_UNLOCKED_BODY_MAP_H
#define RA_UNLOCKED_BODY_MAP_H

#include <cstdint>
#include <iosfwd>

#include "base/RtArray.h"
#include "base/RtList.h"
#include "base/RtStr.h"
#include "model/RaUnlockedTransformList.h"

class RaFrame;

// A named value of a body, kept in a system variable of the frame when its
// variable lies within the frame, else in a frame tag "body<id>.<name>".
struct RaBodyMapAttribute {
    enum { Tag = 0xAAFF123 };
    // Kinds 3 and 4 round the value to an integer; 4 limits it to 0..1.
    enum { MinKind = 1, IntegerKind = 3, BooleanKind = 4, MaxKind = 4 };

    RaBodyMapAttribute() : tag(Tag), sysVarId(0), kind(0) {}
    RaBodyMapAttribute(const RtStr& n, int id, int k) : tag(Tag), name(n), sysVarId(id), kind(k) {}
    RaBodyMapAttribute(const RaBodyMapAttribute& other)
        : tag(Tag), name(other.name), sysVarId(other.sysVarId), kind(other.kind) {}
    RaBodyMapAttribute& operator=(const RaBodyMapAttribute& other)
    {
        name = other.name;
        sysVarId = other.sysVarId;
        kind = other.kind;
        return *this;
    }

    void setValue(RaFrame& frame, int bodyId, double value) const;
    // False when the frame holds no value for it.
    bool value(double& out, int bodyId, const RaFrame& frame) const;

    int64_t tag;
    RtStr name;
    int32_t sysVarId;
    int32_t kind;
};

// The tag that keeps the attribute of that name for the body: "body<id>.<name>".
RtStr RaBodyAttributeTag(int bodyId, const RtStr& name);

class RaUnlockedBodyMap : public RaUnlockedTransformList {
public:
    // For the mapping reader: body id -1, nothing else.
    RaUnlockedBodyMap();
    // The transforms of setTransforms.
    RaUnlockedBodyMap(int bodyId, const RtList<int>& dofCodes, const RtList<int>& sysVars);
    RaUnlockedBodyMap(const RaUnlockedBodyMap& other);
    ~RaUnlockedBodyMap() override;
    RaUnlockedBodyMap& operator=(const RaUnlockedBodyMap& other);

    // Clears the map, then for positions 0 to 5 appends a plain transform
    // of the code at that position driven by the code-th variable of
    // sysVars (0 when the list is shorter).
    void setTransforms(const RtList<int>& dofCodes, const RtList<int>& sysVars);
    // Deletes the transforms and zeroes the scale variables; the attributes
    // stay.
    void clear();
    // The text form of the mapping file: the body id, the six DOF codes in
    // the order of application and one transform line per code;
    // the list is then normalised. False after an error was recorded on
    // RtGlobalStatus. Defined with the mapping reader.
    bool read(std::istream& in);

    // Transforms and attributes; not the body id or scale variables.
    bool operator==(const RaUnlockedBodyMap& other) const;
    bool operator!=(const RaUnlockedBodyMap& other) const { return !(*this == other); }
    bool equalsWithId(const RaUnlockedBodyMap& other) const;

    using RaUnlockedTransformList::findTransform;
    // The first transform of the code's class (combinations included) on
    // its axis, or null.
    RaUnlockedTransform* findTransform(int dofCode) const;
    // Case-insensitive; index -1 and null when there is none.
    RaBodyMapAttribute* findAttribute(const RtStr& name, int* index = nullptr);
    const RaBodyMapAttribute* findAttribute(const RtStr& name, int* index = nullptr) const;
    bool hasAttributes() const;

    // The body id, two blanks, then the transforms' debug texts on lines
    // of their own.
    void print(std::ostream& os) const;

    int32_t bodyId;
    // Scale along X, Y, Z: the value v of such a variable is the factor
    // 1 + v; 0 means none.
    int32_t scaleVars[3];
    RtDArray<RaBodyMapAttribute> attributes;

private:
    void deleteTransforms();
};

std::ostream& operator<<(std::ostream& os, const RaUnlockedBodyMap& map);

// A body map whose variables the mapping merge renumbers.
class RaExtBodyMap : public RaUnlockedBodyMap {
public:
    using RaUnlockedBodyMap::RaUnlockedBodyMap;
};

struct RaBodyMapRef {
    RaBodyMapRef() : map(nullptr), filter(nullptr) {}
    RaBodyMapRef(const RaUnlockedBodyMap* m, const RaSysVarFilter* f = nullptr) : map(m), filter(f) {}

    RaTransformRef transformRef(int index) const { return RaTransformRef((*map)[index], filter); }

    // Appended to out: the first unfiltered id of each translation-kind
    // (rotation-kind) transform; every unfiltered id.
    void translationSysVars(RtDArray<int>& out) const { firstSysVars(false, out); }
    void rotationSysVars(RtDArray<int>& out) const { firstSysVars(true, out); }
    void allSysVars(RtDArray<int>& out) const;
    // Both filters absent or empty, or both present with the same ids and
    // enabled flags.
    bool sameFilter(const RaBodyMapRef& other) const;

    const RaUnlockedBodyMap* map;
    const RaSysVarFilter* filter;

private:
    void firstSysVars(bool rotation, RtDArray<int>& out) const;
};

#endif
