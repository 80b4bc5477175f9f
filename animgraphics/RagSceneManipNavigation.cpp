#include "animgraphics/RagSceneManip.h"

void RagSceneManip::setZUp() { RagScene::setZUp(); zUp = 1; }

void RagSceneManip::setYUp() { RagScene::setYUp(); zUp = 0; }

void RagSceneManip::track(int, int) {}

void RagSceneManip::rotateView(int, int, bool, bool) {}

void RagSceneManip::dolly(int, int) {}

void RagSceneManip::rollView(int, int, bool) {}

void RagSceneManip::rotateScene(bool, float, float, float) {}

RtCoordSystem RagSceneManip::eyeMatrix() { return RtCoordSystem(); }

void RagSceneManip::centerOnRotationCenter() {}

void RagSceneManip::setRotationCenterToBody(RagAnim*, RagBody*, bool& found) { found = false; }

void RagSceneManip::setRotationCenterToBodies(RagAnim*, RtList<RagBody*>&) {}

void RagSceneManip::viewCameraMatrix(RtCoordSystem& out) const { out = RtCoordSystem(); }

void RagSceneManip::setViewCameraMatrix(const RtCoordSystem&) {}

void RagSceneManip::createGLObjectsInView() {}

RtPoint RagSceneManip::rotationCenter() const { return RtPoint(rotationAxes.center[0], rotationAxes.center[1], rotationAxes.center[2]); }

void RagSceneManip::setRotationCenter(const RtPoint& p) { rotationAxes.center[0] = p.x; rotationAxes.center[1] = p.y; rotationAxes.center[2] = p.z; }

bool RagSceneManip::projectToWindow(const RtPoint&, const RtCoordSystem&, int, int, RtPoint&) { return false; }
