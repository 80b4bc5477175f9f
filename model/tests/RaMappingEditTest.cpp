/*
 * Checks the editing of a mapping, which ties degrees of freedom of bodies to numbered variables:
 * copying, merging, moving and removing body maps, renumbering variables, and asking which bodies
 * a variable drives. The tests build small mappings with the helpers, change them and compare
 * lists of ids. A transform with variable 0 is undriven. Body maps are reached in two ways,
 * through the bodyMaps list in its own order and through an index by body id, so the checks on
 * edits look at both.
 */
#include "model/RaMapping.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/RaModel.h"
#include "model/RaOwnedList.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using Ints = std::vector<int>;
using Strings = std::vector<std::string>;

class RaMappingEditTest : public RaTest::StatusTest {};

Ints ints(const RtArray<int>& a)
{
    return Ints(a.data, a.data + a.count);
}

RtDArray<int> array(const Ints& v)
{
    RtDArray<int> a;
    for (int x : v)
        a.append(x);
    return a;
}

// A body map of plain transforms, each (DOF code, variable).
RaUnlockedBodyMap plainMap(int bodyId, const std::vector<std::pair<int, int>>& transforms)
{
    RaUnlockedBodyMap map;
    map.bodyId = bodyId;
    for (const auto& t : transforms)
        map.appendTransform(t.first, t.second);
    return map;
}

void appendCombination(RaUnlockedBodyMap& map, int dofCode, const Ints& ids)
{
    RtDArray<float> coefficients;
    for (size_t i = 0; i < ids.size(); ++i)
        coefficients.append(0.5f);
    map.appendCombination(dofCode, array(ids), coefficients, 0.0f);
}

// setTransform takes a clone of the transform it is given.
void replaceTransform(RaUnlockedBodyMap& map, int index, int dofCode, int sysVar)
{
    const std::unique_ptr<RaUnlockedTransform> t(RaNewTransform(dofCode, sysVar));
    map.setTransform(index, t.get());
}

// Every variable of a body map in list order.
Ints variablesOf(const RaUnlockedBodyMap& map)
{
    RtDArray<int> all;
    map.allSysVars(all);
    return ints(all);
}

// The body ids in bodyMaps order.
Ints listedBodies(const RaMapping& m)
{
    RtDArray<int> ids;
    m.bodyIds(ids);
    return ints(ids);
}

RaBlendEffectMap blend(const char* group, const std::vector<std::pair<const char*, int>>& sliders)
{
    RaBlendEffectMap b;
    b.sliderGroup = group;
    for (const auto& s : sliders)
        b.sliders.push_back(RaSliderSysVar{RtStr(s.first), s.second});
    return b;
}

// Body 3 (TX 1, RY 2), body 5 (TY 2, RZ 4 + 5 combined), a blend map, a
// material map and an include.
void fillExample(RaMapping& m)
{
    m.addBodyMap(plainMap(3, {{RaDofTX, 1}, {RaDofRY, 2}}));
    RaUnlockedBodyMap five = plainMap(5, {{RaDofTY, 2}});
    appendCombination(five, RaDofRZ, {4, 5});
    five.attributes.append(RaBodyMapAttribute(RtStr("open"), 0, 4));
    m.addBodyMap(five);
    m.blendEffectMaps.push_back(blend("face", {{"smile", 6}}));
    m.materialTextureIndexMaps.append(RaMaterialTextureIndexMap{1, 7});
    m.addInclude(RtStr("hand.map"), 100, 20);
    // Has to come last: addBodyMap brings the variable count up to date, but an entry pushed
    // straight into blendEffectMaps does not. The highest variable of the body maps is 5; the
    // slider smile raises the count to 6.
    m.updateNumSysVars();
}

