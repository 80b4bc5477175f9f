// A manipulator is a 3-D handle in a GL view that the user grabs and drags
// with the mouse. This base holds the handle's transform, turns a window
// position into a pick ray through the matrices recorded when the handle was
// last drawn in that view, and offers the ray tests and projections the
// handles need. Window coordinates have their origin at the lower-left corner
// of the drawing area; depths are normalised to [-1, 1] and 2.0 means no hit.
#ifndef RG_MANIPULATOR_H
#define RG_MANIPULATOR_H

#include <cstdint>
#include <map>

#include "base/RtCoordSystem.h"
#include "base/RtNullable.h"
#include "base/RtPoint.h"

class RgDrawingArea;

class RgManipulator
{
public:
    enum { TypeTag = 702669 };

    // Per view: handle coordinates to normalised device coordinates
    // (forward) and back (inverse).
    struct ViewMatrices {
        RtCoordSystem inverse;
        RtCoordSystem forward;
    };

    int32_t typeTag;        // marks manipulator objects in memory
    RtPoint dragOrigin;     // drag plane of the current gesture, handle coordinates
    RtPoint dragAxisU;
    RtPoint dragAxisV;
    int32_t pickButtonState; // modifier state of the last accepted press
    float pointScale;        // applied to the points of the face and segment tests
    bool enabled;            // a disabled manipulator is never picked
    int32_t handlerCount;    // handlers it has been added to
    RtPoint rayOrigin;       // pick ray, handle coordinates
    RtPoint rayDirection;    // not normalised
    float rotationScale;     // factor on every angle given to rotateAboutAxis

    RgManipulator();
    virtual ~RgManipulator();
    RgManipulator(const RgManipulator&) = delete;
    RgManipulator& operator=(const RgManipulator&) = delete;

    // Only state 0 (no modifier) by default.
    virtual bool acceptsButtonState(int state);
    // Depth of the hit; 2.0 or more for none.
    virtual float hitDepth(RgDrawingArea* area, int x, int y, int state) = 0;
    virtual void buttonPress(RgDrawingArea* area) = 0;
    virtual void drag(RgDrawingArea* area, int x, int y) = 0;
    virtual void buttonRelease(RgDrawingArea* area) = 0;
    virtual void addedToHandler();
    virtual void removedFromHandler();
    virtual void resetTransform();
    // current := current x T(t): the position moves by t in the parent's axes.
    virtual void translateBy(const RtPoint& t);
    // The orientation turns by R expressed in the parent's axes, about the
    // handle's own position.
    virtual void rotateBy(const RtCoordSystem& R);

    // 2.0 when the state is refused; otherwise records the state and asks
    // hitDepth.
    float pickDepth(RgDrawingArea* area, int x, int y, int state);

    // Unprojects (x, y) at the near plane and at depth 0 into rayOrigin and
    // rayDirection. False, with the ray untouched, when nothing was recorded
    // for the area or its size is unknown: callers then report no hit and
    // move nothing.
    bool setPickRay(RgDrawingArea* area, int x, int y);
    // Window x, y in pixels and a normalised depth to handle coordinates.
    bool unproject(RtPoint& out, RgDrawingArea* area, const RtPoint& window) const;
    // Handle coordinates to window x, y in pixels and normalised depth z.
    // Without recorded matrices out is (0, 0, 2).
    bool project(RtPoint& out, RgDrawingArea* area, const RtPoint& point) const;
    RtPoint pointOnRay(float t) const;

