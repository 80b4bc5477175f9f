// Vertices of the v1 model elements and their effects (morph, bulge, flex,
// flex2, blend), with the vertex entry of the element records.
#ifndef RA_VERTEX_H
#define RA_VERTEX_H

#include <cstdint>
#include <istream>
#include <ostream>

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtList.h"
#include "base/RtPoint.h"
#include "base/RtStr.h"
#include "model/RaTexture.h"

class RaRecordWriter;

class Ra_VertexEffect {
public:
    enum : int64_t { Signature = 8525588 };
    // Kinds; their type ids in the records differ (see RaVertex::write).
    enum { Morph = 0, Bulge = 1, Flex = 2, Flex2 = 3, Blend = 4 };

    explicit Ra_VertexEffect(int kind_) : signature(Signature), kind(kind_) {}
    Ra_VertexEffect(const Ra_VertexEffect& other) : signature(Signature), kind(other.kind) {}
    Ra_VertexEffect& operator=(const Ra_VertexEffect& other)
    {
        kind = other.kind;
        return *this;
    }
    virtual ~Ra_VertexEffect();

    // The effect's data in a vertex entry; failures go to the process-wide
    // status.
    virtual void read(std::istream& in) = 0;
    virtual void write(std::ostream& out) const = 0;
    // A new copy, owned by the caller.
    virtual Ra_VertexEffect* clone() const = 0;
    // write into a record's text; by default through the stream itself.
    virtual void writeTo(RaRecordWriter& out) const;

    int64_t signature;
    int kind;
};

class RaVertexMorphL1V2Effect : public Ra_VertexEffect {
public:
    RaVertexMorphL1V2Effect() : Ra_VertexEffect(Morph) {}
    void read(std::istream& in) override;
    void write(std::ostream& out) const override;
    Ra_VertexEffect* clone() const override { return new RaVertexMorphL1V2Effect(*this); }
    void writeTo(RaRecordWriter& out) const override;

    float opX = 0, opY = 0, opZ = 0;
    int vn = 0;
    float lv = 0;
    float uv = 0;
};

class RaVertexBulgeEffect : public Ra_VertexEffect {
public:
    RaVertexBulgeEffect() : Ra_VertexEffect(Bulge) {}
    void read(std::istream& in) override;
    void write(std::ostream& out) const override;
    Ra_VertexEffect* clone() const override { return new RaVertexBulgeEffect(*this); }
    void writeTo(RaRecordWriter& out) const override;

    float boX = 0, boY = 0, boZ = 0;
    float bcX = 0, bcY = 0, bcZ = 0;
    float br = 0;
    int vn = 0;
    float fv = 0;
};

class RaVertexFlexEffect : public Ra_VertexEffect {
public:
    explicit RaVertexFlexEffect(float weight_ = 0) : Ra_VertexEffect(Flex), weight(weight_) {}
    void read(std::istream& in) override;
    void write(std::ostream& out) const override;
    Ra_VertexEffect* clone() const override { return new RaVertexFlexEffect(*this); }
    void writeTo(RaRecordWriter& out) const override;

    float weight;
};

class RaVertexFlex2Effect : public Ra_VertexEffect {
public:
    explicit RaVertexFlex2Effect(float weight_ = 0, int bodyId_ = 0)
        : Ra_VertexEffect(Flex2), weight(weight_), bodyId(bodyId_)
    {
    }
    void read(std::istream& in) override;
    void write(std::ostream& out) const override;
    Ra_VertexEffect* clone() const override { return new RaVertexFlex2Effect(*this); }
    void writeTo(RaRecordWriter& out) const override;

    float weight;
    int bodyId;  // the body that drives the effect
};

