// Drawing an animation: the render pass over the model's bodies and the
// attached drawables, the per-body hooks that the body drawing calls, the
// bodies' degrees of freedom at the current frame, and the tree walks of
// the scene's hidden, transparent and see-through passes.
#include "animgraphics/RagAnim.h"

#include "animgraphics/RagBody.h"
#include "animgraphics/RagBodyDrawContext.h"
#include "animgraphics/RagGLPicker.h"
#include "animgraphics/RagModel.h"
#include "graphics/RgGl.h"
#include "graphics/RgTexture.h"
#include "model/RaBodyPose.h"
#include "model/RaFrame.h"
#include "model/RaMapping.h"
#include "model/RaMotion.h"

namespace {

// Draws one animation and walks its tree for the passes that need an order of their own. The entry
// points may set up materials or the frame and then call render, which poses the bodies, sets the
// GL state and runs model_->drawBodies with a context. That context's static hooks lead back here
// for body settings and drawables. updateBodyMatrices writes posedGlobal, which the walks read to
// place children hung on bodies, so the bodies must be posed before such children are drawn. Where
// pushMatrix is false the changed matrix is left for the caller to restore.
bool picking()
{
    return RagGLPicker::instance().isPicking();
}

// Hidden drawables are skipped, and so are drawables that do not take
// part in picking while a pick runs.
bool drawnNow(const RagDrawable* d)
{
    return d && !d->hidden && (!picking() || d->isPickable());
}

// Each element with its own matrix push except the last, whose caller
// restores the matrix.
void drawList(const RtList<RagDrawable*>& list, bool pushLast)
{
    for (RtDLListNode* n = list.firstNode(); n; n = n->next) {
        if (n->deleted)
            continue;
        RagDrawable* d = *static_cast<RagDrawable**>(n->data);
        bool last = n == list.lastNode();
        if (drawnNow(d))
            d->draw(last ? pushLast : true);
    }
}

void drawListPushed(const RtList<RagDrawable*>& list)
{
    for (RtDLListNode* n = list.firstNode(); n; n = n->next) {
        if (n->deleted)
            continue;
        RagDrawable* d = *static_cast<RagDrawable**>(n->data);
        if (drawnNow(d))
            d->draw(true);
    }
}

bool anyVisible(const RtList<RagDrawable*>& list)
{
    // Looks at the hidden flag alone: what can be picked plays no part here, unlike in drawnNow.
    for (RtDLListNode* n = list.firstNode(); n; n = n->next)
        if (!n->deleted && !(*static_cast<RagDrawable**>(n->data))->hidden)
            return true;
    return false;
}

} // namespace

// ---- entry points ----

void RagAnim::draw(bool pushMatrix)
{
    createOverrideMaterialGLObjects();
    render(&coordSystem, pushMatrix, false, false);
}

void RagAnim::drawAtFrame(bool pushMatrix, int frame)
{
    // renderAtFrame does the same without this step. In both, the new frame stays current after
    // the pass.
    createOverrideMaterialGLObjects();
    *currentFrame = frame;
    render(&coordSystem, pushMatrix, false, false);
}

void RagAnim::drawAt(const RtCoordSystem* matrix, bool pushMatrix)
{
    createOverrideMaterialGLObjects();
    render(matrix, pushMatrix, false, false);
}

void RagAnim::renderAtFrame(bool pushMatrix, int frame)
{
    *currentFrame = frame;
    render(&coordSystem, pushMatrix, false, false);
}

void RagAnim::renderWithoutDrawables(const RtCoordSystem* matrix, bool pushMatrix)
{
    // The flag keeps render from drawing the animation's drawables and the bodies' drawables too.
    // It is put back only if it was on, so an animation that had it off stays that way.
    if (drawChildren) {
        drawChildren = false;
        render(matrix, pushMatrix, false, false);
        drawChildren = true;
    } else {
        render(matrix, pushMatrix, false, false);
    }
}

void RagAnim::renderHiddenBodies(const RtCoordSystem* matrix, bool pushMatrix)
{
    // Both flags are set: the transparent one keeps the attached drawables out, the hidden one
    // lets render past the tests for transparent elements and for all bodies hidden.
    if (hiddenBodyCount() > 0)
        render(matrix, pushMatrix, true, true);
}

