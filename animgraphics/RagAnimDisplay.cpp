// Body display state of an animation: hiding, selection, the current body,
// body axes, the draw settings of the animation and its subtree, and body
// filtering. Body ids without an entry are ignored.
#include "animgraphics/RagAnim.h"

#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "model/RaMapping.h"

namespace {

// Keeps per-body display state in the entries of bodyData, and the settings of the animation as a
// whole in drawStyle and the flags beside it. Tree-wide changes run on this animation first and
// then go down to its children with the same value. allBodiesHidden sums up the hidden flags and
// has to be rebuilt by updateAllBodiesHidden once they change. A body's own style can override the
// animation's, which restoreBodyColoring and castsShadow resolve. Filtering walks the model's body
// tree and gathers the passing bodies under their animation.
int64_t selectionCounter = 1;

} // namespace

int64_t RagAnim::nextSelectionSequence()
{
    // The counter is shared by all animations, so numbers can be compared across them. The first
    // call gives 1, which keeps 0 free for lastSelectedBody to report no selection.
    return selectionCounter++;
}

// ---- hiding and showing ----

void RagAnim::doHideBody(int id)
{
    // Leaves allBodiesHidden alone, so that a loop over many bodies can rebuild it once at its
    // end.
    if (RagAnimBodyData_t* e = bodyEntry(id))
        e->hidden = true;
}

void RagAnim::doShowBody(int id)
{
    if (RagAnimBodyData_t* e = bodyEntry(id))
        e->hidden = false;
}

void RagAnim::hideBody(int id)
{
    doHideBody(id);
    // render skips the model on this summary, so it must follow the flags.
    updateAllBodiesHidden();
}

void RagAnim::showBody(int id)
{
    doShowBody(id);
    updateAllBodiesHidden();
}

void RagAnim::hideAllBodies(bool recursive)
{
    for (int i = 0; i < bodyData.count; ++i)
        doHideBody(bodyData[i]->bodyId);
    // The children rebuild their own summaries; the one below covers this animation's entries and
    // no others.
    if (recursive)
        for (RagAnim* c : children)
            c->hideAllBodies(true);
    updateAllBodiesHidden();
}

void RagAnim::showAllBodies(bool recursive)
{
    for (int i = 0; i < bodyData.count; ++i)
        doShowBody(bodyData[i]->bodyId);
    if (recursive)
        for (RagAnim* c : children)
            c->showAllBodies(true);
    updateAllBodiesHidden();
}

void RagAnim::hideSelectedBodies()
{
    for (int i = 0; i < bodyData.count; ++i)
        if (bodyData[i]->selected)
            doHideBody(bodyData[i]->bodyId);
    updateAllBodiesHidden();
}

void RagAnim::hideUnselectedBodies()
{
    for (int i = 0; i < bodyData.count; ++i)
        if (!bodyData[i]->selected)
            doHideBody(bodyData[i]->bodyId);
    updateAllBodiesHidden();
}

void RagAnim::hideAllBodiesBut(int id)
{
    if (!model_)
        return;
    // The flag of the body that stays is not changed: if it was hidden before, it remains hidden.
    for (int i = 0; i < bodyData.count; ++i)
        if (bodyData[i]->bodyId != id)
            doHideBody(bodyData[i]->bodyId);
    updateAllBodiesHidden();
}

void RagAnim::hideBodies(const RtList<RagBody*>& bodies)
{
    for (RtDLListNode* n = bodies.firstNode(); n; n = n->next)
        if (!n->deleted)
            doHideBody((*static_cast<RagBody**>(n->data))->id());
}

void RagAnim::showBodies(const RtList<RagBody*>& bodies)
{
    for (RtDLListNode* n = bodies.firstNode(); n; n = n->next)
        if (!n->deleted)
            doShowBody((*static_cast<RagBody**>(n->data))->id());
}

void RagAnim::updateAllBodiesHidden()
{
    // Starting from true makes an animation without entries count as all hidden.
    allBodiesHidden = true;
    for (int i = 0; i < bodyData.count; ++i)
        if (!bodyData[i]->hidden)
            allBodiesHidden = false;
}

bool RagAnim::isBodyHidden(int id) const
{
    const RagAnimBodyData_t* e = bodyEntry(id);
    return e && e->hidden;
}

