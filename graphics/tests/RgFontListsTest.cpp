/*
 * Builds display lists from hand-made glyphs and from a built-in font, runs them, and compares the
 * lit pixels, texels, quad corners and pen movement with values worked out from the glyph metrics.
 * Bitmap lists move the raster position, while texture lists draw a quad and move the model-view
 * matrix. In both, the list for a character is the base plus its code minus the first code
 * requested, and glyph slot 0 belongs to code 32. The pixel-store settings are deliberately
 * awkward before each of the hand-made builds, and must come back unchanged afterwards.
 */
#include "graphics/RgFontLists.h"

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtFont.h"
#include "graphics/RgGl.h"
#include "graphics/tests/RgTestGlxArea.h"

namespace {

// The rows are stored top first, pitch bytes apart, and top is the height of the glyph's upper
// edge above the baseline. The caller puts the returned pointer in a font's glyph table, and the
// tests do not delete it themselves.
RtFont::GlyphBitmap* glyph(int left, int top, int advance, int width, int rows, int pitch,
                           const std::vector<unsigned char>& bytes)
{
    auto* g = new RtFont::GlyphBitmap();
    g->left = left;
    g->top = top;
    g->advanceX = advance;
    g->width = width;
    g->rows = rows;
    g->pitch = pitch;
    g->pixels.resizeFill(int(bytes.size()), 0);
    // A glyph without pixels may have null pointers on both sides, which memcpy must not be given
    // even for zero bytes.
    if (!bytes.empty())
        std::memcpy(g->pixels.data, bytes.data(), bytes.size());
    return g;
}

// Pixel-exact 2-D drawing with a white raster colour.
class RgFontListsGl : public RgGlAreaTest
{
protected:
    void SetUp() override
    {
        RgGlAreaTest::SetUp();
        // One unit is one pixel, so pen positions and advances can be read straight as window
        // pixels.
        RgGlSetOrtho2D(0, 640, 0, 480);
        RgGlLoadIdentity();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // glBitmap uses the colour latched when the raster position was set, so white has to be
        // current before a test sets that position.
        glColor3f(1, 1, 1);
        lists = glGenLists(128);
    }
    void TearDown() override
    {
        // Must come before the base class tears down, while the context that owns the lists is
        // still there.
        glDeleteLists(lists, 128);
        RgGlAreaTest::TearDown();
    }

    bool lit(int x, int y) { return (RgTest::readPixel(x, y) & 0xffffff) != 0; }

    float rasterX()
    {
        GLfloat p[4];
        glGetFloatv(GL_CURRENT_RASTER_POSITION, p);
        return p[0];
    }

    GLuint lists = 0;
};

} // namespace

TEST_F(RgFontListsGl, BitmapGlyphsAreDrawnBottomRowFirstAndAdvance)
{
    RtFont font(true, 0, 12, true);
    font.maxWidth = 10;
    font.maxHeight = 4;
    font.maxPitch = 3; // larger than this font's rows need
    // 'A': 10 x 3, rows top first; leftmost pixel in the high bit.
    font.glyphs[65 - 32] = glyph(1, 2, 11, 10, 3, 3,
                                 {0x80, 0x00, 0xff, //
                                  0x00, 0x40, 0xff, //
                                  0xff, 0xc0, 0xff});
    font.glyphs[0] = glyph(0, 0, 4, 0, 0, 0, {}); // a space: no pixels
    // These values would garble the bitmaps if they were in force while the lists are compiled, so
    // the function has to set its own and then restore these.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 5);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_TRUE);

    RgFontMakeBitmapLists(font, 0, 128, lists); // codes 0 to 31 and 128 up: empty lists

    GLint alignment = 0, rowLength = 0, lsbFirst = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_LSB_FIRST, &lsbFirst);
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(rowLength, 5);
    EXPECT_EQ(lsbFirst, GL_TRUE);

    RgGlSetRasterPos2D(100, 50);
    // glBitmap reads the bottom row first, so the stored rows have to be turned over; without that
    // the single pixels at (101, 51) and the full row at y = 49 would change places.
    glCallList(lists + 65);
    // The glyph's top row lies top - 1 = 1 above the baseline, its bottom
    // row rows - top = 1 below it; it starts left = 1 right of the pen.
    std::map<std::pair<int, int>, bool> expected = {
        {{101, 51}, true},  {{102, 51}, false}, {{101, 50}, false}, {{110, 50}, true},
        {{101, 49}, true},  {{108, 49}, true},  {{110, 49}, true},  {{111, 49}, false},
        {{101, 48}, false}, {{100, 49}, false}, {{101, 52}, false},
    };
    for (const auto& e : expected)
        EXPECT_EQ(lit(e.first.first, e.first.second), e.second)
            << e.first.first << "," << e.first.second;
    // The pen moves by the advance, 100 + 11, not by the 10-pixel width.
    EXPECT_FLOAT_EQ(rasterX(), 111);

    glCallList(lists + 32);
    EXPECT_FLOAT_EQ(rasterX(), 115); // the space still advances
    // Code 5 has no glyph: its list can be called but moves nothing. Such lists must still exist,
    // because a string may contain the code.
    glCallList(lists + 5);
    EXPECT_FLOAT_EQ(rasterX(), 115);
    EXPECT_EQ(glIsList(lists + 127), GL_TRUE);
}

