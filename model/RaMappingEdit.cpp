// The mapping's operations beyond its file: copies, editing of body maps and
// includes, questions about the system variables, renumbering, the filter's
// queries and comparison.
#include "model/RaMapping.h"

#include <algorithm>
#include <set>
#include <vector>

#include "base/RtStatus.h"
#include "model/RaBody.h"
#include "model/RaModel.h"
#include "model/RaOwnedList.h"

namespace {

// The pointers of the maps in list order.
std::vector<const RaUnlockedBodyMap*> mapsOf(const RtList<RaUnlockedBodyMap*>& list)
{
    std::vector<const RaUnlockedBodyMap*> maps;
    maps.reserve(size_t(list.length()));
    for (RtDLListReadCursor c(list); c.isValid(); c.next())
        maps.push_back(RaListItem<RaUnlockedBodyMap>(c));
    return maps;
}

// Gathers into a set shared across maps, so a variable that drives several transformations counts
// once. The set also keeps the ids ascending, an order compactSysVars() depends on when it takes
// the last one as the largest.
void collectSysVars(const RaUnlockedBodyMap& map, std::set<int>& out)
{
    for (int i = 0; i < map.count; ++i) {
        const RtDArray<int> ids = map[i]->sysVarIds();
        out.insert(ids.data, ids.data + ids.count);
    }
}

template <class Container>
void fill(RtDArray<int>& out, const Container& values)
{
    // Whatever out held is dropped first, so an empty container gives an empty array. A vector
    // keeps its order and its repeats, while a set arrives ascending and without repeats.
    out.freeAll();
    out.resizeStorage(int(values.size()));
    int i = 0;
    for (int v : values)
        out[i++] = v;
}

// With an empty ids the loop never runs and the answer is false, so a transformation without
// system variables shares none.
bool usesAny(const RaUnlockedTransform& t, const RtDArray<int>& ids)
{
    for (int i = 0; i < ids.count; ++i)
        if (t.isDrivenBy(ids[i]))
            return true;
    return false;
}

bool sameBlendEffectMap(const RaBlendEffectMap& a, const RaBlendEffectMap& b)
{
    // The sizes must agree before the loop, which indexes both vectors with one counter. Sliders
    // are compared by position, so the same pairs in another order count as different.
    if (a.sliderGroup != b.sliderGroup || a.sliders.size() != b.sliders.size())
        return false;
    for (size_t i = 0; i < a.sliders.size(); ++i)
        if (a.sliders[i].slider != b.sliders[i].slider || a.sliders[i].sysVar != b.sliders[i].sysVar)
            return false;
    return true;
}

// Every map of one list has a map of its body in the other, and every such
// map equals it.
bool everyMapMatched(const std::vector<const RaUnlockedBodyMap*>& maps,
                     const std::vector<const RaUnlockedBodyMap*>& others)
{
    // This looks in one direction only: an empty maps passes whatever others holds. operator==
    // therefore calls it both ways.
    for (const RaUnlockedBodyMap* map : maps) {
        bool found = false;
        for (const RaUnlockedBodyMap* other : others) {
            if (other->bodyId != map->bodyId)
                continue;
            // The search goes on after a hit, so when others holds two maps of one body, both have
            // to equal this one.
            if (!map->equalsWithId(*other))
                return false;
            found = true;
        }
        if (!found)
            return false;
    }
    return true;
}

// The body's name between double quotes when the model has the body;
// otherwise the id form of the message.
void bodyError(const char* text, int bodyId, const RaModel* model)
{
    // The range test comes before the indexing, so a null model, an id outside the array or an
    // empty slot all end in the id form below.
    const RaBody* body = model && bodyId >= 0 && bodyId < model->bodies.count ? model->bodies[bodyId]
                                                                               : nullptr;
    if (body) {
        const RtStr& name = body->name();
        RtAddGlobalError(RtStr(text) + " \"" + (name.isNull() ? "" : name.c_str()) + "\".");
        return;
    }
    RtStr message;
    message.format("%s with id of %d.", text, bodyId);
    RtAddGlobalError(message);
}

} // namespace

// ---- construction and copying ------------------------------------------------------------

RaMapping::RaMapping(const RaMapping& other) : RaMapping()
{
    *this = other;
}

