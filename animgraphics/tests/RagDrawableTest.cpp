/*
 * Checks the rotation a drawable gets from the body it is attached to, from a reference body and,
 * in one mode, from the motion's current frame. The fixture links a model, a mapping and a motion
 * through an animation, then sets the global matrices of two bodies directly, so that expected
 * results can be built from plain rotations. frameRotation combines these parts and leaves out
 * those that are not there. Copying a drawable keeps the reference body and mode but not the
 * attachment.
 */
#include "animgraphics/RagDrawable.h"

#include <cmath>

#include <gtest/gtest.h>

#include "animgraphics/tests/RagAnimTestSupport.h"
#include "model/RaBodyPose.h"

using RagTest::modelWithBodies;

namespace {

class Drawable : public RagDrawable {
public:
    void draw(bool) override {}
};

// The translation goes in after the turn, as (tx, 2 tx, 0), so that a result which wrongly carries
// it along differs from the pure rotation.
RtCoordSystem rotationZ(float degrees, float tx = 0.0f)
{
    RtCoordSystem m;
    m.postRotateZ(degrees * 3.14159265f / 180.0f);
    m.setTranslation(tx, 2.0f * tx, 0.0f);
    return m;
}

RtCoordSystem product(const RtCoordSystem& a, const RtCoordSystem& b)
{
    RtCoordSystem out;
    RtMultiplyCoordSystem(out, a, b);
    return out;
}

RtCoordSystem inverse(const RtCoordSystem& a)
{
    RtCoordSystem out;
    out.setScaledRigidInverse(a);
    return out;
}

void expectNear(const RtCoordSystem& a, const RtCoordSystem& b)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << "element " << i;
}

// An animation on a model of bodies 1 and 2 whose global matrices are
// set directly, with a motion that turns body 2 about X by variable 1.
class RagDrawableFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = modelWithBodies({1, 2});
        RtList<int> codes, vars;
        // The variable of a code is the code-th of the list: RX by 1.
        for (int k : {4, 1, 2, 3, 5, 6})
            codes.append(k);
        for (int k = 1; k <= 6; ++k)
            vars.append(k == 4 ? 1 : 0);
        mapping.addBodyMap(RaUnlockedBodyMap(2, codes, vars));
        codes.deleteAll();
        vars.deleteAll();
        // There is data for frame 1 alone; the tests move to frame 5 to get a frame without any.
        motion = RagTest::motionWithFrames({1}, 1, {0.5f});
        anim.setModel(model.get());
        anim.setMapping(&mapping);
        anim.setMotion(motion.get());
        anim.setFrame(1);
        model->body(1)->restGlobal = rotationZ(30.0f, 4.0f);
        model->body(2)->restGlobal = rotationZ(-50.0f);
    }

    std::unique_ptr<RagModel> model;
    RaMapping mapping;
    std::unique_ptr<RaMotion> motion;
    RagAnim anim;
};

} // namespace

TEST(RagDrawable, FreshDrawableIsDetachedAndGivesTheIdentity)
{
    Drawable d;
    EXPECT_EQ(d.typeTag, 622883);
    EXPECT_EQ(d.ownerAnim, nullptr);
    EXPECT_EQ(d.ownerBodyId, -1);
    EXPECT_EQ(d.referenceBody, nullptr);
    EXPECT_EQ(d.attachMode, 2);
    EXPECT_FALSE(d.isPickable());
    EXPECT_EQ(d.ownerBody(), nullptr);
    // Starts as a turned matrix, so the identity below shows that the output was really written.
    RtCoordSystem out = rotationZ(10.0f);
    d.frameRotation(out);
    EXPECT_EQ(out, RtCoordSystem());
}

