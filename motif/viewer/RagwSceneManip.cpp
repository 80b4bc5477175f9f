/*
 * Joins a Motif GL widget and an interactive scene in one object. X events arrive in input, which
 * turns them into key, button and motion calls on the scene; the scene calls back through its
 * hooks to schedule redraws, read the viewport or bracket GL work on main. The right button also
 * takes a second path: an event handler posts the popup, whose entries set the mouse mode.
 * cursorShape keeps the view's own pointer shape while a gesture shows another, and applyCursor
 * brings it back. The stencil request must precede widget creation, and the popup needs the frame
 * which that creation makes.
 */
#include "motif/viewer/RagwSceneManip.h"

#include <Xm/RowColumn.h>
#include <Xm/PushB.h>
#include <Xm/SeparatoG.h>
#include <X11/Xutil.h>

#include <cstdint>

#include "animgraphics/RagMaterial.h"
#include "graphics/RgGl.h"
#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwCreateWidget.h"

namespace {

const int TumbleShape = 50;  // XC_exchange
const int TrackShape = 52;   // XC_fleur
const int ZoomShape = 120;   // XC_sizing

// The pointer must have been stored as a RagwSceneManip*. The class has two bases, and a cast from
// void* does not adjust the address, so a pointer to either base passed as client data could give
// a wrong object.
RagwSceneManip* self(XtPointer data)
{
    return static_cast<RagwSceneManip*>(data);
}

// Runs inside the scene's projection, after its transparent pass.
void preDraw(RagScene*, void* data)
{
    RagMaterial::releaseCurrent();
    static_cast<RagwSceneManip*>(data)->main.drawBackgroundImages(1);
}

void modeActivated(Widget w, XtPointer client, XtPointer)
{
    // XmNuserData is pointer-sized, so it is read into an XtPointer and narrowed afterwards;
    // reading it straight into an int could overwrite the memory beside it.
    XtPointer mode = nullptr;
    XtVaGetValues(w, XmNuserData, &mode, nullptr);
    self(client)->setMouseMode(static_cast<int>(reinterpret_cast<intptr_t>(mode)), true);
}

// The release that closed the menu belongs to the scene.
void popupUnmapped(Widget, XtPointer client, XtPointer call)
{
    auto* cb = static_cast<XmAnyCallbackStruct*>(call);
    // Motif leaves the event null when no X event caused the unmapping, and then there is nothing
    // to pass on.
    if (cb && cb->event)
        self(client)->input(cb->event);
}

// Runs when Xt destroys the menu, for instance together with its parent frame, so that popupMenu
// does not keep pointing at a dead widget.
void popupDestroyedCallback(Widget, XtPointer client, XtPointer)
{
    self(client)->popupDestroyed();
}

void popupHandler(Widget, XtPointer client, XEvent* event, Boolean*)
{
    self(client)->popupButtonEvent(event);
}

// True when the listener of this handler is in the widget's list.
bool hasListener(RgwGLWidget& widget, const RgwManipHandler* handler)
{
    RtDLListReadCursor cursor(widget.inputListeners);
    for (cursor.first(); cursor.isValid(); cursor.next()) {
        const auto* l = static_cast<const RgwGLWidget::InputListener*>(cursor.data());
        if (l->clientData == handler)
            return true;
    }
    return false;
}

} // namespace

RagwSceneManip::RagwSceneManip()
    : popupMenu(nullptr), realizeCallback(nullptr), realizeData(nullptr), resizeCallback(nullptr),
      resizeData(nullptr), cursorShape(NoCursorShape)
{
    main.depthBuffer = true;
    // Drawn inside the scene's projection instead, see draw.
    main.depthImagesEnabled = false;
}

RagwSceneManip::~RagwSceneManip()
{
    setBkgManipEnabled(false);
    if (popupMenu) {
        // Its callbacks point here; the widget tree may outlive this object.
        Widget menu = popupMenu;
        popupMenu = nullptr;
        // Xt may put off the actual destruction until the current event has been dispatched, when
        // this object is already gone; the destroy callback must not fire then.
        XtRemoveCallback(menu, XtNdestroyCallback, popupDestroyedCallback, this);
        // XmCreatePopupMenu wraps the menu in a shell of its own. Destroying that shell takes the
        // menu with it, while destroying only the menu would leave an empty shell behind.
        Widget shell = XtParent(menu);
        XtDestroyWidget(shell && XtIsShell(shell) ? shell : menu);
    }
    realizeCallback = nullptr;
    resizeCallback = nullptr;
}