// Copies deeply: body maps and includes are new objects, so that each mapping deletes its own.
// numSysVars is taken over as it stands in other, not counted again, and the filter is not
// assigned here.
RaMapping& RaMapping::operator=(const RaMapping& other)
{
    // Without this test clear() would destroy the very maps that are about to be copied.
    if (this == &other)
        return *this;
    clear();
    numSysVars = other.numSysVars;
    for (const RaUnlockedBodyMap* map : mapsOf(other.bodyMaps))
        adoptBodyMap(new RaUnlockedBodyMap(*map));
    blendEffectMaps = other.blendEffectMaps;
    materialTextureIndexMaps = other.materialTextureIndexMaps;
    for (RtDLListReadCursor c(other.includes); c.isValid(); c.next())
        includes.append(new RaMappingInclude(*RaListItem<RaMappingInclude>(c)));
    return *this;
}

// Copies the maps, so the caller keeps the ownership of its list. The count is that of the
// distinct variables in use, since a bare list brings no count of its own.
RaMapping::RaMapping(const RtList<RaUnlockedBodyMap*>& maps) : RaMapping()
{
    for (const RaUnlockedBodyMap* map : mapsOf(maps))
        adoptBodyMap(new RaUnlockedBodyMap(*map));
    numSysVars = countSysVars(maps);
}

void RaMapping::assignMerged(const RaMapping& base, const RaMapping& sub, int bodyIdOffset,
                             int sysVarIdOffset)
{
    // sub may be this mapping, which the copy of base replaces.
    std::unique_ptr<RaMapping> kept;
    if (&sub == this)
        kept.reset(new RaMapping(sub));
    *this = base;
    // The includes that came with base are dropped before the merge. If base is this mapping, the
    // assignment above returned at once and this is the first change made to it.
    clearIncludes();
    merge(kept ? *kept : sub, bodyIdOffset, sysVarIdOffset);
}

// ---- body maps ------------------------------------------------------------------------------

void RaMapping::addBodyMap(const RaUnlockedBodyMap& map)
{
    // Adds one map and brings the variable count up to date. addBodyMapCopy() makes no such
    // update, so a caller that uses it directly has to see to numSysVars itself.
    addBodyMapCopy(map);
    updateNumSysVars();
}

void RaMapping::addBodyMapCopy(const RaUnlockedBodyMap& map)
{
    adoptBodyMap(new RaUnlockedBodyMap(map));
}

void RaMapping::removeBodyMap(int bodyId)
{
    // The loop does not stop at the first hit, because nothing in the list itself limits a body to
    // one map. numSysVars is not updated here.
    for (RtDLListCursor c(bodyMaps); c.isValid(); c.next()) {
        if (RaListItem<RaUnlockedBodyMap>(c)->bodyId != bodyId)
            continue;
        // The list stores a separately allocated cell that holds the pointer to the map. remove()
        // hands back that cell, so the map and the cell are deleted in this order; the other way
        // round the map's address would be lost.
        RaUnlockedBodyMap** cell = static_cast<RaUnlockedBodyMap**>(c.remove());
        delete *cell;
        delete cell;
    }
    // The index by id holds the same pointers as the list. Its entry has to go too, or bodyMap()
    // would return a deleted map.
    if (bodyId >= 0 && bodyId < bodyMapsById.count)
        bodyMapsById[bodyId] = nullptr;
}

void RaMapping::removeUndrivenBodyMaps()
{
    for (RtDLListCursor c(bodyMaps); c.isValid(); c.next()) {
        RaUnlockedBodyMap* map = RaListItem<RaUnlockedBodyMap>(c);
        // A map stays if it has either a translation or a rotation.
        if (map->hasTranslation() || map->hasRotation())
            continue;
        // The id is read and the index corrected while the map still exists. The entry is cleared
        // only if it points to this map, so another map of the same body can still be found.
        const int id = map->bodyId;
        if (id >= 0 && id < bodyMapsById.count && bodyMapsById[id] == map)
            bodyMapsById[id] = nullptr;
        RaUnlockedBodyMap** cell = static_cast<RaUnlockedBodyMap**>(c.remove());
        delete *cell;
        delete cell;
    }
}

