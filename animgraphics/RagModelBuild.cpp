// Building a drawable model from v2 model data or a v1 model: the body
// tree, materials, slider groups and geometry, then the passes over all
// bodies that settle vertices and normals.
#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagBodyDrawContext.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/RagSliderGroup.h"
#include "animgraphics/RagVertex.h"
#include "animgraphics/RtSortedBoxNearestFunc.h"
#include "base/RtStatus.h"
#include "model/RaFlexiblePolygon.h"
#include "model/RaMDSyntax.h"
#include "model/RaMaterial.h"
#include "model/RaModel.h"
#include "model/RaModelData.h"
#include "model/RaOwnedList.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"

namespace {

// Vertices of different bodies closer than this share their normals.
const float CombineDistance = 0.01f;

// Turns a null string into an empty one, since neither a string_view nor a %s argument may be
// built from a null pointer.
const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

// A constructor cannot return a failure, so the build asks the process-wide status after each
// material it makes.
bool newestIsError()
{
    return RtGlobalStatus.newestIsError();
}

// own stays fixed while accumulated grows. If sums were added to sums, normals would travel along
// a chain: with A close to B and B close to C, A must end as a + b and not pick up c.
struct VertexInfo {
    RagVertex* vertex;
    int bodyIndex;
    RtPoint accumulated;  // world normal plus those of close vertices
    RtPoint own;          // world normal
};


// Normals summed by body, in double so that the order of a long sum does not
// show; bodies are kept in ascending order.
class BodySums {
public:
    struct Sum {
        double x = 0, y = 0, z = 0;
        void add(const RtPoint& p)
        {
            x += p.x;
            y += p.y;
            z += p.z;
        }
        void add(const Sum& s)
        {
            x += s.x;
            y += s.y;
            z += s.z;
        }
        RtPoint point() const { return RtPoint(float(x), float(y), float(z)); }
    };

    // The total and the body's own sum grow together; without() depends on the total being the sum
    // over the bodies.
    void add(int body, const RtPoint& normal)
    {
        total_.add(normal);
        sumOf(body).add(normal);
    }
    void add(const BodySums& other)
    {
        total_.add(other.total_);
        for (const auto& b : other.bodies_)
            sumOf(b.first).add(b.second);
    }
    // The sum over every body but one.
    Sum without(int body) const
    {
        // Takes one body's share off the total instead of adding up the others, so the cost does
        // not grow with their number. With (0, 0, 2) for body 1 and (0, 0, 3) for body 2,
        // without(1) gives (0, 0, 3). A body that has no entry gives the whole total.
        Sum s = total_;
        const auto it = find(body);
        if (it != bodies_.end() && it->first == body) {
            s.x -= it->second.x;
            s.y -= it->second.y;
            s.z -= it->second.z;
        }
        return s;
    }

private:
    std::vector<std::pair<int, Sum>>::const_iterator find(int body) const
    {
        // Gives the first entry not below the body, which may belong to a higher one or be the
        // end, so the caller has to check both.
        return std::lower_bound(bodies_.begin(), bodies_.end(), body,
                                [](const std::pair<int, Sum>& e, int b) { return e.first < b; });
    }
    // Inserting at the lower bound keeps the vector sorted, which the binary searches need. A new
    // entry starts at zero.
    Sum& sumOf(int body)
    {
        auto it = std::lower_bound(bodies_.begin(), bodies_.end(), body,
                                   [](const std::pair<int, Sum>& e, int b) { return e.first < b; });
        if (it == bodies_.end() || it->first != body)
            it = bodies_.insert(it, std::make_pair(body, Sum()));
        return it->second;
    }

