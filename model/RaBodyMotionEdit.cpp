/*
 * Transfers body motion either as whole poses, which are turned into matrices and refitted with
 * RaSetBodyPose, or as plain values of paired variables. RaChangeBodyMotion picks one of the two
 * before it touches a frame, then walks the source and destination motions in step. Pairing
 * collects one record per driven DOF on each side, translates body ids with RaMapBodyIds and looks
 * for destination variables that do the same job. When a base motion is given, the transferred
 * values land in a scratch frame first and are laid onto the base as an offset.
 */
#include "model/RaBodyMotionEdit.h"

#include <set>
#include <sstream>
#include <vector>

#include "base/RtStatus.h"
#include "model/RaBody.h"
#include "model/RaBodyPose.h"
#include "model/RaMotionConversion.h"

namespace {

const RaPoseFitOptions kFit;   // no report, failIsError, 0.1 and 0.1

// Chooses between matrix and per-axis arithmetic in the offset functions. A rotation matrix can
// need an angle about an axis the body lacks, which the fit would have to drop.
bool turnsAboutAllAxes(RaBodyMapRef ref)
{
    return ref.map->hasRotationX() && ref.map->hasRotationY() && ref.map->hasRotationZ();
}

bool contains(const RtDArray<int>& values, int value)
{
    for (int i = 0; i < values.count; ++i)
        if (values[i] == value)
            return true;
    return false;
}

// A null filter holds nothing; RaChangeBodyMotion relies on this to collect every source variable.
bool isHeld(const RaSysVarFilter* filter, int id)
{
    return filter && filter->isFiltered(id);
}

void addRecord(RaDofVariableTable& table, const RaDofVariableRecord& record)
{
    table[record.variableId].append(record);
}

// Adds a body's records before those of its children. A body without a body map adds none, but its
// children are still visited. A combination yields one record per variable that is not held, each
// with its own coefficient.
void collect(RaDofVariableTable& table, const RaGenericBody* body, const RaMapping& mapping,
             const RaSysVarFilter* filter, bool recurse, const RtDArray<int>& dofCodes)
{
    if (const RaUnlockedBodyMap* map = mapping.bodyMap(body->id())) {
        for (int i = 0; i < map->count; ++i) {
            const RaUnlockedTransform* t = (*map)[i];
            if (!t->isDriven() || !contains(dofCodes, RaTransformDofIndex(*t)))
                continue;
            const int dof = t->slotIndex();
            if (const RaSysVarComb* comb = t->sysVarComb()) {
                for (int j = 0; j < comb->ids.count; ++j)
                    if (!isHeld(filter, comb->ids[j]))
                        addRecord(table, {comb->ids[j], dof, comb->coefficients[j], body->id()});
            } else if (!isHeld(filter, t->plainSysVarId())) {
                addRecord(table, {t->plainSysVarId(), dof, 1.0f, body->id()});
            }
        }
    }
    if (recurse)
        for (int i = 0; i < body->numChildren(); ++i)
            collect(table, body->child(i), mapping, filter, true, dofCodes);
}

template <class F>
void eachRecord(const RtList<RaDofVariableRecord>& list, F f)
{
    for (RtDLListReadCursor c(list); c.isValid(); c.next())
        f(*static_cast<const RaDofVariableRecord*>(c.data()));
}

// The destination variables with a record of that body, DOF and exactly
// that coefficient, less those already used.
std::set<int> candidates(const RaDofVariableTable& dst, int bodyId, int dof, float coefficient,
                         const std::set<int>& used)
{
    // A set, so that a variable matching through two records counts once and does not look
    // ambiguous.
    std::set<int> out;
    for (const auto& entry : dst) {
        if (used.count(entry.first))
            continue;
        eachRecord(entry.second, [&](const RaDofVariableRecord& r) {
            if (r.bodyId == bodyId && r.dof == dof && r.coefficient == coefficient)
                out.insert(entry.first);
        });
    }
    return out;
}

// Pairs by what the variables drive; false when some variable's match
// stays ambiguous.
bool pairByMeaning(RtDArray<int>& sourceIds, RtDArray<RtDArray<int>>& destinationIds,
                   const RaDofVariableTable& src, const RaDofVariableTable& dst,
                   const std::map<int, int>& ids)
{
    // Destination variables taken by earlier source variables. The table is walked in ascending
    // id, so lower source ids choose first; within one source variable, several records may still
    // find the same destination.
    std::set<int> used;
    for (const auto& entry : src) {
        std::set<int> dests;
        std::vector<std::set<int>> ambiguous;
        eachRecord(entry.second, [&](const RaDofVariableRecord& r) {
            const auto at = ids.find(r.bodyId);
            const int dstBody = at == ids.end() ? 0 : at->second;
            const std::set<int> found = candidates(dst, dstBody, r.dof, r.coefficient, used);
            if (found.size() == 1)
                dests.insert(*found.begin());
            else if (found.size() > 1)
                ambiguous.push_back(found);
        });
        // Checked only after all records are read, because a later unique match can settle an
        // earlier doubtful one. If dests holds 4, the options {4, 7} share exactly one and are
        // settled, while {7, 9} share none and make the pairing fail.
        for (const std::set<int>& options : ambiguous) {
            int shared = 0;
            for (int v : options)
                shared += int(dests.count(v));
            if (shared != 1)
                return false;
        }
        used.insert(dests.begin(), dests.end());
        // A source variable without any counterpart is passed over and is no failure, so the
        // function can return true with empty lists.
        if (dests.empty())
            continue;
        sourceIds.append(entry.first);
        RtDArray<int> list;
        for (int v : dests)
            list.append(v);
        destinationIds.append(list);
    }
    return true;
}

bool allSixDofs(const RtDArray<int>& dofCodes)
{
    for (int dof = 0; dof < 6; ++dof)
        if (!contains(dofCodes, dof))
            return false;
    return true;
}

} // namespace

