/*
 * Joins the scene manipulator to a Qt GL widget. input() translates Qt mouse and key events into
 * the base class's button numbers, key codes and state masks, and remembers which buttons are down
 * because key events do not carry them. The scene's own requests, such as redraw, viewport and GL
 * access, are passed to the drawing window. Navigation gestures show their cursor through a single
 * entry on the application's cursor stack, and a right click opens a menu of mouse modes that is
 * built on first use.
 */
#include "qt/viewer/RagqSceneManip.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "animgraphics/RagMaterial.h"
#include "qt/viewer/RgqTextPatches.h"
#include "qt/widgets/RqFunction.h"

namespace {

// Runs after the scene's transparent pass, inside its draw.
void afterSceneDraw(RagScene*, void* data)
{
    RagMaterial::releaseCurrent();
    // data is the view itself, as draw() passes it.
    static_cast<RagqSceneManip*>(data)->glWindow()->drawBackgroundImages(1);
}

int buttonNumber(Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        return RagSceneManip::LeftButton;
    if (button == Qt::MiddleButton)
        return RagSceneManip::MiddleButton;
    // Any button other than left and middle counts as the right one, extra side buttons included.
    return RagSceneManip::RightButton;
}

// Qt has one key value for both Shift keys and likewise for Ctrl and Alt, so the left-hand code
// stands for either side.
int keyCode(int key)
{
    switch (key) {
    case Qt::Key_Shift:
        return RagSceneManip::LeftShiftKey;
    case Qt::Key_Control:
        return RagSceneManip::LeftCtrlKey;
    case Qt::Key_Alt:
        return RagSceneManip::LeftAltKey;
    default:
        return RagSceneManip::OtherKey;
    }
}

// Sets one fixed mode on the view when its menu entry is triggered. The view is not owned, and a
// clone points to the same one; the menu that holds the actions is the view's child and does not
// outlive it.
class SetModeCallable : public RtFunction<void()>::Callable
{
public:
    SetModeCallable(RagqSceneManip* view, int mode) : view_(view), mode_(mode) {}
    void call() override { view_->setMouseMode(mode_, true); }
    Callable* clone() const override { return new SetModeCallable(view_, mode_); }

private:
    RagqSceneManip* view_;
    int mode_;
};

} // namespace

RagqSceneManip::RagqSceneManip(QWidget* parent)
    : RgqGLXWidget(parent), menu(nullptr), ginitHook(nullptr), ginitData(nullptr),
      resizeHook(nullptr), resizeData(nullptr), leftHeld(false), middleHeld(false),
      rightHeld(false), navigationCursor(false)
{
    setDepthTest(1);
    // Many ids go through one texture of painted texts.
    RgqInstallTextPatches();
}

RagqSceneManip::~RagqSceneManip()
{
    setBkgManipEnabled(false);
    // Override cursors belong to the whole application, so a view deleted in the middle of a
    // gesture would otherwise leave its cursor behind.
    hideNavigationCursor();
    // The menu is a child and goes with the widget.
    menu = nullptr;
    ginitHook = nullptr;
    resizeHook = nullptr;
}

QMenu* RagqSceneManip::modeMenu()
{
    if (menu)
        return menu;
    menu = new QMenu(this);
    // The texts are only marked for translation here and looked up when the menu is built. The
    // null text stands for the separator, giving a group of three modes and a group of two.
    static const struct {
        const char* text;
        int mode;
    } entries[] = {{QT_TRANSLATE_NOOP("RgqGLXWidget", "Tumble"), Tumble},
                   {QT_TRANSLATE_NOOP("RgqGLXWidget", "Track"), Track},
                   {QT_TRANSLATE_NOOP("RgqGLXWidget", "Twist"), Twist},
                   {nullptr, 0},
                   {QT_TRANSLATE_NOOP("RgqGLXWidget", "Pan/Tilt"), PanTilt},
                   {QT_TRANSLATE_NOOP("RgqGLXWidget", "Roll"), Roll}};
    for (const auto& entry : entries) {
        if (!entry.text) {
            menu->addSeparator();
            continue;
        }
        // The context has to be the one used in the table, or the translation is not found.
        QAction* action =
            new QAction(QCoreApplication::translate("RgqGLXWidget", entry.text), menu);
        menu->addAction(action);
        RqFunction* adapter = new RqFunction(action);
        adapter->setCallable(new SetModeCallable(this, entry.mode));
        adapter->connect(action, SIGNAL(triggered()));
    }
    return menu;
}

void RagqSceneManip::setDepthTest(int on)
{
    window.depthTest = on != 0;
}

