// Construction, binding, per-body data, drawable lists and the tree of
// child animations.
#include "animgraphics/RagAnim.h"

#include "animgraphics/RagBodyDrawContext.h"

#include <map>
#include <ostream>
#include <vector>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "model/RaMapping.h"
#include "model/RaMotion.h"

namespace {

// Removes the first node holding value; true when there was one.
template <class T>
bool removeFirst(RtList<T>& list, const T& value)
{
    for (RtDLListNode* n = list.firstNode(); n; n = n->next) {
        // Lists hold heap copies of their values, so the comparison looks through the data
        // pointer. Nodes flagged deleted are still linked and have to be passed over.
        if (n->deleted || *static_cast<T*>(n->data) != value)
            continue;
        // removeNode hands back the stored copy, which must be freed here. When T is a pointer,
        // only that copy goes and the object it points to stays.
        delete static_cast<T*>(list.removeNode(n));
        return true;
    }
    return false;
}

template <class T>
bool listHas(const RtList<T>& list, const T& value)
{
    for (RtDLListNode* n = list.firstNode(); n; n = n->next)
        if (!n->deleted && *static_cast<T*>(n->data) == value)
            return true;
    return false;
}

// Frees one entry with its three lists. deleteAll frees the stored pointer copies; the drawables
// and child animations themselves are not owned and live on.
void freeEntry(RagAnimBodyData_t* e)
{
    e->childAnims.deleteAll();
    e->bodyDrawables.deleteAll();
    e->bodySeeThroughDrawables.deleteAll();
    delete e;
}

// Entries are dereferenced without a null check, so every slot of the array must hold one. The two
// rebuild methods keep that rule by filling spare slots too.
void freeEntries(RtDArray<RagAnimBodyData_t*>& entries)
{
    for (int i = 0; i < entries.count; ++i)
        freeEntry(entries[i]);
    entries.freeAll();
}

} // namespace

// ---- body entries ----

void RagAnimBodyData_t::setSelected(bool value)
{
    selected = value;
    // Each selection takes a fresh number from the process-wide counter, so the order in which
    // bodies were selected can be recovered even across animations. Zero goes with an unselected
    // body. Writing the selected field directly would leave the two out of step.
    selectionSequence = value ? RagAnim::nextSelectionSequence() : 0;
}

// ---- construction ----

void RagAnim::initDefaults()
{
    bodyBatch_ = nullptr;
    parent = nullptr;
    parentBody = nullptr;
    model_ = nullptr;
    mapping_ = nullptr;
    motion_ = nullptr;
    userData_ = nullptr;
    ownFrame = 0;
    drawChildren = true;
    axesSize = 100.0f;
    drawStyle = RagAnimDrawStyle();
    axesStyle = true;
    showHiddenAxes = false;
    showGeometry = true;
    showBones = false;
    pickable = true;
    cullingApplied = false;
    allBodiesHidden = false;
    flatShading = 0;
    twoSidedLighting = false;
    overlayFlag = false;
    coordSystem = RtCoordSystem();
    // Exactly -1 marks that no alpha is set; hasAnimAlpha compares with this value, so it must not
    // be used as a real alpha.
    animAlpha_ = -1.0f;
    boneColors = new BoneColorParams;
    boneColorsMade = false;
    // The frame is reached through this pointer, which starts at the animation's own counter. Code
    // that needs the frame should go through currentFrame and not read ownFrame.
    currentFrame = &ownFrame;
    firstFrameNumber = 1;
    frameOffset = 0;
}

// The animation's own record starts without these three overrides.
void RagAnim::finishConstruction()
{
    drawStyle.displayMode = RagAnimDrawStyle::NormalMode;
    drawStyle.wireframe = false;
    drawStyle.backFaceCulling = false;
}

RagAnim::RagAnim()
{
    initDefaults();
    name = "Animation";
    finishConstruction();
}

// The virtual setMapping and rebuildBodyData called here run in RagAnim's own versions, because a
// derived part does not exist yet. A derived class has to repeat its own work in its constructor.
RagAnim::RagAnim(RagModel* model, RaMapping* mapping, RaMotion* motion, void* userData)
{
    initDefaults();
    model_ = model;
    motion_ = motion;
    userData_ = userData;
    name = "Animation";
    setMapping(mapping);
    if (model_)
        rebuildBodyData();
    finishConstruction();
}

