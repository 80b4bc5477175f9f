/*
 * Covers the vertex of the drawable body from its creation out of a model vertex to its export
 * back into one. Effects on both sides are turned into Fx values, so that whole lists can be
 * compared in order and printed when they differ. In between come welding by position, editing of
 * the effect list, the flex weights by body, and the vector helpers for normals and frames.
 * Weights are mostly binary fractions such as 0.25 and 0.0625, whose sums are exact and can be
 * compared with ==.
 */
#include "animgraphics/RagVertex.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "animgraphics/RagSliderGroup.h"
#include "base/RtRedBlackTree.h"
#include "model/RaMDBody.h"
#include "animgraphics/tests/RagModelDataTestSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An effect in a comparable form: kind, the numbers it carries, and for
// blend effects the group's name ("-" for none).
struct Fx {
    int kind;
    std::vector<float> values;
    std::string group;

    // Two NaNs in the same place count as equal here, though == says otherwise; without that the
    // case with a NaN weight could never match its expectation. The sizes are compared first, so
    // the loop stays within both lists.
    bool operator==(const Fx& o) const
    {
        if (kind != o.kind || group != o.group || values.size() != o.values.size())
            return false;
        for (size_t i = 0; i < values.size(); ++i)
            if (!(values[i] == o.values[i]) && !(std::isnan(values[i]) && std::isnan(o.values[i])))
                return false;
        return true;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Fx;
// failures then show readable effects instead of raw bytes.
void PrintTo(const Fx& f, std::ostream* os)
{
    *os << "{kind " << f.kind << ":";
    for (float v : f.values)
        *os << " " << v;
    if (!f.group.empty())
        *os << " group " << f.group;
    *os << "}";
}

Fx flex(float w) { return {Ra_VertexEffect::Flex, {w}, ""}; }
// The body id travels as a float among the values, which is exact for the small ids used here.
Fx flex2(float w, int body) { return {Ra_VertexEffect::Flex2, {w, float(body)}, ""}; }

std::vector<Fx> effectsOf(const RagVertex& v)
{
    std::vector<Fx> out;
    for (int i = 0; i < v.effects.count; ++i) {
        const Rag_VertexEffect* e = v.effects[i];
        EXPECT_EQ(e->signature, Ra_VertexEffect::Signature);
        // The kind alone chooses the static_cast, so an effect whose kind did not fit its class
        // would be read as the wrong type.
        switch (e->kind) {
        case Ra_VertexEffect::Morph: {
            auto m = static_cast<const RagVertexMorphL1V2Effect*>(e);
            out.push_back({e->kind, {m->opX, m->opY, m->opZ, m->vn, m->lv, m->uv}, ""});
            break;
        }
        case Ra_VertexEffect::Bulge: {
            auto b = static_cast<const RagVertexBulgeEffect*>(e);
            out.push_back({e->kind, {b->boX, b->boY, b->boZ, b->bcX, b->bcY, b->bcZ, b->br, b->vn, b->fv}, ""});
            break;
        }
        case Ra_VertexEffect::Flex:
            out.push_back(flex(static_cast<const RagVertexFlexEffect*>(e)->weight));
            break;
        case Ra_VertexEffect::Flex2: {
            auto f = static_cast<const RagVertexFlex2Effect*>(e);
            out.push_back(flex2(f->weight, f->bodyId));
            break;
        }
        case Ra_VertexEffect::Blend: {
            auto b = static_cast<const RagVertexBlendEffect*>(e);
            // The slider index is the fourth value, and a null group becomes "-", so an unresolved
            // blend reads {x, y, z, -1} "-".
            out.push_back({e->kind, {b->dx, b->dy, b->dz, float(b->sliderIndex)},
                           b->group ? b->group->name.c_str() : "-"});
            break;
        }
        default:
            // Fails the test but goes on, so the rest of the list is still collected.
            ADD_FAILURE() << "kind " << e->kind;
        }
    }
    return out;
}

// Model effects in the same form; blend effects carry group and slider names.
std::vector<Fx> effectsOf(const RaVertex& v)
{
    std::vector<Fx> out;
    for (int i = 0; i < v.effects.count; ++i) {
        // Here the class decides, not the kind. Morph and bulge have no branch, so one that
        // slipped into an exported vertex would be reported as a failure.
        const Ra_VertexEffect* e = v.effects[i];
        if (auto f = dynamic_cast<const RaVertexFlexEffect*>(e))
            out.push_back(flex(f->weight));
        else if (auto f2 = dynamic_cast<const RaVertexFlex2Effect*>(e))
            out.push_back(flex2(f2->weight, f2->bodyId));
        else if (auto b = dynamic_cast<const RaVertexBlendEffect*>(e))
            out.push_back({e->kind, {b->x, b->y, b->z},
                           std::string(b->sliderGroup.c_str()) + "/" + b->sliderName.c_str()});
        else
            ADD_FAILURE() << "kind " << e->kind;
    }
    return out;
}

using RagTest::modelGroup;

// Sliders are numbered in the order given: jaw is 0 and brow 1 in face, grip is 0 in hands. The
// list points at this object's own members, so a copy would still refer to the groups of the
// original.
class Groups
{
public:
    Groups() : face(modelGroup("face", {"jaw", "brow"})), hands(modelGroup("hands", {"grip"}))
    {
        list.append(&face);
        list.append(&hands);
    }
    RagSliderGroup face;
    RagSliderGroup hands;
    RtDArray<RagSliderGroup*> list;
};

// An effect kind the drawable side does not know.
class StrangeEffect : public Ra_VertexEffect {
public:
    // Kind 7 has no case in effectsOf, so if the conversion let it through, that would fail as
    // well.
    StrangeEffect() : Ra_VertexEffect(7) {}
    void read(std::istream&) override {}
    void write(std::ostream&) const override {}
    Ra_VertexEffect* clone() const override { return new StrangeEffect(*this); }
};

// Hands the effects on without deleting them, so each pointer may go into one vertex only.
RaVertex modelVertex(float x, float y, float z, const std::vector<Ra_VertexEffect*>& effects)
{
    RaVertex v(RtPoint(x, y, z));
    for (Ra_VertexEffect* e : effects)
        v.addEffect(e);
    return v;
}

// ---------------------------------------------------------------------------

TEST(RagVertex, ConvertsModelEffectsInOrder)
{
    Groups groups;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto morph = [] {
        auto m = new RaVertexMorphL1V2Effect;
        // Every field has a different number, so two fields mixed up in the conversion would show.
        m->opX = 1, m->opY = 2, m->opZ = 3, m->vn = 4, m->lv = 5, m->uv = 6;
        return m;
    };
    auto bulge = [] {
        auto b = new RaVertexBulgeEffect;
        b->boX = 1, b->boY = 2, b->boZ = 3, b->bcX = 4, b->bcY = 5, b->bcZ = 6, b->br = 7, b->vn = 8, b->fv = 9;
        return b;
    };
    const Fx morphFx{Ra_VertexEffect::Morph, {1, 2, 3, 4, 5, 6}, ""};
    const Fx bulgeFx{Ra_VertexEffect::Bulge, {1, 2, 3, 4, 5, 6, 7, 8, 9}, ""};
    struct Case {
        const char* what;
        // Raw pointers that modelVertex passes on in the loop below; a case can therefore be run
        // just once.
        std::vector<Ra_VertexEffect*> model;
        std::vector<Fx> expected;
        std::string printed;
    };
    std::vector<Case> cases;
    // Only a weight of exactly 0 drops a flex effect. The next case keeps a negative weight and
    // NaN, so a test for a positive weight would be wrong.
    cases.push_back({"weightless flex and flex2", {new RaVertexFlexEffect(0), new RaVertexFlex2Effect(0, 3)}, {}, ""});
    cases.push_back({"flex kinds with weights, NaN counts",
                     {new RaVertexFlex2Effect(0.5f, 3), new RaVertexFlexEffect(nan), new RaVertexFlexEffect(-0.25f)},
                     {flex2(0.5f, 3), flex(nan), flex(-0.25f)},
                     ""});
    // Bulge comes before morph on both sides: the order is the model's and is not sorted by kind.
    cases.push_back({"morph and bulge carried", {bulge(), morph()}, {bulgeFx, morphFx}, ""});
    cases.push_back({"blend finds group and slider",
                     {new RaVertexBlendEffect(1, 2, 3, "hands", "grip"), new RaVertexBlendEffect(4, 5, 6, "face", "brow")},
                     {{Ra_VertexEffect::Blend, {1, 2, 3, 0}, "hands"}, {Ra_VertexEffect::Blend, {4, 5, 6, 1}, "face"}},
                     ""});
    // "grip" does exist, but in hands. The search stays inside the named group, so the index is -1
    // while the group is kept.
    cases.push_back({"blend of a missing slider keeps its group",
                     {new RaVertexBlendEffect(1, 2, 3, "face", "grip")},
                     {{Ra_VertexEffect::Blend, {1, 2, 3, -1}, "face"}},
                     ""});
    // "jaw" exists in face, yet with no group "legs" there is neither a group nor an index.
    cases.push_back({"blend of a missing group has none",
                     {new RaVertexBlendEffect(1, 2, 3, "legs", "jaw")},
                     {{Ra_VertexEffect::Blend, {1, 2, 3, -1}, "-"}},
                     ""});
    cases.push_back({"unknown kind skipped with a message",
                     {new RaVertexFlexEffect(0.5f), new StrangeEffect, morph()},
                     {flex(0.5f), morphFx},
                     "Unknown vertex effect\n"});

    for (Case& c : cases) {
        RaVertex model = modelVertex(1, 2, 3, c.model);
        ::testing::internal::CaptureStdout();
        // Only the conversion runs between the start and the end of the capture, so the text
        // compared is its output alone.
        RagVertex v(model, groups.list);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed) << c.what;
        EXPECT_EQ(v.x, 1);
        EXPECT_EQ(v.y, 2);
        EXPECT_EQ(v.z, 3);
        EXPECT_EQ(v.signature, RagVertex::Signature);
        EXPECT_EQ(v.normal.x + v.normal.y + v.normal.z, 0);
        EXPECT_EQ(effectsOf(v), c.expected) << c.what;
        EXPECT_EQ(v.hasEffects(), !c.expected.empty());
        EXPECT_TRUE(v.isValid());
    }
}

TEST(RagVertex, CopiedEffectsAreIndependentOfTheirOriginal)
{
    RagVertexFlex2Effect original(0.5f, 4);
    std::unique_ptr<Ra_VertexEffect> copy(original.clone());
    // Changed after cloning: the copy must still say 0.5, and the dynamic_cast shows that it kept
    // its class.
    original.weight = 0.25f;
    auto f = dynamic_cast<RagVertexFlex2Effect*>(copy.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->weight, 0.5f);
    EXPECT_EQ(f->bodyId, 4);
    EXPECT_EQ(f->signature, Ra_VertexEffect::Signature);
}

int comparePool(const void* key, const void* item)
{
    // The tree passes void pointers, and casting them back is right only because RagVertex
    // pointers, not pointers to a base, were put in.
    return RagCompareVertexPositions(static_cast<const RagVertex*>(key), static_cast<const RagVertex*>(item));
}

TEST(RagVertex, EqualPositionsWeldToTheFirstVertex)
{
    RtDArray<RagSliderGroup*> noGroups;
    RaVertex models[] = {
        modelVertex(1, 2, 3, {new RaVertexFlexEffect(0.25f)}),
        modelVertex(1, 2, 3, {new RaVertexFlex2Effect(0.5f, 6)}),
        modelVertex(1.5f, 2, 3, {new RaVertexFlexEffect(0.75f)}),  // differs in x only
        modelVertex(1, 2, 3, {}),
    };
    RtRedBlackTree pool;
    std::vector<RagVertex*> used;
    std::vector<std::unique_ptr<RagVertex>> kept;
    for (const RaVertex& m : models) {
        RagVertex* fresh = new RagVertex(m, noGroups);
        // Returns the new vertex if its position was free, otherwise the one already there. In the
        // second case the new one is not in the tree and is deleted at once.
        RagVertex* found = static_cast<RagVertex*>(pool.findOrInsert(fresh, comparePool));
        if (found == fresh)
            kept.emplace_back(fresh);
        else
            delete fresh;
        used.push_back(found);
    }
    // Four models at two positions. The second and fourth fall onto the first, and the third
    // stands alone because its x is 1.5.
    ASSERT_EQ(pool.count, 2);
    EXPECT_EQ(used[0], used[1]);
    EXPECT_EQ(used[0], used[3]);
    EXPECT_NE(used[0], used[2]);
    // Welding does not merge: the flex2 of the second model is lost with its vertex, and the first
    // one's effects stay as they were.
    EXPECT_THAT(effectsOf(*used[0]), ElementsAre(flex(0.25f)));
    EXPECT_THAT(effectsOf(*used[2]), ElementsAre(flex(0.75f)));
}

TEST(RagVertex, ComparesZThenYThenX)
{
    // z decides before y and y before x: (5, 5, 1) comes before (0, 0, 2) although its x and y are
    // larger. -0.0 and 0 are equal, so such vertices would weld.
    const struct {
        RtPoint a, b;
        int order;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0},   {{5, 5, 1}, {0, 0, 2}, -1}, {{0, 0, 2}, {5, 5, 1}, 1},
        {{5, 1, 3}, {0, 2, 3}, -1},  {{0, 2, 3}, {5, 1, 3}, 1},  {{1, 2, 3}, {2, 2, 3}, -1},
        {{2, 2, 3}, {1, 2, 3}, 1},   {{-0.0f, 0, 0}, {0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        RagVertex a, b;
        // Assigns the position part only; the rest of the vertex stays as constructed.
        static_cast<RtPoint&>(a) = c.a;
        static_cast<RtPoint&>(b) = c.b;
        EXPECT_EQ(RagCompareVertexPositions(&a, &b), c.order)
            << c.a.x << " " << c.a.y << " " << c.a.z << " vs " << c.b.x << " " << c.b.y << " " << c.b.z;
    }
}

// ---------------------------------------------------------------------------

// flex 0.25, flex2 0.5 to 6, morph, flex2 0.125 to 9, flex2 0.0625 to 6
RagVertexMorphL1V2Effect* fillEffects(RagVertex& v)
{
    // Returned to the caller so that a test can name one listed effect; the vertex holds it like
    // the others.
    auto morph = new RagVertexMorphL1V2Effect;
    v.addEffect(new RagVertexFlexEffect(0.25f));
    v.addEffect(new RagVertexFlex2Effect(0.5f, 6));
    v.addEffect(morph);
    v.addEffect(new RagVertexFlex2Effect(0.125f, 9));
    v.addEffect(new RagVertexFlex2Effect(0.0625f, 6));
    return morph;
}

class RagVertexEffects : public ::testing::Test
{
protected:
    void SetUp() override { morph = fillEffects(v); }

    RagVertex v;
    RagVertexMorphL1V2Effect* morph = nullptr;
    const Fx morphFx{Ra_VertexEffect::Morph, {0, 0, 0, 0, 0, 0}, ""};
};

TEST_F(RagVertexEffects, RemoveEffectPutsTheLastInItsPlace)
{
    // The morph is third of five. The last effect, 0.0625 to body 6, moves into the gap and so
    // ends up ahead of the one to body 9.
    v.removeEffect(morph);
    EXPECT_THAT(effectsOf(v), ElementsAre(flex(0.25f), flex2(0.5f, 6), flex2(0.0625f, 6), flex2(0.125f, 9)));

    // Not listed: nothing happens, on an empty list as well.
    RagVertexFlexEffect stranger(1);
    // A stack object: it must not be found, let alone deleted.
    v.removeEffect(&stranger);
    EXPECT_EQ(v.effects.count, 4);
    RagVertex empty;
    empty.removeEffect(&stranger);
    EXPECT_EQ(empty.effects.count, 0);
}

TEST_F(RagVertexEffects, RemoveBodyEffects)
{
    // For body 6, index 1 is removed and the last effect, also to 6, takes its place. The same
    // index has to be looked at again, which removes that one too and brings in the effect to 9.
    // Moving on at once would leave 0.0625 to 6 behind.
    const struct {
        int body, parent;
        std::vector<Fx> left;
    } cases[] = {
        // A replacement is examined in its new place.
        {6, 2, {flex(0.25f), flex2(0.125f, 9), morphFx}},
        {9, 9, {flex2(0.0625f, 6), flex2(0.5f, 6), morphFx}},
        {3, 3, {flex2(0.0625f, 6), flex2(0.5f, 6), morphFx, flex2(0.125f, 9)}},
        {4, 2, {flex(0.25f), flex2(0.5f, 6), morphFx, flex2(0.125f, 9), flex2(0.0625f, 6)}},
    };
    for (const auto& c : cases) {
        RagVertex fresh;
        fillEffects(fresh);
        // A flex effect stands for the parent, so it goes as well when body and parent are the
        // same: with 9 and 9 both the flex and the flex2 to 9 disappear, while with 4 and 2
        // nothing matches.
        fresh.removeBodyEffects(c.body, c.parent);
        EXPECT_EQ(effectsOf(fresh), c.left) << c.body << " " << c.parent;
    }
}

TEST_F(RagVertexEffects, RemoveFlexEffectsKeepsTheOthersInOrder)
{
    // A blend first, and a flex last.
    Rag_VertexEffect* flex = v.effects[0];
    // Overwrites the slot directly. The old effect is not lost, because the next line adds it
    // again at the end, and the vertex still lists it once.
    v.effects[0] = new RagVertexBlendEffect(1, 2, 3);
    v.addEffect(flex);
    v.removeFlexEffects();
    EXPECT_THAT(effectsOf(v), ElementsAre(Fx{Ra_VertexEffect::Blend, {1, 2, 3, -1}, "-"}, morphFx));
}

TEST_F(RagVertexEffects, QueriesAndRemap)
{
    EXPECT_TRUE(v.hasEffect(morph));
    RagVertexFlexEffect stranger(1);
    EXPECT_FALSE(v.hasEffect(&stranger));
    // 0.25 + 0.5 + 0.125 + 0.0625: flex and flex2 both count, the morph does not.
    EXPECT_FLOAT_EQ(v.totalFlexWeight(), 0.9375f);
    // Two flex2 effects to body 6 are no duplicates; what counts is the same effect object listed
    // twice, as shown below.
    EXPECT_FALSE(v.hasDuplicateEffects());
    EXPECT_TRUE(v.isValid());

    v.remapFlex2Body(6, 11);
    // Both effects to 6 now go to 11, still as two entries in their old places.
    EXPECT_THAT(effectsOf(v), ElementsAre(flex(0.25f), flex2(0.5f, 11), morphFx, flex2(0.125f, 9), flex2(0.0625f, 11)));

    v.effects.append(morph);  // listed twice
    EXPECT_TRUE(v.hasDuplicateEffects());
    // Takes the second listing out again before the vertex is destroyed, so its list holds the
    // morph only once by then.
    v.effects.resize(v.effects.count - 1);

    morph->signature = 0;
    EXPECT_FALSE(v.isValid());
    // Restored so that the fixture tears down a vertex with valid effects.
    morph->signature = Ra_VertexEffect::Signature;
}

TEST(RagVertex, FlexEffectBlendsTowardsTheInverseOfTheFrame)
{
    // Rotation by 90 degrees about z, then translation (10, 0, 0).
    RtCoordSystem m;
    m.m[0] = 0, m.m[1] = 1, m.m[4] = -1, m.m[5] = 0;
    m.m[12] = 10;
    // At weight 1 the offset from the translation is d = (12, 3, 4) - (10, 0, 0) = (2, 3, 4). Its
    // dot products with the rows (0, 1, 0), (-1, 0, 0) and (0, 0, 1) are 3, -2 and 4. Weight 0.5
    // lands halfway between (12, 3, 4) and (3, -2, 4), at (7.5, 0.5, 4).
    const struct {
        float weight;
        RtPoint expected;
    } cases[] = {
        {0.0f, {12, 3, 4}},
        {1.0f, {3, -2, 4}},  // d = (2, 3, 4): (d.r0, d.r1, d.r2)
        {0.5f, {7.5f, 0.5f, 4}},
    };
    for (const auto& c : cases) {
        RagVertex v;
        v.addEffect(new RagVertexMorphL1V2Effect);  // does nothing
        v.addEffect(new RagVertexFlexEffect(c.weight));
        v.setPosition(RtPoint(12, 3, 4), m);
        EXPECT_FLOAT_EQ(v.x, c.expected.x) << c.weight;
        EXPECT_FLOAT_EQ(v.y, c.expected.y) << c.weight;
        EXPECT_FLOAT_EQ(v.z, c.expected.z) << c.weight;
    }
    // Two flex effects apply one after the other.
    RagVertex twice;
    // The second effect starts from the result of the first: (3, -2, 4) less (10, 0, 0) is (-7,
    // -2, 4), and the dot products give (-2, 7, 4). Adding up both weights against the original
    // position would not.
    twice.addEffect(new RagVertexFlexEffect(1));
    twice.addEffect(new RagVertexFlexEffect(1));
    twice.setPosition(RtPoint(12, 3, 4), m);
    EXPECT_FLOAT_EQ(twice.x, -2);
    EXPECT_FLOAT_EQ(twice.y, 7);
    EXPECT_FLOAT_EQ(twice.z, 4);
}

// ---------------------------------------------------------------------------

RagFlexWeightMap weightsOf(const RagVertex& v, int own, int parent, float* rest, RagFlexWeightMap start = {})
{
    *rest = v.flexWeights(start, own, parent);
    // The map came in by value, so the caller's start values stay untouched and the filled copy is
    // returned.
    return start;
}

TEST(RagVertex, FlexWeightsPerBody)
{
    RagVertex none;
    float rest = -1;
    // Without flex effects the vertex belongs wholly to its own body, 3.
    EXPECT_EQ(weightsOf(none, 3, 7, &rest), (RagFlexWeightMap{{3, 1.0f}}));
    EXPECT_EQ(rest, 1.0f);

    RagVertex full;
    full.addEffect(new RagVertexFlexEffect(0.25f));
    full.addEffect(new RagVertexFlex2Effect(0.75f, 9));
    // The flex share is entered under the parent, 7. The shares add up to 1, and with a remainder
    // of 0 the own body gets no entry at all.
    EXPECT_EQ(weightsOf(full, 3, 7, &rest), (RagFlexWeightMap{{7, 0.25f}, {9, 0.75f}}));
    EXPECT_EQ(rest, 0.0f);

    // Weights add to what the map holds; a flex2 to the own body is ignored
    // and the own entry is replaced by the remainder.
    RagVertex part;
    part.addEffect(new RagVertexFlex2Effect(0.25f, 9));
    part.addEffect(new RagVertexFlex2Effect(0.5f, 3));
    part.addEffect(new RagVertexFlexEffect(0.125f));
    // Body 9 has 0.25 in the map and gains 0.25. The 0.5 to body 3 is ignored, and the old 0.75
    // for 3 does not count either: its entry becomes 1 - (0.5 + 0.125) = 0.375.
    EXPECT_EQ(weightsOf(part, 3, 7, &rest, {{9, 0.25f}, {3, 0.75f}}),
              (RagFlexWeightMap{{3, 0.375f}, {7, 0.125f}, {9, 0.5f}}));
    EXPECT_EQ(rest, 0.375f);

    // The remainder counts every foreign entry of the map, old ones too.
    EXPECT_EQ(weightsOf(none, 3, 7, &rest, {{5, 1.5f}}), (RagFlexWeightMap{{3, -0.5f}, {5, 1.5f}}));
    // 1 - 1.5: the remainder is not clamped at 0.
    EXPECT_EQ(rest, -0.5f);
}

TEST(RagVertex, SetFlexWeightsReplacesFlexEffects)
{
    RagVertex v;
    v.addEffect(new RagVertexFlexEffect(0.5f));
    v.addEffect(new RagVertexBulgeEffect);
    v.addEffect(new RagVertexFlex2Effect(0.5f, 4));
    // The entry for 3, the own body, makes no effect, since its share is only what the others
    // leave over. The one for 7, the parent, becomes a plain flex and is kept even at weight 0,
    // unlike in the conversion from the model. New effects follow the bulge in the order of the
    // map.
    v.setFlexWeights({{2, 0.25f}, {3, 0.5f}, {7, 0.0f}, {9, 0.125f}}, 3, 7);
    EXPECT_THAT(effectsOf(v), ElementsAre(Fx{Ra_VertexEffect::Bulge, {0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
                                          flex2(0.25f, 2), flex(0.0f), flex2(0.125f, 9)));
}

TEST(RagVertex, MoveFlexWeight)
{
    // Body 3 under parent 7, with 0.25 on the parent and 0.75 on body 9; nothing is left for body
    // 3 itself.
    auto fresh = [] {
        auto v = std::make_unique<RagVertex>();
        v->addEffect(new RagVertexFlexEffect(0.25f));
        v->addEffect(new RagVertexFlex2Effect(0.75f, 9));
        return v;
    };
    // From 9 to 7 the shares join as 0.25 + 0.75 = 1. With the parent changing from 7 to 9, the
    // old parent's 0.25 has to be written as a flex2 to 7 and the 0.75 of body 9 as the flex. Body
    // 5 has no share, so moving it changes nothing.
    const struct {
        int from, to, oldParent, newParent;
        std::vector<Fx> expected;
    } cases[] = {
        {9, 7, 7, 7, {flex(1.0f)}},
        {7, 9, 7, 7, {flex2(1.0f, 9)}},
        // A new parent turns its flex2 share into the flex one and back.
        {9, 9, 7, 9, {flex2(0.25f, 7), flex(0.75f)}},
        {5, 7, 7, 7, {flex(0.25f), flex2(0.75f, 9)}},
        // Moving to the own body (3) hands the share back to it.
        {9, 3, 7, 7, {flex(0.25f)}},
    };
    for (const auto& c : cases) {
        auto v = fresh();
        v->moveFlexWeight(c.from, c.to, 3, c.oldParent, c.newParent);
        EXPECT_EQ(effectsOf(*v), c.expected) << c.from << " -> " << c.to;
    }
}

// ---------------------------------------------------------------------------

TEST(RagVertex, ExportToTheModel)
{
    Groups groups;
    // The index is the old id, the value the new one: 9 becomes 90. With ten entries, a parent id
    // of 12 lies outside.
    RtDArray<int> idMap({0, 1, 2, 30, 40, 50, 60, 70, 80, 90});  // ids below 10 times ten
    for (int i = 3; i < 10; ++i)
        idMap[i] = 10 * i;

    // Body 3 under parent 7: flex 0.25, flex2 0.5 to 9, blend on face/brow.
    auto vertex = [&](RagVertex& v) {
        static_cast<RtPoint&>(v) = RtPoint(1, 2, 3);
        v.addEffect(new RagVertexFlexEffect(0.25f));
        v.addEffect(new RagVertexFlex2Effect(0.5f, 9));
        auto b = new RagVertexBlendEffect(4, 5, 6);
        // Set by hand, as the conversion would do it: index 1 in face is brow.
        b->group = &groups.face;
        b->sliderIndex = 1;
        v.addEffect(b);
        v.addEffect(new RagVertexMorphL1V2Effect);  // never exported
    };
    const Fx blend{Ra_VertexEffect::Blend, {4, 5, 6}, "face/brow"};
    // The own share is never stored: it is 1 - 0.25 - 0.5 = 0.25 and is written out only when the
    // owner changes, aimed at the old owner. In the third case this gives the flex2 to 3, while
    // the effect to 9 is left out because 9 is now the owner. In the fourth the old owner is the
    // new parent, so the same 0.25 is written as a flex.
    const struct {
        const char* what;
        int body, newOwner, parent, newParent;
        bool mapped;
        std::vector<Fx> expected;
    } cases[] = {
        {"plain conversion", -2, -2, -1, -1, false, {flex(0.25f), flex2(0.5f, 9), blend}},
        {"same owner keeps own share out", 3, 3, 7, 7, false, {flex(0.25f), flex2(0.5f, 9), blend}},
        {"new owner is the flex2 body: dropped, weight still counted", 3, 9, 7, 7, false,
         {flex(0.25f), blend, flex2(0.25f, 3)}},
        {"new owner is the parent, old owner becomes the parent", 3, 7, 7, 3, false,
         {flex2(0.5f, 9), blend, flex(0.25f)}},
        {"ids through the map", 3, 30, 7, 70, true, {flex(0.25f), flex2(0.5f, 90), blend}},
        {"ids beyond the map become -1", 3, 30, 12, 70, true, {flex2(0.25f, -1), flex2(0.5f, 90), blend}},
    };
    for (const auto& c : cases) {
        RagVertex v;
        vertex(v);
        RaVertex out;
        RtDArray<RagSliderGroup*> used;
        // With a map, old ids are translated before they are compared with the new ones: 3 becomes
        // 30, the new owner, so no own share is written. Parent 12 becomes -1, which is not the
        // new parent 70, so the flex turns into a flex2 to -1.
        RagExportVertex(out, v, c.body, c.newOwner, c.parent, c.newParent, c.mapped ? &idMap : nullptr, &used);
        // 1 + 20 + 300, which checks the three coordinates in one number.
        EXPECT_EQ(out.x + out.y * 10 + out.z * 100, 321) << c.what;
        EXPECT_EQ(effectsOf(out), c.expected) << c.what;
        EXPECT_THAT(std::vector<RagSliderGroup*>(used.data, used.data + used.count), ElementsAre(&groups.face));
    }
}

TEST(RagVertex, ExportLeavesOutBlendsWithoutSliderAndListsEachGroupOnce)
{
    Groups groups;
    RagVertex v;
    // Three of the six survive. One has no group, one has index -1, and one has index 2 in face,
    // whose sliders end at 1.
    const struct {
        RagSliderGroup* group;
        int slider;
    } blends[] = {{&groups.hands, 0}, {nullptr, 0}, {&groups.face, -1}, {&groups.face, 2}, {&groups.hands, 0},
                  {&groups.face, 0}};
    for (const auto& b : blends) {
        auto e = new RagVertexBlendEffect(1, 1, 1);
        e->group = b.group;
        e->sliderIndex = b.slider;
        v.addEffect(e);
    }
    RaVertex out;
    RtDArray<RagSliderGroup*> used;
    used.append(&groups.face);  // already listed by the caller
    // Old and new owner are the same, so the full share of 1 that this vertex has for its own body
    // is not written as an effect.
    RagExportVertex(out, v, -2, -2, -1, -1, nullptr, &used);
    EXPECT_THAT(effectsOf(out), ElementsAre(Fx{Ra_VertexEffect::Blend, {1, 1, 1}, "hands/grip"},
                                            Fx{Ra_VertexEffect::Blend, {1, 1, 1}, "hands/grip"},
                                            Fx{Ra_VertexEffect::Blend, {1, 1, 1}, "face/jaw"}));
    // face keeps the place the caller gave it, and hands is added once although two exported
    // blends use it.
    EXPECT_THAT(std::vector<RagSliderGroup*>(used.data, used.data + used.count),
                ElementsAre(&groups.face, &groups.hands));

    // Without a list to fill the effects are exported all the same.
    RaVertex again;
    RagExportVertex(again, v, -2, -2, -1, -1, nullptr, nullptr);
    EXPECT_EQ(again.effects.count, 3);
}

TEST(RagVertex, ExportOfAnArrayStopsAtTheShorterOne)
{
    RagVertex a, b;
    static_cast<RtPoint&>(a) = RtPoint(1, 0, 0);
    static_cast<RtPoint&>(b) = RtPoint(2, 0, 0);
    a.addEffect(new RagVertexFlexEffect(0.5f));
    RtDArray<RagVertex*> vertices({&a, &b});
    RtDArray<RaVertex> out;
    // One element more than there are vertices: the export neither fills it nor changes the size
    // of the array.
    out.resize(3);
    RagExportVertices(out, vertices, 4, 5, 6, 7, nullptr, nullptr);
    EXPECT_EQ(out[0].x, 1);
    // The owner goes from 4 to 5 and the parent from 6 to 7. The flex on the old parent becomes a
    // flex2 to 6, and the remaining 0.5 becomes a flex2 to the old owner, 4.
    EXPECT_THAT(effectsOf(out[0]), ElementsAre(flex2(0.5f, 6), flex2(0.5f, 4)));
    EXPECT_EQ(out[1].x, 2);
    // Without effects the whole weight belonged to body 4, so all of it is written as a flex2 to
    // 4.
    EXPECT_THAT(effectsOf(out[1]), ElementsAre(flex2(1.0f, 4)));
    EXPECT_EQ(out[2].x, 0);
    EXPECT_THAT(effectsOf(out[2]), IsEmpty());
}

// ---------------------------------------------------------------------------

TEST(RagVertex, PolygonNormal)
{
    // Counterclockwise as seen from the tip of the normal: the square gives +z and the same square
    // backwards -z. In the third case the edges (0, 3, 0) and (0, -3, 4) have the cross product
    // (12, 0, 0), scaled to length 1. Loops without an area, with two points or with none give a
    // zero vector, not NaN.
    const struct {
        std::vector<RtPoint> loop;
        RtPoint normal;
    } cases[] = {
        {{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {0, 0, 1}},
        {{{0, 2, 0}, {2, 2, 0}, {2, 0, 0}, {0, 0, 0}}, {0, 0, -1}},
        {{{0, 0, 5}, {0, 3, 5}, {0, 0, 9}}, {1, 0, 0}},
        {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 0, 0}},
        {{{1, 2, 3}, {1, 2, 3}}, {0, 0, 0}},
        {{}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Holds the vertices by pointer, so the addresses copied into loop stay good when this
        // vector grows.
        std::vector<std::unique_ptr<RagVertex>> owned;
        std::vector<RagVertex*> loop;
        for (const RtPoint& p : c.loop) {
            owned.emplace_back(new RagVertex);
            static_cast<RtPoint&>(*owned.back()) = p;
            loop.push_back(owned.back().get());
        }
        RtPoint n = RagPolygonNormal(loop.data(), int(loop.size()));
        EXPECT_FLOAT_EQ(n.x, c.normal.x);
        EXPECT_FLOAT_EQ(n.y, c.normal.y);
        EXPECT_FLOAT_EQ(n.z, c.normal.z);
    }
}

TEST(RagVertex, RotationsAndInverseTransform)
{
    // Rows (0, 2, 0), (-3, 0, 0), (0, 0, 4): orthogonal, scaled; translation (1, 2, 3).
    RtCoordSystem m;
    m.m[0] = 0, m.m[1] = 2, m.m[2] = 0;
    m.m[4] = -3, m.m[5] = 0, m.m[6] = 0;
    m.m[8] = 0, m.m[9] = 0, m.m[10] = 4;
    m.m[12] = 1, m.m[13] = 2, m.m[14] = 3;
    const RtPoint v(1, 1, 1);

    RtPoint out;
    RagRotateVector(out, v, m);
    // With v = (1, 1, 1) this is the sum of the rows: 0 - 3, 2 and 4. The translation plays no
    // part.
    EXPECT_EQ(out.x, -3);
    EXPECT_EQ(out.y, 2);
    EXPECT_EQ(out.z, 4);
    RagInverseRotateVector(out, v, m);
    // The dot products of v with each row. Despite the name the scale is not undone: for a matrix
    // with scaled rows this is the transpose, not the inverse.
    EXPECT_EQ(out.x, 2);
    EXPECT_EQ(out.y, -3);
    EXPECT_EQ(out.z, 4);

    // The output may be the input.
    RtPoint same = v;
    RagRotateVector(same, same, m);
    EXPECT_EQ(same.x, -3);

    // A local point carried through m and back.
    const RtPoint local(0.5f, -2, 0.25f);
    // Comes out as (7, 3, 4): -2 * -3 + 1, then 0.5 * 2 + 2, then 0.25 * 4 + 3.
    RtPoint p(local.x * m.m[0] + local.y * m.m[4] + local.z * m.m[8] + m.m[12],
              local.x * m.m[1] + local.y * m.m[5] + local.z * m.m[9] + m.m[13],
              local.x * m.m[2] + local.y * m.m[6] + local.z * m.m[10] + m.m[14]);
    // The scale must be undone here, unlike in RagInverseRotateVector. Less the translation the
    // point is (6, 1, 1); its dot products with the rows are 2, -18 and 4, and divided by the
    // squared row lengths 4, 9 and 16 they give back 0.5, -2 and 0.25.
    RagInverseTransformPoint(p, m);
    EXPECT_FLOAT_EQ(p.x, local.x);
    EXPECT_FLOAT_EQ(p.y, local.y);
    EXPECT_FLOAT_EQ(p.z, local.z);
}

} // namespace
