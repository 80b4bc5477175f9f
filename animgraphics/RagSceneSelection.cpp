// The scene's one selection of bodies across its animations, in selection
// order, and the current body. The scene's record and each animation's
// marks change together here only.
#include <unistd.h>

#include <vector>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/RagScene.h"
#include "base/RtTimedEvent.h"

namespace {

// Returns null for a null animation or one without a model, so selectBody needs just one test.
RagBody* bodyOf(RagAnim* anim, int32_t bodyId)
{
    return anim && anim->model() ? anim->model()->body(bodyId) : nullptr;
}

// The body, its parent, ... up to, not including, the root body.
std::vector<RagBody*> chainOf(RagBody* body)
{
    std::vector<RagBody*> chain;
    // The root has id 0 and is left out. For body 5 under 2 under the root the chain is 5, 2; for
    // the root itself it is empty.
    for (RagBody* b = body; b && b->id() != 0; b = b->parent_)
        chain.push_back(b);
    return chain;
}

} // namespace

// ---- queries ----

void RagScene::selectionByAnim(RagAnimBodyMap& out) const
{
    RagGroupBodiesByAnim(out, selection);
}

void RagScene::copySelection(RtDArray<RagAnimBody_t>& out) const
{
    out = selection;
}

// Without a filter every body is accepted.
bool RagScene::acceptsBody(RagAnim* anim, int32_t bodyId)
{
    return !selectionFilter || selectionFilter(this, anim, bodyId, selectionFilterData);
}

// ---- changes ----

void RagScene::setCurrentPair(RagAnim* anim, RagBody* body)
{
    currentAnim_ = anim;
    currentBody_ = body;
}

// Clears the mark in the animation but leaves currentAnim_ and currentBody_ set. Callers follow up
// with setCurrentPair.
void RagScene::clearCurrentMark()
{
    if (currentAnim_)
        currentAnim_->clearCurrentBody();
}

// The isBodySelected test keeps each pair in the list at most once, which deselectBody relies on
// when it stops at the first match. The current body is left to the caller.
void RagScene::addToSelection(RagAnim* anim, RagBody* body)
{
    if (!anim || !body || anim->isBodySelected(body->id()))
        return;
    anim->markBodySelected(body->id());
    selection.append(RagAnimBody_t{anim, body});
}

void RagScene::deselectBody(RagAnim* anim, RagBody* body)
{
    for (int i = 0; i < selection.count; ++i) {
        if (selection[i].anim != anim || selection[i].body != body)
            continue;
        anim->unmarkBodySelected(body->id());
        selection.remove(i, 1);
        // Losing the current body hands the role to the most recently selected body that remains.
        // The old mark is cleared before recomputeCurrent sets a new one.
        if (anim == currentAnim_ && body == currentBody_) {
            anim->clearCurrentBody();
            setCurrentPair(nullptr, nullptr);
            recomputeCurrent();
        }
        return;
    }
}

void RagScene::deselectAllOfAnim(RagAnim* anim)
{
    deselectAnimTree(anim, false);
}

void RagScene::deselectAnim(RagAnim* anim)
{
    deselectAnimTree(anim, true);
}

// Unmarks the animation's bodies and rebuilds the list from the others, which keeps their
// selection order. With recursive set, the children follow.
void RagScene::deselectAnimTree(RagAnim* anim, bool recursive)
{
    if (!anim)
        return;
    RtDArray<RagAnimBody_t> kept;
    for (int i = 0; i < selection.count; ++i) {
        if (selection[i].anim == anim)
            anim->unmarkBodySelected(selection[i].body->id());
        else
            kept.append(selection[i]);
    }
    selection = kept;
    if (anim == currentAnim_) {
        anim->clearCurrentBody();
        setCurrentPair(nullptr, nullptr);
        // The new current body may belong to a child that the recursion is about to deselect. The
        // child's own call then finds itself current and passes the role on again.
        recomputeCurrent();
    }
    if (recursive)
        for (RagAnim* c : anim->children)
            deselectAnimTree(c, true);
}

void RagScene::clearSelection()
{
    // The list tells which bodies carry a mark, so they are unmarked before it is emptied.
    for (int i = 0; i < selection.count; ++i)
        selection[i].anim->unmarkBodySelected(selection[i].body->id());
    selection.resize(0);
    clearCurrentMark();
    setCurrentPair(nullptr, nullptr);
}

// Unlike clearSelection, this calls no animation: only the scene's own record is emptied, and
// marks in the animations stay as they are.
void RagScene::dropSelection()
{
    selection.resize(0);
    setCurrentPair(nullptr, nullptr);
}

