/*
 * Binds a body's degrees of freedom and named attributes to numbered motion variables. A map owns
 * its transform objects and deletes them itself, while attributes are held by value. An
 * attribute's value lives in the frame's variable when its number lies between 1 and the frame's
 * count, and otherwise in a frame tag keyed by body and name; reading and writing make the same
 * choice. RaBodyMapRef lists a map's variables with a filter applied.
 */
#include "model/RaUnlockedBodyMap.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "base/RtRandom.h"
#include "model/RaFrame.h"

// Body 3 and the name gain give body3.gain; a null name gives body3. with nothing after the dot.
RtStr RaBodyAttributeTag(int bodyId, const RtStr& name)
{
    // Large enough for any 32-bit id: body-2147483648. takes 16 characters and the terminator.
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "body%d.", bodyId);
    return RtStr(prefix) + (name.isNull() ? "" : name.c_str());
}

namespace {

const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

} // namespace

// ---- RaBodyMapAttribute ----------------------------------------------------------

void RaBodyMapAttribute::setValue(RaFrame& frame, int bodyId, double value) const
{
    // Variable numbers start at 1 and data at 0. The number 0 means unbound and falls through to
    // the tag.
    if (sysVarId >= 1 && sysVarId <= frame.count) {
        // Casting a finite double beyond the float range is undefined, so 1e39 is turned into
        // infinity by hand. NaN and infinities go through the cast unchanged.
        float v = std::isfinite(value) && std::fabs(value) > double(FLT_MAX)
                      ? (value > 0 ? HUGE_VALF : -HUGE_VALF)
                      : float(value);
        // Booleans round and are then clamped: 0.4 gives 0, 0.5 gives 1, 7 gives 1, and NaN gives
        // 0 because fmax() returns its other argument. Integers round halves upwards, so -1.5
        // becomes -1.
        if (kind == BooleanKind)
            v = std::fmin(std::fmax(std::floor(v + 0.5f), 0.0f), 1.0f);
        else if (kind == IntegerKind)
            v = std::floor(v + 0.5f);
        frame.data[sysVarId - 1].value = v;
        return;
    }
    // The tag takes the double as given, without the rounding by kind or the narrowing to float.
    std::ostringstream text;
    RtWriteDouble16(text, value);
    frame.setTag(RaBodyAttributeTag(bodyId, name), RtStr(text.str().c_str()));
}

bool RaBodyMapAttribute::value(double& out, int bodyId, const RaFrame& frame) const
{
    if (sysVarId >= 1 && sysVarId <= frame.count) {
        out = frame.data[sysVarId - 1].value;
        return true;
    }
    const RtStr text = frame.tagValue(RaBodyAttributeTag(bodyId, name));
    double v = 0.0;
    if (text.isNull() || !text.toDouble(v, true))
        return false;
    out = v;
    return true;
}

// ---- RaUnlockedBodyMap -----------------------------------------------------------------

RaUnlockedBodyMap::RaUnlockedBodyMap() : bodyId(-1), scaleVars{0, 0, 0} {}

RaUnlockedBodyMap::RaUnlockedBodyMap(int id, const RtList<int>& dofCodes, const RtList<int>& sysVars)
    : bodyId(id), scaleVars{0, 0, 0}
{
    setTransforms(dofCodes, sysVars);
}

RaUnlockedBodyMap::RaUnlockedBodyMap(const RaUnlockedBodyMap& other)
    : RaUnlockedTransformList(other), bodyId(other.bodyId),
      scaleVars{other.scaleVars[0], other.scaleVars[1], other.scaleVars[2]},
      attributes(other.attributes)
{
}

RaUnlockedBodyMap::~RaUnlockedBodyMap()
{
    clear();
}

RaUnlockedBodyMap& RaUnlockedBodyMap::operator=(const RaUnlockedBodyMap& other)
{
    if (this == &other)
        return *this;
    // old keeps hold of the previous transforms while cloneFrom() fills this map; they are deleted
    // afterwards. The cast selects the base array's assignment, so that pointers are taken over
    // rather than transforms cloned.
    RaUnlockedTransformList old;
    static_cast<RtArray<RaUnlockedTransform*>&>(old) = *this;
    cloneFrom(other);
    for (int i = old.count - 1; i >= 0; --i)
        delete old[i];
    bodyId = other.bodyId;
    for (int i = 0; i < 3; ++i)
        scaleVars[i] = other.scaleVars[i];
    attributes = other.attributes;
    return *this;
}

void RaUnlockedBodyMap::setTransforms(const RtList<int>& dofCodes, const RtList<int>& sysVars)
{
    // This resets the scale variables to 0 as well; the body id and the attributes stay.
    clear();
    for (int i = 0; i < 6 && i < dofCodes.length(); ++i) {
        const int code = *dofCodes.at(i);
        // The list order decides the order of the transforms, but the code itself picks the
        // variable: with codes 6, 4 the first transform gets the sixth entry of sysVars and the
        // second the fourth. A code outside sysVars gets 0, unbound.
        const int* var = code >= 1 && code <= sysVars.length() ? sysVars.at(code - 1) : nullptr;
        appendTransform(code, var ? *var : 0);
    }
}

