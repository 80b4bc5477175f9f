// Walks over the tree of child animations: queries of the subtree, data
// frames across the tree, frame numbers carried between an animation and
// its descendants, and the motions of a whole tree saved and restored.
#include "animgraphics/RagAnim.h"

#include <algorithm>
#include <cmath>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/RagRangeFinder.h"
#include "model/RaFrame.h"
#include "model/RaMotion.h"
#include "model/RaMotionGroup.h"

namespace {

// The frame offsets from a up to, not including, ancestor.
int offsetsUpTo(const RagAnim* a, const RagAnim* ancestor)
{
    // Equal arguments give 0. If ancestor is not above a, the sum runs to the top of the tree.
    int sum = 0;
    for (; a && a != ancestor; a = a->parent)
        sum += a->frameOffset;
    return sum;
}

} // namespace

// ---- tree walks ----

void RagAnim::forEachChild(void (RagAnim::*op)())
{
    for (RagAnim* c : children)
        (c->*op)();
}

void RagAnim::forEachChild(void (RagAnim::*op)(bool), bool value)
{
    for (RagAnim* c : children)
        (c->*op)(value);
}

bool RagAnim::hasAnimatedModelInTree() const
{
    // All three must belong to the same animation; a model here and a motion in a child do not
    // count together.
    if (model_ && mapping_ && motion_)
        return true;
    for (RagAnim* c : children)
        if (c->hasAnimatedModelInTree())
            return true;
    return false;
}

bool RagAnim::hasLightsInTree() const
{
    if (model_ && model_->lightsOnCount() > 0)
        return true;
    for (RagAnim* c : children)
        if (c->hasLightsInTree())
            return true;
    return false;
}

bool RagAnim::hasBonesInTree() const
{
    if (model_ && model_->hasBones())
        return true;
    for (RagAnim* c : children)
        if (c->hasBonesInTree())
            return true;
    return false;
}

bool RagAnim::hasElementsInTree() const
{
    if (model_ && model_->hasElements())
        return true;
    for (RagAnim* c : children)
        if (c->hasElementsInTree())
            return true;
    return false;
}

bool RagAnim::ownsBodyInTree(const RagBody* body) const
{
    if (!body)
        return false;
    // Body ids are per model, so the body found under the id must also be the very same object.
    if (model_ && model_->body(body->id()) == body)
        return true;
    for (RagAnim* c : children)
        if (c->ownsBodyInTree(body))
            return true;
    return false;
}

bool RagAnim::isEmptyTree() const
{
    // User data alone is enough to make the tree count as not empty.
    if (model_ || mapping_ || motion_ || userData_)
        return false;
    for (RagAnim* c : children)
        if (!c->isEmptyTree())
            return false;
    return true;
}

void RagAnim::applyLightsInTree()
{
    if (model_)
        model_->applyLights();
    for (RagAnim* c : children)
        c->applyLightsInTree();
}

int RagAnim::descendantCount(bool recursive) const
{
    // The animation itself is not counted.
    int n = static_cast<int>(children.size());
    if (recursive)
        for (RagAnim* c : children)
            n += c->descendantCount(true);
    return n;
}

bool RagAnim::isDescendantOf(const RagAnim* ancestor) const
{
    // The walk starts at the parent, so an animation is not its own descendant.
    for (const RagAnim* a = parent; a; a = a->parent)
        if (a == ancestor)
            return true;
    return false;
}

int RagAnim::indexInParent() const
{
    // -1 stands for no parent or a parent with an empty child list.
    if (!parent || parent->children.empty())
        return -1;
    int n = static_cast<int>(parent->children.size());
    for (int i = 0; i < n; ++i)
        if (parent->children[i] == this)
            return i;
    return n - 1;
}

bool RagAnim::hasChildOnBody() const
{
    for (RagAnim* c : children)
        if (c->parentBody)
            return true;
    return false;
}

int RagAnim::bodyChildAnimCount() const
{
    // Counts the lists kept per body, not the children vector.
    int n = 0;
    for (int i = 0; i < bodyData.count; ++i)
        n += bodyData[i]->childAnims.length();
    return n;
}

bool RagAnim::anyBodyHasDrawables() const
{
    for (int i = 0; i < bodyData.count; ++i)
        if (!bodyData[i]->bodyDrawables.isEmpty())
            return true;
    return false;
}

