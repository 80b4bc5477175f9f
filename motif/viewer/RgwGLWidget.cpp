/*
 * Runs an OpenGL view on Motif drawing area widgets, from creating the widget and its GLX context
 * to redrawing, input and teardown. create() registers the Xt callbacks with a Window as client
 * data, and the ginit callback later builds the context and marks the window realized. Timed
 * requests and exposes share redrawState and both end in redrawAndSettle(), so whichever comes due
 * first draws for both. Teardown by Xt or by the owner passes through widgetDestroyed(), which
 * releases the context while the X window is still known. The GLX display and one slot for a saved
 * context are shared by all windows.
 */
#include "motif/viewer/RgwGLWidget.h"

#include <Xm/Xm.h>
#include <GL/gl.h>
#include <GL/glx.h>
// Mesa's gl.h leaves GLAPI without extern, which would turn the widget class
// below into a zero-filled variable of our own.
#undef GLAPI
#define GLAPI extern
#include <GL/GLwMDrawA.h>

#include <X11/Xatom.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/RtTimedEvent.h"
#include "graphics/RgDrawable.h"
#include "graphics/RgGl.h"
#include "graphics/RgLRect.h"
#include "motif/viewer/RgwGLText.h"
#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwTimedEvent.h"

namespace {

// Shared by all windows: makeCurrent, restoreSavedContext and destroyContext pass it to GLX, so
// the windows have to live on one display.
Display* glxDisplayVar = nullptr;
// A single save slot for all windows. A nonzero drawable marks it as filled, and a second save
// before the restore replaces the first.
GLXDrawable savedDrawable = 0;
GLXContext savedContext = nullptr;

typedef RgwGLWidget::Window GLWindow;

void destroyCallback(Widget, XtPointer client, XtPointer)
{
    // Xt is already destroying the widget here, so only the state of the window is dropped and
    // XtDestroyWidget is not called again.
    static_cast<GLWindow*>(client)->widgetDestroyed();
}

void ginitCallback(Widget, XtPointer client, XtPointer call)
{
    auto* cb = static_cast<GLwDrawingAreaCallbackStruct*>(call);
    static_cast<GLWindow*>(client)->ginit(cb->width, cb->height);
}

void exposeCallback(Widget, XtPointer client, XtPointer)
{
    static_cast<GLWindow*>(client)->expose();
}

void resizeCallback(Widget, XtPointer client, XtPointer call)
{
    auto* cb = static_cast<GLwDrawingAreaCallbackStruct*>(call);
    static_cast<GLWindow*>(client)->resize(cb->width, cb->height);
}

void inputCallback(Widget, XtPointer client, XtPointer call)
{
    auto* cb = static_cast<GLwDrawingAreaCallbackStruct*>(call);
    // Input from either window goes to the owner, so the main window and the overlay share one
    // hook and one list of listeners.
    static_cast<GLWindow*>(client)->owner->dispatchInput(cb->event);
}

void enterHandler(Widget, XtPointer client, XEvent* event, Boolean*)
{
    static_cast<RgwGLWidget*>(client)->handleEnter(event);
}

void leaveHandler(Widget, XtPointer client, XEvent* event, Boolean*)
{
    static_cast<RgwGLWidget*>(client)->handleLeave(event);
}

// Only so that the server reports motion without a button to the widget.
void motionHandler(Widget, XtPointer, XEvent*, Boolean*) {}

void timerCallback(RtTimedEvent*, void* data)
{
    static_cast<GLWindow*>(data)->timerFired();
}

Boolean workProc(XtPointer data)
{
    static_cast<GLWindow*>(data)->workProcRan();
    // True makes Xt drop the work procedure after one run; workProcRan has cleared the stored id
    // to match.
    return True;
}

// The client data must be the Window pointer itself: the callbacks cast it back, and
// XtRemoveCallback finds an entry only by the same function and data.
void registerCallbacks(Widget w, GLWindow* window)
{
    XtAddCallback(w, XtNdestroyCallback, destroyCallback, window);
    XtAddCallback(w, GLwNginitCallback, ginitCallback, window);
    XtAddCallback(w, GLwNexposeCallback, exposeCallback, window);
    XtAddCallback(w, GLwNresizeCallback, resizeCallback, window);
    XtAddCallback(w, GLwNinputCallback, inputCallback, window);
}

// Matches whole space-separated names only. Looking for GLX_EXT_swap_control in a string that
// holds only GLX_EXT_swap_control_tear finds the prefix, sees an underscore behind it and searches
// on. A null list counts as having no extensions.
bool hasExtensionToken(const char* extensions, const char* token)
{
    if (!extensions)
        return false;
    const size_t n = std::strlen(token);
    // Stepping by the token length stays within the string, because strstr has just matched that
    // many characters.
    for (const char* p = extensions; (p = std::strstr(p, token)) != nullptr; p += n) {
        const bool startOk = p == extensions || p[-1] == ' ';
        const bool endOk = p[n] == '\0' || p[n] == ' ';
        if (startOk && endOk)
            return true;
    }
    return false;
}

void setSwapIntervalZero(Display* display, GLXDrawable drawable)
{
    const char* ext = glXQueryExtensionsString(display, DefaultScreen(display));
    // The EXT variant comes first because it names its drawable. If it is advertised but its
    // function cannot be found, the search goes on with the two others.
    if (hasExtensionToken(ext, "GLX_EXT_swap_control")) {
        typedef void (*Fn)(Display*, GLXDrawable, int);
        Fn fn = reinterpret_cast<Fn>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        if (fn) {
            fn(display, drawable, 0);
            return;
        }
        std::fputs("Missing glXSwapIntervalEXT\n", stderr);
    }
    const char* const others[2][2] = {{"GLX_SGI_swap_control", "glXSwapIntervalSGI"},
                                      {"GLX_MESA_swap_control", "glXSwapIntervalMESA"}};
    // The first advertised extension ends the search, whether or not its function could be found.
    for (const auto& o : others) {
        if (!hasExtensionToken(ext, o[0]))
            continue;
        typedef int (*Fn)(int);
        Fn fn = reinterpret_cast<Fn>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(o[1])));
        if (fn)
            fn(0);
        return;
    }
}

} // namespace

