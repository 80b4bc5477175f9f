/*
 * Draws text in real windows and compares font sizes, metrics, cached display lists and pixels
 * read back from the framebuffer with expected values. The tests that draw open a View, pick a
 * size class, scale and set of text functions, draw between beginGL and endGL, and then look at
 * the pixels or walk the cache list. Size class, scale and text functions are state shared by the
 * whole process, so a test that changes them puts back class 0, scale 1 and the bitmap functions
 * before it ends. The pixel tests rest on a black clear, which lets drawn text be told from the
 * background.
 */
#include <gtest/gtest.h>

#include "motif/viewer/RgwGLText.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>

#include <vector>

#include "base/RtFont.h"
#include "graphics/RgGl.h"
#include "graphics/RgLRect.h"
#include "motif/viewer/RgwGLWidget.h"
#include "motif/widgets/RwArgList.h"
#include "motif/viewer/tests/RgwViewerTestSupport.h"

namespace {

// The window is created, managed, shown and given time to handle its events before a test may draw
// in it. The destructor's body runs before the members go, so gl is still alive while the widgets
// under the shell are destroyed.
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

// Walks the whole cache and counts the entries of one context. The handle is only compared, so
// that of a destroyed context can be passed too.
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
    // The colour is set before this call because GL's raster position keeps the colour that is
    // current when it is set; a later glColor would not reach the bitmaps.
    RgGlSetRasterPos2D(10, 40);
    RgGlDrawText(text);
    glFinish();
    RgLRect r;
    // The corners are inclusive: 0 to 199 and 0 to 99 give the 200 x 100 pixels that the loops
    // visit.
    EXPECT_TRUE(r.readFromFramebuffer(0, 0, 199, 99));
    // The upper three bytes of a pixel are its colour. The low byte is masked off so that it can't
    // make a black pixel count as lit.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            lit += (r.pixel(x, y) & 0xFFFFFF00u) != 0;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    v.gl.main.endGL();
    return lit;
}

TEST(RgwGLText, SizeClassAndScaleGiveTheFontSizeAndStyle)
{
    // The class gives a base size, which is scaled and rounded: class 3 is 30 points, and 30 x
    // 0.75 = 22.5 becomes 23. A scale of zero or less ends at size 1, not 0. The style goes with
    // the scaled size and not with the class: class 3 at 23 points has style 0, while the lower
    // class 2 at 24 points has style 1.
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
        // The style starts at -1, which no row expects, so a call that leaves it unset fails.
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
    // Back at 12 points the text must be lower than at 36. The 36 point font is still read below,
    // so its pointer has to stay valid after the size has changed.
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
    // A new scale in the same context needs glyphs of another size, so it adds a second entry for
    // this context beside the first.
    RgGlSetFontScale(2);
    EXPECT_GT(litPixels(a, "Cam 1"), 0);
    EXPECT_EQ(cacheEntries(a.gl.main.context), 2);
    EXPECT_EQ(RgwTextCache()->scale, 2.0f); // newest first
    RgGlSetFontScale(1);

    // The handle is saved first, so that the list can still be searched for it afterwards.
    // Destroying the contexts of one view has to remove both of its entries and leave the other
    // view's entry alone.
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
    // The first draw at a scale builds that scale's block, so both blocks exist before the bytes
    // without a glyph are drawn from the first.
    ASSERT_GT(litPixels(v, "x"), 0);
    RgGlSetFontScale(2); // a second block, likely right after the first
    ASSERT_GT(litPixels(v, "x"), 0);
    RgGlSetFontScale(1);
    // 200 and 225 lie 72 and 97 ('a') past the first block's 128 codes.
    EXPECT_EQ(litPixels(v, "\xC8\xE1\xFF\x01\x1F"), 0);
    // With 256 lists to a block, every value of a byte stays inside the block it is drawn from.
    // With 128, byte 225 would have drawn the 'a' of a block that follows.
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
    // The view's context is new, so the draw above had to build an entry, and new entries go to
    // the head of the list.
    ASSERT_NE(RgwTextCache(), nullptr);
    EXPECT_NE(RgwTextCache()->textures, nullptr);
    EXPECT_EQ(RgGlTextHeight(), RgwCurrentFont(false)->ascent + RgwCurrentFont(false)->descent);
    RgGlSetTextFunctions(RgwBitmapTextFunctions());
    RgGlSetFontSize(0);
}

// Colour and depth of the whole window after the texts are drawn over a
// slanted grey quad that hides part of them, one by one or all at once.
struct Frame {
    std::vector<GLuint> colour;
    std::vector<GLuint> depth;
};

