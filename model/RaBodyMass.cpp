/*
 * Turns the size of bodies into weights for the system variables that move them.
 * RaSystemVariableMasses fills one array with each body's own mass, lets RaAccumulateSubtreeMasses
 * overwrite those entries with subtree sums, and then hands the array to RaAddSystemVariableMasses
 * for distribution. The order matters, because the last stage takes each entry as it finds it. The
 * accumulation works in place, so a second run over the same array would count children again.
 */
#include "model/RaBodyMass.h"

#include <cmath>
#include <vector>

#include "model/RaBone.h"
#include "model/RaMapping.h"
#include "model/RaModel.h"
#include "model/RaOwnedList.h"
#include "model/RaVertexVisitor.h"

namespace {

const float LargestFloat = 3.4028235e38f;

struct Box {
    // The limits start inverted, so the first point compared replaces both ends.
    float lo[3] = {LargestFloat, LargestFloat, LargestFloat};
    float hi[3] = {-LargestFloat, -LargestFloat, -LargestFloat};

    bool isEmpty() const { return lo[0] == LargestFloat; }
    // A flat box gives 0, not the fallback of 1: sides 2, 3 and 0 weigh nothing.
    float volume() const { return (hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]); }
};

float bodyMass(const RaModel& model, const RaBody& body)
{
    Box box;
    if (body.hasGeometry()) {
        BoundingBoxVisitor visitor(&box.lo[0], &box.hi[0], &box.lo[1], &box.hi[1], &box.lo[2], &box.hi[2]);
        model.visitBodyVertices(body, visitor);
    } else {
        for (const RaBone* bone : body.bones) {
            // Each bone gets a fresh inverted box; if its limits stay untouched, they lose both
            // comparisons below and leave the total as it was.
            Box b;
            bone->bounds(&b.lo[0], &b.hi[0], &b.lo[1], &b.hi[1], &b.lo[2], &b.hi[2], 0.15f, 4);
            for (int k = 0; k < 3; ++k) {
                box.lo[k] = std::fmin(box.lo[k], b.lo[k]);
                box.hi[k] = std::fmax(box.hi[k], b.hi[k]);
            }
        }
    }
    // Flexible polygons and lines count as geometry but have no vertices
    // that the traversal visits: such a body weighs what one without
    // geometry does.
    return box.isEmpty() ? 1.0f : box.volume();
}

// Returns the first entry with the id, or null. The array's constness does not extend to its
// elements, so the accumulation can change the mass through this pointer.
RaBodyMass* findEntry(const RtArray<RaBodyMass>& bodyMasses, int bodyId)
{
    for (int i = 0; i < bodyMasses.count; ++i)
        if (bodyMasses.data[i].bodyId == bodyId)
            return &bodyMasses.data[i];
    return nullptr;
}

void addMass(RtFloatArray& masses, int id, float m)
{
    // Variable ids count from 1, so id 3 adds to masses[2]; ids outside the array are ignored.
    if (id >= 1 && id <= masses.count)
        masses[id - 1] += m;
}

}  // namespace

void RaSystemVariableMasses(RtFloatArray& masses, const RaModel& model, const RaMapping& mapping)
{
    RtDArray<RaBodyMass> bodyMasses;
    for (int id = 1; id < model.bodies.count; ++id)
        if (const RaBody* b = model.bodies[id])
            bodyMasses.append(RaBodyMass{id, bodyMass(model, *b)});
    // Without a body 0 there is no tree to walk, and each entry keeps its body's own mass.
    if (model.bodies.count > 0 && model.bodies[0])
        RaAccumulateSubtreeMasses(bodyMasses, *model.bodies[0]);
    RaAddSystemVariableMasses(masses, bodyMasses, mapping);
}

float RaAccumulateSubtreeMasses(RtArray<RaBodyMass>& bodyMasses, const RaBodyObj& body)
{
    // Post-order without recursion: a chain of bodies may be as long as the
    // file. Each frame keeps the sum of its children so far.
    struct Frame {
        const RaBodyObj* body;
        int next;
        float sum;
    };
    std::vector<Frame> stack{{&body, 0, 0.0f}};
    float result = 0;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.body->numChildren()) {
            // The index advances before the push, since push_back may move the stack and leave top
            // dangling.
            const RaBodyObj* c = top.body->child(top.next++);
            if (c)
                stack.push_back({c, 0, 0.0f});
            continue;
        }
        float sum = top.sum;
        if (top.body->id() != 0)
            if (RaBodyMass* e = findEntry(bodyMasses, top.body->id())) {
                // A body of mass 2 with children of 3 and 4 becomes 9 and passes 9 up. A body
                // without an entry still passes on its children's sum.
                e->mass = e->mass + sum;
                sum = e->mass;
            }
        stack.pop_back();
        if (stack.empty())
            result = sum;
        else
            stack.back().sum += sum;
    }
    return result;
}

void RaAddSystemVariableMasses(RtFloatArray& masses, const RtArray<RaBodyMass>& bodyMasses,
                               const RaMapping& mapping)
{
    const int old = masses.count;
    const int n = mapping.numSysVars > 0 ? mapping.numSysVars : 0;
    if (n == 0)
        masses.freeAll();
    else {
        masses.resizeStorage(n);
        // Only slots beyond the old count are zeroed; when the array shrinks or keeps its size,
        // the loop does nothing.
        for (int i = old; i < n; ++i)
            masses[i] = 0;
    }
    for (RtDLListReadCursor c(mapping.bodyMaps); c.isValid(); c.next()) {
        const RaUnlockedBodyMap* map = RaListItem<RaUnlockedBodyMap>(c);
        const RaBodyMass* e = findEntry(bodyMasses, map->bodyId);
        const float m = e ? e->mass : 0.0f;
        for (int k = 0; k < map->count; ++k) {
            const RaUnlockedTransform* t = (*map)[k];
            if (t->isPlain()) {
                addMass(masses, t->plainSysVarId(), m);
            } else if (const RaSysVarComb* comb = t->sysVarComb()) {
                // Stops at the shorter of the two lists. With m = 8, a coefficient of -0.5 adds 4;
                // a variable that drives several transforms of a body is credited for each.
                for (int j = 0; j < comb->ids.count && j < comb->coefficients.count; ++j)
                    addMass(masses, comb->ids[j], std::fabs(comb->coefficients[j]) * m);
            }
        }
    }
}