void RaMapping::changeBodyId(int from, int to)
{
    // Bad or pointless requests return without a message and change nothing. The limit on to also
    // bounds how far the index can grow below.
    if (from == to || from < 0 || to < 0 || to > MaxBodyId || from >= bodyMapsById.count)
        return;
    RaUnlockedBodyMap* map = bodyMapsById[from];
    if (!map)
        return;
    bodyMapsById[from] = nullptr;
    map->bodyId = to;
    // The index grows just far enough to hold the new id: with 4 entries and a to of 9 it becomes
    // 10 long, and entries 4 to 8 are null.
    if (to >= bodyMapsById.count)
        bodyMapsById.resizeFill(to + 1, nullptr);
    bodyMapsById[to] = map;
}

const RaUnlockedBodyMap* RaMapping::bodyMap(int bodyId) const
{
    // Null means either an id outside the index or a body without a map. The mapping keeps the
    // ownership of what it returns.
    return bodyId >= 0 && bodyId < bodyMapsById.count ? bodyMapsById[bodyId] : nullptr;
}

// ---- includes ---------------------------------------------------------------------------------

void RaMapping::addInclude(const RtStr& fileName, int bodyIdOffset, int sysVarIdOffset)
{
    // The list owns the new include; clearIncludes() deletes it.
    includes.append(new RaMappingInclude{fileName, bodyIdOffset, sysVarIdOffset});
}

void RaMapping::clearIncludes()
{
    RaDeleteOwned(includes);
}

// ---- questions about system variables -------------------------------------------------------

void RaMapping::bodyIds(RtDArray<int>& out) const
{
    // Ids come in list order, and a body with two maps appears twice.
    std::vector<int> ids;
    for (const RaUnlockedBodyMap* map : mapsOf(bodyMaps))
        ids.push_back(map->bodyId);
    fill(out, ids);
}

void RaMapping::bodiesDrivenBy(RtDArray<int>& out, int sysVar) const
{
    std::vector<int> ids;
    // Variable 0 stands for no variable, so it drives no body and the result is empty.
    if (sysVar != 0)
        for (const RaUnlockedBodyMap* map : mapsOf(bodyMaps))
            if (map->isDrivenBy(sysVar))
                ids.push_back(map->bodyId);
    fill(out, ids);
}

// Unlike the queries that fill an id array, this one appends and leaves what out already holds.
// The pointers lead into this mapping's own maps and are good only as long as those maps live.
void RaMapping::transformsDrivenBy(RtList<const RaUnlockedTransform*>& out, int sysVar) const
{
    for (const RaUnlockedBodyMap* map : mapsOf(bodyMaps))
        for (int i = 0; i < map->count; ++i)
            if ((*map)[i]->isDrivenBy(sysVar))
                out.append((*map)[i]);
}

// t is left out by its address, not its values, so pass the transformation held in this mapping. A
// copy of it would find the original and report sharing.
bool RaMapping::sharesSysVar(const RaUnlockedTransform& t) const
{
    const RtDArray<int> ids = t.sysVarIds();
    for (const RaUnlockedBodyMap* map : mapsOf(bodyMaps))
        for (int i = 0; i < map->count; ++i)
            if ((*map)[i] != &t && usesAny(*(*map)[i], ids))
                return true;
    return false;
}

void RaMapping::bodiesSharingSysVars(RtDArray<int>& out, const RaUnlockedTransform& t) const
{
    const RtDArray<int> ids = t.sysVarIds();
    // The set names each body once, in ascending order, however many of its transformations share
    // a variable. The body of t itself is listed if another of its transformations shares one.
    std::set<int> bodies;
    for (const RaUnlockedBodyMap* map : mapsOf(bodyMaps))
        for (int i = 0; i < map->count; ++i)
            if ((*map)[i] != &t && usesAny(*(*map)[i], ids))
                bodies.insert(map->bodyId);
    fill(out, bodies);
}

void RaMapping::usedSysVars(RtDArray<int>& out) const
{
    std::set<int> used;
    for (const RaUnlockedBodyMap* map : mapsOf(bodyMaps))
        collectSysVars(*map, used);
    fill(out, used);
}

// Counts distinct ids, not the highest one: three transformations driven by 2, 5 and 5 give 2.
int RaMapping::countSysVars(const RtList<RaUnlockedBodyMap*>& maps)
{
    std::set<int> used;
    for (const RaUnlockedBodyMap* map : mapsOf(maps))
        collectSysVars(*map, used);
    return int(used.size());
}

// ---- renumbering --------------------------------------------------------------------------------