// Copies the bindings and some settings. Children, attached drawables, per-body state, draw style,
// current frame and frame offset are not taken over. The copy points at the same parent but is not
// entered in that parent's children. As motion_ is set directly, no frame index is built here.
RagAnim::RagAnim(const RagAnim& other) : RagDrawable(other)
{
    initDefaults();
    parent = other.parent;
    parentBody = other.parentBody;
    model_ = other.model_;
    mapping_ = other.mapping_;
    motion_ = other.motion_;
    userData_ = other.userData_;
    pickable = other.pickable;
    twoSidedLighting = other.twoSidedLighting;
    coordSystem = other.coordSystem;
    animAlpha_ = other.animAlpha_;
    setMapping(other.mapping_);
    rebuildBodyData();
    finishConstruction();
}

RagAnim::~RagAnim()
{
    delete bodyBatch_;
    // Has to come before the children are cleared and the entries freed, since it works
    // recursively on both.
    showAllBodies(true);
    transparentDrawables.deleteAll();
    drawables.deleteAll();
    children.clear();
    delete boneColors;
    bodyMaps.freeAll();
    sliderGroupMaps.freeAll();
    bodyIndex.freeAll();
    freeEntries(bodyData);
    frameIndex.freeAll();
    seeThroughDrawables.deleteAll();
}

// Unlike the copy constructor this leaves the copy attached to nothing, and it goes through
// setMotion instead of storing the motion directly. Rebuilding the entries afterwards drops all
// per-body state, such as selection and attached body drawables.
void RagAnim::copySettings(const RagAnim& other)
{
    hidden = other.hidden;
    name = other.name;
    ownerAnim = nullptr;
    ownerBodyId = -1;
    model_ = other.model_;
    setMotion(other.motion_);
    setMapping(other.mapping_);
    coordSystem = other.coordSystem;
    drawStyle = other.drawStyle;
    *currentFrame = *other.currentFrame;
    axesStyle = other.axesStyle;
    showHiddenAxes = other.showHiddenAxes;
    if (model_)
        rebuildBodyData();
}

// ---- binding ----

void RagAnim::setModel(RagModel* model)
{
    model_ = model;
    rebuildBodyData();
    if (model_ && !boneColors->hasBoneColors()) {
        boneColors->makeBoneColors();
        boneColorsMade = true;
    }
    setUpSliders();
}

void RagAnim::setMapping(RaMapping* mapping)
{
    mapping_ = mapping;
    // The table is a snapshot of the mapping's list, indexed by body id. Maps added to the mapping
    // later are not seen until setMapping runs again.
    bodyMaps.freeAll();
    if (mapping_) {
        int highest = 0;
        for (RtDLListNode* n = mapping_->bodyMaps.firstNode(); n; n = n->next) {
            const RaUnlockedBodyMap* m = *static_cast<RaUnlockedBodyMap**>(n->data);
            if (!n->deleted && m && m->bodyId > highest)
                highest = m->bodyId;
        }
        // The first pass finds the largest id so that the table can be sized once. With maps for
        // bodies 3 and 7, highest is 7 and the table gets 8 slots, 0 to 7. A mapping without maps
        // still gets one slot.
        bodyMaps.resize(highest + 1);
        for (RtDLListNode* n = mapping_->bodyMaps.firstNode(); n; n = n->next) {
            const RaUnlockedBodyMap* m = *static_cast<RaUnlockedBodyMap**>(n->data);
            // Negative ids have no slot and are left out. If two maps name the same body, the
            // later one in the list wins.
            if (!n->deleted && m && m->bodyId >= 0)
                bodyMaps[m->bodyId] = RaBodyMapRef(m, &mapping_->filter);
        }
    }
    setUpSliders();
}

RaBodyMapRef RagAnim::bodyMap(int bodyId) const
{
    if (bodyId < 0 || bodyId >= bodyMaps.count)
        return RaBodyMapRef();
    return bodyMaps[bodyId];
}

