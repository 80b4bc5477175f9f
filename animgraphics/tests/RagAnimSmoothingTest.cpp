/*
 * Checks the smoothing of a motion over time, along with the matrix extrapolation and progress
 * forwarding helpers. Each smoothing test edits the fixture's motion, runs the animation's
 * smoothing into a separate output motion and compares single variables by frame. A value becomes
 * the weighted mean of five neighbouring frames, body by body and pass by pass, with a progress
 * callback able to stop the work. Frames whose window leaves the range or meets a gap keep their
 * values.
 */
#include "animgraphics/RagAnim.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/tests/RagAnimTestSupport.h"
#include "base/RtCoordSystem.h"

using RagTest::modelWithBodies;
using RagTest::motionWithFrames;
using RagTest::sixDofMap;

namespace {

// Body 1 (variables 1-6) under the root, body 2 (7-12) under body 1, body 3
// without a map under body 2, frames 1..20.
class Smoothing : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = modelWithBodies({1});
        model->addChildBody(model->body(1), 2);
        model->addChildBody(model->body(2), 3);
        mapping.addBodyMap(sixDofMap(1, 1));
        mapping.addBodyMap(sixDofMap(2, 7));
        motion = motionWithFrames({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 12);
        anim.setModel(model.get());
        anim.setMapping(&mapping);
        anim.setMotion(motion.get());
    }

    // Both helpers use the found frame without a null check, so they may be called just for frames
    // that exist in the motion.
    void set(int frame, int var, float value) { motion->findFrame(frame)->setSysVar(var, value); }
    static float at(const RaMotion& m, int frame, int var) { return m.findFrame(frame)->sysVar(var); }

    std::unique_ptr<RagModel> model;
    RaMapping mapping;
    std::unique_ptr<RaMotion> motion;
    RagAnim anim;
};

TEST_F(Smoothing, ImpulseFollowsTheFivePointWeights)
{
    set(10, 1, 12.0f);
    // This snapshot shows at the end that smoothing wrote to out and left the source motion as it
    // was.
    RaMotion before(*motion);
    RaMotion out;
    EXPECT_TRUE(anim.smoothMotionAll(out, 1, 20, 1, nullptr, nullptr));
    // The weights are -1, 4, 6, 4, -1 over 12, so an impulse of 12 at frame 10 spreads out as the
    // bare weights over frames 8 to 12.
    const float expected[] = {-1, 4, 6, 4, -1};
    for (int f = 1; f <= 20; ++f) {
        float want = f >= 8 && f <= 12 ? expected[f - 8] : 0.0f;
        EXPECT_NEAR(at(out, f, 1), want, 1e-4) << "frame " << f;
        for (int v = 2; v <= 12; ++v)
            EXPECT_NEAR(at(out, f, v), 0.0f, 1e-4) << "frame " << f << " var " << v;
    }
    EXPECT_EQ(*motion, before);
}

// The weights are symmetric and sum to 12, so constants and straight lines come out unchanged. For
// 2f at frame 10: (-16 + 72 + 120 + 88 - 24) / 12 = 20.
TEST_F(Smoothing, SteadyMotionStays)
{
    for (int f = 1; f <= 20; ++f) {
        set(f, 1, 2.0f * f);
        set(f, 3, -0.5f * f);
        set(f, 9, 1.0f);
        set(f, 12, 0.05f * f);  // constant turn rate about z
    }
    RaMotion out;
    anim.smoothMotionAll(out, 1, 20, 1, nullptr, nullptr);
    for (int f = 1; f <= 20; ++f)
        for (int v = 1; v <= 12; ++v)
            EXPECT_NEAR(at(out, f, v), at(*motion, f, v), 1e-4) << "frame " << f << " var " << v;
}

TEST_F(Smoothing, OnlyTheInnerFramesOfTheRangeChange)
{
    // Alternating 4 and 0 makes any smoothed frame move clearly: an odd frame goes from 4 to (-4 +
    // 24 - 4) / 12, about 1.33.
    for (int f = 1; f <= 20; ++f)
        set(f, 2, (f % 2) * 4.0f);
    struct Case {
        int first, last;
    } cases[] = {{5, 8}, {5, 7}, {5, 5}, {8, 5}, {5, 14}};
    for (const Case& c : cases) {
        RaMotion out;
        anim.smoothMotionAll(out, c.first, c.last, 1, nullptr, nullptr);
        for (int f = 1; f <= 20; ++f) {
            // A window needs two frames on either side inside the range, so 5..14 changes frames 7
            // to 12. Ranges of four frames or fewer, and reversed ones, change nothing.
            bool inner = c.last - c.first > 3 && f >= c.first + 2 && f <= c.last - 2;
            if (inner)
                EXPECT_GT(std::fabs(at(out, f, 2) - at(*motion, f, 2)), 0.1f) << c.first << ".." << c.last << " " << f;
            else
                EXPECT_EQ(at(out, f, 2), at(*motion, f, 2)) << c.first << ".." << c.last << " " << f;
        }
    }
}

TEST_F(Smoothing, ProgressCanStopAfterTheFirstBody)
{
    set(10, 1, 12.0f);
    set(10, 7, 12.0f);
    struct Calls {
        int count = 0;
        RagAnim* anim = nullptr;
        int pass = 0;
    } calls;
    auto stop = [](RagAnim* a, RaMotion*, void* data, int pass) {
        Calls* c = static_cast<Calls*>(data);
        ++c->count;
        c->anim = a;
        c->pass = pass;
        return false;
    };
    RaMotion out;
    // The callback runs once a body is finished, with passes counted from 1. Stopping there
    // returns false and leaves out half done: body 1 is smoothed to 6 while body 2 keeps its raw
    // 12 and 0.
    EXPECT_FALSE(anim.smoothMotionAll(out, 1, 20, 3, stop, &calls));
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(calls.anim, &anim);
    EXPECT_EQ(calls.pass, 1);
    EXPECT_NEAR(at(out, 10, 1), 6.0f, 1e-4);
    EXPECT_EQ(at(out, 10, 7), 12.0f);
    EXPECT_EQ(at(out, 9, 7), 0.0f);
}

