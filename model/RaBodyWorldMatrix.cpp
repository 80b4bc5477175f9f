/*
 * Composes a body's matrix to the world by walking from the body up to the root, and carries
 * points and rotations through that matrix or its inverse. The matrix for a frame and the rest
 * matrix are the two bases, and each point or rotation function builds one of them anew before
 * applying it. Nothing is kept between calls, so for many points of one body it is cheaper to
 * fetch the matrix once.
 */
#include "model/RaBodyWorldMatrix.h"

#include "model/RaBody.h"

void RaBodyWorldMatrix(RtCoordSystem& out, const RaFrame& frame, const RaMapping& mapping,
                       const RaGenericBody& body)
{
    RtCoordSystem M;
    for (const RaGenericBody* b = &body; b && b->id() != 0; b = b->parent()) {
        // With row vectors the factor multiplied on last acts last. For body 3 under body 1 under
        // the root, M becomes S3 x D3 x R3 x S1 x D1 x R1 (scale, DOFs, rest matrix), and a body
        // without a map just lacks its D.
        const float s = b->scale();
        M.postScale(s, s, s);
        if (const RaUnlockedBodyMap* map = mapping.bodyMap(b->id())) {
            RtCoordSystem dof;
            RaTransformListMatrix(dof, frame, *map);
            M.postMultiply(dof);
        }
        M.postMultiply(b->matrix());
    }
    M(3, 3) = 1.0f;
    out = M;
}

void RaBodyRestWorldMatrix(RtCoordSystem& out, const RaGenericBody& body)
{
    // M below starts from the body's own matrix, before the loop's test for id 0, so the root must
    // be caught here to add nothing.
    if (body.id() == 0) {
        out = RtCoordSystem();
        return;
    }
    RtCoordSystem M = body.matrix();
    for (const RaGenericBody* b = body.parent(); b && b->id() != 0; b = b->parent()) {
        M.postMultiply(b->matrix());
        M(3, 3) = 1.0f;
    }
    out = M;
}

void RaBodyLocalToWorld(RtPoint& out, const RaFrame& frame, const RaMapping& mapping,
                        const RaGenericBody& body, const RtPoint& point)
{
    RtCoordSystem M;
    RaBodyWorldMatrix(M, frame, mapping, body);
    RtTransformPoint(out, point, M);
}

void RaBodyRestLocalToWorld(RtPoint& out, const RaGenericBody& body, const RtPoint& point)
{
    RtCoordSystem M;
    RaBodyRestWorldMatrix(M, body);
    RtTransformPoint(out, point, M);
}

void RaBodyWorldToLocal(RtPoint& out, const RaFrame& frame, const RaMapping& mapping,
                        const RaGenericBody& body, const RtPoint& point)
{
    RtCoordSystem M;
    RaBodyWorldMatrix(M, frame, mapping, body);
    M.setScaledRigidInverse(M);
    RtTransformPoint(out, point, M);
}

void RaBodyRestWorldToLocal(RtPoint& out, const RaGenericBody& body, const RtPoint& point)
{
    RtCoordSystem M;
    RaBodyRestWorldMatrix(M, body);
    M.setScaledRigidInverse(M);
    RtTransformPoint(out, point, M);
}

namespace {

void rotationToLocal(RtRotMatrix& out, const RtCoordSystem& world, const RtRotMatrix& in)
{
    RtRotMatrix R, inverse;
    world.getRotation(R);
    // A world rotation is local x R, so R is undone on the right. The scaled inverse also takes
    // out the body scales that a frame's world matrix carries.
    inverse.setScaledInverse(R);
    RtMultiplyRotMatrix(out, in, inverse);
}

} // namespace

void RaBodyWorldRotationToLocal(RtRotMatrix& out, const RaFrame& frame, const RaMapping& mapping,
                                const RaGenericBody& body, const RtRotMatrix& in)
{
    RtCoordSystem M;
    RaBodyWorldMatrix(M, frame, mapping, body);
    rotationToLocal(out, M, in);
}

void RaBodyRestWorldRotationToLocal(RtRotMatrix& out, const RaGenericBody& body,
                                    const RtRotMatrix& in)
{
    RtCoordSystem M;
    RaBodyRestWorldMatrix(M, body);
    rotationToLocal(out, M, in);
}

void RaApplyTransforms(RtCoordSystem& M, const RaFrame& frame, const RaUnlockedTransformList& list)
{
    // M is not reset, so the transforms build on what the caller passes in.
    for (int i = 0; i < list.count; ++i)
        list[i]->apply(frame, M);
}

void RaTransformListMatrix(RtCoordSystem& out, const RaFrame& frame,
                           const RaUnlockedTransformList& list)
{
    RtCoordSystem M;
    RaApplyTransforms(M, frame, list);
    out = M;
}

void RaBodyDofMatrix(RtCoordSystem& out, const RaFrame& frame, const RaMapping& mapping,
                     const RaGenericBody& body)
{
    if (const RaUnlockedBodyMap* map = mapping.bodyMap(body.id()))
        RaTransformListMatrix(out, frame, *map);
    else
        out = RtCoordSystem();
}

void RaTrsMatrix(const RaTrs& trs, RtCoordSystem& out)
{
    RtCoordSystem M;
    // The translation goes in first and the other factors are multiplied on the left, so they
    // leave the last row alone. Scale 2, no rotation and translation x = 5 take x = 1 to 7, not to
    // 12.
    M.setTranslation(trs.translation);
    M.preRotateZ(trs.rotation.z);
    M.preRotateY(trs.rotation.y);
    M.preRotateX(trs.rotation.x);
    M.preScale(trs.scale);
    out = M;
}
