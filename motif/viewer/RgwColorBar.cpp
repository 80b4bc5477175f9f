/*
 * Provides two colour controls drawn with GL: a gradient bar with a pointer at a position from 0
 * to 1, and a hexagon for choosing hue and saturation. Static hook functions receive the control
 * as a void pointer and forward drawing, initialization and X events to its methods. Pointer input
 * is converted to a position or colour by the inverse of the mapping used for drawing, a redraw is
 * scheduled, and the owner's drag or release callback runs afterwards. The setters change state
 * and request a redraw but call no owner callback, so an owner can set values from inside a
 * callback without looping.
 */
#include "motif/viewer/RgwColorBar.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "base/RtColor.h"
#include "graphics/RgGl.h"
#include "graphics/RgGlShapes.h"
#include "motif/widgets/RwArgList.h"

namespace {

const float kHexHeight = 0.8944272f; // height over width of the hexagon

float clamp01(float x)
{
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}

void barDraw(RgwGLWidget*, void* data) { static_cast<RgwColorBar*>(data)->drawBar(); }
void barInput(RgwGLWidget*, void* data, XEvent* e) { static_cast<RgwColorBar*>(data)->handleInput(e); }
void barInit(RgwGLWidget*, void* data)
{
    auto* bar = static_cast<RgwColorBar*>(data);
    if (bar->initCallback)
        bar->initCallback(bar, bar->initData);
}

void cubeDraw(RgwGLWidget*, void* data) { static_cast<RgwColorCube*>(data)->drawCube(); }
void cubeInput(RgwGLWidget*, void* data, XEvent* e) { static_cast<RgwColorCube*>(data)->handleInput(e); }
void cubeInit(RgwGLWidget*, void* data)
{
    auto* cube = static_cast<RgwColorCube*>(data);
    if (cube->initCallback)
        cube->initCallback(cube, cube->initData);
}

void setPacked(uint32_t packed)
{
    RgGlSetColor(packed);
}

} // namespace

// ---- Bar ----

RgwColorBar::RgwColorBar()
    : colorAtPosition{0, 0, 0}, position(0), inset(2), dragging(0), dragCallback(nullptr),
      dragData(nullptr), releaseCallback(nullptr), releaseData(nullptr), initCallback(nullptr),
      initData(nullptr)
{
    // Drawing and lookup both work on pairs of neighbouring stops, so at least two are needed for
    // any colour; the default runs from black to white.
    stops.append(RgwColorStop{0, 0, 0, 0});
    stops.append(RgwColorStop{1, 1, 1, 1});
    // The draw and init hooks are given the object directly, but inputHook takes no pointer of its
    // own, so userData is set beside it.
    userData = this;
    main.setDrawHook(barDraw, this);
    main.setGinitHook(barInit, this);
    inputHook = barInput;
}

// Stops must be in ascending position, and should run from 0 to 1 to cover the bar. Neither
// colorAtPosition nor the display is updated here; a following setPosition does both once the
// widget exists.
void RgwColorBar::setStops(const RtDArray<RgwColorStop>& newStops)
{
    stops = newStops;
}

// Interpolates within the first pair of stops that encloses x: with the default stops, 0.25 gives
// 0.25 in each component. At a position shared by two pairs the earlier pair wins. When no pair
// encloses x the three outputs keep their previous values, so the caller should initialize them.
void RgwColorBar::colorAt(float x, float& r, float& g, float& b) const
{
    for (int i = 0; i + 1 < stops.count; ++i) {
        const RgwColorStop& s0 = stops[i];
        const RgwColorStop& s1 = stops[i + 1];
        if (s0.position <= x && x <= s1.position) {
            const float span = s1.position - s0.position;
            // Two stops at the same position give a span of 0; the first colour is taken instead
            // of dividing by it.
            const float t = span > 0 ? (x - s0.position) / span : 0;
            r = s0.red + (s1.red - s0.red) * t;
            g = s0.green + (s1.green - s0.green) * t;
            b = s0.blue + (s1.blue - s0.blue) * t;
            return;
        }
    }
}