void RaMapping::remapSysVars(const RtArray<int>& table)
{
    // Entry id - 1 holds the new number of variable id. With the table {3, 1}, variable 1 becomes
    // 3 and variable 2 becomes 1.
    const RtDArray<int> map(table);
    for (RtDLListReadCursor c(bodyMaps); c.isValid(); c.next())
        RaListItem<RaUnlockedBodyMap>(c)->remapSysVars(map);
    // A slider whose variable lies outside the table keeps its number. The lower bound also
    // protects a slider at 0 from an index of -1.
    for (RaBlendEffectMap& blend : blendEffectMaps)
        for (RaSliderSysVar& slider : blend.sliders)
            if (slider.sysVar >= 1 && slider.sysVar <= table.count)
                slider.sysVar = table.data[slider.sysVar - 1];
}

// Renumbers the variables in use to 1, 2, 3 and so on, keeping their order. With 2 and 5 in use
// and numSysVars at 6, the table is {0, 1, 0, 0, 2, 0}: 2 becomes 1, 5 becomes 2, and a slider on
// the unused 3 becomes 0. The result lists the old numbers, so entry new - 1 tells where a
// variable came from.
RtDArray<int> RaMapping::compactSysVars()
{
    RtDArray<int> used;
    usedSysVars(used);
    // Variables beyond numSysVars (the count rule not applied since the
    // last change) are renumbered too rather than left to collide.
    int size = std::max(0, int(numSysVars));
    // The ids are ascending, so the last is the largest and the table reaches every variable in
    // use.
    if (used.count > 0)
        size = std::max(size, used[used.count - 1]);
    RtDArray<int> table;
    table.resizeFill(size, 0);
    for (int i = 0; i < used.count; ++i)
        if (used[i] >= 1)
            table[used[i] - 1] = i + 1;
    remapSysVars(table);
    // The count follows the renumbering so that it is taken from the new numbers.
    updateNumSysVars();
    return used;
}

// ---- blend-effect maps ----------------------------------------------------------------------------

const RaBlendEffectMap* RaMapping::findBlendEffectMap(const RtStr& sliderGroup) const
{
    for (const RaBlendEffectMap& blend : blendEffectMaps)
        if (blend.sliderGroup == sliderGroup)
            return &blend;
    return nullptr;
}

RaBlendEffectMap* RaMapping::findBlendEffectMap(const RtStr& sliderGroup)
{
    // Reuses the const search. Casting the const away is valid because this mapping is not const
    // here.
    return const_cast<RaBlendEffectMap*>(
        static_cast<const RaMapping*>(this)->findBlendEffectMap(sliderGroup));
}

int RaMapping::sliderSysVar(const RtStr& slider, const char* sliderGroup) const
{
    const RtStr group(sliderGroup);
    // Several maps may carry the same group, so a map without the slider does not end the search.
    // The first hit wins, and 0 says that no map has the slider.
    for (const RaBlendEffectMap& blend : blendEffectMaps) {
        if (blend.sliderGroup != group)
            continue;
        for (const RaSliderSysVar& s : blend.sliders)
            if (s.slider == slider)
                return s.sysVar;
    }
    return 0;
}

void RaMapping::removeBlendEffectMaps(const RtStr& sliderGroup)
{
    // remove_if moves the kept maps forward in their order and erase cuts off the rest, so every
    // map of the group goes in one pass.
    blendEffectMaps.erase(std::remove_if(blendEffectMaps.begin(), blendEffectMaps.end(),
                                         [&](const RaBlendEffectMap& blend) {
                                             return blend.sliderGroup == sliderGroup;
                                         }),
                          blendEffectMaps.end());
}

// ---- queries through the filter --------------------------------------------------------------------

void RaMapping::filteredBodiesDrivenBy(RtDArray<int>& out, int sysVar) const
{
    // A filtered variable gives an empty result, with anything left in out from before removed.
    if (filter.isFiltered(sysVar)) {
        out.freeAll();
        return;
    }
    bodiesDrivenBy(out, sysVar);
}

RtDArray<int> RaMapping::filteredSysVars(int bodyId) const
{
    RtDArray<int> out;
    // A filter that is switched off is treated like a body without a map: both give an empty
    // array.
    const RaUnlockedBodyMap* map = filter.enabled ? bodyMap(bodyId) : nullptr;
    if (!map)
        return out;
    RtDArray<int> all;
    map->allSysVars(all);
    std::vector<int> held;
    for (int i = 0; i < all.count; ++i)
        if (filter.ids.count(all[i]))
            held.push_back(all[i]);
    fill(out, held);
    return out;
}

