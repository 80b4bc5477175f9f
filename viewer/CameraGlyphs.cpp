/*
 * Draws cameras as pyramids and manages the animation that carries them. BuildCameraModel
 * assembles a plain RaModel on the stack, with bodies numbered by camera id, lets
 * AddFrustumPolygons fill them, and hands the result to the RagModel the animation already holds.
 * InitEmptyAnimation therefore has to run first, since without a model the build returns at once,
 * and FreeAnimationData deletes what InitEmptyAnimation allocated.
 */
#include "viewer/CameraGlyphs.h"

#include <vector>

#include "animgraphics/RagAnim.h"
#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/RagScene.h"
#include "base/RtStr.h"
#include "model/RaBody.h"
#include "model/RaMapping.h"
#include "model/RaMaterial.h"
#include "model/RaModel.h"
#include "model/RaMotion.h"
#include "model/RaPolygon.h"
#include "viewer/Cameras.h"

void AddFrustumPolygons(const RtCameraFrustum& frustum, RaModel& model, RaBody& body,
                        const RaMaterial& material)
{
    // All four at once: the body settles its element lists once.
    RaPolygon triangles[4];
    std::vector<RaPolygon*> all;
    for (int k = 0; k < 4; ++k) {
        RaPolygon& triangle = triangles[k];
        triangle.bodyId = body.id();
        triangle.materialId = material.id;
        triangle.vertices.resize(3);
        triangle.vertices[0].setPoint(frustum.eye);
        triangle.vertices[1].setPoint(frustum.corner[k]);
        // The modulo closes the pyramid: side 3 spans corners 3 and 0.
        triangle.vertices[2].setPoint(frustum.corner[(k + 1) % 4]);
        triangle.vertexCount = 3;
        all.push_back(&triangle);
    }
    model.addPolygons(body.id(), all);
}

void BuildCameraModel(RagAnim& animation, const Cameras& cameras, RagScene& scene,
                      RagSceneViewInterface& view, bool glReady, const RtFColor& colour)
{
    RagModel* target = animation.model();
    if (!target)
        return;

    RaModel model;
    model.addReferenceBody();
    RaMaterial material;
    material.id = 1;
    material.name = "camera_material";
    RaMatDiffuseAttr* diffuse = material.newDiffuseAttr();
    diffuse->red = colour.red;
    diffuse->green = colour.green;
    diffuse->blue = colour.blue;
    // The triangles take only the id from the material, so the local copy with id 1 serves when
    // addMaterial returns null.
    const RaMaterial* added = model.addMaterial(material);

    for (int i = 0; i < cameras.count; ++i) {
        const Camera& camera = *cameras[i];
        // Id 0 is the root; a larger id than a model holds gets no glyph.
        if (camera.id < 1 || camera.id > RaModel::MaxBodyId ||
            (camera.id < model.bodies.count && model.bodies[camera.id]))
            continue;
        RaBody* body = model.addBody(camera.id, 0, RtStr().format("cam%d", i + 1).c_str(), RtCoordSystem());
        if (!body)
            continue;
        // A camera without a frustum keeps its body, just with no triangles, so its id still
        // exists in the model.
        const RtNullable<RtCameraFrustum> frustum = camera.localFrustum();
        if (frustum)
            AddFrustumPolygons(*frustum, model, *body, added ? *added : material);
    }

    if (glReady)
        view.beginGL();
    // The selection has to go before buildFromModel replaces the bodies it refers to.
    if (animation.hasSelectedBodies())
        scene.clearSelection();
    target->buildFromModel(model);
    // The per-body entries follow the new bodies.
    animation.rebuildBodyData();
    if (glReady) {
        target->setupGL();
        view.endGL();
    }
}

void InitEmptyAnimation(RagAnim& animation)
{
    RagModel* model = new RagModel;
    model->init();
    animation.setModel(model);
    animation.setMapping(new RaMapping);
    RaMotion* motion = new RaMotion;
    motion->appendFrame(RaFrame(1, 0));
    animation.setMotion(motion);
}

void FreeAnimationData(RagAnim& animation)
{
    // The pointers are read first because the animation no longer knows them after the setters.
    // All three are unbound before the first delete, so the animation never points at freed data.
    RagModel* model = animation.model();
    RaMapping* mapping = animation.mapping();
    RaMotion* motion = animation.motion();
    animation.setMotion(nullptr);
    animation.setMapping(nullptr);
    animation.setModel(nullptr);
    delete motion;
    delete mapping;
    delete model;
}

SceneBody CurrentSceneBody(RagScene& scene)
{
    SceneBody out;
    if (scene.hasSelection() && scene.currentAnim() && scene.currentBody()) {
        out.anim = scene.currentAnim();
        out.bodyId = scene.currentBody()->id();
    }
    return out;
}
