// Where bodies are: box centres and origins of bodies at a frame, their
// means over (animation, body) pairs in an ancestor's coordinates, and the
// corners of the bodies' boxes in a reference animation's coordinates.
#include "animgraphics/RagAnim.h"

#include <algorithm>
#include <cfloat>
#include <map>
#include <vector>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "base/RtPolygon.h"
#include "model/RaFrame.h"
#include "model/RaMotion.h"

namespace {

// Finds where bodies lie at a given or the current frame, as points, means over pairs and box
// corners. The single-body methods pick a point in the body's own coordinates and carry it through
// one matrix, posed or static. The means walk two lists in step and move the points towards an
// ancestor's coordinates. The box methods join two stages by index: pairMatrices fills a matrix
// and a valid flag per pair, and boxCorners reads both. Boxes are computed on demand, so a const
// query can write to a body.
RtPoint boxCenter(RagBody* body)
{
    if (!body->boxValid)
        body->computeBoundingBox();
    // The box is stored as low and high value per axis in turn, so 0 and 1 are x, 2 and 3 are y, 4
    // and 5 are z. A box of {-1, 3, 0, 2, 4, 4} has its centre at (1, 1, 4).
    const float* b = body->box;
    return RtPoint((b[0] + b[1]) / 2, (b[2] + b[3]) / 2, (b[4] + b[5]) / 2);
}

const RagAnim* treeRoot(const RagAnim* a)
{
    while (a->parent)
        a = a->parent;
    return a;
}

} // namespace

// ---- single bodies ----

void RagAnim::bodyPointAt(RtPoint& out, RagBody* body, int frame, bool center) const
{
    if (!body)
        return;
    RtPoint c = center ? boxCenter(body) : RtPoint();
    RtCoordSystem m;
    // The posed matrix needs a model, a mapping and a motion together. Frame -1 asks for the
    // static placement even when all three are there.
    if (model_ && mapping_ && motion_ && frame != -1)
        bodyModelMatrixAtFrame(m, frameAt(frame), mapping_, body, true);
    else
        body->getModelMatrix(m);
    RtTransformPoint(out, c, m);
}

void RagAnim::bodyCenter(RtPoint& out, RagBody* body, int frame) const
{
    bodyPointAt(out, body, frame, true);
}

void RagAnim::bodyOrigin(RtPoint& out, RagBody* body, int frame) const
{
    bodyPointAt(out, body, frame, false);
}

void RagAnim::currentBodyPoint(RtPoint& out, RagBody* body, bool& ok, bool center) const
{
    ok = false;
    if (!body)
        return;
    RtPoint c = center ? boxCenter(body) : RtPoint();
    RtCoordSystem m;
    if (hasActiveMotion() && mapping_) {
        // An active motion without data at the current frame gives no point, rather than falling
        // back to the static matrix.
        const RaFrame* f = frameData();
        if (!f)
            return;
        bodyModelMatrixAtFrame(m, f, mapping_, body, true);
    } else if (hasActiveMotion() && !frameData()) {
        return;
    } else {
        // A motion without a mapping moves nothing: the static matrix.
        body->getModelMatrix(m);
    }
    RtTransformPoint(out, c, m);
    ok = true;
}

void RagAnim::currentBodyCenter(RtPoint& out, RagBody* body, bool& ok) const
{
    currentBodyPoint(out, body, ok, true);
}

void RagAnim::currentBodyOrigin(RtPoint& out, RagBody* body, bool& ok) const
{
    currentBodyPoint(out, body, ok, false);
}

void RagAnim::staticBodyCenter(RtPoint& out, RagBody* body) const
{
    if (!body)
        return;
    RtCoordSystem m;
    body->getModelMatrix(m);
    RtTransformPoint(out, boxCenter(body), m);
}

void RagAnim::staticBodyOrigin(RtPoint& out, RagBody* body) const
{
    if (!body)
        return;
    RtCoordSystem m;
    body->getModelMatrix(m);
    RtTransformPoint(out, RtPoint(), m);
}

