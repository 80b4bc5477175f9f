// Picks, rectangle selection and the marker gestures of the scene view, all
// on the geometric hit test of the scene.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagSceneManip.h"
#include "base/RtPolygon.h"
#include "graphics/RgGl.h"
#include "graphics/RgManipHandler.h"

namespace {

// Callback handed to hitTestRect by pickInView and pickSurfacePoint. The data argument must point
// to an array of HitFaceData_t; both callers pass the scene's faceHits, so the hits can still be
// read after the test has ended.
void appendFaceHit(const RagScene::HitFaceData_t& hit, void* data, const RtCoordSystem&, float, const float*)
{
    RagScene::HitFaceData_t copy = hit;
    // The piece lives only during the callback.
    copy.polygon = nullptr;
    static_cast<RtDArray<RagScene::HitFaceData_t>*>(data)->append(copy);
}

// The (animation, body) pairs in the order of their pointers.
struct PairLess {
    bool operator()(const std::pair<RagAnim*, RagBody*>& a, const std::pair<RagAnim*, RagBody*>& b) const
    {
        // std::less gives a total order even for pointers to unrelated objects, which the built-in
        // < does not promise. The map in pickInView needs that order to find a pair again.
        std::less<const void*> less;
        if (a.first != b.first)
            return less(a.first, b.first);
        return less(a.second, b.second);
    }
};

// False as soon as one coordinate is NaN or infinite. finishMarker uses it to tell a usable
// crossing point from a failed one.
bool isFinite(const RtPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// beforePick, the scene's pick with the mode through the view, then
// selectionChanged and the redraw step.
void pickWithMode(RagSceneManip* scene, int mode, int x, int y, RagSceneManip* view)
{
    if (!scene->pickEnabled || !view)
        return;
    // The callbacks run outside the beginGL and endGL pair, so they do not run within this
    // function's GL section. selectionChanged is called after every pick that gets this far, even
    // when the selection stayed the same.
    if (scene->beforePick)
        scene->beforePick(scene->owner, scene->beforePickData);
    view->beginGL();
    RagSceneManipView pickView(view);
    scene->pickSelect(mode, &pickView, static_cast<float>(x), static_cast<float>(y));
    view->endGL();
    if (scene->selectionChanged)
        scene->selectionChanged(scene->owner, scene->selectionChangedData);
    scene->redraw();
}

// The gate of the rectangle's drag and release steps: the scene's own area
// and a plain, Ctrl or Shift press.
bool rectStepAllowed(RagSceneManip* scene, RgBkgManip* manip, RgDrawingArea* area)
{
    if (area != scene->drawingArea())
        return false;
    const int state = manip->pickButtonState;
    // The whole state is compared, not single bits, so Ctrl and Shift held together are refused
    // here.
    if (state != 0 && state != RagSceneManip::CtrlMask && state != RagSceneManip::ShiftMask)
        return false;
    // With a rectangleSelected callback the mouse mode does not matter: a plain press passes, and
    // a modifier passes only if it is in rectangleModifierMask. If the mask holds just ShiftMask,
    // a Ctrl drag is refused. Without the callback, body selection mode is required and either
    // modifier will do.
    if (scene->rectangleSelected)
        return state == 0 || (state & scene->rectangleModifierMask) != 0;
    return scene->mouseMode == RagSceneManip::SelectBody;
}

} // namespace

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

// Draws the marker as one white or coloured line from start to end, the two points that
// startMarker takes from the pick ray. The bool argument has no effect.
void RagSceneManip_MarkerBuilder::draw(bool)
{
    RagMaterial::applyColor(static_cast<uint32_t>(color), 255);
    RgGlSetLineWidth(1);
    RgGlBeginLineStrip();
    const float a[3] = {start.x, start.y, start.z};
    const float b[3] = {end.x, end.y, end.z};
    RgGlVertex3fv(a);
    RgGlVertex3fv(b);
    RgGlEndLineStrip();
}

// ---- picks ----

void RagSceneManip::pick(RtDArray<RagPickAnimBody>& hits, bool withGhosts, float x1, float y1, float x2, float y2)
{
    RagSceneManipView view(this);
    pickInView(hits, withGhosts, &view, x1, y1, x2, y2);
}

// Collects all faces in the rectangle into faceHits, reduces them to one entry per (animation,
// body) pair, drops what the selection filter refuses and sorts the rest by depth. faceHits is
// shared with pickSurfacePoint, and each of the two empties it first, so its content is valid
// until the next pick.
void RagSceneManip::pickInView(RtDArray<RagPickAnimBody>& hits, bool withGhosts, RagSceneViewInterface* view,
                               float x1, float y1, float x2, float y2)
{
    faceHits.freeAll();
    if (!view)
        return;
    view->beginGL();
    int vx0 = 0, vx1 = 0, vy0 = 0, vy1 = 0;
    view->viewport(vx0, vx1, vy0, vy1);
    // The casts cut off fractions towards zero, so a corner at 10.7 is tested as pixel 10.
    hitTestRect(vx0, vx1, vy0, vy1, static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(x2),
                static_cast<int32_t>(y2), withGhosts, appendFaceHit, nullptr, &faceHits, view);
    view->endGL();
    if (faceHits.count == 0)
        return;

    // The nearest face per body; a later face wins only when strictly nearer.
    std::map<std::pair<RagAnim*, RagBody*>, float, PairLess> nearest;
    for (int i = 0; i < faceHits.count; ++i) {
        const HitFaceData_t& h = faceHits[i];
        auto found = nearest.find(std::make_pair(h.anim, h.body));
        // For one body with face depths 0.4, 0.3 and 0.3, the first is inserted, the second
        // replaces it and the third changes nothing, which leaves 0.3.
        if (found == nearest.end())
            nearest.emplace(std::make_pair(h.anim, h.body), h.depth);
        else if (h.depth < found->second)
            found->second = h.depth;
    }
    hits.freeAll();
    RtDArray<float> keys;
    for (const auto& entry : nearest) {
        RagAnim* anim = entry.first.first;
        RagBody* body = entry.first.second;
        // A hit without a body is put to the filter with the id -1, the same convention as in
        // RagScene::pickInView.
        if (!acceptsBody(anim, body ? body->id() : -1))
            continue;
        RagPickAnimBody e;
        e.anim = anim;
        e.body = body;
        e.depth = entry.second;
        hits.append(e);
        // The key grows as the depth shrinks: depth 0.2 gives 0.8 and depth 0.7 gives 0.3. Keys
        // and hits must be appended in pairs, because the sort matches them by index.
        keys.append(1.0f - entry.second);
    }
    // The last argument is an inclusive index, hence count - 1.
    RagSortHitsByKey(keys, hits, 1, 0, hits.count - 1);
}

// Mode 0 replaces the selection with the body under the cursor. Unlike the two release handlers
// below, it does not depend on extendedPickEnabled.
void RagSceneManip::middleClick(int x, int y, RagSceneManip* view)
{
    pickWithMode(this, 0, x, y, view);
}

// Mode 2 extends the selection along the body hierarchy, from the current body to the picked one.
void RagSceneManip::shiftMiddleRelease(int x, int y)
{
    if (extendedPickEnabled && pickEnabled)
        pickWithMode(this, 2, x, y, this);
}

// Mode 1 toggles the nearest accepted body and leaves the rest of the selection alone.
void RagSceneManip::ctrlMiddleRelease(int x, int y)
{
    if (extendedPickEnabled && pickEnabled)
        pickWithMode(this, 1, x, y, this);
}

// ---- rectangle selection ----

void RagSceneManip::setBkgManipEnabled(bool enable)
{
    if (enable) {
        // The handler is attached before manipHandler() is asked for it. Disabling goes the other
        // way round: the manipulator is taken out first, then the handler is detached.
        attachManipHandler();
        bkgManip.dragCallback = rectDragStep;
        // The callbacks are static functions, so the scene travels along as their data pointer. It
        // must outlive the time bkgManip is registered.
        bkgManip.dragData = this;
        bkgManip.releaseCallback = rectEnd;
        bkgManip.releaseData = this;
        if (RgManipHandler* handler = manipHandler())
            handler->addManipulator(&bkgManip);
        return;
    }
    RgManipHandler* handler = manipHandler();
    // The contains test makes it harmless to disable twice or without enabling first.
    if (handler && handler->contains(&bkgManip))
        handler->removeManipulator(&bkgManip);
    detachManipHandler();
}

void RagSceneManip::rectDragStep(RgBkgManip* manip, RgDrawingArea* area, int x, int y, void* data)
{
    RagSceneManip* scene = static_cast<RagSceneManip*>(data);
    if (!rectStepAllowed(scene, manip, area))
        return;
    // The rectangle runs from the press position to the current cursor position, so each step
    // replaces the previous one rather than adding to it.
    scene->updateRect(manip->pressX, manip->pressY, x, y);
    scene->redraw();
}

void RagSceneManip::rectEnd(RgBkgManip* manip, RgDrawingArea* area, int x, int y, void* data)
{
    RagSceneManip* scene = static_cast<RagSceneManip*>(data);
    if (!rectStepAllowed(scene, manip, area))
        return;
    // Hiding the rectangle also arms the 4 pixel threshold in updateRect again for the next drag.
    scene->rectDrawable.hidden = true;
    const int state = manip->pickButtonState;
    // A rectangleSelected callback takes over completely: it gets the raw corners and the modifier
    // state, and the built-in rectSelect is not run.
    if (scene->rectangleSelected)
        scene->rectangleSelected(scene->owner, manip->pressX, manip->pressY, x, y, state,
                                 scene->rectangleSelectedData);
    else
        scene->rectSelect(manip->pressX, manip->pressY, x, y, state, scene);
}

void RagSceneManip::updateRect(int x0, int y0, int x1, int y1)
{
    // The tests in this block apply only until the rectangle shows. Once visible it follows the
    // cursor even when the drag shrinks below 4 pixels again. A start x of -1 keeps a hidden
    // rectangle hidden.
    if (rectDrawable.hidden) {
        if (x0 == -1)
            return;
        // A drag smaller than 4 pixels each way stays a click.
        if (std::abs(x0 - x1) < 4 && std::abs(y0 - y1) < 4)
            return;
        showRectInOverlay();
        rectDrawable.hidden = false;
    }
    rectDrawable.x0 = static_cast<float>(x0);
    rectDrawable.y0 = static_cast<float>(y0);
    rectDrawable.x1 = static_cast<float>(x1);
    rectDrawable.y1 = static_cast<float>(y1);
    requestRedraw();
}

// Applies a finished rectangle to the selection. Corners may come in any order, since pickRect
// sorts them. The selectionChanged callback follows a click in every case, but a real rectangle
// only if a body was selected or deselected.
void RagSceneManip::rectSelect(int x0, int y0, int x1, int y1, int modifiers, RagSceneManip* view)
{
    if (!view)
        return;
    // Both sides must be short for a click: 3 by 3 pixels picks at the press point, while 3 by 10
    // selects by rectangle.
    if (std::abs(x0 - x1) < 4 && std::abs(y0 - y1) < 4) {
        // No modifier replaces (0), Shift extends along the hierarchy (2), and everything else
        // toggles (1).
        const int mode = modifiers == 0 ? 0 : modifiers == ShiftMask ? 2 : 1;
        view->beginGL();
        RagSceneManipView pickView(view);
        pickSelect(mode, &pickView, static_cast<float>(x0), static_cast<float>(y0));
        view->endGL();
        if (selectionChanged)
            selectionChanged(owner, selectionChangedData);
        requestRedraw();
        return;
    }
    RtDArray<RagPickAnimBody> hits;
    pickRect(hits, x0, y0, x1, y1, view);
    bool changed = false;
    if (modifiers == 0) {
        // Clearing comes first and sets changed, so an empty rectangle over the background still
        // deselects and reports it.
        if (hasSelection()) {
            clearSelection();
            changed = true;
        }
        for (int i = 0; i < hits.count; ++i) {
            // The first hit replaces the selection and the others are added by toggling.
            // pickInView returns each pair once, so no body is toggled back off. The last hit ends
            // up as the current body.
            selectBody(hits[i].anim, hits[i].body->id(), i == 0 ? 0 : 1);
            changed = true;
        }
    } else if (modifiers == ShiftMask || modifiers == CtrlMask) {
        // Shift adds what is not selected yet, Ctrl takes out what is.
        const bool wantSelected = modifiers == CtrlMask;
        for (int i = 0; i < hits.count; ++i) {
            // selectBody with mode 1 toggles, so bodies already in the wanted state must be
            // skipped. With Shift over A (selected) and B (not selected), A is skipped and B is
            // added; with Ctrl, A is removed and B is skipped.
            if (hits[i].anim->isBodySelected(hits[i].body->id()) != wantSelected)
                continue;
            selectBody(hits[i].anim, hits[i].body->id(), 1);
            changed = true;
        }
    }
    if (changed && selectionChanged)
        selectionChanged(owner, selectionChangedData);
    requestRedraw();
}

void RagSceneManip::pickRect(RtDArray<RagPickAnimBody>& hits, int x0, int y0, int x1, int y1, RagSceneManip* view)
{
    if (!view)
        return;
    view->beginGL();
    RagSceneManipView pickView(view);
    // Ghosts are included here whatever pickGhosts says. The corners are sorted so that a drag up
    // or to the left gives the same rectangle as one down or to the right.
    pickInView(hits, true, &pickView, static_cast<float>(std::min(x0, x1)), static_cast<float>(std::min(y0, y1)),
               static_cast<float>(std::max(x0, x1)), static_cast<float>(std::max(y0, y1)));
    view->endGL();
}

// Runs the last drag again from the positions still stored in bkgManip, with modifiers chosen by
// the caller instead of the state of the press.
void RagSceneManip::reselectRect(int modifiers)
{
    rectDrawable.hidden = true;
    rectSelect(bkgManip.pressX, bkgManip.pressY, bkgManip.currentX, bkgManip.currentY, modifiers, this);
}

void RagSceneManip::pickStoredRect(RtDArray<RagPickAnimBody>& hits)
{
    pickRect(hits, bkgManip.pressX, bkgManip.pressY, bkgManip.currentX, bkgManip.currentY, this);
}

bool RagSceneManip::bkgManipActive() const
{
    // The cast is needed because manipHandler() is not const; nothing is changed through it here.
    RgManipHandler* handler = const_cast<RagSceneManip*>(this)->manipHandler();
    return handler && handler->activeManipulator() == &bkgManip;
}

void RagSceneManip::showRectInOverlay()
{
    // The rectangle is added to the overlay once and stays there. From then on its hidden flag
    // alone decides whether it shows.
    if (inOverlay)
        return;
    addViewOverlay(&rectDrawable);
    inOverlay = true;
}

// ---- markers ----

void RagSceneManip::pickRay(RtPoint& nearPoint, RtPoint& farPoint, int x, int y, RagSceneManip* view)
{
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    getViewport(x0, x1, y0, y1);
    // Maps the pixel centre to the range -1 to 1. The viewport bounds are inclusive, hence the + 1
    // in the width. With bounds 0 and 99, pixel 0 gives 0.5 * 2 / 100 - 1 = -0.99 and pixel 99
    // gives 0.99.
    const float ndcX = (static_cast<float>(x - x0) + 0.5f) * 2.0f / static_cast<float>(x1 - x0 + 1) - 1.0f;
    const float ndcY = (static_cast<float>(y - y0) + 0.5f) * 2.0f / static_cast<float>(y1 - y0 + 1) - 1.0f;
    if (!view)
        view = this;
    view->beginGL();
    view->unprojectNdc(nearPoint, farPoint, ndcX, ndcY);
    view->endGL();
}

// First step of the two-step marker gesture: it stores the line of sight under the cursor as a
// visible line. finishMarker later crosses it with a second line of sight, usually after the view
// was turned, to get a point in space.
void RagSceneManip::startMarker(int x, int y, RagSceneManip* view)
{
    // Removing an old marker first means that markerCleared is called before markerStarted when a
    // line was still showing.
    removeMarker();
    pickRay(markerBuilder.start, markerBuilder.end, x, y, view);
    markerBuilder.ready = false;
    markerBuilder.color = 0xFFFFFF;
    addDrawable(&markerBuilder);
    if (markerStarted)
        markerStarted(owner, markerStartedData);
    redraw();
}

void RagSceneManip::removeMarker()
{
    // Without a marker in the scene nothing is reset and markerCleared is not called.
    if (!hasDrawable(&markerBuilder))
        return;
    removeDrawable(&markerBuilder);
    markerBuilder.color = 0xFFFFFF;
    markerBuilder.start = RtPoint(0, 0, 0);
    markerBuilder.end = RtPoint(0, 0, 0);
    markerBuilder.ready = true;
    markerBuilder.dragging = false;
    if (markerCleared)
        markerCleared(owner, markerClearedData);
}

void RagSceneManip::finishMarker(int x, int y, bool extend, RagSceneManip* view)
{
    RtPoint nearPoint, farPoint;
    pickRay(nearPoint, farPoint, x, y, view);
    const RtPoint start = markerBuilder.start;
    const RtPoint d1(markerBuilder.end.x - start.x, markerBuilder.end.y - start.y, markerBuilder.end.z - start.z);
    const RtPoint d2(farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z);
    float t1 = 0.0f, t2 = 0.0f;
    // Two lines in space rarely meet, so the closest approach is used. Only t1 matters afterwards,
    // which puts the marker exactly on the line stored by startMarker.
    RtClosestLineParameters(start, d1, nearPoint, d2, t1, t2);
    const RtPoint p(start.x + t1 * d1.x, start.y + t1 * d1.y, start.z + t1 * d1.z);
    if (isFinite(p)) {
        // p is computed before this call because removeMarker sets the stored line back to zero.
        // The listener thus hears markerCleared first and markerPlaced second.
        removeMarker();
        if (markerPlaced)
            markerPlaced(owner, markerPlacedData, p, extend);
    } else if (markerFailed) {
        // Parallel rays; the line stays for another try.
        markerFailed(owner, markerFailedData);
    }
    redraw();
}

void RagSceneManip::pickSurfacePoint(int x, int y, bool extend, RagSceneManip* view)
{
    faceHits.freeAll();
    if (!view)
        view = this;
    view->beginGL();
    int vx0 = 0, vx1 = 0, vy0 = 0, vy1 = 0;
    view->getViewport(vx0, vx1, vy0, vy1);
    RagSceneManipView pickView(view);
    // Both corners are the same pixel, so this tests a single point. Hidden bodies count only
    // while they are drawn as ghosts.
    hitTestRect(vx0, vx1, vy0, vy1, x, y, x, y, ghostHiddenBodies, appendFaceHit, nullptr, &faceHits, &pickView);
    view->endGL();
    if (faceHits.count == 0)
        return;
    // Smaller depth is nearer, so index 0 becomes the nearest face. The stable sort keeps the
    // test's own order among equal depths.
    std::stable_sort(faceHits.data, faceHits.data + faceHits.count,
                     [](const HitFaceData_t& a, const HitFaceData_t& b) { return a.depth < b.depth; });
    const HitFaceData_t& hit = faceHits[0];

    RtCoordSystem bodyMatrix, animMatrix, W;
    hit.anim->bodyMatrixNow(bodyMatrix, hit.body, true);
    matrixFromDescendant(animMatrix, hit.anim);
    // The body matrix is applied first and the animation's second, which takes the hit point from
    // body space to scene space.
    RtMultiplyCoordSystem(W, bodyMatrix, animMatrix);
    RtPoint p;
    RtTransformPoint(p, RtPoint(hit.point[0], hit.point[1], hit.point[2]), W);
    const float* m = W.m;
    const float* n = hit.normal;
    // The normal is a direction, so only the 3 by 3 part of W is used and no translation. A normal
    // of (0, 0, 1) becomes (m[8], m[9], m[10]). Its length is not normalized again.
    const RtPoint normal(n[0] * m[0] + n[1] * m[4] + n[2] * m[8], n[0] * m[1] + n[1] * m[5] + n[2] * m[9],
                         n[0] * m[2] + n[1] * m[6] + n[2] * m[10]);

    // Action 1 reports the point alone, 2 the point with its normal, and any other value reports
    // nothing. With markerToolModes set the mouse mode decides, otherwise ctrlClickAction does.
    const int action = markerToolModes ? (mouseMode == SurfacePointMode ? 1 : mouseMode == SurfaceNormalMode ? 2 : 0)
                                       : ctrlClickAction;
    if (action == 1 && markerPlaced)
        markerPlaced(owner, markerPlacedData, p, extend);
    else if (action == 2 && surfacePointPicked)
        surfacePointPicked(owner, surfacePointPickedData, p, normal, extend);
}

bool RagSceneManip::markerAttached() const
{
    return markerBuilder.ownerAnim != nullptr;
}
