/*
 * Finds the body whose movement the vertices of a polygon follow most, and hands polygons over to
 * that body when it is not their own. The move goes over the bodies in id order, and for each one
 * over its plain and then its textured polygons. A moved polygon is a copy whose vertices are
 * re-expressed in the new body's rest coordinates. One indexer per kind lasts through the whole
 * run, so it must learn of each removal.
 */
#include "model/RaDominantFlexBody.h"

#include <map>

#include "model/RaBodyWorldMatrix.h"
#include "model/RaElementIndexer.h"
#include "model/RaModel.h"
#include "model/RaPolygon.h"

int RaDominantFlexBody(const RtArray<RaVertex>& vertices, const RaBody& body, float& weight)
{
    const int own = body.id();
    const int parent = body.parentId();
    std::map<int, float> sums;
    for (int i = 0; i < vertices.count; ++i) {
        const RaVertex& v = vertices[i];
        float ownWeight = 1;
        if (v.effects.count > 0) {
            float sum = 0;
            for (int k = 0; k < v.effects.count; ++k) {
                const Ra_VertexEffect* e = v.effects[k];
                int id;
                float w;
                if (e->kind == Ra_VertexEffect::Flex2) {
                    id = static_cast<const RaVertexFlex2Effect*>(e)->bodyId;
                    w = static_cast<const RaVertexFlex2Effect*>(e)->weight;
                } else if (e->kind == Ra_VertexEffect::Flex) {
                    id = parent;
                    w = static_cast<const RaVertexFlexEffect*>(e)->weight;
                } else {
                    continue;
                }
                // Weight toward the body itself or toward no body is not added to sum, so it stays
                // in the body's own share.
                if (id == own || id == -1)
                    continue;
                sums[id] += w;
                sum += w;
            }
            ownWeight = 1 - sum;
        }
        // For body 5 with parent 2, two vertices with flex 0.75 and one without effects give 1.5
        // to body 2 and 0.25 + 0.25 + 1 = 1.5 to body 5. The tie goes to body 2.
        sums[own] += ownWeight;
    }
    float max = 0;
    int result = -1;
    // The map runs in ascending id order, and the strict comparison keeps the first of equal sums.
    for (const auto& s : sums)
        if (s.second > max) {
            max = s.second;
            result = s.first;
        }
    weight = max;
    return result;
}

namespace {

template <class T>
void fillIndexer(RaElementMapIndexer<T>& indexer, const std::vector<T*>& elements)
{
    for (size_t i = 0; i < elements.size(); ++i)
        indexer.elementMoved(elements[i], int(i));
}

void removeDuplicates(RaPolygon& p)
{
    RaRemoveDuplicateVertices(p.vertices, nullptr);
    p.vertexCount = p.vertices.count;
}

void removeDuplicates(RaTexturedPolygon& p)
{
    // The texture coordinates go along with the vertices, since the two arrays run in parallel.
    RaRemoveDuplicateVertices(p.vertices, &p.textureCoords);
    p.vertexCount = p.vertices.count;
}

// The member pointers that differ between plain and textured polygons, so that one template can
// move both.
template <class T>
struct PolygonKind {
    RaBodyElementList<T> RaBody::*list;
    T* (RaModel::*add)(int, const T&);
    void (RaModel::*remove)(int, int, RaElementIndexer<T>&);
};

// The polygons of one kind of body B, from the last to the first so that
// the swap-with-last removal never skips one.
template <class T>
void moveFlexedOfBody(RaModel& model, RaBody& B, const PolygonKind<T>& kind, RaElementIndexer<T>& indexer)
{
    RaBodyElementList<T>& list = B.*kind.list;
    for (int i = list.count - 1; i >= 0; --i) {
        const T* polygon = list[i];
        if (polygon->vertices.count < 1)
            continue;
        float weight;
        const int T_id = RaDominantFlexBody(polygon->vertices, B, weight);
        if (T_id == -1 || T_id == B.id())
            continue;
        // A flex2 effect may name a body the model does not hold: such a
        // polygon has nowhere to go and stays.
        RaBody* target = T_id < model.bodies.count ? model.bodies[T_id] : nullptr;
        if (!target)
            continue;
        // The copy is taken and added before the removal, and polygon is not used after it.
        T copy(*polygon);
        copy.setBodyId(T_id);
        T* N = (model.*kind.add)(T_id, copy);
        (model.*kind.remove)(B.id(), i, indexer);

        RtCoordSystem fromWorld, toLocal, M;
        RaBodyRestWorldMatrix(fromWorld, B);
        RaBodyRestWorldMatrix(toLocal, *target);
        toLocal.setRigidInverse(toLocal);
        // From the old body's coordinates to the world, then into the target's. With unrotated
        // bodies at x = 10 and x = 4, a vertex at x = 1 lies at 11 in the world and at 7 in the
        // target. The rest matrices hold no body scale, hence the plain rigid inverse.
        RtMultiplyCoordSystem(M, fromWorld, toLocal);
        for (int k = 0; k < N->vertices.count; ++k)
            N->vertices[k].transform(M);
        removeDuplicates(*N);
        for (int k = 0; k < N->vertices.count; ++k)
            N->vertices[k].removeFlex2EffectsTo(T_id);
        // Two vertices or fewer enclose no area, so the polygon is dropped. The index counts on
        // the added polygon being the last in the target's list.
        if (N->vertices.count <= 2)
            (model.*kind.remove)(T_id, (target->*kind.list).count - 1, indexer);
    }
}

}  // namespace

void RaModel::moveFlexedPolygons()
{
    RaElementMapIndexer<RaPolygon> polygonIndexer;
    RaElementMapIndexer<RaTexturedPolygon> texturedIndexer;
    fillIndexer(polygonIndexer, polygons);
    fillIndexer(texturedIndexer, texturedPolygons);
    const PolygonKind<RaPolygon> plain = {&RaBody::polygons, &RaModel::addPolygon, &RaModel::removePolygon};
    const PolygonKind<RaTexturedPolygon> textured = {&RaBody::texturedPolygons, &RaModel::addTexturedPolygon,
                                                     &RaModel::removeTexturedPolygon};
    // A polygon moved to a higher id is looked at again when that body's turn comes, and is then
    // weighed against its new body.
    for (int id = 0; id < bodies.count; ++id) {
        if (RaBody* B = bodies[id]) {
            moveFlexedOfBody(*this, *B, plain, polygonIndexer);
            moveFlexedOfBody(*this, *B, textured, texturedIndexer);
        }
    }
}