// ---- the render pass ----

void RagAnim::render(const RtCoordSystem* matrix, bool pushMatrix, bool transparentPass, bool hiddenPass)
{
    RagGLPicker& picker = RagGLPicker::instance();
    // These returns stand before the first push, so the picker and the matrix stack need no
    // undoing.
    if (picker.isPicking() && !pickable)
        return;
    if (transparentPass && !hiddenPass && (!model_ || !model_->hasTransparentElements()))
        return;
    if (boneColorsMade) {
        defineBoneMaterials();
        boneColorsMade = false;
    }
    picker.pushAnim(this);
    if (pushMatrix)
        RgGlPushMatrix();
    if (matrix)
        RgGlMultMatrix(matrix->m);

    bool drawModel = true;
    // With all bodies hidden the model is skipped, except for selected bodies, which show their
    // box, and for children hung on bodies, which need the posed matrices.
    if (allBodiesHidden && !hiddenPass && !hasSelectedBodies()) {
        bool childOnBody = false;
        for (RagAnim* c : children)
            if (c->parentBody)
                childOnBody = true;
        drawModel = childOnBody;
    }
    // Frames count from 1. An active motion with no data at the current frame hides the model,
    // while the attached drawables further down are still drawn.
    if (drawModel && hasActiveMotion() && (*currentFrame < 1 || !frameData()))
        drawModel = false;
    if (drawModel && !model_)
        drawModel = false;

    if (drawModel) {
        const RaFrame* frame = mapping_ && hasActiveMotion() ? frameData() : nullptr;
        bool childOnBody = false;
        for (RagAnim* c : children)
            if (c->parentBody)
                childOnBody = true;
        RagBody* root = model_->body(0);
        // The bodies are posed ahead for what depends on posedGlobal, such as children hung on a
        // body and see-through drawables.
        if (root && (hasVisibleSeeThrough(true) || childOnBody ||
                     (drawStyle.displayMode != RagAnimDrawStyle::BoxMode && showGeometry)))
            updateBodyMatrices(root, frame);

        applySliderGroups(frame);
        if (frame) {
            // Texture sequences follow their system variable.
            for (RtDLListNode* n = mapping_->materialTextureIndexMaps.firstNode(); n; n = n->next) {
                if (n->deleted)
                    continue;
                const RaMaterialTextureIndexMap& pair = *static_cast<RaMaterialTextureIndexMap*>(n->data);
                RagMaterial* m = model_->material(pair.materialId);
                // System variables are numbered from 1 to the frame's count; a number outside that
                // range changes no texture.
                if (!m || pair.sysVar > frame->count || pair.sysVar < 1)
                    continue;
                int t = -1;
                for (int i = 0; i < m->textureEnabled.count && i < m->textures.count && t < 0; ++i)
                    if (m->textureEnabled[i] && m->textures[i])
                        t = i;
                if (t < 0 || m->textures[t]->frames.count == 0)
                    continue;
                int images = m->textures[t]->frames.count;
                float v = frame->sysVar(pair.sysVar);
                // The variable counts images from 1 and the index from 0. With 4 images, 2.7
                // becomes 2 and gives index 1, 9 gives 3, and 0.5 becomes 0 and is lifted from -1
                // to 0. Zero and negative values stay at 0.
                int index = 0;
                if (v > 0.0f) {
                    // Values beyond the int range end at the last image.
                    int whole = v >= static_cast<float>(images) ? images : static_cast<int>(v);
                    index = (whole < images ? whole : images) - 1;
                    if (index < 0)
                        index = 0;
                }
                m->setTextureFrame(index);
            }
        }

        RagBodyDrawContext context;
        context.preDraw = &RagAnim::preDrawBody;
        // The hooks are static, so the animation travels as an integer and is cast back in them.
        // The context lives for this pass alone.
        context.preDrawData = reinterpret_cast<int64_t>(this);
        context.postDraw = &RagAnim::postDrawBody;
        context.postDrawData = reinterpret_cast<int64_t>(this);
        context.transparentPass = transparentPass;
        context.recomputeNormals = drawStyle.refreshVertices;
        context.axesOnSeeThrough = showHiddenAxes;
        context.seeThroughPass = hiddenPass;
        context.faceMaterials = boneColors->boneColorTable();
        context.boneMaterial = boneColors->boneMaterial();

        // Kept in a member so that drawBodyDrawables can set the same culling again. The hidden
        // pass culls whatever the style says.
        cullingApplied = hiddenPass ? true : drawStyle.backFaceCulling;
        RgGlSetBackFaceCulling(cullingApplied);
        RgGlSetFlatShading(flatShading);
        RgGlSetTwoSidedLighting(twoSidedLighting);
        // Batching is for the plain opaque pass. The batch is made on first use and kept for later
        // ones; begin and end must enclose drawBodies.
        if (!transparentPass && !hiddenPass && !picker.isPicking() && RagBody::vertexArraysEnabled &&
            RagBodyBatch::enabled) {
            if (!bodyBatch_)
                bodyBatch_ = new RagBodyBatch;
            context.batch = bodyBatch_;
            bodyBatch_->begin();
        }
        model_->drawBodies(context);
        if (context.batch)
            context.batch->end();
    }

    if (drawChildren && !transparentPass) {
        picker.pushAnim(nullptr);
        // The last drawable may leave its matrix behind: the pop below removes it, or the caller
        // restores it if pushMatrix is false.
        drawList(drawables, false);
        picker.popAnim();
    }
    if (pushMatrix)
        RgGlPopMatrix();
    picker.popAnim();
}

