/*
 * Turns closeness of vertices into flex and flex2 effects, in two operations that both sort
 * positions into grid cells. RaFlexCoincidentVertices copies the world positions of a subtree into
 * one sorted array, snaps and regroups the copies until a pass finds no close pair, then writes
 * effects to the vertices of cells that several bodies share. The spread operations build a mesh
 * graph per body, in the body's own coordinates, and carry existing effects one edge further, so
 * they have work only where effects were made before. Every key depends on flexTolerance, which
 * must be set before the first one is made.
 */
#include "model/RaVertexFlexing.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/RtCoordSystem.h"
#include "base/RtStatus.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"

namespace {

// Must not change while a RaVertexGrid or RaVertexAdjacency is in use, since keys made under two
// values do not compare. RaBody::spreadFlexEffects does not set it and works with the value the
// last operation left.
float flexTolerance = 0.001f;

// With tolerance 0.001, 0.0024 gives 2.9 and cell 2, while -0.0012 gives -0.7 and cell 0. Cell 0
// takes every quotient q between -1 and 1, so it is two tolerances wide and its neighbours one.
int32_t gridCoordinate(float v, float tolerance)
{
    const float q = v / tolerance + 0.5f;
    // A NaN would pass both range tests below and reach the cast, which is undefined for it. A
    // zero coordinate over a zero tolerance gives one.
    if (std::isnan(q))
        return 0;
    // The bounds are tested before the cast because converting a float outside the int32 range is
    // undefined. Infinities end in these two branches as well.
    if (q >= 2147483648.0f)
        return INT32_MAX;
    if (q <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(q);
}

bool hasFlex(const RaVertex& v)
{
    for (int i = 0; i < v.effects.count; ++i)
        if (v.effects[i] && (v.effects[i]->kind == Ra_VertexEffect::Flex || v.effects[i]->kind == Ra_VertexEffect::Flex2))
            return true;
    return false;
}

// The grid vertices sorted by cell, body id and insertion: a cell is a run
// of equal keys, the vertices of one body a run of equal ids inside it.
class RaVertexGrid {
public:
    struct Entry {
        RaGridKey key;
        RaGridVertex vertex;
    };

    // Keeps the pointer, so the element's vertex array must stay where it is while the grid is in
    // use. The entry belongs to no cell until regroup runs.
    void add(RaVertex* v, int32_t bodyId, const RtPoint& position)
    {
        entries_.push_back({RaGridKey::of(position, flexTolerance), {v, bodyId, position}});
    }

    // Sorts what was added; then again after positions moved, keeping the
    // present order among entries that land in one cell and body.
    void regroup(bool rekey)
    {
        // Snapping changes positions and not keys; without this step a moved vertex would stay in
        // its old cell and be found again by the next pass.
        if (rekey)
            for (Entry& e : entries_)
                e.key = RaGridKey::of(e.vertex.position, flexTolerance);
        std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            if (a.key < b.key)
                return true;
            if (b.key < a.key)
                return false;
            return a.vertex.bodyId < b.vertex.bodyId;
        });
        cellStart_.clear();
        for (size_t i = 0; i < entries_.size(); ++i)
            if (i == 0 || !(entries_[i].key == entries_[i - 1].key))
                cellStart_.push_back(i);
        // The closing index serves end() of the last cell and makes cells() 0 for an empty grid.
        // Before the first regroup the list is empty and cells() would wrap around.
        cellStart_.push_back(entries_.size());
    }

    size_t cells() const { return cellStart_.size() - 1; }
    Entry* begin(size_t cell) { return entries_.data() + cellStart_[cell]; }
    Entry* end(size_t cell) { return entries_.data() + cellStart_[cell + 1]; }
    const RaGridKey& key(size_t cell) const { return entries_[cellStart_[cell]].key; }