RagAnimBodyData_t* RagAnim::bodyEntry(int bodyId)
{
    if (bodyId < 0 || bodyId >= bodyIndex.count)
        return nullptr;
    // Lookup takes two steps, id to index and index to entry. An id the model does not use holds
    // -1 here and gives null, as does an id outside the table.
    int i = bodyIndex[bodyId];
    return i >= 0 && i < bodyData.count ? bodyData[i] : nullptr;
}

const RagAnimBodyData_t* RagAnim::bodyEntry(int bodyId) const
{
    return const_cast<RagAnim*>(this)->bodyEntry(bodyId);
}

void RagAnim::rebuildBodyData()
{
    freeEntries(bodyData);
    bodyIndex.freeAll();
    if (!model_ || model_->bodies.count == 0)
        return;
    // One slot more than the body count is made, so a spare entry with body id -1 normally ends
    // the array. For body slots {A, none, B, C} and a count of 3, bodyData gets 4 entries,
    // bodyIndex becomes {0, -1, 1, 2}, and entry 3 is the spare.
    bodyData.resizeFill(model_->bodyCount + 1, nullptr);
    bodyIndex.resizeFill(model_->bodies.count, -1);
    int next = 0;
    for (int id = 0; id < model_->bodies.count; ++id) {
        if (!model_->bodies[id])
            continue;
        if (next == bodyData.count)  // more bodies than counted: one entry each all the same
            bodyData.append(nullptr);
        bodyData[next] = new RagAnimBodyData_t;
        bodyData[next]->bodyId = id;
        bodyIndex[id] = next++;
    }
    // Fills the remaining slots so that none stays null; loops over bodyData elsewhere dereference
    // each entry unchecked.
    for (int i = next; i < bodyData.count; ++i)
        bodyData[i] = new RagAnimBodyData_t;
}

// Lays both arrays out again for the present model but moves the existing entries over by body id,
// so pointers to the entries of surviving bodies stay good. Entries are matched by id alone; a
// body whose id changed must have its entry changed first, as renumberBody does.
void RagAnim::rebuildBodyDataKeeping()
{
    std::map<int, RagAnimBodyData_t*> old;  // by body id; the first entry of an id wins
    std::vector<RagAnimBodyData_t*> unused;
    for (int i = 0; i < bodyData.count; ++i) {
        RagAnimBodyData_t* e = bodyData[i];
        // Spare entries and second entries of an id cannot be matched to a body. They are set
        // aside for freeing, and new spares are made below.
        if (e->bodyId == -1 || !old.emplace(e->bodyId, e).second)
            unused.push_back(e);
    }
    bodyData.freeAll();
    bodyIndex.freeAll();
    if (model_ && model_->bodies.count > 0) {
        bodyData.resizeFill(model_->bodyCount + 1, nullptr);
        bodyIndex.resizeFill(model_->bodies.count, -1);
        int next = 0;
        for (int id = 0; id < model_->bodies.count; ++id) {
            if (!model_->bodies[id])
                continue;
            if (next == bodyData.count)
                bodyData.append(nullptr);
            RagAnimBodyData_t* e;
            auto it = old.find(id);
            if (it != old.end()) {
                e = it->second;
                // Taking the reused entry out of the map leaves only entries of vanished bodies in
                // it, and those are freed at the end. Without this the entry would be freed while
                // bodyData still uses it.
                old.erase(it);
            } else {
                e = new RagAnimBodyData_t;
                e->bodyId = id;
            }
            bodyData[next] = e;
            bodyIndex[id] = next++;
        }
        for (int i = next; i < bodyData.count; ++i)
            bodyData[i] = new RagAnimBodyData_t;
    }
    for (auto& entry : old)
        freeEntry(entry.second);
    for (RagAnimBodyData_t* e : unused)
        freeEntry(e);
}

void RagAnim::removeBody(int id)
{
    if (!model_ || !model_->body(id))
        return;
    // The model changes first, because the rebuild reads the model's body table to decide which
    // entries survive.
    model_->removeBody(id);
    rebuildBodyDataKeeping();
}

RagBody* RagAnim::addChildBody(RagBody* parentOfNew, int newId)
{
    if (!model_)
        return nullptr;
    RagBody* b = model_->addChildBody(parentOfNew, newId);
    rebuildBodyDataKeeping();
    return b;
}

