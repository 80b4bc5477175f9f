/*
 * Runs a dialog with one text field and hands out the trimmed text when OK is accepted. Showing
 * it, modeless or through exec, first focuses and selects the field and places the window. OK then
 * asks the optional handler, and on its consent closes the dialog before emitting valueAccepted.
 */
#include "qt/widgets/RqStrDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/RqText.h"

namespace {

const char* const context = "RqStrDialog";

} // namespace

RqStrDialog::RqStrDialog(QWidget* parent, const char* value, const char* title, const char* label,
                         const char* message)
    : RqDialog(parent), field_(nullptr), verifyHandler_(nullptr)
{
    if (title)
        setWindowTitle(RqFromText(title));
    QVBoxLayout* layout = new QVBoxLayout(this);
    // Ties the dialog's size limits to those of its contents.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    if (message)
        layout->addWidget(new QLabel(RqTranslate(context, message)));

    QHBoxLayout* row = new QHBoxLayout;
    row->addWidget(new QLabel(RqTranslate(context, label ? label : "Value:")));
    field_ = new RqLineEdit;
    RqRememberBaseColour(field_);
    if (value)
        field_->setText(RqFromText(value));
    row->addWidget(field_);
    layout->addLayout(row);

    QDialogButtonBox* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, SIGNAL(accepted()), this, SLOT(_okClicked()));
    connect(buttons, SIGNAL(rejected()), this, SLOT(reject()));
    layout->addWidget(buttons);
}

RqStrDialog::~RqStrDialog()
{
    delete verifyHandler_;
}

void RqStrDialog::setColumns(int n)
{
    RqSetFieldColumns(field_, n);
}

void RqStrDialog::setValue(const RtStr& value)
{
    field_->setText(RqFromText(value));
    field_->selectAll();
}

RtStr RqStrDialog::value() const
{
    RtStr text = RqLineEditText(field_);
    text.trimLeft();
    text.trimRight();
    return text;
}

void RqStrDialog::setVerifyHandler(RtVerifyHandler<RqStrDialog>* handler)
{
    // Without this test, setting the same handler again would delete the one being kept.
    if (handler == verifyHandler_)
        return;
    delete verifyHandler_;
    verifyHandler_ = handler;
}

void RqStrDialog::focusField()
{
    field_->setFocus(Qt::OtherFocusReason);
    field_->selectAll();
}

void RqStrDialog::show()
{
    // QWidget::show is not virtual, so a call through a QWidget pointer skips these two steps.
    focusField();
    restoreOrCenterGeometry();
    QWidget::show();
}

int RqStrDialog::exec()
{
    focusField();
    restoreOrCenterGeometry();
    return QDialog::exec();
}

void RqStrDialog::_okClicked()
{
    // Read before the handler runs, so a change it makes to the field is not in the emitted text.
    RtStr text = value();
    if (verifyHandler_ && !verifyHandler_->verify(this))
        return;
    QDialog::accept();
    emit valueAccepted(text);
}
