// Body scaling of a drawable model: new origins, vertices and bones scaled
// along a rotated frame, flexing vertices following the bodies they flex
// towards; and the undo set that returns the model to its unscaled shape.
#include "animgraphics/RagBody.h"
#include "animgraphics/RagBodyDrawContext.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/RagVertex.h"
#include "base/RtStatus.h"
#include "model/RaBodyScaling.h"

// Works in passes whose order matters: world matrices before the change, new origins, world
// matrices after it, then bones and vertices, and last the save. Body 0 gets no scaling, since the
// scaling loops start at 1, but vertices may still flex towards it.
void RagModel::applyScaling(const RaBodyScalingSet& set)
{
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i])
            bodies[i]->restoreAllVertices();

    RtDArray<RtCoordSystem> worldBefore, worldAfter, scaleTransform;
    worldMatrices(worldBefore);
    for (int i = 1; i < bodies.count; ++i) {
        RagBody* b = bodies[i];
        if (!b || !set.hasScaling(i))
            continue;
        // Only the origin is replaced here; the rotation in localMatrix stays. The shape itself is
        // scaled later, through scaleTransform.
        const RtPoint origin = set.scaling(i)->otoCorrection;
        b->localMatrix.setTranslation(origin);
        b->drawMatrix = b->localMatrix;
        b->updateTransforms();
    }
    // Must follow the loop that moves the origins. Taken earlier, it would equal worldBefore, and
    // flexing vertices would miss the shift of the bodies they follow.
    worldMatrices(worldAfter);
    // Bodies without scaling keep the identity, so the passes below can use this table without
    // asking the set again.
    scaleTransform.resizeFill(bodies.count, RtCoordSystem());
    for (int i = 1; i < bodies.count; ++i)
        if (bodies[i] && set.hasScaling(i))
            set.scaling(i)->toMatrix(scaleTransform[i]);

    // The rigid inverses are taken once per body.
    RtDArray<RtCoordSystem> toBefore, toAfter;
    toBefore.resizeFill(bodies.count, RtCoordSystem());
    toAfter.resizeFill(bodies.count, RtCoordSystem());
    for (int i = 0; i < bodies.count; ++i) {
        toBefore[i].setRigidInverse(worldBefore[i]);
        toAfter[i].setRigidInverse(worldAfter[i]);
    }

    // Unscaled bodies go through this loop too, because their vertices may flex towards a body
    // that was scaled.
    for (int i = 1; i < bodies.count; ++i) {
        RagBody* b = bodies[i];
        if (!b)
            continue;
        for (int k = 0; k < b->bones.count; ++k) {
            RagBone& bone = b->bones[k];
            RtTransformPoint(bone.start, scaleTransform[i]);
            RtTransformPoint(bone.end, scaleTransform[i]);
            bone.build();
        }
        const int parentId = b->parentId();
        for (int k = 0; k < b->vertices.count; ++k) {
            RagVertex& v = *b->vertices[k];
            // Every effect starts from this unscaled position, not from what an earlier effect
            // made of it.
            const RtPoint p(v.x, v.y, v.z);
            RtPoint scaled;
            RtTransformPoint(scaled, p, scaleTransform[i]);
            RtPoint result = scaled;
            for (int e = 0; e < v.effects.count; ++e) {
                const Ra_VertexEffect* effect = v.effects[e];
                int other = -1;
                float w = 0;
                if (effect->kind == Ra_VertexEffect::Flex) {
                    other = parentId;
                    w = static_cast<const RagVertexFlexEffect*>(effect)->weight;
                } else if (effect->kind == Ra_VertexEffect::Flex2) {
                    other = static_cast<const RagVertexFlex2Effect*>(effect)->bodyId;
                    w = static_cast<const RagVertexFlex2Effect*>(effect)->weight;
                } else {
                    continue;
                }
                // A body the model does not have cannot be followed.
                if (other < 0 || other >= bodies.count || !bodies[other])
                    continue;
                // Carries p as if it were fixed to the other body: out to the old world, into the
                // other body's old frame, scaled there, out to the new world, and back into this
                // body's new frame.
                RtPoint q;
                RtTransformPoint(q, p, worldBefore[i]);
                RtTransformPoint(q, toBefore[other]);
                RtTransformPoint(q, scaleTransform[other]);
                RtTransformPoint(q, worldAfter[other]);
                RtTransformPoint(q, toAfter[i]);
                // Each pull is measured from scaled, not from the running result, so the order of
                // effects does not matter. On one axis, with scaled 10, a q of 14 at weight 0.5
                // and a q of 6 at weight 0.25 give 10 + 2 - 1 = 11.
                result += w * (q - scaled);
            }
            v.x = result.x;
            v.y = result.y;
            v.z = result.z;
        }
    }

    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i])
            bodies[i]->saveVertices();
}

void RagModel::applyScalingAndRebuild(const RaBodyScalingSet& set, RagBodyRebuildBatch& batch)
{
    applyScaling(set);
    rebuildBodies(&batch);
}

// The model owns the set kept in scaling, which undoes the scaling in force. An older scaling is
// undone first, so scalings replace each other and do not pile up.
void RagModel::setScaling(const RaBodyScalingSet& set)
{
    RagBodyRebuildBatch batch;
    batch.setDeferred(true);
    if (scaling) {
        applyScaling(*scaling);
        rebuildBodies(&batch);
        delete scaling;
        scaling = nullptr;
    }
    scaling = new RaBodyScalingSet;
    // Collected before the new scaling is applied, while the bodies still have their unscaled
    // shape.
    collectUndoScaling(set, *scaling);
    applyScaling(set);
    rebuildBodies(&batch);
    batch.setDeferred(false);
}

void RagModel::removeScaling()
{
    if (!scaling)
        return;
    // The undo set is applied like any other scaling and deleted only afterwards; the null pointer
    // then makes a second call do nothing.
    applyScaling(*scaling);
    rebuildBodies();
    delete scaling;
    scaling = nullptr;
}

void RagModel::collectUndoScaling(const RaBodyScalingSet& set, RaBodyScalingSet& undo)
{
    // Skips the same bodies as applyScaling, so the undo set has entries only for bodies that get
    // scaled.
    for (int i = bodies.count - 1; i >= 1; --i) {
        if (!bodies[i] || !set.hasScaling(i))
            continue;
        RaBodyScaling back;
        bodies[i]->makeInverseScaling(*set.scaling(i), back);
        undo.add(back, &RtGlobalStatus);
    }
}
