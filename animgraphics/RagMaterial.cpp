/*
 * Turns a material's attributes into fixed-function GL state. The constructors collect attributes
 * and fetch textures; createGLObjects compiles colours, alpha override and tint into a display
 * list and prepares the enabled texture; apply calls the list and binds that texture. The setters
 * touch members only, so a lit material shows a new colour, alpha or tint only after
 * buildDisplayList has run again. All materials share current, which names the one whose lit state
 * GL holds, and releaseCurrent switches that state off. toModelData and toMaterial write the
 * attributes and textures back out as model data.
 */
#include "animgraphics/RagMaterial.h"

#include <GL/gl.h>

#include "base/RtStatus.h"
#include "graphics/RgGl.h"
#include "graphics/RgTexture.h"
#include "graphics/RgTextureCache.h"
#include "model/RaMDMaterial.h"
#include "model/RaOwnedList.h"

RagMaterial* RagMaterial::current = nullptr;

namespace {

// These equal OpenGL's initial material colours. The display list sets all four, so a missing
// attribute never lets the previous material's colour show through.
const float kDefaultEmission[3] = {0.0f, 0.0f, 0.0f};
const float kDefaultAmbient[3] = {0.2f, 0.2f, 0.2f};
const float kDefaultDiffuse[3] = {0.8f, 0.8f, 0.8f};
const float kDefaultSpecular[3] = {0.0f, 0.0f, 0.0f};

float clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

void setColour(float out[3], const Ra_MatAttr* a)
{
    // The cast is unchecked, so callers must have tested that the kind is one of the four colours.
    const Ra_MatRGBAttr* c = static_cast<const Ra_MatRGBAttr*>(a);
    out[0] = c->red;
    out[1] = c->green;
    out[2] = c->blue;
}

void setRGB(Ra_MatRGBAttr* a, const RaMDColor& c)
{
    a->red = c.r;
    a->green = c.g;
    a->blue = c.b;
}

} // namespace

// Starts lit, without override or tint: overrideAlpha has no effect while useMaterialAlpha is
// true, and the tint colour none while its weight is 0.
RagMaterial::RagMaterial()
    : Rag_ModelComponent(MaterialKind),
      tag(Tag),
      reserved(0),
      materialId(0),
      displayList(0),
      unlitColour(0),
      lit(true),
      overrideAlpha(0.0f),
      useMaterialAlpha(true),
      tintWeight(0.0f),
      texturingOn(true),
      textureHasAlpha(false),
      transparent(false)
{
}

RagMaterial::RagMaterial(const RaMaterial& material) : RagMaterial()
{
    materialId = material.id;
    name = material.name;
    addAttrCopies(material.attributes);
    int before = textures.count;
    for (int i = 0; i < material.textures.count; ++i)
        readTexture(material.textures[i], false);
    // readTexture adds nothing for an entry it cannot read, so the count tells whether there is a
    // texture to enable. If the last of three fails, the second is enabled.
    if (textures.count > before)
        enableOnly(textures.count - 1);
    updateTextureAlpha();
}

RagMaterial::RagMaterial(const RaMDMaterial& data, int id) : RagMaterial()
{
    materialId = id;
    name = data.name;
    // Values the data leaves unset get no attribute at all, so toModelData reports them as unset
    // again and drawing falls back to the defaults.
    if (!data.emission.unset)
        setRGB(addEmissionAttr(), data.emission);
    if (!data.ambient.unset)
        setRGB(addAmbientAttr(), data.ambient);
    if (!data.diffuse.unset)
        setRGB(addDiffuseAttr(), data.diffuse);
    if (!data.specular.unset)
        setRGB(addSpecularAttr(), data.specular);
    if (!data.shininess.unset)
        addShininessAttr()->value = data.shininess.value;
    if (!data.alpha.unset) {
        addAlphaAttr()->value = data.alpha.value;
        updateTransparent();
    }
    int before = textures.count;
    for (int i = 0; i < data.textures.count; ++i) {
        const RaMDTexture& t = data.textures[i];
        if (t.name.isNull()) {
            // Nothing to look up in the cache.
            RtGlobalWarning("Could not read texture.");
            continue;
        }
        RaTexture entry;
        entry.source = RaTexture::ImageFile;
        entry.type = t.type;
        entry.unit = t.unit;
        entry.fileName = t.name;
        entry.alphaOverrideImage = t.alphaOverrideImage;
        readTexture(entry, false);
    }
    if (textures.count > before)
        enableOnly(textures.count - 1);
    updateTextureAlpha();
    // Repeated because the alpha of the enabled texture became known only just now.
    updateTransparent();
}

