/*
 * Checks how a material turns its attributes, tint, alpha override and textures into OpenGL state,
 * and how it keeps its transparency flag in step with them. Tests that read GL state or load
 * textures use a fixture that resets the current material, the texture cache and the status
 * records; the others work on the object alone. A typical GL test edits a material, builds its
 * display list, applies it and reads the result back from GL. The static pointer
 * RagMaterial::current is shared between materials, so both applying and destroying a material can
 * affect it.
 */
#include "animgraphics/RagMaterial.h"

#include <GL/gl.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "graphics/RgGl.h"
#include "graphics/RgTexture.h"
#include "graphics/RgTextureCache.h"
#include "graphics/tests/RgTestGlxArea.h"
#include "graphics/tests/RgTextureTestSupport.h"
#include "model/RaMDMaterial.h"

namespace {

using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::FloatNear;
using Vec4 = std::array<float, 4>;

// The vector starts at -9, a value no test expects, so a query that writes nothing shows up at
// once. GL_SHININESS writes only one float, which is why callers read element 0 and ignore the
// rest.
Vec4 material(GLenum face, GLenum name)
{
    Vec4 v{-9, -9, -9, -9};
    glGetMaterialfv(face, name, v.data());
    return v;
}

::testing::Matcher<Vec4> is4(float a, float b, float c, float d)
{
    // The tolerance takes up float rounding but is far below one byte step of 1/255, about 0.004,
    // so a colour that is off by a single step still fails.
    return ElementsAre(FloatNear(a, 1e-6), FloatNear(b, 1e-6), FloatNear(c, 1e-6), FloatNear(d, 1e-6));
}

// Copies the counted flag array into a vector, so that one matcher checks the number of flags and
// their order together. A count of 0 gives an empty vector.
std::vector<bool> flagsOf(const RagMaterial& m)
{
    return std::vector<bool>(m.textureEnabled.data, m.textureEnabled.data + m.textureEnabled.count);
}

// Lists the names in slot order, so a test sees both which textures were taken in and where they
// ended up.
std::vector<std::string> fileNamesOf(const RagMaterial& m)
{
    std::vector<std::string> out;
    for (int i = 0; i < m.textures.count; ++i)
        out.push_back(RtTest::show(m.textures[i]->fileName));
    return out;
}

class RagMaterialGl : public RgGlAreaTest
{
protected:
    void SetUp() override
    {
        RgGlAreaTest::SetUp();
        RtGlobalStatus.clear();
    }
    void TearDown() override
    {
        // The test's local materials are already destroyed here. The call makes sure that the next
        // test starts with no current material, and the base class is torn down last so that this
        // still runs with what it set up.
        RagMaterial::releaseCurrent();
        RgClearTextureCache();
        RtGlobalStatus.clear();
        RgGlAreaTest::TearDown();
    }

    // Builds the list and calls it; the GL material state then shows it.
    static void applyLit(RagMaterial& m)
    {
        // The build has to come first: apply shows the colours as they were when the list was last
        // built, not as the members stand now.
        m.buildDisplayList();
        m.apply();
    }

    // Writes the small images the texture tests load. As a member of the fixture it outlives the
    // test body and TearDown.
    RgTest::TextureFiles files;
};

// The expected colours are also the material values that OpenGL itself starts with: ambient 0.2,
// diffuse 0.8, the rest black and shininess 0.
TEST_F(RagMaterialGl, MaterialWithoutAttributesUsesTheBuiltInDefaults)
{
    RagMaterial m;
    applyLit(m);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(RagMaterial::current, &m);
    // GL keeps separate materials for front and back faces, so each has to be asked for.
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        EXPECT_THAT(material(face, GL_EMISSION), is4(0, 0, 0, 1));
        EXPECT_THAT(material(face, GL_AMBIENT), is4(0.2f, 0.2f, 0.2f, 1));
        EXPECT_THAT(material(face, GL_DIFFUSE), is4(0.8f, 0.8f, 0.8f, 1));
        EXPECT_THAT(material(face, GL_SPECULAR), is4(0, 0, 0, 1));
        EXPECT_EQ(material(face, GL_SHININESS)[0], 0);
    }
}

