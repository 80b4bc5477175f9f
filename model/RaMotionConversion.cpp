/*
 * Carries motion between two body models whose variables may be numbered differently. One route
 * pairs the variables of two body trees position by position and hands back the id lists. A second
 * walks the body maps in the same positional way and rewrites whole frames, averaging where
 * several input variables feed one output variable. The third computes the world pose of the
 * source bodies for each frame and fits the destination bodies to it from the root down. Helpers
 * record messages on the process-wide status, and the whole-motion conversions stop when its
 * newest record is an error, so one left there beforehand can stop them too.
 */
#include "model/RaMotionConversion.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "base/RtStatus.h"
#include "model/RaBody.h"
#include "model/RaBodyWorldMatrix.h"
#include "model/RaModel.h"
#include "model/RaOwnedList.h"

namespace {

// Null bodies and null names give empty text, so messages and name lookups need no check of their
// own.
const char* nameOf(const RaGenericBody* body)
{
    return body && !body->name().isNull() ? body->name().c_str() : "";
}

// Names come from model files: they go into the text, never the format.
void pushError(const std::ostringstream& text)
{
    RtAddGlobalError(RtStr(text.str().c_str()));
}

void pushWarning(const std::ostringstream& text)
{
    RtAddGlobalWarning(RtStr(text.str().c_str()));
}

// Looks at the newest record only: an error recorded before the call counts, and a later warning
// hides it.
bool newestIsError()
{
    return RtGlobalStatus.newestIsError();
}

bool contains(const RtDArray<int>& values, int value)
{
    for (int i = 0; i < values.count; ++i)
        if (values[i] == value)
            return true;
    return false;
}

// Variable id 0 means that no variable drives the transform.
bool plainDriven(const RaUnlockedTransform* t)
{
    return t->isPlain() && t->plainSysVarId() != 0;
}

bool held(const RaMapping& mapping, int id)
{
    return mapping.filter.isFiltered(id);
}

// Completes the words "does not have a": axis 0 gives "an x", axis 1 gives "a y".
const char* axisWord(int axis)
{
    switch (axis) {
    case 0: return "n x";
    case 1: return " y";
    case 2: return " z";
    default: return "";
    }
}

void orderMismatch(bool rotation, const RaGenericBody* srcBody, const RaGenericBody* dstBody)
{
    std::ostringstream text;
    if (rotation)
        text << "The transformation order for the source body '" << nameOf(srcBody)
             << "' and the destination body '" << nameOf(dstBody) << "' do not match.";
    else
        text << "The transformation order for source body '" << nameOf(srcBody)
             << "' and destination body '" << nameOf(dstBody) << "' do not match.";
    pushError(text);
}

// False after a message: the body's remaining positions are not looked at.
bool matchPositions(RtDArray<int>& sourceIds, RtDArray<RtDArray<int>>& destinationIds,
                    const RaUnlockedBodyMap& D, const RaMapping& dstMapping,
                    const RaGenericBody* dstBody, const RaUnlockedBodyMap& S,
                    const RaGenericBody* srcBody, const RtDArray<int>& dofCodes)
{
    // Both lists are walked to the longer length, so surplus positions on either side are noticed.
    const int n = std::max(D.count, S.count);
    for (int i = 0; i < n; ++i) {
        const RaUnlockedTransform* s = i < S.count ? S[i] : nullptr;
        const RaUnlockedTransform* d = i < D.count ? D[i] : nullptr;
        // A source position without a plain driving variable is passed over together with whatever
        // the destination has at that index, so the later positions stay aligned.
        if (s && (s->isCombination() || !plainDriven(s)))
            continue;
        // One list ended early. With three driven source positions and two in the destination,
        // index 2 fails here; a longer destination list fails in the same way.
        if (!s || !d) {
            orderMismatch((s ? s : d)->isRotation(), srcBody, dstBody);
            return false;
        }
        const bool rotation = s->isRotation();
        const int plainKind = rotation ? RaUnlockedTransform::Rotation : RaUnlockedTransform::Translation;
        // The destination must be a plain transform of the same sort about the same axis, and its
        // variable must not be filtered. This is checked before the dof codes, so a mismatch fails
        // even for a dof nobody asked for.
        if (d->kind != plainKind || held(dstMapping, d->plainSysVarId()) || d->axis != s->axis) {
            orderMismatch(rotation, srcBody, dstBody);
            return false;
        }
        if (!contains(dofCodes, RaTransformDofIndex(*s)))
            continue;
        // Reached only for requested dofs: a destination position without a variable is tolerated
        // when its dof is not in the list.
        if (d->plainSysVarId() == 0) {
            std::ostringstream text;
            text << "The destination body '" << nameOf(dstBody) << "' does not have a"
                 << axisWord(d->axis) << (rotation ? " rotation." : " translation.");
            pushError(text);
            return false;
        }
        // The two outputs grow together, so entry i of one belongs to entry i of the other. Pairs
        // added before a later mismatch stay in them.
        sourceIds.append(s->plainSysVarId());
        RtDArray<int> destination;
        destination.append(d->plainSysVarId());
        destinationIds.append(destination);
    }
    return true;
}

void copyTagsAndTimecode(RaFrame& to, const RaFrame& from)
{
    // The frame's id and variable values are left alone; they come from the constructor and the
    // conversion.
    RtTagListAssignPtr(to.tags, from.tags, true);
    to.masterTimecode = from.masterTimecode;
    to.noMaster = from.noMaster;
    to.masterFraction = from.masterFraction;
}

// Step 2 of the conversion by body maps: false at the first mismatch.
bool collectSources(std::vector<std::vector<int>>& sources, const RaMapping& inMapping,
                    const RaMapping& outMapping)
{
    for (RtDLListReadCursor c(outMapping.bodyMaps); c.isValid(); c.next()) {
        const RaUnlockedBodyMap& O = *RaListItem<RaUnlockedBodyMap>(c);
        const RaUnlockedBodyMap* I = inMapping.bodyMap(O.bodyId);
        if (!I) {
            RtGlobalError("Could not find mapping for body id %d.", O.bodyId);
            return false;
        }
        // Positions are compared up to the longer map, so an input map with extra positions is
        // refused, not cut short.
        const int n = std::max(I->count, O.count);
        for (int i = 0; i < n; ++i) {
            const RaUnlockedTransform* o = i < O.count ? O[i] : nullptr;
            const RaUnlockedTransform* s = i < I->count ? (*I)[i] : nullptr;
            // Ids below 1 name no variable of the output frames.
            if (o && (o->isCombination() || o->plainSysVarId() < 1 ||
                      held(outMapping, o->plainSysVarId())))
                continue;
            // The input position must be of the same kind and have an unfiltered variable;
            // otherwise the output variable would have no source.
            if (!o || !s || s->kind != o->kind || s->plainSysVarId() == 0 ||
                held(inMapping, s->plainSysVarId())) {
                RtGlobalError("The body maps for body %d do not match.", O.bodyId);
                return false;
            }
            // Variable ids start at 1 and slots at 0. If output variable 3 appears at two
            // positions fed by input variables 5 and 8, slot 2 ends up as {5, 8}. An id above the
            // mapping's variable count widens the table, and with it the output frames.
            const size_t slot = size_t(o->plainSysVarId() - 1);
            if (slot >= sources.size())
                sources.resize(slot + 1);
            sources[slot].push_back(s->plainSysVarId());
        }
    }
    return true;
}

// Null for an id out of range, so asking an empty model for its root, body 0, is allowed.
const RaGenericBody* bodyAt(const RaModel& model, int id)
{
    return id >= 0 && id < model.bodies.count ? model.bodies[id] : nullptr;
}

// The read-only maps of a mapping by body id; the wrappers belong to owned.
void readOnlyMaps(RaReadOnlyBodyMaps& out, std::vector<RaReadOnlyBodyMapWrapper>& owned,
                  const RaMapping& mapping)
{
    // The vector gets its full size before addresses are taken, because growing it later would
    // leave the pointers in the output dangling. It must outlive them.
    owned.assign(size_t(mapping.bodyMapsById.count), RaReadOnlyBodyMapWrapper());
    out.resize(mapping.bodyMapsById.count);
    for (int id = 0; id < mapping.bodyMapsById.count; ++id) {
        const RaUnlockedBodyMap* map = mapping.bodyMapsById[id];
        owned[size_t(id)].ref = RaBodyMapRef(map, &mapping.filter);
        out[id] = map ? &owned[size_t(id)] : nullptr;
    }
}

// What stays the same through the recursion over one motion. The tables are held by reference, so
// refilling the source pose for the next frame is seen here without building a new run.
struct RetargetRun {
    const RaRetargetContext& context;
    const RaBodyWorldTable& sourceRest;
    const RaBodyWorldTable& sourcePose;
    float scale;
    bool useRestOffsets;
    RaPoseFitOptions options;
};

// Fits one body into the frame, then its children. P0 is the parent's world matrix as reached in
// this frame, so parents must be done before children. A body without a source body or map is not
// fitted but still passes its matrix on.
void retargetBody(RaFrame& J, const RaGenericBody* b, const RtCoordSystem& P0, const RetargetRun& run)
{
    const RaBody* s = run.context.sourceBody(b->id());
    const RaWritableBodyMapWrapper* r = run.context.bodyMap(b->id());
    if (s && r) {
        const RtCoordSystem* sourcePose = run.sourcePose.find(s->id());
        const RtCoordSystem* sourceRest = run.sourceRest.find(s->id());
        const RtCoordSystem* destinationRest = run.context.restTable.find(b->id());
        if (sourcePose && sourceRest && destinationRest) {
            // Only the position is scaled; the source's world orientation is kept.
            RtCoordSystem D = *sourcePose;
            D.setTranslation(D.translation() * run.scale);
            RtCoordSystem O;
            // The offset is the source rest matrix times the inverse destination rest matrix,
            // reduced to its rotation. Its inverse goes in front of the source pose below, so a
            // source standing in its rest orientation puts the destination in its own rest
            // orientation, even when the two models' axes differ.
            if (run.useRestOffsets) {
                RtCoordSystem inverse;
                inverse.setRigidInverse(*destinationRest);
                O = *sourceRest;
                O.postMultiply(inverse);
                O.setTranslation(0.0f, 0.0f, 0.0f);
            }
            RtCoordSystem W;
            W.setRigidInverse(O);
            W.postMultiply(D);
            // A body's world matrix is motion x own matrix x parent world. P is the product of the
            // last two, so W times the inverse of P is the motion the variables must produce.
            RtCoordSystem P = b->matrix();
            P.postMultiply(P0);
            RtCoordSystem X, inverseP;
            inverseP.setRigidInverse(P);
            X = W;
            X.postMultiply(inverseP);
            // The fit writes its result into the variables of J, which the matrix below then reads
            // back.
            if (!RaSetBodyPose(X, J, r->ref, nullptr, run.options)) {
                std::ostringstream text;
                text << "Couldn't accurately set the position of body " << nameOf(b);
                pushError(text);
                if (run.options.failIsError)
                    return;
                // Turns the message just recorded into a warning; left as an error it would stop
                // the recursion and the whole conversion.
                RtGlobalStatus.newest()->setWarning();
            }
        }
    }
    // The world matrix is computed again from the fitted variables, not taken from the wanted
    // pose, so that children are fitted against the place the parent really reached and make up
    // for its remaining error where they can.
    RtCoordSystem world;
    if (r)
        RaBodyMotionMatrix(world, J, r->ref);
    world.postMultiply(b->matrix());
    world.postMultiply(P0);
    for (int i = 0; i < b->numChildren(); ++i) {
        retargetBody(J, b->child(i), world, run);
        if (newestIsError())
            return;
    }
}

// The body tests of the retargeting; false after an error.
bool retargetTests(const RaModel& srcModel, const RaMapping& srcMapping, const RaMotion& in,
                   const RaModel& dstModel, const RaMapping& dstMapping, float scale,
                   bool useRestOffsets, bool onlyMoving, const RaPoseFitOptions& options,
                   bool missingAsWarnings)
{
    // Only bodies mapped in the source are tested, and the first error ends the tests.
    for (RtDLListReadCursor c(srcMapping.bodyMaps); c.isValid(); c.next()) {
        const int id = RaListItem<RaUnlockedBodyMap>(c)->bodyId;
        if (id < 0 || id >= srcModel.bodies.count) {
            RtGlobalError("The source dof specifies a body id (%d) that doesn't exist in the source "
                          "model.",
                          id);
            return false;
        }
        const RaBody* source = srcModel.bodies[id];
        if (!source)
            continue;
        const RaBody* target = dstModel.findBody(nameOf(source));
        // Stays false when onlyMoving is off; the messages then speak of existence or mapping
        // instead of motion.
        const bool moving = onlyMoving && RaBodyHasMotion(id, srcMapping, in);
        if (!target) {
            // A source body that never moves may be missing from the target when only moving
            // bodies matter.
            if (onlyMoving && !moving)
                continue;
            std::ostringstream text;
            text << "Body " << nameOf(source)
                 << (moving ? " has motion in the source " : " exists in the source ")
                 << "but does not exist in the target.";
            // Softens only a missing body. An unmapped target body or a differing origin remains
            // an error.
            if (missingAsWarnings) {
                pushWarning(text);
                continue;
            }
            pushError(text);
            return false;
        }
        // Without onlyMoving every matched body needs a target map; with it only the moving ones
        // do.
        if (!dstMapping.bodyMap(target->id()) && !(onlyMoving && !moving)) {
            std::ostringstream text;
            text << "Body " << nameOf(source)
                 << (moving ? " has motion in the source " : " is mapped in the source ")
                 << "but is not mapped in the target.";
            pushError(text);
            return false;
        }
        if (useRestOffsets) {
            RtCoordSystem sourceRest, targetRest;
            RaAccumulateRestMatrices(sourceRest, source);
            RaAccumulateRestMatrices(targetRest, target);
            // Rest offsets correct rotation only, so the rest origins must already agree after
            // scaling. A source origin at x = 100 with scale 0.5 is compared with the target as x
            // = 50.
            const RtPoint ps = sourceRest.translation() * scale;
            const RtPoint pt = targetRest.translation();
            if (RtVectorLength(ps - pt) > options.translationTolerance) {
                std::ostringstream text;
                text << "The source body has a global position of " << ps
                     << ", but the target body has a global position of " << pt << "\n";
                pushError(text);
                std::ostringstream origin;
                origin << "The origin of body " << nameOf(source)
                       << " is not in the same position in the source and target models.";
                pushError(origin);
                return false;
            }
        }
    }
    return true;
}

} // namespace

