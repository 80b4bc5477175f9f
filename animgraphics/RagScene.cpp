/*
 * Runs the top of an animation tree as a scene: lights, shadow caches, redraw, frame stepping, the
 * scene transform and picking. Lights sit in a table that scenes point to but do not own; by
 * default all scenes share one table and one lighting model for the whole process, so a change
 * made through one scene affects the others. Transform code reaches its axes through the floor's
 * axis indices, so switching the up axis changes what the same three angles and offsets mean.
 * Coordinate conversions to and from clip space read the current GL matrices.
 */
#include "animgraphics/RagScene.h"

#include <cmath>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagModel.h"
#include "base/RtEulerAngles.h"
#include "graphics/RgGl.h"

// ---- light table ----

RagSceneLights::RagSceneLights(int slotCount)
{
    slots.resizeFill(slotCount, nullptr);
}

RagSceneLights::~RagSceneLights()
{
    // The table owns its lights, and deleting an empty slot does nothing.
    for (int i = 0; i < slots.count; ++i)
        delete slots[i];
}

RagSceneLights& RagSceneLights::processTable()
{
    static RagSceneLights table;
    return table;
}

RagLight* RagSceneLights::light(int slot) const
{
    // A slot out of range looks the same as an empty one, so callers need one null test.
    return slot >= 0 && slot < slots.count ? slots.data[slot] : nullptr;
}

void RagSceneLights::setLight(int slot, RagLight* l)
{
    // The light is not taken over here and stays the caller's.
    if (slot < 0 || slot >= slots.count)
        return;
    // Storing the light a slot already holds must not delete it. A null l empties the slot and
    // frees what was there.
    if (slots[slot] != l)
        delete slots[slot];
    slots[slot] = l;
    // Ids start at 1: the light in slot 0 has id 1.
    if (l)
        l->id = slot + 1;
}

// Uses the lowest free slot. When the table is full the result is -1 and the light still belongs
// to the caller.
int RagSceneLights::addLight(RagLight* l)
{
    for (int i = 0; i < slots.count; ++i)
        if (!slots[i]) {
            setLight(i, l);
            return i;
        }
    return -1;
}

bool RagSceneLights::isFull() const
{
    for (int i = 0; i < slots.count; ++i)
        if (!slots.data[i])
            return false;
    return true;
}

RagLight* RagSceneLights::takeLight(int slot)
{
    if (slot < 0 || slot >= slots.count)
        return nullptr;
    // Ownership passes to the caller; the slot is emptied without deleting the light.
    RagLight* l = slots[slot];
    slots[slot] = nullptr;
    return l;
}

int32_t RagWheelStep(int32_t direction, int32_t size)
{
    // Any size other than 1 or 2 steps by 10. Direction 1 makes the step negative, so direction 1
    // with size 2 gives -40.
    int32_t step = size == 1 ? 4 : size == 2 ? 40 : 10;
    return direction == 1 ? -step : step;
}

// ---- construction ----

namespace {

// The scene's own view: nothing to make current, the scene to search.
class SceneView : public RagSceneViewInterface
{
public:
    explicit SceneView(RagScene* s) : scene_(s) {}
    // Leaves the four values as the caller set them.
    void viewport(int&, int&, int&, int&) override {}
    void beginGL() override {}
    void endGL() override {}
    RagAnim* scene() override { return scene_; }

private:
    RagScene* scene_;
};

// The light table and the lighting model exist before main.
struct ProcessLighting {
    ProcessLighting()
    {
        RagSceneLights::processTable();
        RagScene::lightingModel();
    }
} processLighting;

const float Pi = 3.1415927f;
const float TwoPi = 6.2831855f;

float wrapAngle(float a)
{
    // Corrects by one turn at most, which is enough for input between -3 Pi and 3 Pi: 3.5 becomes
    // about -2.78.
    if (a > Pi)
        a -= TwoPi;
    else if (a < -Pi)
        a += TwoPi;
    return a;
}

} // namespace

RagLightingModel& RagScene::lightingModel()
{
    static RagLightingModel model;
    return model;
}

