/*
 * Converts strings by Latin-1 in both directions and looks up translations, falling back to
 * Latin-1 where none exists. A null text gives a null QString.
 */
#include "qt/widgets/RqText.h"

#include <QByteArray>
#include <QCoreApplication>

QString RqTranslate(const char* context, const char* text)
{
    if (!text)
        return QString();
    // Plain ASCII reads the same either way; a byte above 127 is where the two differ.
    QString translated = QCoreApplication::translate(context, text);
    // Without a translation Qt gives the source back read as UTF-8.
    if (translated == QString::fromUtf8(text))
        return QString::fromLatin1(text);
    return translated;
}

QString RqTranslate(const char* context, const RtStr& text)
{
    return RqTranslate(context, text.c_str());
}

QString RqFromText(const char* text)
{
    return QString::fromLatin1(text);
}

QString RqFromText(const RtStr& text)
{
    return QString::fromLatin1(text.c_str());
}

RtStr RqToStr(const QString& text)
{
    QByteArray bytes = text.toLatin1();
    return RtStr(bytes.constData(), bytes.size());
}
