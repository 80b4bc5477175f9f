#include "motif/viewer/RgwGLText.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/RtFont.h"
#include "base/RtStatus.h"
#include "graphics/RgFontLists.h"
#include "motif/viewer/RgwGLWidget.h"

const int RgwFontSizes[7] = {12, 18, 24, 30, 36, 48, 64};

namespace {

// Every byte value gets a list of the block, so no byte of a text can reach
// a list of someone else; codes without a glyph are empty.
const int kBlockSize = 256;

RgwTextCacheEntry* cacheHead = nullptr;

int clampedClass()
{
    int c = RgGlGetFontSize();
    return c < 0 ? 0 : (c > 6 ? 6 : c);
}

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
        RtFont* font = RgwCurrentFont(true);
        if (!font)
            return;
        RgGlReportErrors("Before creating bitmap font display lists");
        const unsigned first = reserveLists();
        RgFontMakeBitmapLists(*font, RtFont::FirstChar, RtFont::GlyphCount,
                              first + RtFont::FirstChar);
        e = newEntry(context, first, nullptr);
    }
    callLists(e, text);
}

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
        unsigned* textures = new unsigned[RtFont::GlyphCount];
        glGenTextures(RtFont::GlyphCount, textures);
        RgFontMakeTextureLists(*font, RtFont::FirstChar, RtFont::GlyphCount,
                               first + RtFont::FirstChar, textures);
        e = newEntry(context, first, textures);
    }
    float x, y, z;
    RgGlGetRasterPos(x, y, z);
    glPushAttrib(GL_LIST_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(x, y, z);
    callLists(e, text);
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
XFontStruct* xFonts[7] = {};

struct XFontLists {
    XFontLists* next;
    GLXContext context;
    int sizeClass;
    unsigned first;
};
XFontLists* xFontLists = nullptr;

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
int xAdjustedAscent() { return xFont()->ascent - (clampedClass() == 0 ? 2 : 0); }
int xDescent() { return xFont()->descent; }
int xWidth(const char* text)
{
    return text ? XTextWidth(xFont(), text, static_cast<int>(std::strlen(text))) : 0;
}

} // namespace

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

int RgwNearestFontSizeClass(int pointSize)
{
    int best = 0;
    for (int i = 1; i < 7; ++i) {
        if (std::abs(RgwFontSizes[i] - pointSize) < std::abs(RgwFontSizes[best] - pointSize))
            best = i;
    }
    return best;
}

const RgGlTextFunctions& RgwBitmapTextFunctions()
{
    static const RgGlTextFunctions f = {bitmapDrawString, bitmapHeight, bitmapWidth,
                                        bitmapAscent, bitmapAscent, bitmapDescent};
    return f;
}

const RgGlTextFunctions& RgwTextureTextFunctions()
{
    static const RgGlTextFunctions f = {textureDrawString, textureHeight, textureWidth,
                                        textureAscent, textureAscent, textureDescent};
    return f;
}

const RgGlTextFunctions& RgwXFontTextFunctions()
{
    static const RgGlTextFunctions f = {xDrawString, xHeight, xWidth,
                                        xAscent, xAdjustedAscent, xDescent};
    return f;
}

const RgwTextCacheEntry* RgwTextCache()
{
    return cacheHead;
}

void RgwForgetTextContext(GLXContext context)
{
    RgwTextCacheEntry** link = &cacheHead;
    while (*link) {
        RgwTextCacheEntry* e = *link;
        if (e->context != context) {
            link = &e->next;
            continue;
        }
        *link = e->next;
        glDeleteLists(e->firstList, e->listCount);
        if (e->textures) {
            glDeleteTextures(RtFont::GlyphCount, e->textures);
            delete[] e->textures;
        }
        delete e;
    }
    XFontLists** xl = &xFontLists;
    while (*xl) {
        XFontLists* l = *xl;
        if (l->context != context) {
            xl = &l->next;
            continue;
        }
        *xl = l->next;
        glDeleteLists(l->first, static_cast<int>(xFonts[l->sizeClass]->max_char_or_byte2) + 1);
        delete l;
    }
}
