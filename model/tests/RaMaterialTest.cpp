/*
 * Builds materials in code or from text and checks how they are written, read, compared, copied
 * and searched for, and what the built-in ones contain. A round trip writes a material, drops the
 * leading M, which the reader does not expect, reads the rest and compares with sameAppearance().
 * Attributes carry two numberings: kinds 0 to 5 in memory and codes 1 to 5 and 7 in files, in the
 * order emission, ambient, diffuse, specular, shininess, alpha. Messages gather on a global status
 * chain, which is cleared between the cases of a loop.
 */
#include "model/RaMaterial.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/RaModel.h"
#include "model/RaModelData.h"
#include "model/RaOwnedList.h"
#include "model/tests/RaTestSupport.h"

namespace {

using RaTest::chain;
using RaTest::readText;
using RaTest::written;
using RtTest::show;

class RaMaterialTest : public RaTest::StatusTest {};

std::vector<int> kinds(const RaMaterial& m)
{
    // Collects the kinds in list order, which matters because comparison and writing both go by
    // that order. The numbers are kinds and not file codes: alpha is 5 here but 7 in a file.
    std::vector<int> out;
    for (RtDLListReadCursor c(m.attributes); c.isValid(); c.next())
        out.push_back(RaListItem<Ra_MatAttr>(c)->kind);
    return out;
}

RaMaterial sample()
{
    // Holds emission, shininess and alpha, in that order, which gives kinds 0, 4, 5. The
    // new...Attr() calls append to the material's own list and return the entry so that its values
    // can be filled in.
    RaMaterial m;
    m.id = 4;
    m.name = "red";
    RaMatEmissionAttr* e = m.newEmissionAttr();
    e->red = 0.1f;
    e->green = 0.2f;
    e->blue = 0.3f;
    m.newShininessAttr()->value = 20.0f;
    m.newAlphaAttr()->value = 0.5f;
    return m;
}

TEST_F(RaMaterialTest, WritesAttributeLinesAndReadsThemBack)
{
    const RaMaterial m = sample();
    const std::string text = written(m);
    EXPECT_EQ(text, "M   4  red\n"
                    "1   0.100000   0.200000   0.300000\n"
                    "5   20.000000\n"
                    "7   0.500000\n"
                    "0\n");
    RaMaterial back;
    // The reader stops right after the closing 0, so the line break behind it is all that is left
    // in the text. substr(1) removes the M.
    EXPECT_EQ(readText(back, text.substr(1)), "\n");
    EXPECT_TRUE(chain().empty());
    EXPECT_EQ(back.id, 4);
    EXPECT_EQ(show(back.name), "red");
    EXPECT_TRUE(back.sameAppearance(m));
    EXPECT_EQ(kinds(back), (std::vector<int>{0, 4, 5}));
}

TEST_F(RaMaterialTest, EveryKindWritesItsCodeAndReadsBack)
{
    RaMaterial m;
    m.id = 9;
    m.addAttribute(RaMatAmbientAttr(0.25f, 0.5f, 0.75f));
    m.addAttribute(RaMatDiffuseAttr(RtFColor(1, 0, 0)));
    m.addAttribute(RaMatSpecularAttr(0, 0, 1));
    // Built without values, emission comes out as three zeros. It is added last and also written
    // last, as the lines follow the list and not the codes.
    m.addAttribute(RaMatEmissionAttr());
    m.transparent = true;
    RaTexture t;
    t.fileName = "wood.tif";
    m.textures.append(t);
    const std::string text = written(m);
    EXPECT_EQ(text, "M   9  \n"
                    "2   0.250000   0.500000   0.750000\n"
                    "3   1.000000   0.000000   0.000000\n"
                    "4   0.000000   0.000000   1.000000\n"
                    "1   0.000000   0.000000   0.000000\n"
                    "100 1 \"wood.tif\"\n-1\n"
                    "101 1\n"
                    "0\n");
    RaMaterial back;
    // Textures need a file version of at least 1.10, so the version has to be set before the read.
    back.fileVersion = 1.3f;
    readText(back, text.substr(1));
    EXPECT_TRUE(chain().empty());
    EXPECT_TRUE(back.sameAppearance(m));
    // The original has no name, so the header line ends after the id and the reader makes a name
    // from it. sameAppearance() above holds all the same, because it does not look at names.
    EXPECT_EQ(show(back.name), "material_9");
    ASSERT_EQ(back.textures.count, 1);
    EXPECT_TRUE(back.textures[0] == t);
    EXPECT_TRUE(back.transparent);
}

TEST_F(RaMaterialTest, NamesFromTheHeaderLine)
{
    // Blanks inside a name are dropped, and a carriage return at the end is not part of it. When
    // nothing remains, the name is "material_" and the id, with its sign if it is negative.
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"4 my red material\n0\n", "myredmaterial"},
        {"4\n0\n", "material_4"},
        {"4   \t \n0\n", "material_4"},
        {"-2\r\n0\n", "material_-2"},
        {"4  glass\r\n0\n", "glass"},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RaMaterial m;
        readText(m, c.text);
        EXPECT_EQ(show(m.name), c.name) << c.text;
        EXPECT_TRUE(chain().empty()) << c.text;
    }
}

