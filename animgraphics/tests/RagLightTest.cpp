/*
 * These tests apply lights and lighting models and read the result back from GL's own state, and
 * in one case from a lit pixel. A light that is on sends its attributes to the GL light of the
 * given slot, with colours scaled by its intensity; one that is off sends nothing. A lighting
 * model sends only an ambient colour. The last tests need no GL fixture: they cover input that
 * ends the process and the values a new light starts with.
 */
#include "animgraphics/RagLight.h"

#include <GL/gl.h>

#include <array>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "animgraphics/RagMaterial.h"
#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::FloatEq;
using Vec4 = std::array<float, 4>;

// The -9 filling shows up in a comparison if GL writes fewer than four values, or none because the
// query failed.
Vec4 light(GLenum l, GLenum name)
{
    Vec4 v{-9, -9, -9, -9};
    glGetLightfv(l, name, v.data());
    return v;
}

// For parameters with a single value, where GL fills only the first element.
float lightf(GLenum l, GLenum name) { return light(l, name)[0]; }

Vec4 modelAmbient()
{
    Vec4 v{-9, -9, -9, -9};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, v.data());
    return v;
}

::testing::Matcher<Vec4> is4(float a, float b, float c, float d)
{
    return ElementsAre(FloatEq(a), FloatEq(b), FloatEq(c), FloatEq(d));
}

class RagLightGl : public RgGlAreaTest
{
protected:
    void TearDown() override
    {
        // A test may leave a material applied, and that is shared state. It is released before the
        // base fixture is torn down.
        RagMaterial::releaseCurrent();
        RgGlAreaTest::TearDown();
    }
};

TEST_F(RagLightGl, LightThatIsOffChangesNothing)
{
    RagLight l;
    l.addAttribute(RaLightDiffuseAttr(0.25f, 0.5f, 0.75f));
    l.addAttribute(RaLightPosAttr(1, 2, 3, 1));
    l.apply(0);
    l.apply(5);
    // Stays -1 because no GL light was ever taken, even after two calls with different slots.
    EXPECT_EQ(l.glLight, -1);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT5));
    // GL's own initial values.
    EXPECT_THAT(light(GL_LIGHT0, GL_DIFFUSE), is4(1, 1, 1, 1));
    EXPECT_THAT(light(GL_LIGHT5, GL_DIFFUSE), is4(0, 0, 0, 1));
    EXPECT_THAT(light(GL_LIGHT0, GL_POSITION), is4(0, 0, 1, 0));
}

TEST_F(RagLightGl, AttributesGoToTheLightOfTheSlotScaledByIntensity)
{
    RagLight l;
    l.on = true;
    l.intensity = 0.5f;
    l.addAttribute(RaLightDiffuseAttr(1, 1, 1));
    l.addAttribute(RaLightAmbientAttr(0.2f, 0.4f, 0.6f));
    l.addAttribute(RaLightSpecularAttr(1, 0.5f, 0));
    l.addAttribute(RaLightPosAttr(0, 0, 0, 1));
    l.addAttribute(RaLightSpotDirectionAttr(0, 1, 0));
    l.addAttribute(RaLightSpotLightAttr(10, 45));
    l.addAttribute(RaLightAttenuationAttr(2, 0.5f, 7));
    // Not copied by addAttribute; a light may still carry one.
    l.attributes.append(new RaLightLocalViewerAttr(1));

    // Position and direction are taken under the current model-view.
    RgGlLoadIdentity();
    // The light's origin goes to (1, 2, 3) under this matrix. The spot direction (0, 1, 0) is only
    // rotated, by a quarter turn about z, and becomes (-1, 0, 0); the translation does not touch
    // it.
    RgGlTranslate(1, 2, 3);
    RgGlRotateZ(3.14159265f / 2);
    l.apply(3);
    // GL transformed the position and direction when they were set, so resetting the matrix now
    // does not alter what is read back.
    RgGlLoadIdentity();

    EXPECT_EQ(l.glLight, GL_LIGHT3);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    // Intensity 0.5 halves red, green and blue, while alpha stays 1.
    EXPECT_THAT(light(GL_LIGHT3, GL_DIFFUSE), is4(0.5f, 0.5f, 0.5f, 1));
    EXPECT_THAT(light(GL_LIGHT3, GL_AMBIENT), is4(0.1f, 0.2f, 0.3f, 1));
    EXPECT_THAT(light(GL_LIGHT3, GL_SPECULAR), is4(0.5f, 0.25f, 0, 1));
    EXPECT_THAT(light(GL_LIGHT3, GL_POSITION), is4(1, 2, 3, 1));
    Vec4 direction = light(GL_LIGHT3, GL_SPOT_DIRECTION);
    EXPECT_NEAR(direction[0], -1, 1e-6);
    EXPECT_NEAR(direction[1], 0, 1e-6);
    EXPECT_NEAR(direction[2], 0, 1e-6);
    // Intensity scales the colours only: the spot and attenuation values arrive as they were
    // given.
    EXPECT_FLOAT_EQ(lightf(GL_LIGHT3, GL_SPOT_EXPONENT), 10);
    EXPECT_FLOAT_EQ(lightf(GL_LIGHT3, GL_SPOT_CUTOFF), 45);
    EXPECT_FLOAT_EQ(lightf(GL_LIGHT3, GL_CONSTANT_ATTENUATION), 2);
    EXPECT_FLOAT_EQ(lightf(GL_LIGHT3, GL_LINEAR_ATTENUATION), 0.5f);
    // The third attenuation number, 7, is not passed on, so this keeps GL's initial 0.
    EXPECT_FLOAT_EQ(lightf(GL_LIGHT3, GL_QUADRATIC_ATTENUATION), 0);
    GLint localViewer = -1;
    glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &localViewer);
    // The local viewer attribute on a light is accepted but has no effect on GL's light model.
    EXPECT_EQ(localViewer, 0);
}