// Translations x, y, z give 0 to 2 and rotations 3 to 5; a rotation about axis 1 gives 4.
int RaTransformDofIndex(const RaUnlockedTransform& t)
{
    return t.isRotation() ? 3 + t.axis : t.axis;
}

// Compares the shape of the two trees by child counts, pairing children by index and not by name,
// and stops at the first difference. Without recurse nothing is compared and the result is true.
bool RaCompareBodyChildCounts(const RaGenericBody* first, const RaGenericBody* second, bool recurse)
{
    if (!recurse)
        return true;
    if (first->numChildren() != second->numChildren()) {
        std::ostringstream text;
        text << "The number of children (" << first->numChildren() << ") "
             << "of body " << nameOf(first) << " does not match the number "
             << "of children (" << second->numChildren() << ") "
             << "of body " << nameOf(second) << ".";
        pushError(text);
        return false;
    }
    for (int i = 0; i < first->numChildren(); ++i)
        if (!RaCompareBodyChildCounts(first->child(i), second->child(i), true))
            return false;
    return true;
}

// Appends the variable pairs of two bodies and, with recurse, of their subtrees, children being
// paired by index. A mismatch ends only the subtree it is found in: siblings are still visited and
// may add pairs and messages. Callers must therefore look at the status before using the lists.
void RaMatchBodyMapVariables(RtDArray<int>& sourceIds, RtDArray<RtDArray<int>>& destinationIds,
                             const RaGenericBody* dstBody, const RaMapping& dstMapping,
                             const RaGenericBody* srcBody, const RaMapping& srcMapping, bool recurse,
                             const RtDArray<int>& dofCodes)
{
    const RaUnlockedBodyMap* D = dstMapping.bodyMap(dstBody->id());
    const RaUnlockedBodyMap* S = srcMapping.bodyMap(srcBody->id());
    if (D && !S) {
        std::ostringstream text;
        text << "Source body '" << nameOf(srcBody) << "' has no transformations, but the destination body '"
             << nameOf(dstBody) << "' does.";
        pushError(text);
        return;
    }
    if (S && !D) {
        std::ostringstream text;
        text << "Destination body '" << nameOf(dstBody) << "' has no transformations, but the source body '"
             << nameOf(srcBody) << "' does.";
        pushError(text);
        return;
    }
    // When neither body has a map there is nothing to pair, and the walk goes on to the children.
    if (D && S &&
        !matchPositions(sourceIds, destinationIds, *D, dstMapping, dstBody, *S, srcBody, dofCodes))
        return;
    if (!recurse)
        return;
    // Checked before pairing by index, which would otherwise run past the shorter list of
    // children.
    if (srcBody->numChildren() != dstBody->numChildren()) {
        std::ostringstream text;
        text << "Source body '" << nameOf(srcBody) << "' and destination body '" << nameOf(dstBody)
             << "' have a different number of children.";
        pushError(text);
        return;
    }
    for (int i = 0; i < srcBody->numChildren(); ++i)
        RaMatchBodyMapVariables(sourceIds, destinationIds, dstBody->child(i), dstMapping,
                                srcBody->child(i), srcMapping, true, dofCodes);
}

