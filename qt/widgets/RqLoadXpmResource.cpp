/*
 * Loads an XPM image from a Qt resource, with its symbolic colour names replaced by colours of a
 * palette, and caches the resulting pixmap. The text is first rewritten so that each colour entry
 * holds a value Qt can read, then cut into its quoted strings, checked against its own header and
 * decoded. Each stage returns false to stop the next, and format errors are reported on stderr. A
 * cache hit skips all of this, palette included, so the cache key has to differ wherever the
 * colours should.
 */
#include "qt/widgets/RqLoadXpmResource.h"

#include <cstdint>
#include <cstdio>

#include <QChar>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QResource>

#include "base/RtReadTag.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"

namespace {

bool isSpace(char c)
{
    // Reads the byte as Latin-1, so the result does not depend on the C locale and 0xA0, the
    // no-break space, counts as white space.
    return QChar(QLatin1Char(c)).isSpace();
}

// Far above any image of the program.
const int64_t kMaxXpmPixels = int64_t(1) << 22;

void message(const char* text)
{
    std::fputs(text, stderr);
}

// Walks the text, copying everything it passes to the output.
class Rewriter
{
public:
    // Keeps a reference to the text, which must outlive the Rewriter and must not be the output
    // array.
    Rewriter(const QByteArray& text, QByteArray* out) : text_(text), out_(out), pos_(0) {}

    bool copyThroughQuote()
    {
        // Without a further quote neither the position nor the output changes.
        const int q = text_.indexOf('"', pos_);
        if (q < 0)
            return false;
        out_->append(text_.constData() + pos_, q + 1 - pos_);
        pos_ = q + 1;
        return true;
    }

    // Up to white space or a quote; empty when there is none.
    QByteArray token()
    {
        const int start = pos_;
        while (pos_ < text_.size() && !isSpace(text_[pos_]) && text_[pos_] != '"')
            ++pos_;
        // Unlike the other steps this one writes nothing: the caller passes the token, or a
        // replacement for it, to copy(). That is how a colour gets exchanged.
        return text_.mid(start, pos_ - start);
    }

    bool whiteSpace()
    {
        const int start = pos_;
        while (pos_ < text_.size() && isSpace(text_[pos_]))
            ++pos_;
        out_->append(text_.constData() + start, pos_ - start);
        return pos_ > start;
    }

    void copy(const QByteArray& s) { out_->append(s); }
    void copyRest() { out_->append(text_.constData() + pos_, text_.size() - pos_); }

private:
    const QByteArray& text_;
    QByteArray* out_;
    int pos_;
};

bool numeric(const QByteArray& token, int* value)
{
    bool ok = false;
    *value = token.toInt(&ok);
    return ok;
}

} // namespace

// The keys are the symbolic names an image may use, without any factor suffix; RqXpmColourValue()
// looks them up.
QMap<QString, QColor> RqXpmColourTable(const QPalette& palette)
{
    QMap<QString, QColor> table;
    table.insert(QStringLiteral("topShadow"), palette.color(QPalette::Light));
    table.insert(QStringLiteral("bottomShadow"), palette.color(QPalette::Dark));
    table.insert(QStringLiteral("foreground"), palette.color(QPalette::WindowText));
    return table;
}

