// Glyph fonts for GL text: the printable ASCII characters of a compiled-in
// Liberation font rendered once with FreeType at one size, and a process-wide
// cache holding one font per setting. Also the decoder (and installer) of the
// compiled-in uuencoded files.
#ifndef RT_FONT_H
#define RT_FONT_H

#include <cstdint>
#include <iosfwd>

#include "base/RtArray.h"
#include "base/RtStr.h"

class RtByteBuffer;

class RtFont
{
public:
    // One rendered character.
    struct GlyphBitmap {
        int32_t left;      // offset from the pen position
        int32_t top;       // from the baseline up to the top row
        int32_t advanceX;  // whole pixels
        int32_t advanceY;
        RtDArray<unsigned char> pixels; // rows * pitch bytes, top row first
        int32_t rows;
        int32_t width;
        int32_t pitch;
        int16_t numGrays;
    };

    enum { FirstChar = 32, LastChar = 127, GlyphCount = LastChar - FirstChar + 1 };

    bool monochrome;   // 1 bit per pixel, else 8-bit coverage
    int32_t style;     // 0 regular, 1 bold, 2 italic, 3 bold italic
    int32_t pointSize; // as asked for; rendered at no less than 5
    bool monospaced;   // Liberation Mono, else Liberation Sans
    int32_t ascent;
    int32_t descent;
    int32_t maxWidth;
    int32_t maxPitch;
    int32_t maxHeight;
    RtArray<GlyphBitmap*> glyphs; // codes 32..127; null before loading

    // The cached font for the settings, built and loaded on first request.
    // False (font untouched) when it cannot be built; the reason is on
    // RtGlobalStatus.
    static bool get(RtFont*& font, bool monochrome, int style, int pointSize, bool monospaced);
    // Every font built so far, in creation order.
    static const RtArray<RtFont*>& cachedFonts();

    RtFont(bool monochrome, int style, int pointSize, bool monospaced);
    ~RtFont();
    RtFont(const RtFont&) = delete;
    RtFont& operator=(const RtFont&) = delete;

    // Renders the glyphs; failures are pushed on RtGlobalStatus.
    bool load();

    // Sum of the advances; a byte outside 32..127 counts as a blank.
    int textWidth(const char* text) const;

private:
    void freeGlyphs();
};

// FreeType's message for an error number ("unknown error" for others).
const char* RtFreeTypeErrorText(int error);

// The compiled-in table for a style (0 to 3) and family; null for other styles.
const char* const* RtEmbeddedFontTable(int style, bool monospaced);

// Decodes the font file of the style and family into out. False for a style
// outside 0 to 3.
bool RtLoadEmbeddedFont(RtByteBuffer& out, int style, bool monospaced);

// name receives the file name of the first line (null when there is none);
// the data lines are decoded and appended to out. False when the table is
// empty or has no "end" line.
bool RtDecodeEmbeddedFile(RtStr& name, RtByteBuffer& out, const char* const* table);

// Decodes one uuencoded line into out (room for 63 bytes); returns the byte
// count. Characters missing at the end of a short line count as zeros.
int RtUudecodeLine(const char* line, unsigned char* out);

// Writes an embedded file under the name of its first line; a ".gz" file is
// decompressed when asked. Nothing is overwritten. Failures are pushed on
// RtGlobalStatus.
bool RtInstallEmbeddedFile(const char* const* table, bool decompress);

// Diagnostic: prints the outline of glyph 36 of Liberation Sans; a FreeType
// failure is printed and ends the process with status 1.
void RtFontDumpOutline(std::ostream& os);

#endif