// ---- Window ----

RgwGLWidget::Window::Window(RgwGLWidget* ownerWidget)
    : typeTag(kTypeTag), widget(nullptr), owner(ownerWidget), reserved(0), xWindow(0),
      context(nullptr), contextCreated(false), shareContext(nullptr), redrawState(0),
      timerPending(false), workProcPending(false), workProcId(0), timer(nullptr),
      ginitHook(nullptr), ginitHookData(nullptr), resizeHook(nullptr), drawHook(nullptr),
      drawHookData(nullptr), doubleBuffer(true), stencilWanted(false), realized(false),
      backFaceCulling(false), flatShading(0), clearFirst(true), viewportDirty(false),
      directRendering(true), redrawHolds(0)
{
}

RgwGLWidget::Window::~Window()
{
    // This also destroys the context, by way of widgetDestroyed, so the check that follows acts
    // only on a context that outlived its widget.
    destroyWidget();
    if (contextCreated)
        destroyContext();
    while (overlayDrawables.length() > 0)
        overlayDrawables.deleteLast();
    colorCells.freeAll();
}

bool RgwGLWidget::Window::isRealized()
{
    return realized;
}

bool RgwGLWidget::Window::hasSavedContext()
{
    return savedDrawable != 0;
}

void RgwGLWidget::Window::saveCurrentContext()
{
    savedDrawable = glXGetCurrentDrawable();
    savedContext = glXGetCurrentContext();
}

void RgwGLWidget::Window::makeCurrent()
{
    glXMakeCurrent(glxDisplayVar, glxDrawable(), *glxContextPtr());
}

void RgwGLWidget::Window::releaseHook() {}

void RgwGLWidget::Window::restoreSavedContext()
{
    glXMakeCurrent(glxDisplayVar, savedDrawable, savedContext);
    // Clearing the drawable alone empties the slot, since hasSavedContext looks at nothing else.
    savedDrawable = 0;
}

GLXDrawable RgwGLWidget::Window::glxDrawable()
{
    return xWindow;
}

GLXContext* RgwGLWidget::Window::glxContextPtr()
{
    return &context;
}