// ---- GL view operations ----

void RagwSceneManip::draw()
{
    renderView(this, preDraw, this);
}

// Only the configuration is the other view's. The data pointer stays this object, so preDraw still
// draws the background images of this view's main.
void RagwSceneManip::renderInView(RgGLConfig* view)
{
    renderView(view, preDraw, this);
}

void RagwSceneManip::resized()
{
    if (resizeCallback)
        resizeCallback(this, resizeData);
}

void RagwSceneManip::glInit()
{
    // The shared GL objects come first, so they exist when the realize callback runs.
    RagScene::createGLObjects();
    if (realizeCallback)
        realizeCallback(this, realizeData);
    // A shape chosen before the frame was realized was only stored, so it is applied here.
    applyCursor();
}

void RagwSceneManip::input(XEvent* event)
{
    switch (event->type) {
    case KeyPress:
    case KeyRelease: {
        char buffer[40];
        KeySym key = NoSymbol;
        XLookupString(&event->xkey, buffer, sizeof buffer, &key, nullptr);
        const int code = RgwKeyCode(key);
        // X reports the modifier state from just before the event: the press of Ctrl does not
        // carry the Ctrl bit yet, and its release still does.
        const int bits = RgwModifierBits(event->xkey.state);
        if (event->type == KeyPress)
            keyPress(code, bits);
        else
            keyRelease(code, bits);
        break;
    }
    case ButtonPress:
        // Positions are passed on as X gives them, relative to the window with y counted down from
        // the top.
        buttonPress(RgwEventButton(event->xbutton.button), RgwModifierBits(event->xbutton.state),
                    event->xbutton.x, event->xbutton.y);
        break;
    case ButtonRelease:
        buttonRelease(RgwEventButton(event->xbutton.button), RgwModifierBits(event->xbutton.state),
                      event->xbutton.x, event->xbutton.y);
        break;
    case MotionNotify:
        pointerMotion(RgwModifierBits(event->xmotion.state), event->xmotion.x, event->xmotion.y);
        break;
    default:
        break;
    }
}

// Makes up for key events that go elsewhere while the pointer is outside. Entering with Ctrl held
// reports Ctrl as pressed (1), leaving with it held reports it as released (0); a key that is not
// held is not reported. During a left-button gesture nothing is reported, so the gesture keeps the
// keys it began with, and Alt is also left out while navigation feedback is on. The after hooks
// run in either case.
void RagwSceneManip::crossing(XEvent* event, int pressed)
{
    const unsigned state = event->xcrossing.state;
    if (!leftDown) {
        if (!navigationFeedback && (state & Mod1Mask) && altKeyChanged)
            altKeyChanged(owner, pressed, altKeyChangedData);
        // The Alt callback may have started a left-button gesture.
        if (!leftDown && (state & ControlMask) && ctrlKeyChanged)
            ctrlKeyChanged(owner, pressed, ctrlKeyChangedData);
    }
    if (pressed)
        afterPointerEntered(event);
    else
        afterPointerLeft(event);
}

void RagwSceneManip::pointerEntered(XEvent* event)
{
    crossing(event, 1);
}

void RagwSceneManip::pointerLeft(XEvent* event)
{
    crossing(event, 0);
}

void RagwSceneManip::afterPointerEntered(XEvent*) {}

void RagwSceneManip::afterPointerLeft(XEvent*) {}

// ---- scene hooks ----

void RagwSceneManip::requestRedraw()
{
    main.scheduleRedraw();
}

bool RagwSceneManip::acceptsInput()
{
    return pointerInside;
}

// The bounds are inclusive pixel numbers: a view of 800 by 600 gives 0 to 799 and 0 to 599. Note
// the order of the parameters, both x values before the y values.
void RagwSceneManip::getViewport(int& x0, int& x1, int& y0, int& y1)
{
    x0 = 0;
    x1 = main.width - 1;
    y0 = 0;
    y1 = main.height - 1;
}

