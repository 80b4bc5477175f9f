/*
 * Checks the matrices that carry points and rotations between a body's own coordinates and the
 * world, both at rest and posed by a frame. The fixture builds a short chain of bodies and a
 * mapping that drives two of them. Expected values are mostly composed step by step with
 * through(), from the innermost body outward, and compared with the single call under test. The
 * last two tests need no model: one follows bare parent links, the other builds a matrix from
 * separate translation, rotation and scale.
 */
#include "model/RaBodyWorldMatrix.h"

#include <gtest/gtest.h>

#include "model/RaBody.h"
#include "model/RaBodyPose.h"
#include "model/RaModel.h"

namespace {

// Mixes turns about different axes with an offset. Such matrices do not commute, so a product
// taken in the wrong order gives a visibly different result.
RtCoordSystem rest(float rx, float ry, float rz, const RtPoint& t)
{
    RtCoordSystem m;
    m.setTranslation(t);
    m.preRotateZ(rz);
    m.preRotateY(ry);
    m.preRotateX(rx);
    return m;
}

// Returning the point lets calls be nested. The innermost call acts first, so a chain reads from
// the body outward to the world.
RtPoint through(const RtPoint& p, const RtCoordSystem& M)
{
    RtPoint out;
    RtTransformPoint(out, p, M);
    return out;
}

void expectNear(const RtPoint& a, const RtPoint& b, float tol = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void expectNear(const RtCoordSystem& a, const RtCoordSystem& b, float tol = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

// Body 0, the hip (1) under it, the knee (2) under the hip and the foot
// (3) under the knee; the mapping moves the hip along X by variable 1 and
// turns the knee about Z by variable 2.
class RaBodyWorldMatrixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.addReferenceBody();
        hip = model.addBody(1, 0, "Hip", rest(0.3f, -0.2f, 0.5f, RtPoint(1, 2, 3)));
        knee = model.addBody(2, 1, "Knee", rest(-0.4f, 0.1f, 0.2f, RtPoint(0, -4, 0.5f)));
        foot = model.addBody(3, 2, "Foot", rest(0.0f, 0.7f, 0.0f, RtPoint(0.2f, 0, 1)));

        RaUnlockedBodyMap hipMap;
        hipMap.bodyId = 1;
        hipMap.appendTransform(RaDofTX, 1);
        mapping.addBodyMap(hipMap);
        RaUnlockedBodyMap kneeMap;
        kneeMap.bodyId = 2;
        kneeMap.appendTransform(RaDofRZ, 2);
        mapping.addBodyMap(kneeMap);

        // Variable ids count from 1 while frame values count from 0: variable 1 reads frame[0], a
        // move of 0.5, and variable 2 reads frame[1], a turn of 0.8 radians.
        frame = RaFrame(1, 2);
        frame[0] = 0.5f;
        frame[1] = 0.8f;
    }

    RaModel model;
    RaBody* hip = nullptr;
    RaBody* knee = nullptr;
    RaBody* foot = nullptr;
    RaMapping mapping;
    RaFrame frame;
};

TEST_F(RaBodyWorldMatrixTest, RootAndFirstLevel)
{
    // M starts out different from the expected identity, so a call that left its output untouched
    // would fail.
    RtCoordSystem M(5.0f);
    RaBodyWorldMatrix(M, frame, mapping, *model.bodies[0]);
    EXPECT_EQ(M, RtCoordSystem());
    M = RtCoordSystem(5.0f);
    RaBodyRestWorldMatrix(M, *model.bodies[0]);
    EXPECT_EQ(M, RtCoordSystem());

    // Under the root without DOFs and at scale 1 both are the rest matrix.
    RaMapping none;
    RaBodyRestWorldMatrix(M, *hip);
    EXPECT_EQ(M, hip->matrix());
    RaBodyWorldMatrix(M, frame, none, *hip);
    EXPECT_EQ(M, hip->matrix());
}

TEST_F(RaBodyWorldMatrixTest, ChainOfRestMatricesAndDofs)
{
    const RtPoint p(0.3f, -1.0f, 2.0f);
    RtPoint out;
    RaBodyRestLocalToWorld(out, *foot, p);
    // The reference body can be left out of the product because its world matrix is the identity.
    expectNear(out, through(through(through(p, foot->matrix()), knee->matrix()), hip->matrix()));

    // Each body's DOFs act before its rest matrix: the foot has none, the
    // knee turns about Z, the hip moves along X.
    RtCoordSystem kneeDofs, hipDofs;
    kneeDofs.preRotateZ(0.8f);
    hipDofs.setTranslation(0.5f, 0, 0);
    RaBodyLocalToWorld(out, frame, mapping, *foot, p);
    RtPoint expected = through(p, foot->matrix());
    expected = through(through(expected, kneeDofs), knee->matrix());
    expected = through(through(expected, hipDofs), hip->matrix());
    expectNear(out, expected);

    RtCoordSystem dofs;
    RaBodyDofMatrix(dofs, frame, mapping, *knee);
    expectNear(dofs, kneeDofs);
    // dofs still holds the knee's turn here. A body without a map must reset it to the identity,
    // not leave it alone.
    RaBodyDofMatrix(dofs, frame, mapping, *foot);
    EXPECT_EQ(dofs, RtCoordSystem());
    RtCoordSystem motion;
    // Three ways to the same matrix must agree: by body, by map reference and by transform list.
    RaBodyMotionMatrix(motion, frame, RaBodyMapRef(mapping.bodyMap(2), nullptr));
    RaTransformListMatrix(dofs, frame, *mapping.bodyMap(2));
    expectNear(dofs, motion);

    // RaApplyTransforms starts from the matrix given.
    RtCoordSystem moved;
    moved.setTranslation(0, 0, 7);
    // The hip's 0.5 along X is added while the 7 along Z stays, which shows that the matrix passed
    // in is extended and not replaced.
    RaApplyTransforms(moved, frame, *mapping.bodyMap(1));
    EXPECT_NEAR(moved(3, 0), 0.5f, 1e-6f);
    EXPECT_NEAR(moved(3, 2), 7.0f, 1e-6f);
}

TEST_F(RaBodyWorldMatrixTest, ScaleActsInTheBodysOwnCoordinates)
{
    RaMapping none;
    foot->setScale(2.0f);
    RtPoint origin, tip, restOrigin, restTip;
    RaBodyLocalToWorld(origin, frame, none, *foot, RtPoint());
    RaBodyLocalToWorld(tip, frame, none, *foot, RtPoint(1, 0, 0));
    RaBodyRestLocalToWorld(restOrigin, *foot, RtPoint());
    RaBodyRestLocalToWorld(restTip, *foot, RtPoint(1, 0, 0));
    expectNear(origin, restOrigin);
    // Subtracting the origins removes the translation and leaves the direction of the foot's X
    // axis, which must be twice as long at scale 2. The origin itself does not move.
    expectNear(tip - origin, 2.0f * (restTip - restOrigin));

    // The rest world matrix has no scale.
    RtCoordSystem M;
    RaBodyRestWorldMatrix(M, *foot);
    // The foot still has scale 2 at this point, so a scale leaking into the rest matrix would make
    // it non-rigid.
    EXPECT_TRUE(M.isRigid());
}

TEST_F(RaBodyWorldMatrixTest, WorldToLocalUndoesLocalToWorld)
{
    foot->setScale(1.5f);
    knee->setScale(0.5f);
    const RtPoint p(-2.0f, 0.25f, 4.0f);
    // Each body makes the round trip twice, posed and at rest. The scales differ, 1 for the hip,
    // 0.5 for the knee and 1.5 for the foot, so an inverse that forgot the scale would not return
    // p.
    for (RaBody* body : {hip, knee, foot}) {
        RtPoint world, back;
        RaBodyLocalToWorld(world, frame, mapping, *body, p);
        RaBodyWorldToLocal(back, frame, mapping, *body, world);
        expectNear(back, p);
        RaBodyRestLocalToWorld(world, *body, p);
        RaBodyRestWorldToLocal(back, *body, world);
        expectNear(back, p);
    }
}

TEST_F(RaBodyWorldMatrixTest, RotationsToLocal)
{
    // The world rotation of the body itself is the identity in its own
    // coordinates; another rotation comes out as in x inverse.
    RtCoordSystem M;
    RaBodyWorldMatrix(M, frame, mapping, *foot);
    RtRotMatrix R, local;
    M.getRotation(R);
    RaBodyWorldRotationToLocal(local, frame, mapping, *foot, R);
    EXPECT_TRUE(local.equals(RtRotMatrix()));

    RaBodyRestWorldMatrix(M, *knee);
    // R now holds the knee's rest rotation, and the inverse taken further down relies on it.
    // Reusing R in between would break the expected value.
    M.getRotation(R);
    RaBodyRestWorldRotationToLocal(local, *knee, R);
    EXPECT_TRUE(local.equals(RtRotMatrix()));

    const RtRotMatrix turn = rest(0.0f, 0.0f, 1.0f, RtPoint()).getRotation();
    RtRotMatrix expected, inverse;
    inverse.setScaledInverse(R);
    // The turn comes first and the inverse second. Swapping the factors gives another rotation, as
    // the knee is not turned about Z alone.
    RtMultiplyRotMatrix(expected, turn, inverse);
    RaBodyRestWorldRotationToLocal(local, *knee, turn);
    EXPECT_TRUE(local.equals(expected));
}

TEST(RaBodyWorldMatrixChain, EndsAtABodyWithoutParent)
{
    // Bodies outside a model: the chain stops where the parent links end.
    RaBodyObj top, child;
    top.setId(4);
    top.setMatrix(rest(0.1f, 0.2f, 0.3f, RtPoint(1, 1, 1)));
    child.setId(5);
    child.setMatrix(rest(0.0f, 0.0f, 0.4f, RtPoint(0, 2, 0)));
    child.setParent(&top);
    RtCoordSystem expected = child.matrix();
    // The child's matrix acts first and the parent's second, the same order as in the chain with a
    // model.
    expected.postMultiply(top.matrix());

    RtCoordSystem M;
    RaBodyRestWorldMatrix(M, child);
    expectNear(M, expected);
    // An empty mapping drives nothing, so the posed matrix must equal the rest matrix.
    RaBodyWorldMatrix(M, RaFrame(1, 0), RaMapping(), child);
    expectNear(M, expected);
}

TEST(RaTrsMatrix, ScaleThenXYZThenMove)
{
    RaTrs trs;
    trs.translation = RtPoint(1, 2, 3);
    trs.rotation = RtPoint(0.4f, -0.7f, 1.1f);
    trs.scale = RtPoint(2, 3, 4);
    RtCoordSystem M;
    RaTrsMatrix(trs, M);

    RtCoordSystem rx, ry, rz;
    rx.preRotateX(0.4f);
    ry.preRotateY(-0.7f);
    rz.preRotateZ(1.1f);
    // The scale factors differ, so scaling after the rotation would show. The third point, (0.5,
    // -2, 3), becomes (1, -6, 12) before it is turned about X, Y and Z and then moved by (1, 2,
    // 3).
    for (const RtPoint& p : {RtPoint(1, 0, 0), RtPoint(0, 1, 0), RtPoint(0.5f, -2, 3)}) {
        RtPoint q(p.x * 2, p.y * 3, p.z * 4);
        q = through(through(through(q, rx), ry), rz) + RtPoint(1, 2, 3);
        expectNear(through(p, M), q);
    }

    // M still holds the previous result. Default values must overwrite it with the identity.
    RaTrsMatrix(RaTrs(), M);
    EXPECT_EQ(M, RtCoordSystem());
}

} // namespace