// Draws one complete picture at once, whatever redrawState says; the callers that settle the state
// are redrawAndSettle and, through it, the timer and the work procedure.
void RgwGLWidget::Window::redraw()
{
    beginGL();
    // ginit and resize only raise this flag, so a series of resizes costs one glViewport call,
    // made with the last size.
    if (viewportDirty) {
        glViewport(0, 0, width, height);
        viewportDirty = false;
    }
    if (clearFirst)
        clear();
    // Without hook data of its own the hook gets the user data of the owner, read at each call, so
    // a later setUserData takes effect.
    if (drawHook)
        drawHook(owner, drawHookData ? drawHookData : owner->userData);
    // The overlay drawables come after the draw hook, so that they lie on top of its picture, and
    // before the swap. They go to the overlay window when there is one, else into this window.
    if (owner->overlay.widget)
        RgDrawOverlayDrawables(owner->overlay, overlayDrawables);
    else
        RgDrawOverlayDrawables(*this, overlayDrawables);
    swapOrFlush();
    endGL();
}

void RgwGLWidget::Window::redrawAndSettle()
{
    redraw();
    // Cleared after drawing, so a request made by the draw hook itself counts as served by this
    // picture, and the timer it started finds nothing to do.
    redrawState = 0;
}

bool RgwGLWidget::Window::isDeferredRedraw()
{
    return true;
}

// Merges requests: while a timer is pending, further calls only set the state. It may also replace
// a pending expose (2 becomes 1); the work procedure draws for either value, and the timer then
// finds 0. Without a widget the request is noted but no timer starts.
void RgwGLWidget::Window::scheduleRedraw()
{
    if (!isDeferredRedraw()) {
        redrawAndSettle();
        return;
    }
    redrawState = 1;
    if (!timerPending && widget) {
        timerPending = true;
        timer = RwAddTimedEvent(XtWidgetToApplicationContext(widget), 1, timerCallback, this);
    }
}

void RgwGLWidget::Window::timerFired()
{
    // The allocator deletes the event after this returns.
    timerPending = false;
    // The pointer must go before anything is drawn, or widgetDestroyed could remove an event that
    // is already being disposed of.
    timer = nullptr;
    // A request under a hold keeps state 1 for releaseRedraw to pick up. State 2 is left to the
    // work procedure.
    if (redrawState == 1 && redrawHolds == 0)
        redrawAndSettle();
}

// Restarts a timed redraw that came due under a hold. With two holds and a fired timer, the first
// release only counts down to 1; the second reaches 0, finds state 1 without a timer and schedules
// again. A release without a hold is ignored.
void RgwGLWidget::Window::releaseRedraw()
{
    if (redrawHolds > 0 && --redrawHolds == 0 && redrawState == 1 && !timerPending)
        scheduleRedraw();
}

void RgwGLWidget::Window::expose()
{
    // Any redraw already pending will repaint the whole window, so a burst of exposes adds nothing
    // to it.
    if (!widget || !XtIsManaged(widget) || redrawState != 0)
        return;
    redrawState = 2;
    if (!workProcPending) {
        workProcPending = true;
        workProcId = XtAppAddWorkProc(XtWidgetToApplicationContext(widget), workProc, this);
    }
}

// Draws for a timed request as well as for an expose, and does not look at redrawHolds: a hold
// delays the timer only.
void RgwGLWidget::Window::workProcRan()
{
    workProcPending = false;
    workProcId = 0;
    if (redrawState != 0)
        redrawAndSettle();
    redrawState = 0;
}

// A buffer swap flushes GL implicitly; a single-buffered window, as the overlay is by default,
// needs the explicit glFlush to get its commands to the server. The current context must be that
// of this window.
void RgwGLWidget::Window::swapOrFlush()
{
    if (doubleBuffer && widget)
        glXSwapBuffers(XtDisplay(widget), XtWindow(widget));
    else
        glFlush();
}

void RgwGLWidget::Window::setDrawHook(OwnerHook hook, void* data)
{
    drawHook = hook;
    drawHookData = data;
}

// Has to be set before the widget is realized, because ginit is the one place that calls the hook.
void RgwGLWidget::Window::setGinitHook(OwnerHook hook, void* data)
{
    ginitHook = hook;
    ginitHookData = data;
}

void RgwGLWidget::Window::setResizeHook(OwnerHook hook)
{
    resizeHook = hook;
}

