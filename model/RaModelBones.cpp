// A stick figure for a model without geometry: bones from each body's
// origin towards the origins of its children.
#include <vector>

#include "model/RaBodyWalk.h"
#include "model/RaBone.h"
#include "model/RaModel.h"

namespace {

RaBone boneOf(int bodyId, int materialId, const RtPoint& start, const RtPoint& end)
{
    RaBone b;
    b.bodyId = bodyId;
    b.materialId = materialId;
    b.start = start;
    b.end = end;
    return b;
}

}  // namespace

// Every id handed to the walk also indexes children and bodies, so lookups need no search. A leaf
// keeps its old bones when leafBones is false, because bones are removed only in the two branches
// that add new ones.
void RaModel::makeBonesFromHierarchy(int materialId, bool leafBones, bool leafBonesAtOrigin)
{
    const std::vector<std::vector<int>> children = RaChildIdsByParent(*this);
    const RtPoint origin(0, 0, 0);
    RaWalkBelow(*this, 0, RtCoordSystem(), [&](const RaBody& body, const RtCoordSystem&) {
        const int id = body.id();
        const std::vector<int>& c = children[size_t(id)];
        const int n = int(c.size());
        if (n > 0) {
            RtPoint sum(0, 0, 0);
            for (int k : c)
                sum += bodies[k]->matrix().translation();
            // With children at (2,0,0) and (0,4,0) the centre is (1,2,0), and a bone runs from
            // there to each child. A single child is its own centre, so the first bone already
            // reaches it.
            const RtPoint centre(sum.x / float(n), sum.y / float(n), sum.z / float(n));
            removeBonesOfBody(id);
            addBone(boneOf(id, materialId, origin, centre));
            if (n > 1)
                for (int k : c) {
                    const RtPoint t = bodies[k]->matrix().translation();
                    const RtPoint d = t - centre;
                    // A child lying exactly on the centre would get a bone of no length, so it
                    // gets none.
                    if (d.x * d.x + d.y * d.y + d.z * d.z > 0)
                        addBone(boneOf(id, materialId, centre, t));
                }
        } else if (leafBones) {
            removeBonesOfBody(id);
            addBone(boneOf(id, materialId, origin, leafBonesAtOrigin ? origin : body.matrix().translation()));
        }
        return RtCoordSystem();
    });
}