RagMaterial* RagMaterial::copyWithInvertedAmbient(const RagMaterial& source, int id, const RtStr& newName)
{
    RaMDMaterial data;
    // The copy goes through model data, so it carries attributes and textures but not the source's
    // tint, alpha override or unlit settings. The caller owns it.
    source.toModelData(data);
    data.name = newName;
    if (!data.ambient.unset) {
        float* channels[3] = {&data.ambient.r, &data.ambient.g, &data.ambient.b};
        // Ambient 0.2, 0.5, 0.9 becomes 1, 0, 0.
        for (float* c : channels)
            *c = *c < 0.5f ? 1.0f : 0.0f;
    }
    return new RagMaterial(data, id);
}

RagMaterial::~RagMaterial()
{
    clear();
    // Only the arrays are emptied; the textures stay with the cache.
    textures.freeAll();
    textureEnabled.freeAll();
}

void RagMaterial::clear()
{
    materialId = 0;
    removeAllAttrs();
    // Otherwise current would still point here after the destructor, and RagMakeCurrent could
    // mistake a new material at the same address for one already applied.
    if (current == this)
        releaseCurrent();
    releaseGLObjects();
}

// ---- Attributes ----

#define RAG_ADD_ATTR(Method, Class)     \
    Class* RagMaterial::Method()        \
    {                                   \
        Class* a = new Class;           \
        attributes.append(a);           \
        return a;                       \
    }
// These append without looking for an attribute of the same kind; setAttr is the one to use for
// replacing. The list owns the result, and the caller fills in the values through the returned
// pointer.
RAG_ADD_ATTR(addEmissionAttr, RaMatEmissionAttr)
RAG_ADD_ATTR(addAmbientAttr, RaMatAmbientAttr)
RAG_ADD_ATTR(addDiffuseAttr, RaMatDiffuseAttr)
RAG_ADD_ATTR(addSpecularAttr, RaMatSpecularAttr)
RAG_ADD_ATTR(addShininessAttr, RaMatShininessAttr)
RAG_ADD_ATTR(addAlphaAttr, RaMatAlphaAttr)
#undef RAG_ADD_ATTR

void RagMaterial::setAttr(const Ra_MatAttr& attr)
{
    if (Ra_MatAttr* existing = findAttr(attr.kind)) {
        // Changes the values in place, so pointers to the attribute that were handed out earlier
        // stay valid.
        existing->copyValues(attr);
        return;
    }
    // The list gets a clone of its own, which is why setDiffuseColor can pass a temporary.
    attributes.append(attr.clone());
}

void RagMaterial::setDiffuseColor(uint32_t packed)
{
    float r, g, b;
    RtUnpackColor(&r, &g, &b, static_cast<int>(packed));
    setAttr(RaMatDiffuseAttr(r, g, b));
}

void RagMaterial::diffuseColor(RtFColor& out) const
{
    const Ra_MatAttr* a = findAttr(Ra_MatAttr::Diffuse);
    if (a)
        out = *static_cast<const RaMatDiffuseAttr*>(a);
    else
        out = RtFColor(1.0f, 1.0f, 1.0f);
}

Ra_MatAttr* RagMaterial::findAttr(int kind) const
{
    for (RtDLListReadCursor c(attributes); c.isValid(); c.next()) {
        Ra_MatAttr* a = RaListItem<Ra_MatAttr>(c);
        if (a->kind == kind)
            return a;
    }
    return nullptr;
}

void RagMaterial::addAttrCopies(const RtList<Ra_MatAttr*>& list)
{
    for (RtDLListReadCursor c(list); c.isValid(); c.next())
        attributes.append(RaListItem<Ra_MatAttr>(c)->clone());
    updateTransparent();
}

void RagMaterial::removeAllAttrs()
{
    RaDeleteOwned(attributes);
    updateTransparent();
}

// ---- Transparency, alpha override and tint ----

