// How one GL view looks at the scene: centre and size of the region of
// interest, viewing angle, clip distances, orthographic or perspective
// projection, the up axis and pixel shifts. The scene view loads its
// projection and view from it at every redraw.
#ifndef RG_GL_CONFIG_H
#define RG_GL_CONFIG_H

#include <cstdint>
#include <iosfwd>

#include "base/RtCoordSystem.h"

class RgDrawingArea;

class RgGLConfig
{
public:
    float center[3];
    float size[3];
    float aspectRatio;    // width / height of the image frame fitted into the window
    float viewingAspect;  // of the perspective frustum; 0: aspectRatio
    float scalingFactor;  // zoom of the orthographic projection
    float viewingAngle;   // degrees, across the image frame's width
    float nearClip;
    float farClip;
    float imageShift[2];   // pixels
    float imageAAShift[2]; // extra sub-pixel shift of anti-aliasing passes
    float regionSize[2];   // pixels; 0: the window's size
    int32_t orthoMode;     // non-zero: orthographic
    int32_t zUp;           // non-zero: z is up, else y
    // The last perspective frustum: left, right, bottom, top, near, far.
    float frustum[6];

    RgGLConfig();
    virtual ~RgGLConfig();
    RgGLConfig(const RgGLConfig&) = default;
    RgGLConfig& operator=(const RgGLConfig&) = default;

    void setCenter(float x, float y, float z);
    void setSize(float x, float y, float z);
    // Derived views re-orient their scene as well.
    virtual void setZUp();
    virtual void setYUp();
    // Keeps viewingAspect, scalingFactor, the clip distances and zUp.
    void reset();

    // Loads the projection and then the view matrix for a window of that
    // many pixels; the matrix mode ends as model-view.
    void applyProjection(int width, int height);
    RtCoordSystem computeViewMatrix() const;
    // The angle spans the width of the image frame.
    void setPerspective(int width, int height, float angleDegrees, float aspect, float nearZ,
                        float farZ, float shiftX, float shiftY, float regionWidth,
                        float regionHeight);
    // The angle spans the height of the image frame.
    void setPerspectiveByHeight(int width, int height, float angleDegrees, float aspect,
                                float nearZ, float farZ, float shiftX, float shiftY,
                                float regionWidth, float regionHeight);
    // Shifts and scales the frustum to the window, records and loads it.
    void setFrustum(int width, int height, float left, float right, float bottom, float top,
                    float nearZ, float farZ, float shiftX, float shiftY, float regionWidth,
                    float regionHeight);
    float nearPlane() const;
    float farPlane() const;
    void print(std::ostream& os) const;
};

// The largest width x height of that aspect inside the inclusive bounds.
void RgFitAspect(float& width, float& height, int left, int right, int bottom, int top,
                 float aspect);
void RgFitConfigAspect(float& width, float& height, const RgGLConfig& config, int left,
                       int right, int bottom, int top);
// The image frame of the configuration in the area's window.
void RgViewRect(const RgDrawingArea& area, const RgGLConfig& config, float& x0, float& x1,
                float& y0, float& y1);

#endif