// Rewrites every frame by the table of sources, keeping ids, tags and master timecode. Nothing is
// added to the output when the maps do not fit or the newest record was already an error.
void RaConvertMotionByBodyMaps(RaMotion& out, const RaMotion& in, const RaMapping& inMapping,
                               const RaMapping& outMapping)
{
    // One slot per output variable; a slot that stays empty becomes the value 0 in each frame.
    std::vector<std::vector<int>> sources(size_t(std::max(0, outMapping.numSysVars)));
    collectSources(sources, inMapping, outMapping);
    if (newestIsError()) {
        RtGlobalError("Body mappings are incompatible.");
        RtGlobalError("Unable to convert motion.");
        return;
    }
    RtDArray<float> W;
    W.resize(int(sources.size()));
    for (int k = 0; k < in.frames.count; ++k) {
        const RaFrame* f = in.frames[k];
        if (!f)
            continue;
        for (size_t j = 0; j < sources.size(); ++j) {
            const std::vector<int>& from = sources[j];
            float value = 0.0f;
            // A single source is copied exactly; several are averaged, so 10 and 20 give 15.
            if (from.size() == 1) {
                value = f->sysVar(from[0]);
            } else if (!from.empty()) {
                float sum = 0.0f;
                for (int id : from)
                    sum += f->sysVar(id);
                value = sum / float(from.size());
            }
            W[int(j)] = value;
        }
        RaFrame J(f->id, W);
        copyTagsAndTimecode(J, *f);
        out.insertFrame(J);
    }
}

