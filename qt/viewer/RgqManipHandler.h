// Drives the manipulators of one Qt GL view: a left press starts a drag on
// the manipulator under the pointer, pointer motion reaches it at most once
// per event-loop turn (the newest position), and a release or any key ends
// it.
#ifndef RGQ_MANIP_HANDLER_H
#define RGQ_MANIP_HANDLER_H

#include <cstdint>

#include <QMouseEvent>
#include <QObject>

#include "graphics/RgManipHandler.h"

class QEvent;
class RgqGLWidget;
class RgqGLXWidget;
class RgqManipHandler;

class RgqManipHandlerIdleHelper : public QObject
{
    Q_OBJECT

public:
    explicit RgqManipHandlerIdleHelper(RgqManipHandler* owner);

    RgqManipHandler* handler;
    bool timerPending;

private slots:
    void _timerFired();
};

class RgqManipHandler : public RgManipHandler
{
public:
    RgqManipHandler();
    ~RgqManipHandler() override;

    // The attached view's deferred redraw.
    void requestRedraw() override;

    // One registration per view, however often it is attached.
    void attach(RgqGLXWidget* view);
    void detach();

    static void handleInput(RgqGLWidget* owner, void* handler, QEvent* event);
    // Bits 1, 2, 4: left, middle, right held (for a press, other than the
    // pressed one); 8 Alt, 16 Control, 32 Shift.
    static int buttonState(const QMouseEvent* event);
    // Window pixels from the lower-left corner of the attached view.
    void pixelPosition(const QMouseEvent* event, int* x, int* y) const;

    RgqManipHandlerIdleHelper idleHelper;
    RgqGLXWidget* widget;
    int32_t button;
    QMouseEvent lastMotion;

private:
    void unregister();
};

#endif
