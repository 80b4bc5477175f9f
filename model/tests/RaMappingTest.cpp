/*
 * Feeds mapping texts to RaMapping, from string streams or from files in a temporary directory,
 * and compares the resulting fields, the messages on the status chain and the text written back. A
 * text is put together from the header, the counts of variables and bodies, the body records and
 * then the keyword sections. The usual path is a read, a look at the body maps in list order, and
 * a write whose result is compared with the input or read once more. The status chain is global
 * and an error left on it stops the next read, so loops over cases clear it first.
 */
#include "model/RaMapping.h"

#include <sys/stat.h>

#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tests/RtTestSupport.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using Strings = std::vector<std::string>;

class RaMappingTest : public RaTest::StatusTest {};

// Both header lines with their line breaks, so that the variable count can be appended directly.
// HeaderChecks builds its own header lines instead.
const char kHeader[] = "Ryn Graphic Mapping File\nv1.0\n";

// One body map record: the body id, the types and six transform lines.
std::string body(int id, const std::string& types, const std::vector<std::string>& specs)
{
    // The types line sets only the order of the transforms in the list. The six lines after it
    // belong to DOF 1 to 6 by position, whatever that order is: with types "2 5 1 3 4 6", a 1 on
    // the second line still drives DOF 2 and not DOF 5.
    std::string s = std::to_string(id) + "\n" + types + "\n";
    for (const std::string& spec : specs)
        s += spec + "\n";
    return s;
}

// A body whose six DOFs are bound to first, first + 1, ... (0 leaves them
// all undriven).
std::string plainBody(int id, int first)
{
    // As the lines go by DOF code, code d gets variable first + d - 1, although the types line
    // ends in 6 5 4. plainBody(1, 5) thus binds code 1 to variable 5, code 4 to 8 and code 6 to
    // 10. A second body that is to share no variable has to start at first + 6.
    std::vector<std::string> specs;
    for (int i = 0; i < 6; ++i)
        specs.push_back(std::to_string(first ? first + i : 0));
    return body(id, "1 2 3 6 5 4", specs);
}

// With resolve left false, INCLUDE sections are only listed in m.includes and their files are not
// opened, so a FILE_NAME in the text need not exist.
bool readText(RaMapping& m, const std::string& text, bool resolve = false)
{
    std::istringstream in(text);
    return m.read(in, resolve);
}

// Returns the text without a look at the stream state. Tests that expect a refused write use a
// stream of their own and check fail().
std::string written(const RaMapping& m)
{
    std::ostringstream os;
    m.write(os);
    return os.str();
}

// The DOF codes of a body map in list order, with the variable (or "c" for
// a combination) of each: "2:1 5:c ...".
std::string describe(const RaUnlockedBodyMap& map)
{
    // The codes come out in list order, which the reader takes from the types line and normalises,
    // so the result shows both the order and the bindings.
    std::string s;
    for (int i = 0; i < map.count; ++i) {
        // Only a plain transform is asked for plainSysVarId(); a combination keeps its ids and
        // coefficients in sysVarComb().
        const RaUnlockedTransform* t = map[i];
        s += (i ? " " : "") + std::to_string(t->dofCode()) + ":" +
             (t->isCombination() ? std::string("c") : std::to_string(t->plainSysVarId()));
    }
    return s;
}

// The example of a written file: body 3 with TY driven by variable 1 and
// RY by 0.5 x variable 2 + 0.1, one material map and one include.
std::string exampleFile()
{
    // The counts are 2 variables and 1 body. In "-2 0.1 2 0.5 " the negative number announces a
    // combination: -n is followed by the constant and n - 1 pairs of variable and coefficient,
    // here one pair. The space at the line's end and the indents are the writer's own, because the
    // round trip compares the text character by character.
    return std::string(kHeader) +
           "2\n1\n3\n1 2 3 6 5 4\n0\n1\n0\n0\n-2 0.1 2 0.5 \n0\n"
           "MATERIAL_TEXTURE_INDEX_MAPS {\n  1 2\n}\n"
           "INCLUDE {\n  FILE_NAME: $KORVO_DATA_DIR/hand\n  BODY_ID_OFFSET: 100\n}\n";
}

using RaTest::DataDir;

