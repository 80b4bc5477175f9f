// The parameters of the visibility lattice and their settings file (.vls).
//
// The file is the common two-line header ("Korvo Visibility Lattice
// Settings", v1.00) and one "KEY: value" line per parameter, in the field
// order of the record. Values read from a file are not range-checked, with
// one exception: a division count above VisibilityLatticeMaxDivisions is
// refused, since every redraw walks the product of the three counts.
#ifndef VIEWER_VISIBILITY_LATTICE_SETTINGS_H
#define VIEWER_VISIBILITY_LATTICE_SETTINGS_H

#include <cstdint>
#include <istream>
#include <ostream>

#include "base/RtNullable.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"

// The largest division count the lattice window takes.
enum { VisibilityLatticeMaxDivisions = 100 };

struct VisibilityLatticeSettings {
    float minX = -100.0f;
    float maxX = 100.0f;
    float minY = 0.0f;
    float maxY = 100.0f;
    float minZ = -100.0f;
    float maxZ = 100.0f;
    int32_t divsX = 10;
    int32_t divsY = 10;
    int32_t divsZ = 10;
    float pointSize = 5.0f;  // half the edge of a point's cube
    float minDistance = 60.0f;
    float maxDistance = 600.0f;
    int32_t minVisibility = 1;

    // Field by field; a NaN differs from everything.
    bool operator==(const VisibilityLatticeSettings& o) const;
    bool operator!=(const VisibilityLatticeSettings& o) const { return !(*this == o); }
};

// "Korvo Visibility Lattice Settings".
extern const char* const VisibilityLatticeSettingsId;

// Floats in the stream's default notation (six significant digits), whatever
// the stream was set to; its flags and precision are kept.
void WriteVisibilityLatticeSettings(std::ostream& os, const VisibilityLatticeSettings& settings);
// The old file stays until a complete new one replaces it. Failures go on
// status (null: RtGlobalStatus).
void WriteVisibilityLatticeSettingsFile(const VisibilityLatticeSettings& settings, const RtStr& path,
                                        RtStatus* status);

// Null after an error on status (null: RtGlobalStatus). Absent keys keep
// their defaults, other keys are ignored. The warning for text after a
// value goes to RtGlobalStatus, as the keyword scanner reports it.
RtNullable<VisibilityLatticeSettings> ReadVisibilityLatticeSettings(std::istream& in, RtStatus* status);
// Only a regular file is read.
RtNullable<VisibilityLatticeSettings> ReadVisibilityLatticeSettingsFile(const RtStr& path,
                                                                        RtStatus* status);

#endif
