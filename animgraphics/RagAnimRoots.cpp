// Character roots, mapped roots and the body groups built from them: a body
// with its descendants or ancestors, the whole character of a body, and
// hiding and showing such groups.
#include "animgraphics/RagAnim.h"

#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "model/RaMapping.h"

namespace {

// Pre-order walk: the body goes into the list before its children, and each child's whole branch
// precedes the next sibling. The body is dereferenced unchecked, so callers test for null first.
void appendSubtree(RtList<RagBody*>& list, RagBody* body)
{
    list.append(body);
    for (int i = 0; i < body->children.count; ++i)
        appendSubtree(list, body->children[i]);
}

RagBody* firstOf(const RtList<RagBody*>& list)
{
    // Nodes flagged deleted can still be linked in, so the first live node is wanted rather than
    // simply the head. Node data points at the stored pointer, hence the double indirection. An
    // empty list gives null.
    for (RtDLListNode* n = list.firstNode(); n; n = n->next)
        if (!n->deleted)
            return *static_cast<RagBody**>(n->data);
    return nullptr;
}

// Finds the list entry that is the body itself or one of its ancestors. The first match in list
// order wins, and a null body gives null.
RagBody* rootAmong(const RtList<RagBody*>& roots, const RagBody* body)
{
    if (!body)
        return nullptr;
    for (RtDLListNode* n = roots.firstNode(); n; n = n->next) {
        if (n->deleted)
            continue;
        RagBody* r = *static_cast<RagBody**>(n->data);
        if (r->id() == body->id() || body->isDescendantOf(r))
            return r;
    }
    return nullptr;
}

} // namespace

// ---- roots ----

bool RagAnim::collectMappedRoots(RtList<RagBody*>& out, const RagBody* below, bool skipHidden) const
{
    // Tells the caller whether this branch added anything to the list; collectCharacterRoots
    // relies on it to decide on its fallback.
    bool any = false;
    for (int i = 0; i < below->children.count; ++i) {
        RagBody* c = below->children[i];
        if (skipHidden && isBodyHidden(c->id())) {
            // A hidden body is passed over, but its children are still searched. The recursive
            // call stands left of the || on purpose: with the operands swapped, a branch would go
            // unsearched once an earlier sibling had set any.
            any = collectMappedRoots(out, c, skipHidden) || any;
        } else if (hasDrivenDofs(c)) {
            // There is no descent below a driven body, so the list holds only the topmost driven
            // body of each path and never a root nested under another.
            out.append(c);
            any = true;
        } else {
            any = collectMappedRoots(out, c, skipHidden) || any;
        }
    }
    return any;
}

// Every visible child of the starting body yields at least one root. With a mapping, an undriven
// child is replaced by the mapped roots beneath it, or stands for itself if there are none. For
// example, if body 0 has undriven children A and D, and only A has driven children, B and C, the
// result is B, C, D.
void RagAnim::collectCharacterRoots(RtList<RagBody*>& out, const RagBody* below, bool skipHidden) const
{
    for (int i = 0; i < below->children.count; ++i) {
        RagBody* c = below->children[i];
        if (skipHidden && isBodyHidden(c->id()))
            collectCharacterRoots(out, c, skipHidden);
        else if (!mapping_ || hasDrivenDofs(c))
            out.append(c);
        else if (!collectMappedRoots(out, c, skipHidden))
            out.append(c);
    }
}

void RagAnim::characterRoots(RtList<RagBody*>& out, bool skipHidden) const
{
    // Body 0 is just the starting point and is not itself added as a root.
    RagBody* root = model_ ? model_->body(0) : nullptr;
    if (root)
        collectCharacterRoots(out, root, skipHidden);
}

// Unlike characterRoots, this has no fallback: a branch without driven degrees of freedom adds
// nothing, and without a mapping the list is left as it was. Hidden bodies are included.
void RagAnim::mappedRoots(RtList<RagBody*>& out) const
{
    RagBody* root = model_ && mapping_ ? model_->body(0) : nullptr;
    if (root)
        collectMappedRoots(out, root, false);
}

