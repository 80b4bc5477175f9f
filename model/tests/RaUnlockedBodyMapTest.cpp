/*
 * Checks how an ordered list of translations and rotations is built, put in order, searched,
 * changed and copied, and how a body map adds an id, scale variables and attributes to it. Maps
 * come from mapOf or the append calls, and shape and vec turn results into plain vectors so that
 * one comparison covers content and order. A transform is bound to a variable of an RaFrame by a
 * one-based id, so id 6 is frame[5], and id 0 means unbound. The tests share no state, but inside
 * a test later expectations build on earlier changes.
 */
#include "model/RaUnlockedBodyMap.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/RtTestSupport.h"
#include "model/RaFrame.h"

namespace {

// A list of ints that frees its elements.
struct IntList : RtList<int> {
    IntList(std::initializer_list<int> values)
    {
        for (int v : values)
            append(v);
    }
    // The list holds its elements by pointer, which is why vec dereferences at(i), so they have to
    // be freed before the list goes away.
    ~IntList() { deleteAll(); }
};

std::vector<int> vec(const RtArray<int>& a)
{
    return std::vector<int>(a.data, a.data + a.count);
}

std::vector<int> vec(const RtList<int>& l)
{
    std::vector<int> out;
    for (int i = 0; i < l.length(); ++i)
        out.push_back(*l.at(i));
    return out;
}

// DOF codes in list order, negative for a driven transform.
std::vector<int> shape(const RaUnlockedTransformList& list)
{
    std::vector<int> out;
    // The sign is free to carry the driven state because the codes run from 1 to 6: a driven RY
    // reads -5, an unbound one 5.
    for (int i = 0; i < list.count; ++i)
        out.push_back(list[i]->isDriven() ? -list[i]->dofCode() : list[i]->dofCode());
    return out;
}

// A body map with the codes in the given order, each driven by the
// variable given for it (0: unbound).
RaUnlockedBodyMap mapOf(std::initializer_list<std::pair<int, int>> dofs)
{
    RaUnlockedBodyMap map;
    for (const auto& d : dofs)
        map.appendTransform(d.first, d.second);
    return map;
}

RtCoordSystem evaluate(const RaUnlockedTransformList& list, const RaFrame& frame)
{
    // M starts as the identity and the transforms act on it one after the other, so the list order
    // affects the result.
    RtCoordSystem M;
    for (int i = 0; i < list.count; ++i)
        list[i]->apply(frame, M);
    return M;
}

const int TX = 1, TY = 2, TZ = 3, RX = 4, RY = 5, RZ = 6;

} // namespace

TEST(RaUnlockedTransformList, NormalisedOrderGathersPlaceholdersAroundDrivenTransforms)
{
    // The expected orders follow the chain TX, TY, TZ, RZ, RY, RX: an unbound TX goes to the front
    // and any other placeholder directly behind its predecessor in the chain. In the last case TY
    // has no TX and RX has no RY, so both are dropped.
    struct Case {
        std::vector<std::pair<int, int>> dofs;
        std::vector<int> shape;
    } cases[] = {
        // Nothing driven.
        {{{RX, 0}, {RY, 0}, {RZ, 0}, {TX, 0}, {TY, 0}, {TZ, 0}}, {TX, TY, TZ, RZ, RY, RX}},
        // Only RY driven: it keeps its place, the placeholders gather round.
        {{{TX, 0}, {TY, 0}, {TZ, 0}, {RX, 0}, {RY, 3}, {RZ, 0}}, {TX, TY, TZ, RZ, -RY, RX}},
        // Driven ones keep their order; TY follows the driven TX.
        {{{RX, 1}, {TX, 2}, {TY, 0}, {TZ, 0}, {RY, 0}, {RZ, 0}}, {-RX, -TX, TY, TZ, RZ, RY}},
        // A placeholder whose anchor is missing finds no place.
        {{{TY, 0}, {RX, 0}}, {}},
    };
    for (const Case& c : cases) {
        RaUnlockedBodyMap map;
        for (const auto& d : c.dofs)
            map.appendTransform(d.first, d.second);
        map.normalize();
        EXPECT_EQ(c.shape, shape(map));
    }

    // complete() adds what is missing, then normalises; the result is the
    // identity for any frame.
    RaUnlockedBodyMap partial = mapOf({{RZ, 0}, {TY, 0}});
    partial.complete();
    EXPECT_EQ((std::vector<int>{TX, TY, TZ, RZ, RY, RX}), shape(partial));
    // The values are non-zero so that a placeholder reading any variable would move the matrix
    // away from the identity.
    RaFrame frame(1, 3);
    frame.setAllValues(0.7f);
    EXPECT_TRUE(evaluate(partial, frame) == RtCoordSystem());

    // From RY, TZ the missing ones fall into place one by one: TX in front, TY behind TX, RZ
    // behind TZ and RX behind RY.
    RaUnlockedBodyMap driven = mapOf({{RY, 2}, {TZ, 1}});
    driven.complete();
    EXPECT_EQ((std::vector<int>{TX, TY, -RY, RX, -TZ, RZ}), shape(driven));
}