RaDofVariableTable& RaDofVariableTable::operator=(const RaDofVariableTable& other)
{
    // Without the self check, clear() would destroy the very entries that are to be copied.
    if (this != &other) {
        clear();
        for (const auto& entry : other)
            (*this)[entry.first] = entry.second;
    }
    return *this;
}

RaDofVariableTable::~RaDofVariableTable()
{
    clear();
}

void RaDofVariableTable::clear()
{
    // The records are freed before the base class drops the lists that lead to them. The base
    // clear() needs its qualified name, as the plain one would call this method again. It is not
    // virtual, so clearing through a std::map reference would bypass the freeing.
    for (auto& entry : *this)
        entry.second.deleteAll();
    std::map<int, RtList<RaDofVariableRecord>>::clear();
}

void RaCopyBodyPose(const RaGenericBody* srcBody, const RaMapping& srcMapping, const RaFrame& srcFrame,
                    const RaGenericBody* dstBody, const RaMapping& dstMapping, RaFrame& dstFrame,
                    bool recurse)
{
    const RaUnlockedBodyMap* S = srcMapping.bodyMap(srcBody->id());
    const RaUnlockedBodyMap* D = dstMapping.bodyMap(dstBody->id());
    if (S && D) {
        RtCoordSystem M;
        // The pose passes through a matrix, so the two body maps may differ in variables and in
        // the order of their transforms.
        RaBodyMotionMatrix(M, srcFrame, RaBodyMapRef(S, &srcMapping.filter));
        RaSetBodyPose(M, dstFrame, RaBodyMapRef(D, &dstMapping.filter), nullptr, kFit);
    }
    if (!recurse)
        return;
    // Children are paired by position, and surplus children on either side are left out. This also
    // runs when the two bodies themselves lack a map.
    for (int i = 0; i < srcBody->numChildren() && i < dstBody->numChildren(); ++i)
        RaCopyBodyPose(srcBody->child(i), srcMapping, srcFrame, dstBody->child(i), dstMapping,
                       dstFrame, true);
}

void RaBodyOffsetBetweenFrames(RaFrame& out, RaBodyMapRef ref, const RaFrame& a, const RaFrame& b,
                               int mode)
{
    RtRotMatrix R;
    RtPoint T;
    RaRelativeBodyPose(R, T, ref, a, b, mode);
    if (turnsAboutAllAxes(ref)) {
        RaSetBodyPose(R, T, out, ref, nullptr, kFit);
        return;
    }
    // The fit writes both rotation and translation, so it has to come before the angles. The
    // identity rotation keeps T from being turned as it is stored, and the angles written here are
    // replaced below.
    RaSetBodyPose(RtRotMatrix(), T, out, ref, nullptr, kFit);
    RtPoint angleA, angleB;
    RaGetBodyRotationAngles(angleA, a, ref);
    RaGetBodyRotationAngles(angleB, b, ref);
    // With 0.5 in a and 0.2 in b about one axis, the stored offset is 0.3.
    const RtPoint d = angleA - angleB;
    const float angles[3] = {d.x, d.y, d.z};
    RaSetBodyRotationAngles(out, ref, angles);
}