int RagAnim::mappedRootCount() const
{
    RtList<RagBody*> roots;
    mappedRoots(roots);
    int n = roots.length();
    roots.deleteAll();
    return n;
}

void RagAnim::firstCharacterRoot(RagBody*& out) const
{
    RtList<RagBody*> roots;
    characterRoots(roots, false);
    out = firstOf(roots);
    roots.deleteAll();
}

// Depth-first search that tries this animation's own model before its children. Both outputs are
// set together or are both null.
void RagAnim::findCharacterRoot(RagAnim*& anim, RagBody*& body)
{
    anim = nullptr;
    body = nullptr;
    if (model_) {
        firstCharacterRoot(body);
        if (body) {
            anim = this;
            return;
        }
    }
    for (RagAnim* c : children) {
        // Each call resets both outputs on entry, so testing anim is enough to know whether this
        // child succeeded.
        c->findCharacterRoot(anim, body);
        if (anim)
            return;
    }
}

bool RagAnim::hasCharacters() const
{
    if (model_) {
        RagBody* first;
        firstCharacterRoot(first);
        if (first)
            return true;
    }
    for (RagAnim* c : children)
        if (c->hasCharacters())
            return true;
    return false;
}

// Can return null for a valid body: one lying between body 0 and a mapped root deeper down is
// neither a root nor below one.
RagBody* RagAnim::characterRootOf(const RagBody* body) const
{
    RtList<RagBody*> roots;
    characterRoots(roots, false);
    RagBody* r = rootAmong(roots, body);
    roots.deleteAll();
    return r;
}

RagBody* RagAnim::mappedRootOf(const RagBody* body) const
{
    RtList<RagBody*> roots;
    mappedRoots(roots);
    RagBody* r = rootAmong(roots, body);
    roots.deleteAll();
    return r;
}

// Fills two parallel lists: entry i of anims owns entry i of bodies, so both must be appended to
// in step. Entries are added to whatever the lists already hold, this animation's before its
// children's. Animations without a mapping are left out, though their children are still visited.
void RagAnim::treeRootPairs(RtList<RagBody*>& bodies, RtList<RagAnim*>& anims)
{
    if (model_ && mapping_) {
        RtList<RagBody*> roots;
        characterRoots(roots, false);
        for (RtDLListNode* n = roots.firstNode(); n; n = n->next) {
            bodies.append(*static_cast<RagBody**>(n->data));
            anims.append(this);
        }
        roots.deleteAll();
    }
    for (RagAnim* c : children)
        c->treeRootPairs(bodies, anims);
}

int RagAnim::treeRootPairCount() const
{
    RtList<RagBody*> bodies;
    RtList<RagAnim*> anims;
    // The cast is needed because the pair lists hold mutable animation pointers. Here the pairs
    // are merely counted and dropped.
    const_cast<RagAnim*>(this)->treeRootPairs(bodies, anims);
    int n = bodies.length();
    bodies.deleteAll();
    anims.deleteAll();
    return n;
}

void RagAnim::treeTopBodyPairs(RtList<RagBody*>& bodies, RtList<RagAnim*>& anims, bool skipHidden)
{
    if (model_) {
        // Without a mapping the character roots are the children of body 0.
        RtList<RagBody*> roots;
        characterRoots(roots, skipHidden);
        for (RtDLListNode* n = roots.firstNode(); n; n = n->next) {
            bodies.append(*static_cast<RagBody**>(n->data));
            anims.append(this);
        }
        roots.deleteAll();
    }
    for (RagAnim* c : children)
        c->treeTopBodyPairs(bodies, anims, skipHidden);
}

int RagAnim::treeTopBodyPairCount() const
{
    RtList<RagBody*> bodies;
    RtList<RagAnim*> anims;
    const_cast<RagAnim*>(this)->treeTopBodyPairs(bodies, anims, false);
    int n = bodies.length();
    bodies.deleteAll();
    anims.deleteAll();
    return n;
}

// ---- body lists ----