TEST(RaUnlockedTransformList, Lookups)
{
    // Indices 0 to 5 hold the plain transforms and index 6 the combined RY. Plain TY and RY are
    // unbound, so only the combination drives the Y rotation.
    RaUnlockedBodyMap map = mapOf({{TX, 4}, {TY, 0}, {TZ, 5}, {RZ, 6}, {RY, 0}, {RX, 7}});
    map.appendCombination(RY, RtDArray<int>{8, 9}, RtDArray<float>{1, 1}, 0.0f);

    EXPECT_TRUE(map.hasTranslationX());
    EXPECT_FALSE(map.hasTranslationY());
    EXPECT_TRUE(map.hasRotationY());  // through the combination
    EXPECT_TRUE(map.hasTranslation());
    EXPECT_TRUE(map.hasRotation());
    EXPECT_EQ(map[1], map.findTranslationY());
    EXPECT_EQ(map[4], map.findRotationY());  // plain, not the combination
    EXPECT_EQ(map[6], map.findTransform(RaUnlockedTransform::CombRotation, 1));
    EXPECT_EQ(nullptr, map.findTransform(RaUnlockedTransform::CombTranslation, 0));
    EXPECT_EQ(4, map.translationXVar());
    EXPECT_EQ(0, map.translationYVar());
    EXPECT_EQ(7, map.rotationXVar());
    // A list without a plain transform of that kind and axis gives 0.
    const RaUnlockedBodyMap rotationsOnly = mapOf({{RZ, 3}});
    EXPECT_EQ(0, rotationsOnly.translationXVar());
    EXPECT_EQ(0, rotationsOnly.rotationYVar());
    EXPECT_EQ(3, rotationsOnly.rotationZVar());
    // Slots count the rotations X, Y, Z first and then the translations, so slot 2 is RZ, at index
    // 3, and slot 6 does not exist.
    EXPECT_EQ(map[3], map.findBySlot(2));
    EXPECT_EQ(nullptr, map.findBySlot(6));

    EXPECT_EQ(6, map.dofCodeAt(3));
    EXPECT_EQ(5, map.dofCodeAt(6));
    EXPECT_EQ(-1, map.dofCodeAt(7));
    EXPECT_EQ(-1, map.dofCodeAt(-1));
    // The two nines must be gone afterwards, since dofCodes replaces the content. The combined RY
    // adds no second 5 to the result.
    IntList codes{9, 9};
    map.dofCodes(codes);
    EXPECT_EQ((std::vector<int>{TX, TY, TZ, RZ, RY, RX}), vec(codes));
    codes.deleteAll();

    // Rotation axes are numbered 1 to 3 for X to Z, so RZ, RY, RX gives 3, 2, 1. The caller
    // provides room for three entries.
    int order[3] = {0, 0, 0};
    map.rotationOrder(order);
    EXPECT_EQ((std::vector<int>{3, 2, 1}), std::vector<int>(order, order + 3));
    RtDArray<int> arrayOrder;
    map.rotationOrder(arrayOrder);
    EXPECT_EQ((std::vector<int>{3, 2, 1}), vec(arrayOrder));

    // The unbound RY is left out of the result but still counts towards the three rotations that
    // drivenRotationOrder requires. The 7 already in the array is replaced.
    RaUnlockedBodyMap three = mapOf({{TX, 0}, {RZ, 1}, {RY, 0}, {RX, 2}});
    RtDArray<int> drivenOrder{7};
    three.drivenRotationOrder(drivenOrder);
    EXPECT_EQ((std::vector<int>{3, 1}), vec(drivenOrder));

    // Ids come out in list order and unbound transforms add none. For the combination on 8 and 9,
    // allSysVars gives both ids while rotationSysVars gives 8 only.
    RtDArray<int> all, translations, rotations;
    map.allSysVars(all);
    map.translationSysVars(translations);
    map.rotationSysVars(rotations);
    EXPECT_EQ((std::vector<int>{4, 5, 6, 7, 8, 9}), vec(all));
    EXPECT_EQ((std::vector<int>{4, 5}), vec(translations));
    EXPECT_EQ((std::vector<int>{6, 7, 8}), vec(rotations));

    // The list elements are themselves pointers to transforms. deleteAll frees these elements and
    // not the transforms, which the map still uses below.
    RtList<RaUnlockedTransform*> drivenBy9;
    map.transformsDrivenBy(9, drivenBy9);
    ASSERT_EQ(1, drivenBy9.length());
    EXPECT_EQ(map[6], *drivenBy9.at(0));
    drivenBy9.deleteAll();
    EXPECT_TRUE(map.isDrivenBy(5));
    // Two transforms are unbound, yet 0 must not match them, because it is no variable.
    EXPECT_FALSE(map.isDrivenBy(0));
    EXPECT_FALSE(map.isDrivenBy(10));

    RaFrame frame(1, 9);
    frame[5] = 0.5f;  // RZ
    RtQuaternion q;
    // A turn by 0.5 about Z has the quaternion w = cos(0.25), z = sin(0.25). The absolute values
    // are compared because q and -q describe the same rotation.
    map.motionRotation(q, frame);
    EXPECT_NEAR(std::cos(0.25f), std::fabs(q.w), 1e-6f);
    EXPECT_NEAR(std::sin(0.25f), std::fabs(q.z), 1e-6f);
}