void RaApplyBodyOffset(RaFrame& out, RaBodyMapRef ref, const RtRotMatrix& R, const RtPoint& T,
                       const RaFrame& base, int mode)
{
    RtRotMatrix B, rotation;
    RtPoint tB, translation;
    RaGetBodyMotionParts(B, tB, base, ref);
    // Reverses RaRelativeBodyPose. In mode 1 the offset is the inverse of B times A, so B times it
    // gives A again; otherwise it is A times the inverse of B, and multiplying by B on the right
    // restores A. In mode 2, turning T by B undoes the turn into the base's frame made during
    // measuring.
    if (mode == 1) {
        RtMultiplyRotMatrix(rotation, B, R);
        translation = tB + T;
    } else {
        RtMultiplyRotMatrix(rotation, R, B);
        RtPoint turned;
        RtRotatePoint(turned, T, B);
        translation = tB + turned;
    }
    RaSetBodyPose(rotation, translation, out, ref, nullptr, kFit);
}

void RaApplyBodyOffsetFrame(RaFrame& out, RaBodyMapRef ref, const RaFrame& offset,
                            const RaFrame& base, int mode)
{
    RtRotMatrix R;
    RtPoint T;
    RaGetBodyMotionParts(R, T, offset, ref);
    if (turnsAboutAllAxes(ref)) {
        RaApplyBodyOffset(out, ref, R, T, base, mode);
        return;
    }
    // Lays down the translation first; the rotation written with it is replaced by the angle sums
    // below. The angles are read only after this write, so out must not be the offset frame.
    RaApplyBodyOffset(out, ref, RtRotMatrix(), T, base, mode);
    RtPoint angleBase, angleOffset;
    RaGetBodyRotationAngles(angleBase, base, ref);
    RaGetBodyRotationAngles(angleOffset, offset, ref);
    // A base angle of 0.2 and an offset of 0.3 give 0.5, the inverse of the subtraction in
    // RaBodyOffsetBetweenFrames.
    const RtPoint sum = angleBase + angleOffset;
    const float angles[3] = {sum.x, sum.y, sum.z};
    RaSetBodyRotationAngles(out, ref, angles);
}

void RaApplyBodyOffsetTree(RaFrame& out, const RaGenericBody* body, const RaMapping& mapping,
                           const RaFrame& offset, const RaFrame& base, int mode, bool recurse)
{
    // A body without a map leaves out unchanged, but the walk still goes on to its children.
    if (const RaUnlockedBodyMap* map = mapping.bodyMap(body->id()))
        RaApplyBodyOffsetFrame(out, RaBodyMapRef(map, &mapping.filter), offset, base, mode);
    if (recurse)
        for (int i = 0; i < body->numChildren(); ++i)
            RaApplyBodyOffsetTree(out, body->child(i), mapping, offset, base, mode, true);
}

void RaCollectDofVariables(RaDofVariableTable& table, const RaGenericBody* body,
                           const RaMapping& mapping, bool recurse, const RtDArray<int>& dofCodes)
{
    collect(table, body, mapping, &mapping.filter, recurse, dofCodes);
}

bool RaMapBodyIds(std::map<int, int>& srcToDst, const RaGenericBody* dstBody,
                  const RaGenericBody* srcBody, bool recurse)
{
    // insert keeps the first pair when a source id comes up twice. On a false return the pairs
    // found so far stay in the map.
    srcToDst.insert(std::make_pair(srcBody->id(), dstBody->id()));
    if (!recurse)
        return true;
    if (srcBody->numChildren() != dstBody->numChildren())
        return false;
    for (int i = 0; i < srcBody->numChildren(); ++i)
        if (!RaMapBodyIds(srcToDst, dstBody->child(i), srcBody->child(i), true))
            return false;
    return true;
}

