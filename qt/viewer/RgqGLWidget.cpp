/*
 * Hosts an OpenGL view inside a Qt widget and supplies the GL text functions through QPainter. The
 * inner QGLWidget turns Qt's virtual handlers into signals, the window object receives them and
 * keeps the viewport, the GL settings and the redraw state, and the outer widget owns both and
 * passes input to hooks and listeners. A paint event does not draw: it schedules a posted event,
 * and that event's handler calls redraw, which clears, runs the draw hook, adds the overlays and
 * swaps. Format flags such as doubleBuffer and rgba must be set before create, which reads them
 * once for the new GL widget.
 */
#include "qt/viewer/RgqGLWidget.h"

#include <GL/gl.h>

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGLContext>
#include <QGLPixelBuffer>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QWheelEvent>

#include "graphics/RgDrawable.h"
#include "graphics/RgGl.h"
#include "graphics/RgLRect.h"

// ---- GL text ----

QFont RgqTextFont(int sizeClass)
{
    // The size of -1 leaves the choice to Qt, so a size class not listed below gets helvetica at
    // the default size and weight.
    QFont font(QStringLiteral("helvetica"), -1);
    switch (sizeClass) {
    case 0:
        font.setWeight(QFont::Normal);
        font.setPixelSize(12);
        break;
    case 1:
        font.setWeight(QFont::Bold);
        font.setPixelSize(18);
        break;
    case 5:
        font.setWeight(QFont::Bold);
        font.setPixelSize(48);
        break;
    default:
        break;
    }
    return font;
}

namespace {

// Whether the back buffer holds the pixel (x, y). Mesa's software
// rasteriser takes a window's new size only at a swap: until then it draws
// into a buffer of the old size, and a read outside it leaves the pixel as
// it was.
bool backBufferCovers(int x, int y)
{
    // A marker value that the read overwrites if the pixel exists. A pixel that really holds 1, 2,
    // 3, 4 is taken for a missing one, which costs redraw one additional swap.
    GLubyte pixel[4] = {1, 2, 3, 4};
    GLint pack = 4, read = GL_BACK;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glGetIntegerv(GL_READ_BUFFER, &read);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glReadBuffer(GLenum(read));
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    return !(pixel[0] == 1 && pixel[1] == 2 && pixel[2] == 3 && pixel[3] == 4);
}

QFont currentFont()
{
    return RgqTextFont(RgGlGetFontSize());
}

void drawString(const char* text)
{
    // Text can be drawn only into an area of the Qt kind, because drawText needs its paint device;
    // with another current area, or none, the call does nothing.
    RgqDrawingArea* area = dynamic_cast<RgqDrawingArea*>(RgDrawingArea::current());
    if (!area || !text)
        return;
    float x, y, z;
    RgGlGetRasterPos(x, y, z);
    area->drawText(text, currentFont(), x, y, z);
}

int textHeight()
{
    return QFontMetrics(currentFont()).height();
}

int textWidth(const char* text)
{
    return QFontMetrics(currentFont()).horizontalAdvance(QString::fromLatin1(text ? text : ""));
}

int textAscent()
{
    return QFontMetrics(currentFont()).ascent();
}

int textAdjustedAscent()
{
    // Size class 0 reports two pixels less than the font's ascent; the other classes report it
    // unchanged.
    return textAscent() - (RgGlGetFontSize() == 0 ? 2 : 0);
}

int textDescent()
{
    return QFontMetrics(currentFont()).descent();
}

} // namespace

void RgqInstallTextFunctions()
{
    // The table is filled by position, so the order here must follow the fields of
    // RgGlTextFunctions.
    RgGlTextFunctions functions = {drawString,  textHeight,         textWidth,
                                   textAscent, textAdjustedAscent, textDescent};
    RgGlSetTextFunctions(functions);
}

