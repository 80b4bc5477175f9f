// Copies of the motions of an animation tree: a group holds its own copy of
// one animation's motion and a child group per child animation, and owns
// everything below it.
#ifndef RA_MOTION_GROUP_H
#define RA_MOTION_GROUP_H

#include "base/RtArray.h"

class RaMotion;
class RaMotionGroup;

// Holds one heap group; copies are deep.
class RaMotionGroupRef {
public:
    // A new empty group.
    RaMotionGroupRef();
    // A deep copy of the group.
    explicit RaMotionGroupRef(const RaMotionGroup& group);
    RaMotionGroupRef(const RaMotionGroupRef& other);
    ~RaMotionGroupRef();

    RaMotionGroupRef& operator=(const RaMotionGroupRef& other);
    RaMotionGroupRef& operator=(const RaMotionGroup& group);

    RaMotionGroup& operator*() const { return *group; }
    RaMotionGroup* operator->() const { return group; }

    RaMotionGroup* group;   // owned, never null
};

class RaMotionGroup {
public:
    RaMotionGroup();
    RaMotionGroup(const RaMotionGroup& other);
    ~RaMotionGroup();

    // The other's motion and children copied in place of this group's own.
    RaMotionGroup& operator=(const RaMotionGroup& other);

    // Replaces the motion by a copy.
    void setMotion(const RaMotion& m);
    void deleteMotion();
    // Deletes the motion and every child group.
    void clear();

    RaMotion* motion;                       // owned; null when none
    RtDArray<RaMotionGroupRef> children;    // sized by the owner
};

#endif
