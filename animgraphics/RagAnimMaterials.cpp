// Materials of an animation beyond its model's: override materials, the
// alpha pushed onto all of them, and the bone colours.
#include "animgraphics/RagAnim.h"

#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "model/RaMaterial.h"

// Rows are red, green and blue from 0 to 255. makeBoneColors turns each row into one material and
// hasBoneColors expects the same count of eight, so the row count and both loops have to change
// together.
const uint8_t RagAnim::BoneColorTable[8][3] = {
    {0, 66, 159},  {86, 108, 127}, {172, 190, 74}, {206, 121, 73},
    {112, 71, 190}, {143, 114, 160}, {79, 230, 250}, {74, 178, 98},
};

namespace {

RtFColor unpacked(uint32_t packed)
{
    float r, g, b;
    RtUnpackColor(&r, &g, &b, static_cast<int>(packed));
    return RtFColor(r, g, b);
}

} // namespace

// ---- bone colour parameters ----

void RagAnim::BoneColorParams::MaterialDefiner::define(RagMaterial* m)
{
    m->createGLObjects();
}

void RagAnim::BoneColorParams::MaterialDefiner::undefine(RagMaterial* m)
{
    m->releaseGLObjects();
}

RagAnim::BoneColorParams::BoneColorParams()
    : useBoneColors(false), useSingleMaterial(false), packedColor(0xFFFFFF)
{
    singleMaterial.addDiffuseAttr();
}

RagAnim::BoneColorParams::~BoneColorParams()
{
    for (int i = 0; i < boneMaterials.count; ++i)
        delete boneMaterials[i];
    boneMaterials.freeAll();
}

void RagAnim::BoneColorParams::makeBoneColors()
{
    // Materials already in the slots belong to their earlier maker.
    boneMaterials.resizeFill(8, nullptr);
    for (int i = 0; i < 8; ++i) {
        // The colour is written straight through the pointer addDiffuseAttr returns, scaled to the
        // range 0 to 1: the row 0, 66, 159 becomes about 0, 0.26, 0.62.
        RagMaterial* m = new RagMaterial;
        *static_cast<RtFColor*>(m->addDiffuseAttr()) =
            RtFColor(BoneColorTable[i][0] / 255.0f, BoneColorTable[i][1] / 255.0f, BoneColorTable[i][2] / 255.0f);
        boneMaterials[i] = m;
    }
}

bool RagAnim::BoneColorParams::hasBoneColors() const
{
    if (boneMaterials.count != 8)
        return false;
    for (int i = 0; i < 8; ++i)
        if (!boneMaterials[i])
            return false;
    return true;
}

// Bone colours take precedence over the single material. With useBoneColors on but the set of
// eight incomplete, this returns null and so does boneMaterial.
RtDArray<RagMaterial*>* RagAnim::BoneColorParams::boneColorTable()
{
    return useBoneColors && hasBoneColors() ? &boneMaterials : nullptr;
}

RagMaterial* RagAnim::BoneColorParams::boneMaterial()
{
    return !useBoneColors && useSingleMaterial ? &singleMaterial : nullptr;
}

// Empty slots are skipped, while the single material is visited whatever useSingleMaterial says,
// so that switch has no say in which GL objects exist.
void RagAnim::BoneColorParams::forEachMaterial(MaterialDefiner& definer, bool define)
{
    for (int i = 0; i < boneMaterials.count; ++i) {
        if (!boneMaterials[i])
            continue;
        if (define)
            definer.define(boneMaterials[i]);
        else
            definer.undefine(boneMaterials[i]);
    }
    if (define)
        definer.define(&singleMaterial);
    else
        definer.undefine(&singleMaterial);
}

// The packed value is kept beside the material's colour because applyStyleTint unpacks it again as
// the tint for the bone materials.
void RagAnim::BoneColorParams::setPackedColor(uint32_t colour)
{
    packedColor = colour;
    singleMaterial.setDiffuseColor(colour);
}

bool RagAnim::BoneColorParams::setAlphaOverride(float alpha)
{
    bool anyBone = false;
    for (int i = 0; i < boneMaterials.count; ++i)
        if (boneMaterials[i] && boneMaterials[i]->setAlphaOverride(alpha))
            anyBone = true;
    // Called even when a bone material already changed: the call itself sets the alpha, so no
    // early return may come before it.
    if (singleMaterial.setAlphaOverride(alpha))
        return true;
    return anyBone;
}

bool RagAnim::BoneColorParams::setTint(const RtFColor& colour, float weight)
{
    bool changed = false;
    for (int i = 0; i < boneMaterials.count; ++i) {
        RagMaterial* m = boneMaterials[i];
        if (!m)
            continue;
        // A material without a display list counts as changed even if its tint stays the same, so
        // the result also reports materials still to be defined.
        if (m->setTint(colour.red, colour.green, colour.blue, weight) || m->displayList == 0)
            changed = true;
    }
    return changed;
}

