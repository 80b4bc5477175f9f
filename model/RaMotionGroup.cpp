/*
 * Copies and frees whole trees of motions. A handle owns one heap group, and a group owns its
 * motion and an array of handles to its child groups. Copying or deleting at the top therefore
 * passes from group to handle to group until the tree ends.
 */
#include "model/RaMotionGroup.h"

#include <utility>

#include "model/RaMotion.h"

// ---- the handle ----------------------------------------------------------------------------

RaMotionGroupRef::RaMotionGroupRef() : group(new RaMotionGroup) {}

RaMotionGroupRef::RaMotionGroupRef(const RaMotionGroup& other) : group(new RaMotionGroup(other)) {}

RaMotionGroupRef::RaMotionGroupRef(const RaMotionGroupRef& other)
    : group(new RaMotionGroup(*other.group))
{
}

RaMotionGroupRef::~RaMotionGroupRef()
{
    delete group;
}

RaMotionGroupRef& RaMotionGroupRef::operator=(const RaMotionGroupRef& other)
{
    if (this != &other)
        *group = *other.group;
    return *this;
}

RaMotionGroupRef& RaMotionGroupRef::operator=(const RaMotionGroup& other)
{
    *group = other;
    return *this;
}

// ---- the group ------------------------------------------------------------------------------

RaMotionGroup::RaMotionGroup() : motion(nullptr) {}

RaMotionGroup::RaMotionGroup(const RaMotionGroup& other)
    : motion(other.motion ? new RaMotion(*other.motion) : nullptr), children(other.children)
{
}

RaMotionGroup::~RaMotionGroup()
{
    clear();
}

RaMotionGroup& RaMotionGroup::operator=(const RaMotionGroup& other)
{
    if (this == &other)
        return *this;
    // Copied first: other may lie below this group, which clearing deletes.
    RaMotionGroup copy(other);
    clear();
    // Swapping the raw members, instead of assigning them, keeps the destructor of copy from
    // freeing what this group has just taken over.
    std::swap(motion, copy.motion);
    std::swap(children.data, copy.children.data);
    std::swap(children.count, copy.children.count);
    return *this;
}

void RaMotionGroup::setMotion(const RaMotion& m)
{
    // Copied before the delete, because m may be this group's own motion. It also leaves the old
    // motion in place if the copy throws.
    RaMotion* copy = new RaMotion(m);
    delete motion;
    motion = copy;
}

void RaMotionGroup::deleteMotion()
{
    delete motion;
    motion = nullptr;
}

void RaMotionGroup::clear()
{
    deleteMotion();
    children.freeAll();
}
