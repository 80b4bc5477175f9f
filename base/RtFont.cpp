/*
 * Turns uuencoded tables compiled into the program into font bytes, renders those bytes through
 * FreeType into per-character bitmaps, and keeps the finished fonts in one process-wide cache. A
 * request goes to RtFont::get, which scans the cache and on a miss runs load; load decodes the
 * table for the style and family, opens a face on the bytes and copies out one bitmap per
 * character. Text measuring then needs only the stored advances. The same line decoder also serves
 * the installer, which writes an embedded file to disk and can unpack it. Most failures are pushed
 * on RtGlobalStatus, whereas the outline dump prints them and ends the process.
 */
#include "base/RtFont.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H

#include "base/RtByteBuffer.h"
#include "base/RtFile.h"
#include "base/RtFontTables.h"
#include "base/RtProcess.h"
#include "base/RtStatus.h"

// FreeType is built here without its error strings, so the list is taken
// from its error header once more.
namespace {
// One row of the error list: the code without module bits, and its message. A null text marks the
// end.
struct FtErrorText {
    int code;
    const char* text;
};
} // namespace

#undef FTERRORS_H_
// These macros shape what the error header expands to: each definition becomes one {code, text}
// row, and the end macro adds the null row and closes the array. The guard has to be undefined
// first, because the FreeType headers above have already pulled that header in and a second
// include would expand to nothing.
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
static const FtErrorText kFtErrors[] =
#include FT_ERRORS_H

const char* RtFreeTypeErrorText(int error)
{
    // FreeType may put the number of the failing module in the higher bits of an error; the list
    // holds base codes only, so those bits are dropped before comparing.
    int base = FT_ERROR_BASE(error);
    for (const FtErrorText* e = kFtErrors; e->text; ++e)
        if (e->code == base)
            return e->text;
    return "unknown error";
}

// ---- The cache ----

namespace {

// Owns the fonts it lists and deletes them when the process ends normally, so callers of get and
// cachedFonts must not delete the pointers they receive.
struct FontCache {
    RtDArray<RtFont*> fonts;
    ~FontCache()
    {
        for (int i = 0; i < fonts.count; ++i)
            delete fonts.data[i];
    }
};

FontCache& fontCache()
{
    // A function-local static is built on first use, so the cache is ready even when called during
    // the initialization of another file's globals.
    static FontCache cache;
    return cache;
}

} // namespace

const RtArray<RtFont*>& RtFont::cachedFonts()
{
    // This is the cache's own list, not a snapshot: a later get that builds a font adds to it.
    return fontCache().fonts;
}

// Looks for a font whose four settings all match, and builds one only on a miss. The scan and the
// append take no lock, so calls must not overlap. The size is compared as asked for: 3 and 4
// become two entries although both are rendered at 5.
bool RtFont::get(RtFont*& font, bool monochrome, int style, int pointSize, bool monospaced)
{
    RtDArray<RtFont*>& fonts = fontCache().fonts;
    for (int i = 0; i < fonts.count; ++i) {
        RtFont* f = fonts.data[i];
        if (f->monochrome == monochrome && f->style == style && f->pointSize == pointSize &&
            f->monospaced == monospaced) {
            font = f;
            return true;
        }
    }
    RtFont* f = new RtFont(monochrome, style, pointSize, monospaced);
    // A font that fails to load is deleted and not cached, so the next request with the same
    // settings tries again and reports again.
    if (!f->load()) {
        fprintf(stderr, "Unable to create font!!\n");
        fprintf(stderr, "  monochrome=%d\n", monochrome ? 1 : 0);
        fprintf(stderr, "  style=%d\n", style);
        fprintf(stderr, "  point_size=%d\n", pointSize);
        fprintf(stderr, "  monospaced=%d\n", monospaced ? 1 : 0);
        delete f;
        return false;
    }
    fonts.append(f);
    font = f;
    return true;
}

// ---- RtFont ----

RtFont::RtFont(bool mono, int styleIn, int size, bool mono_spaced)
    : monochrome(mono), style(styleIn), pointSize(size), monospaced(mono_spaced), ascent(0),
      descent(0), maxWidth(0), maxPitch(0), maxHeight(0)
{
    // All slots exist from the start as null, so load can store by index, and textWidth and
    // freeGlyphs can run on a font that was not loaded.
    glyphs.resizeFill(GlyphCount, nullptr);
}