bool RgqTextWindowPoint(double x, double y, double z, const double modelView[16],
                        const double projection[16], const int viewport[4], double& wx, double& wy)
{
    // The matrices are column-major, as glGetDoublev delivers them: element r of a column is at
    // column * 4 + r.
    const double in[4] = {x, y, z, 1};
    double eye[4], clip[4];
    for (int r = 0; r < 4; ++r)
        eye[r] = modelView[r] * in[0] + modelView[4 + r] * in[1] + modelView[8 + r] * in[2] +
                 modelView[12 + r] * in[3];
    for (int r = 0; r < 4; ++r)
        clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] +
                  projection[8 + r] * eye[2] + projection[12 + r] * eye[3];
    double depth = 0;
    wx = wy = 0;
    // Maps the range -1 to 1 onto the viewport. With a viewport of 0, 0, 200, 100, a divided x of
    // 0.5 gives 1.5 * 200 / 2 = 150 and a y of 0 gives 50.
    if (clip[3] != 0) {
        wx = (clip[0] / clip[3] + 1) * viewport[2] / 2 + viewport[0];
        wy = (clip[1] / clip[3] + 1) * viewport[3] / 2 + viewport[1];
        depth = (clip[2] / clip[3] + 1) / 2;
    }
    // Points on the viewport's border are accepted. In depth the near plane (0) is accepted and
    // the far plane (1) is not.
    return !(wx < viewport[0] || wy < viewport[1] || wx > viewport[0] + viewport[2] ||
             wy > viewport[1] + viewport[3] || depth >= 1 || depth < 0);
}

void RgqDrawingArea::drawText(const char* text, const QFont& font, float x, float y, float z)
{
    // The device must be a QGLWidget or a QGLPixelBuffer: whatever is not the first is cast to the
    // second unchecked.
    QPaintDevice* device = paintDevice();
    if (!device)
        return;
    int deviceHeight;
    if (QGLWidget* gl = dynamic_cast<QGLWidget*>(device))
        deviceHeight = gl->context()->device()->height();
    else
        deviceHeight = static_cast<QGLPixelBuffer*>(device)->height();

    GLdouble modelView[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    double wx, wy;
    // Text is dropped as a whole when its start point is outside the view. This happens before any
    // state is pushed, so there is nothing to undo on return.
    if (!RgqTextWindowPoint(x, y, z, modelView, projection, viewport, wx, wy))
        return;

    // QPainter changes GL state and matrices freely, so attributes and all three matrix stacks are
    // saved here and restored in reverse order at the end. The attribute push comes before the
    // first glMatrixMode, so the final pop also brings back the caller's matrix mode.
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    const uint16_t projectionDepth = RgGlPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    const uint16_t modelViewDepth = RgGlPushMatrix();
    glShadeModel(GL_FLAT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    // The blend for colours already multiplied by their alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    QPaintEngine* engine = device->paintEngine();
    // Qt allows one active painter on a device, so a painter already at work there is borrowed; a
    // new one is made, ended and deleted only when there is none.
    QPainter* painter = engine && engine->isActive() ? engine->painter() : nullptr;
    QPainter* own = nullptr;
    if (!painter)
        painter = own = new QPainter(device);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // A borrowed painter must go back to its user with its own pen and font.
    const QPen savedPen = painter->pen();
    const QFont savedFont = painter->font();
    painter->setPen(QColor::fromRgbF(colour[0], colour[1], colour[2], colour[3]));
    painter->setFont(font);
    // GL counts y from the bottom and QPainter from the top: in a device 100 high, a wy of 30
    // becomes 70.
    painter->drawText(qRound(wx), qRound(deviceHeight - wy), QString::fromLatin1(text));
    painter->setPen(savedPen);
    painter->setFont(savedFont);
    if (own) {
        own->end();
        delete own;
    }

    glMatrixMode(GL_MODELVIEW);
    RgGlPopMatrix(modelViewDepth);
    glMatrixMode(GL_PROJECTION);
    RgGlPopMatrix(projectionDepth);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glPopAttrib();
    glPopClientAttrib();
}

// ---- RgqGLWidget_PGLWidget ----

RgqGLWidget_PGLWidget::RgqGLWidget_PGLWidget(const QGLFormat& format, QWidget* parent)
    : QGLWidget(format, parent), enterPending(false), insideGLHandler(false), lastButtons(0),
      lastModifiers(0)
{
    // QGLWidget would otherwise swap after paintGL, which here merely schedules a redraw and has
    // put nothing new in the back buffer. The window's redraw does the swapping.
    setAutoBufferSwap(false);
}

RgqGLWidget_PGLWidget::RgqGLWidget_PGLWidget(QWidget* parent, const QGLWidget* shareWidget)
    : QGLWidget(parent, shareWidget), enterPending(false), insideGLHandler(false),
      lastButtons(0), lastModifiers(0)
{
    setAutoBufferSwap(false);
}

void RgqGLWidget_PGLWidget::initializeGL()
{
    // While this flag is set Qt has already made the context current, and the window's redraw then
    // leaves out its own beginGL and endGL.
    insideGLHandler = true;
    emit initialize();
    insideGLHandler = false;
}

void RgqGLWidget_PGLWidget::resizeGL(int w, int h)
{
    insideGLHandler = true;
    emit resized(w, h);
    insideGLHandler = false;
}

void RgqGLWidget_PGLWidget::paintGL()
{
    insideGLHandler = true;
    emit paint();
    insideGLHandler = false;
}

void RgqGLWidget_PGLWidget::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit mouseInput(event);
}

void RgqGLWidget_PGLWidget::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    emit mouseInput(event);
}

