/*
 * Checks vertex records as text, the effect lists that vertices carry, and the functions that work
 * on whole vertex arrays. The text tests feed a record through the reader, inspect the effects it
 * built and, in the round trips, compare the written text with the input. Problems are reported as
 * messages in RtGlobalStatus, seen through chain(), so loops over several records clear it before
 * each one. Effects created with new are handed to a vertex; an effect taken out again is deleted
 * by the test. Small stack effects serve where the list must not keep the pointer.
 */
#include "model/RaVertex.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using RaTest::readText;

class RaVertexTest : public RaTest::StatusTest {};

// Fixed notation with six decimals is how the expected records spell their numbers, 0.5 as
// 0.500000 for instance, so results can be compared as whole strings.
std::string writtenFixed(const RaVertex& v)
{
    std::ostringstream os;
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.precision(6);
    v.write(os);
    return os.str();
}

// Gives null when effect i is of another kind. The index is not checked here, so callers look at
// effects.count first.
RaVertexFlex2Effect* flex2At(const RaVertex& v, int i)
{
    return dynamic_cast<RaVertexFlex2Effect*>(v.effects[i]);
}

TEST_F(RaVertexTest, Flex2LineReadsAndWritesBack)
{
    // After the coordinates comes one effect: type 3, weight 0.5, body 7. The -1 ends the effect
    // list.
    const std::string line = "1.000000   2.000000   3.000000   3 0.500000 7 -1\n";
    RaVertex v;
    // readText returns what the reader left in the stream. The reader stops right after the -1, so
    // the newline remains.
    EXPECT_EQ(readText(v, line), "\n");
    EXPECT_TRUE(chain().empty());
    // Exact comparison works because 1, 3 and 0.5 have exact float values.
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.z, 3.0f);
    ASSERT_EQ(v.effects.count, 1);
    ASSERT_NE(flex2At(v, 0), nullptr);
    EXPECT_EQ(flex2At(v, 0)->weight, 0.5f);
    EXPECT_EQ(flex2At(v, 0)->bodyId, 7);
    EXPECT_EQ(writtenFixed(v), line);
}

TEST_F(RaVertexTest, EveryEffectReadsAndWritesBack)
{
    // The leading number selects the effect: 0 bulge with nine values, 1 morph with six, 2 flex
    // with a weight, 3 flex2 with a weight and a body. A line break and a space follow bulge and
    // morph, while flex and flex2 stay on the line. The spacing matters because the written text
    // is compared character by character.
    const std::string line = "0.500000   -1.000000   2.000000   "
                             "0 1.000000   2.000000   3.000000   4.000000   5.000000   6.000000   0.250000   8   "
                             "0.125000\n "
                             "1 0.100000   0.200000   0.300000   4   0.500000   0.600000\n "
                             "2 0.750000 "
                             "3 0.250000 4 "
                             "3 0.125000 5 -1\n";
    RaVertex v;
    readText(v, line);
    EXPECT_TRUE(chain().empty());
    // The two flex2 entries name different bodies, 4 and 5, so they stay separate and all five
    // effects remain.
    ASSERT_EQ(v.effects.count, 5);
    EXPECT_EQ(v.effects[0]->kind, Ra_VertexEffect::Bulge);
    EXPECT_EQ(v.effects[1]->kind, Ra_VertexEffect::Morph);
    EXPECT_EQ(v.effects[2]->kind, Ra_VertexEffect::Flex);
    const RaVertexBulgeEffect* b = dynamic_cast<RaVertexBulgeEffect*>(v.effects[0]);
    EXPECT_EQ(b->bcZ, 6.0f);
    EXPECT_EQ(b->vn, 8);
    const RaVertexMorphL1V2Effect* m = dynamic_cast<RaVertexMorphL1V2Effect*>(v.effects[1]);
    EXPECT_EQ(m->vn, 4);
    EXPECT_EQ(m->uv, 0.6f);
    EXPECT_EQ(writtenFixed(v), line);
    for (int i = 0; i < v.effects.count; ++i)
        EXPECT_EQ(v.effects[i]->signature, Ra_VertexEffect::Signature);
}

