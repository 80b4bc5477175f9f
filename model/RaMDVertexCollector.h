// The shared vertices of one body while a v1 model becomes model data: one
// vertex per distinct position (exact float comparison), in order of first
// appearance, with the effects of its first occurrence.
#ifndef RA_MD_VERTEX_COLLECTOR_H
#define RA_MD_VERTEX_COLLECTOR_H

#include <map>
#include <utility>
#include <vector>

#include "base/RtPoint.h"
#include "model/RaVertex.h"

// While true (the start), vertices at equal positions become one vertex of
// the set.
extern bool RaCombineEqualVertices;

class RaMDVertexCollector {
public:
    // The index of the vertex at that position, the vertex appended when
    // the position is new. With combining off every vertex is appended
    // and its own index returned, while indexOf keeps the first one's.
    int add(const RaVertex& vertex);
    // The index stored for the position; -1 when none.
    int indexOf(const RtPoint& position) const;

    int count() const { return int(vertices_.size()); }
    const RaVertex& operator[](int i) const { return vertices_[size_t(i)]; }

private:
    struct Less {
        bool operator()(const RtPoint& a, const RtPoint& b) const
        {
            if (a.x != b.x)
                return a.x < b.x;
            if (a.y != b.y)
                return a.y < b.y;
            return a.z < b.z;
        }
    };
    // Up to this many positions a look along the list beats the tree.
    enum { ListLimit = 32 };

    std::vector<RaVertex> vertices_;
    // The first index of each position: in a list while they are few, in
    // the tree from then on.
    std::vector<std::pair<RtPoint, int>> firsts_;
    std::map<RtPoint, int, Less> indices_;
};

#endif