void RgqGLWidget_PGLWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    emit mouseInput(event);
}

void RgqGLWidget_PGLWidget::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // Kept because a leave event carries no buttons or modifiers; leaveEvent reports those of the
    // last motion.
    lastButtons = int32_t(event->buttons());
    lastModifiers = int32_t(event->modifiers());
    // The entered signal goes out before the motion itself, so an enter hook has run by the time
    // the input hooks see the first move.
    if (enterPending) {
        emit entered(Qt::MouseButtons(lastButtons), Qt::KeyboardModifiers(lastModifiers));
        enterPending = false;
    }
    emit mouseInput(event);
}

void RgqGLWidget_PGLWidget::enterEvent(QEvent* event)
{
    event->accept();
    // Reported with the first motion, which carries the buttons.
    enterPending = true;
}

void RgqGLWidget_PGLWidget::leaveEvent(QEvent* event)
{
    event->accept();
    emit left(Qt::MouseButtons(lastButtons), Qt::KeyboardModifiers(lastModifiers));
    lastButtons = 0;
    lastModifiers = 0;
}

void RgqGLWidget_PGLWidget::wheelEvent(QWheelEvent* event)
{
    event->accept();
    emit mouseWheelEvent(event);
}

void RgqGLWidget_PGLWidget::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    emit keyInput(event);
}

void RgqGLWidget_PGLWidget::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    emit keyInput(event);
}

void RgqGLWidget_PGLWidget::hideEvent(QHideEvent* event)
{
    event->accept();
    emit hidden();
}

// ---- RgqGLWidget_Window ----

RgqGLWidget_Window::RgqGLWidget_Window(RgqGLWidget* ownerWidget)
    : glWidget(nullptr), owner(ownerWidget), redrawState(0), setupViewHook(nullptr),
      setupViewData(nullptr), ginitHook(nullptr), ginitData(nullptr), resizeHook(nullptr),
      drawHook(nullptr), drawData(nullptr), x1(0), x2(-1), y2(-1), y1(0), rgba(true),
      doubleBuffer(true), stencilWanted(false), clearColour(0), initialised(false),
      depthTest(false), backFaceCulling(false), flatShading(0), clearFirst(true),
      viewportDirty(false), directRendering(true), painted(false), sizeUnsettled(false),
      adoptingContext_(false)
{
    rgbaMode = true;
}

RgqGLWidget_Window::~RgqGLWidget_Window()
{
    overlayDrawables.deleteAll();
    colorCells.freeAll();
}

bool RgqGLWidget_Window::isRealized()
{
    return initialised;
}

bool RgqGLWidget_Window::hasSavedContext()
{
    return false;
}

void RgqGLWidget_Window::saveCurrentContext() {}

void RgqGLWidget_Window::makeCurrent()
{
    // Inside Qt's own GL handlers the context is current already, so beginInsideHook sets
    // adoptingContext_ to turn this call into a no-op.
    if (glWidget && !adoptingContext_)
        glWidget->makeCurrent();
}

void RgqGLWidget_Window::releaseHook()
{
    if (glWidget)
        glWidget->doneCurrent();
}

void RgqGLWidget_Window::restoreSavedContext() {}

void RgqGLWidget_Window::setupDefaultView()
{
    savedLineWidth = RgGlGetLineWidth();
    if (setupViewHook) {
        setupViewHook(owner, dataOr(setupViewData));
        return;
    }
    // One unit per pixel, with whole coordinates on pixel centres: a view 100 wide has x2 = 99 and
    // spans -0.5 to 99.5.
    RgGlSetOrtho2D(-0.5f, float(x2 - x1) + 0.5f, -0.5f, float(y2 - y1) + 0.5f);
}