    // The cell of the key; cells() when there is none.
    size_t find(int64_t x, int64_t y, int64_t z) const
    {
        // The caller adds 1 to keys that may already be clamped to INT32_MAX, hence the 64-bit
        // arguments. Its offsets are never negative, so the lower end needs no test.
        if (x > INT32_MAX || y > INT32_MAX || z > INT32_MAX)
            return cells();
        const RaGridKey k{int32_t(x), int32_t(y), int32_t(z)};
        // Lower bound search: lo ends at the first cell whose key is not less than k, and one
        // equality test then settles the result.
        size_t lo = 0, hi = cells();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (key(mid) < k)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo < cells() && key(lo) == k ? lo : cells();
    }

private:
    std::vector<Entry> entries_;
    std::vector<size_t> cellStart_;
};

// The model's elements of each body id, in model order.
struct BodyElements {
    std::vector<RaPolygon*> polygons;
    std::vector<RaTexturedPolygon*> texturedPolygons;
    std::vector<RaTMesh*> tMeshes;
    std::vector<RaTexturedTMesh*> texturedTMeshes;
};

template <class T>
void sortByBody(const std::vector<T*>& all, std::vector<BodyElements>& out, std::vector<T*> BodyElements::*kind)
{
    // One pass over the model's list spares buildGrid a full scan for each body. Null elements and
    // ids outside the table are dropped.
    for (T* e : all)
        if (e && e->bodyId >= 0 && size_t(e->bodyId) < out.size())
            (out[size_t(e->bodyId)].*kind).push_back(e);
}

template <class T>
void addVertices(RaVertexGrid& grid, const std::vector<T*>& elements, int32_t bodyId, const RtCoordSystem& world)
{
    for (T* e : elements)
        for (int i = 0; i < e->vertices.count; ++i) {
            RtPoint p;
            RtTransformPoint(p, e->vertices[i], world);
            grid.add(&e->vertices[i], bodyId, p);
        }
}

// Every vertex of the subtree of root at its world position: the body's
// rest matrix times those of its ancestors, nearest first.
void buildGrid(RaVertexGrid& grid, const RaModel& model, const RaBody& root)
{
    std::vector<BodyElements> byBody(size_t(model.bodies.count));
    sortByBody(model.polygons, byBody, &BodyElements::polygons);
    sortByBody(model.texturedPolygons, byBody, &BodyElements::texturedPolygons);
    sortByBody(model.tMeshes, byBody, &BodyElements::tMeshes);
    sortByBody(model.texturedTMeshes, byBody, &BodyElements::texturedTMeshes);

    RtCoordSystem world = root.matrix();
    int steps = 0;
    // The step limit ends the climb if the parent links form a loop.
    for (const RaBody* up = root.parent(); up && steps <= model.bodies.count; up = up->parent(), ++steps)
        RtMultiplyCoordSystem(world, world, up->matrix());

    std::unordered_set<const RaBody*> seen;
    std::vector<std::pair<const RaBody*, RtCoordSystem>> stack{{&root, world}};
    while (!stack.empty()) {
        const RaBody* b = stack.back().first;
        // Copied, because pop_back destroys the pair.
        const RtCoordSystem w = stack.back().second;
        stack.pop_back();
        // A body reached again is skipped, which keeps its vertices from entering the grid twice
        // and ends the walk if the child links form a loop.
        if (!seen.insert(b).second)
            continue;
        const int id = b->id();
        // A body whose id has no place in the table adds no vertices, but its children are still
        // walked.
        if (id >= 0 && size_t(id) < byBody.size()) {
            const BodyElements& e = byBody[size_t(id)];
            addVertices(grid, e.polygons, id, w);
            addVertices(grid, e.texturedPolygons, id, w);
            addVertices(grid, e.tMeshes, id, w);
            addVertices(grid, e.texturedTMeshes, id, w);
        }
        for (int i = b->numChildren() - 1; i >= 0; --i) {
            RtCoordSystem childWorld;
            RtMultiplyCoordSystem(childWorld, b->child(i)->matrix(), w);
            stack.push_back({b->child(i), childWorld});
        }
    }
    grid.regroup(false);
}

