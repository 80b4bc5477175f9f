/*
 * Keeps the records of a graphic model in arrays of owned pointers and lets callers add, find,
 * rename, remove and visit them. Adding goes through appendCopy and the copyOf overloads, the
 * adopt methods store the record itself, and clear deletes what the arrays hold. Records refer to
 * one another by name and not by pointer, so a rename has to reach the sections that hold the
 * name, and lookups walk an array and return the first match. The walks allow for null slots in
 * the arrays.
 */
#include "model/RaModelData.h"

#include "model/RaOwnedList.h"

namespace {

// Copies that the deep-copy rules ask for where a plain copy differs.
RaMDBody* copyOf(const RaMDBody& b)
{
    // An unset id becomes 0 in the copy, whatever number the source held; adoptBody does the same
    // to a record it takes over.
    RaMDBody* c = new RaMDBody(b);
    if (b.idUnset)
        c->id = 0;
    return c;
}

RaMDColor copyOf(const RaMDColor& c)
{
    // An unset colour is replaced by a freshly made one, so leftover components do not travel with
    // the copy.
    return c.unset ? RaMDColor() : c;
}

RaMDValue copyOf(const RaMDValue& v)
{
    return v.unset ? RaMDValue() : v;
}

// Built field by field so that each colour and value passes through the overloads above. A field
// added to RaMDMaterial must be added here too, or copies lose it.
RaMDMaterial* copyOf(const RaMDMaterial& m)
{
    RaMDMaterial* c = new RaMDMaterial;
    c->name = m.name;
    c->emission = copyOf(m.emission);
    c->ambient = copyOf(m.ambient);
    c->diffuse = copyOf(m.diffuse);
    c->specular = copyOf(m.specular);
    c->shininess = copyOf(m.shininess);
    c->alpha = copyOf(m.alpha);
    c->textures = m.textures;
    return c;
}

// The fallback for records without an overload of their own. Overload resolution prefers the plain
// functions above, so copyOrNull and appendCopy use those for bodies and materials.
template <class T>
T* copyOf(const T& record)
{
    return new T(record);
}

template <class T>
T* copyOrNull(const T* record)
{
    return record ? copyOf(*record) : nullptr;
}

template <class T>
void deleteAll(RtDArray<T*>& a)
{
    for (int i = 0; i < a.count; ++i)
        delete a[i];
    a.freeAll();
}

// Records already held by the target are not deleted here, so operator= calls clear first. Null
// slots stay null and keep their positions.
template <class T>
void copyAll(RtDArray<T*>& to, const RtDArray<T*>& from)
{
    to.resizeFill(from.count, nullptr);
    for (int i = 0; i < from.count; ++i)
        to[i] = copyOrNull(from[i]);
}

template <class T>
T* appendCopy(RtDArray<T*>& a, const T& record)
{
    T* c = copyOf(record);
    a.append(c);
    return c;
}

// Deletes the records the predicate picks and closes the gaps in order.
template <class T, class Pred>
void removeWhere(RtDArray<T*>& a, Pred pick)
{
    // For A, B, C with B picked, A stays in slot 0, B is deleted, C moves to slot 1 and the
    // storage shrinks to 2. As kept never passes i, no slot is overwritten before it was looked
    // at. Null slots are not shown to the predicate and are kept.
    int kept = 0;
    for (int i = 0; i < a.count; ++i) {
        if (a[i] && pick(*a[i])) {
            delete a[i];
            a[i] = nullptr;
        } else {
            a[kept++] = a[i];
        }
    }
    a.resizeStorage(kept);
}

bool listHolds(const RtList<RtStr>& list, const RtStr& s)
{
    for (RtDLListReadCursor c(list); c.isValid(); c.next())
        if (*static_cast<const RtStr*>(c.data()) == s)
            return true;
    return false;
}

// The new name when the map holds the name.
void rename(RtStr& name, const std::map<RtStr, RtStr>& names)
{
    if (name.isNull())
        return;
    // One lookup per name, with no chaining: a map of A to B and B to C turns A into B, not C.
    // This also makes swapping two names possible.
    auto it = names.find(name);
    if (it != names.end())
        name = it->second;
}

}  // namespace

// ---------------------------------------------------------------------------

RaModelData::RaModelData()
    : bodiesExternal(false),
      materialsExternal(false),
      lengthUnit("INCHES"),
      lengthScale(1.0f),
      angleUnit("RADIANS"),
      angleScale(1.0f),
      combineVertexNormals(true)
{
}

RaModelData::RaModelData(const RaModelData& other)
    : bodiesExternal(false),
      materialsExternal(false),
      lengthUnit(other.lengthUnit),
      lengthScale(other.lengthScale),
      angleUnit(other.angleUnit),
      angleScale(other.angleScale),
      combineVertexNormals(true)
{
    *this = other;
}

