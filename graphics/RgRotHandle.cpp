/*
 * Lets the user turn something by dragging one of three rings or the sphere they lie on, and draws
 * those rings. hitDepth leaves a pick ray in the object, and buttonPress uses that ray to choose a
 * ring or a free-rotation plane. Each drag then measures the motion since the previous one on the
 * chosen plane and applies it as a small rotation, and buttonRelease commits the result and clears
 * the choice. RgDrawRotHandle updates the per-view radius that the picking methods read.
 */
#include "graphics/RgRotHandle.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>

#include "graphics/RgDrawingArea.h"
#include "graphics/RgGl.h"

namespace {

const uint32_t ringColours[3] = {0xaaaaff, 0xaaffaa, 0xffaaaa};
const uint32_t draggedColour = 0xffff;
const uint32_t disabledColour = 0x7f7f7f;
const uint32_t backColour = 0x3f3f3f;

// Treats x, y and z as an array, so i must be 0, 1 or 2; the other components keep the zeros of a
// default RtPoint.
RtPoint unitAxis(int i)
{
    RtPoint e;
    (&e.x)[i] = 1;
    return e;
}

RtPoint cross(const RtPoint& a, const RtPoint& b)
{
    RtPoint out;
    RtCrossProduct(out, a, b);
    return out;
}

} // namespace

RgRotHandle::Notifier::~Notifier() {}

RgRotHandle::RgRotHandle()
    : pressCallback(nullptr), pressCallbackData(nullptr), ring(-1), freeDragActive(false),
      ringEnabled{true, true, true}, freeRotationDisabled(false), defaultRadius(12),
      screenSize(0)
{
}

RgRotHandle::~RgRotHandle() {}

void RgRotHandle::setDefaultRadius(float r) { defaultRadius = r; }

float RgRotHandle::radius(const RgDrawingArea* area) const
{
    auto it = radii.find(area);
    return it == radii.end() ? defaultRadius : it->second;
}

// A miss answers 2, past the window depth range of 0 to 1. The sphere tested is 1.15 radii wide so
// that it takes in the outer edge of the ring band that buttonPress accepts.
float RgRotHandle::hitDepth(RgDrawingArea* area, int x, int y, int)
{
    if (!setPickRay(area, x, y))
        return 2.0f;
    const float t = RgRaySphereHit(rayOrigin, rayDirection, 1.15f * radius(area));
    if (t < 0)
        return 2.0f;
    hitPoint = pointOnRay(t);
    RtPoint window;
    project(window, area, hitPoint);
    return window.z;
}

// Point t is near ring i when its coordinate along axis i is at most 0.22 of the radius: with R =
// 12, up to 2.64. The lowest index wins where two bands cross, and hitPoint is overwritten even
// when the answer is -1.
int RgRotHandle::ringAt(RgDrawingArea* area, float t)
{
    hitPoint = pointOnRay(t);
    const float R = radius(area);
    for (int i = 0; i < 3; ++i) {
        if (ringEnabled[i] && std::fabs((&hitPoint.x)[i] / R) <= 0.22f)
            return i;
    }
    return -1;
}

