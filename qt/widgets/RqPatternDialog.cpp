/*
 * Builds a small dialog around a pattern field and turns the field and its check box into a
 * wildcard pattern. Apply is forwarded as applyClicked and leaves the dialog open, so the receiver
 * calls pattern() to read the result; Close rejects. Owners can add a row of their own or drop the
 * label after construction.
 */
#include "qt/widgets/RqPatternDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/RqText.h"

namespace {

const char* const context = "RqPatternDialog";

} // namespace

RqPatternDialog::RqPatternDialog(QWidget* parent)
    : RqDialog(parent), layout_(nullptr), row_(nullptr), label_(nullptr), patternEdit_(nullptr),
      applyButton_(nullptr), partialBox_(nullptr), extraRow_(nullptr)
{
    layout_ = new QVBoxLayout(this);
    layout_->setSpacing(2);

    row_ = new QHBoxLayout;
    label_ = new QLabel(RqTranslate(context, "Pattern:"));
    row_->addWidget(label_);
    patternEdit_ = new RqLineEdit;
    RqRememberBaseColour(patternEdit_);
    row_->addWidget(patternEdit_, 1);
    applyButton_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                   RqTranslate(context, "Apply"));
    applyButton_->setAutoDefault(true);
    applyButton_->setDefault(true);
    connect(applyButton_, SIGNAL(clicked()), this, SIGNAL(applyClicked()));
    row_->addWidget(applyButton_);
    layout_->addLayout(row_);

    partialBox_ = new QCheckBox(RqTranslate(context, "Allow Partial Matches"));
    partialBox_->setChecked(true);
    layout_->addWidget(partialBox_);

    QDialogButtonBox* buttons = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal);
    buttons->setContentsMargins(0, 0, 0, 0);
    connect(buttons, SIGNAL(rejected()), this, SLOT(reject()));
    layout_->addWidget(buttons);
}

RtStr RqPatternDialog::pattern() const
{
    RtStr text = RqLineEditText(patternEdit_);
    if (text.length() == 0)
        return RtStr("*");
    // With the box checked "abc" gives "*abc*"; unchecked, the text is returned as typed.
    if (partialBox_->isChecked())
        return RtStr("*") + text + "*";
    return text;
}

QHBoxLayout* RqPatternDialog::extraRow()
{
    if (!extraRow_) {
        extraRow_ = new QHBoxLayout;
        // The pattern row is item 0 and the check box item 1, so index 2 puts this row above
        // Close.
        layout_->insertLayout(2, extraRow_);
    }
    return extraRow_;
}

void RqPatternDialog::removeLabel()
{
    if (!label_)
        return;
    // Clearing the pointer after the delete makes a second call return at the check above.
    row_->removeWidget(label_);
    delete label_;
    label_ = nullptr;
}