// Before realization there is no context, so the value is only stored and ginit applies it;
// afterwards it goes to GL at once. No redraw is requested. setFlatShading works the same way.
void RgwGLWidget::Window::setBackFaceCulling(bool on)
{
    backFaceCulling = on;
    if (realized) {
        beginGL();
        RgGlSetBackFaceCulling(on);
        endGL();
    }
}

void RgwGLWidget::Window::setFlatShading(int flat)
{
    flatShading = flat;
    if (realized) {
        beginGL();
        glShadeModel(flat ? GL_FLAT : GL_SMOOTH);
        endGL();
    }
}

// Adding a drawable twice makes two entries: it is drawn twice, and each removal takes out one of
// them.
void RgwGLWidget::Window::addOverlayDrawable(RgDrawable* drawable)
{
    overlayDrawables.append(drawable);
}

void RgwGLWidget::Window::removeOverlayDrawable(RgDrawable* drawable)
{
    for (int i = 0; i < overlayDrawables.length(); ++i) {
        if (*overlayDrawables.at(i) == drawable) {
            // The list hands back the heap cell that held the pointer. Only that cell is deleted;
            // the drawable itself stays with its owner.
            delete static_cast<RgDrawable**>(overlayDrawables.removeAt(i));
            return;
        }
    }
}

bool RgwGLWidget::Window::hasOverlayDrawable(RgDrawable* drawable) const
{
    for (int i = 0; i < overlayDrawables.length(); ++i) {
        if (*overlayDrawables.at(i) == drawable)
            return true;
    }
    return false;
}

void RgwGLWidget::Window::drawOverlayDrawables()
{
    RgDrawOverlayDrawables(*this, overlayDrawables);
}

int RgwGLWidget::Window::depth() const
{
    int d = 0;
    if (widget) {
        Cardinal value = 0;
        XtVaGetValues(widget, XmNdepth, &value, nullptr);
        d = static_cast<int>(value);
    }
    return d;
}

// The callers here use the result without freeing it. It is null when there is no widget.
XVisualInfo* RgwGLWidget::Window::visualInfo() const
{
    XVisualInfo* info = nullptr;
    if (widget)
        XtVaGetValues(widget, GLwNvisualInfo, &info, nullptr);
    return info;
}

Colormap RgwGLWidget::Window::colormap() const
{
    Colormap map = 0;
    if (widget)
        XtVaGetValues(widget, XmNcolormap, &map, nullptr);
    return map;
}

void RgwGLWidget::Window::setColormap(Colormap map)
{
    if (widget)
        XtVaSetValues(widget, XmNcolormap, map, nullptr);
}

// Components are expected in 0..1 and are not clamped; 0.5 becomes 32767, as the fraction is cut
// off. The window's colormap must have writable cells.
void RgwGLWidget::Window::storeColor(int cell, float r, float g, float b)
{
    if (!widget)
        return;
    XColor c;
    c.pixel = static_cast<unsigned long>(cell);
    c.red = static_cast<unsigned short>(r * 65535);
    c.green = static_cast<unsigned short>(g * 65535);
    c.blue = static_cast<unsigned short>(b * 65535);
    c.flags = DoRed | DoGreen | DoBlue;
    XStoreColor(XtDisplay(widget), colormap(), &c);
    // Marks the cell as taken, so that allocColor passes over colours stored directly. A cell
    // outside the table is sent to the server but not tracked.
    if (cell >= 0 && cell < colorCells.count)
        colorCells[cell] = 1;
}

// Takes the lowest free cell. Since ginit reserves cell 0, a result of 0 tells the caller that
// none was free.
int RgwGLWidget::Window::allocColor(float r, float g, float b)
{
    for (int i = 0; i < colorCells.count; ++i) {
        if (!colorCells[i]) {
            storeColor(i, r, g, b);
            return i;
        }
    }
    return 0;
}

// Only the mark is dropped; the colour stays in the server's colormap until the cell is stored
// again.
void RgwGLWidget::Window::freeColor(int cell)
{
    if (cell >= 0 && cell < colorCells.count)
        colorCells[cell] = 0;
}

