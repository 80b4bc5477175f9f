/*
 * Turns model vertices into drawable ones that own a list of effects, edits that list as bodies
 * are relinked, and writes the vertices back in model form. Only the shares that follow other
 * bodies are stored; the own body's share is implied as 1 minus their sum, so flexWeights works it
 * out, setFlexWeights leaves it out again, and export does both while renaming bodies. A flex
 * effect holds no body id and means the current parent, which is why callers pass parent ids.
 * Blend effects point to slider groups they do not own, so the groups must outlive their use.
 */
#include "animgraphics/RagVertex.h"

#include <cmath>
#include <cstdio>

#include "animgraphics/RagSliderGroup.h"

// Does nothing, so that setPosition can call apply on a list of mixed kinds without testing them.
void Rag_VertexEffect::apply(RagVertex&, const RtCoordSystem&) const
{
}

void RagVertexFlexEffect::apply(RagVertex& vertex, const RtCoordSystem& frame) const
{
    const float* m = frame.m;
    // Subtracting the origin and multiplying by the rows inverts the frame only while its rows are
    // orthonormal. With no rotation, an origin of (10, 0, 0) and weight 0.25, x = 4 has the image
    // -6 and ends at 0.25 * -6 + 0.75 * 4 = 1.5.
    RtPoint d(vertex.x - m[12], vertex.y - m[13], vertex.z - m[14]);
    RtPoint local(d.x * m[0] + d.y * m[1] + d.z * m[2], d.x * m[4] + d.y * m[5] + d.z * m[6],
                  d.x * m[8] + d.y * m[9] + d.z * m[10]);
    const float w = weight;
    vertex.x = w * local.x + (1.0f - w) * vertex.x;
    vertex.y = w * local.y + (1.0f - w) * vertex.y;
    vertex.z = w * local.z + (1.0f - w) * vertex.z;
}

// ---------------------------------------------------------------------------

namespace {

// The caller owns the result; null means there is nothing to add. Kind and actual class must
// agree, otherwise the effect ends at the message below like an unknown kind.
Rag_VertexEffect* convertEffect(const Ra_VertexEffect* e, const RtArray<RagSliderGroup*>& groups)
{
    switch (e->kind) {
    case Ra_VertexEffect::Morph:
        if (const RaVertexMorphL1V2Effect* m = dynamic_cast<const RaVertexMorphL1V2Effect*>(e)) {
            RagVertexMorphL1V2Effect* out = new RagVertexMorphL1V2Effect;
            out->opX = m->opX;
            out->opY = m->opY;
            out->opZ = m->opZ;
            out->vn = float(m->vn);
            out->lv = m->lv;
            out->uv = m->uv;
            return out;
        }
        break;
    case Ra_VertexEffect::Bulge:
        if (const RaVertexBulgeEffect* b = dynamic_cast<const RaVertexBulgeEffect*>(e)) {
            RagVertexBulgeEffect* out = new RagVertexBulgeEffect;
            out->boX = b->boX;
            out->boY = b->boY;
            out->boZ = b->boZ;
            out->bcX = b->bcX;
            out->bcY = b->bcY;
            out->bcZ = b->bcZ;
            out->br = b->br;
            out->vn = float(b->vn);
            out->fv = b->fv;
            return out;
        }
        break;
    case Ra_VertexEffect::Flex:
        if (const RaVertexFlexEffect* f = dynamic_cast<const RaVertexFlexEffect*>(e))
            return f->weight == 0.0f ? nullptr : new RagVertexFlexEffect(f->weight);
        break;
    case Ra_VertexEffect::Flex2:
        if (const RaVertexFlex2Effect* f = dynamic_cast<const RaVertexFlex2Effect*>(e))
            return f->weight == 0.0f ? nullptr : new RagVertexFlex2Effect(f->weight, f->bodyId);
        break;
    case Ra_VertexEffect::Blend:
        if (const RaVertexBlendEffect* b = dynamic_cast<const RaVertexBlendEffect*>(e)) {
            RagVertexBlendEffect* out = new RagVertexBlendEffect(b->x, b->y, b->z);
            // The first group of that name wins. If the group or the slider is missing, the effect
            // is still kept with sliderIndex -1, and export leaves it out.
            for (int i = 0; i < groups.count; ++i) {
                if (groups[i] && groups[i]->name == b->sliderGroup) {
                    out->group = groups[i];
                    out->sliderIndex = groups[i]->sliderIndex(b->sliderName);
                    break;
                }
            }
            return out;
        }
        break;
    default:
        break;
    }
    std::fputs("Unknown vertex effect\n", stdout);
    std::fflush(stdout);
    return nullptr;
}

} // namespace

