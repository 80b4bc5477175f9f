/*
 * Supplies the shared behaviour of dialogs: buttons that lead into overridable steps, hooks around
 * showing, and a remembered window geometry. Button clicks arrive in private slots that call ok(),
 * apply() or cancel(); these ask the matching permission method before doing the work, so a
 * subclass can replace single steps. show(), open() and exec() set the geometry first, showEvent()
 * runs the hooks, and hideEvent() saves the geometry for the next show.
 */
#include "qt/widgets/RqDialog.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QHideEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "qt/widgets/RqText.h"

RqDialog::RqDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), firstShow_(true), buttonBox_(nullptr), contentArea_(nullptr)
{
}

RqDialog::~RqDialog() = default;

void RqDialog::applyAndClose()
{
    // A refused or failed apply leaves the dialog open.
    if (apply())
        cancel();
}

bool RqDialog::doApply()
{
    return true;
}

void RqDialog::doClose()
{
    // Hides without accept() or reject(), so no result code is set here.
    QWidget::hide();
}

void RqDialog::ok()
{
    if (canOk())
        applyAndClose();
}

bool RqDialog::apply()
{
    if (canApply())
        return doApply();
    return false;
}

void RqDialog::cancel()
{
    if (canCancel())
        doClose();
}

bool RqDialog::canOk()
{
    return true;
}

bool RqDialog::canApply()
{
    return true;
}

bool RqDialog::canCancel()
{
    return true;
}

void RqDialog::beforeShow() {}
void RqDialog::afterShow() {}

void RqDialog::setButtons(int kind)
{
    switch (kind) {
    case 1:
        addOkButton();
        break;
    case 2:
        addOkButton();
        addCancelButton();
        break;
    case 3:
        addCloseButton();
        break;
    case 4:
        addOkButton();
        addApplyButton();
        addCancelButton();
        break;
    default:
        break;
    }
}

void RqDialog::ensureButtonBox()
{
    if (buttonBox_)
        return;
    // This takes the dialog's one layout, so a subclass that installs its own must not add
    // standard buttons.
    QVBoxLayout* layout = new QVBoxLayout(this);
    contentArea_ = new QWidget;
    layout->addWidget(contentArea_, 1);
    buttonBox_ = new QDialogButtonBox;
    layout->addWidget(buttonBox_);
}

void RqDialog::addOkButton()
{
    ensureButtonBox();
    buttonBox_->addButton(QDialogButtonBox::Ok);
    // UniqueConnection keeps a second call from making one click run ok() twice.
    connect(buttonBox_, &QDialogButtonBox::accepted, this, &RqDialog::_okClicked,
            Qt::UniqueConnection);
}

void RqDialog::addCancelButton()
{
    ensureButtonBox();
    buttonBox_->addButton(QDialogButtonBox::Cancel);
    connect(buttonBox_, &QDialogButtonBox::rejected, this, &RqDialog::_cancelClicked,
            Qt::UniqueConnection);
}

void RqDialog::addCloseButton()
{
    ensureButtonBox();
    QPushButton* button = buttonBox_->addButton(QDialogButtonBox::Close);
    if (closeLabel_.length() > 0)
        button->setText(RqTranslate("RqDialog", closeLabel_));
    connect(buttonBox_, &QDialogButtonBox::rejected, this, &RqDialog::_closeClicked,
            Qt::UniqueConnection);
}

void RqDialog::addApplyButton()
{
    ensureButtonBox();
    buttonBox_->addButton(QDialogButtonBox::Apply);
    // The Apply role raises neither accepted nor rejected, so the general clicked signal is used
    // and _buttonClicked() filters it.
    connect(buttonBox_, &QDialogButtonBox::clicked, this, &RqDialog::_buttonClicked,
            Qt::UniqueConnection);
}

void RqDialog::_okClicked()
{
    ok();
}

void RqDialog::_buttonClicked(QAbstractButton* button)
{
    // Clicks on the other buttons of the box arrive here too; button() gives null when no Apply
    // button was added.
    if (button && button == buttonBox_->button(QDialogButtonBox::Apply))
        apply();
}

void RqDialog::_cancelClicked()
{
    cancel();
}

void RqDialog::_closeClicked()
{
    cancel();
}

void RqDialog::restoreOrCenterGeometry()
{
    if (firstShow_) {
        RqCenterOverParent(this);
        savedGeometry_ = saveGeometry();
        firstShow_ = false;
    } else {
        restoreGeometry(savedGeometry_);
    }
}

void RqDialog::show()
{
    restoreOrCenterGeometry();
    QWidget::show();
}

void RqDialog::open()
{
    restoreOrCenterGeometry();
    QDialog::open();
}

int RqDialog::exec()
{
    restoreOrCenterGeometry();
    return QDialog::exec();
}

void RqDialog::showEvent(QShowEvent* event)
{
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored, and must not run the hooks.
    if (!event->spontaneous())
        beforeShow();
    QDialog::showEvent(event);
    if (!event->spontaneous())
        afterShow();
}

void RqDialog::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous())
        savedGeometry_ = saveGeometry();
    QDialog::hideEvent(event);
}

void RqCenterOverParent(QWidget* widget)
{
    if (!widget)
        return;
    QWidget* parent = widget->parentWidget();
    if (!parent)
        return;
    QRect geometry = parent->geometry();
    QPoint position = parent->pos();
    // A child widget's pos() is relative to its own parent, while move() on a window takes screen
    // coordinates.
    if (QWidget* grandParent = parent->parentWidget())
        position = grandParent->mapToGlobal(position);
    // A parent at 100,100 sized 800 by 600 and a hint of 400 by 300 give x = 100 + 400 - 204 = 296
    // and y = 100 + 300 - 163 = 237.
    QSize hint = widget->sizeHint();
    // The size hint leaves out the window frame and title bar.
    int x = position.x() + geometry.width() / 2 - (hint.width() + 8) / 2;
    int y = position.y() + geometry.height() / 2 - (hint.height() + 27) / 2;
    widget->move(x, y);
}
