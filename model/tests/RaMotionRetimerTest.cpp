#include "model/RaMotionRetimer.h"

#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/RaBodyPose.h"
#include "model/RaBodyWorldMatrix.h"
#include "model/RaModel.h"

namespace {

const float kPi = 3.14159265f;

// Frames with the given ids; variable 1 holds 10 x id, variable 2 the id,
// so a frame's source position reads off variable 2.
RaMotion motionOf(const std::vector<int>& ids)
{
    RaMotion m;
    for (int id : ids) {
        RaFrame f(id, 2);
        f[0] = 10.0f * float(id);
        f[1] = float(id);
        m.appendFrame(f);
    }
    return m;
}

RaMotion oneToTen()
{
    return motionOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
}

// (id, source position) of every frame.
typedef std::vector<std::pair<int, float>> Layout;

Layout layoutOf(const RaMotion& m)
{
    Layout out;
    for (int i = 0; i < m.frames.count; ++i)
        out.push_back({m.frames[i]->id, (*m.frames[i])[1]});
    return out;
}

Layout shifted(Layout head, int firstSource, int lastSource, int firstId)
{
    for (int s = firstSource; s <= lastSource; ++s)
        head.push_back({firstId + (s - firstSource), float(s)});
    return head;
}

void expectLayout(const RaMotion& m, const Layout& expected)
{
    const Layout got = layoutOf(m);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first) << "frame " << i;
        EXPECT_NEAR(got[i].second, expected[i].second, 1e-5f) << "frame " << i;
        EXPECT_NEAR((*m.frames[int(i)])[0], 10.0f * expected[i].second, 1e-4f) << "frame " << i;
    }
}

struct Calls {
    std::vector<int> ids;
    int refuseAt = -1;
};

bool record(const RaMotionRetimer& retimer, RaMotion&, void* data, int frameId)
{
    EXPECT_EQ(retimer.tag, RaMotionRetimer::Tag);
    Calls* calls = static_cast<Calls*>(data);
    calls->ids.push_back(frameId);
    return frameId != calls->refuseAt;
}

class RaMotionRetimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = oneToTen();
        retimer.source = &source;
        retimer.setMapping(&mapping);
    }

    RaMotion source;
    RaMapping mapping;
    RaMotionRetimer retimer;
    RaMotion out;
};