// ---- GL view hooks ----

void RagqSceneManip::draw()
{
    // The view goes along twice: as the first argument and as the data that afterSceneDraw() casts
    // back.
    renderView(this, afterSceneDraw, this);
}

void RagqSceneManip::resized()
{
    if (resizeHook)
        resizeHook(this, resizeData);
}

void RagqSceneManip::initGL()
{
    // Comes before the hook, so the hook can count on the scene's GL objects.
    RagScene::createGLObjects();
    if (ginitHook)
        ginitHook(this, ginitData);
    // Ends the busy cursor of the start-up.
    QGuiApplication::restoreOverrideCursor();
}

void RagqSceneManip::input(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QMouseEvent* mouse = static_cast<const QMouseEvent*>(event);
        const int button = buttonNumber(mouse->button());
        const int state = RgqManipHandler::buttonState(mouse);
        // A plain right press belongs to the context menu.
        if (button == RightButton && state == 0)
            return;
        if (button == LeftButton)
            leftHeld = true;
        else if (button == MiddleButton)
            middleHeld = true;
        else
            rightHeld = true;
        // Qt gives fractional positions; 10.6 becomes pixel 11.
        buttonPress(button, state, qRound(mouse->localPos().x()), qRound(mouse->localPos().y()));
        return;
    }
    case QEvent::MouseMove: {
        const QMouseEvent* mouse = static_cast<const QMouseEvent*>(event);
        pointerMotion(RgqManipHandler::buttonState(mouse), qRound(mouse->localPos().x()),
                      qRound(mouse->localPos().y()));
        return;
    }
    case QEvent::MouseButtonRelease: {
        const QMouseEvent* mouse = static_cast<const QMouseEvent*>(event);
        const int button = buttonNumber(mouse->button());
        if (button == LeftButton)
            leftHeld = false;
        else if (button == MiddleButton)
            middleHeld = false;
        else
            rightHeld = false;
        buttonRelease(button, RgqManipHandler::buttonState(mouse), qRound(mouse->localPos().x()),
                      qRound(mouse->localPos().y()));
        return;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const QKeyEvent* key = static_cast<const QKeyEvent*>(event);
        const Qt::KeyboardModifiers m = key->modifiers();
        // Qt gives the modifiers as they are after the event, so pressing Ctrl already includes
        // CtrlMask and releasing it does not.
        int state = 0;
        if (m & Qt::ControlModifier)
            state |= CtrlMask;
        if (m & Qt::AltModifier)
            state |= AltMask;
        if (m & Qt::ShiftModifier)
            state |= ShiftMask;
        // The held flags add the mouse buttons: Ctrl pressed during a left drag gives CtrlMask and
        // LeftHeld together.
        if (leftHeld)
            state |= LeftHeld;
        if (middleHeld)
            state |= MiddleHeld;
        if (rightHeld)
            state |= RightHeld;
        if (event->type() == QEvent::KeyPress)
            keyPress(keyCode(key->key()), state);
        else
            keyRelease(keyCode(key->key()), state);
        return;
    }
    default:
        // The wheel and double clicks included.
        return;
    }
}

// A modifier already down when the pointer comes in may have been pressed elsewhere, so its
// callback gets 1 here. Alt is left out during a left drag and while navigationFeedback is set;
// Ctrl is reported in both cases.
void RagqSceneManip::entered(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    if (!(buttons & Qt::LeftButton) && (modifiers & Qt::AltModifier) && !navigationFeedback &&
        altKeyChanged)
        altKeyChanged(owner, 1, altKeyChangedData);
    if ((modifiers & Qt::ControlModifier) && ctrlKeyChanged)
        ctrlKeyChanged(owner, 1, ctrlKeyChangedData);
    enteredHook(buttons, modifiers);
}

void RagqSceneManip::left(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // With the left button down a drag is still going on, so neither key is reported as released.
    // Otherwise a held Ctrl gives its callback 0, which pairs with the 1 from entered().
    if (!(buttons & Qt::LeftButton)) {
        if ((modifiers & Qt::AltModifier) && !navigationFeedback && altKeyChanged)
            altKeyChanged(owner, 0, altKeyChangedData);
        if ((modifiers & Qt::ControlModifier) && ctrlKeyChanged)
            ctrlKeyChanged(owner, 0, ctrlKeyChangedData);
    }
    leftHook(buttons, modifiers);
}

// Empty here; entered() calls it last, after the key callbacks, whatever the buttons and modifiers
// are.
void RagqSceneManip::enteredHook(Qt::MouseButtons, Qt::KeyboardModifiers) {}

