/*
 * Checks how a vertex set is read from keyword text, written back, copied and renumbered. Section
 * text goes through the fixture's read, which reduces it to block text and passes it to
 * RaMDVertices::read together with the slider groups that BLEND entries are looked up in. Faults
 * are reported through the global status, so the tests compare the whole message chain, innermost
 * message first, and clear it between attempts. Vertex indices count from 1, while a slider index
 * counts from 0 into the sorted names of its group.
 */
#include "model/RaMDVertices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/RaOwnedList.h"
#include "model/tests/RaMDTestSupport.h"

namespace {

using RaMDTest::blockText;
using RaTest::chain;
using RtTest::show;
using Strings = std::vector<std::string>;

// Two slider groups as the file reader stores them: names sorted.
class RaMDVerticesTest : public RaTest::StatusTest {
protected:
    void SetUp() override
    {
        RaTest::StatusTest::SetUp();
        face.name = "face";
        RtDArray<RtStr> names;
        names.append(RtStr("blink"));
        names.append(RtStr("smile"));
        face.setSortedSliderNames(names);
        groups.append(&face);
    }

    // A VERTICES section of a file, read as the file reader reads it, or
    // block text as it is.
    void read(RaMDVertices& v, const std::string& section)
    {
        // The rfind at position 0 is a prefix test. Text that starts otherwise, such as
        // "COORDINATES {", reaches the reader unstripped, so a case can hand over a line like "}
        // x" exactly as typed.
        const std::string text = section.rfind("VERTICES {", 0) == 0 ? blockText(section) : section;
        v.read(groups, text.c_str(), nullptr);
    }

