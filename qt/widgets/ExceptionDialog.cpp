/*
 * Turns a chain of status records into a modal message box and settles what is left of the chain
 * afterwards. The constructor picks error or warning style from the newest record, and
 * updateText() rebuilds the text from the records each time the details box is toggled. The other
 * report functions all funnel into RqShowStatusChain(), which hands the dialog a private copy of
 * the chain.
 */
#include "qt/widgets/ExceptionDialog.h"

#include <cstdarg>
#include <cstdio>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

#include "qt/widgets/RqText.h"

namespace {

const char* const context = "ExceptionDialog";

} // namespace

ExceptionDialog::ExceptionDialog(QWidget* parent, RtStatusRecord* newest)
    : QDialog(parent), record_(newest), okButton_(nullptr), detailsBox_(nullptr),
      iconLabel_(nullptr), textView_(nullptr), hasDetails_(false)
{
    QGridLayout* layout = new QGridLayout(this);

    // A null record gives the warning style and an empty text.
    bool isError = record_ && record_->isError();
    iconLabel_ = new QLabel;
    setWindowTitle(RqTranslate(context, isError ? "Error" : "Warning"));
    iconLabel_->setPixmap(
        QMessageBox::standardIcon(isError ? QMessageBox::Critical : QMessageBox::Warning));
    iconLabel_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    layout->addWidget(iconLabel_, 0, 0, Qt::AlignTop);

    textView_ = new ExceptionTextView;
    textView_->setReadOnly(true);
    layout->addWidget(textView_, 0, 1);

    detailsBox_ = new QCheckBox(RqTranslate(context, "&Show details"));
    detailsBox_->setChecked(false);
    connect(detailsBox_, SIGNAL(toggled(bool)), this, SLOT(_showDetailsChanged(bool)));
    layout->addWidget(detailsBox_, 1, 1, Qt::AlignTop);
    // Details are offered only when the record right behind the newest error is an error too.
    // updateText() reads this flag, so it is set before that call.
    hasDetails_ = isError && record_->hasOlder() && record_->older()->isError();
    detailsBox_->setVisible(hasDetails_);

    okButton_ = new QPushButton(RqTranslate(context, "&OK"));
    connect(okButton_, SIGNAL(clicked()), this, SLOT(accept()));
    layout->addWidget(okButton_, 2, 0, 1, 2, Qt::AlignHCenter);
    okButton_->setFocus(Qt::OtherFocusReason);

    layout->setColumnStretch(1, 42);
    layout->setRowStretch(0, 42);
    updateText();
}

QTextEdit* ExceptionDialog::textView() const
{
    return textView_;
}

void ExceptionDialog::_showDetailsChanged(bool)
{
    updateText();
}

void ExceptionDialog::updateText()
{
    RtStr text("");
    if (record_ && record_->isError()) {
        text = record_->message();
        if (hasDetails_ && detailsBox_->isChecked()) {
            // The walk stops at the first record that is not an error: with errors C and B, then
            // warning W and error A, newest first, the details add only B.
            for (const RtStatusRecord* r = record_->older(); r && r->isError(); r = r->older())
                text = text + "\n  " + r->message();
        }
    } else if (record_) {
        for (const RtStatusRecord* r = record_; r; r = r->older()) {
            if (r != record_)
                text += "\n";
            text += r->message();
        }
    }
    // Escaped to HTML with white space kept, so angle brackets in a message show literally and the
    // two-space indent survives.
    textView_->setHtml(Qt::convertFromPlainText(RqTranslate(context, text), Qt::WhiteSpacePre));
}

void RqShowStatusChain(QWidget* parent, RtStatus& chain)
{
    if (!chain.hasRecords())
        return;
    // Copied before clearing: the dialog holds a bare pointer into the copy, so the copy is
    // deleted only after the inner scope has destroyed the dialog.
    RtStatus* copy = new RtStatus(chain);
    chain.clear();
    {
        ExceptionDialog dialog(parent, copy->newest());
        dialog.exec();
    }
    chain = *copy;
    delete copy;
}

void RqShowGlobalStatusChain(QWidget* parent)
{
    RqShowStatusChain(parent, RtGlobalStatus);
}

bool RqShowStatus(RtStatus& chain, QWidget* parent)
{
    if (!chain.hasRecords())
        return false;
    bool isError = chain.newestIsError();
    RqShowStatusChain(parent, chain);
    // RqShowStatusChain() has just put the records back, so they are dropped here.
    chain.clear();
    return isError;
}

bool RqShowGlobalStatus(QWidget* parent)
{
    return RqShowStatus(RtGlobalStatus, parent);
}

bool RqShowGlobalStatusWithContext(QWidget* parent, const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (RtGlobalStatus.newestIsError())
        RtAddGlobalError(RtStr(buffer));
    return RqShowGlobalStatus(parent);
}
