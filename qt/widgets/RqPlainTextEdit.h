// A plain-text view sized in rows and columns of its font.
#ifndef RQ_PLAIN_TEXT_EDIT_H
#define RQ_PLAIN_TEXT_EDIT_H

#include <QColor>
#include <QPlainTextEdit>

class RqPlainTextEdit : public QPlainTextEdit
{
public:
    // Rows or columns of 0 keep the scroll area's own size hint.
    RqPlainTextEdit(int rows, int columns, bool fixedFont, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    QColor normalBase() const { return normalBase_; }

    // A read-only text takes its parent's window colour as background; an
    // editable one its base colour from construction (or the style's).
    static void setReadOnlyLook(QPlainTextEdit* edit, bool readOnly);

private:
    int rows_;
    int columns_;
    QColor normalBase_;
};

#endif