void RagAnim::renumberBody(int oldId, int newId)
{
    // The body pointer is fetched before the edit, as it is the only way to tell afterwards
    // whether the model really moved this body to the new id.
    RagBody* body = model_ ? model_->body(oldId) : nullptr;
    if (!body)
        return;
    model_->renumberBody(oldId, newId);
    if (body->id() != newId || model_->body(newId) != body)
        return;  // the model refused the new id
    for (int i = 0; i < bodyData.count; ++i) {
        RagAnimBodyData_t* e = bodyData[i];
        // Attached drawables remember the id of their body, so both lists are brought up to date
        // along with the entry.
        for (RtList<RagDrawable*>* list : {&e->bodyDrawables, &e->bodySeeThroughDrawables})
            for (RtDLListNode* n = list->firstNode(); n; n = n->next) {
                RagDrawable* d = *static_cast<RagDrawable**>(n->data);
                if (!n->deleted && d && d->ownerBodyId == oldId)
                    d->ownerBodyId = newId;
            }
        if (e->bodyId == oldId)
            e->bodyId = newId;
    }
    // Runs after the entries carry the new id. With the old id still in place, the entry would
    // find no match, be freed, and the body would start with blank state.
    rebuildBodyDataKeeping();
}

// ---- drawable lists ----

RtList<RagDrawable*>* RagAnim::bodyDrawableList(int bodyId, bool seeThrough)
{
    RagAnimBodyData_t* e = bodyEntry(bodyId);
    if (!e)
        return nullptr;
    return seeThrough ? &e->bodySeeThroughDrawables : &e->bodyDrawables;
}

void RagAnim::addDrawable(RagDrawable* d)
{
    drawables.append(d);
    d->attach(this, nullptr);
}

void RagAnim::addTransparentDrawable(RagDrawable* d)
{
    transparentDrawables.append(d);
    d->attach(this, nullptr);
}

void RagAnim::addSeeThroughDrawable(RagDrawable* d)
{
    seeThroughDrawables.append(d);
    d->attach(this, nullptr);
}

void RagAnim::addBodyDrawable(int bodyId, RagDrawable* d)
{
    // A body id without an entry makes the call do nothing: the drawable is neither listed nor
    // attached.
    RtList<RagDrawable*>* list = bodyDrawableList(bodyId, false);
    if (!list)
        return;
    list->append(d);
    d->attach(this, model_->body(bodyId));
}

void RagAnim::addBodySeeThroughDrawable(int bodyId, RagDrawable* d)
{
    RtList<RagDrawable*>* list = bodyDrawableList(bodyId, true);
    if (!list)
        return;
    list->append(d);
    d->attach(this, model_->body(bodyId));
}

namespace {

// Gives d back when it was in the list and null when it was not, or when there is no list because
// the body is unknown. Detaching happens only after a successful removal, so a drawable that hangs
// elsewhere keeps its owner.
RagDrawable* removeAndDetach(RtList<RagDrawable*>* list, RagDrawable* d)
{
    if (!list || !removeFirst(*list, d))
        return nullptr;
    d->detach();
    return d;
}

} // namespace

RagDrawable* RagAnim::removeDrawable(RagDrawable* d)
{
    return removeAndDetach(&drawables, d);
}

RagDrawable* RagAnim::removeTransparentDrawable(RagDrawable* d)
{
    return removeAndDetach(&transparentDrawables, d);
}

RagDrawable* RagAnim::removeSeeThroughDrawable(RagDrawable* d)
{
    return removeAndDetach(&seeThroughDrawables, d);
}

RagDrawable* RagAnim::removeBodyDrawable(int bodyId, RagDrawable* d)
{
    return removeAndDetach(bodyDrawableList(bodyId, false), d);
}

RagDrawable* RagAnim::removeBodySeeThroughDrawable(int bodyId, RagDrawable* d)
{
    return removeAndDetach(bodyDrawableList(bodyId, true), d);
}