TEST_F(RaVertexTest, FlexEntriesMerge)
{
    // merged counts the entries folded into an earlier effect. In the last case five entries leave
    // three effects: body 4 gets 0.25 + 0.25 = 0.5, body 5 keeps 0.5, the flex weights add up to
    // 0.5 + 0.25 = 0.75, and merged is 2.
    struct Case {
        const char* text;
        std::vector<std::pair<int, float>> flex2;  // (body, weight)
        float flex;                                // -1: none
        int merged;
    } cases[] = {
        {"0 0 0 2 0.25 2 0.5 -1", {}, 0.75f, 1},
        {"0 0 0 3 0.25 4 3 0.5 5 -1", {{4, 0.25f}, {5, 0.5f}}, -1, 0},
        {"0 0 0 3 0.25 4 3 0.5 4 -1", {{4, 0.75f}}, -1, 1},
        {"0 0 0 3 0.25 4 2 0.5 3 0.5 5 3 0.25 4 2 0.25 -1", {{4, 0.5f}, {5, 0.5f}}, 0.75f, 2},
    };
    for (const Case& c : cases) {
        // Messages left by one case would otherwise be counted against the next.
        RtGlobalStatus.clear();
        RaVertex v;
        int merged = 0;
        std::istringstream in(c.text);
        v.read(in, &merged);
        EXPECT_TRUE(chain().empty()) << c.text;
        EXPECT_EQ(merged, c.merged) << c.text;
        // The pairs are collected in list order, so the comparison also checks that a merged
        // effect keeps the place of its first entry.
        std::vector<std::pair<int, float>> flex2;
        // No weight in the table is negative, so -1 still standing after the loop means that no
        // flex effect was found.
        float flex = -1;
        for (int i = 0; i < v.effects.count; ++i) {
            if (RaVertexFlex2Effect* f = flex2At(v, i))
                flex2.push_back({f->bodyId, f->weight});
            else if (RaVertexFlexEffect* f = dynamic_cast<RaVertexFlexEffect*>(v.effects[i]))
                flex = f->weight;
        }
        EXPECT_EQ(flex2, c.flex2) << c.text;
        EXPECT_EQ(flex, c.flex) << c.text;
    }
}

// Many flex2 entries of many bodies on one vertex: the index that replaces
// the scan per entry keeps the first effect of each body.
TEST_F(RaVertexTest, ManyFlex2EntriesMergeByBody)
{
    std::ostringstream text;
    text << "0 0 0";
    // The rounds are the outer loop, so entries of one body lie 100 apart. Of the 300 entries the
    // first 100 create effects and the other 200 merge, which gives each body 3 x 0.125 = 0.375,
    // exact in a float.
    for (int round = 0; round < 3; ++round)
        for (int body = 0; body < 100; ++body)
            text << " 3 0.125 " << body;
    text << " -1";
    RaVertex v;
    int merged = 0;
    std::istringstream in(text.str());
    v.read(in, &merged);
    EXPECT_TRUE(chain().empty());
    // An assertion that ends the test, since the loop below indexes 100 effects.
    ASSERT_EQ(v.effects.count, 100);
    EXPECT_EQ(merged, 200);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(flex2At(v, i)->bodyId, i);
        EXPECT_EQ(flex2At(v, i)->weight, 0.375f);
    }
}

