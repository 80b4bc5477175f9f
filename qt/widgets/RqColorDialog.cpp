/*
 * Translates between QColor and packed integers around the stock colour dialog: its colour signals
 * are repeated with packed values, and show(), open() and exec() each place the window before
 * handing over to the base class.
 */
#include "qt/widgets/RqColorDialog.h"

#include "base/RtColor.h"
#include "qt/widgets/RqDialog.h"

unsigned long RqPackColour(const QColor& colour)
{
    // The step through unsigned int keeps a set top bit from being sign-extended where unsigned
    // long has 64 bits.
    return static_cast<unsigned long>(static_cast<unsigned int>(
        RtPackColor(float(colour.redF()), float(colour.greenF()), float(colour.blueF()))));
}

RqColorDialog::RqColorDialog(QWidget* parent) : QColorDialog(parent), firstShow_(true)
{
    init();
}

void RqColorDialog::init()
{
    setOption(QColorDialog::DontUseNativeDialog, true);
    connect(this, SIGNAL(colorSelected(const QColor&)), this, SLOT(_colorSelected(const QColor&)));
    connect(this, SIGNAL(currentColorChanged(const QColor&)), this,
            SLOT(_currentColorChanged(const QColor&)));
}

void RqColorDialog::_colorSelected(const QColor& colour)
{
    emit cPackColorSelected(RqPackColour(colour));
}

void RqColorDialog::_currentColorChanged(const QColor& colour)
{
    emit currentCPackColorChanged(RqPackColour(colour));
}

void RqColorDialog::setCurrentCPackColor(unsigned long packed)
{
    // For example 0x804020 gives red 32, green 64 and blue 128; higher bits are ignored and the
    // colour is opaque.
    setCurrentColor(QColor(int(packed & 0xff), int((packed >> 8) & 0xff),
                           int((packed >> 16) & 0xff), 255));
}

unsigned long RqColorDialog::currentCPackColor() const
{
    return RqPackColour(currentColor());
}

void RqColorDialog::placeOnFirstShow()
{
    if (!firstShow_)
        return;
    RqCenterOverParent(this);
    // Later shows leave the position alone, so a dialog the user has moved stays put.
    firstShow_ = false;
}

void RqColorDialog::show()
{
    placeOnFirstShow();
    QColorDialog::show();
}

void RqColorDialog::open()
{
    placeOnFirstShow();
    QColorDialog::open();
}

int RqColorDialog::exec()
{
    placeOnFirstShow();
    return QColorDialog::exec();
}
