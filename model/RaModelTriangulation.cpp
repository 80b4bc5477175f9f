// Polygon clean-up (repeated vertices, degenerate polygons) and fan
// triangulation of the polygons of a model's bodies.
#include <cmath>
#include <vector>

#include "base/RtStatus.h"
#include "model/RaFlexiblePolygon.h"
#include "model/RaModel.h"
#include "model/RaOwnedList.h"
#include "model/RaPolygon.h"

namespace {

// Keeps, in order, the polygons of more than two vertices; deletes the
// others and drops null slots. True when any was deleted.
template <class T>
bool keepProperPolygons(std::vector<T*>& all)
{
    bool deleted = false;
    size_t kept = 0;
    // Compacts in place: kept never runs ahead of the slot being read, so a write cannot cover a
    // pointer not yet looked at. With vertex counts 4, 2, 3 the second polygon is deleted, the
    // third moves to slot 1 and the list shrinks to two.
    for (T* p : all) {
        if (!p)
            continue;
        if (p->vertices.count > 2) {
            all[kept++] = p;
        } else {
            delete p;
            deleted = true;
        }
    }
    all.resize(kept);
    return deleted;
}

bool samePosition(const RtPoint& a, const RtPoint& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The triangle 0, k, k + 1 has an area when its edge cross product has a
// length above 0, in float.
bool hasArea(const RtArray<RaVertex>& v, int k)
{
    // For corners (0,0,0), (1,0,0) and (2,0,0) both edges lie on one line, the cross product is
    // zero and the triangle is refused, although its three positions differ.
    RtPoint cross;
    RtCrossProduct(cross, v[k] - v[0], v[k + 1] - v[0]);
    return std::sqrt(cross.x * cross.x + cross.y * cross.y + cross.z * cross.z) > 0.0f;
}

bool pairwiseDifferent(const RtArray<RaVertex>& v, int k)
{
    return !samePosition(v[0], v[k]) && !samePosition(v[0], v[k + 1]) && !samePosition(v[k], v[k + 1]);
}

template <class T, class V>
void setTriangle(T& triangle, const RtArray<V>& v, int k)
{
    // The corners are constructed by placement new in the fresh storage, because an assignment
    // would need a V that already lives in the slot.
    RtDArray<V> corners;
    corners.resizeStorage(3);
    new (&corners[0]) V(v[0]);
    new (&corners[1]) V(v[k]);
    new (&corners[2]) V(v[k + 1]);
    triangle.vertices = corners;
}

// Splits a polygon into triangles that share vertex 0. With five vertices k runs from 1 to 3 and
// gives 0 1 2, 0 2 3 and 0 3 4. The caller owns the new polygons.
std::vector<RaPolygon*> polygonFans(const RaBodyElementList<RaPolygon>& list)
{
    std::vector<RaPolygon*> out;
    out.reserve(1000);
    for (const RaPolygon* p : list) {
        const int n = p->vertices.count;
        if (n < 4) {
            out.push_back(new RaPolygon(*p));
            continue;
        }
        for (int k = 1; k <= n - 2; ++k) {
            if (!hasArea(p->vertices, k))
                continue;
            RaPolygon* t = new RaPolygon;
            t->bodyId = p->bodyId;
            t->materialId = p->materialId;
            t->sFlag = 0;
            setTriangle(*t, p->vertices, k);
            t->vertexCount = t->vertices.count;
            out.push_back(t);
        }
    }
    return out;
}

// An index past the end gives a default pair. With four vertices but only two pairs, the triangle
// 0 2 3 gets pair 0 and two default pairs.
RaTextureCoords coordAt(const RtArray<RaTextureCoords>& coords, int i)
{
    return i < coords.count ? coords[i] : RaTextureCoords();
}

std::vector<RaTexturedPolygon*> texturedPolygonFans(const RaBodyElementList<RaTexturedPolygon>& list)
{
    std::vector<RaTexturedPolygon*> out;
    out.reserve(500);
    for (const RaTexturedPolygon* p : list) {
        const int n = p->vertices.count;
        if (n < 4) {
            out.push_back(new RaTexturedPolygon(*p));
            continue;
        }
        for (int k = 1; k <= n - 2; ++k) {
            // This test is weaker than hasArea: a triangle with three different positions on one
            // line is kept here.
            if (!pairwiseDifferent(p->vertices, k))
                continue;
            RaTexturedPolygon* t = new RaTexturedPolygon;
            t->bodyId = p->bodyId;
            t->materialId = p->materialId;
            t->sFlag = 0;
            setTriangle(*t, p->vertices, k);
            t->vertexCount = t->vertices.count;
            // A polygon built in memory may hold fewer pairs than vertices.
            RtDArray<RaTextureCoords> coords;
            coords.append(coordAt(p->textureCoords, 0));
            coords.append(coordAt(p->textureCoords, k));
            coords.append(coordAt(p->textureCoords, k + 1));
            t->setTextureCoords(coords);
            out.push_back(t);
        }
    }
    return out;
}

// A polygon of four or more vertices gives all of its n - 2 triangles, since no test drops flat
// ones here. otherBodyId goes along to each of them.
std::vector<RaFlexiblePolygon*> flexiblePolygonFans(const RaBodyElementList<RaFlexiblePolygon>& list)
{
    std::vector<RaFlexiblePolygon*> out;
    out.reserve(500);
    for (const RaFlexiblePolygon* p : list) {
        const int n = p->vertices.count;
        if (n < 4) {
            out.push_back(new RaFlexiblePolygon(*p));
            continue;
        }
        for (int k = 1; k <= n - 2; ++k) {
            RaFlexiblePolygon* t = new RaFlexiblePolygon;
            t->bodyId = p->bodyId;
            t->materialId = p->materialId;
            t->otherBodyId = p->otherBodyId;
            setTriangle(*t, p->vertices, k);
            out.push_back(t);
        }
    }
    return out;
}

// Replaces one kind of the body's elements by the new list; false, with
// the new list deleted, when the chain shows an error after a step.
template <class T>
bool replaceElements(RaModel& model, int bodyId, std::vector<T*> fresh, void (RaModel::*remove)(int),
                     void (RaModel::*set)(int, const std::vector<T*>&))
{
    fresh.shrink_to_fit();
    (model.*remove)(bodyId);
    // remove and set return nothing, so the global status is the only sign of a failure; set is
    // skipped after a failed remove.
    bool ok = !RtGlobalStatus.newestIsError();
    if (ok) {
        (model.*set)(bodyId, fresh);
        ok = !RtGlobalStatus.newestIsError();
    }
    // The list is deleted on success as well, so set must make its own copies and not keep these
    // pointers.
    RaDeleteOwned(fresh);
    return ok;
}

}  // namespace

bool RaModel::cleanPolygons()
{
    // Both results are taken before the || so that its short circuit cannot skip the textured
    // polygons.
    const bool polygonsRemoved = cleanPolygonList();
    const bool texturedRemoved = cleanTexturedPolygonList();
    return polygonsRemoved || texturedRemoved;
}

bool RaModel::cleanPolygonList()
{
    for (RaPolygon* p : polygons) {
        if (!p)
            continue;
        RaRemoveDuplicateVertices(p->vertices, nullptr);
        p->vertexCount = p->vertices.count;
    }
    // Repeated vertices had to go first, since their removal can bring a polygon down to two
    // vertices or fewer. The bodies are cleaned while the model's polygon objects still exist;
    // keepProperPolygons deletes the degenerate ones only afterwards.
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i])
            bodies[i]->removeDegeneratePolygons();
    return keepProperPolygons(polygons);
}