TEST_F(RaMaterialTest, ReaderMessages)
{
    // Cases run from the header to the attributes. "4" fails at the name because its line does not
    // end, while "4\n" has an empty name and fails at the first attribute. Code 6 is the gap
    // between shininess and alpha. The two texture cases differ in version: 1.0 is refused as
    // such, 1.1 gets as far as the unsupported source 2.
    struct Case {
        const char* text;
        float version;
        std::vector<std::string> messages;
        // The attributes that remain after the error. In "1 1 1 1 4 y" the first 1 is the emission
        // code and the next three its values, so one attribute is complete before the specular one
        // fails.
        int attributes;
    } cases[] = {
        {"x", 1.3f, {"Unable to read id."}, 0},
        {"4", 1.3f, {"Unable to read material name."}, 0},
        {"4\n", 1.3f, {"Unable to read material attribute type."}, 0},
        {"4\n6 1\n0\n", 1.3f, {"Unknown material attribute 6."}, 0},
        {"4\n1 0.1 0.2\n", 1.3f, {"Unable to read material emission attribute."}, 0},
        {"4\n2 0.1 x\n", 1.3f, {"Unable to read material ambient attribute."}, 0},
        {"4\n3\n", 1.3f, {"Unable to read material diffuse attribute."}, 0},
        {"4\n1 1 1 1 4 y\n", 1.3f, {"Unable to read material specular attribute."}, 1},
        {"4\n5\n", 1.3f, {"Unable to read material shininess attribute."}, 0},
        {"4\n7 z\n", 1.3f, {"Unable to read material alpha attribute."}, 0},
        {"4\n101 x\n", 1.3f, {"Unable to read material attribute type."}, 0},
        {"4\n100 1 \"a\" -1\n0\n", 1.0f,
         {"The data file version (1.00) does not support textures. Support for textures began with version 1.10."},
         0},
        {"4\n100 2\n", 1.1f, {"Explicit texture images not implemented.", "Unable to read texture data."}, 0},
    };
    for (const Case& c : cases) {
        RtGlobalStatus.clear();
        RaMaterial m;
        m.fileVersion = c.version;
        readText(m, c.text);
        EXPECT_EQ(chain(), c.messages) << c.text;
        EXPECT_EQ(m.attributes.length(), c.attributes) << c.text;
    }
}

