/*
 * Turns a batch of texts into textured rectangles in window pixels, so that they can be drawn from
 * one texture instead of being painted one by one. A text new to the current GL context and size
 * class is painted by Qt into an image, cropped to its lit pixels, cached and packed into that
 * context's atlas; later calls reuse it. RgqTextPatches drives the sequence: find the missing
 * texts, paint and place them, upload the atlas if it changed, then project each anchor point and
 * fill in its patch. Upload must come after placing, because growth moves texts that were placed
 * earlier.
 */
#include "qt/viewer/RgqTextPatches.h"

#include <GL/gl.h>

#include <QFontMetrics>
#include <QGLContext>
#include <QGLWidget>
#include <QImage>
#include <QOpenGLContext>
#include <QPainter>

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "graphics/RgDrawingArea.h"
#include "qt/viewer/RgqGLWidget.h"

namespace {

// One text as Qt paints it in white: the box of its lit pixels relative to
// the baseline point it is painted at (Qt's y down), their coverage, and
// where they sit in the texture.
struct Painted {
    // top is normally negative, since most glyphs rise above the baseline: a text lit from 9
    // pixels above it has top = -9.
    int left = 0, top = 0;
    int width = 0, height = 0;
    std::vector<unsigned char> coverage;  // top row first
    int atlasX = 0, atlasY = 0;           // texel of the lower left corner
    bool placed = false;
    bool tooLarge = false;  // wider or higher than a page: left to drawString
};

// Every text painted in one GL context, by size class, and the texture
// that holds them all.
struct ContextTexts {
    // The coverage stays here after placing, because grow packs every text anew from it.
    std::map<int, std::unordered_map<std::string, Painted>> painted;
    GLuint texture = 0;
    int size = 0;
    std::vector<unsigned char> texels;  // size x size, bottom row first
    bool dirty = false;
    // The atlas is filled in shelves from the bottom: the next free texel on the current shelf,
    // and the height of its tallest text so far.
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
};

// Filled on first use of a context and emptied when that context is about to be destroyed, so a
// later context at the same address does not inherit a dead texture name.
std::map<QOpenGLContext*, ContextTexts*> contexts;

ContextTexts* textsOfCurrentContext()
{
    const QGLContext* gl = QGLContext::currentContext();
    QOpenGLContext* context = gl ? gl->contextHandle() : nullptr;
    if (!context)
        return nullptr;
    ContextTexts*& texts = contexts[context];
    if (!texts) {
        texts = new ContextTexts;
        // The texture goes with the context.
        QObject::connect(context, &QOpenGLContext::aboutToBeDestroyed, [context] {
            delete contexts[context];
            contexts.erase(context);
        });
    }
    return texts;
}

const int Margin = 4;

// Copies a text's coverage into the next free spot of the atlas and records where it went. False
// means that it has no room at the present size, or is too large for a page.
bool place(ContextTexts& t, Painted& p)
{
    if (p.tooLarge)
        return false;
    // A text without lit pixels counts as placed but takes no texels.
    p.placed = p.width == 0;
    if (p.placed)
        return true;
    // One texel is left free after each text and above each shelf to keep neighbours apart. In an
    // atlas of 512, a text 30 wide at shelfX = 490 needs 521, so it opens a new shelf; above a
    // shelf 12 high, that one starts 13 rows further up.
    if (t.shelfX + p.width + 1 > t.size) {
        t.shelfY += t.shelfHeight + 1;
        t.shelfX = 0;
        t.shelfHeight = 0;
    }
    if (t.shelfY + p.height + 1 > t.size || p.width + 1 > t.size)
        return false;
    p.atlasX = t.shelfX;
    p.atlasY = t.shelfY;
    // The coverage has its top row first and the atlas its bottom row first, so the rows are
    // copied in reverse.
    for (int r = 0; r < p.height; ++r)
        std::copy_n(&p.coverage[size_t(p.height - 1 - r) * size_t(p.width)], p.width,
                    &t.texels[size_t(p.atlasY + r) * size_t(t.size) + size_t(p.atlasX)]);
    t.shelfX += p.width + 1;
    t.shelfHeight = std::max(t.shelfHeight, p.height);
    t.dirty = true;
    p.placed = true;
    return true;
}

const int LargestSize = 8192;

// A texture twice as large, everything placed again; false when that too
// is full.
bool grow(ContextTexts& t)
{
    // Starts at 512 and doubles from there: 1024, 2048 and so on. The old texels are discarded,
    // and every position recorded before this call becomes stale.
    t.size = t.size ? 2 * t.size : 512;
    t.texels.assign(size_t(t.size) * size_t(t.size), 0);
    t.shelfX = t.shelfY = t.shelfHeight = 0;
    bool all = true;
    for (auto& sizeClass : t.painted)
        for (auto& entry : sizeClass.second)
            all = (place(t, entry.second) || entry.second.tooLarge) && all;
    return all;
}

const int PageSize = 1024;

// The texts Qt paints for the first time, painted together in rows onto
// pages of the widget's resolution, then cut out. Qt's raster painter lays
// down exactly the coverage its GL painter gives a text in white, without
// a framebuffer object, a read-back or a shader compiled for it.
void paint(ContextTexts& t, int sizeClass, const std::vector<std::string>& texts,
           const QPaintDevice& widget)
{
    const QFont font = RgqTextFont(sizeClass);
    // Measured for the widget's resolution, which the page images also take on, so that the boxes
    // match what is painted.
    const QFontMetrics metrics(font, const_cast<QPaintDevice*>(&widget));
    struct Cell {
        const std::string* text;
        int x, y, width, height;  // in the page, Qt's y down
        int originX, originY;
    };
    std::vector<std::vector<Cell>> pages(1);
    int x = 0, y = 0, rowHeight = 0;
    std::unordered_map<std::string, Painted>& ofClass = t.painted[sizeClass];
    for (const std::string& text : texts) {
        const QRect box = metrics.boundingRect(QString::fromLatin1(text.c_str()));
        const int w = box.width() + 2 * Margin;
        const int h = box.height() + 2 * Margin;
        // The margin counts on both sides: a box 1016 wide makes a cell of 1024 and still fits,
        // one of 1017 does not. The entry is kept, so the text is not tried again.
        if (w > PageSize || h > PageSize) {
            ofClass[text].tooLarge = true;
            continue;
        }
        if (x + w > PageSize) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        if (y + h > PageSize) {
            pages.emplace_back();
            x = y = rowHeight = 0;
        }
        // The origin is the baseline point that puts the box just inside the margin. For a box
        // with left 1 and top -10 in a cell at (0, 0) it is (3, 14), and the box's corner falls on
        // (4, 4).
        pages.back().push_back({&text, x, y, w, h, x + Margin - box.left(), y + Margin - box.top()});
        x += w;
        rowHeight = std::max(rowHeight, h);
    }

    for (const std::vector<Cell>& cells : pages) {
        // The first page stays empty when every text was too large.
        if (cells.empty())
            continue;
        int height = 1;
        for (const Cell& c : cells)
            height = std::max(height, c.y + c.height);
        QImage image(PageSize, height, QImage::Format_ARGB32_Premultiplied);
        // Point sizes come out as on the widget.
        image.setDotsPerMeterX(qRound(widget.logicalDpiX() / 0.0254));
        image.setDotsPerMeterY(qRound(widget.logicalDpiY() / 0.0254));
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&image);
            painter.setPen(QColor::fromRgbF(1, 1, 1, 1));
            painter.setFont(font);
            for (const Cell& c : cells)
                painter.drawText(c.originX, c.originY, QString::fromLatin1(c.text->c_str()));
        }