TEST_F(RaMappingTest, ExampleFileReadsAndWritesBackUnchanged)
{
    // Has to be in place for both the read and the write: $KORVO_DATA_DIR becomes /stage/data in
    // fileName, and the writer turns that prefix back into the variable, without which the text
    // would differ from the input.
    DataDir dir("/stage/data");
    RaMapping m;
    ASSERT_TRUE(readText(m, exampleFile())) << testing::PrintToString(chain());
    EXPECT_TRUE(chain().empty());
    ASSERT_EQ(m.bodyMaps.length(), 1);
    const RaUnlockedBodyMap* map = m.bodyMapsById[3];
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(describe(*map), "1:0 2:1 3:0 6:0 5:c 4:0");
    // The index is a place in the list and not a DOF code: in the order 1 2 3 6 5 4, index 4 holds
    // code 5, which is RY.
    const RaSysVarComb* comb = (*map)[4]->sysVarComb();
    ASSERT_NE(comb, nullptr);
    EXPECT_FLOAT_EQ(comb->constant, 0.1f);
    ASSERT_EQ(comb->numTerms(), 1);
    EXPECT_EQ(comb->ids[0], 2);
    EXPECT_FLOAT_EQ(comb->coefficients[0], 0.5f);
    EXPECT_EQ(m.numSysVars, 2);
    ASSERT_EQ(m.includes.length(), 1);
    EXPECT_EQ(RtTest::show((*m.includes.at(0))->fileName), "/stage/data/hand");
    // The example gives no SYSTEM_VARIABLE_ID_OFFSET, and -1 marks that.
    EXPECT_EQ((*m.includes.at(0))->sysVarIdOffset, -1);
    EXPECT_EQ(written(m), exampleFile());
    EXPECT_TRUE(m.filter.enabled);
}

TEST_F(RaMappingTest, TypesListIsWrittenInTheNormalisedOrder)
{
    // Only TY and RY driven: the undriven DOFs gather around them.
    RaMapping m;
    // The second and fifth lines drive codes 2 and 5. The list keeps 2 before 5 as the types line
    // has them, but 1 moves ahead of 2, while 3 and 6 go between them and 4 to the end.
    ASSERT_TRUE(readText(m, std::string(kHeader) + "2\n1\n" +
                                body(4, "2 5 1 3 4 6", {"0", "1", "0", "0", "2", "0"})));
    // The order is already normalised here, before anything is written, so it is part of reading.
    // The written transform lines still go by DOF code: 1 on the second line, 2 on the fifth.
    EXPECT_EQ(describe(*m.bodyMapsById[4]), "1:0 2:1 3:0 6:0 5:2 4:0");
    const std::string out = written(m);
    EXPECT_NE(out.find("4\n1 2 3 6 5 4\n0\n1\n0\n0\n2\n0\n"), std::string::npos) << out;

    // Read back without change.
    RaMapping again;
    ASSERT_TRUE(readText(again, out));
    EXPECT_EQ(written(again), out);
}

TEST_F(RaMappingTest, CombinationsOfEveryLength)
{
    // Covers no term, two terms and one term. "-1 2.5" is a constant alone; "-3 0 7 1.25 9 -2" is
    // 0 + 1.25 x variable 7 - 2 x variable 9; "-2 1e-3 8 1" is 0.001 + variable 8.
    RaMapping m;
    ASSERT_TRUE(readText(m, std::string(kHeader) + "9\n1\n" +
                                body(1, "1 2 3 4 5 6",
                                     {"-1 2.5", "-3 0 7 1.25 9 -2", "0", "0", "0", "-2 1e-3 8 1"})));
    const RaUnlockedBodyMap& map = *m.bodyMapsById[1];
    const RaUnlockedTransform* tx = map.findTransform(RaDofTX);
    const RaUnlockedTransform* ty = map.findTransform(RaDofTY);
    ASSERT_TRUE(tx && tx->isCombination() && ty && ty->isCombination());
    EXPECT_EQ(tx->sysVarComb()->numTerms(), 0);
    EXPECT_FLOAT_EQ(tx->sysVarComb()->constant, 2.5f);
    EXPECT_EQ(ty->sysVarComb()->numTerms(), 2);
    EXPECT_EQ(ty->sysVarComb()->ids[1], 9);
    EXPECT_FLOAT_EQ(ty->sysVarComb()->coefficients[1], -2.0f);
    // Variables inside combinations count as used. The highest id is 9, from the second term of
    // TY, which agrees with the declared count.
    EXPECT_EQ(m.numSysVars, 9);
    const std::string out = written(m);
    EXPECT_NE(out.find("\n-1 2.5 \n-3 0 7 1.25 9 -2 \n"), std::string::npos) << out;
    RaMapping again;
    ASSERT_TRUE(readText(again, out));
    EXPECT_EQ(written(again), out);
}