TEST_F(Smoothing, LaterPassesSmoothThePreviousResult)
{
    set(10, 1, 12.0f);
    set(6, 11, 0.6f);
    int calls = 0;
    auto count = [](RagAnim* a, RaMotion*, void* data, int) {
        ++*static_cast<int*>(data);
        // Later passes read the previous result through the animation.
        return a->motion() != nullptr;
    };
    RaMotion once, twice;
    anim.smoothMotionAll(once, 1, 20, 1, nullptr, nullptr);
    EXPECT_TRUE(anim.smoothMotionAll(twice, 1, 20, 2, count, &calls));
    EXPECT_EQ(calls, 4);  // two mapped bodies, two passes
    // While later passes run, the animation works on earlier results, so its own motion has to be
    // back in place at the end.
    EXPECT_EQ(anim.motion(), motion.get());

    // A single pass over the result of one pass must equal two passes over the source.
    RagAnim again(model.get(), &mapping, &once, nullptr);
    RaMotion expected;
    again.smoothMotionAll(expected, 1, 20, 1, nullptr, nullptr);
    for (int f = 1; f <= 20; ++f)
        for (int v = 1; v <= 12; ++v)
            EXPECT_NEAR(at(twice, f, v), at(expected, f, v), 1e-5) << "frame " << f << " var " << v;
    // Second pass of the impulse: (-1, 4, 6, 4, -1) smoothed again.
    EXPECT_NEAR(at(twice, 10, 1), (1.0f + 16.0f + 36.0f + 16.0f + 1.0f) / 12.0f, 1e-4);
}

TEST_F(Smoothing, SubtreeAndZeroPasses)
{
    set(10, 1, 12.0f);
    set(10, 7, 12.0f);
    RaMotion out;
    // Starting at body 2 leaves the variables of body 1 above it untouched, so its impulse stays
    // at 12 in the output.
    EXPECT_TRUE(anim.smoothMotion(out, model->body(2), false, 1, 20, 1, nullptr, nullptr));
    EXPECT_EQ(at(out, 10, 1), 12.0f);
    EXPECT_NEAR(at(out, 10, 7), 6.0f, 1e-4);
    RaMotion copy;
    // Zero passes still fill the output with a copy of the motion and report success.
    EXPECT_TRUE(anim.smoothMotionAll(copy, 1, 20, 0, nullptr, nullptr));
    EXPECT_EQ(copy, *motion);
}

TEST_F(Smoothing, MissingFramesAreSkipped)
{
    set(12, 1, 12.0f);
    motion->deleteFrame(10, false);
    // The frame index stores positions in the motion's frame array, and deleting a frame shifts
    // those, so the motion is set again to rebuild it.
    anim.setMotion(motion.get());
    RaMotion out;
    anim.smoothMotionAll(out, 1, 20, 1, nullptr, nullptr);
    EXPECT_EQ(out.findFrame(10), nullptr);
    // Windows that reach frame 10 (frames 8..12) keep their values.
    EXPECT_EQ(at(out, 12, 1), 12.0f);
    EXPECT_NEAR(at(out, 13, 1), 4.0f, 1e-4);
    EXPECT_NEAR(at(out, 14, 1), -1.0f, 1e-4);
}

TEST(RagReflectMatrix, ExtrapolatesRotationAndTranslation)
{
    auto rotZ = [](float a, const RtPoint& t) {
        RtCoordSystem m;
        m(0, 0) = std::cos(a);
        m(0, 1) = std::sin(a);
        m(1, 0) = -std::sin(a);
        m(1, 1) = std::cos(a);
        m.setTranslation(t);
        return m;
    };
    RtCoordSystem out(7.0f);
    // The second pose is carried on by the step from the first: the angle goes 0.2, 0.5, 0.8 and
    // the translation is 2 * (2, 0, 3) - (1, 2, 3) = (3, -2, 3).
    RagReflectMatrix(out, rotZ(0.2f, RtPoint(1, 2, 3)), rotZ(0.5f, RtPoint(2, 0, 3)));
    EXPECT_TRUE(out.equals(rotZ(0.8f, RtPoint(3, -2, 3))));
    EXPECT_EQ(out(0, 3), 0.0f);
    EXPECT_EQ(out(3, 3), 1.0f);
}

TEST(RagProgressAdapter, ForwardsTheStoredFunction)
{
    RagAnim anim;
    RaMotion m;
    int seen = 0;
    RagProgressRecord record;
    // A record without a function lets the work go on, so the adapter returns true.
    EXPECT_TRUE(RagProgressAdapter(nullptr, &m, &record, 3));
    record.function = [](RagAnim* a, RaMotion*, void* data, int step) {
        *static_cast<int*>(data) = step;
        return a != nullptr;
    };
    record.anim = &anim;
    record.userData = &seen;
    // The animation argument is null here, yet the function sees one: the adapter passes on the
    // animation and user data from the record, and the step from its caller.
    EXPECT_TRUE(RagProgressAdapter(nullptr, &m, &record, 7));
    EXPECT_EQ(seen, 7);
}

} // namespace