TEST_F(RagDrawableFrames, OwnerBodyAloneGivesItsInverseRotation)
{
    Drawable d;
    d.attach(&anim, model->body(1));
    EXPECT_EQ(d.ownerBodyId, 1);
    EXPECT_EQ(d.ownerBody(), model->body(1));
    RtCoordSystem out;
    d.frameRotation(out);
    expectNear(out, rotationZ(-30.0f));
    // The translation of the body plays no part.
    model->body(1)->restGlobal = rotationZ(30.0f);
    RtCoordSystem untranslated;
    d.frameRotation(untranslated);
    expectNear(untranslated, out);

    // An animation without a body counts as unattached: the id goes back to -1 instead of keeping
    // body 1.
    d.attach(&anim, nullptr);
    EXPECT_EQ(d.ownerBodyId, -1);
    EXPECT_EQ(d.ownerBody(), nullptr);
}

TEST_F(RagDrawableFrames, ReferenceAndOwnerBodiesAndTheMotionStep)
{
    Drawable d;
    d.attach(&anim, model->body(1));
    d.setReferenceBody(model->body(2));
    RtCoordSystem out;
    d.frameRotation(out);
    // Reference times inverse owner: -50 and -30 degrees about z make -80. Body 1 also has a
    // translation, which must drop out.
    RtCoordSystem expected = product(rotationZ(-50.0f), inverse(rotationZ(30.0f)));
    expectNear(out, expected);

    // The default mode never looks at the frame.
    anim.setFrame(5);
    RtCoordSystem elsewhere;
    d.frameRotation(elsewhere);
    expectNear(elsewhere, expected);

    d.attachMode = RagDrawable::FollowMotion;
    anim.setFrame(1);
    d.frameRotation(out);
    RtCoordSystem motionTurn;
    RaBodyMotionMatrix(motionTurn, *motion->frames[0], anim.bodyMap(2));
    // If the motion did not turn the body, the next check would pass even with the motion step
    // missing.
    ASSERT_NE(motionTurn, RtCoordSystem());
    // The inverse motion stands on the left of the product. It turns about x and the bodies about
    // z, so a swapped order would give another matrix.
    expectNear(out, product(inverse(motionTurn), expected));
    // Without frame data the motion step is left out.
    anim.setFrame(5);
    d.frameRotation(out);
    expectNear(out, expected);

    // Owner and reference the same body: identity, and in mode 1 the
    // motion step alone.
    Drawable same;
    same.attach(&anim, model->body(2));
    same.setReferenceBody(model->body(2));
    // The body's rotation meets its own inverse and cancels, whatever the body's position.
    same.frameRotation(out);
    EXPECT_EQ(out, RtCoordSystem());
    same.attachMode = RagDrawable::FollowMotion;
    anim.setFrame(1);
    same.frameRotation(out);
    expectNear(out, inverse(motionTurn));

    // A reference body without an owner body.
    Drawable free;
    free.setReferenceBody(model->body(1));
    free.frameRotation(out);
    // With no owner to divide by, the reference rotation comes through as it is, without the
    // translation of (4, 8, 0).
    expectNear(out, rotationZ(30.0f));
    EXPECT_EQ(out.m[12], 0.0f);
}

TEST_F(RagDrawableFrames, CopyStartsDetachedAndKeepsReferenceAndMode)
{
    Drawable d;
    d.name = "handle";
    d.hidden = true;
    d.attach(&anim, model->body(1));
    d.setReferenceBody(model->body(2));
    d.attachMode = RagDrawable::FollowMotion;
    // The copy is made while the source is attached, so the null animation and the id of -1 are
    // the copy's own and not taken over.
    Drawable copy(d);
    EXPECT_EQ(copy.ownerAnim, nullptr);
    EXPECT_EQ(copy.ownerBodyId, -1);
    EXPECT_EQ(copy.referenceBody, model->body(2));
    EXPECT_EQ(copy.attachMode, RagDrawable::FollowMotion);
    EXPECT_TRUE(copy.hidden);
    EXPECT_STREQ(copy.name.c_str(), "handle");
    d.detach();
    EXPECT_EQ(d.ownerAnim, nullptr);
    EXPECT_EQ(d.ownerBodyId, -1);
}
