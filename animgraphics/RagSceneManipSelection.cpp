// Picks, rectangle selection and the marker gestures of the scene view.
// Placeholders until the geometric selection lands: they leave the
// selection and the callbacks untouched.
#include "animgraphics/RagSceneManip.h"

// ---- marker builder ----

RagSceneManip_MarkerBuilder::RagSceneManip_MarkerBuilder()
    : color(0xFFFFFF), start(0, 0, 0), end(0, 0, 0), ready(true), dragging(false)
{
    name = "Marker Builder";
}

RagSceneManip_MarkerBuilder::RagSceneManip_MarkerBuilder(const RagSceneManip_MarkerBuilder& other)
    : RagDrawable(other), color(other.color), start(other.start), end(other.end), ready(other.ready),
      dragging(other.dragging)
{
    name = "Marker Builder";
}

RagSceneManip_MarkerBuilder& RagSceneManip_MarkerBuilder::operator=(const RagSceneManip_MarkerBuilder& other)
{
    name = other.name;
    color = other.color;
    start = other.start;
    end = other.end;
    ready = other.ready;
    dragging = other.dragging;
    return *this;
}

RagSceneManip_MarkerBuilder::~RagSceneManip_MarkerBuilder() {}

void RagSceneManip_MarkerBuilder::draw(bool) {}

// ---- picks ----

void RagSceneManip::pick(RtDArray<RagPickAnimBody>& hits, bool withGhosts, float x1, float y1, float x2, float y2)
{
    RagSceneManipView view(this);
    pickInView(hits, withGhosts, &view, x1, y1, x2, y2);
}

void RagSceneManip::pickInView(RtDArray<RagPickAnimBody>& hits, bool withGhosts, RagSceneViewInterface* view,
                               float x1, float y1, float x2, float y2)
{
    RagScene::pickInView(hits, withGhosts, view, x1, y1, x2, y2);
}

void RagSceneManip::middleClick(int, int, RagSceneManip*) {}

void RagSceneManip::shiftMiddleRelease(int, int) {}

void RagSceneManip::ctrlMiddleRelease(int, int) {}

// ---- rectangle selection ----

void RagSceneManip::setBkgManipEnabled(bool) {}

void RagSceneManip::rectSelect(int, int, int, int, int, RagSceneManip*) {}

void RagSceneManip::pickRect(RtDArray<RagPickAnimBody>&, int, int, int, int, RagSceneManip*) {}

void RagSceneManip::updateRect(int, int, int, int) {}

void RagSceneManip::rectDragStep(RgBkgManip*, RgDrawingArea*, int, int, void*) {}

void RagSceneManip::rectEnd(RgBkgManip*, RgDrawingArea*, int, int, void*) {}

void RagSceneManip::reselectRect(int) {}

void RagSceneManip::pickStoredRect(RtDArray<RagPickAnimBody>&) {}

bool RagSceneManip::bkgManipActive() const { return false; }

void RagSceneManip::showRectInOverlay() {}

// ---- markers ----

void RagSceneManip::startMarker(int, int, RagSceneManip*) {}

void RagSceneManip::finishMarker(int, int, bool, RagSceneManip*) {}

void RagSceneManip::removeMarker() {}

void RagSceneManip::pickSurfacePoint(int, int, bool, RagSceneManip*) {}

void RagSceneManip::pickRay(RtPoint& nearPoint, RtPoint& farPoint, int, int, RagSceneManip*)
{
    nearPoint = RtPoint(0, 0, 0);
    farPoint = RtPoint(0, 0, 0);
}

bool RagSceneManip::markerAttached() const { return false; }