RtFont::~RtFont()
{
    // The bitmaps are reachable only through the array's pointers, so they go before the array's
    // storage.
    freeGlyphs();
    glyphs.freeAll();
}

void RtFont::freeGlyphs()
{
    for (int i = 0; i < glyphs.count; ++i) {
        delete glyphs.data[i];
        // Nulling the slot keeps a later load or the destructor from deleting the same bitmap
        // twice, for instance when a reload stops halfway.
        glyphs.data[i] = nullptr;
    }
}

namespace {

// Copies the rendered bitmap of the slot, rows top first.
RtFont::GlyphBitmap* makeGlyph(const FT_GlyphSlot slot)
{
    const FT_Bitmap& bm = slot->bitmap;
    RtFont::GlyphBitmap* g = new RtFont::GlyphBitmap;
    g->left = slot->bitmap_left;
    g->top = slot->bitmap_top;
    // Advances come in 1/64 pixel; the shift drops the fraction, so 640 becomes 10 and 700 also
    // becomes 10.
    g->advanceX = static_cast<int32_t>(slot->advance.x >> 6);
    g->advanceY = static_cast<int32_t>(slot->advance.y >> 6);
    g->rows = static_cast<int32_t>(bm.rows);
    g->width = static_cast<int32_t>(bm.width);
    // Pitch is bytes per row and its sign only tells the row order. The copy is always top row
    // first, so the positive size is what gets stored.
    int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
    g->pitch = pitch;
    g->numGrays = static_cast<int16_t>(bm.num_grays);
    int64_t bytes = static_cast<int64_t>(g->rows) * pitch;
    // A blank such as the space has no pixels; its pixel array stays empty, but its advance is
    // still valid.
    if (bytes > 0 && bm.buffer) {
        g->pixels.resize(static_cast<int>(bytes));
        for (int r = 0; r < g->rows; ++r) {
            // A negative pitch stores the bottom row first.
            int src = bm.pitch < 0 ? g->rows - 1 - r : r;
            std::memcpy(g->pixels.data + static_cast<int64_t>(r) * pitch,
                        bm.buffer + static_cast<int64_t>(src) * pitch, pitch);
        }
    }
    return g;
}

} // namespace

// Opens a FreeType library for this call alone, renders every character from FirstChar to LastChar
// and closes face and library again. After a failure in the middle the glyphs rendered so far stay
// in their slots, and freeGlyphs removes them on the next load or in the destructor.
bool RtFont::load()
{
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        RtGlobalError("Unable to init Freetype.");
        return false;
    }

    // The face reads from these bytes until it is released.
    RtByteBuffer bytes;
    FT_Face face = nullptr;
    // The tests run left to right, so no face is opened on missing or empty data. On failure only
    // the library needs releasing.
    if (!RtLoadEmbeddedFont(bytes, style, monospaced) || bytes.empty() ||
        FT_New_Memory_Face(library, bytes.begin, static_cast<FT_Long>(bytes.size()), 0, &face) != 0) {
        RtGlobalError("Unable to create new Font from data.");
        FT_Done_FreeType(library);
        return false;
    }

    bool ok = true;
    // FreeType takes the size in 1/64 point: 12 gives 768, and anything below 5 gives 320. The
    // zero resolutions passed below mean 72 dpi, where one point is one pixel.
    FT_F26Dot6 height = static_cast<FT_F26Dot6>(pointSize < 5 ? 5 : pointSize) * 64;
    if (FT_Set_Char_Size(face, 0, height, 0, 0) != 0) {
        RtGlobalError("Unable to set font pixel size.");
        ok = false;
    }

    int runningAscent = 0;
    if (ok) {
        // Dropping the old glyphs and maxima here lets load run again on the same font without
        // leaking or mixing two renderings.
        freeGlyphs();
        maxWidth = maxPitch = maxHeight = 0;
        FT_Render_Mode mode = monochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
        for (int code = FirstChar; code <= LastChar; ++code) {
            // A character the face lacks gives index 0, the font's missing-glyph shape, which is
            // rendered like any other and is no error.
            FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
            if (FT_Load_Glyph(face, index, FT_LOAD_FORCE_AUTOHINT) != 0) {
                RtGlobalError("Unable to load font glyph.");
                ok = false;
                break;
            }
            FT_Error error = FT_Render_Glyph(face->glyph, mode);
            if (error != 0) {
                RtGlobalError("Unable to render font glyph for character %d: error code %d: %s.",
                              code, static_cast<int>(error), RtFreeTypeErrorText(error));
                ok = false;
                break;
            }
            // The face has a single glyph slot that the next FT_Load_Glyph overwrites, so the
            // bitmap must be copied before the loop goes on.
            GlyphBitmap* g = makeGlyph(face->glyph);
            glyphs.data[code - FirstChar] = g;
            if (g->rows * g->pitch != 0) {
                if (g->width > maxWidth)
                    maxWidth = g->width;
                if (g->pitch > maxPitch)
                    maxPitch = g->pitch;
                if (g->rows > maxHeight)
                    maxHeight = g->rows;
                if (g->top > runningAscent)
                    runningAscent = g->top;
            }
        }
    }

    // Reached after rendering errors too, so nothing leaks. The face goes before the library that
    // owns it, and bytes is still alive here.
    if (FT_Done_Face(face) != 0) {
        RtGlobalError("Unable to deallocate font.");
        ok = false;
    }
    if (FT_Done_FreeType(library) != 0) {
        RtGlobalError("Unable to de-init Freetype.");
        ok = false;
    }
    if (!ok)
        return false;
    ascent = runningAscent;
    descent = maxHeight - ascent;
    return true;
}