RagScene::RagScene()
    : stepDataFrames(true),
      ghostHiddenBodies(false),
      pickGhosts(false),
      shadowMode(NoShadows),
      fogEnabled(false),
      fogColor(0),
      fogDensity(0.01f),
      shadowAlpha(0.5f),
      preDrawCallback(nullptr),
      preDrawData(nullptr),
      postDrawCallback(nullptr),
      postDrawData(nullptr),
      selectionFilter(nullptr),
      selectionFilterData(nullptr),
      currentAnim_(nullptr),
      currentBody_(nullptr),
      lastPickTime(0),
      lights(&RagSceneLights::processTable())
{
    axes.hidden = true;
    name = "Scene";
    RagLightingModel& lm = lightingModel();
    // An empty attribute list marks the first scene of the process. Later scenes leave the shared
    // model as it is and do not put back a default light that was removed.
    if (lm.attributes.length() == 0) {
        lm.id = 1;
        lm.on = true;
        lm.addAttribute(RaLightAmbientAttr(0.2f, 0.2f, 0.2f));
        lm.addAttribute(RaLightLocalViewerAttr(0));
        lm.addAttribute(RaLightAttenuationAttr(1, 0, 0));
        ensureDefaultLight();
    }
}

// The light table is not deleted, since other scenes may be using it.
RagScene::~RagScene()
{
    dropSelection();
    selection.freeAll();
}

// ---- lights ----

void RagScene::setLights(RagSceneLights* table)
{
    // The table must not be null and must outlive its use by the scene. The previous table is not
    // freed.
    lights = table;
    ensureDefaultLight();
}

void RagScene::ensureDefaultLight()
{
    // Only slot 0 counts; lights in other slots do not stop the default from being added.
    if (!lights->light(0))
        addDefaultLight();
}

int32_t RagScene::addDefaultLight()
{
    // Checked before the light is created, because addLight would not take it over from here when
    // the table is full.
    if (lights->isFull())
        return -1;
    RagLight* l = new RagLight;
    l->on = true;
    l->fixedToView = true;
    l->addAttribute(RaLightAmbientAttr(0, 0, 0));
    l->addAttribute(RaLightDiffuseAttr(1, 1, 1));
    l->addAttribute(RaLightSpecularAttr(1, 1, 1));
    // The last component 0 makes this a directional light in OpenGL, shining along -z from the
    // viewer's side.
    l->addAttribute(RaLightPosAttr(0, 0, 1, 0));
    l->addAttribute(RaLightSpotDirectionAttr(0, 0, -1));
    // In OpenGL a cutoff of 180 means light in all directions, not a spotlight.
    l->addAttribute(RaLightSpotLightAttr(0, 180));
    l->addAttribute(RaLightAttenuationAttr(1, 0, 0));
    return lights->addLight(l);
}

RagLight* RagScene::light(int32_t slot) const
{
    return lights->light(slot);
}

void RagScene::removeLight(int32_t slot)
{
    // An empty or invalid slot yields null, and deleting null does nothing.
    delete lights->takeLight(slot);
}

void RagScene::setLightCastsShadows(int32_t slot, bool on)
{
    if (RagLight* l = lights->light(slot))
        l->setCastsShadows(on);
}

void RagScene::setLightShowsVolumes(int32_t slot, bool on)
{
    if (RagLight* l = lights->light(slot))
        l->setShowsShadowVolumes(on);
}

void RagScene::applyLights(bool fixedToView, bool skipShadowCasters)
{
    lightingModel().apply();
    // With shadows off, shadow casters are applied like any other light, even if the caller asked
    // to skip them.
    bool skip = skipShadowCasters && shadowMode != NoShadows;
    for (int i = 0; i < lights->size(); ++i) {
        RagLight* l = lights->light(i);
        // One call handles one of the two groups, so lighting a scene with both kinds takes two
        // calls.
        if (!l || l->fixedToView != fixedToView || (skip && l->castsShadows()))
            continue;
        l->apply(i);
    }
}

// ---- GL objects ----

void RagScene::createGLObjects()
{
    RgTexEnvMode::setModulate();
    RagAnim::createGLObjects(true);
}