TEST_F(RaMappingEditTest, CopiesAreDeepAndLeaveTheFilter)
{
    RaMapping original;
    fillExample(original);
    // A copy starts with a filter of its own, enabled and empty, and == does not look at filters:
    // this 2 neither carries over nor makes the two unequal.
    original.filter.ids.insert(2);

    RaMapping copy(original);
    EXPECT_TRUE(copy == original);
    EXPECT_EQ(copy.numSysVars, 6);   // the material map's 7 does not count
    EXPECT_EQ(listedBodies(copy), (Ints{3, 5}));
    ASSERT_NE(copy.bodyMap(5), nullptr);
    EXPECT_NE(copy.bodyMap(5), original.bodyMap(5));
    EXPECT_TRUE(copy.filter.enabled);
    EXPECT_TRUE(copy.filter.ids.empty());

    replaceTransform(*copy.bodyMapsById[3], 0, RaDofTX, 9);
    EXPECT_EQ(variablesOf(*original.bodyMap(3)), (Ints{1, 2}));
    EXPECT_FALSE(copy == original);

    RaMapping target;
    // Assignment replaces the contents but leaves the target's filter, so this false survives it,
    // while the map of body 8 does not.
    target.filter.enabled = false;
    target.addBodyMap(plainMap(8, {{RaDofTZ, 1}}));
    target = original;
    EXPECT_TRUE(target == original);
    EXPECT_EQ(target.bodyMap(8), nullptr);
    EXPECT_FALSE(target.filter.enabled);
    const RaMapping& sameTarget = target;
    target = sameTarget;
    EXPECT_TRUE(target == original);
}

TEST_F(RaMappingEditTest, MappingOfBodyMapsCountsTheDistinctVariablesInUse)
{
    RtList<RaUnlockedBodyMap*> maps;
    RaUnlockedBodyMap a = plainMap(1, {{RaDofTX, 2}, {RaDofTY, 0}});
    RaUnlockedBodyMap b = plainMap(4, {{RaDofRX, 5}});
    appendCombination(b, RaDofRY, {2, 5});
    maps.append(&a);
    maps.append(&b);
    const RaMapping m(maps);
    // The distinct variables are 2 and 5; the undriven 0 is left out and repeats count once. The
    // constructor stores that number, 2, and not the highest variable, 5.
    EXPECT_EQ(m.numSysVars, 2);
    EXPECT_EQ(RaMapping::countSysVars(maps), 2);
    EXPECT_EQ(listedBodies(m), (Ints{1, 4}));
    EXPECT_NE(m.bodyMap(4), &b);
    EXPECT_TRUE(m.blendEffectMaps.empty());
    EXPECT_TRUE(m.includes.isEmpty());
    maps.deleteAll();
}

TEST_F(RaMappingEditTest, AssignMergedDropsTheBaseIncludes)
{
    RaMapping base;
    fillExample(base);
    RaMapping sub;
    sub.addBodyMap(plainMap(2, {{RaDofTX, 1}, {RaDofTY, 2}}));
    sub.addInclude(RtStr("kept.map"), 0, -1);

    RaMapping m;
    // The variable offset -1 puts the added variables behind those of the base: with 6 there, 1
    // and 2 become 7 and 8. The body offset 10 turns body 2 into 12.
    m.assignMerged(base, sub, 10, -1);
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(listedBodies(m), (Ints{3, 5, 12}));
    EXPECT_EQ(variablesOf(*m.bodyMap(12)), (Ints{7, 8}));
    EXPECT_EQ(m.numSysVars, 8);
    EXPECT_TRUE(m.includes.isEmpty());
    EXPECT_EQ(base.includes.length(), 1);

    // The sub-mapping may be the mapping itself.
    m.assignMerged(base, m, 100, -1);
    EXPECT_TRUE(chain().empty());
    // Here the mapping is both source and target, so its maps must be read before they are
    // overwritten. Its bodies 3, 5 and 12 become 103, 105 and 112, listed behind the base's 3 and
    // 5.
    EXPECT_EQ(listedBodies(m), (Ints{3, 5, 103, 105, 112}));
}

TEST_F(RaMappingEditTest, AddingAndRemovingBodyMaps)
{
    RaMapping m;
    // addBodyMapCopy leaves the variable count alone, hence the 0 below. The next addBodyMap
    // counts over the maps already there too and arrives at this 4.
    m.addBodyMapCopy(plainMap(2, {{RaDofTX, 4}}));
    EXPECT_EQ(m.numSysVars, 0);
    m.addBodyMap(plainMap(6, {{RaDofTX, 0}, {RaDofRX, 0}}));
    EXPECT_EQ(m.numSysVars, 4);
    m.addBodyMap(plainMap(7, {{RaDofRZ, 1}}));
    m.addBodyMap(plainMap(2, {{RaDofTY, 5}}));
    EXPECT_EQ(listedBodies(m), (Ints{2, 6, 7, 2}));

    m.removeUndrivenBodyMaps();
    EXPECT_EQ(listedBodies(m), (Ints{2, 7, 2}));
    EXPECT_EQ(m.bodyMap(6), nullptr);

    // Both maps listed for body 2 go, and so does its index entry. Ids without a map, such as 50
    // and -1 below, are passed over.
    m.removeBodyMap(2);
    EXPECT_EQ(listedBodies(m), (Ints{7}));
    EXPECT_EQ(m.bodyMap(2), nullptr);
    m.removeBodyMap(50);
    m.removeBodyMap(-1);
    EXPECT_EQ(listedBodies(m), (Ints{7}));
}

