// A Qt GL view joined with a view configuration: the drawing window's
// callbacks become virtual hooks, so that a view only overrides them.
#ifndef RGQ_GLX_WIDGET_H
#define RGQ_GLX_WIDGET_H

#include "graphics/RgGLConfig.h"
#include "qt/viewer/RgqGLWidget.h"

class RgqGLXWidget : public RgqGLWidget, public virtual RgGLConfig
{
    Q_OBJECT

public:
    explicit RgqGLXWidget(QWidget* parent = nullptr);
    // Takes the configuration, back-face culling and clear colour, and also
    // routes the pointer's entry and exit to their hooks.
    RgqGLXWidget(QWidget* parent, const RgqGLXWidget& other);
    RgqGLXWidget& operator=(const RgqGLXWidget& other);

    virtual void draw() = 0;
    virtual void resized() = 0;
    virtual void initGL() = 0;
    virtual void input(QEvent* event) = 0;
    virtual void spareHook1();
    virtual void spareHook2();
    // The configuration's projection for the viewport.
    virtual void setupView();
    virtual void entered(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    virtual void left(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

private:
    void installHooks();
};

#endif