TEST_F(RaMappingTest, HeaderChecks)
{
    // The messages run from the innermost cause to the outermost. The id only has to begin its
    // line, so more text may follow it, but 57 spaces after its 24 characters make a line of 81,
    // which fails as a read error and not as a wrong id. A higher minor version such as 1.99 is
    // accepted, while 2.00 is refused.
    const struct {
        std::string head;
        bool ok;
        Strings messages;
    } cases[] = {
        {"Ryn Graphic Mapping File\nv1.99\n", true, {}},
        {"Ryn Graphic Mapping File written by hand\nv1.0\n", true, {}},
        {"Ryn Graphic Mapping File\nv2.00\n", false,
         {"Unsupported datafile version 2.00.  Application uses version 1.00.",
          "Unable to validate datafile header.", "Invalid datafile.", "Unable to read file."}},
        {"Ryn Graphic Mapping Fil\nv1.0\n", false,
         {"Invalid datafile header id.", "Unable to validate datafile header.", "Invalid datafile.",
          "Unable to read file."}},
        {"Ryn Graphic Mapping File" + std::string(57, ' ') + "\nv1.0\n", false,
         {"Error reading file.", "Unable to validate datafile header.", "Invalid datafile.",
          "Unable to read file."}},
        {"Ryn Graphic Mapping File\nvx\n", false,
         {"Unable to read datafile version number.", "Unable to validate datafile header.",
          "Invalid datafile.", "Unable to read file."}},
    };
    for (const auto& c : cases) {
        RtGlobalStatus.clear();
        RaMapping m;
        // The rest is an empty mapping with no variables and no bodies, so the outcome depends on
        // the header lines alone.
        EXPECT_EQ(readText(m, c.head + "0\n0\n"), c.ok) << c.head;
        EXPECT_EQ(chain(), c.messages) << c.head;
    }
}

TEST_F(RaMappingTest, CountRuleReplacesTheDeclaredCount)
{
    // The declared 5 has no influence on the result: numSysVars comes from the variables in use,
    // here none. The mismatch is only a warning, marked "W:" in the chain, and the read still
    // succeeds.
    RaMapping m;
    EXPECT_TRUE(readText(m, std::string(kHeader) + "5\n0\n"));
    EXPECT_EQ(m.numSysVars, 0);
    EXPECT_EQ(chain(), Strings{"W:Mapping file specifies 5 variables, but actually uses 0 variables."});
}

TEST_F(RaMappingTest, BodyMapErrors)
{
    const std::string last = "Unable to read Body Map.  Last successfully read body map was for body ";
    // A valid record for body 2 goes ahead of the broken one, so that the message about the last
    // successful body map has an id to name.
    const std::string good = plainBody(2, 1);
    // The records fail one step later each time: body id, types, variable id, constant, pairs. A
    // type fails when it is outside 1 to 6 and also when it comes twice, as the second 2 does. "-3
    // 0 1 2 2" promises two pairs but leaves the second without a coefficient. Variable 0 means
    // undriven on a plain line, but is invalid inside a combination.
    const struct {
        std::string record;
        Strings messages;
    } cases[] = {
        {"x", {"Error reading body id\n"}},
        {"-3\n1 2 3 4 5 6\n0\n0\n0\n0\n0\n0\n", {"Error reading body id\n"}},
        {"2000000000\n1 2 3 4 5 6\n0\n0\n0\n0\n0\n0\n", {"Error reading body id\n"}},
        {"3\n1 2 x", {"Cannot read transformation type for body id 3."}},
        {"3\n1 2 7 4 5 6\n", {"Invalid transformation type (7) for body id 3."}},
        {"3\n1 2 3 4 2 6\n0\n0\n0\n0\n0\n0\n", {"Invalid transformation type (2) for body id 3."}},
        {"3\n1 2 3 4 5 6\n0\n0\nz", {"Unable to read system variable id for transform #3, body 3."}},
        {"3\n1 2 3 4 5 6\n-2 x", {"Unable to read constant for linear combination for transform #1, body 3."}},
        {"3\n1 2 3 4 5 6\n0\n-3 0 1 2 2\n",
         {"Cannot read sysvar/coefficent pair for transform #2, body id 3."}},
        {"3\n1 2 3 4 5 6\n0\n-2 0 0 2\n",
         {"Invalid system variable id in linear combination for transform #2, body id 3."}},
        // A count of pairs that the file does not hold ends at its end.
        {"3\n1 2 3 4 5 6\n-2147483648 0 1 2\n",
         {"Cannot read sysvar/coefficent pair for transform #1, body id 3."}},
    };
    for (const auto& c : cases) {
        RtGlobalStatus.clear();
        RaMapping m;
        EXPECT_FALSE(readText(m, std::string(kHeader) + "3\n2\n" + good + c.record)) << c.record;
        Strings want = c.messages;
        // The specific message comes first, and the two general ones are added on the way out of
        // the reader.
        want.push_back(last + "2.");
        want.push_back("Unable to read file.");
        EXPECT_EQ(chain(), want) << c.record;
        // Body 2 was read without error, yet a broken record discards it too. A repeated body,
        // tested next, leaves the earlier maps in place.
        EXPECT_TRUE(m.bodyMaps.isEmpty());
    }
}

