// Shows a text in a scrolled plain-text view with a Close button.
#ifndef RQ_SCROLLED_TEXT_DIALOG_H
#define RQ_SCROLLED_TEXT_DIALOG_H

#include "base/RtStr.h"
#include "qt/widgets/RqDialog.h"

class QPushButton;
class RqPlainTextEdit;

class RqScrolledTextDialog : public RqDialog
{
public:
    RqScrolledTextDialog(const char* title, int rows, int columns, bool fixedFont,
                         QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setText(const RtStr& text);
    // At the end; the cursor stays at the new end.
    void appendText(const RtStr& text);
    // Moves the cursor there (clamped to the text) and scrolls to it.
    void setCursorPosition(int position);
    RtStr text() const;
    void setEditable(bool editable);

    RqPlainTextEdit* textEdit() const { return text_; }
    QPushButton* closeButton() const { return closeButton_; }

private:
    RqPlainTextEdit* text_;
    QPushButton* closeButton_;
};

#endif
