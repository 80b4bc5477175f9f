/*
 * Checks how the text of a MATERIAL section becomes a material, how a material is written back as
 * text, and how an older RaMaterial is converted through RaModelData. Most tests build section
 * text, pass it through readMaterial and compare both the fields and the messages that chain()
 * returns. The messages come from a global status that all reads share, so a test with many reads
 * has to clear it between them. Messages are listed innermost first: the bad value, then the
 * entry, then the section around it.
 */
#include "model/RaMDMaterial.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/RtSStream.h"
#include "model/RaMaterial.h"
#include "model/RaModel.h"
#include "model/RaModelData.h"
#include "model/tests/RaMDTestSupport.h"

namespace {

using RaMDTest::blockText;
using RaTest::chain;
using RtTest::show;
using Strings = std::vector<std::string>;

class RaMDMaterialTest : public RaTest::StatusTest {};

// The outcome of read is not handed on, so a failed read shows only in chain() and in what the
// returned material holds. The text is kept in a named local because the stream gets a bare
// pointer to its characters.
RaMDMaterial readMaterial(const std::string& section, const RtStr& modelDir = RtStr())
{
    const std::string text = blockText(section);
    RtISStream in(text.c_str());
    RaMDMaterial m;
    m.read(in, modelDir);
    return m;
}

// The entries must end with a line break, since the closing brace is put right behind them and
// would otherwise become part of the last value.
std::string materialWith(const std::string& entries)
{
    return "MATERIAL {\n" + entries + "}\n";
}

TEST_F(RaMDMaterialTest, EntriesOfAnyCaseFillTheMaterialAndItsTextures)
{
    const RaMDMaterial m = readMaterial(
        "MATERIAL {\n"
        "  name: skin\n"
        "  Diffuse: 0.5 0.25 1\n"
        "  DIFFUSE: 0.5 0.25 0.75 # the last one wins\n"
        "  SHININESS: 12\n"
        "  TEXTURE {\n"
        "    NAME: tex/wood.tif\n"
        "    type: cube_env\n"
        "    Unit: 3 more\n"
        "    ALPHA_OVERRIDE_IMAGE: /abs/alpha mask.tif\n"
        "  }\n"
        "  TEXTURE {\n"
        "    NAME: /abs/b.tif\n"
        "    S_ATTRIBUTES {\n"
        "      anything\n"
        "    }\n"
        "  }\n"
        "  VERTEX_SHADER {\n"
        "    void main() {}\n"
        "  }\n"
        "  FRAGMENT_SHADER: x\n"
        "}\n",
        RtStr("/models"));
    // The S_ATTRIBUTES block and both shader entries hold text that is no valid entry, yet they
    // raise no message: their content is passed over unread.
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(show(m.name), "skin");
    EXPECT_FALSE(m.diffuse.unset);
    // Both diffuse entries share red and green, so only blue shows which one was kept: 1 from the
    // first, 0.75 from the second.
    EXPECT_EQ(m.diffuse.b, 0.75f);
    EXPECT_FALSE(m.shininess.unset);
    EXPECT_EQ(m.shininess.value, 12.0f);
    EXPECT_TRUE(m.emission.unset);
    EXPECT_TRUE(m.alpha.unset);
    ASSERT_EQ(m.textures.count, 2);
    // A relative name is joined to the model directory with a slash, while the absolute /abs/b.tif
    // below stays untouched.
    EXPECT_EQ(show(m.textures[0].name), "/models/tex/wood.tif");
    EXPECT_EQ(m.textures[0].type, RaMDTexture::CubeEnv);
    // The number is taken from the front of "3 more" and the rest of the line is ignored.
    EXPECT_EQ(m.textures[0].unit, 3);
    // An override image may contain a blank, which a texture NAME may not.
    EXPECT_EQ(show(m.textures[0].alphaOverrideImage), "/abs/alpha mask.tif");
    EXPECT_EQ(show(m.textures[1].name), "/abs/b.tif");
    // The second texture gives neither TYPE nor UNIT, so these are the values a reader gets for
    // missing entries: Env2D and -1.
    EXPECT_EQ(m.textures[1].type, RaMDTexture::Env2D);
    EXPECT_EQ(m.textures[1].unit, -1);

    // Without a model directory a relative name stays as written.
    const RaMDMaterial plain = readMaterial(materialWith("  NAME: m\n  TEXTURE {\n    NAME: tex/wood.tif\n  }\n"));
    EXPECT_EQ(show(plain.textures[0].name), "tex/wood.tif");
}

// What follows "TEXTURE:" on the line is read as the single entry of a texture. NAME is required
// there too, so a lone UNIT fails in the same way as a block without a name.
TEST_F(RaMDMaterialTest, AOneLineTextureReadsItsEntry)
{
    const RaMDMaterial m = readMaterial(materialWith("  NAME: m\n  TEXTURE: NAME: wood.tif\n"), RtStr("/models"));
    EXPECT_TRUE(chain().empty());
    ASSERT_EQ(m.textures.count, 1);
    EXPECT_EQ(show(m.textures[0].name), "/models/wood.tif");

    readMaterial(materialWith("  NAME: m\n  TEXTURE: UNIT: 2\n"));
    EXPECT_EQ(chain(), (Strings{"No NAME specified in TEXTURE section.", "Unable to read TEXTURE section."}));
}

TEST_F(RaMDMaterialTest, ErrorsEndTheMaterial)
{
    struct Case {
        std::string entries;
        Strings messages;
    };
    const Strings texture = {"Unable to read TEXTURE section."};
    // A missing NAME is reported only if nothing else has ended the section. With "AMBIENT: 1 x 1"
    // the first number is accepted and the second fails, which gives three messages: the bad
    // number, the Y component and the keyword. Unknown keywords are quoted as written, so "Glow"
    // keeps its case.
    const Case cases[] = {
        {"  DIFFUSE: 1 1 1\n", {"No NAME specified in MATERIAL section."}},
        {"  NAME: m\n  TEXTURE {\n    UNIT: 1\n  }\n",
         {"No NAME specified in TEXTURE section.", "Unable to read TEXTURE section."}},
        {"  NAME: skin tone\n",
         {"Material names cannot contain spaces.", "Invalid value for NAME in MATERIAL section."}},
        {"  NAME {\n  }\n", {"Invalid value for NAME in MATERIAL section."}},
        {"  NAME: m\n  AMBIENT: 1 x 1\n",
         {"Invalid floating point value.", "Invalid Y component", "Unable to read value for AMBIENT."}},
        {"  NAME: m\n  ALPHA: high\n", {"Invalid floating point value.", "Unable to read value for ALPHA."}},
        {"  NAME: m\n  Glow: 1\n", {"Unrecognized key word \"Glow\"."}},
        {"  NAME: m\n  TEXTURE {\n    NAME: a b.tif\n  }\n",
         {"TEXTURE names cannot contain spaces.", "Invalid value for NAME in TEXTURE section.",
          "Unable to read TEXTURE section."}},
        {"  NAME: m\n  TEXTURE {\n    NAME {\n    }\n  }\n",
         {"Invalid value for NAME in TEXTURE section.", "Unable to read TEXTURE section."}},
        // An unknown type does not end the texture, but fails it.
        {"  NAME: m\n  TEXTURE {\n    TYPE: 3D\n    FOO: 1\n  }\n",
         {"Invalid value for TYPE in TEXTURE section.", "Unrecognized key word \"FOO\".",
          "Unable to read TEXTURE section."}},
        {"  NAME: m\n  TEXTURE {\n    TYPE: 3D\n    NAME: a.tif\n  }\n",
         {"Invalid value for TYPE in TEXTURE section.", "Unable to read TEXTURE section."}},
        {"  NAME: m\n  TEXTURE {\n    NAME: a.tif\n    UNIT: one\n  }\n",
         {"Invalid integer value.", "Unable to read value for UNIT in TEXTURE section.",
          "Unable to read TEXTURE section."}},
        {"  NAME: m\n  TEXTURE {\n    NAME: a.tif\n    UNIT {\n    }\n  }\n",
         {"Invalid value for UNIT in TEXTURE section.", "Unable to read TEXTURE section."}},
        {"  NAME: m\n  TEXTURE {\n    ALPHA_OVERRIDE_IMAGE {\n    }\n  }\n",
         {"Invalid value for ALPHA_OVERRIDE_IMAGE in TEXTURE section.", "Unable to read TEXTURE section."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        RtGlobalStatus.clear();
        const RaMDMaterial m = readMaterial(materialWith(c.entries));
        EXPECT_EQ(chain(), c.messages);
        // A texture joins the material only after it was read without error. The cases that set
        // NAME to a.tif and then fail on UNIT therefore leave no half-filled texture behind.
        EXPECT_EQ(m.textures.count, 0);
    }
}

TEST_F(RaMDMaterialTest, WritingGivesOnlyWhatIsSetAndReadsBack)
{
    RaMDMaterial alphaOnly;
    alphaOnly.name = "glass";
    // The last member is the unset flag, so false marks the value as present. Entries whose flag
    // is still true are left out of the text.
    alphaOnly.alpha = {0.5f, false};
    EXPECT_EQ(RaTest::written(alphaOnly), "MATERIAL {\n  NAME: glass\n  ALPHA: 0.5\n}\n");

    RaMDMaterial m;
    m.name = "skin";
    m.emission = {0.1f, 0.2f, 0.3f, false};
    m.specular = {1, 1, 1, false};
    m.shininess = {64, false};
    RaMDTexture a;
    a.name = "/t/a.tif";
    // Unit 0 produces no UNIT line, in contrast to unit 3 below. The type is written even when it
    // is Env2D, the value a missing TYPE would give.
    a.unit = 0;
    a.type = RaMDTexture::Env2D;
    RaMDTexture b;
    b.name = "/t/b.tif";
    b.alphaOverrideImage = "/t/b_alpha.tif";
    b.unit = 3;
    b.type = RaMDTexture::CubeEnv;
    m.textures.append(a);
    m.textures.append(b);
    const std::string text = RaTest::written(m);
    EXPECT_EQ(text,
              "MATERIAL {\n"
              "  NAME: skin\n"
              "  EMISSION: 0.1 0.2 0.3\n"
              "  SPECULAR: 1 1 1\n"
              "  SHININESS: 64\n"
              "  TEXTURE {\n"
              "    NAME: /t/a.tif\n"
              "    TYPE: 2D_ENV\n"
              "  }\n"
              "  TEXTURE {\n"
              "    NAME: /t/b.tif\n"
              "    ALPHA_OVERRIDE_IMAGE: /t/b_alpha.tif\n"
              "    UNIT: 3\n"
              "    TYPE: CUBE_ENV\n"
              "  }\n"
              "}\n");
    const RaMDMaterial back = readMaterial(text);
    EXPECT_TRUE(chain().empty());
    // The unit was 0 before writing and is -1 now, because its line was left out. Both values
    // write the same text, so the round trip is exact for the text but not for the material.
    EXPECT_EQ(back.textures[0].unit, -1);
    EXPECT_EQ(RaTest::written(back), text);

    EXPECT_EQ(RaTest::writeFailures(m), Strings{"Unable to write file."});
}

TEST_F(RaMDMaterialTest, TexturesUnderTheDataDirectoryAreWrittenThroughItsVariable)
{
    RtTest::TempDir dir("md");
    const std::string data = dir.path();
    const char* old = std::getenv("KORVO_DATA_DIR");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // old pointer serves only to tell whether the variable existed, which an empty copy could not
    // show.
    const std::string saved = old ? old : "";
    setenv("KORVO_DATA_DIR", data.c_str(), 1);

    // The variable is expanded to an absolute path, so the model directory is not put in front.
    // Reading and writing both have to happen before the variable is restored below.
    const RaMDMaterial m = readMaterial(materialWith("  NAME: m\n  TEXTURE {\n    NAME: $KORVO_DATA_DIR/tex/a.tif\n  }\n"),
                                        RtStr("/models"));
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(show(m.textures[0].name), data + "/tex/a.tif");
    const std::string text = RaTest::written(m);
    EXPECT_NE(text.find("    NAME: $KORVO_DATA_DIR/tex/a.tif\n"), std::string::npos) << text;

    // The checks above are all EXPECT, which carry on after a failure. An ASSERT would return
    // early and leave the changed variable to later tests in the process.
    if (old)
        setenv("KORVO_DATA_DIR", saved.c_str(), 1);
    else
        unsetenv("KORVO_DATA_DIR");
}

TEST_F(RaMDMaterialTest, V1MaterialsGiveTheirAttributesAndTextures)
{
    RaMaterial v1;
    v1.name = "paint";
    v1.newDiffuseAttr()->red = 0.5f;
    v1.newAlphaAttr()->value = 0.25f;
    v1.newAlphaAttr()->value = 0.75f;  // a later attribute of a kind wins
    RaTexture t;
    t.fileName = "wood.tif";
    t.alphaOverrideImage = "mask.tif";
    t.type = RaMDTexture::Env2D;
    t.unit = 4;
    v1.textures.append(t);
    RaTexture odd;
    odd.fileName = "odd.tif";
    // The value 9 matches no known texture type. Such a texture is still carried over into the
    // material and is filtered out only when file names are collected.
    odd.type = 9;
    v1.textures.append(odd);

    RaModel model;
    model.addMaterial(v1);
    RaModelData data;
    data.addMaterials(model);
    ASSERT_EQ(data.materials.count, 1);
    const RaMDMaterial& m = *data.materials[0];
    EXPECT_EQ(show(m.name), "paint");
    EXPECT_FALSE(m.diffuse.unset);
    EXPECT_EQ(m.diffuse.r, 0.5f);
    EXPECT_TRUE(m.ambient.unset);
    EXPECT_EQ(m.alpha.value, 0.75f);
    ASSERT_EQ(m.textures.count, 2);
    EXPECT_EQ(show(m.textures[0].name), "wood.tif");
    EXPECT_EQ(show(m.textures[0].alphaOverrideImage), "mask.tif");
    EXPECT_EQ(m.textures[0].type, RaMDTexture::Env2D);
    // The unit 4 of the old texture is not carried over; the new one has the value of a texture
    // without UNIT.
    EXPECT_EQ(m.textures[0].unit, -1);

    // Only the three known texture types name image files.
    RtDArray<RtStr> names;
    data.textureFileNames(names);
    // The list leaves out mask.tif as well as odd.tif, so override images are not part of it.
    ASSERT_EQ(names.count, 1);
    EXPECT_EQ(show(names[0]), "wood.tif");
}

}  // namespace
