/*
 * Compiles one GL display list per character code, either a one-bit glBitmap or a textured quad
 * with coverage in alpha. Both builders look glyphs up through glyphOf, which may give null, and
 * repack the rows into a buffer of their own before handing them to GL. Each holds an UnpackState
 * for its whole run, so the caller's settings come back on return. A GL context must be current,
 * and the caller supplies the list and texture names.
 */
#include "graphics/RgFontLists.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/RtFont.h"

namespace {

const RtFont::GlyphBitmap* glyphOf(const RtFont& font, int code)
{
    if (code < RtFont::FirstChar || code > RtFont::LastChar)
        return nullptr;
    int index = code - RtFont::FirstChar;
    return index < font.glyphs.count ? font.glyphs[index] : nullptr;
}

// The unpack settings the builders change, kept and given back.
class UnpackState
{
public:
    explicit UnpackState(GLint alignment)
    {
        for (int i = 0; i < 6; ++i) {
            glGetIntegerv(names[i], &saved[i]);
            // Index 5 is the alignment, so it must stay last in names.
            glPixelStorei(names[i], i == 5 ? alignment : 0);
        }
    }
    ~UnpackState()
    {
        for (int i = 0; i < 6; ++i)
            glPixelStorei(names[i], saved[i]);
    }

private:
    static constexpr GLenum names[6] = {GL_UNPACK_SWAP_BYTES,  GL_UNPACK_LSB_FIRST,
                                        GL_UNPACK_ROW_LENGTH,  GL_UNPACK_SKIP_ROWS,
                                        GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT};
    GLint saved[6];
};

constexpr GLenum UnpackState::names[6];

// 5 gives 8, 8 gives 8, and anything up to 1 gives 1.
int powerOfTwoAtLeast(int n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

} // namespace

void RgFontMakeBitmapLists(const RtFont& font, int first, int count, unsigned firstList)
{
    // Alignment 1 because the bitmap rows are packed rowBytes apart; a maxWidth of 12 takes 2
    // bytes a row.
    UnpackState unpack(1);
    const int rowBytes = (font.maxWidth + 7) / 8;
    const int rows = std::max(font.maxHeight, 0);
    std::vector<GLubyte> buffer(size_t(rows) * size_t(std::max(font.maxPitch, rowBytes)) + 1);

    for (int k = 0; k < count; ++k) {
        const RtFont::GlyphBitmap* g = glyphOf(font, first + k);
        glNewList(firstList + unsigned(k), GL_COMPILE);
        if (g) {
            // The buffer is shared by all glyphs, so without this a small glyph would show remains
            // of an earlier one.
            std::fill(buffer.begin(), buffer.end(), 0);
            if (g->width > 0 && g->rows > 0) {
                // Bottom row first; only the bytes that hold pixels, and no
                // more than the font's largest glyph has room for.
                int bytes = std::min({(g->width + 7) / 8, rowBytes, g->pitch});
                for (int r = 0; r < g->rows && r < rows; ++r) {
                    // Row 0 is the glyph's top and goes highest in the buffer; with 10 rows it
                    // lands in row 9. A row that runs past the stored pixels ends the copy and
                    // leaves the rest blank.
                    int64_t from = int64_t(r) * g->pitch;
                    if (from + bytes > g->pixels.count)
                        break;
                    std::memcpy(&buffer[size_t(g->rows - 1 - r) * size_t(rowBytes)],
                                g->pixels.data + from, size_t(bytes));
                }
            }
            // Also for a glyph without pixels, so that it advances the pen.
            glBitmap(font.maxWidth, font.maxHeight, float(-g->left), float(g->rows - g->top),
                     float(g->advanceX), 0, buffer.data());
        }
        glEndList();
    }
}

void RgFontMakeTextureLists(const RtFont& font, int first, int count, unsigned firstList,
                            const unsigned* textureNames)
{
    UnpackState unpack(4);
    for (int k = 0; k < count; ++k) {
        const int code = first + k;
        if (code < RtFont::FirstChar || code > RtFont::LastChar)
            continue;
        // A code in range without a glyph still gets a valid texture, one transparent texel, and
        // an empty quad that does not advance the pen.
        RtFont::GlyphBitmap none = {};
        const RtFont::GlyphBitmap* found = glyphOf(font, code);
        const RtFont::GlyphBitmap& g = found ? *found : none;
        const int width = std::max(g.width, 0), rows = std::max(g.rows, 0);

        const int tw = width < 2 ? 1 : powerOfTwoAtLeast(width);
        const int th = rows <= 1 ? 1 : powerOfTwoAtLeast(rows);
        // Two bytes a texel; a one-texel row is padded to the row alignment of 4.
        const size_t rowStride = tw == 1 ? 4 : size_t(2 * tw);
        std::vector<GLubyte> texels(rowStride * size_t(th), 0);
        for (int j = 0; j < th; ++j) {
            for (int i = 0; i < tw; ++i) {
                GLubyte* texel = &texels[size_t(j) * rowStride + size_t(2 * i)];
                // Luminance is full in the padding too, so linear filtering at the glyph's edge
                // fades only the alpha.
                texel[0] = 255;
                int64_t at = int64_t(i) + int64_t(j) * g.pitch;
                if (i < width && j < rows && at < g.pixels.count)
                    texel[1] = g.pixels.data[at];
            }
        }
        glBindTexture(GL_TEXTURE_2D, textureNames[k]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tw, th, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE,
                     texels.data());

        // A glyph 10 by 13 sits in a 16 by 16 texture, so s = 0.625 and t = 0.8125 leave out the
        // padding.
        const float s = float(width) / float(tw), t = float(rows) / float(th);
        glNewList(firstList + unsigned(k), GL_COMPILE);
        glBindTexture(GL_TEXTURE_2D, textureNames[k]);
        // The pop undoes the placement, so that only the advance after it carries over to the next
        // glyph.
        glPushMatrix();
        glTranslatef(float(g.left), 0, 0);
        glTranslatef(0, float(g.top - rows), 0);
        // As wide as the glyph's pixels, which its rows may be padded beyond.
        glBegin(GL_QUADS);
        // t = 0 is the first row uploaded, the glyph's top, so it goes with the upper edge.
        glTexCoord2f(0, 0);
        glVertex2f(0, float(rows));
        glTexCoord2f(0, t);
        glVertex2f(0, 0);
        glTexCoord2f(s, t);
        glVertex2f(float(width), 0);
        glTexCoord2f(s, 0);
        glVertex2f(float(width), float(rows));
        glEnd();
        glPopMatrix();
        glTranslatef(float(g.advanceX), 0, 0);
        glEndList();
    }
}
