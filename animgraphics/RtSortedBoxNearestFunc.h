// Every pair of points within a distance of each other, without comparing
// all pairs: the points go into cubic boxes whose edge is the distance, the
// boxes are sorted, and only points of the same or of neighbouring boxes
// are compared. Each neighbouring pair of boxes is examined once, from the
// box that sorts first.
//
// Points is an array type with `count` and operator[] giving elements with
// float members x, y and z (RtDArray<RtPoint>).
#ifndef RT_SORTED_BOX_NEAREST_FUNC_H
#define RT_SORTED_BOX_NEAREST_FUNC_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "base/RtArray.h"

template <class Points>
class RtSortedBoxNearestFunc {
public:
    struct Box {
        int32_t x, y, z;

        bool operator==(const Box& o) const { return x == o.x && y == o.y && z == o.z; }
        bool operator<(const Box& o) const
        {
            if (x != o.x)
                return x < o.x;
            if (y != o.y)
                return y < o.y;
            return z < o.z;
        }
    };

    typedef std::pair<Box, int> Entry;

    // Calls f (i, j) once for every unordered pair of indexes i != j whose
    // points satisfy dx^2 + dy^2 + dz^2 <= distance^2.
    template <class PairFunction>
    static void forEachPairWithin(const Points& points, PairFunction f, float distance)
    {
        const int n = points.count;
        if (n <= 0)
            return;
        const float limit = distance * distance;
        RtDArray<Entry> work;
        work.resizeStorage(n);
        for (int k = 0; k < n; ++k) {
            const auto& p = points[k];
            work[k] = Entry(Box{cell(p.x, distance), cell(p.y, distance), cell(p.z, distance)}, k);
        }
        std::sort(work.data, work.data + n, [](const Entry& a, const Entry& b) {
            if (!(a.first == b.first))
                return a.first < b.first;
            return a.second < b.second;
        });

        auto close = [&points, limit](int a, int b) {
            const auto& p = points[a];
            const auto& q = points[b];
            const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
            return dx * dx + dy * dy + dz * dz <= limit;
        };
        // Tests every element of [from, to) against the run [runBegin, runEnd).
        auto againstRun = [&](int from, int to, int runBegin, int runEnd) {
            for (int u = from; u < to; ++u)
                for (int r = runBegin; r < runEnd; ++r)
                    if (close(work[u].second, work[r].second))
                        f(work[u].second, work[r].second);
        };

        // The groups of three boxes along z beside a run: (x, y + 1),
        // (x + 1, y - 1), (x + 1, y), (x + 1, y + 1). Their positions only
        // move forward, as the runs do.
        static const int groupOffsets[4][2] = {{0, 1}, {1, -1}, {1, 0}, {1, 1}};
        int group[4] = {0, 0, 0, 0};

        int begin = 0;
        while (begin < n) {
            const Box box = work[begin].first;
            int end = begin + 1;
            while (end < n && work[end].first == box)
                ++end;

            for (int t = begin; t < end; ++t)
                for (int v = t + 1; v < end; ++v)
                    if (close(work[v].second, work[t].second))
                        f(work[v].second, work[t].second);

            const Box above{box.x, box.y, box.z + 1};
            int last = end;
            while (last < n && work[last].first == above)
                ++last;
            againstRun(end, last, begin, end);

            for (int g = 0; g < 4; ++g) {
                const Box low{box.x + groupOffsets[g][0], box.y + groupOffsets[g][1], box.z - 1};
                const Box high{low.x, low.y, box.z + 2};
                int& from = group[g];
                while (from < n && work[from].first < low)
                    ++from;
                int to = from;
                while (to < n && work[to].first < high)
                    ++to;
                againstRun(from, to, begin, end);
            }
            begin = end;
        }
    }

private:
    // floor (v / distance), kept well inside the int32 range so that a
    // neighbour's coordinates cannot overflow; a NaN goes to box 0. Points
    // merged into one box by the bound are still tested one by one.
    static int32_t cell(float v, float distance)
    {
        const double c = std::floor(double(v / distance));
        const double bound = double(INT32_MAX / 4);
        if (!(c >= -bound))
            return c != c ? 0 : -int32_t(INT32_MAX / 4);
        if (c > bound)
            return int32_t(INT32_MAX / 4);
        return int32_t(c);
    }
};

#endif
