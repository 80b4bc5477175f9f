/*
 * Shows a block of text in an RqPlainTextEdit above a centred Close button, which accepts the
 * dialog. Text goes in through the translation lookup and comes back out as Latin-1, so text() can
 * differ from what was set.
 */
#include "qt/widgets/RqScrolledTextDialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "qt/widgets/RqPlainTextEdit.h"
#include "qt/widgets/RqText.h"

namespace {

const char* const context = "RqScrolledTextDialog";

} // namespace

RqScrolledTextDialog::RqScrolledTextDialog(const char* title, int rows, int columns,
                                           bool fixedFont, QWidget* parent, Qt::WindowFlags flags)
    : RqDialog(parent, flags), text_(nullptr), closeButton_(nullptr)
{
    if (title)
        setWindowTitle(RqFromText(title));
    QVBoxLayout* layout = new QVBoxLayout(this);
    text_ = new RqPlainTextEdit(rows, columns, fixedFont);
    layout->addWidget(text_, 1);
    QHBoxLayout* row = new QHBoxLayout;
    closeButton_ = new QPushButton(RqTranslate(context, "Close"));
    connect(closeButton_, SIGNAL(clicked()), this, SLOT(accept()));
    row->addStretch();
    row->addWidget(closeButton_);
    row->addStretch();
    layout->addLayout(row);
}

void RqScrolledTextDialog::setText(const RtStr& text)
{
    text_->setPlainText(RqTranslate(context, text));
}

void RqScrolledTextDialog::appendText(const RtStr& text)
{
    // insertPlainText works at the cursor and replaces a selection, so the cursor first goes to
    // the end, which also drops any selection.
    text_->moveCursor(QTextCursor::End);
    text_->insertPlainText(RqTranslate(context, text));
    text_->moveCursor(QTextCursor::End);
}

void RqScrolledTextDialog::setCursorPosition(int position)
{
    // The count includes the document's closing paragraph separator: "abc" counts 4, so the last
    // valid position is 3, and an empty text gives 0.
    int last = text_->document()->characterCount() - 1;
    if (position > last)
        position = last;
    if (position < 0)
        position = 0;
    // textCursor returns a copy; the move takes effect with setTextCursor.
    QTextCursor cursor = text_->textCursor();
    cursor.setPosition(position);
    text_->setTextCursor(cursor);
    text_->ensureCursorVisible();
}

RtStr RqScrolledTextDialog::text() const
{
    return RqToStr(text_->document()->toPlainText());
}

void RqScrolledTextDialog::setEditable(bool editable)
{
    RqPlainTextEdit::setReadOnlyLook(text_, !editable);
}