// ---- means over pairs ----

namespace {

// The mean, in the ancestor's coordinates, of one point per (animation,
// body) pair; pointOf gives false for a pair that has no point.
template <typename PointOf>
void meanOverPairs(const RtList<RagAnim*>& anims, const RtList<RagBody*>& bodies, PointOf pointOf,
                   RtPoint& out, bool& ok)
{
    ok = false;
    RtPoint sum;
    int n = 0;
    RtDLListNode* a = anims.firstNode();
    // The lists are matched by position and the walk ends with the shorter one, so three bodies
    // and two animations give two pairs.
    for (RtDLListNode* b = bodies.firstNode(); b && a; b = b->next, a = a->next) {
        RagAnim* x = *static_cast<RagAnim**>(a->data);
        RagBody* body = *static_cast<RagBody**>(b->data);
        if (!x || !body || !x->model())
            continue;
        RtPoint p;
        if (!pointOf(x, body, p))
            continue;
        // Skipped pairs count neither here nor in n. Points (0, 0, 0) and (2, 4, 6) with a third
        // pair skipped give (1, 2, 3).
        sum += p;
        ++n;
    }
    if (n < 1)
        return;
    out = sum / static_cast<float>(n);
    ok = true;
}

}  // namespace

void RagAnim::meanPairPosition(const RagAnim* ancestor, bool useCenters, RtPoint& out,
                               const RtList<RagAnim*>& anims, const RtList<RagBody*>& bodies, bool& ok)
{
    meanOverPairs(anims, bodies, [&](RagAnim* x, RagBody* body, RtPoint& p) {
        if (x->hasActiveMotion()) {
            bool have;
            x->currentBodyPoint(p, body, have, useCenters);
            if (!have)
                return false;
        } else if (useCenters) {
            x->staticBodyCenter(p, body);
        } else {
            x->staticBodyOrigin(p, body);
        }
        // The point is still in x's coordinates. Without an ancestor the default matrix leaves it
        // there.
        RtCoordSystem m;
        if (ancestor)
            ancestor->matrixFromDescendantNow(m, x);
        RtTransformPoint(p, p, m);
        return true;
    }, out, ok);
}

void RagAnim::meanPairPositionAt(const RagAnim* ancestor, bool useCenters, RtPoint& out,
                                 const RtList<RagAnim*>& anims, const RtList<RagBody*>& bodies, int frame,
                                 bool& ok)
{
    meanOverPairs(anims, bodies, [&](RagAnim* x, RagBody* body, RtPoint& p) {
        // The frame is counted in the ancestor's terms; any other animation needs its own frame
        // number for the same moment.
        const int g = x == ancestor ? frame : RagFrameInDescendant(ancestor, x, frame);
        if (x->mapping() && x->motion() && !x->frameAt(g))
            return false;
        x->bodyPointAt(p, body, g, useCenters);
        RtCoordSystem m;
        if (ancestor)
            ancestor->matrixFromDescendantAt(m, x, g, nullptr);
        RtTransformPoint(p, p, m);
        return true;
    }, out, ok);
}

void RagAnim::meanRootOriginAt(RtPoint& out, int frame, bool& ok)
{
    RtList<RagBody*> bodies;
    RtList<RagAnim*> anims;
    treeRootPairs(bodies, anims);
    meanPairOriginAt(this, out, anims, bodies, frame, ok);
    bodies.deleteAll();
    anims.deleteAll();
}

