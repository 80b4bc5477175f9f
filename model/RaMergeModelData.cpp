/*
 * Prepares a private copy of the sub-model until it fits the receiving model, then adds its parts.
 * Materials are settled first and go in at once, with the copy renamed to match; after that the
 * bodies get their suffix and offset. Bodies, geometries, vertices and slider groups follow once
 * no body id or name clashes, so an error up to that point leaves them all out.
 */
#include "model/RaMergeModelData.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "base/RtStatus.h"
#include "model/RaOwnedList.h"

namespace {

// Names of the materials of the data, for lookups that do not walk them all.
std::set<RtStr> materialNames(const RaModelData& data)
{
    std::set<RtStr> names;
    for (int i = 0; i < data.materials.count; ++i)
        if (data.materials[i])
            names.insert(data.materials[i]->name);
    return names;
}

}  // namespace

void RaMergeModelData(RaModelData& into, const RaModelData& sub, int bodyIdOffset, const char* bodyNameSuffix)
{
    const RtStr suffix(bodyNameSuffix ? bodyNameSuffix : "");
    RaModelData copy(sub);

    // Both sets are updated with each addition and renaming below, so that later materials are
    // tested against the names as they then stand.
    std::set<RtStr> intoNames = materialNames(into);
    std::set<RtStr> copyNames = materialNames(copy);
    for (int i = 0; i < copy.materials.count; ++i) {
        RaMDMaterial* m = copy.materials[i];
        if (!m)
            continue;
        // Held as a copy, because the old name is still needed after the renaming at the end of
        // the pass.
        const RtStr old = m->name;
        const RtStr match = into.matchingMaterialName(*m, true);
        if (!match.isNull() && match == old)
            continue;  // shared: the geometry resolves to into's material
        RtStr name = old;
        if (suffix.length() > 0 && intoNames.count(name))
            name = name + suffix;
        // The new name must be free in both models: one the sub-model still
        // uses would put that material's geometry on this one.
        if (intoNames.count(name) || (!(name == old) && copyNames.count(name))) {
            // If "steel" is taken in into and the suffix is "_b", "steel_b" is tried first, then
            // "steel_b_2", "steel_b_3" and so on. An unchanged name is not looked up in copyNames,
            // since this material itself put it there.
            const RtStr stem = name;
            for (int k = 2;; ++k) {
                name = stem + ("_" + std::to_string(k)).c_str();
                if (!intoNames.count(name) && !copyNames.count(name))
                    break;
            }
        }
        RaMDMaterial added(*m);
        added.name = name;
        into.addMaterial(added);
        intoNames.insert(name);
        if (!(name == old)) {
            // Renaming through the copy, rather than setting m->name, lets the geometry that uses
            // the material follow.
            copy.renameMaterial(old.c_str(), name.c_str());
            copyNames.erase(old);
            copyNames.insert(name);
        }
    }

    // Collected in full before the renaming starts. Bodies with equal names share one entry, whose
    // new name is the same for both.
    std::map<RtStr, RtStr> bodyNames;
    for (int i = 0; i < copy.bodies.count; ++i)
        if (copy.bodies[i])
            bodyNames.emplace(copy.bodies[i]->name, copy.bodies[i]->name + suffix);
    copy.renameBodies(bodyNames);

    for (int i = 0; i < copy.bodies.count; ++i) {
        RaMDBody* b = copy.bodies[i];
        // A body without an id has nothing to shift or compare, but its name is still checked
        // below.
        if (!b || b->idUnset)
            continue;
        // Summed in 64 bits, so that the range test sees the true value.
        const int64_t id = int64_t(b->id) + bodyIdOffset;
        if (id < INT32_MIN || id > INT32_MAX) {
            RtGlobalError("Body id %d with the offset %d is out of range.", b->id, bodyIdOffset);
            return;
        }
        b->id = int(id);
    }

    std::set<int> intoIds;
    std::set<RtStr> intoBodyNames;
    for (int i = 0; i < into.bodies.count; ++i)
        if (const RaMDBody* b = into.bodies[i]) {
            if (!b->idUnset)
                intoIds.insert(b->id);
            intoBodyNames.insert(b->name);
        }
    // Stops at the first clash, so one error is reported however many ids collide.
    for (int i = 0; i < copy.bodies.count; ++i) {
        const RaMDBody* b = copy.bodies[i];
        if (b && !b->idUnset && intoIds.count(b->id)) {
            RtAddGlobalError(RtStr().format("Duplicate body id %d.", b->id));
            break;
        }
    }
    // This looks at the process-wide status, so an error pushed by an earlier step of the merge
    // also ends it here.
    if (RtGlobalStatus.newestIsError())
        return;
    for (int i = 0; i < copy.bodies.count; ++i) {
        const RaMDBody* b = copy.bodies[i];
        if (b && intoBodyNames.count(b->name)) {
            RtAddGlobalError(RtStr("Duplicate body name ") + b->name + ".");
            break;
        }
    }
    if (RtGlobalStatus.newestIsError())
        return;

    for (int i = 0; i < copy.bodies.count; ++i)
        if (copy.bodies[i])
            into.addBody(*copy.bodies[i]);
    for (int i = 0; i < copy.geometries.count; ++i)
        if (copy.geometries[i])
            into.addGeometry(*copy.geometries[i]);
    for (int i = 0; i < copy.vertices.count; ++i)
        if (copy.vertices[i])
            into.addVertices(*copy.vertices[i]);
    for (int i = 0; i < copy.sliderGroups.count; ++i)
        if (copy.sliderGroups[i])
            into.addSliderGroup(*copy.sliderGroups[i]);
}