TEST_F(RaMappingTest, RepeatedBodyKeepsTheMapsBefore)
{
    // Bodies 2 and 5 use variables 1 to 6 and 7 to 12. The third record is well formed and fails
    // only for its id, so the read returns false but keeps two maps and the count of 12, and the
    // general messages about the last body map and the file are not added.
    RaMapping m;
    EXPECT_FALSE(readText(m, std::string(kHeader) + "12\n3\n" + plainBody(2, 1) + plainBody(5, 7) +
                                 plainBody(2, 1)));
    EXPECT_EQ(chain(), Strings{"The mapping for body 2 is specified multiple times."});
    EXPECT_EQ(m.bodyMaps.length(), 2);
    EXPECT_EQ(m.numSysVars, 12);
}

TEST_F(RaMappingTest, KeywordPart)
{
    // The one body is undriven while one variable is declared, so the count rule may add a
    // warning, depending on what the keywords use.
    const std::string maps = std::string(kHeader) + "1\n1\n" + plainBody(1, 0);
    // Section tags must match in case, as the refused "include" shows, but the keys inside a
    // section need not. Texture map entries are pairs of material id and variable id, both at
    // least 1; in "1 2 3" the last pair lacks its variable, which is then reported as 0. Texture
    // and blend sections have to come before the first INCLUDE. Text after END: is not looked at.
    const struct {
        std::string keywords;
        bool ok;
        Strings messages;
        // The three numbers are what the mapping holds after the read, also after a failed one. "1
        // 2 3" keeps its first pair, and a section without its closing brace adds nothing. Two
        // SLIDERS entries under one group make two blend maps.
        int textureMaps;
        int blendMaps;
        int includes;
    } cases[] = {
        {"", true, {}, 0, 0, 0},
        {"# comment\n\nMATERIAL_TEXTURE_INDEX_MAPS {\n  1 2\n  3 4\n}\n", true, {}, 2, 0, 0},
        // Final entries count, also without a line break.
        {"MATERIAL_TEXTURE_INDEX_MAPS: 1 2 5 6", true, {}, 2, 0, 0},
        {"MATERIAL_TEXTURE_INDEX_MAPS {\n 0 2\n}\n", false,
         {"Invalid material id '0' specified.", "Unable to read material texture index maps."}, 0, 0, 0},
        {"MATERIAL_TEXTURE_INDEX_MAPS {\n 1 2 3\n}\n", false,
         {"Invalid sysvar id '0' specified.", "Unable to read material texture index maps."}, 1, 0, 0},
        {"INCLUDE {\n FILE_NAME: a\n}\nMATERIAL_TEXTURE_INDEX_MAPS {\n 1 2\n}\n", false,
         {"MATERIAL_TEXTURE_INDEX_MAPS must be specified before IMPORT."}, 0, 0, 1},
        {"INCLUDE {\n FILE_NAME: a\n}\nBLEND_EFFECT_MAP {\n SLIDER_GROUP: g\n}\n", false,
         {"BLEND_EFFECT_MAP must be specified before IMPORT."}, 0, 0, 1},
        {"include {\n FILE_NAME: a\n}\n", false,
         {"Invalid tag 'include' in mapping file.", "Unable to read file."}, 0, 0, 0},
        {"INCLUDE {\n file_name: a\n Body_Id_Offset: 4\n system_variable_id_offset: 9\n}\n", true, {}, 0,
         0, 1},
        {"INCLUDE {\n BODY_ID_OFFSET: 4\n}\n", false, {"No FILE_NAME specified.", "Unable to read include."},
         0, 0, 0},
        {"INCLUDE {\n FILE_NAME: a\n BODY_ID_OFFSET: x\n}\n", false,
         {"Invalid integer value.", "Invalid value for BODY_ID_OFFSET.", "Unable to read include."}, 0, 0,
         0},
        {"INCLUDE {\n FILE_NAME: a\n COLOR: red\n}\n", false,
         {"Unrecognized key word \"COLOR\".", "Unable to read include."}, 0, 0, 0},
        {"INCLUDE {\n FILE_NAME: a\n}\nEND:\nanything at all", true, {}, 0, 0, 1},
        {"MATERIAL_TEXTURE_INDEX_MAPS {\n 1 2\n", false,
         {"Hit end of file without reading '}' for tag MATERIAL_TEXTURE_INDEX_MAPS", "Unable to read file."},
         0, 0, 0},
        {"BLEND_EFFECT_MAP {\n  slider_group: face\n  SLIDERS {\n    smile 1\n    frown 1\n  }\n"
         "  sliders: blink 1\n}\n",
         true, {}, 0, 2, 0},
        {"BLEND_EFFECT_MAP {\n  SLIDER_GROUP: face\n  SLIDERS {\n    a 1\n    b 2\n    a 1\n  }\n}\n", false,
         {"Slider a appears multiple times with different mappings.", "Unable to blend effect map."}, 0, 0,
         0},
        {"BLEND_EFFECT_MAP {\n  SLIDERS {\n    a 1\n  }\n}\n", false,
         {"No SLIDER_GROUP specified in BLEND_EFFECT_MAP section.", "Unable to blend effect map."}, 0, 0, 0},
        {"BLEND_EFFECT_MAP {\n  SLIDER_GROUP {\n    face\n  }\n}\n", false,
         {"Invalid value for SLIDER_GROUP in BLEND_EFFECT_MAP section.", "Unable to blend effect map."}, 0,
         0, 0},
        {"BLEND_EFFECT_MAP {\n  SLIDER_GROUP: my face\n  SLIDERS: a 1\n}\n", false,
         {"Slider group names cannot contain spaces.",
          "Invalid value for SLIDER_GROUP in BLEND_EFFECT_MAP section.", "Unable to blend effect map."},
         0, 1, 0},
        {"BLEND_EFFECT_MAP {\n  SLIDER_GROUP: face\n  SLIDERS: a x\n}\n", false,
         {"Unable to read sysvar id from SLIDERS section.", "Unable to blend effect map."}, 0, 0, 0},
        {"BLEND_EFFECT_MAP {\n  SLIDER_GROUP: face\n  SLIDERS: a 0\n}\n", false,
         {"Invalid sysvar id '0' specified.", "Unable to blend effect map."}, 0, 0, 0},
        {"BLEND_EFFECT_MAP {\n  WEIGHT: 1\n}\n", false,
         {"Unrecognized key word \"WEIGHT\" in BLEND_EFFECT_MAP section.", "Unable to blend effect map."}, 0,
         0, 0},
    };
    for (const auto& c : cases) {
        RtGlobalStatus.clear();
        RaMapping m;
        EXPECT_EQ(readText(m, maps + c.keywords), c.ok) << c.keywords;
        Strings messages;
        // Warnings are left out because the cases differ in how many variables they use, and these
        // checks are about the errors.
        for (const std::string& s : chain())
            if (s.compare(0, 2, "W:") != 0)
                messages.push_back(s);
        EXPECT_EQ(messages, c.messages) << c.keywords;
        EXPECT_EQ(m.materialTextureIndexMaps.length(), c.textureMaps) << c.keywords;
        EXPECT_EQ(int(m.blendEffectMaps.size()), c.blendMaps) << c.keywords;
        EXPECT_EQ(m.includes.length(), c.includes) << c.keywords;
        // An error in the keyword part leaves the body maps that were read before it, unlike an
        // error in a body record.
        EXPECT_EQ(m.bodyMaps.length(), 1) << c.keywords;
    }
}