void RagScene::noteLastSelected(RagAnim* anim, RagAnim*& bestAnim, RagBody*& bestBody,
                                int64_t& bestSequence) const
{
    if (anim->hasSelectedBodies()) {
        RagBody* body = nullptr;
        int64_t sequence = 0;
        anim->lastSelectedBody(body, sequence);
        // The highest sequence number wins across the whole tree. The search starts from 0, so a
        // body needs a sequence above 0 to be found.
        if (body && sequence > bestSequence) {
            bestAnim = anim;
            bestBody = body;
            bestSequence = sequence;
        }
    }
    for (RagAnim* c : anim->children)
        noteLastSelected(c, bestAnim, bestBody, bestSequence);
}

// Finds the body selected last in all animations below the scene and makes it current. With
// nothing selected the current pair becomes null.
void RagScene::recomputeCurrent()
{
    RagAnim* bestAnim = nullptr;
    RagBody* bestBody = nullptr;
    int64_t bestSequence = 0;
    for (RagAnim* c : children)
        noteLastSelected(c, bestAnim, bestBody, bestSequence);
    setCurrentPair(bestAnim, bestBody);
    if (bestAnim)
        bestAnim->setCurrentBody(bestBody->id());
}

// Appends the bodies on the way from body1 up to the nearest common ancestor and down to body2.
// With chains 5, 3, 1 and 7, 3, 1 the meeting index is 1 in both, and the result is 5, 3, 7.
void RagScene::hierarchyPath(RtDArray<RagAnimBody_t>& out, RagAnim* anim1, RagBody* body1, RagAnim* anim2,
                             RagBody* body2) const
{
    if (anim1 == anim2 && body1 == body2) {
        out.append(RagAnimBody_t{anim1, body1});
        return;
    }
    const std::vector<RagBody*> a = chainOf(body1), b = chainOf(body2);
    // The sizes stand for no meeting. They remain for bodies of different animations or under
    // different children of the root, and then both chains are appended whole.
    size_t meetA = a.size(), meetB = b.size();  // the meeting body's index in each chain
    if (anim1 == anim2)
        for (size_t i = 0; i < a.size() && meetA == a.size(); ++i)
            for (size_t j = 0; j < b.size(); ++j)
                if (a[i] == b[j]) {
                    meetA = i;
                    meetB = j;
                    break;
                }
    for (size_t i = 0; i < meetA; ++i)
        out.append(RagAnimBody_t{anim1, a[i]});
    if (meetA < a.size())
        out.append(RagAnimBody_t{anim1, a[meetA]});
    // Counts down so that the second half runs from the top towards body2. Testing before the
    // decrement keeps the unsigned index from wrapping at 0.
    for (size_t j = meetB; j-- > 0;)
        out.append(RagAnimBody_t{anim2, b[j]});
}

// Central entry for changing the selection: mode 0 replaces, 1 toggles, 2 adds the path from the
// current body. A refused or unknown body changes nothing. Otherwise the body becomes current,
// except when mode 1 deselects it.
void RagScene::selectBody(RagAnim* anim, int32_t bodyId, int32_t mode)
{
    if (selectionFilter && !selectionFilter(this, anim, bodyId, selectionFilterData))
        return;
    RagBody* body = bodyOf(anim, bodyId);
    if (!body)
        return;
    // Without a current body there is nothing to extend from, so each mode acts like 0.
    if (!currentAnim_ || mode == 0) {
        clearSelection();
        addToSelection(anim, body);
        clearCurrentMark();
    } else if (mode == 1) {
        if (anim->isBodySelected(bodyId)) {
            deselectBody(anim, body);
            // deselectBody has already chosen the new current body. Going on would make the
            // removed one current again.
            return;
        }
        clearCurrentMark();
        addToSelection(anim, body);
    } else if (mode == 2) {
        RtDArray<RagAnimBody_t> path;
        // The path starts at the old current body, so the current pair may change only after this.
        // Bodies on it that are already selected are skipped by addToSelection.
        hierarchyPath(path, currentAnim_, currentBody_, anim, body);
        for (int i = 0; i < path.count; ++i)
            addToSelection(path[i].anim, path[i].body);
        clearCurrentMark();
    } else {
        // Other modes move the current mark and leave the list as it is.
        clearCurrentMark();
    }
    anim->setCurrentBody(bodyId);
    setCurrentPair(anim, body);
}

// Moves the selection to a relative of the current body: 0 parent, 1 first child, 2 and 3 previous
// and next sibling, 4 character root, 5 the end of the chain of first children. Returns false,
// with the selection unchanged, if there is no such body.
bool RagScene::selectRelative(int32_t direction)
{
    if (!hasSelection() || !currentAnim_)
        return false;
    RagBody* c = currentAnim_->currentBody();
    if (!c)
        return false;
    RagBody* p = c->parent_;
    // The root body is not a target for moving up, and its direct children do not step sideways.
    const bool underRoot = !p || p->id() == 0;
    RagBody* target = nullptr;
    switch (direction) {
    case 0:
        target = underRoot ? nullptr : p;
        break;
    case 1:
        target = c->children.count ? c->children[0] : nullptr;
        break;
    case 2:
    case 3:
        if (!underRoot) {
            const RtDArray<RagBody*>& s = p->children;
            for (int i = 0; i < s.count; ++i)
                if (s.data[i] == c) {
                    // Adding s.count keeps the index from going negative. Among three siblings,
                    // going back from 0 gives (0 + 2) % 3 = 2, and going on from 2 gives 0.
                    int k = direction == 2 ? (i + s.count - 1) % s.count : (i + 1) % s.count;
                    target = s.data[k];
                    break;
                }
        }
        break;
    case 4:
        target = currentAnim_->characterRootOf(c);
        break;
    case 5:
        // A body without children leaves target null, so the call returns false.
        for (RagBody* b = c; b->children.count; b = b->children[0])
            target = b->children[0];
        break;
    default:
        break;
    }
    if (!target)
        return false;
    selectBody(currentAnim_, target->id(), 0);
    return true;
}

