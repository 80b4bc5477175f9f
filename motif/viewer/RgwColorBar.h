// GL-drawn colour pickers of the colour chooser: a horizontal bar with a
// colour gradient and a pointer at a position 0..1, and a hexagon showing
// the RGB cube seen along its grey diagonal at one value, in which the left
// button picks hue and saturation. Both draw in window pixels.
#ifndef RGW_COLOR_BAR_H
#define RGW_COLOR_BAR_H

#include "base/RtArray.h"
#include "motif/viewer/RgwGLWidget.h"

struct RgwColorStop {
    float position;
    float red, green, blue;
};

class RgwColorBar : public RgwGLWidget
{
public:
    typedef void (*Callback)(RgwColorBar* bar, void* data);

    RgwColorBar();

    // Positions ascending from 0 to 1.
    void setStops(const RtDArray<RgwColorStop>& newStops);
    void setPosition(float value);
    // Grey background, then the GL widget (created unmanaged).
    void createBar(Widget parent, const char* name, const RwArgList& args,
                   GLXContext* shareContext);
    void createBar(Widget parent, const char* name, GLXContext* shareContext);
    void setDragCallback(Callback callback, void* data);
    void setReleaseCallback(Callback callback, void* data);
    void setInitCallback(Callback callback, void* data);

    // The gradient's colour at x (unchanged with fewer than two stops).
    void colorAt(float x, float& r, float& g, float& b) const;
    // Public for the hook functions.
    void drawBar();
    void handleInput(XEvent* event);

    RtDArray<RgwColorStop> stops;
    float colorAtPosition[3];
    float position;
    int32_t inset;
    int32_t dragging;
    Callback dragCallback;
    void* dragData;
    Callback releaseCallback;
    void* releaseData;
    Callback initCallback;
    void* initData;

private:
    void positionFromPointer(int x);
    void requestRedraw();
};

class RgwColorCube : public RgwGLWidget
{
public:
    typedef void (*Callback)(RgwColorCube* cube, void* data);

    RgwColorCube();

    void setHsv(float h, float s, float v);
    void setHue(float h);
    void setSaturation(float s);
    void setValue(float v);
    void rgb(float& r, float& g, float& b) const;
    void hsv(float& h, float& s, float& v) const;
    void setRgb(float r, float g, float b);
    // Created and managed; the clear colour is the parent's background.
    void createCube(Widget parent, const char* name, const RwArgList& args,
                    GLXContext* shareContext);
    void setDragCallback(Callback callback, void* data);
    void setReleaseCallback(Callback callback, void* data);
    void setInitCallback(Callback callback, void* data);

    // The hexagon in a window of the main window's size.
    struct Geometry {
        float m, u, t, v;
    };
    Geometry geometry() const;
    // The marker's window pixel (from the bottom) for the hue and saturation.
    void markerPosition(float& px, float& py) const;
    // Hue and saturation under a pointer position (X coordinates).
    void pick(int px, int py);

    // Public for the hook functions.
    void drawCube();
    void handleInput(XEvent* event);

    Callback dragCallback;
    void* dragData;
    Callback releaseCallback;
    void* releaseData;
    Callback initCallback;
    void* initData;
    int32_t dragging;
    float hue, saturation, value;

private:
    void requestRedraw();
};

#endif
