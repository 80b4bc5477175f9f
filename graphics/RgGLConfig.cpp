/*
 * Turns the view settings into the projection and view matrices of a window. applyProjection loads
 * the projection, either as an orthographic box worked out in place or through setPerspective and
 * setFrustum, and then loads the matrix from computeViewMatrix. Setters only store values, so a
 * change shows after the next applyProjection. The free functions at the end find where the image
 * frame lies in window pixels and do not touch GL.
 */
#include "graphics/RgGLConfig.h"

#include <cmath>
#include <ostream>

#include "graphics/RgDrawingArea.h"
#include "graphics/RgGl.h"

namespace {

const float pi = 3.1415927f;

float radians(float degrees) { return degrees * pi / 180.0f; }

} // namespace

RgGLConfig::RgGLConfig()
    : center{0, 0, 0}, size{144, 144, 3600}, aspectRatio(1), viewingAspect(0), scalingFactor(1),
      viewingAngle(45), nearClip(1), farClip(3600), imageShift{0, 0}, imageAAShift{0, 0},
      regionSize{0, 0}, orthoMode(0), zUp(0), frustum{0, 0, 0, 0, 0, 0}
{
}

RgGLConfig::~RgGLConfig() {}

void RgGLConfig::setCenter(float x, float y, float z)
{
    center[0] = x;
    center[1] = y;
    center[2] = z;
}

void RgGLConfig::setSize(float x, float y, float z)
{
    size[0] = x;
    size[1] = y;
    size[2] = z;
}

void RgGLConfig::setZUp() { zUp = 1; }

void RgGLConfig::setYUp() { zUp = 0; }

// The size becomes 0, not the constructor's 144, 144, 3600. A size of 0 would put the perspective
// eye on the centre, so a new size has to be set before the next projection.
void RgGLConfig::reset()
{
    setCenter(0, 0, 0);
    setSize(0, 0, 0);
    aspectRatio = 1;
    viewingAngle = 45;
    imageShift[0] = imageShift[1] = 0;
    imageAAShift[0] = imageAAShift[1] = 0;
    regionSize[0] = regionSize[1] = 0;
    orthoMode = 0;
    for (float& f : frustum)
        f = 0;
}

void RgGLConfig::applyProjection(int W, int H)
{
    // glOrtho and glFrustum multiply onto the current matrix, so the projection has to start from
    // the identity.
    RgGlSetMatrixMode(1);
    RgGlLoadIdentity();

    float w = regionSize[0] != 0 ? regionSize[0] : float(W);
    float h = regionSize[1] != 0 ? regionSize[1] : float(H);
    float sx = imageShift[0] + imageAAShift[0];
    float sy = imageShift[1] + imageAAShift[1];

    if (orthoMode) {
        // The extent along the region's shorter side stays, the other grows.
        float X = size[0], Y = size[1];
        // A size of 144 by 144 in an 800 by 400 window gives X = 288 and Y = 144: 0.36 units per
        // pixel on both axes.
        if (h > w)
            Y = Y * h / w;
        else
            X = X * w / h;
        // X and Y span the region; W / w and H / h extend them to the whole window.
        float hx = 0.5f * X * W / w;
        float hy = 0.5f * Y * H / h;
        // X / w is one pixel in scene units. Moving the bounds left by sx pixels moves the picture
        // right by as much.
        float cx = center[0] - sx * X / w;
        float cy = center[1] - sy * Y / h;
        // The scale below stretches depth too, so a zoom above 1 needs a deeper box to keep the
        // scene from being clipped.
        float d = 0.5f * size[2] * (scalingFactor > 1 ? scalingFactor : 1);
        RgGlOrtho(cx - hx, cx + hx, cy - hy, cy + hy, center[2] - d, center[2] + d);
        RgGlScale(scalingFactor, scalingFactor, scalingFactor);
    } else {
        // An image of aspectRatio is fitted inside the window; the frustum
        // grows the other way so that nothing is distorted.
        float a = viewingAspect != 0 ? viewingAspect : aspectRatio;
        float R = aspectRatio, A = w / h;
        // With aspectRatio 1 in an 800 by 400 window, R = 1 and A = 2, so the frame is 400 by 400
        // and setFrustum doubles the frustum's width.
        float fw = regionSize[0] != 0 ? regionSize[0] : (R > A ? float(W) : R * h);
        float fh = regionSize[1] != 0 ? regionSize[1] : (R > A ? w / R : h);
        setPerspective(W, H, viewingAngle, a, nearClip, farClip, sx, sy, fw, fh);
    }

    // Model-view has to be current before the load, or the view matrix would replace the
    // projection.
    RgGlSetMatrixMode(0);
    RtCoordSystem view = computeViewMatrix();
    RgGlLoadMatrix(view.m);
}

RtCoordSystem RgGLConfig::computeViewMatrix() const
{
    RtCoordSystem view;
    // A y size of 144 at 45 degrees gives d = 72 / tan(22.5 degrees), about 174.
    if (!orthoMode) {
        // The distance at which the region's y extent fills the angle.
        float d = 0.5f * size[1] / std::tan(radians(viewingAngle) / 2);
        // With z up the eye stands on the +x side, and the twist of 90 degrees turns z upwards and
        // y to the right.
        if (zUp)
            RgMakeLookAtMatrix(view, center[0] + d, center[1], center[2], center[0], center[1],
                               center[2], 90);
        else
            RgMakeLookAtMatrix(view, center[0], center[1], center[2] + d, center[0], center[1],
                               center[2], 0);
    } else if (zUp) {
        // Only the axes are turned here; applyProjection has already put the centre into the
        // orthographic bounds.
        view.preRotateY(-pi / 2);
        view.preRotateX(-pi / 2);
    }
    return view;
}