// For a light the last attribute of a kind is the one GL ends up with. A lighting model does the
// opposite and uses its first ambient colour.
TEST_F(RagLightGl, LaterAttributesOfAKindWin)
{
    RagLight l;
    l.on = true;
    l.addAttribute(RaLightDiffuseAttr(1, 0, 0));
    l.addAttribute(RaLightDiffuseAttr(0, 1, 0));
    l.apply(7);
    EXPECT_EQ(l.glLight, GL_LIGHT7);
    EXPECT_THAT(light(GL_LIGHT7, GL_DIFFUSE), is4(0, 1, 0, 1));
}

TEST_F(RagLightGl, LitQuadShowsTheLightTimesTheMaterial)
{
    RagLightingModel model;
    model.apply();  // no ambient attribute: black
    RagLight l;
    l.on = true;
    l.intensity = 0.5f;
    l.addAttribute(RaLightDiffuseAttr(1, 1, 1));
    // With w = 0 this is a direction towards the light, along the quad's normal, so the diffuse
    // term is at its full value.
    l.addAttribute(RaLightPosAttr(0, 0, 1, 0));
    l.apply(0);

    RagMaterial red;
    red.addDiffuseAttr()->red = 1;
    red.addAmbientAttr();  // black, so that only the diffuse term shows
    red.buildDisplayList();
    red.apply();

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glNormal3f(0, 0, 1);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    uint32_t pixel = RgTest::readPixel(320, 240) & 0xffffff;
    // Red sits in the low byte: light 0.5 times material 1 is 0.5 * 255 = 127.5, so 127 to 129 is
    // accepted to allow for rounding.
    EXPECT_NEAR(int(pixel & 0xff), 128, 1);
    EXPECT_EQ(pixel & 0xffff00, 0u);
    red.releaseGLObjects();
}

TEST_F(RagLightGl, LightingModelSendsOnlyItsAmbientColour)
{
    EXPECT_THAT(modelAmbient(), is4(0.2f, 0.2f, 0.2f, 1));  // GL's initial value

    RagLightingModel model;
    EXPECT_EQ(model.id, 0);
    // The flag is off by default and does not hold back apply, unlike that of a light.
    EXPECT_FALSE(model.on);
    model.addAttribute(RaLightLocalViewerAttr(1));
    model.addAttribute(RaLightAmbientAttr(0.1f, 0.2f, 0.3f));
    model.addAttribute(RaLightAmbientAttr(0.9f, 0.9f, 0.9f));  // the first one counts
    model.apply();
    EXPECT_THAT(modelAmbient(), is4(0.1f, 0.2f, 0.3f, 1));
    GLint localViewer = -1;
    glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &localViewer);
    EXPECT_EQ(localViewer, 0);

    RagLightingModel empty;
    empty.apply();
    // Without an ambient attribute black is sent, which replaces the colour of the model applied
    // before instead of keeping it.
    EXPECT_THAT(modelAmbient(), is4(0, 0, 0, 1));
}

// An attribute kind no GL light has.
class StrangeLightAttr : public Ra_LightAttr {
public:
    // Kind 8 is one that applying a light does not know, which is what the death test below relies
    // on.
    StrangeLightAttr() : Ra_LightAttr(8) {}
    int fileCode() const override { return 0; }
    float* packValues(float* buffer) const override { return buffer; }
};

TEST(RagLightDeathTest, SlotOutsideTheTableOrUnknownAttributeEndsTheProcess)
{
    // Runs each dying statement in a freshly started process rather than only a forked one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // -1 and 8 lie just outside the valid slots 0 to 7. The light has to be on, as one that is off
    // returns before its slot is looked at.
    for (int slot : {-1, 8, 100}) {
        RagLight l;
        l.on = true;
        // The empty pattern matches any output, so only the end of the process is checked, not a
        // message.
        EXPECT_DEATH(l.apply(slot), "") << slot;
    }
    RagLight strange;
    strange.on = true;
    strange.attributes.append(new StrangeLightAttr);
    EXPECT_DEATH(strange.apply(0), "");

    // A light that is off never gets that far.
    RagLight off;
    off.attributes.append(new StrangeLightAttr);
    // Both the slot and the attribute would end the process if the light were on.
    off.apply(9);
    EXPECT_EQ(off.glLight, -1);
}

TEST(RagLight, DefaultsAndTheSceneFlags)
{
    RagLight l;
    EXPECT_EQ(l.id, 0);
    EXPECT_FALSE(l.on);
    EXPECT_FALSE(l.castsShadows());
    EXPECT_FALSE(l.showsShadowVolumes());
    EXPECT_FALSE(l.fixedToView);
    EXPECT_TRUE(l.attributes.isEmpty());
    EXPECT_EQ(l.glLight, -1);
    EXPECT_EQ(l.intensity, 1.0f);
    // The two shadow flags are separate: setting this one must not turn on the other.
    l.setCastsShadows(true);
    EXPECT_TRUE(l.castsShadows());
    EXPECT_FALSE(l.showsShadowVolumes());
    l.setShowsShadowVolumes(true);
    EXPECT_TRUE(l.showsShadowVolumes());
}

} // namespace