QPaintDevice* RgqGLWidget_Window::paintDevice()
{
    return glWidget;
}

void* RgqGLWidget_Window::dataOr(void* data) const
{
    // A hook registered without data of its own gets the owner's userData.
    return data ? data : owner->userData;
}

void RgqGLWidget_Window::beginInsideHook()
{
    adoptingContext_ = true;
    beginGL();
    adoptingContext_ = false;
}

void RgqGLWidget_Window::scheduleRedraw()
{
    // At most one event is queued at a time. In state 1 the request joins the one already waiting;
    // in state 2 that event is still in the queue, so going back to 1 revives it without posting
    // another.
    if (redrawState == 0) {
        redrawState = 1;
        // Behind every event already posted: what this turn deferred (the
        // manipulator handler's motion step) runs first and joins the one
        // picture instead of asking for a second.
        QCoreApplication::postEvent(owner, new QEvent(RgqGLWidget::redrawEventType()),
                                    Qt::LowEventPriority);
    } else if (redrawState == 2) {
        redrawState = 1;
    }
}

void RgqGLWidget_Window::redraw()
{
    const bool inside = glWidget && glWidget->insideGLHandler;
    if (!inside)
        beginGL();
    // setViewportSize can run without a current context, so it only marks the viewport as changed
    // and the GL call is made here.
    if (viewportDirty) {
        glViewport(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
        viewportDirty = false;
    }
    // Probes the top right pixel, the first to be missing if the buffer is still smaller. If it
    // is, a swap before drawing makes the rasteriser take the new size, so that this picture is
    // not cut off. Done once after a size change.
    if (sizeUnsettled && doubleBuffer && glWidget) {
        sizeUnsettled = false;
        if (!backBufferCovers(x2, y2))
            glWidget->swapBuffers();
    }
    if (clearFirst) {
        // The packed colour holds red in the lowest byte, then green, blue and alpha: 0xff0080ff
        // clears to red 1, green 0.502, blue 0 and alpha 1.
        if (rgba)
            glClearColor(float(clearColour & 0xff) / 255.0f, float((clearColour >> 8) & 0xff) / 255.0f,
                         float((clearColour >> 16) & 0xff) / 255.0f,
                         float((clearColour >> 24) & 0xff) / 255.0f);
        else
            glClearIndex(float(clearColour));
        glClear(GL_COLOR_BUFFER_BIT | (depthTest ? GL_DEPTH_BUFFER_BIT : 0));
    }
    if (drawHook)
        drawHook(owner, dataOr(drawData));
    // Drawn after the hook so that the overlays lie on top of its picture.
    RgDrawOverlayDrawables(*this, overlayDrawables);
    if (doubleBuffer && glWidget)
        glWidget->swapBuffers();
    else
        glFlush();

    if (!inside)
        endGL();
}

void RgqGLWidget_Window::hide()
{
    // The queued event cannot be taken back; state 2 makes _redrawTimeOut skip the drawing and
    // return to idle.
    if (redrawState == 1)
        redrawState = 2;
    if (glWidget)
        glWidget->hide();
}

void RgqGLWidget_Window::setClearColour(uint64_t colour)
{
    clearColour = colour;
}

void RgqGLWidget_Window::setBackFaceCulling(bool on)
{
    // Before the context exists the setting is just stored; _initializeGL applies it.
    backFaceCulling = on;
    if (initialised) {
        beginGL();
        RgGlSetBackFaceCulling(on);
        endGL();
    }
}

void RgqGLWidget_Window::setGinitHook(Hook hook, void* data)
{
    ginitHook = hook;
    ginitData = data;
}

void RgqGLWidget_Window::setResizeHook(Hook hook)
{
    resizeHook = hook;
}

void RgqGLWidget_Window::setDrawHook(Hook hook, void* data)
{
    drawHook = hook;
    drawData = data;
}

void RgqGLWidget_Window::setSetupViewHook(Hook hook, void* data)
{
    setupViewHook = hook;
    setupViewData = data;
}

bool RgqGLWidget_Window::setViewportSize(int w, int h)
{
    // Compared before width and height are overwritten below; a real change makes the next redraw
    // check the back buffer.
    if (w != width || h != height)
        sizeUnsettled = true;
    x1 = y1 = 0;
    // The corners are inclusive, so a width of 0 gives x2 = -1 and the result is false: the
    // viewport is empty.
    x2 = w - 1;
    y2 = h - 1;
    width = w;
    height = h;
    viewportDirty = true;
    return x1 <= x2 && y1 <= y2;
}

bool RgqGLWidget_Window::grabPixels(RgLRect& out)
{
    beginGL();
    const bool ok = out.readFromFramebuffer(x1, y1, x2, y2);
    endGL();
    return ok;
}

void RgqGLWidget_Window::addOverlayDrawable(RgDrawable* drawable)
{
    overlayDrawables.append(drawable);
}

void RgqGLWidget_Window::storeColor(int index, float red, float green, float blue)
{
    if (!glWidget || index < 0)
        return;
    QGLColormap map = glWidget->colormap();
    if (index >= map.size())
        return;
    // Components are expected in the range 0 to 1 and are cut, not rounded: 0.5 becomes 127.
    map.setEntry(index, qRgba(int(red * 255), int(green * 255), int(blue * 255), 255));
    glWidget->setColormap(map);
    if (index < colorCells.count)
        colorCells[index] = 1;
}

int RgqGLWidget_Window::allocColor(float red, float green, float blue)
{
    // Takes the first free cell. The list is filled by _initializeGL in colour index mode; in RGBA
    // mode it is not filled there.
    for (int i = 0; i < colorCells.count; ++i) {
        if (!colorCells[i]) {
            storeColor(i, red, green, blue);
            // storeColor returns early without marking the cell if the colour map is too short, so
            // it is marked here in any case.
            colorCells[i] = 1;
            return i;
        }
    }
    // No cell was free. _initializeGL marks cell 0 as used, so the search does not hand it out
    // unless it has been freed.
    return 0;
}

void RgqGLWidget_Window::freeColor(int index)
{
    if (index >= 0 && index < colorCells.count)
        colorCells[index] = 0;
}

void RgqGLWidget_Window::_initializeGL()
{
    beginInsideHook();
    if (!rgba && glWidget) {
        colorCells.resizeFill(glWidget->colormap().size(), 0);
        if (colorCells.count > 0)
            colorCells[0] = 1;
    }
    // From here on the setters talk to GL directly; the values stored before that are applied by
    // the next lines.
    initialised = true;
    RgGlSetDepthTest(depthTest);
    RgGlSetBackFaceCulling(backFaceCulling);
    RgGlSetFlatShading(flatShading != 0);
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    depthBits = bits;
    // The hook runs with the context current and the settings applied, but before the viewport
    // takes the widget's size.
    if (ginitHook)
        ginitHook(owner, dataOr(ginitData));
    if (glWidget && setViewportSize(glWidget->width(), glWidget->height()))
        setupDefaultView();
    endGL();
}

void RgqGLWidget_Window::_resizeGL(int w, int h)
{
    // The size is recorded first, even for a hidden view; the projection and the resize hook
    // follow only for a visible one with a real area.
    if (!setViewportSize(w, h) || !glWidget || !glWidget->isVisible() || w <= 0 || h <= 0)
        return;
    beginInsideHook();
    setupDefaultView();
    if (resizeHook)
        resizeHook(owner, owner->userData);
    endGL();
}

void RgqGLWidget_Window::_redrawRequest()
{
    // Marks that Qt has painted the widget at least once; until then _redrawTimeOut draws nothing.
    painted = true;
    beginInsideHook();
    if (glWidget && glWidget->isVisible())
        scheduleRedraw();
    endGL();
}

void RgqGLWidget_Window::forwardInput(QEvent* event)
{
    // The hook sees the event before the listeners, which follow in the order they were added.
    if (owner->inputHook)
        owner->inputHook(owner, owner->userData, event);
    // A listener may leave the list while it runs.
    for (int i = 0; i < owner->inputListeners.count; ++i) {
        RgqGLWidget::Listener** l = owner->inputListeners.at(i);
        if (!l)
            break;
        (*l)->function(owner, (*l)->data, event);
    }
}

void RgqGLWidget_Window::_mouseInputGL(QMouseEvent* event)
{
    forwardInput(event);
}

void RgqGLWidget_Window::_mouseWheelGL(QWheelEvent* event)
{
    forwardInput(event);
}

void RgqGLWidget_Window::_keyInputGL(QKeyEvent* event)
{
    forwardInput(event);
}

void RgqGLWidget_Window::_enteredGL(const Qt::MouseButtons& buttons,
                                    const Qt::KeyboardModifiers& modifiers)
{
    // Set before the hook runs, so the hook already finds the new state.
    owner->pointerInside = true;
    if (owner->enterHook)
        owner->enterHook(owner, owner->userData, buttons, modifiers);
    // Key events go to the widget with the focus, so taking it here lets the view get keys without
    // a click.
    if (owner->focusOnEnter && glWidget)
        glWidget->setFocus(Qt::OtherFocusReason);
}

void RgqGLWidget_Window::_leftGL(const Qt::MouseButtons& buttons,
                                 const Qt::KeyboardModifiers& modifiers)
{
    owner->pointerInside = false;
    if (owner->leaveHook)
        owner->leaveHook(owner, owner->userData, buttons, modifiers);
}

void RgqGLWidget_Window::_hidden()
{
    if (!glWidget)
        return;
    // If another area is current, its context is made current again; if this one is, its GL
    // section is closed, as the widget is no longer showing.
    RgDrawingArea* current = RgDrawingArea::current();
    if (current && current != this)
        current->makeCurrent();
    else if (current == this)
        endGL();
}

void RgqGLWidget_Window::_destroyGL()
{
    // Cleared first: makeCurrent and releaseHook test this pointer, so nothing below can reach the
    // dying widget through them.
    glWidget = nullptr;
    if (previous == this)
        previous = nullptr;
    if (RgDrawingArea::current() == this)
        endGL();
}

// ---- RgqGLWidget ----

RgqGLWidget::RgqGLWidget(QWidget* parent)
    : QWidget(parent), pointerInside(false), focusOnEnter(true), userData(nullptr),
      window(this), inputHook(nullptr), enterHook(nullptr), leaveHook(nullptr)
{
    RgqInstallTextFunctions();
}

RgqGLWidget::~RgqGLWidget()
{
    // The entries were allocated by addInputListener and belong to this widget.
    for (int i = 0; i < inputListeners.count; ++i)
        delete *inputListeners.at(i);
    inputListeners.deleteAll();
}

void RgqGLWidget::create(RgqGLWidget* shareWith)
{
    RgqGLWidget_PGLWidget* old = window.glWidget;
    // Closes an open GL section while the window still points at the old widget, whose context it
    // was opened on.
    if (RgDrawingArea::current() == &window)
        window.endGL();

    RgqGLWidget_PGLWidget* gl;
    QGLWidget* share =
        shareWith ? dynamic_cast<QGLWidget*>(shareWith->window.paintDevice()) : nullptr;
    // A sharing widget is built without the format flags, which are used only in the other branch.
    if (share) {
        gl = new RgqGLWidget_PGLWidget(this, share);
    } else {
        QGLFormat format;
        format.setStencil(window.stencilWanted);
        format.setDirectRendering(window.directRendering);
        format.setDoubleBuffer(window.doubleBuffer);
        format.setRgba(window.rgba);
        gl = new RgqGLWidget_PGLWidget(format, this);
    }
    gl->setAttribute(Qt::WA_MouseTracking, true);
    // Without tracking, Qt reports motion only while a button is down, and the entered signal
    // waits for the first motion.
    gl->setMouseTracking(true);
    gl->setAutoFillBackground(false);

    // A QWidget holds one layout at a time, so a previous one must go before the new grid can be
    // installed.
    delete layout();
    QGridLayout* grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(gl, 0, 0, -1, -1);

    // Set before the new widget can send its first signal, since the window's slots work through
    // this pointer.
    window.glWidget = gl;
    connect(gl, SIGNAL(initialize()), &window, SLOT(_initializeGL()));
    connect(gl, SIGNAL(paint()), &window, SLOT(_redrawRequest()));
    connect(gl, SIGNAL(resized(int, int)), &window, SLOT(_resizeGL(int, int)));
    connect(gl, SIGNAL(hidden()), &window, SLOT(_hidden()));
    connect(gl, SIGNAL(mouseInput(QMouseEvent*)), &window, SLOT(_mouseInputGL(QMouseEvent*)));
    connect(gl, SIGNAL(mouseWheelEvent(QWheelEvent*)), &window,
            SLOT(_mouseWheelGL(QWheelEvent*)));
    connect(gl, SIGNAL(keyInput(QKeyEvent*)), &window, SLOT(_keyInputGL(QKeyEvent*)));
    connect(gl, SIGNAL(entered(const Qt::MouseButtons&, const Qt::KeyboardModifiers&)), &window,
            SLOT(_enteredGL(const Qt::MouseButtons&, const Qt::KeyboardModifiers&)));
    connect(gl, SIGNAL(left(const Qt::MouseButtons&, const Qt::KeyboardModifiers&)), &window,
            SLOT(_leftGL(const Qt::MouseButtons&, const Qt::KeyboardModifiers&)));
    connect(gl, SIGNAL(destroying()), &window, SLOT(_destroyGL()));

    if (old) {
        // Its hide must not reach the window, which now serves the new one.
        old->disconnect(&window);
        // The disconnect also keeps a destroying signal away from _destroyGL, which would clear
        // the pointer to the new widget.
        delete old;
    }
}

void RgqGLWidget::addInputListener(InputFunction function, void* data)
{
    inputListeners.append(new Listener{function, data});
}

void RgqGLWidget::setInputHook(InputFunction function)
{
    inputHook = function;
}

void RgqGLWidget::setUserData(void* data)
{
    userData = data;
}

void RgqGLWidget::show()
{
    // Shows the inner GL widget, not this outer one; hide and isShown likewise refer to the inner
    // one.
    if (window.glWidget)
        window.glWidget->show();
}

void RgqGLWidget::hide()
{
    window.hide();
}

bool RgqGLWidget::isShown() const
{
    return window.glWidget && !window.glWidget->isHidden();
}

bool RgqGLWidget::hasStencil()
{
    window.beginGL();
    // Fewer than 8 stencil bits count as none.
    const bool stencil = RgGlGetStencilBits() > 7;
    window.endGL();
    return stencil;
}

bool RgqGLWidget::grabImage(RgLRect& out, int w, int h)
{
    RgLRect whole;
    if (!window.grabPixels(whole) || w <= 0)
        return false;
    const int W = whole.width(), H = whole.height();
    // A height of -1 keeps the proportions: a 400 x 300 view at w = 200 gives h = 150.
    if (h == -1)
        h = int(float(H) / float(W) * float(w) + 0.5f);
    if (h <= 0 || !out.setBounds(0, 0, w - 1, h - 1))
        return false;
    const float colStep = float(W) / float(w);
    // Rows are stepped at about the same scale as columns and centred by yOffset. For a 400 x 300
    // view taken at 200 x 100, both steps are 2 and yOffset is 50, which cuts 50 rows from top and
    // bottom; at 200 x 200 yOffset is -50, which leaves bands.
    const float rowStep = float(int(float(W) * (float(h) / float(w)) + 0.5f)) / float(h);
    const float yOffset = (float(H) - float(h) * rowStep) * 0.5f;
    for (int i = 0; i < h; ++i) {
        const int r = int(float(i) * rowStep + yOffset + 0.5f);
        for (int j = 0; j < w; ++j) {
            const int c = int(float(j) * colStep + 0.5f);
            // Positions outside the grabbed picture, such as those bands, are filled with 0.
            out.setPixel(j, i, r >= 0 && r < H && c < W ? whole.pixel(c, r) : 0);
        }
    }
    return true;
}

QEvent::Type RgqGLWidget::redrawEventType()
{
    // Registered once, on first use, and shared by all widgets of this class.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool RgqGLWidget::event(QEvent* event)
{
    if (event->type() == redrawEventType()) {
        _redrawTimeOut();
        return true;
    }
    return QWidget::event(event);
}

void RgqGLWidget::_redrawTimeOut()
{
    // A request made before the first paint is dropped without loss, because that paint schedules
    // a redraw itself.
    if (window.redrawState == 1 && window.glWidget && window.glWidget->isVisible() &&
        window.painted)
        window.redraw();
    // Reset after drawing, so a scheduleRedraw made from inside the draw hook still finds state 1
    // and queues nothing.
    window.redrawState = 0;
}