TEST_F(RaMotionRetimerTest, SectionBecomesTheNewNumberOfFrames)
{
    struct Case {
        int n;
        Layout expected;
    };
    const Layout head = {{1, 1}, {2, 2}};
    const Case cases[] = {
        {5, shifted({{1, 1}, {2, 2}, {3, 3}, {4, 3.5f}, {5, 4}, {6, 4.5f}}, 5, 10, 7)},
        {3, shifted({{1, 1}, {2, 2}, {3, 3}, {4, 4}}, 5, 10, 5)},
        {2, shifted({{1, 1}, {2, 2}, {3, 3}}, 5, 10, 4)},
        {1, shifted({{1, 1}, {2, 2}, {3, 4}}, 6, 10, 4)},
        {0, shifted(head, 6, 10, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        RaMotion m;
        Calls calls;
        EXPECT_TRUE(retimer.retime(3, 5, c.n, m, nullptr, record, &calls));
        expectLayout(m, c.expected);
        // One call per in-between frame, with the id it is about to get;
        // the halfway frame of n 1 is made without asking.
        std::vector<int> asked;
        for (int i = 1; i <= c.n - 2; ++i)
            asked.push_back(3 + i);
        EXPECT_EQ(calls.ids, asked);
    }
}

TEST_F(RaMotionRetimerTest, NegativeCountAppendsNothing)
{
    // The later frames would land on ids already used.
    EXPECT_FALSE(retimer.retime(3, 5, -1, out, nullptr, nullptr, nullptr));
    EXPECT_TRUE(out.isEmpty());
}

TEST_F(RaMotionRetimerTest, RefusedFrameStopsTheRetiming)
{
    Calls calls;
    calls.refuseAt = 4;
    EXPECT_FALSE(retimer.retime(3, 5, 5, out, nullptr, record, &calls));
    expectLayout(out, {{1, 1}, {2, 2}, {3, 3}});
    EXPECT_EQ(calls.ids, std::vector<int>({4}));

    // Refusing later keeps the frames made so far.
    RaMotion later;
    calls = Calls();
    calls.refuseAt = 5;
    EXPECT_FALSE(retimer.retimeToLength(3, 5, later, nullptr, record, 5.0f, &calls));
    expectLayout(later, {{1, 1}, {2, 2}, {3, 3}, {4, 3.5f}});
}

TEST_F(RaMotionRetimerTest, SectionsStartingOrEndingAtTheEdges)
{
    // From the first frame: nothing before it is copied.
    RaMotion m;
    EXPECT_TRUE(retimer.retime(1, 3, 3, m, nullptr, nullptr, nullptr));
    expectLayout(m, shifted({{1, 1}, {2, 2}}, 3, 10, 3));

    // Up to the last frame: nothing follows it.
    m.clear();
    EXPECT_TRUE(retimer.retime(8, 10, 5, m, nullptr, nullptr, nullptr));
    Layout expected = shifted({}, 1, 8, 1);
    for (const auto& p : Layout{{9, 8.5f}, {10, 9}, {11, 9.5f}, {12, 10}})
        expected.push_back(p);
    expectLayout(m, expected);

    // Without a source, or with an empty one, there is nothing to retime.
    RaMotionRetimer empty;
    m.clear();
    EXPECT_TRUE(empty.retime(3, 5, 5, m, nullptr, nullptr, nullptr));
    EXPECT_TRUE(m.isEmpty());
    RaMotion none;
    empty.source = &none;
    EXPECT_TRUE(empty.retime(3, 5, 5, m, nullptr, nullptr, nullptr));
    EXPECT_TRUE(m.isEmpty());
}

TEST_F(RaMotionRetimerTest, MissingFrameInTheSectionTakesTheNearestOne)
{
    // Frame 4 is missing and stands in for the nearest frame, 5 (a tie goes
    // to the later): position 3.5 blends 3 with 5, positions 4 and 4.5 are
    // frame 5.
    source = motionOf({1, 2, 3, 5, 6});
    EXPECT_TRUE(retimer.retime(3, 5, 5, out, nullptr, nullptr, nullptr));
    expectLayout(out, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 5}, {7, 5}, {8, 6}});
}

TEST_F(RaMotionRetimerTest, GapsAfterTheSectionAreKept)
{
    source = motionOf({1, 2, 3, 4, 5, 8, 9, 20});
    EXPECT_TRUE(retimer.retime(3, 5, 2, out, nullptr, nullptr, nullptr));
    expectLayout(out, {{1, 1}, {2, 2}, {3, 3}, {4, 5}, {7, 8}, {8, 9}, {19, 20}});
}

TEST_F(RaMotionRetimerTest, FractionalLength)
{
    // Length 5: frames 4 to 7 at t = i / 4, frame 7 is source frame 5.
    EXPECT_TRUE(retimer.retimeToLength(3, 5, out, nullptr, nullptr, 5.0f, nullptr));
    expectLayout(out, shifted({{1, 1}, {2, 2}, {3, 3}, {4, 3.5f}, {5, 4}, {6, 4.5f}, {7, 5}}, 6, 10, 8));

    // Length 3.5: t = 1 / 2.5 and 2 / 2.5; the next frame after the section
    // follows at the truncated end, 3 + 3.5 - 1 = 5, plus one.
    RaMotion m;
    EXPECT_TRUE(retimer.retimeToLength(3, 5, m, nullptr, nullptr, 3.5f, nullptr));
    expectLayout(m, shifted({{1, 1}, {2, 2}, {3, 3}, {4, 3.8f}, {5, 4.6f}}, 6, 10, 6));

    // Below one frame, or not a number: refused, nothing appended.
    for (float length : {0.5f, 0.0f, -3.0f, NAN, INFINITY, 3e9f}) {
        RaMotion refused;
        EXPECT_FALSE(retimer.retimeToLength(3, 5, refused, nullptr, nullptr, length, nullptr)) << length;
        EXPECT_TRUE(refused.isEmpty()) << length;
    }
}

