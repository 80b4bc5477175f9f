// GL text of the Motif build: glyphs of the built-in fonts compiled into
// display lists, one block per GLX context, size class and scale. The
// bitmap functions are the ones the GL widgets install; an anti-aliased and
// an X-core-font variant offer the same six operations.
#ifndef RGW_GL_TEXT_H
#define RGW_GL_TEXT_H

#include "graphics/RgGl.h"
#include "graphics/RgxDrawingArea.h"

class RtFont;

// Point sizes of the size classes 0..6.
extern const int RgwFontSizes[7];

// The point size and style (0 regular, 1 bold) for a size class and scale.
void RgwFontSizeFor(int sizeClass, float scale, int* pointSize, int* style);
// The current font of the GL text settings; null when it cannot be built.
RtFont* RgwCurrentFont(bool monochrome);

// The nearest table size (an exact match, else the nearest, the smaller on
// a tie), and its class.
int RgwNearestFontSize(int pointSize);
int RgwNearestFontSizeClass(int pointSize);

const RgGlTextFunctions& RgwBitmapTextFunctions();
// The bitmap glyphs of many texts as one array of textured quads from one
// texture of the font, pixel for pixel what glBitmap of each glyph at each
// text's raster position draws; installed beside the bitmap functions.
void RgwBitmapDrawStrings(const RgGlText* texts, int count);
const RgGlTextFunctions& RgwTextureTextFunctions();
const RgGlTextFunctions& RgwXFontTextFunctions();

// One block of display lists: list first + c draws the byte c.
struct RgwTextCacheEntry {
    RgwTextCacheEntry* next;
    GLXContext context;
    int sizeClass;
    float scale;
    unsigned firstList;
    int listCount;
    unsigned* textures; // anti-aliased entries only: codes 32..127
};

// Newest first.
const RgwTextCacheEntry* RgwTextCache();
// Drops the entries of a context and deletes their lists and textures;
// the context, or one sharing its lists, must be current.
void RgwForgetTextContext(GLXContext context);

#endif
