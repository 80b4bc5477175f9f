/*
 * Reads, writes and edits the vertices of v1 element records together with the effects each one
 * owns. An entry is a position followed by pairs of type id and effect data, ended by -1; reading
 * merges flex weights as it goes, through a helper that batches the appends. Effects are held by
 * pointer, so code here either clones them, swaps whole arrays or hands a pointer over, and each
 * pointer has one owner at a time. Read and write failures are reported through the process-wide
 * status, which callers check after a nested read or write because those return nothing. The free
 * functions at the end work on whole vertex arrays.
 */
#include "model/RaVertex.h"

#include <iostream>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/RtNumberText.h"
#include "base/RtPolygon.h"
#include "base/RtStatus.h"
#include "model/RaRecordIO.h"

Ra_VertexEffect::~Ra_VertexEffect() {}

// Falls back to write on the underlying stream. The effects below do the reverse, with write
// building a writer and calling writeTo, so a class written that way must override writeTo as well
// or the two would call each other without end.
void Ra_VertexEffect::writeTo(RaRecordWriter& out) const
{
    write(out.stream());
}

// ---------------------------------------------------------------------------
// Effect data

void RaVertexMorphL1V2Effect::read(std::istream& in)
{
    if (!RaReadFloat3(in, opX, opY, opZ)) {
        RtGlobalError("Unable to read op x,y,z coords for morph effect.");
        return;
    }
    // Both values are read as doubles and narrowed only after all three extractions succeed, so a
    // failure here leaves lv and uv as they were, though vn may already have changed.
    double l, u;
    if (!(RtExtractNumber(in, vn) && RtExtractNumber(in, l) && RtExtractNumber(in, u))) {
        RtGlobalError("Unable to read vn, lv and uv for morph effect.");
        return;
    }
    lv = float(l);
    uv = float(u);
}

void RaVertexMorphL1V2Effect::write(std::ostream& out) const
{
    RaRecordWriter w(out);
    writeTo(w);
}

void RaVertexMorphL1V2Effect::writeTo(RaRecordWriter& out) const
{
    // The fields go out in the order read takes them; the two must change together, since the text
    // carries no field names.
    out << opX << "   " << opY << "   " << opZ << "   " << vn << "   " << lv << "   " << uv << '\n';
    if (!out.good())
        RtGlobalError("Unable to write morph effect data.");
}

void RaVertexBulgeEffect::read(std::istream& in)
{
    if (!RaReadFloat3(in, boX, boY, boZ)) {
        RtGlobalError("Unable to read bo x,y,z coords for bulge effect.");
        return;
    }
    if (!RaReadFloat3(in, bcX, bcY, bcZ)) {
        RtGlobalError("Unable to read bc x,y,z coords for bulge effect.");
        return;
    }
    // As in the morph effect, br and fv are set only once the whole group has been read.
    double r, f;
    if (!(RtExtractNumber(in, r) && RtExtractNumber(in, vn) && RtExtractNumber(in, f))) {
        RtGlobalError("Unable to read br, vn and fv for bulge effect.");
        return;
    }
    br = float(r);
    fv = float(f);
}

void RaVertexBulgeEffect::write(std::ostream& out) const
{
    RaRecordWriter w(out);
    writeTo(w);
}

void RaVertexBulgeEffect::writeTo(RaRecordWriter& out) const
{
    out << boX << "   " << boY << "   " << boZ << "   " << bcX << "   " << bcY << "   " << bcZ << "   " << br
        << "   " << vn << "   " << fv << '\n';
    if (!out.good())
        RtGlobalError("Unable to write effect data.");
}

void RaVertexFlexEffect::read(std::istream& in)
{
    if (!RaReadFloat(in, weight))
        RtGlobalError("Unable to read weight for morph effect.");
}

void RaVertexFlexEffect::write(std::ostream& out) const
{
    RaRecordWriter w(out);
    writeTo(w);
}

