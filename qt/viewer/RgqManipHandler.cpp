/*
 * Passes one view's Qt input on to the press, motion and release events of the manipulator base
 * class. attach registers handleInput as a listener with this handler as its data, and detach or
 * the destructor removes it again. Presses and releases are handled at once, while a move is only
 * stored and a zero-delay timer delivers the newest one through the idle helper. The widget
 * pointer is shared by all these paths, and null means that there is nothing to serve.
 */
#include "qt/viewer/RgqManipHandler.h"

#include <QKeyEvent>
#include <QTimer>

#include "qt/viewer/RgqGLXWidget.h"

RgqManipHandlerIdleHelper::RgqManipHandlerIdleHelper(RgqManipHandler* owner)
    : handler(owner), timerPending(false)
{
}

void RgqManipHandlerIdleHelper::_timerFired()
{
    // The view may have been detached between the move and this timer, in which case the stored
    // motion is dropped.
    if (handler->widget) {
        int x, y;
        handler->pixelPosition(&handler->lastMotion, &x, &y);
        handler->motionEvent(handler->widget->glWindow(), x, y);
    }
    timerPending = false;
}

RgqManipHandler::RgqManipHandler()
    : idleHelper(this), widget(nullptr), button(Qt::LeftButton),
      lastMotion(QEvent::None, QPointF(0, 0), Qt::NoButton, Qt::NoButton, Qt::NoModifier)
{
}

RgqManipHandler::~RgqManipHandler()
{
    // This reads the listener list of the attached view, so a view that is destroyed first must be
    // detached before it goes.
    unregister();
}

void RgqManipHandler::requestRedraw()
{
    if (widget)
        widget->glWindow()->scheduleRedraw();
}

void RgqManipHandler::attach(RgqGLXWidget* view)
{
    // Moving to another view, or to null, first takes the registration off the old one. Attaching
    // the same view again skips this, and the scan below finds the existing entry.
    if (widget && widget != view)
        detach();
    widget = view;
    if (!view)
        return;
    for (int i = 0; i < view->inputListeners.count; ++i) {
        const RgqGLWidget::Listener* l = *view->inputListeners.at(i);
        if (l->function == handleInput && l->data == this)
            return;
    }
    view->addInputListener(handleInput, this);
}

void RgqManipHandler::detach()
{
    // The registration goes too: the view may outlive this handler.
    unregister();
    widget = nullptr;
}

void RgqManipHandler::unregister()
{
    if (!widget)
        return;
    RtList<RgqGLWidget::Listener*>& list = widget->inputListeners;
    // Runs from the back so that a removal does not shift entries still to be visited. The list
    // holds pointers: removeAt hands back the slot, which is freed here along with the listener it
    // pointed to.
    for (int i = list.count - 1; i >= 0; --i) {
        RgqGLWidget::Listener* l = *list.at(i);
        if (l->function == handleInput && l->data == this) {
            delete static_cast<RgqGLWidget::Listener**>(list.removeAt(i));
            delete l;
        }
    }
}

int RgqManipHandler::buttonState(const QMouseEvent* event)
{
    Qt::MouseButtons held = event->buttons();
    // Qt already counts the pressed button as held during its own press event, so it is taken out.
    // A left press with the right button and Shift down gives 4 + 32 = 36.
    if (event->type() == QEvent::MouseButtonPress)
        held &= ~event->button();
    int state = 0;
    if (held & Qt::LeftButton)
        state |= 1;
    if (held & Qt::MiddleButton)
        state |= 2;
    if (held & Qt::RightButton)
        state |= 4;
    const Qt::KeyboardModifiers m = event->modifiers();
    if (m & Qt::AltModifier)
        state |= 8;
    if (m & Qt::ControlModifier)
        state |= 16;
    if (m & Qt::ShiftModifier)
        state |= 32;
    return state;
}

// Qt measures y downwards from the top, so it is subtracted from the window height: y = 10 in a
// window 600 high gives 590. Without a view the height counts as 0.
void RgqManipHandler::pixelPosition(const QMouseEvent* event, int* x, int* y) const
{
    *x = qRound(event->localPos().x());
    *y = (widget ? widget->glWindow()->height : 0) - qRound(event->localPos().y());
}

void RgqManipHandler::handleInput(RgqGLWidget*, void* data, QEvent* event)
{
    RgqManipHandler* self = static_cast<RgqManipHandler*>(data);
    if (!self->widget)
        return;
    RgDrawingArea* area = self->widget->glWindow();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QMouseEvent* mouse = static_cast<const QMouseEvent*>(event);
        // A press with Alt held never starts a drag, whichever button it is.
        if (int(mouse->button()) != self->button || (mouse->modifiers() & Qt::AltModifier))
            return;
        // The press handler runs between beginGL and endGL, so the return above must stay ahead of
        // beginGL to keep the two paired.
        area->beginGL();
        int x, y;
        self->pixelPosition(mouse, &x, &y);
        self->buttonPressEvent(area, x, y, buttonState(mouse));
        area->endGL();
        return;
    }
    case QEvent::MouseButtonRelease:
        if (int(static_cast<const QMouseEvent*>(event)->button()) != self->button)
            return;
        self->buttonReleaseEvent(area);
        return;
    case QEvent::KeyPress:
        self->buttonReleaseEvent(area);
        return;
    case QEvent::MouseMove:
        // The event is copied because Qt's own object does not outlive its delivery, while the
        // timer reads it later.
        self->lastMotion = *static_cast<const QMouseEvent*>(event);
        // One timer serves all moves until it fires: three moves in a row overwrite lastMotion
        // twice and lead to one motionEvent, at the third position.
        if (!self->idleHelper.timerPending) {
            QTimer::singleShot(0, &self->idleHelper, SLOT(_timerFired()));
            self->idleHelper.timerPending = true;
        }
        return;
    default:
        return;
    }
}