void RagAnim::bodyAndDescendants(RtList<RagBody*>& list, RagBody* body) const
{
    if (body)
        appendSubtree(list, body);
}

// Lists the body first, then its ancestors from nearest to farthest, stopping short of body 0. A
// body 5 whose parent is 2, itself a child of 0, gives 5, 2.
void RagAnim::bodyAndAncestors(RtList<RagBody*>& list, const RagAnim*, RagBody* body)
{
    for (RagBody* b = body; b && b->id() != 0; b = static_cast<RagBody*>(b->parent()))
        list.append(b);
}

// The body itself is left out; callers that want it must add it or treat it separately.
void RagAnim::descendantsOf(RtList<RagBody*>& list, const RagAnim*, RagBody* body)
{
    if (body)
        for (int i = 0; i < body->children.count; ++i)
            appendSubtree(list, body->children[i]);
}

void RagAnim::characterBodies(RtList<RagBody*>& list, int bodyId) const
{
    RagBody* body = model_ ? model_->body(bodyId) : nullptr;
    if (!body)
        return;
    RagBody* root = characterRootOf(body);
    // A body without a character root above it acts as its own root, so the list then covers just
    // its own subtree.
    if (!root)
        root = body;
    descendantsOf(list, this, root);
    list.append(root);
}

void RagAnim::mappedRootSubtree(RtList<RagBody*>& list, const RagBody* body) const
{
    if (RagBody* root = mappedRootOf(body))
        appendSubtree(list, root);
}

// ---- visibility ----

void RagAnim::hideBodySubtree(int bodyId)
{
    doHideBody(bodyId);
    updateAllBodiesHidden();
    RtList<RagBody*> list;
    descendantsOf(list, this, model_ ? model_->body(bodyId) : nullptr);
    // The list lacks the body itself, which doHideBody has already dealt with.
    hideBodies(list);
    list.deleteAll();
    updateAllBodiesHidden();
}

void RagAnim::showBodySubtree(int bodyId)
{
    doShowBody(bodyId);
    updateAllBodiesHidden();
    RtList<RagBody*> list;
    descendantsOf(list, this, model_ ? model_->body(bodyId) : nullptr);
    showBodies(list);
    list.deleteAll();
    updateAllBodiesHidden();
}

void RagAnim::hideBodyChain(int bodyId)
{
    RagBody* body = model_ ? model_->body(bodyId) : nullptr;
    RtList<RagBody*> list;
    bodyAndAncestors(list, this, body);
    if (body)
        list.append(body);
    hideBodies(list);
    list.deleteAll();
    updateAllBodiesHidden();
}

void RagAnim::hideCharacter(int bodyId)
{
    RtList<RagBody*> list;
    characterBodies(list, bodyId);
    hideBodies(list);
    list.deleteAll();
    updateAllBodiesHidden();
}

void RagAnim::showCharacter(int bodyId)
{
    RtList<RagBody*> list;
    characterBodies(list, bodyId);
    showBodies(list);
    list.deleteAll();
    updateAllBodiesHidden();
}

void RagAnim::hideSelectedSubtrees()
{
    if (model_)
        for (int i = 0; i < bodyData.count; ++i) {
            if (!bodyData[i]->selected)
                continue;
            RtList<RagBody*> list;
            // Only descendants are hidden here; a selected body is itself affected only if it lies
            // below another selected one.
            descendantsOf(list, this, model_->body(bodyData[i]->bodyId));
            hideBodies(list);
            list.deleteAll();
        }
    updateAllBodiesHidden();
}

// Hides the mapped root along with everything below it, and carries on into child animations,
// which hideSelectedSubtrees does not. Selected bodies without a mapped root yield an empty list.
void RagAnim::hideSelectedMappedSubtrees()
{
    if (model_)
        for (int i = 0; i < bodyData.count; ++i) {
            RagBody* b = bodyData[i]->selected ? model_->body(bodyData[i]->bodyId) : nullptr;
            if (!b)
                continue;
            RtList<RagBody*> list;
            mappedRootSubtree(list, b);
            hideBodies(list);
            list.deleteAll();
        }
    updateAllBodiesHidden();
    for (RagAnim* c : children)
        c->hideSelectedMappedSubtrees();
}