TEST(RaUnlockedTransformListDeathTest, DrivenRotationOrderNeedsThreeRotations)
{
    // Both rotations are driven, but a third one is missing, and that alone ends the process. The
    // death test runs the call in a child process, so the other tests go on.
    RaUnlockedBodyMap two = mapOf({{RZ, 1}, {RY, 2}});
    RtDArray<int> out;
    EXPECT_DEATH(two.drivenRotationOrder(out), "");
}

TEST(RaUnlockedTransformList, Changes)
{
    // The list grows as TX; then RZ, TX; then RZ, TX, TY, since index 5 is past the end and the
    // combination is appended; then RZ, RX, TX, TY.
    RaUnlockedBodyMap map;
    map.appendTransform(TX, 1);
    map.appendTransform(9, 1);  // no such DOF: nothing
    map.insertTransform(0, RZ, 2);
    map.insertCombination(5, TY, RtDArray<int>{3}, RtDArray<float>{2}, 1.0f);
    map.insertTransform(1, RX, 0);
    EXPECT_EQ((std::vector<int>{-RZ, RX, -TX, -TY}), shape(map));
    EXPECT_EQ(RaUnlockedTransform::CombTranslation, map[3]->kind);

    const RaRotation replacement(1, 8);
    // The replacement lives on the stack, so the map has to store a copy of its own, equal but at
    // another address.
    map.setTransform(1, &replacement);
    EXPECT_TRUE(map[1]->equals(replacement));
    EXPECT_NE(&replacement, map[1]);
    map.setTransform(4, &replacement);  // outside: nothing
    EXPECT_EQ(4, map.count);

    // Slot 3 is TX, so the new TZ lands right behind it. The map takes over the allocated
    // transform, and the test does not delete it.
    map.insertAfterSlot(3, new RaTranslation(2, 0));
    EXPECT_EQ((std::vector<int>{-RZ, -RY, -TX, TZ, -TY}), shape(map));
    RaTranslation orphan(1);
    // Slot 0 is RX, which the replacement turned into RY above. Nothing is stored, so the stack
    // object stays with the caller.
    map.insertAfterSlot(0, &orphan);  // no RX: nothing
    EXPECT_EQ(5, map.count);

    map.appendCopy(&replacement);
    EXPECT_EQ(6, map.count);

    // Remapping: ids the map reaches change, others stay.
    RaUnlockedBodyMap remap = mapOf({{TX, 1}, {TY, 3}, {TZ, 0}});
    remap.appendCombination(RX, RtDArray<int>{1, 2, 3}, RtDArray<float>{1, 1, 1}, 0.0f);
    // Id n becomes entry n - 1 of the table: 1 turns into 10 and 2 into 20, while 3 lies past the
    // two entries and stays. Repeated ids are kept.
    remap.remapSysVars(RtDArray<int>{10, 20});
    RtDArray<int> ids;
    remap.allSysVars(ids);
    EXPECT_EQ((std::vector<int>{10, 3, 10, 20, 3}), vec(ids));

    // Copies are deep.
    RaUnlockedTransformList copy(remap);
    EXPECT_NE(copy[0], remap[0]);
    EXPECT_TRUE(copy[3]->equals(*remap[3]));
    // The plain transform list does not free its transforms, so the copies have to be deleted
    // here.
    for (int i = 0; i < copy.count; ++i)
        delete copy[i];
}

