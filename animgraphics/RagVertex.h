// Drawable vertices of a body: a position, a normal and the vertex effects
// that deform it (flex towards the parent, flex2 towards another body, blend
// by a slider value; morph and bulge are carried unevaluated). Conversion
// from and back to the model's vertices, the welding order under which the
// elements of a body share vertices of equal position, the bookkeeping of
// flex weights per body, and small geometric helpers.
#ifndef RAG_VERTEX_H
#define RAG_VERTEX_H

#include <cstdint>
#include <iosfwd>
#include <map>

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtPoint.h"
#include "model/RaVertex.h"

class RagSliderGroup;
class RagVertex;

// Body id -> weight, ascending ids.
typedef std::map<int, float> RagFlexWeightMap;

// Drawable effects keep the model effect's signature and kind; they are
// never read from or written to a file.
class Rag_VertexEffect : public Ra_VertexEffect {
public:
    explicit Rag_VertexEffect(int kind_) : Ra_VertexEffect(kind_) {}

    void read(std::istream&) override {}
    void write(std::ostream&) const override {}
    Ra_VertexEffect* clone() const override { return copy(); }
    virtual Rag_VertexEffect* copy() const = 0;
    // Only the flex effect moves the vertex here; the body evaluates the others.
    virtual void apply(RagVertex& vertex, const RtCoordSystem& frame) const;
};

class RagVertexMorphL1V2Effect : public Rag_VertexEffect {
public:
    RagVertexMorphL1V2Effect() : Rag_VertexEffect(Morph) {}
    Rag_VertexEffect* copy() const override { return new RagVertexMorphL1V2Effect(*this); }

    float opX = 0, opY = 0, opZ = 0;
    float vn = 0;
    float lv = 0;
    float uv = 0;
};

class RagVertexBulgeEffect : public Rag_VertexEffect {
public:
    RagVertexBulgeEffect() : Rag_VertexEffect(Bulge) {}
    Rag_VertexEffect* copy() const override { return new RagVertexBulgeEffect(*this); }

    float boX = 0, boY = 0, boZ = 0;
    float bcX = 0, bcY = 0, bcZ = 0;
    float br = 0;
    float vn = 0;
    float fv = 0;
};

class RagVertexFlexEffect : public Rag_VertexEffect {
public:
    explicit RagVertexFlexEffect(float weight_ = 0) : Rag_VertexEffect(Flex), weight(weight_) {}
    Rag_VertexEffect* copy() const override { return new RagVertexFlexEffect(*this); }
    // Blends the position towards its image under the inverse of frame.
    void apply(RagVertex& vertex, const RtCoordSystem& frame) const override;

    float weight;  // share of the vertex that follows the parent body
};

class RagVertexFlex2Effect : public Rag_VertexEffect {
public:
    explicit RagVertexFlex2Effect(float weight_ = 0, int32_t bodyId_ = 0)
        : Rag_VertexEffect(Flex2), weight(weight_), bodyId(bodyId_)
    {
    }
    Rag_VertexEffect* copy() const override { return new RagVertexFlex2Effect(*this); }

    float weight;
    int32_t bodyId;  // the body this share follows
};

class RagVertexBlendEffect : public Rag_VertexEffect {
public:
    RagVertexBlendEffect() : Rag_VertexEffect(Blend) {}
    RagVertexBlendEffect(float dx_, float dy_, float dz_) : Rag_VertexEffect(Blend), dx(dx_), dy(dy_), dz(dz_) {}
    Rag_VertexEffect* copy() const override { return new RagVertexBlendEffect(*this); }

    float dx = 0, dy = 0, dz = 0;  // offset at slider value 1
    int32_t sliderIndex = -1;  // -1: none
    RagSliderGroup* group = nullptr;  // not owned
};

class RagVertex : public RtPoint {
public:
    enum : int64_t { Signature = 1151866 };

    RagVertex();
    // The position and the model effects converted one by one; blend
    // effects find their slider in groups.
    RagVertex(const RaVertex& vertex, const RtArray<RagSliderGroup*>& groups);
    virtual ~RagVertex();
    RagVertex(const RagVertex&) = delete;
    RagVertex& operator=(const RagVertex&) = delete;

    // The vertex owns the effect from now on.
    void addEffect(Rag_VertexEffect* effect);
    // Deletes a listed effect; the last effect takes its place.
    void removeEffect(Rag_VertexEffect* effect);
    // The flex2 effects towards bodyId, and every flex effect when bodyId is
    // the parent, deleted.
    void removeBodyEffects(int bodyId, int parentId);
    void removeFlexEffects();
    bool hasEffects() const { return effects.count > 0; }
    bool hasEffect(const Rag_VertexEffect* effect) const;
    bool hasDuplicateEffects() const;
    bool isValid() const;
    float totalFlexWeight() const;
    void remapFlex2Body(int oldId, int newId);
    // Sets the position, then applies every effect with the frame matrix.
    void setPosition(const RtPoint& p, const RtCoordSystem& frame);

    // Adds this vertex's weights per body into map; returns the own body's
    // remainder, entered under ownBodyId unless it is exactly 0.
    float flexWeights(RagFlexWeightMap& map, int ownBodyId, int parentId) const;
    // The flex and flex2 effects replaced by the map's entries (the own
    // body's left out).
    void setFlexWeights(const RagFlexWeightMap& map, int ownBodyId, int parentId);
    // The weight towards fromBody moved to toBody, for a new parent.
    void moveFlexWeight(int fromBody, int toBody, int ownBodyId, int oldParentId, int newParentId);

    RtDArray<Rag_VertexEffect*> effects;  // owned, in order
    int64_t signature;
    RtPoint normal;
};

// The model form of v as owned by bodyId under parentId, for a new owner
// and parent; body ids pass through bodyIdMap when given (-1 beyond it).
// Blend effects name their group, which is added to usedGroups; one without
// a slider to name is left out. Plain conversion: bodyId = newOwnerId = -2,
// parentId = newParentId = -1, no map.
void RagExportVertex(RaVertex& out, const RagVertex& v, int bodyId, int newOwnerId, int parentId,
                     int newParentId, const RtArray<int>* bodyIdMap,
                     RtArray<RagSliderGroup*>* usedGroups);
// The same for out[i] and vertices[i].
void RagExportVertices(RtArray<RaVertex>& out, const RtArray<RagVertex*>& vertices, int bodyId,
                       int newOwnerId, int parentId, int newParentId, const RtArray<int>* bodyIdMap,
                       RtArray<RagSliderGroup*>* usedGroups);

// Orders by z, then y, then x; 0 only for equal positions.
int RagCompareVertexPositions(const RagVertex* a, const RagVertex* b);

// Unit normal of the closed loop (Newell's method); (0, 0, 0) when degenerate.
RtPoint RagPolygonNormal(RagVertex* const* vertices, int count);

// v times the 3x3 part of m; v times its transpose; p through the inverse of
// a transform whose rows are orthogonal (and may be scaled).
void RagRotateVector(RtPoint& out, const RtPoint& v, const RtCoordSystem& m);
void RagInverseRotateVector(RtPoint& out, const RtPoint& v, const RtCoordSystem& m);
void RagInverseTransformPoint(RtPoint& p, const RtCoordSystem& m);

#endif