// Draws one fixed scene and reads it back. Only the way the texts are drawn depends on atOnce, so
// two calls that differ in nothing else must return equal frames.
Frame drawTexts(View& v, const std::vector<RgGlText>& texts, bool atOnce, bool depthWrites,
                bool perspective)
{
    v.gl.main.beginGL();
    glViewport(0, 0, 320, 240);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The parallel view maps 32 x 24 units to 320 x 240 pixels, 10 pixels to a unit. Leaving aside
    // the slight tilt of the eye, x = -6.13 lands at (-6.13 + 16) x 10 = 98.7, so texts start at
    // fractions of a pixel.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (perspective)
        gluPerspective(50, 320.0 / 240.0, 1, 100);
    else
        glOrtho(-16, 16, -12, 12, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0.3, -0.2, 20, 0, 0, 0, 0, 1, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glColor3ub(128, 128, 128);
    // The quad lies in the plane z = -1 - x. The text "345" starts at x = -1.71 with z = -1, where
    // the quad is at 0.71, so its start is hidden; "g|p_Q" at z = 1.5 is in front.
    glBegin(GL_QUADS);
    glVertex3f(-3, -9, 2);
    glVertex3f(1, -9, -2);
    glVertex3f(1, 9, -2);
    glVertex3f(-3, 9, 2);
    glEnd();
    // Changed only after the quad is drawn: the quad's depths are always stored, and the texts are
    // tested against them even when they write none.
    glDepthMask(depthWrites ? GL_TRUE : GL_FALSE);
    if (atOnce) {
        RgwBitmapDrawStrings(texts.data(), int(texts.size()));
    } else {
        for (const RgGlText& t : texts) {
            // The top byte is the alpha and the lower three are the colour: 0xFF40C0A0 gives
            // colour 0x40C0A0 with alpha 0xFF.
            RgGlSetColorWithAlpha(t.colour & 0xFFFFFF, t.colour >> 24);
            RgGlSetRasterPos(t.x, t.y, t.z);
            RgGlDrawText(t.text);
        }
    }
    // glClear obeys the depth mask as well. Left off, it would keep the next call from clearing
    // the depths of this frame.
    glDepthMask(GL_TRUE);
    // Each pixel fills one 32-bit value, either four colour bytes or one depth, so both buffers
    // hold 320 x 240 = 76800 values.
    Frame f{std::vector<GLuint>(320 * 240), std::vector<GLuint>(320 * 240)};
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, 320, 240, GL_RGBA, GL_UNSIGNED_BYTE, f.colour.data());
    glReadPixels(0, 0, 320, 240, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, f.depth.data());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDisable(GL_DEPTH_TEST);
    v.gl.main.endGL();
    return f;
}

// Runs over the length of a, so b must be at least as long.
int differing(const std::vector<GLuint>& a, const std::vector<GLuint>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// What the one texture of a font's glyphs draws for many texts is what the
// glyphs' bitmaps draw at each text's raster position: the same pixels and
// depths, behind and in front of other drawing, in every colour, at every
// fraction of a pixel, cut at the window's edges, nothing for a point
// outside the view and none of the bytes without a glyph.
TEST(RgwGLText, TextsDrawnAtOnceAreTheBitmapsPixelForPixel)
{
    View v(320, 240);
    RgGlSetTextFunctions(RgwBitmapTextFunctions());
    // The eye is near z = 20 and looks towards the origin, so z = 30 is behind it, and x = 40 is
    // far beyond the 16 units at the side. In the last text the literal is split after \xC8
    // because the 'a' is a hex digit and would be read as part of the escape.
    const std::vector<RgGlText> texts = {
        {-6.13f, 2.37f, 0.5f, "Camera 12", 0xFFFFFFFF},
        {-1.71f, -3.05f, -1.0f, "345", 0xFF00FFFF},
        {0.49f, 0.51f, 1.5f, "g|p_Q", 0xFF40C0A0},
        {-15.4f, 6.0f, 0, "edge", 0xFFFFFFFF},
        {9.8f, -10.9f, 0, "corner", 0xFFFFFFFF},
        {0, 0, 30, "behind the eye", 0xFFFFFFFF},
        {40, 0, 0, "off to the side", 0xFFFFFFFF},
        {2.25f, 4.75f, 0.25f, "\x01\xC8" "a b\x7F", 0xFF0000FF},
    };
    const struct {
        int sizeClass;
        bool perspective;
        bool depthWrites;
    } cases[] = {{0, true, true}, {0, false, true}, {2, true, false}, {1, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sizeClass << (c.perspective ? " perspective" : " ortho")
                                          << (c.depthWrites ? " depth writes" : ""));
        RgGlSetFontSize(c.sizeClass);
        const Frame one = drawTexts(v, texts, false, c.depthWrites, c.perspective);
        const Frame all = drawTexts(v, texts, true, c.depthWrites, c.perspective);
        // Counts pixels that are neither black nor the quad's grey. It shows that text was really
        // drawn, since two frames without any would also be equal.
        int lit = 0;
        for (GLuint p : one.colour)
            lit += (p & 0xFFFFFF) != 0 && (p & 0xFFFFFF) != 0x808080;
        EXPECT_GT(lit, 100);
        EXPECT_EQ(differing(one.colour, all.colour), 0);
        EXPECT_EQ(differing(one.depth, all.depth), 0);
    }
    RgGlSetFontSize(0);
}

TEST(RgwGLText, PointSizesMapToTheNearestTableEntry)
{
    // A size halfway between two entries goes to the smaller: 15 to 12, 21 to 18, 27 to 24, 42 to
    // 36 and 56 to 48. One point more, as with 16 or 57, takes the larger. Sizes outside the table
    // go to its first or last entry.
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
    // In this style the child process runs the test binary afresh instead of going on from a fork,
    // so it opens its own display connection and the exit ends only the child.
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