bool RagMaterial::computeTransparent() const
{
    // The order of the tests matters: an override of 1 or more makes the material opaque even when
    // its texture or alpha attribute is see-through.
    if (!useMaterialAlpha && overrideAlpha >= 1.0f)
        return false;
    if (texturingOn && textureHasAlpha)
        return true;
    if (const RaMatAlphaAttr* alpha = dynamic_cast<const RaMatAlphaAttr*>(findAttr(Ra_MatAttr::Alpha)))
        if (alpha->value < 1.0f)
            return true;
    // Only the override is left to decide: one of 0.5 gives true here, and a material without
    // override, with alpha 1 and no texture alpha, gives false.
    return !useMaterialAlpha;
}

bool RagMaterial::setAlphaOverride(float alpha)
{
    // The stored alpha counts only while the override is active. After clearAlphaOverride, setting
    // the same value again is therefore a change.
    if (!useMaterialAlpha && overrideAlpha == alpha)
        return false;
    overrideAlpha = alpha;
    useMaterialAlpha = false;
    updateTransparent();
    return true;
}

bool RagMaterial::clearAlphaOverride()
{
    if (useMaterialAlpha)
        return false;
    useMaterialAlpha = true;
    updateTransparent();
    return true;
}

bool RagMaterial::setTint(float r, float g, float b, float weight)
{
    // With weight 0 before and after, no tint is visible, so a different colour alone is not
    // reported as a change.
    if (weight == 0.0f && tintWeight == 0.0f)
        return false;
    if (weight == tintWeight && r == tint.red && g == tint.green && b == tint.blue)
        return false;
    tint = RtFColor(r, g, b);
    tintWeight = weight;
    return true;
}

// ---- Textures ----

void RagMaterial::readTexture(const RaTexture& texture, bool enable)
{
    RgTextureKey key = texture.alphaOverrideImage.isNull()
                           ? RgTextureKey(texture.fileName)
                           : RgTextureKey(texture.fileName, texture.alphaOverrideImage);
    RgTexture* t = RgGetTexture(key, texture.type);
    // A failed read shows in the global status, so that is tested before the pointer. The error is
    // lowered to a warning, and the material goes on without this texture.
    if (RtGlobalStatus.newestIsError()) {
        RtGlobalStatus.newest()->setWarning();
        RtGlobalWarning("Could not read texture.");
        return;
    }
    if (!t)
        return;
    t->fileName = texture.fileName;
    t->alphaFileName = texture.alphaOverrideImage;
    // A texture that is already loaded keeps the unit it has.
    if (!t->isLoaded())
        t->unit = texture.unit;
    addTexture(t, enable);
}

void RagMaterial::addTexture(RgTexture* texture, bool enable)
{
    if (!texture)
        return;
    textures.append(texture);
    // Both arrays must keep the same length, as entry i of one describes entry i of the other.
    textureEnabled.append(false);
    if (!enable)
        return;
    enableOnly(textures.count - 1);
    textureHasAlpha = texture->hasAlpha();
    updateTransparent();
}

void RagMaterial::removeTexture(RgTexture* texture)
{
    int i = 0;
    while (i < textures.count && textures[i] != texture)
        ++i;
    if (i == textures.count)
        return;
    bool handOver = textures.count >= 2 && textureEnabled[i];
    // The neighbour takes over before the removal, while the indices still hold: the one before,
    // or index 1 when the first goes. With three textures and the last enabled, removing it
    // enables index 1.
    if (handOver)
        textureEnabled[i == 0 ? 1 : i - 1] = true;
    textures.remove(i, 1);
    textureEnabled.remove(i, 1);
    if (handOver)
        updateTextureAlpha();
}

void RagMaterial::removeAllTextures()
{
    textures.freeAll();
    textureEnabled.freeAll();
    textureHasAlpha = false;
    updateTransparent();
}

int RagMaterial::enabledIndex() const
{
    for (int i = 0; i < textureEnabled.count; ++i)
        if (textureEnabled[i])
            return i;
    return -1;
}

void RagMaterial::enableOnly(int index)
{
    for (int i = 0; i < textureEnabled.count; ++i)
        textureEnabled[i] = i == index;
}

void RagMaterial::updateTextureAlpha()
{
    int i = enabledIndex();
    // Sets only this flag; the cached transparent stays as it was until updateTransparent runs.
    textureHasAlpha = i >= 0 && textures[i]->hasAlpha();
}

void RagMaterial::setTextureFrame(int frame)
{
    int i = enabledIndex();
    if (i >= 0)
        textures[i]->setCurrentFrame(frame);
}

