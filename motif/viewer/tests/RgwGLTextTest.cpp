#include <gtest/gtest.h>

#include "motif/viewer/RgwGLText.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include "base/RtFont.h"
#include "graphics/RgGl.h"
#include "graphics/RgLRect.h"
#include "motif/viewer/RgwGLWidget.h"
#include "motif/widgets/RwArgList.h"
#include "motif/viewer/tests/RgwViewerTestSupport.h"

namespace {

struct View {
    Widget shell;
    RgwGLWidget gl;
    explicit View(int width = 200, int height = 100)
    {
        shell = RwTest::createShell("textShell", width, height);
        gl.create(shell, "gl", RwArgList(XmNwidth, width, XmNheight, height, nullptr), nullptr);
        gl.manage();
        RwTest::show(shell);
        RgwTest::runFor(20);
    }
    ~View() { XtDestroyWidget(shell); }
};

int cacheEntries(GLXContext context)
{
    int n = 0;
    for (const RgwTextCacheEntry* e = RgwTextCache(); e; e = e->next)
        n += e->context == context;
    return n;
}

// Lit pixels of a 200 x 100 window drawn with the text at (10, 40) in white.
int litPixels(View& v, const char* text)
{
    int lit = 0;
    v.gl.main.beginGL();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    RgGlSetRasterPos2D(10, 40);
    RgGlDrawText(text);
    glFinish();
    RgLRect r;
    EXPECT_TRUE(r.readFromFramebuffer(0, 0, 199, 99));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            lit += (r.pixel(x, y) & 0xFFFFFF00u) != 0;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    v.gl.main.endGL();
    return lit;
}

TEST(RgwGLText, SizeClassAndScaleGiveTheFontSizeAndStyle)
{
    const struct {
        int sizeClass;
        float scale;
        int size;
        int style;
    } cases[] = {
        {2, 1.5f, 36, 1}, {0, 0.5f, 6, 0}, {0, 1, 12, 0}, {1, 1, 18, 0}, {2, 1, 24, 1},
        {6, 1, 64, 1},    {3, 0.75f, 23, 0}, {0, 0, 1, 0}, {0, -2, 1, 0},
    };
    for (const auto& c : cases) {
        int size = 0, style = -1;
        RgwFontSizeFor(c.sizeClass, c.scale, &size, &style);
        EXPECT_EQ(size, c.size) << c.sizeClass << " x " << c.scale;
        EXPECT_EQ(style, c.style) << c.sizeClass << " x " << c.scale;
    }
}

TEST(RgwGLText, MetricsAreThoseOfTheCurrentFont)
{
    View v;
    RgGlSetFontSize(2);
    RgGlSetFontScale(1.5f);
    RtFont* font = RgwCurrentFont(true);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->pointSize, 36);
    EXPECT_EQ(font->style, 1);
    EXPECT_TRUE(font->monospaced);
    EXPECT_EQ(RgGlTextHeight(), font->ascent + font->descent);
    EXPECT_EQ(RgGlTextAscent(), font->ascent);
    EXPECT_EQ(RgGlTextAdjustedAscent(), font->ascent);
    EXPECT_EQ(RgGlTextDescent(), font->descent);
    EXPECT_EQ(RgGlTextWidth("abc"), font->textWidth("abc"));
    EXPECT_GT(RgGlTextWidth("abc"), 0);
    RgGlSetFontScale(1);
    RgGlSetFontSize(0);
    EXPECT_LT(RgGlTextHeight(), font->ascent + font->descent);
}

TEST(RgwGLText, EachContextAndScaleHasItsOwnEntry)
{
    RgGlSetFontSize(0);
    RgGlSetFontScale(1);
    View a, b;
    EXPECT_GT(litPixels(a, "Cam 1"), 0);
    EXPECT_GT(litPixels(b, "Cam 1"), 0);
    EXPECT_GT(litPixels(a, "again"), 0); // the entry is reused
    EXPECT_EQ(cacheEntries(a.gl.main.context), 1);
    EXPECT_EQ(cacheEntries(b.gl.main.context), 1);
    RgGlSetFontScale(2);
    EXPECT_GT(litPixels(a, "Cam 1"), 0);
    EXPECT_EQ(cacheEntries(a.gl.main.context), 2);
    EXPECT_EQ(RgwTextCache()->scale, 2.0f); // newest first
    RgGlSetFontScale(1);

    GLXContext gone = a.gl.main.context;
    a.gl.destroyContexts();
    EXPECT_EQ(cacheEntries(gone), 0);
    EXPECT_EQ(cacheEntries(b.gl.main.context), 1);
}

TEST(RgwGLText, BytesWithoutAGlyphNeverReachAnotherBlock)
{
    RgGlSetFontSize(0);
    View v;
    RgGlSetFontScale(1);
    ASSERT_GT(litPixels(v, "x"), 0);
    RgGlSetFontScale(2); // a second block, likely right after the first
    ASSERT_GT(litPixels(v, "x"), 0);
    RgGlSetFontScale(1);
    // 200 and 225 lie 72 and 97 ('a') past the first block's 128 codes.
    EXPECT_EQ(litPixels(v, "\xC8\xE1\xFF\x01\x1F"), 0);
    for (const RgwTextCacheEntry* e = RgwTextCache(); e; e = e->next)
        EXPECT_EQ(e->listCount, 256);
}

TEST(RgwGLText, AntiAliasedGlyphsDrawAndKeepTheirTextures)
{
    View v;
    RgGlSetTextFunctions(RgwTextureTextFunctions());
    RgGlSetFontSize(1);
    RgGlSetFontScale(1);
    EXPECT_GT(litPixels(v, "Cam"), 0);
    ASSERT_NE(RgwTextCache(), nullptr);
    EXPECT_NE(RgwTextCache()->textures, nullptr);
    EXPECT_EQ(RgGlTextHeight(), RgwCurrentFont(false)->ascent + RgwCurrentFont(false)->descent);
    RgGlSetTextFunctions(RgwBitmapTextFunctions());
    RgGlSetFontSize(0);
}

TEST(RgwGLText, PointSizesMapToTheNearestTableEntry)
{
    const struct {
        int points;
        int size;
        int sizeClass;
    } cases[] = {{12, 12, 0}, {1, 12, 0}, {15, 12, 0}, {16, 18, 1}, {21, 18, 1},
                 {27, 24, 2}, {42, 36, 4}, {56, 48, 5}, {57, 64, 6}, {500, 64, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(RgwNearestFontSize(c.points), c.size) << c.points;
        EXPECT_EQ(RgwNearestFontSizeClass(c.points), c.sizeClass) << c.points;
    }
}

TEST(RgwGLTextDeathTest, AMissingXFontEndsTheProcessWithAFailure)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            View v;
            // This server's own fonts only: no Helvetica among them.
            char builtIns[] = "built-ins";
            char* path[] = {builtIns};
            XSetFontPath(XtDisplay(v.shell), path, 1);
            XSync(XtDisplay(v.shell), False);
            RgGlSetTextFunctions(RgwXFontTextFunctions());
            RgGlSetFontSize(3);
            RgGlTextHeight();
        },
        testing::ExitedWithCode(1),
        "Font not found: -\\*-helvetica-bold-r-normal-\\*-\\*-300-\\*-\\*-\\*-\\*-\\*-\\*\n"
        "No font found for GL\n");
}

} // namespace