TEST_F(RagMaterialGl, AttributesOverrideAndTintShapeTheCompiledMaterial)
{
    // One row is one fresh material: setUp edits it, and the other two fields are what GL must
    // report for the front face after build and apply.
    struct Case {
        const char* what;
        std::function<void(RagMaterial&)> setUp;
        Vec4 diffuse;
        float shininess;
    };
    auto diffuse = [](RagMaterial& m, float r, float g, float b) {
        RaMatDiffuseAttr* d = m.addDiffuseAttr();
        d->red = r, d->green = g, d->blue = b;
    };
    // Returns a function that holds s by value, because the call to shine is long over when the
    // row runs.
    auto shine = [](float s) { return [s](RagMaterial& m) { m.addShininessAttr()->value = s; }; };
    const Vec4 grey{0.8f, 0.8f, 0.8f, 1};
    // GL accepts a shininess from 0 to 128 only, so the material has to clamp 200 and -5 itself.
    // Half a tint of red over blue gives (0.5, 0, 0.5), and the weight does not touch alpha. The
    // last row shows that the blend comes before the clamp: red is 0.5 * 1 + 0.5 * 3 = 2, cut to
    // 1, and green is 0.5 * 1 - 0.5 * 1 = 0. With the tint clamped first, green would be 0.5.
    const Case cases[] = {
        {"the later diffuse wins", [&](RagMaterial& m) { diffuse(m, 1, 0, 0), diffuse(m, 0, 0.5f, 1); },
         {0, 0.5f, 1, 1}, 0},
        {"shininess above 128", shine(200), grey, 128},
        {"negative shininess", shine(-5), grey, 0},
        {"shininess in range", shine(64), grey, 64},
        {"alpha attribute", [](RagMaterial& m) { m.addAlphaAttr()->value = 0.3f; }, {0.8f, 0.8f, 0.8f, 0.3f}, 0},
        {"override replaces alpha",
         [](RagMaterial& m) { m.addAlphaAttr()->value = 0.3f, m.setAlphaOverride(0.5f); },
         {0.8f, 0.8f, 0.8f, 0.5f}, 0},
        {"cleared override", [](RagMaterial& m) { m.setAlphaOverride(0.5f), m.clearAlphaOverride(); }, grey, 0},
        {"full tint replaces diffuse", [&](RagMaterial& m) { diffuse(m, 0, 0, 1), m.setTint(1, 0.5f, 0, 1); },
         {1, 0.5f, 0, 1}, 0},
        {"half tint blends", [&](RagMaterial& m) { diffuse(m, 0, 0, 1), m.setTint(1, 0, 0, 0.5f); },
         {0.5f, 0, 0.5f, 1}, 0},
        {"tint clamped", [&](RagMaterial& m) { diffuse(m, 1, 1, 0), m.setTint(3, -1, 0, 0.5f); }, {1, 0, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        RagMaterial m;
        c.setUp(m);
        applyLit(m);
        EXPECT_THAT(material(GL_FRONT, GL_DIFFUSE),
                    is4(c.diffuse[0], c.diffuse[1], c.diffuse[2], c.diffuse[3]))
            << c.what;
        EXPECT_EQ(material(GL_FRONT, GL_SHININESS)[0], c.shininess) << c.what;
    }

    // The other colours, each in its own place.
    RagMaterial all;
    // Each attribute sets a different channel, so two colours mixed up, or two channels swapped,
    // cannot pass. The channels left alone are 0, not the default: an ambient attribute replaces
    // the whole 0.2 grey.
    RaMatEmissionAttr* e = all.addEmissionAttr();
    e->red = 0.1f;
    RaMatAmbientAttr* a = all.addAmbientAttr();
    a->green = 0.3f;
    RaMatSpecularAttr* s = all.addSpecularAttr();
    s->blue = 0.7f;
    all.addAlphaAttr()->value = 0.25f;  // the diffuse colour carries it, the others stay opaque
    applyLit(all);
    // The table above read the front face; these read the back one.
    EXPECT_THAT(material(GL_BACK, GL_EMISSION), is4(0.1f, 0, 0, 1));
    EXPECT_THAT(material(GL_BACK, GL_AMBIENT), is4(0, 0.3f, 0, 1));
    EXPECT_THAT(material(GL_BACK, GL_SPECULAR), is4(0, 0, 0.7f, 1));
    EXPECT_THAT(material(GL_BACK, GL_DIFFUSE), is4(0.8f, 0.8f, 0.8f, 0.25f));
}

TEST_F(RagMaterialGl, ChangesShowOnlyWhenTheListIsBuiltAgain)
{
    // Setters change members only, while the colours GL sees are compiled into the display list. A
    // caller who edits a lit material must build the list again before the edit shows.
    RagMaterial m;
    applyLit(m);
    int first = m.displayList;
    // GL never gives a list the name 0, so displayList uses 0 for having none.
    EXPECT_GT(first, 0);
    m.setAlphaOverride(0.5f);
    m.apply();
    EXPECT_THAT(material(GL_FRONT, GL_DIFFUSE), is4(0.8f, 0.8f, 0.8f, 1));

    m.buildDisplayList();
    // The old list must be freed, or each edit would leak one. Its number must also not be in use
    // again, so the new list gets its name while the old one still exists.
    EXPECT_FALSE(glIsList(GLuint(first)));
    m.apply();
    EXPECT_THAT(material(GL_FRONT, GL_DIFFUSE), is4(0.8f, 0.8f, 0.8f, 0.5f));

    // The number is copied first because releaseGLObjects sets the member to 0.
    int second = m.displayList;
    m.releaseGLObjects();
    EXPECT_EQ(m.displayList, 0);
    EXPECT_FALSE(glIsList(GLuint(second)));
}

TEST_F(RagMaterialGl, UnlitMaterialDrawsItsColourWithTheOverrideAlpha)
{
    // A lit material is made current first, so that the switch to an unlit one has something to
    // give up.
    RagMaterial lit;
    applyLit(lit);
    ASSERT_EQ(RagMaterial::current, &lit);

    RagMaterial flat;
    flat.lit = false;
    flat.unlitColour = 0xFFFFFF;
    flat.setAlphaOverride(0.25f);
    flat.createGLObjects();
    flat.apply();
    // Drawing it gave up the lit material's state.
    EXPECT_EQ(RagMaterial::current, nullptr);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    Vec4 colour;
    glGetFloatv(GL_CURRENT_COLOR, colour.data());
    // Alpha goes through a byte: 0.25 * 255 = 63.75, rounded to 64, so GL reports 64/255 and not
    // 0.25.
    EXPECT_THAT(colour, is4(1, 1, 1, 64.0f / 255));

    // White at alpha 64 over black.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    RgGlSetBlendFunc(6, 7);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    // The blend function is changed again right after the quad, so the pair used for it does not
    // stay in force for later drawing.
    RgGlSetBlendFunc(1, 0);
    uint32_t pixel = RgTest::readPixel(100, 100);
    // White times 64/255 plus black times the remainder is 64 in each colour channel. One step
    // either way is allowed for the rounding of the frame buffer.
    EXPECT_NEAR(int(pixel & 0xff), 64, 1);
    EXPECT_NEAR(int((pixel >> 16) & 0xff), 64, 1);

    // Without an override the colour is opaque.
    flat.clearAlphaOverride();
    // No new build is needed here: an unlit material works out its colour each time it is applied,
    // unlike a lit one.
    flat.apply();
    glGetFloatv(GL_CURRENT_COLOR, colour.data());
    EXPECT_THAT(colour, is4(1, 1, 1, 1));
    flat.releaseGLObjects();
}

TEST_F(RagMaterialGl, StaticColourCallsReleaseTheCurrentMaterial)
{
    // A colour that starts with -1 marks a call that sets no colour, and the comparison is skipped
    // for it.
    struct Case {
        std::function<void()> call;
        Vec4 colour;
    };
    // The packed colour has red in its lowest byte: 0x0080FF is red 255, green 128, blue 0. The
    // float form is rounded to bytes as well, so 0.5 becomes 128/255 and 0.25 becomes 64/255.
    const Case cases[] = {
        {[] { RagMaterial::applyColor(0x0080FF, 128); }, {1, 128.0f / 255, 0, 128.0f / 255}},
        {[] { RagMaterial::applyColorF(0.0f, 0.5f, 1.0f, 0.25f); }, {0, 128.0f / 255, 1, 64.0f / 255}},
        {[] { RagMaterial::releaseCurrent(); }, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        RagMaterial lit;
        applyLit(lit);
        // The material has no texture, so texturing is switched on by hand to give the release
        // something to switch off.
        glEnable(GL_TEXTURE_2D);
        c.call();
        EXPECT_EQ(RagMaterial::current, nullptr);
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        if (c.colour[0] >= 0) {
            Vec4 colour;
            glGetFloatv(GL_CURRENT_COLOR, colour.data());
            EXPECT_THAT(colour, is4(c.colour[0], c.colour[1], c.colour[2], c.colour[3]));
        }
    }
    // With no current material releasing touches nothing.
    glEnable(GL_LIGHTING);
    RagMaterial::releaseCurrent();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    // The release above did nothing, so the lighting is switched off by hand.
    glDisable(GL_LIGHTING);
}

TEST_F(RagMaterialGl, ClearingOrDestroyingTheCurrentMaterialReleasesIt)
{
    // Held by a pointer so that the test decides when the material is destroyed. A current pointer
    // left behind by a dead material would be used by the next release.
    auto m = std::make_unique<RagMaterial>();
    m->addDiffuseAttr();
    applyLit(*m);
    int list = m->displayList;
    m->clear();
    EXPECT_EQ(RagMaterial::current, nullptr);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    // clear takes the object back to an empty state: id 0, no attributes and no display list.
    EXPECT_EQ(m->id(), 0);
    EXPECT_EQ(m->findAttr(Ra_MatAttr::Diffuse), nullptr);
    EXPECT_EQ(m->displayList, 0);
    EXPECT_FALSE(glIsList(GLuint(list)));

    // A cleared material remains usable; it is built and applied again, now with the default
    // colours.
    applyLit(*m);
    m.reset();
    EXPECT_EQ(RagMaterial::current, nullptr);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

    // Another material going away leaves the current one alone.
    RagMaterial keeper;
    applyLit(keeper);
    {
        // Destroyed at the closing brace. The destructor must release only if this very object is
        // current, or it would switch off the state of keeper.
        RagMaterial other;
    }
    EXPECT_EQ(RagMaterial::current, &keeper);
}

// ---------------------------------------------------------------------------
// Transparency, alpha override and tint are bookkeeping without GL.

TEST(RagMaterial, Transparency)
{
    // An override decides alone, whatever the attributes or textures say. Without one, texture
    // alpha makes the material transparent while texturing is on, and otherwise the first alpha
    // attribute does if it is below 1.
    struct Case {
        const char* what;
        std::function<void(RagMaterial&)> setUp;
        bool transparent;
    };
    auto alpha = [](float a) { return [a](RagMaterial& m) { m.addAlphaAttr()->value = a; }; };
    const Case cases[] = {
        {"nothing", [](RagMaterial&) {}, false},
        {"alpha 1", alpha(1), false},
        {"alpha 0.3", alpha(0.3f), true},
        {"override 0.5 over alpha 1", [](RagMaterial& m) { m.addAlphaAttr()->value = 1, m.setAlphaOverride(0.5f); },
         true},
        {"override 1 over alpha 0.3", [](RagMaterial& m) { m.addAlphaAttr()->value = 0.3f, m.setAlphaOverride(1); },
         false},
        {"override 1 over texture alpha",
         [](RagMaterial& m) { m.textureHasAlpha = true, m.setAlphaOverride(1); }, false},
        {"texture alpha", [](RagMaterial& m) { m.textureHasAlpha = true; }, true},
        {"texture alpha, texturing off",
         [](RagMaterial& m) { m.textureHasAlpha = true, m.texturingOn = false; }, false},
        {"only the first alpha attribute counts",
         [](RagMaterial& m) { m.addAlphaAttr()->value = 1, m.addAlphaAttr()->value = 0.1f; }, false},
    };
    for (const Case& c : cases) {
        RagMaterial m;
        c.setUp(m);
        // The function is called directly instead of reading the cached flag, because the rows
        // write through attribute pointers and public members, which refreshes nothing.
        EXPECT_EQ(m.computeTransparent(), c.transparent) << c.what;
    }
}

// The results tell a caller whether anything changed, and so whether a new build is worth its
// cost. Setting the same value twice must return false the second time.
TEST(RagMaterial, OverrideAndTintReportWhetherAnythingChanged)
{
    RagMaterial m;
    EXPECT_FALSE(m.clearAlphaOverride());
    EXPECT_TRUE(m.setAlphaOverride(0.5f));
    // The override setters refresh the cached flag themselves: 0.5 makes it true, and 1 makes it
    // false again.
    EXPECT_TRUE(m.transparent);
    EXPECT_FALSE(m.setAlphaOverride(0.5f));
    EXPECT_TRUE(m.setAlphaOverride(1));
    EXPECT_FALSE(m.transparent);
    EXPECT_TRUE(m.clearAlphaOverride());
    // True means that the material's own alpha counts, that is, no override is in force.
    EXPECT_TRUE(m.useMaterialAlpha);
    EXPECT_FALSE(m.clearAlphaOverride());

    EXPECT_FALSE(m.setTint(1, 0, 0, 0));  // untinted, and stays so
    // Weight 0 means no tint at all, so the colour passed with it is not stored when there was no
    // tint before.
    EXPECT_EQ(m.tint.red, 0);
    EXPECT_TRUE(m.setTint(1, 0, 0, 1));
    EXPECT_FALSE(m.setTint(1, 0, 0, 1));
    EXPECT_TRUE(m.setTint(1, 0, 1, 1));
    EXPECT_TRUE(m.setTint(1, 0, 1, 0));  // untinting is a change
    EXPECT_EQ(m.tintWeight, 0);
    // Both the old and the new weight are 0, so another colour makes no difference.
    EXPECT_FALSE(m.setTint(0, 1, 0, 0));
}

TEST(RagMaterial, AttributeEditing)
{
    RagMaterial m;
    RaMatDiffuseAttr* d = m.addDiffuseAttr();
    // A new attribute starts black, so a caller may set just one channel, as the tests of the
    // compiled colours do.
    EXPECT_EQ(d->red + d->green + d->blue, 0);
    m.addShininessAttr()->value = 5;
    EXPECT_EQ(m.findAttr(Ra_MatAttr::Diffuse), d);
    EXPECT_EQ(m.findAttr(Ra_MatAttr::Emission), nullptr);

    // setAttr changes the first of the kind, or appends a copy.
    m.setAttr(RaMatDiffuseAttr(0.5f, 0.25f, 1));
    // The pointer from addDiffuseAttr is still good and shows the new value: the attribute was
    // changed in place, and the length stays at 2.
    EXPECT_EQ(d->green, 0.25f);
    EXPECT_EQ(m.attributes.length(), 2);
    RaMatAlphaAttr alpha(0.5f);
    m.setAttr(alpha);
    EXPECT_EQ(m.attributes.length(), 3);
    Ra_MatAttr* added = m.findAttr(Ra_MatAttr::Alpha);
    ASSERT_NE(added, nullptr);
    // The material keeps its own copy, so the caller's object may go out of scope first. The copy
    // must also keep its derived type, or the alpha value would be lost.
    EXPECT_NE(added, &alpha);
    EXPECT_NE(dynamic_cast<RaMatAlphaAttr*>(added), nullptr);
    EXPECT_FALSE(m.transparent);  // setAttr leaves the cache alone

    RtList<Ra_MatAttr*> list;
    RaMatAlphaAttr low(0.2f);
    list.append(&low);
    RagMaterial copies;
    copies.addAttrCopies(list);
    // Unlike setAttr, adding a list of copies refreshes the transparency flag, and so does
    // removing all attributes below.
    EXPECT_TRUE(copies.transparent);
    EXPECT_NE(copies.findAttr(Ra_MatAttr::Alpha), &low);
    copies.removeAllAttrs();
    EXPECT_TRUE(copies.attributes.isEmpty());
    EXPECT_FALSE(copies.transparent);
    list.deleteAll();
}

TEST(RagMaterial, BuiltInMaterials)
{
    // Only 0 and 1 have a colour of their own; any other number tried here, -1 and 7 included,
    // gives blue like 2.
    const struct {
        int which;
        float r, g, b;
    } cases[] = {{0, 1, 0, 0}, {1, 0, 1, 0}, {2, 0, 0, 1}, {-1, 0, 0, 1}, {7, 0, 0, 1}};
    for (const auto& c : cases) {
        // The caller owns the new material.
        std::unique_ptr<RagMaterial> m(RagCreateBuiltInMaterial(c.which));
        ASSERT_EQ(m->attributes.length(), 1);
        auto d = dynamic_cast<RaMatDiffuseAttr*>(m->findAttr(Ra_MatAttr::Diffuse));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->red, c.r) << c.which;
        EXPECT_EQ(d->green, c.g) << c.which;
        EXPECT_EQ(d->blue, c.b) << c.which;
        EXPECT_TRUE(m->lit);
        EXPECT_EQ(m->tag, RagMaterial::Tag);
        EXPECT_EQ(m->componentKind, Rag_ModelComponent::MaterialKind);
    }
}

TEST(RagMaterial, ModelDataRoundTripAndInvertedAmbient)
{
    RaMDMaterial data;
    data.name = "skin";
    // The trailing false says that the value is given. Four values are given here and emission and
    // specular are not, which is why the material ends up with four attributes.
    data.ambient = {0.2f, 0.5f, 0.9f, false};
    data.diffuse = {0.1f, 0.2f, 0.3f, false};
    data.shininess = {12, false};
    data.alpha = {0.5f, false};
    RagMaterial m(data, 4);
    EXPECT_EQ(m.id(), 4);
    EXPECT_STREQ(m.name.c_str(), "skin");
    EXPECT_EQ(m.attributes.length(), 4);
    EXPECT_TRUE(m.transparent);

    RaMDMaterial back;
    m.toModelData(back);
    EXPECT_STREQ(back.name.c_str(), "skin");
    // A colour that was never given must come back as unset and not as black, or saving would add
    // attributes the model never had.
    EXPECT_TRUE(back.emission.unset);
    EXPECT_TRUE(back.specular.unset);
    EXPECT_FALSE(back.ambient.unset);
    EXPECT_EQ(back.ambient.g, 0.5f);
    EXPECT_EQ(back.diffuse.b, 0.3f);
    EXPECT_EQ(back.shininess.value, 12);
    EXPECT_FALSE(back.alpha.unset);
    EXPECT_EQ(back.alpha.value, 0.5f);

    RaMaterial v1;
    m.toMaterial(v1);
    EXPECT_EQ(v1.id, 4);
    EXPECT_STREQ(v1.name.c_str(), "skin");
    EXPECT_EQ(v1.attributes.length(), 4);
    EXPECT_TRUE(v1.transparent);

    // The copy is a new object with its own id and name, owned by the caller. Ambient channels
    // below 0.5 become 1 and the others 0; the remaining attributes are carried over.
    std::unique_ptr<RagMaterial> inverted(RagMaterial::copyWithInvertedAmbient(m, 9, RtStr("skin_inv")));
    EXPECT_EQ(inverted->id(), 9);
    EXPECT_STREQ(inverted->name.c_str(), "skin_inv");
    auto a = dynamic_cast<RaMatAmbientAttr*>(inverted->findAttr(Ra_MatAttr::Ambient));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->red, 1);    // 0.2 is below 0.5
    EXPECT_EQ(a->green, 0);  // 0.5 is not
    EXPECT_EQ(a->blue, 0);
    auto d = dynamic_cast<RaMatDiffuseAttr*>(inverted->findAttr(Ra_MatAttr::Diffuse));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->green, 0.2f);

    // Without an ambient colour there is nothing to invert.
    RagMaterial plain;
    std::unique_ptr<RagMaterial> none(RagMaterial::copyWithInvertedAmbient(plain, 2, RtStr("x")));
    EXPECT_EQ(none->findAttr(Ra_MatAttr::Ambient), nullptr);
}