        // White painted on nothing: red is the coverage, premultiplied.
        auto red = [](QRgb pixel) { return (unsigned char)qRed(pixel); };
        for (const Cell& c : cells) {
            const int right = std::min(c.x + c.width, image.width());
            const int bottom = std::min(c.y + c.height, image.height());
            // The bounds start inside out and close in on the lit pixels, with x1 and y1 one past
            // the last. Lit columns 12 to 20 give x0 = 12, x1 = 21 and a width of 9; a blank cell
            // leaves x1 below x0 and yields an empty entry.
            int x0 = right, x1 = c.x, y0 = bottom, y1 = c.y;
            for (int py = c.y; py < bottom; ++py) {
                const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(py));
                for (int px = c.x; px < right; ++px)
                    if (red(row[px]) != 0) {
                        x0 = std::min(x0, px), x1 = std::max(x1, px + 1);
                        y0 = std::min(y0, py), y1 = py + 1;
                    }
            }
            Painted p;
            if (x1 > x0) {
                p.left = x0 - c.originX;
                p.top = y0 - c.originY;
                p.width = x1 - x0;
                p.height = y1 - y0;
                p.coverage.resize(size_t(p.width) * size_t(p.height));
                for (int py = y0; py < y1; ++py) {
                    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(py));
                    unsigned char* out = &p.coverage[size_t(py - y0) * size_t(p.width)];
                    for (int px = x0; px < x1; ++px)
                        out[px - x0] = red(row[px]);
                }
            }
            Painted& kept = ofClass[*c.text];
            // Stored before placing, because grow walks the cache and must find this text there
            // too. The loop doubles the atlas until everything fits or the largest size is
            // reached; a text that still has no room stays unplaced.
            kept = std::move(p);
            if (!place(t, kept))
                while (t.size < LargestSize && !grow(t)) {
                }
        }
    }
}