    // Declared before groups, which stores its address: members are destroyed in reverse order, so
    // the list goes before the group it points to.
    RaMDSliderGroup face;
    RtDArray<RaMDSliderGroup*> groups;
};

// The list stores pointers, so dereferencing the slot yields the effect, which still belongs to v.
// The slot is dereferenced unchecked: i must be below the length.
const RaMDFlexVEffects* flexAt(const RaMDVertices& v, int i)
{
    return *v.flexEffects.at(i);
}

TEST_F(RaMDVerticesTest, ReadingFillsNameCoordinatesAndEffects)
{
    RaMDVertices v;
    read(v,
         "VERTICES {\n"
         "  NAME: arm_vertices\n"
         "  COORDINATES {\n"
         "    0 0 0\n"
         "    1 2.5 -3 ignored text\n"
         "    1e1   0x1p1 .5\n"
         "  }\n"
         "  UNKNOWN: value \\\n"
         "    continued\n"
         "  OTHER {\n"
         "    INNER {\n"
         "    }\n"
         "  }\n"
         "  EFFECTS {\n"
         "    FLEX {\n"
         "      body: upper\n"
         "      WEIGHTS {\n"
         "        0.25 1 0.75\n"
         "        3\n"
         "      }\n"
         "    }\n"
         "    BLEND {\n"
         "      SLIDER_GROUP: face\n"
         "      SLIDER_NAME: smile\n"
         "      VECTORS {\n"
         "        1 0 0 2\n"
         "        0.5 -1 2 3 rest \\\n"
         "        of the line\n"
         "      }\n"
         "    }\n"
         "    BLEND {\n"
         "      SLIDER_NAME: blink\n"
         "      VECTORS {\n"
         "        0 0 1 1\n"
         "      }\n"
         "    }\n"
         "  }\n"
         "}\n");
    // An empty chain shows that UNKNOWN with its continued line and OTHER with its inner block
    // were skipped whole; a skip that ended early would leave a line or brace to be taken for the
    // next tag.
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(show(v.name), "arm_vertices");
    ASSERT_EQ(v.coordinates.count, 3);
    EXPECT_EQ(v.coordinates[1].y, 2.5f);
    EXPECT_EQ(v.coordinates[1].z, -3.0f);
    EXPECT_EQ(v.coordinates[2].x, 10.0f);
    // A hexadecimal float: 0x1p1 is 1 times 2 to the power 1, so 2.
    EXPECT_EQ(v.coordinates[2].y, 2.0f);
    EXPECT_EQ(v.coordinates[2].z, 0.5f);

    ASSERT_EQ(v.flexEffects.length(), 1);
    const RaMDFlexVEffects* flex = flexAt(v, 0);
    EXPECT_EQ(show(flex->bodyName), "upper");
    // Weights are read as a run of numbers, not line by line: "0.25 1 0.75" and the "3" below it
    // pair up as (0.25, 1) and (0.75, 3).
    ASSERT_EQ(flex->weights.count, 2);
    EXPECT_EQ(flex->weights[0].weight, 0.25f);
    EXPECT_EQ(flex->weights[0].vertexIndex, 1);
    EXPECT_EQ(flex->weights[1].weight, 0.75f);
    EXPECT_EQ(flex->weights[1].vertexIndex, 3);

    // The second BLEND names no group and takes the one named before it.
    ASSERT_EQ(v.blendEffects.count, 2);
    const RaMDBlendVEffects* smile = v.blendEffects[0];
    EXPECT_EQ(show(smile->sliderGroup), "face");
    // The slider name is turned into its position in the sorted list blink, smile, so smile gives
    // 1 and the blink entry below gives 0.
    EXPECT_EQ(smile->sliderIndex, 1);
    ASSERT_EQ(smile->vectors.count, 2);
    EXPECT_EQ(smile->vectors[0].x, 1.0f);
    EXPECT_EQ(smile->vectors[0].vertexIndex, 2);
    EXPECT_EQ(smile->vectors[1].y, -1.0f);
    EXPECT_EQ(smile->vectors[1].vertexIndex, 3);
    EXPECT_EQ(show(v.blendEffects[1]->sliderGroup), "face");
    EXPECT_EQ(v.blendEffects[1]->sliderIndex, 0);
    EXPECT_EQ(v.blendEffects[1]->vectors[0].z, 1.0f);
}

TEST_F(RaMDVerticesTest, LaterBlocksReplaceEarlierOnes)
{
    RaMDVertices named;
    read(named, "VERTICES {\n  NAME: only\n}\n");
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(show(named.name), "only");
    EXPECT_EQ(named.coordinates.count, 0);
    EXPECT_EQ(named.flexEffects.length(), 0);

    std::string many = "VERTICES {\n  COORDINATES {\n";
    for (int i = 0; i < 250; ++i)
        many += "    " + std::to_string(i) + " 0 0\n";
    many += "  }\n}\n";
    RaMDVertices big;
    read(big, many);
    EXPECT_TRUE(chain().empty());
    EXPECT_TRUE(big.name.isNull());
    ASSERT_EQ(big.coordinates.count, 250);
    EXPECT_EQ(big.coordinates[249].x, 249.0f);

    RaMDVertices twice;
    read(twice,
         "VERTICES {\n"
         "  COORDINATES {\n    1 1 1\n    2 2 2\n  }\n"
         "  EFFECTS {\n    FLEX {\n      BODY: a\n    }\n  }\n"
         "  COORDINATES {\n    3 3 3\n  }\n"
         "  EFFECTS {\n    FLEX {\n      BODY: b\n    }\n  }\n"
         "}\n");
    EXPECT_TRUE(chain().empty());
    // Two points in the first block and one in the second leave 1, not 3: a repeated block starts
    // its part afresh.
    ASSERT_EQ(twice.coordinates.count, 1);
    EXPECT_EQ(twice.coordinates[0].x, 3.0f);
    ASSERT_EQ(twice.flexEffects.length(), 1);
    EXPECT_EQ(show(flexAt(twice, 0)->bodyName), "b");
}

// A fault inside an effect adds one message for the effect and one for EFFECTS. An index too large
// for the coordinates is found later, once the whole block is read, and gives a single message.
TEST_F(RaMDVerticesTest, ErrorsEndTheSet)
{
    const std::string coords = "  COORDINATES {\n    0 0 0\n    1 1 1\n    2 2 2\n  }\n";
    // Closes both EFFECTS and VERTICES behind inner, so inner must be balanced or, as a check
    // further down does, close EFFECTS and open it again. The coordinates in front have three
    // points, which makes 1 to 3 the usable indices.
    auto effects = [&](const std::string& inner) { return "VERTICES {\n" + coords + "  EFFECTS {\n" + inner + "  }\n}\n"; };
    auto flex = [&](const std::string& weights) {
        return effects("    FLEX {\n      BODY: b\n      WEIGHTS {\n        " + weights + "\n      }\n    }\n");
    };
    auto blend = [&](const std::string& entries) { return effects("    BLEND {\n" + entries + "    }\n"); };
    const std::string vectors = "      VECTORS {\n        1 0 0 1\n      }\n";
    const Strings flexFailed = {"Unable to read FLEX effect.", "Unable to read EFFECTS section."};
    const Strings blendFailed = {"Unable to read BLEND section.", "Unable to read EFFECTS section."};
    auto then = [](Strings first, const Strings& rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    struct Case {
        std::string section;
        Strings messages;
    };
    // An empty message list means the section is accepted. A blank line, or one left blank by a
    // removed comment, counts as an empty tag between the entries of the set and of EFFECTS, but
    // is harmless inside FLEX. Index 0 is refused while the effect is being read, and VECTORS also
    // refuses "01" for its leading zero. The last case has no coordinates at all, so even index 1
    // is too large.
    const Case cases[] = {
        {"VERTICES {\n  NAME: a\n\n" + coords + "}\n", {"No ':' or '{' following tag ''."}},
        {"VERTICES {\n  NAME: a\n  # comment\n}\n", {"No ':' or '{' following tag ''."}},
        {"VERTICES {\n  NAME: two words\n}\n", {"Names cannot contain spaces.", "Invalid value for NAME."}},
        {"VERTICES {\n  NAME : a\n}\n", {"No ':' or '{' following tag 'NAME'."}},
        {"VERTICES {\n  COORDINATES {\n    1 x 2\n  }\n}\n",
         {"Invalid float value.", "Unable to read COORDINATES section."}},
        {"COORDINATES {\n1 2 3\n} x\n",
         {"Invalid character ('x') trailing '}'.", "Error at end of COORDINATES section."}},
        // FLEX content goes through the keyword reader, which skips blank lines.
        {effects("    FLEX {\n      BODY: b\n\n    }\n"), {}},
        {effects("    FLEX {\n      BODY: b\n    }\n\n    FLEX {\n    }\n"),
         {"No ':' or '{' following tag ''.", "Unable to read EFFECTS section."}},
        {flex("0.5 0"), then({"Invalid vertex index (0) in WEIGHTS section."}, flexFailed)},
        {flex("0.5 1 0.25"), then({"Unable to read vertex index in WEIGHTS section."}, flexFailed)},
        {flex("x 1"), then({"Unable to read weighting in WEIGHTS section."}, flexFailed)},
        {effects("    FLEX {\n      BODY: a b\n    }\n"),
         then({"Body names cannot contain spaces.", "Invalid value for BODY in FLEX section."}, flexFailed)},
        {effects("    FLEX {\n      BODY {\n      }\n    }\n"),
         then({"Invalid value for BODY in FLEX section."}, flexFailed)},
        {effects("    FLEX {\n      Other: 1\n    }\n"), then({"Unrecognized key word \"Other\"."}, flexFailed)},
        {blend("      SLIDER_GROUP: later\n      SLIDER_NAME: smile\n" + vectors),
         then({"Invalid SLIDER_GROUP 'later' specified."}, blendFailed)},
        {blend("      SLIDER_GROUP: face\n      SLIDER_NAME: frown\n" + vectors),
         then({"Invalid SLIDER_NAME 'frown' specified."}, blendFailed)},
        {blend("      SLIDER_GROUP: face\n" + vectors), then({"No SLIDER_NAME specified in BLEND section."}, blendFailed)},
        {blend("      SLIDER_NAME: smile\n" + vectors), then({"No SLIDER_GROUP specified in BLEND section."}, blendFailed)},
        {blend("      SLIDER_GROUP : face\n      SLIDER_NAME: smile\n" + vectors),
         then({"No ':' or '{' following tag 'SLIDER_GROUP'."}, blendFailed)},
        {blend("      SLIDER_GROUP: face\n      SLIDER_NAME: smile\n      VECTORS {\n        1 0 0 01\n      }\n"),
         then({"Invalid vertex index value.", "Unable to read VECTORS section."}, blendFailed)},
        {blend("      SLIDER_GROUP: face\n      SLIDER_NAME: smile\n      VECTORS {\n        1 0 0 0\n      }\n"),
         then({"Invalid vertex index value.", "Unable to read VECTORS section."}, blendFailed)},
        // Effect indices are compared with the coordinates once the block is
        // read, whatever the order of the entries.
        {flex("0.5 4"), {"Invalid vertex index (4) in WEIGHTS section."}},
        {blend("      SLIDER_GROUP: face\n      SLIDER_NAME: smile\n      VECTORS {\n        1 0 0 4\n      }\n"),
         {"Invalid vertex index (4) in VECTORS section."}},
        {"VERTICES {\n  EFFECTS {\n    FLEX {\n      WEIGHTS {\n        1 1\n      }\n    }\n  }\n}\n",
         {"Invalid vertex index (1) in WEIGHTS section."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        // The status is global, so without this a case could also see the messages of the cases
        // before it.
        RtGlobalStatus.clear();
        RaMDVertices v;
        read(v, c.section);
        EXPECT_EQ(chain(), c.messages);
    }

    // The first BLEND of an EFFECTS block cannot borrow the group of an
    // earlier one.
    RtGlobalStatus.clear();
    RaMDVertices v;
    // The inner text ends the first EFFECTS block and opens a second, which the helper then
    // closes. Within one block the second BLEND could have taken over face; across blocks it
    // fails.
    read(v, effects("    BLEND {\n      SLIDER_GROUP: face\n      SLIDER_NAME: smile\n" + vectors + "    }\n  }\n" +
                    "  EFFECTS {\n    BLEND {\n      SLIDER_NAME: smile\n" + vectors + "    }\n"));
    EXPECT_EQ(chain(), then({"No SLIDER_GROUP specified in BLEND section."}, blendFailed));

    // The fault inside a set of indices that fit is fine at the boundary.
    RtGlobalStatus.clear();
    RaMDVertices fits;
    // Index 3 equals the number of coordinates and is accepted; the 4 in the cases above is the
    // first one refused.
    read(fits, flex("0.5 3"));
    EXPECT_TRUE(chain().empty());
}

TEST_F(RaMDVerticesTest, WritingGivesTheFileFormAndReadsBack)
{
    RaMDVertices v;
    v.name = "arm_vertices";
    v.coordinates.append(RtPoint(0, 0.5f, -1));
    // Floats are written with six significant digits: 1/3 gives 0.333333 and 1234567 gives
    // 1.23457e+06, while 100000 fits without an exponent.
    v.coordinates.append(RtPoint(1.0f / 3, 100000, 1234567));
    RaMDFlexVEffects flex;
    flex.bodyName = "upper";
    flex.weights.append(RaMDFlexVEffects::Weight{0.25f, 2});
    v.appendFlexEffect(flex);
    RaMDBlendVEffects blend;
    blend.sliderGroup = "face";
    blend.sliderIndex = 1;
    blend.vectors.append(RaMDBlendVEffects::Vector{1, 0, 0, 1});
    v.addBlendEffect(blend);
    // Effects the groups cannot name are left out.
    RaMDBlendVEffects lost = blend;
    // No entry of groups is called gone, and the -1 below is no position in the slider names, so
    // neither effect has a name to write. Both are skipped without a message.
    lost.sliderGroup = "gone";
    v.addBlendEffect(lost);
    RaMDBlendVEffects unresolved = blend;
    unresolved.sliderIndex = -1;
    v.addBlendEffect(unresolved);

    const std::string text = RaMDTest::written([&](std::ostream& out) { v.write(out, groups); });
    EXPECT_TRUE(chain().empty());
    // BLEND effects come before FLEX effects, although the flex effect was added first.
    EXPECT_EQ(text,
              "VERTICES {\n"
              "  NAME: arm_vertices\n"
              "  COORDINATES {\n"
              "    0 0.5 -1\n"
              "    0.333333 100000 1.23457e+06\n"
              "  }\n"
              "  EFFECTS {\n"
              "    BLEND {\n"
              "      SLIDER_GROUP: face\n"
              "      SLIDER_NAME: smile\n"
              "      VECTORS {\n"
              "        1 0 0 1\n"
              "      }\n"
              "    }\n"
              "    FLEX {\n"
              "      BODY: upper\n"
              "      WEIGHTS {\n"
              "        0.25 2\n"
              "      }\n"
              "    }\n"
              "  }\n"
              "}\n");

    RaMDVertices back;
    read(back, text);
    EXPECT_TRUE(chain().empty());
    // Texts are compared, not sets: 0.333333 reads back as a slightly different float than 1/3,
    // yet prints the same digits.
    EXPECT_EQ(RaMDTest::written([&](std::ostream& out) { back.write(out, groups); }), text);

    // A set whose only effect cannot be written keeps its EFFECTS block.
    RaMDVertices bare;
    bare.addBlendEffect(lost);
    EXPECT_EQ(RaMDTest::written([&](std::ostream& out) { bare.write(out, groups); }),
              "VERTICES {\n  EFFECTS {\n  }\n}\n");

    // The order follows the point where the stream breaks, which moves later with each attempt: a
    // break inside BLEND brings the BLEND and EFFECTS messages, and FLEX, written after it, is
    // reached only then.
    EXPECT_EQ(RaMDTest::writeFailures([&](std::ostream& out) { v.write(out, groups); }),
              (Strings{"Unable to write file.", "Unable to write BLEND effect.", "Unable to write EFFECTS section.",
                       "Unable to write FLEX effect."}));
}

TEST_F(RaMDVerticesTest, CopiesOwnTheirEffectsAndOffsetsMoveEveryIndex)
{
    RaMDVertices v;
    v.name = "a_vertices";
    v.coordinates.append(RtPoint(1, 2, 3));
    RaMDFlexVEffects flex;
    flex.weights.append(RaMDFlexVEffects::Weight{0.5f, 1});
    v.appendFlexEffect(flex);
    RaMDBlendVEffects blend;
    blend.vectors.append(RaMDBlendVEffects::Vector{0, 1, 0, 3});
    v.addBlendEffect(blend);

    RaMDVertices copy(v);
    // Adds 10 to the indices in both kinds of effect: 1 becomes 11 and 3 becomes 13. The set has
    // one point, so the shift does not hold indices to the coordinates.
    copy.offsetEffectIndices(10);
    EXPECT_EQ(flexAt(copy, 0)->weights[0].vertexIndex, 11);
    EXPECT_EQ(copy.blendEffects[0]->vectors[0].vertexIndex, 13);
    EXPECT_EQ(flexAt(v, 0)->weights[0].vertexIndex, 1);
    EXPECT_EQ(v.blendEffects[0]->vectors[0].vertexIndex, 3);

    RaMDVertices assigned;
    assigned.name = "old";
    assigned.appendFlexEffect(flex);
    assigned = copy;
    EXPECT_EQ(show(assigned.name), "a_vertices");
    EXPECT_EQ(assigned.flexEffects.length(), 1);
    EXPECT_NE(flexAt(assigned, 0), flexAt(copy, 0));

    // Source and target are the same set, so the append must stop at the effects present at the
    // start, one of each kind, and not go on to those it adds.
    v.appendEffects(v);
    EXPECT_EQ(v.flexEffects.length(), 2);
    EXPECT_EQ(v.blendEffects.count, 2);

    v.clear();
    EXPECT_TRUE(v.name.isNull());
    EXPECT_EQ(v.coordinates.count, 0);
    EXPECT_EQ(v.flexEffects.length(), 0);
    EXPECT_EQ(v.blendEffects.count, 0);

    EXPECT_EQ(show(RaMDVerticesName(RtStr("arm"))), "arm_vertices");

    RaMDFlexVEffects none;
    // No weights means no duplicates. Indices 2 and 4 differ; a second entry for 2 turns the
    // answer to false, even with another weight.
    EXPECT_TRUE(none.hasUniqueVertexIndices());
    none.weights.append(RaMDFlexVEffects::Weight{0.5f, 2});
    none.weights.append(RaMDFlexVEffects::Weight{0.5f, 4});
    EXPECT_TRUE(none.hasUniqueVertexIndices());
    none.weights.append(RaMDFlexVEffects::Weight{0.25f, 2});
    EXPECT_FALSE(none.hasUniqueVertexIndices());
}

}  // namespace