TEST_F(RaMappingEditTest, ChangeBodyId)
{
    // Only the last two cases move a map. A moved map keeps its place in the list, so 2 to 40
    // gives 40, 4 and not 4, 40.
    struct Case {
        int from, to;
        Ints listed;        // bodyMaps order afterwards
        int movedTo;        // where the map of body 2 is stored afterwards
    } cases[] = {
        {2, 2, {2, 4}, 2},     // the same id
        {9, 3, {2, 4}, 2},     // beyond the index
        {3, 5, {2, 4}, 2},     // no map stored there
        {-1, 3, {2, 4}, 2},    // negative ids change nothing
        {2, -1, {2, 4}, 2},
        {2, RaMapping::MaxBodyId + 1, {2, 4}, 2},
        {2, 40, {40, 4}, 40},  // the index grows
        {2, 4, {4, 4}, 4},     // replaces the map stored at 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        RaMapping m;
        m.addBodyMap(plainMap(2, {{RaDofTX, 1}}));
        m.addBodyMap(plainMap(4, {{RaDofTY, 2}}));
        const RaUnlockedBodyMap* two = m.bodyMap(2);
        const RaUnlockedBodyMap* four = m.bodyMap(4);
        m.changeBodyId(c.from, c.to);
        EXPECT_EQ(listedBodies(m), c.listed);
        EXPECT_EQ(m.bodyMap(c.movedTo), two);
        EXPECT_EQ(two->bodyId, c.movedTo);
        if (c.movedTo != 2) {
            EXPECT_EQ(m.bodyMap(2), nullptr);
        }
        // Moving 2 onto 4 puts two into the index slot of four. The map four stays in the list,
        // which then reads 4, 4, but its id now leads to two.
        if (c.movedTo != 4) {
            EXPECT_EQ(m.bodyMap(4), four);
        }
    }
}

TEST_F(RaMappingEditTest, IncludesKeepTheirNameAsGiven)
{
    RaMapping m;
    m.addInclude(RtStr("$KORVO_DATA_DIR/hand"), 10, -1);
    m.addInclude(RtStr("arm"), 0, 5);
    ASSERT_EQ(m.includes.length(), 2);
    // includes[0] gives the untyped address of a slot, and the slot holds a pointer to the
    // include: hence the cast to a pointer to pointer and the two dereferences.
    const RaMappingInclude& first = **static_cast<RaMappingInclude**>(m.includes[0]);
    EXPECT_STREQ(first.fileName.c_str(), "$KORVO_DATA_DIR/hand");
    EXPECT_EQ(first.bodyIdOffset, 10);
    EXPECT_EQ(first.sysVarIdOffset, -1);
    m.clearIncludes();
    EXPECT_TRUE(m.includes.isEmpty());
}