void RagAnim::removeBodyChildAnim(int bodyId, RagAnim* anim)
{
    // Takes the animation out of childAnims alone. It also stands in the entry's bodyDrawables, so
    // callers pair this with removeBodyDrawable, which does the detaching.
    RagAnimBodyData_t* e = bodyEntry(bodyId);
    if (e)
        removeFirst(e->childAnims, anim);
}

bool RagAnim::hasDrawable(RagDrawable* d) const
{
    return listHas(drawables, d);
}

bool RagAnim::hasTransparentDrawable(RagDrawable* d) const
{
    return listHas(transparentDrawables, d);
}

bool RagAnim::hasBodyDrawable(int bodyId, RagDrawable* d) const
{
    const RagAnimBodyData_t* e = bodyEntry(bodyId);
    return e && listHas(e->bodyDrawables, d);
}

void RagAnim::printDrawables(std::ostream& out) const
{
    if (drawables.isEmpty()) {
        out << "  There are no drawables on this animation.\n";
        return;
    }
    out << "  The list of drawables on this animation are:\n";
    for (RtDLListNode* n = drawables.firstNode(); n; n = n->next) {
        if (n->deleted)
            continue;
        const RagDrawable* d = *static_cast<RagDrawable**>(n->data);
        // The name's text pointer may be null, and streaming a null char pointer is undefined, so
        // an empty line is printed instead.
        const char* text = d->name.c_str();
        out << "    " << (text ? text : "") << "\n";
    }
}

// ---- child animations ----

void RagAnim::applyAxesStyleToTree(bool value)
{
    axesStyle = value;
    for (RagAnim* c : children)
        c->applyAxesStyleToTree(value);
}

// Links a child on the animation itself (bodyId -1) or on a body. Every child goes into children;
// a body child also goes into two lists of its body's entry, any other into drawables. An earlier
// parent is not told, so a child that already has one must come through moveTo.
void RagAnim::insertChild(RagAnim* child, int position, int bodyId)
{
    // Checked before anything is changed, so an unknown body leaves both animations as they were.
    RagAnimBodyData_t* e = bodyId == -1 ? nullptr : bodyEntry(bodyId);
    if (bodyId != -1 && !e)
        return;  // no such body
    // The position counts among all children, on bodies or not. With children {A, B}, position 1
    // gives {A, X, B}; -1 or 5 appends.
    if (position < 0 || position > static_cast<int>(children.size()))
        children.push_back(child);
    else
        children.insert(children.begin() + position, child);
    child->parent = this;
    if (bodyId == -1) {
        child->parentBody = nullptr;
        addDrawable(child);
    } else {
        RagBody* body = model_->body(bodyId);
        child->parentBody = body;
        e->childAnims.append(child);
        e->bodyDrawables.append(child);
        child->attach(this, body);
    }
    child->applyAxesStyleToTree(axesStyle);
    // Brings the child to the parent's present time. With the parent at frame 120 and an offset of
    // 20, the child goes to frame 100.
    child->setFrame(*currentFrame - child->frameOffset);
}

void RagAnim::dropFromChildren(RagAnim* child)
{
    // Removes every occurrence of the child; erase returns the next valid iterator, so the loop
    // steps on only when nothing was erased.
    for (auto it = children.begin(); it != children.end();)
        it = *it == child ? children.erase(it) : it + 1;
    child->parent = nullptr;
    child->parentBody = nullptr;
}

void RagAnim::removeChild(RagAnim* child)
{
    removeDrawable(child);
    dropFromChildren(child);
    // Called on this animation and not on the child, because the child's parent link is already
    // cleared and the request could no longer climb the tree from there.
    deselectAnim(child);
}

void RagAnim::removeBodyChild(int bodyId, RagAnim* child)
{
    removeBodyChildAnim(bodyId, child);
    removeBodyDrawable(bodyId, child);
    dropFromChildren(child);
    deselectAnim(child);
}

// Unlinks this animation from its parent, if any, and hangs it on the new one; a null newParent
// just unlinks it. Unlike removeChild it does not deselect. The position applies after the
// removal: moving A in {A, B, C} to position 2 under the same parent gives {B, C, A}.
void RagAnim::moveTo(RagAnim* newParent, int bodyId, int position)
{
    if (parent) {
        // Kept in a local because dropFromChildren sets parent to null.
        RagAnim* old = parent;
        if (parentBody) {
            int id = parentBody->id();
            old->removeBodyDrawable(id, this);
            old->removeBodyChildAnim(id, this);
            parentBody = nullptr;
        } else {
            old->removeDrawable(this);
        }
        old->dropFromChildren(this);
    }
    if (newParent)
        newParent->insertChild(this, position, bodyId);
}