int RtFont::textWidth(const char* text) const
{
    if (!text)
        return 0;
    int width = 0;
    for (const char* p = text; *p; ++p) {
        // The signed cast makes bytes from 128 up negative, so they fall below FirstChar and take
        // slot 0, the blank. The measure is per byte: a two-byte UTF-8 character counts as two
        // blanks.
        int c = static_cast<signed char>(*p);
        int i = (c < FirstChar || c > LastChar) ? 0 : c - FirstChar;
        const GlyphBitmap* g = i < glyphs.count ? glyphs.data[i] : nullptr;
        if (g)
            width += g->advanceX;
    }
    return width;
}

// ---- Embedded files ----

const char* const* RtEmbeddedFontTable(int style, bool monospaced)
{
    // The position in each array is the style number, so the order must stay regular, bold,
    // italic, bold italic. Style 2 with monospaced set picks Liberation Mono Italic.
    static const char* const* const kSans[4] = {
        RtFontTableLiberationSansRegular, RtFontTableLiberationSansBold,
        RtFontTableLiberationSansItalic, RtFontTableLiberationSansBoldItalic};
    static const char* const* const kMono[4] = {
        RtFontTableLiberationMonoRegular, RtFontTableLiberationMonoBold,
        RtFontTableLiberationMonoItalic, RtFontTableLiberationMonoBoldItalic};
    if (style < 0 || style > 3)
        return nullptr;
    return monospaced ? kMono[style] : kSans[style];
}

bool RtLoadEmbeddedFont(RtByteBuffer& out, int style, bool monospaced)
{
    const char* const* table = RtEmbeddedFontTable(style, monospaced);
    if (!table)
        return false;
    RtStr name;
    // The file name in the table is not needed here. A table without an "end" line also gives
    // false, even though its data has been appended.
    return RtDecodeEmbeddedFile(name, out, table);
}

// The first character holds the byte count, and each following group of four characters carries
// three bytes, six bits per character. For "#0V%T" the count is 35 - 32 = 3 and the values are 16,
// 54, 5 and 52, which pack into 67, 97 and 116, the text "Cat".
int RtUudecodeLine(const char* line, unsigned char* out)
{
    if (!line || !*line)
        return 0;
    // The mask keeps values within 0 to 63, so a line yields at most 63 bytes, and a backquote
    // (96) counts as zero just like a space.
    auto value = [](char c) { return static_cast<unsigned>((static_cast<unsigned char>(c) - 32) & 63); };
    int n = static_cast<int>(value(line[0]));
    const char* p = line + 1;
    int written = 0;
    while (written < n) {
        unsigned v[4];
        // The pointer stops at the terminator, so a line that lost its trailing blanks is not read
        // past its end.
        for (int k = 0; k < 4; ++k)
            v[k] = *p ? value(*p++) : 0;
        unsigned char b[3] = {static_cast<unsigned char>((v[0] << 2) | (v[1] >> 4)),
                              static_cast<unsigned char>((v[1] << 4) | (v[2] >> 2)),
                              static_cast<unsigned char>((v[2] << 6) | v[3])};
        // The last group may carry fewer than three wanted bytes; the second test keeps the output
        // at exactly n bytes.
        for (int k = 0; k < 3 && written < n; ++k)
            out[written++] = b[k];
    }
    return n;
}