bool RagAnim::hasHiddenBodies(bool recursive) const
{
    if (hiddenBodyCount() > 0)
        return true;
    if (recursive)
        for (RagAnim* c : children)
            if (c->hasHiddenBodies(true))
                return true;
    return false;
}

int RagAnim::hiddenBodyCount() const
{
    int n = 0;
    for (int i = 0; i < bodyData.count; ++i)
        if (bodyData[i]->hidden)
            ++n;
    return n;
}

int RagAnim::hiddenBodyCountInTree() const
{
    int n = hiddenBodyCount();
    for (RagAnim* c : children)
        n += c->hiddenBodyCountInTree();
    return n;
}

void RagAnim::hiddenBodyIds(RtList<int>& out) const
{
    for (int i = 0; i < bodyData.count; ++i)
        if (bodyData[i]->hidden)
            out.append(bodyData[i]->bodyId);
}

// ---- selection and the current body ----

void RagAnim::markBodySelected(int id)
{
    if (RagAnimBodyData_t* e = bodyEntry(id))
        e->setSelected(true);
}

void RagAnim::overrideFlags(bool& forceOnAllElements) const
{
    // Bone colours give false. Without them the answer is true unless a single material is in use,
    // which gives false as well.
    forceOnAllElements = boneColors->useBoneColors ? false : !boneColors->useSingleMaterial;
}

void RagAnim::restoreBodyColoring(RagBody* body, const RagAnimBodyData_t& e)
{
    // Colour and material are resolved separately, body before animation, and a flat colour then
    // beats a material. So an animation's flat colour wins over a material set on the body itself.
    // Being optional, a colour of value 0 still counts as set.
    std::optional<uint32_t> flat = e.style.flatColor ? e.style.flatColor : drawStyle.flatColor;
    RagMaterial* material = e.style.material ? e.style.material : drawStyle.material;
    if (flat) {
        body->useFlatColor(bodyFlatColor(*flat));
    } else if (material) {
        bool force;
        overrideFlags(force);
        body->setOverrideMaterial(material, force, false);
    } else {
        body->useMaterials();
        body->clearOverrideMaterial(false);
    }
}

void RagAnim::unmarkBodySelected(int id)
{
    RagAnimBodyData_t* e = bodyEntry(id);
    if (!e)
        return;
    e->setSelected(false);
    if (!model_)
        return;
    if (RagBody* b = model_->body(id))
        restoreBodyColoring(b, *e);
    model_->rebuildAll();
}

bool RagAnim::isBodySelected(int id) const
{
    const RagAnimBodyData_t* e = bodyEntry(id);
    return e && e->selected;
}

bool RagAnim::hasSelectedBodies() const
{
    return selectedBodyCount() > 0;
}

int RagAnim::selectedBodyCount() const
{
    int n = 0;
    for (int i = 0; i < bodyData.count; ++i)
        if (bodyData[i]->selected)
            ++n;
    return n;
}

void RagAnim::lastSelectedBody(RagBody*& body, int64_t& sequence) const
{
    body = nullptr;
    sequence = 0;
    const RagAnimBodyData_t* best = nullptr;
    for (int i = 0; i < bodyData.count; ++i) {
        const RagAnimBodyData_t* e = bodyData[i];
        // The strict comparison keeps the earlier entry on a tie. Sequences 4, 9, 7 pick the
        // second entry.
        if (e->selected && (!best || e->selectionSequence > best->selectionSequence))
            best = e;
    }
    if (!best)
        return;
    // The body can be null beside a non-zero sequence, when there is no model or it has no such
    // body.
    body = model_ ? model_->body(best->bodyId) : nullptr;
    sequence = best->selectionSequence;
}

void RagAnim::setCurrentBody(int id)
{
    // Clearing first keeps at most one body current; an id without an entry then leaves none.
    clearCurrentBody();
    if (RagAnimBodyData_t* e = bodyEntry(id))
        e->current = true;
}

void RagAnim::clearCurrentBody()
{
    for (int i = 0; i < bodyData.count; ++i)
        bodyData[i]->current = false;
}

