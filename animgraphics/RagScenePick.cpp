// GL selection picking of the scene: hits nearest first, and one body per
// click that cycles through the bodies under the cursor.
#include <algorithm>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagScene.h"

// Picks by drawing the scene once in GL selection mode around the rectangle, then filters the
// named hits and sorts them by depth. The order is fixed: size, names and beginPick before the
// draw, endPick before hitNames.
void RagScene::pickInView(RtDArray<RagPickAnimBody>& hits, bool withGhosts, RagSceneViewInterface*, float x1,
                          float y1, float x2, float y2)
{
    const float xmin = std::min(x1, x2), xmax = std::max(x1, x2);
    const float ymin = std::min(y1, y2), ymax = std::max(y1, y2);
    RagGLPicker& picker = RagGLPicker::instance();
    // Both edge pixels count: x from 98 to 102 gives width 5 around centre 100.
    picker.setPickSize(xmax - xmin + 1, ymax - ymin + 1);
    picker.resetNames(RagGLPicker::DefaultNameCount);
    picker.beginPick((xmin + xmax) * 0.5f, (ymin + ymax) * 0.5f);
    // Without ghosts drawn, hidden bodies cannot be hit.
    const bool savedGhosts = ghostHiddenBodies;
    if (!withGhosts)
        ghostHiddenBodies = false;
    toolkitDraw(nullptr, nullptr, nullptr);
    // Restored right after the draw, since the flag also steers normal drawing.
    ghostHiddenBodies = savedGhosts;
    picker.endPick();

    RtDArray<RagPickAnimBody> named = picker.hitNames();
    RtDArray<float> keys;
    hits.resize(0);
    for (int i = 0; i < named.count; ++i) {
        const RagPickAnimBody& e = named[i];
        if (!e.anim)
            continue;
        if (selectionFilter && !selectionFilter(this, e.anim, e.body ? e.body->id() : -1, selectionFilterData))
            continue;
        hits.append(e);
        keys.append(1 - e.depth);
    }
    RagSortHitsByKey(keys, hits, 1, 0, hits.count - 1);
}

void RagScene::pickNext(RagAnim*& anim, RagBody*& body, bool ignoreCurrent, RagSceneViewInterface* view, float x,
                        float y)
{
    anim = nullptr;
    body = nullptr;
    const bool haveReference = hasSelection() && !ignoreCurrent && currentAnim_;
    RtDArray<RagPickAnimBody> hits;
    // Searches 2 pixels to each side of the cursor, which makes thin bodies easier to hit.
    pickInView(hits, pickGhosts, view, x - 2, y - 2, x + 2, y + 2);
    if (hits.count == 0)
        return;
    int chosen = 0;
    if (haveReference) {
        for (int i = 0; i < hits.count; ++i)
            if (hits[i].anim == currentAnim_ && hits[i].body == currentBody_) {
                // Takes the hit behind the current body and wraps around: of three hits, index 2
                // leads to 0. If the current body is not under the cursor, the nearest hit stays
                // chosen.
                chosen = (i + 1) % hits.count;
                break;
            }
    }
    anim = hits[chosen].anim;
    body = hits[chosen].body;
}