TEST_F(RaVertexTest, ReaderMessages)
{
    // Messages are listed from the inside out: first the group of values that could not be read,
    // then the effect it belongs to. effects counts what was complete before the failure, so "2
    // 0.5 -2" keeps its flex effect although -2 is refused as a type; only -1 ends the list.
    struct Case {
        const char* text;
        std::vector<std::string> messages;
        int effects;
    } cases[] = {
        {"1 2", {"Unable to read x,y and z."}, 0},
        {"1 2 3", {"Unable to read effect type."}, 0},
        {"1 2 3 7 0 0 0 -1", {"Unknown vertex effect type - 7."}, 0},
        {"1 2 3 2 0.5 -2", {"Unknown vertex effect type - -2."}, 1},
        {"1 2 3 0 1 2", {"Unable to read bo x,y,z coords for bulge effect.", "Unable to read bulge effect."}, 0},
        {"1 2 3 0 1 2 3 4 5", {"Unable to read bc x,y,z coords for bulge effect.", "Unable to read bulge effect."},
         0},
        {"1 2 3 0 1 2 3 4 5 6 1 x",
         {"Unable to read br, vn and fv for bulge effect.", "Unable to read bulge effect."},
         0},
        {"1 2 3 1 1 2", {"Unable to read op x,y,z coords for morph effect.", "Unable to read morph effect."}, 0},
        {"1 2 3 1 1 2 3 4.5", {"Unable to read vn, lv and uv for morph effect.", "Unable to read morph effect."}, 0},
        {"1 2 3 2 x", {"Unable to read weight for morph effect.", "Unable to read flex effect."}, 0},
        {"1 2 3 3 x", {"Unable to read weight for flex2 effect.", "Unable to read flex2 effect."}, 0},
        {"1 2 3 2 0.5 3 0.5 y",
         {"Unable to read body ID for flex2 effect.", "Unable to read flex2 effect."},
         1},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RaVertex v;
        readText(v, c.text);
        EXPECT_EQ(chain(), c.messages) << c.text;
        EXPECT_EQ(v.effects.count, c.effects) << c.text;
    }
    // The rest of a vertex with an unknown effect is not read.
    RtGlobalStatus.clear();
    RaVertex v;
    EXPECT_EQ(readText(v, "1 2 3 7 0 0 0 -1"), " 0 0 0 -1");
}

TEST_F(RaVertexTest, BlendEffectIsLeftOutOfTheRecord)
{
    RaVertex v(RtPoint(1, 2, 3));
    v.addEffect(new RaVertexFlexEffect(0.5f));
    v.addEffect(new RaVertexBlendEffect(1, 0, 0, "faces", "smile"));
    v.addEffect(new RaVertexFlex2Effect(0.25f, 4));
    // Capturing has to start before the write, because the writer prints its note about the blend
    // effect to stdout and not to the status chain.
    testing::internal::CaptureStdout();
    const std::string text = writtenFixed(v);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown effect type\n");
    // Neither a type number nor data appears for the blend effect. The flex2 entry after it is
    // still written and the record is closed with -1, so it can be read back with two of the three
    // effects.
    EXPECT_EQ(text, "1.000000   2.000000   3.000000   2 0.500000 3 0.250000 4 -1\n");
    EXPECT_TRUE(chain().empty());
    RaVertex back;
    readText(back, text);
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(back.effects.count, 2);
}

TEST_F(RaVertexTest, WriterFailures)
{
    // The vertex has coordinates and two effects with several values each, so a write can fail in
    // the coordinates as well as inside an effect. The message list is compared as a whole, so its
    // order counts too.
    RaVertex v(RtPoint(1, 2, 3));
    v.addEffect(new RaVertexMorphL1V2Effect);
    v.addEffect(new RaVertexBulgeEffect);
    EXPECT_EQ(RaTest::writeFailures(v), (std::vector<std::string>{"Unable to write x,y and z.",
                                                                  "Unable to write morph effect data.",
                                                                  "Unable to write effect.",
                                                                  "Unable to write effect data."}));
}

