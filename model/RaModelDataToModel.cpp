// Model data into the v1 model: bodies, materials, slider groups, and the
// elements of every geometry section with the effects of their vertex sets.
#include <map>
#include <set>
#include <vector>

#include "base/RtStatus.h"
#include "model/RaBone.h"
#include "model/RaLine.h"
#include "model/RaMaterial.h"
#include "model/RaModel.h"
#include "model/RaModelData.h"
#include "model/RaOwnedList.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"

// Builds a v1 model from parsed model data. The structure step copies settings, gives materials
// and bodies their ids and adds them to the model; the geometry step then looks both up by name
// there, so it runs second, and only if the newest status is no error. A GeometryConverter keeps
// the name maps for the whole run, plus the vertex set, section and effects of the geometry in
// hand, which its methods share. Failures go onto RtGlobalStatus, and what was added before one
// stays in the model, so a caller has to test the status.
RaMaterial::RaMaterial(const RaMDMaterial& m) : RaMaterial()
{
    name = m.name;
    if (!m.emission.unset)
        addAttribute(RaMatEmissionAttr(m.emission.r, m.emission.g, m.emission.b));
    if (!m.ambient.unset)
        addAttribute(RaMatAmbientAttr(m.ambient.r, m.ambient.g, m.ambient.b));
    if (!m.diffuse.unset)
        addAttribute(RaMatDiffuseAttr(m.diffuse.r, m.diffuse.g, m.diffuse.b));
    if (!m.specular.unset)
        addAttribute(RaMatSpecularAttr(m.specular.r, m.specular.g, m.specular.b));
    if (!m.shininess.unset)
        addAttribute(RaMatShininessAttr(m.shininess.value));
    if (!m.alpha.unset)
        addAttribute(RaMatAlphaAttr(m.alpha.value));
    // An alpha of 0.5 makes the material transparent. An alpha of exactly 1.0 is stored as an
    // attribute but leaves it opaque, as does an unset one.
    transparent = !m.alpha.unset && m.alpha.value < 1.0f;
    // Sized before the loop, which fills the slots through references into the array.
    textures.resize(m.textures.count);
    for (int i = 0; i < m.textures.count; ++i) {
        RaTexture& t = textures[i];
        t.source = RaTexture::ImageFile;
        t.type = m.textures[i].type;
        t.unit = -1;
        t.fileName = m.textures[i].name;
        t.alphaOverrideImage = m.textures[i].alphaOverrideImage;
    }
}

// Compares in v1 form: the stored materials and the wanted one all go through the RaMaterial
// constructor above, so unset values and textures are treated alike on both sides. Gives a default
// RtStr when nothing matches.
RtStr RaModelData::matchingMaterialName(const RaMDMaterial& material, bool compareTextures) const
{
    RtList<RaMaterial*> converted;
    for (int i = 0; i < materials.count; ++i)
        if (materials[i])
            converted.append(new RaMaterial(*materials[i]));
    const RaMaterial wanted(material);
    const RaMaterial* found = RaFindMatchingMaterial(converted, wanted, compareTextures);
    // The name is taken by value here because found points at one of the converted materials,
    // which the next statement deletes.
    const RtStr name = found ? found->name : RtStr();
    RaDeleteOwned(converted);
    return name;
}

void RaModelData::convertToModel(RaModel& model) const
{
    convertStructureToModel(model);
    if (!RtGlobalStatus.newestIsError())
        convertGeometryToModel(model);
}

// Bodies are converted only when the newest status is no error after the materials. The same test
// in convertToModel then keeps the geometry from running on half a structure.
void RaModelData::convertStructureToModel(RaModel& model) const
{
    model.combineVertexNormals = combineVertexNormals;
    model.setSliderGroups(sliderGroups);
    // The units come along, so that a model saved in this form and read
    // back keeps them.
    model.lengthUnit = lengthUnit;
    model.lengthScale = lengthScale;
    model.angleUnit = angleUnit;
    model.angleScale = angleScale;
    convertMaterialsToModel(model);
    if (!RtGlobalStatus.newestIsError())
        convertBodiesToModel(model);
}