TEST(RaUnlockedBodyMap, ConstructionCopyAndEquality)
{
    // The codes give the order; the variables are listed by code.
    RaUnlockedBodyMap map(7, IntList({RX, TX, RZ, TY, TZ, RY}), IntList({11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(7, map.bodyId);
    EXPECT_EQ((std::vector<int>{-RX, -TX, -RZ, -TY, -TZ, -RY}), shape(map));
    // The variable is looked up at code - 1: RX has code 4 and takes the fourth entry, 14, and RZ
    // has code 6 and takes the sixth, 16.
    EXPECT_EQ(14, map[0]->plainSysVarId());
    EXPECT_EQ(16, map[2]->plainSysVarId());

    map.scaleVars[1] = 20;
    map.attributes.append(RaBodyMapAttribute("Open", 3, 4));
    // Copying an attribute does not carry the tag over, as the copy has 0xAAFF123 although the
    // source holds 0. Equality ignores the tag too, or equalsWithId would fail below.
    map.attributes[0].tag = 0;
    RaUnlockedBodyMap copy(map);
    EXPECT_EQ(0xAAFF123, copy.attributes[0].tag);
    EXPECT_EQ(20, copy.scaleVars[1]);
    EXPECT_NE(copy[0], map[0]);
    EXPECT_TRUE(copy.equalsWithId(map));

    RaUnlockedBodyMap other = copy;
    // The == operator leaves the body id out, and only equalsWithId compares it.
    other.bodyId = 8;
    EXPECT_TRUE(other == map);
    EXPECT_FALSE(other.equalsWithId(map));
    other.attributes[0].kind = 3;
    EXPECT_FALSE(other == map);

    // The target starts with two attributes and a transform so that an assignment which appended
    // instead of replacing would show.
    RaUnlockedBodyMap assigned;
    assigned.attributes.append(RaBodyMapAttribute("x", 1, 1));
    assigned.attributes.append(RaBodyMapAttribute("y", 1, 1));
    assigned.appendTransform(TX, 1);
    assigned = map;
    EXPECT_TRUE(assigned.equalsWithId(map));
    EXPECT_EQ(1, assigned.attributes.count);
    EXPECT_EQ(20, assigned.scaleVars[1]);

    // A code without a variable in the list is unbound.
    RaUnlockedBodyMap shortVars(1, IntList({TX, RZ}), IntList({5}));
    // TX has code 1 and finds the 5, but RZ would need a sixth entry in a list of one.
    EXPECT_EQ((std::vector<int>{-TX, RZ}), shape(shortVars));

    // Clearing drops the transforms and resets the scale variables, but the attributes survive.
    map.clear();
    EXPECT_EQ(0, map.count);
    EXPECT_EQ(0, map.scaleVars[1]);
    EXPECT_EQ(1, map.attributes.count);
}

TEST(RaUnlockedBodyMap, FindsAndPrints)
{
    // After the insertion the order is combined RY, TX, plain RY. A search by code stops at the
    // combination, while a search by kind and axis gets past it to index 2.
    RaUnlockedBodyMap map = mapOf({{TX, 1}, {RY, 2}});
    map.insertCombination(0, RY, RtDArray<int>{3}, RtDArray<float>{1}, 0.0f);
    map.bodyId = 4;
    EXPECT_EQ(map[0], map.findTransform(RY));  // combinations count
    EXPECT_EQ(map[1], map.findTransform(TX));
    EXPECT_EQ(nullptr, map.findTransform(RZ));
    EXPECT_EQ(nullptr, map.findTransform(0));
    EXPECT_EQ(map[2], map.findTransform(RaUnlockedTransform::Rotation, 1));

    // An attribute with variable 0 and kind 0 does not count for hasAttributes, though it still
    // takes up index 0.
    map.attributes.append(RaBodyMapAttribute("Blink", 0, 0));
    EXPECT_FALSE(map.hasAttributes());
    map.attributes.append(RaBodyMapAttribute("Open", 1, 4));
    EXPECT_TRUE(map.hasAttributes());
    // The name matches regardless of case, and a failed search sets the index to -1 instead of
    // leaving the old value.
    int index = 9;
    EXPECT_EQ(&map.attributes[1], map.findAttribute("OPEN", &index));
    EXPECT_EQ(1, index);
    EXPECT_EQ(nullptr, map.findAttribute("shut", &index));
    EXPECT_EQ(-1, index);

    // Transforms are separated by a newline with none after the last. Neither the combination's
    // constant nor the attributes appear in the text.
    std::ostringstream os;
    os << map;
    EXPECT_EQ("4  CombRotation  YAxis  \n  System Variables:\n  3\n  Coefficients:\n  1\n"
              "Translation  XAxis  1\nRotation  YAxis  2",
              os.str());
}

TEST(RaUnlockedBodyMap, AttributeValues)
{
    // Kind 4 ends up as 0 or 1. Kind 3 rounds to whole numbers with halves going up, so 2.5 gives
    // 3 and -2.5 gives -2. The value 1e39 is beyond the float range and becomes infinity.
    RaFrame frame(1, 2);
    struct Case {
        int kind;
        double set;
        float stored;
    } cases[] = {
        {4, 0.7, 1.0f}, {4, -3.0, 0.0f}, {4, 0.49, 0.0f}, {3, 2.5, 3.0f},
        {3, -2.5, -2.0f}, {1, -2.5, -2.5f}, {2, 1e39, HUGE_VALF},
    };
    for (const Case& c : cases) {
        const RaBodyMapAttribute a("a", 2, c.kind);
        a.setValue(frame, 7, c.set);
        EXPECT_EQ(c.stored, frame[1]) << c.kind << " " << c.set;
        double back = 0;
        EXPECT_TRUE(a.value(back, 7, frame));
        EXPECT_EQ(double(c.stored), back);
    }
    // As long as the variable lies inside the frame, no tag is created.
    EXPECT_EQ(nullptr, frame.tags);

    // Outside the frame's variables the value lives in a tag.
    const RaBodyMapAttribute tagged("lid", 0, 3);
    // The tag name is made from the body id and the attribute name. Kind 3 does not round here:
    // the text keeps 16 significant digits.
    tagged.setValue(frame, 7, 0.1234567890123456789);
    EXPECT_EQ("0.1234567890123457", RtTest::show(frame.tagValue("body7.lid")));
    double back = 0;
    EXPECT_TRUE(tagged.value(back, 7, frame));
    EXPECT_DOUBLE_EQ(0.1234567890123457, back);
    // Reading fails without a tag for that body, and also when the tag's text is not a number.
    EXPECT_FALSE(tagged.value(back, 8, frame));
    frame.setTag("body7.lid", "soon");
    EXPECT_FALSE(tagged.value(back, 7, frame));
    const RaBodyMapAttribute beyond("far", 3, 1);
    // Variable 3 is past the two in the frame, so the value goes to a tag and the frame does not
    // grow.
    beyond.setValue(frame, 7, -4.0);
    EXPECT_EQ("-4", RtTest::show(frame.tagValue("body7.far")));
    EXPECT_EQ(2, frame.count);
}

TEST(RaBodyMapRef, FilteredVariablesAndFilterComparison)
{
    // With id 2 held by the filter, TY contributes nothing and the combination on 2 and 4
    // contributes only 4.
    RaUnlockedBodyMap map = mapOf({{TX, 1}, {TY, 2}, {RZ, 3}});
    map.appendCombination(TZ, RtDArray<int>{2, 4}, RtDArray<float>{1, 1}, 0.0f);
    RaSysVarFilter filter;
    filter.enabled = true;
    filter.ids = {2};
    const RaBodyMapRef ref(&map, &filter);
    RtDArray<int> translations, rotations, all;
    ref.translationSysVars(translations);
    ref.rotationSysVars(rotations);
    ref.allSysVars(all);
    EXPECT_EQ((std::vector<int>{1, 4}), vec(translations));
    EXPECT_EQ((std::vector<int>{3}), vec(rotations));
    EXPECT_EQ((std::vector<int>{1, 3, 4}), vec(all));

    // Filters compare by effect and content, not by address: no filter equals an enabled one
    // without ids, and an equal copy matches. A disabled filter with the same ids differs from the
    // enabled one.
    RaSysVarFilter enabledEmpty, disabledSame, other;
    enabledEmpty.enabled = true;
    disabledSame.ids = {2};
    other.enabled = true;
    other.ids = {3};
    const RaSysVarFilter sameAgain = filter;
    struct Case {
        const RaSysVarFilter* a;
        const RaSysVarFilter* b;
        bool same;
    } cases[] = {
        {nullptr, &enabledEmpty, true}, {nullptr, nullptr, true},  {nullptr, &filter, false},
        {&filter, &enabledEmpty, false}, {&filter, &sameAgain, true}, {&filter, &disabledSame, false},
        {&filter, &other, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.same, RaBodyMapRef(&map, c.a).sameFilter(RaBodyMapRef(&map, c.b)));
        // Swapping the two sides checks that the comparison is symmetric, including when one
        // filter is null.
        EXPECT_EQ(c.same, RaBodyMapRef(&map, c.b).sameFilter(RaBodyMapRef(&map, c.a)));
    }
}
