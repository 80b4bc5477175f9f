/*
 * Searches the branches below a body for the first ones that the mapping moves, using a stack of
 * bodies still to be looked at. The starting body itself is not tested.
 */
#include "model/RaDrivenBodies.h"

#include <vector>

#include "model/RaMapping.h"
#include "model/RaModel.h"

void RaCollectDrivenBodies(RtList<RaBody*>& out, const RaBody& body, const RaMapping& mapping)
{
    // Depth first without recursion: a chain of bodies may be as long as
    // the file.
    std::vector<RaBody*> stack;
    // Pushed last to first, so that the first child is popped first.
    auto pushChildren = [&](const RaBody& b) {
        for (int i = b.numChildren() - 1; i >= 0; --i)
            if (b.child(i))
                stack.push_back(b.child(i));
    };
    pushChildren(body);
    while (!stack.empty()) {
        RaBody* c = stack.back();
        stack.pop_back();
        const RaUnlockedBodyMap* map = mapping.bodyMap(c->id());
        // A map with neither translation nor rotation does not count as driving, and the search
        // goes on below it.
        if (map && (map->hasTranslation() || map->hasRotation()))
            out.append(c);
        else
            pushChildren(*c);
    }
}

void RaCollectModelDrivenBodies(RtList<RaBody*>& out, const RaModel& model, const RaMapping& mapping)
{
    if (model.bodies.count > 0 && model.bodies[0])
        RaCollectDrivenBodies(out, *model.bodies[0], mapping);
}