void RaVertexFlexEffect::writeTo(RaRecordWriter& out) const
{
    // No line end follows, unlike the morph and bulge data; the vertex writer adds the space that
    // separates this from the next type id.
    out << weight;
}

void RaVertexFlex2Effect::read(std::istream& in)
{
    if (!RaReadFloat(in, weight)) {
        RtGlobalError("Unable to read weight for flex2 effect.");
        return;
    }
    if (!RtExtractNumber(in, bodyId))
        RtGlobalError("Unable to read body ID for flex2 effect.");
}

void RaVertexFlex2Effect::write(std::ostream& out) const
{
    RaRecordWriter w(out);
    writeTo(w);
}

void RaVertexFlex2Effect::writeTo(RaRecordWriter& out) const
{
    out << weight << ' ' << bodyId;
}

// ---------------------------------------------------------------------------
// Effect arrays

RaVertexEffects::RaVertexEffects(const RaVertexEffects& other) : RtDArray<Ra_VertexEffect*>()
{
    if (other.count <= 0)
        return;
    // The array is sized once, then each slot gets its own clone. Null slots stay null, so indexes
    // match those of the source.
    resizeStorage(other.count);
    for (int i = 0; i < count; ++i)
        data[i] = other.data[i] ? other.data[i]->clone() : nullptr;
}

RaVertexEffects& RaVertexEffects::operator=(const RaVertexEffects& other)
{
    if (this != &other) {
        // The clones are made before anything here changes. After the swap the local copy holds
        // the old effects and deletes them when it goes out of scope.
        RaVertexEffects copy(other);
        swap(copy);
    }
    return *this;
}

RaVertexEffects::~RaVertexEffects()
{
    clear();
}

void RaVertexEffects::clear()
{
    // Every pointer in the array is deleted, so an effect that must outlive it has to be taken out
    // first, as removeEffect does.
    for (int i = 0; i < count; ++i)
        delete data[i];
    freeAll();
}

void RaVertexEffects::swap(RaVertexEffects& other)
{
    Ra_VertexEffect** d = data;
    int n = count;
    data = other.data;
    count = other.count;
    other.data = d;
    other.count = n;
}

// ---------------------------------------------------------------------------
// Vertices

namespace {

RaVertexFlexEffect* asFlex(Ra_VertexEffect* e)
{
    // The kind is tested first, so the dynamic cast runs only for likely matches. Null in gives
    // null out, which lets the callers pass empty slots.
    return e && e->kind == Ra_VertexEffect::Flex ? dynamic_cast<RaVertexFlexEffect*>(e) : nullptr;
}

RaVertexFlex2Effect* asFlex2(Ra_VertexEffect* e)
{
    return e && e->kind == Ra_VertexEffect::Flex2 ? dynamic_cast<RaVertexFlex2Effect*>(e) : nullptr;
}

// The effects a vertex entry adds. The first few wait in a local buffer, so
// that the usual entry costs the array one allocation of its exact size;
// beyond them the array grows in doubling steps and is cut to its size
// afterwards. flex2 entries find the effect of their body through an index
// once there are many: an entry may list any number of effects.
class EffectAppender {
public:
    // Effects already in the vertex count as stored, so new entries are added after them and can
    // merge into them.
    explicit EffectAppender(RaVertexEffects& effects) : effects_(effects), stored_(effects.count) {}
    ~EffectAppender()
    {
        // Runs on every way out of RaVertex::read, errors included, so effects appended before a
        // failure still reach the vertex. The resize then cuts off the unused slots left by
        // doubling.
        spill();
        effects_.resizeStorage(stored_);
    }

    void append(Ra_VertexEffect* e)
    {
        // Spilling waits until a ninth effect arrives, so an entry that adds up to eight touches
        // the array only in the destructor.
        if (pending_ == kLocal)
            spill();
        local_[pending_++] = e;
    }

    RaVertexFlexEffect* firstFlex()
    {
        // The scan resumes where the last call stopped and ends for good at the first flex effect,
        // so repeated calls look at each effect at most once.
        for (; !flex_ && flexScanned_ < size(); ++flexScanned_)
            flex_ = asFlex(at(flexScanned_));
        return flex_;
    }