void RagwSceneManip::beginGL()
{
    main.beginGL();
}

void RagwSceneManip::endGL()
{
    main.endGL();
}

void RagwSceneManip::applyViewConfig()
{
    main.beginGL();
    main.setupDefaultView();
    main.endGL();
}

void RagwSceneManip::addViewOverlay(RgDrawable* drawable)
{
    main.addOverlayDrawable(drawable);
}

void RagwSceneManip::toolkitDraw(RgGLConfig* config, RagSceneOverlayCallback overlay, void* overlayData)
{
    drawIfVisible(config, overlay, overlayData);
}

// ---- navigation feedback ----

void RagwSceneManip::showShape(int shape)
{
    // Leaves cursorShape alone, which is what lets applyCursor restore the view's own shape when
    // the gesture ends.
    if (RgwGLXWidget::frame && XtIsRealized(RgwGLXWidget::frame))
        RwSetCursor(RgwGLXWidget::frame, shape);
}

void RagwSceneManip::tumbleStarted()
{
    // With feedback off the base operation is skipped too, not just the pointer shape.
    if (!navigationFeedback)
        return;
    RagSceneManip::tumbleStarted();
    showShape(TumbleShape);
}

void RagwSceneManip::tumbleEnded()
{
    if (!navigationFeedback)
        return;
    // The shape is restored before the base call, as in zoomEnded; the other way round it would
    // wipe out a shape that the base call has just started.
    applyCursor();
    RagSceneManip::tumbleEnded();
}

void RagwSceneManip::trackStarted()
{
    if (!navigationFeedback)
        return;
    RagSceneManip::trackStarted();
    showShape(TrackShape);
}

void RagwSceneManip::trackEnded()
{
    if (!navigationFeedback)
        return;
    applyCursor();
}

void RagwSceneManip::zoomStarted()
{
    if (!navigationFeedback)
        return;
    RagSceneManip::zoomStarted();
    showShape(ZoomShape);
}

void RagwSceneManip::zoomEnded()
{
    if (!navigationFeedback)
        return;
    applyCursor();
    // May start the feedback of a gesture still held again.
    RagSceneManip::zoomEnded();
}

void RagwSceneManip::created() {}

void RagwSceneManip::rightButtonWithModifiers(XEvent*) {}

// ---- handler and drawing area ----

RgManipHandler* RagwSceneManip::manipHandler()
{
    return &handler;
}

RgDrawingArea* RagwSceneManip::drawingArea()
{
    return &main;
}

void RagwSceneManip::attachManipHandler()
{
    // Attaching again must not install a second listener: every event
    // would reach the handler twice.
    if (hasListener(*this, &handler))
        handler.glWidget = this;
    else
        handler.attach(this);
}

void RagwSceneManip::detachManipHandler()
{
    handler.detach();
}

// ---- creation ----

void RagwSceneManip::create(Widget parent, const char* name, const RwArgList& args,
                            GLXContext* shareContext, bool withPopup)
{
    // A stencil buffer is a property of the GLX visual, which is fixed when the widget is created,
    // so asking for it later would have no effect.
    main.stencilWanted = true;
    RgwGLXWidget::create(parent, name, args, shareContext);
    if (withPopup && !navigationFeedback)
        createPopup();
    // Comes last, so that an override finds the widgets and any popup in place.
    created();
}

void RagwSceneManip::create(Widget parent, const char* name, GLXContext* shareContext, bool withPopup)
{
    create(parent, name, RwArgList(), shareContext, withPopup);
}

void RagwSceneManip::create(Widget parent, const char* name)
{
    create(parent, name, RwArgList(), nullptr, true);
}

