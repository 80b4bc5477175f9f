// XPM text with symbolic colours: the colour rewriting, the string split and
// Qt's image reader behind them, on arbitrary bytes (the text ends at the
// first NUL, as the resource reader cuts it).
#include <QByteArray>
#include <QImage>
#include <QPalette>

#include "fuzz/RtFuzzSupport.h"
#include "qt/widgets/RqLoadXpmResource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QMap<QString, QColor> table = [] {
        QMap<QString, QColor> t;
        t.insert(QStringLiteral("topShadow"), QColor(200, 200, 200));
        t.insert(QStringLiteral("bottomShadow"), QColor(80, 80, 80));
        t.insert(QStringLiteral("foreground"), QColor(0, 0, 0));
        return t;
    }();

    RtFuzzInput input(data, size);
    const QByteArray text(input.text());
    QByteArray out;
    if (!RqSubstituteXpmColours(text, table, &out))
        return 0;
    // Only colour values change: what comes before the first quote stays.
    const int quote = text.indexOf('"');
    RT_FUZZ_CHECK(quote >= 0 && out.left(quote + 1) == text.left(quote + 1));
    QImage image;
    if (RqXpmImage(RqXpmStrings(out), &image) && !image.isNull())
        RT_FUZZ_CHECK(image.width() > 0 && image.height() > 0);
    return 0;
}
