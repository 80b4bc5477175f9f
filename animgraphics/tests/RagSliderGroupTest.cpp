/*
 * Tests the slider group's name lookup and the mapping of named sliders to system variable ids.
 * The first tests build a group from model data and check that the names, the values and the
 * sorted index stay in step through construction, replacement and export. The fixture tests then
 * resolve a blend effect map against a list of groups: the group is found by name, then each
 * slider by name within it, giving pairs of slider index and variable id. Names that can't be
 * resolved are reported through RtGlobalStatus, which the tests share and so must clear before
 * reading it.
 */
#include "animgraphics/RagSliderGroup.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "model/RaMDBody.h"
#include "model/RaMapping.h"
#include "animgraphics/tests/RagModelDataTestSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using RagTest::modelGroup;

// Entry i is the position in sliderNames of the i-th name in sorted order, so jaw, brow, blink
// gives 2, 1, 0.
std::vector<int> sortedOrderOf(const RagSliderGroup& g)
{
    return std::vector<int>(g.sortedOrder.data, g.sortedOrder.data + g.sortedOrder.count);
}

std::vector<std::string> namesOf(const RtArray<RtStr>& names)
{
    std::vector<std::string> out;
    for (int i = 0; i < names.count; ++i)
        out.push_back(RtTest::show(names[i]));
    return out;
}

TEST(RagSliderGroup, BuiltFromModelDataWithSortedIndexAndZeroValues)
{
    RagSliderGroup g(modelGroup("face", {"jaw", "brow", "blink"}));
    EXPECT_EQ(g.id, -1);
    EXPECT_STREQ(g.name.c_str(), "face");
    EXPECT_THAT(namesOf(g.sliderNames), ElementsAre("jaw", "brow", "blink"));
    EXPECT_THAT(sortedOrderOf(g), ElementsAre(2, 1, 0));
    // Stops the test here on a wrong count, since the next line reads three floats through the raw
    // pointer.
    ASSERT_EQ(g.values.count, 3);
    EXPECT_THAT(std::vector<float>(g.values.data, g.values.data + 3), ElementsAre(0, 0, 0));
}

TEST(RagSliderGroup, SliderIndexFindsEveryNameAndNothingElse)
{
    // Enough names that the bisection takes both directions more than once.
    RagSliderGroup g(modelGroup("face", {"jaw", "brow", "blink", "cheek", "zygo", "a", "nose"}));
    // The misses cover a null and an empty string, a trailing space, a different case, and a name
    // that sorts after all the others. A hit must give the index in the original order, not the
    // sorted one: "a" sorts first but is 5.
    const struct {
        RtStr name;
        int index;
    } cases[] = {
        {"jaw", 0},  {"brow", 1}, {"blink", 2}, {"cheek", 3}, {"zygo", 4}, {"a", 5},
        {"nose", 6}, {"smile", -1}, {"", -1},  {RtStr(), -1}, {"jaw ", -1}, {"Jaw", -1},
        {"zz", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g.sliderIndex(c.name), c.index) << RtTest::show(c.name);

    RagSliderGroup empty(modelGroup("none", {}));
    EXPECT_EQ(empty.sliderIndex(RtStr("jaw")), -1);
    EXPECT_EQ(empty.sliderIndex(RtStr()), -1);
}

TEST(RagSliderGroup, SetSlidersReplacesNamesAndValuesButKeepsIdAndName)
{
    RagSliderGroup g(modelGroup("face", {"jaw", "brow", "blink"}));
    // Differs from the -1 that construction gives, so a reset id would show.
    g.id = 4;
    RtDArray<RagSlider> sliders;
    sliders.append({RtStr("smile"), 0.5f});
    sliders.append({RtStr("frown"), -1.0f});
    g.setSliders(sliders);

    EXPECT_EQ(g.id, 4);
    EXPECT_STREQ(g.name.c_str(), "face");
    EXPECT_THAT(namesOf(g.sliderNames), ElementsAre("smile", "frown"));
    EXPECT_THAT(std::vector<float>(g.values.data, g.values.data + g.values.count),
                ElementsAre(0.5f, -1.0f));
    EXPECT_THAT(sortedOrderOf(g), ElementsAre(1, 0));
    EXPECT_EQ(g.sliderIndex(RtStr("frown")), 1);
    EXPECT_EQ(g.sliderIndex(RtStr("jaw")), -1);
}

TEST(RagSliderGroup, ExportGivesNameSlidersAndTheirOrder)
{
    RagSliderGroup g(modelGroup("face", {"jaw", "brow", "blink"}));
    // Starts with another group's name and slider, so the export has to replace the contents
    // rather than add to them.
    RaMDSliderGroup out = modelGroup("old", {"x"});
    g.exportTo(out);
    EXPECT_STREQ(out.name.c_str(), "face");
    EXPECT_THAT(namesOf(out.sliderNames), ElementsAre("jaw", "brow", "blink"));
    EXPECT_THAT(std::vector<int>(out.order.data, out.order.data + out.order.count), ElementsAre(2, 1, 0));
}

// ---------------------------------------------------------------------------

class RagSliderGroupMapSetup : public ::testing::Test
{
protected:
    void SetUp() override { RtGlobalStatus.clear(); }
    void TearDown() override { RtGlobalStatus.clear(); }

    // Groups are listed in the order they are added, which matters when two share a name. The
    // returned pointer stays valid as more are added, because owned holds pointers to the groups
    // and not the groups themselves.
    RagSliderGroup* add(const char* name, const std::vector<const char*>& sliders)
    {
        owned.emplace_back(new RagSliderGroup(modelGroup(name, sliders)));
        groups.append(owned.back().get());
        return owned.back().get();
    }

    // Each pair is a slider name and the variable id it is to drive.
    static RaBlendEffectMap blend(const char* group, const std::vector<std::pair<const char*, int>>& sliders)
    {
        RaBlendEffectMap b;
        b.sliderGroup = group;
        for (const auto& s : sliders)
            b.sliders.push_back({RtStr(s.first), s.second});
        return b;
    }

    static std::vector<std::pair<int, int>> pairs(const RagSliderGroupMap& m)
    {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < m.sliders.count; ++i)
            out.push_back({m.sliders[i].sliderIndex, m.sliders[i].sysVarId});
        return out;
    }

    // Owns the groups; the list below only points to them.
    std::vector<std::unique_ptr<RagSliderGroup>> owned;
    RtDArray<RagSliderGroup*> groups;
};