// Passes the request up to the top of the tree, where this version does nothing. A derived root
// that keeps a selection can override it to drop the animation.
void RagAnim::deselectAnim(RagAnim* anim)
{
    if (parent)
        parent->deselectAnim(anim);
}

RtList<RagAnim*> RagAnim::bodyChildren(int bodyId) const
{
    const RagAnimBodyData_t* e = bodyEntry(bodyId);
    return e ? e->childAnims : RtList<RagAnim*>();
}

// Fills two parallel arrays, replacing their contents: anims[i] hangs on body bodyIds[i]. With A
// and B on body 2 and C on body 5 they become {A, B, C} and {2, 2, 5}.
void RagAnim::collectBodyChildren(RtDArray<RagAnim*>& anims, RtDArray<int>& bodyIds) const
{
    int total = 0;
    for (int i = 0; i < bodyData.count; ++i)
        total += bodyData[i]->childAnims.length();
    anims.resize(total);
    bodyIds.resize(total);
    int k = 0;
    for (int i = 0; i < bodyData.count; ++i)
        for (RtDLListNode* n = bodyData[i]->childAnims.firstNode(); n; n = n->next) {
            if (n->deleted)
                continue;
            anims[k] = *static_cast<RagAnim**>(n->data);
            bodyIds[k++] = bodyData[i]->bodyId;
        }
}

void RagAnim::descendantAnims(RtList<RagAnim*>& out) const
{
    for (RagAnim* c : children) {
        out.append(c);
        c->descendantAnims(out);
    }
}

void RagAnim::ancestorChain(RtList<RagAnimBody_t>& out, RagAnim* anim)
{
    std::vector<RagAnimBody_t> path;  // bottom up
    path.push_back({anim, nullptr});
    // Each ancestor is stored with the body its child on this path hangs on. For C on A itself and
    // A on body b of root R, the output is {null, null}, {R, b}, {A, null}, {C, null}.
    for (RagAnim* a = anim; a && a->parent; a = a->parent)
        path.push_back({a->parent, a->parentBody});
    out.append(RagAnimBody_t());
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        out.append(*it);
}

void RagAnim::commonAncestor(RagAnimBody_t& out, RagAnim* a, RagAnim* b)
{
    RtList<RagAnimBody_t> pa, pb;
    ancestorChain(pa, a);
    ancestorChain(pb, b);
    out = RagAnimBody_t();
    RtDLListNode* na = pa.firstNode();
    RtDLListNode* nb = pb.firstNode();
    // Walks both chains from the top while the animations agree, so the last match is the deepest
    // common one. The leading null pair always matches, which leaves a null animation for separate
    // trees.
    for (; na && nb; na = na->next, nb = nb->next) {
        const RagAnimBody_t& ea = *static_cast<RagAnimBody_t*>(na->data);
        const RagAnimBody_t& eb = *static_cast<RagAnimBody_t*>(nb->data);
        if (ea.anim != eb.anim)
            break;
        out.anim = ea.anim;
        // The body is kept only when both paths go through it. Two children on the same body of R
        // give {R, body}; on different bodies, or when one argument is R itself, {R, null}.
        out.body = ea.body == eb.body ? ea.body : nullptr;
    }
    pa.deleteAll();
    pb.deleteAll();
}

void RagAnim::commonAncestorOf(RagAnimBody_t& out, const RtList<RagAnim*>& anims)
{
    // An empty list, or one with only deleted nodes, yields the null pair. A single animation
    // yields itself.
    out = RagAnimBody_t();
    RtDLListNode* n = anims.firstNode();
    while (n && n->deleted)
        n = n->next;
    if (!n)
        return;
    RagAnim* first = *static_cast<RagAnim**>(n->data);
    out.anim = first;
    bool any = false;
    for (n = n->next; n; n = n->next) {
        if (n->deleted)
            continue;
        RagAnimBody_t step;
        // Folds the list pairwise: the common ancestor so far is compared with the next animation.
        // Once it is null the trees are separate and no later element can change that.
        commonAncestor(step, any ? out.anim : first, *static_cast<RagAnim**>(n->data));
        any = true;
        out = step;
        if (!out.anim)
            break;
    }
}