TEST_F(RaMappingTest, BlendEffectMapsCountAndWriteBack)
{
    // The text is laid out exactly as the writer does it, so that only the variable count can
    // differ after the round trip.
    RaMapping m;
    const std::string text = std::string(kHeader) + "0\n0\n" +
                             "BLEND_EFFECT_MAP {\n  SLIDER_GROUP: face\n  SLIDERS {\n    smile 3\n    frown 7\n"
                             "  }\n}\n";
    ASSERT_TRUE(readText(m, text));
    ASSERT_EQ(m.blendEffectMaps.size(), 1u);
    EXPECT_EQ(RtTest::show(m.blendEffectMaps[0].sliderGroup), "face");
    ASSERT_EQ(m.blendEffectMaps[0].sliders.size(), 2u);
    EXPECT_EQ(RtTest::show(m.blendEffectMaps[0].sliders[1].slider), "frown");
    // Slider variables count as used: the highest is 7, for frown, although the file declares 0.
    EXPECT_EQ(m.numSysVars, 7);
    std::string expected = text;
    // Replaces the five characters that hold both counts, since the writer puts out the recomputed
    // 7 and not the declared 0.
    expected.replace(expected.find("\n0\n0\n"), 5, "\n7\n0\n");
    EXPECT_EQ(written(m), expected);
}

