/*
 * Checks the two directions between a frame's variables and a body's pose: evaluating a body map
 * into a matrix, and fitting the variables to a target matrix. Many tests close the loop by
 * fitting a target, evaluating the frame again and comparing matrices, since different angle
 * triples can describe one rotation. Others pin down what happens when the target cannot be
 * reached, when variables are held by a filter, and when a reference frame picks among equivalent
 * angles. The last ones cover relative poses, scale variables and the walk up the body tree to a
 * world matrix.
 */
#include "model/RaBodyPose.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtEulerAngles.h"
#include "base/tests/RtTestSupport.h"
#include "model/RaMapping.h"
#include "model/RaModel.h"

namespace {

using RtTest::recorded;

// DOF codes as the body maps use them. The order arrays for the Euler functions further down
// number the axes 1 to 3 instead, so the two must not be mixed.
const int TX = 1, TY = 2, TZ = 3, RX = 4, RY = 5, RZ = 6;
const float kHalfPi = 1.5707964f;
const float kPi = 3.1415927f;

// The status chain is global and several tests compare its exact contents, so records left by one
// test would fail another; it is cleared on both sides.
class RaBodyPoseTest : public ::testing::Test {
protected:
    void SetUp() override { RtGlobalStatus.clear(); }
    void TearDown() override { RtGlobalStatus.clear(); }
};

// Transforms in the given order; variable 0 leaves a DOF undriven.
RaUnlockedBodyMap mapOf(std::initializer_list<std::pair<int, int>> dofs)
{
    RaUnlockedBodyMap map;
    for (const auto& d : dofs)
        map.appendTransform(d.first, d.second);
    return map;
}

// TX TY TZ RZ RY RX driven by variables 1 to 6.
RaUnlockedBodyMap normalisedMap()
{
    return mapOf({{TX, 1}, {TY, 2}, {TZ, 3}, {RZ, 4}, {RY, 5}, {RX, 6}});
}

// The angles are indexed by axis, X first, whatever the order says: with order {3, 2, 1} the Z
// angle is still angles[2].
RtCoordSystem rigid(const float angles[3], const int order[3], const RtPoint& t)
{
    RtRotMatrix R;
    RtEulerToRotMatrix(R, angles, order);
    return RtCoordSystem(R, t);
}

float maxDifference(const RtCoordSystem& a, const RtCoordSystem& b)
{
    float d = 0;
    for (int i = 0; i < 16; ++i)
        d = std::max(d, std::fabs(a.m[i] - b.m[i]));
    return d;
}

// Reads the pose back from the variables, which makes it the counterpart of RaSetBodyPose in the
// round trips below.
RtCoordSystem dofMatrix(const RaFrame& frame, RaBodyMapRef ref)
{
    RtCoordSystem M;
    RaBodyMotionMatrix(M, frame, ref);
    return M;
}

} // namespace

