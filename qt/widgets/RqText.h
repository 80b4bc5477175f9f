// Texts between the system's 8-bit strings and Qt.
#ifndef RQ_TEXT_H
#define RQ_TEXT_H

#include <QString>

#include "base/RtStr.h"

// The translation of text in context; untranslated text is taken as Latin-1,
// like every other text the system hands to Qt.
QString RqTranslate(const char* context, const char* text);
QString RqTranslate(const char* context, const RtStr& text);
QString RqFromText(const char* text);
QString RqFromText(const RtStr& text);
// Text read back from a widget; characters beyond Latin-1 become '?'.
RtStr RqToStr(const QString& text);

#endif