// ---- GL objects and drawing ----

void RagMaterial::createGLObjects()
{
    buildDisplayList();
    createTexture();
}

void RagMaterial::buildDisplayList()
{
    // A list is replaced rather than edited, so the old one is given back first.
    if (displayList > 0)
        RagGlDeleteList(displayList);
    displayList = RagGlGenList();
    // An unlit material keeps an empty list, since apply draws it with a flat colour and never
    // calls the list.
    if (!lit)
        return;

    float emission[3], ambient[3], diffuse[3], specular[3];
    for (int k = 0; k < 3; ++k) {
        emission[k] = kDefaultEmission[k];
        ambient[k] = kDefaultAmbient[k];
        diffuse[k] = kDefaultDiffuse[k];
        specular[k] = kDefaultSpecular[k];
    }
    float shininess = 0.0f;
    float alpha = 1.0f;
    // When a kind occurs more than once, the last one in the list wins.
    for (RtDLListReadCursor c(attributes); c.isValid(); c.next()) {
        const Ra_MatAttr* a = RaListItem<Ra_MatAttr>(c);
        switch (a->kind) {
        case Ra_MatAttr::Emission:
            setColour(emission, a);
            break;
        case Ra_MatAttr::Ambient:
            setColour(ambient, a);
            break;
        case Ra_MatAttr::Diffuse:
            setColour(diffuse, a);
            break;
        case Ra_MatAttr::Specular:
            setColour(specular, a);
            break;
        case Ra_MatAttr::Shininess:
            shininess = static_cast<const Ra_MatFAttr*>(a)->value;
            break;
        case Ra_MatAttr::Alpha:
            alpha = static_cast<const Ra_MatFAttr*>(a)->value;
            break;
        default:
            break;
        }
    }
    // Written so that a NaN ends up as 0 as well.
    if (shininess > 128.0f)
        shininess = 128.0f;
    else if (!(shininess > 0.0f))
        shininess = 0.0f;
    // The override replaces the material's alpha; the two are not multiplied.
    if (!useMaterialAlpha)
        alpha = overrideAlpha;

    const float tw = tintWeight;
    const float tintRGB[3] = {tint.red, tint.green, tint.blue};
    GLfloat e[4] = {emission[0], emission[1], emission[2], 1.0f};
    GLfloat am[4] = {ambient[0], ambient[1], ambient[2], 1.0f};
    GLfloat d[4];
    // Blends towards the tint by its weight: diffuse 0.8 with tint 1 and weight 0.25 gives 0.6 +
    // 0.25 = 0.85. Weight 0 leaves the diffuse colour, apart from the clamp.
    for (int k = 0; k < 3; ++k)
        d[k] = clamp01(diffuse[k] * (1.0f - tw) + tintRGB[k] * tw);
    // GL takes the alpha of a lit vertex from the diffuse colour alone, so the other three can
    // keep 1.
    d[3] = alpha;
    GLfloat s[4] = {specular[0], specular[1], specular[2], 1.0f};

    glNewList(GLuint(displayList), GL_COMPILE);
    // Compiled into the list, so calling it also switches lighting on; releaseCurrent is the
    // counterpart.
    glEnable(GL_LIGHTING);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, e);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, am);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, d);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, s);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
    glEndList();
}

void RagMaterial::createTexture()
{
    int i = enabledIndex();
    if (i < 0)
        return;
    RgTexture* t = textures[i];
    // At most one texture is enabled, so it goes to unit 0 whatever the model said. toModelData
    // and toMaterial report 0 from then on.
    t->unit = 0;
    if (!t->isLoaded())
        t->prepare();
}

void RagMaterial::releaseGLObjects()
{
    if (displayList > 0)
        RagGlDeleteList(displayList);
    // Marks the list as gone, so that a second call does not delete it again.
    displayList = 0;
}

void RagMaterial::apply()
{
    if (!lit) {
        // Adding 0.5 rounds to the nearest step: an override of 0.5 gives 128.
        uint8_t a = useMaterialAlpha ? 255 : uint8_t(int(255.0f * overrideAlpha + 0.5f));
        // This also gives up the current material, so lighting is off for the flat colour and the
        // next lit material is applied in full.
        applyColor(unlitColour, a);
        return;
    }
    glCallList(GLuint(displayList));
    current = this;
    // Unbinding comes first so that the previous material's texture does not stay on when this one
    // has none enabled or texturing is off.
    RgUnbindAllTextures();
    if (texturingOn) {
        int i = enabledIndex();
        if (i >= 0)
            textures[i]->bindToUnit();
    }
}