TEST_F(RaMappingTest, WriterRefusesBodyMapsWithoutOneTransformPerDof)
{
    RaMapping m;
    ASSERT_TRUE(readText(m, std::string(kHeader) + "6\n1\n" + plainBody(3, 1)));
    RaUnlockedBodyMap& map = *m.bodyMapsById[3];
    // The list holds pointers, so the transform is deleted while its index is still valid. The
    // resize then drops the entry, which would otherwise dangle.
    delete map[5];
    map.resize(5);
    std::ostringstream os;
    m.write(os);
    // The refusal shows in two places, the fail state of the stream and a message on the chain.
    EXPECT_TRUE(os.fail());
    EXPECT_EQ(chain(), Strings{"The mapping of body 3 does not hold one transform of each degree of freedom."});

    RtGlobalStatus.clear();
    // The list has six entries again, but TX is there twice and code 4, the one deleted, is not. A
    // check of the count alone would let this pass.
    map.appendTransform(RaDofTX, 0);
    std::ostringstream again;
    m.write(again);
    EXPECT_TRUE(again.fail());
    EXPECT_EQ(chain(), Strings{"The mapping of body 3 does not hold one transform of each degree of freedom."});
}

TEST_F(RaMappingTest, WriterIgnoresTheCallersStreamFormat)
{
    RaMapping m;
    ASSERT_TRUE(readText(m, std::string(kHeader) + "3\n1\n" +
                                body(1, "1 2 3 4 5 6", {"-2 0.125 3 2", "0", "0", "0", "0", "0"})));
    const std::string plain = written(m);
    std::ostringstream os;
    // These settings would change the text if the writer took them over: 0.125 would lose its
    // third decimal and positive numbers would get a plus sign.
    os << std::fixed << std::showpos << std::setprecision(2) << std::left;
    // The width holds for the next output only, so it is set directly before the write.
    os.width(8);
    m.write(os);
    EXPECT_EQ(os.str(), plain);
}

// ---- files and includes ----

class RaMappingFileTest : public RaMappingTest {
protected:
    std::string file(const std::string& name, const std::string& text)
    {
        // dir.file() gives only the path; the file exists once it is written here. Using a name
        // again replaces the earlier text, which FailedIncludes does with main.map.
        const std::string path = dir.file(name);
        RtTest::writeFile(path, text);
        return path;
    }
    static std::string include(const std::string& path, const std::string& extra = "")
    {
        // Any lines in extra go before the closing brace and must bring their own line breaks.
        return "INCLUDE {\n  FILE_NAME: " + path + "\n" + extra + "}\n";
    }

    // The test framework builds a new fixture object for each test, so tests do not see one
    // another's files.
    RtTest::TempDir dir{"ramapping"};
};

TEST_F(RaMappingFileTest, IncludedVariablesFollowThoseInUse)
{
    // Bodies of 6 and 4 variables included into a mapping that uses 10.
    const std::string six = file("six.map", std::string(kHeader) + "6\n1\n" + plainBody(1, 1) +
                                                "BLEND_EFFECT_MAP {\n SLIDER_GROUP: g\n SLIDERS: a 2\n}\n");
    // Its fourth line, which is RX, is a combination of variable 4 alone, so this file uses four
    // variables and the shift must reach ids inside combinations as well.
    const std::string four = file("four.map", std::string(kHeader) + "4\n1\n" +
                                                  body(2, "1 2 3 4 5 6", {"1", "2", "3", "-2 0 4 1", "0", "0"}));
    // The main body takes variables 5 to 10, which makes 10 the highest in use when the first
    // include is merged.
    const std::string main = file("main.map", std::string(kHeader) + "10\n1\n" + plainBody(1, 5) +
                                                  include(six, "  BODY_ID_OFFSET: 10\n") +
                                                  include(four, "  BODY_ID_OFFSET: 20\n"));
    RaMapping m;
    ASSERT_TRUE(m.read(RtStr(main.c_str()), true)) << testing::PrintToString(chain());
    // 10 of its own, then 6 and 4 from the includes, numbered in the order of the INCLUDE
    // sections.
    EXPECT_EQ(m.numSysVars, 20);
    // Merged includes leave the list, so writing the mapping does not include them a second time.
    EXPECT_TRUE(m.includes.isEmpty());
    // The blend map in six.map is not carried over; only the bodies and their variables are.
    EXPECT_TRUE(m.blendEffectMaps.empty());
    ASSERT_EQ(m.bodyMaps.length(), 3);
    ASSERT_NE(m.bodyMapsById[11], nullptr);
    ASSERT_NE(m.bodyMapsById[22], nullptr);
    // Body 1 + 10 = 11, with its variables 1 to 6 moved up by 10.
    EXPECT_EQ(describe(*m.bodyMapsById[11]), "1:11 2:12 3:13 6:16 5:15 4:14");
    // The second include starts after 10 + 6 = 16, so variable 1 becomes 17 and the one in the
    // combination 4 + 16 = 20. A 0 stays 0, as it means undriven and is no id to shift.
    EXPECT_EQ(describe(*m.bodyMapsById[22]), "1:17 2:18 3:19 6:0 5:0 4:c");
    EXPECT_EQ(m.bodyMapsById[22]->findTransform(RaDofRX)->sysVarComb()->ids[0], 20);
    // Written back, the merged bodies are there and no INCLUDE section.
    EXPECT_EQ(written(m).find("INCLUDE"), std::string::npos);
}