void RagwSceneManip::createPopup()
{
    RwArgList args;
    args.add(XmNshadowThickness, RwShadowThickness());
    args.add(XmNpopupEnabled, False);
    // The frame is the parent, so the menu goes when the frame goes, and the destroy callback
    // added next clears popupMenu.
    popupMenu = XmCreatePopupMenu(RgwGLXWidget::frame, const_cast<char*>("popupMenu"), args.args(),
                                  static_cast<Cardinal>(args.count()));
    XtAddCallback(popupMenu, XtNdestroyCallback, popupDestroyedCallback, this);
    XtAddCallback(popupMenu, XmNunmapCallback, popupUnmapped, this);

    // An entry without a label becomes a separator. The names are also the keys by which
    // popupButton finds the buttons, so a renamed entry needs the matching accessor changed as
    // well.
    static const struct {
        const char* name;
        const char* label;
        int mode;
    } entries[] = {{"tumbleBtn", "Tumble", Tumble}, {"trackBtn", "Track", Track},
                   {"twistBtn", "Twist", Twist},    {"sep1", nullptr, 0},
                   {"panTiltBtn", "Pan/Tilt", PanTilt}, {"rollBtn", "Roll", Roll}};
    for (const auto& e : entries) {
        if (!e.label) {
            XtVaCreateManagedWidget(e.name, xmSeparatorGadgetClass, popupMenu, nullptr);
            continue;
        }
        Widget button = RwCreateButton(popupMenu, e.name, e.label, modeActivated, this, 0,
                                       XmCreatePushButton, XmNactivateCallback);
        // The one callback serves all the buttons with the view as client data, so each button
        // carries its own mode here for modeActivated to read back.
        XtVaSetValues(button, XmNuserData, reinterpret_cast<XtPointer>(static_cast<intptr_t>(e.mode)),
                      nullptr);
    }
    XtAddEventHandler(mainWidget(), ButtonPressMask | ButtonReleaseMask, False, popupHandler, this);
}

void RagwSceneManip::popupButtonEvent(XEvent* event)
{
    if ((event->type != ButtonPress && event->type != ButtonRelease) || event->xbutton.button != Button3)
        return;
    const unsigned state = event->xbutton.state;
    // Button3 is left out because its own bit is set in the state of its release. Lock and Mod2
    // are left out too, so a state of only Mod2 (16) still posts the menu, while Ctrl (4) sends
    // both press and release to rightButtonWithModifiers.
    const unsigned others = ShiftMask | ControlMask | Mod1Mask | Button1Mask | Button2Mask;
    if (!(state & others)) {
        // Only a press posts the menu: the release of an Alt+right drag
        // whose Alt went up first is no request for it.
        if (event->type == ButtonPress && popupMenu) {
            // Managing the menu is what posts it, so the position has to be set beforehand.
            XmMenuPosition(popupMenu, &event->xbutton);
            XtManageChild(popupMenu);
        }
    } else {
        rightButtonWithModifiers(event);
    }
}

void RagwSceneManip::popupDestroyed()
{
    popupMenu = nullptr;
}

Widget RagwSceneManip::popupButton(const char* name) const
{
    return popupMenu ? RwWidgetByName(popupMenu, name) : nullptr;
}

Widget RagwSceneManip::tumbleButton() const
{
    return popupButton("tumbleBtn");
}

Widget RagwSceneManip::trackButton() const
{
    return popupButton("trackBtn");
}

Widget RagwSceneManip::twistButton() const
{
    return popupButton("twistBtn");
}

Widget RagwSceneManip::panTiltButton() const
{
    return popupButton("panTiltBtn");
}

Widget RagwSceneManip::rollButton() const
{
    return popupButton("rollBtn");
}

// ---- settings ----

void RagwSceneManip::setDepthTest(bool on)
{
    // The flag is kept for a view that is not realized yet; a realized one also gets its GL state
    // changed at once. No redraw is requested here.
    main.depthBuffer = on;
    if (main.isRealized()) {
        main.beginGL();
        RgGlSetDepthTest(on);
        main.endGL();
    }
}

void RagwSceneManip::setCursorShape(int shape)
{
    cursorShape = shape;
    applyCursor();
}

void RagwSceneManip::resetCursor()
{
    setCursorShape(NoCursorShape);
}

void RagwSceneManip::applyCursor()
{
    // Without a realized frame there is no window to carry a cursor; glInit applies the stored
    // shape later.
    if (!RgwGLXWidget::frame || !XtIsRealized(RgwGLXWidget::frame))
        return;
    if (cursorShape == NoCursorShape)
        RwUnsetCursor(RgwGLXWidget::frame);
    else
        RwSetCursor(RgwGLXWidget::frame, cursorShape);
}