void RgGLConfig::setPerspective(int W, int H, float angle, float aspect, float nearZ, float farZ,
                                float shiftX, float shiftY, float fw, float fh)
{
    // Half the width at the near plane. With nearZ 1, 90 degrees and aspect 2 the half extents are
    // 1 and 0.5.
    float e = nearZ * std::tan(radians(angle) / 2);
    setFrustum(W, H, -e, e, -e / aspect, e / aspect, nearZ, farZ, shiftX, shiftY, fw, fh);
}

void RgGLConfig::setPerspectiveByHeight(int W, int H, float angle, float aspect, float nearZ,
                                        float farZ, float shiftX, float shiftY, float fw,
                                        float fh)
{
    // Half the height here, so the same numbers give half extents of 2 and 1.
    float e = nearZ * std::tan(radians(angle) / 2);
    setFrustum(W, H, -aspect * e, aspect * e, -e, e, nearZ, farZ, shiftX, shiftY, fw, fh);
}

void RgGLConfig::setFrustum(int W, int H, float l, float r, float b, float t, float nearZ,
                            float farZ, float shiftX, float shiftY, float fw, float fh)
{
    // The frame covers fw of the window's W pixels, so the frustum grows by W / fw about the view
    // axis. A frame size of 0 means no scaling.
    float kx = fw != 0 ? W / fw : 1;
    float ky = fh != 0 ? H / fh : 1;
    // Multiplied by kx below, this makes one pixel of shift (r - l) / fw, a pixel's width within
    // the frame.
    float dx = shiftX * (r - l) / W;
    float dy = shiftY * (t - b) / H;
    frustum[0] = (l - dx) * kx;
    frustum[1] = (r - dx) * kx;
    frustum[2] = (b - dy) * ky;
    frustum[3] = (t - dy) * ky;
    frustum[4] = nearZ;
    frustum[5] = farZ;
    RgGlFrustum(frustum[0], frustum[1], frustum[2], frustum[3], nearZ, farZ);
}

// In perspective the two planes are 1 and size[2] + 1, whatever nearClip and farClip hold.
float RgGLConfig::nearPlane() const { return orthoMode ? center[2] - 0.5f * size[2] : 1; }

float RgGLConfig::farPlane() const { return orthoMode ? center[2] + 0.5f * size[2] : size[2] + 1; }

void RgGLConfig::print(std::ostream& os) const
{
    os << "GLConfig:\n"
       << "  center: " << center[0] << ", " << center[1] << ", " << center[2] << "\n"
       << "  size: " << size[0] << ", " << size[1] << ", " << size[2] << "\n"
       << "  aspect ratio: " << aspectRatio << "\n"
       << "  viewing aspect: " << viewingAspect << "\n"
       << "  scaling factor: " << scalingFactor << "\n"
       << "  viewing angle: " << viewingAngle << "\n"
       << "  near clip: " << nearClip << "\n"
       << "  far clip: " << farClip << "\n"
       << "  image shift: " << imageShift[0] << ", " << imageShift[1] << "\n"
       << "  image aa shift: " << imageAAShift[0] << ", " << imageAAShift[1] << "\n"
       << "  region size: " << regionSize[0] << ", " << regionSize[1] << "\n"
       << "  ortho mode: " << orthoMode << "\n"
       << "  zup: " << zUp << "\n"
       << "  frustrum dimensions:\n"
       << "    left: " << frustum[0] << "\n"
       << "    right: " << frustum[1] << "\n"
       << "    bottom: " << frustum[2] << "\n"
       << "    top: " << frustum[3] << "\n"
       << "    closest: " << frustum[4] << "\n"
       << "    farthest: " << frustum[5] << "\n";
}

void RgFitAspect(float& width, float& height, int left, int right, int bottom, int top,
                 float aspect)
{
    // Bounds of 0 to 799 count 800 pixels. An area of 800 by 400 gives 800 by 200 for aspect 4 and
    // 400 by 400 for aspect 1.
    width = float(right - left + 1);
    height = float(top - bottom + 1);
    if (aspect > width / height)
        height = width / aspect;
    else
        width = height * aspect;
}

void RgFitConfigAspect(float& width, float& height, const RgGLConfig& config, int left,
                       int right, int bottom, int top)
{
    RgFitAspect(width, height, left, right, bottom, top, config.aspectRatio);
}

void RgViewRect(const RgDrawingArea& area, const RgGLConfig& config, float& x0, float& x1,
                float& y0, float& y1)
{
    int left = 0, right = area.width - 1, bottom = 0, top = area.height - 1;
    float w = config.regionSize[0], h = config.regionSize[1];
    // The frame is fitted only when both sizes are 0, whereas applyProjection replaces each zero
    // size separately.
    if (w == 0 && h == 0)
        RgFitConfigAspect(w, h, config, left, right, bottom, top);
    float cx = (left + right) / 2.0f, cy = (bottom + top) / 2.0f;
    // A fitted width of 400 in an 800 pixel window has cx = 399.5 and runs from 199.5 to 599.5
    // before the shift. The anti-aliasing shift is left out, so the rectangle is the same for each
    // pass.
    x0 = cx - w / 2 + config.imageShift[0];
    x1 = cx + w / 2 + config.imageShift[0];
    y0 = cy - h / 2 + config.imageShift[1];
    y1 = cy + h / 2 + config.imageShift[1];
}