// Needs the widgets of this window and of the main window, and a realized window, since xWindow is
// handed to the window manager below.
Colormap RgwGLWidget::Window::createPrivateColormap()
{
    Widget mainW = owner->main.widget;
    Display* d = XtDisplay(widget);
    XVisualInfo* info = visualInfo();
    Colormap map = XCreateColormap(d, RootWindowOfScreen(XtScreen(mainW)), info->visual,
                                   AllocNone);
    setColormap(map);
    unsigned long planes[1];
    unsigned long* pixels = new unsigned long[info->colormap_size];
    // Makes the cells writable for XStoreColor, one fewer than the map holds, so 255 of 256. The
    // returned pixel numbers are dropped because colorCells does the bookkeeping. Failure ends the
    // program.
    const Status ok = XAllocColorCells(d, map, True, planes, 0, pixels,
                                       static_cast<unsigned>(info->colormap_size - 1));
    delete[] pixels;
    if (!ok) {
        std::fputs("XAllocColorCells failed\n", stderr);
        std::exit(1);
    }
    // Window managers read the colormap list from a top-level window, so the search climbs from
    // the main widget to the nearest shell.
    Widget shell = mainW;
    while (shell && !XtIsShell(shell))
        shell = XtParent(shell);
    // The order is the priority: the colormap of this window is to be installed ahead of that of
    // the shell.
    if (shell) {
        ::Window windows[2] = {xWindow, XtWindow(shell)};
        XSetWMColormapWindows(d, XtWindow(shell), windows, 2);
    }
    return map;
}

bool RgwGLWidget::Window::grabPixels(Rg_Rect& out)
{
    if (!realized || width <= 0 || height <= 0)
        return false;
    beginGL();
    // The bounds are inclusive, hence the minus one: a width of 640 reads columns 0 to 639.
    const bool ok = out.readFromFramebuffer(0, 0, width - 1, height - 1);
    endGL();
    return ok;
}

void RgwGLWidget::Window::createContext(bool direct)
{
    Display* d = XtDisplay(widget);
    XVisualInfo* info = visualInfo();
    // shareContext points to a variable of the caller. The first context made with it finds null
    // there and stores itself; later ones share lists with the stored context. create() passes the
    // variable to the main window only.
    if (!shareContext) {
        context = glXCreateContext(d, info, nullptr, direct);
    } else {
        context = glXCreateContext(d, info, *shareContext, direct);
        if (!*shareContext)
            *shareContext = context;
    }
    // Set even when GLX returned no context, which is why destroyContext tests the context pointer
    // separately.
    contextCreated = true;
    glxDisplayVar = d;
    if (direct && !glXIsDirect(d, context))
        std::fputs("GLX: direct rendering context requested, but not granted.\n", stderr);
    else if (!direct)
        std::fputs("GLX: not requesting a direct rendering context.\n", stderr);
}

void RgwGLWidget::Window::destroyContext()
{
    if (!contextCreated)
        return;
    // Remembered because the steps below change the current context, and another area that was
    // current must get its own back.
    RgDrawingArea* currentArea = RgDrawingArea::current();
    // The text lists of this context go with it; deleting them needs it current.
    if (xWindow && context) {
        glXMakeCurrent(glxDisplayVar, xWindow, context);
        RgwForgetTextContext(context);
    }
    // GLX puts off destroying a context that is still current, so it is released first.
    glXMakeCurrent(glxDisplayVar, None, nullptr);
    if (currentArea == this)
        RgDrawingArea::clearCurrent();
    else if (currentArea && currentArea->isRealized())
        currentArea->makeCurrent();
    if (context)
        glXDestroyContext(glxDisplayVar, context);
    // Otherwise a later window would try to share with a destroyed context. The next one given
    // this variable starts a new group instead.
    if (shareContext && *shareContext == context)
        *shareContext = nullptr;
    context = nullptr;
    contextCreated = false;
}

void RgwGLWidget::Window::destroyWidget()
{
    if (!widget)
        return;
    Widget w = widget;
    // The state is reset directly below, and Xt may run destroy callbacks only later, when this
    // Window may no longer exist.
    XtRemoveCallback(w, XtNdestroyCallback, destroyCallback, this);
    XtUnmanageChild(w);
    // Must precede XtDestroyWidget, because destroying the context needs a live X window to make
    // it current.
    widgetDestroyed();
    XtDestroyWidget(w);
}