TEST_F(RaBodyPoseTest, EvaluatesTheMapInListOrder)
{
    RaUnlockedBodyMap map = normalisedMap();
    // Variable ids count from 1 and frame indices from 0, so variable 7 sits at frame[6].
    RaFrame frame(1, 8);
    frame.setAllValues(0.0f);
    frame[6] = 3.0f;  // variables 7 and 8 drive nothing here
    frame[7] = -1.0f;
    EXPECT_TRUE(dofMatrix(frame, &map) == RtCoordSystem());

    const float v[6] = {1.0f, 2.0f, 3.0f, 0.3f, -0.2f, 0.1f};
    for (int i = 0; i < 6; ++i)
        frame[i] = v[i];
    // The calls follow the map's list, TX TY TZ RZ RY RX. Swapping two of the rotations would give
    // another matrix, so this comparison fixes the evaluation order.
    RtCoordSystem expected;
    expected.preTranslateX(1.0f);
    expected.preTranslateY(2.0f);
    expected.preTranslateZ(3.0f);
    expected.preRotateZ(0.3f);
    expected.preRotateY(-0.2f);
    expected.preRotateX(0.1f);
    EXPECT_TRUE(expected == dofMatrix(frame, &map));

    RtRotMatrix R, Ronly;
    RtPoint T;
    RaGetBodyMotionParts(R, T, frame, &map);
    RaBodyRotationMatrix(Ronly, frame, &map);
    RtRotMatrix expectedR;
    expected.getRotation(expectedR);
    EXPECT_TRUE(expectedR == R);
    EXPECT_TRUE(expectedR == Ronly);
    // The translations stand before the rotations in the list, so T shows the variables' values
    // unrotated.
    EXPECT_EQ(1.0f, T.x);
    EXPECT_EQ(3.0f, T.z);

    // These two return the plain variable values sorted by axis, not by list position: variable 6
    // drives RX and ends up in x, variable 4 drives RZ and ends up in z.
    RtPoint angles, translations;
    RaGetBodyRotationAngles(angles, frame, &map);
    RaGetBodyTranslationValues(translations, frame, &map);
    EXPECT_EQ(0.1f, angles.x);
    EXPECT_EQ(-0.2f, angles.y);
    EXPECT_EQ(0.3f, angles.z);
    EXPECT_EQ(2.0f, translations.y);

    // A later transform on the same axis wins; undriven ones count nothing.
    RaUnlockedBodyMap twice = mapOf({{RZ, 1}, {RZ, 2}, {RX, 0}});
    // The point still holds x = 0.1 from the call above, so the 0 expected below shows that the
    // output is reset first. z is 2 from variable 2, not the sum 3 of both transforms.
    RaGetBodyRotationAngles(angles, frame, &twice);
    EXPECT_EQ(2.0f, angles.z);
    EXPECT_EQ(0.0f, angles.x);
}

TEST_F(RaBodyPoseTest, FitReproducesRigidTargets)
{
    // The list starts out of order and with one driven DOF, so that normalize() has to sort it
    // into TX TY TZ RZ RY RX.
    RaUnlockedBodyMap map;
    map.appendTransform(RY, 5);
    map.appendTransform(TX, 0);
    map.appendTransform(TY, 0);
    map.appendTransform(TZ, 0);
    map.appendTransform(RX, 0);
    map.appendTransform(RZ, 0);
    map.normalize();
    ASSERT_EQ(6, map.count);
    const int expectedOrder[] = {TX, TY, TZ, RZ, RY, RX};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expectedOrder[i], map.dofCodeAt(i));
    // The ids are given out after the sorting, so that position i is driven by variable i + 1, as
    // in normalisedMap().
    for (int i = 0; i < 6; ++i)
        map[i]->setSysVarId(i + 1);  // now all six are driven

    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-3.1f, 3.1f), length(-50.0f, 50.0f);
    const int order[3] = {1, 2, 3};
    for (int trial = 0; trial < 200; ++trial) {
        // Halving the middle angle keeps it within 1.55, just short of the quarter turn (1.5708)
        // at which the outer two axes line up and the angles stop being unique.
        const float a[3] = {angle(random), angle(random) * 0.5f, angle(random)};
        const RtCoordSystem target = rigid(a, order, RtPoint(length(random), length(random), length(random)));
        RaFrame frame(1, 6);
        RaPoseFitOptions options;
        // With report set a miss makes the fit return false and leave records, so the ASSERT_TRUE
        // and the empty status at the end check the fit's own verdict beside the matrix
        // comparison.
        options.report = true;
        ASSERT_TRUE(RaSetBodyPose(target, frame, &map, nullptr, options)) << trial;
        // The targets are built in the order X, Y, Z but the map turns Z, Y, X, so the fitted
        // angles differ from a[] and just the matrices can be compared.
        EXPECT_LT(maxDifference(target, dofMatrix(frame, &map)), 1e-5f) << trial;
    }
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
}