RaModelData& RaModelData::operator=(const RaModelData& other)
{
    // Without this test clear would delete the very records that are about to be copied.
    if (this == &other)
        return *this;
    // Has to come before the members are set, since it also nulls the unit names.
    clear();
    bodiesExternal = other.bodiesExternal;
    materialsExternal = other.materialsExternal;
    combineVertexNormals = other.combineVertexNormals;
    lengthUnit = other.lengthUnit;
    lengthScale = other.lengthScale;
    angleUnit = other.angleUnit;
    angleScale = other.angleScale;
    copyAll(bodies, other.bodies);
    copyAll(materials, other.materials);
    copyAll(vertices, other.vertices);
    copyAll(geometries, other.geometries);
    copyAll(includes, other.includes);
    copyAll(sliderGroups, other.sliderGroups);
    return *this;
}

RaModelData::~RaModelData()
{
    clear();
}

// The flags and scales are left as they are, and the unit names end up null, not at the
// constructor's defaults; operator= fills them in afterwards.
void RaModelData::clear()
{
    lengthUnit = RtStr();
    angleUnit = RtStr();
    deleteAll(bodies);
    deleteAll(materials);
    deleteAll(vertices);
    deleteAll(geometries);
    deleteAll(sliderGroups);
    deleteAll(includes);
}

RaMDBody* RaModelData::addBody(const RaMDBody& body)
{
    return appendCopy(bodies, body);
}

RaMDSliderGroup* RaModelData::addSliderGroup(const RaMDSliderGroup& group)
{
    return appendCopy(sliderGroups, group);
}

RaMDMaterial* RaModelData::addMaterial(const RaMDMaterial& material)
{
    return appendCopy(materials, material);
}

void RaModelData::addDefaultMaterial()
{
    RaMDMaterial m;
    m.makeDefault();
    addMaterial(m);
}

RaMDVertices* RaModelData::addVertices(const RaMDVertices& v)
{
    return appendCopy(vertices, v);
}

RaMDGeometry* RaModelData::addGeometry(const RaMDGeometry& geometry)
{
    return appendCopy(geometries, geometry);
}

// The record must not be null and must have no other owner, since clear deletes it later.
RaMDBody* RaModelData::adoptBody(RaMDBody* body)
{
    if (body->idUnset)
        body->id = 0;
    bodies.append(body);
    return body;
}

RaMDVertices* RaModelData::adoptVertices(RaMDVertices* v)
{
    vertices.append(v);
    return v;
}

RaMDGeometry* RaModelData::adoptGeometry(RaMDGeometry* geometry)
{
    geometries.append(geometry);
    return geometry;
}

RaMDInclude* RaModelData::addInclude(const RaMDInclude& include)
{
    return appendCopy(includes, include);
}

// The old groups are deleted before the copies are added, so pointers to them are no longer valid
// after this call.
void RaModelData::setSliderGroups(const RtArray<RaMDSliderGroup>& groups)
{
    deleteAll(sliderGroups);
    for (int i = 0; i < groups.count; ++i)
        addSliderGroup(groups[i]);
}

RaMDBody* RaModelData::findBody(const RtStr& name) const
{
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i] && bodies[i]->name == name)
            return bodies[i];
    return nullptr;
}

RaMDBody* RaModelData::findBodyById(int id) const
{
    // The add and adopt methods store an unset id as 0, so without the idUnset test a search for 0
    // could return a body that has no id.
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i] && !bodies[i]->idUnset && bodies[i]->id == id)
            return bodies[i];
    return nullptr;
}

int RaModelData::maxBodyId() const
{
    int highest = 0;
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i] && !bodies[i]->idUnset && bodies[i]->id > highest)
            highest = bodies[i]->id;
    return highest;
}

RaMDMaterial* RaModelData::findMaterial(const RtStr& name) const
{
    for (int i = 0; i < materials.count; ++i)
        if (materials[i] && materials[i]->name == name)
            return materials[i];
    return nullptr;
}

RaMDVertices* RaModelData::findVertices(const RtStr& name) const
{
    // A set with a null name is passed over even when the wanted name is null too.
    for (int i = 0; i < vertices.count; ++i)
        if (vertices[i] && !vertices[i]->name.isNull() && vertices[i]->name == name)
            return vertices[i];
    return nullptr;
}

// Appends without emptying the list first. The pointers still belong to this data and end with the
// records.
void RaModelData::geometriesOfBody(RtList<RaMDGeometry*>& out, const RtStr& bodyName) const
{
    for (int i = 0; i < geometries.count; ++i)
        if (geometries[i] && !geometries[i]->bodyName.isNull() && geometries[i]->bodyName == bodyName)
            out.append(geometries[i]);
}

void RaModelData::childBodies(const RtStr& name, RtList<RaMDBody*>& out) const
{
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i] && bodies[i]->parentName == name)
            out.append(bodies[i]);
}

void RaModelData::renameMaterial(const char* oldName, const char* newName)
{
    for (int i = 0; i < materials.count; ++i)
        if (materials[i] && materials[i]->name == oldName)
            materials[i]->name = newName;
    for (int i = 0; i < geometries.count; ++i) {
        if (!geometries[i])
            continue;
        // Groups name their material by text, so they have to follow the rename or they would keep
        // the old name.
        for (RtDLListReadCursor c(geometries[i]->materialGroups); c.isValid(); c.next()) {
            RaMDMaterialGroup* g = RaListItem<RaMDMaterialGroup>(c);
            if (g && g->material == oldName)
                g->material = newName;
        }
    }
}