bool RagAnim::anyBodyHasChildAnims() const
{
    for (int i = 0; i < bodyData.count; ++i)
        if (!bodyData[i]->childAnims.isEmpty())
            return true;
    return false;
}

// ---- frames across the tree ----

int RagAnim::firstFrameInTree()
{
    return RagDefaultRangeFinder().firstDataFrameInTree(this);
}

int RagAnim::lastFrameInTree()
{
    return RagDefaultRangeFinder().lastFrameInTree(this);
}

bool RagAnim::hasFramesInTree()
{
    // The finder reports -1 when the tree has no data frame.
    return firstFrameInTree() != -1;
}

int RagAnim::prevDataFrameInTree(int frame)
{
    return RagDefaultRangeFinder().prevDataFrameInTree(this, frame);
}

int RagAnim::stepDataFramesInTree(int frame, int count)
{
    return RagDefaultRangeFinder().stepDataFrames(this, frame, count);
}

bool RagAnim::hasDataAtInTree(int frame)
{
    return RagDefaultRangeFinder().hasDataAtInTree(this, frame);
}

int RagAnim::nearestDataFrameInTree(int frame, int direction)
{
    return RagDefaultRangeFinder().nearestDataFrameInTree(this, frame, direction);
}

int RagAnim::nearestOwnDataFrame(int frame, int direction)
{
    return RagDefaultRangeFinder().nearestDataFrame(this, frame, direction);
}

int RagAnim::countDataFramesInTree(int from, int to)
{
    RagDefaultRangeFinder finder;
    // An empty tree is answered at once, before the walk begins.
    if (finder.firstDataFrameInTree(this) == -1)
        return 0;
    int n = 0;
    // nextDataFrameInTree looks past the number it is given, so the walk starts one earlier: from
    // 5 starts at 4, and frame 5 itself can be counted. Frames before firstFrameNumber are
    // skipped.
    for (int c = std::max(from, firstFrameNumber) - 1;;) {
        c = finder.nextDataFrameInTree(this, c);
        // The walk ends at -1, when no data is left, or at the first frame beyond the inclusive
        // end.
        if (c == -1 || c > to)
            return n;
        ++n;
    }
}

bool RagAnim::hasDataFramesIn(int from, int to)
{
    // Starts one frame early for the same reason as countDataFramesInTree, but needs only the
    // first hit.
    int f = RagDefaultRangeFinder().nextDataFrameInTree(this, std::max(from, firstFrameNumber) - 1);
    return f != -1 && f <= to;
}

int RagAnim::firstFrameOfChildren()
{
    RagDefaultRangeFinder finder;
    int smallest = -1;
    for (RagAnim* c : children) {
        // Children without data must not pull the minimum down.
        if (!finder.hasData(c))
            continue;
        // The child answers in its own numbering, and its offset brings that into this one: 1 with
        // offset 4 becomes 5.
        int f = c->firstFrameOfChildren() + c->frameOffset;
        if (smallest == -1 || f < smallest)
            smallest = f;
    }
    // With no usable child the answer is 1, raised to firstFrameNumber if that is higher.
    return std::max(firstFrameNumber, smallest == -1 ? 1 : smallest);
}

void RagAnim::syncFrameToParent()
{
    if (!parent)
        return;
    int g = *parent->currentFrame;
    // With offset 10, parent frame 12 gives 2 here. Parent frame 10 would give 0, which is before
    // the first frame, so -1 is set, as it is when the parent itself has no valid frame.
    setFrame(g < 1 || g - frameOffset < 1 ? -1 : g - frameOffset);
}

int RagAnim::frameFromDescendant(const RagAnim* descendant, int frame) const
{
    // Going up adds the offsets of the levels passed; RagFrameInDescendant subtracts the same sum
    // to come back down.
    return frame + offsetsUpTo(descendant, this);
}

int RagAnim::frameInSubtree(const RagAnim* target, int frame) const
{
    if (this == target)
        return frame;
    for (RagAnim* c : children) {
        int r = c->frameInSubtree(target, frame - frameOffset);
        if (r != -1)
            return r;
    }
    return -1;
}

int RagFrameInDescendant(const RagAnim* ancestor, const RagAnim* descendant, int frame)
{
    return frame - offsetsUpTo(descendant, ancestor);
}