bool RaModel::cleanTexturedPolygonList()
{
    for (RaTexturedPolygon* p : texturedPolygons) {
        if (!p)
            continue;
        if (RaRemoveDuplicateVertices(p->vertices, &p->textureCoords))
            p->vertexCount = p->vertices.count;
    }
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i])
            bodies[i]->removeDegenerateTexturedPolygons();
    return keepProperPolygons(texturedPolygons);
}

void RaModel::triangulateBody(RaBody* body)
{
    // A step that failed earlier would otherwise stop this one after the
    // body's polygons were removed and before their triangles were added.
    if (!body || RtGlobalStatus.newestIsError())
        return;
    const int id = body->id();
    // The && chain stops at the first kind that fails, so the later kinds keep their old polygons.
    // A fan list is built only when its turn comes.
    replaceElements(*this, id, polygonFans(body->polygons), &RaModel::removePolygonsOfBody,
                    &RaModel::setPolygonsOfBody) &&
        replaceElements(*this, id, texturedPolygonFans(body->texturedPolygons),
                        &RaModel::removeTexturedPolygonsOfBody, &RaModel::setTexturedPolygonsOfBody) &&
        replaceElements(*this, id, flexiblePolygonFans(body->flexiblePolygons),
                        &RaModel::removeFlexiblePolygonsOfBody, &RaModel::setFlexiblePolygonsOfBody);
}

void RaModel::triangulate()
{
    // After a body fails, triangulateBody returns at once for the bodies that follow, as long as
    // that error is the newest entry of the status. Null slots are passed over there too.
    for (int i = 0; i < bodies.count; ++i)
        triangulateBody(bodies[i]);
}
