// The OpenGL view of the Qt build: a plain widget holding a drawing window
// that implements the toolkit-neutral drawing area on a child QGLWidget.
// Redraw requests, Qt's own paints included, are merged into one draw after
// the events already posted.
#ifndef RGQ_GL_WIDGET_H
#define RGQ_GL_WIDGET_H

#include <cstdint>

#include <QEvent>
#include <QGLWidget>
#include <QObject>
#include <QWidget>

#include "base/RtArray.h"
#include "base/RtList.h"
#include "graphics/RgDrawingArea.h"

class QMouseEvent;
class QWheelEvent;
class QKeyEvent;
class QEvent;
class QFont;
class RgDrawable;
class RgLRect;
class RgqGLWidget;

class RgqDrawingArea : public RgDrawingArea
{
public:
    RgqDrawingArea() : typeTag(0x456123) {}
    // The GL widget, null before it exists.
    virtual QPaintDevice* paintDevice() = 0;
    // Paints text at the window position of (x, y, z); must be current.
    void drawText(const char* text, const QFont& font, float x, float y, float z);

    const int64_t typeTag;
};

// Turns Qt's events and GL hooks into signals.
class RgqGLWidget_PGLWidget : public QGLWidget
{
    Q_OBJECT

public:
    RgqGLWidget_PGLWidget(const QGLFormat& format, QWidget* parent);
    RgqGLWidget_PGLWidget(QWidget* parent, const QGLWidget* shareWidget);

    bool enterPending;
    bool insideGLHandler;
    int32_t lastButtons;
    int32_t lastModifiers;

signals:
    void initialize();
    void entered(const Qt::MouseButtons& mouse_buttons,
                 const Qt::KeyboardModifiers& keyboard_modifiers);
    void left(const Qt::MouseButtons& mouse_buttons,
              const Qt::KeyboardModifiers& keyboard_modifiers);
    void resized(int width, int height);
    void paint();
    void mouseInput(QMouseEvent* event);
    void mouseWheelEvent(QWheelEvent* event);
    void keyInput(QKeyEvent* event);
    void destroying();
    void hidden();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

class RgqGLWidget_Window : public QObject, public RgqDrawingArea
{
    Q_OBJECT

public:
    typedef void (*Hook)(RgqGLWidget* owner, void* data);

    explicit RgqGLWidget_Window(RgqGLWidget* owner);
    ~RgqGLWidget_Window() override;

    bool isRealized() override;
    bool hasSavedContext() override;
    void saveCurrentContext() override;
    void makeCurrent() override;
    void releaseHook() override;
    void restoreSavedContext() override;
    void setupDefaultView() override;
    QPaintDevice* paintDevice() override;

    void scheduleRedraw();
    void redraw();
    void hide();
    void setClearColour(uint64_t colour);
    void setBackFaceCulling(bool on);
    void setGinitHook(Hook hook, void* data = nullptr);
    void setResizeHook(Hook hook);
    void setDrawHook(Hook hook, void* data = nullptr);
    void setSetupViewHook(Hook hook, void* data = nullptr);
    bool setViewportSize(int width, int height);
    bool grabPixels(RgLRect& out);
    void addOverlayDrawable(RgDrawable* drawable);
    void storeColor(int index, float red, float green, float blue);
    int allocColor(float red, float green, float blue);
    void freeColor(int index);

    RgqGLWidget_PGLWidget* glWidget;
    RgqGLWidget* owner;
    int32_t redrawState; // 0 idle, 1 a timer will draw, 2 a timer will not
    RtDArray<int> colorCells;
    Hook setupViewHook;
    void* setupViewData;
    Hook ginitHook;
    void* ginitData;
    Hook resizeHook;
    Hook drawHook;
    void* drawData;
    int32_t x1, x2, y2, y1;
    bool rgba;
    bool doubleBuffer;
    bool stencilWanted;
    uint64_t clearColour;
    bool initialised;
    bool depthTest;
    bool backFaceCulling;
    int32_t flatShading;
    RtList<RgDrawable*> overlayDrawables;
    bool clearFirst;
    bool viewportDirty;
    bool directRendering;
    bool painted;
    // The window changed size since the last draw: a driver that takes the
    // new size only at a swap gets one before the next draw.
    bool sizeUnsettled;

signals:
    void destroying();

private slots:
    void _initializeGL();
    void _resizeGL(int w, int h);
    void _hidden();
    void _redrawRequest();
    void _mouseInputGL(QMouseEvent* event);
    void _mouseWheelGL(QWheelEvent* event);
    void _keyInputGL(QKeyEvent* event);
    void _enteredGL(const Qt::MouseButtons& buttons, const Qt::KeyboardModifiers& modifiers);
    void _leftGL(const Qt::MouseButtons& buttons, const Qt::KeyboardModifiers& modifiers);
    void _destroyGL();

private:
    friend class RgqGLWidget;
    // Inside Qt's GL hooks the context is already current: the area becomes
    // the current one without another make-current.
    void beginInsideHook();
    void forwardInput(QEvent* event);
    void* dataOr(void* data) const;

    bool adoptingContext_;
};

class RgqGLWidget : public QWidget
{
    Q_OBJECT

public:
    typedef void (*InputFunction)(RgqGLWidget* owner, void* data, QEvent* event);
    typedef void (*CrossingFunction)(RgqGLWidget* owner, void* data, Qt::MouseButtons buttons,
                                     Qt::KeyboardModifiers modifiers);

    explicit RgqGLWidget(QWidget* parent = nullptr);
    ~RgqGLWidget() override;

    void create(RgqGLWidget* shareWith = nullptr);
    void addInputListener(InputFunction function, void* data);
    void setInputHook(InputFunction function);
    void setUserData(void* data);
    void show();
    void hide();
    bool isShown() const;
    bool hasStencil();
    // A copy of the window width pixels wide (height -1: the window's
    // aspect), centred vertically; false when it cannot be read.
    bool grabImage(RgLRect& out, int width, int height = -1);

    RgqGLWidget_Window* glWindow() { return &window; }
    // The event of a deferred redraw, posted at low priority.
    static QEvent::Type redrawEventType();

    struct Listener {
        InputFunction function;
        void* data;
    };

    bool pointerInside;
    bool focusOnEnter;
    RtList<Listener*> inputListeners;
    void* userData;
    RgqGLWidget_Window window;
    InputFunction inputHook;
    CrossingFunction enterHook;
    CrossingFunction leaveHook;

protected:
    bool event(QEvent* event) override;

private slots:
    void _redrawTimeOut();
};

// The six text functions of the GL text layer, on Qt fonts.
void RgqInstallTextFunctions();
// The font of a size class.
QFont RgqTextFont(int sizeClass);
// The window point (GL's y up) where a text at a scene point is painted,
// through the given matrices and viewport; false when the point lies outside
// the viewport or the depth range, where no text is painted.
bool RgqTextWindowPoint(double x, double y, double z, const double modelView[16],
                        const double projection[16], const int viewport[4], double& wx, double& wy);

#endif