// ---------------------------------------------------------------------------
// Textures come from files through the texture cache.

TEST_F(RagMaterialGl, ModelDataWithThreeTexturesEnablesOnlyTheLast)
{
    RaMDMaterial data;
    data.name = "tex";
    for (const char* name : {"a.ppm", "b.ppm", "c.pam"}) {
        RaMDTexture t;
        // Only the .pam image has a fourth channel, with alpha 100, and it comes last so that it
        // is the enabled one.
        t.name = std::string(name) == "c.pam" ? files.uniform(name, 2, 2, {10, 20, 30, 100}).c_str()
                                               : files.uniform(name, 2, 2, {200, 100, 50}).c_str();
        t.unit = 2;
        data.textures.append(t);
    }
    RagMaterial m(data, 1);
    EXPECT_TRUE(RtTest::recorded(RtGlobalStatus).empty());
    ASSERT_EQ(m.textures.count, 3);
    // At most one texture is enabled at a time. Each texture taken in from the data switches off
    // the one before it.
    EXPECT_THAT(flagsOf(m), ElementsAre(false, false, true));
    EXPECT_EQ(m.textures[0]->unit, 2);
    // The enabled texture has alpha, and here that makes the material transparent.
    EXPECT_TRUE(m.textureHasAlpha);
    EXPECT_TRUE(m.transparent);

    // createGLObjects loads the enabled texture on unit 0; apply binds it.
    m.createGLObjects();
    RgTexture* third = m.textures[2];
    // Creating the GL objects moves the enabled texture from unit 2 to unit 0. The disabled ones
    // are neither loaded nor moved.
    EXPECT_EQ(third->unit, 0);
    EXPECT_TRUE(third->isLoaded());
    EXPECT_FALSE(m.textures[0]->isLoaded());
    m.apply();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, third->glName);

    // With texturing off apply binds nothing.
    RagMaterial::releaseCurrent();
    m.texturingOn = false;
    // texturingOn is looked at when the material is applied, so no new build is needed after
    // changing it.
    m.apply();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);

    RaMDMaterial back;
    m.toModelData(back);
    ASSERT_EQ(back.textures.count, 3);
    EXPECT_STREQ(back.textures[1].name.c_str(), files.path("b.ppm").c_str());
    EXPECT_EQ(back.textures[1].unit, 2);
    // The move to unit 0 is visible in the exported data too, while the disabled textures still
    // report the unit they came with.
    EXPECT_EQ(back.textures[2].unit, 0);
    EXPECT_TRUE(back.textures[2].alphaOverrideImage.isNull());
    m.releaseGLObjects();
}