TEST(RaEasedFrameCount, CoversTheSectionAtTheMeanSpeed)
{
    struct Case {
        int a, b;
        float vStart, vEnd;
        int expected;
    };
    const Case cases[] = {
        {0, 10, 1, 1, 11},
        {0, 10, 2, 2, 6},
        {0, 10, 0.5f, 1.5f, 11},
        {0, 10, 3, 3, 4},   // 3.33 + 1.5 = 4.83
        {5, 5, 1, 1, 1},
        // A mean speed of 0 or below, or not a number: no count.
        {0, 10, 0, 0, -1},
        {0, 10, 1, -1, -1},
        {0, 10, -2, -2, -1},
        {0, 10, NAN, 1, -1},
        // A count beyond the ints: none either.
        {0, 10, 1e-30f, 1e-30f, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaEasedFrameCount(c.a, c.b, c.vStart, c.vEnd), c.expected)
            << c.a << " " << c.b << " " << c.vStart << " " << c.vEnd;
}

TEST_F(RaMotionRetimerTest, EasedAutoWithoutCountChangesNothing)
{
    EXPECT_FALSE(retimer.retimeEasedAuto(3, 5, out, nullptr, nullptr, 0.0f, 0.0f));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(retimer.retimeEasedAuto(3, 5, out, nullptr, nullptr, -1.0f, 0.5f));
    EXPECT_TRUE(out.isEmpty());

    // Speeds 1 and 1 keep the section as it is.
    EXPECT_TRUE(retimer.retimeEasedAuto(3, 5, out, nullptr, nullptr, 1.0f, 1.0f));
    expectLayout(out, shifted({}, 1, 10, 1));
}

TEST(RaEaseTable, EndsAndShape)
{
    EXPECT_EQ(RaEaseTable(0, 9, 1, 1, 1).count, 0);
    EXPECT_EQ(RaEaseTable(4, 4, 5, 1, 1).count, 0);

    // At the mean speed D / d on both ends the curve is the straight line.
    const RtInterpFloatArrayCurve line(RaEaseTable(0, 9, 10, 1.0f, 1.0f));
    ASSERT_EQ(line.table.count, 100);
    EXPECT_EQ(line.table[0], 1.0f);
    EXPECT_EQ(line.table[99], 0.0f);
    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR(line.value(float(i) / 99.0f), float(i) / 99.0f, 1e-5f) << i;
    EXPECT_NEAR(line.value(0.5f), 0.5f, 1e-5f);

    // Starting from rest and arriving fast: slow first, never behind 0 or
    // past the end, rising all the way.
    const RtInterpFloatArrayCurve ease(RaEaseTable(0, 9, 10, 0.0f, 2.0f));
    EXPECT_NEAR(ease.value(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(ease.value(1.0f), 1.0f, 1e-6f);
    EXPECT_LT(ease.value(0.25f), 0.25f);
    for (int i = 1; i < 100; ++i) {
        EXPECT_GE(ease.table[i - 1], ease.table[i]) << i;
        EXPECT_GE(ease.table[i], 0.0f);
        EXPECT_LE(ease.table[i], 1.0f);
    }

    // A speed that would overshoot is held at the end of the section.
    const RtDArray<float> overshoot = RaEaseTable(0, 9, 10, 5.0f, 5.0f);
    for (int i = 0; i < overshoot.count; ++i) {
        EXPECT_GE(overshoot[i], 0.0f) << i;
        EXPECT_LE(overshoot[i], 1.0f) << i;
    }
}

TEST(RtInterpFloatArrayCurve, CloneAndEmpty)
{
    RtInterpFloatArrayCurve empty;
    EXPECT_TRUE(empty.isEmpty());
    const RtInterpFloatArrayCurve curve(RtDArray<float>({1.0f, 0.5f, 0.0f}));
    EXPECT_FALSE(curve.isEmpty());
    EXPECT_NEAR(curve.value(0.25f), 0.25f, 1e-6f);
    RtInterpCurve* copy = curve.clone();
    EXPECT_FALSE(copy->isEmpty());
    EXPECT_NEAR(copy->value(0.75f), 0.75f, 1e-6f);
    delete copy;
}

TEST_F(RaMotionRetimerTest, EasedSectionFollowsTheCurve)
{
    // From rest to speed 2: the in-between frames lag behind the straight
    // line, the ends are copies of a and b.
    EXPECT_TRUE(retimer.retimeEased(2, 6, 5, out, nullptr, 0.0f, 2.0f, nullptr));
    ASSERT_EQ(out.frames.count, 10);
    const RtInterpFloatArrayCurve ease(RaEaseTable(2, 6, 5, 0.0f, 2.0f));
    EXPECT_EQ((*out.frames[1])[1], 2.0f);
    for (int i = 1; i <= 3; ++i) {
        const float expected = 2.0f + 4.0f * ease.value(float(i) / 4.0f);
        EXPECT_NEAR((*out.frames[1 + i])[1], expected, 1e-4f) << i;
        EXPECT_LT((*out.frames[1 + i])[1], 2.0f + float(i)) << i;
    }
    EXPECT_EQ((*out.frames[5])[1], 6.0f);
    EXPECT_EQ(out.frames[5]->id, 6);

    // A section of one frame has nothing to ease: every frame is a copy.
    RaMotion one;
    EXPECT_TRUE(retimer.retimeEased(4, 4, 4, one, nullptr, 1.0f, 1.0f, nullptr));
    expectLayout(one, shifted({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {6, 4}}, 4, 10, 7));
}

// A curve that gives whatever it is told to.
struct FixedCurve : RtInterpCurve {
    explicit FixedCurve(float v) : v(v) {}
    bool isEmpty() const override { return false; }
    float value(float) const override { return v; }
    RtInterpCurve* clone() const override { return new FixedCurve(v); }
    float v;
};

TEST_F(RaMotionRetimerTest, CurvesOutsideTheSection)
{
    // An empty curve counts as none: the straight line.
    const RtInterpFloatArrayCurve empty;
    EXPECT_TRUE(retimer.retime(3, 5, 5, out, &empty, nullptr, nullptr));
    expectLayout(out, shifted({{1, 1}, {2, 2}, {3, 3}, {4, 3.5f}, {5, 4}, {6, 4.5f}}, 5, 10, 7));

    // Positions before the first frame, past the last or not a number at
    // all take the nearest frame there is.
    struct Case {
        float value;
        float position;
    };
    for (const Case& c : {Case{-10.0f, 1}, Case{10.0f, 10}, Case{1e30f, 10}, Case{-1e30f, 1},
                          Case{NAN, 1}}) {
        SCOPED_TRACE(c.value);
        RaMotion m;
        const FixedCurve curve(c.value);
        EXPECT_TRUE(retimer.retime(3, 5, 3, m, &curve, nullptr, nullptr));
        ASSERT_EQ(m.frames.count, 10);
        EXPECT_EQ(m.frames[3]->id, 4);
        EXPECT_NEAR((*m.frames[3])[1], c.position, 1e-5f);
    }
}

TEST_F(RaMotionRetimerTest, InBetweensTurnTheMappedBodyTheShortWay)
{
    // Variables 1 to 3 turn body 2 about X, Y and Z: Z from 0 to just
    // short of a full turn comes back through 0, not through a half turn.
    RaUnlockedBodyMap map;
    map.bodyId = 2;
    map.appendTransform(RaDofRX, 3);
    map.appendTransform(RaDofRY, 4);
    map.appendTransform(RaDofRZ, 5);
    mapping.addBodyMap(map);
    source.clear();
    for (int id = 1; id <= 2; ++id) {
        RaFrame f(id, 5);
        f[4] = id == 1 ? 0.0f : 2 * kPi - 0.2f;
        source.appendFrame(f);
    }
    EXPECT_TRUE(retimer.retime(1, 2, 3, out, nullptr, nullptr, nullptr));
    ASSERT_EQ(out.frames.count, 3);
    RtRotMatrix R;
    RaBodyRotationMatrix(R, *out.frames[1], RaBodyMapRef(mapping.bodyMap(2)));
    RtRotMatrix expected;
    expected.preRotateZ(-0.1f);
    EXPECT_TRUE(R.equals(expected));
}

TEST_F(RaMotionRetimerTest, SourceFacts)
{
    EXPECT_EQ(retimer.firstFrameId(), 1);
    EXPECT_EQ(retimer.lastFrameId(), 10);
    EXPECT_EQ(retimer.frameIdAfter(4), 5);
    EXPECT_EQ(retimer.frameIdAfter(10), -1);

    EXPECT_EQ(retimer.frameRate, -1.0f);
    retimer.updateFrameRate();   // no FRAME_RATE: the field keeps its value
    EXPECT_EQ(retimer.frameRate, -1.0f);
    source.setFrameRate(30.0f);
    retimer.updateFrameRate();
    EXPECT_EQ(retimer.frameRate, 30.0f);
    source.clearFrameRate();
    retimer.updateFrameRate();
    EXPECT_EQ(retimer.frameRate, 30.0f);

    RaMotion empty;
    retimer.source = &empty;
    EXPECT_EQ(retimer.firstFrameId(), -1);
    EXPECT_EQ(retimer.lastFrameId(), -1);
    EXPECT_EQ(retimer.frameIdAfter(0), -1);
    retimer.source = nullptr;
    EXPECT_EQ(retimer.firstFrameId(), -1);
    EXPECT_EQ(retimer.frameIdAfter(0), -1);
    retimer.updateFrameRate();
    EXPECT_EQ(retimer.frameRate, -1.0f);
}

TEST_F(RaMotionRetimerTest, BodyWorldMatrix)
{
    // Body 1 under the root, moved along X by variable 1 (10 x the frame id).
    RaModel model;
    model.addReferenceBody();
    RtCoordSystem rest;
    rest.setTranslation(1, 2, 3);
    rest.preRotateZ(0.5f);
    model.addBody(1, 0, "Hip", rest);
    RaUnlockedBodyMap map;
    map.bodyId = 1;
    map.appendTransform(RaDofTX, 1);
    mapping.addBodyMap(map);

    RtCoordSystem M(7.0f);
    EXPECT_FALSE(retimer.bodyWorldMatrix(M, 1, 2));   // no model
    EXPECT_EQ(M, RtCoordSystem());
    retimer.model = &model;
    for (int index : {-1, 2, 99}) {
        M = RtCoordSystem(7.0f);
        EXPECT_FALSE(retimer.bodyWorldMatrix(M, index, 2)) << index;
        EXPECT_EQ(M, RtCoordSystem());
    }

    EXPECT_TRUE(retimer.bodyWorldMatrix(M, 1, 2));
    RtCoordSystem expected;
    RaBodyWorldMatrix(expected, *source.findFrame(2), mapping, *model.bodies[1]);
    EXPECT_EQ(M, expected);
    EXPECT_NE(M, rest);

    // A frame id the source lacks: the identity.
    M = RtCoordSystem(7.0f);
    EXPECT_TRUE(retimer.bodyWorldMatrix(M, 1, 42));
    EXPECT_EQ(M, RtCoordSystem());

    // Without a mapping or a source: the rest pose.
    retimer.setMapping(nullptr);
    EXPECT_TRUE(retimer.bodyWorldMatrix(M, 1, 2));
    EXPECT_EQ(M, rest);
    retimer.setMapping(&mapping);
    retimer.source = nullptr;
    EXPECT_TRUE(retimer.bodyWorldMatrix(M, 1, 2));
    EXPECT_EQ(M, rest);
}

} // namespace