void RagMaterial::releaseCurrent()
{
    // Without a current material, lighting and texturing are taken to be off already and GL is not
    // touched.
    if (!current)
        return;
    RgUnbindAllTextures();
    current = nullptr;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
}

void RagMaterial::applyColor(uint32_t colour, uint8_t alpha)
{
    releaseCurrent();
    RgGlSetColorWithAlpha(colour, alpha);
}

void RagMaterial::applyColorF(float r, float g, float b, float alpha)
{
    uint32_t packed = uint32_t(RtPackColor(r, g, b));
    releaseCurrent();
    // Expects alpha from 0 to 1, where 1 gives 255; a larger value would lose its upper bits in
    // the cast.
    RgGlSetColorWithAlpha(packed, uint8_t(int(alpha * 255.0f + 0.5f)));
}

// ---- Conversions back to model data ----

void RagMaterial::toModelData(RaMDMaterial& out) const
{
    out.name = name;
    // Fields without a matching attribute are not written, so out should arrive with everything
    // unset.
    for (RtDLListReadCursor c(attributes); c.isValid(); c.next()) {
        const Ra_MatAttr* a = RaListItem<Ra_MatAttr>(c);
        RaMDColor* colour = nullptr;
        switch (a->kind) {
        case Ra_MatAttr::Emission:
            colour = &out.emission;
            break;
        case Ra_MatAttr::Ambient:
            colour = &out.ambient;
            break;
        case Ra_MatAttr::Diffuse:
            colour = &out.diffuse;
            break;
        case Ra_MatAttr::Specular:
            colour = &out.specular;
            break;
        case Ra_MatAttr::Shininess:
            out.shininess.value = static_cast<const Ra_MatFAttr*>(a)->value;
            out.shininess.unset = false;
            break;
        case Ra_MatAttr::Alpha:
            out.alpha.value = static_cast<const Ra_MatFAttr*>(a)->value;
            out.alpha.unset = false;
            break;
        default:
            break;
        }
        if (colour) {
            const Ra_MatRGBAttr* rgb = static_cast<const Ra_MatRGBAttr*>(a);
            colour->r = rgb->red;
            colour->g = rgb->green;
            colour->b = rgb->blue;
            // Without this, the constructor that takes model data would ignore the colour.
            colour->unset = false;
        }
    }
    // Which texture is enabled is not recorded; a material built from this data enables the last
    // one it can read.
    for (int i = 0; i < textures.count; ++i) {
        const RgTexture* t = textures[i];
        RaMDTexture entry;
        if (!t->fileName.isNull())
            entry.name = t->fileName;
        if (!t->alphaFileName.isNull())
            entry.alphaOverrideImage = t->alphaFileName;
        entry.type = t->textureType();
        entry.unit = t->unit;
        out.textures.append(entry);
    }
}

void RagMaterial::toMaterial(RaMaterial& out) const
{
    out.id = materialId;
    out.name = name;
    for (RtDLListReadCursor c(attributes); c.isValid(); c.next())
        out.addAttribute(*RaListItem<Ra_MatAttr>(c));
    for (int i = 0; i < textures.count; ++i) {
        RaTexture entry;
        entry.source = RaTexture::ImageFile;
        entry.type = textures[i]->textureType();
        entry.unit = textures[i]->unit;
        entry.fileName = textures[i]->fileName;
        out.textures.append(entry);
    }
    // The cached flag, so an active alpha override or the texture's alpha can be part of it, not
    // just the alpha attribute.
    out.transparent = transparent;
}

RagMaterial* RagCreateBuiltInMaterial(int which)
{
    // The caller owns the material and has to run createGLObjects before drawing with it, as no
    // display list exists yet.
    RagMaterial* m = new RagMaterial;
    RaMatDiffuseAttr* d = m->addDiffuseAttr();
    d->red = which == 0 ? 1.0f : 0.0f;
    d->green = which == 1 ? 1.0f : 0.0f;
    d->blue = which != 0 && which != 1 ? 1.0f : 0.0f;
    return m;
}