TEST_F(RaMappingEditTest, WhatAVariableDrives)
{
    RaMapping m;
    fillExample(m);
    m.addBodyMap(plainMap(1, {{RaDofTZ, 4}, {RaDofRX, 0}}));
    EXPECT_EQ(listedBodies(m), (Ints{3, 5, 1}));

    RtDArray<int> out;
    out.append(99);
    m.bodiesDrivenBy(out, 2);
    EXPECT_EQ(ints(out), (Ints{3, 5}));
    m.bodiesDrivenBy(out, 4);
    EXPECT_EQ(ints(out), (Ints{5, 1}));
    m.bodiesDrivenBy(out, 0);
    EXPECT_TRUE(ints(out).empty());

    RtList<const RaUnlockedTransform*> transforms;
    // Unlike the body queries above, which replace the old content of out, this one appends:
    // variable 2 gives two transforms and variable 5 one more, 3 in all.
    m.transformsDrivenBy(transforms, 2);
    m.transformsDrivenBy(transforms, 5);
    ASSERT_EQ(transforms.length(), 3);
    EXPECT_EQ(*transforms.at(0), (*m.bodyMap(3))[1]);
    EXPECT_EQ(*transforms.at(1), (*m.bodyMap(5))[0]);
    EXPECT_EQ(*transforms.at(2), (*m.bodyMap(5))[1]);
    // Removes the entries of the list, not the transforms, which belong to m and are used again
    // below.
    transforms.deleteAll();

    const RaUnlockedBodyMap& five = *m.bodyMap(5);
    EXPECT_TRUE(m.sharesSysVar(*five[0]));                    // variable 2, also body 3
    EXPECT_TRUE(m.sharesSysVar(*five[1]));                    // 4 + 5, 4 also body 1
    EXPECT_FALSE(m.sharesSysVar(*(*m.bodyMap(3))[0]));        // variable 1 alone
    // The transform's own body is left out: five[1] uses 4 and 5, and of the other bodies just
    // body 1 uses one of them, 4.
    m.bodiesSharingSysVars(out, *five[1]);
    EXPECT_EQ(ints(out), (Ints{1}));
    m.bodiesSharingSysVars(out, *five[0]);
    EXPECT_EQ(ints(out), (Ints{3}));

    m.usedSysVars(out);
    // Sorted, without repeats, and from the body maps alone: the slider's 6 and the material map's
    // 7 are missing.
    EXPECT_EQ(ints(out), (Ints{1, 2, 4, 5}));
    EXPECT_EQ(RaMapping::countSysVars(m.bodyMaps), 4);
}

TEST_F(RaMappingEditTest, CompactSysVars)
{
    RaMapping m;
    m.numSysVars = 9;
    RaUnlockedBodyMap a = plainMap(1, {{RaDofTX, 7}, {RaDofRY, 3}});
    appendCombination(a, RaDofRZ, {9, 3});
    m.adoptBodyMap(new RaUnlockedBodyMap(a));
    m.blendEffectMaps.push_back(blend("face", {{"smile", 5}, {"frown", 7}}));

    const RtDArray<int> old = m.compactSysVars();
    // The variables in use by transforms are renumbered from 1 without gaps, and old[i] is the
    // former number of variable i + 1. With 3, 7, 9 becoming 1, 2, 3, the list 7, 3, 9, 3 turns
    // into 2, 1, 3, 1.
    EXPECT_EQ(ints(old), (Ints{3, 7, 9}));
    EXPECT_EQ(variablesOf(*m.bodyMap(1)), (Ints{2, 1, 3, 1}));
    // No transform uses variable 5, so this slider is set to 0; frown follows its 7 to 2.
    EXPECT_EQ(m.blendEffectMaps[0].sliders[0].sysVar, 0);
    EXPECT_EQ(m.blendEffectMaps[0].sliders[1].sysVar, 2);
    EXPECT_EQ(m.numSysVars, 3);
}

TEST_F(RaMappingEditTest, CompactSysVarsKeepsScaleVariablesAndAttributes)
{
    RaMapping m;
    RaUnlockedBodyMap a = plainMap(1, {{RaDofTX, 4}});
    a.scaleVars[0] = 6;
    a.attributes.append(RaBodyMapAttribute(RtStr("open"), 8, 4));
    m.adoptBodyMap(new RaUnlockedBodyMap(a));
    m.updateNumSysVars();
    EXPECT_EQ(ints(m.compactSysVars()), (Ints{4}));
    EXPECT_EQ(variablesOf(*m.bodyMap(1)), (Ints{1}));
    // Renumbering turns the transform's 4 into 1, but scale and attribute variables keep their
    // numbers. The attribute's 8 is then still the highest, which is why numSysVars stays at 8.
    EXPECT_EQ(m.bodyMap(1)->scaleVars[0], 6);
    EXPECT_EQ(m.bodyMap(1)->attributes[0].sysVarId, 8);
    EXPECT_EQ(m.numSysVars, 8);
}

TEST_F(RaMappingEditTest, RemapSysVarsLeavesSlidersBeyondTheTable)
{
    RaMapping m;
    m.addBodyMap(plainMap(1, {{RaDofTX, 1}, {RaDofTY, 3}}));
    m.blendEffectMaps.push_back(blend("face", {{"smile", 2}, {"frown", 8}}));
    // Entry i of the table is the new number of variable i + 1: 1 becomes 10 and 2 becomes 20.
    // Variables 3 and 8 lie beyond its two entries and stay.
    m.remapSysVars(array({10, 20}));
    EXPECT_EQ(variablesOf(*m.bodyMap(1)), (Ints{10, 3}));
    EXPECT_EQ(m.blendEffectMaps[0].sliders[0].sysVar, 20);
    EXPECT_EQ(m.blendEffectMaps[0].sliders[1].sysVar, 8);
}