// No entry is the negative of another, so two cells meet at most once per pass, from the side of
// the lower key. The offset 0 0 0 is absent because vertices in one cell already count as
// coincident.
const int kForward[7][3] = {{0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};

// Snaps each vertex of a forward neighbouring cell that lies within the
// tolerance onto the vertex it is compared with; the number of such pairs.
long long snapClosePairs(RaVertexGrid& grid)
{
    const float t = flexTolerance;
    long long count = 0;
    for (size_t c = 0; c < grid.cells(); ++c) {
        const RaGridKey k = grid.key(c);
        for (const int* d : kForward) {
            const size_t n = grid.find(int64_t(k.x) + d[0], int64_t(k.y) + d[1], int64_t(k.z) + d[2]);
            if (n == grid.cells())
                continue;
            for (RaVertexGrid::Entry* s = grid.begin(c); s != grid.end(c); ++s)
                for (RaVertexGrid::Entry* q = grid.begin(n); q != grid.end(n); ++q) {
                    const RtPoint& a = s->vertex.position;
                    RtPoint& b = q->vertex.position;
                    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
                    if (std::sqrt(dx * dx + dy * dy + dz * dz) <= t) {
                        // Only the grid's copy moves. With tolerance 0.001, x = 0.0014 lies in
                        // cell 1 and x = 0.0016 in cell 2; being 0.0002 apart, the second becomes
                        // 0.0014, and regroup(true) then puts both in cell 1.
                        b = a;
                        ++count;
                    }
                }
        }
    }
    return count;
}

// The id serves as an index into model.bodies. The result -1 matches no id in the grid, so a
// vertex of a parentless body gets flex2 effects only.
int parentIdOf(const RaModel& model, int bodyId)
{
    const RaBody* b = bodyId >= 0 && bodyId < model.bodies.count ? model.bodies[bodyId] : nullptr;
    return b && b->parent() ? b->parent()->id() : -1;
}

// Relies on the order regroup leaves: the vertices of a body stand side by side in a cell, so one
// scan finds the run of each. With bodies 1, 2 and 3 in a cell and only = {2}, bodies 1 and 3
// follow body 2, and body 2 follows both, each with weight 1/3.
void flexSharedCells(RaVertexGrid& grid, const RaModel& model, const std::set<int>& only)
{
    std::vector<std::pair<RaVertexGrid::Entry*, RaVertexGrid::Entry*>> bodies;
    for (size_t c = 0; c < grid.cells(); ++c) {
        bodies.clear();
        for (RaVertexGrid::Entry* e = grid.begin(c); e != grid.end(c); ++e)
            if (bodies.empty() || bodies.back().first->vertex.bodyId != e->vertex.bodyId)
                bodies.push_back({e, e + 1});
            else
                bodies.back().second = e + 1;
        if (bodies.size() < 2)
            continue;
        // Counts the bodies the id list leaves out too, so the list does not alter the weight of a
        // pair.
        const float w = 1.0f / float(bodies.size());
        for (const auto& b : bodies) {
            const int id = b.first->vertex.bodyId;
            const int parent = parentIdOf(model, id);
            for (RaVertexGrid::Entry* e = b.first; e != b.second; ++e) {
                RaVertex* v = e->vertex.vertex;
                bool cleared = false;
                for (const auto& other : bodies) {
                    const int otherId = other.first->vertex.bodyId;
                    if (otherId == id || (!only.empty() && !only.count(id) && !only.count(otherId)))
                        continue;
                    // Cleared at the first accepted pair: a vertex whose pairs are all filtered
                    // out keeps its effects, and later pairs must not wipe the weights just added.
                    if (!cleared) {
                        v->effects.clear();
                        cleared = true;
                    }
                    v->addFlexWeight(otherId, parent, w);
                }
            }
        }
    }
}

// An empty list gives an empty set, which the callers take as no filter.
std::set<int> idSet(const RtList<int>& ids)
{
    std::set<int> out;
    for (RtDLListReadCursor c(ids); c.isValid(); c.next())
        out.insert(*static_cast<const int*>(c.data()));
    return out;
}

// The mesh graph of one body: a node per grid cell of the vertices'
// positions, the vertices in it, and the nodes it shares an edge with.
class RaVertexAdjacency {
public:
    struct Node {
        // Fixed when the graph is complete, so weights added during a spread do not travel further
        // in the same call.
        bool flexed = false;
        // Never empty once the constructor is done. A strip vertex is listed once for each
        // triangle it is a corner of.
        std::vector<RaVertex*> vertices;
        std::vector<int> neighbours;  // each once
    };

    explicit RaVertexAdjacency(const RaBody& body)
    {
        for (RaPolygon* p : body.polygons)
            addPolygon(p->vertices);
        for (RaTexturedPolygon* p : body.texturedPolygons)
            addPolygon(p->vertices);
        for (RaTMesh* m : body.tMeshes)
            addStrip(*m);
        for (RaTexturedTMesh* m : body.texturedTMeshes)
            addStrip(*m);
        // An edge arrives once per polygon or triangle that has it. Without removing repeats,
        // neighbours.size(), the divisor in RaBody::spreadFlexEffects, would count shared edges
        // twice.
        std::sort(edges_.begin(), edges_.end());
        edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
        for (const auto& e : edges_)
            nodes_[size_t(e.first)].neighbours.push_back(e.second);
        edges_.clear();
        edges_.shrink_to_fit();
        // Judged by the first vertex listed, the same one whose weights RaBody::spreadFlexEffects
        // reads.
        for (Node& n : nodes_)
            n.flexed = hasFlex(*n.vertices.front());
    }

    const std::vector<Node>& nodes() const { return nodes_; }
    // Node indices in key order.
    std::vector<int> inKeyOrder() const
    {
        std::vector<int> out;
        out.reserve(index_.size());
        for (const auto& k : index_)
            out.push_back(k.second);
        return out;
    }

private:
    // May reallocate nodes_, so callers hold indices and not references.
    int nodeOf(const RtPoint& p)
    {
        // The present size is the index a new node will get; for a known key emplace ignores it
        // and returns the old index.
        auto it = index_.emplace(RaGridKey::of(p, flexTolerance), int(nodes_.size()));
        if (it.second)
            nodes_.emplace_back();
        return it.first->second;
    }
    void link(int a, int b)
    {
        edges_.push_back({a, b});
        edges_.push_back({b, a});
    }
    void addPolygon(RtArray<RaVertex>& v)
    {
        for (int i = 0; i < v.count; ++i) {
            const int a = nodeOf(v[i]);
            nodes_[size_t(a)].vertices.push_back(&v[i]);
            // Corner 0 links to the last one, which closes the outline. That node may be created
            // here, before its own vertex is listed later in the loop.
            link(a, nodeOf(v[i == 0 ? v.count - 1 : i - 1]));
        }
    }
    // The triangles of the strip: the two corners before each vertex, the
    // one the swap flag keeps replaced.
    void addStrip(RaTMesh& m)
    {
        // Without swap flags the slots go {0,1}, {2,1}, {2,3}, giving triangles 0 1 2, 2 1 3 and 2
        // 3 4. A flag at c = 2 makes them {0,2} instead, so the next triangle is 0 2 3 and turns
        // about corner 0.
        int slot[2] = {0, 1};
        int s = 0;
        for (int c = 2; c < m.vertices.count; ++c) {
            const int corners[3] = {slot[0], slot[1], c};
            int node[3];
            for (int i = 0; i < 3; ++i) {
                node[i] = nodeOf(m.vertices[corners[i]]);
                nodes_[size_t(node[i])].vertices.push_back(&m.vertices[corners[i]]);
            }
            link(node[0], node[1]);
            link(node[0], node[2]);
            link(node[1], node[2]);
            // Vertices beyond the end of the flag list count as not swapped.
            const bool swap = c < m.swapFlags.count && m.swapFlags[c] != 0;
            if (!swap) {
                slot[s] = c;
                s = 1 - s;
            } else {
                slot[1 - s] = c;
            }
        }
    }

    std::map<RaGridKey, int> index_;
    std::vector<Node> nodes_;
    std::vector<std::pair<int, int>> edges_;
};

}  // namespace