void RaModelData::convertMaterialsToModel(RaModel& model) const
{
    // The smallest free id each time, as unusedMaterialId gives it, without
    // a walk over all materials per material.
    std::set<int> taken;
    // Materials already in the model keep their ids; the new ones are fitted in around them.
    for (RtDLListReadCursor c(model.materials); c.isValid(); c.next())
        if (const RaMaterial* m = RaListItem<RaMaterial>(c))
            taken.insert(m->id);
    // Never moves back, since each id below it is taken. With 1 and 3 in use, three new materials
    // get 2, 4 and 5.
    int next = 1;
    for (int i = 0; i < materials.count; ++i) {
        // An empty slot uses up no id.
        if (!materials[i])
            continue;
        while (taken.count(next))
            ++next;
        RaMaterial* m = new RaMaterial(*materials[i]);
        m->id = next;
        taken.insert(next);
        model.materials.append(m);
    }
}

namespace {

// The id of the first body in id order of each name.
std::map<RtStr, int> bodyIdsByName(const RaModel& model)
{
    std::map<RtStr, int> ids;
    // Goes up through the slots, and emplace leaves an existing entry alone, so the lowest id wins
    // when a name occurs twice. The slot number serves as the id.
    for (int i = 0; i < model.bodies.count; ++i)
        if (const RaBody* b = model.bodies[i])
            ids.emplace(b->name(), i);
    return ids;
}

}  // namespace

// Works in two passes: the first settles the ids and sizes the array, the second checks and adds
// the bodies in data order. The first bad body ends the conversion with an error, and the bodies
// before it stay in the model.
void RaModelData::convertBodiesToModel(RaModel& model) const
{
    // Ids first, so that the body array is sized once.
    std::vector<int64_t> ids(size_t(bodies.count), 0);
    int64_t previous = 0, highest = 0;
    for (int i = 0; i < bodies.count; ++i) {
        if (!bodies[i])
            continue;
        // A body without an id follows the one before it in the data, starting from 1. Ids of
        // unset, 7, unset become 1, 7, 8.
        previous = bodies[i]->idUnset ? previous + 1 : int64_t(bodies[i]->id);
        ids[size_t(i)] = previous;
        // Ids above the limit are kept out of the sizing, so that one wild number does not demand
        // a huge array. The second pass reports them.
        if (previous <= RaModel::MaxBodyId && previous > highest)
            highest = previous;
    }
    // Only ever grows the array, and the new slots are null, which the duplicate test below reads
    // as free. A highest id of 8 needs 9 slots, as slot 0 is the reference body's.
    if (highest >= model.bodies.count)
        model.bodies.resizeFill(int(highest) + 1, nullptr);

    // Has to come before the name map is built, so that the reference body can be found by its
    // name as a parent too.
    if (!model.bodies.count || !model.bodies[0])
        model.addReferenceBody();
    std::map<RtStr, int> idsByName = bodyIdsByName(model);
    for (int i = 0; i < bodies.count; ++i) {
        const RaMDBody* b = bodies[i];
        if (!b)
            continue;
        const int64_t id = ids[size_t(i)];
        const char* name = b->name.isNull() ? "" : b->name.c_str();
        int parentId = 0;
        // GLOBAL stands for body 0. Another name is looked up among the bodies the model holds so
        // far, so in the data a parent has to come before its children.
        if (!(b->parentName == "GLOBAL")) {
            auto parent = idsByName.find(b->parentName);
            if (parent == idsByName.end()) {
                RtGlobalError("Body \"%s\" specifies a parent body, \"%s\", that does not exist.", name,
                              b->parentName.isNull() ? "" : b->parentName.c_str());
                return;
            }
            parentId = parent->second;
        }
        // Ids the file cannot be trusted with: the reference body's, one
        // taken already, or one the body array cannot hold.
        if (id < 1 || id > RaModel::MaxBodyId) {
            RtGlobalError("Body \"%s\" has an id (%lld) outside 1 to %d.", name, (long long)id,
                          int(RaModel::MaxBodyId));
            return;
        }
        // The index is within the array: the first pass made room for each id that gets past the
        // range check. The test catches an id used twice in the data as well as one the model
        // already had.
        if (model.bodies[int(id)]) {
            RtGlobalError("Multiple bodies have id %d.", int(id));
            return;
        }
        RaBody node;
        node.setId(int(id));
        node.setParentId(parentId);
        node.setName(b->name);
        RtCoordSystem matrix;
        b->coordSystem(matrix);
        node.setMatrix(matrix);
        model.addBody(node);
        // Keeps the map as bodyIdsByName would build it, with the lowest id for a repeated name.
        // If a name comes first with id 9 and then with id 4, children listed between the two hang
        // under 9 and later ones under 4.
        auto known = idsByName.find(b->name);
        if (known == idsByName.end())
            idsByName.emplace(b->name, int(id));
        else if (id < known->second)
            known->second = int(id);
    }
}

