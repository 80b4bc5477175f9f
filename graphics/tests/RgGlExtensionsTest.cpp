/*
 * Checks the extension-list search and version parsing on plain strings, then the same queries and
 * the multitexture calls against a live GL context. The string cases need no context. The others
 * change GL state through the wrappers and read it back with glGet calls, so a wrapper that only
 * records a value would not pass. The last case alters the process environment and has to run
 * before the process creates a context.
 */
#include "graphics/RgGlExtensions.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"

namespace {

class RgGlExtensionsGl : public RgGlAreaTest
{
};

GLint activeTexture()
{
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    return unit;
}

} // namespace

TEST(RgGlExtensions, ListsAreSearchedWordByWordIgnoringCase)
{
    struct Case {
        const char* name;
        const char* list;
        bool found;
    } cases[] = {
        {"GL_ARB_multitexture", "GL_ARB_multitexture_ext gl_arb_MULTITEXTURE", true},
        {"GL_ARB_multitexture", "GL_ARB_multitexture_ext", false}, // the lengths differ
        {"GL_ARB_multitexture", "GL_ARB_multi", false},
        {"GL_ARB_multitexture", nullptr, false},
        {"GL_EXT_abgr", "  GL_A  GL_EXT_abgr ", true},
        {"GL_EXT_abgr", "", false},
        {"", "GL_A GL_B", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RgExtensionListHas(c.name, c.list), c.found)
            << c.name << " in " << (c.list ? c.list : "(null)");
}

TEST(RgGlExtensions, VersionNumbers)
{
    struct Case {
        const char* text;
        int major, minor, release;
    } cases[] = {
        {"2.1.2 vendor text", 2, 1, 2},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 4, 5, 0},
        {"3", 3, 0, 0},
        {"1.2.3.4", 1, 2, 3},
        {" 2.1", 0, 0, 0},
        {nullptr, 0, 0, 0},
        {"", 0, 0, 0},
        {"x.7", 0, 7, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that the parser writes all three outputs even for null or empty
        // text: one left alone would still read -1 instead of 0.
        int major = -1, minor = -1, release = -1;
        RgParseGlVersion(c.text, major, minor, release);
        EXPECT_EQ(major, c.major) << (c.text ? c.text : "(null)");
        EXPECT_EQ(minor, c.minor) << (c.text ? c.text : "(null)");
        EXPECT_EQ(release, c.release) << (c.text ? c.text : "(null)");
    }
}

TEST_F(RgGlExtensionsGl, QueriesOfMesa)
{
    int major = 0, minor = 0, release = -1;
    RgGlVersion(major, minor, release);
    EXPECT_GE(major, 2);
    EXPECT_GE(release, 0);
    EXPECT_TRUE(RgGlHasExtension("GL_EXT_abgr"));
    EXPECT_FALSE(RgGlHasExtension("GL_no_such_extension"));

    EXPECT_NE(RgGlGetProcAddress("glActiveTextureARB"), nullptr);
    EXPECT_TRUE(RgGlHasMultitexture());
    EXPECT_TRUE(RgGlSupports(0));
    EXPECT_TRUE(RgGlSupports(1));
    EXPECT_TRUE(RgGlSupports(2));
    EXPECT_FALSE(RgGlSupports(3));
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    EXPECT_EQ(RgGlMaxTextureUnits(), units);
    // Fatal, because the steps below select unit 1, which a GL with a single unit would refuse.
    ASSERT_GE(units, 2);

    RgGlActiveTexture(1);
    EXPECT_EQ(activeTexture(), GL_TEXTURE1);
    RgGlMultiTexCoord2f(1, 0.25f, 0.5f);
    GLfloat st[4];
    // GL answers this query for the active unit, so unit 1 has to be selected before its
    // coordinates can be read.
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, st);
    EXPECT_EQ(st[0], 0.25f);
    EXPECT_EQ(st[1], 0.5f);
    RgGlActiveTexture(5); // only units 0 to 4 are switched
    EXPECT_EQ(activeTexture(), GL_TEXTURE1);
    RgGlActiveTexture(-1);
    EXPECT_EQ(activeTexture(), GL_TEXTURE1);
    RgGlActiveTexture(0);
    EXPECT_EQ(activeTexture(), GL_TEXTURE0);
}

TEST(RgGlExtensionsWithout, MultitextureCountsAsOneUnitWhenNotListed)
{
    // Mesa reads the override once per process, at its first context.
    if (RgTest::contextsCreated() > 0)
        GTEST_SKIP() << "needs a process of its own (CTest runs each case alone)";
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_multitexture", 1);
    RgTestGlxArea area(64, 64);
    area.beginGL();
    // Fatal, since the checks below mean nothing if the override did not take effect.
    ASSERT_FALSE(RgGlHasExtension("GL_ARB_multitexture"));
    EXPECT_FALSE(RgGlHasMultitexture());
    EXPECT_FALSE(RgGlSupports(1));
    EXPECT_EQ(RgGlMaxTextureUnits(), 1);
    RgGlActiveTexture(1);
    EXPECT_EQ(activeTexture(), GL_TEXTURE0);
    RgGlMultiTexCoord2f(0, 0.75f, 0.5f);
    GLfloat st[4];
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, st);
    // The first coordinate still has GL's initial 0. Had the call reached GL, it would read 0.75.
    EXPECT_EQ(st[0], 0.0f);
    area.endGL();
}
