/*
 * Checks how BODY and SLIDER_GROUP sections turn into objects and back into text, and which
 * messages a bad section leaves. Bodies are read from an RtISStream and slider groups from plain
 * characters, usually after blockText has prepared the section. The helpers return the object
 * whatever the outcome, so a test can look at the messages in chain() and at what was stored
 * before a failure. In the chain the innermost cause stands first and the enclosing section last.
 * Further tests cover the body's transform and the characters allowed in names.
 */
#include "model/RaMDBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/RtSStream.h"
#include "model/tests/RaMDTestSupport.h"

namespace {

using RaMDTest::blockText;
using RaTest::chain;
using RtTest::show;
using Strings = std::vector<std::string>;

class RaMDBodyTest : public RaTest::StatusTest {};

// A BODY section of a file, read as the file reader reads it.
RaMDBody readBody(const std::string& section)
{
    // A named local keeps the characters alive while the stream reads them. Nothing is checked
    // here; the callers judge by chain().
    const std::string text = blockText(section);
    RtISStream in(text.c_str());
    RaMDBody body;
    body.read(in);
    return body;
}

// A valid section for rows that test something else, since a body without one is an error of its
// own.
const char* const kCoordinates =
    "  COORDINATE_SYSTEM {\n"
    "    TRANSLATION: 0 0 0\n"
    "    ROTATION: 0 0 0 Z Y X\n"
    "  }\n";

std::string bodyWith(const std::string& entries)
{
    return "BODY {\n" + entries + "}\n";
}

// Keywords and axis letters match in either case, a comment line is passed over, and words behind
// the third axis are ignored.
TEST_F(RaMDBodyTest, KeywordsOfAllCasesFillTheBody)
{
    const RaMDBody b = readBody(
        "BODY {\n"
        "  name: arm\n"
        "  Id: 4\n"
        "  # a comment line\n"
        "  coordinate_system {\n"
        "    translation: 1 2.5 -3\n"
        "    Rotation: 0.5 0 -1 z y x trailing words\n"
        "  }\n"
        "  Parent_Name: GLOBAL\n"
        "}\n");
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(show(b.name), "arm");
    EXPECT_EQ(b.id, 4);
    EXPECT_FALSE(b.idUnset);
    EXPECT_EQ(b.translation[1], 2.5f);
    EXPECT_EQ(b.translation[2], -3.0f);
    EXPECT_EQ(b.rotation[0], 0.5f);
    EXPECT_EQ(b.rotation[2], -1.0f);
    ASSERT_EQ(b.rotationOrder.count, 3);
    // Axes are numbered X 1, Y 2 and Z 3, so "z y x" is stored as 3, 2, 1.
    EXPECT_EQ(b.rotationOrder[0], 3);
    EXPECT_EQ(b.rotationOrder[1], 2);
    EXPECT_EQ(b.rotationOrder[2], 1);
    EXPECT_EQ(show(b.parentName), "GLOBAL");

    // Without an ID entry the id stays unset.
    const RaMDBody plain = readBody(bodyWith(std::string("  NAME: a_b-c.d\n") + kCoordinates));
    EXPECT_TRUE(chain().empty());
    EXPECT_TRUE(plain.idUnset);
    // A missing PARENT_NAME is no error and leaves the parent null.
    EXPECT_TRUE(plain.parentName.isNull());
}

// Entries are handled in file order, so a message can name the body if NAME came earlier: a bad ID
// after NAME is reported for body "arm", the same ID before NAME without a body. These errors end
// the section, which is why the FOO row has no second message about its missing COORDINATE_SYSTEM.
TEST_F(RaMDBodyTest, BodyErrorsNameTheBodyOnceItsNameIsKnown)
{
    struct Case {
        std::string entries;
        Strings messages;
    };
    const std::string cs = kCoordinates;
    // The one-line form of COORDINATE_SYSTEM, with a colon, is read as section content too. There
    // "1 2" lacks its third number, and the failure climbs from the value to the component, the
    // entry and the section, which gives four messages.
    const Case cases[] = {
        {"  NAME {\n  }\n", {"Invalid value for NAME in BODY section."}},
        {"  NAME: a b\n" + cs, {"Body name \"a b\" has invalid characters."}},
        {"  NAME: caf\xc3\xa9\n" + cs, {"Body name \"caf\xc3\xa9\" has invalid characters."}},
        {"  NAME: arm\n", {"No COORDINATE_SYSTEM specified in BODY section."}},
        {"  ID: 3\n", {"No NAME specified in BODY section."}},
        {"  NAME: arm\n  ID: x\n" + cs, {"Invalid integer value.", "Unable to read ID for body \"arm\"."}},
        {"  ID: x\n  NAME: arm\n", {"Invalid integer value.", "Unable to read ID."}},
        {"  NAME: arm\n  PARENT_NAME {\n  }\n", {"Invalid value for PARENT_NAME for body \"arm\"."}},
        {"  NAME: arm\n  FOO: 1\n", {"Unrecognized key word \"FOO\" in BODY section for body \"arm\"."}},
        {"  NAME: arm\n  COORDINATE_SYSTEM {\n    ROTATION: 0 0 0 X Y Z\n  }\n",
         {"No TRANSLATION specified in COORDINATE_SYSTEM section.",
          "Unable to read COORDINATE_SYSTEM section for body \"arm\"."}},
        {"  NAME: arm\n  COORDINATE_SYSTEM {\n    TRANSLATION: 1 2 3\n  }\n",
         {"No ROTATION specified in COORDINATE_SYSTEM section.",
          "Unable to read COORDINATE_SYSTEM section for body \"arm\"."}},
        {"  NAME: arm\n  COORDINATE_SYSTEM: TRANSLATION: 1 2\n",
         {"No value given.", "Invalid Z component", "Unable to read value for TRANSLATION.",
          "Unable to read COORDINATE_SYSTEM section for body \"arm\"."}},
        {"  NAME: arm\n  COORDINATE_SYSTEM {\n    SCALE: 1\n  }\n",
         {"Unrecognized key word \"SCALE\" in COORDINATE_SYSTEM section.",
          "Unable to read COORDINATE_SYSTEM section for body \"arm\"."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        RtGlobalStatus.clear();
        readBody(bodyWith(c.entries));
        EXPECT_EQ(chain(), c.messages);
    }
}

TEST_F(RaMDBodyTest, AParentWithBlanksIsReportedButKeptAndReadingGoesOn)
{
    const RaMDBody b = readBody(bodyWith("  NAME: arm\n  PARENT_NAME: upper arm\n" + std::string(kCoordinates)));
    // Unlike a PARENT_NAME given as a block, this error does not stop the reader. The
    // COORDINATE_SYSTEM behind it is still taken, or a message about its absence would follow.
    EXPECT_EQ(chain(), (Strings{"Body names cannot contain spaces.", "Invalid value for PARENT_NAME for body \"arm\"."}));
    EXPECT_EQ(show(b.parentName), "upper arm");
    EXPECT_EQ(b.rotationOrder[0], 3);
}

// The order is filled from the left up to the first bad entry, and the open places hold -1: "Z Z
// Y" gives 3, -1, -1. A fresh body has the order Z Y X, so the -1 values show that the reader
// clears the order before filling it.
TEST_F(RaMDBodyTest, RotationOrdersNeedEachAxisOnce)
{
    struct Case {
        const char* rotation;
        Strings messages;
        int order[3];
    };
    // W is an identifier but no axis, 7 is no identifier, and a missing third letter fails while
    // an identifier is expected, so the three get different messages. In the last row X stands
    // where the third number belongs, so no axis is read.
    const Case cases[] = {
        {"0 0 0 x Y z", {}, {1, 2, 3}},
        {"0 0 0 X Y X",
         {"The \"X\" component of the rotation order is specified more than once in the COORDINATE_SYSTEM section."},
         {1, 2, -1}},
        {"0 0 0 Z Z Y",
         {"The \"Z\" component of the rotation order is specified more than once in the COORDINATE_SYSTEM section."},
         {3, -1, -1}},
        {"0 0 0 X Y", {"Expecting identifier."}, {1, 2, -1}},
        {"0 0 0 X Y W", {"The rotation order has not been fully specified."}, {1, 2, -1}},
        {"0 0 0 X 7 Z", {"Invalid identifier."}, {1, -1, -1}},
        {"0 0 X Y Z", {"Invalid floating point value.", "Invalid Z component", "Unable to read value for ROTATION."},
         {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        RtGlobalStatus.clear();
        // readCoordinateSystem takes the entries between the braces, so the text has neither
        // header nor closing brace.
        const std::string text = std::string("TRANSLATION: 0 0 0\nROTATION: ") + c.rotation + "\n";
        RtISStream in(text.c_str());
        RaMDBody b;
        b.readCoordinateSystem(in);
        EXPECT_EQ(chain(), c.messages);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(b.rotationOrder[i], c.order[i]) << i;
    }
}

TEST_F(RaMDBodyTest, WritingGivesTheFileFormAndReadsBack)
{
    RaMDBody b;
    b.name = "arm";
    b.translation[0] = 1.5f;
    b.translation[1] = -2;
    b.translation[2] = 1e-7f;
    b.rotation[0] = -0.0f;
    b.rotation[1] = 0.5f;
    b.rotation[2] = 0;
    // Numbers come out in short form, as in 1e-07, and negative zero as plain 0. The ID line is
    // left out while idUnset holds, whereas PARENT_NAME is written even without a parent.
    const std::string text = RaTest::written(b);
    EXPECT_EQ(text,
              "BODY {\n"
              "  NAME: arm\n"
              "  COORDINATE_SYSTEM {\n"
              "    TRANSLATION: 1.5 -2 1e-07\n"
              "    ROTATION: 0 0.5 0 Z Y X\n"
              "  }\n"
              "  PARENT_NAME: \n"
              "}\n");
    EXPECT_TRUE(chain().empty());

    b.id = 12;
    b.idUnset = false;
    b.parentName = "torso";
    b.rotationOrder[1] = 7;  // not an axis: nothing is written for it
    const std::string withId = RaTest::written(b);
    EXPECT_NE(withId.find("  NAME: arm\n  ID: 12\n"), std::string::npos);
    EXPECT_NE(withId.find("    ROTATION: 0 0.5 0 Z X\n"), std::string::npos);
    EXPECT_NE(withId.find("  PARENT_NAME: torso\n}\n"), std::string::npos);

    // Sets a full order again, 3, 1, 2 for Z X Y, since the reader refuses one that lacks an axis.
    b.rotationOrder[1] = 1;
    b.rotationOrder[2] = 2;
    const RaMDBody back = readBody(RaTest::written(b));
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(RaTest::written(back), RaTest::written(b));
}

TEST_F(RaMDBodyTest, FailingStreamsGiveTheWriteErrors)
{
    RaMDBody b;
    b.name = "arm";
    const Strings seen = RaTest::writeFailures(b);
    EXPECT_EQ(seen, (Strings{"Unable to write file.", "Error writing file.", "Unable to write COORDINATE_SYSTEM section."}));
}

// The point (1, 0, 0) turned a quarter about Z is (0, 1, 0), and moved by (1, 2, 3) it is (1, 3,
// 3). Translating first would give (-2, 2, 3) instead. Angles are in radians, and the tolerance
// covers float rounding.
TEST_F(RaMDBodyTest, TheCoordinateSystemRotatesThenTranslates)
{
    RaMDBody b;
    b.translation[0] = 1;
    b.translation[1] = 2;
    b.translation[2] = 3;
    b.rotation[2] = float(M_PI / 2);  // about Z
    RtCoordSystem m;
    b.coordSystem(m);
    RtPoint p;
    RtTransformPoint(p, RtPoint(1, 0, 0), m);
    EXPECT_NEAR(p.x, 1.0f, 1e-6);
    EXPECT_NEAR(p.y, 3.0f, 1e-6);
    EXPECT_NEAR(p.z, 3.0f, 1e-6);
    // A layout with the x translation at index 3 would give 1 here, so this pins down where the
    // matrix keeps its translation.
    EXPECT_EQ(m.m[3], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);

    RtFloatArray angles;
    angles.append(0.1f);
    angles.append(0.2f);
    angles.append(0.3f);
    b.setRotation(angles);
    EXPECT_EQ(b.rotation[1], 0.2f);
}

// A SLIDER_GROUP section read in place from its block text.
RaMDSliderGroup readGroup(const std::string& section)
{
    // The text is gone once the group is returned, so the group must hold its own copies of the
    // names.
    const std::string text = blockText(section);
    RaMDSliderGroup g;
    g.read(text.c_str(), nullptr);
    return g;
}

Strings sliderNames(const RaMDSliderGroup& g)
{
    Strings out;
    for (int i = 0; i < g.sliderNames.count; ++i)
        out.push_back(show(g.sliderNames[i]));
    return out;
}

// The names c, a, b, a and the blank line become four sorted names without the repeat. Inside
// SLIDERS a blank line is an empty name, which sorts first. Blanks around "faces" are trimmed, the
// later name entry changes nothing, and the unknown EXTRA block is skipped together with the block
// inside it.
TEST_F(RaMDBodyTest, SlidersAreStoredSortedAndOnce)
{
    const RaMDSliderGroup g = readGroup(
        "SLIDER_GROUP {\n"
        "  NAME:   faces  \n"
        "  SLIDERS {\n"
        "    c\n"
        "    a\n"
        "    b\n"
        "    a\n"
        "\n"
        "  }\n"
        "  name: ignored\n"
        "  EXTRA {\n"
        "    INNER {\n"
        "    }\n"
        "  }\n"
        "}\n");
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(show(g.name), "faces");
    EXPECT_EQ(sliderNames(g), (Strings{"", "a", "b", "c"}));
    // order has one entry per name; c, at index 3, has 3 there.
    ASSERT_EQ(g.order.count, 4);
    EXPECT_EQ(g.order[3], 3);
    EXPECT_EQ(g.findSlider(RtStr("c")), 3);
    EXPECT_EQ(g.findSlider(RtStr("d")), -1);

    EXPECT_EQ(RaTest::written(g),
              "SLIDER_GROUP {\n"
              "  NAME: faces\n"
              "  SLIDERS {\n"
              "    \n"
              "    a\n"
              "    b\n"
              "    c\n"
              "  }\n"
              "}\n");
    // The line of four blanks reads as the empty name again, so the round trip keeps four sliders.
    const RaMDSliderGroup back = readGroup(RaTest::written(g));
    EXPECT_EQ(sliderNames(back), sliderNames(g));

    // Neither entry is needed; a second SLIDERS block replaces the first.
    const RaMDSliderGroup bare = readGroup("SLIDER_GROUP {\n  SLIDERS {\n    x\n  }\n  SLIDERS {\n    y\n  }\n}\n");
    EXPECT_TRUE(chain().empty());
    EXPECT_TRUE(bare.name.isNull());
    EXPECT_EQ(sliderNames(bare), Strings{"y"});
}

TEST_F(RaMDBodyTest, SliderGroupErrorsEndTheSection)
{
    struct Case {
        const char* section;
        Strings messages;
    };
    // Between entries a blank or comment line is taken as a tag without ':' or '{' and fails, in
    // contrast to the blank line inside SLIDERS. The colon must follow its tag directly, so "NAME
    // : a" fails as well.
    const Case cases[] = {
        {"SLIDER_GROUP {\n  SLIDERS {\n    two words\n  }\n}\n",
         {"Names cannot contain spaces.", "Invalid slider name.", "Unable to read SLIDERS section."}},
        {"SLIDER_GROUP {\n  NAME: a\n\n  SLIDERS {\n  }\n}\n", {"No ':' or '{' following tag ''."}},
        {"SLIDER_GROUP {\n  NAME: a\n  # note\n  SLIDERS {\n  }\n}\n", {"No ':' or '{' following tag ''."}},
        {"SLIDER_GROUP {\n  NAME : a\n}\n", {"No ':' or '{' following tag 'NAME'."}},
        {"SLIDER_GROUP {\n  NAME: a b\n}\n", {"Names cannot contain spaces.", "Invalid value for NAME."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        RtGlobalStatus.clear();
        readGroup(c.section);
        EXPECT_EQ(chain(), c.messages);
    }

    // Closing lines, on text the keyword reader never hands over.
    const struct {
        const char* text;
        Strings messages;
    } ends[] = {
        {"SLIDERS {\na\n} x\n", {"Invalid character ('x') trailing '}'.", "Error at end of SLIDERS section."}},
        {"SLIDERS {\na\n}  # done\n", {}},
        {"SLIDERS {\na\n", {"Hit end of file without reading '}'.", "Error at end of SLIDERS section."}},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.text);
        RtGlobalStatus.clear();
        // These texts start at the inner block and bypass blockText, so the closing line reaches
        // the reader as it stands. Behind '}' a comment is accepted, but a stray x is not.
        RaMDSliderGroup g;
        g.read(e.text, nullptr);
        EXPECT_EQ(chain(), e.messages);
    }
}

// The range of valid characters starts behind the blank and ends at '~', which shuts out tabs and
// DEL. An empty name passes.
TEST_F(RaMDBodyTest, BodyNamesArePrintableAscii)
{
    EXPECT_TRUE(RtIsValidBodyName(RtStr("")));
    EXPECT_TRUE(RtIsValidBodyName(RtStr("a.b-c_d!~")));
    EXPECT_FALSE(RtIsValidBodyName(RtStr("a\tb")));
    EXPECT_FALSE(RtIsValidBodyName(RtStr("\x7f")));
    EXPECT_TRUE(RtCheckBodyNameSuffix(RtStr("_2"), nullptr));
    EXPECT_FALSE(RtCheckBodyNameSuffix(RtStr(" 2"), nullptr));
    // A single message remains because RtIsValidBodyName answers silently, while
    // RtCheckBodyNameSuffix also reports the suffix it refuses.
    EXPECT_EQ(chain(), Strings{"Body name suffix \" 2\" has invalid characters."});
}

}  // namespace