    // The plane through corner with normal edgeU x edgeV against the ray.
    // Outputs may be null: the hit point, its normalised depth and its face
    // coordinates (u, v) along the two edges. The ray parameter may be
    // negative; callers that care test it.
    bool hitParallelogram(RgDrawingArea* area, const RtPoint& corner, const RtPoint& edgeU,
                          const RtPoint& edgeV, const RtPoint& origin, const RtPoint& direction,
                          RtPoint* hitPoint, float* depth, float* uv) const;
    // The parallelogram at v1 with the edges v0 - v1 and v2 - v1, all scaled
    // by pointScale.
    bool hitFace(RgDrawingArea* area, const float* v0, const float* v1, const float* v2,
                 const RtPoint& origin, const RtPoint& direction, RtPoint* hitPoint,
                 float* depth, float* uv) const;
    // The point of the projected segment a-b (scaled by pointScale) nearest
    // to the window point (x, y), unprojected at its interpolated depth; t is
    // not clamped. Outputs may be null.
    void closestOnSegment(RgDrawingArea* area, const RtPoint& a, const RtPoint& b, int x, int y,
                          RtPoint& out, float* depth, float* t, float* pixelDistance) const;
    // The face planes of the marker cube at centre x scale (half-size 0.08 x
    // scale): the smallest ray parameter of the planes met, behind the origin
    // included, without testing the faces' extent. True when below 2.
    bool markerCubeFacesHit(const RtPoint& centre, const RtPoint& origin,
                            const RtPoint& direction, float* tOut, float scale) const;
    // The same cube built with pointScale, each face tested within its
    // extent: the smallest depth. True when below 2.
    bool markerCubeDepth(RgDrawingArea* area, const RtPoint& centre, const RtPoint& origin,
                         const RtPoint& direction, float* depthOut) const;

    // current x model-view x projection as GL holds them; GL is left untouched.
    void viewProjection(RtCoordSystem& out) const;
    // Records the view matrices of the area from GL, or as given.
    void recordViewMatrices(RgDrawingArea* area);
    void recordViewMatrices(RgDrawingArea* area, const RtCoordSystem& forward);
    // Null when nothing was recorded for the area.
    const ViewMatrices* storedViewMatrices(const RgDrawingArea* area) const;
    // Handle-space length of one normalised-device unit along the window's x
    // and y, from the area's recorded matrices or from GL. Nothing is written
    // when fromStored finds no record.
    void pixelSize(RgDrawingArea* area, bool fromStored, float* perX, float* perY) const;

    // current := base x current; base := identity.
    void commitBase();
    // base := base x M.
    void foldIntoBase(const RtCoordSystem& M);
    // Right-handed, by radians x rotationScale, through rotateBy.
    void rotateAboutAxis(const RtPoint& unitAxis, float radians);
    // About a parent axis, without rotationScale, through rotateBy.
    void rotateAboutX(float radians);
    void rotateAboutY(float radians);
    void rotateAboutZ(float radians);

    // Of base x current.
    RtPoint getPosition() const;
    void getRotation(float out[9]) const;
    RtRotMatrix getRotation() const;
    // base := identity; the rotation part of current := R, its translation kept.
    void setRotation(const RtRotMatrix& R);
    void setRotation(const float R[9]);
    void setPosition(const RtPoint& p);
    void setTransform(const RtCoordSystem& M);

    // The handle's full transform is baseMatrix x currentMatrix; dragging
    // changes currentMatrix, the transform relative to the parent.
    RtCoordSystem& currentMatrix() { return current; }
    const RtCoordSystem& currentMatrix() const { return current; }
    RtCoordSystem& baseMatrix() { return base; }
    const RtCoordSystem& baseMatrix() const { return base; }

private:
    RtCoordSystem base;
    RtCoordSystem current;
    // Kept for the manipulator's life.
    std::map<const RgDrawingArea*, ViewMatrices> viewMatrices;
};

// Free ray tests in handle coordinates.

// The sphere of that radius about the origin: -1 when the ray misses it;
// else the near root when it is not negative, else the far root (negative
// when the sphere lies behind the origin).
float RgRaySphereHit(const RtPoint& origin, const RtPoint& direction, float radius);
// False when the ray misses; else both roots, t1 the smaller.
bool RgRaySphereRoots(const RtPoint& origin, const RtPoint& direction, float* t1, float* t2,
                      float radius);
// Unset when the ray is parallel to the plane; negative parameters included.
RtNullable<float> RgRayPlaneHit(const RtPoint& origin, const RtPoint& direction,
                                const RtPoint& planePoint, const RtPoint& planeNormal);
// The open cylinder of the radius around axisStart-axisEnd.
bool RgRayCylinderHit(const RtPoint& origin, const RtPoint& direction, const RtPoint& axisStart,
                      const RtPoint& axisEnd, float* t, float radius);

#endif
