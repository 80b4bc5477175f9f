// GL display lists that draw the glyphs of an RtFont, one list per
// character code (32 to 127): a glBitmap of a one-bit glyph, or a textured
// quad of an eight-bit glyph. Callers build the lists of the whole range at
// once and draw a string with glListBase (the list of code 0) and glCallLists.
#ifndef RG_FONT_LISTS_H
#define RG_FONT_LISTS_H

class RtFont;

// List firstList + k draws the code first + k. The pixel-unpack state is
// saved and restored. Codes outside 32..127 get empty lists.
void RgFontMakeBitmapLists(const RtFont& font, int first, int count, unsigned firstList);

// List firstList + k and texture textureNames[k] for the code first + k:
// a quad of the glyph's coverage as alpha, translated by the glyph's
// placement, that advances the pen. Codes outside 32..127 get nothing.
void RgFontMakeTextureLists(const RtFont& font, int first, int count, unsigned firstList,
                            const unsigned* textureNames);

#endif