void RgwColorBar::requestRedraw()
{
    if (isManaged() && main.isRealized())
        main.scheduleRedraw();
}

// Takes the value unclamped, since only pointer input is clamped. Before the widget exists just
// the position is stored, and colorAtPosition waits for a later call.
void RgwColorBar::setPosition(float value)
{
    position = value;
    if (main.widget) {
        colorAt(position, colorAtPosition[0], colorAtPosition[1], colorAtPosition[2]);
        requestRedraw();
    }
}

void RgwColorBar::createBar(Widget parent, const char* name, const RwArgList& args,
                            GLXContext* shareContext)
{
    main.clearColour = 8421504;
    create(parent, name, args, shareContext);
}

void RgwColorBar::createBar(Widget parent, const char* name, GLXContext* shareContext)
{
    createBar(parent, name, RwArgList(), shareContext);
}

// There is one slot, so a new callback replaces the old one, and null switches it off because
// handleInput tests it.
void RgwColorBar::setDragCallback(Callback callback, void* data)
{
    dragCallback = callback;
    dragData = data;
}

void RgwColorBar::setReleaseCallback(Callback callback, void* data)
{
    releaseCallback = callback;
    releaseData = data;
}

void RgwColorBar::setInitCallback(Callback callback, void* data)
{
    initCallback = callback;
    initData = data;
}

void RgwColorBar::drawBar()
{
    const float W = static_cast<float>(main.width);
    const float H = static_cast<float>(main.height);
    const float n = static_cast<float>(inset);
    GLfloat oldWidth = 1;
    // The line width is saved here and put back at the end; lighting and the shade model are left
    // as set here.
    glGetFloatv(GL_LINE_WIDTH, &oldWidth);
    glLineWidth(1);
    glDisable(GL_LIGHTING);

    glColor3f(0, 0, 0);
    glBegin(GL_LINE_LOOP);
    glVertex2f(n + 6, n + 1);
    glVertex2f(W - n - 7, n + 1);
    glVertex2f(W - n - 7, H - n - 2);
    glVertex2f(n + 6, H - n - 2);
    glEnd();

    // Length of the track in pixels. The space at both ends lets the 13 pixel wide pointer stay
    // inside the frame at 0 and 1. A bar 219 wide with inset 2 has 219 - 4 - 15 = 200, so position
    // 0 lies at x = 9 and position 1 at x = 209.
    const float L = W - 2 * n - 15;
    const float y0 = n + 2 - 0.5f;
    const float y1 = H - n - 3 + 0.5f;
    glShadeModel(GL_SMOOTH);
    glBegin(GL_QUADS);
    for (int i = 0; i + 1 < stops.count; ++i) {
        const RgwColorStop& s0 = stops[i];
        const RgwColorStop& s1 = stops[i + 1];
        // Half a pixel is added at both ends, so neighbouring segments overlap by one pixel and
        // leave no gap from rounding.
        const float x0 = s0.position * L + (n + 7) - 0.5f;
        const float x1 = s1.position * L + (n + 7) + 0.5f;
        glColor3f(s0.red, s0.green, s0.blue);
        glVertex2f(x0, y0);
        glColor3f(s1.red, s1.green, s1.blue);
        glVertex2f(x1, y0);
        glVertex2f(x1, y1);
        glColor3f(s0.red, s0.green, s0.blue);
        glVertex2f(x0, y1);
    }
    glEnd();

    // The pointer: a bevelled upward triangle.
    const float m = std::floor(L * position + n + 7 + 0.5f) - 6.5f;
    // The tip lies at m + 6.5, a whole pixel: at position 0.5 of the 219 wide bar, m is 109 - 6.5
    // = 102.5 and the tip is at 109.
    const float base = n + 1;
    const float apexX = m + 6.5f;
    const float apexY = H / 2 + 2;
    // A black triangle slightly larger than the pointer goes first, and its uncovered rim becomes
    // the outline.
    glColor3f(0, 0, 0);
    glBegin(GL_TRIANGLES);
    glVertex2f(m - 1, base - 1);
    glVertex2f(m + 14, base - 1);
    glVertex2f(apexX, apexY + 1);
    glEnd();
    const float in = n; // bevel width
    const float ix0 = m + in, ix1 = m + 13 - in, iy = base + in, iay = apexY - in;
    glBegin(GL_QUADS);
    setPacked(15790320); // left bevel
    glVertex2f(m, base);
    glVertex2f(ix0, iy);
    glVertex2f(apexX, iay);
    glVertex2f(apexX, apexY);
    // This colour stays current for the bottom bevel too, which sets none of its own.
    setPacked(4210752); // right bevel
    glVertex2f(m + 13, base);
    glVertex2f(apexX, apexY);
    glVertex2f(apexX, iay);
    glVertex2f(ix1, iy);
    // bottom bevel
    glVertex2f(m, base);
    glVertex2f(m + 13, base);
    glVertex2f(ix1, iy);
    glVertex2f(ix0, iy);
    glEnd();
    setPacked(12632256); // face
    glBegin(GL_TRIANGLES);
    glVertex2f(ix0, iy);
    glVertex2f(ix1, iy);
    glVertex2f(apexX, iay);
    glEnd();

    // A sunken frame.
    glBegin(GL_LINES);
    // Draws one ring per pixel of inset, each a pixel further in. The ends reach one pixel past
    // the corner because GL leaves out the last pixel of a line.
    for (int j = 0; j < inset; ++j) {
        const float l = j + 0.0f, r = W - 1 - j, b = j + 0.0f, t = H - 1 - j;
        setPacked(986895);
        glVertex2f(l, b);
        glVertex2f(l, t + 1);
        glVertex2f(l, t);
        glVertex2f(r + 1, t);
        setPacked(15790320);
        glVertex2f(r, t);
        glVertex2f(r, b - 1);
        glVertex2f(r, b);
        glVertex2f(l - 1, b);
    }
    glEnd();
    glLineWidth(oldWidth);
}

