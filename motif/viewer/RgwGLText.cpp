/*
 * Draws and measures OpenGL text with bitmap glyphs, anti-aliased textured glyphs or X core fonts,
 * each offered as a table of functions. Drawing looks up display lists for the current context and
 * font size, builds them on first use and then calls one list per byte of text.
 * RgwBitmapDrawStrings instead batches many bitmap strings into textured quads when the GL state
 * allows it, and otherwise draws them one by one. The GL objects are kept in three linked lists
 * keyed by context, which RgwForgetTextContext clears of one context's entries. A GL context must
 * be current for drawing and for forgetting.
 */
#include "motif/viewer/RgwGLText.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/RtFont.h"
#include "base/RtStatus.h"
#include "graphics/RgFontLists.h"
#include "graphics/RgGl.h"
#include "motif/viewer/RgwGLWidget.h"

// Indexed by size class 0 to 6 and kept in ascending order, so that a tie in
// RgwNearestFontSizeClass goes to the smaller size.
const int RgwFontSizes[7] = {12, 18, 24, 30, 36, 48, 64};

namespace {

// Every byte value gets a list of the block, so no byte of a text can reach
// a list of someone else; codes without a glyph are empty.
const int kBlockSize = 256;

// Holds bitmap and textured entries alike; an entry's textures pointer is null for bitmap glyphs,
// and findEntry tells them apart by that.
RgwTextCacheEntry* cacheHead = nullptr;

// The result indexes kXFontNames and xFonts and is part of the cache keys, so it must stay within
// 0 to 6: a size of -1 becomes 0 and 9 becomes 6.
int clampedClass()
{
    int c = RgGlGetFontSize();
    return c < 0 ? 0 : (c > 6 ? 6 : c);
}

// The scale is compared exactly, which works because newEntry stores the value of the same getter
// unrounded. A changed scale therefore misses and leads to a new entry beside the old one.
RgwTextCacheEntry* findEntry(GLXContext context, bool textured)
{
    const int sizeClass = clampedClass();
    const float scale = RgGlGetFontScale();
    for (RgwTextCacheEntry* e = cacheHead; e; e = e->next) {
        if (e->context == context && e->sizeClass == sizeClass && e->scale == scale &&
            (e->textures != nullptr) == textured)
            return e;
    }
    return nullptr;
}

// glGenLists returns 0 when no contiguous block is free. The program ends here in that case, so
// callers can use the result without a check.
unsigned reserveLists()
{
    const unsigned first = glGenLists(kBlockSize);
    if (first == 0) {
        std::fputs("Out of display lists for GL font\n", stderr);
        RgGlReportErrors("Error converting string to bitmap font");
        std::abort();
    }
    return first;
}

// Reads size class and scale afresh, so they must not change between the failed findEntry and this
// call, or the lists would be filed under the wrong key. The entry takes over the textures array,
// which RgwForgetTextContext frees.
RgwTextCacheEntry* newEntry(GLXContext context, unsigned first, unsigned* textures)
{
    RgwTextCacheEntry* e = new RgwTextCacheEntry;
    e->next = cacheHead;
    e->context = context;
    e->sizeClass = clampedClass();
    e->scale = RgGlGetFontScale();
    e->firstList = first;
    e->listCount = kBlockSize;
    e->textures = textures;
    cacheHead = e;
    return e;
}

// GL adds the list base to each byte, so "A" (65) calls firstList + 65. The base is global GL
// state, hence the push and pop around it. The text must not be null.
void callLists(const RgwTextCacheEntry* e, const char* text)
{
    glPushAttrib(GL_LIST_BIT);
    glListBase(e->firstList);
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    glPopAttrib();
}

// ---- Bitmap glyphs ----

void bitmapDrawString(const char* text)
{
    if (!text)
        return;
    GLXContext context = glXGetCurrentContext();
    RgwTextCacheEntry* e = findEntry(context, false);
    if (!e) {
        // Without a font nothing is drawn and nothing is cached, so the next call tries again.
        RtFont* font = RgwCurrentFont(true);
        if (!font)
            return;
        RgGlReportErrors("Before creating bitmap font display lists");
        const unsigned first = reserveLists();
        // Glyph lists start at first + FirstChar rather than at first, so a character code is its
        // own offset in the block and callLists needs no subtraction.
        RgFontMakeBitmapLists(*font, RtFont::FirstChar, RtFont::GlyphCount,
                              first + RtFont::FirstChar);
        e = newEntry(context, first, nullptr);
    }
    callLists(e, text);
}

// A font that can't be had measures 0, in line with the draw functions, which then draw nothing.
int metric(bool monochrome, int which)
{
    RtFont* font = RgwCurrentFont(monochrome);
    if (!font)
        return 0;
    switch (which) {
    case 0: return font->ascent + font->descent;
    case 1: return font->ascent;
    default: return font->descent;
    }
}

int bitmapHeight() { return metric(true, 0); }
int bitmapAscent() { return metric(true, 1); }
int bitmapDescent() { return metric(true, 2); }
int bitmapWidth(const char* text)
{
    RtFont* font = RgwCurrentFont(true);
    return font && text ? font->textWidth(text) : 0;
}

// ---- Bitmap glyphs in one texture ----

// Where each glyph's bitmap lies in the texture: the part of its glBitmap
// image that can hold set bits, bottom row first as window rows run.
struct AtlasGlyph {
    int x, y;           // texels of the lower left corner
    // Zero in either means there is nothing to draw, though the advance still counts.
    int width, rows;
    float xorig, yorig; // as given to glBitmap
    float advance;
};

// Found by the same key as a display list entry, but kept in a list of its own because the batch
// path needs glyph positions and metrics on the CPU side.
struct AtlasEntry {
    AtlasEntry* next;
    GLXContext context;
    int sizeClass;
    float scale;
    GLuint texture;
    int size;  // texels a side
    // Indexed by character code minus RtFont::FirstChar.
    AtlasGlyph glyphs[RtFont::GlyphCount];
};

AtlasEntry* atlasHead = nullptr;

// The glyphs' images exactly as RgFontMakeBitmapLists puts them into its
// glBitmap buffers, as alpha 255 where a bit is set.
AtlasEntry* makeAtlas(GLXContext context, const RtFont& font)
{
    AtlasEntry* e = new AtlasEntry;
    e->context = context;
    e->sizeClass = clampedClass();
    e->scale = RgGlGetFontScale();
    // Bitmap rows are whole bytes: a maxWidth of 10 needs 2 bytes, or 16 bits, of which the cell
    // keeps the first 10. The lower bounds of 1 keep the divisions below valid for a font without
    // extent.
    const int rowBytes = (font.maxWidth + 7) / 8;
    const int maxRows = std::max(font.maxHeight, 0);
    const int cellWidth = std::max(std::min(rowBytes * 8, font.maxWidth), 1);
    const int cellRows = std::max(maxRows, 1);
    int size = 64;
    // Doubles the side until the grid has a cell for each glyph, with one empty texel between
    // neighbours. A 10 by 12 cell gives 5 * 4 = 20 places at 64 and 11 * 9 = 99 at 128. A cell
    // wider than the texture gives 0 places and simply goes on doubling.
    while ((size / (cellWidth + 1)) * (size / (cellRows + 1)) < RtFont::GlyphCount)
        size *= 2;
    e->size = size;
    std::vector<GLubyte> texels(size_t(size) * size_t(size), 0);
    const int perRow = size / (cellWidth + 1);
    for (int k = 0; k < RtFont::GlyphCount; ++k) {
        AtlasGlyph& a = e->glyphs[k];
        // The cell is assigned even to a missing glyph, whose zero size and advance make it
        // invisible and without width, like an empty display list.
        a = {(k % perRow) * (cellWidth + 1), (k / perRow) * (cellRows + 1), 0, 0, 0, 0, 0};
        const RtFont::GlyphBitmap* g = k < font.glyphs.count ? font.glyphs[k] : nullptr;
        if (!g)
            continue;
        // The origin is subtracted from the pen position when drawing, so the left bearing is
        // negated. With 12 rows and a top of 9, yorig is 3 and the image starts 3 pixels below the
        // baseline.
        a.xorig = float(-g->left);
        a.yorig = float(g->rows - g->top);
        a.advance = float(g->advanceX);
        // Comes after the advance is set, so a glyph without an image, such as a blank, still
        // moves the pen.
        if (g->width <= 0 || g->rows <= 0)
            continue;
        // The smallest of the three row lengths keeps reads inside the glyph's own row and writes
        // inside its cell.
        const int bytes = std::min({(g->width + 7) / 8, rowBytes, g->pitch});
        a.width = std::min(bytes * 8, font.maxWidth);
        a.rows = std::min(g->rows, maxRows);
        for (int r = 0; r < g->rows && r < maxRows; ++r) {
            // Computed in 64 bits so a large pitch can't overflow. If the pixel data ends early,
            // the rows not reached stay empty.
            const int64_t from = int64_t(r) * g->pitch;
            if (from + bytes > g->pixels.count)
                break;
            // Source rows run from the top down and texture rows from the bottom up: of 12 rows,
            // row 0 lands in row 11.
            const int row = g->rows - 1 - r;
            if (row >= cellRows)
                continue;
            // The leftmost pixel is the highest bit of its byte, so column 9 is bit 0x40 of the
            // second byte.
            for (int c = 0; c < a.width; ++c)
                if (g->pixels.data[from + c / 8] & (0x80 >> (c % 8)))
                    texels[size_t(a.y + row) * size_t(size) + size_t(a.x + c)] = 255;
        }
    }
    glGenTextures(1, &e->texture);
    // The atlas may be built in the middle of a caller's drawing, so its texture binding and
    // unpack settings are saved. A row length or skip left over from the caller would make
    // glTexImage2D read the wrong texels.
    glPushAttrib(GL_TEXTURE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glBindTexture(GL_TEXTURE_2D, e->texture);
    // There is just one image level, and GL's default minifying filter expects mipmaps, without
    // which the texture would count as incomplete. Nearest sampling also keeps the one texel to
    // one pixel match sharp.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // An alpha-only texture leaves the vertex colour's red, green and blue alone under
    // GL_MODULATE, so one atlas serves text of any colour.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, size, size, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels.data());
    glPopClientAttrib();
    glPopAttrib();
    e->next = atlasHead;
    atlasHead = e;
    return e;
}

AtlasEntry* findAtlas(GLXContext context)
{
    const int sizeClass = clampedClass();
    const float scale = RgGlGetFontScale();
    for (AtlasEntry* e = atlasHead; e; e = e->next)
        if (e->context == context && e->sizeClass == sizeClass && e->scale == scale)
            return e;
    return nullptr;
}

// Quads in window space draw a bitmap's pixels unless fog (taken from the
// raster distance), texturing (the raster's coordinates) or a texture
// matrix, user clip planes (which clip the raster position) or a depth
// range (which a bitmap's depth ignores) take part.
bool quadsDrawAsBitmaps()
{
    if (glIsEnabled(GL_FOG) || glIsEnabled(GL_TEXTURE_2D))
        return false;
    if (!RgGlTextureMatrixIsIdentity())
        return false;
    // The number of planes depends on the GL implementation, so it is asked for rather than
    // assumed.
    GLint planes = 0;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
    for (int i = 0; i < planes; ++i)
        if (glIsEnabled(GLenum(GL_CLIP_PLANE0 + i)))
            return false;
    GLfloat range[2] = {0, 1};
    glGetFloatv(GL_DEPTH_RANGE, range);
    return range[0] == 0.0f && range[1] == 1.0f;
}

// Interleaved as the array pointers in RgwBitmapDrawStrings expect, with colour as red, green,
// blue and alpha bytes. A change of types or counts here must be matched there.
struct QuadVertex {
    GLfloat x, y, z;
    GLfloat s, t;
    GLubyte colour[4];
};

// ---- Anti-aliased glyphs ----

void textureDrawString(const char* text)
{
    if (!text)
        return;
    GLXContext context = glXGetCurrentContext();
    RgwTextCacheEntry* e = findEntry(context, true);
    if (!e) {
        RtFont* font = RgwCurrentFont(false);
        if (!font)
            return;
        RgGlReportErrors("Before creating bitmap font display lists");
        const unsigned first = reserveLists();
        // Ownership passes to the cache entry below; the names are needed again to delete the
        // textures.
        unsigned* textures = new unsigned[RtFont::GlyphCount];
        glGenTextures(RtFont::GlyphCount, textures);
        RgFontMakeTextureLists(*font, RtFont::FirstChar, RtFont::GlyphCount,
                               first + RtFont::FirstChar, textures);
        e = newEntry(context, first, textures);
    }
    float x, y, z;
    RgGlGetRasterPos(x, y, z);
    // Saves, among others, the list base, the enables and the matrix mode, all of which change
    // below.
    glPushAttrib(GL_LIST_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Textured glyphs are geometry and ignore the raster position, so it is turned into a
    // translation of the model-view matrix.
    glTranslatef(x, y, z);
    callLists(e, text);
    // Must come before glPopAttrib, which restores the caller's matrix mode; after it, the pop
    // could hit another matrix stack.
    glPopMatrix();
    glPopAttrib();
}

int textureHeight() { return metric(false, 0); }
int textureAscent() { return metric(false, 1); }
int textureDescent() { return metric(false, 2); }
int textureWidth(const char* text)
{
    RtFont* font = RgwCurrentFont(false);
    return font && text ? font->textWidth(text) : 0;
}

// ---- X core fonts ----

const char* const kXFontNames[7] = {
    "-adobe-helvetica-medium-r-normal-*-*-120-*-*-*-*-*-*",
    "-adobe-helvetica-bold-r-normal-*-*-180-*-*-*-*-*-*",
    "-adobe-helvetica-bold-r-normal-*-*-240-*-*-*-*-*-*",
    "-*-helvetica-bold-r-normal-*-*-300-*-*-*-*-*-*",
    "-*-helvetica-bold-r-normal-*-*-360-*-*-*-*-*-*",
    "-*-helvetica-bold-r-normal-*-*-480-*-*-*-*-*-*",
    "-*-helvetica-bold-r-normal-*-*-640-*-*-*-*-*-*",
};
// Loaded on first use per size class and shared by all contexts; RgwForgetTextContext leaves them
// loaded.
XFontStruct* xFonts[7] = {};

// The key has no scale, unlike the other caches, because the X font names are fixed per size class
// and the font scale plays no part.
struct XFontLists {
    XFontLists* next;
    GLXContext context;
    int sizeClass;
    unsigned first;
};
XFontLists* xFontLists = nullptr;

// Never returns null: a missing display or font ends the program, so callers use the result
// directly.
XFontStruct* xFont()
{
    const int sizeClass = clampedClass();
    if (!xFonts[sizeClass]) {
        Display* display = RgwGLWidget::glxDisplay();
        XFontStruct* font = display ? XLoadQueryFont(display, kXFontNames[sizeClass]) : nullptr;
        if (!font) {
            std::fprintf(stderr, "Font not found: %s\n", kXFontNames[sizeClass]);
            std::fputs("No font found for GL\n", stderr);
            // A missing font is a failure, whatever the caller makes of it.
            std::exit(1);
        }
        xFonts[sizeClass] = font;
    }
    return xFonts[sizeClass];
}

void xDrawString(const char* text)
{
    if (!text)
        return;
    XFontStruct* font = xFont();
    GLXContext context = glXGetCurrentContext();
    const int sizeClass = clampedClass();
    XFontLists* l = xFontLists;
    while (l && !(l->context == context && l->sizeClass == sizeClass))
        l = l->next;
    if (!l) {
        // Lists are reserved from code 0 so that a byte is its own offset. For codes 32 to 255
        // that makes 256 lists, of which glXUseXFont fills the 224 from first + 32 on, and the
        // lower ones stay empty.
        const int count = static_cast<int>(font->max_char_or_byte2) + 1;
        const unsigned first = glGenLists(count);
        if (first == 0) {
            std::fputs("Out of display lists for GL font\n", stderr);
            std::abort();
        }
        const int low = static_cast<int>(font->min_char_or_byte2);
        glXUseXFont(font->fid, low, count - low, first + low);
        l = new XFontLists{xFontLists, context, sizeClass, first};
        xFontLists = l;
    }
    glPushAttrib(GL_LIST_BIT);
    glListBase(l->first);
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    glPopAttrib();
}

int xHeight()
{
    XFontStruct* f = xFont();
    return f->ascent + f->descent;
}
int xAscent() { return xFont()->ascent; }
// Two pixels less than the ascent in the smallest size class, the same in the others.
int xAdjustedAscent() { return xFont()->ascent - (clampedClass() == 0 ? 2 : 0); }
int xDescent() { return xFont()->descent; }
int xWidth(const char* text)
{
    return text ? XTextWidth(xFont(), text, static_cast<int>(std::strlen(text))) : 0;
}

} // namespace

// Rounds to the nearest whole size: class 1 at scale 1.3 is 23.4, giving 23 and style 0, while
// 1.32 gives 23.76, so 24 and style 1. A zero or negative result becomes size 1 with style 0, so
// the size is at least 1.
void RgwFontSizeFor(int sizeClass, float scale, int* pointSize, int* style)
{
    sizeClass = sizeClass < 0 ? 0 : (sizeClass > 6 ? 6 : sizeClass);
    int size = static_cast<int>(std::floor(scale * RgwFontSizes[sizeClass] + 0.5f));
    int s = size > 23 ? 1 : 0;
    if (size <= 0) {
        size = 1;
        s = 0;
    }
    *pointSize = size;
    *style = s;
}

RtFont* RgwCurrentFont(bool monochrome)
{
    int size, style;
    RgwFontSizeFor(RgGlGetFontSize(), RgGlGetFontScale(), &size, &style);
    RtFont* font = nullptr;
    // The failure is reported by the null result alone; the global status is cleared so that later
    // code doesn't take it for an error of its own.
    if (!RtFont::get(font, monochrome, style, size, true)) {
        RtGlobalStatus.clear();
        return nullptr;
    }
    return font;
}

int RgwNearestFontSize(int pointSize)
{
    return RgwFontSizes[RgwNearestFontSizeClass(pointSize)];
}

// A tie keeps the smaller size because the comparison is strict: 15 is 3 away from both 12 and 18
// and gives class 0. Values beyond the table get its first or last class.
int RgwNearestFontSizeClass(int pointSize)
{
    int best = 0;
    for (int i = 1; i < 7; ++i) {
        if (std::abs(RgwFontSizes[i] - pointSize) < std::abs(RgwFontSizes[best] - pointSize))
            best = i;
    }
    return best;
}

// The table is static, so the reference stays valid for as long as the program runs.
const RgGlTextFunctions& RgwBitmapTextFunctions()
{
    static const RgGlTextFunctions f = {bitmapDrawString, bitmapHeight, bitmapWidth,
                                        bitmapAscent, bitmapAscent, bitmapDescent};
    return f;
}

// Null texts within the array are skipped on both paths. The quad path leaves GL's current raster
// position as it was, while the one by one path moves it.
void RgwBitmapDrawStrings(const RgGlText* texts, int count)
{
    if (!texts || count <= 0)
        return;
    if (!quadsDrawAsBitmaps()) {
        for (int i = 0; i < count; ++i) {
            // The low three bytes are the colour and the top byte is the alpha: 0x80FF0000 splits
            // into 0xFF0000 and 0x80.
            RgGlSetColorWithAlpha(texts[i].colour & 0xFFFFFF, texts[i].colour >> 24);
            RgGlSetRasterPos(texts[i].x, texts[i].y, texts[i].z);
            bitmapDrawString(texts[i].text);
        }
        return;
    }
    GLXContext context = glXGetCurrentContext();
    AtlasEntry* atlas = findAtlas(context);
    if (!atlas) {
        RtFont* font = RgwCurrentFont(true);
        if (!font)
            return;
        atlas = makeAtlas(context, *font);
    }

    // The raster position of each point as GL finds it, in its order of
    // operations: model-view, then projection, valid only inside the clip
    // volume, then the viewport.
    GLfloat mv[16], pr[16];
    GLint vp[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    // Half the viewport's size and its centre: with x 100 and width 800, sx is 400 and tx 500, so
    // -1 maps to 100 and 1 to 900.
    const float sx = float(vp[2]) / 2.0f, tx = sx + float(vp[0]);
    const float sy = float(vp[3]) / 2.0f, ty = sy + float(vp[1]);
    const float inv = 1.0f / float(atlas->size);
    // Where GL places a bitmap's lower left corner.
    const float epsilon = 0.0001f;

    // Static so that its memory is reused from call to call, which means that calls must not
    // overlap in different threads.
    static std::vector<QuadVertex> quads;
    quads.clear();
    for (int i = 0; i < count; ++i) {
        const RgGlText& t = texts[i];
        if (!t.text)
            continue;
        const float obj[4] = {t.x, t.y, t.z, 1.0f};
        float eye[4], clip[4];
        // GL matrices are stored by column, so row r of column c is element 4 * c + r.
        for (int r = 0; r < 4; ++r)
            eye[r] = mv[r] * obj[0] + mv[4 + r] * obj[1] + mv[8 + r] * obj[2] + mv[12 + r] * obj[3];
        for (int r = 0; r < 4; ++r)
            clip[r] = pr[r] * eye[0] + pr[4 + r] * eye[1] + pr[8 + r] * eye[2] + pr[12 + r] * eye[3];
        const float w = clip[3];
        // A string whose start lies outside the clip volume is dropped whole, as GL draws no
        // bitmap from an invalid raster position. One that starts inside and runs out is still
        // drawn and cut at the edge.
        if (clip[2] > w || clip[2] < -w || clip[0] > w || clip[0] < -w || clip[1] > w || clip[1] < -w)
            continue;
        // w can be 0 here only if x, y and z are 0 too, as the test above has dropped the rest;
        // the 1 avoids dividing by zero.
        const float d = w == 0.0f ? 1.0f : 1.0f / w;
        float xr = clip[0] * d * sx + tx;
        const float yr = clip[1] * d * sy + ty;
        // The raster depth, and back to -1..1 as a bitmap's quad is drawn;
        // an orthographic projection of -1..1 takes it to the same depth.
        const float zr = clip[2] * d * 0.5f + 0.5f;
        const float zn = zr * 2.0f - 1.0f;
        const uint32_t colour = RgGlApplyColorOverride(t.colour);
        const GLubyte rgba[4] = {GLubyte(colour & 0xFF), GLubyte((colour >> 8) & 0xFF),
                                 GLubyte((colour >> 16) & 0xFF), GLubyte(colour >> 24)};
        // Read as unsigned, since codes above 127 would be negative in a signed char and compare
        // wrongly with the glyph range.
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(t.text); *p; ++p) {
            // Codes without a glyph have empty lists: neither pixels nor an advance.
            if (*p < RtFont::FirstChar || *p > RtFont::LastChar)
                continue;
            const AtlasGlyph& g = atlas->glyphs[*p - RtFont::FirstChar];
            if (g.width > 0 && g.rows > 0) {
                // Snaps to whole pixels so texels and pixels coincide. With xorig 0, an xr of
                // 99.99995 becomes 100 and not 99, since epsilon absorbs small rounding errors.
                const float x0 = std::floor(xr + epsilon - g.xorig);
                const float y0 = std::floor(yr + epsilon - g.yorig);
                const float x1 = x0 + float(g.width), y1 = y0 + float(g.rows);
                const float s0 = float(g.x) * inv, t0 = float(g.y) * inv;
                const float s1 = float(g.x + g.width) * inv, t1 = float(g.y + g.rows) * inv;
                // The depth is negated because glOrtho with near -1 and far 1 flips z: a vertex at
                // -0.25 ends up at 0.25.
                const QuadVertex corners[4] = {{x0, y0, -zn, s0, t0, {}},
                                               {x1, y0, -zn, s1, t0, {}},
                                               {x1, y1, -zn, s1, t1, {}},
                                               {x0, y1, -zn, s0, t1, {}}};
                for (QuadVertex v : corners) {
                    std::memcpy(v.colour, rgba, 4);
                    quads.push_back(v);
                }
            }
            // The advance is added to the unrounded position, so rounding doesn't build up along
            // the string.
            xr += g.advance;
        }
    }
    // Leaves before any GL state is touched.
    if (quads.empty())
        return;

    // The matrices are not part of the attribute stacks; they are put back by hand from mv and pr
    // at the end.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT |
                 GL_TRANSFORM_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // Loaded rather than pushed: the model-view stack may be full.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit becomes one pixel in window coordinates, which is what the quad corners are given
    // in.
    glOrtho(vp[0], vp[0] + vp[2], vp[1], vp[1] + vp[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    // Culling, stippling, polygon offset and polygon mode affect quads but not bitmaps, so the
    // caller's settings must not reach the text.
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_STIPPLE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_TEXTURE_1D);
    // Generated coordinates would replace the atlas positions in the vertices.
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, atlas->texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Unset bits draw nothing, as in a bitmap.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    // Arrays the caller left enabled would be read by glDrawArrays too, from pointers that have
    // nothing to do with this vertex count.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_INDEX_ARRAY);
    glDisableClientState(GL_EDGE_FLAG_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // The pointers lead straight into the vector, so nothing may be added to it between here and
    // glDrawArrays.
    glVertexPointer(3, GL_FLOAT, sizeof(QuadVertex), &quads[0].x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(QuadVertex), &quads[0].s);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(QuadVertex), quads[0].colour);
    glDrawArrays(GL_QUADS, 0, GLsizei(quads.size()));
    // The matrices are reloaded before glPopAttrib, which then restores the caller's matrix mode.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(pr);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(mv);
    glPopClientAttrib();
    glPopAttrib();
}

const RgGlTextFunctions& RgwTextureTextFunctions()
{
    static const RgGlTextFunctions f = {textureDrawString, textureHeight, textureWidth,
                                        textureAscent, textureAscent, textureDescent};
    return f;
}

// The one table in which the two ascent entries differ: the second is the adjusted one.
const RgGlTextFunctions& RgwXFontTextFunctions()
{
    static const RgGlTextFunctions f = {xDrawString, xHeight, xWidth,
                                        xAscent, xAdjustedAscent, xDescent};
    return f;
}

// Newest entry first, null when empty. The atlases and the X font lists are not in it, and a
// pointer obtained here may dangle after RgwForgetTextContext.
const RgwTextCacheEntry* RgwTextCache()
{
    return cacheHead;
}

namespace {

// Takes the entries of one context out of a list, each freed by release.
template <class Entry, class Release>
void forgetEntries(Entry*& head, GLXContext context, Release release)
{
    // Points at the pointer that leads to the current entry, so the head is removed in the same
    // way as an entry further on.
    Entry** link = &head;
    while (*link) {
        Entry* e = *link;
        if (e->context != context) {
            link = &e->next;
            continue;
        }
        *link = e->next;
        // Release still reads the entry's GL names, so it has to run before the delete.
        release(e);
        delete e;
    }
}

} // namespace

// To be called while the context is current and before it is destroyed, because the deletions act
// on the current context. Entries left behind could match a later context that gets the same
// handle, and their list numbers would mean nothing there.
void RgwForgetTextContext(GLXContext context)
{
    forgetEntries(cacheHead, context, [](RgwTextCacheEntry* e) {
        glDeleteLists(e->firstList, e->listCount);
        if (e->textures) {
            glDeleteTextures(RtFont::GlyphCount, e->textures);
            delete[] e->textures;
        }
    });
    forgetEntries(atlasHead, context, [](AtlasEntry* a) { glDeleteTextures(1, &a->texture); });
    forgetEntries(xFontLists, context, [](XFontLists* l) {
        // The count is worked out as in xDrawString. The font is there, since lists are made only
        // after xFont has loaded it and it is never unloaded.
        glDeleteLists(l->first, static_cast<int>(xFonts[l->sizeClass]->max_char_or_byte2) + 1);
    });
}
