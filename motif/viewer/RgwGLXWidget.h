// A GL widget with a view configuration: subclasses draw, follow size
// changes, initialise GL and take X input by overriding virtual operations
// instead of installing hooks. It sits in a framing form with a sunken
// shadow.
#ifndef RGW_GLX_WIDGET_H
#define RGW_GLX_WIDGET_H

#include "graphics/RgGLConfig.h"
#include "motif/viewer/RgwGLWidget.h"

class RtCoordSystem;

class RgwGLXWidget : public RgwGLWidget, public virtual RgGLConfig
{
public:
    RgwGLXWidget();
    // Also routes pointer entry and exit to pointerEntered and pointerLeft.
    RgwGLXWidget(const RgwGLXWidget& other);
    RgwGLXWidget& operator=(const RgwGLXWidget& other);
    ~RgwGLXWidget() override;

    virtual void draw() = 0;
    virtual void resized() = 0;
    virtual void glInit() = 0;
    virtual void input(XEvent* event) = 0;
    virtual void overlayInit();
    virtual void overlayDraw();
    // The configuration's projection for the main window's size.
    virtual void setupView();
    virtual void pointerEntered(XEvent* event);
    virtual void pointerLeft(XEvent* event);

    void create(Widget parent, const char* name, const RwArgList& args,
                GLXContext* shareContext);
    void createWithOverlay(Widget parent, const char* name, GLXContext* shareContext);
    void manageFrame();
    void unmanageFrame();
    void destroyFrame();
    Widget frameWidget() const { return frame; }
    // The window pixels that show the image frame.
    void imageRegion(float& left, float& right, float& bottom, float& top) const;
    // The view matrix with its rotation taken out.
    void viewTranslationMatrix(RtCoordSystem& out);

    Widget frame;
    int32_t frameMargin;

private:
    void installHooks();
};

#endif
