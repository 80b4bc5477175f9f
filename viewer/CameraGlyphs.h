// The camera glyphs: a generated graphic model with one body per camera
// (body id = camera id) holding the camera's pyramid in its own frame, so
// that only the body transform places it (Cameras::updateGlyphAnimation).
// The current cameras' glyphs are bodies of the scene's own animation, the
// reference cameras' those of a child animation.
#ifndef VIEWER_CAMERA_GLYPHS_H
#define VIEWER_CAMERA_GLYPHS_H

#include <cstdint>

#include "base/RtColor.h"
#include "base/RtImageRegion.h"

class Cameras;
class RaBody;
class RaMaterial;
class RaModel;
class RagAnim;
class RagScene;
class RagSceneViewInterface;

// The four side triangles of the frustum, (eye, corner k, corner k + 1), as
// polygons of the model on the body, in the material.
void AddFrustumPolygons(const RtCameraFrustum& frustum, RaModel& model, RaBody& body,
                        const RaMaterial& material);

// Rebuilds the animation's model from the cameras: under the root a body
// "cam<position + 1>" per camera, one material "camera_material" of the
// colour, the triangles of each valid camera's local frustum. The scene's
// selection is cleared first when the animation has selected bodies. With
// glReady the model's GL objects are set up inside the view's GL bracket.
// The animation must already have a model (InitEmptyAnimation).
void BuildCameraModel(RagAnim& animation, const Cameras& cameras, RagScene& scene,
                      RagSceneViewInterface& view, bool glReady, const RtFColor& colour);

// A new model with only the root body, an empty mapping and a motion of
// one frame (id 1) without values. The animation does not own them; take
// them back with FreeAnimationData.
void InitEmptyAnimation(RagAnim& animation);
// Deletes the model, mapping and motion bound to the animation and unbinds
// them.
void FreeAnimationData(RagAnim& animation);

// The scene's current body with its animation while any body is selected;
// (null, 0) otherwise.
struct SceneBody {
    RagAnim* anim = nullptr;
    int32_t bodyId = 0;
};
SceneBody CurrentSceneBody(RagScene& scene);

#endif
