/*
 * Carries camera properties to the form's text fields and typed values back to a camera. For
 * display, ComputeCameraProperties gives the numbers of each selected camera, CameraPropertyTexts
 * turns them into texts, and UpdateCameraPropertiesForm merges those over the selection. For an
 * edit, CameraPropertyValue parses and checks the typed text, and ApplyCameraProperty puts the
 * number among freshly computed properties and writes the set back. In the merge a null text means
 * no value, an empty one differing values.
 */
#include "viewer/CameraPropertiesForm.h"

#include <unordered_map>

#include "viewer/Camera.h"
#include "viewer/Cameras.h"
#include "viewer/RtTextValidator.h"

namespace {

// Refuses the same texts as a named validator, without a word.
class SilentValidator : public RtTextValidator {
public:
    SilentValidator() : RtTextValidator(nullptr) {}
    // Drops the message only; the caller still learns of a refusal from the result of
    // validateFloat.
    void reportError(const RtStr&) override {}
};

RtStr fieldText(float value)
{
    return RtFloatToText("%.2f", value);
}

}  // namespace

std::array<RtStr, 3> FormatPoint(const RtNullable<RtPoint>& point)
{
    if (!point)
        return {};
    return {fieldText(point->x), fieldText(point->y), fieldText(point->z)};
}

std::map<int, RtStr> CameraPropertyTexts(const RtNullable<RhCameraProperties>& properties)
{
    std::map<int, RtStr> texts;
    // Every numeric id gets an entry even without properties, because UpdateCameraPropertiesForm
    // reads them with at(), which throws on a missing key.
    for (int id = CameraPropertyWidgets::TX; id < CameraPropertyWidgets::FieldCount; ++id)
        texts[id] = RtStr();
    if (!properties)
        return texts;
    const RhCameraProperties& p = *properties;
    const std::array<RtStr, 3> t = FormatPoint(p.position);
    const std::array<RtStr, 3> r = FormatPoint(p.rotation);
    // Relies on X, Y and Z being consecutive ids: k = 1 fills TY and RY.
    for (int k = 0; k < 3; ++k) {
        texts[CameraPropertyWidgets::TX + k] = t[k];
        texts[CameraPropertyWidgets::RX + k] = r[k];
    }
    texts[CameraPropertyWidgets::FovX] = fieldText(p.fovX);
    texts[CameraPropertyWidgets::FovY] = fieldText(p.fovY);
    texts[CameraPropertyWidgets::PrincipalPointOffsetX] = fieldText(p.principalPointX);
    texts[CameraPropertyWidgets::PrincipalPointOffsetY] = fieldText(p.principalPointY);
    texts[CameraPropertyWidgets::SkewAngle] = fieldText(p.skew);
    return texts;
}