    Sum total_;
    std::vector<std::pair<int, Sum>> bodies_;
};

// More vertices than this at exactly one world position are combined through
// sums by body instead of pair by pair: glyph bodies built in their own
// frames all have a vertex at the origin, and their pairs grow with the
// square of their number.
const int PairwiseLimit = 16;

struct SharedPosition {
    std::vector<int> members;  // vertex indexes, ascending
    BodySums own;              // the members' own world normals
    BodySums near;             // those of vertices close to the position
};

// The positions held by more than PairwiseLimit vertices, and for each vertex
// the index of its position there (-1 for none).
void findSharedPositions(const RtDArray<RtPoint>& positions, const std::vector<VertexInfo>& infos,
                         std::vector<SharedPosition>& shared, std::vector<int>& sharedOf)
{
    const int n = positions.count;
    sharedOf.assign(size_t(n), -1);
    // No position can have more than 16 members when there are no more than 16 vertices.
    if (n <= PairwiseLimit)
        return;
    std::vector<int> order;
    order.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const RtPoint& p = positions[i];
        // A NaN equals nothing, so it is never close to anything either.
        if (p.x == p.x && p.y == p.y && p.z == p.z)
            order.push_back(i);
    }
    // Orders by position and puts equal positions side by side. The index decides ties, so members
    // come out ascending and members.front() is the lowest vertex index, which the caller relies
    // on. A NaN would break the strict ordering std::sort requires, hence the filter above.
    auto before = [&positions](int a, int b) {
        const RtPoint& p = positions[a];
        const RtPoint& q = positions[b];
        if (p.x != q.x)
            return p.x < q.x;
        if (p.y != q.y)
            return p.y < q.y;
        if (p.z != q.z)
            return p.z < q.z;
        return a < b;
    };
    std::sort(order.begin(), order.end(), before);
    auto same = [&positions](int a, int b) {
        const RtPoint& p = positions[a];
        const RtPoint& q = positions[b];
        return p.x == q.x && p.y == q.y && p.z == q.z;
    };
    // Takes one run of equal positions per turn. A run of 20 vertices becomes a shared position,
    // while one of 16 or fewer is left to the pair search with -1 in sharedOf.
    for (size_t begin = 0; begin < order.size();) {
        size_t end = begin + 1;
        while (end < order.size() && same(order[begin], order[end]))
            ++end;
        if (end - begin > size_t(PairwiseLimit)) {
            SharedPosition s;
            s.members.assign(order.begin() + long(begin), order.begin() + long(end));
            for (int m : s.members) {
                s.own.add(infos[size_t(m)].bodyIndex, infos[size_t(m)].own);
                // The size before the push_back below is the index this position is about to get.
                sharedOf[size_t(m)] = int(shared.size());
            }
            shared.push_back(std::move(s));
        }
        begin = end;
    }
}
}  // namespace

