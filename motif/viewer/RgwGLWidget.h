// An OpenGL view inside a Motif widget tree: a GLwMDrawingArea with its own
// GLX context (and an optional colour-index overlay), turned into the
// toolkit-neutral drawing area. Redraw requests are merged into one timed
// redraw, exposes into one idle redraw, and the first context given a share
// variable lends its display lists to every later one.
#ifndef RGW_GL_WIDGET_H
#define RGW_GL_WIDGET_H

#include <Xm/Xm.h>
#include <GL/glx.h>

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtList.h"
#include "graphics/RgxDrawingArea.h"

class RgDrawable;
class RgLRect;
class Rg_Rect;
class RtTimedEvent;
class RwArgList;

class RgwGLWidget
{
public:
    typedef void (*EventHook)(RgwGLWidget* glWidget, void* userData, XEvent* event);
    typedef void (*OwnerHook)(RgwGLWidget* owner, void* data);

    class Window : public RgxDrawingArea
    {
    public:
        static const int64_t kTypeTag = 4546851;

        explicit Window(RgwGLWidget* owner);
        ~Window() override;

        bool isRealized() override;
        bool hasSavedContext() override;
        void saveCurrentContext() override;
        void makeCurrent() override;
        void releaseHook() override;
        void restoreSavedContext() override;
        GLXDrawable glxDrawable() override;
        GLXContext* glxContextPtr() override;

        void redraw();
        void redrawAndSettle();
        void scheduleRedraw();
        // While a hold is taken, a timed redraw that comes due waits for the
        // last release, so that a step deferred to a work procedure (the
        // manipulator handler's motion) joins the same picture.
        void holdRedraw() { ++redrawHolds; }
        void releaseRedraw();
        void swapOrFlush();
        bool isRedrawPending() const { return redrawState != 0; }
        void setDrawHook(OwnerHook hook, void* data);
        void setGinitHook(OwnerHook hook, void* data);
        void setResizeHook(OwnerHook hook);
        void setBackFaceCulling(bool on);
        void setFlatShading(int flat);
        void setDirectRendering(bool direct) { directRendering = direct; }
        void addOverlayDrawable(RgDrawable* drawable);
        void removeOverlayDrawable(RgDrawable* drawable);
        bool hasOverlayDrawable(RgDrawable* drawable) const;
        void drawOverlayDrawables();
        int depth() const;
        XVisualInfo* visualInfo() const;
        Colormap colormap() const;
        void setColormap(Colormap colormap);
        void storeColor(int cell, float r, float g, float b);
        int allocColor(float r, float g, float b);
        void freeColor(int cell);
        Colormap createPrivateColormap();
        bool grabPixels(Rg_Rect& out);
        void createContext(bool direct);
        static bool isDeferredRedraw();
        void destroyContext();
        void destroyWidget();

        int64_t typeTag;
        Widget widget;
        RgwGLWidget* owner;
        int64_t reserved;
        ::Window xWindow;
        GLXContext context;
        bool contextCreated;
        GLXContext* shareContext;
        int32_t redrawState; // 0 none, 1 redraw requested, 2 expose pending
        bool timerPending;
        bool workProcPending;
        RtDArray<int32_t> colorCells;
        XtWorkProcId workProcId;
        RtTimedEvent* timer;
        OwnerHook ginitHook;
        void* ginitHookData;
        OwnerHook resizeHook;
        OwnerHook drawHook;
        void* drawHookData;
        bool doubleBuffer;
        bool stencilWanted;
        bool realized;
        bool backFaceCulling;
        int32_t flatShading;
        bool clearFirst;
        bool viewportDirty;
        bool directRendering;
        RtList<RgDrawable*> overlayDrawables;
        int32_t redrawHolds;

        // The Xt side, public for the callback functions.
        void ginit(int width, int height);
        void expose();
        void resize(int width, int height);
        void widgetDestroyed();
        void timerFired();
        void workProcRan();
    };

    RgwGLWidget();
    ~RgwGLWidget();
    RgwGLWidget(const RgwGLWidget&) = delete;
    RgwGLWidget& operator=(const RgwGLWidget&) = delete;

    void create(Widget parent, const char* name, const RwArgList& args,
                GLXContext* shareContext);
    void manage();
    void unmanage();
    bool isManaged() const;
    Widget mainWidget() const { return main.widget; }
    void setUserData(void* data) { userData = data; }
    void setInputHook(EventHook hook) { inputHook = hook; }
    void addInputListener(EventHook listener, void* clientData);
    bool hasStencil();
    static bool hasOverlayVisual(Widget w);
    void destroyWidgets();
    void destroyContexts();
    // The main window scaled to width (and height, -1: keep the aspect).
    bool grabImage(RgLRect& out, int width, int height = -1);

    // The display of the last window that created a context; null before.
    static Display* glxDisplay();

    struct InputListener {
        EventHook function;
        void* clientData;
    };

    bool pointerInside;
    int32_t focusPolicy; // 0 never, 1 on entry, 2 on a press
    RtList<InputListener> inputListeners;
    void* userData;
    Window main;
    Window overlay;
    EventHook inputHook;
    EventHook enterHook;
    EventHook leaveHook;
    bool overlayWanted;

    // Public for the callback functions.
    void dispatchInput(XEvent* event);
    void handleEnter(XEvent* event);
    void handleLeave(XEvent* event);
};

#endif
