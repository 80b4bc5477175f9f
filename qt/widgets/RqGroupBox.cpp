/*
 * Builds group boxes and icon buttons and paints a dashed frame. The three box overloads differ
 * only in the layout they create; a shared helper nests it in a holder widget inside the box.
 * Callers add their widgets to the layout handed back through inner and must place the returned
 * box, which has no parent, under an owner.
 */
#include "qt/widgets/RqGroupBox.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "qt/widgets/RqText.h"

namespace {

QGroupBox* groupBox(QBoxLayout* inner, const RtStr& title)
{
    QGroupBox* box = title.isNull() ? new QGroupBox : new QGroupBox(RqFromText(title));
    QVBoxLayout* outer = new QVBoxLayout(box);
    outer->setSpacing(0);
    outer->setContentsMargins(2, 0, 2, 0);
    QWidget* holder = new QWidget;
    holder->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);
    // The holder takes ownership of the inner layout, so a caller may pass a null inner pointer
    // without leaking it.
    holder->setLayout(inner);
    outer->addWidget(holder);
    return box;
}

} // namespace

QGroupBox* RqGroupBox(QBoxLayout** inner, const RtStr& title, bool vertical)
{
    QBoxLayout* layout = nullptr;
    if (vertical)
        layout = new QVBoxLayout;
    else
        layout = new QHBoxLayout;
    QGroupBox* box = groupBox(layout, title);
    if (inner)
        *inner = layout;
    return box;
}

QGroupBox* RqGroupBox(QVBoxLayout** inner, const RtStr& title)
{
    QVBoxLayout* layout = new QVBoxLayout;
    QGroupBox* box = groupBox(layout, title);
    if (inner)
        *inner = layout;
    return box;
}

QGroupBox* RqGroupBox(QHBoxLayout** inner, const RtStr& title)
{
    QHBoxLayout* layout = new QHBoxLayout;
    QGroupBox* box = groupBox(layout, title);
    if (inner)
        *inner = layout;
    return box;
}

QPushButton* RqCreateIconButton(bool checkable, const char* const* normalXpm,
                                const char* const* disabledXpm)
{
    QPushButton* button = new QPushButton;
    button->setContentsMargins(0, 0, 0, 0);
    button->setCheckable(checkable);
    QIcon icon;
    if (normalXpm)
        icon.addPixmap(QPixmap(normalXpm), QIcon::Normal, QIcon::Off);
    if (disabledXpm)
        icon.addPixmap(QPixmap(disabledXpm), QIcon::Disabled, QIcon::Off);
    button->setIcon(icon);
    const QList<QSize> sizes = icon.availableSizes();
    for (const QSize& size : sizes) {
        // Takes the first image at least as wide as the button's current icon size. With a current
        // width of 16, a 20x20 image sets 20x20, while a 12-pixel one leaves the size alone.
        if (size.width() >= button->iconSize().width()) {
            button->setIconSize(size);
            break;
        }
    }
    return button;
}

void RqDrawDashedFrame(QWidget* widget, int inset)
{
    if (!widget)
        return;
    QPainter painter(widget);
    QPen pen(widget->palette().color(QPalette::ButtonText));
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    int left = inset;
    int top = inset;
    // The last pixel column is width - 1: a width of 100 with inset 2 draws from 2 to 97, leaving
    // two pixels free on both sides.
    int right = widget->width() - 1 - inset;
    int bottom = widget->height() - 1 - inset;
    painter.drawLine(left, top, right, top);
    painter.drawLine(right, top, right, bottom);
    painter.drawLine(right, bottom, left, bottom);
    painter.drawLine(left, bottom, left, top);
}