TEST_F(RagSliderGroupMapSetup, MapsExistingSlidersInMappingOrderAndWarnsOfMissingOnes)
{
    // Comes first and also has a jaw, so taking the first group whatever its name would fail the
    // check on m.group.
    add("body", {"jaw"});
    RagSliderGroup* face = add("face", {"jaw", "brow", "blink"});
    const struct {
        RaBlendEffectMap map;
        std::vector<std::pair<int, int>> pairs;
        // A missing slider adds a message but no pair, so the pairs can be fewer than the
        // mapping's entries.
        std::vector<std::string> messages;  // oldest first, warnings marked
    } cases[] = {
        {blend("face", {{"jaw", 3}, {"smile", 4}}),
         {{0, 3}},
         {"W:The mapping specifies slider smile, which doesn't exist in the model."}},
        {blend("face", {{"blink", 7}, {"jaw", 2}, {"brow", 9}}), {{2, 7}, {0, 2}, {1, 9}}, {}},
        // The same slider twice is mapped twice.
        {blend("face", {{"brow", 1}, {"brow", 2}}), {{1, 1}, {1, 2}}, {}},
        // The name goes into the text as it is, format characters too.
        {blend("face", {{"%s%n", 1}, {"nose", 2}}),
         {},
         {"W:The mapping specifies slider %s%n, which doesn't exist in the model.",
          "W:The mapping specifies slider nose, which doesn't exist in the model."}},
        {blend("face", {}), {}, {}},
    };
    for (const auto& c : cases) {
        RtGlobalStatus.clear();
        RagSliderGroupMap m;
        m.setup(c.map, groups);
        EXPECT_EQ(m.group, face);
        EXPECT_EQ(pairs(m), c.pairs);
        EXPECT_EQ(RtTest::recorded(RtGlobalStatus), c.messages);
    }
}

TEST_F(RagSliderGroupMapSetup, TakesTheFirstGroupOfTheName)
{
    // Here jaw is at index 1 and in the second group at 0, so the pair {1, 5} also shows which
    // group was searched.
    RagSliderGroup* first = add("face", {"brow", "jaw"});
    add("face", {"jaw"});
    RagSliderGroupMap m;
    m.setup(blend("face", {{"jaw", 5}}), groups);
    EXPECT_EQ(m.group, first);
    EXPECT_EQ(pairs(m), (std::vector<std::pair<int, int>>{{1, 5}}));
}

TEST_F(RagSliderGroupMapSetup, MissingGroupIsAnErrorAndLeavesTheMapEmpty)
{
    add("face", {"jaw"});
    RagSliderGroupMap m;
    m.setup(blend("face", {{"jaw", 1}}), groups);
    // Makes sure there is a pair to lose, or the emptiness checks below would prove nothing.
    ASSERT_EQ(m.sliders.count, 1);

    // A second set-up starts from nothing: the earlier pairs and group go.
    RtDArray<RagSliderGroup*> none;
    // The first pass has groups but none of that name, and it is the one that must drop the
    // earlier pair. The second has no groups at all and must give the same error.
    for (const RtArray<RagSliderGroup*>* list : {&groups, &none}) {
        RtGlobalStatus.clear();
        m.setup(blend("hands", {{"jaw", 1}}), *list);
        EXPECT_EQ(m.group, nullptr);
        EXPECT_THAT(pairs(m), IsEmpty());
        // Without the "W:" mark the message counts as an error, unlike the one for a missing
        // slider.
        EXPECT_THAT(RtTest::recorded(RtGlobalStatus),
                    ElementsAre("The mapping specifies a slider group that doesn't exist in the model."));
    }
}

} // namespace
