/*
 * Recolours a checkable button whenever its toggled signal fires, and only then passes the new
 * state on as stateChanged.
 */
#include "qt/widgets/RqToolToggle.h"

#include <QPalette>

// checkedColour_ is computed from normalColour_, so the header has to declare normalColour_ first.
// darker(135) divides the brightness by 1.35.
RqToolToggle::RqToolToggle(QWidget* parent)
    : QToolButton(parent), normalColour_(palette().color(QPalette::Button)),
      checkedColour_(normalColour_.darker(135))
{
    setCheckable(true);
    connect(this, SIGNAL(toggled(bool)), this, SLOT(_toggled(bool)));
}

void RqToolToggle::_toggled(bool checked)
{
    applyColour(checked);
    emit stateChanged(checked);
}

void RqToolToggle::applyColour(bool checked)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Button, checked ? checkedColour_ : normalColour_);
    setPalette(palette);
    update();
}