bool RagAnim::meanBodyCenter(const RagAnim* ancestor, RtPoint& out, RagAnim* anim, bool skipHidden,
                             const std::set<RtStr>* excludedNames)
{
    if (!anim)
        return false;
    RtList<RagBody*> bodies;
    RtList<RagAnim*> anims;
    anim->treeTopBodyPairs(bodies, anims, skipHidden);
    if (excludedNames) {
        RtDLListNode* a = anims.firstNode();
        for (RtDLListNode* b = bodies.firstNode(); b && a;) {
            RtDLListNode* nextB = b->next;
            RtDLListNode* nextA = a->next;
            if (excludedNames->count((*static_cast<RagBody**>(b->data))->name())) {
                // removeNode hands back the element's data, a cell that holds the pointer.
                // Deleting the cell leaves the body and the animation themselves alive. Both lists
                // lose the same position: dropping b2 alone from (a1, b1), (a2, b2), (a3, b3)
                // would pair a2 with b3.
                delete static_cast<RagBody**>(bodies.removeNode(b));
                delete static_cast<RagAnim**>(anims.removeNode(a));
            }
            b = nextB;
            a = nextA;
        }
    }
    bool ok;
    RtPoint mean;
    // The mean is first taken in anim's own coordinates and moved to the ancestor once at the end,
    // so a null ancestor leaves the result in anim's coordinates.
    meanPairCenter(anim, mean, anims, bodies, ok);
    bodies.deleteAll();
    anims.deleteAll();
    if (!ok)
        return false;
    RtCoordSystem m;
    if (ancestor)
        ancestor->matrixFromDescendantNow(m, anim);
    RtTransformPoint(out, mean, m);
    return true;
}

// ---- boxes of pairs ----

void RagAnim::pairMatrices(RtDArray<RtCoordSystem>& matrices, RtDArray<bool>& valid,
                           const RtDArray<RagAnimBody_t>& pairs, const RagAnim* ancestor, int frame,
                           bool now) const
{
    // One slot per pair from the start: skipped pairs keep the default matrix and a false flag, so
    // index i means the same pair in all three arrays.
    matrices.resize(pairs.count);
    matrices.fill(RtCoordSystem());
    valid.resize(pairs.count);
    valid.fill(false);
    if (pairs.count == 0) {
        matrices.freeAll();
        valid.freeAll();
        return;
    }
    // Groups by animation in the order of first appearance.
    std::vector<RagAnim*> order;
    // Grouping lets an animation's frame and placement be found once for its pairs. The map is
    // sorted by pointer, so order keeps the sequence: pairs of A, B, A give order A, B with groups
    // {0, 2} and {1}.
    std::map<RagAnim*, std::vector<int>> groups;
    for (int i = 0; i < pairs.count; ++i) {
        if (!pairs[i].anim || !pairs[i].body)
            continue;
        auto& g = groups[pairs[i].anim];
        if (g.empty())
            order.push_back(pairs[i].anim);
        g.push_back(i);
    }
    // Placements are taken through the root of the tree, so an animation in pairs need not be a
    // descendant of this one.
    const RagAnim* root = treeRoot(this);
    // First filled with the way from this animation to the root, then inverted in place, so that
    // below it leads from the root to this animation.
    RtCoordSystem toThis;
    if (now)
        root->matrixFromDescendantNow(toThis, this);
    else
        root->matrixFromDescendant(toThis, this);
    // Scale in the reference's placement is undone too.
    toThis.setScaledRigidInverse(toThis);

    for (RagAnim* x : order) {
        if (!x->model_)
            continue;
        const RaFrame* f = nullptr;
        if (now) {
            f = x->hasActiveMotion() ? x->frameData() : nullptr;
            if (x->mapping_ && x->hasActiveMotion() && !f)
                continue;
        } else {
            int g = x == ancestor ? frame : RagFrameInDescendant(ancestor, x, frame);
            if (x->mapping_ && x->motion_ && !x->hasDataAt(g))
                continue;
            f = x->motion_ ? x->frameAt(g) : nullptr;
        }
        // Indexed by body id and shared by the group's pairs. A body that the model does not hold
        // under its own id is not computed.
        RtDArray<RtCoordSystem> table;
        RtDArray<bool> visited;
        for (int i : groups[x])
            if (x->model_->body(pairs[i].body->id()) == pairs[i].body)
                x->computeBodyMatrix(pairs[i].body, f, table, visited);
        RtCoordSystem fromX;
        if (now)
            root->matrixFromDescendantNow(fromX, x);
        else
            root->matrixFromDescendant(fromX, x);
        RtCoordSystem t;
        // Applied left to right: x to root, then root to this animation. Below, the body's matrix
        // goes in front of both.
        RtMultiplyCoordSystem(t, fromX, toThis);
        for (int i : groups[x]) {
            int id = pairs[i].body->id();
            if (id < 0 || id >= visited.count || !visited[id])
                continue;
            RtMultiplyCoordSystem(matrices[i], table[id], t);
            valid[i] = true;
        }
    }
}

