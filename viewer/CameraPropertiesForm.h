// The camera property form and what it shows: the properties of the
// selected cameras, a field blank where they differ and disabled where a
// selected camera has no value, and the edit of one property in every
// selected camera.
#ifndef VIEWER_CAMERA_PROPERTIES_FORM_H
#define VIEWER_CAMERA_PROPERTIES_FORM_H

#include <array>
#include <cstdint>
#include <map>

#include "base/RtArray.h"
#include "base/RtNullable.h"
#include "base/RtPoint.h"
#include "base/RtStr.h"
#include "calib/RhCameraProperties.h"
#include "viewer/CameraPropertyWidgets.h"

class Camera;
class Cameras;

// The front end's form around the property fields.
class CameraPropertiesForm {
public:
    virtual void setVisible(bool visible) = 0;
    virtual CameraPropertyWidgets& propertyWidgets() = 0;

protected:
    ~CameraPropertiesForm() = default;
};

// Fills and enables the fields for the cameras of those ids, in selection
// order; an id of no camera counts as a camera without properties. The
// form is hidden while nothing is selected.
void UpdateCameraPropertiesForm(CameraPropertiesForm& form, const Cameras& cameras,
                                const RtDArray<int>& selectedIds);

// The texts of fields 1 to 11, two decimals each; null texts for a null
// argument.
std::map<int, RtStr> CameraPropertyTexts(const RtNullable<RhCameraProperties>& properties);
// The coordinates as field texts; three null strings for a null argument.
std::array<RtStr, 3> FormatPoint(const RtNullable<RtPoint>& point);

// The value of a typed text for a numeric field; false, silently, for an
// empty or unparsable text, a value out of the field's range and the name.
bool CameraPropertyValue(int field, const RtStr& text, float* value);
// Changes one numeric property of the camera and keeps the others; a
// camera without properties stays as it is.
void ApplyCameraProperty(Camera& camera, int32_t field, float value);
// The name a typed text gives: trimmed, and null when nothing is left.
RtStr CameraNameFromText(const RtStr& text);

#endif