// Inverts the track mapping of drawBar: with the 219 wide bar, x = 59 gives (59 - 9) / 200 = 0.25.
// A pointer beyond either end is held at 0 or 1, and a bar too narrow to have a track gives 0.
void RgwColorBar::positionFromPointer(int x)
{
    const float n = static_cast<float>(inset);
    const float L = static_cast<float>(main.width) - 2 * n - 15;
    setPosition(clamp01(L > 0 ? (x - (n + 7)) / L : 0));
}

// A press moves the pointer without a callback, so an owner learns of a plain click from the
// release callback. The release does not read the pointer again; the position of the last press or
// motion stands.
void RgwColorBar::handleInput(XEvent* event)
{
    switch (event->type) {
    case ButtonPress:
        if (event->xbutton.button != Button1)
            return;
        positionFromPointer(event->xbutton.x);
        dragging = 1;
        break;
    case MotionNotify:
        if (!dragging)
            return;
        positionFromPointer(event->xmotion.x);
        if (dragCallback)
            dragCallback(this, dragData);
        break;
    case ButtonRelease:
        if (event->xbutton.button != Button1)
            return;
        dragging = 0;
        if (releaseCallback)
            releaseCallback(this, releaseData);
        break;
    default:
        break;
    }
}

// ---- Cube ----

RgwColorCube::RgwColorCube()
    : dragCallback(nullptr), dragData(nullptr), releaseCallback(nullptr), releaseData(nullptr),
      initCallback(nullptr), initData(nullptr), dragging(0), hue(0), saturation(0), value(0)
{
}

void RgwColorCube::requestRedraw()
{
    if (isManaged() && main.isRealized())
        main.scheduleRedraw();
}

// The other colour setters all end here. The three numbers are stored unclamped, and RGB is worked
// out from them on demand.
void RgwColorCube::setHsv(float h, float s, float v)
{
    hue = h;
    saturation = s;
    value = v;
    requestRedraw();
}

void RgwColorCube::setHue(float h)
{
    setHsv(h, saturation, value);
}

void RgwColorCube::setSaturation(float s)
{
    setHsv(hue, s, value);
}