TEST_F(RaBodyPoseTest, FittingTheCurrentPoseKeepsTheValues)
{
    // Three translations, then three rotations.
    RaUnlockedBodyMap map = mapOf({{TX, 1}, {TY, 2}, {TZ, 3}, {RX, 4}, {RY, 5}, {RZ, 6}});
    RaFrame frame(1, 6);
    const float v[6] = {4.0f, -5.0f, 6.0f, 0.4f, -1.1f, 2.5f};
    for (int i = 0; i < 6; ++i)
        frame[i] = v[i];
    const RtCoordSystem pose = dofMatrix(frame, &map);
    // A copy, because the fit writes into frame while it reads the reference.
    const RaFrame reference(frame);
    EXPECT_TRUE(RaSetBodyPose(pose, frame, &map, &reference, RaPoseFitOptions()));
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(v[i], frame[i], 2e-5f) << i;

    // Without a reference the angles nearest to zero are taken: the same
    // pose from a reference a full turn away keeps that turn.
    RaFrame turned(reference);
    // RZ goes from 2.5 to about 8.78, which is the same rotation. The pose matrix cannot tell the
    // two apart, so the extra turn can come back only through the reference.
    turned[5] = turned[5] + 2 * kPi;
    RaFrame fromTurned(1, 6), fromZero(1, 6);
    RaSetBodyPose(pose, fromTurned, &map, &turned, RaPoseFitOptions());
    RaSetBodyPose(pose, fromZero, &map, nullptr, RaPoseFitOptions());
    EXPECT_NEAR(v[5] + 2 * kPi, fromTurned[5], 1e-4f);
    EXPECT_NEAR(v[5], fromZero[5], 1e-4f);
}

TEST_F(RaBodyPoseTest, UnreachableTranslationIsReported)
{
    // Rotations about X, Y, Z but only a Z translation.
    RaUnlockedBodyMap map = mapOf({{TX, 0}, {TY, 0}, {TZ, 1}, {RZ, 2}, {RY, 3}, {RX, 4}});
    const RtCoordSystem target(RtRotMatrix(), RtPoint(5.0f, 0.0f, 2.0f));

    // Without report the fit returns true even though X is 5 off: a caller that needs to know
    // about a miss has to ask for it. TZ is driven by variable 1, so frame[0] takes the reachable
    // 2.
    RaFrame frame(1, 4);
    EXPECT_TRUE(RaSetBodyPose(target, frame, &map, nullptr, RaPoseFitOptions()));
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
    EXPECT_EQ(2.0f, frame[0]);

    RaPoseFitOptions report;
    report.report = true;
    RaFrame reported(1, 4);
    EXPECT_FALSE(RaSetBodyPose(target, reported, &map, nullptr, report));
    EXPECT_EQ(2.0f, reported[0]);  // the fit's values stay
    EXPECT_EQ((std::vector<std::string>{"Translation would be off by 5 inches.",
                                        "Desired translation: 5,0,2\nActual translation: 0,0,2"}),
              recorded(RtGlobalStatus));
}

TEST_F(RaBodyPoseTest, UnreachableRotationIsReported)
{
    // Only RZ can turn, while the target is 1 radian about X. The best the map can do is no
    // rotation at all, hence the modified angles 0,0,0 and a miss of 1 radian.
    RaUnlockedBodyMap map = mapOf({{TX, 1}, {TY, 2}, {TZ, 3}, {RZ, 4}, {RY, 0}, {RX, 0}});
    RtCoordSystem target;
    target.preRotateX(1.0f);
    RaFrame frame(1, 4);
    RaPoseFitOptions report;
    report.report = true;
    EXPECT_FALSE(RaSetBodyPose(target, frame, &map, nullptr, report));
    EXPECT_EQ((std::vector<std::string>{"Desired angles = 1,0,0\nModified angles = 0,0,0\n",
                                        "Rotation would be off by 1 radians.\n"}),
              recorded(RtGlobalStatus));

    // A tolerance above the miss passes.
    RtGlobalStatus.clear();
    report.rotationTolerance = 1.5f;
    EXPECT_TRUE(RaSetBodyPose(target, frame, &map, nullptr, report));
}

