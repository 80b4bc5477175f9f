/*
 * Static lookups by field id: the label of a field and the limits that CameraPropertyValue holds a
 * typed number to.
 */
#include "viewer/CameraPropertyWidgets.h"

#include <cfloat>

namespace {

// Indexed by WhichTextField, so the labels must stay in the order of that enum.
const char* const kNames[CameraPropertyWidgets::FieldCount] = {
    "Name", "TX", "TY", "TZ", "RX", "RY", "RZ", "FOV X", "FOV Y",
    "Principal Point Offset % X", "Principal Point Offset % Y", "Skew Angle",
};

}  // namespace

const char* CameraPropertyWidgets::fieldName(int field)
{
    return field >= 0 && field < FieldCount ? kNames[field] : nullptr;
}

bool CameraPropertyWidgets::fieldRange(int field, float* min, float* max)
{
    switch (field) {
    case TX: case TY: case TZ: case RX: case RY: case RZ:
        *min = -FLT_MAX;
        *max = FLT_MAX;
        return true;
    case FovX: case FovY:
        *min = 1.0f;
        *max = 179.0f;
        return true;
    case PrincipalPointOffsetX: case PrincipalPointOffsetY:
        *min = -100.0f;
        *max = 100.0f;
        return true;
    case SkewAngle:
        *min = -89.0f;
        *max = 89.0f;
        return true;
    // The name and unknown ids leave min and max unwritten, so test the result first.
    default:
        return false;
    }
}