// True as soon as one of the body's variables differs from its value in the first frame. The
// comparison is exact, so the smallest change counts. A body without a map or variables, and a
// motion of fewer than two frames, have no motion.
bool RaBodyHasMotion(int bodyId, const RaMapping& mapping, const RaMotion& motion)
{
    const RaUnlockedBodyMap* map = mapping.bodyMap(bodyId);
    if (!map)
        return false;
    RtDArray<int> ids;
    map->allSysVars(ids);
    if (ids.count == 0 || motion.frames.count == 0)
        return false;
    const RaFrame& first = *motion.frames[0];
    for (int k = 1; k < motion.frames.count; ++k)
        for (int i = 0; i < ids.count; ++i)
            if (motion.frames[k]->sysVar(ids[i]) != first.sysVar(ids[i]))
                return true;
    return false;
}

// Fills the table with world matrices of the unposed tree. Refilling drops the old entries, so
// pointers obtained from find must not be kept across a fill.
void RaBodyWorldTable::fillRest(const RaGenericBody* root)
{
    matrices.resize(0);
    index.resize(0);
    if (root)
        add(root, RtCoordSystem(), nullptr, nullptr);
}

void RaBodyWorldTable::fillPose(const RaGenericBody* root, const RaFrame& frame,
                                const RaReadOnlyBodyMaps& maps)
{
    matrices.resize(0);
    index.resize(0);
    if (root)
        add(root, RtCoordSystem(), &frame, &maps);
}