bool RaChangeBodyMotion(const RaGenericBody* dstBody, const RaMapping& dstMapping, RaMotion& dstMotion,
                        const RaGenericBody* srcBody, const RaMapping& srcMapping,
                        const RaMotion& srcMotion, int dstFirst, int dstLast, int srcFirst,
                        bool recurse, const RaMotion* baseMotion, int mode,
                        const RtDArray<int>* dofCodes)
{
    RtDArray<int> sourceIds;
    RtDArray<RtDArray<int>> destinationIds;
    bool byVariables = dofCodes != nullptr;
    if (!dofCodes) {
        // Its outcome reaches this function through the RtGlobalStatus check below, which runs
        // before any frame is changed.
        RaCompareBodyChildCounts(srcBody, dstBody, recurse);
    } else {
        // Every source variable counts, whatever the source mapping holds.
        RaDofVariableTable src, dst;
        collect(src, srcBody, srcMapping, nullptr, recurse, *dofCodes);
        RaCollectDofVariables(dst, dstBody, dstMapping, recurse, *dofCodes);
        std::map<int, int> ids;
        const bool ok = RaMapBodyIds(ids, dstBody, srcBody, recurse);
        if (!ok || !pairByMeaning(sourceIds, destinationIds, src, dst, ids)) {
            // A failed pairing may already have stored some pairs, so both lists are emptied
            // before the body maps are matched instead.
            sourceIds.resize(0);
            destinationIds.resize(0);
            RaMatchBodyMapVariables(sourceIds, destinationIds, dstBody, dstMapping, srcBody,
                                    srcMapping, recurse, *dofCodes);
        } else if (sourceIds.count == 0 && allSixDofs(*dofCodes)) {
            // Nothing could be paired although all six DOFs were asked for, so whole poses are
            // copied. With fewer DOFs a pose copy would change ones that were not requested.
            byVariables = false;
        }
    }
    if (RtGlobalStatus.newestIsError()) {
        const RtStr& name = dstBody->name();
        std::ostringstream text;
        text << "Unable to change the motion of body '" << (name.isNull() ? "" : name.c_str()) << "'"
             << (recurse ? " and descendants" : "") << ".";
        RtAddGlobalError(RtStr(text.str().c_str()));
        return false;
    }

    int di = dstMotion.lowerBoundIndex(dstFirst);
    int si = srcMotion.lowerBoundIndex(srcFirst);
    // Both ranges must begin with an existing frame. If either first frame is missing, the call
    // succeeds without changing anything.
    if (di == dstMotion.frames.count || dstMotion.frames[di]->id != dstFirst ||
        si == srcMotion.frames.count || srcMotion.frames[si]->id != srcFirst)
        return true;
    // One scratch frame serves all steps, since each step overwrites the same variables. It is
    // used only with a base motion.
    RaFrame scratch(1, dstMotion.numVars);
    // Taken in 64 bits so that ids far apart cannot overflow. With dstFirst 100 and srcFirst 10
    // the shift is 90, and source frame 12 goes to destination frame 102.
    const int64_t shift = int64_t(dstFirst) - srcFirst;
    while (di < dstMotion.frames.count && si < srcMotion.frames.count) {
        RaFrame& f = *dstMotion.frames[di];
        const RaFrame& g = *srcMotion.frames[si];
        if (f.id > dstLast)
            break;
        const int64_t mapped = g.id + shift;
        // Whichever side is behind moves on, so frames without a partner are skipped. This depends
        // on both motions being sorted by ascending id.
        if (mapped < f.id) {
            ++si;
            continue;
        }
        if (mapped > f.id) {
            ++di;
            continue;
        }
        RaFrame& target = baseMotion ? scratch : f;
        if (byVariables) {
            // One source variable may feed several destinations. Values are copied unscaled, which
            // fits the pairs from pairByMeaning because their coefficients are equal.
            for (int k = 0; k < sourceIds.count; ++k)
                for (int j = 0; j < destinationIds[k].count; ++j)
                    target.setSysVar(destinationIds[k][j], g.sysVar(sourceIds[k]));
        } else {
            RaCopyBodyPose(srcBody, srcMapping, g, dstBody, dstMapping, target, recurse);
        }
        // With a base motion, f has not been written up to this point, so a frame the base lacks
        // keeps its old values.
        if (baseMotion)
            if (const RaFrame* base = baseMotion->findFrame(f.id))
                RaApplyBodyOffsetTree(f, dstBody, dstMapping, scratch, *base, mode, recurse);
        ++di;
        ++si;
    }
    return true;
}