void RagScene::releaseGLObjects()
{
    RagMaterial::releaseCurrent();
    RagAnim::releaseGLObjects(true);
}

void RagScene::createGLObjectsOnly()
{
    RagAnim::createGLObjects(true);
}

void RagScene::releaseGLObjectsOnly()
{
    RagMaterial::releaseCurrent();
    RagAnim::releaseGLObjects(true);
}

// ---- shadows ----

void RagScene::setShadowMode(int32_t mode)
{
    bool wasOn = shadowMode != NoShadows;
    shadowMode = mode;
    bool on = mode != NoShadows;
    // Changing from one shadow mode to another keeps the caches; they are built or released only
    // when shadows as a whole go on or off.
    if (on != wasOn)
        buildShadowData(on);
}

void RagScene::buildShadowData(bool build)
{
    RtList<RagAnim*> anims;
    descendantAnims(anims);
    for (RtDLListNode* n = anims.firstNode(); n; n = n->next) {
        // A list node holds the address of the stored pointer, hence the extra dereference.
        RagModel* m = (*static_cast<RagAnim**>(n->data))->model();
        if (!m)
            continue;
        for (int i = 0; i < m->bodies.count; ++i) {
            RagBody* b = m->bodies[i];
            if (!b)
                continue;
            if (build)
                b->buildShadowCache();
            else
                b->releaseShadowCache();
        }
    }
    anims.deleteAll();
}

// ---- redraw ----

int64_t RagScene::renderView(RgGLConfig* config, RagSceneOverlayCallback overlay, void* overlayData)
{
    if (preDrawCallback)
        preDrawCallback(this, preDrawData, overlay, overlayData);
    // Names start afresh for every redraw, after the pre-draw callback and before anything is
    // drawn by the toolkit.
    RagGLPicker::instance().resetNames(RagGLPicker::DefaultNameCount);
    toolkitDraw(config, overlay, overlayData);
    RagMaterial::releaseCurrent();
    // The result is the post-draw callback's own, or 0 without one. It runs once the current
    // material has been released.
    return postDrawCallback ? postDrawCallback(this, postDrawData) : 0;
}

// ---- frames ----

int32_t RagScene::previousFrameFrom(int32_t f)
{
    if (!hasFramesInTree())
        return -1;
    if (!stepDataFrames)
        return frame() - 1;
    // At or before the first data frame there is no previous one. With data at 3 and 7, f 7 gives
    // 3 and f 3 gives -1.
    return firstFrameInTree() < f ? prevDataFrameInTree(f) : -1;
}

int32_t RagScene::nextFrameFrom(int32_t f)
{
    if (!hasFramesInTree())
        return -1;
    if (!stepDataFrames)
        return frame() + 1;
    // The last frame of the tree has no next one, so stepping does not wrap round to the start.
    return f < lastFrameInTree() ? stepDataFramesInTree(f, 1) : -1;
}

void RagScene::stepBackward()
{
    int32_t f = previousFrame();
    // At either end of the data the scene stays on its current frame.
    if (f != -1)
        setFrame(f);
}

void RagScene::stepForward()
{
    int32_t f = nextFrame();
    if (f != -1)
        setFrame(f);
}

void RagScene::setFrameOfDescendant(RagAnim* descendant, int32_t f)
{
    setFrame(frameFromDescendant(descendant, f));
}

bool RagScene::frameOutOfRangeInPath(RagAnim* ancestor, RagAnim* descendant, int32_t f) const
{
    // Takes f up one level at a time, into each parent's numbering. Frames are 1-based, so 0 or
    // less lies before the start: frame 2 in a child with offset -5 becomes -3 in its parent. The
    // upper end is not checked, and an ancestor that is not on the path lets the climb run to the
    // root.
    for (RagAnim* a = descendant; a && a != ancestor; a = a->parent) {
        if (!a->parent)
            break;
        f = a->parent->frameFromDescendant(a, f);
        if (f <= 0)
            return true;
    }
    return false;
}

// ---- scene transform and up axis ----