void RgRotHandle::buttonPress(RgDrawingArea* area)
{
    // Notifier and callback run before the radius is read, so a radius they change already counts
    // for this press.
    int result = 0;
    if (pressNotifier)
        result = pressNotifier->notify(area);
    if (pressCallback)
        pressCallback(this, pressCallbackData, result);

    const float R = radius(area);
    // A ray through the inner sphere strikes the ball itself, so best starts at the near surface
    // and a ring plane must be hit before that to replace it. A ray that passes farther out leaves
    // best unset, and the ring planes alone decide.
    const bool innerHit = RgRaySphereHit(rayOrigin, rayDirection, 0.85f * R) >= 0;
    float best = FLT_MAX, t1 = 0, t2 = 0;
    const bool sphereHit = RgRaySphereRoots(rayOrigin, rayDirection, &t1, &t2, R);
    if (innerHit)
        best = t1;

    for (int i = 0; i < 3; ++i) {
        if (!ringEnabled[i])
            continue;
        RtNullable<float> t = RgRayPlaneHit(rayOrigin, rayDirection, RtPoint(), unitAxis(i));
        if (!t || *t <= 0 || *t >= best)
            continue;
        // The ring is a flat band in its plane: with R = 12, distances from 10.2 to 13.8 count as
        // a hit.
        const float distance = RtVectorLength(pointOnRay(*t));
        if (distance >= 0.85f * R && distance <= 1.15f * R)
            best = *t;
    }

    // Without a candidate the point at best lies at infinity, and a ring
    // chosen there would drag on a degenerate plane.
    ring = best < FLT_MAX ? ringAt(area, best) : -1;
    // A ray that only grazes the rim may still meet a ring on the far side of the sphere.
    if (ring == -1 && !innerHit && sphereHit)
        ring = ringAt(area, t2);

    if (ring != -1) {
        (&hitPoint.x)[ring] = 0;
        dragOrigin = hitPoint;
        // With the point moved into the ring's plane, U is the tangent there and as long as the
        // grab radius. For ring 2 grabbed at (12, 0, 0), U is (0, 12, 0), so a motion of 3 along y
        // gives u = 0.25 radians. V is perpendicular to U and the ray, which turns the drag plane
        // towards the viewer.
        dragAxisU = cross(unitAxis(ring), hitPoint);
        dragAxisV = cross(dragAxisU, rayDirection);
        return;
    }
    // Free rotation on the plane touching the sphere's point that faces the
    // viewer.
    dragOrigin = rayDirection * (-R / RtVectorLength(rayDirection));
    // dragOrigin has length R at this point, so the quotient is a unit normal pointing back along
    // the ray.
    freePlaneNormal = dragOrigin / R;
    RtNullable<float> t = RgRayPlaneHit(rayOrigin, rayDirection, dragOrigin, freePlaneNormal);
    if (t) {
        // The grabbed point replaces the touching point, so the first drag measures from where the
        // press landed.
        dragOrigin = pointOnRay(*t);
        freeDragActive = true;
    }
}

// Works in increments: dragOrigin moves to the new point after each motion, while the plane chosen
// at the press stays. A motion that misses the plane leaves dragOrigin alone, so the next hit
// covers both.
void RgRotHandle::drag(RgDrawingArea* area, int x, int y)
{
    if (!setPickRay(area, x, y))
        return;
    if (ring != -1) {
        RtPoint P;
        float uv[2];
        if (!hitParallelogram(area, dragOrigin, dragAxisU, dragAxisV, rayOrigin, rayDirection,
                              &P, nullptr, uv))
            return;
        // u is the tangential displacement over the grab radius: the angle
        // turned along the ring since the last motion.
        const RtCoordSystem& M = currentMatrix();
        rotateAboutAxis(RtPoint(M(ring, 0), M(ring, 1), M(ring, 2)), uv[0]);
        dragOrigin = P;
        return;
    }
    if (freeRotationDisabled)
        return;
    RtNullable<float> t = RgRayPlaneHit(rayOrigin, rayDirection, dragOrigin, freePlaneNormal);
    if (!t)
        return;
    const RtPoint P = pointOnRay(*t);
    const RtPoint diff = dragOrigin - P;
    dragOrigin = P;
    const float angle = RtVectorLength(diff) / radius(area);
    // Without motion diff has no direction, and normalising the axis below would divide by zero;
    // the negated test also stops a NaN.
    if (!(angle > 0))
        return;
    // The axis is perpendicular to both view ray and motion, as for a rolling ball. Looking along
    // -z and moving towards +x, diff points to -x and the axis is +y, which carries the front of
    // the sphere to +x.
    RtPoint axis = cross(rayDirection, diff);
    axis = axis / RtVectorLength(axis);
    RtRotatePoint(axis, currentMatrix().getRotation());
    rotateAboutAxis(axis, angle);
}