RtDArray<int> RaMapping::filteredDofs(int bodyId) const
{
    RtDArray<int> out;
    const RaUnlockedBodyMap* map = filter.enabled ? bodyMap(bodyId) : nullptr;
    if (!map)
        return out;
    std::vector<int> codes;
    for (int i = 0; i < map->count; ++i) {
        const RtDArray<int> ids = (*map)[i]->sysVarIds();
        // A transformation is held only if the filter has all its variables. One driven by 2 and 3
        // is left out while the filter has just 2. One without variables is never held, as there
        // is nothing to filter.
        bool held = ids.count > 0;
        for (int j = 0; j < ids.count && held; ++j)
            held = filter.ids.count(ids[j]) != 0;
        if (held)
            codes.push_back((*map)[i]->dofCode());
    }
    fill(out, codes);
    return out;
}

// ---- comparison -------------------------------------------------------------------------------------

bool RaMapping::operator==(const RaMapping& other) const
{
    // Body maps may stand in any order, whereas blend-effect maps, texture index maps and includes
    // must agree position by position. numSysVars and the filter take no part.
    if (bodyMaps.length() != other.bodyMaps.length())
        return false;
    const std::vector<const RaUnlockedBodyMap*> mine = mapsOf(bodyMaps);
    const std::vector<const RaUnlockedBodyMap*> theirs = mapsOf(other.bodyMaps);
    // Equal lengths do not make one direction enough: bodies {1, 1} can all be matched in {1, 2},
    // and only the reverse call finds that body 2 has no partner.
    if (!everyMapMatched(mine, theirs) || !everyMapMatched(theirs, mine))
        return false;

    if (blendEffectMaps.size() != other.blendEffectMaps.size())
        return false;
    for (size_t i = 0; i < blendEffectMaps.size(); ++i)
        if (!sameBlendEffectMap(blendEffectMaps[i], other.blendEffectMaps[i]))
            return false;

    if (materialTextureIndexMaps.length() != other.materialTextureIndexMaps.length())
        return false;
    // The lengths are known to be equal, so both cursors reach their ends together and no entry is
    // left uncompared.
    for (RtDLListReadCursor a(materialTextureIndexMaps), b(other.materialTextureIndexMaps);
         a.isValid() && b.isValid(); a.next(), b.next()) {
        const auto& x = *static_cast<const RaMaterialTextureIndexMap*>(a.data());
        const auto& y = *static_cast<const RaMaterialTextureIndexMap*>(b.data());
        if (x.materialId != y.materialId || x.sysVar != y.sysVar)
            return false;
    }

    if (includes.length() != other.includes.length())
        return false;
    for (RtDLListReadCursor a(includes), b(other.includes); a.isValid() && b.isValid();
         a.next(), b.next()) {
        const RaMappingInclude& x = *RaListItem<RaMappingInclude>(a);
        const RaMappingInclude& y = *RaListItem<RaMappingInclude>(b);
        if (x.fileName != y.fileName || x.bodyIdOffset != y.bodyIdOffset ||
            x.sysVarIdOffset != y.sysVarIdOffset)
            return false;
    }
    return true;
}

// Checks that each source map has an equal map here, and reports the first failure as a global
// error. It is one-sided: a map here whose body is absent from the source passes. model only
// supplies names for the message and may be null.
bool RaMapping::checkSameTransforms(const RaMapping& source, const RaModel* model) const
{
    const std::vector<const RaUnlockedBodyMap*> sources = mapsOf(source.bodyMaps);
    // Flags run parallel to sources, so the second loop can tell which source maps met no map of
    // their body.
    std::vector<bool> matched(sources.size(), false);
    for (const RaUnlockedBodyMap* map : mapsOf(bodyMaps)) {
        for (size_t i = 0; i < sources.size(); ++i) {
            if (sources[i]->bodyId != map->bodyId)
                continue;
            // The first difference is the answer: the source map it leaves
            // unmatched has no extra transformations to report.
            if (!map->equalsWithId(*sources[i])) {
                bodyError("The transformations do not match for body", map->bodyId, model);
                return false;
            }
            matched[i] = true;
        }
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!matched[i]) {
            bodyError("The source model has extra transformations for body", sources[i]->bodyId,
                      model);
            return false;
        }
    }
    return true;
}