void RaModelData::renameBodies(const std::map<RtStr, RtStr>& names)
{
    for (int i = 0; i < bodies.count; ++i) {
        if (!bodies[i])
            continue;
        rename(bodies[i]->name, names);
        rename(bodies[i]->parentName, names);
    }
    for (int i = 0; i < geometries.count; ++i) {
        RaMDGeometry* g = geometries[i];
        if (!g)
            continue;
        rename(g->bodyName, names);
        // Relies on the body name having been renamed just above. The loop over the vertex sets
        // builds names by the same rule, so both ends of the reference use the same suffix.
        if (!g->verticesName.isNull() && !g->bodyName.isNull())
            g->verticesName = g->bodyName + RaMDVerticesSuffix;
    }
    for (int i = 0; i < vertices.count; ++i) {
        RaMDVertices* v = vertices[i];
        if (!v)
            continue;
        // A name too short to end in the suffix names no body: it stays.
        if (!v->name.isNull() && v->name.length() >= RaMDVerticesSuffixLength) {
            // Cutting off the length of the suffix leaves the part to look up in the map; the
            // suffix goes back on afterwards.
            RtStr base = v->name.dropRight(RaMDVerticesSuffixLength);
            rename(base, names);
            v->name = base + RaMDVerticesSuffix;
        }
        for (RtDLListReadCursor c(v->flexEffects); c.isValid(); c.next())
            if (RaMDFlexVEffects* f = RaListItem<RaMDFlexVEffects>(c))
                rename(f->bodyName, names);
    }
}

void RaModelData::usedMaterialNames(RtList<RtStr>& out) const
{
    for (int i = 0; i < geometries.count; ++i) {
        if (!geometries[i])
            continue;
        for (RtDLListReadCursor c(geometries[i]->materialGroups); c.isValid(); c.next()) {
            const RaMDMaterialGroup* g = RaListItem<RaMDMaterialGroup>(c);
            if (g && !listHolds(out, g->material))
                out.append(g->material);
        }
    }
}

void RaModelData::removeUnusedMaterials()
{
    RtList<RtStr> used;
    usedMaterialNames(used);
    // Only material groups count as use, so data without geometry loses all its materials.
    removeWhere(materials, [&](const RaMDMaterial& m) { return !listHolds(used, m.name); });
    used.deleteAll();
}

void RaModelData::removeVertices(const RtStr& name)
{
    // Geometries that name the set are left alone and keep the name.
    removeWhere(vertices, [&](const RaMDVertices& v) { return v.name == name; });
}

void RaModelData::removeGeometries(const RtStr& bodyName)
{
    removeWhere(geometries, [&](const RaMDGeometry& g) { return g.bodyName == bodyName; });
}

void RaModelData::clearGeometry()
{
    deleteAll(geometries);
    deleteAll(vertices);
}

void RaModelData::clearIncludes()
{
    deleteAll(includes);
}

bool RaModelData::isEmpty() const
{
    // Includes are not counted: data holding a single include is empty here, but not for
    // isEmpty(true).
    return bodies.count == 0 && sliderGroups.count == 0 && materials.count == 0 && vertices.count == 0 &&
           geometries.count == 0;
}

bool RaModelData::isEmpty(bool withIncludes) const
{
    return isEmpty() && (!withIncludes || includes.count == 0);
}

namespace {

// Every geometry of every body, in body order.
template <class F>
void forEachGeometry(const RaModelData& data, F f)
{
    // Geometry is found through the body's name, so a section whose body has no record here, as
    // can happen with external bodies, is not visited. The callback must not delete geometries of
    // the body at hand, because the list holds plain pointers to them.
    for (int i = 0; i < data.bodies.count; ++i) {
        RaMDBody* body = data.bodies[i];
        if (!body)
            continue;
        RtList<RaMDGeometry*> list;
        data.geometriesOfBody(list, body->name);
        for (RtDLListReadCursor c(list); c.isValid(); c.next())
            f(body, RaListItem<RaMDGeometry>(c));
        list.deleteAll();
    }
}

}  // namespace

void RaModelData::visitGeometries(RaMDGeometryVisitor& visitor) const
{
    forEachGeometry(*this, [&](RaMDBody* body, RaMDGeometry* g) { visitor.visit(body, g); });
}

void RaModelData::visitVertices(RaMDVerticesVisitor& visitor) const
{
    forEachGeometry(*this, [&](RaMDBody* body, RaMDGeometry* g) {
        // A set shared by two geometries is visited twice, and a geometry whose set is not found
        // is skipped.
        if (RaMDVertices* v = findVertices(g->verticesName))
            visitor.visit(body, v);
    });
}

void RaModelData::visitMaterialGroups(RaMDMaterialGroupVisitor& visitor) const
{
    forEachGeometry(*this, [&](RaMDBody* body, RaMDGeometry* g) {
        for (RtDLListReadCursor c(g->materialGroups); c.isValid(); c.next())
            if (RaMDMaterialGroup* group = RaListItem<RaMDMaterialGroup>(c))
                visitor.visit(body, group);
    });
}