namespace {

// Builds the elements of one geometry section into the model.
class GeometryConverter {
public:
    // Where a name occurs twice the first one wins, as emplace does not replace: the lowest body
    // slot, the first material and vertex set in their lists. The maps hold plain pointers, so the
    // bodies, materials and sets must stay in place while the converter is in use.
    GeometryConverter(RaModel& model, const RaModelData& data) : model_(model), data_(data)
    {
        for (int i = 0; i < model.bodies.count; ++i)
            if (RaBody* b = model.bodies[i])
                bodies_.emplace(b->name(), b);
        for (RtDLListReadCursor c(model.materials); c.isValid(); c.next())
            if (RaMaterial* m = RaListItem<RaMaterial>(c))
                materials_.emplace(m->name, m);
        for (int i = 0; i < data.vertices.count; ++i)
            if (const RaMDVertices* v = data.vertices[i])
                sets_.emplace(v->name, v);
    }

    // False when the conversion must stop.
    bool convert(const RaMDGeometry& g);
    // Every body list touched cut to its count.
    void finish();

private:
    RaBody* findBody(const RtStr& name) const
    {
        auto it = bodies_.find(name);
        return it == bodies_.end() ? nullptr : it->second;
    }
    bool buildEffects(const RaMDVertices& set, const RaBody& body);
    // Vertex at a 1-based index of the set, with copies of its effects;
    // false, with an error, for an index the set does not have.
    bool vertexAt(int index, RaVertex& out, const char* kind) const;
    bool coordsAt(int index, RaTextureCoords& out) const;
    bool vertices(const int* indices, int count, RtArray<RaVertex>& out, const char* kind) const;
    bool texturedVertices(const RaMDTVertexIndex* pairs, int count, RtArray<RaVertex>& out,
                          RtArray<RaTextureCoords>& coords, const char* kind) const;
    bool group(const RaMDMaterialGroup& g, RaBody& body);

    // Puts the same pointer into the model's list and the body's. The body's list may keep spare
    // room from growing, which finish cuts off.
    template <class T>
    void store(T* element, std::vector<T*>& all, RaBodyElementList<T>& list)
    {
        all.push_back(element);
        list.addGrowing(element);
    }