// Replaces the whole content of the model. A skin file is refused before anything is touched, but
// a later error leaves the model cleared, with empty still true. Sections are read in file order,
// and the tree is linked only when all of them have been accepted.
void RagModel::buildFromModelData(const RaModelData& data, RagBodyRebuildBatch& batch)
{
    if (data.bodiesExternal) {
        RtGlobalError("A skin file cannot be loaded as a model.");
        return;
    }
    clear();
    init();
    combineVertexNormals = data.combineVertexNormals;

    // Slot i - 1 belongs to id i, so a missing entry in the data stays a gap and does not shift
    // the ids after it.
    materials.resizeFill(data.materials.count, nullptr);
    for (int i = 1; i <= data.materials.count; ++i) {
        if (!data.materials[i - 1])
            continue;
        materials[i - 1] = new RagMaterial(*data.materials[i - 1], i);
        if (newestIsError()) {
            clear();
            return;
        }
    }

    // Ids beyond the bound would ask for a body array no file needs.
    const int largest = data.maxBodyId();
    // One more than the largest id, as slot 0 holds the root: 12 gives 13 slots. An id above the
    // bound gets the minimum here and is refused when its section is reached.
    bodies.resizeFill((largest > RaModel::MaxBodyId ? 0 : largest) + 1, nullptr);
    // First body of each name, for the parent lookups; the names are the
    // bodies' own, which stay put.
    std::unordered_map<std::string_view, int> idsByName;
    idsByName.reserve(size_t(data.bodies.count));
    int runningId = 1;
    int highest = 0;
    for (int s = 0; s < data.bodies.count; ++s) {
        const RaMDBody* section = data.bodies[s];
        if (!section)
            continue;
        // A section without an id continues from the section before it: unset, 7, unset become 1,
        // 7, 8.
        const int id = section->idUnset ? runningId : section->id;
        RtStr name(textOf(section->name));
        name.trimLeft(false).trimRight();
        if (id < 1 || id > RaModel::MaxBodyId) {
            RtGlobalError("Body \"%s\" has the id %d, which no body can have.", name.c_str(), id);
            clear();
            return;
        }
        // Storing a second body under the id would lose the first one, so the whole build is given
        // up.
        if (id < bodies.count && bodies[id]) {
            RtGlobalError("Body \"%s\" has the id %d, which body \"%s\" has already.", name.c_str(), id,
                          textOf(bodies[id]->name()));
            clear();
            return;
        }
        int parentId = 0;
        // Only the GLOBAL keyword puts a body directly under the root. Other sections go through
        // the names read so far, so a parent has to come before its children in the data.
        if (section->parentName.isNull() || !RaMDIsKeyword(section->parentName, "GLOBAL")) {
            const auto found = idsByName.find(textOf(section->parentName));
            if (found == idsByName.end()) {
                RtAddGlobalError(RtStr("Body \"") + name + "\" specifies a parent body, \"" +
                                 textOf(section->parentName) + "\", that does not exist.");
                clear();
                return;
            }
            parentId = found->second;
        }
        RagBody* b = new RagBody;
        b->id_ = id;
        b->storedParentId = parentId;
        b->name_ = name;
        b->model = this;
        b->axisMaterials = builtInMaterials.data;
        section->coordSystem(b->localMatrix);
        b->drawMatrix = b->localMatrix;
        b->updateTransforms();
        // Ids counted on from an earlier section can pass the size set above. Growing to id + 11
        // leaves ten slots spare, so id 20 makes room up to 30 and the following bodies need no
        // resize.
        if (id >= bodies.count)
            bodies.resizeFill(id + 11, nullptr);
        bodies[id] = b;
        ++bodyCount;
        runningId = id + 1;
        if (id > highest)
            highest = id;
        // Among bodies of the same name the lowest id wins, as in bodyByName: if "arm" comes with
        // id 9 and then with id 4, later sections naming "arm" get 4. The key views the body's own
        // name, not the local copy, which ends with this turn of the loop.
        const std::string_view key = textOf(b->name_);
        auto known = idsByName.find(key);
        if (known == idsByName.end())
            idsByName.emplace(key, id);
        else if (id < known->second)
            known->second = id;
    }
    // Takes off the spare slots, or the ones init made beyond the highest id in use.
    if (bodies.count != highest + 1)
        bodies.resizeStorage(highest + 1);

    // Linking in a second pass puts the children of a body in id order, whatever order the
    // sections had. The parent's slot is filled, since its id is 0 or came from a body already
    // stored.
    for (int i = 1; i < bodies.count; ++i)
        if (RagBody* b = bodies[i])
            attachAsLastChild(bodies[b->storedParentId], b);

    // The geometry is given the slider groups when it is added, so they have to exist first.
    buildSliderGroups(data.sliderGroups);
    buildGeometry(data);

    batch.setDeferred(true);
    finishBuild(batch);
    rebuildBodies(&batch);
    bodies[0]->rebuildRenderArraysTree(&batch);
    batch.setDeferred(false);
    empty = false;
}

void RagModel::buildFromModelData(const RaModelData& data)
{
    RagBodyRebuildBatch batch;
    buildFromModelData(data, batch);
}

void RagModel::buildFromModel(const RaModel& model)
{
    RaModelData data;
    data.convertFromModel(model, true);
    buildFromModelData(data);
}

