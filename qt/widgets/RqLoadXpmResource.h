// XPM images among the compiled-in resources whose colours name palette
// roles ("topShadow_x0.80", "bottomShadow", "foreground"), so that they
// follow the widget's palette.
#ifndef RQ_LOAD_XPM_RESOURCE_H
#define RQ_LOAD_XPM_RESOURCE_H

#include <vector>

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QString>

class QImage;
class QPalette;
class QPixmap;

// The symbolic names and their colours in the palette's current group.
QMap<QString, QColor> RqXpmColourTable(const QPalette& palette);

// One colour value of a colour line: "#..." and "none" stay, Qt's colour
// names become #rrggbb, a table name with an optional "_x<factor>" the
// scaled table colour; anything else stays.
QString RqXpmColourValue(const QString& value, const QMap<QString, QColor>& table);

// Rewrites the colour values of an XPM text. False after a message on
// standard error.
bool RqSubstituteXpmColours(const QByteArray& text, const QMap<QString, QColor>& table,
                            QByteArray* out);

// The first quoted string of every line that starts with a quote.
std::vector<QByteArray> RqXpmStrings(const QByteArray& text);

// Qt's XPM image of the strings; false after a message when they are fewer
// than the header names or the image is implausibly large.
bool RqXpmImage(const std::vector<QByteArray>& strings, QImage* out);

// True with out set when the cache holds cacheKey or the image was built
// (and cached); false after a message, out untouched.
bool RqLoadXpmResource(QPixmap* out, const QString& resourcePath, const QString& cacheKey,
                       const QPalette& palette);

#endif