// Driven by a slider; comes only from v2 data and has no v1 form, so its
// read and write do nothing.
class RaVertexBlendEffect : public Ra_VertexEffect {
public:
    RaVertexBlendEffect() : Ra_VertexEffect(Blend) {}
    RaVertexBlendEffect(float x_, float y_, float z_, const RtStr& group, const RtStr& slider)
        : Ra_VertexEffect(Blend), x(x_), y(y_), z(z_), sliderGroup(group), sliderName(slider)
    {
    }
    void read(std::istream&) override {}
    void write(std::ostream&) const override {}
    Ra_VertexEffect* clone() const override { return new RaVertexBlendEffect(*this); }
    void writeTo(RaRecordWriter&) const override {}

    float x = 0, y = 0, z = 0;  // the blend vector
    RtStr sliderGroup;
    RtStr sliderName;
};

// Owns the effects it points to; copies clone them.
class RaVertexEffects : public RtDArray<Ra_VertexEffect*> {
public:
    RaVertexEffects() {}
    RaVertexEffects(const RaVertexEffects& other);
    RaVertexEffects& operator=(const RaVertexEffects& other);
    ~RaVertexEffects() override;

    // Deletes every effect and empties the array.
    void clear();
    // Exchanges the contents with another array without copying effects.
    void swap(RaVertexEffects& other);
};

class RaVertex : public RtPoint {
public:
    RaVertex() {}
    explicit RaVertex(const RtPoint& p) : RtPoint(p) {}
    RaVertex(const RaVertex& other) : RtPoint(other), effects(other.effects) {}
    RaVertex& operator=(const RaVertex& other);
    virtual ~RaVertex();

    void setPoint(const RtPoint& p) { RtPoint::operator=(p); }

    // The vertex takes ownership.
    void addEffect(Ra_VertexEffect* effect);
    // With a flex effect already there, its weight grows by the new one's
    // and false is returned (the caller keeps and deletes the new effect);
    // otherwise the effect is appended and owned.
    bool addFlexEffect(Ra_VertexEffect* flex);
    // The same with the first flex2 effect of the same body.
    bool addFlex2Effect(Ra_VertexEffect* flex2);
    // The last effect takes the removed one's place; the caller owns the
    // removed effect.
    void removeEffect(const Ra_VertexEffect* effect);
    // A flex effect of the weight when the other body is the parent, else a
    // flex2 effect of the weight towards the other body; appended, owned.
    void addFlexWeight(int otherBodyId, int parentId, float weight);

    void replaceFlex2BodyId(int oldId, int newId);
    // Deletes the flex2 effects of that body; the order of the remaining
    // effects can change (as removeEffect leaves it).
    void removeFlex2EffectsTo(int bodyId);
    // Appends each flex2 body id the list does not hold yet.
    void collectFlex2BodyIds(RtList<int>& ids) const;
    // Scales the flex2 weights down to a sum of 1 when they add up to more.
    void normalizeFlex2Weights();
    bool hasDistinctFlex2Bodies() const;

    // (x, y, z, 1) times m, without the division by w.
    void transform(const RtCoordSystem& m);
    // Position (0, 0, 0), every effect deleted.
    void clear();

    // The vertex entry of an element record. mergedCount, when given, counts
    // the flex and flex2 entries merged into an existing effect. Failures go
    // to the process-wide status.
    void read(std::istream& in, int* mergedCount = nullptr);
    void write(std::ostream& out) const;
    void writeTo(RaRecordWriter& out) const;

    RaVertexEffects effects;
};

// Removes each vertex equal in position to the one before it, then the last
// one when it equals the first; texture coordinates, when given, lose the
// pairs of the removed vertices. True when anything was removed.
bool RaRemoveDuplicateVertices(RtArray<RaVertex>& vertices, RtArray<RaTextureCoords>* textureCoords);

// In every vertex, the flex2 effects that name oldId name newId instead.
void RaReplaceFlex2BodyId(RtArray<RaVertex>& vertices, int oldId, int newId);

// Vertex i exchanges position and effects with vertex n - 1 - i.
void RaReverseVertexOrder(RtArray<RaVertex>& vertices);

// Unit normal of the positions (Newell's method); (0, 0, 0) when degenerate.
RtPoint RaVertexArrayNormal(const RtArray<RaVertex>& vertices);

#endif