// ---- per-body hooks ----

bool RagAnim::preDrawBody(RagBody* body, RagBodyDrawContext* context, RtCoordSystem* dofMatrix, int64_t data)
{
    return reinterpret_cast<RagAnim*>(data)->beginBodyDraw(body, context, dofMatrix);
}

void RagAnim::postDrawBody(RagBody* body, RagBodyDrawContext* context, bool hasChildren, int64_t data)
{
    reinterpret_cast<RagAnim*>(data)->drawBodyDrawables(body, context, hasChildren);
}

bool RagAnim::beginBodyDraw(RagBody* body, RagBodyDrawContext* context, RtCoordSystem* dofMatrix)
{
    const RagAnimBodyData_t* e = bodyEntry(body->id());
    int mode = drawStyle.displayMode;
    bool wireframe = drawStyle.wireframe;
    bool deform = drawStyle.deform;
    std::optional<uint32_t> flat = drawStyle.flatColor;
    RagMaterial* material = drawStyle.material;
    if (e) {
        // Mode and flags count only with their override switched on, whereas a body's flat colour
        // or material applies as soon as it is set.
        if (e->style.modeOverride)
            mode = e->style.displayMode;
        if (e->style.flagsOverride) {
            wireframe = e->style.wireframe;
            deform = e->style.deform;
        }
        if (e->style.flatColor)
            flat = e->style.flatColor;
        if (e->style.material)
            material = e->style.material;
    }

    if (e && !picking() && e->selected) {
        body->drawBoundingBox = true;
        body->boxColor = e->current ? CurrentColor : SelectedColor;
    }
    if (!deform)
        body->noDeform = true;
    body->axesSizePercent = axesSize;
    if (e && e->hidden)
        body->seeThrough = true;
    if (e && e->showAxes)
        body->axesMode = axesStyle ? 2 : 1;

    if (body->id() != 0) {
        if (mode == RagAnimDrawStyle::FacetedMode)
            body->flatShading = true;
        else if (mode == RagAnimDrawStyle::BoxMode)
            body->boxProxy = true;
        if (wireframe)
            body->wireframe = true;
        // Same order as in restoreBodyColoring: a flat colour beats a material, and with neither
        // the body's own materials return.
        if (flat) {
            body->useFlatColor(bodyFlatColor(*flat));
        } else if (material) {
            bool force;
            overrideFlags(force);
            body->setOverrideMaterial(material, force, context->seeThroughPass);
        } else {
            body->useMaterials();
            body->clearOverrideMaterial(context->seeThroughPass);
        }
        if (showGeometry)
            body->drawElements = true;
        if (showBones)
            body->drawBones = true;
        if (drawStyle.bonesSeeThrough)
            body->bonesOnlyWhenPicking = true;
    }

    // True tells the body drawing that dofMatrix was filled and is already multiplied onto the GL
    // matrix; on false neither has happened.
    if (mapping_ && hasActiveMotion() && bodyDofMatrix(dofMatrix, body, frameData())) {
        RgGlMultMatrix(dofMatrix->m);
        return true;
    }
    return false;
}

