// Bodies of a graphic model: the read interface every body tree walks
// (RaGenericBody), the plain node with its parent and child links
// (RaBodyObj) with record X of the v1 file, and the model's body (RaBody)
// with the lists of the elements attached to it.
#ifndef RA_BODY_H
#define RA_BODY_H

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtList.h"
#include "base/RtStr.h"

class RaBone;
class RaFlexiblePolygon;
class RaLine;
class RaMapping;
class RaPolygon;
class RaTMesh;
class RaTexturedPolygon;
class RaTexturedTMesh;
class RaVertex;

class RaGenericBody {
public:
    virtual ~RaGenericBody();

    virtual const RtStr& name() const = 0;
    virtual int parentId() const = 0;
    virtual int id() const = 0;
    virtual RaGenericBody* parent() const = 0;
    virtual int numChildren() const = 0;
    // No range check: 0 <= i < numChildren().
    virtual RaGenericBody* child(int i) const = 0;
    virtual RtCoordSystem matrix() const = 0;
    virtual float scale() const = 0;

    // Parent id, id (through RaBodyObj::setId), a copy of the name's text and
    // the matrix; the scale is not copied.
    void fillBodyObj(class RaBodyObj& out) const;
};

class RaBodyObj : public RaGenericBody {
public:
    enum : int64_t { Signature = 10005266 };

    RaBodyObj();
    // Id, parent id, name (shared), matrix and scale; no links.
    RaBodyObj(const RaBodyObj& other);
    RaBodyObj& operator=(const RaBodyObj&) = delete;
    ~RaBodyObj() override;

    const RtStr& name() const override { return name_; }
    int parentId() const override { return parentId_; }
    int id() const override { return id_; }
    RaBodyObj* parent() const override { return parent_; }
    int numChildren() const override { return children_.count; }
    RaBodyObj* child(int i) const override { return children_[i]; }
    RtCoordSystem matrix() const override { return matrix_; }
    float scale() const override { return scale_; }

    // Also the parent id of every child; the children's links stay.
    void setId(int id);
    void setParentId(int id) { parentId_ = id; }
    void setName(const RtStr& name) { name_ = name; }
    void setMatrix(const RtCoordSystem& m) { matrix_ = m; }
    void setScale(float s) { scale_ = s; }
    // The link only; the parent's children are not touched.
    void setParent(RaBodyObj* parent) { parent_ = parent; }
    // Appended last; the child's own links are not touched.
    void addChild(RaBodyObj* child);
    // Keeps the order of the others; a body that is no child changes nothing.
    void removeChild(const RaBodyObj* child);
    void clearChildren() { children_.freeAll(); }
    const RtDArray<RaBodyObj*>& children() const { return children_; }

    // Body 0 descends from nothing, every other body from body 0, no body
    // from itself; otherwise the parent links decide.
    bool isDescendantOf(const RaBodyObj* other) const;

    // The rotation (translation) elements of the two rest matrices agree
    // within 0.001 each.
    bool sameRestRotation(const RaBodyObj& other) const;
    bool sameRestTranslation(const RaBodyObj& other) const;
    // Some body below this one has a map in the mapping that drives a
    // translation or a rotation; this body's own map does not count.
    bool hasDrivenDescendant(const RaMapping& mapping) const;

    // The body of record X after its letter line, and the whole record.
    // Failures go to the process-wide status.
    void read(std::istream& in);
    void write(std::ostream& out) const;

    int64_t signature;

private:
    int id_;
    int parentId_;
    RtStr name_;
    RtCoordSystem matrix_;
    float scale_;
    RaBodyObj* parent_;             // not owned
    RtDArray<RaBodyObj*> children_;  // not owned, in the order attached
};

// Debug print: name, ids, parent name, children, matrix.
std::ostream& operator<<(std::ostream& os, const RaBodyObj& body);

// The elements of one kind attached to a body: pointers in reserved slots
// (null from count up), grown by a fixed step. The body does not own them.
template <class T>
class RaBodyElementList {
public:
    explicit RaBodyElementList(int step) : count(0), step_(step) {}
    RaBodyElementList(const RaBodyElementList&) = delete;
    RaBodyElementList& operator=(const RaBodyElementList&) = delete;

    T* operator[](int i) const { return slots.data[i]; }
    T* const* begin() const { return slots.data; }
    T* const* end() const { return slots.data + count; }
    int reserved() const { return slots.count; }

    void add(T* element)
    {
        if (count >= slots.count)
            slots.resizeFill(slots.count + step_, nullptr);
        slots[count++] = element;
    }
    // The reserve grows by the smallest multiple of the step that fits.
    void add(const std::vector<T*>& elements)
    {
        const int64_t need = int64_t(count) + int64_t(elements.size());
        if (need > slots.count) {
            const int64_t steps = (need - slots.count + step_ - 1) / step_;
            slots.resizeFill(int(slots.count + steps * step_), nullptr);
        }
        for (T* e : elements)
            slots[count++] = e;
    }
    void set(const std::vector<T*>& elements)
    {
        slots.resizeStorage(int(elements.size()));
        count = slots.count;
        for (int i = 0; i < count; ++i)
            slots[i] = elements[size_t(i)];
    }
    void clear()
    {
        slots.freeAll();
        count = 0;
    }
    // The last element takes the removed one's place.
    void removeAt(int i)
    {
        if (i < 0 || i >= count)
            return;
        slots[i] = slots[count - 1];
        slots[count - 1] = nullptr;
        --count;
        compact();
    }
    void remove(const T* element)
    {
        for (int i = 0; i < count; ++i)
            if (slots[i] == element) {
                removeAt(i);
                return;
            }
    }
    // For bulk loading: the reserve grows geometrically, so that a list of
    // any length fills in linear time. Compact afterwards.
    void addGrowing(T* element)
    {
        if (count >= slots.count)
            slots.resizeFill(slots.count < step_ ? step_ : slots.count * 2, nullptr);
        slots[count++] = element;
    }
    // Removes, keeping the order, every element of fewer than 3 vertices.
    void removeDegenerate()
    {
        int kept = 0;
        for (int i = 0; i < count; ++i)
            if (slots[i]->vertices.count >= 3)
                slots[kept++] = slots[i];
        for (int i = kept; i < count; ++i)
            slots[i] = nullptr;
        count = kept;
        compact();
    }
    void compact() { slots.resizeStorage(count); }