TEST_F(RaVertexTest, EffectListOperations)
{
    RaVertex v;
    Ra_VertexEffect* a = new RaVertexFlex2Effect(0.75f, 1);
    Ra_VertexEffect* b = new RaVertexFlexEffect(0.5f);
    Ra_VertexEffect* c = new RaVertexFlex2Effect(0.75f, 2);
    v.addEffect(a);
    // True means that the vertex took the pointer. False means that the weight was added to an
    // effect already there and the argument stays with the caller, which is why the merging calls
    // can pass stack objects.
    EXPECT_TRUE(v.addFlexEffect(b));
    RaVertexFlexEffect more(0.25f);
    EXPECT_FALSE(v.addFlexEffect(&more));
    EXPECT_EQ(static_cast<RaVertexFlexEffect*>(b)->weight, 0.75f);
    EXPECT_TRUE(v.addFlex2Effect(c));
    // Body 1 already belongs to a, so the weights add up to 0.75 + 0.125 = 0.875 and no effect is
    // added.
    RaVertexFlex2Effect sameBody(0.125f, 1);
    EXPECT_FALSE(v.addFlex2Effect(&sameBody));
    EXPECT_EQ(static_cast<RaVertexFlex2Effect*>(a)->weight, 0.875f);
    EXPECT_TRUE(v.hasDistinctFlex2Bodies());

    // The list starts with body 2. Collecting appends body 1 from a but does not repeat the 2 from
    // c, so the length is 2.
    RtList<int> ids;
    ids.append(2);
    v.collectFlex2BodyIds(ids);
    EXPECT_EQ(ids.length(), 2);
    EXPECT_EQ(*ids.at(1), 1);
    ids.deleteAll();

    // The flex2 weights now sum to 1.5, and each becomes 0.75 / 1.5 = 0.5. The flex weight of b,
    // also 0.75, takes no part; with it the sum would be 2.25.
    static_cast<RaVertexFlex2Effect*>(a)->weight = 0.75f;
    v.normalizeFlex2Weights();
    EXPECT_FLOAT_EQ(static_cast<RaVertexFlex2Effect*>(a)->weight, 0.5f);
    EXPECT_FLOAT_EQ(static_cast<RaVertexFlex2Effect*>(c)->weight, 0.5f);
    static_cast<RaVertexFlex2Effect*>(a)->weight = 0.25f;
    v.normalizeFlex2Weights();  // 0.25 + 0.5: nothing changes
    EXPECT_EQ(static_cast<RaVertexFlex2Effect*>(a)->weight, 0.25f);

    // Afterwards a and c both name body 2. Replacing an id does not merge the effects, hence the
    // bodies are no longer distinct.
    v.replaceFlex2BodyId(1, 2);
    EXPECT_FALSE(v.hasDistinctFlex2Bodies());

    // The last effect takes the place of the removed one.
    v.removeEffect(a);
    ASSERT_EQ(v.effects.count, 2);
    EXPECT_EQ(v.effects[0], c);
    EXPECT_EQ(v.effects[1], b);
    // removeEffect only unlinks the effect, so the pointer is still valid and has to be deleted
    // here.
    delete a;
    RaVertexFlexEffect stranger;
    // An effect that is not in the list leaves the list as it was.
    v.removeEffect(&stranger);
    EXPECT_EQ(v.effects.count, 2);

    // Copies clone; assignment replaces.
    RaVertex copy(v);
    ASSERT_EQ(copy.effects.count, 2);
    EXPECT_NE(copy.effects[0], v.effects[0]);
    EXPECT_EQ(copy.effects[0]->kind, Ra_VertexEffect::Flex2);
    RaVertex other;
    // Gives the target an effect of its own, so that a count of 2 after the assignment shows
    // replacement; appending would give 3.
    other.addEffect(new RaVertexFlexEffect(1));
    other = v;
    EXPECT_EQ(other.effects.count, 2);
    const RaVertex& sameOther = other;
    // Self-assignment must keep both effects, which an assignment that emptied its target before
    // copying would lose.
    other = sameOther;
    EXPECT_EQ(other.effects.count, 2);
    other.clear();
    EXPECT_EQ(other.effects.count, 0);
    EXPECT_EQ(other.x, 0.0f);
}

TEST_F(RaVertexTest, Transform)
{
    RtCoordSystem m;
    // Rotation of 90 degrees about z, then a translation (1, 2, 3).
    m.m[0] = 0, m.m[1] = 1, m.m[4] = -1, m.m[5] = 0;
    m.m[12] = 1, m.m[13] = 2, m.m[14] = 3;
    m.m[15] = 2;  // no division by w
    RaVertex v(RtPoint(1, 0, 5));
    // Points are row vectors, with the translation in elements 12 to 14. From (1, 0, 5), x becomes
    // 0 + 1 = 1, y becomes 1 + 2 = 3 and z becomes 5 + 3 = 8. Dividing by the 2 in element 15
    // would give 0.5, 1.5 and 4.
    v.transform(m);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 3.0f);
    EXPECT_EQ(v.z, 8.0f);
}