TEST_F(RaMappingFileTest, IncludesOfIncludesAreMergedFirst)
{
    // Declares 2 variables but uses 6, so the totals below also depend on the count in use and not
    // the declared one.
    const std::string inner = file("inner.map", std::string(kHeader) + "2\n1\n" + plainBody(1, 1));
    const std::string middle = file("middle.map", std::string(kHeader) + "6\n1\n" + plainBody(1, 1) +
                                                      include(inner, "  BODY_ID_OFFSET: 1\n"));
    const std::string main = file("main.map", std::string(kHeader) + "0\n0\n" +
                                                  include(middle, "  BODY_ID_OFFSET: 100\n"));
    RaMapping m;
    ASSERT_TRUE(m.read(RtStr(main.c_str()), true)) << testing::PrintToString(chain());
    ASSERT_NE(m.bodyMapsById[101], nullptr);
    ASSERT_NE(m.bodyMapsById[102], nullptr);
    // The body offsets add up, 1 + 1 + 100 = 102. The variables shift by the 6 of the middle file
    // and then by 0, as the main file uses none, which gives 7 to 12.
    EXPECT_EQ(describe(*m.bodyMapsById[102]), "1:7 2:8 3:9 6:12 5:11 4:10");
    EXPECT_EQ(m.numSysVars, 12);
}

TEST_F(RaMappingFileTest, FailedIncludes)
{
    const std::string sub = file("sub.map", std::string(kHeader) + "6\n1\n" + plainBody(1, 1));
    const std::string bad = file("bad.map", std::string(kHeader) + "6\n1\n" + plainBody(1, 1) + "BOGUS: 1\n");
    // The two files name each other, so this path is needed for b.map before a.map itself is
    // written.
    const std::string cycleA = dir.file("a.map");
    const std::string cycleB = file("b.map", std::string(kHeader) + "0\n0\n" + include(cycleA));
    file("a.map", std::string(kHeader) + "0\n0\n" + include(cycleB));
    const std::string self = dir.file("self.map");
    file("self.map", std::string(kHeader) + "0\n0\n" + include(self));
    // The main file has body 5 on variables 5 to 10, and sub.map has body 1 on 1 to 6. A variable
    // offset of 9 puts variable 1 on 10, which is taken. The body offsets give 1 - 1 = 0, 1 + 4 =
    // 5, which exists, and 1 + 2147483647 = 2147483648, one more than a 32-bit int holds, so the
    // message needs a wider sum.
    const struct {
        std::string includes;
        std::string expected;   // among the messages
    } cases[] = {
        {include(sub, "  SYSTEM_VARIABLE_ID_OFFSET: 9\n"),
         "The resulting mapping would have overlapping system variable ids."},
        {include(sub, "  BODY_ID_OFFSET: -1\n"), "The resulting body id 0 would be invalid."},
        {include(sub, "  BODY_ID_OFFSET: 4\n"), "The resulting mapping would contain two mappings for body id 5."},
        {include(sub, "  BODY_ID_OFFSET: 2147483647\n"), "The resulting body id 2147483648 would be invalid."},
        {include(bad), "Invalid tag 'BOGUS' in mapping file."},
        {include(dir.file("missing.map")), "File does not exist."},
        {include(cycleA), "The mapping file '" + cycleA + "' includes itself through its includes."},
        {include(self), "The mapping file '" + self + "' includes itself through its includes."},
    };
    for (const auto& c : cases) {
        RtGlobalStatus.clear();
        const std::string main = file("main.map", std::string(kHeader) + "10\n1\n" + plainBody(5, 5) + c.includes);
        RaMapping m;
        EXPECT_FALSE(m.read(RtStr(main.c_str()), true)) << c.includes;
        const Strings messages = chain();
        // Stops the test here if the chain is too short for the index size() - 2 used next.
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[messages.size() - 2], "Unable to include sub-mapping.") << c.includes;
        EXPECT_EQ(messages.back(), "Unable to read file '" + main + "'.") << c.includes;
        // The cause can lie at different depths, because an include that fails to read adds its
        // own messages, so it is searched for in the whole chain.
        bool found = false;
        for (const std::string& s : messages)
            found = found || s == c.expected;
        EXPECT_TRUE(found) << c.expected << " in " << testing::PrintToString(messages);
        // The includes stay listed.
        EXPECT_EQ(m.includes.length(), 1) << c.includes;
    }
}