void RgwColorCube::setValue(float v)
{
    setHsv(hue, saturation, v);
}

void RgwColorCube::rgb(float& r, float& g, float& b) const
{
    const RtRgb c = RtHsvToRgb(RtHsv{hue, saturation, value});
    r = c.red;
    g = c.green;
    b = c.blue;
}

void RgwColorCube::hsv(float& h, float& s, float& v) const
{
    h = hue;
    s = saturation;
    v = value;
}

void RgwColorCube::setRgb(float r, float g, float b)
{
    const RtHsv c = RtRgbToHsv(RtRgb{r, g, b});
    setHsv(c.hue, c.saturation, c.value);
}

void RgwColorCube::createCube(Widget parent, const char* name, const RwArgList& args,
                              GLXContext* shareContext)
{
    // The hooks go in before create, so that they are in place whenever the GL window is first
    // initialized or drawn.
    userData = this;
    main.setDrawHook(cubeDraw, this);
    main.setGinitHook(cubeInit, this);
    inputHook = cubeInput;
    create(parent, name, args, shareContext);
    manage();
    Pixel background = 0;
    Colormap colormap = 0;
    // The clear colour is taken from the parent's background, so the area around the hexagon
    // blends in with it. The pixel is only an index or bit pattern of the colormap, so the server
    // is asked for its RGB, whose 16-bit components are scaled from 0..65535 to 0..1.
    XtVaGetValues(parent, XmNbackground, &background, XmNcolormap, &colormap, nullptr);
    XColor c;
    c.pixel = background;
    XQueryColor(XtDisplay(parent), colormap, &c);
    main.clearColour = static_cast<uint32_t>(RtPackColor(c.red / 65535.0f, c.green / 65535.0f,
                                                         c.blue / 65535.0f));
}

void RgwColorCube::setDragCallback(Callback callback, void* data)
{
    dragCallback = callback;
    dragData = data;
}

void RgwColorCube::setReleaseCallback(Callback callback, void* data)
{
    releaseCallback = callback;
    releaseData = data;
}

void RgwColorCube::setInitCallback(Callback callback, void* data)
{
    initCallback = callback;
    initData = data;
}

// Fits the largest hexagon that leaves 5 pixels of margin and centres it. A 210 by 210 window is
// limited by its width: m = 200, t = 5, u = 178.9, v = 15.6. A 400 by 110 window is limited by its
// height: m = 100 / 0.894 = 111.8, t = 144.1, u = 100, v = 5.
RgwColorCube::Geometry RgwColorCube::geometry() const
{
    const float W = static_cast<float>(main.width);
    const float H = static_cast<float>(main.height);
    Geometry g;
    g.m = W - 10;
    const float r = (H - 10) / kHexHeight;
    g.t = 5;
    if (g.m > r) {
        g.m = r;
        g.t = (W - g.m) / 2;
    }
    g.u = g.m * kHexHeight;
    g.v = (H - g.u) / 2;
    return g;
}

void RgwColorCube::markerPosition(float& px, float& py) const
{
    const Geometry g = geometry();
    // Value is taken as 1, so the marker depends on hue and saturation alone and stays put when
    // the brightness changes.
    const RtRgb c = RtHsvToRgb(RtHsv{hue, saturation, 1});
    // Projects the RGB cube along its grey diagonal onto a plane with x and y from -1 to 1. Red
    // gives (1, 0), the right corner; yellow gives (0.5, 1), the upper right one; white gives (0,
    // 0), the centre.
    const float x = (2 * c.red - c.green - c.blue) / 2;
    const float y = c.green - c.blue;
    px = std::floor((x + 1) / 2 * (g.m - 1) + g.t + 0.5f);
    py = std::floor((y + 1) / 2 * (g.u - 1) + g.v + 0.5f);
}