RagVertex::RagVertex() : signature(Signature)
{
}

RagVertex::RagVertex(const RaVertex& vertex, const RtArray<RagSliderGroup*>& groups)
    : RtPoint(vertex), signature(Signature)
{
    // Effects that convert to null are passed over, so a position in this list need not match the
    // one in the model's list.
    for (int i = 0; i < vertex.effects.count; ++i)
        if (Rag_VertexEffect* e = convertEffect(vertex.effects[i], groups))
            effects.append(e);
}

RagVertex::~RagVertex()
{
    for (int i = 0; i < effects.count; ++i)
        delete effects[i];
    effects.freeAll();
}

// A pointer may be listed only once, because the destructor deletes each entry.
void RagVertex::addEffect(Rag_VertexEffect* effect)
{
    effects.append(effect);
}

// Removing A from [A, B, C] leaves [C, B], which changes the order in which setPosition applies
// them. An effect that is not listed is not deleted.
void RagVertex::removeEffect(Rag_VertexEffect* effect)
{
    for (int i = 0; i < effects.count; ++i) {
        if (effects[i] != effect)
            continue;
        effects[i] = effects[effects.count - 1];
        effects.resize(effects.count - 1);
        delete effect;
        return;
    }
}

// A dropped share falls back to the own body, whose weight is implied by what remains.
void RagVertex::removeBodyEffects(int bodyId, int parentId)
{
    int n = effects.count;
    int i = 0;
    while (i < n) {
        Rag_VertexEffect* e = effects[i];
        bool drop = (e->kind == Ra_VertexEffect::Flex2 &&
                     static_cast<RagVertexFlex2Effect*>(e)->bodyId == bodyId) ||
                    (e->kind == Ra_VertexEffect::Flex && bodyId == parentId);
        if (!drop) {
            ++i;
            continue;
        }
        delete e;
        // The entry moved in from the end has not been tested yet, so i stays where it is. When i
        // is already the last entry, the deleted pointer is copied onto itself and then cut off by
        // the smaller n.
        effects[i] = effects[n - 1];
        --n;
    }
    effects.resize(n);
}

void RagVertex::removeFlexEffects()
{
    // Closes the gaps in place, so the remaining effects keep their order.
    int kept = 0;
    for (int i = 0; i < effects.count; ++i) {
        Rag_VertexEffect* e = effects[i];
        if (e->kind == Ra_VertexEffect::Flex || e->kind == Ra_VertexEffect::Flex2)
            delete e;
        else
            effects[kept++] = e;
    }
    effects.resize(kept);
}

bool RagVertex::hasEffect(const Rag_VertexEffect* effect) const
{
    for (int i = 0; i < effects.count; ++i)
        if (effects[i] == effect)
            return true;
    return false;
}

bool RagVertex::hasDuplicateEffects() const
{
    for (int i = 0; i < effects.count; ++i)
        for (int j = i + 1; j < effects.count; ++j)
            if (effects[i] == effects[j])
                return true;
    return false;
}

bool RagVertex::isValid() const
{
    for (int i = 0; i < effects.count; ++i)
        if (!effects[i] || effects[i]->signature != Ra_VertexEffect::Signature)
            return false;
    return true;
}

// A flex2 effect towards the own body counts here, whereas flexWeights skips it.
float RagVertex::totalFlexWeight() const
{
    float sum = 0.0f;
    for (int i = 0; i < effects.count; ++i) {
        const Rag_VertexEffect* e = effects[i];
        if (e->kind == Ra_VertexEffect::Flex)
            sum += static_cast<const RagVertexFlexEffect*>(e)->weight;
        else if (e->kind == Ra_VertexEffect::Flex2)
            sum += static_cast<const RagVertexFlex2Effect*>(e)->weight;
    }
    return sum;
}

// Shares are not merged: an effect already towards newId stays beside the renamed one, and
// flexWeights adds them up.
void RagVertex::remapFlex2Body(int oldId, int newId)
{
    for (int i = 0; i < effects.count; ++i) {
        if (effects[i]->kind != Ra_VertexEffect::Flex2)
            continue;
        RagVertexFlex2Effect* f = static_cast<RagVertexFlex2Effect*>(effects[i]);
        if (f->bodyId == oldId)
            f->bodyId = newId;
    }
}

void RagVertex::setPosition(const RtPoint& p, const RtCoordSystem& frame)
{
    // Assigns the position part only. The effects then run in list order, each on the result of
    // the one before, so p must be the undeformed position or the flex is applied twice.
    RtPoint::operator=(p);
    for (int i = 0; i < effects.count; ++i)
        effects[i]->apply(*this, frame);
}

