#include "animgraphics/RagSceneManip.h"

void RagSceneManip::buttonPress(int, int, int, int) {}
void RagSceneManip::pointerMotion(int, int, int) {}
void RagSceneManip::buttonRelease(int, int, int, int) {}
void RagSceneManip::keyPress(int, int) {}
void RagSceneManip::keyRelease(int, int) {}
void RagSceneManip::leftPress(int, int) {}
void RagSceneManip::shiftLeftPress(int, int) {}
void RagSceneManip::altLeftPress(int, int) {}
void RagSceneManip::altShiftLeftPress(int, int) {}
void RagSceneManip::ctrlLeftPress(int, int) {}
void RagSceneManip::middlePress(int, int) {}
void RagSceneManip::shiftMiddlePress(int, int) {}
void RagSceneManip::ctrlMiddlePress(int, int) {}
void RagSceneManip::altMiddlePress(int, int) {}
void RagSceneManip::altRightPress(int, int) {}
void RagSceneManip::setRectStart(int, int) {}
void RagSceneManip::leftDrag(int, int, int, int) {}
void RagSceneManip::shiftLeftDrag(int, int, int, int) {}
void RagSceneManip::ctrlLeftDrag(int, int, int, int) {}
void RagSceneManip::altLeftMiddleDrag(int, int, int, int) {}
void RagSceneManip::altLeftDrag(int, int, int, int) {}
void RagSceneManip::altShiftLeftDrag(int, int, int, int) {}
void RagSceneManip::middleDrag(int, int, int, int) {}
void RagSceneManip::middleDragInOwnView(int, int, int, int) {}
void RagSceneManip::altMiddleDrag(int, int, int, int) {}
void RagSceneManip::altRightDrag(int, int, int, int) {}
void RagSceneManip::leftRelease(int, int) {}
void RagSceneManip::shiftLeftRelease(int, int) {}
void RagSceneManip::altLeftRelease(int, int) {}
void RagSceneManip::altShiftLeftRelease(int, int) {}
void RagSceneManip::ctrlLeftRelease(int, int) {}
void RagSceneManip::ctrlShiftLeftRelease(int, int) {}
void RagSceneManip::clearRectStart() {}
void RagSceneManip::middleClickInOwnView(int, int) {}
void RagSceneManip::altMiddleRelease(int, int) {}
void RagSceneManip::middleReleased(int, int) {}
void RagSceneManip::altRightRelease(int, int) {}
void RagSceneManip::rightReleased(int, int) {}
void RagSceneManip::wheelUp(int, int) {}
void RagSceneManip::ctrlWheelUp(int, int) {}
void RagSceneManip::shiftWheelUp(int, int) {}
void RagSceneManip::wheelDown(int, int) {}
void RagSceneManip::ctrlWheelDown(int, int) {}
void RagSceneManip::shiftWheelDown(int, int) {}
void RagSceneManip::tumbleStarted() {}
void RagSceneManip::tumbleEnded() {}
void RagSceneManip::trackStarted() {}
void RagSceneManip::trackEnded() {}
void RagSceneManip::zoomStarted() {}
void RagSceneManip::zoomEnded() {}
void RagSceneManip::buttonPress(int, int, int, int, RagSceneManip*) {}
void RagSceneManip::pointerMotion(int, int, int, RagSceneManip*) {}
void RagSceneManip::buttonRelease(int, int, int, int, RagSceneManip*) {}
void RagSceneManip::leftPressIn(int, int, RagSceneManip*) {}
void RagSceneManip::ctrlLeftPressIn(int, int, RagSceneManip*) {}
void RagSceneManip::leftReleaseIn(int, int, RagSceneManip*) {}
void RagSceneManip::ctrlLeftReleaseIn(int, int, RagSceneManip*) {}
void RagSceneManip::ctrlShiftLeftReleaseIn(int, int, RagSceneManip*) {}
void RagSceneManip::dispatchPress(int, int, int, int, RagSceneManip*) {}
void RagSceneManip::dispatchMotion(int, int, int, RagSceneManip*) {}
void RagSceneManip::dispatchRelease(int, int, int, int, RagSceneManip*) {}
void RagSceneManip::showRotationMarker() {}
bool RagSceneManip::hideRotationMarker() { return false; }
