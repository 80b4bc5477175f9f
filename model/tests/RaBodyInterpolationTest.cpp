#include "model/RaBodyInterpolation.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtInterpolate.h"
#include "base/RtTimecode.h"
#include "model/RaBodyPose.h"
#include "model/RaMapping.h"
#include "model/tests/RaTestSupport.h"

namespace {

const float kPi = 3.14159265f;

// Body 3 turned about X, Y and Z by variables 1 to 3 and moved along X by
// 4; variable 5 scales it; attributes "weight" (kind 1, variable 6),
// "steps" (kind 3, variable 7), "open" (kind 4, kept in a tag) and "note"
// (kind 0, variable 8, never interpolated).
RaUnlockedBodyMap bodyMap(bool allRotations = true)
{
    RaUnlockedBodyMap map;
    map.bodyId = 3;
    map.appendTransform(RaDofRX, 1);
    if (allRotations)
        map.appendTransform(RaDofRY, 2);
    map.appendTransform(RaDofRZ, 3);
    map.appendTransform(RaDofTX, 4);
    map.scaleVars[0] = map.scaleVars[1] = map.scaleVars[2] = 5;
    map.attributes.append(RaBodyMapAttribute(RtStr("weight"), 6, 1));
    map.attributes.append(RaBodyMapAttribute(RtStr("steps"), 7, 3));
    map.attributes.append(RaBodyMapAttribute(RtStr("open"), 0, 4));
    map.attributes.append(RaBodyMapAttribute(RtStr("note"), 8, 0));
    return map;
}

RaFrame frameOf(int id, const std::vector<float>& values)
{
    RaFrame f(id, 8);
    for (size_t i = 0; i < values.size(); ++i)
        f[int(i)] = values[i];
    return f;
}

RtRotMatrix rotationIn(const RaFrame& f, const RaUnlockedBodyMap& map)
{
    RtRotMatrix R;
    RaBodyRotationMatrix(R, f, RaBodyMapRef(&map));
    return R;
}

TEST(RaInterpolateBody, ThreeRotationsTurnTheShortestWay)
{
    const RaUnlockedBodyMap map = bodyMap();
    // Z goes from 0 to just short of a full turn: the short way is back.
    const RaFrame a = frameOf(1, {0, 0, 0, 2});
    const RaFrame b = frameOf(2, {0, 0, 2 * kPi - 0.2f, 6});
    RaFrame out = frameOf(9, {});
    RaInterpolateBody(out, a, b, RaBodyMapRef(&map), 0.5f);
    EXPECT_NEAR(out[0].value, 0.0f, 1e-5f);
    EXPECT_NEAR(out[1].value, 0.0f, 1e-5f);
    EXPECT_NEAR(out[2].value, -0.1f, 1e-4f);   // nearest to a's angles
    EXPECT_NEAR(out[3].value, 4.0f, 1e-6f);

    // In general the rotation lies on the shortest way between the two.
    const RaFrame c = frameOf(1, {0.3f, 0.2f, 0.1f});
    const RaFrame d = frameOf(2, {0.5f, -0.4f, 1.0f});
    RaInterpolateBody(out, c, d, RaBodyMapRef(&map), 0.3f);
    RtRotMatrix expected;
    RtInterpolateRotMatrix(expected, rotationIn(c, map), rotationIn(d, map), 0.3f);
    EXPECT_TRUE(rotationIn(out, map).equals(expected));
}

TEST(RaInterpolateBody, FewerRotationsGoAngleByAngle)
{
    const RaUnlockedBodyMap map = bodyMap(false);
    const RaFrame a = frameOf(1, {0.2f, 0, 0, 2});
    const RaFrame b = frameOf(2, {0.6f, 0, 2 * kPi - 0.2f, 6});
    RaFrame out = frameOf(9, {});
    RaInterpolateBody(out, a, b, RaBodyMapRef(&map), 0.5f);
    EXPECT_NEAR(out[0].value, 0.4f, 1e-6f);
    EXPECT_NEAR(out[2].value, kPi - 0.1f, 1e-5f);
}

TEST(RaInterpolateBody, FilteredVariablesKeepTheirValues)
{
    const RaUnlockedBodyMap map = bodyMap();
    RaSysVarFilter filter;
    filter.enabled = true;
    filter.ids = {4};
    const RaFrame a = frameOf(1, {0, 0, 0, 2});
    const RaFrame b = frameOf(2, {0, 0, 0, 6});
    RaFrame out = frameOf(9, {0, 0, 0, 77});
    RaInterpolateBody(out, a, b, RaBodyMapRef(&map, &filter), 0.5f);
    EXPECT_EQ(out[3].value, 77.0f);
}

TEST(RaInterpolateBody, ScaleAndAttributes)
{
    const RaUnlockedBodyMap map = bodyMap();
    RaFrame a = frameOf(1, {0, 0, 0, 0, 0.0f, 10.0f, 1.0f, 5.0f});
    RaFrame b = frameOf(2, {0, 0, 0, 0, 1.0f, 20.0f, 2.0f, 9.0f});
    a.setTag("body3.open", "0.25");
    RaFrame out = frameOf(9, {0, 0, 0, 0, 0, 0, 0, 42.0f});
    RaInterpolateBody(out, a, b, RaBodyMapRef(&map), 0.4f);
    RtPoint scale;
    RaGetBodyScale(out, RaBodyMapRef(&map), scale);
    EXPECT_NEAR(scale.x, 1.4f, 1e-6f);    // factors 1 and 2
    EXPECT_NEAR(out[5].value, 14.0f, 1e-5f);
    EXPECT_EQ(out[6].value, 1.0f);         // 1.4 rounded
    EXPECT_EQ(out[7].value, 42.0f);        // kind 0 is left alone
    // Only a has the tag attribute: its value. Kept in a tag, it is not
    // rounded.
    EXPECT_STREQ(out.tagValue("body3.open").c_str(), "0.25");

    b.setTag("body3.open", "0.75");
    out.setTag("body3.open", RtStr());
    RaInterpolateBody(out, a, b, RaBodyMapRef(&map), 0.5f);
    EXPECT_STREQ(out.tagValue("body3.open").c_str(), "0.5");

    RaFrame neither = frameOf(9, {});
    RaInterpolateBody(neither, frameOf(1, {}), frameOf(2, {}), RaBodyMapRef(&map), 0.5f);
    EXPECT_TRUE(neither.tagValue("body3.open").isNull());
}

class RaFrameInterpolateTest : public RaTest::StatusTest {
protected:
    void SetUp() override
    {
        RaTest::StatusTest::SetUp();
        mapping.addBodyMap(bodyMap());
        a = frameOf(1, {0, 0, 0, 2, 0, 0, 0, 10});
        b = frameOf(2, {0, 0, 2 * kPi - 0.2f, 6, 0, 0, 0, 30});
        a.setTag("cue", "from a");
        a.setTag("body3.open", "0");
        b.setTag("cue", "from b");
        b.setTag("body3.open", "1");
        a.setTimecode("master", RtPackTimecode(1, 0, 0, 5, 30), 0.0f);
        b.setTimecode("master", RtPackTimecode(1, 0, 0, 6, 30), 0.0f);
    }