void RagScene::sceneEulerAngles(float& a, float& up, float& b) const
{
    // The floor's axis indices count from 0, while the Euler functions expect axes from 1.
    // planeAxisA is the middle axis, which the second solution below depends on.
    const int order[3] = {floor.planeAxisB + 1, floor.planeAxisA + 1, floor.upAxis + 1};
    RtRotMatrix r;
    coordSystem.getRotation(r);
    float angles[3];
    RtRotMatrixToEuler(angles, order, r);
    float first[3] = {angles[floor.planeAxisA], angles[floor.upAxis], wrapAngle(angles[floor.planeAxisB])};
    // The same rotation written with other angles: Pi minus the middle angle, and half a turn
    // added to the other two.
    float other[3] = {Pi - first[0], first[1] + Pi, wrapAngle(first[2] + Pi)};
    // Takes the solution with less turn about planeAxisB. Angles (0.2, 0.5, 3.0) become about
    // (2.94, 3.64, -0.14); the up angle is not wrapped and may exceed Pi.
    const float* pick = std::fabs(first[2]) > std::fabs(other[2]) ? other : first;
    a = pick[0];
    up = pick[1];
    b = pick[2];
}

void RagScene::setSceneEulerAngles(float a, float up, float b)
{
    // Must be the same order as in sceneEulerAngles, or reading the angles and writing them back
    // would change the rotation.
    const int order[3] = {floor.planeAxisB + 1, floor.planeAxisA + 1, floor.upAxis + 1};
    float angles[3];
    angles[floor.planeAxisA] = a;
    angles[floor.upAxis] = up;
    angles[floor.planeAxisB] = b;
    RtRotMatrix r;
    RtEulerToRotMatrix(r, angles, order);
    coordSystem.setRotation(r);
}

void RagScene::sceneTranslation(float& a, float& up, float& b) const
{
    // Elements 12 to 14 of the matrix hold the translation, indexed here by axis.
    a = coordSystem.m[12 + floor.planeAxisA];
    up = coordSystem.m[12 + floor.upAxis];
    b = coordSystem.m[12 + floor.planeAxisB];
}

void RagScene::setSceneTranslation(float a, float up, float b)
{
    coordSystem.m[12 + floor.planeAxisA] = a;
    coordSystem.m[12 + floor.upAxis] = up;
    coordSystem.m[12 + floor.planeAxisB] = b;
}

// Brings p to the centre of the view along planeAxisA and the up axis. The planeAxisB part stays
// 0, so the distance along that axis is kept.
void RagScene::recenterOn(const RtPoint& p)
{
    RtPoint q;
    // The shift is added after the existing transform, so p has to be taken through that transform
    // first.
    RtTransformPoint(q, p, coordSystem);
    const float c[3] = {q.x, q.y, q.z};
    float t[3] = {0, 0, 0};
    t[floor.planeAxisA] = -c[floor.planeAxisA];
    t[floor.upAxis] = -c[floor.upAxis];
    coordSystem.postTranslate(t[0], t[1], t[2]);
}

void RagScene::setZUp()
{
    float a, up, b, ta, tup, tb;
    // Angles and translation are read under the old axis choice, before floor changes it, and
    // written back under the new one. Read any later, they would come from the wrong axes.
    sceneEulerAngles(a, up, b);
    sceneTranslation(ta, tup, tb);
    floor.setZUp();
    setSceneEulerAngles(a, up, b);
    setSceneTranslation(ta, tup, tb);
    for (int i = 0; i < lights->size(); ++i)
        if (RagLight* l = lights->light(i))
            if (RaLightPosAttr* pos = l->positionAttr())
                pos->set(1, 0, 0, 0);
}

void RagScene::setYUp()
{
    float a, up, b, ta, tup, tb;
    // The same order as in setZUp: read, switch the floor, write back. The lights then point along
    // z instead of x.
    sceneEulerAngles(a, up, b);
    sceneTranslation(ta, tup, tb);
    floor.setYUp();
    setSceneEulerAngles(a, up, b);
    setSceneTranslation(ta, tup, tb);
    for (int i = 0; i < lights->size(); ++i)
        if (RagLight* l = lights->light(i))
            if (RaLightPosAttr* pos = l->positionAttr())
                pos->set(0, 0, 1, 0);
}