// Returns the window to its state before ginit; it is reached from Xt's destroy callback and from
// destroyWidget.
void RgwGLWidget::Window::widgetDestroyed()
{
    // Comes before xWindow is zeroed, since destroyContext skips deleting the text lists without
    // it.
    if (contextCreated)
        destroyContext();
    widget = nullptr;
    xWindow = 0;
    // The timer and the work procedure both carry this Window as data, so neither may outlive its
    // widget.
    if (timer) {
        RtRemoveTimedEvent(timer);
        timer = nullptr;
    }
    timerPending = false;
    if (workProcPending) {
        XtRemoveWorkProc(workProcId);
        workProcPending = false;
        workProcId = 0;
    }
    redrawState = 0;
    realized = false;
    if (RgDrawingArea::current() == this)
        RgDrawingArea::clearCurrent();
    if (previous == this)
        previous = nullptr;
}

// Runs once the widget has an X window; GL state chosen earlier through the setters reaches the
// context here.
void RgwGLWidget::Window::ginit(int w, int h)
{
    glxDisplayVar = XtDisplay(widget);
    xWindow = XtWindow(widget);
    createContext(directRendering);
    if (!rgbaMode) {
        XVisualInfo* info = visualInfo();
        const int size = info ? info->colormap_size : 0;
        colorCells.resizeFill(size, 0);
        // Cell 0 is the overlay's clear colour, and allocColor uses 0 for failure. With a colormap
        // of 256 entries, cells 1 to 255 remain to be handed out.
        if (size > 0)
            colorCells[0] = 1;
    }
    realized = true;
    beginGL();
    RgGlSetDepthTest(depthBuffer);
    RgGlSetBackFaceCulling(backFaceCulling);
    glShadeModel(flatShading ? GL_FLAT : GL_SMOOTH);
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    depthBits = bits;
    // The hook runs with the context set up but before the new size is stored, so it still sees
    // the previous width and height.
    if (ginitHook)
        ginitHook(owner, ginitHookData ? ginitHookData : owner->userData);
    width = w;
    height = h;
    viewportDirty = true;
    setupDefaultView();
    endGL();
    setSwapIntervalZero(glxDisplayVar, xWindow);
    // Pointer tracking belongs to the view as a whole, so only the main window reports entering
    // and leaving.
    if (this == &owner->main) {
        XtAddEventHandler(widget, EnterWindowMask, False, enterHandler, owner);
        XtAddEventHandler(widget, LeaveWindowMask, False, leaveHandler, owner);
        XtAddEventHandler(widget, PointerMotionMask, False, motionHandler, owner);
    }
}

// Stores the size and adjusts the view but does not ask for a redraw; the viewport follows with
// the next one.
void RgwGLWidget::Window::resize(int w, int h)
{
    if (!widget || !XtIsManaged(widget))
        return;
    beginGL();
    width = w;
    height = h;
    viewportDirty = true;
    // With focus on entry, the widget accepts keyboard focus only once the main window has a valid
    // size. For the main window that is the size stored just above.
    if (owner->focusPolicy == 1) {
        const bool known = owner->main.width >= 0 && owner->main.height >= 0;
        XtVaSetValues(widget, XmNtraversalOn, known ? True : False, nullptr);
    }
    setupDefaultView();
    if (resizeHook)
        resizeHook(owner, owner->userData);
    endGL();
}

// ---- RgwGLWidget ----

RgwGLWidget::RgwGLWidget()
    : pointerInside(false), focusPolicy(1), userData(nullptr), main(this), overlay(this),
      inputHook(nullptr), enterHook(nullptr), leaveHook(nullptr), overlayWanted(false)
{
    // The main window uses RGBA colour; the overlay uses colour indices, draws into a single
    // buffer and clears to index 0.
    main.rgbaMode = true;
    overlay.rgbaMode = false;
    overlay.doubleBuffer = false;
    overlay.clearColour = 0;
    RgGlSetTextFunctions(RgwBitmapTextFunctions());
    RgGlSetDrawStringsFunction(RgwBitmapDrawStrings, RgwBitmapTextFunctions().drawString);
}

RgwGLWidget::~RgwGLWidget()
{
    // Done here, while the hooks and lists of the owner still exist; the Window destructors then
    // find no widget left.
    main.destroyWidget();
    overlay.destroyWidget();
    inputListeners.deleteAll();
    userData = nullptr;
}

Display* RgwGLWidget::glxDisplay()
{
    return glxDisplayVar;
}