RaGridKey RaGridKey::of(const RtPoint& p, float tolerance)
{
    return {gridCoordinate(p.x, tolerance), gridCoordinate(p.y, tolerance), gridCoordinate(p.z, tolerance)};
}

// parentId is the parent of the body that owns this vertex, or -1. A flex effect is given no body
// id, so it can stand for that parent only.
void RaVertex::addFlexWeight(int otherBodyId, int parentId, float weight)
{
    if (otherBodyId == parentId)
        addEffect(new RaVertexFlexEffect(weight));
    else
        addEffect(new RaVertexFlex2Effect(weight, otherBodyId));
}

void RaFlexCoincidentVertices(RaModel& model, const RaBody& root, const RtList<int>& bodyIds, float tolerance)
{
    flexTolerance = tolerance;
    const std::set<int> only = idSet(bodyIds);
    RaVertexGrid grid;
    buildGrid(grid, model, root);

    // Snapping only ever moves a vertex onto another's position; the number
    // of passes is bounded all the same.
    long long previous = -1;
    for (long long pass = 0;; ++pass) {
        const long long count = snapClosePairs(grid);
        if (count == 0)
            break;
        // Returns before flexSharedCells, so no effect has been touched. The first pass cannot
        // match previous, as a count is never -1.
        if (count == previous || pass > model.vertexCount()) {
            RtGlobalError("Unable to flex vertices, tolerance is too high.");
            return;
        }
        RtGlobalWarning("%lld close pairs unflexed, the tolerance is too high.", count);
        grid.regroup(true);
        previous = count;
    }
    flexSharedCells(grid, model, only);
}

