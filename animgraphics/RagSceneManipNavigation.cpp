// Navigation moves the scene in front of a fixed GL camera: the projection
// stays, the scene's own transform and Euler angles change.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagSceneManip.h"
#include "graphics/RgGl.h"

namespace {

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
    if (c[3] == 0)
        return false;
    window.x = (c[0] / c[3] + 1) * width * 0.5f;
    window.y = (c[1] / c[3] + 1) * height * 0.5f;
    window.z = c[2] / c[3];
    return true;
}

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
    const RtPoint pivot = aboutCenter ? rotationCenter() : eyeMatrix().translation();
    RtCoordSystem m;
    getCoordSystem(m);
    RtPoint before;
    RtTransformPoint(before, pivot, m);
    m.postTranslate(-before);
    setCoordSystem(m);

    float pitch, yaw, roll;
    sceneEulerAngles(pitch, yaw, roll);
    setSceneEulerAngles(pitch + dPitch, yaw + dYaw, roll + dRoll);

    // The pivot goes back to where it was in the view.
    getCoordSystem(m);
    RtPoint after;
    RtTransformPoint(after, pivot, m);
    m.postTranslate(before - after);
    setCoordSystem(m);
}

void RagSceneManip::rotateView(int dx, int dy, bool singleAxis, bool aboutCenter)
{
    // A mostly straight drag turns about one axis only.
    if (std::abs(dx) < std::abs(dy) && std::fabs(float(dx) / float(dy)) < 0.25f)
        dx = 0;
    if (std::abs(dy) < std::abs(dx) && std::fabs(float(dy) / float(dx)) < 0.25f)
        dy = 0;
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
    const float sx = std::fabs(1 / (wx.x - w0.x));
    const float sy = std::fabs(1 / (wy.y - w0.y));

    float t[3] = {0, 0, 0};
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
        const float step = std::max(0.25f, dist * 0.01f);
        float t[3] = {0, 0, 0};
        t[floor.planeAxisB] = step * d;
        RtCoordSystem m;
        m.setTranslation(t[0], t[1], t[2]);
        postMultiply(m);
    } else {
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
        if (node->deleted)
            continue;
        RtPoint c;
        anim->bodyCenter(c, *static_cast<RagBody**>(node->data), frame);
        sum = sum + c;
        ++n;
    }
    if (n > 0)
        setRotationCenter(RtPoint(sum.x / n, sum.y / n, sum.z / n));
}

void RagSceneManip::viewCameraMatrix(RtCoordSystem& out) const
{
    RtCoordSystem sceneToView;
    RtMultiplyCoordSystem(sceneToView, coordSystem, computeViewMatrix());
    out.setRigidInverse(sceneToView);
}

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