void upload(ContextTexts& t)
{
    if (!t.dirty)
        return;
    // The caller's texture binding and unpack settings are saved here and restored at the end, so
    // an upload in the middle of a drawing leaves them as they were.
    glPushAttrib(GL_TEXTURE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    if (!t.texture)
        glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Opaque white outside, for drawing that shares the texture's state.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const GLfloat white[4] = {1, 1, 1, 1};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, white);
    // The intensity format puts the coverage into alpha as well as the colours. The whole atlas is
    // sent each time, even for a single new text.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_INTENSITY8, t.size, t.size, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                 t.texels.data());
    glPopClientAttrib();
    glPopAttrib();
    t.dirty = false;
}

} // namespace

void RgqInstallTextPatches()
{
    // The drawString passed along is the one in the text function table at the time of this call.
    RgGlSetTextPatchesFunction(RgqTextPatches, RgGlGetTextFunctions().drawString);
}

bool RgqTextPatches(const RgGlText* texts, int count, RgGlTextPatch* out)
{
    // Cleared before anything can fail, so a text skipped below simply stays undrawn.
    for (int i = 0; i < count; ++i)
        out[i] = RgGlTextPatch{false, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    RgqDrawingArea* area = dynamic_cast<RgqDrawingArea*>(RgDrawingArea::current());
    QGLWidget* widget = area ? dynamic_cast<QGLWidget*>(area->paintDevice()) : nullptr;
    if (!widget)
        return false;
    ContextTexts* t = textsOfCurrentContext();
    if (!t)
        return false;
    // Returns before the division by the atlas size, which may still be 0 if no text has been seen
    // in this context.
    if (count <= 0)
        return true;
    const int sizeClass = RgGlGetFontSize();

    std::unordered_map<std::string, Painted>& ofClass = t->painted[sizeClass];
    std::vector<std::string> missing;
    std::unordered_set<std::string> seen;
    for (int i = 0; i < count; ++i) {
        std::string text = texts[i].text ? texts[i].text : "";
        // A new text that occurs several times in the batch is painted only once.
        if (!ofClass.count(text) && seen.insert(text).second)
            missing.push_back(std::move(text));
    }
    if (!missing.empty()) {
        if (t->size == 0)
            grow(*t);
        paint(*t, sizeClass, missing, *widget);
    }
    upload(*t);

    // Where RgqDrawingArea::drawText paints.
    const int deviceHeight = widget->context()->device()->height();
    GLdouble modelView[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float inv = 1.0f / float(t->size);
    for (int i = 0; i < count; ++i) {
        double wx, wy;
        // A text outside the viewport or depth range gets no patch, and this is not a failure.
        if (!RgqTextWindowPoint(texts[i].x, texts[i].y, texts[i].z, modelView, projection, viewport,
                                wx, wy))
            continue;
        const Painted& p = ofClass[texts[i].text ? texts[i].text : ""];
        // One text without a place in the atlas makes the whole call return false.
        if (!p.placed)
            return false;
        if (p.width == 0)
            continue;
        // Rounded to whole pixels in Qt's downward y, then turned back to GL's upward y. With a
        // device height of 600, wy = 100 gives y = 500; a text with top -9 and height 12 then
        // spans 97 to 109.
        const int x = qRound(wx), y = qRound(deviceHeight - wy);
        RgGlTextPatch& patch = out[i];
        patch.drawn = true;
        patch.x0 = float(x + p.left);
        patch.x1 = patch.x0 + float(p.width);
        patch.y1 = float(deviceHeight - y - p.top);
        patch.y0 = patch.y1 - float(p.height);
        // Texels become fractions of the atlas: atlasX = 256 in an atlas of 512 gives s0 = 0.5.
        // The lower edge takes t0, since the atlas has its bottom row first.
        patch.s0 = float(p.atlasX) * inv;
        patch.s1 = float(p.atlasX + p.width) * inv;
        patch.t0 = float(p.atlasY) * inv;
        patch.t1 = float(p.atlasY + p.height) * inv;
        patch.texture = t->texture;
    }
    return true;
}
