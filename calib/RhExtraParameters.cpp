/*
 * Compares the per-camera extra parameters with their defaults and with another record.
 */
#include "calib/RhExtraParameters.h"

bool RhExtraParameters::hasDistortion() const
{
    const RtLensDistortion none;
    const RtLensDistortion& d = distortion;
    // != rather than a negated ==, so that a NaN counts as a difference.
    return d.radial1 != none.radial1 || d.radial2 != none.radial2 || d.radial3 != none.radial3 ||
           d.tangential1 != none.tangential1 || d.tangential2 != none.tangential2 ||
           d.centerX != none.centerX || d.centerY != none.centerY || d.scaleX != none.scaleX ||
           d.scaleY != none.scaleY;
}

bool RhExtraParameters::operator==(const RhExtraParameters& o) const
{
    // Null flags are compared first, so two unnamed cameras are equal and a null name differs from
    // an empty one. A NaN in k makes a record unequal even to itself.
    return k == o.k && distortion == o.distortion && imageRegion == o.imageRegion &&
           name.isNull() == o.name.isNull() && (name.isNull() || name == o.name);
}