void RagAnim::commonAncestorOf(RagAnimBody_t& out, const RagAnimBodyMap& selection)
{
    RtList<RagAnim*> anims;
    RagMapAnims(selection, anims);
    commonAncestorOf(out, anims);
    anims.deleteAll();
}

void RagAnim::collectShownBodyPairs(RtDArray<RagAnimBody_t>& out, bool recursive,
                                    const std::set<RtStr>* excludedNames) const
{
    // A hidden animation ends the walk for its whole subtree, even for children that are not
    // hidden themselves.
    if (hidden)
        return;
    if (model_) {
        for (int i = 0; i < bodyData.count; ++i) {
            const RagAnimBodyData_t* e = bodyData[i];
            RagBody* b = model_->body(e->bodyId);
            if (!b)
                continue;
            bool drawsSomething = (showGeometry && b->elementCount > 0) || (showBones && b->bones.count > 0);
            // A selected body is taken even if it is hidden or has nothing to draw. Any other must
            // be visible and have elements with geometry shown, or bones with bones shown. The
            // name exclusion below applies to selected bodies too.
            if (!e->selected && (e->hidden || !drawsSomething))
                continue;
            if (excludedNames && excludedNames->count(b->name()))
                continue;
            RagAnimBody_t pair;
            pair.anim = const_cast<RagAnim*>(this);
            pair.body = b;
            out.append(pair);
        }
    }
    if (recursive)
        for (RagAnim* c : children)
            if (!c->hidden)
                c->collectShownBodyPairs(out, true, excludedNames);
}

bool RagAnim::modelsValid(bool recursive) const
{
    // An animation without a model counts as valid, so pure grouping nodes do not fail the tree.
    if (model_ && !model_->materialsValid())
        return false;
    if (recursive)
        for (RagAnim* c : children)
            if (!c->modelsValid(true))
                return false;
    return true;
}

// ---- selection maps ----

void RagGroupBodiesByAnim(RagAnimBodyMap& out, const RtDArray<RagAnimBody_t>& pairs)
{
    out.clear();
    // Repeated pairs collapse in the set, so later counts are of distinct bodies.
    for (int i = 0; i < pairs.count; ++i)
        out[pairs[i].anim].insert(pairs[i].body);
}

// Null means the animation is not in the map, while a pointer to an empty set means it is listed
// without bodies. The pointer is into the map and ends with that entry.
const std::set<RagBody*>* RagFindAnim(const RagAnimBodyMap& map, RagAnim* anim)
{
    auto it = map.find(anim);
    return it == map.end() ? nullptr : &it->second;
}

bool RagMapHas(const RagAnimBodyMap& map, RagAnim* anim, RagBody* body)
{
    const std::set<RagBody*>* s = RagFindAnim(map, anim);
    return s && s->count(body) > 0;
}

void RagMapAnims(const RagAnimBodyMap& map, RtList<RagAnim*>& out)
{
    for (const auto& entry : map)
        out.append(entry.first);
}

bool RagMapHasBodies(const RagAnimBodyMap& map)
{
    // An animation may be listed with an empty set, so a map that is not empty can still hold no
    // bodies.
    for (const auto& entry : map)
        if (!entry.second.empty())
            return true;
    return false;
}

int RagMapBodyCount(const RagAnimBodyMap& map)
{
    int n = 0;
    for (const auto& entry : map)
        n += static_cast<int>(entry.second.size());
    return n;
}

void RagMapAddAnims(const RagAnimBodyMap& map, std::set<RagAnim*>& out)
{
    for (const auto& entry : map)
        out.insert(entry.first);
}

void RagAddAnims(const RtDArray<RagAnimBody_t>& pairs, std::set<RagAnim*>& out)
{
    for (int i = 0; i < pairs.count; ++i)
        out.insert(pairs[i].anim);
}