TEST_F(RaBodyPoseTest, QuarterTurnAboutAnUndrivenAxis)
{
    // RZ cannot turn: beyond a quarter turn about Z the fit takes the
    // equivalent triple (Z + pi, pi - Y, X + pi).
    RaUnlockedBodyMap map = mapOf({{TX, 0}, {TY, 0}, {TZ, 0}, {RZ, 0}, {RY, 1}, {RX, 2}});
    const int order[3] = {3, 2, 1};
    // The switch happens strictly beyond a quarter turn, where the other triple brings Z nearer to
    // the 0 it is stuck at. For 1.6 the alternative is 1.6 - pi = -1.54, which is nearer; for 1.5
    // it is -1.64, which is not.
    struct Case {
        float z;
        bool replaced;
    } cases[] = {{kHalfPi, false}, {1.6f, true}, {-1.6f, true}, {1.5f, false}};
    for (const Case& c : cases) {
        const float a[3] = {0.3f, 0.2f, c.z};
        const RtCoordSystem target = rigid(a, order, RtPoint());
        // The boundary case means something only if the decomposition yields exactly kHalfPi; a
        // neighbouring float could fall on the other side of the switch.
        float euler[3];
        RtRotMatrix R;
        target.getRotation(R);
        RtRotMatrixToEuler(euler, order, R);
        ASSERT_EQ(c.z, euler[2]) << "the decomposition must give the angle back";
        RaFrame frame(1, 2);
        RaSetBodyPose(target, frame, &map, nullptr, RaPoseFitOptions());
        // frame[0] is RY and frame[1] is RX. When replaced they become about 2.94 and 3.44; the
        // latter is not wrapped back below a half turn.
        EXPECT_NEAR(c.replaced ? kPi - 0.2f : 0.2f, frame[0], 1e-5f) << c.z;
        EXPECT_NEAR(c.replaced ? 0.3f + kPi : 0.3f, frame[1], 1e-5f) << c.z;
    }
}

TEST_F(RaBodyPoseTest, FilteredVariablesKeepTheirValues)
{
    RaUnlockedBodyMap map = normalisedMap();
    RaSysVarFilter filter;
    filter.enabled = true;
    // Holds variable 5 (RY) and variable 1 (TX); the writes below must pass over both and still
    // set the others.
    filter.ids = {5, 1};
    RaFrame frame(1, 6);
    frame.setAllValues(0.25f);

    // Indexed by axis: RX (variable 6) gets 1 and RZ (variable 4) gets 3, while the 2 meant for RY
    // is dropped.
    const float angles[3] = {1.0f, 2.0f, 3.0f};
    RaSetBodyRotationAngles(frame, RaBodyMapRef(&map, &filter), angles);
    EXPECT_EQ(1.0f, frame[5]);
    EXPECT_EQ(0.25f, frame[4]);  // RY held
    EXPECT_EQ(3.0f, frame[3]);

    RtDArray<float> values{7.0f, 8.0f, 9.0f};
    RaSetBodyTranslationValues(frame, RaBodyMapRef(&map, &filter), values);
    EXPECT_EQ(0.25f, frame[0]);  // TX held
    EXPECT_EQ(8.0f, frame[1]);

    RtCoordSystem target;
    target.preRotateZ(0.5f);
    target.setTranslation(RtPoint(1, 2, 3));
    // The held TX and RY keep this target out of reach, but no report is asked for. TY is free and
    // still gets its exact 2.
    RaSetBodyPose(target, frame, RaBodyMapRef(&map, &filter), nullptr, RaPoseFitOptions());
    EXPECT_EQ(0.25f, frame[0]);
    EXPECT_EQ(0.25f, frame[4]);
    EXPECT_NEAR(2.0f, frame[1], 1e-6f);

    // A combination's filtered term is folded in; the rest takes the change.
    RaUnlockedBodyMap comb;
    comb.appendCombination(TX, RtDArray<int>{1, 2}, RtDArray<float>{1.0f, 1.0f}, 0.0f);
    RaSysVarFilter holdsOne;
    holdsOne.enabled = true;
    holdsOne.ids = {1};
    RaFrame f(1, 2);
    f[0] = 4.0f;
    // TX is variable 1 + variable 2. Variable 1 is held at 4, so variable 2 must supply the
    // remaining 10 - 4 = 6.
    const float tx[3] = {10.0f, 0.0f, 0.0f};
    RaSetBodyTranslationValues(f, RaBodyMapRef(&comb, &holdsOne), tx);
    EXPECT_EQ(4.0f, f[0]);
    EXPECT_EQ(6.0f, f[1]);
}

