// Editing the motion of one body and its descendants: copying a body's pose
// onto another body, measuring how far a pose has moved from another (an
// offset, kept in an ordinary frame as the body's DOF values) and laying
// such offsets onto a base pose, and replacing a range of a body's motion
// from another body's motion.
//
// Offset modes: 1 composes rotations on the right and adds translations
// unrotated; any other mode composes rotations on the left, and mode 2
// measures and applies the translation in the base pose's rotated frame
// (mode 0 applies it rotated but measures it unrotated).
//
// Poses are fitted without reference frame and without report, so a pose
// the body map cannot reach is fitted as closely as it allows. Failures are
// records on RtGlobalStatus.
#ifndef RA_BODY_MOTION_EDIT_H
#define RA_BODY_MOTION_EDIT_H

#include <cstdint>
#include <map>

#include "base/RtArray.h"
#include "base/RtList.h"
#include "base/RtPoint.h"
#include "model/RaFrame.h"
#include "model/RaMapping.h"
#include "model/RaMotion.h"
#include "model/RaUnlockedBodyMap.h"

class RaGenericBody;

// One degree of freedom of a body that a variable drives.
struct RaDofVariableRecord {
    int32_t variableId;
    int32_t dof;          // RaUnlockedTransform::slotIndex: RX 0 ... TZ 5
    float coefficient;    // 1 for a plain transform
    int32_t bodyId;
};

// Records by variable id, in the order found; one variable may drive
// several DOFs of several bodies. Unlike a bare map of lists it frees the
// records it holds.
class RaDofVariableTable : public std::map<int, RtList<RaDofVariableRecord>> {
public:
    RaDofVariableTable() {}
    RaDofVariableTable(const RaDofVariableTable& other) = default;
    RaDofVariableTable& operator=(const RaDofVariableTable& other);
    ~RaDofVariableTable();
    void clear();
};

// srcBody's pose in srcFrame fitted onto dstBody in dstFrame (when both
// have body maps); with recurse child i onto child i as well.
void RaCopyBodyPose(const RaGenericBody* srcBody, const RaMapping& srcMapping, const RaFrame& srcFrame,
                    const RaGenericBody* dstBody, const RaMapping& dstMapping, RaFrame& dstFrame,
                    bool recurse);

// Stores in out the offset that takes the body's pose in b to that in a.
// A body that cannot turn about all three axes keeps the per-axis angle
// differences instead of a fitted rotation.
void RaBodyOffsetBetweenFrames(RaFrame& out, RaBodyMapRef ref, const RaFrame& a, const RaFrame& b,
                               int mode);
// The base pose combined with the offset (R, T), fitted into out.
void RaApplyBodyOffset(RaFrame& out, RaBodyMapRef ref, const RtRotMatrix& R, const RtPoint& T,
                       const RaFrame& base, int mode);
// The same with the offset kept in a frame.
void RaApplyBodyOffsetFrame(RaFrame& out, RaBodyMapRef ref, const RaFrame& offset,
                            const RaFrame& base, int mode);
// For the body when the mapping has a body map for it; with recurse for
// every descendant too.
void RaApplyBodyOffsetTree(RaFrame& out, const RaGenericBody* body, const RaMapping& mapping,
                           const RaFrame& offset, const RaFrame& base, int mode, bool recurse);

// The destination frames dstFirst to dstLast take, from the source frame
// srcFirst on (id for id), the source body's poses, or with dofCodes the
// values of the paired variables of those DOFs; with baseMotion the result
// is an offset laid onto the base motion's frame of the same id (a frame
// the base lacks stays as it is). A frame missing on either side is
// skipped. False, with "Unable to change the motion of body ..." and
// nothing changed, when the bodies do not match.
bool RaChangeBodyMotion(const RaGenericBody* dstBody, const RaMapping& dstMapping, RaMotion& dstMotion,
                        const RaGenericBody* srcBody, const RaMapping& srcMapping,
                        const RaMotion& srcMotion, int dstFirst, int dstLast, int srcFirst,
                        bool recurse, const RaMotion* baseMotion, int mode,
                        const RtDArray<int>* dofCodes);

// The variables of the body's (and with recurse its descendants') driven
// transforms whose DOF index is in dofCodes, with the DOF, coefficient and
// body each drives; variables the mapping's filter holds are left out.
void RaCollectDofVariables(RaDofVariableTable& table, const RaGenericBody* body,
                           const RaMapping& mapping, bool recurse, const RtDArray<int>& dofCodes);

// Source body id -> destination body id for the two trees walked in
// parallel; false, with recurse, where child counts differ.
bool RaMapBodyIds(std::map<int, int>& srcToDst, const RaGenericBody* dstBody,
                  const RaGenericBody* srcBody, bool recurse);

#endif
