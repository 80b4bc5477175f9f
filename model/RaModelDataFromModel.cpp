// A v1 model into model data: body sections parents first, materials, slider
// groups and units, and per body a set of shared vertices with their FLEX
// and BLEND effects and a geometry section listing the elements by index.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/RtEulerAngles.h"
#include "base/RtStatus.h"
#include "model/RaBone.h"
#include "model/RaLine.h"
#include "model/RaMDVertexCollector.h"
#include "model/RaMaterial.h"
#include "model/RaModel.h"
#include "model/RaModelData.h"
#include "model/RaOwnedList.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"

bool RaCombineEqualVertices = true;

int RaMDVertexCollector::add(const RaVertex& vertex)
{
    const int known = indexOf(vertex);
    if (known >= 0 && RaCombineEqualVertices)
        return known;
    if (known < 0) {
        if (!indices_.empty()) {
            indices_.emplace(vertex, count());
        } else if (firsts_.size() < size_t(ListLimit)) {
            firsts_.emplace_back(vertex, count());
        } else {
            indices_.insert(firsts_.begin(), firsts_.end());
            firsts_.clear();
            indices_.emplace(vertex, count());
        }
    }
    vertices_.push_back(vertex);
    return count() - 1;
}

int RaMDVertexCollector::indexOf(const RtPoint& position) const
{
    if (indices_.empty()) {
        // Equal as the tree orders them.
        const Less less;
        for (const auto& f : firsts_)
            if (!less(f.first, position) && !less(position, f.first))
                return f.second;
        return -1;
    }
    auto found = indices_.find(position);
    return found == indices_.end() ? -1 : found->second;
}

namespace {

// The section names of the bodies and materials, by id: blanks become "_",
// and a name met before in id order (list order for materials) gets the
// first free "_2", "_3", ..., so that the reader never finds two sections
// of one name.
class SectionNames {
public:
    explicit SectionNames(const RaModel& model)
    {
        std::vector<std::pair<int, RtStr>> bodies;
        bodies.reserve(size_t(model.bodies.count));
        for (int i = 0; i < model.bodies.count; ++i)
            if (const RaBody* b = model.bodies[i]) {
                RtStr n = b->name().isNull() ? RtStr("") : RtStr(b->name().c_str());
                bodies.emplace_back(i, n.replaceAll(" ", "_"));
            }
        bodies_.resize(size_t(model.bodies.count));
        unique(bodies, [this](int id, const RtStr& name) {
            if (bodies_[size_t(id)].isNull())
                bodies_[size_t(id)] = name;
        });
        std::vector<std::pair<int, RtStr>> materials;
        for (RtDLListReadCursor c(model.materials); c.isValid(); c.next())
            if (const RaMaterial* m = RaListItem<RaMaterial>(c))
                materials.emplace_back(m->id, m->name);
        unique(materials, [this](int id, const RtStr& name) {
            materials_.emplace(id, name);  // the first of an id is the one found by id
            materialOrder_.push_back(name);
        });
    }

    RtStr body(int id) const
    {
        return id >= 0 && size_t(id) < bodies_.size() ? bodies_[size_t(id)] : RtStr();
    }
    // Null when no material has the id.
    RtStr material(int id) const
    {
        auto it = materials_.find(id);
        return it == materials_.end() ? RtStr() : it->second;
    }
    // The name of each material in list order.
    const std::vector<RtStr>& materialsInOrder() const { return materialOrder_; }

private:
    // Hands each (id, name) on with its name made unique, in order.
    template <class Take>
    void unique(const std::vector<std::pair<int, RtStr>>& named, Take take)
    {
        // A null name counts as the empty one.
        auto key = [](const RtStr& s) { return std::string(s.isNull() ? "" : s.c_str()); };
        std::unordered_set<std::string> all, used;
        all.reserve(named.size());
        used.reserve(named.size());
        for (const auto& n : named)
            all.insert(key(n.second));
        for (const auto& n : named) {
            RtStr name = n.second;
            if (used.count(key(name))) {
                for (int k = 2;; ++k) {
                    const RtStr candidate = name + ("_" + std::to_string(k)).c_str();
                    if (!all.count(key(candidate)) && !used.count(key(candidate))) {
                        name = candidate;
                        break;
                    }
                }
            }
            used.insert(key(name));
            take(n.first, name);
        }
    }