void RagScene::setSelection(const RagAnimBodyMap& bodies, RagAnim* anim, RagBody* body)
{
    bool visited = false;
    for (const auto& entry : bodies)
        for (RagBody* b : entry.second) {
            // The given pair is held back and selected last, because the last body selected
            // becomes the current one.
            if (entry.first == anim && b == body)
                continue;
            selectBody(entry.first, b->id(), visited ? 1 : 0);
            visited = true;
        }
    if (anim && body)
        selectBody(anim, body->id(), visited ? 1 : 0);
}

void RagScene::pickSelect(int32_t mode, RagSceneViewInterface* view, float x, float y)
{
    if (mode == 1) {
        RtDArray<RagPickAnimBody> hits;
        pickInView(hits, pickGhosts, view, x - 2, y - 2, x + 2, y + 2);
        // Toggles the first hit that has a body and passes the filter, then returns. There is no
        // cycling in this mode, and a click on nothing leaves the selection alone.
        for (int i = 0; i < hits.count; ++i) {
            RagAnim* a = hits[i].anim;
            RagBody* b = hits[i].body;
            if (!b || !acceptsBody(a, b->id()))
                continue;
            if (a->isBodySelected(b->id())) {
                deselectBody(a, b);
            } else {
                addToSelection(a, b);
                clearCurrentMark();
                a->setCurrentBody(b->id());
                setCurrentPair(a, b);
            }
            return;
        }
        return;
    }
    const int64_t now = RtClockTicks();
    // The division drops fractions, so the limit is three full seconds: at 100 ticks per second,
    // 299 ticks give 2 and keep cycling, while 300 give 3 and start again at the nearest body.
    const bool ignoreCurrent = (now - lastPickTime) / sysconf(_SC_CLK_TCK) > 2;
    RagAnim* a = nullptr;
    RagBody* b = nullptr;
    pickNext(a, b, ignoreCurrent, view, x, y);
    lastPickTime = now;
    // A miss clears the selection, in the extending mode 2 as well.
    if (a && b)
        selectBody(a, b->id(), mode);
    else
        clearSelection();
}

// ---- operations on the selected bodies ----

void RagScene::hideSelected()
{
    for (int i = 0; i < selection.count; ++i)
        selection[i].anim->hideBody(selection[i].body->id());
}

void RagScene::showSelected()
{
    for (int i = 0; i < selection.count; ++i)
        selection[i].anim->showBody(selection[i].body->id());
}

void RagScene::hideSelectedWithDescendants()
{
    // Works on each selected body's subtree in turn, so a body below two selected ones is covered
    // twice.
    for (int i = 0; i < selection.count; ++i)
        selection[i].anim->hideBodySubtree(selection[i].body->id());
}

void RagScene::showSelectedWithDescendants()
{
    for (int i = 0; i < selection.count; ++i)
        selection[i].anim->showBodySubtree(selection[i].body->id());
}

void RagScene::hideSelectedWithAncestors()
{
    for (int i = 0; i < selection.count; ++i)
        selection[i].anim->hideBodyChain(selection[i].body->id());
}

void RagScene::hideSelectedCharacters()
{
    for (int i = 0; i < selection.count; ++i)
        selection[i].anim->hideCharacter(selection[i].body->id());
}

void RagScene::showSelectedCharacters()
{
    for (int i = 0; i < selection.count; ++i)
        selection[i].anim->showCharacter(selection[i].body->id());
}

void RagScene::hideAllButCurrent()
{
    // Concerns the current animation alone; bodies of other animations are not touched.
    if (hasSelection() && currentAnim_ && currentBody_)
        currentAnim_->hideAllBodiesBut(currentBody_->id());
}

void RagScene::hideChildBody(RagAnim* anim, int32_t bodyId)
{
    // Only direct children of the scene are accepted. A null animation or one nested deeper is
    // ignored.
    if (anim && anim->parent == this)
        anim->hideBody(bodyId);
}

void RagScene::showChildBody(RagAnim* anim, int32_t bodyId)
{
    if (anim && anim->parent == this)
        anim->showBody(bodyId);
}