std::vector<float> xs(const RtArray<RaVertex>& v)
{
    std::vector<float> out;
    for (int i = 0; i < v.count; ++i)
        out.push_back(v[i].x);
    return out;
}

TEST_F(RaVertexTest, RemoveDuplicateVertices)
{
    // The cases treat the array as a closed ring: a vertex equal to its neighbour goes, and so
    // does a last one equal to the first, as in {1, 2, 1}. A single vertex is removed as well and
    // leaves the array empty. NaN is unequal even to itself, so both NaN vertices stay.
    struct Case {
        std::vector<float> in;
        std::vector<float> out;
        bool removed;
    } cases[] = {
        {{1, 1, 1, 2}, {1, 2}, true},
        {{1, 2, 1}, {1, 2}, true},
        {{1, 2, 3}, {1, 2, 3}, false},
        {{1, 2, 2, 3, 1}, {1, 2, 3}, true},
        {{5}, {}, true},
        {{}, {}, false},
        {{NAN, NAN}, {NAN, NAN}, false},
    };
    for (const Case& c : cases) {
        RtDArray<RaVertex> v;
        RtDArray<RaTextureCoords> tc;
        for (size_t i = 0; i < c.in.size(); ++i) {
            RaVertex x(RtPoint(c.in[i], 0, 0));
            // The flex weight and the s coordinate both record the original index.
            x.addEffect(new RaVertexFlexEffect(float(i)));
            v.append(x);
            tc.append(RaTextureCoords(float(i), 0));
        }
        EXPECT_EQ(RaRemoveDuplicateVertices(v, &tc), c.removed);
        const std::vector<float> got = xs(v);
        ASSERT_EQ(got.size(), c.out.size());
        // A pair of NaNs has to be accepted explicitly, since == is false for them.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == c.out[i] || (std::isnan(got[i]) && std::isnan(c.out[i])));
        ASSERT_EQ(tc.count, v.count);
    }
    // Each survivor keeps its own effects and texture coordinates.
    RtDArray<RaVertex> v;
    RtDArray<RaTextureCoords> tc;
    // Index 2 repeats index 1 and is dropped. The survivors come from indexes 0, 1 and 3, so the
    // last one carries weight 3 and s = 3, and s = 1 in the middle shows that the first of an
    // equal pair is kept.
    const float in[] = {1, 2, 2, 3};
    for (int i = 0; i < 4; ++i) {
        RaVertex x(RtPoint(in[i], 0, 0));
        x.addEffect(new RaVertexFlexEffect(float(i)));
        v.append(x);
        tc.append(RaTextureCoords(float(i), 0));
    }
    EXPECT_TRUE(RaRemoveDuplicateVertices(v, &tc));
    ASSERT_EQ(v.count, 3);
    EXPECT_EQ(static_cast<RaVertexFlexEffect*>(v[2].effects[0])->weight, 3.0f);
    EXPECT_EQ(tc[1].s, 1.0f);
    EXPECT_EQ(tc[2].s, 3.0f);
    // The texture coordinates are optional. With the duplicates already gone, a second call
    // reports false.
    EXPECT_TRUE(RaRemoveDuplicateVertices(v, nullptr) == false);
}

TEST_F(RaVertexTest, ArrayNormalAndReverse)
{
    RtDArray<RaVertex> v;
    // Counter-clockwise as seen from +z, which gives a normal of +1 in z; the reversed order gives
    // -1.
    const RtPoint square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (const RtPoint& p : square)
        v.append(RaVertex(p));
    // Only the first corner has an effect. After the reversal it must be found at index 3 together
    // with its position (0, 0, 0), while (0, 1, 0) comes first without any.
    v[0].addEffect(new RaVertexFlexEffect(1));
    RtPoint n = RaVertexArrayNormal(v);
    EXPECT_EQ(n.z, 1.0f);
    RaReverseVertexOrder(v);
    EXPECT_EQ(RaVertexArrayNormal(v).z, -1.0f);
    EXPECT_EQ(v[3].x, 0.0f);
    EXPECT_EQ(v[3].effects.count, 1);
    EXPECT_EQ(v[0].effects.count, 0);
    EXPECT_EQ(v[0].y, 1.0f);
}

}  // namespace
