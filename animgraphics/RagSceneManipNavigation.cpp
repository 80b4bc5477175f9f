// Navigation moves the scene in front of a fixed GL camera: the projection
// stays, the scene's own transform and Euler angles change.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagSceneManip.h"
#include "base/RtEulerAngles.h"
#include "graphics/RgDrawingArea.h"
#include "graphics/RgGl.h"

namespace {

// Reads the matrices of the current GL context, so each caller has to place it between beginGL and
// endGL.
void readGLMatrices(RtCoordSystem& modelView, RtCoordSystem& projection)
{
    float mv[16], pr[16];
    RgGlGetModelViewMatrix(mv);
    RgGlGetProjectionMatrix(pr);
    modelView = RtCoordSystem(mv);
    projection = RtCoordSystem(pr);
}

// The dominant component, dy on a tie.
int dominant(int dx, int dy)
{
    return std::abs(dx) > std::abs(dy) ? dx : dy;
}

// Euclidean length, used by dolly for the distance between the eye and the rotation centre.
float length(const RtPoint& p)
{
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

} // namespace

void RagSceneManip::setZUp()
{
    RagScene::setZUp();
    zUp = 1;
}

void RagSceneManip::setYUp()
{
    RagScene::setYUp();
    zUp = 0;
}

RtPoint RagSceneManip::rotationCenter() const
{
    return RtPoint(rotationAxes.center[0], rotationAxes.center[1], rotationAxes.center[2]);
}

void RagSceneManip::setRotationCenter(const RtPoint& p)
{
    rotationAxes.center[0] = p.x;
    rotationAxes.center[1] = p.y;
    rotationAxes.center[2] = p.z;
}

bool RagSceneManip::projectToWindow(const RtPoint& p, const RtCoordSystem& projection, int width, int height,
                                    RtPoint& window)
{
    const float v[4] = {p.x, p.y, p.z, 1};
    float c[4];
    RtTransformVec4(c, v, projection);
    // A point in the plane of the eye has no projection; window is left untouched and the caller
    // must check the result.
    if (c[3] == 0)
        return false;
    // Maps -1..1 to pixels counted from the lower left: with a width of 800, 0 becomes 400. The
    // depth stays in normalised device coordinates and is not scaled to a depth range.
    window.x = (c[0] / c[3] + 1) * width * 0.5f;
    window.y = (c[1] / c[3] + 1) * height * 0.5f;
    window.z = c[2] / c[3];
    return true;
}

// Inverts the path from scene to eye, so the translation of the result is the camera position in
// scene coordinates. That is how the callers obtain the eye as a pivot.
RtCoordSystem RagSceneManip::eyeMatrix()
{
    RtCoordSystem modelView, projection;
    beginGL();
    readGLMatrices(modelView, projection);
    endGL();
    RtCoordSystem sceneToEye;
    RtMultiplyCoordSystem(sceneToEye, coordSystem, modelView);
    RtCoordSystem eye;
    eye.setInverse(sceneToEye);
    return eye;
}

void RagSceneManip::rotateScene(bool aboutCenter, float dPitch, float dYaw, float dRoll)
{
    // The pivot is in scene coordinates. For the eye it is computed afresh on each call, because
    // the preceding turn has changed the scene matrix.
    const RtPoint pivot = aboutCenter ? rotationCenter() : eyeMatrix().translation();
    RtCoordSystem m;
    getCoordSystem(m);
    RtPoint before;
    RtTransformPoint(before, pivot, m);
    // Puts the pivot at the origin before the angles change.
    m.postTranslate(-before);
    setCoordSystem(m);

    float pitch, yaw, roll;
    sceneEulerAngles(pitch, yaw, roll);
    // The turn is added to the stored Euler angles instead of being multiplied into the matrix, so
    // yaw, pitch and roll remain separate values.
    setSceneEulerAngles(pitch + dPitch, yaw + dYaw, roll + dRoll);

    // The pivot goes back to where it was in the view.
    getCoordSystem(m);
    RtPoint after;
    RtTransformPoint(after, pivot, m);
    // Measuring the pivot again and adding the difference holds it still whatever the change of
    // angles did to the translation.
    m.postTranslate(before - after);
    setCoordSystem(m);
}

// A drag of 2 by 10 has a ratio of 0.2 and loses its dx; one of 3 by 10 has 0.3 and turns about
// both axes.
void RagSceneManip::rotateView(int dx, int dy, bool singleAxis, bool aboutCenter)
{
    // A mostly straight drag turns about one axis only.
    if (std::abs(dx) < std::abs(dy) && std::fabs(float(dx) / float(dy)) < 0.25f)
        dx = 0;
    // The size comparison comes first and also prevents a division by zero: if dx was cleared
    // above, no dy is smaller and the quotient is not evaluated.
    if (std::abs(dy) < std::abs(dx) && std::fabs(float(dy) / float(dx)) < 0.25f)
        dy = 0;
    // Pixels per unit of angle. A drag of 40 pixels turns by 0.5 about the centre but by only 0.25
    // about the eye, where the whole picture shifts.
    const double k = aboutCenter ? 80.0 : 160.0;
    if (!singleAxis)
        rotateScene(aboutCenter, float(-dy / k), 0, 0);
    rotateScene(aboutCenter, 0, float(dx / k), 0);
}

void RagSceneManip::rollView(int dx, int dy, bool aboutCenter)
{
    const double k = aboutCenter ? 80.0 : 160.0;
    rotateScene(aboutCenter, 0, 0, float(dominant(dx, dy) / k));
}

// Moves the scene so that the rotation centre keeps pace with the pointer. The scale is measured
// at the depth of that centre, so nearer or farther parts move by a different number of pixels in
// perspective.
void RagSceneManip::track(int dx, int dy)
{
    int x0, x1, y0, y1;
    getViewport(x0, x1, y0, y1);
    const int width = x1 - x0 + 1, height = y1 - y0 + 1;

    RtPoint c;
    RtTransformPoint(c, rotationCenter(), coordSystem);
    RtCoordSystem modelView, projection;
    beginGL();
    readGLMatrices(modelView, projection);
    endGL();
    RtPoint ce;
    RtTransformPoint(ce, c, modelView);

    RtPoint w0, wx, wy;
    if (!projectToWindow(ce, projection, width, height, w0) ||
        !projectToWindow(ce + RtPoint(1, 0, 0), projection, width, height, wx) ||
        !projectToWindow(ce + RtPoint(0, 1, 0), projection, width, height, wy))
        return;
    // A unit step that does not move on screen would make the scale infinite.
    if (wx.x == w0.x || wy.y == w0.y)
        return;
    // Scene movement per pixel. If a unit step covers 50 pixels, sx is 0.02 and a drag of 100
    // pixels moves the scene by 2.
    const float sx = std::fabs(1 / (wx.x - w0.x));
    const float sy = std::fabs(1 / (wy.y - w0.y));

    float t[3] = {0, 0, 0};
    // The floor supplies the axis indices, so the same code serves scenes with y up and with z up.
    t[floor.planeAxisA] = dx * sx;
    t[floor.upAxis] = dy * sy;
    RtCoordSystem m;
    m.setTranslation(t[0], t[1], t[2]);
    postMultiply(m);
}

void RagSceneManip::dolly(int dx, int dy)
{
    const int d = dominant(dx, dy);
    if (!orthoMode) {
        const float dist = length(eyeMatrix().translation() - rotationCenter());
        // The step per pixel is one percent of the distance, but at least 0.25. At distance 100 it
        // is 1; at distance 10 it would be 0.1 and is raised to 0.25, so the dolly does not stall
        // near the centre.
        const float step = std::max(0.25f, dist * 0.01f);
        float t[3] = {0, 0, 0};
        t[floor.planeAxisB] = step * d;
        RtCoordSystem m;
        m.setTranslation(t[0], t[1], t[2]);
        postMultiply(m);
    } else {
        // Moving in depth changes no sizes in an orthographic view, so the scale changes instead.
        // The power makes equal drags cancel: 35 pixels roughly double the scale and -35 halve it
        // again, and it never changes sign.
        scalingFactor = float(scalingFactor * std::pow(1.02, double(d)));
        applyViewConfig();
    }
}

void RagSceneManip::centerOnRotationCenter()
{
    recenterOn(rotationCenter());
}

void RagSceneManip::setRotationCenterToBody(RagAnim* anim, RagBody* body, bool& found)
{
    RtPoint centre;
    anim->currentBodyCenter(centre, body, found);
    // If the body has no centre, the rotation centre falls back to the scene origin; found tells
    // the caller which case occurred.
    RtPoint inScene(0, 0, 0);
    if (found) {
        RtCoordSystem toScene;
        matrixToRoot(toScene, anim, 0);
        RtTransformPoint(inScene, centre, toScene);
    }
    setRotationCenter(inScene);
}

void RagSceneManip::setRotationCenterToBodies(RagAnim* anim, RtList<RagBody*>& bodies)
{
    if (bodies.count == 0)
        return;
    const int frame = anim->hasAnimatedModelInTree() ? anim->frame() : 0;
    RtPoint sum(0, 0, 0);
    int n = 0;
    for (RtDLListNode* node = bodies.firstNode(); node; node = node->next) {
        // Deleted nodes stay linked in the list. They are skipped, and the mean is divided by n,
        // the live entries, rather than by the list's count.
        if (node->deleted)
            continue;
        RtPoint c;
        anim->bodyCenter(c, *static_cast<RagBody**>(node->data), frame);
        sum = sum + c;
        ++n;
    }
    // A list holding only deleted nodes leaves the rotation centre as it was.
    if (n > 0)
        setRotationCenter(RtPoint(sum.x / n, sum.y / n, sum.z / n));
}

void RagSceneManip::viewCameraMatrix(RtCoordSystem& out) const
{
    RtCoordSystem sceneToView;
    RtMultiplyCoordSystem(sceneToView, coordSystem, computeViewMatrix());
    out.setRigidInverse(sceneToView);
}

// Inverse of viewCameraMatrix. There the camera is the inverse of scene times view, so the scene
// matrix is the inverse of view times camera. Both use a rigid inverse, so the matrices may
// contain only rotation and translation.
void RagSceneManip::setViewCameraMatrix(const RtCoordSystem& camera)
{
    RtCoordSystem viewTimesCamera;
    RtMultiplyCoordSystem(viewTimesCamera, computeViewMatrix(), camera);
    RtCoordSystem m;
    m.setRigidInverse(viewTimesCamera);
    setCoordSystem(m);
}

void RagSceneManip::createGLObjectsInView()
{
    beginGL();
    createGLObjects();
    endGL();
}

// Sets absolute angles where rotateScene adds to them, but keeps the pivot in place by the same
// means: its position is taken before and after, and the difference is added to the translation.
void RagSceneManip::setViewOrientation(const RtRotMatrix& R, bool aboutCenter)
{
    const RtPoint pivot = aboutCenter ? rotationCenter() : eyeMatrix().translation();
    RtPoint before;
    RtTransformPoint(before, pivot, coordSystem);
    const int order[3] = {3, 1, 2};
    float angles[3];
    RtRotMatrixToEuler(angles, order, R);
    setSceneEulerAngles(angles[0], angles[1], angles[2]);
    RtPoint after;
    RtTransformPoint(after, pivot, coordSystem);
    coordSystem.postTranslate(before - after);
}

void RagSceneManip::setViewPreset(int preset, bool aboutCenter)
{
    const float quarter = 1.5707964f;
    RtCoordSystem m;
    switch (preset) {
    case 0: m.postRotateX(quarter); break;
    case 1: m.postRotateX(-quarter); break;
    case 2: break;
    case 3: m.postRotateY(2 * quarter); break;
    case 4: m.postRotateY(quarter); break;
    case 5: m.postRotateY(-quarter); break;
    // An unknown preset leaves the view unchanged, while preset 2 deliberately breaks with the
    // identity rotation.
    default: return;
    }
    RtRotMatrix R;
    m.getRotation(R);
    setViewOrientation(R, aboutCenter);
}

// Pairs may be skipped, so out can be shorter than pairs and its indices need not correspond to
// theirs.
void RagSceneManip::bodyCentersInScene(RtDArray<RtPoint>& out, const RtDArray<RagAnimBody_t>& pairs) const
{
    out.resize(0);
    const RagAnim* matrixAnim = nullptr;
    RtCoordSystem toScene;
    for (int i = 0; i < pairs.count; ++i) {
        RagAnim* anim = pairs[i].anim;
        if (!anim || !pairs[i].body)
            continue;
        // An anim with an active motion but no data at its current frame has no position to
        // contribute.
        if (anim->hasActiveMotion() && !anim->hasDataAt(anim->frame()))
            continue;
        // The matrix is recomputed only when the anim changes from one pair to the next, so pairs
        // grouped by anim cost one matrix per group.
        if (anim != matrixAnim) {
            matrixFromDescendant(toScene, anim);
            matrixAnim = anim;
        }
        RtPoint c, p;
        anim->bodyCenter(c, pairs[i].body, anim->hasActiveMotion() ? anim->frame() : 0);
        RtTransformPoint(p, c, toScene);
        out.append(p);
    }
}

void RagSceneManip::setRotationCenterToMeanBodyCenter(RagAnim* anim, bool recursive,
                                                      const std::set<RtStr>* excludedNames)
{
    RtPoint c;
    if (anim && RagAnim::meanBodyCenter(this, c, anim, recursive, excludedNames))
        setRotationCenter(c);
}

// Returns how many centres entered the mean. With 0 the rotation centre is unchanged.
int RagSceneManip::setRotationCenterToBodyCenters(const RtDArray<RagAnimBody_t>& pairs)
{
    RtDArray<RtPoint> centres;
    bodyCentersInScene(centres, pairs);
    if (centres.count == 0)
        return 0;
    RtPoint sum(0, 0, 0);
    for (int i = 0; i < centres.count; ++i)
        sum = sum + centres[i];
    setRotationCenter(RtPoint(sum.x / centres.count, sum.y / centres.count, sum.z / centres.count));
    return centres.count;
}

void RagSceneManip::fitToPoints(const RtArray<RtPoint>& points, bool setCenter)
{
    if (points.count == 0)
        return;
    // Starting from the first point avoids artificial bounds; the empty case has already returned.
    RtPoint lo = points[0], hi = points[0];
    for (int i = 1; i < points.count; ++i) {
        lo = RtPoint(std::min(lo.x, points[i].x), std::min(lo.y, points[i].y), std::min(lo.z, points[i].z));
        hi = RtPoint(std::max(hi.x, points[i].x), std::max(hi.y, points[i].y), std::max(hi.z, points[i].z));
    }
    const RtPoint boxCentre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    // Has to precede the fit, because recentering moves the scene and the distances below depend
    // on coordSystem. In perspective the fit itself moves only in depth, so sideways centring
    // depends on this step.
    if (setCenter) {
        setRotationCenter(boxCentre);
        recenterOn(boxCentre);
    }

    RtCoordSystem modelView, projection;
    beginGL();
    readGLMatrices(modelView, projection);
    endGL();
    const float* P = projection.m;

    if (orthoMode) {
        // The box centre to the world origin, then the largest scale that
        // keeps every point inside.
        RtPoint c;
        RtTransformPoint(c, boxCentre, coordSystem);
        coordSystem.postTranslate(-c);
        RtCoordSystem toClip, sceneToEye;
        RtMultiplyCoordSystem(sceneToEye, coordSystem, modelView);
        RtMultiplyCoordSystem(toClip, sceneToEye, projection);
        // An orthographic projection keeps w at 1, so the visible range is -1 to 1 in x and y. A
        // largest coordinate of 2 halves the scale, one of 0.5 doubles it.
        float extent = 0;
        for (int i = 0; i < points.count; ++i) {
            RtPoint q;
            RtTransformPoint(q, points[i], toClip);
            extent = std::max(extent, std::max(std::fabs(q.x), std::fabs(q.y)));
        }
        // A single point lies at the box centre and may give an extent of 0, in which case the
        // scale is kept.
        if (extent > 0 && std::isfinite(extent))
            scalingFactor /= extent;
        applyViewConfig();
        return;
    }

    // Side plane k of the view volume in eye coordinates: a . e + a3 >= 0
    // inside. The scene moves by t along the eye's z (towards the viewer).
    const float sides[4][4] = {
        {P[0] + P[3], P[4] + P[7], P[8] + P[11], P[12] + P[15]},
        {P[3] - P[0], P[7] - P[4], P[11] - P[8], P[15] - P[12]},
        {P[1] + P[3], P[5] + P[7], P[9] + P[11], P[13] + P[15]},
        {P[3] - P[1], P[7] - P[5], P[11] - P[9], P[15] - P[13]},
    };
    RtCoordSystem sceneToEye;
    RtMultiplyCoordSystem(sceneToEye, coordSystem, modelView);
    const float nearDistance = nearClip;
    // The first point must set t outright. Taking the minimum with the initial 0 would prevent the
    // scene from ever moving closer.
    bool bounded = false;
    float t = 0;
    for (int i = 0; i < points.count; ++i) {
        RtPoint e;
        RtTransformPoint(e, points[i], sceneToEye);
        // The near plane as first limit: with a near distance of 1 and a point at eye z -10, the
        // scene can come 9 closer.
        float limit = -nearDistance - e.z;
        for (const float* a : sides) {
            // Moving towards the viewer never brings a point out through such a plane, so it sets
            // no limit. The test also excludes a zero divisor.
            if (a[2] >= 0)
                continue;
            const float f = a[0] * e.x + a[1] * e.y + a[2] * e.z + a[3];
            // Moving by t changes f to f + a[2] * t, which must stay at or above 0. With f 6 and
            // a[2] -1 the limit is 6. A point already outside gives a negative limit.
            limit = std::min(limit, f / -a[2]);
        }
        // The strictest point decides. A negative t pushes the scene away until everything fits.
        t = bounded ? std::min(t, limit) : limit;
        bounded = true;
    }
    if (!bounded || !std::isfinite(t))
        return;
    // Eye z back into world coordinates.
    RtCoordSystem eyeToWorld;
    eyeToWorld.setInverse(modelView);
    // The fourth component is 0 because this is a direction: the translation of the inverse matrix
    // must not be added to it.
    const float v[4] = {0, 0, t, 0};
    float w[4];
    RtTransformVec4(w, v, eyeToWorld);
    coordSystem.postTranslate(w[0], w[1], w[2]);
}

void RagSceneManip::fitToBodies(const RtDArray<RagAnimBody_t>& pairs, bool setCenter)
{
    RtArray<RtPoint> corners;
    currentBodyBoxCorners(corners, pairs);
    // Without any box corners the view and the rotation centre stay as they are.
    if (corners.count > 0)
        fitToPoints(corners, setCenter);
}

void RagSceneManip::fitToBodies(const RtList<RagAnimBody_t>& pairs, bool setCenter)
{
    RtDArray<RagAnimBody_t> array;
    for (RtDLListNode* n = pairs.firstNode(); n; n = n->next)
        if (!n->deleted)
            array.append(*static_cast<const RagAnimBody_t*>(n->data));
    fitToBodies(array, setCenter);
}

// The viewport, the GL matrices and the scene matrix all come from the given view, not from this
// scene. The result is in pixels from the lower left, and out is untouched on false.
bool RagSceneManip::projectScenePoint(const RtPoint& point, RagSceneViewInterface* view, RtPoint& out)
{
    int x0, x1, y0, y1;
    view->viewport(x0, x1, y0, y1);
    RtCoordSystem modelView, projection;
    view->beginGL();
    readGLMatrices(modelView, projection);
    view->endGL();
    RtCoordSystem sceneMatrix;
    view->scene()->getCoordSystem(sceneMatrix);
    RtPoint world, eye;
    RtTransformPoint(world, point, sceneMatrix);
    RtTransformPoint(eye, world, modelView);
    return projectToWindow(eye, projection, x1 - x0 + 1, y1 - y0 + 1, out);
}

bool RagSceneManip::projectScenePoint(const RtPoint& point, RgDrawingArea* area, RagAnim* scene, RtPoint& out)
{
    // The adapter lives only for this call and lets a bare drawing area take the same path as a
    // full scene view.
    DrawingAreaSceneView view(area, scene);
    return projectScenePoint(point, &view, out);
}

void DrawingAreaSceneView::viewport(int& xmin, int& xmax, int& ymin, int& ymax)
{
    xmin = 0;
    // The bounds are inclusive, which is why callers add 1: a width of 640 gives 0 to 639.
    xmax = area_->width - 1;
    ymin = 0;
    ymax = area_->height - 1;
}

void DrawingAreaSceneView::beginGL()
{
    area_->beginGL();
}

void DrawingAreaSceneView::endGL()
{
    area_->endGL();
}
