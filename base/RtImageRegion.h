#ifndef RT_IMAGE_REGION_H
#define RT_IMAGE_REGION_H

// The image side of the camera model: the calibration image space, a
// camera's image region, the lens-distortion correction and the camera
// frustum.
//
// Image coordinates are image units, not pixels: the DLT principal point is
// (256, 256), u grows to the right and v downwards. A pixel image spans 512
// units across and 440 down. The extended image space adds half an image
// width of margin on every side; points outside it are not visible.

#include "base/RtCoordSystem.h"
#include "base/RtPoint.h"

// Edges of a camera's image in image units. All four 0 means "not set".
class RtImageRegion {
public:
    RtImageRegion() : leftEdgeX(0.0f), rightEdgeX(0.0f), topEdgeY(0.0f), bottomEdgeY(0.0f) {}
    RtImageRegion(float left, float right, float top, float bottom)
        : leftEdgeX(left), rightEdgeX(right), topEdgeY(top), bottomEdgeY(bottom) {}

    void clear();
    bool isEmpty() const;

    bool operator==(const RtImageRegion& o) const;
    bool operator!=(const RtImageRegion& o) const { return !(*this == o); }
    // Lexicographic on left, right, top, bottom.
    bool operator<(const RtImageRegion& o) const;

    // Region coordinates (x, y) to pixel coordinates of a size[0] x size[1]
    // image; pixel centres sit at whole numbers. in and out may alias.
    void toPixel(const float in[2], const int size[2], float out[2]) const;
    // The inverse of toPixel.
    void fromPixel(const float pixel[2], const int size[2], float out[2]) const;

    float leftEdgeX;
    float rightEdgeX;
    float topEdgeY;
    float bottomEdgeY;
};

// Region of a width x height pixel image: the edges lie half a pixel outside
// the outer pixel centres, column i maps to 512 i / width, row j to 440 j / height.
RtImageRegion RtImageRegionForImageSize(int width, int height);
// [0, 512] x [0, 512], the viewer's stand-in for a region that is not set.
RtImageRegion RtFullImageRegion();
// -256 <= u <= 768 and -256 <= v <= 768.
bool RtInExtendedImageSpace(float u, float v);

// Brown-Conrady correction from observed (distorted) image points to ideal
// ones, with three radial and two tangential terms in normalised
// coordinates ((u - centerX) / scaleX, (v - centerY) / scaleY). The defaults
// are the identity.
class RtLensDistortion {
public:
    RtLensDistortion() : RtLensDistortion(0.0f) {}
    // Only the first radial coefficient; the calibration file's short form.
    explicit RtLensDistortion(float k)
        : radial1(k), radial2(0.0f), radial3(0.0f), tangential1(0.0f), tangential2(0.0f),
          centerX(256.0f), centerY(256.0f), scaleX(1.0f), scaleY(1.0f) {}

    bool operator==(const RtLensDistortion& o) const;
    bool operator!=(const RtLensDistortion& o) const { return !(*this == o); }

    float radial1;
    float radial2;
    float radial3;
    float tangential1;
    float tangential2;
    float centerX;
    float centerY;
    float scaleX;
    float scaleY;
};

// Observed point to ideal point.
void RtUndistortPoint(double& u, double& v, const RtLensDistortion& d);
void RtUndistortPoint(float& u, float& v, const RtLensDistortion& d);
// Ideal point to the observed point that RtUndistortPoint maps onto it.
// Leaves the point alone when the iteration strays more than 512 image units
// from the distortion centre.
void RtDistortPoint(double& u, double& v, const RtLensDistortion& d);
void RtDistortPoint(float& u, float& v, const RtLensDistortion& d);
// Random test distortion; reproducible with RtSeedRandom.
void RtRandomLensDistortion(RtLensDistortion& out);

// Pyramid from the eye through the four image corners, drawn by the viewer.
class RtCameraFrustum {
public:
    RtCameraFrustum() {}
    RtCameraFrustum(const RtPoint& eye, const RtPoint& xStep, const RtPoint& yStep,
                    const RtPoint& target, const RtImageRegion& region);

    // target is the point seen at the principal point; xStep and yStep are
    // the displacements of one image unit along u and upwards (against v) at
    // the target's distance. The image is placed 12 units from the eye.
    void set(const RtPoint& eye, const RtPoint& xStep, const RtPoint& yStep,
             const RtPoint& target, const RtImageRegion& region);
    void setHalfWidth(const RtPoint& v) { halfWidth = v; }
    void setHalfHeight(const RtPoint& v) { halfHeight = v; }
    void moveEyeToOrigin();
    // Points are transformed, halfWidth and halfHeight only rotated.
    void transform(const RtCoordSystem& m);

    RtPoint eye;
    // (left, top), (left, bottom), (right, bottom), (right, top).
    RtPoint corner[4];
    RtPoint halfWidth;
    RtPoint halfHeight;
};

#endif
