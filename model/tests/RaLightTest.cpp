/*
 * Tests that light and lighting model records survive the trip between text and memory. Records
 * are parsed from strings, the attribute lists are compared by kind number, and the writer's text
 * is compared with the expected lines. Errors and warnings gather in the shared RtGlobalStatus,
 * which the tests read through chain() and clear between table rows. The readers start behind the
 * record letter, so a round trip cuts the first character off the written text.
 */
#include "model/RaLight.h"

#include <gtest/gtest.h>

#include "model/RaOwnedList.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using RaTest::readText;
using RaTest::written;

class RaLightTest : public RaTest::StatusTest {};

// Gives the kind of each entry in list order, so one comparison checks content and order. The
// numbers used below are 0 diffuse, 1 ambient, 2 specular, 3 position, 4 local viewer, 5
// attenuation, 6 spot direction and 7 spot light. They differ from the codes in the file, such as
// 101 for diffuse.
std::vector<int> kinds(const RtList<Ra_LightAttr*>& list)
{
    std::vector<int> out;
    for (RtDLListReadCursor c(list); c.isValid(); c.next())
        out.push_back(RaListItem<Ra_LightAttr>(c)->kind);
    return out;
}

TEST_F(RaLightTest, LightRecordReadsAndWritesEveryEntry)
{
    const std::string text = "I   3   1\n"
                             "101   0.200000   0.400000   0.600000\n"
                             "2   0.100000   0.100000   0.100000\n"
                             "102   1.000000   2.000000   3.000000   1.000000\n"
                             "103   0.000000   0.000000   -1.000000\n"
                             "104   10.000000   45.000000\n"
                             "0\n";
    RaLight light;
    EXPECT_EQ(readText(light, text.substr(1)), "\n");
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(light.id, 3);
    EXPECT_TRUE(light.on);
    // The file codes 101, 2, 102, 103 and 104 become these kinds, kept in file order.
    EXPECT_EQ(kinds(light.attributes), (std::vector<int>{0, 1, 3, 6, 7}));
    RaLightDiffuseAttr* d = light.diffuseAttr();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->red, 0.2f);
    EXPECT_EQ(d->green, 0.4f);
    EXPECT_EQ(d->blue, 0.6f);
    ASSERT_NE(light.positionAttr(), nullptr);
    EXPECT_EQ(light.positionAttr()->w, 1.0f);
    ASSERT_NE(light.spotLightAttr(), nullptr);
    EXPECT_EQ(light.spotLightAttr()->cutoff, 45.0f);
    // Writing gives back the same characters, so the list order decides the order of the lines.
    EXPECT_EQ(written(light), text);
}

// The exponent range is 0 to 128 with both ends included. A value outside is replaced by the
// nearer end, with a warning instead of a failure: 200 becomes 128 and -5 becomes 0. The message
// shows the value read as well as the one stored.
TEST_F(RaLightTest, SpotExponentIsClippedWithAWarning)
{
    struct Case {
        const char* entry;
        float exponent;
        const char* warning;  // null: none
    } cases[] = {
        {"104 200 30", 128.0f,
         "W:Warning while reading light id 3.\nSpot light exponent (200.000000) should be between 0.0 and 128.0.  "
         "Value clipped to 128.000000."},
        {"104 -5 30", 0.0f,
         "W:Warning while reading light id 3.\nSpot light exponent (-5.000000) should be between 0.0 and 128.0.  "
         "Value clipped to 0.000000."},
        {"104 128 30", 128.0f, nullptr},
        {"104 0 30", 0.0f, nullptr},
    };
    for (const Case& c : cases) {
        // Each row must start with an empty status, or it would also see the messages of the row
        // before.
        RtGlobalStatus.clear();
        RaLight light;
        readText(light, std::string("3 1 ") + c.entry + " 0\n");
        std::vector<std::string> expected;
        if (c.warning)
            expected.push_back(c.warning);
        EXPECT_EQ(chain(), expected) << c.entry;
        ASSERT_NE(light.spotLightAttr(), nullptr) << c.entry;
        EXPECT_EQ(light.spotLightAttr()->exponent, c.exponent) << c.entry;
        // The cutoff follows the exponent in the text, so 30 here shows that clipping does not
        // disturb the rest of the entry.
        EXPECT_EQ(light.spotLightAttr()->cutoff, 30.0f) << c.entry;
    }
}