// ---- Flex weights ----

float RagVertex::flexWeights(RagFlexWeightMap& map, int ownBodyId, int parentId) const
{
    for (int i = 0; i < effects.count; ++i) {
        const Rag_VertexEffect* e = effects[i];
        if (e->kind == Ra_VertexEffect::Flex) {
            map[parentId] += static_cast<const RagVertexFlexEffect*>(e)->weight;
        } else if (e->kind == Ra_VertexEffect::Flex2) {
            const RagVertexFlex2Effect* f = static_cast<const RagVertexFlex2Effect*>(e);
            if (f->bodyId != ownBodyId)
                map[f->bodyId] += f->weight;
        }
    }
    float foreign = 0.0f;
    // Sums the whole map, so entries present before the call also reduce the remainder; start from
    // an empty map to get one vertex's weights. For own body 3 and parent 1, flex 0.25 and flex2
    // 0.25 towards body 7 give {1: 0.25, 3: 0.5, 7: 0.25}. Foreign weights above 1 make the
    // remainder negative.
    for (const auto& entry : map)
        if (entry.first != ownBodyId)
            foreign += entry.second;
    float rest = 1.0f - foreign;
    if (rest == 0.0f)
        return rest;
    map[ownBodyId] = rest;
    return rest;
}

void RagVertex::setFlexWeights(const RagFlexWeightMap& map, int ownBodyId, int parentId)
{
    // Blend, morph and bulge effects stay, and the new flex effects go in behind them.
    removeFlexEffects();
    for (const auto& entry : map) {
        if (entry.first == ownBodyId)
            continue;
        if (entry.first == parentId)
            addEffect(new RagVertexFlexEffect(entry.second));
        else
            addEffect(new RagVertexFlex2Effect(entry.second, entry.first));
    }
}

void RagVertex::moveFlexWeight(int fromBody, int toBody, int ownBodyId, int oldParentId, int newParentId)
{
    RagFlexWeightMap map;
    flexWeights(map, ownBodyId, oldParentId);
    auto from = map.find(fromBody);
    // Even when no weight moves, the list is rewritten below: shares of the old parent become
    // flex2 and those of the new parent become flex. Weight moved to the own body disappears into
    // the implied remainder. Moving body 1's 0.25 to body 7, which has 0.25, leaves 7 with 0.5.
    if (fromBody != toBody && from != map.end()) {
        float w = from->second;
        map.erase(from);
        map[toBody] += w;
    }
    setFlexWeights(map, ownBodyId, newParentId);
}

// ---- Export to the model ----

namespace {

int mapBodyId(int id, const RtArray<int>* bodyIdMap)
{
    // Without a map even negative ids pass through; with one of 2 entries, id 2 gives -1.
    if (!bodyIdMap)
        return id;
    return id >= 0 && id < bodyIdMap->count ? (*bodyIdMap)[id] : -1;
}

void addFlexShare(RaVertex& out, int body, int newParentId, float weight)
{
    if (body == newParentId)
        out.addEffect(new RaVertexFlexEffect(weight));
    else
        out.addEffect(new RaVertexFlex2Effect(weight, body));
}

} // namespace