TEST_F(RaMaterialTest, TexturesAndTransparency)
{
    // 1.10 as a float, widened, is not below 1.1.
    RaMaterial m;
    m.fileVersion = 1.1f;
    readText(m, "4\n100 1 \"a.tif\" -1\n100 2\n");
    // The failed texture is kept with what was read of it.
    ASSERT_EQ(m.textures.count, 2);
    EXPECT_EQ(show(m.textures[0].fileName), "a.tif");
    EXPECT_EQ(m.textures[1].source, RaTexture::ExplicitImage);

    struct Case {
        const char* text;
        bool transparent;
    } flags[] = {{"4\n101 0\n0\n", false}, {"4\n101 5\n0\n", true}};
    // Any number other than 0 after code 101 sets the flag, as 5 does.
    for (const Case& c : flags) {
        RtGlobalStatus.clear();
        RaMaterial t;
        readText(t, c.text);
        EXPECT_EQ(t.transparent, c.transparent) << c.text;
        EXPECT_TRUE(chain().empty()) << c.text;
    }
}

TEST_F(RaMaterialTest, WriterFailures)
{
    // The expected messages follow the order of the record: id, name, then type and data of each
    // attribute in list order, then the texture.
    RaMaterial m = sample();
    RaTexture t;
    t.fileName = "a.tif";
    m.textures.append(t);
    EXPECT_EQ(RaTest::writeFailures(m), (std::vector<std::string>{
                                            "Unable to write id.",
                                            "Unable to write material name.",
                                            "Unable to write emission attribute type.",
                                            "Unable to write emission attribute data.",
                                            "Unable to write shininess attribute type.",
                                            "Unable to write shininess attribute data.",
                                            "Unable to write alpha attribute type.",
                                            "Unable to write alpha attribute data.",
                                            "Unable to write texture type id.",
                                            "Unable to write texture data.",
                                            "Unable to write texture file name.",
                                        }));
}

TEST_F(RaMaterialTest, NullNameWritesNothingAndGoesOn)
{
    RaMaterial m;
    m.id = 3;
    m.newAlphaAttr()->value = 1;
    RtOSStream os;
    m.write(os);
    EXPECT_TRUE(os.good());
    // The blanks after the id belong to the layout of the line and stay when there is no name to
    // follow them.
    EXPECT_STREQ(os.c_str(), "M   3  \n7   1.000000\n0\n");
    EXPECT_TRUE(chain().empty());
}

TEST_F(RaMaterialTest, AppearanceComparesKindsValuesOrderAndTransparency)
{
    const RaMaterial a = sample();
    // Id, name, file version and textures are changed one after the other, and none of them counts
    // as appearance.
    RaMaterial b(a);
    b.id = 99;
    b.name = "other";
    b.fileVersion = 1.2f;
    b.textures.append(RaTexture());
    EXPECT_TRUE(a.sameAppearance(b));

    RaMaterial reordered;
    reordered.newShininessAttr()->value = 20;
    // Adds a copy of the first attribute of a, the emission, behind the shininess. The values are
    // the same as in a and only the order differs.
    reordered.addAttribute(*RaListItem<Ra_MatAttr>(RtDLListReadCursor(a.attributes)));
    reordered.newAlphaAttr()->value = 0.5f;
    EXPECT_FALSE(a.sameAppearance(reordered));

    RaMaterial c(a);
    c.transparent = true;
    EXPECT_FALSE(a.sameAppearance(c));
    RaMaterial d(a);
    d.newAlphaAttr()->value = 1;
    EXPECT_FALSE(a.sameAppearance(d));
    RaMaterial e(a);
    // Entry 2 of the list is the alpha attribute, which has a single value, so the cast to
    // Ra_MatFAttr fits.
    static_cast<Ra_MatFAttr*>(e.attributes.at(2)[0])->value = 0.25f;
    EXPECT_FALSE(a.sameAppearance(e));
    RaMaterial nan;
    nan.newAlphaAttr()->value = std::nanf("");
    // NaN is unequal to itself, so a material that holds one does not even match itself; there is
    // no shortcut for comparing an object with itself.
    EXPECT_FALSE(nan.sameAppearance(nan));
}