// May be called again to rebuild the view: the new widgets are made first and the old ones
// destroyed at the end. The widgets are not managed here.
void RgwGLWidget::create(Widget parent, const char* name, const RwArgList& args,
                         GLXContext* shareContext)
{
    Widget oldMain = main.widget;
    Widget oldOverlay = overlay.widget;
    RgDrawingArea* cur = RgDrawingArea::current();
    if (cur == &main || cur == &overlay)
        RgDrawingArea::clearCurrent();
    main.shareContext = shareContext;

    RwArgList copy(args);
    XtArgVal unused;
    // A traversal setting of the caller wins; otherwise any policy but 0 makes the widgets able to
    // take focus.
    if (!copy.find(XmNtraversalOn, &unused) && focusPolicy != 0)
        copy.add(XmNtraversalOn, True);

    if (overlayWanted) {
        RwArgList o(copy);
        o.add(GLwNdoublebuffer, overlay.doubleBuffer);
        o.add(GLwNrgba, overlay.rgbaMode);
        o.add(GLwNdepthSize, 0);
        // Level 1 is the GLX layer above the normal planes; the overlay needs no depth buffer
        // there.
        o.add(GLwNlevel, 1);
        Widget w = XtCreateWidget("overlay", glwMDrawingAreaWidgetClass, parent, o.args(),
                                  static_cast<Cardinal>(o.count()));
        overlay.widget = w;
        registerCallbacks(w, &overlay);
    }

    // Looks first whether the server has a visual with 8 stencil bits. If not, stencil stays 0 and
    // the view is created without one, so callers should ask hasStencil afterwards.
    int stencil = 0;
    if (main.stencilWanted) {
        int attrs[10];
        int n = 0;
        // The two flags stand without a value, while the sizes are pairs. With both flags set, the
        // list fills 7 of the 10 places, None included.
        if (main.doubleBuffer)
            attrs[n++] = GLX_DOUBLEBUFFER;
        if (main.rgbaMode)
            attrs[n++] = GLX_RGBA;
        attrs[n++] = GLX_DEPTH_SIZE;
        attrs[n++] = 16;
        attrs[n++] = GLX_STENCIL_SIZE;
        attrs[n++] = 8;
        attrs[n++] = None;
        Display* d = XtDisplay(parent);
        XVisualInfo* info = glXChooseVisual(d, XScreenNumberOfScreen(XtScreen(parent)), attrs);
        if (info) {
            stencil = 8;
            XFree(info);
        }
    }
    RwArgList m(copy);
    m.add(GLwNdoublebuffer, main.doubleBuffer);
    m.add(GLwNrgba, main.rgbaMode);
    m.add(GLwNstencilSize, stencil);
    m.add(GLwNdepthSize, 16);
    Widget w = XtCreateWidget(name, glwMDrawingAreaWidgetClass, parent, m.args(),
                              static_cast<Cardinal>(m.count()));
    main.widget = w;
    registerCallbacks(w, &main);
    // Parsed once and shared by all views. It routes pointer motion to the input callback, and
    // augmenting leaves the existing bindings of the widget in force.
    static XtTranslations motion = XtParseTranslationTable("<Motion>: glwInput()");
    XtAugmentTranslations(w, motion);

    if (oldMain) {
        // The old widget's callback would reset the window, which by now describes the new widget.
        XtRemoveCallback(oldMain, XtNdestroyCallback, destroyCallback, &main);
        XtDestroyWidget(oldMain);
    }
    if (oldOverlay) {
        XtRemoveCallback(oldOverlay, XtNdestroyCallback, destroyCallback, &overlay);
        XtDestroyWidget(oldOverlay);
    }
}

void RgwGLWidget::manage()
{
    if (main.widget)
        XtManageChild(main.widget);
    if (overlay.widget)
        XtManageChild(overlay.widget);
}

void RgwGLWidget::unmanage()
{
    if (main.widget)
        XtUnmanageChild(main.widget);
    if (overlay.widget)
        XtUnmanageChild(overlay.widget);
    // A timer or work procedure still pending then finds nothing to draw for the hidden windows.
    main.redrawState = 0;
    overlay.redrawState = 0;
}

bool RgwGLWidget::isManaged() const
{
    return main.widget && XtIsManaged(main.widget);
}

