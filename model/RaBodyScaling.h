// Body scalings: three scale factors along the rows of a rotation, with an
// origin-to-origin correction vector, for one body of a graphic model; the
// set of a model's scalings (one per body id at most) with the other
// scaling files it includes; and the graphic scaling file that stores a set.
#ifndef RA_BODY_SCALING_H
#define RA_BODY_SCALING_H

#include <cstdint>
#include <istream>
#include <ostream>

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtList.h"
#include "base/RtPoint.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"

class RaBodyScaling {
public:
    RaBodyScaling();
    // Everything but the child list, which starts empty.
    RaBodyScaling(const RaBodyScaling& other);
    RaBodyScaling& operator=(const RaBodyScaling& other);

    void setRotation(const RtRotMatrix& r) { rotation = r; }
    // Called by users after they replaced the rotation; nothing to update.
    void rotationChanged() {}

    // Every field exactly, the child list included.
    bool operator==(const RaBodyScaling& o) const;
    bool operator!=(const RaBodyScaling& o) const { return !(*this == o); }

    // R^-1 . S . R: a point's components along the rows of the rotation are
    // multiplied by the scale factors.
    void toMatrix(RtCoordSystem& out) const;
    // A matrix of perpendicular unit rows is the rotation with scale 1;
    // any other is split by its singular value decomposition (rotation V^T,
    // the singular values as scale factors).
    void setFromMatrix(const RtRotMatrix& m);

    int32_t bodyId;
    int32_t weightedBodyId;    // carried along unchanged
    RtDArray<int> childBodyIds;  // not filled by reading
    RtRotMatrix rotation;
    RtPoint scalingVector;
    RtPoint otoCorrection;
};

// Debug print.
std::ostream& operator<<(std::ostream& os, const RaBodyScaling& s);

struct RaScalingInclude {
    RtStr fileName;  // environment variables expanded
    int32_t bodyIdOffset;
};

class RaBodyScalingSet {
public:
    RaBodyScalingSet();
    RaBodyScalingSet(const RaBodyScalingSet& other);
    RaBodyScalingSet& operator=(const RaBodyScalingSet& other);
    ~RaBodyScalingSet();

    // Deletes the scalings and the include entries; scalingCount stays.
    void clear();

    bool hasScaling(int bodyId) const { return bodyId >= 0 && bodyId < scalings.count && scalings[bodyId]; }
    // No range check: ask hasScaling first.
    RaBodyScaling* scaling(int bodyId) const { return scalings[bodyId]; }
    // Stores a copy; an id already used, or one that no body can have, is
    // refused with an error on status (null: the process-wide one).
    void add(const RaBodyScaling& s, RtStatus* status);
    // Deletes a scaling stored for the id first; errors as add.
    void replace(const RaBodyScaling& s);
    // The scaling of fromId moves to toId, replacing what toId held; nothing
    // for equal ids, a fromId without scaling or a toId no body can have.
    void moveScaling(int fromId, int toId);
    // The highest id above 0 with a scaling; 0 when none.
    int lastBodyId() const;

    bool operator==(const RaBodyScalingSet& o) const;
    bool operator!=(const RaBodyScalingSet& o) const { return !(*this == o); }

    // This set becomes first plus the scalings of second under ids shifted
    // by the offset (a negative offset: first's last body id). An id taken
    // twice is an error; the scalings added up to it stay.
    void combine(const RaBodyScalingSet& first, const RaBodyScalingSet& second, int bodyIdOffset);

    void clearIncludes();
    void addInclude(const RtStr& fileName, int bodyIdOffset);

    // A whole scaling file. Failures go to the process-wide status; with
    // resolveIncludes the included files are read and merged in.
    void read(std::istream& in, bool resolveIncludes);
    void load(const char* path, bool resolveIncludes);
    // Each included file is loaded (its own includes resolved) and combined
    // into this set under the entry's offset; after an error the set is as
    // it was. A file that includes itself, directly or not, is an error.
    void resolveIncludes();
    // The whole file; the stream's format is restored afterwards.
    void write(std::ostream& out) const;
    // Through a new file that replaces the old one only when complete.
    void save(const char* path) const;

    RtDArray<RaBodyScaling*> scalings;  // index = body id; owned
    int32_t scalingCount;               // as read or combined
    RtList<RaScalingInclude*> includes;  // owned
};

// The two header lines; the version is stored when given. Failures go to
// the process-wide status.
bool RaCheckScalingFileHeader(std::istream& in, float* version);
bool RaCheckScalingFile(const char* path, float* version);

#endif
