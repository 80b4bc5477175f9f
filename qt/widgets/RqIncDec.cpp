/*
 * Turns clicks on two arrow buttons into calls to the owner's callbacks. Both arrows pass this
 * widget and the shared user data, and differ in the last argument: 0 for up, 1 for down. An arrow
 * without a callback does nothing.
 */
#include "qt/widgets/RqIncDec.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

QToolButton* makeArrow(QWidget* parent, Qt::ArrowType type)
{
    QToolButton* button = new QToolButton(parent);
    button->setArrowType(type);
    // A held arrow keeps emitting clicked(), so the callback runs repeatedly until release.
    button->setAutoRepeat(true);
    button->setAutoRepeatInterval(RqIncDec::RepeatIntervalMs);
    return button;
}

} // namespace

RqIncDec::RqIncDec(const RtStr& text, QWidget* parent)
    : QWidget(parent), RuIncDec(text), upButton_(makeArrow(this, Qt::UpArrow)),
      downButton_(makeArrow(this, Qt::DownArrow)),
      label_(new QLabel(QString::fromLatin1(text.isNull() ? "" : text.c_str()), this))
{
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->addWidget(upButton_);
    layout->addWidget(downButton_);
    layout->addWidget(label_);
    connect(upButton_, SIGNAL(clicked()), this, SLOT(_upClicked()));
    connect(downButton_, SIGNAL(clicked()), this, SLOT(_downClicked()));
}

void RqIncDec::setCallbacks(Callbacks::Function up, Callbacks::Function down, void* data)
{
    // Replaces both callbacks and their data together; a null function turns its arrow off.
    increment = up;
    decrement = down;
    Callbacks::userData = data;
}

void RqIncDec::_upClicked()
{
    if (increment)
        increment(this, Callbacks::userData, 0);
}

void RqIncDec::_downClicked()
{
    if (decrement)
        decrement(this, Callbacks::userData, 1);
}