    RtDArray<T*> slots;
    int count;

private:
    int step_;
};

// Storage of a body; a body returns it with free.
void* RaBodyAllocate(size_t size);

class RaBody : public RaBodyObj {
public:
    RaBody();
    // The node part as the RaBodyObj copy constructor takes it; no elements.
    explicit RaBody(const RaBodyObj& node);
    RaBody(const RaBody&) = delete;
    RaBody& operator=(const RaBody&) = delete;
    ~RaBody() override;

    static void* operator new(size_t size) { return RaBodyAllocate(size); }
    static void operator delete(void* p) noexcept;

    RaBody* parent() const override { return static_cast<RaBody*>(RaBodyObj::parent()); }
    RaBody* child(int i) const override { return static_cast<RaBody*>(RaBodyObj::child(i)); }

    // RaBodyObj::setId, then the body id of every attached element (the
    // flex2 effects of the tMeshes that named the old id follow them).
    void setId(int id);
    // Any element but bones.
    bool hasGeometry() const;
    // Every reserve cut to its count.
    void compact();
    // The vertices of the polygons, textured polygons, tMeshes and textured
    // tMeshes, in that order.
    void collectVertices(std::vector<RaVertex*>& out) const;
    void collectFlex2BodyIds(RtList<int>& ids) const;
    void replaceFlex2BodyId(int oldId, int newId);
    // One ring of flex spreading: every vertex without effects next to
    // vertices with flex or flex2 effects gets their weights, summed per
    // body and divided by its number of neighbours. Neighbours are found by
    // position, on the grid of the flex tolerance last set.
    void spreadFlexEffects();

    void addPolygon(RaPolygon* p) { polygons.add(p); }
    void addPolygons(const std::vector<RaPolygon*>& v) { polygons.add(v); }
    void setPolygons(const std::vector<RaPolygon*>& v) { polygons.set(v); }
    void clearPolygons() { polygons.clear(); }
    void removePolygonAt(int i) { polygons.removeAt(i); }
    void removePolygon(const RaPolygon* p) { polygons.remove(p); }
    void removeDegeneratePolygons();

    void addFlexiblePolygon(RaFlexiblePolygon* p) { flexiblePolygons.add(p); }
    void setFlexiblePolygons(const std::vector<RaFlexiblePolygon*>& v) { flexiblePolygons.set(v); }
    void clearFlexiblePolygons() { flexiblePolygons.clear(); }

    void addTexturedPolygon(RaTexturedPolygon* p) { texturedPolygons.add(p); }
    void addTexturedPolygons(const std::vector<RaTexturedPolygon*>& v) { texturedPolygons.add(v); }
    void setTexturedPolygons(const std::vector<RaTexturedPolygon*>& v) { texturedPolygons.set(v); }
    void clearTexturedPolygons() { texturedPolygons.clear(); }
    void removeTexturedPolygonAt(int i) { texturedPolygons.removeAt(i); }
    void removeTexturedPolygon(const RaTexturedPolygon* p) { texturedPolygons.remove(p); }
    void removeDegenerateTexturedPolygons();

    void addTMesh(RaTMesh* m) { tMeshes.add(m); }
    void addTMeshes(const std::vector<RaTMesh*>& v) { tMeshes.add(v); }
    void setTMeshes(const std::vector<RaTMesh*>& v) { tMeshes.set(v); }
    void clearTMeshes() { tMeshes.clear(); }

    void addTexturedTMesh(RaTexturedTMesh* m) { texturedTMeshes.add(m); }
    void addTexturedTMeshes(const std::vector<RaTexturedTMesh*>& v) { texturedTMeshes.add(v); }
    void setTexturedTMeshes(const std::vector<RaTexturedTMesh*>& v) { texturedTMeshes.set(v); }
    void clearTexturedTMeshes() { texturedTMeshes.clear(); }

    void addLine(RaLine* l) { lines.add(l); }

    void addBone(RaBone* b) { bones.add(b); }
    void clearBones() { bones.clear(); }

    RaBodyElementList<RaPolygon> polygons;
    RaBodyElementList<RaFlexiblePolygon> flexiblePolygons;
    RaBodyElementList<RaTexturedPolygon> texturedPolygons;
    RaBodyElementList<RaTMesh> tMeshes;
    RaBodyElementList<RaTexturedTMesh> texturedTMeshes;
    RaBodyElementList<RaLine> lines;
    RaBodyElementList<RaBone> bones;
};

#endif
