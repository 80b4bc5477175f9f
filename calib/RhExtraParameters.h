// Per-camera parameters that go with the DLT coefficients: the short lens
// correction k, the full lens distortion, the image region and the name.
// The calibration data model and the camera sets share this record.
#ifndef RH_EXTRA_PARAMETERS_H
#define RH_EXTRA_PARAMETERS_H

#include "base/RtImageRegion.h"
#include "base/RtStr.h"

struct RhExtraParameters {
    RhExtraParameters() : k(0.0f) {}

    // True when any distortion value differs from its default; a NaN
    // differs from everything.
    bool hasDistortion() const;

    bool operator==(const RhExtraParameters& o) const;
    bool operator!=(const RhExtraParameters& o) const { return !(*this == o); }

    float k;
    RtLensDistortion distortion;
    RtImageRegion imageRegion;
    RtStr name;  // null when the camera has none
};

#endif
