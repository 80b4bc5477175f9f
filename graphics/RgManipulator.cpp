/*
 * Maintains a handle's transform and converts between window positions and handle coordinates for
 * picking and dragging. Drawing records a matrix and its inverse per view; picking and projecting
 * later use that record, so a view must be recorded before it can be hit. Points are row vectors,
 * so in a product the leftmost matrix acts first. Incremental moves and turns change the current
 * matrix, while a separate base matrix is applied ahead of it until it is committed. The free
 * functions at the end solve the ray equations without any view state.
 */
#include "graphics/RgManipulator.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

#include "base/RtRay.h"
#include "graphics/RgDrawingArea.h"
#include "graphics/RgGl.h"

namespace {

RtPoint cross(const RtPoint& a, const RtPoint& b)
{
    RtPoint out;
    RtCrossProduct(out, a, b);
    return out;
}

RtPoint rowOf(const RtCoordSystem& M, int r)
{
    return RtPoint(M(r, 0), M(r, 1), M(r, 2));
}

// A zero vector comes back unchanged, which avoids dividing by zero.
RtPoint unitOrZero(const RtPoint& v)
{
    float length = RtVectorLength(v);
    return length > 0 ? v / length : v;
}

// (p, 1) x M with the division by w.
RtPoint mapPoint(const RtPoint& p, const RtCoordSystem& M)
{
    const float in[4] = {p.x, p.y, p.z, 1};
    float out[4];
    RtTransformVec4(out, in, M);
    return RtPoint(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

// The axis k must have unit length. With k = (0, 0, 1) and a quarter turn, c = 0 and s = 1, so row
// 0 is (0, 1, 0): the x axis turns to y.
RtCoordSystem rotationAbout(const RtPoint& k, float a)
{
    // Rodrigues' form for row vectors: v' = v.R turns v right-handedly
    // about k.
    const float c = std::cos(a), s = std::sin(a), d = 1 - c;
    RtCoordSystem R;
    R(0, 0) = c + d * k.x * k.x;
    R(0, 1) = d * k.x * k.y + s * k.z;
    R(0, 2) = d * k.x * k.z - s * k.y;
    R(1, 0) = d * k.y * k.x - s * k.z;
    R(1, 1) = c + d * k.y * k.y;
    R(1, 2) = d * k.y * k.z + s * k.x;
    R(2, 0) = d * k.z * k.x + s * k.y;
    R(2, 1) = d * k.z * k.y - s * k.x;
    R(2, 2) = c + d * k.z * k.z;
    return R;
}

} // namespace

RgManipulator::RgManipulator()
    : typeTag(TypeTag), pickButtonState(0), pointScale(1), enabled(true), handlerCount(0),
      rotationScale(1)
{
}

RgManipulator::~RgManipulator() {}

bool RgManipulator::acceptsButtonState(int state) { return state == 0; }

void RgManipulator::addedToHandler() { ++handlerCount; }

void RgManipulator::removedFromHandler() { --handlerCount; }

void RgManipulator::resetTransform() { current = RtCoordSystem(); }

void RgManipulator::translateBy(const RtPoint& t) { current.postTranslate(t); }

void RgManipulator::rotateBy(const RtCoordSystem& R)
{
    // Post-multiplying also swings the position about the parent's origin: a quarter turn about z
    // would carry (1, 0, 0) to (0, 1, 0). Saving and restoring it leaves a turn in place.
    const RtPoint position = current.translation();
    current.postMultiply(R);
    current.setTranslation(position);
    // A drag may apply many small turns; this keeps rounding errors from building up into scale or
    // shear.
    current.polarOrthogonalizeRotation();
}

float RgManipulator::pickDepth(RgDrawingArea* area, int x, int y, int state)
{
    // Refused before anything is stored, so pickButtonState keeps the last accepted state.
    if (!acceptsButtonState(state))
        return 2.0f;
    pickButtonState = state;
    return hitDepth(area, x, y, state);
}

bool RgManipulator::setPickRay(RgDrawingArea* area, int x, int y)
{
    // Covers the failure case of both unproject calls below and keeps a zero size out of their
    // divisions.
    if (!storedViewMatrices(area) || area->width <= 0 || area->height <= 0)
        return false;
    RtPoint nearPoint, midPoint;
    unproject(nearPoint, area, RtPoint(float(x), float(y), -1));
    unproject(midPoint, area, RtPoint(float(x), float(y), 0));
    rayOrigin = nearPoint;
    // Ray parameters are therefore not distances: t = 0 is on the near plane and t = 1 at
    // normalised depth 0. In a parallel projection t = 2 reaches the far plane.
    rayDirection = midPoint - nearPoint;
    return true;
}

bool RgManipulator::unproject(RtPoint& out, RgDrawingArea* area, const RtPoint& window) const
{
    const ViewMatrices* view = storedViewMatrices(area);
    if (!view) {
        out = RtPoint();
        return false;
    }
    // Maps 0..width to -1..1: x = 150 in a width of 200 gives 0.5, and project turns 0.5 back into
    // 150.
    const float nx = 2 * window.x / float(area->width) - 1;
    const float ny = 2 * window.y / float(area->height) - 1;
    out = mapPoint(RtPoint(nx, ny, window.z), view->inverse);
    return true;
}

bool RgManipulator::project(RtPoint& out, RgDrawingArea* area, const RtPoint& point) const
{
    const ViewMatrices* view = storedViewMatrices(area);
    if (!view) {
        // A z of 2 reads as no hit, so depth tests built on project fail by themselves for an
        // unrecorded view.
        out = RtPoint(0, 0, 2);
        return false;
    }
    const RtPoint ndc = mapPoint(point, view->forward);
    out = RtPoint((ndc.x + 1) * float(area->width) * 0.5f, (ndc.y + 1) * float(area->height) * 0.5f,
                  ndc.z);
    return true;
}

RtPoint RgManipulator::pointOnRay(float t) const { return rayOrigin + rayDirection * t; }

bool RgManipulator::hitParallelogram(RgDrawingArea* area, const RtPoint& corner,
                                     const RtPoint& edgeU, const RtPoint& edgeV,
                                     const RtPoint& origin, const RtPoint& direction,
                                     RtPoint* hitPoint, float* depth, float* uv) const
{
    // Success means only that the ray meets the plane. Callers that need the hit inside the
    // parallelogram must test uv against 0..1, as markerCubeDepth does.
    RtNullable<float> t = RgRayPlaneHit(origin, direction, corner, cross(edgeU, edgeV));
    if (!t)
        return false;
    const RtPoint P = origin + direction * *t;
    if (hitPoint)
        *hitPoint = P;
    if (depth) {
        RtPoint window;
        project(window, area, P);
        *depth = window.z;
    }
    if (uv) {
        const RtPoint d = P - corner;
        // Dividing by the squared edge length makes 1 the far end: 0.5 along an edge of length 2
        // gives 1 / 4 = 0.25. Each value is a separate projection onto one edge, so they are true
        // face coordinates only for perpendicular edges of non-zero length.
        uv[0] = RtDotProduct(d, edgeU) / RtDotProduct(edgeU, edgeU);
        uv[1] = RtDotProduct(d, edgeV) / RtDotProduct(edgeV, edgeV);
    }
    return true;
}

bool RgManipulator::hitFace(RgDrawingArea* area, const float* v0, const float* v1,
                            const float* v2, const RtPoint& origin, const RtPoint& direction,
                            RtPoint* hitPoint, float* depth, float* uv) const
{
    const RtPoint a(v0[0], v0[1], v0[2]), b(v1[0], v1[1], v1[2]), c(v2[0], v2[1], v2[2]);
    // The middle vertex is the corner, so vertex order matters. The hit point comes back in scaled
    // coordinates.
    return hitParallelogram(area, b * pointScale, (a - b) * pointScale, (c - b) * pointScale,
                            origin, direction, hitPoint, depth, uv);
}

void RgManipulator::closestOnSegment(RgDrawingArea* area, const RtPoint& a, const RtPoint& b,
                                     int x, int y, RtPoint& out, float* depth, float* t,
                                     float* pixelDistance) const
{
    RtPoint pa, pb;
    project(pa, area, a * pointScale);
    project(pb, area, b * pointScale);
    const float sx = pb.x - pa.x, sy = pb.y - pa.y;
    const float qx = float(x) - pa.x, qy = float(y) - pa.y;
    // Works in window pixels. For a segment from (0, 0) to (10, 0) and the mouse at (15, 3), s is
    // 1.5, the nearest point is (15, 0) and the distance is 3.
    const float length2 = sx * sx + sy * sy;
    // A segment seen end-on projects to one point: its start.
    const float s = length2 > 0 ? (qx * sx + qy * sy) / length2 : 0;
    // After the division by w, depth varies linearly along a projected line, so the interpolated
    // point unprojects onto the 3-D line even in perspective.
    const RtPoint window(pa.x + s * sx, pa.y + s * sy, pa.z + s * (pb.z - pa.z));
    if (t)
        *t = s;
    if (depth)
        *depth = window.z;
    if (pixelDistance)
        *pixelDistance = std::hypot(float(x) - window.x, float(y) - window.y);
    unproject(out, area, window);
}

bool RgManipulator::markerCubeFacesHit(const RtPoint& centre, const RtPoint& origin,
                                       const RtPoint& direction, float* tOut, float scale) const
{
    const RtPoint c = centre * scale;
    const float h = 0.08f * scale;
    float best = FLT_MAX;
    // Two parallel planes per axis, at -h and +h from the centre. Indexing from x relies on x, y
    // and z being consecutive floats.
    for (int axis = 0; axis < 3; ++axis) {
        RtPoint normal;
        (&normal.x)[axis] = 1;
        for (float side : {-h, h}) {
            RtPoint onPlane = c;
            (&onPlane.x)[axis] += side;
            RtNullable<float> t = RgRayPlaneHit(origin, direction, onPlane, normal);
            if (t && *t < best)
                best = *t;
        }
    }
    // Stays FLT_MAX when no plane is met.
    if (tOut)
        *tOut = best;
    return best < 2;
}

bool RgManipulator::markerCubeDepth(RgDrawingArea* area, const RtPoint& centre,
                                    const RtPoint& origin, const RtPoint& direction,
                                    float* depthOut) const
{
    const RtPoint c = centre * pointScale;
    const float h = 0.08f * pointScale;
    float best = FLT_MAX;
    for (int axis = 0; axis < 3; ++axis) {
        // The edges span the other two axes at full width 2h, so uv in 0..1 covers exactly one
        // face. For axis 0 they run along y and z.
        RtPoint u, v;
        (&u.x)[(axis + 1) % 3] = 2 * h;
        (&v.x)[(axis + 2) % 3] = 2 * h;
        for (float side : {-h, h}) {
            // Half of both edges back from the centre, then h out along the axis, gives the face's
            // corner.
            RtPoint corner = c - (u + v) * 0.5f;
            (&corner.x)[axis] += side;
            float depth, uv[2];
            if (hitParallelogram(area, corner, u, v, origin, direction, nullptr, &depth, uv) &&
                uv[0] >= 0 && uv[0] <= 1 && uv[1] >= 0 && uv[1] <= 1 && depth < best)
                best = depth;
        }
    }
    if (depthOut)
        *depthOut = best;
    return best < 2;
}

void RgManipulator::viewProjection(RtCoordSystem& out) const
{
    RtCoordSystem modelView, projection;
    RgGlGetModelViewMatrix(modelView.m);
    RgGlGetProjectionMatrix(projection.m);
    // Handle points go through current first, then model-view, then projection. The second product
    // writes over its own operand, so the multiply routine has to allow that; commitBase needs the
    // same.
    RtMultiplyCoordSystem(out, modelView, projection);
    RtMultiplyCoordSystem(out, current, out);
}

void RgManipulator::recordViewMatrices(RgDrawingArea* area)
{
    RtCoordSystem forward;
    viewProjection(forward);
    recordViewMatrices(area, forward);
}

void RgManipulator::recordViewMatrices(RgDrawingArea* area, const RtCoordSystem& forward)
{
    // Creates the entry on first use and overwrites it afterwards. Map entries do not move, so
    // pointers from storedViewMatrices survive the recording of other views but see new contents
    // when their own is recorded again.
    ViewMatrices& view = viewMatrices[area];
    view.forward = forward;
    view.inverse.setInverse(forward);
}

const RgManipulator::ViewMatrices* RgManipulator::storedViewMatrices(
    const RgDrawingArea* area) const
{
    auto it = viewMatrices.find(area);
    return it == viewMatrices.end() ? nullptr : &it->second;
}

void RgManipulator::pixelSize(RgDrawingArea* area, bool fromStored, float* perX,
                              float* perY) const
{
    ViewMatrices view;
    if (fromStored) {
        const ViewMatrices* stored = storedViewMatrices(area);
        if (!stored)
            return;
        view = *stored;
    } else {
        viewProjection(view.forward);
        view.inverse.setInverse(view.forward);
    }
    // The first two rows of the inverse are the handle-space directions of window x and y. A unit
    // step along each from the handle's origin is projected, and the reciprocal of its shift is
    // the result: a shift of 0.25 gives 4.
    const RtPoint ex = unitOrZero(rowOf(view.inverse, 0));
    const RtPoint ey = unitOrZero(rowOf(view.inverse, 1));
    const RtPoint o = mapPoint(RtPoint(), view.forward);
    if (perX)
        *perX = 1 / (mapPoint(ex, view.forward).x - o.x);
    if (perY)
        *perY = 1 / (mapPoint(ey, view.forward).y - o.y);
}

void RgManipulator::commitBase()
{
    // Multiplying before base is reset leaves the product base x current, and so getPosition and
    // getRotation, unchanged.
    RtMultiplyCoordSystem(current, base, current);
    base = RtCoordSystem();
}

void RgManipulator::foldIntoBase(const RtCoordSystem& M) { base.postMultiply(M); }

void RgManipulator::rotateAboutAxis(const RtPoint& unitAxis, float radians)
{
    rotateBy(rotationAbout(unitAxis, radians * rotationScale));
}

void RgManipulator::rotateAboutX(float radians)
{
    RtCoordSystem R;
    // R starts as the identity, so this yields the pure rotation; the Y and Z variants work alike.
    R.preRotateX(radians);
    rotateBy(R);
}

void RgManipulator::rotateAboutY(float radians)
{
    RtCoordSystem R;
    R.preRotateY(radians);
    rotateBy(R);
}

void RgManipulator::rotateAboutZ(float radians)
{
    RtCoordSystem R;
    R.preRotateZ(radians);
    rotateBy(R);
}

RtPoint RgManipulator::getPosition() const
{
    RtCoordSystem full;
    RtMultiplyCoordSystem(full, base, current);
    return full.translation();
}

void RgManipulator::getRotation(float out[9]) const
{
    const RtRotMatrix R = getRotation();
    for (int i = 0; i < 9; ++i)
        out[i] = R.m[i];
}

RtRotMatrix RgManipulator::getRotation() const
{
    RtCoordSystem full;
    RtMultiplyCoordSystem(full, base, current);
    return full.getRotation();
}

void RgManipulator::setRotation(const RtRotMatrix& R)
{
    // With base cleared, getRotation returns the new rotation alone, whatever had been folded in
    // before.
    base = RtCoordSystem();
    current.setRotation(R);
}

void RgManipulator::setRotation(const float R[9]) { setRotation(RtRotMatrix(R)); }

// Leaves base alone, so getPosition returns p only while base holds no translation.
void RgManipulator::setPosition(const RtPoint& p) { current.setTranslation(p); }

void RgManipulator::setTransform(const RtCoordSystem& M) { current = M; }

float RgRaySphereHit(const RtPoint& origin, const RtPoint& direction, float radius)
{
    // Solves |origin + t * direction| = radius as a quadratic; direction must not be zero. From
    // (0, 0, -3) along (0, 0, 1) with radius 1: a = 1, b = -6, c = 8, disc = 4, so the near root
    // is (6 - 2) / 2 = 2.
    const float a = RtDotProduct(direction, direction);
    const float b = 2 * RtDotProduct(origin, direction);
    const float c = RtDotProduct(origin, origin) - radius * radius;
    const float disc = b * b - 4 * a * c;
    if (disc < 0)
        return -1.0f;
    const float root = std::sqrt(disc);
    const float t1 = (-b - root) / (2 * a);
    if (t1 >= 0)
        return t1;
    // Reached when the near root is negative. From the centre of a unit sphere with a unit
    // direction the roots are -1 and 1, and 1 is returned.
    return (root - b) / (2 * a);
}

bool RgRaySphereRoots(const RtPoint& origin, const RtPoint& direction, float* t1, float* t2,
                      float radius)
{
    const float a = RtDotProduct(direction, direction);
    const float b = 2 * RtDotProduct(origin, direction);
    const float c = RtDotProduct(origin, origin) - radius * radius;
    const float disc = b * b - 4 * a * c;
    // On a miss t1 and t2 are not written. A tangent ray has disc = 0 and yields two equal roots.
    if (disc < 0)
        return false;
    const float root = std::sqrt(disc);
    *t1 = (-b - root) / (2 * a);
    *t2 = (root - b) / (2 * a);
    return true;
}

RtNullable<float> RgRayPlaneHit(const RtPoint& origin, const RtPoint& direction,
                                const RtPoint& planePoint, const RtPoint& planeNormal)
{
    float t;
    // Zero and negative parameters are valid hits here, so callers must test whether the result is
    // set, not its value.
    if (!RtRayPlaneIntersect(t, origin, direction, planePoint, planeNormal))
        return RtNullable<float>();
    return t;
}

bool RgRayCylinderHit(const RtPoint& origin, const RtPoint& direction, const RtPoint& axisStart,
                      const RtPoint& axisEnd, float* t, float radius)
{
    // Unlike the optional outputs of the face tests, t is dereferenced unconditionally and must
    // not be null.
    return RtRayCylinderIntersect(*t, origin, direction, axisStart, axisEnd, radius);
}
