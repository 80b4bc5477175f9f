// Walks over the bodies of a model by their parent ids, for the model
// utilities that visit each body below another before its children.
#ifndef RA_BODY_WALK_H
#define RA_BODY_WALK_H

#include <utility>
#include <vector>

#include "base/RtCoordSystem.h"
#include "model/RaModel.h"

// The ids of the bodies whose parent id is p, ascending, for every p.
inline std::vector<std::vector<int>> RaChildIdsByParent(const RaModel& model)
{
    std::vector<std::vector<int>> out(size_t(model.bodies.count));
    for (int i = 0; i < model.bodies.count; ++i) {
        const RaBody* b = model.bodies[i];
        if (b && b->parentId() >= 0 && b->parentId() < model.bodies.count)
            out[size_t(b->parentId())].push_back(i);
    }
    return out;
}

// Each body below parentId before its children, children in id order, with
// the matrix that visit returned for its parent. An explicit stack: a chain
// of bodies may be as long as the file. Each body once, so that a start
// inside a circle of parent ids ends.
template <class Visit>
void RaWalkBelow(const RaModel& model, int parentId, const RtCoordSystem& parentWorld, Visit visit)
{
    if (parentId < 0 || parentId >= model.bodies.count)
        return;
    const std::vector<std::vector<int>> children = RaChildIdsByParent(model);
    std::vector<bool> seen(children.size(), false);
    seen[size_t(parentId)] = true;
    std::vector<std::pair<int, RtCoordSystem>> stack;
    auto pushChildren = [&](int id, const RtCoordSystem& world) {
        const std::vector<int>& c = children[size_t(id)];
        for (auto it = c.rbegin(); it != c.rend(); ++it)
            if (!seen[size_t(*it)]) {
                seen[size_t(*it)] = true;
                stack.emplace_back(*it, world);
            }
    };
    pushChildren(parentId, parentWorld);
    while (!stack.empty()) {
        const std::pair<int, RtCoordSystem> top = stack.back();
        stack.pop_back();
        pushChildren(top.first, visit(*model.bodies[top.first], top.second));
    }
}

#endif