void RagAnim::drawBodyDrawables(RagBody* body, RagBodyDrawContext* context, bool hasChildren)
{
    if (!drawChildren || context->transparentPass || context->seeThroughPass)
        return;
    RagAnimBodyData_t* e = bodyEntry(body->id());
    if (!e)
        return;
    const RtList<RagDrawable*>& list = e->bodyDrawables;
    // The bodies taken so far go first: a drawable may draw over them.
    if (context->batch && list.firstNode())
        context->batch->flush();
    for (RtDLListNode* n = list.firstNode(); n; n = n->next) {
        if (n->deleted)
            continue;
        RagDrawable* d = *static_cast<RagDrawable**>(n->data);
        bool last = n == list.lastNode();
        // The last drawable may change the matrix unless child bodies still have to be drawn under
        // it.
        if (drawnNow(d))
            d->draw(last ? hasChildren : true);
        // A child animation may have changed these.
        RgGlSetBackFaceCulling(cullingApplied);
        RgGlSetFlatShading(flatShading);
        RgGlSetTwoSidedLighting(twoSidedLighting);
    }
}

// ---- body matrices ----

bool RagAnim::bodyDofMatrix(RtCoordSystem* out, RagBody* body, const RaFrame* frame) const
{
    if (!mapping_ || !hasActiveMotion() || !frame)
        return false;
    int id = body->id();
    // bodyMaps is indexed by body id, so the range is tested before the entry is read. On false,
    // out is untouched.
    if (id < 0 || id >= bodyMaps.count || !bodyMaps[id].map)
        return false;
    RaBodyMotionMatrix(*out, *frame, bodyMaps[id]);
    return true;
}

void RagAnim::updateBodyMatrices(RagBody* body, const RaFrame* frame)
{
    RtCoordSystem d;
    // A body that nothing drives gets the default matrix, which adds no motion; its posed matrix
    // still follows its parent.
    if (!frame || !bodyDofMatrix(&d, body, frame))
        d = RtCoordSystem();
    // Parents are posed before their children, whose global matrices build on them.
    body->computePosedGlobal(d);
    for (int i = 0; i < body->children.count; ++i)
        updateBodyMatrices(body->children[i], frame);
}

// ---- tree walks ----

void RagAnim::drawHiddenBodies(bool pushMatrix)
{
    // Drawn with its own push, so the matrix is back where it was before coordSystem is applied
    // again for the children.
    renderHiddenBodies(&coordSystem, true);
    if (pushMatrix)
        RgGlPushMatrix();
    RgGlMultMatrix(coordSystem.m);
    int n = static_cast<int>(children.size());
    for (int i = 0; i < n; ++i) {
        RagAnim* c = children[i];
        if (c->hidden)
            continue;
        if (c->parentBody) {
            RgGlPushMatrix();
            RgGlMultMatrix(c->parentBody->posedGlobal.m);
            c->drawHiddenBodies(false);
            RgGlPopMatrix();
        } else {
            // The last child needs no push, since no sibling follows: of three children the first
            // two are pushed and the third is not.
            c->drawHiddenBodies(i + 1 < n);
        }
    }
    if (pushMatrix)
        RgGlPopMatrix();
}

// A child hung on a body draws under that body's posed matrix; the others
// keep the matrix for the siblings after them.
void RagAnim::drawShownChildren(void (RagAnim::*walk)(const RtCoordSystem*, bool))
{
    int n = static_cast<int>(children.size());
    // walk is a member pointer, so both tree walks share this loop; each child is drawn with its
    // own coordSystem.
    for (int i = 0; i < n; ++i) {
        RagAnim* c = children[i];
        if (c->hidden)
            continue;
        if (c->parentBody) {
            RgGlPushMatrix();
            RgGlMultMatrix(c->parentBody->posedGlobal.m);
            (c->*walk)(&c->coordSystem, false);
            RgGlPopMatrix();
        } else {
            (c->*walk)(&c->coordSystem, i + 1 < n);
        }
    }
}