TEST_F(RaMaterialTest, CopiesAndAddAttribute)
{
    RaMaterial a = sample();
    a.transparent = true;
    a.fileVersion = 1.2f;
    RaTexture t;
    t.fileName = "x.tif";
    a.textures.append(t);
    a.textures.append(t);

    RaMaterial b;
    // Gives b textures and an attribute of its own first, so that the assignment has to replace
    // them and not add to them.
    b.textures.resize(5);
    b.newDiffuseAttr();
    b = a;
    EXPECT_EQ(b.id, 4);
    EXPECT_EQ(b.fileVersion, 1.2f);
    EXPECT_TRUE(b.transparent);
    EXPECT_TRUE(b.sameAppearance(a));
    EXPECT_EQ(b.textures.count, 2);
    EXPECT_NE(b.attributes.at(0)[0], a.attributes.at(0)[0]);  // its own attributes

    // A kind outside 0 to 5 adds nothing, in copies too.
    struct Odd : Ra_MatFAttr {
        // Kind 8 is outside the known range, although the class is a complete attribute with a
        // code and a clone().
        Odd() : Ra_MatFAttr(8, 1) {}
        int fileCode() const override { return 9; }
        Ra_MatAttr* clone() const override { return new Odd(*this); }
    };
    // The result is null when nothing was added, and the three attributes of the sample stay as
    // they are.
    EXPECT_EQ(a.addAttribute(Odd()), nullptr);
    EXPECT_EQ(a.attributes.length(), 3);
    Ra_MatAttr* added = a.addAttribute(RaMatShininessAttr(7));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->kind, Ra_MatAttr::Shininess);
    EXPECT_EQ(static_cast<RaMatShininessAttr*>(added)->value, 7.0f);

    a.clear();
    EXPECT_EQ(a.id, 0);
    EXPECT_TRUE(a.name.isNull());
    EXPECT_EQ(a.attributes.length(), 0);
    EXPECT_EQ(a.textures.count, 2);  // clear leaves the textures
    EXPECT_TRUE(a.transparent);

    float buffer[8];
    RaMatSpecularAttr s(0.5f, 0.25f, 1);
    // packValues() writes the file code and then the values, and returns the position after the
    // last one: 1 + 3 = 4 floats for a colour and 1 + 1 = 2 for alpha. The buffer must have room
    // for them.
    EXPECT_EQ(s.packValues(buffer) - buffer, 4);
    EXPECT_EQ(buffer[0], 4.0f);
    EXPECT_EQ(buffer[2], 0.25f);
    RaMatAlphaAttr alpha(0.5f);
    EXPECT_EQ(alpha.packValues(buffer) - buffer, 2);
    EXPECT_EQ(buffer[0], 7.0f);
}

TEST_F(RaMaterialTest, FindMatchingMaterial)
{
    RtList<RaMaterial*> list;
    RaMaterial* plain = new RaMaterial(sample());
    plain->id = 1;
    RaMaterial* textured = new RaMaterial(sample());
    textured->id = 2;
    RaTexture t;
    t.fileName = "a.tif";
    textured->textures.append(t);
    list.append(plain);
    list.append(textured);

    RaMaterial wanted = sample();
    // Without textures both entries match, and the first in the list is returned. The last
    // argument tells whether textures must match too.
    EXPECT_EQ(RaFindMatchingMaterial(list, wanted, false), plain);
    EXPECT_EQ(RaFindMatchingMaterial(list, wanted, true), plain);
    wanted.textures.append(t);
    EXPECT_EQ(RaFindMatchingMaterial(list, wanted, false), plain);
    EXPECT_EQ(RaFindMatchingMaterial(list, wanted, true), textured);
    // A texture that differs only in its unit is a different one, so with textures compared
    // nothing matches any more.
    wanted.textures[0].unit = 1;
    EXPECT_EQ(RaFindMatchingMaterial(list, wanted, true), nullptr);
    wanted.newDiffuseAttr();
    EXPECT_EQ(RaFindMatchingMaterial(list, wanted, false), nullptr);
    // The list holds plain pointers to materials made with new, so they are freed here.
    RaDeleteOwned(list);
}