void RagAnim::bodyMatricesAt(RtDArray<RtCoordSystem>& matrices, RtDArray<bool>& valid,
                             const RtDArray<RagAnimBody_t>& pairs, const RagAnim* ancestor, int frame) const
{
    pairMatrices(matrices, valid, pairs, ancestor, frame, false);
}

void RagAnim::currentBodyMatrices(RtDArray<RtCoordSystem>& matrices, RtDArray<bool>& valid,
                                  const RtDArray<RagAnimBody_t>& pairs) const
{
    // The null ancestor and frame 0 are placeholders: the now branch reads neither.
    pairMatrices(matrices, valid, pairs, nullptr, 0, true);
}

void RagAnim::boxCorners(RtArray<RtPoint>& points, const RtDArray<RagAnimBody_t>& pairs,
                         const RtDArray<RtCoordSystem>& matrices, const RtDArray<bool>& valid) const
{
    points.freeAll();
    RtDArray<RtPoint> corners;
    for (int i = 0; i < pairs.count && i < valid.count; ++i) {
        if (!valid[i])
            continue;
        RagBody* b = pairs[i].body;
        // A body with no elements and no bones has nothing to measure and gets a box from -1 to 1
        // on each axis, so it still yields eight corners.
        if (b->elementCount == 0 && b->bones.count == 0) {
            RtSetBoxCorners(corners, -1, -1, -1, 1, 1, 1);
        } else {
            if (!b->boxValid)
                b->computeBoundingBox();
            RtSetBoxCorners(corners, b->box[0], b->box[2], b->box[4], b->box[1], b->box[3], b->box[5]);
        }
        for (int k = 0; k < 8; ++k) {
            RtPoint p;
            RtTransformPoint(p, corners[k], matrices[i]);
            points.append(p);
        }
    }
}

void RagAnim::bodyBoxCornersAt(RtArray<RtPoint>& points, const RtDArray<RagAnimBody_t>& pairs,
                               const RagAnim* ancestor, int frame) const
{
    RtDArray<RtCoordSystem> matrices;
    RtDArray<bool> valid;
    bodyMatricesAt(matrices, valid, pairs, ancestor, frame);
    boxCorners(points, pairs, matrices, valid);
}

void RagAnim::currentBodyBoxCorners(RtArray<RtPoint>& points, const RtDArray<RagAnimBody_t>& pairs) const
{
    RtDArray<RtCoordSystem> matrices;
    RtDArray<bool> valid;
    currentBodyMatrices(matrices, valid, pairs);
    boxCorners(points, pairs, matrices, valid);
}

bool RagAnim::bodiesBoxAt(RtArray<RtPoint>& corners, const RtDArray<RagAnimBody_t>& pairs,
                          const RagAnim* ancestor, int frame) const
{
    RtDArray<RtPoint> points;
    bodyBoxCornersAt(points, pairs, ancestor, frame);
    if (points.count == 0)
        return false;
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int i = 0; i < points.count; ++i) {
        const float v[3] = {points[i].x, points[i].y, points[i].z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v[k]);
            hi[k] = std::max(hi[k], v[k]);
        }
    }
    // The box is aligned to the reference axes after the transform, so it can exceed the bodies'
    // own boxes: one from -1 to 1 turned 45 degrees about z spans about -1.41 to 1.41 in x and y.
    RtSetBoxCorners(corners, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    return true;
}