// The choice is cleared before the notifier runs, so the notifier sees an idle handle.
void RgRotHandle::buttonRelease(RgDrawingArea* area)
{
    commitBase();
    ring = -1;
    freeDragActive = false;
    if (releaseNotifier)
        releaseNotifier->notify(area);
}

void RgDrawRotHandle(RgRotHandle* handle, bool push)
{
    // Without a current area nothing is recorded or resized, and radius falls back to the default.
    RgDrawingArea* area = RgDrawingArea::current();
    // During a drag the matrices of the press stay in force.
    const bool recorded = area && handle->ring == -1 && !handle->freeDragActive;
    if (recorded)
        handle->recordViewMatrices(area);
    if (area && handle->screenSize > 0) {
        float perX = 0, perY = 0;
        handle->pixelSize(area, recorded, &perX, &perY);
        // Stored per view, so hitDepth and buttonPress test against the size last drawn here.
        handle->radii[area] = handle->screenSize * std::max(perX, perY);
    }
    RtCoordSystem viewProjection;
    handle->viewProjection(viewProjection);

    RgGlSetMatrixMode(0);
    if (push)
        RgGlPushMatrix();
    RgGlMultMatrix(handle->currentMatrix().m);
    RgGlMultMatrix(handle->baseMatrix().m);

    const float R = handle->radius(area);
    RgGlSetLineWidth(2);

    // Each ring is a band of two polylines that pinch together in the ring's
    // plane every 90 degrees; each segment is drawn on its own, in front or
    // behind by the way its outward direction faces.
    struct Segment {
        RtPoint a, b;
        bool front;
    };
    // Two polylines of 24 segments make the 48 of one ring.
    Segment segments[3][48];
    const RtPoint centre;
    const float step = 3.14159265f / 12; // 15 degrees
    for (int i = 0; i < 3; ++i) {
        if (!handle->ringEnabled[i])
            continue;
        int n = 0;
        for (float offset : {0.07f * R, -0.07f * R}) {
            RtPoint previous;
            for (int k = 0; k <= 24; ++k) {
                RtPoint p;
                (&p.x)[(i + 1) % 3] = R * std::cos(float(k) * step);
                (&p.x)[(i + 2) % 3] = R * std::sin(float(k) * step);
                (&p.x)[i] = k % 6 == 0 ? 0 : offset;
                if (k > 0) {
                    const RtPoint d = p - previous;
                    // Segment direction crossed with the normal of its triangle with the centre
                    // points away from the centre; the 0 as fourth component keeps translation out
                    // of the transform.
                    const RtPoint w = cross(d, RtTriangleNormal(centre, previous, p));
                    const float direction[4] = {w.x, w.y, w.z, 0};
                    float clip[4];
                    RtTransformVec4(clip, direction, viewProjection);
                    segments[i][n++] = {previous, p, clip[2] < 0};
                }
                previous = p;
            }
        }
    }

    // Call this for enabled rings only, since the segments of a disabled ring were not filled in
    // above.
    auto drawSegments = [&](int i, bool front) {
        for (const Segment& s : segments[i]) {
            if (s.front != front)
                continue;
            RgGlBeginLineStrip();
            RgGlVertex3f(s.a.x, s.a.y, s.a.z);
            RgGlVertex3f(s.b.x, s.b.y, s.b.z);
            RgGlEndLineStrip();
        }
    };
    for (int i = 0; i < 3; ++i) {
        if (!handle->ringEnabled[i])
            continue;
        uint32_t colour = i == handle->ring ? draggedColour : ringColours[i];
        // The disabled colour wins even over the colour of a dragged ring.
        if (!handle->enabled)
            colour = disabledColour;
        RgGlSetColor(colour);
        drawSegments(i, true);
    }
    RgGlSetColor(backColour);
    for (int i = 0; i < 3; ++i) {
        if (handle->ringEnabled[i])
            drawSegments(i, false);
    }

    if (push)
        RgGlPopMatrix();
}