// Every attribute's values in order, as record M packs them (code first).
std::vector<std::vector<float>> packed(const RaMaterial& m)
{
    std::vector<std::vector<float>> out;
    for (RtDLListReadCursor c(m.attributes); c.isValid(); c.next()) {
        // A colour needs four floats, the most among the attributes used here, so 16 leave room.
        // The returned end sets the length of each row.
        float buffer[16];
        float* end = RaListItem<Ra_MatAttr>(c)->packValues(buffer);
        out.emplace_back(buffer, end);
    }
    return out;
}

TEST_F(RaMaterialTest, BuiltInMaterials)
{
    EXPECT_EQ(show(RaDefaultMaterialName()), "default_material");
    EXPECT_EQ(show(RaBoneMaterialName()), "bone_material");

    RaModel model;
    model.addDefaultMaterial(1);
    model.addBoneMaterial(1);
    ASSERT_EQ(model.materials.length(), 2);
    const RaMaterial* d = model.findMaterial("default_material");
    const RaMaterial* b = model.findMaterial("bone_material");
    ASSERT_TRUE(d && b);
    EXPECT_EQ(d->id, 1);
    EXPECT_EQ(b->id, 1);  // the caller's id, taken or not
    // Rows begin with the file code, so the last one is 7 for alpha. The values are compared
    // exactly, not within a tolerance.
    const std::vector<std::vector<float>> defaults = {{1, 0, 0, 0},
                                                      {2, 0.1402f, 0.1429f, 0.1429f},
                                                      {3, 0.5f, 0.5f, 0.5f},
                                                      {4, 0.1959f, 0.1959f, 0.1959f},
                                                      {5, 60},
                                                      {7, 1}};
    EXPECT_EQ(packed(*d), defaults);
    const std::vector<std::vector<float>> bone = {{1, 0, 0, 0},       {2, 0.7f, 0.7f, 0.7f}, {3, 0.7f, 0.7f, 0.7f},
                                                  {4, 0, 0, 0},       {5, 30},               {7, 1}};
    EXPECT_EQ(packed(*b), bone);
    EXPECT_FALSE(d->transparent);
    EXPECT_EQ(d->textures.count, 0);
}

TEST_F(RaMaterialTest, MakeDefaultAppendsAndKeepsTexturesAndTransparency)
{
    RaMaterial m = sample();
    m.transparent = true;
    m.textures.append(RaTexture());
    m.makeDefault(9);
    // The six default attributes go behind the three of the sample; makeDefault() does not empty
    // the list first, so a material that is to hold only the defaults must start out empty.
    EXPECT_EQ(kinds(m), (std::vector<int>{0, 4, 5, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(m.id, 9);
    EXPECT_EQ(show(m.name), "default_material");
    EXPECT_TRUE(m.transparent);
    EXPECT_EQ(m.textures.count, 1);
}

TEST_F(RaMaterialTest, TheV2DefaultMaterial)
{
    RaModelData data;
    data.addDefaultMaterial();
    ASSERT_EQ(data.materials.count, 1);
    const RaMDMaterial& m = *data.materials[0];
    EXPECT_EQ(show(m.name), "default_material");
    // All values count as set, so converting to a RaMaterial below yields all six attributes.
    for (const RaMDColor* c : {&m.emission, &m.ambient, &m.diffuse, &m.specular})
        EXPECT_FALSE(c->unset);
    EXPECT_FALSE(m.shininess.unset);
    EXPECT_FALSE(m.alpha.unset);
    EXPECT_EQ(m.ambient.r, 0.1402f);
    EXPECT_EQ(m.ambient.g, 0.1429f);
    EXPECT_EQ(m.specular.b, 0.1959f);
    EXPECT_EQ(m.shininess.value, 60);
    EXPECT_EQ(m.textures.count, 0);
    // The same material as the v1 built-in one.
    RaMaterial v1;
    v1.makeDefault(1);
    // Equal only if the conversion also puts the attributes in the order makeDefault() uses, since
    // order is part of the comparison.
    EXPECT_TRUE(RaMaterial(m).sameAppearance(v1));

    RaMDMaterial textured;
    textured.textures.append(RaMDTexture());
    textured.makeDefault();
    EXPECT_EQ(textured.textures.count, 1);
}

}  // namespace