TEST_F(RaBodyPoseTest, FewerThanThreeRotations)
{
    // RY and RX are absent from the list here, not just undriven. The fit still succeeds with
    // report set because the target turns about Z alone.
    RaUnlockedBodyMap map = mapOf({{TX, 1}, {TY, 2}, {TZ, 3}, {RZ, 4}});
    RtCoordSystem target;
    target.preRotateZ(-0.75f);
    target.setTranslation(RtPoint(1, -2, 0.5f));
    RaFrame frame(1, 4);
    RaPoseFitOptions report;
    report.report = true;
    EXPECT_TRUE(RaSetBodyPose(target, frame, &map, nullptr, report));
    EXPECT_NEAR(-0.75f, frame[3], 1e-6f);
    EXPECT_LT(maxDifference(target, dofMatrix(frame, &map)), 1e-6f);
}

TEST_F(RaBodyPoseTest, RelativePoseAndScale)
{
    RaUnlockedBodyMap map = normalisedMap();
    // Variables 1 to 6 drive the pose; 7 to 9 are spare and serve as scale variables further down.
    RaFrame a(1, 9), b(2, 9);
    const float va[6] = {1, 2, 3, 0.5f, 0.25f, -0.5f};
    const float vb[6] = {-1, 0, 2, 0.1f, -0.3f, 0.2f};
    for (int i = 0; i < 6; ++i) {
        a[i] = va[i];
        b[i] = vb[i];
    }

    RtRotMatrix R;
    RtPoint T;
    RaRelativeBodyPose(R, T, &map, a, a, 2);
    EXPECT_TRUE(R == RtRotMatrix());
    EXPECT_TRUE(T.x == 0 && T.y == 0 && T.z == 0);

    RtRotMatrix A, B, Bt;
    RtPoint tA, tB;
    RaGetBodyMotionParts(A, tA, a, &map);
    RaGetBodyMotionParts(B, tB, b, &map);
    Bt.setTranspose(B);
    // Modes 0 and 2 take the rotation offset as A x Bt, mode 1 as Bt x A. The translation is tA -
    // tB, which mode 2 also turns by Bt.
    for (int mode : {0, 1, 2}) {
        RaRelativeBodyPose(R, T, &map, a, b, mode);
        RtRotMatrix expected;
        if (mode == 1)
            RtMultiplyRotMatrix(expected, Bt, A);
        else
            RtMultiplyRotMatrix(expected, A, Bt);
        EXPECT_TRUE(expected == R) << mode;
        RtPoint d = tA - tB;
        if (mode == 2)
            RtRotatePoint(d, Bt);
        EXPECT_TRUE(RtPointsEqual(d, T)) << mode;
    }
    // Mode 0 composes: the offset times b's rotation gives a's.
    RaRelativeBodyPose(R, T, &map, a, b, 0);
    RtRotMatrix back;
    // A x Bt x B gives A again, since the transpose of a rotation is its inverse.
    RtMultiplyRotMatrix(back, R, B);
    EXPECT_TRUE(back.equals(A));

    RtPoint scale;
    // No scale variable is assigned yet, so reading gives the neutral 1 on each axis and writing
    // leaves the frame unchanged.
    RaGetBodyScale(a, &map, scale);
    EXPECT_TRUE(scale.x == 1 && scale.y == 1 && scale.z == 1);
    const RaFrame before(a);
    RaSetBodyScale(a, &map, RtPoint(2, 3, 4));
    EXPECT_TRUE(a == before);

    // The frame stores scale - 1, so a variable at 0 means no scaling: 2 is kept as 1 in frame[6]
    // and 0.5 as -0.5 in frame[8]. Y has no variable, so its 3 is lost and it reads back as 1.
    map.scaleVars[0] = 7;
    map.scaleVars[2] = 9;
    RaSetBodyScale(a, &map, RtPoint(2, 3, 0.5f));
    EXPECT_EQ(1.0f, a[6]);
    EXPECT_EQ(-0.5f, a[8]);
    RaGetBodyScale(a, &map, scale);
    EXPECT_EQ(2.0f, scale.x);
    EXPECT_EQ(1.0f, scale.y);
    EXPECT_EQ(0.5f, scale.z);

    float s = 0;
    RaGetScaleValue(a, 20, s);  // beyond the frame: the neutral value
    EXPECT_EQ(1.0f, s);
    // Writing past the end is ignored; the frame must not grow to fit variable 20.
    RaSetScaleValue(a, 20, 5.0f);
    EXPECT_EQ(9, a.count);
}