// Adds to the bodies already present and creates none: an element whose body id has no body here
// is passed over. Trouble with a material clears the whole model, including what it held before
// the merge.
void RagModel::mergeModel(const RaModel& model)
{
    combineVertexNormals = model.combineVertexNormals;
    const int offset = maxMaterialId();

    for (RtDLListReadCursor c(model.materials); c.isValid(); c.next()) {
        const RaMaterial* m = RaListItem<RaMaterial>(c);
        // Id 0 means no material; it must not land on a material kept.
        if (!m || m->id < 1)
            continue;
        // With 4 as the largest id present, incoming ids 1 and 3 become 5 and 7, and the slot for
        // 6 stays null. The elements' material ids are moved by the same offset below.
        const int id = offset + m->id;
        if (id > materials.count)
            materials.resizeFill(id, nullptr);
        // The moved ids lie past those present before, so what is deleted here can only be an
        // earlier incoming material with the same id; the later one wins.
        delete materials[id - 1];
        materials[id - 1] = new RagMaterial(*m);
        materials[id - 1]->materialId = id;
        if (newestIsError()) {
            clear();
            return;
        }
    }

    // An element without a material (id 0) stays without one.
    auto materialFor = [&](int elementMaterialId) {
        return elementMaterialId < 1 ? nullptr : material(offset + elementMaterialId);
    };
    for (const RaPolygon* e : model.polygons)
        if (RagBody* b = e ? body(e->bodyId) : nullptr)
            b->addPolygon(*e, materialFor(e->materialId), sliderGroups);
    for (const RaTexturedPolygon* e : model.texturedPolygons)
        if (RagBody* b = e ? body(e->bodyId) : nullptr)
            b->addTexturedPolygon(*e, materialFor(e->materialId), sliderGroups);
    for (const RaFlexiblePolygon* e : model.flexiblePolygons)
        if (RagBody* b = e ? body(e->bodyId) : nullptr)
            b->addFlexiblePolygon(*e, materialFor(e->materialId), sliderGroups);
    for (const RaTMesh* e : model.tMeshes)
        if (RagBody* b = e ? body(e->bodyId) : nullptr)
            b->addTMesh(*e, materialFor(e->materialId), sliderGroups);
    for (const RaTexturedTMesh* e : model.texturedTMeshes)
        if (RagBody* b = e ? body(e->bodyId) : nullptr)
            b->addTexturedTMesh(*e, materialFor(e->materialId), sliderGroups);

    RagBodyRebuildBatch batch;
    finishBuild(batch);
    rebuildBodies(&batch);
    rebuildAll(&batch);
    empty = false;
}

// Takes just the vertex sets and geometries from the data. Body names and material ids are
// resolved against what this model already has, and the data's own bodies and materials are not
// read.
void RagModel::addGeometry(const RaModelData& data)
{
    buildGeometry(data);
    RagBodyRebuildBatch batch;
    finishBuild(batch);
    rebuildBodies(&batch);
    rebuildAll(&batch);
}

void RagModel::buildGeometry(const RaModelData& data)
{
    // bodyByName for every section, without a walk over all bodies each:
    // the first body of each name in id order. The names stay put while the
    // geometry is added.
    std::unordered_map<std::string_view, RagBody*> byName;
    byName.reserve(size_t(bodies.count));
    // Runs downwards so that the lowest id is written last and stays: of bodies 8 and 3 with the
    // same name, 3 replaces 8.
    for (int i = bodies.count - 1; i >= 0; --i)
        if (bodies[i] && !bodies[i]->name().isNull())
            byName[bodies[i]->name().c_str()] = bodies[i];
    // The first vertex set of each name, and the first without a name.
    std::unordered_map<std::string_view, const RaMDVertices*> setsByName;
    setsByName.reserve(size_t(data.vertices.count));
    const RaMDVertices* unnamedSet = nullptr;
    for (int v = 0; v < data.vertices.count; ++v) {
        const RaMDVertices* set = data.vertices[v];
        if (!set)
            continue;
        if (set->name.isNull()) {
            if (!unnamedSet)
                unnamedSet = set;
        } else {
            // Leaves an existing entry alone, so the first set of a name is kept where plain
            // assignment would keep the last.
            setsByName.try_emplace(set->name.c_str(), set);
        }
    }
    for (int g = 0; g < data.geometries.count; ++g) {
        const RaMDGeometry* geometry = data.geometries[g];
        if (!geometry || geometry->bodyName.isNull())
            continue;
        const auto found = byName.find(geometry->bodyName.c_str());
        // Geometry for a body the model does not have is passed over without an error.
        if (found == byName.end())
            continue;
        RagBody* b = found->second;
        // Geometry that names no vertex set gets the first unnamed one. A name that is not found
        // gives null instead of falling back to the unnamed set.
        const RaMDVertices* vertexSet = unnamedSet;
        if (!geometry->verticesName.isNull()) {
            const auto set = setsByName.find(geometry->verticesName.c_str());
            vertexSet = set == setsByName.end() ? nullptr : set->second;
        }
        b->addGeometry(geometry->materialGroups, vertexSet, geometry->textureCoords, bodies, materials,
                       sliderGroups);
    }
}