bool RagAnim::isCurrentBody(int id) const
{
    const RagAnimBodyData_t* e = bodyEntry(id);
    return e && e->current;
}

RagBody* RagAnim::currentBody() const
{
    if (!model_)
        return nullptr;
    // A body must be selected as well as current to be returned, whereas isCurrentBody looks at
    // the current flag alone.
    for (int i = 0; i < bodyData.count; ++i)
        if (bodyData[i]->selected && bodyData[i]->current)
            return model_->body(bodyData[i]->bodyId);
    return nullptr;
}

// ---- axes ----

void RagAnim::showAllBodyAxes(bool show)
{
    // Body 0 is the model's root and keeps its setting; setBodyShowAxes can still change it.
    for (int i = 0; i < bodyData.count; ++i)
        if (bodyData[i]->bodyId != 0)
            bodyData[i]->showAxes = show;
    for (RagAnim* c : children)
        c->showAllBodyAxes(show);
}

void RagAnim::setBodyShowAxes(int id, bool show)
{
    if (RagAnimBodyData_t* e = bodyEntry(id))
        e->showAxes = show;
}

bool RagAnim::bodyShowsAxes(const RagBody* body) const
{
    const RagAnimBodyData_t* e = body ? bodyEntry(body->id()) : nullptr;
    return e && e->showAxes;
}

int RagAnim::axesShownCount() const
{
    int n = 0;
    for (int i = 0; i < bodyData.count; ++i)
        if (bodyData[i]->showAxes)
            ++n;
    return n;
}

void RagAnim::setAxesStyle(bool value)
{
    applyAxesStyleToTree(value);
}

void RagAnim::setShowHiddenAxes(bool value)
{
    showHiddenAxes = value;
    for (RagAnim* c : children)
        c->setShowHiddenAxes(value);
}

void RagAnim::setAxesSize(float percent)
{
    axesSize = percent;
    for (RagAnim* c : children)
        c->setAxesSize(percent);
}

// ---- draw settings ----

#define RAG_RECURSIVE_SETTER(Name, Type, Statement)    \
    void RagAnim::Name(Type value, bool recursive)     \
    {                                                  \
        Statement;                                     \
        if (recursive)                                 \
            for (RagAnim* c : children)                \
                c->Name(value, true);                  \
    }

// Each use defines a setter that runs the statement on this animation and, if recursive, calls
// itself on the children with recursion on. The statement reads the parameter by the name value.
RAG_RECURSIVE_SETTER(setWireframe, bool, drawStyle.wireframe = value)
RAG_RECURSIVE_SETTER(setShowGeometry, bool, showGeometry = value)
RAG_RECURSIVE_SETTER(setShowBones, bool, showBones = value)
RAG_RECURSIVE_SETTER(setRefreshVertices, bool, drawStyle.refreshVertices = value)
RAG_RECURSIVE_SETTER(setBonesSeeThrough, bool, drawStyle.bonesSeeThrough = value)
RAG_RECURSIVE_SETTER(setBackFaceCulling, bool, drawStyle.backFaceCulling = value)
RAG_RECURSIVE_SETTER(setDisplayMode, int, drawStyle.displayMode = value)
RAG_RECURSIVE_SETTER(setFlatShading, bool, flatShading = value ? 1 : 0)
RAG_RECURSIVE_SETTER(setTwoSidedLighting, bool, twoSidedLighting = value)
RAG_RECURSIVE_SETTER(setOverlayFlag, bool, overlayFlag = value)

#undef RAG_RECURSIVE_SETTER

void RagAnim::setDeform(bool value, bool recursive)
{
    drawStyle.deform = value;
    // Without deformation every body drops its deformed shape at once.
    if (!value && model_)
        for (int id = 0; id < model_->bodies.count; ++id)
            if (RagBody* b = model_->bodies[id])
                b->restoreAllVertices();
    if (recursive)
        for (RagAnim* c : children)
            c->setDeform(value, true);
}

void RagAnim::setDrawStyle(const RagAnimDrawStyle& style, bool recursive)
{
    drawStyle = style;
    if (recursive)
        for (RagAnim* c : children)
            c->setDrawStyle(style, true);
}

