// The 3-D scene view of the Qt viewer: a Qt GL view that is also the
// interactive scene. It draws the scene, turns the GL widget's mouse and key
// events into the scene's button, motion and key operations, shows the
// navigation cursors and offers the navigation modes as a context menu.
// The mouse wheel does nothing here.
#ifndef RAGQ_SCENE_MANIP_H
#define RAGQ_SCENE_MANIP_H

// Qt's "slots" keyword would eat the scene's light table of that name.
#include <QtGlobal>
#pragma push_macro("slots")
#undef slots
#include "animgraphics/RagSceneManip.h"
#pragma pop_macro("slots")

#include "qt/viewer/RgqGLXWidget.h"
#include "qt/viewer/RgqManipHandler.h"

class QContextMenuEvent;
class QMenu;

class RagqSceneManip : public RgqGLXWidget, public RagSceneManip
{
    Q_OBJECT

public:
    typedef void (*Hook)(RagqSceneManip* view, void* data);

    explicit RagqSceneManip(QWidget* parent = nullptr);
    // Disables the background manipulator, which detaches the handler.
    ~RagqSceneManip() override;

    // Made on first use: "Tumble", "Track", "Twist", "Pan/Tilt", "Roll";
    // the owner may add entries of its own.
    QMenu* modeMenu();
    void setDepthTest(int on);

    // ---- GL view hooks ----
    // The scene, then the depth-tested background images.
    void draw() override;
    // The scene stays a drawable beside the view's own draw.
    using RagSceneManip::draw;
    void resized() override;
    void initGL() override;
    void input(QEvent* event) override;
    void entered(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    void left(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;

    // Called last by entered and left; empty here.
    virtual void enteredHook(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    virtual void leftHook(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

    // ---- scene hooks ----
    void toolkitDraw(RgGLConfig* config, RagSceneOverlayCallback overlay, void* overlayData) override;
    // Deferred: requests merge into one draw per event-loop turn.
    void requestRedraw() override;
    bool acceptsInput() override;
    void getViewport(int& x0, int& x1, int& y0, int& y1) override;
    void beginGL() override;
    void endGL() override;
    // Loads the projection of the configuration; draws nothing.
    void applyViewConfig() override;
    void addViewOverlay(RgDrawable* drawable) override;
    void attachManipHandler() override;
    void detachManipHandler() override;
    RgManipHandler* manipHandler() override;
    RgDrawingArea* drawingArea() override;

    // With navigation feedback on: closed hand while tumbling, size-all
    // while tracking, diagonal resize while zooming.
    void tumbleStarted() override;
    void tumbleEnded() override;
    void trackStarted() override;
    void trackEnded() override;
    void zoomStarted() override;
    void zoomEnded() override;

    QMenu* menu;
    Hook ginitHook;
    void* ginitData;
    Hook resizeHook;
    void* resizeData;
    RgqManipHandler handler;
    // The buttons the scene saw pressed and not yet released.
    bool leftHeld;
    bool middleHeld;
    bool rightHeld;
    // One override cursor of this view is on the application's stack.
    bool navigationCursor;

protected:
    // A plain right press opens the mode menu; Alt with the right button is
    // a navigation drag.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showNavigationCursor(Qt::CursorShape shape);
    void hideNavigationCursor();
};

#endif