    RaMapping mapping;
    RaFrame a, b;
};

TEST_F(RaFrameInterpolateTest, ValuesAndBodies)
{
    RaFrame out = frameOf(9, {});
    out.interpolate(a, b, mapping, false, 0.5f);
    EXPECT_NEAR(out[7].value, 20.0f, 1e-5f);   // a variable no body uses
    EXPECT_NEAR(out[3].value, 4.0f, 1e-6f);
    EXPECT_NEAR(out[2].value, -0.1f, 1e-4f);   // the body's rotation, not the mean
    EXPECT_EQ(out.id, 9);
    EXPECT_EQ(out.count, 8);
}

TEST_F(RaFrameInterpolateTest, TagsAndTimecodeOfTheNearerFrame)
{
    b.clearTimecode("master");
    struct Case {
        float t;
        const char* cue;
        bool master;
    } cases[] = {{0.49f, "from a", true}, {0.5f, "from b", false}, {0.9f, "from b", false}};
    for (const Case& c : cases) {
        RaFrame out = frameOf(9, {});
        out.setTag("own", "x");
        out.interpolate(a, b, mapping, false, c.t);
        EXPECT_STREQ(out.tagValue("cue").c_str(), c.cue) << c.t;
        EXPECT_TRUE(out.tagValue("own").isNull()) << c.t;
        EXPECT_EQ(!out.noMaster, c.master) << c.t;
        if (c.master) {
            EXPECT_EQ(out.masterTimecode, a.masterTimecode);
        }
    }
}

TEST_F(RaFrameInterpolateTest, MasterTimecodesOfBothAreInterpolated)
{
    RaFrame out = frameOf(9, {});
    out.interpolate(a, b, mapping, false, 0.25f);
    ASSERT_FALSE(out.noMaster);
    EXPECT_EQ(RtCompareTimecodes(out.masterTimecode, a.masterTimecode), 0);
    EXPECT_NEAR(out.masterFraction, 0.25f, 1e-6f);
}

TEST_F(RaFrameInterpolateTest, MergedTagsTakeFreeNames)
{
    RaFrame out = frameOf(9, {});
    out.setTag("cue", "own");
    out.setTimecode("master", RtPackTimecode(2, 0, 0, 0, 30), 0.5f);
    b.clearTimecode("master");
    out.interpolate(a, b, mapping, true, 0.75f);
    EXPECT_STREQ(out.tagValue("cue").c_str(), "own");
    EXPECT_STREQ(out.tagValue("cue2").c_str(), "from a");
    EXPECT_STREQ(out.tagValue("cue3").c_str(), "from b");
    // The body's attribute tag is interpolated, never merged in.
    EXPECT_STREQ(out.tagValue("body3.open").c_str(), "0.75");
    EXPECT_TRUE(out.tagValue("body3.open2").isNull());
    // Without timecode on both sides the frame keeps its own.
    EXPECT_EQ(out.masterTimecode, RtPackTimecode(2, 0, 0, 0, 30));
    EXPECT_EQ(out.masterFraction, 0.5f);
}

TEST_F(RaFrameInterpolateTest, IntoOneOfItsSources)
{
    RaFrame expected = frameOf(9, {});
    expected.interpolate(a, b, mapping, false, 0.25f);
    a.interpolate(a, b, mapping, false, 0.25f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a[i].value, expected[i].value) << i;
}

// Frames 5 to 25 of a body turning about Z from 3.0 at frame 10 to 3.3 at
// frame 20 (past a half turn) while moving along X from 0 to 10.
class RaSplineBodyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every DOF driven, so that any pose on the curve can be fitted.
        map.bodyId = 3;
        const int dofs[] = {RaDofRX, RaDofRY, RaDofRZ, RaDofTX, RaDofTY, RaDofTZ};
        for (int i = 0; i < 6; ++i)
            map.appendTransform(dofs[i], i + 1);
        for (int id = 5; id <= 25; ++id)
            motion.appendFrame(frameOf(id, {0, 0, 0, -1.0f}));
        motion.setNumVars(8);
        *motion.findFrame(10) = frameOf(10, {0, 0, 3.0f, 0});
        *motion.findFrame(20) = frameOf(20, {0, 0, 3.3f, 10});
        keys.append(10);
        keys.append(20);
    }

    // With two keys the spline is the rigid interpolation of their poses.
    void expectPoseBetweenKeys(const RaFrame& f, float u) const
    {
        RtCoordSystem k10, k20, expected, pose;
        RaBodyMotionMatrix(k10, *motion.findFrame(10), RaBodyMapRef(&map));
        RaBodyMotionMatrix(k20, *motion.findFrame(20), RaBodyMapRef(&map));
        RtInterpolateCoordSystem(expected, k10, k20, u);
        RaBodyMotionMatrix(pose, f, RaBodyMapRef(&map));
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(pose.m[i], expected.m[i], 1e-4f) << "frame " << f.id << " element " << i;
    }

    RaUnlockedBodyMap map;
    RaMotion motion;
    RtDArray<int> keys;
};