void RaUnlockedBodyMap::deleteTransforms()
{
    // The array holds plain pointers, so the transforms have to be deleted before its storage is
    // released.
    for (int i = count - 1; i >= 0; --i)
        delete data[i];
    freeAll();
}

void RaUnlockedBodyMap::clear()
{
    deleteTransforms();
    for (int i = 0; i < 3; ++i)
        scaleVars[i] = 0;
}

// Neither the body id nor the scale variables take part. Order counts: the same transforms or
// attributes in another order compare unequal.
bool RaUnlockedBodyMap::operator==(const RaUnlockedBodyMap& other) const
{
    if (count != other.count || attributes.count != other.attributes.count)
        return false;
    for (int i = 0; i < count; ++i)
        if (!data[i]->equals(*other.data[i]))
            return false;
    for (int i = 0; i < attributes.count; ++i) {
        const RaBodyMapAttribute& a = attributes[i];
        const RaBodyMapAttribute& b = other.attributes[i];
        if (a.name != b.name || a.sysVarId != b.sysVarId || a.kind != b.kind)
            return false;
    }
    return true;
}

bool RaUnlockedBodyMap::equalsWithId(const RaUnlockedBodyMap& other) const
{
    return bodyId == other.bodyId && *this == other;
}

RaUnlockedTransform* RaUnlockedBodyMap::findTransform(int dofCode) const
{
    int axis = -1, dofClass = 0;
    RaDofCodeAxisKind(dofCode, axis, dofClass);
    if (dofClass == 0)
        return nullptr;
    // Any other non-zero class is matched against the transforms that are not rotations. The first
    // match in list order wins.
    const bool rotation = dofClass == RaDofRotationClass;
    for (int i = 0; i < count; ++i)
        if (data[i]->axis == axis && data[i]->isRotation() == rotation)
            return data[i];
    return nullptr;
}

const RaBodyMapAttribute* RaUnlockedBodyMap::findAttribute(const RtStr& name, int* index) const
{
    for (int i = 0; i < attributes.count; ++i) {
        // Case is ignored here, unlike in a search by RtStr equality, and textOf() makes a null
        // name match an empty one.
        if (RtStr(textOf(attributes[i].name)).compareNoCase(textOf(name)) == 0) {
            if (index)
                *index = i;
            return &attributes[i];
        }
    }
    if (index)
        *index = -1;
    return nullptr;
}

RaBodyMapAttribute* RaUnlockedBodyMap::findAttribute(const RtStr& name, int* index)
{
    // The const overload does the search. Removing const from its result is valid because this
    // overload runs on a non-const map.
    return const_cast<RaBodyMapAttribute*>(
        static_cast<const RaUnlockedBodyMap*>(this)->findAttribute(name, index));
}

bool RaUnlockedBodyMap::hasAttributes() const
{
    // Attributes whose kind lies outside MinKind to MaxKind do not count, so a non-empty list can
    // still give false.
    for (int i = 0; i < attributes.count; ++i)
        if (attributes[i].kind >= RaBodyMapAttribute::MinKind &&
            attributes[i].kind <= RaBodyMapAttribute::MaxKind)
            return true;
    return false;
}

void RaUnlockedBodyMap::print(std::ostream& os) const
{
    os << bodyId << "  ";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            os << "\n";
        data[i]->print(os);
    }
}

std::ostream& operator<<(std::ostream& os, const RaUnlockedBodyMap& map)
{
    map.print(os);
    return os;
}

// ---- RaBodyMapRef ------------------------------------------------------------------------------

void RaBodyMapRef::firstSysVars(bool rotation, RtDArray<int>& out) const
{
    for (int i = 0; i < map->count; ++i) {
        if ((*map)[i]->isRotation() != rotation)
            continue;
        // A transform without variables adds nothing, so positions in out need not match positions
        // in the map.
        const RtDArray<int> ids = transformRef(i).sysVarIds();
        if (ids.count > 0)
            out.append(ids[0]);
    }
}

void RaBodyMapRef::allSysVars(RtDArray<int>& out) const
{
    // Collected apart from out, so that the filter is applied to this map's variables and not to
    // what out already holds.
    RtDArray<int> all;
    map->allSysVars(all);
    for (int i = 0; i < all.count; ++i)
        if (!(filter && filter->isFiltered(all[i])))
            out.append(all[i]);
}

bool RaBodyMapRef::sameFilter(const RaBodyMapRef& other) const
{
    // A missing filter and one without ids count as the same, whatever the enabled flag of the
    // latter says. Two filters with ids must agree in both the flag and the ids.
    const bool none = !filter || filter->ids.empty();
    const bool otherNone = !other.filter || other.filter->ids.empty();
    if (none || otherNone)
        return none == otherNone;
    return filter->enabled == other.filter->enabled && filter->ids == other.filter->ids;
}