// Null for a body the last fill did not reach; the index holds -1 for gaps between ids.
const RtCoordSystem* RaBodyWorldTable::find(int bodyId) const
{
    if (bodyId < 0 || bodyId >= index.count || index[bodyId] < 0)
        return nullptr;
    return &matrices[index[bodyId]];
}

// Stores a body's world matrix and goes on to its children, which need it as their parent matrix.
// The matrices lie in visiting order and the index leads from body id to position.
void RaBodyWorldTable::add(const RaGenericBody* body, const RtCoordSystem& parentWorld,
                           const RaFrame* frame, const RaReadOnlyBodyMaps* maps)
{
    RtCoordSystem world;
    const int id = body->id();
    // Without a frame or a map for this body the motion part is left out and only the rest
    // matrices are multiplied.
    if (frame && id >= 0 && id < maps->count && (*maps)[id])
        RaBodyMotionMatrix(world, *frame, (*maps)[id]->ref);
    world.postMultiply(body->matrix());
    world.postMultiply(parentWorld);
    // A body with a negative id cannot be looked up, but its matrix still counts for its children.
    if (id >= 0) {
        if (id >= index.count)
            index.resizeFill(id + 1, -1);
        index[id] = matrices.count;
    }
    matrices.append(world);
    for (int i = 0; i < body->numChildren(); ++i)
        add(body->child(i), world, frame, maps);
}