// A vertex without effects gets, per body, the sum of its neighbours' weights divided by the
// number of all neighbours. With four of them, one holding flex 0.5 and one flex2 0.5 towards body
// 7, it gets flex 0.125 and flex2 0.125.
void RaBody::spreadFlexEffects()
{
    const int parentId = parent() ? parent()->id() : -1;
    const RaVertexAdjacency graph(*this);
    const std::vector<RaVertexAdjacency::Node>& nodes = graph.nodes();
    // Plain flex weights are summed under parentId, from which addFlexWeight makes a flex effect
    // again.
    std::map<int, float> sums;
    for (int n : graph.inKeyOrder()) {
        const RaVertexAdjacency::Node& node = nodes[size_t(n)];
        bool summed = false;
        for (RaVertex* v : node.vertices) {
            // Effects of whatever kind exempt a vertex, so weights set earlier are not added to.
            if (v->effects.count > 0)
                continue;
            // The vertices of a node share its neighbours, so the sums are made once, and only if
            // one of them has no effects.
            if (!summed) {
                sums.clear();
                for (int m : node.neighbours) {
                    if (!nodes[size_t(m)].flexed)
                        continue;
                    const RaVertex& first = *nodes[size_t(m)].vertices.front();
                    for (int i = 0; i < first.effects.count; ++i) {
                        const Ra_VertexEffect* e = first.effects[i];
                        if (e && e->kind == Ra_VertexEffect::Flex2)
                            sums[static_cast<const RaVertexFlex2Effect*>(e)->bodyId] +=
                                static_cast<const RaVertexFlex2Effect*>(e)->weight;
                        else if (e && e->kind == Ra_VertexEffect::Flex)
                            sums[parentId] += static_cast<const RaVertexFlexEffect*>(e)->weight;
                    }
                }
                summed = true;
            }
            const float n = float(node.neighbours.size());
            for (const auto& s : sums)
                v->addFlexWeight(s.first, parentId, s.second / n);
        }
    }
}

void RaModel::spreadFlexEffects(const RtList<int>& bodyIds, float tolerance)
{
    flexTolerance = tolerance;
    const std::set<int> only = idSet(bodyIds);
    for (int i = 0; i < bodies.count; ++i) {
        RaBody* b = bodies[i];
        // Here the id list picks the bodies whose vertices may receive weights, not pairs of
        // bodies.
        if (!b || !b->parent() || (!only.empty() && !only.count(b->id())))
            continue;
        b->spreadFlexEffects();
        // Bodies handled before the error keep their new effects.
        if (RtGlobalStatus.newestIsError())
            return;
    }
}