TEST_F(RaSplineBodyTest, FillsTheFramesBetweenTheKeys)
{
    motion.deleteFrame(15, false);
    RaSplineBodyBetweenKeys(motion, keys, RaBodyMapRef(&map));
    for (int id : {5, 9, 21, 25})
        EXPECT_EQ((*motion.findFrame(id))[3].value, -1.0f) << id;
    EXPECT_EQ((*motion.findFrame(10))[2].value, 3.0f);
    EXPECT_EQ((*motion.findFrame(20))[2].value, 3.3f);
    EXPECT_EQ(motion.findFrame(15), nullptr);
    for (int id = 11; id <= 19; ++id) {
        if (id == 15)
            continue;
        const RaFrame& f = *motion.findFrame(id);
        expectPoseBetweenKeys(f, float(id - 10) / 10.0f);
        // Each fit starts from the frame before (frame 16 from 14), so the
        // angle goes on past the half turn instead of jumping to -pi.
        EXPECT_NEAR(f[2].value, 3.0f + 0.03f * float(id - 10), 1e-4f) << id;
        EXPECT_NEAR(f[0].value, 0.0f, 1e-4f) << id;
    }
}

TEST_F(RaSplineBodyTest, MissingKeysAreLeftOut)
{
    keys.freeAll();
    keys.append(10);
    keys.append(14);   // no such frame after the deletion
    keys.append(20);
    motion.deleteFrame(14, false);
    RaSplineBodyBetweenKeys(motion, keys, RaBodyMapRef(&map));
    expectPoseBetweenKeys(*motion.findFrame(15), 0.5f);

    RtDArray<int> none;
    RaSplineBodyBetweenKeys(motion, none, RaBodyMapRef(&map));
    RtDArray<int> absent;
    absent.append(100);
    absent.append(200);
    RaSplineBodyBetweenKeys(motion, absent, RaBodyMapRef(&map));
    EXPECT_EQ(motion.frames.count, 20);
}

} // namespace