TEST_F(RaMappingFileTest, ReadingAFile)
{
    RaMapping m;
    EXPECT_FALSE(m.read(RtStr(dir.file("none.map").c_str()), true));
    EXPECT_EQ(chain().back(), "Unable to open \"" + dir.file("none.map") + "\".");

    RtGlobalStatus.clear();
    const std::string bad = file("bad.map", std::string(kHeader) + "1\nx\n");
    EXPECT_FALSE(m.read(RtStr(bad.c_str()), true));
    // When a file is read by name, the last message gives its path in place of the general "Unable
    // to read file."
    EXPECT_EQ(chain(), (Strings{"Error reading number of bodies\n", "Unable to read file '" + bad + "'."}));

    RtGlobalStatus.clear();
    const std::string good = file("good.map", exampleFile());
    EXPECT_FALSE(m.read(RtStr(good.c_str()), true));   // its include is missing
    RtGlobalStatus.clear();
    EXPECT_TRUE(m.read(RtStr(good.c_str()), false));
    // The mapping object has been read into before; one include and not two shows that a read
    // replaces the old contents.
    EXPECT_EQ(m.includes.length(), 1);

    // An error left on the chain before the read also stops it.
    RtGlobalError("Earlier.");
    EXPECT_FALSE(m.read(RtStr(good.c_str()), false));
}

TEST_F(RaMappingFileTest, WriteFileAndIsMappingFile)
{
    RaMapping m;
    ASSERT_TRUE(readText(m, std::string(kHeader) + "6\n1\n" + plainBody(3, 1)));
    const std::string path = dir.file("out.map");
    m.writeFile(path.c_str());
    EXPECT_TRUE(chain().empty()) << testing::PrintToString(chain());
    EXPECT_EQ(RtTest::readFile(path), written(m));
    EXPECT_TRUE(RaMapping::isMappingFile(path.c_str()));

    const std::string other = file("other.txt", "Ryn Graphic Mapping\nv1.0\n");
    EXPECT_FALSE(RaMapping::isMappingFile(other.c_str()));
    // The header messages are the same as for a read, but without a final one about reading the
    // file.
    EXPECT_EQ(chain(), (Strings{"Invalid datafile header id.", "Unable to validate datafile header.",
                                "Invalid datafile."}));
    RtGlobalStatus.clear();
    EXPECT_FALSE(RaMapping::isMappingFile(dir.file("none").c_str()));
    EXPECT_EQ(chain(), Strings{"Unable to open file '" + dir.file("none") + "'."});

    // A failed write keeps the old file.
    RtGlobalStatus.clear();
    const std::string before = RtTest::readFile(path);
    RaMapping larger;
    // Declares 0 variables on purpose of brevity only: a wrong count gives no more than a warning,
    // so the read succeeds. Body i uses 6i - 5 to 6i, up to 240 for the last one.
    std::string text = std::string(kHeader) + "0\n40\n";
    for (int i = 1; i <= 40; ++i)
        text += plainBody(i, 6 * i - 5);
    ASSERT_TRUE(readText(larger, text));
    {
        // Leaves room for 16 bytes more than the old file, far too few for 40 bodies. The limit
        // ends with the block, before the results are checked.
        RtTest::FileSizeLimit limit(before.size() + 16);
        larger.writeFile(path.c_str());
    }
    EXPECT_EQ(chain().back(), "Unable to write '" + path + "'.");
    EXPECT_EQ(RtTest::readFile(path), before);
}

TEST_F(RaMappingFileTest, OnlyRegularFilesAreRead)
{
    const std::string fifo = dir.file("fifo");
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a reader
    // that did not turn it away could hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RaMapping m;
    EXPECT_FALSE(m.read(RtStr(fifo.c_str()), true));
    EXPECT_FALSE(chain().empty());
    RtGlobalStatus.clear();
    EXPECT_FALSE(RaMapping::isMappingFile(fifo.c_str()));
    EXPECT_EQ(chain().back(), "Unable to open file '" + fifo + "'.");
    EXPECT_EQ(RaOpenMappingFile(RtStr(fifo.c_str())), nullptr);
    EXPECT_EQ(RaOpenMappingFile(RtStr(dir.path().c_str())), nullptr);
    RtTest::writeFile(dir.file("m.map"), exampleFile());
    EXPECT_NE(RaOpenMappingFile(RtStr(dir.file("m.map").c_str())), nullptr);
}

} // namespace