    RaVertexFlex2Effect* firstFlex2Of(int bodyId)
    {
        // Effects appended since the last call are indexed now. Only the first effect of a body
        // enters the index, so weights merge into the earliest one, as addFlex2Effect does.
        for (; flex2Scanned_ < size(); ++flex2Scanned_)
            if (RaVertexFlex2Effect* f = asFlex2(at(flex2Scanned_)))
                if (!find(f->bodyId))
                    index(f);
        return find(bodyId);
    }

private:
    int size() const { return stored_ + pending_; }
    // Positions run through the array first and then the local buffer. A spill keeps an effect's
    // position, so the scan counters stay valid across it.
    Ra_VertexEffect* at(int i) const { return i < stored_ ? effects_[i] : local_[i - stored_]; }

    // Moves the waiting effects into the array.
    void spill()
    {
        if (pending_ == 0)
            return;
        const int need = stored_ + pending_;
        // Growth is to double the count or to the need, whichever is larger. With 20 effects for
        // an empty vertex, the spills need 8, 16 and 20 slots and the array grows to 8, 16 and 32;
        // the destructor cuts it to 20. Slots not yet used hold null.
        if (need > effects_.count)
            effects_.resizeFill(effects_.count * 2 > need ? effects_.count * 2 : need, nullptr);
        for (int i = 0; i < pending_; ++i)
            effects_[stored_ + i] = local_[i];
        stored_ = need;
        pending_ = 0;
    }

    RaVertexFlex2Effect* find(int bodyId) const
    {
        // Once the map exists it holds every indexed effect, so the short list need not be
        // searched.
        if (byBody_) {
            auto it = byBody_->find(bodyId);
            return it == byBody_->end() ? nullptr : it->second;
        }
        for (int i = 0; i < fewCount_; ++i)
            if (few_[i]->bodyId == bodyId)
                return few_[i];
        return nullptr;
    }

    void index(RaVertexFlex2Effect* f)
    {
        // The first 16 bodies stay in a plain array searched in order. The 17th creates the map,
        // moves those 16 into it and sets fewCount_ to 0; later ones go straight to the map.
        if (!byBody_ && fewCount_ < kFew) {
            few_[fewCount_++] = f;
            return;
        }
        if (!byBody_)
            byBody_.reset(new std::unordered_map<int, RaVertexFlex2Effect*>);
        for (int i = 0; i < fewCount_; ++i)
            byBody_->emplace(few_[i]->bodyId, few_[i]);
        fewCount_ = 0;
        byBody_->emplace(f->bodyId, f);
    }

    static const int kFew = 16;

    static const int kLocal = 8;