// Prepares what stays fixed for all frames, with both arrays indexed by destination body id: the
// source body of the same name, null when there is none, and a writable map. The source bodies are
// borrowed from the source model, which must outlive this object; the map wrappers are owned.
RaRetargetContext::RaRetargetContext(const RaModel& dstModel, const RaMapping& dstMapping,
                                     const RaModel& srcModel)
{
    const int n = dstModel.bodies.count;
    sourceBodies.resize(n);
    bodyMaps.resize(n);
    for (int id = 0; id < n; ++id) {
        const RaBody* body = dstModel.bodies[id];
        sourceBodies[id] = body ? srcModel.findBody(nameOf(body)) : nullptr;
        // Body maps of ids the model has no body for have no place here.
        const RaUnlockedBodyMap* map = body ? dstMapping.bodyMap(id) : nullptr;
        bodyMaps[id] = map ? new RaWritableBodyMapWrapper{RaBodyMapRef(map, &dstMapping.filter)} : nullptr;
    }
    restTable.fillRest(bodyAt(dstModel, 0));
}

RaRetargetContext::~RaRetargetContext()
{
    for (int i = 0; i < bodyMaps.count; ++i)
        delete bodyMaps[i].ptr;
}

RaBody* RaRetargetContext::sourceBody(int dstId) const
{
    return dstId >= 0 && dstId < sourceBodies.count ? sourceBodies[dstId] : nullptr;
}

