#include "model/RaBodyTree.h"

#include <vector>

#include "base/RtAppDirs.h"
#include "base/RtStatus.h"
#include "model/RaModel.h"

RaBodyTree::RaBodyTree(const RtArray<RaBodyObj*>& nodes_) : numBodies(0)
{
    set(nodes_);
}

RaBodyTree::~RaBodyTree()
{
    clear();
}

void RaBodyTree::clear()
{
    for (int i = 0; i < nodes.count; ++i)
        delete nodes[i];
    nodes.freeAll();
}

void RaBodyTree::countBodies()
{
    numBodies = 0;
    for (int i = 0; i < nodes.count; ++i)
        if (nodes[i])
            ++numBodies;
}

namespace {

// For each slot, whether its chain of parent ids reaches slot 0 or stops at
// a parent that is not there (true), or runs in a circle (false). Walks are
// iterative and every slot is settled once, so deep or looping chains cost
// linear time.
std::vector<bool> chainsEnd(const RtDArray<RaBodyObj*>& nodes)
{
    enum : char { Unseen, OnWalk, Ends, Loops };
    std::vector<char> state(size_t(nodes.count), Unseen);
    std::vector<int> walk;
    for (int start = 1; start < nodes.count; ++start) {
        int slot = start;
        while (slot > 0 && slot < nodes.count && nodes[slot] && state[size_t(slot)] == Unseen) {
            state[size_t(slot)] = OnWalk;
            walk.push_back(slot);
            slot = nodes[slot]->parentId();
        }
        const bool stopped = slot <= 0 || slot >= nodes.count || !nodes[slot] || state[size_t(slot)] == Ends;
        for (int s : walk)
            state[size_t(s)] = stopped ? Ends : Loops;
        walk.clear();
    }
    std::vector<bool> ends(state.size());
    for (size_t i = 0; i < state.size(); ++i)
        ends[i] = state[i] != Loops;
    return ends;
}

}  // namespace

void RaBodyTree::set(const RtArray<RaBodyObj*>& given)
{
    clear();
    nodes.resizeFill(given.count, nullptr);
    for (int i = 0; i < given.count; ++i)
        if (given[i])
            nodes[i] = new RaBodyObj(*given[i]);  // no links
    countBodies();
    if (nodes.count <= 1)
        return;

    // A circle of parents is refused like a missing parent: walking such a
    // tree up or down would never end.
    const std::vector<bool> ends = chainsEnd(nodes);
    for (int i = 1; i < nodes.count; ++i) {
        RaBodyObj* node = nodes[i];
        if (!node)
            continue;
        const int parentId = node->parentId();
        if (parentId < 0) {
            RtGlobalError("Body %d has an invalid parent id.", node->id());
            clear();
            return;
        }
        if (parentId >= nodes.count || !nodes[parentId] || !ends[size_t(i)]) {
            RtGlobalError("Could not find parent body %d for child body %d.", parentId, node->id());
            clear();
            return;
        }
        node->setParent(nodes[parentId]);
        nodes[parentId]->addChild(node);
    }
}

void RaBodyTree::print(std::ostream& out) const
{
    for (int i = 0; i < nodes.count; ++i)
        if (nodes[i])
            out << *nodes[i];
}

void RaBodyTree::readModel(std::istream& in)
{
    RaModel model;
    model.read(in, RtAppModelDir());
    if (!RtGlobalStatus.newestIsError())
        model.fillBodyTree(*this);
}

void RaBodyTree::loadModel(const char* path)
{
    RaModel model;
    model.load(path);
    if (!RtGlobalStatus.newestIsError())
        model.fillBodyTree(*this);
}

void RaModel::fillBodyTree(RaBodyTree& tree) const
{
    RtDArray<RaBodyObj*> copies;
    copies.resizeFill(bodies.count, nullptr);
    for (int i = 0; i < bodies.count; ++i)
        if (const RaBody* b = bodies[i]) {
            copies[i] = new RaBodyObj;
            b->fillBodyObj(*copies[i]);
        }
    tree.set(copies);
    for (int i = 0; i < copies.count; ++i)
        delete copies[i];
    copies.freeAll();
}