// Real colour names win over the table, and a name found in neither is returned unchanged. A
// suffix "_x" with a number scales the table colour: for "topShadow_x0.5" the bar is at 9 and the
// factor is read from 11, so a table colour of #c86432 becomes #643219.
QString RqXpmColourValue(const QString& value, const QMap<QString, QColor>& table)
{
    if (value.startsWith(QLatin1Char('#')) ||
        value.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return value;
    QColor named;
    named.setNamedColor(value);
    if (named.isValid())
        return named.name();

    const int bar = value.indexOf(QLatin1Char('_'));
    const QString name = bar < 0 ? value : value.left(bar);
    float factor = 1;
    // "foreground_x" has nothing after the x and keeps factor 1. Text after the x that is no
    // number makes toFloat() return 0, which gives black.
    if (bar >= 0 && bar + 2 < value.size() && value[bar + 1] == QLatin1Char('x'))
        factor = value.mid(bar + 2).toFloat();
    const auto found = table.constFind(name);
    if (found == table.constEnd())
        return value;
    QColor colour = *found;
    if (factor != 1) {
        // qBound turns NaN into the lower bound.
        colour = QColor::fromRgbF(qBound(0.0, colour.redF() * factor, 1.0),
                                  qBound(0.0, colour.greenF() * factor, 1.0),
                                  qBound(0.0, colour.blueF() * factor, 1.0));
    }
    return colour.name();
}

bool RqSubstituteXpmColours(const QByteArray& text, const QMap<QString, QColor>& table,
                            QByteArray* out)
{
    // Clearing comes first, so after a failure the output holds only the part rewritten so far.
    out->clear();
    Rewriter r(text, out);
    if (!r.copyThroughQuote()) {
        message("Expecting '\"' character.\n");
        return false;
    }
    // Width and height are copied without a check that they are numbers; RqXpmImage() parses them
    // later.
    for (int i = 0; i < 2; ++i) {
        const QByteArray size = r.token();
        if (size.isEmpty()) {
            message("Expecting width.\n");
            return false;
        }
        r.copy(size);
        if (!r.whiteSpace()) {
            message("Expecting whitespace.\n");
            return false;
        }
    }
    int colours = 0;
    const QByteArray count = r.token();
    if (count.isEmpty()) {
        message("Expecting num colors.\n");
        return false;
    }
    // Zero or a negative count passes here and skips the colour loop; RqXpmImage() then refuses
    // the image.
    if (!numeric(count, &colours)) {
        message("Expecting numeric value for num colors.\n");
        return false;
    }
    r.copy(count);
    if (!r.whiteSpace()) {
        message("Expecting whitespace.\n");
        return false;
    }
    // Checked only for being a number; the colour loop does not use it to measure symbols.
    int charsPerPixel = 0;
    const QByteArray width = r.token();
    if (width.isEmpty()) {
        message("Expecting color width.\n");
        return false;
    }
    if (!numeric(width, &charsPerPixel)) {
        message("Expecting numeric value for color width.\n");
        return false;
    }
    r.copy(width);
    if (!r.copyThroughQuote()) {
        message("Expecting '\"' character.\n");
        return false;
    }

    for (int i = 0; i < colours; ++i) {
        if (!r.copyThroughQuote()) {
            message("Expecting '\"' character.\n");
            return false;
        }
        // The symbol ends at white space, so one that begins with a blank gives an empty token and
        // is refused.
        const QByteArray symbol = r.token();
        if (symbol.isEmpty()) {
            message("Expecting color symbol.\n");
            return false;
        }
        r.copy(symbol);
        if (!r.whiteSpace()) {
            message("Expecting whitespace.\n");
            return false;
        }
        const QByteArray key = r.token();
        if (key.isEmpty()) {
            message("Expecting color key.\n");
            return false;
        }
        // The colour key has to come first on the line; an entry starting with another key fails
        // the whole image.
        if (key != "c") {
            std::fprintf(stderr, "Unsupported color key \"%s\".\n", key.constData());
            return false;
        }
        r.copy(key);
        if (!r.whiteSpace()) {
            message("Expecting whitespace.\n");
            return false;
        }
        const QByteArray colour = r.token();
        if (colour.isEmpty()) {
            message("Expecting color.\n");
            return false;
        }
        // The replacement may differ in length from the original. Whatever follows it up to the
        // closing quote is copied as it is, so a further key on the line is not looked up.
        r.copy(RqXpmColourValue(QString::fromLatin1(colour), table).toLatin1());
        if (!r.copyThroughQuote()) {
            message("Expecting '\"' character.\n");
            return false;
        }
    }
    // What remains, the pixel rows included, needs no change.
    r.copyRest();
    return true;
}

std::vector<QByteArray> RqXpmStrings(const QByteArray& text)
{
    std::vector<QByteArray> strings;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray& line : lines) {
        const QByteArray trimmed = line.trimmed();
        // Takes one string per line, and only where the quote is the first character after white
        // space; comments and the array declaration drop out this way.
        if (!trimmed.startsWith('"'))
            continue;
        RtStr rest(trimmed.constData(), trimmed.size());
        RtStr value;
        RtStatus discard;
        // A string that fails to parse is left out silently; the count check in RqXpmImage()
        // catches an image left short by it.
        if (RtParseQuotedString(rest, value, &discard))
            strings.emplace_back(value.c_str(), int(value.length()));
    }
    return strings;
}

bool RqXpmImage(const std::vector<QByteArray>& strings, QImage* out)
{
    // Qt's reader takes as many strings as the header names without
    // counting them, and would allocate what any header asks for.
    int width = 0, height = 0, colours = 0, charsPerPixel = 0;
    if (strings.empty() ||
        std::sscanf(strings[0].constData(), "%d %d %d %d", &width, &height, &colours,
                    &charsPerPixel) != 4) {
        message("Expecting width.\n");
        return false;
    }
    // The 64-bit arithmetic keeps large header values from overflowing. A header of "16 16 3 1"
    // needs 1 + 3 + 16 = 20 strings, and 2048 by 2048 is exactly the largest square allowed.
    if (width <= 0 || height <= 0 || colours <= 0 ||
        int64_t(width) * height > kMaxXpmPixels ||
        int64_t(strings.size()) < 1 + int64_t(colours) + height) {
        message("XPM image too large or incomplete.\n");
        return false;
    }
    std::vector<const char*> lines;
    lines.reserve(strings.size() + 1);
    // These pointers borrow from strings, which must stay unchanged until the QImage is built.
    for (const QByteArray& s : strings)
        lines.push_back(s.constData());
    lines.push_back(nullptr);
    *out = QImage(lines.data());
    return true;
}

bool RqLoadXpmResource(QPixmap* out, const QString& resourcePath, const QString& cacheKey,
                       const QPalette& palette)
{
    QPixmap cached;
    if (QPixmapCache::find(cacheKey, &cached)) {
        *out = cached;
        return true;
    }
    const QMap<QString, QColor> table = RqXpmColourTable(palette);

    QResource resource(resourcePath);
    QByteArray bytes;
    if (resource.isValid() && resource.data()) {
        const char* data = reinterpret_cast<const char*>(resource.data());
        // Compressed resource data starts with the length prefix that qUncompress() expects, so it
        // can be passed on whole.
        if (resource.compressionAlgorithm() == QResource::ZlibCompression)
            bytes = qUncompress(reinterpret_cast<const uchar*>(data), int(resource.size()));
        else
            bytes = QByteArray(data, int(resource.size()));
    }
    // The text ends at the first NUL. An invalid path leaves the bytes empty, and the rewriting
    // below then fails for want of a quote.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);

    QByteArray rewritten;
    if (!RqSubstituteXpmColours(bytes, table, &rewritten))
        return false;
    QImage image;
    if (!RqXpmImage(RqXpmStrings(rewritten), &image))
        return false;
    const QPixmap pixmap = QPixmap::fromImage(image);
    // Only a finished pixmap is cached, so a failed load is tried again on the next call, and out
    // is left untouched by it.
    QPixmapCache::insert(cacheKey, pixmap);
    *out = pixmap;
    return true;
}