namespace {

// The third blank-separated word of the "begin" line, or null.
RtStr embeddedFileName(const char* first)
{
    // The word cannot be longer than the line, so the buffer cannot overflow.
    std::vector<char> word(std::strlen(first) + 1, '\0');
    // The starred words are skipped and not counted, so a result of 1 means the name itself was
    // found: "begin 644 a.ttf" gives a.ttf.
    if (std::sscanf(first, "%*s%*s%s", word.data()) != 1)
        return RtStr();
    return RtStr(word.data());
}

bool isEndLine(const char* line)
{
    return std::strcmp(line, "end") == 0;
}

} // namespace

// Works in two passes: the first decodes into a scratch buffer just to add up the sizes and find
// the end, the second decodes into the reserved space.
bool RtDecodeEmbeddedFile(RtStr& name, RtByteBuffer& out, const char* const* table)
{
    name = RtStr();
    if (!table || !table[0])
        return false;
    name = embeddedFileName(table[0]);

    // One allocation for the whole file instead of one per line.
    size_t total = 0;
    // Entry 0 is the "begin" line, so data starts at 1. After the loop this is the index of the
    // "end" line or of the closing null, and the second pass stops there, writing exactly the
    // total that was reserved.
    size_t last = 1;
    bool sawEnd = false;
    unsigned char bytes[64];
    for (; table[last]; ++last) {
        if (isEndLine(table[last])) {
            sawEnd = true;
            break;
        }
        total += static_cast<size_t>(RtUudecodeLine(table[last], bytes));
    }
    if (total > 0) {
        unsigned char* at = out.end;
        out.reserveAt(at, total);
        for (size_t i = 1; i < last; ++i) {
            int n = RtUudecodeLine(table[i], at);
            at += n;
        }
    }
    return sawEnd;
}

namespace {

bool endsWith(const RtStr& s, const char* suffix)
{
    const char* t = s.c_str();
    size_t n = t ? std::strlen(t) : 0;
    size_t m = std::strlen(suffix);
    // The length test comes first so that the pointer never moves before the start of a shorter
    // text.
    return n >= m && std::strcmp(t + n - m, suffix) == 0;
}

} // namespace

// Checks the target and its directory, writes the decoded lines under the embedded name, then
// optionally unpacks the result. Relative names are taken from the working directory.
bool RtInstallEmbeddedFile(const char* const* table, bool decompress)
{
    RtStr name = table && table[0] ? embeddedFileName(table[0]) : RtStr();
    if (name.isNull() || name.length() == 0) {
        RtGlobalError("Embedded file has no name.");
        return false;
    }
    RtStr target = RtStripCompressionExtension(name);
    bool gz = endsWith(name, ".gz");

    // The name without its compression extension is the one tested: for a.ttf.gz an existing a.ttf
    // stops the installation before anything is written.
    if (RtFileExists(target.c_str())) {
        RtCheckReadableFile(target);
        return false;
    }

    RtStr dir;
    RtSplitPath(name, &dir);
    if (!dir.isNull()) {
        if (!RtFileExists(dir.c_str())) {
            // Without a status argument RtCurrentDir ends the process if the working directory
            // cannot be read.
            RtStr path = RtIsAbsolutePath(dir) ? dir : RtJoinPath(RtCurrentDir(), dir);
            if (!RtMakeDirPath(path)) {
                RtGlobalError("Unable to create %s.", path.c_str());
                return false;
            }
        } else if (!RtIsDirectory(dir.c_str(), true)) {
            RtGlobalError("File %s is in the way.", dir.c_str());
            // For a directory, execute permission is the right to reach the entries inside it,
            // which creating a file there requires.
            return false;
        } else if (!RtFileIsExecutable(dir.c_str())) {
            RtGlobalError("Insufficient privileges to write to %s.", dir.c_str());
            return false;
        }
    }

    if (!RtCheckWritableFile(name))
        return false;
    // Not through a symbolic link planted under the name.
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!f) {
        // When fdopen fails the descriptor still belongs to this function; when it succeeds,
        // fclose closes both.
        if (fd >= 0)
            close(fd);
        RtGlobalError("Couldn't create %s", name.c_str());
        return false;
    }
    bool written = true;
    unsigned char bytes[64];
    for (int i = 1; table[i]; ++i) {
        if (isEndLine(table[i]))
            continue;
        int n = RtUudecodeLine(table[i], bytes);
        if (n > 0 && std::fwrite(bytes, 1, static_cast<size_t>(n), f) != static_cast<size_t>(n))
            written = false;
    }
    RtCheckReadableFile(name);
    // Buffered data may reach the disk only here, so a full disk can first show up as a failing
    // fclose. It runs even after a failed write, to release the file.
    if (std::fclose(f) != 0)
        written = false;
    if (!written) {
        RtGlobalError("Unable to write %s.", name.c_str());
        return false;
    }

    // gunzip replaces the .gz file with the target. Other names, ".Z" included, stay as written.
    if (gz && decompress) {
        // No shell: the name reaches the programs as one argument.
        // The command's own reasons stay private: the failure is reported
        // as one message.
        RtStatus gunzipStatus;
        RtDArray<RtStr> gunzip{RtStr("gunzip"), RtSafePathArg(name)};
        if (!RtRunCommand(gunzip, RtStr("/dev/null"), RtStr(), &gunzipStatus)) {
            RtGlobalError("Unable to decompress %s.", name.c_str());
            return false;
        }
        RtStatus chmodStatus;
        RtDArray<RtStr> chmod{RtStr("chmod"), RtStr("a+r"), RtSafePathArg(target)};
        // By now the file is in place, so a failing chmod is only a warning and the installation
        // still counts as done.
        if (!RtRunCommand(chmod, RtStr("/dev/null"), RtStr(), &chmodStatus))
            RtGlobalWarning("Unable to change file permissions.");
    }
    return true;
}