void RagExportVertex(RaVertex& out, const RagVertex& v, int bodyId, int newOwnerId, int parentId,
                     int newParentId, const RtArray<int>* bodyIdMap,
                     RtArray<RagSliderGroup*>* usedGroups)
{
    out.setPoint(v);
    float foreign = 0.0f;
    for (int i = 0; i < v.effects.count; ++i) {
        const Rag_VertexEffect* e = v.effects[i];
        switch (e->kind) {
        case Ra_VertexEffect::Flex:
        case Ra_VertexEffect::Flex2: {
            int id;
            float w;
            if (e->kind == Ra_VertexEffect::Flex) {
                id = parentId;
                w = static_cast<const RagVertexFlexEffect*>(e)->weight;
            } else {
                id = static_cast<const RagVertexFlex2Effect*>(e)->bodyId;
                w = static_cast<const RagVertexFlex2Effect*>(e)->weight;
            }
            // This test uses old ids and the next one new ids. With body 5 given to its parent 2
            // and no map, a flex of 0.25 counts as foreign but is not written, being the new
            // owner's implied share; the remainder 0.75 is written below towards body 5.
            if (id != bodyId)
                foreign += w;
            int g = mapBodyId(id, bodyIdMap);
            if (g != newOwnerId)
                addFlexShare(out, g, newParentId, w);
            break;
        }
        case Ra_VertexEffect::Blend: {
            const RagVertexBlendEffect* b = static_cast<const RagVertexBlendEffect*>(e);
            // Without a slider there is no name to write.
            if (!b->group || b->sliderIndex < 0 || b->sliderIndex >= b->group->sliderNames.count)
                break;
            out.addEffect(new RaVertexBlendEffect(b->dx, b->dy, b->dz, b->group->name,
                                                  b->group->sliderNames[b->sliderIndex]));
            if (usedGroups) {
                bool listed = false;
                // Groups are compared by pointer, and the list carries over between calls, so a
                // run of vertices adds a group once.
                for (int k = 0; k < usedGroups->count && !listed; ++k)
                    listed = (*usedGroups)[k] == b->group;
                if (!listed)
                    usedGroups->append(b->group);
            }
            break;
        }
        default:
            break;
        }
    }
    float rest = 1.0f - foreign;
    int own = mapBodyId(bodyId, bodyIdMap);
    // The old own share was implied and must be written out once another body owns the vertex. In
    // a plain conversion own equals newOwnerId and nothing is added.
    if (own != newOwnerId && rest != 0.0f)
        addFlexShare(out, own, newParentId, rest);
}

void RagExportVertices(RtArray<RaVertex>& out, const RtArray<RagVertex*>& vertices, int bodyId,
                       int newOwnerId, int parentId, int newParentId, const RtArray<int>* bodyIdMap,
                       RtArray<RagSliderGroup*>* usedGroups)
{
    // The caller sizes out beforehand; surplus entries on either side are left alone.
    int n = out.count < vertices.count ? out.count : vertices.count;
    for (int i = 0; i < n; ++i)
        RagExportVertex(out[i], *vertices[i], bodyId, newOwnerId, parentId, newParentId, bodyIdMap,
                        usedGroups);
}

// ---- Geometry ----

int RagCompareVertexPositions(const RagVertex* a, const RagVertex* b)
{
    // Compared exactly, without a tolerance, so points a rounding step apart stay separate
    // vertices.
    if (a->z < b->z)
        return -1;
    if (a->z > b->z)
        return 1;
    if (a->y < b->y)
        return -1;
    if (a->y > b->y)
        return 1;
    if (a->x < b->x)
        return -1;
    if (a->x > b->x)
        return 1;
    return 0;
}

RtPoint RagPolygonNormal(RagVertex* const* vertices, int count)
{
    RtPoint n;
    for (int i = 0; i < count; ++i) {
        const RagVertex& a = *vertices[i];
        // The modulo closes the loop from the last vertex to the first. A unit square in the xy
        // plane, counterclockwise from the origin, sums to (0, 0, 2), twice its area, and yields
        // (0, 0, 1).
        const RagVertex& b = *vertices[(i + 1) % count];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    float length = std::sqrt(RtDotProduct(n, n));
    if (length == 0.0f)
        return RtPoint();
    return n / length;
}

void RagRotateVector(RtPoint& out, const RtPoint& v, const RtCoordSystem& matrix)
{
    const float* m = matrix.m;
    // Built in a temporary, so out and v may be the same point.
    RtPoint r(v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
              v.x * m[2] + v.y * m[6] + v.z * m[10]);
    out = r;
}

void RagInverseRotateVector(RtPoint& out, const RtPoint& v, const RtCoordSystem& matrix)
{
    const float* m = matrix.m;
    // This undoes RagRotateVector only for rows of unit length; with rows of length 2, (1, 0, 0)
    // goes to (2, 0, 0) and comes back as (4, 0, 0).
    RtPoint r(v.x * m[0] + v.y * m[1] + v.z * m[2], v.x * m[4] + v.y * m[5] + v.z * m[6],
              v.x * m[8] + v.y * m[9] + v.z * m[10]);
    out = r;
}

void RagInverseTransformPoint(RtPoint& p, const RtCoordSystem& matrix)
{
    const float* m = matrix.m;
    RtPoint d(p.x - m[12], p.y - m[13], p.z - m[14]);
    float out[3];
    for (int i = 0; i < 3; ++i) {
        const float* r = m + 4 * i;
        // Dividing by the squared row length removes the scale, so no row may be zero. With row 0
        // = (2, 0, 0) and origin x = 10, x = 14 gives 4 * 2 / 4 = 2.
        out[i] = (d.x * r[0] + d.y * r[1] + d.z * r[2]) / (r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    }
    p = RtPoint(out[0], out[1], out[2]);
}