TEST_F(RagMaterialGl, TextureAlphaDoesNotMakeAV1MaterialTransparent)
{
    RaMaterial v1;
    v1.id = 3;
    v1.name = "v1";
    RaTexture t;
    t.fileName = files.uniform("clear.pam", 2, 2, {10, 20, 30, 100}).c_str();
    v1.textures.append(t);
    RagMaterial m(v1);
    EXPECT_EQ(m.id(), 3);
    ASSERT_EQ(m.textures.count, 1);
    EXPECT_THAT(flagsOf(m), ElementsAre(true));
    EXPECT_TRUE(m.textureHasAlpha);
    EXPECT_FALSE(m.transparent);
    // For a v1 material the cached flag leaves texture alpha out, so it differs from what
    // computeTransparent works out from the same members. Storing that result in the flag would
    // make the material transparent.
    EXPECT_TRUE(m.computeTransparent());

    RaMaterial out;
    m.toMaterial(out);
    ASSERT_EQ(out.textures.count, 1);
    EXPECT_STREQ(out.textures[0].fileName.c_str(), files.path("clear.pam").c_str());
    EXPECT_EQ(out.textures[0].source, RaTexture::ImageFile);
    EXPECT_EQ(out.textures[0].type, 0);
}

TEST_F(RagMaterialGl, UnreadableTexturesAreWarningsAndLeftOut)
{
    RaMDMaterial data;
    RaMDTexture missing;
    missing.name = files.path("missing.ppm").c_str();
    RaMDTexture nameless;  // no file name at all
    RaMDTexture good;
    good.name = files.uniform("good.ppm", 2, 2, {1, 2, 3}).c_str();
    data.textures.append(missing);
    data.textures.append(good);
    data.textures.append(nameless);
    RagMaterial m(data, 1);

    // The one readable texture takes slot 0, with no gap for the missing one before it, and the
    // names and flags stay in step.
    EXPECT_THAT(fileNamesOf(m), ElementsAre(files.path("good.ppm")));
    EXPECT_THAT(flagsOf(m), ElementsAre(true));
    // The reader's newest record, now a warning, then ours; ours alone for
    // the nameless one.
    std::vector<std::string> messages = RtTest::recorded(RtGlobalStatus);
    ASSERT_GE(messages.size(), 3u);
    const size_t n = messages.size();
    // Counted from the end, because the reader may leave further records before these. The records
    // of a failed read are turned into warnings, so a caller who tests for an error carries on
    // with the remaining textures.
    EXPECT_EQ(messages[n - 3], "W:Unable to open \"" + files.path("missing.ppm") + "\".");
    EXPECT_EQ(messages[n - 2], "W:Could not read texture.");
    EXPECT_EQ(messages[n - 1], "W:Could not read texture.");
    EXPECT_FALSE(RtGlobalStatus.newestIsError());
}