TEST_F(RaMappingEditTest, BlendEffectMaps)
{
    RaMapping m;
    m.blendEffectMaps.push_back(blend("face", {{"smile", 1}}));
    m.blendEffectMaps.push_back(blend("hand", {{"fist", 2}}));
    m.blendEffectMaps.push_back(blend("face", {{"frown", 3}, {"smile", 4}}));
    const RaMapping& constant = m;

    EXPECT_EQ(m.findBlendEffectMap(RtStr("face")), &m.blendEffectMaps[0]);
    EXPECT_EQ(constant.findBlendEffectMap(RtStr("hand")), &m.blendEffectMaps[1]);
    EXPECT_EQ(m.findBlendEffectMap(RtStr("foot")), nullptr);
    // The search goes on past the first face map, which has no frown, to the second. smile is in
    // both and the first one wins with 1; a slider missing from the group gives 0.
    EXPECT_EQ(m.sliderSysVar(RtStr("frown"), "face"), 3);
    EXPECT_EQ(m.sliderSysVar(RtStr("smile"), "face"), 1);
    EXPECT_EQ(m.sliderSysVar(RtStr("fist"), "face"), 0);

    m.blendEffectMaps.push_back(blend("foot", {}));
    m.removeBlendEffectMaps(RtStr("face"));
    ASSERT_EQ(m.blendEffectMaps.size(), 2u);
    EXPECT_STREQ(m.blendEffectMaps[0].sliderGroup.c_str(), "hand");
    EXPECT_STREQ(m.blendEffectMaps[1].sliderGroup.c_str(), "foot");
}

TEST_F(RaMappingEditTest, QueriesThroughTheFilter)
{
    RaMapping m;
    RaUnlockedBodyMap a = plainMap(2, {{RaDofTX, 1}, {RaDofTY, 0}, {RaDofTZ, 3}, {RaDofRX, 1}});
    appendCombination(a, RaDofRY, {1, 4});
    appendCombination(a, RaDofRZ, {3, 1});
    m.addBodyMap(a);
    m.filter.ids = {1, 3};

    RtDArray<int> out;
    // For this query the filter holds back: variable 1 is in it and gives no bodies, while 4,
    // outside it, gives body 2.
    m.filteredBodiesDrivenBy(out, 1);
    EXPECT_TRUE(ints(out).empty());
    m.filteredBodiesDrivenBy(out, 4);
    EXPECT_EQ(ints(out), (Ints{2}));
    m.filteredBodiesDrivenBy(out, 0);
    EXPECT_TRUE(ints(out).empty());

    // Here the filter works the other way and keeps its ids: TX 1, TZ 3, RX 1, then the 1 out of
    // RY's 1 and 4, then RZ's 3 and 1.
    EXPECT_EQ(ints(m.filteredSysVars(2)), (Ints{1, 3, 1, 1, 3, 1}));
    // A degree of freedom is listed when all its variables are in the filter, so RY drops out
    // because of 4 and TY because of 0.
    EXPECT_EQ(ints(m.filteredDofs(2)), (Ints{RaDofTX, RaDofTZ, RaDofRX, RaDofRZ}));
    for (int id : {-1, 1, 50}) {
        EXPECT_TRUE(ints(m.filteredSysVars(id)).empty()) << id;
        EXPECT_TRUE(ints(m.filteredDofs(id)).empty()) << id;
    }

    // Switching the filter off does not mean the same for each query: the body query now answers
    // unfiltered, while the other two return nothing.
    m.filter.enabled = false;
    m.filteredBodiesDrivenBy(out, 1);
    EXPECT_EQ(ints(out), (Ints{2}));
    EXPECT_TRUE(ints(m.filteredSysVars(2)).empty());
    EXPECT_TRUE(ints(m.filteredDofs(2)).empty());
}