TEST_F(RaBodyPoseTest, AnimatedWorldMatrixWalksUpToBodyZero)
{
    // Hand (3) under Arm (2) under Root (1). Root turns about Z, Arm has no
    // body map, Hand slides along X; a map for body 0 is never applied.
    RaModel model;
    model.addReferenceBody();
    RtCoordSystem rootRest, armRest;
    rootRest.setTranslation(10, 0, 0);
    armRest.setTranslation(0, 5, 0);
    model.addBody(1, 0, "Root", rootRest);
    model.addBody(2, 1, "Arm", armRest);
    RaBody* hand = model.addBody(3, 2, "Hand", RtCoordSystem());
    ASSERT_NE(hand, nullptr);

    RaMapping mapping;
    auto adopt = [&](int id, int dof, int var) {
        RaUnlockedBodyMap* map = new RaUnlockedBodyMap;
        map->bodyId = id;
        map->appendTransform(dof, var);
        mapping.adoptBodyMap(map);
    };
    // Variable 3 holds 100, so if body 0's map were applied, the hand's origin would land at x =
    // 105 instead of 5, and body 0's own matrix would not be the identity.
    adopt(0, TX, 3);
    adopt(1, RZ, 1);
    adopt(3, TX, 2);
    RaFrame frame(1, 3);
    frame[0] = kHalfPi;
    frame[1] = 1.0f;
    frame[2] = 100.0f;

    // Hand's origin: +1 along X, up 5 by Arm's rest, a quarter turn about Z
    // that takes (1, 5) to (-5, 1), then 10 along X.
    RtCoordSystem world;
    RaBodyAnimatedWorldMatrix(world, hand, mapping, frame);
    RtPoint origin;
    RtTransformPoint(origin, RtPoint(0, 0, 0), world);
    EXPECT_NEAR(origin.x, 5.0f, 1e-5f);
    EXPECT_NEAR(origin.y, 1.0f, 1e-5f);
    EXPECT_NEAR(origin.z, 0.0f, 1e-5f);
    // Hand's X axis turned with Root onto the world's Y axis.
    RtPoint xTip;
    RtTransformPoint(xTip, RtPoint(1, 0, 0), world);
    EXPECT_NEAR(xTip.x - origin.x, 0.0f, 1e-5f);
    EXPECT_NEAR(xTip.y - origin.y, 1.0f, 1e-5f);

    // Body 0 and a mapping without maps leave the rest matrices only.
    RaBodyAnimatedWorldMatrix(world, model.bodies[0], mapping, frame);
    EXPECT_TRUE(world == RtCoordSystem());
    RaMapping none;
    RaBodyAnimatedWorldMatrix(world, hand, none, frame);
    RtTransformPoint(origin, RtPoint(0, 0, 0), world);
    EXPECT_TRUE(RtPointsEqual(origin, RtPoint(10, 5, 0))) << origin;
}