void RgwColorCube::drawCube()
{
    const Geometry g = geometry();
    const float V = value;
    const float left = g.t, right = g.m + g.t - 1, bottom = g.v, top = g.v + g.u - 1;
    const float inset = g.m / 4;
    const float middle = (bottom + top) / 2;
    // Corners and colours run in step, starting with blue at the lower left and going round
    // counterclockwise. Both must agree with the projection in markerPosition, or the marker would
    // sit on a different colour from the one it stands for.
    const float corners[6][2] = {{left + inset, bottom}, {right - inset, bottom},
                                 {right, middle},         {right - inset, top},
                                 {left + inset, top},     {left, middle}};
    const float colours[6][3] = {{0, 0, V}, {V, 0, V}, {V, 0, 0},
                                 {V, V, 0}, {0, V, 0}, {0, V, V}};
    glDisable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    glBegin(GL_TRIANGLE_FAN);
    glColor3f(V, V, V);
    glVertex2f(main.width / 2.0f, main.height / 2.0f);
    // The seventh step repeats the first corner, which closes the fan.
    for (int i = 0; i <= 6; ++i) {
        glColor3fv(colours[i % 6]);
        glVertex2fv(corners[i % 6]);
    }
    glEnd();

    GLfloat oldWidth = 1;
    glGetFloatv(GL_LINE_WIDTH, &oldWidth);
    glLineWidth(1);
    glColor3f(1, 1, 1);
    glBegin(GL_LINE_LOOP);
    for (const auto& c : corners)
        glVertex2fv(c);
    glEnd();

    float px, py;
    markerPosition(px, py);
    // The marker takes white on a dark hexagon and black on a bright one, so that it stays
    // visible.
    if (V < 0.5f)
        glColor3f(1, 1, 1);
    else
        glColor3f(0, 0, 0);
    RgGlDrawCircle(px, py, 3);
    glLineWidth(oldWidth);
}

// The inverse of markerPosition. A pointer at the lower right corner has x = 0.5 and y = -1, which
// gives (0, -1, 0); k is then 1 and the result is (1, 0, 1), magenta.
void RgwColorCube::pick(int pointerX, int pointerY)
{
    const Geometry g = geometry();
    float x = (pointerX - g.t) / (g.m - 1) * 2 - 1;
    // X counts y down from the top and the drawing counts it up from the bottom, hence the
    // subtraction from the height.
    float y = (main.height - pointerY - g.v) / (g.u - 1) * 2 - 1;
    // Back onto the hexagon along the line to the centre: inside means
    // |y| <= 1 and |x| + |y| / 2 <= 1.
    const float reach = std::max(std::fabs(y), std::fabs(x) + std::fabs(y) / 2);
    if (reach > 1) {
        x /= reach;
        y /= reach;
    }
    // The colour with the largest component 1 that projects onto (x, y):
    // one solution with blue 0, then shifted along the grey diagonal.
    float r = x + y / 2, gr = y, b = 0;
    // Adding the same amount to all three components leaves the projection unchanged, so the shift
    // can bring the largest one to 1 without moving the point.
    const float k = 1 - std::max(r, std::max(gr, b));
    r = clamp01(r + k);
    gr = clamp01(gr + k);
    b = clamp01(b + k);
    const RtHsv c = RtRgbToHsv(RtRgb{r, gr, b});
    // The value is kept: picking changes hue and saturation only, and the brightness is up to
    // setValue.
    hue = c.hue;
    saturation = c.saturation;
    requestRedraw();
}

void RgwColorCube::handleInput(XEvent* event)
{
    switch (event->type) {
    case ButtonPress:
        if (event->xbutton.button != Button1)
            return;
        dragging = 1;
        pick(event->xbutton.x, event->xbutton.y);
        break;
    case MotionNotify:
        // Motion counts only between a press and release of the first button. Leaving the hexagon
        // does not end the drag, since pick brings outside points back to its edge.
        if (!dragging)
            return;
        pick(event->xmotion.x, event->xmotion.y);
        if (dragCallback)
            dragCallback(this, dragData);
        break;
    case ButtonRelease:
        if (event->xbutton.button != Button1)
            return;
        dragging = 0;
        if (releaseCallback)
            releaseCallback(this, releaseData);
        break;
    default:
        break;
    }
}