TEST_F(RgFontListsGl, BuiltInFontDrawsAStringThroughListBase)
{
    RtFont* font = nullptr;
    ASSERT_TRUE(RtFont::get(font, true, 0, 18, true));
    // Code 32 goes to lists + 32, so a character's list is lists plus its code and the string's
    // bytes can serve directly as list numbers once the base is set.
    RgFontMakeBitmapLists(*font, 32, 96, lists + 32);
    RgGlSetRasterPos2D(20, 200);
    glListBase(lists);
    const char text[] = "Hi there";
    // The length leaves out the terminating zero.
    glCallLists(GLsizei(sizeof text - 1), GL_UNSIGNED_BYTE, text);
    EXPECT_FLOAT_EQ(rasterX(), 20.0f + float(font->textWidth(text)));
    int litPixels = 0;
    for (int x = 20; x < 20 + font->textWidth(text); ++x)
        for (int y = 200 - font->descent; y < 200 + font->ascent; ++y)
            litPixels += lit(x, y);
    // The exact shapes depend on the font, so a modest number of lit pixels inside the text's box
    // is enough.
    EXPECT_GT(litPixels, 30);
}

TEST_F(RgFontListsGl, TexturedGlyphsUseTheSmallestPowerOfTwo)
{
    RtFont font(false, 0, 12, true);
    // A 10 x 12 glyph whose rows are padded to 12 bytes; a space; a
    // one-pixel-wide glyph.
    std::vector<unsigned char> coverage(12 * 12);
    // The values run from 1 to 10 x 11 + 9 + 1 = 120 and are all different, so a shifted or skewed
    // texel is noticed, and the padding value 0xee cannot be taken for coverage.
    for (int j = 0; j < 12; ++j)
        for (int k = 0; k < 12; ++k)
            coverage[size_t(k + 12 * j)] = k < 10 ? (unsigned char)(10 * j + k + 1) : 0xee;
    font.glyphs['B' - 32] = glyph(2, 9, 13, 10, 12, 12, coverage);
    font.glyphs[0] = glyph(0, 0, 5, 0, 0, 0, {});
    font.glyphs['l' - 32] = glyph(0, 3, 2, 1, 3, 1, {7, 8, 9});
    GLuint textures[96];
    glGenTextures(96, textures);
    // Whatever unpack state the caller left does not change the texels.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 3);
    RgFontMakeTextureLists(font, 32, 96, lists, textures);
    GLint alignment = 0, rowLength = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(rowLength, 3);

    // Width and height are rounded up separately: 10 x 12 becomes 16 x 16, 1 x 3 becomes 1 x 4,
    // and the empty space still gets a 1 x 1 texture.
    struct Size {
        int index, w, h;
    } sizes[] = {{'B' - 32, 16, 16}, {0, 1, 1}, {'l' - 32, 1, 4}};
    for (const Size& s : sizes) {
        glBindTexture(GL_TEXTURE_2D, textures[s.index]);
        GLint w = 0, h = 0, format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(w, s.w) << s.index;
        EXPECT_EQ(h, s.h) << s.index;
        EXPECT_EQ(format, GL_RGBA);
    }

    // Texels: white, the coverage as alpha inside the glyph, clear outside.
    std::vector<GLubyte> texels(16 * 16 * 2);
    glBindTexture(GL_TEXTURE_2D, textures['B' - 32]);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, texels.data());
    for (int j = 0; j < 16; ++j)
        for (int k = 0; k < 16; ++k) {
            // Two bytes per texel, luminance then alpha. A 16-texel row takes 32 bytes, so the
            // pack alignment of 4 adds no padding here, unlike for the narrow glyph below.
            const GLubyte* t = &texels[size_t(2 * (k + 16 * j))];
            EXPECT_EQ(t[0], 255);
            int alpha = j < 12 && k < 10 ? 10 * j + k + 1 : 0;
            ASSERT_EQ(t[1], alpha) << k << "," << j;
        }
    GLubyte thin[4 * 4];
    glBindTexture(GL_TEXTURE_2D, textures['l' - 32]);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, thin);
    EXPECT_EQ(thin[1], 7); // rows padded to four bytes
    EXPECT_EQ(thin[5], 8);
    EXPECT_EQ(thin[9], 9);
    EXPECT_EQ(thin[13], 0);
    GLubyte space[4];
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, space);
    EXPECT_EQ(space[1], 0); // fully transparent

    // The quad: s = 10 / 16, t = 12 / 16, placed by left and top - rows, as
    // wide as the glyph's pixels; the list then advances the pen.
    RgGlTranslate(100, 100, 0);
    auto triangles = RgTest::itemsOf(RgTest::feedback([&] { glCallList(lists + 'B' - 32); }),
                                     GL_POLYGON_TOKEN);
    ASSERT_EQ(triangles.size(), 2u);
    // The quad comes back as two triangles with six vertices; keying by rounded position merges
    // the shared ones into four corners.
    std::map<std::pair<long, long>, std::pair<float, float>> corners;
    for (const auto& tri : triangles)
        for (const auto& v : tri.vertices)
            corners[{std::lround(v.x), std::lround(v.y)}] = {v.tex[0], v.tex[1]};
    std::map<std::pair<long, long>, std::pair<float, float>> expected = {
        {{102, 109}, {0, 0}},
        {{102, 97}, {0, 0.75f}},
        {{112, 97}, {0.625f, 0.75f}},
        {{112, 109}, {0.625f, 0}},
    };
    ASSERT_EQ(corners.size(), 4u);
    for (const auto& e : expected) {
        ASSERT_EQ(corners.count(e.first), 1u) << e.first.first << "," << e.first.second;
        EXPECT_NEAR(corners[e.first].first, e.second.first, 1e-6f);
        EXPECT_NEAR(corners[e.first].second, e.second.second, 1e-6f);
    }
    RgGlLoadIdentity(); // the list run in feedback mode advanced the pen too
    RgGlTranslate(100, 100, 0);
    glCallList(lists + 'B' - 32);
    float m[16];
    RgGlGetModelViewMatrix(m);
    // 100 plus the advance of 13; the space then adds its 5.
    EXPECT_EQ(m[12], 113);
    EXPECT_EQ(m[13], 100);
    glCallList(lists); // the space
    RgGlGetModelViewMatrix(m);
    EXPECT_EQ(m[12], 118);
    glDeleteTextures(96, textures);
}

TEST_F(RgFontListsGl, AtMostTheNinetySixGlyphsAreServed)
{
    RtFont font(false, 0, 12, true);
    // Fills the whole table, so a texture missing below is due to the code range and not to an
    // absent glyph.
    for (int i = 0; i < RtFont::GlyphCount; ++i)
        font.glyphs[i] = glyph(0, 1, 3, 1, 1, 1, {255});
    GLuint textures[10];
    glGenTextures(10, textures);
    RgFontMakeTextureLists(font, 120, 10, lists, textures); // codes 120 to 129
    // The table covers codes 32 to 127, so k = 0 to 7 are served, while 8 and 9 would read past
    // its end. A name from glGenTextures does not count as a texture until it is first bound,
    // which is how the untouched ones are recognised.
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(glIsTexture(textures[k]), k < 8 ? GL_TRUE : GL_FALSE) << k;
    glDeleteTextures(10, textures);
}