// Listeners run after the input hook, in the order they were added, each with its own client data.
void RgwGLWidget::addInputListener(EventHook listener, void* clientData)
{
    inputListeners.append(InputListener{listener, clientData});
}

bool RgwGLWidget::hasStencil()
{
    // Without a context there is nothing to ask, so the answer is false until the main widget is
    // realized.
    if (!main.realized)
        return false;
    main.beginGL();
    const int bits = RgGlGetStencilBits();
    main.endGL();
    return bits > 7;
}

bool RgwGLWidget::hasOverlayVisual(Widget w)
{
    int attrs[] = {GLX_LEVEL, 1, None};
    XVisualInfo* info =
        glXChooseVisual(XtDisplay(w), XScreenNumberOfScreen(XtScreen(w)), attrs);
    if (!info)
        return false;
    XFree(info);
    return true;
}

void RgwGLWidget::destroyWidgets()
{
    main.destroyWidget();
    overlay.destroyWidget();
}

void RgwGLWidget::destroyContexts()
{
    main.destroyContext();
    overlay.destroyContext();
}

// Scales by picking the nearest pixel, without smoothing. The column step sets the scale for both
// directions; a height that does not fit the aspect is padded or cropped evenly at both ends.
bool RgwGLWidget::grabImage(RgLRect& out, int outWidth, int outHeight)
{
    RgLRect full;
    if (!main.grabPixels(full))
        return false;
    const int W = full.width();
    const int H = full.height();
    if (outWidth <= 0 || W <= 0)
        return false;
    // An 800 by 600 window at width 400 gives 600 / 800 * 400 = 300 rows.
    if (outHeight == -1)
        outHeight = static_cast<int>(static_cast<float>(H) / W * outWidth + 0.5f);
    if (outHeight <= 0 || !out.setBounds(0, 0, outWidth - 1, outHeight - 1))
        return false;
    const float colStep = static_cast<float>(W) / outWidth;
    const float rowStep =
        static_cast<float>(static_cast<int>(W * (static_cast<float>(outHeight) / outWidth) + 0.5f)) /
        outHeight;
    // For 800 by 600 into 400 by 400, rowStep is 2 and yOffset is (600 - 800) / 2 = -100: output
    // rows 50 to 349 show the window, the others become 0. A height of 200 gives +100 and keeps
    // the middle 400 rows.
    const float yOffset = (H - outHeight * rowStep) * 0.5f;
    for (int i = 0; i < outHeight; ++i) {
        const int r = static_cast<int>(i * rowStep + yOffset + 0.5f);
        for (int j = 0; j < outWidth; ++j) {
            int c = static_cast<int>(j * colStep + 0.5f);
            // Rounding can pass the last column when enlarging: from 100 to 400 columns, the last
            // one computes 399 * 0.25 + 0.5, which is cut to 100.
            if (c >= W)
                c = W - 1;
            out.setPixel(j, i, r >= 0 && r < H ? full.pixel(c, r) : 0);
        }
    }
    return true;
}

void RgwGLWidget::dispatchInput(XEvent* event)
{
    // The state of a press event holds the buttons that were down before it, so a press while
    // button 2 to 5 is already held does not move the focus. A press in the overlay also gives it
    // to the main widget.
    if (focusPolicy == 2 && event->type == ButtonPress &&
        !(event->xbutton.state & (Button2Mask | Button3Mask | Button4Mask | Button5Mask)))
        XmProcessTraversal(main.widget, XmTRAVERSE_CURRENT);
    if (inputHook)
        inputHook(this, userData, event);
    RtDLListReadCursor cursor(inputListeners);
    for (cursor.first(); cursor.isValid(); cursor.next()) {
        const InputListener* l = static_cast<const InputListener*>(cursor.data());
        l->function(this, l->clientData, event);
    }
}

void RgwGLWidget::handleEnter(XEvent* event)
{
    // Set before the hook, so that the hook already sees the new value; handleLeave does the same.
    pointerInside = true;
    if (enterHook)
        enterHook(this, userData, event);
    if (focusPolicy == 1 && main.widget)
        XmProcessTraversal(main.widget, XmTRAVERSE_CURRENT);
}

// The keyboard focus is left where it is; only entering moves it.
void RgwGLWidget::handleLeave(XEvent* event)
{
    pointerInside = false;
    if (leaveHook)
        leaveHook(this, userData, event);
}
