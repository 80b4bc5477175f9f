// Moving motion between mappings and models: whether the body maps of two
// bodies (and their descendants) are alike, with the table of which source
// variable feeds which destination variable; a whole motion converted
// between two mappings of the same bodies, variable by variable; and a
// whole motion retargeted onto another model by posing every same-named
// body at the source body's world transform.
//
// Failures are records on RtGlobalStatus, and the conversions decide by
// its newest record, so an error already there also stops them. Frames
// converted before a failure stay in the output.
#ifndef RA_MOTION_CONVERSION_H
#define RA_MOTION_CONVERSION_H

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "model/RaBodyPose.h"
#include "model/RaFrame.h"
#include "model/RaMapping.h"
#include "model/RaMotion.h"
#include "model/RaUnlockedBodyMap.h"

class RaBody;
class RaGenericBody;
class RaModel;

// One degree of freedom: the DOF code minus 1.
enum RaDofIndex {
    RaDofIndexTX = 0,
    RaDofIndexTY = 1,
    RaDofIndexTZ = 2,
    RaDofIndexRX = 3,
    RaDofIndexRY = 4,
    RaDofIndexRZ = 5
};

// Translations on axis k: k; rotations: 3 + k.
int RaTransformDofIndex(const RaUnlockedTransform& t);

// Without recurse true at once; otherwise the child counts of the two
// trees, pair by pair, with a message at the first difference.
bool RaCompareBodyChildCounts(const RaGenericBody* first, const RaGenericBody* second, bool recurse);

// Appends, for each plain driven transform of the source body map whose
// DOF index is in dofCodes, the pair (its variable, the variable of the
// destination's transform at the same position). A position where the two
// maps differ ends the body's pairs with a message; positions beyond the
// shorter map differ. Only the destination mapping's filter is consulted.
void RaMatchBodyMapVariables(RtDArray<int>& sourceIds, RtDArray<RtDArray<int>>& destinationIds,
                             const RaGenericBody* dstBody, const RaMapping& dstMapping,
                             const RaGenericBody* srcBody, const RaMapping& srcMapping, bool recurse,
                             const RtDArray<int>& dofCodes);

// Each output variable of a plain driven transform takes the input
// variable of the transform at the same position of the same body's input
// map (the mean where several feed it); others stay 0. Frames keep their
// ids, tags and master timecodes.
void RaConvertMotionByBodyMaps(RaMotion& out, const RaMotion& in, const RaMapping& inMapping,
                               const RaMapping& outMapping);

// Some variable of the body's map changes after the first frame.
bool RaBodyHasMotion(int bodyId, const RaMapping& mapping, const RaMotion& motion);

// Body maps reached by body id; null where a body has none.
struct RaReadOnlyBodyMapWrapper {
    RaBodyMapRef ref;
};
struct RaWritableBodyMapWrapper {
    RaBodyMapRef ref;
};
typedef RtDArray<RtWrapperPtr<RaReadOnlyBodyMapWrapper>> RaReadOnlyBodyMaps;
typedef RtDArray<RtWrapperPtr<RaWritableBodyMapWrapper>> RaWritableBodyMaps;

// World matrices of the bodies of a model, depth first from a root.
class RaBodyWorldTable {
public:
    // Each body: its rest matrix times its parent's world matrix.
    void fillRest(const RaGenericBody* root);
    // Each body: its DOF matrix in the frame (from its map, if any), times
    // its rest matrix, times its parent's world matrix.
    void fillPose(const RaGenericBody* root, const RaFrame& frame, const RaReadOnlyBodyMaps& maps);
    // Null for a body not in the table.
    const RtCoordSystem* find(int bodyId) const;

    RtDArray<RtCoordSystem> matrices;
    RtDArray<int> index;   // by body id; -1 where none

private:
    void add(const RaGenericBody* body, const RtCoordSystem& parentWorld, const RaFrame* frame,
             const RaReadOnlyBodyMaps* maps);
};

// What retargeting onto a destination model needs of each of its bodies.
class RaRetargetContext {
public:
    // The source bodies of the same names, the destination mapping's body
    // maps of the model's bodies with its filter, and the model's rest pose.
    RaRetargetContext(const RaModel& dstModel, const RaMapping& dstMapping, const RaModel& srcModel);
    ~RaRetargetContext();
    RaRetargetContext(const RaRetargetContext&) = delete;
    RaRetargetContext& operator=(const RaRetargetContext&) = delete;

    RaBody* sourceBody(int dstId) const;
    const RaWritableBodyMapWrapper* bodyMap(int dstId) const;
    void removeBodyMap(int dstId);

    RtDArray<RaBody*> sourceBodies;   // by destination body id
    RaWritableBodyMaps bodyMaps;      // by destination body id
    RaBodyWorldTable restTable;
};

// Every frame of in posed onto dstModel: each destination body with a
// same-named source body takes its world transform (source positions times
// scale; with useRestOffsets corrected by the difference of the two rest
// orientations, and the bodies' rest origins must agree). With onlyMoving
// bodies that never move are neither required nor posed; with
// missingAsWarnings a missing destination body is a warning.
void RaRetargetMotion(RaMotion& out, const RaModel& srcModel, const RaMapping& srcMapping,
                      const RaMotion& in, const RaModel& dstModel, const RaMapping& dstMapping,
                      float scale, bool useRestOffsets, bool onlyMoving, RaPoseFitOptions options,
                      bool missingAsWarnings);

#endif
