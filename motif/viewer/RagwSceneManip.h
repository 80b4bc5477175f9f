// The 3-D scene view of the Motif viewer: the interactive scene drawn in a
// GL view widget. It supplies the scene's toolkit hooks, routes the X key,
// button and motion events of its GL window into the scene's event
// operations, shows a pointer shape while a navigation gesture runs and
// offers the navigation modes in a popup menu on the right button.
#ifndef RAGW_SCENE_MANIP_H
#define RAGW_SCENE_MANIP_H

#include "animgraphics/RagSceneManip.h"
#include "motif/viewer/RgwGLXWidget.h"
#include "motif/viewer/RgwManipHandler.h"

class RwArgList;

class RagwSceneManip : public RgwGLXWidget, public RagSceneManip
{
public:
    typedef void (*ViewCallback)(RagwSceneManip* view, void* data);

    // One past the last shape of the X cursor font: no shape of our own.
    enum { NoCursorShape = 155 };

    RagwSceneManip();
    RagwSceneManip(const RagwSceneManip&) = delete;
    RagwSceneManip& operator=(const RagwSceneManip&) = delete;
    // Disables the background manipulator first, which detaches the handler.
    ~RagwSceneManip() override;

    // ---- GL view operations ----
    // The scene in this view's configuration; the depth-tested background
    // images are drawn inside the scene's projection.
    void draw() override;
    // The scene stays a drawable beside the view's own draw.
    using RagSceneManip::draw;
    void resized() override;
    void glInit() override;
    void input(XEvent* event) override;
    // Report held Alt and Ctrl keys to the scene as pressed or released.
    void pointerEntered(XEvent* event) override;
    void pointerLeft(XEvent* event) override;

    // ---- scene hooks ----
    // One merged redraw about 1 ms later.
    void requestRedraw() override;
    // Only while the pointer is inside the view.
    bool acceptsInput() override;
    void getViewport(int& x0, int& x1, int& y0, int& y1) override;
    void beginGL() override;
    void endGL() override;
    // The view set-up (the projection) applied again at once; draws nothing.
    void applyViewConfig() override;
    void addViewOverlay(RgDrawable* drawable) override;
    void toolkitDraw(RgGLConfig* config, RagSceneOverlayCallback overlay, void* overlayData) override;

    // Called last by pointerEntered and pointerLeft; empty here.
    virtual void afterPointerEntered(XEvent* event);
    virtual void afterPointerLeft(XEvent* event);

    // With navigation feedback on: shape 50 (exchange) while tumbling, 52
    // (fleur) while tracking, 120 (sizing) while zooming, the view's own
    // shape afterwards.
    void tumbleStarted() override;
    void tumbleEnded() override;
    void trackStarted() override;
    void trackEnded() override;
    void zoomStarted() override;
    void zoomEnded() override;

    // Called at the end of create; empty here.
    virtual void created();
    // Right-button presses and releases with a modifier key or another
    // button held; empty here.
    virtual void rightButtonWithModifiers(XEvent* event);

    RgManipHandler* manipHandler() override;
    RgDrawingArea* drawingArea() override;
    void attachManipHandler() override;
    void detachManipHandler() override;

    // ---- creation ----
    // The frame form named name with "glWidget" in it; the popup only while
    // navigation feedback is still off.
    void create(Widget parent, const char* name, const RwArgList& args, GLXContext* shareContext,
                bool withPopup);
    void create(Widget parent, const char* name, GLXContext* shareContext, bool withPopup);
    void create(Widget parent, const char* name);

    void setDepthTest(bool on);
    // The view's own pointer shape; NoCursorShape shows the parent's.
    void setCursorShape(int shape);
    void resetCursor();
    void applyCursor();
    // The scene drawn in another view, as draw does.
    void renderInView(RgGLConfig* view);

    // The popup's buttons; null without a popup.
    Widget tumbleButton() const;
    Widget trackButton() const;
    Widget twistButton() const;
    Widget panTiltButton() const;
    Widget rollButton() const;

    Widget popupMenu;
    ViewCallback realizeCallback;
    void* realizeData;
    ViewCallback resizeCallback;
    void* resizeData;
    RgwManipHandler handler;
    int32_t cursorShape;

    // Public for the callback functions.
    void popupButtonEvent(XEvent* event);
    void popupDestroyed();

private:
    void createPopup();
    void showShape(int shape);
    Widget popupButton(const char* name) const;
    void crossing(XEvent* event, int pressed);
};

#endif