// The old groups are deleted first. A null entry keeps its slot, so groups A, null, C get the ids
// 1 and 3 and not 1 and 2.
void RagModel::buildSliderGroups(const RtDArray<RaMDSliderGroup*>& groups)
{
    for (int i = 0; i < sliderGroups.count; ++i)
        delete sliderGroups[i];
    sliderGroups.freeAll();
    sliderGroups.resizeFill(groups.count, nullptr);
    for (int i = 0; i < groups.count; ++i) {
        if (!groups[i])
            continue;
        sliderGroups[i] = new RagSliderGroup(*groups[i]);
        sliderGroups[i]->id = i + 1;
    }
}

// The order of the passes matters: normals are computed per body, then summed across bodies, and
// only then normalised and saved.
void RagModel::finishBuild(RagBodyRebuildBatch& batch)
{
    trimBodySlots();
    // Drops empty slots at the end only; a gap between materials has to stay, because the index
    // gives the id.
    int m = materials.count;
    while (m > 0 && !materials[m - 1])
        --m;
    materials.resizeStorage(m);

    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i])
            bodies[i]->trimElementStorage();

    int withVertices = 0;
    for (int i = 1; i < bodies.count; ++i) {
        RagBody* b = bodies[i];
        if (!b)
            continue;
        b->flushVertexTree();
        b->computeVertexNormals();
        b->groupElementsByMaterial(&batch);
        withVertices += b->vertices.count > 0;
    }
    // Vertices of the same body are never combined with each other, so with fewer than two bodies
    // holding vertices there is nothing to do.
    if (withVertices > 1 && combineVertexNormals)
        combineVertexNormalsAcrossBodies();

    normalizeAndSaveVertices();
    bindMaterialTables();
    classifyTextureAlpha();
}

void RagModel::finishBuild()
{
    RagBodyRebuildBatch batch;
    finishBuild(batch);
}

