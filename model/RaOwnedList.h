// Walking and emptying lists and vectors that own what their pointer elements point to.
#ifndef RA_OWNED_LIST_H
#define RA_OWNED_LIST_H

#include <vector>

#include "base/RtList.h"

// The pointer a cursor stands on; the list cells hold pointers.
template <class T>
T* RaListItem(const Rt_DLListCursor& cursor)
{
    return *static_cast<T* const*>(cursor.data());
}

// Removes every element, from the last, and deletes what it points to.
template <class T>
void RaDeleteOwned(RtList<T*>& list)
{
    while (RtDLListNode* node = list.lastNode()) {
        T** cell = static_cast<T**>(list.removeNode(node));
        delete *cell;
        delete cell;
    }
}

// Deletes what every element points to and empties the vector.
template <class T>
void RaDeleteOwned(std::vector<T*>& v)
{
    for (T* e : v)
        delete e;
    v.clear();
}

#endif