    RaVertexEffects& effects_;
    int stored_;  // effects in the array
    Ra_VertexEffect* local_[kLocal];
    int pending_ = 0;
    RaVertexFlexEffect* flex_ = nullptr;
    int flexScanned_ = 0;
    int flex2Scanned_ = 0;
    RaVertexFlex2Effect* few_[kFew];
    int fewCount_ = 0;
    // Made when the few are not enough.
    std::unique_ptr<std::unordered_map<int, RaVertexFlex2Effect*>> byBody_;
};

// The v1 type id of an effect kind; -1 for a kind without a v1 form.
int typeIdOf(int kind)
{
    // Morph and bulge trade numbers: kind 0 is written as 1 and kind 1 as 0. RaVertex::read
    // decodes the same ids, so a change here needs one there.
    switch (kind) {
    case Ra_VertexEffect::Morph: return 1;
    case Ra_VertexEffect::Bulge: return 0;
    case Ra_VertexEffect::Flex: return 2;
    case Ra_VertexEffect::Flex2: return 3;
    default: return -1;
    }
}

bool samePosition(const RtPoint& a, const RtPoint& b)
{
    // The comparison is exact, with no tolerance: points that differ by rounding count as
    // different, and a NaN coordinate equals nothing, itself included.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// dst takes src's position and effects; src is left with dst's old effects.
void moveVertex(RaVertex& dst, RaVertex& src)
{
    // Swapping the effects avoids cloning them, and src remains a valid vertex that still owns
    // what it holds.
    dst.setPoint(src);
    dst.effects.swap(src.effects);
}

}  // namespace

RaVertex& RaVertex::operator=(const RaVertex& other)
{
    if (this != &other) {
        setPoint(other);
        effects = other.effects;
    }
    return *this;
}

RaVertex::~RaVertex()
{
    clear();
}

void RaVertex::addEffect(Ra_VertexEffect* effect)
{
    effects.append(effect);
}

bool RaVertex::addFlexEffect(Ra_VertexEffect* flex)
{
    // Something that is not a flex effect gives null here, which skips the search, and it is
    // appended unmerged.
    RaVertexFlexEffect* added = asFlex(flex);
    for (int i = 0; added && i < effects.count; ++i) {
        if (RaVertexFlexEffect* f = asFlex(effects[i])) {
            f->weight += added->weight;
            return false;
        }
    }
    effects.append(flex);
    return true;
}

bool RaVertex::addFlex2Effect(Ra_VertexEffect* flex2)
{
    RaVertexFlex2Effect* added = asFlex2(flex2);
    for (int i = 0; added && i < effects.count; ++i) {
        RaVertexFlex2Effect* f = asFlex2(effects[i]);
        // Weights merge only within one body: 0.3 for body 4 added to an existing 0.2 for body 4
        // gives 0.5, while body 5 would get an effect of its own.
        if (f && f->bodyId == added->bodyId) {
            f->weight += added->weight;
            return false;
        }
    }
    effects.append(flex2);
    return true;
}

void RaVertex::removeEffect(const Ra_VertexEffect* effect)
{
    for (int i = 0; i < effects.count; ++i) {
        if (effects[i] == effect) {
            // Filling the gap with the last pointer avoids shifting the rest, at the price of
            // order. An effect that is not found leaves the array unchanged.
            effects[i] = effects[effects.count - 1];
            effects.resizeStorage(effects.count - 1);
            return;
        }
    }
}

void RaVertex::removeFlex2EffectsTo(int bodyId)
{
    // Matches are gathered first because removeEffect moves the last effect into the freed slot,
    // where a loop removing as it went would step over it. Each is taken out before it is deleted,
    // so the array holds no dangling pointer.
    std::vector<Ra_VertexEffect*> matching;
    for (int i = 0; i < effects.count; ++i) {
        RaVertexFlex2Effect* f = asFlex2(effects[i]);
        if (f && f->bodyId == bodyId)
            matching.push_back(f);
    }
    for (Ra_VertexEffect* e : matching) {
        removeEffect(e);
        delete e;
    }
}

void RaVertex::replaceFlex2BodyId(int oldId, int newId)
{
    // Nothing is merged here: a vertex with effects for both ids ends up with two for newId, and
    // hasDistinctFlex2Bodies then returns false.
    for (int i = 0; i < effects.count; ++i) {
        RaVertexFlex2Effect* f = asFlex2(effects[i]);
        if (f && f->bodyId == oldId)
            f->bodyId = newId;
    }
}

void RaVertex::collectFlex2BodyIds(RtList<int>& ids) const
{
    for (int i = 0; i < effects.count; ++i) {
        const RaVertexFlex2Effect* f = asFlex2(effects[i]);
        if (!f)
            continue;
        bool held = false;
        // Ids the list held on entry count too, so one list can be passed over many vertices to
        // gather their distinct bodies.
        for (RtDLListReadCursor c(ids); c.isValid() && !held; c.next())
            held = *static_cast<const int*>(c.data()) == f->bodyId;
        if (!held)
            ids.append(f->bodyId);
    }
}

void RaVertex::normalizeFlex2Weights()
{
    float sum = 0.0f;
    for (int i = 0; i < effects.count; ++i)
        if (const RaVertexFlex2Effect* f = asFlex2(effects[i]))
            sum += f->weight;
    // Sums up to 1 are left alone, so weights are never scaled up; the negated test also returns
    // on a NaN sum. Weights 0.9 and 0.6 add up to 1.5 and become 0.6 and 0.4. Plain flex weights
    // are not part of the sum.
    if (!(sum > 1.0f))
        return;
    const float scale = 1.0f / sum;
    for (int i = 0; i < effects.count; ++i)
        if (RaVertexFlex2Effect* f = asFlex2(effects[i]))
            f->weight *= scale;
}

bool RaVertex::hasDistinctFlex2Bodies() const
{
    std::unordered_map<int, bool> seen;
    for (int i = 0; i < effects.count; ++i)
        if (const RaVertexFlex2Effect* f = asFlex2(effects[i]))
            if (!seen.emplace(f->bodyId, true).second)
                return false;
    return true;
}

void RaVertex::transform(const RtCoordSystem& cs)
{
    const float* m = cs.m;
    // The old coordinates are copied because x and y are overwritten before the later rows use
    // them. The point is a row vector, so the translation sits in m[12] to m[14].
    const float px = x, py = y, pz = z;
    x = px * m[0] + py * m[4] + pz * m[8] + m[12];
    y = px * m[1] + py * m[5] + pz * m[9] + m[13];
    z = px * m[2] + py * m[6] + pz * m[10] + m[14];
}

void RaVertex::clear()
{
    x = y = z = 0.0f;
    effects.clear();
}

// The position is replaced but effects already present are kept and added to; call clear first for
// a fresh vertex. mergedCount is only incremented, so the caller sets its start value and can
// total several vertices.
void RaVertex::read(std::istream& in, int* mergedCount)
{
    if (!RaReadFloat3(in, x, y, z)) {
        RtGlobalError("Unable to read x,y and z.");
        return;
    }

    EffectAppender list(effects);
    for (;;) {
        int type;
        if (!RtExtractNumber(in, type)) {
            RtGlobalError("Unable to read effect type.");
            return;
        }
        switch (type) {
        case -1:
            return;
        case 0:
        case 1: {
            Ra_VertexEffect* e = type == 0 ? static_cast<Ra_VertexEffect*>(new RaVertexBulgeEffect)
                                           : new RaVertexMorphL1V2Effect;
            e->read(in);
            // The effect's read returns nothing, so the newest status tells whether it failed. The
            // effect is not in the list yet and must be deleted here.
            if (RtGlobalStatus.newestIsError()) {
                RtGlobalError(type == 0 ? "Unable to read bulge effect." : "Unable to read morph effect.");
                delete e;
                return;
            }
            list.append(e);
            break;
        }
        case 2: {
            RaVertexFlexEffect* e = new RaVertexFlexEffect;
            e->read(in);
            if (RtGlobalStatus.newestIsError()) {
                RtGlobalError("Unable to read flex effect.");
                delete e;
                return;
            }
            // The new effect serves only to carry its weight when one exists already; it is then
            // deleted, since the list never took it.
            if (RaVertexFlexEffect* f = list.firstFlex()) {
                f->weight += e->weight;
                delete e;
                if (mergedCount)
                    ++*mergedCount;
            } else {
                list.append(e);
            }
            break;
        }
        case 3: {
            RaVertexFlex2Effect* e = new RaVertexFlex2Effect;
            e->read(in);
            if (RtGlobalStatus.newestIsError()) {
                RtGlobalError("Unable to read flex2 effect.");
                delete e;
                return;
            }
            if (RaVertexFlex2Effect* f = list.firstFlex2Of(e->bodyId)) {
                f->weight += e->weight;
                delete e;
                if (mergedCount)
                    ++*mergedCount;
            } else {
                list.append(e);
            }
            break;
        }
        default:
            // The length of an unknown effect's data is not known, so the rest of the entry cannot
            // be read either.
            RtGlobalError("Unknown vertex effect type - %d.", type);
            return;
        }
    }
}

void RaVertex::write(std::ostream& out) const
{
    RaRecordWriter w(out);
    writeTo(w);
}

void RaVertex::writeTo(RaRecordWriter& out) const
{
    out << x << "   " << y << "   " << z << "   ";
    if (!out.good()) {
        RtGlobalError("Unable to write x,y and z.");
        return;
    }
    for (int i = 0; i < effects.count; ++i) {
        const Ra_VertexEffect* e = effects[i];
        // Null slots are skipped, so an entry read back can hold fewer effects than the array has
        // slots.
        if (!e)
            continue;
        const int typeId = typeIdOf(e->kind);
        if (typeId < 0) {
            // A blend effect has no v1 form: the record goes without it.
            std::cout << "Unknown effect type" << std::endl;
            continue;
        }
        out << typeId << ' ';
        e->writeTo(out);
        out << ' ';
        if (RtGlobalStatus.newestIsError()) {
            RtGlobalError("Unable to write effect.");
            return;
        }
    }
    // The terminator is what ends the loop in read; it is written even when the vertex has no
    // effects.
    out << -1 << '\n';
}

// ---------------------------------------------------------------------------

bool RaRemoveDuplicateVertices(RtArray<RaVertex>& vertices, RtArray<RaTextureCoords>* textureCoords)
{
    const int n = vertices.count;
    if (n == 0)
        return false;
    const int pairs = textureCoords ? textureCoords->count : 0;
    // One pass that keeps each vertex unlike the last one kept: the same
    // result as removing them one by one, in linear time.
    int kept = 1, keptPairs = pairs > 0 ? 1 : 0;
    // Slots below kept are final, and kept never exceeds i, so a move overwrites only a vertex
    // already dropped or moved. For positions A A B B A this loop leaves A B A, and the check
    // after it drops the closing A, leaving A B.
    for (int i = 1; i < n; ++i) {
        if (samePosition(vertices[i], vertices[kept - 1]))
            continue;
        if (i != kept)
            moveVertex(vertices[kept], vertices[i]);
        // Pairs move down together with their vertices; vertices beyond the end of the pair list
        // have none to move.
        if (i < pairs)
            (*textureCoords)[keptPairs++] = (*textureCoords)[i];
        ++kept;
    }
    if (samePosition(vertices[kept - 1], vertices[0])) {
        --kept;
        if (keptPairs > 0)
            --keptPairs;
    }
    if (kept == n)
        return false;
    // The tail cut off here holds the dropped vertices and the effects swapped out to them.
    vertices.resize(kept);
    if (textureCoords)
        textureCoords->resize(keptPairs);
    return true;
}

void RaReplaceFlex2BodyId(RtArray<RaVertex>& vertices, int oldId, int newId)
{
    for (int i = 0; i < vertices.count; ++i)
        vertices[i].replaceFlex2BodyId(oldId, newId);
}

void RaReverseVertexOrder(RtArray<RaVertex>& vertices)
{
    // Pairs are exchanged from both ends inwards, so with five vertices 0 and 4 trade, then 1 and
    // 3, and vertex 2 stays. Effects change hands by swapping arrays, not by cloning.
    for (int i = 0, j = vertices.count - 1; i < j; ++i, --j) {
        RtPoint p = vertices[i];
        vertices[i].setPoint(vertices[j]);
        vertices[j].setPoint(p);
        vertices[i].effects.swap(vertices[j].effects);
    }
}

RtPoint RaVertexArrayNormal(const RtArray<RaVertex>& vertices)
{
    RtDArray<RtPoint> points;
    points.resizeStorage(vertices.count);
    // Each point is constructed in place from the position part of its vertex, so no effects are
    // cloned for the calculation.
    for (int i = 0; i < vertices.count; ++i)
        new (static_cast<void*>(points.data + i)) RtPoint(vertices[i]);
    return RtPolygonNormal(points);
}