// Brings normals and positions into world space, adds up those of close vertices, and turns the
// sums back into each body's frame. It starts from the normals as they stand and leaves sums of
// any length, so the caller normalises afterwards.
void RagModel::combineVertexNormalsAcrossBodies()
{
    RtDArray<RtCoordSystem> world;
    worldMatrices(world);

    int total = 0;
    for (int i = 1; i < bodies.count; ++i)
        if (bodies[i])
            total += bodies[i]->vertices.count;
    std::vector<VertexInfo> infos;
    infos.reserve(size_t(total));
    RtDArray<RtPoint> positions;
    positions.resizeStorage(total);
    for (int i = 1; i < bodies.count; ++i) {
        RagBody* b = bodies[i];
        if (!b)
            continue;
        for (int k = 0; k < b->vertices.count; ++k) {
            RagVertex* v = b->vertices[k];
            VertexInfo info;
            info.vertex = v;
            info.bodyIndex = i;
            RagRotateVector(info.own, v->normal, world[i]);
            info.accumulated = info.own;
            // infos.size() is the index this vertex gets with the push_back below, so positions
            // and infos stay parallel; the pair search reports indexes into positions, which are
            // used on infos.
            RtTransformPoint(positions[int(infos.size())], *v, world[i]);
            infos.push_back(info);
        }
    }

    auto pairOfVertices = [&infos](int a, int b) {
        VertexInfo& p = infos[size_t(a)];
        VertexInfo& q = infos[size_t(b)];
        // Vertices of one body already have the normals computeVertexNormals gave them.
        if (p.bodyIndex == q.bodyIndex)
            return;
        p.accumulated += q.own;
        q.accumulated += p.own;
    };

    std::vector<SharedPosition> shared;
    std::vector<int> sharedOf;
    findSharedPositions(positions, infos, shared, sharedOf);
    if (shared.empty()) {
        RtSortedBoxNearestFunc<RtDArray<RtPoint>>::forEachPairWithin(positions, pairOfVertices,
                                                                      CombineDistance);
    } else {
        // One point stands for each shared position; the others keep their
        // order, so that their pairs come as they would without it.
        RtDArray<RtPoint> points;
        points.resizeStorage(total);
        std::vector<int> standsFor;  // vertex index, or -1 - shared position
        standsFor.reserve(size_t(total));
        int kept = 0;
        for (int i = 0; i < total; ++i) {
            const int s = sharedOf[size_t(i)];
            // Just the first member of a shared position goes into the search. Twenty vertices at
            // one point would make 190 pairs among themselves; here they count as a single point.
            if (s >= 0 && shared[size_t(s)].members.front() != i)
                continue;
            points[kept++] = positions[i];
            // One number carries two kinds of index. A value from 0 up is a vertex; shared
            // position 0 is stored as -1 and position 2 as -3, and -1 - (-3) gives 2 again.
            standsFor.push_back(s >= 0 ? -1 - s : i);
        }
        points.resizeStorage(kept);
        RtSortedBoxNearestFunc<RtDArray<RtPoint>>::forEachPairWithin(
            points,
            [&](int a, int b) {
                const int u = standsFor[size_t(a)], w = standsFor[size_t(b)];
                if (u >= 0 && w >= 0) {
                    pairOfVertices(u, w);
                } else if (u >= 0 || w >= 0) {
                    // A single vertex close to a shared position takes the normals of the members
                    // from other bodies in one step. Its own normal goes into near, from which the
                    // members take it at the end.
                    VertexInfo& v = infos[size_t(u >= 0 ? u : w)];
                    SharedPosition& s = shared[size_t(-1 - (u >= 0 ? w : u))];
                    v.accumulated += s.own.without(v.bodyIndex).point();
                    s.near.add(v.bodyIndex, v.own);
                } else {
                    // Two shared positions close to each other exchange their own sums but not
                    // their near sums, since what is close to one need not be close to the other.
                    // Bodies are left out later, member by member.
                    SharedPosition& s = shared[size_t(-1 - u)];
                    SharedPosition& t = shared[size_t(-1 - w)];
                    s.near.add(t.own);
                    t.near.add(s.own);
                }
            },
            CombineDistance);
        for (const SharedPosition& s : shared) {
            // Pairs within a shared position were not reported, so the members' sums are made here
            // from own and near. without() removes everything of the member's body, its own normal
            // included, so that one is added back. Of 20 members from 20 bodies, each gets the 19
            // others plus itself.
            for (int m : s.members) {
                VertexInfo& v = infos[size_t(m)];
                BodySums::Sum sum = s.own.without(v.bodyIndex);
                sum.add(s.near.without(v.bodyIndex));
                sum.add(v.own);
                v.accumulated = sum.point();
            }
        }
    }

    // Written back only after the sums are complete, and turned with the same matrix that brought
    // the normal into world space.
    for (const VertexInfo& info : infos)
        RagInverseRotateVector(info.vertex->normal, info.accumulated, world[info.bodyIndex]);
}

// Adds neighbours to the current normals, so these have to be the bodies' own, computed afresh;
// normals already combined would count their neighbours a second time.
void RagModel::recombineVertexNormals()
{
    combineVertexNormalsAcrossBodies();
    normalizeAndSaveVertices();
}