void RagAnim::selectedBodies(RtDArray<RagBody*>& out) const
{
    int n = selectedBodyCount();
    if (n == 0 || !model_) {
        out.freeAll();
        return;
    }
    // The array is sized from selectedBodyCount, so that count must equal the number of selected
    // flags the loop below finds.
    out.resize(n);
    int k = 0;
    for (int i = 0; i < bodyData.count; ++i)
        if (bodyData[i]->selected)
            out[k++] = model_->body(bodyData[i]->bodyId);
}

// ---- root freedom ----

bool RagAnim::rootDrives(const RagBody* body, bool rotationToo) const
{
    // The test is made on the mapped root above the body, not on the body itself, so all bodies
    // under one root get the same answer.
    RagBody* root = mappedRootOf(body);
    const RaUnlockedBodyMap* map = root && mapping_ ? mapping_->bodyMap(root->id()) : nullptr;
    // All three axes must be mapped: a root with only X and Y translation counts as not free. A
    // missing root, mapping or map entry also gives false.
    if (!map || !(map->hasTranslationX() && map->hasTranslationY() && map->hasTranslationZ()))
        return false;
    return !rotationToo || (map->hasRotationX() && map->hasRotationY() && map->hasRotationZ());
}

bool RagAnim::rootHasFreeTranslation(const RagBody* body) const
{
    return rootDrives(body, false);
}

bool RagAnim::rootHasFreeTranslationIfAnimated(const RagBody* body) const
{
    return mapping_ && motion_ && rootDrives(body, false);
}

bool RagAnim::rootIsFree(const RagBody* body) const
{
    return model_ && mapping_ && motion_ && rootDrives(body, true);
}

bool RagAnim::anyRootHasFreeTranslation() const
{
    if (!model_ || !mapping_ || !motion_)
        return false;
    RtList<RagBody*> roots;
    characterRoots(roots, false);
    bool any = false;
    // Stops at the first hit. Undriven bodies listed as character roots by fallback have no mapped
    // root, so rootDrives returns false for them.
    for (RtDLListNode* n = roots.firstNode(); n && !any; n = n->next)
        any = rootDrives(*static_cast<RagBody**>(n->data), false);
    roots.deleteAll();
    return any;
}

bool RagAnim::anyRootIsFree() const
{
    if (!model_ || !mapping_ || !motion_ || !hasAnimatedModelInTree())
        return false;
    RtList<RagBody*> roots;
    characterRoots(roots, false);
    bool any = false;
    for (RtDLListNode* n = roots.firstNode(); n && !any; n = n->next)
        any = rootIsFree(*static_cast<RagBody**>(n->data));
    roots.deleteAll();
    return any;
}

namespace {

bool anyTopPair(RagAnim* tree, bool rotationToo)
{
    if (!tree->hasAnimatedModelInTree())
        return false;
    RtList<RagBody*> bodies;
    RtList<RagAnim*> anims;
    tree->treeTopBodyPairs(bodies, anims, false);
    bool any = false;
    RtDLListNode* a = anims.firstNode();
    // Both lists are walked in step to keep each body with its own animation, whose mapping and
    // motion the test depends on. Animations lacking either simply give false.
    for (RtDLListNode* b = bodies.firstNode(); b && a && !any; b = b->next, a = a->next) {
        RagAnim* anim = *static_cast<RagAnim**>(a->data);
        RagBody* body = *static_cast<RagBody**>(b->data);
        any = rotationToo ? anim->rootIsFree(body) : anim->rootHasFreeTranslationIfAnimated(body);
    }
    bodies.deleteAll();
    anims.deleteAll();
    return any;
}

} // namespace

bool RagAnim::treeAnyRootHasFreeTranslation()
{
    return anyTopPair(this, false);
}

bool RagAnim::treeAnyRootIsFree()
{
    return anyTopPair(this, true);
}