bool RagAnim::BoneColorParams::clearTint()
{
    return setTint(RtFColor(0.0f, 0.0f, 0.0f), 0.0f);
}

bool RagAnim::BoneColorParams::applyStyleTint(const RagAnimDrawStyle& style)
{
    // The first source that applies gives the tint: the packed colour in single-material mode,
    // then the diffuse colour of the style's override material. With neither, the tint is cleared.
    // The style's value is the weight in both cases.
    if (useSingleMaterial)
        return setTint(unpacked(packedColor), style.styleValue);
    if (style.material)
    {
        RtFColor c;
        style.material->diffuseColor(c);
        return setTint(c, style.styleValue);
    }
    return clearTint();
}

// ---- GL objects ----

void RagAnim::createGLObjects(bool recursive)
{
    if (model_)
        model_->createGLObjects();
    createOverrideMaterialGLObjects();
    for (int i = 0; i < bodyData.count; ++i) {
        RagMaterial* m = bodyData[i]->style.material;
        // Materials that already have a display list are left alone here; the bone materials below
        // are defined without that test.
        if (m && m->displayList == 0)
            m->createGLObjects();
    }
    BoneColorParams::MaterialDefiner definer;
    boneColors->forEachMaterial(definer, true);
    if (recursive)
        for (RagAnim* c : children)
            c->createGLObjects(true);
}

void RagAnim::releaseGLObjects(bool recursive)
{
    if (model_)
        model_->releaseGLObjects();
    if (drawStyle.material)
        drawStyle.material->releaseGLObjects();
    for (int i = 0; i < bodyData.count; ++i)
        if (bodyData[i]->style.material)
            bodyData[i]->style.material->releaseGLObjects();
    BoneColorParams::MaterialDefiner definer;
    boneColors->forEachMaterial(definer, false);
    if (recursive)
        for (RagAnim* c : children)
            c->releaseGLObjects(true);
}

void RagAnim::createOverrideMaterialGLObjects()
{
    if (drawStyle.material && drawStyle.material->displayList == 0)
        drawStyle.material->createGLObjects();
}

// ---- alpha ----

bool RagAnim::setMaterialsAlpha(bool flag, bool recursive, float alpha)
{
    // Every material is set even after one has changed; the result only tells whether any did.
    // animAlpha_ isn't touched, so restoreMaterialsAlpha can later undo a temporary alpha.
    bool changed = false;
    if (model_ && model_->setAlphaOverride(alpha))
        changed = true;
    if (drawStyle.material && drawStyle.material->setAlphaOverride(alpha))
        changed = true;
    for (int i = 0; i < bodyData.count; ++i) {
        RagMaterial* m = bodyData[i]->style.material;
        if (m && m->setAlphaOverride(alpha))
            changed = true;
    }
    if (boneColors->setAlphaOverride(alpha))
        changed = true;
    if (recursive)
        for (RagAnim* c : children)
            if (c->setMaterialsAlpha(flag, true, alpha))
                changed = true;
    return changed;
}

bool RagAnim::clearMaterialsAlpha(bool flag, bool recursive)
{
    bool changed = false;
    if (model_ && model_->clearAlphaOverride())
        changed = true;
    if (drawStyle.material && drawStyle.material->clearAlphaOverride())
        changed = true;
    for (int i = 0; i < bodyData.count; ++i) {
        RagMaterial* m = bodyData[i]->style.material;
        if (m && m->clearAlphaOverride())
            changed = true;
    }
    // -1 marks an animation without an alpha of its own; restoreMaterialsAlpha tests for exactly
    // this value.
    animAlpha_ = -1.0f;
    if (recursive)
        for (RagAnim* c : children)
            if (c->clearMaterialsAlpha(flag, true))
                changed = true;
    return changed;
}

void RagAnim::restoreMaterialsAlpha(bool flag, bool recursive)
{
    // Both calls are made without recursion. The children go through this method instead, so each
    // gets back its own stored alpha and not its parent's.
    if (animAlpha_ != -1.0f)
        setMaterialsAlpha(flag, false, animAlpha_);
    else
        clearMaterialsAlpha(flag, false);
    if (recursive)
        for (RagAnim* c : children)
            c->restoreMaterialsAlpha(flag, true);
}

void RagAnim::setAnimAlpha(float alpha, bool recursive)
{
    animAlpha_ = alpha;
    if (recursive)
        for (RagAnim* c : children)
            c->setAnimAlpha(alpha, true);
}

bool RagAnim::setAnimAlphaAndMaterials(bool flag, bool recursive, float alpha)
{
    setAnimAlpha(alpha, recursive);
    return setMaterialsAlpha(flag, recursive, alpha);
}

