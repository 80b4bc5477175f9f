// The body and slider records of model data: BODY sections with their
// COORDINATE_SYSTEM, and SLIDER_GROUP sections with their SLIDERS list, with
// their readers and writers. Reading errors go to the process-wide status
// unless a status is passed.
#ifndef RA_MD_BODY_H
#define RA_MD_BODY_H

#include <istream>
#include <ostream>

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtIntArray.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"

struct RaMDBody {
    // As the file reader makes it: id unset, no offset, order Z, Y, X.
    RaMDBody();

    // The entries of one BODY block, from a stream over its text.
    void read(std::istream& in);
    void write(std::ostream& out) const;
    // The nested COORDINATE_SYSTEM block.
    void readCoordinateSystem(std::istream& in);
    void writeCoordinateSystem(std::ostream& out) const;

    // The rotation in its order, then the translation.
    void coordSystem(RtCoordSystem& out) const;
    // The three angles about X, Y and Z.
    void setRotation(const RtFloatArray& angles);

    // The message, naming the body once its name is known, then ".".
    void reportError(const char* message) const;

    RtStr name;
    int id;
    bool idUnset;  // id is then 0
    float translation[3];
    float rotation[3];            // angles about X, Y and Z
    RtDArray<int> rotationOrder;  // axis codes 1 X, 2 Y, 3 Z
    RtStr parentName;
};

class RaMDSliderGroup {
public:
    // The names in the given order, and as order the permutation that
    // sorts them (order[k]: index of the k-th name in byte order).
    void setSliderNames(const RtArray<RtStr>& names);
    // Names that are already sorted; order becomes 0, 1, ...
    void setSortedSliderNames(const RtArray<RtStr>& names);
    // Index in sliderNames of the slider, or -1.
    int findSlider(const RtStr& name) const;

    // The entries of one SLIDER_GROUP block; returns where they ended.
    const char* read(const char* text, RtStatus* status);
    // The rest of the stream as the block's text, process-wide status.
    void readStream(std::istream& in);
    // A SLIDERS block at the cursor; false when there is none.
    bool readSliders(const char*& cursor, RtStatus* status);
    void write(std::ostream& out) const;

    RtStr name;
    RtDArray<RtStr> sliderNames;
    RtDArray<int> order;
};

// The first non-null group of that name; null when none.
RaMDSliderGroup* RaMDFindSliderGroup(const RtDArray<RaMDSliderGroup*>& groups, const RtStr& name);

// Printable ASCII only (33 to 126); the empty name is valid.
bool RtIsValidBodyName(const RtStr& name);
// The test, with "Body name \"...\" has invalid characters." on failure.
bool RtCheckBodyName(const RtStr& name, RtStatus* status);
bool RtCheckBodyNameSuffix(const RtStr& suffix, RtStatus* status);

#endif