void RagAnim::drawTreeWithoutDrawables(const RtCoordSystem* matrix, bool pushMatrix)
{
    // Pushed regardless of pushMatrix, since the same matrix is multiplied on again below for the
    // children.
    renderWithoutDrawables(matrix, true);
    if (pushMatrix)
        RgGlPushMatrix();
    if (matrix)
        RgGlMultMatrix(matrix->m);
    drawShownChildren(&RagAnim::drawTreeWithoutDrawables);
    if (pushMatrix)
        RgGlPopMatrix();
}

bool RagAnim::hasTransparencyInTree() const
{
    if (model_ && model_->hasTransparentElements())
        return true;
    if (!transparentDrawables.isEmpty())
        return true;
    for (RagAnim* c : children)
        if (c->hasTransparencyInTree())
            return true;
    return false;
}

void RagAnim::drawTransparentTree(const RtCoordSystem* matrix, bool pushMatrix)
{
    if (!hasTransparencyInTree())
        return;
    render(&coordSystem, true, true, false);
    if (pushMatrix)
        RgGlPushMatrix();
    if (matrix)
        RgGlMultMatrix(matrix->m);
    // All are pushed, the last included, because the children drawn next need the matrix
    // unchanged.
    drawListPushed(transparentDrawables);
    drawShownChildren(&RagAnim::drawTransparentTree);
    if (pushMatrix)
        RgGlPopMatrix();
}

bool RagAnim::hasVisibleSeeThrough(bool recursive) const
{
    if (anyVisible(seeThroughDrawables))
        return true;
    // See-through bones with a model are enough here; whether bones are shown at all is tested
    // later, in drawSeeThroughAt.
    if (drawStyle.bonesSeeThrough && model_)
        return true;
    for (int i = 0; i < bodyData.count; ++i)
        if (anyVisible(bodyData[i]->bodySeeThroughDrawables))
            return true;
    if (recursive)
        for (RagAnim* c : children)
            if (c->hasVisibleSeeThrough(true))
                return true;
    return false;
}

void RagAnim::drawSeeThroughAt(const RtCoordSystem* matrix, bool pushMatrix)
{
    if (!hasVisibleSeeThrough(true))
        return;
    if (pushMatrix)
        RgGlPushMatrix();
    if (matrix)
        RgGlMultMatrix(matrix->m);
    // Children hung on a body wait for the loop over the bodies below, which draws them under
    // their body's matrix.
    for (RagAnim* c : children)
        if (!c->hidden && !c->parentBody)
            c->drawSeeThrough(true);
    drawListPushed(seeThroughDrawables);

    const RaFrame* frame = frameData();
    // An active motion without data at the frame leaves out the bodies and all that hangs on them.
    // Otherwise the bodies are posed anew, since posedGlobal is read in the loop.
    if (model_ && (frame || !hasActiveMotion()) && model_->body(0)) {
        updateBodyMatrices(model_->body(0), frame);
        bool allBones = drawStyle.bonesSeeThrough && showBones;
        for (int i = 0; i < bodyData.count; ++i) {
            RagAnimBodyData_t* e = bodyData[i];
            if (!allBones && e->childAnims.isEmpty() && e->bodySeeThroughDrawables.isEmpty())
                continue;
            RagBody* b = model_->body(e->bodyId);
            if (!b)
                continue;
            RgGlPushMatrix();
            RgGlMultMatrix(b->posedGlobal.m);
            for (RtDLListNode* n = e->childAnims.firstNode(); n; n = n->next)
                if (!n->deleted)
                    (*static_cast<RagAnim**>(n->data))->drawSeeThrough(true);
            drawListPushed(e->bodySeeThroughDrawables);
            if (allBones && !e->hidden) {
                // With bone colours on, the table supplies the colours if there are any, and
                // material is null. Otherwise the table is null and the material is the single
                // one, if in use, or the animation's own, which may be null too.
                RtDArray<RagMaterial*>* table =
                    boneColors->useBoneColors && boneColors->hasBoneColors() ? &boneColors->boneMaterials : nullptr;
                RagMaterial* material = boneColors->useBoneColors ? nullptr
                                        : boneColors->useSingleMaterial ? &boneColors->singleMaterial
                                                                        : drawStyle.material;
                // Bones have no box or faceted form of their own.
                b->drawBoneElements(table, drawStyle.wireframe, material);
            }
            RgGlPopMatrix();
        }
    }
    if (pushMatrix)
        RgGlPopMatrix();
}