const RaWritableBodyMapWrapper* RaRetargetContext::bodyMap(int dstId) const
{
    return dstId >= 0 && dstId < bodyMaps.count ? bodyMaps[dstId].ptr : nullptr;
}

// Frees the wrapper and nulls its place, so the destructor does not free it twice and later
// lookups treat the body as unmapped.
void RaRetargetContext::removeBodyMap(int dstId)
{
    if (dstId >= 0 && dstId < bodyMaps.count) {
        delete bodyMaps[dstId].ptr;
        bodyMaps[dstId] = nullptr;
    }
}

// Converts frame by frame into the output. On a failure the frames already inserted stay there,
// and the failing one is not added.
void RaRetargetMotion(RaMotion& out, const RaModel& srcModel, const RaMapping& srcMapping,
                      const RaMotion& in, const RaModel& dstModel, const RaMapping& dstMapping,
                      float scale, bool useRestOffsets, bool onlyMoving, RaPoseFitOptions options,
                      bool missingAsWarnings)
{
    // The result is not used because the status decides: warnings about missing bodies let the
    // conversion go on.
    retargetTests(srcModel, srcMapping, in, dstModel, dstMapping, scale, useRestOffsets, onlyMoving,
                  options, missingAsWarnings);
    if (newestIsError())
        return;

    RaBodyWorldTable sourceRest;
    sourceRest.fillRest(bodyAt(srcModel, 0));
    RaRetargetContext context(dstModel, dstMapping, srcModel);
    // Leaf bodies whose source stands still lose their map and are not fitted. Bodies with
    // children keep theirs even when still, since the children's poses depend on them.
    if (onlyMoving) {
        for (int id = 0; id < dstModel.bodies.count; ++id) {
            const RaBody* body = dstModel.bodies[id];
            const RaBody* source = context.sourceBody(id);
            if (body && body->numChildren() == 0 && source &&
                !RaBodyHasMotion(source->id(), srcMapping, in))
                context.removeBodyMap(id);
        }
    }
    const RaGenericBody* root = bodyAt(dstModel, 0);
    if (!root)
        return;

    // Built once, because the maps do not change between frames; the wrappers must live until the
    // last pose has been computed.
    RaReadOnlyBodyMaps sourceMaps;
    std::vector<RaReadOnlyBodyMapWrapper> owned;
    readOnlyMaps(sourceMaps, owned, srcMapping);
    RaBodyWorldTable sourcePose;
    const RetargetRun run{context, sourceRest, sourcePose, scale, useRestOffsets, options};
    for (int k = 0; k < in.frames.count; ++k) {
        if (!in.frames[k])
            continue;
        const RaFrame& f = *in.frames[k];
        // Each frame starts fresh, so no fit begins from the result of the frame before.
        RaFrame J(f.id, dstMapping.numSysVars);
        // Must come before the fitting, which reads this frame's source pose through the run.
        sourcePose.fillPose(bodyAt(srcModel, 0), f, sourceMaps);
        retargetBody(J, root, RtCoordSystem(), run);
        if (newestIsError()) {
            std::ostringstream text;
            text << "Could not convert frame " << f.id;
            pushError(text);
            return;
        }
        copyTagsAndTimecode(J, f);
        out.insertFrame(J);
    }
}