TEST_F(RaMappingEditTest, Equality)
{
    RaMapping a, b;
    fillExample(a);
    fillExample(b);
    // Neither the variable count nor the filter takes part in the comparison.
    b.numSysVars = 40;
    b.filter.ids.insert(1);
    EXPECT_TRUE(a == b);

    // Body maps are matched by body id, not by position.
    RaMapping reversed;
    reversed.addBodyMap(*a.bodyMap(5));
    reversed.addBodyMap(*a.bodyMap(3));
    RaMapping mapsOnly;
    mapsOnly.addBodyMap(*a.bodyMap(3));
    mapsOnly.addBodyMap(*a.bodyMap(5));
    EXPECT_TRUE(reversed == mapsOnly);

    struct Change {
        const char* what;
        void (*apply)(RaMapping&);
    } changes[] = {
        {"include offset", [](RaMapping& m) { (*static_cast<RaMappingInclude**>(m.includes[0]))->sysVarIdOffset = 21; }},
        {"include name", [](RaMapping& m) { (*static_cast<RaMappingInclude**>(m.includes[0]))->fileName = "other"; }},
        {"slider variable", [](RaMapping& m) { m.blendEffectMaps[0].sliders[0].sysVar = 9; }},
        {"extra blend map", [](RaMapping& m) { m.blendEffectMaps.push_back(blend("x", {})); }},
        {"material map", [](RaMapping& m) { static_cast<RaMaterialTextureIndexMap*>(m.materialTextureIndexMaps[0])->sysVar = 8; }},
        {"attribute", [](RaMapping& m) { m.bodyMapsById[5]->attributes[0].kind = 3; }},
        {"transform", [](RaMapping& m) { replaceTransform(*m.bodyMapsById[3], 1, RaDofRY, 7); }},
        {"body id", [](RaMapping& m) { m.changeBodyId(3, 4); }},
        {"extra map", [](RaMapping& m) { m.addBodyMap(plainMap(9, {})); }},
    };
    for (const Change& c : changes) {
        RaMapping changed(a);
        c.apply(changed);
        EXPECT_FALSE(changed == a) << c.what;
        // Compared both ways, since a check that walks the maps of one side would miss a map that
        // only the other has, as in the "extra map" change.
        EXPECT_FALSE(a == changed) << c.what;
    }
}

TEST_F(RaMappingEditTest, CheckSameTransforms)
{
    RaModel model;
    model.addReferenceBody();
    model.addBody(3, 0, "Hip", RtCoordSystem());
    model.addBody(5, 3, "Knee", RtCoordSystem());

    RaMapping source;
    source.addBodyMap(plainMap(3, {{RaDofTX, 1}}));
    source.addBodyMap(plainMap(5, {{RaDofRX, 2}}));

    RaMapping more(source);
    more.addBodyMap(plainMap(8, {{RaDofRY, 3}}));
    // The check is one-sided: the mapping may have a map, here for body 8, that the source lacks,
    // but not the reverse.
    EXPECT_TRUE(more.checkSameTransforms(source, &model));
    EXPECT_TRUE(chain().empty());

    RaMapping fewer;
    fewer.addBodyMap(plainMap(3, {{RaDofTX, 1}}));
    EXPECT_FALSE(fewer.checkSameTransforms(source, &model));
    EXPECT_EQ(chain(), (Strings{"The source model has extra transformations for body \"Knee\"."}));
    RtGlobalStatus.clear();
    EXPECT_FALSE(fewer.checkSameTransforms(source, nullptr));
    EXPECT_EQ(chain(), (Strings{"The source model has extra transformations for body with id of 5."}));
    RtGlobalStatus.clear();

    RaMapping differing(source);
    replaceTransform(*differing.bodyMapsById[3], 0, RaDofTX, 4);
    EXPECT_FALSE(differing.checkSameTransforms(source, &model));
    EXPECT_EQ(chain(), (Strings{"The transformations do not match for body \"Hip\"."}));
    RtGlobalStatus.clear();
    EXPECT_FALSE(differing.checkSameTransforms(source, nullptr));
    EXPECT_EQ(chain(), (Strings{"The transformations do not match for body with id of 3."}));
    RtGlobalStatus.clear();

    // A model without the body names it by id.
    RaMapping stray;
    stray.addBodyMap(plainMap(3, {{RaDofTX, 1}}));
    stray.addBodyMap(plainMap(5, {{RaDofRX, 2}}));
    RaMapping strayedSource(stray);
    // A map without transforms still counts as extra. The model has no body 77, so the message
    // falls back to the id just as it does without a model.
    strayedSource.addBodyMap(plainMap(77, {}));
    EXPECT_FALSE(stray.checkSameTransforms(strayedSource, &model));
    EXPECT_EQ(chain(), (Strings{"The source model has extra transformations for body with id of 77."}));
}

} // namespace
