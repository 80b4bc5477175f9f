/*
 * Builds a colour picker out of an optional button or label and an optional GL swatch, and ties
 * both to one colour dialog. A click on the button, or on the swatch where there is no button,
 * leads to openDialog, which makes the dialog on first use and loads it with the current colour.
 * The dialog's answers come back through takeColour, which repaints the swatch and emits
 * valueChanged; setColor changes the same stored colour without a signal.
 */
#include "qt/viewer/RgqColorBtn.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "qt/viewer/RgqGLWidget.h"
#include "qt/widgets/RqColorDialog.h"
#include "qt/widgets/RqText.h"

RgqColorBtn::RgqColorBtn(int kind, const char* label, bool showSwatch, int spacing)
    : QWidget(nullptr), dialogMode(Modal), labelWidget_(nullptr), swatchFrame_(nullptr),
      armed_(false), swatch_(nullptr), dialog_(nullptr), swatchWidth_(50), colour_(0)
{
    QHBoxLayout* row = new QHBoxLayout(this);
    if (kind == PushButton) {
        QPushButton* button = new QPushButton(RqTranslate("RgqColorBtn", label));
        button->setAutoDefault(false);
        connect(button, SIGNAL(clicked()), this, SLOT(_btnClicked()));
        labelWidget_ = button;
    } else if (kind == Label) {
        labelWidget_ = new QLabel(RqTranslate("RgqColorBtn", label));
    }
    if (labelWidget_)
        row->addWidget(labelWidget_, 1);

    // With NoLabel the swatch is made even if showSwatch is false, since there would be nothing
    // else to click.
    if (kind == NoLabel || showSwatch) {
        if (labelWidget_)
            row->addSpacing(spacing);
        swatchFrame_ = new QFrame;
        swatchFrame_->setFrameShape(QFrame::Panel);
        swatchFrame_->setFrameShadow(QFrame::Raised);
        // The extra 4 leaves room for the 2-pixel margins on both sides: a swatch of 50 gets a
        // frame of 54.
        swatchFrame_->setFixedWidth(swatchWidth_ + 4);
        swatchFrame_->setContentsMargins(2, 2, 2, 2);
        QHBoxLayout* inFrame = new QHBoxLayout(swatchFrame_);
        inFrame->setContentsMargins(0, 0, 0, 0);
        swatch_ = new RgqGLWidget;
        // Must come before create, which copies this flag into the GL format.
        swatch_->glWindow()->doubleBuffer = true;
        swatch_->glWindow()->setClearColour(colour_);
        swatch_->create();
        swatch_->setFixedWidth(swatchWidth_);
        swatch_->setMinimumHeight(1);
        inFrame->addWidget(swatch_);
        row->addWidget(swatchFrame_);
        // A push button already opens the dialog by its clicked signal, so the swatch beside it
        // stays passive.
        if (kind != PushButton)
            swatch_->addInputListener(swatchInput, this);
    }
}

RgqColorBtn::~RgqColorBtn() = default;

void RgqColorBtn::swatchInput(RgqGLWidget*, void* data, QEvent* event)
{
    RgqColorBtn* self = static_cast<RgqColorBtn*>(data);
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return;
    // A click needs both halves: the press arms the swatch and sinks the frame, and a release
    // without that press is ignored.
    if (event->type() == QEvent::MouseButtonPress) {
        self->armed_ = true;
        self->swatchFrame_->setFrameShadow(QFrame::Sunken);
        self->swatchFrame_->repaint();
    } else if (self->armed_) {
        self->armed_ = false;
        self->swatchFrame_->setFrameShadow(QFrame::Raised);
        self->swatchFrame_->repaint();
        self->openDialog();
    }
}

void RgqColorBtn::setColor(uint64_t colour)
{
    // An open dialog is not updated here; it gets the new colour at the next openDialog.
    colour_ = colour;
    if (swatch_) {
        swatch_->glWindow()->setClearColour(colour);
        if (swatch_->isVisible())
            swatch_->glWindow()->scheduleRedraw();
    }
}

void RgqColorBtn::setDialogTitle(const char* title)
{
    dialogTitle_ = title;
    if (dialog_)
        dialog_->setWindowTitle(RqTranslate("RgqColorBtn", dialogTitle_));
}

bool RgqColorBtn::isDialogVisible() const
{
    return dialog_ && dialog_->isVisible();
}

void RgqColorBtn::hideDialog()
{
    if (dialog_)
        dialog_->hide();
}

void RgqColorBtn::openDialog()
{
    // dialogMode is read once, when the dialog is made, so it must be set before the first
    // openDialog; a later change has no effect.
    if (!dialog_) {
        dialog_ = new RqColorDialog(this);
        if (!dialogTitle_.isNull() && dialogTitle_.length() > 0)
            dialog_->setWindowTitle(RqTranslate("RgqColorBtn", dialogTitle_));
        if (dialogMode == Live) {
            dialog_->setOption(QColorDialog::NoButtons, true);
            dialog_->setModal(false);
            connect(dialog_, SIGNAL(currentCPackColorChanged(unsigned long)), this,
                    SLOT(_dlgCurrentCPackColorChanged(unsigned long)));
        } else if (dialogMode == Modal) {
            dialog_->setOption(QColorDialog::NoButtons, false);
            dialog_->setModal(true);
            connect(dialog_, SIGNAL(cPackColorSelected(unsigned long)), this,
                    SLOT(_dlgCPackColorSelected(unsigned long)));
        }
    }
    // Set on each opening, so that changes made by setColor in between show up. Should the dialog
    // signal this same colour back, takeColour drops it.
    dialog_->setCurrentCPackColor(static_cast<unsigned long>(colour_));
    dialog_->show();
}

void RgqColorBtn::_btnClicked()
{
    openDialog();
}

void RgqColorBtn::takeColour(unsigned long c)
{
    // An unchanged colour causes neither a repaint nor a valueChanged.
    if (c == colour_)
        return;
    colour_ = c;
    if (swatch_) {
        swatch_->glWindow()->setClearColour(c);
        swatch_->glWindow()->scheduleRedraw();
    }
    emit valueChanged(c);
}

void RgqColorBtn::_dlgCPackColorSelected(unsigned long c)
{
    takeColour(c);
}

void RgqColorBtn::_dlgCurrentCPackColorChanged(unsigned long c)
{
    takeColour(c);
}