TEST_F(RagMaterialGl, AddingAndRemovingTextures)
{
    // Only b has alpha. That makes it visible below which texture the alpha flag was last taken
    // from.
    RgTexture* a = RgGetTexture(RgTextureKey(files.uniform("a.ppm", 2, 2, {1, 2, 3}).c_str()), 0);
    RgTexture* b = RgGetTexture(RgTextureKey(files.uniform("b.pam", 2, 2, {1, 2, 3, 4}).c_str()), 0);
    RgTexture* c = RgGetTexture(RgTextureKey(files.uniform("c.ppm", 2, 2, {4, 5, 6}).c_str()), 0);
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(b->hasAlpha());
    ASSERT_FALSE(a->hasAlpha());

    RagMaterial m;
    m.addTexture(nullptr, true);
    // A null texture is ignored, so the result of a failed load can be passed straight in.
    EXPECT_EQ(m.textures.count, 0);
    m.addTexture(a, false);
    EXPECT_THAT(flagsOf(m), ElementsAre(false));
    m.addTexture(b, true);
    EXPECT_THAT(flagsOf(m), ElementsAre(false, true));
    EXPECT_TRUE(m.textureHasAlpha);
    EXPECT_TRUE(m.transparent);
    m.addTexture(c, true);
    EXPECT_THAT(flagsOf(m), ElementsAre(false, false, true));
    // Enabling c switches b off, and the alpha flag follows the enabled texture: b is still in the
    // list, but its alpha no longer counts.
    EXPECT_FALSE(m.textureHasAlpha);
    EXPECT_FALSE(m.transparent);

    m.setTextureFrame(4);
    // Only the enabled texture takes the frame number.
    EXPECT_EQ(c->currentFrame, 4);
    EXPECT_EQ(a->currentFrame, 0);

    // The enabled one removed: the one before it takes over.
    m.removeTexture(c);
    EXPECT_THAT(flagsOf(m), ElementsAre(false, true));
    // The flag is worked out again for b, which has alpha.
    EXPECT_TRUE(m.textureHasAlpha);
    // Removing one that is not enabled changes no flag; an absent one nothing.
    m.removeTexture(a);
    // The flags move down together with the textures: b goes from slot 1 to slot 0 and remains
    // enabled.
    EXPECT_THAT(flagsOf(m), ElementsAre(true));
    m.removeTexture(a);
    EXPECT_EQ(m.textures.count, 1);
    // The last one removed leaves its alpha behind.
    m.removeTexture(b);
    EXPECT_EQ(m.textures.count, 0);
    EXPECT_TRUE(m.textureHasAlpha);
    m.setTextureFrame(2);  // nothing enabled: nothing to do

    // The enabled first of two: the other one takes over.
    m.addTexture(b, true);
    m.addTexture(a, false);
    m.removeTexture(b);
    EXPECT_THAT(flagsOf(m), ElementsAre(true));
    EXPECT_EQ(m.textures[0], a);
    // The alpha flag is taken from a now, which also ends the stale value left by the removal
    // above.
    EXPECT_FALSE(m.textureHasAlpha);

    m.addTexture(b, true);
    m.removeAllTextures();
    EXPECT_EQ(m.textures.count, 0);
    EXPECT_EQ(m.textureEnabled.count, 0);
    // Removing all textures at once does reset the alpha flag, unlike removing the last one by
    // itself.
    EXPECT_FALSE(m.textureHasAlpha);
    EXPECT_FALSE(m.transparent);
}

} // namespace