// Each text breaks off or goes wrong at one field, and the reader reports that field alone. An
// on/off value of 2 is refused like the word "on", a missing closing 0 counts as a failed
// attribute status, and 201, a code of lighting models, is refused in a light.
TEST_F(RaLightTest, LightReaderMessages)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"x", "Unable to read light id."},
        {"3 2 0", "Unable to read light on/off status."},
        {"3 on 0", "Unable to read light on/off status."},
        {"3 1", "Unable to read light attribute status."},
        {"3 1 2 1 1", "Unable to read light ambient attribute."},
        {"3 1 101 1", "Unable to read light color attribute."},
        {"3 1 102 1 1 1", "Unable to read light position attribute."},
        {"3 1 103 x", "Unable to read light spot direction attribute."},
        {"3 1 104 1", "Unable to read light spot light attribute."},
        {"3 1 201 1 0", "Invalid light attribute."},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RaLight light;
        readText(light, c.text);
        EXPECT_EQ(chain(), std::vector<std::string>{c.message}) << c.text;
    }
}

TEST_F(RaLightTest, LightingModelRecord)
{
    RaLightingModel model;
    model.id = 2;
    model.on = true;
    model.addAttribute(RaLightLocalViewerAttr(1));
    // The 202 line holds the constant and linear terms, here 1 and 0.5. The quadratic 0.25 is not
    // written, so it reads back as 0 below.
    model.addAttribute(RaLightAttenuationAttr(1, 0.5f, 0.25f));
    model.addAttribute(RaLightAmbientAttr(0.2f, 0.2f, 0.2f));
    model.addAttribute(RaLightDiffuseAttr(1, 1, 1));  // not in record G
    const std::string text = written(model);
    EXPECT_EQ(text, "G   2   1\n"
                    "201   1.000000\n"
                    "202   1.000000   0.500000\n"
                    "2   0.200000   0.200000   0.200000\n"
                    "0\n");
    RaLightingModel back;
    readText(back, text.substr(1));
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(kinds(back.attributes), (std::vector<int>{4, 5, 1}));
    // at(1) points at the list cell and [0] takes the attribute pointer out of it. The downcast
    // relies on kind 5 at index 1, which the comparison above checks.
    const RaLightAttenuationAttr* a = static_cast<RaLightAttenuationAttr*>(back.attributes.at(1)[0]);
    EXPECT_EQ(a->linear, 0.5f);
    EXPECT_EQ(a->quadratic, 0.0f);
    ASSERT_NE(back.ambientAttr(), nullptr);
    EXPECT_EQ(back.ambientAttr()->green, 0.2f);

    // Unlike the light reader, this one names the code it refuses: 101 is a color in a light but
    // unknown here.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"x", "Unable to read lighting model id."},
        {"1 x", "Unable to read lighting model on/off status."},
        {"1 0 x", "Unable to read lighting model attribute type."},
        {"1 0 201 x", "Unable to read lighting model local viewer attribute."},
        {"1 0 202 1", "Unable to read lighting model attenuation attribute."},
        {"1 0 2 1 1", "Unable to read lighting model ambient attribute."},
        {"1 0 101 1 1 1 0", "Unknown lighting model attribute type 101."},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RaLightingModel m;
        readText(m, c.text);
        EXPECT_EQ(chain(), std::vector<std::string>{c.message}) << c.text;
    }
}

// The expected messages follow the order in which the attributes were added, behind one message
// for id and flag together. Diffuse comes before ambient because it was added first.
TEST_F(RaLightTest, WriterFailures)
{
    RaLight light;
    light.addAttribute(RaLightDiffuseAttr(1, 1, 1));
    light.addAttribute(RaLightAmbientAttr(1, 1, 1));
    light.addAttribute(RaLightPosAttr(1, 1, 1, 1));
    light.addAttribute(RaLightSpotDirectionAttr(1, 1, 1));
    light.addAttribute(RaLightSpotLightAttr(1, 1));
    EXPECT_EQ(RaTest::writeFailures(light),
              (std::vector<std::string>{"Unable to write id and flag indicating whether the light is on or off.",
                                        "Unable to write color attribute data.",
                                        "Unable to write ambient attribute data.",
                                        "Unable to write position attribute data.",
                                        "Unable to write spot direction attribute data.",
                                        "Unable to write spot light attribute data."}));
    RaLightingModel model;
    model.addAttribute(RaLightLocalViewerAttr(1));
    model.addAttribute(RaLightAttenuationAttr(1, 1, 1));
    model.addAttribute(RaLightAmbientAttr(1, 1, 1));
    EXPECT_EQ(RaTest::writeFailures(model),
              (std::vector<std::string>{
                  "Unable to write id and flag indicating whether the lighting model is on or off.",
                  "Unable to write local viewer attribute data.", "Unable to write attenuation attribute data.",
                  "Unable to write ambient attribute data."}));
}

