/*
 * Turns the hooks of the GL widget, plain functions with an untyped data pointer, into virtual
 * calls on the object. Both constructors install the hooks; when one fires, its adapter casts the
 * data back and calls the matching virtual method. create() builds the framing form first and the
 * GL widget inside it, and the frame methods then manage, unmanage or destroy that form. The image
 * region and the view translation are worked out from the configuration and the size of the main
 * window.
 */
#include "motif/viewer/RgwGLXWidget.h"

#include <Xm/Form.h>

#include "base/RtCoordSystem.h"
#include "graphics/RgGl.h"
#include "motif/widgets/RwArgList.h"

namespace {

RgwGLXWidget* self(void* data)
{
    // A static_cast from void* makes no adjustment, so the pointer registered with a hook must be
    // exactly an RgwGLXWidget*, as this is in installHooks(), and not a pointer to one of its
    // bases.
    return static_cast<RgwGLXWidget*>(data);
}

void drawAdapter(RgwGLWidget*, void* data) { self(data)->draw(); }
void resizeAdapter(RgwGLWidget*, void* data) { self(data)->resized(); }
void ginitAdapter(RgwGLWidget*, void* data) { self(data)->glInit(); }
void inputAdapter(RgwGLWidget*, void* data, XEvent* event) { self(data)->input(event); }
void overlayInitAdapter(RgwGLWidget*, void* data) { self(data)->overlayInit(); }
void overlayDrawAdapter(RgwGLWidget*, void* data) { self(data)->overlayDraw(); }
void enterAdapter(RgwGLWidget*, void* data, XEvent* event) { self(data)->pointerEntered(event); }
void leaveAdapter(RgwGLWidget*, void* data, XEvent* event) { self(data)->pointerLeft(event); }

void viewAdapter(RgDrawingArea*, void* data)
{
    self(data)->setupView();
}

} // namespace

RgwGLXWidget::RgwGLXWidget() : frame(nullptr), frameMargin(4)
{
    installHooks();
}

// The widget base is default-constructed, so a copy starts without a frame and needs its own
// create(); its margin starts again at 4. RgGLConfig is a virtual base, so a subclass that writes
// its own copy constructor has to initialise it there for the configuration to be carried over.
RgwGLXWidget::RgwGLXWidget(const RgwGLXWidget& other)
    : RgGLConfig(other), RgwGLWidget(), frame(nullptr), frameMargin(4)
{
    installHooks();
    enterHook = enterAdapter;
    leaveHook = leaveAdapter;
    main.backFaceCulling = other.main.backFaceCulling;
    main.clearColour = other.main.clearColour;
}

// Frame, margin and hooks stay those of the target; only the configuration, the culling and the
// clear colour are taken over.
RgwGLXWidget& RgwGLXWidget::operator=(const RgwGLXWidget& other)
{
    if (this != &other) {
        RgGLConfig::operator=(other);
        main.setBackFaceCulling(other.main.backFaceCulling);
        main.clearColour = other.main.clearColour;
    }
    return *this;
}

RgwGLXWidget::~RgwGLXWidget() = default;

void RgwGLXWidget::installHooks()
{
    userData = this;
    main.setDrawHook(drawAdapter, this);
    main.setResizeHook(resizeAdapter);
    main.setGinitHook(ginitAdapter, this);
    main.viewCallback = viewAdapter;
    main.viewCallbackData = this;
    inputHook = inputAdapter;
}

void RgwGLXWidget::overlayInit() {}
void RgwGLXWidget::overlayDraw() {}
void RgwGLXWidget::pointerEntered(XEvent*) {}
void RgwGLXWidget::pointerLeft(XEvent*) {}

void RgwGLXWidget::setupView()
{
    applyProjection(main.width, main.height);
}

void RgwGLXWidget::create(Widget parent, const char* name, const RwArgList& args,
                          GLXContext* shareContext)
{
    // XtCreateWidget does not manage the form; manageFrame() does that.
    frame = XtCreateWidget(name, xmFormWidgetClass, parent, args.args(),
                           static_cast<Cardinal>(args.count()));
    // The shadow is as thick as the margin given to the GL widget's attachments below, so with the
    // default of 4 the sunken edge fills the gap around it. A change of frameMargin after this
    // call has no effect on either.
    XtVaSetValues(frame, XmNshadowThickness, frameMargin, XmNshadowType, XmSHADOW_IN, nullptr);
    RwArgList glArgs;
    glArgs.add(XmNtraversalOn, True);
    glArgs.attachToForm("LRTB", frameMargin);
    RgwGLWidget::create(frame, "glWidget", glArgs, shareContext);
    manage();
}

void RgwGLXWidget::createWithOverlay(Widget parent, const char* name,
                                     GLXContext* shareContext)
{
    // The overlay hooks have to be set before create() so that they are in place when the widget
    // comes into being. A plain create() leaves them unset.
    if (overlayWanted) {
        overlay.setGinitHook(overlayInitAdapter, this);
        overlay.setDrawHook(overlayDrawAdapter, this);
    }
    create(parent, name, RwArgList(), shareContext);
}

void RgwGLXWidget::manageFrame()
{
    if (frame)
        XtManageChild(frame);
}

void RgwGLXWidget::unmanageFrame()
{
    if (frame)
        XtUnmanageChild(frame);
}

void RgwGLXWidget::destroyFrame()
{
    if (frame) {
        Widget f = frame;
        // The member is cleared before the destruction starts, so a frame method called meanwhile
        // finds null and does nothing. Xt destroys the GL widget together with the form, its
        // parent.
        frame = nullptr;
        XtDestroyWidget(f);
    }
}

// A region size given in the configuration is used as it stands; otherwise the largest region of
// the wanted aspect is fitted into the window. It is centred and then moved by imageShift. For a
// window of 800 by 600 with aspect 1 and no shift, the region is 600 by 600, left 100, right 699,
// bottom 0, top 599.
void RgwGLXWidget::imageRegion(float& left, float& right, float& bottom, float& top) const
{
    const float w = static_cast<float>(main.width);
    const float h = static_cast<float>(main.height);
    float rw = regionSize[0];
    float rh = regionSize[1];
    // Both sizes must be zero for the fit. Without a positive aspectRatio the window's own is
    // used, or 1 when the height is zero, which keeps the divisions defined.
    if (rw == 0 && rh == 0) {
        const float aspect = aspectRatio > 0 ? aspectRatio : (h > 0 ? w / h : 1);
        if (h > 0 && w / h > aspect) {
            rh = h;
            rw = h * aspect;
        } else {
            rw = w;
            rh = aspect > 0 ? w / aspect : h;
        }
    }
    left = (w - rw) * 0.5f + imageShift[0];
    // Right and top name the last pixel inside the region, hence the 1 taken off.
    right = left + rw - 1;
    bottom = (h - rh) * 0.5f + imageShift[1];
    top = bottom + rh - 1;
}

void RgwGLXWidget::viewTranslationMatrix(RtCoordSystem& out)
{
    main.beginGL();
    applyProjection(main.width, main.height);
    // The matrix is read back from GL, after the projection for the present window size has been
    // applied and before endGL().
    float m[16];
    RgGlGetModelViewMatrix(m);
    main.endGL();
    const RtCoordSystem view(m);
    RtCoordSystem rotation(view);
    rotation(3, 0) = rotation(3, 1) = rotation(3, 2) = 0;
    // The transpose of a pure rotation is its inverse, so multiplying the view by it cancels the
    // turning. The translation row is zeroed first because the transpose would otherwise move it
    // into the last column.
    rotation.transpose();
    RtMultiplyCoordSystem(out, view, rotation);
}