int RagConvertFrame(const RagAnim* ancestor, const RagAnim* from, int frame, const RagAnim* to)
{
    // Goes up to the ancestor's numbering and down again. With offsets of 10 and 4 directly below
    // the ancestor, frame 3 becomes 13 and then 9.
    return frame + offsetsUpTo(from, ancestor) - offsetsUpTo(to, ancestor);
}

float RagFrameFromDescendantF(const RagAnim* ancestor, const RagAnim* descendant, float frame)
{
    return frame + static_cast<float>(offsetsUpTo(descendant, ancestor));
}

float RagFrameInDescendantF(const RagAnim* ancestor, const RagAnim* descendant, float frame)
{
    return frame - static_cast<float>(offsetsUpTo(descendant, ancestor));
}

float RagConvertFrameF(const RagAnim* ancestor, const RagAnim* from, float frame, const RagAnim* to)
{
    // Only the whole part is converted, and the fraction is added back unchanged. floor keeps that
    // fraction at zero or above for negative frames too: -0.5 splits into -1 and 0.5, where a
    // plain cast would give 0.
    float whole = std::floor(frame);
    int converted = RagConvertFrame(ancestor, from, static_cast<int>(whole), to);
    return static_cast<float>(converted) + (frame - whole);
}

// ---- motion trees ----

namespace {

const RaMotionGroup* childNode(const RaMotionGroup& node, size_t i)
{
    // Nodes are paired with child animations by position, so the order of children must match the
    // one at saving time. A child beyond the saved ones gets null.
    return static_cast<int>(i) < node.children.count ? node.children[static_cast<int>(i)].group : nullptr;
}

const RaFrame* nodeFrame(const RaMotionGroup& node, int id)
{
    return node.motion ? node.motion->findFrame(id) : nullptr;
}

} // namespace

void RagAnim::assignMotionTree(const RaMotionGroup& node)
{
    // Children without a saved node keep their motion.
    for (size_t i = 0; i < children.size(); ++i)
        if (const RaMotionGroup* n = childNode(node, i))
            children[i]->assignMotionTree(*n);
    // The motion's contents are overwritten only when both sides have one; no motion is created or
    // removed here.
    if (motion_ && node.motion) {
        *motion_ = *node.motion;
        // The frames were just replaced, so an index built on the old ones no longer fits.
        rebuildFrameIndex();
    }
}

bool RagAnim::motionTreeEqualAt(const RaMotionGroup& node, int frameInNode, int frame) const
{
    // An animation without a motion has nothing to compare, whatever the node holds. Otherwise two
    // missing frames are equal, one missing frame is a difference, and two present frames are
    // compared by content.
    if (motion_) {
        const RaFrame* own = motion_->findFrame(frame);
        const RaFrame* saved = nodeFrame(node, frameInNode);
        if ((own == nullptr) != (saved == nullptr) || (own && !(*own == *saved)))
            return false;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        RagAnim* c = children[i];
        const RaMotionGroup* n = childNode(node, i);
        // Stands in for a child with no saved node, so that a frame in that child counts as a
        // difference instead of being passed over.
        RaMotionGroup empty;
        if (!c->motionTreeEqualAt(n ? *n : empty, frameInNode, frame - c->frameOffset))
            return false;
    }
    return true;
}

void RagAnim::restoreMotionTreeFrame(const RaMotionGroup& node, int frameInNode, int frame)
{
    for (size_t i = 0; i < children.size(); ++i) {
        RagAnim* c = children[i];
        // Both numbers are moved into the child's numbering: with offset 10, frame 12 becomes 2.
        if (const RaMotionGroup* n = childNode(node, i))
            c->restoreMotionTreeFrame(*n, frameInNode - c->frameOffset, frame - c->frameOffset);
    }
    // Only a frame that already exists is replaced; restoring neither adds nor removes frames.
    if (!motion_ || !motion_->findFrame(frame))
        return;
    const RaFrame* saved = nodeFrame(node, frameInNode);
    if (!saved)
        return;
    RaFrame copy(*saved);
    // The saved frame may come from another number, so the copy takes the target's id before it is
    // handed to replaceFrame. The saved motion itself stays unchanged.
    copy.id = frame;
    motion_->replaceFrame(copy);
}