    std::vector<RtStr> bodies_;  // by id; null for ids without a body
    std::map<int, RtStr> materials_;
    std::vector<RtStr> materialOrder_;
};

// The shared vertices of a body, and the 1-based index of each element
// vertex in the order the geometry section lists them, so that it needs no
// second lookup.
struct Collected {
    RaMDVertexCollector collector;
    std::vector<int> indices;
};

template <class T>
void collect(const RaBodyElementList<T>& list, Collected& c)
{
    for (const T* e : list)
        if (e)
            for (int i = 0; i < e->vertices.count; ++i)
                c.indices.push_back(c.collector.add(e->vertices[i]) + 1);
}

template <class T>
size_t vertexCount(const RaBodyElementList<T>& list)
{
    size_t n = 0;
    for (const T* e : list)
        if (e)
            n += size_t(e->vertices.count);
    return n;
}

// Polygons, textured polygons, triangle meshes, textured triangle meshes,
// lines: the order in which the geometry section takes them up.
void collectBody(const RaBody& body, Collected& c)
{
    c.indices.reserve(vertexCount(body.polygons) + vertexCount(body.texturedPolygons) +
                      vertexCount(body.tMeshes) + vertexCount(body.texturedTMeshes) +
                      vertexCount(body.lines));
    collect(body.polygons, c);
    collect(body.texturedPolygons, c);
    collect(body.tMeshes, c);
    collect(body.texturedTMeshes, c);
    collect(body.lines, c);
}

// Copies the values into the array in one allocation.
template <class T>
void assign(RtArray<T>& out, const std::vector<T>& values)
{
    out.resizeStorage(int(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        new (&out.data[i]) T(values[i]);
}

struct TCoordLess {
    bool operator()(const RaTextureCoords& a, const RaTextureCoords& b) const
    {
        return a.s != b.s ? a.s < b.s : a.t < b.t;
    }
};

// One material group in the making.
struct GroupLists {
    std::vector<RaMDBone> bones;
    std::vector<int> polygons, strips, lines;
    std::vector<unsigned long> polygonStarts{0}, stripStarts{0}, lineStarts{0};
    std::vector<RaMDTVertexIndex> tPolygons, tStrips;
    std::vector<unsigned long> tPolygonStarts{0}, tStripStarts{0};
};

// A body's section name from its own name, blanks made "_".
RtStr plainName(const RaBody* b)
{
    if (!b || b->name().isNull())
        return RtStr("");
    RtStr n(b->name().c_str());
    return n.replaceAll(" ", "_");
}

class Converter {
public:
    // Without a model, names come from the bodies themselves and their
    // parent links.
    Converter(RaModelData& data, const RaModel* model) : data_(data), model_(model)
    {
        if (model)
            names_.reset(new SectionNames(*model));
    }

    bool addBody(const RaBody& body);
    bool addBodyTree(const RaBody& body);
    void addMaterials();
    void addVertices(const RaBody& body, const RaMDVertexCollector& collector);
    // The element indices come from indices when given, in the order of
    // collectBody, else from the collector's positions.
    void addGeometry(const RaBody& body, const RaMDVertexCollector* collector, const std::vector<int>* indices);
    // The unique name of the material with that id; null when none has it.
    RtStr materialName(int id) const { return names_->material(id); }
    // Once set, only bodies that got a section (and the reference body) may
    // be named by a FLEX block.
    void onlySections() { onlySections_ = true; }
    bool hasSection(int id) const { return id >= 0 && size_t(id) < sections_.size() && sections_[size_t(id)]; }

private:
    const RaBody* bodyAt(int id) const
    {
        return model_ && id >= 0 && id < model_->bodies.count ? model_->bodies[id] : nullptr;
    }
    RtStr bodyName(const RaBody& b) const { return names_ ? names_->body(b.id()) : plainName(&b); }
    RtStr bodyName(int id) const { return names_ ? names_->body(id) : RtStr(); }

    RaModelData& data_;
    const RaModel* model_;
    std::unique_ptr<SectionNames> names_;
    std::vector<char> sections_;  // by body id
    bool onlySections_ = false;
};

bool Converter::addBody(const RaBody& body)
{
    const RtStr name = bodyName(body);
    if (!RtCheckBodyName(name, &RtGlobalStatus))
        return false;
    RaMDBody* section = new RaMDBody;
    RaMDBody& b = *section;
    b.name = name;
    b.id = body.id();
    b.idUnset = false;
    const RtCoordSystem m = body.matrix();
    RtPoint t;
    m.getTranslation(t);
    b.translation[0] = t.x;
    b.translation[1] = t.y;
    b.translation[2] = t.z;
    RtRotMatrix r;
    m.getRotation(r);
    const int order[3] = {3, 2, 1};
    RtRotMatrixToEuler(b.rotation, order, r);
    b.rotationOrder.resize(3);
    for (int i = 0; i < 3; ++i)
        b.rotationOrder[i] = order[i];
    if (body.parentId() == 0)
        b.parentName = RtStr("GLOBAL");
    else
        b.parentName = names_ ? names_->body(body.parentId()) : plainName(body.parent());
    data_.adoptBody(section);
    if (size_t(body.id()) >= sections_.size())
        sections_.resize(size_t(body.id()) + 1, 0);
    sections_[size_t(body.id())] = 1;
    return true;
}

bool Converter::addBodyTree(const RaBody& root)
{
    // Depth first without recursion: a chain of bodies may be as long as the
    // model. A body is entered once, whatever its links say.
    std::vector<const RaBody*> stack{&root};
    std::unordered_set<const RaBody*> seen;
    while (!stack.empty()) {
        const RaBody* b = stack.back();
        stack.pop_back();
        if (!seen.insert(b).second)
            continue;
        if (!addBody(*b))
            return false;
        for (int i = b->numChildren() - 1; i >= 0; --i)
            if (const RaBody* c = b->child(i))
                stack.push_back(c);
    }
    return true;
}

void Converter::addMaterials()
{
    const std::vector<RtStr>& unique = names_->materialsInOrder();
    size_t k = 0;
    for (RtDLListReadCursor c(model_->materials); c.isValid(); c.next())
        if (const RaMaterial* m = RaListItem<RaMaterial>(c))
            data_.addMaterial(*m)->name = unique[k++];
}

void Converter::addVertices(const RaBody& body, const RaMDVertexCollector& collector)
{
    RaMDVertices* made = new RaMDVertices;
    RaMDVertices& set = *made;
    set.name = RaMDVerticesName(bodyName(body));
    set.coordinates.resizeStorage(collector.count());
    for (int i = 0; i < collector.count(); ++i)
        new (&set.coordinates.data[i]) RtPoint(collector[i]);

    // FLEX weights grouped by the driving body, in the order met; BLEND
    // effects one block each.
    std::map<int, std::vector<RaMDFlexVEffects::Weight>> flex;
    std::vector<RaMDBlendVEffects*> blends;
    int dropped = 0;
    for (int i = 0; i < collector.count(); ++i) {
        const RaVertex& v = collector[i];
        // With combining off a copy carries its own effects.
        const int index = i + 1;
        for (int k = 0; k < v.effects.count; ++k) {
            const Ra_VertexEffect* e = v.effects[k];
            if (!e)
                continue;
            if (e->kind == Ra_VertexEffect::Flex) {
                flex[body.parentId()].push_back({static_cast<const RaVertexFlexEffect*>(e)->weight, index});
            } else if (e->kind == Ra_VertexEffect::Flex2) {
                const RaVertexFlex2Effect* f2 = static_cast<const RaVertexFlex2Effect*>(e);
                flex[f2->bodyId].push_back({f2->weight, index});
            } else if (e->kind == Ra_VertexEffect::Blend) {
                const RaVertexBlendEffect* b = static_cast<const RaVertexBlendEffect*>(e);
                const RaMDSliderGroup* group = RaMDFindSliderGroup(data_.sliderGroups, b->sliderGroup);
                const int slider = group ? group->findSlider(b->sliderName) : -1;
                // The reader refuses a BLEND block of an unknown group or
                // slider: the effect goes, the set stays.
                if (slider < 0) {
                    ++dropped;
                    continue;
                }
                RaMDBlendVEffects* blend = new RaMDBlendVEffects;
                blend->sliderGroup = b->sliderGroup;
                blend->sliderIndex = slider;
                blend->vectors.append({b->x, b->y, b->z, index});
                blends.push_back(blend);
            }
        }
    }
    if (dropped)
        RtGlobalWarning("%d blend effects of body \"%s\" name a slider that no slider group has; they are left "
                        "out.",
                        dropped, bodyName(body).c_str());
    for (const auto& group : flex) {
        if (!bodyAt(group.first) || (onlySections_ && group.first != 0 && !hasSection(group.first)))
            continue;  // a body the data will not have
        RaMDFlexVEffects f;
        f.bodyName = bodyName(group.first);
        assign(f.weights, group.second);
        set.appendFlexEffect(f);
    }
    set.blendEffects.resizeStorage(int(blends.size()));
    for (size_t i = 0; i < blends.size(); ++i)
        set.blendEffects.data[i] = blends[i];
    data_.adoptVertices(made);
}

void Converter::addGeometry(const RaBody& body, const RaMDVertexCollector* collector,
                            const std::vector<int>* indices)
{
    RaMDGeometry* made = new RaMDGeometry;
    RaMDGeometry& g = *made;
    g.bodyName = bodyName(body);
    if (body.hasGeometry())
        g.verticesName = RaMDVerticesName(g.bodyName);

    std::vector<RaTextureCoords> coords;
    coords.reserve(vertexCount(body.texturedPolygons) + vertexCount(body.texturedTMeshes));
    std::map<RaTextureCoords, int, TCoordLess> coordIndex;
    auto addCoord = [&](const RaTextureCoords& c) {
        auto found = coordIndex.try_emplace(c, int(coords.size()) + 1);
        if (found.second)
            coords.push_back(c);
        return found.first->second;
    };
    for (const RaTexturedPolygon* p : body.texturedPolygons)
        for (int i = 0; p && i < p->textureCoords.count; ++i)
            addCoord(p->textureCoords[i]);
    for (const RaTexturedTMesh* m : body.texturedTMeshes)
        for (int i = 0; m && m->textureCoords && i < m->vertices.count; ++i)
            addCoord(m->textureCoords[i]);
    assign(g.textureCoords, coords);

    // Groups in order of first use: bones, polygons, textured polygons,
    // triangle meshes, textured triangle meshes, lines.
    std::vector<int> order;
    std::map<int, GroupLists> groups;
    std::map<int, int> missing;  // element counts of ids that name no material
    auto groupOf = [&](int materialId) -> GroupLists* {
        if (names_->material(materialId).isNull()) {
            ++missing[materialId];
            return nullptr;
        }
        auto found = groups.find(materialId);
        if (found == groups.end()) {
            order.push_back(materialId);
            found = groups.emplace(materialId, GroupLists()).first;
        }
        return &found->second;
    };
    size_t next = 0;
    auto vertexIndex = [&](const RaVertex& v) {
        if (indices)
            return next < indices->size() ? (*indices)[next++] : 0;
        return collector ? collector->indexOf(v) + 1 : 0;
    };
    auto addIndices = [&](const RtDArray<RaVertex>& vs, std::vector<int>& out, std::vector<unsigned long>& starts) {
        for (int i = 0; i < vs.count; ++i)
            out.push_back(vertexIndex(vs[i]));
        starts.push_back((unsigned long)out.size());
    };
    auto addPairs = [&](const RtDArray<RaVertex>& vs, const RaTextureCoords* tc, int tcCount,
                        std::vector<RaMDTVertexIndex>& out, std::vector<unsigned long>& starts) {
        for (int i = 0; i < vs.count; ++i)
            out.push_back({vertexIndex(vs[i]), i < tcCount ? coordIndex[tc[i]] : 0});
        starts.push_back((unsigned long)out.size());
    };

    for (const RaBone* b : body.bones)
        if (b)
            if (GroupLists* l = groupOf(b->materialId))
                l->bones.push_back({b->start, b->end});
    // An element left out still passes its collected indices.
    auto each = [&](const auto& list, auto add) {
        for (const auto* e : list)
            if (e) {
                if (GroupLists* l = groupOf(e->materialId))
                    add(*e, *l);
                else
                    next += size_t(e->vertices.count);
            }
    };
    each(body.polygons,
         [&](const RaPolygon& p, GroupLists& l) { addIndices(p.vertices, l.polygons, l.polygonStarts); });
    each(body.texturedPolygons, [&](const RaTexturedPolygon& p, GroupLists& l) {
        addPairs(p.vertices, p.textureCoords.data, p.textureCoords.count, l.tPolygons, l.tPolygonStarts);
    });
    each(body.tMeshes, [&](const RaTMesh& m, GroupLists& l) { addIndices(m.vertices, l.strips, l.stripStarts); });
    each(body.texturedTMeshes, [&](const RaTexturedTMesh& m, GroupLists& l) {
        addPairs(m.vertices, m.textureCoords, m.textureCoords ? m.vertices.count : 0, l.tStrips, l.tStripStarts);
    });
    each(body.lines, [&](const RaLine& line, GroupLists& l) { addIndices(line.vertices, l.lines, l.lineStarts); });

    for (const auto& m : missing)
        RtGlobalWarning("%d elements of body \"%s\" use the material id %d, which names no material; they are "
                        "left out.",
                        m.second, g.bodyName.c_str(), m.first);

    for (int id : order) {
        const GroupLists& l = groups[id];
        RaMDMaterialGroup* group = new RaMDMaterialGroup;
        group->material = names_->material(id);
        group->lineWidth = 1;
        assign(group->bones, l.bones);
        assign(group->polygons.indices, l.polygons);
        assign(group->polygons.starts, l.polygonStarts);
        assign(group->triangleStrips.indices, l.strips);
        assign(group->triangleStrips.starts, l.stripStarts);
        assign(group->lines.indices, l.lines);
        assign(group->lines.starts, l.lineStarts);
        assign(group->texturedPolygons.pairs, l.tPolygons);
        assign(group->texturedPolygons.starts, l.tPolygonStarts);
        assign(group->texturedTriangleStrips.pairs, l.tStrips);
        assign(group->texturedTriangleStrips.starts, l.tStripStarts);
        g.materialGroups.append(group);
    }
    data_.adoptGeometry(made);
}

void copySliderGroups(RaModelData& data, const RaModel& model)
{
    data.setSliderGroups(RtDArray<RaMDSliderGroup>());
    for (RtDLListReadCursor c(model.sliderGroups); c.isValid(); c.next())
        if (const RaMDSliderGroup* g = RaListItem<RaMDSliderGroup>(c))
            data.addSliderGroup(*g);
}

// Sets the combining flag for a conversion and back to true at its end.
class CombiningScope {
public:
    explicit CombiningScope(bool combine) { RaCombineEqualVertices = combine; }
    ~CombiningScope() { RaCombineEqualVertices = true; }
};

}  // namespace

void RaModelData::convertFromModel(const RaModel& model, bool combineEqualVertices)
{
    CombiningScope combining(combineEqualVertices);
    combineVertexNormals = model.combineVertexNormals;
    copySliderGroups(*this, model);
    lengthUnit = model.lengthUnit;
    lengthScale = model.lengthScale;
    angleUnit = model.angleUnit;
    angleScale = model.angleScale;

    Converter converter(*this, &model);
    for (int i = 1; i < model.bodies.count; ++i)
        if (const RaBody* b = model.bodies[i])
            if (b->parentId() == 0 && !converter.addBodyTree(*b))
                return;
    converter.addMaterials();

    // A body no root leads to has no section; its geometry would name a body
    // the file does not have.
    converter.onlySections();
    // In id order, as the bodies are visited below.
    std::vector<std::pair<int, Collected>> collected;
    for (int i = 0; i < model.bodies.count; ++i)
        if (const RaBody* b = model.bodies[i])
            if (b->hasGeometry() && converter.hasSection(i)) {
                collected.emplace_back(i, Collected());
                collectBody(*b, collected.back().second);
            }
    for (auto& c : collected)
        converter.addVertices(*model.bodies[c.first], c.second.collector);
    size_t next = 0;
    for (int i = 0; i < model.bodies.count; ++i) {
        const RaBody* b = model.bodies[i];
        if (!b || !(b->hasGeometry() || b->bones.count > 0) || !converter.hasSection(i))
            continue;
        while (next < collected.size() && collected[next].first < i)
            ++next;
        if (next == collected.size() || collected[next].first != i)
            converter.addGeometry(*b, nullptr, nullptr);
        else
            converter.addGeometry(*b, &collected[next].second.collector, &collected[next].second.indices);
    }
}

void RaModelData::convertBodyFromModel(const RaModel& model, int bodyId, bool combineEqualVertices)
{
    const RaBody* body = bodyId >= 0 && bodyId < model.bodies.count ? model.bodies[bodyId] : nullptr;
    if (!body)
        return;
    Converter converter(*this, &model);
    if (!converter.addBody(*body))
        return;
    RtList<RaMaterial*> used;
    model.materialsOfBody(used, bodyId);
    for (RtDLListReadCursor c(used); c.isValid(); c.next())
        if (const RaMaterial* m = RaListItem<RaMaterial>(c)) {
            const RtStr name = converter.materialName(m->id);
            if (!findMaterial(name))
                addMaterial(*m)->name = name;
        }
    used.deleteAll();  // the list's cells; the materials stay the model's
    CombiningScope combining(combineEqualVertices);
    if (body->hasGeometry()) {
        Collected c;
        collectBody(*body, c);
        converter.addVertices(*body, c.collector);
        converter.addGeometry(*body, &c.collector, &c.indices);
    } else {
        converter.addGeometry(*body, nullptr, nullptr);
    }
}

void RaModelData::addBodyFromModel(const RaBody& body)
{
    Converter(*this, nullptr).addBody(body);
}

void RaModelData::addBodyTreeFromModel(const RaBody& body)
{
    Converter(*this, nullptr).addBodyTree(body);
}

void RaModelData::addBodiesFromModel(const RaModel& model)
{
    Converter converter(*this, &model);
    for (int i = 1; i < model.bodies.count; ++i)
        if (const RaBody* b = model.bodies[i])
            if (b->parentId() == 0 && !converter.addBodyTree(*b))
                return;
}

void RaModelData::addVerticesFromModel(const RaModel& model, const RaBody& body,
                                       const RaMDVertexCollector& collector)
{
    Converter(*this, &model).addVertices(body, collector);
}

void RaModelData::addGeometryFromModel(const RaModel& model, const RaBody& body,
                                       const RaMDVertexCollector* collector)
{
    Converter(*this, &model).addGeometry(body, collector, nullptr);
}