void RagAnim::setBodyStyle(int id, const RagAnimDrawStyle& style, bool recursive)
{
    RagAnimBodyData_t* e = bodyEntry(id);
    if (!e)
        return;
    // Recursion here follows the body's child bodies within this model, not child animations. It
    // ends at a body without an entry, so bodies below that one keep their style.
    e->style = style;
    if (!recursive || !model_)
        return;
    RagBody* b = model_->body(id);
    if (!b)
        return;
    for (int i = 0; i < b->children.count; ++i)
        setBodyStyle(b->children[i]->id(), style, true);
}

RagAnimDrawStyle* RagAnim::bodyStyle(int id)
{
    RagAnimBodyData_t* e = bodyEntry(id);
    return e ? &e->style : nullptr;
}

void RagAnim::clearBodyStyleOverrides(bool recursive)
{
    for (int i = 0; i < bodyData.count; ++i) {
        RagAnimDrawStyle& s = bodyData[i]->style;
        // Lifts the mode, the flags and the flat colour; the stored mode and flag values stay but
        // no longer apply.
        s.modeOverride = false;
        s.flagsOverride = false;
        s.flatColor.reset();
    }
    if (recursive)
        for (RagAnim* c : children)
            c->clearBodyStyleOverrides(true);
}

bool RagAnim::castsShadow(int id) const
{
    const RagAnimBodyData_t* e = bodyEntry(id);
    if (!e || e->hidden)
        return false;
    // The override swaps both values together. If the animation casts shadows but the body
    // overrides with wireframe set, the body casts none.
    if (e->style.flagsOverride)
        return e->style.castsShadow && !e->style.wireframe;
    return drawStyle.castsShadow && !drawStyle.wireframe;
}

// ---- body filtering ----

bool RagAnim::bodyPasses(const RagBody* body, const RagBodyFilter& filter, bool& hiddenReject) const
{
    hiddenReject = false;
    if (filter.anyDofs || filter.needTranslation || filter.needRotation) {
        // Without a body map there are no driven degrees of freedom, so a filter that asks for
        // some rejects the body. These tests come before the hidden one, so a hidden body that
        // fails them leaves hiddenReject false.
        const RaUnlockedBodyMap* map = mapping_ ? mapping_->bodyMap(body->id()) : nullptr;
        if (!map)
            return false;
        if (filter.anyDofs && !map->hasTranslation() && !map->hasRotation())
            return false;
        // All three axes are needed: a body driven in x and z alone fails, though it passes
        // anyDofs.
        if (filter.needTranslation &&
            !(map->hasTranslationX() && map->hasTranslationY() && map->hasTranslationZ()))
            return false;
        if (filter.needRotation && !(map->hasRotationX() && map->hasRotationY() && map->hasRotationZ()))
            return false;
    }
    if (filter.skipHidden && isBodyHidden(body->id())) {
        hiddenReject = true;
        return false;
    }
    return true;
}

void RagAnim::collectBodiesBelow(RagAnimBodyMap& target, const RagBodyFilter& filter, RagBody* body)
{
    for (int i = 0; i < body->children.count; ++i) {
        RagBody* c = body->children[i];
        bool hiddenReject;
        // A passing body is taken and its subtree is not searched, so the topmost matches are
        // gathered. With a above b above c, where a fails and b and c pass, only b is added. A
        // hidden reject closes the subtree even when stopBelowRejected is off.
        if (bodyPasses(c, filter, hiddenReject))
            target[this].insert(c);
        else if (!filter.stopBelowRejected && !hiddenReject)
            collectBodiesBelow(target, filter, c);
    }
}

void RagAnim::collectBodies(RagAnimBodyMap& target, const RagBodyFilter& filter, bool recursive)
{
    if (!model_)
        return;
    // The search begins below the root, so body 0 itself is not tested or added.
    if (RagBody* root = model_->body(0))
        collectBodiesBelow(target, filter, root);
    if (recursive)
        for (RagAnim* c : children)
            c->collectBodies(target, filter, true);
}

bool RagAnim::hasDrivenDofs(const RagBody* body) const
{
    // A null body or a missing mapping counts as not driven.
    const RaUnlockedBodyMap* map = mapping_ && body ? mapping_->bodyMap(body->id()) : nullptr;
    return map && (map->hasTranslation() || map->hasRotation());
}