// ---- Outline dump ----

namespace {

// Does not return on an error, so each later step can rely on the earlier checked ones. The flush
// is explicit because exit does not destroy local streams.
void dumpStep(std::ostream& os, FT_Error error, const char* message)
{
    if (error != 0) {
        os << message << ": " << error << "\n"
           << "program halted\n";
        os.flush();
        std::exit(1);
    }
    os << "\n";
}

} // namespace

void RtFontDumpOutline(std::ostream& os)
{
    FT_Library library;
    dumpStep(os, FT_Init_FreeType(&library), "error initializing FT lib");

    RtByteBuffer bytes;
    RtLoadEmbeddedFont(bytes, 0, false);
    FT_Face face = nullptr;
    FT_New_Memory_Face(library, bytes.begin, static_cast<FT_Long>(bytes.size()), 0, &face);

    dumpStep(os, FT_Set_Char_Size(face, 0, 50 * 64, 72, 72), "error setting char size");
    dumpStep(os, FT_Load_Glyph(face, 36, FT_LOAD_FORCE_AUTOHINT), "error loading glyph");
    FT_Glyph glyph = nullptr;
    dumpStep(os, FT_Get_Glyph(face->glyph, &glyph), "error getting glyph");
    // The cast below is valid only for outline glyphs, so another format is turned into a FreeType
    // error first.
    dumpStep(os, glyph->format == FT_GLYPH_FORMAT_OUTLINE ? 0 : FT_Err_Invalid_Glyph_Format,
             "error getting outline");
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;

    // A malformed outline is not walked; the printing step reports it.
    FT_Error printError = FT_Outline_Check(outline);
    if (printError == 0) {
        int first = 0;
        for (int c = 0; c < outline->n_contours; ++c) {
            os << "\nContour " << c << ":\n";
            // Each contours entry is the index of that contour's last point, inclusive. With
            // entries 3 and 7 the first contour covers points 0 to 3 and the second 4 to 7.
            for (int p = first; p <= outline->contours[c]; ++p) {
                const FT_Vector& v = outline->points[p];
                // Bit 0 of the tag is set for a point on the curve and clear for a control point.
                // Coordinates are in 1/64 pixel.
                os << "Point " << p << ": X=" << v.x << " Y=" << v.y
                   << " Flag=" << ((outline->tags[p] & 1) ? 1 : 0) << "\n";
            }
            first = outline->contours[c] + 1;
        }
    }
    dumpStep(os, printError, "error printing outline");

    // FT_Get_Glyph made a separate copy, which must be released while the library still exists.
    // Closing the library then releases the face as well.
    FT_Done_Glyph(glyph);
    if (FT_Done_FreeType(library) != 0)
        RtGlobalError("Unable to de-init Freetype.");
}