// A null alpha means clear. The inner calls aren't recursive, so each model is rebuilt only when
// materials of its own animation changed; the children's results are added after that test.
bool RagAnim::alphaRoutine(bool flag, bool recursive, const float* alpha)
{
    bool changed = alpha ? setAnimAlphaAndMaterials(flag, false, *alpha) : clearMaterialsAlpha(flag, false);
    // Transparency decides which elements go to the transparent pass.
    if (changed && model_)
        model_->rebuildAll();
    if (recursive)
        for (RagAnim* c : children)
            if (c->alphaRoutine(flag, true, alpha))
                changed = true;
    return changed;
}

bool RagAnim::setAlpha(bool flag, bool recursive, float alpha)
{
    return alphaRoutine(flag, recursive, &alpha);
}

bool RagAnim::clearAlpha(bool flag, bool recursive)
{
    return alphaRoutine(flag, recursive, nullptr);
}

// Answers from the model and the style's material; the body and bone materials aren't asked. The
// style's material counts as overridden when it doesn't use its own alpha.
bool RagAnim::hasAlphaOverride(bool recursive) const
{
    if (model_ && model_->hasAlphaOverride())
        return true;
    if (drawStyle.material && !drawStyle.material->useMaterialAlpha)
        return true;
    if (recursive)
        for (RagAnim* c : children)
            if (c->hasAlphaOverride(true))
                return true;
    return false;
}

// ---- bone colours ----

void RagAnim::makeBoneColorsOnce()
{
    // Keeps makeBoneColors, which puts new pointers into all eight slots, from running over a
    // complete set.
    if (boneColors->hasBoneColors())
        return;
    boneColors->makeBoneColors();
    boneColorsMade = true;
}

void RagAnim::setUseBoneColors(bool value)
{
    if (boneColors)
        boneColors->useBoneColors = value;
}

void RagAnim::setBonePackedColor(uint32_t colour)
{
    boneColors->setPackedColor(colour);
    boneColorsMade = boneColors->applyStyleTint(drawStyle);
    // The flag ends true whatever the tint reported, since that result covers only the bone
    // materials and not the single material just recoloured.
    boneColorsMade = true;
}

void RagAnim::setUseSingleBoneMaterial(bool value)
{
    boneColors->useSingleMaterial = value;
    boneColors->applyStyleTint(drawStyle);
    boneColorsMade = true;
}

// The flag is overwritten, not accumulated: a tint that changes nothing sets it back to false.
void RagAnim::applyBoneTint()
{
    boneColorsMade = boneColors->applyStyleTint(drawStyle);
}

void RagAnim::setBoneTint(const RtFColor& colour, float weight)
{
    boneColorsMade = boneColors->setTint(colour, weight);
}

void RagAnim::clearBoneTint()
{
    boneColorsMade = boneColors->clearTint();
}

bool RagAnim::boneColorsHaveGLObjects() const
{
    for (int i = 0; i < boneColors->boneMaterials.count; ++i)
        if (boneColors->boneMaterials[i] && boneColors->boneMaterials[i]->displayList != 0)
            return true;
    return false;
}

void RagAnim::defineBoneMaterials()
{
    BoneColorParams::MaterialDefiner definer;
    boneColors->forEachMaterial(definer, true);
}

void RagAnim::undefineBoneMaterials()
{
    BoneColorParams::MaterialDefiner definer;
    boneColors->forEachMaterial(definer, false);
}

// ---- override materials ----

void RagAnim::setOverrideMaterial(RagMaterial* material, bool recursive)
{
    RagMaterial* before = drawStyle.material;
    drawStyle.material = material;
    if (model_) {
        // The model is cleared only if an override was set before. The tint has to follow the
        // assignment of drawStyle.material because it reads that material's colour.
        if (before)
            model_->clearOverrideMaterials();
        boneColorsMade = boneColors->applyStyleTint(drawStyle);
    }
    if (recursive)
        for (RagAnim* c : children)
            c->setOverrideMaterial(material, true);
}

// Compares by pointer and drops the references held by the body data, the draw style and the
// model's bodies, so none of these points to the material once the caller deletes it. Nothing is
// deleted here.
void RagAnim::forgetMaterial(RagMaterial* material, bool recursive)
{
    for (int i = 0; i < bodyData.count; ++i)
        if (bodyData[i]->style.material == material)
            bodyData[i]->style.material = nullptr;
    if (drawStyle.material == material)
        drawStyle.material = nullptr;
    if (model_)
        for (int id = 0; id < model_->bodies.count; ++id) {
            RagBody* b = model_->bodies[id];
            if (b && b->overrideMaterial == material)
                b->clearOverrideMaterial(false);
        }
    if (recursive)
        for (RagAnim* c : children)
            c->forgetMaterial(material, true);
}
