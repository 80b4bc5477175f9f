/*
 * Connects the drawing window's plain function callbacks to the virtual hooks of a view. Each
 * trampoline turns the owner it receives back into the view and calls one virtual method, so
 * control passes from the base widget through a function pointer into the derived class. Both
 * constructors install the draw, resize, init, view setup and input callbacks; the copying one
 * adds the pointer crossings.
 */
#include "qt/viewer/RgqGLXWidget.h"

namespace {

RgqGLXWidget* viewOf(RgqGLWidget* owner)
{
    // Unchecked cast: it holds because installHooks puts these functions only on a view's own
    // window and input hook.
    return static_cast<RgqGLXWidget*>(owner);
}

void drawTrampoline(RgqGLWidget* owner, void*)
{
    viewOf(owner)->draw();
}

void resizeTrampoline(RgqGLWidget* owner, void*)
{
    viewOf(owner)->resized();
}

void initTrampoline(RgqGLWidget* owner, void*)
{
    viewOf(owner)->initGL();
}

void setupViewTrampoline(RgqGLWidget* owner, void*)
{
    viewOf(owner)->setupView();
}

void inputTrampoline(RgqGLWidget* owner, void*, QEvent* event)
{
    viewOf(owner)->input(event);
}

void enterTrampoline(RgqGLWidget* owner, void*, Qt::MouseButtons buttons,
                     Qt::KeyboardModifiers modifiers)
{
    viewOf(owner)->entered(buttons, modifiers);
}

void leaveTrampoline(RgqGLWidget* owner, void*, Qt::MouseButtons buttons,
                     Qt::KeyboardModifiers modifiers)
{
    viewOf(owner)->left(buttons, modifiers);
}

} // namespace

RgqGLXWidget::RgqGLXWidget(QWidget* parent) : RgqGLWidget(parent)
{
    installHooks();
}

RgqGLXWidget::RgqGLXWidget(QWidget* parent, const RgqGLXWidget& other)
    : RgqGLWidget(parent)
{
    // In the body: the most derived class constructs the virtual base.
    RgGLConfig::operator=(other);
    window.backFaceCulling = other.window.backFaceCulling;
    window.clearColour = other.window.clearColour;
    installHooks();
    enterHook = enterTrampoline;
    leaveHook = leaveTrampoline;
}

RgqGLXWidget& RgqGLXWidget::operator=(const RgqGLXWidget& other)
{
    // Hooks and user data are not copied, since they must keep pointing at this view and not at
    // the other one.
    if (this != &other) {
        RgGLConfig::operator=(other);
        window.backFaceCulling = other.window.backFaceCulling;
        window.clearColour = other.window.clearColour;
    }
    return *this;
}

void RgqGLXWidget::installHooks()
{
    // draw, resized, initGL and input are pure virtual here, so none of these callbacks may fire
    // before the derived constructor has run.
    userData = this;
    window.setDrawHook(drawTrampoline, this);
    window.setResizeHook(resizeTrampoline);
    window.setGinitHook(initTrampoline, this);
    window.setSetupViewHook(setupViewTrampoline, this);
    inputHook = inputTrampoline;
}

void RgqGLXWidget::spareHook1() {}
void RgqGLXWidget::spareHook2() {}

void RgqGLXWidget::setupView()
{
    // The window's bounds are inclusive, hence the + 1: x1 = 0 and x2 = 639 give a width of 640.
    applyProjection(window.x2 - window.x1 + 1, window.y2 - window.y1 + 1);
}

void RgqGLXWidget::entered(Qt::MouseButtons, Qt::KeyboardModifiers) {}
void RgqGLXWidget::left(Qt::MouseButtons, Qt::KeyboardModifiers) {}