void RagScene::sceneToClipMatrix(RtCoordSystem& out) const
{
    float mv[16], pr[16];
    // Uses whatever matrices GL holds at this moment, so the view's context must be current with
    // its matrices loaded.
    RgGlGetModelViewMatrix(mv);
    RgGlGetProjectionMatrix(pr);
    RtCoordSystem t;
    // Points are multiplied from the left, so the scene transform comes first, then the model view
    // matrix and last the projection.
    RtMultiplyCoordSystem(t, coordSystem, RtCoordSystem(mv));
    RtMultiplyCoordSystem(out, t, RtCoordSystem(pr));
}

void RagScene::clipToSceneMatrix(RtCoordSystem& out) const
{
    RtCoordSystem m;
    sceneToClipMatrix(m);
    // A projection is not a rigid motion, so the full inverse is needed here.
    out.setInverse(m);
}

void RagScene::unprojectNdc(RtPoint& nearPoint, RtPoint& farPoint, float x, float y) const
{
    RtCoordSystem inv;
    clipToSceneMatrix(inv);
    // In normalized device coordinates z is -1 on the near plane and 1 on the far plane; x and y
    // run from -1 to 1 across the view.
    const float n[4] = {x, y, -1, 1}, f[4] = {x, y, 1, 1};
    float a[4], b[4];
    RtTransformVec4(a, n, inv);
    RtTransformVec4(b, f, inv);
    // The inverse projection leaves a w other than 1, so dividing by it is what gives a real
    // point.
    nearPoint = RtPoint(a[0] / a[3], a[1] / a[3], a[2] / a[3]);
    farPoint = RtPoint(b[0] / b[3], b[1] / b[3], b[2] / b[3]);
}

void RagScene::matrixToRoot(RtCoordSystem& out, RagAnim* anim) const
{
    // A null anim skips the loop in the other overload and gives the identity, so its -1 frame is
    // not used.
    matrixToRoot(out, anim, anim ? anim->frame() : -1);
}

void RagScene::matrixToRoot(RtCoordSystem& out, RagAnim* anim, int32_t f) const
{
    out = RtCoordSystem();
    // Stops at the animation without a parent, whose own placement is not included.
    for (RagAnim* a = anim; a && a->parent; a = a->parent) {
        RtCoordSystem p;
        a->placement(p, f, nullptr);
        RtMultiplyCoordSystem(out, out, p);
        // Each placement is asked for in that animation's own numbering, so f moves along with the
        // climb: frame 5 in a child with offset 10 is frame 15 in its parent.
        f += a->frameOffset;
    }
}

void RagScene::bodyPointInScene(RagAnim* root, RtPoint& out, RagAnim* anim, RagBody* body, bool& ok) const
{
    RtPoint p;
    anim->currentBodyOrigin(p, body, ok);
    // On failure out is left as it was, so callers must look at ok first.
    if (!ok)
        return;
    RtCoordSystem m;
    root->matrixFromDescendant(m, anim);
    RtTransformPoint(out, p, m);
}

// ---- tree ----

void RagScene::showAxes(bool show)
{
    axes.hidden = !show;
    for (RagAnim* c : children)
        c->showAllBodyAxes(show);
}

void RagScene::showAllChildBodies()
{
    for (RagAnim* c : children)
        c->showAllBodies(true);
}

void RagScene::pick(RtDArray<RagPickAnimBody>& hits, bool withGhosts, float x1, float y1, float x2, float y2)
{
    // The view lives only for this call and makes no GL context current, so the caller must have
    // done that.
    SceneView view(this);
    pickInView(hits, withGhosts, &view, x1, y1, x2, y2);
}

void RagScene::pickSelectInOwnView(int32_t mode, float x, float y)
{
    // Works like pick, with a temporary view of this scene, but hands the point and mode to
    // pickSelect.
    SceneView view(this);
    pickSelect(mode, &view, x, y);
}