void RagqSceneManip::leftHook(Qt::MouseButtons, Qt::KeyboardModifiers) {}

void RagqSceneManip::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted either way, so that no parent shows a menu of its own.
    event->accept();
    // Alt with the right button opens no menu.
    if (event->modifiers() & Qt::AltModifier)
        return;
    // popup() wants screen coordinates and returns at once; the chosen mode is set later by the
    // action.
    modeMenu()->popup(mapToGlobal(event->pos()));
}

// ---- scene hooks ----

void RagqSceneManip::toolkitDraw(RgGLConfig* config, RagSceneOverlayCallback overlay,
                                 void* overlayData)
{
    drawIfVisible(config, overlay, overlayData);
}

void RagqSceneManip::requestRedraw()
{
    window.scheduleRedraw();
}

bool RagqSceneManip::acceptsInput()
{
    // Input counts only while the pointer is over the view.
    return pointerInside;
}

// The bounds are inclusive: a window of 640 by 480 gives 0 to 639 and 0 to 479. A window without a
// size gives -1 as the upper bounds.
void RagqSceneManip::getViewport(int& x0, int& x1, int& y0, int& y1)
{
    x0 = 0;
    x1 = window.width - 1;
    y0 = 0;
    y1 = window.height - 1;
}

void RagqSceneManip::beginGL()
{
    window.beginGL();
}

void RagqSceneManip::endGL()
{
    window.endGL();
}

void RagqSceneManip::applyViewConfig()
{
    // Before GL set-up the window has no size; set-up loads the projection.
    if (!window.isRealized())
        return;
    // This can be called outside a draw, so the view set-up is enclosed in its own pair of GL
    // calls.
    window.beginGL();
    window.setupDefaultView();
    window.endGL();
}

void RagqSceneManip::addViewOverlay(RgDrawable* drawable)
{
    window.addOverlayDrawable(drawable);
}

void RagqSceneManip::attachManipHandler()
{
    handler.attach(this);
}

void RagqSceneManip::detachManipHandler()
{
    handler.detach();
}

RgManipHandler* RagqSceneManip::manipHandler()
{
    // Points to a member of the view: never null, and valid only as long as the view lives.
    return &handler;
}

RgDrawingArea* RagqSceneManip::drawingArea()
{
    return &window;
}

// ---- navigation cursors ----

void RagqSceneManip::showNavigationCursor(Qt::CursorShape shape)
{
    // One entry on the stack however the gestures nest, so that every end
    // takes the cursor away.
    if (navigationCursor) {
        // Replaces the top entry instead of adding one. If a zoom starts before a track has ended,
        // the stack still holds one entry and only the shape changes.
        QGuiApplication::changeOverrideCursor(QCursor(shape));
        return;
    }
    QGuiApplication::setOverrideCursor(QCursor(shape));
    navigationCursor = true;
}

void RagqSceneManip::hideNavigationCursor()
{
    // The first end of nested gestures removes the entry and later ends stop here. Without the
    // test they would take away an override cursor set by other code.
    if (!navigationCursor)
        return;
    QGuiApplication::restoreOverrideCursor();
    navigationCursor = false;
}

void RagqSceneManip::tumbleStarted()
{
    // With navigationFeedback off, neither the base class nor the cursor is touched. The flag has
    // to keep its value from the start of a gesture to its end, because the end tests it again
    // before removing the cursor.
    if (!navigationFeedback)
        return;
    RagSceneManip::tumbleStarted();
    showNavigationCursor(Qt::ClosedHandCursor);
}

void RagqSceneManip::tumbleEnded()
{
    if (!navigationFeedback)
        return;
    // The reverse order of tumbleStarted(): first the cursor, then the base class.
    hideNavigationCursor();
    RagSceneManip::tumbleEnded();
}

void RagqSceneManip::trackStarted()
{
    if (!navigationFeedback)
        return;
    RagSceneManip::trackStarted();
    // Takes over the existing entry if another gesture's cursor is still showing.
    showNavigationCursor(Qt::SizeAllCursor);
}

void RagqSceneManip::trackEnded()
{
    if (!navigationFeedback)
        return;
    hideNavigationCursor();
}

void RagqSceneManip::zoomStarted()
{
    if (!navigationFeedback)
        return;
    RagSceneManip::zoomStarted();
    showNavigationCursor(Qt::SizeFDiagCursor);
}

void RagqSceneManip::zoomEnded()
{
    if (!navigationFeedback)
        return;
    // Removes whichever navigation cursor is showing, even one that a different gesture put there.
    hideNavigationCursor();
    RagSceneManip::zoomEnded();
}