TEST_F(RaLightTest, DefaultsAndWhatTheRecordCarries)
{
    RaLight spot;
    spot.id = 1;
    spot.addSpotLightDefaults();
    // Seven attributes are added, but the record below has five attribute lines: specular (2) and
    // attenuation (5) stay in memory and get no line.
    EXPECT_EQ(kinds(spot.attributes), (std::vector<int>{3, 6, 7, 1, 0, 2, 5}));
    EXPECT_EQ(written(spot), "I   1   0\n"
                             "102   0.000000   0.000000   1.000000   1.000000\n"
                             "103   0.000000   0.000000   -1.000000\n"
                             "104   0.000000   20.000000\n"
                             "2   0.000000   0.000000   0.000000\n"
                             "101   1.000000   1.000000   1.000000\n"
                             "0\n");

    RaLight other;
    other.addAmbientLightDefaults();
    EXPECT_EQ(kinds(other.attributes), (std::vector<int>{1, 0, 2}));
    // Adding defaults appends and does not replace: three ambient entries plus five directional
    // ones give eight, with kinds 1, 0 and 2 present twice.
    other.addDirectionalLightDefaults();
    EXPECT_EQ(kinds(other.attributes), (std::vector<int>{1, 0, 2, 1, 0, 2, 5, 3}));
    // In homogeneous coordinates a w of 0 makes the position a direction. The spot light above has
    // w 1, a real place.
    EXPECT_EQ(other.positionAttr()->w, 0.0f);
    RaLight point;
    point.addPointLightDefaults();
    EXPECT_EQ(kinds(point.attributes), (std::vector<int>{3, 1, 0, 2, 5}));
    EXPECT_EQ(point.attenuationAttr()->constant, 1.0f);
    EXPECT_EQ(point.specularAttr()->red, 0.0f);
    EXPECT_EQ(point.spotDirectionAttr(), nullptr);
}

TEST_F(RaLightTest, CopiesKeepTheirKinds)
{
    RaLight light;
    light.id = 5;
    light.on = true;
    light.fixedToView = true;
    light.sceneFlag1 = light.sceneFlag2 = true;
    light.addSpotLightDefaults();
    light.addAttribute(RaLightLocalViewerAttr(1));  // not taken by a light
    EXPECT_EQ(light.attributes.length(), 7);
    // The copy gets attribute objects of its own, starts with both scene flags off and leaves out
    // attenuation, so seven kinds become six.
    RaLight copy(light);
    EXPECT_EQ(copy.id, 5);
    EXPECT_TRUE(copy.on);
    EXPECT_TRUE(copy.fixedToView);
    EXPECT_FALSE(copy.sceneFlag1);
    EXPECT_FALSE(copy.sceneFlag2);
    EXPECT_EQ(kinds(copy.attributes), (std::vector<int>{3, 6, 7, 1, 0, 2}));
    EXPECT_NE(copy.positionAttr(), light.positionAttr());

    RaLightingModel model;
    model.addAttribute(RaLightDiffuseAttr(1, 1, 1));
    model.addAttribute(RaLightAmbientAttr(1, 1, 1));
    model.addAttribute(RaLightSpotLightAttr(1, 1));
    model.addAttribute(RaLightLocalViewerAttr(1));
    model.addAttribute(RaLightAttenuationAttr(1, 2, 3));
    // Of the five attributes added, the copy holds ambient, local viewer and attenuation. The
    // quadratic term survives copying, though the written record drops it.
    RaLightingModel modelCopy(model);
    EXPECT_EQ(kinds(modelCopy.attributes), (std::vector<int>{1, 4, 5}));
    EXPECT_EQ(static_cast<RaLightAttenuationAttr*>(modelCopy.attributes.at(2)[0])->quadratic, 3.0f);

    light.clear();
    EXPECT_EQ(light.id, 0);
    EXPECT_FALSE(light.on);
    EXPECT_FALSE(light.fixedToView);
    EXPECT_TRUE(light.sceneFlag1);  // the scene's flags stay
    EXPECT_EQ(light.attributes.length(), 0);
}

// packValues puts the file code first, then the values, and returns the position behind the last
// one. Attenuation takes three floats (202, constant, linear) and a position takes five, so a
// buffer of eight is large enough.
TEST_F(RaLightTest, PackedValues)
{
    float b[8];
    RaLightAttenuationAttr att(1, 2, 3);
    ASSERT_EQ(att.packValues(b) - b, 3);
    EXPECT_EQ(b[0], 202.0f);
    EXPECT_EQ(b[2], 2.0f);
    RaLightPosAttr pos(1, 2, 3, 4);
    ASSERT_EQ(pos.packValues(b) - b, 5);
    EXPECT_EQ(b[0], 102.0f);
    EXPECT_EQ(b[4], 4.0f);
    RaLightSpecularAttr spec(1, 2, 3);
    // Specular answers with 101, the code diffuse is written with, so the code alone does not tell
    // the two apart.
    EXPECT_EQ(spec.fileCode(), 101);
}

}  // namespace
