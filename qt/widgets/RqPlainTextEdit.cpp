/*
 * Gives a plain-text edit a preferred size in characters and a background that tells whether it
 * can be edited. The base colour is saved at construction, before setReadOnlyLook can overwrite
 * it, so that switching back to editable can restore it.
 */
#include "qt/widgets/RqPlainTextEdit.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPalette>

RqPlainTextEdit::RqPlainTextEdit(int rows, int columns, bool fixedFont, QWidget* parent)
    : QPlainTextEdit(parent), rows_(rows), columns_(columns),
      normalBase_(palette().color(QPalette::Base))
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    if (fixedFont) {
        // No such family: the style hint makes the font database pick a
        // fixed-pitch one.
        QFont font(QStringLiteral("San Serif"));
        font.setItalic(false);
        font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
        setFont(font);
    }
}

QSize RqPlainTextEdit::sizeHint() const
{
    if (rows_ <= 0 || columns_ <= 0)
        return QPlainTextEdit::sizeHint();
    QFontMetrics metrics(font());
    QMargins margins = contentsMargins();
    // With an 8 pixel average width, 80 columns ask for 8 * 82 = 656 pixels plus the margins.
    int width = metrics.averageCharWidth() * (columns_ + 2) + margins.left() + margins.right();
    int height = metrics.lineSpacing() * rows_ + margins.top() + margins.bottom();
    return QSize(width, height);
}

void RqPlainTextEdit::setReadOnlyLook(QPlainTextEdit* edit, bool readOnly)
{
    if (!edit)
        return;
    edit->setReadOnly(readOnly);
    QColor colour;
    if (readOnly) {
        QWidget* parent = edit->parentWidget();
        colour = (parent ? parent->palette() : edit->palette()).color(QPalette::Window);
    } else if (RqPlainTextEdit* own = dynamic_cast<RqPlainTextEdit*>(edit)) {
        colour = own->normalBase_;
    } else {
        // A plain QPlainTextEdit has no saved colour, so the application's palette for its class
        // is asked.
        colour = QApplication::palette(edit).color(QPalette::Base);
    }
    // Changing a copy of the edit's own palette keeps its other colour roles.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, colour); // every colour group
    edit->setPalette(palette);
}
