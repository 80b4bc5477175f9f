// The drawable form of a model material: the fixed-function material state
// compiled into a display list, or a flat colour for unlit drawing, with an
// alpha override and a diffuse tint for fading and highlighting, and the
// material's textures (owned by the process-wide texture cache).
//
// RagMaterial::current is the lit material whose list was called last, so
// that drawing code can skip applying it again. GL operations need a
// current context; everything runs on the main thread.
#ifndef RAG_MATERIAL_H
#define RAG_MATERIAL_H

#include <cstdint>

#include "animgraphics/RagModelComponent.h"
#include "base/RtArray.h"
#include "base/RtColor.h"
#include "base/RtList.h"
#include "base/RtStr.h"
#include "model/RaMaterial.h"

class RgTexture;
struct RaMDMaterial;

class RagMaterial : public Rag_ModelComponent {
public:
    enum : int64_t { Tag = 0x12E2F1 };

    RagMaterial();
    // Attributes and textures of a v1 material; the last texture read is
    // enabled. Texture alpha is not taken into the transparency here.
    explicit RagMaterial(const RaMaterial& material);
    // The values the data sets, and its textures; the last one read is
    // enabled. A texture without a file name is skipped with a warning.
    RagMaterial(const RaMDMaterial& data, int id);
    ~RagMaterial() override;
    RagMaterial(const RagMaterial&) = delete;
    RagMaterial& operator=(const RagMaterial&) = delete;

    // A copy of source under a new id and name whose ambient channels, when
    // set, are flipped to 1 below 0.5 and to 0 from 0.5 on.
    static RagMaterial* copyWithInvertedAmbient(const RagMaterial& source, int id, const RtStr& name);

    // Id 0, no attributes, no display list; releases the current-material
    // state when this material holds it.
    void clear();

    // New attributes of colour 0, 0, 0 or value 0, appended; transparency
    // is not recomputed.
    RaMatEmissionAttr* addEmissionAttr();
    RaMatAmbientAttr* addAmbientAttr();
    RaMatDiffuseAttr* addDiffuseAttr();
    RaMatSpecularAttr* addSpecularAttr();
    RaMatShininessAttr* addShininessAttr();
    RaMatAlphaAttr* addAlphaAttr();
    // The first attribute of the same kind takes the values; else a copy is
    // appended.
    void setAttr(const Ra_MatAttr& attr);
    Ra_MatAttr* findAttr(int kind) const;
    // The diffuse attribute from a packed colour (0xBBGGRR), replacing one
    // that is there; reading gives white without a diffuse attribute.
    void setDiffuseColor(uint32_t packed);
    void diffuseColor(RtFColor& out) const;
    void addAttrCopies(const RtList<Ra_MatAttr*>& list);
    void removeAllAttrs();

    bool computeTransparent() const;
    // False when nothing changed.
    bool setAlphaOverride(float alpha);
    bool clearAlphaOverride();
    bool setTint(float r, float g, float b, float weight);

    // Gets the entry's texture from the cache; a failed read leaves the
    // reader's error as a warning, adds "Could not read texture." and no
    // texture.
    void readTexture(const RaTexture& texture, bool enable);
    void addTexture(RgTexture* texture, bool enable);
    void removeTexture(RgTexture* texture);
    void removeAllTextures();
    void updateTextureAlpha();
    void setTextureFrame(int frame);

    void createGLObjects();
    void buildDisplayList();
    void createTexture();
    void releaseGLObjects();
    void apply();
    static void releaseCurrent();
    static void applyColor(uint32_t colour, uint8_t alpha);
    static void applyColorF(float r, float g, float b, float alpha);

    void toModelData(RaMDMaterial& out) const;
    void toMaterial(RaMaterial& out) const;
    int id() const { return materialId; }

    static RagMaterial* current;

    int64_t tag;
    int32_t reserved;
    int32_t materialId;
    RtStr name;
    int32_t displayList;  // 0: not built
    RtList<Ra_MatAttr*> attributes;  // owned
    uint32_t unlitColour;  // 0x00BBGGRR, drawn when not lit
    bool lit;
    float overrideAlpha;
    bool useMaterialAlpha;  // false while an alpha override is active
    RtFColor tint;
    float tintWeight;  // 0: no tint
    RtDArray<RgTexture*> textures;  // not owned
    RtDArray<bool> textureEnabled;  // at most one is true
    bool texturingOn;
    bool textureHasAlpha;
    bool transparent;  // computeTransparent, cached

private:
    void updateTransparent() { transparent = computeTransparent(); }
    // Index of the first enabled texture; -1 when none.
    int enabledIndex() const;
    void enableOnly(int index);
};

// Applies m unless it is the current material already; null: nothing.
inline void RagMakeCurrent(RagMaterial* m)
{
    if (m && m != RagMaterial::current)
        m->apply();
}

// A default material of one diffuse colour: 0 red, 1 green, any other blue.
RagMaterial* RagCreateBuiltInMaterial(int which);

#endif