    RaModel& model_;
    const RaModelData& data_;
    std::map<RtStr, RaBody*> bodies_;
    std::map<RtStr, RaMaterial*> materials_;
    std::map<RtStr, const RaMDVertices*> sets_;
    // A set, so that a body named by several sections is compacted once.
    std::set<RaBody*> touched_;
    // The geometry in progress.
    const RaMDVertices* set_ = nullptr;
    const RaMDGeometry* geometry_ = nullptr;
    // Runs parallel to the coordinates of set_: slot 0 holds the effects of vertex 1.
    std::vector<RaVertexEffects> effects_;
};

bool GeometryConverter::convert(const RaMDGeometry& g)
{
    const char* bodyName = g.bodyName.isNull() ? "" : g.bodyName.c_str();
    RaBody* body = findBody(g.bodyName);
    if (!body) {
        RtGlobalError("GEOMETRY section specifies a body, \"%s\", that does not exist.", bodyName);
        return false;
    }
    touched_.insert(body);
    geometry_ = &g;
    auto set = sets_.find(g.verticesName);
    // A missing vertex set is no error yet. A section with bones alone converts without one;
    // vertexAt reports the problem once an element asks for a vertex.
    set_ = set == sets_.end() ? nullptr : set->second;
    // Effects of the previous section must not reach the vertices of this one.
    effects_.clear();
    if (set_ && !buildEffects(*set_, *body))
        return false;
    for (RtDLListReadCursor c(g.materialGroups); c.isValid(); c.next())
        if (const RaMDMaterialGroup* mg = RaListItem<RaMDMaterialGroup>(c))
            if (!group(*mg, *body))
                return false;
    effects_.clear();
    return true;
}

// Sorts the effects of the set by vertex, so that vertexAt can hand them out by index. Each vertex
// gets its flex effects first and its blend effects after them, in list order.
bool GeometryConverter::buildEffects(const RaMDVertices& set, const RaBody& body)
{
    const int n = set.coordinates.count;
    effects_.resize(size_t(n));
    for (RtDLListReadCursor c(set.flexEffects); c.isValid(); c.next()) {
        const RaMDFlexVEffects* flex = RaListItem<RaMDFlexVEffects>(c);
        if (!flex)
            continue;
        const RaBody* driver = findBody(flex->bodyName);
        if (!driver) {
            RtGlobalError("A flexible vertex effect on body \"%s\" flexes to a non-existing body \"%s\".",
                          body.name().isNull() ? "" : body.name().c_str(),
                          flex->bodyName.isNull() ? "" : flex->bodyName.c_str());
            return false;
        }
        // Flexing to the body's own parent needs no body id. For a body with parent 3, driver 3
        // gives a RaVertexFlexEffect, while driver 5 gives a RaVertexFlex2Effect that carries the
        // 5.
        const bool toParent = driver->id() == body.parentId();
        for (int k = 0; k < flex->weights.count; ++k) {
            const RaMDFlexVEffects::Weight& w = flex->weights[k];
            // The reader checks the indices; data built in memory may not.
            if (w.vertexIndex < 1 || w.vertexIndex > n)
                continue;
            Ra_VertexEffect* e = toParent ? static_cast<Ra_VertexEffect*>(new RaVertexFlexEffect(w.weight))
                                          : new RaVertexFlex2Effect(w.weight, driver->id());
            effects_[size_t(w.vertexIndex - 1)].append(e);
        }
    }
    for (int b = 0; b < set.blendEffects.count; ++b) {
        const RaMDBlendVEffects* blend = set.blendEffects[b];
        if (!blend)
            continue;
        const RaMDSliderGroup* group = RaMDFindSliderGroup(data_.sliderGroups, blend->sliderGroup);
        if (!group)
            return false;  // the reader never lets one through
        // The effect names its slider, so the index is resolved here. An index outside the group
        // gives a default RtStr, and the effect is still made.
        const RtStr slider = blend->sliderIndex >= 0 && blend->sliderIndex < group->sliderNames.count
                                 ? group->sliderNames[blend->sliderIndex]
                                 : RtStr();
        for (int k = 0; k < blend->vectors.count; ++k) {
            const RaMDBlendVEffects::Vector& v = blend->vectors[k];
            if (v.vertexIndex < 1 || v.vertexIndex > n)
                continue;
            effects_[size_t(v.vertexIndex - 1)].append(
                new RaVertexBlendEffect(v.x, v.y, v.z, blend->sliderGroup, slider));
        }
    }
    return true;
}

bool GeometryConverter::vertexAt(int index, RaVertex& out, const char* kind) const
{
    // With n coordinates the valid indices are 1 to n, and index 1 reads slot 0. The bounds hold
    // for effects_ too, as buildEffects gave it one slot per coordinate of the same set.
    if (!set_ || index < 1 || index > set_->coordinates.count) {
        RtGlobalError("A %s references a vertex (%d) that does not exist.", kind, index);
        return false;
    }
    out.setPoint(set_->coordinates[index - 1]);
    out.effects = effects_[size_t(index - 1)];
    return true;
}

bool GeometryConverter::coordsAt(int index, RaTextureCoords& out) const
{
    // Texture coordinates belong to the geometry section and not to the vertex set, so they have a
    // range of their own, also counted from 1.
    if (index < 1 || index > geometry_->textureCoords.count) {
        RtGlobalError("Invalid texture coordinate index.");
        return false;
    }
    out = geometry_->textureCoords[index - 1];
    return true;
}

bool GeometryConverter::vertices(const int* indices, int count, RtArray<RaVertex>& out, const char* kind) const
{
    out.resize(count);
    for (int i = 0; i < count; ++i)
        if (!vertexAt(indices[i], out[i], kind))
            return false;
    return true;
}

// Fills both arrays in step: coords[i] belongs to out[i]. RaRemoveDuplicateVertices gets the two
// together later to keep it so.
bool GeometryConverter::texturedVertices(const RaMDTVertexIndex* pairs, int count, RtArray<RaVertex>& out,
                                         RtArray<RaTextureCoords>& coords, const char* kind) const
{
    out.resize(count);
    coords.resize(count);
    for (int i = 0; i < count; ++i)
        if (!vertexAt(pairs[i].vertexIndex, out[i], kind) || !coordsAt(pairs[i].textureCoordIndex, coords[i]))
            return false;
    return true;
}

// Repeated vertices go, with a warning, as do their texture coordinates;
// false, with the degenerate warning, when fewer than least are left.
bool kept(RtArray<RaVertex>& vs, RtArray<RaTextureCoords>* coords, int least, const char* degenerate)
{
    if (RaRemoveDuplicateVertices(vs, coords))
        RtGlobalWarning("Duplicate vertex coordinates in polygon removed.");
    // A quadrilateral with one repeated vertex stays as a triangle. A triangle with one is left
    // with 2 vertices and is dropped, but only with a warning, so the conversion goes on.
    if (vs.count >= least)
        return true;
    RtGlobalWarning("%s", degenerate);
    return false;
}

// Each element of an index list in turn: f(first, count) -> bool.
template <class List, class Items, class F>
bool eachElement(const List& list, const Items& items, F f)
{
    // The starts hold one entry more than there are elements, the last being the end of the final
    // element. Starts of 0, 3, 7 give an element of 3 items from 0 and one of 4 from 3; fewer than
    // two starts give none.
    for (int k = 0; k + 1 < list.starts.count; ++k) {
        const unsigned long from = list.starts[k], to = list.starts[k + 1];
        // Returning true keeps the elements before the break and lets the next kind of element go
        // on.
        if (from > to || to > (unsigned long)items.count)
            return true;  // a broken list ends here
        // Two equal starts call f with a count of 0.
        if (!f(items.data + from, int(to - from)))
            return false;
    }
    return true;
}

bool GeometryConverter::group(const RaMDMaterialGroup& g, RaBody& body)
{
    auto found = materials_.find(g.material);
    if (found == materials_.end()) {
        RtGlobalError("MATERIAL_GROUP specifies a material, \"%s\", that does not exist.",
                      g.material.isNull() ? "" : g.material.c_str());
        return false;
    }
    const int bodyId = body.id();
    const int materialId = found->second->id;

    // Bones carry their end points themselves and need no vertex set.
    for (int i = 0; i < g.bones.count; ++i) {
        RaBone* bone = new RaBone;
        bone->bodyId = bodyId;
        bone->materialId = materialId;
        bone->start = g.bones[i].start;
        bone->end = g.bones[i].end;
        store(bone, model_.bones, body.bones);
    }

    // Working arrays shared by the lambdas below and refilled for each element.
    RtDArray<RaVertex> vs;
    RtDArray<RaTextureCoords> coords;
    auto make = [&](auto* e) {
        e->bodyId = bodyId;
        e->materialId = materialId;
        return e;
    };
    // The kinds are joined by &&, so the first bad index ends the whole group, with the elements
    // stored so far left in the model. A degenerate element returns true and does not stop the
    // chain.
    const bool ok =
        eachElement(g.polygons, g.polygons.indices, [&](const int* first, int count) {
            if (!vertices(first, count, vs, "POLYGON"))
                return false;
            if (kept(vs, nullptr, 3, "Degenerate polygon removed")) {
                RaPolygon* p = make(new RaPolygon);
                p->setVertices(vs);
                store(p, model_.polygons, body.polygons);
            }
            return true;
        }) &&
        eachElement(g.texturedPolygons, g.texturedPolygons.pairs, [&](const RaMDTVertexIndex* first, int count) {
            if (!texturedVertices(first, count, vs, coords, "TEXTURED_POLYGON"))
                return false;
            if (kept(vs, &coords, 3, "Degenerate polygon removed.")) {
                RaTexturedPolygon* p = make(new RaTexturedPolygon);
                p->setVertices(vs);
                p->setTextureCoords(coords);
                store(p, model_.texturedPolygons, body.texturedPolygons);
            }
            return true;
        }) &&
        eachElement(g.triangleStrips, g.triangleStrips.indices, [&](const int* first, int count) {
            if (!vertices(first, count, vs, "TRIANGLE_STRIP"))
                return false;
            // Strips do not go through kept: a vertex's position decides which triangles it is
            // part of, so taking out a repeated one would change those that follow.
            RaTMesh* m = make(new RaTMesh);
            m->vertices = vs;
            // One flag for each vertex, all starting at 0.
            m->swapFlags.resizeFill(count, 0);
            store(m, model_.tMeshes, body.tMeshes);
            return true;
        }) &&
        eachElement(g.texturedTriangleStrips, g.texturedTriangleStrips.pairs,
                    [&](const RaMDTVertexIndex* first, int count) {
                        if (!texturedVertices(first, count, vs, coords, "TEXTURED_TRIANGLE_STRIP"))
                            return false;
                        RaTexturedTMesh* m = make(new RaTexturedTMesh);
                        m->vertices = vs;
                        m->swapFlags.resizeFill(count, 0);
                        m->setTextureCoords(coords);
                        store(m, model_.texturedTMeshes, body.texturedTMeshes);
                        return true;
                    }) &&
        eachElement(g.lines, g.lines.indices, [&](const int* first, int count) {
            if (!vertices(first, count, vs, "LINE"))
                return false;
            // Two distinct points are enough for a line, against three for a polygon.
            if (kept(vs, nullptr, 2, "Degenerate line removed.")) {
                RaLine* l = make(new RaLine);
                l->setVertices(vs);
                store(l, model_.lines, body.lines);
            }
            return true;
        });
    return ok;
}

void GeometryConverter::finish()
{
    for (RaBody* b : touched_)
        b->compact();
}

}  // namespace

void RaModelData::convertGeometryToModel(RaModel& model) const
{
    GeometryConverter converter(model, *this);
    for (int i = 0; i < geometries.count; ++i)
        if (geometries[i] && !converter.convert(*geometries[i]))
            break;
    // Also runs after a section has failed, so that the body lists filled until then are compacted
    // too.
    converter.finish();
}
