/*
 * Checks when RaModel::matchesModel takes two models for the same driven skeleton, and which body
 * names it pairs. The tests build small models and mappings, then match them with one mapping per
 * side, an optional name map and a flag that forgives driven translations. A match records names
 * of the first model against names of the second, while a mismatch leaves the map as it was. The
 * last test calls the search for driven descendants and the matching of children directly.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "model/RaMapping.h"
#include "model/RaModel.h"
#include "model/RaModelMatch.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::translated;
using RtTest::show;

class RaModelMatchTest : public RaTest::StatusTest {};

struct Body {
    int id, parent;
    const char* name;
    RtCoordSystem matrix;
};

RaModel modelOf(const std::vector<Body>& bodies)
{
    RaModel m;
    for (const Body& b : bodies)
        m.addBody(b.id, b.parent, b.name, b.matrix);
    return m;
}

// "name>name" pairs of the map.
std::vector<std::string> pairs(const std::map<RtStr, RtStr>& map)
{
    // The map iterates in key order, so expected lists are sorted by the first model's names, not
    // by body id.
    std::vector<std::string> out;
    for (const auto& p : map)
        out.push_back(show(p.first) + ">" + show(p.second));
    return out;
}

// root - hip (moved along X by 1) - knee (turned about X by 2).
RaMapping legMapping()
{
    RaMapping m;
    m.addBodyMap(RaTest::bodyMapOf(1, {{RaDofTX, 1}}));
    m.addBodyMap(RaTest::bodyMapOf(2, {{RaDofRX, 2}}));
    return m;
}

RaModel leg(const char* hip, const char* knee, float kneeY)
{
    return modelOf({{0, -1, "root", RtCoordSystem()},
                    {1, 0, hip, translated(0, 1, 0)},
                    {2, 1, knee, translated(0, kneeY, 0)}});
}

TEST_F(RaModelMatchTest, UndrivenModelsMatchOnBody0Alone)
{
    // The children differ in number, ids, names and placement, but an empty mapping drives none of
    // them, so they are not compared and only the pair of body 0 is recorded.
    const RaModel a = modelOf({{0, -1, "r", RtCoordSystem()}, {1, 0, "x", translated(5, 0, 0)}});
    const RaModel b = modelOf({{0, -1, "s", RtCoordSystem()}, {3, 0, "y", RtCoordSystem()}, {4, 0, "z", RtCoordSystem()}});
    const RaMapping none;
    std::map<RtStr, RtStr> names;
    EXPECT_TRUE(a.matchesModel(none, b, none, &names, false));
    EXPECT_EQ((std::vector<std::string>{"r>s"}), pairs(names));
    const RaModel moved = modelOf({{0, -1, "s", translated(0, 0, 0.002f)}});
    EXPECT_FALSE(a.matchesModel(none, moved, none, nullptr, false));
    EXPECT_FALSE(a.matchesModel(none, RaModel(), none, nullptr, false));
}

TEST_F(RaModelMatchTest, RestTranslationsWithinTheTolerance)
{
    const RaMapping mapping = legMapping();
    // The offsets are along Y, and the tolerance lies between 0.0005 and 0.002. In the fourth row
    // the hip is driven along X, yet its Y offset is forgiven: the flag is not limited to the
    // driven axis.
    struct Case {
        float hipOffset, kneeOffset;
        bool ignoreDrivenTranslations, expected;
    } cases[] = {
        {0.0005f, 0.0005f, false, true},
        {0.002f, 0, false, false},
        {0, 0.002f, false, false},
        {0.002f, 0, true, true},    // the hip's translation is driven
        {0, 0.002f, true, false},   // the knee's is not
    };
    for (const Case& c : cases) {
        RaModel a = leg("hip", "knee", -0.5f);
        RaModel b = leg("Hip", "Knee", -0.5f + c.kneeOffset);
        RtCoordSystem hip = translated(0, 1 + c.hipOffset, 0);
        b.bodies[1]->setMatrix(hip);
        std::map<RtStr, RtStr> names;
        EXPECT_EQ(c.expected, a.matchesModel(mapping, b, mapping, &names, c.ignoreDrivenTranslations))
            << c.hipOffset << " " << c.kneeOffset;
        // In the third row the hip fits and only the knee fails, yet the map stays empty: pairs
        // found on the way must not reach the caller unless the whole match holds.
        if (c.expected)
            EXPECT_EQ((std::vector<std::string>{"hip>Hip", "knee>Knee", "root>root"}), pairs(names));
        else
            EXPECT_TRUE(names.empty());
    }
}

TEST_F(RaModelMatchTest, StructureAndMapsMustAgree)
{
    const RaMapping mapping = legMapping();
    const RaModel a = leg("hip", "knee", -0.5f);
    // A turned knee, an extra child, another map, a map under another
    // filter.
    RaModel turned = leg("hip", "knee", -0.5f);
    // Only the rotation part changes, to a quarter turn about Z, so the mismatch cannot come from
    // the translation.
    RtCoordSystem r = turned.bodies[2]->matrix();
    r.m[0] = 0;
    r.m[1] = 1;
    r.m[4] = -1;
    r.m[5] = 0;
    turned.bodies[2]->setMatrix(r);
    EXPECT_FALSE(a.matchesModel(mapping, turned, mapping, nullptr, false));

    // The toe has no map, but it sits beside the driven knee. Once something below the hip is
    // driven, its children must correspond, undriven ones included.
    RaModel extra = leg("hip", "knee", -0.5f);
    extra.addBody(3, 1, "toe", RtCoordSystem());
    EXPECT_FALSE(a.matchesModel(mapping, extra, mapping, nullptr, false));

    RaMapping other;
    other.addBodyMap(RaTest::bodyMapOf(1, {{RaDofTX, 1}}));
    other.addBodyMap(RaTest::bodyMapOf(2, {{RaDofRY, 2}}));
    EXPECT_FALSE(a.matchesModel(mapping, a, other, nullptr, false));

    RaMapping filtered = legMapping();
    filtered.filter.enabled = true;
    filtered.filter.ids.insert(2);
    EXPECT_FALSE(a.matchesModel(mapping, a, filtered, nullptr, false));
    EXPECT_TRUE(a.matchesModel(filtered, a, filtered, nullptr, false));
}

TEST_F(RaModelMatchTest, NamesDecideBetweenChildrenThatFitAlike)
{
    // Two driven arms at the same place in each model.
    RaMapping mapping;
    for (int id : {1, 2, 3, 4})
        mapping.addBodyMap(RaTest::bodyMapOf(id, {{RaDofRZ, 1}}));
    const RaModel a = modelOf({{0, -1, "root", RtCoordSystem()}, {1, 0, "left", RtCoordSystem()},
                               {2, 0, "right", RtCoordSystem()}});
    // All four arms share one placement and one kind of map, so any pairing would fit. The names
    // are listed in reverse order here, so pairing by position would give left>right and fail.
    const RaModel b = modelOf({{0, -1, "root", RtCoordSystem()}, {3, 0, "right", RtCoordSystem()},
                               {4, 0, "left", RtCoordSystem()}});
    std::map<RtStr, RtStr> names;
    ASSERT_TRUE(a.matchesModel(mapping, b, mapping, &names, false));
    EXPECT_EQ((std::vector<std::string>{"left>left", "right>right", "root>root"}), pairs(names));

    const RaModel unnamed = modelOf({{0, -1, "root", RtCoordSystem()}, {3, 0, "arm1", RtCoordSystem()},
                                     {4, 0, "arm2", RtCoordSystem()}});
    // The entry put in beforehand shows that a failed match neither clears the caller's map nor
    // adds to it.
    std::map<RtStr, RtStr> kept{{RtStr("old"), RtStr("value")}};
    EXPECT_FALSE(a.matchesModel(mapping, unnamed, mapping, &kept, false));
    EXPECT_EQ((std::vector<std::string>{"old>value"}), pairs(kept));

    // Two candidates of the same name are no answer either.
    const RaModel twins = modelOf({{0, -1, "root", RtCoordSystem()}, {3, 0, "left", RtCoordSystem()},
                                   {4, 0, "left", RtCoordSystem()}});
    EXPECT_FALSE(a.matchesModel(mapping, twins, mapping, nullptr, false));
}

TEST_F(RaModelMatchTest, DrivenDescendants)
{
    const RaModel a = leg("hip", "knee", -0.5f);
    RaMapping kneeOnly;
    kneeOnly.addBodyMap(RaTest::bodyMapOf(2, {{RaDofRX, 1}}));
    RaMapping unbound;
    // Variable 0 binds nothing, so body 2 has a map here but does not count as driven.
    unbound.addBodyMap(RaTest::bodyMapOf(2, {{RaDofRX, 0}}));
    EXPECT_TRUE(a.bodies[0]->hasDrivenDescendant(kneeOnly));
    EXPECT_TRUE(a.bodies[1]->hasDrivenDescendant(kneeOnly));
    EXPECT_FALSE(a.bodies[2]->hasDrivenDescendant(kneeOnly));
    EXPECT_FALSE(a.bodies[0]->hasDrivenDescendant(unbound));
    std::map<RtStr, RtStr> names;
    // One child against none: nothing below is driven, so it matches.
    EXPECT_TRUE(RaMatchBodyChildren(*a.bodies[1], *a.bodies[2], unbound, unbound, names, false));
    // Now the knee below the first body is driven, so one child against none is a mismatch. The
    // knee's own map does not make it its own descendant.
    EXPECT_FALSE(RaMatchBodyChildren(*a.bodies[1], *a.bodies[2], kneeOnly, kneeOnly, names, false));
    EXPECT_TRUE(names.empty());
}

}  // namespace