void UpdateCameraPropertiesForm(CameraPropertiesForm& form, const Cameras& cameras,
                                const RtDArray<int>& selectedIds)
{
    CameraPropertyWidgets& widgets = form.propertyWidgets();
    std::unordered_map<int, const Camera*> byId;
    // emplace keeps the first camera if an id occurs twice.
    for (int i = 0; i < cameras.count; ++i)
        byId.emplace(cameras[i]->id, cameras[i]);
    auto find = [&byId](int id) -> const Camera* {
        const auto it = byId.find(id);
        return it == byId.end() ? nullptr : it->second;
    };
    const Camera* single = selectedIds.count == 1 ? find(selectedIds[0]) : nullptr;
    form.setVisible(selectedIds.count != 0);

    const RtStr name = single && !single->extras.name.isNull() ? single->extras.name : RtStr("");
    widgets.setFieldText(CameraPropertyWidgets::Name, name);
    widgets.setFieldEnabled(CameraPropertyWidgets::Name, single != nullptr);

    // A field shows the text all selected cameras share, "" when they
    // differ, and stays null once one camera has no value.
    std::map<int, RtStr> combined = CameraPropertyTexts(RtNullable<RhCameraProperties>());
    bool differing[CameraPropertyWidgets::FieldCount] = {};
    for (int s = 0; s < selectedIds.count; ++s) {
        const Camera* camera = find(selectedIds[s]);
        const std::map<int, RtStr> t = CameraPropertyTexts(
            camera ? ComputeCameraProperties(*camera) : RtNullable<RhCameraProperties>());
        for (int id = CameraPropertyWidgets::TX; id < CameraPropertyWidgets::FieldCount; ++id) {
            const RtStr& text = t.at(id);
            RtStr& shown = combined[id];
            // Texts are compared, not numbers, so 1.001 and 1.004 both count as "1.00". With
            // "1.00", "1.00", "2.00" the field takes the first, keeps it at the second and goes
            // blank at the third.
            if (!differing[id]) {
                if (shown.isNull()) {
                    shown = text;
                } else if (shown != text) {
                    differing[id] = true;
                    shown = "";
                }
            }
            // Marking the field as differing also locks the null: without it, a later camera's
            // "5.00" would fill the field again and enable it.
            if (text.isNull()) {
                shown = RtStr();
                differing[id] = true;
            }
        }
    }
    for (int id = CameraPropertyWidgets::TX; id < CameraPropertyWidgets::FieldCount; ++id) {
        const RtStr& shown = combined[id];
        widgets.setFieldText(id, shown.isNull() ? RtStr("") : shown);
        // Differing values leave an empty but enabled field, so one value can still be typed for
        // all.
        widgets.setFieldEnabled(id, !shown.isNull());
    }
}

bool CameraPropertyValue(int field, const RtStr& text, float* value)
{
    float min = 0.0f, max = 0.0f;
    // Turns away the name and unknown ids, for which there are no limits to validate against.
    if (!CameraPropertyWidgets::fieldRange(field, &min, &max))
        return false;
    SilentValidator validator;
    return validator.validateFloat(text.isNull() ? RtStr("") : text, value, min, max);
}

void ApplyCameraProperty(Camera& camera, int32_t field, float value)
{
    // Starts from the camera's computed values, not the form's texts, so the untouched properties
    // are not rounded to two decimals.
    RtNullable<RhCameraProperties> computed = ComputeCameraProperties(camera);
    if (!computed)
        return;
    RhCameraProperties& p = *computed;
    switch (field) {
    case CameraPropertyWidgets::TX: p.position.x = value; break;
    case CameraPropertyWidgets::TY: p.position.y = value; break;
    case CameraPropertyWidgets::TZ: p.position.z = value; break;
    case CameraPropertyWidgets::RX: p.rotation.x = value; break;
    case CameraPropertyWidgets::RY: p.rotation.y = value; break;
    case CameraPropertyWidgets::RZ: p.rotation.z = value; break;
    case CameraPropertyWidgets::FovX: p.fovX = value; break;
    case CameraPropertyWidgets::FovY: p.fovY = value; break;
    case CameraPropertyWidgets::PrincipalPointOffsetX: p.principalPointX = value; break;
    case CameraPropertyWidgets::PrincipalPointOffsetY: p.principalPointY = value; break;
    case CameraPropertyWidgets::SkewAngle: p.skew = value; break;
    // Leaves before anything is written, so the name or an unknown id does not change the camera.
    default: return;
    }
    // Everything is written back; only the one value differs.
    camera.setRotationAngles(p.rotation);
    camera.setTranslation(p.position);
    // The intrinsics are worked out over a region, so a camera without one takes the full image
    // region.
    const RtImageRegion region =
        camera.extras.imageRegion.isEmpty() ? RtFullImageRegion() : camera.extras.imageRegion;
    CameraIntrinsics intrinsics;
    RhIntrinsicsFromProperties(intrinsics, p.fovX, p.fovY, p.principalPointX, p.principalPointY,
                               p.skew, region);
    camera.setIntrinsics(intrinsics);
}

RtStr CameraNameFromText(const RtStr& text)
{
    if (text.isNull())
        return RtStr();
    RtStr name(text.c_str());
    name.trimLeft();
    name.trimRight();
    // A text of blanks only trims to length 0 and gives null, the same as no name.
    return name.length() == 0 ? RtStr() : name;
}
